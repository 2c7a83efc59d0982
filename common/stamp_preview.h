// What both generations' watermark previews compute alike: the colour a
// one-bit watermark is drawn in, the lightening of a colour table by the
// watermark's intensity, and the width of a text in a font-metrics resource.
// Each preview keeps its own reading, scaling and result codes.
#pragma once
#include <cstddef>
#include <cstdint>
#include <windows.h>

// A watermark colour (0x00RRGGBB as the dialog keeps it) as the 0x00BBGGRR
// entry of a colour table; colours other than the seven pure ones are black.
DWORD ChangeRGB(DWORD color);

// The first n colour-table entries (4 bytes each) moved towards white so that
// density 100 leaves them and 0 makes them white.
void NVLightenColorTable(BYTE* table, DWORD n, int density);

// The logical palette a packed bitmap (40-byte header, colour table,
// pixels) is shown through on a palette display: its colour table (used
// colours, else 2, 16 or 256 for 1, 4 and 8 bits; at most 256), or for a
// 24-bit bitmap without one the 256-entry cube (red 0, 32, ... 224 fastest,
// then green, then blue 0, 64, 128, 192); null for other headers and bit
// counts.
HPALETTE NVCreateDibPalette(const void* packedDib);

// The summed widths of the first n bytes of text in the font-metrics resource
// m (size bytes, at least 58): double-byte characters take the double width
// in the four double-byte character sets, a proportional font takes its width
// table (the default character for one outside it), else the single width.
uint64_t NVFontMetricsTextWidth(const BYTE* m, size_t size, const BYTE* text, size_t n);
