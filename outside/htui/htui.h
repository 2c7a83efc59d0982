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

// The device halftone dialog: the device's defaults and the information it
// adjusts (none when the caller may not change it: the dialog then only
// shows the defaults). Answered from a script of its own; an answer of 1
// or more writes the scripted 132-byte information into the adjusted one.
struct HTUIDevHTAdjData {
    DWORD DeviceFlags;      // 1 colour device
    DWORD DeviceXDPI;
    DWORD DeviceYDPI;
    void* pDefHTInfo;       // 132 bytes
    void* pAdjHTInfo;       // 132 bytes, or none: view only
};
struct HTUIDeviceCallRecord {
    char deviceName[64];
    DWORD deviceFlags, xdpi, ydpi;
    BOOL canAdjust;         // an information to adjust was given
    BYTE shown[132];        // the information the dialog showed (adjusted, else the defaults)
};
void HTUIScriptDeviceAnswer(LONG result, const void* newInfo132);
DWORD HTUIDeviceCallCount();
BOOL HTUIGetDeviceCall(DWORD index, HTUIDeviceCallRecord* out);
extern "C" LONG HTUI_DeviceColorAdjustment(LPSTR pDeviceName, HTUIDevHTAdjData* pData);

extern "C" LONG HTUI_ColorAdjustment(LPWSTR pCallerTitle, HANDLE hDefDIB, LPWSTR pDefDIBTitle,
                                     COLORADJUSTMENT* pColorAdjustment, BOOL ShowMonochromeOnly,
                                     BOOL UpdatePermission);
