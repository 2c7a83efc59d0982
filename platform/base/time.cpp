// Time and identity: the clocks read the platform's clock setting (real or
// fixed for tests); the user and computer names come from the settings.
#include <time.h>
#include <thread>
#include "delvo/platform_config.h"
#include "internal.h"

namespace {

// 100-nanosecond ticks per day: 86400 s × 10,000,000.
constexpr ULONGLONG kTicksPerDay = 864000000000ULL;

// A FILETIME is one 64-bit count split into a high and a low half.
ULONGLONG ToValue(const FILETIME& ft) { return (ULONGLONG(ft.dwHighDateTime) << 32) | ft.dwLowDateTime; }

FILETIME ToFileTime(ULONGLONG v) { return FILETIME{DWORD(v & 0xFFFFFFFF), DWORD(v >> 32)}; }

// Days from 1601-01-01 to a civil date (proleptic Gregorian).
LONGLONG DaysFromCivil(int y, unsigned m, unsigned d) {
    // Counts the year from March, so that February and its leap day come last; January and
    // February belong to the year before.
    y -= m <= 2;
    const LONGLONG era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = unsigned(y - era * 400);
    // Day of the year from March 1: March 1 gives 0, and January 1 gives 1532 / 5 = 306.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    const LONGLONG unixDays = era * 146097 + LONGLONG(doe) - 719468;
    // Example, 1601-01-01: y = 1600, era = 4, yoe = 0, doe = 306, so unixDays = 584388 + 306 -
    // 719468 = -134774, and the result is 0.
    return unixDays + 134774;  // 1601-01-01 is 134774 days before 1970-01-01
}

void ToSystemTime(ULONGLONG v, SYSTEMTIME* st) {
    LONGLONG days = LONGLONG(v / kTicksPerDay);
    ULONGLONG rest = v % kTicksPerDay;
    // Inverse of DaysFromCivil. Example v = 0: z = 584694, era 4, doe 306, yoe 0, mp 10, so d = 1,
    // m = 1 and the year is 1600 + 1 = 1601.
    LONGLONG z = days - 134774 + 719468;
    const LONGLONG era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = unsigned(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned d = doy - (153 * mp + 2) / 5 + 1;
    const unsigned m = mp < 10 ? mp + 3 : mp - 9;
    st->wYear = WORD(LONGLONG(yoe) + era * 400 + (m <= 2));
    st->wMonth = WORD(m);
    st->wDay = WORD(d);
    // 0 is Sunday, so day 0 gives 1.
    st->wDayOfWeek = WORD((days + 1) % 7);  // 1601-01-01 was a Monday
    // The remainder splits as 36,000,000,000 ticks per hour, 600,000,000 per minute, 10,000,000
    // per second and 10,000 per millisecond.
    st->wHour = WORD(rest / 36000000000ULL);
    st->wMinute = WORD(rest / 600000000ULL % 60);
    st->wSecond = WORD(rest / 10000000ULL % 60);
    st->wMilliseconds = WORD(rest / 10000ULL % 1000);
}

}  // namespace

WINBASEAPI BOOL WINAPI FileTimeToSystemTime(const FILETIME* lpFileTime, LPSYSTEMTIME lpSystemTime) {
    // A set top bit is refused as out of range.
    if (!lpFileTime || !lpSystemTime || (lpFileTime->dwHighDateTime & 0x80000000u)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    ToSystemTime(ToValue(*lpFileTime), lpSystemTime);
    return TRUE;
}

WINBASEAPI BOOL WINAPI SystemTimeToFileTime(const SYSTEMTIME* st, LPFILETIME lpFileTime) {
    // February is allowed 29 days here; years that are not leap years are caught after the range
    // check.
    static const unsigned kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (!st || !lpFileTime || st->wYear < 1601 || st->wYear > 30827 || st->wMonth < 1 || st->wMonth > 12 ||
        st->wDay < 1 || st->wDay > kDays[st->wMonth - 1] || st->wHour > 23 || st->wMinute > 59 ||
        st->wSecond > 59 || st->wMilliseconds > 999) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // 1900 is not a leap year and 2000 is.
    bool leap = (st->wYear % 4 == 0 && st->wYear % 100 != 0) || st->wYear % 400 == 0;
    if (st->wMonth == 2 && st->wDay == 29 && !leap) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Example: 1601-01-02 00:00:00.000 gives one day, 864,000,000,000 ticks.
    ULONGLONG v = ULONGLONG(DaysFromCivil(st->wYear, st->wMonth, st->wDay)) * kTicksPerDay +
                  ((ULONGLONG(st->wHour) * 60 + st->wMinute) * 60 + st->wSecond) * 10000000ULL +
                  ULONGLONG(st->wMilliseconds) * 10000ULL;
    *lpFileTime = ToFileTime(v);
    return TRUE;
}

WINBASEAPI BOOL WINAPI FileTimeToLocalFileTime(const FILETIME* lpFileTime, LPFILETIME lpLocalFileTime) {
    if (!lpFileTime || !lpLocalFileTime) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    LONG offset = 0;
    delvo::config::ReadClock(nullptr, &offset, nullptr);
    *lpLocalFileTime = ToFileTime(ToValue(*lpFileTime) + ULONGLONG(LONGLONG(offset) * 600000000LL));
    return TRUE;
}

WINBASEAPI void WINAPI GetSystemTimeAsFileTime(LPFILETIME lpFileTime) {
    ULONGLONG utc = 0;
    delvo::config::ReadClock(&utc, nullptr, nullptr);
    *lpFileTime = ToFileTime(utc);
}

WINBASEAPI void WINAPI GetSystemTime(LPSYSTEMTIME lpSystemTime) {
    ULONGLONG utc = 0;
    delvo::config::ReadClock(&utc, nullptr, nullptr);
    ToSystemTime(utc, lpSystemTime);
}

WINBASEAPI void WINAPI GetLocalTime(LPSYSTEMTIME lpSystemTime) {
    ULONGLONG utc = 0;
    LONG offset = 0;
    delvo::config::ReadClock(&utc, &offset, nullptr);
    ToSystemTime(utc + ULONGLONG(LONGLONG(offset) * 600000000LL), lpSystemTime);
}

WINBASEAPI DWORD WINAPI GetTickCount(void) {
    DWORD tick = 0;
    delvo::config::ReadClock(nullptr, nullptr, &tick);
    return tick;
}

WINBASEAPI void WINAPI Sleep(DWORD dwMilliseconds) {
    // Under a fixed clock the time slept passes on that clock at once, so
    // that loops waiting for a tick count or a time end; other threads still
    // get a moment to run.
    if (delvo::config::AdvanceFixedClock(dwMilliseconds)) {
        // Example: Sleep(5000) under a fixed clock moves that clock on by 5000 ms but really waits
        // only 10 ms.
        std::this_thread::sleep_for(std::chrono::milliseconds(dwMilliseconds < 10 ? dwMilliseconds : 10));
        return;
    }
    // Sleep(0) only yields the thread.
    if (dwMilliseconds == 0) std::this_thread::yield();
    else std::this_thread::sleep_for(std::chrono::milliseconds(dwMilliseconds));
}

// ---- identity -------------------------------------------------------------

WINBASEAPI BOOL WINAPI GetUserNameA(LPSTR lpBuffer, LPDWORD pcbBuffer) {
    return delvo::base::CopyOut(delvo::config::UserName(), lpBuffer, pcbBuffer);
}

WINBASEAPI BOOL WINAPI GetUserNameW(LPWSTR lpBuffer, LPDWORD pcbBuffer) {
    // The W form converts the ANSI user-name setting, then copies it out the same way as the A
    // form.
    return delvo::base::CopyOut(delvo::base::AnsiToWide(delvo::config::UserName().c_str()), lpBuffer, pcbBuffer);
}

// The computer name's protocol differs: success leaves the length without
// the terminator, a short buffer error 111.
template <class S, class C>
static BOOL ComputerName(const S& name, C* buf, LPDWORD size) {
    // Without a size there is nothing to report into, so the call fails before CopyOut is tried.
    if (!size) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (!delvo::base::CopyOut(name, buf, size, ERROR_BUFFER_OVERFLOW)) return FALSE;
    *size -= 1;
    return TRUE;
}

WINBASEAPI BOOL WINAPI GetComputerNameA(LPSTR lpBuffer, LPDWORD nSize) {
    return ComputerName(delvo::config::ComputerName(), lpBuffer, nSize);
}

WINBASEAPI BOOL WINAPI GetComputerNameW(LPWSTR lpBuffer, LPDWORD nSize) {
    return ComputerName(delvo::base::AnsiToWide(delvo::config::ComputerName().c_str()), lpBuffer, nSize);
}
