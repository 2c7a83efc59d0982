/*
 * Keeps one context per print job for the spooler-side DrvSpl entry points, each of which checks
 * the context's tag first. DrvSplWritePrinter routes every block by its first byte to printer
 * output, to NVKernelCommandFilter or to a debug file; kernel commands in group and code form set
 * booklet, mailbox, stamp and overlay state in the context. In booklet mode the first page of
 * every four goes to a temp page file instead of the printer, and _DumpTempFile later replays that
 * file through the printer writer. The calls run DrvSplStartDoc (context and page file reserved),
 * then pages, then DrvSplEndDoc or DrvSplAbort (temp files removed), then DrvSplClose (context
 * freed).
 */
#include "spool.h"
#include <cstring>
#include "common/overlay.h"
#include "overlay.h"
#include "stamp_spool.h"

namespace {

// Copied into each context by DrvSplStartDoc, so a change later only affects jobs started after
// it.
PFN_NVWRITEPRINTER g_pfnWritePrinter = nullptr;

DWORD JobMailboxMask(const NVSPLCTX* ctx) { return ctx->dwMailbox; }

// Rejects null and any pointer whose first four bytes are not the tag; DrvSplClose zeroes the tag
// before freeing.
NVSPLCTX* Ctx(LPVOID p) {
    NVSPLCTX* ctx = static_cast<NVSPLCTX*>(p);
    if (!ctx || std::memcmp(ctx->tag, NV_SPL_TAG, 4) != 0) return nullptr;
    return ctx;
}

// Bit 0 of flBooklet, set by group 100 codes 101 to 104.
bool Booklet(const NVSPLCTX* ctx) { return (ctx->flBooklet & 0x1) != 0; }

// One WriteFile call; the count written is reported even when it fails.
bool WriteAllFile(HANDLE h, const BYTE* bytes, DWORD cb, LPDWORD pcbWritten) {
    DWORD done = 0;
    BOOL ok = WriteFile(h, bytes, cb, &done, nullptr);
    if (pcbWritten) *pcbWritten = done;
    return ok != FALSE;
}

// Little-endian, e.g. bytes 01 02 give 0x0201.
WORD ReadU16(const BYTE* p) { return static_cast<WORD>(p[0] | (p[1] << 8)); }
DWORD ReadU32(const BYTE* p) {
    return static_cast<DWORD>(p[0]) | (static_cast<DWORD>(p[1]) << 8) | (static_cast<DWORD>(p[2]) << 16) |
           (static_cast<DWORD>(p[3]) << 24);
}
// The same bits read as signed, e.g. FF FF FF FF gives -1.
LONG ReadI32(const BYTE* p) { return static_cast<LONG>(ReadU32(p)); }

// Each code needs an exact data size; a wrong size or unknown code returns 0 and changes nothing.
LONG MailboxCommand(NVSPLCTX* ctx, DWORD code, const BYTE* data, DWORD cb) {
    switch (code) {
    case 201:
        if (cb != 4) return 0;
        ctx->dwMailboxMask = ReadU32(data);
        return 1;
    case 202:
        if (cb != 4) return 0;
        ctx->dwMailbox = ReadU32(data);
        return 1;
    case 204:
        if (cb != 2) return 0;
        ctx->sFirstBin = static_cast<SHORT>(ReadU16(data));
        return 1;
    case 205:
        if (cb != 2) return 0;
        ctx->sLastBin = static_cast<SHORT>(ReadU16(data));
        return 1;
    case 203:
    case 206: {
        char tmpl[64];
        // The template must end with a nul within the data and fit 64 bytes with it.
        if (!NVSplTakeString(tmpl, sizeof tmpl, data, cb)) return 0;
        return code == 203 ? NVMBoxPrint(ctx, tmpl) : NVKWLMBoxPrint(ctx, tmpl);
    }
    default:
        return 0;
    }
}

// Unlike MailboxCommand, an unknown code here still returns 1.
LONG StampCommand(NVSPLCTX* ctx, DWORD code, const BYTE* data, DWORD cb) {
    switch (code) {
    case 251:
    case 262: {
        if (cb != 8) return 0;
        // Code 251 sets the printable pair and 262 the zoom pair, each two signed 32-bit values.
        LONG* pair = code == 251 ? ctx->lStampPrintable : ctx->lStampZoom;
        pair[0] = ReadI32(data);
        pair[1] = ReadI32(data + 4);
        return 1;
    }
    case 252:
    case 253:
        if (cb != 2) return 0;
        (code == 252 ? ctx->wStampXRes : ctx->wStampYRes) = ReadU16(data);
        return 1;
    case 254:
        // The data must be exactly the size of the field it replaces.
        if (cb != sizeof ctx->StampColorAdjust) return 0;
        std::memcpy(ctx->StampColorAdjust, data, cb);
        return 1;
    case 255:
        if (cb != sizeof ctx->StampMark) return 0;
        std::memcpy(ctx->StampMark, data, cb);
        return 1;
    case 256: {
        char path[MAX_PATH];
        if (!NVSplTakeString(path, sizeof path, data, cb)) return 0;
        // A copy made for an earlier path is not needed any more.
        if (ctx->wStampFlags & NVSPL_STAMP_TEMPCOPY) DeleteFileA(ctx->szStampFile);
        // Cleared before the new path is tried, so a failed copy leaves no flag on a file that is
        // not there.
        ctx->wStampFlags &= static_cast<WORD>(~NVSPL_STAMP_TEMPCOPY);
        // A file on a network drive is printed from a local copy.
        if (_MakeTempFile(path, ctx->szStampFile)) ctx->wStampFlags |= NVSPL_STAMP_TEMPCOPY;
        return 1;
    }
    case 257:
        // Codes 257 and 261 only set 2; NVProcStartDoc puts both back to 1 for each job.
        ctx->wStampMethod = 2;
        return 1;
    case 261:
        ctx->wStampCompression = 2;
        return 1;
    case 258:
        return NVStampStartBitmap(ctx);
    case 259:
        NVStampEndBitmap(ctx);
        return 1;
    case 260:
        return NVStampPrintBitmap(ctx);
    default:
        return 1;  // unknown codes are taken
    }
}

}  // namespace

