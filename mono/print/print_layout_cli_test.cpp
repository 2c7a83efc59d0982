// Page layouts, stamps, form overlays and copies printed end to end on a
// Windows 2000 printer with the delvo program (drawing calls through the
// graphics entry, journal, despooler, job control, print module and
// job-line generator to the port), each checked on the port's bytes decoded
// into commands. Settings no delvo key reaches are put into the printer's
// stored devmode; the driver corrects it as it reads it.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "print_cli_fixture.h"

namespace {

// The lines of each sheet (up to and with its form feed).
std::vector<std::vector<std::string>> Sheets(const std::vector<std::string>& lines) {
    std::vector<std::vector<std::string>> sheets(1);
    for (const auto& l : lines) {
        sheets.back().push_back(l);
        if (l == "FF") sheets.emplace_back();
    }
    sheets.pop_back();
    return sheets;
}

// The page origins ("x;y loE") in the order they were set.
std::vector<std::pair<long, long>> Origins(const std::vector<std::string>& lines) {
    std::vector<std::pair<long, long>> v;
    for (const auto& l : lines) {
        long x = 0, y = 0;
        char end[8] = {};
        if (std::sscanf(l.c_str(), "GS %ld;%ld %7s", &x, &y, end) == 3 && std::string(end) == "loE") v.push_back({x, y});
    }
    return v;
}

// The first compact-mode move of a sheet ("ENC mvpG 0 x y").
std::pair<long, long> FirstMove(const std::vector<std::string>& sheet) {
    for (const auto& l : sheet) {
        long x = 0, y = 0;
        if (std::sscanf(l.c_str(), "ENC mvpG 0 %ld %ld", &x, &y) == 2) return {x, y};
    }
    return {0x7FFFFFFF, 0x7FFFFFFF};
}

bool Has(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

class PrintLayout : public PrintCli {
protected:
    void SetUp() override {
        PrintCli::SetUp();
        if (dir_.empty()) return;
        ASSERT_EQ(Run("printer add W --model 'Norva Delvo-A Advanced' --driver win2000 --port FILE:w.prn"), 0);
        // The first settings command stores the driver's devmode for the edits.
        ASSERT_EQ(Run("printer settings W --set resolution=600 --set paper=A4"), 0) << Errors();
    }
    std::vector<std::string> Print(int pages) {
        EXPECT_EQ(Run("print --printer W --sample yes --pages " + std::to_string(pages) + " --out w.out"), 0)
            << Errors();
        return Decode("w.out");
    }
};

// A4 at 600 dpi on model A: 4720 x 6776 printable dots, 120 dots in.
TEST_F(PrintLayout, TwoUpAndFourUpPutThePagesSideBySideOnOneSheet) {
    ASSERT_EQ(Run("printer settings W --set nup=2"), 0) << Errors();
    auto lines = Print(2);
    ASSERT_EQ(Sheets(lines).size(), 1u);
    EXPECT_TRUE(Has(lines, "GS 1 poE"));  // the sheet turned for two pages across it
    auto o = Origins(lines);
    ASSERT_EQ(o.size(), 2u);
    EXPECT_EQ(o[1].first - o[0].first, 6776 / 2);
    EXPECT_EQ(o[1].second, o[0].second);

    ASSERT_EQ(Run("printer settings W --set nup=4"), 0) << Errors();
    lines = Print(4);
    ASSERT_EQ(Sheets(lines).size(), 1u);
    EXPECT_TRUE(Has(lines, "GS 0 poE"));
    o = Origins(lines);
    ASSERT_EQ(o.size(), 4u);
    const std::pair<long, long> cells[] = {{0, 0}, {4720 / 2, 0}, {0, 6776 / 2}, {4720 / 2, 6776 / 2}};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(o[i].first - o[0].first, cells[i].first) << i;
        EXPECT_EQ(o[i].second - o[0].second, cells[i].second) << i;
    }
    // Six pages: a full sheet and one with the last two.
    EXPECT_EQ(Sheets(Print(6)).size(), 2u);
}

TEST_F(PrintLayout, APosterPrintsEveryTileOnASheetOfItsOwn) {
    // Tiles -1, -2, -3: 2 x 2, 3 x 3 and 4 x 4 sheets, row by row.
    for (const int side : {2, 3, 4}) {
        ASSERT_TRUE(Edit500("W", [&](Devmode500& d) {
            d.priv.pvPosterFlags |= 0x01;
            d.priv.pvPosterTiles = SHORT(1 - side);
        }));
        const auto sheets = Sheets(Print(1));
        ASSERT_EQ(sheets.size(), size_t(side * side)) << side;
        // The page's first figure starts at (300, 420): each tile shows the
        // page moved by whole sheets.
        for (int i = 0; i < side * side; ++i) {
            const std::pair<long, long> at{300 - 4720L * (i % side), 420 - 6776L * (i / side)};
            EXPECT_EQ(FirstMove(sheets[size_t(i)]), at) << side << " x " << side << ", tile " << i;
        }
    }
}

TEST_F(PrintLayout, ATextStampIsPrintedTurnedOverThePage) {
    const auto plain = Print(1);
    ASSERT_TRUE(Edit500("W", [](Devmode500& d) {
        d.priv.pvLayoutFlags |= NV500_LAYOUT_STAMP;
        NVStampMark500& s = d.priv.pvStamp;
        s.wStampKind = 1;  // text
        s.wStampAttr = 0;
        std::memset(s.szStampString, 0, sizeof s.szStampString);
        std::strcpy(s.szStampString, "DRAFT");
        s.wFontID = 101;  // a device font of the model
        s.wDensity = 50;
        s.sAngle = 45;
        s.wLocation = 0;
        s.wStampSize = 50;
    }));
    const auto lines = Print(2);
    const auto sheets = Sheets(lines);
    ASSERT_EQ(sheets.size(), 2u);
    EXPECT_FALSE(Has(plain, "GS 45 roF"));
    for (const auto& sheet : sheets) {
        // The font turned by 45 degrees, then the letters one by one.
        auto at = std::find(sheet.begin(), sheet.end(), "GS 45 roF");
        ASSERT_NE(at, sheet.end());
        std::string letters;
        for (; at != sheet.end(); ++at)
            if (at->size() == 1) letters += *at;
        EXPECT_EQ(letters.substr(0, 5), "DRAFT");
    }
    // Only on the first page when asked so.
    ASSERT_TRUE(Edit500("W", [](Devmode500& d) { d.priv.pvLayoutFlags |= NV500_LAYOUT_STAMP_FIRST; }));
    const auto first = Sheets(Print(2));
    ASSERT_EQ(first.size(), 2u);
    EXPECT_TRUE(Has(first[0], "GS 45 roF"));
    EXPECT_FALSE(Has(first[1], "GS 45 roF"));

    // A built-in bitmap of the stamp resource module: one more image, its
    // centre on the page's.
    ASSERT_TRUE(Edit500("W", [](Devmode500& d) {
        d.priv.pvLayoutFlags &= WORD(~NV500_LAYOUT_STAMP_FIRST);
        NVStampMark500& s = d.priv.pvStamp;
        s.wStampKind = 0;
        s.wStampAttr = 0x08;
        std::memset(s.szStampString, 0, sizeof s.szStampString);
        s.szStampString[0] = 1;  // the resource's id
        s.wDensity = 100;
        s.sAngle = 0;
    }));
    const auto bitmap = Print(1);
    auto images = [](const std::vector<std::string>& lines) {
        return std::count_if(lines.begin(), lines.end(),
                             [](const std::string& l) { return l.size() > 4 && l.compare(l.size() - 4, 4, " srI") == 0; });
    };
    EXPECT_EQ(images(bitmap), images(plain) + 1);
    long x = -1, y = -1, w = 0, h = 0;
    for (size_t i = 2; i < bitmap.size(); ++i) {
        long mode = 0, sw = 0, sh = 0, dw = 0, dh = 0;
        if (std::sscanf(bitmap[i].c_str(), "GS %ld;%ld;%ld;%ld;%ld;", &mode, &sw, &sh, &dw, &dh) == 5 &&
            bitmap[i].find(" srI") != std::string::npos &&
            std::sscanf(bitmap[i - 2].c_str(), "GS %ld X", &x) == 1 &&
            std::sscanf(bitmap[i - 1].c_str(), "GS %ld Y", &y) == 1)
            w = dw, h = dh;  // the last image of the page: the stamp over it
    }
    ASSERT_GT(w, 0);
    EXPECT_LE(std::labs(x + w / 2 - 4720 / 2), 1) << x << " " << w;
    EXPECT_LE(std::labs(y + h / 2 - 6776 / 2), 1) << y << " " << h;
}

TEST_F(PrintLayout, AFormOverlayKeptInThePrinterFramesEveryPage) {
    OwnDriverFolderWithForm5();
    const std::string driver = dir_ + "/driver";
    // Model B takes form overlays (model A has none).
    ASSERT_EQ(Run("printer add B --model 'Norva Delvo-B Advanced' --driver win2000 --port FILE:b.prn"), 0);
    ASSERT_EQ(Run("printer settings B --set overlay=FORM0005"), 0) << Errors();
    auto print = [&] {
        EXPECT_EQ(Run("print --printer B --sample yes --pages 2 --out b.out"), 0) << Errors();
        return Decode("b.out");
    };
    const auto lines = print();
    const auto v = SetValues(lines);
    EXPECT_EQ(v.count("FO") ? v.at("FO") : "", "ON");
    EXPECT_EQ(v.count("FN") ? v.at("FN") : "", "5");
    const auto sheets = Sheets(lines);
    ASSERT_EQ(sheets.size(), 2u);
    for (const auto& sheet : sheets) {
        // Each page ends by switching to the stored form before the feed.
        ASSERT_GE(sheet.size(), 4u);
        const std::vector<std::string> end(sheet.end() - 4, sheet.end());
        EXPECT_EQ(end, (std::vector<std::string>{"GS 0 csE", "GS 0 bcI", "GS 0 sarG", "FF"}));
    }
    // The next page switches back to its own drawing.
    EXPECT_EQ(std::vector<std::string>(sheets[1].begin(), sheets[1].begin() + 2),
              (std::vector<std::string>{"GS 1 csE", "GS 2 sarG"}));
    // A form the engine no longer holds prints no form.
    ASSERT_EQ(unlink((driver + "/NVFORMS/FORM0005.OVC").c_str()), 0);
    const auto without = print();
    EXPECT_EQ(SetValues(without).count("FO"), 0u);
    EXPECT_FALSE(Has(without, "GS 0 sarG"));
}

// Model B collates in the printer only with its hard disk; without it the
// despooler sends the document once a copy.
TEST_F(PrintLayout, CollatedCopiesByThePrinterOrByTheDespooler) {
    ASSERT_EQ(Run("printer add B --model 'Norva Delvo-B Advanced' --driver win2000 --port FILE:b.prn"), 0);
    ASSERT_EQ(Run("printer options B --set hdd=on"), 0) << Errors();
    ASSERT_EQ(Run("printer settings B --set copies=3 --set collate=on"), 0) << Errors();
    // This model's collation follows the public collate field.
    ASSERT_TRUE(Edit500("B", [](Devmode500& d) { d.pub.dmCollate = DMCOLLATE_TRUE; }));
    const struct {
        const char* option;
        size_t sheets;
        const char *co, *qt;
    } cases[] = {{"hdd=on", 2, "1", "3"}, {"hdd=off", 6, "1", "1"}};
    for (const auto& c : cases) {
        ASSERT_EQ(Run(std::string("printer options B --set ") + c.option), 0) << Errors();
        ASSERT_EQ(Run("print --printer B --sample yes --pages 2 --out b.out"), 0) << Errors();
        const auto lines = Decode("b.out");
        EXPECT_EQ(Sheets(lines).size(), c.sheets) << c.option;
        EXPECT_EQ(SetValues(lines)["CO"], c.co) << c.option;
        EXPECT_EQ(SetValues(lines)["QT"], c.qt) << c.option;
    }
    // Uncollated, the printer makes the copies of each page.
    ASSERT_TRUE(Edit500("B", [](Devmode500& d) { d.pub.dmCollate = DMCOLLATE_FALSE; }));
    ASSERT_EQ(Run("print --printer B --sample yes --pages 2 --out b.out"), 0) << Errors();
    const auto lines = Decode("b.out");
    EXPECT_EQ(Sheets(lines).size(), 2u);
    EXPECT_EQ(SetValues(lines)["CO"], "3");
    EXPECT_EQ(SetValues(lines)["QT"], "1");
}

}  // namespace
