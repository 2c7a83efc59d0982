// delvo print --record-stream FILE: the spool side of a Windows 2000 printer
// is taken by a capture despooler that keeps every byte the graphics entry
// hands it (job settings, journal pages, passthrough data) in FILE, in the
// order it arrives, until the despooler module itself can capture.
#include <windows.h>

#include <cstdio>
#include <string>

#include "command.h"
#include "delvo/handles.h"
#include "mono/entry/module_abi.h"
#include "win/module_table.h"
#include "win/spool.h"

namespace {

FILE* g_file = nullptr;
int g_job;

HANDLE CapStartDoc(HANDLE, DWORD) { return &g_job; }
BOOL CapJob(HANDLE job) { return job == &g_job; }
BOOL CapClose(HANDLE job) {
    if (g_file) std::fflush(g_file);
    return job == &g_job;
}
BOOL CapWrite(HANDLE job, LPVOID data, DWORD size, LPDWORD written) {
    *written = 0;
    if (job != &g_job || !g_file) return FALSE;
    *written = static_cast<DWORD>(std::fwrite(data, 1, size, g_file));
    return *written == size;
}

DWORD CapNvEnable(DWORD* t) {
    auto put = [&](int i, auto* f) { t[i] = delvo::AddressToDword(reinterpret_cast<const void*>(f)); };
    put(mono::kSplAbort, &CapJob);
    put(mono::kSplClose, &CapClose);
    put(mono::kSplEndDoc, &CapJob);
    put(mono::kSplEndPage, &CapJob);
    put(mono::kSplStartDoc, &CapStartDoc);
    put(mono::kSplStartPage, &CapJob);
    put(mono::kSplWritePrinter, &CapWrite);
    return 0;
}

const DelvoExport kExports[] = {{"NvEnable", 1, DelvoProc(&CapNvEnable)}};
const DelvoModuleTable kTable = {kExports, 1, nullptr, 0, nullptr, 0, nullptr};

}  // namespace

bool DelvoIsWin2000Printer(const std::u16string& printer) {
    HANDLE h = nullptr;
    if (!OpenPrinterW(const_cast<LPWSTR>(printer.c_str()), &h, nullptr)) return false;
    DWORD need = 0;
    GetPrinterDriverW(h, nullptr, 2, nullptr, 0, &need);
    std::string info(need ? need : 1, '\0');
    bool w2k = false;
    if (need && GetPrinterDriverW(h, nullptr, 2, reinterpret_cast<LPBYTE>(info.data()), need, &need)) {
        const auto* di = reinterpret_cast<const DRIVER_INFO_2W*>(info.data());
        w2k = di->cVersion == 3;
    }
    ClosePrinter(h);
    return w2k;
}

bool DelvoRecordStreamTo(const std::string& path, std::string* error) {
    g_file = std::fopen(path.c_str(), "wb");
    if (!g_file) {
        *error = "cannot write " + path;
        return false;
    }
    // The despooler's module name of the driver data file.
    DelvoRegisterModule("dsplmod.dll", &kTable);
    return true;
}

bool DelvoRecordStreamDone() {
    DelvoRegisterModule("dsplmod.dll", nullptr);
    if (!g_file) return true;
    const bool ok = std::fclose(g_file) == 0;
    g_file = nullptr;
    return ok;
}
