// delvo print on a Windows 2000 printer: the job runs through the printer's
// own driver (graphics entry, journal, despooler, job control, page module,
// output object) to the printer's port. The despooler's own switches serve
// the options: --record-stream is its capture mode (the spool-side record
// stream lands in a file and nothing prints), --keep-spool keeps its temp
// files (settings, page and list files), which are named after the job.
// The despooler and job control report failures through the message
// program; delvo does not start it but lists its reports after the job.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "command.h"
#include "delvo/platform_config.h"
#include "delvo/shell_record.h"
#include "mono/despool/list_file.h"
#include "mono/despool/page_file.h"
#include "win/registry.h"
#include "win/spool.h"
#include "win2000_print.h"

namespace {

// The despooler's registry places.
constexpr char kPrinterRoot[] = "SOFTWARE\\NORVA\\PRINTER\\";
constexpr char kClueKey[] = "SOFTWARE\\NORVA\\PRINTER\\NVCLUE";
// The message program's first word, which tells its reports from other programs.
constexpr char kMessageMarker[] = "NVDSPMS";

std::string DriverName(const std::u16string& printer) {
    HANDLE h = nullptr;
    if (!OpenPrinterW(const_cast<LPWSTR>(printer.c_str()), &h, nullptr)) return "";
    DWORD need = 0;
    GetPrinterDriverW(h, nullptr, 2, nullptr, 0, &need);
    std::string info(need ? need : 1, '\0');
    std::string name;
    if (need && GetPrinterDriverW(h, nullptr, 2, reinterpret_cast<LPBYTE>(info.data()), need, &need)) {
        const auto* di = reinterpret_cast<const DRIVER_INFO_2W*>(info.data());
        for (const WCHAR* c = di->pName; c && *c; ++c) name += *c < 0x80 ? char(*c) : '?';
    }
    ClosePrinter(h);
    return name;
}

// The folder the despooler keeps its temp files in (as it finds it: the
// driver's TempFilePath, else the system's temp path).
std::string SpoolFolder(const std::string& driver) {
    char dir[MAX_PATH] = {};
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, (kPrinterRoot + driver).c_str(), 0, KEY_READ, &key) == ERROR_SUCCESS) {
        DWORD type = 0, size = sizeof dir - 1;
        if (RegQueryValueExA(key, "TempFilePath", nullptr, &type, reinterpret_cast<BYTE*>(dir), &size) !=
                ERROR_SUCCESS || type != REG_SZ)
            dir[0] = 0;
        RegCloseKey(key);
    }
    dir[sizeof dir - 1] = 0;
    if (!dir[0] && GetTempPathA(sizeof dir, dir) >= sizeof dir) dir[0] = 0;
    std::string d = dir;
    while (d.size() > 1 && d.back() == '\\') d.pop_back();
    return d;
}

std::set<std::string> SpoolFiles(const std::string& folder) {
    std::set<std::string> names;
    WIN32_FIND_DATAA fd;
    HANDLE f = FindFirstFileA((folder + "\\DSP*.tmp").c_str(), &fd);
    if (f == INVALID_HANDLE_VALUE) return names;
    do {
        if (!(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) names.insert(fd.cFileName);
    } while (FindNextFileA(f, &fd));
    FindClose(f);
    return names;
}

const char* MessageMeaning(const std::string& code) {
    if (code == "503") return "memory could not be allocated";
    if (code == "504") return "a temp file could not be created or written";
    if (code == "505") return "a module, resource, output object, list or page could not be handled";
    if (code == "507") return "a page module failed";
    if (code == "508") return "the form module refused to create the form";
    return "unknown message";
}

// The NVCLUE values as they were before the job, put back after it.
struct ClueValues {
    bool haveClue = false, haveFile = false;
    DWORD clue = 0;
    std::string file;
};

bool SaveClue(ClueValues* v) {
    HKEY key = nullptr;
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, kClueKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) !=
        ERROR_SUCCESS)
        return false;
    DWORD type = 0, size = sizeof v->clue;
    v->haveClue = RegQueryValueExA(key, "NVCLUE", nullptr, &type, reinterpret_cast<BYTE*>(&v->clue), &size) ==
                  ERROR_SUCCESS;
    char file[MAX_PATH] = {};
    size = sizeof file - 1;
    v->haveFile = RegQueryValueExA(key, "NVCLUEFILE", nullptr, &type, reinterpret_cast<BYTE*>(file), &size) ==
                  ERROR_SUCCESS;
    v->file = file;
    RegCloseKey(key);
    return true;
}

bool SetClue(DWORD clue, const std::string* file) {
    HKEY key = nullptr;
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, kClueKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) !=
        ERROR_SUCCESS)
        return false;
    bool ok = RegSetValueExA(key, "NVCLUE", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&clue), sizeof clue) ==
              ERROR_SUCCESS;
    if (file)
        ok = ok && RegSetValueExA(key, "NVCLUEFILE", 0, REG_SZ, reinterpret_cast<const BYTE*>(file->c_str()),
                                  DWORD(file->size() + 1)) == ERROR_SUCCESS;
    RegCloseKey(key);
    return ok;
}

void RestoreClue(const ClueValues& v) {
    HKEY key = nullptr;
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, kClueKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) !=
        ERROR_SUCCESS)
        return;
    if (v.haveClue)
        RegSetValueExA(key, "NVCLUE", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v.clue), sizeof v.clue);
    else
        RegDeleteValueA(key, "NVCLUE");
    if (v.haveFile)
        RegSetValueExA(key, "NVCLUEFILE", 0, REG_SZ, reinterpret_cast<const BYTE*>(v.file.c_str()),
                       DWORD(v.file.size() + 1));
    else
        RegDeleteValueA(key, "NVCLUEFILE");
    RegCloseKey(key);
}

