// What the document pages draw: the settings summary box, the owner-drawn
// bitmaps of pages and dialogs, the preview's image choice, and the small
// lookups they share (resolution names, the default source's info row).
#include <cstdio>
#include <cstring>
#include <string>
#include "pages500.h"

namespace {

// Pairs a dialog control ID with the bitmap resource that NVDrawOwnerBitmap copies into it. A
// control that is not in kOwnerBitmaps gets no bitmap, and the draw reports FALSE.
struct OwnerBitmap {
    int control;
    WORD bitmap;
};
const OwnerBitmap kOwnerBitmaps[] = {{10002, 30005}, {15018, 30303}, {15019, 30302}, {15020, 30300},
                                     {15021, 30301}, {15112, 30400}, {15113, 30401}, {15114, 30402},
                                     {15115, 30403}, {15116, 30405}, {15117, 30404}, {15118, 30406}};

// Reads a UI string into a zeroed 261-character buffer and copies it up to the first NUL. A lookup
// that writes nothing gives an empty string.
std::u16string UiText(const NVUiContext500* c, UINT id)
{
    WCHAR text[261] = {};
    NVUiString500(c, id, text, 261);
    return std::u16string((const char16_t*)text);
}

// Passes the length as the count of UTF-16 units, so no terminating NUL is drawn; the DC's current
// font and colours apply.
void Text(HDC dc, int x, int y, const std::u16string& s)
{
    TextOutW(dc, x, y, (LPCWSTR)s.c_str(), int(s.size()));
}

}  // namespace

// Takes the smaller of the two preview zoom factors and clamps it to 50..200. For example, X 250
// and Y 180 give 180, and X 30 with Y 40 gives 50.
WORD NVDisplayZoom(const NVPrivate500* p)
{
    const WORD z = p->pvZoomX < p->pvZoomY ? p->pvZoomX : p->pvZoomY;
    return z < 50 ? 50 : z > 200 ? 200 : z;
}

// Writes into out20, at most 20 characters, the name of the model resolution equal to the
// devmode's halftone Y resolution. Each list entry is a right shift of miBaseResY: with base 1200,
// shift 1 gives 600. Only shifts below 16 are tried, because a WORD shifted further is zero. The
// enhanced name is used only when it is requested, ZENTRIM is set and NO_TGX is clear. The result
// is FALSE on no match, a zero string ID or an empty lookup. out20 is emptied first in every case.
BOOL NVGetResolutionName(LPWSTR out20, const NVUiContext500* c, const NVPrivate500* p, BOOL enhanced)
{
    if (!out20 || !c || !p)
        return FALSE;
    out20[0] = 0;
    const NVModelInfo500* m = c->modelRecord;
    const bool useEnhanced =
        enhanced && (p->pvImageFlags & NV500_IMG_ZENTRIM) && !(p->pvImageFlags & NV500_IMG_NO_TGX);
    // The first matching entry decides the name; later entries with the same value are never
    // looked at.
    for (WORD i = 0; i < m->miResCount; ++i) {
        const WORD shift = NVModelWord500(m, m->miResList, i);
        if (shift < 16 && WORD(m->miBaseResY >> shift) == p->pvHtResolutionY) {
            const UINT id = NVResolutionNameId(shift, useEnhanced, m->miBaseResY);
            return id && NVUiString500(c, id, out20, 20) > 0;
        }
    }
    return FALSE;
}

// Finds the model's source-info row whose first word equals the devmode's default source. Rows are
// five words (10 bytes) apart. Row i's key is therefore word 5*i of the list, and its address is
// the record start plus the list offset plus 10*i. The result is null when the context, model or
// devmode is missing, or when no row matches.
const BYTE* NVSourceInfoRow(const NVUiContext500* c)
{
    if (!c || !c->modelRecord || !c->devmode)
        return nullptr;
    const NVModelInfo500* m = c->modelRecord;
    for (WORD i = 0; i < m->miSourceInfoCount; ++i)
        if (NVModelWord500(m, m->miSourceInfoList, 5u * i) == WORD(c->devmode->pub.dmDefaultSource))
            return reinterpret_cast<const BYTE*>(m) + m->miSourceInfoList + 10u * i;
    return nullptr;
}

// The stock white brush is a shared object, so it is not deleted after the fill.
void NVFillWhite(HDC dc, int left, int top, int width, int height)
{
    const RECT r = {left, top, left + width, top + height};
    FillRect(dc, &r, (HBRUSH)GetStockObject(WHITE_BRUSH));
}

