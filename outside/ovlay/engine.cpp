#include "engine.h"
#include <cstdio>
#include <cstring>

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

LONG FormNumberOf(LPCSTR name) {
    if (!name || g_folder.empty())
        return -1;
    WIN32_FIND_DATAA fd;
    HANDLE find = FindFirstFileA((g_folder + "\\FORM*.OV?").c_str(), &fd);
    if (find == INVALID_HANDLE_VALUE)
        return -1;
    LONG found = -1;
    do {
        std::string file = fd.cFileName;
        const size_t dot = file.rfind('.');
        const std::string stem = file.substr(0, dot);
        if (lstrcmpiA(stem.c_str(), name) == 0 && stem.size() > 4) {
            char* end = nullptr;
            const long n = std::strtol(stem.c_str() + 4, &end, 10);
            if (end && *end == 0 && n >= 0)
                found = n;
        }
    } while (found < 0 && FindNextFileA(find, &fd));
    FindClose(find);
    return found;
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

int NVSetDevOverlay(NVOverlayPageInfo* info, WORD, const WORD*, WORD kind, WORD, LPCSTR name, LONG formNumber,
                    DWORD, DWORD, DWORD, LONG* outFormNumber) {
    if (!info || !outFormNumber || (kind != 1 && kind != 2))
        return 0;
    const LONG number = (name && name[0]) ? FormNumberOf(name) : formNumber;
    if (FormPath(number).empty())
        return 0;
    *outFormNumber = number;
    return 1;
}
