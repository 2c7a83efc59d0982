// The settings preview of the document pages (picture 10000): the sheet
// with its pages, copies, binding edge and staples drawn from the image
// lists of the UI resource module's pictures, and the paper lines above it.
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>
#include "pages500.h"

namespace {

// Adds one bitmap with white as its transparent colour. A missing bitmap
// adds a blank (white, so wholly transparent) image, so that the images
// after it keep their numbers.
void AddMasked(HIMAGELIST list, HMODULE module, WORD id, int cx, int cy)
{
    HBITMAP image = module ? LoadBitmapW((HINSTANCE)module, MAKEINTRESOURCEW(id)) : nullptr;
    if (!image && (image = CreateCompatibleBitmap(nullptr, cx, cy))) {
        HDC dc = CreateCompatibleDC(nullptr);
        HGDIOBJ old = SelectObject(dc, image);
        PatBlt(dc, 0, 0, cx, cy, WHITENESS);
        SelectObject(dc, old);
        DeleteDC(dc);
    }
    if (!image)
        return;
    ImageList_AddMasked(list, image, RGB(255, 255, 255));
    DeleteObject(image);
}

HANDLE MakeList(HMODULE module, int cx, int cy, WORD first, WORD count)
{
    HIMAGELIST list = ImageList_Create(cx, cy, ILC_COLOR4 | ILC_MASK, count, 0);
    if (!list)
        return nullptr;
    ImageList_SetBkColor(list, GetSysColor(COLOR_WINDOW));
    for (WORD i = 0; i < count; ++i)
        AddMasked(list, module, WORD(first + i), cx, cy);
    return (HANDLE)list;
}

// One text line on white across the box.
void Line(HDC dc, const RECT* rc, int y, int h, const std::u16string& text)
{
    NVFillWhite(dc, rc->left, y, rc->right - rc->left, h);
    if (!text.empty())
        TextOutW(dc, rc->left, y, (LPCWSTR)text.c_str(), int(text.size()));
}

std::u16string Name32(const WCHAR* name)
{
    std::u16string s;
    for (int i = 0; i < 32 && name[i]; ++i)
        s.push_back(char16_t(name[i]));
    return s;
}

} // namespace

BOOL NVCreateImageLists(NVUiContext500* c)
{
    if (!c)
        return FALSE;
    if (!c->imageListLarge)
        c->imageListLarge = MakeList(c->uiResourceModule, 88, 88, 30100, 70);
    if (!c->imageListSmall)
        c->imageListSmall = MakeList(c->uiResourceModule, 85, 26, 30200, 4);
    return TRUE;
}

BOOL NVDrawSettingsPreview(HWND, HDC dc, NVUiContext500* c, const RECT* rc)
{
    if (!dc || !c || !rc || !c->devmode)
        return FALSE;
    const Devmode500& dm = *c->devmode;
    const NVPrivate500& p = dm.priv;
    IntersectClipRect(dc, rc->left, rc->top, rc->right, rc->bottom);
    FillRect(dc, rc, GetSysColorBrush(COLOR_WINDOW));
    NVCreateImageLists(c);
    HIMAGELIST large = (HIMAGELIST)c->imageListLarge, small = (HIMAGELIST)c->imageListSmall;
    ImageList_SetBkColor(large, GetSysColor(COLOR_WINDOW));
    ImageList_SetBkColor(small, GetSysColor(COLOR_WINDOW));
    const int x = rc->left + (rc->right - rc->left - 88) / 2, y = rc->top + (rc->bottom - rc->top - 88) / 2 + 3;

    // The sheet, the further copies behind it, how the copies come out,
    // then the markers over the sheet.
    int images[5];
    NVPreviewImages500(&dm, images);
    ImageList_Draw(large, images[0], dc, x, y, ILD_TRANSPARENT);
    if (images[1] >= 0)
        ImageList_Draw(large, images[1], dc, x, y, ILD_TRANSPARENT);
    ImageList_Draw(small, images[2], dc, x, y + 91, ILD_TRANSPARENT);
    for (int marker : {images[3], images[4]})
        if (marker >= 0)
            ImageList_Draw(large, marker, dc, x, y, ILD_TRANSPARENT);

    // The document's paper; with fit to the output paper the zoom and the
    // output paper below it.
    TEXTMETRICW tm = {};
    GetTextMetricsW(dc, &tm);
    const int h = tm.tmHeight + tm.tmExternalLeading + 1;
    Line(dc, rc, rc->top, h, Name32(dm.pub.dmFormName));
    std::u16string zoom, output;
    if (p.pvLayoutFlags & NV500_LAYOUT_FIT) {
        WCHAR label[261] = {};
        NVUiString500(c, 1014, label, 261);
        DWORD shown = NVIntSqrt(p.pvZoomX, p.pvZoomY);
        shown = shown < 50 ? 50 : shown > 200 ? 200 : shown;
        char percent[16];
        std::snprintf(percent, sizeof percent, " %u%%", unsigned(shown));
        zoom = u" " + std::u16string((const char16_t*)label) + std::u16string(percent, percent + std::strlen(percent));
        if (const NVPaperEntry500* e = NVFindPaperEntry(c->paperList, WORD(p.pvOutputPaper))) {
            WCHAR name[32];
            std::memcpy(name, reinterpret_cast<const BYTE*>(e) + offsetof(NVPaperEntry500, name), sizeof name);
            output = Name32(name);
        }
    }
    Line(dc, rc, rc->top + h, h, zoom);
    Line(dc, rc, rc->top + 2 * h, h, output);
    return TRUE;
}
