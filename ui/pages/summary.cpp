// The settings summary of the document pages: a picture of the page
// (control 10000) and a few lines of the main settings (control 10001),
// both owner-drawn lists of one empty item; and the illustration bitmaps of
// owner-drawn buttons.
#include <algorithm>
#include <cstring>
#include "common/overlay.h"
#include "common/helpers.h"
#include "services.h"

namespace {

// Paper and Output return the image lists that MakeCommonImageList stores in ui as untyped
// handles; either one is null when that list could not be made.
typedef int (*NVGetFormListNumProc)();
typedef int (*NVGetFormListProc)(HWND, DWORD, LONG, DWORD, DWORD*, DWORD*, char (*)[25]);

HIMAGELIST Paper(const UiData* ui) { return (HIMAGELIST)ui->hImgPaper; }
HIMAGELIST Output(const UiData* ui) { return (HIMAGELIST)ui->hImgOutput; }

// Adds a bitmap with white as its transparent colour; a missing bitmap
// adds a blank image so that the images keep their numbers.
void AddBitmap(HIMAGELIST list, WORD id, int cx, int cy) {
    // ImageList_AddMasked copies the pixels into the list, so the bitmap is deleted right after it
    // is added.
    HBITMAP bm = LoadBitmapW(NVUiModule(), MAKEINTRESOURCEW(id));
    if (!bm)
        bm = CreateCompatibleBitmap(nullptr, cx, cy);
    ImageList_AddMasked(list, bm, RGB(255, 255, 255));
    DeleteObject(bm);
}

// Paints a row white before text goes into it, so a shorter text leaves nothing behind from an
// earlier paint.
void ClearLine(HDC hdc, int x, int y, int width, int height) {
    RECT rc = {x, y, x + width, y + height};
    FillRect(hdc, &rc, (HBRUSH)GetStockObject(WHITE_BRUSH));
}

// Clears the row, then draws the text from the left edge; a null or empty text leaves the row
// blank. The count given to TextOutW is half of NVWStrlen's result.
void Line(HDC hdc, int y, int width, int height, LPCWSTR text) {
    ClearLine(hdc, 0, y, width, height);
    if (text && *text)
        TextOutW(hdc, 0, y, text, int(NVWStrlen(text) / 2));
}

// Works like Line for multibyte text: the text is converted to a wide copy, which is freed with
// GlobalFree after drawing; an empty text or a failed conversion leaves the row blank.
void AnsiLine(HDC hdc, int y, int width, int height, LPCSTR text) {
    ClearLine(hdc, 0, y, width, height);
    if (LPWSTR wide = text && *text ? NVMultibyteToUnicode(text) : nullptr) {
        TextOutW(hdc, 0, y, wide, int(NVWStrlen(wide) / 2));
        GlobalFree(wide);
    }
}

// The row pitch of both summary lists is font height plus external leading plus one pixel, e.g. 16
// + 0 + 1 = 17.
int LineHeight(HDC hdc) {
    TEXTMETRICW tm = {};
    GetTextMetricsW(hdc, &tm);
    return tm.tmHeight + tm.tmExternalLeading + 1;
}

// Is false without device properties; otherwise true when their memory reaches the model's
// dwCollateMemory or the hard-disk flag is set.
bool HasCollateMemory(const UiData* ui) {
    const NVDeviceProperty* p = ui->pDevProp;
    if (!p)
        return false;
    return p->Memory >= ui->pModel->dwCollateMemory || (p->Flags & NVPROP_FLAG_HARDDISK);
}

}  // namespace

// Builds the two shared image lists and keeps any list that already exists. The paper list holds
// 70 images from ids 30100 to 30169, so image n is bitmap 30100 + n. The output list holds four
// images, from 30200 to 30203.
BOOL MakeCommonImageList(UiData* ui) {
    if (ui->hImgPaper && ui->hImgOutput)
        return TRUE;
    // Failing to make a list is not an error: drawing with it draws nothing.
    if (!ui->hImgPaper) {
        HIMAGELIST l = ImageList_Create(88, 88, ILC_COLOR4 | ILC_MASK, 70, 0);
        if (l) {
            // DrawCommonLstImage sets the background colour again before each paint, so a later
            // change of the window colour is followed.
            ImageList_SetBkColor(l, GetSysColor(COLOR_WINDOW));
            for (WORD id = 30100; id <= 30169; ++id)
                AddBitmap(l, id, 88, 88);
        }
        ui->hImgPaper = l;
    }
    if (!ui->hImgOutput) {
        HIMAGELIST l = ImageList_Create(85, 26, ILC_COLOR4 | ILC_MASK, 70, 0);
        if (l) {
            ImageList_SetBkColor(l, GetSysColor(COLOR_WINDOW));
            for (WORD id = 30200; id <= 30203; ++id)
                AddBitmap(l, id, 85, 26);
        }
        ui->hImgOutput = l;
    }
    return TRUE;
}

