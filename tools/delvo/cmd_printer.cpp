// delvo printer add|list|show|remove: the printers of the spooler store.
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "command.h"
#include "sheets.h"
#include "delvo/platform_config.h"
#include "delvo/spooler_admin.h"
#include "delvo/spooler_events.h"
#include "printer_show.h"
#include "tag500.h"
#include "win/driverui.h"

// delvo printer panel and options (cmd_printer_panel.cpp, cmd_printer_options.cpp).
int PrinterPanelCommand(const std::vector<std::string>& args);
int PrinterOptionsCommand(const std::vector<std::string>& args);
// delvo printer forms NAME --add/--delete (cmd_printer_forms_edit.cpp).
int PrinterFormsEditCommand(const std::vector<std::string>& args);

// delvo printer settings (cmd_settings.cpp) and caps (cmd_printer_caps.cpp).
int PrinterSettingsCommand(const std::vector<std::string>& args);
int PrinterCapsCommand(const std::vector<std::string>& args);
// delvo printer dd NAME get|set ITEM [VALUE] (cmd_printer_dd.cpp).
int PrinterDeviceDataCommand(const std::vector<std::string>& args);

namespace {

namespace sp = delvo::spooler;

// A function-local static, so PrinterShowExtension constructors running during static
// initialization in other source files always find the map already constructed, whatever the order
// in which files are initialized. The multimap keeps every registration under its order key: Show
// runs them by ascending order, and those sharing an order in the order they were registered.
std::multimap<int, PrinterShowExtension::Show>& Extensions() {
    static std::multimap<int, PrinterShowExtension::Show> list;
    return list;
}

// The long help text handed to DelvoCommand together with the command's name; Usage prints only a
// short line, the models and the port forms.
const char kUsage[] =
    "printer add NAME --model MODEL [--port PORT] [--comment TEXT] [--driver nt351|nt40|win2000]\n"
    "printer list\n"
    "printer show NAME\n"
    "printer remove NAME\n"
    "printer caps NAME   the capabilities the printer's driver reports\n"
    "printer settings NAME [--set KEY=VALUE ...]   keys: paper (name or form id), copies, orientation "
    "(portrait|landscape), source (name or id), duplex (off|long|short), collate (on|off), resolution (dpi); "
    "NT 3.51 and Windows 2000 printers take them on their controls and also custom-size (WxH[mm|in]), zoom (on|off), "
    "output-paper, zoom-ratio (auto|percent), zoom-position (upper-left|center), rotate (on|off), duplex (also left|top|right), "
    "duplex-margin (FRONT[,BACK] mm), duplex-start (front|back), nup (1|2|4|booklet), nup-frame (on|off), staple "
    "(off|on|top-left|top|top-right|left|right), overlay (off|form), overlay-mode (print|create), graphics.mode "
    "(none|halftone|graylume), graphics.density (1-5), graphics.printer-halftone|zentrim|toner-save|high-speed "
    "(on|off), extended.graphics (standard|raster), extended.truetype (bitmap|substitute), "
    "extended.offset-top|offset-left (mm), extended.paper-kind, extended.density (1-5), "
    "extended.skip-blank|ignore-size (on|off), watermark (name|off, or --watermark NAME|off), watermark.text, "
    "watermark.bitmap, watermark.angle, watermark.location, watermark.size, watermark.intensity, watermark.back, "
    "watermark.first-page-only, and Windows 2000 printers output-tray (name or id), paper-type, "
    "manual-feed|continuous|offset-stacking (on|off); questions answered on the terminal or by --yes/--no\n"
    "printer properties NAME [--set source.N=PAPER ...] [--subst FACE=FONT ...] [--status-sheet] [--yes|--no]\n"
    "printer forms NAME   the printer's forms, with the saved paper sizes\n"
    "printer panel NAME [--set KEY=VALUE ...] [--execute|--clear-toner|--clear-opc]\n"
    "printer options NAME [--set memory=SIZE] [--set duplex-unit|hdd=on|off] | --detect (Windows 2000: read from "
    "the printer)\n"
    "printer forms NAME --add FORM WxH --unit mm|inch | --delete FORM\n"
    "printer dd NAME get ITEM | set ITEM VALUE[,VALUE...]   one setting through the device-data interface "
    "(ITEM by code or name: Copies, Orient, PaperSize, Source, ...), with its result code";

// A port's file taken from the working directory when it is relative
// ("FILE:out.prn", "sub/out.prn"): the store keeps absolute paths, which
// hold wherever the job is printed from.
std::string PortFromUser(const std::string& port) {
    // A file port with a path is made absolute, e.g. "FILE:out.prn" becomes "FILE:" followed by
    // DelvoAbsolutePath("out.prn"). A bare "FILE:" (exactly five characters) is returned
    // unchanged.
    if (port.compare(0, 5, "FILE:") == 0 && port.size() > 5) return "FILE:" + DelvoAbsolutePath(port.substr(5));
    const bool hostPort = port.find(':') != std::string::npos;
    if (!hostPort && (port.find('/') != std::string::npos || port.compare(0, 1, ".") == 0))
        return DelvoAbsolutePath(port);
    return port;
}

// Status 2 marks wrong use, apart from the 1 that the subcommands return when an operation fails.
// The model names come from sp::Models() and are quoted, since they may hold spaces.
int Usage() {
    std::fprintf(stderr, "usage: delvo printer add|list|show|remove|settings ... (delvo printer --help)\n");
    std::fprintf(stderr, "models:");
    for (const auto& m : sp::Models()) std::fprintf(stderr, " \"%s\"", m.name);
    std::fprintf(stderr, "\nports: FILE: (into %s/out/NAME.prn), FILE:PATH, a path with a /, HOST:PORT, "
                         "tcp://HOST:PORT\n", delvo::store::DataDir().c_str());
    return 2;
}

// PRINTER_EVENT_INITIALIZE through the printer's user-interface library,
// as the spooler sends it to a new printer's driver. The NT 3.51 library
// has no printer events; the later ones must answer.
bool InitializeDriver(const sp::PrinterSpec& spec) {
    const sp::DriverCall rc = sp::SendPrinterEvent(spec.name, PRINTER_EVENT_INITIALIZE);
    // Only Done counts as success, except that a library which does not export the event handler
    // is accepted for version 1 files. Any other result fails, and Add then removes the printer.
    return rc == sp::DriverCall::Done || (rc == sp::DriverCall::NotExported && spec.files.version == 1);
}

// The Windows 2000 driver set's watermarks live in its tag store, whose
// master file (the template, the fallback every devmode may name and the
// built-in watermarks) the set installs into the driver directory with its
// first printer. A master file there already is kept: it may hold more.
bool InstallWatermarkMaster() {
    const std::string dir = delvo::config::ToWindowsPath(delvo::config::DriverDirectory());
    // GetFileAttributesA returns INVALID_FILE_ATTRIBUTES when the path cannot be read, so only
    // then is a new master written. An existing one is reported as success without being touched.
    if (GetFileAttributesA((dir + "\\" NVTAG500_MASTER_FILE).c_str()) != INVALID_FILE_ATTRIBUTES) return true;
    return NVTag500WriteMaster(dir.c_str());
}

// args[0] is "add" and args[1] the name; the options follow in pairs from index 2. An option
// without a value, or an unknown one, gives usage. A repeated option overwrites the earlier value.
// The port defaults to "FILE:".
int Add(const std::vector<std::string>& args) {
    if (args.size() < 2) return Usage();
    sp::PrinterSpec spec;
    spec.name = args[1];
    spec.port = "FILE:";
    for (size_t i = 2; i < args.size(); i += 2) {
        if (i + 1 >= args.size()) return Usage();
        if (args[i] == "--model") spec.model = args[i + 1];
        else if (args[i] == "--port") spec.port = PortFromUser(args[i + 1]);
        else if (args[i] == "--comment") spec.comment = args[i + 1];
        else if (args[i] == "--driver") {
            const std::string& d = args[i + 1];
            if (d == "nt351") spec.files = sp::FilesOf(sp::Generation::Nt351);
            else if (d == "win2000") spec.files = sp::FilesOf(sp::Generation::Win2000);
            else if (d == "nt40") spec.files = sp::FilesOf(sp::Generation::Nt40);
            else {
                std::fprintf(stderr, "delvo printer add: unknown driver \"%s\" (nt351, nt40 or win2000)\n",
                             d.c_str());
                return 2;
            }
        }
        else return Usage();
    }
    if (spec.model.empty()) {
        std::fprintf(stderr, "delvo printer add: --model is required\n");
        return Usage();
    }
    std::string error;
    // The printer is added first because both later steps address it by its name in the store.
    // Each of their failures removes it again, so no half-set-up printer stays behind.
    if (!sp::AddPrinter(spec, &error)) {
        std::fprintf(stderr, "delvo printer add: %s\n", error.c_str());
        return 1;
    }
    // Only version 3 driver files need the watermark master. This check comes before the driver
    // event, so a missing master never reaches the driver.
    if (spec.files.version == 3 && !InstallWatermarkMaster()) {
        std::fprintf(stderr, "delvo printer add: the watermark master file could not be written into %s\n",
                     delvo::config::DriverDirectory().c_str());
        sp::RemovePrinter(spec.name);
        return 1;
    }
    // The spooler tells a new printer's driver that it is set up: the NT 4.0
    // and Windows 2000 drivers store their default device property then.
    if (spec.files.version >= 2 && !InitializeDriver(spec)) {
        std::fprintf(stderr, "delvo printer add: the driver of '%s' could not set the printer up\n",
                     spec.name.c_str());
        sp::RemovePrinter(spec.name);
        return 1;
    }
    std::printf("added printer '%s' (%s) on port %s\n", spec.name.c_str(), spec.model.c_str(), spec.port.c_str());
    return 0;
}

// Column widths start at the header lengths, 4 for NAME and 5 for MODEL, and grow to the longest
// entry. For example, names "a" and "office-laser" give a name column 12 wide; %-*s pads each
// field on the right to that width.
int List() {
    auto printers = sp::ListPrinters();
    size_t wName = 4, wModel = 5;
    for (const auto& p : printers) {
        wName = std::max(wName, p.name.size());
        wModel = std::max(wModel, p.model.size());
    }
    std::printf("%-*s  %-*s  %s\n", (int)wName, "NAME", (int)wModel, "MODEL", "PORT");
    for (const auto& p : printers)
        std::printf("%-*s  %-*s  %s\n", (int)wName, p.name.c_str(), (int)wModel, p.model.c_str(), p.port.c_str());
    return 0;
}

// Maps the registry value type numbers to their standard names for Show's printer-data listing;
// any type not listed here prints as "other".
const char* TypeName(uint32_t type) {
    switch (type) {
    case 1: return "REG_SZ";
    case 2: return "REG_EXPAND_SZ";
    case 3: return "REG_BINARY";
    case 4: return "REG_DWORD";
    case 7: return "REG_MULTI_SZ";
    default: return "other";
    }
}

// Takes exactly one NAME. After the stored fields and the printer-data values, every registered
// extension prints its own part for the same printer.
int Show(const std::vector<std::string>& args) {
    if (args.size() != 2) return Usage();
    auto p = sp::FindPrinter(args[1]);
    if (!p) {
        std::fprintf(stderr, "delvo printer show: no printer named '%s'\n", args[1].c_str());
        return 1;
    }
    std::printf("name:    %s\nmodel:   %s\nport:    %s\n", p->name.c_str(), p->model.c_str(), p->port.c_str());
    if (!p->comment.empty()) std::printf("comment: %s\n", p->comment.c_str());
    // The temporary string built in the conditional lives until the end of the full expression, so
    // its c_str() stays valid while printf runs.
    std::printf("devmode: %s\n", p->devmode.empty() ? "none stored" : (std::to_string(p->devmode.size()) + " bytes").c_str());
    auto data = sp::PrinterData(p->name);
    std::printf("printer data:%s\n", data.empty() ? " none" : "");
    for (const auto& v : data)
        std::printf("  %-28s %-13s %zu bytes\n", v.name.c_str(), TypeName(v.type), v.data.size());
    // Structured binding over the multimap: order is the key, show the callable registered by
    // PrinterShowExtension.
    for (const auto& [order, show] : Extensions()) show(*p);
    return 0;
}

int Remove(const std::vector<std::string>& args) {
    if (args.size() != 2) return Usage();
    std::string error;
    if (!sp::RemovePrinter(args[1], &error)) {
        std::fprintf(stderr, "delvo printer remove: %s\n", error.c_str());
        return 1;
    }
    std::printf("removed printer '%s'\n", args[1].c_str());
    return 0;
}

DelvoCommand cmd(
    "printer", kUsage,
    [](const std::vector<std::string>& args) {
        // The verb is args[0]. Apart from add, show and remove, the handlers get the arguments
        // without the verb, so their args[0] is NAME. "list" is accepted only with no further
        // arguments.
        if (args.empty()) return Usage();
        if (args[0] == "add") return Add(args);
        if (args[0] == "list" && args.size() == 1) return List();
        if (args[0] == "show") return Show(args);
        if (args[0] == "remove") return Remove(args);
        if (args[0] == "settings") return PrinterSettingsCommand({args.begin() + 1, args.end()});
        if (args[0] == "caps") return PrinterCapsCommand({args.begin() + 1, args.end()});
        if (args[0] == "dd") return PrinterDeviceDataCommand({args.begin() + 1, args.end()});
        if (args[0] == "properties") return PrinterPropertiesCommand({args.begin() + 1, args.end()});
        // "forms NAME" with anything after it goes to the editor; "forms NAME" alone, or with
        // nothing, goes to the listing.
        if (args[0] == "forms" && args.size() > 2) return PrinterFormsEditCommand({args.begin() + 1, args.end()});
        if (args[0] == "forms") return PrinterFormsCommand({args.begin() + 1, args.end()});
        if (args[0] == "panel") return PrinterPanelCommand({args.begin() + 1, args.end()});
        if (args[0] == "options") return PrinterOptionsCommand({args.begin() + 1, args.end()});
        return Usage();
    },
    true);

}  // namespace

// Called by static PrinterShowExtension objects defined elsewhere; each adds its callable to the
// map under its order, and nothing is ever removed.
PrinterShowExtension::PrinterShowExtension(int order, Show show) { Extensions().emplace(order, std::move(show)); }
