// The edge-preserving smoothing stage: colour differences averaged where flat
// and taken as medians across edges, luma blended with an edge-directed local
// estimate. Window 9 x 9, 7 x 7 or 3 x 3 by the size of the image.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "img_internal.h"

namespace img {

namespace {

class SmoothStage final : public WindowStage {
public:
    RowRing ring;
    int32_t n = 9;        // window size
    int32_t radius = 4;
    int32_t divisor = 77;
    int32_t P = 0;
    int32_t* win[9] = {};

    bool Init(int32_t rows) override {
        W = (int32_t)t->src.d.width;
        H = (int32_t)t->src.d.height;
        ml = mt = mr = mb = 4;
        const int32_t S = W > H ? W : H;
        if (S >= 1000) {
            n = 9, radius = 4, divisor = 77;
        } else if (S >= 500) {
            n = 7, radius = 3, divisor = 46;
        } else {
            n = 3, radius = 1, divisor = 8;
        }
        Samples();
        return ring.Alloc(rows, 3 * ((uint64_t)W + 4) + 10, 4 * 3 * ((uint64_t)W + 4) + 40);
    }
    bool FreeBuffers() override { return ring.Free(); }

    int32_t BeginRect(int32_t ax0, int32_t ay0, int32_t ax1, int32_t ay1) override {
        const int32_t r = BeginWindow(ax0, ay0, ax1, ay1, 4);
        P = h - e + 1 + (h == W - 1 ? 4 : 0);
        return r;
    }

    // Four copies of the last image pixel beyond the right edge.
    void Pad(int32_t* row) {
        if (h != W - 1) return;
        const int32_t last = h - e;
        for (int32_t i = 1; i <= 4; ++i) std::memcpy(row + 3 * (last + i), row + 3 * last, 3 * sizeof(int32_t));
    }

    int32_t* Fetch(bool first) {
        int32_t* d = nullptr;
        if (first)
            up->FirstRow(nullptr, &d);
        else
            up->NextRow(nullptr, &d);
        Pad(d);
        return d;
    }

    // The sample set of the flat test and the median, centre excluded:
    // window row and column offset of each point.
    int32_t sampleRow[24] = {}, sampleCol[24] = {};
    int32_t samples = 0;

    void Samples() {
        samples = 0;
        auto add = [&](int32_t dx, int32_t dy) {
            sampleRow[samples] = 4 + dy;
            sampleCol[samples] = dx;
            ++samples;
        };
        if (n == 9) {
            for (int32_t dy = -4; dy <= 4; dy += 2)
                for (int32_t dx = -4; dx <= 4; dx += 2)
                    if (dx || dy) add(dx, dy);
        } else if (n == 7) {
            for (int32_t dy = -3; dy <= 3; dy += 2)
                for (int32_t dx = -3; dx <= 3; dx += 2) add(dx, dy);
        } else {
            for (int32_t dy = -1; dy <= 1; ++dy)
                for (int32_t dx = -1; dx <= 1; ++dx)
                    if (dx || dy) add(dx, dy);
        }
    }

