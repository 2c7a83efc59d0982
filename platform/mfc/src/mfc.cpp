// The class layer: run-time classes, strings, message maps, windows,
// dialogs, data exchange and the application object.
#include "delvo/mfc.h"
#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace {

// Held around every read or write of the three handle maps below, in every function of this file.
// It is a plain std::mutex, so no function here may call another that locks it while still holding
// it.
std::mutex g_mapMu;
// Handles attached to a CWnd object through Attach; the objects are not owned here. Detach and the
// CWnd destructor remove entries.
std::map<HWND, CWnd*> g_permanent;
// Wrapper objects that FromHandle makes for handles with no attached object. They are owned here
// and are erased only by Attach, for the handle it takes over.
std::map<HWND, std::unique_ptr<CWnd>> g_temporary;
// Wrapper CMenu objects made on demand by CMenu::FromHandle; they are owned here and nothing in
// this file removes them.
std::map<HMENU, std::unique_ptr<CMenu>> g_menus;
// Set by each CWinApp constructor, so the most recently built application is the one AfxGetApp
// returns.
CWinApp* g_app = nullptr;
// Null means resources load from the application's instance handle.
HINSTANCE g_resource = nullptr;

struct CurrentMsg {
    CWnd* wnd;
    UINT msg;
    WPARAM wp;
    LPARAM lp;
};
// A per-thread stack, because a handler that sends a message re-enters WindowProc. Default always
// passes on the innermost entry.
thread_local std::vector<CurrentMsg> t_current;

// Pushes on construction and pops on destruction, so the stack stays balanced on every return path
// of the handler it wraps.
struct MsgScope {
    MsgScope(CWnd* w, UINT m, WPARAM wp, LPARAM lp) { t_current.push_back({w, m, wp, lp}); }
    ~MsgScope() { t_current.pop_back(); }
};

}  // namespace

// ---- run-time classes ---------------------------------------------------------------

BOOL CRuntimeClass::IsDerivedFrom(const CRuntimeClass* base) const {
    // Starts at this class itself, so a class counts as derived from itself. The walk ends at the
    // null base of CObject, for example CButton, then CWnd, then CCmdTarget, then CObject.
    for (const CRuntimeClass* c = this; c; c = c->m_pBaseClass)
        if (c == base) return TRUE;
    return FALSE;
}

const CRuntimeClass CObject::classCObject = {"CObject", (int)sizeof(CObject), nullptr};
const CRuntimeClass* CObject::GetRuntimeClass() const { return &classCObject; }
CObject::~CObject() = default;
void CObject::Serialize(CArchive&) {}
void CObject::AssertValid() const {}
void CObject::Dump(CDumpContext&) const {}
// GetRuntimeClass is virtual, so the check uses the object's dynamic class even through a base
// pointer.
BOOL CObject::IsKindOf(const CRuntimeClass* cls) const { return GetRuntimeClass()->IsDerivedFrom(cls); }

// Each line names the base class that becomes m_pBaseClass, forming the chain that IsDerivedFrom
// walks.
IMPLEMENT_DYNAMIC(CCmdTarget, CObject)
IMPLEMENT_DYNAMIC(CMenu, CObject)
IMPLEMENT_DYNAMIC(CWnd, CCmdTarget)
IMPLEMENT_DYNAMIC(CStatic, CWnd)
IMPLEMENT_DYNAMIC(CButton, CWnd)
IMPLEMENT_DYNAMIC(CEdit, CWnd)
IMPLEMENT_DYNAMIC(CDialog, CWnd)
IMPLEMENT_DYNAMIC(CWinThread, CCmdTarget)
IMPLEMENT_DYNAMIC(CWinApp, CWinThread)

// ---- strings -------------------------------------------------------------------------

int CString::Find(char c, int start) const {
    // A negative start counts as 0. A start past the end makes find return npos, so the result is
    // -1.
    if (start < 0) start = 0;
    size_t p = m_s.find(c, (size_t)start);
    return p == std::string::npos ? -1 : (int)p;
}

int CString::Find(LPCSTR s, int start) const {
    if (start < 0) start = 0;
    // A null needle is searched as an empty string.
    size_t p = m_s.find(s ? s : "", (size_t)start);
    return p == std::string::npos ? -1 : (int)p;
}

