// Stand-in of the imaging library: records each call, answers by script,
// and draws the page into a raster that can be saved as a picture.
#define NVPIMMD_BUILDING
#include "nvpimmd.h"
#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>
#include "delvo/handles.h"

namespace {

std::mutex g_mu;
std::vector<std::string> g_calls;
std::map<std::string, DWORD> g_counts;
std::map<std::string, DWORD> g_results;  // "Name" or "Name#n"
bool g_scriptRead = false;
bool g_render = true;
DWORD g_nextHandle = 0x1D000001;

// A path vertex in page pixels, held as double so that flattened curve and ellipse points keep
// their fractions until they are rasterised.
struct Point {
    double x, y;
};

// Drawing state of one handle: IMMDInit creates or resets it and IMMDEnd erases it.
struct Library {
    // Both stay 0 when IMMDInit rejects the page size, so the raster is empty and every bounds
    // check in plot and span turns drawing away.
    LONG width = 0, height = 0;
    // 8 only when IMMDInit is asked for 8; any other depth gives 1, which makes savePage write a
    // thresholded PBM instead of a PGM.
    int bpp = 1;
    int resolution = 0;
    std::vector<BYTE> page;  // 8-bit grey, 255 white
    // Set by IMMDNewPage and cleared only by IMMDDisposePage; plot, span, fillPath and savePage
    // act only while it is set, and NVPIMMDPage returns the first library that has it.
    bool pageOpen = false;
    // Counts saved pages of this handle, giving the file names page-001, page-002 and so on.
    int pageNumber = 0;
    // Subpaths in order: IMMDMoveTo and the shape calls start a new one, IMMDLinesTo and
    // IMMDBezier3To extend the last one.
    std::vector<std::vector<Point>> path;
    // Current colour as 8-bit luminance from IMMDSetColor; fills, strokes, scan lines, dots and
    // masks all paint with it.
    BYTE grey = 0;
    LONG lineWidth = 1;
    std::map<WORD, IMMDBitmap> cacheInfo;
    std::map<WORD, std::vector<BYTE>> cache;
    // Counter behind the handles IMMDSetImageCache hands out (0x7000 plus this value, so the first
    // is 0x7001).
    WORD nextCache = 1;
};
// Keyed by handle; std::map nodes do not move when other handles are added or erased, so a Library
// pointer from lib stays valid until its own handle is erased or the map is cleared.
std::map<DWORD, Library> g_libs;

// NVPIMMD_SCRIPT holds comma-separated Name=value or Name#n=value items, with values read by
// strtoul base 0, so both decimal and 0x forms work. Items without '=' are skipped, and a later
// duplicate key overwrites an earlier one. For example, "IMMDNewPage#2=5,IMMDFill=1" makes the
// second IMMDNewPage answer 5 and every IMMDFill answer 1.
void readScript() {
    // Runs at most once; callers hold g_mu.
    if (g_scriptRead) return;
    g_scriptRead = true;
    const char* s = getenv("NVPIMMD_SCRIPT");
    if (!s) return;
    std::string all(s);
    size_t p = 0;
    while (p < all.size()) {
        size_t e = all.find(',', p);
        std::string item = all.substr(p, e == std::string::npos ? std::string::npos : e - p);
        size_t eq = item.find('=');
        if (eq != std::string::npos) g_results[item.substr(0, eq)] = (DWORD)strtoul(item.c_str() + eq + 1, nullptr, 0);
        if (e == std::string::npos) break;
        p = e + 1;
    }
}

// Up to 64 bytes are written out as hex in brackets, for example 01 02 FF as "[0102ff]". Longer
// blocks become "#length:hash" with a 32-bit FNV-1a hash, so large buffers can still be compared
// by content without flooding the call list.
std::string hexBytes(const void* p, size_t n) {
    if (!p) return "null";
    const BYTE* b = (const BYTE*)p;
    char buf[32];
    if (n > 64) {
        DWORD h = 2166136261u;
        for (size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 16777619u;
        snprintf(buf, sizeof buf, "#%u:%08x", (unsigned)n, (unsigned)h);
        return buf;
    }
    std::string s = "[";
    for (size_t i = 0; i < n; ++i) {
        snprintf(buf, sizeof buf, "%02x", b[i]);
        s += buf;
    }
    return s + "]";
}

// The bits a descriptor names, or none.
const BYTE* bitsOf(const IMMDBitmap* bm) { return (const BYTE*)delvo::DwordToAddress(bm->bitsAddress); }

// Renders a descriptor as "{width height bytesPerRow bitsPerPixel bytes}". It gives "none" for a
// null descriptor and "nobits" when no bits address is set. A height of 0 or less logs the bytes
// as "[]".
std::string bitmapText(const IMMDBitmap* bm) {
    if (!bm) return "none";
    char buf[96];
    snprintf(buf, sizeof buf, "{%d %d %u %u ", (int)bm->width, (int)bm->height, (unsigned)bm->bytesPerRow,
             (unsigned)bm->bitsPerPixel);
    const BYTE* bits = bitsOf(bm);
    size_t n = bits && bm->height > 0 ? (size_t)bm->bytesPerRow * (size_t)bm->height : 0;
    return buf + (bits ? hexBytes(bits, n) : std::string("nobits")) + "}";
}

// Records one call and answers its scripted result (0 when none).
DWORD record(const char* name, const std::string& args, DWORD h, bool hasHandle = true, bool* scripted = nullptr) {
    std::lock_guard<std::mutex> lk(g_mu);
    readScript();
    std::string line = name;
    if (!args.empty()) line += " " + args;
    if (hasHandle) {
        char buf[24];
        snprintf(buf, sizeof buf, " h=%x", (unsigned)h);
        line += buf;
    }
    g_calls.push_back(line);
    if (const char* log = getenv("NVPIMMD_LOG")) {
        if (FILE* f = fopen(log, "a")) {
            fprintf(f, "%s\n", line.c_str());
            fclose(f);
        }
    }
    // The count advances on every call, scripted or not, so "#n" always means the n-th call since
    // the last reset.
    DWORD n = ++g_counts[name];
    auto it = g_results.find(std::string(name) + "#" + std::to_string(n));
    if (it == g_results.end()) it = g_results.find(name);
    if (scripted) *scripted = it != g_results.end();
    return it != g_results.end() ? it->second : 0;
}

// Output longer than 511 characters is cut short.
std::string fmt(const char* f, ...) {
    char buf[512];
    va_list ap;
    va_start(ap, f);
    vsnprintf(buf, sizeof buf, f, ap);
    va_end(ap);
    return buf;
}

// Gives null when rendering is off or the handle is unknown; every drawing helper accepts null and
// then does nothing. The lock covers only the lookup.
Library* lib(DWORD h) {
    std::lock_guard<std::mutex> lk(g_mu);
    if (!g_render) return nullptr;
    auto it = g_libs.find(h);
    return it == g_libs.end() ? nullptr : &it->second;
}

void plot(Library* L, LONG x, LONG y, BYTE v) {
    if (!L || !L->pageOpen || x < 0 || y < 0 || x >= L->width || y >= L->height) return;
    L->page[(size_t)y * (size_t)L->width + (size_t)x] = v;
}

// Fills the half-open run [x0, x1) of row y, clamped to the page. For example, x0 = -3 and x1 = 5
// on a page 4 wide paint columns 0 to 3.
void span(Library* L, LONG y, LONG x0, LONG x1, BYTE v) {
    if (!L || !L->pageOpen || y < 0 || y >= L->height) return;
    x0 = std::max<LONG>(x0, 0);
    x1 = std::min<LONG>(x1, L->width);
    for (LONG x = x0; x < x1; ++x) L->page[(size_t)y * (size_t)L->width + (size_t)x] = v;
}

// Scanline fill that samples each row at its centre y + 0.5 and collects where every edge of every
// subpath crosses it, including the edge from the last point back to the first. Crossings are
// sorted by x. Between each neighbouring pair, the nonzero rule sums the edge directions (+1
// downward, -1 upward), while even-odd toggles inside and outside. For example, a square from
// (0,0) to (10,10) crosses row 3 at x = 0 and x = 10, filling columns 0 to 9.
void fillPath(Library* L, bool evenOdd) {
    if (!L || !L->pageOpen) return;
    for (LONG y = 0; y < L->height; ++y) {
        double sy = y + 0.5;
        std::vector<std::pair<double, int>> xs;
        for (auto& poly : L->path) {
            size_t n = poly.size();
            // A subpath with a single point has no edges.
            if (n < 2) continue;
            for (size_t i = 0; i < n; ++i) {
                Point a = poly[i], b = poly[(i + 1) % n];
                // An edge counts only when its two ends lie on different sides of the sample line.
                // Horizontal edges therefore never count, and a vertex shared by two edges is
                // counted once.
                if ((a.y <= sy) == (b.y <= sy)) continue;
                double x = a.x + (sy - a.y) * (b.x - a.x) / (b.y - a.y);
                xs.push_back({x, b.y > a.y ? 1 : -1});
            }
        }
        std::sort(xs.begin(), xs.end());
        int wind = 0;
        for (size_t i = 0; i + 1 < xs.size(); ++i) {
            // IMMDFill passes evenOdd for rule 0.
            wind = evenOdd ? (wind ^ 1) : wind + xs[i].second;
            if (wind != 0) span(L, y, (LONG)std::lround(xs[i].first), (LONG)std::lround(xs[i + 1].first), L->grey);
        }
    }
}

// Cuts a segment to the page (widened by the pen), so that far-off
// coordinates cost nothing; false when nothing of it is on the page.
bool clipToPage(const Library* L, Point* a, Point* b, double pad) {
    // Liang-Barsky clipping against the page widened by pad on every side: entering edges raise
    // t0, leaving edges lower t1, and a segment parallel to an edge but outside it is dropped. For
    // example, with width 100 and pad 1, a = (-50,10) and b = (50,10) give t0 = 0.49, so a moves
    // to (-1,10).
    double x0 = -pad, y0 = -pad, x1 = L->width + pad, y1 = L->height + pad;
    double t0 = 0, t1 = 1, dx = b->x - a->x, dy = b->y - a->y;
    double p[4] = {-dx, dx, -dy, dy}, q[4] = {a->x - x0, x1 - a->x, a->y - y0, y1 - a->y};
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0) {
            if (q[i] < 0) return false;
            continue;
        }
        double t = q[i] / p[i];
        if (p[i] < 0) t0 = std::max(t0, t);
        else t1 = std::min(t1, t);
        if (t0 > t1) return false;
    }
    Point na{a->x + t0 * dx, a->y + t0 * dy}, nb{a->x + t1 * dx, a->y + t1 * dy};
    *a = na;
    *b = nb;
    return true;
}

