// Files with Windows paths: the handle-based calls over POSIX descriptors,
// sharing between this process's handles, directories, find handles, temp
// files and the standard folders.
#include <atomic>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>
#include "delvo/handles.h"
#include "delvo/platform_config.h"
#include "files.h"
#include "internal.h"

namespace delvo::base {

namespace {

// Raw pointers to each FileObject that has an open descriptor, used only for share checks.
// g_openMutex guards the list, and the list is never freed.
std::mutex g_openMutex;
std::vector<FileObject*>& OpenFiles() {
    static auto* v = new std::vector<FileObject*>;
    return *v;
}

constexpr ULONGLONG kEpochDiff = 116444736000000000ULL;

// Any of the listed bits counts as a request to read, or to write, and GENERIC_ALL counts as both.
// Access 0 wants neither.
bool WantsRead(DWORD access) { return access & (GENERIC_READ | 0x10000000u /* GENERIC_ALL */ | 0x0001u); }
bool WantsWrite(DWORD access) { return access & (GENERIC_WRITE | 0x10000000u | 0x0002u | 0x0004u); }

// Whether a new open (access, share) of this file conflicts with the handles
// this process holds on it; deleting asks for delete access.
bool Conflicts(dev_t dev, ino_t ino, DWORD access, DWORD share, bool deleting) {
    // The check runs in both directions. The new access must be allowed by each existing handle's
    // share, and each existing access must be allowed by the new share. For example, an existing
    // handle with GENERIC_READ and FILE_SHARE_READ blocks a new GENERIC_WRITE open. A delete looks
    // only at FILE_SHARE_DELETE.
    for (FileObject* f : OpenFiles()) {
        // Files are matched by device and inode, so hard links and different spellings of one path
        // still collide. Handles held by other processes are not seen.
        if (f->dev != dev || f->ino != ino) continue;
        if (deleting) {
            if (!(f->share & FILE_SHARE_DELETE)) return true;
            continue;
        }
        if (WantsRead(access) && !(f->share & FILE_SHARE_READ)) return true;
        if (WantsWrite(access) && !(f->share & FILE_SHARE_WRITE)) return true;
        if (WantsRead(f->access) && !(share & FILE_SHARE_READ)) return true;
        if (WantsWrite(f->access) && !(share & FILE_SHARE_WRITE)) return true;
    }
    return false;
}

// A path without a slash is relative to the current folder, whose parent is taken to exist.
bool ParentExists(const std::string& path) {
    auto slash = path.rfind('/');
    if (slash == std::string::npos) return true;
    std::string dir = slash == 0 ? "/" : path.substr(0, slash);
    struct stat st;
    return stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The Linux file for a Windows path, with error 3 for an unknown drive.
bool Resolve(LPCSTR name, std::string& path) {
    // Null or empty names and unmapped drives both report ERROR_PATH_NOT_FOUND.
    if (!name || !*name) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return false;
    }
    path = delvo::config::ToLinuxPath(name);
    if (path.empty()) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return false;
    }
    return true;
}

// Missing files report 2, missing folders on the way 3.
void SetMissingError(const std::string& path) {
    SetLastError(ParentExists(path) ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND);
}

// Anything that is not a directory gets the archive bit. Read-only follows only the owner's write
// bit.
DWORD Attributes(const struct stat64& st) {
    DWORD a = 0;
    if (S_ISDIR(st.st_mode)) a |= FILE_ATTRIBUTE_DIRECTORY;
    else a |= FILE_ATTRIBUTE_ARCHIVE;
    if (!(st.st_mode & S_IWUSR)) a |= FILE_ATTRIBUTE_READONLY;
    return a;
}

}  // namespace

// Whole seconds become 10,000,000 units each, and nanoseconds are truncated to 100 ns. For {1 s,
// 550 ns} the result is 10,000,005 + kEpochDiff, split into the low and high DWORDs.
FILETIME ToFileTime(const struct timespec& ts) {
    ULONGLONG v = ULONGLONG(LONGLONG(ts.tv_sec)) * 10000000ULL + ULONGLONG(ts.tv_nsec / 100) + kEpochDiff;
    return FILETIME{DWORD(v & 0xFFFFFFFF), DWORD(v >> 32)};
}

