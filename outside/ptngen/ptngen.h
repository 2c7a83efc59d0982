// The pattern generator stand-in (ordinal 1, one argument: the request).
// Hatches are the printer's hatch cells of the NT renderer (16, 32 or 64
// dots square at 300, 600 and 1200 dpi and above); the answer is the cell's
// width in dots in the high 16 bits and its height in the low 16 bits, and
// with a buffer the cell's rows (width / 8 bytes each, top row first, 1 =
// ink). Dashes: the lengths of dash styles 1-4 in dots, dash and gap in
// turn, made of one unit u = the pen width (at least 1 dot) x job resolution
// across / 300 (at least 1):
//   1 dash           12u 6u
//   2 dot             2u 4u
//   3 dash-dot       12u 4u 2u 4u
//   4 dash-dot-dot   12u 4u 2u 4u 2u 4u
// the answer is their number. 0 on failure (unknown kind, style or index).
#pragma once
#include <windows.h>
#include <cstdint>

namespace ptngen {

#pragma pack(push, 1)
struct PatternRequest {
    uint32_t baseResX, baseResY;   // the model's base resolution
    uint32_t resX, resY;           // the job's resolution
    uint32_t penWidth;             // dashes; 0 for hatches
    uint32_t kind;                 // 2 dashes, 1 hatches
    uint32_t style;                // dash style 1-4 or hatch index 0-5
    uint32_t buffer;               // address number of the output, 0 to ask the size
};
#pragma pack(pop)
static_assert(sizeof(PatternRequest) == 32);

enum : uint32_t { kKindHatch = 1, kKindDash = 2 };

DWORD GeneratePattern(const PatternRequest* request);

}  // namespace ptngen
