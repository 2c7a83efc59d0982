// The UI resources of the Windows 2000 user interface: page templates
// (1000-1004, 1100-1103), the version dialog (1214), message and tool-tip
// strings. The first language set (the model's language) has templates
// 1xxx and strings at id + 10000; the second set templates 2xxx and the
// plain string ids. Later issues add their dialogs and bitmaps here.
#pragma once
#include <windows.h>
#include "win/module_table.h"

// Control of the version dialog that shows the version text.
#define NV500_VERSION_TEXT_ID 16402
const DelvoModuleTable* NVMonoUiResourceTable();
