// Drawing attributes: the parts the page set-up needs (clip mode, halftone
// adjustment, the TGX test). The drawing calls add the rest.
#pragma once
#include "devdata.h"

BOOL NVIsTGX(const DEVDATA* pdev);
void NVSetClipMode(PRINTERSTATUS* ps, TAVLINSTATUS* ts, NVCHNL* ch, LONG mode);
void NVOutputTGXAdjust(DEVDATA* pdev);
