// Resources of the later generation: copies out of the resource module with
// their layouts checked, the paper table, the model lookup.
#include "mono/ui/common/monolib.h"
#include "common/resources.h"

namespace {

// Builds the value from two separate bytes, low byte first, so the pointer needs no alignment; the
// bytes 0x34 0x12 give 0x1234.
WORD ReadWord(const BYTE* p)
{
    return WORD(p[0] | (p[1] << 8));
}

// True when the range [offset, offset + length) lies inside size bytes. The length is compared
// with size - offset only after offset <= size is known, so nothing can wrap; with size 100,
// offset 96 and length 8, 8 > 4 gives false.
bool Fits(DWORD size, DWORD offset, DWORD length)
{
    return offset <= size && length <= size - offset;
}

// Rows of 8 + 2n bytes; with sourceRows, each row's list word names n
// 16-byte source rows that must fit too.
bool UnitRowsFit(const BYTE* data, DWORD size, WORD list, WORD count, bool sourceRows)
{
    DWORD at = list;
    for (WORD i = 0; i < count; ++i) {
        // The 8-byte row header must fit before its count word at +4 is read.
        if (!Fits(size, at, 8))
            return false;
        const WORD n = ReadWord(data + at + 4);
        if (!Fits(size, at, 8 + 2u * n))
            return false;
        // The word at +6 is a byte offset into the same record, where n source rows of 16 bytes
        // each must lie.
        if (sourceRows && n && !Fits(size, ReadWord(data + at + 6), 16u * n))
            return false;
        // Rows lie end to end, so the next row starts right after this row's n words.
        at += 8 + 2u * n;
    }
    return true;
}

} // namespace

const BYTE* NVResourceBytes500(HMODULE module, WORD id, WORD type, DWORD* size)
{
    // No module is no resource here, never the process's own.
    if (!module) {
        if (size)
            *size = 0;
        return nullptr;
    }
    return NVResourceBytes(module, id, type, size);
}

// The resource holds a count word followed by the entries. The stated count is clamped to the
// number of whole entries the remaining bytes hold, so a count of 10 over room for 3.5 entries
// gives 3. *count is written before any return, so count must not be null.
const NVFontDirEntry500* NVFontDirectory500(HMODULE module, WORD id, WORD* count)
{
    DWORD size = 0;
    const BYTE* data = NVResourceBytes500(module, id, NV500_RT_FONTDIR, &size);
    *count = 0;
    if (!data || size < 2)
        return nullptr;
    const WORD n = ReadWord(data);
    *count = WORD(n <= (size - 2) / sizeof(NVFontDirEntry500) ? n : (size - 2) / sizeof(NVFontDirEntry500));
    return reinterpret_cast<const NVFontDirEntry500*>(data + 2);
}

// Checks that every list the model record names by offset and length lies inside its size bytes.
// NVModelWord500, NVModelDword500 and the detection code later index into these lists without
// bounds checks of their own.
BOOL NVCheckModelRecord500(const void* p, DWORD size)
{
    if (!p || size < sizeof(NVModelInfo500))
        return FALSE;
    const NVModelInfo500* m = static_cast<const NVModelInfo500*>(p);
    const BYTE* data = static_cast<const BYTE*>(p);
    // The paper count is one more than the paper list's entries, so a count of 0 or 1 means an
    // empty list; entries take 4 bytes each and are read at word index 2i.
    const DWORD papers = m->miPaperCount ? m->miPaperCount - 1u : 0u;
    const struct {
        WORD list;
        DWORD bytes;
    } lists[] = {
        {m->miResList, 2u * m->miResCount},
        {m->miResEnhanceList, 2u * m->miResCount},
        {m->miFontDirList, 2u * m->miFontDirCount},
        {m->miCardAList, 8u * m->miCardACount},
        {m->miCardBList, 8u * m->miCardBCount},
        {m->miPaperList, 4u * papers},
        {m->miSizeRange, 8},
        {m->miOffsetRange, 12},
        {m->miPkList, 4u * m->miPkCount},
        {m->miMailboxUnits, 8u * m->miMailboxUnitCount},
        {m->miMemoryList, 4u * m->miMemoryCount},
        {m->miFormPaperList, 2u * m->miFormPaperCount},
        {m->miMediaList, 10u * m->miMediaCount},
        {m->miSourceInfoList, 10u * m->miSourceInfoCount},
    };
    // A list of 0 bytes is skipped, so an empty list may carry any offset. The size and offset
    // ranges always have a nonzero length, so they are always checked.
    for (const auto& l : lists)
        if (l.bytes && !Fits(size, l.list, l.bytes))
            return FALSE;
    // These four lists have rows of varying length and are walked row by row. Only the source
    // groups and the feeders carry source rows.
    return UnitRowsFit(data, size, m->miSourceGroups, m->miSourceGroupCount, true) &&
           UnitRowsFit(data, size, m->miFeederList, m->miFeederCount, true) &&
           UnitRowsFit(data, size, m->miOutGroups, m->miOutGroupCount, false) &&
           UnitRowsFit(data, size, m->miOutUnits, m->miOutUnitCount, false);
}

