// The installed options dialog: memory, font cards, paper feeders, output
// options, the multibin unit's mode and mailbox bin, the duplex and the
// hard-disk unit. It edits a working copy of the device property (the
// context's detectBuffer) that OK puts over the context's record.
#include "dlg500.h"

namespace {

// The same slot number goes to NVDlgStart500 when the dialog opens and to NVDlgFinish500 when it
// closes, so the two calls refer to one slot.
const WORD kSlot = 13;
// Passed unchanged to NVDlgDefault500 for every message this procedure does not handle itself; the
// entries are laid out in pairs and end with a 0, 0 pair.
const DWORD kHelpIds[] = {15401, 3401, 15402, 3402, 15403, 3403, 15404, 3404, 15407, 3405, 15408, 3406,
                          15412, 3412, 15405, 3407, 15406, 3408, 15411, 3411, 15409, 3409, 15410, 3410,
                          15414, 3414, 15415, 3415, 15416, 3416, 15417, 3418, 15418, 3419, 15419, 3420,
                          15428, 3429, 1,     1007, 2,     1008, 10005, 1006, 0,     0};

// The fixed arrays of the property: a count read from the record or grown
// here never names more entries than its array has.
const WORD kMaxCards = 5, kMaxFeeders = 3, kMaxOptSources = 6, kMaxSlots = 10, kMaxOut = 10;

// Clamps a count taken from the property before it indexes a fixed array, for example Bound(7,
// kMaxCards) gives 5 and Bound(2, kMaxCards) gives 2.
WORD Bound(WORD n, WORD max) { return n > max ? max : n; }

// Every edit in this dialog goes to this working copy, never to deviceProperty directly; Close
// frees it and sets it to null, so nothing may call Work after Close.
DeviceProperty500* Work(NVUiContext500* c) { return c->detectBuffer; }

// One entry of a unit row: for feeders and source groups the 16-byte rows
// the list word names; for output units the n values after the row (their
// name string is the tray id's).
void UnitEntry(const NVModelInfo500* m, const NVUnitRow500* r, WORD k, WORD* id, WORD* stringId)
{
    // A nonzero list word selects the source-row layout; k is not checked here, so callers keep it
    // below r->count.
    if (r->list) {
        const NVSourceRow500* rows = NVModelList500<NVSourceRow500>(m, r->list);
        *id = rows[k].sourceId;
        *stringId = rows[k].stringId;
    } else {
        *id = NVUnitValues500(r)[k];
        *stringId = *id;
    }
}

// Rows are stepped with NVNextUnitRow500 rather than indexed, and only the first count rows are
// searched; the first row with a matching id wins, and null means the id is not in the list.
const NVUnitRow500* FindUnit(const NVModelInfo500* m, WORD list, WORD count, WORD id)
{
    const NVUnitRow500* r = NVModelList500<NVUnitRow500>(m, list);
    for (WORD i = 0; i < count; ++i, r = NVNextUnitRow500(r))
        if (r->id == id)
            return r;
    return nullptr;
}


// A linear scan of the model's mailbox rows, true for any row whose unitId matches.
BOOL IsMailboxUnit(const NVModelInfo500* m, WORD id)
{
    const NVMailboxRow500* rows = NVModelList500<NVMailboxRow500>(m, m->miMailboxUnits);
    for (WORD i = 0; i < m->miMailboxUnitCount; ++i)
        if (rows[i].unitId == id)
            return TRUE;
    return FALSE;
}

// Gives the first output unit, in dpOutUnitIds order, that the model lists as a mailbox unit; 0
// means none is installed, and callers use it as false.
WORD InstalledMultibin(const NVModelInfo500* m, const DeviceProperty500* p)
{
    const WORD n = Bound(p->dpOutUnitCount, kMaxOut);
    for (WORD i = 0; i < n; ++i) {
        const WORD id = p->dpOutUnitIds[i];
        if (IsMailboxUnit(m, id))
            return id;
    }
    return 0;
}

// Maps tray ids 302 to 305 to mailbox modes 1 to 4, the inverse of TrayOfMailboxMode; any other id
// maps to 0, which matches no mode.
int ChangeMultiBinModeID(WORD id)
{
    switch (id) {
    case 302: return 1;
    case 303: return 2;
    case 304: return 3;
    case 305: return 4;
    default: return 0;
    }
}

void ResName(const NVUiContext500* c, WORD id, WCHAR* out, int max)
{
    // The buffer size handed on is max + 1, so at most max characters plus the terminator are
    // written; callers size their buffers to match.
    NVResString500(c, id, out, max + 1);
}

// A unit list: the UI string for none first (data 0), then the model's units
// by their names, each cut to max characters.
void FillUnitList(HWND d, const NVUiContext500* c, int listId, UINT noneId, WORD list, WORD count, int max)
{
    WCHAR text[81];
    // The cap keeps text[81] large enough for 80 characters plus the terminator, whatever max the
    // caller passes.
    max = max < 80 ? max : 80;
    NVUiString500(c, noneId, text, max + 1);
    // Row 0 is always the none item with data 0; the code below searches from row 1 and treats row
    // 0 as none.
    NVListAdd500(d, listId, text, 0);
    const NVUnitRow500* r = NVModelList500<NVUnitRow500>(c->modelRecord, list);
    for (WORD i = 0; i < count; ++i, r = NVNextUnitRow500(r)) {
        ResName(c, r->stringId, text, max);
        NVListAdd500(d, listId, text, r->id);
    }
}

int SelectedCount(HWND d, int id, int max, int* rows)
{
    // LB_GETSELITEMS fills at most max rows and returns how many it placed; a negative result is
    // read as nothing selected, and with more than max rows selected the count reads as max.
    const LRESULT n = SendDlgItemMessageW(d, id, LB_GETSELITEMS, max, (LPARAM)rows);
    return n < 0 ? 0 : int(n);
}

void SelectOnly(HWND d, int id, int row)
{
    // The list is first called with row -1 and FALSE, then row alone is set when it is not
    // negative, so row -1 leaves nothing selected.
    NVListSelect500(d, id, -1, FALSE);
    if (row >= 0)
        NVListSelect500(d, id, row, TRUE);
}

// ---- memory ---------------------------------------------------------------------------------------
void MakeMemoryCombo(HWND d, NVUiContext500* c)
{
    const NVModelInfo500* m = c->modelRecord;
    const DeviceProperty500* p = Work(c);
    // The flag decides both which of the two labels 15403 and 15404 is shown and whether list
    // values are shown as stored or shifted right by 10; for example 8192 is shown as 8 when the
    // flag is clear.
    const bool kb = (m->miFlags85 & NV500_F85_MEMORY_AS_STORED) != 0;
    NVDlgShow500(d, 15403, kb);
    NVDlgShow500(d, 15404, !kb);
    SendDlgItemMessageW(d, 15402, CB_RESETCONTENT, 0, 0);
    // Row 0 stays selected when no list value equals dpMemory; each row's data is its index in the
    // model's memory list.
    int selected = 0;
    for (WORD i = 0; i < m->miMemoryCount; ++i) {
        const DWORD v = NVModelDword500(m, m->miMemoryList, i);
        WCHAR text[16];
        wsprintfW(text, u"%d", int(kb ? v : v >> 10));
        NVComboAdd500(d, 15402, text, i);
        if (v == p->dpMemory)
            selected = i;
    }
    SendDlgItemMessageW(d, 15402, CB_SETCURSEL, selected, 0);
}

void OnMemoryComboChange(HWND d, NVUiContext500* c)
{
    const int row = NVComboCur500(d, 15402);
    // A negative or out-of-range row leaves dpMemory as it was.
    if (row < 0 || row >= c->modelRecord->miMemoryCount)
        return;
    Work(c)->dpMemory = NVModelDword500(c->modelRecord, c->modelRecord->miMemoryList, DWORD(row));
    // Bit 0x0002 marks a memory change; the font cards set 0x0004 and the feeders 0x0001 in the
    // same field.
    c->optionChangeFlags |= 0x0002;
}

// ---- font cards -----------------------------------------------------------------------------------
void MakeOptionFontCardList(HWND d, NVUiContext500* c)
{
    const NVModelInfo500* m = c->modelRecord;
    const DeviceProperty500* p = Work(c);
    WCHAR text[81];
    // Row 0 is the none item with data 0.
    NVUiString500(c, 1002, text, 81);
    NVListAdd500(d, 15406, text, 0);
    const NVCardRow500* a = NVModelList500<NVCardRow500>(m, m->miCardAList);
    for (WORD i = 0; i < m->miCardACount; ++i) {
        // Cards in list A whose id is above 768 are listed only when langMatch is set.
        if (a[i].id > 768 && !c->langMatch)
            continue;
        ResName(c, a[i].stringId, text, 80);
        NVListAdd500(d, 15406, text, a[i].id);
    }
    // List B is appended to the same list box, so a row's data gives a card id but not which list
    // it came from.
    const NVCardRow500* b = NVModelList500<NVCardRow500>(m, m->miCardBList);
    for (WORD i = 0; i < m->miCardBCount; ++i) {
        ResName(c, b[i].stringId, text, 80);
        NVListAdd500(d, 15406, text, b[i].id);
    }
    // Any row whose data matches a stored id in list A or list B is selected.
    const WORD na = Bound(p->dpCardCountA, kMaxCards), nb = Bound(p->dpCardCountB, kMaxCards);
    const int rows = NVListCount500(d, 15406);
    for (int r = 1; r < rows; ++r) {
        const WORD id = WORD(NVListData500(d, 15406, r));
        for (WORD k = 0; k < na; ++k)
            if (p->dpCardIdsA[k] == id)
                NVListSelect500(d, 15406, r, TRUE);
        for (WORD k = 0; k < nb; ++k)
            if (p->dpCardIdsB[k] == id)
                NVListSelect500(d, 15406, r, TRUE);
    }
    // The none item is selected only when both stored counts are zero; stored ids that match no
    // row leave nothing selected.
    if (na == 0 && nb == 0)
        NVListSelect500(d, 15406, 0, TRUE);
}

int RowOfData(HWND d, int id, WORD data, int from = 0)
{
    const int rows = NVListCount500(d, id);
    for (int r = from; r < rows; ++r)
        if (WORD(NVListData500(d, id, r)) == data)
            return r;
    return -1;
}

void OnOptionFontCardListChange(HWND d, NVUiContext500* c)
{
    DeviceProperty500* p = Work(c);
    // The flag is set on every notification, including the ones that return early.
    c->optionChangeFlags |= 0x0004;
    int sel[5];
    // sel holds five rows, so S never exceeds 5.
    int S = SelectedCount(d, 15406, 5, sel);
    WORD n = Bound(p->dpCardCountA, kMaxCards);
    const BOOL item0 = NVListSelected500(d, 15406, 0);
    // Nothing to do when the selection already agrees with the stored count: none alone with no
    // cards, or as many card rows as stored cards without none; the ids themselves are not
    // compared here.
    if ((S == 1 && n == 0 && item0) || (S == n && !item0))
        return;
    // An empty selection, or none picked while cards are stored, clears list A and leaves only
    // none selected; list B is never edited here.
    if (S == 0 || (n > 0 && item0)) {
        SelectOnly(d, 15406, 0);
        p->dpCardCountA = 0;
        for (WORD k = 0; k < kMaxCards; ++k)
            p->dpCardIdsA[k] = 0;
        return;
    }
    // None was still selected from the empty state when a card was added, so none is dropped and
    // not counted.
    if (n == 0 && item0) {
        NVListSelect500(d, 15406, 0, FALSE);
        --S;
    }
    const int rows = NVListCount500(d, 15406);
    // A stored card no selected item carries any more: removed.
    for (WORD k = 0; k < n; ++k) {
        bool carried = false;
        for (int r = 1; r < rows && !carried; ++r)
            carried = NVListSelected500(d, 15406, r) && WORD(NVListData500(d, 15406, r)) == p->dpCardIdsA[k];
        if (!carried) {
            for (WORD j = k; j + 1 < n; ++j)
                p->dpCardIdsA[j] = p->dpCardIdsA[j + 1];
            p->dpCardIdsA[n - 1] = 0;
            p->dpCardCountA = WORD(n - 1);
            return;
        }
    }
    // The first selected card not stored is the new one, stored first.
    for (int r = 1; r < rows; ++r) {
        if (!NVListSelected500(d, 15406, r))
            continue;
        const WORD id = WORD(NVListData500(d, 15406, r));
        bool stored = false;
        for (WORD k = 0; k < n && !stored; ++k)
            stored = p->dpCardIdsA[k] == id;
        if (stored)
            continue;
        // Before it is added, cards are dropped from the end, and their rows deselected, while the
        // selection exceeds miCardSlots or the array is full; for example with 2 slots, stored {A,
        // B} and C selected, S is 3, B goes, and the result is {C, A}.
        while (n > 0 && (S > int(c->modelRecord->miCardSlots) || n >= kMaxCards)) {
            const int old = RowOfData(d, 15406, p->dpCardIdsA[n - 1], 1);
            if (old >= 0)
                NVListSelect500(d, 15406, old, FALSE);
            p->dpCardIdsA[--n] = 0;
            --S;
        }
        for (WORD j = n; j > 0; --j)
            p->dpCardIdsA[j] = p->dpCardIdsA[j - 1];
        p->dpCardIdsA[0] = id;
        p->dpCardCountA = WORD(n + 1);
        return;
    }
}

// ---- paper feeders --------------------------------------------------------------------------------
WORD StandardSlots(const NVModelInfo500* m)
{
    // Without source groups there are no standard slots.
    if (!m->miSourceGroupCount)
        return 0;
    // The count of the first source-group row less one; a count of 0 gives 0.
    const WORD n = NVModelList500<NVUnitRow500>(m, m->miSourceGroups)->count;
    return n ? WORD(n - 1) : 0;   // never below 0
}

void RestartSources(NVUiContext500* c)
{
    DeviceProperty500* p = Work(c);
    // Only the counts are reset; slot entries beyond the standard count stay in the array until
    // AddFeederSources overwrites them.
    p->dpOptSourceCount = 0;
    p->dpSourceSlotCount = Bound(StandardSlots(c->modelRecord), kMaxSlots);
}

void AddFeederSources(NVUiContext500* c, WORD feederId)
{
    const NVModelInfo500* m = c->modelRecord;
    DeviceProperty500* p = Work(c);
    // A feeder id the model does not list adds nothing.
    const NVUnitRow500* r = FindUnit(m, m->miFeederList, m->miFeederCount, feederId);
    if (!r)
        return;
    WCHAR name[MAX_PATH];
    // Resource string 7 becomes the paper name of every slot added for this feeder.
    NVResString500(c, 7, name, MAX_PATH);
    for (WORD k = 0; k < r->count; ++k) {
        WORD id = 0, s = 0;
        UnitEntry(m, r, k, &id, &s);
        // The source list and the slot list have separate caps, so once either one is full the two
        // counts no longer grow together.
        if (p->dpOptSourceCount < kMaxOptSources)
            p->dpOptSourceIds[p->dpOptSourceCount++] = id;
        const WORD slot = p->dpSourceSlotCount;
        if (slot >= kMaxSlots)
            continue;
        // The entry is zeroed first, so at most 31 copied characters are followed by zeros in the
        // rest of szPaperName.
        NVSourceSlot500 entry = {};
        entry.wSourceId = id;
        entry.wPaper = 9;
        for (int i = 0; i < 31 && name[i]; ++i)
            entry.szPaperName[i] = name[i];
        NVCopyMem(&p->dpSourceSlots[slot], &entry, sizeof entry);
        p->dpSourceSlotCount = WORD(slot + 1);
    }
}

// Feeders, their sources and the slots added for them all go.
void ClearFeeders(NVUiContext500* c)
{
    DeviceProperty500* p = Work(c);
    const WORD opt = Bound(p->dpOptSourceCount, kMaxOptSources);
    WORD slots = Bound(p->dpSourceSlotCount, kMaxSlots);
    // The last dpOptSourceCount slots are treated as the feeder-added ones, for example 5 slots
    // with 2 optional sources leave 3, and slots 3 to 9 are zeroed.
    slots = slots > opt ? WORD(slots - opt) : 0;
    p->dpSourceSlotCount = slots;
    NVFillMem(&p->dpSourceSlots[slots], 0, sizeof(NVSourceSlot500) * (kMaxSlots - slots));
    p->dpOptSourceCount = 0;
    NVFillMem(p->dpOptSourceIds, 0, sizeof p->dpOptSourceIds);
    p->dpFeederCount = 0;
    NVFillMem(p->dpFeederIds, 0, sizeof p->dpFeederIds);
}

void NVMakeOptionSourceList(HWND d, NVUiContext500* c)
{
    const NVModelInfo500* m = c->modelRecord;
    const WORD style = m->miFeederStyle;
    // Only feeder styles 1 to 3 fill the list; for any other style it stays empty.
    if (style < 1 || style > 3)
        return;
    const DeviceProperty500* p = Work(c);
    FillUnitList(d, c, 15408, 1003, m->miFeederList, m->miFeederCount, 80);
    const WORD n = Bound(p->dpFeederCount, kMaxFeeders);
    if (style == 2) {
        // Style 2 allows a single feeder: the row of the first recorded feeder is selected, or
        // none when no feeder is recorded.
        NVListSelect500(d, 15408, n ? RowOfData(d, 15408, p->dpFeederIds[0], 1) : 0, TRUE);
        return;
    }
    // Styles 1 and 3 select every recorded feeder that has a row.
    for (WORD k = 0; k < n; ++k) {
        const int row = RowOfData(d, 15408, p->dpFeederIds[k], 1);
        if (row > 0)
            NVListSelect500(d, 15408, row, TRUE);
    }
    // None is selected when no feeder is recorded, under style 1 or when the model lists any
    // feeder.
    if (n == 0 && (style == 1 || m->miFeederCount))
        NVListSelect500(d, 15408, 0, TRUE);
}

void OnSourceChange1(HWND d, NVUiContext500* c, int S, BOOL item0)
{
    DeviceProperty500* p = Work(c);
    // The early return compares S with the optional-source count, not the feeder count.
    if ((S == 1 && item0 && p->dpOptSourceCount == 0) || (S == p->dpOptSourceCount && !item0))
        return;
    c->optionChangeFlags |= 0x0001;
    // An empty selection, or none picked while feeders are recorded, removes all feeders, their
    // sources and their slots.
    if (S == 0 || (p->dpFeederCount > 0 && item0)) {
        ClearFeeders(c);
        SelectOnly(d, 15408, 0);
        return;
    }
    // Feeders are rebuilt from scratch in row order; rows are checked from row 1 upward.
    RestartSources(c);
    p->dpFeederCount = 0;
    NVFillMem(p->dpFeederIds, 0, sizeof p->dpFeederIds);
    const int rows = NVListCount500(d, 15408);
    for (int r = 1; r < rows; ++r) {
        if (!NVListSelected500(d, 15408, r))
            continue;
        if (r > 1 && !NVListSelected500(d, 15408, r - 1)) {
            // A feeder stacked on a missing one: refused, and nothing of
            // the feeders before it stays recorded either.
            NVListSelect500(d, 15408, r, FALSE);
            ClearFeeders(c);
            SelectOnly(d, 15408, 0);
            return;
        }
        // By the check above, every row before r is selected, so r - 1 equals dpFeederCount, and
        // at most three feeders are kept.
        if (r - 1 >= kMaxFeeders)
            break;
        const WORD id = WORD(NVListData500(d, 15408, r));
        p->dpFeederIds[r - 1] = id;
        ++p->dpFeederCount;
        AddFeederSources(c, id);
    }
    // None is shown selected exactly when no feeder was recorded.
    NVListSelect500(d, 15408, 0, p->dpFeederCount == 0);
}

void OnSourceChange2(HWND d, NVUiContext500* c, int S, BOOL item0)
{
    DeviceProperty500* p = Work(c);
    if ((S == 1 && item0 && p->dpFeederCount == 0) || (S == p->dpFeederCount && !item0))
        return;
    c->optionChangeFlags |= 0x0001;
    RestartSources(c);
    // The recorded feeder is read before the rebuild so the row just clicked can be told apart
    // from it.
    const WORD recorded = p->dpFeederCount ? p->dpFeederIds[0] : 0;
    const int rows = NVListCount500(d, 15408);
    int chosen = -1;
    // The first selected row other than the recorded feeder becomes the choice, and the recorded
    // feeder's row is deselected; for example with X recorded and Y clicked, Y is kept and X is
    // cleared.
    for (int r = 1; r < rows; ++r) {
        if (!NVListSelected500(d, 15408, r))
            continue;
        const WORD id = WORD(NVListData500(d, 15408, r));
        if (id != recorded && chosen < 0)
            chosen = r;
        else if (id == recorded)
            NVListSelect500(d, 15408, r, FALSE);
    }
    NVFillMem(p->dpFeederIds, 0, sizeof p->dpFeederIds);
    // Row 0 is never chosen, so when only the recorded feeder or none was selected, the feeder
    // list ends up empty and none is selected.
    if (chosen > 0) {
        SelectOnly(d, 15408, chosen);
        p->dpFeederIds[0] = WORD(NVListData500(d, 15408, chosen));
        p->dpFeederCount = 1;
        AddFeederSources(c, p->dpFeederIds[0]);
    } else {
        p->dpFeederCount = 0;
        SelectOnly(d, 15408, 0);
    }
}

void OnSourceChange3(HWND d, NVUiContext500* c, int S, BOOL item0)
{
    DeviceProperty500* p = Work(c);
    // Unlike styles 1 and 2, only the none-alone case returns early here.
    if (S == 1 && item0 && p->dpFeederCount == 0)
        return;
    c->optionChangeFlags |= 0x0001;
    // The clearing test uses the optional-source count, as in style 1.
    if (S == 0 || (p->dpOptSourceCount > 0 && item0)) {
        ClearFeeders(c);
        SelectOnly(d, 15408, 0);
        return;
    }
    // Any feeder selection drops none.
    NVListSelect500(d, 15408, 0, FALSE);
    const int rows = NVListCount500(d, 15408);
    const WORD n = Bound(p->dpFeederCount, kMaxFeeders);
    // Only the first selected feeder not yet recorded is checked against its partner before the
    // loop stops.
    for (int r = 1; r < rows; ++r) {
        if (!NVListSelected500(d, 15408, r))
            continue;
        const WORD id = WORD(NVListData500(d, 15408, r));
        bool recorded = false;
        for (WORD k = 0; k < n && !recorded; ++k)
            recorded = p->dpFeederIds[k] == id;
        if (recorded)
            continue;
        // Feeders 517 and 518 exclude each other.
        const WORD partner = id == 517 ? 518 : id == 518 ? 517 : 0;
        if (partner) {
            const int pr = RowOfData(d, 15408, partner, 1);
            if (pr > 0)
                NVListSelect500(d, 15408, pr, FALSE);
        }
        break;
    }
    // Unlike style 1, gaps between selected rows are allowed; the first three selected rows become
    // the feeders in row order, each adding its sources.
    RestartSources(c);
    p->dpFeederCount = 0;
    NVFillMem(p->dpFeederIds, 0, sizeof p->dpFeederIds);
    for (int r = 1; r < rows && p->dpFeederCount < kMaxFeeders; ++r) {
        if (!NVListSelected500(d, 15408, r))
            continue;
        const WORD id = WORD(NVListData500(d, 15408, r));
        p->dpFeederIds[p->dpFeederCount++] = id;
        AddFeederSources(c, id);
    }
    NVListSelect500(d, 15408, 0, p->dpFeederCount == 0);
}

void NVOnOptionSourceListChange(HWND d, NVUiContext500* c)
{
    const WORD style = c->modelRecord->miFeederStyle;
    int sel[5];
    // S is capped at 5 by the size of sel and is passed to whichever style handler runs.
    const int S = SelectedCount(d, 15408, 5, sel);
    const BOOL item0 = NVListSelected500(d, 15408, 0);
    if (style == 1)
        OnSourceChange1(d, c, S, item0);
    else if (style == 2)
        OnSourceChange2(d, c, S, item0);
    else if (style == 3)
        OnSourceChange3(d, c, S, item0);
}

// ---- output options -------------------------------------------------------------------------------
void NVMakeOptionOutputTrayList(HWND d, NVUiContext500* c)
{
    const NVModelInfo500* m = c->modelRecord;
    // Output units are edited only in tray mode 1; otherwise the list is left as it is.
    if (m->miOutTrayMode != 1)
        return;
    // With no output units, both the label and the list are hidden.
    if (m->miOutUnitCount == 0) {
        NVDlgShow500(d, 15409, FALSE);
        NVDlgShow500(d, 15410, FALSE);
        return;
    }
    const DeviceProperty500* p = Work(c);
    // Unit names in this list are cut to 60 characters.
    FillUnitList(d, c, 15410, 1015, m->miOutUnits, m->miOutUnitCount, 60);
    const WORD n = Bound(p->dpOutUnitCount, kMaxOut);
    bool any = false;
    // Each stored unit that has a row is selected; none is selected only when no stored unit
    // matched a row.
    for (WORD k = 0; k < n; ++k) {
        const int row = RowOfData(d, 15410, p->dpOutUnitIds[k], 1);
        if (row > 0) {
            NVListSelect500(d, 15410, row, TRUE);
            any = true;
        }
    }
    if (!any)
        NVListSelect500(d, 15410, 0, TRUE);
}

WORD TrayOfMailboxMode(DeviceProperty500* p)
{
    // Maps modes 1 to 4 to trays 302 to 305; any other mode is reset to 1 in the working copy as a
    // side effect and gives 302.
    switch (p->dpMailboxMode) {
    case 1: return 302;
    case 2: return 303;
    case 3: return 304;
    case 4: return 305;
    default: p->dpMailboxMode = 1; return 302;
    }
}

bool OutputBinInstalled(const NVUiContext500* c, WORD bin)
{
    const NVModelInfo500* m = c->modelRecord;
    // Reads the context's record, not the working copy, so selections made in this dialog do not
    // count until OK.
    const DeviceProperty500* p = c->deviceProperty;
    const WORD n = Bound(p->dpOutTrayCount, kMaxOut);
    for (WORD k = 0; k < n; ++k)
        if (p->dpOutTrayIds[k] == bin)
            return true;
    // Every tray of every output group in the model also counts as installed, whatever the record
    // holds.
    const NVUnitRow500* r = NVModelList500<NVUnitRow500>(m, m->miOutGroups);
    for (WORD i = 0; i < m->miOutGroupCount; ++i, r = NVNextUnitRow500(r))
        for (WORD k = 0; k < r->count; ++k) {
            WORD id = 0, s = 0;
            UnitEntry(m, r, k, &id, &s);
            if (id == bin)
                return true;
        }
    return false;
}

void NVOnOptionOutputTrayListChange(HWND d, NVUiContext500* c)
{
    const NVModelInfo500* m = c->modelRecord;
    if (m->miOutTrayMode != 1 || m->miOutUnitCount == 0)
        return;
    DeviceProperty500* p = Work(c);
    const int rows = NVListCount500(d, 15410);
    // The caret row is taken as the row just clicked.
    const int focus = (int)SendDlgItemMessageW(d, 15410, LB_GETCARETINDEX, 0, 0);
    const WORD focusId = focus >= 0 ? WORD(NVListData500(d, 15410, focus)) : 0;
    // Unless the clicked row carries 371, every other selected unit row except rows carrying 371
    // is deselected, so one unit stays selected beside any 371 rows; row 0 is not touched here.
    if (focusId != 371)
        for (int r = 1; r < rows; ++r)
            if (r != focus && NVListSelected500(d, 15410, r) && WORD(NVListData500(d, 15410, r)) != 371)
                NVListSelect500(d, 15410, r, FALSE);
    // sel holds ten rows, so S never exceeds 10.
    int sel[10];
    const int S = SelectedCount(d, 15410, 10, sel);
    const BOOL item0 = NVListSelected500(d, 15410, 0);
    // Returns when only none is selected and the stored units are as many as the model's output
    // groups, with the first stored unit being the first group's id.
    if (S == 1 && item0 && p->dpOutUnitCount == m->miOutGroupCount && m->miOutGroupCount &&
        p->dpOutUnitIds[0] == NVModelList500<NVUnitRow500>(m, m->miOutGroups)->id)
        return;
    // An empty selection or a click on none clears all output units and trays.
    if (S == 0 || focus == 0) {
        SelectOnly(d, 15410, 0);
        p->dpOutTrayCount = 0;
        p->dpOutUnitCount = 0;
        NVFillMem(p->dpOutTrayIds, 0, sizeof p->dpOutTrayIds);
        NVFillMem(p->dpOutUnitIds, 0, sizeof p->dpOutUnitIds);
    } else {
        p->dpOutTrayCount = 0;
        p->dpOutUnitCount = 0;
        NVFillMem(p->dpOutTrayIds, 0, sizeof p->dpOutTrayIds);
        NVFillMem(p->dpOutUnitIds, 0, sizeof p->dpOutUnitIds);
        // Rows 1 to 10 are rebuilt in order; each selected row's unit is recorded and then its
        // trays are appended.
        for (int r = 1; r < rows && r <= 10; ++r) {
            if (!NVListSelected500(d, 15410, r))
                continue;
            const WORD id = WORD(NVListData500(d, 15410, r));
            if (p->dpOutUnitCount < kMaxOut)
                p->dpOutUnitIds[p->dpOutUnitCount++] = id;
            const NVUnitRow500* u = FindUnit(m, m->miOutUnits, m->miOutUnitCount, id);
            // A unit the model does not list stops the rebuild, so selected rows after it are not
            // recorded.
            if (!u)
                break;
            // Units 372 and 373 add the single tray that follows from the mailbox mode instead of
            // their own entries, which may also reset the mode to 1.
            if (id == 372 || id == 373) {
                const WORD tray = TrayOfMailboxMode(p);
                if (p->dpOutTrayCount < kMaxOut)
                    p->dpOutTrayIds[p->dpOutTrayCount++] = tray;
                continue;
            }
            // Trays from all units share one cap of 10.
            for (WORD k = 0; k < u->count && p->dpOutTrayCount < kMaxOut; ++k) {
                WORD tray = 0, s = 0;
                UnitEntry(m, u, k, &tray, &s);
                p->dpOutTrayIds[p->dpOutTrayCount++] = tray;
            }
        }
        // None is shown selected exactly when no tray was recorded.
        NVListSelect500(d, 15410, 0, p->dpOutTrayCount == 0);
    }
    // The document's output tray must stay one the printer has now (the
    // context's record, not this copy): at once, Cancel does not undo it.
    if (c->devmode && !OutputBinInstalled(c, c->devmode->priv.pvOutputBin))
        c->devmode->priv.pvOutputBin = 300;
}

// ---- multibin mode and mailbox bin --------------------------------------------------------------
void MultibinDisplayControl(HWND d, NVUiContext500* c)
{
    const DeviceProperty500* p = Work(c);
    // For example, with dialog mode 3, mailbox mode 1 and a mailbox unit installed, the combo
    // stays disabled but the bin edit and its up-down are enabled.
    const bool installed = InstalledMultibin(c->modelRecord, p) != 0;
    const WORD mode = c->optionDialogMode;
    const BOOL bins = p->dpMailboxMode == 1;
    const BOOL combo = installed && mode == 1;
    const BOOL edit = installed && (mode == 1 || mode == 3) && bins;
    NVDlgEnable500(d, 15414, combo);
    NVDlgEnable500(d, 15415, combo);
    for (int id : {15416, 15417, 15418})
        NVDlgEnable500(d, id, edit);
}

void MakeMultiBin(HWND d, NVUiContext500* c)
{
    const NVModelInfo500* m = c->modelRecord;
    // Without mailbox units all five controls are hidden and MultibinDisplayControl is not called.
    if (m->miMailboxUnitCount == 0) {
        for (int id = 15414; id <= 15418; ++id)
            NVDlgShow500(d, id, FALSE);
        return;
    }
    const DeviceProperty500* p = Work(c);
    // The combo is rebuilt on every call, so it follows the output units now selected; with no
    // mailbox unit installed it stays empty.
    SendDlgItemMessageW(d, 15415, CB_RESETCONTENT, 0, 0);
    if (const WORD unit = InstalledMultibin(m, p))
        if (const NVUnitRow500* r = FindUnit(m, m->miOutUnits, m->miOutUnitCount, unit)) {
            for (WORD k = 0; k < r->count; ++k) {
                WORD id = 0, s = 0;
                UnitEntry(m, r, k, &id, &s);
                WCHAR text[161];
                ResName(c, s, text, 160);
                // Item data is the mode from ChangeMultiBinModeID, so a tray outside 302 to 305
                // gets data 0.
                NVComboAdd500(d, 15415, text, ChangeMultiBinModeID(id));
            }
            // Selects the item whose data equals the stored mailbox mode.
            NVComboSelectData500(d, 15415, p->dpMailboxMode);
        }
    MultibinDisplayControl(d, c);
}

DWORD& MaskInUse(NVUiContext500* c, DWORD& scratch)
{
    // In mode 3 this is a reference to the context's flag, so a write through it lands there; in
    // other modes it refers to scratch, and writes through it reach neither the context nor the
    // property.
    if (c->optionDialogMode == 3)
        return c->mailboxFlag;
    scratch = Work(c)->dpMailboxFlag;
    return scratch;
}

int LowestBin(DWORD mask)
{
    // An empty mask gives 0, which is below every range BinRange returns.
    if (!mask)
        return 0;
    // Gives the one-based index of the lowest set bit, for example 0x8 gives 4.
    int k = 0;
    while (!(mask & (1u << k)))
        ++k;
    return k + 1;   // bin n is bit n - 1
}

// NVGetMailboxRange is asked for the first bin (0) and the last (1); a last below first is raised
// to first, so for example 0 and 40 become 1 and 32.
void BinRange(NVUiContext500* c, int* first, int* last)
{
    *first = NVGetMailboxRange(c->modelRecord, Work(c), 0);
    *last = NVGetMailboxRange(c->modelRecord, Work(c), 1);
    // A mask names bins 1 to 32 only.
    *first = *first < 1 ? 1 : *first > 32 ? 32 : *first;
    *last = *last < *first ? *first : *last > 32 ? 32 : *last;
}

void SetUpDown(HWND d, int first, int last, int pos)
{
    // UDM_SETRANGE32 takes the low end in wParam and the high end in lParam.
    SendDlgItemMessageW(d, 15418, UDM_SETRANGE32, first, last);
    // The position goes in the low word of lParam; 32-bit positions are not needed, since bins
    // stop at 32.
    SendDlgItemMessageW(d, 15418, UDM_SETPOS, 0, MAKELONG(short(pos), 0));
}

void InitializeMailboxNo(HWND d, NVUiContext500* c)
{
    if (c->modelRecord->miMailboxUnitCount == 0) {
        for (int id : {15416, 15417, 15418})
            NVDlgShow500(d, id, FALSE);
        return;
    }
    // Two characters are enough for the highest bin, 32.
    SendDlgItemMessageW(d, 15417, EM_LIMITTEXT, 2, 0);
    // The up-down is tied to the edit, so arrow clicks change the number the OK handler reads.
    SendDlgItemMessageW(d, 15418, UDM_SETBUDDY, (WPARAM)GetDlgItem(d, 15417), 0);
    int first = 0, last = 0;
    BinRange(c, &first, &last);
    DWORD scratch = 0;
    // The up-down starts at the lowest bin in the mask now in use; an empty mask gives position 0.
    SetUpDown(d, first, last, LowestBin(MaskInUse(c, scratch)));
}

void ResetMailboxNo(HWND d, NVUiContext500* c)
{
    if (c->modelRecord->miMailboxUnitCount == 0)
        return;
    int first = 0, last = 0;
    BinRange(c, &first, &last);
    DWORD scratch = 0;
    // The lowest bin is clamped into the range, so an empty mask moves to the first bin; for
    // example bin 3 in the range 1 to 10 gives mask 0x4.
    int bin = LowestBin(MaskInUse(c, scratch));
    bin = bin < first ? first : bin > last ? last : bin;
    const DWORD mask = 1u << (bin - 1);
    // The context's flag is always written, even in mode 3; the working copy only in modes 1 and
    // 2, and Cancel does not undo the context write.
    c->mailboxFlag = mask;
    if (c->optionDialogMode == 1 || c->optionDialogMode == 2)
        Work(c)->dpMailboxFlag = mask;
    SetUpDown(d, first, last, bin);
}

void SetMultiBinCombBoxNo(HWND d, NVUiContext500* c)
{
    DeviceProperty500* p = Work(c);
    DWORD scratch = 0;
    DWORD mask = MaskInUse(c, scratch);
    // The edit is read only in mailbox mode 1 on a model with mailbox units; otherwise the mask in
    // use is written back unchanged.
    if (p->dpMailboxMode == 1 && c->modelRecord->miMailboxUnitCount) {
        BOOL ok = FALSE;
        // A failed parse gives 0, which the clamp below lifts to the first bin.
        int bin = int(GetDlgItemInt(d, 15417, &ok, TRUE));
        int first = 0, last = 0;
        BinRange(c, &first, &last);
        bin = bin < first ? first : bin > last ? last : bin;
        // Bin 1 or below maps to bit 0; for example bin 5 gives 0x10.
        mask = bin <= 1 ? 1u : 1u << (bin - 1);
    }
    // Mode 1 writes the working copy, which OK then copies over the record; mode 3 writes the
    // context; mode 2 writes neither.
    if (c->optionDialogMode == 1)
        p->dpMailboxFlag = mask;
    else if (c->optionDialogMode == 3)
        c->mailboxFlag = mask;
    // Bit 0x0001 of pageStaleFlags is set on every call, whether or not the mask changed.
    c->pageStaleFlags |= 0x0001;
}

void OnMultiBinCombBoxChange(HWND d, NVUiContext500* c)
{
    // Only dialog mode 1 changes the mailbox mode; the item's data is the mode set by
    // MakeMultiBin.
    if (c->optionDialogMode == 1) {
        const int row = NVComboCur500(d, 15415);
        if (row >= 0)
            Work(c)->dpMailboxMode = WORD(NVComboData500(d, 15415, row));
    }
    MultibinDisplayControl(d, c);
}

// ---- units and rights -------------------------------------------------------------------------------
void InitializeUnitChecks(HWND d, NVUiContext500* c)
{
    const NVModelInfo500* m = c->modelRecord;
    const WORD flags = Work(c)->dpOptionFlags;
    // The duplex box is shown only for models with duplex support and is checked from the working
    // copy's flag.
    const BOOL duplex = (m->miFlags78 & NV500_F78_DUPLEX) != 0;
    NVDlgShow500(d, 15419, duplex);
    if (duplex)
        NVDlgCheck500(d, 15419, (flags & NV500_PROP_DUPLEX) != 0);
    // The hard-disk box is hidden only when the model flags that it has no hard disk.
    const BOOL disk = !(m->miFlags79 & NV500_F79_NO_HARDDISK);
    NVDlgShow500(d, 15428, disk);
    if (disk)
        NVDlgCheck500(d, 15428, (flags & NV500_PROP_HARDDISK) != 0);
}

void ToggleUnit(HWND d, NVUiContext500* c, int id, WORD bit)
{
    DeviceProperty500* p = Work(c);
    // The bit is flipped, not read from the box, and the box is then set to match, so box and flag
    // cannot drift apart.
    p->dpOptionFlags = WORD(p->dpOptionFlags ^ bit);
    NVDlgCheck500(d, id, (p->dpOptionFlags & bit) != 0);
}

void InitializeStateAllCtrl(HWND d, NVUiContext500* c)
{
    // Mode 3 disables every control here; the multibin controls are not in this list and are left
    // to MultibinDisplayControl.
    const BOOL on = c->optionDialogMode != 3;
    for (int id : {15401, 15402, 15403, 15404, 15405, 15406, 15407, 15408, 15409, 15410, 15419, 15428})
        NVDlgEnable500(d, id, on);
}

void EqptPageSecurity(HWND d, NVUiContext500* c)
{
    // Runs after InitializeStateAllCtrl and can only disable controls, never enable them.
    if (!c->mayChange)
        for (int id : {15402, 15406, 15408, 15410, 15419, 15428})
            NVDlgEnable500(d, id, FALSE);
}

void Close(HWND d, NVUiContext500* c, INT_PTR result)
{
    // The working copy is freed and set to null before the dialog ends, on both OK and Cancel.
    if (c->detectBuffer) {
        HeapFree(c->heap, 0, c->detectBuffer);
        c->detectBuffer = nullptr;
    }
    NVDlgFinish500(d, c, kSlot);
    // The result is 1 for OK and 2 for Cancel; 0 comes from a failed allocation at init.
    EndDialog(d, result);
}

} // namespace

