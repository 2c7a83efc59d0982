// The base side of the system seam: the base and spooler calls.
#include "sysseam.h"

// GPTR gives fixed, zero-filled global memory, which is why GlobalFree also releases these blocks.
LPVOID NVSysAlloc(SIZE_T cb) { return GlobalAlloc(GPTR, cb); }
void NVSysFree(LPVOID p) {
    if (p) GlobalFree(p);
}
// A null block reports size 0 without calling GlobalSize.
SIZE_T NVSysSize(LPVOID p) { return p ? GlobalSize(p) : 0; }

DWORD NVSysGetPrinterData(HANDLE printer, LPCWSTR name, LPDWORD type, LPBYTE data, DWORD cb, LPDWORD needed) {
    // The const_cast only fits the spooler prototype, which takes a non-const name; the name is
    // passed through unchanged.
    return GetPrinterDataW(printer, const_cast<LPWSTR>(name), type, data, cb, needed);
}
BOOL NVSysGetPrinter(HANDLE printer, DWORD level, LPBYTE data, DWORD cb, LPDWORD needed) {
    return GetPrinterW(printer, level, data, cb, needed);
}
BOOL NVSysEnumForms(HANDLE printer, DWORD level, LPBYTE data, DWORD cb, LPDWORD needed, LPDWORD returned) {
    return EnumFormsW(printer, level, data, cb, needed, returned);
}

const BYTE* NVSysFindResource(HMODULE module, WORD id, WORD type, DWORD* size) {
    const BYTE* data = nullptr;
    DWORD n = 0;
    // The pointer comes from LockResource on the loaded module, so it lives as long as the module
    // and is never freed by the caller.
    if (HRSRC info = FindResourceA(module, MAKEINTRESOURCEA(id), MAKEINTRESOURCEA(type))) {
        if (HGLOBAL handle = LoadResource(module, info)) {
            data = static_cast<const BYTE*>(LockResource(handle));
            n = SizeofResource(module, info);
        }
    }
    // size is set to 0 whenever no data was found.
    if (size) *size = data ? n : 0;
    return data;
}

int NVSysLoadString(HMODULE module, UINT id, LPWSTR buffer, int cap) { return LoadStringW(module, id, buffer, cap); }

UINT NVSysCodePage() { return GetACP(); }
int NVSysMultiByteToWide(UINT cp, LPCSTR s, int n, LPWSTR out, int cap) {
    return MultiByteToWideChar(cp, 0, s, n, out, cap);
}
int NVSysWideToMultiByte(UINT cp, LPCWSTR s, int n, LPSTR out, int cap) {
    // No default character is supplied, so the code page's own default stands in for characters it
    // cannot map.
    return WideCharToMultiByte(cp, 0, s, n, out, cap, nullptr, nullptr);
}

void NVSysSetLastError(DWORD error) { SetLastError(error); }
