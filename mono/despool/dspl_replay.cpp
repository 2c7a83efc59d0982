// The replay thread: it follows the list file as the spooler's thread
// writes it and hands every listed page to job control, one job-control
// document per settings file, with the job language's start and end lines
// around the job. Only whole groups are read: the spooler's thread may
// still rewrite the group it is collecting.
#include <cstdio>
#include <cstring>
#include <string>

#include "delvo/handles.h"
#include "despool.h"
#include "spl_modkeys.h"

namespace spl {

namespace {

// Looks up an export by ordinal and casts it through void* to the function-pointer type F. The
// result is null when the module has no such ordinal, which BindReplayModules checks for.
template <class F>
F Proc(HMODULE m, int ordinal) {
    return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(m, MAKEINTRESOURCEA(ordinal))));
}

// A name read from a list or a page header may only name a file in the
// job's temp folder.
bool PlainName(const char* name, size_t n) {
    // Empty names and names of MAX_PATH bytes or more are refused, and so are "." and "..". A
    // backslash, slash or colon anywhere refuses the name, so "p1.tmp" passes while "..\x" or
    // "c:x" fails.
    if (n == 0 || n >= MAX_PATH) return false;
    if ((n == 1 && name[0] == '.') || (n == 2 && name[0] == '.' && name[1] == '.')) return false;
    for (size_t i = 0; i < n; ++i)
        if (name[i] == '\\' || name[i] == '/' || name[i] == ':') return false;
    return true;
}

// Takes exactly n bytes of the name, so a list name need not be cut at its NUL first.
std::string InTemp(const DsplJob* job, const char* name, size_t n) {
    return std::string(job->tempDir) + "\\" + std::string(name, n);
}

// Rewinds before reading because the same handle may be written back afterwards. A read shorter
// than the 368-byte header counts as failure.
bool ReadHeader(HANDLE h, PageHeader* out) {
    DWORD got = 0;
    return SetFilePointer(h, 0, nullptr, FILE_BEGIN) == 0 && ReadFile(h, out, sizeof *out, &got, nullptr) &&
           got == sizeof *out;
}

// The replay thread's state across polls: the open job-control document, the settings file it came
// from, whether the end mark was replayed, and the settings bytes last read.
struct Replay {
    DsplJob* job;
    void* doc = nullptr;
    // Kept after the document ends, so the end mark can still delete this settings file.
    char docSettings[36] = {};
    bool endSeen = false;
    uint8_t settings[kSettingsBytes] = {};
};

// Clears doc after ending it, so the call after ReplayThread's loop does nothing when the end mark
// already closed the document.
void EndDocument(Replay& r) {
    if (r.doc) r.job->jcEndDoc(r.doc);
    r.doc = nullptr;
}

bool Stopped(const DsplJob* job) { return (job->state & kStopped) != 0; }

// Starts a new job-control document when the page's settings file is not
// the open document's. FALSE when the settings cannot be read.
bool FollowSettings(Replay& r, const PageHeader& header, uint32_t remaining) {
    DsplJob* job = r.job;
    char name[36];
    // The forced NUL cuts a name that fills the whole 36-byte field to 35 characters.
    std::memcpy(name, header.settingsName, sizeof name);
    name[35] = 0;
    // The same settings file as the open document keeps that document. A different name ends it
    // and starts another.
    if (r.doc && std::strcmp(name, r.docSettings) == 0) return true;
    const size_t n = std::strlen(name);
    if (!PlainName(name, n)) return false;
    const std::string path = InTemp(job, name, n);
    // The file is opened without sharing. It must start with the 16-byte marker and then hold all
    // 1200 settings bytes, or the group fails.
    HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    char marker[kMarkerBytes];
    DWORD got = 0, got2 = 0;
    const bool ok = ReadFile(h, marker, sizeof marker, &got, nullptr) && got == sizeof marker &&
                    std::memcmp(marker, kMarker, kMarkerBytes) == 0 &&
                    ReadFile(h, r.settings, kSettingsBytes, &got2, nullptr) && got2 == kSettingsBytes;
    CloseHandle(h);
    if (!ok) return false;
    // The settings file is kept only when the despooler repeats the job itself and a later copy
    // pass (remaining above 0) will read it again. For example, with copies 3 and kMakesCopies,
    // the file survives the first pass.
    const bool despoolerCopies = (job->state & kMakesCopies) && job->copies > 1;
    if (!despoolerCopies || remaining == 0) DeleteTemp(job, path.c_str());
    // The old document ends only after the new settings were read, so a failed read leaves the
    // open document as it was.
    EndDocument(r);
    if (job->state & kMakesCopies) {
        const uint16_t one = 1;
        std::memcpy(r.settings + 40, &one, 2);
    }
    std::memcpy(r.docSettings, name, sizeof r.docSettings);
    r.doc = job->jcStartDoc(r.settings, nullptr, job->output, 0);
    return true;
}

