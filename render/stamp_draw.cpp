// Stamps on the rendering side.
#include "stamp_draw.h"
#include "common/sysseam.h"
#include <cstring>
#include "attrs.h"
#include "common/devmode.h"
#include "common/resources.h"
#include "fonts.h"
#include "format.h"
#include "overlay.h"
#include "stamp_text.h"
#include "sysseam_render.h"
#include "templates.h"
#include "vectmpl.h"

namespace {

// The stamp settings are stored as raw bytes in PrinterStatus.StampMark and read here through the
// NVStampMark layout.
const NVStampMark& Mark(const DEVDATA* pdev) {
    return *reinterpret_cast<const NVStampMark*>(pdev->PrinterStatus.StampMark);
}

WORD U16(const BYTE* p) { return static_cast<WORD>(p[0] | (p[1] << 8)); }
// Both helpers read little-endian values from unaligned metrics bytes.
DWORD U32(const BYTE* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<DWORD>(p[3]) << 24); }

// The device font's text state is lost: the next text output selects its
// font and attributes again.
void ForgetTextState(TAVLINSTATUS& ts) {
    ts.dwTextFont = 0;
    ts.dwTextSelect = 1;
    std::memset(ts.ajText, 0, sizeof ts.ajText);
    // Both last positions are set to -1, along with clearing the font and selection.
    ts.lTextLast[0] = ts.lTextLast[1] = -1;
}

// The pieces of the font metrics the characters need; FALSE when the width
// table does not fit the resource.
bool StampFont(const BYTE* pfm, DWORD size, NVStampFont* font) {
    // Offsets into the metrics: 24 is the pixel height and 28 the average width. Bit 0 of byte 26
    // set means proportional, with a width table. 32, 33 and 34 are the first, last and default
    // character.
    font->lAvgWidth = U16(pfm + 28);
    font->lPixHeight = U16(pfm + 24);
    font->bFixed = !(pfm[26] & 1);
    font->chFirst = pfm[32];
    font->chLast = pfm[33];
    font->chDefault = pfm[34];
    font->pWidths = nullptr;
    font->cWidths = 0;
    if (!font->bFixed) {
        const WORD n = static_cast<WORD>(NVMetricsWidthCount(pfm));
        // The width table starts at 58 with 2 bytes per character. A table that would run past the
        // resource refuses the font instead of pointing outside it.
        if (58u + 2u * n > size) return false;
        font->pWidths = reinterpret_cast<const WORD*>(pfm + 58);
        font->cWidths = n;
    }
    return true;
}

// The stamp text without control bytes, which are not page-language text.
void PrintableText(const NVStampMark& m, char* out) {
    size_t k = 0;
    for (size_t i = 0; i < sizeof m.Text && m.Text[i]; ++i)
        if (static_cast<BYTE>(m.Text[i]) >= 0x20) out[k++] = m.Text[i];
    out[k] = '\0';
}

}  // namespace

int NVStampSetBitmap(DEVDATA* pdev) {
    NVCHNL* ch = &pdev->Chnl;
    const PRINTERSTATUS& ps = pdev->PrinterStatus;
    const LONG printable[2] = {ps.ptPrintable.x, ps.ptPrintable.y};
    const LONG zoom[2] = {ps.lZoom[4], ps.lZoom[5]};
    // Seven blocks go under command 250 in a fixed order (subcodes 251, 252, 253, 262, 254, 255,
    // 256). The spool-side test checks this order and each payload.
    NVSendUMDData(ch, 250, 251, printable, sizeof printable);
    NVSendUMDData(ch, 250, 252, &ps.wXRes, 2);
    NVSendUMDData(ch, 250, 253, &ps.wYRes, 2);
    NVSendUMDData(ch, 250, 262, zoom, sizeof zoom);
    NVSendUMDData(ch, 250, 254, &pdev->ColorAdjustment, 24);
    NVSendUMDData(ch, 250, 255, ps.StampMark, sizeof ps.StampMark);
    // The path is sent with its terminating NUL, and its length is capped at MAX_PATH - 1
    // characters.
    NVSendUMDData(ch, 250, 256, ps.szStampPath, static_cast<DWORD>(strnlen(ps.szStampPath, MAX_PATH - 1) + 1));
    // A TGX device gets 257 as the closing mode; otherwise a model with flag 0x800 gets 261, and
    // any other model gets no closing command.
    if (NVIsTGX(pdev))
        NVSendUMDCommand(ch, 250, 257);
    else if (ps.wModelFlags & 0x800)
        NVSendUMDCommand(ch, 250, 261);
    return 1;
}

