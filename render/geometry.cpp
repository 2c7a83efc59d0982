/*
 * Works out page geometry in printer dots from the model record, the form tables and the device
 * mode, then fills the engine's capability records from it. _GetPaperMeasure fills the input or
 * output side of PRINTERSTATUS, _GetZoomRatio compares the two sides into lZoom, and _AdjustData
 * shrinks and centres the input page by that zoom; each reads what the one before wrote.
 * _SetGDIINFO scales the result by lZoom, and _SetDEVINFO picks fonts, dither and palette. The
 * other helpers pick a resolution, a paper source, a copy limit or an extended form table.
 */
#include "geometry.h"
#include "common/sysseam.h"
#include <cstring>
#include "common/defaults.h"
#include "common/helpers.h"
#include "fonts.h"

const COLORADJUSTMENT DefHTClrAdj = {24, 0, 0, 10000, 10000, 10000, 0, 10000, 0, 0, 0, 0};

const BYTE cxHTPatSize[16] = {2, 2, 4, 4, 6, 6, 8, 8, 10, 10, 12, 12, 14, 14, 16, 16};
const BYTE cyHTPatSize[16] = {2, 2, 4, 4, 6, 6, 8, 8, 10, 10, 12, 12, 14, 14, 16, 16};

// Searches 8-byte entries, each a signed quality followed by its resolution. Their count and start
// index are the words at 144 and 146, and the list begins 2*start bytes past offset 208. An
// unlisted non-negative quality is used as its own resolution, and an unlisted negative one falls
// back to the word at 36.
WORD _GetResolution(const NVModelInfo* model, SHORT printQuality) {
    const WORD count = NVModelWord(model, 144), start = NVModelWord(model, 146);
    const BYTE* table = reinterpret_cast<const BYTE*>(model) + 208 + 2 * start;
    for (WORD i = 0; i < count; i++) {
        const WORD* e = reinterpret_cast<const WORD*>(table + 8 * i);
        if (static_cast<SHORT>(e[0]) == printQuality) return e[1];
    }
    return printQuality >= 0 ? static_cast<WORD>(printQuality) : NVModelWord(model, 36);
}

BOOL _CheckPaperSize(const DEVDATA* pdev, const NVModelInfo* model, const NVFormBase* fb) {
    return NVIsFedPaper(model, fb, pdev->PrinterStatus.wPaperSize);
}

// Only custom ids (NV_FORM_USER, or 1000 and up) that are present in the table change, and they
// become the first predefined row of equal width and length. The scan gives up at the first custom
// row, so only predefined rows placed ahead of every custom row count.
BOOL _CheckSizeSameAsPredefine(WORD* paperId, const NVFormBase* fb) {
    if (*paperId != NV_FORM_USER && *paperId < 1000) return FALSE;
    const NVFormRow* self = NVFindForm(fb, *paperId);
    if (!self) return FALSE;
    const NVFormRow* rows = NVFormRows(fb);
    for (WORD i = 0; i < fb->Count; i++) {
        if (rows[i].FormId == NV_FORM_USER || rows[i].FormId >= 1000) return FALSE;
        if (rows[i].Width == self->Width && rows[i].Length == self->Length) {
            *paperId = rows[i].FormId;
            return TRUE;
        }
    }
    return FALSE;
}

