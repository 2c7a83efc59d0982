// The nine calls of the pipeline: sessions, transforms, their set-up, the
// statistics pass, the chain builder and the output head.
#include <cstring>

#include "img_analysis.h"
#include "img_internal.h"

using namespace img;

namespace img {

// Tears down the chain from the top: the upstream stage destroys itself and everything above it
// before the head releases the transform's curves and its own record. Its result passes through
// unless one of these releases fails, which turns it into IMG_RELEASE_FAILED.
int32_t Head::Destroy() {
    int32_t r = up ? up->Destroy() : 0;
    bool ok = ReleaseCurves(&t->curves);
    ok &= FreeRecord(this);
    return ok ? r : IMG_RELEASE_FAILED;
}

// An output with zero width or height succeeds at once, without asking the chain for any rows.
int32_t Head::Read(const ImgDescription* od, uint8_t* pixels, int32_t x, int32_t y) {
    if (od->width == 0 || od->height == 0) return IMG_OK;
    // The corners are widened to 64 bits so that x + width - 1 cannot overflow when a rectangle
    // reaches past the image.
    const int64_t ax0 = x, ay0 = y, ax1 = ax0 + od->width - 1, ay1 = ay0 + od->height - 1;
    // What lies outside the image repeats its nearest row or column.
    auto clampTo = [](int64_t v, int32_t hi) { return (int32_t)(v < 0 ? 0 : (v > hi ? hi : v)); };
    // The chain is asked only for the part of the rectangle that lies inside the image. Output
    // pixels outside it reuse the clamped edge row or column.
    const int32_t cx0 = clampTo(ax0, W - 1), cx1 = clampTo(ax1, W - 1);
    const int32_t cy0 = clampTo(ay0, H - 1), cy1 = clampTo(ay1, H - 1);
    const bool bottomUp = (t->dst.d.format & IMG_BOTTOM_UP) != 0;
    const size_t stride = od->rowStride;
    const int32_t bpp = t->factor > 1 ? t->enl.bytes : t->src.bytes;
    const ChannelOffsets& o = t->offsets;
    // The upstream stage must get the rectangle before the first row is fetched. Rows then come
    // one at a time, top to bottom.
    up->BeginRect(cx0, cy0, cx1, cy1);
    uint8_t* row = nullptr;
    up->FirstRow(&row, nullptr);
    int32_t rowY = cy0;
    for (uint32_t r = 0; r < od->height; ++r) {
        const int64_t yy = ay0 + r;
        // Upstream rows advance only while the requested y is past the current row and rows
        // remain. With y = -2, height 5 and H = 100 the rows are 0, 0, 0, 1, 2: the rows above the
        // top repeat row 0.
        if (yy > rowY && rowY < cy1) {
            up->NextRow(&row, nullptr);
            ++rowY;
        }
        // A bottom-up destination gets output row r at buffer row height - 1 - r, so the image
        // lands upside down in memory.
        uint8_t* dst = pixels + (bottomUp ? (size_t)(od->height - 1 - r) : (size_t)r) * stride;
        // Inside the image, red, green and blue bytes in that order: the row as it stands.
        if (t->factor == 1 && bpp == 3 && o.red == 0 && o.green == 1 && o.blue == 2 && ax0 >= cx0 && ax1 <= cx1) {
            // The requested span lies inside the clamped columns, so the offset ax0 - cx0 is zero
            // or more and the copy stays inside the fetched row.
            std::memcpy(dst, row + 3 * (size_t)(ax0 - cx0), 3 * (size_t)od->width);
            continue;
        }
        for (uint32_t i = 0; i < od->width; ++i, dst += bpp) {
            const int64_t v = ax0 + i;
            // Each output column is clamped to the fetched span, so columns left or right of the
            // image repeat the edge pixel.
            const int32_t col = v < cx0 ? cx0 : (v > cx1 ? cx1 : (int32_t)v);
            const size_t at = (size_t)(col - cx0);
            if (t->factor > 1) {
                // Rows from the enlargement stage already hold bpp bytes per pixel and are copied
                // unchanged.
                std::memcpy(dst, row + at * bpp, (size_t)bpp);
            } else {
                // Unenlarged rows hold 3 bytes per pixel. Their bytes go to the destination's
                // channel offsets in the order red, green, blue.
                const uint8_t* s = row + 3 * at;
                dst[o.red] = s[0];
                dst[o.green] = s[1];
                dst[o.blue] = s[2];
            }
        }
    }
    return IMG_OK;
}

}  // namespace img

