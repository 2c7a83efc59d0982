// The small application-framework class layer of the status monitor and
// the page-replay program: objects with run-time class names, strings,
// windows with message maps, dialogs with data exchange, and the
// application object. It runs on the headless window layer.
#pragma once
#include <string>
#include "windows.h"

// CArchive and CDumpContext are only named here; the layer takes them by reference in CObject's
// virtual slots and never needs their layout.
class CObject;
class CArchive;
class CDumpContext;
class CWnd;
class CWinApp;

// ---- run-time classes ---------------------------------------------------------
struct CRuntimeClass {
    // The class name as IMPLEMENT_DYNAMIC writes it, stringised from the macro argument.
    LPCSTR m_lpszClassName;
    int m_nObjectSize;
    // The record of the base named in IMPLEMENT_DYNAMIC, so the records of a hierarchy link upward
    // for IsDerivedFrom to follow.
    const CRuntimeClass* m_pBaseClass;
    BOOL IsDerivedFrom(const CRuntimeClass* base) const;
};

// Token pasting builds the member name: RUNTIME_CLASS(CWnd) becomes &CWnd::classCWnd, so the class
// needs DECLARE_DYNAMIC's static record, or must be CObject, which declares classCObject itself.
#define RUNTIME_CLASS(cls) (&cls::class##cls)
// Uses override, so it fits only in classes below CObject; access stays public after it, so
// members that follow without a label are public.
#define DECLARE_DYNAMIC(cls)                                   \
public:                                                        \
    static const CRuntimeClass class##cls;                     \
    const CRuntimeClass* GetRuntimeClass() const override;
// Defines the static record and the override, once per class in a source file.
// IMPLEMENT_DYNAMIC(CWnd, CCmdTarget) gives {"CWnd", sizeof(CWnd), &CCmdTarget::classCCmdTarget}.
#define IMPLEMENT_DYNAMIC(cls, base)                                                   \
    const CRuntimeClass cls::class##cls = {#cls, (int)sizeof(cls), RUNTIME_CLASS(base)}; \
    const CRuntimeClass* cls::GetRuntimeClass() const { return RUNTIME_CLASS(cls); }

// The root of the class layer. Virtual slots in this order: run-time class,
// destructor, serialisation, validity check, dump.
class CObject {
public:
    // Declared by hand because DECLARE_DYNAMIC's override cannot apply at the root.
    static const CRuntimeClass classCObject;
    virtual const CRuntimeClass* GetRuntimeClass() const;
    virtual ~CObject();
    virtual void Serialize(CArchive& ar);
    virtual void AssertValid() const;
    virtual void Dump(CDumpContext& dc) const;
    BOOL IsKindOf(const CRuntimeClass* cls) const;

protected:
    // Protected, so a CObject exists only as the base of a derived object.
    CObject() = default;
};