// Measures the output side when which is 2 and the input side otherwise. Returns FALSE before
// writing anything when the base word at 36 or 38 is zero, since both divide. Returns FALSE after
// the offset is written when the paper table lacks the form.
BOOL _GetPaperMeasure(DEVDATA* pdev, const NVModelInfo* model, const NVFormBase* fb,
                      const NVPaperTableHeader* paperTable, int which) {
    PRINTERSTATUS& ps = pdev->PrinterStatus;
    const bool out = which == 2;
    WORD paperId = out ? ps.wOutPaperSize : ps.wPaperSize;
    POINTL& phys = out ? ps.ptOutPhysPage : ps.ptPhysPage;
    POINTL& offset = out ? ps.ptOutPrintOffset : ps.ptPrintOffset;
    POINTL& printable = out ? ps.ptOutPrintable : ps.ptPrintable;
    const POINTL& paperDots = out ? ps.ptOutPaperDots : ps.ptPaperDots;
    const bool landscape = ps.wOrientation == 2;
    const WORD b36 = NVModelWord(model, 36), b38 = NVModelWord(model, 38);
    if (!b36 || !b38) return FALSE;
    const LONG mx = NVModelWord(model, 40), my = NVModelWord(model, 42);
    if (!landscape) {
        // Margins are rescaled to the current resolution, e.g. 20 * 600 / 300 = 40 dots.
        offset.x = mx * ps.wXRes / b36;
        offset.y = my * ps.wYRes / b38;
    } else {
        offset.x = my * ps.wYRes / b38;
        offset.y = mx * ps.wXRes / b36;
    }
    // The result is ignored: a custom size equal to a predefined one takes that id, so the table's
    // printable size applies.
    _CheckSizeSameAsPredefine(&paperId, fb);
    const WORD formId = NVGetPrnFormId(paperId, fb);
    if (formId != NV_FORM_USER && formId < 1000) {
        DWORD w = 0, h = 0;
        if (NVGetPaperImageSize(formId, paperTable, &w, &h, ps.wXRes) != 1) return FALSE;
        printable = landscape ? POINTL{static_cast<LONG>(h), static_cast<LONG>(w)}
                              : POINTL{static_cast<LONG>(w), static_cast<LONG>(h)};
        const WORD decisive = (pdev->flDevice & NV_FLDEV_ZOOMPAPER) ? ps.wOutPaperSize : ps.wPaperSize;
        if (decisive == 518) {
            // Wide A4: the printer keeps a wider margin than the table says.
            LONG k = b38 == 300 ? 40 : b38 == 600 ? 80 : b38 == 1200 ? 160 : 0;
            if (landscape)
                printable.y -= ps.wYRes * k / b38;
            else
                offset.x -= ps.wYRes * (k / 2) / b38;
        }
        phys.x = 2 * offset.x + printable.x;
        phys.y = 2 * offset.y + printable.y;
    } else {
        phys = landscape ? POINTL{paperDots.y, paperDots.x} : paperDots;
        printable.x = phys.x - 2 * offset.x;
        printable.y = phys.y - 2 * offset.y;
    }
    return TRUE;
}

// Takes the smaller axis ratio so the page keeps its shape. N-up compares half the output, less
// margins where used, to the input. Zoom paper uses the user's percentages or the ratio of the
// printable areas, and anything else stays at 100.
void _GetZoomRatio(DEVDATA* pdev, const DEVMODEW* dm) {
    PRINTERSTATUS& ps = pdev->PrinterStatus;
    const NVPrivate* pv = NVPriv(dm);
    const bool nup = (pdev->Layout.flLayout & NV_LO_NUP) != 0;
    const bool zoomPaper = (pdev->flDevice & NV_FLDEV_ZOOMPAPER) != 0;
    const bool percent = (pv->ZoomFlags & NVZOOM_PERCENT) != 0;
    const LONG pw = ps.ptPrintable.x ? ps.ptPrintable.x : 1, ph = ps.ptPrintable.y ? ps.ptPrintable.y : 1;
    const POINTL& op = ps.ptOutPrintable;
    const POINTL& oo = ps.ptOutPrintOffset;
    LONG zx = 100, zy = 100;
    if (nup) {
        const WORD kind = pdev->Layout.wLayout[NV_WL_NUPKIND];
        if (kind == 3) {
            // 5*5*2 is 50, e.g. op.x 4000, oo.x 100 and pw 3000 give 3800*50/3000 = 63.
            zx = (op.x - 2 * oo.x) * 5 * 5 * 2 / pw;
            zy = (op.y - 2 * oo.y) * 5 * 5 * 2 / ph;
        } else if (ps.wOrientation == 2) {
            zx = op.y * 100 / pw;
            zy = (op.x - 2 * oo.x) * 50 / ph;
        } else {
            zx = (op.y - 2 * oo.y) * 50 / pw;
            zy = op.x * 100 / ph;
        }
    } else if (zoomPaper) {
        if (percent) {
            zx = static_cast<LONG>(pv->ZoomPercent);
            zy = static_cast<LONG>(pv->ZoomPercentY);
        } else {
            zx = op.x * 100 / pw;
            zy = op.y * 100 / ph;
        }
    }
    LONG z = zx < zy ? zx : zy;
    ps.lZoom[0] = ps.lZoom[1] = ps.lZoom[2] = ps.lZoom[3] = z;
    // Only N-up with percent zoom paper scales entries 0 and 1 by the user's percentages, e.g. z
    // 63 at 80 gives 50. Entries 2 and 3 keep z for _AdjustData.
    const bool scaled = nup && zoomPaper && percent;
    if (scaled) {
        ps.lZoom[0] = z * static_cast<LONG>(pv->ZoomPercent) / 100;
        ps.lZoom[1] = z * static_cast<LONG>(pv->ZoomPercentY) / 100;
    }
    ps.lZoom[4] = scaled ? static_cast<LONG>(pv->ZoomPercent) : 100;
    ps.lZoom[5] = scaled ? static_cast<LONG>(pv->ZoomPercentY) : 100;
}