// One sheet group from data[at] to its 0xFF: 1 done, 0 failure, 2 job
// control refused a page. *next is the offset after the group.
int ReplayGroup(Replay& r, const uint8_t* data, size_t size, size_t at, uint32_t remaining, size_t* next) {
    DsplJob* job = r.job;
    // remaining counts the copy passes still to follow. Files are deleted on the last pass only
    // (or always with one copy), and never with kKeepTemp. With copies 3 and a copy record of
    // count 2, the passes get 1, 1 and 0, so only the third deletes.
    const bool deletes = !(job->state & kKeepTemp) && (job->copies <= 1 || remaining == 0);
    // Only the first four named pages of the group are remembered for deletion at its sheet end;
    // later names are just counted.
    std::string pages[4];
    size_t named = 0;
    bool first = true;
    while (at < size) {
        ListRecord rec;
        if (ReadListRecord(data + at, size - at, &rec) != ListRead::kOk) return 0;
        at += rec.length;
        if (rec.op == kListSheetEnd) {
            ++job->sheetsReplayed;
            if (deletes)
                for (size_t i = 0; i < named && i < 4; ++i) DeleteTemp(job, pages[i].c_str());
            *next = at;
            return 1;
        }
        if (rec.op != kListPage) return 0;
        std::string path;
        // An entry with no name opens no file and goes to job control with a null path. A blank
        // first entry does not use up the group's settings choice.
        if (rec.nameLength) {
            if (!PlainName(rec.name, rec.nameLength)) return 0;
            path = InTemp(job, rec.name, rec.nameLength);
            HANDLE h = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
            if (h == INVALID_HANDLE_VALUE) return 0;
            PageHeader header{};
            if (!ReadHeader(h, &header)) {
                CloseHandle(h);
                return 0;
            }
            // With kStampFirstOnly, a page the despooler left unstamped stays so. Every other page
            // gets the job's stamp flag and stamp path.
            const bool skipStamp = (job->state & kStampFirstOnly) && header.stampOnPage == 0;
            if (!skipStamp) {
                const uint32_t flag = job->stampFlag ? 1 : 0;
                char* stampPath = reinterpret_cast<char*>(&header) + kStampPathOffset;
                // The header is written back only when the flag or the 260-byte path differs. This
                // happens, for example, after LocaliseStampFile moved the stamp to a local copy.
                if (header.stampOnPage != flag || std::strncmp(stampPath, job->stampPath, kStampPathBytes) != 0) {
                    header.stampOnPage = flag;
                    std::memcpy(stampPath, job->stampPath, kStampPathBytes);
                    DWORD put = 0;
                    if (SetFilePointer(h, 0, nullptr, FILE_BEGIN) != 0 ||
                        !WriteFile(h, &header, sizeof header, &put, nullptr) || put != sizeof header) {
                        CloseHandle(h);
                        return 0;
                    }
                }
            }
            CloseHandle(h);
            if (first && !FollowSettings(r, header, remaining)) return 0;
            first = false;
            if (named < 4) pages[named] = path;
            ++named;
        }
        // A zero answer from job control ends the group with 2. That stops the job without an
        // error report.
        if (!job->jcSendPage(r.doc, rec.nameLength ? path.c_str() : nullptr, deletes ? 1 : 0, job->posterMask))
            return 2;
    }
    return 0;
}

