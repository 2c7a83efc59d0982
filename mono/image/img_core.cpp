// Memory and resources of the pipeline, row rings, the default stage rectangle
// rules, the enlargement weight tables and the screen contrast table.
#include <cstring>

#include "img_internal.h"
#include "windows.h"

namespace img {

namespace {

// Serves the Env from the platform's global memory and module resources: each block is moveable
// memory kept locked for its whole life, with both handle and pointer stored so that Free can
// unlock and then free it.
class Platform final : public Env {
public:
    bool Alloc(size_t bytes, bool zeroFill, Block* out) override {
        HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | (zeroFill ? GMEM_ZEROINIT : 0), bytes);
        if (!h) return false;
        void* p = GlobalLock(h);
        if (!p) {
            GlobalFree(h);
            return false;
        }
        out->handle = h;
        out->ptr = p;
        return true;
    }
    bool Free(const Block& block) override {
        GlobalUnlock(block.handle);
        // GlobalFree answers null when it released the handle, so this is true only on success.
        return GlobalFree(block.handle) == nullptr;
    }
    bool LoadPattern(HMODULE module, uint32_t id, Block* out, uint32_t* size) override {
        HRSRC info = FindResourceA(module, MAKEINTRESOURCEA(id), MAKEINTRESOURCEA(IMG_PATTERN_RESOURCE_TYPE));
        if (!info) return false;
        HGLOBAL h = LoadResource(module, info);
        if (!h) return false;
        void* p = LockResource(h);
        if (!p) {
            FreeResource(h);
            return false;
        }
        out->handle = h;
        out->ptr = p;
        *size = SizeofResource(module, info);
        return true;
    }
    bool ReleasePattern(const Block& block) override {
        // Resources stay mapped with their module; releasing cannot fail.
        FreeResource(block.handle);
        return true;
    }
};

// Null means the platform's Env; SetEnv replaces it and CurrentEnv reads it.
Env* g_env = nullptr;

// Cubic-convolution and linear weights (1/1024) of the distinct phases:
// [factor 2: phase 1/2][factor 3: phase 1/3][factor 4: phase 1/4, phase 1/2]
// by column: linear, sharpness 0, 5, 10.
constexpr int32_t kHalf2[4][4] = {
    {0, 512, 512, 0}, {-192, 704, 704, -192}, {-256, 768, 768, -256}, {-384, 896, 896, -384}};
// Rows are weight columns and entries are the taps at offsets -1, 0, +1, +2. Phase 2/3 uses the
// same row reversed (see TapWeights). Each row sums to 1024 within rounding.
constexpr int32_t kThird3[4][4] = {
    {0, 682, 341, 0}, {-152, 834, 417, -76}, {-228, 872, 493, -114}, {-303, 910, 569, -152}};
constexpr int32_t kQuarter4[4][4] = {
    {0, 768, 256, 0}, {-72, 888, 232, -24}, {-144, 912, 304, -48}, {-216, 936, 376, -72}};
constexpr int32_t kHalf4[4][4] = {
    {0, 512, 512, 0}, {-64, 576, 576, -64}, {-128, 640, 640, -128}, {-192, 704, 704, -192}};

}  // namespace

Env& PlatformEnv() {
    static Platform platform;
    return platform;
}

// Answers the Env in place before, so a caller can put it back; passing null returns to the
// platform's.
Env* SetEnv(Env* env) {
    Env* before = g_env;
    g_env = env;
    return before;
}

Env& CurrentEnv() { return g_env ? *g_env : PlatformEnv(); }

bool AllocBlock(uint64_t bytes, bool zeroFill, Block* out) {
    *out = Block{};
    // A request for zero bytes still gets a real one-byte block.
    if (bytes == 0) bytes = 1;
    // Sizes above 2^31 - 1 fail here, so the cast to size_t never truncates.
    if (bytes > 0x7FFFFFFFull) return false;
    return CurrentEnv().Alloc((size_t)bytes, zeroFill, out);
}

bool FreeBlock(Block* block) {
    if (!block->handle && !block->ptr) return true;
    bool ok = CurrentEnv().Free(*block);
    *block = Block{};
    return ok;
}

