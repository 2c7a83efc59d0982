/*
 * Decodes bitmap resources by hand into arrays of pixel colours and draws the monitor's controls
 * with GDI. The 256-colour picture and the paged dialog load bitmaps through DecodeDib. The gauge
 * picture rebuilds an off-screen composition from its gauges, its background bitmap and a mask
 * whenever Redraw runs, and only copies that composition when painting. The button records a
 * ButtonDrawing and then paints from it. The bar caches its layout for the last client rectangle.
 * Text width is counted in fixed cells rather than measured.
 */
#include "controls.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "win/palette.h"
#include "win/syscolor.h"

namespace statmon {

// ---- bitmaps -----------------------------------------------------------------------

namespace {

// Little-endian reads, as the fields of a DIB header are stored.
uint32_t Le32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
uint16_t Le16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

constexpr int kMaxSide = 4096;

// Swaps red and blue: a COLORREF is 0x00BBGGRR but a 32-bit DIB pixel is 0x00RRGGBB, e.g.
// RGB(1,2,3)=0x030201 becomes 0x010203.
uint32_t DibPixel(COLORREF c) { return (c & 0xFFu) << 16 | (c & 0xFF00u) | (c >> 16 & 0xFFu); }

// A 32-bit device bitmap of w x h whose pixel (x, y) is pixel(x, y).
template <typename F>
HBITMAP MakeBitmap(int w, int h, F pixel) {
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bi.bmiHeader.biWidth = std::max(w, 1);
    // A negative height makes the section top-down, so row y starts at y*w, as the fill loop
    // assumes. Sizes are clamped to 1 so an empty request still yields a bitmap; the loop then
    // writes nothing.
    bi.bmiHeader.biHeight = -std::max(h, 1);
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    void* pv = nullptr;
    HBITMAP bm = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &pv, nullptr, 0);
    // A section without bits cannot be filled, so it is released and the call fails.
    if (bm && !pv) {
        DeleteObject(bm);
        return nullptr;
    }
    if (!bm) return nullptr;
    auto* bits = static_cast<uint32_t*>(pv);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) bits[size_t(y) * size_t(w) + size_t(x)] = DibPixel(pixel(x, y));
    return bm;
}

void Fill(HDC dc, const RECT& rc, COLORREF c) {
    // Empty or inverted rectangles are skipped, which lets callers pass zero-size parts.
    if (rc.right <= rc.left || rc.bottom <= rc.top) return;
    HBRUSH brush = CreateSolidBrush(c);
    FillRect(dc, &rc, brush);
    DeleteObject(brush);
}

// Copies the bitmap to dc's (x, y) at w x h (stretched when the sizes differ).
void Blit(HDC dc, int x, int y, int w, int h, HBITMAP bm, int bw, int bh, DWORD rop) {
    // The caller keeps ownership of bm; the old object is reselected so the memory DC can be
    // deleted without taking the bitmap with it.
    HDC mem = CreateCompatibleDC(dc);
    if (!mem) return;
    HGDIOBJ old = SelectObject(mem, bm);
    if (w == bw && h == bh)
        BitBlt(dc, x, y, w, h, mem, 0, 0, rop);
    else
        StretchBlt(dc, x, y, w, h, mem, 0, 0, bw, bh, rop);
    SelectObject(mem, old);
    DeleteDC(mem);
}

}  // namespace

