// The engine's rasteriser as the other engine parts use it.
#pragma once
#include "objects.h"

// The ROP3 of a mix's ROP2 (1 to 16): the same truth table over pen and
// destination.
BYTE DelvoRop2ToRop3(ULONG rop2);
// Brushes the engine made itself; only those are read as hatches and
// patterns when drawing.
void DelvoEngRegisterBrush(EBrush* b, bool live);
EBrush* DelvoEngBrush(BRUSHOBJ* pbo);
