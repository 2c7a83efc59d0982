// Requests that travel over an open channel of the channel library: the
// status query of an idle printer, the tagged status, and the option-card
// request with its reply.
#pragma once
#include <cstddef>
#include <cstdint>

#include "status_record.h"

namespace statmon {

// 0 nothing new; 1 record updated; -1 failure; -2 busy or library not
// ready; 2 no memory.
int QueryIdleStatus(int channel, StatusRecord* rec, const char* printer, int pollInterval, int byPath, int spare,
                    const char* model, const char* optionCardText, int trays, int cards);

// 1 read (tag 254's value copied when there); 0 nothing new; 2 busy;
// -1 failure reported by the library; -2 not ready, no memory or other.
int ReadTaggedStatus(int channel, uint8_t* dest, size_t destSize);

// 0 sent; -1 failure.
int SendOptionCardRequest(int channel);
// 1 reply in *out (LocalAlloc, NUL-terminated, *len bytes); 0 nothing yet;
// -1 failure.
int ReceiveReply(int channel, void** out, size_t* len = nullptr);

}  // namespace statmon
