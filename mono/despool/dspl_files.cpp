// The despooler's temp files: one settings file per distinct set of job
// settings, one page file per page and the list file naming them in sheet
// groups (with the reverse list collecting the groups of a job printed in
// reverse order). The replay thread follows the list file while it grows;
// only whole groups are ever read, so the spooler's thread may rewrite the
// group it is still collecting.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "despool.h"
#include "spl_modkeys.h"

namespace spl {

// When bit 0x08 of byte 658 is set the sheet code comes from offset 682; otherwise, if bit 0 of
// the 32-bit value at 1120 is set, it comes from 1124; with neither, it stays zero from the
// value-initialised summary.
SettingsSummary SummaryOf(const uint8_t* s) {
    SettingsSummary m{};
    m.outWidth = S32(s, 12);
    m.outLength = S32(s, 16);
    m.orientation = S16(s, 36);
    m.paperKind = S16(s, 38);
    m.colour = S16(s, 44);
    m.resX = S16(s, 652);
    m.resY = S16(s, 654);
    if (s[658] & 0x08)
        m.sheetCode = S16(s, 682);
    else if (S32(s, 1120) & 0x01)
        m.sheetCode = S16(s, 1124);
    return m;
}

void DeleteTemp(DsplJob* job, const char* path) {
    // Empty or null paths are skipped, and nothing is deleted while the job has kKeepTemp, so temp
    // files can be kept for inspection.
    if (path && *path && !(job->state & kKeepTemp)) DeleteFileA(path);
}

HANDLE CreateTempFile(DsplJob* job, char* path260, bool withMarker) {
    path260[0] = 0;
    HANDLE h = INVALID_HANDLE_VALUE;
    // GetTempFileNameA with 0 as its unique value already creates an empty file; CreateFileA then
    // reopens it truncated, with no sharing, so no other open succeeds while the handle is held.
    if (GetTempFileNameA(job->tempDir, "DSP", 0, path260))
        h = CreateFileA(path260, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_TEMPORARY,
                        nullptr);
    DWORD written = 0;
    // The marker heads every list and settings file; ClearOldTempFiles deletes only files that
    // begin with it.
    if (h != INVALID_HANDLE_VALUE && withMarker &&
        !(WriteFile(h, kMarker, kMarkerBytes, &written, nullptr) && written == kMarkerBytes)) {
        CloseHandle(h);
        DeleteFileA(path260);
        h = INVALID_HANDLE_VALUE;
    }
    // On any failure the half-made file is removed and the path emptied, so callers can test
    // path260[0] or the handle alike.
    if (h == INVALID_HANDLE_VALUE) {
        if (path260[0]) DeleteFileA(path260);
        path260[0] = 0;
        Report(job, kErrTempFile);
    }
    return h;
}

namespace {

const char* NameOf(const char* path) {
    const char* name = path;
    for (const char* p = path; *p; ++p)
        if (*p == '\\') name = p + 1;
    return name;
}

bool WriteAll(HANDLE h, const void* data, DWORD n) {
    DWORD written = 0;
    return WriteFile(h, data, n, &written, nullptr) && written == n;
}

bool ReadAt(HANDLE h, DWORD at, void* out, DWORD n) {
    DWORD got = 0;
    // Succeeds only if exactly n bytes are read at offset at; a short read counts as failure.
    return SetFilePointer(h, LONG(at), nullptr, FILE_BEGIN) == at && ReadFile(h, out, n, &got, nullptr) && got == n;
}

// While the job is in reverse order, sheet groups go to the reverse list instead of the list file.
ListFile& Active(DsplJob* job) { return (job->state & kReverse) ? job->reverse : job->list; }

// The data bytes of a list file (after the marker).
bool ReadListData(ListFile& l, std::vector<uint8_t>* out) {
    out->resize(l.size);
    // Reads l.size bytes, the appended count, rather than the file length, so bytes from a failed
    // write are not seen.
    return l.size == 0 || ReadAt(l.file, DWORD(kMarkerBytes), out->data(), l.size);
}

bool CreateList(DsplJob* job, ListFile& l) {
    // An existing list keeps its size; only a new one starts at zero.
    if (l.exists()) return true;
    l.file = CreateTempFile(job, l.path, true);
    l.size = 0;
    return l.exists();
}

void DropList(DsplJob* job, ListFile& l) {
    if (l.exists()) CloseHandle(l.file);
    l.file = INVALID_HANDLE_VALUE;
    // The path is deleted even when the handle was already invalid, and everything is reset so
    // CreateList can start afresh.
    DeleteTemp(job, l.path);
    l.path[0] = 0;
    l.size = 0;
}

}  // namespace

BOOL AppendList(DsplJob* job, const void* data, DWORD length, bool toList) {
    // toList forces the main list, used for records that must follow the moved reverse groups.
    ListFile& l = toList ? job->list : Active(job);
    if (!CreateList(job, l)) return FALSE;
    // The seek to the end is needed because CloseSheet may have left the file pointer inside the
    // data after rewriting a group.
    if (SetFilePointer(l.file, 0, nullptr, FILE_END) == INVALID_SET_FILE_POINTER || !WriteAll(l.file, data, length)) {
        Report(job, kErrTempFile);
        return FALSE;
    }
    // The replay thread reads up to the counter: it moves on only after the write.
    l.size += length;
    return TRUE;
}

BOOL CloseSheet(DsplJob* job) {
    ListFile& l = Active(job);
    // Only the reverse-aware active list is reordered, and only in the four-up layout
    // WriteSettingsFile marks with kFourUpReorder.
    if ((job->state & kFourUpReorder) && l.exists()) {
        // The group being closed is the last one: its entries follow the last
        // sheet end (or the data start) and the replay thread has not read them.
        std::vector<uint8_t> data;
        if (!ReadListData(l, &data)) {
            Report(job, kErrTempFile);
            return FALSE;
        }
        size_t start = 0;
        std::vector<std::pair<size_t, size_t>> entries;  // offset, length
        for (size_t at = 0; at < data.size();) {
            ListRecord r;
            if (ReadListRecord(data.data() + at, data.size() - at, &r) != ListRead::kOk) break;
            // Any of these records ends a group, so only page entries after the last of them are
            // collected.
            if (r.op == kListSheetEnd || r.op == kListEnd || r.op == kListCopies) {
                start = at + r.length;
                entries.clear();
            } else if (r.op == kListPage) {
                entries.emplace_back(at, r.length);
            }
            at += r.length;
        }
        const uint16_t code = job->nupOrder;
        static const int kThirdFirst[4] = {2, 1, 0, 3};
        static const int kSecondFirst[4] = {1, 2, 3, 0};
        // With the last four pages A, B, C, D, order {2,1,0,3} writes C, B, A, D and order
        // {1,2,3,0} writes B, C, D, A; other codes leave the group as it is.
        const int* order = (code == 0 || code == 2) ? kThirdFirst : (code == 1 || code == 3) ? kSecondFirst : nullptr;
        if (order && entries.size() >= 4) {
            const size_t first = entries.size() - 4;
            std::vector<uint8_t> group;
            for (int i = 0; i < 4; ++i) {
                const auto& e = entries[first + size_t(order[i])];
                group.insert(group.end(), data.begin() + long(e.first), data.begin() + long(e.first + e.second));
            }
            // The reordered entries overwrite the file from the offset of the first of the four,
            // with the same total length as the four entries.
            const size_t at = entries[first].first;
            (void)start;
            if (!(SetFilePointer(l.file, LONG(kMarkerBytes + at), nullptr, FILE_BEGIN) != INVALID_SET_FILE_POINTER &&
                  WriteAll(l.file, group.data(), DWORD(group.size())))) {
                Report(job, kErrTempFile);
                return FALSE;
            }
        }
    }
    const uint8_t end = kListSheetEnd;
    return AppendList(job, &end, 1, false);
}

BOOL CompleteSheet(DsplJob* job) {
    bool added = false;
    // Pads with nameless page records until the sheet is full: 5 listed pages at 4 per sheet add 3
    // blanks. A count of zero pages per sheet adds nothing.
    while (job->pagesPerSheet && (job->listed + job->blank) % job->pagesPerSheet) {
        const uint8_t blank[2] = {kListPage, 0};
        if (!AppendList(job, blank, 2, false)) return FALSE;
        ++job->blank;
        added = true;
    }
    // Without padding ListPage has already closed the sheet, so no second sheet end is written.
    return added ? CloseSheet(job) : TRUE;
}

namespace {

// Moves the reverse list's groups, last first, to the end of the list file
// and drops the reverse list. Whatever the flag says now: groups collected
// while it was on must print.
BOOL MoveReverseGroups(DsplJob* job) {
    ListFile& r = job->reverse;
    if (!r.exists()) return TRUE;
    std::vector<uint8_t> data;
    if (!ReadListData(r, &data)) {
        Report(job, kErrTempFile);
        return FALSE;
    }
    std::vector<std::pair<size_t, size_t>> groups;
    size_t start = 0;
    // Groups are split at sheet-end records; bytes after the last one are not moved, and a record
    // that fails to parse ends the scan.
    for (size_t at = 0; at < data.size();) {
        ListRecord rec;
        if (ReadListRecord(data.data() + at, data.size() - at, &rec) != ListRead::kOk) break;
        at += rec.length;
        if (rec.op == kListSheetEnd) {
            groups.emplace_back(start, at - start);
            start = at;
        }
    }
    // Groups G1, G2, G3 are appended as G3, G2, G1.
    for (size_t g = groups.size(); g-- > 0;)
        if (!AppendList(job, data.data() + groups[g].first, DWORD(groups[g].second), true)) return FALSE;
    DropList(job, r);
    return TRUE;
}

}  // namespace

BOOL WriteSettingsFile(DsplJob* job, const uint8_t* record) {
    // A copy: a form-creation job stores its settings with copies 1.
    uint8_t s[kSettingsBytes];
    std::memcpy(s, record, sizeof s);
    // Pages of the previous settings are folded into sheetsDone: 6 listed and 2 blank at 4 per
    // sheet add 2 sheets.
    if (job->listed + job->blank) {
        job->sheetsDone += (job->listed + job->blank) / (job->pagesPerSheet ? job->pagesPerSheet : 1);
        job->listed = job->blank = 0;
    }
    std::memcpy(job->dataFile, s + 56, MAX_PATH - 1);
    job->dataFile[MAX_PATH - 1] = 0;
    job->summary = SummaryOf(s);
    job->haveSummary = true;
    job->copies = S16(s, 40);
    const uint8_t layoutHigh = s[659];
    uint32_t st = job->state;
    // Copies are made here only when the value at 46 is 1 and bit 0x40 of byte 659 is clear;
    // otherwise one copy is listed.
    if (S16(s, 46) == 1 && !(layoutHigh & 0x40)) {
        st |= kMakesCopies;
    } else {
        st &= ~uint32_t(kMakesCopies);
        job->copies = 1;
    }
    if (job->copies == 0) job->copies = 1;
    st = (layoutHigh & 0x08) ? (st | kReverse) : (st & ~uint32_t(kReverse));
    st = (layoutHigh & 0x01) ? (st | kStampOn) : (st & ~uint32_t(kStampOn));
    st = (layoutHigh & 0x02) ? (st | kStampFirstOnly) : (st & ~uint32_t(kStampFirstOnly));
    st &= ~uint32_t(kFourUpReorder);
    job->duplex = (s[658] & 0x04) != 0;
    job->pagesPerSheet = 1;
    // Codes 1 and 3 give 2 and 4 pages per sheet; code 2 gives 4 with the page reordering of
    // CloseSheet and its order code from offset 686.
    if (s[658] & 0x08) {
        switch (S16(s, 682)) {
        case 1: job->pagesPerSheet = 2; break;
        case 2:
            job->pagesPerSheet = 4;
            st |= kFourUpReorder;
            job->nupOrder = S16(s, 686);
            break;
        case 3: job->pagesPerSheet = 4; break;
        default: break;
        }
    }
    // Form-creation jobs print nothing of their own and keep their order.
    if (st & kFormJob) st &= ~uint32_t(kReverse | kMakesCopies);
    job->state = st;
    // A poster page prints every tile.
    job->posterMask = 0;
    if (S32(s, 1120) & 0x01) {
        const int16_t tiles = int16_t(S16(s, 1124));
        // The three codes set 4, 9 and 16 mask bits; any other value sets none.
        job->posterMask = tiles == -1 ? 0xFu : tiles == -2 ? 0x1FFu : tiles == -3 ? 0xFFFFu : 0u;
    }
    std::memcpy(job->header.stamp, s + 800, sizeof job->header.stamp);
    for (int i = 0; i < 2; ++i) {
        job->header.words[3 * i] = S16(s, 776);
        job->header.words[3 * i + 1] = S16(s, 782);
        job->header.words[3 * i + 2] = S16(s, 784);
    }
    // Reverse groups collected so far are moved as soon as new settings turn reverse order off.
    if (!(st & kReverse) && !MoveReverseGroups(job)) return FALSE;
    if (!CheckFormJob(job, s)) return FALSE;

    char path[MAX_PATH];
    // The file holds the marker and then the settings copy.
    HANDLE h = CreateTempFile(job, path, true);
    if (h == INVALID_HANDLE_VALUE) return FALSE;
    const bool ok = WriteAll(h, s, kSettingsBytes);
    CloseHandle(h);
    if (!ok) {
        DeleteFileA(path);
        Report(job, kErrTempFile);
        return FALSE;
    }
    // Page headers name the settings file in 36 bytes.
    const size_t nameLength = std::strlen(NameOf(path));
    // The name must fit with its terminating zero, so its length must be below the field size.
    if (nameLength >= sizeof job->header.settingsName) {
        DeleteFileA(path);
        Report(job, kErrTempFile);
        return FALSE;
    }
    std::strcpy(job->settingsPath, path);
    // Stays set until ListPage lists a page that uses these settings.
    job->settingsPending = true;
    std::memset(job->header.settingsName, 0, sizeof job->header.settingsName);
    std::memcpy(job->header.settingsName, NameOf(path), nameLength);
    return TRUE;
}

BOOL OpenPageFile(DsplJob* job) {
    // Page files get no marker: they begin with the page header.
    job->pageFile = CreateTempFile(job, job->pagePath, false);
    if (job->pageFile == INVALID_HANDLE_VALUE) return FALSE;
    const uint32_t st = job->state;
    job->header.stampOnPage =
        (st & kStampOn) && (!(st & kStampFirstOnly) || (!job->anyListed && job->sheetsDone == 0)) ? 1 : 0;
    if (!WriteAll(job->pageFile, &job->header, sizeof job->header)) {
        Report(job, kErrTempFile);
        return FALSE;
    }
    if (!CreateList(job, job->list)) return FALSE;
    // The reverse list is created only while reverse order is on.
    if ((st & kReverse) && !CreateList(job, job->reverse)) return FALSE;
    return TRUE;
}

BOOL ListPage(DsplJob* job) {
    if (job->pageFile != INVALID_HANDLE_VALUE) CloseHandle(job->pageFile);
    job->pageFile = INVALID_HANDLE_VALUE;
    std::vector<uint8_t> entry;
    entry.push_back(kListPage);
    const char* name = NameOf(job->pagePath);
    // The entry is the page record op followed by the file name with its terminating zero.
    entry.insert(entry.end(), name, name + std::strlen(name) + 1);
    job->pagePath[0] = 0;
    if (!AppendList(job, entry.data(), DWORD(entry.size()), false)) return FALSE;
    ++job->listed;
    job->anyListed = true;
    job->settingsPending = false;
    // Reaching a multiple of pagesPerSheet closes the sheet group.
    if ((job->listed + job->blank) % job->pagesPerSheet == 0) return CloseSheet(job);
    return TRUE;
}

BOOL FinishList(DsplJob* job) {
    if (!CompleteSheet(job) || !MoveReverseGroups(job)) return FALSE;
    const uint32_t st = job->state;
    if ((st & kMakesCopies) && job->copies > 1) {
        // With duplex on, every copy starts on a front side: a copy of an odd
        // number of sheets ends with a blank back side.
        const uint32_t sheets = job->sheetsDone + (job->listed + job->blank) / job->pagesPerSheet;
        // Three copies of 5 duplex sheets get one blank sheet of pagesPerSheet blank pages, so
        // each copy is 6 sheets.
        if (job->duplex && (sheets % 2)) {
            for (uint32_t i = 0; i < job->pagesPerSheet; ++i) {
                const uint8_t blank[2] = {kListPage, 0};
                if (!AppendList(job, blank, 2, true)) return FALSE;
            }
            const uint8_t end = kListSheetEnd;
            if (!AppendList(job, &end, 1, true)) return FALSE;
        }
        // The record is the op, the count of further copies as 4 bytes in host byte order, and a
        // sheet end: copies 3 stores 2.
        uint8_t rec[6] = {kListCopies, 0, 0, 0, 0, kListSheetEnd};
        const uint32_t n = job->copies - 1;
        std::memcpy(rec + 1, &n, 4);
        if (!AppendList(job, rec, 6, true)) return FALSE;
    }
    const uint8_t end = kListEnd;
    return AppendList(job, &end, 1, true);
}

BOOL DeleteListedFiles(DsplJob* job, ListFile* l) {
    bool whole = true;
    // Returns false when the data cannot be read or a record fails to parse; the list is dropped
    // either way.
    if (l->exists() && l->size) {
        std::vector<uint8_t> data;
        if (!ReadListData(*l, &data)) {
            whole = false;
            data.clear();
        }
        for (size_t at = 0; at < data.size();) {
            ListRecord r;
            if (ReadListRecord(data.data() + at, data.size() - at, &r) != ListRead::kOk) {
                whole = false;
                break;
            }
            at += r.length;
            if (r.op != kListPage || r.nameLength == 0) continue;
            const std::string page = std::string(job->tempDir) + "\\" + std::string(r.name, r.nameLength);
            HANDLE h = CreateFileA(page.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
            // A page that cannot be opened, missing or held open elsewhere, is skipped.
            if (h == INVALID_HANDLE_VALUE) continue;  // already replayed and deleted
            PageHeader header{};
            const bool read = ReadAt(h, 0, &header, sizeof header);
            CloseHandle(h);
            DeleteTemp(job, page.c_str());
            if (read) {
                // The name is forced to end within its field, and a name containing a backslash is
                // not deleted, so only files directly in the temp folder are removed.
                header.settingsName[sizeof header.settingsName - 1] = 0;
                if (header.settingsName[0] && !std::strchr(header.settingsName, '\\'))
                    DeleteTemp(job, (std::string(job->tempDir) + "\\" + header.settingsName).c_str());
            }
        }
    }
    DropList(job, *l);
    return whole;
}

void ClearOldTempFiles(DsplJob* job) {
    const std::string folder = job->tempDir;
    WIN32_FIND_DATAA fd;
    HANDLE find = FindFirstFileA((folder + "\\DSP*.tmp").c_str(), &fd);
    if (find == INVALID_HANDLE_VALUE) return;
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    const uint64_t nowTicks = (uint64_t(now.dwHighDateTime) << 32) | now.dwLowDateTime;
    do {
        if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
        const uint64_t written = (uint64_t(fd.ftLastWriteTime.dwHighDateTime) << 32) | fd.ftLastWriteTime.dwLowDateTime;
        // Only files last written more than a day ago, 86400 seconds of 100-nanosecond ticks, are
        // considered; timestamps in the future are skipped.
        if (nowTicks <= written || nowTicks - written <= 86400ull * 10000000ull) continue;
        const std::string path = folder + "\\" + fd.cFileName;
        HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        // The exclusive open fails while another handle to the file is open.
        if (h == INVALID_HANDLE_VALUE) continue;  // in use by a running job
        char marker[kMarkerBytes];
        // Files not starting with the marker, page files among them, are left in place.
        const bool ours = ReadAt(h, 0, marker, sizeof marker) && std::memcmp(marker, kMarker, kMarkerBytes) == 0;
        CloseHandle(h);
        if (ours) DeleteFileA(path.c_str());
    } while (FindNextFileA(find, &fd));
    FindClose(find);
}

}  // namespace spl
