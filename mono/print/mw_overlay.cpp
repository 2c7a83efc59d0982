// Form overlays: the form module's choice of form at document start, the
// overlay file sent once as command group 0, and its run on every page.
#include <algorithm>
#include <cstring>

#include "common/overlay.h"
#include "mono/ui/common/monolib.h"
#include "mw_internal.h"

namespace monowrt {

namespace {

// Signature of the form module's search call: the page info, the count of form values and their
// list, a 32-bit value from the settings, then two outputs, the stored form and the overlay path;
// the int result becomes the placement.
typedef int (*PFN_SearchForm)(NVOverlayPageInfo*, WORD, const WORD*, LONG, WORD*, LPSTR);

// Multiplies by 127/50 (2.54) and adds 25 before dividing so the result rounds to nearest: 850
// gives (107950 + 25) / 50 = 2159.
WORD InchToMm(WORD v) { return WORD((DWORD(v) * 127 + 25) / 50); }

bool LoadName(Priv* p, const NVModelInfo500* m, UINT id, char* out50) {
    // Under a user language the string ids sit 10000 above the base id; out50 must hold
    // NV_OVERLAY_NAME_SIZE bytes, and only a non-empty load counts as success.
    const UINT use = NVIsUserLanguage(m->miLangId) ? id + 10000 : id;
    return LoadStringA(p->resource, use, out50, NV_OVERLAY_NAME_SIZE) > 0;
}

// Fills one paper entry: sizes 256 and from 1000 up are custom, read from the settings at sizeAt
// and unitAt, while every other id comes from the paper table; false when the table has no entry
// or no name loads.
bool Paper(Priv* p, const NVModelInfo500* m, const NVPaperTable500* table, WORD id, size_t sizeAt, size_t unitAt,
           NVOverlayPaper* out, char* name) {
    const uint8_t* s = Settings(p);
    out->PaperId = id;
    // The entry carries a DWORD address for the name buffer, so the buffer must live until
    // FindForm releases that address.
    out->NameAddress = delvo::AddressToDword(name);
    if (id == 256 || id >= 1000) {
        WORD w = S16(s, sizeAt), l = S16(s, sizeAt + 2);
        if (S16(s, unitAt) != 1) w = InchToMm(w), l = InchToMm(l);
        // A zero resolution is replaced by 1 so the divisions below cannot divide by zero.
        const LONG resX = p->resX ? p->resX : 1, resY = p->resY ? p->resY : 1;
        // With baseX 1200 and resX 600, shift is (1200 / 600) / 2 = 1, so margins of 200 give 200
        // * 254 / 1200 = 42 off the width.
        const int shift = int((p->baseX / resX) / 2);
        const LONG mx = LONG(m->miMarginLeft) + m->miMarginRight, my = LONG(m->miMarginTop) + m->miMarginBottom;
        out->Width = w, out->Length = l;
        out->PrintWidth = WORD(w - mx * 254 / (resX << shift));
        out->PrintLength = WORD(l - my * 254 / (resY << shift));
        return LoadName(p, m, NV500_PAPER_NAME_STRING, name);
    }
    // Item 0 packs width in the high word and length in the low word; zero means the id has no
    // entry.
    const ULONG_PTR size = NVGetPaperTableItem(table, id, 0, 0);
    if (!size) return false;
    // Item 2 is the printable area in dots at this resolution; 4800 dots at 600 becomes 4800 * 254
    // / 600 = 2032.
    const ULONG_PTR printable = NVGetPaperTableItem(table, id, 2, WORD(p->resX));
    out->Width = WORD(size >> 16), out->Length = WORD(size);
    const LONG resX = p->resX ? p->resX : 1, resY = p->resY ? p->resY : 1;
    out->PrintWidth = WORD(LONG(printable >> 16 & 0xFFFF) * 254 / resX);
    out->PrintLength = WORD(LONG(printable & 0xFFFF) * 254 / resY);
    return LoadName(p, m, UINT(NVGetPaperTableItem(table, id, 1, 0)), name);
}

}  // namespace

// Resolves the module's search call, fills the page info from the settings and papers, and keeps
// the result as placement, stored form and overlay path; any failure before the search leaves
// those fields as they were.
void FindForm(Priv* p, const NVModelInfo500* m) {
    HMODULE mod = LoadModuleKind(p, spl::kModForm);
    if (!mod) return;
    auto search = reinterpret_cast<PFN_SearchForm>(reinterpret_cast<void*>(GetProcAddress(mod, "NVSearchForm")));
    auto* table = static_cast<const NVPaperTable500*>(spl::NVLoadResource(p->resource, 1025, 513));
    auto* info = static_cast<NVOverlayPageInfo*>(GlobalAlloc(GPTR, sizeof(NVOverlayPageInfo)));
    char* names = static_cast<char*>(GlobalAlloc(GPTR, 2 * NV_OVERLAY_NAME_SIZE));
    const uint8_t* s = Settings(p);
    if (search && table && info && names) {
        // Two-up layout in the settings flips the orientation, so orient 1 sends 2 instead of 1.
        const bool twoUp = (s[658] & 0x08) && (S16(s, 682) == 1 || S16(s, 682) == 2);
        const WORD orient = S16(s, 36);
        info->Orientation = twoUp ? (orient == 1 ? 2 : 1) : (orient == 1 ? 1 : 2);
        // The output paper differs from the document paper only when bit 0x01 of byte 658 is set.
        const WORD docId = S16(s, 38), outId = (s[658] & 0x01) ? S16(s, 680) : docId;
        // The names buffer is split into halves for the two papers; if the document paper fails,
        // the output paper is never filled.
        const bool ok = Paper(p, m, table, docId, 664, 662, &info->DocPaper, names) &&
                        Paper(p, m, table, outId, 670, 668, &info->OutPaper, names + NV_OVERLAY_NAME_SIZE);
        if (ok) {
            const WORD nup = S16(s, 682);
            // With the layout bit set, an n-up value of 3 gives mode 4 and any other gives 2.
            info->LayoutMode = (s[658] & 0x08) ? (nup == 3 ? 4 : 2) : 0;
            info->Zoom = spl::FormZoom(s);
            info->Resolution = S16(s, 652);
            info->Const46 = 2;
            info->Const48 = S16(s, 44) == 2 ? 1 : 2;
            info->FuncLevel = S16(s, 710);
            info->ModelId = S16(s, 0);
            const WORD mode = S16(s, 646);
            // Modes other than 0 and 2 leave the flags at zero.
            WORD code = 0;
            if (mode == 0) {
                code = 3;
            } else if (mode == 2) {
                if (S16(s, 44) == 2)
                    code = 2;
                else if (!(s[778] & 0x20))
                    code = 32;
                else
                    code = (s[778] & 0x40) ? 0 : 16;
            }
            info->Flags = code;
            // The model's form list, at most the ten values the call takes.
            WORD list[10] = {};
            const WORD count = std::min<WORD>(m->miFormPaperCount, 10);
            for (WORD i = 0; i < count; ++i) list[i] = NVModelWord500(m, m->miFormPaperList, i);
            // Starts as 0xFFFF so an unset result reads as no stored form.
            WORD stored = 0xFFFF;
            char path[MAX_PATH] = {};
            const int placement = search(info, count, list, LONG(S32(s, 704)), &stored, path);
            p->placement = DWORD(placement);
            // Placement 0 means no form was chosen; the overlay path is then left untouched.
            if (placement == 0) {
                p->storedForm = 0xFFFF;
            } else {
                p->storedForm = stored;
                // Forced termination keeps the strlen in DownloadOverlay inside the buffer.
                path[MAX_PATH - 1] = 0;
                std::memcpy(p->overlayPath, path, MAX_PATH);
            }
        }
        // Both name addresses are released before the buffer that holds them is freed.
        delvo::ReleaseAddressDword(names);
        delvo::ReleaseAddressDword(names + NV_OVERLAY_NAME_SIZE);
    }
    if (names) GlobalFree(names);
    if (info) GlobalFree(info);
    spl::SplFreeMem(const_cast<NVPaperTable500*>(table));
    FreeLibrary(mod);
}

// Sends the whole overlay file between an opening and a closing command; a file that cannot be
// opened sends nothing.
void DownloadOverlay(Priv* p) {
    HANDLE f = CreateFileA(p->overlayPath, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                           FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (f == INVALID_HANDLE_VALUE) return;
    const size_t len = std::strlen(p->overlayPath);
    // A path shorter than four characters compares against an empty extension, which never
    // matches.
    const char* ext = len >= 4 ? p->overlayPath + len - 4 : "";
    if (lstrcmpiA(ext, ".OVP") == 0) {
        DWORD offset = 0, got = 0;
        // An .OVP file begins with a 4-byte offset to its data; a short or failed read starts from
        // offset 0.
        if (!ReadFile(f, &offset, 4, &got, nullptr) || got != 4) offset = 0;
        SetFilePointer(f, LONG(offset), nullptr, FILE_BEGIN);
    }
    WriteString(p, GS "0bmM");
    char buf[1024];
    DWORD got = 0;
    while (ReadFile(f, buf, sizeof buf, &got, nullptr) && got) WriteBytes(p, buf, got);
    WriteString(p, GS "emM");
    CloseHandle(f);
}

// Runs the overlay only when setting 702 is 1 and no stored form was chosen, and only in the phase
// whose placement bits match: 1 at end, 2 otherwise; it returns 1 whenever the context resolves.
DWORD DsplFormOverlay(void* ctx, LONG x, LONG y, DWORD atEnd) {
    Priv* p = PrivOf(ctx);
    if (!p) return 0;
    if (S16(Settings(p), 702) != 1 || p->storedForm != 0xFFFF) return 1;
    if ((p->placement & 3) != (atEnd ? 1u : 2u)) return 1;
    const bool moved = x != 0 || y != 0;
    // A nonzero offset moves the origin for the overlay, and it is moved back to offX, offY once
    // the overlay has run.
    if (moved) Write(p, GS "%ul;%ulloE", p->offX + x, p->offY + y);
    Write(p, GS "%ulcsE", 0);
    Write(p, GS "%ulbcI", 0);
    WriteString(p, GS "0sarG");
    WriteString(p, GS "0;0smM");
    WriteString(p, GS "2sarG");
    if (moved) Write(p, GS "%ul;%ulloE", p->offX, p->offY);
    Write(p, GS "%ulcsE", 1);
    // The overlay changes drawing state, so attributes are marked unknown before the page drawing
    // goes on.
    MarkAttributesUnknown(p);
    Write(p, GS "%ultsE", 2);
    Halftone(p);
    return 1;
}

}  // namespace monowrt