// Scales ptPrintable in place by lZoom[2] and [3], so it must run once and after _GetZoomRatio.
// The offset then grows by half the leftover room, e.g. op.x 4800 and p.x 4000 add 400.
void _AdjustData(DEVDATA* pdev, const DEVMODEW* dm) {
    PRINTERSTATUS& ps = pdev->PrinterStatus;
    const NVPrivate* pv = NVPriv(dm);
    ps.ptPrintable.x = ps.ptPrintable.x * ps.lZoom[2] / 100;
    ps.ptPrintable.y = ps.ptPrintable.y * ps.lZoom[3] / 100;
    const bool zoomPaper = (pdev->flDevice & NV_FLDEV_ZOOMPAPER) != 0;
    const bool percent = (pv->ZoomFlags & NVZOOM_PERCENT) != 0;
    bool cx, cy;
    // Without zoom paper, or in percent mode, N-up centres horizontally only. Otherwise ZoomCentre
    // 1 centres both axes and any other value centres neither.
    if (!zoomPaper || percent) {
        cx = true;
        cy = false;
    } else {
        cx = cy = pv->ZoomCentre == 1;
    }
    const POINTL& op = ps.ptOutPrintable;
    const POINTL& oo = ps.ptOutPrintOffset;
    const POINTL& p = ps.ptPrintable;
    if (!(pdev->Layout.flLayout & NV_LO_NUP)) {
        if (zoomPaper && !percent && pv->ZoomCentre == 1) {
            ps.ptPrintOffset.x += (op.x - p.x) / 2;
            ps.ptPrintOffset.y += (op.y - p.y) / 2;
        }
        return;
    }
    LONG dx, dy;
    if (pdev->Layout.wLayout[NV_WL_NUPKIND] == 3) {
        dx = ((op.x - 2 * oo.x) / 2 - p.x) / 2;
        dy = ((op.y - 2 * oo.y) / 2 - p.y) / 2;
    } else if (ps.wOrientation == 2) {
        dx = (op.y - p.x) / 2;
        dy = ((op.x - 2 * oo.x) / 2 - p.y) / 2;
    } else {
        dx = ((op.y - 2 * oo.y) / 2 - p.x) / 2;
        dy = (op.x - p.y) / 2;
    }
    if (cx) ps.ptPrintOffset.x += dx;
    if (cy) ps.ptPrintOffset.y += dy;
}

