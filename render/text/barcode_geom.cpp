// Sizes and places the glyphs of a barcode symbol on the device grid.
#include <array>
#include "barcode.h"

namespace {

// Block order of the edge tables.
enum { B_JAN8, B_JAN13, B_SHORT, B_C39, B_C128, B_ITF, B_NW7, B_POST };

// Builds the front and back edge tables, each 8 blocks of 256 WORDs with entry g - 1 for glyph g.
// The braces value-initialise every entry to 0, so a glyph given no value below gets no edge
// shift.
struct EdgeTables {
    std::array<WORD, 8 * 256> front{}, back{};
    EdgeTables() {
        // Writes the values of v to consecutive glyphs from firstGlyph on in the given block. For
        // example, set(front, B_JAN8, 17, {11 values}) fills entries 16..26 of block 0, that is,
        // glyphs 17..27. There is no bounds check, so firstGlyph plus the count minus 1 must stay
        // within 256.
        auto set = [](std::array<WORD, 2048>& t, int block, int firstGlyph,
                      std::initializer_list<WORD> v) {
            int g = firstGlyph;
            // The post-increment of g advances one glyph per value. The index block * 256 + g - 1
            // matches the layout that the exported pointers expose.
            for (WORD x : v) t[block * 256 + g++ - 1] = x;
        };
        set(front, B_JAN8, 17, {1, 3, 2, 2, 1, 1, 1, 1, 1, 1, 3});
        set(back, B_JAN8, 28, {1, 1, 2, 1, 2, 1, 4, 2, 3, 2});
        // Every glyph of a symbol is drawn from one origin, so these values
        // are all that puts each glyph's first bar (or, turned a half turn,
        // its last) in its place. The JAN-13 and short faces draw the same
        // elements under the same glyph indices as JAN-8: the UPC-E end
        // guard 010101 and the centre guard 01010 open with white (the
        // centre guard closes with it too), the left-hand digits of sets A
        // (also with long bars) and B open with the white of their
        // patterns, and the right-hand digits of set C (also with long
        // bars) close with it.
        set(back, B_JAN8, 17, {1});
        // The JAN-13 block and the short block receive identical contents.
        for (int b : {B_JAN13, B_SHORT}) {
            set(front, b, 16, {1, 1});
            set(back, b, 17, {1});
            // The same ten front values go to two glyph ranges, 18..27 and 48..57.
            for (int a : {18, 48}) set(front, b, a, {3, 2, 2, 1, 1, 1, 1, 1, 1, 3});
            set(front, b, 38, {1, 1, 2, 1, 2, 1, 4, 2, 3, 2});
            // The same ten back values go to glyphs 28..37 and to glyphs 58..67.
            for (int c : {28, 58}) set(back, b, c, {1, 1, 2, 1, 2, 1, 4, 2, 3, 2});
        }
        // Each Code 128 symbol character (glyphs 100 to 205 for the values
        // 0 to 105) ends with a space of 1 to 4 modules, which a glyph turned
        // a half turn must keep behind its last bar; Stop ends with a bar.
        set(back, B_C128, 100, {2, 2, 1, 3, 2, 2, 3, 2, 2, 3, 2, 2, 2, 2, 1, 2, 2, 1, 1, 2, 1, 2, 2, 1, 2, 2, 1,
                                2, 2, 1, 3, 1, 1, 3, 3, 1, 3, 3, 1, 3, 3, 1, 3, 1, 1, 3, 1, 1, 1, 1, 1, 3, 1, 1,
                                3, 1, 1, 3, 1, 1, 1, 1, 1, 4, 2, 4, 1, 2, 1, 4, 2, 4, 1, 2, 1, 1, 4, 1, 2, 1, 2,
                                2, 1, 2, 2, 1, 2, 2, 1, 1, 1, 1, 3, 1, 1, 3, 1, 3, 1, 1, 1, 1, 1, 2, 4, 2});
        // An ITF pair (glyphs 15 to 114) ends with the space of its second
        // digit: narrow, or wide (2.5 modules, of which the 2 whole ones
        // are kept); the start character ends with a narrow space.
        const WORD lastSpace[10] = {1, 2, 2, 1, 2, 1, 1, 2, 1, 1};  // by the second digit
        // The pairs p = 0..99 occupy glyphs 15..114, and the value is picked by p % 10, the second
        // digit. For example, p = 37 writes lastSpace[7] = 2 to entry 50, which is glyph 51.
        for (int p = 0; p < 100; ++p) back[B_ITF * 256 + 15 + p - 1] = lastSpace[p % 10];
        set(back, B_ITF, 115, {1});
        // The next three loops give every glyph in a range one shared front value, in the Code 39,
        // NW-7 and ITF blocks.
        for (int g = 94; g <= 136; ++g) front[B_C39 * 256 + g - 1] = 102;
        for (int g = 47; g <= 66; ++g) front[B_NW7 * 256 + g - 1] = 78;
        for (int g = 119; g <= 128; ++g) front[B_ITF * 256 + g - 1] = 57;
    }
};
// kEdges is defined before the exported pointers in this file, so it is constructed before they
// take its data() addresses.
const EdgeTables kEdges;

// A linear membership test. It returns false for an empty list.
bool In(WORD f, std::initializer_list<WORD> l) {
    for (WORD x : l)
        if (x == f) return true;
    return false;
}

// The unit vector along the text direction.
void Along(LONG orient, LONG* dx, LONG* dy) {
    *dx = orient == 0 ? 1 : orient == 1800 ? -1 : 0;
    *dy = orient == 900 ? -1 : orient == 2700 ? 1 : 0;
}

}  // namespace

