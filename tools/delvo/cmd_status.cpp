// delvo status: asks a printer for its status through the status monitor's
// exports, as an outside monitor program does, and prints it as the monitor
// would show it.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "command.h"
#include "delvo/spooler_admin.h"
#include "display.h"
#include "option_card.h"
#include "qbapi.h"
#include "regkey.h"
#include "status_class.h"
#include "windows.h"
#include "win/module_table.h"

namespace {

template <class F>
F Export(HMODULE m, const char* name) {
    return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(m, name)));
}

// The outside monitor components watch a printer through a target key that
// names it; the command makes one when the printer has none.
bool EnsureMonitorKey(const std::string& printer) {
    // The path filled by FindPrinterKey is not used further; only its return value matters here.
    std::string path;
    // A return of 0 means some target key already names this printer, so nothing is written.
    if (statmon::FindPrinterKey(printer.c_str(), 0, &path) == 0) return true;
    statmon::CRegistryKey targets(HKEY_CURRENT_USER, statmon::kLocalTargets, true);
    // Tries the subkey names 000 to 999 in order. The first one on which Create succeeds gets the
    // printer's name as its Name value. The result is false when no Create succeeds or when the
    // value cannot be written.
    for (int i = 0; i < 1000; ++i) {
        char sub[8];
        // %03d pads to three digits, so i = 7 gives "007". The 8-byte buffer holds the three
        // digits and the NUL.
        std::snprintf(sub, sizeof sub, "%03d", i);
        std::string full = std::string(statmon::kLocalTargets) + "\\" + sub;
        statmon::CRegistryKey key;
        if (!key.Create(HKEY_CURRENT_USER, full, KEY_ALL_ACCESS)) continue;
        // The size counts the terminating NUL, as a REG_SZ value stores it. For example, "Laser"
        // is written as 6 bytes.
        return RegSetValueExA(key.Handle(), "Name", 0, REG_SZ, reinterpret_cast<const BYTE*>(printer.c_str()),
                              DWORD(printer.size() + 1)) == ERROR_SUCCESS;
    }
    return false;
}

// The resource library a monitor program hands the status monitor: the
// status messages by message id (display.h). Codes without a text of their
// own show message 2101, as the monitor does.
const DelvoString kMessages[] = {
    {2002, u"No status: the printer does not answer"},
    {2003, u"The printer is busy"},
    {2101, u"Unknown status"},
    {2102, u"The printer gives no status"},
    {2103, u"The status cannot be read"},
    {3000, u"Ready"},
    {3001, u"Warming up"},
    {3002, u"Sleeping"},
    {3003, u"Printing"},
    {3013, u"Offline"},
    {4001, u"Toner low"},
    {6001, u"Toner empty"},
    {6002, u"Paper out"},
    {6008, u"Paper jam"},
    {6010, u"Cover open"},
    {8000, u"Service call: the printer needs a technician"},
};
// Only the string slots of the module table are filled. The count comes from the array itself, so
// a message added to kMessages needs no other change.
const DelvoModuleTable kMessageLibrary = {nullptr, 0, nullptr, 0, kMessages, sizeof kMessages / sizeof *kMessages,
                                          nullptr};

// What the status picture of each type (1 to 9) shows.
const char* PictureName(int type) {
    // Entry 0 is a filler so that a picture type indexes the array directly.
    static const char* const names[] = {"?",           "ready",    "cover open", "paper out", "paper jam",
                                        "printer error", "toner",  "no connection", "printer", "warning"};
    // Any type outside 1 to 9, including 0 and negatives, shows "?" instead of reading past the
    // array.
    return type >= 1 && type <= 9 ? names[type] : "?";
}

