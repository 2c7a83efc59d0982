// The lightening filter stage: a pixel gives way to its weighted 9 x 9
// neighbourhood average where that average is brighter.
#include <cstring>

#include "img_internal.h"

namespace img {

namespace {

// A stage that holds a window of nine consecutive byte rows from the stage above. Each output
// pixel takes the window's weighted 9 x 9 average when that average's channel sum is higher, and
// otherwise keeps the centre pixel.
class LightenStage final : public WindowStage {
public:
    Block outRow;
    Block sums[3];
    // Symmetric weights w[i] == w[8 - i], used both down the rows and across the columns.
    int32_t w[9] = {};
    // The square of the weight total, which undoes both weighted passes at once.
    uint32_t Q = 1;
    // Rows from the stage above, oldest first. win[4] is the centre row whose pixels are replaced.
    const uint8_t* win[9] = {};

    bool Init(int32_t) override {
        W = (int32_t)t->src.d.width;
        H = (int32_t)t->src.d.height;
        ml = mt = mr = mb = 4;
        LightenWeights(t->sharpness, w, &Q);
        // Three bytes per pixel, plus room past the last pixel for the two copies written at the
        // right edge.
        if (!AllocBlock(3 * (uint64_t)W + 22, true, &outRow)) return false;
        // One int32 column sum per pixel for each channel.
        for (Block& b : sums)
            if (!AllocBlock(4 * ((uint64_t)W + 4), true, &b)) return false;
        return true;
    }
    bool FreeBuffers() override {
        bool ok = true;
        for (Block& b : sums) ok &= FreeBlock(&b);
        ok &= FreeBlock(&outRow);
        return ok;
    }

    int32_t BeginRect(int32_t ax0, int32_t ay0, int32_t ax1, int32_t ay1) override {
        return BeginWindow(ax0, ay0, ax1, ay1, 4);
    }

    void Filter() {
        const int32_t n = h - e + 1;
        uint8_t* out = (uint8_t*)outRow.ptr;
        int32_t* A[3] = {(int32_t*)sums[0].ptr, (int32_t*)sums[1].ptr, (int32_t*)sums[2].ptr};
        // Vertical pass: for every column and channel, the nine rows weighted by w.
        for (int32_t j = 0; j < n; ++j)
            for (int32_t c = 0; c < 3; ++c) {
                int32_t s = 0;
                for (int32_t i = 0; i < 9; ++i) s += w[i] * win[i][3 * j + c];
                A[c][j] = s;
            }
        for (int32_t j = 0; j < n; ++j) {
            uint32_t b[3];
            for (int32_t c = 0; c < 3; ++c) {
                uint32_t S = 0;
                // Horizontal pass over the column sums. The index is clamped to 0..n-1, so the
                // first and last columns stand in for those beyond them. With sharpness 0 each
                // pixel weighs at most 24 * 24 = 576 = Q, so S / Q stays within 0..255.
                for (int32_t kk = -4; kk <= 4; ++kk) S += (uint32_t)(w[kk + 4] * A[c][ClampI(j + kk, 0, n - 1)]);
                b[c] = S / Q;
            }
            const uint8_t* centre = win[4] + 3 * j;
            uint8_t* o = out + 3 * j;
            // Only a brighter average, judged by the sum of the three channels, replaces the
            // centre pixel.
            if (b[0] + b[1] + b[2] > (uint32_t)centre[0] + centre[1] + centre[2]) {
                o[0] = (uint8_t)b[0];
                o[1] = (uint8_t)b[1];
                o[2] = (uint8_t)b[2];
            } else {
                std::memcpy(o, centre, 3);
            }
        }
        // The two pixels beyond the right edge repeat the last one.
        if (h == W - 1) {
            std::memcpy(out + 3 * n, out + 3 * (n - 1), 3);
            std::memcpy(out + 3 * (n + 1), out + 3 * (n - 1), 3);
        }
    }

    int32_t Hand(uint8_t** bytes) {
        Filter();
        // The row is filtered from column e, and the caller is handed the pointer advanced by x0 -
        // e pixels.
        if (bytes) *bytes = (uint8_t*)outRow.ptr + 3 * (x0 - e);
        return IMG_OK;
    }

    const uint8_t* Fetch(bool first) {
        uint8_t* b = nullptr;
        if (first)
            up->FirstRow(&b, nullptr);
        else
            up->NextRow(&b, nullptr);
        return b;
    }

    int32_t FirstRow(uint8_t** bytes, int32_t**) override {
        win[0] = Fetch(true);
        // The first fetched row fills slots 1..repeats as well. If y0 - f is 0, slots 0..4 all
        // hold it; if it is 4, none are copied.
        const int32_t repeats = 4 - (y0 - f);
        int32_t slot = 1;
        for (; slot <= repeats; ++slot) win[slot] = win[0];
        for (; slot < 9; ++slot) win[slot] = Fetch(false);
        return Hand(bytes);
    }

    int32_t NextRow(uint8_t** bytes, int32_t**) override {
        // Slides the window down one row. This needs FirstRow to have filled all nine slots.
        for (int32_t s = 0; s < 8; ++s) win[s] = win[s + 1];
        win[8] = Fetch(false);
        return Hand(bytes);
    }
};

}  // namespace

// Sharpness 0 gives d = 1: weights 1 2 3 4 4 4 3 2 1, total 24, Q 576. Sharpness 5 gives d = 3:
// weights 1 1 1 2 1 2 1 1 1, total 11, Q 121. Any other value gives all ones with a zero centre:
// total 8, Q 64.
void LightenWeights(int32_t sharpness, int32_t w[9], uint32_t* Q) {
    const int32_t d = sharpness == 0 ? 1 : (sharpness == 5 ? 3 : 10);
    int32_t total = 0;
    for (int32_t i = 0; i <= 3; ++i) w[i] = w[8 - i] = i / d + 1;
    w[4] = 4 / d;
    for (int32_t i = 0; i < 9; ++i) total += w[i];
    *Q = (uint32_t)(total * total);
}

int32_t MakeLightenStage(ImgTransform* t, Stage** slot, int32_t rows) { return MakeStage<LightenStage>(t, slot, rows); }

}  // namespace img
