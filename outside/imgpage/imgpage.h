// The image-page module stand-in (print mode 1). The page is an engine
// bitmap of the printable area at one bit per pixel, which the engine draws
// into itself (no drawing call is hooked). At the page end the module sends
// a start-page record, the bitmap as blt records of bands of at most
// kBandRows rows (compressed in mode 5 by the compression module when that
// is smaller, through the journal's own blit writer, whose state it keeps
// behind the host PDEV as the journal module does), and an end-page record.
#pragma once
#include <windows.h>

namespace imgpage {

constexpr LONG kBandRows = 256;
extern "C" DWORD ImgPageNvEnable(DWORD* table);

}  // namespace imgpage