// Both pointers address the tables inside kEdges, so readers outside this file index them the same
// way, as block * 256 + glyph - 1.
const WORD* const wBarFrontOffset = kEdges.front.data();
const WORD* const wBarBackOffset = kEdges.back.data();
// NVBARBarWidthOffset sets this from bar 0, and NVBAROCRBPos subtracts it for human-readable glyph
// 0. The bar offsets must therefore be computed before the human-readable positions.
LONG uWidthOffsetFirst = 0;

// Maps a face to its table block. 520 shares the JAN-8 block, and 518, 519 and 521 share the
// JAN-13 block. Every face not tested here, such as 513..516, 522..525 or any value outside the
// enum, falls through to B_NW7.
int NVBARFaceGroup(WORD f) {
    if (f == 500 || f == 520) return B_JAN8;
    if (In(f, {502, 518, 519, 521})) return B_JAN13;
    if (f == 501 || f == 503) return B_SHORT;
    if (f >= 504 && f <= 507) return B_C39;
    if (f == 508) return B_C128;
    if (f >= 509 && f <= 512) return B_ITF;
    if (f == 517) return B_POST;
    return B_NW7;
}

// Glyph 0 and glyphs above 256 fall outside the tables and read as 0.
WORD NVBARFrontOffset(WORD face, ULONG glyph) {
    return (glyph >= 1 && glyph <= 256) ? kEdges.front[NVBARFaceGroup(face) * 256 + glyph - 1] : 0;
}
WORD NVBARBackOffset(WORD face, ULONG glyph) {
    return (glyph >= 1 && glyph <= 256) ? kEdges.back[NVBARFaceGroup(face) * 256 + glyph - 1] : 0;
}

// Rounds a half up for non-negative arguments. For example, (10, 4) gives q = 2 and r = 2, and
// since 4 >= 4 the result is 3. A zero divisor gives 0 rather than dividing.
LONG NVBARRound(LONG a, LONG b) {
    if (b == 0) return 0;
    LONG q = a / b, r = a % b;
    return (2 * r >= b) ? q + 1 : q;
}