bool DecodeDib(const uint8_t* data, size_t size, DibImage* out) {
    // Twelve bytes cover the smallest (core) header's fields read below.
    if (!data || size < 12) return false;
    uint32_t headerSize = Le32(data);
    int width, height, bpp;
    uint32_t used = 0;
    size_t entry;
    // The core header has 16-bit width and height, bit count at offset 10, and three-byte table
    // entries.
    if (headerSize == 12) {
        width = Le16(data + 4);
        height = Le16(data + 6);
        bpp = Le16(data + 10);
        entry = 3;
    } else if (headerSize >= 40 && headerSize <= 1024) {
        if (size < headerSize) return false;
        width = int32_t(Le32(data + 4));
        height = int32_t(Le32(data + 8));
        bpp = Le16(data + 14);
        if (Le32(data + 16) != 0) return false;  // compressed
        used = Le32(data + 32);
        entry = 4;
    } else {
        return false;
    }
    // The range is checked before negating, so a huge negative height from the cast cannot
    // overflow on negation.
    if (height < -kMaxSide || height > kMaxSide) return false;
    bool topDown = height < 0;
    if (topDown) height = -height;
    if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) return false;
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 24) return false;
    // For example, 4 bpp with used 0 gives 16 entries, 8 bpp with used 20 gives 20, and 24 bpp
    // gives none. The 4096 cap bounds the copy below.
    uint32_t tableLen = used ? used : (bpp == 24 ? 0 : 1u << bpp);
    if (tableLen > 4096) return false;
    size_t bitsAt = headerSize + size_t(tableLen) * entry;
    // Rows are padded to 4 bytes: width 10 at 4 bpp is 40 bits, so (40+31)/32*4 = 8 bytes. Stride
    // is never zero because width and bpp are both at least 1.
    size_t stride = (size_t(width) * size_t(bpp) + 31) / 32 * 4;
    // Dividing the remaining bytes by stride, instead of multiplying stride by height, keeps the
    // size check free of overflow.
    if (bitsAt > size || (size - bitsAt) / stride < size_t(height)) return false;

    DibImage img;
    img.width = width;
    img.height = height;
    img.bitsPerPixel = bpp;
    // Reports 1<<24 for 24-bit images, so OnPaint's 256-colour test matches only 8-bit-sized
    // tables.
    img.colourCount = used ? int(used) : (bpp >= 24 ? 1 << 24 : 1 << bpp);
    img.table.resize(tableLen);
    for (uint32_t i = 0; i < tableLen; ++i) {
        const uint8_t* q = data + headerSize + i * entry;
        img.table[i] = RGB(q[2], q[1], q[0]);
    }
    img.pixels.resize(size_t(width) * size_t(height));
    for (int y = 0; y < height; ++y) {
        // Bottom-up data stores the last row first, so rows are read in reverse to keep the output
        // top row first.
        const uint8_t* row = data + bitsAt + size_t(topDown ? y : height - 1 - y) * stride;
        for (int x = 0; x < width; ++x) {
            COLORREF c = 0;
            if (bpp == 24) {
                c = RGB(row[x * 3 + 2], row[x * 3 + 1], row[x * 3]);
            } else {
                int bit = x * bpp;
                // Pixels are packed most significant bits first. At 4 bpp, x=2 is bit 8, byte 1,
                // shift 4 (the high nibble), and x=3 is shift 0 (the low nibble). An index past a
                // short table becomes black.
                unsigned index = (row[bit / 8] >> (8 - bpp - bit % 8)) & ((1u << bpp) - 1);
                c = index < tableLen ? img.table[index] : 0;
            }
            img.pixels[size_t(y) * size_t(width) + size_t(x)] = c;
        }
    }
    *out = std::move(img);
    return true;
}

bool LoadDibResource(UINT id, DibImage* out) {
    // Bitmaps come from the current resource library, and SizeofResource bounds what DecodeDib may
    // read.
    HMODULE res = (HMODULE)AfxGetResourceHandle();
    HRSRC found = FindResourceA(res, MAKEINTRESOURCEA(id), RT_BITMAP);
    if (!found) return false;
    HGLOBAL loaded = LoadResource(res, found);
    const void* bytes = LockResource(loaded);
    return bytes && DecodeDib(static_cast<const uint8_t*>(bytes), SizeofResource(res, found), out);
}

// Counts bytes, not characters: "abc" is 18 and a double-byte character is 12.
int DialogTextWidth(const std::string& text) { return int(text.size()) * kDialogCellWidth; }

// ---- the 256-colour picture ------------------------------------------------------------

IMPLEMENT_DYNAMIC(CBMP256Ctrl, CStatic)
BEGIN_MESSAGE_MAP(CBMP256Ctrl, CStatic)
    ON_WM_PAINT()
    ON_WM_TIMER()
END_MESSAGE_MAP()

bool CBMP256Ctrl::s_failFrameCopy = false;

CBMP256Ctrl::~CBMP256Ctrl() = default;

void CBMP256Ctrl::SetSize(int width, int height) {
    m_width = width;
    m_height = height;
}

void CBMP256Ctrl::StopAnimation() {
    // Timer ID 20 is the one SetFrames starts and OnTimer expects. It is only killed when it was
    // set and the window still exists.
    if (m_timer && m_hWnd) KillTimer(20);
    m_timer = 0;
    m_frames.reset();
    m_nFrames = 0;
    m_nFrame = 0;
}

int CBMP256Ctrl::SetFrames(int count, const UINT* ids) {
    // Returns 1 when the frames are shown or animated. Returns 0 for no frames, or when the test
    // hook fails the copy, in which case the last frame is shown still.
    if (count <= 0 || !ids) return 0;
    // Stops and frees any earlier animation first, so a new list never runs on the old timer.
    StopAnimation();
    if (count == 1) {
        ShowFrame(ids[0]);
        return 1;
    }
    if (s_failFrameCopy) {
        ShowFrame(ids[count - 1]);
        return 0;
    }
    m_frames.reset(new UINT[size_t(count)]);
    std::copy(ids, ids + count, m_frames.get());
    m_nFrames = count;
    m_nFrame = 0;
    ShowFrame(m_frames[0]);
    // Frames advance every 500 ms; without a window nothing animates until SetFrames is called
    // again.
    if (m_hWnd) m_timer = SetTimer(20, 500);
    return 1;
}

