// File objects of the handle table, shared by the file and mapping sources.
#pragma once
#include <sys/types.h>
#include <memory>
#include <string>
#include "delvo/handles.h"
#include "windows.h"

namespace delvo::base {

class FileObject : public KernelObject {
public:
    ~FileObject() override;
    HandleKind kind() const override { return HandleKind::File; }
    BOOL onClose() override;
    int fd = -1;
    std::string path;
    DWORD access = 0, share = 0;
    bool deleteOnClose = false;
    dev_t dev = 0;
    ino_t ino = 0;
};

// The open file behind a handle (error 6 otherwise).
std::shared_ptr<FileObject> LookupFile(HANDLE h);
// Opens a Linux file as CreateFile does, with the sharing checks.
HANDLE OpenFile(const std::string& path, DWORD access, DWORD share, DWORD disposition, DWORD flags);
// Whether this process's open handles forbid reading/writing (access) or
// deleting the file.
bool SharingBlocks(const std::string& path, DWORD access, bool deleting);
FILETIME ToFileTime(const struct timespec& ts);

}  // namespace delvo::base
