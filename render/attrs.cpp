/*
 * Sends page set-up attributes down the printer channel. The clip mode goes out only when it
 * differs from the mode recorded in TAVLINSTATUS. The TGX adjustment sends a halftone screen
 * template and, for some densities, a curve, both chosen from the device data. NVIsTGX reports
 * whether the device flag or mode 3 selects that path.
 */
#include "attrs.h"
#include "format.h"
#include "templates.h"

BOOL NVIsTGX(const DEVDATA* pdev) { return (pdev->flDevice & NV_FLDEV_TGX) || pdev->bTGXMode3 == 1; }

void NVSetClipMode(PRINTERSTATUS*, TAVLINSTATUS* ts, NVCHNL* ch, LONG mode) {
    if (ts->dwClipMode == mode) return;
    static const char* const cmd[3] = {GS_0cmE, GS_1cmE, GS_2cmE};
    // Modes outside 0 to 2 leave both the printer and the recorded mode untouched.
    if (mode < 0 || mode > 2) return;
    NVPrintChnl(ch, cmd[mode]);
    ts->dwClipMode = mode;
    ts->bClipPathSaved = 0;
    ts->rclClip = {0, 0, 0, 0};  // the next clip rectangle goes out again
}

void NVOutputTGXAdjust(DEVDATA* pdev) {
    NVCHNL* ch = &pdev->Chnl;
    const PRINTERSTATUS& ps = pdev->PrinterStatus;
    WORD screen = pdev->wHalftoneScreen;
    // A screen outside 1 to 4 is treated as 1, and screen 3 keeps the GS_htmE3 default.
    if (screen < 1 || screen > 4) screen = 1;
    const bool flag = (ps.wModelFlags2 & 0x100) != 0;
    const WORD res = ps.wXRes;
    const char* tmpl = GS_htmE3;
    bool ra = false;
    if (screen == 1 || screen == 2) {
        const bool one = screen == 1;
        if (res == 300)
            tmpl = one ? GS_htmE1_300 : GS_htmE2_300;
        else if (flag && res == 1200) {
            tmpl = one ? GS_htmE1_1200 : GS_htmE2_1200;
            ra = true;
        } else
            tmpl = one ? GS_htmE1 : GS_htmE2;
    } else if (screen == 4) {
        tmpl = GS_htmE4;
    }
    NVPrintChnl(ch, tmpl);
    // Only the 1200-dot branch with the model flag set also sends GS_raE with the screen number.
    if (ra) NVPrintChnl(ch, GS_raE, 1, static_cast<LONG>(screen));
    static const BYTE curves[6][8] = {{0},
                                      {0, 0, 20, 40, 60, 80, 100, 100},
                                      {0, 0, 30, 40, 60, 70, 100, 100},
                                      {0},
                                      {0, 0, 40, 30, 70, 60, 100, 100},
                                      {0, 0, 40, 20, 80, 60, 100, 100}};
    WORD density = pdev->wHalftoneDensity;
    // Densities 1, 2, 4 and 5 pick a row of eight curve bytes, so rows 0 and 3 are never sent. The
    // bytes follow only while the channel has a job.
    if (density == 1 || density == 2 || density == 4 || density == 5) {
        NVPrintChnl(ch, GS_ccrE);
        if (ch->lJobId >= 0) NVWriteBYTEChnl(ch, curves[density], 8);
    }
}
