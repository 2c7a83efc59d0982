// NVIMGPG.DLL: the image-page module as the graphics entry loads it.
#include "imgpage.h"
#include "win/module_table.h"

namespace {
const DelvoExport kExports[] = {{"NvEnable", 1, DelvoProc(&imgpage::ImgPageNvEnable)}};
const DelvoModuleTable kTable = {kExports, 1, nullptr, 0, nullptr, 0, nullptr};
}  // namespace

DELVO_MODULE_TABLE(&kTable)
