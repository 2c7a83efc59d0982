// The sample page's text through the delvo program: a paragraph in a device
// face, a line of downloaded TrueType characters and a heading running down
// the right edge of the page.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <cstdio>
#include <string>
#include <vector>

#include "delvo_program_test_support.h"

namespace {

TEST(SampleText, ParagraphTrueTypeLineAndHeading) {
    const std::string delvo = DelvoProgram();
    if (delvo.empty()) GTEST_SKIP() << "the delvo program is not built";
    char dir[] = "/tmp/delvo-sampletext-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string d = dir;
    const std::vector<std::string> lines = SamplePageLines(delvo, d);
    (void)!system(("rm -rf '" + d + "'").c_str());
    ASSERT_FALSE(lines.empty());
    std::string listing;
    for (const std::string& l : lines) listing += l + "\n";
    // the paragraph: Dutch801 SWM at 10 points, upright, on lines 8.9 in and more down
    auto find = [&](const std::string& l, size_t from = 0) {
        for (size_t i = from; i < lines.size(); ++i)
            if (lines[i] == l) return i;
        return lines.size();
    };
    const size_t body = find("GS 4116 tfF");
    ASSERT_LT(body, lines.size()) << listing;
    EXPECT_LT(find("GS 80 hmF", body), find("GS 0 roF", body));
    // the number of the first "GS <n> <letter>" from line i on
    auto first = [&](size_t i, char letter) {
        for (; i < lines.size(); ++i) {
            const std::string& l = lines[i];
            long v = 0;
            if (l.size() > 5 && l.back() == letter && l[l.size() - 2] == ' ' && std::sscanf(l.c_str(), "GS %ld", &v) == 1)
                return v;
        }
        return 0L;
    };
    const long y = first(body, 'Y');
    EXPECT_GE(y, 600 * 89 / 10);
    EXPECT_LE(y, 600 * 99 / 10);
    // the TrueType line: characters defined, then printed by number
    size_t defined = 0, printed = 0;
    for (const std::string& l : lines) {
        defined += l.find(" db{I") != std::string::npos;
        printed += l.size() > 4 && l.compare(l.size() - 4, 4, " dbI") == 0;
    }
    EXPECT_GE(defined, 15u);
    EXPECT_GT(printed, defined);
    // the heading: turned to run down the page, right of 7.2 in
    const size_t heading = find("GS 270 roF");
    ASSERT_LT(heading, lines.size()) << listing;
    EXPECT_GT(first(heading, 'X'), 600 * 72 / 10);
}

}  // namespace
