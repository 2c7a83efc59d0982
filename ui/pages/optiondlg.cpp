// The installed options dialog: memory, font cards, optional paper sources
// and output trays, the multi-bin mode and mailbox bin, the duplex and
// hard-disk units.
#include <cstring>
#include "dialogs.h"
#include "dlgcommon.h"

namespace {

// The dialog's slot number, passed to NVToolTipCreate and to NVDlgFinish.
const WORD kSlot = 13;
// Pairs of control id and help context id, ending at 0. NVDlgCommonMessage uses them for context
// help.
const DWORD OptionDlgHelpIDs[] = {15401, 3401, 15402, 3402, 15403, 3403, 15404, 3404, 15407, 3405, 15408, 3406,
                                  15412, 3412, 15405, 3407, 15406, 3408, 15411, 3411, 15409, 3409, 15410, 3410,
                                  15414, 3414, 15415, 3415, 15416, 3416, 15417, 3418, 15418, 3419, 15419, 3420,
                                  15428, 3429, 1,     1007, 2,     1008, 10005, 1006, 0};

// Per-dialog state kept with NVDlgKeepState. firstBin and lastBin bound the mailbox bin numbers
// and are refreshed whenever the trays change.
struct OptState {
    UiData* ui;
    WORD firstBin, lastBin;
};

// Every edit goes to the working copy. pDevProp changes only when Close copies it back on OK.
NVDeviceProperty* W(OptState* st) { return st->ui->pDevPropWork; }
const NVModelInfo* M(OptState* st) { return st->ui->pModel; }
WORD Mode(const OptState* st) { return st->ui->wMultibinDisp; }
// Bit 0 of wListFlags selects the single-choice card list 15411 instead of the multiple-choice
// list 15406.
bool SingleCards(OptState* st) { return (M(st)->wListFlags & 0x0001) != 0; }
int CardList(OptState* st) { return SingleCards(st) ? 15411 : 15406; }

void _ShowListBox2(HWND hDlg, OptState* st) {
    // The unused card list is destroyed. Of the source lists, 15412 stays when bit 1 of wListFlags
    // is set and 15408 stays otherwise.
    NVDlgDestroy(hDlg, SingleCards(st) ? 15406 : 15411);
    NVDlgDestroy(hDlg, (M(st)->wListFlags & 0x0002) ? 15408 : 15412);
}

void _MakeMemoryCombo(HWND hDlg, OptState* st) {
    // Model flag 0x2000 counts memory in MB: label 15404 is shown and each KB size is shifted
    // right by 10, so 8192 KB shows as "8". The item data stays in KB.
    const bool mb = (M(st)->wModelFlags2 & 0x2000) != 0;
    NVDlgShow(hDlg, 15404, mb);
    NVDlgShow(hDlg, 15403, !mb);
    SendDlgItemMessageW(hDlg, 15402, CB_RESETCONTENT, 0, 0);
    const NVMemorySizeEntry* e = NVModelTable<NVMemorySizeEntry>(M(st), M(st)->memorySizes);
    int sel = 0;
    for (WORD i = 0; i < M(st)->memorySizes.count; ++i) {
        const DWORD kb = e[i].dwKB;
        WCHAR text[16];
        wsprintfW(text, u"%d", int(mb ? kb >> 10 : kb));
        NVDlgAddRow(hDlg, 15402, text, LPARAM(kb));
        // When no size matches the stored Memory, row 0 stays selected.
        if (kb == W(st)->Memory && sel == 0)
            sel = i;
    }
    SendDlgItemMessageW(hDlg, 15402, CB_SETCURSEL, sel, 0);
}

void _OnMemoryComboChange(HWND hDlg, OptState* st) {
    const int row = NVDlgCurRow(hDlg, 15402);
    if (row < 0)
        return;
    // The item data is the size in KB, and it goes into both Memory and Memory2. For example, row
    // 4 of the test model's table gives 36864.
    W(st)->Memory = W(st)->Memory2 = DWORD(NVDlgRowData(hDlg, 15402, row));
}

bool Installed(OptState* st, WORD card) {
    // At most 5 entries are checked, even if FontCardCount is larger.
    for (WORD i = 0; i < W(st)->FontCardCount && i < 5; ++i)
        if (W(st)->FontCards[i] == card)
            return true;
    return false;
}

void FillCards(HWND hDlg, OptState* st) {
    const int id = CardList(st);
    const bool single = SingleCards(st);
    SendDlgItemMessageW(hDlg, id, LB_RESETCONTENT, 0, 0);
    WCHAR text[160] = {};
    // Row 0 is the "no card" row, with item data 0.
    NVDlgString(st->ui, 1002, text, 160);
    SendDlgItemMessageW(hDlg, id, LB_ADDSTRING, 0, (LPARAM)text);
    SendDlgItemMessageW(hDlg, id, LB_SETITEMDATA, 0, 0);
    const NVFontCardEntry* e = NVModelTable<NVFontCardEntry>(M(st), M(st)->fontCards);
    int any = -1;
    for (WORD i = 0; i < M(st)->fontCards.count; ++i) {
        // Cards with ids above 0x300 are listed only when bLocalLang is non-zero.
        if (e[i].wCardID > 0x300 && !st->ui->bLocalLang)
            continue;
        text[0] = 0;
        NVDlgString(st->ui, e[i].wStringID, text, 160);
        const int row = (int)SendDlgItemMessageW(hDlg, id, LB_ADDSTRING, 0, (LPARAM)text);
        SendDlgItemMessageW(hDlg, id, LB_SETITEMDATA, row, e[i].wCardID);
        // The single list marks only the first installed card. The multiple list selects every
        // installed card.
        if (Installed(st, e[i].wCardID)) {
            if (single) {
                if (any < 0)
                    any = row;
            } else {
                SendDlgItemMessageW(hDlg, id, LB_SETSEL, TRUE, row);
                any = row;
            }
        }
    }
    // With no installed card listed, row 0 is selected.
    if (single)
        SendDlgItemMessageW(hDlg, id, LB_SETCURSEL, any < 0 ? 0 : any, 0);
    else if (any < 0)
        SendDlgItemMessageW(hDlg, id, LB_SETSEL, TRUE, 0);
}

WORD RowCard(HWND hDlg, int id, int row) { return WORD(SendDlgItemMessageW(hDlg, id, LB_GETITEMDATA, row, 0)); }
int RowOfCard(HWND hDlg, int id, WORD card) {
    const int n = (int)SendDlgItemMessageW(hDlg, id, LB_GETCOUNT, 0, 0);
    // Row 0 is skipped because it holds no card. -1 means the card is not listed.
    for (int r = 1; r < n; ++r)
        if (RowCard(hDlg, id, r) == card)
            return r;
    return -1;
}

void _OnOptionFontCardListChange(HWND hDlg, OptState* st) {
    st->ui->wPrtChangeFlags |= 0x0002;
    NVDeviceProperty* p = W(st);
    int sel[5];
    // Up to 5 selected rows are read. LB_ERR is clamped to 0.
    int n = (int)SendDlgItemMessageW(hDlg, 15406, LB_GETSELITEMS, 5, (LPARAM)sel);
    if (n < 0)
        n = 0;
    bool row0 = false;
    for (int i = 0; i < n; ++i)
        row0 |= sel[i] == 0;
    const int count = p->FontCardCount;
    // Nothing changed if only row 0 is selected while no card is installed, or if as many cards
    // are selected as installed without row 0. Only the counts are compared.
    if ((row0 && n == 1 && count == 0) || (!row0 && n == count))
        return;
    // No selection, or row 0 picked while cards were installed, resets to "no card": every row is
    // deselected, row 0 is selected and the card list is zeroed.
    if (n == 0 || (row0 && count > 0)) {
        const int rows = (int)SendDlgItemMessageW(hDlg, 15406, LB_GETCOUNT, 0, 0);
        SendDlgItemMessageW(hDlg, 15406, LB_SETSEL, FALSE, -1);
        (void)rows;
        SendDlgItemMessageW(hDlg, 15406, LB_SETSEL, TRUE, 0);
        p->FontCardCount = 0;
        std::memset(p->FontCards, 0, sizeof p->FontCards);
        return;
    }
    // Row 0 still selected next to a new card is deselected and dropped from sel, so the card
    // replaces "no card".
    if (row0) {
        SendDlgItemMessageW(hDlg, 15406, LB_SETSEL, FALSE, 0);
        int k = 0;
        for (int i = 0; i < n; ++i)
            if (sel[i] != 0)
                sel[k++] = sel[i];
        n = k;
    }
    // A card no longer selected leaves the list.
    for (int i = 0; i < p->FontCardCount && i < 5; ++i) {
        const int row = RowOfCard(hDlg, 15406, p->FontCards[i]);
        bool still = false;
        for (int s = 0; s < n; ++s)
            still |= sel[s] == row;
        // The removed card's successors shift down one place. Only the first missing card is
        // handled per LBN_SELCHANGE.
        if (!still) {
            for (int j = i; j < 4; ++j)
                p->FontCards[j] = p->FontCards[j + 1];
            p->FontCards[4] = 0;
            --p->FontCardCount;
            return;
        }
    }
    for (int s = 0; s < n; ++s) {
        const WORD card = RowCard(hDlg, 15406, sel[s]);
        if (Installed(st, card))
            continue;
        // New cards go in at index 0, so the last entry is the oldest. With slots 1, card 301
        // installed and 302 selected, n is 2, which is more than 1, so 301 is deselected and
        // removed before 302 goes in.
        if (p->FontCardSlots < n && p->FontCardCount > 0) {
            // The card added longest ago makes room.
            const WORD oldest = p->FontCards[p->FontCardCount - 1];
            const int row = RowOfCard(hDlg, 15406, oldest);
            if (row >= 0)
                SendDlgItemMessageW(hDlg, 15406, LB_SETSEL, FALSE, row);
            p->FontCards[p->FontCardCount - 1] = 0;
            --p->FontCardCount;
        }
        // With 5 cards the list is full and the selection is left as it is.
        if (p->FontCardCount >= 5)
            return;
        // The new card goes in at the front and the others shift back. Only one card is added per
        // notification.
        for (int j = 4; j > 0; --j)
            p->FontCards[j] = p->FontCards[j - 1];
        p->FontCards[0] = card;
        ++p->FontCardCount;
        return;
    }
}

// Single-choice list: row 0 installs no card, any other row exactly that card.
void _OnOptionFontCardSingularSelect(HWND hDlg, OptState* st) {
    st->ui->wPrtChangeFlags |= 0x0002;
    NVDeviceProperty* p = W(st);
    const int row = (int)SendDlgItemMessageW(hDlg, 15411, LB_GETCURSEL, 0, 0);
    std::memset(p->FontCards, 0, sizeof p->FontCards);
    p->FontCardCount = 0;
    // With FontCardSlots at 0, even a selected row installs nothing.
    if (row > 0 && p->FontCardSlots > 0) {
        p->FontCards[0] = RowCard(hDlg, 15411, row);
        p->FontCardCount = 1;
    }
}

bool HasSource4(OptState* st) {
    const NVModelInfo* m = M(st);
    // The optional-source entries vary in length, so the walk goes byte by byte: each is 16 bytes
    // plus 2 per count word.
    const BYTE* base = (const BYTE*)NVModelTable<WORD>(m, m->optSources);
    for (WORD i = 0; i < m->optSources.count; ++i) {
        NVPaperSourceEntry e;
        std::memcpy(&e, base, sizeof e);
        if (e.wSourceID == 4)
            return true;
        // For example, an entry with wCount 2 puts the next entry 20 bytes on.
        base += 16 + 2 * e.wCount;
    }
    return false;
}

void _AddOptionTrayList2(HWND, OptState* st) {
    NVDeviceProperty* p = W(st);
    // Both the duplex bit in the working copy and model flag 0x0100 are needed.
    if (!(p->OptionBits & NVPROP_DUPLEX_UNIT) || !(M(st)->wModelFlags2 & 0x0100))
        return;
    for (WORD i = 0; i < p->OptSourceCount && i < 5; ++i)
        if (p->OptSources[i] == 4)
            return;
    // Source 4 is added only if the model lists it and fewer than 5 sources are installed.
    if (!HasSource4(st) || p->OptSourceCount >= 5)
        return;
    p->OptSources[p->OptSourceCount++] = 4;
    // The row goes into the dialog's own copy: OK keeps it, Cancel drops it.
    NVRemakeTrayListOn(NVUiModule(), st->ui, p, 4, -2, TRUE);
    st->ui->wPrtChangeFlags |= 0x0001;
}

void _DelOptionTrayList2(HWND, OptState* st) {
    NVDeviceProperty* p = W(st);
    if (!(M(st)->wModelFlags2 & 0x0100))
        return;
    // Every source other than 4 is kept in order, and the freed tail is zeroed.
    WORD k = 0;
    for (WORD i = 0; i < p->OptSourceCount && i < 5; ++i)
        if (p->OptSources[i] != 4)
            p->OptSources[k++] = p->OptSources[i];
    for (WORD i = k; i < 5; ++i)
        p->OptSources[i] = 0;
    p->OptSourceCount = k;
    NVRemakeTrayListOn(NVUiModule(), st->ui, p, 4, 0, FALSE);
    st->ui->wPrtChangeFlags |= 0x0001;
}

// Modes 3 to 6 map to 1 to 4, so 5 gives 3. Any other value gives 0.
WORD _ChangeMultiBinModeID(WORD mode) { return mode >= 3 && mode <= 6 ? WORD(mode - 2) : 0; }

// Returns 1 when the unit id appears in the model's multibin table.
BOOL _CheckMultiBinMode(OptState* st, WORD unit) {
    const NVMultibinEntry* e = NVModelTable<NVMultibinEntry>(M(st), M(st)->multibinTable);
    for (WORD i = 0; i < M(st)->multibinTable.count; ++i)
        if (e[i].wOptionID == unit)
            return 1;
    return 0;
}

bool UnitPresent(OptState* st) {
    const NVDeviceProperty* p = W(st);
    // A count of 0 or above 10 counts as no unit. Otherwise the last installed tray decides.
    if (p->OutputTrayCount == 0 || p->OutputTrayCount > 10)
        return false;
    return _CheckMultiBinMode(st, p->OutputTrays[p->OutputTrayCount - 1]) != 0;
}

void _MakeMultiBin(HWND hDlg, OptState* st) {
    SendDlgItemMessageW(hDlg, 15415, CB_RESETCONTENT, 0, 0);
    const NVModelInfo* m = M(st);
    WORD candidates[9];
    int nc = 0;
    // Unit entries are 6 bytes plus 2 per count word. Candidates are consecutive ids starting at
    // the first word after the header, at most 9. For example, first 3 with count 4 gives 3, 4, 5
    // and 6.
    const BYTE* row = (const BYTE*)NVModelTable<WORD>(m, m->multibinUnits);
    for (WORD i = 0; i < m->multibinUnits.count; ++i) {
        NVMultibinUnitEntry e;
        std::memcpy(&e, row, sizeof e);
        if (_CheckMultiBinMode(st, e.wUnitID)) {
            WORD first = 0;
            if (e.wCount)
                std::memcpy(&first, row + 6, 2);
            for (int k = 0; k < e.wCount && k < 9; ++k)
                candidates[nc++] = WORD(first + k);
            // Only the first unit accepted by _CheckMultiBinMode supplies candidates.
            break;
        }
        row += 6 + 2 * e.wCount;
    }
    const NVIdStringEntry* names = NVModelTable<NVIdStringEntry>(m, m->optOutUnits);
    // Rows are added in the order of the optOutUnits table, each carrying its mode number as item
    // data.
    for (WORD i = 0; i < m->optOutUnits.count; ++i)
        for (int k = 0; k < nc; ++k)
            if (names[i].wID == candidates[k]) {
                WCHAR text[160] = {};
                NVDlgString(st->ui, names[i].wStringID, text, 160);
                NVDlgAddRow(hDlg, 15415, text, _ChangeMultiBinModeID(candidates[k]));
            }
    int sel = 0;
    // Selects the position of the last candidate whose mode equals MultibinMode, and row 0 when
    // none does.
    for (int k = 0; k < nc; ++k)
        if (_ChangeMultiBinModeID(candidates[k]) == W(st)->MultibinMode)
            sel = k;
    SendDlgItemMessageW(hDlg, 15415, CB_SETCURSEL, sel, 0);
}

// In display mode 3 the bin comes from dwMailboxMask in ui. Otherwise it comes from MultibinBins
// in the working copy.
DWORD Mask(OptState* st) { return Mode(st) == 3 ? st->ui->dwMailboxMask : W(st)->MultibinBins; }

// Returns the lowest set bit's 1-based number within firstBin to lastBin, and 0 when none is
// found. For example, mask 0x8 with firstBin 1 gives 4.
WORD BinOfMask(OptState* st, DWORD mask) {
    if (!mask)
        return 0;
    for (WORD n = st->firstBin; n <= st->lastBin && n >= 1 && n <= 32; ++n)
        if (mask & (1u << (n - 1)))
            return n;
    return 0;
}

void SetBinControl(HWND hDlg, OptState* st, WORD bin) {
    // For UDM_SETRANGE the low word is the maximum and the high word the minimum.
    SendDlgItemMessageW(hDlg, 15418, UDM_SETRANGE, 0, MAKELONG(st->lastBin, st->firstBin));
    SendDlgItemMessageW(hDlg, 15418, UDM_SETPOS, 0, MAKELONG(bin, 0));
}

void _InitializeMailboxNo(HWND hDlg, OptState* st) {
    st->firstBin = NVGetMultibinStatus(M(st), W(st), 1);
    st->lastBin = NVGetMultibinStatus(M(st), W(st), 0);
    // The buddy edit takes at most 2 characters, so bins up to 99.
    SendDlgItemMessageW(hDlg, 15417, EM_LIMITTEXT, 2, 0);
    SendDlgItemMessageW(hDlg, 15418, UDM_SETBUDDY, (WPARAM)GetDlgItem(hDlg, 15417), 0);
    SetBinControl(hDlg, st, BinOfMask(st, Mask(st)));
}

void _ResetMailboxNo(HWND hDlg, OptState* st) {
    st->firstBin = NVGetMultibinStatus(M(st), W(st), 1);
    st->lastBin = NVGetMultibinStatus(M(st), W(st), 0);
    WORD bin = BinOfMask(st, Mask(st));
    // A bin outside the range is clamped to the nearer bound. A mask of 0 gives bin 0, which
    // becomes firstBin: with firstBin 2 the new mask is 0x2.
    if (bin < st->firstBin || bin > st->lastBin) {
        bin = bin < st->firstBin ? st->firstBin : st->lastBin;
        const DWORD mask = bin >= 1 && bin <= 32 ? 1u << (bin - 1) : 0;
        st->ui->dwMailboxMask = mask;
        // The devmode is written directly, not through the working copy, so Close does not undo
        // this on Cancel.
        NVPriv(st->ui->pDevmode)->MailboxBin = mask;
        if (Mode(st) != 3)
            W(st)->MultibinBins = mask;
    }
    SetBinControl(hDlg, st, bin);
}

void _MultibinDisplayControl(HWND hDlg, OptState* st) {
    const bool present = UnitPresent(st);
    const bool mailbox = W(st)->MultibinMode == 1;
    BOOL combo = FALSE, bins = FALSE;
    // Display mode 1 enables the combo, plus the bin controls when MultibinMode is 1. Display mode
    // 3 enables only the bin controls. Anything else, or no multibin unit, disables all five.
    if (present) {
        if (Mode(st) == 1)
            combo = TRUE, bins = mailbox;
        else if (Mode(st) == 3)
            bins = mailbox;
    }
    NVDlgEnable(hDlg, 15414, combo);
    NVDlgEnable(hDlg, 15415, combo);
    for (int id : {15416, 15417, 15418})
        NVDlgEnable(hDlg, id, bins);
}

void _SetMultiBinCombBoxNo(HWND hDlg, OptState* st) {
    if (W(st)->MultibinMode != 1)
        return;
    BOOL ok = FALSE;
    // The typed number is clamped to firstBin through lastBin. A result below 2 stores mask 1. For
    // example, 5 gives 0x10.
    int n = (int)GetDlgItemInt(hDlg, 15417, &ok, TRUE);
    if (n < st->firstBin)
        n = st->firstBin;
    if (n > st->lastBin)
        n = st->lastBin;
    const DWORD mask = n >= 2 && n <= 32 ? 1u << (n - 1) : 1u;
    if (Mode(st) == 1)
        W(st)->MultibinBins = mask;
    else if (Mode(st) == 3)
        st->ui->dwMailboxMask = mask;
}

void DisableAll(HWND hDlg, std::initializer_list<int> ids) {
    for (int id : ids)
        NVDlgEnable(hDlg, id, FALSE);
}

// Only OK copies the working copy back. Both paths free it and clear the pointer, so later
// handlers see no working copy.
void Close(HWND hDlg, OptState* st, INT_PTR result) {
    UiData* ui = st->ui;
    if (result == IDOK)
        std::memcpy(ui->pDevProp, ui->pDevPropWork, sizeof *ui->pDevProp);
    HeapFree(ui->hHeap, 0, ui->pDevPropWork);
    ui->pDevPropWork = nullptr;
    NVDlgDropState<OptState>(hDlg);
    NVDlgFinish(hDlg, kSlot, result);
}

}  // namespace

