// spl40: the NT 4.0 spool side, a user-mode library of its own that the
// spooler loads for a printer whose printer data name it
// (SPLUserModePrinterDriver) and hands every block the graphics driver
// writes. It is the spool side gfx351 calls in-process, built again with the
// NT 4.0 differences chosen once at load.
#pragma once
#include "spool.h"

// The NT 4.0 spool side's differences: job information says NT4.0 and
// names no document; the mailbox lines take the user's own bins.
extern const NVSPLVARIANT kNVSplNT40;
// The bins of the NT 4.0 mailbox lines: the user's older single-bin value
// when there is one, else the user's mask, else the job's default mask
// (UMD 200/201).
DWORD NVSpl40MailboxMask(const NVSPLCTX* ctx);
// Makes this process's spool side the NT 4.0 one (what loading spl40 does).
void NVSpl40Select();
BOOL WINAPI DllEntryPoint(HINSTANCE module, DWORD reason, LPVOID reserved);
extern HINSTANCE hInst;
