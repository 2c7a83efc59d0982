// Window device contexts, stock objects, system colours, bitmaps from
// resources, image lists and the screen's font list (see win/uigdi.h).
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "dcstate.h"

namespace {

// Bookkeeping for one DC handed out by GetDC: its window (null for GetDC(nullptr)), the 32-bit
// top-down DIB selected into it, the object it replaced so ReleaseDC can select it back, and the
// DIB's pixel pointer and size, which ReleaseDC copies into the window's Screen.
struct WindowDc {
    HWND hwnd = nullptr;
    HBITMAP bitmap = nullptr;
    HGDIOBJ old = nullptr;
    uint32_t* bits = nullptr;   // 0x00RRGGBB, top row first
    int cx = 0, cy = 0;
};

// What a window's DCs left behind.
struct Screen {
    // Size of the last released DC; GetDC copies px back only when the new client size matches
    // these exactly, since px holds cx*cy pixels.
    int cx = 0, cy = 0;
    std::vector<uint32_t> px;
};

// All state of this file, behind one mutex: live window DCs, last pixels per window, the log of
// draws, brush colours, cached stock objects and system-colour brushes, and the face list.
// fontsSet is true only after a non-empty list was given; otherwise EnumFontsW uses its built-in
// list.
struct UiGdi {
    std::mutex lock;
    std::map<HDC, WindowDc> dcs;
    std::map<HWND, Screen> screens;
    // Appended by Record in call order; read back by index and emptied by the
    // DelvoClearWindowDcRecords call.
    std::vector<DelvoDcRecord> records;
    // FillRect looks the brush up here to log its colour; a brush not listed is logged with
    // CLR_INVALID.
    std::map<HGDIOBJ, COLORREF> brushColors;   // stock and system-colour brushes
    // Indexed by the GetStockObject constant, filled on first request and never released.
    HGDIOBJ stock[18] = {};
    // Indexed by system-colour index; one brush made on first request.
    HBRUSH sysBrush[32] = {};
    std::vector<std::pair<std::u16string, DWORD>> fonts;
    bool fontsSet = false;
};

// Every function below reaches the state through here; this mutex is separate from the engine's
// recursive lock S().lock.
UiGdi& G() {
    static UiGdi* g = new UiGdi;   // lives as long as the process: stock objects outlast every caller
    return *g;
}

// UTF-8 to UTF-16. With length -1 the returned count includes the terminator, so n - 1 units are
// kept; null gives an empty string.
std::u16string Widen(const char* s) {
    std::u16string out;
    if (!s) return out;
    WCHAR buf[256] = {};
    int n = MultiByteToWideChar(CP_UTF8, 0, s, -1, buf, 256);
    if (n > 0) out.assign(buf, buf + n - 1);
    return out;
}

// UTF-16 to UTF-8 for a record's text; one byte of the buffer stays spare, and n <= 0 or a failed
// conversion (m == 0) gives an empty string.
std::string Narrow(const WCHAR* s, int n) {
    char buf[1024] = {};
    int m = n > 0 ? WideCharToMultiByte(CP_UTF8, 0, s, n, buf, sizeof buf - 1, nullptr, nullptr) : 0;
    return std::string(buf, buf + std::max(m, 0));
}

// The font a window DC has selected; false for the DC's default font.
bool SelectedFont(HDC hdc, LOGFONTW* out) {
    using namespace delvo_gdi;
    // The engine's DC and object tables are guarded by their own recursive lock, not by UiGdi's.
    std::lock_guard<std::recursive_mutex> g(S().lock);
    Dc* dc = DcOf(hdc);
    // A DC with nothing selected, or whose selected handle is not a font object, counts as having
    // its default font.
    Obj* f = dc && dc->font ? Find(dc->font, Obj::kFont) : nullptr;
    if (!f) return false;
    *out = f->font;
    return true;
}

// The text cell of a window DC: the selected font's, else the fixed one.
void Cell(HDC hdc, LONG* width, LONG* height, LOGFONTW* font) {
    // Stays zeroed when the DC has its default font, so callers see lfHeight 0 for that case.
    LOGFONTW lf{};
    *width = DELVO_WINDOW_CELL_WIDTH;
    *height = DELVO_WINDOW_CELL_HEIGHT;
    // A font with lfHeight 0 keeps the fixed cell. Example: lfHeight -20, lfWidth 0 gives height
    // 20 and width 10; with lfWidth 9 the width is 9.
    if (SelectedFont(hdc, &lf) && lf.lfHeight) {
        *height = lf.lfHeight < 0 ? -lf.lfHeight : lf.lfHeight;
        *width = lf.lfWidth > 0 ? lf.lfWidth : std::max<LONG>(1, *height / 2);
    }
    // Copied out even when it left the cell unchanged, so callers can read its weight and style.
    if (font) *font = lf;
}

// Logs one draw on a window DC; DCs that GetDC did not hand out are ignored. Text longer than the
// record's buffer is cut and stays terminated, since r is zeroed and strncpy copies at most size -
// 1 bytes.
void Record(HDC hdc, UINT kind, RECT rc, COLORREF color, int index, HIMAGELIST list, const std::string& text,
            const LOGFONTW* font = nullptr) {
    UiGdi& g = G();
    std::lock_guard<std::mutex> lk(g.lock);
    auto it = g.dcs.find(hdc);
    if (it == g.dcs.end()) return;
    DelvoDcRecord r{};
    r.hwnd = it->second.hwnd;
    r.kind = kind;
    r.rc = rc;
    r.color = color;
    r.index = index;
    r.list = list;
    std::strncpy(r.text, text.c_str(), sizeof r.text - 1);
    if (font) r.font = *font;
    g.records.push_back(r);
}

// True only for DCs made by GetDC and not yet released.
bool IsWindowDc(HDC hdc) {
    UiGdi& g = G();
    std::lock_guard<std::mutex> lk(g.lock);
    return g.dcs.count(hdc) != 0;
}

// Top-down DIB section of the given depth, at least 1 by 1; out gets the pixel pointer, which is
// null when creation fails.
HBITMAP NewDib(int cx, int cy, int bits, void** out = nullptr) {
    struct {
        BITMAPINFOHEADER h;
        RGBQUAD colors[2];
    } bi{};
    bi.h.biSize = sizeof(BITMAPINFOHEADER);
    bi.h.biWidth = std::max(cx, 1);
    // A negative height makes row 0 the top row, so pixels index as y * cx + x.
    bi.h.biHeight = -std::max(cy, 1);
    bi.h.biPlanes = 1;
    bi.h.biBitCount = WORD(bits);
    bi.h.biCompression = BI_RGB;
    // Palette entry 0 stays black from the zero-initialisation and entry 1 is white; only the
    // 1-bit masks read it.
    bi.colors[1].rgbRed = bi.colors[1].rgbGreen = bi.colors[1].rgbBlue = 255;
    void* pv = nullptr;
    HBITMAP bm = CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(&bi), DIB_RGB_COLORS, &pv, nullptr, 0);
    if (out) *out = pv;
    return bm;
}

