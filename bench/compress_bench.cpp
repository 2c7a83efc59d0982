// Raster coders on whole 600 dpi A4 pages (a text page, a halftoned photo,
// a blank page, and the sample page as the driver renders it): MB per
// second of page bitmap, compression ratio and bytes per page, with CCITT
// Group 4 and PackBits of the TIFF library beside them for scale; and
// mode 5 as the print path sends an image (chosen, coded and written).
#include <benchmark/benchmark.h>
#include <tiffio.h>
#include <sys/stat.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <windows.h>
#include "delvo/printer_testing.h"
#include "delvo/spooler_admin.h"
#include "delvo/store_testing.h"
#include "render/channel.h"
#include "render/compress.h"
#include "render/image_out.h"
#include "render/raster_decode.h"
#include "tools/delvo/sample.h"

namespace {

constexpr DWORD kW = 4960, kH = 7016, kRw = (kW + 7) / 8;
enum Page { kText, kPhoto, kBlank, kRendered };
const char* const kPageName[] = {"text", "photo", "blank", "rendered"};

// The photo-like tone at a point: smooth shapes, 0 white .. 255 black.
BYTE Tone(DWORD x, DWORD y) {
    const double fx = x / double(kW), fy = y / double(kH);
    const double v = 0.5 + 0.25 * std::sin(fx * 9.0) * std::cos(fy * 7.0) + 0.2 * std::sin((fx + fy) * 23.0);
    return static_cast<BYTE>(std::min(255.0, std::max(0.0, v * 255.0)));
}

// Glyph-like strokes on lines of text, 1 = black.
bool TextInk(DWORD x, DWORD y) {
    const DWORD line = y % 100, col = x % 60;
    if (x < 400 || x > kW - 400 || y < 400 || y > kH - 400 || line > 60 || (x / 60) % 9 == 8) return false;
    return col < 6 || (line % 30 < 5 && col < 40) || ((col + line) % 47 < 5);
}

// The sample page of delvo print, printed through the driver to a file
// and put back together from what the stream puts on the paper: its raster
// images (the figures and pictures the engine rendered), its download
// characters and its rectangles, 1 = black. Text in the printer's own
// faces is not raster and stays white. Empty when printing fails.
std::vector<BYTE> RenderedPage() {
    namespace sp = delvo::spooler;
    std::vector<BYTE> page(size_t(kRw) * kH, 0);
    delvo::store::ScopedTempStore store;
    const std::string d = store.dir();
    std::string error;
    if (d.empty() || !sp::AddFilePrinter(d, "Bench", "Norva Delvo-A Advanced", &error)) return {};
    HDC dc = CreateDCW(nullptr, u"Bench", nullptr, nullptr);
    DOCINFOW di{sizeof(DOCINFOW), u"Sample page", nullptr, nullptr, 0};
    if (!dc || StartDocW(dc, &di) <= 0) return {};
    StartPage(dc);
    DelvoDrawSamplePage(dc);
    EndPage(dc);
    EndDoc(dc);
    DeleteDC(dc);
    std::ifstream f(sp::FilePortOf(d, "Bench"), std::ios::binary);
    const std::string stream((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    auto set = [&](LONG x, LONG y) {
        if (x >= 0 && y >= 0 && x < LONG(kW) && y < LONG(kH)) page[size_t(y) * kRw + x / 8] |= BYTE(0x80 >> (x % 8));
    };
    for (const NVPAGEMARK& m : NVPageMarks(stream)) {
        if (m.kind == NVPAGEMARK::RECTANGLE) {
            if (m.white) continue;
            for (LONG y = m.rect.top; y < m.rect.bottom; y++)
                for (LONG x = m.rect.left; x < m.rect.right; x++) set(x, y);
            continue;
        }
        const NVDECODEDIMAGE& im = m.image;
        if (!im.expanded || im.bpp != 1) continue;
        const DWORD rw = (im.width + 7) / 8;
        for (DWORD y = 0; y < im.height; y++)
            for (DWORD x = 0; x < im.width; x++)
                if ((im.pixels[y * rw + x / 8] >> (7 - x % 8)) & 1) set(m.x + LONG(x), m.y + LONG(y));
    }
    return page;
}

const std::vector<BYTE>& Bitmap(int page) {
    static std::vector<BYTE> pages[4];
    std::vector<BYTE>& b = pages[page];
    if (!b.empty()) return b;
    if (page == kRendered) {
        b = RenderedPage();
        return b;
    }
    b.assign(size_t(kRw) * kH, 0);
    static const BYTE bayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
    for (DWORD y = 0; y < kH && page != kBlank; y++)
        for (DWORD x = 0; x < kW; x++) {
            const bool ink = page == kText ? TextInk(x, y) : Tone(x, y) > bayer[y % 4][x % 4] * 16 + 8;
            if (ink) b[size_t(y) * kRw + x / 8] |= static_cast<BYTE>(0x80 >> (x % 8));
        }
    return b;
}

// The grey pages: the photo's tones, the text at full tone, an empty page.
const std::vector<BYTE>& Grey(int page) {
    static std::vector<BYTE> pages[4];
    std::vector<BYTE>& g = pages[page];
    if (!g.empty()) return g;
    g.assign(size_t(kW) * kH, 0);
    for (DWORD y = 0; y < kH && page != kBlank; y++)
        for (DWORD x = 0; x < kW; x++) g[size_t(y) * kW + x] = page == kText ? (TextInk(x, y) ? 255 : 0) : Tone(x, y);
    return g;
}

void Report(benchmark::State& state, size_t raw, size_t coded) {
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(raw));
    state.counters["ratio"] = coded ? double(raw) / double(coded) : 0.0;
    state.counters["bytes_per_page"] = double(coded);
    state.SetLabel(kPageName[state.range(0)]);
}

template <DWORD (*Enc)(const NVBITIMAGE&, NVBYTESINK*)>
void BM_Mode(benchmark::State& state) {
    const std::vector<BYTE>& bits = Bitmap(int(state.range(0)));
    if (bits.empty()) {
        state.SkipWithError("the sample page did not print");
        return;
    }
    const NVBITIMAGE img{bits.data(), LONG(kRw), kW, kH};
    std::vector<BYTE> out(bits.size() * 2 + 1024);
    DWORD n = 0;
    for (auto _ : state) {
        // One coding into a buffer (the print path's own steps are timed
        // by PrintPathMode5).
        NVBYTESINK sink;
        sink.buf = out.data();
        sink.cbBuf = DWORD(out.size());
        n = Enc(img, &sink);
        benchmark::DoNotOptimize(out.data());
    }
    Report(state, bits.size(), n);
}

// Mode 5 as the print path sends a page image: the mode chosen, the image
// coded and written to a channel whose blocks are counted and dropped.
BOOL CountBlock(LPVOID ctx, LPVOID, DWORD cb, LPDWORD written) {
    *static_cast<size_t*>(ctx) += cb;
    *written = cb;
    return TRUE;
}

void BM_PrintPathMode5(benchmark::State& state) {
    const std::vector<BYTE>& bits = Bitmap(int(state.range(0)));
    if (bits.empty()) {
        state.SkipWithError("the sample page did not print");
        return;
    }
    PRINTERSTATUS ps{};
    ps.bModel76b8 = 1;
    ps.wModelFlags = NV_MODEL_RASTER5;
    size_t sent = 0, perPage = 0;
    for (auto _ : state) {
        NVCHNL ch;
        NVInitChnl(&ch, nullptr);
        ch.pfnWrite = CountBlock;
        ch.pSplCtx = &sent;
        ch.lJobId = 1;
        NVStartBlockChnl(&ch);
        sent = 0;
        NVOutputImage(&ps, &ch, bits.data(), 0, LONG(kRw), WORD(kW), WORD(kH), TRUE, TRUE);
        NVFlushChnl(&ch);
        perPage = sent;
    }
    Report(state, bits.size(), perPage);
}

void BM_GreyBand(benchmark::State& state) {
    const std::vector<BYTE>& g = Grey(int(state.range(0)));
    const int mode = int(state.range(1));
    constexpr WORD kBand = 64;
    std::vector<BYTE> out(size_t(kW) * (kBand + 3));
    size_t coded = 0;
    for (auto _ : state) {
        coded = 0;
        for (DWORD y = 0; y < kH; y += kBand) {
            const WORD rows = WORD(std::min<DWORD>(kBand, kH - y));
            const DWORD n = DSTBand(&g[size_t(y) * kW], out.data(), DWORD(out.size()), WORD(kW), rows, kW, mode, 0);
            coded += n ? n : size_t(kW) * rows;
        }
        benchmark::DoNotOptimize(out.data());
    }
    Report(state, g.size(), coded);
}

// ---- the TIFF library's coders, writing into memory ----

struct MemFile {
    std::vector<char> data;
    toff_t pos = 0;
};
tsize_t MemRead(thandle_t, tdata_t, tsize_t) { return 0; }
tsize_t MemWrite(thandle_t h, tdata_t buf, tsize_t n) {
    auto* f = static_cast<MemFile*>(h);
    if (f->pos + n > f->data.size()) f->data.resize(f->pos + n);
    std::memcpy(f->data.data() + f->pos, buf, n);
    f->pos += n;
    return n;
}
toff_t MemSeek(thandle_t h, toff_t off, int whence) {
    auto* f = static_cast<MemFile*>(h);
    f->pos = whence == SEEK_SET ? off : whence == SEEK_CUR ? f->pos + off : f->data.size() + off;
    return f->pos;
}
int MemClose(thandle_t) { return 0; }
toff_t MemSize(thandle_t h) { return static_cast<MemFile*>(h)->data.size(); }
int MemMap(thandle_t, tdata_t*, toff_t*) { return 0; }
void MemUnmap(thandle_t, tdata_t, toff_t) {}

size_t TiffEncode(const std::vector<BYTE>& bits, int compression) {
    MemFile f;
    f.data.reserve(bits.size() + 4096);
    TIFF* t = TIFFClientOpen("page", "w", &f, MemRead, MemWrite, MemSeek, MemClose, MemSize, MemMap, MemUnmap);
    if (!t) return 0;
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, kW);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, kH);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 1);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
    TIFFSetField(t, TIFFTAG_COMPRESSION, compression);
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, kH);
    TIFFWriteEncodedStrip(t, 0, const_cast<BYTE*>(bits.data()), tmsize_t(bits.size()));
    const toff_t offset = TIFFGetStrileOffset(t, 0);
    TIFFFlushData(t);
    const toff_t count = TIFFGetStrileByteCount(t, 0);
    (void)offset;
    TIFFClose(t);
    return size_t(count);
}

