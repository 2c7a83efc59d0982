// Device-font text as the printer receives it: selection sent once and again
// only on change, rotation, bold and italic simulation, the two writers and
// code translation.
#include <gtest/gtest.h>
#include <cmath>
#include "platform/gdi/fontobj.h"
#include "test_support.h"
#include "text/devtext.h"
#include "text/fontinfo.h"
#include "text/text_test_support.h"

namespace {

// Each test gets a device with the models' fonts loaded and its channel feeding a recorder, so
// what the text code sends can be read back as decoded commands.
struct Page {
    FontDev d{FontModels(), 1};
    BlockRecorder r;
    std::vector<FONTOBJ*> fonts;
    Page() {
        NVLoadIFIMetrics(d.pdev, 1);
        d.pdev->Chnl = r.ch;
        d.pdev->Chnl.lJobId = 7;
        NVStartBlockChnl(&d.pdev->Chnl);
        // The mirror's fields are references into TavlinStatus, so these writes set the device's
        // own selection state. Slant and orientation start at -1, and the first selection sends "0
        // slF" and "0 roF".
        NVTextMirror t(d.pdev->TavlinStatus);
        t.iSelectKind = 1;
        t.lLastSlant = t.lLastOrientation = -1;
    }
    ~Page() {
        for (FONTOBJ* f : fonts) DelvoEngDeleteFontObj(f);
    }
    // Face at an em of `em` dots, turned by deg degrees counter-clockwise.
    FONTOBJ* Font(ULONG face, float em, float deg = 0, ULONG sim = 0) {
        // Scales by em/1000 and rotates. At deg 90, c is about 0 and n is 1, giving {0, -s, s, 0}.
        // The float pi leaves c a tiny nonzero, and the selection still reads the angle as 90.
        const float s = em / 1000, c = std::cos(deg * 3.14159265f / 180), n = std::sin(deg * 3.14159265f / 180);
        const XFORM xf{s * c, -s * n, s * n, s * c, 0, 0};
        // Faces are numbered from 1 while aFontInfo starts at 0; each font is kept so the
        // destructor deletes it.
        FONTOBJ* f = DelvoEngCreateFontObj(FO_TYPE_DEVICE | sim, face, d.pdev->aFontInfo[face - 1].pIfiMetrics, &xf, nullptr, 0);
        fonts.push_back(f);
        return f;
    }
    NVDEVFONT* Rec(ULONG face) { return &d.pdev->aFontInfo[face - 1]; }
    void Select(FONTOBJ* f) {
        ASSERT_TRUE(_SelectFont(d.pdev, f, Rec(f->iFace), FONTOBJ_pifi(f), FONTOBJ_pxoGetXform(f)));
    }
    // The recorder decodes from its own copy of the channel, so the device channel is copied in
    // first and back after. Clearing the blocks makes each call return only what was sent since
    // the previous one.
    std::vector<std::string> Take() {
        d.pdev->Chnl.lJobId = 7;
        r.ch = d.pdev->Chnl;
        std::vector<std::string> out = r.Decoded();
        d.pdev->Chnl = r.ch;
        r.blocks.clear();
        return out;
    }
};

// An empty list joins to an empty string, which is how the tests check that nothing was sent.
std::string Joined(const std::vector<std::string>& v) {
    std::string s;
    for (const std::string& x : v) s += (s.empty() ? "" : " | ") + x;
    return s;
}

TEST(DeviceText, SelectionSentOnceAndAgainOnlyOnChange) {
    Page p;
    FONTOBJ* f = p.Font(1, 50);
    p.Select(f);
    const std::string first = Joined(p.Take());
    EXPECT_NE(first.find("ssF"), std::string::npos) << first;
    EXPECT_NE(first.find("50 hmF"), std::string::npos) << first;
    EXPECT_EQ(first.find("wmF"), std::string::npos) << first;  // proportional face
    EXPECT_NE(first.find("0 slF"), std::string::npos) << first;
    EXPECT_NE(first.find("0 roF"), std::string::npos) << first;
    EXPECT_NE(first.find("0;0 coP"), std::string::npos) << first;
    // A second font object with the same face, size and angle matches every mirror, so no command
    // goes out.
    p.Select(p.Font(1, 50));
    EXPECT_EQ(Joined(p.Take()), "");  // same face and size: nothing
    p.Select(p.Font(1, 50, 90));      // only the orientation changes
    const std::string turned = Joined(p.Take());
    EXPECT_EQ(turned.find("ssF"), std::string::npos) << turned;
    EXPECT_NE(turned.find("90 roF"), std::string::npos) << turned;
    // The size changes at the same 90 degrees, so the height is sent and the rotation is not.
    p.Select(p.Font(1, 60, 90));
    const std::string bigger = Joined(p.Take());
    EXPECT_NE(bigger.find("60 hmF"), std::string::npos) << bigger;
    EXPECT_EQ(bigger.find("roF"), std::string::npos) << bigger;
    p.Select(p.Font(1, 60, 45));
    EXPECT_NE(Joined(p.Take()).find("45 roF"), std::string::npos);
}

TEST(DeviceText, FixedPitchWidthAndSimulations) {
    Page p;
    ULONG fixed = 0;
    // Bit 1 of jWinPitchAndFamily marks a fixed-pitch face; the first test shows a proportional
    // face gets no width command.
    for (ULONG f = 1; f <= p.d.pdev->cDevFonts && !fixed; ++f)
        if (p.Rec(f)->pIfiMetrics->jWinPitchAndFamily & 1) fixed = f;
    ASSERT_GT(fixed, 0u);
    p.Select(p.Font(fixed, 100, 0, FO_SIM_BOLD | FO_SIM_ITALIC));
    const std::string s = Joined(p.Take());
    EXPECT_NE(s.find("99 hmF"), std::string::npos) << s;  // bold lowers both by one
    EXPECT_NE(s.find("59 wmF"), std::string::npos) << s;
    EXPECT_NE(s.find("346 slF"), std::string::npos) << s;
}

TEST(DeviceText, FastWriterUsesTheAutomaticAdvance) {
    Page p;
    FONTOBJ* f = p.Font(1, 50);
    // Glyphs are 30 dots apart on one baseline. The fast writer sets the printer's own advance to
    // 30;0 in print-move mode 1 instead of moving to each glyph, and handle 0x1234 is past one
    // byte.
    GLYPHPOS gp[3] = {{'A', nullptr, {100, 200}}, {'b', nullptr, {130, 200}}, {0x1234, nullptr, {160, 200}}};
    STROBJ* so = DelvoEngCreateStrObj(gp, 3, u"Ab?", 30, SO_FLAG_DEFAULT_PLACEMENT | SO_HORIZONTAL, nullptr, 0);
    ASSERT_TRUE(_PDFastWriteStrings(p.d.pdev, 3, gp, f, so, p.Rec(1), FONTOBJ_pifi(f), FONTOBJ_pxoGetXform(f)));
    const std::string s = Joined(p.Take());
    EXPECT_NE(s.find("1 pmP"), std::string::npos) << s;
    EXPECT_NE(s.find("30;0 pP"), std::string::npos) << s;
    EXPECT_NE(s.find("A b ."), std::string::npos) << s;  // a handle of 256 or more prints the default character
    DelvoEngDeleteStrObj(so);
}

TEST(DeviceText, ExplicitWriterMovesAndBoldPasses) {
    Page p;
    FONTOBJ* f = p.Font(1, 50, 0, FO_SIM_BOLD);
    p.Select(f);
    p.Take();
    GLYPHPOS gp[2] = {{'A', nullptr, {100, 200}}, {'B', nullptr, {140, 210}}};
    ASSERT_TRUE(_PDWriteStrings(p.d.pdev, 2, gp, f, p.Rec(1), FONTOBJ_pifi(f), FONTOBJ_pxoGetXform(f)));
    const std::string s = Joined(p.Take());
    // The explicit writer places the first glyph absolutely and works in print-move mode 0,
    // reaching later glyphs by relative H and V moves.
    EXPECT_NE(s.find("100 X"), std::string::npos) << s;
    EXPECT_NE(s.find("200 Y"), std::string::npos) << s;
    EXPECT_NE(s.find("0 pmP"), std::string::npos) << s;
    EXPECT_NE(s.find("1 mP"), std::string::npos) << s;
    EXPECT_NE(s.find("1;0 cP"), std::string::npos) << s;
    // after the bold passes the position is one right, one up: the next glyph moves 39 and 11
    EXPECT_NE(s.find("39 H"), std::string::npos) << s;
    EXPECT_NE(s.find("11 V"), std::string::npos) << s;
}

TEST(DeviceText, RelativeMovesFollowTheBaseline) {
    Page p;
    struct Case {
        float deg;
        const char* want;
    } cases[] = {{0, "GS 1 H | GS -1 V"}, {90, "GS -1 H | GS -1 V"}, {180, "GS -1 H | GS 1 V"}, {270, "GS 1 H | GS 1 V"}};
    for (const Case& c : cases) {
        // Each turn makes a new font; the page deletes them all at the end.
        FONTOBJ* f = p.Font(1, 50, c.deg);
        NVRelativeMove(&p.d.pdev->Chnl, 1, -1, FONTOBJ_pxoGetXform(f));
        EXPECT_EQ(Joined(p.Take()), c.want) << c.deg;
    }
}

TEST(DeviceText, VerticalSelectionReplacesTheSymbolSet) {
    Page p;
    NVLocSelectVerticalFont(p.Rec(1), &p.d.pdev->Chnl);
    const std::string s = Joined(p.Take());
    // rfind at 0 checks for a prefix: the vertical symbol set and the command after it come first,
    // and the face's own symbol set is not sent.
    EXPECT_EQ(s.rfind("GS 2;2 ssF | GS 1 spF", 0), 0u) << s;
    EXPECT_EQ(s.find("0;0 ssF"), std::string::npos) << s;
}

TEST(DeviceText, CodeTranslation) {
    IFIMETRICS m{};
    m.chFirstChar = 0x20;
    m.chLastChar = 0xFF;
    m.chDefaultChar = 0x2E;
    DWORD len = 0;
    BYTE code = 0x10;
    // 0x10 is below chFirstChar, so the default character is returned and also written back into
    // code.
    EXPECT_EQ(*NVTransCode(&m, &code, nullptr, 0, &len), 0x2E);
    EXPECT_EQ(code, 0x2E);
    // composed: 0x41 -> "xy", 0x42 -> nothing; direct; paired
    const BYTE composed[] = {0, 0, 0x41, 0x42, 10, 0, 12, 0, 12, 0, 'x', 'y'};
    code = 0x41;
    const BYTE* b = NVTransCode(&m, &code, composed, sizeof composed, &len);
    EXPECT_EQ(std::string((const char*)b, len), "xy");
    code = 0x42;
    NVTransCode(&m, &code, composed, sizeof composed, &len);
    EXPECT_EQ(len, 0u);
    // Type 1 holds one byte per code, and type 2 two bytes per code.
    const BYTE direct[] = {1, 0, 0x41, 0x41, 'Q'};
    code = 0x41;
    EXPECT_EQ(*NVTransCode(&m, &code, direct, sizeof direct, &len), 'Q');
    // code is still 0x41 from the direct case.
    const BYTE paired[] = {2, 0, 0x41, 0x41, 0x23, 0x41};
    b = NVTransCode(&m, &code, paired, sizeof paired, &len);
    EXPECT_EQ(len, 2u);
    EXPECT_EQ(b[0], 0x23);
    code = 0x50;  // outside the table's range: itself
    EXPECT_EQ(*NVTransCode(&m, &code, paired, sizeof paired, &len), 0x50);
}

}  // namespace

