// DLVUIRES.DLL / DLVUIRESH.DLL: the UI resources, no exports.
#include "monouires.h"

DELVO_MODULE_TABLE(NVMonoUiResourceTable())
