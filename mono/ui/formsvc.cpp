// The form-overlay service: exports the outside form module calls by name
// for facts only the driver knows (models, papers, resolutions, fit
// magnification, font-selection commands, the help file). Each call opens
// the printer and its resource module and frees them before it returns.
#include <vector>
#include "uimono.h"

namespace {

// Opens the printer for use, and only on success its resource module. The destructor releases
// both, so every return path of an export holding one frees them. A null name leaves both members
// null, which callers test before use.
struct Printer {
    HANDLE printer = nullptr;
    HMODULE res = nullptr;
    explicit Printer(LPCSTR name)
    {
        PRINTER_DEFAULTSA d = {};
        d.DesiredAccess = PRINTER_ACCESS_USE;
        if (name && OpenPrinterA((LPSTR)name, &printer, &d))
            res = NVGetResourceModule(printer);
    }
    ~Printer()
    {
        NVCloseModule(res);
        if (printer)
            ClosePrinter(printer);
    }
};

// Little-endian 16-bit read from unaligned bytes. ReadDword joins two such reads, low word first.
WORD ReadWord(const BYTE* p)
{
    return WORD(p[0] | p[1] << 8);
}
DWORD ReadDword(const BYTE* p)
{
    return DWORD(ReadWord(p)) | DWORD(ReadWord(p + 2)) << 16;
}

// Keeps first-seen order and drops repeats. The cost is quadratic in the list length.
void AddUnique(std::vector<WORD>& v, WORD id)
{
    for (WORD x : v)
        if (x == id)
            return;
    v.push_back(id);
}

// The result is only compared with directory entries' charset in a vertical search. Any code page
// outside these four gives 0.
BYTE CharsetOfCodePage(WORD cp)
{
    switch (cp) {
    case 932: return 128;
    case 936: return 134;
    case 949: return 129;
    case 950: return 136;
    default: return 0;
    }
}

// The counted command of a device font's metrics (type 517); false when
// the resource or its command is missing or runs past the resource.
bool FontCommand(HMODULE res, WORD fontId, std::vector<BYTE>& out)
{
    DWORD size = 0;
    const BYTE* m = NVResourceBytes500(res, fontId, NV500_RT_FONTMETRICS, &size);
    if (!m || size < 58)
        return false;
    // The fixed header is 58 bytes. When bit 0 of byte 26 is set, two-byte entries follow for each
    // value from m[32] to m[33], plus two more. For example, 32 and 40 add 2*(8+2) = 20 bytes,
    // making base 78.
    DWORD base = 58;
    if (m[26] & 1) {
        if (m[33] < m[32])
            return false;
        base += 2u * (DWORD(m[33]) - m[32] + 2);
    }
    // The descriptor offset sits 24 bytes past base. Every offset read after it is checked against
    // size before the bytes it names are touched.
    if (base + 28 > size)
        return false;
    const DWORD descriptor = ReadDword(m + base + 24);
    // The test subtracts from size instead of adding 24 to the offset, so an offset near the top
    // of the DWORD range cannot wrap past it.
    if (descriptor > size || size - descriptor < 24)
        return false;
    const DWORD record = ReadDword(m + descriptor + 20);
    if (record > size || size - record < 6)
        return false;
    const WORD len = ReadWord(m + record + 4);
    // A zero length counts as a missing command. The length must fit in what follows the six-byte
    // record head.
    if (!len || len > size - record - 6)
        return false;
    out.assign(m + record + 6, m + record + 6 + len);
    return true;
}

// Searches one directory; 1 found (command in out), 0 no entry, -1 the
// entry's command is missing (the search ends there).
int SearchDirectory(HMODULE res, WORD dirId, LPCSTR name, bool vertical, BYTE charset, std::vector<BYTE>& out)
{
    WORD n = 0;
    const NVFontDirEntry500* e = NVFontDirectory500(res, dirId, &n);
    // Each name is copied into a zeroed buffer so the comparison sees a terminated string.
    for (WORD i = 0; i < n; ++i) {
        char entry[28] = {};
        NVCopyMem(entry, e[i].name, sizeof e[i].name);
        // A vertical request also needs a matching charset. The first matching entry decides the
        // result: a broken command there returns -1 instead of trying later entries.
        if (NVStrCompare(entry, name) != 0 || (vertical && e[i].charset != charset))
            continue;
        return FontCommand(res, e[i].fontId, out) ? 1 : -1;
    }
    return 0;
}

// One row of the caller's paper array. specs fills every field except untouched, and writes to
// name only when the caller supplied a buffer.
struct PaperSpec {
    SHORT width, length, printWidth, printLength, paperId;
    WORD untouched;
    char* name;
};

} // namespace