// The DIB holds 0x00RRGGBB while a COLORREF is 0x00BBGGRR, so red and blue swap: 0x00FF0000
// becomes RGB(255,0,0).
COLORREF ToColorref(uint32_t v) { return RGB((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF); }

}  // namespace

// ---- window DCs ---------------------------------------------------------------------------

WINBASEAPI HDC WINAPI GetDC(HWND h) {
    // With no window the DC gets a 1 by 1 surface and no Screen is kept for it.
    RECT rc{0, 0, 1, 1};
    // A window whose client rect cannot be read fails before any object is made.
    if (h && !GetClientRect(h, &rc)) return nullptr;
    HDC dc = CreateCompatibleDC(nullptr);
    if (!dc) return nullptr;
    // A zero-size client area is raised to 1 so the DIB can still be created.
    const int cx = std::max<int>(rc.right - rc.left, 1), cy = std::max<int>(rc.bottom - rc.top, 1);
    void* bits = nullptr;
    HBITMAP bm = NewDib(cx, cy, 32, &bits);
    // On failure everything made so far is freed and nothing is entered in dcs.
    if (!bm || !bits) {
        if (bm) DeleteObject(bm);
        DeleteDC(dc);
        return nullptr;
    }
    HGDIOBJ old = SelectObject(dc, bm);
    // A new DC starts white; the copy below overwrites that when the window's saved pixels have
    // the same size.
    PatBlt(dc, 0, 0, cx, cy, WHITENESS);
    UiGdi& g = G();
    std::lock_guard<std::mutex> lk(g.lock);
    // The window shows what the last DC left while its size stays.
    auto it = h ? g.screens.find(h) : g.screens.end();
    if (it != g.screens.end() && it->second.cx == cx && it->second.cy == cy)
        std::memcpy(bits, it->second.px.data(), it->second.px.size() * sizeof(uint32_t));
    // The replaced object is kept so ReleaseDC can select it back before deleting the DIB.
    g.dcs[dc] = WindowDc{h, bm, old, static_cast<uint32_t*>(bits), cx, cy};
    return dc;
}

// Saves the DC's pixels as its window's Screen, then frees the DC. The window argument is ignored,
// the owner comes from the record; an unknown DC returns 0 and is left alone.
WINBASEAPI int WINAPI ReleaseDC(HWND, HDC hdc) {
    WindowDc w;
    {
        UiGdi& g = G();
        std::lock_guard<std::mutex> lk(g.lock);
        auto it = g.dcs.find(hdc);
        if (it == g.dcs.end()) return 0;
        // Copied out so the GDI calls below run after the lock is released.
        w = it->second;
        g.dcs.erase(it);
        // DCs from GetDC(nullptr) leave no Screen behind.
        if (w.hwnd && w.bits) {
            Screen& sc = g.screens[w.hwnd];
            sc.cx = w.cx;
            sc.cy = w.cy;
            // px is replaced whole, so it always holds exactly cx * cy pixels for GetDC's size
            // check.
            sc.px.assign(w.bits, w.bits + size_t(w.cx) * size_t(w.cy));
        }
    }
    // The DIB must be deselected before DeleteObject can free it.
    SelectObject(hdc, w.old);
    DeleteObject(w.bitmap);
    DeleteDC(hdc);
    return 1;
}

