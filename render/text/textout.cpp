// DrvTextOut: every string the application draws, as device-font text, as a
// device font standing in for a TrueType font, or as downloaded TrueType
// characters; with clipping, the opaque rectangle, the text colour and the
// underline and strike-out rectangles.
#include <vector>
#include "common/sysseam.h"
#include "attrib.h"
#include "barcode_out.h"
#include "blt.h"
#include "dbcs.h"
#include "devtext.h"
#include "drawing.h"
#include "fontinfo.h"
#include "format.h"
#include "gfx.h"
#include "subst.h"
#include "templates.h"
#include "ttimage.h"

namespace {

// bVectorMono is on for the call while halftoning is off, and back off on
// every way out, so that later grey fills do not print black.
struct MonoForCall {
    DEVDATA* pdev = nullptr;
    explicit MonoForCall(DEVDATA* p) {
        if (p->PrinterStatus.bHalftoneOff == 1) {
            pdev = p;
            p->PrinterStatus.bVectorMono = 1;
        }
    }
    ~MonoForCall() {
        if (pdev) pdev->PrinterStatus.bVectorMono = 0;
    }
};

// Makes a brush current: the solid colour of the brush object.
void SelectBrush(DEVDATA* pdev, BRUSHOBJ* pbo, LONG object, bool rectangles, bool transparent) {
    PRINTERSTATUS& ps = pdev->PrinterStatus;
    TAVLINSTATUS& ts = pdev->TavlinStatus;
    const ULONG c = pbo && pbo->iSolidColor != 0xFFFFFFFF ? pbo->iSolidColor : 0;
    const BYTE rgb[3] = {BYTE(c), BYTE(c >> 8), BYTE(c >> 16)};
    if (pdev->flDevice & NV_FLDEV_TONE2) {
        NVSelectPenOrBrush(&ps, &ts, &pdev->Chnl, &pdev->FormOverlay, TRUE, NVIsTGX(pdev) ? 1 : 0, object, 0, rgb, 0);
        if (rectangles) NVSetDrawObjectAndROP(&ts, &pdev->Chnl, 0xF0, 1);
    } else {
        NVSetBkMode(&ts, &pdev->Chnl, transparent ? 1 : 100);
        NVSelectPenOrBrush(&ps, &ts, &pdev->Chnl, &pdev->FormOverlay, FALSE, ts.dwBkMode == 2 && NVIsTGX(pdev) ? 1 : 0,
                           object, 0, rgb, 0);
    }
    NVOutputTGXAdjust(pdev);
}

// The rectangle (left, top)-(right - shrink, bottom - shrink), packed in
// encoded vector mode like every other figure.
void SendRectOnly(DEVDATA* pdev, const RECTL& r, LONG shrink) {
    NVRectCommand(pdev, r.left, r.top, r.right - shrink + 1, r.bottom - shrink + 1, FALSE);
}

void SendRect(DEVDATA* pdev, const RECTL& r, LONG shrink) {
    NVPrintChnl(&pdev->Chnl, GS_dmG, 1);
    SendRectOnly(pdev, r, shrink);
}

struct Text {
    DEVDATA* pdev;
    STROBJ* pstro;
    FONTOBJ* pfo;
    NVDEVFONT* rec;
    IFIMETRICS* pifi;
    XFORMOBJ* pxo;
    bool transparent;
};

}  // namespace

