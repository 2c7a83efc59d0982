// Runs of typed barcode glyphs within a batch and across text calls.
#include <cstdlib>
#include <cstring>
#include "barcode.h"

namespace {

// Looks up the face's advance, in 1/1024 em as the later comment gives it, from a table indexed by
// face code 500 to 525. Any other face code gets 0, so every glyph of that face has a screen
// advance of 0 unless it is a Code 128 digit or a postal letter.
LONG AdvanceValue(WORD f) {
    static const LONG kAdvance[26] = {172, 248, 120, 200, 552, 404, 592, 432, 468, 296, 212, 336, 240,
                                      440, 320, 476, 348, 1320, 132, 144, 172, 120, 440, 320, 476, 348};
    return (f >= 500 && f <= 525) ? kAdvance[f - 500] : 0;
}

// Screen advances (1/1024 em) of the glyphs that differ from their face's.
constexpr LONG kCode128DigitAdvance = 234, kPostalLetterAdvance = 2640;

// Turns an orientation in tenths of a degree into a unit step along the text. 0 steps +x, 1800
// steps -x, 900 steps -y (up the page) and 2700 steps +y. Any other value gives (0, 0), so the
// next glyph is then expected at the same point.
void Along(LONG orient, LONG* dx, LONG* dy) {
    *dx = orient == 0 ? 1 : orient == 1800 ? -1 : 0;
    *dy = orient == 900 ? -1 : orient == 2700 ? 1 : 0;
}

bool AlongX(LONG orient) { return orient == 0 || orient == 1800; }

// Code 128: digits are narrow; postal: "-" to "9" are narrow, letters wide.
bool Narrow(const BarcodeState* st, ULONG glyph) {
    // For every face other than Code 128, the ASCII range '-' to '9' also takes in '.' and '/' as
    // narrow.
    int c = NVBARGlyphChar(st, glyph);
    if (st->wFace == BAR_CODE128) return c >= '0' && c <= '9';
    return c >= '-' && c <= '9';
}

// Narrow glyphs weigh 1 and wide ones 2. These weights spread saved glyphs back along the text and
// scale the extrapolated step in NVBARSetLastPos.
LONG Units(const BarcodeState* st, ULONG glyph) { return Narrow(st, glyph) ? 1 : 2; }

}  // namespace

LONG NVBARScreenAdvance(const BarcodeState* st, ULONG glyph) {
    // Code 128 digits and postal letters have table values of their own
    // (234 and 2640); the glyphs the application typed were placed by them,
    // rounded once, so halving or doubling the face's rounded advance would
    // miss by a dot at some em heights and split a run that is whole.
    LONG value = AdvanceValue(st->wFace);
    int c = NVBARGlyphChar(st, glyph);
    if (st->wFace == BAR_CODE128 && c >= '0' && c <= '9') value = kCode128DigitAdvance;
    if (st->wFace == BAR_POSTAL && c >= 'A' && c <= 'Z') value = kPostalLetterAdvance;
    // The advance is E × value / 1024, rounded once. For example, a Code 128 '5' at em 133 gives
    // 133 × 234 / 1024 = 30.39, so 30. A JAN-8 glyph at em 1024 gives 172.
    return NVBARRound(static_cast<LONG>(st->wEmHeight) * value, 1024);
}

// Decides whether glyph i continues the run that glyph i-1 is in. Glyph 0 always does.
BOOL NVBARLineCheck(const BarcodeState* st, const BarGlyph* g, LONG i) {
    if (i == 0) return TRUE;
    if (st->wFace == BAR_CODE128) {
        ULONG space = st->GlyphMap[' '];
        // In Code 128 a space on either side joins the run whatever its position.
        if (g[i].hg == space || g[i - 1].hg == space) return TRUE;
    }
    LONG dx, dy;
    Along(st->lOrientation, &dx, &dy);
    LONG adv = NVBARScreenAdvance(st, g[i - 1].hg);
    LONG ex = g[i - 1].x + dx * adv, ey = g[i - 1].y + dy * adv;
    // The glyph must lie within 2 dots on each axis of where the previous glyph's own advance
    // sends it. For example, with the previous glyph at x 100 and an advance of 172, x 272 to 276
    // joins and 277 does not.
    return std::labs(g[i].x - ex) <= 2 && std::labs(g[i].y - ey) <= 2;
}

// Writes one entry for each run of qualifying glyphs (its length) and a 0 for each glyph that does
// not qualify, in order, and returns the entry count. A pending count always stands for at least
// one glyph that wrote nothing, so there are never more entries than n. Example: "123x45" in JAN-8
// gives {3, 0, 2}.
LONG NVBARSplitRuns(const BarcodeState* st, const BarGlyph* g, LONG n, LONG* runs) {
    LONG entries = 0, c = 0;
    for (LONG i = 0; i < n; ++i) {
        if (!NVBARQualifies(st, g[i].hg)) {
            if (c > 0) runs[entries++] = c;
            runs[entries++] = 0;
            c = 0;
        } else if (c > 0 && NVBARLineCheck(st, g, i)) {
            ++c;
        } else {
            if (c > 0) runs[entries++] = c;
            c = 1;
        }
    }
    if (c > 0) runs[entries++] = c;
    return entries;
}