INT_PTR fnOptionDialog(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam) {
    INT_PTR result = 0;
    if (msg == WM_INITDIALOG) {
        auto* ui = (UiData*)lParam;
        // The dialog edits a heap copy of the property. If the allocation fails, the dialog ends
        // with 0 and no state is kept.
        auto* copy = (NVDeviceProperty*)HeapAlloc(ui->hHeap, 0, sizeof(NVDeviceProperty));
        if (!copy) {
            EndDialog(hDlg, 0);
            return TRUE;
        }
        std::memcpy(copy, ui->pDevProp, sizeof *copy);
        ui->pDevPropWork = copy;
        auto* st = new OptState{ui, 0, 0};
        NVDlgKeepState(hDlg, st);
        NVDlgKeepUi(hDlg, ui);
        // The unused lists go first. The list builders below read ui->pDevPropWork, so they must
        // come after it is set.
        _ShowListBox2(hDlg, st);
        _MakeMemoryCombo(hDlg, st);
        FillCards(hDlg, st);
        NVMakeOptionSourceList(hDlg, ui);
        NVMakeOptionOutputTrayList(hDlg, ui);
        // The duplex box is destroyed unless model flag 4 bit 0 is set. The hard-disk box is only
        // hidden.
        if (M(st)->wModelFlags4 & 0x0001)
            CheckDlgButton(hDlg, 15419, (copy->OptionBits & NVPROP_DUPLEX_UNIT) ? BST_CHECKED : BST_UNCHECKED);
        else
            NVDlgDestroy(hDlg, 15419);
        if (M(st)->wModelFlags3 & 0x0008)
            CheckDlgButton(hDlg, 15428, (copy->Flags & NVPROP_FLAG_HARDDISK) ? BST_CHECKED : BST_UNCHECKED);
        else
            NVDlgShow(hDlg, 15428, FALSE);
        if (M(st)->wModelFlags2 & 0x0001) {
            _MakeMultiBin(hDlg, st);
            _InitializeMailboxNo(hDlg, st);
            _MultibinDisplayControl(hDlg, st);
        } else {
            // Without multibin support, all of controls 15414 to 15418 are hidden.
            for (int id = 15414; id <= 15418; ++id)
                NVDlgShow(hDlg, id, FALSE);
        }
        // The equipment controls are disabled in display mode 3 and whenever bPermission is zero.
        const auto equipment = {15402, 15406, 15411, 15408, 15412, 15410, 15419, 15428};
        if (Mode(st) == 3)
            DisableAll(hDlg, equipment);   // _InitializeStateAllCtrl
        if (!ui->bPermission)
            DisableAll(hDlg, equipment);   // _EqptPageSecurity
        NVDlgSetCenter(hDlg);
        vHelpInit();
        NVToolTipCreate(hDlg, kSlot);
        return TRUE;
    }
    // Messages that arrive before WM_INITDIALOG, or after Close dropped the state, find no state
    // and return FALSE.
    auto* st = NVDlgState<OptState>(hDlg);
    if (!st)
        return FALSE;
    if (msg == WM_COMMAND) {
        const int id = LOWORD(wParam), code = HIWORD(wParam);
        switch (id) {
        case 15402:
            if (code == CBN_SELCHANGE)
                _OnMemoryComboChange(hDlg, st);
            return TRUE;
        case 15406:
            if (code == LBN_SELCHANGE)
                _OnOptionFontCardListChange(hDlg, st);
            return TRUE;
        case 15411:
            if (code == LBN_SELCHANGE)
                _OnOptionFontCardSingularSelect(hDlg, st);
            return TRUE;
        case 15408:
        case 15412:
            if (code == LBN_SELCHANGE)
                NVOnOptionSourceListChange(hDlg, st->ui);
            return TRUE;
        case 15410:
            if (code == LBN_SELCHANGE) {
                NVOnOptionOutputTrayListChange(hDlg, st->ui);
                // A tray change can move the bin range, so the bin is clamped again and the
                // controls re-enabled.
                if (M(st)->wModelFlags2 & 0x0001) {
                    _ResetMailboxNo(hDlg, st);
                    _MultibinDisplayControl(hDlg, st);
                }
            }
            return TRUE;
        case 15415:
            if (code == CBN_SELCHANGE) {
                const int row = NVDlgCurRow(hDlg, 15415);
                // The combo's item data is the mode number 1 to 4. It is stored only in display
                // mode 1.
                if (row >= 0 && Mode(st) == 1)
                    W(st)->MultibinMode = WORD(NVDlgRowData(hDlg, 15415, row));
                _MultibinDisplayControl(hDlg, st);
                NVOnOptionOutputTrayListChange(hDlg, st->ui);
            }
            return TRUE;
        case 15419:
            // The bit is flipped on each click rather than read from the box's check state.
            W(st)->OptionBits ^= NVPROP_DUPLEX_UNIT;
            if (W(st)->OptionBits & NVPROP_DUPLEX_UNIT)
                _AddOptionTrayList2(hDlg, st);
            else
                _DelOptionTrayList2(hDlg, st);
            return TRUE;
        case 15428: W(st)->Flags ^= NVPROP_FLAG_HARDDISK; return TRUE;
        case IDOK:
            // The typed bin number is read only on OK.
            _SetMultiBinCombBoxNo(hDlg, st);
            Close(hDlg, st, IDOK);
            return TRUE;
        case IDCANCEL: Close(hDlg, st, IDCANCEL); return TRUE;
        case 10005: vShowHelp(hDlg, HELP_CONTEXT, 3400, st->ui->hPrinter); return TRUE;
        }
        return FALSE;
    }
    // Every other message goes to the shared handler with this dialog's help table.
    if (NVDlgCommonMessage(hDlg, msg, wParam, lParam, OptionDlgHelpIDs, &result))
        return result;
    return FALSE;
}
