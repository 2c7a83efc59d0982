// The status monitor's launch. It comes with the dialogs; until then it
// answers "not served" and every caller goes on without it, as it does when
// the outside monitor programs are missing.
#include "uimono.h"

int NVBidiLaunchMonitor(HANDLE, int, LPCSTR, LPCSTR, LPCSTR)
{
    return 0;
}

int NVStartDocMonitor(HANDLE printer, LPCWSTR outputName)
{
    HMODULE res = NVGetResourceModule(printer);
    NVModelInfo500* m = res ? NVGetModelRecord(printer, res, nullptr) : nullptr;
    int result = 1;
    if (m && m->miMonitorKind == 3 && NVGetMonitorCallMode(m) != 0) {
        WCHAR printerName[MAX_PATH] = {}, driver[MAX_PATH] = {}, port[MAX_PATH] = {};
        if (!NVGetPrinterStringLong(printer, printerName, NV500_INFO_PRINTER) ||
            !NVGetPrinterStringLong(printer, driver, NV500_INFO_DRIVER) ||
            (!outputName && !NVGetPrinterStringLong(printer, port, NV500_INFO_PORT))) {
            result = 0;
        } else {
            LPSTR a = NVWideToAnsi(printerName), b = NVWideToAnsi(driver);
            LPSTR c = NVWideToAnsi(outputName ? outputName : port);
            if (a && b && c)
                NVBidiLaunchMonitor(printer, 3, a, b, c);
            else
                result = 0;
            NVFreeMem(a);
            NVFreeMem(b);
            NVFreeMem(c);
        }
    }
    NVFreeMem(m);
    NVCloseModule(res);
    return result;
}
