// The link to the outside form-overlay engine: the 56-byte page-info record
// that describes the current page to the engine, the calls that load the
// engine for one export each, and the file-type test of form files.
#pragma once
#include <windows.h>
#include "delvo/handles.h"
#include "devmode.h"
#include "resources.h"

#define NV_OVERLAY_NAME_SIZE 50

#pragma pack(push, 1)
// One paper of the page: sizes in 0.1 mm and the 32-bit address of its ANSI
// name (a 50-byte buffer).
struct NVOverlayPaper {
    WORD Width;
    WORD Length;
    WORD PrintWidth;
    WORD PrintLength;
    WORD PaperId;           // 256 for a user size or a paper the paper table lacks
    WORD Reserved14;
    DWORD NameAddress;
};

struct NVOverlayPageInfo {
    WORD Orientation;       // 1 portrait, 2 landscape
    WORD Reserved2;
    NVOverlayPaper DocPaper;    // 4; name address at 16
    WORD LayoutMode;        // 2 two pages per sheet, 4 four, 0 none
    WORD Reserved22;
    WORD Zoom;              // percent
    WORD Reserved26;
    NVOverlayPaper OutPaper;    // 28; name address at 40
    WORD Resolution;        // dpi
    WORD Const46;           // 2
    WORD Const48;           // 2
    WORD FuncLevel;
    WORD ModelId;
    WORD Flags;             // 3 bit-image mode; plus 0x20 TGX, else 0x10
};
#pragma pack(pop)

static_assert(sizeof(NVOverlayPaper) == 16 && offsetof(NVOverlayPaper, PaperId) == 8 &&
              offsetof(NVOverlayPaper, NameAddress) == 12);
static_assert(sizeof(NVOverlayPageInfo) == 56 && offsetof(NVOverlayPageInfo, DocPaper) == 4 &&
              offsetof(NVOverlayPageInfo, DocPaper.NameAddress) == 16 && offsetof(NVOverlayPageInfo, LayoutMode) == 20 &&
              offsetof(NVOverlayPageInfo, Zoom) == 24 && offsetof(NVOverlayPageInfo, OutPaper) == 28 &&
              offsetof(NVOverlayPageInfo, OutPaper.NameAddress) == 40 && offsetof(NVOverlayPageInfo, Resolution) == 44 &&
              offsetof(NVOverlayPageInfo, FuncLevel) == 50 && offsetof(NVOverlayPageInfo, ModelId) == 52 &&
              offsetof(NVOverlayPageInfo, Flags) == 54);

// The paper's name as the record points to it. The field is 32 bits wide in
// every build, so it holds the platform's 32-bit number for the buffer;
// whoever frees a buffer it named forgets it first.
inline LPSTR NVOverlayPaperName(const NVOverlayPaper& p) { return static_cast<LPSTR>(delvo::DwordToAddress(p.NameAddress)); }
inline void NVOverlaySetPaperName(NVOverlayPaper& p, LPSTR name) { p.NameAddress = delvo::AddressToDword(name); }
inline void NVOverlayForgetPaperName(LPSTR name) { delvo::ReleaseAddressDword(name); }

// A new page-info record for the devmode (with its two name buffers), or
// none when memory runs out or a paper cannot be described.
NVOverlayPageInfo* NVFormCreatePInfo(HMODULE module, const NVModelInfo* model, const DEVMODEW* dm);
void NVFormDeletePInfo(NVOverlayPageInfo* info);
// Fills one paper block from the paper table; its name buffer must be set.
BOOL NVFormSetPaper(HMODULE module, const NVModelInfo* model, WORD paperId, DWORD nameSize, NVOverlayPaper* paper);
// 1 for ".OVC" (commands from byte 0), 2 for ".OVP" (u32 offset of the
// commands first), else 0; the extension compared without regard to case.
int NVFormGetFileType(LPCSTR path);

// Loads a library from the printer-driver directory of the printer's server;
// a value below 33 is a failure.
HMODULE _LoadDLL(HANDLE printer, LPCWSTR fileName);
void _FreeDLL(HMODULE module);

// Asks the engine for the path of a form's file. The path is copied into
// out (outSize bytes) only when it fits; 1 = written. 0 when the engine or
// its export is missing or the path does not fit.
int NVCallGetOverlayForm(HANDLE printer, NVOverlayPageInfo* info, LPCSTR callerName, LONG formNumber, LPSTR out,
                         DWORD outSize);
// Lets the engine report that a form's file could not be used.
int NVCallErrorForm(HANDLE printer, LONG formNumber, LPCSTR path);

// The engine's exports.
typedef int (*NVGetOverlayFormProc)(NVOverlayPageInfo* info, LPCSTR callerName, LONG formNumber, LPSTR path);
typedef int (*NVErrorFormProc)(LONG formNumber, LPCSTR path);
// 0 = no form; else bits 0-1 the placement (1 after the page's drawing,
// 2 before it), bits 8-15 and 16-31 two values the caller keeps.
typedef int (*NVSearchFormProc)(NVOverlayPageInfo* info, WORD formKey, const WORD* formClasses, LONG formId,
                                WORD* outValue, LPSTR fileName);
// 1 = the setting was accepted and the 11 values of `out` written, the form
// number first: callers pass room for all 11.
#define NV_SETDEVOVERLAY_OUT_COUNT 11
typedef int (*NVSetDevOverlayProc)(NVOverlayPageInfo* info, WORD classCount, const WORD* classes, WORD kind,
                                   WORD selectionMode, LPCSTR name, LONG formNumber, DWORD value4, DWORD zero1,
                                   DWORD zero2, LONG* out);

// The overlay form file of a devmode: the spool side keeps it in 260
// characters, so a longer path is refused (0) and nothing is written.
#define NV_OVERLAY_FILE_MAX 260
BOOL NVSetOverlayFile(NVPrivate* p, LPCSTR path);
// Copies the stored path into out when it fits in outSize bytes.
BOOL NVGetOverlayFile(const NVPrivate* p, LPSTR out, DWORD outSize);