// n is clamped to 0..length, so for a 25-character string Left(99) returns all 25 characters.
CString CString::Left(int n) const { return CString(m_s.substr(0, (size_t)std::clamp(n, 0, GetLength()))); }

// first is clamped into the string, and a negative count means "to the end". The count is then
// clamped to what remains: with length 25, Mid(20, 10) gives 5 characters.
CString CString::Mid(int first, int count) const {
    first = std::clamp(first, 0, GetLength());
    if (count < 0) count = GetLength() - first;
    return CString(m_s.substr((size_t)first, (size_t)std::clamp(count, 0, GetLength() - first)));
}

CString CString::Right(int n) const {
    n = std::clamp(n, 0, GetLength());
    // After clamping, Right(7) on 25 characters takes the substring from index 18.
    return CString(m_s.substr(m_s.size() - (size_t)n));
}

// The cast to unsigned char keeps bytes above 127 out of the negative range, where toupper and
// tolower are undefined.
void CString::MakeUpper() { for (auto& c : m_s) c = (char)toupper((unsigned char)c); }
void CString::MakeLower() { for (auto& c : m_s) c = (char)tolower((unsigned char)c); }
// If the string is all whitespace, find_first_not_of returns npos and erase(0, npos) empties the
// string.
void CString::TrimLeft() { m_s.erase(0, m_s.find_first_not_of(" \t\r\n")); }
void CString::TrimRight() {
    size_t p = m_s.find_last_not_of(" \t\r\n");
    // npos here means nothing but whitespace, so everything is erased from index 0.
    m_s.erase(p == std::string::npos ? 0 : p + 1);
}

// Formats into a fixed 4096-byte buffer. Output longer than 4095 characters is cut to 4095, a
// negative vsnprintf result leaves the string empty, and a null format counts as empty.
void CString::Format(LPCSTR fmt, ...) {
    char buf[4096];
    va_list ap;
    va_start(ap, fmt);
    int n = vsnprintf(buf, sizeof buf, fmt ? fmt : "", ap);
    va_end(ap);
    m_s.assign(buf, n < 0 ? 0 : std::min<size_t>((size_t)n, sizeof buf - 1));
}

BOOL CString::LoadString(UINT id) {
    char buf[1024];
    // Reads from AfxGetResourceHandle, so AfxSetResourceHandle redirects where strings come from.
    // At most 1023 characters fit beside the terminator.
    int n = LoadStringA(AfxGetResourceHandle(), id, buf, sizeof buf);
    // A missing resource clears the string as well as returning FALSE.
    if (n <= 0) {
        m_s.clear();
        return FALSE;
    }
    m_s.assign(buf, (size_t)n);
    return TRUE;
}

// Only ever grows the string. The pointer stays usable until the string is next changed, and
// ReleaseBuffer must follow to set the real length.
LPSTR CString::GetBuffer(int minLength) {
    if ((int)m_s.size() < minLength) m_s.resize((size_t)minLength);
    return m_s.data();
}

void CString::ReleaseBuffer(int newLength) {
    // -1 means "up to the first NUL". For example, after GetBuffer(10) and writing "abc" with its
    // NUL, the length becomes 3.
    if (newLength < 0) newLength = (int)strnlen(m_s.data(), m_s.size());
    m_s.resize((size_t)newLength);
}

// ---- message maps ----------------------------------------------------------------------

const AFX_MSGMAP* CCmdTarget::GetThisMessageMap() {
    // An entry with message 0 ends each table, and the null base-map function ends the chain walk
    // in OnCmdMsgMap.
    static const AFX_MSGMAP_ENTRY entries[] = {{0, 0, 0, 0, nullptr}};
    static const AFX_MSGMAP map = {nullptr, entries};
    return &map;
}
const AFX_MSGMAP* CCmdTarget::GetMessageMap() const { return GetThisMessageMap(); }

