// The stamp resource module (module kind 85, "StampResourceModule"): the
// built-in watermark bitmaps that a stamp record names by resource id
// instead of a file (stamp attribute bit 3, the id in the first u16 of the
// stamp string). Job control draws them on the page; the watermark dialog
// shows them in its preview. Each is a bitmap resource (type 2) holding a
// packed device-independent bitmap: a 40-byte information header, the
// colour table, the bits (rows bottom-up, padded to 4 bytes), as the
// readers of both sides expect.
#pragma once
#include <cstdint>

#include "win/module_table.h"

namespace stampres {

// Resource ids of the built-in bitmaps.
enum : uint16_t {
    kConfidential = 1,  // the word CONFIDENTIAL, 1 bit per pixel
    kDraft = 2,         // DRAFT, 1 bit per pixel
    kCopy = 3,          // COPY, 1 bit per pixel
    kSeal = 4,          // a round seal, 8 bits per pixel, grey ramp from its centre
};

// The module's table (built once, on first use).
const DelvoModuleTable* StampResourceTable();

}  // namespace stampres
