// The engine side of the system seam (gfx40k): every call of the settings
// model, the rendering core and the text side goes to the graphics engine's
// kernel services. Memory comes from the engine pool with the tag "Depm".
#include "common/sysseam.h"
#include "sysseam_render.h"
#include "win/engkernel.h"

namespace {

constexpr ULONG kPoolTag = 'D' | ('e' << 8) | ('p' << 16) | (ULONG('m') << 24);

// Each block keeps its size in front of it (the pool has no size query).
struct alignas(16) BlockHead {
    SIZE_T cb;
};

BOOL KernelWrite(LPVOID printer, LPVOID block, DWORD cb, LPDWORD written) {
    return EngWritePrinter(static_cast<HANDLE>(printer), block, cb, written);
}

}  // namespace

LPVOID NVSysAlloc(SIZE_T cb) {
    if (cb > 0xFFFFFFFFu - sizeof(BlockHead)) return nullptr;
    auto* head = static_cast<BlockHead*>(EngAllocMem(FL_ZERO_MEMORY, ULONG(cb + sizeof(BlockHead)), kPoolTag));
    if (!head) return nullptr;
    head->cb = cb;
    return head + 1;
}

void NVSysFree(LPVOID p) {
    if (p) EngFreeMem(static_cast<BlockHead*>(p) - 1);
}

SIZE_T NVSysSize(LPVOID p) { return p ? (static_cast<BlockHead*>(p) - 1)->cb : 0; }

DWORD NVSysGetPrinterData(HANDLE printer, LPCWSTR name, LPDWORD type, LPBYTE data, DWORD cb, LPDWORD needed) {
    return EngGetPrinterData(printer, const_cast<LPWSTR>(name), type, data, cb, needed);
}
BOOL NVSysGetPrinter(HANDLE printer, DWORD level, LPBYTE data, DWORD cb, LPDWORD needed) {
    return EngGetPrinter(printer, level, data, cb, needed);
}
BOOL NVSysEnumForms(HANDLE printer, DWORD level, LPBYTE data, DWORD cb, LPDWORD needed, LPDWORD returned) {
    return EngEnumForms(printer, level, data, cb, needed, returned);
}

const BYTE* NVSysFindResource(HMODULE module, WORD id, WORD type, DWORD* size) {
    ULONG n = 0;
    const BYTE* data = static_cast<const BYTE*>(EngFindResource(reinterpret_cast<HANDLE>(module), id, type, &n));
    if (size) *size = data ? n : 0;
    return data;
}

// The string table block holding the string (block id / 16 + 1, type 6),
// walked by its length prefixes; a block too short for the index, or a
// string running past the block, gives no string.
int NVSysLoadString(HMODULE module, UINT id, LPWSTR buffer, int cap) {
    if (!buffer || cap <= 0) return 0;
    buffer[0] = 0;
    DWORD size = 0;
    const BYTE* block = NVSysFindResource(module, WORD(id / 16 + 1), 6, &size);
    if (!block) return 0;
    size &= ~1u;
    DWORD at = 0;
    for (UINT skip = id % 16; skip > 0; skip--) {
        if (size - at < 2) return 0;
        const WORD len = WORD(block[at] | (block[at + 1] << 8));
        if (DWORD(len) * 2 > size - at - 2) return 0;
        at += 2 + DWORD(len) * 2;
    }
    if (size - at < 2) return 0;
    DWORD len = WORD(block[at] | (block[at + 1] << 8));
    at += 2;
    if (len * 2 > size - at) len = (size - at) / 2;
    if (len > DWORD(cap - 1)) len = DWORD(cap - 1);
    for (DWORD i = 0; i < len; i++) buffer[i] = WCHAR(block[at + 2 * i] | (block[at + 2 * i + 1] << 8));
    buffer[len] = 0;
    return int(len);
}

// The callers compare the code page with the served language's only; the
// engine answers the OEM one.
UINT NVSysCodePage() {
    USHORT oem = 0, ansi = 0;
    EngGetCurrentCodePage(&oem, &ansi);
    return oem;
}

int NVSysMultiByteToWide(UINT cp, LPCSTR s, int n, LPWSTR out, int cap) {
    return EngMultiByteToWideChar(cp, out, cap * int(sizeof(WCHAR)), const_cast<LPSTR>(s), n);
}

int NVSysWideToMultiByte(UINT cp, LPCWSTR s, int n, LPSTR out, int cap) {
    return EngWideCharToMultiByte(cp, const_cast<LPWSTR>(s), n < 0 ? -1 : n * int(sizeof(WCHAR)), out, cap);
}

void NVSysSetLastError(DWORD error) { EngSetLastError(error); }

// ---- the rendering core's part -------------------------------------------------

HMODULE NVLoadModule(HANDLE, LPWSTR engineArg) {
    LPWSTR name = EngGetDriverName(reinterpret_cast<HDEV>(engineArg));
    return name ? reinterpret_cast<HMODULE>(EngLoadModule(name)) : nullptr;
}

void NVFreeModule(HMODULE module) {
    if (module) EngFreeModule(reinterpret_cast<HANDLE>(module));
}

BOOL NVKernelImage() { return TRUE; }

void NVSysChnlInit(NVCHNL* ch) {
    ch->pSplCtx = ch->hPrinter;
    ch->pfnWrite = KernelWrite;
}

// The spooler calls spl40 itself around the driver's document and page
// calls: nothing to do here.
void NVSysSplStartDoc(NVCHNL*, DWORD, BOOL) {}
void NVSysSplStartPage(NVCHNL*) {}
void NVSysSplEndPage(NVCHNL*) {}
void NVSysSplEndDoc(NVCHNL*) {}
