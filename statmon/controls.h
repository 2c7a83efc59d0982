// The display controls of the monitor window and its paged help: the
// 256-colour picture, level gauges behind a bitmap, the details button with
// its arrow, the bar, the string holder and the paged text dialog.
//
// Each control paints on its window DC; the button also keeps the shapes it
// drew last, so its geometry can be checked apart from the pixels.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "delvo/mfc.h"

namespace statmon {

// A device-independent bitmap resource decoded into 0x00BBGGRR pixels
// (top row first), with its colour table.
struct DibImage {
    int width = 0, height = 0;
    int bitsPerPixel = 0;
    int colourCount = 0;                // the table's length as the header gives it
    std::vector<COLORREF> table;
    std::vector<COLORREF> pixels;
};
// Decodes a packed DIB (header, colour table, bits): headers of 12 bytes
// (three-byte table entries) or of 40 and more (four-byte entries), 1, 4,
// 8 and 24 bits per pixel, uncompressed. False for anything else or bytes
// that end early.
bool DecodeDib(const uint8_t* data, size_t size, DibImage* out);
// Finds and decodes bitmap `id` of the current resource library.
bool LoadDibResource(UINT id, DibImage* out);

// Width of a text in the dialog font, whose metrics are fixed: every byte
// is one cell, so a double-byte character takes two.
inline constexpr int kDialogCellWidth = 6;
int DialogTextWidth(const std::string& text);

class CBMP256Ctrl : public CStatic {
    DECLARE_DYNAMIC(CBMP256Ctrl)
public:
    ~CBMP256Ctrl() override;
    void SetSize(int width, int height);
    int SetFrames(int count, const UINT* ids);
    void ShowFrame(UINT id);
    void StopAnimation();

    UINT CurrentId() const { return m_nID; }
    int FrameCount() const { return m_nFrames; }
    // Whether the last paint built and selected a logical palette, and how
    // many of its entries the display realised.
    bool PaletteUsed() const { return m_paletteUsed; }
    UINT PaletteRealised() const { return m_paletteRealised; }
    // Test hook: makes the copy of the frame list fail.
    static bool s_failFrameCopy;

    void OnPaint();
    void OnTimer(UINT_PTR id);

private:
    int m_width = 0, m_height = 0;
    UINT m_nID = 0;
    std::unique_ptr<UINT[]> m_frames;
    int m_nFrame = 0, m_nFrames = 0;
    UINT_PTR m_timer = 0;
    bool m_paletteUsed = false;
    UINT m_paletteRealised = 0;
    DECLARE_MESSAGE_MAP()
};

class CLevelGauge : public CObject {
    DECLARE_DYNAMIC(CLevelGauge)
public:
    // direction 0 rightwards, 1 downwards, 2 leftwards, 3 upwards; the
    // rectangle's right and bottom edges are inclusive.
    CLevelGauge(int direction, const RECT& inclusive);
    void SetLevel(int level);
    void SetFillColour(COLORREF c);
    void SetBackColour(COLORREF c);
    int Level() const { return m_level; }
    COLORREF FillColour() const { return m_fill; }
    COLORREF BackColour() const { return m_back; }
    // Exclusive right and bottom edges; an empty filled part is all zero.
    const RECT& FilledPart() const { return m_filled; }
    const RECT& EmptyPart() const { return m_empty; }

private:
    void Recompute();
    int m_level = 0, m_max = 100, m_min = 0, m_direction = 0;
    COLORREF m_fill, m_back;
    RECT m_rect{}, m_filled{}, m_empty{};
};

class CGaugePicture : public CStatic {
    DECLARE_DYNAMIC(CGaugePicture)
public:
    ~CGaugePicture() override;
    // Keeps the background (not owned) and returns the previous one.
    const DibImage* SetBackground(const DibImage* background, int width, int height, COLORREF transparent);
    void AddGauge(CLevelGauge* gauge);
    CLevelGauge* Gauge(size_t i) const { return i < m_gauges.size() ? m_gauges[i] : nullptr; }
    void Redraw(BOOL invalidate);
    int PictureWidth() const { return m_cx; }
    int PictureHeight() const { return m_cy; }

