// Text stamps: placement and commands.
#include "stamp_text.h"
#include <algorithm>
#include "common/helpers.h"
#include "common/resources.h"
#include "format.h"
#include "templates.h"
#include "vectmpl.h"

namespace stamptmpl {
// One-integer templates for the text's rotation and for its character width and height.
const char GS_roF[] = NV_GS "%droF";
const char GS_wmF[] = NV_GS "%dwmF";
const char GS_hmF[] = NV_GS "%dhmF";
}  // namespace stamptmpl

BOOL NVStampTextPlace(const NVStampMark& m, LONG W, LONG H, LONG w, LONG h, LONG a, DWORD* ratio,
                      LONG* x, LONG* y) {
    // Refuses a text width of zero or less and any position above 4.
    if (w <= 0 || m.Position > 4) return FALSE;
    // The target is Size percent of the area's longer side, computed in 64 bits: 50% of max(4000,
    // 3000) gives 2000.
    LONG target = static_cast<LONG>(static_cast<int64_t>(m.Size) * std::max(W, H) / 100);
    // r is the scale in thousandths that fits width w to the target (1000 to 2000 gives 2000), and
    // width, height and ascent are all scaled by it.
    DWORD r = NVGetAdjustRatio(static_cast<DWORD>(w), static_cast<DWORD>(std::max<LONG>(target, 0)));
    w = static_cast<LONG>(static_cast<int64_t>(w) * r / 1000);
    h = static_cast<LONG>(static_cast<int64_t>(h) * r / 1000);
    a = static_cast<LONG>(static_cast<int64_t>(a) * r / 1000);
    const LONG c = NVCos(m.Angle), s = NVSin(m.Angle);
    LONG px = 0, py = 0;
    switch (m.Position) {
    case 0:
        // Cosine and sine are in ten-thousandths; at 0 degrees this centres the box across the
        // area and puts the baseline an ascent below a vertically centred top: 1000 and 1620 for
        // the tested text.
        px = (W - w) / 2 + (w - (c * w + s * h) / 10000) / 2 + s * a / 10000;
        py = a + (H - h) / 2 + (s * w - c * h) / 20000 - (a - h / 2) + c * a / 10000;
        break;
    // Corners put the left or right edge on the area's side, and the baseline either an ascent
    // below the top or a descent (h - a) above the bottom.
    case 1: px = 0, py = a; break;
    case 2: px = W - w, py = a; break;
    case 3: px = 0, py = H - (h - a); break;
    case 4: px = W - w, py = H - (h - a); break;
    }
    // A centred stamp moves half as far as a corner stamp for one shift.
    const LONG div = m.Position == 0 ? 100 : 50;
    // Shifts are percentages of half the area: +20 moves a centred stamp 20 * 2000 / 100 = 400
    // dots.
    px += m.ShiftX * (W / 2) / div;
    py += m.ShiftY * (H / 2) / div;
    *ratio = r;
    *x = px;
    *y = py;
    return TRUE;
}

void NVStampTextAttrs(NVCHNL* ch, SHORT angle, WORD density, BOOL toneTwo) {
    // Negative angles are wrapped once: -30 prints as 330.
    NVPrintChnl(ch, stamptmpl::GS_roF, angle < 0 ? angle + 360 : static_cast<LONG>(angle));
    if (toneTwo) {
        NVPrintChnl(ch, GS_tsE, 2);
        NVPrintChnl(ch, GS_wfE, 4, 168);
    } else {
        NVPrintChnl(ch, GS_owE, 0);
    }
    NVPrintChnl(ch, GS_spE, 1, 0, static_cast<LONG>(density));
    // The grey level falls as density rises: 100 gives 255 - 255 = 0 and 0 gives 255.
    LONG g = static_cast<LONG>(density) * 255 / 100;
    NVPrintChnl(ch, GS_ccE, 1, 255 - g);
}

void _OutStringChars(NVCHNL* ch, const NVStampFont& font, LPCSTR text, LONG x, LONG y, SHORT angle,
                     DWORD ratio) {
    const int64_t r = ratio;
    // Character width and height are the font metrics times ratio / 1000, in 64 bits.
    NVPrintChnl(ch, stamptmpl::GS_wmF, static_cast<LONG>(font.lAvgWidth * r / 1000));
    NVPrintChnl(ch, stamptmpl::GS_hmF, static_cast<LONG>(font.lPixHeight * r / 1000));
    const LONG c = NVCos(angle), s = NVSin(angle);
    // The loop stops at the first zero byte.
    for (const BYTE* p = reinterpret_cast<const BYTE*>(text); *p; ++p) {
        if (*p < 0x20) continue;
        NVPrintChnl(ch, GS_X, x);
        NVPrintChnl(ch, GS_Y, y);
        NVWriteCharChnl(ch, *p);
        LONG width = font.lAvgWidth;
        if (!font.bFixed && font.pWidths) {
            // Bytes outside chFirst to chLast are measured as chDefault, though the byte itself is
            // still printed.
            BYTE b = (*p >= font.chFirst && *p <= font.chLast) ? *p : font.chDefault;
            // A width table shorter than its range gives the average width.
            if (b >= font.chFirst && b - font.chFirst < font.cWidths) width = font.pWidths[b - font.chFirst];
        }
        // Each advance follows the angle: x grows with the cosine and y falls with the sine, so at
        // 90 degrees the text runs up the page.
        LONG adv = static_cast<LONG>(width * r / 1000);
        x += c * adv / 10000;
        y -= s * adv / 10000;
    }
}