// Rounds the magnitudes and then restores the sign, so halves move away from zero. For example,
// (-7, 2) gives 3 + 1 = 4 and returns -4. A zero divisor gives 0.
LONG NVBARRoundSigned(LONG a, LONG b) {
    if (b == 0) return 0;
    bool neg = (a < 0) != (b < 0);
    LONG ua = a < 0 ? -a : a, ub = b < 0 ? -b : b;
    LONG q = ua / ub + ((2 * (ua % ub) >= ub) ? 1 : 0);
    return neg ? -q : q;
}

// Derives the module unit U from the character width W, using a divisor chosen by face. For
// example, W = 70 on a JAN face gives 10. The tests are chained, so 518..521 are caught by the
// first test before the 517 test is reached, and every face above 512 other than 517 uses W / 11.
WORD NVBARBaseFontWidths(const BarcodeState* st) {
    LONG W = st->wCharWidth;
    WORD f = st->wFace;
    if (f <= 503 || (f >= 518 && f <= 521)) return static_cast<WORD>(NVBARRound(W, 7));
    if (f <= 507) return static_cast<WORD>(NVBARRound(W * 10, 145));
    if (f <= 508) return static_cast<WORD>(NVBARRound(W, 11));
    if (f <= 512) return static_cast<WORD>(NVBARRound(W, 8));
    if (f == 517) return static_cast<WORD>(NVBARRound(W, 6));
    return static_cast<WORD>(NVBARRound(W, 11));
}