namespace {

// Checks a copy of the request against the limits of its mode, and rejects any mode other than 0
// or 1. In mode 0 the sharpness is overwritten with 5 whatever the caller passed.
bool ValidRequest(ImgConvRequest* r) {
    if (r->mode == 0) {
        const int32_t k = r->adjustmentKind;
        if (k != 0 && k != 1 && k != 3 && k != -1) return false;
        if ((k == 0 || k == 1) && r->correctionBits > 7) return false;
        if (r->filterKind != 0 && r->filterKind != -1) return false;
        r->sharpness = 5;
        return r->smoothing <= 1;
    }
    if (r->mode == 1) {
        const int32_t k = r->adjustmentKind;
        if (k < -1 || k > 4) return false;
        if ((k == 0 || k == 1 || k == 2) && r->correctionBits > 7) return false;
        if (r->filterKind < -1 || r->filterKind > 3) return false;
        // Sharpness counts only when a filter is chosen, and then it may be 0, 5 or 10.
        if (r->filterKind != -1 && r->sharpness != 0 && r->sharpness != 5 && r->sharpness != 10) return false;
        return r->smoothing <= 1;
    }
    return false;
}

// Turns a validated request into conversion parameters and the eleven tone words that BuildCurves
// and the stages read.
void Derive(const ImgConvRequest& r, ConvParams* c, ToneParams* tone) {
    c->kind = r.adjustmentKind;
    c->smoothing = (r.adjustmentKind == 3 || r.adjustmentKind == 4) ? 0 : (int32_t)r.smoothing;
    c->sharpening = r.filterKind == 0 ? 1 : 0;
    c->sharpness = r.filterKind == 0 ? r.sharpness : 0;
    c->corrections = (int32_t)r.correctionBits;
    c->carried[0] = (int32_t)r.carried[0];
    c->carried[1] = (int32_t)r.carried[1];
    c->features = 7;
    // Tone words 4 and 7-9 by adjustment kind: 0, 2, 3, 4, others.
    static const int32_t kTone[5][4] = {
        {85, 128, 5, 5}, {120, 192, 5, 5}, {100, 0, 0, 5}, {150, 0, 0, 0}, {100, 160, 5, 5}};
    // Kinds 1 and -1, and any kind not listed, take the last row: gamma word 100 and saturation
    // 160.
    const int row = r.adjustmentKind == 0   ? 0
                    : r.adjustmentKind == 2 ? 1
                    : r.adjustmentKind == 3 ? 2
                    : r.adjustmentKind == 4 ? 3
                                            : 4;
    int32_t* w = tone->w;
    w[0] = 0;
    w[1] = 255;
    w[2] = 200;
    w[3] = 200;
    w[4] = kTone[row][0];
    w[5] = 128;
    w[6] = 5;
    w[7] = kTone[row][1];
    w[8] = kTone[row][2];
    w[9] = kTone[row][3];
    // Kinds 3 and 4 turn off the saturation feature, smoothing and the correction bits, whatever
    // the request says.
    if (r.adjustmentKind == 3 || r.adjustmentKind == 4) {
        c->features &= ~FEATURE_SATURATION;
        c->smoothing = 0;
        c->corrections = 0;
    }
    // Word 10 is 3, 5 or 7 for sharpness 0, 5 and 10, plus 2 with smoothing. For example sharpness
    // 10 with smoothing gives 9.
    w[10] = (c->sharpness == 0 ? 3 : (c->sharpness == 10 ? 7 : 5)) + (c->smoothing ? 2 : 0);
}

// Used when only enlargement is requested: mode 1 with adjustment and filter kind -1, so Derive
// selects no adjustment stage and no filter.
ImgConvRequest DefaultRequest() {
    ImgConvRequest r{};
    r.size = 52;
    r.mode = 1;
    r.adjustmentKind = -1;
    r.filterKind = -1;
    return r;
}

bool KnownType(uint32_t format) {
    // The low 16 bits of a format hold the pixel type. The flags above them, such as
    // IMG_BOTTOM_UP, play no part here.
    const uint32_t type = format & 0xFFFF;
    return type == 1 || type == 2 || type == 4 || type == 8;
}

// Bits per pixel must hold the pixel type's bytes.
bool BitsFit(const ImgDescription& d) {
    // For example 24 bits give 3 bytes. That passes for a type needing 3 bytes and fails for one
    // needing 4. More than 8 bytes is refused.
    const uint32_t bytes = d.bitsPerPixel / 8;
    return bytes >= (uint32_t)OffsetsOf(d.format).bytes && bytes <= 8;
}

// Sizes whose row buffers and enlarged sizes stay well inside 32 bits.
constexpr uint32_t kMaxSide = 0x1000000;

// k is the enlargement factor, width and height are the enlarged size, and resolution is the value
// reported back to the caller.
struct Factor {
    int32_t k;
    uint64_t width, height, resolution;
};

Factor ComputeFactor(uint32_t r, const ImgDescription& src, const ImgDescription& dst) {
    const uint64_t sw = src.width, sh = src.height, dh = dst.height;
    // e is the resolution class in the high 16 bits, scaled by source height over destination
    // height in 16.16 fixed point.
    const uint64_t e = ((sh * 65536) / dh) * (r >> 16);
    uint64_t threshold = 0;
    switch (r >> 16) {
        case 300: threshold = 150; break;
        case 360: threshold = 180; break;
        case 600: threshold = 200; break;
        case 720: threshold = 240; break;
        default: break;
    }
    threshold <<= 16;
    int32_t k = 1;
    // Only classes 300, 360, 600 and 720 have a threshold. Classes 120 and 180 always keep k = 1.
    if (threshold) {
        uint64_t sum = e;
        // k grows until k times e reaches the threshold, up to 4, and drops by one if k times e
        // then exceeds r. With class 300 and a source half the destination height, e is exactly
        // the threshold, so k stays 1. At a quarter of the height, k becomes 2.
        while (sum < threshold && k < 4) {
            ++k;
            sum += e;
        }
        if ((uint64_t)k * e > r) --k;
        if (k < 1) k = 1;
    }
    if (k == 1) return {1, sw, sh, e};
    // Enlarging by k puts k - 1 new samples between neighbours, so 1000 columns at k = 2 become
    // 1999.
    const uint64_t ew = (sw - 1) * k + 1, eh = (sh - 1) * k + 1;
    return {k, ew, eh, (uint64_t)(r / dh) * eh};
}

// Builds the stage chain below the head. The curves come first, and any BuildCurves failure is
// reported as IMG_NO_MEMORY.
int32_t BuildChain(ImgTransform* t) {
    Head* head = NewRecord<Head>();
    if (!head) return IMG_NO_MEMORY;
    head->t = t;
    if (t->conversionOn) {
        if (BuildCurves(t->geom, &t->analysis, &t->curves, t->conv, &t->tone) != 0) {
            FreeRecord(head);
            return IMG_NO_MEMORY;
        }
    }
    Stage** slot = &head->up;
    int32_t rows = 1;
    // Each stage is made with the row count its downstream neighbour needs, then becomes the slot
    // for the next stage upstream. nextRows is what it needs in turn: 4 for enlargement, 5 for
    // sharpening, 9 for lightening and smoothing, 1 for screening and adjustment.
    auto add = [&](int32_t (*make)(ImgTransform*, Stage**, int32_t), int32_t nextRows) -> int32_t {
        int32_t r = make(t, slot, rows);
        if (r != IMG_OK) return r;
        slot = &(*slot)->up;
        rows = nextRows;
        return IMG_OK;
    };
    int32_t r = IMG_OK;
    // An enlarged chain has no sharpen, lighten or screen stage. The head then serves the enlarged
    // size instead of the source size.
    if (t->factor > 1) {
        head->W = (int32_t)t->enl.d.width;
        head->H = (int32_t)t->enl.d.height;
        r = add(MakeEnlargeStage, 4);
    } else {
        head->W = (int32_t)t->src.d.width;
        head->H = (int32_t)t->src.d.height;
        if (t->conversionOn) {
            if (t->conv.sharpening == 1)
                r = add(MakeSharpenStage, 5);
            else if (t->filterKind == 1)
                r = add(MakeLightenStage, 9);
            else if (t->filterKind == 2 || t->filterKind == 3)
                r = add(MakeScreenStage, 1);
        }
    }
    if (r == IMG_OK && t->conversionOn) {
        if (t->conv.kind != -1) r = add(MakeAdjustStage, 1);
        if (r == IMG_OK && t->conv.smoothing) r = add(MakeSmoothStage, 9);
    }
    // The source stage closes the chain and needs no rows from above.
    if (r == IMG_OK) r = add(MakeSourceStage, 0);
    if (r != IMG_OK) {
        // Destroying the head also frees every stage linked so far and the curves.
        head->Destroy();
        return r;
    }
    t->head = head;
    // The source is the last stage of the chain, found by walking up from the head.
    for (Stage* s = head->up; s; s = s->up) t->source = s;
    return IMG_OK;
}

// Output calls need both a finished set-up and a built chain (state 3).
int32_t OutputChecks(ImgTransform* t) {
    if (!t->setUp) return IMG_NOT_SET_UP;
    if (t->state != 3 || !t->head) return IMG_NO_CHAIN;
    return IMG_OK;
}

}  // namespace

