// Font objects (device faces and TrueType files rendered by FreeType) and
// string objects of the graphics engine.
#include "fontobj.h"
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H
#include <atomic>
#include <cmath>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>
#include "barcodefaces.h"

namespace {

// Source of each font object's iUniq. It starts at 1 and is atomic, so objects created
// concurrently get distinct values.
std::atomic<ULONG> g_uniq{1};

// One FreeType library with its mutex. Opening and closing faces, sizing and loading glyphs run
// under this lock. If FT_Init_FreeType fails, lib stays null and font creation from a file returns
// null.
struct FtLib {
    FT_Library lib = nullptr;
    std::mutex lock;
    FtLib() { FT_Init_FreeType(&lib); }
    ~FtLib() {
        if (lib) FT_Done_FreeType(lib);
    }
};
FtLib& Ft() {
    static FtLib* ft = new FtLib;  // outlives static destruction of users
    return *ft;
}

// Unique id per font file, so that the same file realized twice shares it.
ULONG FileUniq(const std::string& path) {
    static std::mutex lock;
    static std::map<std::string, ULONG> ids;
    std::lock_guard<std::mutex> hold(lock);
    // The id is the map's size at insertion: the first path gets 1 and the second gets 2. A path
    // seen before keeps its id, and barcode faces draw from the same numbering.
    auto [it, added] = ids.emplace(path, 0);
    if (added) it->second = ULONG(ids.size());
    return it->second;
}

// The engine hands out &fo and Of casts it back, so fo must stay at the start of the struct.
struct EFont {
    FONTOBJ fo{};  // first: the driver sees only this
    // An IFIMETRICS record followed by its name strings, cjThis bytes long; empty when neither the
    // caller nor a file supplied metrics.
    std::vector<BYTE> ifi;
    XFORM xf{};
    XFORMOBJ* pxo = nullptr;
    FT_Face face = nullptr;
    // Pixels per em; zero makes SetUp fail, so no file glyph can then be loaded.
    ULONG em = 0;
    std::map<HGLYPH, std::vector<BYTE>> bits;  // GLYPHBITS blocks, kept for the object's life
    // A single GLYPHDATA that FONTOBJ_cGetGlyphs refills and returns on each call, so a pointer
    // from one call is overwritten by the next.
    GLYPHDATA gd{};
    int barFace = -1;  // a barcode face (barcodefaces.cpp) instead of a file
    bool sized = false;  // the face is set to em and xf (its own face: they never change)
};

EFont* Of(FONTOBJ* pfo) { return reinterpret_cast<EFont*>(pfo); }

// Engine metrics of a TrueType file, in its own design units.
std::vector<BYTE> IfiOfFace(FT_Face face) {
    // Widens each byte to one UTF-16 unit; a null name gives an empty string.
    auto wide = [](const char* s) {
        std::u16string w;
        for (; s && *s; ++s) w.push_back(char16_t(BYTE(*s)));
        return w;
    };
    IFIMETRICS m{};
    const bool bold = face->style_flags & FT_STYLE_FLAG_BOLD, italic = face->style_flags & FT_STYLE_FLAG_ITALIC;
    m.jWinPitchAndFamily = FT_IS_FIXED_WIDTH(face) ? 0x01 : 0x02;
    m.usWinWeight = bold ? 700 : 400;
    // Regular is set only when the face is neither bold nor italic.
    m.fsSelection = USHORT((italic ? FM_SEL_ITALIC : 0) | (bold ? FM_SEL_BOLD : 0) | (!bold && !italic ? FM_SEL_REGULAR : 0));
    m.fwdUnitsPerEm = FWORD(face->units_per_EM);
    m.fwdLowestPPEm = 1;
    TT_OS2* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    m.fwdWinAscender = FWORD(os2 ? os2->usWinAscent : face->ascender);
    // The OS/2 descent is positive, while FreeType's descender is negative, so the fallback
    // negates it.
    m.fwdWinDescender = FWORD(os2 ? os2->usWinDescent : -face->descender);
    m.fwdMacAscender = FWORD(face->ascender);
    m.fwdMacDescender = FWORD(face->descender);
    // The descender is negative, so this is height minus ascent minus descent: height 1200,
    // ascender 900 and descender -200 give a gap of 100.
    m.fwdMacLineGap = FWORD(face->height - face->ascender + face->descender);
    m.fwdAveCharWidth = FWORD(os2 ? os2->xAvgCharWidth : face->max_advance_width / 2);
    m.fwdMaxCharInc = FWORD(face->max_advance_width);
    m.fwdUnderscoreSize = FWORD(face->underline_thickness);
    m.fwdUnderscorePosition = FWORD(face->underline_position);
    m.fwdStrikeoutSize = FWORD(os2 ? os2->yStrikeoutSize : face->underline_thickness);
    m.fwdStrikeoutPosition = FWORD(os2 ? os2->yStrikeoutPosition : face->ascender / 3);
    return delvo_font::IfiRecord(m, wide(face->family_name), wide(face->style_name));
}

}  // namespace

