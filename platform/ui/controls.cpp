// The standard controls of the headless window layer: buttons, edits,
// statics, combo and list boxes, trackbars, up-down controls and tool tips,
// each with the state its messages read and write.
#include <algorithm>
#include <cstring>
#include "ui_internal.h"

namespace delvo_ui {

namespace {

// Owner-draw rows without LBS_HASSTRINGS or CBS_HASSTRINGS store lParam as item data instead of
// text.
bool hasStrings(const WindowPtr& w) {
    if (w->kind == Kind::Combo) return !(w->style & CBS_OWNERDRAWFIXED) || (w->style & CBS_HASSTRINGS);
    return !(w->style & LBS_OWNERDRAWFIXED) || (w->style & LBS_HASSTRINGS);
}

bool sorted(const WindowPtr& w) {
    return w->kind == Kind::Combo ? (w->style & CBS_SORT) != 0 : (w->style & LBS_SORT) != 0;
}

// Only list boxes can select several rows. Combo boxes always have a single current row.
bool multiSel(const WindowPtr& w) {
    return w->kind == Kind::List && (w->style & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL));
}

// Finds a row whose text starts with (or equals) the given text, without
// regard to case, searching after row `after` and wrapping round.
int findRow(const WindowPtr& w, int after, const std::u16string& s, bool exact) {
    // The search starts at the row after `after`, or at row 0 when `after` is -1 or out of range,
    // and visits each row once. For example, with n = 3 and after = 1, it checks rows 2, 0 and 1.
    int n = (int)w->items.size();
    if (n == 0) return -1;
    int start = (after < -1 || after >= n) ? 0 : after + 1;
    for (int k = 0; k < n; ++k) {
        int i = (start + k) % n;
        const auto& t = w->items[i].text;
        if (exact) {
            if (compareNoCase(t, s) == 0) return i;
        } else if (t.size() >= s.size() && compareNoCase(t.substr(0, s.size()), s) == 0) {
            return i;
        }
    }
    return -1;
}

// Maps the combo and list message numbers onto shared operations and handles them. It then tries
// the kind's own messages and passes anything else to defWindow.
LRESULT listMessage(const WindowPtr& w, UINT msg, WPARAM wp, LPARAM lp, bool ansi) {
    bool combo = w->kind == Kind::Combo;
    const LRESULT ERR = -1;
    // addRow: -1 appends. Sorted lists with strings ignore the position and insert after every row
    // that compares less than or equal, so equal texts keep their insertion order. Returns the
    // index used.
    auto addRow = [&](int at) -> LRESULT {
        ListItem it;
        if (hasStrings(w)) it.text = textIn(lp, ansi);
        else it.data = lp;
        int n = (int)w->items.size();
        // A negative position other than -1, or one past the count, is an error. A position equal
        // to the count appends.
        if (at < 0 || at > n) {
            if (at != -1) return ERR;
            at = n;
        }
        if (sorted(w) && hasStrings(w)) {
            at = 0;
            while (at < n && compareNoCase(w->items[at].text, it.text) <= 0) ++at;
        }
        w->items.insert(w->items.begin() + at, it);
        // Moves the current index along, so it keeps pointing at the same row.
        if (w->cur >= at) ++w->cur;
        return at;
    };
    // An index above INT_MAX turns negative when cast and is rejected.
    auto valid = [&](WPARAM i) { return (int)i >= 0 && (size_t)i < w->items.size(); };
    // setCur: any out-of-range index, including -1, clears the selection and the combo text and
    // returns -1. So selecting -1 deselects but reports ERR.
    auto setCur = [&](int i) -> LRESULT {
        if (i < 0 || (size_t)i >= w->items.size()) {
            w->cur = -1;
            if (combo) w->text.clear();
            return ERR;
        }
        w->cur = i;
        if (combo) w->text = w->items[i].text;
        return i;
    };
    // combo and list messages share meanings at different numbers
    enum Op { ADD, INSERT, DEL, RESET, COUNT, GETCUR, SETCUR, GETTEXT, GETTEXTLEN, FIND, FINDEXACT, SELECT,
              GETDATA, SETDATA, OTHER };
    Op op = OTHER;
    if (combo) {
        switch (msg) {
        case CB_ADDSTRING: op = ADD; break;
        case CB_INSERTSTRING: op = INSERT; break;
        case CB_DELETESTRING: op = DEL; break;
        case CB_RESETCONTENT: op = RESET; break;
        case CB_GETCOUNT: op = COUNT; break;
        case CB_GETCURSEL: op = GETCUR; break;
        case CB_SETCURSEL: op = SETCUR; break;
        case CB_GETLBTEXT: op = GETTEXT; break;
        case CB_GETLBTEXTLEN: op = GETTEXTLEN; break;
        case CB_FINDSTRING: op = FIND; break;
        case CB_FINDSTRINGEXACT: op = FINDEXACT; break;
        case CB_SELECTSTRING: op = SELECT; break;
        case CB_GETITEMDATA: op = GETDATA; break;
        case CB_SETITEMDATA: op = SETDATA; break;
        }
    } else {
        switch (msg) {
        case LB_ADDSTRING: op = ADD; break;
        case LB_INSERTSTRING: op = INSERT; break;
        case LB_DELETESTRING: op = DEL; break;
        case LB_RESETCONTENT: op = RESET; break;
        case LB_GETCOUNT: op = COUNT; break;
        case LB_GETCURSEL: op = GETCUR; break;
        case LB_SETCURSEL: op = SETCUR; break;
        case LB_GETTEXT: op = GETTEXT; break;
        case LB_GETTEXTLEN: op = GETTEXTLEN; break;
        case LB_FINDSTRING: op = FIND; break;
        case LB_FINDSTRINGEXACT: op = FINDEXACT; break;
        case LB_SELECTSTRING: op = SELECT; break;
        case LB_GETITEMDATA: op = GETDATA; break;
        case LB_SETITEMDATA: op = SETDATA; break;
        }
    }
    switch (op) {
    case ADD: return addRow(-1);
    case INSERT: return addRow((int)wp);
    case DEL:
        if (!valid(wp)) return ERR;
        w->items.erase(w->items.begin() + wp);
        // Deleting the current row clears the selection. Deleting a row before it shifts the
        // current index down by one.
        if (w->cur == (int)wp) setCur(-1);
        else if (w->cur > (int)wp) --w->cur;
        // Returns the number of rows left.
        return (LRESULT)w->items.size();
    case RESET:
        w->items.clear();
        setCur(-1);
        // CB_ERR + 1 is 0, so both kinds return 0.
        return combo ? CB_ERR + 1 : 0;
    case COUNT: return (LRESULT)w->items.size();
    case GETCUR: return w->cur;
    case SETCUR:
        // Multi-select lists refuse LB_SETCURSEL outright.
        if (multiSel(w)) return ERR;
        return setCur((int)wp);
    case GETTEXT:
        if (!valid(wp)) return ERR;
        if (!hasStrings(w)) {
            // Rows without strings copy their item data into the buffer and report a length of 4.
            if (lp) *(LPARAM*)lp = w->items[wp].data;
            return 4;
        }
        // No buffer size is known here, so the caller's buffer must hold GETTEXTLEN + 1
        // characters.
        return copyTextOut(w->items[wp].text, 0x7FFFFFFF, lp, ansi);
    case GETTEXTLEN:
        if (!valid(wp)) return ERR;
        return hasStrings(w) ? textLength(w->items[wp].text, ansi) : 4;
    case FIND:
    case FINDEXACT:
    case SELECT: {
        // Rows without strings are matched by exact item data, starting after row wp and wrapping.
        // Negative remainders are skipped by the i >= 0 test.
        if (!hasStrings(w)) {
            int n = (int)w->items.size();
            for (int k = 0; k < n; ++k) {
                int i = ((int)wp + 1 + k) % n;
                if (i >= 0 && w->items[i].data == lp) return op == SELECT ? setCur(i) : i;
            }
            return ERR;
        }
        int i = findRow(w, (int)wp, textIn(lp, ansi), op == FINDEXACT);
        // SELECT makes the found row current, and a combo's text follows it.
        if (op == SELECT) return i < 0 ? ERR : setCur(i);
        return i;
    }
    case GETDATA:
        if (!valid(wp)) return ERR;
        return w->items[wp].data;
    case SETDATA:
        if (!valid(wp)) return ERR;
        w->items[wp].data = lp;
        return 0;
    case OTHER:
        break;
    }
    if (!combo) {
        switch (msg) {
        // lParam is the row and wParam whether to select it. A row of -1 applies to every row and
        // leaves the caret alone. A single row also becomes the caret.
        case LB_SETSEL: {
            if (!multiSel(w)) return ERR;
            if ((int)lp == -1) {
                for (auto& it : w->items) it.selected = wp != 0;
                return 0;
            }
            if (!valid((WPARAM)lp)) return ERR;
            w->items[lp].selected = wp != 0;
            w->cur = (int)lp;
            return 0;
        }
        case LB_GETSEL:
            if (!valid(wp)) return ERR;
            // Single-select lists answer from the current row.
            return multiSel(w) ? (w->items[wp].selected ? 1 : 0) : (w->cur == (int)wp ? 1 : 0);
        case LB_GETSELCOUNT:
            if (!multiSel(w)) return ERR;
            return std::count_if(w->items.begin(), w->items.end(), [](const ListItem& i) { return i.selected; });
        case LB_GETSELITEMS: {
            if (!multiSel(w)) return ERR;
            int* out = (int*)lp;
            LRESULT k = 0;
            // Writes at most wParam indices, in ascending order, into the caller's array.
            for (size_t i = 0; i < w->items.size() && (WPARAM)k < wp; ++i)
                if (w->items[i].selected) out[k++] = (int)i;
            return k;
        }
        // Copies wParam stops. A null array just clears them.
        case LB_SETTABSTOPS: {
            w->tabStops.clear();
            const int* stops = (const int*)lp;
            for (WPARAM i = 0; stops && i < wp; ++i) w->tabStops.push_back(stops[i]);
            return TRUE;
        }
        // Reports 0 when no row is current.
        case LB_GETCARETINDEX: return w->cur < 0 ? 0 : w->cur;
        case LB_SETCARETINDEX:
            if (!valid(wp)) return ERR;
            w->cur = (int)wp;
            return 0;
        // There is no scrolling, so the top row is always 0.
        case LB_GETTOPINDEX: return 0;
        case LB_SETTOPINDEX: return valid(wp) ? 0 : ERR;
        case LB_SETITEMHEIGHT: return 0;
        }
    } else {
        switch (msg) {
        // Stored in the same limit field that edits use. Nothing in this function checks a combo's
        // text against it.
        case CB_LIMITTEXT: w->limit = (int)wp; return TRUE;
        case CB_SHOWDROPDOWN: return TRUE;
        case CB_GETDROPPEDSTATE: return FALSE;
        case CB_SETITEMHEIGHT: return 0;
        case CB_GETEDITSEL: return 0;
        case CB_SETEDITSEL: return TRUE;
        }
    }
    return defWindow(w, msg, wp, lp, ansi);
}

// The group is taken from the parent's child order. The code walks back to the nearest WS_GROUP
// control, or to the first child, then forward up to the next WS_GROUP control, unchecking every
// radio button except w. With children A(WS_GROUP), B, C, D(WS_GROUP), checking C unchecks A and B
// but not D.
void uncheckGroupSiblings(const WindowPtr& w) {
    auto p = get(w->parent);
    if (!p) return;
    // the group runs from the nearest WS_GROUP control at or before this one
    // to the control before the next WS_GROUP control
    auto& ch = p->children;
    auto me = std::find(ch.begin(), ch.end(), w->h);
    if (me == ch.end()) return;
    auto first = me;
    while (first != ch.begin()) {
        auto c = get(*first);
        if (c && (c->style & WS_GROUP)) break;
        --first;
    }
    for (auto it = first; it != ch.end(); ++it) {
        auto c = get(*it);
        if (!c) continue;
        if (it != first && (c->style & WS_GROUP)) break;
        if (c != w && c->kind == Kind::Button) {
            DWORD t = c->style & BS_TYPEMASK;
            if (t == BS_AUTORADIOBUTTON || t == BS_RADIOBUTTON) c->check = BST_UNCHECKED;
        }
    }
}

LRESULT buttonMessage(const WindowPtr& w, UINT msg, WPARAM wp, LPARAM lp, bool ansi) {
    DWORD type = w->style & BS_TYPEMASK;
    switch (msg) {
    case BM_GETCHECK: return w->check;
    case BM_SETCHECK:
        w->check = (UINT)wp;
        // Only auto radio buttons clear their group when checked. Plain radio buttons and other
        // types just store the value.
        if (wp == BST_CHECKED && type == BS_AUTORADIOBUTTON) uncheckGroupSiblings(w);
        return 0;
    case BM_GETSTATE: return w->check | (w->pushed ? BST_PUSHED : 0);
    case BM_SETSTATE: w->pushed = wp != 0; return 0;
    // Replaces the low 16 bits, which hold the button type, and keeps the window style bits.
    // Changing the type changes what BM_CLICK does.
    case BM_SETSTYLE: w->style = (w->style & ~0xFFFFu) | (DWORD)(wp & 0xFFFF); return 0;
    case BM_GETIMAGE: return (LRESULT)w->image;
    case BM_SETIMAGE: {
        HANDLE old = w->image;
        w->image = (HANDLE)lp;
        return (LRESULT)old;
    }
    case BM_CLICK: {
        // A disabled button ignores the click: no state change and no BN_CLICKED.
        if (!w->enabled) return 0;
        if (type == BS_AUTOCHECKBOX) w->check = w->check == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED;
        else if (type == BS_AUTO3STATE) w->check = (w->check + 1) % 3;
        else if (type == BS_AUTORADIOBUTTON) {
            w->check = BST_CHECKED;
            uncheckGroupSiblings(w);
        }
        // Every enabled type notifies, push buttons included. The state is updated first, so the
        // handler sees the new check.
        notifyParent(w, BN_CLICKED);
        return 0;
    }
    }
    return defWindow(w, msg, wp, lp, ansi);
}

// selStart -1 means no selection with the caret at the end, so both ends equal the length.
// Otherwise both ends are clamped, with b never below a. For text "abc" and selection 5..7, both
// become 3.
void selection(const WindowPtr& w, int* a, int* b) {
    int n = (int)w->text.size();
    if (w->selStart < 0) {
        *a = *b = n;
        return;
    }
    *a = std::min(w->selStart, n);
    *b = std::min(std::max(w->selEnd, *a), n);
}

// Typing: the text replaces the selection (or goes in at the caret); the
// text before is kept for EM_UNDO. False when the limit leaves no room.
bool typeText(const WindowPtr& w, const std::u16string& in) {
    int a = 0, b = 0;
    selection(w, &a, &b);
    // "hello" with selection 1..3 and input "X" becomes "hXlo".
    std::u16string next = w->text.substr(0, a) + in + w->text.substr(b);
    // A limit of 0 means no limit. Over the limit, nothing changes apart from the EN_MAXTEXT
    // notification.
    if (w->limit && (int)next.size() > w->limit) {
        notifyParent(w, EN_MAXTEXT);
        return false;
    }
    // Only the last change is kept for undo.
    w->undoText = w->text;
    w->canUndo = true;
    w->text = next;
    // After typing there is no selection, and the caret is at the end.
    w->selStart = w->selEnd = -1;
    w->modified = true;
    notifyParent(w, EN_UPDATE);
    notifyParent(w, EN_CHANGE);
    return true;
}

LRESULT editMessage(const WindowPtr& w, UINT msg, WPARAM wp, LPARAM lp, bool ansi) {
    switch (msg) {
    case WM_SETTEXT: {
        w->text = textIn(lp, ansi);
        // Set text is not marked modified and cannot be undone, but it still sends EN_UPDATE and
        // EN_CHANGE.
        w->modified = false;
        w->canUndo = false;
        w->selStart = w->selEnd = -1;
        notifyParent(w, EN_UPDATE);
        notifyParent(w, EN_CHANGE);
        return TRUE;
    }
    case EM_LIMITTEXT: w->limit = (int)wp; return 0;
    // A limit of 0 is reported as 30000.
    case EM_GETLIMITTEXT: return w->limit ? w->limit : 30000;
    case EM_GETMODIFY: return w->modified;
    case EM_SETMODIFY: w->modified = wp != 0; return 0;
    case EM_SETREADONLY:
        w->style = wp ? (w->style | ES_READONLY) : (w->style & ~ES_READONLY);
        return TRUE;
    case EM_GETSEL: {
        int a = 0, b = 0;
        selection(w, &a, &b);
        // The start goes in the low word and the end in the high word, each cut to 16 bits.
        return MAKELONG(a, b);
    }
    case EM_SETSEL: {
        // wParam start, lParam end; a start of -1 removes the selection,
        // an end of -1 reaches the end of the text.
        int n = (int)w->text.size();
        int a = (int)wp, b = (int)lp;
        if (a < 0) {
            w->selStart = w->selEnd = -1;
            return 0;
        }
        if (b < 0 || b > n) b = n;
        if (a > n) a = n;
        if (a > b) std::swap(a, b);
        w->selStart = a;
        w->selEnd = b;
        return 0;
    }
    case EM_CANUNDO: return w->canUndo ? TRUE : FALSE;
    case EM_EMPTYUNDOBUFFER: w->canUndo = false; w->undoText.clear(); return 0;
    case EM_UNDO: {
        // Undo swaps with the text before the last typing (a second undo
        // redoes); no EN_CHANGE, so a handler that undoes a refused
        // keystroke is not called again.
        if (!w->canUndo) return FALSE;
        std::swap(w->text, w->undoText);
        w->selStart = w->selEnd = -1;
        return TRUE;
    }
    case EM_REPLACESEL:
        // Read-only edits ignore replacements. WM_SETTEXT still changes their text.
        if (w->style & ES_READONLY) return 0;
        typeText(w, textIn(lp, ansi));
        return 0;
    case WM_CHAR: {
        // typing one character: replaces the selection, else at the caret (the end)
        if (w->style & ES_READONLY) return 0;
        // Backspace (8) deletes the selection, or the character before the caret. At position 0 it
        // does nothing. It does not go through typeText, so the limit never applies.
        if (wp == 8) {
            int a = 0, b = 0;
            selection(w, &a, &b);
            if (a == b && a == 0) return 0;
            w->undoText = w->text;
            w->canUndo = true;
            // With no selection, both ends sit at the text's end, so the last character is
            // removed.
            if (a == b) --a;
            w->text.erase(a, b - a);
            w->selStart = w->selEnd = -1;
        } else {
            // ES_NUMBER drops non-digits silently.
            if ((w->style & ES_NUMBER) && (wp < '0' || wp > '9')) return 0;
            // typeText has already sent the notifications, so this branch returns before the ones
            // below.
            if (!typeText(w, std::u16string(1, (char16_t)wp))) return 0;
            return 0;
        }
        w->modified = true;
        notifyParent(w, EN_UPDATE);
        notifyParent(w, EN_CHANGE);
        return 0;
    }
    }
    return defWindow(w, msg, wp, lp, ansi);
}

// Writes pos into the buddy's text only under UDS_SETBUDDYINT with a buddy set. Unless
// UDS_NOTHOUSANDS is set, values of 1000 or more in magnitude are grouped: 1234567 becomes
// "1,234,567" and -1500 becomes "-1,500".
void updateBuddy(const WindowPtr& w) {
    if (!(w->style & UDS_SETBUDDYINT) || !w->buddy) return;
    std::string s = std::to_string(w->pos);
    if (!(w->style & UDS_NOTHOUSANDS) && (w->pos >= 1000 || w->pos <= -1000)) {
        std::string digits = std::to_string(std::abs(w->pos)), out;
        for (size_t i = 0; i < digits.size(); ++i) {
            if (i && (digits.size() - i) % 3 == 0) out.push_back(',');
            out.push_back(digits[i]);
        }
        s = (w->pos < 0 ? "-" : "") + out;
    }
    SetWindowTextA(w->buddy, s.c_str());
}

LRESULT updownMessage(const WindowPtr& w, UINT msg, WPARAM wp, LPARAM lp, bool ansi) {
    // The range may be set reversed, so lo and hi are ordered before clamping.
    int lo = std::min(w->rmin, w->rmax), hi = std::max(w->rmin, w->rmax);
    switch (msg) {
    case UDM_SETRANGE:
        // The low word holds the maximum and the high word the minimum, each sign-extended from 16
        // bits.
        w->rmax = (short)LOWORD(lp);
        w->rmin = (short)HIWORD(lp);
        return 0;
    case UDM_GETRANGE: return MAKELONG(w->rmax, w->rmin);
    case UDM_SETRANGE32:
        w->rmin = (int)wp;
        w->rmax = (int)lp;
        return 0;
    case UDM_GETRANGE32:
        if (wp) *(int*)wp = w->rmin;
        if (lp) *(int*)lp = w->rmax;
        return 0;
    case UDM_SETPOS: {
        int old = w->pos;
        // Only the low 16 bits are read, sign-extended and clamped. With a range of 0..100, 150
        // becomes 100. Returns the old position.
        w->pos = std::clamp<int>((short)LOWORD(lp), lo, hi);
        updateBuddy(w);
        return old;
    }
    case UDM_GETPOS: {
        if ((w->style & UDS_SETBUDDYINT) && w->buddy) {
            char buf[32];
            GetWindowTextA(w->buddy, buf, sizeof buf);
            std::string s;
            for (char* p = buf; *p; ++p)
                if (*p != ',') s.push_back(*p);
            char* end = nullptr;
            long v = strtol(s.c_str(), &end, 10);
            // Commas are removed before parsing, so "1,500" reads as 1500. Empty text, trailing
            // characters or an out-of-range value keep the old position and set the high word to
            // 1.
            if (s.empty() || *end || v < lo || v > hi) return MAKELONG(w->pos, 1);
            // A valid buddy value becomes the new position.
            w->pos = (int)v;
        }
        return MAKELONG(w->pos, 0);
    }
    case UDM_SETBUDDY: {
        HWND old = w->buddy;
        w->buddy = (HWND)wp;
        updateBuddy(w);
        return (LRESULT)old;
    }
    case UDM_GETBUDDY: return (LRESULT)w->buddy;
    }
    return defWindow(w, msg, wp, lp, ansi);
}

LRESULT trackbarMessage(const WindowPtr& w, UINT msg, WPARAM wp, LPARAM lp, bool ansi) {
    switch (msg) {
    case TBM_GETPOS: return w->pos;
    case TBM_GETRANGEMIN: return w->rmin;
    case TBM_GETRANGEMAX: return w->rmax;
    // Clamped to rmin..max(rmin, rmax), so a reversed range pins the position at rmin. The redraw
    // flag in wParam is ignored.
    case TBM_SETPOS: w->pos = std::clamp<int>((int)lp, w->rmin, std::max(w->rmin, w->rmax)); return 0;
    case TBM_SETRANGE:
        w->rmin = (short)LOWORD(lp);
        w->rmax = (short)HIWORD(lp);
        // Only TBM_SETRANGE clamps the position again. The single-bound setters leave it as it is.
        w->pos = std::clamp(w->pos, w->rmin, std::max(w->rmin, w->rmax));
        return 0;
    case TBM_SETRANGEMIN: w->rmin = (int)lp; return 0;
    case TBM_SETRANGEMAX: w->rmax = (int)lp; return 0;
    // Both size setters return the previous size.
    case TBM_SETPAGESIZE: { int o = w->pageSize; w->pageSize = (int)lp; return o; }
    case TBM_GETPAGESIZE: return w->pageSize;
    case TBM_SETLINESIZE: { int o = w->lineSize; w->lineSize = (int)lp; return o; }
    case TBM_GETLINESIZE: return w->lineSize;
    case TBM_SETTICFREQ:
    // Tick messages are accepted and have no effect.
    case TBM_SETTIC:
        return TRUE;
    }
    return defWindow(w, msg, wp, lp, ansi);
}

// Tools are identified by the pair of window and id.
LRESULT tooltipMessage(const WindowPtr& w, UINT msg, WPARAM wp, LPARAM lp, bool ansi) {
    auto find = [&](HWND hwnd, UINT_PTR id) {
        return std::find_if(w->tools.begin(), w->tools.end(),
                            [&](const Tool& t) { return t.hwnd == hwnd && t.id == id; });
    };
    switch (msg) {
    case TTM_ADDTOOLW: {
        auto ti = (const TOOLINFOW*)lp;
        // Rejects cbSize below 40. lParam is read only when cbSize is at least 44.
        if (!ti || ti->cbSize < 40) return FALSE;
        Tool t;
        t.flags = ti->uFlags;
        t.hwnd = ti->hwnd;
        t.id = ti->uId;
        t.hinst = ti->hinst;
        t.lParam = ti->cbSize >= 44 ? ti->lParam : 0;
        // A tool's text takes one of three forms: a callback, a string resource id, or a literal
        // string.
        if (ti->lpszText == LPSTR_TEXTCALLBACKW) t.callback = true;
        else if (ti->lpszText && IS_INTRESOURCE(ti->lpszText)) t.textId = (UINT_PTR)ti->lpszText;
        else t.text = wideOf(ti->lpszText);
        auto it = find(t.hwnd, t.id);
        // Adding an existing window and id pair replaces that tool.
        if (it != w->tools.end()) *it = t;
        else w->tools.push_back(t);
        return TRUE;
    }
    case TTM_DELTOOLW: {
        auto ti = (const TOOLINFOW*)lp;
        if (!ti) return 0;
        auto it = find(ti->hwnd, ti->uId);
        if (it != w->tools.end()) w->tools.erase(it);
        return 0;
    }
    case TTM_UPDATETIPTEXTW: {
        auto ti = (const TOOLINFOW*)lp;
        if (!ti) return 0;
        auto it = find(ti->hwnd, ti->uId);
        if (it != w->tools.end()) {
            // All three text forms are reset, then only the one given is set.
            it->callback = ti->lpszText == LPSTR_TEXTCALLBACKW;
            it->textId = 0;
            it->text.clear();
            if (!it->callback && ti->lpszText && IS_INTRESOURCE(ti->lpszText)) it->textId = (UINT_PTR)ti->lpszText;
            else if (!it->callback) it->text = wideOf(ti->lpszText);
        }
        return 0;
    }
    case TTM_GETTOOLCOUNT: return (LRESULT)w->tools.size();
    case TTM_ACTIVATE: w->active = wp != 0; return 0;
    // Relayed events are only counted.
    case TTM_RELAYEVENT: ++w->relayed; return 0;
    case TTM_SETDELAYTIME: return 0;
    case TTM_SETMAXTIPWIDTH: return -1;
    }
    return defWindow(w, msg, wp, lp, ansi);
}

}  // namespace

