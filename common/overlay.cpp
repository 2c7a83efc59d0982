/*
 * Builds the page-info record that the form-overlay engine reads, and calls the engine's exports.
 * NVFormCreatePInfo fills the document paper from the devmode and the output paper from the zoom
 * setting. Each goes through NVFormSetPaper and, for a user size, through setUserSizes.
 * NVFormDeletePInfo undoes this, forgetting each name's 32-bit address before it frees the buffer.
 * Each engine call loads the library with _LoadDLL, looks up one export, calls it and frees the
 * library again, so no engine handle outlives a call.
 */
#include "overlay.h"
#include "common/sysseam.h"
#include <cstring>
#include <initializer_list>
#include "formbase.h"
#include "helpers.h"
#include "win/spool.h"

namespace {

// Converts margins in dots to 0.1 mm at 254 per inch: 50 + 50 dots at 600 dpi give 100 * 254 / 600
// = 42. A resolution of 0 gives 0 instead of dividing by zero.
DWORD marginSum(WORD a, WORD b, WORD dpi) { return dpi ? ((DWORD)a + b) * 254 / dpi : 0; }

// Sizes of a user-defined paper: given in the custom unit, kept in 0.1 mm;
// the printable sizes leave out the model's margins.
void setUserSizes(NVOverlayPaper& paper, const NVModelInfo* m, DWORD unit, WORD width, WORD length) {
    // Unit 0 sizes pass through Convertmminch before they are stored; any other unit is stored as
    // given.
    if (unit == 0) {
        width = Convertmminch(width, 0);
        length = Convertmminch(length, 0);
    }
    paper.Width = width;
    paper.Length = length;
    const DWORD mx = marginSum(m->wMarginLeft, m->wMarginRight, m->wResX);
    const DWORD my = marginSum(m->wMarginTop, m->wMarginBottom, m->wResY);
    // Margins wider than the paper clamp the printable size at 0 instead of wrapping the unsigned
    // subtraction.
    paper.PrintWidth = (WORD)(width > mx ? width - mx : 0);
    paper.PrintLength = (WORD)(length > my ? length - my : 0);
}

}  // namespace

BOOL NVFormSetPaper(HMODULE module, const NVModelInfo* m, WORD paperId, DWORD nameSize, NVOverlayPaper* paper) {
    // The name buffer must already be attached and nameSize must be nonzero, since the name is
    // written through it with at most nameSize - 1 characters.
    if (!m || !paper || !paper->NameAddress || nameSize == 0)
        return FALSE;
    NVPaperTableHeader* table = (NVPaperTableHeader*)NVGetResource(module, NV_PAPERTABLE_ID, NV_RT_PAPERTABLE);
    if (!table)
        return FALSE;
    WORD w = 0, l = 0;
    DWORD dotsW = 0, dotsL = 0;
    const NVPaperTableRow* row = NVFindPaper(table, paperId);
    // Each axis at its own resolution, and back to 0.1 mm with it.
    if (row && m->wResX && m->wResY && NVGetPaperMMSize(paperId, table, &w, &l) &&
        NVGetPaperImageSize(paperId, table, &dotsW, nullptr, m->wResX) &&
        NVGetPaperImageSize(paperId, table, nullptr, &dotsL, m->wResY)) {
        paper->Width = w;
        paper->Length = l;
        // Dots at each axis's resolution go back to 0.1 mm: 4760 dots at 600 dpi give 4760 * 254 /
        // 600 = 2015.
        paper->PrintWidth = (WORD)(dotsW * 254 / m->wResX);
        paper->PrintLength = (WORD)(dotsL * 254 / m->wResY);
        paper->PaperId = paperId;
    } else {
        // A paper the table lacks, a zero resolution or a failed size lookup all fall back to a
        // user paper with zero sizes. Clearing row makes the name the user-defined-size string.
        paper->Width = paper->Length = paper->PrintWidth = paper->PrintLength = 0;
        paper->PaperId = NV_FORM_USER;
        row = nullptr;
    }
    // row points into table, so its string id is taken before the table is freed.
    const WORD stringId = row ? row->wStringID : (WORD)NV_STR_USER_DEFINED_SIZE;
    NVSysFree(table);

    WCHAR name[64] = {};
    // Strings come from the English set when the language is not supported. A failure from here on
    // returns FALSE after the sizes and id have already been written.
    if (NVLoadString(module, stringId, name, 64, !NVLangIsSupport()) <= 0)
        return FALSE;
    LPSTR ansi = NVUnicodeToMultibyte(name);
    if (!ansi)
        return FALSE;
    LPSTR out = NVOverlayPaperName(*paper);
    // Zeroing the whole buffer and copying at most nameSize - 1 bytes keeps the name terminated
    // even when it is cut short.
    std::memset(out, 0, nameSize);
    std::strncpy(out, ansi, nameSize - 1);
    NVSysFree(ansi);
    return TRUE;
}

