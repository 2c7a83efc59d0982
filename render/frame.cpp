// Job and page framing: what a job's start, every page's set-up and the
// job's end send, in order.
#include <cstring>
#include <initializer_list>
#include "attrs.h"
#include "common/sysseam.h"
#include "bitimage.h"
#include "common/formbase.h"
#include "common/helpers.h"
#include "dlcache.h"
#include "fonts.h"
#include "format.h"
#include "geometry.h"
#include "gfx.h"
#include "kwl.h"
#include "layout.h"
#include "overlay.h"
#include "sysseam_render.h"
#include "stamp_draw.h"
#include "templates.h"

// Returns the list string that the first page of an encoded job announces, first as a length
// through the formatter and then as raw bytes.
LPCSTR NVEncodeGetCommands();

namespace {

// True while the form overlay is being created; callers then leave out the language switch, the
// job-language header, the paper and output-unit commands and the NVSendGSCommand groups.
bool Creating(const DEVDATA* pdev) { return NVOvlIsCreate(&pdev->FormOverlay, 0) != 0; }

// Frees all three saved paths and zeroes their counts and the saved clip; the pointers are nulled,
// so the calls at both document start and document end never free the same buffer twice.
void FreeSavedPaths(DEVDATA* pdev) {
    for (int i = 0; i < 3; i++) {
        if (pdev->pSavedPath[i]) NVSysFree(pdev->pSavedPath[i]);
        pdev->pSavedPath[i] = nullptr;
        pdev->cSavedPath[i] = 0;
    }
    pdev->dwSavedClip = 0;
}

// The set-up of the drawing state at a job's first page.
void ResetDrawingState(DEVDATA* pdev) {
    TAVLINSTATUS& ts = pdev->TavlinStatus;
    ts.bTGX = NVIsTGX(pdev) ? 1 : 0;
    ts.dwLightness = 0;
    ts.dwFillMode = 0;
    ts.dwBkMode = -1;
    ts.dwObject = ts.dwObjectKind = ts.dwGray = ts.dwPattern = -1;
    ts.flHatchLoaded = 0;
    ts.dwRop = -1;
    ts.dwDrawObjectSent = 4;
    ts.dwLineWidth = 0;
    ts.dwLineCap = ts.dwLineJoin = -1;
    ts.dwBarcodeWords[0] = ts.dwBarcodeWords[1] = 0;
    LINEROP& lr = pdev->LineRop;
    lr.cStyle = 0;
    // The line style buffer belongs to LineRop: it is freed and nulled before the counts are
    // cleared, so the pointer never outlives its buffer.
    if (lr.pStyle) NVSysFree(lr.pStyle);
    lr.pStyle = nullptr;
    lr.eStyleState = 0;
    lr.flStyle = -1;
    ts.dwTextFont = 0;
    ts.dwTextSelect = 1;
    // The first page clears the whole text buffer, whereas a later page's restart clears only its
    // first 8 bytes.
    std::memset(ts.ajText, 0, sizeof ts.ajText);
    ts.lTextLast[0] = ts.lTextLast[1] = -1;
}

// Writes the job-language header of a first page: the job-start group once per device state, then
// a set-up group of resolution, paper source and size, output unit, panel, staple, offset, form,
// collated copies and TGX mode, then a closing group and GS_rhE.
void KwlHeader(DEVDATA* pdev) {
    NVCHNL* ch = &pdev->Chnl;
    PRINTERSTATUS& ps = pdev->PrinterStatus;
    const NVLAYOUT* lo = &pdev->Layout;
    NVSendKWL(ch, 1);
    NVSendKWL(ch, 2);
    NVSendKWL(ch, 10);
    // Bit 0x2 of wKwlState records that the job-start group went out, so a later first page, such
    // as one after a reset, skips it.
    if (!(ps.wKwlState & 0x2) && (pdev->flDevice & NV_FLDEV_STARTJOB)) {
        NVSendKWL(ch, 2);
        NVSendKWL(ch, 6);
        NVSendKWL(ch, 9, reinterpret_cast<ULONG_PTR>("WindowsNT"));
        NVSendKWL(ch, 10);
        ps.wKwlState |= 0x2;
    }
    // Models with bit 0x800 in wModelFlags2 get UMD command 300 before the set-up group; the
    // framing test sees it as UMD 300/0.
    if (ps.wModelFlags2 & 0x800) NVSendUMDCommand(ch, 300, 0);
    for (int code : {2, 3, 8, 10}) NVSendKWL(ch, code);
    NVSendKWL(ch, 2);
    NVSendKWL(ch, 4);
    // Models with flag 0x10 take the resolution as a number; the others have codes only for 300
    // and 600 dpi, and any other resolution sends no resolution code at all.
    if (ps.wModelFlags2 & 0x10)
        NVSendKWL(ch, 48, ps.wXRes);
    else if (ps.wXRes == 300)
        NVSendKWL(ch, 17);
    else if (ps.wXRes == 600)
        NVSendKWL(ch, 16);
    // Paper source, size and output unit use their job-language forms here, which is why
    // _PageSetUp skips the page-language paper source on KWL devices.
    _SetPaperSource(pdev->hModule, &ps, ch, 1);
    _SetPaperSize(pdev->hModule, &ps, ch, pdev->flDevice, ps.wOutPaperSize, 1);
    NVSendKWL(ch, 13);
    NVSendKWL(ch, 18);
    _SetOutputUnit(pdev->hModule, &ps, ch, 1);
    if ((pdev->flDevice & NV_FLDEV_SHIFT) && ps.dwShiftPrint == 1) NVSendKWL(ch, 39);
    _SetPanelPage(pdev);
    NVSendKWLStaple(lo, &ps, ch);
    NVSendKWLOffset(lo, &ps, ch);
    if ((lo->flLayout & NV_LO_FORM_KWL) && (lo->flLayout & NV_LO_FORM_RESIDENT)) {
        if (NVOvlIsMacro(&pdev->FormOverlay))
            NVSendKWL(ch, 41, pdev->FormOverlay.wOverlayNumber);
        else
            NVSendKWL(ch, 42);
    }
    // With collation the copy count goes into the header, clamped on a sorter to wMultibin0: 5
    // copies with wMultibin0 of 3 send 3.
    if (ps.bCollate == 1) {
        LONG copies = ps.wCopies;
        if (ps.wOutputUnit == NV_OU_SORTER && copies > ps.wMultibin0) copies = ps.wMultibin0;
        NVSendKWL(ch, 45, static_cast<ULONG_PTR>(copies));
    }
    // A bTGXMode3 of 1 sends code 46 on TGX devices and 47 on the others.
    if (pdev->bTGXMode3 == 1) NVSendKWL(ch, (pdev->flDevice & NV_FLDEV_TGX) ? 46 : 47);
    NVSendKWL(ch, 10);
    for (int code : {2, 5, 8, 10}) NVSendKWL(ch, code);
    NVPrintChnl(ch, GS_rhE);
}

// The model's paper-source entry of a source id, or none.
const NVPaperSourceEntry* FindSource(const NVModelInfo* model, WORD source) {
    // The count adds two model words and is truncated to a WORD; entries are reached one by one
    // through NVNextSource, not by index.
    const WORD count = static_cast<WORD>(NVModelWord(model, 156) + NVModelWord(model, 160));
    const NVPaperSourceEntry* e = NVModelTable<NVPaperSourceEntry>(model, model->stdSources);
    for (WORD i = 0; i < count; i++, e = NVNextSource(e))
        if (e->wSourceID == source) return e;
    return nullptr;
}

// Loads the model resource for wModelId; the caller owns the result and frees it with NVSysFree,
// as both callers here do.
NVModelInfo* LoadModel(HMODULE module, const PRINTERSTATUS* ps) {
    return static_cast<NVModelInfo*>(NVGetResource(module, ps->wModelId, NV_RT_MODELINFO));
}

}  // namespace

