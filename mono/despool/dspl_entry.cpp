// The despooler's entry points: the job context from DrvSplStartDoc to
// DrvSplClose, the record stream sorted into temp files, direct output for
// passthrough jobs, capture and keep-temp modes from the registry.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "despool.h"
#include "delvo/handles.h"
#include "spl_modkeys.h"
#include "win/registry.h"
#include "win/spool.h"
#include "win/user.h"

namespace spl {

namespace {

// The job's registry key is this root followed by the printer's driver name.
constexpr char kRegRoot[] = "SOFTWARE\\NORVA\\PRINTER\\";
// Holds LastEraseTime, NVCLUE and NVCLUEFILE for every job.
constexpr char kClueKey[] = "SOFTWARE\\NORVA\\PRINTER\\NVCLUE";

// A job handle is the DsplJob pointer itself.
DsplJob* JobOf(HANDLE h) { return static_cast<DsplJob*>(h); }

// Into a 260-byte field: at most 259 bytes, cut at a character boundary.
void PutAnsi(char* field, const WCHAR* text) {
    // Bytes the conversion leaves unwritten stay zero, so the field is always terminated.
    std::memset(field, 0, 260);
    if (!text) return;
    int n = 0;
    while (text[n]) ++n;
    // Tries ever shorter prefixes of the text and converts the first one that fits in 259 bytes;
    // when none fits, the field stays empty.
    for (int k = n; k > 0; --k) {
        const int need = WideCharToMultiByte(CP_ACP, 0, text, k, nullptr, 0, nullptr, nullptr);
        if (need > 0 && need <= 259) {
            // k excludes the terminator; the zeroed field supplies it.
            WideCharToMultiByte(CP_ACP, 0, text, k, field, need, nullptr, nullptr);
            return;
        }
        // 1000 characters need 1000 bytes, over 518, so k becomes 1000·259/1000 + 1 = 260; the
        // loop's --k then tries 259.
        if (need > 259 * 2) k = k * 259 / need + 1;  // far too long: jump nearer
    }
}
void PutAnsi(char* field, const char* text) {
    std::memset(field, 0, 260);
    if (text) std::snprintf(field, 260, "%s", text);
}

void ComputerMachine(char* field) {
    char name[MAX_COMPUTERNAME_LENGTH + 1] = {};
    DWORD n = sizeof name;
    GetComputerNameA(name, &n);
    // The machine name is given the leading double backslash of a UNC name.
    std::snprintf(field, 260, "\\\\%s", name);
}

// Fills the job-line block from the printer's level-2 info, then from the job's. The job's printer
// name overrides the printer's. Without job info, the local machine, the current user and the
// current time are used instead.
void GatherJobInfo(DsplJob* job) {
    KwlParamBlock& k = job->kwl;
    k.jobId = job->jobId;
    std::snprintf(k.os, sizeof k.os, "Windows 2000");
    std::string driver;
    // The lock is held only around the spooler queries.
    EnterCriticalSection(&job->lock);
    DWORD need = 0;
    // The first call only asks for the size; the data comes from the second.
    GetPrinterA(job->printer, 2, nullptr, 0, &need);
    std::vector<uint8_t> pbuf(need ? need : 1);
    const PRINTER_INFO_2A* pi = nullptr;
    if (need && GetPrinterA(job->printer, 2, pbuf.data(), need, &need))
        pi = reinterpret_cast<const PRINTER_INFO_2A*>(pbuf.data());
    if (pi) {
        PutAnsi(k.custom, pi->pComment);
        PutAnsi(k.driver, pi->pDriverName);
        PutAnsi(k.printer, pi->pPrinterName);
        // With no printer info, the driver name stays empty and regKey is the root alone.
        if (pi->pDriverName) driver = pi->pDriverName;
    }
    need = 0;
    GetJobW(job->printer, job->jobId, 2, nullptr, 0, &need);
    std::vector<uint8_t> jbuf(need ? need : 1);
    const JOB_INFO_2W* ji = nullptr;
    if (need && GetJobW(job->printer, job->jobId, 2, jbuf.data(), need, &need))
        ji = reinterpret_cast<const JOB_INFO_2W*>(jbuf.data());
    LeaveCriticalSection(&job->lock);
    if (ji) {
        job->submittedUtc = ji->Submitted;
        PutAnsi(k.printer, ji->pPrinterName);
        if (ji->pMachineName && ji->pMachineName[0])
            PutAnsi(k.machine, ji->pMachineName);
        else
            ComputerMachine(k.machine);
        PutAnsi(k.user, ji->pUserName);
        PutAnsi(k.document, ji->pDocument);
        k.priority = ji->Priority;
        k.pageCount = ji->TotalPages;
    } else {
        ComputerMachine(k.machine);
        char user[UNLEN + 1] = {};
        DWORD n = sizeof user;
        GetUserNameA(user, &n);
        PutAnsi(k.user, user);
        GetSystemTime(&job->submittedUtc);
    }
    // Starts as the UTC time and is replaced by local time only when both conversions succeed.
    job->submittedLocal = job->submittedUtc;
    FILETIME utc, local;
    if (SystemTimeToFileTime(&job->submittedUtc, &utc) && FileTimeToLocalFileTime(&utc, &local))
        FileTimeToSystemTime(&local, &job->submittedLocal);
    k.submitted = job->submittedLocal;
    std::snprintf(job->regKey, sizeof job->regKey, "%s%s", kRegRoot, driver.c_str());
}

// Takes the registry TempFilePath if it is a string, else the system temp path, else the Windows
// directory. Trailing backslashes are dropped, except a lone one. It returns false when all three
// are empty.
bool FindTempFolder(DsplJob* job) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, job->regKey, 0, KEY_READ, &key) == ERROR_SUCCESS) {
        // One byte less than the buffer, so the terminator written below always fits.
        DWORD type = 0, size = sizeof job->tempDir - 1;
        if (RegQueryValueExA(key, "TempFilePath", nullptr, &type, reinterpret_cast<BYTE*>(job->tempDir), &size) !=
                ERROR_SUCCESS ||
            type != REG_SZ)
            job->tempDir[0] = 0;
        RegCloseKey(key);
    }
    job->tempDir[sizeof job->tempDir - 1] = 0;
    if (!job->tempDir[0]) {
        const DWORD n = GetTempPathA(sizeof job->tempDir, job->tempDir);
        // A result at or above the buffer size means the path did not fit; it counts as missing.
        if (n == 0 || n >= sizeof job->tempDir) job->tempDir[0] = 0;
    }
    if (!job->tempDir[0]) {
        const UINT n = GetWindowsDirectoryA(job->tempDir, sizeof job->tempDir);
        if (n == 0 || n >= sizeof job->tempDir) job->tempDir[0] = 0;
    }
    size_t len = std::strlen(job->tempDir);
    while (len > 1 && job->tempDir[len - 1] == '\\') job->tempDir[--len] = 0;
    return job->tempDir[0] != 0;
}

