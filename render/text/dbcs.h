// Double-byte (Shift-JIS) text helpers: the code space, conversion to the
// printer's JIS codes, the printable/unprintable split of a string and the
// listing of every double-byte code. What depends on the system's code page
// stands behind NV_DBCS_CODEPAGE, which no code page equals.
#pragma once
#include <windows.h>

BOOL NVLocGetCPInfo(UINT codePage, BYTE ranges[6]);
DWORD NVGetNumberOfDBCS(const BYTE* ranges);
BOOL NVIsDBCSLeadByteFromCPINFO(BYTE b, const BYTE* ranges);
BOOL NVLocFillWithDBCS(BYTE* out, const BYTE* ranges, DWORD* count);
void NVLocSJtoJis(const BYTE sj[2], BYTE jis[2]);
// 0 when every character is of the class the mode counts (1 printable,
// 0 not printable), else the 1-based position of the first that is not.
WORD NVLocCheckString(LPCWSTR text, WORD count, int mode);
// The same over multibyte text already in the double-byte encoding.
WORD NVLocCheckBytes(const BYTE* bytes, DWORD length, int mode);
