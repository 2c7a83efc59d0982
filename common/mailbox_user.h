// Per-user mailbox values of the NT 4.0 generation: the bins a user's jobs
// go to, kept per user and printer in the local machine's registry. ui40
// writes them from its sheets; spl40 reads them when it writes a job's
// mailbox lines. The older single-bin value is still read.
#pragma once
#include <windows.h>

// "Software\Norva\PrinterDriver\<user>\<printer name, each \ made ,>" as a
// GlobalAlloc block the caller frees; none when the user name or the printer
// information cannot be read.
LPWSTR _CreateSubKey(HANDLE printer);
// MailBoxNoFlag (bit n - 1 = bin n), or -1 when key path, key or value is missing.
LONG NVRegGetMailBoxNumFlag(HANDLE printer);
// 1 written, 0 not, -1 no key path; the key is made when missing.
LONG NVRegSetMailBoxNumFlag(HANDLE printer, DWORD mask);
// MailBoxNumber (0 none, 65535 the default mask, n bin n), or -1.
LONG NVRegGetOldMailBoxNo(HANDLE printer);
// 1 deleted, 0 not, -1 no key path.
LONG NVRegDelOldMailBoxNo(HANDLE printer);
// The mask an older MailBoxNumber stands for: 0 none, 65535 the default
// mask, n the single bit of bin n (bins past 32 wrap, never shift past 32 bits).
DWORD NVOldMailBoxMask(DWORD number, DWORD defaultMask);
