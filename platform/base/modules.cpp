// Module loading over each library's module table, and resources over the
// same table. A module is a .dll file of the driver directory (an ELF shared
// object that defines DelvoGetModuleTable), a table registered in-process,
// or a table linked into the program itself.
#include <dirent.h>
#include <dlfcn.h>
#include <limits.h>
#include <stdlib.h>
#include <unistd.h>
#include <algorithm>
#include <atomic>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <vector>
#include "delvo/platform_config.h"
#include "delvo/testhooks.h"
#include "internal.h"


namespace {
using namespace delvo::base;

// Module handles count up and are not reused while there are numbers left,
// so a stale handle never names a newer module.
ULONG_PTR NextHandle() {
    // Starts at 0x10000000 and steps by 0x1000, so every handle is a multiple of 0x1000. Once the
    // counter reaches 0xFFFFF000 it restarts, handing out 0x10000000 and then 0x10001000.
    static std::atomic<ULONG_PTR> next{0x10000000};
    ULONG_PTR h = next.fetch_add(0x1000);
    if (h >= 0xFFFFF000u) {
        next = 0x10001000;
        h = 0x10000000;
    }
    return h;
}

struct Module {
    std::string key;    // normalised file name: lower case, with extension
    std::string path;   // the Linux file, empty for in-process tables
    // The dlopen handle of a loaded file. It is null for the program and for in-process tables, so
    // dlsym lookups and dlclose apply only to loaded files.
    void* dl = nullptr;
    const DelvoModuleTable* table = nullptr;
    // Counts loads, and FreeLibrary unloads at 0; permanent modules ignore it.
    int refs = 0;
    bool permanent = false;  // the program, or a table linked into it
    // The module's handle: a number below 2^32 in every build, so that a
    // handle kept in a 32-bit field of a record still names the module.
    ULONG_PTR handle = NextHandle();
    // RT_STRING blocks made from the table's strings, by block id.
    std::map<WORD, std::pair<DelvoResource, std::vector<WCHAR>>> stringBlocks;
};

// The loader's state lives until the process ends: modules may still be
// freed while static objects are being destroyed.
struct Loader {
    // Recursive because entry points run with it held and may call back into these functions on
    // the same thread.
    std::recursive_mutex mutex;
    // Modules in load order, the program first once it exists; lookups scan the list linearly.
    std::vector<Module*> modules;
    // Tables by normalised name, which Load consults before any file.
    std::map<std::string, const DelvoModuleTable*> registered;
    // Names DelvoFailModuleLoad makes fail; checked even before an already loaded module is
    // reused.
    std::set<std::string> failingLoads;
    std::map<std::string, std::set<std::string>> removedExports;  // key -> names / "#ordinal"
};
Loader& L() {
    static Loader* loader = new Loader;
    return *loader;
}

// The loader's name of a file: lower case, ".dll" when it has no extension.
std::string Normalise(std::string_view name) {
    std::string base = Lower(BaseName(name));
    // A trailing dot means no extension, so "foo." becomes "foo", while "Foo" becomes "foo.dll"
    // and "Foo.DRV" becomes "foo.drv".
    if (!base.empty() && base.back() == '.') base.pop_back();
    else if (base.find('.') == std::string::npos) base += ".dll";
    return base;
}

// Any backslash, slash or colon makes the name a path rather than a bare module name.
bool HasFolder(std::string_view name) { return name.find_first_of("\\/:") != std::string_view::npos; }

Module* FindByKey(const std::string& key) {
    for (Module* m : L().modules)
        if (m->key == key) return m;
    return nullptr;
}

Module* FindByPath(const std::string& path) {
    // Tables without a file have an empty path and never match.
    for (Module* m : L().modules)
        if (!m->path.empty() && m->path == path) return m;
    return nullptr;
}


std::string ProgramPath() {
    char buf[PATH_MAX];
    // readlink does not terminate the text, so its returned length bounds the string; on failure
    // the path is empty.
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    return n > 0 ? std::string(buf, size_t(n)) : std::string();
}

Module* ProgramModule() {
    // Built on first use and never unloaded. Its table comes from a DelvoGetModuleTable the
    // program exports, if there is one, and the dlopen(nullptr) handle is only used for that
    // lookup.
    static Module* program = [] {
        auto* m = new Module;
        m->path = ProgramPath();
        m->key = Normalise(m->path);
        m->permanent = true;
        m->refs = 1;
        if (void* self = dlopen(nullptr, RTLD_NOW)) {
            if (auto get = reinterpret_cast<const DelvoModuleTable* (*)()>(dlsym(self, "DelvoGetModuleTable")))
                m->table = get();
        }
        L().modules.push_back(m);
        return m;
    }();
    return program;
}

HMODULE HandleOf(const Module* m) { return m ? reinterpret_cast<HMODULE>(m->handle) : nullptr; }

// The module a handle names; NULL names the program.
Module* FromHandle(HMODULE h) {
    if (!h) return ProgramModule();
    // Makes sure the program is in the list before the scan.
    ProgramModule();
    for (Module* m : L().modules)
        if (HandleOf(m) == h) return m;
    return nullptr;
}

// Finds a file of the driver directory whose name matches case-insensitively.
std::string SearchDriverDirectory(const std::string& key) {
    std::string dir = delvo::config::DriverDirectory();
    std::string found;
    if (DIR* d = opendir(dir.c_str())) {
        while (struct dirent* e = readdir(d)) {
            // The first entry whose lower-cased name equals the key wins, in readdir order.
            if (Lower(e->d_name) == key) {
                found = dir + "/" + e->d_name;
                break;
            }
        }
        closedir(d);
    }
    return found;
}

// Calls the entry with DLL_PROCESS_ATTACH; on refusal the module goes again.
HMODULE Attach(Module* m) {
    // Listed before the entry runs, so the module can be found during DLL_PROCESS_ATTACH.
    L().modules.push_back(m);
    if (m->table && m->table->entry &&
        !m->table->entry(HandleOf(m), DLL_PROCESS_ATTACH, nullptr)) {
        // A refused attach gets no DLL_PROCESS_DETACH, and its handle number is not handed out
        // again.
        L().modules.erase(std::find(L().modules.begin(), L().modules.end(), m));
        if (m->dl) dlclose(m->dl);
        delete m;
        SetLastError(ERROR_DLL_INIT_FAILED);
        return nullptr;
    }
    return HandleOf(m);
}

HMODULE Load(const std::string& name) {
    if (name.empty()) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    std::lock_guard l(L().mutex);
    ProgramModule();
    std::string key = Normalise(name);
    // The test hook wins even over modules already loaded.
    if (L().failingLoads.count(key)) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    auto reg = L().registered.find(key);
    // A registered name or a bare name reuses a loaded module with the same key, while a path only
    // does so through the file check below. Loading "foo" twice gives one module with refs 2,
    // which takes two FreeLibrary calls to unload.
    if (reg != L().registered.end() || !HasFolder(name)) {
        if (Module* m = FindByKey(key)) {
            if (!m->permanent) ++m->refs;
            return HandleOf(m);
        }
    }
    // A registered table beats any file of the same name and gets no path.
    if (reg != L().registered.end()) {
        auto* m = new Module;
        m->key = key;
        m->table = reg->second;
        m->refs = 1;
        return Attach(m);
    }
    std::string file;
    if (HasFolder(name)) {
        std::string n = name;
        // A path without an extension gets ".dll", as Normalise does.
        if (BaseName(n).find('.') == std::string::npos) n += ".dll";
        file = delvo::config::ToLinuxPath(n);
        // A path must name an existing file once mapped to Linux; bare names are searched only in
        // the driver directory.
        if (access(file.c_str(), F_OK) != 0) file.clear();
    } else {
        file = SearchDriverDirectory(key);
    }
    if (file.empty()) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    char real[PATH_MAX];
    // Resolving the real path lets two spellings of one file share a module; if resolving fails,
    // the unresolved path is kept.
    if (realpath(file.c_str(), real)) file = real;
    if (Module* m = FindByPath(file)) {
        ++m->refs;
        return HandleOf(m);
    }
    // RTLD_LOCAL keeps this library's symbols from being used to resolve libraries loaded later.
    void* dl = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!dl) {
        // The file is there but is no loadable library (or lacks one it needs).
        SetLastError(ERROR_BAD_EXE_FORMAT);
        return nullptr;
    }
    auto* m = new Module;
    // The key comes from the requested name, so later bare-name lookups by that name find this
    // module.
    m->key = key;
    m->path = file;
    m->dl = dl;
    m->refs = 1;
    // Without DelvoGetModuleTable the module has no table, so only dlsym can find its exports and
    // it has no entry point or resources.
    if (auto get = reinterpret_cast<const DelvoModuleTable* (*)()>(dlsym(dl, "DelvoGetModuleTable")))
        m->table = get();
    return Attach(m);
}

