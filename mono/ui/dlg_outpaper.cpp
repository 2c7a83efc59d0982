// The output paper dialog of the fit-to-output-paper setting: the document
// is printed on the chosen paper and scaled to it. A choice the staple,
// offset-stacking or output-tray rules refuse is taken back.
#include "dlg500.h"

namespace {

// The same slot number goes to NVDlgStart500 and to both NVDlgEnd500 calls.
const WORD kSlot = 15;
// Passed to NVDlgDefault500 for every message that the switch below does not handle.
const DWORD kHelpIds[] = {15600, 3601, 15601, 3602, 15602, 3603, 1, 1007, 2, 1008, 0, 0};

// The devmode as the dialog found it, for Cancel when the opener kept no copy.
struct OutState {
    Devmode500 opened;
};

// Every question and warning here uses caption 9000. Only the text id and the buttons change.
int Ask(HWND d, NVUiContext500* c, UINT text, UINT type)
{
    return NVDlgMessage500(d, c, 9000, text, type);
}

// Puts the previous output paper back and shows the list again.
void Undo(HWND d, NVUiContext500* c, SHORT old)
{
    c->devmode->priv.pvOutputPaper = old;
    MakeOutputPaperList500(d, c);
}

// The chosen paper is written to the devmode at once, and then the rules are checked in order. The
// staple and finisher conflicts can be resolved by dropping that setting, while the bin rules only
// refuse. Undo restores just the paper, so the fit flag set below stays set.
void OnChange(HWND d, NVUiContext500* c)
{
    Devmode500* dm = c->devmode;
    NVPrivate500& p = dm->priv;
    const int row = NVComboCur500(d, 15602);
    // With no row selected, nothing changes.
    if (row < 0)
        return;
    const SHORT old = p.pvOutputPaper;
    p.pvOutputPaper = SHORT(NVComboData500(d, 15602, row));
    p.pvLayoutFlags |= NV500_LAYOUT_FIT;
    if ((p.pvOutputFlags & NV500_OUT_STAPLE) && NVFeatureCheck(c, dm, 10)) {
        if (Ask(d, c, 9048, MB_YESNO | MB_ICONEXCLAMATION) != IDYES)
            return Undo(d, c, old);
        p.pvOutputFlags &= BYTE(~NV500_OUT_STAPLE);
        c->pageStaleFlags |= 0x0002;
    }
    if (NVCheckStapleConflict(d, c, dm)) {
        if (Ask(d, c, 9049, MB_YESNO) != IDYES)
            return Undo(d, c, old);
        p.pvFinisherMode = 0;
        c->pageStaleFlags |= 0x0002;
    }
    const WORD bin = p.pvOutputBin;
    // Under feature 1 only bins 300, 301 and 306 are allowed, and even they are refused while
    // offset stacking is on.
    if (NVFeatureCheck(c, dm, 1)) {
        const bool frontBins = bin == 300 || bin == 301 || bin == 306;
        if (frontBins && (p.pvOutputFlags & NV500_OUT_OFFSET_STACK)) {
            Ask(d, c, 9036, MB_OK | MB_ICONEXCLAMATION);
            return Undo(d, c, old);
        }
        if (!frontBins) {
            Ask(d, c, 9027, MB_OK);
            return Undo(d, c, old);
        }
    }
    if (NVFeatureCheck(c, dm, 10) && bin == 306) {
        Ask(d, c, 9027, MB_OK);
        return Undo(d, c, old);
    }
}

// Forces fit instead of zoom and derives the zoom in percent from the two paper sizes. Example:
// output width 2100 on document width 1480 gives 210000 / 1480 = 141, truncated. The DWORD keeps
// 2100 * 100 from overflowing a WORD. If either size is unknown or zero, the old zoom values stay.
void OnOk(HWND d, NVUiContext500* c)
{
    NVPrivate500& p = c->devmode->priv;
    p.pvLayoutFlags = WORD((p.pvLayoutFlags & ~NV500_LAYOUT_ZOOM) | NV500_LAYOUT_FIT);
    WORD ow = 0, ol = 0, dw = 0, dl = 0;
    if (NVGetPaperSize(WORD(p.pvOutputPaper), c->paperList, &ow, &ol) &&
        NVGetPaperSize(WORD(c->devmode->pub.dmPaperSize), c->paperList, &dw, &dl) && dw && dl) {
        p.pvZoomX = WORD(DWORD(ow) * 100 / dw);
        p.pvZoomY = WORD(DWORD(ol) * 100 / dl);
    }
    c->pageStaleFlags |= 0x0003;
}

} // namespace

