// When the window cannot reach the printer: the flags the outside monitor
// components left, and one attempt to have the channel library repaired by
// its recovery tool. And the troubleshooting help some statuses offer.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "app.h"
#include "language.h"
#include "monitor_dlg.h"
#include "regkey.h"
#include "win/osversion.h"
#include "win/shell.h"

namespace statmon {

namespace {

// All three keys are opened under HKEY_LOCAL_MACHINE. The common key holds the flags that
// CheckMonitorFlags reads and the QBAPIRECOVER switch, the info key gives the tool's InstallDir,
// and the router key lists the ports that RecoveryNeeded inspects.
constexpr char kCommonKey[] = "software\\Norva\\QTM3\\QTMCommon";
constexpr char kVodarInfoKey[] = "software\\Norva\\VODARInfo";
constexpr char kRouterKey[] = "software\\Norva\\QBPrinter\\QBRequestRouter";

// The request router serves the printer through ports of its own: LPT,
// QBPIP and IPX ones all present (or no router at all) need no repair.
bool RecoveryNeeded() {
    CRegistryKey router(HKEY_LOCAL_MACHINE, kRouterKey);
    // A router key that does not open means no repair, so RecoverChannelLibrary records state 2.
    if (!router.IsOpen()) return false;
    bool lpt = false, pip = false, ipx = false;
    // Values QBP00 to QBP99 are all read. A missing one reads as "" and matches no prefix, and
    // prefixes compare case-insensitively, so "lpt1:" counts as LPT. For example, LPT and QBPIP
    // ports without any IPX one still give true.
    for (int i = 0; i < 100; ++i) {
        char name[8];
        // "QBP" plus two digits and the NUL fit the 8-byte buffer for every i up to 99.
        std::snprintf(name, sizeof name, "QBP%02d", i);
        std::string port = router.QueryString(name, "", 256);
        lpt |= strncasecmp(port.c_str(), "LPT", 3) == 0;
        pip |= strncasecmp(port.c_str(), "QBPIP", 5) == 0;
        ipx |= strncasecmp(port.c_str(), "IPX", 3) == 0;
    }
    return !(lpt && pip && ipx);
}

}  // namespace

bool SafeDriverName(const std::string& name) {
    // Bytes are read unsigned, so bytes above 0x7F pass; only C0 controls, DEL and the quote are
    // refused. The empty check comes after the loop, so "" returns false.
    for (unsigned char c : name)
        if (c == '"' || c < 0x20 || c == 0x7F) return false;
    return !name.empty();
}

int StatusType(int code) {
    switch (code) {
    case 2001: case 4001: return 1;
    case 4008: case 4012: return 2;
    case 4009: return 3;
    default: return 0;
    }
}

std::string RecoveryCommandLine(const std::string& tool, const std::string& driver, HWND window) {
    // Handles and the message number as the target system prints "%p":
    // eight upper-case hexadecimal digits.
    char ret[40];
    // The handle is cut to its low 32 bits and both fields are padded to eight digits, e.g. handle
    // 0x1A2B gives "00001A2B;000004C8".
    std::snprintf(ret, sizeof ret, "%08X;%08X", unsigned(uintptr_t(window)), 0x4C8u);
    // Only the tool path and the driver name are quoted, so the driver name must have passed
    // SafeDriverName before it is spliced in here.
    return "\"" + tool + "\" /Act=Ch /AN=\"" + driver + "\" /Ret=WM:" + ret + " /QBP=A:On";
}

// Each flag whose value is exactly 1 gets its own message box, in the listed order, so up to three
// boxes appear. Absent values read as 0 and are skipped. A key that does not open returns false
// without any message.
bool CStatusMonitorDlg::CheckMonitorFlags() {
    CRegistryKey key(HKEY_LOCAL_MACHINE, kCommonKey);
    if (!key.IsOpen()) return false;
    CResString caption;
    caption.LoadText(1100);
    bool clean = true;
    const std::pair<const char*, UINT> flags[] = {{"RST_FREPLACE", 1233}, {"ERR_QBAPIINUSE", 1234}, {"ERR_OTHERS", 1235}};
    for (auto [name, text] : flags) {
        if (key.QueryDword(name, 0) != 1) continue;
        CResString message;
        message.LoadText(text);
        MessageBox(message.GetText(), caption.GetText(), MB_OK);
        clean = false;
    }
    return clean;
}

void CStatusMonitorDlg::AfterFailure() {
    // m_recoveryCheck limits the flag messages to one round per window. Because the attempt runs
    // only from state 0, any outcome (1, 2 or 3) stops later attempts.
    if (m_recoveryCheck == 0) {
        m_recoveryCheck = 1;
        CheckMonitorFlags();
    }
    if (m_recoveryState == 0) RecoverChannelLibrary();
}

void CStatusMonitorDlg::RecoverChannelLibrary() {
    CResString caption;
    caption.LoadText(1100);
    auto giveUp = [&](UINT text) {
        if (text) {
            CResString message;
            message.LoadText(text);
            MessageBox(message.GetText(), caption.GetText(), MB_ICONEXCLAMATION);
        }
        m_recoveryState = 3;
    };
    // The need check comes first, so an unneeded repair records state 2 even for a popup. Popups
    // never start the tool and show text 1228 instead.
    if (!RecoveryNeeded()) {
        m_recoveryState = 2;
        return;
    }
    if (m_popup) return giveUp(1228);
    CRegistryKey common(HKEY_LOCAL_MACHINE, kCommonKey);
    // A missing key or a QBAPIRECOVER of 0 gives up silently. On the NT platform a user who is not
    // an administrator gets text 1235, and if the version query fails the admin check is skipped.
    if (!common.IsOpen() || common.QueryDword("QBAPIRECOVER", 0) == 0) return giveUp(0);
    OSVERSIONINFOA version{};
    version.dwOSVersionInfoSize = sizeof version;
    if (GetVersionExA(&version) && version.dwPlatformId == VER_PLATFORM_WIN32_NT && !IsUserAnAdmin())
        return giveUp(1235);
    CRegistryKey info(HKEY_LOCAL_MACHINE, kVodarInfoKey);
    if (!info.IsOpen()) return giveUp(0);
    // An empty InstallDir leaves the path as just "\qbapiset.exe".
    std::string tool = info.QueryString("InstallDir", "", 256) + "\\qbapiset.exe";
    std::string driver;
    // A printer started by path is looked up by path, otherwise by name.
    if (!PrinterDriverName(m_byPath ? m_path.c_str() : m_name.c_str(), &driver)) return giveUp(0);
    // The driver name travels between quotes: one that could end them is refused.
    if (!SafeDriverName(driver)) return giveUp(0);
    std::string line = RecoveryCommandLine(tool, driver, m_hWnd);
    STARTUPINFOA start{};
    start.cb = sizeof start;
    start.dwFlags = STARTF_USESHOWWINDOW;
    start.wShowWindow = SW_SHOW;
    PROCESS_INFORMATION process{};
    // line.data() is passed because CreateProcessA takes a writable command line.
    if (!CreateProcessA(tool.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &start, &process))
        return giveUp(0);
    // Only the process id is kept, to match the answer's sender in OnRecoveryAnswer. Both handles
    // are closed at once, so the window never waits on the process.
    m_toolProcess = process.dwProcessId;
    if (process.hProcess) CloseHandle(process.hProcess);
    if (process.hThread) CloseHandle(process.hThread);
    // The attempt is now pending, and the wait count starts again at 0.
    m_recoveryState = 1;
    m_recoveryWaited = 0;
}

LRESULT CStatusMonitorDlg::OnRecoveryAnswer(WPARAM, LPARAM lp) {
    // Only the answer the started tool owes counts, and only from that tool
    // (a tool that was only recorded, process 0, is answered for in-process).
    if (m_recoveryState != 1) return 0;
    if (DelvoMessageSenderProcess() != m_toolProcess) return 0;
    CResString caption;
    caption.LoadText(1100);
    auto say = [&](UINT text) {
        CResString message;
        message.LoadText(text);
        MessageBox(message.GetText(), caption.GetText(), MB_ICONEXCLAMATION);
    };
    const DWORD bits = DWORD(lp);
    // The bits are tested in priority order and the first match wins: lp 0x200401 shows only text
    // 1233. Bit 0x1 alone shows 1229 and records 2 when the router no longer needs repair;
    // otherwise state 1 is left for the line below to turn into 3. Bits matching no branch show
    // nothing.
    if (bits & 0x200000) {
        say(1233);
        m_recoveryState = 3;
    } else if (bits & 0x400) {
        say(1234);
        m_recoveryState = 3;
    } else if (bits & 0x80000) {
        say(1235);
        m_recoveryState = 3;
    } else if (bits & 0x1) {
        if (!RecoveryNeeded()) m_recoveryState = 2;
        say(1229);
    }
    // The attempt is over: polling goes on, the tool is not started again.
    if (m_recoveryState == 1) m_recoveryState = 3;
    m_countdown = 1;
    return 0;
}

// Any earlier help is cleared first. The type forms the key, e.g. type 2 reads "TSS002", and only
// a value of 1 offers help. With the HTML viewer, the TSF file must exist in the driver's
// InstallPath (or "." when that is unknown) and must not be a directory. Otherwise a text resource
// is used, provided it loads: type 1 uses 11010, 2 uses 12010 and 3 uses 13010. Controls 215 and
// 241 are shown or hidden together.
void CStatusMonitorDlg::SetTroubleshooting(int type) {
    m_helpFile.clear();
    m_helpTextId = 0;
    bool offered = false;
    char key[16];
    std::snprintf(key, sizeof key, "TSS%03d", type);
    if (ReadLangInt(key, 0, m_profile.c_str()) == 1) {
        if (m_htmlViewer) {
            char file[260] = "";
            std::snprintf(key, sizeof key, "TSF%03d", type);
            ReadLangString(key, file, sizeof file, m_profile.c_str());
            if (App().driverKeyPath.empty()) ShowNotice(kNoCommonKeyNotice);
            std::string folder;
            if (!App().driverKeyPath.empty()) {
                CRegistryKey driver(HKEY_LOCAL_MACHINE, App().driverKeyPath);
                folder = driver.QueryString("InstallPath", "", 256);
            }
            if (folder.empty()) folder = ".";
            std::string path = folder + "\\" + file;
            // An empty TSF value counts as no file without touching the file system.
            DWORD attrs = file[0] ? GetFileAttributesA(path.c_str()) : INVALID_FILE_ATTRIBUTES;
            if (attrs != INVALID_FILE_ATTRIBUTES && !(attrs & FILE_ATTRIBUTE_DIRECTORY)) {
                m_helpFile = path;
                offered = true;
            }
        }
        if (!offered) {
            static const UINT ids[] = {0, 11010, 12010, 13010};
            m_helpTextId = type >= 1 && type <= 3 ? ids[type] : 0;
            CResString text;
            offered = m_helpTextId && text.LoadText(m_helpTextId);
        }
    }
    for (int id : {215, 241})
        if (CWnd* c = GetDlgItem(id)) c->ShowWindow(offered ? SW_SHOW : SW_HIDE);
}

// A help file is opened through the shell. Otherwise the stored text id is loaded again, and the
// number parsed from its text is passed to RunPages with the following id: 11010 holding "3" gives
// 3 and 11011.
void CStatusMonitorDlg::OnTroubleshooting() {
    if (!m_helpFile.empty()) {
        ShellExecuteA(m_hWnd, "open", m_helpFile.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
        return;
    }
    CResString pages;
    if (!m_helpTextId || !pages.LoadText(m_helpTextId)) return;
    CTextPageDlg dlg(this);
    dlg.RunPages(std::atoi(pages.GetText()), m_helpTextId + 1);
}

}  // namespace statmon