// Paints the page picture: a base paper image, then overlays for copies, duplex and staple at the
// same spot, then the output image below it, and three text rows along the top. Returns FALSE when
// a duplex or staple marker is asked for with an orientation other than 1 or 2, but still draws
// everything else.
BOOL DrawCommonLstImage(HDC hdc, UiData* ui, int left, int top, int right, int bottom) {
    const DEVMODEW* dm = ui->pDevmode;
    const NVPrivate* p = NVPriv(dm);
    // Clipping to the item keeps the overlays and the text inside the list's client area.
    IntersectClipRect(hdc, left, top, right, bottom);
    RECT rc = {left, top, right, bottom};
    FillRect(hdc, &rc, GetSysColorBrush(COLOR_WINDOW));
    ImageList_SetBkColor(Paper(ui), GetSysColor(COLOR_WINDOW));
    ImageList_SetBkColor(Output(ui), GetSysColor(COLOR_WINDOW));
    // The 88-pixel image is centred using the right and bottom edges, with left and top taken as
    // 0, as GetClientRect gives them; the extra 3 pixels move it down. A 200 by 200 item puts it
    // at (56, 59).
    const int x = (right - 88) / 2, y = (bottom - 88) / 2 + 3;
    const int lineHeight = LineHeight(hdc);
    const bool portrait = dm->dmOrientation == DMORIENT_PORTRAIT;
    // The base image is 2 for portrait and 30 for landscape. Before any N-up change, the copies
    // overlay is image 0 for portrait and 1 for landscape.
    int paper = portrait ? 2 : 30, copies = portrait ? 0 : 1;
    const int factor = portrait ? 2 : 1;
    const bool zoom = (p->OptionFlags & NVOPT_ZOOMPAPER) != 0;
    const bool layout = (p->LayoutFlags & NVLAYOUT_NUP) != 0;
    // Zoom moves the base image by 14 in portrait (factor 2) and by 12 in landscape, e.g. portrait
    // 2 becomes 16 and landscape 30 becomes 42.
    if (zoom)
        paper += factor * 2 + 10;
    if (layout) {
        // N-up kinds 1 and 2 swap the copies overlay (portrait 0 to 1, landscape 1 to 0), and
        // orders 4, 5 and 6 add 10, 12 and 10 to the base image. Kind 3 with an order of at most 3
        // adds 2 + 2 × order, so order 3 adds 8.
        if (p->NupKind == 1 || p->NupKind == 2) {
            copies += portrait ? 1 : -1;
            if (p->NupOrder == 4 || p->NupOrder == 6)
                paper += 10;
            else if (p->NupOrder == 5)
                paper += 12;
        } else if (p->NupKind == 3 && p->NupOrder <= 3) {
            paper += 2 + 2 * p->NupOrder;
        }
    }
    // Upside-down printing uses the next image, e.g. portrait with zoom goes from 16 to 17.
    if (p->UpsideDown)
        paper += 1;
    int output = 0;
    // The output image becomes 2 instead of 0 only when the model flag, enough collate memory and
    // Collate == 1 all hold.
    if ((ui->pModel->wModelFlags2 & 0x0040) && HasCollateMemory(ui) && p->Collate == 1)
        output = 2;
    ImageList_Draw(Paper(ui), paper, hdc, x, y, ILD_TRANSPARENT);
    if (dm->dmCopies > 1)
        ImageList_Draw(Paper(ui), copies, hdc, x, y, ILD_TRANSPARENT);
    BOOL result = TRUE;
    if (p->LayoutFlags & NVLAYOUT_DUPLEX) {
        if (dm->dmOrientation != 1 && dm->dmOrientation != 2) {
            result = FALSE;
        } else {
            // Duplex markers start at 54 + binding in portrait and 57 + binding in landscape. N-up
            // kinds 1 and 2 move them by +3 in portrait and −3 in landscape, so portrait N-up with
            // binding 1 draws 58.
            int marker = (2 - factor) * 3 + p->DuplexBinding + 54;
            if (layout && (p->NupKind == 1 || p->NupKind == 2))
                marker += portrait ? 3 : -3;
            ImageList_Draw(Paper(ui), marker, hdc, x, y, ILD_TRANSPARENT);
        }
    }
    // The staple marker is drawn only when stapling is set and the output tray is 10.
    if ((p->LayoutFlags & NVLAYOUT_STAPLE) && p->OutputTray == 10) {
        if (dm->dmOrientation != 1 && dm->dmOrientation != 2) {
            result = FALSE;
        } else {
            // Staple markers start at 60 + position in portrait and 65 + position in landscape.
            // Only N-up kind 1 moves them, by ±5, so landscape N-up with position 2 draws 62.
            int marker = (2 - factor) * 5 + p->StaplePosition + 60;
            if (layout && p->NupKind == 1)
                marker += portrait ? 5 : -5;
            ImageList_Draw(Paper(ui), marker, hdc, x, y, ILD_TRANSPARENT);
        }
    }
    // The 26-pixel output image sits 91 pixels below the paper image's top, which is 3 pixels
    // under its 88-pixel height.
    ImageList_Draw(Output(ui), output, hdc, x, y + 91, ILD_TRANSPARENT);
    const int width = right - left;
    // dmFormName holds 32 characters with no guaranteed terminator, so the extra zeroed character
    // of form ends the text.
    WCHAR form[33] = {};
    std::memcpy(form, dm->dmFormName, sizeof dm->dmFormName);
    Line(hdc, 0, width, lineHeight, form);
    // Without zoom, the two rows under the form name are cleared so that text from an earlier
    // zoomed paint does not stay.
    if (!zoom) {
        ClearLine(hdc, 0, lineHeight, width, lineHeight);
        ClearLine(hdc, 0, 2 * lineHeight, width, lineHeight);
    } else {
        WCHAR v[32] = {}, text[64] = {};
        NVUiString(ui, 1014, v, 32);
        // The ratio is held between 50 and 200, so 30 shows as 50% and 250 as 200%. The row reads
        // the 1014 label followed by the number.
        const int ratio = std::clamp(GetSQRT(int(p->ZoomPercent), int(p->ZoomPercentY)), 50, 200);
        wsprintfW(text, u" %s %d%%", v, ratio);
        Line(hdc, lineHeight, width, lineHeight, text);
        WCHAR name[34] = {};
        std::memcpy(name, p->ZoomPaperName, sizeof p->ZoomPaperName);
        // Whatever ZoomPaperName holds, the shown name stops after 32 characters.
        name[32] = 0;
        Line(hdc, 2 * lineHeight, width, lineHeight, name);
    }
    return result;
}