void NVFormDeletePInfo(NVOverlayPageInfo* info) {
    if (!info)
        return;
    // A record from a failed creation may lack either name, so only the names present are handled.
    // Each is forgotten before it is freed, as the header requires of whoever frees a named
    // buffer.
    for (NVOverlayPaper* paper : {&info->DocPaper, &info->OutPaper}) {
        if (LPSTR name = NVOverlayPaperName(*paper)) {
            NVOverlayForgetPaperName(name);
            NVSysFree(name);
        }
    }
    NVSysFree(info);
}

NVOverlayPageInfo* NVFormCreatePInfo(HMODULE module, const NVModelInfo* m, const DEVMODEW* dm) {
    if (!m || !dm)
        return nullptr;
    NVOverlayPageInfo* info = (NVOverlayPageInfo*)NVSysAlloc(sizeof(NVOverlayPageInfo));
    if (!info)
        return nullptr;
    LPSTR docName = (LPSTR)NVSysAlloc(NV_OVERLAY_NAME_SIZE);
    LPSTR outName = (LPSTR)NVSysAlloc(NV_OVERLAY_NAME_SIZE);
    // Both names are attached before the allocation test, so the one cleanup call can release
    // whichever allocation succeeded.
    NVOverlaySetPaperName(info->DocPaper, docName);
    NVOverlaySetPaperName(info->OutPaper, outName);
    if (!docName || !outName) {
        NVFormDeletePInfo(info);
        return nullptr;
    }
    const NVPrivate* p = NVPriv(dm);
    // Every orientation other than portrait is sent as 2.
    info->Orientation = dm->dmOrientation == DMORIENT_PORTRAIT ? 1 : 2;

    const WORD docPaper = (WORD)dm->dmPaperSize;
    if (!NVFormSetPaper(module, m, docPaper, NV_OVERLAY_NAME_SIZE, &info->DocPaper)) {
        NVFormDeletePInfo(info);
        return nullptr;
    }
    // A user size takes its sizes from the devmode's dmPaperWidth and dmPaperLength, replacing the
    // zeroes NVFormSetPaper left.
    if (docPaper == NV_FORM_USER)
        setUserSizes(info->DocPaper, m, p->CustomUnit, (WORD)dm->dmPaperWidth, (WORD)dm->dmPaperLength);

    // Layout kinds 1 and 2 both give two pages per sheet and kind 3 gives four; other kinds assign
    // no layout mode here.
    if ((p->LayoutFlags & NVLAYOUT_NUP) && (p->NupKind == 1 || p->NupKind == 2))
        info->LayoutMode = 2;
    else if ((p->LayoutFlags & NVLAYOUT_NUP) && p->NupKind == 3)
        info->LayoutMode = 4;
    const bool zoom = (p->OptionFlags & NVOPT_ZOOMPAPER) != 0;
    info->Zoom = zoom ? (WORD)p->ZoomPercent : 100;

    // With zoom on, the output paper is the zoom paper, and a user size for it comes from the
    // private custom width and length. Otherwise it repeats the document paper at 100 percent.
    const WORD outPaper = zoom ? p->ZoomPaper : docPaper;
    if (!NVFormSetPaper(module, m, outPaper, NV_OVERLAY_NAME_SIZE, &info->OutPaper)) {
        NVFormDeletePInfo(info);
        return nullptr;
    }
    if (outPaper == NV_FORM_USER)
        setUserSizes(info->OutPaper, m, p->CustomUnit, p->CustomWidth, p->CustomLength);

    info->Resolution = NVGetResDPI(m, dm->dmPrintQuality);
    info->Const46 = 2;
    info->Const48 = 2;
    info->FuncLevel = p->FuncLevel;
    info->ModelId = m->wModelID;
    // Bit-image mode gives 3, and TGX adds 0x20 instead of 0x10, so bit image without TGX is 0x13.
    info->Flags = (WORD)(((p->OptionFlags & NVOPT_BITIMAGE) ? 3 : 0) | ((p->OptionFlags & NVOPT_TGX) ? 0x20 : 0x10));
    return info;
}

int NVFormGetFileType(LPCSTR path) {
    if (!path)
        return 0;
    const size_t n = std::strlen(path);
    // A name shorter than four characters cannot hold an extension and gives 0.
    if (n < 4)
        return 0;
    const char* ext = path + n - 4;
    if (lstrcmpiA(ext, ".OVC") == 0)
        return 1;
    if (lstrcmpiA(ext, ".OVP") == 0)
        return 2;
    return 0;
}