namespace {

bool FixedPlacement(const STROBJ* pstro) {
    return (pstro->flAccel & SO_FLAG_DEFAULT_PLACEMENT) && pstro->ulCharInc;
}

void SetTextRop(const Text& t, LONG object) {
    if (t.pdev->flDevice & NV_FLDEV_TONE2)
        NVSetDrawObjectAndROP(&t.pdev->TavlinStatus, &t.pdev->Chnl, t.transparent ? 168 : 184, object);
}

// TrueType glyphs as downloaded characters or images.
BOOL Download(const Text& t, ULONG cGlyphs, GLYPHPOS* pgp) {
    SetTextRop(t, 3);
    if (FixedPlacement(t.pstro)) {
        NVSetCP(&t.pdev->TavlinStatus, &t.pdev->Chnl, pgp[0].ptl.x, pgp[0].ptl.y);
        return NVFixedTTImageOut(t.pdev, cGlyphs, pgp, t.pfo, t.pstro);
    }
    // text in a barcode face prints as barcode symbols
    const int bar = NVBARTextOut(t.pdev, cGlyphs, pgp, t.pfo, t.pxo, (t.pdev->flDevice & NV_FLDEV_TONE2) != 0);
    if (bar >= 0) return bar;
    return NVTTImageOut(t.pdev, cGlyphs, pgp, t.pfo);
}

// A substituted run written by the replacing face from the string's text.
BOOL Substitute(const Text& t, ULONG cGlyphs, GLYPHPOS* pgp, LPCWSTR wide) {
    DEVDATA* pdev = t.pdev;
    SetTextRop(t, 4);
    NVSetCP(&pdev->TavlinStatus, &pdev->Chnl, pgp[0].ptl.x, pgp[0].ptl.y);
    if (FixedPlacement(t.pstro) && (NVDevFontMetrics(pdev, t.rec)->jWinPitchAndFamily & 0x1))
        return NVSubstFastWriteStrings(pdev, cGlyphs, t.pfo, t.pstro, t.rec, t.pifi, t.pxo, wide);
    return NVSubstWriteStrings(pdev, cGlyphs, pgp, t.pfo, t.rec, t.pifi, t.pxo, wide);
}

// A batch of a string whose Shift-JIS face cannot print every character:
// runs the face can print are substituted, the others downloaded.
BOOL SplitRuns(const Text& t, ULONG cGlyphs, GLYPHPOS* pgp, LPCWSTR wide) {
    if (!wide) return FALSE;
    if (NVLocCheckString(wide, WORD(cGlyphs), 1) == 0) return Substitute(t, cGlyphs, pgp, wide);
    if (NVLocCheckString(wide, WORD(cGlyphs), 0) == 0) return Download(t, cGlyphs, pgp);
    int mode = NVLocCheckString(wide, WORD(cGlyphs), 0) == 1 ? 1 : 0;
    for (ULONG done = 0; done < cGlyphs; mode ^= 1) {
        const ULONG rest = cGlyphs - done;
        const WORD at = NVLocCheckString(wide + done, WORD(rest), mode);
        const ULONG n = at == 0 ? rest : at - 1u;
        if (n && !(mode == 1 ? Substitute(t, n, pgp + done, wide + done) : Download(t, n, pgp + done))) return FALSE;
        done += n;
    }
    return TRUE;
}

}  // namespace

BOOL _DrawGlyphs(const Text& t, ULONG cGlyphs, GLYPHPOS* pgp, LPCWSTR wide) {
    DEVDATA* pdev = t.pdev;
    if (pdev->iSubstFace && (!t.rec || !NVDevFontMetrics(pdev, t.rec))) return FALSE;
    if (cGlyphs == 0) return TRUE;
    if (t.rec && pdev->iSubstFace) {
        if (pdev->flTextRun & 1) return SplitRuns(t, cGlyphs, pgp, wide);
        return Substitute(t, cGlyphs, pgp, wide);
    }
    if (t.rec) {
        SetTextRop(t, 4);
        NVSetCP(&pdev->TavlinStatus, &pdev->Chnl, pgp[0].ptl.x, pgp[0].ptl.y);
        if (FixedPlacement(t.pstro)) return _PDFastWriteStrings(pdev, cGlyphs, pgp, t.pfo, t.pstro, t.rec, t.pifi, t.pxo);
        return _PDWriteStrings(pdev, cGlyphs, pgp, t.pfo, t.rec, t.pifi, t.pxo);
    }
    return Download(t, cGlyphs, pgp);
}