// Copies the bitmap at its own size to the DC's origin. A resource that fails to load draws
// nothing.
void NVDrawBitmap(HDC dc, HMODULE module, WORD id)
{
    HBITMAP bmp = LoadBitmapW((HINSTANCE)module, MAKEINTRESOURCEW(id));
    if (!bmp)
        return;
    BITMAP info = {};
    GetObjectW(bmp, sizeof info, &info);
    HDC mem = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(mem, bmp);
    BitBlt(dc, 0, 0, info.bmWidth, info.bmHeight, mem, 0, 0, SRCCOPY);
    // The memory DC's previous object is put back before the DC and bitmap are deleted, because a
    // bitmap still selected into a DC cannot be deleted.
    SelectObject(mem, old);
    DeleteDC(mem);
    DeleteObject(bmp);
}

// Copies an area the size of the item rectangle from the bitmap's top-left corner, with no
// scaling. The result is TRUE only when the control is in the table and its bitmap loads.
BOOL NVDrawOwnerBitmap(HWND, const NVUiContext500* c, const DRAWITEMSTRUCT* di)
{
    if (!c || !di)
        return FALSE;
    for (const OwnerBitmap& o : kOwnerBitmaps) {
        if (o.control != int(di->CtlID))
            continue;
        HBITMAP bmp = LoadBitmapW((HINSTANCE)c->uiResourceModule, MAKEINTRESOURCEW(o.bitmap));
        if (!bmp)
            return FALSE;
        HDC mem = CreateCompatibleDC(di->hDC);
        HGDIOBJ old = SelectObject(mem, bmp);
        const RECT& r = di->rcItem;
        BitBlt(di->hDC, r.left, r.top, r.right - r.left, r.bottom - r.top, mem, 0, 0, SRCCOPY);
        SelectObject(mem, old);
        DeleteDC(mem);
        DeleteObject(bmp);
        return TRUE;
    }
    return FALSE;
}

// Fills five preview indices: images[0] is the page base, [1] copies, [2] collation, [3] duplex
// and [4] staple, with -1 meaning none. Trace for portrait, fit, N-up code 1 order 4, rotate,
// duplex with binding side 1: base 16+10+1=27, copies 1, duplex 1+54+3=58.
int NVPreviewImages500(const Devmode500* dm, int images[5])
{
    const NVPrivate500& p = dm->priv;
    const bool portrait = dm->pub.dmOrientation != DMORIENT_LANDSCAPE;
    const bool fit = p.pvLayoutFlags & NV500_LAYOUT_FIT;
    int base = portrait ? (fit ? 16 : 2) : (fit ? 42 : 30);
    int copies = portrait ? 0 : 1;
    const bool nup = p.pvLayoutFlags & NV500_LAYOUT_NUP;
    if (nup && (p.pvNupCode == 1 || p.pvNupCode == 2)) {
        copies = portrait ? 1 : 0;
        base += p.pvNupOrder == 4 || p.pvNupOrder == 6 ? 10 : p.pvNupOrder == 5 ? 12 : 0;
    } else if (nup && p.pvNupCode == 3) {
        // For N-up code 3, orders 0 to 3 add 2, 4, 6 or 8 to the base; higher orders add nothing.
        base += p.pvNupOrder <= 3 ? 2 * (p.pvNupOrder + 1) : 0;
    }
    if (p.pvLayoutFlags & NV500_LAYOUT_ROTATE)
        base += 1;
    int duplex = -1, staple = -1;
    if (p.pvLayoutFlags & NV500_LAYOUT_DUPLEX) {
        duplex = p.pvBindingSide + (portrait ? 54 : 57);
        if (nup && (p.pvNupCode == 1 || p.pvNupCode == 2))
            duplex += portrait ? 3 : -3;
    }
    // The staple overlay appears only when stapling is on and the output bin is 306; any other bin
    // leaves -1.
    if ((p.pvOutputFlags & NV500_OUT_STAPLE) && p.pvOutputBin == 306) {
        staple = p.pvFinisherMode + (portrait ? 60 : 65);
        if (nup && p.pvNupCode == 1)
            staple += portrait ? 5 : -5;
    }
    images[0] = base;
    // The copies overlay is shown only for more than one copy, and collation is 0 or 2, never -1.
    images[1] = dm->pub.dmCopies > 1 ? copies : -1;
    images[2] = (p.pvPosterFlags & NV500_POSTER_COLLATE) ? 2 : 0;
    images[3] = duplex;
    images[4] = staple;
    return 5;
}

// A null struct and any other control ID return FALSE.
BOOL NVDrawPageItem500(HWND page, NVUiContext500* c, const DRAWITEMSTRUCT* di)
{
    if (!di)
        return FALSE;
    switch (di->CtlID) {
    case 10001: return NVDrawSettingsSummary(di->hDC, c, &di->rcItem);
    case 10002: return NVDrawOwnerBitmap(page, c, di);
    case 10000: return NVDrawSettingsPreview(page, di->hDC, c, &di->rcItem);
    default: return FALSE;
    }
}