// Leaves the share registry before unlinking, so a delete-on-close file is removed by its stored
// path. Setting fd to -1 makes LookupFile reject the object from then on, and keeps the destructor
// from touching the registry again.
BOOL FileObject::onClose() {
    {
        std::lock_guard l(g_openMutex);
        auto& v = OpenFiles();
        v.erase(std::remove(v.begin(), v.end(), this), v.end());
    }
    if (deleteOnClose) unlink(path.c_str());
    if (fd >= 0) close(fd);
    fd = -1;
    return TRUE;
}

// Handles a FileObject that was destroyed without onClose and still has a descriptor.
FileObject::~FileObject() {
    if (fd >= 0) {
        std::lock_guard l(g_openMutex);
        auto& v = OpenFiles();
        v.erase(std::remove(v.begin(), v.end(), this), v.end());
        close(fd);
    }
}

// A FileObject that has already been closed counts as an invalid handle, just like a handle of the
// wrong kind.
std::shared_ptr<FileObject> LookupFile(HANDLE h) {
    auto f = LookupHandleAs<FileObject>(h, HandleKind::File);
    if (!f || f->fd < 0) SetLastError(ERROR_INVALID_HANDLE);
    return f && f->fd >= 0 ? f : nullptr;
}

// Expects a path that has already been resolved. The checks run in order: the disposition value, a
// directory, the existing-file rules, sharing, and then the open itself. Each failure sets a
// Windows error and returns INVALID_HANDLE_VALUE.
HANDLE OpenFile(const std::string& path, DWORD access, DWORD share, DWORD disposition, DWORD flags) {
    // CREATE_NEW through TRUNCATE_EXISTING are the consecutive Windows values 1 to 5. Truncating
    // also requires write access.
    if (disposition < CREATE_NEW || disposition > TRUNCATE_EXISTING ||
        (disposition == TRUNCATE_EXISTING && !WantsWrite(access))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    // The lock is held from the stat until the handle is registered. Two opens of the same file in
    // this process therefore cannot both pass the share check before either is listed.
    std::lock_guard l(g_openMutex);
    struct stat64 st;
    bool exists = stat64(path.c_str(), &st) == 0;
    if (exists && S_ISDIR(st.st_mode)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return INVALID_HANDLE_VALUE;
    }
    if (exists && disposition == CREATE_NEW) {
        SetLastError(ERROR_FILE_EXISTS);
        return INVALID_HANDLE_VALUE;
    }
    if (!exists && (disposition == OPEN_EXISTING || disposition == TRUNCATE_EXISTING)) {
        SetMissingError(path);
        return INVALID_HANDLE_VALUE;
    }
    if (exists && Conflicts(st.st_dev, st.st_ino, access, share, false)) {
        SetLastError(ERROR_SHARING_VIOLATION);
        return INVALID_HANDLE_VALUE;
    }
    // Read and write together give O_RDWR and write alone gives O_WRONLY. Every other case,
    // including access 0, opens read-only.
    int oflags = O_CLOEXEC;
    if (WantsRead(access) && WantsWrite(access)) oflags |= O_RDWR;
    else if (WantsWrite(access)) oflags |= O_WRONLY;
    else oflags |= O_RDONLY;
    switch (disposition) {
    case CREATE_NEW: oflags |= O_CREAT | O_EXCL; break;
    case CREATE_ALWAYS: oflags |= O_CREAT | O_TRUNC; break;
    case OPEN_ALWAYS: oflags |= O_CREAT; break;
    case TRUNCATE_EXISTING: oflags |= O_TRUNC; break;
    default: break;
    }
    // New files get mode 0666, reduced by the process umask.
    int fd = open64(path.c_str(), oflags, 0666);
    if (fd < 0) {
        int err = errno;
        if (err == ENOENT) SetMissingError(path);
        else if (err == EEXIST) SetLastError(ERROR_FILE_EXISTS);
        else SetErrorFromErrno(err);
        return INVALID_HANDLE_VALUE;
    }
    auto f = std::make_shared<FileObject>();
    f->fd = fd;
    f->path = path;
    f->access = access;
    f->share = share;
    f->deleteOnClose = flags & FILE_FLAG_DELETE_ON_CLOSE;
    // dev and ino are taken from the opened descriptor, because a file created just now had no
    // stat result above.
    struct stat64 now;
    fstat64(fd, &now);
    f->dev = now.st_dev;
    f->ino = now.st_ino;
    OpenFiles().push_back(f.get());
    // The system reports an existing file for the "always" dispositions.
    SetLastError(exists && (disposition == CREATE_ALWAYS || disposition == OPEN_ALWAYS) ? ERROR_ALREADY_EXISTS
                                                                                        : NO_ERROR);
    return RegisterHandle(f);
}

// Passing every share flag leaves only the question of whether the existing handles allow this
// access, or the delete. A file that does not exist never blocks.
bool SharingBlocks(const std::string& path, DWORD access, bool deleting) {
    struct stat64 st;
    if (stat64(path.c_str(), &st) != 0) return false;
    std::lock_guard l(g_openMutex);
    return Conflicts(st.st_dev, st.st_ino, access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, deleting);
}

}  // namespace delvo::base