// Copies a nul-ended string from data into dst; the nul must lie within cb and the string with it
// must fit cap, so cap 64 takes at most 63 characters. Empty data has no nul and fails.
BOOL NVSplTakeString(char* dst, DWORD cap, const BYTE* data, DWORD cb) {
    const void* nul = std::memchr(data, 0, cb);
    if (!nul) return FALSE;
    DWORD len = static_cast<DWORD>(static_cast<const BYTE*>(nul) - data);
    if (len >= cap) return FALSE;
    std::memcpy(dst, data, len + 1);
    return TRUE;
}

const NVSPLVARIANT kNVSplNT351 = {nullptr, TRUE, JobMailboxMask, FALSE};
namespace {
const NVSPLVARIANT* g_variant = &kNVSplNT351;
}
// Null puts the default variant back.
void NVSplSetVariant(const NVSPLVARIANT* v) { g_variant = v ? v : &kNVSplNT351; }
const NVSPLVARIANT& NVSplVariant() { return *g_variant; }

void NVSplSetPrinterWriter(PFN_NVWRITEPRINTER pfn) { g_pfnWritePrinter = pfn; }
PFN_NVWRITEPRINTER NVSplGetPrinterWriter() { return g_pfnWritePrinter; }

// Loops until every byte is written; a call that writes nothing or claims more than asked fails,
// so the loop cannot spin or run cb below zero.
BOOL NVSplWriteRaw(NVSPLCTX* ctx, const void* bytes, DWORD cb) {
    const BYTE* p = static_cast<const BYTE*>(bytes);
    while (cb > 0) {
        DWORD written = 0;
        if (!ctx->pfnWritePrinter || !ctx->pfnWritePrinter(ctx->hPrinter, const_cast<BYTE*>(p), cb, &written))
            return FALSE;
        if (written == 0 || written > cb) return FALSE;
        p += written;
        cb -= written;
    }
    return TRUE;
}