// The record starts with the IFIMETRICS struct, zero-filled at first. Null-terminated
// little-endian UTF-16 names are appended after it, and each dpwsz field holds its string's byte
// offset from the start. Face and unique name share the string "family style". The total is padded
// to a multiple of 4 and stored in cjThis.
std::vector<BYTE> delvo_font::IfiRecord(IFIMETRICS m, const std::u16string& family, const std::u16string& style) {
    std::vector<BYTE> b(sizeof(IFIMETRICS), 0);
    auto put = [&b](const std::u16string& s) {
        // The offset is taken before appending: with family "Ab", the family sits at
        // sizeof(IFIMETRICS) and takes 6 bytes.
        const LONG at = LONG(b.size());
        for (char16_t c : s) {
            b.push_back(BYTE(c));
            b.push_back(BYTE(c >> 8));
        }
        b.push_back(0);
        b.push_back(0);
        return at;
    };
    m.dpwszFamilyName = put(family);
    m.dpwszStyleName = put(style);
    m.dpwszFaceName = m.dpwszUniqueName = put(family + u" " + style);
    while (b.size() % 4) b.push_back(0);
    m.cjThis = ULONG(b.size());
    // These character ranges and defaults replace whatever the caller's metrics held.
    m.chFirstChar = 0x20;
    m.chLastChar = 0xFF;
    m.chDefaultChar = 0x2E;
    m.chBreakChar = 0x20;
    m.wcFirstChar = 0x20;
    m.wcLastChar = 0xFFFF;
    m.wcDefaultChar = 0x2E;
    m.wcBreakChar = 0x20;
    m.ptlBaseline = {1, 0};
    m.ptlAspect = {300, 300};
    m.ptlCaret = {0, 1};
    // Copied last so that the header carries the offsets and cjThis computed above.
    std::memcpy(b.data(), &m, sizeof m);
    return b;
}

// The transform defaults to identity. A path opens a FreeType face, and failure frees the object
// and returns null. Caller metrics are used only when their cjThis covers the whole struct;
// otherwise they are derived from the face. cxMax scales the widest advance to pixels: 2000 units
// at em 60 with 2048 units per em gives 58 after integer truncation.
WINBASEAPI FONTOBJ* WINAPI DelvoEngCreateFontObj(ULONG flFontType, ULONG iFace, const IFIMETRICS* pifi,
                                                 const XFORM* pxf, LPCSTR ttfPath, ULONG emPixels) {
    auto* f = new EFont;
    f->xf = pxf ? *pxf : XFORM{1, 0, 0, 1, 0, 0};
    f->em = emPixels;
    if (ttfPath) {
        std::lock_guard<std::mutex> hold(Ft().lock);
        if (!Ft().lib || FT_New_Face(Ft().lib, ttfPath, 0, &f->face)) {
            delete f;
            return nullptr;
        }
        // Selects the Unicode map, so DelvoEngGlyphOfChar maps UTF-16 units to glyph indices.
        FT_Select_Charmap(f->face, FT_ENCODING_UNICODE);
        f->fo.iTTUniq = FileUniq(ttfPath);
    }
    if (pifi && pifi->cjThis >= sizeof(IFIMETRICS))
        f->ifi.assign(reinterpret_cast<const BYTE*>(pifi), reinterpret_cast<const BYTE*>(pifi) + pifi->cjThis);
    else if (f->face)
        f->ifi = IfiOfFace(f->face);
    f->pxo = EngCreateXform(&f->xf);
    f->fo.iUniq = g_uniq++;
    f->fo.iFace = iFace;
    f->fo.flFontType = flFontType;
    f->fo.sizLogResPpi = {600, 600};
    f->fo.ulStyleSize = emPixels;
    if (!f->ifi.empty()) {
        const auto* m = reinterpret_cast<const IFIMETRICS*>(f->ifi.data());
        if (m->fwdUnitsPerEm) f->fo.cxMax = ULONG(LONG(m->fwdMaxCharInc) * LONG(emPixels) / m->fwdUnitsPerEm);
    }
    return &f->fo;
}