// ---- strings ------------------------------------------------------------------------
class CString {
public:
    CString() = default;
    // A null pointer becomes the empty string, since building a std::string from null is
    // undefined.
    CString(LPCSTR s) : m_s(s ? s : "") {}
    CString(const std::string& s) : m_s(s) {}
    // A count of zero or less gives the empty string; CString('-', 3) is "---".
    CString(char c, int n) : m_s(n > 0 ? (size_t)n : 0, c) {}
    int GetLength() const { return (int)m_s.size(); }
    BOOL IsEmpty() const { return m_s.empty(); }
    void Empty() { m_s.clear(); }
    // The pointer stays valid only until the string is changed or destroyed.
    operator LPCSTR() const { return m_s.c_str(); }
    LPCSTR GetString() const { return m_s.c_str(); }
    // std::string::at throws std::out_of_range outside 0..length-1; a negative i turns into a huge
    // size_t and throws too.
    char GetAt(int i) const { return m_s.at((size_t)i); }
    char operator[](int i) const { return GetAt(i); }
    CString& operator=(LPCSTR s) { m_s = s ? s : ""; return *this; }
    CString& operator+=(LPCSTR s) { m_s += s ? s : ""; return *this; }
    CString& operator+=(char c) { m_s += c; return *this; }
    friend CString operator+(const CString& a, const CString& b) { return CString(a.m_s + b.m_s); }
    friend CString operator+(const CString& a, LPCSTR b) { return CString(a.m_s + (b ? b : "")); }
    friend CString operator+(LPCSTR a, const CString& b) { return CString((a ? a : "") + b.m_s); }
    friend bool operator==(const CString& a, const CString& b) { return a.m_s == b.m_s; }
    // A null pointer compares equal to the empty string.
    friend bool operator==(const CString& a, LPCSTR b) { return a.m_s == (b ? b : ""); }
    // Case-sensitive; the sign of std::string::compare: negative, zero or positive.
    int Compare(LPCSTR s) const { return m_s.compare(s ? s : ""); }
    int CompareNoCase(LPCSTR s) const { return lstrcmpiA(m_s.c_str(), s ? s : ""); }
    int Find(char c, int start = 0) const;
    int Find(LPCSTR s, int start = 0) const;
    CString Left(int n) const;
    CString Mid(int first, int count = -1) const;
    CString Right(int n) const;
    void MakeUpper();
    void MakeLower();
    void TrimLeft();
    void TrimRight();
    // Formats as wsprintf does; the result may be of any length up to 4096.
    void Format(LPCSTR fmt, ...);
    // Loads a string resource from the framework's resource module.
    BOOL LoadString(UINT id);
    LPSTR GetBuffer(int minLength);
    void ReleaseBuffer(int newLength = -1);

private:
    // The only state; each member reads or changes this string.
    std::string m_s;
};

// ---- message maps -----------------------------------------------------------------------
class CCmdTarget;
// The type of every map entry's handler; it receives the target as a CCmdTarget, and AFX_T casts
// it back to the mapping class.
typedef LRESULT (*AFX_THUNK)(CCmdTarget* target, WPARAM wParam, LPARAM lParam);

struct AFX_MSGMAP_ENTRY {
    UINT nMessage;   // 0 ends the map
    UINT nCode;      // control notification or WM_NOTIFY code
    UINT nID;        // first control or command id
    UINT nLastID;    // last id of a range
    // Built by AFX_T from the handler named in the ON_ macro.
    AFX_THUNK pfn;
};

// One per class; pfnGetBaseMap links a class's map to its base's, so a lookup can go from the
// derived class's entries to the base's.
struct AFX_MSGMAP {
    // A function rather than a map pointer, because each map is a function-local static built on
    // its function's first call.
    const AFX_MSGMAP* (*pfnGetBaseMap)();
    const AFX_MSGMAP_ENTRY* lpEntries;
};

// Leaves access protected after it, so it belongs at the end of a class body or before an access
// label.
#define DECLARE_MESSAGE_MAP()                              \
protected:                                                 \
    static const AFX_MSGMAP* GetThisMessageMap();          \
    const AFX_MSGMAP* GetMessageMap() const override;

// Opens a function body and an array initialiser that only END_MESSAGE_MAP closes; the ON_ macros
// between them each end in a comma. ThisClass is the alias AFX_T casts to.
#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                    \
    const AFX_MSGMAP* theClass::GetMessageMap() const { return GetThisMessageMap(); } \
    const AFX_MSGMAP* theClass::GetThisMessageMap() {                              \
        using ThisClass [[maybe_unused]] = theClass;                              \
        typedef baseClass TheBaseClass;                                            \
        static const AFX_MSGMAP_ENTRY _messageEntries[] = {
// Appends the entry with nMessage 0 that ends the map, then builds the static map whose base link
// is the base class's GetThisMessageMap.
#define END_MESSAGE_MAP()                                                         \
        {0, 0, 0, 0, nullptr}};                                                    \
        static const AFX_MSGMAP messageMap = {&TheBaseClass::GetThisMessageMap, &_messageEntries[0]}; \
        return &messageMap;                                                        \
    }

// A lambda with no captures, so it converts to an AFX_THUNK pointer. The static_cast holds only
// when the target really is a ThisClass. expr must return a value itself; entries for handlers
// returning void add "return 0".
#define AFX_T(expr) [](CCmdTarget* t, WPARAM wParam, LPARAM lParam) -> LRESULT { \
        auto* self = static_cast<ThisClass*>(t); (void)self; (void)wParam; (void)lParam; expr; }

