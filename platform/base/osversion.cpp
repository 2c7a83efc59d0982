// The version query: Windows NT 5.0 unless the platform is set otherwise.
#include <atomic>
#include <cstdlib>
#include <cstring>
#include "windows.h"
#include "win/osversion.h"

namespace {
// -1 means DelvoSetPlatformId was never called; each query then reads DELVO_PLATFORM_ID, or falls
// back to NT when it is unset or empty.
std::atomic<int> g_platform{-1};
}

WINBASEAPI BOOL WINAPI GetVersionExA(LPOSVERSIONINFOA info) {
    if (!info || info->dwOSVersionInfoSize != sizeof(OSVERSIONINFOA)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    int id = g_platform.load();
    if (id < 0) {
        const char* env = std::getenv("DELVO_PLATFORM_ID");
        id = env && *env ? std::atoi(env) : VER_PLATFORM_WIN32_NT;
    }
    // Zeroes every field after dwOSVersionInfoSize, so the caller's size stays and the version
    // string comes back empty.
    std::memset(reinterpret_cast<char*>(info) + sizeof(DWORD), 0, sizeof *info - sizeof(DWORD));
    info->dwPlatformId = DWORD(id);
    bool nt = id == VER_PLATFORM_WIN32_NT;
    // Any id other than NT gets version 4.10.
    info->dwMajorVersion = nt ? 5 : 4;
    info->dwMinorVersion = nt ? 0 : 10;
    info->dwBuildNumber = nt ? 2195 : 2222;
    return TRUE;
}

WINBASEAPI void DelvoSetPlatformId(DWORD platformId) { g_platform = int(platformId); }
