// Barcode faces typed into the journal for tests: a journal-mode host whose
// resource module is the model resources (the face names), text calls in a
// barcode face at a size and angle, and the recorded page composed back into
// a grey picture from its glyph, white-out and clip records.
#pragma once
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "jnl_test_support.h"
#include "common/models/model_resources500.h"
#include "platform/gdi/fontobj.h"
#include "win/module_table.h"

namespace jnlbar {

struct Typist {
    jnltest::Host h;
    FONTOBJ* font = nullptr;
    CLIPOBJ clip{};

    // A document in face at em dots per em, turned by angle (tenths of a degree).
    Typist(const char16_t* face, ULONG em, LONG angle = 0) {
        static HMODULE res = DelvoModuleFromTable("DLVRES.DLL", NVModelResourceTable500());
        h->host.resource.module = delvo::AddressToDword(res);
        EXPECT_TRUE(mono::JnlStartDoc(&h.so, nullptr, 1));
        h.StartPage();
        const double a = angle * 3.14159265358979323846 / 1800;
        const XFORM xf{FLOAT(std::cos(a)), FLOAT(-std::sin(a)), FLOAT(std::sin(a)), FLOAT(std::cos(a)), 0, 0};
        font = DelvoEngCreateBarcodeFontObj(face, &xf, em);
        clip.iDComplexity = DC_RECT;
        clip.rclBounds = {0, 0, 8000, 8000};
    }
    ~Typist() {
        if (font) DelvoEngDeleteFontObj(font);
        mono::JnlEndDoc(&h.so, 0);
    }

    // One text call: text laid out by the face's advances from at; at ends
    // where the next character would stand.
    BOOL Type(const std::u16string& text, POINTL& at) {
        std::vector<GLYPHPOS> gp;
        for (char16_t c : text) {
            const HGLYPH hg = DelvoEngGlyphOfChar(font, c);
            gp.push_back({hg, nullptr, at});
            POINTL adv{};
            DelvoEngGlyphAdvance(font, hg, &adv);
            at.x += adv.x, at.y += adv.y;
        }
        RECTL bk{0, 0, 8000, 8000};
        STROBJ* str = DelvoEngCreateStrObj(gp.data(), ULONG(gp.size()), text.c_str(), 0, 0, &bk, 0);
        BRUSHOBJ black{};
        const BOOL ok = mono::JnlTextOut(&h.so, str, font, &clip, nullptr, nullptr, &black, &black, nullptr, 0x0D0D);
        DelvoEngDeleteStrObj(str);
        return ok;
    }
};

// A grey picture of part of the page (0 black, 255 white).
struct Picture {
    LONG left, top, width, height;
    std::vector<uint8_t> grey;
    Picture(LONG l, LONG t, LONG r, LONG b)
        : left(l), top(t), width(r - l), height(b - t), grey(size_t(width) * size_t(height), 255) {}
    void Set(LONG x, LONG y, uint8_t v) {
        if (x >= left && y >= top && x < left + width && y < top + height)
            grey[size_t(y - top) * size_t(width) + size_t(x - left)] = v;
    }
};

// Draws the page's glyph records (the cache's slots resolved) inside the
// clip in force, and its white rectangle lists.
inline Picture Compose(const std::vector<BYTE>& stream, LONG l, LONG t, LONG r, LONG b) {
    Picture pic(l, t, r, b);
    struct Bits {
        uint32_t w = 0, h = 0;
        std::vector<uint8_t> bits;
    };
    std::map<uint32_t, Bits> slots;
    bool clipped = false;
    journal::Rect clip;
    for (const journal::Record& rec : jnltest::Records(stream)) {
        if (rec.type == journal::kClip && rec.hasRect) clipped = true, clip = rec.rect;
        if (rec.type == journal::kClipReset) clipped = false;
        if (rec.type == journal::kPathData && rec.word == journal::kSegRects) {
            for (uint32_t i = 0; i + 1 < rec.count; i += 2) {
                int32_t x0, y0, x1, y1;
                rec.Point(i, &x0, &y0);
                rec.Point(i + 1, &x1, &y1);
                for (int32_t y = y0; y < y1; ++y)
                    for (int32_t x = x0; x < x1; ++x) pic.Set(x, y, 255);
            }
        }
        if (rec.type != journal::kGlyph16 && rec.type != journal::kGlyph32) continue;
        Bits g;
        if (rec.cached) {
            g = slots[rec.slot];
        } else {
            g.w = rec.glyphWidth, g.h = rec.glyphHeight;
            g.bits.assign(rec.bits, rec.bits + rec.bitsBytes);
            if (rec.slot) slots[rec.slot] = g;
        }
        const uint32_t row = (g.w + 7) / 8;
        for (uint32_t y = 0; y < g.h; ++y)
            for (uint32_t x = 0; x < g.w; ++x) {
                if (!(g.bits[y * row + x / 8] & (0x80 >> (x % 8)))) continue;
                const LONG px = rec.x + LONG(x), py = rec.y + LONG(y);
                if (clipped && (px < clip.left || px >= clip.right || py < clip.top || py >= clip.bottom)) continue;
                pic.Set(px, py, 0);
            }
    }
    return pic;
}

inline size_t Count(const std::vector<journal::Record>& rs, int type) {
    size_t n = 0;
    for (const auto& r : rs) n += r.type == type;
    return n;
}

}  // namespace jnlbar