// Each segment between consecutive points is clipped, then sampled once per pixel along its longer
// axis, and a w x w square is stamped at each sample, so w = 3 covers x-1 to x+1. A closing edge
// is drawn only if IMMDClosePath has appended the first point. Plot skips the work when no page is
// open.
void strokePath(Library* L) {
    if (!L) return;
    // a pen wider than any page draws as a very wide one
    LONG w = std::clamp<LONG>(L->lineWidth, 1, 256);
    for (auto& poly : L->path) {
        for (size_t i = 0; i + 1 < poly.size(); ++i) {
            Point a = poly[i], b = poly[i + 1];
            if (!clipToPage(L, &a, &b, (double)w)) continue;
            double len = std::max(std::fabs(b.x - a.x), std::fabs(b.y - a.y));
            // At least one step, so a zero-length segment still stamps one square.
            int steps = std::max(1, (int)std::ceil(len));
            for (int s = 0; s <= steps; ++s) {
                LONG x = (LONG)std::lround(a.x + (b.x - a.x) * s / steps);
                LONG y = (LONG)std::lround(a.y + (b.y - a.y) * s / steps);
                for (LONG dy = 0; dy < w; ++dy)
                    for (LONG dx = 0; dx < w; ++dx) plot(L, x - w / 2 + dx, y - w / 2 + dy, L->grey);
            }
        }
    }
}

