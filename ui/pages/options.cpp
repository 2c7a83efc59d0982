// The two option lists of the Installed options dialog: optional paper
// sources (or paper-source units) and optional output trays (or output
// units). They are filled from the model-information record and the
// dialog's working copy of the device property (ui->pDevPropWork), and a
// change of selection rewrites the installed lists and the source-to-paper
// table of that copy. The installed lists hold at most 5 sources, 5 units,
// 10 trays and 10 output units, the source-to-paper table 10 rows: a change
// beyond a limit installs up to it and deselects the rest.
#include <algorithm>
#include <cstring>
#include <vector>
#include "services.h"

namespace {

constexpr int kSourceList = 15408;      // variants 1 and 3: multiple selection
constexpr int kSourceList2 = 15412;     // variant 2: single selection
// The label and the tray list are destroyed when the model has no output units.
constexpr int kTrayLabel = 15409;
constexpr int kTrayList = 15410;

// The paper-source units of the NT 4.0 pages live in bytes 40-51 of the property.
WORD& Src2Count(NVDeviceProperty* p) { return *(WORD*)(p->Reserved40); }
// Up to 5 unit ids follow the count word, which takes 10 bytes.
WORD* Src2Ids(NVDeviceProperty* p) { return (WORD*)(p->Reserved40 + 2); }

// One entry of a variable table: its id, the string id of its name, and its trailing words.
struct Table {
    WORD id;
    WORD name;
    std::vector<WORD> values;
};

// A variable table of the record, bounded by the record's block.
std::vector<Table> ReadTable(const NVModelInfo* m, const NVTableRef& ref, size_t fixed, int nameWord, int countWord) {
    std::vector<Table> out;
    const BYTE* base = (const BYTE*)m;
    size_t size = GlobalSize((HGLOBAL)m);
    if (!size)
        size = NV_MODELINFO_HEADER_SIZE;
    size_t off = NV_MODELINFO_HEADER_SIZE + 2u * ref.offset;
    auto word = [&](size_t o) {
        WORD w;
        std::memcpy(&w, base + o, 2);
        return w;
    };
    for (WORD i = 0; i < ref.count; ++i) {
        // off is tested first so that size - off cannot wrap.
        if (off > size || size - off < fixed)
            break;
        const WORD n = word(off + 2u * countWord);
        const size_t len = fixed + 2u * n;
        if (size - off < len)
            break;
        Table t{word(off), word(off + 2u * nameWord), {}};
        for (WORD k = 0; k < n; ++k)
            t.values.push_back(word(off + fixed + 2u * k));
        out.push_back(t);
        off += len;
    }
    return out;
}

// An optional source entry with count 2 spans 20 bytes, with its values at bytes 16 and 18.
std::vector<Table> ExtraSources(const NVModelInfo* m) { return ReadTable(m, m->optSources, 16, 6, 7); }
std::vector<Table> SourceUnits(const NVModelInfo* m) { return ReadTable(m, m->sourceUnits, 6, 1, 2); }
std::vector<Table> OutputUnits(const NVModelInfo* m) { return ReadTable(m, m->multibinUnits, 6, 1, 2); }

const Table* FindTable(const std::vector<Table>& t, WORD id) {
    for (const Table& e : t)
        if (e.id == id)
            return &e;
    return nullptr;
}

bool Contains(const WORD* ids, WORD n, WORD id) {
    for (WORD i = 0; i < n; ++i)
        if (ids[i] == id)
            return true;
    return false;
}

void AddItem(HWND hDlg, int list, const UiData* ui, WORD stringId, LPARAM data) {
    WCHAR text[80] = {};
    NVUiString(ui, stringId, text, 80);
    const LRESULT row = SendDlgItemMessageW(hDlg, list, LB_ADDSTRING, 0, (LPARAM)text);
    if (row >= 0)
        SendDlgItemMessageW(hDlg, list, LB_SETITEMDATA, row, data);
}

std::vector<int> Selected(HWND hDlg, int list, int max) {
    std::vector<int> sel(size_t(max), 0);
    LRESULT n = SendDlgItemMessageW(hDlg, list, LB_GETSELITEMS, WPARAM(max), (LPARAM)sel.data());
    sel.resize(n > 0 ? size_t(n) : 0);
    return sel;
}

// The standard source table holds one entry that is not a row. An empty table gives 0.
WORD StandardRows(const NVModelInfo* m) { return m->stdSources.count ? WORD(m->stdSources.count - 1) : 0; }

// Rows past the standard ones are zeroed and the count is capped at 10, which removes every
// optional source's row.
void CutToStandard(const NVModelInfo* m, NVDeviceProperty* p) {
    const WORD keep = std::min<WORD>(StandardRows(m), 10);
    if (p->SourceRowCount > 10)
        p->SourceRowCount = 10;
    for (WORD i = keep; i < p->SourceRowCount; ++i)
        std::memset(&p->SourceRows[i], 0, sizeof p->SourceRows[i]);
    if (p->SourceRowCount > keep)
        p->SourceRowCount = keep;
}

// Installs an optional source with its row {source, A4, "A4 210 x 297 mm"};
// false when a list or the table is full.
bool InstallSource(const UiData* ui, NVDeviceProperty* p, WORD source) {
    // Both the 5-entry source list and the 10-row table need room.
    if (p->OptSourceCount >= 5 || p->SourceRowCount >= 10)
        return false;
    p->OptSources[p->OptSourceCount++] = source;
    NVSourceRow& row = p->SourceRows[p->SourceRowCount++];
    std::memset(&row, 0, sizeof row);
    row.SourceId = source;
    row.FormId = 9;
    NVUiString(ui, 7, row.FormName, 32);
    return true;
}

void ClearSources(NVDeviceProperty* p) {
    p->OptSourceCount = 0;
    std::memset(p->OptSources, 0, sizeof p->OptSources);
    Src2Count(p) = 0;
    // All 5 unit ids are cleared.
    std::memset(Src2Ids(p), 0, 10);
}

// A unit and its sources; false when the unit is unknown (the rebuild ends).
bool InstallUnit(const UiData* ui, NVDeviceProperty* p, const std::vector<Table>& units, WORD unit) {
    // The unit is recorded before the lookup, so an unknown unit stays installed with no sources.
    if (Src2Count(p) >= 5)
        return false;
    Src2Ids(p)[Src2Count(p)++] = unit;
    const Table* t = FindTable(units, unit);
    if (!t)
        return false;
    // A full source list or table ends the unit's sources, but the unit stays.
    for (WORD s : t->values)
        if (!InstallSource(ui, p, s))
            break;
    return true;
}

// The duplex unit brings source 4 when the model lists it as an extra source.
void AddDuplexSource(UiData* ui, NVDeviceProperty* p) {
    if (!(p->OptionBits & NVPROP_DUPLEX_UNIT) || Contains(p->OptSources, p->OptSourceCount, 4))
        return;
    // Nothing is added if source 4 is missing from the model's extra sources or if the list
    // already holds 5.
    if (!FindTable(ExtraSources(ui->pModel), 4) || p->OptSourceCount >= 5)
        return;
    p->OptSources[p->OptSourceCount++] = 4;
    NVRemakeTrayListOn(NVUiModule(), ui, p, 4, -2, TRUE);
    ui->wPrtChangeFlags |= 0x0001;
}

void SelectNoneItem(HWND hDlg, int list, bool none, bool multi) {
    if (multi)
        SendDlgItemMessageW(hDlg, list, LB_SETSEL, none ? TRUE : FALSE, 0);
    else if (none)
        SendDlgItemMessageW(hDlg, list, LB_SETCURSEL, 0, 0);
}

// Row 0 (string 1003, data 0) means none. Models with source units list units, and others list
// extra sources. Variant 3 without units returns 0 and leaves the list untouched.
int MakeSourceList(HWND hDlg, UiData* ui, int variant) {
    const NVModelInfo* m = ui->pModel;
    NVDeviceProperty* p = ui->pDevPropWork;
    if (!m || !p)
        return 0;
    const int list = variant == 2 ? kSourceList2 : kSourceList;
    const bool multi = variant != 2;
    const auto units = SourceUnits(m);
    if (variant == 3 && units.empty())
        return 0;
    SendDlgItemMessageW(hDlg, list, LB_RESETCONTENT, 0, 0);
    AddItem(hDlg, list, ui, 1003, 0);
    bool any = false, first = true;
    // The multiple list selects each installed row. The single list gets only the first as its
    // current row.
    auto mark = [&](int row, bool installed) {
        if (!installed)
            return;
        any = true;
        if (multi)
            SendDlgItemMessageW(hDlg, list, LB_SETSEL, TRUE, row);
        else if (first)
            SendDlgItemMessageW(hDlg, list, LB_SETCURSEL, row, 0);
        first = false;
    };
    int row = 1;
    if (!units.empty()) {
        for (const Table& u : units) {
            AddItem(hDlg, list, ui, u.name, u.id);
            // The stored counts are capped at 5 before searching.
            mark(row++, Contains(Src2Ids(p), std::min<WORD>(Src2Count(p), 5), u.id));
        }
    } else {
        for (const Table& s : ExtraSources(m)) {
            AddItem(hDlg, list, ui, s.name, s.id);
            mark(row++, Contains(p->OptSources, std::min<WORD>(p->OptSourceCount, 5), s.id));
        }
    }
    if (!any)
        SelectNoneItem(hDlg, list, true, multi);
    return 1;
}

int SourceChangeMulti(HWND hDlg, UiData* ui, int variant) {
    const NVModelInfo* m = ui->pModel;
    NVDeviceProperty* p = ui->pDevPropWork;
    const int list = kSourceList;
    const auto units = SourceUnits(m);
    const bool hasUnits = !units.empty();
    const WORD installed = hasUnits ? Src2Count(p) : p->OptSourceCount;
    // At most 5 selected rows are read.
    std::vector<int> sel = Selected(hDlg, list, 5);
    const int n = int(sel.size());
    // Nothing changed if only row 0 is selected with nothing installed, or if as many rows as
    // installed are selected and the first is not row 0.
    if ((n == 1 && sel[0] == 0 && installed == 0) || (n > 0 && n == installed && sel[0] != 0))
        return 1;
    if (n == 0 || (installed > 0 && sel[0] == 0)) {
        // Back to nothing: the optional sources' rows go from the end of the table.
        SendDlgItemMessageW(hDlg, list, LB_SETSEL, FALSE, -1);
        SendDlgItemMessageW(hDlg, list, LB_SETSEL, TRUE, 0);
        // As many rows are dropped from the end of the table as there are optional sources. For
        // example, 5 rows with 2 sources leave 3.
        WORD drop = std::min<WORD>(p->OptSourceCount, std::min<WORD>(p->SourceRowCount, 10));
        for (WORD i = 0; i < drop; ++i)
            std::memset(&p->SourceRows[--p->SourceRowCount], 0, sizeof(NVSourceRow));
        ClearSources(p);
        return 1;
    }
    const int count = (int)SendDlgItemMessageW(hDlg, list, LB_GETCOUNT, 0, 0);
    std::vector<bool> on(size_t(std::max(count, 0)), false);
    for (int i = 0; i < count; ++i)
        on[size_t(i)] = SendDlgItemMessageW(hDlg, list, LB_GETSEL, i, 0) > 0;
    auto dataOf = [&](int i) { return WORD(SendDlgItemMessageW(hDlg, list, LB_GETITEMDATA, i, 0)); };
    if (hasUnits) {
        if (variant == 3) {
            // Units 517 and 518 exclude each other: the one just selected stays.
            int r517 = -1, r518 = -1;
            for (int i = 1; i < count; ++i) {
                if (dataOf(i) == 517) r517 = i;
                if (dataOf(i) == 518) r518 = i;
            }
            if (r517 > 0 && r518 > 0 && on[size_t(r517)] && on[size_t(r518)]) {
                // If 517 was installed before, 518 is the new pick, so 517 is deselected, and the
                // other way round.
                const bool had517 = Contains(Src2Ids(p), Src2Count(p), 517);
                const int drop = had517 ? r517 : r518;
                on[size_t(drop)] = false;
                SendDlgItemMessageW(hDlg, list, LB_SETSEL, FALSE, drop);
            }
        }
        // The installed lists are rebuilt from scratch: optional rows cut, lists cleared, then
        // every selected row installed in list order.
        CutToStandard(m, p);
        ClearSources(p);
        for (int i = 1; i < count; ++i) {
            if (!on[size_t(i)])
                continue;
            if (!InstallUnit(ui, p, units, dataOf(i))) {
                break;
            }
        }
    } else {
        // Sources are installed in list order: one whose predecessor is not
        // selected is deselected (source 6 may stand alone on some models).
        const bool exempt6 = (m->wModelFlags3 & 0x0040) != 0;
        // Rows are checked in order, so a gap cascades. With row 1 off and rows 2 and 3 on, row 2
        // goes off and row 3 then goes off too.
        for (int i = 2; i < count; ++i)
            if (on[size_t(i)] && !on[size_t(i - 1)] && !(exempt6 && dataOf(i) == 6)) {
                on[size_t(i)] = false;
                SendDlgItemMessageW(hDlg, list, LB_SETSEL, FALSE, i);
            }
        CutToStandard(m, p);
        ClearSources(p);
        for (int i = 1; i < count; ++i) {
            if (!on[size_t(i)])
                continue;
            // A source that no longer fits is deselected.
            if (!InstallSource(ui, p, dataOf(i)))
                SendDlgItemMessageW(hDlg, list, LB_SETSEL, FALSE, i);
        }
    }
    // Items beyond a full list stay unselected.
    if (hasUnits)
        for (int i = 1; i < count; ++i)
            if (on[size_t(i)] && !Contains(Src2Ids(p), Src2Count(p), dataOf(i)))
                SendDlgItemMessageW(hDlg, list, LB_SETSEL, FALSE, i);
    // Row 0 is selected exactly when nothing is installed.
    const bool none = hasUnits ? Src2Count(p) == 0 : p->OptSourceCount == 0;
    SendDlgItemMessageW(hDlg, list, LB_SETSEL, none ? TRUE : FALSE, 0);
    return 1;
}

int SourceChangeSingle(HWND hDlg, UiData* ui) {
    const NVModelInfo* m = ui->pModel;
    NVDeviceProperty* p = ui->pDevPropWork;
    const auto units = SourceUnits(m);
    // With units, LB_ERR still clears the installed sources. Row 0 installs nothing.
    const LRESULT cur = SendDlgItemMessageW(hDlg, kSourceList2, LB_GETCURSEL, 0, 0);
    if (cur == LB_ERR && units.empty())
        return 0;
    CutToStandard(m, p);
    ClearSources(p);
    if (cur > 0) {
        const WORD id = WORD(SendDlgItemMessageW(hDlg, kSourceList2, LB_GETITEMDATA, cur, 0));
        if (!units.empty())
            InstallUnit(ui, p, units, id);
        else
            InstallSource(ui, p, id);
    }
    // ClearSources removed source 4, so it is added again here if the duplex unit is set.
    AddDuplexSource(ui, p);
    const bool none = units.empty() ? p->OptSourceCount == 0 : Src2Count(p) == 0;
    if (none)
        SendDlgItemMessageW(hDlg, kSourceList2, LB_SETCURSEL, 0, 0);
    return 1;
}

}  // namespace