// A paint DC is an ordinary window DC, so it starts from the window's last Screen rather than
// blank; rcPaint is the whole client area and every other field stays zero from the memset.
WINBASEAPI HDC WINAPI BeginPaint(HWND h, LPPAINTSTRUCT ps) {
    if (!ps) return nullptr;
    std::memset(ps, 0, sizeof *ps);
    HDC dc = GetDC(h);
    if (!dc) return nullptr;
    ps->hdc = dc;
    GetClientRect(h, &ps->rcPaint);
    return dc;
}

// Returns TRUE even when ps->hdc was not a window DC.
WINBASEAPI BOOL WINAPI EndPaint(HWND h, const PAINTSTRUCT* ps) {
    if (!ps) return FALSE;
    ReleaseDC(h, ps->hdc);
    return TRUE;
}

// Hook for the engine's text call on window DCs: logs the text with its cell box and text colour,
// then draws it. FALSE means not a window DC, or the nested call from the drawing below, so the
// caller draws the text itself.
WINBASEAPI BOOL DelvoWindowDcText(HDC hdc, int x, int y, LPCWSTR text, int count) {
    // Set while the text is drawn: the engine's text call then draws it.
    thread_local bool drawing = false;
    if (drawing || !IsWindowDc(hdc)) return FALSE;
    int n = 0;
    if (text) {
        // A negative count means a null-terminated string.
        if (count < 0)
            while (text[n]) ++n;
        else
            n = count;
    }
    LONG cw, ch;
    LOGFONTW lf{};
    Cell(hdc, &cw, &ch, &lf);
    // The box is n cells wide: four characters in 9 by 20 cells at (0,0) give {0,0,36,20}, which
    // the test matches against GetTextExtentPoint32.
    RECT rc{x, y, x + n * cw, y + ch};
    Record(hdc, DELVO_DC_TEXT, rc, delvo_gdi::GetDcField(hdc, &delvo_gdi::Dc::textColor), -1, nullptr, Narrow(text, n),
           &lf);
    // Empty text is still logged, but nothing is drawn.
    if (n <= 0) return TRUE;
    // Drawn one character a cell and cut to the cells, so the pixels stand
    // where the text cell's measures put them; a DC without a font of its own
    // draws in a face of the cell's size.
    drawing = true;
    HFONT temp = nullptr;
    HGDIOBJ old = nullptr;
    LOGFONTW own{};
    // A DC with its own font draws in it as is; otherwise a temporary font of exactly the cell
    // size is selected and deleted after drawing.
    if (!SelectedFont(hdc, &own)) {
        LOGFONTW cell{};
        cell.lfHeight = ch;
        cell.lfWidth = cw;
        temp = CreateFontIndirectW(&cell);
        if (temp) old = SelectObject(hdc, temp);
    }
    // Each character advances exactly one cell width, whatever the face's glyph widths.
    const std::vector<INT> advance(static_cast<size_t>(n), static_cast<INT>(cw));
    // own stays zeroed when no font is selected, so escapement 0 takes the clipped branch.
    if (own.lfEscapement % 3600 != 0)
        ExtTextOutW(hdc, x, y, 0, nullptr, text, UINT(n), nullptr);  // turned text runs where its font takes it
    else
        ExtTextOutW(hdc, x, y, ETO_CLIPPED, &rc, text, UINT(n), advance.data());
    if (temp) {
        SelectObject(hdc, old);
        DeleteObject(temp);
    }
    // Cleared so the next call on this thread is logged again.
    drawing = false;
    return TRUE;
}

// Metrics come from the cell alone; descent is 3/13 of the height, rounded down, and ascent the
// rest: height 13 gives 10 and 3, height 20 gives 16 and 4.
WINBASEAPI BOOL DelvoWindowDcMetrics(HDC hdc, LPTEXTMETRICW tm) {
    if (!tm || !IsWindowDc(hdc)) return FALSE;
    std::memset(tm, 0, sizeof *tm);
    LONG cw, ch;
    LOGFONTW lf{};
    Cell(hdc, &cw, &ch, &lf);
    tm->tmHeight = ch;
    tm->tmAscent = ch - ch * 3 / 13;
    tm->tmDescent = ch * 3 / 13;
    tm->tmExternalLeading = 0;
    tm->tmAveCharWidth = cw;
    tm->tmMaxCharWidth = cw;
    // A zero weight, as with the default font, reports FW_NORMAL.
    tm->tmWeight = lf.lfWeight ? lf.lfWeight : FW_NORMAL;
    tm->tmItalic = lf.lfItalic;
    tm->tmUnderlined = lf.lfUnderline;
    tm->tmStruckOut = lf.lfStrikeOut;
    tm->tmPitchAndFamily = lf.lfPitchAndFamily;
    tm->tmDigitizedAspectX = tm->tmDigitizedAspectY = 96;
    tm->tmFirstChar = 0x20;
    tm->tmLastChar = 0xFF;
    tm->tmDefaultChar = '?';
    tm->tmBreakChar = ' ';
    // lfHeight 0 covers the default-font case where lf stayed zeroed, which reports ANSI_CHARSET.
    tm->tmCharSet = lf.lfHeight ? lf.lfCharSet : BYTE(ANSI_CHARSET);
    return TRUE;
}

