// delvo watermark list|save|delete|preview: the watermark store of the NT
// drivers. list reads the store the user interfaces keep in the driver
// directory; save, delete and preview work the Watermark dialog (and its
// Custom settings dialog) of a printer's document sheet as a person would.
#include <cstdio>
#include <string>
#include <vector>

#include <windows.h>

#include "command.h"
#include "common/devmode.h"
#include "delvo/spooler_admin.h"
#include "sheets.h"
#include "win/spool.h"

int PrinterSettingsCommand(const std::vector<std::string>& args);

namespace {

const WORD kWatermarkKind = 1;  // records of kind 1 in the store

const char kUsage[] =
    "watermark list [--printer NAME]   the watermark store: id, name, built-in or own, text or bitmap\n"
    "watermark save NAME [--printer NAME] [--yes]   the printer's watermark kept under a name of your own\n"
    "watermark delete NAME [--printer NAME]   one of your own watermarks removed\n"
    "watermark preview [--printer NAME] --out FILE.png   the Watermark dialog's preview as a picture";

typedef int (*OpenProc)(HANDLE*, LPCSTR, LPCSTR);
typedef void (*CloseProc)(HANDLE);
typedef int (*IdsProc)(HANDLE, WORD*, DWORD, WORD);
typedef int (*NameProc)(HANDLE, WORD, LPSTR, DWORD, WORD);
typedef int (*RecordProc)(HANDLE, WORD, void*, DWORD, WORD);

template <class T>
T Bind(HMODULE m, const char* name) {
    return reinterpret_cast<T>(reinterpret_cast<void*>(GetProcAddress(m, name)));
}

std::string DriverDir() {
    char dir[260] = {};
    DWORD needed = 0;
    return GetPrinterDriverDirectoryA(nullptr, nullptr, 1, (LPBYTE)dir, sizeof dir, &needed) ? dir : "";
}

// The first printer of the NT 3.51 generation, whose sheets hold the dialog.
std::string DefaultPrinter() {
    for (const auto& p : delvo::spooler::ListPrinters())
        if (p.files.version == 1)
            return p.name;
    return "";
}

// The printer's current watermark id and switch, as its user interface
// hands out its settings (stored, or the model's defaults).
bool CurrentWatermark(const std::string& printer, WORD* id, bool* on) {
    HANDLE h = nullptr;
    if (!OpenPrinterA((LPSTR)printer.c_str(), &h, nullptr))
        return false;
    bool ok = false;
    if (HMODULE lib = DelvoLoadSheetLibrary(h)) {
        typedef LONG (*DocProps)(HWND, HANDLE, LPWSTR, DEVMODEW*, DEVMODEW*, DWORD);
        auto props = Bind<DocProps>(lib, "DrvDocumentProperties");
        const LONG size = props ? props(nullptr, h, nullptr, nullptr, nullptr, 0) : 0;
        std::vector<BYTE> dm(size > 0 ? size_t(size) : 0);
        if (!dm.empty() && props(nullptr, h, nullptr, (DEVMODEW*)dm.data(), nullptr, 2) == IDOK &&
            ((DEVMODEW*)dm.data())->dmDriverExtra == NV_PRIVATE_SIZE) {
            const NVPrivate* p = NVPriv((DEVMODEW*)dm.data());
            *id = p->StampMark.Id;
            *on = (p->StampFlags & 0x0100) != 0;
            ok = true;
        }
        FreeLibrary(lib);
    }
    ClosePrinter(h);
    return ok;
}

int List(const std::string& printer) {
    const std::string dir = DriverDir();
    HMODULE dll = LoadLibraryA((dir + "\\NVRECSTORE.DLL").c_str());
    if (!dll) {
        std::fprintf(stderr, "delvo watermark: the watermark store library is not in the driver directory\n");
        return 1;
    }
    auto open = Bind<OpenProc>(dll, "NVTAGOpenTag");
    auto close = Bind<CloseProc>(dll, "NVTAGCloseTag");
    auto ids = Bind<IdsProc>(dll, "NVTAGGetSubID");
    auto name = Bind<NameProc>(dll, "NVTAGGetSubName");
    auto record = Bind<RecordProc>(dll, "NVTAGGetSubstance");
    HANDLE h = nullptr;
    if (!open || !close || !ids || !name || !record ||
        open(&h, (dir + "\\NVWMKSYS.DAT").c_str(), (dir + "\\NVWMKU%d.WMU").c_str()) != 1 || !h) {
        std::fprintf(stderr, "delvo watermark: the watermark store cannot be opened\n");
        FreeLibrary(dll);
        return 1;
    }
    WORD current = 0;
    bool on = false;
    const bool withPrinter = !printer.empty() && CurrentWatermark(printer, &current, &on);
    if (!printer.empty() && !withPrinter) {
        std::fprintf(stderr, "delvo watermark: no NT printer named '%s'\n", printer.c_str());
        close(h);
        FreeLibrary(dll);
        return 1;
    }
    const int n = ids(h, nullptr, 0, kWatermarkKind);
    std::vector<WORD> list(size_t(n > 0 ? n : 0));
    if (n > 0)
        ids(h, list.data(), DWORD(n), kWatermarkKind);
    // The first record is the template of the Default button: never listed.
    for (size_t i = 1; i < list.size(); ++i) {
        char text[64] = {};
        const int cls = name(h, list[i], text, sizeof text, kWatermarkKind);
        NVStampMark m{};
        record(h, list[i], &m, sizeof m, kWatermarkKind);
        m.Text[sizeof m.Text - 1] = 0;
        std::printf("%s%3u  %-24s %-8s %-6s %s\n", withPrinter && list[i] == current ? (on ? "* " : "- ") : "  ",
                    list[i], DelvoPrintable(DelvoAnsiToUtf8(text), true).c_str(), cls == 1 ? "built-in" : "own",
                    m.Kind == 1 ? "text" : "bitmap", DelvoPrintable(DelvoAnsiToUtf8(m.Text), true).c_str());
    }
    if (withPrinter)
        std::printf("%s: watermark %s (* marks it%s)\n", printer.c_str(), on ? "on" : "off",
                    on ? "" : "; - marks the one chosen");
    close(h);
    FreeLibrary(dll);
    return 0;
}

int Run(const std::vector<std::string>& args) {
    if (args.empty() || args[0] == "--help") {
        std::fprintf(args.empty() ? stderr : stdout, "usage: delvo %s\n", kUsage);
        return args.empty() ? 2 : 0;
    }
    const std::string verb = args[0];
    std::string printer, out, name;
    std::vector<std::string> pass;
    for (size_t i = 1; i < args.size(); ++i) {
        if (args[i] == "--printer" && i + 1 < args.size())
            printer = args[++i];
        else if (args[i] == "--out" && i + 1 < args.size())
            out = args[++i];
        else if (args[i] == "--yes" || args[i] == "--no")
            pass.push_back(args[i]);
        else if (name.empty() && args[i].rfind("--", 0) != 0)
            name = args[i];
        else {
            std::fprintf(stderr, "usage: delvo %s\n", kUsage);
            return 2;
        }
    }
    if (verb == "list") {
        if (!name.empty()) {
            std::fprintf(stderr, "usage: delvo %s\n", kUsage);
            return 2;
        }
        return List(printer);
    }
    std::string key;
    if (verb == "save" || verb == "delete") {
        if (name.empty()) {
            std::fprintf(stderr, "usage: delvo %s\n", kUsage);
            return 2;
        }
        key = "watermark." + verb + "=" + name;
        // Deleting is what was asked for: the dialog's question is answered yes.
        if (verb == "delete" && pass.empty())
            pass.push_back("--yes");
    } else if (verb == "preview") {
        if (out.empty() || !name.empty()) {
            std::fprintf(stderr, "usage: delvo %s\n", kUsage);
            return 2;
        }
        key = "watermark.preview=" + DelvoAbsolutePath(out);
    } else {
        std::fprintf(stderr, "usage: delvo %s\n", kUsage);
        return 2;
    }
    if (printer.empty())
        printer = DefaultPrinter();
    if (printer.empty()) {
        std::fprintf(stderr, "delvo watermark: no NT 3.51 printer to open the Watermark dialog of (--printer NAME)\n");
        return 1;
    }
    std::vector<std::string> settings{printer, "--set", key};
    settings.insert(settings.end(), pass.begin(), pass.end());
    return PrinterSettingsCommand(settings);
}

DelvoCommand cmd("watermark", kUsage, Run, true);

}  // namespace
