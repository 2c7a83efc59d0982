// Form overlays on the spool side: the form file of a form being created,
// and form files copied to the printer, registered once or at every page.
#include <cstring>
#include "common/overlay.h"
#include "overlay.h"

// The spool side's own form commands (GS is 0x1D).
const char GSU_FormStart[] = "\x1d" "0bmM";
const char GSU_FormEnd[] = "\x1d" "emM";
const char GSU_FormExec[] = "\x1d" "0;0smM";

namespace {

// Form files are copied to the printer in reads of this many bytes.
constexpr DWORD kFormBuffer = 1024;

bool Open(HANDLE h) { return h && h != INVALID_HANDLE_VALUE; }

DWORD ReadU32(const BYTE* p) {
    // The top byte is widened to DWORD before the 24-bit shift so it cannot land in the sign bit
    // of an int.
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<DWORD>(p[3]) << 24);
}

// Only a path marked as a temporary copy is deleted, so a user's own form file is never removed.
// The flag is cleared either way.
void DropTempCopy(NVSPLCTX* ctx) {
    if (ctx->wFormFlags & NVSPL_FORM_TEMPCOPY) {
        DeleteFileA(ctx->szFormFile);
        ctx->szFormFile[0] = '\0';
    }
    ctx->wFormFlags &= static_cast<WORD>(~NVSPL_FORM_TEMPCOPY);
}

void ReportError(NVSPLCTX* ctx) {
    NVCallErrorForm(ctx->hPrinter, static_cast<LONG>(ctx->dwFormNumber), ctx->szFormFile);
}

// A string that NVSplTakeString refuses gives 0 and leaves the current path alone. The same
// non-copied path again costs nothing. Otherwise the old copy goes, and the flag is set only when
// _MakeTempFile reports a copy. The file type comes from the path asked for, not from the copy.
LONG FormPath(NVSPLCTX* ctx, const BYTE* data, DWORD cb) {
    char path[MAX_PATH];
    if (!NVSplTakeString(path, sizeof path, data, cb)) return 0;
    if (!(ctx->wFormFlags & NVSPL_FORM_TEMPCOPY) && std::strcmp(path, ctx->szFormFile) == 0) return 1;
    // A copy made for an earlier path is not needed any more.
    DropTempCopy(ctx);
    if (_MakeTempFile(path, ctx->szFormFile)) ctx->wFormFlags |= NVSPL_FORM_TEMPCOPY;
    ctx->wFormFileType = static_cast<WORD>(NVFormGetFileType(path));
    return 1;
}

}  // namespace

LONG NVOvlFormCommand(NVSPLCTX* ctx, DWORD code, const BYTE* data, DWORD cb) {
    NVOverlayPageInfo* info = reinterpret_cast<NVOverlayPageInfo*>(ctx->FormPageInfo);
    // 151 needs exactly 4 bytes and 153 exactly the size of FormPageInfo. After the copy, the
    // paper names are pointed at the context's own strings. 155 and 156 set the creating flag, 157
    // and 158 clear it, and an unknown code gives 0.
    switch (code) {
    case 151:
        if (cb != 4) return 0;
        ctx->dwFormNumber = ReadU32(data);
        return 1;
    case 152:
        return FormPath(ctx, data, cb);
    case 153:
        if (cb != sizeof ctx->FormPageInfo) return 0;
        std::memcpy(ctx->FormPageInfo, data, cb);
        NVOverlaySetPaperName(info->DocPaper, ctx->szFormInPaper);
        NVOverlaySetPaperName(info->OutPaper, ctx->szFormOutPaper);
        return 1;
    case 154:
        ctx->bFormInline = 1;
        return 1;
    case 155:
        ctx->wFormFlags |= NVSPL_FORM_CREATING;
        NVOvlCreateStart(ctx);
        return 1;
    case 156:
        ctx->wFormFlags |= NVSPL_FORM_CREATING;
        NVOvlCreateEnd(ctx);
        return 1;
    case 157:
        ctx->wFormFlags &= static_cast<WORD>(~NVSPL_FORM_CREATING);
        NVOvlPrintRegist(ctx);
        return 1;
    case 158:
        ctx->wFormFlags &= static_cast<WORD>(~NVSPL_FORM_CREATING);
        NVOvlPrintExec(ctx);
        return 1;
    case 159:
        return NVSplTakeString(ctx->szFormInPaper, sizeof ctx->szFormInPaper, data, cb) ? 1 : 0;
    case 160:
        return NVSplTakeString(ctx->szFormOutPaper, sizeof ctx->szFormOutPaper, data, cb) ? 1 : 0;
    default:
        return 0;
    }
}