// Draws an image or mask scaled into the destination rectangle.
void blit(Library* L, const IMMDBitmap* bm, LONG x, LONG y, LONG cx, LONG cy, bool mask) {
    // Nearest-neighbour scaling: destination column dx reads source column dx * width / cx, and
    // rows likewise. For a 1-bit mask, set bits paint the current grey and clear bits leave the
    // page untouched. For a 1-bit image, set bits paint black (0) and clear bits white (255).
    // 8-bit values are copied as grey, and 24-bit pixels are weighted 38/76/14 over 128. Any other
    // depth draws nothing.
    const BYTE* bits = bm ? bitsOf(bm) : nullptr;
    if (!L || !bits || bm->width <= 0 || bm->height <= 0 || cx <= 0 || cy <= 0) return;
    // only the part of the destination that lies on the page
    if ((long long)x >= L->width || (long long)y >= L->height || (long long)x + cx <= 0 || (long long)y + cy <= 0)
        return;
    // A mask is always read as one bit per pixel, whatever the descriptor says.
    int bpp = mask ? 1 : bm->bitsPerPixel;
    LONG dy0 = y < 0 ? -y : 0, dx0 = x < 0 ? -x : 0;
    LONG dy1 = (LONG)std::min<long long>(cy, (long long)L->height - y);
    LONG dx1 = (LONG)std::min<long long>(cx, (long long)L->width - x);
    for (LONG dy = dy0; dy < dy1; ++dy) {
        // For example, cy = 200 and height = 100 make destination rows 0 and 1 both read source
        // row 0.
        LONG sy = (LONG)((long long)dy * bm->height / cy);
        const BYTE* row = bits + (size_t)sy * bm->bytesPerRow;
        for (LONG dx = dx0; dx < dx1; ++dx) {
            LONG sx = (LONG)((long long)dx * bm->width / cx);
            if (bpp == 1) {
                // Bits are taken most significant first within each byte.
                bool set = (row[sx / 8] >> (7 - sx % 8)) & 1;
                if (mask) {
                    if (set) plot(L, x + dx, y + dy, L->grey);
                } else {
                    plot(L, x + dx, y + dy, set ? 0 : 255);
                }
            } else if (bpp == 8) {
                plot(L, x + dx, y + dy, row[sx]);
            } else if (bpp == 24) {
                const BYTE* p = row + sx * 3;
                // The weights add up to 128, so 255 in every channel stays 255.
                plot(L, x + dx, y + dy, (BYTE)((38 * p[0] + 76 * p[1] + 14 * p[2]) >> 7));
            }
        }
    }
}

