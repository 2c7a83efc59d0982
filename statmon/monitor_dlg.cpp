// The monitor window: start, initialisation, polling, the popup and closing.
#include "monitor_dlg.h"

#include <cstring>

#include "app.h"
#include "debug_log.h"
#include "display.h"
#include "exports.h"
#include "language.h"
#include "marker.h"
#include "profile_ini.h"
#include "regkey.h"
#include "requests.h"
#include "status_class.h"
#include "version_dlg.h"
#include "win/registry.h"

namespace statmon {

namespace {

// The monitor window running on this thread; Run saves the outer value and restores it after
// DoModal, so nested runs on one thread unwind in order.
thread_local CStatusMonitorDlg* t_active = nullptr;

// The details area, hidden while the popup is collapsed.
const int kDetailControls[] = {300, 301, 302, 307, 312, 303, 308, 313, 330, 335, 339, 331, 363, 364};

constexpr UINT kChannelNotify = WM_USER + 2;
constexpr UINT kRecoveryAnswer = WM_USER + 200;
// Default when no popup position is stored; at 1879048192 pixels it lies beyond any screen width,
// so CollapseAndPlace recentres the window.
constexpr DWORD kNoPosition = 0x70000000;

}  // namespace

IMPLEMENT_DYNAMIC(CStatusMonitorDlg, CDialog)

BEGIN_MESSAGE_MAP(CStatusMonitorDlg, CDialog)
    ON_WM_SYSCOMMAND()
    ON_WM_TIMER()
    ON_WM_MOVE()
    ON_WM_CLOSE()
    ON_WM_PAINT()
    ON_BN_CLICKED(214, OnDetails)
    ON_BN_CLICKED(215, OnTroubleshooting)
    ON_MESSAGE(WM_USER + 1, OnIgnored)
    ON_MESSAGE(WM_USER + 2, OnChannelNotify)
    ON_MESSAGE(WM_USER + 200, OnRecoveryAnswer)
END_MESSAGE_MAP()

CStatusMonitorDlg* ActiveMonitorWindow() { return t_active; }

// Dialog template 102 is loaded from the resource handle that RunMonitorWindow installs.
CStatusMonitorDlg::CStatusMonitorDlg(bool popup, HMODULE resources, CQBApi* api)
    : CDialog(102), m_popup(popup), m_resources(resources), m_api(api) {}

// Clears the thread's active window only when it still points at this one.
CStatusMonitorDlg::~CStatusMonitorDlg() {
    if (t_active == this) t_active = nullptr;
}

// Null arguments become empty strings, and an empty name makes the path identify the printer.
int CStatusMonitorDlg::Run(const char* name, const char* path, const char* model, const char* profilePath,
                           int spare) {
    m_name = name ? name : "";
    m_path = path ? path : "";
    m_model = model ? model : "";
    m_profile = profilePath ? profilePath : "";
    m_spare = spare;
    m_byPath = m_name.empty();
    // Mode 1 looks the key up by path, 0 by name; on failure the key is cleared, which the popup
    // code treats as no stored status and as no place to save its position.
    if (FindPrinterKey(m_byPath ? m_path.c_str() : m_name.c_str(), m_byPath ? 1 : 0, &m_monitorKey) != 0)
        m_monitorKey.clear();
    // The printer is opened by its name, else by its path.
    if (!SetDriverKeyFromPrinter(m_byPath ? m_path.c_str() : m_name.c_str())) {
        CResString text, caption;
        text.LoadText(1223);
        caption.LoadText(1100);
        ::MessageBoxA(nullptr, text.GetText(), caption.GetText(), MB_ICONEXCLAMATION);
        // The window is never shown when the driver key can't be set; 2 is the same result
        // RunMonitorWindow gives when the API is not ready.
        return 2;
    }
    m_marker = PrintingMarkerName(m_name.c_str(), m_path.c_str());
    CStatusMonitorDlg* outer = t_active;
    t_active = this;
    INT_PTR r = DoModal();
    t_active = outer;
    return int(r);
}

BOOL CStatusMonitorDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    // Type 1 publishes this window's handle, cut to 32 bits, in the shared window table so outside
    // components can find the monitor for this printer.
    SetWindowEntryValue(m_name.c_str(), m_path.c_str(), uint32_t(uintptr_t(m_hWnd)), 1);

