// The Overlay page of the document sheet: print the job over a stored form
// or make a form of it, through the form module (module kind 24); and the
// overlay page-info record that describes the job's page to that module.
#include <cstring>
#include <string>
#include <vector>
#include "pages500.h"

namespace {

// Control ids of the overlay page.
enum : int {
    OV_ON = 10300, OV_GROUP = 10301, OV_LABEL = 10302, OV_FORMS = 10303, OV_PRINT = 10304, OV_DETAILS = 10305,
    OV_CREATE = 10306, OV_CREATE_SETTINGS = 10307, OV_EDIT = 10308,
};

// Control id and help topic pairs, ended by 0, used by NVDlgHelp500.
const DWORD kOverlayHelp[] = {10300, 1300, 10301, 1300, 10302, 1300, 10303, 1300, 10304, 1300,
                              10305, 1300, 10306, 1300, 10307, 1300, 10308, 1300, 0};

// Signatures of the form-module entry points held in c->form and called through Entry.
typedef int (*FormListNumProc)();
typedef int (*FormListProc)(HWND, DWORD, LONG, DWORD, DWORD*, DWORD*, char (*)[25]);
typedef int (*DetailsProc)(HWND, NVOverlayPageInfo*, WORD, LPCSTR, LPCSTR, LPCSTR, LONG*);
typedef int (*CreateProc)(HWND, NVOverlayPageInfo*, LPCSTR, LPCSTR, LONG*, WORD*, WORD*);
typedef int (*EditProc)(HWND, NVOverlayPageInfo*, LPCSTR, LPCSTR, LONG*);
typedef int (*ServiceProc)();
typedef int (*ConfirmProc)(HWND, NVOverlayPageInfo*, LPCSTR, LPCSTR, LONG, WORD);

// Converts a FARPROC to the wanted function type by way of void*.
template <typename F>
F Entry(FARPROC p)
{
    return reinterpret_cast<F>(reinterpret_cast<void*>(p));
}

WORD HeldZoom(const NVPrivate500& p)
{
    // Takes the smaller of the two zooms and clamps it to 50-200. For example, zooms 30 and 120
    // give 50, and zooms 250 and 300 give 200.
    const WORD z = p.pvZoomX < p.pvZoomY ? p.pvZoomX : p.pvZoomY;
    return z < 50 ? 50 : z > 200 ? 200 : z;
}

// A paper of the record: its size, printable size, id and name. The
// document paper takes its size from the devmode; the output paper from
// the paper table when it is a model paper.
bool DescribePaper(const NVUiContext500* c, WORD form, bool document, NVOverlayPaper& out)
{
    // A form that is not in the paper list makes the whole description fail.
    const NVPaperEntry500* e = NVFindPaperEntry(c->paperList, form);
    if (!e)
        return false;
    const NVModelInfo500* m = c->modelRecord;
    // The paper table is used only for a real model paper, that is, an id that is neither zero nor
    // NV500_USER_PAPER.
    const NVPaperTableRow500* row =
        e->paperId && e->paperId != NV500_USER_PAPER ? NVFindPaperRow500(c->paperTable, e->paperId) : nullptr;
    if (row && m->miBaseResX && m->miBaseResY) {
        // The printable size is converted by multiplying by 254 and dividing by the base
        // resolution; for example, 4800 dots at 600 gives 2032. A zero resolution takes the else
        // branch, which avoids the division.
        out.PrintWidth = WORD(DWORD(row->printWidth) * 254 / m->miBaseResX);
        out.PrintLength = WORD(DWORD(row->printLength) * 254 / m->miBaseResY);
        out.PaperId = form;
        out.Width = document ? WORD(c->devmode->pub.dmPaperWidth) : WORD(row->width);
        out.Length = document ? WORD(c->devmode->pub.dmPaperLength) : row->length;
    } else {
        // Without a table row, the printable size comes from the entry's margins rectangle and the
        // paper is reported as a user paper.
        out.PrintWidth = WORD(e->right - e->left);
        out.PrintLength = WORD(e->bottom - e->top);
        out.PaperId = NV500_USER_PAPER;
        out.Width = document ? WORD(c->devmode->pub.dmPaperWidth) : WORD(e->width);
        out.Length = document ? WORD(c->devmode->pub.dmPaperLength) : WORD(e->length);
    }
    return true;
}

LPSTR PaperName(const NVUiContext500* c, WORD form, DWORD size)
{
    const NVPaperEntry500* e = NVFindPaperEntry(c->paperList, form);
    // The caller owns the buffer and frees it with NVFreeMem. The function returns nullptr when
    // the form is unknown or the allocation fails.
    LPSTR name = (LPSTR)NVAllocMem(size);
    if (!e || !name) {
        NVFreeMem(name);
        return nullptr;
    }
    WCHAR wide[33] = {};
    // The entry's name is copied into a zeroed 33-character buffer before conversion.
    std::memcpy(wide, e->name, sizeof e->name);
    // If the conversion fails, the allocated buffer is still returned without a name copied in.
    if (LPSTR ansi = NVWideToAnsi(wide)) {
        // At most size-1 bytes are copied.
        std::strncpy(name, ansi, size - 1);
        NVFreeMem(ansi);
    }
    return name;
}

// What a call to the form module needs besides the record: the printer's
// name and this library's path (and, for the details, the port).
struct FormCall {
    // ready is true only when the page info was built and both the printer name and the library
    // path were obtained. The destructor frees whatever was obtained, even when ready is false.
    NVOverlayPageInfo info = {};
    LPSTR printer = nullptr;
    LPSTR library = nullptr;
    bool ready = false;
    explicit FormCall(NVUiContext500* c)
    {
        // When the page info cannot be built, printer and library stay nullptr.
        if (!NVMakeOvlPageInfo(c, &info))
            return;
        printer = NVGetAnsiPrinterName(c->printer);
        library = NVGetUiModulePath(c->printer, c->modelRecord);
        ready = printer && library;
    }
    ~FormCall()
    {
        NVFreeOvlPageInfo(&info);
        NVFreeMem(printer);
        NVFreeMem(library);
    }
};

bool ServiceOffered(const NVUiContext500* c)
{
    // The service is on only when the entry point exists and returns exactly 1.
    return c->form.DriverFormService && Entry<ServiceProc>(c->form.DriverFormService)() == 1;
}

void InitOverlayCtrl(HWND page, NVUiContext500* c)
{
    NVPrivate500& p = c->devmode->priv;
    const bool service = ServiceOffered(c);
    // Without the service, job mode 2 (make a form) is lowered to 1.
    if (p.pvJobMode && !service)
        p.pvJobMode = 1;
    NVDlgCheck500(page, OV_ON, p.pvJobMode != 0);
    // The overlay check box can be used only when pvColorCopy is 2 or pvGraphicsMode is 2.
    NVDlgEnable500(page, OV_ON, p.pvColorCopy == 2 || p.pvGraphicsMode == 2);
    // The other controls need both the model's form-overlay support and a nonzero job mode.
    const bool on = c->modelRecord->miFormOverlay != 0 && p.pvJobMode != 0;
    for (int id : {OV_FORMS, OV_GROUP, OV_LABEL, OV_CREATE, OV_EDIT})
        NVDlgEnable500(page, id, on);
    NVDlgEnable500(page, OV_PRINT, on && service);
    // Details is disabled in mode 2, and create settings is disabled in mode 1.
    NVDlgEnable500(page, OV_DETAILS, on && p.pvJobMode != 2);
    NVDlgEnable500(page, OV_CREATE_SETTINGS, on && p.pvJobMode != 1);
    // Without the service, the print and create choices and their buttons are hidden.
    for (int id : {OV_PRINT, OV_CREATE, OV_CREATE_SETTINGS, OV_EDIT})
        NVDlgShow500(page, id, service);
    NVDlgCheck500(page, OV_PRINT, p.pvJobMode == 1);
    NVDlgCheck500(page, OV_CREATE, p.pvJobMode == 2);
}

void MakeFormNameCombo(HWND page, NVUiContext500* c)
{
    if (!c->form.GetFormListNum || !c->form.GetFormList)
        return;
    const int n = Entry<FormListNumProc>(c->form.GetFormListNum)();
    // A count outside 1-4096 leaves the combo box unchanged.
    if (n <= 0 || n > 4096)
        return;
    std::string names(size_t(n) * 25, '\0');
    std::vector<DWORD> ids(size_t(n), 0);
    // count goes in as the buffer's row count and comes back as the number of rows filled. The
    // loop is bounded by both values.
    DWORD count = DWORD(n);
    // If the list call fails, the old combo contents stay.
    if (!Entry<FormListProc>(c->form.GetFormList)(page, 0, n - 1, c->devmode->priv.pvFormId, &count, ids.data(),
                                                  (char(*)[25])names.data()))
        return;
    SendDlgItemMessageW(page, OV_FORMS, CB_RESETCONTENT, 0, 0);
    for (DWORD i = 0; i < count && i < DWORD(n); ++i) {
        // The names are 25-byte fields: at most 25 bytes are taken.
        char name[26] = {};
        std::memcpy(name, &names[25 * i], 25);
        LPWSTR wide = NVAnsiToWide(name);
        NVComboAdd500(page, OV_FORMS, wide ? wide : (LPCWSTR)u"", ids[i]);
        NVFreeMem(wide);
    }
    // The current form id is selected by its item data.
    NVComboSelectData500(page, OV_FORMS, c->devmode->priv.pvFormId);
}

void RedrawSummary(HWND page)
{
    // Repaints control 10001 so it shows the current settings.
    InvalidateRect(GetDlgItem(page, 10001), nullptr, FALSE);
}

void OnOverlayCheckClick(HWND page, NVUiContext500* c)
{
    NVPrivate500& p = c->devmode->priv;
    // A rotated layout is turned off with a warning before the overlay state changes.
    if (p.pvLayoutFlags & NV500_LAYOUT_ROTATE) {
        NVDlgMessage500(page, c, 9000, 9047, MB_OK | MB_ICONEXCLAMATION);
        p.pvLayoutFlags &= ~NV500_LAYOUT_ROTATE;
    }
    if (p.pvJobMode) {
        p.pvJobMode = 0;
    } else {
        // Turning the overlay on while pvGraphicsMode is 0, which is possible when pvColorCopy is
        // 2, forces graphics mode 2 and custom color. It also clears two image options and marks
        // stale bit 0x0002.
        if (p.pvGraphicsMode == 0) {
            NVDlgMessage500(page, c, 9000, 9044, MB_OK);
            p.pvImageMode = 0;
            p.pvOverlayOption2 = 0;
            p.pvGraphicsMode = 2;
            p.pvColorCustom = 1;
            c->pageStaleFlags |= 0x0002;
        }
        p.pvJobMode = 1;
    }
    // Bits 0x0003 of pageStaleFlags are set after every toggle.
    c->pageStaleFlags |= 0x0003;
    InitOverlayCtrl(page, c);
    RedrawSummary(page);
}

void OnFormDetailsPushed(HWND page, NVUiContext500* c)
{
    FormCall call(c);
    WCHAR port[33] = {};
    LPSTR ansiPort = NVGetPrinterString(c->printer, port, NV500_INFO_PORT) ? NVWideToAnsi(port) : nullptr;
    if (call.ready && ansiPort && c->form.FormDetailsDlg) {
        LONG id = LONG(c->devmode->priv.pvFormId);
        // The low byte comes from miCardSlots and the high byte from miByte89, with bits 0x1800
        // cleared. For example, 0x34 and 0x1F give 0x1F34, which becomes 0x0734.
        const WORD code = WORD(c->modelRecord->miCardSlots | c->modelRecord->miByte89 << 8) & ~0x1800;
        Entry<DetailsProc>(c->form.FormDetailsDlg)(page, &call.info, code, call.printer, call.library, ansiPort, &id);
        // The id is written back whatever the details call returns.
        c->devmode->priv.pvFormId = DWORD(id);
        RedrawSummary(page);
        MakeFormNameCombo(page, c);
    }
    // The port string is freed whether or not the dialog ran.
    NVFreeMem(ansiPort);
}

void OnFormCreatePushed(HWND page, NVUiContext500* c)
{
    FormCall call(c);
    if (!call.ready || !c->form.CreateFormDlg)
        return;
    NVPrivate500& p = c->devmode->priv;
    LONG id = LONG(p.pvFormId);
    // The form id, replace flag and option go in by pointer, and all three are stored back after
    // the call.
    WORD replace = p.pvFormReplace, option = p.pvOverlayOption;
    Entry<CreateProc>(c->form.CreateFormDlg)(page, &call.info, call.printer, call.library, &id, &replace, &option);
    p.pvFormId = DWORD(id);
    p.pvFormReplace = replace;
    p.pvOverlayOption = option;
    MakeFormNameCombo(page, c);
    RedrawSummary(page);
}

void OnFormEditPushed(HWND page, NVUiContext500* c)
{
    FormCall call(c);
    if (!call.ready || !c->form.EntryFormEditDlg)
        return;
    LONG id = LONG(c->devmode->priv.pvFormId);
    // The form id is stored and the list rebuilt only when the edit call returns nonzero.
    if (!Entry<EditProc>(c->form.EntryFormEditDlg)(page, &call.info, call.printer, call.library, &id))
        return;
    c->devmode->priv.pvFormId = DWORD(id);
    MakeFormNameCombo(page, c);
    RedrawSummary(page);
}

void OnOverlayApply(HWND page, NVUiContext500* c)
{
    // A job with the overlay on is confirmed at most once per context, because formConfirmed is
    // set on success.
    if (c->devmode->priv.pvJobMode && !c->formConfirmed) {
        if (!NVConfirmFormJob500(page, c)) {
            // PSNRET_INVALID_NOCHANGEPAGE keeps the sheet open on this page, and the page is not
            // marked as applied.
            SetWindowLongPtrW(page, DWLP_MSGRESULT, PSNRET_INVALID_NOCHANGEPAGE);
            return;
        }
    }
    c->documentSheetKind |= 0x08;
    NVPageApplied500(page, c, c->pageOverlay);
}

}  // namespace

