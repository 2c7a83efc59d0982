// fuzz-link: nvimage
// Drives the image pipeline's calls with random parameters and small images:
// sessions, set-up, the statistics pass in pieces, bands anywhere (also
// outside the image), reads of any rectangle and releases. Every buffer given
// to the pipeline is as large as its description says.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <vector>

#include "nvimage/img_pipeline.h"
#include "win/module_table.h"
#include "windows.h"

namespace {

HMODULE Patterns() {
    static std::vector<uint8_t> small(1078 + 128 * 128), large(1078 + 256 * 256);
    static DelvoResource resources[4];
    static DelvoModuleTable table{};
    static HMODULE module = [] {
        for (size_t i = 0; i < small.size(); ++i) small[i] = (uint8_t)(i * 29);
        for (size_t i = 0; i < large.size(); ++i) large[i] = (uint8_t)(i * 13);
        for (int id = 1; id <= 4; ++id) {
            std::vector<uint8_t>& bits = id == 4 ? large : small;
            resources[id - 1] = {MAKEINTRESOURCEA(IMG_PATTERN_RESOURCE_TYPE), MAKEINTRESOURCEA(id), bits.data(),
                                 (DWORD)bits.size()};
        }
        table.resources = resources;
        table.resourceCount = 4;
        return DelvoModuleFromTable("imgfuzz.dll", &table);
    }();
    return module;
}

// Formats to draw from for sources, bands and reads.
const uint32_t kTypes[] = {1, 2, 4, 8, 3, 0};
// Each value is shifted left 16 bits into the resolution word handed to setup.
const uint32_t kDpi[] = {120, 180, 300, 360, 600, 720, 250};

struct Buffer {
    ImgDescription desc{};
    std::vector<uint8_t> px;
};

// A description and pixels of up to 40 x 40, its stride at least a row.
Buffer MakeBuffer(FuzzedDataProvider& in, uint32_t format, uint32_t bits) {
    Buffer b;
    b.desc.width = in.ConsumeIntegralInRange<uint32_t>(0, 40);
    b.desc.height = in.ConsumeIntegralInRange<uint32_t>(0, 40);
    b.desc.bitsPerPixel = bits;
    b.desc.format = format | (in.ConsumeBool() ? (uint32_t)IMG_BOTTOM_UP : 0u);
    // At least a full row of bytes, plus 0 to 5 bytes of slack.
    b.desc.rowStride = b.desc.width * (bits / 8) + in.ConsumeIntegralInRange<uint32_t>(0, 5);
    // One byte more than stride times height, so the buffer is never empty and data() points at
    // storage even for a 0 x 0 image.
    b.px.resize((size_t)b.desc.rowStride * b.desc.height + 1);
    for (uint8_t& v : b.px) v = in.ConsumeIntegral<uint8_t>();
    return b;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    ImgConvRequest req{};
    req.size = 52;
    req.mode = in.ConsumeIntegralInRange<uint32_t>(0, 2);
    req.adjustmentKind = in.ConsumeIntegralInRange<int32_t>(-2, 5);
    req.filterKind = in.ConsumeIntegralInRange<int32_t>(-2, 4);
    // The stages treat sharpness 0, 5 and anything else as three separate cases; 7 reaches the
    // last case through a value other than 10.
    req.sharpness = in.PickValueInArray({0, 5, 10, 7});
    req.smoothing = in.ConsumeIntegralInRange<uint32_t>(0, 2);
    req.correctionBits = in.ConsumeIntegralInRange<uint32_t>(0, 8);
    const uint32_t conversion = in.ConsumeIntegralInRange<uint32_t>(0, 2);
    const uint32_t enlarge = in.ConsumeIntegralInRange<uint32_t>(0, 1);
    ImgSession* session = nullptr;
    // A request may be omitted. A failed session ends the input.
    if (ImgCreateSession(conversion, enlarge, in.ConsumeBool() ? &req : nullptr, &session, Patterns()) != 0) return 0;

    const int transforms = in.ConsumeIntegralInRange<int>(1, 2);
    for (int n = 0; n < transforms; ++n) {
        ImgConvRequest own = req;
        // Each transform can get its own filter kind, from a narrower range than the session's.
        own.filterKind = in.ConsumeIntegralInRange<int32_t>(-1, 3);
        ImgTransform* t = nullptr;
        if (ImgOpenTransform(session, in.ConsumeBool() ? &own : nullptr, &t) != 0) continue;
        const uint32_t format = in.PickValueInArray(kTypes);
        const uint32_t bits = in.PickValueInArray({24u, 32u, 16u});
        ImgDescription src{}, dst{};
        src.width = in.ConsumeIntegralInRange<uint32_t>(0, 48);
        src.height = in.ConsumeIntegralInRange<uint32_t>(0, 48);
        // About one input in sixteen takes a height from the full 32-bit range.
        if (in.ConsumeIntegralInRange<int>(0, 15) == 0) src.height = in.ConsumeIntegral<uint32_t>();
        src.bitsPerPixel = bits;
        src.format = format | (in.ConsumeBool() ? (uint32_t)IMG_BOTTOM_UP : 0u);
        dst = src;
        // The destination keeps the source format seven times in eight.
        dst.format = (in.ConsumeIntegralInRange<int>(0, 7) ? format : in.PickValueInArray(kTypes)) |
                     (in.ConsumeBool() ? (uint32_t)IMG_BOTTOM_UP : 0u);
        dst.height = in.ConsumeIntegralInRange<uint32_t>(0, 200);
        uint32_t resolution = in.PickValueInArray(kDpi) << 16;
        int32_t m[4], k = 0;
        // Setup runs either before or after the statistics pieces, so both call orders are
        // exercised.
        const bool setupFirst = in.ConsumeBool();
        auto setup = [&] {
            return ImgSetupTransform(t, in.ConsumeIntegralInRange<uint32_t>(0, 3), &src, &dst, &resolution,
                                     in.ConsumeIntegralInRange<int>(0, 20) ? 1u : 2u, &m[0], &m[1], &m[2], &m[3], &k,
                                     in.ConsumeIntegralInRange<uint32_t>(0, 2), in.ConsumeIntegralInRange<uint32_t>(0, 2));
        };
        if (setupFirst) setup();
        const int pieces = in.ConsumeIntegralInRange<int>(0, 3);
        for (int p = 0; p < pieces; ++p) {
            Buffer b = MakeBuffer(in, format, bits);
            // Pieces may lie partly or wholly outside the image.
            ImgWriteSource(t, in.ConsumeIntegralInRange<int32_t>(-50, 50), in.ConsumeIntegralInRange<int32_t>(-50, 50),
                           &b.desc, b.px.data(), 0);
        }
        // A final call with no description or pixels, carrying only its last argument.
        ImgWriteSource(t, 0, 0, nullptr, nullptr, in.ConsumeIntegralInRange<uint32_t>(0, 2));
        if (!setupFirst) setup();

        std::vector<Buffer> bands;
        // Reserving all six up front keeps the data() pointers of earlier bands valid as more
        // bands are pushed.
        bands.reserve(6);
        const int count = in.ConsumeIntegralInRange<int>(0, 6);
        for (int b = 0; b < count; ++b) {
            bands.push_back(MakeBuffer(in, format, bits));
            ImgAddOutputBand(t, in.ConsumeIntegralInRange<int32_t>(-60, 60), in.ConsumeIntegralInRange<int32_t>(-60, 60),
                             &bands.back().desc, bands.back().px.data());
        }
        const int reads = in.ConsumeIntegralInRange<int>(0, 4);
        for (int r = 0; r < reads; ++r) {
            // Either the source depth or 32, raised to at least 24, so a 16-bit read is never
            // requested.
            const uint32_t outBits = in.ConsumeBool() ? bits : 32;
            Buffer out = MakeBuffer(in, format, outBits < 24 ? 24 : outBits);
            ImgReadOutputRect(t, &out.desc, out.px.data(), in.ConsumeIntegralInRange<int32_t>(-100, 200),
                              in.ConsumeIntegralInRange<int32_t>(-100, 200));
            if (in.ConsumeBool())
                ImgReleaseOutputBands(t, in.ConsumeIntegralInRange<int32_t>(-10, 60),
                                      in.ConsumeIntegralInRange<int32_t>(-10, 60),
                                      in.ConsumeIntegralInRange<int32_t>(-10, 100),
                                      in.ConsumeIntegralInRange<int32_t>(-10, 100));
        }
        // Every transform is closed before the session is destroyed.
        ImgCloseTransform(t);
    }
    ImgDestroySession(session);
    return 0;
}
