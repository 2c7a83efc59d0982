// The spooler's event, upgrade and conversion calls into a printer's
// user-interface library.
#include <algorithm>
#include <cstddef>
#include <cstring>

#include "delvo/platform_config.h"
#include "delvo/spooler_admin.h"
#include "delvo/spooler_events.h"
#include "windows.h"
#include "win/driverui.h"

namespace delvo::spooler {

namespace {

// The printer's interface library, loaded for one call.
struct UiLibrary {
    // Stays null when the printer is unknown or names no config file; callers turn that into
    // NoLibrary.
    HMODULE module = nullptr;
    explicit UiLibrary(const std::string& printer) {
        auto p = FindPrinter(printer);
        if (p && !p->files.configFile.empty()) module = LoadLibraryA(p->files.configFile.c_str());
    }
    // The library is freed when the object goes out of scope, so a procedure fetched through Proc
    // must not be called after that.
    ~UiLibrary() {
        if (module) FreeLibrary(module);
    }
    template <typename T>
    T Proc(const char* name) const {
        // The cast passes through void* because a function address cannot be reinterpret_cast
        // directly between unrelated function pointer types here.
        return reinterpret_cast<T>(reinterpret_cast<void*>(GetProcAddress(module, name)));
    }
};

// Each char becomes one char16_t with no decoding.
std::u16string Wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }

}  // namespace

// Results are checked in order: no library gives NoLibrary, a missing export gives NotExported,
// and otherwise the driver's BOOL picks Done or Refused.
DriverCall SendPrinterEvent(const std::string& printer, int event) {
    UiLibrary ui(printer);
    if (!ui.module) return DriverCall::NoLibrary;
    typedef BOOL (WINAPI * EventProc)(LPWSTR, int, DWORD, LPARAM);
    auto proc = ui.Proc<EventProc>("DrvPrinterEvent");
    if (!proc) return DriverCall::NotExported;
    std::u16string name = Wide(printer);
    return proc(name.data(), event, 0, 0) ? DriverCall::Done : DriverCall::Refused;
}

DriverCall UpgradePrinterDriver(const std::string& printer) {
    UiLibrary ui(printer);
    if (!ui.module) return DriverCall::NoLibrary;
    typedef BOOL (WINAPI * UpgradeProc)(DWORD, LPBYTE);
    auto proc = ui.Proc<UpgradeProc>("DrvUpgradePrinter");
    if (!proc) return DriverCall::NotExported;
    std::u16string name = Wide(printer);
    std::u16string dir = Wide(config::DriverDirectory());
    // The structure points into name and dir, which live until the function returns, past the
    // driver call.
    DRIVER_UPGRADE_INFO_1 info = {name.data(), dir.data()};
    return proc(1, reinterpret_cast<LPBYTE>(&info)) ? DriverCall::Done : DriverCall::Refused;
}

DriverCall ConvertDevmode(const std::string& printer, const std::vector<uint8_t>& in, uint32_t outSize,
                          uint32_t mode, std::vector<uint8_t>* out, int32_t* needed, uint32_t* lastError) {
    UiLibrary ui(printer);
    if (!ui.module) return DriverCall::NoLibrary;
    typedef BOOL (WINAPI * ConvertProc)(LPWSTR, DEVMODEW*, DEVMODEW*, LONG*, DWORD);
    auto proc = ui.Proc<ConvertProc>("DrvConvertDevMode");
    if (!proc) return DriverCall::NotExported;
    std::u16string name = Wide(printer);
    // The input is handed in a buffer of its own that holds at least a
    // public part and the bytes its header promises (zeros where the
    // caller's bytes end), so that no read the header allows leaves it.
    size_t promised = 0;
    // The header is read only when the input reaches past the two-byte dmDriverExtra field.
    // Shorter input leaves promised at 0.
    if (in.size() >= offsetof(DEVMODEW, dmDriverExtra) + 2) {
        WORD dmSize = 0, extra = 0;
        std::memcpy(&dmSize, in.data() + offsetof(DEVMODEW, dmSize), 2);
        std::memcpy(&extra, in.data() + offsetof(DEVMODEW, dmDriverExtra), 2);
        promised = size_t(dmSize) + extra;
    }
    // Example: dmSize 220 and dmDriverExtra 100 with 150 bytes given allocate max(150,
    // sizeof(DEVMODEW), 320) bytes. The bytes past 150 are zero.
    std::vector<uint8_t> input(std::max({in.size(), sizeof(DEVMODEW), promised}), 0);
    if (!in.empty()) std::memcpy(input.data(), in.data(), in.size());
    std::vector<uint8_t> output(outSize, 0);
    LONG size = LONG(outSize);
    // The last error is cleared so that the value reported afterwards comes from the driver alone.
    SetLastError(0);
    // An empty input or a zero outSize passes null, so the driver can just report the size it
    // needs through size.
    const BOOL ok = proc(name.data(), in.empty() ? nullptr : reinterpret_cast<DEVMODEW*>(input.data()),
                         outSize ? reinterpret_cast<DEVMODEW*>(output.data()) : nullptr, &size, mode);
    if (lastError) *lastError = GetLastError();
    if (needed) *needed = int32_t(size);
    if (!ok) return DriverCall::Refused;
    if (out) {
        // For any mode except CDM_CONVERT, the output shrinks to the size the driver reported. For
        // example, outSize 1000 and size 300 give 300 bytes. CDM_CONVERT keeps the whole outSize
        // buffer.
        if (mode != CDM_CONVERT && size > 0 && uint32_t(size) < output.size()) output.resize(uint32_t(size));
        *out = std::move(output);
    }
    return DriverCall::Done;
}

}  // namespace delvo::spooler
