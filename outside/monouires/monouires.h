// The UI resources of the Windows 2000 user interface: page templates
// (1000-1004, 1100-1103), the version dialog (1214), message and tool-tip
// strings. The first language set (the model's language) has templates
// 1xxx and strings at id + 10000; the second set templates 2xxx and the
// plain string ids. Later issues add their dialogs and bitmaps here.
#pragma once
#include <vector>
#include <windows.h>
#include "win/module_table.h"

// Control of the version dialog that shows the version text.
#define NV500_VERSION_TEXT_ID 16402
const DelvoModuleTable* NVMonoUiResourceTable();

// The dialogs' templates (1200-1213, 2200-2213) and strings, added to the table once.
void NVAddMonoDialogResources(std::vector<DelvoResource>& resources, std::vector<DelvoString>& strings);

// The pages' templates (1003, 1100-1102 and 2xxx) and texts; the page
// placeholders leave out the templates these give.
void NVAddMonoPageResources(std::vector<DelvoResource>& resources, std::vector<DelvoString>& strings);
bool NVMonoPageHasTemplate(WORD id);

// The settings preview's pictures: bitmaps 30100-30169 (88 x 88) and
// 30200-30203 (85 x 26), one set for both languages.
void NVAddMonoPreviewBitmaps(std::vector<DelvoResource>& resources);