// Sends the dot pitch in thousandths and then the resolution twice, with selectors 2 and 0. The
// pitch is 72000 divided by the x resolution: 300 dpi gives 240, which %T prints as .24; a zero
// resolution sends 0 rather than dividing by zero.
void NVSendResolution(DEVDATA* pdev) {
    NVCHNL* ch = &pdev->Chnl;
    const PRINTERSTATUS& ps = pdev->PrinterStatus;
    NVPrintChnl(ch, GS_TmuE, 0, ps.wXRes ? 72000 / ps.wXRes : 0);
    NVPrintChnl(ch, GS_drE, 2, static_cast<LONG>(ps.wXRes), static_cast<LONG>(ps.wYRes));
    NVPrintChnl(ch, GS_drE, 0, static_cast<LONG>(ps.wXRes), static_cast<LONG>(ps.wYRes));
}

// Writes the language switch at a job's start; the raw bytes through NVWriteBYTEChnl are guarded
// by the job id, matching the formatter, which writes nothing for a negative id.
void NVStartJob(NVCHNL* ch, int noSwitch) {
    if (noSwitch != 0) return;  // the KWL header switches the language
    NVPrintChnl(ch, GS_FixPelmo);
    if (ch->lJobId >= 0) NVWriteBYTEChnl(ch, GS_ToPAGE, GS_ToPAGE_LEN);
}

