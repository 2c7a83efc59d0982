// NVRECSTORE.DLL: the tag-file store as the user interfaces load it by name.
#include "recstore.h"

DELVO_MODULE_TABLE(NVRecStoreModuleTable())
