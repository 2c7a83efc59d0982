// Barcode text: recognises a batch typed in a barcode face, turns each run
// of typed glyphs into a symbol of bar and human-readable glyphs of the same
// face, and prints them through the TrueType glyph output. A symbol typed
// over several text calls prints once as a whole: what was printed of it
// before is covered with a white rectangle.
#include "barcode_out.h"
#include <algorithm>
#include <string>
#include <vector>
#include "attrib.h"
#include "common/helpers.h"
#include "common/resources.h"
#include "fontinfo.h"
#include "format.h"
#include "templates.h"
#include "ttimage.h"

namespace {

// 1 while the batch is a single space glyph of the Code 128 face.
LONG bSpaceBar = 0;

const DelvoString kFaceNames[26] = {
    {500, u"Norva JAN-8"},         {501, u"Norva JAN-8 Short"},   {502, u"Norva JAN-13"},
    {503, u"Norva JAN-13 Short"},  {504, u"Norva Code39"},        {505, u"Norva Code39 Num"},
    {506, u"Norva Code39 CD"},     {507, u"Norva Code39 CD Num"}, {508, u"Norva Code128"},
    {509, u"Norva ITF"},           {510, u"Norva ITF Num"},       {511, u"Norva ITF CD"},
    {512, u"Norva ITF CD Num"},    {513, u"Norva NW-7"},          {514, u"Norva NW-7 Num"},
    {515, u"Norva NW-7 CD"},       {516, u"Norva NW-7 CD Num"},   {517, u"Norva J-Postal Code"},
    {518, u"Norva UPC-A"},         {519, u"Norva UPC-E"},         {520, u"Norva EAN-8"},
    {521, u"Norva EAN-13"},        {522, u"Norva Codabar"},       {523, u"Norva Codabar Num"},
    {524, u"Norva Codabar CD"},    {525, u"Norva Codabar CD Num"},
};

// Smallest size (tenths of a point) and character width (1/1024 em) of each face.
const WORD kMinSize[26] = {519, 359, 599, 359, 259, 359, 259, 359, 259, 259, 359, 259, 359,
                           259, 359, 259, 359, 79,  599, 599, 519, 599, 259, 359, 259, 359};
const WORD kCharWidth[26] = {103, 149, 89,  149, 412, 300, 412, 300, 312, 228, 164, 228, 164,
                             312, 228, 312, 228, 0,   89,  89,  103, 89,  312, 228, 312, 228};

// Copies of the run's first glyph record with other glyph handles and places.
// They carry a glyph definition with the first typed glyph's bitmap origin
// (the saved one for a continued symbol): the glyph output places every
// glyph of the symbol by it, as the clip rectangle does.
BOOL PrintGlyphs(DEVDATA* pdev, const GLYPHPOS& first, BarPoint origin, const ULONG* glyphs, const BarPoint* pos,
                 LONG n, FONTOBJ* pfo) {
    if (n <= 0) return TRUE;
    GLYPHBITS def{};
    def.ptlOrigin = {origin.x, origin.y};
    GLYPHDEF carried{};
    carried.pgb = &def;
    std::vector<GLYPHPOS> out(static_cast<size_t>(n), first);
    for (LONG i = 0; i < n; ++i) {
        out[size_t(i)].hg = glyphs[i];
        out[size_t(i)].pgdf = &carried;
        out[size_t(i)].ptl = {pos[i].x, pos[i].y};
    }
    return NVTTImageOut(pdev, ULONG(n), out.data(), pfo);
}

// Sets the symbol's clip rectangle unless the current one holds it, and
// covers what an earlier call printed of a continued symbol (erase).
void ClipAndErase(DEVDATA* pdev, const BarcodeState* st, BarPoint p, BarPoint o, BOOL rops, bool erase) {
    TAVLINSTATUS& ts = pdev->TavlinStatus;
    const BarRect c = NVBARClipRect(st, p, o);
    const RECTL& cur = ts.rclClip;
    if (!(cur.left <= c.left && cur.top <= c.top && cur.right >= c.right && cur.bottom >= c.bottom)) {
        const RECTL r{c.left, c.top, c.right, c.bottom};
        NVDoClipRect(pdev, &r);
    }
    if (!erase) return;
    if (rops) NVSetDrawObjectAndROP(&ts, &pdev->Chnl, 0xF0, 1);
    else NVSetBkMode(&ts, &pdev->Chnl, 2);
    if (ts.bTGX == 1) {
        NVPrintChnl(&pdev->Chnl, GS_ccE, 0, 255);
        ts.dwLightness = 255;
        ts.dwLightnessObject = 0;
    } else if (ts.dwObject != 0 || ts.dwObjectKind != 0 || ts.dwGray != 0) {
        ts.dwObject = ts.dwObjectKind = ts.dwGray = 0;
        NVPrintChnl(&pdev->Chnl, GS_spE, 0, 0, 0);
    }
    const BarRect w = NVBAREraseRect(st, p, o);
    NVPrintChnl(&pdev->Chnl, GS_dmG, 1);
    NVPrintChnl(&pdev->Chnl, GS_rG, w.left, w.top, w.right, w.bottom, 0);
}

// One valid run of typed glyphs as a symbol.
BOOL PrintSymbol(DEVDATA* pdev, BarcodeState* st, const GLYPHPOS& first, BarPoint origin, const ULONG* typed,
                 LONG m, FONTOBJ* pfo, BOOL rops, bool erase) {
    std::vector<ULONG> bars(NVBARListSize(m)), ocr(NVBARListSize(m));
    if (NVBARChange(st, typed, m, bars.data(), ocr.data(), m) <= 0) return FALSE;
    const LONG nb = st->lBarCount, no = st->lOcrCount;
    std::vector<WORD> bw(static_cast<size_t>(nb)), ow(static_cast<size_t>(no) + 1);
    NVBARCharWidths(st, bars.data(), ocr.data(), st->wCharWidth, bw.data(), ow.data());
    const LONG rows = NVBARCalHeight(st, bw.data());
    const BarPoint at{first.ptl.x, first.ptl.y};
    std::vector<BarPoint> pos(static_cast<size_t>(nb));
    for (LONG i = 0; i < nb; ++i) NVBARBarPos(st, at, pos.data(), bw.data(), i);
    if (!bSpaceBar) ClipAndErase(pdev, st, pos[0], origin, rops, erase);
    NVBARBarWidthOffset(pos.data(), st, bw.data(), bars.data());
    for (LONG r = 0; r < rows; ++r) {
        NVBARHeightControl(st, at, pos.data(), bars.data(), r);
        if (!bSpaceBar && !PrintGlyphs(pdev, first, origin, bars.data(), pos.data(), nb, pfo)) return FALSE;
    }
    BOOL ok = TRUE;
    if (no > 0) {
        std::vector<BarPoint> op(static_cast<size_t>(no));
        for (LONG j = 0; j < no; ++j) NVBAROCRBPos(st, at, pos[0], op.data(), ow.data(), ocr.data(), j);
        NVBAROCRBWidthOffset(op.data(), st, ow.data(), ocr.data());
        ok = PrintGlyphs(pdev, first, origin, ocr.data(), op.data(), no, pfo);
    }
    st->lBarCount = st->lOcrCount = 0;
    return ok;
}

}  // namespace

