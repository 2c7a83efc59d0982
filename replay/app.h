// The page-replay program: the application object that owns the ring and
// the dialog window that replays the batches the writer announces.
#pragma once
#include "commands.h"

namespace replay {

// "%s %s" of the fixed first part and the command line.
std::string MappingName(const std::string& commandLine);
std::string WindowTitle(const std::string& commandLine);

class CReplayDlg : public CDialog {
    DECLARE_DYNAMIC(CReplayDlg)
public:
    explicit CReplayDlg(ReplayState& state);
    BOOL OnInitDialog() override;
    LRESULT OnPageRecords(WPARAM wParam, LPARAM lParam);
    LRESULT OnQueryReady(WPARAM wParam, LPARAM lParam);
    void OnSysCommand(UINT id, LPARAM lParam);
    void OnPaint();
    HCURSOR OnQueryDragIcon();

    DWORD m_library = 0;     // mirrors the state's handle for the dialog's own use
    WORD m_resolution = 0;
    HICON m_hIcon = nullptr;

private:
    ReplayState& m_state;
    DECLARE_MESSAGE_MAP()
};

class CReplayApp : public CWinApp {
public:
    CReplayApp() : CWinApp("pgreplay") {}
    BOOL InitInstance() override;
    int ExitInstance() override { return m_exitCode; }

    ReplayState m_state;
    HANDLE m_mapping = nullptr;
    int m_exitCode = 0;
};

}  // namespace replay
