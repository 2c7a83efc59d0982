// The page-replay program run as a process of its own, as a driver runs it:
// found by its window title, fed through the ring, answered by message.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cstdio>
#include <fstream>
#include <sstream>
#include "delvo/platform_config.h"
#include "app.h"
#include "test_records.h"

namespace {

using namespace replay;

// Starts the pgreplay program as a separate process for each Program test, with NVPIMMD_LOG and
// NVPIMMD_OUTDIR pointing into a fresh temp folder, then finds its window by title and opens a
// RingWriter on its ring. Send writes records into the ring and then sends WM_USER+1 with their
// count. Each test checks the answer and the log lines the library writes, which ReadLines reads
// back. The tests cover every record kind placed both plainly and straddling the ring's end, a
// page saved as PBM, an image file taken from the temp folder, and a ring that others can open,
// which is refused with exit status 2.
std::vector<std::string> ReadLines(const std::string& path) {
    std::vector<std::string> out;
    std::ifstream f(path);
    std::string line;
    while (std::getline(f, line)) out.push_back(line);
    return out;
}

class Program : public testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the XXXXXX in place, so dir holds the created folder's name afterwards.
        char dir[] = "/tmp/pgreplay-test-XXXXXX";
        ASSERT_NE(mkdtemp(dir), nullptr);
        folder = dir;
        log = folder + "/calls.log";
        // The pid and test name give each test its own ring name and window title.
        line = "test " + std::to_string(getpid()) + " " +
               testing::UnitTest::GetInstance()->current_test_info()->name();
        DelvoSetCrossProcessTimeout(10000);
        pid = StartReplayProgram(PGREPLAY_PATH, line, {"NVPIMMD_LOG=" + log, "NVPIMMD_OUTDIR=" + folder});
        ASSERT_GT(pid, 0);
        window = FindReplayWindow(line, 10000);
        ASSERT_NE(window, nullptr) << "no window titled " << WindowTitle(line);
        ASSERT_TRUE(writer.Open(line));
    }
    void TearDown() override {
        writer.Close();
        // A zero-timeout wait that gives -1 means the program is still running; tests that saw it
        // exit set pid to -1, so this cleanup is skipped for them.
        if (pid > 0 && WaitReplayProgram(pid, 0) == -1) {
            // a failed test must not leave the program behind
            PostMessageA(window, WM_CLOSE, 0, 0);
            // If WM_CLOSE does not end it within 5 seconds, it is killed and then reaped.
            if (WaitReplayProgram(pid, 5000) == -1) kill(pid, SIGKILL), WaitReplayProgram(pid, 5000);
        }
        std::string cmd = "rm -rf '" + folder + "'";
        if (system(cmd.c_str()) != 0) ADD_FAILURE() << "cannot remove " << folder;
    }
    LRESULT Send(const std::vector<Record>& records) {
        for (auto& r : records) writer.Write(r);
        // wParam is the number of records just written; the answer is the result of the last
        // record attempted.
        return SendMessageA(window, WM_USER + 1, records.size(), 0);
    }
    std::string folder, log, line;
    pid_t pid = -1;
    HWND window = nullptr;
    RingWriter writer;
};

