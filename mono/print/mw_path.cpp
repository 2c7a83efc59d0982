// Vector paths and figures: figures drawn at once outside a path, segments
// collected into a path that is then filled, stroked or made the clip.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "mw_internal.h"

namespace monowrt {

namespace {

struct Points {
    const uint8_t* at;
    bool wide;
    // Wide points are 8-byte pairs of 32-bit values, narrow ones 4-byte pairs of 16-bit values;
    // index i counts points, not bytes.
    LONG X(size_t i) const { return wide ? C32(at, 8 * i) : R16(at, 4 * i); }
    LONG Y(size_t i) const { return wide ? C32(at, 8 * i + 4) : R16(at, 4 * i + 2); }
};

// Callers copy a colour into bytes 4 to 7 of this template.
const uint8_t kSolidBrush[12] = {98, 0, 0, 0};

// The brush that takes part in one pass: the real one, or a solid brush of
// the hatch's background colour.
struct PassBrush {
    uint8_t solid[12];
    const uint8_t* use;
};

bool RectCorners(const LONG* x, const LONG* y) {
    // Four corners of an axis-aligned rectangle, in either winding.
    const bool a = x[0] == x[1] && y[1] == y[2] && x[2] == x[3] && y[3] == y[0];
    const bool b = y[0] == y[1] && x[1] == x[2] && y[2] == y[3] && x[3] == x[0];
    // Zero width or height is refused, so a degenerate quad is left as it is.
    return (a || b) && x[0] != x[2] && y[0] != y[2];
}

// The inclusive form: right and bottom edges moved in by one dot.
void Inclusive(LONG* x, LONG* y, size_t n) {
    // Only a four-point rectangle changes: (0,0) (10,0) (10,5) (0,5) becomes (0,0) (9,0) (9,4)
    // (0,4).
    if (n != 4 || !RectCorners(x, y)) return;
    const LONG r = std::max(x[0], x[2]), b = std::max(y[0], y[2]);
    for (size_t i = 0; i < 4; ++i) {
        if (x[i] == r) --x[i];
        if (y[i] == b) --y[i];
    }
}

// The points of a list in the command's coordinates: the first absolute,
// the later ones relative to the one before (all absolute in form creation).
void AppendList(const Priv* p, std::vector<LONG>& v, const LONG* x, const LONG* y, size_t n) {
    // Outside form creation, x values 5, 8, 6 are pushed as 5, 3, -2.
    const bool rel = !FormCreation(p);
    for (size_t i = 0; i < n; ++i) {
        if (rel && i) {
            v.push_back(x[i] - x[i - 1]);
            v.push_back(y[i] - y[i - 1]);
        } else {
            v.push_back(x[i]);
            v.push_back(y[i]);
        }
    }
}

BOOL Cmd(Priv* p, LPCSTR name, LPCSTR tmpl, std::initializer_list<LONG> v) {
    // Hands the braced values on as one array and its count.
    return Command(p, name, tmpl, v.begin(), int(v.size()));
}

void Arc(Priv* p, const Points& pt, bool inPath, int type) {
    const LONG x1 = pt.X(0), y1 = pt.Y(0), x2 = pt.X(1), y2 = pt.Y(1);
    // Box (0,0) to (100,50) gives centre (50,25) and radii 50 and 25; a start point of (100,25)
    // becomes the offset (50,0).
    const LONG cx = x1 + (x2 - x1) / 2, cy = y1 + (y2 - y1) / 2, rx = (x2 - x1) / 2, ry = (y2 - y1) / 2;
    const LONG sx = pt.X(2) - cx, sy = pt.Y(2) - cy, ex = pt.X(3) - cx, ey = pt.Y(3) - cy;
    if (!inPath) {
        if (type == 3)
            Write(p, GS "%l;%l;%l;%l;%l;%l;%l;%l;%leavG", cx, cy, rx, ry, sx, sy, ex, ey, 0);
        else
            Write(p, GS "%l;%l;%l;%l;%l;%l;%l;%l;%l;%lefvG", cx, cy, rx, ry, sx, sy, ex, ey, 0, type == 23 ? 0 : 1);
        return;
    }
    // Inside a path each command gets a leading 0.
    if (type == 3)
        Cmd(p, "eavpG", GS "%l;%l;%l;%l;%l;%l;%l;%l;%l;%leavpG", {0, cx, cy, rx, ry, sx, sy, ex, ey, 0});
    else
        Cmd(p, "efvpG", GS "%l;%l;%l;%l;%l;%l;%l;%l;%l;%l;%lefvpG",
            {0, cx, cy, rx, ry, sx, sy, ex, ey, 0, type == 23 ? 0 : 1});
}

struct Span {
    LONG row, x1, x2;
};

// The span list of a type-5 figure: items of a 32-bit count c, first and
// last row, and c / 2 pairs; each pair covers its columns on every row.
// The spans a list may hold; a longer one is refused (nothing is drawn).
constexpr uint64_t kMaxSpans = 1u << 22;

// An item with c = 4, first 10 and last 12 yields 3 rows for each of 2 pairs, 6 spans, and the
// next item starts 16 bytes on; an odd last value has no partner and is skipped.
bool ReadSpans(const uint8_t* at, uint32_t items, std::vector<std::vector<Span>>* byPair, LONG* rowsCovered) {
    size_t pos = 0;
    *rowsCovered = 0;
    // Count first: a list whose spans would not fit is refused before anything is kept.
    uint64_t total = 0;
    for (uint32_t i = 0; i < items; ++i) {
        // The count's low word, as the journal reader sized the item by it.
        const int32_t c = R16(at, pos);
        // A negative count would move pos backwards, so the list is refused.
        if (c < 0) return false;
        const LONG first = R16(at, pos + 4), last = R16(at, pos + 6);
        // An item whose last row is above its first adds no spans.
        if (last >= first) total += uint64_t(last - first + 1) * uint64_t(c / 2);
        if (total > kMaxSpans) return false;
        pos += 8 + 2 * size_t(c);
    }
    pos = 0;
    for (uint32_t i = 0; i < items; ++i) {
        const int32_t c = R16(at, pos);
        const LONG first = R16(at, pos + 4), last = R16(at, pos + 6);
        for (int32_t k = 0; k + 1 < c; k += 2) {
            const size_t idx = size_t(k / 2);
            // Pair lists grow as higher pair indices appear, so items may differ in pair count.
            if (byPair->size() <= idx) byPair->resize(idx + 1);
            for (LONG row = first; row <= last; ++row)
                (*byPair)[idx].push_back({row, R16(at, pos + 8 + 2 * size_t(k)), R16(at, pos + 10 + 2 * size_t(k))});
        }
        if (last >= first) *rowsCovered += last - first + 1;
        pos += 8 + 2 * size_t(c);
    }
    return true;
}

// An outline around rows first..last of one pair index whose spans touch
// or overlap: down the right edges, back up the left edges.
void Outline(const std::vector<Span>& run, std::vector<LONG>& xs, std::vector<LONG>& ys) {
    xs.clear();
    ys.clear();
    for (const Span& s : run) {
        xs.push_back(s.x2);
        ys.push_back(s.row);
        xs.push_back(s.x2);
        ys.push_back(s.row + 1);
    }
    for (size_t i = run.size(); i-- > 0;) {
        xs.push_back(run[i].x1);
        ys.push_back(run[i].row + 1);
        xs.push_back(run[i].x1);
        ys.push_back(run[i].row);
    }
}

// Puts every joined run of spans into one path as its own closed outline, then ends the path and
// draws it; FALSE comes only from ReadSpans, before any command is sent.
BOOL SpanRegion(Priv* p, const uint8_t* at, uint32_t items) {
    std::vector<std::vector<Span>> pairs;
    LONG rows = 0;
    if (!ReadSpans(at, items, &pairs, &rows)) return FALSE;
    Cmd(p, "bgpG", GS "%ulbgpG", {0});
    for (auto& spans : pairs) {
        // Sorting by row puts adjacent rows next to each other; spans sharing a row keep no set
        // order.
        std::sort(spans.begin(), spans.end(), [](const Span& a, const Span& b) { return a.row < b.row; });
        size_t i = 0;
        while (i < spans.size()) {
            size_t j = i + 1;
            // A run goes on while each span is on the next row and its columns overlap or touch
            // those of the span before.
            while (j < spans.size() && spans[j].row == spans[j - 1].row + 1 && spans[j].x1 <= spans[j - 1].x2 &&
                   spans[j - 1].x1 <= spans[j].x2)
                ++j;
            std::vector<Span> run(spans.begin() + long(i), spans.begin() + long(j));
            std::vector<LONG> xs, ys;
            Outline(run, xs, ys);
            std::vector<LONG> v;
            AppendList(p, v, xs.data(), ys.data(), xs.size());
            // Both branches move to the outline's first point and then send the full point list,
            // its first pair included.
            if (UseCompactPublic(p)) {
                Cmd(p, "mvpG", GS "%ul;%l;%lmvpG", {0, xs[0], ys[0]});
                std::vector<LONG> nums = {1, LONG(xs.size())};
                nums.insert(nums.end(), v.begin(), v.end());
                PieceCommand(p, "lnpG", nums);
                Cmd(p, "clpG", GS "clpG", {});
            } else {
                Write(p, GS "%d;%d;%dmvpG", 0, xs[0], ys[0]);
                Write(p, GS "%d;%d;%d;%d", 1, LONG(xs.size()), v[0], v[1]);
                // Pairs after the first are appended one by one, each after a semicolon.
                for (size_t k = 2; k + 1 < v.size(); k += 2) Write(p, ";%d;%d", v[k], v[k + 1]);
                WriteString(p, "lnpG");
                WriteString(p, GS "clpG");
            }
            i = j;
        }
    }
    Cmd(p, "enpG", GS "enpG", {});
    SendClipMode(p, 2);
    Cmd(p, "drpG", GS "%ul;%uldrpG", {0, 2});
    return TRUE;
}

// Draws one figure straight away, outside any path; types not listed draw nothing.
void DrawFigure(Priv* p, int type, uint32_t n, const Points& pt, const uint8_t* raw) {
    const bool form = FormCreation(p);
    switch (type) {
    case 1: {
        if (n < 1) return;
        std::vector<LONG> v = {1, 0, 1};
        // Narrow points carry the point count as an extra value; with n = 4 the values are 1, 0,
        // 1, 4, x0, y0, 3, 3, then three pairs.
        if (!pt.wide) v.push_back(LONG(n));
        v.push_back(pt.X(0));
        v.push_back(pt.Y(0));
        v.push_back(3);
        v.push_back(LONG(n - 1));
        std::vector<LONG> xs, ys;
        for (uint32_t i = 0; i < n; ++i) xs.push_back(pt.X(i)), ys.push_back(pt.Y(i));
        std::vector<LONG> rest;
        AppendList(p, rest, xs.data(), ys.data(), n);
        // The first pair from AppendList is skipped because the first point was already pushed.
        v.insert(v.end(), rest.begin() + 2, rest.end());
        PieceCommand(p, "bG", v);
        break;
    }
    case 3:
        if (n >= 4) Arc(p, pt, false, 3);
        break;
    case 4: {
        if (n < 1) return;
        // Point 0 gives the row; each later point holds a span's start in X and its exclusive end
        // in Y.
        const LONG row = pt.Y(0);
        for (uint32_t i = 1; i < n; ++i) {
            const LONG x1 = pt.X(i), x2 = pt.Y(i);
            // Span 10 to 20 sends 10,row,19,row in form creation, otherwise 10,row,9,0 as start
            // plus length.
            if (form)
                Cmd(p, "lG", GS "%l;%l;%l;%llG", {x1, row, x2 - 1, row});
            else
                Cmd(p, "lG", GS "%l;%l;%l;%llG", {x1, row, x2 - x1 - 1, 0});
        }
        break;
    }
    case 5: {
        std::vector<std::vector<Span>> pairs;
        LONG rows = 0;
        if (!ReadSpans(raw, n, &pairs, &rows)) return;
        for (const auto& spans : pairs)
            for (const Span& s : spans) {
                if (form)
                    Cmd(p, "lG", GS "%l;%l;%l;%llG", {s.x1, s.row, s.x2 - 1, s.row});
                else
                    Cmd(p, "lG", GS "%l;%l;%l;%llG", {s.x1, s.row, s.x2 - s.x1 - 1, 0});
            }
        break;
    }
    case 6:
        for (uint32_t i = 0; i + 1 < n; i += 2)
            Cmd(p, "rG", GS "%l;%l;%l;%l;%lrG", {pt.X(i), pt.Y(i), pt.X(i + 1) - 1, pt.Y(i + 1) - 1, 0});
        break;
    case 7: {
        if (n < 2) return;
        const LONG x1 = pt.X(0), y1 = pt.Y(0), x2 = pt.X(1), y2 = pt.Y(1);
        // Box (0,0) to (100,50) sends centre (50,25) with radii 50 and 25.
        Write(p, GS "%l;%l;%l;%l;%leG", x1 + (x2 - x1) / 2, y1 + (y2 - y1) / 2, (x2 - x1) / 2, (y2 - y1) / 2, 0);
        break;
    }
    case 18: {
        std::vector<LONG> xs, ys, v;
        for (uint32_t i = 0; i < n; ++i) xs.push_back(pt.X(i)), ys.push_back(pt.Y(i));
        AppendList(p, v, xs.data(), ys.data(), n);
        if (!v.empty()) PieceCommand(p, "lG", v);
        break;
    }
    case 20:
    case 22: {
        std::vector<LONG> xs, ys;
        for (uint32_t i = 0; i < n; ++i) xs.push_back(pt.X(i)), ys.push_back(pt.Y(i));
        // A closing point equal to the first is dropped before the rectangle test, so a five-point
        // closed box can still shrink.
        if (xs.size() > 1 && xs.back() == xs[0] && ys.back() == ys[0]) xs.pop_back(), ys.pop_back();
        if (xs.empty()) return;
        Inclusive(xs.data(), ys.data(), xs.size());
        // The first value is 0 in form creation and 1 otherwise, followed by the point count.
        std::vector<LONG> v = {form ? 0 : 1, LONG(xs.size())};
        AppendList(p, v, xs.data(), ys.data(), xs.size());
        PieceCommand(p, "pG", v);
        break;
    }
    case 23:
    case 39:
        if (n >= 4) Arc(p, pt, false, type);
        break;
    case 72: {
        if (n < 2) return;
        const LONG l = R16(raw, 0), t = R16(raw, 2), r = R16(raw, 4), b = R16(raw, 6);
        // Both cases read the corner size at byte 8, right after the 8-byte rectangle.
        const size_t wh = pt.wide ? 1 : 2;
        const LONG cw = pt.X(wh), ch = pt.Y(wh);
        // Rectangle 100 by 40 limits the radius to 20; a corner of 30 by 50 gives 15, so 15 is
        // sent.
        const LONG side = std::min(std::abs(r - l), std::abs(b - t)) / 2, corner = std::min(cw, ch) / 2;
        Cmd(p, "rG", GS "%l;%l;%l;%l;%lrG", {l, t, r, b, std::min(side, corner)});
        break;
    }
    case 16404:
    case 16406: {
        const uint8_t* counts = raw;
        // The raw data starts with n 32-bit point counts, followed by every polygon's points in
        // one run.
        Points body{raw + 4 * size_t(n), pt.wide};
        std::vector<LONG> v = {LONG(n)};
        size_t at = 0;
        for (uint32_t k = 0; k < n; ++k) {
            const uint32_t c = S32(counts, 4 * size_t(k));
            std::vector<LONG> xs, ys;
            for (uint32_t i = 0; i < c; ++i) xs.push_back(body.X(at + i)), ys.push_back(body.Y(at + i));
            at += c;
            v.push_back(LONG(c));
            AppendList(p, v, xs.data(), ys.data(), c);
        }
        PieceCommand(p, "pG", v);
        break;
    }
    default:
        break;
    }
}

void MoveTo(Priv* p, LONG x, LONG y) { Cmd(p, "mvpG", GS "%ul;%l;%lmvpG", {0, x, y}); }

void Segment(Priv* p, const uint8_t* rec, int type, uint32_t n, const Points& pt, const uint8_t* raw) {
    // 1 means coordinates relative to the path's last point, 0 absolute as in form creation.
    const LONG m = FormCreation(p) ? 0 : 1;
    // A move is due at path start, after a closed subpath, or when the record's bit 0x01 asks for
    // one.
    bool move = (p->pathFlags & 1) || (rec[1] & 0x01);
    auto dueMove = [&](LONG x, LONG y) {
        if (move) {
            MoveTo(p, x, y);
            move = false;
            p->pathFlags &= ~1;
            p->lastX = x;
            p->lastY = y;
        }
    };
    // With last point (10,10) and points (15,10) (15,20), relative mode sends 1, 2, 5, 0, 0, 10; a
    // pending move takes the first point itself.
    auto list = [&](LPCSTR name, std::vector<LONG> xs, std::vector<LONG> ys, bool shrink) {
        if (xs.empty()) return;
        size_t first = 0;
        if (move) {
            dueMove(xs[0], ys[0]);
            first = 1;
        }
        if (shrink) Inclusive(xs.data(), ys.data(), xs.size());
        std::vector<LONG> px = {p->lastX}, py = {p->lastY};
        px.insert(px.end(), xs.begin() + long(first), xs.end());
        py.insert(py.end(), ys.begin() + long(first), ys.end());
        // When the move used up the only point there is no line to add.
        if (px.size() < 2) return;
        std::vector<LONG> v = {m, LONG(px.size() - 1)};
        // Every point relative to the one before it, the first to the path's last point.
        for (size_t i = 1; i < px.size(); ++i) {
            if (m) {
                v.push_back(px[i] - px[i - 1]);
                v.push_back(py[i] - py[i - 1]);
            } else {
                v.push_back(px[i]);
                v.push_back(py[i]);
            }
        }
        PieceCommand(p, name, v);
        p->lastX = px.back();
        p->lastY = py.back();
    };
    switch (type) {
    case 1: {
        std::vector<LONG> xs, ys;
        for (uint32_t i = 0; i < n; ++i) xs.push_back(pt.X(i)), ys.push_back(pt.Y(i));
        list("bzpG", xs, ys, false);
        break;
    }
    case 3:
    case 23:
    case 39:
        if (n < 4) break;
        // The arc begins at its start point and leaves the path at its end point.
        dueMove(pt.X(2), pt.Y(2));
        Arc(p, pt, true, type);
        p->lastX = pt.X(3);
        p->lastY = pt.Y(3);
        break;
    case 6:
        for (uint32_t i = 0; i + 1 < n; i += 2) {
            Cmd(p, "rrpG", GS "%l;%l;%l;%l;%l;%l;%lrrpG", {0, pt.X(i), pt.Y(i), pt.X(i + 1), pt.Y(i + 1), 0, 0});
            // The last point is the first corner of the latest rectangle.
            p->lastX = pt.X(i);
            p->lastY = pt.Y(i);
        }
        break;
    case 7: {
        if (n < 2) break;
        const LONG x1 = pt.X(0), y1 = pt.Y(0), x2 = pt.X(1), y2 = pt.Y(1);
        const LONG cx = x1 + (x2 - x1) / 2, cy = y1 + (y2 - y1) / 2, rx = (x2 - x1) / 2, ry = (y2 - y1) / 2;
        dueMove(x1, cy);
        // A full ellipse that starts and ends at the left point, offset (-rx,0) from the centre.
        Cmd(p, "eavpG", GS "%l;%l;%l;%l;%l;%l;%l;%l;%l;%leavpG", {0, cx, cy, rx, ry, -rx, 0, -rx, 0, 0});
        p->lastX = x1;
        p->lastY = cy;
        break;
    }
    case 18:
    case 20:
    case 22: {
        std::vector<LONG> xs, ys;
        for (uint32_t i = 0; i < n; ++i) xs.push_back(pt.X(i)), ys.push_back(pt.Y(i));
        // Inclusive takes exactly four points, so a closed five-point box shrinks its first four
        // and then copies the first onto the fifth.
        const bool closed4 = n == 5 && xs[4] == xs[0] && ys[4] == ys[0];
        const bool shrink = n == 4 || closed4;
        if (closed4) {
            std::vector<LONG> x4(xs.begin(), xs.begin() + 4), y4(ys.begin(), ys.begin() + 4);
            Inclusive(x4.data(), y4.data(), 4);
            for (int i = 0; i < 4; ++i) xs[size_t(i)] = x4[size_t(i)], ys[size_t(i)] = y4[size_t(i)];
            xs[4] = xs[0], ys[4] = ys[0];
            list("lnpG", xs, ys, false);
        } else {
            list("lnpG", xs, ys, shrink);
        }
        break;
    }
    case 72: {
        if (n < 2) break;
        const LONG l = R16(raw, 0), t = R16(raw, 2), r = R16(raw, 4), b = R16(raw, 6);
        const size_t wh = pt.wide ? 1 : 2;
        Cmd(p, "rrpG", GS "%l;%l;%l;%l;%l;%l;%lrrpG", {0, l, t, r, b, pt.X(wh) / 2, pt.Y(wh) / 2});
        p->lastX = l;
        p->lastY = t;
        break;
    }
    case 16404:
    case 16406: {
        Points body{raw + 4 * size_t(n), pt.wide};
        size_t at = 0;
        for (uint32_t k = 0; k < n; ++k) {
            const uint32_t c = S32(raw, 4 * size_t(k));
            if (!c) continue;
            std::vector<LONG> xs, ys;
            for (uint32_t i = 0; i < c; ++i) xs.push_back(body.X(at + i)), ys.push_back(body.Y(at + i));
            at += c;
            if (move) dueMove(xs[0], ys[0]);
            // The polygon's points all follow, the first relative to itself.
            std::vector<LONG> v = {m, LONG(c)};
            AppendList(p, v, xs.data(), ys.data(), c);
            // AppendList gives the first point absolutely; zeroing makes it relative to the move
            // just made to it.
            if (m) v[2] = v[3] = 0;
            PieceCommand(p, "lnpG", v);
            p->lastX = xs.back();
            p->lastY = ys.back();
            // Each later polygon starts its own subpath with a move; the flag is reset after the
            // loop.
            move = true;
        }
        move = false;
        break;
    }
    default:
        return;
    }
    // The subpath closes only when both bits are set, and the next segment then starts with a
    // move.
    if ((rec[1] & 0x02) && (rec[1] & 0x10)) {
        Cmd(p, "clpG", GS "clpG", {});
        p->pathFlags |= 1;
    }
}

bool SolidPen(const uint8_t* pen) {
    // The style is the low four bits of the word at byte 2; a missing pen counts as style 0.
    const int style = pen ? (S16(pen, 2) & 0x0F) : 0;
    return style == 0 || style == 6;
}

// Copies the low byte into the high byte: 0x0B0D becomes 0x0D0D.
WORD ForegroundBoth(WORD mix) { return WORD((mix & 0xFF) | ((mix & 0xFF) << 8)); }

}  // namespace

bool UseCompactPublic(const Priv* p) { return !FormCreation(p) && (p->compact & kCompactAccepted); }

// Nested begins only raise the depth; just the outermost opens a path and resets its rule.
DWORD DsplBeginPath(void* ctx, const void*) {
    Priv* p = PrivOf(ctx);
    if (!p) return 0;
    BOOL ok = TRUE;
    if (p->depth == 0) {
        p->pathRule = 0;
        ok = Cmd(p, "bgpG", GS "%ulbgpG", {0});
    }
    ++p->depth;
    p->pathFlags |= 1;
    p->curX = kPosUnknownX;
    p->curY = kPosUnknownY;
    return ok ? 1 : 0;
}

DWORD DsplPathData(void* ctx, const void* recV, const void* pointsV) {
    Priv* p = PrivOf(ctx);
    if (!p || !recV) return 0;
    const auto* rec = static_cast<const uint8_t*>(recV);
    const auto* raw = static_cast<const uint8_t*>(pointsV);
    const int type = S16(rec, 2);
    const uint32_t n = S32(rec, 4);
    const Points pt{raw, (rec[1] & 0x80) != 0};
    // A nonzero count with no point data is accepted and nothing is drawn.
    if (!raw && n) return 1;
    if (p->depth > 0) {
        Segment(p, rec, type, n, pt, raw);
        return 1;
    }
    const uint8_t flags = rec[1];
    const bool penPart = (flags & 0x04) != 0, brushPart = (flags & 0x28) != 0;
    const WORD mixIn = p->mixCopy ? S16(p->mixCopy, 2) : 0x0D0D;
    const uint8_t* brush = p->brushCopy;
    const uint8_t* pen = p->penCopy;
    const bool hatch = brush && brush[2] == 2;
    // A filled hatch with mix 0x0D0D takes two passes: first a solid brush in the colour at bytes
    // 8 to 11 with no pen, then the hatch with high mix byte 0x0B.
    const int passes = (hatch && mixIn == 0x0D0D && brushPart) ? 2 : 1;
    // A span figure that ends up filled skips the clip here.
    if (!(type == 5 && ((flags & 0x08) || SolidPen(pen)))) ApplyClip(p, false);
    for (int pass = 0; pass < passes; ++pass) {
        WORD mix = mixIn;
        bool usePen = penPart, useBrush = brushPart;
        uint8_t solid[12];
        const uint8_t* b = brush;
        if (passes == 2 && pass == 0) {
            std::memcpy(solid, kSolidBrush, 12);
            std::memcpy(solid + 4, brush + 8, 4);
            b = solid;
            usePen = false;
        } else if (passes == 2) {
            mix = WORD((mix & 0xFF) | 0x0B00);
        }
        if (usePen && !PenSetUp(p, pen)) usePen = false;
        if (type == 5 && usePen && SolidPen(pen)) {
            // The spans are filled: a solid pen becomes a solid brush of its colour.
            std::memcpy(solid, kSolidBrush, 12);
            std::memcpy(solid + 4, pen + 8, 4);
            BrushSetUp(p, solid, 0, 0);
        }
        // For these types a filled figure becomes a 1-wide pen in the brush colour, style 5 when
        // brush byte 2 is 1, else 0.
        if ((flags & 0x08) && (type == 4 || type == 80 || type == 81) && b) {
            uint8_t thin[16] = {97, 0};
            const uint16_t style = b[2] == 1 ? 5 : 0, one = 1;
            std::memcpy(thin + 2, &style, 2);
            std::memcpy(thin + 6, &one, 2);
            std::memcpy(thin + 8, b + 4, 4);
            usePen = PenSetUp(p, thin) != 0;
            useBrush = false;
            if (type == 80) p->clipFlags |= 1;
        } else if (useBrush && b && !BrushSetUp(p, b, 0, 0)) {
            useBrush = false;
        }
        if (type == 81) p->clipFlags &= ~1;
        if (type == 80 || type == 81) {
            p->curX = kPosUnknownX;
            p->curY = kPosUnknownY;
            // Types 80 and 81 only set or clear the clip bit; nothing is drawn.
            return 1;
        }
        LONG mode;
        if (usePen && useBrush && (flags & 0x08))
            mode = 2;
        else if (usePen)
            mode = 0;
        else if (flags & 0x20)
            mode = 0;
        else if (useBrush)
            mode = 1;
        else {
            // With neither pen, brush nor clip bit there is nothing to draw, so output is flushed
            // and the call ends.
            if (!(p->clipFlags & 1)) {
                Flush(p);
                return 1;
            }
            mode = 1;
        }
        SendDrawMode(p, mode);
        // Only types 20 and 16404 use fill rule 1.
        SendFillRule(p, (type == 20 || type == 16404) ? 1 : 0);
        const bool fgBrush = (p->clipFlags & 1) || (useBrush && b && (b[2] == 0 || b[2] == 3)) ||
                             (!useBrush && SolidPen(pen));
        SendRop(p, 1, MixToRop(fgBrush ? ForegroundBoth(mix) : mix));
        if (usePen) SendRop(p, 2, MixToRop(SolidPen(pen) ? ForegroundBoth(mix) : mix));
        // Mix 0x0B0B sends the raster operations but draws nothing.
        if (mixIn == 0x0B0B) break;
        if (type == 5 && ((flags & 0x08) || (usePen && SolidPen(pen)))) {
            // Without room for its outlines the figure is a failure job
            // control reports.
            if (!SpanRegion(p, raw, n)) return 0;
        } else {
            DrawFigure(p, type, n, pt, raw);
        }
    }
    p->curX = kPosUnknownX;
    p->curY = kPosUnknownY;
    return 1;
}

// Only the outermost end closes the path; it is then either kept as the clip or drawn in one or
// two passes.
DWORD DsplEndPath(void* ctx, const void* recV) {
    Priv* p = PrivOf(ctx);
    if (!p || !recV) return 0;
    const auto* rec = static_cast<const uint8_t*>(recV);
    if (p->depth > 0) --p->depth;
    if (p->depth > 0) return 1;
    Cmd(p, "enpG", GS "enpG", {});
    const uint8_t flags = rec[1];
    const WORD mixIn = p->mixCopy ? S16(p->mixCopy, 2) : 0x0D0D;
    const uint8_t* brush = p->brushCopy;
    const uint8_t* pen = p->penCopy;
    const bool penPart = (flags & 0x04) != 0, brushPart = (flags & 0x28) != 0;
    const bool hatch = brush && brush[2] == 2;
    const int passes = (hatch && mixIn == 0x0D0D && brushPart) ? 2 : 1;
    // A fill or clip without a rule bit fills by the alternate rule.
    const int rule = (flags & 0x01) ? 2 : (flags & 0x02) ? 1 : 2;
    if (!penPart && !brushPart) {
        // With neither pen nor brush the path becomes the clip, recorded with both rules.
        p->clipPair[0] = p->pathRule;
        p->clipPair[1] = rule;
        p->clipFlags &= ~2;
        p->curX = kPosUnknownX;
        p->curY = kPosUnknownY;
        return 1;
    }
    if (mixIn == 0x0B0B) return 1;
    for (int pass = 0; pass < passes; ++pass) {
        WORD mix = mixIn;
        bool usePen = penPart, useBrush = brushPart;
        uint8_t solid[12];
        const uint8_t* b = brush;
        const bool second = passes == 2 && pass == 1;
        if (passes == 2 && pass == 0) {
            std::memcpy(solid, kSolidBrush, 12);
            std::memcpy(solid + 4, brush + 8, 4);
            b = solid;
            usePen = false;
        } else if (second) {
            mix = WORD((mix & 0xFF) | 0x0B00);
        }
        if (usePen && !PenSetUp(p, pen)) usePen = false;
        if (useBrush && b && !BrushSetUp(p, b, 0, 0)) useBrush = false;
        // A kept clip rectangle not in mode 2 is built as path 1 and combined before drawing.
        if ((usePen || useBrush) && p->clipKept && p->clipMode != 2) {
            const LONG* r = p->clipRect;
            Cmd(p, "bgpG", GS "%ulbgpG", {1});
            MoveTo(p, r[0], r[1]);
            Cmd(p, "rrpG", GS "%l;%l;%l;%l;%l;%l;%lrrpG", {0, r[0], r[1], r[2], r[3], 0, 0});
            Cmd(p, "clpG", GS "clpG", {});
            Cmd(p, "enpG", GS "enpG", {});
            SendClipMode(p, 2);
            Cmd(p, "capG", GS "%ul;%ulcapG", {1, 2});
            p->outlineDrawn = true;
        }
        SendClipMode(p, 2);
        LONG d;
        if (second)
            d = rule;
        else if (usePen && useBrush && (flags & 0x08))
            d = (flags & 0x01) ? 4 : (flags & 0x02) ? 3 : 4;
        else if (usePen || (flags & 0x20))
            d = 0;
        else
            d = rule;
        const bool fgBrush = (useBrush && b && (b[2] == 0 || b[2] == 3)) || (!useBrush && SolidPen(pen));
        SendRop(p, 1, MixToRop(fgBrush ? ForegroundBoth(mix) : mix));
        if (usePen) SendRop(p, 2, MixToRop(SolidPen(pen) ? ForegroundBoth(mix) : mix));
        Cmd(p, "drpG", GS "%ul;%uldrpG", {p->pathRule, d});
    }
    p->curX = kPosUnknownX;
    p->curY = kPosUnknownY;
    return 1;
}

}  // namespace monowrt