// Replays whole records from *pos up to `end`. FALSE when the job stops.
bool ProcessRecords(Replay& r, const uint8_t* data, size_t end, size_t* pos) {
    DsplJob* job = r.job;
    while (*pos < end && !Stopped(job)) {
        ListRecord rec;
        if (ReadListRecord(data + *pos, end - *pos, &rec) != ListRead::kOk) {
            Report(job, kErrModule);
            return false;
        }
        int result = 1;
        switch (rec.op) {
        case kListPage:
            // An ordinary pass counts as remaining 1, so files survive for any copy record that
            // may follow.
            result = ReplayGroup(r, data, end, *pos, 1, pos);
            break;
        case kListCopies:
            // k counts down from the record's count to 0 and is passed as remaining, so the last
            // pass deletes. A count of 0 replays nothing.
            for (uint32_t k = rec.count; k-- > 0 && result == 1 && !Stopped(job);) {
                size_t at = 0;
                // Each pass walks the list from its start up to this copy record. Only page
                // records start a group; sheet ends, skip records and earlier copy records are
                // stepped over, so earlier repeats are not repeated again.
                while (at < *pos && result == 1 && !Stopped(job)) {
                    ListRecord g;
                    if (ReadListRecord(data + at, *pos - at, &g) != ListRead::kOk) {
                        result = 0;
                    } else if (g.op == kListPage) {
                        result = ReplayGroup(r, data, *pos, at, k, &at);
                    } else {
                        at += g.length;
                    }
                }
            }
            *pos += rec.length;
            break;
        case kListEnd:
            // The end mark closes the document and deletes its settings file; records after it are
            // never read.
            EndDocument(r);
            if (r.docSettings[0]) DeleteTemp(job, InTemp(job, r.docSettings, std::strlen(r.docSettings)).c_str());
            r.endSeen = true;
            *pos += rec.length;
            return true;
        case kListSheetEnd: case kListSkip1: case kListSkip5:
            *pos += rec.length;
            break;
        default:
            result = 0;
            break;
        }
        if (result != 1) {
            // Only failures (0) are reported. A page refused by job control (2) just stops the
            // job.
            if (result == 0) Report(job, kErrModule);
            job->state |= kStopped;
            return false;
        }
    }
    return !Stopped(job);
}

// The end of the whole records that can be replayed now: after the last
// sheet end, copy record or end mark found walking from pos.
size_t ReadyEnd(const uint8_t* data, size_t size, size_t pos, bool* bad) {
    // A record cut short by the writer ends the walk until the next poll. For example, 01 'a' 00
    // FF 01 'b' 00 gives 4, so the second group waits for its FF.
    size_t ready = pos;
    for (size_t at = pos; at < size;) {
        ListRecord rec;
        const ListRead got = ReadListRecord(data + at, size - at, &rec);
        if (got == ListRead::kIncomplete) break;
        // The range ends at the bad record, so the groups in front of it can still be replayed.
        if (got == ListRead::kBad) {
            *bad = true;
            return at;
        }
        at += rec.length;
        if (rec.op == kListSheetEnd || rec.op == kListEnd || rec.op == kListCopies) ready = at;
    }
    return ready;
}

DWORD WINAPI ReplayThread(LPVOID param) {
    DsplJob* job = static_cast<DsplJob*>(param);
    if (!job || !job->list.exists() || Stopped(job)) return 1;
    if (!job->output && !CreateOutput(job)) {
        Report(job, kErrModule);
        job->state |= kStopped;
        return 1;
    }
    CallJobLines(job, true);
    Replay r{job};
    size_t pos = 0;
    for (;;) {
        // size counts the record bytes after the list file's 16-byte marker. The map therefore
        // covers marker plus size, and pos is an offset past the marker.
        const uint32_t size = job->list.size.load();
        if (size > pos) {
            HANDLE map = CreateFileMappingA(job->list.file, nullptr, PAGE_READONLY, 0, DWORD(kMarkerBytes + size), nullptr);
            const uint8_t* view = map ? static_cast<const uint8_t*>(MapViewOfFile(map, FILE_MAP_READ, 0, 0, kMarkerBytes + size))
                                      : nullptr;
            if (!view) {
                if (map) CloseHandle(map);
                Report(job, kErrModule);
                job->state |= kStopped;
                break;
            }
            bool bad = false;
            const size_t ready = ReadyEnd(view + kMarkerBytes, size, pos, &bad);
            const bool going = ProcessRecords(r, view + kMarkerBytes, ready, &pos);
            UnmapViewOfFile(view);
            CloseHandle(map);
            // A bad record stops the job only once every whole group in front of it has been
            // replayed.
            if (going && bad && pos >= ready) {
                Report(job, kErrModule);
                job->state |= kStopped;
            }
            if (!going && !r.endSeen) job->state |= kStopped;
        }
        if (Stopped(job) || r.endSeen) break;
        Sleep(100);
    }
    EndDocument(r);
    // The end lines receive the count of sheets replayed.
    job->kwl.pageCount = job->sheetsReplayed;
    CallJobLines(job, false);
    if (job->output) {
        auto close = outmod::OutEntry<outmod::PFN_OutClose>(job->output, job->output->close);
        close(job->output);
        job->output = nullptr;
    }
    // The form is complete: the file is closed for the form module to use.
    if ((job->state & kFormJob) && job->formFile != INVALID_HANDLE_VALUE) {
        CloseHandle(job->formFile);
        job->formFile = INVALID_HANDLE_VALUE;
    }
    return 1;
}

}  // namespace