// Walks the map chain from the most derived class to its bases and calls the first entry that
// matches. A derived map therefore overrides its base. Command and notification entries must match
// the code and fall in the inclusive nID..nLastID range; any other message matches on its number
// alone.
BOOL CCmdTarget::OnCmdMsgMap(UINT msg, WPARAM wp, LPARAM lp, LRESULT* result) {
    UINT code = 0, id = 0;
    if (msg == WM_COMMAND) {
        code = HIWORD(wp);
        id = LOWORD(wp);
    } else if (msg == WM_NOTIFY && lp) {
        code = ((NMHDR*)lp)->code;
        id = (UINT)((NMHDR*)lp)->idFrom;
    }
    for (const AFX_MSGMAP* m = GetMessageMap(); m; m = m->pfnGetBaseMap ? m->pfnGetBaseMap() : nullptr) {
        for (const AFX_MSGMAP_ENTRY* e = m->lpEntries; e->nMessage; ++e) {
            if (e->nMessage != msg) continue;
            if (msg == WM_COMMAND || msg == WM_NOTIFY) {
                if (e->nCode != code || id < e->nID || id > e->nLastID) continue;
            }
            LRESULT r = e->pfn(this, wp, lp);
            // result may be null when the caller wants only the handled flag.
            if (result) *result = r;
            return TRUE;
        }
    }
    return FALSE;
}

// ---- menus --------------------------------------------------------------------------------

CMenu* CMenu::FromHandle(HMENU h) {
    // A null handle gives null. Each handle gets one wrapper, which is made on first use and
    // handed back on every later call.
    if (!h) return nullptr;
    std::lock_guard<std::mutex> lk(g_mapMu);
    auto& m = g_menus[h];
    if (!m) {
        m = std::make_unique<CMenu>();
        m->m_hMenu = h;
    }
    return m.get();
}

BOOL CMenu::AppendMenu(UINT flags, UINT_PTR id, LPCSTR text) { return ::AppendMenuA(m_hMenu, flags, id, text); }

// ---- windows ---------------------------------------------------------------------------------

CWnd::CWnd() = default;

CWnd::~CWnd() {
    // a window that outlives its object goes back to its own procedure
    if (m_hWnd && m_pfnSuper && ::IsWindow(m_hWnd)) ::SetWindowLongPtrA(m_hWnd, GWLP_WNDPROC, (LONG_PTR)m_pfnSuper);
    // The entry is erased only if it still names this object, because Attach of another object on
    // the same handle overwrites it.
    if (m_hWnd) {
        std::lock_guard<std::mutex> lk(g_mapMu);
        auto it = g_permanent.find(m_hWnd);
        if (it != g_permanent.end() && it->second == this) g_permanent.erase(it);
    }
}

BEGIN_MESSAGE_MAP(CWnd, CCmdTarget)
END_MESSAGE_MAP()

CWnd* CWnd::FromHandlePermanent(HWND h) {
    // Never creates an object; null unless the handle was attached.
    std::lock_guard<std::mutex> lk(g_mapMu);
    auto it = g_permanent.find(h);
    return it == g_permanent.end() ? nullptr : it->second;
}

CWnd* CWnd::FromHandle(HWND h) {
    if (!h) return nullptr;
    // The permanent lookup locks and unlocks on its own, so the lock below is taken only after it
    // returns. Taking it first would deadlock the non-recursive mutex.
    if (CWnd* w = FromHandlePermanent(h)) return w;
    std::lock_guard<std::mutex> lk(g_mapMu);
    auto& t = g_temporary[h];
    if (!t) {
        t = std::make_unique<CWnd>();
        t->m_hWnd = h;
    }
    return t.get();
}

// Fails for a null handle or an object that already holds a window. A later Attach of the same
// handle by another object replaces this entry.
BOOL CWnd::Attach(HWND h) {
    if (!h || m_hWnd) return FALSE;
    std::lock_guard<std::mutex> lk(g_mapMu);
    m_hWnd = h;
    g_permanent[h] = this;
    // This destroys any temporary wrapper for h, so pointers that FromHandle returned for h before
    // this call must not be used afterwards.
    g_temporary.erase(h);
    return TRUE;
}

// Unmaps the object and returns its handle. The window itself and its window procedure are left as
// they are.
HWND CWnd::Detach() {
    HWND h = m_hWnd;
    if (h) {
        std::lock_guard<std::mutex> lk(g_mapMu);
        g_permanent.erase(h);
    }
    m_hWnd = nullptr;
    return h;
}

