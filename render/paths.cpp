// Path output: path registers (define once, draw or clip by register) or
// single figure commands, in each coordinate encoding.
#include "paths.h"
#include "common/sysseam.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "attrib.h"
#include "encode.h"
#include "format.h"
#include "templates.h"
#include "vectmpl.h"

namespace {

// Drops the four fraction bits of the 28.4 fixed-point coordinate, so 168 (10.5) becomes pixel 10
// and, with the usual arithmetic shift, -8 (-0.5) becomes -1: the fraction is floored, not
// rounded.
POINTL Dev(const POINTFIX& p) { return {p.x >> 4, p.y >> 4}; }

// One record of a path, in device pixels.
struct Rec {
    // The PD_ flags as the engine enumerated them, so the start, end, close and curve markers
    // travel with the points.
    FLONG flags;
    std::vector<POINTL> pts;
};

// Enumerates the whole path from its start into device-pixel records and skips records with no
// points. The continue in a do-while still reaches the while test, so an empty last record ends
// the loop instead of repeating it.
std::vector<Rec> Records(PATHOBJ* ppo) {
    std::vector<Rec> out;
    PATHOBJ_vEnumStart(ppo);
    PATHDATA pd;
    BOOL more;
    do {
        more = PATHOBJ_bEnum(ppo, &pd);
        if (!pd.count) continue;
        Rec r{pd.flags, {}};
        r.pts.reserve(pd.count);
        for (ULONG i = 0; i < pd.count; i++) r.pts.push_back(Dev(pd.pptfx[i]));
        out.push_back(std::move(r));
    } while (more);
    return out;
}

// A Bezier record holds its points in threes after any start point.
bool BezierOk(const Rec& r) {
    if (!(r.flags & PD_BEZIERS)) return true;
    // A sub-path's start point belongs to no curve, so only the points after it must come in
    // threes: a start record of 4 points passes (3 after the start), one of 5 fails. Records never
    // yields an empty record, so the subtraction cannot wrap.
    const size_t n = r.pts.size() - ((r.flags & PD_BEGINSUBPATH) ? 1 : 0);
    return n % 3 == 0;
}

// Numbers go out as templates, or packed in encoded vector mode.
class Emitter {
public:
    // The channel comes from the device, so the emitter must not outlive it. The packed state st_
    // starts zeroed for each emitter, so each figure begins a fresh encoded sequence.
    Emitter(DEVDATA* pdev, bool enc) : ch_(&pdev->Chnl), enc_(enc) {}
    // In encoded mode the template is ignored and the numbers are only appended to the packed
    // state, and End or Cmd supplies the command later. In plain mode the count picks how many
    // arguments the template receives.
    void Num(const char* tmpl, std::initializer_list<LONG> v) {
        if (enc_) {
            NVEncodeArray(ch_, &st_, v.begin(), static_cast<int>(v.size()));
            return;
        }
        const LONG* a = v.begin();
        switch (v.size()) {
        case 1: NVPrintChnl(ch_, tmpl, a[0]); break;
        case 2: NVPrintChnl(ch_, tmpl, a[0], a[1]); break;
        case 3: NVPrintChnl(ch_, tmpl, a[0], a[1], a[2]); break;
        case 4: NVPrintChnl(ch_, tmpl, a[0], a[1], a[2], a[3]); break;
        default: NVPrintChnl(ch_, tmpl, a[0], a[1], a[2], a[3], a[4], a[5]); break;
        }
    }
    // Closes a run of numbers sent by Num: plain output prints the command letters, and encoded
    // output writes the command code after the packed numbers.
    void End(const char* letters, int code) {
        if (enc_)
            NVEncodeCommand(ch_, &st_, code);
        else
            NVPrintChnl(ch_, letters);
    }
    // A whole command of numbers and letters (template with both).
    void Cmd(const char* tmpl, int code, std::initializer_list<LONG> v) {
        // Plain templates already hold the letters, so a command without numbers is printed as it
        // stands. Encoded output always needs the separate code after the numbers, even when there
        // are none. Keeping the empty plain case away from Num means Num is never asked to print
        // with no arguments.
        if (enc_) {
            Num(tmpl, v);
            NVEncodeCommand(ch_, &st_, code);
        } else if (v.size() == 0) {
            NVPrintChnl(ch_, tmpl);
        } else {
            Num(tmpl, v);
        }
    }

private:
    // Borrowed from the device; the emitter owns nothing.
    NVCHNL* ch_;
    bool enc_;
    NVENCODE st_{};
};

// Encoded mode for figures whose numbers all fit the packed form (offsets
// of points within +-32767 do too); others go out plain.
bool UseEncoding(const DEVDATA* pdev, const std::vector<Rec>& recs) {
    // Encoding needs the device flag and every point of every record inside -32767..32767 on both
    // axes; one point at x = 40000 sends the whole figure plain.
    if (!(pdev->flDevice & NV_FLDEV_ENCODED)) return false;
    for (const Rec& r : recs)
        for (const POINTL& p : r.pts)
            if (p.x < -32767 || p.x > 32767 || p.y < -32767 || p.y > 32767) return false;
    return true;
}

// Maps a register number to its index in the device's saved-path arrays: register 1 to slot 0,
// register 0 to slot 1, anything else to slot 2. Callers range-check the register first.
LONG Slot(LONG reg) { return reg == 1 ? 0 : reg == 0 ? 1 : 2; }

// The saved copy of a path: one block of entries and the points after them.
struct SavedEntry {
    // One entry per non-empty record; pts points into the same allocation, past the entry table.
    FLONG flags;
    ULONG count;
    POINTFIX* pts;
};

// Sends a sub-path start record's points after the normalisation of
// rectangles; returns the points to send after the move.
std::vector<POINTL> StartPoints(const Rec& r) {
    // Only straight-line records of exactly five or four points are tried as rectangles. The check
    // functions rewrite the copy in place and their results are ignored, so anything else comes
    // back unchanged. Example: the closed square (10,10),(20,10),(20,30),(10,30),(10,10) comes
    // back as (10,10),(19,10),(19,29),(10,29),(10,10).
    std::vector<POINTL> pts = r.pts;
    if (!(r.flags & PD_BEZIERS)) {
        if (pts.size() == 5)
            NVCheckRectRounding5(pts.data());
        else if (pts.size() == 4)
            NVCheckRectRounding4(pts.data());
    }
    return pts;
}

BOOL WithRegisters(DEVDATA* pdev, PATHOBJ* ppo, LONG kind, FLONG flOptions, const std::vector<Rec>& recs,
                   bool relative) {
    NVCHNL* ch = &pdev->Chnl;
    // Stroke, fill and both share register 1, so a stroke followed by a fill of the identical path
    // reuses one definition. The clip path has register 0.
    const LONG reg = NVJudgeTypeOfPath(kind);
    // When the path matches the copy saved for this register, the definition is skipped and only
    // the draw command goes out.
    const BOOL same = NVComparePath(pdev, ppo, reg);
    Emitter e(pdev, UseEncoding(pdev, recs));
    if (!same) {
        // Every record is checked before the definition starts: a bad one
        // must not leave a path open in the printer.
        for (const Rec& r : recs)
            if (!BezierOk(r)) {
                NVSysSetLastError(ERROR_INVALID_PARAMETER);
                return FALSE;
            }
        NVSetClipMode(&pdev->PrinterStatus, &pdev->TavlinStatus, ch, 2);
        // The bgpG argument is 0 for a clip path and 1 for a drawn one.
        e.Cmd(GS_bgpG, NV_EC_bgpG, {kind == NV_PATH_CLIP ? 0 : 1});
        // Relative offsets run from the last point sent, across records and sub-paths, starting at
        // the origin.
        POINTL last{0, 0};
        for (const Rec& r : recs) {
            std::vector<POINTL> pts = r.pts;
            size_t i = 0;
            if (r.flags & PD_BEGINSUBPATH) {
                // The move sends the first point after rectangle normalisation, and the later
                // points come from the same normalised copy. Setting i = 1 keeps the start point
                // out of the segment.
                pts = StartPoints(r);
                e.Cmd(GS_mvpG, NV_EC_mvpG, {0, pts[0].x, pts[0].y});
                last = pts[0];
                i = 1;
            }
            const LONG n = static_cast<LONG>(pts.size() - i);
            // A start record holding only its start point sends the move and no segment command.
            if (n > 0) {
                e.Num(GS_PathStart, {relative ? 1 : 0, n});
                const bool bez = (r.flags & PD_BEZIERS) != 0;
                for (; i < pts.size(); i++) {
                    const POINTL p = pts[i];
                    // Example: after the move to (100,100), the points (150,100) and (150,120) go
                    // out relative as 50,0 and then 0,20.
                    e.Num(GS_PARAM2, {relative ? p.x - last.x : p.x, relative ? p.y - last.y : p.y});
                    last = p;
                }
                e.End(bez ? GS_bspG : GS_lspG, bez ? NV_EC_bzpG : NV_EC_lnpG);
            }
            // The close is sent only when a record both ends its sub-path and closes the figure;
            // an open end sends nothing.
            if ((r.flags & PD_ENDSUBPATH) && (r.flags & PD_CLOSEFIGURE)) e.Cmd(GS_clpG, NV_EC_clpG, {});
        }
        e.Cmd(GS_enpG, NV_EC_enpG, {});
    }
    // Any option other than exactly FP_WINDINGMODE fills by the alternate rule.
    const bool winding = flOptions == FP_WINDINGMODE;
    // drpG takes 1 and then a rule code: 0 for stroke, 1 or 2 for fill (winding or alternate), 3
    // or 4 for both. A clip path is activated with capG only when it is newly defined, so
    // repeating an identical clip sends nothing at all.
    switch (kind) {
    case NV_PATH_STROKE: e.Cmd(GS_drpG, NV_EC_drpG, {1, 0}); break;
    case NV_PATH_FILL: e.Cmd(GS_drpG, NV_EC_drpG, {1, winding ? 1 : 2}); break;
    case NV_PATH_BOTH: e.Cmd(GS_drpG, NV_EC_drpG, {1, winding ? 3 : 4}); break;
    default:
        if (!same) e.Cmd(GS_capG, NV_EC_capG, {0, 2});
    }
    // Saved only after sending and only for a new definition, so the next identical call matches
    // it in NVComparePath.
    if (!same) NVSavePath(pdev, ppo, reg);
    return TRUE;
}

// A sub-path of the figure commands: its records and its point count,
// start point included.
struct Sub {
    // Pointers into the caller's record vector, which must outlive this table.
    std::vector<const Rec*> recs;
    // The sum of the record sizes, start points included; a closing point is not added.
    LONG count = 0;
    // Set when a record ends the sub-path without closing it. Only the stroke header of the mixed
    // form reads it.
    bool open = false;
};

// The form selects the coordinates: 0 absolute, 1 relative after the current point is reset to the
// origin, 2 relative. Fills without curves and with at most 128 sub-paths go out as one polygon
// command. Other fills and curved strokes use the mixed figure command, and straight strokes use
// polyline commands.
BOOL WithoutRegisters(DEVDATA* pdev, PATHOBJ* ppo, LONG kind, FLONG flOptions, const std::vector<Rec>& recs,
                      int form) {
    NVCHNL* ch = &pdev->Chnl;
    // Checked before anything is sent.
    for (const Rec& r : recs)
        if (!BezierOk(r)) {
            NVSysSetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
    // The table has one entry per sub-path, however many curves there are.
    std::vector<Sub> subs;
    for (const Rec& r : recs) {
        // A first record that lacks the start flag still opens a sub-path, so every record belongs
        // to one.
        if ((r.flags & PD_BEGINSUBPATH) || subs.empty()) subs.emplace_back();
        subs.back().recs.push_back(&r);
        subs.back().count += static_cast<LONG>(r.pts.size());
        if ((r.flags & PD_ENDSUBPATH) && !(r.flags & PD_CLOSEFIGURE)) subs.back().open = true;
    }
    // The fill rule is sent only for fills, and only when wModel60 is 7 or more.
    if (kind != NV_PATH_STROKE && pdev->PrinterStatus.wModel60 >= 7)
        NVSetFillMode(&pdev->TavlinStatus, ch, flOptions == FP_WINDINGMODE ? 1 : 0);
    if (form == 1) {
        // Form 1 also sets the current point to 0,0, which matches last starting at the origin.
        // Either relative mode set here is reset to 0 at the end.
        NVSetCP(&pdev->TavlinStatus, ch, 0, 0);
        NVPrintChnl(ch, GS_sarG, 1);
    } else if (form == 2) {
        NVPrintChnl(ch, GS_sarG, 2);
    }
    const bool rel = form != 0;
    Emitter e(pdev, UseEncoding(pdev, recs));
    // Curves are judged from the path object's flag, not from the records.
    const bool curves = (ppo->fl & PO_BEZIERS) != 0;
    POINTL last{0, 0};
    // All three shapes share last, so relative offsets continue from one sub-path into the next.
    auto pair = [&](const char* tmpl, const POINTL& p) {
        e.Num(tmpl, {rel ? p.x - last.x : p.x, rel ? p.y - last.y : p.y});
        last = p;
    };
    // Example: 128 closed triangles go out as one pG command; with 129 the fill falls to the mixed
    // form.
    if (kind != NV_PATH_STROKE && !curves && subs.size() <= 128) {
        e.Num(GS_HEADER1, {static_cast<LONG>(subs.size())});
        for (const Sub& s : subs) {
            bool first = true;
            for (const Rec* r : s.recs)
                for (const POINTL& p : r->pts) {
                    if (first) {
                        // The first point of each sub-path carries the sub-path's point count in
                        // front of it. The closing point is never sent, as a count of 3 for a
                        // closed triangle shows.
                        e.Num(GS_PARAM3, {s.count, rel ? p.x - last.x : p.x, rel ? p.y - last.y : p.y});
                        last = p;
                        first = false;
                    } else {
                        pair(GS_PARAM2, p);
                    }
                }
        }
        e.End(GS_pG, NV_EC_pG);
    } else if (kind != NV_PATH_STROKE || curves) {
        const bool fill = kind != NV_PATH_STROKE;
        // A fill sends one header with the sub-path count, then a point count before each
        // sub-path, and ends with a single bG. A stroke sends a header per sub-path (1, 0 if open
        // else 1, 1, count) and ends each sub-path with its own bG.
        if (fill) e.Num(GS_HEADER3, {static_cast<LONG>(subs.size()), 1, 1});
        for (const Sub& s : subs) {
            if (fill)
                e.Num(GS_PARAM1, {s.count});
            else
                e.Num(GS_HEADER4, {1, s.open ? 0 : 1, 1, s.count});
            for (const Rec* r : s.recs) {
                size_t i = 0;
                if (r->flags & PD_BEGINSUBPATH) {
                    pair(GS_PARAM2, r->pts[0]);
                    i = 1;
                }
                const LONG n = static_cast<LONG>(r->pts.size() - i);
                const bool bez = (r->flags & PD_BEZIERS) != 0;
                // Each record's segment is typed 3 for curves and 1 for lines, followed by its
                // point count after the start. Example: a line of two points and then one curve
                // gives 1;2 and 3;3, with a sub-path count of 6.
                e.Num(GS_PARAM2, {bez ? 3 : 1, n});
                for (; i < r->pts.size(); i++) pair(GS_PARAM2, r->pts[i]);
            }
            if (!fill) e.End(GS_bG, NV_EC_bG);
        }
        if (fill) e.End(GS_bG, NV_EC_bG);
    } else {
        // Each sub-path gets its own polyline commands, and each command's first point is absolute
        // even in the relative forms.
        for (const Sub& s : subs) {
            POINTL start{0, 0};
            LONG inCmd = 0;
            auto point = [&](const POINTL& p) {
                if (inCmd == 0) {
                    e.Num(GS_HEADER2, {p.x, p.y});  // each command starts at a position
                    last = p;
                    inCmd = 1;
                    return;
                }
                // A full command is ended and a new one starts at the last point sent, so the two
                // share that point. For example, 20000 points become commands of 16381 and 3620
                // points.
                if (inCmd == NV_POLYLINE_MAX) {
                    e.End(GS_lG, NV_EC_lG);
                    e.Num(GS_HEADER2, {last.x, last.y});
                    inCmd = 1;
                }
                pair(GS_PARAM2, p);
                inCmd++;
            };
            for (const Rec* r : s.recs) {
                // The start is remembered only from a record that begins a sub-path, and a closed
                // figure repeats it as one more point.
                if (r->flags & PD_BEGINSUBPATH) start = r->pts[0];
                for (const POINTL& p : r->pts) point(p);
                if ((r->flags & PD_ENDSUBPATH) && (r->flags & PD_CLOSEFIGURE)) point(start);
            }
            // A sub-path with no points sends no empty command.
            if (inCmd) e.End(GS_lG, NV_EC_lG);
        }
    }
    // Restores mode 0 after either relative form.
    if (form) NVPrintChnl(ch, GS_sarG, 0);
    return TRUE;
}

}  // namespace

// Clip maps to 0, kind 4 to 2, and stroke, fill or both to 1.
LONG NVJudgeTypeOfPath(LONG kind) { return kind == NV_PATH_CLIP ? 0 : kind == 4 ? 2 : 1; }

// Counts numbers from the raw records: 3 for a start point, then 2 per further point plus 2 per
// record. Example: a start record of 4 points gives 3 + 2*3 + 2 = 11. A path with no points also
// returns 0.
DWORD NVGetPathInfo(PATHOBJ* ppo) {
    DWORD size = 0;
    PATHOBJ_vEnumStart(ppo);
    PATHDATA pd;
    BOOL more;
    do {
        more = PATHOBJ_bEnum(ppo, &pd);
        if (!pd.count) continue;
        ULONG n = pd.count;
        if (pd.flags & PD_BEGINSUBPATH) {
            size += 3;
            n--;
        }
        // One record with curve points not in threes, or with 32000 or more points after its
        // start, rejects the whole path.
        if (((pd.flags & PD_BEZIERS) && n % 3) || n >= 32000) return 0;
        size += 2 * n + 2;
    } while (more);
    return size;
}

// Accepted only as a closed loop of four edges that alternate horizontal and vertical, starting
// with either. A zero-length first or second edge rejects it.
LONG NVCheckRectRounding5(POINTL* p) {
    const bool horiz = p[1].y == p[0].y && p[2].x == p[1].x && p[3].y == p[2].y && p[4].x == p[3].x &&
                       p[4].y == p[0].y && p[4].x == p[0].x;
    const bool vert = !horiz && p[1].x == p[0].x && p[2].y == p[1].y && p[3].x == p[2].x && p[4].y == p[3].y &&
                      p[4].x == p[0].x && p[4].y == p[0].y;
    if (!horiz && !vert) return 0;
    const LONG e1x = p[1].x - p[0].x, e1y = p[1].y - p[0].y, e2x = p[2].x - p[1].x, e2y = p[2].y - p[1].y;
    if ((e1x == 0 && e1y == 0) || (e2x == 0 && e2y == 0)) return 0;
    // Page coordinates, y down: the turn of the first two edges gives the sense.
    const LONG cross = e1x * e2y - e1y * e2x;
    // The bounds come from the opposite corners p[0] and p[2]. Either result starts at the top
    // left and pulls the right and bottom edges in by one pixel, so 10..20 by 10..30 becomes
    // 10..19 by 10..29.
    const LONG l = std::min(p[0].x, p[2].x), r = std::max(p[0].x, p[2].x);
    const LONG t = std::min(p[0].y, p[2].y), b = std::max(p[0].y, p[2].y);
    if (cross > 0) {
        p[0] = {l, t};
        p[1] = {r - 1, t};
        p[2] = {r - 1, b - 1};
        p[3] = {l, b - 1};
        p[4] = p[0];
        return 1;
    }
    p[0] = {l, t};
    p[1] = {l, b - 1};
    p[2] = {r - 1, b - 1};
    p[3] = {r - 1, t};
    p[4] = p[0];
    return 2;
}

// Tests only that the first three edges run horizontal, vertical, horizontal, and leaves the
// fourth edge unchecked. It then pulls the far x and y edges in by one:
// (10,10),(20,10),(20,30),(10,30) becomes (10,10),(19,10),(19,29),(10,29).
LONG NVCheckRectRounding4(POINTL* p) {
    if (!(p[1].y == p[0].y && p[2].x == p[1].x && p[3].y == p[2].y)) return 0;
    p[1].x--;
    p[2].x--;
    p[2].y--;
    p[3].y--;
    return 1;
}

// Matches only when the path flags and curve count equal the saved ones and every non-empty record
// has the same flags, count and raw fixed-point points byte for byte. The comparison comes before
// the pixel conversion, so a sub-pixel change counts as a new path.
BOOL NVComparePath(DEVDATA* pdev, PATHOBJ* ppo, LONG reg) {
    if (reg < 0 || reg > 2 || !ppo) return FALSE;
    const LONG s = Slot(reg);
    if (pdev->flSavedPath[s] != ppo->fl || pdev->cSavedCurves[s] != ppo->cCurves) return FALSE;
    // Registers other than 1 also need bClipPathSaved, which NVSavePath sets and NVPathClipRect
    // clears. A rectangle clip in between therefore makes the clip path be defined again.
    if (reg != 1 && !pdev->TavlinStatus.bClipPathSaved) return FALSE;
    const SavedEntry* t = static_cast<const SavedEntry*>(pdev->pSavedPath[s]);
    if (!t) return FALSE;
    DWORD i = 0;
    PATHOBJ_vEnumStart(ppo);
    PATHDATA pd;
    BOOL more;
    do {
        more = PATHOBJ_bEnum(ppo, &pd);
        if (!pd.count) continue;
        // More records than were saved means a different path; the final test catches fewer.
        if (i >= pdev->cSavedPath[s]) return FALSE;
        const SavedEntry& e = t[i++];
        if (e.flags != pd.flags || e.count != pd.count || !e.pts ||
            std::memcmp(e.pts, pd.pptfx, pd.count * sizeof(POINTFIX)) != 0)
            return FALSE;
    } while (more);
    return i == pdev->cSavedPath[s];
}

// Makes two passes over the path: one counts records and points, the other copies them. The old
// copy is freed first, so if allocation fails the slot stays empty and the next compare fails,
// which makes the path be defined again.
void NVSavePath(DEVDATA* pdev, PATHOBJ* ppo, LONG reg) {
    // An out-of-range register saves nothing but still clears the clip flag.
    if (reg < 0 || reg > 2) {
        pdev->TavlinStatus.bClipPathSaved = 0;
        return;
    }
    const LONG s = Slot(reg);
    pdev->flSavedPath[s] = ppo->fl;
    pdev->cSavedCurves[s] = ppo->cCurves;
    if (pdev->pSavedPath[s]) NVSysFree(pdev->pSavedPath[s]);
    pdev->pSavedPath[s] = nullptr;
    pdev->cSavedPath[s] = 0;
    DWORD recs = 0, points = 0;
    PATHOBJ_vEnumStart(ppo);
    PATHDATA pd;
    BOOL more;
    do {
        more = PATHOBJ_bEnum(ppo, &pd);
        if (pd.count) {
            recs++;
            points += pd.count;
        }
    } while (more);
    // One block: the entries, then the points they point at, freed together.
    auto* t = static_cast<SavedEntry*>(NVSysAlloc(recs * sizeof(SavedEntry) + points * sizeof(POINTFIX)));
    if (!t) {
        pdev->TavlinStatus.bClipPathSaved = 0;
        return;
    }
    // The point area starts just past the last entry, so one free releases both.
    POINTFIX* at = reinterpret_cast<POINTFIX*>(t + recs);
    DWORD i = 0;
    PATHOBJ_vEnumStart(ppo);
    do {
        more = PATHOBJ_bEnum(ppo, &pd);
        if (!pd.count) continue;
        t[i] = {pd.flags, pd.count, at};
        std::memcpy(at, pd.pptfx, pd.count * sizeof(POINTFIX));
        at += pd.count;
        i++;
    } while (more);
    pdev->pSavedPath[s] = t;
    pdev->cSavedPath[s] = recs;
    // Register 1 leaves the clip flag as it was.
    if (reg != 1) pdev->TavlinStatus.bClipPathSaved = 1;
}

// Sends nothing and returns FALSE unless both low bits of flClipPath are set. It clears them and
// the saved-clip flag, so a later clip path is not taken as already defined.
BOOL NVPathClipRect(DEVDATA* pdev, const RECTL* rc, BOOL absolute) {
    TAVLINSTATUS& ts = pdev->TavlinStatus;
    if ((ts.flClipPath & 0x3) != 0x3) return FALSE;
    ts.flClipPath &= ~0x3u;
    ts.bClipPathSaved = 0;
    NVSetClipMode(&pdev->PrinterStatus, &ts, &pdev->Chnl, 2);
    // Right and bottom become exclusive by adding one and are then clamped to the printable area:
    // right 100 becomes 101, and right 5000 on a 4800-wide page becomes 4800.
    const LONG r = std::min(rc->right + 1, pdev->PrinterStatus.ptPrintable.x);
    const LONG b = std::min(rc->bottom + 1, pdev->PrinterStatus.ptPrintable.y);
    const LONG l = rc->left, t = rc->top;
    Emitter e(pdev, (pdev->flDevice & NV_FLDEV_ENCODED) != 0 && NVEncodeFits(r) && NVEncodeFits(b));
    e.Cmd(GS_bgpG, NV_EC_bgpG, {0});
    e.Cmd(GS_mvpG, NV_EC_mvpG, {0, l, t});
    // The first number is 0 for absolute and 1 for relative. For 10,20 to 101,201 the relative
    // offsets are 91,0 then 0,181 then -91,0, and the close returns to the start.
    e.Num(GS_PathStart, {absolute ? 0 : 1, 3});
    if (absolute) {
        e.Num(GS_PARAM2, {r, t});
        e.Num(GS_PARAM2, {r, b});
        e.Num(GS_PARAM2, {l, b});
    } else {
        e.Num(GS_PARAM2, {r - l, 0});
        e.Num(GS_PARAM2, {0, b - t});
        e.Num(GS_PARAM2, {l - r, 0});
    }
    e.End(GS_lspG, NV_EC_lnpG);
    e.Cmd(GS_clpG, NV_EC_clpG, {});
    e.Cmd(GS_enpG, NV_EC_enpG, {});
    e.Cmd(GS_capG, NV_EC_capG, {0, 2});
    return TRUE;
}

// A path encoding above 2 or a null path is refused before anything is sent. With registers, any
// nonzero encoding means relative; without them, the encoding is passed on as the form.
BOOL NVCommonPath(DEVDATA* pdev, PATHOBJ* ppo, LONG kind, FLONG flOptions) {
    const WORD enc = pdev->PrinterStatus.wPathEncoding;
    if (enc > 2 || !ppo) return FALSE;
    const std::vector<Rec> recs = Records(ppo);
    if (pdev->flDevice & NV_FLDEV_PATHS) return WithRegisters(pdev, ppo, kind, flOptions, recs, enc != 0);
    return WithoutRegisters(pdev, ppo, kind, flOptions, recs, enc);
}
