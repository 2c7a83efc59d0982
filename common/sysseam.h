// The system seam of the settings model, the rendering core and the text
// side: every call they make for memory, printer data, forms, resources,
// strings and code pages. Two sides implement it: the base side (base and
// spooler calls; the NT 3.51 graphics library and the user interfaces) and
// the engine side (the graphics engine's kernel services; the NT 4.0
// kernel-mode image, render/nt40/ksysseam.cpp). An image links exactly one.
#pragma once
#include <windows.h>

// Zero-filled memory; NVSysFree takes none. Blocks the base side hands out
// are global memory (GlobalFree frees them too); the engine side's come
// from the engine pool (tag "Depm").
LPVOID NVSysAlloc(SIZE_T cb);
void NVSysFree(LPVOID p);
SIZE_T NVSysSize(LPVOID p);

DWORD NVSysGetPrinterData(HANDLE printer, LPCWSTR name, LPDWORD type, LPBYTE data, DWORD cb, LPDWORD needed);
BOOL NVSysGetPrinter(HANDLE printer, DWORD level, LPBYTE data, DWORD cb, LPDWORD needed);
BOOL NVSysEnumForms(HANDLE printer, DWORD level, LPBYTE data, DWORD cb, LPDWORD needed, LPDWORD returned);

// The bytes of a resource inside the loaded module (not a copy), or none.
const BYTE* NVSysFindResource(HMODULE module, WORD id, WORD type, DWORD* size);
// The string id of the module's string table into buffer (at most cap - 1
// characters and a terminator); the number copied, 0 when there is none.
int NVSysLoadString(HMODULE module, UINT id, LPWSTR buffer, int cap);

// The code page the served-language and glyph-set tests compare with.
UINT NVSysCodePage();
int NVSysMultiByteToWide(UINT cp, LPCSTR s, int n, LPWSTR out, int cap);
int NVSysWideToMultiByte(UINT cp, LPCWSTR s, int n, LPSTR out, int cap);

void NVSysSetLastError(DWORD error);