void CBMP256Ctrl::ShowFrame(UINT id) {
    m_nID = id;
    // Paints synchronously. Without a window the ID is only recorded for the first paint.
    if (m_hWnd) SendMessage(WM_PAINT);
}

void CBMP256Ctrl::OnTimer(UINT_PTR id) {
    // Timers other than 20 belong to the base class.
    if (id != 20) {
        CStatic::OnTimer(id);
        return;
    }
    if (m_nFrames < 1) return;
    // Wraps around: with 3 frames the index runs 0, 1, 2, 0.
    m_nFrame = (m_nFrame + 1) % m_nFrames;
    ShowFrame(m_frames[size_t(m_nFrame)]);
}

void CBMP256Ctrl::OnPaint() {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(m_hWnd, &ps);
    DibImage dib;
    // With no size set or no loadable bitmap, BeginPaint and EndPaint only validate the area and
    // nothing is drawn.
    if (dc && m_width > 0 && m_height > 0 && LoadDibResource(m_nID, &dib)) {
        // A palette is built only where the display needs one for 256 colours.
        int bpp = DelvoDisplayBitsPerPixel();
        // Recomputed on every paint, so PaletteUsed and PaletteRealised describe the last paint
        // only.
        m_paletteUsed = dib.colourCount == 256 && bpp > 4 && bpp <= 8 && DelvoDisplayHasPalette();
        m_paletteRealised = 0;
        HPALETTE palette = nullptr, oldPalette = nullptr;
        if (m_paletteUsed && dib.table.size() >= 256) {
            // LOGPALETTE holds one entry inline, so 255 more are allocated after it.
            std::vector<uint8_t> block(sizeof(LOGPALETTE) + 255 * sizeof(PALETTEENTRY));
            auto* lp = reinterpret_cast<LOGPALETTE*>(block.data());
            lp->palVersion = 0x300;
            lp->palNumEntries = 256;
            for (int i = 0; i < 256; ++i) {
                const COLORREF c = dib.table[size_t(i)];
                lp->palPalEntry[i] = PALETTEENTRY{GetRValue(c), GetGValue(c), GetBValue(c), 0};
            }
            palette = CreatePalette(lp);
            if (palette) {
                oldPalette = SelectPalette(dc, palette, FALSE);
                // Selected as a foreground palette (FALSE) and realised before drawing, so the
                // blit maps onto the realised colours.
                m_paletteRealised = RealizePalette(dc);
            }
        }
        // The bitmap is built at the image's own size; Blit stretches it to the control's size
        // when they differ.
        HBITMAP bm = MakeBitmap(dib.width, dib.height,
                                [&](int x, int y) { return dib.pixels[size_t(y) * size_t(dib.width) + size_t(x)]; });
        if (bm) {
            Blit(dc, 0, 0, m_width, m_height, bm, dib.width, dib.height, SRCCOPY);
            DeleteObject(bm);
        }
        if (palette) {
            // The old palette is restored before deleting, because a palette selected into a DC
            // cannot be freed.
            SelectPalette(dc, oldPalette, FALSE);
            DeleteObject(palette);
        }
    }
    EndPaint(m_hWnd, &ps);
}

// ---- level gauges -----------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CLevelGauge, CObject)

CLevelGauge::CLevelGauge(int direction, const RECT& r)
    : m_direction(direction), m_fill(GetSysColor(COLOR_WINDOWTEXT)), m_back(GetSysColor(COLOR_WINDOW)) {
    // The constructor takes inclusive edges and stores exclusive ones.
    m_rect = RECT{r.left, r.top, r.right + 1, r.bottom + 1};
    Recompute();
}

void CLevelGauge::SetLevel(int level) {
    m_level = level;
    Recompute();
}
void CLevelGauge::SetFillColour(COLORREF c) {
    m_fill = c;
    Recompute();
}
void CLevelGauge::SetBackColour(COLORREF c) {
    m_back = c;
    Recompute();
}

