// The KM output module stand-in.
#include "kmout.h"

#include <cstring>
#include <vector>

#include "delvo/handles.h"

namespace kmout {

namespace {

// The context block: opaque to the graphics entry except the job handle at
// 1404; its first word holds the buffer's state.
constexpr size_t kContextBytes = 1408;

// Per-context state, allocated by KmOpen and freed by KmClose. Its address is kept as a DWORD in
// the first four bytes of the context block, so every entry point finds it again from the context
// alone.
struct State {
    DWORD printer = 0;
    mono::PFN_SplWritePrinter sink = nullptr;
    std::vector<BYTE> buffer;
};

// Turns the context DWORD back into the address of the context block.
BYTE* Block(DWORD context) { return static_cast<BYTE*>(delvo::DwordToAddress(context)); }

// Reads the first word of the block and turns it back into the State pointer. Returns null when
// the context maps to no block.
State* StateOf(DWORD context) {
    BYTE* b = Block(context);
    if (!b) return nullptr;
    DWORD s;
    std::memcpy(&s, b, 4);
    return static_cast<State*>(delvo::DwordToAddress(s));
}

}  // namespace

// Returns 0 when the record or the out-pointer is null, when the sink address maps to null, or
// when the block cannot be allocated. GPTR zero-fills the block, so the job handle at
// kKmContextJobOffset reads 0 until the host writes it. On success the block's DWORD goes to
// *context and the result is 1.
DWORD KmOpen(const mono::KmOpenRecord* rec, DWORD* context) {
    if (!rec || !context) return 0;
    auto sink = reinterpret_cast<mono::PFN_SplWritePrinter>(delvo::DwordToAddress(rec->sink));
    if (!sink) return 0;
    BYTE* block = static_cast<BYTE*>(GlobalAlloc(GPTR, kContextBytes));
    if (!block) return 0;
    auto* st = new State;
    st->printer = rec->printer;
    st->sink = sink;
    const DWORD s = delvo::AddressToDword(st);
    std::memcpy(block, &s, 4);
    *context = delvo::AddressToDword(block);
    return 1;
}

// The job handle is read from the block on each flush, so a handle the host writes after KmOpen is
// the one the sink gets.
BOOL KmFlush(DWORD context) {
    State* st = StateOf(context);
    if (!st) return FALSE;
    if (st->buffer.empty()) return TRUE;
    DWORD job;
    std::memcpy(&job, Block(context) + mono::kKmContextJobOffset, 4);
    DWORD written = 0;
    // A single write longer than kBufferBytes is taken whole, so n can exceed kBufferBytes.
    const DWORD n = static_cast<DWORD>(st->buffer.size());
    const BOOL ok = st->sink(reinterpret_cast<HANDLE>(delvo::DwordToAddress(job)), st->buffer.data(), n, &written);
    st->buffer.clear();
    return ok && written == n;
}

// A null data pointer is accepted only with length 0, which appends nothing. Example: with 65535
// bytes held, a 3-byte write would make 65538 > 65536, so the held bytes are flushed first and
// only the 3 bytes remain held. If that flush fails, the write is refused, and the held bytes are
// gone all the same.
BOOL KmWrite(DWORD context, const void* data, DWORD length) {
    State* st = StateOf(context);
    if (!st || (!data && length)) return FALSE;
    // A full buffer goes to the sink first, so memory stays bounded.
    if (st->buffer.size() + length > kBufferBytes && !st->buffer.empty() && !KmFlush(context)) return FALSE;
    const BYTE* b = static_cast<const BYTE*>(data);
    st->buffer.insert(st->buffer.end(), b, b + length);
    return TRUE;
}

// KmClose does not flush: anything still held in the buffer is dropped. Both DWORD mappings are
// released before their objects are freed.
void KmClose(DWORD context) {
    BYTE* block = Block(context);
    if (!block) return;
    if (State* st = StateOf(context)) {
        delvo::ReleaseAddressDword(st);
        delete st;
    }
    delvo::ReleaseAddressDword(block);
    GlobalFree(block);
}

// Stores the DWORD addresses of the four entry points in the caller's table, at the slots the mono
// indices name. Returns 0 for a null table, else 1.
extern "C" DWORD KmNvEnable(DWORD* table) {
    if (!table) return 0;
    auto put = [&](int i, auto* f) { table[i] = delvo::AddressToDword(reinterpret_cast<const void*>(f)); };
    put(mono::kKmOpen, &KmOpen);
    put(mono::kKmClose, &KmClose);
    put(mono::kKmWrite, &KmWrite);
    put(mono::kKmFlush, &KmFlush);
    return 1;
}

}  // namespace kmout
