// DrvTextOut as the printer sees it: device-font strings, substituted and
// downloaded TrueType strings, clipping, and the grey state after errors.
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include <vector>
#include "drawing.h"
#include "platform/gdi/fontobj.h"
#include "test_support.h"
#include "delvo/platform_config.h"
#include "text/devtext.h"
#include "text/subst.h"
#include "win/engbitmap.h"
#include "text/text_test_support.h"

namespace {

const char* kSans = "/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf";

struct Out {
    FontDev d{FontModels(), 1};
    BlockRecorder r;
    SURFOBJ so{};
    CLIPOBJ clip{};
    BRUSHOBJ black{0, nullptr};
    std::vector<FONTOBJ*> fonts;
    Out() {
        NVLoadIFIMetrics(d.pdev, 1);
        d.pdev->dwModelWord72 = 1026;
        d.pdev->Chnl = r.ch;
        d.pdev->Chnl.lJobId = 7;
        NVStartBlockChnl(&d.pdev->Chnl);
        NVTextMirror t(d.pdev->TavlinStatus);
        t.iSelectKind = 1;
        t.lLastSlant = t.lLastOrientation = -1;
        so.dhpdev = d.dh();
        clip.iDComplexity = DC_TRIVIAL;
    }
    ~Out() {
        for (FONTOBJ* f : fonts) DelvoEngDeleteFontObj(f);
    }
    FONTOBJ* Device(ULONG face, float em) {
        const XFORM xf{em / 1000, 0, 0, em / 1000, 0, 0};
        fonts.push_back(DelvoEngCreateFontObj(FO_TYPE_DEVICE, face, d.pdev->aFontInfo[face - 1].pIfiMetrics, &xf, nullptr, 0));
        return fonts.back();
    }
    FONTOBJ* TrueType(const IFIMETRICS* ifi) {
        fonts.push_back(DelvoEngCreateFontObj(FO_TYPE_TRUETYPE, 0, ifi, nullptr, kSans, 40));
        return fonts.back();
    }
    BOOL Draw(FONTOBJ* f, const std::u16string& text, bool engineGlyphs = false, ULONG inc = 0) {
        std::vector<GLYPHPOS> gp;
        for (size_t i = 0; i < text.size(); ++i)
            gp.push_back({engineGlyphs ? DelvoEngGlyphOfChar(f, text[i]) : HGLYPH(text[i]), nullptr, {LONG(100 + 30 * i), 200}});
        RECTL bk{100, 160, LONG(100 + 30 * text.size()), 210};
        const FLONG accel = SO_HORIZONTAL | (inc ? SO_FLAG_DEFAULT_PLACEMENT : 0);
        STROBJ* s = DelvoEngCreateStrObj(gp.data(), ULONG(gp.size()), text.c_str(), inc, accel, &bk, 0);
        const BOOL ok = DrvTextOut(&so, s, f, &clip, nullptr, nullptr, &black, &black, nullptr, 0x0D0D);
        DelvoEngDeleteStrObj(s);
        return ok;
    }
    std::string Take() {
        r.ch = d.pdev->Chnl;
        std::string s;
        for (const std::string& x : r.Decoded()) s += (s.empty() ? "" : " | ") + x;
        d.pdev->Chnl = r.ch;
        r.blocks.clear();
        return s;
    }
};

TEST(TextOut, DeviceFontSelectionOnceThenOnlyText) {
    Out o;
    FONTOBJ* f = o.Device(1, 50);
    ASSERT_TRUE(o.Draw(f, u"Hi"));
    const std::string first = o.Take();
    EXPECT_NE(first.find("ssF"), std::string::npos) << first;
    EXPECT_NE(first.find("H | GS 30 H | i"), std::string::npos) << first;
    ASSERT_TRUE(o.Draw(f, u"Yo"));
    const std::string second = o.Take();
    EXPECT_EQ(second.find("ssF"), std::string::npos) << second;
    EXPECT_EQ(second.find("hmF"), std::string::npos) << second;
}

TEST(TextOut, ErrorsAndTheGreyState) {
    Out o;
    o.d.pdev->PrinterStatus.bHalftoneOff = 1;
    FONTOBJ* f = o.Device(1, 50);
    f->iFace = o.d.pdev->cDevFonts + 1;
    SetLastError(0);
    EXPECT_FALSE(o.Draw(f, u"x"));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(o.d.pdev->PrinterStatus.bVectorMono, 0);  // set back on the early return too
    f->iFace = 0;
    EXPECT_FALSE(o.Draw(f, u"x"));
    f->iFace = 1;
    EXPECT_TRUE(o.Draw(f, u"x"));
    EXPECT_EQ(o.d.pdev->PrinterStatus.bVectorMono, 0);
    o.Take();
    STROBJ* s = DelvoEngCreateStrObj(nullptr, 0, nullptr, 0, 0, nullptr, 0);
    EXPECT_TRUE(DrvTextOut(&o.so, s, f, &o.clip, nullptr, nullptr, &o.black, &o.black, nullptr, 0x0B0B));
    EXPECT_EQ(o.Take(), "");
    DelvoEngDeleteStrObj(s);
}

// TrueType metrics of a family (at most 15 characters).
std::vector<BYTE> TrueTypeIfi(const std::u16string& family, BYTE pitch = 0x2, USHORT sel = 0) {
    std::vector<BYTE> ifi(sizeof(IFIMETRICS) + 32, 0);
    auto* m = reinterpret_cast<IFIMETRICS*>(ifi.data());
    m->cjThis = ULONG(ifi.size());
    m->dpwszFamilyName = sizeof(IFIMETRICS);
    m->fwdUnitsPerEm = 2048;
    m->fwdAveCharWidth = 900;
    m->jWinPitchAndFamily = pitch;
    m->fsSelection = sel;
    m->chFirstChar = 0x20;
    m->chLastChar = 0xFF;
    m->chDefaultChar = 0x2E;
    std::memcpy(ifi.data() + sizeof(IFIMETRICS), family.c_str(), 2 * family.size());
    return ifi;
}

TEST(TextOut, TrueTypeSubstitutedOrDownloaded) {
    Out o;
    o.d.pdev->flText = 0x1;  // substitution allowed, no cache
    std::vector<BYTE> ifi = TrueTypeIfi(u"Arial");
    auto* m = reinterpret_cast<IFIMETRICS*>(ifi.data());
    ASSERT_TRUE(o.Draw(o.TrueType(m), u"A\u00e9\u3042", true));
    const std::string sub = o.Take();
    EXPECT_NE(sub.find("4101 tfF"), std::string::npos) << sub;  // Swiss721 SWM stands in for Arial
    // the characters are the text's, through the code table; one without a row prints as "."
    EXPECT_NE(sub.find("| A |"), std::string::npos) << sub;
    EXPECT_NE(sub.find("0xE9"), std::string::npos) << sub;
    EXPECT_NE(sub.find(" ."), std::string::npos) << sub;
    o.d.pdev->flText = 0;  // substitution off: the glyphs are sent as images
    ASSERT_TRUE(o.Draw(o.TrueType(nullptr), u"Ab", true));
    const std::string img = o.Take();
    EXPECT_EQ(img.find("tfF"), std::string::npos) << img;
    EXPECT_NE(img.find("bi{I"), std::string::npos) << img;
}

TEST(TextOut, SubstitutedFixedPitchAndSimulatedBold) {
    Out o;
    o.d.pdev->flText = 0x1;
    // a fixed-pitch string with default placement: the printer advances by the increment
    std::vector<BYTE> mono = TrueTypeIfi(u"Courier New", 0x1);
    ASSERT_TRUE(o.Draw(o.TrueType(reinterpret_cast<IFIMETRICS*>(mono.data())), u"AB", true, 30));
    const std::string fixed = o.Take();
    EXPECT_NE(fixed.find("4099 tfF"), std::string::npos) << fixed;  // Courier SWC
    EXPECT_NE(fixed.find("GS 1 pmP | GS 30;0 pP | A B"), std::string::npos) << fixed;
    // bold asked of a face without a bold form of its own: four passes a character
    std::vector<BYTE> sym = TrueTypeIfi(u"Symbol", 0x2, FM_SEL_BOLD);
    ASSERT_TRUE(o.Draw(o.TrueType(reinterpret_cast<IFIMETRICS*>(sym.data())), u"a", true));
    const std::string bold = o.Take();
    EXPECT_NE(bold.find("GS 1 mP | a | GS 1;0 cP | GS -1 V | a"), std::string::npos) << bold;
    size_t passes = 0;
    for (size_t at = bold.find("1;0 cP"); at != std::string::npos; at = bold.find("1;0 cP", at + 1)) ++passes;
    EXPECT_EQ(passes, 3u) << bold;
}

TEST(TextOut, ShiftJisFaceSplitsARunItCannotPrint) {
    Out o;
    o.d.pdev->flText = 0x1;
    delvo::config::SetACP(932);
    std::vector<BYTE> ifi = TrueTypeIfi(u"Arial");
    const DWORD face = NVGetSubstFontID(o.d.pdev->hModule, nullptr, o.d.pdev, o.TrueType(reinterpret_cast<IFIMETRICS*>(ifi.data())));
    ASSERT_NE(face, 0u);
    o.d.pdev->aFontInfo[face - 1].wCttId = 20;  // the face prints Shift-JIS
    // two characters of the extension area that the face cannot print, then two it can
    const BOOL ok = o.Draw(o.TrueType(reinterpret_cast<IFIMETRICS*>(ifi.data())), u"\u2170\u2171AB", true);
    delvo::config::SetACP(1252);
    ASSERT_TRUE(ok);
    const std::string s = o.Take();
    const size_t image1 = s.find("bi{I"), image2 = s.find("bi{I", image1 + 1), text = s.find("GS 160 X");
    ASSERT_NE(image2, std::string::npos) << s;
    EXPECT_EQ(s.find("bi{I", image2 + 1), std::string::npos) << s;  // only the two glyphs were images
    ASSERT_NE(text, std::string::npos) << s;  // the printable run starts at its own glyph
    EXPECT_LT(image2, text) << s;
    EXPECT_NE(s.find("# A | GS 190 X | GS 200 Y | # B", text), std::string::npos) << s;  // full-width codes
}

TEST(TextOut, BitImageModeDrawsTrueTypeIntoThePage) {
    Out o;
    o.d.pdev->flDevice |= NV_FLDEV_BITIMAGE;
    HBITMAP hbm = EngCreateBitmap({400, 300}, 0, BMF_1BPP, BMF_TOPDOWN, nullptr);
    SURFOBJ* page = EngLockSurface(reinterpret_cast<HSURF>(hbm));
    ASSERT_NE(page, nullptr);
    std::memset(page->pvBits, 0xFF, page->cjBits);  // white
    page->dhpdev = o.d.dh();
    const SURFOBJ saved = o.so;
    o.so = *page;
    FONTOBJ* tt = o.TrueType(nullptr);
    EXPECT_TRUE(o.Draw(tt, u"Hi", true));
    EXPECT_FALSE(o.Draw(o.Device(1, 50), u"Hi"));  // device faces have no place in a bitmap page
    o.so = saved;
    EXPECT_EQ(o.Take(), "");  // nothing reached the printer
    size_t ink = 0;
    for (LONG y = 0; y < 300; ++y)
        for (LONG x = 0; x < 400; ++x)
            ink += !((static_cast<BYTE*>(page->pvScan0)[y * page->lDelta + x / 8] >> (7 - x % 8)) & 1);
    EXPECT_GT(ink, 50u);
    EngUnlockSurface(page);
    EngDeleteSurface(reinterpret_cast<HSURF>(hbm));
}

}  // namespace

