// DLVRES.DLL: the model resources of the Windows 2000 generation, no exports.
#include "common/models/model_resources500.h"
#include "win/module_table.h"

DELVO_MODULE_TABLE(NVModelResourceTable500())