int CompareDate(const SYSTEMTIME& a, const SYSTEMTIME& b) {
    // Year above bits 16, month and day in 8 bits each keep calendar order; the time of day is
    // ignored.
    const uint32_t x = uint32_t(a.wYear) << 16 | uint32_t(a.wMonth) << 8 | a.wDay;
    const uint32_t y = uint32_t(b.wYear) << 16 | uint32_t(b.wMonth) << 8 | b.wDay;
    return x < y ? -1 : x > y ? 1 : 0;
}

// The daily clean-up and the capture and keep-temp switches. FALSE when
// capture is asked for and its file cannot be made.
bool ApplyClueKey(DsplJob* job) {
    // When the key cannot be opened or made, the job runs with no clean-up and no modes.
    HKEY key = nullptr;
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, kClueKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) !=
        ERROR_SUCCESS)
        return true;
    SYSTEMTIME last{};
    DWORD type = 0, size = sizeof last;
    const bool have = RegQueryValueExA(key, "LastEraseTime", nullptr, &type, reinterpret_cast<BYTE*>(&last), &size) ==
                          ERROR_SUCCESS && size == sizeof last;
    SYSTEMTIME today{};
    today.wYear = job->submittedLocal.wYear;
    today.wMonth = job->submittedLocal.wMonth;
    today.wDay = job->submittedLocal.wDay;
    today.wDayOfWeek = job->submittedLocal.wDayOfWeek;
    // With no stored date, c is 1: today is stored without clearing. Only an earlier stored date
    // (c < 0) triggers the clean-up.
    const int c = have ? CompareDate(last, today) : 1;
    if (c != 0) {
        // Today is stored before clearing, so later jobs the same day find c == 0 and skip it.
        RegSetValueExA(key, "LastEraseTime", 0, REG_BINARY, reinterpret_cast<const BYTE*>(&today), sizeof today);
        if (c < 0) ClearOldTempFiles(job);
    }
    DWORD clue = 0;
    size = sizeof clue;
    // A missing value means 0: a normal job.
    if (RegQueryValueExA(key, "NVCLUE", nullptr, &type, reinterpret_cast<BYTE*>(&clue), &size) != ERROR_SUCCESS)
        clue = 0;
    bool ok = true;
    if (clue == 2) {
        job->state |= kKeepTemp;
    } else if (clue == 1) {
        const DWORD zero = 0;
        // Reset before use, so capture applies to this one job only.
        RegSetValueExA(key, "NVCLUE", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&zero), sizeof zero);
        char file[MAX_PATH] = {};
        // One byte less than the buffer leaves room for a terminator the registry may omit.
        size = sizeof file - 1;
        if (RegQueryValueExA(key, "NVCLUEFILE", nullptr, &type, reinterpret_cast<BYTE*>(file), &size) ==
                ERROR_SUCCESS &&
            type == REG_SZ && file[0]) {
            // CREATE_ALWAYS replaces any earlier capture file.
            job->captureFile = CreateFileA(file, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
            if (job->captureFile == INVALID_HANDLE_VALUE)
                ok = false;
            else
                job->state |= kCapture;
        } else {
            // Capture without a file to capture into: the job prints as usual.
            job->clueWithoutFile = true;
        }
    }
    RegCloseKey(key);
    return ok;
}