std::span<const DelvoString> NVBarcodeFaceStrings() { return kFaceNames; }

BOOL NVBARCheck(DEVDATA* pdev, ULONG cGlyphs, const GLYPHPOS* pgp, FONTOBJ* pfo, XFORMOBJ* pxo, BarcodeState* st,
                LONG* runs) {
    BarcodeSave& save = pdev->Barcode;
    save.BarContinue = 0;
    st->lStride = 1;
    const IFIMETRICS* pifi = FONTOBJ_pifi(pfo);
    if (!pifi || !pxo || cGlyphs == 0) return FALSE;
    const std::u16string family = NVBARFamilyName(pifi);
    if (family.compare(0, 5, u"Norva") != 0) return FALSE;

    POINTL v{0, pifi->fwdUnitsPerEm}, fx{};
    if (!XFORMOBJ_bApplyXform(pxo, XF_LTOFX, 1, &v, &fx)) return FALSE;
    const LONG em = (NVHypot(fx.x, fx.y) + 15) / 16;

    WORD face = 0;
    for (UINT id = 500; id <= 525 && !face; ++id) {
        WCHAR name[64];
        if (NVLoadComString(pdev->hModule, id, name, 64) <= 0) return FALSE;
        if (family == name) face = WORD(id);
    }
    if (!face || em <= 0 || em > 0xFFFF) return FALSE;
    const LONG xres = pdev->PrinterStatus.wXRes ? pdev->PrinterStatus.wXRes : 600;
    const LONG size = NVBARRound(em * 720, xres);
    if (size < kMinSize[face - 500] || (face == BAR_POSTAL && size > 115)) return FALSE;
    const LONG orient = NVGetOrientation(pxo);
    if (orient % 900 != 0) return FALSE;

    *st = BarcodeState{};
    st->wFace = face;
    st->lStride = 1;
    st->wEmHeight = WORD(em);
    st->lOrientation = orient;
    NVBARGlyphToChar(st);
    st->wCharWidth = WORD(face == BAR_POSTAL ? em : NVBARRound(em * kCharWidth[face - 500], 1024));

    std::vector<BarGlyph> g(cGlyphs);
    for (ULONG i = 0; i < cGlyphs; ++i) g[i] = {pgp[i].hg, pgp[i].ptl.x, pgp[i].ptl.y};
    NVBARContCheck(&save, st, g.data(), LONG(cGlyphs));
    bSpaceBar = (face == BAR_CODE128 && cGlyphs == 1 && pgp[0].hg == st->GlyphMap[' ']) ? 1 : 0;
    const LONG entries = NVBARSplitRuns(st, g.data(), LONG(cGlyphs), runs);
    for (LONG i = 0; i < entries; ++i)
        if (runs[i] > 0) return TRUE;
    return FALSE;
}