TEST_F(Program, ReplaysEveryKindWrappedAndUnwrappedThenEnds) {
    char title[256];
    GetWindowTextA(window, title, sizeof title);
    EXPECT_EQ(std::string(title), "Norva Driver Page Replay " + line);
    EXPECT_EQ(SendMessageA(window, WM_USER + 2, 0, 0), 512);
    EXPECT_EQ(SendMessageA(window, WM_USER + 1, 0, 0), 0);

    auto kinds = replay_test::AllKinds(0x1D000001);
    std::vector<Record> first, second;
    std::vector<std::string> expected;
    for (size_t i = 0; i + 1 < kinds.size(); ++i) {  // everything but the end of the document
        first.push_back(kinds[i].first);
        expected.push_back(kinds[i].second);
    }
    EXPECT_EQ(Send(first), 1);  // the last one, IMMD_END, always succeeds
    EXPECT_EQ(ReadLines(log), expected);

    // the same again, placed so that records straddle the ring's end, in
    // small batches; then garbage the program refuses while it keeps serving
    DWORD used = writer.Position() - kDataStart;
    // The filler leaves 150 bytes before the data area's end, rounded down to an even count. For
    // example, with used = 1000: 65532 − 1000 − 150 = 64382. The records that follow therefore
    // cross 0xFFFF and continue at offset 4.
    DWORD skip = (kDataSize - used - 150) & ~1u;
    writer.Write(std::vector<BYTE>(skip, 0));  // unknown code 0: two bytes each
    // Each zero pair is an unknown code that the program skips, so this batch of skip/2 records
    // calls nothing and answers 0.
    EXPECT_EQ(SendMessageA(window, WM_USER + 1, skip / 2, 0), 0);
    std::vector<std::string> expected2 = expected;
    for (size_t i = 0; i + 1 < kinds.size(); i += 5) {
        std::vector<Record> batch;
        for (size_t k = i; k < std::min(i + 5, kinds.size() - 1); ++k) batch.push_back(kinds[k].first);
        Send(batch);
    }
    auto lines = ReadLines(log);
    ASSERT_EQ(lines.size(), expected.size() * 2);
    // the second IMMDInit answers a new handle
    for (auto& e : expected2) {
        // "h=1d000001" is 10 characters, exactly the span replaced by the second handle.
        size_t p = e.find("h=1d000001");
        if (p != std::string::npos) e.replace(p, 10, "h=1d000002");
    }
    // The first call of the second pass still carries the first handle, because it comes before
    // the second IMMDInit.
    expected2[0] = "IMMDStartDoc 1 [0102] [030405] h=1d000001";
    EXPECT_EQ(std::vector<std::string>(lines.begin() + expected.size(), lines.end()), expected2);

    // Both records are refused, giving 0; the 512 answer that follows shows the window still
    // serves.
    EXPECT_EQ(Send({Record(IMMD_LINES_TO).u16(0xFFFF), Record(IMMD_SET_SCREEN).u16(3).u16(0).u16(1).u8(1)}), 0);
    EXPECT_EQ(SendMessageA(window, WM_USER + 2, 0, 0), 512);

    // the end of the document ends the program, after the rest of its batch
    EXPECT_EQ(Send({Record(IMMD_END_DOC), Record(IMMD_STROKE)}), 1);
    EXPECT_EQ(WaitReplayProgram(pid, 10000), 0);
    // Marks the program as ended so TearDown does not try to close it.
    pid = -1;
    EXPECT_FALSE(IsWindow(window));
    lines = ReadLines(log);
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[lines.size() - 2], "IMMDEndDoc h=1d000002");
    EXPECT_EQ(lines.back(), "IMMDStroke h=1d000002");
}

TEST_F(Program, SavesAPageThatCanBeLookedAt) {
    EXPECT_EQ(Send({Record(IMMD_START_DOC).i32(0x10000).u16(0).u16(0).u16(0),
                    Record(IMMD_INIT).i32(64).i32(32).u16(1).u16(300).u16(0).u16(0), Record(IMMD_NEW_PAGE).u16(1),
                    Record(IMMD_SET_COLOR).u8(0).u8(0).u8(0).u8(0), Record(IMMD_RECT_PATH).i32(8).i32(4).i32(24).i32(12),
                    Record(IMMD_FILL).u16(0), Record(IMMD_SCAN_LINES).i32(20).u16(1).i32(40).i32(56),
                    Record(IMMD_CLOSE_PAGE)}),
              1);
    PostMessageA(window, WM_CLOSE, 0, 0);
    EXPECT_EQ(WaitReplayProgram(pid, 10000), 0);
    pid = -1;
    // A 64-by-32 page packs 8 bytes per row; in P4 a set bit is black, with the leftmost pixel in
    // the high bit.
    std::ifstream f(folder + "/page-001.pbm", std::ios::binary);
    ASSERT_TRUE(f.good());
    std::string magic;
    int w = 0, h = 0;
    f >> magic >> w >> h;
    // Consumes the single whitespace byte after the height, before the binary rows.
    f.get();
    ASSERT_EQ(magic, "P4");
    ASSERT_EQ(w, 64);
    ASSERT_EQ(h, 32);
    std::vector<unsigned char> rows(8 * 32);
    f.read((char*)rows.data(), rows.size());
    // For example, pixel (23,11) is byte 11*8+2 = 90, shifted by 7-7 = 0.
    auto black = [&](int x, int y) { return (rows[y * 8 + x / 8] >> (7 - x % 8)) & 1; };
    // The rectangle 8,4 to 24,12 fills x 8..23 and y 4..11, so its right and bottom edges are
    // exclusive; the scan line at y 20 covers x 40..55.
    EXPECT_TRUE(black(8, 4));
    EXPECT_TRUE(black(23, 11));
    EXPECT_FALSE(black(24, 11));
    EXPECT_FALSE(black(7, 4));
    EXPECT_TRUE(black(40, 20));
    EXPECT_TRUE(black(55, 20));
    EXPECT_FALSE(black(56, 20));
    EXPECT_FALSE(black(40, 21));
}