// Dispatches by control kind. The ANSI flag comes from the thread's t_ansi. An unknown handle
// returns 0.
LRESULT builtinProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    auto w = get(h);
    if (!w) return 0;
    bool ansi = t_ansi;
    switch (w->kind) {
    case Kind::Button: return buttonMessage(w, msg, wp, lp, ansi);
    case Kind::Edit: return editMessage(w, msg, wp, lp, ansi);
    case Kind::Combo:
    case Kind::List: return listMessage(w, msg, wp, lp, ansi);
    case Kind::Trackbar: return trackbarMessage(w, msg, wp, lp, ansi);
    case Kind::UpDown: return updownMessage(w, msg, wp, lp, ansi);
    case Kind::ToolTip: return tooltipMessage(w, msg, wp, lp, ansi);
    case Kind::Static:
        switch (msg) {
        case STM_SETICON:
        case STM_SETIMAGE: {
            HANDLE old = w->image;
            // STM_SETICON takes the handle from wParam and STM_SETIMAGE from lParam. Both return
            // the previous image.
            w->image = (HANDLE)(msg == STM_SETICON ? (HANDLE)wp : (HANDLE)lp);
            return (LRESULT)old;
        }
        case STM_GETICON:
        case STM_GETIMAGE:
            return (LRESULT)w->image;
        }
        return defWindow(w, msg, wp, lp, ansi);
    default:
        return defWindow(w, msg, wp, lp, ansi);
    }
}

}  // namespace delvo_ui

