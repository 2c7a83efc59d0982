// Run-length pixels of a DIB (BI_RLE8, BI_RLE4) expanded into plain rows,
// for the blits that take a DIB from the application.
#pragma once
#include <windows.h>
#include <cstddef>

namespace delvo_gdi {

// Expands the run-length data src (size bytes) of a bottom-up DIB of
// width x height pixels, 8 bits a pixel (four: 4 bits), into dst: height
// rows of stride bytes, the bottom row first as the DIB keeps it. Pixels
// the data skips (end of line, delta, end of bitmap) keep colour index 0;
// pixels past the row's end and rows above the top are dropped, and data
// that ends early ends the picture there. Never reads past size nor writes
// outside height x stride. False for a width, height or stride that cannot
// hold the picture.
bool ExpandRunLength(bool four, LONG width, LONG height, const BYTE* src, size_t size, BYTE* dst, size_t stride);

}  // namespace delvo_gdi
