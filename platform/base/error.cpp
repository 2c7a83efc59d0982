/*
 * Keeps the error code that SetLastError stores and GetLastError returns separately for each
 * thread, starting at 0 in every thread.
 */
#include "windows.h"

namespace {
thread_local DWORD g_lastError = 0;
}

WINBASEAPI void WINAPI SetLastError(DWORD dwErrCode) { g_lastError = dwErrCode; }
WINBASEAPI DWORD WINAPI GetLastError(void) { return g_lastError; }
