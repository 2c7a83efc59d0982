// Line drawing of the kernel image's device surface: one solid one-unit
// line command per call, clipped like the paths.
#include "attrib.h"
#include "brush.h"
#include "common/sysseam.h"
#include "encode.h"
#include "format.h"
#include "kernel.h"
#include "templates.h"
#include "vectmpl.h"

namespace {

void LineCommand(DEVDATA* pdev, LONG x1, LONG y1, LONG x2, LONG y2) {
    NVCHNL* ch = &pdev->Chnl;
    if ((pdev->flDevice & NV_FLDEV_ENCODED) && NVEncodeFits(x1) && NVEncodeFits(y1) && NVEncodeFits(x2) &&
        NVEncodeFits(y2)) {
        NVENCODE st{};
        NVEncode(ch, &st, 4, x1, y1, x2, y2);
        NVEncodeCommand(ch, &st, NV_EC_lG);
        return;
    }
    NVPrintChnl(ch, GS_COMMAND4, x1, y1, x2, y2, GS_lG);
}

}  // namespace

BOOL DrvLineTo(SURFOBJ* pso, CLIPOBJ* pco, BRUSHOBJ* pbo, LONG x1, LONG y1, LONG x2, LONG y2, RECTL* prclBounds,
               MIX mix) {
    if ((mix & 0xFFFF) == 0x0B0B) return TRUE;  // no operation on either pass
    DEVDATA* pdev = NVDevDataOf(pso);
    if (!pdev) return FALSE;
    pdev->psoDoc = pso;
    NVCHNL* ch = &pdev->Chnl;
    if (ch->lJobId == -1) return TRUE;
    pdev->LineRop.dwMix = mix;
    pdev->LineRop.dwDrawObject = 2;
    POINTL origin{0, 0};
    const ULONG r = NVPatFill(pdev, 1, pbo, &origin, mix, nullptr, FALSE, TRUE, pco, 1, nullptr, nullptr);
    if (r == 0) return FALSE;
    if (r == NV_NOT_TAKEN) return EngLineTo(pso, pco, pbo, x1, y1, x2, y2, prclBounds, mix);
    TAVLINSTATUS* ts = &pdev->TavlinStatus;
    if (pdev->flDevice & NV_FLDEV_TONE2) NVNewSelectRop2(&pdev->LineRop, ts, ch);
    // A solid line one unit wide, whatever the paths left.
    NVPrintChnl(ch, GS_dmG, 0);
    ts->dwLineWidth = 1;
    ts->dwLineCap = 0;
    ts->dwLineJoin = 3;
    NVPrintChnl(ch, GS_lwG, 1, 0, 3);
    pdev->LineRop.cStyle = 0;
    if (pdev->LineRop.pStyle) NVSysFree(pdev->LineRop.pStyle);
    pdev->LineRop.pStyle = nullptr;
    NVPrintChnl(ch, GS_lpG, 0, 0);
    // A complex clip without clip paths: the line once per clip rectangle.
    if (NVDoClipObj(pdev, pco, nullptr) == NV_CLIP_ENUM) {
        CLIPOBJ_cEnumStart(pco, FALSE, CT_RECTANGLES, CD_ANY, 0);
        BOOL more = TRUE;
        while (more && ch->lJobId != -1) {
            ENUMRECTS rects{};
            more = CLIPOBJ_bEnum(pco, sizeof rects, reinterpret_cast<ULONG*>(&rects));
            if (rects.c == 0) break;
            NVDoClipRect(pdev, &rects.arcl[0]);
            LineCommand(pdev, x1, y1, x2, y2);
        }
        return TRUE;
    }
    LineCommand(pdev, x1, y1, x2, y2);
    return TRUE;
}