// Writes the open page only when NVPIMMD_OUTDIR is set: a 1-bit library as binary PBM, where
// values under 128 become set (black) bits and each row is padded to whole bytes, and an 8-bit one
// as raw PGM.
void savePage(Library* L) {
    const char* dir = getenv("NVPIMMD_OUTDIR");
    if (!dir || !L || !L->pageOpen) return;
    // Incremented before the file is opened, so the first file is page-001, and the number is used
    // up even if fopen fails.
    ++L->pageNumber;
    bool oneBit = L->bpp == 1;
    std::string path = fmt("%s/page-%03d.%s", dir, L->pageNumber, oneBit ? "pbm" : "pgm");
    FILE* f = fopen(path.c_str(), "wb");
    if (!f) return;
    if (oneBit) {
        fprintf(f, "P4\n%d %d\n", (int)L->width, (int)L->height);
        std::vector<BYTE> row((size_t)(L->width + 7) / 8);
        for (LONG y = 0; y < L->height; ++y) {
            std::fill(row.begin(), row.end(), 0);
            for (LONG x = 0; x < L->width; ++x)
                if (L->page[(size_t)y * L->width + x] < 128) row[x / 8] |= (BYTE)(0x80 >> (x % 8));
            fwrite(row.data(), 1, row.size(), f);
        }
    } else {
        fprintf(f, "P5\n%d %d\n255\n", (int)L->width, (int)L->height);
        fwrite(L->page.data(), 1, L->page.size(), f);
    }
    fclose(f);
}

// Keeps the low 16 bits of a scripted value, so 0x10005 answers 5.
WORD result16(DWORD r) { return (WORD)r; }

// The i-th 32-bit value at an address inside a record (records are not aligned).
LONG Ld(const void* p, size_t i) {
    // memcpy reads unaligned values; i counts 4-byte values, so point k of an x,y array is at 2k
    // and 2k + 1.
    LONG v;
    memcpy(&v, (const BYTE*)p + 4 * i, sizeof v);
    return v;
}

}  // namespace