// The handler takes the raw WPARAM and LPARAM and its LRESULT is the message's answer.
#define ON_MESSAGE(msg, fn) {(UINT)(msg), 0, 0, 0, AFX_T(return self->fn(wParam, lParam))},
// nCode 0 and nID equal to nLastID: a range of one command id.
#define ON_COMMAND(id, fn) {WM_COMMAND, 0, (UINT)(id), (UINT)(id), AFX_T(self->fn(); return 0)},
// Matches the notification code in nCode as well as the control id.
#define ON_CONTROL(code, id, fn) {WM_COMMAND, (UINT)(code), (UINT)(id), (UINT)(id), AFX_T(self->fn(); return 0)},
#define ON_BN_CLICKED(id, fn) ON_CONTROL(BN_CLICKED, id, fn)
#define ON_EN_CHANGE(id, fn) ON_CONTROL(EN_CHANGE, id, fn)
#define ON_CBN_SELCHANGE(id, fn) ON_CONTROL(CBN_SELCHANGE, id, fn)
#define ON_LBN_SELCHANGE(id, fn) ON_CONTROL(LBN_SELCHANGE, id, fn)
// lParam is read as an NMHDR pointer; the handler writes its answer through the pointer, which
// starts at 0.
#define ON_NOTIFY(code, id, fn)                                                         \
    {WM_NOTIFY, (UINT)(code), (UINT)(id), (UINT)(id), AFX_T(LRESULT r = 0;                \
                                                        self->fn((NMHDR*)lParam, &r); return r)},
#define ON_WM_SYSCOMMAND() {WM_SYSCOMMAND, 0, 0, 0, AFX_T(self->OnSysCommand((UINT)wParam, lParam); return 0)},
#define ON_WM_PAINT() {WM_PAINT, 0, 0, 0, AFX_T(self->OnPaint(); return 0)},
#define ON_WM_QUERYDRAGICON() {WM_QUERYDRAGICON, 0, 0, 0, AFX_T(return (LRESULT)self->OnQueryDragIcon())},
#define ON_WM_TIMER() {WM_TIMER, 0, 0, 0, AFX_T(self->OnTimer((UINT_PTR)wParam); return 0)},
#define ON_WM_DESTROY() {WM_DESTROY, 0, 0, 0, AFX_T(self->OnDestroy(); return 0)},
#define ON_WM_CLOSE() {WM_CLOSE, 0, 0, 0, AFX_T(self->OnClose(); return 0)},
// The casts through short keep the sign of negative positions: a low word of 0xFFF6 becomes -10.
#define ON_WM_MOVE() {WM_MOVE, 0, 0, 0, AFX_T(self->OnMove((int)(short)LOWORD(lParam), (int)(short)HIWORD(lParam)); return 0)},
#define ON_WM_SIZE() {WM_SIZE, 0, 0, 0, AFX_T(self->OnSize((UINT)wParam, (int)(short)LOWORD(lParam), (int)(short)HIWORD(lParam)); return 0)},
// FromHandle may give a temporary object owned by the framework, so the handler must not keep the
// pointer.
#define ON_WM_SETFOCUS() {WM_SETFOCUS, 0, 0, 0, AFX_T(self->OnSetFocus(CWnd::FromHandle((HWND)wParam)); return 0)},
#define ON_WM_KILLFOCUS() {WM_KILLFOCUS, 0, 0, 0, AFX_T(self->OnKillFocus(CWnd::FromHandle((HWND)wParam)); return 0)},
// The entry answers TRUE once OnDrawItem returns.
#define ON_WM_DRAWITEM() \
    {WM_DRAWITEM, 0, 0, 0, AFX_T(self->OnDrawItem((int)wParam, (LPDRAWITEMSTRUCT)lParam); return TRUE)},

