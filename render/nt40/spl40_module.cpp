// spl40.dll: the seven spool-side exports the spooler binds by name.
#include "spl40.h"
#include "win/spool.h"

namespace {

// The spool side's own output (and the blocks it passes on) goes to the
// job's port through the spooler, never back into the spool side.
BOOL SpoolerWrite(HANDLE hPrinter, LPVOID buf, DWORD cb, LPDWORD written) {
    return WritePrinter(hPrinter, buf, cb, written);
}

BOOL WINAPI Entry(HINSTANCE module, DWORD reason, LPVOID reserved) {
    if (reason == DLL_PROCESS_ATTACH) {
        NVSpl40Select();
        NVSplSetPrinterWriter(SpoolerWrite);
    }
    return DllEntryPoint(module, reason, reserved);
}

const DelvoModuleTable* Table() {
    static const DelvoExport exports[] = {
        {"DrvSplStartDoc", 0, DelvoProc(&DrvSplStartDoc)},
        {"DrvSplStartPage", 0, DelvoProc(&DrvSplStartPage)},
        {"DrvSplWritePrinter", 0, DelvoProc(&DrvSplWritePrinter)},
        {"DrvSplEndPage", 0, DelvoProc(&DrvSplEndPage)},
        {"DrvSplEndDoc", 0, DelvoProc(&DrvSplEndDoc)},
        {"DrvSplClose", 0, DelvoProc(&DrvSplClose)},
        {"DrvSplAbort", 0, DelvoProc(&DrvSplAbort)},
    };
    static const DelvoModuleTable table{exports, 7, nullptr, 0, nullptr, 0, &Entry};
    return &table;
}

}  // namespace

DELVO_MODULE_TABLE(Table())
