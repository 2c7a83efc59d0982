// The printer's current drawing attributes: every setter sends its command
// only when the wanted value differs from what the printer was last told
// (kept in TAVLINSTATUS and LINEROP; -1 there means unknown).
#pragma once
#include "attrs.h"

// Grey percentage (0 white to 100 black) of a colour given as red, green,
// blue bytes, rounded up to the model's grey steps; darkness 0 to 255.
LONG NVGetGrayScale(const BYTE* rgb, WORD levels, BYTE* darkness);
void NVSetBkMode(TAVLINSTATUS* ts, NVCHNL* ch, LONG mode);
void NVSetCP(TAVLINSTATUS* ts, NVCHNL* ch, LONG x, LONG y);
void NVSetDrawObjectAndROP(TAVLINSTATUS* ts, NVCHNL* ch, LONG rop3, LONG drawObject);
void NVSetScreenMode(TAVLINSTATUS* ts, NVCHNL* ch, LONG toneScale);
void NVChangeColorSpace(TAVLINSTATUS* ts, NVCHNL* ch, DWORD space, BOOL resendToneScale);
void NVSetFillMode(TAVLINSTATUS* ts, NVCHNL* ch, LONG rule);
void NVNewSelectRop2(LINEROP* lr, TAVLINSTATUS* ts, NVCHNL* ch);
// The ROP4 of the blit in progress is pdev->dwRop4, its flags pdev->flRaster.
void NVNewSelectRop3(DEVDATA* pdev);
// kind 0 solid colour (rgb red, green, blue), 1 pattern (id).
void NVSelectPenOrBrush(PRINTERSTATUS* ps, TAVLINSTATUS* ts, NVCHNL* ch, const FORMOVERLAY* fo, BOOL resend,
                        DWORD space, LONG object, LONG kind, const BYTE* rgb, WORD patternId);
LONG NVTransLength(const FLOAT* xform, FLOAT length);
BOOL NVSetLineAttrs(TAVLINSTATUS* ts, LINEROP* lr, NVCHNL* ch, const FORMOVERLAY* fo, const LINEATTRS* la,
                    XFORMOBJ* xo, WORD res);
BOOL NVSetLineStyle(LINEROP* lr, NVCHNL* ch, const FORMOVERLAY* fo, const LINEATTRS* la, XFORMOBJ* xo, WORD res);

// Clipping. NVDoClipObj answers how the caller proceeds.
#define NV_CLIP_NONE 0
#define NV_CLIP_RECT 1
#define NV_CLIP_ENUM 3
#define NV_CLIP_PATH 4
LONG NVDoClipObj(DEVDATA* pdev, CLIPOBJ* pco, RECTL* out);
void NVDoClipRect(DEVDATA* pdev, const RECTL* rcl);
// Intersection of two rectangles (right and bottom exclusive): FALSE, and
// an empty result, unless right > left and bottom > top.
BOOL _IntersectRect(RECTL* out, const RECTL* a, const RECTL* b);
