// Glyph sets (built once at driver enable and shared by every device
// instance), the device-font table read from the model's font resources, and
// the engine's font and glyph-set queries.
#include "fontinfo.h"
#include "sysseam_render.h"
#include "common/sysseam.h"
#include <cstring>
#include "common/resources.h"
#include "dbcs.h"
#include "drawing.h"
#include "fonts.h"

// Set by NVCreateGlyphSet and released by NVFreeFontTree. DrvQueryFontTree hands this same pointer
// to the engine for every face that is not Shift-JIS.
FD_GLYPHSET* pAnsiGlyphSet = nullptr;
// Stays null unless the system code page is NV_DBCS_CODEPAGE. DrvQueryFontTree returns it, null or
// not, for faces whose wCttId is 20.
FD_GLYPHSET* pSJGlyphSet = nullptr;

namespace {

// Unicode values for the bytes 0x80..0x9F, indexed by byte minus 0x80. MakeCodes reads it only in
// that range.
constexpr WORD k1252High[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Row i holds byte 0x20+i as its printer code. Its Unicode value is the byte itself, except for
// 0x80..0x9F, which come from k1252High. For example, row 0x21 maps 0x41 to 0x41, and row 0x60
// maps byte 0x80 to k1252High[0].
constexpr std::array<NVCODE, 224> MakeCodes() {
    std::array<NVCODE, 224> t{};
    for (int c = 0x20; c <= 0xFF; ++c)
        t[c - 0x20] = {WORD(c), WORD(c >= 0x80 && c < 0xA0 ? k1252High[c - 0x80] : c)};
    return t;
}

// Little-endian reads done byte by byte, so resource data needs no alignment.
WORD U16(const BYTE* p) { return WORD(p[0] | p[1] << 8); }
DWORD U32(const BYTE* p) { return DWORD(p[0]) | DWORD(p[1]) << 8 | DWORD(p[2]) << 16 | DWORD(p[3]) << 24; }

// A work table of 65536 entries, 0xFFFF where a Unicode value has no glyph.
WORD* NewUnicodeTable() {
    // Filling with 0xFF bytes makes every WORD read 0xFFFF, the no-glyph marker that
    // NVSetFDGlyphSet skips.
    auto* t = static_cast<WORD*>(NVSysAlloc(65536 * sizeof(WORD)));
    if (t) std::memset(t, 0xFF, 65536 * sizeof(WORD));
    return t;
}

// Builds the Shift-JIS glyph set; only reached on the double-byte code page.
// Every double-byte code goes through the code page to Unicode and back; a
// conversion that answers another count fails the build.
FD_GLYPHSET* BuildSJGlyphSet() {
    BYTE ranges[6];
    NVLocGetCPInfo(NV_DBCS_CODEPAGE, ranges);
    DWORD n = NVGetNumberOfDBCS(ranges);
    WORD* table = NewUnicodeTable();
    // Each buffer is 2*n+2 bytes: n codes or n WCHARs take 2n bytes, and the extra two keep the
    // size above zero when n is 0.
    auto* codes = static_cast<BYTE*>(NVSysAlloc(2 * n + 2));
    auto* wide = static_cast<WCHAR*>(NVSysAlloc(2 * n + 2));
    auto* back = static_cast<BYTE*>(NVSysAlloc(2 * n + 2));
    FD_GLYPHSET* set = nullptr;
    // NVLocFillWithDBCS may lower n, because its listing can be shorter than the count. Every
    // later step uses the updated n.
    bool ok = table && codes && wide && back && NVLocFillWithDBCS(codes, ranges, &n);
    // Exactly one WCHAR per two-byte code is required. Any other count fails the build.
    if (ok) ok = NVSysMultiByteToWide(NV_DBCS_CODEPAGE, (LPCSTR)codes, int(2 * n), wide, int(n)) == int(n);
    for (DWORD i = 0; ok && i < n; ++i)
        if (!wide[i]) wide[i] = 0x30FB;
    // Converting back must yield exactly two bytes per character, so back stays aligned pair for
    // pair with wide.
    if (ok) ok = NVSysWideToMultiByte(NV_DBCS_CODEPAGE, wide, int(n), (LPSTR)back, int(2 * n)) == int(2 * n);
    // The lead byte goes in the low half and the trail byte in the high half: back bytes 0x88,
    // 0x9F store 0x9F88. A later code with the same Unicode value overwrites an earlier one.
    for (DWORD i = 0; ok && i < n; ++i) table[wide[i]] = WORD(back[2 * i] | back[2 * i + 1] << 8);
    for (int b = 0x20; ok && b <= 0xFF; ++b) {
        // Lead bytes were covered by the double-byte pass. This loop maps each remaining single
        // byte from 0x20 to 0xFF.
        if (NVIsDBCSLeadByteFromCPINFO(BYTE(b), ranges)) continue;
        const char c = char(b);
        WCHAR w = 0;
        ok = NVSysMultiByteToWide(NV_DBCS_CODEPAGE, &c, 1, &w, 1) == 1;
        // A byte other than the space that converts to zero gets a substitute value, so it still
        // converts back.
        if (ok && !w && b != 0x20) w = 0x002E;
        char out = 0;
        ok = ok && NVSysWideToMultiByte(NV_DBCS_CODEPAGE, &w, 1, &out, 1) == 1;
        // This pass runs second, so a single-byte mapping replaces any double-byte entry with the
        // same Unicode value.
        if (ok) table[w] = BYTE(out);
    }
    if (ok) set = NVSetFDGlyphSet(table);
    // All four work buffers are freed on success and on failure. The glyph set is a separate
    // allocation.
    for (void* p : {(void*)codes, (void*)wide, (void*)back, (void*)table})
        if (p) NVSysFree(p);
    return set;
}

}  // namespace

const std::array<NVCODE, 224> NvCode = MakeCodes();

// Makes two passes over the 65536 entries. The first counts glyphs and runs, where a run starts at
// index 0 or after a 0xFFFF entry, and sizes one allocation. The second fills the runs and
// handles. Entries at 0, 5, 6 and 0xFFFE give 4 glyphs in 3 runs.
FD_GLYPHSET* NVSetFDGlyphSet(const WORD* table) {
    DWORD glyphs = 0, runs = 0;
    for (DWORD u = 0; u < 65536; ++u)
        if (table[u] != 0xFFFF) {
            ++glyphs;
            if (u == 0 || table[u - 1] == 0xFFFF) ++runs;
        }
    // head spans the header and the run array. The 4-byte handles follow at offset head, and
    // cjThis records only head.
    const DWORD head = DWORD(offsetof(FD_GLYPHSET, awcrun) + sizeof(WCRUN) * runs);
    auto* set = static_cast<FD_GLYPHSET*>(NVSysAlloc((head + 4 * glyphs) & ~3u));
    if (!set) return nullptr;
    set->cjThis = head;
    set->flAccel = 0;
    set->cGlyphsSupported = glyphs;
    set->cRuns = runs;
    auto* handles = reinterpret_cast<HGLYPH*>(reinterpret_cast<BYTE*>(set) + head);
    // Starts one slot before awcrun[0], so the first run start advances onto it.
    WCRUN* run = set->awcrun - 1;
    for (DWORD u = 0; u < 65536; ++u) {
        if (table[u] == 0xFFFF) continue;
        if (u == 0 || table[u - 1] == 0xFFFF) {
            ++run;
            run->wcLow = WCHAR(u);
            run->cGlyphs = 0;
            // Every run points into the single handle array after the runs. The phg values are
            // therefore consecutive slices of it.
            run->phg = handles;
        }
        ++run->cGlyphs;
        *handles++ = table[u];
    }
    return set;
}

// Builds the ANSI set, and on the double-byte code page the Shift-JIS set too. The old sets are
// freed only after both new ones exist, so on any failure this returns FALSE and leaves the
// globals unchanged.
BOOL NVCreateGlyphSet() {
    WORD* table = NewUnicodeTable();
    if (!table) return FALSE;
    // Indexes by Unicode value and stores the printer code, giving 224 entries.
    for (const NVCODE& row : NvCode) table[row.wUnicode] = row.wCode;
    FD_GLYPHSET* ansi = NVSetFDGlyphSet(table);
    NVSysFree(table);
    if (!ansi) return FALSE;
    FD_GLYPHSET* sj = nullptr;
    if (NVSysCodePage() == NV_DBCS_CODEPAGE) {
        sj = BuildSJGlyphSet();
        if (!sj) {
            NVSysFree(ansi);
            return FALSE;
        }
    }
    NVFreeFontTree();
    pAnsiGlyphSet = ansi;
    pSJGlyphSet = sj;
    return TRUE;
}

// NVCreateGlyphSet also calls this before installing new sets. Nulling both pointers makes a
// second call free nothing.
void NVFreeFontTree() {
    if (pAnsiGlyphSet) NVSysFree(pAnsiGlyphSet);
    if (pSJGlyphSet) NVSysFree(pSJGlyphSet);
    pAnsiGlyphSet = pSJGlyphSet = nullptr;
}

// Accepts every font with zero check flags, whatever the printer status. LoadDirectory's reject
// and failure branches therefore never trigger through it.
BOOL NVLocCheckFont(PRINTERSTATUS*, DWORD, DWORD* accept, DWORD* flags) {
    if (accept) *accept = 1;
    if (flags) *flags = 0;
    return TRUE;
}

// Reads a metrics resource of size bytes: a 58-byte header, then a width table when bit 0 of byte
// 26 is set, then a 32-byte extension holding the offsets of the extended metrics (52 bytes
// needed) and the driver information (32 bytes needed). If a check fails, the function returns
// before writing to rec. Checks that come later leave fields written earlier in place.
void NVPFMtoIFI(NVDEVFONT* rec, WORD, WORD yRes, const BYTE* r, DWORD size, DWORD) {
    if (size < 58) return;
    DWORD ext = 58;
    // Each width entry takes 2 bytes.
    if (r[26] & 1) ext += 2u * NVMetricsWidthCount(r);
    // The extension is read up to ext+28, and 32 bytes must fit.
    if (ext + 32 > size) return;
    // offsets are compared by what is left after them, so none wraps round
    const DWORD etm = U32(r + ext + 4), dri = U32(r + ext + 24);
    // The offsets are checked against size before being added. With size 300, an etm of 290 leaves
    // 10 bytes, which is under 52 and is rejected. An etm of 0xFFFFFFF0 fails etm > size.
    if (!etm || !dri || etm > size || size - etm < 52 || dri > size || size - dri < 32) return;
    const WORD vres = U16(r + 4);
    const SHORT maxScale = SHORT(U16(r + etm + 10));
    // Scales from the font's vertical resolution to yRes: yRes 600, maxScale 100 and vres 300 give
    // 200. It is skipped when vres is 0.
    if (vres) rec->ulMaxHeight = DWORD(LONG(yRes) * maxScale / LONG(vres));
    const DWORD sel = U32(r + dri + 20);
    // The selection record has a 2-byte length at sel+4 and its bytes from sel+6.
    if (sel && sel <= size && size - sel >= 6) {
        WORD len = U16(r + sel + 4);
        // The length is clipped to ajSelect and then to the bytes left in the resource: size 100,
        // sel 90 and length 50 give 4.
        if (len > sizeof rec->ajSelect) len = sizeof rec->ajSelect;
        if (len > size - sel - 6) len = WORD(size - sel - 6);
        rec->cbSelect = len;
        std::memcpy(rec->ajSelect, r + sel + 6, len);
    }
    // The character-table id. DrvQueryFontTree gives faces with 20 the Shift-JIS set.
    rec->wCttId = U16(r + dri + 12);
}

namespace {

// Fills records from one directory from face *k on; FALSE when the directory
// is missing or a font cannot be loaded. The table never takes more than its
// 100 records: later fonts are left out.
BOOL LoadDirectory(DEVDATA* pdev, WORD dirId, POINTL base, DWORD* k) {
    auto* dir = static_cast<BYTE*>(NVGetResource(pdev->hModule, dirId, NV_RT_FONTDIR));
    if (!dir) return FALSE;
    const DWORD size = DWORD(NVSysSize(dir));
    // The first word is the entry count. Entries follow from offset 2, each starting with its own
    // length and the offset of its metrics id.
    const WORD entries = size >= 2 ? U16(dir) : 0;
    DWORD at = 2;
    BOOL ok = TRUE;
    for (WORD e = 0; e < entries && ok; ++e) {
        // A truncated or malformed entry stops the scan without failing it. Records made so far
        // are kept.
        if (at + 4 > size) break;
        const BYTE* entry = dir + at;
        const WORD length = U16(entry), idOff = U16(entry + 2);
        // A length of at least 30 covers the character-set word at 24..25. idOff+6 <= length keeps
        // the id read at entry+4+idOff inside the entry.
        if (length < 30 || at + length > size || DWORD(idOff) + 6 > length) break;
        at += length;
        DWORD accept = 0, flags = 0;
        if (!NVLocCheckFont(&pdev->PrinterStatus, 0, &accept, &flags)) {
            ok = FALSE;
            break;
        }
        if (!accept) continue;
        const WORD id = U16(entry + 4 + idOff);
        // Faces whose character-set word equals the double-byte code page are skipped entirely.
        if (U16(entry + 24) == NV_DBCS_CODEPAGE) continue;
        // A low byte of 0xFF loads the entry twice: once horizontal, then vertical with
        // engine-metrics id + 2000.
        const bool twin = entry[24] == 0xFF;
        // *k is the next face number. Once it passes NV_MAX_DEVFONTS, the rest of the directory is
        // dropped and ok stays TRUE.
        if (*k > NV_MAX_DEVFONTS) break;
        // Missing font metrics fail the whole directory.
        auto* pfm = static_cast<BYTE*>(NVGetResource(pdev->hModule, id, NV_RT_FONTMETRICS));
        if (!pfm) {
            ok = FALSE;
            break;
        }
        // The vertical record of a twin is also dropped if the table fills between the two.
        for (int v = 0; v < (twin ? 2 : 1) && *k <= NV_MAX_DEVFONTS; ++v) {
            // Face k lives at index k-1.
            NVDEVFONT& rec = pdev->aFontInfo[*k - 1];
            std::memset(&rec, 0, sizeof rec);
            rec.iFace = *k;
            rec.wCheckFlags = WORD(flags);
            rec.wPfmId = id;
            rec.bVertical = v;
            rec.wIfiId = WORD(v ? id + 2000 : id);
            NVPFMtoIFI(&rec, WORD(base.x), WORD(base.y), pfm, DWORD(NVSysSize(pfm)), *k);
            // The kernel image looks its metrics up on demand (NVDevFontMetrics).
            if (!NVKernelImage())
                rec.pIfiMetrics = static_cast<IFIMETRICS*>(NVGetResource(pdev->hModule, rec.wIfiId, NV_RT_IFIMETRICS));
            // Metrics shorter than an IFIMETRICS, or whose cjThis differs from the resource size,
            // are freed. The face keeps its record but has no metrics, so the font queries fail
            // for it.
            if (rec.pIfiMetrics && (NVSysSize(rec.pIfiMetrics) < sizeof(IFIMETRICS) ||
                                    rec.pIfiMetrics->cjThis != NVSysSize(rec.pIfiMetrics))) {
                NVSysFree(rec.pIfiMetrics);
                rec.pIfiMetrics = nullptr;
            }
            ++*k;
        }
        // Freed here: NVPFMtoIFI has already copied the selection bytes and values into the
        // record.
        NVSysFree(pfm);
    }
    NVSysFree(dir);
    return ok;
}

}  // namespace

// Always frees the previous table first, and only mode 1 loads. It reads the model's directory,
// then up to five card directories from dwFontCards. It returns the face count, or 0 on failure.
BOOL NVLoadIFIMetrics(DEVDATA* pdev, int mode) {
    NVFreeIFIMetrics(pdev);
    if (mode != 1) return FALSE;
    // The largest height is kept at the model's base resolution, whatever
    // the job prints at: the font queries scale it to the job's resolution.
    POINTL base{pdev->PrinterStatus.wXRes, pdev->PrinterStatus.wYRes};
    // Model info large enough to hold wResY replaces the printer's resolution as the base.
    if (auto* model = static_cast<BYTE*>(NVGetResource(pdev->hModule, pdev->PrinterStatus.wModelId, NV_RT_MODELINFO))) {
        if (NVSysSize(model) >= offsetof(NVModelInfo, wResY) + sizeof(WORD)) {
            const auto* mi = reinterpret_cast<const NVModelInfo*>(model);
            base = {mi->wResX, mi->wResY};
        }
        NVSysFree(model);
    }
    DWORD k = 1;
    BOOL ok = LoadDirectory(pdev, pdev->PrinterStatus.wModelId, base, &k);
    // Set before the cards load, so cModelFonts counts only the model's faces.
    pdev->cDevFonts = pdev->cModelFonts = k - 1;
    const DWORD cards = pdev->cFontCards < 5 ? pdev->cFontCards : 5;
    for (DWORD c = 0; ok && c < cards; ++c) {
        ok = LoadDirectory(pdev, WORD(pdev->dwFontCards[c]), base, &k);
        pdev->cDevFonts = k - 1;
    }
    pdev->cCardFonts = pdev->cDevFonts - pdev->cModelFonts;
    // Any failure discards every face, including the model's.
    if (!ok) {
        NVFreeIFIMetrics(pdev);
        return FALSE;
    }
    return pdev->cDevFonts;
}

// Walks every record, not just the first cDevFonts, so metrics left by a larger earlier load are
// freed as well.
void NVFreeIFIMetrics(DEVDATA* pdev) {
    for (NVDEVFONT& rec : pdev->aFontInfo)
        if (rec.pIfiMetrics) {
            NVSysFree(rec.pIfiMetrics);
            rec.pIfiMetrics = nullptr;
        }
    pdev->cDevFonts = pdev->cModelFonts = pdev->cCardFonts = 0;
}

// Returns the resource in place. It rejects data that is short, misaligned or whose cjThis differs
// from the resource size.
const IFIMETRICS* NVGetIFIMetrics(HMODULE module, WORD id) {
    DWORD size = 0;
    const BYTE* data = NVSysFindResource(module, id, NV_RT_IFIMETRICS, &size);
    if (!data || size < sizeof(IFIMETRICS) || reinterpret_cast<uintptr_t>(data) % alignof(IFIMETRICS) != 0)
        return nullptr;
    const auto* m = reinterpret_cast<const IFIMETRICS*>(data);
    return m->cjThis == size ? m : nullptr;
}

const IFIMETRICS* NVDevFontMetrics(const DEVDATA* pdev, const NVDEVFONT* rec) {
    if (!rec) return nullptr;
    return NVKernelImage() ? NVGetIFIMetrics(pdev->hModule, rec->wIfiId) : rec->pIfiMetrics;
}

NVDEVFONT* NVDevFont(DEVDATA* pdev, ULONG face) {
    // face is 1-based. The NV_MAX_DEVFONTS bound keeps the index inside aFontInfo even if
    // cDevFonts is larger.
    if (!pdev || pdev->dwMagic != NV_DEVDATA_MAGIC || face < 1 || face > pdev->cDevFonts || face > NV_MAX_DEVFONTS)
        return nullptr;
    NVDEVFONT* rec = &pdev->aFontInfo[face - 1];
    // The record must carry the same face number it is looked up by.
    return rec->iFace == face ? rec : nullptr;
}

BOOL NVIFItoLF(const DEVDATA* pdev, DWORD i, LOGFONTW* lf) {
    // i is a 0-based index, unlike the face numbers of the queries.
    if (!lf || i >= pdev->cDevFonts || i >= NV_MAX_DEVFONTS) return FALSE;
    const IFIMETRICS* m = NVDevFontMetrics(pdev, &pdev->aFontInfo[i]);
    if (!m) return FALSE;
    std::memset(lf, 0, sizeof *lf);
    // yRes 600 gives a height of 80.
    lf->lfHeight = LONG(pdev->PrinterStatus.wYRes) * 96 / 720;
    const LONG em = m->fwdWinAscender + m->fwdWinDescender;
    // Average width scaled by height over ascender+descender: width 500, em 1000 and height 80
    // give 40. An em of 0 gives width 0.
    lf->lfWidth = em ? m->fwdAveCharWidth * lf->lfHeight / em : 0;
    lf->lfWeight = m->usWinWeight;
    lf->lfItalic = (m->fsSelection & FM_SEL_ITALIC) ? 1 : 0;
    lf->lfUnderline = (m->fsSelection & FM_SEL_UNDERSCORE) ? 1 : 0;
    lf->lfStrikeOut = (m->fsSelection & FM_SEL_STRIKEOUT) ? 1 : 0;
    lf->lfCharSet = m->jWinCharSet;
    lf->lfOutPrecision = 2;
    lf->lfClipPrecision = 1;
    lf->lfPitchAndFamily = m->jWinPitchAndFamily;
    // The engine metrics are a resource of the module: a family name that
    // does not start inside the record (its cjThis bytes, checked at load)
    // leaves the face name empty, and the copy stops at the record's end.
    const bool inside = m->dpwszFamilyName > 0 && ULONG(m->dpwszFamilyName) < m->cjThis;
    const BYTE* name = reinterpret_cast<const BYTE*>(m) + (inside ? m->dpwszFamilyName : 0);
    const ULONG chars = inside ? (m->cjThis - ULONG(m->dpwszFamilyName)) / sizeof(WCHAR) : 0;
    // At most LF_FACESIZE-1 characters, so the zero from the memset ends the name. memcpy is used
    // because the name may be unaligned.
    for (ULONG c = 0; c < LF_FACESIZE - 1 && c < chars; ++c) {
        WCHAR ch;
        std::memcpy(&ch, name + c * sizeof(WCHAR), sizeof ch);
        if (!ch) break;
        lf->lfFaceName[c] = ch;
    }
    return TRUE;
}

void* DrvQueryFont(DHPDEV dhpdev, ULONG_PTR, ULONG iFace, ULONG_PTR* pid) {
    // *pid is zeroed on every path, failures included.
    if (pid) *pid = 0;
    DEVDATA* pdev = reinterpret_cast<DEVDATA*>(dhpdev);
    NVDEVFONT* rec = NVDevFont(pdev, iFace);
    const IFIMETRICS* m = rec ? NVDevFontMetrics(pdev, rec) : nullptr;
    if (!m) {
        NVSysSetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return const_cast<IFIMETRICS*>(m);
}

void* DrvQueryFontTree(DHPDEV dhpdev, ULONG_PTR, ULONG iFace, ULONG iMode, ULONG_PTR* pid) {
    if (pid) *pid = 0;
    NVDEVFONT* rec = NVDevFont(reinterpret_cast<DEVDATA*>(dhpdev), iFace);
    // wCttId 20 selects the Shift-JIS set, which is null unless it was built.
    if (rec && iMode == QFT_GLYPHSET) return rec->wCttId == 20 ? pSJGlyphSet : pAnsiGlyphSet;
    // Kerning pairs for a valid face answer ERROR_NO_DATA. A bad face or mode gets
    // ERROR_INVALID_PARAMETER.
    if (rec && iMode == QFT_KERNPAIRS) {
        NVSysSetLastError(ERROR_NO_DATA);
        return nullptr;
    }
    NVSysSetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
}
