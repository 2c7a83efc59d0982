// The journal module's output per page: a page of device-font text, a page
// of vector figures, and a page picture turned grey and compressed. Each
// reports the records written and the stream's bytes per second.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

#include "delvo/handles.h"
#include "mono/entry/jnl_module.h"
#include "mono/entry/jnl_reader.h"
#include "outside/compress/compress_module.h"
#include "platform/gdi/fontobj.h"
#include "win/engbitmap.h"

namespace {

using namespace mono;

// g_bytes and g_writes add up every write that reaches Count over all pages drawn. g_capture is
// non-null only while RecordsOfOnePage draws its page, so only that one page's bytes are kept for
// parsing.
size_t g_bytes = 0, g_writes = 0;
std::vector<BYTE>* g_capture = nullptr;  // the page whose records are counted
// Installed as the host's kKmWrite output entry by Page. It never fails a write, so the journal
// module always sees all n bytes taken.
BOOL Count(DWORD, const void* data, DWORD n) {
    g_bytes += n;
    ++g_writes;
    if (g_capture) g_capture->insert(g_capture->end(), static_cast<const BYTE*>(data), static_cast<const BYTE*>(data) + n);
    return TRUE;
}

// Records of one page, read back through the stream reader.
template <class DrawPage>
size_t RecordsOfOnePage(DrawPage draw) {
    std::vector<BYTE> page;
    g_capture = &page;
    draw();
    g_capture = nullptr;
    size_t n = 0;
    // n counts only records that ReadRecord parses with kOk. Each step moves at past one record by
    // its length, and the first result other than kOk ends the count.
    for (size_t at = 0; at < page.size(); ++n) {
        journal::Record r;
        if (journal::ReadRecord(page.data() + at, page.size() - at, &r) != journal::Read::kOk) break;
        at += r.length;
    }
    return n;
}

// Page zeroes the whole JournalPdev, then sets journal mode at 600 dpi, sends all output to Count
// and points the two compression entries at the nvcomp routines. so.dhpdev is what lets every Jnl*
// call reach this pdev through the SURFOBJ.
struct Page {
    std::unique_ptr<JournalPdev> p{new JournalPdev{}};
    SURFOBJ so{};
    explicit Page(bool compress) {
        // The memset runs after construction, so every field the host block does not set here
        // starts at zero.
        std::memset(p.get(), 0, sizeof *p);
        p->host.signature = kHostSignature;
        p->host.printMode = kPrintJournal;
        p->host.resX = p->host.resY = 600;
        p->host.kmOutput.entry[kKmWrite] = delvo::AddressToDword(reinterpret_cast<void*>(&Count));
        p->host.compress.entry[0] = delvo::AddressToDword(reinterpret_cast<void*>(&nvcomp::NVGetCompressBufferSize));
        p->host.compress.entry[1] = delvo::AddressToDword(reinterpret_cast<void*>(&nvcomp::NVCompressImage));
        // Only the picture page passes true, so only it compresses.
        if (compress) p->jnl.flags |= kJnlCompress;
        so.dhpdev = reinterpret_cast<DHPDEV>(p.get());
        so.iType = STYPE_DEVICE;
    }
    // Frees the per-page state before disabling the PDEV.
    ~Page() {
        JnlFreePageState(p.get());
        JnlDisablePDEV(p.get());
    }
};

// g_bytes covers every timed iteration, so bytes per second come out over the whole run. The
// records counter comes from the single untimed page.
void Report(benchmark::State& state, size_t bytes, size_t records) {
    state.SetBytesProcessed(static_cast<int64_t>(bytes));
    state.counters["records/page"] = static_cast<double>(records);
}

void BM_JournalTextPage(benchmark::State& state) {
    Page page(false);
    IFIMETRICS ifi{};
    ifi.cjThis = sizeof ifi;
    ifi.fwdUnitsPerEm = 1000;
    ifi.fwdAveCharWidth = 600;
    ifi.fwdMaxCharInc = 600;
    ifi.ptlAspect = {600, 600};
    // A 0.05 scale on a 1000-unit em gives 50 units, the same size as the last argument.
    XFORM xf{0.05f, 0, 0, 0.05f, 0, 0};
    FONTOBJ* fo = DelvoEngCreateFontObj(FO_TYPE_DEVICE, 1, &ifi, &xf, nullptr, 50);
    page.p->host.fontCount = 1;
    page.p->host.font[0].fontId = 101;
    // 60 lines of 80 characters.
    std::vector<GLYPHPOS> gp(80);
    BRUSHOBJ black{0, nullptr};
    auto draw = [&] {
        JnlStartPage(&page.so);
        for (LONG line = 0; line < 60; ++line) {
            // Glyphs cycle 'A' to 'Z' (0x41 + i % 26), 30 units apart: x runs from 100 to 2470 and
            // the baseline sits at 100 + 80 * line.
            for (LONG i = 0; i < 80; ++i) gp[i] = {static_cast<HGLYPH>(0x41 + i % 26), nullptr, {100 + 30 * i, 100 + 80 * line}};
            // The background box spans x 100 to 2500 and 50 to 110 below the line's top, so it
            // holds the baseline at +100 and the last glyph at 2470.
            RECTL bk{100, 50 + 80 * line, 2500, 110 + 80 * line};
            STROBJ* so = DelvoEngCreateStrObj(gp.data(), 80, nullptr, 0, 0, &bk, 0);
            JnlTextOut(&page.so, so, fo, nullptr, nullptr, nullptr, &black, nullptr, nullptr, 0x0D0D);
            DelvoEngDeleteStrObj(so);
        }
        JnlSendPage(&page.so);
    };
    // The untimed page is drawn first, then g_bytes is reset so that its bytes are not in the
    // rate.
    const size_t records = RecordsOfOnePage(draw);
    g_bytes = 0;
    for (auto _ : state) draw();
    Report(state, g_bytes, records);
    DelvoEngDeleteFontObj(fo);
}
BENCHMARK(BM_JournalTextPage);

void BM_JournalVectorPage(benchmark::State& state) {
    Page page(false);
    BRUSHOBJ black{0, nullptr}, grey{0x808080, nullptr};
    LINEATTRS la{};
    la.elWidth.l = 2;
    auto draw = [&] {
        JnlStartPage(&page.so);
        for (LONG i = 0; i < 500; ++i) {
            PATHOBJ* path = EngCreatePath();
            // Coordinates are shifted left 4 into 28.4 fixed point. Each square is 200 units wide,
            // starts 10 units to the right of the one before, and runs from y 100 to 300.
            PATHOBJ_bMoveTo(path, POINTFIX{(10 * i) << 4, 100 << 4});
            POINTFIX pts[3] = {{(10 * i + 200) << 4, 100 << 4}, {(10 * i + 200) << 4, 300 << 4}, {(10 * i) << 4, 300 << 4}};
            PATHOBJ_bPolyLineTo(path, pts, 3);
            PATHOBJ_bCloseFigure(path);
            // Fills alternate black and grey, so brush changes show up in the records.
            JnlStrokeAndFillPath(&page.so, path, nullptr, nullptr, &black, &la, i % 2 ? &grey : &black, nullptr,
                                 0x0D0D, FP_WINDINGMODE);
            EngDeletePath(path);
            JnlLineTo(&page.so, nullptr, &black, 0, 10 * i, 4000, 10 * i, nullptr, 0x0D0D);
        }
        JnlSendPage(&page.so);
    };
    const size_t records = RecordsOfOnePage(draw);
    g_bytes = 0;
    for (auto _ : state) draw();
    Report(state, g_bytes, records);
}
BENCHMARK(BM_JournalVectorPage);

void BM_JournalPicturePage(benchmark::State& state) {
    Page page(true);
    // A 1200 x 900 colour picture: smooth gradients.
    const LONG w = 1200, h = 900;
    HSURF hs = reinterpret_cast<HSURF>(EngCreateBitmap(SIZEL{w, h}, 0, BMF_24BPP, BMF_TOPDOWN, nullptr));
    SURFOBJ* pic = EngLockSurface(hs);
    for (LONG y = 0; y < h; ++y) {
        BYTE* row = static_cast<BYTE*>(pic->pvScan0) + y * pic->lDelta;
        for (LONG x = 0; x < w; ++x) {
            // The channel values peak at 1199/5 = 239, 899/4 = 224 and 2097/9 = 233, so all of
            // them fit a byte without wrapping.
            row[3 * x] = static_cast<BYTE>(x / 5);
            row[3 * x + 1] = static_cast<BYTE>(y / 4);
            row[3 * x + 2] = static_cast<BYTE>((x + y) / 9);
        }
    }
    XLATEOBJ xo{};
    xo.flXlate = XO_TRIVIAL;
    xo.iSrcType = PAL_BGR;
    // The target is exactly w x h at (200, 200), so the picture is copied without stretching.
    RECTL trg{200, 200, 200 + w, 200 + h};
    POINTL at{0, 0};
    auto draw = [&] {
        JnlStartPage(&page.so);
        JnlBitBlt(&page.so, pic, nullptr, nullptr, &xo, &trg, &at, nullptr, nullptr, nullptr, 0xCCCC);
        JnlSendPage(&page.so);
    };
    const size_t records = RecordsOfOnePage(draw);
    g_bytes = 0;
    for (auto _ : state) draw();
    Report(state, g_bytes, records);
    EngUnlockSurface(pic);
    EngDeleteSurface(hs);
}
BENCHMARK(BM_JournalPicturePage);

}  // namespace

BENCHMARK_MAIN();
