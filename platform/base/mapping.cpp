// File mapping: views of files, and named or unnamed shared memory ("paging
// file" mappings) that other processes of the same user open by name.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <map>
#include <mutex>
#include "files.h"
#include "internal.h"

namespace {

// Holds the descriptor that views map, the mapping size, whether shared writable views are
// allowed, and shmName only in the object that created the name.
class Mapping : public delvo::KernelObject {
public:
    ~Mapping() override {
        if (fd >= 0) close(fd);
        // The name lives as long as its creator's object: handle and views.
        if (!shmName.empty()) shm_unlink(shmName.c_str());
    }
    delvo::HandleKind kind() const override { return delvo::HandleKind::Mapping; }
    int fd = -1;
    ULONGLONG size = 0;
    bool writable = false;
    std::string shmName;  // set in the object that created the name
};

// The shared_ptr keeps the Mapping and its descriptor alive until the view is unmapped, even after
// the handle is closed.
struct View {
    std::shared_ptr<Mapping> mapping;
    size_t length;
};

std::mutex g_viewMutex;
std::map<const void*, View>& Views() {
    // Allocated once and never freed, so the table stays usable whatever the order of static
    // destruction.
    static auto* v = new std::map<const void*, View>;
    return *v;
}

// A POSIX shared-memory name for a mapping name: per user, and only
// characters that are safe there; a name that had to be changed gets a
// hash of the original so that two names never meet.
std::string ShmName(const std::string& name) {
    // Example: "Global\\Foo" becomes "Global_Foo" plus "-" and eight hex digits, under
    // "/delvo-<uid>-". A name of allowed characters only, up to 200 long, gets no hash.
    std::string safe;
    bool changed = false;
    for (char c : name) {
        if (isalnum((unsigned char)c) || c == '.' || c == '_' || c == '-') safe += c;
        else {
            safe += '_';
            changed = true;
        }
    }
    // Cutting at 200 bounds the name: 7 + at most 10 digits of uid + 1 + 200 + 9 = 227, under the
    // 255-byte limit of a file name.
    if (safe.size() > 200) {
        safe.resize(200);
        changed = true;
    }
    // The hash keeps an altered name apart from a literal one: "a/b" becomes "a_b-…" and never
    // equals plain "a_b".
    if (changed) {
        uint32_t h = 2166136261u;  // FNV-1a
        for (char c : name) h = (h ^ (unsigned char)c) * 16777619u;
        char hex[12];
        snprintf(hex, sizeof hex, "-%08x", h);
        safe += hex;
    }
    return "/delvo-" + std::to_string(getuid()) + "-" + safe;
}

// Shared memory lives in a folder every user can write to, so an object of
// our name may have been planted by someone else: take only our own, closed
// to others.
bool OwnedByUs(int fd) {
    struct stat64 st;
    if (fstat64(fd, &st) != 0) return false;
    // Accepts only an object owned by the effective user with no group or other permission bits.
    return st.st_uid == geteuid() && (st.st_mode & 077) == 0;
}

}  // namespace

WINBASEAPI HANDLE WINAPI CreateFileMappingA(HANDLE hFile, LPSECURITY_ATTRIBUTES, DWORD flProtect, DWORD dwMaximumSizeHigh,
                                            DWORD dwMaximumSizeLow, LPCSTR lpName) {
    auto m = std::make_shared<Mapping>();
    m->size = (ULONGLONG(dwMaximumSizeHigh) << 32) | dwMaximumSizeLow;
    m->writable = (flProtect & 0xFF) == PAGE_READWRITE || (flProtect & 0xFF) == 0x40 /* PAGE_EXECUTE_READWRITE */;
    DWORD error = NO_ERROR;
    if (hFile == INVALID_HANDLE_VALUE) {
        // A paging-file mapping has nothing to size itself by, so a zero size is rejected.
        if (m->size == 0) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return nullptr;
        }
        if (lpName && *lpName) {
            std::string shm = ShmName(lpName);
            // O_EXCL separates creating the name from finding it already there.
            int fd = shm_open(shm.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
            if (fd >= 0) {
                // Only the creator records the name, so only its object unlinks it.
                m->shmName = shm;
                if (ftruncate64(fd, off64_t(m->size)) != 0) {
                    delvo::base::SetErrorFromErrno(errno);
                    close(fd);
                    shm_unlink(shm.c_str());
                    return nullptr;
                }
            } else if (errno == EEXIST) {
                // The system hands out the existing object with error 183.
                fd = shm_open(shm.c_str(), O_RDWR | O_CLOEXEC, 0600);
                if (fd < 0) {
                    delvo::base::SetErrorFromErrno(errno);
                    return nullptr;
                }
                if (!OwnedByUs(fd)) {
                    close(fd);
                    SetLastError(ERROR_ACCESS_DENIED);
                    return nullptr;
                }
                struct stat64 st;
                fstat64(fd, &st);
                // The existing object's size wins over the size requested.
                m->size = ULONGLONG(st.st_size);
                error = ERROR_ALREADY_EXISTS;
            } else {
                delvo::base::SetErrorFromErrno(errno);
                return nullptr;
            }
            m->fd = fd;
        } else {
            // With no name, a memfd gives memory reachable only through this handle.
            int fd = memfd_create("delvo-mapping", MFD_CLOEXEC);
            if (fd < 0 || ftruncate64(fd, off64_t(m->size)) != 0) {
                delvo::base::SetErrorFromErrno(errno);
                if (fd >= 0) close(fd);
                return nullptr;
            }
            m->fd = fd;
        }
    } else {
        auto file = delvo::base::LookupFile(hFile);
        if (!file) return nullptr;
        bool fileWritable = file->access & (GENERIC_WRITE | 0x10000000u | 0x0002u);
        if (m->writable && !fileWritable) {
            SetLastError(ERROR_ACCESS_DENIED);
            return nullptr;
        }
        struct stat64 st;
        fstat64(file->fd, &st);
        // Size 0 means the whole file, so an empty file cannot be mapped.
        if (m->size == 0) {
            if (st.st_size == 0) {
                SetLastError(ERROR_FILE_INVALID);
                return nullptr;
            }
            m->size = ULONGLONG(st.st_size);
        } else if (m->size > ULONGLONG(st.st_size)) {
            // A larger mapping grows the file, as the system does.
            if (!m->writable) {
                SetLastError(ERROR_NOT_ENOUGH_MEMORY);
                return nullptr;
            }
            if (ftruncate64(file->fd, off64_t(m->size)) != 0) {
                delvo::base::SetErrorFromErrno(errno);
                return nullptr;
            }
        }
        // The mapping has its own descriptor, so it outlives the file handle being closed.
        m->fd = fcntl(file->fd, F_DUPFD_CLOEXEC, 0);
    }
    HANDLE h = delvo::RegisterHandle(m);
    // Set after registration so nothing overwrites it. Success reports NO_ERROR, or
    // ERROR_ALREADY_EXISTS for a name that was already there.
    SetLastError(error);
    return h;
}

