// Inside view of the spooler: printer records, printer handles, ports and
// the builder of the blocks that the information calls return.
#pragma once
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "delvo/handles.h"
#include "delvo/spooler_admin.h"
#include "windows.h"

namespace delvo::spool {

struct Printer {
    int64_t id = 0;
    std::u16string name;
    std::string model, port, comment, location, share;
    uint32_t attributes = 0, priority = 1;
    std::vector<uint8_t> devmode;
    spooler::DriverFiles files;
};

// Both need the store lock.
std::optional<Printer> LoadPrinter(std::u16string_view name);
std::optional<Printer> LoadPrinter(int64_t id);
// Whether the current user may change the printer (store rights and hook).
bool MayChange(std::u16string_view printer);

// Where a port sends a job's bytes.
struct PortAddress {
    enum Kind { Invalid, Tcp, File } kind = Invalid;
    std::string host;   // Tcp
    uint16_t port = 0;  // Tcp
    std::string path;   // File: a Linux path
};
PortAddress ParsePort(const std::string& port, std::u16string_view printer);

class PortWriter {
public:
    virtual ~PortWriter() = default;
    // Bytes taken (possibly fewer than asked), or -1 with the error code in *error.
    virtual long Write(const uint8_t* data, size_t size, DWORD* error) = 0;
};
std::unique_ptr<PortWriter> OpenPort(const PortAddress& address, DWORD* error, std::string* message);

// A printer handle, in the platform's one handle table.
struct Handle : KernelObject {
    HandleKind kind() const override { return HandleKind::Printer; }
    // Closing the handle ends a job still open, as aborted.
    BOOL onClose() override;

    std::mutex m;  // one call at a time per handle
    int64_t printerId = 0;
    std::u16string name;
    DWORD access = 0;
    // The job in progress.
    DWORD jobId = 0;
    std::unique_ptr<PortWriter> port;
    bool inPage = false;
    uint32_t pages = 0;
    uint64_t bytes = 0;
    uint64_t savedBytes = 0;  // bytes as the job's record last had them
};
// The handle's object, or null with ERROR_INVALID_HANDLE set.
std::shared_ptr<Handle> FindHandle(HANDLE h);

// A result block: fixed records first, then the strings and devmodes they
// point to. Pointer fields are recorded by offset and become addresses in
// the caller's buffer when the block is delivered.
class Block {
public:
    explicit Block(size_t fixedSize) : data_(fixedSize, 0) {}
    template <typename T>
    T& At(size_t offset) { return *reinterpret_cast<T*>(data_.data() + offset); }
    void Wide(size_t field, const std::u16string& s);
    void Narrow(size_t field, const std::string& s);
    // As wide or narrow (ANSI) text.
    void Text(size_t field, const std::u16string& s, bool narrow);
    void Bytes(size_t field, const std::vector<uint8_t>& bytes);
    DWORD Size() const { return static_cast<DWORD>(data_.size()); }
    // The size-query protocol: FALSE with ERROR_INSUFFICIENT_BUFFER and the
    // size in *pcbNeeded when the buffer is short or missing.
    BOOL Deliver(LPBYTE out, DWORD cbBuf, LPDWORD pcbNeeded) const;

private:
    size_t Append(const void* p, size_t n, size_t align);
    std::vector<uint8_t> data_;
    std::vector<std::pair<size_t, size_t>> relocs_;  // pointer field, target offset
};

// The driver directory as the system names it (a Windows path).
std::u16string DriverDirectoryWindows();
// The full Windows path of a driver file named in a printer's record.
std::u16string DriverFilePath(const std::string& file);

// The job hooks (jobs.cpp).
bool TakeWriteFailure(DWORD* error);
// Counts an open of an existing printer; true when the test hook fails this one (open_hooks.cpp).
bool TakeOpenFailure();
DWORD WriteLimit();

}  // namespace delvo::spool
