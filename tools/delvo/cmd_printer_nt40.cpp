// What `delvo printer` shows and sets of an NT 4.0 printer beyond its
// settings: the user's mailbox bins, which the NT 4.0 driver keeps per user
// and per printer in the local machine's registry (its spool side reads
// them when it writes a job's mailbox commands).
#include <cstdio>
#include <cstdlib>
#include <string>

#include "command.h"
#include "printer_show.h"
#include "sheets.h"
#include "win/registry.h"

namespace {

// The key the NT 4.0 driver keeps the user's bins under: printer-name
// backslashes become commas.
std::u16string MailboxKey(const std::string& printer) {
    WCHAR user[261] = {};
    DWORD chars = 261;
    if (!GetUserNameW(user, &chars))
        return {};
    std::u16string name(printer.begin(), printer.end());
    for (char16_t& c : name)
        if (c == u'\\')
            c = u',';
    return u"Software\\Norva\\PrinterDriver\\" + std::u16string((const char16_t*)user) + u"\\" + name;
}

std::string BinList(DWORD mask) {
    std::string text;
    for (int bin = 1; bin <= 32; ++bin)
        if (mask & (1u << (bin - 1)))
            text += (text.empty() ? "" : ", ") + std::to_string(bin);
    return text.empty() ? "none" : text;
}

void ShowMailbox(const delvo::spooler::PrinterRecord& p) {
    if (p.files.version != 2)
        return;
    const std::u16string key = MailboxKey(p.name);
    HKEY k = nullptr;
    DWORD mask = 0, size = sizeof mask, type = 0;
    bool found = false;
    if (!key.empty() && RegOpenKeyExW(HKEY_LOCAL_MACHINE, (LPCWSTR)key.c_str(), 0, KEY_READ, &k) == ERROR_SUCCESS) {
        found = RegQueryValueExW(k, u"MailBoxNoFlag", nullptr, &type, (LPBYTE)&mask, &size) == ERROR_SUCCESS &&
                size == sizeof mask;
        RegCloseKey(k);
    }
    std::printf("mailbox bins (this user): %s\n", found ? BinList(mask).c_str() : "the printer's default");
}

PrinterShowExtension ext(25, ShowMailbox);

}  // namespace

// "1,3" -> the user's mailbox bins of an NT 4.0 printer (bin n is bit
// n - 1; "none" clears them). An empty string when done, else why not.
std::string DelvoSetUserMailbox(const std::string& printer, const std::string& value) {
    DWORD mask = 0;
    if (value != "none") {
        size_t start = 0;
        for (;;) {
            const size_t comma = value.find(',', start);
            const std::string item = value.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
            char* end = nullptr;
            const long bin = std::strtol(item.c_str(), &end, 10);
            if (item.empty() || *end || bin < 1 || bin > 32)
                return "mailbox: '" + value + "' is no list of bins 1-32 (e.g. 1,3) or none";
            mask |= 1u << (bin - 1);
            if (comma == std::string::npos)
                break;
            start = comma + 1;
        }
    }
    const std::u16string key = MailboxKey(printer);
    HKEY k = nullptr;
    if (key.empty() || RegCreateKeyW(HKEY_LOCAL_MACHINE, (LPCWSTR)key.c_str(), &k) != ERROR_SUCCESS)
        return "mailbox: the user's settings cannot be written";
    const bool ok = RegSetValueExW(k, u"MailBoxNoFlag", 0, REG_DWORD, (const BYTE*)&mask, sizeof mask) == ERROR_SUCCESS;
    // The older single-bin value would otherwise decide again.
    RegDeleteValueW(k, u"MailBoxNumber");
    RegCloseKey(k);
    return ok ? "" : "mailbox: the user's settings cannot be written";
}
