// Job control (jobctl): turns the page files of one document into sheets
// of one, two or four pages or poster tiles and replays each page's journal
// records into the page module of the sheet's row. The despooler's replay
// thread binds these by ordinal (jobctl_abi.h).
#pragma once
#include <windows.h>

namespace jobctl {

void* JCStartDoc(const void* settings, void* band, void* output, DWORD reserved);
DWORD JCEndDoc(void* ctx);
DWORD JCAbortDoc(void* ctx);
DWORD JCSendPage(void* ctx, LPCSTR pageFile, DWORD deleteFlag, DWORD tileMask);
DWORD JCService(DWORD, DWORD, DWORD, DWORD);

}  // namespace jobctl