// Item data is the form index, and entries flagged out of range are skipped. When the current
// output paper is not listed, the first listed row is selected and written back. With an empty
// list the devmode is left unchanged. Returns the number of rows.
int MakeOutputPaperList500(HWND d, NVUiContext500* c)
{
    SendDlgItemMessageW(d, 15602, CB_RESETCONTENT, 0, 0);
    int first = -1;
    for (WORD i = 0; c->paperList && i < c->paperList->count; ++i) {
        const NVPaperEntry500& e = c->paperList->entries[i];
        if (e.flags & NV500_PAPER_OUT_OF_RANGE)
            continue;
        WCHAR name[33] = {};
        // 64 bytes fill the first 32 characters, so the zeroed 33rd character always ends the
        // name.
        NVCopyMem(name, e.name, 64);
        NVComboAdd500(d, 15602, name, e.formIndex);
        if (first < 0)
            first = e.formIndex;
    }
    NVPrivate500& p = c->devmode->priv;
    if (NVComboSelectData500(d, 15602, WORD(p.pvOutputPaper)) < 0 && first >= 0) {
        SendDlgItemMessageW(d, 15602, CB_SETCURSEL, 0, 0);
        p.pvOutputPaper = SHORT(first);
    }
    return (int)SendDlgItemMessageW(d, 15602, CB_GETCOUNT, 0, 0);
}

INT_PTR CALLBACK fnOutPaperDialog(HWND d, UINT msg, WPARAM wParam, LPARAM lParam)
{
    NVUiContext500* c = NVDlgContext500(d, msg, lParam);
    if (!c)
        return FALSE;
    switch (msg) {
    case WM_INITDIALOG: {
        auto* s = new OutState;
        NVCopyMem(&s->opened, c->devmode, NV500_DEVMODE_SIZE);
        NVDlgKeepState500(d, s);
        SetWindowLongW(d, GWL_EXSTYLE, GetWindowLongW(d, GWL_EXSTYLE) | WS_EX_CONTEXTHELP);
        MakeOutputPaperList500(d, c);
        NVDlgStart500(d, c, kSlot);
        return TRUE;
    }
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case 15602:
            if (HIWORD(wParam) == CBN_SELCHANGE)
                OnChange(d, c);
            return TRUE;
        case IDOK:
            OnOk(d, c);
            NVDlgEnd500<OutState>(d, c, kSlot, 1);
            return TRUE;
        case IDCANCEL:
            // When the opener forbids going back, Cancel shows a message and the dialog stays
            // open.
            if (!(c->flags & NV500_CTX_CREATED)) {
                NVDlgMessage500(d, c, 9500, 9506, MB_OK);
                return TRUE;
            }
            // The devmode as it was when the dialog opened, the selection
            // tests' changes included.
            NVCopyMem(c->devmode, c->savedDevmode ? c->savedDevmode : &NVDlgState500<OutState>(d)->opened,
                      NV500_DEVMODE_SIZE);
            c->pageStaleFlags |= 0x0001;
            NVDlgEnd500<OutState>(d, c, kSlot, 0);
            return TRUE;
        default:
            return FALSE;
        }
    default:
        return NVDlgDefault500(d, c, msg, wParam, lParam, kHelpIds);
    }
}

// The created flag follows allowCancel only while the dialog runs, and then the caller's own bit
// is put back. Returns TRUE only for result 1, which is what OK ends with.
BOOL NVOpenOutputPaperDialog(HWND parent, NVUiContext500* c, BOOL allowCancel)
{
    if (!c)
        return FALSE;
    const DWORD kept = c->flags & NV500_CTX_CREATED;
    if (allowCancel)
        c->flags |= NV500_CTX_CREATED;
    else
        c->flags &= ~DWORD(NV500_CTX_CREATED);
    const INT_PTR r = NVDialog500(parent, c, NV500_DLG_OUTPAPER, &fnOutPaperDialog, (LPARAM)c);
    c->flags = (c->flags & ~DWORD(NV500_CTX_CREATED)) | kept;
    return r == 1;
}