// Looks up the current paper source in the model table and sends it either as GS_iuE with the
// entry's code or as a job-language code; a missing model or source returns FALSE and sends
// nothing.
BOOL _SetPaperSource(HMODULE module, PRINTERSTATUS* ps, NVCHNL* ch, int kwl) {
    NVModelInfo* model = LoadModel(module, ps);
    if (!model) return FALSE;
    const NVPaperSourceEntry* e = FindSource(model, ps->wPaperSource);
    BOOL ok = e != nullptr;
    if (e) {
        // The entry's five-byte fields are copied into six zeroed bytes, so even a field that
        // fills all five bytes reaches the formatter and the KWL writer as a terminated string.
        char code[6] = {}, name[6] = {};
        std::memcpy(code, e->szCode, 5);
        std::memcpy(name, e->szKwlName, 5);
        if (!kwl)
            NVPrintChnl(ch, GS_iuE, code);
        else if ((NVModelWord(model, 76) & 0x400) && ps->wPaperSource == 4)
            NVSendKWL(ch, 32);
        else
            NVSendKWL(ch, 11, reinterpret_cast<ULONG_PTR>(name));
    }
    NVSysFree(model);
    return ok;
}

// Finds the paper's select command in the paper table. In the job language it sends the command,
// preceded by code 33 for paper 518, or nothing, and returns TRUE either way; in the page language
// a missing command is replaced by the size in dots. Only a missing table returns FALSE.
BOOL _SetPaperSize(HMODULE module, PRINTERSTATUS* ps, NVCHNL* ch, DWORD flDevice, WORD paperId, int kwl) {
    NVPaperTableHeader* table =
        static_cast<NVPaperTableHeader*>(NVGetResource(module, NV_PAPERTABLE_ID, NV_RT_PAPERTABLE));
    if (!table) return FALSE;
    char cmd[8] = {};
    WORD len = 0;
    const bool has = NVGetPaperSelectCommand(paperId, table, cmd, &len, kwl ? 1 : 0) && len > 0;
    // Freeing the table here is fine, because the command was written into the local cmd buffer.
    NVSysFree(table);
    if (kwl) {
        if (has) {
            if (paperId == 518) NVSendKWL(ch, 33);
            NVSendKWL(ch, 12, reinterpret_cast<ULONG_PTR>(cmd));
        }
        return TRUE;
    }
    if (has) {
        NVPrintChnl(ch, GS_PrepsE, cmd);
    } else {
        // Zoomed paper uses the output size in dots as it is; otherwise the physical page is
        // swapped for orientation 2, so a 4960 by 7015 page sends 7015;4960.
        POINTL size = (flDevice & NV_FLDEV_ZOOMPAPER) ? ps->ptOutPaperDots : ps->ptPhysPage;
        if (ps->wOrientation == 2 && !(flDevice & NV_FLDEV_ZOOMPAPER)) size = {size.y, size.x};
        NVPrintChnl(ch, GS_psE, static_cast<DWORD>(size.x), static_cast<DWORD>(size.y));
    }
    return TRUE;
}

