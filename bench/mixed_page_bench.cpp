// A whole mixed page from the application's drawing calls to the bytes at
// the printer's port: a paragraph in a device face, vector figures, one grey
// picture and one TrueType line, through the graphics engine, gfx351 and
// the spooler. Reported per page and as pages per second, with the bytes
// each page sends.
//
// The same page (and a text and a vector page) on a Windows 2000 printer of
// the same model: graphics entry, journal, the despooler's two threads, job
// control and the print module, 100 pages a job. Reported: the CPU time of
// both threads per page (the process's) and the wall time of the job (the
// replay thread's 100 ms poll bounds a page's latency, not the throughput).
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <time.h>

#include <cmath>
#include <string>
#include <vector>

#include <windows.h>
#include "delvo/printer_testing.h"
#include "delvo/spooler_admin.h"
#include "delvo/store_testing.h"
#include "win/dib.h"
#include "win/winddi.h"

namespace {

namespace sp = delvo::spooler;

HFONT Font(const char16_t* face, int pixels) {
    LOGFONTW lf{};
    lf.lfHeight = -pixels;
    lf.lfWeight = FW_NORMAL;
    for (int i = 0; face[i] && i < LF_FACESIZE - 1; ++i) lf.lfFaceName[i] = face[i];
    return CreateFontIndirectW(&lf);
}

// A 256 x 160 grey picture: a soft light over a ground darkening to the right.
struct Picture {
    std::vector<BYTE> info = std::vector<BYTE>(sizeof(BITMAPINFOHEADER) + 256 * 4);
    std::vector<BYTE> bits = std::vector<BYTE>(256 * 160);
    Picture() {
        auto* h = reinterpret_cast<BITMAPINFOHEADER*>(info.data());
        h->biSize = sizeof(BITMAPINFOHEADER);
        h->biWidth = 256;
        h->biHeight = 160;
        h->biPlanes = 1;
        h->biBitCount = 8;
        auto* q = reinterpret_cast<RGBQUAD*>(info.data() + sizeof(BITMAPINFOHEADER));
        for (int i = 0; i < 256; i++) q[i] = {BYTE(i), BYTE(i), BYTE(i), 0};
        for (int y = 0; y < 160; y++)
            for (int x = 0; x < 256; x++) {
                const double dx = (x - 80.0) / 256, dy = (y - 50.0) / 160;
                bits[y * 256 + x] = BYTE(255 * (0.2 + 0.4 * (1 - x / 256.0) + 0.4 * std::exp(-(dx * dx + dy * dy) * 6)) * 0.99);
            }
    }
    const BITMAPINFO* bmi() const { return reinterpret_cast<const BITMAPINFO*>(info.data()); }
};

void DrawPage(HDC dc, const Picture& pic) {
    const int dpi = GetDeviceCaps(dc, LOGPIXELSX);
    auto in = [dpi](double inches) { return static_cast<int>(inches * dpi); };
    SetBkMode(dc, TRANSPARENT);
    // A paragraph of device-font text.
    HFONT body = Font(u"Dutch801 SWM", dpi / 72 * 10);
    HGDIOBJ oldFont = SelectObject(dc, body);
    static const char16_t kLine[] = u"The quick brown fox jumps over the lazy dog while the printer sets its own face.";
    for (int i = 0; i < 40; i++)
        TextOutW(dc, in(0.7), in(1.0) + i * dpi / 6, kLine, static_cast<int>(sizeof kLine / 2 - 1));
    // Vector figures: a grey box, a black ellipse, a star and a dashed frame.
    HBRUSH grey = CreateSolidBrush(RGB(160, 160, 160));
    HGDIOBJ oldBrush = SelectObject(dc, grey);
    Rectangle(dc, in(0.7), in(8.0), in(2.5), in(9.5));
    Ellipse(dc, in(3.0), in(8.0), in(4.5), in(9.5));
    const POINT star[] = {{in(5.5), in(8.0)}, {in(6.2), in(9.5)}, {in(4.8), in(8.6)}, {in(6.3), in(8.6)}, {in(4.9), in(9.5)}};
    Polygon(dc, star, 5);
    HPEN dash = CreatePen(PS_DASH, 0, RGB(0, 0, 0));
    HGDIOBJ oldPen = SelectObject(dc, dash);
    MoveToEx(dc, in(0.5), in(0.5), nullptr);
    LineTo(dc, in(7.7), in(0.5));
    LineTo(dc, in(7.7), in(10.5));
    LineTo(dc, in(0.5), in(10.5));
    LineTo(dc, in(0.5), in(0.5));
    // One grey picture, two inches wide.
    StretchDIBits(dc, in(4.7), in(5.0), in(2.5), in(1.6), 0, 0, 256, 160, pic.bits.data(), pic.bmi(), DIB_RGB_COLORS,
                  SRCCOPY);
    // One TrueType line.
    HFONT tt = Font(u"DejaVu Serif", dpi / 72 * 12);
    SelectObject(dc, tt);
    static const char16_t kTT[] = u"A TrueType line, downloaded once and then printed by number.";
    TextOutW(dc, in(0.7), in(7.5), kTT, static_cast<int>(sizeof kTT / 2 - 1));
    SelectObject(dc, oldFont);
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);
    DeleteObject(tt);
    DeleteObject(dash);
    DeleteObject(grey);
    DeleteObject(body);
}

