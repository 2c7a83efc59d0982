// The KM output module stand-in: KmOpen makes a context, KmWrite buffers,
// KmFlush hands everything buffered to the data sink (the despooler's
// DrvSplWritePrinter) in one call with the job handle that the graphics
// entry keeps at context byte 1404, KmClose frees the context. Bytes reach
// the sink unchanged and in call order.
#pragma once
#include <windows.h>

#include "mono/entry/module_abi.h"

namespace kmout {

DWORD KmOpen(const mono::KmOpenRecord* rec, DWORD* context);
void KmClose(DWORD context);
BOOL KmWrite(DWORD context, const void* data, DWORD length);
// TRUE when the sink took every buffered byte (or nothing was buffered);
// FALSE when it refused or wrote short. The buffer is emptied either way.
BOOL KmFlush(DWORD context);
extern "C" DWORD KmNvEnable(DWORD* table);

// A write that would take the buffer past this flushes first.
constexpr DWORD kBufferBytes = 64 * 1024;

}  // namespace kmout