// Does nothing and succeeds unless bOutputUnits is 1; otherwise it refuses a kwl other than 0 or 1
// and a model that does not load, then sends the selected unit. The model is loaded only to check
// that it exists and is freed at once.
BOOL _SetOutputUnit(HMODULE module, PRINTERSTATUS* ps, NVCHNL* ch, int kwl) {
    if (ps->bOutputUnits != 1) return TRUE;
    if (kwl != 0 && kwl != 1) return FALSE;
    NVModelInfo* model = LoadModel(module, ps);
    if (!model) return FALSE;
    NVSysFree(model);
    switch (ps->wOutputUnit) {
    case NV_OU_FACEDOWN:
        if (kwl) NVSendKWL(ch, 34); else NVPrintChnl(ch, GS_ouE_FD);
        break;
    case NV_OU_FACEUP:
        if (kwl) NVSendKWL(ch, 35); else NVPrintChnl(ch, GS_ouE_FU);
        break;
    case NV_OU_MAILBOX:
        // The job-language writer gets the whole status, while the page language sends the two
        // multibin words, the mailbox mask, the mailbox and a template as five UMD records of
        // command 200 for the spool side to complete.
        if (kwl) {
            NVSendKWL(ch, 36, reinterpret_cast<ULONG_PTR>(ps));
        } else {
            NVSendUMDData(ch, 200, 204, &ps->wMultibin1, 2);
            NVSendUMDData(ch, 200, 205, &ps->wMultibin0, 2);
            NVSendUMDData(ch, 200, 201, &ps->dwMailboxMask, 4);
            NVSendUMDData(ch, 200, 202, &ps->dwMailbox, 4);
            NVSendUMDData(ch, 200, 203, GS_ouE_MB, static_cast<DWORD>(std::strlen(GS_ouE_MB) + 1));
        }
        break;
    // Sorters and collators have no job-language form, so with kwl set they send nothing; units
    // that reach the default case send nothing in either language.
    case NV_OU_SORTER:
    case NV_OU_COLLATOR:
        if (!kwl) NVPrintChnl(ch, GS_ouE_SO);
        break;
    case NV_OU_STACKER:
    case NV_OU_STACKER2:
        // Bit 0x20 of wModelFlags2 selects GS_ouE_SH instead of GS_ouE_ST; the framing test shows
        // unit 10 with that flag giving 6ouE.
        if (kwl)
            NVSendKWL(ch, 37);
        else
            NVPrintChnl(ch, (ps->wModelFlags2 & 0x20) ? GS_ouE_SH : GS_ouE_ST);
        break;
    default: break;
    }
    return TRUE;
}

// Sends one job-language code for each panel setting offered in flPanel, choosing the on or off
// code from flPanelOn; bit 0x40 of flPanel pairs with bit 0x8 of flPanelOn, not with bit 0x40.
void _SetPanelPage(DEVDATA* pdev) {
    NVCHNL* ch = &pdev->Chnl;
    const PRINTERSTATUS& ps = pdev->PrinterStatus;
    const DWORD offer = ps.flPanel, on = ps.flPanelOn;
    if (offer & 0x1) NVSendKWL(ch, (on & 0x1) ? 19 : 20);
    if (offer & 0x2) {
        // Models with flag 0x80 leave the 0x2 setting out when both wMarginRes[0] and wXRes are
        // 1200.
        bool skip = (ps.wModelFlags2 & 0x80) && ps.wMarginRes[0] == 1200 && ps.wXRes == 1200;
        if (!skip) NVSendKWL(ch, (on & 0x2) ? 21 : 22);
    }
    if (offer & 0x4) NVSendKWL(ch, (on & 0x4) ? 23 : 24);
    if (offer & 0x8) {
        int code;
        // wPanelValues[2] values 1 and 3 both map to 26; any value outside 1 to 6, including 0,
        // falls back to 25.
        switch (ps.wPanelValues[2]) {
        case 1: case 3: code = 26; break;
        case 2: code = 27; break;
        case 4: code = 28; break;
        case 5: code = 29; break;
        case 6: code = 30; break;
        default: code = 25; break;
        }
        NVSendKWL(ch, code);
    }
    if (offer & 0x20) NVSendKWL(ch, 31, ps.wPanelValues[3]);
    if (offer & 0x40) NVSendKWL(ch, (on & 0x8) ? 43 : 44);
}