NVPIMMD_API DWORD IMMDInit(LONG a, LONG b, WORD c, WORD res, WORD e, WORD f) {
    bool scripted = false;
    // Called with no handle. A scripted value becomes the handle itself, and a scripted 0 means
    // failure, with no library created.
    DWORD h = record("IMMDInit", fmt("%d %d %u %u %u %u", (int)a, (int)b, c, res, e, f), 0, false, &scripted);
    // Locked only after record returns, because record takes g_mu itself and std::mutex does not
    // allow a second lock from the same thread.
    std::lock_guard<std::mutex> lk(g_mu);
    if (scripted && h == 0) return 0;
    if (!scripted) h = g_nextHandle++;
    Library& L = g_libs[h];
    // A reused handle starts with fresh state.
    L = Library{};
    // no raster for a page size that is not one (at most 64 megapixels)
    bool sane = a > 0 && b > 0 && (long long)a * b <= 64ll * 1024 * 1024;
    L.width = sane ? a : 0;
    L.height = sane ? b : 0;
    L.bpp = c == 8 ? 8 : 1;
    L.resolution = res;
    return h;
}

NVPIMMD_API WORD IMMDEnd(DWORD h) {
    WORD r = result16(record("IMMDEnd", "", h));
    std::lock_guard<std::mutex> lk(g_mu);
    // Erased whatever the scripted result is.
    g_libs.erase(h);
    return r;
}

NVPIMMD_API WORD IMMDNewPage(WORD paper, DWORD h) {
    WORD r = result16(record("IMMDNewPage", fmt("%u", paper), h));
    // Only a zero result clears the raster to white and opens the page; a scripted error leaves
    // the previous state.
    if (Library* L = lib(h); L && !r) {
        L->page.assign((size_t)L->width * (size_t)L->height, 255);
        L->pageOpen = true;
        L->path.clear();
    }
    return r;
}

NVPIMMD_API WORD IMMDClosePage(DWORD h) {
    WORD r = result16(record("IMMDClosePage", "", h));
    // Saves even on a nonzero result and leaves pageOpen set, so NVPIMMDPage still finds the page
    // until IMMDDisposePage.
    savePage(lib(h));
    return r;
}

NVPIMMD_API WORD IMMDDisposePage(DWORD h) {
    WORD r = result16(record("IMMDDisposePage", "", h));
    if (Library* L = lib(h)) L->pageOpen = false;
    return r;
}

NVPIMMD_API WORD IMMDNewPath(DWORD h) {
    // Path calls change state before recording and ignore any scripted result.
    if (Library* L = lib(h)) L->path.clear();
    return result16(record("IMMDNewPath", "", h));
}

NVPIMMD_API WORD IMMDMoveTo(LONG x, LONG y, DWORD h) {
    if (Library* L = lib(h)) L->path.push_back({{(double)x, (double)y}});
    return result16(record("IMMDMoveTo", fmt("%d %d", (int)x, (int)y), h));
}

// The points are n x,y pairs of LONG, 8 bytes each. With no subpath yet, the first point starts
// one.
NVPIMMD_API WORD IMMDLinesTo(const void* pts, WORD n, DWORD h) {
    if (Library* L = lib(h); L && pts) {
        if (L->path.empty()) L->path.push_back({});
        for (WORD i = 0; i < n; ++i) L->path.back().push_back({(double)Ld(pts, 2 * i), (double)Ld(pts, 2 * i + 1)});
    }
    return result16(record("IMMDLinesTo", hexBytes(pts, (size_t)n * 8) + fmt(" %u", n), h));
}

// Only recorded; an arc adds nothing to the path.
NVPIMMD_API WORD IMMDArcTo(const void* p, DWORD h) { return result16(record("IMMDArcTo", hexBytes(p, 32), h)); }

NVPIMMD_API WORD IMMDBezier3To(const void* pts, DWORD h) {
    // The three points (two controls, then the end) are flattened from the current point into 16
    // straight pieces with the cubic Bernstein formula. Without a current point nothing is added.
    if (Library* L = lib(h); L && pts && !L->path.empty() && !L->path.back().empty()) {
        Point p0 = L->path.back().back();
        Point c1{(double)Ld(pts, 0), (double)Ld(pts, 1)}, c2{(double)Ld(pts, 2), (double)Ld(pts, 3)},
            p3{(double)Ld(pts, 4), (double)Ld(pts, 5)};
        for (int i = 1; i <= 16; ++i) {
            double t = i / 16.0, u = 1 - t;
            L->path.back().push_back({u * u * u * p0.x + 3 * u * u * t * c1.x + 3 * u * t * t * c2.x + t * t * t * p3.x,
                                      u * u * u * p0.y + 3 * u * u * t * c1.y + 3 * u * t * t * c2.y + t * t * t * p3.y});
        }
    }
    return result16(record("IMMDBezier3To", hexBytes(pts, 24), h));
}