// Pixels of the window's last released DC as COLORREFs, top row first. Null pixels only reports
// the size; count must hold cx * cy or nothing is written; a window without a Screen returns
// FALSE.
WINBASEAPI BOOL DelvoGetWindowRaster(HWND hwnd, int* cx, int* cy, COLORREF* pixels, DWORD count) {
    UiGdi& g = G();
    std::lock_guard<std::mutex> lk(g.lock);
    auto it = g.screens.find(hwnd);
    if (it == g.screens.end()) return FALSE;
    const Screen& sc = it->second;
    if (cx) *cx = sc.cx;
    if (cy) *cy = sc.cy;
    if (!pixels) return TRUE;
    if (count < sc.px.size()) return FALSE;
    for (size_t i = 0; i < sc.px.size(); ++i) pixels[i] = ToColorref(sc.px[i]);
    return TRUE;
}

// Builds the window's client area from its own and its visible descendants' Screens over a
// button-face background; a window without a Screen leaves what lies beneath it.
WINBASEAPI BOOL DelvoComposeWindow(HWND hwnd, int* cx, int* cy, COLORREF* pixels, DWORD count) {
    RECT client;
    if (!GetClientRect(hwnd, &client)) return FALSE;
    // GetClientRect starts at 0,0, so right and bottom are the size.
    const int w = client.right, h = client.bottom;
    if (cx) *cx = w;
    if (cy) *cy = h;
    if (!pixels) return TRUE;
    if (w <= 0 || h <= 0 || count < size_t(w) * size_t(h)) return FALSE;
    std::fill(pixels, pixels + size_t(w) * size_t(h), GetSysColor(COLOR_BTNFACE));
    // Window rectangles of children are kept in their parent's client coordinates.
    struct Layer {
        HWND hwnd;
        int x, y;
    };
    // Breadth-first: layers grows while it is read, so every child pushed is visited in turn for
    // its own children, and later entries are painted over earlier ones.
    std::vector<Layer> layers{{hwnd, 0, 0}};
    for (size_t i = 0; i < layers.size(); ++i) {
        for (HWND k = GetWindow(layers[i].hwnd, GW_CHILD); k; k = GetWindow(k, GW_HWNDNEXT)) {
            RECT r;
            // A hidden child is never pushed, so its whole subtree is skipped.
            if (!IsWindowVisible(k) || !GetWindowRect(k, &r)) continue;
            // Offsets add down the tree: a child at (10,5) inside a child at (20,30) lands at
            // (30,35) in the root's client area.
            layers.push_back({k, layers[i].x + r.left, layers[i].y + r.top});
        }
    }
    UiGdi& g = G();
    std::lock_guard<std::mutex> lk(g.lock);
    for (const Layer& l : layers) {
        auto it = g.screens.find(l.hwnd);
        if (it == g.screens.end()) continue;
        const Screen& sc = it->second;
        for (int y = 0; y < sc.cy; ++y) {
            const int ty = l.y + y;
            // Rows and columns outside the root's client area are clipped.
            if (ty < 0 || ty >= h) continue;
            for (int x = 0; x < sc.cx; ++x) {
                const int tx = l.x + x;
                if (tx < 0 || tx >= w) continue;
                pixels[size_t(ty) * size_t(w) + size_t(tx)] = ToColorref(sc.px[size_t(y) * size_t(sc.cx) + size_t(x)]);
            }
        }
    }
    return TRUE;
}

// Number of draws logged since the last clear.
WINBASEAPI DWORD DelvoWindowDcCount(void) {
    UiGdi& g = G();
    std::lock_guard<std::mutex> lk(g.lock);
    return DWORD(g.records.size());
}

// Index counts logged draws in call order from 0.
WINBASEAPI BOOL DelvoGetWindowDcRecord(DWORD index, DelvoDcRecord* out) {
    UiGdi& g = G();
    std::lock_guard<std::mutex> lk(g.lock);
    if (!out || index >= g.records.size()) return FALSE;
    *out = g.records[index];
    return TRUE;
}

WINBASEAPI void DelvoClearWindowDcRecords(void) {
    UiGdi& g = G();
    std::lock_guard<std::mutex> lk(g.lock);
    g.records.clear();
}

// ---- stock objects, system colours, fills -------------------------------------------------

