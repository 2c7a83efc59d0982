// TrueType-to-device-font substitution: which resident face replaces a
// TrueType font (same family first, then the printer's substitution table
// or the model's default table), scored by bold and italic.
#pragma once
#include "devdata.h"

// Face number (1-based) of the replacing device face, 0 for none.
DWORD NVGetSubstFontID(HMODULE module, HANDLE hPrinter, DEVDATA* pdev, FONTOBJ* pfo);
// Lower is better: 32/2 for a missing italic, 16/1 for a missing bold.
DWORD NVCheckFontAttribute(const IFIMETRICS* tt, const IFIMETRICS* dev, const FONTOBJ* pfo);
