// The engine's kernel services for kernel-mode drivers (win/engkernel.h), and
// the NT 4.0 spooler's binding of a job to its user-mode spool side.
#include <windows.h>
#include <dlfcn.h>

#include "win/spool.h"
#include "win/engkernel.h"
#include "win/winddi.h"

#include "engine_internal.h"

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace {

// ---- pool ----------------------------------------------------------------------

struct Block {
    // Bytes requested; the usage queries sum this.
    ULONG size;
    // Stored with the block; nothing in this file reads it.
    ULONG tag;
    const void* image;  // base of the image that allocated it
    HDEV device;        // the device instance it was allocated for, or none
};

// Every allocation lives in blocks, keyed by the address returned; the lock guards all the fields.
struct Pool {
    std::mutex lock;
    std::map<void*, Block> blocks;
    // -1 means no injected failure. With n >= 0, n more allocations succeed and the next fails,
    // then the countdown resets. For example, 2 lets two through and fails the third.
    LONG failAfter = -1;
    // Counts blocks that were still allocated when their device ended. It only ever grows.
    ULONG leftByDevices = 0;
};

// Per thread, so each thread's allocations are counted to the device that thread is currently
// serving.
thread_local HDEV t_poolDevice = nullptr;

Pool& P() {
    static Pool* p = new Pool;  // lives for the process: images free into it at exit
    return *p;
}

// Resolves an address to the load base of the shared object containing it. A null or unresolvable
// address gives null.
const void* ImageOf(const void* address) {
    Dl_info info{};
    if (address && dladdr(address, &info) && info.dli_fbase) return info.dli_fbase;
    return nullptr;
}

// ---- spool-side binding -------------------------------------------------------

typedef LPVOID (*PFN_SplStartDoc)(HANDLE, DWORD);
typedef BOOL (*PFN_SplHandle)(LPVOID);
typedef BOOL (*PFN_SplWrite)(LPVOID, LPVOID, DWORD, LPDWORD);
typedef void (*PFN_SplVoid)(LPVOID);

// The bound library's entry points, plus the context that DrvSplStartDoc answered, which every
// later call receives.
struct SplJob {
    HMODULE module = nullptr;
    LPVOID ctx = nullptr;
    PFN_SplStartDoc startDoc = nullptr;
    PFN_SplHandle startPage = nullptr, endPage = nullptr, abort = nullptr;
    PFN_SplWrite write = nullptr;
    PFN_SplVoid endDoc = nullptr, close = nullptr;
};

// Recursive, so the same thread can take the lock again while it already holds it.
struct Bindings {
    std::recursive_mutex lock;
    std::map<HANDLE, std::unique_ptr<SplJob>> jobs;
    // A test hook that judges each EngWritePrinter block before it is written.
    DELVO_ENGWRITEFAULT fault = nullptr;
};

Bindings& B() {
    static Bindings* b = new Bindings;
    return *b;
}

// Answers null when the export is missing.
template <class F>
F Bind(HMODULE m, const char* name) {
    return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(m, name)));
}

// The spool-side library of an NT 4.0 printer, or empty. Printers of the
// other generations keep their own paths.
std::u16string SpoolSideOf(HANDLE hPrinter) {
    // The size query comes first; a zero size means there is no driver information, hence no spool
    // side.
    DWORD need = 0;
    GetPrinterDriverW(hPrinter, nullptr, 2, nullptr, 0, &need);
    if (!need) return {};
    std::vector<BYTE> info(need);
    if (!GetPrinterDriverW(hPrinter, nullptr, 2, info.data(), need, &need)) return {};
    if (reinterpret_cast<const DRIVER_INFO_2W*>(info.data())->cVersion != 2) return {};
    WCHAR name[MAX_PATH] = {};
    DWORD type = 0;
    // One WCHAR is held back from the buffer, so the name stays terminated even when the value
    // fills it.
    if (GetPrinterDataW(hPrinter, const_cast<LPWSTR>(u"SPLUserModePrinterDriver"), &type,
                        reinterpret_cast<LPBYTE>(name), sizeof name - sizeof(WCHAR), &need) != ERROR_SUCCESS ||
        type != REG_SZ)
        return {};
    // The conversion stops at the first null, so an empty value gives an empty name, which means
    // no binding.
    return name;
}

}  // namespace