WINBASEAPI HGDIOBJ WINAPI GetStockObject(int i) {
    // Constants outside 0..17 return null; valid ones missing from the switch return null too and
    // stay uncached.
    if (i < 0 || i >= 18) return nullptr;
    UiGdi& g = G();
    std::lock_guard<std::mutex> lk(g.lock);
    // Cached, so every call gets the same handle, never deleted.
    if (g.stock[i]) return g.stock[i];
    HGDIOBJ o = nullptr;
    COLORREF c = CLR_INVALID;
    switch (i) {
    case WHITE_BRUSH: c = 0xFFFFFF; break;
    case LTGRAY_BRUSH: c = 0xC0C0C0; break;
    case GRAY_BRUSH: c = 0x808080; break;
    case DKGRAY_BRUSH: c = 0x404040; break;
    case BLACK_BRUSH: c = 0x000000; break;
    case NULL_BRUSH: {
        // The hollow brush: an object of the brush kind without a pattern.
        using namespace delvo_gdi;
        // NewObj registers in the engine's tables, so the engine lock is taken while UiGdi's lock
        // is held.
        std::lock_guard<std::recursive_mutex> gl(S().lock);
        o = reinterpret_cast<HGDIOBJ>(NewObj(Obj(Obj::kBrush)));
        break;
    }
    case WHITE_PEN: o = CreatePen(PS_SOLID, 0, 0xFFFFFF); break;
    case BLACK_PEN: o = CreatePen(PS_SOLID, 0, 0); break;
    case NULL_PEN: o = CreatePen(PS_NULL, 0, 0); break;
    case SYSTEM_FONT:
    case DEFAULT_GUI_FONT: {
        LOGFONTW lf{};
        // A negative height asks for character height; the GUI fonts are two pixels shorter than
        // the window cell.
        lf.lfHeight = -DELVO_WINDOW_CELL_HEIGHT + 2;
        lf.lfWeight = FW_NORMAL;
        const char16_t face[] = u"MS Sans Serif";
        // sizeof face includes the terminator: 14 units, within LF_FACESIZE.
        std::memcpy(lf.lfFaceName, face, sizeof face);
        o = CreateFontIndirectW(&lf);
        break;
    }
    default: return nullptr;
    }
    // Only the five plain brushes set c; they are listed in brushColors so FillRect can log their
    // colour.
    if (c != CLR_INVALID) {
        o = CreateSolidBrush(c);
        g.brushColors[o] = c;
    }
    g.stock[i] = o;
    return o;
}

// One cached solid brush per index 0..31; GetSysColor is read when the brush is first made, and
// that colour is logged in brushColors.
WINBASEAPI HBRUSH WINAPI GetSysColorBrush(int index) {
    if (index < 0 || index >= 32) return nullptr;
    UiGdi& g = G();
    std::lock_guard<std::mutex> lk(g.lock);
    if (!g.sysBrush[index]) {
        g.sysBrush[index] = CreateSolidBrush(GetSysColor(index));
        g.brushColors[g.sysBrush[index]] = GetSysColor(index);
    }
    return g.sysBrush[index];
}

WINBASEAPI int WINAPI FillRect(HDC hdc, const RECT* rc, HBRUSH brush) {
    if (!rc || !brush) return 0;
    const uintptr_t v = reinterpret_cast<uintptr_t>(brush);
    // Values 1..32 follow the (HBRUSH)(index + 1) system-colour convention: (HBRUSH)(COLOR_WINDOW
    // + 1), that is 6, becomes GetSysColorBrush(5).
    if (v >= 1 && v <= 32) brush = GetSysColorBrush(int(v - 1));
    COLORREF color = CLR_INVALID;
    {
        UiGdi& g = G();
        std::lock_guard<std::mutex> lk(g.lock);
        auto it = g.brushColors.find(brush);
        if (it != g.brushColors.end()) color = it->second;
    }
    HGDIOBJ old = SelectObject(hdc, brush);
    // A failed selection fails the fill before anything is drawn or logged.
    if (!old) return 0;
    // Width and height are taken from the rect as given.
    BOOL ok = PatBlt(hdc, rc->left, rc->top, rc->right - rc->left, rc->bottom - rc->top, PATCOPY);
    SelectObject(hdc, old);
    if (ok) Record(hdc, DELVO_DC_FILL, *rc, color, -1, nullptr, std::string());
    return ok ? 1 : 0;
}

// The region is deleted right after selection because SelectClipRgn selects a copy; returns the
// region type, or ERROR when the region cannot be made.
WINBASEAPI int WINAPI IntersectClipRect(HDC hdc, int left, int top, int right, int bottom) {
    HRGN r = CreateRectRgn(left, top, right, bottom);
    if (!r) return ERROR;
    int k = SelectClipRgn(hdc, r);
    DeleteObject(r);
    return k;
}

// ---- bitmaps -------------------------------------------------------------------------------

