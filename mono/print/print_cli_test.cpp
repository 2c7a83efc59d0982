// A Windows 2000 printer prints end to end with the delvo program (drawing
// calls through the graphics entry, journal, despooler, job control and the
// print module to the port), and its stream compared with the NT 3.51
// driver's for the same model and settings.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "render/delvo_program_test_support.h"

namespace {

class PrintCli : public ::testing::Test {
protected:
    void SetUp() override {
        delvo_ = DelvoProgram();
        if (delvo_.empty()) GTEST_SKIP() << "the delvo program is not built";
        char tmpl[] = "/tmp/delvo-print-XXXXXX";
        ASSERT_TRUE(mkdtemp(tmpl));
        dir_ = tmpl;
    }
    void TearDown() override {
        if (!dir_.empty()) (void)!std::system(("rm -rf '" + dir_ + "'").c_str());
    }
    int Run(const std::string& args, std::string* out = nullptr) {
        int status = -1;
        const std::string o =
            RunCommand("cd '" + dir_ + "' && DELVO_STORE=store.db " + delvo_ + " " + args + " 2>>err.txt", &status);
        if (out) *out = o;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::vector<std::string> Decode(const std::string& file) {
        int status = -1;
        auto lines = DecodedLines("cd '" + dir_ + "' && DELVO_STORE=store.db " + delvo_, file, &status);
        EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 0) << file << " does not decode whole";
        return lines;
    }
    std::string delvo_, dir_;
};

size_t CountPrefix(const std::vector<std::string>& lines, const std::string& prefix) {
    size_t n = 0;
    for (const auto& l : lines) n += l.rfind(prefix, 0) == 0;
    return n;
}

TEST_F(PrintCli, AWindows2000PrinterPrintsWholeJobs) {
    ASSERT_EQ(Run("printer add W2 --model 'Norva Delvo-B Advanced' --driver win2000 --port FILE:port.prn"), 0);
    ASSERT_EQ(Run("printer add W5 --model 'Norva Delvo-C Advanced' --driver win2000 --port FILE:port5.prn"), 0);
    ASSERT_EQ(Run("print --printer W2 --sample yes --pages 2 --out two.prn"), 0);
    const auto lines = Decode("two.prn");
    ASSERT_GT(lines.size(), 50u);
    EXPECT_EQ(lines[0], "ESC 0x01");
    EXPECT_EQ(lines[1], "@KWL");
    EXPECT_EQ(lines[2], "@KWL SJ");
    EXPECT_EQ(lines[3].rfind("@KWL JI ID=", 0), 0u) << lines[3];
    EXPECT_EQ(CountPrefix(lines, "@KWL SE LA=TAVLIN"), 1u);
    EXPECT_EQ(CountPrefix(lines, "@KWL EN LA=TAVLIN"), 1u);
    EXPECT_EQ(CountPrefix(lines, "FF"), 2u);
    EXPECT_EQ(CountPrefix(lines, "@KWL JI PAGES=\"2\""), 1u);
    EXPECT_EQ(CountPrefix(lines, "@KWL EJ"), 1u);
    // Model B takes compact mode: its figures decode by the names it declared.
    EXPECT_GT(CountPrefix(lines, "ENC "), 0u);
    EXPECT_EQ(CountPrefix(lines, "ENC ?"), 0u);
    std::string raster;
    EXPECT_EQ(Run("raster two.prn", &raster), 0) << raster;
    EXPECT_EQ(raster.find("does not decode"), std::string::npos) << raster;
    // Model C: no compact mode; copies go in the SET line.
    ASSERT_EQ(Run("printer settings W5 --set copies=3"), 0);
    ASSERT_EQ(Run("print --printer W5 --sample yes --out c.prn"), 0);
    const auto c = Decode("c.prn");
    EXPECT_EQ(CountPrefix(c, "ENC "), 0u);
    EXPECT_EQ(CountPrefix(c, "GS 1;1 ecE"), 0u);
    bool copies = false;
    for (const auto& l : c) copies |= l.rfind("@KWL SET", 0) == 0 && l.find(" CO=3 QT=1") != std::string::npos;
    EXPECT_TRUE(copies);
}

// The values of the SET line by key.
std::map<std::string, std::string> SetValues(const std::vector<std::string>& lines) {
    std::map<std::string, std::string> v;
    for (const auto& l : lines)
        if (l.rfind("@KWL SET", 0) == 0) {
            std::stringstream ss(l.substr(8));
            for (std::string item; ss >> item;) {
                const size_t eq = item.find('=');
                if (eq != std::string::npos) v[item.substr(0, eq)] = item.substr(eq + 1);
            }
        }
    return v;
}

TEST_F(PrintCli, SameSettingsAgreeWithTheNt351Driver) {
    ASSERT_EQ(Run("printer add N --model 'Norva Delvo-A Advanced' --port FILE:n.prn"), 0);
    ASSERT_EQ(Run("printer add W --model 'Norva Delvo-A Advanced' --driver win2000 --port FILE:w.prn"), 0);
    struct Case {
        const char* settings;
    };
    // The settings both generations take through delvo (a Windows 2000
    // printer has no output-bin, stacking, form or option settings there).
    for (const Case& c : {Case{"resolution=600 paper=A4"}, Case{"resolution=300 paper=Letter"},
                          Case{"orientation=landscape"}, Case{"copies=3 resolution=300"}}) {
        std::string set;
        std::stringstream ss(c.settings);
        for (std::string kv; ss >> kv;) set += " --set " + kv;
        ASSERT_EQ(Run("printer settings N" + set), 0) << c.settings;
        ASSERT_EQ(Run("printer settings W" + set), 0) << c.settings;
        ASSERT_EQ(Run("print --printer N --sample yes --out n.out"), 0) << c.settings;
        ASSERT_EQ(Run("print --printer W --sample yes --out w.out"), 0) << c.settings;
        const auto n = Decode("n.out"), w = Decode("w.out");
        // Framing lines.
        for (const auto* lines : {&n, &w}) {
            EXPECT_EQ((*lines)[0], "ESC 0x01") << c.settings;
            EXPECT_EQ(CountPrefix(*lines, "@KWL SE LA=TAVLIN"), 1u) << c.settings;
            EXPECT_EQ(CountPrefix(*lines, "@KWL EN LA=TAVLIN"), 1u) << c.settings;
        }
        EXPECT_EQ(CountPrefix(n, "FF"), CountPrefix(w, "FF")) << c.settings;
        // The SET values both generations write must agree (offsets as numbers).
        auto nv = SetValues(n), wv = SetValues(w);
        for (const char* key : {"RS", "PU", "PS", "ZO", "EC", "DX", "BD", "FO", "FN", "QT"}) {
            if (!nv.count(key) || !wv.count(key)) continue;
            EXPECT_EQ(nv[key], wv[key]) << key << " with " << c.settings;
        }
        for (const char* key : {"RS", "PS", "ZO", "EC", "DX", "TO", "LO"})
            EXPECT_TRUE(nv.count(key) && wv.count(key)) << key << " with " << c.settings;
        for (const char* key : {"TO", "TB", "LO", "LB"})
            if (nv.count(key) && wv.count(key)) {
                EXPECT_EQ(std::stod(nv[key]), std::stod(wv[key])) << key;
            }
    }
}

}  // namespace