// Starts every bar and human-readable glyph at width W, then overrides face-specific positions,
// and finally stores the sum of the bar widths plus extra as wSymbolWidth. The ocr glyphs are not
// used.
void NVBARCharWidths(BarcodeState* st, const ULONG* bars, const ULONG* ocr, WORD charWidth,
                     WORD* bw, WORD* ow) {
    const LONG W = charWidth;
    const LONG nb = st->lBarCount, no = st->lOcrCount;
    const WORD f = st->wFace;
    auto r = [&](LONG num, LONG den) { return static_cast<WORD>(NVBARRound(W * num, den)); };
    for (LONG i = 0; i < nb; ++i) bw[i] = static_cast<WORD>(W);
    for (LONG j = 0; j < no; ++j) ow[j] = static_cast<WORD>(W);
    LONG extra = 0;
    // Ignores positions outside the list. A short list therefore takes no write at n - 1 = -1 or
    // at index 5 or 8.
    auto both = [&](WORD* w, LONG n, LONG pos, WORD v) {
        if (pos >= 0 && pos < n) w[pos] = v;
    };
    // Scales the end glyphs and index 5 by a/e and c/e of W. For example, face 500 with W = 103
    // gives widths of 44 and 74.
    if (f == 500 || f == 520 || f == 501) {
        LONG e = f == 501 ? 149 : 103, a = f == 501 ? 64 : 44, c = f == 501 ? 106 : 74;
        both(bw, nb, 0, r(a, e));
        both(bw, nb, nb - 1, r(a, e));
        both(bw, nb, 5, r(c, e));
        both(ow, no, 0, r(a, e));
        both(ow, no, 5, r(c, e));
    } else if (f == 502 || f == 521 || f == 503) {
        LONG e = f == 503 ? 149 : 89, a = f == 503 ? 64 : 38, c = f == 503 ? 106 : 64;
        // The same overrides apply to the bar list (k = 0) and to the human-readable list (k = 1).
        // Index 0 becomes 11/7 W, which is 110 for W = 70.
        for (int k = 0; k < 2; ++k) {
            WORD* w = k ? ow : bw;
            LONG n = k ? no : nb;
            both(w, n, 0, r(11, 7));
            both(w, n, 1, r(a, e));
            both(w, n, n - 1, r(a, e));
            both(w, n, 8, r(c, e));
        }
    } else if (f == 508) {
        // Only the last bar glyph of Code 128 differs, at 13/11 W.
        both(bw, nb, nb - 1, r(13, 11));
    } else if (f >= 509 && f <= 512) {
        bool big = f == 509 || f == 511;
        // Every inner ITF bar glyph is twice W. The first and last glyphs use one ratio pair for
        // 509/511 and another for 510/512.
        for (LONG i = 1; i + 1 < nb; ++i) bw[i] = static_cast<WORD>(2 * W);
        both(bw, nb, 0, big ? r(112, 228) : r(84, 164));
        both(bw, nb, nb - 1, big ? r(128, 228) : r(92, 164));
    } else if ((f >= 513 && f <= 516) || f >= 522) {
        bool num = In(f, {514, 516, 523, 525});
        // NW-7 and Codabar widths depend on each glyph. Glyphs 25, 27 and 30..39 stay at W, and
        // the others are widened by a ratio that differs between the _NUM faces and the rest.
        for (LONG i = 0; i < nb; ++i) {
            // Glyphs of characters 164, 173, 176-182 and 184-186 are narrow.
            ULONG g = bars[i];
            bool narrow = g == 25 || g == 27 || (g >= 30 && g <= 36) || (g >= 37 && g <= 39);
            bw[i] = narrow ? static_cast<WORD>(W) : (num ? r(256, 228) : r(356, 312));
        }
    } else if (f == 517) {
        // For Postal, only the two end bar glyphs are narrowed.
        both(bw, nb, 0, r(684, 1024));
        both(bw, nb, nb - 1, r(684, 1024));
    } else if (f == 518) {
        both(bw, nb, 0, r(9, 7));
        both(bw, nb, 1, r(38, 89));
        both(bw, nb, nb - 1, r(38, 89));
        both(bw, nb, 8, r(64, 89));
        // For UPC-A, extra counts 9/7 W in the symbol width without assigning it to any bar glyph.
        // The human-readable list gets its own narrower last glyphs.
        extra = r(9, 7);
        both(ow, no, 0, r(9, 7));
        both(ow, no, no - 1, r(4, 7));
        both(ow, no, 1, r(38, 89));
        both(ow, no, no - 2, r(8, 7));
        both(ow, no, 8, r(64, 89));
    } else if (f == 519) {
        both(bw, nb, 0, r(9, 7));
        both(bw, nb, 1, r(38, 89));
        both(bw, nb, nb - 1, r(77, 89));
        // For UPC-E, extra adds one W to the symbol width.
        extra = W;
        both(ow, no, 0, r(9, 7));
        both(ow, no, no - 1, r(4, 7));
        both(ow, no, 1, r(3, 7));
        both(ow, no, no - 2, r(8, 7));
    }
    (void)ocr;
    // The total is stored as a WORD.
    LONG s = extra;
    for (LONG i = 0; i < nb; ++i) s += bw[i];
    st->wSymbolWidth = static_cast<WORD>(s);
}