WINBASEAPI HBITMAP WINAPI LoadBitmapA(HINSTANCE inst, LPCSTR name) {
    // Reads a BITMAP resource laid out as header, palette, then pixels; each part is checked
    // against the resource size before CreateDIBSection reads it.
    HRSRC r = FindResourceA(reinterpret_cast<HMODULE>(inst), name, RT_BITMAP);
    HGLOBAL g = r ? LoadResource(reinterpret_cast<HMODULE>(inst), r) : nullptr;
    const BYTE* p = g ? static_cast<const BYTE*>(LockResource(g)) : nullptr;
    const DWORD size = r ? SizeofResource(reinterpret_cast<HMODULE>(inst), r) : 0;
    // A resource too small for a header is reported the same as a missing one.
    if (!p || size < sizeof(BITMAPINFOHEADER)) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    BITMAPINFOHEADER h;
    std::memcpy(&h, p, sizeof h);
    // Only uncompressed bitmaps up to 4096 pixels a side at 1, 4, 8, 24 or 32 bits pass; a
    // negative height means top-down rows.
    if (h.biSize < sizeof h || h.biSize > size || h.biWidth <= 0 || h.biWidth > 4096 || h.biHeight == 0 ||
        h.biHeight > 4096 || h.biHeight < -4096 || h.biCompression != BI_RGB ||
        (h.biBitCount != 1 && h.biBitCount != 4 && h.biBitCount != 8 && h.biBitCount != 24 && h.biBitCount != 32)) {
        SetLastError(ERROR_INVALID_DATA);
        return nullptr;
    }
    // Palette entries: biClrUsed when nonzero and below the full count, else 2^bits; 24 and 32
    // bits have none. Example: 8 bits with biClrUsed 16 gives 16 entries, 64 bytes.
    const DWORD colors = h.biBitCount <= 8 ? (h.biClrUsed && h.biClrUsed < (1u << h.biBitCount) ? h.biClrUsed
                                                                                               : (1u << h.biBitCount))
                                           : 0;
    // Rows are padded to 4 bytes: width 10 at 24 bits is 240 bits, (240 + 31) / 32 * 4 = 28 bytes.
    const DWORD stride = ((DWORD(h.biWidth) * h.biBitCount + 31) / 32) * 4;
    const DWORD rows = DWORD(h.biHeight < 0 ? -h.biHeight : h.biHeight);
    const DWORD header = h.biSize + colors * 4;
    // header <= size is tested first, so size - header cannot wrap.
    if (header > size || size - header < stride * rows) {
        SetLastError(ERROR_INVALID_DATA);
        return nullptr;
    }
    void* bits = nullptr;
    // The resource's own header and palette describe the section, so the bits copy over in their
    // stored row order.
    HBITMAP bm = CreateDIBSection(nullptr, reinterpret_cast<const BITMAPINFO*>(p), DIB_RGB_COLORS, &bits, nullptr, 0);
    // A section created without a pixel pointer is returned as is, uncopied.
    if (!bm || !bits) return bm;
    std::memcpy(bits, p + header, size_t(stride) * rows);
    return bm;
}

// Integer IDs pass straight through; names are converted to UTF-8 for the ANSI lookup.
WINBASEAPI HBITMAP WINAPI LoadBitmapW(HINSTANCE inst, LPCWSTR name) {
    if (IS_INTRESOURCE(name)) return LoadBitmapA(inst, reinterpret_cast<LPCSTR>(name));
    char buf[256] = {};
    WideCharToMultiByte(CP_UTF8, 0, name, -1, buf, sizeof buf - 1, nullptr, nullptr);
    return LoadBitmapA(inst, buf);
}

// A font gives its LOGFONTW, a bitmap a BITMAP; at most size bytes are copied and their count
// returned, null out returns the full size, any other object returns 0.
WINBASEAPI int WINAPI GetObjectW(HGDIOBJ h, int size, LPVOID out) {
    using namespace delvo_gdi;
    std::lock_guard<std::recursive_mutex> g(S().lock);
    if (Obj* f = Find(Key(h), Obj::kFont)) {
        // A font: its LOGFONTW.
        if (!out) return int(sizeof f->font);
        const int n = std::min<int>(size, int(sizeof f->font));
        std::memcpy(out, &f->font, size_t(std::max(n, 0)));
        return n;
    }
    Obj* o = Find(Key(h), Obj::kBitmap);
    if (!o || !o->bitmap) return 0;
    // The surface is locked only to read size, stride and format; bmBits stays null.
    SURFOBJ* so = EngLockSurface(reinterpret_cast<HSURF>(o->bitmap));
    if (!so) return 0;
    BITMAP bm{};
    bm.bmWidth = so->sizlBitmap.cx;
    bm.bmHeight = so->sizlBitmap.cy;
    // lDelta is negative for bottom-up surfaces; bmWidthBytes is its magnitude.
    bm.bmWidthBytes = so->lDelta < 0 ? -so->lDelta : so->lDelta;
    bm.bmPlanes = 1;
    switch (so->iBitmapFormat) {
    case BMF_1BPP: bm.bmBitsPixel = 1; break;
    case BMF_4BPP: bm.bmBitsPixel = 4; break;
    case BMF_8BPP: bm.bmBitsPixel = 8; break;
    case BMF_24BPP: bm.bmBitsPixel = 24; break;
    // Every other format reports 32 bits.
    default: bm.bmBitsPixel = 32; break;
    }
    EngUnlockSurface(so);
    if (!out) return int(sizeof bm);
    const int n = std::min<int>(size, int(sizeof bm));
    std::memcpy(out, &bm, size_t(std::max(n, 0)));
    return n;
}