using namespace delvo_ui;

// Resolves the text a tool tip would show and copies it out as ANSI text, cut to cch. Fails unless
// the tool tip is active and the tool exists. Returns TRUE even when the text is empty.
WINBASEAPI BOOL DelvoShowToolTip(HWND tooltip, HWND toolWindow, UINT_PTR toolId, LPSTR text, int cch) {
    auto w = get(tooltip);
    if (!w || w->kind != Kind::ToolTip || !w->active) return FALSE;
    auto it = std::find_if(w->tools.begin(), w->tools.end(),
                           [&](const Tool& t) { return t.hwnd == toolWindow && t.id == toolId; });
    if (it == w->tools.end()) return FALSE;
    // Works on a copy, so the notify handler may change the tool list without invalidating it.
    Tool tool = *it;
    std::u16string shown = tool.text;
    UINT_PTR resId = tool.textId;
    HINSTANCE inst = tool.hinst;
    if (tool.callback) {
        NMTTDISPINFOW nm{};
        nm.hdr.hwndFrom = tooltip;
        nm.hdr.idFrom = tool.id;
        nm.hdr.code = TTN_NEEDTEXTW;
        nm.lpszText = nm.szText;
        nm.uFlags = tool.flags;
        nm.lParam = tool.lParam;
        SendMessageW(tool.hwnd, WM_NOTIFY, tool.id, (LPARAM)&nm);
        // The handler may answer with a resource id plus an hinst, or with a string pointer, by
        // default its own szText.
        if (nm.lpszText && IS_INTRESOURCE(nm.lpszText)) {
            resId = (UINT_PTR)nm.lpszText;
            inst = nm.hinst;
            shown.clear();
        } else {
            // Forces a NUL into the last element of szText, so text filled in without one still
            // ends there.
            nm.szText[79] = 0;
            shown = wideOf(nm.lpszText);
            resId = 0;
        }
    }
    if (resId) {
        WCHAR buf[512];
        int n = LoadStringW(inst, (UINT)resId, buf, 512);
        // A failed or empty load leaves the text empty.
        shown.assign((const char16_t*)buf, n > 0 ? n : 0);
    }
    if (text && cch > 0) copyTextOut(shown, cch, (LPARAM)text, true);
    return TRUE;
}