// DrvSplEndPage takes the lock; StartPage, EndDoc, Abort and Close release it here. lockHeld stops
// a second release.
void ReleaseLock(DsplJob* job) {
    if (job->lockHeld) {
        job->lockHeld = false;
        LeaveCriticalSection(&job->lock);
    }
}

void FreeJob(DsplJob* job) {
    DeleteCriticalSection(&job->lock);
    // Both addresses were handed out as DWORDs and are released before the job is deleted.
    delvo::ReleaseAddressDword(&job->lock);
    delvo::ReleaseAddressDword(job->firstSettings);
    delete job;
}

bool IsPassthroughHeader(const uint8_t* p, DWORD size) {
    return size == 16 && p[0] == 23 && std::memcmp(p + 8, "NORVA", 5) == 0;
}

// Direct output writes straight to the output object, so copies, reverse order and n-up are
// dropped. Modules and output are made before the page and pending settings files are discarded;
// on failure the caller stops the job.
BOOL SwitchToDirect(DsplJob* job) {
    uint32_t st = job->state;
    st &= ~uint32_t(kMakesCopies | kReverse);
    st |= kDirect;
    job->state = st;
    job->copies = 1;
    job->pagesPerSheet = 1;
    if (!BindReplayModules(job) || !CreateOutput(job)) return FALSE;
    if (job->pageFile != INVALID_HANDLE_VALUE) CloseHandle(job->pageFile);
    job->pageFile = INVALID_HANDLE_VALUE;
    DeleteTemp(job, job->pagePath);
    job->pagePath[0] = 0;
    if (job->settingsPending) DeleteTemp(job, job->settingsPath);
    job->settingsPath[0] = 0;
    job->settingsPending = false;
    return TRUE;
}

