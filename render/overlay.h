// Form-overlay state tests of the page frame.
#pragma once
#include "devdata.h"

#define NV_OVL_ANY 65535
// 1 when an overlay is on in print mode with this placement (1 over the page,
// 2 under it; NV_OVL_ANY for any).
int NVOvlIsPrint(const FORMOVERLAY* fo, WORD placement);
// 1 when an overlay is on in create mode with this form kind (0 the spool
// side writes the form file, 1 the printer keeps it; NV_OVL_ANY for any).
int NVOvlIsCreate(const FORMOVERLAY* fo, WORD kind);
// 1 when the printed form is kept in the printer under a number.
int NVOvlIsMacro(const FORMOVERLAY* fo);