// ---- pool memory ----------------------------------------------------------------

WINBASEAPI PVOID WINAPI EngAllocMem(ULONG fl, ULONG cj, ULONG tag) {
    // The caller's return address identifies the image that called, so each block is charged to
    // that driver's image rather than to this library.
    const void* image = ImageOf(__builtin_return_address(0));
    Pool& p = P();
    std::lock_guard<std::mutex> g(p.lock);
    // The countdown is checked before the zero-size test, so zero-byte requests also use up the
    // countdown.
    if (p.failAfter == 0) {
        p.failAfter = -1;
        return nullptr;
    }
    if (p.failAfter > 0) p.failAfter--;
    if (cj == 0) return nullptr;
    void* mem = (fl & FL_ZERO_MEMORY) ? calloc(1, cj) : malloc(cj);
    if (!mem) return nullptr;
    // The block is counted to whatever device the calling thread has set, or to none.
    p.blocks[mem] = Block{cj, tag, image, t_poolDevice};
    return mem;
}

WINBASEAPI void WINAPI EngFreeMem(PVOID pv) {
    if (!pv) return;
    Pool& p = P();
    std::lock_guard<std::mutex> g(p.lock);
    auto it = p.blocks.find(pv);
    // Only addresses recorded in the pool are freed.
    if (it == p.blocks.end()) return;  // not the pool's: never freed twice
    p.blocks.erase(it);
    free(pv);
}

// Frees every block charged to the image containing the address, including blocks whose device has
// ended; an address in no image frees nothing.
void DelvoEngPoolReleaseImage(const void* addressInImage) {
    const void* image = ImageOf(addressInImage);
    if (!image) return;
    Pool& p = P();
    std::lock_guard<std::mutex> g(p.lock);
    for (auto it = p.blocks.begin(); it != p.blocks.end();) {
        if (it->second.image == image) {
            free(it->first);
            it = p.blocks.erase(it);
        } else {
            ++it;
        }
    }
}

WINBASEAPI void WINAPI DelvoEngPoolUsage(const void* addressInImage, ULONG* pcBlocks, ULONG* pcBytes) {
    const void* image = ImageOf(addressInImage);
    Pool& p = P();
    std::lock_guard<std::mutex> g(p.lock);
    ULONG blocks = 0, bytes = 0;
    for (auto& [mem, b] : p.blocks)
        if (b.image == image) {
            blocks++;
            bytes += b.size;
        }
    if (pcBlocks) *pcBlocks = blocks;
    if (pcBytes) *pcBytes = bytes;
}

HDEV DelvoEngPoolDevice(HDEV hdev) {
    const HDEV old = t_poolDevice;
    t_poolDevice = hdev;
    return old;
}

// Blocks of the ended device stay allocated under their image and are counted in leftByDevices.
// The image frees them later, when it is released.
void DelvoEngPoolDeviceGone(HDEV hdev) {
    if (!hdev) return;
    Pool& p = P();
    std::lock_guard<std::mutex> g(p.lock);
    for (auto& [mem, b] : p.blocks)
        if (b.device == hdev) {
            b.device = nullptr;
            p.leftByDevices++;
        }
    // This keeps later allocations on this thread from being counted to a device that no longer
    // exists.
    if (t_poolDevice == hdev) t_poolDevice = nullptr;
}

// A null hdev answers zero blocks, rather than counting the blocks that have no device.
void DelvoEngPoolUsageOfDevice(HDEV hdev, ULONG* pcBlocks, ULONG* pcBytes) {
    Pool& p = P();
    std::lock_guard<std::mutex> g(p.lock);
    ULONG blocks = 0, bytes = 0;
    for (auto& [mem, b] : p.blocks)
        if (hdev && b.device == hdev) {
            blocks++;
            bytes += b.size;
        }
    if (pcBlocks) *pcBlocks = blocks;
    if (pcBytes) *pcBytes = bytes;
}

