#include "channel.h"
#include <cstring>
#include "format.h"
#include "sysseam_render.h"
#include "templates.h"

void NVInitChnl(NVCHNL* ch, HANDLE hPrinter) {
    ch->hPrinter = hPrinter;
    ch->lJobId = -1;
    ch->cPages = 0;
    ch->cb = 0;
    ch->wType = NV_BLOCK_PRINTER;
    ch->wEncodeWanted = 0;
    ch->wEncodeSent = 0;
    NVSysChnlInit(ch);
}

void NVStartBlockChnl(NVCHNL* ch) {
    // Every block carries its type, the job's first one too: untyped data
    // that happened to start with 2 or 3 would be taken as a command or as
    // debug text by the spool side.
    ch->ajBlock[0] = LOBYTE(ch->wType);
    ch->cb = 1;
}

void NVSetTypeChnl(NVCHNL* ch, WORD type) { ch->wType = type; }

static inline void AlignEncoding(NVCHNL* ch) {
    if (ch->wEncodeWanted != ch->wEncodeSent) NVEncodeSwitch(ch);
}

void NVEncodeSwitch(NVCHNL* ch) {
    ch->wEncodeSent = ch->wEncodeWanted;
    if (ch->wEncodeWanted == 0)
        NVWriteCharChnl(ch, 0xF0);
    else
        NVPrintChnl(ch, GS_ecE, 1, 1);
}

void NVFlushChnl(NVCHNL* ch) {
    if (ch->lJobId == -1) {
        NVStartBlockChnl(ch);
        return;
    }
    while (ch->lJobId >= 0 && ch->cb > 0) {
        DWORD written = 0;
        if (!ch->pfnWrite || !ch->pfnWrite(ch->pSplCtx, ch->ajBlock, ch->cb, &written)) {
            ch->lJobId = -1;  // broken for the rest of the job
            break;
        }
        if (written >= ch->cb) break;
        // Part of the block was taken. Resend only the rest, behind the
        // block's type byte again; a write that took nothing beyond the type
        // byte would repeat for ever, so that block is dropped.
        if (written <= 1) break;
        DWORD rest = ch->cb - written;
        std::memmove(ch->ajBlock + 1, ch->ajBlock + written, rest);
        ch->cb = rest + 1;
    }
    NVStartBlockChnl(ch);
}

void NVWriteBYTEChnl(NVCHNL* ch, const void* bytes, DWORD count) {
    AlignEncoding(ch);
    const BYTE* p = static_cast<const BYTE*>(bytes);
    while (count > 0) {
        if (ch->cb >= NV_BLOCK_SIZE) NVFlushChnl(ch);
        DWORD room = NV_BLOCK_SIZE - ch->cb;
        DWORD n = count < room ? count : room;
        std::memcpy(ch->ajBlock + ch->cb, p, n);
        ch->cb += n;
        p += n;
        count -= n;
    }
}

void NVWriteCharChnl(NVCHNL* ch, BYTE c) { NVWriteBYTEChnl(ch, &c, 1); }

void NVWriteStrChnl(NVCHNL* ch, LPCSTR s) {
    DWORD n = s ? static_cast<WORD>(std::strlen(s)) : 0;
    NVWriteBYTEChnl(ch, s, n);
}

BOOL NVSendUMDCommand(NVCHNL* ch, DWORD group, DWORD code) { return NVSendUMDData(ch, group, code, nullptr, 0); }

BOOL NVSendUMDData(NVCHNL* ch, DWORD group, DWORD code, const void* data, DWORD size) {
    // A longer payload would run into a second block that carries no group
    // and code, which the spool side would misread.
    if (size > NV_UMD_MAX_DATA || (size && !data)) return FALSE;
    AlignEncoding(ch);
    NVSetTypeChnl(ch, NV_BLOCK_UMD);
    NVFlushChnl(ch);
    BYTE head[8];
    for (int i = 0; i < 4; i++) {
        head[i] = static_cast<BYTE>(group >> (8 * i));
        head[4 + i] = static_cast<BYTE>(code >> (8 * i));
    }
    NVWriteBYTEChnl(ch, head, 8);
    if (size) NVWriteBYTEChnl(ch, data, size);
    NVSetTypeChnl(ch, NV_BLOCK_PRINTER);
    NVFlushChnl(ch);
    return ch->lJobId >= 0;
}
