// Gathers the job-information values from the spooler and the system.
#include <windows.h>
#include "win/spool.h"
#include "common/helpers.h"
#include "jobinfo.h"
#include "spool.h"

namespace {

// A multibyte copy of a non-empty wide string, else empty.
std::string Mb(LPCWSTR s) {
    // A null, empty or unconvertible string all come back as the same empty string, which the
    // gather step treats as absent and replaces with a fallback where it has one.
    if (!s || !s[0]) return {};
    LPSTR m = NVUnicodeToMultibyte(s);
    if (!m) return {};
    std::string out(m);
    GlobalFree(m);
    return out;
}

// Level-2 information into a zero-filled block sized by a first call.
template <typename Get>
LPBYTE Level2(Get get, bool* allocFailed) {
    DWORD need = 0;
    get(nullptr, 0, &need);
    // The first call, with no buffer, only reports the size. A zero size means the information is
    // not available, and that is not counted as an allocation failure.
    if (need == 0) return nullptr;
    LPBYTE p = static_cast<LPBYTE>(GlobalAlloc(GPTR, need));
    // Only a failed allocation is reported through the flag. A failed second query just yields
    // null.
    if (!p) {
        *allocFailed = true;
        return nullptr;
    }
    if (!get(p, need, &need)) {
        GlobalFree(p);
        return nullptr;
    }
    return p;
}

std::string UserName() {
    WCHAR name[UNLEN + 1];
    DWORD n = UNLEN + 1;
    return GetUserNameW(name, &n) ? Mb(name) : std::string();
}

std::string MachineName() {
    WCHAR probe[1];
    DWORD n = 0;
    // Only a size query that reports the overflow tells how much to take.
    if (GetComputerNameW(probe, &n) || GetLastError() != ERROR_BUFFER_OVERFLOW || n == 0) return {};
    WCHAR name[MAX_COMPUTERNAME_LENGTH + 64];
    n = sizeof name / sizeof name[0];
    if (!GetComputerNameW(name, &n)) return {};
    std::string s = Mb(name);
    // An empty name stays empty rather than becoming a bare prefix of two backslashes.
    return s.empty() ? s : "\\\\" + s;
}

}  // namespace

bool NVJobInfoGather(NVSPLCTX* ctx, NVJobInfoValues& v) {
    // Both queries share this flag, so a failed allocation in either one makes the whole gather
    // return false, after freeing whatever block was obtained.
    bool allocFailed = false;
    LPBYTE job = Level2(
        [&](LPBYTE p, DWORD cb, LPDWORD need) { return GetJobW(ctx->hPrinter, ctx->dwJobId, 2, p, cb, need); },
        &allocFailed);
    GetLocalTime(&v.time);
    LPBYTE prn = Level2([&](LPBYTE p, DWORD cb, LPDWORD need) { return GetPrinterW(ctx->hPrinter, 2, p, cb, need); },
                        &allocFailed);
    if (allocFailed) {
        if (job) GlobalFree(job);
        if (prn) GlobalFree(prn);
        return false;
    }
    const JOB_INFO_2W* ji = reinterpret_cast<const JOB_INFO_2W*>(job);
    const PRINTER_INFO_2W* pi = reinterpret_cast<const PRINTER_INFO_2W*>(prn);
    // A missing job or printer block is not an error: the flags record it, and true is still
    // returned.
    v.hasJob = ji != nullptr;
    v.hasPrinter = pi != nullptr;
    // Values are filled only when printer information exists. Each one takes the job's value
    // first, then the printer's value or, for user and machine, the system's.
    if (pi) {
        v.printer = ji ? Mb(ji->pPrinterName) : std::string();
        if (v.printer.empty()) v.printer = Mb(pi->pPrinterName);
        v.driver = ji ? Mb(ji->pDriverName) : std::string();
        if (v.driver.empty()) v.driver = Mb(pi->pDriverName);
        v.user = ji ? Mb(ji->pUserName) : std::string();
        if (v.user.empty()) v.user = UserName();
        v.machine = ji ? Mb(ji->pMachineName) : std::string();
        if (v.machine.empty()) v.machine = MachineName();
        v.custom = Mb(pi->pComment);
        if (ji) {
            v.document = Mb(ji->pDocument);
            // A job priority of zero falls back to the printer's priority.
            v.priority = ji->Priority > 0 ? ji->Priority : pi->Priority;
        }
    }
    if (job) GlobalFree(job);
    if (prn) GlobalFree(prn);
    return true;
}
