#include <gtest/gtest.h>
#include "layout.h"

namespace {

// One row per page: the placement decisions of a job, driven as a table.
struct Row {
    WORD kind, order, binding;
    WORD orientation;
    DWORD page;  // 1-based page of the job
    LONG x, y;   // origin of the page
    bool ff;     // the page ends a sheet
    WORD orient; // page-orientation code
};

TEST(Placement, OriginsFormFeedsAndOrientation) {
    // Output page 2000 x 3000 dots; print offset (10, 20).
    const Row rows[] = {
        // plain pages: origin at the print offset, every page a sheet
        {0, 0, 0, 1, 1, 10, 20, true, 0},
        {0, 0, 0, 2, 2, 10, 20, true, 1},
        // two-up, order 4: the second page moves right by half the output length
        {1, 4, 0, 1, 1, 10, 20, false, 1},
        {1, 4, 0, 1, 2, 1510, 20, true, 1},
        {1, 4, 0, 1, 3, 10, 20, false, 1},
        {1, 5, 0, 2, 1, 1510, 20, false, 0},
        {1, 6, 0, 1, 2, 10, 1020, true, 1},
        // booklet: sheets end after the third and fourth page of each four
        {2, 0, 0, 1, 1, 10, 20, false, 1},
        {2, 0, 0, 1, 2, 1510, 20, false, 1},
        {2, 0, 0, 1, 3, 10, 20, true, 1},
        {2, 0, 0, 1, 4, 1510, 20, true, 1},
        {2, 3, 3, 1, 1, 10, 1020, false, 1},
        // four-up order 0: origin, right, below, below right
        {3, 0, 0, 1, 1, 10, 20, false, 0},
        {3, 0, 0, 1, 2, 1010, 20, false, 0},
        {3, 0, 0, 1, 3, 10, 1520, false, 0},
        {3, 0, 0, 1, 4, 1010, 1520, true, 0},
        {3, 3, 0, 1, 2, 1010, 1520, false, 0},
        {3, 7, 0, 1, 2, 10, 20, false, 0},  // unknown order: no move
    };
    for (const Row& r : rows) {
        NVLAYOUT lo{};
        PRINTERSTATUS ps{};
        if (r.kind) lo.flLayout = NV_LO_NUP;
        lo.wLayout[NV_WL_NUPKIND] = r.kind;
        lo.wLayout[NV_WL_NUPORDER] = r.order;
        lo.wLayout[NV_WL_NUPBINDING] = r.binding;
        ps.wOrientation = r.orientation;
        ps.ptPrintOffset = {10, 20};
        ps.ptOutPhysPage = {2000, 3000};
        lo.cLayoutPages = r.page - 1;  // at set-up the page is not yet counted
        POINTL org = NVPageOrigin(&lo, &ps);
        EXPECT_EQ(org.x, r.x) << r.kind << "/" << r.order << " page " << r.page;
        EXPECT_EQ(org.y, r.y) << r.kind << "/" << r.order << " page " << r.page;
        EXPECT_EQ(_GetPageOrient(&lo, &ps), r.orient) << r.kind << " page " << r.page;
        lo.cLayoutPages = r.page;  // at the page end it is
        EXPECT_EQ(NVPageEndsSheet(&lo) != 0, r.ff) << r.kind << " page " << r.page;
    }
}

TEST(Placement, LastSheetAtJobEnd) {
    struct {
        WORD kind;
        DWORD pages;
        bool open;
    } rows[] = {{1, 3, true}, {1, 4, false}, {1, 1, true}, {1, 0, false}, {3, 5, true}, {3, 8, false},
                {2, 1, true}, {2, 2, true},  {2, 3, false}, {2, 4, false}, {2, 6, true}, {0, 3, false}};
    for (auto& r : rows) {
        NVLAYOUT lo{};
        if (r.kind) lo.flLayout = NV_LO_NUP;
        lo.wLayout[NV_WL_NUPKIND] = r.kind;
        lo.cLayoutPages = r.pages;
        EXPECT_EQ(NVLastSheetOpen(&lo) != 0, r.open) << r.kind << " with " << r.pages;
    }
}

TEST(Placement, CopiesOfASheet) {
    struct {
        WORD unit;
        DWORD collate;
        WORD copies;
    } rows[] = {{1, 0, 3}, {1, 1, 1}, {4, 0, 1}, {5, 1, 3}, {3, 1, 1}, {10, 1, 1}, {6, 0, 3}};
    for (auto& r : rows) {
        PRINTERSTATUS ps{};
        ps.wCopies = 3;
        ps.wOutputUnit = r.unit;
        ps.bCollate = r.collate;
        EXPECT_EQ(NVSheetCopies(&ps), r.copies) << r.unit;
    }
}

TEST(Placement, UpsideDownAddsTwo) {
    NVLAYOUT lo{};
    PRINTERSTATUS ps{};
    lo.flLayout = NV_LO_UPSIDEDOWN;
    ps.wOrientation = 2;
    EXPECT_EQ(_GetPageOrient(&lo, &ps), 3);
    lo.flLayout |= NV_LO_NUP;
    lo.wLayout[NV_WL_NUPKIND] = 1;
    EXPECT_EQ(_GetPageOrient(&lo, &ps), 2);
}

}  // namespace
