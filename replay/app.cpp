// Start of the page-replay program: the named ring, the replay dialog and
// its messages.
#include "app.h"
#include <sys/stat.h>
#include <unistd.h>
#include <cstdio>
#include <cstring>

namespace replay {

// Joins the fixed text and the command line with one space, so an empty command line still leaves
// a trailing space in the name.
std::string MappingName(const std::string& commandLine) {
    CString s;
    s.Format("%s %s", "Driver Page Shared Memory", commandLine.c_str());
    return std::string(s);
}

std::string WindowTitle(const std::string& commandLine) {
    CString s;
    s.Format("%s %s", "Norva Driver Page Replay", commandLine.c_str());
    return std::string(s);
}

namespace {

// The low four bits are zero, so the (id & 0xFFF0) test in OnSysCommand still matches this id.
const UINT IDM_ABOUTBOX = 0x0010;

class CAboutDlg : public CDialog {
public:
    CAboutDlg() : CDialog(100) {}
};

// The object behind a view of the ring must belong to this user and be
// closed to everybody else: a ring of that name left by someone else is
// not used.
bool ViewIsPrivate(const void* view) {
    // Searches the process's own mapping list for the line whose start address equals the view,
    // then stats the path on that line. If the list cannot be opened, or the matching line has no
    // path, the answer is false and the ring is refused.
    FILE* f = fopen("/proc/self/maps", "r");
    if (!f) return false;
    char line[1024];
    bool ok = false;
    while (fgets(line, sizeof line, f)) {
        unsigned long start = 0;
        // "%lx-" reads only the hexadecimal start address in front of the dash.
        if (sscanf(line, "%lx-", &start) != 1 || start != (unsigned long)(uintptr_t)view) continue;
        char* path = strchr(line, '/');
        if (!path) break;
        path[strcspn(path, "\n")] = 0;
        struct stat st;
        // The owner must be the calling user, and none of the group or other permission bits (077)
        // may be set.
        ok = stat(path, &st) == 0 && st.st_uid == getuid() && (st.st_mode & 077) == 0;
        break;
    }
    fclose(f);
    return ok;
}

}  // namespace

IMPLEMENT_DYNAMIC(CReplayDlg, CDialog)

BEGIN_MESSAGE_MAP(CReplayDlg, CDialog)
    ON_WM_SYSCOMMAND()
    ON_WM_PAINT()
    ON_WM_QUERYDRAGICON()
    ON_MESSAGE(WM_USER + 1, OnPageRecords)
    ON_MESSAGE(WM_USER + 2, OnQueryReady)
END_MESSAGE_MAP()

CReplayDlg::CReplayDlg(ReplayState& state) : CDialog(102), m_state(state) {
    // Without an application object, m_hIcon stays null.
    if (CWinApp* app = AfxGetApp()) m_hIcon = app->LoadIcon(128);
}

BOOL CReplayDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    // The window is stored so that the Release of an end-of-document record can close this dialog.
    m_state.dialog = m_hWnd;
    CWinApp* app = AfxGetApp();
    SetWindowText(WindowTitle(app && app->m_lpCmdLine ? app->m_lpCmdLine : "").c_str());
    CString about;
    about.LoadString(101);
    // The About entry goes into the system menu only when string resource 101 is not empty.
    if (!about.IsEmpty()) {
        if (CMenu* menu = GetSystemMenu(FALSE)) {
            menu->AppendMenu(MF_SEPARATOR);
            menu->AppendMenu(MF_STRING, IDM_ABOUTBOX, about);
        }
    }
    SetIcon(m_hIcon, TRUE);
    SetIcon(m_hIcon, FALSE);
    return FALSE;
}

LRESULT CReplayDlg::OnPageRecords(WPARAM wParam, LPARAM lParam) {
    // wParam is the number of records in the batch. The handle and resolution are copied only
    // after the batch, because a batch's init record can replace them.
    LRESULT r = ReplayBatch(m_state, (DWORD)wParam, lParam);
    m_library = m_state.library;
    m_resolution = m_state.resolution;
    return r;
}