using namespace delvo::base;

WINBASEAPI HANDLE WINAPI CreateFileA(LPCSTR lpFileName, DWORD dwDesiredAccess, DWORD dwShareMode,
                                     LPSECURITY_ATTRIBUTES, DWORD dwCreationDisposition, DWORD dwFlagsAndAttributes,
                                     HANDLE) {
    std::string path;
    if (!Resolve(lpFileName, path)) return INVALID_HANDLE_VALUE;
    return OpenFile(path, dwDesiredAccess, dwShareMode, dwCreationDisposition, dwFlagsAndAttributes);
}

// The name is converted to ANSI and then follows the same path as CreateFileA.
WINBASEAPI HANDLE WINAPI CreateFileW(LPCWSTR lpFileName, DWORD dwDesiredAccess, DWORD dwShareMode,
                                     LPSECURITY_ATTRIBUTES sa, DWORD dwCreationDisposition, DWORD dwFlagsAndAttributes,
                                     HANDLE hTemplateFile) {
    std::string name = WideToAnsi(lpFileName);
    return CreateFileA(name.c_str(), dwDesiredAccess, dwShareMode, sa, dwCreationDisposition, dwFlagsAndAttributes,
                       hTemplateFile);
}

// Loops until n bytes are read or end of file, retrying after EINTR. A short count with TRUE means
// the end was reached. On an error, the bytes read so far are still reported through lpRead.
WINBASEAPI BOOL WINAPI ReadFile(HANDLE hFile, LPVOID lpBuffer, DWORD n, LPDWORD lpRead, LPOVERLAPPED) {
    if (lpRead) *lpRead = 0;
    auto f = LookupFile(hFile);
    if (!f) return FALSE;
    if (!WantsRead(f->access)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    DWORD done = 0;
    while (done < n) {
        ssize_t r = read(f->fd, static_cast<char*>(lpBuffer) + done, n - done);
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) {
            SetErrorFromErrno(errno);
            if (lpRead) *lpRead = done;
            return FALSE;
        }
        if (r == 0) break;
        done += DWORD(r);
    }
    if (lpRead) *lpRead = done;
    return TRUE;
}

// Loops until all n bytes are written. A write that returns 0 is reported as a full disk.
WINBASEAPI BOOL WINAPI WriteFile(HANDLE hFile, LPCVOID lpBuffer, DWORD n, LPDWORD lpWritten, LPOVERLAPPED) {
    if (lpWritten) *lpWritten = 0;
    auto f = LookupFile(hFile);
    if (!f) return FALSE;
    if (!WantsWrite(f->access)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    DWORD done = 0;
    while (done < n) {
        ssize_t r = write(f->fd, static_cast<const char*>(lpBuffer) + done, n - done);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) {
            SetErrorFromErrno(r < 0 ? errno : ENOSPC);
            if (lpWritten) *lpWritten = done;
            return FALSE;
        }
        done += DWORD(r);
    }
    if (lpWritten) *lpWritten = done;
    return TRUE;
}

