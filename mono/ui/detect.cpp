// The installed-option detection over the bidirectional library. It comes
// with the installed-options dialog; until then it answers "not served" and
// the device sheet keeps the stored (or default) device property, as it does
// when the bidirectional library is missing.
#include "uimono.h"

int NVDetectOptions(NVUiContext500*)
{
    return 0;
}