namespace {

// The procedure that SubclassWindow installs. Messages for a window with no attached object, or
// none saved, get DefWindowProcA.
LRESULT AfxWndProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    CWnd* w = CWnd::FromHandlePermanent(h);
    if (!w || !w->m_pfnSuper) return ::DefWindowProcA(h, msg, wp, lp);
    if (msg == WM_NCDESTROY) {
        // the window goes: hand it back to its own procedure and let go of it
        WNDPROC super = w->m_pfnSuper;
        ::SetWindowLongPtrA(h, GWLP_WNDPROC, (LONG_PTR)super);
        w->m_pfnSuper = nullptr;
        w->Detach();
        // The saved procedure still gets WM_NCDESTROY, after the object is detached.
        return ::CallWindowProcA(super, h, msg, wp, lp);
    }
    return w->WindowProc(msg, wp, lp);
}

}  // namespace

BOOL CWnd::SubclassWindow(HWND h) {
    // Attaching before the procedure swap lets AfxWndProc find the object on the very first
    // message. If Attach fails, the procedure is never touched.
    if (!Attach(h)) return FALSE;
    // SetWindowLongPtrA returns the previous procedure, which DefWindowProc then forwards to.
    m_pfnSuper = (WNDPROC)::SetWindowLongPtrA(h, GWLP_WNDPROC, (LONG_PTR)&AfxWndProc);
    return TRUE;
}

BOOL CWnd::SubclassDlgItem(UINT id, CWnd* parent) {
    // A null parent or a missing child id gives FALSE without subclassing anything.
    HWND h = parent ? ::GetDlgItem(parent->m_hWnd, (int)id) : nullptr;
    return h ? SubclassWindow(h) : FALSE;
}

void CWnd::GetWindowText(CString& out) const {
    int n = ::GetWindowTextLengthA(m_hWnd);
    // One extra byte holds the terminator, so an empty window text gives a one-byte buffer and an
    // empty string.
    std::vector<char> buf((size_t)n + 1);
    ::GetWindowTextA(m_hWnd, buf.data(), n + 1);
    out = buf.data();
}

CMenu* CWnd::GetSystemMenu(BOOL revert) const { return CMenu::FromHandle(::GetSystemMenu(m_hWnd, revert)); }

BOOL CWnd::DestroyWindow() {
    if (!m_hWnd) return FALSE;
    return ::DestroyWindow(m_hWnd);
}

BOOL CWnd::UpdateData(BOOL save) {
    // save TRUE copies controls into members, and FALSE copies members into controls. DDX routines
    // record a failed conversion in m_bFailed, which becomes the FALSE return.
    CDataExchange dx(this, save);
    DoDataExchange(&dx);
    return !dx.m_bFailed;
}

void CWnd::DoDataExchange(CDataExchange*) {}
void CWnd::PostNcDestroy() {}

BOOL CWnd::OnCommand(WPARAM wp, LPARAM lp) {
    LRESULT r = 0;
    // The result is thrown away; only the handled flag matters to the caller.
    if (OnCmdMsgMap(WM_COMMAND, wp, lp, &r)) return TRUE;
    // commands nobody here handles go to the application
    if (CWinApp* app = AfxGetApp()) return app->OnCmdMsgMap(WM_COMMAND, wp, lp, &r);
    return FALSE;
}

BOOL CWnd::OnWndMsg(UINT msg, WPARAM wp, LPARAM lp, LRESULT* result) {
    // Commands go through the virtual OnCommand, so CDialog's override can add its IDOK and
    // IDCANCEL handling.
    if (msg == WM_COMMAND) {
        if (OnCommand(wp, lp)) {
            *result = 0;
            return TRUE;
        }
        return FALSE;
    }
    return OnCmdMsgMap(msg, wp, lp, result);
}

LRESULT CWnd::DefWindowProc(UINT msg, WPARAM wp, LPARAM lp) {
    // A subclassed window passes unhandled messages to its saved procedure, which keeps the
    // control's built-in behaviour.
    if (m_pfnSuper) return ::CallWindowProcA(m_pfnSuper, m_hWnd, msg, wp, lp);
    return ::DefWindowProcA(m_hWnd, msg, wp, lp);
}

LRESULT CWnd::WindowProc(UINT msg, WPARAM wp, LPARAM lp) {
    // Records the message so that Default, called from inside a handler, can pass it on.
    MsgScope scope(this, msg, wp, lp);
    LRESULT r = 0;
    if (OnWndMsg(msg, wp, lp, &r)) return r;
    return DefWindowProc(msg, wp, lp);
}