BOOL NVMakeOvlPageInfo(NVUiContext500* c, NVOverlayPageInfo* info)
{
    if (!c || !info || !c->devmode)
        return FALSE;
    *info = {};
    const DEVMODEW& d = c->devmode->pub;
    const NVPrivate500& p = c->devmode->priv;
    if (d.dmOrientation == 1 || d.dmOrientation == 2)
        info->Orientation = WORD(d.dmOrientation);
    const WORD paper = WORD(d.dmPaperSize);
    if (!DescribePaper(c, paper, true, info->DocPaper))
        return FALSE;
    LPSTR name = PaperName(c, paper, NV_OVERLAY_NAME_SIZE);
    // At this point nothing has been allocated yet, so a failure simply returns.
    if (!name)
        return FALSE;
    NVOverlaySetPaperName(info->DocPaper, name);
    if (p.pvLayoutFlags & NV500_LAYOUT_NUP)
        info->LayoutMode = p.pvNupCode == 1 ? 2 : p.pvNupCode == 3 ? 4 : 0;
    info->Zoom = HeldZoom(p);
    LPSTR outName = nullptr;
    // With fit-to-paper set, the output paper is described from pvOutputPaper. If that paper is
    // unknown, outName stays nullptr and the record is freed below.
    if (p.pvLayoutFlags & NV500_LAYOUT_FIT) {
        const WORD out = WORD(p.pvOutputPaper);
        if (DescribePaper(c, out, false, info->OutPaper))
            outName = PaperName(c, out, NV_OVERLAY_NAME_SIZE);
    } else {
        info->OutPaper = info->DocPaper;
        // The copy's name address is cleared so the two papers never share one allocation. The
        // output name is then allocated on its own with MAX_PATH bytes.
        info->OutPaper.NameAddress = 0;
        outName = PaperName(c, paper, MAX_PATH);
    }
    if (!outName) {
        NVFreeOvlPageInfo(info);
        return FALSE;
    }
    NVOverlaySetPaperName(info->OutPaper, outName);
    info->Resolution = WORD(p.pvResolutionX);
    info->Const46 = 2;
    info->Const48 = d.dmColor == DMCOLOR_COLOR ? 1 : d.dmColor == DMCOLOR_MONOCHROME ? 2 : 0;
    info->FuncLevel = p.pvOverlayOption;
    info->ModelId = c->modelRecord->miModelId;
    // With color copy 2: graphics mode 0 gives 3, mode 2 gives 2, and any other mode gives 0. With
    // color copy 1: mode 0 gives 3, any mode other than 2 gives 0, and mode 2 gives 32 unless
    // NO_TGX is set, otherwise 16 unless NO_HALFTONE is set, otherwise 0. Any other color-copy
    // value leaves the flags at 0.
    if (p.pvColorCopy == 2)
        info->Flags = p.pvGraphicsMode == 0 ? 3 : p.pvGraphicsMode == 2 ? 2 : 0;
    else if (p.pvColorCopy == 1)
        info->Flags = p.pvGraphicsMode == 0 ? 3
                      : p.pvGraphicsMode != 2 ? 0
                      : !(p.pvImageFlags & NV500_IMG_NO_TGX) ? 32
                      : !(p.pvImageFlags & NV500_IMG_NO_HALFTONE) ? 16 : 0;
    return TRUE;
}