// Something that handles commands through a message map.
class CCmdTarget : public CObject {
    // Declares its map functions by hand, without override, because CCmdTarget is where the map
    // chain starts.
    DECLARE_DYNAMIC(CCmdTarget)
public:
    // Looks the message up in the map chain; TRUE and *result when handled.
    virtual BOOL OnCmdMsgMap(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result);
    static const AFX_MSGMAP* GetThisMessageMap();
    virtual const AFX_MSGMAP* GetMessageMap() const;
};

// ---- windows ---------------------------------------------------------------------------
class CMenu : public CObject {
    DECLARE_DYNAMIC(CMenu)
public:
    HMENU m_hMenu = nullptr;
    static CMenu* FromHandle(HMENU h);
    BOOL AppendMenu(UINT flags, UINT_PTR id = 0, LPCSTR text = nullptr);
    // The :: prefix calls the global function rather than this member.
    int GetMenuItemCount() const { return ::GetMenuItemCount(m_hMenu); }
};

// Made for one UpdateData pass; m_bSaveAndValidate TRUE carries control contents into members,
// FALSE carries members into controls.
class CDataExchange {
public:
    CDataExchange(CWnd* dlg, BOOL save) : m_bSaveAndValidate(save), m_pDlgWnd(dlg) {}
    BOOL m_bSaveAndValidate;
    CWnd* m_pDlgWnd;
    // Starts FALSE for each exchange.
    BOOL m_bFailed = FALSE;
};

class CWnd : public CCmdTarget {
    DECLARE_DYNAMIC(CWnd)
public:
    // Null until the object is attached or the window is created; the inline wrappers pass it
    // straight to the ANSI global calls.
    HWND m_hWnd = nullptr;
    CWnd();
    ~CWnd() override;
    // Lets a CWnd stand wherever an HWND is wanted.
    operator HWND() const { return m_hWnd; }
    HWND GetSafeHwnd() const { return m_hWnd; }
    // The object attached to a window, or none.
    static CWnd* FromHandlePermanent(HWND h);
    // The attached object, or a temporary one owned by the framework.
    static CWnd* FromHandle(HWND h);
    BOOL Attach(HWND h);
    HWND Detach();
    // Attaches the object and routes the window's messages through it: what
    // the object does not handle goes on to the window's own procedure.
    BOOL SubclassWindow(HWND h);
    BOOL SubclassDlgItem(UINT id, CWnd* parent);
    // The window's own procedure while it is subclassed.
    WNDPROC m_pfnSuper = nullptr;

