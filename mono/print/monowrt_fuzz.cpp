// fuzz-link: monowrtcore nvjournal nvcomp_core
// The print module draws the records of page files, which are files on
// disk: whatever records the journal reader lets through, every entry must
// read only inside them (and inside the bitmaps they carry).
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>

#include "entry/jnl_reader.h"
#include "mw_internal.h"
#include "outside/compress/compress_module.h"

namespace {

// Reads every byte of each write through a volatile sink, so that an out-of-bounds read by the
// module touches memory and is caught; it always reports success so drawing carries on.
BOOL Bytes(outmod::OutputObject*, const void* p, DWORD n) {
    volatile uint8_t sink = 0;
    for (DWORD i = 0; i < n; ++i) sink = sink ^ static_cast<const uint8_t*>(p)[i];
    return TRUE;
}
// The string writers succeed unless given null, and flush always succeeds, so no write failure
// ends a run early.
BOOL String(outmod::OutputObject*, LPCSTR s) { return s != nullptr; }
BOOL Formatted(outmod::OutputObject*, LPCSTR t, ...) { return t != nullptr; }
BOOL Flush(outmod::OutputObject*) { return TRUE; }

// Turns a function into the address number the output object holds in its slots.
template <class F>
uint32_t A(F* f) {
    return delvo::AddressToDword(reinterpret_cast<const void*>(f));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Byte 0 holds the options and the records begin at byte 1, so at least one record byte is
    // needed.
    if (size < 2) return 0;
    static outmod::OutputObject out{};
    out.writeBytes = A(&Bytes);
    out.writeString = A(&String);
    out.writeFormatted = A(&Formatted);
    out.flush = A(&Flush);
    static jobctl::JcContext ctx{};
    // The context is static, so it is zeroed on each run before anything is set.
    std::memset(&ctx, 0, sizeof ctx);
    ctx.output = delvo::AddressToDword(&out);
    // Bit 0 of byte 0 picks 600 or 300 dpi, written to both settings words 652 and 654.
    const uint16_t res = (data[0] & 1) ? 600 : 300;
    std::memcpy(ctx.settings + 652, &res, 2);
    std::memcpy(ctx.settings + 654, &res, 2);
    HANDLE heap = HeapCreate(1, 8192, 0);
    auto* st = static_cast<monowrt::PageState*>(HeapAlloc(heap, HEAP_ZERO_MEMORY, sizeof(monowrt::PageState)));
    auto* p = static_cast<monowrt::Priv*>(HeapAlloc(heap, HEAP_ZERO_MEMORY, sizeof(monowrt::Priv)));
    p->heap = heap;
    p->state = st;
    p->ctx = &ctx;
    p->resX = p->resY = p->baseX = p->baseY = res;
    // Bit 1 of byte 0 turns compact command mode on.
    p->compact = (data[0] & 2) ? monowrt::kCompactAccepted : 0;
    p->workSize = &nvcomp::WorkSize;
    p->compressRows = &nvcomp::Compress;
    p->compressGlyph = &nvcomp::GlyphCompress;
    p->decode = &nvcomp::Decode;
    p->firstFont = 1;
    // The private part is linked from state word 29 and the state from context word 2, the print
    // module's row, so the page entries find them without DsplStartDoc.
    st->priv = delvo::AddressToDword(p);
    ctx.state[2] = delvo::AddressToDword(st);
    monowrt::DsplStartPage(&ctx, nullptr);
    size_t at = 1;
    while (at < size) {
        journal::Record r;
        // The first record the journal reader rejects ends the run; each accepted record is passed
        // whole, from its first byte.
        if (journal::ReadRecord(data + at, size - at, &r) != journal::Read::kOk) break;
        const uint8_t* rec = data + at;
        switch (r.type) {
        case journal::kPathBegin: monowrt::DsplBeginPath(&ctx, rec); break;
        case journal::kPathEnd: monowrt::DsplEndPath(&ctx, rec); break;
        case journal::kPathData: monowrt::DsplPathData(&ctx, rec, r.points); break;
        case journal::kBlt16:
        case journal::kBlt32: {
            // The blit entries take the bitmap from its header, which stands just before the
            // table; without a table they get null.
            const uint8_t* src = r.sourceBlock.table ? r.sourceBlock.table - sizeof(journal::BitmapHeader) : nullptr;
            if (r.type == journal::kBlt16)
                monowrt::DsplBitBlt16(&ctx, rec, src, nullptr, nullptr, nullptr);
            else
                monowrt::DsplBitBlt32(&ctx, rec, src, nullptr, nullptr, nullptr);
            break;
        }
        case journal::kClip: monowrt::DsplSetClip(&ctx, rec); break;
        case journal::kPen: monowrt::DsplSetPen(&ctx, rec); break;
        case journal::kBrush: monowrt::DsplSetBrush(&ctx, rec); break;
        case journal::kColour: monowrt::DsplSetColor(&ctx, rec); break;
        case journal::kMix: monowrt::DsplSetMix(&ctx, rec); break;
        default: break;
        }
        at += r.length;
    }
    monowrt::DsplEndPage(&ctx);
    // The address numbers are released before the heap that holds their objects is destroyed.
    delvo::ReleaseAddressDword(p);
    delvo::ReleaseAddressDword(st);
    HeapDestroy(heap);
    return 0;
}
