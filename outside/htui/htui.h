// The system halftone dialog library as a stand-in: HTUI_ColorAdjustment
// shows nothing; each call is recorded and answered from a script (first in,
// first out), with the colour adjustment the script gives written back. With
// nothing scripted the dialog answers 0 (cancelled) and changes nothing.
#pragma once
#include <windows.h>
#include "win/winddi.h"

struct HTUICallRecord {
    char title[64];             // the caller's title, narrowed
    BOOL monochromeOnly;
    BOOL updatePermission;
    COLORADJUSTMENT received;   // as the caller handed it in
};

void HTUIScriptAnswer(LONG result, const COLORADJUSTMENT* newValue);
DWORD HTUICallCount();
BOOL HTUIGetCall(DWORD index, HTUICallRecord* out);
void HTUIReset();
const DelvoModuleTable* HTUIModuleTable();

extern "C" LONG HTUI_ColorAdjustment(LPWSTR pCallerTitle, HANDLE hDefDIB, LPWSTR pDefDIBTitle,
                                     COLORADJUSTMENT* pColorAdjustment, BOOL ShowMonochromeOnly,
                                     BOOL UpdatePermission);
