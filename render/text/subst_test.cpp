// Which device face replaces a TrueType font: same family first, then the
// model's default substitution table, scored by bold and italic.
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include <vector>
#include "platform/gdi/fontobj.h"
#include "text/fontinfo.h"
#include "text/subst.h"
#include "text/text_test_support.h"

namespace {

// Engine metrics of a TrueType font with the given family and style bits.
std::vector<BYTE> TrueTypeMetrics(const std::u16string& family, USHORT fsSelection) {
    std::vector<BYTE> b(sizeof(IFIMETRICS) + 2 * (family.size() + 1) + 2, 0);
    auto* m = reinterpret_cast<IFIMETRICS*>(b.data());
    m->cjThis = ULONG(b.size());
    m->dpwszFamilyName = sizeof(IFIMETRICS);
    m->fsSelection = fsSelection;
    m->jWinPitchAndFamily = 0x02;
    m->fwdUnitsPerEm = 2048;
    std::memcpy(b.data() + sizeof(IFIMETRICS), family.data(), 2 * family.size());
    return b;
}

std::u16string FamilyOfFace(DEVDATA* pdev, DWORD face) {
    const IFIMETRICS* m = pdev->aFontInfo[face - 1].pIfiMetrics;
    return reinterpret_cast<const char16_t*>(reinterpret_cast<const BYTE*>(m) + m->dpwszFamilyName);
}

struct Subst : ::testing::Test {
    FontDev d{FontModels(), 1};
    void SetUp() override {
        ASSERT_GT(NVLoadIFIMetrics(d.pdev, 1), 0u);
        d.pdev->dwModelWord72 = 1026;
    }
    DWORD Find(const std::u16string& family, USHORT sel, ULONG sim = 0) {
        std::vector<BYTE> ifi = TrueTypeMetrics(family, sel);
        FONTOBJ* fo = DelvoEngCreateFontObj(FO_TYPE_TRUETYPE | sim, 0, reinterpret_cast<IFIMETRICS*>(ifi.data()), nullptr,
                                            nullptr, 0);
        const DWORD face = NVGetSubstFontID(d.pdev->hModule, nullptr, d.pdev, fo);
        DelvoEngDeleteFontObj(fo);
        return face;
    }
    USHORT Sel(DWORD face) { return d.pdev->aFontInfo[face - 1].pIfiMetrics->fsSelection; }
};

TEST_F(Subst, TableNamesTheDeviceFaceWithTheBestStyle) {
    struct Case {
        std::u16string family;
        USHORT sel;
        ULONG sim;
        std::u16string device;
        USHORT want;  // fsSelection bits of the face found
    } cases[] = {
        {u"Arial", FM_SEL_REGULAR, 0, u"Swiss721 SWM", FM_SEL_REGULAR},
        {u"Arial", FM_SEL_BOLD | FM_SEL_ITALIC, 0, u"Swiss721 SWM", FM_SEL_BOLD | FM_SEL_ITALIC},
        {u"Arial", FM_SEL_REGULAR, FO_SIM_ITALIC, u"Swiss721 SWM", FM_SEL_ITALIC},
        {u"Times New Roman", FM_SEL_BOLD, 0, u"Dutch801 SWM", FM_SEL_BOLD},
        {u"Courier New", FM_SEL_REGULAR, 0, u"Courier SWC", FM_SEL_REGULAR},
        {u"Swiss742 SWC", FM_SEL_ITALIC, 0, u"Swiss742 SWC", FM_SEL_ITALIC},  // same family, no table needed
    };
    for (const Case& c : cases) {
        const DWORD face = Find(c.family, c.sel, c.sim);
        ASSERT_GT(face, 0u) << std::string(c.family.begin(), c.family.end());
        EXPECT_EQ(FamilyOfFace(d.pdev, face), c.device);
        EXPECT_EQ(Sel(face) & (FM_SEL_BOLD | FM_SEL_ITALIC), c.want & (FM_SEL_BOLD | FM_SEL_ITALIC));
    }
    EXPECT_EQ(Find(u"Nonesuch", FM_SEL_REGULAR), 0u);
    EXPECT_EQ(Find(u"arial", FM_SEL_REGULAR), 0u);       // names compare case-sensitively
    EXPECT_EQ(Find(u"@Arial", FM_SEL_REGULAR), 0u);      // no vertical faces on this model
}

TEST_F(Subst, DeviceFamilyNamesWithoutATerminatorNeverMatch) {
    // Every device face named "Z" in its record's last two bytes, with no
    // terminator before the record ends.
    for (DWORD f = 1; f <= d.pdev->cDevFonts; ++f) {
        IFIMETRICS* m = d.pdev->aFontInfo[f - 1].pIfiMetrics;
        ASSERT_TRUE(m);
        m->dpwszFamilyName = LONG(m->cjThis) - 2;
        std::memcpy(reinterpret_cast<BYTE*>(m) + m->cjThis - 2, u"Z", 2);
    }
    EXPECT_EQ(Find(u"Z", FM_SEL_REGULAR), 0u);
    EXPECT_EQ(Find(u"Arial", FM_SEL_REGULAR), 0u) << "the table's device faces are not found either";
}

TEST_F(Subst, AttributeScores) {
    std::vector<BYTE> want = TrueTypeMetrics(u"X", FM_SEL_BOLD | FM_SEL_ITALIC);
    FONTOBJ fo{};
    const auto* tt = reinterpret_cast<IFIMETRICS*>(want.data());
    // faces 1-4: Swiss721 SWM regular, bold, italic, bold italic; each offers the simulations it lacks
    EXPECT_EQ(NVCheckFontAttribute(tt, d.pdev->aFontInfo[3].pIfiMetrics, &fo), 0u + 2 + 1);  // bold italic has no simulations
    EXPECT_EQ(NVCheckFontAttribute(tt, d.pdev->aFontInfo[2].pIfiMetrics, &fo), 16u + 2);
    EXPECT_EQ(NVCheckFontAttribute(tt, d.pdev->aFontInfo[1].pIfiMetrics, &fo), 32u + 1);
    EXPECT_EQ(NVCheckFontAttribute(tt, d.pdev->aFontInfo[0].pIfiMetrics, &fo), 48u);
    std::vector<BYTE> plain = TrueTypeMetrics(u"X", FM_SEL_REGULAR);
    EXPECT_EQ(NVCheckFontAttribute(reinterpret_cast<IFIMETRICS*>(plain.data()), d.pdev->aFontInfo[3].pIfiMetrics, &fo), 0u);
}

}  // namespace

namespace {

// The byte a substituted character is written as: symbol-area characters
// by their low byte, characters the code table lacks as ".".
TEST(SubstBytes, CharactersThroughTheCodeTable) {
    struct Case {
        char16_t w;
        BYTE want;
    } cases[] = {{u'A', 0x41}, {u'\uF041', 0x41}, {u'\u00E9', 0xE9}, {u'\uF0E9', 0xE9},
                 {u'\u3042', 0x2E}, {u'\u0007', 0x2E}};
    for (const Case& c : cases) EXPECT_EQ(NVSubstByte(c.w), c.want) << std::hex << int(c.w);
}

}  // namespace