// Computes the absolute target itself, so a negative result can be rejected with
// ERROR_NEGATIVE_SEEK before the descriptor is touched. The new position's low part is returned
// and its high part is written back.
WINBASEAPI DWORD WINAPI SetFilePointer(HANDLE hFile, LONG lDistanceToMove, PLONG lpDistanceToMoveHigh,
                                       DWORD dwMoveMethod) {
    auto f = LookupFile(hFile);
    if (!f) return INVALID_SET_FILE_POINTER;
    // With a high part, the two halves form one signed 64-bit distance: high 1 and low 0 gives 4
    // GiB. Without it, the 32-bit value is sign-extended, so -1 moves back one byte.
    LONGLONG distance = lpDistanceToMoveHigh
                            ? LONGLONG((ULONGLONG(DWORD(*lpDistanceToMoveHigh)) << 32) | DWORD(lDistanceToMove))
                            : LONGLONG(lDistanceToMove);
    int whence = dwMoveMethod == FILE_BEGIN ? SEEK_SET : dwMoveMethod == FILE_CURRENT ? SEEK_CUR : SEEK_END;
    if (dwMoveMethod > FILE_END) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_SET_FILE_POINTER;
    }
    off64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? lseek64(f->fd, 0, SEEK_CUR) : [&] {
        struct stat64 st;
        fstat64(f->fd, &st);
        return st.st_size;
    }();
    if (base + distance < 0) {
        SetLastError(ERROR_NEGATIVE_SEEK);
        return INVALID_SET_FILE_POINTER;
    }
    off64_t pos = lseek64(f->fd, base + distance, SEEK_SET);
    if (pos < 0) {
        SetErrorFromErrno(errno);
        return INVALID_SET_FILE_POINTER;
    }
    if (lpDistanceToMoveHigh) *lpDistanceToMoveHigh = LONG(ULONGLONG(pos) >> 32);
    // Cleared on success, because a valid low part can equal INVALID_SET_FILE_POINTER and callers
    // then tell the cases apart with GetLastError.
    SetLastError(NO_ERROR);
    return DWORD(ULONGLONG(pos) & 0xFFFFFFFF);
}

