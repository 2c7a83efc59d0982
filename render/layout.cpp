#include "layout.h"

WORD _GetPageOrient(const NVLAYOUT* lo, const PRINTERSTATUS* ps) {
    bool landscape = ps->wOrientation == 2;
    WORD kind = NupKind(lo);
    // Two pages side by side on a sheet turn each page a quarter.
    if (kind == 1 || kind == 2) landscape = !landscape;
    WORD code = landscape ? 1 : 0;
    if (lo->flLayout & NV_LO_UPSIDEDOWN) code += 2;
    return code;
}

POINTL NVPageOrigin(const NVLAYOUT* lo, const PRINTERSTATUS* ps) {
    POINTL org = ps->ptPrintOffset;
    WORD kind = NupKind(lo);
    if (!kind) return org;
    const LONG halfX = ps->ptOutPhysPage.x / 2, halfY = ps->ptOutPhysPage.y / 2;
    const DWORD p = lo->cLayoutPages;
    const bool odd = p % 2 == 1;
    const WORD order = lo->wLayout[NV_WL_NUPORDER], binding = lo->wLayout[NV_WL_NUPBINDING];
    if (kind == 1) {
        if (order == 4 && odd) org.x += halfY;
        if (order == 5 && !odd) org.x += halfY;
        if (order == 6 && odd) org.y += halfX;
    } else if (kind == 2) {
        if (binding == 0 && odd) org.x += halfY;
        if (binding == 1 && !odd) org.x += halfY;
        if (binding == 2 && odd) org.y += halfX;
        if (binding == 3 && !odd) org.y += halfX;
    } else if (kind == 3 && order <= 3) {
        // Quadrant of each of the four pages per order: 0 none, 1 right,
        // 2 below, 3 below right.
        static const BYTE quadrant[4][4] = {{0, 1, 2, 3}, {1, 0, 3, 2}, {0, 2, 1, 3}, {1, 3, 0, 2}};
        BYTE q = quadrant[order][p % 4];
        if (q & 1) org.x += halfX;
        if (q & 2) org.y += halfY;
    }
    return org;
}

BOOL NVPageEndsSheet(const NVLAYOUT* lo) {
    if (!(lo->flLayout & NV_LO_NUP)) return TRUE;
    const DWORD n = lo->cLayoutPages;
    switch (lo->wLayout[NV_WL_NUPKIND]) {
    case 1: return n % 2 == 0;
    case 2: return n % 4 == 0 || n % 4 == 3;
    case 3: return n % 4 == 0;
    default: return FALSE;
    }
}

BOOL NVLastSheetOpen(const NVLAYOUT* lo) {
    if (!(lo->flLayout & NV_LO_NUP)) return FALSE;
    const DWORD n = lo->cLayoutPages;
    if (n == 0) return FALSE;  // no page, no sheet
    // Counted as the pages on the last sheet: a three-page two-up job ends
    // with a sheet of one page that still needs its form feed.
    switch (lo->wLayout[NV_WL_NUPKIND]) {
    case 1: return n % 2 != 0;
    case 2: return n % 4 == 1 || n % 4 == 2;
    case 3: return n % 4 != 0;
    default: return FALSE;
    }
}

WORD NVSheetCopies(const PRINTERSTATUS* ps) {
    switch (ps->wOutputUnit) {
    case NV_OU_SORTER: return 1;
    case NV_OU_FACEDOWN:
    case NV_OU_FACEUP:
    case NV_OU_MAILBOX:
    case NV_OU_STACKER:
    case NV_OU_STACKER2:
        if (ps->bCollate == 1) return 1;
        break;
    default: break;
    }
    return ps->wCopies;
}

NVFEEDPAGES NVManualFeedAtPageEnd(const NVLAYOUT* lo) {
    if (!(lo->flLayout & NV_LO_NUP)) return {0, 1, 2};
    switch (lo->wLayout[NV_WL_NUPKIND]) {
    case 1: return {0, 2, 4};
    case 3: return {0, 4, 8};
    case 2: return lo->cLayoutPages == 4 ? NVFEEDPAGES{0, 4, 4} : NVFEEDPAGES{0, 0, 0};
    default: return {0, 0, 0};
    }
}
