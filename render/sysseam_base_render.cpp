// The base side of the rendering core's seam (gfx351).
#include "sysseam_render.h"
#include "common/sysseam.h"
#include "spool.h"
#include "win/spool.h"

HMODULE NVLoadModule(HANDLE hPrinter, LPWSTR) {
    DWORD need = 0;
    // Sized first with a null buffer; a zero size means the query failed, so no module is
    // returned.
    GetPrinterDriverW(hPrinter, nullptr, 2, nullptr, 0, &need);
    if (!need) return nullptr;
    LPBYTE info = static_cast<LPBYTE>(NVSysAlloc(need));
    if (!info) return nullptr;
    HMODULE module = nullptr;
    if (GetPrinterDriverW(hPrinter, nullptr, 2, info, need, &need)) {
        const DRIVER_INFO_2W* di = reinterpret_cast<const DRIVER_INFO_2W*>(info);
        // The driver file is only looked up among modules already loaded, not loaded here, so
        // NVFreeModule has nothing to release.
        if (di->pDriverPath) module = GetModuleHandleW(di->pDriverPath);
    }
    NVSysFree(info);
    return module;
}

void NVFreeModule(HMODULE) {}

BOOL NVKernelImage() { return FALSE; }

void NVSysChnlInit(NVCHNL* ch) {
    ch->pSplCtx = nullptr;
    ch->pfnWrite = DrvSplWritePrinter;
}

void NVSysSplStartDoc(NVCHNL* ch, DWORD jobId, BOOL reset) {
    // A reset keeps an open spool context; any other start opens a new one.
    if (!reset || !ch->pSplCtx) ch->pSplCtx = DrvSplStartDoc(ch->hPrinter, jobId);
}

void NVSysSplStartPage(NVCHNL* ch) { DrvSplStartPage(ch->pSplCtx); }

void NVSysSplEndPage(NVCHNL* ch) { DrvSplEndPage(ch->pSplCtx); }

void NVSysSplEndDoc(NVCHNL* ch) {
    if (!ch->pSplCtx) return;
    DrvSplEndDoc(ch->pSplCtx);
    DrvSplClose(ch->pSplCtx);
    // Cleared so that a repeated end of document returns at once.
    ch->pSplCtx = nullptr;
}
