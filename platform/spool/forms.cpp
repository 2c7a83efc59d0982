// Forms: one list for every printer, kept in the order forms were added; a
// new store starts with the system's forms.
#include <cstring>

#include "../store/store.h"
#include "../store/text.h"
#include "spooler.h"

namespace delvo::spool {
namespace {

using store::Stmt;

struct SystemForm {
    const char* name;
    LONG cx, cy;  // thousandths of a millimetre
};

// The forms a new store knows, in the system's order. Sizes follow the
// paper standards (ISO 216/269, JIS P 0138, ANSI/ASME Y14.1).
const SystemForm kSystemForms[] = {
    {"Letter", 215900, 279400},
    {"Letter Small", 215900, 279400},
    {"Tabloid", 279400, 431800},
    {"Ledger", 431800, 279400},
    {"Legal", 215900, 355600},
    {"Statement", 139700, 215900},
    {"Executive", 184150, 266700},
    {"A3", 297000, 420000},
    {"A4", 210000, 297000},
    {"A4 Small", 210000, 297000},
    {"A5", 148000, 210000},
    {"B4 (JIS)", 257000, 364000},
    {"B5 (JIS)", 182000, 257000},
    {"Folio", 215900, 330200},
    {"Quarto", 215000, 275000},
    {"10x14", 254000, 355600},
    {"11x17", 279400, 431800},
    {"Note", 215900, 279400},
    {"Envelope #9", 98425, 225425},
    {"Envelope #10", 104775, 241300},
    {"Envelope #11", 114300, 263525},
    {"Envelope #12", 120650, 279400},
    {"Envelope #14", 127000, 292100},
    {"C size sheet", 431800, 558800},
    {"D size sheet", 558800, 863600},
    {"E size sheet", 863600, 1117600},
    {"Envelope DL", 110000, 220000},
    {"Envelope C5", 162000, 229000},
    {"Envelope C3", 324000, 458000},
    {"Envelope C4", 229000, 324000},
    {"Envelope C6", 114000, 162000},
    {"Envelope C65", 114000, 229000},
    {"Envelope B4", 250000, 353000},
    {"Envelope B5", 176000, 250000},
    {"Envelope B6", 176000, 125000},
    {"Envelope", 110000, 230000},
    {"Envelope Monarch", 98425, 190500},
    {"6 3/4 Envelope", 92075, 165100},
    {"US Std Fanfold", 377825, 279400},
    {"German Std Fanfold", 215900, 304800},
    {"German Legal Fanfold", 215900, 330200},
    {"B4 (ISO)", 250000, 353000},
    {"Japanese Postcard", 100000, 148000},
    {"A6", 105000, 148000},
};

// Besides the name, the folded key goes into fold. Every lookup here matches on fold, so two names
// with the same fold count as one form.
void InsertForm(const std::u16string& name, DWORD flags, SIZEL size, RECTL area) {
    Stmt("INSERT INTO forms(name, fold, flags, cx, cy, left, top, right, bottom) VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?)")
        .Bind(1, text::ToUtf8(name)).Bind(2, text::Fold(name)).Bind(3, flags).Bind(4, size.cx).Bind(5, size.cy)
        .Bind(6, area.left).Bind(7, area.top).Bind(8, area.right).Bind(9, area.bottom).Run();
}

// Each system form is marked FORM_BUILTIN, and its printable area is the whole sheet. A4, for
// example, gets the area (0, 0, 210000, 297000).
void SeedForms() {
    for (const auto& f : kSystemForms)
        InsertForm(text::FromUtf8(f.name), FORM_BUILTIN, SIZEL{f.cx, f.cy}, RECTL{0, 0, f.cx, f.cy});
}

// The bool exists only so that AddSeed runs during static initialisation. SeedForms is handed over
// rather than run here.
const bool g_seeded = (store::AddSeed(&SeedForms), true);

// Checks run in order: handle, level 1 only, then pcReturned. pcReturned is zeroed before any
// store work, so any later failure reports zero forms. Rows are copied out under the store lock,
// and that lock is released before the output block is built. narrow selects ANSI or wide names
// for the A and W entry points.
BOOL EnumImpl(HANDLE hPrinter, DWORD Level, LPBYTE pForm, DWORD cbBuf, LPDWORD pcbNeeded, LPDWORD pcReturned,
              bool narrow) {
    if (!FindHandle(hPrinter)) return FALSE;
    if (Level != 1) {
        SetLastError(ERROR_INVALID_LEVEL);
        return FALSE;
    }
    if (!pcReturned) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *pcReturned = 0;
    try {
        struct Row {
            std::u16string name;
            FORM_INFO_1W info;
        };
        std::vector<Row> rows;
        {
            store::Guard g = store::Lock();
            // ORDER BY id returns forms in the order they were inserted.
            Stmt q("SELECT name, flags, cx, cy, left, top, right, bottom FROM forms ORDER BY id");
            while (q.Step()) {
                FORM_INFO_1W i{};
                i.Flags = static_cast<DWORD>(q.Int(1));
                i.Size = SIZEL{static_cast<LONG>(q.Int(2)), static_cast<LONG>(q.Int(3))};
                i.ImageableArea = RECTL{static_cast<LONG>(q.Int(4)), static_cast<LONG>(q.Int(5)),
                                        static_cast<LONG>(q.Int(6)), static_cast<LONG>(q.Int(7))};
                rows.push_back(Row{text::FromUtf8(q.Text(0)), i});
            }
        }
        // The block starts with one FORM_INFO_1W per row. Text stores each name and fills that
        // row's pName.
        Block b(rows.size() * sizeof(FORM_INFO_1W));
        for (size_t k = 0; k < rows.size(); ++k) {
            size_t at = k * sizeof(FORM_INFO_1W);
            b.At<FORM_INFO_1W>(at) = rows[k].info;
            // pName is cleared so that only Text sets it.
            b.At<FORM_INFO_1W>(at).pName = nullptr;
            b.Text(at + offsetof(FORM_INFO_1W, pName), rows[k].name, narrow);
        }
        if (!b.Deliver(pForm, cbBuf, pcbNeeded)) return FALSE;
        *pcReturned = static_cast<DWORD>(rows.size());
        return TRUE;
    } catch (const std::exception&) {
        // Any store exception becomes ERROR_CANTREAD.
        SetLastError(ERROR_CANTREAD);
        return FALSE;
    }
}

// Changing forms needs the same rights as changing printer data.
std::shared_ptr<Handle> ChangingHandle(HANDLE hPrinter) {
    // Both PRINTER_ACCESS_ADMINISTER on the handle and MayChange for its printer name are
    // required, otherwise ERROR_ACCESS_DENIED.
    auto h = FindHandle(hPrinter);
    if (!h) return nullptr;
    if (!(h->access & PRINTER_ACCESS_ADMINISTER) || !MayChange(h->name)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    return h;
}

// The name must be non-empty and the size positive. The printable area must start at or after the
// origin and have positive width and height. An area {0, 0, 0, 100}, for example, fails because
// left < right does not hold. The area is not checked against the size.
bool ValidForm(const FORM_INFO_1W* f) {
    if (!f || !f->pName || !f->pName[0]) return false;
    return f->Size.cx > 0 && f->Size.cy > 0 && f->ImageableArea.left >= 0 && f->ImageableArea.top >= 0 &&
           f->ImageableArea.left < f->ImageableArea.right && f->ImageableArea.top < f->ImageableArea.bottom;
}

// The flags of a stored form and whether it may change: not the system's.
bool UserForm(const WCHAR* name) {
    // An unknown name sets ERROR_INVALID_FORM_NAME. A FORM_BUILTIN form sets
    // ERROR_INVALID_PARAMETER. Both return false.
    Stmt q("SELECT flags FROM forms WHERE fold = ?");
    q.Bind(1, text::Fold(text::Wide(name)));
    if (!q.Step()) {
        SetLastError(ERROR_INVALID_FORM_NAME);
        return false;
    }
    if (q.Int(0) & FORM_BUILTIN) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    return true;
}

template <typename F>
BOOL Change(F&& f) {
    try {
        store::Guard g = store::Lock();
        store::Transaction t;
        if (!f()) return FALSE;
        t.Commit();
        return TRUE;
    } catch (const std::exception&) {
        SetLastError(ERROR_CANTWRITE);
        return FALSE;
    }
}

}  // namespace
}  // namespace delvo::spool

using namespace delvo;

// The ANSI entry point shares EnumImpl and asks only for narrow names.
WINBASEAPI BOOL WINAPI EnumFormsA(HANDLE hPrinter, DWORD Level, LPBYTE pForm, DWORD cbBuf, LPDWORD pcbNeeded,
                                  LPDWORD pcReturned) {
    return spool::EnumImpl(hPrinter, Level, pForm, cbBuf, pcbNeeded, pcReturned, true);
}

WINBASEAPI BOOL WINAPI EnumFormsW(HANDLE hPrinter, DWORD Level, LPBYTE pForm, DWORD cbBuf, LPDWORD pcbNeeded,
                                  LPDWORD pcReturned) {
    return spool::EnumImpl(hPrinter, Level, pForm, cbBuf, pcbNeeded, pcReturned, false);
}

// The level and the form are checked before the lock is taken. The duplicate test and the insert
// run inside one locked transaction, so a name matching an existing fold fails with
// ERROR_FILE_EXISTS. New forms are FORM_USER.
WINBASEAPI BOOL WINAPI AddFormW(HANDLE hPrinter, DWORD Level, LPBYTE pForm) {
    auto* f = reinterpret_cast<const FORM_INFO_1W*>(pForm);
    if (Level != 1) {
        SetLastError(ERROR_INVALID_LEVEL);
        return FALSE;
    }
    if (!spool::ValidForm(f)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return spool::Change([&] {
        if (!spool::ChangingHandle(hPrinter)) return false;
        std::u16string name = text::Wide(f->pName);
        store::Stmt q("SELECT 1 FROM forms WHERE fold = ?");
        q.Bind(1, text::Fold(name));
        if (q.Step()) {
            SetLastError(ERROR_FILE_EXISTS);
            return false;
        }
        spool::InsertForm(name, FORM_USER, f->Size, f->ImageableArea);
        return true;
    });
}

WINBASEAPI BOOL WINAPI SetFormW(HANDLE hPrinter, LPWSTR pFormName, DWORD Level, LPBYTE pForm) {
    auto* f = reinterpret_cast<const FORM_INFO_1W*>(pForm);
    if (Level != 1) {
        SetLastError(ERROR_INVALID_LEVEL);
        return FALSE;
    }
    // pFormName picks the form to change. f->pName must still pass ValidForm even though only the
    // size and area are written.
    if (!spool::ValidForm(f) || !pFormName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return spool::Change([&] {
        if (!spool::ChangingHandle(hPrinter)) return false;
        // The form keeps its name and place; size and printable area change;
        // the system's forms stay as they are.
        if (!spool::UserForm(pFormName)) return false;
        store::Stmt("UPDATE forms SET cx = ?, cy = ?, left = ?, top = ?, right = ?, bottom = ? WHERE fold = ?")
            .Bind(1, f->Size.cx).Bind(2, f->Size.cy).Bind(3, f->ImageableArea.left).Bind(4, f->ImageableArea.top)
            .Bind(5, f->ImageableArea.right).Bind(6, f->ImageableArea.bottom)
            .Bind(7, text::Fold(text::Wide(pFormName))).Run();
        return true;
    });
}

// System forms cannot be deleted, and an unknown name fails through UserForm before the DELETE
// runs.
WINBASEAPI BOOL WINAPI DeleteFormW(HANDLE hPrinter, LPWSTR pFormName) {
    return spool::Change([&] {
        if (!spool::ChangingHandle(hPrinter)) return false;
        if (!spool::UserForm(pFormName)) return false;
        store::Stmt("DELETE FROM forms WHERE fold = ?").Bind(1, text::Fold(text::Wide(pFormName))).Run();
        return true;
    });
}