// A form file that is already open is kept, not opened a second time. The path is stored even on
// failure so the error report can name it. Kind 1 is created empty, kind 2 is opened as it stands
// and positioned at its commands, and bFormWriting is set only once the file is open.
LONG NVOvlCreateStart(NVSPLCTX* ctx) {
    if (Open(ctx->hFormFile)) return 1;
    ctx->hFormFile = nullptr;
    ctx->bFormWriting = 0;
    // The engine names the new form's file; a local copy of another form is
    // not wanted any more.
    DropTempCopy(ctx);
    char path[MAX_PATH] = {};
    auto* info = reinterpret_cast<NVOverlayPageInfo*>(ctx->FormPageInfo);
    const int kind = NVCallGetOverlayForm(ctx->hPrinter, info, "", static_cast<LONG>(ctx->dwFormNumber), path,
                                          sizeof path) == 1
                         ? NVFormGetFileType(path)
                         : 0;
    std::memcpy(ctx->szFormFile, path, sizeof path);
    if (kind != 1 && kind != 2) {
        ReportError(ctx);
        return 0;
    }
    HANDLE h = CreateFileA(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, kind == 1 ? CREATE_ALWAYS : OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        ReportError(ctx);
        return 0;
    }
    ctx->wFormFileType = static_cast<WORD>(kind);
    ctx->hFormFile = h;
    _MoveToCommand(h, ctx->wFormFileType);
    ctx->bFormWriting = 1;
    return 1;
}

LONG NVOvlCreateEnd(NVSPLCTX* ctx) {
    if (Open(ctx->hFormFile)) CloseHandle(ctx->hFormFile);
    ctx->hFormFile = nullptr;
    ctx->bFormWriting = 0;
    return 1;
}

// Inline forms are not registered. PrintExec sends them whole at each page instead.
LONG NVOvlPrintRegist(NVSPLCTX* ctx) {
    if (ctx->bFormInline) return 1;
    _WriteFormFile(ctx, 1);
    return 1;
}

LONG NVOvlPrintExec(NVSPLCTX* ctx) {
    if (ctx->bFormInline) {
        _WriteFormFile(ctx, 0);
        return 1;
    }
    // A failed write fails the whole job, but the command still counts as handled.
    if (!NVSplWriteRaw(ctx, GSU_FormExec, sizeof GSU_FormExec - 1)) ctx->bFailed = TRUE;
    return 1;
}

BOOL _MoveToCommand(HANDLE file, WORD kind) {
    // Kind 1 is copied from byte 0. For kind 2, the first 4 bytes give the offset of the commands,
    // so U32(8)+"JUNK" skips to byte 8 and an offset of 0 copies the header too. An unreadable
    // header also gives 0, and other kinds leave the position alone.
    if (kind == 1) return SetFilePointer(file, 0, nullptr, FILE_BEGIN) != INVALID_SET_FILE_POINTER;
    if (kind != 2) return TRUE;
    BYTE head[4];
    DWORD got = 0;
    DWORD offset = 0;
    if (ReadFile(file, head, 4, &got, nullptr) && got == 4) offset = ReadU32(head);
    LONG high = 0;  // offsets up to 4 GB: one past the end copies nothing
    // INVALID_SET_FILE_POINTER can also be a real low offset when a high part is passed. Clearing
    // the last error first lets GetLastError tell the two apart.
    SetLastError(NO_ERROR);
    return SetFilePointer(file, static_cast<LONG>(offset), &high, FILE_BEGIN) != INVALID_SET_FILE_POINTER ||
           GetLastError() == NO_ERROR;
}

// Gives FALSE only when the file cannot be opened or the buffer cannot be allocated. A broken
// write sets bFailed but still gives TRUE. reg 1 wraps the copy in the start and end commands, and
// the loop ends at end of file (0 bytes read) or on a read error.
BOOL _WriteFormFile(NVSPLCTX* ctx, LONG reg) {
    HANDLE h = CreateFileA(ctx->szFormFile, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                           FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (h == INVALID_HANDLE_VALUE) return FALSE;
    BYTE* buf = static_cast<BYTE*>(GlobalAlloc(GPTR, kFormBuffer));
    if (!buf) {
        CloseHandle(h);
        return FALSE;
    }
    _MoveToCommand(h, ctx->wFormFileType);
    bool ok = !reg || NVSplWriteRaw(ctx, GSU_FormStart, sizeof GSU_FormStart - 1);
    for (DWORD got = 0; ok && ReadFile(h, buf, kFormBuffer, &got, nullptr) && got > 0;)
        ok = NVSplWriteRaw(ctx, buf, got) != FALSE;
    if (ok && reg) ok = NVSplWriteRaw(ctx, GSU_FormEnd, sizeof GSU_FormEnd - 1) != FALSE;
    // The printer output of the job broke: the job fails.
    if (!ok) ctx->bFailed = TRUE;
    GlobalFree(buf);
    CloseHandle(h);
    return TRUE;
}

// The path and type are cleared after the copy is deleted, so a later job starts with no form.
void NVOvlEndJob(NVSPLCTX* ctx) {
    NVOvlCreateEnd(ctx);
    DropTempCopy(ctx);
    ctx->szFormFile[0] = '\0';
    ctx->wFormFileType = 0;
}
