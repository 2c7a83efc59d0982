// NVSTAMP.DLL: the built-in watermark bitmaps, no exports.
#include "stampres.h"

DELVO_MODULE_TABLE(stampres::StampResourceTable())