NVPIMMD_API WORD IMMDClosePath(DWORD h) {
    if (Library* L = lib(h); L && !L->path.empty() && !L->path.back().empty())
        L->path.back().push_back(L->path.back().front());
    return result16(record("IMMDClosePath", "", h));
}

NVPIMMD_API WORD IMMDRectPath(LONG l, LONG t, LONG r, LONG b, DWORD h) {
    if (Library* L = lib(h))
        L->path.push_back({{(double)l, (double)t}, {(double)r, (double)t}, {(double)r, (double)b},
                           {(double)l, (double)b}, {(double)l, (double)t}});
    return result16(record("IMMDRectPath", fmt("%d %d %d %d", (int)l, (int)t, (int)r, (int)b), h));
}

NVPIMMD_API WORD IMMDRoundRectPath(LONG l, LONG t, LONG r, LONG b, LONG rx, LONG ry, DWORD h) {
    // Drawn as a plain rectangle; the radii are only recorded.
    if (Library* L = lib(h))
        L->path.push_back({{(double)l, (double)t}, {(double)r, (double)t}, {(double)r, (double)b},
                           {(double)l, (double)b}, {(double)l, (double)t}});
    return result16(record("IMMDRoundRectPath",
                           fmt("%d %d %d %d %d %d", (int)l, (int)t, (int)r, (int)b, (int)rx, (int)ry), h));
}

NVPIMMD_API WORD IMMDEllipsePath(const void* p, DWORD h) {
    if (Library* L = lib(h); L && p) {
        // Reads the bounding box l, t, r, b and adds 65 points, the last equal to the first,
        // giving 64 edges.
        double r[4] = {(double)Ld(p, 0), (double)Ld(p, 1), (double)Ld(p, 2), (double)Ld(p, 3)};
        double cx = (r[0] + r[2]) / 2, cy = (r[1] + r[3]) / 2, ax = (r[2] - r[0]) / 2, ay = (r[3] - r[1]) / 2;
        std::vector<Point> poly;
        for (int i = 0; i <= 64; ++i) {
            double a = i * 2 * M_PI / 64;
            poly.push_back({cx + ax * std::cos(a), cy + ay * std::sin(a)});
        }
        L->path.push_back(poly);
    }
    return result16(record("IMMDEllipsePath", hexBytes(p, 16), h));
}

NVPIMMD_API WORD IMMDFanPath(const void* p, DWORD h) { return result16(record("IMMDFanPath", hexBytes(p, 32), h)); }
NVPIMMD_API WORD IMMDBowPath(const void* p, DWORD h) { return result16(record("IMMDBowPath", hexBytes(p, 32), h)); }

// n spans as x0,x1 pairs on row y, each end exclusive.
NVPIMMD_API WORD IMMDScanLines(const void* spans, LONG y, WORD n, DWORD h) {
    WORD r = result16(record("IMMDScanLines", hexBytes(spans, (size_t)n * 8) + fmt(" %d %u", (int)y, n), h));
    if (Library* L = lib(h); L && spans && !r) {
        for (WORD i = 0; i < n; ++i) span(L, y, Ld(spans, 2 * i), Ld(spans, 2 * i + 1), L->grey);
    }
    return r;
}

NVPIMMD_API WORD IMMDStroke(DWORD h) {
    WORD r = result16(record("IMMDStroke", "", h));
    // The path is kept, so a fill after the stroke uses the same path.
    if (!r) strokePath(lib(h));
    return r;
}

NVPIMMD_API WORD IMMDFill(WORD rule, DWORD h) {
    WORD r = result16(record("IMMDFill", fmt("%u", rule), h));
    // Rule 0 fills even-odd; any other rule fills nonzero.
    if (!r) fillPath(lib(h), rule == 0);
    return r;
}

NVPIMMD_API WORD IMMDDotPaint(LONG x, LONG y, DWORD h) {
    WORD r = result16(record("IMMDDotPaint", fmt("%d %d", (int)x, (int)y), h));
    if (!r) plot(lib(h), x, y, lib(h) ? lib(h)->grey : 0);
    return r;
}

NVPIMMD_API WORD IMMDSetLineWidth(LONG w, DWORD h) {
    // Stored as given; strokePath clamps it.
    if (Library* L = lib(h)) L->lineWidth = w;
    return result16(record("IMMDSetLineWidth", fmt("%d", (int)w), h));
}

