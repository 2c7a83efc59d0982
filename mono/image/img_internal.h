// Inside the image pipeline: the memory and resource services it takes from
// the platform, the session and transform records, the stage contract and the
// row helpers shared by the stages.
#pragma once
#include <cstddef>
#include <cstdint>
#include <new>
#include "nvimage/img_pipeline.h"

namespace img {

// ---- memory and resources ---------------------------------------------------

struct Block {
    HGLOBAL handle = nullptr;
    void* ptr = nullptr;
};

// Where the pipeline's memory and pattern bitmaps come from. The platform's
// global memory and resources serve by default; tests put their own in place
// to make allocations or releases fail.
class Env {
public:
    virtual ~Env() = default;
    virtual bool Alloc(size_t bytes, bool zeroFill, Block* out) = 0;
    virtual bool Free(const Block& block) = 0;
    // The locked bytes of resource `id` of the pattern resource type.
    virtual bool LoadPattern(HMODULE module, uint32_t id, Block* out, uint32_t* size) = 0;
    virtual bool ReleasePattern(const Block& block) = 0;
};
Env& PlatformEnv();
// Puts `env` in place (null: the platform's) and answers the one before.
Env* SetEnv(Env* env);
Env& CurrentEnv();

// Allocation in 64 bits: sizes that do not fit the address space fail.
bool AllocBlock(uint64_t bytes, bool zeroFill, Block* out);
// Frees and clears; false when the release was refused. A clear block is fine.
bool FreeBlock(Block* block);

template <class T, class... A>
T* NewRecord(A&&... args) {
    Block b;
    if (!AllocBlock(sizeof(T), true, &b)) return nullptr;
    T* rec = new (b.ptr) T(static_cast<A&&>(args)...);
    rec->self = b;
    return rec;
}
template <class T>
bool FreeRecord(T* rec) {
    if (!rec) return true;
    Block b = rec->self;
    rec->~T();
    return FreeBlock(&b);
}

// ---- arithmetic helpers ---------------------------------------------------------

inline int32_t Clamp255(int32_t v) { return v < 0 ? 0 : (v > 255 ? 255 : v); }
inline int32_t ClampI(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : (v > hi ? hi : v); }

// Largest r with r * r <= n; 0 for n <= 0.
uint32_t ISqrt(int64_t n);
// Bytes of a difference triple back to a byte triple.
inline void DiffToBytes(int32_t y, int32_t d1, int32_t d2, uint8_t* out) {
    out[0] = (uint8_t)Clamp255(y + d1);
    out[1] = (uint8_t)Clamp255(y - ((32 * d1 + 12 * d2) >> 6));
    out[2] = (uint8_t)Clamp255(y + d2);
}
// On x86-64 with GCC, a function marked IMG_VECTOR_CLONES is built twice,
// for processors with 256-bit integer vectors and for the rest; the loader
// picks one. Its loops then run 8 lanes of 32 bits (or 16 of 16) where the
// processor has them.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define IMG_VECTOR_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define IMG_VECTOR_CLONES
#endif

// DiffToBytes over n pixels of planar luma and differences, into byte
// triples; `scratch` holds 3 n bytes. Vectorised.
void DiffRowToBytes(const int32_t* __restrict Y, const int32_t* __restrict d1, const int32_t* __restrict d2,
                    int32_t n, uint8_t* __restrict out, uint8_t* __restrict scratch);
// Channel offsets and bytes per pixel of a pixel type.
struct ChannelOffsets {
    int32_t red, green, blue, bytes;
};
ChannelOffsets OffsetsOf(uint32_t format);

// ---- records ---------------------------------------------------------------

struct ConvParams {
    int32_t kind;          // adjustment kind
    int32_t smoothing;
    int32_t sharpening;    // 1 when the filter kind is 0
    int32_t sharpness;
    int32_t corrections;   // bit 0 green, bit 1 blue, bit 2 red
    int32_t carried[2];
    int32_t features;      // bit 2 saturation
};
struct ToneParams {
    int32_t w[11];
};
enum : int32_t { FEATURE_BALANCE = 2, FEATURE_SATURATION = 4 };

struct Geometry {
    int32_t pieceW, pieceH, step, cols, rows;
    const uint32_t* L0;
    const uint32_t* L1;
    const uint32_t* L2;
    int32_t px, py;
    int32_t X[6];
    int32_t cx;
    int32_t Y[6];
    int32_t cy;
    int32_t imageW, imageH;
};

struct Stats;

struct AnalysisResult {
    int32_t w[96];
};

enum CurveGroup { CURVES_BASE = 0, CURVES_GREEN = 1, CURVES_RED = 2, CURVES_BLUE = 3 };
struct CurveSet {
    Block self;
    int32_t saturationGain;
    int32_t strength;
    int32_t threshold;
    int32_t unused;
    uint8_t c[4][4][256];   // [group][luma, ch0, ch1, ch2][value]
};

struct Desc {
    ImgDescription d;
    int32_t bytes;   // per pixel
};

class Stage;
struct Head;

}  // namespace img