// Valid when rowCount rows fit after the header. The division keeps rowCount times the row size
// from overflowing.
BOOL NVCheckPaperTable500(const void* p, DWORD size)
{
    if (!p || size < sizeof(NVPaperTable500))
        return FALSE;
    const NVPaperTable500* t = static_cast<const NVPaperTable500*>(p);
    return t->rowCount <= (size - sizeof(NVPaperTable500)) / sizeof(NVPaperTableRow500);
}

// listWord is a byte offset from the record's start and index counts words. The caller must keep
// index inside a list that NVCheckModelRecord500 accepted.
WORD NVModelWord500(const NVModelInfo500* m, WORD listWord, DWORD index)
{
    return ReadWord(reinterpret_cast<const BYTE*>(m) + listWord + 2 * index);
}

DWORD NVModelDword500(const NVModelInfo500* m, WORD listWord, DWORD index)
{
    const BYTE* p = reinterpret_cast<const BYTE*>(m) + listWord + 4 * index;
    // Two little-endian words, the low word first.
    return DWORD(ReadWord(p)) | DWORD(ReadWord(p + 2)) << 16;
}

// Returns a new NVAllocMem block that the caller frees with NVFreeMem, or null. The defaults,
// model-info and paper-table types are checked before copying, and the substitution type is
// widened.
void* NVLoadResourceData(HMODULE module, WORD id, WORD type)
{
    DWORD size = 0;
    const BYTE* data = NVResourceBytes500(module, id, type, &size);
    if (!data)
        return nullptr;
    if (type == NV500_RT_DEFAULTS && size < NV500_DEFAULTS_MIN_SIZE)
        return nullptr;
    if (type == NV500_RT_MODELINFO && !NVCheckModelRecord500(data, size))
        return nullptr;
    if (type == NV500_RT_PAPERTABLE && !NVCheckPaperTable500(data, size))
        return nullptr;
    if (type == NV500_RT_SUBST) {
        // Pairs of two 32-byte ANSI names come out as pairs of two
        // 32-character wide names.
        if (size < 2)
            return nullptr;
        const WORD count = ReadWord(data);
        // Each pair takes 64 bytes after the count word; a count of 3 needs 192 bytes. The product
        // fits a DWORD for any WORD count.
        if (DWORD(count) * 64 > size - 2)
            return nullptr;
        // GPTR zero-fills the block, so a name whose first byte is 0 stays an empty wide string.
        BYTE* wide = (BYTE*)NVAllocMem(2 + 128u * count);
        if (!wide)
            return nullptr;
        NVCopyMem(wide, data, 2);
        // Handles 2*count names: input name i starts at 2+32i and takes 32 bytes, output name i
        // starts at 2+64i and takes 32 WCHARs.
        for (DWORD i = 0; i < 2u * count; ++i) {
            // The 33rd byte stays 0, so a name that fills all 32 bytes is still terminated for the
            // -1 length below.
            char name[33] = {};
            NVCopyMem(name, data + 2 + 32 * i, 32);
            WCHAR* out = (WCHAR*)(wide + 2 + 64 * i);
            // The output is limited to 32 characters. A name whose wide form needs more makes the
            // call fail, and the whole load then returns null.
            if (name[0] && MultiByteToWideChar(CP_ACP, 0, name, -1, out, 32) <= 0) {
                NVFreeMem(wide);
                return nullptr;
            }
            // Forces termination within the 32 characters whatever the conversion wrote.
            out[31] = 0;
        }
        return wide;
    }
    void* copy = NVAllocMem(size);
    if (copy)
        NVCopyMem(copy, data, size);
    return copy;
}

