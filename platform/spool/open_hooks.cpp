// Failure injection for printer opens: a test makes one OpenPrinter fail so
// that a caller's "second handle" path can be run, and counts the opens that
// found their printer to know which one to fail.
#include <atomic>

#include "delvo/testhooks.h"
#include "spooler.h"

namespace {
std::atomic<DWORD> g_failIn{0};
std::atomic<DWORD> g_opens{0};
}  // namespace

namespace delvo::spool {

bool TakeOpenFailure() {
    ++g_opens;
    DWORD n = g_failIn.load();
    while (n) {
        if (g_failIn.compare_exchange_weak(n, n - 1)) return n == 1;
    }
    return false;
}

}  // namespace delvo::spool

WINBASEAPI void DelvoFailNthPrinterOpen(DWORD n) { g_failIn = n; }
WINBASEAPI DWORD DelvoPrinterOpenCount(void) { return g_opens.load(); }