    LRESULT SendMessage(UINT msg, WPARAM wp = 0, LPARAM lp = 0) const { return ::SendMessageA(m_hWnd, msg, wp, lp); }
    BOOL PostMessage(UINT msg, WPARAM wp = 0, LPARAM lp = 0) const { return ::PostMessageA(m_hWnd, msg, wp, lp); }
    void SetWindowText(LPCSTR text) { ::SetWindowTextA(m_hWnd, text); }
    void GetWindowText(CString& out) const;
    int GetWindowTextLength() const { return ::GetWindowTextLengthA(m_hWnd); }
    // The answer comes through FromHandle, so it may be a temporary object.
    CWnd* GetDlgItem(int id) const { return FromHandle(::GetDlgItem(m_hWnd, id)); }
    void SetDlgItemText(int id, LPCSTR text) { ::SetDlgItemTextA(m_hWnd, id, text); }
    int GetDlgCtrlID() const { return ::GetDlgCtrlID(m_hWnd); }
    BOOL ShowWindow(int cmd) { return ::ShowWindow(m_hWnd, cmd); }
    BOOL EnableWindow(BOOL enable = TRUE) { return ::EnableWindow(m_hWnd, enable); }
    BOOL IsWindowEnabled() const { return ::IsWindowEnabled(m_hWnd); }
    BOOL IsWindowVisible() const { return ::IsWindowVisible(m_hWnd); }
    BOOL IsIconic() const { return ::IsIconic(m_hWnd); }
    void GetClientRect(LPRECT rc) const { ::GetClientRect(m_hWnd, rc); }
    void GetWindowRect(LPRECT rc) const { ::GetWindowRect(m_hWnd, rc); }
    void MoveWindow(int x, int y, int cx, int cy, BOOL repaint = TRUE) { ::MoveWindow(m_hWnd, x, y, cx, cy, repaint); }
    BOOL SetWindowPos(const CWnd* after, int x, int y, int cx, int cy, UINT flags) {
        // A null after passes a null insertion window.
        return ::SetWindowPos(m_hWnd, after ? after->m_hWnd : nullptr, x, y, cx, cy, flags);
    }
    void Invalidate(BOOL erase = TRUE) { ::InvalidateRect(m_hWnd, nullptr, erase); }
    CWnd* GetParent() const { return FromHandle(::GetParent(m_hWnd)); }
    CWnd* SetFocus() { return FromHandle(::SetFocus(m_hWnd)); }
    static CWnd* GetFocus() { return FromHandle(::GetFocus()); }
    DWORD GetStyle() const { return (DWORD)::GetWindowLongA(m_hWnd, GWL_STYLE); }
    // big picks ICON_BIG, otherwise ICON_SMALL; the answer is the message's answer, cast to an
    // icon handle.
    HICON SetIcon(HICON icon, BOOL big) { return (HICON)SendMessage(WM_SETICON, big ? ICON_BIG : ICON_SMALL, (LPARAM)icon); }
    CMenu* GetSystemMenu(BOOL revert) const;
    UINT_PTR SetTimer(UINT_PTR id, UINT elapse, TIMERPROC proc = nullptr) { return ::SetTimer(m_hWnd, id, elapse, proc); }
    BOOL KillTimer(UINT_PTR id) { return ::KillTimer(m_hWnd, id); }
    int MessageBox(LPCSTR text, LPCSTR caption = nullptr, UINT type = MB_OK) { return ::MessageBoxA(m_hWnd, text, caption, type); }
    virtual BOOL DestroyWindow();
    // TRUE (the default) saves controls into members; FALSE loads members into controls.
    BOOL UpdateData(BOOL saveAndValidate = TRUE);

    // Message delivery: the map first, then the default behaviour.
    virtual LRESULT WindowProc(UINT msg, WPARAM wp, LPARAM lp);
    virtual BOOL OnWndMsg(UINT msg, WPARAM wp, LPARAM lp, LRESULT* result);
    virtual BOOL OnCommand(WPARAM wp, LPARAM lp);
    virtual LRESULT DefWindowProc(UINT msg, WPARAM wp, LPARAM lp);
    // Default handling of the message being delivered.
    LRESULT Default();
    virtual void DoDataExchange(CDataExchange* dx);
    virtual void PostNcDestroy();

    // handlers the maps of derived classes name
    void OnSysCommand(UINT id, LPARAM lp) { Default(); (void)id; (void)lp; }
    void OnPaint() { Default(); }
    HCURSOR OnQueryDragIcon() { return (HCURSOR)Default(); }
    void OnTimer(UINT_PTR) { Default(); }
    void OnDestroy() { Default(); }
    void OnClose() { Default(); }
    void OnMove(int, int) { Default(); }
    void OnSize(UINT, int, int) { Default(); }
    void OnSetFocus(CWnd*) { Default(); }
    void OnKillFocus(CWnd*) { Default(); }

    // CWnd's own map, the base of the maps of the window classes below it.
    DECLARE_MESSAGE_MAP()
};

class CStatic : public CWnd {
    DECLARE_DYNAMIC(CStatic)
public:
    HICON SetIcon(HICON icon) { return (HICON)SendMessage(STM_SETICON, (WPARAM)icon); }
    HICON GetIcon() const { return (HICON)SendMessage(STM_GETICON); }
};

class CButton : public CWnd {
    DECLARE_DYNAMIC(CButton)
public:
    int GetCheck() const { return (int)SendMessage(BM_GETCHECK); }
    void SetButtonStyle(UINT style, BOOL redraw = TRUE) { SendMessage(BM_SETSTYLE, style, redraw); }
    // Keeps only the low 16 bits of the window style.
    UINT GetButtonStyle() const { return (UINT)GetStyle() & 0xFFFF; }
    void SetCheck(int check) { SendMessage(BM_SETCHECK, (WPARAM)check); }
    // Owner-drawn buttons draw themselves when their parent is asked to.
    virtual void DrawItem(LPDRAWITEMSTRUCT dis);
};

