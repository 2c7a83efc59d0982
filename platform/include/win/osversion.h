// The version query: which platform and version the system reports. The
// platform is a setting (DelvoSetPlatformId; environment DELVO_PLATFORM_ID,
// default Windows NT).
#pragma once
#include "win/types.h"

#define VER_PLATFORM_WIN32s 0
#define VER_PLATFORM_WIN32_WINDOWS 1
#define VER_PLATFORM_WIN32_NT 2

typedef struct _OSVERSIONINFOA {
    DWORD dwOSVersionInfoSize;
    DWORD dwMajorVersion;
    DWORD dwMinorVersion;
    DWORD dwBuildNumber;
    DWORD dwPlatformId;
    CHAR szCSDVersion[128];
} OSVERSIONINFOA, *LPOSVERSIONINFOA;
WIN32_LAYOUT_ASSERT(sizeof(OSVERSIONINFOA) == 148);

// FALSE (error 87) when dwOSVersionInfoSize is not the record's size.
WINBASEAPI BOOL WINAPI GetVersionExA(LPOSVERSIONINFOA info);
WINBASEAPI void DelvoSetPlatformId(DWORD platformId);
