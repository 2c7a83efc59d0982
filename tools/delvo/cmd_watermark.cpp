// delvo watermark list|save|delete|preview: the watermark store of the NT
// drivers, or with --printer naming a Windows 2000 printer that printer's
// store (the later tag store: the shipped records and the printer's own).
// list reads the store the user interfaces keep in the driver directory;
// save, delete and preview work the Watermark dialog (and its Custom
// settings dialog) of a printer's document sheet as a person would.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <windows.h>

#include "command.h"
#include "common/devmode.h"
#include "delvo/spooler_admin.h"
#include "mono/ui/common/devmode500.h"
#include "sheets.h"
#include "win/spool.h"

// The NT 3.51 path passes its dialog work here as the arguments printer, --set, key, and any
// --yes/--no.
int PrinterSettingsCommand(const std::vector<std::string>& args);

namespace {

// Passed as the last argument of every store call, so only watermark records are counted, named or
// read.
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
// These signatures belong to NVRECSTORE.DLL's exports. Each call gets the buffer size along with
// the record kind.
typedef int (*RecordProc)(HANDLE, WORD, void*, DWORD, WORD);

// A missing export comes back as a null pointer, and every caller checks for that before calling.
template <class T>
T Bind(HMODULE m, const char* name) {
    return reinterpret_cast<T>(reinterpret_cast<void*>(GetProcAddress(m, name)));
}

std::string DriverDir() {
    char dir[260] = {};
    DWORD needed = 0;
    // The result is an empty string when the spooler cannot give the directory.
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
    // A name that cannot be opened gives false. List then reports the printer as missing.
    if (!OpenPrinterA((LPSTR)printer.c_str(), &h, nullptr))
        return false;
    bool ok = false;
    if (HMODULE lib = DelvoLoadSheetLibrary(h)) {
        typedef LONG (*DocProps)(HWND, HANDLE, LPWSTR, DEVMODEW*, DEVMODEW*, DWORD);
        auto props = Bind<DocProps>(lib, "DrvDocumentProperties");
        // The first call, with mode 0 and no buffers, returns the devmode size. The second call,
        // with mode 2 (DM_OUT_BUFFER), fills the buffer.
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
    // Markers appear only when a printer was named and its settings were read. A named printer
    // that fails is an error (exit 1). With no printer, the list has no markers.
    const bool withPrinter = !printer.empty() && CurrentWatermark(printer, &current, &on);
    if (!printer.empty() && !withPrinter) {
        std::fprintf(stderr, "delvo watermark: no NT printer named '%s'\n", printer.c_str());
        close(h);
        FreeLibrary(dll);
        return 1;
    }
    // A call with no buffer returns the count; a second call fills the list. A count of zero or
    // less lists nothing.
    const int n = ids(h, nullptr, 0, kWatermarkKind);
    std::vector<WORD> list(size_t(n > 0 ? n : 0));
    if (n > 0)
        ids(h, list.data(), DWORD(n), kWatermarkKind);
    // The first record is the template of the Default button: never listed.
    for (size_t i = 1; i < list.size(); ++i) {
        char text[64] = {};
        // A name class of 1 marks a record shipped with the driver. Any other class is shown as
        // the user's own.
        const int cls = name(h, list[i], text, sizeof text, kWatermarkKind);
        NVStampMark m{};
        record(h, list[i], &m, sizeof m, kWatermarkKind);
        // The record is copied raw, so the text is cut at its last byte to be sure it ends.
        m.Text[sizeof m.Text - 1] = 0;
        // The markers are "* " for the printer's watermark while it is on, "- " for it while off,
        // and two spaces otherwise. With current id 5 and the switch off, id 5's line starts "-
        // 5".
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

// ---- a Windows 2000 printer's store -----------------------------------------------------------

typedef int (*Open500Proc)(HANDLE*, LPCSTR, int);
// The Windows 2000 store's calls take no buffer size for the id list or the name, unlike the NT
// ones.
typedef int (*Ids500Proc)(HANDLE, WORD*, WORD);
typedef int (*Name500Proc)(HANDLE, WORD, LPSTR, WORD);

// The printer's devmode as its Windows 2000 library hands it out (stored,
// or the model's defaults); empty when it cannot.
std::vector<BYTE> Devmode500Of(HANDLE h, HMODULE lib) {
    typedef LONG (*DocProps)(HWND, HANDLE, LPWSTR, DEVMODEW*, DEVMODEW*, DWORD);
    auto props = Bind<DocProps>(lib, "DrvDocumentProperties");
    const LONG size = props ? props(nullptr, h, nullptr, nullptr, nullptr, 0) : 0;
    // A devmode shorter than Devmode500 is treated as none. This keeps the private part that
    // List500 reads inside the buffer.
    std::vector<BYTE> dm(size >= LONG(sizeof(Devmode500)) ? size_t(size) : 0);
    if (dm.empty() || props(nullptr, h, nullptr, (DEVMODEW*)dm.data(), nullptr, 2) != IDOK)
        dm.clear();
    return dm;
}

int List500(const std::string& printer) {
    HANDLE h = nullptr;
    if (!OpenPrinterA((LPSTR)printer.c_str(), &h, nullptr)) {
        std::fprintf(stderr, "delvo watermark: no printer named '%s'\n", printer.c_str());
        return 1;
    }
    WORD current = 0;
    bool on = false;
    HMODULE ui = DelvoLoadUiLibrary(h);
    const std::vector<BYTE> dm = ui ? Devmode500Of(h, ui) : std::vector<BYTE>();
    // The library can be freed at once: dm is a copy the command owns.
    if (ui)
        FreeLibrary(ui);
    if (dm.empty()) {
        std::fprintf(stderr, "delvo watermark: the driver of '%s' gave no settings\n", printer.c_str());
        ClosePrinter(h);
        return 1;
    }
    const NVPrivate500& pv = reinterpret_cast<const Devmode500*>(dm.data())->priv;
    current = pv.pvStamp.wStampID;
    // The layout flag, not a bit of the stamp record, says whether the watermark prints.
    on = (pv.pvLayoutFlags & NV500_LAYOUT_STAMP) != 0;
    // The printer handle is closed before the store opens. The store is opened by printer name,
    // with mode 1.
    ClosePrinter(h);

    HMODULE dll = LoadLibraryA((DriverDir() + "\\NVTAG500.DLL").c_str());
    auto open = dll ? Bind<Open500Proc>(dll, "NVTAGOpenTag") : nullptr;
    auto close = dll ? Bind<CloseProc>(dll, "NVTAGCloseTag") : nullptr;
    auto ids = dll ? Bind<Ids500Proc>(dll, "NVTAGGetSubID") : nullptr;
    auto name = dll ? Bind<Name500Proc>(dll, "NVTAGGetSubName") : nullptr;
    auto record = dll ? Bind<RecordProc>(dll, "NVTAGGetSubstance") : nullptr;
    HANDLE store = nullptr;
    // A store that fails to open frees the library only if it loaded.
    if (!open || !close || !ids || !name || !record || open(&store, printer.c_str(), 1) != 1 || !store) {
        std::fprintf(stderr, "delvo watermark: the watermark store of '%s' cannot be opened\n", printer.c_str());
        if (dll)
            FreeLibrary(dll);
        return 1;
    }
    const int n = ids(store, nullptr, kWatermarkKind);
    // The fill gets one slot more than the count. The list is then cut back to exactly the count
    // before it is walked.
    std::vector<WORD> list(size_t(n > 0 ? n : 0) + 1);
    if (n > 0)
        ids(store, list.data(), kWatermarkKind);
    list.resize(size_t(n > 0 ? n : 0));
    // Record 0 is the template of the Default button: never listed.
    for (WORD id : list) {
        // Here record 0 is skipped by its id wherever it sits, unlike List, which skips by
        // position.
        if (id == 0)
            continue;
        char text[MAX_PATH] = {};
        const int cls = name(store, id, text, kWatermarkKind);
        text[sizeof text - 1] = 0;
        NVStampMark500 m{};
        record(store, id, &m, sizeof m, kWatermarkKind);
        m.szStampString[sizeof m.szStampString - 1] = 0;
        std::string what = m.szStampString;
        // A bitmap record with the resource attribute keeps a picture number in the first two
        // bytes of its string, not a file name.
        if (m.wStampKind != 1 && (m.wStampAttr & NV500_STAMP_RESOURCE)) {
            WORD resource = 0;
            // memcpy reads those two bytes without assuming the string is aligned for a WORD.
            std::memcpy(&resource, m.szStampString, sizeof resource);
            what = "(picture " + std::to_string(resource) + " of the driver)";
        }
        std::printf("%s%3u  %-24s %-8s %-6s %s\n", id == current ? (on ? "* " : "- ") : "  ", id,
                    DelvoPrintable(DelvoAnsiToUtf8(text), true).c_str(), cls == 1 ? "built-in" : "own",
                    m.wStampKind == 1 ? "text" : "bitmap", DelvoPrintable(DelvoAnsiToUtf8(what), true).c_str());
    }
    std::printf("%s: watermark %s (* marks it%s)\n", printer.c_str(), on ? "on" : "off",
                on ? "" : "; - marks the one chosen");
    close(store);
    FreeLibrary(dll);
    return 0;
}

// save, delete or preview (`key`) on a Windows 2000 printer's document
// sheet: the Layout page's watermark switch and settings button, the
// Watermark dialog, its Custom settings dialog; what the sheet hands back
// is stored as the printer's settings.
int Dialog500(const std::string& printer, const std::string& key) {
    HANDLE h = nullptr;
    if (!OpenPrinterA((LPSTR)printer.c_str(), &h, nullptr)) {
        std::fprintf(stderr, "delvo watermark: no printer named '%s'\n", printer.c_str());
        return 1;
    }
    HMODULE ui = DelvoLoadUiLibrary(h);
    // out is the same size as in. The sheet writes its returned settings there.
    std::vector<BYTE> in = ui ? Devmode500Of(h, ui) : std::vector<BYTE>(), out(in.size());
    auto props = ui ? Bind<DelvoDocPropsProc>(ui, "DrvDocumentProperties") : nullptr;
    std::string error = in.empty() || !props ? "the driver of '" + printer + "' gave no settings" : "";
    if (error.empty()) {
        // The key is split at its first '='. For "watermark.save=Logo" that gives the setting
        // "watermark.save" and the value "Logo"; an '=' inside the name stays in the value.
        const size_t eq = key.find('=');
        error = DelvoRunBasicPage(props, h, nullptr, (DEVMODEW*)in.data(), (DEVMODEW*)out.data(),
                                  {{key.substr(0, eq), key.substr(eq + 1)}});
    }
    if (ui)
        FreeLibrary(ui);
    ClosePrinter(h);
    // Settings are stored only when the sheet raised no error. A store failure without a message
    // of its own gets a generic one.
    if (error.empty() && !delvo::spooler::SetDevmode(printer, out, &error) && error.empty())
        error = "the settings could not be stored";
    if (!error.empty()) {
        std::fprintf(stderr, "delvo watermark: %s\n", error.c_str());
        // Exit 2 covers both an unreadable driver setting and a dialog or storing failure.
        return 2;
    }
    // "watermark." is 10 characters, so substr(10) leaves the verb. For example,
    // "watermark.delete=Logo" gives verb "delete" and value "Logo".
    const std::string verb = key.substr(10, key.find('=') - 10), value = key.substr(key.find('=') + 1);
    if (verb == "preview")
        std::printf("%s: preview written to %s\n", printer.c_str(), value.c_str());
    else
        std::printf("%s: watermark '%s' %s\n", printer.c_str(), value.c_str(), verb == "save" ? "saved" : "deleted");
    return 0;
}

int Run(const std::vector<std::string>& args) {
    // With no arguments the usage goes to stderr with exit 2. With --help it goes to stdout with
    // exit 0.
    if (args.empty() || args[0] == "--help") {
        std::fprintf(args.empty() ? stderr : stdout, "usage: delvo %s\n", kUsage);
        return args.empty() ? 2 : 0;
    }
    const std::string verb = args[0];
    std::string printer, out, name;
    std::vector<std::string> pass;
    // The first bare word becomes the name, and a second one is a usage error. --yes and --no may
    // repeat, and the last one decides the answer.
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
        // Generation 3 printers read their own store. Anything else, including no printer, reads
        // the NT store in the driver directory.
        return !printer.empty() && DelvoPrinterGeneration(printer) == 3 ? List500(printer) : List(printer);
    }
    std::string key;
    if (verb == "save" || verb == "delete") {
        if (name.empty()) {
            std::fprintf(stderr, "usage: delvo %s\n", kUsage);
            return 2;
        }
        // The key names the setting the sheet code acts on, and the value is the watermark name.
        key = "watermark." + verb + "=" + name;
        // Deleting is what was asked for: the dialog's question is answered yes.
        if (verb == "delete" && pass.empty())
            pass.push_back("--yes");
    } else if (verb == "preview") {
        if (out.empty() || !name.empty()) {
            std::fprintf(stderr, "usage: delvo %s\n", kUsage);
            return 2;
        }
        // The output path is made absolute before it is handed to the dialog.
        key = "watermark.preview=" + DelvoAbsolutePath(out);
    } else {
        std::fprintf(stderr, "usage: delvo %s\n", kUsage);
        return 2;
    }
    // Windows 2000 printers are driven here directly. The answers are set before the dialog opens,
    // so its questions find them.
    if (!printer.empty() && DelvoPrinterGeneration(printer) == 3) {
        // The dialog's questions as for the NT sheets: --yes/--no, else on the terminal.
        if (!pass.empty())
            DelvoAnswerQuestions(pass.back() == "--yes" ? DelvoAnswers::Yes : DelvoAnswers::No);
        return Dialog500(printer, key);
    }
    // Without --printer, the NT path uses the first NT 3.51 printer. Failing that it exits 1.
    if (printer.empty())
        printer = DefaultPrinter();
    if (printer.empty()) {
        std::fprintf(stderr, "delvo watermark: no NT 3.51 printer to open the Watermark dialog of (--printer NAME)\n");
        return 1;
    }
    // The printer-settings command gets the printer, --set with the key, then the --yes/--no
    // answers in the order given.
    std::vector<std::string> settings{printer, "--set", key};
    settings.insert(settings.end(), pass.begin(), pass.end());
    return PrinterSettingsCommand(settings);
}

// Registers the command under "watermark", with the usage text as its help.
DelvoCommand cmd("watermark", kUsage, Run, true);

}  // namespace