// A linear scan that returns the first row with the matching id, or null for a null table or no
// match.
const NVPaperTableRow500* NVFindPaperRow500(const NVPaperTable500* table, WORD paperId)
{
    if (!table)
        return nullptr;
    const NVPaperTableRow500* rows = NVPaperTableRows500(table);
    for (DWORD i = 0; i < table->rowCount; ++i)
        if (WORD(rows[i].paperId) == paperId)
            return &rows[i];
    return nullptr;
}

ULONG_PTR NVGetPaperTableItem(const NVPaperTable500* table, WORD paperId, int item, WORD res)
{
    // Item 0 packs the width into the high word and the length into the low word. Items 3 to 5
    // return pointers cast to ULONG_PTR. A missing table or row, or an item outside 0 to 6, gives
    // 0, which cannot be told apart from a field that is 0.
    if (!table || item < 0 || item > 6)
        return 0;
    const NVPaperTableRow500* row = NVFindPaperRow500(table, paperId);
    if (!row)
        return 0;
    // A baseRes of 0 is taken as 1 so the scaling below never divides by zero.
    const DWORD base = table->baseRes ? table->baseRes : 1;
    switch (item) {
    case 0: return ULONG_PTR(DWORD(WORD(row->width)) << 16 | row->length);
    case 1: return row->nameId;
    // Scales the printable size from the table's resolution to res; printWidth 4800 at baseRes 600
    // and res 300 gives 2400.
    case 2: return ULONG_PTR((DWORD(row->printWidth) * res / base) << 16 | ((DWORD(row->printLength) * res / base) & 0xFFFF));
    case 3: return ULONG_PTR(row->printerName);
    case 4: return ULONG_PTR(row->command);
    case 5: return ULONG_PTR(row);
    default: return row->second;
    }
}

int NVPaperDisplayName(HMODULE module, const NVPaperTable500* table, WORD paperId, LPWSTR out, int size, BOOL langMatch)
{
    const NVPaperTableRow500* row = NVFindPaperRow500(table, paperId);
    if (!row || !out || size <= 0)
        return 0;
    // Cleared first, so a failed load leaves an empty string.
    out[0] = 0;
    // NVLoadLangString loads nameId itself when its flag is true, so a matching language reads
    // nameId + 10000 and any other language reads nameId.
    return NVLoadLangString(module, row->nameId, out, size, !langMatch);
}

// The index resource gives the first and last model-record ids, and each record's 32-byte name is
// compared with modelName. On a match the function returns that record's model-id word. With no
// match it returns -1 if any record was missing or too short, and 0 otherwise.
int NVFindModelId(HMODULE module, LPCSTR modelName)
{
    DWORD size = 0;
    const BYTE* index = NVResourceBytes500(module, NV500_INDEX_ID, NV500_RT_INDEX, &size);
    if (!index || size < 4 || !modelName)
        return -1;
    const WORD first = ReadWord(index), last = ReadWord(index + 2);
    bool gap = false;
    // A DWORD counter, so a last id of 0xFFFF still ends the loop.
    for (DWORD id = first; id <= last; ++id) {
        DWORD recSize = 0;
        const BYTE* rec = NVResourceBytes500(module, WORD(id), NV500_RT_MODELINFO, &recSize);
        if (!rec || recSize < offsetof(NVModelInfo500, miLangId)) {
            gap = true;
            continue;
        }
        // A local copy with a 33rd zero byte, so a full 32-byte name is terminated.
        char name[33] = {};
        NVCopyMem(name, rec + offsetof(NVModelInfo500, miModelName), 32);
        if (NVStrCompare(name, modelName) == 0)
            return ReadWord(rec + offsetof(NVModelInfo500, miModelId));
    }
    return gap ? -1 : 0;
}

// The printer's driver name is copied to driverName32 when one is given and turned into ANSI for
// NVFindModelId. An id of 0 or -1 gives null; otherwise the result is a checked copy that the
// caller frees with NVFreeMem.
NVModelInfo500* NVGetModelRecord(HANDLE printer, HMODULE module, LPWSTR driverName32)
{
    WCHAR driver[33] = {};
    if (!NVGetPrinterInfo(printer, driver, NV500_INFO_DRIVER))
        return nullptr;
    if (driverName32)
        NVWStrCopy(driverName32, driver);
    LPSTR ansi = NVWideToAnsi(driver);
    if (!ansi)
        return nullptr;
    const int id = NVFindModelId(module, ansi);
    NVFreeMem(ansi);
    if (id <= 0)
        return nullptr;
    return (NVModelInfo500*)NVLoadResourceData(module, WORD(id), NV500_RT_MODELINFO);
}