WINBASEAPI BOOL WINAPI SetEndOfFile(HANDLE hFile) {
    auto f = LookupFile(hFile);
    if (!f) return FALSE;
    if (!WantsWrite(f->access)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    // Cuts the file, or extends it, to the current position.
    if (ftruncate64(f->fd, lseek64(f->fd, 0, SEEK_CUR)) != 0) {
        SetErrorFromErrno(errno);
        return FALSE;
    }
    return TRUE;
}

WINBASEAPI BOOL WINAPI FlushFileBuffers(HANDLE hFile) {
    auto f = LookupFile(hFile);
    if (!f) return FALSE;
    fsync(f->fd);
    return TRUE;
}

WINBASEAPI DWORD WINAPI GetFileSize(HANDLE hFile, LPDWORD lpFileSizeHigh) {
    auto f = LookupFile(hFile);
    if (!f) return INVALID_FILE_SIZE;
    struct stat64 st;
    fstat64(f->fd, &st);
    if (lpFileSizeHigh) *lpFileSizeHigh = DWORD(ULONGLONG(st.st_size) >> 32);
    // Cleared so that a size whose low part equals INVALID_FILE_SIZE is not taken for a failure.
    SetLastError(NO_ERROR);
    return DWORD(ULONGLONG(st.st_size) & 0xFFFFFFFF);
}

WINBASEAPI BOOL WINAPI GetFileInformationByHandle(HANDLE hFile, LPBY_HANDLE_FILE_INFORMATION info) {
    auto f = LookupFile(hFile);
    if (!f) return FALSE;
    if (!info) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    struct stat64 st;
    fstat64(f->fd, &st);
    *info = BY_HANDLE_FILE_INFORMATION{};
    info->dwFileAttributes = Attributes(st);
    // Linux keeps no creation time here; the last change stands in for it.
    info->ftCreationTime = ToFileTime(st.st_ctim);
    info->ftLastAccessTime = ToFileTime(st.st_atim);
    info->ftLastWriteTime = ToFileTime(st.st_mtim);
    // The volume serial is the device number cut to 32 bits, and the file index is the inode split
    // into two halves.
    info->dwVolumeSerialNumber = DWORD(st.st_dev);
    info->nFileSizeHigh = DWORD(ULONGLONG(st.st_size) >> 32);
    info->nFileSizeLow = DWORD(ULONGLONG(st.st_size) & 0xFFFFFFFF);
    info->nNumberOfLinks = DWORD(st.st_nlink);
    info->nFileIndexHigh = DWORD(ULONGLONG(st.st_ino) >> 32);
    info->nFileIndexLow = DWORD(ULONGLONG(st.st_ino) & 0xFFFFFFFF);
    return TRUE;
}

// lstat makes a symlink be deleted itself rather than its target. Directories are refused with
// ERROR_ACCESS_DENIED, and any handle of this process without FILE_SHARE_DELETE blocks the delete.
WINBASEAPI BOOL WINAPI DeleteFileA(LPCSTR lpFileName) {
    std::string path;
    if (!Resolve(lpFileName, path)) return FALSE;
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) {
        SetMissingError(path);
        return FALSE;
    }
    if (S_ISDIR(st.st_mode)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    if (SharingBlocks(path, 0, true)) {
        SetLastError(ERROR_SHARING_VIOLATION);
        return FALSE;
    }
    if (unlink(path.c_str()) != 0) {
        SetErrorFromErrno(errno);
        return FALSE;
    }
    return TRUE;
}

WINBASEAPI BOOL WINAPI DeleteFileW(LPCWSTR lpFileName) { return DeleteFileA(WideToAnsi(lpFileName).c_str()); }

// The source is opened allowing other readers, and the target with no sharing. bFailIfExists
// selects CREATE_NEW, so an existing target fails with ERROR_FILE_EXISTS.
WINBASEAPI BOOL WINAPI CopyFileA(LPCSTR lpExistingFileName, LPCSTR lpNewFileName, BOOL bFailIfExists) {
    std::string from, to;
    if (!Resolve(lpExistingFileName, from) || !Resolve(lpNewFileName, to)) return FALSE;
    HANDLE in = OpenFile(from, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING, 0);
    if (in == INVALID_HANDLE_VALUE) return FALSE;
    HANDLE out = OpenFile(to, GENERIC_WRITE, 0, bFailIfExists ? CREATE_NEW : CREATE_ALWAYS, 0);
    if (out == INVALID_HANDLE_VALUE) {
        // The open error is saved because closing the source may change the last error.
        DWORD err = GetLastError();
        CloseHandle(in);
        SetLastError(err);
        return FALSE;
    }
    char buf[65536];
    DWORD n = 0, written = 0;
    BOOL ok = TRUE;
    // Copies in 64 KiB blocks until a read returns 0 bytes or a call fails.
    while ((ok = ReadFile(in, buf, sizeof buf, &n, nullptr)) && n > 0)
        if (!(ok = WriteFile(out, buf, n, &written, nullptr))) break;
    DWORD err = GetLastError();
    auto src = LookupFile(in), dst = LookupFile(out);
    struct stat64 st;
    // After a full copy, the target takes the source's access and modification times.
    if (ok && src && dst && fstat64(src->fd, &st) == 0) {
        struct timespec times[2] = {st.st_atim, st.st_mtim};
        futimens(dst->fd, times);
    }
    CloseHandle(in);
    CloseHandle(out);
    // A failed copy removes the partial target and restores the error from the read or write.
    if (!ok) {
        unlink(to.c_str());
        SetLastError(err);
        return FALSE;
    }
    SetLastError(NO_ERROR);
    return TRUE;
}

// An existing target is refused, unlike rename. Across file systems the move becomes a copy of the
// original Windows names, with fail-if-exists set, followed by removal of the source.
WINBASEAPI BOOL WINAPI MoveFileA(LPCSTR lpExistingFileName, LPCSTR lpNewFileName) {
    std::string from, to;
    if (!Resolve(lpExistingFileName, from) || !Resolve(lpNewFileName, to)) return FALSE;
    struct stat st;
    if (lstat(from.c_str(), &st) != 0) {
        SetMissingError(from);
        return FALSE;
    }
    if (lstat(to.c_str(), &st) == 0) {
        SetLastError(ERROR_ALREADY_EXISTS);
        return FALSE;
    }
    if (SharingBlocks(from, 0, true)) {
        SetLastError(ERROR_SHARING_VIOLATION);
        return FALSE;
    }
    if (rename(from.c_str(), to.c_str()) == 0) return TRUE;
    if (errno != EXDEV) {
        if (errno == ENOENT) SetLastError(ERROR_PATH_NOT_FOUND);
        else SetErrorFromErrno(errno);
        return FALSE;
    }
    // Another file system: copy, then remove the original.
    if (!CopyFileA(lpExistingFileName, lpNewFileName, TRUE)) return FALSE;
    unlink(from.c_str());
    return TRUE;
}

WINBASEAPI DWORD WINAPI GetFileAttributesA(LPCSTR lpFileName) {
    std::string path;
    if (!Resolve(lpFileName, path)) return INVALID_FILE_ATTRIBUTES;
    struct stat64 st;
    if (stat64(path.c_str(), &st) != 0) {
        SetMissingError(path);
        return INVALID_FILE_ATTRIBUTES;
    }
    return Attributes(st);
}

WINBASEAPI DWORD WINAPI GetFileAttributesW(LPCWSTR lpFileName) {
    return GetFileAttributesA(WideToAnsi(lpFileName).c_str());
}

WINBASEAPI BOOL WINAPI CreateDirectoryA(LPCSTR lpPathName, LPSECURITY_ATTRIBUTES) {
    std::string path;
    if (!Resolve(lpPathName, path)) return FALSE;
    // Mode 0777 is reduced by the umask. A missing parent reports ERROR_PATH_NOT_FOUND.
    if (mkdir(path.c_str(), 0777) != 0) {
        if (errno == ENOENT) SetLastError(ERROR_PATH_NOT_FOUND);
        else SetErrorFromErrno(errno);
        return FALSE;
    }
    return TRUE;
}

WINBASEAPI BOOL WINAPI CreateDirectoryW(LPCWSTR lpPathName, LPSECURITY_ATTRIBUTES sa) {
    return CreateDirectoryA(WideToAnsi(lpPathName).c_str(), sa);
}

WINBASEAPI BOOL WINAPI RemoveDirectoryA(LPCSTR lpPathName) {
    std::string path;
    if (!Resolve(lpPathName, path)) return FALSE;
    // A path that is not a folder reports ERROR_DIRECTORY.
    if (rmdir(path.c_str()) != 0) {
        if (errno == ENOENT) SetMissingError(path);
        else if (errno == ENOTDIR) SetLastError(ERROR_DIRECTORY);
        else SetErrorFromErrno(errno);
        return FALSE;
    }
    return TRUE;
}

// ---- find handles -------------------------------------------------------------

namespace {

// Holds the entries matched by FindFirstFileA, captured once and sorted. next is the index
// FindNextFileA returns next.
class Finder : public delvo::KernelObject {
public:
    delvo::HandleKind kind() const override { return delvo::HandleKind::Find; }
    std::vector<WIN32_FIND_DATAA> entries;
    size_t next = 0;
};

// Wildcards * and ? without regard to case; "*.*" takes names without a dot too.
bool MatchMask(const char* mask, const char* name) {
    // "*.*" also matches names without a dot, such as "README".
    if (!strcmp(mask, "*.*")) return true;
    for (; *mask; ++mask, ++name) {
        // A '*' tries the rest of the mask against every suffix of the name, including the empty
        // one. For example, "a*.txt" matches "abc.TXT" by trying "bc.TXT", "c.TXT" and then
        // ".TXT".
        if (*mask == '*') {
            for (const char* n = name;; ++n) {
                if (MatchMask(mask + 1, n)) return true;
                if (!*n) return false;
            }
        }
        if (!*name) return false;
        if (*mask != '?' && tolower((unsigned char)*mask) != tolower((unsigned char)*name)) return false;
    }
    return !*name;
}

}  // namespace

// The pattern is split at its last separator into a folder, which keeps that separator, and a
// mask. For "C:\\logs\\*.txt" the folder is "C:\\logs\\" and the mask is "*.txt". A pattern with
// no separator is matched in the current Linux folder, without drive mapping.
WINBASEAPI HANDLE WINAPI FindFirstFileA(LPCSTR lpFileName, LPWIN32_FIND_DATAA lpFindFileData) {
    if (!lpFileName || !lpFindFileData) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    std::string pattern = lpFileName;
    auto cut = pattern.find_last_of("\\/");
    std::string folder = cut == std::string::npos ? "." : pattern.substr(0, cut + 1);
    std::string mask = cut == std::string::npos ? pattern : pattern.substr(cut + 1);
    if (cut != std::string::npos && pattern.size() >= 2 && pattern[1] == ':' && cut == 2) folder = pattern.substr(0, 3);
    // An unmapped drive maps to an empty path, which is reported as ERROR_PATH_NOT_FOUND.
    std::string dir = folder == "." ? std::string(".") : delvo::config::ToLinuxPath(folder);
    DIR* d = dir.empty() ? nullptr : opendir(dir.c_str());
    if (!d) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    auto finder = std::make_shared<Finder>();
    while (struct dirent* e = readdir(d)) {
        // "." and ".." are listed when the mask matches them. Names of MAX_PATH bytes or more are
        // skipped because they would not fit in cFileName.
        if (!MatchMask(mask.c_str(), e->d_name) || strlen(e->d_name) >= MAX_PATH) continue;
        struct stat64 st;
        // Entries that cannot be stat'ed, such as dangling symlinks, are left out.
        if (stat64((dir + "/" + e->d_name).c_str(), &st) != 0) continue;
        WIN32_FIND_DATAA data{};
        data.dwFileAttributes = Attributes(st);
        data.ftCreationTime = ToFileTime(st.st_ctim);
        data.ftLastAccessTime = ToFileTime(st.st_atim);
        data.ftLastWriteTime = ToFileTime(st.st_mtim);
        data.nFileSizeHigh = DWORD(ULONGLONG(st.st_size) >> 32);
        data.nFileSizeLow = DWORD(ULONGLONG(st.st_size) & 0xFFFFFFFF);
        strcpy(data.cFileName, e->d_name);
        finder->entries.push_back(data);
    }
    closedir(d);
    if (finder->entries.empty()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    // Sorted without regard to case, so the order does not depend on readdir.
    std::sort(finder->entries.begin(), finder->entries.end(), [](const auto& a, const auto& b) {
        return Lower(a.cFileName) < Lower(b.cFileName);
    });
    *lpFindFileData = finder->entries[0];
    finder->next = 1;
    return delvo::RegisterHandle(finder);
}

// Returns ERROR_NO_MORE_FILES once every captured entry has been handed out.
WINBASEAPI BOOL WINAPI FindNextFileA(HANDLE hFindFile, LPWIN32_FIND_DATAA lpFindFileData) {
    auto finder = delvo::LookupHandleAs<Finder>(hFindFile, delvo::HandleKind::Find);
    if (!finder) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (finder->next >= finder->entries.size()) {
        SetLastError(ERROR_NO_MORE_FILES);
        return FALSE;
    }
    *lpFindFileData = finder->entries[finder->next++];
    return TRUE;
}

WINBASEAPI BOOL WINAPI FindClose(HANDLE hFindFile) {
    // The kind check keeps FindClose from closing a file or any other kind of handle.
    if (!delvo::LookupHandleAs<Finder>(hFindFile, delvo::HandleKind::Find)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return delvo::CloseKernelHandle(hFindFile);
}

// ---- temp files and folders -----------------------------------------------------

WINBASEAPI DWORD WINAPI GetTempPathA(DWORD nBufferLength, LPSTR lpBuffer) {
    // A temp folder outside every drive comes back in a form such as "\\tmp\\delvo-1000-AbC123\\".
    // The trailing backslash is added when missing, and the result follows CopyPath's length
    // rules.
    std::string path = delvo::config::ToWindowsPath(delvo::config::TempFolder());
    if (path.empty() || path.back() != '\\') path += '\\';
    return CopyPath(path, lpBuffer, nBufferLength);
}

// Names are dir + up to 3 prefix characters + the low 16 bits in upper-case hex + ".TMP". For
// prefix "tmp" and 0x1A2B the name is "<dir>\\tmp1A2B.TMP". The name must fit in MAX_PATH
// characters including the terminator.
WINBASEAPI UINT WINAPI GetTempFileNameA(LPCSTR lpPathName, LPCSTR lpPrefixString, UINT uUnique, LPSTR lpTempFileName) {
    if (!lpPathName || !lpTempFileName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::string dir = lpPathName;
    std::string linuxDir = delvo::config::ToLinuxPath(dir);
    struct stat st;
    if (linuxDir.empty() || stat(linuxDir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        SetLastError(ERROR_DIRECTORY);
        return 0;
    }
    if (!dir.empty() && dir.back() != '\\' && dir.back() != '/') dir += '\\';
    std::string prefix = lpPrefixString ? std::string(lpPrefixString).substr(0, 3) : std::string();
    auto nameFor = [&](UINT n) {
        char hex[8];
        snprintf(hex, sizeof hex, "%X", n & 0xFFFF);
        return dir + prefix + hex + ".TMP";
    };
    // A nonzero uUnique only builds the name. No file is created and no check is made that the
    // name is free.
    if (uUnique != 0) {
        std::string name = nameFor(uUnique);
        if (name.size() >= MAX_PATH) {
            SetLastError(ERROR_BUFFER_OVERFLOW);
            return 0;
        }
        strcpy(lpTempFileName, name.c_str());
        return uUnique & 0xFFFF;
    }
    // Counting from a start that differs between processes and moves on with
    // every call, the first free number is taken; creating the file claims
    // it. Moving on keeps a name just freed in this process from coming back
    // at once to a caller that still remembers it.
    static std::atomic<UINT> calls{0};
    static const UINT seed = GetTickCount() ^ (UINT(getpid()) * 2654435761u);
    // The start depends on the tick count, the process ID and how many calls came before. Every
    // nonzero 16-bit value is tried once, wrapping from 0xFFFF to 1.
    UINT start = (seed + calls.fetch_add(1)) & 0xFFFF;
    for (UINT i = 0; i < 0x10000; ++i) {
        UINT n = (start + i) & 0xFFFF;
        if (n == 0) continue;
        std::string name = nameFor(n);
        if (name.size() >= MAX_PATH) {
            SetLastError(ERROR_BUFFER_OVERFLOW);
            return 0;
        }
        // CREATE_NEW claims the name atomically against other creators. The file is left empty and
        // closed.
        HANDLE h = CreateFileA(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h != INVALID_HANDLE_VALUE) {
            CloseHandle(h);
            strcpy(lpTempFileName, name.c_str());
            SetLastError(NO_ERROR);
            return n;
        }
        // Any failure other than an existing file stops the search and keeps that error.
        if (GetLastError() != ERROR_FILE_EXISTS) return 0;
    }
    SetLastError(ERROR_FILE_EXISTS);
    return 0;
}

WINBASEAPI UINT WINAPI GetDriveTypeA(LPCSTR lpRootPathName) {
    // A null root is treated as drive C.
    return delvo::config::DriveType(lpRootPathName ? lpRootPathName : "C:\\");
}

namespace {
// A standard folder as a Windows path; its Linux folder is made on demand.
std::string StandardFolder(const std::string& windowsPath) {
    // The Linux folder is created only when the Windows path maps to one. The Windows path is
    // returned unchanged either way.
    std::string linux = delvo::config::ToLinuxPath(windowsPath);
    if (!linux.empty()) delvo::config::MakeDirs(linux);
    return windowsPath;
}
}  // namespace

WINBASEAPI UINT WINAPI GetWindowsDirectoryA(LPSTR lpBuffer, UINT uSize) {
    return CopyPath(StandardFolder(delvo::config::WindowsDirectory()), lpBuffer, uSize);
}

WINBASEAPI UINT WINAPI GetSystemDirectoryA(LPSTR lpBuffer, UINT uSize) {
    return CopyPath(StandardFolder(delvo::config::SystemDirectory()), lpBuffer, uSize);
}

WINBASEAPI UINT WINAPI GetSystemDirectoryW(LPWSTR lpBuffer, UINT uSize) {
    // The length rules apply in UTF-16 units after the conversion.
    return CopyPath(AnsiToWide(StandardFolder(delvo::config::SystemDirectory()).c_str()), lpBuffer, uSize);
}
