// htUI.dll: the halftone dialog stand-in as the user interfaces load it by name.
#include "htui.h"

DELVO_MODULE_TABLE(HTUIModuleTable())