    void OnPaint();

private:
    std::vector<CLevelGauge*> m_gauges;
    int m_cx = 0, m_cy = 0;
    const DibImage* m_background = nullptr;
    HDC m_offscreen = nullptr;         // the composed picture
    HBITMAP m_offscreenBitmap = nullptr;
    HGDIOBJ m_offscreenOld = nullptr;
    HBITMAP m_backBitmap = nullptr;    // the background at the picture's size
    HBITMAP m_mask = nullptr;          // white where the background is transparent, black elsewhere
    DECLARE_MESSAGE_MAP()
};

// What the owner-drawn details button drew last.
struct ButtonDrawing {
    enum Face { Raised, Sunken, RaisedFocus } face = Raised;
    bool arrow = false;
    RECT arrowBox{};
    POINT triangle[3]{};       // top left, top right, point
    COLORREF arrowFill = 0;
    bool caption = false;
    RECT captionRect{};
    std::string captionText;
    bool focusRect = false;
    RECT focus{};
};

class COwnerDrawButton : public CButton {
    DECLARE_DYNAMIC(COwnerDrawButton)
public:
    void SetArrow(int width, int height, int leftOffset);
    void SetCaption(UINT stringId);
    void DrawItem(LPDRAWITEMSTRUCT dis) override;
    const ButtonDrawing& LastDrawing() const { return m_drawn; }

    void OnSetFocus(CWnd* old);
    void OnKillFocus(CWnd* next);

private:
    static void Paint(HDC dc, const RECT& rc, const ButtonDrawing& d);
    int m_arrowLeft = 0, m_arrowHeight = 0, m_arrowWidth = 0;
    CString m_caption;
    ButtonDrawing m_drawn;
    DECLARE_MESSAGE_MAP()
};

class CBarCtrl : public CStatic {
    DECLARE_DYNAMIC(CBarCtrl)
public:
    explicit CBarCtrl(int direction = 0);
    void SetFillColour(COLORREF c, BOOL redraw);
    void SetBackColour(COLORREF c, BOOL redraw);
    void SetDirection(int direction, BOOL redraw);
    void SetValue(int value, BOOL redraw);
    void SetBounds(int lower, int upper, BOOL redraw);
    // Lays the bar out over a client rectangle (what paint and size do).
    void Layout(const RECT& client);

    int Value() const { return m_value; }
    bool IsEmpty() const { return m_empty != 0; }
    COLORREF FillColour() const { return m_fill; }
    COLORREF BackColour() const { return m_back; }
    const RECT& FilledRect() const { return m_rcFill; }
    const RECT& EmptyRect() const { return m_rcEmpty; }

    void OnPaint();
    void OnSize(UINT type, int cx, int cy);

private:
    void Relayout(BOOL redraw);
    int m_direction, m_lower = 0, m_upper = 100, m_value = 0, m_empty = 1;
    COLORREF m_fill, m_back;
    RECT m_client{}, m_rcFill{}, m_rcEmpty{};
    DECLARE_MESSAGE_MAP()
};

class CResString : public CObject {
    DECLARE_DYNAMIC(CResString)
public:
    CResString();
    bool LoadText(UINT id);
    const CString& GetText() const { return m_text; }

private:
    HINSTANCE m_resource;
    int m_max = 1024;
    CString m_text;
};

class CTextPageDlg : public CDialog {
    DECLARE_DYNAMIC(CTextPageDlg)
public:
    explicit CTextPageDlg(CWnd* parent = nullptr);
    INT_PTR RunPages(int pageCount, UINT baseId);
    BOOL OnInitDialog() override;
    void ShowPage(int page);
    void OnNext();
    void OnPrevious();

    int m_nPages = 0;
    UINT m_textBase = 0, m_pictureBase = 0;
    int m_nPage = 0;
    CBMP256Ctrl m_picture;
    DECLARE_MESSAGE_MAP()
};

// The paper text of one tray: the paper name and the paper type, each
// shortened to its share of the width, joined by " /". `dbcs` tells
// whether a byte leads a double-byte character.
std::string FitPaperText(const std::string& name, const std::string& type, int clientWidth,
                         bool (*leadByte)(unsigned char));

}  // namespace statmon