    auto profileInt = [&](const char* key, int def) {
        int v = def;
        // The default is kept unless ReadProfileInt returns 0.
        return ReadProfileInt(m_profile.c_str(), m_model.c_str(), key, &v) == 0 ? v : def;
    };
    m_maxCaset = profileInt("MaxCaset", 3);
    m_maxIC = profileInt("MaxIC", 2);
    m_maxLight = profileInt("MaxLight", 0);
    m_debug = profileInt("Debug", 0);
    HKEY htm = nullptr;
    // Records whether HKEY_CLASSES_ROOT has a .HTM key.
    m_htmlViewer = RegOpenKeyExA(HKEY_CLASSES_ROOT, ".HTM", 0, KEY_READ, &htm) == ERROR_SUCCESS;
    if (htm) RegCloseKey(htm);

    m_sounds = std::make_unique<CSoundTable>(m_model.c_str());
    // An unavailable sound table is dropped, so later code tests m_sounds for null before playing
    // or stopping.
    if (!m_sounds->IsAvailable()) m_sounds.reset();

    CResString versionItem;
    // Item 912 falls in the 912 to 927 range that OnSysCommand turns into the version dialog.
    if (versionItem.LoadText(1131)) {
        if (CMenu* menu = GetSystemMenu(FALSE)) {
            menu->AppendMenu(MF_SEPARATOR);
            menu->AppendMenu(MF_STRING, 912, versionItem.GetText());
        }
    }
    if (HICON icon = ::LoadIconA(m_resources, MAKEINTRESOURCEA(621))) {
        SetIcon(icon, TRUE);
        SetIcon(icon, FALSE);
    }
    CString title;
    GetWindowText(title);
    SetWindowText(title + " : " + (m_byPath ? m_path : m_name).c_str());

    m_picture.SubclassDlgItem(210, this);
    m_picture.SetSize(100, 85);
    SetPictureType(1);
    CResString first;
    first.LoadText(2001);
    SetDlgItemText(212, first.GetText());
    SetTroubleshooting(0);

    RECT client;
    for (auto [bar, id] : {std::pair{&m_tray1Bar, 312}, {&m_tray2Bar, 313}, {&m_consumableBar, 339}}) {
        bar->SubclassDlgItem(UINT(id), this);
        bar->SetDirection(0, FALSE);
        bar->GetClientRect(&client);
        bar->Layout(client);
    }
    m_consumableBar.SetBackColour(0x808080, FALSE);
    m_consumableBar.SetFillColour(0x000000, FALSE);
    m_tray1Bar.SetBackColour(0xFFFFFF, FALSE);
    m_tray2Bar.SetBackColour(0xFFFFFF, FALSE);

    m_gauge.SubclassDlgItem(364, this);
    LoadDibResource(585, &m_gaugeBackground);
    m_gauge.SetBackground(&m_gaugeBackground, 60, 15, 0xFF00FF);
    auto* gauge = new CLevelGauge(0, RECT{6, 5, 58, 9});
    gauge->SetBackColour(0xFFFFFF);
    gauge->SetFillColour(0x00FF00);
    m_gauge.AddGauge(gauge);

    // With MaxLight 0 the gauge and its label are hidden; OnDetails keeps them hidden when it
    // expands the window.
    if (m_maxLight == 0) {
        GetDlgItem(363)->ShowWindow(SW_HIDE);
        GetDlgItem(364)->ShowWindow(SW_HIDE);
    }
    if (m_maxCaset == 0)
        for (int id : {303, 308, 313}) GetDlgItem(id)->ShowWindow(SW_HIDE);

    m_details.SubclassDlgItem(214, this);
    // A popup first shows the stored status and is then collapsed to the button row; a normal
    // window hides the details button instead.
    if (m_popup) {
        m_details.SetCaption(1130);
        m_details.SetArrow(13, 7, 7);
        ShowStoredStatus();
        CollapseAndPlace();
    } else {
        m_details.ShowWindow(SW_HIDE);
    }

