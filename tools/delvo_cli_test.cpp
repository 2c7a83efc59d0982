// The delvo program run as a user runs it, in a folder of its own with a
// store of its own: what it says, what it writes and how it exits when the
// input is wrong (folders, damaged stores, damaged streams, impossible
// values), and its help.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "delvo_program_test_support.h"

namespace {

// code stays -1 when delvo did not exit normally.
struct Result {
    int code = -1;
    std::string out, err;
};

class DelvoCli : public ::testing::Test {
protected:
    // Each test gets a fresh folder under /tmp; when the program is not built the test is skipped
    // before any folder exists.
    void SetUp() override {
        delvo_ = DelvoProgram();
        if (delvo_.empty()) GTEST_SKIP() << "the delvo program is not built";
        char tmpl[] = "/tmp/delvo-cli-XXXXXX";
        ASSERT_TRUE(mkdtemp(tmpl));
        dir_ = tmpl;
    }
    void TearDown() override {
        // dir_ is empty when SetUp skipped, so nothing is removed then.
        if (!dir_.empty()) std::system(("rm -rf '" + dir_ + "'").c_str());
    }

    // Runs delvo ARGS in the test's folder with its store (or the store
    // given); both output streams and the exit code.
    Result Delvo(const std::string& args, const std::string& store = "store.db") {
        Result r;
        int status = -1;
        // The cd makes relative paths and the relative DELVO_STORE resolve inside the test's
        // folder; stdout is captured by RunCommand and stderr goes to err.txt. The args are pasted
        // in unquoted, so callers quote names with spaces themselves.
        r.out = RunCommand("cd '" + dir_ + "' && DELVO_STORE='" + store + "' " + delvo_ + " " + args + " 2>'" + dir_ +
                               "/err.txt'",
                           &status);
        r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        r.err = Read(dir_ + "/err.txt");
        return r;
    }
    static std::string Read(const std::string& path) {
        std::ifstream f(path, std::ios::binary);
        std::stringstream s;
        s << f.rdbuf();
        return s.str();
    }
    void Write(const std::string& name, const std::string& bytes) {
        // The temporary stream is flushed and closed at the end of this statement, before the next
        // delvo run reads the file.
        std::ofstream(dir_ + "/" + name, std::ios::binary) << bytes;
    }
    void AddLaser() {
        // The port is relative on purpose: RelativePathsAreTakenFromTheWorkingDirectory expects it
        // stored as an absolute path.
        const Result r = Delvo("printer add Laser --model 'Norva Delvo-A Advanced' --port FILE:port.prn");
        ASSERT_EQ(r.code, 0) << r.err;
    }