struct ImgSession {
    img::Block self;
    uint32_t conversionRequested;
    uint32_t enlargementAllowed;
    ImgConvRequest request;
    img::ConvParams conv;
    img::ToneParams tone;
    img::Block weights[3];             // factors 2, 3 and 4
    const int32_t* wtab[3][6];
    img::Block luma;
    const uint32_t* L[3];
    img::Block pattern[3];
    uint32_t patternSize[3];
};

struct ImgTransform {
    img::Block self;
    ImgSession* session;
    img::Head* head;
    img::Stage* source;
    int32_t setUp;
    int32_t conversionOn;
    int32_t state;            // 0 new, 1 pass open, 2 pass complete, 3 chain built
    int32_t refused;          // the statistics showed that no conversion applies
    img::Desc src, dst, enl;
    int32_t margins[4];
    int32_t factor;
    int32_t resolutionClass;
    img::ChannelOffsets offsets;
    img::ConvParams conv;
    img::ToneParams tone;
    img::CurveSet* curves;
    img::AnalysisResult analysis;
    img::Stats* stats;
    img::Geometry geom;
    int32_t orientation;      // 1 when the image is at least as high as wide
    int32_t filterKind;
    int32_t sharpness;
    int32_t variant;          // analysis variant
};

namespace img {

// ---- stage contract ----------------------------------------------------------

// A stage produces the rows of a rectangle of its image, pulling rows from its
// upstream. Row pointers point at the rectangle's first pixel; byte rows
// carry 3 bytes and difference rows 3 int32 per pixel.
class Stage {
public:
    Block self;
    ImgTransform* t = nullptr;
    Stage* up = nullptr;
    int32_t W = 0, H = 0;                  // the stage's image
    int32_t ml = 0, mt = 0, mr = 0, mb = 0;  // margins

