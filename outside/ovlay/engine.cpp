#include "engine.h"
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>

namespace nvovlay {
namespace {
std::string g_folder;

bool exists(const std::string& path) {
    const DWORD a = GetFileAttributesA(path.c_str());
    return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

// Copies a path into a caller's buffer of MAX_PATH characters.
bool putPath(LPSTR out, const std::string& path) {
    if (!out || path.empty() || path.size() >= MAX_PATH)
        return false;
    std::memcpy(out, path.c_str(), path.size() + 1);
    return true;
}
}  // namespace

void SetFolder(const std::string& folder) { g_folder = folder; }
const std::string& Folder() { return g_folder; }

std::string FormPath(LONG number) {
    if (number < 0 || g_folder.empty())
        return "";
    char name[32];
    std::snprintf(name, sizeof name, "\\FORM%04ld", (long)number);
    for (const char* ext : {".OVC", ".OVP"}) {
        const std::string path = g_folder + name + ext;
        if (exists(path))
            return path;
    }
    return "";
}

std::vector<HeldForm> Forms() {
    std::map<LONG, std::string> byNumber;
    WIN32_FIND_DATAA fd;
    HANDLE find = g_folder.empty() ? INVALID_HANDLE_VALUE : FindFirstFileA((g_folder + "\\FORM*.OV?").c_str(), &fd);
    if (find == INVALID_HANDLE_VALUE)
        return {};
    do {
        const std::string file = fd.cFileName;
        if (!NVFormGetFileType(file.c_str()) || (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            continue;
        const std::string stem = file.substr(0, file.rfind('.'));
        bool digits = stem.size() >= 8 && stem.size() <= 4 + 9;   // within a LONG
        for (size_t i = 4; digits && i < stem.size(); ++i)
            digits = stem[i] >= '0' && stem[i] <= '9';
        if (!digits)
            continue;
        const LONG n = (LONG)std::strtol(stem.c_str() + 4, nullptr, 10);
        // Only the file FormPath finds for n holds form n ("FORM00007" does
        // not); a number held as both kinds of file is one form.
        char canonical[32];
        std::snprintf(canonical, sizeof canonical, "FORM%04ld", (long)n);
        if (lstrcmpiA(stem.c_str(), canonical) == 0)
            byNumber.emplace(n, stem);
    } while (FindNextFileA(find, &fd));
    FindClose(find);
    std::vector<HeldForm> out;
    for (const auto& [n, stem] : byNumber)
        out.push_back({n, stem});
    return out;
}

LONG FormNumberOf(LPCSTR name) {
    if (!name)
        return -1;
    for (const HeldForm& f : Forms())
        if (lstrcmpiA(f.stem.c_str(), name) == 0)
            return f.number;
    return -1;
}

namespace {
std::mutex g_callsLock;
std::vector<DialogCall> g_calls;

// Copies at most size - 1 characters and a terminator; a null text is "".
void putText(char* out, size_t size, LPCSTR text) {
    const size_t n = text ? strnlen(text, size - 1) : 0;
    if (n)
        std::memcpy(out, text, n);
    out[n] = 0;
}

void record(const char* function, HWND window, LPCSTR printer, LPCSTR uiLibrary, LONG formId) {
    DialogCall c = {};
    putText(c.function, sizeof c.function, function);
    c.hadWindow = window != nullptr;
    putText(c.printer, sizeof c.printer, printer);
    putText(c.uiLibrary, sizeof c.uiLibrary, uiLibrary);
    c.formId = formId;
    std::lock_guard<std::mutex> lock(g_callsLock);
    g_calls.push_back(c);
}
}  // namespace

DWORD DialogCallCount() {
    std::lock_guard<std::mutex> lock(g_callsLock);
    return (DWORD)g_calls.size();
}

bool GetDialogCall(DWORD index, DialogCall* out) {
    std::lock_guard<std::mutex> lock(g_callsLock);
    if (!out || index >= g_calls.size())
        return false;
    *out = g_calls[index];
    return true;
}

void ResetDialogCalls() {
    std::lock_guard<std::mutex> lock(g_callsLock);
    g_calls.clear();
}

}  // namespace nvovlay

using namespace nvovlay;

int NVGetOverlayForm(NVOverlayPageInfo* info, LPCSTR callerName, LONG formNumber, LPSTR path) {
    if (!info)
        return 0;
    std::string file = FormPath(formNumber);
    // The spool side asks (with no caller name) for the file of a form it
    // is about to create: a form the engine does not hold yet goes into a
    // new ".OVC" file.
    if (file.empty() && callerName && !callerName[0] && formNumber >= 0 && !Folder().empty()) {
        char name[32];
        std::snprintf(name, sizeof name, "\\FORM%04ld.OVC", (long)formNumber);
        file = Folder() + name;
    }
    return putPath(path, file) ? 1 : 0;
}

int NVErrorForm(LONG formNumber, LPCSTR path) {
    if (Folder().empty())
        return 0;
    HANDLE log = CreateFileA((Folder() + "\\NVOVLAY.LOG").c_str(), GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    if (log == INVALID_HANDLE_VALUE)
        return 0;
    SetFilePointer(log, 0, nullptr, FILE_END);
    char line[MAX_PATH + 64];
    const int n = std::snprintf(line, sizeof line, "form %ld: %.*s\r\n", (long)formNumber, MAX_PATH,
                                path ? path : "");
    DWORD written = 0;
    const BOOL ok = WriteFile(log, line, (DWORD)n, &written, nullptr);
    CloseHandle(log);
    return ok ? 1 : 0;
}

int NVSearchForm(NVOverlayPageInfo* info, WORD, const WORD*, LONG formId, WORD* outValue, LPSTR fileName) {
    if (!info)
        return 0;
    const std::string path = FormPath(formId);
    if (!putPath(fileName, path)) {
        if (fileName)
            fileName[0] = 0;
        return 0;
    }
    if (outValue)
        *outValue = (WORD)formId;
    // Placement 2: the form goes down before the page's drawing; bits 8-15
    // tell the kind of file (1 .OVC, 2 .OVP).
    const int kind = NVFormGetFileType(path.c_str());
    return 2 | (kind << 8);
}

int NVSetDevOverlay(NVOverlayPageInfo* info, WORD, const WORD*, WORD kind, WORD selectionMode, LPCSTR name,
                    LONG formNumber, DWORD value4, DWORD, DWORD, LONG* out) {
    if (!info || !out || (kind != 1 && kind != 2))
        return 0;
    const LONG number = (name && name[0]) ? FormNumberOf(name) : formNumber;
    const std::string path = FormPath(number);
    if (path.empty())
        return 0;
    // Callers hand in room for all eleven values; every one is written so
    // that none is left as whatever the caller's buffer held.
    std::memset(out, 0, NVOVLAY_SETDEV_VALUES * sizeof(LONG));
    out[0] = number;
    out[1] = NVFormGetFileType(path.c_str());
    out[2] = kind;
    out[3] = selectionMode;
    out[4] = (LONG)value4;
    return 1;
}

int NVDriverFormService() { return Folder().empty() ? 0 : 1; }

int NVGetFormListNum() { return (int)Forms().size(); }

int NVGetFormList(HWND, DWORD, LONG lastIndex, DWORD, DWORD* outCount, DWORD* ids, char (*names)[NVOVLAY_FORM_NAME]) {
    if (!outCount || !ids || !names || lastIndex < 0)
        return 0;
    const std::vector<HeldForm> forms = Forms();
    DWORD n = 0;
    for (; n < forms.size() && LONG(n) <= lastIndex; ++n) {
        ids[n] = (DWORD)forms[n].number;
        putText(names[n], NVOVLAY_FORM_NAME, forms[n].stem.c_str());
    }
    *outCount = n;
    return 1;
}

// The dialogs have no screen here: each call is recorded, and answers as a
// user who confirms what is shown would, for a form the engine holds.
int NVFormDetailsDlg(HWND window, NVOverlayPageInfo* info, WORD, LPCSTR printer, LPCSTR uiLibrary, LPCSTR,
                     LONG* formId) {
    record("NVFormDetailsDlg", window, printer, uiLibrary, formId ? *formId : -1);
    return info && formId && !FormPath(*formId).empty() ? 1 : 0;
}

// Designing a form needs a screen: the call is recorded and ends as a user
// who cancels, with no form created and the out values untouched.
int NVCreateFormDlg(HWND window, NVOverlayPageInfo*, LPCSTR printer, LPCSTR uiLibrary, LONG* formId, WORD*, WORD*) {
    record("NVCreateFormDlg", window, printer, uiLibrary, formId ? *formId : -1);
    return 0;
}

int NVEntryFormEditDlg(HWND window, NVOverlayPageInfo* info, LPCSTR printer, LPCSTR uiLibrary, LONG* formId) {
    record("NVEntryFormEditDlg", window, printer, uiLibrary, formId ? *formId : -1);
    return info && formId && !FormPath(*formId).empty() ? 1 : 0;
}

int NVSetFormConfirm(HWND window, NVOverlayPageInfo* info, LPCSTR printer, LPCSTR uiLibrary, LONG formId, WORD) {
    record("NVSetFormConfirm", window, printer, uiLibrary, formId);
    return info && !FormPath(formId).empty() ? 1 : 0;
}