int32_t ImgCreateSession(uint32_t conversionRequested, uint32_t enlargementAllowed, const ImgConvRequest* request,
                         ImgSession** session, HMODULE resources) {
    if (!session) return IMG_NULL_POINTER;
    *session = nullptr;
    // Each flag must be 0 or 1, and at least one of them must be set.
    if (conversionRequested > 1 || enlargementAllowed > 1 || (!conversionRequested && !enlargementAllowed))
        return IMG_BAD_ARGUMENT;
    if (conversionRequested && !request) return IMG_NULL_POINTER;
    if (!resources) return IMG_NO_HANDLE;

    ImgSession* s = NewRecord<ImgSession>();
    if (!s) return IMG_NO_MEMORY;
    s->conversionRequested = conversionRequested;
    s->enlargementAllowed = enlargementAllowed;
    // Any later failure destroys the half-built session, which releases only what was allocated or
    // loaded.
    auto fail = [&](int32_t code) {
        ImgDestroySession(s);
        return code;
    };
    if (conversionRequested) {
        ImgConvRequest r = *request;
        if (!ValidRequest(&r)) return fail(IMG_BAD_ARGUMENT);
        // Only the first 48 bytes of the validated copy are stored in the session.
        std::memcpy(&s->request, &r, 48);
    } else {
        s->request = DefaultRequest();
    }
    Derive(s->request, &s->conv, &s->tone);
    if (!AllocBlock(3 * 256 * sizeof(uint32_t), true, &s->luma)) return fail(IMG_NO_MEMORY);
    uint32_t* L = (uint32_t*)s->luma.ptr;
    // The weights 38, 76 and 14 add up to 128. For a pixel whose three bytes are all 255, one
    // entry from each table sums to 255 × 128.
    for (uint32_t v = 0; v < 256; ++v) {
        L[v] = 38 * v;
        L[256 + v] = 76 * v;
        L[512 + v] = 14 * v;
    }
    s->L[0] = L;
    s->L[1] = L + 256;
    s->L[2] = L + 512;
    // A pattern file too short for its bits counts as missing.
    auto load = [&](int place, uint32_t id) {
        // Pattern 4 is 256 pixels on a side and the others 128. The minimum size is 1078 + side ×
        // side: 17462 or 66614 bytes.
        const uint32_t side = id == 4 ? 256 : 128;
        return CurrentEnv().LoadPattern(resources, id, &s->pattern[place], &s->patternSize[place]) &&
               s->patternSize[place] >= 1078 + side * side;
    };
    // Filter kind 2 needs three patterns in places 0 to 2, and kind 3 needs one in place 1. Other
    // kinds load none.
    if (s->request.filterKind == 2) {
        if (!load(0, 3) || !load(1, 2) || !load(2, 1)) return fail(IMG_NO_PATTERN);
    } else if (s->request.filterKind == 3) {
        if (!load(1, 4)) return fail(IMG_NO_PATTERN);
    }
    *session = s;
    return IMG_OK;
}