void NVFreeOvlPageInfo(NVOverlayPageInfo* info)
{
    if (!info)
        return;
    // A paper without a name is skipped, so a zeroed record frees nothing. The address is cleared
    // before the name is released.
    for (NVOverlayPaper* paper : {&info->DocPaper, &info->OutPaper})
        if (LPSTR name = NVOverlayPaperName(*paper)) {
            paper->NameAddress = 0;
            NVOverlayForgetPaperName(name);
            NVFreeMem(name);
        }
}

BOOL NVConfirmFormJob500(HWND page, NVUiContext500* c)
{
    FormCall call(c);
    // The confirmation fails when FormCall is not ready or when the entry point is absent.
    if (!call.ready || !c->form.SetFormConfirm)
        return FALSE;
    const NVPrivate500& p = c->devmode->priv;
    if (!Entry<ConfirmProc>(c->form.SetFormConfirm)(page, &call.info, call.printer, call.library, LONG(p.pvFormId),
                                                    p.pvJobMode))
        return FALSE;
    c->formConfirmed = 1;
    return TRUE;
}

INT_PTR CALLBACK fnOverlaySettingsPage(HWND page, UINT msg, WPARAM wParam, LPARAM lParam)
{
    NVUiContext500* c = NVPageContext500(page, msg, lParam);
    // The page also needs a devmode, because every handler below writes to its private part.
    if (!c || !c->devmode)
        return FALSE;
    switch (msg) {
    case WM_INITDIALOG:
        // Clearing these bits starts the page unapplied and not stale.
        c->documentSheetKind &= ~0x08u;
        c->pageStaleFlags &= ~0x0008;
        InitOverlayCtrl(page, c);
        MakeFormNameCombo(page, c);
        NVStartPagePictures500(page);
        NVDlgStart500(page, c, 6);
        return TRUE;
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case OV_ON:
            if (HIWORD(wParam) == BN_CLICKED)
                OnOverlayCheckClick(page, c);
            return TRUE;
        case OV_FORMS:
            if (HIWORD(wParam) == CBN_SELCHANGE) {
                const int row = NVComboCur500(page, OV_FORMS);
                // The form id is taken from the selected item's data. If there is no selection the
                // id is kept, but the summary is still repainted.
                if (row >= 0)
                    c->devmode->priv.pvFormId = DWORD(NVComboData500(page, OV_FORMS, row));
                RedrawSummary(page);
            }
            return TRUE;
        case OV_PRINT:
        case OV_CREATE:
            if (HIWORD(wParam) == BN_CLICKED) {
                // The print and create radios set job mode 1 or 2 directly.
                c->devmode->priv.pvJobMode = LOWORD(wParam) == OV_PRINT ? 1 : 2;
                InitOverlayCtrl(page, c);
            }
            return TRUE;
        case OV_DETAILS:
            if (HIWORD(wParam) == BN_CLICKED)
                OnFormDetailsPushed(page, c);
            return TRUE;
        case OV_CREATE_SETTINGS:
            if (HIWORD(wParam) == BN_CLICKED)
                OnFormCreatePushed(page, c);
            return TRUE;
        case OV_EDIT:
            if (HIWORD(wParam) == BN_CLICKED)
                OnFormEditPushed(page, c);
            return TRUE;
        }
        return FALSE;
    case WM_DRAWITEM: return NVDrawPageItem500(page, c, (const DRAWITEMSTRUCT*)lParam);
    case WM_MEASUREITEM: return NVMeasurePageItem500(page, (MEASUREITEMSTRUCT*)lParam);
    case WM_NOTIFY: {
        const NMHDR* n = (const NMHDR*)lParam;
        BOOL answer;
        if (NVPageCommonNotify500(page, c, n, 1300, &answer))
            return answer;
        switch (n->code) {
        case PSN_SETACTIVE:
            // The controls are refreshed on activation only when another page has marked bit
            // 0x0008.
            if (c->pageStaleFlags & 0x0008) {
                InitOverlayCtrl(page, c);
                c->pageStaleFlags &= ~0x0008;
            }
            SetWindowLongPtrW(page, DWLP_MSGRESULT, 0);
            return TRUE;
        case PSN_APPLY:
            NVQuitHelp(page, c);
            OnOverlayApply(page, c);
            return TRUE;
        }
        return FALSE;
    }
    case WM_HELP:
    case WM_CONTEXTMENU: return NVDlgHelp500(page, c, msg, wParam, lParam, kOverlayHelp);
    case WM_DESTROY: NVToolTipDestroy(6); return FALSE;
    }
    return FALSE;
}
