// Job control into recording page modules (all four rows): sheets, layout,
// page-record replay with clip, poster and brush adjustments, and the
// error report's once-per-document rule.
#include <sys/stat.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "delvo/handles.h"
#include "delvo/platform_config.h"
#include "delvo/shell_record.h"
#include "delvo/testhooks.h"
#include "jc_internal.h"
#include "jobctl.h"
#include "mono/despool/page_file.h"
#include "mono/ui/common/mono_fixture.h"
#include "nvimage/img_pipeline.h"
#include "outside/stampres/stampres.h"

namespace {

using namespace jobctl;
using V = std::vector<std::string>;

// Every page-module stub appends a short tag here, such as "SP" or "B 0,0,10,2", and the tests
// filter them by prefix with only().
std::vector<std::string> g_calls;
std::vector<std::vector<uint8_t>> g_records;  // the records handed to the page module, as seen at the call
std::vector<std::vector<uint8_t>> g_images;   // 24-bit source bitmaps handed to the page module, whole
// Makes PmStartPage answer 0, for the failed-start test.
bool g_failStartPage = false;

void Add(const std::string& s) { g_calls.push_back(s); }
// Formats four rectangle values as "l,t,r,b", read as 32-bit values when wide and as signed 16-bit
// values otherwise.
std::string Rect4(const uint8_t* p, bool wide) {
    int32_t v[4];
    for (int i = 0; i < 4; ++i) {
        if (wide) {
            std::memcpy(&v[i], p + 4 * i, 4);
        } else {
            int16_t s;
            std::memcpy(&s, p + 2 * i, 2);
            v[i] = s;
        }
    }
    return std::to_string(v[0]) + "," + std::to_string(v[1]) + "," + std::to_string(v[2]) + "," + std::to_string(v[3]);
}

// Registered in both the end and abort slots, so either one logs "ED".
DWORD PmEndDoc(void* ctx) { return Add("ED"), 1; }
DWORD PmStartPage(void*, void*) { return Add("SP"), g_failStartPage ? 0 : 1; }
DWORD PmEndPage(void*) { return Add("EP"), 1; }
std::vector<std::vector<int32_t>> g_bands;  // left, top, right, bottom; popped front first
// Hands the next queued band to the caller as left, top, right, bottom. It answers the fifth value
// when one is given, else 2 for the last queued band and 1 before it. An empty queue answers 0 and
// logs nothing.
DWORD PmNextBand(void*, void* band, DWORD) {
    if (g_bands.empty()) return 0;
    std::memcpy(band, g_bands.front().data(), 16);
    // A fifth value is the answer itself (2: the sheet's last band).
    const DWORD answer = g_bands.front().size() > 4 ? DWORD(g_bands.front()[4]) : 0;
    g_bands.erase(g_bands.begin());
    Add("NB");
    return answer ? answer : g_bands.empty() ? 2 : 1;
}
DWORD PmBeginPath(void*, const void*) { return Add("PB"), 1; }
DWORD PmEndPath(void*, const void*) { return Add("PE"), 1; }
// Logs the text box and, with a glyph list, the first glyph's x,y. The list's entries start 12
// bytes in for type 34 records and 8 for 16-bit ones, and substr cuts the rectangle string after
// its second value.
DWORD PmText(void*, const void* rec, const void*, const void*, const void* glyphs) {
    const uint8_t* r = static_cast<const uint8_t*>(rec);
    std::string s = "T " + Rect4(r + 4, r[0] == 34);
    if (glyphs) {
        const bool wide = r[0] == 34;
        const uint8_t* g = static_cast<const uint8_t*>(glyphs) + (wide ? 12 : 8);
        s += " g" + Rect4(g + 4, wide).substr(0, Rect4(g + 4, wide).find(',', Rect4(g + 4, wide).find(',') + 1));
    }
    return Add(s), 1;
}
// Logs the slot in the low 15 bits and adds a star when the top bit is set, as the glyph tests
// expect for a cached set used again.
DWORD PmGlyph(void*, const void*, const void* sub) {
    uint16_t slot;
    std::memcpy(&slot, sub, 2);
    return Add("G s" + std::to_string(slot & 0x7FFF) + ((slot & 0x8000) ? "*" : "")), 1;
}
// PmStartDoc copies these into the state words, so a test sets them before it starts the document.
uint32_t g_glyphCount = 0, g_glyphBudget = 0;
DWORD PmDeleteGlyphSet(void*, DWORD n) { return Add("DG" + std::to_string(n)), 1; }
DWORD PmPathData(void*, const void* rec, const void*) {
    const uint8_t* r = static_cast<const uint8_t*>(rec);
    uint16_t kind;
    std::memcpy(&kind, r + 2, 2);
    return Add("PD" + std::to_string(kind)), 1;
}
// Logs the destination and source rectangles and, with a source image, its format word and its row
// at offset 12. It keeps the header plus the first two pixels of 24-bit images, and whole 24-bit
// images in g_images, using the table and bits sizes at 16 and 20. For one-bit images it keeps the
// header plus both table entries.
DWORD PmBlt(void*, const void* rec, const void* src, const void* srcRect, const void*, const void*) {
    const uint8_t* r = static_cast<const uint8_t*>(rec);
    std::string s = "B " + Rect4(r + 4, r[0] == 66);
    if (srcRect) s += " s" + Rect4(static_cast<const uint8_t*>(srcRect), r[0] == 66);
    if (src) {
        uint16_t format;
        uint32_t row;
        std::memcpy(&format, src, 2);
        std::memcpy(&row, static_cast<const uint8_t*>(src) + 12, 4);
        s += " f" + std::to_string(format) + " r" + std::to_string(row);
        uint32_t bits;
        std::memcpy(&bits, static_cast<const uint8_t*>(src) + 20, 4);
        if (format == 5 && bits >= 6)
            g_records.emplace_back(static_cast<const uint8_t*>(src), static_cast<const uint8_t*>(src) + 24 + 6);
        if (format == 5) {
            uint32_t table;
            std::memcpy(&table, static_cast<const uint8_t*>(src) + 16, 4);
            g_images.emplace_back(static_cast<const uint8_t*>(src), static_cast<const uint8_t*>(src) + 24 + table + bits);
        }
        uint32_t colours;
        std::memcpy(&colours, static_cast<const uint8_t*>(src) + 16, 4);
        if (format == 0 && colours >= 8)  // a 1-bit image: its two colour-table entries
            g_records.emplace_back(static_cast<const uint8_t*>(src), static_cast<const uint8_t*>(src) + 24 + 8);
    }
    return Add(s), 1;
}
DWORD PmSetOrigin(void*, LONG x, LONG y) { return Add("O " + std::to_string(x) + "," + std::to_string(y)), 1; }
// Bit 0 of byte 1 says a rectangle follows, and bit 0x80 that it is 32-bit; without a rectangle
// the stub logs "C-".
DWORD PmSetClip(void*, const void* rec) {
    const uint8_t* r = static_cast<const uint8_t*>(rec);
    if (!(r[1] & 1)) return Add("C-"), 1;
    return Add("C " + Rect4(r + 4, (r[1] & 0x80) != 0)), 1;
}
DWORD PmSetPen(void*, const void* rec) {
    const uint8_t* r = static_cast<const uint8_t*>(rec);
    uint16_t w;
    std::memcpy(&w, r + 6, 2);
    return Add("Pen" + std::to_string(w)), 1;
}
// Byte 2 of 3 marks a pattern brush whose 24-byte image header starts at 16; the record is kept up
// to the end of its bits.
DWORD PmSetBrush(void*, const void* rec) {
    const uint8_t* r = static_cast<const uint8_t*>(rec);
    std::string s = "Br";
    if (r[2] == 3) {
        uint32_t w, h, row, bits;
        std::memcpy(&w, r + 16 + 4, 4);
        std::memcpy(&h, r + 16 + 8, 4);
        std::memcpy(&row, r + 16 + 12, 4);
        std::memcpy(&bits, r + 16 + 20, 4);
        s += " " + std::to_string(w) + "x" + std::to_string(h) + " row" + std::to_string(row);
        g_records.emplace_back(r, r + 16 + 24 + bits);
    }
    return Add(s), 1;
}
DWORD PmSetColor(void*, const void*) { return Add("Col"), 1; }
DWORD PmSetMix(void*, const void*) { return Add("Mix"), 1; }
DWORD PmFormOverlay(void*, LONG, LONG, DWORD end) { return Add("F" + std::to_string(end)), 1; }

// Each row instance has its own static table of stub addresses and words, so the address stored in
// state[Row] stays valid for the whole document. The "SD<row>" tag shows which page module was
// chosen.
template <int Row>
DWORD PmStartDoc(void* ctx) {
    Add("SD" + std::to_string(Row));
    static uint32_t state[kStateWords];
    auto a = [](auto* f) { return delvo::AddressToDword(reinterpret_cast<const void*>(f)); };
    state[kSlotEndDoc] = a(&PmEndDoc);
    state[kSlotAbortDoc] = a(&PmEndDoc);
    state[kSlotStartPage] = a(&PmStartPage);
    state[kSlotEndPage] = a(&PmEndPage);
    state[kSlotNextBand] = a(&PmNextBand);
    state[kSlotBeginPath] = a(&PmBeginPath);
    state[kSlotEndPath] = a(&PmEndPath);
    state[kSlotTextOut16] = state[kSlotTextOut32] = a(&PmText);
    state[kSlotGlyphOut16] = state[kSlotGlyphOut32] = a(&PmGlyph);
    state[kSlotDeleteGlyphSet] = a(&PmDeleteGlyphSet);
    state[kSlotPathData] = a(&PmPathData);
    state[kSlotBitBlt16] = state[kSlotBitBlt32] = a(&PmBlt);
    state[kSlotSetOrigin] = a(&PmSetOrigin);
    state[kSlotSetClip] = a(&PmSetClip);
    state[kSlotSetPen] = a(&PmSetPen);
    state[kSlotSetBrush] = a(&PmSetBrush);
    state[kSlotSetColor] = a(&PmSetColor);
    state[kSlotSetMix] = a(&PmSetMix);
    state[kSlotFormOverlay] = a(&PmFormOverlay);
    // Cell limits of 384 dots: glyphs 385 or 400 dots tall never reach the glyph cache in the
    // tests below.
    state[kWordCellWidth] = state[kWordCellHeight] = 384;
    state[kWordGlyphCount] = g_glyphCount;
    state[kWordGlyphBudget] = g_glyphBudget;
    static_cast<JcContext*>(ctx)->state[Row] = delvo::AddressToDword(state);
    return 1;
}

// Four modules, each exporting only ordinal 1, so the row chosen shows only through the logged
// tag.
const DelvoExport kRow0[] = {{"DsplStartDoc", 1, DelvoProc(&PmStartDoc<0>)}};
const DelvoExport kRow1[] = {{"DsplStartDoc", 1, DelvoProc(&PmStartDoc<1>)}};
const DelvoExport kRow2[] = {{"DsplStartDoc", 1, DelvoProc(&PmStartDoc<2>)}};
const DelvoExport kRow3[] = {{"DsplStartDoc", 1, DelvoProc(&PmStartDoc<3>)}};
const DelvoModuleTable kRowTables[4] = {{kRow0, 1, nullptr, 0, nullptr, 0, nullptr},
                                        {kRow1, 1, nullptr, 0, nullptr, 0, nullptr},
                                        {kRow2, 1, nullptr, 0, nullptr, 0, nullptr},
                                        {kRow3, 1, nullptr, 0, nullptr, 0, nullptr}};
const char* const kRowFiles[4] = {"PMROW0.DLL", "PMROW1.DLL", "PMROW2.DLL", "PMROW3.DLL"};

// A model-information record: resolution 600 x 600, margins 50 and 60, and
// word 78 (bit 0x200: blank sheets are not printed).
struct ModelRes {
    uint8_t bytes[208] = {};
    uint8_t font[58 + 2 * 95] = {};  // font metrics 7: fixed pitch, height 100, cells 50 and 100
    DelvoResource res[2];
    DelvoModuleTable table;
    // Resource 514 number 1 is the model record and 517 number 7 the font metrics. Pitch 0 makes
    // the font fixed, so its zero width table is never read.
    ModelRes(uint16_t word78) {
        const uint16_t v[] = {600, 600, 50, 60};
        std::memcpy(bytes + 44, v, sizeof v);
        std::memcpy(bytes + 78, &word78, 2);
        const uint16_t height = 100, sb = 50, db = 100;
        std::memcpy(font + 24, &height, 2);
        std::memcpy(font + 28, &sb, 2);
        std::memcpy(font + 30, &db, 2);
        font[32] = 32;
        font[33] = 126;
        font[34] = 32;
        res[0] = {MAKEINTRESOURCEA(514), MAKEINTRESOURCEA(1), bytes, sizeof bytes};
        res[1] = {MAKEINTRESOURCEA(517), MAKEINTRESOURCEA(7), font, sizeof font};
        table = {nullptr, 0, res, 2, nullptr, 0, nullptr};
    }
};

// A page file: the header with its marker, then a four-byte record of type 19 ahead of whatever
// the test adds.
struct Page {
    std::vector<uint8_t> bytes;
    Page() {
        spl::PageHeader h{};
        std::memcpy(h.marker, spl::kMarker, 16);
        bytes.assign(reinterpret_cast<uint8_t*>(&h), reinterpret_cast<uint8_t*>(&h) + sizeof h);
        add({19, 0, 0, 0});
    }
    Page& add(std::vector<uint8_t> r) {
        bytes.insert(bytes.end(), r.begin(), r.end());
        return *this;
    }
    template <class T>
    static void put(std::vector<uint8_t>& r, T v) {
        const uint8_t* p = reinterpret_cast<const uint8_t*>(&v);
        r.insert(r.end(), p, p + sizeof v);
    }
    // Type 81 with flag 1 is a clip carrying a 16-bit rectangle.
    Page& clip(int16_t l, int16_t t, int16_t r, int16_t b) {
        std::vector<uint8_t> x = {81, 1, 0, 0};
        for (int16_t v : {l, t, r, b}) put(x, v);
        return add(x);
    }
    // A glyph record carrying a glyph of w x h dots for journal slot k.
    Page& glyph(uint16_t k, int16_t w, int16_t h) {
        // An 8 x 8 glyph has 8 data bytes and a size field of 16, and 0xFF padding fills the
        // record to 8 + 16 = 24 bytes.
        const uint16_t bits = uint16_t(((w + 7) / 8) * h);
        const int16_t n = int16_t((8 + bits + 3) & ~3);
        std::vector<uint8_t> g = {35, 0};
        put(g, n);
        put(g, int16_t(10));
        put(g, int16_t(20));
        put(g, k);
        put(g, bits);
        put(g, w);
        put(g, h);
        g.resize(8 + size_t(n), 0xFF);
        return add(g);
    }
    // A glyph record naming journal slot k.
    Page& use(uint16_t k) {
        // A negative slot in the size field makes the record a reference to a glyph sent earlier.
        std::vector<uint8_t> g = {35, 0};
        put(g, int16_t(-k));
        put(g, int16_t(10));
        put(g, int16_t(20));
        return add(g);
    }
    // A 16-bit blt of a w x h image in format fmt (bytes per pixel bpp).
    Page& blt(int16_t l, int16_t t, int16_t r, int16_t b, uint32_t w, uint32_t h, uint16_t fmt, uint32_t bpp) {
        std::vector<uint8_t> x = {65, 0x01};
        put(x, uint16_t(0xCCCC));
        for (int16_t v : {l, t, r, b}) put(x, v);
        for (int16_t v : {int16_t(0), int16_t(0), int16_t(w), int16_t(h)}) put(x, v);
        // Rows are padded to 4 bytes, so 100 pixels at 3 bytes give 300. The first two bit bytes,
        // 0x1F and 0x7C, read as 0x7C1F in a two-byte format.
        const uint32_t row = (w * bpp + 3) & ~3u;
        const uint32_t bits = row * h;
        put(x, uint32_t(24 + bits));
        put(x, fmt);
        put(x, uint16_t(0));
        put(x, w);
        put(x, h);
        put(x, row);
        put(x, uint32_t(0));
        put(x, bits);
        for (uint32_t i = 0; i < bits; ++i) x.push_back(uint8_t(i == 0 ? 0x1F : i == 1 ? 0x7C : 0));
        return add(x);
    }
    // A 32-bit blt of the source rectangle sr of a 24-bit image (rows of
    // blue, green, red, padded to 4 bytes) to the destination d.
    Page& picture(std::array<int32_t, 4> d, std::array<int32_t, 4> sr, uint32_t w, uint32_t h,
                  const std::vector<uint8_t>& pixels, uint16_t rop = 0xCCCC) {
        std::vector<uint8_t> x = {66, 0x01};
        put(x, rop);
        for (int32_t v : d) put(x, v);
        for (int32_t v : sr) put(x, v);
        const uint32_t row = (w * 3 + 3) & ~3u, bits = row * h;
        put(x, uint32_t(24 + bits));
        put(x, uint16_t(5));
        put(x, uint16_t(0));
        put(x, w);
        put(x, h);
        put(x, row);
        put(x, uint32_t(0));
        put(x, bits);
        x.insert(x.end(), pixels.begin(), pixels.end());
        // Pixels short of the full size are zero-filled.
        x.resize(x.size() + bits - pixels.size(), 0);
        return add(x);
    }
    Page& text(int16_t x, int16_t y) {
        // 16-bit text: background, one listed glyph at (x, y).
        std::vector<uint8_t> t = {33, 0x04, 1, 0};
        for (int16_t v : {x, y, int16_t(x + 10), int16_t(y + 10)}) put(t, v);
        put(t, uint16_t(10));
        put(t, uint16_t(10));
        // A count of -1, so one character follows.
        put(t, int32_t(-1));
        put(t, int16_t(0));
        put(t, int16_t(0));
        put(t, uint16_t('A'));
        put(t, uint16_t(0));
        put(t, x);
        put(t, y);
        return add(t);
    }
};

class JobCtl : public MonoFixture {
protected:
    // Registers the four row modules and the resource module and names them in the data file. It
    // also puts an empty nvdispmsg script beside them, and with launching off, started programs
    // are only recorded for reported().
    void SetUp() override {
        MonoFixture::SetUp();
        for (int r = 0; r < 4; ++r) DelvoRegisterModule(kRowFiles[r], &kRowTables[r]);
        DelvoRegisterModule("JCRES.DLL", &model_.table);
        writeDataFile(std::string(kDefaultDataFile) +
                      "SplResourceModule=JCRES.DLL\nPrnPageModule=PMROW0.DLL\nDrvPageModule=PMROW1.DLL\n"
                      "PrnMonoModule=PMROW2.DLL\nDrvMonoModule=PMROW3.DLL\n");
        const std::string prog = dir_ + "/nvdispmsg";
        FILE* f = fopen(prog.c_str(), "w");
        fputs("#!/bin/sh\n", f);
        fclose(f);
        chmod(prog.c_str(), 0755);
        delvo::shell::SetLaunch(false);
        delvo::shell::ClearRecords();
        g_calls.clear();
        g_records.clear();
        g_images.clear();
        g_failStartPage = false;
        g_glyphCount = 0;
        g_glyphBudget = 0;
        std::memset(s_, 0, sizeof s_);
        // Defaults: page (words 4 and 8) and sheet (12 and 16) of 4800 x 6800, the data file path
        // at 56, and resolution words 652 and 654 of 600. Word 44 of 1 with 646 of 0 selects row
        // 2.
        u32(28, 10);
        u16(0, 1);
        u32(4, 4800);
        u32(8, 6800);
        u32(12, 4800);
        u32(16, 6800);
        u16(36, 1);
        u16(44, 1);
        std::snprintf(reinterpret_cast<char*>(s_ + 56), 260, "%s", (winDir() + "\\delvo.dat").c_str());
        u16(640, 560);
        u16(652, 600);
        u16(654, 600);
    }
    void TearDown() override {
        for (int r = 0; r < 4; ++r) DelvoRegisterModule(kRowFiles[r], nullptr);
        DelvoRegisterModule("JCRES.DLL", nullptr);
        delvo::shell::SetLaunch(true);
        delvo::shell::ClearRecords();
        MonoFixture::TearDown();
    }
    void u16(size_t at, uint16_t v) { std::memcpy(s_ + at, &v, 2); }
    void u32(size_t at, uint32_t v) { std::memcpy(s_ + at, &v, 4); }
    // Each page gets a fresh file name in the test folder, and the returned path is the Windows
    // form the code under test opens.
    std::string write(const Page& p) {
        const std::string name = "page" + std::to_string(++pages_) + ".tmp";
        FILE* f = fopen((dir_ + "/" + name).c_str(), "wb");
        fwrite(p.bytes.data(), 1, p.bytes.size(), f);
        fclose(f);
        return winDir() + "\\" + name;
    }
    // Runs a document of these pages (poster tile mask for every page).
    DWORD run(const std::vector<Page>& pages, DWORD mask = 0) {
        void* doc = JCStartDoc(s_, nullptr, nullptr, 0);
        EXPECT_NE(doc, nullptr);
        DWORD all = 1;
        for (const Page& p : pages) {
            const std::string path = write(p);
            all &= JCSendPage(doc, path.c_str(), 0, mask);
        }
        all &= JCEndDoc(doc);
        return all;
    }
    // Each program started with at least four arguments gives "args[2] args[3]", such as "NULL
    // 505".
    std::vector<std::string> reported() {
        std::vector<std::string> out;
        for (const auto& s : delvo::shell::StartedPrograms())
            if (s.args.size() >= 4) out.push_back(s.args[2] + " " + s.args[3]);
        return out;
    }
    // A prefix match, so "C" also catches "Col".
    V only(const char* prefix) {
        V out;
        for (const auto& c : g_calls)
            if (c.rfind(prefix, 0) == 0) out.push_back(c);
        return out;
    }

