// Stamps on the rendering side: the text stamp drawn in a device font, and
// the frame of set-up commands around the spool side's bitmap stamp.
#pragma once
#include "devdata.h"

#define NV_STAMP_ON 0x100
#define NV_STAMP_FIRSTPAGE 0x200

// Sends a bitmap stamp's settings to the spool side (at job start).
int NVStampSetBitmap(DEVDATA* pdev);
// Prints the stamp on the current page.
LONG NVStampPrint(DEVDATA* pdev);
int _PrintBitmap(DEVDATA* pdev);
int _PrintText(DEVDATA* pdev);
int _OutTextCommand(DEVDATA* pdev, LONG x, LONG y, DWORD ratio);
// The select command of a device font's metrics (size bytes): its bytes,
// their count and the translation-table id; none when the metrics do not
// hold one.
const BYTE* _GetPFMInfo(const BYTE* pfm, DWORD size, WORD* len, WORD* ctt);
// The page framing's call: the stamp of the page under its drawing (under
// TRUE, at page start) or over it (at page end), as the settings ask.
void NVStampPage(DEVDATA* pdev, BOOL under);
