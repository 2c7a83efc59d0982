/*
 * Serves form files kept in one folder, which ModuleEntry sets at load time from the module's own
 * path, and answers the exported form calls from what that folder holds. FormPath turns a number
 * into an existing FORMnnnn.OVC or .OVP file, and Forms scans the folder for every held form; the
 * lookup, search, set and list calls all build on these two. Each dialog call is appended to a
 * mutex-guarded list, may load the named UI library and write what it learns to DRIVER.TXT, and
 * then takes its answer from the first matching line of SCRIPT.TXT, which it consumes, or else
 * from whether the form is held. Reported errors are appended to NVOVLAY.LOG, and g_folder is read
 * by all of these without a lock.
 */
#include "engine.h"
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>

namespace nvovlay {
namespace {
// The forms folder with no trailing backslash; while it is empty every lookup finds nothing and
// every file-writing call returns 0.
std::string g_folder;

// A failed attribute query (a missing path) and a directory both give false, so only real files
// count as held forms.
bool exists(const std::string& path) {
    const DWORD a = GetFileAttributesA(path.c_str());
    return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

// Copies a path into a caller's buffer of MAX_PATH characters.
bool putPath(LPSTR out, const std::string& path) {
    // An empty path is refused too, so a failed lookup ("") fails here and the buffer is left as
    // it was; a path of exactly MAX_PATH characters has no room for its terminator and is also
    // refused.
    if (!out || path.empty() || path.size() >= MAX_PATH)
        return false;
    std::memcpy(out, path.c_str(), path.size() + 1);
    return true;
}
}  // namespace

void SetFolder(const std::string& folder) { g_folder = folder; }

// For example, C:\DRV\NVOVLAY.dll gives the folder C:\DRV\NVFORMS, and a file name with no
// separator gives .\NVFORMS. If GetModuleFileNameA fails, the folder keeps its earlier value.
void SetFolderBeside(HINSTANCE module) {
    char file[MAX_PATH] = {};
    if (!GetModuleFileNameA((HMODULE)module, file, MAX_PATH)) return;
    std::string dir = file;
    const size_t slash = dir.find_last_of("\\/");
    dir = slash == std::string::npos ? std::string(".") : dir.substr(0, slash);
    SetFolder(dir + "\\NVFORMS");
}

// Only process attach sets the folder; every reason returns TRUE, so loading never fails here.
BOOL ModuleEntry(HINSTANCE self, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH)
        SetFolderBeside(self);
    return TRUE;
}

const std::string& Folder() { return g_folder; }

// Negative numbers and an unset folder give "". Form 7 is looked for as \FORM0007.OVC, then
// \FORM0007.OVP, so the .OVC file wins when both exist; %04ld only pads, so 12345 gives
// \FORM12345.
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
    // The wildcard also matches other extensions that begin with OV; the file-type check below
    // drops those.
    HANDLE find = g_folder.empty() ? INVALID_HANDLE_VALUE : FindFirstFileA((g_folder + "\\FORM*.OV?").c_str(), &fd);
    if (find == INVALID_HANDLE_VALUE)
        return {};
    do {
        const std::string file = fd.cFileName;
        // NVFormGetFileType gives 0 for any extension other than .OVC or .OVP, so those files and
        // directories are skipped.
        if (!NVFormGetFileType(file.c_str()) || (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            continue;
        const std::string stem = file.substr(0, file.rfind('.'));
        // The stem must be FORM followed by four to nine digits: with fewer than four it cannot be
        // a name FormPath builds, and more than nine could overflow a LONG. The digit loop from
        // index 4 rejects stems such as FORMX.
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
        // Only the spelling FormPath would build matches: FORM00008 parses as 8 with the canonical
        // name FORM0008, so it is skipped. emplace keeps the first stem for a number, so
        // FORM0007.OVC and FORM0007.OVP give one entry.
        if (lstrcmpiA(stem.c_str(), canonical) == 0)
            byNumber.emplace(n, stem);
    } while (FindNextFileA(find, &fd));
    FindClose(find);
    // The map is ordered by key, which gives callers the forms by rising number.
    std::vector<HeldForm> out;
    for (const auto& [n, stem] : byNumber)
        out.push_back({n, stem});
    return out;
}

// Each call rescans the folder, and the case-blind comparison lets "form4250" find FORM4250. A
// null or unmatched name gives -1, which FormPath then turns into "".
LONG FormNumberOf(LPCSTR name) {
    if (!name)
        return -1;
    for (const HeldForm& f : Forms())
        if (lstrcmpiA(f.stem.c_str(), name) == 0)
            return f.number;
    return -1;
}

namespace {
// Every reader and writer of g_calls below holds this lock.
std::mutex g_callsLock;
std::vector<DialogCall> g_calls;

// Copies at most size - 1 characters and a terminator; a null text is "".
void putText(char* out, size_t size, LPCSTR text) {
    // strnlen never reads past size - 1, so a longer or unterminated text is cut; with size 25, at
    // most 24 characters are kept.
    const size_t n = text ? strnlen(text, size - 1) : 0;
    if (n)
        std::memcpy(out, text, n);
    out[n] = 0;
}

// The record is built before the lock is taken; the lock is held only for the push.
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

// The copy is made under the lock, so a concurrent push cannot reallocate the vector mid-copy; a
// null out or an index past the end gives false.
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

// Returns 1 only when a path was found or made and fits the caller's buffer. A held form gives its
// existing file whatever the caller name is.
int NVGetOverlayForm(NVOverlayPageInfo* info, LPCSTR callerName, LONG formNumber, LPSTR path) {
    if (!info)
        return 0;
    std::string file = FormPath(formNumber);
    // The spool side asks (with no caller name) for the file of a form it
    // is about to create: a form the engine does not hold yet goes into a
    // new ".OVC" file.
    if (file.empty() && callerName && !callerName[0] && formNumber >= 0 && !Folder().empty()) {
        // For example, formNumber 4243 gives <folder>\FORM4243.OVC; only the name is made here,
        // not the file.
        char name[32];
        std::snprintf(name, sizeof name, "\\FORM%04ld.OVC", (long)formNumber);
        file = Folder() + name;
    }
    return putPath(path, file) ? 1 : 0;
}

// OPEN_ALWAYS creates the log when it is missing, and the seek to the end keeps earlier lines.
// Share mode 0 means an open made while another handle is open fails and returns 0.
int NVErrorForm(LONG formNumber, LPCSTR path) {
    if (Folder().empty())
        return 0;
    HANDLE log = CreateFileA((Folder() + "\\NVOVLAY.LOG").c_str(), GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    if (log == INVALID_HANDLE_VALUE)
        return 0;
    SetFilePointer(log, 0, nullptr, FILE_END);
    // The path is cut at MAX_PATH characters, so the prefix, the path and CRLF fit the buffer, for
    // example "form 4242: C:\broken.ovc\r\n".
    char line[MAX_PATH + 64];
    const int n = std::snprintf(line, sizeof line, "form %ld: %.*s\r\n", (long)formNumber, MAX_PATH,
                                path ? path : "");
    DWORD written = 0;
    const BOOL ok = WriteFile(log, line, (DWORD)n, &written, nullptr);
    CloseHandle(log);
    return ok ? 1 : 0;
}

// The key and class arguments are not read. On a miss, the caller's file name is cleared when it
// is given, and 0 is returned.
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
    // For example, an .OVC form gives 2 | (1 << 8) = 0x102, and an .OVP form gives 0x202.
    return 2 | (kind << 8);
}

int NVSetDevOverlay(NVOverlayPageInfo* info, WORD, const WORD*, WORD kind, WORD selectionMode, LPCSTR name,
                    LONG formNumber, DWORD value4, DWORD, DWORD, LONG* out) {
    // Only kinds 1 and 2 are accepted, so kind 3 is refused before any lookup.
    if (!info || !out || (kind != 1 && kind != 2))
        return 0;
    // A non-empty name takes precedence over formNumber; an unknown name gives -1 and so fails at
    // the path check.
    const LONG number = (name && name[0]) ? FormNumberOf(name) : formNumber;
    const std::string path = FormPath(number);
    // On any failure, out is left exactly as the caller filled it.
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

// The service needs the forms folder to exist.
int NVDriverFormService() {
    // Needs a folder that is set and exists as a directory.
    if (Folder().empty())
        return 0;
    const DWORD a = GetFileAttributesA(Folder().c_str());
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY) ? 1 : 0;
}

// The folder is rescanned on every call.
int NVGetFormListNum() { return (int)Forms().size(); }

// lastIndex is inclusive, so lastIndex 2 asks for up to three forms, and ids and names must each
// have room for lastIndex + 1 entries. Names longer than 24 characters are cut.
int NVGetFormList(HWND, DWORD, LONG lastIndex, DWORD, DWORD* outCount, DWORD* ids, char (*names)[NVOVLAY_FORM_NAME]) {
    if (!outCount || !ids || !names || lastIndex < 0)
        return 0;
    const std::vector<HeldForm> forms = Forms();
    DWORD n = 0;
    // For example, with three forms held, lastIndex 0 writes only ids[0] and a count of 1, while
    // lastIndex 3 stops at the three held.
    for (; n < forms.size() && LONG(n) <= lastIndex; ++n) {
        ids[n] = (DWORD)forms[n].number;
        putText(names[n], NVOVLAY_FORM_NAME, forms[n].stem.c_str());
    }
    *outCount = n;
    return 1;
}

// The dialogs have no screen here. Each call is recorded and answered from
// the script file SCRIPT.TXT of the forms folder when it holds a line for
// the function ("NVCreateFormDlg 1 12 0 3": result, form id, the two form
// values; lines are used up first to last), else as a user who confirms
// what is shown would, for a form the engine holds. A call that names the
// UI library loads it and asks its five call-backs what the printer can do,
// as the real engine does to lay out its dialogs; the answers go into
// DRIVER.TXT of the forms folder.
namespace {

// result is returned to the caller as is; formId is -1 when the script line gives none; info1 and
// info2 are the create dialog's two form values.
struct Answer {
    int result;
    LONG formId;
    WORD info1, info2;
};

// Returns false, with SCRIPT.TXT unchanged, when the folder is unset, the file is missing or no
// line matches. The first word must equal the function name exactly, including case.
bool takeAnswer(const char* function, Answer* out) {
    if (Folder().empty())
        return false;
    const std::string path = Folder() + "\\SCRIPT.TXT";
    HANDLE f = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (f == INVALID_HANDLE_VALUE)
        return false;
    std::string text;
    char buf[4096];
    DWORD got = 0;
    while (ReadFile(f, buf, sizeof buf, &got, nullptr) && got)
        text.append(buf, got);
    CloseHandle(f);
    std::string kept;
    bool found = false;
    size_t at = 0;
    // Lines are split on '\n' only; a trailing '\r' stays in the line, but %s and %u stop at
    // whitespace.
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(at, end - at);
        at = end + 1;
        char name[64] = {};
        long result = 0, form = -1;
        unsigned a = 0, b = 0;
        const int n = std::sscanf(line.c_str(), "%63s %ld %ld %u %u", name, &result, &form, &a, &b);
        // "NVCreateFormDlg 1 12 0 3" gives n = 5: result 1, form 12, values 0 and 3.
        // "NVSetFormConfirm 0" gives n = 2, so the form is -1. Only the first matching line is
        // taken.
        if (!found && n >= 2 && std::strcmp(name, function) == 0) {
            *out = {int(result), n >= 3 ? LONG(form) : -1, WORD(a), WORD(b)};
            found = true;
            continue;
        }
        // When the file is rewritten, blank lines are dropped and the other lines keep their
        // order.
        if (!line.empty())
            kept += line + "\n";
    }
    if (found) {
        // The file is rewritten only when a line was taken; if this open fails, the line stays and
        // a later call answers with it again.
        HANDLE w = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (w != INVALID_HANDLE_VALUE) {
            DWORD put = 0;
            WriteFile(w, kept.data(), DWORD(kept.size()), &put, nullptr);
            CloseHandle(w);
        }
    }
    return found;
}

// The record the UI library fills as raw memory: sizes, ids and a 32-bit address of a name buffer
// owned here. The static_assert pins its 16 bytes.
struct PaperEntry {
    WORD width, length, printWidth, printLength, paperId, reserved;
    DWORD nameAddress;
};
static_assert(sizeof(PaperEntry) == 16);

// The call shapes used for the UI library's exports; an export that is missing binds as null, and
// its step is skipped.
typedef int (*CapsProc)(LPVOID, int, WORD*, WORD*);
typedef int (*SpecProc)(LPVOID, int, WORD, LPVOID);
typedef LONG (*FitProc)(const WORD*, const WORD*, int);
typedef int (*HelpProc)(LPVOID, int, LPSTR);
typedef WORD (*ServiceProc)(int, LPCSTR, LPSTR);

template <class T>
T bind(HMODULE m, const char* name) {
    return reinterpret_cast<T>(reinterpret_cast<void*>(GetProcAddress(m, name)));
}

// Two upper-case hex digits per byte: the bytes 0x0A 0xFF give "0AFF".
std::string hex(const char* p, size_t n) {
    std::string s;
    char b[4];
    for (size_t i = 0; i < n; ++i) {
        std::snprintf(b, sizeof b, "%02X", (unsigned char)p[i]);
        s += b;
    }
    return s;
}

// Writes key, then " id:widthxlength:name" for each entry; names[i] belongs to list[i], so names
// must have at least as many entries as list.
void paperLines(std::string& out, const char* key, const std::vector<PaperEntry>& list,
                const std::vector<std::vector<char>>& names) {
    out += key;
    for (size_t i = 0; i < list.size(); ++i) {
        char b[96];
        std::snprintf(b, sizeof b, " %u:%ux%u:%s", list[i].paperId, list[i].width, list[i].length, names[i].data());
        out += b;
    }
    out += "\n";
}

// Asks the UI library's call-backs about the page's model.
void askDriver(NVOverlayPageInfo* info, LPCSTR uiLibrary) {
    // Without a library name or a folder, nothing is loaded and DRIVER.TXT is not touched.
    if (!uiLibrary || !uiLibrary[0] || Folder().empty())
        return;
    HMODULE ui = LoadLibraryA(uiLibrary);
    // A failed load leaves any earlier DRIVER.TXT as it was.
    if (!ui)
        return;   // nothing learnt, nothing written
    std::string out;
    char line[512];
    {
        out = "loaded 1\n";
        char modelName[33] = {};
        if (auto caps = bind<CapsProc>(ui, "NVFormDrvSupportCapabilities")) {
            WORD nm = 0, nc = 0;
            // Mode 0 asks for the two counts; mode 1 fills arrays sized to them, each with one
            // spare slot.
            caps(nullptr, 0, &nm, &nc);
            std::vector<WORD> models(nm + 1), classes(nc + 1);
            caps(nullptr, 1, models.data(), classes.data());
            std::snprintf(line, sizeof line, "capabilities %u %u\n", nm, nc);
            out += line;
            out += "models";
            for (WORD i = 0; i < nm; ++i)
                out += " " + std::to_string(models[i]);
            out += "\nclasses";
            for (WORD i = 0; i < nc; ++i)
                out += " " + std::to_string(classes[i]);
            out += "\n";
        }
        if (auto spec = bind<SpecProc>(ui, "NVFormPrinterSpec"); spec && info) {
            WORD h[10] = {};
            // The mode-0 header sizes the mode-1 buffers: h[1] and h[2] give the paper count and
            // name length, h[3] and h[4] the same for output papers, and h[6] the dpi count.
            if (spec(nullptr, 0, info->ModelId, h)) {
                out += "spec";
                for (WORD v : h)
                    out += " " + std::to_string(v);
                out += "\n";
                std::vector<PaperEntry> papers(h[1]), outPapers(h[3]);
                std::vector<std::vector<char>> names(h[1], std::vector<char>(h[2] + 1)),
                    outNames(h[3], std::vector<char>(h[4] + 1));
                // Each entry carries the 32-bit form of its own name buffer's address, so the
                // library writes each name into memory held here; every address is released
                // further down.
                for (size_t i = 0; i < papers.size(); ++i)
                    papers[i].nameAddress = delvo::AddressToDword(names[i].data());
                for (size_t i = 0; i < outPapers.size(); ++i)
                    outPapers[i].nameAddress = delvo::AddressToDword(outNames[i].data());
                WORD orient[2], one[1], layouts[3], zmax[1], zmin[1], eight[1], classes[16] = {};
                std::vector<WORD> dpi(h[6] + 1);
                char model[33] = {};
                // The eleven slots go to the library in this fixed order; mode 1 writes through
                // each pointer.
                void* slots[11] = {orient, papers.data(), one, layouts, zmax, zmin, outPapers.data(), dpi.data(),
                                   eight, model, classes};
                if (spec(nullptr, 1, info->ModelId, slots)) {
                    // The model name is kept for the NVFormService calls below; it stays empty
                    // when the spec export is missing or fails.
                    std::memcpy(modelName, model, sizeof modelName);
                    std::snprintf(line, sizeof line, "zoom %u %u\nmodel %s\n", zmax[0], zmin[0], model);
                    out += line;
                    out += "dpi";
                    for (WORD i = 0; i < h[6]; ++i)
                        out += " " + std::to_string(dpi[i]);
                    out += "\n";
                    paperLines(out, "papers", papers, names);
                    paperLines(out, "output-papers", outPapers, outNames);
                }
                // Every converted address is released, whether or not mode 1 succeeded.
                for (auto* list : {&papers, &outPapers})
                    for (PaperEntry& e : *list)
                        delvo::ReleaseAddressDword(delvo::DwordToAddress(e.nameAddress));
            }
        }
        if (auto fit = bind<FitProc>(ui, "NVFormFitMagnification"); fit && info) {
            const WORD* doc = &info->DocPaper.Width;
            const WORD* outp = &info->OutPaper.Width;
            // The 32-bit answer is logged as its low and high 16-bit halves.
            const LONG r = fit(doc, outp, 0);
            std::snprintf(line, sizeof line, "fit %ld %ld\n", long(r & 0xFFFF), long((r >> 16) & 0xFFFF));
            out += line;
        }
        if (auto help = bind<HelpProc>(ui, "NVFormHelpFile")) {
            // Asks for help file 1, then 0, each into a fresh zeroed buffer.
            for (int which : {1, 0}) {
                char name[64] = {};
                help(nullptr, which, name);
                std::snprintf(line, sizeof line, "help %d %s\n", which, name);
                out += line;
            }
        }
        if (auto service = bind<ServiceProc>(ui, "NVFormService")) {
            const char* model = modelName;
            std::snprintf(line, sizeof line, "service0 %u\n", service(0, model, nullptr));
            out += line;
            // The face to ask for, when FACE.TXT names one.
            HANDLE f = CreateFileA((Folder() + "\\FACE.TXT").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                   OPEN_EXISTING, 0, nullptr);
            if (f != INVALID_HANDLE_VALUE) {
                char buffer[108] = {};
                DWORD got = 0;
                ReadFile(f, buffer, 107, &got, nullptr);
                CloseHandle(f);
                // Line breaks become terminators, so only the first line of FACE.TXT is passed as
                // the face.
                for (DWORD i = 0; i < got; ++i)
                    if (buffer[i] == '\r' || buffer[i] == '\n')
                        buffer[i] = 0;
                // The returned count is used as the number of buffer bytes written out in hex.
                const WORD n = service(1, model, buffer);
                std::snprintf(line, sizeof line, "service1 %u %s\n", n, hex(buffer, n).c_str());
                out += line;
            }
        }
        // The library is freed before the file is written; everything it returned is already
        // copied into out.
        FreeLibrary(ui);
    }
    // DRIVER.TXT is replaced on every call that loaded a library.
    HANDLE w = CreateFileA((Folder() + "\\DRIVER.TXT").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (w != INVALID_HANDLE_VALUE) {
        DWORD put = 0;
        WriteFile(w, out.data(), DWORD(out.size()), &put, nullptr);
        CloseHandle(w);
    }
}

}  // namespace

// The call is recorded, the library probed, then the script read. A script answer is returned as
// is, and *formId changes only for result 1 with a non-negative id. With no script line, the
// result is 1 when the form in *formId is held.
int NVFormDetailsDlg(HWND window, NVOverlayPageInfo* info, WORD, LPCSTR printer, LPCSTR uiLibrary, LPCSTR,
                     LONG* formId) {
    record("NVFormDetailsDlg", window, printer, uiLibrary, formId ? *formId : -1);
    askDriver(info, uiLibrary);
    Answer a;
    if (takeAnswer("NVFormDetailsDlg", &a)) {
        if (a.result == 1 && formId && a.formId >= 0)
            *formId = a.formId;
        return a.result;
    }
    return info && formId && !FormPath(*formId).empty() ? 1 : 0;
}

// Without a script line, designing a form ends as a user who cancels, with
// no form created and the out values untouched. A scripted creation writes
// an empty ".OVC" file for the new form, as the real engine stores what the
// user drew.
int NVCreateFormDlg(HWND window, NVOverlayPageInfo* info, LPCSTR printer, LPCSTR uiLibrary, LONG* formId,
                    WORD* info1, WORD* info2) {
    // The call is recorded before any argument is checked, so a null formId is logged as -1.
    record("NVCreateFormDlg", window, printer, uiLibrary, formId ? *formId : -1);
    askDriver(info, uiLibrary);
    Answer a;
    // A missing line, a result other than 1, a null info or formId, or a negative scripted id all
    // give 0 with every out value untouched.
    if (!takeAnswer("NVCreateFormDlg", &a) || a.result != 1 || !info || !formId || a.formId < 0)
        return 0;
    // A file is made only when neither kind exists; CREATE_NEW fails if one appears meanwhile, and
    // then 0 is returned with nothing written back.
    if (FormPath(a.formId).empty()) {
        char name[32];
        std::snprintf(name, sizeof name, "\\FORM%04ld.OVC", (long)a.formId);
        HANDLE f = CreateFileA((Folder() + name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
        if (f == INVALID_HANDLE_VALUE)
            return 0;
        CloseHandle(f);
    }
    *formId = a.formId;
    if (info1)
        *info1 = a.info1;
    if (info2)
        *info2 = a.info2;
    return 1;
}

// Same answering rules as NVFormDetailsDlg: a script answer first, else whether *formId is held.
int NVEntryFormEditDlg(HWND window, NVOverlayPageInfo* info, LPCSTR printer, LPCSTR uiLibrary, LONG* formId) {
    record("NVEntryFormEditDlg", window, printer, uiLibrary, formId ? *formId : -1);
    askDriver(info, uiLibrary);
    Answer a;
    if (takeAnswer("NVEntryFormEditDlg", &a)) {
        if (a.result == 1 && formId && a.formId >= 0)
            *formId = a.formId;
        return a.result;
    }
    return info && formId && !FormPath(*formId).empty() ? 1 : 0;
}

// With a script line, the result is 1 only when it says 1 and info is given; otherwise it is 1
// when formId is held.
int NVSetFormConfirm(HWND window, NVOverlayPageInfo* info, LPCSTR printer, LPCSTR uiLibrary, LONG formId, WORD) {
    record("NVSetFormConfirm", window, printer, uiLibrary, formId);
    askDriver(info, uiLibrary);
    Answer a;
    if (takeAnswer("NVSetFormConfirm", &a))
        return a.result == 1 && info ? 1 : 0;
    return info && !FormPath(formId).empty() ? 1 : 0;
}
