// delvo monitor: runs the status monitor's window for a printer, as an
// outside monitor program starts it, and prints each change of what the
// window shows as a line; on request it saves a picture of the window as it
// was last shown.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "command.h"
#include "delvo/platform_config.h"
#include "delvo/spooler_admin.h"
#include "delvo/store.h"
#include "app.h"
#include "exports.h"
#include "monitor_dlg.h"
#include "qtmres.h"
#include "windows.h"

namespace {

// State shared between Run and the idle hook Observe: when to stop, where the picture goes,
// whether writing it failed, and the last value printed for each field.
struct Watch {
    // Tick count at which the window is closed.
    DWORD endAt = 0;
    std::string snapshot;   // where the picture goes, or empty
    bool snapshotFailed = false;
    std::vector<std::pair<std::string, std::string>> shown;  // field, last value printed
};

// Text longer than 255 characters is cut to the buffer.
std::string Item(HWND dlg, int id) {
    char buf[256] = "";
    GetDlgItemTextA(dlg, id, buf, sizeof buf);
    return buf;
}

// A control counts as shown only when it is both visible and enabled.
bool Shown(HWND dlg, int id) { return IsWindowVisible(GetDlgItem(dlg, id)) && IsWindowEnabled(GetDlgItem(dlg, id)); }

// Gives "-" when the bar is hidden. Otherwise it gives the label, if any, and the bar's value,
// e.g. label "A" and value 40 give "A, 40%". A textId of 0 skips the label.
std::string Bar(HWND dlg, int textId, int barId, const statmon::CBarCtrl& bar) {
    if (!IsWindowVisible(GetDlgItem(dlg, barId))) return "-";
    std::string text = textId ? Item(dlg, textId) : std::string();
    return (text.empty() ? std::string() : text + ", ") + std::to_string(bar.Value()) + "%";
}

// Prints a field the first time it is seen and afterwards only when its value changes. Fields are
// kept in first-seen order in a list searched linearly. Each line is flushed so a reader of a pipe
// sees changes as they happen.
void Report(Watch& w, const char* field, const std::string& value) {
    for (auto& [name, last] : w.shown)
        if (name == field) {
            if (last == value) return;
            last = value;
            std::printf("%-12s %s\n", field, DelvoPrintable(value, true).c_str());
            std::fflush(stdout);
            return;
        }
    w.shown.emplace_back(field, value);
    std::printf("%-12s %s\n", field, DelvoPrintable(value, true).c_str());
    std::fflush(stdout);
}

// Paints the window and its controls and writes the composed client area
// as a PPM picture.
bool Snapshot(statmon::CStatusMonitorDlg& d, const std::string& path) {
    // The window and each visible child control are painted first, so the composed picture holds
    // their current look.
    HWND h = d.m_hWnd;
    DelvoPaintWindow(h);
    for (CWnd* w : std::initializer_list<CWnd*>{&d.m_picture, &d.m_gauge, &d.m_tray1Bar, &d.m_tray2Bar,
                                                &d.m_consumableBar})
        if (w->m_hWnd && IsWindowVisible(w->m_hWnd)) SendMessageA(w->m_hWnd, WM_PAINT, 0, 0);
    int cx = 0, cy = 0;
    // The first compose call, given no buffer, only reports the size; the second call fills the
    // pixels.
    if (!DelvoComposeWindow(h, &cx, &cy, nullptr, 0) || cx <= 0 || cy <= 0) return false;
    std::vector<COLORREF> px(size_t(cx) * size_t(cy));
    if (!DelvoComposeWindow(h, &cx, &cy, px.data(), DWORD(px.size()))) return false;
    std::string out = "P6\n" + std::to_string(cx) + " " + std::to_string(cy) + "\n255\n";
    // A COLORREF keeps red in its low byte, then green and blue, which is the byte order a PPM
    // pixel takes.
    for (COLORREF c : px) {
        out += char(c & 0xFF);          // red
        out += char((c >> 8) & 0xFF);   // green
        out += char((c >> 16) & 0xFF);  // blue
    }
    std::ofstream o(path, std::ios::binary);
    o.write(out.data(), static_cast<std::streamsize>(out.size()));
    return bool(o.flush());
}

// Called while the window runs; returning FALSE keeps it going. The bars and the mark are reported
// only for the full window, while the collapsed popup reports just that. Once endAt passes, it
// takes the picture, posts WM_CLOSE and returns TRUE.
BOOL Observe(void* context) {
    auto* w = static_cast<Watch*>(context);
    statmon::CStatusMonitorDlg* d = statmon::ActiveMonitorWindow();
    // With no monitor window yet, or none any more, there is nothing to report on this call.
    if (!d || !d->m_hWnd) return FALSE;
    HWND h = d->m_hWnd;
    Report(*w, "message", DelvoAnsiToUtf8(Item(h, 212)));
    Report(*w, "picture", std::to_string(d->m_pictureType) + (d->m_picture.FrameCount() > 1 ? " (animated)" : ""));
    if (!d->m_popup) {
        Report(*w, "tray 1", Bar(h, 307, 312, d->m_tray1Bar));
        Report(*w, "tray 2", Bar(h, 308, 313, d->m_tray2Bar));
        Report(*w, "consumable", Bar(h, 0, 339, d->m_consumableBar));
        Report(*w, "mark", d->m_blinkRunning ? "blinking" : "steady");
    } else {
        Report(*w, "popup", "collapsed");
    }
    Report(*w, "help", Shown(h, 215) ? "offered" : "-");
    // The signed difference keeps the test right across the tick count's wrap. For example, endAt
    // 5 after a wrap and a current tick of 0xFFFFFFF0 give a negative value, so the deadline is
    // not yet reached.
    if ((LONG)(GetTickCount() - w->endAt) >= 0) {
        if (!w->snapshot.empty() && !Snapshot(*d, w->snapshot)) w->snapshotFailed = true;
        PostMessageA(h, WM_CLOSE, 0, 0);
        return TRUE;
    }
    return FALSE;
}

// The monitor product's folder: beside the printer store.
std::string ProductFolder() {
    // The folder's path is built beside the store file, or beside "." when the store path has no
    // slash. mkdir's result is not checked, so an existing folder is used as it is.
    std::string store = delvo::store::Path();
    size_t slash = store.find_last_of('/');
    std::string dir = (slash == std::string::npos ? std::string(".") : store.substr(0, slash)) + "/monitor";
    mkdir(dir.c_str(), 0700);
    return dir;
}

// Parses the arguments and sets up the monitor's keys and profile for the printer's model. It then
// runs the window until Observe closes it. Exits 2 for usage, 1 for any failure and 0 otherwise.
int Run(const std::vector<std::string>& args) {
    std::string printer;
    bool popup = false;
    int seconds = 30;
    std::string snapshot;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--popup") {
            popup = true;
        } else if (args[i] == "--seconds" && i + 1 < args.size()) {
            char* end = nullptr;
            long v = std::strtol(args[++i].c_str(), &end, 10);
            // The whole argument must be a number in range, e.g. "10s" is refused because end
            // stops at "s".
            if (!end || *end || v < 1 || v > 86400) {
                std::fprintf(stderr, "monitor: --seconds takes 1 to 86400\n");
                return 2;
            }
            seconds = int(v);
        } else if (args[i] == "--snapshot" && i + 1 < args.size()) {
            snapshot = args[++i];
        } else if (printer.empty() && args[i].rfind("--", 0) != 0) {
            printer = args[i];
        } else {
            std::fprintf(stderr, "usage: delvo monitor NAME [--popup] [--seconds N] [--snapshot FILE]\n");
            return 2;
        }
    }
    if (printer.empty()) {
        std::fprintf(stderr, "usage: delvo monitor NAME [--popup] [--seconds N] [--snapshot FILE]\n");
        return 2;
    }
    auto record = delvo::spooler::FindPrinter(printer);
    if (!record) {
        std::fprintf(stderr, "monitor: no printer '%s'\n", printer.c_str());
        return 1;
    }
    std::string driver;
    if (!statmon::PrinterDriverName(printer.c_str(), &driver)) {
        std::fprintf(stderr, "monitor: cannot read the printer's driver\n");
        return 1;
    }
    // The model word is the driver name's second word.
    std::string model = driver;
    // E.g. driver "X Y Z" gives model "Y", and a one-word driver "X" gives "X".
    size_t blank = model.find(' ');
    if (blank != std::string::npos) model = model.substr(blank + 1);
    model = model.substr(0, model.find(' '));

    qtmres::Product product;
    product.printer = printer;
    product.driver = driver;
    product.model = model;
    product.folder = delvo::config::ToWindowsPath(ProductFolder());
    // The profile's path comes back, empty when the setup failed.
    std::string profile = qtmres::Install(product);
    if (profile.empty()) {
        std::fprintf(stderr, "monitor: cannot set up the monitor's keys and profile\n");
        return 1;
    }
    std::printf("printer      %s (%s, port %s)\n", DelvoPrintable(printer).c_str(), DelvoPrintable(model).c_str(),
                DelvoPrintable(record->port).c_str());
    std::fflush(stdout);

    DelvoUseRealClock(TRUE);
    // The channel library's recovery tool answers the window from a process
    // of its own.
    DelvoServeOtherProcesses(TRUE);
    Watch watch;
    watch.snapshot = snapshot;
    // The deadline in ticks; the longest allowed run, 86400 s, is 86,400,000 ms and fits in a
    // DWORD.
    watch.endAt = GetTickCount() + DWORD(seconds) * 1000;
    // The hook is set before the window starts and cleared once the start call returns, so Observe
    // never sees the local Watch after Run goes on.
    DelvoSetIdleHook(&Observe, &watch);
    // --popup starts the window through PrStartQTM_S, otherwise PrStartQTM_D is used. A nonzero
    // return is reported as a library that cannot be loaded.
    int r = popup ? PrStartQTM_S(printer.c_str(), "", model.c_str(), profile.c_str(), qtmres::kLibraryName)
                  : PrStartQTM_D(printer.c_str(), "", model.c_str(), profile.c_str(), qtmres::kLibraryName);
    DelvoSetIdleHook(nullptr, nullptr);
    if (r != 0) {
        std::fprintf(stderr, "monitor: the channel library or the resource library cannot be loaded\n");
        return 1;
    }
    if (watch.snapshotFailed) {
        std::fprintf(stderr, "monitor: cannot write the picture %s\n", snapshot.c_str());
        return 1;
    }
    if (!snapshot.empty()) std::printf("snapshot     %s\n", DelvoPrintable(snapshot).c_str());
    std::printf("closed\n");
    return 0;
}

DelvoCommand cmd("monitor", "monitor NAME [--popup] [--seconds N] [--snapshot FILE]   the status monitor's window, its changes as lines, "
                 "its last look as a PPM picture",
                 Run, true);

}  // namespace