LONG NVStampPrint(DEVDATA* pdev) {
    const NVStampMark& m = Mark(pdev);
    // A size of 0 means there is no stamp. It and an unknown kind both return 1, as if printed.
    if (m.Size == 0) return 1;
    if (m.Kind == 0) return _PrintBitmap(pdev);
    if (m.Kind == 1) return _PrintText(pdev);
    return 1;
}

int _PrintBitmap(DEVDATA* pdev) {
    NVCHNL* ch = &pdev->Chnl;
    PRINTERSTATUS& ps = pdev->PrinterStatus;
    TAVLINSTATUS& ts = pdev->TavlinStatus;
    NVSendUMDCommand(ch, 250, 258);
    // The clip is reset to the whole printable area before the stamp, so the page's own clip does
    // not cut it.
    NVSetClipMode(&ps, &ts, ch, 0);
    NVPrintChnl(ch, GS_caE, 0, 0, ps.ptPrintable.x, ps.ptPrintable.y);
    if (NVKernelImage()) {
        // The NT 4.0 spool side sends a halftoned 1-bit picture of its own:
        // no grey colour space, TGX adjustment, resolution or reset around it.
        NVPrintChnl(ch, GS_wfE, 3, 136);
        // Background mode and raster operation are set to -1 so the next drawing sends them again
        // after the stamp's own settings.
        ts.dwBkMode = ts.dwRop = -1;
        ts.dwDrawObjectSent = 4;
        // The channel is flushed before 260 so the queued set-up commands reach the stream ahead
        // of the spool side's stamp raster.
        NVFlushChnl(ch);
        NVSendUMDCommand(ch, 250, 260);
        NVSendUMDCommand(ch, 250, 259);
        return 1;
    }
    NVSendGreyColorSpace(pdev);
    NVPrintChnl(ch, GS_wfE, 3, 136);
    ts.dwBkMode = ts.dwRop = -1;
    ts.dwDrawObjectSent = 4;
    NVOutputTGXAdjust(pdev);
    NVPrintChnl(ch, GS_drE, 9, static_cast<LONG>(ps.wXRes), static_cast<LONG>(ps.wYRes));
    NVFlushChnl(ch);
    NVSendUMDCommand(ch, 250, 260);
    // TGX devices skip restoring the plain colour space after the raster; other devices get it
    // back before 259.
    if (!NVIsTGX(pdev)) NVSendPlainColorSpace(pdev);
    NVSendUMDCommand(ch, 250, 259);
    return 1;
}

int _PrintText(DEVDATA* pdev) {
    const NVStampMark& m = Mark(pdev);
    // The size is checked again here, since this function can also be called directly, not only
    // through NVStampPrint.
    if (m.Size == 0) return 1;
    char text[sizeof m.Text + 1];
    PrintableText(m, text);
    LONG w = 0, h = 0, a = 0;
    if (!NVGetStringSize(pdev->hModule, m.FontId, text, &w, &h, &a)) return 0;
    const PRINTERSTATUS& ps = pdev->PrinterStatus;
    // The printable area is scaled by the zoom percent in 64 bits; for example, zoom 80 with width
    // 4720 gives 3776.
    const LONG W = static_cast<LONG>(static_cast<int64_t>(ps.lZoom[4]) * ps.ptPrintable.x / 100);
    const LONG H = static_cast<LONG>(static_cast<int64_t>(ps.lZoom[5]) * ps.ptPrintable.y / 100);
    DWORD r = 0;
    LONG x = 0, y = 0;
    // The placement gives the position and a ratio that is passed on to the character output. A
    // failure prints no text and returns 0.
    if (!NVStampTextPlace(m, W, H, w, h, a, &r, &x, &y)) return 0;
    return _OutTextCommand(pdev, x, y, r);
}