BOOL DrvTextOut(SURFOBJ* pso, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco, RECTL* prclExtra, RECTL* prclOpaque,
                BRUSHOBJ* pboFore, BRUSHOBJ* pboOpaque, POINTL* pptlOrg, ULONG mix) {
    if (mix == 0x0B0B) return TRUE;
    DEVDATA* pdev = pso ? NVDevDataOf(pso) : nullptr;
    if (!pso || !pstro || !pfo || !pco || !pdev || pdev->dwMagic != NV_DEVDATA_MAGIC) {
        NVSysSetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (pdev->Chnl.lJobId < 0) return TRUE;
    MonoForCall mono(pdev);
    const bool device = (pfo->flFontType & FO_TYPE_DEVICE) != 0;
    if (device && (pfo->iFace < 1 || pfo->iFace > pdev->cDevFonts)) {
        NVSysSetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (pdev->flDevice & NV_FLDEV_BITIMAGE) {
        // the page is a bitmap: the engine draws TrueType text into it itself
        if (device) return FALSE;
        return EngTextOut(pso, pstro, pfo, pco, prclExtra, prclOpaque, pboFore, pboOpaque, pptlOrg, mix);
    }
    pdev->iSubstFace = 0;
    if (!device && (pfo->flFontType & FO_TYPE_TRUETYPE) && (pdev->flText & 0x1)) {
        pdev->flTextRun &= ~1u;
        pdev->iSubstFace = NVGetSubstFontID(pdev->hModule, pdev->Chnl.hPrinter, pdev, pfo);
        if (pdev->iSubstFace && pdev->aFontInfo[pdev->iSubstFace - 1].wCttId == 20 && pstro->pwszOrg) {
            if (NVLocCheckString(pstro->pwszOrg, WORD(pstro->cGlyphs), 1) == 0) {
            } else if (NVLocCheckString(pstro->pwszOrg, WORD(pstro->cGlyphs), 0) == 0) {
                pdev->iSubstFace = 0;
            } else {
                pdev->flTextRun |= 1;
            }
        }
    }
    Text t{pdev, pstro, pfo, nullptr, nullptr, FONTOBJ_pxoGetXform(pfo), (mix >> 8) == 0x0B};
    if (device || pdev->iSubstFace) {
        t.rec = &pdev->aFontInfo[(device ? pfo->iFace : pdev->iSubstFace) - 1];
        t.pifi = FONTOBJ_pifi(pfo);
        if (!t.pifi) return FALSE;
    }
    RECTL bounds{};
    const DWORD paths = pdev->flDevice & NV_FLDEV_PATHS;
    if (pco->iDComplexity == DC_COMPLEX && pco->iMode == TC_RECTANGLES) pdev->flDevice &= ~NV_FLDEV_PATHS;
    const LONG clip = NVDoClipObj(pdev, pco, &bounds);
    pdev->flDevice |= paths;

    // fn once per clip rectangle crossing `against`, clipped to it; FALSE
    // as soon as fn fails.
    auto eachClip = [&](const RECTL& against, auto&& fn) -> BOOL {
        CLIPOBJ_cEnumStart(pco, FALSE, CT_RECTANGLES, CD_ANY, 0);
        ENUMRECTS er;
        BOOL more;
        do {
            more = CLIPOBJ_bEnum(pco, sizeof er, reinterpret_cast<ULONG*>(&er));
            RECTL r;
            if (er.c && _IntersectRect(&r, &er.arcl[0], &against)) {
                NVDoClipRect(pdev, &r);
                if (!fn()) return FALSE;
            }
        } while (more);
        return TRUE;
    };
    // every glyph batch, in one call when the string holds its positions
    auto glyphs = [&](const RECTL* only) -> BOOL {
        ULONG done = 0;
        auto batch = [&](ULONG c, GLYPHPOS* p) -> BOOL {
            LPCWSTR wide = pstro->pwszOrg ? pstro->pwszOrg + done : nullptr;
            done += c;
            if (!only) return _DrawGlyphs(t, c, p, wide);
            return eachClip(*only, [&] { return _DrawGlyphs(t, c, p, wide); });
        };
        if (pstro->pgp) return batch(pstro->cGlyphs, pstro->pgp);
        STROBJ_vEnumStart(pstro);
        ULONG c = 0;
        GLYPHPOS* p = nullptr;
        BOOL more;
        do {
            more = STROBJ_bEnum(pstro, &c, &p);
            if (c && !batch(c, p)) return FALSE;
        } while (more);
        return TRUE;
    };

    if (clip != NV_CLIP_ENUM) {
        if (prclOpaque) {
            SelectBrush(pdev, pboOpaque, 0, true, false);
            SendRect(pdev, *prclOpaque, 0);
        }
        if (t.rec && !_SelectFont(pdev, pfo, t.rec, t.pifi, t.pxo)) return FALSE;
        SelectBrush(pdev, pboFore, 1, false, t.transparent);
        if (!glyphs(nullptr)) return FALSE;
        if (prclExtra) {
            SelectBrush(pdev, pboFore, 0, true, t.transparent);
            for (RECTL* r = prclExtra; r->left || r->top || r->right || r->bottom; ++r) SendRect(pdev, *r, 0);
        }
        return TRUE;
    }
    if (prclOpaque) {
        SelectBrush(pdev, pboOpaque, 0, true, false);
        // The draw mode is set once, twice over, for all the clip pieces.
        NVPrintChnl(&pdev->Chnl, GS_dmG, 1);
        NVPrintChnl(&pdev->Chnl, GS_dmG, 1);
        eachClip(*prclOpaque, [&] {
            SendRectOnly(pdev, *prclOpaque, 1);
            return TRUE;
        });
    }
    if (t.rec && !_SelectFont(pdev, pfo, t.rec, t.pifi, t.pxo)) return FALSE;
    SelectBrush(pdev, pboFore, 1, false, t.transparent);
    if (!glyphs(&pstro->rclBkGround)) return FALSE;
    if (prclExtra) {
        SelectBrush(pdev, pboFore, 0, true, t.transparent);
        for (RECTL* r = prclExtra; r->left || r->top || r->right || r->bottom; ++r)
            eachClip(*r, [&] {
                SendRect(pdev, *r, 1);
                return TRUE;
            });
    }
    return TRUE;
}