// Loads job control and the output module named by the job's data file and resolves their five
// entries. If both modules are already loaded, it answers TRUE at once. A missing entry unbinds
// everything and reports an error.
BOOL BindReplayModules(DsplJob* job) {
    if (job->jobctl && job->outModule) return TRUE;
    job->jobctl = SplLoadModule(kModJobCon, job->dataFile);
    job->outModule = SplLoadModule(kModOutput, job->dataFile);
    if (job->jobctl) {
        job->jcStartDoc = Proc<jobctl::PFN_JCStartDoc>(job->jobctl, jobctl::kOrdStartDoc);
        job->jcEndDoc = Proc<jobctl::PFN_JCEndDoc>(job->jobctl, jobctl::kOrdEndDoc);
        job->jcAbortDoc = Proc<jobctl::PFN_JCEndDoc>(job->jobctl, jobctl::kOrdAbortDoc);
        job->jcSendPage = Proc<jobctl::PFN_JCSendPage>(job->jobctl, jobctl::kOrdSendPage);
    }
    if (job->outModule) job->outCreate = Proc<outmod::PFN_OutCreate>(job->outModule, 1);
    if (job->jcStartDoc && job->jcEndDoc && job->jcAbortDoc && job->jcSendPage && job->outCreate) return TRUE;
    UnbindReplayModules(job);
    Report(job, kErrModule);
    return FALSE;
}

// Leaves every module and entry null, so BindReplayModules can start over. SplFreeModule ignores
// null modules.
void UnbindReplayModules(DsplJob* job) {
    SplFreeModule(job->jobctl);
    SplFreeModule(job->outModule);
    job->jobctl = job->outModule = nullptr;
    job->jcStartDoc = nullptr;
    job->jcEndDoc = job->jcAbortDoc = nullptr;
    job->jcSendPage = nullptr;
    job->outCreate = nullptr;
}

// Needs outCreate from BindReplayModules. Form jobs open with flags 1 and others with 2, and the
// printer handle and the job's lock go as 32-bit address numbers. A negative answer or no object
// leaves job->output untouched.
BOOL CreateOutput(DsplJob* job) {
    if (!job->outCreate) return FALSE;
    outmod::OutputOpenRecord rec{};
    rec.flags = (job->state & kFormJob) ? 1 : 2;
    rec.handle = delvo::AddressToDword(job->printer);
    rec.criticalSection = delvo::AddressToDword(&job->lock);
    outmod::OutputObject* out = nullptr;
    const SHORT r = job->outCreate(&rec, &out);
    if (r < 0 || !out) return FALSE;
    job->output = out;
    return TRUE;
}