int32_t ImgDestroySession(ImgSession* s) {
    if (!s) return IMG_NO_HANDLE;
    bool ok = true;
    // Every block is released even after one release fails. Any failure turns the result into
    // IMG_RELEASE_FAILED.
    for (Block& b : s->weights) ok &= FreeBlock(&b);
    ok &= FreeBlock(&s->luma);
    for (Block& b : s->pattern)
        if (b.ptr || b.handle) {
            ok &= CurrentEnv().ReleasePattern(b);
            b = Block{};
        }
    ok &= FreeRecord(s);
    return ok ? IMG_OK : IMG_RELEASE_FAILED;
}

int32_t ImgOpenTransform(ImgSession* s, const ImgConvRequest* request, ImgTransform** transform) {
    if (!transform) return IMG_NULL_POINTER;
    *transform = nullptr;
    if (!s) return IMG_NO_HANDLE;
    ImgTransform* t = NewRecord<ImgTransform>();
    if (!t) return IMG_NO_MEMORY;
    t->session = s;
    // Whether conversion runs comes from the session. A request given here only replaces the
    // derived parameters, filter kind and sharpness.
    t->conversionOn = (int32_t)s->conversionRequested;
    if (request) {
        ImgConvRequest r = *request;
        if (!ValidRequest(&r)) {
            FreeRecord(t);
            return IMG_BAD_ARGUMENT;
        }
        Derive(r, &t->conv, &t->tone);
        t->filterKind = r.filterKind;
        t->sharpness = r.sharpness;
    } else {
        t->conv = s->conv;
        t->tone = s->tone;
        t->filterKind = s->request.filterKind;
        t->sharpness = s->request.sharpness;
    }
    *transform = t;
    return IMG_OK;
}

