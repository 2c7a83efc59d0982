// Path output: an engine path as the printer's path-register commands or as
// one polygon, polyline or mixed figure command, in absolute coordinates,
// either relative form or the packed encoded form.
#pragma once
#include "devdata.h"

#define NV_PATH_STROKE 0
#define NV_PATH_FILL 1
#define NV_PATH_BOTH 2
#define NV_PATH_CLIP 3

// Largest point count of one polyline command; longer lines continue in a
// new command from the last point sent.
#define NV_POLYLINE_MAX 16381

BOOL NVCommonPath(DEVDATA* pdev, PATHOBJ* ppo, LONG kind, FLONG flOptions);
// Size estimate in numbers, or 0 when the path cannot be sent (a Bezier
// record not in threes, a record of 32000 points or more).
DWORD NVGetPathInfo(PATHOBJ* ppo);
LONG NVJudgeTypeOfPath(LONG kind);
BOOL NVComparePath(DEVDATA* pdev, PATHOBJ* ppo, LONG reg);
void NVSavePath(DEVDATA* pdev, PATHOBJ* ppo, LONG reg);
BOOL NVPathClipRect(DEVDATA* pdev, const RECTL* rcl, BOOL absolute);
// Rectangle tests on device points: 1 clockwise, 2 counter-clockwise, 0 none.
LONG NVCheckRectRounding5(POINTL* pt);
LONG NVCheckRectRounding4(POINTL* pt);