namespace {

// Sends each visible window the paint messages its kind needs, then recurses into its children,
// and returns how many messages were sent. A hidden window skips its whole subtree.
int paintTree(HWND h, HDC dc) {
    auto w = get(h);
    if (!w || !w->visible) return 0;
    int sent = 0;
    HWND parent = w->parent;
    auto drawItem = [&](UINT type, UINT itemId, UINT state, ULONG_PTR data) {
        DRAWITEMSTRUCT dis{};
        dis.CtlType = type;
        dis.CtlID = (UINT)w->id;
        dis.itemID = itemId;
        dis.itemAction = ODA_DRAWENTIRE;
        dis.itemState = state | (w->enabled ? 0 : ODS_DISABLED) | (GetFocus() == h ? ODS_FOCUS : 0);
        dis.hwndItem = h;
        // The item draws in its own client coordinates, so on its own DC.
        HDC own = GetDC(h);
        // Falls back to the shared DC when GetDC fails.
        dis.hDC = own ? own : dc;
        GetClientRect(h, &dis.rcItem);
        dis.itemData = data;
        SendMessageW(parent, WM_DRAWITEM, (WPARAM)w->id, (LPARAM)&dis);
        if (own) ReleaseDC(h, own);
        ++sent;
    };
    auto ctlColor = [&](UINT msg) {
        // A control without a parent sends no colour message.
        if (!parent) return;
        SendMessageW(parent, msg, (WPARAM)dc, (LPARAM)h);
        ++sent;
    };
    switch (w->kind) {
    case Kind::Dialog:
        SendMessageW(h, WM_CTLCOLORDLG, (WPARAM)dc, (LPARAM)h);
        ++sent;
        break;
    case Kind::Button:
        ctlColor(WM_CTLCOLORBTN);
        if ((w->style & BS_TYPEMASK) == BS_OWNERDRAW && parent)
            drawItem(ODT_BUTTON, 0, w->pushed ? ODS_SELECTED : 0, 0);
        break;
    case Kind::Static:
        ctlColor(WM_CTLCOLORSTATIC);
        // The low 5 bits of the style hold the static's type.
        if ((w->style & 0x1F) == SS_OWNERDRAW && parent) drawItem(ODT_STATIC, 0, 0, 0);
        break;
    case Kind::Edit:
        // Read-only or disabled edits ask for static colours.
        ctlColor((w->style & ES_READONLY) || !w->enabled ? WM_CTLCOLORSTATIC : WM_CTLCOLOREDIT);
        break;
    case Kind::List:
    case Kind::Combo: {
        ctlColor(w->kind == Kind::List ? WM_CTLCOLORLISTBOX : WM_CTLCOLOREDIT);
        bool owner = w->kind == Kind::List ? (w->style & LBS_OWNERDRAWFIXED) != 0 : (w->style & CBS_OWNERDRAWFIXED) != 0;
        if (owner && parent) {
            size_t n = w->items.size();
            for (size_t i = 0; i < n; ++i) {
                // Fetches the window again for each row, because a WM_DRAWITEM handler may destroy
                // it or remove rows. The loop stops once the window or the row is gone.
                auto cur = get(h);
                if (!cur || i >= cur->items.size()) break;
                bool sel = multiSel(cur) ? cur->items[i].selected : cur->cur == (int)i;
                drawItem(cur->kind == Kind::List ? ODT_LISTBOX : ODT_COMBOBOX, (UINT)i, sel ? ODS_SELECTED : 0,
                         (ULONG_PTR)cur->items[i].data);
            }
        }
        break;
    }
    case Kind::User:
        SendMessageW(h, WM_PAINT, 0, 0);
        ++sent;
        break;
    default:
        break;
    }
    // The children are copied before recursing, so handlers that change the child list do not
    // disturb the loop.
    std::vector<HWND> kids;
    if (auto cur = get(h)) kids = cur->children;
    for (HWND k : kids) sent += paintTree(k, dc);
    return sent;
}

}  // namespace

// An unknown window returns 0. One DC serves the whole tree and is released afterwards.
WINBASEAPI int DelvoPaintWindow(HWND h) {
    if (!get(h)) return 0;
    HDC dc = GetDC(h);
    int sent = paintTree(h, dc);
    ReleaseDC(h, dc);
    return sent;
}