TEST_F(Program, ImageFileFromTheWritersTempFolder) {
    char temp[MAX_PATH], path[MAX_PATH];
    GetTempPathA(sizeof temp, temp);
    ASSERT_NE(GetTempFileNameA(temp, "rpl", 0, path), 0u);
    HANDLE f = CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(f, INVALID_HANDLE_VALUE);
    BYTE bits[2] = {0xF0, 0x0F};
    DWORD wrote = 0;
    WriteFile(f, bits, 2, &wrote, nullptr);
    CloseHandle(f);
    // Only the bare file name goes into the record; the program resolves it in its temp folder.
    std::string name = std::string(path).substr(std::string(path).find_last_of("\\/") + 1);
    EXPECT_EQ(Send({Record(IMMD_START_DOC).i32(0x10000).u16(0).u16(0).u16(0),
                    Record(IMMD_INIT).i32(64).i32(32).u16(1).u16(600).u16(0).u16(0), Record(IMMD_NEW_PAGE).u16(1),
                    Record(IMMD_PUT_IMAGE).i32(4).i32(4).i32(8).i32(2).i32(8).i32(2).u16(1).u8(1).u8(0).u16(0)
                        .str(name)}),
              1);
    // The program deleted the file after reading it.
    EXPECT_EQ(GetFileAttributesA(path), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(ReadLines(log).back(), "IMMDPutImage {8 2 1 1 [f00f]} 4 4 8 2 h=1d000001");
    // the same name again: the file is gone, the record is refused
    EXPECT_EQ(Send({Record(IMMD_PUT_IMAGE).i32(4).i32(4).i32(8).i32(2).i32(8).i32(2).u16(1).u8(1).u8(0).u16(0)
                        .str(name)}),
              0);
    // A refused image record does not stop the program from answering.
    EXPECT_EQ(SendMessageA(window, WM_USER + 2, 0, 0), 512);
}

}  // namespace

namespace {

// The file behind a view, found in this process's map list.
std::string BackingFile(const void* view) {
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line)) {
        // Each map line starts with the hex start address of a mapping; the path begins at the
        // line's first '/'.
        unsigned long start = std::stoul(line.substr(0, line.find('-')), nullptr, 16);
        if (start == (unsigned long)(uintptr_t)view) return line.substr(line.find('/'));
    }
    return "";
}

TEST(ProgramRing, ARingOthersCanOpenIsRefused) {
    std::string line = "shared ring " + std::to_string(getpid());
    HANDLE m = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, kRingSize, MappingName(line).c_str());
    ASSERT_NE(m, nullptr);
    void* view = MapViewOfFile(m, FILE_MAP_ALL_ACCESS, 0, 0, kRingSize);
    ASSERT_NE(view, nullptr);
    std::string file = BackingFile(view);
    ASSERT_FALSE(file.empty());
    // while it is private the program may share it (a second instance does)
    ASSERT_EQ(chmod(file.c_str(), 0644), 0);
    pid_t pid = StartReplayProgram(PGREPLAY_PATH, line);
    ASSERT_GT(pid, 0);
    int status = WaitReplayProgram(pid, 10000);
    EXPECT_EQ(status, 2);
    // A program still running after 10 seconds is killed and reaped, so it cannot outlive the
    // test.
    if (status == -1) kill(pid, SIGKILL), WaitReplayProgram(pid, 5000);
    EXPECT_EQ(FindWindowA(nullptr, WindowTitle(line).c_str()), nullptr);
    UnmapViewOfFile(view);
    CloseHandle(m);
}

}  // namespace
