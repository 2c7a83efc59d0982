// The image converter: the photographic images of a page whose settings ask
// for colour conversion go through the image pipeline before the page module
// sees them. Applications draw one picture as several blts (strips or tiles
// side by side), and a picture converted piece by piece would show seams
// where the pipeline's filters and enlargement meet the pieces' edges; so
// the pieces are gathered into groups, each group converted as one picture,
// and each blt then prints its own part of the converted picture.
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "jc_internal.h"
#include "nvimage/img_pipeline.h"

namespace jobctl {

namespace {

constexpr uint32_t kMaxGroups = 1024;
constexpr uint32_t kMaxSide = 65535;
enum : uint32_t { kColumnOfStrips = 0x01, kRowOfStrips = 0x02, kFullWidthRows = 0x04, kFullHeightColumns = 0x08 };

}  // namespace

struct ImageGroup;

// One blt offered to the converter.
struct ImageMember {
    uint32_t offset = 0;                 // the record's offset in the page's records
    int32_t x = 0, y = 0, w = 0, h = 0;  // destination origin and size, as recorded
    int32_t sl = 0, st = 0, sw = 0, sh = 0;  // source rectangle
    uint32_t rx = 0, ry = 0;             // destination per source pixel, 1/10000
    uint16_t format = 0, encoding = 0;
    bool sourceCopy = true;              // ROP4 high byte 0xCC
    std::vector<uint8_t> own;            // the source block when it is not the record's
    const uint8_t* block = nullptr;      // 24-byte header, table, bits
    int32_t group = 0;                   // >0 while grouping, <0 sent to the pipeline
    int32_t bandX = 0, bandY = 0;
    bool statsGiven = false, bandGiven = false;
    ImageGroup* bound = nullptr;         // the group whose output it prints
};

struct ImageGroup {
    ImgTransform* transform = nullptr;
    Rect32 uni;
    uint32_t bits = 0;                   // arrangement
    bool ownRequest = false;
    uint32_t pixelType = IMG_PIXEL_BGR;
    uint32_t gw = 0, gh = 0;             // source size of the group
    uint32_t W = 0, H = 0;               // destination size (the union's)
    uint32_t ow = 0, oh = 0;             // output size
    int32_t x0 = 0, y0 = 0;              // smallest destination origin of the members
    uint32_t minRx = 0, minRy = 0;
    std::vector<ImageMember*> members;   // in list order
};

struct ImageConverter {
    ImgSession* session = nullptr;
    ImgConvRequest request{};
    uint16_t modeWord = 0;               // block bytes 788-789 as they are (0x8000: no enlargement)
    uint32_t resolution = 0;             // 16.16
    std::vector<std::unique_ptr<ImageMember>> candidates;
    std::vector<std::unique_ptr<ImageGroup>> groups;
    // Bitmap files of blts that are not converted, read while offering: the
    // page's delete flag removed them, so their Execute takes them from here.
    std::vector<std::pair<uint32_t, std::vector<uint8_t>>> files;
};

namespace {

int32_t Width(const Rect32& r) { return r.right - r.left; }
int32_t Height(const Rect32& r) { return r.bottom - r.top; }

uint32_t Ratio(int32_t d, int32_t s) { return s == 0 ? 0 : uint32_t((int64_t(d) * 10000 + s / 2) / s); }

// v x s / D rounded to the nearest.
int64_t Scaled(int64_t v, int64_t s, int64_t D) { return D == 0 ? 0 : (D + 2 * v * s) / (2 * D); }

Rect32 DestOf(const ImageMember& m) { return {m.x, m.y, m.x + m.w, m.y + m.h}; }

bool Meets(const Rect32& a, const Rect32& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

Rect32 Union(const Rect32& a, const Rect32& b) {
    return {a.left < b.left ? a.left : b.left, a.top < b.top ? a.top : b.top, a.right > b.right ? a.right : b.right,
            a.bottom > b.bottom ? a.bottom : b.bottom};
}

uint32_t ResolutionOf(uint16_t dpi) {
    const uint32_t r = dpi < 180 ? 120 : dpi < 300 ? 180 : dpi < 360 ? 300 : dpi < 600 ? 360 : dpi >= 720 ? 720 : 600;
    return r << 16;
}

// The blt's source piece as the pipeline reads it.
ImgDescription PieceOf(const ImageMember& m, const ImageGroup& g, const uint8_t** pixels) {
    journal::BitmapHeader h;
    std::memcpy(&h, m.block, 24);
    ImgDescription d{};
    d.width = uint32_t(m.sw);
    d.height = uint32_t(m.sh);
    d.bitsPerPixel = 24;
    d.format = g.pixelType;
    d.rowStride = h.rowBytes;
    *pixels = m.block + 24 + h.tableBytes + size_t(m.st) * h.rowBytes + size_t(m.sl) * 3;
    return d;
}

bool ScaleTestPasses(const ImageMember& c, const ImageMember& prev, const ImageMember& first) {
    if (c.rx == prev.rx && c.ry == prev.ry) return true;
    if (c.rx == prev.rx && first.sh == 1 && c.sh == 1 && (c.h - prev.h == 1 || prev.h - c.h == 1)) return true;
    if (c.ry == prev.ry && first.sw == 1 && c.sw == 1 && (c.w - prev.w == 1 || prev.w - c.w == 1)) return true;
    return false;
}

void CloseGroup(ImageGroup& g) {
    if (!g.transform) return;
    ImgReleaseOutputBands(g.transform, 0, 0, int32_t(g.gw), int32_t(g.gh));
    ImgCloseTransform(g.transform);
    g.transform = nullptr;
}

// Where each member's source goes in the group's source picture.
void PlaceBands(ImageGroup& g, uint32_t candidates) {
    std::vector<ImageMember*>& ms = g.members;
    auto plain = [&](ImageMember* m) {
        m->bandX = int32_t(int64_t(m->x - g.uni.left) * m->sw / m->w);
        m->bandY = int32_t(int64_t(m->y - g.uni.top) * m->sh / m->h);
    };
    for (ImageMember* m : ms) plain(m);
    const uint32_t bit = (g.bits & kRowOfStrips) ? kRowOfStrips : (g.bits & kColumnOfStrips) ? kColumnOfStrips
                       : (g.bits & kFullHeightColumns) ? kFullHeightColumns : (g.bits & kFullWidthRows) ? kFullWidthRows : 0;
    if (!bit || ms.empty()) return;
    const bool across = bit == kRowOfStrips || bit == kFullHeightColumns;
    ImageMember* anchor = ms[0];
    for (ImageMember* m : ms)
        if (across ? m->x <= anchor->x : m->y <= anchor->y) anchor = m;
    int64_t edge = across ? anchor->x + anchor->w : anchor->y + anchor->h;
    ImageMember* prev = anchor;
    if (bit == kRowOfStrips || bit == kColumnOfStrips) {
        // Passes until every other candidate of the converter could have been
        // placed (at least one pass); a pass that places nothing ends them,
        // as the edge no longer moves.
        std::vector<bool> placed(ms.size(), false);
        for (size_t i = 0; i < ms.size(); ++i) placed[i] = ms[i] == anchor;
        const size_t want = candidates > 1 ? candidates - 1 : 0, most = candidates > 1 ? candidates - 1 : 1;
        size_t done = 0;
        for (size_t pass = 0; pass < most && (pass == 0 || done < want); ++pass) {
            bool moved = false;
            for (size_t i = 0; i < ms.size(); ++i) {
                ImageMember* m = ms[i];
                if (placed[i] || (across ? m->x : m->y) != edge) continue;
                if (across) {
                    m->bandX = prev->bandX + prev->sw;
                    m->bandY = int32_t(int64_t(m->y - g.uni.top) * m->sh / m->h);
                    edge = m->x + m->w;
                } else {
                    m->bandX = int32_t(int64_t(m->x - g.uni.left) * m->sw / m->w);
                    m->bandY = prev->bandY + prev->sh;
                    edge = m->y + m->h;
                }
                placed[i] = true;
                prev = m;
                ++done;
                moved = true;
            }
            if (!moved) break;
        }
        return;
    }
    // Full-height columns or full-width rows: one pass in list order; a
    // member that starts beyond the running edge keeps its plain position.
    for (ImageMember* m : ms) {
        if (across) {
            if (m->x > edge) continue;
            m->bandX = int32_t(prev->bandX + prev->sw - ((edge - m->x) * m->sw + m->w / 2) / m->w);
            m->bandY = int32_t(((int64_t(m->sh) + m->h / 2) / m->h) * (m->y - g.uni.top));
            edge = m->x + m->w;
        } else {
            if (m->y > edge) continue;
            m->bandX = int32_t(((int64_t(m->sw) + m->w / 2) / m->w) * (m->x - g.uni.left));
            m->bandY = int32_t(prev->bandY + prev->sh - ((edge - m->y) * m->sh + m->h / 2) / m->h);
            edge = m->y + m->h;
        }
        prev = m;
    }
}

// Sets up the group's transform, hands it the statistics of every member and
// registers their bands. A failure leaves the group without a transform: its
// members print from their own bitmaps.
void MakeGroup(ImageConverter* cv, ImageGroup& g, uint32_t candidates) {
    ImgConvRequest own = cv->request;
    own.mode &= ~0x8000u;
    own.smoothing = 0;
    if (own.filterKind >= 0 && own.filterKind <= 3) own.filterKind = -1;
    const uint32_t enlargement = ((cv->modeWord & 0x8000) || g.ownRequest) ? 0 : 1;
    if (!cv->session || ImgOpenTransform(cv->session, g.ownRequest ? &own : nullptr, &g.transform) != IMG_OK) {
        g.transform = nullptr;
        return;
    }
    g.W = uint32_t(Width(g.uni));
    g.H = uint32_t(Height(g.uni));
    // No page holds a picture wider or longer than this; a union that does
    // comes from a damaged page and is printed as recorded.
    if (g.W > kMaxSide || g.H > kMaxSide) {
        ImgCloseTransform(g.transform);
        g.transform = nullptr;
        return;
    }
    const uint32_t SW = uint32_t((uint64_t(g.W) * 10000 + g.minRx / 2) / g.minRx);
    const uint32_t SH = uint32_t((uint64_t(g.H) * 10000 + g.minRy / 2) / g.minRy);
    uint32_t dw = 0, dh = 0;
    if (g.bits & (kRowOfStrips | kColumnOfStrips)) {
        for (const ImageMember* m : g.members) {
            if (g.bits & kRowOfStrips) {
                dw += uint32_t(m->sw);
                dh = uint32_t(m->sh) > dh ? uint32_t(m->sh) : dh;
            } else {
                dh += uint32_t(m->sh);
                dw = uint32_t(m->sw) > dw ? uint32_t(m->sw) : dw;
            }
        }
        if ((g.bits & kColumnOfStrips) && dw < SW) dw = SW;
        if ((g.bits & kRowOfStrips) && dh < SH) dh = SH;
        g.gw = dw;
        g.gh = dh;
    } else if (SW <= g.W && SH <= g.H) {
        g.gw = dw = SW;
        g.gh = dh = SH;
    } else {
        dw = SW > g.W ? SW : g.W;
        dh = SH > g.H ? SH : g.H;
        g.gw = g.W;
        g.gh = g.H;
    }
    if (dw == 0 || dh == 0 || dw > kMaxSide || dh > kMaxSide) {
        ImgCloseTransform(g.transform);
        g.transform = nullptr;
        return;
    }
    ImgDescription src{dw, dh, 24, g.pixelType, 0, {}};
    ImgDescription dst{g.W, g.H, 24, g.pixelType, 0, {}};
    uint32_t res = cv->resolution;
    int32_t margins[4] = {}, factor = 0;
    if (ImgSetupTransform(g.transform, enlargement, &src, &dst, &res, 1, &margins[0], &margins[1], &margins[2],
                          &margins[3], &factor, 1, 0) != IMG_OK) {
        ImgCloseTransform(g.transform);
        g.transform = nullptr;
        return;
    }
    g.ow = dst.width;
    g.oh = dst.height;
    for (ImageMember* m : g.members) {
        m->group = -m->group;
        if (m->statsGiven) continue;
        const uint8_t* px;
        const ImgDescription piece = PieceOf(*m, g, &px);
        const int32_t at[2] = {int32_t(int64_t(m->x - g.x0) * g.gw / g.W), int32_t(int64_t(m->y - g.y0) * g.gh / g.H)};
        if (ImgWriteSource(g.transform, at[0], at[1], &piece, px, 0) != IMG_OK) {
            CloseGroup(g);
            return;
        }
        m->statsGiven = true;
        m->bound = &g;
    }
    if (ImgWriteSource(g.transform, 0, 0, nullptr, nullptr, 1) != IMG_OK) {
        CloseGroup(g);
        return;
    }
    if (g.ownRequest) return;  // bands are registered one read at a time
    PlaceBands(g, candidates);
    for (ImageMember* m : g.members) {
        if (m->bandGiven) break;
        const uint8_t* px;
        const ImgDescription piece = PieceOf(*m, g, &px);
        if (ImgAddOutputBand(g.transform, m->bandX, m->bandY, &piece, px) != IMG_OK) {
            CloseGroup(g);
            return;
        }
        m->bandGiven = true;
    }
}

// Gathers the candidates into groups of pieces of one picture and makes
// each group.
void GroupCandidates(ImageConverter* cv) {
    auto& cs = cv->candidates;
    const uint32_t n = uint32_t(cs.size());
    bool linesUp = true;  // set once, before the first group
    int32_t number = 0;
    for (;;) {
        ImageMember* first = nullptr;
        for (auto& c : cs)
            if (c->group == 0) {
                first = c.get();
                break;
            }
        if (!first) return;
        if (uint32_t(number) >= kMaxGroups) return;  // the rest print as recorded
        auto g = std::make_unique<ImageGroup>();
        first->group = ++number;
        g->uni = DestOf(*first);
        g->bits = kColumnOfStrips | kRowOfStrips | kFullWidthRows | kFullHeightColumns;
        g->minRx = first->rx;
        g->minRy = first->ry;
        g->ownRequest = !first->sourceCopy;
        g->pixelType = first->format == journal::kFmt24Rgb ? IMG_PIXEL_RGB : IMG_PIXEL_BGR;
        g->members.push_back(first);
        for (;;) {
            const ImageMember* prev = first;
            bool grew = false;
            for (auto& cp : cs) {
                ImageMember* c = cp.get();
                if (c->group != 0) continue;
                const Rect32 d = DestOf(*c);
                const Rect32 grown{d.left - 1, d.top - 1, d.right + 1, d.bottom + 1};
                if (c->format != first->format || c->encoding != first->encoding || !Meets(grown, g->uni)) continue;
                if (g->bits & kRowOfStrips) {
                    if (c->x != g->uni.right && c->x + c->w != g->uni.left) g->bits &= ~kRowOfStrips;
                    if (c->sh != first->sh) linesUp = false;
                }
                if (g->bits & kColumnOfStrips) {
                    if (c->y != g->uni.bottom && c->y + c->h != g->uni.top) g->bits &= ~kColumnOfStrips;
                    if (c->sw != first->sw) linesUp = false;
                }
                if (!ScaleTestPasses(*c, *prev, *first) && !(g->bits & (kRowOfStrips | kColumnOfStrips))) linesUp = false;
                if ((g->bits & kFullHeightColumns) && (c->h != Height(g->uni) || c->sh != first->sh || c->x < prev->x))
                    g->bits &= ~kFullHeightColumns;
                if ((g->bits & kFullWidthRows) && (c->w != Width(g->uni) || c->sw != first->sw || c->y < prev->y))
                    g->bits &= ~kFullWidthRows;
                c->group = number;
                prev = c;
                if (c->rx < g->minRx) g->minRx = c->rx;
                if (c->ry < g->minRy) g->minRy = c->ry;
                g->uni = Union(g->uni, d);
                if (!c->sourceCopy) g->ownRequest = true;
                g->members.push_back(c);
                grew = true;
            }
            bool leftOut = false;
            for (auto& c : cs) leftOut |= c->group == 0;
            if (!grew || !leftOut) break;
        }
        // Members in list order, and their smallest origin.
        std::vector<ImageMember*> ordered;
        for (auto& c : cs)
            if (c->group == number) ordered.push_back(c.get());
        g->members = ordered;
        g->x0 = g->members[0]->x;
        g->y0 = g->members[0]->y;
        for (const ImageMember* m : g->members) {
            if (m->x < g->x0) g->x0 = m->x;
            if (m->y < g->y0) g->y0 = m->y;
        }
        bool groupLinesUp = linesUp;
        if (g->bits & (kFullWidthRows | kFullHeightColumns)) groupLinesUp = true;
        else if (!(g->bits & (kRowOfStrips | kColumnOfStrips))) groupLinesUp = false;
        if (!groupLinesUp) g->ownRequest = true;
        MakeGroup(cv, *g, n);
        cv->groups.push_back(std::move(g));
    }
}

ImageMember* MemberAt(PendingPage* p, const RecordObject* o) {
    ImageConverter* cv = p->converter;
    if (!cv || !p->view || o->at < p->view + kPageHeaderBytes || o->at >= p->view + p->size) return nullptr;
    const uint32_t offset = uint32_t(o->at - (p->view + kPageHeaderBytes));
    for (auto& c : cv->candidates)
        if (c->offset == offset) return c.get();
    return nullptr;
}

}  // namespace

bool PageWantsConverter(PendingPage* p) {
    Doc* d = p->doc;
    if (!(d->c.flags & (kFlagConvert | kFlagBanding)) || p->size < kPageHeaderBytes) return false;
    const uint16_t colour = S32(p->view, 348) != 0 ? S16(p->view, 358) : S16(p->view, 352);
    return colour == 2;
}

void MakeConverter(PendingPage* p) {
    Doc* d = p->doc;
    auto* cv = new (std::nothrow) ImageConverter;
    if (!cv) {
        d->c.error |= kErrMapping;
        return;
    }
    const uint8_t* s = d->c.settings;
    cv->resolution = ResolutionOf(S16(s, 654));
    cv->modeWord = S16(s, 788);
    ImgConvRequest& r = cv->request;
    r.size = sizeof r;
    r.mode = cv->modeWord & ~0x8000u;
    static const int32_t kAdjust[5] = {0, 1, 3, 2, 4};
    const uint16_t adjust = S16(s, 782);
    r.adjustmentKind = adjust < 5 ? kAdjust[adjust] : -1;
    const uint32_t filter = S32(s, 792);
    r.filterKind = filter <= 3 ? int32_t(filter) : -1;
    const uint32_t sharp = S32(s, 796);
    r.sharpness = sharp == 1 ? 0 : sharp == 3 ? 10 : 5;
    const uint16_t extra = S16(s, 784);
    r.smoothing = extra & 0x01;
    r.correctionBits = ((extra & 0x10) ? 1u : 0u) | ((extra & 0x20) ? 2u : 0u) | ((extra & 0x04) ? 4u : 0u);
    // No session: nothing is converted, the images print as recorded.
    if (ImgCreateSession(1, (cv->modeWord & 0x8000) ? 0 : 1, &r, &cv->session, d->resource) != IMG_OK)
        cv->session = nullptr;
    p->converter = cv;
}

namespace {

// The candidate of a blt, or null when it is not converted.
std::unique_ptr<ImageMember> Candidate(PendingPage* p, RecordObject* o, const uint8_t* block,
                                       std::vector<uint8_t>* file) {
    const journal::Record& r = o->rec;
    auto m = std::make_unique<ImageMember>();
    journal::BitmapHeader h;
    std::memcpy(&h, block, 24);
    // Palette images are never converted; compressed bits cannot be read in pieces.
    if (h.format <= journal::kFmtGrey || h.encoding == journal::kEncMode5 || h.encoding == journal::kEncGreyDiff ||
        h.encoding == journal::kEncGreyTransform || h.encoding == journal::kEncRle4 || h.encoding == journal::kEncRle8)
        return nullptr;
    m->format = h.format;
    m->encoding = h.encoding;
    if (ToTrueColour(block, &m->own)) {
        m->format = journal::kFmt24;
        m->encoding = journal::kEncPlain;
    } else if (h.format == journal::kFmt24 || h.format == journal::kFmt24Rgb) {
        if (h.encoding != journal::kEncPlain) return nullptr;
        const uint64_t size = 24 + uint64_t(h.tableBytes) + h.bitsBytes;
        if (!file->empty()) m->own = std::move(*file);
        else m->own.assign(block, block + size);
    } else {
        return nullptr;
    }
    m->block = m->own.data();
    std::memcpy(&h, m->block, 24);
    const bool wide = r.type == journal::kBlt32;
    const uint8_t* at = o->at;
    auto get = [&](size_t i, size_t base) {
        if (wide) {
            int32_t v;
            std::memcpy(&v, at + base + 4 * i, 4);
            return v;
        }
        int16_t v;
        std::memcpy(&v, at + base + 2 * i, 2);
        return int32_t(v);
    };
    const size_t head = wide ? 20 : 12;
    const int64_t d[4] = {get(0, 4), get(1, 4), get(2, 4), get(3, 4)};
    const int64_t sr[4] = {get(0, head), get(1, head), get(2, head), get(3, head)};
    const int64_t w = d[2] > d[0] ? d[2] - d[0] : d[0] - d[2], hh = d[3] > d[1] ? d[3] - d[1] : d[1] - d[3];
    const int64_t sw = sr[2] > sr[0] ? sr[2] - sr[0] : sr[0] - sr[2], sh = sr[3] > sr[1] ? sr[3] - sr[1] : sr[1] - sr[3];
    const int64_t sl = sr[0] < sr[2] ? sr[0] : sr[2], st = sr[1] < sr[3] ? sr[1] : sr[3];
    // A side of 0 has no ratio to scale by: such a blt is never grouped.
    if (w <= 0 || hh <= 0 || sw <= 0 || sh <= 0 || w > INT32_MAX / 2 || hh > INT32_MAX / 2) return nullptr;
    // The piece must lie in the bitmap: the pipeline reads it by address.
    if (sl < 0 || st < 0 || sl + sw > h.width || st + sh > h.height || uint64_t(h.width) * 3 > h.rowBytes ||
        uint64_t(h.rowBytes) * h.height > h.bitsBytes || 24 + uint64_t(h.tableBytes) + h.bitsBytes > m->own.size())
        return nullptr;
    m->x = int32_t(d[0]);
    m->y = int32_t(d[1]);
    m->w = int32_t(w);
    m->h = int32_t(hh);
    m->sl = int32_t(sl);
    m->st = int32_t(st);
    m->sw = int32_t(sw);
    m->sh = int32_t(sh);
    m->rx = Ratio(m->w, m->sw);
    m->ry = Ratio(m->h, m->sh);
    // A picture shrunk beyond the ratios' precision has no ratio either.
    if (m->rx == 0 || m->ry == 0) return nullptr;
    uint16_t rop;
    std::memcpy(&rop, at + 2, 2);
    m->sourceCopy = (rop >> 8) == 0xCC;
    m->offset = uint32_t(o->at - (p->view + kPageHeaderBytes));
    return m;
}

}  // namespace

void OfferToConverter(PendingPage* p, RecordObject* o) {
    ImageConverter* cv = p->converter;
    const journal::Record& r = o->rec;
    if (!cv || !p->view || !r.hasSource || !r.sourceBlock.present()) return;
    if (o->at < p->view + kPageHeaderBytes || o->at >= p->view + p->size) return;
    std::vector<uint8_t> file;
    bool bad = false;
    const uint8_t* block = LoadBitmapBlock(p, r.sourceBlock, &file, &bad);
    if (!block) return;
    std::unique_ptr<ImageMember> m = r.hasMask ? nullptr : Candidate(p, o, block, &file);
    if (m) {
        cv->candidates.push_back(std::move(m));
    } else if (!file.empty()) {
        cv->files.emplace_back(uint32_t(o->at - (p->view + kPageHeaderBytes)), std::move(file));
    }
}

void ConvertPage(PendingPage* p) {
    if (p->converter) GroupCandidates(p->converter);
}

const uint8_t* ConverterSource(PendingPage* p, const RecordObject* o) {
    if (ImageMember* m = MemberAt(p, o)) return m->block;
    ImageConverter* cv = p->converter;
    if (!cv || !p->view || o->at < p->view + kPageHeaderBytes || o->at >= p->view + p->size) return nullptr;
    const uint32_t offset = uint32_t(o->at - (p->view + kPageHeaderBytes));
    for (const auto& f : cv->files)
        if (f.first == offset) return f.second.data();
    return nullptr;
}

bool ConvertedBitmap(PendingPage* p, const RecordObject* o, int32_t x, int32_t y, int32_t dw, int32_t dh,
                     std::vector<uint8_t>* out) {
    ImageMember* m = MemberAt(p, o);
    if (!m || !m->bound || !m->bound->transform) return false;
    ImageGroup& g = *m->bound;
    uint32_t w, h;
    int32_t px, py;
    const uint8_t* pixels;
    const ImgDescription piece = PieceOf(*m, g, &pixels);
    if (g.ownRequest) {
        px = int32_t(Scaled(x - g.uni.left, g.gw, g.W));
        py = int32_t(Scaled(y - g.uni.top, g.gh, g.H));
        if (ImgAddOutputBand(g.transform, px, py, &piece, pixels) != IMG_OK) return false;
        w = uint32_t(m->sw);
        h = uint32_t(m->sh);
    } else {
        w = uint32_t(Scaled(dw, g.ow, g.W));
        h = uint32_t(Scaled(dh, g.oh, g.H));
        if (w < uint32_t(m->sw)) w = uint32_t(m->sw);
        if (h < uint32_t(m->sh)) h = uint32_t(m->sh);
        px = int32_t(Scaled(x - g.uni.left, g.ow, g.W));
        py = int32_t(Scaled(y - g.uni.top, g.oh, g.H));
    }
    const uint32_t row = (w * 3 + 3) / 4 * 4;
    bool ok = w > 0 && h > 0 && uint64_t(row) * h < (256u << 20);
    if (ok) {
        out->assign(24 + size_t(row) * h, 0);
        journal::BitmapHeader hd;
        std::memcpy(&hd, m->block, 24);
        hd.width = w;
        hd.height = h;
        hd.rowBytes = row;
        hd.tableBytes = 0;
        hd.bitsBytes = row * h;
        std::memcpy(out->data(), &hd, 24);
        ImgDescription rd{w, h, 24, g.pixelType, row, {}};
        ok = ImgReadOutputRect(g.transform, &rd, out->data() + 24, px, py) == IMG_OK;
    }
    if (g.ownRequest) ImgReleaseOutputBands(g.transform, 0, 0, int32_t(g.gw), int32_t(g.gh));
    if (!ok) out->clear();
    return ok;
}

void DestroyConverter(ImageConverter* cv) {
    if (!cv) return;
    for (auto& g : cv->groups) CloseGroup(*g);
    if (cv->session) ImgDestroySession(cv->session);
    delete cv;
}

}  // namespace jobctl