void CLevelGauge::Recompute() {
    m_empty = m_rect;
    m_filled = RECT{0, 0, 0, 0};
    // Nothing is filled unless the level is above the minimum and the range is positive, which
    // also keeps the division below from dividing by zero.
    if (!(m_min < m_level && m_min < m_max)) return;
    bool horizontal = m_direction == 0 || m_direction == 2;
    int lo = horizontal ? m_rect.left : m_rect.top;
    int hi = (horizontal ? m_rect.right : m_rect.bottom) - 1;  // inclusive
    bool fromLow = m_direction == 0 || m_direction == 1;
    int s = fromLow ? lo : hi, e = fromLow ? hi : lo;
    // Direction 0 with the stored rect left 10, right 110, min 0, max 100 and level 50 gives lo
    // 10, hi 109 and pos 10+50*99/100=59, so filled ends at 60 and empty starts at 60. Direction 2
    // gives 109+(-4950/100)=60, so filled starts at 60.
    int pos = s + (m_level - m_min) * (e - s) / (m_max - m_min);
    m_filled = m_rect;
    if (fromLow) {
        (horizontal ? m_filled.right : m_filled.bottom) = pos + 1;
        (horizontal ? m_empty.left : m_empty.top) = pos + 1;
    } else {
        (horizontal ? m_filled.left : m_filled.top) = pos;
        (horizontal ? m_empty.right : m_empty.bottom) = pos;
    }
}

// ---- gauge picture --------------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CGaugePicture, CStatic)
BEGIN_MESSAGE_MAP(CGaugePicture, CStatic)
    ON_WM_PAINT()
END_MESSAGE_MAP()

CGaugePicture::~CGaugePicture() {
    // The picture owns its gauges and deletes them. The off-screen DC gets its old bitmap back
    // before deletion so the bitmap can then be freed.
    for (CLevelGauge* g : m_gauges) delete g;
    if (m_offscreen) {
        SelectObject(m_offscreen, m_offscreenOld);
        DeleteDC(m_offscreen);
    }
    for (HBITMAP bm : {m_offscreenBitmap, m_backBitmap, m_mask})
        if (bm) DeleteObject(bm);
}

const DibImage* CGaugePicture::SetBackground(const DibImage* bg, int width, int height, COLORREF transparent) {
    const DibImage* previous = m_background;
    // The off-screen surface is made on the first call only, so width and height passed later are
    // ignored and every background is drawn at the first size.
    if (!m_offscreen) {
        m_cx = std::max(width, 0);
        m_cy = std::max(height, 0);
        m_offscreen = CreateCompatibleDC(nullptr);
        // A DC made from nullptr is compatible with the screen. The surface is at least 1x1 and
        // starts black.
        m_offscreenBitmap = CreateCompatibleBitmap(m_offscreen, std::max(m_cx, 1), std::max(m_cy, 1));
        if (m_offscreen && m_offscreenBitmap) {
            m_offscreenOld = SelectObject(m_offscreen, m_offscreenBitmap);
            RECT all{0, 0, m_cx, m_cy};
            FillRect(m_offscreen, &all, (HBRUSH)GetStockObject(BLACK_BRUSH));
        }
    }
    m_background = bg;
    // Black outside the image or when there is no background, so a smaller or null background
    // still fills the picture.
    auto backAt = [bg](int x, int y) -> COLORREF {
        return bg && x < bg->width && y < bg->height ? bg->pixels[size_t(y) * size_t(bg->width) + size_t(x)] : 0;
    };
    // The previous background bitmap and mask are freed before being rebuilt.
    for (HBITMAP* bm : {&m_backBitmap, &m_mask})
        if (*bm) {
            DeleteObject(*bm);
            *bm = nullptr;
        }
    m_backBitmap = MakeBitmap(m_cx, m_cy, backAt);
    // The mask, monochrome: white (1) where the background has exactly the
    // transparent colour, black elsewhere. Rows are padded to 16 bits.
    {
        const int w = std::max(m_cx, 1), h = std::max(m_cy, 1);
        // Monochrome rows from CreateBitmap are word-aligned: width 20 gives (20+15)/16*2 = 4
        // bytes.
        const size_t row = size_t(w + 15) / 16 * 2;
        std::vector<uint8_t> bits(row * size_t(h), 0);
        for (int y = 0; y < m_cy; ++y)
            for (int x = 0; x < m_cx; ++x)
                if (backAt(x, y) == transparent) bits[size_t(y) * row + size_t(x) / 8] |= uint8_t(0x80 >> (x % 8));
        m_mask = CreateBitmap(w, h, 1, 1, bits.data());
    }
    if (m_hWnd) {
        RECT rc;
        GetWindowRect(&rc);
        MoveWindow(rc.left, rc.top, m_cx, m_cy, FALSE);
    }
    // The composition is refreshed without invalidating; the window repaints when it next gets
    // WM_PAINT.
    Redraw(FALSE);
    return previous;
}

void CGaugePicture::AddGauge(CLevelGauge* gauge) {
    if (gauge) m_gauges.push_back(gauge);
}