// Resets the per-job form and stamp state, then reserves the page file; GetTempFileNameA with 0
// creates the file, so it exists on disk from here until NVProcEndDoc or a replay deletes it.
BOOL NVProcStartDoc(NVSPLCTX* ctx) {
    ctx->wFormFlags &= static_cast<WORD>(~NVSPL_FORM_TEMPCOPY);
    ctx->wStampFlags &= static_cast<WORD>(~NVSPL_STAMP_TEMPCOPY);
    ctx->szFormFile[0] = '\0';
    ctx->hFormFile = nullptr;
    ctx->bFormWriting = 0;
    ctx->wStampMethod = 1;
    ctx->wStampCompression = 1;
    ctx->hPageFile = nullptr;
    DWORD n = GetTempPathA(sizeof ctx->szTempDir, ctx->szTempDir);
    // A result as large as the buffer means the path did not fit; the job then runs without a page
    // file.
    if (n == 0 || n >= sizeof ctx->szTempDir) {
        ctx->szTempDir[0] = '\0';
        return FALSE;
    }
    if (GetTempFileNameA(ctx->szTempDir, "NVB", 0, ctx->szPageFile) == 0) {
        ctx->szPageFile[0] = '\0';
        return FALSE;
    }
    ctx->bPageFileReserved = TRUE;
    return TRUE;
}

LPVOID DrvSplStartDoc(HANDLE hPrinter, DWORD jobId) {
    // GPTR zeroes the block, so every field not set below starts at 0 or null.
    NVSPLCTX* ctx = static_cast<NVSPLCTX*>(GlobalAlloc(GPTR, sizeof(NVSPLCTX)));
    if (!ctx) return nullptr;
    std::memcpy(ctx->tag, NV_SPL_TAG, 4);
    ctx->hPrinter = hPrinter;
    ctx->dwJobId = jobId;
    ctx->flState |= NVSPL_STARTED;
    ctx->pfnWritePrinter = g_pfnWritePrinter;
    // The result is not checked; without a page file name, booklet pages later fail to open one.
    NVProcStartDoc(ctx);
    return ctx;
}

BOOL _OutPut(NVSPLCTX* ctx, const BYTE* bytes, DWORD cb, LPDWORD pcbWritten) {
    *pcbWritten = 0;
    // Only capture without a loaded stamp swallows output, reported as fully written.
    if ((ctx->wStampFlags & (NVSPL_STAMP_CAPTURE | NVSPL_STAMP_LOADED)) == NVSPL_STAMP_CAPTURE) {
        *pcbWritten = cb;  // the stamp's own raster, not for the printer
        return TRUE;
    }
    if (!(ctx->wFormFlags & NVSPL_FORM_CREATING)) {
        // flCapture bit 0 is set by group 10 on the first page of four.
        if (Booklet(ctx) && (ctx->flCapture & 0x1)) {
            if (!ctx->hPageFile || ctx->hPageFile == INVALID_HANDLE_VALUE) return FALSE;
            return WriteAllFile(ctx->hPageFile, bytes, cb, pcbWritten);
        }
        // An empty block is never passed to the printer writer.
        if (cb == 0) return TRUE;
        if (!ctx->pfnWritePrinter) return FALSE;
        return ctx->pfnWritePrinter(ctx->hPrinter, const_cast<BYTE*>(bytes), cb, pcbWritten);
    }
    // While a form is created but no form file is open, bytes are reported written and dropped.
    if (!ctx->bFormWriting || !ctx->hFormFile || ctx->hFormFile == INVALID_HANDLE_VALUE) {
        *pcbWritten = cb;
        return TRUE;
    }
    if (WriteAllFile(ctx->hFormFile, bytes, cb, pcbWritten)) return TRUE;
    // A failed form write is reported with the form's number and file before returning FALSE.
    NVCallErrorForm(ctx->hPrinter, static_cast<LONG>(ctx->dwFormNumber), ctx->szFormFile);
    return FALSE;
}

