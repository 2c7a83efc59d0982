// The sample page's barcode line through the application's font and text
// calls: delvo print --sample as a process, the symbols read back from the
// download characters it defines and prints.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "delvo_program_test_support.h"

namespace {

bool Contains(const std::vector<long>& all, const std::vector<long>& part) {
    return std::search(all.begin(), all.end(), part.begin(), part.end()) != all.end();
}

TEST(BarcodeSample, SymbolsOnTheSamplePage) {
    const std::string delvo = DelvoProgram();
    if (delvo.empty()) GTEST_SKIP() << "the delvo program is not built";
    char dir[] = "/tmp/delvo-barcode-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::vector<std::string> lines = SamplePageLines(delvo, dir);
    (void)!system(("rm -rf '" + std::string(dir) + "'").c_str());
    ASSERT_FALSE(lines.empty());
    // download characters: number -> bitmap height; then the heights printed, in order
    std::map<long, long> height;
    std::vector<long> printed;
    for (const std::string& l : lines) {
        long size, id, w, h, n;
        if (l.find(" db{I") != std::string::npos &&
            std::sscanf(l.c_str(), "GS %ld;%ld;%ld;%ld;", &size, &id, &w, &h) == 4)
            height[id] = h;
        else if (l.size() > 4 && l.compare(l.size() - 4, 4, " dbI") == 0 && std::sscanf(l.c_str(), "GS %ld", &n) == 1)
            printed.push_back(height.count(n) ? height[n] : -1);
    }
    // a box glyph is em / 2 + its glyph index long: em 500 dots for the
    // EAN-13 (60 pt at 600 dpi), 300 for the Code 128 (36 pt)
    auto boxes = [](long em, std::vector<long> glyphs) {
        for (long& g : glyphs) g += em / 2;
        return glyphs;
    };
    // 490123456789 and its check digit 4: guard, ABAABB, centre, set C, guard;
    // then the human-readable line with the first digit in front
    EXPECT_TRUE(Contains(printed, boxes(500, {15, 27, 38, 19, 20, 41, 42, 17, 33, 34, 35, 36, 37, 32, 15})));
    EXPECT_TRUE(Contains(printed, boxes(500, {74, 79, 70, 71, 72, 73, 74, 75, 76, 77, 78, 79, 74})));
    // Delvo-2026: Start B, D e l v o -, Code C, 20, 26, check 41, Stop
    EXPECT_TRUE(Contains(printed, boxes(300, {204, 136, 169, 176, 186, 179, 113, 199, 120, 126, 141, 206})));
}

}  // namespace