// Builds the mask of drawing-state groups that _PageSetUp resets on a later page: all seven low
// bits for n-up kind 2, plus 0x70 for a resident form, otherwise 0, so a plain layout keeps its
// state from page to page. Kind 2 with a resident form is still 127.
DWORD _GetRestartInitializer(const NVLAYOUT* lo) {
    DWORD bits = NupKind(lo) == 2 ? 127 : 0;
    if (lo->flLayout & NV_LO_FORM_RESIDENT) bits |= 0x70;
    return bits;
}

// Writes a page's set-up: the full prologue on a first page or a short restart on later pages,
// then, in both cases, the clip to the printable area and the closing GS_0pmP. A failed paper
// source, size or output unit makes it return FALSE, but the rest is still written.
BOOL _PageSetUp(DEVDATA* pdev, BOOL first) {
    NVCHNL* ch = &pdev->Chnl;
    PRINTERSTATUS& ps = pdev->PrinterStatus;
    TAVLINSTATUS& ts = pdev->TavlinStatus;
    NVLAYOUT* lo = &pdev->Layout;
    const bool creating = Creating(pdev);
    BOOL ok = TRUE;
    if (first) {
        if (!creating) NVStartJob(ch, (pdev->flDevice & NV_FLDEV_KWL) >> 8);
        ResetDrawingState(pdev);
        if ((pdev->flDevice & NV_FLDEV_KWL) && !creating) KwlHeader(pdev);
        if (!creating) NVSendGSCommand(lo, &ps, ch, 1);
        NVSendResolution(pdev);
        // The tone scale is 2 with NV_FLDEV_TONE2 and 1 otherwise; it is kept in ts as well as
        // sent.
        ts.dwToneScale = (pdev->flDevice & NV_FLDEV_TONE2) ? 2 : 1;
        NVPrintChnl(ch, ts.bTGX == 1 ? GS_csEg : GS_csE2);
        NVPrintChnl(ch, GS_tsE, ts.dwToneScale);
        NVOutputTGXAdjust(pdev);
        NVPrintChnl(ch, GS_1mmE);
        NVPrintChnl(ch, GS_isE, 160);
        NVPrintChnl(ch, GS_iaF, 5);
        NVPrintChnl(ch, GS_ipP, 5);
        if (!creating) NVPrintChnl(ch, GS_imM, 160);
        if (pdev->flText & NV_FLTEXT_DLCACHE) {
            LONG v = NVCache(pdev)->cCacheSlots;
            // The cache slot count is sent with an offset that grows past two thresholds: 1005
            // stays 1005, 1015 becomes 1017 and 1025 becomes 1028.
            NVPrintChnl(ch, GS_ibI, v < 1010 ? v : v < 1020 ? v + 2 : v + 3);
        }
        if (!(pdev->flDevice & NV_FLDEV_KWL) && !creating && !_SetPaperSource(pdev->hModule, &ps, ch, 0)) ok = FALSE;
        if (!creating) {
            if (!_SetPaperSize(pdev->hModule, &ps, ch, pdev->flDevice, ps.wOutPaperSize, 0)) ok = FALSE;
            if (ps.wPaperSource == 7) NVPrintChnl(ch, GS_ptE, static_cast<LONG>(ps.wPaperType));
            if (!_SetOutputUnit(pdev->hModule, &ps, ch, 0)) ok = FALSE;
            NVSendGSCommand(lo, &ps, ch, 2);
        }
        ps.dwAttr[0] = ps.dwAttr[1] = 0;
        NVSetClipMode(&ps, &ts, ch, 1);
        NVPrintChnl(ch, GS_0alfP);
        NVPrintChnl(ch, GS_0affP);
        NVPrintChnl(ch, GS_0boP);
        NVPrintChnl(ch, GS_abP, 0);
        NVPrintChnl(ch, GS_ilG, 160);
        NVPrintChnl(ch, GS_bcI, 0);
        NVPrintChnl(ch, GS_sarG, 0);
        // Encoded models announce the command list as its length and 1, then the list as raw
        // bytes, which are written only while the job id is valid; only this first-page branch
        // sends it.
        if (pdev->flDevice & NV_FLDEV_ENCODED) {
            LPCSTR list = NVEncodeGetCommands();
            NVPrintChnl(ch, GS_ecbE, static_cast<LONG>(std::strlen(list)), 1);
            if (ch->lJobId >= 0) NVWriteBYTEChnl(ch, list, static_cast<DWORD>(std::strlen(list)));
        }
        NVPrintChnl(ch, GS_1pmP);
        if (!creating) NVSendGSCommand(lo, &ps, ch, 3);
        NVSendUMDCommand(ch, 10, 0);
        if (!creating) NVSendGSCommand(lo, &ps, ch, 4);
        if (NVOvlIsPrint(&pdev->FormOverlay, NV_OVL_ANY) && !NVOvlIsMacro(&pdev->FormOverlay))
            NVSendUMDCommand(ch, 150, 157);
    } else {
        // Later pages reset only the groups that _GetRestartInitializer names; the attributes, the
        // clip mode and UMD 10/0 are sent on every page.
        const DWORD bits = _GetRestartInitializer(lo);
        if (bits & 0x1) {
            ts.bTGX = NVIsTGX(pdev) ? 1 : 0;
            ts.dwLightness = 0;
        }
        if (bits & 0x4) ts.dwBkMode = -1;
        if (bits & 0x10) {
            ts.dwObject = ts.dwObjectKind = ts.dwGray = ts.dwPattern = -1;
            ts.flHatchLoaded = 0;
            ts.dwRop = -1;
            ts.dwDrawObjectSent = 4;
        }
        if (bits & 0x20) {
            ts.dwLineWidth = 0;
            ts.dwLineCap = ts.dwLineJoin = -1;
        }
        if (bits & 0x40) {
            ts.dwTextFont = 0;
            ts.dwTextSelect = 1;
            std::memset(ts.ajText, 0, 8);  // the two words between are kept
            ts.lTextLast[0] = ts.lTextLast[1] = -1;
        }
        ps.dwAttr[0] = ps.dwAttr[1] = 0;
        NVSetClipMode(&ps, &ts, ch, 1);
        NVSendUMDCommand(ch, 10, 0);
        if (!creating) NVSendGSCommand(lo, &ps, ch, 4);
    }
    // Both branches end by setting the clip to the whole printable area, in ts and on the printer,
    // and by moving the current point to the origin; a 2360 by 3388 area sends GS 0;0;2360;3388
    // caE.
    ts.rclClip = {0, 0, ps.ptPrintable.x, ps.ptPrintable.y};
    NVPrintChnl(ch, GS_caE, 0, 0, ps.ptPrintable.x, ps.ptPrintable.y);
    ts.bClipPathSaved = 0;
    ts.ptCP = {0, 0};
    if (pdev->flDevice & NV_FLDEV_BITIMAGE) pdev->rclPage = {0, 0, ps.ptPrintable.x, ps.ptPrintable.y};
    NVPrintChnl(ch, GS_0pmP);
    return ok;
}

