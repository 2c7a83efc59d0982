// COMPSTUI.DLL: the common property-sheet host as the user interfaces load it by name.
#include "compstui.h"

DELVO_MODULE_TABLE(NVCompstuiModuleTable())
