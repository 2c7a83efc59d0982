// delvo replay-send: starts the page-replay program as a driver would,
// finds its window, writes a sample page's records into its ring and sends
// them; with --out the imaging library saves the page as a picture there.
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <cstdio>
#include <string>
#include <vector>
#include "command.h"
#include "writer.h"

namespace {

using namespace replay;

const char kUsage[] = "replay-send [--program PATH] [--out DIR] COMMAND-LINE   a sample page through the page-replay "
                      "program; with --out it is saved as a picture in DIR";

std::string ProgramBeside() {
    char self[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return "pgreplay";
    std::string path(self, (size_t)n);
    return path.substr(0, path.find_last_of('/') + 1) + "pgreplay";
}

// A page with a frame, a grey box, a round shape, a line of spans and a
// small checkered image.
std::vector<Record> SamplePage() {
    std::vector<Record> page;
    page.push_back(Record(IMMD_START_DOC).i32(0x10000).u16(0).u16(0).u16(0));
    page.push_back(Record(IMMD_INIT).i32(600).i32(400).u16(1).u16(300).u16(0).u16(0));
    page.push_back(Record(IMMD_NEW_PAGE).u16(1));
    page.push_back(Record(IMMD_SET_COLOR).u8(0).u8(0).u8(0).u8(0));
    page.push_back(Record(IMMD_SET_LINE_WIDTH).i32(4));
    page.push_back(Record(IMMD_NEW_PATH));
    page.push_back(Record(IMMD_RECT_PATH).i32(20).i32(20).i32(580).i32(380));
    page.push_back(Record(IMMD_STROKE));
    page.push_back(Record(IMMD_NEW_PATH));
    page.push_back(Record(IMMD_RECT_PATH).i32(60).i32(60).i32(260).i32(180));
    page.push_back(Record(IMMD_FILL).u16(0));
    page.push_back(Record(IMMD_NEW_PATH));
    page.push_back(Record(IMMD_ELLIPSE_PATH).i32(320).i32(60).i32(540).i32(220));
    page.push_back(Record(IMMD_FILL).u16(0));
    for (int row = 0; row < 12; ++row)
        page.push_back(Record(IMMD_SCAN_LINES).i32(260 + row).u16(2).i32(60).i32(300).i32(320).i32(540));
    Record image = Record(IMMD_PUT_IMAGE).i32(60).i32(290).i32(64).i32(64).i32(32).i32(32).u16(4).u8(1).u8(0)
                       .u16(128);
    for (int y = 0; y < 32; ++y)
        for (int b = 0; b < 4; ++b) image.u8(((y / 8) + b) % 2 ? 0xFF : 0x00);
    page.push_back(image);
    page.push_back(Record(IMMD_CLOSE_PAGE));
    page.push_back(Record(IMMD_END));
    page.push_back(Record(IMMD_END_DOC));
    return page;
}

int Run(const std::vector<std::string>& args) {
    std::string program = ProgramBeside(), out, line;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--program" && i + 1 < args.size()) program = args[++i];
        else if (args[i] == "--out" && i + 1 < args.size()) out = DelvoAbsolutePath(args[++i]);
        else if (line.empty()) line = args[i];
        else {
            std::fprintf(stderr, "usage: delvo %s\n", kUsage);
            return 2;
        }
    }
    std::vector<std::string> env;
    if (!out.empty()) env.push_back("NVPIMMD_OUTDIR=" + out);
    pid_t pid = StartReplayProgram(program, line, env);
    if (pid < 0) {
        std::fprintf(stderr, "delvo replay-send: cannot start %s: %s\n", program.c_str(), std::strerror(errno));
        return 1;
    }
    // The window is awaited in short steps, so that a program that ends at
    // once (no loader for it, a missing library) is reported at once.
    HWND window = nullptr;
    for (int waited = 0; !window && waited < 10000; waited += 50) {
        window = FindReplayWindow(line, 50);
        int status = 0;
        if (!window && waitpid(pid, &status, WNOHANG) == pid) {
            std::fprintf(stderr, "delvo replay-send: cannot start %s: it ended with %s %d before its window appeared\n",
                         program.c_str(), WIFEXITED(status) ? "status" : "signal",
                         WIFEXITED(status) ? WEXITSTATUS(status) : WTERMSIG(status));
            return 1;
        }
    }
    RingWriter ring;
    if (!window || !ring.Open(line)) {
        std::fprintf(stderr, "the replay window \"Norva Driver Page Replay %s\" did not appear\n", line.c_str());
        return 1;
    }
    std::vector<Record> page = SamplePage();
    int failed = 0;
    // batches of a few records, as a driver sends them
    for (size_t i = 0; i < page.size(); i += 6) {
        size_t n = std::min<size_t>(6, page.size() - i);
        for (size_t k = 0; k < n; ++k) ring.Write(page[i + k]);
        LRESULT r = SendMessageA(window, WM_USER + 1, n, 0);
        std::printf("batch of %zu records: %ld\n", n, (long)r);
        if (r != 1) ++failed;
    }
    ring.Close();
    int status = WaitReplayProgram(pid, 10000);
    std::printf("pgreplay ended with %d\n", status);
    if (!out.empty()) std::printf("page saved in %s/page-001.pbm\n", out.c_str());
    return failed || status != 0 ? 1 : 0;
}

DelvoCommand cmd("replay-send", kUsage, Run, true);

}  // namespace
