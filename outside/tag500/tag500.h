// The tag-file store of the Windows 2000 generation. A printer's store is
// opened by the printer's name: its user file lies in the driver directory
// under a name made from the printer name (letters and digits kept, every
// other character as its code, so no name can reach another folder or
// another printer's file); the master file NVTG500.DAT beside it holds the
// records the driver ships (watermark template 0, fallback 1, built-ins).
#pragma once
#include <string>
#include <windows.h>
#include "win/module_table.h"

#define NVTAG500_MASTER_FILE "NVTG500.DAT"
// The user file of a printer, as a file name in the driver directory (with
// the store's %d for its number).
std::string NVTag500UserPattern(LPCSTR printer);
const DelvoModuleTable* NVTag500ModuleTable();
// Writes the master file with the watermark records the driver ships into
// a driver directory (Windows path); FALSE when it cannot be written.
BOOL NVTag500WriteMaster(LPCSTR directory);