INT_PTR CALLBACK fnOptionDialog(HWND d, UINT msg, WPARAM wParam, LPARAM lParam)
{
    // A null context means this message cannot be tied to a context, and FALSE leaves it to
    // default handling.
    NVUiContext500* c = NVDlgContext500(d, msg, lParam);
    if (!c)
        return FALSE;
    switch (msg) {
    case WM_INITDIALOG: {
        // The working copy is allocated at the full property size; if that fails, the dialog ends
        // at once with result 0.
        c->detectBuffer = (DeviceProperty500*)HeapAlloc(c->heap, 0, NV500_PROPERTY_SIZE);
        if (!c->detectBuffer) {
            EndDialog(d, 0);
            return TRUE;
        }
        // Edits go to this copy; the context's record changes only on OK.
        NVCopyMem(c->detectBuffer, c->deviceProperty, NV500_PROPERTY_SIZE);
        NVDlgDestroy500(d, 15411);
        NVDlgDestroy500(d, 15412);
        // The lists are built before MakeMultiBin and InitializeMailboxNo because those read the
        // output units the working copy records; the enable passes run last and EqptPageSecurity
        // goes after InitializeStateAllCtrl so it can only disable.
        MakeMemoryCombo(d, c);
        MakeOptionFontCardList(d, c);
        NVMakeOptionSourceList(d, c);
        NVMakeOptionOutputTrayList(d, c);
        InitializeUnitChecks(d, c);
        MakeMultiBin(d, c);
        InitializeMailboxNo(d, c);
        MultibinDisplayControl(d, c);
        InitializeStateAllCtrl(d, c);
        EqptPageSecurity(d, c);
        NVCenterWindow(d);
        NVDlgStart500(d, c, kSlot);
        return TRUE;
    }
    case WM_COMMAND: {
        const int id = LOWORD(wParam), code = HIWORD(wParam);
        switch (id) {
        case 15402:
            if (code == CBN_SELCHANGE)
                OnMemoryComboChange(d, c);
            break;
        case 15406:
            if (code == LBN_SELCHANGE)
                OnOptionFontCardListChange(d, c);
            break;
        case 15408:
            if (code == LBN_SELCHANGE)
                NVOnOptionSourceListChange(d, c);
            break;
        case 15410:
            // An output change can install or remove the mailbox unit, so the bin is clamped again
            // and the mode combo is rebuilt afterward.
            if (code == LBN_SELCHANGE) {
                NVOnOptionOutputTrayListChange(d, c);
                ResetMailboxNo(d, c);
                MakeMultiBin(d, c);
            }
            break;
        case 15415:
            // The mode is stored first, so the output rebuild then gives units 372 and 373 the
            // tray for the new mode.
            if (code == CBN_SELCHANGE) {
                OnMultiBinCombBoxChange(d, c);
                NVOnOptionOutputTrayListChange(d, c);
            }
            break;
        case 15419:
            if (code == BN_CLICKED)
                ToggleUnit(d, c, 15419, NV500_PROP_DUPLEX);
            break;
        case 15428:
            if (code == BN_CLICKED)
                ToggleUnit(d, c, 15428, NV500_PROP_HARDDISK);
            break;
        case 10005:
            // Help topic 3400 is opened for control 10005.
            NVDlgHelpTopic500(d, c, 3400);
            break;
        case IDOK:
            // The bin number in the edit is folded into the mask before the working copy is copied
            // over the context's record.
            SetMultiBinCombBoxNo(d, c);
            NVCopyMem(c->deviceProperty, c->detectBuffer, NV500_PROPERTY_SIZE);
            Close(d, c, 1);
            break;
        case IDCANCEL:
            // Cancel drops the working copy, but changes already written to the context's
            // mailboxFlag or the devmode's output bin remain.
            Close(d, c, 2);
            break;
        default:
            // Other commands go back unhandled.
            return FALSE;
        }
        return TRUE;
    }
    default:
        // Every other message is handled by NVDlgDefault500 with the help-id table.
        return NVDlgDefault500(d, c, msg, wParam, lParam, kHelpIds);
    }
}

INT_PTR NVOpenOptionDialog(HWND parent, NVUiContext500* c)
{
    // The context is passed both as the dialog's context and as the init parameter, which
    // NVDlgContext500 receives as lParam with each message.
    return NVDialog500(parent, c, NV500_DLG_OPTION, &fnOptionDialog, (LPARAM)c);
}
