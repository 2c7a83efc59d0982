// The spool side of the graphics library: receives every channel block of a
// job, routes printer data (printer, page-buffer file, form file), appends
// debug text to the debug file and executes the in-band commands.
#pragma once
#include <windows.h>

#define NV_SPL_TAG "GSRD"

// The raw printer write the spool side uses for everything that reaches the
// printer; the spooler's WritePrinter unless another is set.
typedef BOOL (*PFN_NVWRITEPRINTER)(HANDLE hPrinter, LPVOID pBuf, DWORD cbBuf, LPDWORD pcWritten);
void NVSplSetPrinterWriter(PFN_NVWRITEPRINTER pfn);
PFN_NVWRITEPRINTER NVSplGetPrinterWriter();

// flState
#define NVSPL_STARTED 0x1
#define NVSPL_ENDED 0x2
#define NVSPL_ABORTED 0x4

// Form flags
#define NVSPL_FORM_CREATING 0x0001
#define NVSPL_FORM_TEMPCOPY 0x8000
// Stamp flags
#define NVSPL_STAMP_CAPTURE 0x0001
#define NVSPL_STAMP_LOADED 0x0002
#define NVSPL_STAMP_WARNED 0x4000  // the job was told its stamp file is refused
#define NVSPL_STAMP_TEMPCOPY 0x8000

struct NVSPLCTX {
    char tag[4];
    HANDLE hPrinter;
    DWORD dwJobId;
    DWORD flState;
    DWORD cPages;  // pages ended in the job
    // bitmap stamp settings (UMD 250)
    LONG lStampPrintable[2];
    WORD wStampXRes, wStampYRes;
    LONG lStampZoom[2];
    BYTE StampColorAdjust[24];
    WORD wStampMethod, wStampCompression;
    // booklet page buffering
    DWORD flBooklet;
    DWORD dwBookletCode;
    DWORD flCapture;
    char szTempDir[MAX_PATH];
    char szPageFile[MAX_PATH];
    HANDLE hPageFile;
    BOOL bPageFileReserved;  // szPageFile names a file this job made
    // form overlay (UMD 150)
    WORD wFormFlags;
    DWORD dwFormNumber;
    char szFormFile[MAX_PATH];
    BYTE FormPageInfo[56];
    char szFormInPaper[50];
    char szFormOutPaper[50];
    WORD wFormFileType;
    HANDLE hFormFile;
    DWORD bFormWriting;
    DWORD bFormInline;
    // mailbox (UMD 200)
    DWORD dwMailboxMask;
    DWORD dwMailbox;
    SHORT sFirstBin;
    SHORT sLastBin;
    // stamp state
    WORD wStampFlags;
    BYTE StampMark[286];
    char szStampFile[MAX_PATH];
    struct NVStampJob* pStampJob;  // the page's decoded stamp bitmap (258 to 259)
    // where raw printer writes go
    PFN_NVWRITEPRINTER pfnWritePrinter;
    BOOL bFailed;  // a command's own printer output failed: the job fails
};

// What one build of the spool side does its own way; chosen once, when the
// library is loaded (NVSplSetVariant). The NT 3.51 build (gfx351's in-process
// spool side) is the default; spl40 sets the NT 4.0 one.
struct NVSPLVARIANT {
    LPCSTR pszJobInfoOs;    // the job information's OS attribute line piece
    BOOL bJobInfoDocument;  // the job information names the document
    // The bins of the mailbox lines. NT 3.51: the job mask of UMD 200/202;
    // NT 4.0: the user's own mailbox values of the printer, else the default
    // mask of UMD 200/201.
    DWORD (*pfnMailboxMask)(const NVSPLCTX* ctx);
    // Bitmap stamps: NT 3.51 knows only the grey raster; NT 4.0 halftones
    // through a printer DC unless the job asked for the grey raster (UMD
    // 250/257).
    BOOL bStampHalftone;
};
extern const NVSPLVARIANT kNVSplNT351;
void NVSplSetVariant(const NVSPLVARIANT* v);
const NVSPLVARIANT& NVSplVariant();

LPVOID DrvSplStartDoc(HANDLE hPrinter, DWORD jobId);
BOOL DrvSplStartPage(LPVOID ctx);
BOOL DrvSplWritePrinter(LPVOID ctx, LPVOID block, DWORD cb, LPDWORD pcbWritten);
BOOL DrvSplEndPage(LPVOID ctx);
void DrvSplEndDoc(LPVOID ctx);
void DrvSplClose(LPVOID ctx);
// Abort of the job between DrvSplStartDoc and DrvSplClose: the page-buffer
// file and every temporary copy of the job go at once.
BOOL DrvSplAbort(LPVOID ctx);
BOOL NVProcAbort(NVSPLCTX* ctx);

LONG NVKernelCommandFilter(NVSPLCTX* ctx, const BYTE* block, DWORD cb);

// Raw printer write of the spool side's own output (mailbox lines, job
// information): all of it or FALSE.
BOOL NVSplWriteRaw(NVSPLCTX* ctx, const void* bytes, DWORD cb);
// Copies a NUL-terminated string of a command's data into a field; FALSE
// when the string does not end inside the data or does not fit the field.
BOOL NVSplTakeString(char* dst, DWORD cap, const BYTE* data, DWORD cb);
BOOL _OutPut(NVSPLCTX* ctx, const BYTE* bytes, DWORD cb, LPDWORD pcbWritten);
BOOL _OutDebug(const BYTE* bytes, DWORD cb);
BOOL _DumpTempFile(NVSPLCTX* ctx);
int _MakeTempFile(LPCSTR source, LPSTR target);
BOOL NVProcStartDoc(NVSPLCTX* ctx);
BOOL NVProcEndDoc(NVSPLCTX* ctx);
BOOL NVProcStartPage(NVSPLCTX* ctx);
BOOL NVProcEndPage(NVSPLCTX* ctx);

// Mailbox selection lines (UMD 200/203 and 200/206).
int NVMBoxPrint(NVSPLCTX* ctx, LPCSTR tmpl);
int NVKWLMBoxPrint(NVSPLCTX* ctx, LPCSTR tmpl);
// Job-information lines (UMD 300).
int NVJobInfoPrint(NVSPLCTX* ctx);
