// The enlargement stage: enlarges by 2, 3 or 4, interpolating luma with
// linear or cubic-convolution weights and taking the colour differences of
// the nearest source pixel; writes rows in the destination pixel layout.
#include "img_internal.h"

namespace img {

namespace {

// All-zero table that stands in for taps whose weight is zero, so the loops still do four lookups.
const int32_t kZeroTable[256] = {};

// Output is the source scaled by k. A window of four source difference rows feeds one band of k
// output byte rows, and NextRow hands those out before moving the window down one source row.
class EnlargeStage final : public Stage {
public:
    int32_t k = 2, bpo = 3;
    ChannelOffsets o{};
    int32_t SW = 0, SH = 0;
    Block out[4];
    const int32_t* vt[4][4] = {};   // [row phase][tap]
    const int32_t* ht[4][4] = {};   // [column phase][tap], source rows
    // Raw tap weights in 1/1024 for the second pass. They multiply the vertical sums V, which are
    // already scaled by 1024, so that result shifts by 20.
    int32_t hc[4][4] = {};          // [column phase][tap], between rows and columns
    int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    int32_t sx0 = 0, sy0 = 0, sx1 = 0, sy1 = 0, ux0 = 0, ux1 = 0;
    // Source rows at offsets -1, 0, +1 and +2 around the band's source row.
    int32_t* win[4] = {};
    int32_t* last = nullptr;
    // Take reads the upstream only until needed rows have come, and after that it repeats the last
    // one.
    int32_t taken = 0, needed = 0, phase = 0;

    bool Init(int32_t) override {
        k = t->factor;
        SW = (int32_t)t->src.d.width;
        SH = (int32_t)t->src.d.height;
        W = (int32_t)t->enl.d.width;
        H = (int32_t)t->enl.d.height;
        bpo = t->enl.bytes;
        o = t->offsets;
        ml = mt = 1;
        mr = mb = 2;
        for (int32_t i = 0; i < k; ++i)
            if (!AllocBlock(((uint64_t)W + 20) * (uint64_t)bpo, true, &out[i])) return false;
        if (!EnsureWeightTables(t->session, k)) return false;
        const int32_t column = WeightColumn(t->conv.sharpening, t->conv.sharpness);
        for (int32_t p = 1; p < k; ++p) {
            TapWeights(k, p, column, hc[p]);
            for (int32_t c = 0; c < 4; ++c) {
                const int32_t* table = PhaseTable(t->session, k, p, c);
                const bool outer = c == 0 || c == 3;
                // The linear kernels take only the inner taps; the factor-2
                // one still sums all four rows.
                vt[p][c] = (column == 0 && outer && k != 2) ? kZeroTable : table;
                ht[p][c] = (column == 0 && outer) ? kZeroTable : table;
            }
        }
        return true;
    }

    bool FreeBuffers() override {
        bool ok = true;
        for (Block& b : out) ok &= FreeBlock(&b);
        return ok;
    }

    int32_t BeginRect(int32_t ax0, int32_t ay0, int32_t ax1, int32_t ay1) override {
        x0 = ClampI(ax0, 0, W - 1);
        y0 = ClampI(ay0, 0, H - 1);
        x1 = ClampI(ax1, x0, W - 1);
        y1 = ClampI(ay1, y0, H - 1);
        // For example, k 3 with columns 7..20 gives source columns 2..6, and the upstream window
        // 1..9 clamped to SW - 1.
        sx0 = x0 / k;
        sy0 = y0 / k;
        sx1 = x1 / k;
        sy1 = y1 / k;
        ux0 = sx0 - 1 > 0 ? sx0 - 1 : 0;
        ux1 = sx1 + 3 < SW - 1 ? sx1 + 3 : SW - 1;
        taken = 0;
        // Counts the rows from sy0 - 1 (when that row exists) through sy1 + 2.
        needed = (sy1 - sy0 + 1) + 2 + (sy0 > 0 ? 1 : 0);
        return up->BeginRect(ux0, sy0 - 1 > 0 ? sy0 - 1 : 0, ux1, sy1 + 3 < SH - 1 ? sy1 + 3 : SH - 1);
    }

    int32_t* Take(bool first) {
        if (taken < needed) {
            int32_t* d = nullptr;
            if (first)
                up->FirstRow(nullptr, &d);
            else
                up->NextRow(nullptr, &d);
            last = d;
            ++taken;
        }
        return last;
    }

