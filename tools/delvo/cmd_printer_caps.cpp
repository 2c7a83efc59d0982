// delvo printer caps NAME: the device capabilities the printer's
// user-interface library reports, asked as an application asks them.
#include <cstdio>
#include <string>
#include <vector>

#include <windows.h>

#include "win/spool.h"

namespace {

// The capability numbers passed as the third argument of DrvDeviceCapabilities, each named after
// what it asks for.
enum : WORD {
    kFields = 1, kPapers = 2, kPaperSize = 3, kMinExtent = 4, kMaxExtent = 5, kBins = 6, kDuplex = 7,
    kSize = 8, kExtra = 9, kVersion = 10, kDriver = 11, kBinNames = 12, kPaperNames = 16, kCopies = 18,
};

// The exported DrvDeviceCapabilities: printer handle, device name, capability number, output
// buffer (null to get only a count or value), and devmode (null for the printer's defaults).
typedef DWORD (*DevCapsProc)(HANDLE, LPWSTR, WORD, void*, DEVMODEW*);

// Reads at most max characters and stops at the first null, since a name filling its whole
// fixed-width slot has no terminator. Any character outside ASCII prints as '?'.
std::string Narrow(const WCHAR* s, size_t max)
{
    std::string out;
    for (size_t i = 0; i < max && s[i]; ++i)
        out += s[i] < 0x80 ? char(s[i]) : '?';
    return out;
}

} // namespace

int PrinterCapsCommand(const std::vector<std::string>& args)
{
    if (args.size() != 1) {
        std::fprintf(stderr, "usage: delvo printer caps NAME\n");
        return 2;
    }
    HANDLE h = nullptr;
    if (!OpenPrinterA((LPSTR)args[0].c_str(), &h, nullptr)) {
        std::fprintf(stderr, "delvo printer caps: no printer named '%s'\n", args[0].c_str());
        return 1;
    }
    DWORD needed = 0;
    // The first call has no buffer and only reports the size needed; the second fills
    // DRIVER_INFO_2W, whose pConfigFile is the user-interface library loaded here.
    GetPrinterDriverW(h, nullptr, 2, nullptr, 0, &needed);
    std::vector<BYTE> info(needed ? needed : 1);
    HMODULE ui = nullptr;
    if (needed && GetPrinterDriverW(h, nullptr, 2, info.data(), needed, &needed))
        ui = LoadLibraryW(((DRIVER_INFO_2W*)info.data())->pConfigFile);
    DevCapsProc caps = ui ? (DevCapsProc)(void*)GetProcAddress(ui, "DrvDeviceCapabilities") : nullptr;
    if (!caps) {
        std::fprintf(stderr, "delvo printer caps: the printer's user-interface library cannot be loaded\n");
        if (ui)
            FreeLibrary(ui);
        ClosePrinter(h);
        return 1;
    }
    int rc = 0;
    // The paper count sizes every list below. -1 means failure, and a count over 4096 is treated
    // the same way, which also bounds the buffers.
    const DWORD papers = caps(h, nullptr, kPapers, nullptr, nullptr);
    if (papers == DWORD(-1) || papers > 4096) {
        std::fprintf(stderr, "delvo printer caps: the driver reports no capabilities for '%s'\n", args[0].c_str());
        rc = 1;
    } else {
        std::printf("devmode: %lu + %lu bytes, spec version 0x%lx, driver version 0x%lx, fields 0x%08lx\n",
                    (unsigned long)caps(h, nullptr, kSize, nullptr, nullptr),
                    (unsigned long)caps(h, nullptr, kExtra, nullptr, nullptr),
                    (unsigned long)caps(h, nullptr, kVersion, nullptr, nullptr),
                    (unsigned long)caps(h, nullptr, kDriver, nullptr, nullptr),
                    (unsigned long)caps(h, nullptr, kFields, nullptr, nullptr));
        LONG ext[2] = {};
        caps(h, nullptr, kMinExtent, ext, nullptr);
        // Extents come in tenths of a millimetre, e.g. 2100 prints as 210.0 mm.
        std::printf("paper size: %.1f x %.1f mm", ext[0] / 10.0, ext[1] / 10.0);
        caps(h, nullptr, kMaxExtent, ext, nullptr);
        std::printf(" to %.1f x %.1f mm\n", ext[0] / 10.0, ext[1] / 10.0);
        std::printf("copies: up to %lu, duplex: %s\n", (unsigned long)caps(h, nullptr, kCopies, nullptr, nullptr),
                    caps(h, nullptr, kDuplex, nullptr, nullptr) == 1 ? "yes" : "no");
        std::vector<WORD> ids(papers);
        // Each paper name takes a fixed slot of 64 WCHARs and each bin name one of 24, so entry i
        // starts at 64*i or 24*i.
        std::vector<WCHAR> names(64 * size_t(papers) + 1);
        std::vector<LONG> sizes(2 * size_t(papers));
        caps(h, nullptr, kPapers, ids.data(), nullptr);
        caps(h, nullptr, kPaperNames, names.data(), nullptr);
        caps(h, nullptr, kPaperSize, sizes.data(), nullptr);
        std::printf("papers: %lu\n", (unsigned long)papers);
        for (DWORD i = 0; i < papers; ++i)
            std::printf("  %5u  %-32s %7.1f x %.1f mm\n", ids[i], Narrow(&names[64 * i], 64).c_str(),
                        sizes[2 * i] / 10.0, sizes[2 * i + 1] / 10.0);
        const DWORD bins = caps(h, nullptr, kBins, nullptr, nullptr);
        if (bins != DWORD(-1) && bins < 256) {
            // Sized for one entry more than first reported. Because the second call's count may
            // differ, the printed count is capped at the first.
            std::vector<WORD> binIds(bins + 1);
            std::vector<WCHAR> binNames(24 * size_t(bins + 1));
            const DWORD listed = caps(h, nullptr, kBins, binIds.data(), nullptr);
            caps(h, nullptr, kBinNames, binNames.data(), nullptr);
            std::printf("sources: %lu\n", (unsigned long)(listed <= bins ? listed : bins));
            for (DWORD i = 0; i < listed && i <= bins; ++i)
                std::printf("  %5u  %s\n", binIds[i], Narrow(&binNames[24 * i], 24).c_str());
        }
    }
    // ui is non-null here, since caps was found in it.
    FreeLibrary(ui);
    ClosePrinter(h);
    return rc;
}