LRESULT CWnd::Default() {
    // Returns 0 when no message is being handled on this thread.
    if (t_current.empty()) return 0;
    CurrentMsg c = t_current.back();
    return c.wnd->DefWindowProc(c.msg, c.wp, c.lp);
}

void CButton::DrawItem(LPDRAWITEMSTRUCT) {}

// ---- dialogs -----------------------------------------------------------------------------------

CDialog::CDialog(UINT templateId, CWnd* parent) : m_nIDTemplate(templateId), m_pParentWnd(parent) {}
CDialog::CDialog(LPCDLGTEMPLATEA tmpl, CWnd* parent) : m_lpTemplate(tmpl), m_pParentWnd(parent) {}

BEGIN_MESSAGE_MAP(CDialog, CWnd)
END_MESSAGE_MAP()

INT_PTR CDialog::DialogProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    // The static procedure for every CDialog. WM_INITDIALOG's lp carries the object that DoModal
    // or Create passed, and it is attached on that message. Messages before it, or with no
    // attached object, return FALSE.
    CWnd* w = CWnd::FromHandlePermanent(h);
    if (msg == WM_INITDIALOG) {
        auto* dlg = (CDialog*)lp;
        if (!w && dlg) {
            dlg->Attach(h);
            w = dlg;
        }
        if (!w) return FALSE;
        MsgScope scope(w, msg, wp, lp);
        // OnInitDialog's value goes straight back to the dialog manager, which sets the initial
        // focus when it is TRUE.
        return static_cast<CDialog*>(w)->OnInitDialog();
    }
    if (!w) return FALSE;
    MsgScope scope(w, msg, wp, lp);
    LRESULT r = 0;
    if (!w->OnWndMsg(msg, wp, lp, &r)) {
        // On an unhandled WM_NCDESTROY the object is detached and PostNcDestroy runs, so m_hWnd is
        // null once the dialog is gone.
        if (msg == WM_NCDESTROY) {
            w->Detach();
            w->PostNcDestroy();
        }
        return FALSE;
    }
    // By Win32 rule these messages return their result directly. All others report it through
    // DWL_MSGRESULT, with TRUE meaning handled.
    if (msg == WM_QUERYDRAGICON || (msg >= WM_CTLCOLORMSGBOX && msg <= WM_CTLCOLORSTATIC)) return (INT_PTR)r;
    ::SetWindowLongA(h, DWL_MSGRESULT, (LONG)r);
    return TRUE;
}

INT_PTR CDialog::DoModal() {
    HWND parent = m_pParentWnd ? m_pParentWnd->m_hWnd : nullptr;
    // A template pointer from the constructor takes precedence over the resource id. The return
    // value is what EndDialog was given.
    if (m_lpTemplate) return ::DialogBoxIndirectParamA(AfxGetResourceHandle(), m_lpTemplate, parent, DialogProc, (LPARAM)this);
    return ::DialogBoxParamA(AfxGetResourceHandle(), MAKEINTRESOURCEA(m_nIDTemplate), parent, DialogProc, (LPARAM)this);
}

BOOL CDialog::Create(UINT templateId, CWnd* parent) {
    m_nIDTemplate = templateId;
    m_pParentWnd = parent;
    // When m_lpTemplate is set, templateId is only recorded and the template pointer is used
    // instead.
    HWND h = m_lpTemplate ? ::CreateDialogIndirectParamA(AfxGetResourceHandle(), m_lpTemplate,
                                                         parent ? parent->m_hWnd : nullptr, DialogProc, (LPARAM)this)
                          : ::CreateDialogParamA(AfxGetResourceHandle(), MAKEINTRESOURCEA(templateId),
                                                 parent ? parent->m_hWnd : nullptr, DialogProc, (LPARAM)this);
    return h != nullptr;
}

BOOL CDialog::OnInitDialog() {
    // Fills the controls from the members before the dialog shows.
    UpdateData(FALSE);
    return TRUE;
}