int32_t ImgSetupTransform(ImgTransform* t, uint32_t mode, const ImgDescription* source, ImgDescription* destination,
                          uint32_t* resolution, uint32_t level, int32_t* left, int32_t* top, int32_t* right,
                          int32_t* bottom, int32_t* factorOut, uint32_t variant, uint32_t plain) {
    if (!t) return IMG_NO_HANDLE;
    // mode 0 never enlarges. Mode 1 enlarges and reports the enlarged size in destination. Mode 2
    // enlarges but leaves destination as the caller gave it.
    if (mode > 2 || variant > 1 || plain > 1) return IMG_BAD_ARGUMENT;
    if (!source || !destination || !resolution || !left || !top || !right || !bottom || !factorOut)
        return IMG_NULL_POINTER;
    if (t->setUp) return IMG_ALREADY_DONE;
    const uint32_t r = *resolution;
    // The resolution class sits in the high 16 bits and the low 16 bits must be zero.
    if ((r & 0xFFFF) != 0) return IMG_BAD_RESOLUTION;
    switch (r >> 16) {
        case 120:
        case 180:
        case 300:
        case 360:
        case 600:
        case 720: break;
        default: return IMG_BAD_RESOLUTION;
    }
    if (level != 1) return IMG_BAD_LEVEL;
    if (!KnownType(source->format) || !BitsFit(*source)) return IMG_BAD_SOURCE_TYPE;
    if (!KnownType(destination->format) || !BitsFit(*destination)) return IMG_BAD_DEST_TYPE;
    if ((source->format & 0xFFFF) != (destination->format & 0xFFFF)) return IMG_TYPES_DIFFER;
    // Empty or oversized images cannot be converted: refused before any size
    // or factor is computed from them.
    if (source->width == 0 || source->height == 0 || destination->height == 0 || source->width > kMaxSide ||
        source->height > kMaxSide)
        return IMG_BAD_ARGUMENT;
    if (mode != 0 && (destination->width == 0 || destination->width > kMaxSide || destination->height > kMaxSide))
        return IMG_BAD_ARGUMENT;

    const Factor cls = ComputeFactor(r, *source, *destination);
    int32_t effective = (int32_t)mode;
    // Enlargement is dropped when the session forbids it, for plain output, and for filter kinds 1
    // to 3.
    if (!t->session->enlargementAllowed || plain == 1 || t->filterKind == 1 || t->filterKind == 2 || t->filterKind == 3)
        effective = 0;
    ImgDescription dst = *destination;
    int32_t factor = 1;
    if (effective == 0) {
        // Without enlargement there must be a conversion. The destination is then set to the
        // source size.
        if (!t->conversionOn) return IMG_NOTHING_TO_DO;
        dst.width = source->width;
        dst.height = source->height;
        *destination = dst;
        t->dst.d = dst;
        t->enl.d = dst;
    } else {
        const Factor f = cls;
        if (f.resolution > 0xFFFFFFFFull) return IMG_BAD_ARGUMENT;
        ImgDescription enl = *destination;
        enl.width = (uint32_t)f.width;
        enl.height = (uint32_t)f.height;
        enl.rowStride = 0;
        if (effective == 1) *destination = enl;
        *resolution = (uint32_t)f.resolution;
        // Enlarging by 1 with no conversion has nothing to do, but destination and resolution have
        // already been written by this point.
        if (effective == 1 && f.k == 1 && !t->conversionOn) return IMG_NOTHING_TO_DO;
        t->dst.d = effective == 1 ? enl : *destination;
        t->enl.d = enl;
        factor = f.k;
    }
    t->src.d = *source;
    t->factor = factor;
    t->resolutionClass = cls.k;

    // Plain output runs no sharpening or smoothing, and filter kinds 1 to 3 run no smoothing.
    if (plain == 1) {
        if (t->filterKind == 0) t->filterKind = -1;
        t->conv.sharpening = 0;
        t->conv.smoothing = 0;
    } else if (t->filterKind >= 1 && t->filterKind <= 3) {
        t->conv.smoothing = 0;
    }

    // Margins match the rows each stage needs: 1 + 1 + 2 = 4 for enlargement, 2 + 1 + 2 = 5 for
    // sharpening, and 4 + 1 + 4 = 9 for lightening and for smoothing.
    int32_t m = 0;
    if (factor > 1) {
        *left = *top = 1;
        *right = *bottom = 2;
    } else {
        m = !t->conversionOn ? 0 : (t->conv.sharpening == 1 ? 2 : (t->filterKind == 1 ? 4 : 0));
        *left = *top = *right = *bottom = m;
    }
    if (t->conversionOn && t->conv.smoothing) {
        *left += 4;
        *top += 4;
        *right += 4;
        *bottom += 4;
    }
    t->margins[0] = *left;
    t->margins[1] = *top;
    t->margins[2] = *right;
    t->margins[3] = *bottom;

    t->src.bytes = (int32_t)(t->src.d.bitsPerPixel / 8);
    t->dst.bytes = (int32_t)(t->dst.d.bitsPerPixel / 8);
    t->enl.bytes = (int32_t)(t->enl.d.bitsPerPixel / 8);
    // Stages keep source rows at 3 bytes per pixel, whatever the caller's pixel size.
    t->src.d.rowStride = 3 * t->src.d.width;

    Geometry& g = t->geom;
    g = Geometry{};
    const int32_t W = (int32_t)source->width, H = (int32_t)source->height;
    g.imageW = W;
    g.imageH = H;
    // Samples are taken every step pixels. For example a 2400 × 1600 image gives step 2 and X = 0,
    // 240, ..., 1200 in sampled units.
    g.step = (W < H ? W : H) / 1000 + 1;
    for (int i = 0; i < 6; ++i) {
        g.X[i] = i * ((W / g.step) / 5);
        g.Y[i] = i * ((H / g.step) / 5);
    }
    g.cx = (W / g.step) / 2;
    g.cy = (H / g.step) / 2;
    g.L0 = t->session->L[0];
    g.L1 = t->session->L[1];
    g.L2 = t->session->L[2];
    // Square images count as portrait.
    t->orientation = H >= W ? 1 : 0;
    t->variant = (int32_t)variant;
    t->offsets = OffsetsOf(source->format);

    int32_t result = IMG_OK;
    // If the final statistics arrived before set-up, the chain is built here. Otherwise
    // ImgWriteSource builds it. setUp is set even when the build fails, so a second call returns
    // IMG_ALREADY_DONE.
    if (t->state == 2 && !t->refused) {
        result = BuildChain(t);
        if (result == IMG_OK) t->state = 3;
    }
    t->setUp = 1;
    *factorOut = factor;
    return result;
}

