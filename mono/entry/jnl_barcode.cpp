// Barcode faces in the journal: a batch of glyphs in one of the barcode
// faces is recognised by its family name (the resource module's strings
// 10300-10325), each run of typed glyphs becomes a whole symbol (start and
// stop patterns, check character, quiet zones, bars at least 15 % of the
// symbol's length high, human-readable line) and the symbol's glyphs are
// written as glyph records of the same face. The symbology encoders and the
// geometry are the NT text code's (same fonts, same glyph indices): face i
// here is its face 500 + i. A symbol typed over several text calls is drawn
// once as a whole: what was drawn of it before is covered with white.
#include "jnl_barcode.h"

#include <algorithm>
#include <string>
#include <vector>

#include "barcode.h"
#include "delvo/handles.h"

namespace mono {

namespace {

constexpr UINT kFaceNames = 10300;
constexpr WORD kFirstFace = 500;  // the encoders' number of face 0

// Smallest size (tenths of a point) and base width (1/1024 em) of each face.
const WORD kMinSize[26] = {519, 359, 599, 359, 259, 359, 259, 359, 259, 259, 359, 259, 359,
                           259, 359, 259, 359, 80,  599, 599, 519, 599, 259, 359, 259, 359};
const WORD kBaseWidth[26] = {103, 149, 89,  149, 412, 300, 412, 300, 312, 228, 164, 228, 164,
                             312, 228, 312, 228, 0,   89,  89,  103, 89,  312, 228, 312, 228};
constexpr LONG kPostalMaxSize = 115;

BarcodeDoc* DocOf(JournalPdev* p) { return static_cast<BarcodeDoc*>(delvo::DwordToAddress(p->jnl.barcode)); }

// The pending glyphs of the document, made on first use.
BarcodeSave* PendingOf(BarcodeDoc* d) {
    if (!d->pending) {
        void* b = GlobalAlloc(GPTR, sizeof(BarcodeSave));
        if (!b) return nullptr;
        d->pending = delvo::AddressToDword(b);
    }
    return static_cast<BarcodeSave*>(delvo::DwordToAddress(d->pending));
}

struct Batch {
    JournalPdev* p;
    BarcodeDoc* doc;
    BarcodeSave* save;
    FONTOBJ* pfo;
    BRUSHOBJ* fore;
    CLIPOBJ* pco;
    bool clipMoved = false;  // a symbol's clip replaced the call's
};

// The glyphs of a symbol, each from the run's first glyph origin: every glyph
// of a face is drawn from one origin, the edge tables put its bars in place.
bool WriteSymbolGlyphs(Batch& b, BarPoint origin, const ULONG* glyphs, const BarPoint* pos, LONG n) {
    const POINTL o{origin.x, origin.y};
    for (LONG i = 0; i < n; ++i) {
        GLYPHPOS gp{};
        gp.hg = glyphs[i];
        if (!JnlWriteGlyph(b.p, POINTL{pos[i].x, pos[i].y}, b.fore, b.pfo, gp, &o)) return false;
    }
    return true;
}

bool WritePlain(Batch& b, const BarGlyph* g, LONG n) {
    if (b.clipMoved) {
        if (!JnlWriteClip(b.p, b.pco)) return false;
        b.clipMoved = false;
    }
    for (LONG i = 0; i < n; ++i) {
        GLYPHPOS gp{};
        gp.hg = g[i].hg;
        if (!JnlWriteGlyph(b.p, POINTL{g[i].x, g[i].y}, b.fore, b.pfo, gp)) return false;
    }
    return true;
}

// Grows box by the bitmap of glyph hg at (x, y), placed from origin.
void AddGlyphBox(FONTOBJ* pfo, HGLYPH hg, LONG x, LONG y, const BarPoint& origin, RECTL* box, bool* any) {
    void* pv = nullptr;
    if (FONTOBJ_cGetGlyphs(pfo, FO_GLYPHBITS, 1, &hg, &pv) != 1 || !pv) return;
    const GLYPHBITS* gb = static_cast<GLYPHDATA*>(pv)->gdf.pgb;
    if (!gb || gb->sizlBitmap.cx <= 0 || gb->sizlBitmap.cy <= 0) return;
    const LONG l = x + origin.x, t = y + origin.y;
    const RECTL r{l, t, l + gb->sizlBitmap.cx, t + gb->sizlBitmap.cy};
    if (!*any) *box = r;
    box->left = std::min(box->left, r.left), box->top = std::min(box->top, r.top);
    box->right = std::max(box->right, r.right), box->bottom = std::max(box->bottom, r.bottom);
    *any = true;
}

RECTL Union(const BarRect& a, const RECTL& b, bool withB) {
    RECTL r{a.left, a.top, a.right, a.bottom};
    if (!withB) return r;
    return {std::min(r.left, b.left), std::min(r.top, b.top), std::max(r.right, b.right), std::max(r.bottom, b.bottom)};
}

// One complete run as a symbol; erase covers what an earlier call drew of it
// first (a shorter symbol or the typed glyphs from the same start, so within
// the whole symbol's area).
bool WriteSymbol(Batch& b, BarcodeState* st, BarPoint at, BarPoint origin, const ULONG* typed, LONG m, bool erase) {
    std::vector<ULONG> bars(NVBARListSize(m)), ocr(NVBARListSize(m));
    if (NVBARChange(st, typed, m, bars.data(), ocr.data(), m) <= 0) return true;
    const size_t nb = static_cast<size_t>(st->lBarCount), no = static_cast<size_t>(st->lOcrCount);
    std::vector<WORD> bw(nb + 1), ow(no + 1);
    NVBARCharWidths(st, bars.data(), ocr.data(), st->wCharWidth, bw.data(), ow.data());
    const LONG rows = NVBARCalHeight(st, bw.data());
    std::vector<BarPoint> pos(nb + 1);
    for (size_t i = 0; i < nb; ++i) NVBARBarPos(st, at, pos.data(), bw.data(), LONG(i));
    const BarPoint first = pos[0];
    NVBARBarWidthOffset(pos.data(), st, bw.data(), bars.data());
    // Every row's places, then the human-readable line's.
    std::vector<std::vector<BarPoint>> rowPos;
    for (LONG r = 0; r < rows; ++r) {
        NVBARHeightControl(st, at, pos.data(), bars.data(), r);
        rowPos.push_back(pos);
    }
    std::vector<BarPoint> op(no + 1);
    // the line sits below the bar row placed last
    const BarPoint lastRow = rowPos.empty() ? first : rowPos.back()[0];
    for (size_t j = 0; j < no; ++j) NVBAROCRBPos(st, at, lastRow, op.data(), ow.data(), ocr.data(), LONG(j));
    if (no) NVBAROCRBWidthOffset(op.data(), st, ow.data(), ocr.data());
    if (!b.doc->singleSpace) {
        // The symbol's rectangle; turned a half or a quarter turn the glyphs
        // reach past the sides it counts from their common origin, so it
        // also takes in every glyph drawn.
        RECTL box{};
        bool any = false;
        for (const auto& row : rowPos)
            for (size_t i = 0; i < nb; ++i) AddGlyphBox(b.pfo, bars[i], row[i].x, row[i].y, origin, &box, &any);
        for (size_t j = 0; j < no; ++j) AddGlyphBox(b.pfo, ocr[j], op[j].x, op[j].y, origin, &box, &any);
        CLIPOBJ clip{};
        clip.iDComplexity = DC_RECT;
        clip.rclBounds = Union(NVBARClipRect(st, first, origin), box, any);
        if (!JnlWriteClip(b.p, &clip)) return false;
        b.clipMoved = true;
        if (erase) {
            BRUSHOBJ white{};
            white.iSolidColor = b.doc->background;
            const RECTL r = Union(NVBAREraseRect(st, first, origin), box, any);
            if (!JnlWriteRectList(b.p, &white, &r, true, 0xF0F0)) return false;
        }
        for (const auto& row : rowPos)
            if (!WriteSymbolGlyphs(b, origin, bars.data(), row.data(), LONG(nb))) return false;
    }
    if (no && !WriteSymbolGlyphs(b, origin, ocr.data(), op.data(), LONG(no))) return false;
    st->lBarCount = st->lOcrCount = 0;
    return true;
}

// Recognition: the face, its size and angle, and the runs of the batch.
// False (not taken) for anything that is not a barcode batch.
bool Recognise(JournalPdev* p, BarcodeSave* save, BarcodeDoc* doc, FONTOBJ* pfo, XFORMOBJ* pxo,
               const std::vector<BarGlyph>& g, BarcodeState* st, std::vector<LONG>* runs) {
    save->BarContinue = 0;
    const IFIMETRICS* ifi = FONTOBJ_pifi(pfo);
    if (!ifi || !pxo || g.empty()) return false;
    const std::u16string family = NVBARFamilyName(ifi);
    if (family.compare(0, 5, u"Norva") != 0) return false;
    POINTL v{0, ifi->fwdUnitsPerEm}, fx{};
    if (!XFORMOBJ_bApplyXform(pxo, XF_LTOFX, 1, &v, &fx)) return false;
    const LONG em = (IntHypot(fx.x, fx.y) + 15) >> 4;
    HMODULE res = static_cast<HMODULE>(delvo::DwordToAddress(p->host.resource.module));
    int face = -1;
    for (int i = 0; i < 26 && face < 0; ++i) {
        WCHAR name[64] = {};
        if (LoadStringW(res, kFaceNames + UINT(i), name, 64) > 0 && family == name) face = i;
    }
    if (face < 0 || em <= 0 || em > 0xFFFF) return false;
    const LONG xres = p->host.resX ? LONG(p->host.resX) : 600;
    const LONG size = NVBARRound(em * 720, xres);
    if (size < kMinSize[face] || (face == 17 && size > kPostalMaxSize)) return false;
    const LONG angle = JnlEscapement(pxo);
    if (angle % 900 != 0) return false;

    *st = BarcodeState{};
    st->wFace = WORD(kFirstFace + face);
    st->lStride = 1;
    st->wEmHeight = WORD(em);
    st->lOrientation = angle % 3600;
    NVBARGlyphToChar(st);
    st->wCharWidth = WORD(face == 17 ? em : NVBARRound(em * kBaseWidth[face], 1024));
    NVBARContCheck(save, st, g.data(), LONG(g.size()));
    doc->singleSpace = (face == 8 && g.size() == 1 && g[0].hg == st->GlyphMap[' ']) ? 1 : 0;
    runs->assign(g.size(), 0);
    const LONG entries = NVBARSplitRuns(st, g.data(), LONG(g.size()), runs->data());
    for (LONG i = 0; i < entries; ++i)
        if ((*runs)[size_t(i)] > 0) return true;
    return false;
}

}  // namespace

void JnlBarcodeFree(JournalPdev* p) {
    if (BarcodeDoc* d = DocOf(p))
        if (void* b = delvo::DwordToAddress(d->pending)) {
            delvo::ReleaseAddressDword(b);
            GlobalFree(b);
            d->pending = 0;
        }
}

int JnlBarcodeBatch(JournalPdev* p, FONTOBJ* pfo, XFORMOBJ* pxo, BRUSHOBJ* fore, CLIPOBJ* pco, const GLYPHPOS* gp,
                    ULONG n) {
    BarcodeDoc* doc = DocOf(p);
    if (!doc || !pfo || !gp || n == 0) return 0;
    BarcodeSave* save = PendingOf(doc);
    if (!save) return -1;
    doc->host = delvo::AddressToDword(p);
    doc->foreground = fore ? fore->iSolidColor : 0;
    doc->background = 0xFFFFFF;
    doc->one = 1;

    std::vector<BarGlyph> batch(n);
    for (ULONG i = 0; i < n; ++i) batch[i] = {gp[i].hg, gp[i].ptl.x, gp[i].ptl.y};
    BarcodeState st{};
    std::vector<LONG> runs;
    if (!Recognise(p, save, doc, pfo, pxo, batch, &st, &runs)) {
        save->BarLastFace = 0;
        return 0;
    }
    // The run entries cover the batch: a 0 stands for one glyph.
    LONG runCount = 0;
    for (ULONG covered = 0; covered < n && runCount < LONG(n); ++runCount)
        covered += runs[size_t(runCount)] > 0 ? ULONG(runs[size_t(runCount)]) : 1;

    const LONG saved = save->BarContinue ? save->BarSavedCount : 0;
    std::vector<BarGlyph> work(size_t(saved) + n);
    std::vector<LONG> workRuns(size_t(runCount) + 1);
    const LONG workCount =
        NVBARMakeWorkList(save, &st, batch.data(), LONG(n), runs.data(), runCount, work.data(), workRuns.data());
    const LONG total = saved + LONG(n);
    // The saved glyphs are drawn from the saved origin, the batch's from their own.
    auto originAt = [&](LONG k) { return k < saved ? save->BarFirstOrigin : NVBARGlyphOrigin(gp[k - saved], pfo); };

    Batch b{p, doc, save, pfo, fore, pco};
    LONG at = 0;
    for (LONG e = 0; e < workCount && at < total; ++e) {
        const LONG m = workRuns[size_t(e)] > 0 ? std::min(workRuns[size_t(e)], total - at) : 0;
        if (m == 0) {
            // A glyph the face cannot encode: drawn as it is, and no symbol
            // continues across it.
            if (!WritePlain(b, &work[size_t(at)], 1)) return -1;
            save->BarFirstPos = save->BarFirstOrigin = save->BarNextPos = BarPoint{0, 0};
            save->BarSavedCount = 0;
            ++at;
            continue;
        }
        std::vector<ULONG> typed(static_cast<size_t>(m));
        for (LONG i = 0; i < m; ++i) typed[size_t(i)] = work[size_t(at + i)].hg;
        const BarPoint origin = originAt(at);
        if (NVBARCheckCount(&st, m, typed.data()) == 1) {
            // Only the run that holds the saved glyphs was drawn before.
            const bool erase = save->BarContinue == 1 && saved > 0 && at == 0;
            const BarPoint first{work[size_t(at)].x, work[size_t(at)].y};
            if (!WriteSymbol(b, &st, first, origin, typed.data(), m, erase)) return -1;
        } else if (!WritePlain(b, &work[size_t(at)], m)) {
            return -1;
        }
        if (at + m == total) NVBARSetLastPos(save, &st, &work[size_t(at)], m, origin);
        at += m;
    }
    // What follows in this call is clipped as the call asks.
    if (b.clipMoved && !JnlWriteClip(p, pco)) return -1;
    save->BarLastFace = st.wFace;
    return 1;
}

}  // namespace mono