std::string ExportKey(LPCSTR proc) {
    // Ordinal 12 becomes "#12", the same form DelvoRemoveExport stores.
    return IS_INTRESOURCE(proc) ? "#" + std::to_string(LOWORD(proc)) : std::string(proc);
}

// ---- resources ----------------------------------------------------------

// Resource ids: a number (MAKEINTRESOURCE or "#123") or a name compared
// without regard to case.
struct ResId {
    bool isNumber;
    WORD number;
    std::string name;
};

ResId MakeId(LPCSTR p) {
    if (IS_INTRESOURCE(p)) return {true, LOWORD(p), {}};
    // "#123" reads as the number 123; strtoul stops at the first non-digit, so "#12a" gives 12.
    if (p[0] == '#') return {true, WORD(strtoul(p + 1, nullptr, 10)), {}};
    return {false, 0, Lower(p)};
}

bool Matches(LPCSTR entry, const ResId& id) {
    ResId e = MakeId(entry);
    // A number never matches a name, so "#6" and MAKEINTRESOURCE(6) match each other but neither
    // matches "6".
    return e.isNumber == id.isNumber && (e.isNumber ? e.number == id.number : e.name == id.name);
}

const DelvoResource* StringBlock(Module* m, WORD block) {
    auto it = m->stringBlocks.find(block);
    if (it != m->stringBlocks.end()) return &it->second.first;
    // Block ids start at 1, so block 0 holds no strings.
    if (!m->table || block == 0) return nullptr;
    // Block n holds ids (n-1)*16 through (n-1)*16+15, so block 2 covers 16 to 31 and id 20 goes to
    // slot 4. A later table entry with the same id replaces an earlier one.
    UINT first = UINT(block - 1) * 16;
    const WCHAR* texts[16] = {};
    bool any = false;
    for (DWORD i = 0; i < m->table->stringCount; ++i) {
        const DelvoString& s = m->table->strings[i];
        if (s.id >= first && s.id < first + 16 && s.text) {
            texts[s.id - first] = s.text;
            any = true;
        }
    }
    // A block with no strings at all is never built, so Find reports it missing.
    if (!any) return nullptr;
    std::vector<WCHAR> data;
    // Each of the 16 slots is a length followed by that many characters, with no terminator, and
    // missing strings have length 0. A block holding only id 17 = "Hi" is 0, 2, 'H', 'i' and then
    // fourteen 0s: 18 WCHARs, or 36 bytes.
    for (const WCHAR* t : texts) {
        size_t n = 0;
        while (t && t[n]) ++n;
        data.push_back(WCHAR(n));
        data.insert(data.end(), t, t + n);
    }
    // Cached per block. The map node and the moved vector's buffer stay in place, so the returned
    // pointer lasts as long as the module.
    auto& slot = m->stringBlocks[block];
    slot.second = std::move(data);
    slot.first = DelvoResource{MAKEINTRESOURCEA(6), MAKEINTRESOURCEA(block), slot.second.data(),
                               DWORD(slot.second.size() * sizeof(WCHAR))};
    return &slot.first;
}

