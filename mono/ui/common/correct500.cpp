// The correction of a Devmode500: every field checked against the model,
// the paper list and the installed options, in a fixed order (later rules
// read what earlier ones settled); an invalid value takes the model
// default's, so the corrected record is always usable.
#include "mono/ui/common/monolib.h"

namespace {

// State every Check step shares. dm is the record being corrected, and d is the model default that
// NVCorrectDevmode loads and frees only after the last step. list and table come from the caller
// and may be null, so CheckCustomSizes and FindPaperByTableName test them before indexing.
struct Ctx {
    HMODULE module;
    const NVModelInfo500* m;
    Devmode500* dm;
    const Devmode500* d;     // the model default
    const DeviceProperty500* prop;
    NVPaperList500* list;
    const NVPaperTable500* table;
};

// Both bounds are inclusive: InRange(200, 50, 200) is true.
bool InRange(long v, long lo, long hi)
{
    return v >= lo && v <= hi;
}

// Any orientation other than landscape counts as portrait. By the time duplex and n-up are
// checked, NVCorrectDevmode has already limited dmOrientation to 1 or 2.
bool Portrait(const Devmode500* dm)
{
    return dm->pub.dmOrientation != DMORIENT_LANDSCAPE;
}

// A null property block counts as having no duplex unit, so CheckDuplex then forces simplex.
bool HasDuplexUnit(const DeviceProperty500* p)
{
    return p && (p->dpOptionFlags & NV500_PROP_DUPLEX);
}

// 0.1 mm of a user size in its unit (1 = 0.1 mm, else 0.01 inch).
LONG TenthMm(WORD unit, WORD v)
{
    // Unit 1 values are already in 0.1 mm and pass through unchanged. Any other unit is converted
    // by NVConvertMmInch.
    return unit == 1 ? LONG(v) : LONG(NVConvertMmInch(v, 0));
}

// A tray counts as offered when it appears in any row of the output-group list or the output-unit
// list. Rows vary in length: each row's count gives its number of values, and NVNextUnitRow500
// steps to the next row.
bool IsOutputBinOffered(const NVModelInfo500* m, WORD tray)
{
    const WORD lists[2] = {m->miOutGroups, m->miOutUnits};
    const WORD counts[2] = {m->miOutGroupCount, m->miOutUnitCount};
    for (int k = 0; k < 2; ++k) {
        const NVUnitRow500* r = NVModelList500<NVUnitRow500>(m, lists[k]);
        for (WORD i = 0; i < counts[k]; ++i, r = NVNextUnitRow500(r))
            for (WORD v = 0; v < r->count; ++v)
                if (NVUnitValues500(r)[v] == tray)
                    return true;
    }
    return false;
}

// A user size (unit, width, length) clamped to the model's range. The
// fields are read and written as values: a devmode may lie at any address.
struct UserSize {
    WORD unit, width, length;
};
UserSize ClampCustomSize(const NVModelInfo500* m, UserSize u)
{
    // An unknown unit becomes 1 before the limits are computed, so the limits are always in the
    // unit that is stored back.
    if (u.unit != 0 && u.unit != 1)
        u.unit = 1;
    // The range values are divided by the base resolution and scaled by 254 (0.1 mm per inch) or
    // 100 (0.01 inch per inch), rounding to nearest. With base 600 and a range value of 1200, unit
    // 1 gives (1200*254+300)/600 = 508 and unit 0 gives 200.
    const DWORD mul = u.unit == 1 ? 254 : 100;
    // A zero base resolution is read as 1, so the divisions below cannot divide by zero.
    const DWORD bx = m->miBaseResX ? m->miBaseResX : 1, by = m->miBaseResY ? m->miBaseResY : 1;
    const DWORD minW = (NVSizeRange500(m, 0) * mul + bx / 2) / bx, maxW = (NVSizeRange500(m, 2) * mul + bx / 2) / bx;
    const DWORD minL = (NVSizeRange500(m, 1) * mul + by / 2) / by, maxL = (NVSizeRange500(m, 3) * mul + by / 2) / by;
    // The minimum is applied before the maximum, so if a model's minimum exceeds its maximum, the
    // maximum wins.
    if (u.width < minW)
        u.width = WORD(minW);
    if (u.width > maxW)
        u.width = WORD(maxW);
    if (u.length < minL)
        u.length = WORD(minL);
    if (u.length > maxL)
        u.length = WORD(maxL);
    return u;
}

// Writes the size and an area inset by 50 on every side. For 2100 x 2970 the area runs from 50,50
// to 2050,2920. A null entry is skipped, so a lookup result can be passed straight in.
void WriteSizeEntry(NVPaperEntry500* e, LONG w, LONG l)
{
    if (!e)
        return;
    e->width = w, e->length = l;
    e->left = 50, e->top = 50, e->right = w - 50, e->bottom = l - 50;
}

NVPaperEntry500* EntryOf(NVPaperList500* list, WORD formIndex)
{
    // The entry belongs to the list, which the caller passes as non-const; the cast only undoes
    // the const of the lookup's return type.
    return const_cast<NVPaperEntry500*>(NVFindPaperEntry(list, formIndex));
}

// Clamps the document's user size and mirrors it into the list's last entry. The output user size
// is clamped only when fit-to-paper is on and the output paper is a user paper (256, or 1000 and
// above). This runs before CheckPaper, so the entry CheckPaper copies already holds the clamped
// size.
void CheckCustomSizes(Ctx& c)
{
    NVPrivate500& pv = c.dm->priv;
    const UserSize doc = ClampCustomSize(c.m, {pv.pvCustomUnit, pv.pvCustomWidth, pv.pvCustomLength});
    pv.pvCustomUnit = doc.unit, pv.pvCustomWidth = doc.width, pv.pvCustomLength = doc.length;
    if (c.list && c.list->count)
        WriteSizeEntry(&c.list->entries[c.list->count - 1], TenthMm(pv.pvCustomUnit, pv.pvCustomWidth),
                       TenthMm(pv.pvCustomUnit, pv.pvCustomLength));
    // pvOutputPaper is signed. The WORD cast makes the comparison with the user-paper base
    // unsigned.
    const WORD outPaper = WORD(pv.pvOutputPaper);
    if ((pv.pvLayoutFlags & NV500_LAYOUT_FIT) &&
        (outPaper == NV500_USER_PAPER || outPaper >= NV500_USER_PAPER_BASE)) {
        const UserSize out = ClampCustomSize(c.m, {pv.pvOutCustomUnit, pv.pvOutCustomWidth, pv.pvOutCustomLength});
        pv.pvOutCustomUnit = out.unit, pv.pvOutCustomWidth = out.width, pv.pvOutCustomLength = out.length;
        WriteSizeEntry(EntryOf(c.list, outPaper), TenthMm(pv.pvOutCustomUnit, pv.pvOutCustomWidth),
                       TenthMm(pv.pvOutCustomUnit, pv.pvOutCustomLength));
    }
}

// Returns the id of the first row whose display name equals name. It returns 0 when the table is
// null or empty or no row matches, and the last row is never compared. The display buffer holds 64
// characters plus a terminator that the zero fill keeps.
WORD FindPaperByTableName(const Ctx& c, LPCWSTR name)
{
    if (!c.table || !c.table->rowCount)
        return 0;
    const BOOL langMatch = NVIsUserLanguage(c.m->miLangId);
    const NVPaperTableRow500* rows = NVPaperTableRows500(c.table);
    for (DWORD i = 0; i + 1 < c.table->rowCount; ++i) {
        WCHAR display[65] = {};
        if (NVPaperDisplayName(c.module, c.table, WORD(rows[i].paperId), display, 64, langMatch) &&
            NVWStrCompare(display, name) == 0)
            return WORD(rows[i].paperId);
    }
    return 0;
}

// Order matters. The paper size is kept only if DM_PAPERSIZE is set and the list has it. A flagged
// form name then overrides it: the table name is tried first, then the list name, else the model
// default. Finally, the form name, width and length are rewritten from the list entry so they
// agree with dmPaperSize.
void CheckPaper(Ctx& c)
{
    DEVMODEW& pub = c.dm->pub;
    if (!((pub.dmFields & DM_PAPERSIZE) && NVIsPaperInList(WORD(pub.dmPaperSize), c.list, FALSE)))
        pub.dmPaperSize = SHORT(c.m->miDefPaper);
    if (pub.dmFields & DM_FORMNAME) {
        // dmFormName is 32 WCHARs (64 bytes). The 33rd zeroed element terminates the copy even
        // when the caller's name fills the field.
        WCHAR name[33] = {};
        NVCopyMem(name, pub.dmFormName, 64);
        WORD paper = FindPaperByTableName(c, name);
        if (!paper)
            paper = NVFindPaperByName(c.list, name);
        pub.dmPaperSize = SHORT(paper ? paper : c.m->miDefPaper);
    }
    if (const NVPaperEntry500* e = NVFindPaperEntry(c.list, WORD(pub.dmPaperSize))) {
        // The field is cleared first and only 62 bytes are copied, so the last WCHAR of dmFormName
        // stays zero.
        NVFillMem(pub.dmFormName, 0, sizeof pub.dmFormName);
        NVCopyMem(pub.dmFormName, e->name, 62);
        pub.dmPaperWidth = SHORT(e->width);
        pub.dmPaperLength = SHORT(e->length);
    }
}

// Only the first word of each row is compared, and rows are rowWords words wide. The PK list is
// read with 2-word rows and the media list with 5-word rows.
bool InWordRows(const NVModelInfo500* m, WORD list, WORD count, DWORD rowWords, WORD value)
{
    for (WORD i = 0; i < count; ++i)
        if (NVModelWord500(m, list, i * rowWords) == value)
            return true;
    return false;
}

// Each list word's low 4 bits are a shift on the base resolution; base 1200 with shift 1 offers
// 600. Only X is matched, and Y is then set with the same shift. A model with no list leaves both
// values untouched.
void CheckResolution(Ctx& c)
{
    NVPrivate500& pv = c.dm->priv;
    if (!c.m->miResCount)
        return;
    for (WORD i = 0; i < c.m->miResCount; ++i) {
        const WORD s = NVModelWord500(c.m, c.m->miResList, i) & 15;
        if ((c.m->miBaseResX >> s) == pv.pvResolutionX) {
            pv.pvResolutionX = SHORT(c.m->miBaseResX >> s);
            pv.pvResolutionY = SHORT(c.m->miBaseResY >> s);
            return;
        }
    }
    // No offered X matched, so the first listed shift is applied to both axes.
    const WORD s = NVModelWord500(c.m, c.m->miResList, 0) & 15;
    pv.pvResolutionX = pv.pvResolutionY = SHORT(c.m->miBaseResY >> s);
}

// The offset range holds four words: top min, top max, left min, left max. An out-of-range offset
// takes the default's value, and the SZ bit is dropped for models without that feature.
void CheckOffsets(Ctx& c)
{
    NVPrivate500& pv = c.dm->priv;
    if (!(c.m->miFlags84 & NV500_F84_SZ))
        pv.pvKwlFlags &= ~0x01;
    const SHORT topMin = SHORT(NVModelWord500(c.m, c.m->miOffsetRange, 0));
    const SHORT topMax = SHORT(NVModelWord500(c.m, c.m->miOffsetRange, 1));
    const SHORT leftMin = SHORT(NVModelWord500(c.m, c.m->miOffsetRange, 2));
    const SHORT leftMax = SHORT(NVModelWord500(c.m, c.m->miOffsetRange, 3));
    if (!InRange(pv.pvTopOffset, topMin, topMax))
        pv.pvTopOffset = c.d->priv.pvTopOffset;
    if (!InRange(pv.pvLeftOffset, leftMin, leftMax))
        pv.pvLeftOffset = c.d->priv.pvLeftOffset;
}

// Size in 0.1 mm of a paper: paper-list papers, the document's user size
// (256) or the output's user size (1000 and above). 0 when unknown.
void OutputSize(const Ctx& c, WORD paper, LONG* w, LONG* l)
{
    const NVPrivate500& pv = c.dm->priv;
    *w = *l = 0;
    if (paper == NV500_USER_PAPER) {
        *w = TenthMm(pv.pvCustomUnit, pv.pvCustomWidth);
        *l = TenthMm(pv.pvCustomUnit, pv.pvCustomLength);
    } else if (paper >= NV500_USER_PAPER_BASE) {
        *w = TenthMm(pv.pvOutCustomUnit, pv.pvOutCustomWidth);
        *l = TenthMm(pv.pvOutCustomUnit, pv.pvOutCustomLength);
    } else if (const NVPaperEntry500* e = NVFindPaperEntry(c.list, paper)) {
        *w = e->width, *l = e->length;
    }
}

// Percent of out over doc, truncated. 1480 over 2100 gives 70. A doc size of zero or less gives
// 100.
WORD Ratio(LONG out, LONG doc)
{
    return doc > 0 ? WORD(out * 100 / doc) : 100;
}

void CheckZoom(Ctx& c)
{
    DEVMODEW& pub = c.dm->pub;
    NVPrivate500& pv = c.dm->priv;
    // Fit-to-paper survives only when the output paper passes NVIsPaperInList. Otherwise the code
    // falls through to the reset at the end of the function.
    if ((pv.pvLayoutFlags & NV500_LAYOUT_FIT) && NVIsPaperInList(WORD(pv.pvOutputPaper), c.list, TRUE)) {
        // With manual zoom, only the average of the two axes is tested. If it falls outside
        // 50..200, both axes become the bound it crossed; if it is inside, both values stay as
        // they are.
        if (pv.pvLayoutFlags & NV500_LAYOUT_ZOOM) {
            const DWORD avg = (DWORD(pv.pvZoomX) + pv.pvZoomY) / 2;
            if (avg < 50)
                pv.pvZoomX = pv.pvZoomY = 50;
            else if (avg > 200)
                pv.pvZoomX = pv.pvZoomY = 200;
            return;
        }
        const WORD doc = WORD(pub.dmPaperSize), out = WORD(pv.pvOutputPaper);
        auto ordinary = [](WORD p) { return p != NV500_USER_PAPER && p < NV500_USER_PAPER_BASE; };
        LONG ow, ol;
        OutputSize(c, out, &ow, &ol);
        // When both papers are list papers, both sizes come from the list. Otherwise the document
        // side uses dmPaperWidth and dmPaperLength, which CheckPaper has just set from the entry.
        // A4 (2100 x 2970) to A5 (1480 x 2100) gives 70 and 70.
        if (ordinary(doc) && ordinary(out)) {
            LONG dw = 0, dl = 0;
            OutputSize(c, doc, &dw, &dl);
            pv.pvZoomX = Ratio(ow, dw);
            pv.pvZoomY = Ratio(ol, dl);
        } else {
            pv.pvZoomX = Ratio(ow, pub.dmPaperWidth);
            pv.pvZoomY = Ratio(ol, pub.dmPaperLength);
        }
        return;
    }
    // Without fit-to-paper, both layout bits are cleared, zoom is 100% and the output paper
    // follows the document paper.
    pv.pvLayoutFlags &= ~(NV500_LAYOUT_FIT | NV500_LAYOUT_ZOOM);
    pv.pvZoomX = pv.pvZoomY = 100;
    pv.pvOutputPaper = pub.dmPaperSize;
}

void CheckDuplex(Ctx& c)
{
    DEVMODEW& pub = c.dm->pub;
    NVPrivate500& pv = c.dm->priv;
    // Duplex is kept only with a duplex unit and a dmDuplex of 1..3. Otherwise DM_DUPLEX is
    // cleared and dmDuplex becomes DMDUP_SIMPLEX.
    if (!HasDuplexUnit(c.prop)) {
        pub.dmFields &= ~DM_DUPLEX;
        pub.dmDuplex = DMDUP_SIMPLEX;
    } else if (InRange(pub.dmDuplex, 1, 3)) {
        pub.dmFields |= DM_DUPLEX;
    } else {
        pub.dmFields &= ~DM_DUPLEX;
        pub.dmDuplex = DMDUP_SIMPLEX;
    }
    if (pub.dmDuplex != DMDUP_SIMPLEX) {
        pv.pvLayoutFlags |= NV500_LAYOUT_DUPLEX;
        const bool portrait = Portrait(c.dm);
        if (pv.pvBindingSide > 2)
            pv.pvBindingSide = portrait ? 0 : 1;
        // A binding margin above the model maximum is reset to 0, not to the default's value.
        if (pv.pvBindMarginFront > c.m->miMaxBindMargin)
            pv.pvBindMarginFront = 0;
        if (pv.pvBindMarginBack > c.m->miMaxBindMargin)
            pv.pvBindMarginBack = 0;
        // Long edge means vertical duplex in portrait or horizontal duplex in landscape. A long
        // edge turns binding side 1 into 0, a short edge turns 0 into 1, and side 2 is left alone.
        // For example, landscape with DMDUP_VERTICAL is a short edge, so side 0 becomes 1.
        const bool longEdge = (portrait && pub.dmDuplex == DMDUP_VERTICAL) || (!portrait && pub.dmDuplex == DMDUP_HORIZONTAL);
        if (longEdge && pv.pvBindingSide == 1)
            pv.pvBindingSide = 0;
        else if (!longEdge && pv.pvBindingSide == 0)
            pv.pvBindingSide = 1;
        return;
    }
    // Simplex clears the duplex layout bit and BIT5.
    pv.pvLayoutFlags &= ~(NV500_LAYOUT_DUPLEX | NV500_LAYOUT_BIT5);
}

// Runs after CheckDuplex because code 2 depends on the NV500_LAYOUT_DUPLEX bit settled there.
// Graphics mode 0 forbids n-up, and without n-up the frame bit is cleared too.
void CheckNup(Ctx& c)
{
    NVPrivate500& pv = c.dm->priv;
    const bool portrait = Portrait(c.dm);
    if (pv.pvGraphicsMode == 0)
        pv.pvLayoutFlags &= ~NV500_LAYOUT_NUP;
    if (!(pv.pvLayoutFlags & NV500_LAYOUT_NUP)) {
        pv.pvLayoutFlags &= ~NV500_LAYOUT_FRAME;
        return;
    }
    WORD order = pv.pvNupOrder;   // a value: the devmode may lie at any address
    // Code 1 allows orders 4..6, with 4 and 5 for portrait only and 6 for landscape only; portrait
    // with order 9 becomes 4. Code 3 allows 0..3.
    if (pv.pvNupCode == 1) {
        if (!InRange(order, 4, 6))
            order = portrait ? 4 : 6;
        if (portrait && order == 6)
            order = 4;
        if (!portrait && (order == 4 || order == 5))
            order = 6;
    } else if (pv.pvNupCode == 3) {
        if (order >= 4)
            order = 0;
    } else if (pv.pvNupCode == 2 && (pv.pvLayoutFlags & NV500_LAYOUT_DUPLEX)) {
        if (!InRange(order, 4, 6)) {
            order = portrait ? 4 : 6;
            pv.pvNupBinding = portrait ? 1 : 2;
        } else if (portrait) {
            if (order == 6)
                order = 4;
            if (pv.pvNupBinding > 1)
                pv.pvNupBinding = 1;
        } else {
            if (order == 4 || order == 5)
                order = 6;
            if (pv.pvNupBinding < 2)
                pv.pvNupBinding = 2;
        }
    } else {
        pv.pvLayoutFlags &= ~(NV500_LAYOUT_NUP | NV500_LAYOUT_FRAME);
    }
    // The order is written back once, from the local copy.
    pv.pvNupOrder = order;
}

void CheckCollate(Ctx& c)
{
    NVPrivate500& pv = c.dm->priv;
    // The request comes from dmCollate when the model flag says so, otherwise from the poster
    // collate bit. It is granted only when a property block shows a hard disk, or at least the
    // model's nonzero memory need.
    const bool requested = (c.m->miFlags85 & NV500_F85_COLLATE_DM) ? c.dm->pub.dmCollate == DMCOLLATE_TRUE
                                                                    : (pv.pvPosterFlags & NV500_POSTER_COLLATE) != 0;
    const bool holds = c.prop && ((c.prop->dpOptionFlags & NV500_PROP_HARDDISK) ||
                                  (c.m->miCollateMemory && c.prop->dpMemory >= c.m->miCollateMemory));
    if (requested && holds)
        pv.pvLayoutFlags |= NV500_LAYOUT_COLLATE;
    else
        pv.pvLayoutFlags &= ~NV500_LAYOUT_COLLATE;
}

// With the stamp off, only stamp-first is cleared. A text stamp with an unavailable font, or a
// stamp whose string starts with a zero byte, turns both stamp bits off. Other fields that are out
// of range each take the default's value.
void CheckStamp(Ctx& c)
{
    NVPrivate500& pv = c.dm->priv;
    NVStampMark500& s = pv.pvStamp;
    const NVStampMark500& d = c.d->priv.pvStamp;
    if (!(pv.pvLayoutFlags & NV500_LAYOUT_STAMP)) {
        pv.pvLayoutFlags &= ~NV500_LAYOUT_STAMP_FIRST;
        return;
    }
    if (s.wStampKind > 1)
        s.wStampKind = d.wStampKind;
    if ((s.wStampKind == 1 && !NVIsStampFontAvailable(c.module, c.m, c.prop, s.wFontID)) || !s.szStampString[0]) {
        pv.pvLayoutFlags &= ~(NV500_LAYOUT_STAMP | NV500_LAYOUT_STAMP_FIRST);
        return;
    }
    if (s.crStampColor > 0xFFFFFF)
        s.crStampColor = d.crStampColor;
    if (s.wDensity > 100)
        s.wDensity = d.wDensity;
    if (s.wLocation > 4)
        s.wLocation = d.wLocation;
    if (!InRange(s.sAngle, -180, 180))
        s.sAngle = d.sAngle;
    if (s.wStampSize > 100)
        s.wStampSize = d.wStampSize;
    if (!InRange(s.sOffsetX, -50, 50))
        s.sOffsetX = d.sOffsetX;
    if (!InRange(s.sOffsetY, -50, 50))
        s.sOffsetY = d.sOffsetY;
}

// Mode words for the text, graphics and image blocks of each preset. It is indexed by
// pvAdjustPreset, which CheckColor limits to 0..4 before use. Row 4 is what matching 2 and colour
// at defaults select.
const SHORT kPresetModes[5][3] = {{2, 2, 2}, {4, 4, 4}, {3, 3, 3}, {4, 3, 3}, {4, 4, 3}};

NVColorBlock500* Blocks(NVPrivate500& pv, int i)
{
    // Index 0 is the text block, 1 the graphics block, and any other index the image block.
    return i == 0 ? &pv.pvAdjustText : i == 1 ? &pv.pvAdjustGraphics : &pv.pvAdjustImage;
}

void CheckColor(Ctx& c)
{
    DEVMODEW& pub = c.dm->pub;
    NVPrivate500& pv = c.dm->priv;
    NVPrivate500& d = const_cast<NVPrivate500&>(c.d->priv);
    pv.pvColorCopy = WORD(pub.dmColor);
    // Copied after CheckResolution, so the halftone pair carries the corrected dpi. SetRenderKind
    // may overwrite both.
    pv.pvHtResolutionX = WORD(pv.pvResolutionX);
    pv.pvHtResolutionY = WORD(pv.pvResolutionY);
    if (pv.pvGraphicsMode != 0 && pv.pvGraphicsMode != 2 && pv.pvGraphicsMode != 3)
        pv.pvGraphicsMode = d.pvGraphicsMode;
    if (!InRange(pv.pvHalftone, 1, 4))
        pv.pvHalftone = d.pvHalftone;
    if (!InRange(pv.pvScreenTable, 1, 5))
        pv.pvScreenTable = d.pvScreenTable;
    if (!InRange(pv.pvColorMatching, 1, 4))
        pv.pvColorMatching = d.pvColorMatching;
    if (pv.pvAdjustPreset > 4)
        pv.pvAdjustPreset = d.pvAdjustPreset;
    for (int b = 0; b < 3; ++b) {
        NVColorBlock500* blk = Blocks(pv, b);
        const NVColorBlock500* def = Blocks(d, b);
        for (int k = 0; k < 6; ++k)
            if (!InRange(blk->adjust[k], -25, 25))
                blk->adjust[k] = def->adjust[k];
        if (blk->level != 1 && blk->level != 2)
            blk->level = def->level;
        if (!InRange(blk->mode, 2, 4))
            blk->mode = def->mode;
    }
    // Matching 2 forces preset 4, and matching 3 or 4 forces preset 1. Under any matching other
    // than 1, all adjustments are zeroed. The block modes are then rewritten from the preset
    // table.
    const WORD matching = pv.pvColorMatching;
    if (matching == 2) {
        pv.pvAdjustPreset = 4;
        if (pv.pvImageParam1 > 2)
            pv.pvImageParam1 = d.pvImageParam1;
    }
    // Matching 3 sets these four fields and ICM method 2 (system). Any other matching clears them
    // and sets method 1 (none).
    const DWORD icm = DM_ICMMETHOD | DM_ICMINTENT | DM_MEDIATYPE | DM_DITHERTYPE;
    if (matching == 3) {
        pub.dmFields |= icm;
        pub.dmICMMethod = 2;
    } else {
        pub.dmFields &= ~icm;
        pub.dmICMMethod = 1;
    }
    if (matching == 3 || matching == 4)
        pv.pvAdjustPreset = 1;
    if (matching != 1)
        for (int b = 0; b < 3; ++b)
            for (int k = 0; k < 6; ++k)
                Blocks(pv, b)->adjust[k] = 0;
    for (int b = 0; b < 3; ++b)
        Blocks(pv, b)->mode = kPresetModes[pv.pvAdjustPreset][b];
    // Models without a feature bit have the matching image flag cleared. High speed, in contrast,
    // is set when the model lacks bit 3.
    if (!(c.m->miFlags85 & NV500_F85_BIT3))
        pv.pvImageFlags |= NV500_IMG_HISPEED;
    if (!(c.m->miFlags84 & NV500_F84_RI))
        pv.pvImageFlags &= ~NV500_IMG_ZENTRIM;
    if (!(c.m->miFlags84 & NV500_F84_SN))
        pv.pvImageFlags &= ~NV500_IMG_TONER_SAVE;
    // Image mode is now 0..2, and SetRenderKind relies on that.
    if (pv.pvImageMode > 2)
        pv.pvImageMode = 0;
    // Matching 4 always gives profile 22. Models with the profile flag keep 15, 18 or 22 under
    // matching 1 (else the default's value) and get 18 otherwise. Models without the flag always
    // get 15.
    if (matching == 4)
        pv.pvColorProfile = 22;
    else if (c.m->miFlags81 & NV500_F81_COLOR_PROFILE) {
        if (matching == 1) {
            if (pv.pvColorProfile != 15 && pv.pvColorProfile != 18 && pv.pvColorProfile != 22)
                pv.pvColorProfile = d.pvColorProfile;
        } else {
            pv.pvColorProfile = 18;
        }
    } else {
        pv.pvColorProfile = 15;
    }
}

bool IsNetworkPrinterWithServer(HANDLE printer)
{
    DWORD needed = 0;
    // The size query must fail with ERROR_INSUFFICIENT_BUFFER and report a nonzero size; any other
    // outcome returns false. The result is true only for a non-empty server name together with the
    // network attribute.
    if (GetPrinterW(printer, 2, nullptr, 0, &needed) || GetLastError() != ERROR_INSUFFICIENT_BUFFER || !needed)
        return false;
    PRINTER_INFO_2W* info = (PRINTER_INFO_2W*)NVAllocMem(needed);
    bool yes = false;
    if (info && GetPrinterW(printer, 2, (LPBYTE)info, needed, &needed))
        yes = info->pServerName && info->pServerName[0] && (info->Attributes & PRINTER_ATTRIBUTE_NETWORK);
    NVFreeMem(info);
    return yes;
}

// Runs last, because it reads the corrected graphics mode, image mode, stamp bits and job mode,
// and may override the resolution and preset set earlier.
void SetRenderKind(Ctx& c, HANDLE printer)
{
    DEVMODEW& pub = c.dm->pub;
    NVPrivate500& pv = c.dm->priv;
    if (pub.dmColor == DMCOLOR_COLOR) {
        if (pv.pvColorCustom == 1) {
            // With user colour settings, graphics mode 0 gives an image page (kind 0, code 21),
            // mode 3 gives kind 3 and keeps the code, and any other mode gives a journal (kind 2,
            // code 30).
            if (pv.pvGraphicsMode == 0) {
                pv.pvRenderKind = 0, pv.pvRenderCode = 21, pv.pvRenderOption = 0;
            } else if (pv.pvGraphicsMode == 3) {
                pv.pvRenderKind = 3;
            } else {
                pv.pvRenderKind = 2, pv.pvRenderCode = 30;
            }
            const bool kwl1 = (pv.pvKwlFlags & 0x02) != 0;
            // The render option survives only when KWL bit 1 is set and the image mode is 2. With
            // the bit set, image mode 1 also resets the job mode to normal.
            if (!(kwl1 && pv.pvImageMode != 0 && pv.pvImageMode != 1))
                pv.pvRenderOption = 0;
            if (kwl1 && pv.pvImageMode == 1)
                pv.pvJobMode = 0;
        } else {
            // Colour at defaults: a journal with preset 4, and 600 or 300 dpi on both the
            // resolution and halftone pairs, chosen by pvColorFine.
            pv.pvRenderKind = 2, pv.pvRenderCode = 30, pv.pvImageMode = 1, pv.pvRenderOption = 0;
            pv.pvAdjustPreset = 4;
            for (int b = 0; b < 3; ++b)
                Blocks(pv, b)->mode = kPresetModes[4][b];
            const SHORT res = pv.pvColorFine == 1 ? 600 : 300;
            pv.pvResolutionX = pv.pvResolutionY = res;
            pv.pvHtResolutionX = pv.pvHtResolutionY = WORD(res);
        }
        if (pv.pvPkValue == 4)
            for (int b = 0; b < 3; ++b)
                Blocks(pv, b)->level = 1;
    } else {
        pv.pvRenderKind = pv.pvGraphicsMode != 0 ? 2 : 0;
    }
    // The model flag forces a journal whatever was chosen above.
    if (c.m->miFlags79 & NV500_F79_JOURNAL_ALWAYS)
        pv.pvRenderKind = 2;
    // An image page drops n-up, both stamp bits and centring, and returns the job mode to normal.
    if (pv.pvRenderKind == 0) {
        pv.pvLayoutFlags &= ~(NV500_LAYOUT_NUP | NV500_LAYOUT_STAMP | NV500_LAYOUT_STAMP_FIRST | NV500_LAYOUT_CENTRE);
        pv.pvJobMode = 0;
    }
    // The local bit is recomputed on every call. The printer is queried only when a stamp not
    // taken from the resource module, or a non-normal job mode, needs it.
    pv.pvPosterFlags &= ~NV500_POSTER_LOCAL;
    const bool needsLocal = ((pv.pvLayoutFlags & NV500_LAYOUT_STAMP) && !(pv.pvStamp.wStampAttr & NV500_STAMP_RESOURCE)) ||
                            pv.pvJobMode != 0;
    if (needsLocal && IsNetworkPrinterWithServer(printer))
        pv.pvPosterFlags |= NV500_POSTER_LOCAL;
}

} // namespace