void CGaugePicture::Redraw(BOOL invalidate) {
    if (!m_offscreen || !m_offscreenBitmap) return;
    // Gauges are filled in the order they were added, so a later gauge overwrites an overlapping
    // earlier one.
    for (CLevelGauge* g : m_gauges) {
        Fill(m_offscreen, g->FilledPart(), g->FillColour());
        Fill(m_offscreen, g->EmptyPart(), g->BackColour());
    }
    // XOR the background, AND the mask, XOR the background again: the gauges
    // stay where the mask is white, the background comes back elsewhere.
    if (m_backBitmap && m_mask) {
        // Per bit, with gauge g and background b: where the mask is 1, (g^b)&1^b = g; where it is
        // 0, (g^b)&0^b = b.
        Blit(m_offscreen, 0, 0, m_cx, m_cy, m_backBitmap, m_cx, m_cy, SRCINVERT);
        Blit(m_offscreen, 0, 0, m_cx, m_cy, m_mask, m_cx, m_cy, SRCAND);
        Blit(m_offscreen, 0, 0, m_cx, m_cy, m_backBitmap, m_cx, m_cy, SRCINVERT);
    }
    if (invalidate && m_hWnd) Invalidate(FALSE);
}

void CGaugePicture::OnPaint() {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(m_hWnd, &ps);
    // Only copies the composition; until SetBackground creates it, nothing is drawn.
    if (dc && m_offscreen) BitBlt(dc, 0, 0, m_cx, m_cy, m_offscreen, 0, 0, SRCCOPY);
    EndPaint(m_hWnd, &ps);
}

// ---- the details button -------------------------------------------------------------------------

IMPLEMENT_DYNAMIC(COwnerDrawButton, CButton)
BEGIN_MESSAGE_MAP(COwnerDrawButton, CButton)
    ON_WM_SETFOCUS()
    ON_WM_KILLFOCUS()
END_MESSAGE_MAP()

void COwnerDrawButton::SetArrow(int width, int height, int leftOffset) {
    m_arrowWidth = width;
    m_arrowHeight = height;
    m_arrowLeft = leftOffset;
}

void COwnerDrawButton::SetCaption(UINT id) { m_caption.LoadString(id); }

void COwnerDrawButton::OnSetFocus(CWnd*) {
    // Default() lets the button handle the focus change first. The parent is then invalidated
    // without erasing, so it repaints around the button.
    Default();
    if (CWnd* p = GetParent()) p->Invalidate(FALSE);
}

void COwnerDrawButton::OnKillFocus(CWnd*) {
    Default();
    if (CWnd* p = GetParent()) p->Invalidate(FALSE);
}

void COwnerDrawButton::DrawItem(LPDRAWITEMSTRUCT dis) {
    const RECT rc = dis->rcItem;
    const bool pressed = (dis->itemState & ODS_SELECTED) != 0;
    const bool focus = (dis->itemState & ODS_FOCUS) != 0;
    ButtonDrawing d;
    if (dis->itemAction == ODA_FOCUS) {
        // A pure focus change redraws the kept face, arrow and caption, and only the focus fields
        // below are recomputed.
        d = m_drawn;
    } else {
        d.face = pressed ? ButtonDrawing::Sunken : focus ? ButtonDrawing::RaisedFocus : ButtonDrawing::Raised;
        // The arrow is drawn only when both of its sizes are set and the whole item or its
        // selection is being drawn.
        if ((dis->itemAction & (ODA_DRAWENTIRE | ODA_SELECT)) && m_arrowWidth && m_arrowHeight) {
            // Centred vertically: rc 0 to 24 with height 8 gives top 8. The box's right and bottom
            // edges get +1 like inclusive edges.
            int top = rc.top + (rc.bottom - rc.top - m_arrowHeight) / 2;
            d.arrow = true;
            d.arrowBox = RECT{rc.left + m_arrowLeft, top, rc.left + m_arrowLeft + m_arrowWidth + 1,
                              top + m_arrowHeight + 1};
            // While pressed, the arrow moves one pixel down and right, and the caption below moves
            // two.
            int shift = pressed ? 1 : 0;
            const RECT& b = d.arrowBox;
            d.triangle[0] = POINT{b.left + 2 + shift, b.top + shift};
            d.triangle[1] = POINT{b.right - 2 + shift, b.top + shift};
            d.triangle[2] = POINT{(b.left + b.right) / 2 + shift, b.bottom - 1 + shift};
            d.arrowFill = GetSysColor(COLOR_ACTIVECAPTION);
        }
        if (!m_caption.IsEmpty()) {
            int shift = pressed ? 2 : 0;
            d.caption = true;
            d.captionText = m_caption.GetString();
            // The caption starts right after the arrow and keeps the arrow's left margin from the
            // right edge.
            d.captionRect = RECT{rc.left + m_arrowLeft + m_arrowWidth + shift, rc.top + shift,
                                 rc.right - m_arrowLeft + shift, rc.bottom + shift};
        }
    }
    d.focusRect = focus;
    // The focus frame sits 4 pixels inside the item.
    d.focus = focus ? RECT{rc.left + 4, rc.top + 4, rc.right - 4, rc.bottom - 4} : RECT{};
    m_drawn = d;
    // A focus change repaints the kept face too, so the inverted focus frame
    // is never drawn twice over itself.
    if (dis->hDC) Paint(dis->hDC, rc, d);
}