void BM_Tiff(benchmark::State& state) {
    const std::vector<BYTE>& bits = Bitmap(int(state.range(0)));
    if (bits.empty()) {
        state.SkipWithError("the sample page did not print");
        return;
    }
    const int compression = int(state.range(1));
    size_t n = 0;
    for (auto _ : state) n = TiffEncode(bits, compression);
    Report(state, bits.size(), n);
}

void Pages(benchmark::internal::Benchmark* b) {
    for (int p : {kText, kPhoto, kBlank, kRendered}) b->Arg(p);
    b->Unit(benchmark::kMillisecond);
}
void GreyModes(benchmark::internal::Benchmark* b) {
    for (int p : {kText, kPhoto, kBlank})
        for (int m : {NV_DST_TRANSFORM, NV_DST_TRANSFORM_COARSE, NV_DST_DIFFERENCE}) b->Args({p, m});
    b->Unit(benchmark::kMillisecond);
}
void TiffModes(benchmark::internal::Benchmark* b) {
    for (int p : {kText, kPhoto, kBlank, kRendered})
        for (int c : {COMPRESSION_CCITTFAX4, COMPRESSION_PACKBITS}) b->Args({p, c});
    b->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_Mode<NVEncodeMode3>)->Name("Mode3")->Apply(Pages);
BENCHMARK(BM_Mode<NVEncodeMode4>)->Name("Mode4")->Apply(Pages);
BENCHMARK(BM_Mode<NVEncodeMode5>)->Name("Mode5")->Apply(Pages);
BENCHMARK(BM_PrintPathMode5)->Name("PrintPathMode5")->Apply(Pages);
BENCHMARK(BM_GreyBand)->Name("GreyBand")->Apply(GreyModes);
BENCHMARK(BM_Tiff)->Name("TiffG4_PackBits")->Apply(TiffModes);

}  // namespace

BENCHMARK_MAIN();
