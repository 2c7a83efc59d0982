/*
 * Plans how a stretched source is sent as a grey image. NVStretchPlan puts the destination in
 * order, measures both extents and computes each axis's ratio in tenths. Step turns each ratio
 * into the grey bitmap's extent, the image resolution, the coder, the quality and a rank, and the
 * plan takes its coder and quality from one of the two axes.
 */
#include "stretch.h"
#include <cstdlib>

namespace {

// Rounds up for non-negative d and positive k: CeilDiv(75, 2) = 38.
LONG CeilDiv(LONG d, LONG k) { return (d + k - 1) / k; }

// Ratios are kept whole: absolute extents, 32 bits, saturating.
DWORD Ratio(LONG d, LONG s) {
    // Truncated d * 10 / s: 150 over 100 gives 15, and 7000 over 1 gives 70000, which is beyond 16
    // bits.
    const unsigned long long r = static_cast<unsigned long long>(d) * 10ull / static_cast<unsigned long long>(s);
    return r > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<DWORD>(r);
}

NVSTRETCHSTEP Step(BOOL level2, WORD wXRes, bool yAxis, DWORD r, LONG d, LONG s) {
    const bool high = wXRes == 600 || wXRes == 1200;
    // Level 2 at 600 or 1200 dpi keeps the printer's resolution, other level 2 uses 300, and level
    // 1 shrinks the bitmap by a whole divisor while lowering the resolution to match.
    if (level2 && high) {
        if (r <= 10) return {d, wXRes, 10, 1, 0};
        return {s, wXRes, 11, 1, 1};
    }
    if (level2) {
        if (r < 10) return {d, 300, 10, 1, 0};
        if (r <= 20) return {s, 300, 10, 1, 0};
        return {s, 300, 11, 1, 1};
    }
    if (high) {
        if (r < 20) return {CeilDiv(d, 2), 300, 11, 2, 2};
        if (r < 40) return {CeilDiv(d, 2), 300, 11, 1, 1};
        if (r < 60) return {CeilDiv(d, 4), 150, 11, 1, 1};
        if (r < 80) return {CeilDiv(d, 6), 100, 11, 1, 1};
        if (r < 100) return {CeilDiv(d, 8), 75, 10, 1, 0};
        return {CeilDiv(d, 10), 60, 10, 1, 0};
    }
    // At exactly 1:1 the x axis takes the second row and the y axis the first.
    if (yAxis ? r <= 10 : r < 10) return {CeilDiv(d, 2), 150, 11, 2, 2};
    if (r < 30) return {CeilDiv(d, 2), 150, 11, 1, 1};
    if (r < 40) return {CeilDiv(d, 3), 100, 11, 1, 1};
    if (r < 50) return {CeilDiv(d, 4), 75, 10, 1, 0};
    return {CeilDiv(d, 5), 60, 10, 1, 0};
}

}  // namespace

BOOL NVStretchPlan(BOOL level2, WORD wXRes, const RECTL* d, const RECTL* s, NVSTRETCHPLAN* p) {
    const LONG sW = std::labs(s->right - s->left), sH = std::labs(s->bottom - s->top);
    if (sW == 0 || sH == 0) return FALSE;
    p->mirrorX = d->right < d->left;
    p->mirrorY = d->bottom < d->top;
    p->rclDest.left = p->mirrorX ? d->right : d->left;
    p->rclDest.right = p->mirrorX ? d->left : d->right;
    p->rclDest.top = p->mirrorY ? d->bottom : d->top;
    p->rclDest.bottom = p->mirrorY ? d->top : d->bottom;
    p->dW = p->rclDest.right - p->rclDest.left;
    p->dH = p->rclDest.bottom - p->rclDest.top;
    p->rX = Ratio(p->dW, sW);
    p->rY = Ratio(p->dH, sH);
    p->x = Step(level2, wXRes, false, p->rX, p->dW, sW);
    p->y = Step(level2, wXRes, true, p->rY, p->dH, sH);
    // Equal ratios use x; otherwise the lower rank wins and y wins ties, so ranks 2 and 1 pick y.
    const NVSTRETCHSTEP& use = (p->rX == p->rY || p->x.rank < p->y.rank) ? p->x : p->y;
    p->coder = use.coder;
    p->quality = use.quality;
    return TRUE;
}