namespace {

TEST(DeviceText, DoubleByteSelectionsFullAndHalfWidth) {
    Page p;
    FONTOBJ* f = p.Font(1, 50);
    IFIMETRICS* m = FONTOBJ_pifi(f);
    XFORMOBJ* x = FONTOBJ_pxoGetXform(f);
    // At an em of 50 the scale is 0.05, so the expected height is the design em scaled and rounded
    // up.
    const std::string em = "GS " + std::to_string(std::lround(std::ceil(m->fwdUnitsPerEm * 0.05))) + " hmF";
    LONG inc = LONG(std::ceil(m->fwdMaxCharInc * 0.05));
    // The full-width width is rounded up to even, so 23 becomes 24 and the half-width one below is
    // exactly half.
    inc += inc & 1;
    // Force 0xF sends all four parts, and the return sets each bit as sent.
    EXPECT_EQ(_ZENFontSelect(p.d.pdev, f, x, p.Rec(1), m, 0xF), 0xFu);
    const std::string full = Joined(p.Take());
    EXPECT_NE(full.find(em + " | GS " + std::to_string(inc) + " wmF | GS 0 slF | GS 0 roF | GS 0;1 mcF"),
              std::string::npos) << full;
    EXPECT_EQ(_ZENFontSelect(p.d.pdev, f, x, p.Rec(1), m, 0), 0u);  // nothing changed
    EXPECT_EQ(Joined(p.Take()), "");
    // half width: its own size mirrors, the width halved
    EXPECT_EQ(_HANFontSelect(p.d.pdev, f, x, p.Rec(1), m, 0), 0x6u);
    EXPECT_EQ(Joined(p.Take()), em + " | GS " + std::to_string(inc / 2) + " wmF | GS 0;2 mcF");
    // a vertical twin: its vertical form, height and width exchanged, turned a quarter
    p.Rec(1)->bVertical = 1;
    // Only the selection bit is forced, yet selecting the vertical form resends height, width,
    // slant and rotation, so all four bits come back.
    EXPECT_EQ(_ZENFontSelect(p.d.pdev, f, x, p.Rec(1), m, 0x1), 0xFu);
    const std::string vert = Joined(p.Take());
    EXPECT_EQ(vert.rfind("GS 2;2 ssF", 0), 0u) << vert;
    // em without its last 4 characters, " hmF", leaves "GS n", which is expected here as the
    // width.
    EXPECT_NE(vert.find("GS " + std::to_string(inc) + " hmF | " + em.substr(0, em.size() - 4) + " wmF | GS 0 slF | GS 90 roF"),
              std::string::npos) << vert;
    p.Rec(1)->bVertical = 0;
}

}  // namespace