    SendDlgItemMessageA(m_hWnd, 215, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
    m_pollInterval = App().pollInterval;
    // With a countdown of 1, the first 500 ms firing of timer 8 brings it to 0 and runs Tick at
    // once.
    m_countdown = 1;
    SetTimer(8, 500);
    return TRUE;
}

BOOL CStatusMonitorDlg::OnWndMsg(UINT msg, WPARAM wp, LPARAM lp, LRESULT* result) {
    // Button 214 is owner-drawn; its draw request tells whether it has focus, which OnPaint and
    // OnOK use.
    if (msg == WM_DRAWITEM && lp && wp == 214)
        m_focus214 = (reinterpret_cast<LPDRAWITEMSTRUCT>(lp)->itemState & ODS_FOCUS) != 0;
    return CDialog::OnWndMsg(msg, wp, lp, result);
}

void CStatusMonitorDlg::OnPaint() {
    // While button 214 has focus, OK loses its default-button look.
    if (m_focus214) SendDlgItemMessageA(m_hWnd, IDOK, BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
    Default();
}

void CStatusMonitorDlg::OnSysCommand(UINT id, LPARAM lp) {
    if (id >= 912 && id <= 927) {
        CVersionDlg dlg(this);
        dlg.DoModal();
        return;
    }
    (void)lp;
    Default();
}

LRESULT CStatusMonitorDlg::OnIgnored(WPARAM, LPARAM) { return 0; }

// ---- polling --------------------------------------------------------------------------

void CStatusMonitorDlg::OnTimer(UINT_PTR id) {
    // Timer 8 counts seconds down after the first tick; with a poll interval of 5 the countdown
    // starts at 5 and Tick runs after five 1 s firings.
    if (id == 8) {
        if (--m_countdown > 0) return;
        // Tick can send messages that reach OnTimer again, so a running Tick blocks a second one.
        if (m_inTick) return;
        Tick();
    } else if (id == 10) {
        OnBlink();
    } else {
        Default();
    }
}

void CStatusMonitorDlg::Tick() {
    m_inTick = true;
    // The timer is stopped for the length of the tick and rearmed at its end.
    KillTimer(8);
    // State 1 waits one second per tick until recoveryWaitSeconds have passed, then moves to state
    // 3 and polls.
    if (m_recoveryState == 1) {
        // Polling waits for the recovery tool's answer, but not for ever.
        if (++m_recoveryWaited < App().recoveryWaitSeconds) {
            m_countdown = 1;
            SetTimer(8, 1000);
            m_inTick = false;
            return;
        }
        m_recoveryState = 3;
    }
    WriteDebugLog("%10.1f  ---OnTimer()---\r\n", TickSeconds());
    int result = 0;
    const char* printer = m_byPath ? m_path.c_str() : m_name.c_str();
    const int byName = m_byPath ? 0 : 1;
    // While the driver's marker exists the stored COM status decides: 1 is valid and is rewritten
    // as 2, 0 fails, 3 and 4 become codes 10 and 100, other values do nothing.
    if (PrinterIsPrinting(m_name.c_str(), m_path.c_str())) {
        m_printing = true;
        DWORD com = ReadComStatus(m_name.c_str(), m_path.c_str());
        switch (com) {
        case 0: result = -1; break;
        case 1:
            m_modelVerified = true;
            WriteComStatus(m_name.c_str(), m_path.c_str(), 2);
            result = 1;
            break;
        case 3: result = -2; break;
        case 4: result = -3; break;
        default: result = 0; break;
        }
        WriteDebugLog("%10.1f  Printing:iResult=%d\r\n", TickSeconds(), result);
    } else {
        m_printing = false;
        // Debug mode skips the device ID check.
        if (m_debug) m_modelVerified = true;
        if (m_modelVerified) {
            result = 1;
        } else {
            WriteDebugLog("              ----------\r\n");
            WriteDebugLog("%10.1f    Before:QBGetDeviceID()\r\n", TickSeconds());
            int size = 0;
            // The first call asks only for the size; a size from 1 to 65535 with kQBMoreData leads
            // to the second call that fills the buffer.
            int r = m_api->QBGetDeviceID(byName, printer, nullptr, &size);
            WriteDebugLog("%10.1f    After1:QBGetDeviceID():iRet=%d\r\n", TickSeconds(), r);
            std::string id;
            if (r == kQBMoreData && size > 0 && size < 65536) {
                std::string buf(size_t(size) + 1, '\0');
                int got = size;
                r = m_api->QBGetDeviceID(byName, printer, buf.data(), &got);
                // The stored ID is cut to the smaller of the returned count and the size asked
                // for.
                if (r > 0) id.assign(buf.data(), size_t(std::min(r, size)));
                WriteDebugLog("              After2:QBGetDeviceID():iRet=%d, DeviceID=%s\r\n", r, id.c_str());
            }
            std::string model;
            // The model lies between "MDL:" and the next ';', so "MFG:A;MDL:B 1;" gives "B 1"; no
            // ';' after it leaves the model empty.
            size_t at = id.find("MDL:");
            if (at != std::string::npos) {
                size_t end = id.find(';', at + 4);
                if (end != std::string::npos) model = id.substr(at + 4, end - at - 4);
            }
            WriteDebugLog("              Return:ModelID=%s\r\n", model.c_str());
            WriteDebugLog("              ----------\r\n");
            // No model fails, a model equal to the profile's is verified once and stays so, and
            // another model gives -2.
            if (model.empty()) {
                result = -1;
            } else if (model == m_model) {
                m_modelVerified = true;
                result = 1;
            } else {
                result = -2;
            }
        }
        WriteDebugLog("%10.1f  Idling  :iResult=%d\r\n", TickSeconds(), result);
    }

    // The channel is opened on the first good result only; debug mode uses kKindDefault without a
    // channel.
    if (m_channelKind == 0 && result >= 0) {
        if (m_debug) {
            m_channelKind = kKindDefault;
            m_idleNothingNew = false;
        } else if (OpenMonitorChannel() != 1) {
            result = -1;
        } else if (m_attributes & kAttrSlowPoll) {
            // The slow-poll attribute triples the interval, so 5 s becomes 15 s.
            m_pollInterval *= 3;
        }
    }
    if (result == -1) AfterFailure();
    bool close = false;
    if (result < 0) {
        // -2 shows code 10, -3 code 100, and -1 code 0.
        int code = result == -2 ? 10 : result == -3 ? 100 : 0;
        close = ShouldClose(code);
        if (!close) {
            ShowStatus(false, code);
            UpdateDetails(true);
        }
    }
    // After an idle query found nothing new, polling stops querying until printing starts or
    // ShowStatus resets the flag.
    if (result == 1 && m_channelKind != 0 && !(m_idleNothingNew && !m_printing)) {
        QueryStatus(m_printing);
        close = m_closing;
    }
    WriteDebugLog("%10.1f  iResult=%d\r\n", TickSeconds(), result);
    WriteDebugLog("            ----------\r\n");
    // On closing the timer stays stopped and m_inTick stays set, so no tick follows WM_CLOSE.
    if (close || m_closing) {
        m_closing = true;
        SendMessage(WM_CLOSE);
        return;
    }
    // Printing is polled every second; idle printers every m_pollInterval seconds.
    m_countdown = m_printing ? 1 : m_pollInterval;
    SetTimer(8, 1000);
    m_inTick = false;
}

// Returns 1 with the channel open, -1 when the channel list reports -1, and 0 for any other
// failure; Tick treats all but 1 as failure.
int CStatusMonitorDlg::OpenMonitorChannel() {
    const char* printer = m_byPath ? m_path.c_str() : m_name.c_str();
    const int byName = m_byPath ? 0 : 1;
    CChannelList list(printer, byName, kKindDefault);
    if (list.Error() == 1) return 0;
    if (list.Error() == -1) return -1;
    int kind = 0;
    int16_t number = 0;
    if (list.ChooseStatusChannel(&kind, &number) != 0) return 0;
    int handle = m_api->QBOpenChannel(byName, printer, kind);
    if (handle == 0) {
        m_channelKind = 0;
        return 0;
    }
    m_channel = handle;
    m_channelKind = kind;
    HWND self = m_hWnd;
    // The channel notifies this window, which the message map routes to OnChannelNotify.
    m_api->QBSetOption(handle, kQBOptionNotifyWindow, &self);
    // Attributes come from the first listed channel, or 0 for an empty list.
    m_attributes = list.Count() > 0 ? list.Entries()[0].attributes : 0;
    return 1;
}

// Reads status from the registry in debug mode, from the stored status while printing, or from the
// channel when idle; kinds outside the plain set only show no status for kKindTagged.
void CStatusMonitorDlg::QueryStatus(bool printing) {
    int result = 0;
    bool plainKind = m_channelKind == kKindPlain || m_channelKind == kKindAlt || m_channelKind == kKindDefault;
    bool debugSource = false;
    if (plainKind || printing) {
        if (m_debug) {
            debugSource = true;
            CRegistryKey key(HKEY_LOCAL_MACHINE, kDebugKey);
            DWORD size = 0;
            auto text = key.IsOpen() ? key.QueryBinary("Status", &size) : nullptr;
            // The registry value is read up to 256 bytes.
            if (size > 256) size = 256;
            if (!text || size == 0) {
                result = -1;
            } else if (HasStatusHeader(text.get(), size)) {
                StatusRecord parsed = m_record;
                if (ParseStatusReply(text.get() + kStatusHeaderLen, size - kStatusHeaderLen, &parsed) == 0) {
                    m_record = parsed;
                    result = 1;
                } else {
                    result = -1;
                }
            } else {
                result = 1;
            }
            if (result < 0) {
                m_record.statusCode = 0;
                m_pictureType = 7;
                m_displayCode = 0;
            }
        } else if (printing) {
            int r = ReadStatus(m_name.c_str(), m_path.c_str(), &m_record);
            // ReadStatus's 1 and 0 pass through; anything else becomes -1.
            result = r == 1 ? 1 : r == 0 ? 0 : -1;
        } else {
            result = QueryIdleStatus(m_channel, &m_record, m_name.c_str(), m_pollInterval, m_byPath ? 1 : 0, m_spare,
                                     m_model.c_str(), nullptr, m_maxCaset + 1, m_maxIC);
        }
    } else {
        if (m_channelKind == kKindTagged) {
            m_displayCode = 0;
            ShowNoStatus();
            result = -1;
        } else {
            result = 0;
        }
        if (!m_popup) UpdateDetails(result < 0);
        if (result < 0) AfterFailure();
        return;
    }
    if (!debugSource) {
        // Outside debug mode 0 means nothing new: idle it marks m_idleNothingNew, and both 0 and
        // -2 leave the display as it was.
        if (result == 0) {
            if (!printing) m_idleNothingNew = true;
            return;
        }
        if (result == -2) return;
    }
    m_idleNothingNew = false;
    m_displayCode = m_record.statusCode;
    if (result < 0) {
        // A failed read shows 100 when EnableGetStatusErr is positive, else 0.
        m_displayCode = m_enableGetStatusErr > 0 ? 100 : 0;
    } else if (!m_errRead) {
        int v = 0;
        m_enableGetStatusErr = ReadProfileInt(m_profile.c_str(), m_model.c_str(), "EnableGetStatusErr", &v) == 0 ? v : 0;
        m_errRead = true;
    }
    // Here ShouldClose only sets m_closing; Tick or OnChannelNotify sends WM_CLOSE.
    if (ShouldClose(m_displayCode)) {
        m_closing = true;
        return;
    }
    ShowStatus(result < 0, m_displayCode);
    // A zero status blanks the record's tray, consumable and gauge fields before UpdateDetails
    // draws them.
    if (m_record.statusCode == 0) {
        m_record.tray1Size = m_record.tray2Size = 1;
        m_record.tray2Level = 0xFF;
        m_record.consumable = m_record.gauge2 = m_record.tray1Level = 0;
    }
    if (result >= 0) m_recoveryCheck = 2;
    if (!m_popup) UpdateDetails(result < 0);
    if (result < 0) AfterFailure();
}

LRESULT CStatusMonitorDlg::OnChannelNotify(WPARAM, LPARAM lp) {
    // Only notices for this window's own open channel trigger a query.
    if (m_channel != 0 && lp == LPARAM(m_channel)) {
        QueryStatus(false);
        if (m_closing) SendMessage(WM_CLOSE);
    }
    return 0;
}

bool CStatusMonitorDlg::ShouldClose(int code) {
    // A normal window is never closed by status; a popup closes when DecideNotification asks for
    // no message.
    if (!m_popup) return false;
    StatusClass cls = StatusCodeToClass(code);
    int sound = 0, message = 0;
    DecideNotification(m_name.c_str(), m_path.c_str(), cls.notifyClass, &sound, &message);
    return message == 0;
}

// ---- popup --------------------------------------------------------------------------------

void CStatusMonitorDlg::ShowStoredStatus() {
    // A missing key or unusable value clears the channel kind and shows the failure with picture
    // 7.
    auto keyFailure = [&] {
        m_channelKind = 0;
        m_displayCode = 0;
        ShowStatus(true, 0);
        SetPictureType(7);
        SetTroubleshooting(0);
    };
    CRegistryKey key(HKEY_CURRENT_USER, m_monitorKey);
    if (m_monitorKey.empty() || !key.IsOpen()) {
        keyFailure();
        return;
    }
    m_printing = true;
    // Uses the same COM status values as Tick: 3 and 4 show codes 10 and 100, anything but 1 shows
    // failure.
    DWORD com = ReadComStatus(m_name.c_str(), m_path.c_str());
    if (com == 3) {
        ShowStatus(false, 10);
        return;
    }
    if (com == 4) {
        ShowStatus(false, 100);
        return;
    }
    if (com != 1) {
        ShowStatus(true, 0);
        return;
    }
    DWORD size = 0;
    auto value = key.QueryBinary("Status", &size);
    if (!value || size == 0) {
        keyFailure();
        return;
    }
    // A tagged reply carries no status to show.
    if (IsTaggedReply(reinterpret_cast<const uint8_t*>(value.get()), size)) {
        m_displayCode = 0;
        ShowNoStatus();
        SetPictureType(7);
        SetTroubleshooting(0);
        return;
    }
    if (!HasStatusHeader(value.get(), size)) {
        keyFailure();
        return;
    }
    StatusRecord rec = m_record;
    // Here the whole value, header included, is parsed, unlike in QueryStatus's debug path.
    if (ParseFullStatusReply(value.get(), size, &rec) == 0) {
        m_record = rec;
        m_displayCode = rec.statusCode;
        ShowStatus(false, m_displayCode);
    } else {
        ShowStatus(true, 0);
        SetPictureType(7);
    }
}

// Hides the details and shrinks the window to just below button 214, at the saved position or
// recentred.
void CStatusMonitorDlg::CollapseAndPlace() {
    for (int id : kDetailControls)
        if (CWnd* c = GetDlgItem(id)) c->ShowWindow(SW_HIDE);
    CRegistryKey key(HKEY_CURRENT_USER, m_monitorKey, false, KEY_ALL_ACCESS);
    int x = int(key.IsOpen() ? key.QueryDword("PopupPOSX", kNoPosition) : kNoPosition);
    int y = int(key.IsOpen() ? key.QueryDword("PopupPOSY", kNoPosition) : kNoPosition);
    GetWindowRect(&m_fullRect);
    const int fullWidth = m_fullRect.right - m_fullRect.left;
    const int fullHeight = m_fullRect.bottom - m_fullRect.top;
    RECT button{};
    ::GetWindowRect(::GetDlgItem(m_hWnd, 214), &button);
    // the button's rectangle is in the window's own coordinates
    const int collapsedHeight = button.bottom + 10;
    const int screenWidth = GetSystemMetrics(SM_CXSCREEN), screenHeight = GetSystemMetrics(SM_CYSCREEN);
    bool fixX = false, fixY = false;
    // A window starting right of the screen or lying wholly left of it is centred; kNoPosition
    // always triggers this.
    if (x > screenWidth || x + fullWidth < 0) {
        x = (screenWidth - fullWidth) / 2;
        fixX = true;
    }
    if (y > screenHeight || y + collapsedHeight < 0) {
        // The vertical centring uses the full height, not the collapsed one.
        y = (screenHeight - fullHeight) / 2;
        fixY = true;
    }
    MoveWindow(x, y, fullWidth, collapsedHeight, TRUE);
    if (key.IsOpen()) {
        // Only corrected coordinates are written back, so the next popup opens where this one
        // appeared.
        if (fixX) key.SetDword("PopupPOSX", DWORD(x));
        if (fixY) key.SetDword("PopupPOSY", DWORD(y));
    }
    // Set after MoveWindow so OnMove does not save the initial placement.
    m_placed = true;
}

// Saves each later move of a popup under the printer's monitor key.
void CStatusMonitorDlg::OnMove(int, int) {
    if (!m_popup || !m_placed || m_monitorKey.empty()) return;
    RECT rc;
    GetWindowRect(&rc);
    CRegistryKey key(HKEY_CURRENT_USER, m_monitorKey, false, KEY_ALL_ACCESS);
    if (!key.IsOpen()) return;
    key.SetDword("PopupPOSX", DWORD(rc.left));
    key.SetDword("PopupPOSY", DWORD(rc.top));
}

void CStatusMonitorDlg::OnDetails() {
    if (!m_popup) return;
    m_focus214 = false;
    // Clearing m_popup stops status-driven closing and lets later queries update the details.
    m_popup = false;
    SetWindowPos(nullptr, 0, 0, m_fullRect.right - m_fullRect.left, m_fullRect.bottom - m_fullRect.top,
                 SWP_NOMOVE | SWP_NOZORDER);
    m_details.ShowWindow(SW_HIDE);
    SetDefID(IDOK);
    for (int id : kDetailControls) {
        // controls the model has none of stay hidden
        if (m_maxLight == 0 && (id == 363 || id == 364)) continue;
        if (m_maxCaset == 0 && (id == 303 || id == 308 || id == 313)) continue;
        if (CWnd* c = GetDlgItem(id)) c->ShowWindow(SW_SHOW);
    }
    UpdateDetails(false);
}

// ---- closing ----------------------------------------------------------------------------------

void CStatusMonitorDlg::OnOK() {
    // Enter while the details button has focus expands the popup instead of closing it.
    if (m_focus214 && m_popup) {
        OnDetails();
        return;
    }
    CloseWindow(IDOK);
}

void CStatusMonitorDlg::OnCancel() { CloseWindow(IDCANCEL); }

void CStatusMonitorDlg::OnClose() { CloseWindow(IDCANCEL); }

// Stops sound, animation and both timers, and cancels pending receives before closing the channel,
// so no notice arrives for a closed handle.
void CStatusMonitorDlg::CloseWindow(int result) {
    if (m_sounds) m_sounds->StopSound();
    m_sounds.reset();
    m_picture.StopAnimation();
    KillTimer(8);
    KillTimer(10);
    m_blinkRunning = false;
    if (m_channel) {
        m_api->QBReceiveCancel(m_channel);
        m_api->QBCloseChannel(m_channel);
        m_channel = 0;
    }
    EndDialog(result);
}

// ---- the window runner ----------------------------------------------------------------------------

int RunMonitorWindow(bool popup, HMODULE resources, const char* name, const char* path, const char* model,
                     const char* profilePath, int spare) {
    // Every template, string and picture comes from the caller's library.
    HINSTANCE previous = AfxGetResourceHandle();
    // Every template, string and picture comes from the caller's library.
    AfxSetResourceHandle((HINSTANCE)resources);
    // Without a current binding the window uses its own API object, freed when this call returns.
    CQBApi* api = CurrentBinding();
    std::unique_ptr<CQBApi> own;
    if (!api) {
        own = std::make_unique<CQBApi>();
        api = own.get();
    }
    int result = 2;
    if (api->IsReady()) {
        CStatusMonitorDlg dlg(popup, resources, api);
        result = dlg.Run(name, path, model, profilePath, spare);
    }
    // The previous resource handle is restored even when no window ran.
    AfxSetResourceHandle(previous);
    return result;
}

}  // namespace statmon
