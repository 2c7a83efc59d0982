// Text throughput: characters per second from glyph positions to bytes at
// the port, for device-font text (selection, explicit-move writer) and for
// TrueType text printed from the download cache.
#include <benchmark/benchmark.h>
#include <cstdint>
#include <string>
#include <vector>
#include "common/models/model_resources.h"
#include "platform/gdi/fontobj.h"
#include "render/fonts.h"
#include "render/text/devtext.h"
#include "render/text/dlcache.h"
#include "render/text/ttimage.h"

namespace {

// Running count of bytes the channel hands to Discard. It is zeroed before each timed loop, so
// SetBytesProcessed reports only the loop's output plus the final flush.
int64_t g_bytes = 0;

// The channel's write hook. It drops the data, adds cb to g_bytes and reports all cb bytes as
// written with TRUE, so the benchmark times text formatting rather than port I/O.
BOOL Discard(LPVOID, LPVOID, DWORD cb, LPDWORD written) {
    g_bytes += cb;
    *written = cb;
    return TRUE;
}

// A zero-filled (GPTR) device block for model 1 at 600 by 600 dpi, with font metrics loaded and a
// started channel whose output goes to Discard. The destructor frees the download cache, the
// metrics and the block.
struct Device {
    DEVDATA* pdev = static_cast<DEVDATA*>(GlobalAlloc(GPTR, sizeof(DEVDATA)));
    Device() {
        pdev->dwMagic = NV_DEVDATA_MAGIC;
        pdev->hModule = DelvoModuleFromTable("text_bench_models.dll", NVModelResourceTable());
        pdev->PrinterStatus.wModelId = 1;
        pdev->PrinterStatus.wXRes = pdev->PrinterStatus.wYRes = 600;
        NVLoadIFIMetrics(pdev, 1);
        NVInitChnl(&pdev->Chnl, nullptr);
        pdev->Chnl.pfnWrite = Discard;
        pdev->Chnl.lJobId = 1;
        NVStartBlockChnl(&pdev->Chnl);
    }
    ~Device() {
        NVFreeDLCache(pdev);
        NVFreeIFIMetrics(pdev);
        GlobalFree(pdev);
    }
};

// 54 characters per line (44 of the sentence with its trailing space, then 10 digits), so each
// iteration adds 54 to the character count.
const char16_t kLine[] = u"The quick brown fox jumps over the lazy dog 0123456789";

void BM_DeviceFontText(benchmark::State& state) {
    Device d;
    // Scales both axes by 0.05, with no shear or offset.
    const XFORM xf{0.05f, 0, 0, 0.05f, 0, 0};
    FONTOBJ* fo = DelvoEngCreateFontObj(FO_TYPE_DEVICE, 1, d.pdev->aFontInfo[0].pIfiMetrics, &xf, nullptr, 0);
    std::vector<GLYPHPOS> gp;
    // The device-font glyph handle is the UTF-16 code unit itself. Glyphs sit on y = 300 from x =
    // 100 in steps of 25, so the last is at 100 + 25 * 53 = 1425.
    for (size_t i = 0; kLine[i]; ++i) gp.push_back({HGLYPH(kLine[i]), nullptr, {LONG(100 + 25 * i), 300}});
    g_bytes = 0;
    int64_t chars = 0;
    for (auto _ : state) {
        // Selection is inside the loop, so each iteration pays for both selecting the font and
        // writing the strings.
        _SelectFont(d.pdev, fo, &d.pdev->aFontInfo[0], FONTOBJ_pifi(fo), FONTOBJ_pxoGetXform(fo));
        _PDWriteStrings(d.pdev, ULONG(gp.size()), gp.data(), fo, &d.pdev->aFontInfo[0], FONTOBJ_pifi(fo),
                        FONTOBJ_pxoGetXform(fo));
        chars += int64_t(gp.size());
    }
    // Pushes out whatever the channel still buffers, so those bytes reach g_bytes before they are
    // reported.
    NVFlushChnl(&d.pdev->Chnl);
    state.SetItemsProcessed(chars);
    state.SetBytesProcessed(g_bytes);
    DelvoEngDeleteFontObj(fo);
}
BENCHMARK(BM_DeviceFontText);

void BM_CachedTrueTypeText(benchmark::State& state) {
    Device d;
    // Turns on the download cache with 1000 slots and a 1,000,000-byte budget before the cache
    // table is built from those numbers.
    d.pdev->flText = NV_FLTEXT_DLCACHE;
    NVCache(d.pdev)->cCacheSlots = 1000;
    NVCache(d.pdev)->cbCacheBudget = 1000000;
    _InitCacheInfoTable(d.pdev);
    FONTOBJ* fo = DelvoEngCreateFontObj(FO_TYPE_TRUETYPE, 0, nullptr, nullptr,
                                        "/usr/share/fonts/truetype/liberation/LiberationSerif-Regular.ttf", 50);
    // The benchmark is skipped, not failed, when the TrueType file cannot be opened.
    if (!fo) {
        state.SkipWithError("font file missing");
        return;
    }
    std::vector<GLYPHPOS> gp;
    for (size_t i = 0; kLine[i]; ++i) gp.push_back({DelvoEngGlyphOfChar(fo, kLine[i]), nullptr, {LONG(100 + 25 * i), 300}});
    NVTTImageOut(d.pdev, ULONG(gp.size()), gp.data(), fo);  // the first line downloads; the rest print by number
    // Zeroed after the warm-up call, so the download bytes stay out of the measured byte rate.
    g_bytes = 0;
    int64_t chars = 0;
    for (auto _ : state) {
        NVTTImageOut(d.pdev, ULONG(gp.size()), gp.data(), fo);
        chars += int64_t(gp.size());
    }
    NVFlushChnl(&d.pdev->Chnl);
    state.SetItemsProcessed(chars);
    state.SetBytesProcessed(g_bytes);
    DelvoEngDeleteFontObj(fo);
}
BENCHMARK(BM_CachedTrueTypeText);

}  // namespace

BENCHMARK_MAIN();