// Sets the quiet zone q, the human-readable offset and the row height R from the em height E and
// the first two bar widths. Faces marked !byWidth take one row of height R. For the others, the
// bar height is 3/20 of (symbol width + 2q) but never less than R, and the row count is H / R + 1.
LONG NVBARCalHeight(BarcodeState* st, const WORD* bw) {
    const WORD f = st->wFace;
    const LONG E = st->wEmHeight;
    const LONG w0 = st->lBarCount > 0 ? bw[0] : 0, w1 = st->lBarCount > 1 ? bw[1] : 0;
    LONG q = 0, ocrOff = 0, R = 0;
    bool byWidth = true;
    if (f == 500 || f == 520) q = ocrOff = w1, R = NVBARRound(E * 1823, 2131), byWidth = false;
    else if (f == 501) q = ocrOff = w1, R = NVBARRound(E * 1166, 1474), byWidth = false;
    else if (f == 503) R = NVBARRound(E * 1166, 1474), byWidth = false;
    else if (In(f, {502, 518, 519, 521})) R = NVBARRound(E * 2286, 2591);
    else if (f == 504 || f == 506) q = NVBARRound(w0 * 20, 29), R = NVBARRound(E * 12, 13);
    else if (f == 505 || f == 507) q = NVBARRound(w0 * 20, 29), ocrOff = q + w0, R = NVBARRound(E * 2, 3);
    else if (f == 508) q = NVBARRound(w0 * 10, 11), R = NVBARRound(E * 12, 13);
    else if (f == 509 || f == 511) q = NVBARRound(w1 * 5, 8), ocrOff = q + w0, R = NVBARRound(E * 12, 13);
    else if (f == 510 || f == 512) q = NVBARRound(w1 * 5, 8), ocrOff = q + w0, R = NVBARRound(E * 2, 3);
    else if (In(f, {513, 515, 522, 524})) q = ocrOff = NVBARRound(w1 * 10, 11), R = NVBARRound(E * 12, 13);
    else if (In(f, {514, 516, 523, 525})) q = ocrOff = NVBARRound(w1 * 10, 11), R = NVBARRound(E * 2, 3);
    else if (f == 517) q = NVBARRound(E * 557, 1000), R = E, byWidth = false;
    st->wQuietZone = static_cast<WORD>(q);
    st->wOcrOffset = static_cast<WORD>(ocrOff);
    st->wRowHeight = static_cast<WORD>(R);
    // Fixed-height faces, and any face with R = 0, return one row here. This also avoids dividing
    // by zero below.
    if (!byWidth || R == 0) {
        st->wBarHeight = static_cast<WORD>(R);
        return 1;
    }
    // As a worked example, a symbol width of 400 with q = 20 gives sum = 440 and H = round(1320 /
    // 20) = 66. With R = 60 the bar height becomes 66 and the function returns 2. H = 120 would
    // return 3.
    WORD sum = static_cast<WORD>(st->wSymbolWidth + 2 * q);
    LONG H = NVBARRound(static_cast<LONG>(sum) * 3, 20);
    st->wBarHeight = static_cast<WORD>(H >= R ? H : R);
    return H / R + 1;
}

// Bar 0 is placed the quiet zone along the text from the first typed glyph. Each later bar follows
// the previous one by that bar's width, so indices must be filled in order 0, 1, 2 and so on.
void NVBARBarPos(const BarcodeState* st, BarPoint first, BarPoint* pos, const WORD* bw, LONG index) {
    LONG dx, dy;
    Along(st->lOrientation, &dx, &dy);
    if (index == 0) {
        pos[0] = {first.x + dx * st->wQuietZone, first.y + dy * st->wQuietZone};
        return;
    }
    pos[index] = {pos[index - 1].x + dx * bw[index - 1], pos[index - 1].y + dy * bw[index - 1]};
}

// Shifts each bar glyph by its table edge times U. At 0 and 2700 the shift is front * U; at 900
// and 1800 it is the width minus back * U. Each move is taken relative to bar 0's shift, so bar 0
// stays put. For example, with U = 10, a bar 0 front of 1 and a bar i front of 3, bar i moves by
// 20.
void NVBARBarWidthOffset(BarPoint* pos, const BarcodeState* st, const WORD* bw, const ULONG* bars) {
    const LONG U = NVBARBaseFontWidths(st);
    const LONG o = st->lOrientation;
    const int block = NVBARFaceGroup(st->wFace);
    LONG dx, dy;
    Along(o, &dx, &dy);
    for (LONG i = 0; i < st->lBarCount; ++i) {
        ULONG g = bars[i];
        LONG front = (g >= 1 && g <= 256) ? kEdges.front[block * 256 + g - 1] : 0;
        LONG back = (g >= 1 && g <= 256) ? kEdges.back[block * 256 + g - 1] : 0;
        LONG shift = (o == 0 || o == 2700) ? front * U : bw[i] - back * U;
        // When lBarCount is 0, the value from an earlier call is kept.
        if (i == 0) uWidthOffsetFirst = shift;
        LONG m = shift - uWidthOffsetFirst;
        // Along the text at 0 and 2700, against it at 900 and 1800.
        if (o == 0) pos[i].x += m;
        else if (o == 1800) pos[i].x -= m;
        else if (o == 2700) pos[i].y += m;
        else pos[i].y -= m;
    }
}

