// The monitor window of one printer: it polls the printer over the channel
// library while idle and through the per-printer Status value while it
// prints, and shows the status message, the animated picture and the
// details (trays, consumable, second gauge). Started as a popup it opens
// collapsed at its remembered place and closes itself when the status
// calls for no popup.
#pragma once
#include <memory>
#include <string>

#include "controls.h"
#include "delvo/mfc.h"
#include "notify.h"
#include "qbapi.h"
#include "status_record.h"

namespace statmon {

// Status type of a status code (troubleshooting help): 2001, 4001 -> 1;
// 4008, 4012 -> 2; 4009 -> 3; else 0.
int StatusType(int code);
// Whether a driver name may travel between the quotes of the recovery
// tool's command line: no quote, no control character.
bool SafeDriverName(const std::string& name);
// The recovery tool's command line for a tool path, driver name and window.
std::string RecoveryCommandLine(const std::string& tool, const std::string& driver, HWND window);

class CStatusMonitorDlg : public CDialog {
    DECLARE_DYNAMIC(CStatusMonitorDlg)
public:
    CStatusMonitorDlg(bool popup, HMODULE resources, CQBApi* api);
    ~CStatusMonitorDlg() override;

    // The dialog's result, or 2 when the window could not start.
    int Run(const char* name, const char* path, const char* model, const char* profilePath, int spare);

    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    BOOL OnWndMsg(UINT msg, WPARAM wp, LPARAM lp, LRESULT* result) override;

    // handlers
    void OnTimer(UINT_PTR id);
    void OnSysCommand(UINT id, LPARAM lp);
    void OnMove(int x, int y);
    void OnClose();
    void OnPaint();
    void OnDetails();
    void OnTroubleshooting();
    LRESULT OnChannelNotify(WPARAM wp, LPARAM lp);
    LRESULT OnIgnored(WPARAM wp, LPARAM lp);
    LRESULT OnRecoveryAnswer(WPARAM wp, LPARAM lp);

    // polling (the status-monitor dialog)
    void Tick();
    int OpenMonitorChannel();
    void QueryStatus(bool printing);
    bool ShouldClose(int code);
    void ShowStoredStatus();
    void CollapseAndPlace();
    void CloseWindow(int result);

    // status display
    void ShowStatus(bool failed, int code);
    void ShowNoStatus();
    void SetPictureType(int type);
    void UpdateDetails(bool blank);
    void SetStatusText(const CString& text);
    std::string PaperText(uint8_t size, uint8_t type);
    void OnBlink();

    // recovery and troubleshooting
    bool CheckMonitorFlags();
    void RecoverChannelLibrary();
    void AfterFailure();
    void SetTroubleshooting(int type);

    // start data
    std::string m_name, m_path, m_model, m_profile;
    int m_spare = 0;
    bool m_popup;
    HMODULE m_resources;
    CQBApi* m_api;
    bool m_byPath = false;
    std::string m_monitorKey;
    std::string m_marker;
    // model settings
    int m_maxCaset = 3, m_maxIC = 2, m_maxLight = 0, m_debug = 0;
    int m_enableGetStatusErr = 0;
    bool m_errRead = false;
    bool m_htmlViewer = false;
    // channel and polling
    int m_channelKind = 0;
    int m_channel = 0;
    uint16_t m_attributes = 0;
    int m_pollInterval = 10;
    int m_countdown = 1;
    bool m_inTick = false;
    bool m_printing = false;
    bool m_modelVerified = false;
    bool m_idleNothingNew = false;
    bool m_closing = false;
    StatusRecord m_record{};
    int m_displayCode = 0;
    int m_pictureType = 0;
    // popup
    bool m_focus214 = false;
    bool m_placed = false;
    RECT m_fullRect{};
    // recovery: 0 not tried, 1 tool started, 2 not needed, 3 given up
    int m_recoveryState = 0;
    int m_recoveryCheck = 0;
    int m_recoveryWaited = 0;
    DWORD m_toolProcess = 0;
    std::string m_helpFile;
    UINT m_helpTextId = 0;
    // sound
    int m_lastSound = -1;
    std::unique_ptr<CSoundTable> m_sounds;
    CResString m_strings;
    // blinker of mark 331
    bool m_blinkWanted = false;
    bool m_blinkHidden = false;
    bool m_blinkRunning = false;

    // controls
    CBMP256Ctrl m_picture;
    COwnerDrawButton m_details;
    CBarCtrl m_tray1Bar{0}, m_tray2Bar{0}, m_consumableBar{0};
    CGaugePicture m_gauge;
    DibImage m_gaugeBackground;

    DECLARE_MESSAGE_MAP()
};

// The window runner PrStartQTM_S / PrStartQTM_D use.
int RunMonitorWindow(bool popup, HMODULE resources, const char* name, const char* path, const char* model,
                     const char* profilePath, int spare);

// The live monitor window of this thread, or none (tests and the delvo
// program watch it).
CStatusMonitorDlg* ActiveMonitorWindow();

}  // namespace statmon
