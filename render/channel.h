// The output channel: every byte the rendering side produces leaves through
// it, collected in blocks of at most 1024 bytes whose first byte tells the
// spool side what the block is.
#pragma once
#include <windows.h>

#define NV_BLOCK_SIZE 1024
#define NV_UMD_MAX_DATA (NV_BLOCK_SIZE - 9)

// Block types (the block's first byte).
#define NV_BLOCK_PRINTER 1  // printer data, passed on to the printer
#define NV_BLOCK_UMD 2      // in-band command for the spool side
#define NV_BLOCK_DEBUG 3    // debug text for the spool side's debug file

// The spool side's write entry (DrvSplWritePrinter); a channel may be given
// another sink, which is how the benchmark discards its output.
typedef BOOL (*PFN_NVSPLWRITE)(LPVOID pSplCtx, LPVOID pBlock, DWORD cb, LPDWORD pcbWritten);

struct NVCHNL {
    HANDLE hPrinter;
    LONG lJobId;            // -1: no job open, or the channel broke
    char szDocName[256];
    DWORD cPages;           // pages started in the job
    DWORD cb;               // bytes in ajBlock, type byte included
    BYTE ajBlock[NV_BLOCK_SIZE];
    WORD wType;             // type of the block the next flush opens
    WORD wEncodeWanted;     // encoded vector mode the next bytes need
    WORD wEncodeSent;       // encoded vector mode the printer is in
    LPVOID pSplCtx;         // spool-side job context
    PFN_NVSPLWRITE pfnWrite;
};

// State of a channel with no job: printer handle kept, spool side named.
void NVInitChnl(NVCHNL* ch, HANDLE hPrinter);
// Starts the job's first block: an empty block of the current type.
void NVStartBlockChnl(NVCHNL* ch);

void NVSetTypeChnl(NVCHNL* ch, WORD type);
void NVFlushChnl(NVCHNL* ch);
void NVWriteBYTEChnl(NVCHNL* ch, const void* bytes, DWORD count);
void NVWriteCharChnl(NVCHNL* ch, BYTE c);
void NVWriteStrChnl(NVCHNL* ch, LPCSTR s);
// One in-band command as a block of its own. FALSE when the data do not fit
// one block or the channel is broken.
BOOL NVSendUMDCommand(NVCHNL* ch, DWORD group, DWORD code);
BOOL NVSendUMDData(NVCHNL* ch, DWORD group, DWORD code, const void* data, DWORD size);

// Brings the printer's encoded vector mode in line with the wanted one.
void NVEncodeSwitch(NVCHNL* ch);
