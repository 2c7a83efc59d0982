/*
 * Looks up model resources in a module, checks the byte layout of the known types, and hands out
 * copies of records that pass. Fits does every bounds test without overflow. The two table helpers
 * apply it to the model-information tables, and NVCheckResourceLayout picks the test by type.
 * NVResourceBytes neither checks nor copies, so readers that use it directly check sizes
 * themselves. The remaining functions turn records into values: dpi, text extent, fit ratio,
 * string ids, multi-bin status and language support.
 */
#include "common/resources.h"
#include "common/sysseam.h"

#include "common/helpers.h"

namespace {

// The region [offset, offset + bytes) lies inside size.
bool Fits(uint64_t offset, uint64_t bytes, DWORD size)
{
    // offset is tested before size - offset is taken, so the subtraction cannot wrap. Example:
    // offset 200, bytes 16, size 208 fails because 16 > 8.
    return offset <= size && bytes <= size - offset;
}

bool FixedTableFits(const NVModelInfo* m, const NVTableRef& ref, DWORD entrySize, DWORD size)
{
    // An empty table passes whatever its offset. For example, 3 resolutions at word 10 start at
    // byte 228, so size must be at least 252.
    return ref.count == 0 || Fits(NV_MODELINFO_HEADER_SIZE + 2ull * ref.offset, uint64_t(ref.count) * entrySize, size);
}

// Tables of variable entries {fixed part, u16 n at countAt, n u16}.
bool VariableTableFits(const NVModelInfo* m, const NVTableRef& ref, DWORD fixedSize, DWORD countAt, DWORD size)
{
    // Each entry's length depends on its own count, so the entries must be walked one by one.
    uint64_t at = NV_MODELINFO_HEADER_SIZE + 2ull * ref.offset;
    const BYTE* base = reinterpret_cast<const BYTE*>(m);
    for (WORD i = 0; i < ref.count; ++i) {
        // The fixed part must fit before n is read from it. Both callers pass a countAt below
        // fixedSize.
        if (!Fits(at, fixedSize, size))
            return false;
        WORD n;
        // Copied byte-wise because tables are aligned to 2 bytes only.
        NVMemcpy(&n, base + at + countAt, 2);
        // This matches NVNextSource: a source entry with wCount 3 advances 16 + 6 = 22 bytes.
        at += fixedSize + 2ull * n;
        if (at > size)
            return false;
    }
    return true;
}

bool ModelInfoFits(const NVModelInfo* m, DWORD size)
{
    // The header holds every NVTableRef, so it must be present before any of them is read.
    if (size < NV_MODELINFO_HEADER_SIZE)
        return false;
    return FixedTableFits(m, m->resolutions, sizeof(NVResolutionEntry), size) &&
           FixedTableFits(m, m->fontCards, sizeof(NVFontCardEntry), size) &&
           FixedTableFits(m, m->papers, sizeof(NVPaperListEntry), size) &&
           VariableTableFits(m, m->stdSources, sizeof(NVPaperSourceEntry), 14, size) &&
           VariableTableFits(m, m->optSources, sizeof(NVPaperSourceEntry), 14, size) &&
           VariableTableFits(m, m->sourceUnits, 6, 4, size) &&
           FixedTableFits(m, m->stdTrays, sizeof(NVIdStringEntry), size) &&
           FixedTableFits(m, m->optOutUnits, sizeof(NVIdStringEntry), size) &&
           VariableTableFits(m, m->multibinUnits, sizeof(NVMultibinUnitEntry), 4, size) &&
           FixedTableFits(m, m->multibinTable, sizeof(NVMultibinEntry), size) &&
           FixedTableFits(m, m->memorySizes, sizeof(NVMemorySizeEntry), size) &&
           FixedTableFits(m, m->cmdLevels, sizeof(WORD), size) &&
           FixedTableFits(m, m->media, sizeof(NVIdStringEntry), size) &&
           FixedTableFits(m, m->paperTypes, sizeof(NVIdStringEntry), size) &&
           FixedTableFits(m, m->sourceLimits, sizeof(NVSourceLimitEntry), size);
}

} // namespace