// The glyph blocks are owned by the object, so every pointer handed out by FONTOBJ_cGetGlyphs
// becomes invalid here.
WINBASEAPI void WINAPI DelvoEngDeleteFontObj(FONTOBJ* pfo) {
    if (!pfo) return;
    EFont* f = Of(pfo);
    if (f->pxo) EngDeleteXform(f->pxo);
    if (f->face) {
        std::lock_guard<std::mutex> hold(Ft().lock);
        FT_Done_Face(f->face);
    }
    delete f;
}

WINBASEAPI IFIMETRICS* WINAPI FONTOBJ_pifi(FONTOBJ* pfo) {
    // Null for a font without metrics; otherwise a pointer into the object that lives as long as
    // the object does.
    if (!pfo || Of(pfo)->ifi.empty()) return nullptr;
    return reinterpret_cast<IFIMETRICS*>(Of(pfo)->ifi.data());
}

WINBASEAPI XFORMOBJ* WINAPI FONTOBJ_pxoGetXform(FONTOBJ* pfo) { return pfo ? Of(pfo)->pxo : nullptr; }

namespace {

// Sizes the face at the object's height and rotation; caller holds the lock.
bool SetUp(EFont* f) {
    // Objects without a file face, such as barcode faces, always fail here, so callers must route
    // them elsewhere first.
    if (!f->face || !f->em) return false;
    // Sizing runs the font's own size program: once per object.
    if (f->sized) return true;
    if (FT_Set_Pixel_Sizes(f->face, 0, f->em)) return false;
    // the transform's rotation (device y points down, FreeType's up)
    const double len = std::hypot(f->xf.eM11, f->xf.eM12);
    FT_Matrix m{0x10000, 0, 0, 0x10000};
    if (len > 0) {
        const double c = f->xf.eM11 / len, s = -f->xf.eM12 / len;
        m = {FT_Fixed(std::lround(c * 65536)), FT_Fixed(std::lround(-s * 65536)), FT_Fixed(std::lround(s * 65536)),
             FT_Fixed(std::lround(c * 65536))};
    }
    FT_Set_Transform(f->face, &m, nullptr);
    f->sized = true;
    return true;
}

// Quarter turn of a barcode face's transform (0, 900, 1800, 2700).
LONG BarQuadrant(const XFORM& xf) {
    // The angle is in tenths of a degree, rounded to the nearest quarter turn. eM11 = 0 with eM12
    // = -1 gives 900; eM12 = 1 gives -900, which wraps to 2700.
    const double a = std::atan2(-double(xf.eM12), double(xf.eM11)) * 1800 / 3.14159265358979323846;
    LONG q = std::lround(a / 900) * 900;
    return q < 0 ? q + 3600 : q % 3600;
}

}  // namespace

// Returns null for an unknown face name or a zero em. The transform is the rotation scaled by em
// over the face's design units. The object has no file face, so its glyphs, advances and glyph
// indices come from delvo_bar.
WINBASEAPI FONTOBJ* WINAPI DelvoEngCreateBarcodeFontObj(LPCWSTR faceName, const XFORM* pxf, ULONG emPixels) {
    const int face = delvo_bar::FaceOf(faceName);
    if (face < 0 || emPixels == 0) return nullptr;
    // the rotation of pxf at em pixels per em of design units
    double c = 1, s = 0;
    if (pxf && std::hypot(pxf->eM11, pxf->eM12) > 0) {
        const double len = std::hypot(pxf->eM11, pxf->eM12);
        c = pxf->eM11 / len;
        s = pxf->eM12 / len;
    }
    const double k = double(emPixels) / delvo_bar::kUnitsPerEm;
    const XFORM xf{FLOAT(c * k), FLOAT(s * k), FLOAT(-s * k), FLOAT(c * k), 0, 0};
    const std::vector<BYTE> ifi = delvo_bar::Metrics(face);
    FONTOBJ* fo = DelvoEngCreateFontObj(FO_TYPE_TRUETYPE, 0, reinterpret_cast<const IFIMETRICS*>(ifi.data()), &xf,
                                        nullptr, emPixels);
    if (!fo) return nullptr;
    Of(fo)->barFace = face;
    fo->iTTUniq = FileUniq(std::string("barcode face ") + std::to_string(face));
    return fo;
}