// Only recorded: strokes stay solid.
NVPIMMD_API WORD IMMDSetLineDash(const void* d, WORD n, LONG zero, DWORD h) {
    return result16(record("IMMDSetLineDash", hexBytes(d, (size_t)n * 4) + fmt(" %u %d", n, (int)zero), h));
}
NVPIMMD_API WORD IMMDSetLineCap(WORD v, DWORD h) { return result16(record("IMMDSetLineCap", fmt("%u", v), h)); }
NVPIMMD_API WORD IMMDSetLineJoin(WORD v, DWORD h) { return result16(record("IMMDSetLineJoin", fmt("%u", v), h)); }
NVPIMMD_API WORD IMMDSetMiterLimit(LONG v, DWORD h) {
    return result16(record("IMMDSetMiterLimit", fmt("%d", (int)v), h));
}

NVPIMMD_API WORD IMMDSetColor(const BYTE* rgb, DWORD h) {
    // For example, pure green (0,255,0) gives 76 * 255 >> 7 = 151.
    if (Library* L = lib(h); L && rgb) L->grey = (BYTE)((38 * rgb[0] + 76 * rgb[1] + 14 * rgb[2]) >> 7);
    return result16(record("IMMDSetColor", hexBytes(rgb, 3), h));
}

NVPIMMD_API WORD IMMDSetScreen(const IMMDBitmap* s, DWORD h) {
    return result16(record("IMMDSetScreen", bitmapText(s), h));
}
NVPIMMD_API WORD IMMDSetColorCorrection(const void* p, DWORD h) {
    return result16(record("IMMDSetColorCorrection", hexBytes(p, 32), h));
}
NVPIMMD_API WORD IMMDSetMatrix(const void* p, DWORD h) { return result16(record("IMMDSetMatrix", hexBytes(p, 24), h)); }
NVPIMMD_API WORD IMMDPushGState(DWORD h) { return result16(record("IMMDPushGState", "", h)); }
NVPIMMD_API WORD IMMDPopGState(DWORD h) { return result16(record("IMMDPopGState", "", h)); }
NVPIMMD_API WORD IMMDSealedPath(DWORD h) { return result16(record("IMMDSealedPath", "", h)); }
NVPIMMD_API WORD IMMDClip(WORD rule, DWORD h) { return result16(record("IMMDClip", fmt("%u", rule), h)); }
NVPIMMD_API WORD IMMDClearClip(DWORD h) { return result16(record("IMMDClearClip", "", h)); }

NVPIMMD_API WORD IMMDPutImage(const IMMDBitmap* bm, LONG x, LONG y, LONG cx, LONG cy, DWORD h) {
    WORD r = result16(
        record("IMMDPutImage", bitmapText(bm) + fmt(" %d %d %d %d", (int)x, (int)y, (int)cx, (int)cy), h));
    if (!r) blit(lib(h), bm, x, y, cx, cy, false);
    return r;
}

NVPIMMD_API WORD IMMDPutImageMask(const IMMDBitmap* bm, LONG x, LONG y, LONG cx, LONG cy, LONG one, DWORD h) {
    WORD r = result16(record("IMMDPutImageMask",
                             bitmapText(bm) + fmt(" %d %d %d %d %d", (int)x, (int)y, (int)cx, (int)cy, (int)one), h));
    if (!r) blit(lib(h), bm, x, y, cx, cy, true);
    return r;
}

NVPIMMD_API WORD IMMDSetImageCacheInfo(WORD n, DWORD h) {
    return result16(record("IMMDSetImageCacheInfo", fmt("%u", n), h));
}

// The data is not kept and IMMDPutImageCache draws nothing; an unknown handle still receives
// 0x7001.
NVPIMMD_API WORD IMMDSetImageCache(LONG zero, WORD a, WORD b, WORD len, const void* data, WORD* out, DWORD h) {
    WORD r = result16(record("IMMDSetImageCache", fmt("%d %u %u %u ", (int)zero, a, b, len) + hexBytes(data, len), h));
    if (!r && out) {
        std::lock_guard<std::mutex> lk(g_mu);
        auto it = g_libs.find(h);
        *out = it == g_libs.end() ? (WORD)0x7001 : (WORD)(0x7000 + it->second.nextCache++);
    }
    return r;
}