    void Filter(uint8_t* bytes, int32_t* diffs) {
        auto emit = [&](int32_t i, int32_t Y, int32_t d1, int32_t d2) {
            if (diffs) {
                diffs[3 * i] = Y;
                diffs[3 * i + 1] = d1;
                diffs[3 * i + 2] = d2;
            }
            if (bytes) DiffToBytes(Y, d1, d2, bytes + 3 * i);
        };
        const int32_t r = radius;
        const int32_t* const* w = win;
        int64_t box[3] = {0, 0, 0};
        auto addColumn = [&](int32_t col, int32_t sign) {
            for (int32_t dy = -r; dy <= r; ++dy) {
                const int32_t* p = w[4 + dy] + 3 * col;
                box[1] += sign * p[1];
                box[2] += sign * p[2];
            }
        };
        const bool filter = P > 8;
        if (filter)
            for (int32_t c = 4 - r; c < 4 + r; ++c) addColumn(c, 1);
        const int32_t* mid = w[4];
        for (int32_t i = 0; i < P; ++i) {
            const int32_t* c = mid + 3 * i;
            if (!filter || i < 4 || i >= P - 4) {
                emit(i, c[0], c[1], c[2]);
                continue;
            }
            addColumn(i + r, 1);
            auto v = [&](int32_t dx, int32_t dy, int comp) { return w[4 + dy][3 * (i + dx) + comp]; };
            int32_t G1, G2;
            if (n == 3) {
                G1 = std::abs(v(-1, 0, 0) + v(0, -1, 0) - v(1, 0, 0) - v(0, 1, 0));
                G2 = std::abs(v(1, 0, 0) + v(0, -1, 0) - v(0, 1, 0) - v(-1, 0, 0));
            } else {
                G1 = std::abs(v(-2, 1, 0) + v(1, -2, 0) + v(-1, 0, 0) + v(0, -1, 0) - v(-1, 2, 0) - v(2, -1, 0) -
                              v(1, 0, 0) - v(0, 1, 0));
                G2 = std::abs(v(-1, -2, 0) + v(2, 1, 0) + v(1, 0, 0) + v(0, -1, 0) - v(1, 2, 0) - v(-2, -1, 0) -
                              v(-1, 0, 0) - v(0, 1, 0));
            }
            const int dir = (G1 > G2 && G1 > 64) ? 1 : ((G2 > G1 && G2 > 64) ? 2 : 0);
            int32_t est[3];
            for (int comp = 0; comp < 3; ++comp) {
                if (dir == 1)
                    est[comp] = (v(1, -1, comp) + v(-1, 1, comp) + c[comp]) / 3;
                else if (dir == 2)
                    est[comp] = (v(-1, -1, comp) + v(1, 1, comp) + c[comp]) / 3;
                else
                    est[comp] = (24 * c[comp] + v(-1, -1, comp) + v(0, -1, comp) + v(1, -1, comp) + v(-1, 0, comp) +
                                 v(1, 0, comp) + v(-1, 1, comp) + v(0, 1, comp) + v(1, 1, comp)) >> 5;
            }
            const int32_t eY = est[0], g = c[0];
            const int32_t Y = ((255 - (((255 - eY) * (255 - g)) >> 8)) * (112 + (eY >> 3)) +
                               ((g * eY) >> 8) * (144 - (eY >> 3))) >> 8;
            int32_t out[2];
            for (int comp = 1; comp <= 2; ++comp) {
                const int32_t centre = c[comp];
                int32_t mn = centre, mx = centre;
                bool flat = true;
                for (int32_t k = 0; k < samples; ++k) {
                    const int32_t s = w[sampleRow[k]][3 * (i + sampleCol[k]) + comp];
                    if (s < mn) mn = s;
                    if (s > mx) mx = s;
                    if (mx - mn > 32) {
                        flat = false;
                        break;
                    }
                }
                if (flat) {
                    out[comp - 1] = (int32_t)((box[comp] - centre + est[comp]) / divisor);
                } else {
                    // The median of the set with the estimate in the centre's place.
                    int32_t set[25];
                    for (int32_t k = 0; k < samples; ++k) set[k] = w[sampleRow[k]][3 * (i + sampleCol[k]) + comp];
                    set[samples] = est[comp];
                    const int32_t count = samples + 1;
                    std::nth_element(set, set + count / 2, set + count);
                    out[comp - 1] = set[count / 2];
                }
            }
            emit(i, Y, out[0], out[1]);
            addColumn(i - r, -1);
        }
    }

    int32_t Run(uint8_t** bytes, int32_t** diffs) {
        const int32_t i = ring.Take();
        uint8_t* b = bytes ? ring.B(i) : nullptr;
        int32_t* d = diffs ? ring.D(i) : nullptr;
        Filter(b, d);
        if (bytes) *bytes = b + 3 * (x0 - e);
        if (diffs) *diffs = d + 3 * (x0 - e);
        return IMG_OK;
    }

    int32_t FirstRow(uint8_t** bytes, int32_t** diffs) override {
        ring.next = 0;
        win[0] = Fetch(true);
        const int32_t repeats = 4 - (y0 - f);
        int32_t slot = 1;
        for (; slot <= repeats; ++slot) win[slot] = win[0];
        for (; slot < 9; ++slot) win[slot] = Fetch(false);
        return Run(bytes, diffs);
    }

    int32_t NextRow(uint8_t** bytes, int32_t** diffs) override {
        for (int32_t s = 0; s < 8; ++s) win[s] = win[s + 1];
        win[8] = Fetch(false);
        return Run(bytes, diffs);
    }
};

}  // namespace

int32_t MakeSmoothStage(ImgTransform* t, Stage** slot, int32_t rows) { return MakeStage<SmoothStage>(t, slot, rows); }

}  // namespace img