namespace {

// A one-pixel frame: top and left in one colour, bottom and right in another.
void Frame(HDC dc, const RECT& r, COLORREF topLeft, COLORREF bottomRight) {
    // The top and left strips stop one pixel short, so the bottom-right colour owns the far
    // corners.
    Fill(dc, RECT{r.left, r.top, r.right - 1, r.top + 1}, topLeft);
    Fill(dc, RECT{r.left, r.top, r.left + 1, r.bottom - 1}, topLeft);
    Fill(dc, RECT{r.left, r.bottom - 1, r.right, r.bottom}, bottomRight);
    Fill(dc, RECT{r.right - 1, r.top, r.right, r.bottom}, bottomRight);
}

RECT Inset(const RECT& r, int n) { return RECT{r.left + n, r.top + n, r.right - n, r.bottom - n}; }

void Line(HDC dc, POINT a, POINT b, COLORREF c) {
    HPEN pen = CreatePen(PS_SOLID, 1, c);
    HGDIOBJ old = SelectObject(dc, pen);
    MoveToEx(dc, a.x, a.y, nullptr);
    LineTo(dc, b.x, b.y);
    SelectObject(dc, old);
    DeleteObject(pen);
}

}  // namespace

void COwnerDrawButton::Paint(HDC dc, const RECT& rc, const ButtonDrawing& d) {
    const COLORREF face = GetSysColor(COLOR_BTNFACE), light = GetSysColor(COLOR_BTNHIGHLIGHT),
                   dark = GetSysColor(COLOR_3DDKSHADOW), shadow = GetSysColor(COLOR_BTNSHADOW);
    Fill(dc, rc, face);
    RECT r = rc;
    // Pressed shows one flat shadow frame. Focused adds a dark outer frame and moves the raised
    // bevel one pixel in.
    if (d.face == ButtonDrawing::Sunken) {
        Frame(dc, r, shadow, shadow);
    } else {
        if (d.face == ButtonDrawing::RaisedFocus) {
            Frame(dc, r, dark, dark);
            r = Inset(r, 1);
        }
        Frame(dc, r, light, dark);
        Frame(dc, Inset(r, 1), face, shadow);
    }
    if (d.arrow) {
        // The arrow box is cleared to the face colour, and the triangle is filled without an
        // outline. The three edges are then drawn light, dark and shadow for a 3D look.
        Fill(dc, d.arrowBox, face);
        HBRUSH brush = CreateSolidBrush(d.arrowFill);
        HGDIOBJ oldBrush = SelectObject(dc, brush);
        HGDIOBJ oldPen = SelectObject(dc, GetStockObject(NULL_PEN));
        Polygon(dc, d.triangle, 3);
        SelectObject(dc, oldPen);
        SelectObject(dc, oldBrush);
        DeleteObject(brush);
        Line(dc, d.triangle[0], d.triangle[1], dark);
        Line(dc, d.triangle[1], d.triangle[2], shadow);
        Line(dc, d.triangle[2], d.triangle[0], light);
    }
    if (d.caption) {
        // one line, centred both ways in the dialog font's fixed cell
        const RECT& c = d.captionRect;
        // Centred using fixed cells: a 100-wide rect and a 5-byte caption (30) put x at left+35.
        int x = c.left + (c.right - c.left - DialogTextWidth(d.captionText)) / 2;
        int y = c.top + (c.bottom - c.top - DELVO_WINDOW_CELL_HEIGHT) / 2;
        // The buffer has one spare element. A double-byte character converts to one wide
        // character, so n can be less than the byte count.
        std::u16string wide(d.captionText.size() + 1, u'\0');
        int n = MultiByteToWideChar(CP_ACP, 0, d.captionText.c_str(), int(d.captionText.size()), wide.data(),
                                    int(wide.size()));
        SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
        if (n > 0) TextOutW(dc, x, y, wide.data(), n);
    }
    if (d.focusRect) {
        // the focus rectangle inverts what lies under it
        const RECT& f = d.focus;
        // The side strips skip the top and bottom rows, so no corner pixel is inverted twice and
        // flipped back.
        PatBlt(dc, f.left, f.top, f.right - f.left, 1, DSTINVERT);
        PatBlt(dc, f.left, f.bottom - 1, f.right - f.left, 1, DSTINVERT);
        PatBlt(dc, f.left, f.top + 1, 1, f.bottom - f.top - 2, DSTINVERT);
        PatBlt(dc, f.right - 1, f.top + 1, 1, f.bottom - f.top - 2, DSTINVERT);
    }
}