// Maps the print quality to the id of its resolution label, or returns 0 when there is none.
// Quality −4, −3 and −2 take the full, half and quarter of wResX, and only 300, 600 and 1200 dots
// have a column. Example: wResX 1200 with quality −3 gives 600, column 1, id 1061, or 1071 when
// all four flag tests of the second row pass.
UINT _GetResoStringID(const NVModelInfo* model, const DEVMODEW* dm) {
    const NVPrivate* p = NVPriv(dm);
    DWORD dots = 0;
    switch (dm->dmPrintQuality) {
    case -4: dots = model->wResX; break;
    case -3: dots = model->wResX / 2; break;
    case -2: dots = model->wResX / 4; break;
    default: return 0;
    }
    int column = 0;
    switch (dots) {
    case 300: column = 0; break;
    case 600: column = 1; break;
    case 1200: column = 2; break;
    default: return 0;
    }
    const bool classRow = (model->wModelFlags1 & 0x4000) && (p->OptionFlags & 0x0020) &&
                          !(p->OptionFlags & 0x0002) && (p->PrintFlags & 0x0002);
    static const UINT ids[2][3] = {{1060, 1061, 1062}, {1070, 1071, 1072}};
    return ids[classRow ? 1 : 0][column];
}

// Copies the overlay form name for formId into name, taking the list from the overlay engine
// module; name needs at least 25 bytes. Returns FALSE with name empty when the module fails to
// load, lacks either function, reports no forms, allocation fails, or the list call does not
// return 1.
BOOL _GetFormName(HANDLE hPrinter, LONG formId, LPSTR name) {
    if (!name)
        return FALSE;
    name[0] = 0;
    // A negative id is looked up as id 0.
    if (formId < 0)
        formId = 0;
    HMODULE engine = _LoadDLL(hPrinter, NVGen().overlayEngine);
    // Handle values below 33 are treated as a failed load.
    if ((UINT_PTR)engine < 33)
        return FALSE;
    BOOL ok = FALSE;
    auto count = (NVGetFormListNumProc)(void*)GetProcAddress(engine, "NVGetFormListNum");
    auto list = (NVGetFormListProc)(void*)GetProcAddress(engine, "NVGetFormList");
    const int n = count && list ? count() : 0;
    if (n > 0) {
        DWORD* ids = (DWORD*)GlobalAlloc(GPTR, DWORD(n) * 4);
        auto* names = (char(*)[25])GlobalAlloc(GPTR, DWORD(n) * 25);
        DWORD got = 0;
        // Asks for entries 0 to n − 1 in a single call, filling the ids and the 25-character name
        // slots side by side.
        if (ids && names && list(nullptr, 0, n - 1, 0, &got, ids, names) == 1) {
            // When no id matches, the first entry's name is used.
            int at = 0;
            for (int i = 0; i < n; ++i)
                if (ids[i] == DWORD(formId)) {
                    at = i;
                    break;
                }
            // At most 24 bytes are copied and the 25th ends the text, so a 30-character name shows
            // only its first 24.
            std::memcpy(name, names[at], 24);
            name[24] = 0;
            ok = TRUE;
        }
        if (ids)
            GlobalFree(ids);
        if (names)
            GlobalFree(names);
    }
    // The module is released on every path after a successful load, whether or not a name was
    // found.
    _FreeDLL(engine);
    return ok;
}

