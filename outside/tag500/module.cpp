// NVTAG500.DLL: the Windows 2000 tag-file store as uimono loads it by module kind.
#include "tag500.h"

DELVO_MODULE_TABLE(NVTag500ModuleTable())