    void Band() {
        const int32_t maxIdx = ux1 - ux0 + 2;
        // A source column becomes a pixel index in the window rows, clamped at 0 so that column
        // ux0 - 1 repeats the first pixel.
        auto index = [&](int32_t col) {
            int32_t i = col - ux0;
            return i < 0 ? 0 : (i > maxIdx ? maxIdx : i);
        };
        uint8_t* rows[4];
        for (int32_t i = 0; i < k; ++i) rows[i] = (uint8_t*)out[i].ptr;
        // The extra column sx1 + 1 covers output columns shifted by x0 % k (see Hand).
        for (int32_t x = sx0; x <= sx1 + 1; ++x) {
            int32_t idx[4];
            // Offsets are times 3 because difference rows hold 3 int32 per pixel with luma first.
            for (int32_t c = 0; c < 4; ++c) idx[c] = 3 * index(x - 1 + c);
            int32_t Yw[4][4];   // [row tap][column tap]
            for (int32_t r = 0; r < 4; ++r)
                for (int32_t c = 0; c < 4; ++c) Yw[r][c] = win[r][idx[c]];
            uint8_t* base = nullptr;
            for (int32_t i = 0; i < k; ++i) {
                int32_t V[4] = {};
                if (i > 0)
                    for (int32_t c = 0; c < 4; ++c)
                        for (int32_t r = 0; r < 4; ++r) V[c] += vt[i][r][Yw[r][c]];
                // Differences come from the nearest source row. For k 3, phases 0 and 1 read
                // win[1] and phase 2 reads win[2]; for k 4, only phase 3 reads win[2].
                const int32_t dr = 2 * i > k ? 2 : 1;
                base = rows[i] + (size_t)(x - sx0) * k * bpo;
                for (int32_t j = 0; j < k; ++j) {
                    int32_t Y;
                    if (i == 0 && j == 0) {
                        Y = Yw[1][1];
                    } else if (i == 0) {
                        int32_t s = 0;
                        for (int32_t c = 0; c < 4; ++c) s += ht[j][c][Yw[1][c]];
                        Y = (s + 512) >> 10;
                    } else if (j == 0) {
                        // Vertical only, so only the inner column tap is needed.
                        Y = (V[1] + 512) >> 10;
                    } else {
                        int64_t s = 0;
                        for (int32_t c = 0; c < 4; ++c) s += (int64_t)hc[j][c] * V[c];
                        // 1/1024 times 1/1024 gives 2^20; adding 524288 rounds to nearest. The sum
                        // is 64-bit for headroom.
                        Y = (int32_t)((s + 524288) >> 20);
                    }
                    // Same choice for columns: idx[2] past the middle of the band, else idx[1].
                    // d[1] and d[2] are the two differences.
                    const int32_t* d = win[dr] + (2 * j > k ? idx[2] : idx[1]);
                    uint8_t px[3];
                    DiffToBytes(Y, d[1], d[2], px);
                    uint8_t* p = base + (size_t)j * bpo;
                    p[o.red] = px[0];
                    p[o.green] = px[1];
                    p[o.blue] = px[2];
                }
            }
        }
    }

    // Bands start at output column sx0 * k. For example, with k 3 and x0 7, the band starts at 6,
    // so the row is offset by one pixel.
    uint8_t* Hand() { return (uint8_t*)out[phase].ptr + (size_t)(x0 % k) * bpo; }

    int32_t FirstRow(uint8_t** bytes, int32_t** diffs) override {
        win[0] = Take(true);
        // With no row above the image, row -1 repeats row 0.
        win[1] = sy0 > 0 ? Take(false) : win[0];
        win[2] = Take(false);
        win[3] = Take(false);
        phase = y0 % k;
        Band();
        if (bytes) *bytes = Hand();
        return IMG_OK;
    }

    int32_t NextRow(uint8_t** bytes, int32_t** diffs) override {
        // After k rows the window moves down one source row and the next band is built.
        if (++phase == k) {
            phase = 0;
            win[0] = win[1];
            win[1] = win[2];
            win[2] = win[3];
            win[3] = Take(false);
            Band();
        }
        if (bytes) *bytes = Hand();
        return IMG_OK;
    }

    // Maps output to source with taps from -1 through +3, clamped to the source.
    int32_t NeedRect(int32_t* ax0, int32_t* ay0, int32_t* ax1, int32_t* ay1) override {
        *ax0 = *ax0 / k - 1 > 0 ? *ax0 / k - 1 : 0;
        *ay0 = *ay0 / k - 1 > 0 ? *ay0 / k - 1 : 0;
        *ax1 = *ax1 / k + 3 < SW - 1 ? *ax1 / k + 3 : SW - 1;
        *ay1 = *ay1 / k + 3 < SH - 1 ? *ay1 / k + 3 : SH - 1;
        return up->NeedRect(ax0, ay0, ax1, ay1);
    }

    int32_t CoverRect(int32_t* ax0, int32_t* ay0, int32_t* ax1, int32_t* ay1) override {
        if (up->CoverRect(ax0, ay0, ax1, ay1) != 0) return -1;
        const int32_t a = *ax0, b = *ay0, c = *ax1, d = *ay1;
        // Each covered output pixel needs source columns x - 1..x + 2 from the upstream's cover,
        // so the result fails when that inner range is empty.
        if (a + 1 < 0 || b + 1 < 0 || c - 2 > SW - 1 || d - 2 > SH - 1 || a + 1 > c - 2 || b + 1 > d - 2) return -1;
        *ax0 = (a + 1) * k;
        *ay0 = (b + 1) * k;
        *ax1 = c - 2 >= SW - 1 ? W - 1 : (c - 1) * k - 1;
        *ay1 = d - 2 >= SH - 1 ? H - 1 : (d - 1) * k - 1;
        return 0;
    }
};

}  // namespace

// Init ignores the row count.
int32_t MakeEnlargeStage(ImgTransform* t, Stage** slot, int32_t rows) { return MakeStage<EnlargeStage>(t, slot, rows); }

}  // namespace img
