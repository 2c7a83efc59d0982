// Text on a printer device context: logical fonts realized as one of the
// driver's device faces (answered by DrvQueryFont, DrvQueryFontTree and
// DrvQueryFontData) or as a TrueType face rendered by FreeType; strings laid
// out into the engine's string object and handed to the driver's hooked
// DrvTextOut, or to the engine's own text output.
#include <windows.h>
#include "win/palette.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cstring>
#include <cmath>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "dcstate.h"
#include "fontobj.h"

namespace delvo_gdi {

namespace {

// The driver's font calls, each typed to match how it is called below; a null entry from Entry
// means the driver lacks that call.
typedef IFIMETRICS* (*PFN_DrvQueryFont)(DHPDEV, ULONG_PTR, ULONG, ULONG_PTR*);
typedef FD_GLYPHSET* (*PFN_DrvQueryFontTree)(DHPDEV, ULONG_PTR, ULONG, ULONG, ULONG_PTR*);
typedef LONG (*PFN_DrvQueryFontData)(DHPDEV, FONTOBJ*, ULONG, HGLYPH, GLYPHDATA*, PVOID, ULONG);
typedef BOOL (*PFN_DrvTextOut)(SURFOBJ*, STROBJ*, FONTOBJ*, CLIPOBJ*, RECTL*, RECTL*, BRUSHOBJ*, BRUSHOBJ*, POINTL*,
                               ULONG);

// Fetches the driver's entry for an index from the device and casts it through void* to the call's
// type; callers here test it for null before calling.
template <class F>
F Entry(SURFOBJ* so, ULONG index) {
    return reinterpret_cast<F>(reinterpret_cast<void*>(DelvoEngDriverEntry(so->hdev, index)));
}

// Reads a NUL-terminated UTF-16 string at a byte offset inside the metrics block. An offset of
// zero or less, or at or past cjThis, gives an empty string, and the read stops at cjThis even
// when no terminator comes first.
std::u16string Name(const IFIMETRICS* m, LONG offset) {
    std::u16string s;
    if (!m || offset <= 0 || ULONG(offset) >= m->cjThis) return s;
    const auto* p = reinterpret_cast<const WCHAR*>(reinterpret_cast<const BYTE*>(m) + offset);
    const size_t room = (m->cjThis - ULONG(offset)) / sizeof(WCHAR);
    for (size_t i = 0; i < room && p[i]; ++i) s.push_back(p[i]);
    return s;
}

// Copies the face name up to its first NUL and at most LF_FACESIZE characters, so an unterminated
// name still ends inside the array.
std::u16string FaceName(const LOGFONTW& lf) {
    std::u16string s;
    for (int i = 0; i < LF_FACESIZE && lf.lfFaceName[i]; ++i) s.push_back(lf.lfFaceName[i]);
    return s;
}

// face is the driver's 1-based face number, passed back to DrvQueryFontTree and the font object;
// ifi is the metrics the driver answered for it.
struct DevFace {
    ULONG face;
    IFIMETRICS* ifi;
    std::u16string family;
};

// The driver's device faces, numbered from 1 until the driver knows no more.
std::vector<DevFace> DeviceFaces(SURFOBJ* so) {
    std::vector<DevFace> out;
    auto query = Entry<PFN_DrvQueryFont>(so, INDEX_DrvQueryFont);
    if (!query) return out;
    const DWORD err = GetLastError();
    // At most 1024 faces are asked for, and the first null answer ends the list, so a gap in the
    // driver's numbering hides every face after it.
    for (ULONG f = 1; f <= 1024; ++f) {
        ULONG_PTR id = 0;
        IFIMETRICS* m = query(so->dhpdev, 0, f, &id);
        if (!m) break;
        out.push_back({f, m, Name(m, m->dpwszFamilyName)});
    }
    SetLastError(err);  // the end of the list is no failure of the caller
    return out;
}

// A face counts as bold by its selection flag or a weight of 600 and up, the same threshold
// Realize applies to the logical font's lfWeight.
bool Bold(const IFIMETRICS* m) { return (m->fsSelection & FM_SEL_BOLD) || m->usWinWeight >= 600; }
bool Italic(const IFIMETRICS* m) { return (m->fsSelection & FM_SEL_ITALIC) != 0; }

// The simulations of sims that a device face's metrics offer in their
// simulation record (a face without one is printed only as it is): bold and
// italic together need the bold-italic entry, else each needs its own.
ULONG OfferedSims(const IFIMETRICS* m, ULONG sims) {
    // Nothing is offered when nothing is wanted, when the face has no simulation record, or when
    // the record's offset falls inside the metrics header or its end runs past cjThis.
    if (!sims || !m->dpFontSim || m->dpFontSim < LONG(sizeof(IFIMETRICS)) ||
        ULONG(m->dpFontSim) + sizeof(FONTSIM) > m->cjThis)
        return 0;
    FONTSIM f;
    // Copied out byte-wise, so the record's offset need not be aligned for FONTSIM.
    std::memcpy(&f, reinterpret_cast<const BYTE*>(m) + m->dpFontSim, sizeof f);
    if (sims == (FO_SIM_BOLD | FO_SIM_ITALIC) && f.dpBoldItalic) return sims;
    ULONG out = 0;
    if ((sims & FO_SIM_BOLD) && f.dpBold) out |= FO_SIM_BOLD;
    // Example: bold and italic asked, no bold-italic entry, both dpBold and dpItalic set: bold is
    // given and italic dropped, so FO_SIM_BOLD alone comes back; with dpBold zero, FO_SIM_ITALIC
    // alone comes back.
    if ((sims & FO_SIM_ITALIC) && f.dpItalic && !(out && sims == (FO_SIM_BOLD | FO_SIM_ITALIC))) out |= FO_SIM_ITALIC;
    return out;
}
// Bit 0 of the pitch-and-family byte is FIXED_PITCH.
bool FixedPitch(const IFIMETRICS* m) { return (m->jWinPitchAndFamily & 0x1) != 0; }

std::string Utf8(const std::u16string& s) {
    if (s.empty()) return {};
    // The first call only sizes the UTF-8 result and the second fills it; a failed sizing gives an
    // empty string.
    const int n = WideCharToMultiByte(CP_UTF8, 0, s.data(), int(s.size()), nullptr, 0, nullptr, nullptr);
    std::string out(size_t(n > 0 ? n : 0), '\0');
    if (n > 0) WideCharToMultiByte(CP_UTF8, 0, s.data(), int(s.size()), out.data(), n, nullptr, nullptr);
    return out;
}

// The font file the system's font configuration offers for a family, with
// its metric-compatible stand-ins; empty when none.
std::string TrueTypeFile(const std::u16string& family, bool bold, bool italic) {
    // Answers, empty ones included, stay cached for the life of the process under the family,
    // weight and slant, so a family with no match is not looked up again. Example keys: "Arial|b"
    // for bold upright, "Arial|bi" for bold italic. The mutex covers both the cache and the
    // fontconfig calls.
    static std::mutex lock;
    static std::map<std::string, std::string> known;
    std::lock_guard<std::mutex> hold(lock);
    // An empty family asks fontconfig for its generic sans-serif family.
    const std::string fam = family.empty() ? "sans-serif" : Utf8(family);
    const std::string key = fam + (bold ? "|b" : "|") + (italic ? "i" : "");
    auto it = known.find(key);
    if (it != known.end()) return it->second;
    std::string file;
    if (FcInit()) {
        FcPattern* p = FcPatternCreate();
        FcPatternAddString(p, FC_FAMILY, reinterpret_cast<const FcChar8*>(fam.c_str()));
        FcPatternAddInteger(p, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
        FcPatternAddInteger(p, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
        FcPatternAddBool(p, FC_SCALABLE, FcTrue);
        FcConfigSubstitute(nullptr, p, FcMatchPattern);
        FcDefaultSubstitute(p);
        FcResult res;
        if (FcPattern* m = FcFontMatch(nullptr, p, &res)) {
            FcChar8* f = nullptr;
            // The file string belongs to the matched pattern, so it is copied into file before
            // that pattern is destroyed.
            if (FcPatternGetString(m, FC_FILE, 0, &f) == FcResultMatch && f) file = reinterpret_cast<const char*>(f);
            FcPatternDestroy(m);
        }
        FcPatternDestroy(p);
    }
    known.emplace(key, file);
    return file;
}

// The metrics with the family name the application asked for: a stand-in
// face answers to the name it stands in for (so that the driver's
// substitution table sees the name the document uses).
std::vector<BYTE> Renamed(const IFIMETRICS* m, const std::u16string& family) {
    // Copies the metrics, appends the name as little-endian UTF-16 after the old end with a NUL,
    // pads to a multiple of four bytes, then points dpwszFamilyName at it and grows cjThis.
    // Example: cjThis 200 and "Arial" add 10 name bytes and 2 NUL bytes, 212 in all, already a
    // multiple of four, so cjThis becomes 212 and the name sits at offset 200.
    std::vector<BYTE> b(reinterpret_cast<const BYTE*>(m), reinterpret_cast<const BYTE*>(m) + m->cjThis);
    const LONG at = LONG(b.size());
    for (WCHAR c : family) {
        b.push_back(BYTE(c));
        b.push_back(BYTE(c >> 8));
    }
    b.insert(b.end(), {0, 0});
    while (b.size() % 4) b.push_back(0);
    auto* r = reinterpret_cast<IFIMETRICS*>(b.data());
    r->cjThis = ULONG(b.size());
    r->dpwszFamilyName = at;
    return b;
}

// A logical font realized for one device.
struct Realized {
    // The font object is owned here and deleted with the realization; device marks one of the
    // driver's faces, whose glyphs come through glyphs and whose advances come from
    // DrvQueryFontData.
    FONTOBJ* pfo = nullptr;
    bool device = false;
    const FD_GLYPHSET* glyphs = nullptr;  // device faces: Unicode to printer codes
    double em = 0, scale = 0, scaleX = 0;  // em height in dots; dots per design unit
    double angle = 0;                      // escapement, radians counter-clockwise
    LOGFONTW lf{};
    ~Realized() { DelvoEngDeleteFontObj(pfo); }
    const IFIMETRICS* Ifi() const { return FONTOBJ_pifi(pfo); }
    // Ascent and descent rounded to dots by the vertical scale; Draw uses them for vertical
    // alignment and for the cell box.
    LONG Ascent() const { return LONG(std::lround(Ifi()->fwdWinAscender * scale)); }
    LONG Descent() const { return LONG(std::lround(Ifi()->fwdWinDescender * scale)); }
};

// What a font object keeps beside its description: its realization per
// device (by the engine's device handle, which is never reused).
struct FontExt {
    // Keyed by Key(so->hdev); Current drops the entries of devices that have gone.
    std::map<ULONG_PTR, std::unique_ptr<Realized>> byDevice;
};

// Default height in dots from the vertical resolution, taken as at least 1: at 600 dpi it is
// 600*96/720 = 80.
LONG DefaultHeight(HDC hdc) { return std::max(1, GetDeviceCaps(hdc, LOGPIXELSY)) * 96 / 720; }

std::unique_ptr<Realized> Realize(HDC hdc, SURFOBJ* so, LOGFONTW lf) {
    auto r = std::make_unique<Realized>();
    const std::vector<DevFace> faces = DeviceFaces(so);
    // Only an unnamed font with height 0 takes the first device face's family, cut short to leave
    // room for the NUL.
    if (!lf.lfFaceName[0] && !faces.empty() && lf.lfHeight == 0) {
        // the device's default font: its first face
        for (size_t i = 0; i < faces[0].family.size() && i < LF_FACESIZE - 1; ++i) lf.lfFaceName[i] = faces[0].family[i];
    }
    // The height is filled in only after the face check above, so that check still sees the
    // caller's 0.
    if (lf.lfHeight == 0) lf.lfHeight = DefaultHeight(hdc);
    r->lf = lf;
    const bool wantBold = lf.lfWeight >= 600, wantItalic = lf.lfItalic != 0;
    const std::u16string name = FaceName(lf);
    const DevFace* best = nullptr;
    int bestScore = 99;
    // Only faces whose family equals the name exactly compete. An italic mismatch scores 2 and a
    // bold mismatch 1, so an exact style scores 0; since only a strictly lower score replaces the
    // best, the first face listed wins a tie.
    for (const DevFace& f : faces) {
        if (name.empty() || f.family != name) continue;
        const int score = (Italic(f.ifi) != wantItalic ? 2 : 0) + (Bold(f.ifi) != wantBold ? 1 : 0);
        if (score < bestScore) {
            bestScore = score;
            best = &f;
        }
    }
    std::string file;
    const IFIMETRICS* m = best ? best->ifi : nullptr;
    std::vector<BYTE> ttIfi;
    // A barcode face is considered only when no device face matched.
    const bool barcode = !best && DelvoEngIsBarcodeFace(lf.lfFaceName);
    if (barcode) {
        // the barcode faces installed beside the system's fonts
        FONTOBJ* probe = DelvoEngCreateBarcodeFontObj(lf.lfFaceName, nullptr, 1);
        if (!probe) return nullptr;
        const IFIMETRICS* pm = FONTOBJ_pifi(probe);
        ttIfi.assign(reinterpret_cast<const BYTE*>(pm), reinterpret_cast<const BYTE*>(pm) + pm->cjThis);
        DelvoEngDeleteFontObj(probe);
        m = reinterpret_cast<const IFIMETRICS*>(ttIfi.data());
    } else if (!best) {
        // With no device or barcode face, fontconfig picks a file; no file, or no metrics from it,
        // fails the realization.
        file = TrueTypeFile(name, wantBold, wantItalic);
        if (file.empty()) return nullptr;
        FONTOBJ* probe = DelvoEngCreateFontObj(FO_TYPE_TRUETYPE, 0, nullptr, nullptr, file.c_str(), 1);
        const IFIMETRICS* pm = probe ? FONTOBJ_pifi(probe) : nullptr;
        if (!pm) {
            DelvoEngDeleteFontObj(probe);
            return nullptr;
        }
        // An unnamed font keeps the file's own family; a named one answers to the asked name
        // through Renamed.
        ttIfi = name.empty() ? std::vector<BYTE>(reinterpret_cast<const BYTE*>(pm), reinterpret_cast<const BYTE*>(pm) + pm->cjThis)
                             : Renamed(pm, name);
        DelvoEngDeleteFontObj(probe);
        m = reinterpret_cast<const IFIMETRICS*>(ttIfi.data());
    }
    // A face reporting no units per em is taken as 1000.
    const double upem = m->fwdUnitsPerEm > 0 ? m->fwdUnitsPerEm : 1000;
    const double cell = double(m->fwdWinAscender) + m->fwdWinDescender;
    // A negative height is the em itself; a positive one is the cell (ascender plus descender)
    // scaled to an em. Example: height 100, 2048 units per em, ascender 1854 and descender 434
    // give a cell of 2288 and an em of 100*2048/2288 ≈ 89.5 dots; with no cell the height is used
    // as the em.
    r->em = lf.lfHeight < 0 ? -double(lf.lfHeight) : cell > 0 ? lf.lfHeight * upem / cell : double(lf.lfHeight);
    r->scale = r->em / upem;
    // A given width scales so the average character is lfWidth dots wide; otherwise horizontal and
    // vertical scales match.
    r->scaleX = lf.lfWidth > 0 && m->fwdAveCharWidth > 0 ? double(lf.lfWidth) / m->fwdAveCharWidth : r->scale;
    // Escapement is in tenths of a degree: 900 gives π/2.
    r->angle = lf.lfEscapement * M_PI / 1800.0;
    const double c = std::cos(r->angle), s = std::sin(r->angle);
    // design units (y down) to device dots (y down), turned by the escapement
    const XFORM xf{FLOAT(r->scaleX * c), FLOAT(-r->scaleX * s), FLOAT(r->scale * s), FLOAT(r->scale * c), 0, 0};
    // Bold or italic that the face itself lacks is asked as a simulation; device faces keep only
    // what OfferedSims finds in their record.
    ULONG sims = 0;
    if (wantBold && !Bold(m)) sims |= FO_SIM_BOLD;
    if (wantItalic && !Italic(m)) sims |= FO_SIM_ITALIC;
    // At least one pixel per em, given to the engine for TrueType and barcode objects.
    const ULONG emPixels = ULONG(std::max<LONG>(1, LONG(std::lround(r->em))));
    if (best) {
        r->device = true;
        sims = OfferedSims(best->ifi, sims);
        r->pfo = DelvoEngCreateFontObj(FO_TYPE_DEVICE | sims, best->face, best->ifi, &xf, nullptr, 0);
        auto tree = Entry<PFN_DrvQueryFontTree>(so, INDEX_DrvQueryFontTree);
        ULONG_PTR id = 0;
        // Without DrvQueryFontTree the glyph set stays null and DeviceGlyph gives every character
        // the default character.
        if (tree) r->glyphs = tree(so->dhpdev, 0, best->face, QFT_GLYPHSET, &id);
    } else if (barcode) {
        r->pfo = DelvoEngCreateBarcodeFontObj(lf.lfFaceName, &xf, emPixels);
    } else {
        r->pfo = DelvoEngCreateFontObj(FO_TYPE_TRUETYPE | sims, 0, m, &xf, file.c_str(), emPixels);
    }
    if (!r->pfo) return nullptr;
    return r;
}

// The font in use on the DC, realized for its device (the DC's own default
// font when none is selected).
Realized* Current(HDC hdc, Dc* dc, SURFOBJ* so) {
    // Realizations of the default font, shared by every DC with no font selected, keyed by device.
    static auto* defaults = new std::map<ULONG_PTR, std::unique_ptr<Realized>>;
    // A selected handle that Find no longer knows as a font falls back to the defaults cache.
    Obj* o = dc->font ? Find(dc->font, Obj::kFont) : nullptr;
    std::map<ULONG_PTR, std::unique_ptr<Realized>>* cache = defaults;
    if (o) {
        // The font object's ext carries its per-device cache, made on first use.
        if (!o->ext) o->ext = std::make_shared<FontExt>();
        cache = &static_cast<FontExt*>(o->ext.get())->byDevice;
    }
    // The current device's entry is kept without asking; any other goes once its driver no longer
    // answers DrvEnablePDEV.
    for (auto it = cache->begin(); it != cache->end();) {
        // realizations for devices deleted since go now
        if (it->first != Key(so->hdev) && !DelvoEngDriverEntry(reinterpret_cast<HDEV>(it->first), INDEX_DrvEnablePDEV))
            it = cache->erase(it);
        else
            ++it;
    }
    // operator[] makes the slot empty; a failed realization leaves it null, so the next call tries
    // again.
    auto& slot = (*cache)[Key(so->hdev)];
    if (!slot) slot = Realize(hdc, so, o ? o->font : LOGFONTW{});
    return slot.get();
}

// The DC's font realized for its device; the caller holds the state's lock.
Realized* FontOf(HDC hdc, SURFOBJ** so) {
    // DcOf fills *so with the DC's surface, which Current needs for the driver's font entries.
    Dc* dc = DcOf(hdc, so);
    return dc ? Current(hdc, dc, *so) : nullptr;
}

// Scales design-unit metrics to dots: height is ascent plus descent, internal leading is how far
// the cell exceeds the em, external leading comes from the line gap, and widths use the horizontal
// scale. Bold and italic show when either the logical font asks for them or the face has them.
TEXTMETRICW Metrics(const IFIMETRICS* m, double scale, double scaleX, bool device, const LOGFONTW& lf, LONG dpi) {
    TEXTMETRICW tm{};
    auto S = [&](double v) { return LONG(std::lround(v * scale)); };
    tm.tmAscent = S(m->fwdWinAscender);
    tm.tmDescent = S(m->fwdWinDescender);
    tm.tmHeight = tm.tmAscent + tm.tmDescent;
    tm.tmInternalLeading = std::max<LONG>(0, tm.tmHeight - S(m->fwdUnitsPerEm));
    tm.tmExternalLeading = std::max<LONG>(0, S(m->fwdMacLineGap));
    tm.tmAveCharWidth = LONG(std::lround(m->fwdAveCharWidth * scaleX));
    tm.tmMaxCharWidth = LONG(std::lround(m->fwdMaxCharInc * scaleX));
    tm.tmWeight = lf.lfWeight >= 600 || Bold(m) ? FW_BOLD : FW_NORMAL;
    tm.tmDigitizedAspectX = tm.tmDigitizedAspectY = dpi;
    tm.tmFirstChar = m->wcFirstChar;
    tm.tmLastChar = m->wcLastChar;
    tm.tmDefaultChar = m->wcDefaultChar;
    tm.tmBreakChar = m->wcBreakChar;
    tm.tmItalic = lf.lfItalic || Italic(m) ? 1 : 0;
    tm.tmUnderlined = lf.lfUnderline ? 1 : 0;
    tm.tmStruckOut = lf.lfStrikeOut ? 1 : 0;
    // As in TEXTMETRIC, TMPF_FIXED_PITCH is set for a variable-pitch face; the family nibble is
    // kept and the low bits say device or TrueType vector.
    tm.tmPitchAndFamily = BYTE((m->jWinPitchAndFamily & 0xF0) | (FixedPitch(m) ? 0 : TMPF_FIXED_PITCH) |
                               (device ? TMPF_DEVICE : TMPF_TRUETYPE | TMPF_VECTOR));
    tm.tmCharSet = m->jWinCharSet;
    return tm;
}

struct Layout {
    std::vector<GLYPHPOS> gp;
    std::vector<POINT> adv;  // whole dots, along the baseline
    POINT total{0, 0};
};

// A character's glyph in a device face: the printer code its glyph set
// gives, else the face's default character.
HGLYPH DeviceGlyph(const Realized* f, WCHAR ch) {
    // Linear search of the glyph set's runs; a character outside every run, or no glyph set, gives
    // the face's default character.
    if (f->glyphs)
        for (ULONG r = 0; r < f->glyphs->cRuns; ++r) {
            const WCRUN& run = f->glyphs->awcrun[r];
            if (ch >= run.wcLow && ch < run.wcLow + run.cGlyphs) return run.phg[ch - run.wcLow];
        }
    return f->Ifi()->chDefaultChar;
}

// Glyph handles and advances of the string in the realized font.
bool Measure(SURFOBJ* so, Realized* f, LPCWSTR s, UINT c, const INT* dx, Layout* out) {
    // Sizes the layout to c entries; advances are whole dots with y pointing down.
    out->gp.assign(c, GLYPHPOS{});
    out->adv.assign(c, POINT{});
    const double cs = std::cos(f->angle), sn = std::sin(f->angle);
    auto data = Entry<PFN_DrvQueryFontData>(so, INDEX_DrvQueryFontData);
    for (UINT i = 0; i < c; ++i) {
        HGLYPH hg = 0;
        POINT a{0, 0};
        if (f->device) {
            hg = DeviceGlyph(f, s[i]);
            GLYPHDATA gd{};
            if (!dx) {
                // Device faces take their advance from the integer parts of the driver's ptqD; any
                // failing glyph fails the whole measure.
                if (!data || data(so->dhpdev, f->pfo, QFD_GLYPHANDBITMAP, hg, &gd, nullptr, 0) < 0) return false;
                a = {gd.ptqD.xHigh, gd.ptqD.yHigh};
            }
        } else {
            // Glyph handles are looked up even when dx is given; only the advance query is skipped
            // then.
            hg = DelvoEngGlyphOfChar(f->pfo, s[i]);
            POINTL v{0, 0};
            if (!dx && !DelvoEngGlyphAdvance(f->pfo, hg, &v)) return false;
            a = {v.x, v.y};
        }
        // Given widths are laid along the baseline turned by the escapement, y down: dx 10 at 900
        // tenths gives (0, -10), straight up.
        if (dx) a = {LONG(std::lround(dx[i] * cs)), LONG(std::lround(-dx[i] * sn))};
        out->gp[i].hg = hg;
        out->adv[i] = a;
        out->total.x += a.x;
        out->total.y += a.y;
    }
    return true;
}

// Bounding box of the points; the vector must not be empty, and Draw always passes four.
RECTL Bounds(const std::vector<POINT>& pts) {
    RECTL r{pts[0].x, pts[0].y, pts[0].x, pts[0].y};
    for (const POINT& p : pts) {
        r.left = std::min(r.left, LONG(p.x));
        r.top = std::min(r.top, LONG(p.y));
        r.right = std::max(r.right, LONG(p.x));
        r.bottom = std::max(r.bottom, LONG(p.y));
    }
    return r;
}

// Shared body of TextOutW and ExtTextOutW: realizes the font, measures, places each glyph, builds
// clip, decoration and opaque rectangles, then calls the hooked DrvTextOut or EngTextOut, all
// under the state's lock.
BOOL Draw(HDC hdc, int x, int y, UINT options, const RECT* lprect, LPCWSTR s, UINT c, const INT* dx) {
    std::lock_guard<std::recursive_mutex> g(S().lock);
    SURFOBJ* so = nullptr;
    FLONG hooks = 0;
    Dc* dc = DcOf(hdc, &so, &hooks);
    if (!dc) return FALSE;
    if (c && !s) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Zero characters still draw when an opaque rectangle is asked for.
    if (!c && !((options & ETO_OPAQUE) && lprect)) return TRUE;  // nothing to draw
    Realized* f = Current(hdc, dc, so);
    if (!f) return FALSE;
    Layout lay;
    if (!Measure(so, f, s, c, dx, &lay)) return FALSE;
    const double cs = std::cos(f->angle), sn = std::sin(f->angle);
    // where the baseline starts, from the reference point and the alignment
    const POINT ref = (dc->textAlign & TA_UPDATECP) ? dc->cp : POINT{x, y};
    const POINTL dev = DcToDevice(dc, ref.x, ref.y);
    double bx = dev.x, by = dev.y;
    const UINT va = dc->textAlign & TA_BASELINE;
    // Masking with TA_BASELINE leaves top (0), TA_BOTTOM or TA_BASELINE. The baseline lies ascent
    // dots below a top reference and descent dots above a bottom one, moved across the turned
    // baseline. Example: unturned text aligned top with ascent 40 starts its baseline at y+40.
    const double down = va == TA_BASELINE ? 0 : va == TA_BOTTOM ? -f->Descent() : f->Ascent();
    bx += down * sn;
    by += down * cs;
    const UINT ha = dc->textAlign & TA_CENTER;
    // TA_CENTER contains the TA_RIGHT bit, so the masked value tells left (0), right and centre
    // apart; the start moves back by none, all or half of the total advance.
    const double along = ha == TA_CENTER ? 0.5 : ha == TA_RIGHT ? 1.0 : 0.0;
    bx -= along * lay.total.x;
    by -= along * lay.total.y;
    if (dc->textAlign & TA_UPDATECP) {
        // Right alignment moves the current position back by the string's advance, centre leaves
        // it, left moves it forward.
        const LONG sign = ha == TA_RIGHT ? -1 : ha == TA_CENTER ? 0 : 1;
        dc->cp = {ref.x + sign * lay.total.x, ref.y + sign * lay.total.y};
    }
    LONG px = LONG(std::lround(bx)), py = LONG(std::lround(by));
    bool equal = c > 0;
    // Origins start at the rounded baseline start and add whole-dot advances, so rounding does not
    // build up; equal stays true only while every advance matches the first.
    for (UINT i = 0; i < c; ++i) {
        lay.gp[i].ptl = {px, py};
        px += lay.adv[i].x;
        py += lay.adv[i].y;
        equal = equal && lay.adv[i].x == lay.adv[0].x && lay.adv[i].y == lay.adv[0].y;
    }
    // the text's cell box
    const LONG asc = f->Ascent(), desc = f->Descent();
    const LONG x0 = LONG(std::lround(bx)), y0 = LONG(std::lround(by));
    auto off = [&](LONG ax, LONG ay, double d) { return POINT{LONG(ax + std::lround(d * sn)), LONG(ay + std::lround(d * cs))}; };
    // Points ascent above and descent below the baseline's start and end, turned with the text,
    // bound the string's background box.
    RECTL bk = Bounds({off(x0, y0, -asc), off(x0, y0, desc), off(px, py, -asc), off(px, py, desc)});
    // Placement is the default only when the font's own advances were used, not the caller's
    // widths.
    FLONG accel = dx ? 0 : SO_FLAG_DEFAULT_PLACEMENT;
    // Escapement is brought into 0..3599 so negatives work: -900 gives 2700, vertical. Angles off
    // the four axes set neither direction flag.
    const LONG deg = ((f->lf.lfEscapement % 3600) + 3600) % 3600;
    if (deg == 0) accel |= SO_HORIZONTAL;
    else if (deg == 1800) accel |= SO_HORIZONTAL | SO_REVERSED;
    else if (deg == 2700) accel |= SO_VERTICAL;
    else if (deg == 900) accel |= SO_VERTICAL | SO_REVERSED;
    ULONG inc = 0;
    // One character increment is given only for unadjusted, equally spaced, fixed-pitch,
    // axis-aligned text; |x|+|y| picks its one nonzero component.
    if (!dx && equal && FixedPitch(f->Ifi()) && (accel & (SO_HORIZONTAL | SO_VERTICAL)))
        inc = ULONG(std::labs(lay.adv[0].x) + std::labs(lay.adv[0].y));
    // clipping: the DC's region, cut to the rectangle when asked
    std::vector<RECTL> rects;
    RECTL box{};
    if (lprect) {
        // The rectangle's corners go through the DC's transform and are reordered so left < right
        // and top < bottom.
        const POINTL a = DcToDevice(dc, lprect->left, lprect->top), b = DcToDevice(dc, lprect->right, lprect->bottom);
        box = {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
    }
    const bool clipBox = lprect && (options & ETO_CLIPPED);
    if (dc->clipped || clipBox) {
        // With no DC clip, the whole surface is the base the rectangle is cut from.
        const std::vector<RECTL> base =
            dc->clipped ? dc->clip : std::vector<RECTL>{{0, 0, so->sizlBitmap.cx, so->sizlBitmap.cy}};
        for (const RECTL& r : base) {
            RECTL i = r;
            if (clipBox)
                i = {std::max(r.left, box.left), std::max(r.top, box.top), std::min(r.right, box.right),
                     std::min(r.bottom, box.bottom)};
            if (i.right > i.left && i.bottom > i.top) rects.push_back(i);
        }
        if (rects.empty()) return TRUE;  // nothing shows through
    }
    CLIPOBJ* pco = EngCreateClip();
    // With no rectangles, the clip object is passed as EngCreateClip made it.
    if (!rects.empty()) EngSetClipRects(pco, ULONG(rects.size()), rects.data());
    // underline and strike-out of unturned text, ended by an empty rectangle
    std::vector<RECTL> extra;
    const IFIMETRICS* m = f->Ifi();
    if (deg == 0 && c) {
        // Bars are at least one dot thick and run from the string's start to its end; positions
        // are design units above the baseline, so a positive one lands above y0.
        auto bar = [&](FWORD pos, FWORD size) {
            const LONG t = std::max<LONG>(1, LONG(std::lround(size * f->scale)));
            const LONG top = y0 - LONG(std::lround(pos * f->scale));
            extra.push_back({x0, top, px, top + t});
        };
        if (f->lf.lfUnderline) bar(m->fwdUnderscorePosition, m->fwdUnderscoreSize);
        if (f->lf.lfStrikeOut) bar(m->fwdStrikeoutPosition, m->fwdStrikeoutSize);
    }
    if (!extra.empty()) extra.push_back({0, 0, 0, 0});
    EBrush fore, back;
    // A colour given as a palette entry draws as that entry.
    fore.SetSolid(DelvoResolveColor(hdc, dc->textColor));
    back.SetSolid(DelvoResolveColor(hdc, dc->bkColor));
    fore.target = back.target = so;
    // The opaque area is the given rectangle under ETO_OPAQUE, else the cell box; it is passed
    // only when paint holds.
    RECTL opaque = (options & ETO_OPAQUE) && lprect ? box : bk;
    const bool paint = ((options & ETO_OPAQUE) && lprect) || (dc->bkMode == OPAQUE && c);
    // The low byte is the foreground mix and the next byte the background's; transparent mode
    // leaves the background untouched with R2_NOP.
    const ULONG mix = R2_COPYPEN | ((dc->bkMode == OPAQUE ? R2_COPYPEN : R2_NOP) << 8);
    STROBJ* str = DelvoEngCreateStrObj(lay.gp.data(), c, s, inc, accel, &bk, 0);
    POINTL org{0, 0};
    BOOL ok = FALSE;
    if (str) {
        auto drv = reinterpret_cast<PFN_DrvTextOut>(
            reinterpret_cast<void*>(DcDriverEntry(so, hooks, INDEX_DrvTextOut, HOOK_TEXTOUT)));
        RECTL* pextra = extra.empty() ? nullptr : extra.data();
        RECTL* popaque = paint ? &opaque : nullptr;
        // Colours are converted only for the driver and restored when colours leaves this block,
        // after the string object is deleted; EngTextOut gets the RGB brushes.
        DriverColours colours(so);
        if (drv) colours.Add(&fore.bo), colours.Add(&back.bo);
        ok = drv ? drv(so, str, f->pfo, pco, pextra, popaque, &fore.bo, &back.bo, &org, mix)
                 : EngTextOut(so, str, f->pfo, pco, pextra, popaque, &fore.bo, &back.bo, &org, mix);
        DelvoEngDeleteStrObj(str);
    }
    EngDeleteClip(pco);
    return ok;
}

}  // namespace

// A handle that Find does not know as a font, or an hdc that DcOf rejects, selects nothing and
// gives null.
HGDIOBJ SelectFont(HDC hdc, HGDIOBJ h) {
    std::lock_guard<std::recursive_mutex> g(S().lock);
    Dc* dc = DcOf(hdc);
    if (!dc || !Find(Key(h), Obj::kFont)) return nullptr;
    const ULONG_PTR old = dc->font;
    dc->font = Key(h);
    // The default font has no handle of its own: the one just selected stands for it.
    return reinterpret_cast<HGDIOBJ>(old ? old : Key(h));
}

}  // namespace delvo_gdi

using namespace delvo_gdi;

// The face name's last character is forced to NUL so the stored name is always terminated; the
// handle is the new object's key.
WINBASEAPI HFONT WINAPI CreateFontIndirectW(const LOGFONTW* lplf) {
    if (!lplf) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    std::lock_guard<std::recursive_mutex> g(S().lock);
    Obj o(Obj::kFont);
    o.font = *lplf;
    o.font.lfFaceName[LF_FACESIZE - 1] = 0;
    return reinterpret_cast<HFONT>(NewObj(std::move(o)));
}

WINBASEAPI COLORREF WINAPI SetTextColor(HDC hdc, COLORREF color) {
    // Every colour is accepted; an hdc that DcOf rejects gives CLR_INVALID.
    return SetDcField(hdc, &Dc::textColor, color, true, static_cast<COLORREF>(CLR_INVALID));
}

WINBASEAPI UINT WINAPI SetTextAlign(HDC hdc, UINT align) {
    // Bits outside update, horizontal and vertical alignment are dropped before storing, so 0x100
    // vanishes; an hdc that DcOf rejects gives GDI_ERROR.
    return SetDcField(hdc, &Dc::textAlign, align & (TA_UPDATECP | TA_CENTER | TA_BASELINE), true,
                      static_cast<UINT>(GDI_ERROR));
}

WINBASEAPI BOOL WINAPI TextOutW(HDC hdc, int x, int y, LPCWSTR lpString, int c) {
    if (c < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // DelvoWindowDcText is tried first; only when it declines does the printer path draw.
    if (DelvoWindowDcText(hdc, x, y, lpString, c)) return TRUE;
    return Draw(hdc, x, y, 0, nullptr, lpString, UINT(c), nullptr);
}

WINBASEAPI BOOL WINAPI ExtTextOutW(HDC hdc, int x, int y, UINT options, const RECT* lprect, LPCWSTR lpString, UINT c,
                                   const INT* lpDx) {
    // The count reaches the window path as an int and Draw unchanged; only TextOutW refuses a
    // negative count.
    if (DelvoWindowDcText(hdc, x, y, lpString, int(c))) return TRUE;
    return Draw(hdc, x, y, options, lprect, lpString, c, lpDx);
}

WINBASEAPI BOOL WINAPI GetTextExtentPoint32W(HDC hdc, LPCWSTR lpString, int c, LPSIZE psizl) {
    if (c < 0 || (c && !lpString) || !psizl) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    TEXTMETRICW tm;
    if (DelvoWindowDcMetrics(hdc, &tm)) {
        // A window DC measures in the cell its text is recorded in.
        psizl->cx = LONG(c) * tm.tmAveCharWidth;
        psizl->cy = tm.tmHeight;
        return TRUE;
    }
    std::lock_guard<std::recursive_mutex> g(S().lock);
    SURFOBJ* so = nullptr;
    Realized* f = FontOf(hdc, &so);
    Layout lay;
    if (!f || !Measure(so, f, lpString, UINT(c), nullptr, &lay)) return FALSE;
    // Length along the baseline, so turned text reports its real width: a total of (30, 40) gives
    // 50.
    psizl->cx = LONG(std::lround(std::hypot(double(lay.total.x), double(lay.total.y))));
    psizl->cy = f->Ascent() + f->Descent();
    return TRUE;
}

WINBASEAPI BOOL WINAPI GetCharWidth32W(HDC hdc, UINT iFirst, UINT iLast, LPINT lpBuffer) {
    // Codes above 0xFFFF are refused; n counts both ends, so 32 to 126 gives 95 widths.
    if (iFirst > iLast || iLast > 0xFFFF || !lpBuffer) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const UINT n = iLast - iFirst + 1;
    TEXTMETRICW tm;
    if (DelvoWindowDcMetrics(hdc, &tm)) {
        std::fill(lpBuffer, lpBuffer + n, INT(tm.tmAveCharWidth));
        return TRUE;
    }
    std::lock_guard<std::recursive_mutex> g(S().lock);
    SURFOBJ* so = nullptr;
    Realized* f = FontOf(hdc, &so);
    if (!f) return FALSE;
    std::u16string chars(n, u'\0');
    for (UINT i = 0; i < n; ++i) chars[i] = char16_t(iFirst + i);
    const IFIMETRICS* m = f->Ifi();
    // A fixed-pitch face of single-byte characters has one advance, its
    // glyph data's; the others vary, and the driver knows them fastest.
    const bool varies = !FixedPitch(m) || DelvoDoubleByteCharset(m->jWinCharSet);
    typedef BOOL (*PFN_DrvQueryAdvanceWidths)(DHPDEV, FONTOBJ*, ULONG, HGLYPH*, PVOID, ULONG);
    auto widths = Entry<PFN_DrvQueryAdvanceWidths>(so, INDEX_DrvQueryAdvanceWidths);
    if (f->device && varies && widths) {
        std::vector<HGLYPH> hg(n);
        for (UINT i = 0; i < n; ++i) hg[i] = DeviceGlyph(f, chars[i]);
        std::vector<USHORT> w(n);  // 28.4
        const DWORD err = GetLastError();
        // Easy widths first, then full widths unless the first returned exactly TRUE. Widths come
        // in 28.4 fixed point and (w+8)>>4 rounds to nearest: 200 is 12.5 dots and gives 13.
        BOOL got = widths(so->dhpdev, f->pfo, QAW_GETEASYWIDTHS, hg.data(), w.data(), n);
        if (got != TRUE) got = widths(so->dhpdev, f->pfo, QAW_GETWIDTHS, hg.data(), w.data(), n);
        if (got == TRUE) {
            for (UINT i = 0; i < n; ++i) lpBuffer[i] = INT((w[i] + 8) >> 4);
            return TRUE;
        }
        SetLastError(err);  // measured from the glyph data instead
    }
    // Each character is measured alone through Measure, its width being its advance's length along
    // the baseline.
    for (UINT i = 0; i < n; ++i) {
        Layout lay;
        if (!Measure(so, f, chars.data() + i, 1, nullptr, &lay)) return FALSE;
        lpBuffer[i] = INT(std::lround(std::hypot(double(lay.total.x), double(lay.total.y))));
    }
    return TRUE;
}

WINBASEAPI BOOL WINAPI GetTextMetricsW(HDC hdc, LPTEXTMETRICW lptm) {
    if (!lptm) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (DelvoWindowDcMetrics(hdc, lptm)) return TRUE;
    std::lock_guard<std::recursive_mutex> g(S().lock);
    SURFOBJ* so = nullptr;
    Realized* f = FontOf(hdc, &so);
    if (!f) return FALSE;
    *lptm = Metrics(f->Ifi(), f->scale, f->scaleX, f->device, f->lf, GetDeviceCaps(hdc, LOGPIXELSY));
    return TRUE;
}

WINBASEAPI int WINAPI EnumFontFamiliesExW(HDC hdc, LPLOGFONTW lpLogfont, FONTENUMPROCW lpProc, LPARAM lParam, DWORD) {
    if (!lpLogfont || !lpProc) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::vector<DevFace> faces;
    {
        std::lock_guard<std::recursive_mutex> g(S().lock);
        SURFOBJ* so = nullptr;
        // Faces are gathered under the state's lock, which is released before any callback runs.
        if (!DcOf(hdc, &so)) return 0;
        faces = DeviceFaces(so);
    }
    const std::u16string want = FaceName(*lpLogfont);
    const LONG dpi = GetDeviceCaps(hdc, LOGPIXELSY);
    std::vector<std::u16string> seen;
    int result = 1;
    for (const DevFace& f : faces) {
        const IFIMETRICS* m = f.ifi;
        // A named charset filters faces; DEFAULT_CHARSET lets every charset through.
        if (lpLogfont->lfCharSet != DEFAULT_CHARSET && m->jWinCharSet != lpLogfont->lfCharSet) continue;
        if (!want.empty() && f.family != want) continue;
        // With no name each family is listed once, by its first face; with a name every face of
        // that family is listed.
        if (want.empty()) {
            if (std::find(seen.begin(), seen.end(), f.family) != seen.end()) continue;
            seen.push_back(f.family);
        }
        ENUMLOGFONTEXW elf{};
        LOGFONTW& lf = elf.elfLogFont;
        // Example: at 600 dpi the em is 600*10/72 = 83 dots.
        const LONG em = std::max<LONG>(1, dpi * 10 / 72);  // listed at 10 points
        const double scale = m->fwdUnitsPerEm > 0 ? double(em) / m->fwdUnitsPerEm : 1;
        lf.lfHeight = -em;
        lf.lfWidth = LONG(std::lround(m->fwdAveCharWidth * scale));
        lf.lfWeight = Bold(m) ? FW_BOLD : FW_NORMAL;
        lf.lfItalic = Italic(m) ? 1 : 0;
        lf.lfCharSet = m->jWinCharSet;
        lf.lfOutPrecision = 2;
        lf.lfClipPrecision = 1;
        lf.lfPitchAndFamily = m->jWinPitchAndFamily;
        for (size_t i = 0; i < f.family.size() && i < LF_FACESIZE - 1; ++i) lf.lfFaceName[i] = f.family[i];
        const std::u16string full = Name(m, m->dpwszFaceName), style = Name(m, m->dpwszStyleName);
        for (size_t i = 0; i < full.size() && i < LF_FULLFACESIZE - 1; ++i) elf.elfFullName[i] = full[i];
        for (size_t i = 0; i < style.size() && i < LF_FACESIZE - 1; ++i) elf.elfStyle[i] = style[i];
        NEWTEXTMETRICEXW ntm{};
        ntm.ntmTm.tm = Metrics(m, scale, scale, true, lf, dpi);
        ntm.ntmTm.ntmSizeEM = UINT(m->fwdUnitsPerEm);
        ntm.ntmTm.ntmCellHeight = UINT(m->fwdWinAscender + m->fwdWinDescender);
        ntm.ntmTm.ntmAvgWidth = UINT(m->fwdAveCharWidth);
        // A zero from the callback stops the listing and is returned; otherwise the last
        // callback's value comes back, or 1 when no face was listed.
        result = lpProc(&elf.elfLogFont, &ntm.ntmTm.tm, DEVICE_FONTTYPE, lParam);
        if (!result) break;
    }
    return result;
}
