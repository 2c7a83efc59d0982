// Page placement: where each page of an N-up, booklet or plain job lands,
// which page ends a sheet, how many copies a sheet gets and when manual
// feed stops. Every framing step asks here rather than deciding itself.
#pragma once
#include "devdata.h"

// Orientation code of the page-orientation command (0 portrait, 1
// landscape, 2 and 3 the same upside down).
WORD _GetPageOrient(const NVLAYOUT* lo, const PRINTERSTATUS* ps);
// Origin of the page being set up; cLayoutPages counts the pages started
// before it.
POINTL NVPageOrigin(const NVLAYOUT* lo, const PRINTERSTATUS* ps);
// TRUE when the page that has just been drawn (cLayoutPages counting it)
// completes a sheet, which then gets its copies and form feed.
BOOL NVPageEndsSheet(const NVLAYOUT* lo);
// TRUE when, at job end, the last sheet is still open and needs its copies
// and form feed (N-up jobs only).
BOOL NVLastSheetOpen(const NVLAYOUT* lo);
// Copies command value of a sheet: the printer's own copies, or 1 where an
// output unit or collation makes the copies.
WORD NVSheetCopies(const PRINTERSTATUS* ps);

// Arguments of the manual-feed switch at a page end.
struct NVFEEDPAGES {
    WORD atStart, pageA, pageB;
};
NVFEEDPAGES NVManualFeedAtPageEnd(const NVLAYOUT* lo);