IMG_VECTOR_CLONES void DiffRowToBytes(const int32_t* __restrict Y, const int32_t* __restrict d1,
                                      const int32_t* __restrict d2, int32_t n, uint8_t* __restrict out,
                                      uint8_t* __restrict scratch) {
    // Three planes first, so that the arithmetic runs as vector code; the
    // interleaving after it is plain byte moves.
    uint8_t* __restrict R = scratch;
    uint8_t* __restrict G = scratch + n;
    uint8_t* __restrict B = scratch + 2 * (size_t)n;
    for (int32_t i = 0; i < n; ++i) {
        // Inverts the difference form: d1 = R - Y and d2 = B - Y. For example, Y 100, d1 20 and d2
        // -10 give r 120, g 100 - (520 >> 6) = 92 and b 90.
        const int32_t r = Y[i] + d1[i], g = Y[i] - ((32 * d1[i] + 12 * d2[i]) >> 6), b = Y[i] + d2[i];
        R[i] = (uint8_t)(r < 0 ? 0 : (r > 255 ? 255 : r));
        G[i] = (uint8_t)(g < 0 ? 0 : (g > 255 ? 255 : g));
        B[i] = (uint8_t)(b < 0 ? 0 : (b > 255 ? 255 : b));
    }
    for (int32_t i = 0; i < n; ++i) {
        out[3 * i] = R[i];
        out[3 * i + 1] = G[i];
        out[3 * i + 2] = B[i];
    }
}

ChannelOffsets OffsetsOf(uint32_t format) {
    // Only the low 16 bits pick the layout; any unknown type is read as 3-byte BGR.
    switch (format & 0xFFFF) {
    case IMG_PIXEL_RGB:
        return {0, 1, 2, 3};
    case IMG_PIXEL_XRGB:
        return {1, 2, 3, 4};
    case IMG_PIXEL_BGRX:
        return {2, 1, 0, 4};
    default:
        return {2, 1, 0, 3};
    }
}

bool RowRing::Alloc(int32_t rows, uint64_t byteSize, uint64_t diffSize) {
    // The row count is clamped to 1..kMax, so Take's modulo never divides by zero.
    if (rows < 1) rows = 1;
    if (rows > kMax) rows = kMax;
    count = rows;
    next = 0;
    for (int32_t i = 0; i < rows; ++i) {
        // A zero size skips that kind of buffer. A failure returns at once with the earlier blocks
        // still held; Free releases them, since it walks every slot.
        if (byteSize && !AllocBlock(byteSize, true, &bytes[i])) return false;
        if (diffSize && !AllocBlock(diffSize, true, &diffs[i])) return false;
    }
    return true;
}

bool RowRing::Free() {
    bool ok = true;
    for (int32_t i = 0; i < kMax; ++i) {
        ok &= FreeBlock(&bytes[i]);
        ok &= FreeBlock(&diffs[i]);
    }
    return ok;
}

int32_t Stage::Destroy() {
    // The upstream result r is what is answered when this stage's own release succeeded.
    int32_t r = up ? up->Destroy() : 0;
    up = nullptr;
    bool ok = FreeBuffers();
    ok &= FreeRecord(this);
    return ok ? r : IMG_RELEASE_FAILED;
}

// Widens by the margins and clamps, then passes the rectangle on in the same coordinates. With W
// 100, ml 1 and mr 2, columns 10..20 become 9..22.
int32_t Stage::NeedRect(int32_t* x0, int32_t* y0, int32_t* x1, int32_t* y1) {
    *x0 = ClampI(*x0 - ml, 0, W - 1);
    *y0 = ClampI(*y0 - mt, 0, H - 1);
    *x1 = ClampI(*x1 + mr, 0, W - 1);
    *y1 = ClampI(*y1 + mb, 0, H - 1);
    return up ? up->NeedRect(x0, y0, x1, y1) : 0;
}

int32_t Stage::CoverRect(int32_t* x0, int32_t* y0, int32_t* x1, int32_t* y1) {
    // Works opposite to NeedRect: the upstream first narrows to what it can fully produce, then
    // this stage shrinks that by its margins. For example, x0 5 with ml 1 becomes 6, while x0 0
    // stays 0.
    if (up && up->CoverRect(x0, y0, x1, y1) != 0) return -1;
    // A side on the image's edge is determined up to the edge: the stages
    // repeat edge pixels there.
    if (*x0 > 0) *x0 += ml;
    if (*y0 > 0) *y0 += mt;
    if (*x1 < W - 1) *x1 -= mr;
    if (*y1 < H - 1) *y1 -= mb;
    return (*x0 > *x1 || *y0 > *y1) ? -1 : 0;
}