int NVMakeOptionSourceList(HWND hDlg, UiData* ui) {
    if (!ui || !ui->pModel)
        return 0;
    const WORD v = ui->pModel->wSourceListKind;
    // wSourceListKind 1 to 3 picks the variant, and any other value leaves the list alone.
    return v >= 1 && v <= 3 ? MakeSourceList(hDlg, ui, v) : 0;
}

int NVOnOptionSourceListChange(HWND hDlg, UiData* ui) {
    if (!ui || !ui->pModel || !ui->pDevPropWork)
        return 0;
    const WORD v = ui->pModel->wSourceListKind;
    if (v < 1 || v > 3)
        return 0;
    // The change flag is set even when the handler finds nothing changed.
    ui->wPrtChangeFlags |= 0x0001;
    return v == 2 ? SourceChangeSingle(hDlg, ui) : SourceChangeMulti(hDlg, ui, v);
}

int NVMakeOptionOutputTrayList(HWND hDlg, UiData* ui) {
    if (!ui || !ui->pModel || !ui->pDevPropWork || ui->pModel->wOutTrayListKind != 1)
        return 0;
    const NVModelInfo* m = ui->pModel;
    NVDeviceProperty* p = ui->pDevPropWork;
    // With no output units, both controls are destroyed. A later change call then counts no rows
    // and returns 0.
    if (!m->optOutUnits.count) {
        if (HWND h = GetDlgItem(hDlg, kTrayLabel))
            DestroyWindow(h);
        if (HWND h = GetDlgItem(hDlg, kTrayList))
            DestroyWindow(h);
        return 1;
    }
    SendDlgItemMessageW(hDlg, kTrayList, LB_RESETCONTENT, 0, 0);
    AddItem(hDlg, kTrayList, ui, 1015, 0);
    bool any = false;
    int row = 1;
    const auto units = OutputUnits(m);
    // With unit entries, the selection follows OutputTrays. Otherwise it follows OutputOptions,
    // using 4-byte id and string entries bounded by the block.
    if (!units.empty()) {
        for (const Table& u : units) {
            AddItem(hDlg, kTrayList, ui, u.name, u.id);
            if (Contains(p->OutputTrays, std::min<WORD>(p->OutputTrayCount, 10), u.id)) {
                SendDlgItemMessageW(hDlg, kTrayList, LB_SETSEL, TRUE, row);
                any = true;
            }
            ++row;
        }
    } else {
        const NVIdStringEntry* e = nullptr;
        size_t size = GlobalSize((HGLOBAL)m);
        if (!size)
            size = NV_MODELINFO_HEADER_SIZE;
        const size_t start = NV_MODELINFO_HEADER_SIZE + 2u * m->optOutUnits.offset;
        for (WORD i = 0; i < m->optOutUnits.count; ++i) {
            const size_t off = start + 4u * i;
            if (off > size || size - off < 4)
                break;
            e = (const NVIdStringEntry*)((const BYTE*)m + off);
            AddItem(hDlg, kTrayList, ui, e->wStringID, e->wID);
            if (Contains(p->OutputOptions, std::min<WORD>(p->OutputOptionCount, 10), e->wID)) {
                SendDlgItemMessageW(hDlg, kTrayList, LB_SETSEL, TRUE, row);
                any = true;
            }
            ++row;
        }
    }
    if (!any)
        SendDlgItemMessageW(hDlg, kTrayList, LB_SETSEL, TRUE, 0);
    return 1;
}