    ModelRes model_{0x200};
    uint8_t s_[1200];
    int pages_ = 0;
};

// A null context is ignored with 1, and a null settings block gives no document.
TEST(JobCtlNull, NullContextsAnswerOne) {
    EXPECT_EQ(JCSendPage(nullptr, "x", 0, 0), 1u);
    EXPECT_EQ(JCEndDoc(nullptr), 1u);
    EXPECT_EQ(JCAbortDoc(nullptr), 1u);
    EXPECT_EQ(JCStartDoc(nullptr, nullptr, nullptr, 0), nullptr);
}

// Word 658 bit 0x100 asks for a stamp, and stampOnPage is set to match. The SD tag shows the row
// each case chose.
TEST_F(JobCtl, RowsFollowThePathCode) {
    const struct {
        const char* name;
        uint16_t kind646, colour44, stamp802, layout658;
        uint8_t b700;
        uint16_t w780;
        int row;
    } cases[] = {
        {"rendering kind 3", 3, 1, 0, 0, 0, 0, 1},
        {"monochrome, even with a text stamp", 0, 1, 1, 0x100, 0, 0, 2},
        {"text stamp in colour", 0, 2, 1, 0x100, 0, 0, 0},
        {"colour with byte 700 bit 1 and 780 = 1", 0, 2, 0, 0, 0x02, 1, 1},
        {"colour otherwise", 0, 2, 0, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        g_calls.clear();
        u16(646, c.kind646);
        u16(44, c.colour44);
        u16(802, c.stamp802);
        u16(658, c.layout658);
        s_[700] = c.b700;
        u16(780, c.w780);
        Page p;
        spl::PageHeader* h = reinterpret_cast<spl::PageHeader*>(p.bytes.data());
        h->stampOnPage = c.layout658 ? 1 : 2;
        EXPECT_EQ(run({p}), 1u);
        EXPECT_EQ(only("SD"), V{"SD" + std::to_string(c.row)});
    }
}

// Word 682 of 3 with order 2 at 684 puts four 2400 x 3400 pages on one sheet.
TEST_F(JobCtl, FourUpOrderTwoPlacesPagesDownTheColumnsFirst) {
    u16(658, 0x08);
    u16(682, 3);
    u16(684, 2);
    u32(4, 2400);
    u32(8, 3400);
    EXPECT_EQ(run({Page(), Page(), Page(), Page()}), 1u);
    // Scale 2400 * 100 / 4800 = 50 %; margins 50 and 60 of 600 dpi become 25 and 30.
    EXPECT_EQ(only("O "), (V{"O 25,30", "O 25,3430", "O 2425,30", "O 2425,3430"}));
    // All four pages share one started sheet.
    EXPECT_EQ(only("SP").size(), 1u);
}

// Paper code 527 at word 680 moves a single page left by 40 dots at 600 dpi and by 80 at 1200 dpi.
TEST_F(JobCtl, PaperFiveTwentySevenShiftsSinglePagesByResolution) {
    u16(680, 527);
    for (int res : {600, 1200}) {
        g_calls.clear();
        u16(652, uint16_t(res));
        EXPECT_EQ(run({Page()}), 1u);
        EXPECT_EQ(only("O "), V{res == 600 ? "O -40,0" : "O -80,0"});
    }
}

TEST_F(JobCtl, TwoUpWithoutAModelRecordStillLaysPagesSideBySide) {
    // The swapped-in model's record carries another number, so there is no record for model 1.
    // With no margins, the second page starts at 3400, half the 6800-dot sheet.
    DelvoRegisterModule("JCRES.DLL", nullptr);
    ModelRes other(0);
    other.res[0].name = MAKEINTRESOURCEA(7);  // no record for model 1
    DelvoRegisterModule("JCRES.DLL", &other.table);
    u16(658, 0x08);
    u16(682, 1);
    EXPECT_EQ(run({Page(), Page()}), 1u);
    EXPECT_EQ(only("O "), (V{"O 0,0", "O 3400,0"}));
}

// A sheet width of 0 reports 505 once, while the document still answers 1.
TEST_F(JobCtl, ASheetOfZeroWidthIsRefusedNotDivided) {
    u16(658, 0x08);
    u16(682, 1);
    u32(12, 0);
    EXPECT_EQ(run({Page(), Page()}), 1u);
    EXPECT_EQ(reported(), V{"NULL 505"});
}

// With byte 701 bit 0x01, the three blank pages leave an empty first sheet that is never started.
TEST_F(JobCtl, BlankSheetsAreDroppedWithoutStartingAPage) {
    s_[701] = 0x01;
    u16(658, 0x08);
    u16(682, 1);
    Page drawn;
    drawn.add({99, 1, 2, 3});
    EXPECT_EQ(run({Page(), Page(), Page(), drawn}), 1u);
    EXPECT_EQ(only("SP").size(), 1u);
    EXPECT_EQ(only("Col").size(), 1u);
}

TEST_F(JobCtl, AClipOutsideThePageSkipsRecordsUntilTheNextClip) {
    Page p;
    // A clip wholly right of the 4800-dot page, then colour, record 82, colour, and a clip without
    // rectangle.
    p.clip(5000, 0, 5100, 100).add({99, 1, 0, 0}).add({82, 0, 0, 0}).add({99, 2, 0, 0});
    p.add({81, 0, 0, 0});
    EXPECT_EQ(run({p}), 1u);
    // The prologue's page clip, the reset and the clip without a rectangle;
    // the first colour record is skipped.
    // The page clip, the reset, the clip without rectangle and the epilogue's clip.
    EXPECT_EQ(only("C"), (V{"C 0,0,4800,6800", "C 0,0,4800,6800", "Col", "C-", "C 0,0,4800,6800"}));
    // Only the colour record after record 82 reaches the page module.
    EXPECT_EQ(only("Col").size(), 1u);
}

// Word 1120 of 1 and 1124 of -1 make four tiles on a 2400 x 3400 sheet, and mask 0xF prints all of
// them.
TEST_F(JobCtl, PosterTilesGetTheirRecordsMovedAndPutBack) {
    u32(1120, 1);
    u16(1124, uint16_t(-1));
    u32(12, 2400);
    u32(16, 3400);
    Page p;
    p.clip(100, 100, 3000, 4000).text(2500, 3500);
    EXPECT_EQ(run({p}, 0xF), 1u);
    // The second tile lies 2400 dots right, so the clip 100..3000 becomes -2300..600 there.
    EXPECT_EQ(only("SP").size(), 4u);
    // Each tile: the page clip and the record's clip, moved by minus the
    // tile's offset; the record is back in page coordinates for the next tile.
    EXPECT_EQ(only("C "), (V{"C 0,0,4800,6800", "C 100,100,3000,4000", "C 0,0,4800,6800",
                             "C -2400,0,2400,6800", "C -2300,100,600,4000", "C -2400,0,2400,6800",
                             "C 0,-3400,4800,3400", "C 100,-3300,3000,600", "C 0,-3400,4800,3400",
                             "C -2400,-3400,2400,3400", "C -2300,-3300,600,600", "C -2400,-3400,2400,3400"}));
    EXPECT_EQ(only("T "), (V{"T 2500,3500,2510,3510 g2500,3500", "T 100,3500,110,3510 g100,3500",
                             "T 2500,100,2510,110 g2500,100", "T 100,100,110,110 g100,100"}));
    // Mask 0 prints nothing.
    g_calls.clear();
    EXPECT_EQ(run({p}, 0), 1u);
    EXPECT_TRUE(only("SP").empty());
}

// Word 1124 of -3 gives 16 tiles in rows of four, and byte 1132 of 0x03 makes them overlap by 176
// dots.
TEST_F(JobCtl, SixteenTilesOverlapBy176DotsAt600Dpi) {
    u32(1120, 1);
    u16(1124, uint16_t(-3));
    s_[1132] = 0x03;
    Page p;
    p.clip(4700, 6700, 4800, 6800);
    EXPECT_EQ(run({p}, 1u << 5), 1u);
    // Tile 5 (column 1, row 1) lies at (4800 - 176, 6800 - 176).
    ASSERT_GE(only("C ").size(), 2u);
    // Tile 5 starts at 4800 - 176 = 4624 across and 6800 - 176 = 6624 down, so the clip from 4700,
    // 6700 becomes 76 to 176.
    EXPECT_EQ(only("C ")[1], "C 76,76,176,176");
}

TEST_F(JobCtl, PenBrushAndPathRecordsReachThePageModule) {
    Page p;
    // Pen of style 7 with three dash entries: 32 bytes.
    p.add({97, 0, 7, 0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0});
    // 8 x 8 one-bit pattern.
    std::vector<uint8_t> br = {98, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    Page::put(br, uint32_t(24 + 32));
    Page::put(br, uint16_t(0));
    Page::put(br, uint16_t(0));
    Page::put(br, uint32_t(8));
    Page::put(br, uint32_t(8));
    Page::put(br, uint32_t(4));
    Page::put(br, uint32_t(0));
    Page::put(br, uint32_t(32));
    for (int i = 0; i < 8; ++i) Page::put(br, uint32_t(i % 2 ? 0x55 : 0xAA));
    p.add(br);
    // Path data of kind 16404 (32-bit): counts 2 and 3, five points: 56 bytes.
    std::vector<uint8_t> pd = {50, 0x80, 0x14, 0x40};
    Page::put(pd, uint32_t(2));
    Page::put(pd, uint32_t(2));
    Page::put(pd, uint32_t(3));
    for (int i = 0; i < 10; ++i) Page::put(pd, int32_t(i));
    ASSERT_EQ(pd.size(), 56u);
    // Begin path, path data and end path, followed by a colour record.
    p.add({49, 0, 0, 0}).add(pd).add({51, 0, 0, 0}).add({99, 0, 0, 0});
    EXPECT_EQ(run({p}), 1u);
    // The pen stub shows the word at offset 6, which is 3 in this record.
    EXPECT_EQ(only("Pen"), V{"Pen3"});
    // The 8 x 8 pattern reaches the page module enlarged four times to 32 x 32, each one-bit row 4
    // bytes.
    EXPECT_EQ(only("Br"), V{"Br 32x32 row4"});
    EXPECT_EQ(only("P"), (V{"Pen3", "PB", "PD16404", "PE"}));
    EXPECT_EQ(only("Col").size(), 1u);
    ASSERT_EQ(g_records.size(), 1u);
    // Pixel (x, y) of the enlarged pattern is pixel (x / 4, y / 4) of the recorded one.
    const uint8_t* bits = g_records[0].data() + 40;
    EXPECT_EQ(bits[0], 0xF0);      // row 0: 1010... each bit four times
    EXPECT_EQ(bits[4 * 4], 0x0F);  // row 4 comes from row 1: 0101...
}

TEST_F(JobCtl, WideBrushPatternsKeepTheirBytesPerPixel) {
    // Formats 4 and 7 have 2 and 4 bytes per pixel, and a 2 x 2 pattern grows to 8 x 8 with each
    // pixel repeated four times.
    for (uint16_t format : {uint16_t(4), uint16_t(7)}) {
        g_calls.clear();
        g_records.clear();
        const uint32_t bpp = format == 4 ? 2 : 4;
        Page p;
        std::vector<uint8_t> br = {98, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0};
        Page::put(br, uint32_t(24 + 2 * 2 * bpp));
        Page::put(br, format);
        Page::put(br, uint16_t(0));
        Page::put(br, uint32_t(2));
        Page::put(br, uint32_t(2));
        Page::put(br, uint32_t(2 * bpp));
        Page::put(br, uint32_t(0));
        Page::put(br, uint32_t(2 * 2 * bpp));
        // Bytes are numbered from 1, so source pixel (1, 0) starts with bpp + 1 and pixel (0, 1)
        // with 2 * bpp + 1.
        for (uint32_t i = 0; i < 4 * bpp; ++i) br.push_back(uint8_t(i + 1));
        p.add(br);
        EXPECT_EQ(run({p}), 1u);
        EXPECT_EQ(only("Br"), V{"Br 8x8 row" + std::to_string(8 * bpp)});
        ASSERT_EQ(g_records.size(), 1u);
        const uint8_t* bits = g_records[0].data() + 40;
        // Pixel (5, 0) is source pixel (1, 0); pixel (0, 7) is source (0, 1).
        EXPECT_EQ(bits[5 * bpp], uint8_t(bpp + 1));
        EXPECT_EQ(bits[7 * 8 * bpp], uint8_t(2 * bpp + 1));
    }
}

TEST_F(JobCtl, UnknownRecordsStopThePageAndAreShownOncePerDocument) {
    Page bad;
    bad.add({23, 0, 0, 0});
    // Type 23 stops both bad pages, 505 is shown only once, and the document answers 0 while the
    // good page still starts.
    EXPECT_EQ(run({bad, bad, Page()}), 0u);
    EXPECT_EQ(reported(), V{"NULL 505"});
    EXPECT_EQ(only("SP").size(), 3u);
}

TEST_F(JobCtl, AFailedPageModuleStartIsShownOnceAndItsPagesAreDropped) {
    g_failStartPage = true;
    u16(658, 0x08);
    u16(682, 1);
    // Two sheets of two pages fail to start, 507 is shown once, and no page is placed.
    EXPECT_EQ(run({Page(), Page(), Page(), Page()}), 0u);
    EXPECT_EQ(reported(), V{"NULL 507"});
    EXPECT_EQ(only("O ").size(), 0u);
}

TEST_F(JobCtl, PageFilesThatCannotBeReadStopThePage) {
    void* doc = JCStartDoc(s_, nullptr, nullptr, 0);
    ASSERT_NE(doc, nullptr);
    // A page file that does not exist fails its page with 505, but not the end of the document.
    EXPECT_EQ(JCSendPage(doc, (winDir() + "\\missing.tmp").c_str(), 0, 0), 0u);
    EXPECT_EQ(JCEndDoc(doc), 1u);
    EXPECT_EQ(reported(), V{"NULL 505"});
}

// With two sets and a large budget, glyph 3 takes the set of the least recently used slot 1 (DG1,
// s1). Then use(2) hits its cached set (s2*), and use(1) is drawn again into the then least recent
// set.
TEST_F(JobCtl, GlyphSetsTakeTheLeastRecentlyUsedNumber) {
    g_glyphCount = 2;
    g_glyphBudget = 100000;
    Page p;
    p.glyph(1, 8, 8).glyph(2, 8, 8).glyph(3, 8, 8).use(2).use(1);
    EXPECT_EQ(run({p}), 1u);
    EXPECT_EQ(only("G s").size(), 5u);
    V glyphs;
    for (const auto& c : g_calls)
        if (c[0] == 'G' || c[0] == 'D') glyphs.push_back(c);
    EXPECT_EQ(glyphs, (V{"G s1", "G s2", "DG1", "G s1", "G s2*", "DG1", "G s1"}));
}

TEST_F(JobCtl, GlyphBudgetsLimitTheCache) {
    struct Case {
        const char* name;
        uint32_t count, budget;
        V expected;
    } cases[] = {
        // One set of 8 x 8 has 8 data bytes: a budget of 20 holds two.
        {"budget of two sets", 4, 20, {"G s1", "G s2", "DG1", "G s1"}},
        // Smaller than one set: the cache is emptied and the set put in alone.
        {"budget under one set", 4, 7, {"G s1", "DG1", "G s1", "DG1", "G s1"}},
        {"no budget", 4, 0, {"G s0", "G s0", "G s0"}},
    };
    // A glyph that cannot be cached goes out as set 0 and never deletes a set.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_calls.clear();
        g_glyphCount = c.count;
        g_glyphBudget = c.budget;
        Page p;
        p.glyph(1, 8, 8).glyph(2, 8, 8).glyph(3, 8, 8);
        EXPECT_EQ(run({p}), 1u);
        V glyphs;
        for (const auto& x : g_calls)
            if (x[0] == 'G' || x[0] == 'D') glyphs.push_back(x);
        EXPECT_EQ(glyphs, c.expected);
    }
}

TEST_F(JobCtl, OversizedAndUnnumberedGlyphsAreNeverCached) {
    g_glyphCount = 2;
    g_glyphBudget = 100000;
    Page p;
    // The 385-dot glyph exceeds the 384-dot cell and goes out as set 0 each time it is used. Slot
    // 0 is never cached.
    p.glyph(1, 8, 385).use(1).glyph(0, 8, 8);
    EXPECT_EQ(run({p}), 1u);
    V glyphs;
    for (const auto& c : g_calls)
        if (c[0] == 'G' || c[0] == 'D') glyphs.push_back(c);
    EXPECT_EQ(glyphs, (V{"G s0", "G s0", "G s0"}));
}

TEST_F(JobCtl, ARetiredGlyphLeavesTheCacheCompletely) {
    g_glyphCount = 2;
    g_glyphBudget = 100000;
    Page p;
    // Slot 1 redefined by a glyph too large to cache, then three more glyphs.
    p.glyph(1, 8, 8).glyph(1, 8, 400).glyph(2, 8, 8).glyph(3, 8, 8).glyph(4, 8, 8).use(3);
    // Redefining slot 1 frees set 1 (DG1) and sends the tall glyph uncached. Glyphs 2 and 3 fill
    // sets 1 and 2, glyph 4 takes set 1 back, and use(3) hits set 2.
    EXPECT_EQ(run({p}), 1u);
    V glyphs;
    for (const auto& c : g_calls)
        if (c[0] == 'G' || c[0] == 'D') glyphs.push_back(c);
    EXPECT_EQ(glyphs, (V{"G s1", "DG1", "G s0", "G s1", "G s2", "DG1", "G s1", "G s2*"}));
}

TEST_F(JobCtl, AGlyphNamingAnEmptySlotIsSkippedAndReported) {
    g_glyphCount = 2;
    g_glyphBudget = 100000;
    Page p;
    // A reference to slot 5, never defined, draws nothing and reports 505, while the colour record
    // after it still gets through.
    p.use(5).add({99, 0, 0, 0});
    EXPECT_EQ(run({p}), 1u);
    EXPECT_TRUE(only("G ").empty());
    EXPECT_EQ(only("Col").size(), 1u);
    EXPECT_EQ(reported(), V{"NULL 505"});
}

// Four-by-four tiles with edge lines. A corner tile meets two others, top tile 1 meets three and
// inner tile 5 meets four, and each line is path data of kind 18 drawn with pen word 5.
TEST_F(JobCtl, PosterTilesGetEdgeLinesWhereTheyMeetOtherTiles) {
    u32(1120, 1);
    u16(1124, uint16_t(-3));
    s_[1132] = 0x01;
    for (uint32_t tile : {0u, 1u, 5u, 15u}) {
        SCOPED_TRACE(tile);
        g_calls.clear();
        EXPECT_EQ(run({Page()}, 1u << tile), 1u);
        EXPECT_EQ(only("PD18").size(), tile == 0 || tile == 15 ? 2u : tile == 1 ? 3u : 4u);
        EXPECT_EQ(only("Pen"), V{"Pen5"});
    }
}

// Word 1120 bit 0x08 asks for lines between the pages of a two-up sheet. The null page is a blank
// entry that still gets them.
TEST_F(JobCtl, SheetEdgeLinesAreDrawnForBlankEntriesToo) {
    u32(1120, 0x08);
    u16(658, 0x08);
    u16(682, 1);
    void* doc = JCStartDoc(s_, nullptr, nullptr, 0);
    ASSERT_NE(doc, nullptr);
    const std::string page = write(Page());
    EXPECT_EQ(JCSendPage(doc, page.c_str(), 0, 0), 1u);
    EXPECT_EQ(JCSendPage(doc, nullptr, 0, 0), 1u);
    EXPECT_EQ(JCEndDoc(doc), 1u);
    // Two lines, each drawn twice, for the page and for the blank entry.
    EXPECT_EQ(only("PB").size(), 8u);
    EXPECT_EQ(only("PD18").size(), 8u);
}

TEST_F(JobCtl, FramesAreDrawnAroundEveryPageOfTheSheet) {
    // Bits 0x80, 0x01 and 0x02 of word 658 add a frame per page: one path of kind 6 and one pen
    // with word 1 each.
    u16(658, 0x08 | 0x80 | 0x01 | 0x02);
    u16(682, 1);
    u32(4, 2400);
    u32(8, 3400);
    EXPECT_EQ(run({Page(), Page()}), 1u);
    EXPECT_EQ(only("PD6").size(), 2u);
    EXPECT_EQ(only("Pen1").size(), 2u);
}

TEST_F(JobCtl, ImagesAreCutToTheSheet) {
    Page p;
    // 100 dots left of the sheet at 2 dots a pixel: 50 pixels go, the rest starts at the edge.
    p.blt(-100, 10, 100, 110, 100, 50, 5, 3);
    // Wholly right of the sheet: not sent.
    p.blt(5000, 10, 5100, 110, 100, 50, 5, 3);
    // Inside: as recorded.
    p.blt(10, 10, 110, 60, 100, 50, 5, 3);
    p.add({99, 0, 0, 0});
    EXPECT_EQ(run({p}), 1u);
    // The first source starts at pixel 50 because its 200-dot destination holds 100 pixels at two
    // dots each.
    EXPECT_EQ(only("B "), (V{"B 0,10,100,110 s50,0,100,50 f5 r300", "B 10,10,110,60 s0,0,100,50 f5 r300"}));
    EXPECT_EQ(only("Col").size(), 1u);
}

TEST_F(JobCtl, SixteenBitImagesArriveAsTwentyFourBitImages) {
    Page p;
    // A 10 x 2 image of format 4 at two bytes per pixel arrives as format 5, its 30-byte rows
    // padded to 32.
    p.blt(0, 0, 10, 2, 10, 2, 4, 2);
    EXPECT_EQ(run({p}), 1u);
    EXPECT_EQ(only("B "), V{"B 0,0,10,2 s0,0,10,2 f5 r32"});
    ASSERT_EQ(g_records.size(), 1u);
    // Pixel 0 was 0x7C1F (5-5-5: red 31, green 0, blue 31): blue, green, red.
    EXPECT_EQ(g_records[0][24], 255);
    EXPECT_EQ(g_records[0][25], 0);
    EXPECT_EQ(g_records[0][26], 255);
}

TEST_F(JobCtl, BitmapFilesAreReadOnlyFromThePagesFolder) {
    // A block of L = 1 names a file: a plain name beside the page is read
    // (and deleted with the delete flag); any other path is refused.
    std::vector<uint8_t> block(24 + 4, 0);
    // A 1 x 1 format-5 image with a 4-byte row, written to a file that the blt record names
    // instead of carrying the bits.
    const uint32_t one = 1, w = 1, h = 1, row = 4, bits = 4;
    std::memcpy(block.data() + 4, &w, 4);
    std::memcpy(block.data() + 8, &h, 4);
    std::memcpy(block.data() + 12, &row, 4);
    std::memcpy(block.data() + 20, &bits, 4);
    block[0] = 5;
    for (const char* name : {"bits.bin", "..\\bits.bin"}) {
        SCOPED_TRACE(name);
        g_calls.clear();
        delvo::shell::ClearRecords();
        FILE* f = fopen((dir_ + "/bits.bin").c_str(), "wb");
        fwrite(block.data(), 1, block.size(), f);
        fclose(f);
        std::vector<uint8_t> x = {65, 0x01, 0xCC, 0xCC};
        for (int16_t v : {0, 0, 1, 1, 0, 0, 1, 1}) Page::put(x, v);
        // A size word of 1 stands where the image size would be, and the name follows,
        // zero-terminated and padded to 4.
        Page::put(x, one);
        const std::string path = name;
        x.insert(x.end(), path.begin(), path.end());
        x.push_back(0);
        while (x.size() % 4) x.push_back(0);
        Page p;
        p.add(x);
        void* doc = JCStartDoc(s_, nullptr, nullptr, 0);
        ASSERT_NE(doc, nullptr);
        const std::string page = write(p);
        EXPECT_EQ(JCSendPage(doc, page.c_str(), 1, 0), 1u);
        EXPECT_EQ(JCEndDoc(doc), 1u);
        const bool plain = path == "bits.bin";
        EXPECT_EQ(only("B "), V{plain ? "B 0,0,1,1 s0,0,1,1 f5 r4" : "B 0,0,1,1 s0,0,1,1"});
        FILE* left = fopen((dir_ + "/bits.bin").c_str(), "rb");
        EXPECT_EQ(left == nullptr, plain);
        if (left) fclose(left);
        // A refused path reaches the page module with no source image and reports 505. A plain
        // name is read and then deleted.
        EXPECT_EQ(reported(), plain ? V{} : V{"NULL 505"});
    }
}

TEST_F(JobCtl, BitmapStampsAreSizedShadedAndPlaced) {
    // A 100 x 50 BMP of 24 bits, black.
    std::vector<uint8_t> bmp = {'B', 'M'};
    const uint32_t row = 300, bits = row * 50;
    // A 14-byte file header plus a 40-byte info header, so the bits start at 54 in 300-byte rows.
    Page::put(bmp, uint32_t(54 + bits));
    Page::put(bmp, uint32_t(0));
    Page::put(bmp, uint32_t(54));
    Page::put(bmp, uint32_t(40));
    Page::put(bmp, int32_t(100));
    Page::put(bmp, int32_t(50));
    Page::put(bmp, uint16_t(1));
    Page::put(bmp, uint16_t(24));
    for (int i = 0; i < 6; ++i) Page::put(bmp, uint32_t(0));
    bmp.resize(54 + bits, 0);
    FILE* f = fopen((dir_ + "/stamp.bmp").c_str(), "wb");
    fwrite(bmp.data(), 1, bmp.size(), f);
    fclose(f);
    u16(658, 0x100);
    Page p;
    spl::PageHeader* h = reinterpret_cast<spl::PageHeader*>(p.bytes.data());
    h->stampOnPage = 1;
    uint8_t* st = h->stamp;
    const uint16_t density = 50, size = 50;
    std::memcpy(st + 276, &density, 2);
    std::memcpy(st + 282, &size, 2);
    st[4] = 0x04;                 // colourise
    st[272] = 200;                // red
    std::snprintf(reinterpret_cast<char*>(st + 8), 260, "%s", (winDir() + "\\stamp.bmp").c_str());
    EXPECT_EQ(run({p}), 1u);
    // min(4800, 13600) hundredths at 50 % gives 2400 x 1200, centred at (1200, 2800).
    EXPECT_EQ(only("B "), V{"B 1200,2800,3600,4000 s0,0,100,50 f5 r300"});
    ASSERT_EQ(g_records.size(), 1u);
    // Black pixels take the stamp colour shaded to 50 %: blue and green 128, red 228.
    EXPECT_EQ(g_records[0][24], 128);
    EXPECT_EQ(g_records[0][26], 228);
    // A missing file prints the page without the stamp and reports 505.
    std::remove((dir_ + "/stamp.bmp").c_str());
    g_calls.clear();
    EXPECT_EQ(run({p}), 1u);
    EXPECT_TRUE(only("B ").empty());
    EXPECT_EQ(reported(), V{"NULL 505"});
}

// A packed 1-bit bitmap of 8 x 4 pixels with a 12-byte core header.
const uint8_t kCoreStamp[] = {12, 0, 0, 0, 8, 0, 4, 0, 1, 0, 1, 0,  // header
                              0, 0, 0, 255, 255, 255,                // table: black, white
                              0x0F, 0, 0, 0, 0xF0, 0, 0, 0, 0x0F, 0, 0, 0, 0xF0, 0, 0, 0};
// Bitmap resource number 9, the only thing in its module.
const DelvoResource kCoreStampRes[] = {{RT_BITMAP, MAKEINTRESOURCEA(9), kCoreStamp, sizeof kCoreStamp}};
const DelvoModuleTable kCoreStampTable = {nullptr, 0, kCoreStampRes, 1, nullptr, 0, nullptr};

// The word at 8 is the resource number, and STAMPS.DLL is swapped in for each case. A missing
// module or bitmap leaves the page unstamped without a report.
TEST_F(JobCtl, BitmapStampsComeFromTheStampResourceModule) {
    writeDataFile(std::string(kDefaultDataFile) +
                  "SplResourceModule=JCRES.DLL\nPrnPageModule=PMROW0.DLL\nDrvPageModule=PMROW1.DLL\n"
                  "PrnMonoModule=PMROW2.DLL\nDrvMonoModule=PMROW3.DLL\nStampResourceModule=STAMPS.DLL\n");
    u16(658, 0x100);
    Page p;
    spl::PageHeader* h = reinterpret_cast<spl::PageHeader*>(p.bytes.data());
    h->stampOnPage = 1;
    uint8_t* st = h->stamp;
    const uint16_t density = 50, size = 50;
    std::memcpy(st + 276, &density, 2);
    std::memcpy(st + 282, &size, 2);
    st[4] = 0x08 | 0x04;  // a built-in bitmap, colourised
    st[272] = 200;
    struct Case {
        const DelvoModuleTable* module;
        uint16_t id;
        const char* blt;  // empty: no stamp
        uint8_t black[3];  // the drawn colour-table entry 0 (blue, green, red)
    };
    // DRAFT is 264 x 88: scale min(4800 * 100 / 264, 6800 * 100 / 88) = 1818 at 50 % gives 2399 x 799, centred.
    const Case cases[] = {
        {stampres::StampResourceTable(), stampres::kDraft, "B 1200,3000,3599,3799 s0,0,264,88 f0 r36", {128, 128, 228}},
        {&kCoreStampTable, 9, "B 1200,2800,3600,4000 s0,0,8,4 f0 r4", {128, 128, 228}},
        {stampres::StampResourceTable(), 77, "", {}},  // no such bitmap
        {nullptr, stampres::kDraft, "", {}},          // no module
    };
    // The 8 x 4 case: min(60000, 170000) * 50 = 3000000 gives 2400 x 1200 at (1200, 2800), and its
    // one-bit rows pad to 4 bytes.
    for (const Case& c : cases) {
        DelvoRegisterModule("STAMPS.DLL", c.module);
        std::memcpy(st + 8, &c.id, 2);
        g_calls.clear();
        g_records.clear();
        delvo::shell::ClearRecords();
        EXPECT_EQ(run({p}), 1u);
        EXPECT_EQ(only("B "), *c.blt ? V{c.blt} : V{}) << c.id;
        if (*c.blt) {
            ASSERT_EQ(g_records.size(), 1u);
            EXPECT_EQ(g_records[0][24], c.black[0]);
            EXPECT_EQ(g_records[0][25], c.black[1]);
            EXPECT_EQ(g_records[0][26], c.black[2]);
            EXPECT_EQ(g_records[0][28], 255);  // white stays white
        }
        EXPECT_TRUE(reported().empty()) << c.id;  // a missing built-in bitmap is no error
    }
    DelvoRegisterModule("STAMPS.DLL", nullptr);
}

// Two 50-unit cells of a fixed-pitch font at stamp size 50, turned by 0 and by 45 degrees.
TEST_F(JobCtl, TextStampsTurnAboutTheirCentre) {
    u16(658, 0x100);
    for (int16_t angle : {0, 45}) {
        SCOPED_TRACE(angle);
        g_calls.clear();
        Page p;
        spl::PageHeader* h = reinterpret_cast<spl::PageHeader*>(p.bytes.data());
        h->stampOnPage = 1;
        uint8_t* st = h->stamp;
        const uint16_t kind = 1, density = 100, size = 50, font = 7;
        std::memcpy(st + 2, &kind, 2);
        std::memcpy(st + 276, &density, 2);
        std::memcpy(st + 282, &size, 2);
        std::memcpy(st + 268, &font, 2);
        std::memcpy(st + 278, &angle, 2);
        std::snprintf(reinterpret_cast<char*>(st + 8), 260, "AB");
        EXPECT_EQ(run({p}), 1u);
        // Two cells of 50 units fitted to half of 6800 dots: 3400 x 3400,
        // centred at (700, 1700); at 45 degrees the start moves left and down.
        EXPECT_EQ(only("T "), V{angle == 0 ? "T 700,1700,4100,5100 g700,1700" : "T -4,3399,3396,6799 g-4,3399"});
    }
}

TEST_F(JobCtl, AFailedAllocationIsShownAtOnceAndOnlyOnce) {
    void* doc = JCStartDoc(s_, nullptr, nullptr, 0);
    ASSERT_NE(doc, nullptr);
    const std::string page = write(Page());
    // The page's first allocation fails and reports 503. A second failure is not reported again,
    // and after the hooks reset the same page prints.
    DelvoFailNthAllocation(1);
    EXPECT_EQ(JCSendPage(doc, page.c_str(), 0, 0), 0u);
    EXPECT_EQ(reported(), V{"NULL 503"});
    DelvoFailNthAllocation(1);
    EXPECT_EQ(JCSendPage(doc, page.c_str(), 0, 0), 0u);
    DelvoResetTestHooks();
    EXPECT_EQ(JCSendPage(doc, page.c_str(), 0, 0), 1u);
    EXPECT_EQ(JCEndDoc(doc), 1u);
    EXPECT_EQ(reported(), V{"NULL 503"});
}

// Rows of a w x h picture of 24 bits with rows padded to 4 bytes: a
// pattern with edges, which sharpening changes near every edge.
std::vector<uint8_t> PictureRows(uint32_t w, uint32_t h, uint32_t firstRow, uint32_t rows) {
    const uint32_t row = (w * 3 + 3) & ~3u;
    std::vector<uint8_t> px(size_t(row) * rows, 0);
    for (uint32_t y = 0; y < rows; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            const uint32_t Y = firstRow + y;
            uint8_t* p = px.data() + size_t(y) * row + x * 3;
            // A fixed noise from -15 to 15, the same for each run.
            const int noise = int((x * 7919u + Y * 104729u) % 31) - 15;
            auto clamp = [](int v) { return uint8_t(v < 0 ? 0 : v > 255 ? 255 : v); };
            p[0] = clamp((((x / 5 + Y / 7) & 1) ? 200 : 40) + noise);
            p[1] = clamp(int(Y * 255 / h) - noise);
            p[2] = clamp(int(x * 255 / w) + noise);
        }
    return px;
}

class JobCtlImages : public JobCtl {
protected:
    void SetUp() override {
        JobCtl::SetUp();
        u16(776, 2);   // colour matching mode 2: the images are converted
        u16(782, 1);   // adjustment preset 1
        u16(788, 1);   // the full set of stages
        u32(792, 0);   // sharpen
        u32(796, 3);   // strongly
    }
    // A page whose colour word says its images are converted.
    static Page ColourPage() {
        Page p;
        const uint16_t two = 2;
        // Writes 2 into the page header's word at byte 352.
        std::memcpy(p.bytes.data() + 352, &two, 2);
        return p;
    }
    // What the pipeline makes of the whole w x h picture, as the converter asks.
    std::vector<uint8_t> WholeConversion(uint32_t w, uint32_t h, uint32_t* ow, uint32_t* oh) {
        ImgConvRequest req{};
        req.size = sizeof req;
        req.mode = 1;
        req.adjustmentKind = 1;
        req.filterKind = 0;
        req.sharpness = 10;
        ImgSession* s = nullptr;
        EXPECT_EQ(ImgCreateSession(1, 1, &req, &s, reinterpret_cast<HMODULE>(0x1234)), IMG_OK);
        ImgTransform* t = nullptr;
        EXPECT_EQ(ImgOpenTransform(s, nullptr, &t), IMG_OK);
        const uint32_t row = (w * 3 + 3) & ~3u;
        ImgDescription src{w, h, 24, IMG_PIXEL_BGR, 0, {}}, dst{w, h, 24, IMG_PIXEL_BGR, 0, {}};
        uint32_t res = 600u << 16;
        int32_t m[4], k;
        EXPECT_EQ(ImgSetupTransform(t, 1, &src, &dst, &res, 1, &m[0], &m[1], &m[2], &m[3], &k, 1, 0), IMG_OK);
        const std::vector<uint8_t> pic = PictureRows(w, h, 0, h);
        ImgDescription piece{w, h, 24, IMG_PIXEL_BGR, row, {}};
        EXPECT_EQ(ImgWriteSource(t, 0, 0, &piece, pic.data(), 0), IMG_OK);
        EXPECT_EQ(ImgWriteSource(t, 0, 0, nullptr, nullptr, 1), IMG_OK);
        EXPECT_EQ(ImgAddOutputBand(t, 0, 0, &piece, pic.data()), IMG_OK);
        *ow = dst.width;
        *oh = dst.height;
        const uint32_t orow = (*ow * 3 + 3) & ~3u;
        std::vector<uint8_t> out(size_t(orow) * *oh);
        ImgDescription rd{*ow, *oh, 24, IMG_PIXEL_BGR, orow, {}};
        EXPECT_EQ(ImgReadOutputRect(t, &rd, out.data(), 0, 0), IMG_OK);
        ImgReleaseOutputBands(t, 0, 0, int32_t(w), int32_t(h));
        ImgCloseTransform(t);
        ImgDestroySession(s);
        return out;
    }
};

TEST_F(JobCtlImages, TwoStripsOfOnePictureAreConvertedAsTheWholePicture) {
    constexpr uint32_t W = 64, H = 64;
    Page p = ColourPage();
    // Two 32-row strips of one 64 x 64 picture, stacked on the page. Each delivered strip must
    // equal its rows of the whole conversion.
    p.picture({100, 100, 100 + W, 132}, {0, 0, W, 32}, W, 32, PictureRows(W, H, 0, 32));
    p.picture({100, 132, 100 + W, 100 + H}, {0, 0, W, 32}, W, 32, PictureRows(W, H, 32, 32));
    EXPECT_EQ(run({p}), 1u);
    uint32_t ow, oh;
    const std::vector<uint8_t> whole = WholeConversion(W, H, &ow, &oh);
    ASSERT_EQ(g_images.size(), 2u);
    const uint32_t orow = (ow * 3 + 3) & ~3u;
    uint32_t top = 0;
    bool changed = false;
    for (const auto& img : g_images) {
        uint32_t w, h, row;
        std::memcpy(&w, img.data() + 4, 4);
        std::memcpy(&h, img.data() + 8, 4);
        std::memcpy(&row, img.data() + 12, 4);
        ASSERT_EQ(w, ow);
        ASSERT_EQ(row, orow);
        ASSERT_LE(top + h, oh);
        for (uint32_t y = 0; y < h; ++y)
            ASSERT_EQ(0, std::memcmp(img.data() + 24 + size_t(y) * row, whole.data() + size_t(top + y) * orow, ow * 3))
                << "row " << top + y;
        const std::vector<uint8_t> recorded = PictureRows(W, H, top, h);
        // Compares against the recorded rows only to show that at least one strip changed.
        changed |= std::memcmp(img.data() + 24, recorded.data(), recorded.size()) != 0;
        top += h;
    }
    EXPECT_EQ(top, oh);
    EXPECT_TRUE(changed);  // the conversion did something
    // The page module saw each strip's converted part from its top left.
    const V blts = only("B ");
    ASSERT_EQ(blts.size(), 2u);
    EXPECT_NE(blts[0].find(" s0,0,"), std::string::npos) << blts[0];
}

TEST_F(JobCtlImages, WhatIsNotConvertedPrintsAsRecorded) {
    // Pictures apart from each other, each from source column 1 of a 17 x 8
    // image: a converted one shows its converted part from (0, 0).
    const std::vector<uint8_t> piece = PictureRows(17, 8, 0, 8);
    Page many = ColourPage();
    for (int i = 0; i < 1025; ++i) {
        // 1025 copies, 40 to a row, 20 dots apart across and 10 down, so none touches another.
        const int32_t x = (i % 40) * 20, y = (i / 40) * 10;
        many.picture({x, y, x + 16, y + 8}, {1, 0, 17, 8}, 17, 8, piece);
    }
    EXPECT_EQ(run({many}), 1u);
    V blts = only("B ");
    ASSERT_EQ(blts.size(), 1025u);
    EXPECT_NE(blts[0].find(" s0,0,16,8"), std::string::npos) << blts[0];
    EXPECT_NE(blts[1023].find(" s0,0,16,8"), std::string::npos) << blts[1023];
    EXPECT_NE(blts[1024].find(" s1,0,17,8"), std::string::npos) << blts[1024];  // the 1025th group's
    // Not converted: a page of another colour word, a palette image, a blt
    // with a side of 0, and everything without colour matching.
    struct Case {
        bool colourPage;
        uint16_t matching;
        std::array<int32_t, 4> dest;
    };
    // Three cases: a page without the colour word, a destination of zero width, and colour
    // matching off.
    for (const Case& c : {Case{false, 2, {0, 0, 16, 8}}, Case{true, 2, {0, 0, 0, 8}}, Case{true, 0, {0, 0, 16, 8}}}) {
        u16(776, c.matching);
        Page p = c.colourPage ? ColourPage() : Page();
        p.picture(c.dest, {1, 0, 17, 8}, 17, 8, piece);
        g_calls.clear();
        EXPECT_EQ(run({p}), 1u);
        blts = only("B ");
        for (const auto& b : blts) EXPECT_EQ(b.find(" s0,0,"), std::string::npos) << b;
    }
    Page palette = ColourPage();
    // An 8-bit image keeps format 2 and its source rectangle.
    palette.blt(0, 0, 8, 8, 8, 8, 2, 1);  // 8 bits a pixel
    u16(776, 2);
    g_calls.clear();
    EXPECT_EQ(run({palette}), 1u);
    EXPECT_EQ(only("B "), V{"B 0,0,8,8 s0,0,8,8 f2 r8"});
}

TEST_F(JobCtlImages, ARasterOperationOtherThanCopyConvertsTheGroupWithItsOwnRequest) {
    constexpr uint32_t W = 64, H = 64;
    Page p = ColourPage();
    p.picture({0, 0, W, 32}, {1, 0, W + 1, 32}, W + 1, 32, PictureRows(W + 1, H, 0, 32));
    // Both strips take source columns 1 to 64 of a 65-pixel picture, and the second uses raster
    // operation 0x8888.
    p.picture({0, 32, W, H}, {1, 0, W + 1, 32}, W + 1, 32, PictureRows(W + 1, H, 32, 32), 0x8888);
    EXPECT_EQ(run({p}), 1u);
    // Each member reads its own source size from the group's output.
    EXPECT_EQ(only("B "), (V{"B 0,0,64,32 s0,0,64,32 f5 r192", "B 0,32,64,64 s0,0,64,32 f5 r192"}));
    ASSERT_EQ(g_images.size(), 2u);
    EXPECT_NE(0, std::memcmp(g_images[0].data() + 24, PictureRows(W, H, 0, 32).data(), 192 * 32));
}

TEST_F(JobCtl, BandedPagesDrawEachRecordInTheBandsItMeets) {
    // Two bands split the page at 3400. The colour record reaches both bands, and each text record
    // only the band holding it.
    g_bands = {{0, 0, 4800, 3400}, {0, 3400, 4800, 6800}};
    Page p;
    p.add({99, 1, 0, 0}).text(100, 100).text(100, 5000);
    int band = 0;
    void* doc = JCStartDoc(s_, &band, nullptr, 0);
    ASSERT_NE(doc, nullptr);
    const std::string page = write(p);
    EXPECT_EQ(JCSendPage(doc, page.c_str(), 0, 0), 1u);
    EXPECT_EQ(JCEndDoc(doc), 1u);
    V seen;
    for (const auto& c : g_calls)
        if (c == "NB" || c == "Col" || c[0] == 'T' || c == "SP" || c == "EP") seen.push_back(c);
    EXPECT_EQ(seen, (V{"SP", "NB", "Col", "T 100,100,110,110 g100,100", "NB", "Col",
                       "T 100,5000,110,5010 g100,5000", "EP"}));
    // A band answer of 0 ends the sheet at once.
    g_calls.clear();
    g_bands.clear();
    // With no bands queued, the first NextBand answers 0, the page fails and no EndPage follows.
    doc = JCStartDoc(s_, &band, nullptr, 0);
    EXPECT_EQ(JCSendPage(doc, page.c_str(), 0, 0), 0u);
    EXPECT_EQ(JCEndDoc(doc), 1u);
    EXPECT_TRUE(only("EP").empty());
}

TEST_F(JobCtl, ARetiredGlyphStaysValidForTheNextTileOfABandedPoster) {
    g_glyphCount = 2;
    g_glyphBudget = 100000;
    u32(1120, 1);
    u16(1124, uint16_t(-1));
    // Four bands each answer 2, one band for each tile.
    g_bands.assign(4, {0, 0, 4800, 6800, 2});
    Page p;
    p.glyph(1, 8, 8).glyph(1, 8, 16);
    int band = 0;
    void* doc = JCStartDoc(s_, &band, nullptr, 0);
    ASSERT_NE(doc, nullptr);
    const std::string page = write(p);
    EXPECT_EQ(JCSendPage(doc, page.c_str(), 0, 0xF), 1u);
    EXPECT_EQ(JCEndDoc(doc), 1u);
    // Every tile draws both glyphs; the first tile retires the first definition.
    EXPECT_EQ(only("G ").size(), 8u);
    EXPECT_EQ(only("SP").size(), 4u);
}

}  // namespace