// At the start it sends manual feed on when bit 0x1 of wManualFeed is set and cPages equals pageA;
// at the end it sends off only when bits 0x1 and 0x2 are both set, comparing with pageB for an
// n-up layout that is not duplex book and with pageA otherwise. DrvStartPage calls it after
// incrementing cPages with pageA 1, so on fires on the first page.
void NVOutputManualFeed(DEVDATA* pdev, int atStart, WORD pageA, WORD pageB) {
    if (Creating(pdev) || !(pdev->flDevice & NV_FLDEV_MANUALFEED)) return;
    const WORD feed = pdev->PrinterStatus.wManualFeed;
    const DWORD pages = pdev->Chnl.cPages;
    if (atStart) {
        if ((feed & 0x1) && pages == pageA) NVPrintChnl(&pdev->Chnl, GS_mfO, 1);
        return;
    }
    if ((feed & 0x3) != 0x3) return;
    const DWORD fl = pdev->Layout.flLayout;
    const bool byA = !(fl & NV_LO_NUP) || (fl & NV_LO_DUPLEXBOOK);
    if (pages == (byA ? pageA : pageB)) NVPrintChnl(&pdev->Chnl, GS_mfO, 0);
}

// Only n-up layouts need closing: a sheet still open gets its copy count and a form feed, and n-up
// kind 2 gets UMD 13/0, the command that DrvEndDoc sends instead while an overlay is being
// created.
void _EndDoc(const NVLAYOUT* lo, const PRINTERSTATUS* ps, NVCHNL* ch) {
    if (!(lo->flLayout & NV_LO_NUP)) return;
    if (NVLastSheetOpen(lo)) {
        NVPrintChnl(ch, GS_coO, static_cast<LONG>(NVSheetCopies(ps)));
        NVPrintChnl(ch, GS_FF);
    }
    if (lo->wLayout[NV_WL_NUPKIND] == 2) NVSendUMDCommand(ch, 13, 0);
}