// Draws the text rows from top to bottom, each LineHeight high: resolution, graphic mode, Zentrim,
// toner save, watermark name and overlay form name. y carries the next row's top, including
// through onOff. Returns FALSE when the resolution has no label, and then no later row is drawn.
BOOL DrawCommonLstState(HDC hdc, UiData* ui, int left, int top, int right, int bottom) {
    const DEVMODEW* dm = ui->pDevmode;
    const NVPrivate* p = NVPriv(dm);
    const NVModelInfo* m = ui->pModel;
    const int width = right - left, h = LineHeight(hdc);
    (void)top;
    (void)bottom;
    int y = 0;
    WCHAR text[128] = {};
    // 1. resolution
    if (m->resolutions.count == 1) {
        const NVResolutionEntry* e = NVModelTable<NVResolutionEntry>(m, m->resolutions);
        wsprintfW(text, u"%ddpi", int(e->wDpi));
    } else {
        const UINT id = _GetResoStringID(m, dm);
        if (!id)
            return FALSE;
        NVUiString(ui, id, text, 128);
    }
    Line(hdc, y, width, h, text);
    y += h;
    // 2. graphic mode
    const UINT mode = (p->OptionFlags & (0x0002 | 0x0800)) ? 1016 : (p->OptionFlags & 0x0020) ? 1010 : 1009;
    NVUiString(ui, mode, text, 128);
    Line(hdc, y, width, h, text);
    y += h;
    // Draws one row as the label followed by the on (1029) or off (1030) string, then moves y down
    // one row.
    auto onOff = [&](UINT label, bool on) {
        WCHAR a[64] = {}, b[32] = {};
        NVUiString(ui, label, a, 64);
        NVUiString(ui, on ? 1029 : 1030, b, 32);
        std::u16string s = std::u16string(a) + b;
        Line(hdc, y, width, h, (LPCWSTR)s.c_str());
        y += h;
    };
    // 3. Zentrim, left empty where True 1200 dpi is chosen on a model that ties them
    if ((m->wModelFlags3 & 0x0080) && m->wResX == 1200 && dm->dmPrintQuality == -4) {
        // The empty row still takes its height, so the rows below keep their places.
        ClearLine(hdc, 0, y, width, h);
        y += h;
    } else {
        onOff(1027, (p->PrintFlags & 0x0002) != 0);
    }
    // 4. toner save
    onOff(1028, (p->PrintFlags & 0x0004) != 0);
    // 5. watermark
    ClearLine(hdc, 0, y, width, h);
    // The row was already cleared, so it stays blank when watermarks are off, no name function or
    // tag is set, or the name is empty.
    if ((p->StampFlags & 0x0100) && ui->pfnGetSubName && ui->hStampTag) {
        char name[64] = {};
        // Only 63 of the 64 bytes are offered, so the last zero always ends the name.
        ui->pfnGetSubName(ui->hStampTag, p->StampMark.Id, name, sizeof name - 1, NVTAG_KIND_WATERMARK);
        AnsiLine(hdc, y, width, h, name);
    }
    y += h;
    // 6. overlay
    ClearLine(hdc, 0, y, width, h);
    // Only OverlayOn == 1 shows a name; since the row is already cleared, a failed lookup leaves
    // it blank.
    if (p->OverlayOn == 1) {
        char name[32] = {};
        if (_GetFormName(ui->hPrinter, p->OverlayForm, name))
            AnsiLine(hdc, y, width, h, name);
    }
    return TRUE;
}

