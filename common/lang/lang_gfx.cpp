// Served-language test of the graphics and spool-side libraries.
#include "common/resources.h"

BOOL NVLangIsSupport(void) { return NVLangIsSupportGfx(); }
BOOL NVLangIsSupportString(void) { return NVLangIsSupportGfx(); }