// Reads the word two bytes past the property offset of the model's defaults resource. A missing or
// short resource returns 0 and leaves *out unchanged.
WORD NVGetDefaultCodePage(HMODULE res, WORD modelId, WORD* out)
{
    DWORD size = 0;
    const BYTE* d = NVResourceBytes500(res, modelId, NV500_RT_DEFAULTS, &size);
    if (!d || size < NV500_DEFAULTS_MIN_SIZE)
        return 0;
    const WORD cp = ReadWord(d + NV500_DEFAULTS_PROPERTY_OFFSET + 2);
    if (out)
        *out = cp;
    return cp;
}

// Two calls are expected. Mode 0 writes the counts of unique model ids and form papers. Mode 1
// copies both lists into arrays the caller sized from those counts. Any other mode returns 1 and
// writes nothing. The index header holds the count at offset 4, the model-info id at 6 and the
// list offset at 8.
int WINAPI NVFormDrvSupportCapabilities(LPCSTR printer, int mode, WORD* models, WORD* papers)
{
    Printer p(printer);
    DWORD size = 0;
    const BYTE* index = NVResourceBytes500(p.res, NV500_INDEX_ID, NV500_RT_INDEX, &size);
    if (!index || size < sizeof(NVModelIndex500) || !models || !papers)
        return 0;
    const WORD count = ReadWord(index + 4), ref = ReadWord(index + 6), list = ReadWord(index + 8);
    // The id list must lie wholly inside the resource. The check subtracts from size so the sum
    // cannot wrap.
    if (list > size || DWORD(count) * 2 > size - list)
        return 0;
    std::vector<WORD> ids, forms;
    for (WORD i = 0; i < count; ++i)
        AddUnique(ids, ReadWord(index + list + 2 * i));
    // The form papers come only from the model named by the index's reference id, not from each
    // listed model.
    NVModelInfo500* m = (NVModelInfo500*)NVLoadResourceData(p.res, ref, NV500_RT_MODELINFO);
    if (!m)
        return 0;
    for (WORD i = 0; i < m->miFormPaperCount; ++i)
        AddUnique(forms, NVModelWord500(m, m->miFormPaperList, i));
    NVFreeMem(m);
    if (mode == 0) {
        *models = WORD(ids.size());
        *papers = WORD(forms.size());
    } else if (mode == 1) {
        NVCopyMem(models, ids.data(), DWORD(ids.size() * 2));
        NVCopyMem(papers, forms.data(), DWORD(forms.size() * 2));
    }
    return 1;
}