void NVBARContCheck(BarcodeSave* save, const BarcodeState* st, const BarGlyph* g, LONG n) {
    // The flag is cleared first, so an empty batch, no saved glyphs or a change of face all leave
    // it 0.
    save->BarContinue = 0;
    if (n <= 0 || save->BarSavedCount == 0 || save->BarLastFace != st->wFace) return;
    // A one-glyph batch gets 5 dots of tolerance and a longer batch gets 2.
    LONG t = n == 1 ? 5 : 2;
    if (std::labs(g[0].x - save->BarNextPos.x) <= t && std::labs(g[0].y - save->BarNextPos.y) <= t)
        save->BarContinue = 1;
}

// Builds out as the saved glyphs (only when BarContinue is set) followed by the batch. outRuns is
// built from runs with the saved count merged in. out needs room for the saved count plus n, and
// outRuns for runCount + 1 entries.
LONG NVBARMakeWorkList(const BarcodeSave* save, const BarcodeState* st, const BarGlyph* batch, LONG n,
                       const LONG* runs, LONG runCount, BarGlyph* out, LONG* outRuns) {
    LONG saved = save->BarContinue ? save->BarSavedCount : 0;
    LONG k = 0;
    if (saved > 0) {
        const bool alongX = AlongX(st->lOrientation);
        const LONG from = alongX ? save->BarFirstPos.x : save->BarFirstPos.y;
        const LONG dist = (alongX ? batch[0].x : batch[0].y) - from;
        const bool byUnits = st->wFace == BAR_CODE128 || st->wFace == BAR_POSTAL;
        LONG total = 0;
        for (LONG i = 0; i < saved; ++i) total += byUnits ? Units(st, save->BarBackUp[i]) : 1;
        // Without unit weights the saved glyphs are spread evenly from BarFirstPos to batch[0].
        // For example, six JAN-8 glyphs from x 100 to a batch at 1132 give a step of 1032 / 6 =
        // 172. Code 128 and postal glyphs are instead placed at their share of units before them,
        // out of the total.
        const LONG step = NVBARRoundSigned(dist, saved);
        LONG before = 0;
        for (; k < saved; ++k) {
            // Every field except the handle and the along-text coordinate is copied from batch[0].
            out[k] = batch[0];
            out[k].hg = save->BarBackUp[k];
            LONG at = from + (byUnits ? NVBARRoundSigned(dist * before, total) : k * step);
            (alongX ? out[k].x : out[k].y) = at;
            before += byUnits ? Units(st, save->BarBackUp[k]) : 1;
        }
    }
    for (LONG i = 0; i < n; ++i) out[k + i] = batch[i];
    LONG e = 0;
    if (saved > 0 && (runCount == 0 || runs[0] == 0)) {
        // The batch opens with a glyph printed as text: the saved glyphs are
        // a run of their own in front of it.
        outRuns[e++] = saved;
        for (LONG i = 0; i < runCount; ++i) outRuns[e++] = runs[i];
        return e;
    }
    // Otherwise the saved glyphs join the batch's first run, so they become one symbol with it.
    for (LONG i = 0; i < runCount; ++i) outRuns[e++] = runs[i] + (i == 0 ? saved : 0);
    return e;
}

