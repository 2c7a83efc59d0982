// A small module for the loader's tests: exports by name and ordinal,
// resources, strings, and an entry that can refuse to attach. The entry
// reports attach and detach through environment variables, which outlive
// the module.
#include <cstdio>
#include <cstdlib>
#include "windows.h"

extern "C" int TestAdd(int a, int b) { return a + b; }
extern "C" int TestTwice(int a) { return 2 * a; }
extern "C" int TestOnlyByDlsym(void) { return 42; }

namespace {

void Bump(const char* var) {
    const char* v = getenv(var);
    char buf[16];
    snprintf(buf, sizeof buf, "%d", (v ? atoi(v) : 0) + 1);
    setenv(var, buf, 1);
}

BOOL Entry(HINSTANCE, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) {
        if (getenv("TESTMOD_REFUSE")) return FALSE;
        Bump("TESTMOD_ATTACHED");
    } else if (reason == DLL_PROCESS_DETACH) {
        Bump("TESTMOD_DETACHED");
    }
    return TRUE;
}

const DelvoExport kExports[] = {
    {"TestAdd", 1, DelvoProc(&TestAdd)},
    {nullptr, 7, DelvoProc(&TestTwice)},
};

const unsigned char kModel[] = {1, 2, 3, 4, 5};
const char kText[] = "text resource";

const DelvoResource kResources[] = {
    {MAKEINTRESOURCEA(513), MAKEINTRESOURCEA(1), kModel, sizeof kModel},
    {"TEXT", "Greeting", kText, sizeof kText - 1},
    {MAKEINTRESOURCEA(514), MAKEINTRESOURCEA(2), nullptr, 0},
};

const DelvoString kStrings[] = {
    {1, u"First"},
    {15, u"Fifteen"},
    {16, u"Sixteen"},
    {10300, u"Caf\u00e9 au lait"},
};

const DelvoModuleTable kTable = {kExports, 2, kResources, 3, kStrings, 4, &Entry};

}  // namespace

DELVO_MODULE_TABLE(&kTable)
