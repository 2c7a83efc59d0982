// delvo print --sample as a process: the sample page's lines, fills,
// hatches and clipped figure reach the printer data as path commands.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "delvo/printer_testing.h"
#include "delvo/spooler_admin.h"
#include "delvo/store_testing.h"
#include "delvo_program_test_support.h"

namespace {

namespace sp = delvo::spooler;

TEST(SamplePage, PrintedAndDecoded) {
    const std::string delvo = DelvoProgram();
    if (delvo.empty()) GTEST_SKIP() << "the delvo program is not built";
    delvo::store::ScopedTempStore store;
    const std::string d = store.dir();
    ASSERT_FALSE(d.empty());
    std::string error;
    ASSERT_TRUE(sp::AddFilePrinter(d, "Laser", "Norva Delvo-A Advanced", &error)) << error;
    int status = -1;
    std::string said = RunCommand(delvo + " print --printer Laser --sample yes --out '" + d + "/out.prn'", &status);
    ASSERT_EQ(status, 0) << said;
    std::vector<std::string> lines = DecodedLines(delvo, d + "/out.prn", &status);
    ASSERT_EQ(status, 0);
    auto count = [&](const std::string& tail) {
        return std::count_if(lines.begin(), lines.end(), [&](const std::string& l) {
            return l.size() >= tail.size() && l.compare(l.size() - tail.size(), tail.size(), tail) == 0;
        });
    };
    EXPECT_EQ(count(" dlG"), 4);       // dash, dot, dash-dot, dash-dot-dot
    EXPECT_GE(count(" bzpG"), 2);      // the ellipses and the wave
    // Six hatches, each downloaded once; the pattern-brush rectangle comes from
    // a path, so the engine draws it and hands it back as an image.
    EXPECT_EQ(count(" sp{E"), 6);
    EXPECT_GE(count("1;4 drpG"), 8);   // filled and outlined shapes
    EXPECT_EQ(count("FF"), 1);         // one page; the pattern data is skipped
    // The clipped figure: two clip rectangles, each a clip path, the figure drawn per rectangle.
    EXPECT_GE(count("0;2 capG"), 2);
    // The images, as the printer expands them: the grey gradient and the
    // halftoned picture (each 1.2 in high, in pieces) and the logo twice.
    const std::string images = RunCommand(delvo + " raster '" + d + "/out.prn'", &status);
    ASSERT_EQ(status, 0) << images;
    std::map<long, long> heightByWidth;
    for (size_t at = images.find("IMAGE "); at != std::string::npos; at = images.find("IMAGE ", at + 1)) {
        long w = 0, h = 0;
        if (std::sscanf(images.c_str() + images.find(": ", at) + 2, "%ldx%ld", &w, &h) == 2) heightByWidth[w] += h;
    }
    EXPECT_EQ(heightByWidth[1200], 720);  // 2 in x 1.2 in at 600 dpi
    EXPECT_EQ(heightByWidth[1080], 720);  // 1.8 in x 1.2 in
    EXPECT_EQ(heightByWidth[480], 960);   // two logos of 0.8 in
}

}  // namespace