BOOL WriteSettingsRecord(DsplJob* job, const uint8_t* p, DWORD size, LPDWORD written) {
    // The settings proper start 4 bytes into the record.
    if (size < kSettingsRecordBytes) return FALSE;
    const uint8_t* s = p + 4;
    // Record 17 always writes its file and keeps a copy as the job's first settings.
    if (p[0] == 17) {
        if (!WriteSettingsFile(job, s)) return FALSE;
        std::memcpy(job->firstSettings, s, kSettingsBytes);
        job->haveFirstSettings = true;
    } else if (!job->anyListed || !job->haveSummary) {
        // Nothing printed under the pending settings yet: they are replaced.
        if (job->settingsPending) DeleteTemp(job, job->settingsPath);
        if (!WriteSettingsFile(job, s)) return FALSE;
    } else {
        const SettingsSummary next = SummaryOf(s);
        bool differs = !(next == job->summary);
        // A non-zero value at 702 with a different form number counts as a change even when the
        // summaries match.
        if (S16(s, 702) != 0 && uint16_t(S32(s, 704)) != job->formNumber) differs = true;
        if (differs) {
            // The current sheet is completed, with padding, before the new settings take effect.
            if (!CompleteSheet(job)) return FALSE;
            // Settings that no page used are never replayed: drop them.
            if (job->settingsPending) DeleteTemp(job, job->settingsPath);
            if (!WriteSettingsFile(job, s)) return FALSE;
        }
    }
    // The 16-bit value at offset 2 is rounded up to a multiple of 4, then the record size is
    // added: 5 gives 8 + kSettingsRecordBytes.
    if (written) *written = ((uint32_t(S16(p, 2)) + 3u) & ~3u) + DWORD(kSettingsRecordBytes);
    return TRUE;
}

}  // namespace

void Report(DsplJob* job, int code) { ReportError(job->dataFile, code, kSenderDespooler); }

HANDLE DrvSplStartDoc(HANDLE printer, DWORD jobId) {
    // Allocation failure returns null instead of throwing.
    DsplJob* job = new (std::nothrow) DsplJob;
    if (!job) return nullptr;
    InitializeCriticalSection(&job->lock);
    job->printer = printer;
    job->jobId = jobId;
    std::memcpy(job->header.marker, kMarker, kMarkerBytes);
    // Runs before FindTempFolder, which reads the registry key built here.
    GatherJobInfo(job);
    if (!FindTempFolder(job)) {
        MessageBoxA(nullptr, "Fatal Error", "Norva", MB_OK);
        FreeJob(job);
        return nullptr;
    }
    // This fails only when capture is asked for and its file cannot be made.
    if (!ApplyClueKey(job)) {
        FreeJob(job);
        return nullptr;
    }
    return job;
}