// Closes the job: GS_rhE unless an overlay is being created, then either the job-language trailer,
// with macro clean-up and an extra group under NV_FLDEV_STARTJOB, or the page-language return. It
// then flushes the channel and frees the download cache if one is in use.
void NVTermJob(DEVDATA* pdev) {
    NVCHNL* ch = &pdev->Chnl;
    if (!Creating(pdev)) NVPrintChnl(ch, GS_rhE);
    if (pdev->flDevice & NV_FLDEV_KWL) {
        if (NVOvlIsMacro(&pdev->FormOverlay)) NVSendKWLTermJob(&pdev->Layout, ch);
        for (int code : {1, 2, 10}) NVSendKWL(ch, code);
        if (pdev->flDevice & NV_FLDEV_STARTJOB)
            for (int code : {2, 7, 10}) NVSendKWL(ch, code);
        for (int code : {1, 2, 10}) NVSendKWL(ch, code);
    } else {
        NVPrintChnl(ch, GS_ToPelmo);
        NVPrintChnl(ch, GS_FreePelmo);
    }
    NVFlushChnl(ch);
    if (pdev->flText & NV_FLTEXT_DLCACHE) NVFreeDLCache(pdev);
}

// Starts a document: informs the spool side, plans font memory, opens a printer block unless the
// device was reset, records the job id and the document name, announces overlay printing or
// creation, and lastly switches the printer's language for a fresh device that is not creating an
// overlay.
BOOL DrvStartDoc(SURFOBJ* pso, LPWSTR pwszDocName, DWORD dwJobId) {
    DEVDATA* pdev = NVDevDataOf(pso);
    if (!pdev) return FALSE;
    NVCHNL* ch = &pdev->Chnl;
    pdev->wDocState = 1;
    NVSysSplStartDoc(ch, dwJobId, pdev->bResetPDEV != 0);
    NVPlanFontMemory(pdev);
    pdev->psoDoc = pso;
    if (pdev->bResetPDEV != 1) {
        // A fresh job: nothing written before it belongs to it.
        ch->wType = NV_BLOCK_PRINTER;
        NVStartBlockChnl(ch);
    }
    ch->lJobId = static_cast<LONG>(dwJobId);
    ch->szDocName[0] = '\0';
    // The name is cut to 255 bytes and terminated by hand; a missing name or a failed conversion
    // leaves it empty.
    if (pwszDocName) {
        if (LPSTR mb = NVUnicodeToMultibyte(pwszDocName)) {
            NVStrncpy(ch->szDocName, mb, 255);
            ch->szDocName[255] = '\0';
            NVSysFree(mb);
        }
    }
    FORMOVERLAY& fo = pdev->FormOverlay;
    if (NVOvlIsPrint(&fo, NV_OVL_ANY)) {
        NVSendUMDData(ch, 150, 152, fo.szFormFile, static_cast<DWORD>(std::strlen(fo.szFormFile) + 1));
        if (fo.bFormInline == 1) NVSendUMDCommand(ch, 150, 154);
    }
    // Creation is announced at most once per job through bFormCreatedInJob, and its records go out
    // only while wCreateState is 0; the download cache is turned off for as long as the form is
    // being created.
    if (NVOvlIsCreate(&fo, NV_OVL_ANY) && fo.bFormCreatedInJob == 0) {
        fo.bFormCreating = 0;
        if (fo.wCreateState == 0) {
            NVSendUMDData(ch, 150, 151, &fo.lOverlayForm, 4);
            NVSendUMDData(ch, 150, 153, pdev->OvlPageInfo, sizeof pdev->OvlPageInfo);
            NVSendUMDData(ch, 150, 159, pdev->szOvlInPaper, static_cast<DWORD>(std::strlen(pdev->szOvlInPaper) + 1));
            NVSendUMDData(ch, 150, 160, pdev->szOvlOutPaper, static_cast<DWORD>(std::strlen(pdev->szOvlOutPaper) + 1));
            NVSendUMDCommand(ch, 150, 155);
        }
        fo.bFormCreating = 1;
        pdev->flText &= ~NV_FLTEXT_DLCACHE;
    }
    const NVStampMark& stamp = *reinterpret_cast<const NVStampMark*>(pdev->PrinterStatus.StampMark);
    // The stamp bitmap is prepared only when stamping is on and the mark, read in place from the
    // status bytes, has a nonzero size and kind 0.
    if ((pdev->PrinterStatus.wStampFlags & NV_STAMP_ON) && stamp.Size != 0 && stamp.Kind == 0) NVStampSetBitmap(pdev);
    // N-up kind 2 sends UMD 100 with 101 plus the binding, so binding 1 sends 102.
    if (NupKind(&pdev->Layout) == 2) NVSendUMDCommand(ch, 100, 101 + pdev->Layout.wLayout[NV_WL_NUPBINDING]);
    if (pdev->bResetPDEV != 1 && !Creating(pdev)) NVStartJob(ch, (pdev->flDevice & NV_FLDEV_KWL) ? 1 : 0);
    FreeSavedPaths(pdev);
    return TRUE;
}