// Searches up to ten rows. It takes the default source if that holds paperId, else the first
// source holding it, else the first holding any form, else the default anyway.
WORD _ChangeSource(const NVDeviceProperty* prop, const DEVMODEW* dm, WORD paperId, const NVModelInfo*) {
    const WORD def = static_cast<WORD>(dm->dmDefaultSource);
    const WORD n = prop->SourceCount < 10 ? prop->SourceCount : 10;
    for (WORD i = 0; i < n; i++)
        if (prop->SourceRows[i].SourceId == def && prop->SourceRows[i].FormId == paperId) return def;
    for (WORD i = 0; i < n; i++)
        if (prop->SourceRows[i].FormId == paperId) return prop->SourceRows[i].SourceId;
    for (WORD i = 0; i < n; i++)
        if (prop->SourceRows[i].FormId != 0) return prop->SourceRows[i].SourceId;
    return def;
}

// Returns null when the table is empty, neither size is custom or allocation fails, and the caller
// owns the NVSysAlloc block. All rows but the last are copied, up to two custom rows follow, and
// the last row goes back at the end, within the Count + 2 rows allocated.
NVFormBase* _AddedFormBase(const NVFormBase* fb, const NVModelInfo* model, const DEVMODEW* dm) {
    if (!fb || fb->Count == 0) return nullptr;
    const NVPrivate* pv = NVPriv(dm);
    auto custom = [](WORD id) { return id == NV_FORM_USER || id >= 1000; };
    const WORD paper = static_cast<WORD>(dm->dmPaperSize), zoom = pv->ZoomPaper;
    if (!custom(paper) && !custom(zoom)) return nullptr;
    NVFormBase* nb = static_cast<NVFormBase*>(NVSysAlloc(sizeof(NVFormBase) + (fb->Count + 2) * sizeof(NVFormRow)));
    if (!nb) return nullptr;
    const NVFormRow* src = NVFormRows(fb);
    NVFormRow* dst = NVFormRows(nb);
    WORD n = static_cast<WORD>(fb->Count - 1);
    std::memcpy(dst, src, n * sizeof(NVFormRow));
    const WORD bx = NVModelWord(model, 36), by = NVModelWord(model, 38);
    const NVUserLimits lim = NVUserSizeLimits(model);
    const DWORD minW = lim.minWidth, maxW = lim.maxWidth, minL = lim.minLength, maxL = lim.maxLength;
    // Margins come from model words 40 to 46, scaled by 254 over a base word, or zero when that
    // base is zero. Sizes inside the model's user limits mark the row printable, and others mark
    // it zoom only.
    auto add = [&](WORD id, DWORD w, DWORD l, const WCHAR* name, int nameLen) {
        NVFormRow& r = dst[n++];
        std::memset(&r, 0, sizeof r);
        r.FormId = id;
        r.PrinterPaperId = NV_FORM_USER;
        r.Width = w;
        r.Length = l;
        r.Left = bx ? 254 * NVModelWord(model, 40) / bx : 0;
        r.Top = by ? 254 * NVModelWord(model, 42) / by : 0;
        r.Right = w - (bx ? 254 * NVModelWord(model, 44) / bx : 0);
        r.Bottom = l - (by ? 254 * NVModelWord(model, 46) / by : 0);
        for (int i = 0; i < nameLen && i < 32; i++) r.Name[i] = name[i];
        bool fits = w >= minW && w <= maxW && l >= minL && l <= maxL;
        r.Flags = static_cast<WORD>((fits ? NVFORM_PRINTABLE : NVFORM_ZOOM_ONLY) | NVFORM_USER_ROW);
        r.ShortName[0] = u' ';
    };
    if (custom(paper))
        add(paper, static_cast<WORD>(dm->dmPaperWidth), static_cast<WORD>(dm->dmPaperLength), dm->dmFormName, 32);
    if (custom(zoom)) {
        DWORD w = pv->ZoomCustomWidth, l = pv->ZoomCustomLength;
        if (pv->ZoomCustomUnit != 1) {
            w = Convertmminch(static_cast<WORD>(w), 0);
            l = Convertmminch(static_cast<WORD>(l), 0);
        }
        static const WCHAR one[1] = {1};
        add(zoom, w, l, one, 1);
    }
    dst[n++] = src[fb->Count - 1];
    nb->Count = n;
    return nb;
}