class CEdit : public CWnd {
    DECLARE_DYNAMIC(CEdit)
public:
    void SetLimitText(UINT n) { SendMessage(EM_LIMITTEXT, n); }
    void SetReadOnly(BOOL ro = TRUE) { SendMessage(EM_SETREADONLY, ro); }
};

// ---- dialogs ---------------------------------------------------------------------------------
class CDialog : public CWnd {
    DECLARE_DYNAMIC(CDialog)
public:
    // Template id 0 by default; the second constructor takes a template in memory instead.
    explicit CDialog(UINT templateId = 0, CWnd* parent = nullptr);
    explicit CDialog(LPCDLGTEMPLATEA tmpl, CWnd* parent = nullptr);
    virtual INT_PTR DoModal();
    BOOL Create(UINT templateId, CWnd* parent = nullptr);
    virtual BOOL OnInitDialog();
    virtual void OnOK();
    virtual void OnCancel();
    void EndDialog(int result);
    // Makes the button the dialog's default push button; the one that was
    // the default becomes a plain push button.
    void SetDefID(UINT id);
    BOOL OnCommand(WPARAM wp, LPARAM lp) override;
    BOOL OnWndMsg(UINT msg, WPARAM wp, LPARAM lp, LRESULT* result) override;
    LRESULT DefWindowProc(UINT msg, WPARAM wp, LPARAM lp) override;

    // The resource template id; m_lpTemplate holds an in-memory template instead.
    UINT m_nIDTemplate = 0;
    LPCDLGTEMPLATEA m_lpTemplate = nullptr;
    CWnd* m_pParentWnd = nullptr;

    // Static, so it can be passed where a plain function pointer is wanted.
    static INT_PTR DialogProc(HWND h, UINT msg, WPARAM wp, LPARAM lp);
    DECLARE_MESSAGE_MAP()
};

// ---- data exchange ----------------------------------------------------------------------------
void DDX_Text(CDataExchange* dx, int id, CString& value);
void DDX_Text(CDataExchange* dx, int id, int& value);
void DDX_Check(CDataExchange* dx, int id, int& value);
void DDX_CBIndex(CDataExchange* dx, int id, int& index);
void DDX_Control(CDataExchange* dx, int id, CWnd& control);

// ---- the application -----------------------------------------------------------------------------
class CWinThread : public CCmdTarget {
    DECLARE_DYNAMIC(CWinThread)
public:
    CWnd* m_pMainWnd = nullptr;
    virtual BOOL InitInstance();
    virtual int Run();
    virtual int ExitInstance();
};

#define ID_HELP 0xE146

class CWinApp : public CWinThread {
    DECLARE_DYNAMIC(CWinApp)
public:
    explicit CWinApp(LPCSTR appName = nullptr);
    ~CWinApp() override;
    // The instance handle of the running program.
    HINSTANCE m_hInstance = nullptr;
    LPSTR m_lpCmdLine = nullptr;
    // SW_SHOWNORMAL unless the program's start sets another show command.
    int m_nCmdShow = SW_SHOWNORMAL;
    LPCSTR m_pszAppName = nullptr;
    HICON LoadIcon(UINT id) const;
    void OnHelp();
    DECLARE_MESSAGE_MAP()
};

CWinApp* AfxGetApp();
CWnd* AfxGetMainWnd();
HINSTANCE AfxGetInstanceHandle();
HINSTANCE AfxGetResourceHandle();
void AfxSetResourceHandle(HINSTANCE h);
int AfxMessageBox(LPCSTR text, UINT type = MB_OK);
// Runs the application object: initialisation, then the message loop when
// InitInstance answers TRUE, then the exit step. The program's main calls
// it with the command line after the program's name.
int AfxWinMain(HINSTANCE inst, LPSTR cmdLine, int cmdShow);
// Builds the command line from a program's arguments after its own name,
// joined by single blanks.
std::string AfxCommandLineFromArgs(int argc, char** argv);
