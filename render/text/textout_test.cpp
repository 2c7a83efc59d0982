// DrvTextOut as the printer sees it: device-font strings, substituted and
// downloaded TrueType strings, clipping, and the grey state after errors.
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include <vector>
#include "drawing.h"
#include "platform/gdi/fontobj.h"
#include "test_support.h"
#include "text/devtext.h"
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
    BOOL Draw(FONTOBJ* f, const std::u16string& text, bool engineGlyphs = false) {
        std::vector<GLYPHPOS> gp;
        for (size_t i = 0; i < text.size(); ++i)
            gp.push_back({engineGlyphs ? DelvoEngGlyphOfChar(f, text[i]) : HGLYPH(text[i]), nullptr, {LONG(100 + 30 * i), 200}});
        RECTL bk{100, 160, LONG(100 + 30 * text.size()), 210};
        STROBJ* s = DelvoEngCreateStrObj(gp.data(), ULONG(gp.size()), text.c_str(), 0, SO_HORIZONTAL, &bk, 0);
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

TEST(TextOut, TrueTypeSubstitutedOrDownloaded) {
    Out o;
    o.d.pdev->flText = 0x1;  // substitution allowed, no cache
    std::vector<BYTE> ifi(sizeof(IFIMETRICS) + 16, 0);
    auto* m = reinterpret_cast<IFIMETRICS*>(ifi.data());
    m->cjThis = ULONG(ifi.size());
    m->dpwszFamilyName = sizeof(IFIMETRICS);
    m->fwdUnitsPerEm = 2048;
    m->fwdAveCharWidth = 900;
    m->chFirstChar = 0x20;
    m->chLastChar = 0xFF;
    m->chDefaultChar = 0x2E;
    const char16_t name[] = u"Arial";
    std::memcpy(ifi.data() + sizeof(IFIMETRICS), name, sizeof name);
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

}  // namespace
