// The Layout page's duplex settings dialog (binding margins, start page)
// and print layout dialog (pages per sheet, order, frames, binding method).
// Each keeps its working values in its own state; OK writes them.
#include "dlg500.h"
#include "pages500.h"

namespace {

// ---- duplex settings ------------------------------------------------------------------------------
const WORD kDuplexSlot = 12;
// Pairs of control id and help topic, ended by 0, 0. IDOK (1) and IDCANCEL (2) have their own
// topics here.
const DWORD kDuplexHelp[] = {15300, 3301, 15301, 3302, 15302, 3303, 15303, 3305, 15304, 3306, 15305, 3307,
                             15306, 3308, 15307, 3309, 15308, 3311, 15309, 3312, 15310, 3313, 15311, 3314,
                             15312, 3315, 15313, 3316, 1,     1007, 2,     1008, 10004, 1005, 10005, 1006,
                             0,     0};

// Margins are the devmode values divided by 10, so 125 becomes 12 and OK writes back 120. fromBack
// mirrors bit 0x10 of pvPosterFlags, shown by radio 15313.
struct DuplexState {
    int front, back;
    BOOL fromBack;
};

void SetMargin(HWND d, int updown, int edit, int maxMm, int value)
{
    // The edit accepts at most three characters. The up-down control is its buddy, with a range
    // from 0 to maxMm.
    SendDlgItemMessageW(d, edit, EM_LIMITTEXT, 3, 0);
    SendDlgItemMessageW(d, updown, UDM_SETBUDDY, (WPARAM)GetDlgItem(d, edit), 0);
    SendDlgItemMessageW(d, updown, UDM_SETRANGE32, 0, maxMm);
    SendDlgItemMessageW(d, updown, UDM_SETPOS, 0, MAKELONG(short(value), 0));
}

int ReadMargin(HWND d, int updown)
{
    const LRESULT r = SendDlgItemMessageW(d, updown, UDM_GETPOS, 0, 0);
    // The position sits in the low word; casting to short keeps its sign.
    return short(LOWORD(r));
}

void SetIcon(HWND d, int id, NVUiContext500* c, WORD icon)
{
    // If the icon is missing, the static keeps the picture from its template.
    if (HICON h = LoadIconW((HINSTANCE)c->uiResourceModule, MAKEINTRESOURCEW(icon)))
        SendDlgItemMessageW(d, id, STM_SETICON, (WPARAM)h, 0);
}

// ---- print layout ---------------------------------------------------------------------------------
const WORD kLayoutSlot = 10;
// Same layout as kDuplexHelp: id and topic pairs ended by 0, 0.
const DWORD kLayoutHelp[] = {15100, 3101, 15101, 3102, 15102, 3103, 15103, 3104, 15104, 3105, 15105, 3106,
                             15106, 3107, 15112, 3113, 15113, 3114, 15114, 3115, 15107, 3108, 15108, 3109,
                             15109, 3110, 15110, 3111, 15117, 3118, 15115, 3116, 15116, 3117, 15118, 3119,
                             15111, 3112, 15119, 3120, 15120, 3121, 15121, 3122, 15122, 3123, 15123, 3124,
                             15124, 3125, 10000, 1001, 10001, 1002, 10002, 1003, 1,     1007, 2,     1008,
                             10005, 1006, 0,     0};

// code holds pvNupCode: 3 while 15102 is checked, 2 in binding-method mode, otherwise 1. order is
// 0-3 with code 3 and 4-6 otherwise. binding is 0-1 in portrait and 2-3 in landscape.
struct LayoutState {
    WORD code, order, binding;
    BOOL frame;
};

// Any orientation other than landscape counts as portrait.
bool Portrait(const NVUiContext500* c) { return c->devmode->pub.dmOrientation != DMORIENT_LANDSCAPE; }
bool DuplexOn(const NVUiContext500* c) { return (c->devmode->priv.pvLayoutFlags & NV500_LAYOUT_DUPLEX) != 0; }

void DisplayPagesGroup(HWND d, LayoutState* s)
{
    // Code 2 keeps 15101 checked and 15102 disabled, so binding-method mode cannot switch to
    // 15102.
    NVDlgEnable500(d, 15102, s->code != 2);
    NVDlgCheck500(d, 15101, s->code == 1 || s->code == 2);
    NVDlgCheck500(d, 15102, s->code == 3);
}

void DisplaySequenceGroup(HWND d, NVUiContext500* c, LayoutState* s)
{
    // Two sets of controls swap places here. With code 3 only the 15107-15110 set is shown and
    // usable, otherwise only the 15104-15106 set.
    const BOOL two = s->code != 3;
    for (int id : {15104, 15105, 15106, 15112, 15113, 15114}) {
        NVDlgShow500(d, id, two);
        NVDlgEnable500(d, id, two);
    }
    for (int id : {15107, 15108, 15109, 15110, 15115, 15116, 15117, 15118}) {
        NVDlgShow500(d, id, !two);
        NVDlgEnable500(d, id, !two);
    }
    if (!two) {
        for (int k = 0; k < 4; ++k)
            NVDlgCheck500(d, 15107 + k, s->order == k);
        return;
    }
    for (int k = 0; k < 3; ++k)
        NVDlgCheck500(d, 15104 + k, s->order == 4 + k);
    const bool portrait = Portrait(c);
    NVDlgEnable500(d, 15104, portrait);
    NVDlgEnable500(d, 15105, portrait);
    NVDlgEnable500(d, 15106, !portrait);
}

void DisplayOpenDirRadios(HWND d, NVUiContext500* c, LayoutState* s)
{
    const bool portrait = Portrait(c);
    NVDlgShow500(d, 15121, portrait);
    NVDlgShow500(d, 15122, portrait);
    NVDlgShow500(d, 15123, !portrait);
    NVDlgShow500(d, 15124, !portrait);
    if (portrait) {
        NVDlgCheck500(d, 15121, s->binding == 0);
        // In portrait, binding 0 checks 15121 and any other value checks 15122. In landscape, 2
        // checks 15123 and anything else checks 15124.
        NVDlgCheck500(d, 15122, s->binding != 0);
    } else {
        NVDlgCheck500(d, 15123, s->binding == 2);
        NVDlgCheck500(d, 15124, s->binding != 2);
    }
    const bool duplex = DuplexOn(c);
    NVDlgEnable500(d, 15119, duplex && (s->code == 1 || s->code == 2));
    // The group box and the visible pair of radios are usable only in code 2 with duplex set in
    // the devmode.
    const BOOL group = s->code == 2 && duplex;
    NVDlgEnable500(d, 15120, group);
    const int first = portrait ? 15121 : 15123;
    NVDlgEnable500(d, first, group);
    NVDlgEnable500(d, first + 1, group);
}

void DisplayOpenDirGroup(HWND d, NVUiContext500* c, LayoutState* s)
{
    // Models without the duplex flag lose controls 15119-15124 for the life of the dialog, so
    // every later call returns here.
    if (!(c->modelRecord->miFlags78 & NV500_F78_DUPLEX)) {
        for (int id = 15119; id <= 15124; ++id)
            NVDlgDestroy500(d, id);
        return;
    }
    if (Portrait(c)) {
        // binding is pulled into the current orientation's range. A landscape value of 2 seen in
        // portrait becomes 0, and a portrait value seen in landscape becomes 3.
        if (s->binding != 0 && s->binding != 1)
            s->binding = 0;
    } else if (s->binding != 2 && s->binding != 3) {
        s->binding = 3;
    }
    NVPrivate500& p = c->devmode->priv;
    // This writes the devmode at once, using its own stored N-up binding rather than the unsaved
    // state.
    if ((p.pvLayoutFlags & NV500_LAYOUT_NUP) && p.pvNupCode == 2)
        p.pvBindingSide = NVBindingOfNup500(p.pvNupBinding);
    NVDlgCheck500(d, 15119, s->code == 2);
    NVDlgEnable500(d, 15119, s->code != 3 && DuplexOn(c));
    DisplayOpenDirRadios(d, c, s);
}

void OnPagesRadioClick(HWND d, NVUiContext500* c, LayoutState* s, int id)
{
    const bool four = id == 15102;
    // order and binding are reset only when switching between code 3 and the other codes. Clicking
    // 15101 while in code 2 therefore keeps code 2.
    if (four != (s->code == 3)) {
        const bool portrait = Portrait(c);
        if (four) {
            // Code 3 starts at order 0. Code 1 starts at order 4 in portrait and 6 in landscape,
            // and binding becomes 0 or 2 to match.
            s->code = 3;
            s->order = 0;
        } else {
            s->code = 1;
            s->order = portrait ? 4 : 6;
        }
        s->binding = portrait ? 0 : 2;
        DisplaySequenceGroup(d, c, s);
    }
    DisplayOpenDirGroup(d, c, s);
}

// A question whose strings cannot be loaded counts as No.
bool Yes(HWND d, NVUiContext500* c, UINT text)
{
    return NVDlgAsk500(d, c, 9000, text);
}

void OnBindingMethodCheckClick(HWND d, NVUiContext500* c, LayoutState* s)
{
    NVPrivate500& p = c->devmode->priv;
    // The staple question is asked only when entering code 2. Declining it returns to code 1 with
    // 15119 unchecked.
    if ((p.pvOutputFlags & NV500_OUT_STAPLE) && s->code != 2) {
        if (!Yes(d, c, 9051)) {
            s->code = 1;
            NVDlgCheck500(d, 15119, FALSE);
            return;
        }
        // Accepted answers change the devmode immediately, not at OK, so Cancel does not restore
        // the staple flag, the margins or bit 0x10.
        p.pvOutputFlags &= BYTE(~NV500_OUT_STAPLE);
    }
    if (p.pvBindMarginFront > 0 || p.pvBindMarginBack > 0 || (p.pvPosterFlags & 0x10)) {
        if (!Yes(d, c, 9043)) {
            s->code = 1;
            NVDlgCheck500(d, 15119, FALSE);
            return;
        }
        p.pvBindMarginFront = p.pvBindMarginBack = 0;
        p.pvPosterFlags &= ~0x10u;
    }
    const bool entering = s->code != 2;
    // The check toggles between code 2 and code 1.
    s->code = entering ? 2 : 1;
    DisplayOpenDirGroup(d, c, s);
    if (entering)
        DisplayOpenDirGroup(d, c, s);
    DisplayPagesGroup(d, s);
    DisplaySequenceGroup(d, c, s);
    // Bit 0x0004 of pvFormFlags is cleared in code 2 and set otherwise, again written to the
    // devmode directly.
    if (s->code == 2)
        p.pvFormFlags &= WORD(~0x0004);
    else
        p.pvFormFlags |= 0x0004;
}

} // namespace