// Sharpening off, or a sharpness other than 0, 5 or 10, selects the linear column 0.
int32_t WeightColumn(int32_t sharpeningOn, int32_t sharpness) {
    if (!sharpeningOn) return 0;
    switch (sharpness) {
    case 0:
        return 1;
    case 5:
        return 2;
    case 10:
        return 3;
    default:
        return 0;
    }
}

// Every k other than 2 and 3 takes the factor-4 path. Phase j 1 uses the quarter row, j 2 the half
// row and j 3 the quarter row reversed. For example, k 3, column 0, j 2 gives {0, 341, 682, 0}.
void TapWeights(int32_t k, int32_t j, int32_t column, int32_t out[4]) {
    const int32_t* w = nullptr;
    bool mirror = false;
    if (k == 2) {
        w = kHalf2[column];
    } else if (k == 3) {
        w = kThird3[column];
        mirror = j == 2;
    } else {
        w = j == 2 ? kHalf4[column] : kQuarter4[column];
        mirror = j == 3;
    }
    for (int c = 0; c < 4; ++c) out[c] = mirror ? w[3 - c] : w[c];
}

// Tables are cached per factor in the session at index k - 2, so only the first call for a factor
// builds them, with the column chosen then.
bool EnsureWeightTables(ImgSession* s, int32_t k) {
    const int32_t idx = k - 2;
    if (s->weights[idx].ptr) return true;
    // The distinct weights: factor 2 outer, inner; factor 3 the four of phase
    // 1/3; factor 4 the four of phase 1/4, then outer and inner of phase 1/2.
    const int32_t column = WeightColumn(s->request.filterKind == 0, s->request.sharpness);
    int32_t distinct[6];
    int32_t n;
    if (k == 2) {
        distinct[0] = kHalf2[column][0];
        distinct[1] = kHalf2[column][1];
        n = 2;
    } else if (k == 3) {
        std::memcpy(distinct, kThird3[column], sizeof(kThird3[0]));
        n = 4;
    } else {
        std::memcpy(distinct, kQuarter4[column], sizeof(kQuarter4[0]));
        distinct[4] = kHalf4[column][0];
        distinct[5] = kHalf4[column][1];
        n = 6;
    }
    // There are n tables of 256 entries each, and entry v holds weight times v, so a tap multiply
    // on a byte luma becomes a lookup. For example, weight -152 at v 200 gives -30400.
    if (!AllocBlock((uint64_t)n * 256 * sizeof(int32_t), true, &s->weights[idx])) return false;
    int32_t* t = (int32_t*)s->weights[idx].ptr;
    for (int32_t i = 0; i < n; ++i) {
        for (int32_t v = 0; v < 256; ++v) t[i * 256 + v] = distinct[i] * v;
        s->wtab[idx][i] = t + i * 256;
    }
    return true;
}

// Maps phase and tap to a distinct table. Factor 2 is symmetric, and the other phases read the
// phase-1 tables in reverse order (t[3 - c]).
const int32_t* PhaseTable(const ImgSession* s, int32_t k, int32_t j, int32_t c) {
    const int32_t* const* t = s->wtab[k - 2];
    if (k == 2) return (c == 0 || c == 3) ? t[0] : t[1];
    if (k == 3) return j == 1 ? t[c] : t[3 - c];
    // For factor 4, phase 2 uses t[4] for the outer taps and t[5] for the inner ones.
    if (j == 2) return (c == 0 || c == 3) ? t[4] : t[5];
    return j == 1 ? t[c] : t[3 - c];
}

void BuildContrastTable(int32_t contrast, uint8_t table[256]) {
    // e is the contrast in 1/1024 and k the slope in 1/1024; base keeps input 187 at 187. At
    // contrast 50, e is 512, k is 2048 and base is -191488, so 100 maps to 13 and 255 clamps to
    // 255. Contrast must stay below 100, since at 100 the divisor 1024 - e is zero.
    const int32_t e = (contrast * 1024) / 100;
    const int32_t k = 1048576 / (1024 - e);
    const int32_t base = -((e * 187 * k) / 1024);
    for (int32_t i = 0; i < 256; ++i) table[i] = (uint8_t)Clamp255((i * k + base) / 1024);
}

}  // namespace img