// Starts a page: a reset n-up device restarts its layout page count, then the full set-up runs on
// a job's first page or after a reset, and the short one otherwise. Counters and bResetPDEV change
// only after the set-up succeeds.
BOOL DrvStartPage(SURFOBJ* pso) {
    DEVDATA* pdev = NVDevDataOf(pso);
    if (!pdev) return FALSE;
    NVCHNL* ch = &pdev->Chnl;
    pdev->wDocState |= 0x4;
    NVSysSplStartPage(ch);
    pdev->psoDoc = pso;
    if (pdev->bResetPDEV == 1 && (pdev->Layout.flLayout & NV_LO_NUP)) {
        pdev->Layout.cLayoutPages = 0;
        NVSendUMDCommand(ch, 12, 0);
    }
    // cPages is read before it is incremented below, so the first page of a job sees 0 and gets
    // the full set-up; DrvEndDoc sets it back to 0 for the next document.
    if (!_PageSetUp(pdev, ch->cPages == 0 || pdev->bResetPDEV == 1)) return FALSE;
    pdev->Layout.cLayoutPages += 1;
    pdev->bResetPDEV = 0;
    ch->cPages += 1;
    NVOutputManualFeed(pdev, 1, 1, 0);
    NVStartBitImagePage(pdev, pso);
    if (NVOvlIsPrint(&pdev->FormOverlay, 2)) NVOvlPrintForm(pdev);
    NVStampPage(pdev, TRUE);
    return TRUE;
}

// Ends a document: closes the overlay or the n-up layout, then, for an open job, ends the job
// fully when a page was started (wDocState bit 0x4, set by DrvStartPage) and dwAccChangePathParm
// is not 2, and only flushes otherwise. The job id is set to -1 afterwards, so a second call
// writes no trailer.
BOOL DrvEndDoc(SURFOBJ* pso, FLONG) {
    DEVDATA* pdev = NVDevDataOf(pso);
    if (!pdev) return FALSE;
    NVCHNL* ch = &pdev->Chnl;
    pdev->wDocState |= 0x2;
    if (Creating(pdev))
        NVSendUMDCommand(ch, 13, 0);
    else
        _EndDoc(&pdev->Layout, &pdev->PrinterStatus, ch);
    ch->cPages = 0;
    if (ch->lJobId >= 0) {
        if ((pdev->wDocState & 0x4) && pdev->dwAccChangePathParm != 2)
            NVTermJob(pdev);
        else
            NVFlushChnl(ch);
        NVFreeDLCache(pdev);  // once: NVTermJob may have freed it already
        ch->lJobId = -1;
    }
    FreeSavedPaths(pdev);
    NVSysSplEndDoc(ch);
    return TRUE;
}