INT_PTR CALLBACK fnDuplexDialog(HWND d, UINT msg, WPARAM wParam, LPARAM lParam)
{
    NVUiContext500* c = NVDlgContext500(d, msg, lParam);
    // Messages that arrive before WM_INITDIALOG have no context and return FALSE.
    if (!c)
        return FALSE;
    DuplexState* s = NVDlgState500<DuplexState>(d);
    switch (msg) {
    case WM_INITDIALOG: {
        const NVPrivate500& p = c->devmode->priv;
        s = new DuplexState{p.pvBindMarginFront / 10, p.pvBindMarginBack / 10, (p.pvPosterFlags & 0x10) != 0};
        NVDlgKeepState500(d, s);
        const int maxMm = c->modelRecord->miMaxBindMargin / 10;
        SetMargin(d, 15304, 15303, maxMm, s->front);
        SetMargin(d, 15309, 15308, maxMm, s->back);
        // Icon ids are a base of 31001 in portrait or 31004 otherwise, plus the binding side, with
        // the back icon 6 higher. Portrait side 1 gives 31002 and 31008.
        const WORD base = c->devmode->pub.dmOrientation == DMORIENT_PORTRAIT ? 31001 : 31004;
        SetIcon(d, 15301, c, WORD(base + p.pvBindingSide));
        SetIcon(d, 15306, c, WORD(base + p.pvBindingSide + 6));
        NVDlgCheck500(d, 15312, !s->fromBack);
        NVDlgCheck500(d, 15313, s->fromBack);
        NVCenterWindow(d);
        NVDlgStart500(d, c, kDuplexSlot);
        return TRUE;
    }
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case 15312:
        case 15313:
            // The pair is kept exclusive here and fromBack follows the click.
            s->fromBack = LOWORD(wParam) == 15313;
            NVDlgCheck500(d, 15312, !s->fromBack);
            NVDlgCheck500(d, 15313, s->fromBack);
            return TRUE;
        case 10004:
            // Reset changes only the dialog; the devmode stays as it was until OK.
            s->front = s->back = 0;
            s->fromBack = FALSE;
            SendDlgItemMessageW(d, 15304, UDM_SETPOS, 0, 0);
            SendDlgItemMessageW(d, 15309, UDM_SETPOS, 0, 0);
            NVDlgCheck500(d, 15312, TRUE);
            NVDlgCheck500(d, 15313, FALSE);
            SetFocus(GetDlgItem(d, 15303));
            return TRUE;
        case 10005:
            NVDlgHelpTopic500(d, c, 3300);
            return TRUE;
        case IDOK: {
            NVPrivate500& p = c->devmode->priv;
            // The margins are read from the up-down positions rather than the state, so typed
            // edits count. Each is multiplied by 10 for the devmode.
            s->front = ReadMargin(d, 15304);
            s->back = ReadMargin(d, 15309);
            p.pvBindMarginFront = SHORT(s->front * 10);
            p.pvBindMarginBack = SHORT(s->back * 10);
            if (s->fromBack)
                p.pvPosterFlags |= 0x10;
            else
                p.pvPosterFlags &= ~0x10u;
        }
            // OK falls through so both buttons end the same way: tool tips and help dropped, state
            // freed, and the button id returned.
            [[fallthrough]];
        case IDCANCEL:
            NVDlgEnd500<DuplexState>(d, c, kDuplexSlot, LOWORD(wParam));
            return TRUE;
        default:
            return FALSE;
        }
    default:
        // Other messages go to tool tips and to help from kDuplexHelp.
        return NVDlgDefault500(d, c, msg, wParam, lParam, kDuplexHelp);
    }
}

