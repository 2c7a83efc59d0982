// The common property-sheet host: calls a driver's sheet function with the
// reasons INIT, GET_INFO_HEADER, SET_RESULT and DESTROY, adds the pages it
// hands over (CPSFUNC_ADD_PROPSHEETPAGEW) to one property sheet, and keeps
// each page's CPSFUNC_SET_RESULT; the sheet function learns how the sheet
// ended from one SET_RESULT call with the sheet's result (1 OK, 0 Cancel).
#pragma once
#include <utility>
#include <vector>
#include <windows.h>
#include "win/compstui.h"
#include "win/module_table.h"

extern "C" LONG WINAPI CommonPropertySheetUIW(HWND owner, PFNPROPSHEETUI sheet, LPARAM lParam, LPDWORD result);
const DelvoModuleTable* NVCompstuiModuleTable();

// The page results the last sheet of this thread's host was handed (page
// handle, result), in the order they came.
const std::vector<std::pair<HANDLE, LRESULT>>& NVCompstuiPageResults();
