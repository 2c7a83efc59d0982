// How a stretched colour or grey source is sent as a grey image: the grey
// bitmap's size, the image resolution, coder and quality, from the stretch
// ratio and the printer's resolution and command set.
#pragma once
#include <windows.h>

struct NVSTRETCHSTEP {
    LONG extent;   // grey bitmap pixels along the axis
    WORD wRes;     // image resolution handed to the printer
    WORD coder;    // 10 difference, 11 transform
    WORD quality;  // 1 normal, 2 coarse
    WORD rank;
};

struct NVSTRETCHPLAN {
    RECTL rclDest;             // the destination put in order
    BOOL mirrorX, mirrorY;
    LONG dW, dH;
    DWORD rX, rY;              // tenths of the scale factor
    NVSTRETCHSTEP x, y;
    WORD coder, quality;       // the axis chosen
};

// FALSE for a source of zero width or height: nothing can be scaled from it.
BOOL NVStretchPlan(BOOL level2, WORD wXRes, const RECTL* prclDest, const RECTL* prclSrc, NVSTRETCHPLAN* plan);
