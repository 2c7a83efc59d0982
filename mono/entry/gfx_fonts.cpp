// Device fonts of the graphics entry: the table of device-font entries in the
// host PDEV (TrueType-substitution mode) and the engine's advance widths.
#include "gfxentry.h"

#include <cstring>

#include "delvo/handles.h"

namespace mono {

namespace {

// Resource type numbers handed to the resource lookups below: metrics resources are read with
// kTypeMetrics, and each entry's IFI data is loaded with kTypeIfi.
constexpr WORD kTypeDirectory = 516, kTypeMetrics = 517, kTypeIfi = 519;

// Reads a 16-bit little-endian value, low byte first: bytes 0x34 0x12 give 0x1234.
WORD W(const BYTE* p) { return static_cast<WORD>(p[0] | (p[1] << 8)); }
// Reads a 32-bit little-endian value as two words, the low word first.
DWORD D(const BYTE* p) { return static_cast<DWORD>(W(p)) | (static_cast<DWORD>(W(p + 2)) << 16); }

// The metrics resource's values the table keeps; false when it is cut short.
struct MetricsInfo {
    DWORD cellHeight = 0;
    WORD metricsWord = 0;
    WORD selectionLength = 0;
    const BYTE* selection = nullptr;
};

// Fills out from a metrics resource of size bytes and returns false on any offset or length that
// runs past size. out keeps its defaults for records whose offset is zero. cellHeight is rescaled
// from the resource's own resolution to baseResY.
bool ReadMetrics(const BYTE* m, DWORD size, WORD baseResY, MetricsInfo* out) {
    // Header fields up to byte 57 are read without further checks, so anything shorter than 58
    // bytes is rejected first.
    if (size < 58) return false;
    const WORD res = W(m + 4);
    DWORD dir = 58;
    // With bit 0 of byte 26 set, a table of two-byte widths for characters m[32]..m[33] plus one
    // extra slot precedes the record directory. For first 32 and last 126 that is 96 entries, so
    // dir moves from 58 to 250.
    if (m[26] & 1) {
        const int first = m[32], last = m[33];
        if (last >= first) dir += 2u * static_cast<DWORD>(last - first + 2);
    }
    // The directory is 28 bytes: the size record's offset is at +4 and the selection record's
    // offset is at +24.
    if (dir + 28 > size) return false;
    const DWORD sizeRec = D(m + dir + 4), selRec = D(m + dir + 24);
    if (sizeRec) {
        // Written as a subtraction so an offset near the DWORD limit cannot wrap past the check,
        // as sizeRec + 12 could.
        if (sizeRec > size || size - sizeRec < 12) return false;
        // The cell height is scaled to baseResY, and a resolution of 0 gives height 0. Height 50
        // at res 300 with baseResY 600 gives 100.
        out->cellHeight = res ? W(m + sizeRec + 10) * static_cast<DWORD>(baseResY) / res : 0;
    }
    if (selRec) {
        if (selRec > size || size - selRec < 24) return false;
        out->metricsWord = W(m + selRec + 12);
        const DWORD str = D(m + selRec + 20);
        if (str) {
            // The selection string has a 6-byte header whose word at +4 is the length of the bytes
            // that follow.
            if (str > size || size - str < 6) return false;
            out->selectionLength = W(m + str + 4);
            if (out->selectionLength > size - str - 6) return false;
            // Points into the resource itself; LoadDeviceFonts copies the bytes into each entry.
            out->selection = m + str + 6;
        }
    }
    return true;
}

}  // namespace

// Releases the IFI block of each entry, clamped to kMaxDeviceFonts. Zeroing ifi lets a second call
// skip entries already freed. fontCount is left for the caller to reset.
void FreeDeviceFonts(HostPdev* h) {
    const DWORD n = h->fontCount > kMaxDeviceFonts ? kMaxDeviceFonts : h->fontCount;
    for (DWORD i = 0; i < n; ++i) {
        if (void* b = delvo::DwordToAddress(h->font[i].ifi)) {
            delvo::ReleaseAddressDword(b);
            GlobalFree(b);
        }
        h->font[i].ifi = 0;
    }
}

// Appends entries from the model's font directories and then from up to five option directories.
// It returns the number of entries made. When any directory fails, every entry loaded so far is
// freed and 0 is returned.
DWORD LoadDeviceFonts(HostPdev* h, const NVModelInfo500* m, BOOL) {
    HMODULE res = static_cast<HMODULE>(delvo::DwordToAddress(h->resource.module));
    DWORD n = 0;  // entries made
    const bool sameCodePage = GetACP() == h->codePage;
    auto addDirectory = [&](WORD dirId) -> bool {
        WORD count = 0;
        const NVFontDirEntry500* dir = NVFontDirectory500(res, dirId, &count);
        if (!dir) return false;
        for (WORD i = 0; i < count; ++i) {
            const BYTE cs = dir[i].charset;
            // A font is skipped only when the process ANSI code page differs from the host's and
            // its charset equals a nonzero host charset.
            if (!(sameCodePage || cs != h->charset || h->charset == 0)) continue;
            DWORD msize = 0;
            const BYTE* metrics = NVResourceBytes500(res, dir[i].fontId, kTypeMetrics, &msize);
            MetricsInfo info;
            // A missing or truncated metrics resource fails the whole load, not just this font.
            if (!metrics || !ReadMetrics(metrics, msize, m->miBaseResY, &info)) return false;
            // A selection string longer than the entry's field cannot be
            // sent whole: the font is left out.
            if (info.selectionLength > 102) continue;
            // A font in the host's own nonzero charset gets two entries: a horizontal one (v 0)
            // and a vertical one (v 1) whose IFI id is 2000 higher.
            const bool twin = h->charset != 0 && cs == h->charset;
            // The table ends at 100 entries (a font and its twin together).
            if (n + (twin ? 2 : 1) > kMaxDeviceFonts) return true;
            for (int v = 0; v < (twin ? 2 : 1); ++v) {
                DeviceFontEntry& e = h->font[n];
                e = DeviceFontEntry{};
                // Numbers are 1-based and match the iFace that DrvQueryAdvanceWidths turns into
                // font[iFace - 1].
                e.number = n + 1;
                e.fontId = dir[i].fontId;
                e.vertical = static_cast<uint32_t>(v);
                e.ifiId = static_cast<uint16_t>(dir[i].fontId + (v ? 2000 : 0));
                e.cellHeight = info.cellHeight;
                e.metricsWord = info.metricsWord;
                e.selectionLength = info.selectionLength;
                // The length was capped at 102 above, so the copy stays within the entry's field.
                if (info.selection) std::memcpy(e.selection, info.selection, info.selectionLength);
                // A missing IFI resource leaves ifi 0 without failing the load.
                if (void* ifi = NVLoadResourceData(res, e.ifiId, kTypeIfi)) e.ifi = delvo::AddressToDword(ifi);
                ++n;
                // Kept current after each entry, so FreeDeviceFonts on a later failure reaches
                // every IFI block loaded so far.
                h->fontCount = n;
            }
        }
        return true;
    };
    h->fontCount = 0;
    // A zero list offset means the model has no font directories.
    for (WORD i = 0; m->miFontDirList && i < m->miFontDirCount; ++i)
        if (!addDirectory(NVModelWord500(m, m->miFontDirList, i))) {
            FreeDeviceFonts(h);
            h->fontCount = 0;
            return 0;
        }
    // Entries up to here come from the model, and optionFonts is the remainder.
    h->modelFonts = n;
    for (DWORD i = 0; i < h->optionFontDirCount && i < 5; ++i)
        if (!addDirectory(static_cast<WORD>(h->optionFontDir[i]))) {
            FreeDeviceFonts(h);
            h->fontCount = 0;
            return 0;
        }
    h->fontCount = n;
    h->optionFonts = n - h->modelFonts;
    return n;
}

// Fills cGlyphs advance widths in 28.4 fixed point for a device font. Proportional fonts use the
// metrics resource's width table. Fixed-pitch fonts get one or two widths.
BOOL DrvQueryAdvanceWidths(DHPDEV dhpdev, FONTOBJ* pfo, ULONG iMode, HGLYPH* phg, PVOID pvWidths, ULONG cGlyphs) {
    if (iMode > 1) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Modes 0 and 1 have different failure values: FALSE, or all bits set.
    const BOOL failure = iMode == 0 ? FALSE : static_cast<BOOL>(0xFFFFFFFF);
    HostPdev* h = HostOf(dhpdev);
    if (!h) return failure;
    // Zero glyphs succeed before any pointer or face is checked.
    if (cGlyphs == 0) return TRUE;
    if (!pfo || !phg || !pvWidths || pfo->iFace < 1 || pfo->iFace > h->fontCount || pfo->iFace > kMaxDeviceFonts) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return failure;
    }
    const IFIMETRICS* ifi = FONTOBJ_pifi(pfo);
    XFORMOBJ* pxo = FONTOBJ_pxoGetXform(pfo);
    if (!ifi || !pxo) return failure;
    const DeviceFontEntry& e = h->font[pfo->iFace - 1];
    // IFI aspect Y 0 would divide by zero: the resolution stands in.
    const LONG aspectY = ifi->ptlAspect.y ? ifi->ptlAspect.y : static_cast<LONG>(h->resY);
    // The largest size allowed is the cell height in device pixels. Cell height 100 with resY 600
    // and aspect 600 gives 100.
    const LONG largest = static_cast<LONG>(e.cellHeight * h->resY / static_cast<DWORD>(aspectY));
    const LONG smallest = static_cast<LONG>(ifi->fwdLowestPPEm * static_cast<LONG>(h->resY) / aspectY);
    // Maps a notional vector to device space in 28.4 fixed point and rounds its length up to whole
    // pixels. A result of (0, 160) is 160/16 = 10 pixels, and (0, 161) gives 11.
    auto px = [&](LONG x, LONG y) {
        POINTL in{x, y}, out{x, y};
        XFORMOBJ_bApplyXform(pxo, XF_LTOFX, 1, &in, &out);
        return (IntHypot(out.x, out.y) + 15) >> 4;
    };
    auto* widths = static_cast<USHORT*>(pvWidths);
    // With the variable-pitch bit set, each glyph gets its width from the metrics resource's table
    // at byte 58.
    if (ifi->jWinPitchAndFamily & 2) {
        HMODULE res = static_cast<HMODULE>(delvo::DwordToAddress(h->resource.module));
        DWORD size = 0;
        const BYTE* m = NVResourceBytes500(res, e.fontId, kTypeMetrics, &size);
        if (!m || size < 58 || !ifi->fwdUnitsPerEm) return failure;
        LONG em = px(0, ifi->fwdUnitsPerEm);
        // The em height is clamped between the font's smallest and largest sizes.
        if (em < smallest) em = smallest;
        if (em > largest) em = largest;
        const WCHAR first = ifi->wcFirstChar, last = ifi->wcLastChar;
        const DWORD count = m[33] >= m[32] ? static_cast<DWORD>(m[33] - m[32] + 2) : 0;
        for (ULONG i = 0; i < cGlyphs; ++i) {
            DWORD g = phg[i];
            // Codes outside the face's range take the default character. If that lies below first,
            // k wraps, fails k < count and gives width 0.
            if (g < first || g > last) g = ifi->wcDefaultChar;
            const DWORD k = g - first;
            const DWORD w = k < count && 58 + 2 * k + 2 <= size ? W(m + 58 + 2 * k) : 0;
            // Width 500 at em 40 with 1000 units per em gives 20 pixels, stored as 320.
            widths[i] = static_cast<USHORT>((w * static_cast<DWORD>(em) / static_cast<DWORD>(ifi->fwdUnitsPerEm)) << 4);
        }
        return TRUE;
    }
    LONG full = px(ifi->fwdMaxCharInc, 0);
    // The full width is forced even, so a double-width cell is two equal halves.
    if (full & 1) --full;
    LONG half = px(ifi->fwdMaxCharInc / 2, 0);
    if (half < smallest) half = smallest;
    // In the host's own charset, codes of 256 and above take the full width and all others take
    // half. For a maximum increment mapping to 20 pixels, full is 20 and half 10.
    const bool dbcs = h->charset != 0 && ifi->jWinCharSet == h->charset;
    if (dbcs) {
        if (full > largest) full = largest;
    } else if (half > largest) {
        half = largest;
    }
    for (ULONG i = 0; i < cGlyphs; ++i)
        widths[i] = static_cast<USHORT>(((dbcs && phg[i] >= 256) ? full : half) << 4);
    return TRUE;
}

}  // namespace mono