// Printer memory DCs get the printer's bitmap; any other DC gets a 32-bit top-down DIB whatever
// its own format.
WINBASEAPI HBITMAP WINAPI CreateCompatibleBitmap(HDC hdc, int cx, int cy) {
    if (cx <= 0 || cy <= 0) return nullptr;
    if (delvo_gdi::IsPrinterMemDc(hdc)) return delvo_gdi::PrinterCompatibleBitmap(hdc, cx, cy);
    return NewDib(cx, cy, 32);
}

// ---- image lists -----------------------------------------------------------------------------

struct _IMAGELIST {
    // Each image is its own cx by cy 32-bit DIB; masks runs parallel to images, with null for an
    // image without a mask, so both stay the same length.
    int cx = 0, cy = 0;
    UINT flags = 0;
    // Stored and returned only; ImageList_Draw does not read it.
    COLORREF bk = CLR_NONE;
    std::vector<HBITMAP> images;
    std::vector<HBITMAP> masks;
};

// The growth counts are ignored; the vectors grow as images are added.
WINBASEAPI HIMAGELIST WINAPI ImageList_Create(int cx, int cy, UINT flags, int, int) {
    if (cx <= 0 || cy <= 0) return nullptr;
    auto l = new _IMAGELIST;
    l->cx = cx;
    l->cy = cy;
    l->flags = flags;
    return l;
}

WINBASEAPI BOOL WINAPI ImageList_Destroy(HIMAGELIST l) {
    if (!l) return FALSE;
    for (HBITMAP b : l->images) DeleteObject(b);
    for (HBITMAP b : l->masks)
        if (b) DeleteObject(b);
    delete l;
    return TRUE;
}

// Cuts the strip into bmWidth / cx images left to right, dropping a narrower leftover: a 50-wide
// strip with cx 16 gives 3. Returns the first new index, or -1.
WINBASEAPI int WINAPI ImageList_Add(HIMAGELIST l, HBITMAP image, HBITMAP mask) {
    BITMAP bm{};
    if (!l || !GetObjectW(image, sizeof bm, &bm) || bm.bmWidth < l->cx || bm.bmHeight < 1) return -1;
    const int n = bm.bmWidth / l->cx;
    HDC src = CreateCompatibleDC(nullptr);
    HDC dst = CreateCompatibleDC(nullptr);
    HGDIOBJ oldSrc = SelectObject(src, image);
    const int first = int(l->images.size());
    for (int i = 0; i < n; ++i) {
        HBITMAP b = NewDib(l->cx, l->cy, 32);
        HGDIOBJ o = SelectObject(dst, b);
        // White first, so rows below a strip shorter than cy stay white.
        PatBlt(dst, 0, 0, l->cx, l->cy, WHITENESS);
        BitBlt(dst, 0, 0, l->cx, std::min<int>(l->cy, bm.bmHeight), src, i * l->cx, 0, SRCCOPY);
        SelectObject(dst, o);
        l->images.push_back(b);
        HBITMAP m = nullptr;
        // A mask is kept only for an ILC_MASK list when one was passed; it is cut at the same
        // offset as the image.
        if ((l->flags & ILC_MASK) && mask) {
            m = NewDib(l->cx, l->cy, 1);
            HGDIOBJ om = SelectObject(dst, m);
            HGDIOBJ os = SelectObject(src, mask);
            BitBlt(dst, 0, 0, l->cx, l->cy, src, i * l->cx, 0, SRCCOPY);
            SelectObject(src, os);
            SelectObject(dst, om);
        }
        l->masks.push_back(m);
    }
    SelectObject(src, oldSrc);
    DeleteDC(src);
    DeleteDC(dst);
    return n ? first : -1;
}