NVPIMMD_API WORD IMMDPutImageCache(LONG x, LONG y, WORD ch, DWORD h) {
    return result16(record("IMMDPutImageCache", fmt("%d %d %u", (int)x, (int)y, ch), h));
}
NVPIMMD_API WORD IMMDClearImageCache(WORD ch, DWORD h) {
    return result16(record("IMMDClearImageCache", fmt("%u", ch), h));
}
NVPIMMD_API WORD IMMDSetLogicalFunc(WORD v, DWORD h) { return result16(record("IMMDSetLogicalFunc", fmt("%u", v), h)); }
NVPIMMD_API WORD IMMDSetLogicalFuncStroke(WORD v, DWORD h) {
    return result16(record("IMMDSetLogicalFuncStroke", fmt("%u", v), h));
}

NVPIMMD_API WORD IMMDStartDoc(LONG v, const void* a, const void* b, const void* c, DWORD h) {
    // the blocks lie one behind the other: their distances give A's and B's lengths
    size_t la = a && b ? (size_t)((const BYTE*)b - (const BYTE*)a) : 0;
    size_t lb = b && c ? (size_t)((const BYTE*)c - (const BYTE*)b) : 0;
    return result16(record("IMMDStartDoc", fmt("%d ", (int)v) + hexBytes(a, la) + " " + hexBytes(b, lb), h));
}
NVPIMMD_API WORD IMMDEndDoc(DWORD h) { return result16(record("IMMDEndDoc", "", h)); }
NVPIMMD_API WORD IMMDAbortDoc(DWORD h) { return result16(record("IMMDAbortDoc", "", h)); }
NVPIMMD_API WORD IMMDNextBand(WORD v, DWORD h) { return result16(record("IMMDNextBand", fmt("%u", v), h)); }
NVPIMMD_API WORD IMMDPassThrough(WORD len, const void* d, DWORD h) {
    return result16(record("IMMDPassThrough", fmt("%u ", len) + hexBytes(d, len), h));
}
NVPIMMD_API WORD IMMDPutPDLBlock(WORD len, const void* d, const void* hdr, DWORD h) {
    return result16(record("IMMDPutPDLBlock", fmt("%u ", len) + hexBytes(d, len) + " " + hexBytes(hdr, 16), h));
}

NVPIMMD_API DWORD NVPIMMDCallCount(void) {
    std::lock_guard<std::mutex> lk(g_mu);
    return (DWORD)g_calls.size();
}

// Copies at most cch - 1 characters plus a terminator; FALSE past the last call.
NVPIMMD_API BOOL NVPIMMDGetCall(DWORD index, LPSTR line, DWORD cch) {
    std::lock_guard<std::mutex> lk(g_mu);
    if (index >= g_calls.size() || !line || !cch) return FALSE;
    snprintf(line, cch, "%s", g_calls[index].c_str());
    return TRUE;
}

NVPIMMD_API void NVPIMMDReset(void) {
    std::lock_guard<std::mutex> lk(g_mu);
    g_calls.clear();
    g_counts.clear();
    g_results.clear();
    g_libs.clear();
    g_nextHandle = 0x1D000001;
    // With g_scriptRead set, the environment script is not read again after the tables are
    // emptied.
    g_scriptRead = true;  // a test that resets scripts by hand
}

NVPIMMD_API void NVPIMMDSetResult(LPCSTR function, DWORD call, DWORD result) {
    std::lock_guard<std::mutex> lk(g_mu);
    // Reading the environment first keeps it from overwriting this entry later. A call number of 0
    // sets the bare-name result used for every call without its own "#n" entry.
    readScript();
    g_results[call ? std::string(function) + "#" + std::to_string(call) : std::string(function)] = result;
}

NVPIMMD_API void NVPIMMDSetRender(BOOL render) {
    std::lock_guard<std::mutex> lk(g_mu);
    g_render = render != 0;
}

// Returns the first open page in handle order, with its size when the pointers are given. The
// pointer lasts until that page is cleared again or its library is erased.
NVPIMMD_API const BYTE* NVPIMMDPage(LONG* width, LONG* height) {
    std::lock_guard<std::mutex> lk(g_mu);
    for (auto& [h, L] : g_libs) {
        if (!L.pageOpen) continue;
        if (width) *width = L.width;
        if (height) *height = L.height;
        return L.page.data();
    }
    return nullptr;
}