namespace {

// Move of JAN, EAN and UPC digit glyphs at 1800 and 2700.
LONG DigitDrop(const BarcodeState* st, ULONG g) {
    // The drop applies only at 1800 and 2700 and only to JAN, EAN and UPC faces. Glyphs 15..17 and
    // 48..67 never move. For example, face 500 with E = 600 drops by 43.
    const WORD f = st->wFace;
    const LONG o = st->lOrientation;
    if (o != 1800 && o != 2700) return 0;
    if (!(f <= 503 || (f >= 518 && f <= 521))) return 0;
    if ((g >= 15 && g <= 17) || (g >= 48 && g <= 67)) return 0;
    const LONG E = st->wEmHeight;
    if (f == 500 || f == 520) return NVBARRound(E * 43, 600);
    if (f == 501 || f == 503) return NVBARRound(E * 163, 1474);
    return NVBARRound(E * 37, 600);
}

// Unit vector across the text (the direction the rows go).
void Across(LONG orient, LONG* dx, LONG* dy) {
    *dx = orient == 900 ? 1 : orient == 2700 ? -1 : 0;
    *dy = orient == 0 ? 1 : orient == 1800 ? -1 : 0;
}

}  // namespace

// Row 0 takes R from the remaining bar height. Each later row moves across the text by R * row
// while a full row remains; otherwise it sits so that it ends at the bar height. With a bar height
// of 150 and R = 60, the rows sit at 0, 60 and 90, and the last one ends at 150. Rows must
// therefore be called in order.
void NVBARHeightControl(BarcodeState* st, BarPoint first, BarPoint* pos, const ULONG* bars, LONG row) {
    const LONG o = st->lOrientation;
    const LONG R = st->wRowHeight, D = static_cast<LONG>(st->wEmHeight) - R;
    LONG move = 0;
    if (row == 0) {
        st->wBarHeight = static_cast<WORD>(st->wBarHeight > R ? st->wBarHeight - R : 0);
    } else if (st->wBarHeight < R) {
        move = R * (row - 1) + st->wBarHeight;
    } else {
        move = R * row;
        st->wBarHeight = static_cast<WORD>(st->wBarHeight - R);
    }
    LONG ax, ay;
    Across(o, &ax, &ay);
    for (LONG i = 0; i < st->lBarCount; ++i) {
        LONG b = DigitDrop(st, bars[i]);
        // D is the part of the em that the row does not cover. Bars sit a third of D in at 0 and
        // 900, and two thirds of D plus the digit drop at 1800 and 2700.
        if (o == 0) pos[i].y = first.y + D / 3;
        else if (o == 900) pos[i].x = first.x + D / 3;
        else if (o == 1800) pos[i].y = first.y + D * 2 / 3 + b;
        else pos[i].x = first.x + D * 2 / 3 + b;
        pos[i].x += ax * move;
        pos[i].y += ay * move;
    }
}

