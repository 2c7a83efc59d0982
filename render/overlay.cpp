// Form overlays on the rendering side.
#include "overlay.h"
#include "common/sysseam.h"
#include "attrib.h"
#include "attrs.h"
#include "common/resources.h"
#include "format.h"
#include "geometry.h"
#include "gfx.h"
#include "templates.h"

// Only an active overlay of kind 1 without a printer-kept number (0xFFFF) is printed by the
// driver. NV_OVL_ANY matches any layer.
int NVOvlIsPrint(const FORMOVERLAY* fo, WORD placement) {
    if (fo->OverlayOn != 1 || fo->OverlayKind != 1 || fo->wOverlayNumber != 0xFFFF) return 0;
    return placement == NV_OVL_ANY || fo->wFormLayer == placement ? 1 : 0;
}

int NVOvlIsCreate(const FORMOVERLAY* fo, WORD kind) {
    if (fo->OverlayOn != 1 || fo->OverlayKind != 2) return 0;
    return kind == NV_OVL_ANY || fo->wCreateState == kind ? 1 : 0;
}

int NVOvlIsMacro(const FORMOVERLAY* fo) { return fo->OverlayOn == 1 && fo->wOverlayNumber != 0xFFFF ? 1 : 0; }

// The model's highest command level is the last entry of its cmdLevels table. An empty table gives
// 0, a missing model record gives 1, and the record is freed with NVSysFree.
int NVOvlIsSameCommandLevel(DEVDATA* pdev) {
    auto* model = static_cast<NVModelInfo*>(
        NVGetResource(pdev->hModule, pdev->PrinterStatus.wModelId, NV_RT_MODELINFO));
    if (!model) return 1;
    int same = 0;
    if (model->cmdLevels.count > 0) {
        const WORD* levels = NVModelTable<WORD>(model, model->cmdLevels);
        same = levels[model->cmdLevels.count - 1] == pdev->FormOverlay.FuncLevel ? 1 : 0;
    }
    NVSysFree(model);
    return same;
}

// Only levels 2 and 3 are adapted, always from model id 1. The flPanel bits above the low six are
// kept, so 0x7F with word 98 = 0x05 becomes 0x45. In flDevice, only the KWL and TONE2 bits follow
// word 76 (bits 0x2 and 0x200).
int NVOvlChangeCapabilities(DEVDATA* pdev) {
    const WORD level = pdev->FormOverlay.FuncLevel;
    if (level != 2 && level != 3) return 0;
    // A form must print on every model of its level: take the first model's
    // capabilities, whatever this printer's own model is.
    auto* model = static_cast<NVModelInfo*>(NVGetResource(pdev->hModule, 1, NV_RT_MODELINFO));
    if (!model) return 0;
    PRINTERSTATUS& ps = pdev->PrinterStatus;
    const WORD m76 = NVModelWord(model, 76);
    ps.wModelWord88 = NVModelWord(model, 88);
    ps.bModel76b8 = (m76 & 0x8) ? 1 : 0;
    ps.wModel60 = NVModelWord(model, 60);
    ps.flPanel = (ps.flPanel & ~0x3Fu) | (NVModelWord(model, 98) & 0x3Fu);
    pdev->flDevice = (pdev->flDevice & ~(NV_FLDEV_KWL | NV_FLDEV_TONE2)) | ((m76 & 0x2) ? NV_FLDEV_KWL : 0) |
                     ((m76 & 0x200) ? NV_FLDEV_TONE2 : 0);
    NVSysFree(model);
    return 1;
}

// The darkness of black comes from the grey-scale conversion, and the colour sent is 255 minus it.
void NVSendGreyColorSpace(DEVDATA* pdev) {
    NVCHNL* ch = &pdev->Chnl;
    static const BYTE black[3] = {0, 0, 0};
    BYTE dark = 0;
    NVGetGrayScale(black, pdev->PrinterStatus.wModelWord88, &dark);
    NVPrintChnl(ch, GS_csEg);
    NVPrintChnl(ch, GS_tsE, 2);
    NVPrintChnl(ch, GS_ccE, 1, 255 - dark);
    pdev->TavlinStatus.dwLightnessObject = 1;
}

// The cached object, gray, pattern, line cap and join are set to -1 and the hatch is marked
// unloaded, so later drawing sends them again. The tone scale is 2 on TONE2 devices, otherwise 1.
void NVSendPlainColorSpace(DEVDATA* pdev) {
    NVCHNL* ch = &pdev->Chnl;
    TAVLINSTATUS& ts = pdev->TavlinStatus;
    NVPrintChnl(ch, GS_csE2);
    ts.dwObject = ts.dwObjectKind = ts.dwGray = ts.dwPattern = -1;
    ts.dwLineCap = ts.dwLineJoin = -1;
    ts.flHatchLoaded = 0;
    ts.dwLineWidth = 0;
    NVPrintChnl(ch, GS_tsE, (pdev->flDevice & NV_FLDEV_TONE2) ? 2 : 1);
}

int NVOvlReinitTGX_HT(DEVDATA* pdev) {
    if (NVIsTGX(pdev))
        NVSendGreyColorSpace(pdev);
    else
        NVSendPlainColorSpace(pdev);
    NVOutputTGXAdjust(pdev);
    return 1;
}

// The in-band 150/158 request goes first, so the spool side emits the form before the drawing
// state is restored.
void NVOvlPrintForm(DEVDATA* pdev) {
    NVSendUMDCommand(&pdev->Chnl, 150, 158);
    NVOvlReinitTGX_HT(pdev);
    if (pdev->PrinterStatus.wXRes != pdev->FormOverlay.wFormRes) NVSendResolution(pdev);
}