// Resolutions and sizes are multiplied by lZoom[0] and [1] over 100. The millimetre sizes are
// divided by the scale percentage, with zero counting as 100.
void _SetGDIINFO(DEVDATA* pdev, const DEVMODEW*, HANDLE hPrinter, ULONG cjGdiInfo, ULONG* pGdiInfo) {
    const PRINTERSTATUS& ps = pdev->PrinterStatus;
    GDIINFO gi{};
    const LONG x = ps.wXRes, y = ps.wYRes, s = ps.wScale ? ps.wScale : 100;
    const LONG zx = ps.lZoom[0], zy = ps.lZoom[1];
    const LONG cx = ps.ptPrintable.x, cy = ps.ptPrintable.y;
    gi.ulVersion = GDI_DRIVER_VERSION;
    gi.ulTechnology = DT_RASPRINTER;
    // Rounds before scaling: cx 4800 at 600 gives 203, and scale 50 then gives (20300 + 25) / 50 =
    // 406.
    gi.ulHorzSize = x ? static_cast<ULONG>(((254 * cx / (x * 10)) * 100 + s / 2) / s) : 0;
    gi.ulVertSize = y ? static_cast<ULONG>(((254 * cy / (y * 10)) * 100 + s / 2) / s) : 0;
    gi.ulHorzRes = static_cast<ULONG>(zx * cx / 100);
    gi.ulVertRes = static_cast<ULONG>(zy * cy / 100);
    gi.cBitsPixel = 1;
    gi.cPlanes = 1;
    gi.ulNumColors = 2;
    gi.ulLogPixelsX = static_cast<ULONG>((s * (x * zx / 100) + 50) / 100);
    gi.ulLogPixelsY = static_cast<ULONG>((s * (y * zy / 100) + 50) / 100);
    gi.flTextCaps = 0x1BD5;
    gi.ulAspectX = static_cast<ULONG>(x * zx / 100);
    gi.ulAspectY = static_cast<ULONG>(y * zy / 100);
    gi.ulAspectXY = gi.ulAspectX * 1414 / 1000;
    gi.xStyleStep = 1;
    gi.yStyleStep = 1;
    gi.denStyleStep = static_cast<LONG>(gi.ulAspectX / 50);
    gi.ptlPhysOffset = {zx * ps.ptPrintOffset.x / 100, zy * ps.ptPrintOffset.y / 100};
    gi.szlPhysSize = {zx * ps.ptPhysPage.x / 100, zy * ps.ptPhysPage.y / 100};
    NVDEVHTINFO ht;
    // The default pattern size follows the logical resolution computed above. Sizes past 15 then
    // fall back to 5, inside the 16-entry tables.
    if (NVReadDevHTInfo(hPrinter, &ht) != NV_STORED_READ) {
        ht = DefDevHTInfo;
        ht.HTPatternSize = PickDefaultHTPatSize(gi.ulLogPixelsX, gi.ulLogPixelsY, FALSE);
    }
    if (ht.HTPatternSize > 15) ht.HTPatternSize = 5;
    gi.ciDevice = ht.ColorInfo;
    gi.ulDevicePelsDPI = ht.DevPelsDPI;
    gi.ulHTPatternSize = ht.HTPatternSize;
    gi.flHTFlags = 2;
    gi.ulPanningHorzRes = gi.ulHorzRes;
    gi.ulPanningVertRes = gi.ulVertRes;
    std::memcpy(pGdiInfo, &gi, cjGdiInfo < sizeof gi ? cjGdiInfo : sizeof gi);
    // Halftone blit state: flags 0, two entries, formats 1 and 255, xor 0,
    // the first palette entry white.
    BYTE* hb = pdev->HTBlt;
    // These byte writes follow the NVHTBLT layout, with the palette at offset 8, as NVInitHTBlt
    // does.
    std::memset(hb, 0, sizeof pdev->HTBlt);
    hb[1] = 2;    // cMaxEntries
    hb[2] = 1;    // jFormat1
    hb[3] = 255;  // jFormat2
    const DWORD white = 0xFFFFFF;
    std::memcpy(hb + 8, &white, 4);
}