// Appends to TAVLIN.DBG in the temp folder, creating it if needed; the buffer has room past
// MAX_PATH for the backslash and name.
BOOL _OutDebug(const BYTE* bytes, DWORD cb) {
    char path[MAX_PATH + 16];
    DWORD n = GetTempPathA(MAX_PATH, path);
    // With no usable temp path n is 0 and the path becomes "\TAVLIN.DBG".
    if (n >= MAX_PATH) n = 0;
    path[n] = '\0';
    if (n == 0 || path[n - 1] != '\\') lstrcatA(path, "\\");
    lstrcatA(path, "TAVLIN.DBG");
    HANDLE h = CreateFileA(path, GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return FALSE;
    BOOL ok = SetFilePointer(h, 0, nullptr, FILE_END) != INVALID_SET_FILE_POINTER;
    DWORD done = 0;
    ok = ok && WriteFile(h, bytes, cb, &done, nullptr) && done == cb;
    return CloseHandle(h) && ok;
}

BOOL DrvSplWritePrinter(LPVOID p, LPVOID block, DWORD cb, LPDWORD pcbWritten) {
    NVSPLCTX* ctx = Ctx(p);
    if (!ctx || !pcbWritten || (cb && !block)) return FALSE;
    *pcbWritten = 0;
    const BYTE* b = static_cast<const BYTE*>(block);
    // Before the start flag, or for an empty block, there is no tag byte to read and the block
    // goes out as it is.
    if (!(ctx->flState & NVSPL_STARTED) || cb == 0) return _OutPut(ctx, b, cb, pcbWritten);
    switch (b[0]) {
    case 1: {
        DWORD done = 0;
        BOOL ok = _OutPut(ctx, b + 1, cb - 1, &done);
        *pcbWritten = done + 1;
        return ok;
    }
    case 2: {
        // Cleared first, so only a failure inside this command fails the call.
        ctx->bFailed = FALSE;
        LONG r = NVKernelCommandFilter(ctx, b, cb);
        if (ctx->bFailed) return FALSE;  // printer output of the command failed
        *pcbWritten = r ? cb : 0;
        return TRUE;
    }
    case 3:
        *pcbWritten = _OutDebug(b + 1, cb - 1) ? cb : 0;
        return TRUE;
    default:
        return _OutPut(ctx, b, cb, pcbWritten);
    }
}

LONG NVKernelCommandFilter(NVSPLCTX* ctx, const BYTE* block, DWORD cb) {
    // Layout: tag byte, 4-byte group, 4-byte code, then data, both numbers little-endian; a block
    // under 9 bytes is not a command.
    if (!block || cb < 9) return 0;
    DWORD group = ReadU32(block + 1), code = ReadU32(block + 5);
    const BYTE* data = block + 9;
    DWORD cbData = cb - 9;
    // cPages counts pages ended through DrvSplEndPage since the last group 12.
    bool firstOfFour = ctx->cPages % 4 == 0;
    switch (group) {
    case 10:
        if (Booklet(ctx) && firstOfFour) ctx->flCapture |= 0x1;
        NVProcStartPage(ctx);
        return 1;
    case 11:
        if (Booklet(ctx) && firstOfFour) ctx->flCapture &= ~0x1u;
        // The captured first page is replayed when group 11 comes with cPages at 2 in its group of
        // four.
        if (Booklet(ctx) && ctx->cPages % 4 == 2 && !_DumpTempFile(ctx)) ctx->bFailed = TRUE;
        return 1;
    case 12:
        // Group 12 restarts the count and replays whatever the page file holds, booklet or not.
        ctx->cPages = 0;
        if (!_DumpTempFile(ctx)) ctx->bFailed = TRUE;
        NVProcEndPage(ctx);
        return 1;
    case 13:
        if (Booklet(ctx) && !_DumpTempFile(ctx)) ctx->bFailed = TRUE;
        return 1;
    case 100:
        // Only codes 101 to 104 turn booklet on; others return -1.
        if (code >= 101 && code <= 104) {
            ctx->flBooklet |= 0x1;
            ctx->dwBookletCode = code;
            return 1;
        }
        return -1;
    case 150:
        return NVOvlFormCommand(ctx, code, data, cbData);
    case 200:
        return MailboxCommand(ctx, code, data, cbData);
    case 250:
        return StampCommand(ctx, code, data, cbData);
    case 300:
        NVJobInfoPrint(ctx);
        return 1;
    default:
        return 0;
    }
}

// Opens the page file only for the first page of four in booklet mode; an open handle is kept, and
// CREATE_ALWAYS empties a file left from before.
BOOL NVProcStartPage(NVSPLCTX* ctx) {
    if (!Booklet(ctx) || ctx->cPages % 4 != 0) return TRUE;
    if (ctx->hPageFile && ctx->hPageFile != INVALID_HANDLE_VALUE) return TRUE;
    if (!ctx->szPageFile[0]) {
        ctx->hPageFile = nullptr;
        return FALSE;
    }
    HANDLE h = CreateFileA(ctx->szPageFile, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    ctx->hPageFile = h == INVALID_HANDLE_VALUE ? nullptr : h;
    if (ctx->hPageFile) ctx->bPageFileReserved = TRUE;
    return ctx->hPageFile != nullptr;
}

BOOL NVProcEndPage(NVSPLCTX* ctx) {
    // Called before DrvSplEndPage increments cPages, so this closes the file as the first page of
    // four ends.
    if (Booklet(ctx) && ctx->cPages % 4 == 0 && ctx->hPageFile) {
        CloseHandle(ctx->hPageFile);
        ctx->hPageFile = nullptr;
    }
    return TRUE;
}

// A missing name or missing file counts as nothing to replay and returns TRUE.
BOOL _DumpTempFile(NVSPLCTX* ctx) {
    if (!ctx->szPageFile[0]) return TRUE;
    if (ctx->hPageFile) {  // still being written: the page ends here
        CloseHandle(ctx->hPageFile);
        ctx->hPageFile = nullptr;
    }
    HANDLE h = CreateFileA(ctx->szPageFile, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                           FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (h == INVALID_HANDLE_VALUE) return TRUE;  // nothing captured
    // The file is replayed in 4 KB pieces through NVSplWriteRaw.
    BYTE* buf = static_cast<BYTE*>(GlobalAlloc(GPTR, 4096));
    BOOL ok = TRUE;
    if (buf) {
        for (;;) {
            DWORD got = 0;
            if (!ReadFile(h, buf, 4096, &got, nullptr)) {
                ok = FALSE;  // the rest of the captured page is lost
                break;
            }
            if (got == 0) break;
            if (!NVSplWriteRaw(ctx, buf, got)) {
                ok = FALSE;
                break;
            }
        }
        GlobalFree(buf);
    } else {
        ok = FALSE;
    }
    CloseHandle(h);
    // Deleted even after a failure, so a page is never replayed twice; the name stays for
    // NVProcStartPage to create the file again.
    DeleteFileA(ctx->szPageFile);
    ctx->bPageFileReserved = FALSE;
    return ok;
}

BOOL DrvSplStartPage(LPVOID p) {
    NVSPLCTX* ctx = Ctx(p);
    if (!ctx || !(ctx->flState & NVSPL_STARTED)) return FALSE;
    // The result of NVProcStartPage is not passed on.
    NVProcStartPage(ctx);
    return TRUE;
}

BOOL DrvSplEndPage(LPVOID p) {
    NVSPLCTX* ctx = Ctx(p);
    if (!ctx || !(ctx->flState & NVSPL_STARTED)) return FALSE;
    NVProcEndPage(ctx);
    // Counted after NVProcEndPage, so its modulo test sees the page that just ended.
    ctx->cPages += 1;
    return TRUE;
}

// Puts in target the path to print a stamp from: a local source is copied as a path and 0
// returned; a source on a remote drive is copied to a temp file and 1 returned. 1 means target
// names a copy to delete later.
int _MakeTempFile(LPCSTR source, LPSTR target) {
    target[0] = '\0';
    if (!source || !source[0]) return 0;
    // The drive root is built from the first two characters, e.g. "C:\" for a path starting "C:".
    char root[4] = {source[0], source[1] ? source[1] : '\0', '\\', '\0'};
    if (GetDriveTypeA(root) != DRIVE_REMOTE) {
        lstrcpynA(target, source, MAX_PATH);
        return 0;
    }
    char temp[MAX_PATH];
    DWORD n = GetTempPathA(MAX_PATH, temp);
    if (n == 0 || n >= MAX_PATH || GetTempFileNameA(temp, "JPN", 0, target) == 0) {
        target[0] = '\0';
        return 0;
    }
    // The copy overwrites the empty file GetTempFileNameA created; on failure that file is deleted
    // and target emptied.
    if (!CopyFileA(source, target, FALSE)) {
        DeleteFileA(target);
        target[0] = '\0';
        return 0;
    }
    return 1;
}

// A second call finds the stamp flag cleared and the handle null, so it closes nothing again.
BOOL NVProcEndDoc(NVSPLCTX* ctx) {
    NVStampEndBitmap(ctx);
    NVOvlEndJob(ctx);
    if (ctx->wStampFlags & NVSPL_STAMP_TEMPCOPY) {
        DeleteFileA(ctx->szStampFile);
        ctx->wStampFlags &= static_cast<WORD>(~NVSPL_STAMP_TEMPCOPY);
    }
    // The page-buffer file was reserved at job start; an unused or
    // unreplayed one must not stay behind in the temp folder.
    if (ctx->hPageFile) {
        CloseHandle(ctx->hPageFile);
        ctx->hPageFile = nullptr;
    }
    // The page file is deleted whether it was replayed or never used.
    if (ctx->szPageFile[0]) DeleteFileA(ctx->szPageFile);
    ctx->bPageFileReserved = FALSE;
    return TRUE;
}

void DrvSplEndDoc(LPVOID p) {
    NVSPLCTX* ctx = Ctx(p);
    if (!ctx || !(ctx->flState & NVSPL_STARTED)) return;
    NVProcEndDoc(ctx);
    // ENDED keeps DrvSplClose from running the end-of-job cleanup again.
    ctx->flState |= NVSPL_ENDED;
    ctx->bFormInline = 0;
}

BOOL NVProcAbort(NVSPLCTX* ctx) {
    // Everything the job left in the temp folder goes now; the context stays
    // for DrvSplClose, which then has nothing more to delete.
    NVProcEndDoc(ctx);
    return TRUE;
}

BOOL DrvSplAbort(LPVOID p) {
    NVSPLCTX* ctx = Ctx(p);
    if (!ctx) return FALSE;
    BOOL r = NVProcAbort(ctx);
    // ABORTED is set after the cleanup, so DrvSplClose skips it.
    ctx->flState |= NVSPL_ABORTED;
    return r;
}

void DrvSplClose(LPVOID p) {
    NVSPLCTX* ctx = Ctx(p);
    if (!ctx) return;
    // A job that never ended leaves no open file and no temporary copy.
    if (!(ctx->flState & (NVSPL_ENDED | NVSPL_ABORTED))) NVProcEndDoc(ctx);
    NVStampEndBitmap(ctx);
    NVOverlayForgetPaperName(ctx->szFormInPaper);
    NVOverlayForgetPaperName(ctx->szFormOutPaper);
    // Zeroing the tag makes Ctx reject this handle from here on.
    std::memset(ctx->tag, 0, 4);
    GlobalFree(ctx);
}
