// What the fuzz targets run on one input; also run over a fixed corpus by
// the unit tests, so the same code is exercised without libFuzzer.
#pragma once
#include <cstddef>
#include <cstdint>

namespace statmon::fuzz {

// A status reply (text or tagged) of exactly size bytes, no terminator.
void StatusReply(const uint8_t* data, size_t size);
// An option-card reply of exactly size bytes, no terminator.
void OptionCardReply(const uint8_t* data, size_t size);
// A bitmap resource of the caller's resource library (packed DIB).
void BitmapResource(const uint8_t* data, size_t size);

}  // namespace statmon::fuzz