BOOL NVCheckResourceLayout(WORD type, const void* data, DWORD size)
{
    if (!data)
        return FALSE;
    switch (type) {
    case NV_RT_MODELINFO:
        // A null data pointer has already been refused above.
        return ModelInfoFits(static_cast<const NVModelInfo*>(data), size);
    case NV_RT_PAPERTABLE: {
        if (size < sizeof(NVPaperTableHeader))
            return FALSE;
        const NVPaperTableHeader* t = static_cast<const NVPaperTableHeader*>(data);
        // The product is 64-bit, so a huge dwCount cannot wrap. For example, 10 rows need 6 + 280
        // = 286 bytes.
        return Fits(sizeof(NVPaperTableHeader), uint64_t(t->dwCount) * NV_PAPERTABLE_ROW_SIZE, size);
    }
    case NV_RT_DEFDEVMODE: {
        if (size < sizeof(NVDefDevmodeHeader))
            return FALSE;
        const NVDefDevmodeHeader* h = static_cast<const NVDefDevmodeHeader*>(data);
        // With the usual offsets 4 and 222, the public part spans 4..224 and the private part
        // spans 224..1350, which is NV_DEFDEVMODE_RES_SIZE.
        return Fits(h->wPublicOffset, sizeof(DEVMODEW), size) &&
               Fits(2ull + h->wPrivateOffset, NV_DEFDEVMODE_PRIVATE_STORED, size);
    }
    case NV_RT_DEFPROPERTY:
        return size >= NV_DEFPROPERTY_RES_SIZE;
    default:
        return TRUE;
    }
}

const BYTE* NVResourceBytes(HMODULE module, WORD id, WORD type, DWORD* size)
{
    DWORD n = 0;
    const BYTE* data = NVSysFindResource(module, id, type, &n);
    // Missing and empty resources both come back as null with size 0.
    if (!data || !n) {
        data = nullptr;
        n = 0;
    }
    if (size)
        *size = n;
    return data;
}

LPVOID NVGetResource(HMODULE module, WORD id, WORD type)
{
    DWORD size = 0;
    const BYTE* data = NVResourceBytes(module, id, type, &size);
    // The module bytes are checked before copying, so a malformed record is never handed out.
    if (!data || !NVCheckResourceLayout(type, data, size))
        return nullptr;
    LPVOID copy = NVSysAlloc(size);
    if (copy)
        NVMemcpy(copy, data, size);
    return copy;
}

int NVGetPrinterID(HMODULE module, LPCSTR modelName)
{
    if (!modelName)
        return -1;
    // The first matching id wins, so a duplicated name yields the lowest id.
    for (WORD id = 1; id <= NV_MAX_MODEL_ID; ++id) {
        DWORD size = 0;
        const BYTE* data = NVResourceBytes(module, id, NV_RT_MODELINFO, &size);
        // The record must cover the name field (bytes 4..36) and the id at byte 2.
        if (!data || size < offsetof(NVModelInfo, wResX))
            continue;
        // The name field need not be terminated when it is full.
        CHAR name[sizeof(NVModelInfo::szModelName) + 1] = {};
        NVMemcpy(name, data + offsetof(NVModelInfo, szModelName), sizeof(NVModelInfo::szModelName));
        if (NVStrcmp(name, modelName) == 0) {
            WORD modelId;
            // Returns the stored wModelID, not the resource id that matched.
            NVMemcpy(&modelId, data + offsetof(NVModelInfo, wModelID), 2);
            return modelId;
        }
    }
    return -1;
}

WORD NVGetResDPI(const NVModelInfo* model, SHORT code)
{
    if (!model)
        return 0;
    const NVResolutionEntry* r = NVModelTable<NVResolutionEntry>(model, model->resolutions);
    // Entries flagged with Zentrim are skipped, and the first match wins.
    for (WORD i = 0; i < model->resolutions.count; ++i)
        if (r[i].sCode == code && r[i].wZentrim == 0)
            return r[i].wDpi;
    return 0;
}