HRSRC Find(HMODULE h, LPCSTR name, LPCSTR type) {
    if (!name || !type) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    std::lock_guard l(L().mutex);
    Module* m = FromHandle(h);
    if (!m) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    ResId t = MakeId(type), n = MakeId(name);
    bool typeSeen = false;
    if (m->table) {
        for (DWORD i = 0; i < m->table->resourceCount; ++i) {
            const DelvoResource& r = m->table->resources[i];
            if (!Matches(r.type, t)) continue;
            typeSeen = true;
            // The HRSRC is the table entry's own address.
            if (Matches(r.name, n)) return reinterpret_cast<HRSRC>(const_cast<DelvoResource*>(&r));
        }
    }
    // Table entries are tried first, so an RT_STRING resource in the table overrides the block
    // built from strings. Only numeric type 6 with a numeric name reaches this point.
    if (t.isNumber && t.number == 6 && n.isNumber) {
        if (const DelvoResource* r = StringBlock(m, n.number))
            return reinterpret_cast<HRSRC>(const_cast<DelvoResource*>(r));
        // A table with any strings counts as having the type, so a missing block reports a missing
        // name.
        typeSeen = typeSeen || (m->table && m->table->stringCount);
    }
    SetLastError(typeSeen ? ERROR_RESOURCE_NAME_NOT_FOUND : ERROR_RESOURCE_TYPE_NOT_FOUND);
    return nullptr;
}