int32_t ImgWriteSource(ImgTransform* t, int32_t x, int32_t y, const ImgDescription* piece, const void* pixels,
                       uint32_t last) {
    if (!t) return IMG_NO_HANDLE;
    if (last > 1) return IMG_BAD_ARGUMENT;
    // After the last piece (state 2 or 3), no more source is accepted.
    if (t->state >= 2) return IMG_ALREADY_DONE;
    const bool sampling = piece && pixels && piece->width != 0 && piece->height != 0;
    // Rows shorter than their pixels would be read past the caller's buffer.
    if (sampling && (uint64_t)piece->rowStride < (uint64_t)piece->width * OffsetsOf(piece->format).bytes)
        return IMG_BAD_ARGUMENT;
    // Sampling needs the step and zones that set-up fixes.
    if (sampling && !t->setUp) return IMG_NOT_SET_UP;
    // The first call allocates the statistics and moves the transform to state 1.
    if (t->state == 0) {
        t->stats = NewRecord<Stats>();
        if (!t->stats) return IMG_NO_MEMORY;
        t->state = 1;
    }
    int32_t result = IMG_OK;
    bool released = true;
    if (sampling) {
        Geometry g = t->geom;
        g.pieceW = (int32_t)(piece->width > kMaxSide ? kMaxSide : piece->width);
        g.pieceH = (int32_t)(piece->height > kMaxSide ? kMaxSide : piece->height);
        // A piece narrower or shorter than the step still gets one sampled column or row.
        g.cols = g.step > g.pieceW ? 1 : g.pieceW / g.step;
        g.rows = g.step > g.pieceH ? 1 : g.pieceH / g.step;
        g.px = x;
        g.py = y;
        Stats* st = t->stats;
        // The scratch block holds one byte per sampled column and is freed after the piece.
        if (!AllocBlock((uint64_t)g.cols, false, &st->scratch)) return IMG_NO_MEMORY;
        const ChannelOffsets o = OffsetsOf(piece->format);
        const uint8_t* row = (const uint8_t*)pixels;
        int64_t step = (int64_t)g.step * piece->rowStride;
        // Bottom-up pieces are walked from their last buffer row backwards, so sampled rows go top
        // to bottom.
        if (piece->format & IMG_BOTTOM_UP) {
            row += (size_t)(piece->height - 1) * piece->rowStride;
            step = -step;
        }
        for (int32_t i = 0; i < g.rows; ++i, row += step)
            result = AnalyseRow(t->variant, g, st, t->conv, o.red, o.green, o.blue, o.bytes, row, i);
        released &= FreeBlock(&st->scratch);
    }
    if (last == 1) {
        // When no conversion applies, the transform is marked refused and no chain is built, here
        // or in set-up. IMG_NO_CONVERSION is returned.
        if (FinishAnalysis(t->variant, t->orientation, t->stats, &t->analysis, &t->conv, t->tone) != 0) {
            t->conversionOn = 0;
            t->refused = 1;
            result = IMG_NO_CONVERSION;
        }
        released &= FreeRecord(t->stats);
        t->stats = nullptr;
        t->state = 2;
        if (result == IMG_OK && t->setUp) {
            result = BuildChain(t);
            if (result == IMG_OK) t->state = 3;
        }
    }
    // A release failure is reported only when nothing else failed.
    return (result == IMG_OK && !released) ? IMG_RELEASE_FAILED : result;
}