// The monitor's message for a display: its text from the resource library;
// an empty or blank text shows message 2101 and the picture of type 8.
std::string MessageText(HMODULE resources, statmon::StatusDisplay* shown) {
    char text[256] = "";
    // text starts empty. An id the library has no string for therefore leaves it empty and falls
    // to the fallback below.
    LoadStringA(resources, UINT(shown->messageId), text, sizeof text);
    // An empty text or a single blank counts as no text. For example, code 3005 has no entry, so
    // it shows "Unknown status" (2101) with picture 8, "printer".
    if (text[0] == '\0' || (text[0] == ' ' && text[1] == '\0')) {
        // shown is changed in place, so the caller prints the replaced message id and picture, not
        // the ones DisplayFor chose.
        shown->messageId = 2101;
        shown->pictureType = 8;
        LoadStringA(resources, 2101, text, sizeof text);
    }
    return text;
}

std::string DefaultPrinter() {
    // The first listed printer with the default attribute wins. When none has it, the spooler
    // module's fixed name is used.
    for (const auto& p : delvo::spooler::ListPrinters())
        if (p.attributes & 0x4) return p.name;  // PRINTER_ATTRIBUTE_DEFAULT
    return delvo::spooler::kDefaultPrinter;
}

int Run(const std::vector<std::string>& args) {
    std::string printer;
    // Only --printer NAME is accepted; a later --printer replaces an earlier one. Any other word,
    // or --printer with no name after it, prints the usage and exits 2.
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--printer" && i + 1 < args.size()) {
            printer = args[++i];
        } else {
            std::fprintf(stderr, "usage: delvo status [--printer NAME]\n");
            return 2;
        }
    }
    if (printer.empty()) printer = DefaultPrinter();
    if (!delvo::spooler::FindPrinter(printer)) {
        std::fprintf(stderr, "status: no printer '%s'\n", printer.c_str());
        return 1;
    }
    // Both libraries must load before any export is looked up. The message names statmon.dll
    // whenever that load failed, even if VODAR.DLL failed too.
    HMODULE statmon = LoadLibraryA("statmon.dll");
    HMODULE vodar = LoadLibraryA("VODAR.DLL");
    if (!statmon || !vodar) {
        std::fprintf(stderr, "status: cannot load %s\n", statmon ? "VODAR.DLL" : "statmon.dll");
        return 1;
    }
    auto qbInitialize = Export<int (*)()>(vodar, "QBInitialize");
    auto qbRelease = Export<int (*)()>(vodar, "QBRelease");
    auto qbChannels = Export<int (*)(int, const char*, void*, int*)>(vodar, "QBGetAvailableChannel");
    auto qbOpen = Export<int (*)(int, const char*, int)>(vodar, "QBOpenChannel");
    auto qbClose = Export<int (*)(int)>(vodar, "QBCloseChannel");
    auto selectChan =
        Export<int (*)(int, const statmon::QBChannelEntry*, int, int*, int*, int*)>(statmon, "PrSelectChan");
    auto getStatus = Export<int (*)(HMODULE, int, int, int*, int*, int*, int*, const char*, const char*, int,
                                    const char*, int*)>(statmon, "PrGetStatusB");
    auto sendData = Export<int (*)(int, int, int, int*, int)>(statmon, "PrSendPrnData");
    auto getData = Export<int (*)(int, int, int, int*, void**)>(statmon, "PrGetPrnData");
    // Every export is checked before any is called, because Export hands back null for a missing
    // name.
    if (!qbInitialize || !qbRelease || !qbChannels || !qbOpen || !qbClose || !selectChan || !getStatus ||
        !sendData || !getData) {
        std::fprintf(stderr, "status: a library lacks an entry point\n");
        return 1;
    }
    // Its result is ignored: the status is asked for even when no target key could be made.
    EnsureMonitorKey(printer);
    qbInitialize();

    int result = 1;
    int kind = 0, unused1 = 0, unused2 = 0;
    int size = 0;
    std::vector<statmon::QBChannelEntry> channels;
    // This is a two-call size query. A call with no buffer answers -4 and the byte size needed.
    // The vector is sized by whole entries plus one to round up: 100 bytes with 24-byte entries
    // gives 5. The second call's count then trims the vector, and zero or a negative count empties
    // it.
    if (qbChannels(1, printer.c_str(), nullptr, &size) == -4 && size > 0) {
        channels.resize(size_t(size) / sizeof(statmon::QBChannelEntry) + 1);
        int count = qbChannels(1, printer.c_str(), channels.data(), &size);
        channels.resize(count > 0 ? size_t(count) : 0);
    }
    std::printf("printer   %s\n", DelvoPrintable(printer).c_str());
    // There is no channel when the printer has none, when PrSelectChan returns nonzero, or when it
    // selects kind 0.
    if (channels.empty() || selectChan(0, channels.data(), int(channels.size()), &kind, &unused1, &unused2) != 0 ||
        kind == 0) {
        std::printf("channel   none (the printer's port is no network endpoint)\n");
    } else if (int channel = qbOpen(1, printer.c_str(), kind); channel == 0) {
        std::printf("channel   cannot be opened\n");
    } else {
        int stNum = 0, real = 0, sound = 0, popup = 0, printing = 0;
        // The message table is served as a module handle, so that both the status monitor and
        // MessageText can load strings from it with LoadStringA.
        HMODULE resources = DelvoModuleFromTable("delvo_status_messages.dll", &kMessageLibrary);
        int r = getStatus(resources, kind, channel, &stNum, &real, &sound, &popup, printer.c_str(), "", 0, "",
                          &printing);
        // Only 1 carries a fresh status. A 0 ("nothing new") or any other value ("busy") leaves
        // result at 1 and skips the option cards.
        if (r == 1) {
            // Status code 0 means the printer did not answer. It is shown, but the command still
            // exits 1.
            bool failed = real == 0;
            statmon::StatusDisplay shown = statmon::DisplayFor(failed, real, 0);
            statmon::StatusClass cls = statmon::StatusCodeToClass(real);
            std::printf("status    %d%s\n", real, failed ? " (no status: the printer did not answer)" : "");
            // On failure the notification class shown is the monitor's own class number. Otherwise
            // it is looked up from the status code.
            std::printf("class     %d (notification class %d)\n", stNum, failed ? stNum : cls.notifyClass);
            std::printf("printing  %s\n", printing == 1 ? "yes" : printing == 2 ? "busy" : "no");
            const std::string message = MessageText(resources, &shown);
            std::printf("message   %s (message %d)\n", message.c_str(), shown.messageId);
            std::printf("picture   %s (picture %d)\n", PictureName(shown.pictureType), shown.pictureType);
            std::printf("popup     %s\n", popup ? "yes" : "no");
            std::printf("sound     %s\n", sound ? "yes" : "no");
            result = failed ? 1 : 0;
        } else {
            std::printf("status    %s\n", r == 0 ? "nothing new" : "busy");
        }
        // The option cards are asked for only after a status that succeeded.
        if (result == 0) {
            int sent = 0, state = 0;
            void* reply = nullptr;
            sendData(0, 0, channel, &sent, 0);
            // The reply is fetched only when the send reports data was sent. It is freed with
            // LocalFree below whether or not it parses.
            if (sent) getData(0, 0, channel, &state, &reply);
            char slotA[statmon::kCardNameSize] = "", slotB[statmon::kCardNameSize] = "";
            const char* text = static_cast<const char*>(reply);
            if (text && statmon::ParseOptionCardReply(slotA, slotB, text, std::strlen(text)) == 1) {
                // The names are the printer's bytes: shown, never obeyed.
                std::printf("card A    %s\n", slotA[0] ? DelvoPrintable(slotA).c_str() : "(none)");
                std::printf("card B    %s\n", slotB[0] ? DelvoPrintable(slotB).c_str() : "(none)");
            }
            if (reply) LocalFree(reply);
        }
        // Teardown runs in a fixed order: the channel is closed, then QBRelease runs, then both
        // libraries are freed.
        qbClose(channel);
    }
    qbRelease();
    FreeLibrary(statmon);
    FreeLibrary(vodar);
    return result;
}

// Registers the command under "status" when the program starts.
DelvoCommand cmd("status", "status [--printer NAME]   the printer's status as the status monitor shows it", Run, true);

}  // namespace