void NVBARSetLastPos(BarcodeSave* save, const BarcodeState* st, const BarGlyph* run, LONG n, BarPoint origin) {
    // Stores the run's glyph handles, its first position and its origin, and predicts BarNextPos.
    // An empty run, or one longer than kBarBackUpSize, clears the saved state instead.
    if (n <= 0 || n > kBarBackUpSize) {
        // Too long to keep: the next batch starts a new symbol.
        save->BarSavedCount = 0;
        save->BarFirstPos = save->BarFirstOrigin = save->BarNextPos = BarPoint{0, 0};
        return;
    }
    for (LONG i = 0; i < n; ++i) save->BarBackUp[i] = run[i].hg;
    save->BarFirstPos = {run[0].x, run[0].y};
    save->BarFirstOrigin = origin;
    save->BarSavedCount = n;
    LONG dx, dy;
    Along(st->lOrientation, &dx, &dy);
    // With a single glyph the next position comes from its screen advance.
    if (n == 1) {
        LONG adv = NVBARScreenAdvance(st, run[0].hg);
        save->BarNextPos = {run[0].x + dx * adv, run[0].y + dy * adv};
        return;
    }
    const BarGlyph& L = run[n - 1];
    const BarGlyph& P = run[n - 2];
    const bool alongX = AlongX(st->lOrientation);
    // With two or more glyphs the last step is repeated.
    LONG l = alongX ? L.x : L.y, p = alongX ? P.x : P.y, next = l + (l - p);
    if (st->wFace == BAR_CODE128 || st->wFace == BAR_POSTAL) {
        bool pn = Narrow(st, P.hg), ln = Narrow(st, L.hg);
        // In Code 128 and postal, a narrow glyph followed by a wide one doubles the step, and a
        // wide one followed by a narrow one halves it, rounded away from zero. At 1800, 'A' at
        // 1000 then '1' at 983 gives 983 + (-17 / 2 → -9) = 974. '1' at 1000 then 'A' at 990 gives
        // 990 - 20 = 970.
        if (pn && !ln) next = l + 2 * (l - p);
        else if (!pn && ln) next = l + NVBARRoundSigned(l - p, 2);
    }
    // The across-text coordinate is taken from the last glyph.
    save->BarNextPos = alongX ? BarPoint{next, L.y} : BarPoint{L.x, next};
}

namespace {
BarRect Normal(LONG l, LONG t, LONG r, LONG b) {
    // Orders the corners so that left ≤ right and top ≤ bottom, whichever way the orientation
    // flips them.
    return {l < r ? l : r, t < b ? t : b, l < r ? r : l, t < b ? b : t};
}

BarRect Rect(const BarcodeState* st, BarPoint p, BarPoint o, bool clip) {
    // Along the text, the rectangle spans the quiet zone q before X/Y and the symbol width S after
    // it. Across the text it spans the bar height plus extra. The clip rectangle uses D × 4 / 3 as
    // extra, where the erase rectangle uses D. Example at 0 (erase): p (1000, 1000), o (0, -100),
    // q 20, S 400, E 130, R 120, Hb 120 gives {980, 900, 1400, 1030}.
    const LONG X = p.x + o.x, Y = p.y + o.y, q = st->wQuietZone, S = st->wSymbolWidth;
    const LONG E = st->wEmHeight, R = st->wRowHeight, D = E - R, Hb = st->wBarHeight;
    const LONG extra = clip ? D * 4 / 3 : D;
    switch (st->lOrientation) {
    case 900: return Normal(X, clip ? p.y + q : Y + q, X + Hb + extra, Y - S);
    case 1800: return Normal(X + q, Y - E, X - S, Y + Hb - R);
    case 2700: return Normal(X + E, Y - q, X - Hb + R, Y + S);
    default: return Normal(X - q, Y, X + S, Y + Hb + extra);
    }
}
}  // namespace

BarRect NVBARClipRect(const BarcodeState* st, BarPoint p, BarPoint o) { return Rect(st, p, o, true); }
BarRect NVBAREraseRect(const BarcodeState* st, BarPoint p, BarPoint o) { return Rect(st, p, o, false); }

// Uses the glyph bits already attached to the GLYPHPOS when they exist. Otherwise it asks the font
// object for FO_GLYPHBITS of that one glyph. If neither yields bits, the origin is (0, 0).
BarPoint NVBARGlyphOrigin(const GLYPHPOS& gp, FONTOBJ* pfo) {
    if (gp.pgdf && gp.pgdf->pgb) return {gp.pgdf->pgb->ptlOrigin.x, gp.pgdf->pgb->ptlOrigin.y};
    HGLYPH hg = gp.hg;
    void* pv = nullptr;
    if (FONTOBJ_cGetGlyphs(pfo, FO_GLYPHBITS, 1, &hg, &pv) == 1 && pv) {
        const GLYPHBITS* gb = static_cast<GLYPHDATA*>(pv)->gdf.pgb;
        if (gb) return {gb->ptlOrigin.x, gb->ptlOrigin.y};
    }
    return {0, 0};
}

std::u16string NVBARFamilyName(const IFIMETRICS* ifi) {
    std::u16string name;
    // An offset that falls inside the fixed IFIMETRICS or at or past cjThis gives an empty name.
    if (!ifi || ifi->dpwszFamilyName < LONG(sizeof(IFIMETRICS)) || ULONG(ifi->dpwszFamilyName) >= ifi->cjThis)
        return name;
    const BYTE* base = reinterpret_cast<const BYTE*>(ifi);
    // Reads UTF-16 units until the first zero unit or the end of cjThis, whichever comes first.
    // memcpy reads each unit without needing it to be aligned.
    for (ULONG at = ULONG(ifi->dpwszFamilyName); at + 2 <= ifi->cjThis; at += 2) {
        char16_t c;
        std::memcpy(&c, base + at, 2);
        if (!c) break;
        name.push_back(c);
    }
    return name;
}