    virtual ~Stage() = default;
    virtual int32_t BeginRect(int32_t x0, int32_t y0, int32_t x1, int32_t y1) = 0;
    virtual int32_t FirstRow(uint8_t** bytes, int32_t** diffs) = 0;
    virtual int32_t NextRow(uint8_t** bytes, int32_t** diffs) = 0;
    // Destroys the upstream first, then its buffers and record.
    int32_t Destroy();
    virtual int32_t NeedRect(int32_t* x0, int32_t* y0, int32_t* x1, int32_t* y1);
    virtual int32_t CoverRect(int32_t* x0, int32_t* y0, int32_t* x1, int32_t* y1);
    // Allocates the stage's buffers for `rows` rows kept; false on failure.
    virtual bool Init(int32_t rows) = 0;
    // Frees the buffers; false when a release was refused.
    virtual bool FreeBuffers() = 0;
};

// A filter stage that reads a window around each rectangle it is asked for:
// the asked rectangle clamped to the image and widened by the filter's reach.
class WindowStage : public Stage {
public:
    int32_t x0 = 0, y0 = 0;              // clamped top left corner of the asked rectangle
    int32_t e = 0, f = 0, h = 0, m = 0;  // needed rectangle: left, top, right, bottom

protected:
    // Sets the window for the asked rectangle and asks the stage above for it.
    int32_t BeginWindow(int32_t ax0, int32_t ay0, int32_t ax1, int32_t ay1, int32_t reach) {
        x0 = ClampI(ax0, 0, W - 1);
        y0 = ClampI(ay0, 0, H - 1);
        const int32_t cx1 = ClampI(ax1, x0, W - 1), cy1 = ClampI(ay1, y0, H - 1);
        e = x0 - reach > 0 ? x0 - reach : 0;
        f = y0 - reach > 0 ? y0 - reach : 0;
        h = cx1 + reach < W - 1 ? cx1 + reach : W - 1;
        m = cy1 + reach < H - 1 ? cy1 + reach : H - 1;
        return up->BeginRect(e, f, h, m);
    }
};

// Makes a stage of kind S into *slot; 0, or 7 with everything released.
template <class S>
int32_t MakeStage(ImgTransform* t, Stage** slot, int32_t rows) {
    *slot = nullptr;
    S* s = NewRecord<S>();
    if (!s) return IMG_NO_MEMORY;
    s->t = t;
    if (!s->Init(rows)) {
        s->FreeBuffers();
        FreeRecord(static_cast<Stage*>(s));
        return IMG_NO_MEMORY;
    }
    *slot = s;
    return IMG_OK;
}

// A ring of row buffers of fixed size.
struct RowRing {
    static constexpr int kMax = 9;
    Block bytes[kMax];
    Block diffs[kMax];
    int32_t count = 0;
    int32_t next = 0;
    bool Alloc(int32_t rows, uint64_t byteSize, uint64_t diffSize);
    bool Free();
    uint8_t* B(int32_t i) const { return (uint8_t*)bytes[i].ptr; }
    int32_t* D(int32_t i) const { return (int32_t*)diffs[i].ptr; }
    // The buffer index for the next row, advancing the ring.
    int32_t Take() {
        int32_t i = next;
        next = (next + 1) % count;
        return i;
    }
};

// The downstream end of a chain: writes converted rows into the caller's buffer.
struct Head {
    Block self;
    ImgTransform* t;
    Stage* up;
    int32_t W, H;   // the image its upstream delivers
    int32_t Destroy();
    int32_t Read(const ImgDescription* output, uint8_t* pixels, int32_t x, int32_t y);
};

// Stage factories.
int32_t MakeSourceStage(ImgTransform* t, Stage** slot, int32_t rows);
int32_t MakeAdjustStage(ImgTransform* t, Stage** slot, int32_t rows);
int32_t MakeEnlargeStage(ImgTransform* t, Stage** slot, int32_t rows);
int32_t MakeSmoothStage(ImgTransform* t, Stage** slot, int32_t rows);
// Test hook: the smoothing stage filters pixel by pixel, the reference for
// its row-wise way.
extern bool g_ImgSmoothPixelwise;
int32_t MakeLightenStage(ImgTransform* t, Stage** slot, int32_t rows);
int32_t MakeSharpenStage(ImgTransform* t, Stage** slot, int32_t rows);
int32_t MakeScreenStage(ImgTransform* t, Stage** slot, int32_t rows);

// Source bands (on the chain's source stage).
int32_t SourceAddBand(Stage* source, int32_t x, int32_t y, const ImgDescription* band, const void* pixels);
int32_t SourceReleaseBands(Stage* source, int32_t x0, int32_t y0, int32_t x1, int32_t y1);

// ---- enlargement weights --------------------------------------------------------

// The four tap weights (offsets -1, 0, +1, +2; 1/1024) of phase j of factor k
// for a weight column: 0 linear, 1..3 cubic for sharpness 0, 5, 10.
void TapWeights(int32_t k, int32_t j, int32_t column, int32_t out[4]);
int32_t WeightColumn(int32_t sharpeningOn, int32_t sharpness);
// Builds the session's tables of factor k when missing; false on failure.
bool EnsureWeightTables(ImgSession* s, int32_t k);
// Table of phase j, tap c (0..3) of factor k; null when the weight is 0 by
// construction of the session's column (it is then a table of zeros anyway).
const int32_t* PhaseTable(const ImgSession* s, int32_t k, int32_t j, int32_t c);

// ---- screen-pattern contrast ---------------------------------------------------

void BuildContrastTable(int32_t contrast, uint8_t table[256]);

// ---- lightening weights ------------------------------------------------------

void LightenWeights(int32_t sharpness, int32_t w[9], uint32_t* Q);

}  // namespace img
