#include "overlay.h"

int NVOvlIsPrint(const FORMOVERLAY* fo, WORD placement) {
    if (fo->OverlayOn != 1 || fo->OverlayKind != 1) return 0;
    return placement == NV_OVL_ANY || fo->wFormLayer == placement ? 1 : 0;
}

int NVOvlIsCreate(const FORMOVERLAY* fo, WORD kind) {
    if (fo->OverlayOn != 1 || fo->OverlayKind != 2) return 0;
    return kind == NV_OVL_ANY || fo->wCreateState == kind ? 1 : 0;
}

int NVOvlIsMacro(const FORMOVERLAY* fo) {
    return NVOvlIsPrint(fo, NV_OVL_ANY) && fo->wOverlayNumber != 0xFFFF ? 1 : 0;
}
