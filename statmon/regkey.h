// The registry wrapper every registry access of the monitor goes through,
// the search for a printer's monitor key, and the per-printer values the
// module reads and writes itself.
#pragma once
#include <memory>
#include <string>

#include "win/registry.h"
#include "status_record.h"

namespace statmon {

inline constexpr char kProfileKey[] = "software\\Norva\\QTM3\\Profile";
inline constexpr char kDriverKeyPrefix[] = "software\\Norva\\QTM3\\Driver\\";
inline constexpr char kLocalTargets[] = "software\\Norva\\QTM3\\QTMData\\NVLTarget";
inline constexpr char kNetworkTargets[] = "software\\Norva\\QTM3\\QTMData\\NVNTarget";
inline constexpr char kDebugKey[] = "software\\Norva\\QTM3\\Debug";
inline constexpr char kLogSwitchKey[] = "Software\\Norva\\QTM3";

class CRegistryKey {
public:
    // Access 0: full access when creating, read access otherwise.
    CRegistryKey(HKEY root, const std::string& path, bool create = false, REGSAM access = 0);
    CRegistryKey() = default;
    ~CRegistryKey();
    CRegistryKey(const CRegistryKey&) = delete;
    CRegistryKey& operator=(const CRegistryKey&) = delete;

    // True only when the key did not exist and was created.
    bool Create(HKEY root, const std::string& path, REGSAM access);
    bool IsOpen() const { return open_; }
    HKEY Handle() const { return key_; }

    std::string EnumKey(DWORD index) const;
    std::string QueryString(const char* name, const std::string& def, DWORD bufferSize) const;
    DWORD QueryDword(const char* name, DWORD def) const;
    bool SetDword(const char* name, DWORD value);
    DWORD QuerySize(const char* name) const;
    // A new buffer of the value's size plus a terminating NUL (not counted in
    // size), or null.
    std::unique_ptr<char[]> QueryBinary(const char* name, DWORD* size) const;
    bool SetBinary(const char* name, const void* data, DWORD length);

private:
    void Close();
    bool open_ = false;
    HKEY key_ = nullptr;
    REGSAM access_ = 0;
};

// The name wins when it is not empty or when the path is empty.
struct PrinterRef {
    const char* text;
    int kind;  // 0 printer name, 1 network path
};
PrinterRef ChoosePrinter(const char* name, const char* path);

// 0 found (path of the monitor key in out); 1 not found; 4 targets key not
// openable; 5 bad kind.
int FindPrinterKey(const char* printer, int kind, std::string* out);
int FindPrinterKey(const char* name, const char* path, std::string* out);

int WriteStatus(const char* name, const char* path, const void* data, DWORD length);
// 1 read and parsed; 0 no Status value; -1 no key or not a status.
int ReadStatus(const char* name, const char* path, StatusRecord* rec);
void WriteComStatus(const char* name, const char* path, DWORD value);
// The value; 2 when missing; 1 when the key is not found or not openable.
DWORD ReadComStatus(const char* name, const char* path);
// 2 or 3 when the driver key's CROS says so; 1 otherwise.
int ReadCros();

}  // namespace statmon