int32_t ImgAddOutputBand(ImgTransform* t, int32_t x, int32_t y, const ImgDescription* band, const void* pixels) {
    if (!t) return IMG_NO_HANDLE;
    if (!band || !pixels) return IMG_NULL_POINTER;
    if (int32_t r = OutputChecks(t)) return r;
    // Multi-row bands need rows at least as long as their pixels at the source's pixel size.
    if (band->height > 1 && (uint64_t)band->rowStride < (uint64_t)band->width * t->src.bytes) return IMG_BAD_ARGUMENT;
    return SourceAddBand(t->source, x, y, band, pixels);
}

int32_t ImgReadOutputRect(ImgTransform* t, const ImgDescription* output, void* pixels, int32_t x, int32_t y) {
    if (!t) return IMG_NO_HANDLE;
    if (!output || !pixels) return IMG_NULL_POINTER;
    if (int32_t r = OutputChecks(t)) return r;
    // The caller's buffer must hold the pixels the transform writes.
    const uint32_t bytes = (uint32_t)(t->factor > 1 ? t->enl.bytes : t->src.bytes);
    // The output's pixel size is checked against the enlarged or source bytes, whichever the head
    // writes.
    if (output->width && (output->bitsPerPixel / 8 < bytes ||
                          (output->height > 1 && (uint64_t)output->rowStride < (uint64_t)output->width * bytes)))
        return IMG_BAD_ARGUMENT;
    return t->head->Read(output, (uint8_t*)pixels, x, y);
}

int32_t ImgReleaseOutputBands(ImgTransform* t, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    if (!t) return IMG_NO_HANDLE;
    if (int32_t r = OutputChecks(t)) return r;
    return SourceReleaseBands(t->source, x0, y0, x1, y1);
}

// Closes the chain first, then releases the curves the transform still holds and any statistics
// left by an unfinished pass.
int32_t ImgCloseTransform(ImgTransform* t) {
    if (!t) return IMG_NO_HANDLE;
    int32_t r = IMG_OK;
    if (t->head) {
        r = t->head->Destroy();
        t->head = nullptr;
        t->source = nullptr;
    }
    bool ok = ReleaseCurves(&t->curves);
    if (t->stats) {
        ok &= FreeBlock(&t->stats->scratch);
        ok &= FreeRecord(t->stats);
        t->stats = nullptr;
    }
    ok &= FreeRecord(t);
    return ok ? r : IMG_RELEASE_FAILED;
}