int NVOnOptionOutputTrayListChange(HWND hDlg, UiData* ui) {
    if (!ui || !ui->pModel || !ui->pDevPropWork || ui->pModel->wOutTrayListKind != 1)
        return 0;
    const NVModelInfo* m = ui->pModel;
    NVDeviceProperty* p = ui->pDevPropWork;
    const auto units = OutputUnits(m);
    const bool hasUnits = !units.empty();
    const int count = (int)SendDlgItemMessageW(hDlg, kTrayList, LB_GETCOUNT, 0, 0);
    if (count <= 0)
        return 0;
    auto dataOf = [&](int i) { return WORD(SendDlgItemMessageW(hDlg, kTrayList, LB_GETITEMDATA, i, 0)); };
    auto isOn = [&](int i) { return SendDlgItemMessageW(hDlg, kTrayList, LB_GETSEL, i, 0) > 0; };
    // The caret marks the row just clicked.
    const int caret = (int)SendDlgItemMessageW(hDlg, kTrayList, LB_GETCARETINDEX, 0, 0);
    const WORD caretData = caret >= 0 && caret < count ? dataOf(caret) : 0;
    // Units or trays exclude each other, except id 2, which goes with any.
    if (caretData != 2 && !isOn(0))
        for (int i = 1; i < count; ++i)
            if (isOn(i) && dataOf(i) != 2 && dataOf(i) != caretData)
                SendDlgItemMessageW(hDlg, kTrayList, LB_SETSEL, FALSE, i);
    std::vector<int> sel;
    for (int i = 0; i < count; ++i)
        if (isOn(i))
            sel.push_back(i);
    const WORD installed = hasUnits ? p->OutputTrayCount : p->OutputOptionCount;
    if (sel.size() == 1 && sel[0] == 0 && installed == 0)
        return 1;
    // The lists are rebuilt when rows stay selected and the click was not on row 0. Otherwise
    // everything is cleared below.
    if (!sel.empty() && caret != 0) {
        p->OutputOptionCount = 0;
        std::memset(p->OutputOptions, 0, sizeof p->OutputOptions);
        p->OutputTrayCount = 0;
        std::memset(p->OutputTrays, 0, sizeof p->OutputTrays);
        bool stop = false;
        for (int i : sel) {
            // Only rows 1 to 10 count, and after an unknown unit the rest are skipped.
            if (i < 1 || i > 10 || stop)
                continue;
            const WORD id = dataOf(i);
            if (!hasUnits) {
                if (p->OutputOptionCount < 10)
                    p->OutputOptions[p->OutputOptionCount++] = id;
                else
                    SendDlgItemMessageW(hDlg, kTrayList, LB_SETSEL, FALSE, i);
                continue;
            }
            if (p->OutputTrayCount >= 10) {
                SendDlgItemMessageW(hDlg, kTrayList, LB_SETSEL, FALSE, i);
                continue;
            }
            p->OutputTrays[p->OutputTrayCount++] = id;
            const Table* t = FindTable(units, id);
            // The unknown unit stays recorded, but later rows add nothing.
            if (!t) {
                stop = true;
                continue;
            }
            // Units 7 and 8 take their tray from MultibinMode: 1 to 4 give trays 3 to 6, and other
            // modes add none.
            if (id == 7 || id == 8) {
                static const WORD byMode[5] = {0, 3, 4, 5, 6};
                const WORD tray = p->MultibinMode >= 1 && p->MultibinMode <= 4 ? byMode[p->MultibinMode] : 0;
                if (tray && p->OutputOptionCount < 10)
                    p->OutputOptions[p->OutputOptionCount++] = tray;
                continue;
            }
            for (WORD tray : t->values)
                if (p->OutputOptionCount < 10)
                    p->OutputOptions[p->OutputOptionCount++] = tray;
        }
        // Row 0 is selected exactly when OutputOptionCount ends at 0.
        SendDlgItemMessageW(hDlg, kTrayList, LB_SETSEL, p->OutputOptionCount == 0 ? TRUE : FALSE, 0);
        return 1;
    }
    // Nothing selected, or row 0 clicked: only row 0 stays selected, and both lists are emptied.
    SendDlgItemMessageW(hDlg, kTrayList, LB_SETSEL, FALSE, -1);
    SendDlgItemMessageW(hDlg, kTrayList, LB_SETSEL, TRUE, 0);
    p->OutputOptionCount = 0;
    std::memset(p->OutputOptions, 0, sizeof p->OutputOptions);
    p->OutputTrayCount = 0;
    std::memset(p->OutputTrays, 0, sizeof p->OutputTrays);
    return 1;
}