    std::string delvo_, dir_;
};

// Counts newline characters, so "one line" below means exactly one '\n'.
size_t Lines(const std::string& text) {
    size_t n = 0;
    for (char c : text) n += c == '\n';
    return n;
}

// Folders, a missing file and an unreadable file, across decode, raster and their options: each
// gives exit code 1 and a single "cannot read " line.
TEST_F(DelvoCli, UnreadableFilesAreOneLineAndExitOne) {
    ASSERT_EQ(mkdir((dir_ + "/folder").c_str(), 0755), 0);
    for (const char* args : {"decode folder", "raster folder", "decode missing.prn", "decode --summary folder",
                             "raster missing.prn --save x"}) {
        const Result r = Delvo(args);
        EXPECT_EQ(r.code, 1) << args;
        EXPECT_EQ(Lines(r.err), 1u) << args << ": " << r.err;
        EXPECT_NE(r.err.find("cannot read "), std::string::npos) << args << ": " << r.err;
    }
    EXPECT_NE(Delvo("decode folder").err.find("Is a directory"), std::string::npos);
}

TEST_F(DelvoCli, AStoreThatCannotBeUsedIsReportedByEveryCommandAndLeftAlone) {
    // A 16-byte header, its terminating NUL kept by the length argument, followed by 200 filler
    // bytes: the start of a database file without being one.
    const std::string fake = std::string("SQLite format 3\0", 16) + std::string(200, '\x5A');
    ASSERT_EQ(mkdir((dir_ + "/folder.db").c_str(), 0755), 0);
    struct Store {
        const char* name;
        std::string bytes;  // empty: the folder above
    };
    for (const Store& store : {Store{"garbage.db", "not a database at all, only text\n"}, Store{"fake.db", fake},
                               Store{"folder.db", ""}}) {
        // folder.db has no bytes to write; the folder made above stands in its place.
        if (!store.bytes.empty()) Write(store.name, store.bytes);
        for (const char* args : {"print", "print --printer Laser --out x.prn", "status", "printer list",
                                 "printer show Laser", "printer add X --model 'Norva Delvo-A Advanced'",
                                 "printer settings Laser --set copies=2", "replay-send x"}) {
            const Result r = Delvo(args, store.name);
            EXPECT_EQ(r.code, 1) << store.name << " " << args << ": " << r.err;
            EXPECT_EQ(Lines(r.err), 1u) << store.name << " " << args << ": " << r.err;
            // Every store-using command, including ones that would create or change records, must
            // name the store and refuse it in a single line with exit code 1.
            EXPECT_NE(r.err.find(std::string("the printer store ") + store.name + " cannot be used: "),
                      std::string::npos)
                << store.name << " " << args << ": " << r.err;
        }
        if (!store.bytes.empty()) {
            // Byte-for-byte equality shows that no command wrote to the damaged store.
            EXPECT_EQ(Read(dir_ + "/" + store.name), store.bytes) << store.name;
        }
    }
    // Commands that need no store still work beside a damaged one.
    EXPECT_EQ(Delvo("models", "garbage.db").code, 0);
}

TEST_F(DelvoCli, RelativePathsAreTakenFromTheWorkingDirectory) {
    AddLaser();
    ASSERT_EQ(mkdir((dir_ + "/sub").c_str(), 0755), 0);
    for (const char* out : {"rel.prn", "./dot.prn", "sub/deep.prn"}) {
        const Result r = Delvo(std::string("print --printer Laser --out ") + out);
        EXPECT_EQ(r.code, 0) << out << ": " << r.err;
        // delvo normalises the path, so "./dot.prn" is expected without its "./" while
        // "sub/deep.prn" is kept as given.
        const std::string file = dir_ + "/" + (out[0] == '.' ? out + 2 : out);
        EXPECT_NE(r.out.find("into " + file + "\n"), std::string::npos) << r.out;
        // Decoding the reported absolute path shows the job really landed there.
        EXPECT_EQ(Delvo("decode " + file).code, 0) << file;
    }
    // The printer's FILE: port was relative too: it holds wherever delvo runs.
    EXPECT_NE(Delvo("printer list").out.find("FILE:" + dir_ + "/port.prn"), std::string::npos);
    const Result r = Delvo("print --printer Laser");
    EXPECT_EQ(r.code, 0) << r.err;
    // A job into the printer's port says which file it went to.
    EXPECT_NE(r.out.find("to \"Laser\" into " + dir_ + "/port.prn\n"), std::string::npos) << r.out;
    EXPECT_EQ(r.err, "");  // no progress when standard error is no terminal
}

TEST_F(DelvoCli, ALongJobShowsItsProgressOnATerminal) {
    // script -qec runs delvo under a pseudo-terminal and copies what it shows, carriage returns
    // included, to the captured output.
    if (std::system("script --version >/dev/null 2>&1") != 0) GTEST_SKIP() << "no script program for a terminal";
    AddLaser();
    // script runs delvo with a terminal as its standard error.
    int status = -1;
    const std::string shown =
        RunCommand("cd '" + dir_ + "' && DELVO_STORE=store.db script -qec '" + delvo_ +
                       " print --printer Laser --pages 5 --out five.prn' /dev/null",
                   &status);
    EXPECT_EQ(status, 0) << shown;
    // The progress count is rewritten in place, each "page N of 5" starting with '\r'.
    const size_t last = shown.find("\rpage 5 of 5");
    EXPECT_NE(shown.find("\rpage 1 of 5"), std::string::npos) << shown;
    ASSERT_NE(last, std::string::npos) << shown;
    // The count is cleared before the result is said.
    EXPECT_LT(shown.find('\r', last + 1), shown.find("printed job")) << shown;
}

TEST_F(DelvoCli, StampTextIsConvertedToTheCodePageOrRefusedByName) {
    AddLaser();
    // The literal is split so that the letters of "ber", which are hex digits, are not swallowed
    // into the \x escape.
    Result r = Delvo("print --printer Laser --stamp \xC3\x9C" "ber --out ue.prn");
    ASSERT_EQ(r.code, 0) << r.err;
    // The stamp's characters follow its positioning commands one by one.
    const std::vector<std::string> lines = DecodedLines(delvo_, dir_ + "/ue.prn", &r.code);
    std::string text;
    for (const std::string& line : lines)
        if (line.size() == 1 || line == "0xDC") text += line == "0xDC" ? "<DC>" : line;
    EXPECT_NE(text.find("<DC>ber"), std::string::npos) << text;

    r = Delvo("print --printer Laser --stamp \xCE\xA9mega --out omega.prn");
    // A character outside the code page is refused with exit code 2, named with its code point,
    // and no output file is made.
    EXPECT_EQ(r.code, 2);
    EXPECT_NE(r.err.find("'\xCE\xA9' (U+03A9) has no place in code page 1252"), std::string::npos) << r.err;
    struct stat st;
    EXPECT_NE(stat((dir_ + "/omega.prn").c_str(), &st), 0);  // nothing printed
}

TEST_F(DelvoCli, AStampBitmapPrintsOrIsRefusedWithItsReason) {
    AddLaser();
    auto u32 = [](uint32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; };
    // An 8x8 bitmap: 14-byte file header, 40-byte info header, two 4-byte palette entries, then 8
    // rows of 4 bytes, so the file is 94 bytes and the pixels start at 62; the info header gives 1
    // plane, the given bit depth, no compression and 2 colours.
    auto bmp = [&](char bitsPerPixel) {
        std::string b = "BM" + u32(14 + 40 + 8 + 32) + u32(0) + u32(14 + 40 + 8);
        b += u32(40) + u32(8) + u32(8) + std::string{1, 0, bitsPerPixel, 0} + u32(0) + u32(32) + u32(0) + u32(0) +
             u32(2) + u32(0);
        b += u32(0) + u32(0xFFFFFF);  // black and white
        // At 1 bit a pixel, rows of 0x55 and 0xAA alternate into a checkerboard; each row is
        // padded to 4 bytes.
        for (int row = 0; row < 8; ++row) b += u32(row % 2 ? 0xAA : 0x55);
        return b;
    };
    Write("logo.bmp", bmp(1));
    Result r = Delvo("print --printer Laser --stamp-bitmap logo.bmp --out logo.prn");
    ASSERT_EQ(r.code, 0) << r.err;
    int code = -1;
    const std::vector<std::string> lines = DecodedLines(delvo_, dir_ + "/logo.prn", &code);
    EXPECT_NE(std::find(lines.begin(), lines.end(), "GS 9;600;600 drE"), lines.end());  // the stamp's set-up

    Write("odd.bmp", bmp(3));
    // 3 bits a pixel is not a depth the stamp takes: exit code 2, the file and its format named,
    // and no output.
    r = Delvo("print --printer Laser --stamp-bitmap odd.bmp --out odd.prn");
    EXPECT_EQ(r.code, 2);
    EXPECT_NE(r.err.find("odd.bmp 3 bits a pixel with compression 0 is not a kind of bitmap it takes"),
              std::string::npos)
        << r.err;
    struct stat st;
    EXPECT_NE(stat((dir_ + "/odd.prn").c_str(), &st), 0);  // nothing printed
}

TEST_F(DelvoCli, ADamagedStreamSaysWhereItStopsMakingSense) {
    AddLaser();
    ASSERT_EQ(Delvo("print --printer Laser --sample yes --out whole.prn").code, 0);
    const std::string whole = Read(dir_ + "/whole.prn");
    ASSERT_GT(whole.size(), 30000u);
    for (const char* cmd : {"decode", "raster", "decode --summary"})
        EXPECT_EQ(Delvo(std::string(cmd) + " whole.prn").code, 0) << cmd;

    // The first raster image's data, cut in the middle; a command cut before
    // its letters; a job cut between commands, before its closing line.
    const size_t image = whole.find("r{I");
    ASSERT_NE(image, std::string::npos);
    // The error reports where the cut item begins, so the expected byte is the start of the
    // command (its 0x1D byte) that holds the image.
    const size_t imageStart = whole.rfind('\x1D', image);
    struct Cut {
        size_t at;
        std::string said;
    };
    const size_t command = whole.find("\x1D" "0;0;0mvpG");
    ASSERT_NE(command, std::string::npos);
    // Cuts 40 bytes into the image, 4 bytes into a command, exactly at a command's start (nothing
    // broken, only the closing line missing) and 5 bytes before the end.
    for (const Cut& cut : {Cut{image + 40, "ends inside a raster image at byte " + std::to_string(imageStart)},
                           Cut{command + 4, "ends inside a command at byte " + std::to_string(command)},
                           Cut{command, "ends before the job's closing job-language line at byte " +
                                            std::to_string(command)},
                           Cut{whole.size() - 5, "ends before the job's closing"}}) {
        Write("cut.prn", whole.substr(0, cut.at));
        for (const char* cmd : {"decode", "raster", "decode --summary"}) {
            const Result r = Delvo(std::string(cmd) + " cut.prn");
            // All three readers must agree: exit code 2 and "incomplete job: " with the place.
            EXPECT_EQ(r.code, 2) << cmd << " cut at " << cut.at;
            EXPECT_NE(r.err.find("incomplete job: " + cut.said), std::string::npos) << cmd << ": " << r.err;
        }
    }
}

TEST_F(DelvoCli, DecodeSummary) {
    AddLaser();
    ASSERT_EQ(Delvo("print --printer Laser --sample yes --pages 2 --out two.prn").code, 0);
    const Result r = Delvo("decode --summary two.prn");
    EXPECT_EQ(r.code, 0) << r.err;
    const std::string size = std::to_string(Read(dir_ + "/two.prn").size());
    for (const std::string& line : {std::string("pages   2\n"), std::string("paper   A4\n"), "bytes   " + size + "\n"})
        EXPECT_NE(r.out.find(line), std::string::npos) << line << r.out;
    EXPECT_NE(r.out.find("fonts   typefaces 4101"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("images  14 ("), std::string::npos) << r.out;
    // The summary is exactly five lines: pages, paper, bytes, fonts and images.
    EXPECT_EQ(Lines(r.out), 5u) << r.out;
}

TEST_F(DelvoCli, AWindows2000PrinterRecordsItsSpoolStreamAndDecodeListsIt) {
    ASSERT_EQ(Delvo("printer add W2 --model 'Norva Delvo-B Advanced' --driver win2000").code, 0);
    const Result p = Delvo("print --printer W2 --sample yes --pages 2 --record-stream page.jnl");
    ASSERT_EQ(p.code, 0) << p.err;
    ASSERT_EQ(std::system(("mkdir '" + dir_ + "/pics'").c_str()), 0);
    const Result r = Delvo("decode --journal page.jnl --images pics");
    EXPECT_EQ(r.code, 0) << r.err;
    // rfind(x, 0) == 0 checks that the output starts with x.
    EXPECT_EQ(r.out.rfind("0 job-settings 1200 bytes\n", 0), 0u) << r.out.substr(0, 200);
    size_t starts = 0, glyphs = 0;
    for (size_t at = r.out.find(" start-page"); at != std::string::npos; at = r.out.find(" start-page", at + 1)) ++starts;
    for (size_t at = r.out.find(" glyph "); at != std::string::npos; at = r.out.find(" glyph ", at + 1)) ++glyphs;
    // One start-page record per printed page.
    EXPECT_EQ(starts, 2u);
    EXPECT_GT(glyphs, 100u);
    struct stat st;
    EXPECT_EQ(stat((dir_ + "/pics/journal-1.pbm").c_str(), &st), 0);
    // Cut short: the reader says where.
    const std::string bytes = Read(dir_ + "/page.jnl");
    Write("cut.jnl", bytes.substr(0, bytes.size() - 3));  // into the last end-page record
    const Result c = Delvo("decode --journal cut.jnl");
    EXPECT_EQ(c.code, 2);
    EXPECT_NE(c.err.find("cut short"), std::string::npos) << c.err;
}

TEST_F(DelvoCli, AWindows2000JobKeepsItsSpoolFilesAndDecodeReadsThem) {
    // A temp folder of the test's own: jobs of tests running beside it
    // would otherwise add their files to the ones this job keeps.
    const char* tmp = std::getenv("TMPDIR");
    const std::string oldTmp = tmp ? tmp : "";
    setenv("TMPDIR", dir_.c_str(), 1);
    // Restores TMPDIR on every way out of the test, including an ASSERT that returns early.
    struct Restore {
        std::string old;
        bool had;
        ~Restore() {
            if (had) setenv("TMPDIR", old.c_str(), 1);
            else unsetenv("TMPDIR");
        }
    } restore{oldTmp, tmp != nullptr};
    ASSERT_EQ(Delvo("printer add W2 --model 'Norva Delvo-B Advanced' --driver win2000 --port FILE:port.prn").code, 0);
    EXPECT_EQ(Delvo("print --printer W2 --keep-spool --record-stream x.jnl").code, 2);  // recorded jobs are not spooled
    const Result p = Delvo("print --printer W2 --sample yes --keep-spool");
    // The job ran through the driver to its end: printed, or failed with
    // the driver's own report named (a print module that is not installed).
    if (p.code != 0) {
        EXPECT_EQ(p.code, 1) << p.err;
        EXPECT_NE(p.err.find("delvo print: message 50"), std::string::npos) << p.err;
    } else {
        EXPECT_NE(p.out.find("printed job "), std::string::npos) << p.out;
    }
    // The kept files follow the "kept " line, one per line, as two spaces and an absolute path.
    const size_t at = p.out.find("kept ");
    ASSERT_NE(at, std::string::npos) << p.out;
    std::istringstream lines(p.out.substr(p.out.find('\n', at) + 1));
    std::string line, kinds;
    int files = 0;
    while (std::getline(lines, line)) {
        if (line.rfind("  /", 0) != 0) continue;
        ++files;
        // Each kept file must lie in the test's own folder, which shows TMPDIR was followed.
        EXPECT_EQ(line.rfind("  " + dir_ + "/", 0), 0u) << line;
        const Result d = Delvo("decode '" + line.substr(2) + "'");
        EXPECT_EQ(d.code, 0) << line << ": " << d.err;
        // Each file is classed by how its decoded output starts: S settings, L list, P page; all
        // three kinds must turn up.
        if (d.out.rfind("settings file: job settings of 1200 bytes\nmodel          2\n", 0) == 0) kinds += "S";
        if (d.out.rfind("list file\npage DSP", 0) == 0) kinds += "L";
        if (d.out.rfind("page file: settings file DSP", 0) == 0) {
            kinds += "P";
            EXPECT_NE(d.out.find("\n368 start-page\n"), std::string::npos) << d.out;
        }
        // Deletes each file once it is decoded.
        std::remove(line.substr(2).c_str());
    }
    // At least three kept files, and each of S, L and P among them.
    EXPECT_GE(files, 3);
    for (char k : {'S', 'L', 'P'}) EXPECT_NE(kinds.find(k), std::string::npos) << kinds;
}

TEST_F(DelvoCli, ImpossibleSimulatorValuesAndAProgramThatCannotStart) {
    Write("file", "x");
    struct Case {
        const char* args;
        int code;
        const char* said;
    };
    // A simulator that took the value would stop after its one second.
    for (const Case& c : {Case{"printer-sim --seconds 1 --toner 150", 2, "toner: '150' is no level; give 0 to 100"},
                          Case{"printer-sim --seconds 1 --tray1-level 101", 2, "give 0 to 100 (percent) or 255"},
                          Case{"printer-sim --seconds 1 --jobs file", 2, "jobs: cannot keep jobs in 'file': Not a directory"},
                          Case{"printer-sim --seconds 1 --jobs nowhere", 2, "No such file or directory"},
                          Case{"replay-send --program ./missing x", 1, "cannot start ./missing: No such file"},
                          Case{"replay-send --program /bin/true x", 1, "cannot start /bin/true: it ended with"}}) {
        const Result r = Delvo(c.args);
        EXPECT_EQ(r.code, c.code) << c.args;
        EXPECT_NE(r.err.find(c.said), std::string::npos) << c.args << ": " << r.err;
    }
}

TEST_F(DelvoCli, PrinterSettingsSpeakInNames) {
    AddLaser();
    struct Case {
        const char* set;
        const char* paper;
    };
    for (const Case& c : {Case{"paper=Letter", "LT 8.5 x 11 in"}, Case{"paper=letter", "LT 8.5 x 11 in"},
                          Case{"paper=LT", "LT 8.5 x 11 in"}, Case{"paper=a4", "A4 210 x 297 mm"},
                          Case{"paper=LEGAL", "LGL 8.5 x 14 in"}, Case{"paper=9", "A4 210 x 297 mm"}}) {
        // Names are matched in any case, by abbreviation or by number; setting the paper must
        // leave the source at Upper Cassette.
        const Result r = Delvo(std::string("printer settings Laser --set ") + c.set);
        EXPECT_EQ(r.code, 0) << c.set << ": " << r.err;
        EXPECT_NE(r.out.find(std::string("paper ") + c.paper + ","), std::string::npos) << c.set << ": " << r.out;
        EXPECT_NE(r.out.find(", source Upper Cassette,"), std::string::npos) << r.out;
    }
    Result r = Delvo("printer settings Laser --set paper=Tabloidish");
    // An unknown paper name is a usage error (2); an unknown printer is exit code 1 with this
    // exact line.
    EXPECT_EQ(r.code, 2);
    r = Delvo("printer settings Nobody --set copies=1");
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, "delvo printer settings: no printer named 'Nobody'\n");
}

TEST_F(DelvoCli, HelpAfterAnyCommandAndLinesWithin80Columns) {
    const Result help = Delvo("help");
    EXPECT_EQ(help.code, 0);
    std::istringstream lines(help.out);
    for (std::string line; std::getline(lines, line);) EXPECT_LE(line.size(), 80u) << line;
    for (const char* name : {"decode", "models", "print", "printer-sim", "raster", "replay-send", "status"})
        EXPECT_EQ(help.out.find(std::string("\n  ") + name + " ", help.out.find(std::string("\n  ") + name + " ") + 1),
                  std::string::npos)
            << name << " listed twice";
    // Sub-commands are two words, never joined by a hyphen.
    EXPECT_EQ(help.out.find("printer-settings"), std::string::npos);
    for (const char* args : {"print --help", "decode --help", "raster --help", "printer --help",
                             "printer settings --help", "printer add X --help", "status --help", "models --help",
                             "printer-sim --help", "replay-send --help", "print --pages 2 --help"}) {
        const Result r = Delvo(args, "never-made.db");
        EXPECT_EQ(r.code, 0) << args;
        EXPECT_EQ(r.out.rfind("usage: delvo ", 0), 0u) << args << ": " << r.out;
        std::istringstream usage(r.out);
        for (std::string line; std::getline(usage, line);) EXPECT_LE(line.size(), 80u) << line;
    }
    struct stat st;
    EXPECT_NE(stat((dir_ + "/never-made.db").c_str(), &st), 0);  // help touches no store
}

}  // namespace