// The checks run in a fixed order. Capture takes every byte raw; a stopped or ignored job swallows
// them. Outside a page only settings records pass. Then come refused passthrough bytes, the
// passthrough header and direct output, and anything else is appended to the page file.
BOOL DrvSplWritePrinter(HANDLE h, LPVOID buffer, DWORD size, LPDWORD written) {
    DsplJob* job = JobOf(h);
    if (!job) return FALSE;
    if (written) *written = 0;
    const uint8_t* p = static_cast<const uint8_t*>(buffer);
    // A null buffer is allowed only with a size of zero.
    if (!p && size) return FALSE;
    const uint32_t st = job->state;
    DWORD done = 0;
    if (st & kCapture) {
        // A short write counts as a failure.
        if (!WriteFile(job->captureFile, p, size, &done, nullptr) || done != size) {
            Report(job, kErrTempFile);
            return FALSE;
        }
        if (written) *written = size;
        return TRUE;
    }
    if (st & (kStopped | kIgnore)) {
        if (written) *written = size;
        return TRUE;
    }
    if (!(st & kPageOpen)) {
        if (size >= 4 && (p[0] == 17 || p[0] == 18)) {
            const BOOL ok = WriteSettingsRecord(job, p, size, written);
            // The deferred report for capture without a file is sent once, after the first
            // accepted settings record.
            if (ok && job->clueWithoutFile) {
                job->clueWithoutFile = false;
                Report(job, kErrTempFile);
            }
            return ok;
        }
        return FALSE;
    }
    // The bytes announced by a refused passthrough header never reach the page.
    if (job->refusedBytes) {
        // With 6 bytes refused, a 3-byte write leaves 3 and the next 3 bytes bring it to 0; both
        // writes fail.
        job->refusedBytes = size >= job->refusedBytes ? 0 : job->refusedBytes - size;
        return FALSE;
    }
    if (size == 16 && IsPassthroughHeader(p, size)) {
        // Later headers in a direct job are accepted and dropped.
        if (st & kDirect) {
            if (written) *written = 16;
            return TRUE;
        }
        // Once a page has been listed (and its replay may have started) the
        // job cannot change to direct output.
        if (job->anyListed || job->thread) {
            // The byte count at offset 4 is set aside, so those bytes are refused too.
            job->refusedBytes = S32(p, 4);
            return FALSE;
        }
        if (!SwitchToDirect(job)) {
            // Without an output object nothing of this job can print.
            job->state |= kStopped;
            Report(job, kErrModule);
            return FALSE;
        }
        if (written) *written = 16;
        return TRUE;
    }
    if (st & kDirect) {
        auto write = job->output ? outmod::OutEntry<outmod::PFN_OutWriteBytes>(job->output, job->output->writeBytes)
                                 : nullptr;
        if (!write || !write(job->output, p, size)) {
            Report(job, kErrModule);
            return FALSE;
        }
        if (written) *written = size;
        return TRUE;
    }
    // Each write is appended at the file's end.
    if (SetFilePointer(job->pageFile, 0, nullptr, FILE_END) == INVALID_SET_FILE_POINTER) return FALSE;
    const BOOL ok = WriteFile(job->pageFile, p, size, &done, nullptr);
    if (written) *written = done;
    return ok;
}

BOOL DrvSplStartPage(HANDLE h) {
    DsplJob* job = JobOf(h);
    if (!job) return FALSE;
    // Stopped, capture and ignored jobs open no page.
    if (job->state & (kStopped | kCapture | kIgnore)) return TRUE;
    ReleaseLock(job);
    job->state |= kPageOpen;
    // Direct output has no page file.
    if (job->state & kDirect) return TRUE;
    return OpenPageFile(job);
}

BOOL DrvSplEndPage(HANDLE h) {
    DsplJob* job = JobOf(h);
    if (!job) return FALSE;
    if (job->state & (kStopped | kCapture | kIgnore)) return TRUE;
    // Set before listing, so the form job's first page is still listed while every later page is
    // ignored.
    if (job->state & kFormJob) job->state |= kIgnore;
    job->state &= ~uint32_t(kPageOpen);
    // A refusal never carries over into the next page.
    job->refusedBytes = 0;
    if (!(job->state & kDirect)) {
        if (!ListPage(job)) return FALSE;
        // The first listed page starts the replay; the stamp file, modules and thread are set up
        // only then.
        if (!job->thread) {
            if (!LocaliseStampFile(job) || !BindReplayModules(job) || !StartReplayThread(job)) {
                Report(job, kErrModule);
                return FALSE;
            }
        }
    }
    // The lock is held from here until the next StartPage, EndDoc, Abort or Close.
    EnterCriticalSection(&job->lock);
    job->lockHeld = true;
    return TRUE;
}