INT_PTR CALLBACK fnPageMergeDialog(HWND d, UINT msg, WPARAM wParam, LPARAM lParam)
{
    NVUiContext500* c = NVDlgContext500(d, msg, lParam);
    if (!c)
        return FALSE;
    LayoutState* s = NVDlgState500<LayoutState>(d);
    switch (msg) {
    case WM_INITDIALOG: {
        // Adds the title bar's help button at run time.
        SetWindowLongW(d, GWL_EXSTYLE, GetWindowLongW(d, GWL_EXSTYLE) | WS_EX_CONTEXTHELP);
        const NVPrivate500& p = c->devmode->priv;
        // The state is a working copy that Cancel discards. Only the binding-method check writes
        // the devmode before OK.
        s = new LayoutState{p.pvNupCode, p.pvNupOrder, p.pvNupBinding, (p.pvLayoutFlags & NV500_LAYOUT_FRAME) != 0};
        NVDlgKeepState500(d, s);
        DisplayPagesGroup(d, s);
        DisplaySequenceGroup(d, c, s);
        NVDlgCheck500(d, 15111, s->frame);
        DisplayOpenDirGroup(d, c, s);
        NVDlgStart500(d, c, kLayoutSlot);
        return TRUE;
    }
    case WM_COMMAND: {
        const int id = LOWORD(wParam);
        if (id == 15101 || id == 15102) {
            OnPagesRadioClick(d, c, s, id);
            DisplayPagesGroup(d, s);
        } else if (id >= 15104 && id <= 15110) {
            // Radios 15104-15106 map to orders 4-6 and 15107-15110 to orders 0-3, so 15105 gives 5
            // and 15109 gives 2. Every other radio in the range is unchecked, including those of
            // the hidden set.
            s->order = WORD(id <= 15106 ? 4 + (id - 15104) : id - 15107);
            for (int r = 15104; r <= 15110; ++r)
                NVDlgCheck500(d, r, r == id);
        } else if (id == 15111) {
            s->frame = !s->frame;
            NVDlgCheck500(d, 15111, s->frame);
        } else if (id == 15119) {
            OnBindingMethodCheckClick(d, c, s);
        } else if (id >= 15121 && id <= 15124) {
            // The radio's position gives binding: 15121 maps to 0 and 15124 to 3.
            s->binding = WORD(id - 15121);
            DisplayOpenDirGroup(d, c, s);
        } else if (id == 10005) {
            NVDlgHelpTopic500(d, c, 3100);
        } else if (id == IDOK || id == IDCANCEL) {
            if (id == IDOK) {
                NVPrivate500& p = c->devmode->priv;
                p.pvNupCode = s->code;
                p.pvNupOrder = s->order;
                p.pvNupBinding = s->binding;
                if (s->frame)
                    p.pvLayoutFlags |= NV500_LAYOUT_FRAME;
                else
                    p.pvLayoutFlags &= WORD(~NV500_LAYOUT_FRAME);
            }
            // The dialog's result is IDOK or IDCANCEL.
            NVDlgEnd500<LayoutState>(d, c, kLayoutSlot, id);
        } else {
            return FALSE;
        }
        return TRUE;
    }
    case WM_DRAWITEM:
        // The pictures beside the controls, from the UI resource module.
        return NVDrawOwnerBitmap(d, c, (const DRAWITEMSTRUCT*)lParam);
    default:
        return NVDlgDefault500(d, c, msg, wParam, lParam, kLayoutHelp);
    }
}

INT_PTR NVOpenDuplexDialog(HWND parent, NVUiContext500* c)
{
    // The context is passed as the WM_INITDIALOG parameter, and the template follows the language
    // rule in NVDialog500.
    return NVDialog500(parent, c, NV500_DLG_DUPLEX, &fnDuplexDialog, (LPARAM)c);
}

INT_PTR NVOpenPrintLayoutDialog(HWND parent, NVUiContext500* c)
{
    return NVDialog500(parent, c, NV500_DLG_PAGEMERGE, &fnPageMergeDialog, (LPARAM)c);
}
