// The engine's rasteriser as the other engine parts use it.
#pragma once
#include "objects.h"

// The ROP3 of a mix's ROP2 (1 to 16): the same truth table over pen and
// destination.
BYTE DelvoRop2ToRop3(ULONG rop2);
// Sets pixel (x, y) of a bitmap of any depth to the colour index v (low
// bytes first for the deep formats); false for a format it does not know.
bool DelvoEngPutPixel(SURFOBJ* so, LONG x, LONG y, ULONG v);
// Brushes the engine made itself; only those are read as hatches and
// patterns when drawing.
void DelvoEngRegisterBrush(EBrush* b, bool live);
EBrush* DelvoEngBrush(BRUSHOBJ* pbo);