// The characters of string `id` inside its RT_STRING block.
bool FindString(HINSTANCE h, UINT id, const WCHAR** text, int* len) {
    // String 20, for example, is in block 2 at position 4.
    HRSRC r = Find(h, MAKEINTRESOURCEA(id / 16 + 1), MAKEINTRESOURCEA(6));
    if (!r) return false;
    auto* res = reinterpret_cast<const DelvoResource*>(r);
    const WCHAR* p = static_cast<const WCHAR*>(res->data);
    const WCHAR* end = p + res->size / sizeof(WCHAR);
    // Skips id % 16 entries, each one its length plus one; running past the end fails.
    for (UINT i = 0; i < id % 16; ++i) {
        if (p >= end) return false;
        p += 1 + *p;
    }
    // The entry must lie inside the block, and a length of 0 counts as no string.
    if (p >= end || p + 1 + *p > end || *p == 0) return false;
    *text = p + 1;
    *len = *p;
    return true;
}

std::string NarrowName(LPCWSTR p) {
    // Integer ids give an empty string; FindResourceW passes those pointers on unchanged.
    if (IS_INTRESOURCE(p)) return {};
    return WideToAnsi(p);
}

}  // namespace

void DelvoResetModuleHooks() {
    std::lock_guard l(L().mutex);
    // Registrations stay; only the failing loads and removed exports are cleared.
    L().failingLoads.clear();
    L().removedExports.clear();
}

WINBASEAPI void DelvoFailModuleLoad(LPCSTR fileName, BOOL fails) {
    std::lock_guard l(L().mutex);
    // Keys are normalised, so "Foo" and "foo.dll" name the same module.
    if (fails) L().failingLoads.insert(Normalise(fileName));
    else L().failingLoads.erase(Normalise(fileName));
}

WINBASEAPI void DelvoRemoveExport(LPCSTR fileName, LPCSTR procName) {
    std::lock_guard l(L().mutex);
    // Applies to the key whether or not the module is loaded. A name and its ordinal are hidden
    // separately.
    L().removedExports[Normalise(fileName)].insert(ExportKey(procName));
}

WINBASEAPI void DelvoRegisterModule(LPCSTR fileName, const DelvoModuleTable* table) {
    std::lock_guard l(L().mutex);
    // A null table unregisters the name; modules already loaded from the table stay.
    if (table) L().registered[Normalise(fileName)] = table;
    else L().registered.erase(Normalise(fileName));
}

WINBASEAPI HMODULE DelvoModuleFromTable(LPCSTR fileName, const DelvoModuleTable* table) {
    std::lock_guard l(L().mutex);
    ProgramModule();
    std::string key = Normalise(fileName);
    // The same key and table give back the same permanent module. Its entry point is never called,
    // and FreeLibrary never unloads it.
    for (Module* m : L().modules)
        if (m->permanent && m->key == key && m->table == table) return HandleOf(m);
    auto* m = new Module;
    m->key = key;
    m->table = table;
    m->permanent = true;
    m->refs = 1;
    L().modules.push_back(m);
    return HandleOf(m);
}