// ---- bar ------------------------------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CBarCtrl, CStatic)
BEGIN_MESSAGE_MAP(CBarCtrl, CStatic)
    ON_WM_PAINT()
    ON_WM_SIZE()
END_MESSAGE_MAP()

CBarCtrl::CBarCtrl(int direction)
    : m_direction(direction), m_fill(GetSysColor(COLOR_WINDOWTEXT)), m_back(GetSysColor(COLOR_WINDOW)) {}

void CBarCtrl::Relayout(BOOL redraw) {
    // Uses the last client rectangle, which stays all zero until a paint or size has laid the bar
    // out.
    Layout(m_client);
    if (redraw && m_hWnd) Invalidate(FALSE);
}

void CBarCtrl::SetFillColour(COLORREF c, BOOL redraw) {
    m_fill = c;
    Relayout(redraw);
}
void CBarCtrl::SetBackColour(COLORREF c, BOOL redraw) {
    m_back = c;
    Relayout(redraw);
}
void CBarCtrl::SetDirection(int direction, BOOL redraw) {
    m_direction = direction;
    Relayout(redraw);
}
void CBarCtrl::SetValue(int value, BOOL redraw) {
    m_value = value;
    Relayout(redraw);
}
void CBarCtrl::SetBounds(int lower, int upper, BOOL redraw) {
    m_lower = lower;
    m_upper = upper;
    Relayout(redraw);
}

void CBarCtrl::Layout(const RECT& client) {
    m_client = client;
    // The bar is empty when the value is at or below lower, or upper is at or below lower.
    // Otherwise span is positive, so the divisions below are safe.
    m_empty = m_lower >= std::min(m_upper, m_value) ? 1 : 0;
    m_rcFill = m_rcEmpty = client;
    if (m_empty) return;
    int span = m_upper - m_lower, part = m_value - m_lower;
    switch (m_direction) {
    case 0: {
        // Client 0 to 100 with bounds 0 to 100 and value 50 gives b = 50*99/100 = 49, so fill ends
        // at 50 and empty starts there.
        int b = client.left + part * (client.right - 1 - client.left) / span;
        m_rcFill.right = m_rcEmpty.left = b + 1;
        break;
    }
    case 1: {
        int b = client.top + part * (client.bottom - 1 - client.top) / span;
        m_rcFill.bottom = m_rcEmpty.top = b + 1;
        break;
    }
    case 2: {
        int start = client.right - 1;
        // Leftward, start 99 and value 50 give 99+50*(-99)/100 = 50, so empty ends at 50 and fill
        // starts there.
        int b = start + part * (client.left - start) / span;
        m_rcEmpty.right = m_rcFill.left = b;
        break;
    }
    default: {
        int start = client.bottom - 1;
        int b = start + part * (client.top - start) / span;
        m_rcEmpty.bottom = m_rcFill.top = b;
        break;
    }
    }
}

void CBarCtrl::OnPaint() {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(m_hWnd, &ps);
    RECT client;
    GetClientRect(&client);
    // The layout is redone only when the client rectangle differs from the one last laid out.
    if (std::memcmp(&client, &m_client, sizeof client) != 0) Layout(client);
    if (dc) {
        if (m_empty) {
            Fill(dc, m_client, m_back);
        } else {
            Fill(dc, m_rcEmpty, m_back);
            Fill(dc, m_rcFill, m_fill);
        }
    }
    EndPaint(m_hWnd, &ps);
}

void CBarCtrl::OnSize(UINT, int, int) {
    // After the default handling the bar is relaid out for the new size and fully repainted.
    Default();
    RECT client;
    GetClientRect(&client);
    Layout(client);
    Invalidate(FALSE);
}

// ---- strings ----------------------------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CResString, CObject)

CResString::CResString() : m_resource(AfxGetResourceHandle()) {}

bool CResString::LoadText(UINT id) {
    std::vector<char> buf(size_t(m_max), '\0');
    // Text longer than m_max-1 characters is cut off. A missing string gives n=0, an empty text
    // and false.
    int n = LoadStringA(m_resource, id, buf.data(), m_max);
    m_text = n > 0 ? CString(std::string(buf.data(), size_t(n))) : CString();
    return n > 0;
}

// ---- paged text -------------------------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CTextPageDlg, CDialog)
BEGIN_MESSAGE_MAP(CTextPageDlg, CDialog)
    ON_BN_CLICKED(233, OnNext)
    ON_BN_CLICKED(232, OnPrevious)
END_MESSAGE_MAP()

