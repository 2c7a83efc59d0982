// Served-language test of the user-interface libraries.
#include "common/resources.h"

BOOL NVLangIsSupport(void) { return NVLangIsSupportUI(); }
BOOL NVLangIsSupportString(void) { return NVLangIsSupportUI(); }