// Bit-image devices get a 1-bit black-and-white palette and a dither cell chosen by pattern size;
// other devices get 24-bit RGB. The palette is kept in pdev->hpal, and at most cjDevInfo bytes are
// copied.
BOOL _SetDEVINFO(DEVDATA* pdev, const GDIINFO* gi, ULONG cjDevInfo, DEVINFO* pdi) {
    DEVINFO di{};
    const bool bitImage = (pdev->flDevice & NV_FLDEV_BITIMAGE) != 0;
    di.flGraphicsCaps = 0x537;
    if ((pdev->flDevice & NV_FLDEV_PATHS) || pdev->PrinterStatus.wModel60 >= 7) di.flGraphicsCaps |= 0x8;
    di.cFonts = 0;
    // When the first device font cannot be read, this returns FALSE if device fonts exist.
    // Otherwise the default height comes from the resolution, e.g. 600 gives 80.
    if (bitImage || !NVIFItoLF(pdev, 0, &di.lfDefaultFont)) {
        if (!bitImage && pdev->cDevFonts > 0) return FALSE;
        di.lfDefaultFont = {};
        di.lfDefaultFont.lfHeight = pdev->PrinterStatus.wXRes * 96 / 720;
        di.lfDefaultFont.lfPitchAndFamily = 0x12;
    }
    di.lfAnsiVarFont = {};
    di.lfAnsiVarFont.lfHeight = di.lfDefaultFont.lfHeight;
    di.lfAnsiVarFont.lfPitchAndFamily = 0x12;
    di.lfAnsiFixFont = {};
    di.lfAnsiFixFont.lfHeight = di.lfDefaultFont.lfHeight;
    di.lfAnsiFixFont.lfPitchAndFamily = 0x31;
    if (bitImage) {
        di.iDitherFormat = BMF_1BPP;
        ULONG k = gi->ulHTPatternSize < 16 ? gi->ulHTPatternSize : 5;
        di.cxDither = cxHTPatSize[k];
        di.cyDither = cyHTPatSize[k];
        ULONG colors[2] = {0x000000, 0xFFFFFF};
        di.hpalDefault = EngCreatePalette(PAL_INDEXED, 2, colors, 0, 0, 0);
    } else {
        di.iDitherFormat = BMF_24BPP;
        di.hpalDefault = EngCreatePalette(PAL_RGB, 0, nullptr, 0, 0, 0);
    }
    if (!di.hpalDefault) return FALSE;
    pdev->hpal = di.hpalDefault;
    std::memcpy(pdi, &di, cjDevInfo < sizeof di ? cjDevInfo : sizeof di);
    return TRUE;
}

// Returns 0xFFFF when the port name, its conversion, a printer ID of 1 or more, or the model
// resource is missing; otherwise it returns the model word at 56.
WORD _GetMaxCopies(HMODULE module, HANDLE hPrinter) {
    WCHAR name[32];
    if (!NVGetPrinterPortName(hPrinter, name, 3)) return 0xFFFF;
    LPSTR mb = NVUnicodeToMultibyte(name);
    if (!mb) return 0xFFFF;
    int id = NVGetPrinterID(module, mb);
    NVSysFree(mb);
    if (id < 1) return 0xFFFF;
    NVModelInfo* model = static_cast<NVModelInfo*>(NVGetResource(module, static_cast<WORD>(id), NV_RT_MODELINFO));
    if (!model) return 0xFFFF;
    WORD copies = NVModelWord(model, 56);
    NVSysFree(model);
    return copies;
}