// Serves one glyph in FO_GLYPHBITS mode and returns 0 otherwise. Bitmaps are cached per glyph
// handle: barcode bits come from delvo_bar at the object's em and quadrant, and file glyphs are
// rendered monochrome by FreeType.
WINBASEAPI ULONG WINAPI FONTOBJ_cGetGlyphs(FONTOBJ* pfo, ULONG iMode, ULONG cGlyph, HGLYPH* phg, PVOID* ppvGlyph) {
    if (!pfo || !phg || !ppvGlyph || cGlyph != 1 || iMode != FO_GLYPHBITS) return 0;
    EFont* f = Of(pfo);
    std::lock_guard<std::mutex> hold(Ft().lock);
    auto it = f->bits.find(*phg);
    if (it == f->bits.end() && f->barFace >= 0) {
        it = f->bits.emplace(*phg, delvo_bar::Bits(f->barFace, f->em, BarQuadrant(f->xf), *phg)).first;
        f->gd = {};
        f->gd.fxD = delvo_bar::Advance(f->barFace, f->em, *phg) * 16;
    }
    if (it == f->bits.end()) {
        if (!SetUp(f) || FT_Load_Glyph(f->face, *phg, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO | FT_LOAD_MONOCHROME))
            return 0;
        const FT_GlyphSlot g = f->face->glyph;
        const FT_Bitmap& bm = g->bitmap;
        const ULONG rowBytes = (bm.width + 7) / 8;
        // Rows are packed to (width + 7) / 8 bytes, with at least 4 bytes of bits: a 10 by 12
        // bitmap takes 2 bytes per row, 24 in all.
        std::vector<BYTE> block(offsetof(GLYPHBITS, aj) + std::max<size_t>(4, rowBytes * bm.rows), 0);
        auto* gb = reinterpret_cast<GLYPHBITS*>(block.data());
        // bitmap_top is the height above the baseline and device y points down, so a top of 43
        // places the first row 43 pixels above the glyph position.
        gb->ptlOrigin = {g->bitmap_left, -g->bitmap_top};
        gb->sizlBitmap = {LONG(bm.width), LONG(bm.rows)};
        bool ink = false;
        for (unsigned r = 0; r < bm.rows; ++r) {
            // FreeType's pitch may exceed rowBytes or be negative, so each row is read at its own
            // signed offset and only its rowBytes are kept.
            std::memcpy(gb->aj + r * rowBytes, bm.buffer + LONG(r) * bm.pitch, rowBytes);
            for (ULONG c = 0; c < rowBytes; ++c) ink |= gb->aj[r * rowBytes + c] != 0;
        }
        if (!ink) gb->sizlBitmap = {0, 0};  // a glyph without ink (a space) is empty
        it = f->bits.emplace(*phg, std::move(block)).first;
        f->gd = {};
        // Dropping 2 fraction bits turns 1920 (30 pixels in 26.6) into 480 (30 pixels in 28.4).
        f->gd.fxD = LONG(g->advance.x >> 2);  // 26.6 to 28.4
    }
    f->gd.hg = *phg;
    f->gd.gdf.pgb = reinterpret_cast<GLYPHBITS*>(it->second.data());
    const GLYPHBITS* gb = f->gd.gdf.pgb;
    // The ink box is the bitmap placed at its origin; an inkless glyph gives an empty box at the
    // origin.
    f->gd.rclInk = {gb->ptlOrigin.x, gb->ptlOrigin.y, gb->ptlOrigin.x + gb->sizlBitmap.cx, gb->ptlOrigin.y + gb->sizlBitmap.cy};
    *ppvGlyph = &f->gd;
    return 1;
}

