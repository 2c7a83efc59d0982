// N_SEST32.DLL: the newer monitor product's information library.
#include "win/module_table.h"

const DelvoModuleTable* NVSest32ModuleTable();

DELVO_MODULE_TABLE(NVSest32ModuleTable())