void CDialog::OnOK() {
    // A failed exchange keeps the dialog open, with no result.
    if (!UpdateData(TRUE)) return;
    EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

void CDialog::EndDialog(int result) { ::EndDialog(m_hWnd, result); }

void CDialog::SetDefID(UINT id) {
    // Visits direct children only. A 16-byte class buffer is enough to hold "button" for the
    // case-insensitive compare.
    for (HWND c = ::GetWindow(m_hWnd, GW_CHILD); c; c = ::GetWindow(c, GW_HWNDNEXT)) {
        char cls[16] = "";
        ::GetClassNameA(c, cls, sizeof cls);
        if (lstrcmpiA(cls, "button") != 0) continue;
        // BS_TYPEMASK separates the button type from the other style bits.
        DWORD type = (DWORD)::GetWindowLongA(c, GWL_STYLE) & BS_TYPEMASK;
        bool target = (UINT)::GetDlgCtrlID(c) == id;
        // Only a plain push button is promoted, and every other default push button is demoted.
        // With 203 as a push button and IDOK as the default, the two swap.
        if (target && type == BS_PUSHBUTTON) ::SendMessageA(c, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
        if (!target && type == BS_DEFPUSHBUTTON) ::SendMessageA(c, BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
    }
}

BOOL CDialog::OnCommand(WPARAM wp, LPARAM lp) {
    // The map is searched first, so an ON_BN_CLICKED entry for IDOK or IDCANCEL replaces OnOK or
    // OnCancel.
    if (CWnd::OnCommand(wp, lp)) return TRUE;
    if (HIWORD(wp) != BN_CLICKED) return FALSE;
    if (LOWORD(wp) == IDOK) {
        OnOK();
        return TRUE;
    }
    if (LOWORD(wp) == IDCANCEL) {
        OnCancel();
        return TRUE;
    }
    return FALSE;
}

BOOL CDialog::OnWndMsg(UINT msg, WPARAM wp, LPARAM lp, LRESULT* result) {
    if (msg == WM_DRAWITEM && lp) {
        // owner-drawn buttons draw themselves
        auto* dis = (LPDRAWITEMSTRUCT)lp;
        if (dis->CtlType == ODT_BUTTON) {
            // Only buttons attached to an object of a class derived from CButton take this path.
            // Others fall through to the map.
            CWnd* c = FromHandlePermanent(dis->hwndItem);
            if (c && c->IsKindOf(RUNTIME_CLASS(CButton))) {
                static_cast<CButton*>(c)->DrawItem(dis);
                *result = TRUE;
                return TRUE;
            }
        }
    }
    return CWnd::OnWndMsg(msg, wp, lp, result);
}

// Unhandled dialog messages go back to the dialog manager's own handling.
LRESULT CDialog::DefWindowProc(UINT msg, WPARAM wp, LPARAM lp) { return ::DefDlgProcA(m_hWnd, msg, wp, lp); }

// ---- data exchange -------------------------------------------------------------------------------

void DDX_Text(CDataExchange* dx, int id, CString& value) {
    // A missing control is skipped without marking failure. FromHandle may make a temporary
    // wrapper for the control.
    HWND c = ::GetDlgItem(dx->m_pDlgWnd->m_hWnd, id);
    if (!c) return;
    if (dx->m_bSaveAndValidate) CWnd::FromHandle(c)->GetWindowText(value);
    else ::SetWindowTextA(c, value);
}

void DDX_Text(CDataExchange* dx, int id, int& value) {
    HWND dlg = dx->m_pDlgWnd->m_hWnd;
    if (dx->m_bSaveAndValidate) {
        BOOL ok = FALSE;
        int v = (int)::GetDlgItemInt(dlg, id, &ok, TRUE);
        // A bad number leaves value unchanged and marks failure. The remaining exchanges in the
        // same DoDataExchange still run.
        if (ok) value = v;
        else dx->m_bFailed = TRUE;
    } else {
        ::SetDlgItemInt(dlg, id, (UINT)value, TRUE);
    }
}

void DDX_Check(CDataExchange* dx, int id, int& value) {
    HWND dlg = dx->m_pDlgWnd->m_hWnd;
    // Checked gives 1 and unchecked gives 0.
    if (dx->m_bSaveAndValidate) value = (int)::IsDlgButtonChecked(dlg, id);
    else ::CheckDlgButton(dlg, id, (UINT)value);
}

void DDX_CBIndex(CDataExchange* dx, int id, int& index) {
    HWND dlg = dx->m_pDlgWnd->m_hWnd;
    // Reading gives CB_ERR (-1) when nothing is selected.
    if (dx->m_bSaveAndValidate) index = (int)::SendDlgItemMessageA(dlg, id, CB_GETCURSEL, 0, 0);
    else ::SendDlgItemMessageA(dlg, id, CB_SETCURSEL, (WPARAM)index, 0);
}

void DDX_Control(CDataExchange* dx, int id, CWnd& control) {
    // Subclasses on the first exchange only; later calls see m_hWnd set and leave the control
    // alone.
    if (!control.m_hWnd) control.SubclassDlgItem((UINT)id, dx->m_pDlgWnd);
}

// ---- the application ---------------------------------------------------------------------------------

BOOL CWinThread::InitInstance() { return FALSE; }

int CWinThread::Run() {
    MSG m;
    for (;;) {
        // GetMessageA returns 0 for WM_QUIT, and that message's wParam becomes the exit code. Only
        // an error (-1) falls through to ExitInstance.
        BOOL r = ::GetMessageA(&m, nullptr, 0, 0);
        if (r == 0) return (int)m.wParam;
        if (r < 0) break;
        ::DispatchMessageA(&m);
    }
    return ExitInstance();
}

int CWinThread::ExitInstance() { return 0; }

CWinApp::CWinApp(LPCSTR appName) : m_pszAppName(appName) { g_app = this; }
CWinApp::~CWinApp() {
    // Cleared only if no later application has replaced it.
    if (g_app == this) g_app = nullptr;
}

BEGIN_MESSAGE_MAP(CWinApp, CWinThread)
    ON_COMMAND(ID_HELP, OnHelp)
END_MESSAGE_MAP()

HICON CWinApp::LoadIcon(UINT id) const { return ::LoadIconA(AfxGetResourceHandle(), MAKEINTRESOURCEA(id)); }

void CWinApp::OnHelp() {
    HWND main = m_pMainWnd ? m_pMainWnd->m_hWnd : nullptr;
    // The help file is the application name plus ".HLP", for example "TESTAPP" gives
    // "TESTAPP.HLP". With a null name the file is just ".HLP".
    std::string help = std::string(m_pszAppName ? m_pszAppName : "") + ".HLP";
    ::WinHelpA(main, help.c_str(), HELP_INDEX, 0);
}

CWinApp* AfxGetApp() { return g_app; }
CWnd* AfxGetMainWnd() { return g_app ? g_app->m_pMainWnd : nullptr; }
HINSTANCE AfxGetInstanceHandle() { return g_app ? g_app->m_hInstance : nullptr; }
// The handle set by AfxSetResourceHandle wins; otherwise the application's instance is used, or
// null when there is no application.
HINSTANCE AfxGetResourceHandle() { return g_resource ? g_resource : AfxGetInstanceHandle(); }
void AfxSetResourceHandle(HINSTANCE h) { g_resource = h; }

int AfxMessageBox(LPCSTR text, UINT type) {
    CWnd* main = AfxGetMainWnd();
    // A null caption leaves the choice of title to MessageBoxA.
    LPCSTR caption = g_app && g_app->m_pszAppName ? g_app->m_pszAppName : nullptr;
    return ::MessageBoxA(main ? main->m_hWnd : nullptr, text, caption, type);
}

int AfxWinMain(HINSTANCE inst, LPSTR cmdLine, int cmdShow) {
    CWinApp* app = AfxGetApp();
    // A CWinApp must already be constructed, or the start fails with -1.
    if (!app) return -1;
    // The start parameters are stored before InitInstance, so InitInstance can read them.
    app->m_hInstance = inst;
    app->m_lpCmdLine = cmdLine;
    app->m_nCmdShow = cmdShow;
    if (!app->InitInstance()) {
        // an application that did its work inside its initialisation ends here
        if (app->m_pMainWnd && app->m_pMainWnd->m_hWnd) app->m_pMainWnd->DestroyWindow();
        return app->ExitInstance();
    }
    return app->Run();
}

// Skips argv[0] and joins the rest with single spaces and no quoting, so {"pgreplay", "job", "7"}
// becomes "job 7".
std::string AfxCommandLineFromArgs(int argc, char** argv) {
    std::string line;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) line += ' ';
        line += argv[i];
    }
    return line;
}