// Returns 0 for a null object, for a font without a face, or when the file's Unicode map has no
// such character.
WINBASEAPI HGLYPH WINAPI DelvoEngGlyphOfChar(FONTOBJ* pfo, WCHAR wc) {
    if (pfo && Of(pfo)->barFace >= 0) return delvo_bar::GlyphOf(Of(pfo)->barFace, wc);
    if (!pfo || !Of(pfo)->face) return 0;
    std::lock_guard<std::mutex> hold(Ft().lock);
    return FT_Get_Char_Index(Of(pfo)->face, wc);
}

WINBASEAPI BOOL WINAPI DelvoEngGlyphAdvance(FONTOBJ* pfo, HGLYPH hg, POINTL* adv) {
    if (!pfo || !adv) return FALSE;
    EFont* f = Of(pfo);
    // A barcode advance is laid along the quarter turn of the transform. A file advance is rounded
    // from 26.6 to whole pixels, so 1000 gives 16, with y negated for the device.
    if (f->barFace >= 0) {
        // along the text direction of the transform
        const LONG a = delvo_bar::Advance(f->barFace, f->em, hg), q = BarQuadrant(f->xf);
        *adv = q == 900 ? POINTL{0, -a} : q == 1800 ? POINTL{-a, 0} : q == 2700 ? POINTL{0, a} : POINTL{a, 0};
        return TRUE;
    }
    std::lock_guard<std::mutex> hold(Ft().lock);
    if (!SetUp(f) || FT_Load_Glyph(f->face, hg, FT_LOAD_DEFAULT)) return FALSE;
    // FreeType's y points up; the device's down
    *adv = {LONG((f->face->glyph->advance.x + 32) >> 6), LONG(-((f->face->glyph->advance.y + 32) >> 6))};
    return TRUE;
}

namespace {

// The STROBJ comes first so that the casts below can recover the struct. next is the enumeration
// cursor, and batch is the largest count STROBJ_bEnum hands out at once, with 0 meaning all.
struct EStr {
    STROBJ so{};
    std::vector<GLYPHPOS> pos;
    std::u16string text;
    ULONG batch = 0;
    ULONG next = 0;
};

}  // namespace

// Copies count positions and, when given, count units of text. With batch 0, pgp exposes every
// position directly; otherwise pgp is null and callers must enumerate.
WINBASEAPI STROBJ* WINAPI DelvoEngCreateStrObj(const GLYPHPOS* pgp, ULONG count, LPCWSTR text, ULONG ulCharInc,
                                               FLONG flAccel, const RECTL* prclBk, ULONG batch) {
    // A null array is accepted only for an empty string.
    if (count && !pgp) return nullptr;
    auto* s = new EStr;
    s->pos.assign(pgp, pgp + count);
    if (text) s->text.assign(text, text + count);
    s->batch = batch;
    s->so.cGlyphs = count;
    s->so.flAccel = flAccel;
    s->so.ulCharInc = ulCharInc;
    if (prclBk) s->so.rclBkGround = *prclBk;
    // positions are handed out at once only when no batching was asked for
    s->so.pgp = batch ? nullptr : s->pos.data();
    s->so.pwszOrg = text ? s->text.data() : nullptr;
    return &s->so;
}

WINBASEAPI void WINAPI DelvoEngDeleteStrObj(STROBJ* pstro) { delete reinterpret_cast<EStr*>(pstro); }

// Enumeration advances next, so this call is needed before a string is walked again.
WINBASEAPI void WINAPI STROBJ_vEnumStart(STROBJ* pstro) {
    if (pstro) reinterpret_cast<EStr*>(pstro)->next = 0;
}

// Hands out up to batch positions starting at next. With 5 glyphs and a batch of 2, the calls
// yield 2 (TRUE), 2 (TRUE), then 1 (FALSE). Past the end, they yield 0, a null pointer and FALSE.
WINBASEAPI BOOL WINAPI STROBJ_bEnum(STROBJ* pstro, ULONG* pc, GLYPHPOS** ppgpos) {
    if (!pstro || !pc || !ppgpos) return FALSE;
    EStr* s = reinterpret_cast<EStr*>(pstro);
    const ULONG total = ULONG(s->pos.size());
    const ULONG left = total - s->next;
    const ULONG n = s->batch && s->batch < left ? s->batch : left;
    *pc = n;
    *ppgpos = n ? s->pos.data() + s->next : nullptr;
    s->next += n;
    return s->next < total;  // more to come
}