namespace {

// Opaque and extra rectangles: as given without a clip region; with an
// enumerated region once per clip rectangle they cross, one dot smaller on
// the right and bottom, each behind its clip. Extras end at the first
// all-zero rectangle.
TEST(TextOut, OpaqueAndExtraRectanglesPerClipRectangle) {
    struct Case {
        bool enumerated;
        const char* want;
    } cases[] = {
        {false, "0;0;4800;6600 caE | 90;150;200;220;0 rG | 100;205;130;208;0 rG"},
        {true, "90;150;121;221 caE | 90;150;199;219;0 rG | 150;150;201;221 caE | 90;150;199;219;0 rG | "
               "100;160;121;211 caE | 100;205;121;209 caE | 100;205;129;207;0 rG"},
    };
    for (const Case& c : cases) {
        Out o;
        o.d.pdev->PrinterStatus.ptPrintable = {4800, 6600};
        FONTOBJ* f = o.Device(1, 50);
        CLIPOBJ* clip = &o.clip;
        if (c.enumerated) {
            clip = EngCreateClip();
            const RECTL parts[2] = {{0, 0, 120, 300}, {150, 0, 400, 300}};  // the text lies in the first only
            EngSetClipRects(clip, 2, parts);
        }
        std::vector<GLYPHPOS> gp{{HGLYPH(u'x'), nullptr, {100, 200}}};
        RECTL bk{100, 160, 130, 210};
        STROBJ* s = DelvoEngCreateStrObj(gp.data(), 1, u"x", 0, SO_HORIZONTAL, &bk, 0);
        RECTL opaque{90, 150, 200, 220};
        RECTL extra[3] = {{100, 205, 130, 208}, {0, 0, 0, 0}, {1, 2, 3, 4}};
        ASSERT_TRUE(DrvTextOut(&o.so, s, f, clip, extra, &opaque, &o.black, &o.black, nullptr, 0x0D0D));
        DelvoEngDeleteStrObj(s);
        std::string got;
        const std::string all = o.Take() + " | ";
        for (size_t at = 0, end; (end = all.find(" | ", at)) != std::string::npos; at = end + 3) {
            const std::string line = all.substr(at, end - at);
            if (line.size() > 4 && (line.ends_with(" caE") || line.ends_with(" rG")))
                got += (got.empty() ? "" : " | ") + line.substr(3);
        }
        EXPECT_EQ(got, c.want);
        if (c.enumerated) EngDeleteClip(clip);
    }
}

}  // namespace
