/*
 * Holds the NT 4.0 spool side's variant record and its mailbox-bin rule; NVSpl40Select installs
 * the generation and that variant, and the entry point keeps the module handle.
 */
#include "spl40.h"
#include "common/devmode.h"
#include "common/mailbox_user.h"
#include "templates.h"

HINSTANCE hInst = nullptr;

const NVSPLVARIANT kNVSplNT40 = {GSU_KWL_OS_NT40, FALSE, NVSpl40MailboxMask, TRUE};

DWORD NVSpl40MailboxMask(const NVSPLCTX* ctx) {
    const LONG old = NVRegGetOldMailBoxNo(ctx->hPrinter);
    // -1 means no older single-bin value is stored; the user's mask is then tried, and -1 there
    // too falls back to the job's mask.
    if (old == -1) {
        const LONG mask = NVRegGetMailBoxNumFlag(ctx->hPrinter);
        return mask == -1 ? ctx->dwMailboxMask : static_cast<DWORD>(mask);
    }
    return NVOldMailBoxMask(static_cast<DWORD>(old), ctx->dwMailboxMask);
}

void NVSpl40Select() {
    NVSetGeneration(kNVGenSpl40);
    NVSplSetVariant(&kNVSplNT40);
}

BOOL WINAPI DllEntryPoint(HINSTANCE module, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) {
        hInst = module;
        DisableThreadLibraryCalls(module);
    }
    return TRUE;
}