// ---- loading the engine -------------------------------------------------------------

HMODULE _LoadDLL(HANDLE printer, LPCWSTR fileName) {
    if (!fileName)
        return nullptr;
    PRINTER_INFO_2W* info = NVGetPrinterInfo2(printer);
    if (!info)
        return nullptr;
    HMODULE module = nullptr;
    WCHAR dir[260] = {};
    DWORD needed = 0;
    if (GetPrinterDriverDirectoryW(info->pServerName, nullptr, 1, (LPBYTE)dir, sizeof dir, &needed)) {
        // Forced termination keeps the length bounded even when the driver directory fills the
        // buffer.
        dir[259] = 0;
        // NVWStrlen is halved here and the copies below use twice each length, so both lengths are
        // counts of characters.
        const size_t dirLen = NVWStrlen(dir) / 2, fileLen = NVWStrlen(fileName) / 2;
        // The whole path must fit in 259 characters.
        if (dirLen + 1 + fileLen <= 259) {
            // The path starts zeroed, so the character after the file name is already its
            // terminator.
            WCHAR path[260] = {};
            std::memcpy(path, dir, dirLen * 2);
            path[dirLen] = u'\\';
            std::memcpy(path + dirLen + 1, fileName, fileLen * 2);
            // When the directory cannot be read or the path is too long, module stays null. The
            // printer info is freed on every path.
            module = LoadLibraryW(path);
        }
    }
    NVSysFree(info);
    return module;
}

void _FreeDLL(HMODULE module) {
    if (module)
        FreeLibrary(module);
}

namespace {
// Results below 33, null included, count as failures.
bool loaded(HMODULE m) { return (UINT_PTR)m >= 33; }
}  // namespace

int NVCallGetOverlayForm(HANDLE printer, NVOverlayPageInfo* info, LPCSTR callerName, LONG formNumber, LPSTR out,
                         DWORD outSize) {
    HMODULE engine = _LoadDLL(printer, NVGen().overlayEngine);
    if (!loaded(engine))
        return 0;
    int result = 0;
    if (auto proc = (NVGetOverlayFormProc)(void*)GetProcAddress(engine, "NVGetOverlayForm")) {
        // The engine writes a path of at most MAX_PATH characters; it reaches
        // the caller only when it fits the caller's buffer.
        char path[MAX_PATH + 2] = {};
        result = proc(info, callerName ? callerName : "", formNumber, path);
        // Termination is forced at MAX_PATH, whatever the engine wrote.
        path[MAX_PATH] = 0;
        if (result == 1) {
            const size_t n = std::strlen(path);
            // n < outSize keeps room for the terminator. A null out or a short buffer turns
            // success into 0 and leaves out untouched; results other than 1 pass through
            // unchanged.
            if (out && n < outSize)
                std::memcpy(out, path, n + 1);
            else
                result = 0;
        }
    }
    _FreeDLL(engine);
    return result;
}

int NVCallErrorForm(HANDLE printer, LONG formNumber, LPCSTR path) {
    HMODULE engine = _LoadDLL(printer, NVGen().overlayEngine);
    if (!loaded(engine))
        return 0;
    int result = 0;
    if (auto proc = (NVErrorFormProc)(void*)GetProcAddress(engine, "NVErrorForm"))
        result = proc(formNumber, path ? path : "");
    _FreeDLL(engine);
    return result;
}

BOOL NVSetOverlayFile(NVPrivate* p, LPCSTR path) {
    if (!p || !path)
        return FALSE;
    // Bounding strnlen at NV_OVERLAY_FILE_MAX means a path of 260 or more characters is refused
    // before anything in the devmode changes.
    const size_t n = strnlen(path, NV_OVERLAY_FILE_MAX);
    if (n >= NV_OVERLAY_FILE_MAX)
        return FALSE;
    // Clearing the whole field first leaves no bytes of a longer earlier path after the
    // terminator.
    std::memset(p->OverlayFile, 0, sizeof p->OverlayFile);
    std::memcpy(p->OverlayFile, path, n);
    return TRUE;
}

BOOL NVGetOverlayFile(const NVPrivate* p, LPSTR out, DWORD outSize) {
    if (!p || !out || !outSize)
        return FALSE;
    // Bounded by the field size, an unterminated field reads as full length and is refused below
    // instead of being read past its end.
    const size_t n = strnlen(p->OverlayFile, sizeof p->OverlayFile);
    // Returning the path needs n + 1 bytes of out: a 10-character path needs an outSize of at
    // least 11.
    if (n >= NV_OVERLAY_FILE_MAX || n >= outSize)
        return FALSE;
    std::memcpy(out, p->OverlayFile, n);
    out[n] = 0;
    return TRUE;
}