// Builds a 1-bit mask of every pixel equal to crMask and adds image and mask through
// ImageList_Add, which cuts its own copies, so the mask is deleted afterwards.
WINBASEAPI int WINAPI ImageList_AddMasked(HIMAGELIST l, HBITMAP image, COLORREF crMask) {
    BITMAP bm{};
    if (!l || !GetObjectW(image, sizeof bm, &bm) || bm.bmWidth < 1 || bm.bmHeight < 1) return -1;
    const int w = bm.bmWidth, h = bm.bmHeight;
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bi.bmiHeader.biWidth = w;
    bi.bmiHeader.biHeight = -h;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    std::vector<uint32_t> px(size_t(w) * size_t(h));
    HDC dc = CreateCompatibleDC(nullptr);
    // The image is read as 32-bit top-down 0x00RRGGBB pixels whatever its stored format.
    const int rows = dc ? GetDIBits(dc, image, 0, UINT(h), px.data(), &bi, DIB_RGB_COLORS) : 0;
    if (dc) DeleteDC(dc);
    if (rows != h) return -1;
    // Rows of the mask are padded to 16 bits; a set bit is a pixel of the mask colour.
    const uint32_t key = (GetRValue(crMask) << 16) | (GetGValue(crMask) << 8) | GetBValue(crMask);
    // Width 20 gives (20 + 15) / 16 * 2 = 4 bytes a row.
    const size_t row = size_t(w + 15) / 16 * 2;
    std::vector<uint8_t> bits(row * size_t(h), 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if ((px[size_t(y) * size_t(w) + size_t(x)] & 0xFFFFFF) == key)
                bits[size_t(y) * row + size_t(x) / 8] |= uint8_t(0x80 >> (x % 8));
    HBITMAP mask = CreateBitmap(w, h, 1, 1, bits.data());
    if (!mask) return -1;
    const int first = ImageList_Add(l, image, mask);
    DeleteObject(mask);
    return first;
}

WINBASEAPI int WINAPI ImageList_GetImageCount(HIMAGELIST l) { return l ? int(l->images.size()) : 0; }

WINBASEAPI COLORREF WINAPI ImageList_SetBkColor(HIMAGELIST l, COLORREF c) {
    if (!l) return CLR_NONE;
    COLORREF old = l->bk;
    l->bk = c;
    return old;
}

WINBASEAPI COLORREF WINAPI ImageList_GetBkColor(HIMAGELIST l) { return l ? l->bk : CLR_NONE; }

WINBASEAPI BOOL WINAPI ImageList_GetIconSize(HIMAGELIST l, int* cx, int* cy) {
    if (!l || !cx || !cy) return FALSE;
    *cx = l->cx;
    *cy = l->cy;
    return TRUE;
}

// An out-of-range index fails without drawing; a successful draw is logged on window DCs with the
// index and list.
WINBASEAPI BOOL WINAPI ImageList_Draw(HIMAGELIST l, int i, HDC hdc, int x, int y, UINT fStyle) {
    if (!l || i < 0 || size_t(i) >= l->images.size()) return FALSE;
    HDC src = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(src, l->images[size_t(i)]);
    // Drawn transparently, the mask's set pixels leave the destination as it
    // is, so a marker drawn over a picture keeps the picture around it.
    HBITMAP mask = l->masks[size_t(i)];
    // Without ILD_TRANSPARENT, or without a mask, the image is copied opaquely.
    BOOL ok = mask && (fStyle & ILD_TRANSPARENT)
                  ? MaskBlt(hdc, x, y, l->cx, l->cy, src, 0, 0, mask, 0, 0, MAKEROP4(0x00AA0029, SRCCOPY))
                  : BitBlt(hdc, x, y, l->cx, l->cy, src, 0, 0, SRCCOPY);
    SelectObject(src, old);
    DeleteDC(src);
    if (ok) Record(hdc, DELVO_DC_IMAGE, RECT{x, y, x + l->cx, y + l->cy}, CLR_INVALID, i, l, std::string());
    return ok;
}

// ---- the screen's fonts --------------------------------------------------------------------------

WINBASEAPI void DelvoSetScreenFonts(const DelvoFontFace* faces, DWORD count) {
    // Replaces the list EnumFontsW reports; a null array or count 0 empties it and brings back the
    // built-in list.
    UiGdi& g = G();
    std::lock_guard<std::mutex> lk(g.lock);
    g.fonts.clear();
    g.fontsSet = count != 0 && faces;
    // Face names are converted from UTF-8, each keeping its font type.
    for (DWORD i = 0; g.fontsSet && i < count; ++i) g.fonts.emplace_back(Widen(faces[i].face), faces[i].type);
}

// Calls proc for every face, or only faces exactly equal to face, all with the same cell-sized
// LOGFONTW and TEXTMETRICW. Stops at the first 0 and returns the last result, or 1 when none
// matched.
WINBASEAPI int WINAPI EnumFontsW(HDC, LPCWSTR face, FONTENUMPROCW proc, LPARAM lParam) {
    if (!proc) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // Copied under the lock so the callback runs without holding it.
    std::vector<std::pair<std::u16string, DWORD>> fonts;
    {
        UiGdi& g = G();
        std::lock_guard<std::mutex> lk(g.lock);
        if (g.fontsSet) {
            fonts = g.fonts;
        } else {
            fonts = {{u"Arial", TRUETYPE_FONTTYPE},          {u"Courier New", TRUETYPE_FONTTYPE},
                     {u"@Courier New", TRUETYPE_FONTTYPE},   {u"MS Sans Serif", RASTER_FONTTYPE},
                     {u"Times New Roman", TRUETYPE_FONTTYPE}, {u"Symbol", TRUETYPE_FONTTYPE}};
        }
    }
    const std::u16string want = face ? std::u16string(face) : std::u16string();
    int result = 1;
    for (const auto& f : fonts) {
        if (face && f.first != want) continue;
        LOGFONTW lf{};
        lf.lfHeight = -DELVO_WINDOW_CELL_HEIGHT + 2;
        lf.lfWeight = FW_NORMAL;
        lf.lfCharSet = ANSI_CHARSET;
        // Names longer than LF_FACESIZE - 1 are cut; the zeroed LOGFONTW keeps them terminated.
        for (size_t i = 0; i < f.first.size() && i < LF_FACESIZE - 1; ++i) lf.lfFaceName[i] = f.first[i];
        TEXTMETRICW tm{};
        tm.tmHeight = DELVO_WINDOW_CELL_HEIGHT;
        tm.tmAveCharWidth = DELVO_WINDOW_CELL_WIDTH;
        tm.tmWeight = FW_NORMAL;
        result = proc(&lf, &tm, f.second, lParam);
        if (!result) break;
    }
    return result;
}