// Mode 0 writes ten words of counts and name sizes. Mode 1 treats out as eleven buffer pointers
// and skips each null one. The model record, paper table and paper list are freed at the end
// whatever the result.
int WINAPI NVFormPrinterSpec(LPCSTR printer, int mode, WORD modelId, void* out)
{
    Printer p(printer);
    if (!p.res || !out)
        return 0;
    NVModelInfo500* m = (NVModelInfo500*)NVLoadResourceData(p.res, modelId, NV500_RT_MODELINFO);
    NVPaperTable500* t = (NVPaperTable500*)NVLoadResourceData(p.res, NV500_PAPERTABLE_ID, NV500_RT_PAPERTABLE);
    NVPaperList500* list = m ? NVBuildPaperList(p.res, p.printer, m) : nullptr;
    int result = 0;
    if (m && t && list) {
        // This export's names follow the opposite language flag.
        const BOOL flag = NVIsUserLanguage(m->miLangId);
        const WORD n = m->miPaperCount;
        // The list always has miPaperCount entries: n-1 from the model's paper list, then the user
        // paper last. With n of 0 it still holds the user paper.
        std::vector<WORD> ids;
        for (WORD i = 0; i + 1 < n; ++i)
            ids.push_back(NVModelWord500(m, m->miPaperList, 2u * i));
        ids.push_back(NV500_USER_PAPER);
        // Loads at most 64 characters and returns the length. Returns 0 when the table gives no
        // string id for the paper.
        auto nameOf = [&](WORD d, WCHAR* buf) {
            buf[0] = 0;
            const UINT id = d == NV500_USER_PAPER ? NV500_PAPER_NAME_STRING : UINT(NVGetPaperTableItem(t, d, 1, 0));
            return id ? NVLoadLangString(p.res, id, buf, 64, flag) : 0;
        };
        // longest is twice the longest name length, so a 20-character name gives 40. Mode 0
        // reports it, and mode 1 uses it as the copy limit.
        WORD longest = 0;
        for (WORD d : ids) {
            WCHAR buf[65];
            const int len = nameOf(d, buf);
            if (len * 2 > longest)
                longest = WORD(len * 2);
        }
        if (mode == 0) {
            const WORD counts[10] = {2, n, longest, n, longest, 3, m->miResCount, 2, 32, m->miFormPaperCount};
            NVCopyMem(out, counts, sizeof counts);
        } else if (mode == 1) {
            void** ptr = (void**)out;
            auto words = [&](int i, std::initializer_list<WORD> v) {
                if (ptr[i])
                    NVCopyMem(ptr[i], v.begin(), DWORD(v.size() * 2));
            };
            auto specs = [&](int i) {
                PaperSpec* s = (PaperSpec*)ptr[i];
                for (WORD k = 0; s && k < ids.size(); ++k) {
                    const WORD d = ids[k];
                    const NVPaperTableRow500* row = d == NV500_USER_PAPER ? nullptr : NVFindPaperRow500(t, d);
                    // A zero base resolution is taken as 1, so the scaling below never divides by
                    // zero.
                    const DWORD bx = m->miBaseResX ? m->miBaseResX : 1, by = m->miBaseResY ? m->miBaseResY : 1;
                    s[k].width = row ? row->width : 0;
                    s[k].length = row ? SHORT(row->length) : 0;
                    // The printable item packs width in the high word and length in the low word.
                    // Each is multiplied by 254 and divided by the base resolution: 4800 at 600
                    // gives 2032.
                    const DWORD printable = row ? DWORD(NVGetPaperTableItem(t, d, 2, m->miBaseResX)) : 0;
                    s[k].printWidth = SHORT((printable >> 16) * 254 / bx);
                    s[k].printLength = SHORT((printable & 0xFFFF) * 254 / by);
                    s[k].paperId = SHORT(d);
                    // Ids above the user paper take the form index of the matching paper-list
                    // entry. Without a match the raw id stays.
                    if (d > NV500_USER_PAPER)
                        for (WORD e = 0; e < list->count; ++e)
                            if (list->entries[e].paperId == d)
                                s[k].paperId = SHORT(list->entries[e].formIndex);
                    if (s[k].name) {
                        WCHAR buf[65];
                        nameOf(d, buf);
                        LPSTR a = NVWideToAnsi(buf);
                        const WORD cap = longest;   // the caller's buffers hold the longest name
                        WORD j = 0;
                        for (; a && a[j] && j < cap; ++j)
                            s[k].name[j] = a[j];
                        // The terminator is written at j, which can equal cap, so each name buffer
                        // needs cap plus one bytes.
                        s[k].name[j] = 0;
                        NVFreeMem(a);
                    }
                }
            };
            words(0, {1, 2});
            specs(1);
            words(2, {2});
            words(3, {2, 4, 0});
            words(4, {200});
            words(5, {50});
            specs(6);
            // Each resolution is the base X resolution shifted right by the low four bits of its
            // list word. For example, 600 with a shift of 1 gives 300.
            if (WORD* res = (WORD*)ptr[7])
                for (WORD i = 0; i < m->miResCount; ++i)
                    res[i] = WORD(m->miBaseResX >> (NVModelWord500(m, m->miResList, i) & 15));
            words(8, {1, 2});
            if (ptr[9]) {
                // The 33-byte zeroed buffer keeps a full 32-byte model name terminated.
                char name[33] = {};
                NVCopyMem(name, m->miModelName, 32);
                NVStrCopy((LPSTR)ptr[9], name);
            }
            if (WORD* f = (WORD*)ptr[10])
                for (WORD i = 0; i < m->miFormPaperCount; ++i)
                    f[i] = NVModelWord500(m, m->miFormPaperList, i);
        }
        result = 1;
    }
    NVFreeMem(list);
    NVFreeMem(t);
    NVFreeMem(m);
    return result;
}

