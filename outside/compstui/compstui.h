// The common property-sheet host: calls a driver's sheet function with the
// reasons INIT, GET_INFO_HEADER, SET_RESULT and DESTROY, adds the pages it
// hands over (CPSFUNC_ADD_PROPSHEETPAGEW) to one property sheet, and passes
// a page's CPSFUNC_SET_RESULT on to the sheet function.
#pragma once
#include <windows.h>
#include "win/compstui.h"
#include "win/module_table.h"

extern "C" LONG WINAPI CommonPropertySheetUIW(HWND owner, PFNPROPSHEETUI sheet, LPARAM lParam, LPDWORD result);
const DelvoModuleTable* NVCompstuiModuleTable();
