// The graphics settings dialog ("More Settings"): resolution, graphics
// mode, halftone screen and density, printer halftone, colour adjustment,
// Zentrim, toner save and high-speed graphics.
#include <cstring>
#include <vector>
#include "dialogs.h"
#include "dlgcommon.h"

namespace {

const WORD kSlot = 9;
// Pairs of control id and help id, ended by 0, passed to the shared message handler.
const DWORD GraphicDlgHelpIDs[] = {
    15000, 3001, 15001, 3001, 15002, 3003, 15003, 3004, 15004, 3005, 15006, 3006, 15018, 3007, 15008, 3008,
    15019, 3009, 15009, 3010, 15011, 3011, 15021, 3012, 15013, 3013, 15020, 3014, 15014, 3015, 15015, 3016,
    15016, 3017, 15017, 3018, 15022, 3019, 15023, 3020, 15024, 3021, 15025, 3022, 15026, 3023, 15027, 3024,
    10000, 1001, 10001, 1002, 10002, 1003, 1,     1007, 2,     1008, 10005, 1006, 10004, 1005, 0};

struct GfxState {
    UiData* ui;
    // Working copy from NVDlgBeginDevmodeWork. All edits go to it, and Close hands it back to
    // NVDlgEndDevmodeWork with the button's id.
    DEVMODEW* copy;
};

NVPrivate* P(GfxState* st) { return NVPriv(st->copy); }
const NVModelInfo* M(GfxState* st) { return st->ui->pModel; }
bool BitImage(GfxState* st) { return (P(st)->OptionFlags & 0x0002) != 0; }
// Bits 0x0020 and 0x0800 select the mode: 0x0020 alone is Tgx, 0x0800 alone is NoneMode, and
// neither is Halftoning. With both set, none of the three is true.
bool Tgx(GfxState* st) { return (P(st)->OptionFlags & 0x0020) && !(P(st)->OptionFlags & 0x0800); }
bool NoneMode(GfxState* st) { return (P(st)->OptionFlags & 0x0800) && !(P(st)->OptionFlags & 0x0020); }
bool Halftoning(GfxState* st) { return !(P(st)->OptionFlags & (0x0020 | 0x0800)); }
bool PrinterHt(GfxState* st) { return (P(st)->OptionFlags & 0x0200) != 0; }
// The 1200 class needs both a 1200 horizontal model resolution and dmPrintQuality of -4.
bool Class1200(GfxState* st) { return M(st)->wResX == 1200 && st->copy->dmPrintQuality == -4; }
bool HasSlider(GfxState* st) { return (M(st)->wModelFlags3 & 0x0200) != 0; }
bool TwoStep(GfxState* st) { return (M(st)->wModelFlags3 & 0x0100) && Class1200(st); }
bool NoTgxAt1200(GfxState* st) { return (M(st)->wModelFlags3 & 0x0080) && Class1200(st); }

const NVResolutionEntry* Entries(GfxState* st) { return NVModelTable<NVResolutionEntry>(M(st), M(st)->resolutions); }
int EntryCount(GfxState* st) { return M(st)->resolutions.count; }

void _InitializeHtTgxRadio(HWND hDlg, GfxState* st) {
    if (M(st)->wGraphicsLevel < 6)
        NVDlgShow(hDlg, 15003, FALSE);
    if (NoTgxAt1200(st))
        NVDlgEnable(hDlg, 15003, FALSE);
    CheckDlgButton(hDlg, 15001, NoneMode(st) ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(hDlg, 15002, Halftoning(st) ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(hDlg, 15003, Tgx(st) ? BST_CHECKED : BST_UNCHECKED);
}

void _InitializeNonTgxCheck(HWND hDlg, GfxState* st) {
    if (!(M(st)->wModelFlags2 & 0x0400)) {
        NVDlgShow(hDlg, 15014, FALSE);
        return;
    }
    CheckDlgButton(hDlg, 15014, PrinterHt(st) ? BST_CHECKED : BST_UNCHECKED);
}

void _GraphicModeCheck(HWND hDlg, GfxState* st) {
    const int sliders[] = {15004, 15009, 15008, 15006, 15011, 15013};
    // A bit image disables every mode control and the defaults button.
    if (BitImage(st)) {
        for (int id : {15000, 15004, 15009, 15008, 15006, 15011, 15013, 15017, 15001, 15002, 15003, 15014, 10004})
            NVDlgEnable(hDlg, id, FALSE);
        return;
    }
    // The six sliders are enabled for Tgx, or for halftoning with printer halftone. Control 15017,
    // which opens the colour adjustment, is enabled only for halftoning without it.
    const bool slidersOn = Tgx(st) || (Halftoning(st) && PrinterHt(st));
    for (int id : sliders)
        NVDlgEnable(hDlg, id, slidersOn);
    NVDlgEnable(hDlg, 15017, Halftoning(st) && !PrinterHt(st));
    NVDlgEnable(hDlg, 15000, TRUE);
    NVDlgEnable(hDlg, 15001, TRUE);
    NVDlgEnable(hDlg, 15002, TRUE);
    NVDlgEnable(hDlg, 15003, !NoTgxAt1200(st));
    NVDlgEnable(hDlg, 15014, Halftoning(st));
    NVDlgEnable(hDlg, 10004, TRUE);
}

void _InitializeTgxSettingTrackbar(HWND hDlg, GfxState* st) {
    // Below graphics level 6, the sliders and their bitmaps are hidden.
    if (M(st)->wGraphicsLevel < 6) {
        for (int id : {15004, 15006, 15008, 15009, 15011, 15013, 15018, 15019, 15020, 15021})
            NVDlgShow(hDlg, id, FALSE);
        return;
    }
    const bool two = TwoStep(st);
    SendDlgItemMessageW(hDlg, 15004, TBM_SETRANGE, TRUE, MAKELONG(1, two ? 2 : 4));
    SendDlgItemMessageW(hDlg, 15004, TBM_SETPAGESIZE, 0, 1);
    // The screen slider runs backwards: position = 5 - HalftoneScreen, or 3 - HalftoneScreen on
    // the two-step range, so a screen of 1 sits at 4 (or 2). The scroll handler inverts this the
    // same way.
    SendDlgItemMessageW(hDlg, 15004, TBM_SETPOS, TRUE, (two ? 3 : 5) - P(st)->HalftoneScreen);
    SendDlgItemMessageW(hDlg, 15009, TBM_SETRANGE, TRUE, MAKELONG(1, 5));
    SendDlgItemMessageW(hDlg, 15009, TBM_SETPAGESIZE, 0, 1);
    SendDlgItemMessageW(hDlg, 15009, TBM_SETPOS, TRUE, P(st)->HalftoneDensity);
}

void _OnTgxSettingTrackbarScroll(HWND hDlg, GfxState* st, HWND bar) {
    if (bar == GetDlgItem(hDlg, 15004)) {
        const int pos = (int)SendMessageW(bar, TBM_GETPOS, 0, 0);
        P(st)->HalftoneScreen = WORD((TwoStep(st) ? 3 : 5) - pos);
    } else if (bar == GetDlgItem(hDlg, 15009)) {
        P(st)->HalftoneDensity = WORD(SendMessageW(bar, TBM_GETPOS, 0, 0));
    }
}

void InitFlagBox(HWND hDlg, bool offered, int id, bool checked) {
    if (!offered) {
        NVDlgShow(hDlg, id, FALSE);
        return;
    }
    CheckDlgButton(hDlg, id, checked ? BST_CHECKED : BST_UNCHECKED);
}

void _InitializeTonerSaveCheck(HWND hDlg, GfxState* st) {
    // The model's option bit decides whether the box is shown at all; the devmode's bit decides
    // its check.
    InitFlagBox(hDlg, M(st)->wPrintOptions & 0x0004, 15015, P(st)->PrintFlags & 0x0004);
}

void _InitializeZntCheck(HWND hDlg, GfxState* st) {
    InitFlagBox(hDlg, M(st)->wPrintOptions & 0x0002, 15016, P(st)->PrintFlags & 0x0002);
    // With model bit 0x0080, Zentrim is unavailable in the 1200 class.
    if (M(st)->wModelFlags3 & 0x0080)
        NVDlgEnable(hDlg, 15016, !Class1200(st));
}

void _InitializeHighSpeedGraphicCheck(HWND hDlg, GfxState* st) {
    InitFlagBox(hDlg, M(st)->wGraphicsLevel >= 6, 15027, P(st)->OptionFlags & 0x0040);
    if (M(st)->wGraphicsLevel >= 6)
        NVDlgEnable(hDlg, 15027, !BitImage(st));
}

// Resolution slider position of an entry index and back: entries take
// positions from count - 1 downwards.
void _InitializeRestrackber(HWND hDlg, GfxState* st) {
    if (!HasSlider(st)) {
        for (int id : {15022, 15023, 15024, 15025})
            NVDlgShow(hDlg, id, FALSE);
        return;
    }
    const int count = EntryCount(st);
    if (count == 1) {
        for (int id : {15023, 15024, 15025})
            NVDlgShow(hDlg, id, FALSE);
    }
    const SHORT find = Class1200(st) ? SHORT(P(st)->ResMode) : st->copy->dmPrintQuality;
    const bool zentrimList = (M(st)->wModelFlags1 & 0x4000) != 0;
    const bool wantZentrim = (P(st)->OptionFlags & 0x0020) && (P(st)->PrintFlags & 0x0002);
    const NVResolutionEntry* e = Entries(st);
    // Entries that are skipped take no position, while each kept entry takes the next one down.
    // The last match wins, and no match leaves pos at count, above the range, for the trackbar to
    // clamp.
    int pos = count, next = count - 1;
    for (int i = 0; i < count; ++i) {
        if (e[i].wZentrim && BitImage(st))
            continue;
        const int here = next--;
        // When the model lists Zentrim variants, the entry's Zentrim value must also agree with
        // the devmode's TGX and Zentrim bits.
        const bool match = e[i].sCode == find && (!zentrimList || (e[i].wZentrim == 1) == wantZentrim);
        if (match)
            pos = here;
    }
    SendDlgItemMessageW(hDlg, 15024, TBM_SETRANGE, TRUE, MAKELONG(1, count - 1));
    SendDlgItemMessageW(hDlg, 15024, TBM_SETPAGESIZE, 0, 1);
    SendDlgItemMessageW(hDlg, 15024, TBM_SETPOS, TRUE, pos);
    // Arms the one-time devmode check in the next _OnResTrackbar call.
    st->ui->wTrackbarJustSet = 1;
}

// The entry of the slider's position: the slider clamps its positions, and
// the entry stays inside the list.
const NVResolutionEntry* SliderEntry(HWND hDlg, GfxState* st) {
    const int count = EntryCount(st);
    if (count <= 0)
        return nullptr;
    const int pos = (int)SendDlgItemMessageW(hDlg, 15024, TBM_GETPOS, 0, 0);
    // Maps a position back to an index: with 3 entries, position 2 gives index 0 and position 1
    // gives index 1.
    int index = count - 1 - pos;
    if (index < 0)
        index = 0;
    if (index > count - 1)
        index = count - 1;
    return &Entries(st)[index];
}

SHORT _OnResTrackbar(HWND hDlg, GfxState* st) {
    const NVResolutionEntry* entry = SliderEntry(hDlg, st);
    if (!entry)
        return st->copy->dmPrintQuality;
    const NVResolutionEntry& e = *entry;
    // On models with Zentrim variants, choosing a Zentrim entry turns on TGX and the Zentrim print
    // flag, while any other entry turns TGX off.
    if (M(st)->wModelFlags1 & 0x4000) {
        if (e.wZentrim) {
            P(st)->OptionFlags |= 0x0020;
            P(st)->PrintFlags |= 0x0002;
        } else {
            P(st)->OptionFlags &= ~0x0020;
        }
    }
    SHORT code = e.sCode;
    if (st->ui->wTrackbarJustSet) {
        st->ui->wTrackbarJustSet = 0;
        WORD bits = 0;
        // Only on the first slider move after initialisation: a devmode that fails IsPoorDevmode
        // is reported, and the code falls back to the 300 dpi quality unless the current one is
        // already 300.
        if (IsPoorDevmode(st->ui, st->copy, &bits)) {
            NVDlgMessage(hDlg, st->ui, 9500, 9503, MB_OK | MB_ICONEXCLAMATION);
            if (NVGetResDPI(M(st), st->copy->dmPrintQuality) != 300)
                code = NVGetResQuality(M(st), 300);
        }
    }
    return code;
}

void _InitializeResCheckBox(HWND hDlg, GfxState* st) {
    if (!HasSlider(st)) {
        NVDlgShow(hDlg, 15026, FALSE);
        return;
    }
    CheckDlgButton(hDlg, 15026, st->copy->dmPrintQuality == -4 ? BST_CHECKED : BST_UNCHECKED);
}

void _CheckResMode(HWND hDlg, GfxState* st) {
    if (!HasSlider(st))
        return;
    if (Class1200(st)) {
        for (int id : {15022, 15023, 15025, 15024, 15003, 15016})
            NVDlgEnable(hDlg, id, FALSE);
        // Only the slider's code is kept for later: its Zentrim entries
        // would switch on the TGX mode, which this class does not offer.
        const NVResolutionEntry* e = SliderEntry(hDlg, st);
        P(st)->ResMode = WORD(e ? e->sCode : st->copy->dmPrintQuality);
    } else {
        for (int id : {15022, 15023, 15024, 15025, 15016})
            NVDlgEnable(hDlg, id, TRUE);
        NVDlgEnable(hDlg, 15003, !BitImage(st));
    }
}

void RefreshModeControls(HWND hDlg, GfxState* st) {
    CheckDlgButton(hDlg, 15014, PrinterHt(st) ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(hDlg, 15016, (P(st)->PrintFlags & 0x0002) ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(hDlg, 15015, (P(st)->PrintFlags & 0x0004) ? BST_CHECKED : BST_UNCHECKED);
    _GraphicModeCheck(hDlg, st);
}

void _OnHtTgxRadioCheckClick(HWND hDlg, GfxState* st, int id) {
    WORD& f = P(st)->OptionFlags;
    if (id == 15001) {
        // 15001 sets NoneMode, 15002 clears both bits for halftoning, and any other id sets Tgx.
        f = WORD((f | 0x0800) & ~0x0020);
        NVDlgEnable(hDlg, 15000, TRUE);
    } else if (id == 15002) {
        f &= ~(0x0800 | 0x0020);
    } else {
        f = WORD((f & ~0x0800) | 0x0020);
    }
    RefreshModeControls(hDlg, st);
}

void _OnResCheckClick(HWND hDlg, GfxState* st) {
    // Entering the 1200 class moves the slider to its minimum and sets quality -4; TGX, not
    // offered there, falls back to halftoning. Leaving the class takes the quality from the
    // slider.
    if (st->copy->dmPrintQuality != -4) {
        SendDlgItemMessageW(hDlg, 15024, TBM_SETPOS, TRUE,
                            SendDlgItemMessageW(hDlg, 15024, TBM_GETRANGEMIN, 0, 0));
        st->copy->dmPrintQuality = -4;
        P(st)->ResolutionCode = -4;
        if (Tgx(st)) {
            P(st)->OptionFlags &= ~(0x0020 | 0x0800);
            CheckRadioButton(hDlg, 15001, 15003, 15002);
        }
    } else {
        const SHORT code = _OnResTrackbar(hDlg, st);
        st->copy->dmPrintQuality = code;
        P(st)->ResolutionCode = code;
    }
    _CheckResMode(hDlg, st);
    // Two-step models reset the screen to 1 in the 1200 class (position 3 - 1 = 2) and to 2
    // otherwise (position 5 - 2 = 3), then rebuild the slider for its new range.
    if (M(st)->wModelFlags3 & 0x0100) {
        P(st)->HalftoneScreen = Class1200(st) ? 1 : 2;
        _InitializeTgxSettingTrackbar(hDlg, st);
    }
    RefreshModeControls(hDlg, st);
}

void _OnGraphicsDefaultBtnPushed(HWND hDlg, GfxState* st) {
    std::vector<BYTE> buf(NVUiDevmodeSize());
    auto* def = (DEVMODEW*)buf.data();
    if (!NVDlgDefaultDevmode(st->ui, def))
        return;
    const NVPrivate* d = NVPriv(def);
    NVPrivate* p = P(st);
    const WORD optMask = 0x0020 | 0x0200 | 0x0800 | 0x0040, printMask = 0x0002 | 0x0004;
    // Only the mode, printer halftone, high-speed, Zentrim and toner save bits come from the
    // defaults; every other bit keeps its current value.
    p->OptionFlags = WORD((p->OptionFlags & ~optMask) | (d->OptionFlags & optMask));
    p->HalftoneScreen = d->HalftoneScreen;
    p->HalftoneDensity = d->HalftoneDensity;
    p->PrintFlags = WORD((p->PrintFlags & ~printMask) | (d->PrintFlags & printMask));
    // Class1200 is tested on the current copy before its quality is overwritten.
    if (HasSlider(st) || Class1200(st)) {
        st->copy->dmPrintQuality = d->ResolutionCode;
        p->ResolutionCode = d->ResolutionCode;
        _InitializeRestrackber(hDlg, st);
        _InitializeResCheckBox(hDlg, st);
        _CheckResMode(hDlg, st);
    }
    _InitializeHtTgxRadio(hDlg, st);
    _InitializeNonTgxCheck(hDlg, st);
    _GraphicModeCheck(hDlg, st);
    _InitializeTgxSettingTrackbar(hDlg, st);
    _InitializeTonerSaveCheck(hDlg, st);
    _InitializeZntCheck(hDlg, st);
    _InitializeHighSpeedGraphicCheck(hDlg, st);
}

// Ends the devmode work, then drops the state, then finishes; st must not be used after this.
void Close(HWND hDlg, GfxState* st, INT_PTR result) {
    NVDlgEndDevmodeWork(st->ui, st->copy, result);
    NVDlgDropState<GfxState>(hDlg);
    NVDlgFinish(hDlg, kSlot, result);
}

}  // namespace

INT_PTR fnGraphicsDialog(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam) {
    INT_PTR result = 0;
    if (msg == WM_INITDIALOG) {
        auto* ui = (UiData*)lParam;
        DEVMODEW* copy = NVDlgBeginDevmodeWork(ui);
        // Without a working copy, the dialog ends at once with result 0.
        if (!copy) {
            EndDialog(hDlg, 0);
            return TRUE;
        }
        auto* st = new GfxState{ui, copy};
        NVDlgKeepState(hDlg, st);
        NVDlgKeepUi(hDlg, ui);
        // Loads the common controls before any trackbar message is sent.
        InitCommonControls();
        _InitializeHtTgxRadio(hDlg, st);
        _InitializeNonTgxCheck(hDlg, st);
        _GraphicModeCheck(hDlg, st);
        _InitializeTgxSettingTrackbar(hDlg, st);
        _InitializeTonerSaveCheck(hDlg, st);
        _InitializeZntCheck(hDlg, st);
        _InitializeHighSpeedGraphicCheck(hDlg, st);
        _InitializeRestrackber(hDlg, st);
        _InitializeResCheckBox(hDlg, st);
        // Runs after the resolution slider is set up, because it reads that slider's position.
        _CheckResMode(hDlg, st);
        NVDlgSetCenter(hDlg);
        vHelpInit();
        NVToolTipCreate(hDlg, kSlot);
        return TRUE;
    }
    auto* st = NVDlgState<GfxState>(hDlg);
    if (!st)
        return FALSE;
    switch (msg) {
    case WM_COMMAND: {
        const int id = LOWORD(wParam);
        switch (id) {
        case 15001:
        case 15002:
        case 15003: _OnHtTgxRadioCheckClick(hDlg, st, id); return TRUE;
        case 15014:
            // The sliders and colour adjustment depend on printer halftone, so their enabled state
            // is refreshed after the toggle.
            P(st)->OptionFlags ^= 0x0200;
            _GraphicModeCheck(hDlg, st);
            return TRUE;
        case 15015: P(st)->PrintFlags ^= 0x0004; return TRUE;
        case 15016: P(st)->PrintFlags ^= 0x0002; return TRUE;
        case 15027: P(st)->OptionFlags ^= 0x0040; return TRUE;
        case 15026: _OnResCheckClick(hDlg, st); return TRUE;
        case 15017: {
            WCHAR title[33] = {};
            // Widens up to 32 bytes of the model name into the zero-filled title.
            for (int i = 0; i < 32 && M(st)->szModelName[i]; ++i)
                title[i] = WCHAR((BYTE)M(st)->szModelName[i]);
            vDoColorAdjUI(st->ui, title, &P(st)->ColorAdjust, FALSE, TRUE);
            return TRUE;
        }
        case 10004: _OnGraphicsDefaultBtnPushed(hDlg, st); return TRUE;
        case IDOK:
        // Passes the button id as the result, so OK and Cancel reach NVDlgEndDevmodeWork as IDOK
        // and IDCANCEL.
        case IDCANCEL: Close(hDlg, st, id); return TRUE;
        case 10005: vShowHelp(hDlg, HELP_CONTEXT, 3000, st->ui->hPrinter); return TRUE;
        }
        return FALSE;
    }
    case WM_HSCROLL:
    case WM_VSCROLL: {
        HWND bar = (HWND)lParam;
        if (bar == GetDlgItem(hDlg, 15024)) {
            // The resolution slider stores its code both in dmPrintQuality and in the private
            // ResolutionCode.
            const SHORT code = _OnResTrackbar(hDlg, st);
            st->copy->dmPrintQuality = code;
            P(st)->ResolutionCode = code;
        } else {
            _OnTgxSettingTrackbarScroll(hDlg, st, bar);
        }
        return TRUE;
    }
    case WM_DRAWITEM:
        // Owner-drawn items 15018 to 15021 are painted by ShowDlgBitmap.
        if (wParam >= 15018 && wParam <= 15021)
            return ShowDlgBitmap(hDlg, wParam, (const DRAWITEMSTRUCT*)lParam);
        return FALSE;
    }
    if (NVDlgCommonMessage(hDlg, msg, wParam, lParam, GraphicDlgHelpIDs, &result))
        return result;
    return FALSE;
}