// Gives each of the two preview list boxes one empty, selected item, so each box has an item to
// owner-draw.
void NVStartPagePictures500(HWND page)
{
    for (int id : {10000, 10001}) {
        NVListAdd500(page, id, (LPCWSTR)u"", 0);
        SendDlgItemMessageW(page, id, LB_SETCURSEL, 0, 0);
    }
}

// Every one of controls 10000 to 10002 takes the client height of control 10000, so the single
// item fills the box. The function always returns TRUE, even for other controls or a null struct.
BOOL NVMeasurePageItem500(HWND page, MEASUREITEMSTRUCT* mi)
{
    RECT r = {};
    GetClientRect(GetDlgItem(page, 10000), &r);
    if (mi && mi->CtlID >= 10000 && mi->CtlID <= 10002)
        mi->itemHeight = UINT(r.bottom - r.top);
    return TRUE;
}

// Paints up to five text rows into rc. The clip is narrowed to rc first and stays narrowed after
// the function returns. The result is 0 only for a missing DC, context, rectangle or devmode.
int NVDrawSettingsSummary(HDC dc, const NVUiContext500* c, const RECT* rc)
{
    if (!dc || !c || !rc || !c->devmode)
        return 0;
    const NVModelInfo500* m = c->modelRecord;
    const NVPrivate500& p = c->devmode->priv;
    IntersectClipRect(dc, rc->left, rc->top, rc->right, rc->bottom);
    FillRect(dc, rc, GetSysColorBrush(COLOR_WINDOW));
    TEXTMETRICW tm = {};
    GetTextMetricsW(dc, &tm);
    // Rows sit at y = 5 + k*(h+2); with h of 16, row 2 is at 41.
    const int h = tm.tmHeight + tm.tmExternalLeading + 1;
    // 1. The resolution.
    std::u16string line;
    // A single-resolution model prints its value as digits followed by "dpi", whatever the devmode
    // holds; a shift of 16 or more prints "0dpi".
    if (m->miResCount == 1) {
        char dpi[16];
        const WORD shift = NVModelWord500(m, m->miResList, 0);
        std::snprintf(dpi, sizeof dpi, "%ddpi", shift < 16 ? m->miBaseResY >> shift : 0);
        line.assign(dpi, dpi + std::strlen(dpi));
    } else {
        // Unlike NVGetResolutionName, the whole list is scanned and the last match wins. The
        // enhanced flag is bit 0 of the model's enhance list, not a devmode flag. When nothing
        // matches, the row stays empty.
        for (WORD i = 0; i < m->miResCount; ++i) {
            const WORD shift = NVModelWord500(m, m->miResList, i);
            if (shift < 16 && WORD(m->miBaseResY >> shift) == p.pvHtResolutionY) {
                const bool enhanced = NVModelWord500(m, m->miResEnhanceList, i) & 1;
                line = UiText(c, NVResolutionNameId(shift, enhanced, m->miBaseResY));
            }
        }
    }
    Text(dc, 5, 5, line);
    // 2. Halftoning.
    const UINT halftone = !(p.pvImageFlags & NV500_IMG_NO_TGX) ? 1010
                          : (p.pvImageFlags & NV500_IMG_NO_HALFTONE) ? 1016 : 1009;
    Text(dc, 5, h + 7, UiText(c, halftone));
    // 3. and 4. The resolution and toner options the model has.
    if ((m->miFlags84 & NV500_F84_RI) && p.pvHtResolutionY != 1200)
        Text(dc, 5, 2 * h + 9, UiText(c, 1027) + UiText(c, (p.pvImageFlags & NV500_IMG_ZENTRIM) ? 1029 : 1030));
    if (m->miFlags84 & NV500_F84_SN)
        Text(dc, 5, 3 * h + 11, UiText(c, 1028) + UiText(c, (p.pvImageFlags & NV500_IMG_TONER_SAVE) ? 1029 : 1030));
    // 5. The watermark's name.
    if ((p.pvLayoutFlags & NV500_LAYOUT_STAMP) && c->tagHandle && c->tag.GetSubName) {
        char name[MAX_PATH] = {};
        if (c->tag.GetSubName(c->tagHandle, p.pvStamp.wStampID, name, NV500_TAG_KIND_STAMP) != -1)
            TextOutA(dc, 5, 4 * h + 13, name, int(strnlen(name, MAX_PATH - 1)));
    }
    return 1;
}