BOOL DrvSplEndDoc(HANDLE h) {
    DsplJob* job = JobOf(h);
    if (!job) return FALSE;
    ReleaseLock(job);
    const uint32_t st = job->state;
    if (st & kCapture) {
        if (job->captureFile != INVALID_HANDLE_VALUE) CloseHandle(job->captureFile);
    if (job->formFile != INVALID_HANDLE_VALUE) CloseHandle(job->formFile);
        job->captureFile = INVALID_HANDLE_VALUE;
        return TRUE;
    }
    // The thread starts only after a page is listed, so a job with no listed page has no list to
    // finish.
    if (!(st & (kStopped | kDirect)) && job->anyListed) {
        // Without its end mark the replay thread would wait for ever.
        if (!FinishList(job)) job->state |= kStopped;
    }
    if (job->thread) {
        // Waits for the replay to finish; a failed wait is reported.
        if (WaitForSingleObject(job->thread, INFINITE) != WAIT_OBJECT_0) Report(job, kErrModule);
        CloseHandle(job->thread);
        job->thread = nullptr;
    }
    if ((st & kDirect) && job->output) {
        auto finish = outmod::OutEntry<outmod::PFN_OutFinishJob>(job->output, job->output->finishJob);
        // A failed finish is reported, and the output is still closed.
        if (finish(job->output, 0) == 0) Report(job, kErrModule);
        auto close = outmod::OutEntry<outmod::PFN_OutClose>(job->output, job->output->close);
        close(job->output);
        job->output = nullptr;
    }
    return TRUE;
}

BOOL DrvSplAbort(HANDLE h) {
    DsplJob* job = JobOf(h);
    if (!job) return FALSE;
    ReleaseLock(job);
    // The form module deletes the form file it made.
    CancelForm(job);
    return TRUE;
}

BOOL DrvSplClose(HANDLE h) {
    DsplJob* job = JobOf(h);
    if (!job) return FALSE;
    ReleaseLock(job);
    if (job->thread) {
        // kStopped tells the replay thread to stop, so the wait ends without replaying the rest.
        job->state |= kStopped;
        WaitForSingleObject(job->thread, INFINITE);
        CloseHandle(job->thread);
        job->thread = nullptr;
    }
    if (job->output) {
        auto close = outmod::OutEntry<outmod::PFN_OutClose>(job->output, job->output->close);
        close(job->output);
        job->output = nullptr;
    }
    UnbindReplayModules(job);
    // Bitwise &, so the second list is deleted even when the first fails; any failure gives one
    // report.
    const bool whole = DeleteListedFiles(job, &job->reverse) & DeleteListedFiles(job, &job->list);
    if (!whole) Report(job, kErrModule);
    if (job->pageFile != INVALID_HANDLE_VALUE) CloseHandle(job->pageFile);
    DeleteTemp(job, job->pagePath);
    DeleteTemp(job, job->settingsPath);
    if (job->captureFile != INVALID_HANDLE_VALUE) CloseHandle(job->captureFile);
    if (job->formFile != INVALID_HANDLE_VALUE) CloseHandle(job->formFile);
    // A remote stamp file's local copy has no marker: the daily clean-up
    // would never take it.
    DeleteTemp(job, job->stampCopy);
    FreeJob(job);
    return TRUE;
}

// Fills seven entries in this order; the caller's table must hold at least seven DWORDs.
DWORD DsplNvEnable(DWORD* t) {
    if (!t) return 0;
    auto put = [&](int i, auto* f) { t[i] = delvo::AddressToDword(reinterpret_cast<const void*>(f)); };
    put(0, &DrvSplAbort);
    put(1, &DrvSplClose);
    put(2, &DrvSplEndDoc);
    put(3, &DrvSplEndPage);
    put(4, &DrvSplStartDoc);
    put(5, &DrvSplStartPage);
    put(6, &DrvSplWritePrinter);
    return 1;
}

}  // namespace spl