// Answers every query with the same constant and ignores both parameters.
LRESULT CReplayDlg::OnQueryReady(WPARAM, LPARAM) { return 512; }

void CReplayDlg::OnSysCommand(UINT id, LPARAM lParam) {
    // The low four bits of a system-command id are reserved for the system, so they are masked off
    // before the comparison.
    if ((id & 0xFFF0) == IDM_ABOUTBOX) {
        CAboutDlg about;
        about.DoModal();
    } else {
        CDialog::OnSysCommand(id, lParam);
    }
}

void CReplayDlg::OnPaint() {
    if (IsIconic()) {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(m_hWnd, &ps);
        RECT rc;
        GetClientRect(&rc);
        // Centres the icon in the client area. For example, a 100-dot width and a 32-dot icon give
        // (100 - 32 + 1) / 2 = 34.
        int x = (rc.right - rc.left - GetSystemMetrics(SM_CXICON) + 1) / 2;
        int y = (rc.bottom - rc.top - GetSystemMetrics(SM_CYICON) + 1) / 2;
        DrawIcon(dc, x, y, m_hIcon);
        EndPaint(m_hWnd, &ps);
    } else {
        CDialog::OnPaint();
    }
}

HCURSOR CReplayDlg::OnQueryDragIcon() { return (HCURSOR)m_hIcon; }

BOOL CReplayApp::InitInstance() {
    std::string line = m_lpCmdLine ? m_lpCmdLine : "";
    std::string name = MappingName(line);
    m_state = ReplayState{};
    m_state.resources = AfxGetResourceHandle();
    char temp[MAX_PATH];
    // GetTempPathA returns 0 on failure, and a value of at least the buffer size when the path
    // does not fit. Only a length below the buffer size is taken, and any other result leaves the
    // folder empty.
    DWORD n = GetTempPathA(sizeof temp, temp);
    m_state.tempFolder = n && n < sizeof temp ? std::string(temp, n) : std::string();

    // the ring belongs to this user alone; without it the program has no use
    m_mapping = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, kRingSize, name.c_str());
    // ExitInstance returns m_exitCode, so the program ends with 2 when the ring cannot be created
    // or mapped.
    if (!m_mapping) {
        m_exitCode = 2;
        return FALSE;
    }
    m_state.ring = (BYTE*)MapViewOfFile(m_mapping, FILE_MAP_ALL_ACCESS, 0, 0, kRingSize);
    // A view is unmapped when its backing object fails the ownership check, and the program then
    // quits like a failed map.
    if (m_state.ring && !ViewIsPrivate(m_state.ring)) {
        UnmapViewOfFile(m_state.ring);
        m_state.ring = nullptr;
    }
    if (!m_state.ring) {
        CloseHandle(m_mapping);
        m_mapping = nullptr;
        m_exitCode = 2;
        return FALSE;
    }
    // Reading starts at the first data byte. documentActive is cleared, so no record executes
    // until a start-document record sets it.
    m_state.SetReadOffset(kDataStart);
    m_state.ring[2] = (BYTE)kDataStart;
    m_state.ring[3] = 0;
    m_state.documentActive = 0;

    CReplayDlg dlg(m_state);
    m_pMainWnd = &dlg;
    // Batches are replayed on this modal dialog's message loop. The loop ends when an
    // end-of-document record closes the dialog.
    dlg.DoModal();
    m_pMainWnd = nullptr;

    UnmapViewOfFile(m_state.ring);
    m_state.ring = nullptr;
    CloseHandle(m_mapping);
    m_mapping = nullptr;
    m_state.FreeCache();
    // Returning FALSE ends the program with no further message loop once the dialog and the ring
    // are gone.
    return FALSE;
}

}  // namespace replay