// Copies the bitmap mapped to the control id in wParam onto the item rectangle, without scaling.
// Returns TRUE in every case, including a null item, a control not in the table, or a bitmap that
// fails to load.
BOOL ShowDlgBitmap(HWND, WPARAM wParam, const DRAWITEMSTRUCT* item) {
    static const std::pair<UINT, WORD> kMap[] = {
        {10002, 3001},  {15018, 30303}, {15019, 30302}, {15020, 30300}, {15021, 30301}, {15112, 30400},
        {15113, 30401}, {15114, 30402}, {15115, 30403}, {15116, 30405}, {15117, 30404}, {15118, 30406},
    };
    if (!item)
        return TRUE;
    WORD bitmap = 0;
    for (auto [control, id] : kMap)
        if (control == UINT(wParam))
            bitmap = id;
    if (!bitmap)
        return TRUE;
    HBITMAP bm = LoadBitmapW(NVUiModule(), MAKEINTRESOURCEW(bitmap));
    if (!bm)
        return TRUE;
    HDC src = CreateCompatibleDC(item->hDC);
    HGDIOBJ old = SelectObject(src, bm);
    BitBlt(item->hDC, item->rcItem.left, item->rcItem.top, item->rcItem.right - item->rcItem.left,
           item->rcItem.bottom - item->rcItem.top, src, 0, 0, SRCCOPY);
    // The old bitmap is selected back before the DC and the bitmap are deleted, because a bitmap
    // still selected into a DC cannot be deleted.
    SelectObject(src, old);
    DeleteDC(src);
    DeleteObject(bm);
    return TRUE;
}

// Each list holds a single item; selecting item 0 is the only step taken to refresh the picture,
// the text, or both.
void NVRefreshSummary(HWND hDlg, BOOL picture, BOOL text) {
    if (picture)
        SendDlgItemMessageW(hDlg, 10000, LB_SETCURSEL, 0, 0);
    if (text)
        SendDlgItemMessageW(hDlg, 10001, LB_SETCURSEL, 0, 0);
}

// Gives the item of controls 10000 to 10002 the client height of list 10000. Other controls get
// FALSE and keep their own measure.
BOOL NVSummaryMeasure(HWND hDlg, MEASUREITEMSTRUCT* item) {
    if (!item || item->CtlID < 10000 || item->CtlID > 10002)
        return FALSE;
    RECT rc = {};
    GetClientRect(GetDlgItem(hDlg, 10000), &rc);
    item->itemHeight = UINT(rc.bottom - rc.top);
    return TRUE;
}

// Dispatches drawing by control and passes the control's whole client rectangle, not the item
// rectangle. Control 10002 reaches ShowDlgBitmap with its own id as wParam, which maps to bitmap
// 3001. Null arguments and unknown controls return FALSE.
BOOL NVSummaryDraw(HWND hDlg, UiData* ui, const DRAWITEMSTRUCT* item) {
    if (!item || !ui)
        return FALSE;
    RECT rc = {};
    GetClientRect(item->hwndItem, &rc);
    switch (item->CtlID) {
    case 10000: return DrawCommonLstImage(item->hDC, ui, rc.left, rc.top, rc.right, rc.bottom);
    case 10001: return DrawCommonLstState(item->hDC, ui, rc.left, rc.top, rc.right, rc.bottom);
    case 10002: return ShowDlgBitmap(hDlg, item->CtlID, item);
    default: return FALSE;
    }
}