// With a nonzero type, sizes is four shorts: width, length, printable width and printable length.
// The margins are rebuilt as half the slack on each side. Type 2 and type 4 each take the smaller
// of two ratios, and any other nonzero type gives 100.
int WINAPI NVFormFitMagnification(const void* sizes, const void* second, DWORD type)
{
    const WORD t = WORD(type);
    if (t != 0 && sizes) {
        const SHORT* s = (const SHORT*)sizes;
        const LONG w = s[0], l = s[1], pw = s[2], pl = s[3];
        const LONG left = (w - pw) / 2, top = (l - pl) / 2;
        const LONG lr = 2 * left, tb = 2 * top;
        const LONG pw2 = w - lr, pl2 = l - tb;
        // The sizes come from the form module: a divisor that is not
        // positive gives no magnification rather than a fault.
        if (t == 2) {
            if (pw2 <= 0 || pl2 <= 0)
                return -1;
            // For example, 2100, 2970, 2000 and 2870 give margins of 50, so pw2 is 2000, pl2 is
            // 2870 and tb is 100. Then a = 2770*50/2000 = 69 and b = 200000/2870 = 69, so the
            // result is 69.
            const LONG a = (pl2 - tb) * 50 / pw2, b = pw2 * 100 / pl2;
            return int(a < b ? a : b);
        }
        if (t == 4) {
            if (pw2 <= 0 || pl2 <= 0)
                return -1;
            const LONG a = (pl2 - tb) * 50 / pl2, b = (pw2 - lr) * 50 / pw2;
            return int(a < b ? a : b);
        }
        return 100;
    }
    // Each ratio is T over S in percent, and a zero S gives 0. If one ratio is above 100 and the
    // other is not, the smaller wins; otherwise NVIntSqrt combines them. The result is clamped to
    // 50..200. For example, S of 2100 and 2970 with T of 2970 and 4200 gives 141 and 141, which go
    // to NVIntSqrt.
    if (t == 0 && sizes && second) {
        const WORD* S = (const WORD*)sizes;
        const WORD* T = (const WORD*)second;
        const DWORD c = S[0] ? DWORD(T[0]) * 100 / S[0] : 0;
        const DWORD d = S[1] ? DWORD(T[1]) * 100 / S[1] : 0;
        DWORD r;
        if ((c > 100) != (d > 100))
            r = c < d ? c : d;
        else
            r = NVIntSqrt(c, d);
        return int(r < 50 ? 50 : r > 200 ? 200 : r);
    }
    // Type 0 without both arrays, or a nonzero type without sizes, ends here with -1.
    return -1;
}

// Mode 0 returns miCardSlots with miByte89 in the next eight bits. Mode 1 reads a font name from
// buffer, overwrites it with that font's command, and returns the command length. It returns 0
// when nothing is found.
int WINAPI NVFormService(int mode, LPCSTR name, LPSTR buffer)
{
    if (mode != 0 && mode != 1)
        return 0;
    Printer p(name);
    if (!p.res)
        return 0;
    // The model id is found from the printer name. An id of 0 or below ends the call with 0.
    const int id = NVFindModelId(p.res, name);
    NVModelInfo500* m = id > 0 ? (NVModelInfo500*)NVLoadResourceData(p.res, WORD(id), NV500_RT_MODELINFO) : nullptr;
    if (!m)
        return 0;
    int result = 0;
    if (mode == 0) {
        result = m->miCardSlots | m->miByte89 << 8;
    } else if (buffer) {
        const BYTE charset = CharsetOfCodePage(NVGetDefaultCodePage(p.res, WORD(id), nullptr));
        char font[MAX_PATH] = {};
        // The name is copied out first because buffer will receive the command. At most 259
        // characters are kept.
        for (int i = 0; i < MAX_PATH - 1 && buffer[i]; ++i)
            font[i] = buffer[i];
        // A leading 0x40 byte is stripped from the name and turns on the charset match in the
        // search.
        const bool vertical = font[0] == 0x40;
        LPCSTR wanted = vertical ? font + 1 : font;
        std::vector<BYTE> cmd;
        int found = SearchDirectory(p.res, WORD(id), wanted, vertical, charset, cmd);
        // The model's own directory is searched first, then each card directory in order. The
        // search stops at a found entry or at one whose command is missing.
        for (WORD i = 0; found == 0 && i < m->miCardACount; ++i)
            found = SearchDirectory(p.res, NVModelList500<NVCardRow500>(m, m->miCardAList)[i].id, wanted, vertical,
                                    charset, cmd);
        if (found == 1) {
            // For a vertical request, the fixed seven-byte mark overwrites the start of the
            // command. A shorter command is first padded to seven bytes.
            if (vertical) {
                if (cmd.size() < 7)
                    cmd.resize(7);
                const char mark[7] = {0x1D, '2', ';', '2', 's', 's', 'F'};
                NVCopyMem(cmd.data(), mark, 7);
            }
            // The caller's buffer is 260 bytes: a longer command is not handed out.
            if (cmd.size() < MAX_PATH) {
                NVCopyMem(buffer, cmd.data(), DWORD(cmd.size()));
                buffer[cmd.size()] = 0;
                result = int(cmd.size());
            }
        }
    }
    NVFreeMem(m);
    return result;
}

// Nonzero only when the printer opened and the module path lookup succeeded. secondLanguage
// chooses which help module is named.
int WINAPI NVFormHelpFile(LPCSTR printer, int secondLanguage, LPSTR out260)
{
    Printer p(printer);
    return p.printer && NVGetDriverModulePath(p.printer, secondLanguage ? NVMOD_HELP_SECOND : NVMOD_HELP, out260);
}