WINBASEAPI ULONG WINAPI DelvoEngPoolLeftByDevices(void) {
    std::lock_guard<std::mutex> g(P().lock);
    return P().leftByDevices;
}

// With n = 0 the very next allocation fails.
WINBASEAPI void WINAPI DelvoEngFailAllocAfter(LONG n) {
    std::lock_guard<std::mutex> g(P().lock);
    P().failAfter = n;
}

// ---- printer ------------------------------------------------------------------

WINBASEAPI BOOL WINAPI EngGetPrinter(HANDLE hPrinter, DWORD dwLevel, LPBYTE pPrinter, DWORD cbBuf, LPDWORD pcbNeeded) {
    return GetPrinterW(hPrinter, dwLevel, pPrinter, cbBuf, pcbNeeded);
}

WINBASEAPI DWORD WINAPI EngGetPrinterData(HANDLE hPrinter, LPWSTR pValueName, LPDWORD pType, LPBYTE pData, DWORD nSize,
                                          LPDWORD pcbNeeded) {
    return GetPrinterDataW(hPrinter, pValueName, pType, pData, nSize, pcbNeeded);
}

WINBASEAPI BOOL WINAPI EngEnumForms(HANDLE hPrinter, DWORD Level, LPBYTE pForm, DWORD cbBuf, LPDWORD pcbNeeded,
                                    LPDWORD pcReturned) {
    return EnumFormsW(hPrinter, Level, pForm, cbBuf, pcbNeeded, pcReturned);
}

WINBASEAPI void WINAPI DelvoEngSetWriteFault(DELVO_ENGWRITEFAULT pfn) {
    std::lock_guard<std::recursive_mutex> g(B().lock);
    B().fault = pfn;
}

