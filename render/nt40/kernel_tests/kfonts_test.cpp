// Device-font metrics as the kernel image reaches them: looked up in the
// driver image at each use, never copied.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/sysseam.h"
#include "drawing.h"
#include "platform/gdi/fontobj.h"
#include "text/fontinfo.h"
#include "text/subst.h"
#include "text/text_test_support.h"

namespace {

struct KernelFonts : ::testing::Test {
    FontDev d{FontModels(), 1};
    void SetUp() override {
        ASSERT_TRUE(NVLoadIFIMetrics(d.pdev, 1));
        ASSERT_GT(d.pdev->cDevFonts, 2u);
        d.pdev->dwModelWord72 = 1026;
    }
    const IFIMETRICS* Metrics(DWORD face) { return NVGetIFIMetrics(d.pdev->hModule, d.pdev->aFontInfo[face - 1].wIfiId); }
    DWORD Find(const IFIMETRICS* like) {
        std::vector<BYTE> ifi(like->cjThis);
        std::memcpy(ifi.data(), like, like->cjThis);
        FONTOBJ* fo = DelvoEngCreateFontObj(FO_TYPE_TRUETYPE, 0, reinterpret_cast<IFIMETRICS*>(ifi.data()), nullptr,
                                            nullptr, 0);
        const DWORD face = NVGetSubstFontID(d.pdev->hModule, nullptr, d.pdev, fo);
        DelvoEngDeleteFontObj(fo);
        return face;
    }
};

TEST_F(KernelFonts, QueryAnswersThePointerIntoTheImage) {
    for (DWORD f = 1; f <= d.pdev->cDevFonts; ++f) {
        EXPECT_EQ(d.pdev->aFontInfo[f - 1].pIfiMetrics, nullptr) << f;  // nothing loaded
        ULONG_PTR id = 7;
        EXPECT_EQ(DrvQueryFont(d.dh(), 0, f, &id), Metrics(f)) << f;
        EXPECT_NE(Metrics(f), nullptr) << f;
        EXPECT_EQ(id, 0u);
    }
    struct Case {
        ULONG face;
        WORD ifi;  // metrics id put in the first record, 0 to keep it
    } cases[] = {{0, 0}, {d.pdev->cDevFonts + 1, 0}, {1, 0xFFF0}};
    for (const Case& c : cases) {
        const WORD kept = d.pdev->aFontInfo[0].wIfiId;
        if (c.ifi) d.pdev->aFontInfo[0].wIfiId = c.ifi;
        ULONG_PTR id = 7;
        SetLastError(0);
        EXPECT_EQ(DrvQueryFont(d.dh(), 0, c.face, &id), nullptr) << c.face;
        EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER)) << c.face;
        d.pdev->aFontInfo[0].wIfiId = kept;
    }
}

TEST_F(KernelFonts, EqualScoresGoToTheFirstFaceAndMissingMetricsEndTheSearch) {
    // Face 2 made a second copy of face 1: the same family, the same score.
    const IFIMETRICS* first = Metrics(1);
    ASSERT_NE(first, nullptr);
    NVDEVFONT copy = d.pdev->aFontInfo[0];
    copy.iFace = 2;
    d.pdev->aFontInfo[1] = copy;
    EXPECT_EQ(Find(first), 1u);
    // A face whose metrics are missing from the image ends the same-family
    // search with nothing found.
    d.pdev->aFontInfo[2].wIfiId = 0xFFF0;
    EXPECT_EQ(Find(first), 0u);
}

}  // namespace
