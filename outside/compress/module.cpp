// NVCOMP.DLL: the compression module, by name for the graphics entry and by
// ordinal for the print module.
#include "compress_module.h"
#include "win/module_table.h"

namespace {
const DelvoExport kExports[] = {
    {"NVGetCompressBufferSize", 0, DelvoProc(&nvcomp::NVGetCompressBufferSize)},
    {"NVCompressImage", 0, DelvoProc(&nvcomp::NVCompressImage)},
    {nullptr, 1, DelvoProc(&nvcomp::WorkSize)},
    {nullptr, 2, DelvoProc(&nvcomp::Compress)},
    {nullptr, 5, DelvoProc(&nvcomp::Decode)},
    {nullptr, 7, DelvoProc(&nvcomp::GlyphCompress)},
};
const DelvoModuleTable kTable = {kExports, 6, nullptr, 0, nullptr, 0, nullptr};
}  // namespace

DELVO_MODULE_TABLE(&kTable)