// pcWritten is required; a null buffer is accepted only with zero bytes.
WINBASEAPI BOOL WINAPI EngWritePrinter(HANDLE hPrinter, LPVOID pBuf, DWORD cbBuf, LPDWORD pcWritten) {
    std::lock_guard<std::recursive_mutex> g(B().lock);
    if (!pcWritten || (cbBuf && !pBuf)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *pcWritten = 0;
    DWORD take = cbBuf;
    if (B().fault) {
        switch (B().fault(pBuf, cbBuf, &take)) {
        case 1:
            SetLastError(ERROR_WRITE_FAULT);
            return FALSE;
        case 2:
            // The hook may shorten a write but never lengthen it: asking for 10 bytes of a 4-byte
            // block gives 4.
            if (take > cbBuf) take = cbBuf;
            break;
        default:
            take = cbBuf;
        }
        // A hook that leaves nothing to write counts as success with zero bytes written.
        if (take == 0) return TRUE;
    }
    auto it = B().jobs.find(hPrinter);
    // A job bound to a spool side hands its bytes to that library's write, with the job's context,
    // instead of WritePrinter.
    if (it != B().jobs.end()) return it->second->write(it->second->ctx, pBuf, take, pcWritten);
    return WritePrinter(hPrinter, pBuf, take, pcWritten);
}

// ---- the driver's image ----------------------------------------------------------

WINBASEAPI LPWSTR WINAPI EngGetDriverName(HDEV hdev) { return const_cast<LPWSTR>(DelvoEngDriverPath(hdev)); }

// Tries the path as given, then only the file name after the last slash or backslash; for example,
// "C:\\drv\\x.dll" becomes "x.dll".
WINBASEAPI HANDLE WINAPI EngLoadModule(LPWSTR pwsz) {
    if (!pwsz) return nullptr;
    HMODULE m = LoadLibraryW(pwsz);
    if (!m) {
        // The engine maps the image by its file name in the driver directory.
        std::u16string path = pwsz;
        size_t cut = path.find_last_of(u"\\/");
        if (cut != std::u16string::npos) m = LoadLibraryW(path.substr(cut + 1).c_str());
    }
    return reinterpret_cast<HANDLE>(m);
}

WINBASEAPI void WINAPI EngFreeModule(HANDLE h) {
    if (h) FreeLibrary(reinterpret_cast<HMODULE>(h));
}

// Names and types are integer ids. *pulSize stays 0 unless the resource data was locked.
WINBASEAPI PVOID WINAPI EngFindResource(HANDLE h, int iName, int iType, PULONG pulSize) {
    if (pulSize) *pulSize = 0;
    HMODULE m = reinterpret_cast<HMODULE>(h);
    HRSRC r = FindResourceA(m, MAKEINTRESOURCEA(iName), MAKEINTRESOURCEA(iType));
    if (!r) return nullptr;
    HGLOBAL data = LoadResource(m, r);
    PVOID p = data ? LockResource(data) : nullptr;
    if (p && pulSize) *pulSize = SizeofResource(m, r);
    return p;
}

// ---- code pages ---------------------------------------------------------------

WINBASEAPI void WINAPI EngGetCurrentCodePage(PUSHORT OemCodePage, PUSHORT AnsiCodePage) {
    if (OemCodePage) *OemCodePage = static_cast<USHORT>(GetOEMCP());
    if (AnsiCodePage) *AnsiCodePage = static_cast<USHORT>(GetACP());
}

// Always converts with the ANSI code page. Sizes are in bytes both ways: 10 bytes of room take 5
// WCHARs, and 5 converted characters report 10 bytes. Missing arguments, room for less than one
// WCHAR, or a failed conversion report 0.
WINBASEAPI void WINAPI EngMultiByteToUnicodeN(LPWSTR UnicodeString, ULONG MaxBytesInUnicodeString,
                                              PULONG BytesInUnicodeString, LPSTR MultiByteString,
                                              ULONG BytesInMultiByteString) {
    int n = 0;
    if (UnicodeString && MultiByteString && BytesInMultiByteString && MaxBytesInUnicodeString >= sizeof(WCHAR))
        n = MultiByteToWideChar(GetACP(), 0, MultiByteString, static_cast<int>(BytesInMultiByteString),
                                UnicodeString, static_cast<int>(MaxBytesInUnicodeString / sizeof(WCHAR)));
    if (BytesInUnicodeString) *BytesInUnicodeString = static_cast<ULONG>(n > 0 ? n : 0) * sizeof(WCHAR);
}

WINBASEAPI void WINAPI EngUnicodeToMultiByteN(LPSTR MultiByteString, ULONG MaxBytesInMultiByteString,
                                              PULONG BytesInMultiByteString, LPWSTR UnicodeString,
                                              ULONG BytesInUnicodeString) {
    int n = 0;
    // Input bytes are halved to a WCHAR count; any missing argument, or input under one WCHAR,
    // reports 0.
    if (UnicodeString && MultiByteString && BytesInUnicodeString >= sizeof(WCHAR) && MaxBytesInMultiByteString)
        n = WideCharToMultiByte(GetACP(), 0, UnicodeString, static_cast<int>(BytesInUnicodeString / sizeof(WCHAR)),
                                MultiByteString, static_cast<int>(MaxBytesInMultiByteString), nullptr, nullptr);
    if (BytesInMultiByteString) *BytesInMultiByteString = static_cast<ULONG>(n > 0 ? n : 0);
}

WINBASEAPI INT WINAPI EngMultiByteToWideChar(UINT CodePage, LPWSTR WideCharString, INT BytesInWideCharString,
                                             LPSTR MultiByteString, INT BytesInMultiByteString) {
    return MultiByteToWideChar(CodePage, 0, MultiByteString, BytesInMultiByteString, WideCharString,
                               BytesInWideCharString / int(sizeof(WCHAR)));
}

WINBASEAPI INT WINAPI EngWideCharToMultiByte(UINT CodePage, LPWSTR WideCharString, INT BytesInWideCharString,
                                             LPSTR MultiByteString, INT BytesInMultiByteString) {
    // A negative size is passed on as -1 (a terminated string); dividing -1 by 2 would give 0
    // instead.
    const int chars = BytesInWideCharString < 0 ? -1 : BytesInWideCharString / int(sizeof(WCHAR));
    return WideCharToMultiByte(CodePage, 0, WideCharString, chars, MultiByteString, BytesInMultiByteString, nullptr,
                               nullptr);
}

// ---- semaphores and the last error -------------------------------------------------

WINBASEAPI HSEMAPHORE WINAPI EngCreateSemaphore(void) {
    // A recursive mutex, so one thread may acquire it repeatedly, needing as many releases.
    return reinterpret_cast<HSEMAPHORE>(new std::recursive_mutex);
}
WINBASEAPI void WINAPI EngAcquireSemaphore(HSEMAPHORE hsem) {
    if (hsem) reinterpret_cast<std::recursive_mutex*>(hsem)->lock();
}
WINBASEAPI void WINAPI EngReleaseSemaphore(HSEMAPHORE hsem) {
    if (hsem) reinterpret_cast<std::recursive_mutex*>(hsem)->unlock();
}
WINBASEAPI void WINAPI EngDeleteSemaphore(HSEMAPHORE hsem) { delete reinterpret_cast<std::recursive_mutex*>(hsem); }

WINBASEAPI void WINAPI EngSetLastError(ULONG iError) { SetLastError(iError); }

// ---- lines ---------------------------------------------------------------------

WINBASEAPI BOOL WINAPI EngLineTo(SURFOBJ* pso, CLIPOBJ* pco, BRUSHOBJ* pbo, LONG x1, LONG y1, LONG x2, LONG y2,
                                 RECTL*, MIX mix) {
    if (!pso || !pbo) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    PATHOBJ* path = EngCreatePath();
    if (!path) return FALSE;
    // Integer coordinates become 28.4 fixed point: (3, 5) << 4 gives (48, 80).
    POINTFIX to{x2 << 4, y2 << 4};
    BOOL ok = PATHOBJ_bMoveTo(path, POINTFIX{x1 << 4, y1 << 4}) && PATHOBJ_bPolyLineTo(path, &to, 1);
    LINEATTRS la{};
    la.elWidth.l = 1;  // cosmetic, one pixel, solid
    POINTL origin{0, 0};
    // If building the path failed, nothing is stroked, and the path is still deleted.
    ok = ok && EngStrokePath(pso, path, pco, nullptr, pbo, &origin, &la, mix);
    EngDeletePath(path);
    return ok;
}

// ---- the NT 4.0 user interface's document events ------------------------------

typedef int (*PFN_DocEvent)(HANDLE, HDC, int, ULONG, void*, ULONG, void*);

// Uses the same level-2 lookup as SpoolSideOf, but loads the configuration file with the file-name
// fallback of EngLoadModule. The library returned stays loaded for the caller.
HMODULE DelvoDocEventLibrary(HANDLE hPrinter) {
    DWORD need = 0;
    GetPrinterDriverW(hPrinter, nullptr, 2, nullptr, 0, &need);
    if (!need) return nullptr;
    std::vector<BYTE> info(need);
    if (!GetPrinterDriverW(hPrinter, nullptr, 2, info.data(), need, &need)) return nullptr;
    const DRIVER_INFO_2W* di = reinterpret_cast<const DRIVER_INFO_2W*>(info.data());
    if (di->cVersion != 2 || !di->pConfigFile) return nullptr;
    HMODULE ui = LoadLibraryW(di->pConfigFile);
    if (!ui) {
        std::u16string path = di->pConfigFile;
        size_t cut = path.find_last_of(u"\\/");
        if (cut != std::u16string::npos) ui = LoadLibraryW(path.substr(cut + 1).c_str());
    }
    // A library without the export has no events: the feature is off.
    if (ui && !GetProcAddress(ui, "DrvDocumentEvent")) {
        FreeLibrary(ui);
        ui = nullptr;
    }
    return ui;
}

// Looks up the export on every event; without a library or export the answer is 0.
int DelvoDocEvent(HMODULE ui, HANDLE hPrinter, HDC hdc, int event, ULONG cbIn, void* in, ULONG cbOut, void* out) {
    if (!ui) return 0;
    auto f = Bind<PFN_DocEvent>(ui, "DrvDocumentEvent");
    return f ? f(hPrinter, hdc, event, cbIn, in, cbOut, out) : 0;
}

// ---- the spooler's user-mode spool side -------------------------------------------

BOOL DelvoSplJobStart(HANDLE hPrinter, DWORD jobId) {
    // A printer naming no spool side gets no binding, and every later call for it answers TRUE.
    std::u16string name = SpoolSideOf(hPrinter);
    if (name.empty()) return TRUE;
    auto job = std::make_unique<SplJob>();
    job->module = LoadLibraryW(name.c_str());
    if (!job->module) return FALSE;
    job->startDoc = Bind<PFN_SplStartDoc>(job->module, "DrvSplStartDoc");
    job->startPage = Bind<PFN_SplHandle>(job->module, "DrvSplStartPage");
    job->write = Bind<PFN_SplWrite>(job->module, "DrvSplWritePrinter");
    job->endPage = Bind<PFN_SplHandle>(job->module, "DrvSplEndPage");
    job->endDoc = Bind<PFN_SplVoid>(job->module, "DrvSplEndDoc");
    job->close = Bind<PFN_SplVoid>(job->module, "DrvSplClose");
    job->abort = Bind<PFN_SplHandle>(job->module, "DrvSplAbort");
    // All seven exports are required. If any is missing, the library is unloaded and
    // ERROR_PROC_NOT_FOUND is set.
    if (!job->startDoc || !job->startPage || !job->write || !job->endPage || !job->endDoc || !job->close ||
        !job->abort) {
        FreeLibrary(job->module);
        SetLastError(ERROR_PROC_NOT_FOUND);
        return FALSE;
    }
    // The handle the spool side writes its output to is the job's own: its
    // writes reach the port, never the spool side again.
    job->ctx = job->startDoc(hPrinter, jobId);
    // A null context means no binding; the library is unloaded.
    if (!job->ctx) {
        FreeLibrary(job->module);
        return FALSE;
    }
    std::lock_guard<std::recursive_mutex> g(B().lock);
    // Bindings are keyed by printer handle, so page, write and end calls find this job by the
    // handle alone.
    B().jobs[hPrinter] = std::move(job);
    return TRUE;
}

BOOL DelvoSplJobPage(HANDLE hPrinter, BOOL start) {
    std::lock_guard<std::recursive_mutex> g(B().lock);
    auto it = B().jobs.find(hPrinter);
    if (it == B().jobs.end()) return TRUE;
    SplJob& j = *it->second;
    return start ? j.startPage(j.ctx) : j.endPage(j.ctx);
}

// The binding is removed under the lock, then the library is called. A normal end answers TRUE
// whatever endDoc does, while an abort answers DrvSplAbort's result.
BOOL DelvoSplJobEnd(HANDLE hPrinter, BOOL abort) {
    std::unique_ptr<SplJob> job;
    {
        std::lock_guard<std::recursive_mutex> g(B().lock);
        auto it = B().jobs.find(hPrinter);
        if (it == B().jobs.end()) return TRUE;
        job = std::move(it->second);
        B().jobs.erase(it);
    }
    BOOL ok = TRUE;
    if (abort)
        ok = job->abort(job->ctx);
    else
        job->endDoc(job->ctx);
    // DrvSplClose runs before FreeLibrary, since it is code inside the library.
    job->close(job->ctx);
    FreeLibrary(job->module);
    return ok;
}