BOOL NVGetStringSize(HMODULE module, WORD fontId, LPCSTR text, LONG* width, LONG* height, LONG* ascent)
{
    DWORD size = 0;
    const BYTE* data = NVResourceBytes(module, fontId, NV_RT_FONTMETRICS, &size);
    if (!data || size < sizeof(NVFontMetrics))
        return FALSE;
    NVFontMetrics fm;
    // The metrics are copied into a local because the resource bytes may be unaligned.
    NVMemcpy(&fm, data, sizeof fm);
    const bool proportional = fm.dfPitchAndFamily & 1;
    // Example: first 32 and last 126 give 96 widths. First 0 and last 255 give 257 % 256 = 1.
    const DWORD widths = proportional ? (fm.dfLastChar - fm.dfFirstChar + 2u) % 256u : 0;
    if (!Fits(sizeof(NVFontMetrics), 2ull * widths, size))
        return FALSE;
    auto widthAt = [&](DWORD index) -> LONG {
        if (index >= widths)
            return fm.dfAvgWidth;   // a width table too short for its default character
        WORD w;
        NVMemcpy(&w, data + sizeof(NVFontMetrics) + 2 * index, 2);
        return w;
    };
    LONG total = 0;
    // Null text counts as empty, so the width is 0 and the function still returns TRUE.
    for (const BYTE* p = reinterpret_cast<const BYTE*>(text ? text : ""); *p; ++p) {
        // Fixed pitch: "abc" with an average width of 10 totals 30.
        if (!proportional)
            total += fm.dfAvgWidth;
        else if (*p >= fm.dfFirstChar && *p <= fm.dfLastChar)
            total += widthAt(*p - fm.dfFirstChar);
        else
            total += widthAt(fm.dfDefaultChar);
    }
    if (width)
        *width = total;
    if (height)
        *height = fm.dfPixHeight;
    if (ascent)
        *ascent = fm.dfAscent;
    return TRUE;
}

DWORD NVGetAdjustRatio(DWORD source, DWORD target)
{
    if (source == 0)
        return 0;
    // Example: source 300 and target 200 give 666, and 300 × 666 / 1000 = 199 ≤ 200. The loop
    // below never lowers the ratio under 1.
    uint64_t ratio = uint64_t(target) * 1000 / source;
    while (uint64_t(source) * ratio / 1000 > target && ratio > 1)
        --ratio;
    // Example: source 1 and target 5,000,000 give 5,000,000,000, which is clamped to the 32-bit
    // maximum.
    return ratio > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<DWORD>(ratio);
}

int NVLoadString(HMODULE module, UINT id, LPWSTR buffer, int size, BOOL englishSet)
{
    if (!buffer || size <= 0)
        return 0;
    // Example: id 5 loads 10005 from the English set or 20005 from the served set.
    return NVSysLoadString(module, id + (englishSet ? NV_STRING_SET_ENGLISH : NV_STRING_SET_SERVED), buffer, size);
}

int NVLoadComString(HMODULE module, UINT id, LPWSTR buffer, int size)
{
    if (!buffer || size <= 0)
        return 0;
    return NVSysLoadString(module, id, buffer, size);
}

WORD NVGetMultibinStatus(const NVModelInfo* model, const void* property, int query)
{
    if (!model || model->multibinTable.count == 0)
        return 0;
    const BYTE* p = static_cast<const BYTE*>(property);
    WORD trays = 0;
    // A null property leaves trays at 0, which leads to the default at the end.
    if (p)
        NVMemcpy(&trays, p + 760, 2);
    // The ten ids occupy bytes 762..781.
    if (trays > 10)
        trays = 10;   // the record holds ten tray ids
    const NVMultibinEntry* e = NVModelTable<NVMultibinEntry>(model, model->multibinTable);
    // Trays are tried in order, and the first tray id found in the table decides the status.
    for (WORD t = 0; t < trays; ++t) {
        WORD id;
        NVMemcpy(&id, p + 762 + 2 * t, 2);
        for (WORD i = 0; i < model->multibinTable.count; ++i)
            if (e[i].wOptionID == id)
                return query == 1 ? e[i].wStatus1 : e[i].wStatus0;
    }
    // If trays are installed but none is listed, the result is 0. With no trays, query 1 gives 1
    // and any other query gives 99.
    if (trays)
        return 0;
    return query == 1 ? 1 : 99;
}

// The list ends at primary 0xFFFF, and a sublanguage of 0 matches any sublanguage.
const NVLangID NVTableLangID[] = {
    {0x16, 0},          // Portuguese, every sublanguage
    {0xFFFF, 0xFFFF},
};

BOOL NVLangIsSupportUI(void)
{
    LANGID lang = GetUserDefaultLangID();
    WORD primary = PRIMARYLANGID(lang), sub = SUBLANGID(lang);
    for (const NVLangID* row = NVTableLangID; row->wPrimary != 0xFFFF; ++row)
        if (row->wPrimary == primary && (row->wSub == sub || row->wSub == 0))
            return TRUE;
    return FALSE;
}

BOOL NVLangIsSupportGfx(void)
{
    return NVSysCodePage() == 65535;
}