// Searches the model's font directories first, then up to five card ids from the property block,
// skipping zero ids. A null model gives FALSE, and a null prop limits the search to the model's
// directories.
BOOL NVIsStampFontAvailable(HMODULE module, const NVModelInfo500* model, const DeviceProperty500* prop, WORD fontId)
{
    if (!model)
        return FALSE;
    auto inDirectory = [&](WORD dirId) {
        WORD n = 0;
        const NVFontDirEntry500* e = NVFontDirectory500(module, dirId, &n);
        for (WORD i = 0; i < n; ++i)
            if (e[i].fontId == fontId)
                return true;
        return false;
    };
    for (WORD i = 0; i < model->miFontDirCount; ++i)
        if (inDirectory(NVModelWord500(model, model->miFontDirList, i)))
            return TRUE;
    if (prop) {
        const WORD cards = prop->dpCardCountA < 5 ? prop->dpCardCountA : 5;
        for (WORD i = 0; i < cards; ++i)
            if (prop->dpCardIdsA[i] && inDirectory(prop->dpCardIdsA[i]))
                return TRUE;
    }
    return FALSE;
}

void NVCorrectDevmode(HMODULE module, const NVModelInfo500* model, Devmode500* dm, const DeviceProperty500* prop,
                      HANDLE printer, NVPaperList500* list, const NVPaperTable500* table)
{
    // On a null argument, or a failed allocation or default load, dm is left exactly as passed.
    if (!model || !dm)
        return;
    Devmode500* def = (Devmode500*)NVAllocMem(sizeof(Devmode500));
    if (!def)
        return;
    if (!NVLoadDefDevmode(module, model->miModelId, def)) {
        NVFreeMem(def);
        return;
    }
    Ctx c{module, model, dm, def, prop, list, table};
    DEVMODEW& pub = dm->pub;
    NVPrivate500& pv = dm->priv;
    const DEVMODEW& d = def->pub;
    // Read once, so bits changed by later steps do not affect these tests. A public field whose
    // bit is clear takes the default's value even when that value is valid.
    const DWORD f = pub.dmFields;
    if (!((f & DM_ORIENTATION) && InRange(pub.dmOrientation, 1, 2)))
        pub.dmOrientation = d.dmOrientation;
    if (!((f & DM_COPIES) && InRange(pub.dmCopies, 1, model->miMaxCopies)))
        pub.dmCopies = d.dmCopies;
    if (!((f & DM_COLOR) && InRange(pub.dmColor, 1, 2)))
        pub.dmColor = d.dmColor;
    if (!((f & DM_COLLATE) && InRange(pub.dmCollate, 0, 1)))
        pub.dmCollate = d.dmCollate;
    if (!((f & DM_SCALE) && InRange(pub.dmScale, 50, 200)))
        pub.dmScale = d.dmScale;
    if (!((f & DM_DEFAULTSOURCE) && NVIsSourceAvailable(model, WORD(pub.dmDefaultSource), prop)))
        pub.dmDefaultSource = SHORT(model->miDefSource);
    if (!IsOutputBinOffered(model, pv.pvOutputBin))
        pv.pvOutputBin = model->miDefOutputBin;
    // Sizes are clamped before the paper is chosen, and the paper before resolution, zoom, duplex
    // and n-up, because each of these steps reads what the previous ones settled.
    CheckCustomSizes(c);
    CheckPaper(c);
    if (!InWordRows(model, model->miPkList, model->miPkCount, 2, pv.pvPkValue))
        pv.pvPkValue = def->priv.pvPkValue;
    if (!InWordRows(model, model->miMediaList, model->miMediaCount, 5, pv.pvMediaType))
        pv.pvMediaType = def->priv.pvMediaType;
    if (pv.pvColorCustom > 1)
        pv.pvColorCustom = def->priv.pvColorCustom;
    if (pv.pvColorFine > 1)
        pv.pvColorFine = def->priv.pvColorFine;
    CheckResolution(c);
    CheckOffsets(c);
    CheckZoom(c);
    CheckDuplex(c);
    CheckNup(c);
    // BIT11 forbids stamp-first before CheckStamp runs, and CheckStamp may clear it again.
    if (pv.pvLayoutFlags & NV500_LAYOUT_BIT11)
        pv.pvLayoutFlags &= ~NV500_LAYOUT_STAMP_FIRST;
    CheckCollate(c);
    if (pv.pvJobMode > 3)
        pv.pvJobMode = def->priv.pvJobMode;
    // The form-replace value is checked only when creating a form (job mode 2).
    if (pv.pvJobMode == 2 && pv.pvFormReplace > 1)
        pv.pvFormReplace = def->priv.pvFormReplace;
    // Bits 1 and 2 are always set; bit 2 is then cleared again when creating a form.
    pv.pvFormFlags |= 6;
    if (pv.pvJobMode == 2)
        pv.pvFormFlags &= ~4;
    CheckStamp(c);
    CheckColor(c);
    SetRenderKind(c, printer);
    // The default is freed only after the last step, since c.d points into it.
    NVFreeMem(def);
}