BOOL NVBARImageOut(DEVDATA* pdev, ULONG cGlyphs, const GLYPHPOS* pgp, FONTOBJ* pfo, XFORMOBJ*, BarcodeState* st,
                   LONG* runs, BOOL rops) {
    BarcodeSave& save = pdev->Barcode;
    if (cGlyphs == 0) return TRUE;
    // the recorded runs cover the batch: a 0 stands for one glyph
    LONG runCount = 0;
    for (ULONG covered = 0; covered < cGlyphs && runCount < LONG(cGlyphs); ++runCount)
        covered += runs[runCount] > 0 ? ULONG(runs[runCount]) : 1;

    const LONG saved = save.BarContinue ? save.BarSavedCount : 0;
    std::vector<BarGlyph> batch(cGlyphs), work(size_t(saved) + cGlyphs);
    std::vector<LONG> workRuns(size_t(runCount) + 1);
    for (ULONG i = 0; i < cGlyphs; ++i) batch[i] = {pgp[i].hg, pgp[i].ptl.x, pgp[i].ptl.y};
    const LONG workCount = NVBARMakeWorkList(&save, st, batch.data(), LONG(cGlyphs), runs, runCount, work.data(),
                                             workRuns.data());
    const LONG total = saved + LONG(cGlyphs);
    // the saved glyphs are drawn from the saved origin, the batch's from their own
    auto originAt = [&](LONG k) { return k < saved ? save.BarFirstOrigin : NVBARGlyphOrigin(pgp[k - saved], pfo); };
    // a glyph of the batch keeps its own record (and glyph definition); a
    // saved one is a copy of the batch's first
    auto record = [&](LONG k) {
        GLYPHPOS gp = pgp[k < saved ? 0 : k - saved];
        gp.hg = work[size_t(k)].hg;
        gp.ptl = {work[size_t(k)].x, work[size_t(k)].y};
        return gp;
    };

    LONG at = 0;
    for (LONG e = 0; e < workCount && at < total; ++e) {
        const LONG m = workRuns[size_t(e)] > 0 ? std::min(workRuns[size_t(e)], total - at) : 0;
        if (m == 0) {
            const GLYPHPOS gp = record(at);
            if (!NVTTImageOut(pdev, 1, &gp, pfo)) return FALSE;
            save.BarFirstPos = save.BarFirstOrigin = save.BarNextPos = BarPoint{0, 0};
            save.BarSavedCount = 0;
            ++at;
            continue;
        }
        std::vector<ULONG> typed(static_cast<size_t>(m));
        for (LONG i = 0; i < m; ++i) typed[size_t(i)] = work[size_t(at + i)].hg;
        save.BarDrawn = 1;
        const GLYPHPOS first = record(at);
        const BarPoint origin = originAt(at);
        if (NVBARCheckCount(st, m, typed.data()) == 1) {
            // only the run that holds the saved glyphs was printed before:
            // white under a later run would wipe what lies there
            const bool erase = save.BarContinue == 1 && saved > 0 && at == 0;
            if (!PrintSymbol(pdev, st, first, origin, typed.data(), m, pfo, rops, erase)) return FALSE;
        } else {
            std::vector<GLYPHPOS> plain(static_cast<size_t>(m));
            for (LONG i = 0; i < m; ++i) plain[size_t(i)] = record(at + i);
            if (!NVTTImageOut(pdev, ULONG(m), plain.data(), pfo)) return FALSE;
        }
        if (at + m == total) NVBARSetLastPos(&save, st, &work[size_t(at)], m, origin);
        at += m;
    }
    return TRUE;
}

int NVBARTextOut(DEVDATA* pdev, ULONG cGlyphs, const GLYPHPOS* pgp, FONTOBJ* pfo, XFORMOBJ* pxo, BOOL rops) {
    pdev->Barcode.BarDrawn = 0;
    std::vector<LONG> runs(cGlyphs ? cGlyphs : 1, 0);
    BarcodeState st{};
    if (!NVBARCheck(pdev, cGlyphs, pgp, pfo, pxo, &st, runs.data())) {
        pdev->Barcode.BarLastFace = 0;
        return -1;
    }
    const BOOL ok = NVBARImageOut(pdev, cGlyphs, pgp, pfo, pxo, &st, runs.data(), rops);
    pdev->Barcode.BarLastFace = st.wFace;
    return ok ? 1 : 0;
}
