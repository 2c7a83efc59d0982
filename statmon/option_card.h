// The option-card request and the parser of the printer's reply, which names
// the card in each of the two slots.
#pragma once
#include <cstddef>
#include <cstdint>

namespace statmon {

// Two page-language commands, sent as they are, without terminator.
inline constexpr uint8_t kOptionCardRequestBytes[13] = {0x1D, '1', '0', ';', '1', 'l', 'S',
                                                   0x1D, '1', '2', 'm', 'l', 'S'};
inline constexpr char kOptionCardHeader[] = "TAVLIN mlS OPTIONCARD";
inline constexpr size_t kCardNameSize = 260;

// Parses a reply of len bytes into two 260-byte name buffers (NUL-terminated).
// 1 parsed; -1 not an option-card reply or malformed, which includes a name
// whose declared length runs past the reply or over characters that are no
// hex digits (names decoded before the fault stay; a buffer no entry reached,
// or whose entry was malformed, keeps its contents).
int ParseOptionCardReply(char* slotA, char* slotB, const char* reply, size_t len);

}  // namespace statmon