std::string ReadSpoolFile(const std::string& folder, const std::string& name) {
    std::string bytes;
    HANDLE h = CreateFileA((folder + "\\" + name).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                           nullptr);
    if (h == INVALID_HANDLE_VALUE) return bytes;
    DWORD high = 0;
    const DWORD size = GetFileSize(h, &high);
    if (size != INVALID_FILE_SIZE && high == 0 && size < (64u << 20)) {
        bytes.resize(size);
        DWORD got = 0;
        if (!ReadFile(h, bytes.data(), size, &got, nullptr)) got = 0;
        bytes.resize(got);
    }
    CloseHandle(h);
    return bytes;
}

// Of the temp files that appeared during the job, the job's own: its list
// file, the page files it names and the settings files those pages name
// (another job may have used the folder at the same time). All of them when
// none is a list file (a job that stopped before its first list entry).
std::vector<std::string> JobFiles(const std::string& folder, const std::vector<std::string>& fresh) {
    std::set<std::string> pages, settings, lists;
    for (const std::string& name : fresh) {
        const std::string b = ReadSpoolFile(folder, name);
        if (b.size() <= spl::kMarkerBytes || b.compare(0, spl::kMarkerBytes, spl::kMarker, spl::kMarkerBytes) != 0)
            continue;
        const bool settingsFile = b.size() == spl::kMarkerBytes + spl::kSettingsBytes;
        const bool pageFile = !settingsFile && b.size() >= sizeof(spl::PageHeader) && b[16] == 0;
        if (settingsFile || pageFile) continue;
        lists.insert(name);
        const auto* p = reinterpret_cast<const uint8_t*>(b.data());
        for (size_t at = spl::kMarkerBytes; at < b.size();) {
            spl::ListRecord r;
            if (spl::ReadListRecord(p + at, b.size() - at, &r) != spl::ListRead::kOk) break;
            if (r.op == spl::kListPage && r.nameLength) pages.insert(std::string(r.name, r.nameLength));
            at += r.length;
        }
    }
    if (lists.empty()) return fresh;
    for (const std::string& page : pages) {
        const std::string b = ReadSpoolFile(folder, page);
        if (b.size() >= sizeof(spl::PageHeader)) {
            const char* name = b.data() + 312;
            settings.insert(std::string(name, strnlen(name, 36)));
        }
    }
    std::vector<std::string> out;
    for (const std::string& name : fresh)
        if (lists.count(name) || pages.count(name) || settings.count(name)) out.push_back(name);
    return out;
}

ClueValues g_clue;
bool g_clueSaved = false;

}  // namespace

bool DelvoIsWin2000Printer(const std::u16string& printer) {
    HANDLE h = nullptr;
    if (!OpenPrinterW(const_cast<LPWSTR>(printer.c_str()), &h, nullptr)) return false;
    DWORD need = 0;
    GetPrinterDriverW(h, nullptr, 2, nullptr, 0, &need);
    std::string info(need ? need : 1, '\0');
    bool w2k = false;
    if (need && GetPrinterDriverW(h, nullptr, 2, reinterpret_cast<LPBYTE>(info.data()), need, &need)) {
        const auto* di = reinterpret_cast<const DRIVER_INFO_2W*>(info.data());
        w2k = di->cVersion == 3;
    }
    ClosePrinter(h);
    return w2k;
}

bool DelvoWin2000Begin(const std::u16string& printer, DelvoWin2000Job* job, std::string* error) {
    // The message program would open a window and wait for a person; its
    // reports are listed after the job instead.
    delvo::shell::SetLaunch(false);
    delvo::shell::ClearRecords();
    job->folder = SpoolFolder(DriverName(printer));
    job->before = SpoolFiles(job->folder);
    if (job->record.empty() && !job->keepSpool) return true;
    if (!SaveClue(&g_clue)) {
        *error = "cannot set the despooler's switches in the registry";
        return false;
    }
    g_clueSaved = true;
    bool ok;
    if (!job->record.empty()) {
        // The despooler creates the file anew; an old one would otherwise
        // stay when it cannot.
        std::remove(job->record.c_str());
        const std::string file = delvo::config::ToWindowsPath(job->record);
        ok = SetClue(1, &file);
    } else {
        ok = SetClue(2, nullptr);
    }
    if (!ok) *error = "cannot set the despooler's switches in the registry";
    return ok;
}

bool DelvoWin2000End(DelvoWin2000Job* job) {
    if (g_clueSaved) RestoreClue(g_clue);
    g_clueSaved = false;
    job->reports.clear();
    for (const auto& s : delvo::shell::StartedPrograms()) {
        if (s.args.size() < 4 || s.args[1] != kMessageMarker) continue;
        const std::string& code = s.args[3];
        const char* who = s.args[2] == "NULL" ? "job control" : "the despooler";
        job->reports.push_back("message " + code + " from " + who + ": " + MessageMeaning(code));
    }
    job->kept.clear();
    std::vector<std::string> fresh;
    for (const std::string& name : SpoolFiles(job->folder))
        if (!job->before.count(name)) fresh.push_back(name);
    for (const std::string& name : JobFiles(job->folder, fresh))
        job->kept.push_back(delvo::config::ToLinuxPath(job->folder + "\\" + name));
    return job->reports.empty();
}
