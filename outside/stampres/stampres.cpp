// The built-in watermark bitmaps, drawn once from a small block-letter font
// so that the module carries no picture files.
#include "stampres.h"

#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace stampres {

namespace {

// Block letters of 5 x 7 cells, one row a byte (bit 4 the left cell).
struct Glyph {
    char c;
    uint8_t rows[7];
};
constexpr Glyph kGlyphs[] = {
    {'A', {0x0E, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}}, {'C', {0x0E, 0x11, 0x10, 0x10, 0x10, 0x11, 0x0E}},
    {'D', {0x1E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x1E}}, {'E', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x1F}},
    {'F', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x10}}, {'I', {0x0E, 0x04, 0x04, 0x04, 0x04, 0x04, 0x0E}},
    {'L', {0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x1F}}, {'N', {0x11, 0x19, 0x15, 0x13, 0x11, 0x11, 0x11}},
    {'O', {0x0E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}}, {'P', {0x1E, 0x11, 0x11, 0x1E, 0x10, 0x10, 0x10}},
    {'R', {0x1E, 0x11, 0x11, 0x1E, 0x14, 0x12, 0x11}}, {'T', {0x1F, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04}},
    {'Y', {0x11, 0x11, 0x0A, 0x04, 0x04, 0x04, 0x04}},
};

const uint8_t* GlyphOf(char c) {
    for (const Glyph& g : kGlyphs)
        if (g.c == c) return g.rows;
    return nullptr;
}

void Put32(std::vector<uint8_t>& v, size_t at, uint32_t x) { std::memcpy(v.data() + at, &x, 4); }
void Put16(std::vector<uint8_t>& v, size_t at, uint16_t x) { std::memcpy(v.data() + at, &x, 2); }

// A packed bitmap with a 40-byte header and `colours` table entries.
std::vector<uint8_t> NewDib(int32_t width, int32_t height, uint16_t bits, uint32_t colours, uint32_t* rowBytes) {
    const uint32_t row = ((uint32_t(width) * bits + 31) / 32) * 4;
    std::vector<uint8_t> d(40 + 4 * colours + size_t(row) * uint32_t(height));
    Put32(d, 0, 40);
    Put32(d, 4, uint32_t(width));
    Put32(d, 8, uint32_t(height));
    Put16(d, 12, 1);
    Put16(d, 14, bits);
    Put32(d, 20, row * uint32_t(height));
    Put32(d, 32, colours);
    *rowBytes = row;
    return d;
}

// A word in black block letters on white, 1 bit per pixel (index 0 black).
std::vector<uint8_t> Word(const char* text) {
    constexpr int kScale = 8, kMargin = 2;  // cell size in pixels, margin in cells
    const int letters = int(std::strlen(text));
    const int32_t width = (kMargin * 2 + letters * 6 - 1) * kScale, height = (kMargin * 2 + 7) * kScale;
    uint32_t row;
    std::vector<uint8_t> d = NewDib(width, height, 1, 2, &row);
    Put32(d, 44, 0x00FFFFFF);  // entry 1 white; entry 0 stays black
    uint8_t* bits = d.data() + 48;
    std::memset(bits, 0xFF, size_t(row) * uint32_t(height));
    for (int i = 0; i < letters; ++i) {
        const uint8_t* g = GlyphOf(text[i]);
        if (!g) continue;
        for (int cy = 0; cy < 7; ++cy)
            for (int cx = 0; cx < 5; ++cx) {
                if (!(g[cy] & (0x10 >> cx))) continue;
                for (int py = 0; py < kScale; ++py)
                    for (int px = 0; px < kScale; ++px) {
                        const int x = (kMargin + i * 6 + cx) * kScale + px;
                        const int yTop = (kMargin + cy) * kScale + py;
                        uint8_t* r = bits + size_t(height - 1 - yTop) * row;  // bottom-up
                        r[x / 8] &= uint8_t(~(0x80 >> (x % 8)));
                    }
            }
    }
    return d;
}

// A ring with a grey disc inside, 8 bits per pixel over a grey ramp.
std::vector<uint8_t> Seal() {
    constexpr int32_t kSide = 128;
    uint32_t row;
    std::vector<uint8_t> d = NewDib(kSide, kSide, 8, 256, &row);
    for (uint32_t i = 0; i < 256; ++i) Put32(d, 40 + 4 * i, i * 0x010101u);
    uint8_t* bits = d.data() + 40 + 1024;
    const int c = kSide / 2;
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
            const int r2 = (x - c) * (x - c) + (y - c) * (y - c);
            uint8_t v = 255;
            if (r2 <= 60 * 60 && r2 >= 52 * 52) v = 0;
            else if (r2 < 44 * 44) v = uint8_t(96 + r2 * 128 / (44 * 44));
            bits[size_t(y) * row + size_t(x)] = v;
        }
    return d;
}

struct Table {
    std::vector<uint8_t> bitmaps[4];
    DelvoResource resources[4];
    DelvoModuleTable table{};
};

}  // namespace

const DelvoModuleTable* StampResourceTable() {
    static Table t;
    static std::once_flag once;
    std::call_once(once, [] {
        t.bitmaps[0] = Word("CONFIDENTIAL");
        t.bitmaps[1] = Word("DRAFT");
        t.bitmaps[2] = Word("COPY");
        t.bitmaps[3] = Seal();
        const uint16_t ids[4] = {kConfidential, kDraft, kCopy, kSeal};
        for (int i = 0; i < 4; ++i)
            t.resources[i] = {MAKEINTRESOURCEA(2), MAKEINTRESOURCEA(ids[i]), t.bitmaps[i].data(),
                              DWORD(t.bitmaps[i].size())};
        t.table = {nullptr, 0, t.resources, 4, nullptr, 0, nullptr};
    });
    return &t.table;
}

}  // namespace stampres