CTextPageDlg::CTextPageDlg(CWnd* parent) : CDialog(103, parent) {}

INT_PTR CTextPageDlg::RunPages(int pageCount, UINT baseId) {
    m_nPages = pageCount;
    // Text and pictures share one base: page p uses text resource base+p of type "TEXT" and bitmap
    // base+p. The title string is the base itself.
    m_textBase = m_pictureBase = baseId;
    return DoModal();
}

BOOL CTextPageDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    // With no pages, one page at base 10000 is shown.
    if (m_nPages < 1) {
        m_nPages = 1;
        m_textBase = m_pictureBase = 10000;
    }
    m_nPage = 0;
    m_picture.SubclassDlgItem(230, this);
    m_picture.SetSize(240, 216);
    CString title;
    title.LoadString(m_textBase);
    SetWindowText(title);
    ShowPage(0);
    // FALSE because ShowPage has already set the focus.
    return FALSE;
}

void CTextPageDlg::ShowPage(int p) {
    CString counter;
    counter.Format("%d/%d", p + 1, m_nPages);
    SetDlgItemText(242, counter);

    std::string text;
    HMODULE res = (HMODULE)AfxGetResourceHandle();
    if (HRSRC found = FindResourceA(res, MAKEINTRESOURCEA(m_textBase + UINT(p)), "TEXT")) {
        const char* bytes = static_cast<const char*>(LockResource(LoadResource(res, found)));
        // The text length comes from the resource size, not from a terminating zero.
        if (bytes) text.assign(bytes, SizeofResource(res, found));
    }
    SetDlgItemText(231, text.c_str());
    m_picture.ShowFrame(m_pictureBase + UINT(p));

    CWnd* prev = GetDlgItem(232);
    CWnd* next = GetDlgItem(233);
    CWnd* close = GetDlgItem(IDOK);
    auto enable = [](CWnd* w, BOOL on) {
        if (w) w->EnableWindow(on);
    };
    auto focus = [](CWnd* w) {
        if (w) w->SetFocus();
    };
    // One page: only Close. Last page: Previous and Close. First page: the OK button's default
    // style is cleared and Next becomes the default. Middle pages enable both and leave the
    // default and focus as they were.
    if (m_nPages <= 1) {
        enable(prev, FALSE);
        enable(next, FALSE);
        SetDefID(IDOK);
        focus(close);
    } else if (p >= m_nPages - 1) {
        enable(prev, TRUE);
        enable(next, FALSE);
        SetDefID(IDOK);
        focus(close);
    } else if (p == 0) {
        enable(next, TRUE);
        enable(prev, FALSE);
        SendDlgItemMessageA(m_hWnd, IDOK, BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
        SetDefID(233);
        focus(next);
    } else {
        enable(prev, TRUE);
        enable(next, TRUE);
    }
    Invalidate(TRUE);
}

void CTextPageDlg::OnNext() {
    // Stops at the last page; OnPrevious stops at the first.
    if (m_nPage < m_nPages - 1) ShowPage(++m_nPage);
}

void CTextPageDlg::OnPrevious() {
    if (m_nPage > 0) ShowPage(--m_nPage);
}

// ---- paper text ---------------------------------------------------------------------------------------

namespace {

std::string Fit(const std::string& text, int share, bool (*lead)(unsigned char)) {
    // The text is kept when its width is strictly below its share.
    if (DialogTextWidth(text) < share) return text;
    // character boundaries, a double-byte character counting as one
    std::vector<size_t> ends;
    for (size_t i = 0; i < text.size();) {
        // A lead byte counts as two bytes only when a byte follows it, so a trailing lead byte
        // stands alone.
        size_t n = lead && lead((unsigned char)text[i]) && i + 1 < text.size() ? 2 : 1;
        i += n;
        ends.push_back(i);
    }
    while (!ends.empty()) {
        ends.pop_back();
        // Whole characters are dropped from the end until prefix plus "..." fits. With share 40,
        // "ABCDEFGH" (48) is tried as "ABCD..." (42) and then kept as "ABC..." (36). If nothing
        // fits, the result is "...".
        std::string shorter = text.substr(0, ends.empty() ? 0 : ends.back()) + "...";
        if (ends.empty()) break;
        if (DialogTextWidth(shorter) < share) return shorter;
    }
    return "...";
}

}  // namespace

std::string FitPaperText(const std::string& name, const std::string& type, int width,
                         bool (*leadByte)(unsigned char)) {
    // Each part gets half the width, and the type's half loses the separator's 12: width 200 gives
    // name 100 and type 88.
    int half = width / 2;
    return Fit(name, half, leadByte) + " /" + Fit(type, half - DialogTextWidth(" /"), leadByte);
}

}  // namespace statmon