WINBASEAPI HMODULE WINAPI LoadLibraryA(LPCSTR lpLibFileName) {
    if (!lpLibFileName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return Load(lpLibFileName);
}

WINBASEAPI HMODULE WINAPI LoadLibraryW(LPCWSTR lpLibFileName) {
    if (!lpLibFileName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return Load(WideToAnsi(lpLibFileName));
}

WINBASEAPI BOOL WINAPI FreeLibrary(HMODULE hLibModule) {
    std::lock_guard l(L().mutex);
    // Unlike the lookups, NULL does not name the program here.
    if (!hLibModule) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    Module* m = FromHandle(hLibModule);
    if (!m) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // Permanent modules always report success and stay loaded.
    if (m->permanent || --m->refs > 0) return TRUE;
    // Removed from the list before DLL_PROCESS_DETACH, so the module cannot be found during
    // detach; the entry's result is ignored.
    L().modules.erase(std::find(L().modules.begin(), L().modules.end(), m));
    if (m->table && m->table->entry) m->table->entry(HandleOf(m), DLL_PROCESS_DETACH, nullptr);
    if (m->dl) dlclose(m->dl);
    delete m;
    return TRUE;
}

WINBASEAPI FARPROC WINAPI GetProcAddress(HMODULE hModule, LPCSTR lpProcName) {
    std::lock_guard l(L().mutex);
    Module* m = FromHandle(hModule);
    if (!m) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    if (!lpProcName) {
        SetLastError(ERROR_PROC_NOT_FOUND);
        return nullptr;
    }
    // Removed exports are checked first, hiding both table exports and dlsym symbols.
    auto removed = L().removedExports.find(m->key);
    if (removed != L().removedExports.end() && removed->second.count(ExportKey(lpProcName))) {
        SetLastError(ERROR_PROC_NOT_FOUND);
        return nullptr;
    }
    bool byOrdinal = IS_INTRESOURCE(lpProcName);
    if (m->table) {
        for (DWORD i = 0; i < m->table->exportCount; ++i) {
            const DelvoExport& e = m->table->exports[i];
            // Table entries with ordinal 0 or no name are skipped for that kind of lookup.
            if (byOrdinal ? (e.ordinal && e.ordinal == LOWORD(lpProcName)) : (e.name && !strcmp(e.name, lpProcName)))
                return e.proc;
        }
    }
    // Only loaded files get a dlsym fallback, and only by name, so the program's exports come from
    // its table alone.
    if (!byOrdinal && m->dl) {
        if (void* p = dlsym(m->dl, lpProcName)) return reinterpret_cast<FARPROC>(p);
    }
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
}

WINBASEAPI HMODULE WINAPI GetModuleHandleA(LPCSTR lpModuleName) {
    std::lock_guard l(L().mutex);
    if (!lpModuleName) return HandleOf(ProgramModule());
    ProgramModule();
    Module* m = nullptr;
    // A path matches only a module loaded from that file, resolved as Load does, so the file must
    // exist. No lookup here changes reference counts.
    if (HasFolder(lpModuleName)) {
        std::string file = delvo::config::ToLinuxPath(lpModuleName);
        char real[PATH_MAX];
        if (realpath(file.c_str(), real)) m = FindByPath(real);
    } else {
        m = FindByKey(Normalise(lpModuleName));
    }
    if (!m) SetLastError(ERROR_MOD_NOT_FOUND);
    return HandleOf(m);
}

WINBASEAPI HMODULE WINAPI GetModuleHandleW(LPCWSTR lpModuleName) {
    if (!lpModuleName) return GetModuleHandleA(nullptr);
    return GetModuleHandleA(WideToAnsi(lpModuleName).c_str());
}

// The running program's path as GetModuleFileName(NULL) tells it, when a
// test has set one (DelvoSetProgramPath).
static std::string& ProgramPathOverride() {
    static std::string path;
    return path;
}

WINBASEAPI void DelvoSetProgramPath(LPCSTR windowsPath) {
    std::lock_guard l(L().mutex);
    ProgramPathOverride() = windowsPath ? windowsPath : "";
}

// The module's file as a Windows path: its folder under a mapped drive, or
// the Linux path with backslashes.
static bool ModuleFileName(HMODULE h, std::string& out) {
    std::lock_guard l(L().mutex);
    // The override applies only to the program's NULL handle.
    if (!h && !ProgramPathOverride().empty()) {
        out = ProgramPathOverride();
        return true;
    }
    Module* m = FromHandle(h);
    if (!m) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return false;
    }
    // Tables without a file get a path in the driver directory, built from their key.
    std::string path = m->path.empty() ? delvo::config::DriverDirectory() + "/" + m->key : m->path;
    out = delvo::config::ToWindowsPath(path);
    return true;
}

// Too small a buffer gets the name cut to nSize-1 characters, the size as
// result and error 122.
template <class C, class S>
static DWORD CopyCut(const S& text, C* buf, DWORD nSize) {
    // A null or zero-sized buffer gets nothing written.
    if (!buf || nSize == 0) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    // For "C:\a.dll" (8 characters) and nSize 5, four characters and a NUL are written and 5 is
    // returned. With nSize 9, all 8 fit and 8 is returned.
    if (text.size() + 1 > nSize) {
        std::copy(text.begin(), text.begin() + (nSize - 1), buf);
        buf[nSize - 1] = 0;
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return nSize;
    }
    std::copy(text.begin(), text.end(), buf);
    buf[text.size()] = 0;
    return DWORD(text.size());
}

WINBASEAPI DWORD WINAPI GetModuleFileNameA(HMODULE hModule, LPSTR lpFilename, DWORD nSize) {
    std::string name;
    if (!ModuleFileName(hModule, name)) return 0;
    return CopyCut(name, lpFilename, nSize);
}

WINBASEAPI DWORD WINAPI GetModuleFileNameW(HMODULE hModule, LPWSTR lpFilename, DWORD nSize) {
    std::string name;
    if (!ModuleFileName(hModule, name)) return 0;
    // The whole name is converted first, then cut in wide characters.
    return CopyCut(AnsiToWide(name.c_str()), lpFilename, nSize);
}

// There are no thread notifications to turn off, so this always returns TRUE.
WINBASEAPI BOOL WINAPI DisableThreadLibraryCalls(HMODULE hLibModule) { return TRUE; }

// ---- resources ------------------------------------------------------------

WINBASEAPI HRSRC WINAPI FindResourceA(HMODULE hModule, LPCSTR lpName, LPCSTR lpType) {
    return Find(hModule, lpName, lpType);
}

WINBASEAPI HRSRC WINAPI FindResourceW(HMODULE hModule, LPCWSTR lpName, LPCWSTR lpType) {
    if (!lpName || !lpType) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    std::string name = NarrowName(lpName), type = NarrowName(lpType);
    // Integer ids pass through as they are; strings use the narrowed copies, which live until Find
    // returns.
    return Find(hModule, IS_INTRESOURCE(lpName) ? reinterpret_cast<LPCSTR>(lpName) : name.c_str(),
                IS_INTRESOURCE(lpType) ? reinterpret_cast<LPCSTR>(lpType) : type.c_str());
}

WINBASEAPI HGLOBAL WINAPI LoadResource(HMODULE hModule, HRSRC hResInfo) {
    if (!hResInfo) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    auto* r = reinterpret_cast<const DelvoResource*>(hResInfo);
    // An empty resource still loads; its size tells the caller it is empty.
    static const char kEmpty[1] = {};
    // The resource data is handed out in place without copying, and the module handle is not used.
    return const_cast<void*>(r->data ? r->data : kEmpty);
}

WINBASEAPI DWORD WINAPI SizeofResource(HMODULE hModule, HRSRC hResInfo) {
    if (!hResInfo) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    // The size comes from the table entry or the built string block; it is 0 for an empty
    // resource.
    return reinterpret_cast<const DelvoResource*>(hResInfo)->size;
}

// The data is already in memory, so locking just returns it.
WINBASEAPI LPVOID WINAPI LockResource(HGLOBAL hResData) { return hResData; }
// There is nothing to free, so this always returns FALSE.
WINBASEAPI BOOL WINAPI FreeResource(HGLOBAL hResData) { return FALSE; }

WINBASEAPI int WINAPI LoadStringW(HINSTANCE hInstance, UINT uID, LPWSTR lpBuffer, int cchBufferMax) {
    if (!lpBuffer) return 0;
    const WCHAR* text = nullptr;
    int len = 0;
    if (!FindString(hInstance, uID, &text, &len)) {
        // A missing string leaves an empty buffer when there is room for one character.
        if (cchBufferMax > 0) lpBuffer[0] = 0;
        return 0;
    }
    if (cchBufferMax == 0) {
        // The caller gets a read-only pointer to the (unterminated) text.
        *reinterpret_cast<const WCHAR**>(lpBuffer) = text;
        return len;
    }
    // The cut leaves room for the terminator, and the result is the count copied rather than the
    // full length.
    int n = std::min(len, cchBufferMax - 1);
    std::copy(text, text + n, lpBuffer);
    lpBuffer[n] = 0;
    return n;
}

WINBASEAPI int WINAPI LoadStringA(HINSTANCE hInstance, UINT uID, LPSTR lpBuffer, int cchBufferMax) {
    if (!lpBuffer || cchBufferMax <= 0) return 0;
    const WCHAR* text = nullptr;
    int len = 0;
    if (!FindString(hInstance, uID, &text, &len)) {
        lpBuffer[0] = 0;
        return 0;
    }
    // The counted text has no terminator, so it is copied into its own string first.
    std::u16string w(text, size_t(len));
    std::string a = WideToAnsi(w.c_str());
    size_t n = std::min(a.size(), size_t(cchBufferMax - 1));
    // Never leave half of a double-byte character at the cut.
    if (n < a.size()) {
        size_t i = 0;
        // Walks whole characters up to the cut. With n = 3 and two double-byte characters, the
        // walk stops at 2 and 2 bytes are copied.
        while (i < n) {
            size_t step = IsDBCSLeadByte(BYTE(a[i])) ? 2 : 1;
            if (i + step > n) break;
            i += step;
        }
        n = i;
    }
    memcpy(lpBuffer, a.data(), n);
    lpBuffer[n] = 0;
    return int(n);
}