// Gives the distance across the text, taking t as a tenth of D rounded. For example, E = 600 and R
// = 500 give D = 100 and t = 10, so an ordinary Code 39 glyph at 0 sits at 520.
LONG NVBAROCRBOffset(const BarcodeState* st, const ULONG* ocr, LONG j) {
    const WORD f = st->wFace;
    const bool front = st->lOrientation == 0 || st->lOrientation == 900;
    const LONG R = st->wRowHeight, D = static_cast<LONG>(st->wEmHeight) - R, t = NVBARRound(D, 10);
    const ULONG g = ocr[j];
    if (f == 500 || f == 520 || f == 501 || f == 503) {
        if (front) return R - 3 * t;
        return (D / 40) * (f == 501 ? 14 : f == 503 ? 55 : 19);
    }
    if (f == 502 || f == 521) return front ? R + D / 50 : D;
    if (f == 518 || f == 519) {
        if (!front) return D;
        LONG last = f == 518 ? 16 : 9;
        // UPC-A's human-readable glyphs 0 and 16, and UPC-E's glyphs 0 and 9, sit deeper at R +
        // D/5.
        return (j == 0 || j == last) ? R + D / 5 : R + D / 50;
    }
    if (f >= 504 && f <= 507) {
        if (g == 98) return front ? R + 3 * t : 4 * t;  // "-"
        if (g == 99) return front ? R + 4 * t : 5 * t;  // "."
        return front ? R + 2 * t : 5 * t;
    }
    // Code 128, ITF and Postal share a single rule that does not depend on the glyph.
    if ((f >= 508 && f <= 512) || f == 517) return front ? R + 2 * t : 5 * t;
    // NW-7 and Codabar: "-" is glyph 49, "." glyph 50.
    if (g == 49) return front ? R + 3 * t : 4 * t;
    if (g == 50) return front ? R + 4 * t : 5 * t;
    return front ? R + 2 * t : 5 * t;
}

// Glyph 0 starts wOcrOffset along the text from the first typed glyph, less bar 0's edge shift.
// Later glyphs follow the previous one by its width, so j must be filled in order. The coordinate
// across the text is then replaced by the bar row plus the offset.
void NVBAROCRBPos(const BarcodeState* st, BarPoint first, BarPoint barRow, BarPoint* ocrPos,
                  const WORD* ocrWidths, const ULONG* ocr, LONG j) {
    LONG dx, dy, ax, ay;
    Along(st->lOrientation, &dx, &dy);
    Across(st->lOrientation, &ax, &ay);
    BarPoint p;
    if (j == 0) {
        LONG m = st->wOcrOffset - uWidthOffsetFirst;
        p = {first.x + dx * m, first.y + dy * m};
    } else {
        p = {ocrPos[j - 1].x + dx * ocrWidths[j - 1], ocrPos[j - 1].y + dy * ocrWidths[j - 1]};
    }
    LONG v = NVBAROCRBOffset(st, ocr, j);
    // Across the text the line sits below the bar row last placed.
    if (ax) p.x = barRow.x + ax * v;
    else p.y = barRow.y + ay * v;
    ocrPos[j] = p;
}

// Shifts each human-readable glyph by its table edge scaled to its width over the face divisor d.
// For example, front = 3, w = 103 and d = 103 give 3. Unlike the bars, the shift is absolute
// rather than taken relative to glyph 0.
void NVBAROCRBWidthOffset(BarPoint* ocrPos, const BarcodeState* st, const WORD* ocrWidths, const ULONG* ocr) {
    const WORD f = st->wFace;
    LONG d = 0;
    if (f == 500 || f == 520) d = 103;
    else if (f == 501 || f == 503) d = 149;
    else if (In(f, {502, 518, 519, 521})) d = 89;
    else if (f == 505 || f == 507) d = 300;
    else if (f == 510 || f == 512) d = 164;
    else if (In(f, {514, 516, 523, 525})) d = 228;
    // Faces without a divisor, such as 504/506, 508, 509/511 and 517, get no correction.
    if (!d) return;
    const LONG o = st->lOrientation;
    const int block = NVBARFaceGroup(f);
    for (LONG j = 0; j < st->lOcrCount; ++j) {
        ULONG g = ocr[j];
        LONG w = ocrWidths[j];
        LONG front = (g >= 1 && g <= 256) ? kEdges.front[block * 256 + g - 1] : 0;
        LONG back = (g >= 1 && g <= 256) ? kEdges.back[block * 256 + g - 1] : 0;
        LONG m = (o == 0 || o == 2700) ? NVBARRound(front * w, d) : w - NVBARRound(back * w, d);
        if (o == 0) ocrPos[j].x += m;
        else if (o == 1800) ocrPos[j].x -= m;
        else if (o == 2700) ocrPos[j].y += m;
        else ocrPos[j].y -= m;
    }
}