WINBASEAPI HANDLE WINAPI OpenFileMappingA(DWORD dwDesiredAccess, BOOL, LPCSTR lpName) {
    if (!lpName || !*lpName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    bool write = dwDesiredAccess & (FILE_MAP_WRITE | 0x000F0000u);
    int fd = shm_open(ShmName(lpName).c_str(), (write ? O_RDWR : O_RDONLY) | O_CLOEXEC, 0600);
    if (fd < 0) {
        if (errno == ENOENT) SetLastError(ERROR_FILE_NOT_FOUND);
        else delvo::base::SetErrorFromErrno(errno);
        return nullptr;
    }
    if (!OwnedByUs(fd)) {
        close(fd);
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    // An opened object has no shmName, so destroying it never removes the name.
    auto m = std::make_shared<Mapping>();
    struct stat64 st;
    fstat64(fd, &st);
    m->fd = fd;
    m->size = ULONGLONG(st.st_size);
    m->writable = write;
    return delvo::RegisterHandle(m);
}

WINBASEAPI LPVOID WINAPI MapViewOfFile(HANDLE hFileMappingObject, DWORD dwDesiredAccess, DWORD dwFileOffsetHigh,
                                       DWORD dwFileOffsetLow, SIZE_T dwNumberOfBytesToMap) {
    auto m = delvo::LookupHandleAs<Mapping>(hFileMappingObject, delvo::HandleKind::Mapping);
    if (!m) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    ULONGLONG offset = (ULONGLONG(dwFileOffsetHigh) << 32) | dwFileOffsetLow;
    // Views start on the system's allocation granularity.
    if (offset % 65536 != 0 || offset > m->size) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // Example: size 100000, offset 65536, length 0 maps the remaining 34464 bytes. A length of
    // 40000 would reach 105536 and be refused. An offset equal to the size leaves length 0 and is
    // refused.
    ULONGLONG length = dwNumberOfBytesToMap ? dwNumberOfBytesToMap : m->size - offset;
    if (length == 0 || offset + length > m->size) {
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    // A copy view is MAP_PRIVATE and writable even on a read-only mapping; its writes stay in this
    // process.
    bool copy = dwDesiredAccess == FILE_MAP_COPY;
    bool write = (dwDesiredAccess & FILE_MAP_WRITE) || dwDesiredAccess == FILE_MAP_ALL_ACCESS;
    if (write && !copy && !m->writable) {
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    int prot = PROT_READ | (write || copy ? PROT_WRITE : 0);
    void* p = mmap64(nullptr, size_t(length), prot, copy ? MAP_PRIVATE : MAP_SHARED, m->fd, off64_t(offset));
    if (p == MAP_FAILED) {
        SetLastError(errno == EACCES ? ERROR_ACCESS_DENIED : ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    std::lock_guard l(g_viewMutex);
    Views()[p] = View{m, size_t(length)};
    return p;
}

WINBASEAPI BOOL WINAPI UnmapViewOfFile(LPCVOID lpBaseAddress) {
    View view;
    {
        std::lock_guard l(g_viewMutex);
        // Only the exact base address that MapViewOfFile returned is found; an address inside a
        // view is rejected.
        auto it = Views().find(lpBaseAddress);
        if (it == Views().end()) {
            SetLastError(ERROR_INVALID_ADDRESS);
            return FALSE;
        }
        view = std::move(it->second);
        Views().erase(it);
    }
    // Unmapped outside the lock. The moved View drops its reference to the Mapping when the
    // function returns, after munmap, which may close the descriptor and unlink the name.
    munmap(const_cast<void*>(lpBaseAddress), view.length);
    return TRUE;
}