void BM_MixedPage(benchmark::State& state) {
    delvo::store::ScopedTempStore store;
    const std::string d = store.dir();
    if (d.empty()) {
        state.SkipWithError("no temporary folder");
        return;
    }
    std::string error;
    if (!sp::AddFilePrinter(d, "Bench", "Norva Delvo-A Advanced", &error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    Picture pic;
    HDC dc = CreateDCW(nullptr, u"Bench", nullptr, nullptr);
    DOCINFOW di{sizeof(DOCINFOW), u"Mixed pages", nullptr, nullptr, 0};
    if (!dc || StartDocW(dc, &di) <= 0) {
        state.SkipWithError("the printer did not open");
        return;
    }
    int64_t pages = 0;
    for (auto _ : state) {
        StartPage(dc);
        DrawPage(dc, pic);
        EndPage(dc);
        pages++;
    }
    EndDoc(dc);
    DeleteDC(dc);
    struct stat st{};
    stat(sp::FilePortOf(d, "Bench").c_str(), &st);
    state.SetItemsProcessed(pages);
    state.counters["pages_per_second"] = benchmark::Counter(double(pages), benchmark::Counter::kIsRate);
    state.counters["bytes_per_page"] = pages ? double(st.st_size) / double(pages) : 0;
}
BENCHMARK(BM_MixedPage)->Unit(benchmark::kMillisecond)->UseRealTime();

// The text and vector halves of the mixed page, for the Windows 2000 runs.
void DrawText(HDC dc, const Picture&) {
    const int dpi = GetDeviceCaps(dc, LOGPIXELSX);
    SetBkMode(dc, TRANSPARENT);
    HFONT body = Font(u"Dutch801 SWM", dpi / 72 * 10);
    HGDIOBJ old = SelectObject(dc, body);
    static const char16_t kLine[] = u"The quick brown fox jumps over the lazy dog while the printer sets its own face.";
    for (int i = 0; i < 60; i++)
        TextOutW(dc, dpi * 7 / 10, dpi + i * dpi / 6, kLine, static_cast<int>(sizeof kLine / 2 - 1));
    SelectObject(dc, old);
    DeleteObject(body);
}

void DrawVector(HDC dc, const Picture&) {
    const int dpi = GetDeviceCaps(dc, LOGPIXELSX);
    HBRUSH grey = CreateSolidBrush(RGB(160, 160, 160));
    HGDIOBJ oldBrush = SelectObject(dc, grey);
    HPEN dash = CreatePen(PS_DASH, 0, RGB(0, 0, 0));
    HGDIOBJ oldPen = SelectObject(dc, dash);
    for (int i = 0; i < 20; i++) {
        const int y = dpi / 2 + i * dpi / 2;
        Rectangle(dc, dpi / 2, y, dpi * 2, y + dpi / 3);
        Ellipse(dc, dpi * 3, y, dpi * 4, y + dpi / 3);
        const POINT tri[] = {{dpi * 5, y + dpi / 3}, {dpi * 11 / 2, y}, {dpi * 6, y + dpi / 3}};
        Polygon(dc, tri, 3);
    }
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);
    DeleteObject(dash);
    DeleteObject(grey);
}

double ProcessSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// One 100-page job per iteration on a Windows 2000 printer.
void Win2000Job(benchmark::State& state, void (*draw)(HDC, const Picture&)) {
    delvo::store::ScopedTempStore store;
    const std::string d = store.dir();
    if (d.empty()) {
        state.SkipWithError("no temporary folder");
        return;
    }
    sp::PrinterSpec spec;
    spec.name = "Bench2000";
    spec.model = "Norva Delvo-A Advanced";
    spec.port = "FILE:" + sp::FilePortOf(d, "Bench2000");
    spec.files = sp::FilesOf(sp::Generation::Win2000);
    std::string error;
    if (!sp::AddPrinter(spec, &error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    Picture pic;
    const int kPages = 100;
    double cpu = 0;
    int64_t pages = 0;
    for (auto _ : state) {
        const double c0 = ProcessSeconds();
        HDC dc = CreateDCW(nullptr, u"Bench2000", nullptr, nullptr);
        DOCINFOW di{sizeof(DOCINFOW), u"Windows 2000 pages", nullptr, nullptr, 0};
        if (!dc || StartDocW(dc, &di) <= 0) {
            state.SkipWithError("the printer did not open");
            return;
        }
        for (int i = 0; i < kPages; i++) {
            StartPage(dc);
            draw(dc, pic);
            EndPage(dc);
        }
        EndDoc(dc);  // waits for the replay thread: the bytes are at the port
        DeleteDC(dc);
        cpu += ProcessSeconds() - c0;
        pages += kPages;
    }
    struct stat st{};
    stat(sp::FilePortOf(d, "Bench2000").c_str(), &st);
    state.SetItemsProcessed(pages);
    state.counters["cpu_ms_per_page"] = pages ? cpu * 1000 / double(pages) : 0;
    state.counters["bytes_per_page"] = double(st.st_size) / kPages;
}
void BM_Win2000MixedJob(benchmark::State& state) { Win2000Job(state, &DrawPage); }
void BM_Win2000TextJob(benchmark::State& state) { Win2000Job(state, &DrawText); }
void BM_Win2000VectorJob(benchmark::State& state) { Win2000Job(state, &DrawVector); }
BENCHMARK(BM_Win2000MixedJob)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_Win2000TextJob)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_Win2000VectorJob)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