const BYTE* _GetPFMInfo(const BYTE* pfm, DWORD size, WORD* len, WORD* ctt) {
    *len = 0;
    *ctt = 0;
    // The fixed part of the metrics is 58 bytes, followed by the width table only when bit 0 of
    // byte 26 is set.
    if (!pfm || size < 58) return nullptr;
    DWORD ext = 58;
    if (pfm[26] & 1) ext += 2u * NVMetricsWidthCount(pfm);
    // The 32-byte extension table follows, and its offset 24 points to the driver information.
    if (ext + 32 > size) return nullptr;
    const DWORD dri = U32(pfm + ext + 24);
    // Each offset is compared with size before it is subtracted, so a bad offset cannot wrap the
    // arithmetic. The driver information needs 24 bytes: 12 holds the table id and 20 holds the
    // select-string offset.
    if (dri > size || size - dri < 24) return nullptr;
    const DWORD sel = U32(pfm + dri + 20);
    if (sel > size || size - sel < 6) return nullptr;
    const WORD n = U16(pfm + sel + 4);
    // The select string has a 6-byte head with its length at 4, and all n bytes after the head
    // must lie inside the metrics.
    if (size - sel - 6 < n) return nullptr;
    *len = n;
    *ctt = U16(pfm + dri + 12);
    return pfm + sel + 6;
}

int _OutTextCommand(DEVDATA* pdev, LONG x, LONG y, DWORD ratio) {
    const NVStampMark& m = Mark(pdev);
    NVCHNL* ch = &pdev->Chnl;
    PRINTERSTATUS& ps = pdev->PrinterStatus;
    TAVLINSTATUS& ts = pdev->TavlinStatus;
    auto* pfm = static_cast<BYTE*>(NVGetResource(pdev->hModule, m.FontId, NV_RT_FONTMETRICS));
    if (!pfm) return 0;
    const DWORD size = static_cast<DWORD>(NVSysSize(pfm));
    WORD len = 0, ctt = 0;
    const BYTE* select = _GetPFMInfo(pfm, size, &len, &ctt);
    NVStampFont font{};
    bool ok = select && len > 0 && StampFont(pfm, size, &font);
    // A translation table, when one is named, must exist as a resource. It is only checked and
    // then freed.
    if (ok && ctt != 0) {
        LPVOID table = NVGetResource(pdev->hModule, ctt, NV_RT_CTT);
        ok = table != nullptr;
        if (table) NVSysFree(table);
    }
    // On any failure the metrics are freed and nothing is written, so the page prints without the
    // stamp.
    if (!ok) {
        NVSysFree(pfm);
        return 0;
    }
    NVWriteBYTEChnl(ch, select, len);
    ForgetTextState(ts);
    NVStampTextAttrs(ch, m.Angle, m.Density, (pdev->flDevice & NV_FLDEV_TONE2) != 0);
    ts.dwBkMode = -1;
    ts.dwObject = ts.dwObjectKind = ts.dwGray = ts.dwPattern = -1;
    // Lightness falls with density; for example, density 20 gives 255 - 5100/100 = 204, and
    // density 50 gives 255 - 127 = 128.
    ts.dwLightness = 255 - static_cast<LONG>(m.Density) * 255 / 100;
    ts.dwLightnessObject = 1;
    NVSetClipMode(&ps, &ts, ch, 0);
    NVPrintChnl(ch, GS_caE, 0, 0, ps.ptPrintable.x, ps.ptPrintable.y);
    ts.bClipPathSaved = 0;
    char text[sizeof m.Text + 1];
    PrintableText(m, text);
    _OutStringChars(ch, font, text, x, y, m.Angle, ratio);
    // The device font stays selected after the characters, so the text state is cleared again for
    // the page's own text.
    ForgetTextState(ts);
    NVSysFree(pfm);
    return 1;
}

void NVStampPage(DEVDATA* pdev, BOOL under) {
    PRINTERSTATUS& ps = pdev->PrinterStatus;
    if (!(ps.wStampFlags & NV_STAMP_ON)) return;
    // Bit 0 of Bits picks under (set) or over the page. Of the two calls per page, only the one
    // whose under flag matches draws the stamp.
    if (((Mark(pdev).Bits & 0x1) != 0) != (under != FALSE)) return;
    if ((ps.wStampFlags & NV_STAMP_FIRSTPAGE) && ps.bStampDone == 1) return;
    NVStampPrint(pdev);
    // The done flag is set whatever NVStampPrint returned, so a first-page-only stamp is tried
    // only once.
    ps.bStampDone = 1;
}
