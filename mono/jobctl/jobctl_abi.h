// Job control's exports as the despooler's replay thread binds them (by
// ordinal): one document per job-settings block, one call per listed page.
#pragma once
#include <windows.h>

namespace jobctl {

// 1: JCStartDoc(settings block of 1200 bytes, band object or null, output
// object, 0) -> document context or null.
typedef void* (*PFN_JCStartDoc)(const void* settings, void* band, void* output, DWORD reserved);
// 2: JCEndDoc(document), 3: JCAbortDoc(document) -> 1, or 0 when a
// part-filled last sheet failed.
typedef DWORD (*PFN_JCEndDoc)(void* document);
// 4: JCSendPage(document, page file path or null for a blank entry, delete
// flag, poster tile mask) -> 1 / 0.
typedef DWORD (*PFN_JCSendPage)(void* document, LPCSTR pageFile, DWORD deleteFlag, DWORD tileMask);

enum : int { kOrdStartDoc = 1, kOrdEndDoc = 2, kOrdAbortDoc = 3, kOrdSendPage = 4, kOrdService = 11 };

}  // namespace jobctl
