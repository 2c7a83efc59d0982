// The sample page's barcode line printed on a Windows 2000 printer with the
// delvo program, the port's bytes composed into a page as the printer would
// put them on paper and every symbol read back with zbar: the bars go
// through the journal, the despooler, job control and the print module.
#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>
#include <utility>

#include "print_cli_fixture.h"
#include "render/page_compose_test_support.h"
#include "render/text/barcode_scan.h"

namespace {

using barscan::Scan;
using barscan::Symbol;

std::string FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

TEST_F(PrintCli, TheBarcodeLineOfAWindows2000PrinterScans) {
    ASSERT_EQ(Run("printer add W --model 'Norva Delvo-A Advanced' --driver win2000 --port FILE:w.prn"), 0);
    ASSERT_EQ(Run("print --printer W --sample yes --out w.out"), 0) << Errors();
    const std::string stream = FileBytes(dir_ + "/w.out");
    ASSERT_FALSE(stream.empty());
    // the barcode line, 9.9 in down to the foot of the page, at 600 dpi
    const std::set<Symbol> found = Scan(ComposePage(stream, 0, 5940, 5100, 6600));
    const Symbol expected[] = {
        {"EAN-13", "4901234567894"}, {"UPC-A", "036000291452"}, {"EAN-8", "49012347"},
        {"CODE-128", "Delvo-2026"},  {"I2/5", "12345670"},      {"CODE-39", "DELVO-26I"},
        {"Codabar", "A123450B"},
    };
    for (const Symbol& s : expected) EXPECT_EQ(found.count(s), 1u) << s.first << " " << s.second;
    for (const Symbol& s : found)
        EXPECT_NE(std::find(std::begin(expected), std::end(expected), s), std::end(expected))
            << "unexpected " << s.first << " " << s.second;
}

}  // namespace