// Takes the stamp flag and path from the first named page of the list, or of the reverse list when
// the list is empty. ReplayGroup later writes them into every page header.
BOOL LocaliseStampFile(DsplJob* job) {
    ListFile& l = job->list.size ? job->list : job->reverse;
    if (!l.exists() || !l.size) return FALSE;
    const uint32_t size = l.size;
    HANDLE map = CreateFileMappingA(l.file, nullptr, PAGE_READONLY, 0, DWORD(kMarkerBytes + size), nullptr);
    const uint8_t* view = map ? static_cast<const uint8_t*>(MapViewOfFile(map, FILE_MAP_READ, 0, 0, kMarkerBytes + size))
                              : nullptr;
    if (!view) {
        if (map) CloseHandle(map);
        return FALSE;
    }
    std::string page;
    for (size_t at = 0; at < size;) {
        ListRecord rec;
        if (ReadListRecord(view + kMarkerBytes + at, size - at, &rec) != ListRead::kOk) break;
        at += rec.length;
        // Only the first named page is looked at. A name failing PlainName leaves page empty, and
        // the call answers FALSE.
        if (rec.op == kListPage && rec.nameLength) {
            if (PlainName(rec.name, rec.nameLength)) page = InTemp(job, rec.name, rec.nameLength);
            break;
        }
    }
    UnmapViewOfFile(view);
    CloseHandle(map);
    if (page.empty()) return FALSE;
    HANDLE h = CreateFileA(page.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return FALSE;
    PageHeader header{};
    const bool read = ReadHeader(h, &header);
    CloseHandle(h);
    if (!read) return FALSE;
    job->stampFlag = header.stampOnPage != 0;
    std::memcpy(job->stampPath, reinterpret_cast<const char*>(&header) + kStampPathOffset, kStampPathBytes);
    job->stampPath[kStampPathBytes - 1] = 0;
    if (!job->stampFlag) return TRUE;
    const char* p = job->stampPath;
    bool remote = p[0] == '\\' && p[1] == '\\';
    if (!remote && p[0] && p[1] == ':') {
        const char root[4] = {p[0], ':', '\\', 0};
        remote = GetDriveTypeA(root) == DRIVE_REMOTE;
    }
    if (!remote) return TRUE;
    char copy[MAX_PATH];
    if (GetTempFileNameA(job->tempDir, "DSP", 0, copy) && CopyFileA(job->stampPath, copy, FALSE) &&
        std::strlen(copy) < kStampPathBytes) {
        std::strcpy(job->stampCopy, copy);
        // Clearing the whole field first zeroes the bytes after the new path, since ReplayGroup
        // copies all 260 bytes into each header.
        std::memset(job->stampPath, 0, sizeof job->stampPath);
        std::strcpy(job->stampPath, copy);
    } else {
        // If the copy fails, the temp file made by GetTempFileNameA is removed and the stamp is
        // turned off. The call still answers TRUE.
        DeleteFileA(copy);
        job->stampFlag = false;
    }
    return TRUE;
}

BOOL StartReplayThread(DsplJob* job) {
    job->thread = CreateThread(nullptr, 0, &ReplayThread, job, 0, nullptr);
    return job->thread != nullptr;
}

// Loads the job-line generator for this call only. It calls ordinal 11 for the start lines or 12
// for the end lines with the job's parameter block.
void CallJobLines(DsplJob* job, bool start) {
    HMODULE gen = SplLoadModule(kModKwlGen, job->dataFile);
    if (!gen) return;
    auto send = reinterpret_cast<PFN_SendKWLJobCommand>(
        reinterpret_cast<void*>(GetProcAddress(gen, MAKEINTRESOURCEA(start ? 11 : 12))));
    HMODULE res = NVLoadResourceModule(job->dataFile);
    uint16_t modelId = 0;
    // The model id is the first 16-bit word of the first settings. Its record is resource type 514
    // of the resource module.
    std::memcpy(&modelId, job->firstSettings, 2);
    void* model = res ? NVLoadResource(res, modelId, 514) : nullptr;
    if (!model) {
        Report(job, kErrModule);
    } else if (send) {
        KwlParamBlock& k = job->kwl;
        k.model = delvo::AddressToDword(model);
        // Only the start call fills the output, settings and write entries. The end call reuses
        // them, with pageCount set by ReplayThread.
        if (start) {
            k.output = delvo::AddressToDword(job->output);
            k.settings = delvo::AddressToDword(job->firstSettings);
            k.writeFormatted = job->output ? job->output->writeFormatted : 0;
            k.writeString = job->output ? job->output->writeString : 0;
            k.paperTable = 0;
            k.formNumber = 0;
            k.jobId = job->jobId;
        }
        send(&k);
        k.model = 0;
        delvo::ReleaseAddressDword(model);
    }
    SplFreeMem(model);
    SplFreeModule(res);
    SplFreeModule(gen);
}

}  // namespace spl
