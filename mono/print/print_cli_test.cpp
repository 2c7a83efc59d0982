// A Windows 2000 printer prints end to end with the delvo program (drawing
// calls through the graphics entry, journal, despooler, job control and the
// print module to the port), and its stream compared with the NT 3.51
// driver's for the same model and settings.
#include <cstdio>
#include <cstdlib>

#include "print_cli_fixture.h"

namespace {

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

// The start points of the figures, in absolute dots: the moves that open
// each figure of a path ("x;y" after the figure's flag) and the start of
// each line command; (0, 0) opens the clip paths.
std::vector<std::pair<long, long>> FigureStarts(const std::vector<std::string>& lines) {
    std::vector<std::pair<long, long>> v;
    for (const auto& l : lines) {
        long f = 0, x = 0, y = 0;
        char cmd[8] = {};
        if ((std::sscanf(l.c_str(), "GS %ld;%ld;%ld %7s", &f, &x, &y, cmd) == 4 && std::string(cmd) == "mvpG") ||
            std::sscanf(l.c_str(), "ENC mvpG %ld %ld %ld", &f, &x, &y) == 3 ||
            std::sscanf(l.c_str(), "ENC lG %ld %ld", &x, &y) == 2) {
            if (x || y) v.push_back({x, y});
        }
    }
    return v;
}

// The points of `a` with no point of `b` within one dot.
std::vector<std::pair<long, long>> Unmatched(const std::vector<std::pair<long, long>>& a,
                                            const std::vector<std::pair<long, long>>& b) {
    std::vector<std::pair<long, long>> out;
    for (const auto& p : a) {
        bool near = false;
        for (const auto& q : b) near |= std::labs(p.first - q.first) <= 1 && std::labs(p.second - q.second) <= 1;
        if (!near) out.push_back(p);
    }
    return out;
}

std::string Points(const std::vector<std::pair<long, long>>& v) {
    std::string s;
    for (const auto& p : v) s += " (" + std::to_string(p.first) + "," + std::to_string(p.second) + ")";
    return s;
}

// Model B on both generations, its duplex unit installed on both: the same
// settings (the same keys for both) give the same job lines and put the
// figures in the same places.
class Nt351Comparison : public PrintCli {
protected:
    void SetUp() override {
        PrintCli::SetUp();
        if (dir_.empty()) return;
        OwnDriverFolderWithForm5();
        ASSERT_EQ(Run("printer add N --model 'Norva Delvo-B Advanced' --port FILE:n.prn"), 0);
        ASSERT_EQ(Run("printer add W --model 'Norva Delvo-B Advanced' --driver win2000 --port FILE:w.prn"), 0);
        ASSERT_EQ(Run("printer options N --set duplex-unit=on"), 0) << Errors();
        ASSERT_EQ(Run("printer options W --set duplex-unit=on"), 0) << Errors();
    }
    void Compare(const std::string& name) {
        std::string keys;
        std::stringstream ss(name);
        for (std::string kv; ss >> kv;) keys += " --set " + kv;
        ASSERT_EQ(Run("printer settings N" + keys), 0) << name << Errors();
        ASSERT_EQ(Run("printer settings W" + keys), 0) << name << Errors();
        ASSERT_EQ(Run("print --printer N --sample yes --out n.out"), 0) << name << Errors();
        ASSERT_EQ(Run("print --printer W --sample yes --out w.out"), 0) << name << Errors();
        const auto n = Decode("n.out"), w = Decode("w.out");
        // Framing lines.
        for (const auto* lines : {&n, &w}) {
            ASSERT_FALSE(lines->empty()) << name;
            EXPECT_EQ((*lines)[0], "ESC 0x01") << name;
            EXPECT_EQ(CountPrefix(*lines, "@KWL SE LA=TAVLIN"), 1u) << name;
            EXPECT_EQ(CountPrefix(*lines, "@KWL EN LA=TAVLIN"), 1u) << name;
        }
        EXPECT_EQ(CountPrefix(n, "FF"), CountPrefix(w, "FF")) << name;
        // The SET values both generations write must agree (offsets as numbers).
        auto nv = SetValues(n), wv = SetValues(w);
        for (const char* key : {"RS", "PU", "PS", "ZO", "EC", "DX", "BD", "FO", "FN", "QT"}) {
            if (!nv.count(key) || !wv.count(key)) continue;
            EXPECT_EQ(nv[key], wv[key]) << key << " with " << name;
        }
        for (const char* key : {"RS", "PU", "PS", "ZO", "EC", "DX", "TO", "LO"})
            EXPECT_TRUE(nv.count(key) && wv.count(key)) << key << " with " << name;
        const bool duplex = nv["DX"] == "ON";
        for (const char* key : {"TO", "TB", "LO", "LB"}) {
            if (duplex || std::string(key) == "TO" || std::string(key) == "LO") {
                ASSERT_TRUE(nv.count(key) && wv.count(key)) << key << " with " << name;
                EXPECT_EQ(std::stod(nv[key]), std::stod(wv[key])) << key << " with " << name;
            }
        }
        // The kept form is named by both or by neither.
        EXPECT_EQ(nv.count("FO"), wv.count("FO")) << name;
        if (name.find("overlay") != std::string::npos) EXPECT_EQ(wv["FN"], "5") << name;
        // Every figure starts in the same place, within one dot.
        const auto nf = FigureStarts(n), wf = FigureStarts(w);
        EXPECT_GT(nf.size(), 20u) << name;
        EXPECT_EQ(Points(Unmatched(nf, wf)), "") << "only the NT 3.51 driver's, with " << name;
        EXPECT_EQ(Points(Unmatched(wf, nf)), "") << "only the Windows 2000 driver's, with " << name;
    }
};

TEST_F(Nt351Comparison, PaperResolutionOrientationAndCopiesAgree) {
    for (const char* name : {"resolution=600 paper=A4", "resolution=300 paper=Letter", "orientation=landscape",
                             "copies=3 resolution=300 orientation=portrait"})
        Compare(name);
}

TEST_F(Nt351Comparison, DuplexBindingMarginsAndAKeptFormAgree) {
    for (const char* name : {"duplex=left duplex-margin=5,3", "duplex=top duplex-margin=5,3",
                             "duplex=right duplex-margin=4,2",
                             // turned, the top edge is the long one
                             "orientation=landscape duplex=top duplex-margin=5,3",
                             "duplex=off orientation=portrait overlay=FORM0005"})
        Compare(name);
}

}  // namespace
