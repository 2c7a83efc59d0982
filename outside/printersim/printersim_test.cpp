// The printer simulator on the wire: clients served side by side, limits on
// what one client may cost, and jobs cut off before their end kept apart.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "printersim.h"

namespace {

using Clock = std::chrono::steady_clock;

// A loopback client whose every wait is bounded.
class Client {
public:
    explicit Client(uint16_t port) {
        fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = htons(port);
        if (fd_ >= 0 && connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) Close();
    }
    ~Client() { Close(); }
    bool ok() const { return fd_ >= 0; }
    int fd() const { return fd_; }
    void Close() {
        if (fd_ >= 0) close(fd_);
        fd_ = -1;
    }
    // False when the simulator took nothing for 5 seconds or is gone.
    bool Send(const std::string& data) {
        size_t off = 0;
        while (off < data.size()) {
            pollfd p{fd_, POLLOUT, 0};
            if (poll(&p, 1, 5000) != 1) return false;
            ssize_t n = send(fd_, data.data() + off, data.size() - off, MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n < 0 && errno == EAGAIN) continue;
            if (n <= 0) return false;
            off += size_t(n);
        }
        return true;
    }
    // One reply up to its form feed; empty when none comes within 5 seconds.
    std::string Reply() {
        std::string got;
        while (got.empty() || got.back() != printersim::kReplyEnd) {
            pollfd p{fd_, POLLIN, 0};
            if (poll(&p, 1, 5000) != 1) return {};
            char c;
            if (recv(fd_, &c, 1, 0) != 1) return {};
            got += c;
        }
        return got;
    }

private:
    int fd_ = -1;
};

// Waits (at most 10 seconds) until the simulator has kept `count` jobs.
bool WaitForJobs(const printersim::Simulator& sim, int count) {
    auto until = Clock::now() + std::chrono::seconds(10);
    while (sim.JobCount() < count && Clock::now() < until) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return sim.JobCount() >= count;
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

class SimulatorWire : public ::testing::Test {
protected:
    void SetUp() override {
        char dir[] = "/tmp/printersim-test-XXXXXX";
        ASSERT_NE(mkdtemp(dir), nullptr);
        dir_ = dir;
    }
    void TearDown() override {
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    printersim::Options WithJobs() {
        printersim::Options o;
        o.jobsDir = dir_;
        return o;
    }
    std::string dir_;
};

const std::string kJob = std::string("\x1b\x01@KWL \n@KWL SE LA=TAVLIN\n\x1d" "1 coO\x0c\x1b\x01@KWL \n");

TEST(JobEnd, LastLineDecides) {
    struct Case {
        std::string tail;
        bool complete;
    } cases[] = {
        {"\x1d" "rhE\x1b\x01@KWL \n", true},
        {"\x1b\x01@KWL\n", true},
        {"...\n@KWL EJ \n", true},
        {"@KWL EJ\r\n", true},
        {"\x1b\x01@KWL \n@KWL EN LA=TAVLIN\n", false},
        {"\x1b\x01@KWL \n\x1d" "1 coO\x0c", false},
        {"\x1b\x01@KWL ", false},
        {"@KWLEJ\n", false},
        {"@KWL EJECT\n", false},
        {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(printersim::EndsWithJobEnd(c.tail), c.complete) << c.tail;
}

TEST_F(SimulatorWire, ANonReadingClientDoesNotStallOthers) {
    printersim::Simulator sim(WithJobs());
    ASSERT_TRUE(sim.Start());
    // One client asks for its status over and over and reads nothing. It
    // stops sending once the simulator takes no more (a stalled simulator)
    // or drops it; either way within a bounded amount.
    Client stuck(sim.Port());
    ASSERT_TRUE(stuck.ok());
    std::string burst;
    for (int i = 0; i < 4096; ++i) burst += printersim::kStatusRequest;
    for (size_t sent = 0; sent < (64u << 20) && stuck.Send(burst); sent += burst.size()) {
    }

    // Meanwhile another prints a job and reads its status.
    Client printer(sim.Port());
    ASSERT_TRUE(printer.ok());
    ASSERT_TRUE(printer.Send(kJob));
    ASSERT_TRUE(printer.Send(printersim::kStatusRequest));
    std::string reply = printer.Reply();
    EXPECT_EQ(reply.rfind("@KWL STATUS CODE=22", 0), 0u) << reply;
    printer.Close();
    ASSERT_TRUE(WaitForJobs(sim, 1));
    auto jobs = sim.Jobs();
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_TRUE(jobs[0].complete);
    EXPECT_EQ(ReadFile(dir_ + "/job-0001.prn"), kJob);

    // The reader that never reads was dropped, not kept waiting on.
    EXPECT_EQ(sim.DroppedCount(), 1);
}

TEST_F(SimulatorWire, AJobCutOffIsKeptAsIncomplete) {
    printersim::Simulator sim(WithJobs());
    ASSERT_TRUE(sim.Start());
    const std::string cut = kJob.substr(0, kJob.size() - 9);
    {
        Client c(sim.Port());
        ASSERT_TRUE(c.ok());
        ASSERT_TRUE(c.Send(cut));
    }
    ASSERT_TRUE(WaitForJobs(sim, 1));
    {
        // A status request inside a job is answered and not kept as job bytes.
        Client c(sim.Port());
        ASSERT_TRUE(c.ok());
        ASSERT_TRUE(c.Send(kJob.substr(0, 10) + printersim::kStatusRequest + kJob.substr(10)));
        EXPECT_FALSE(c.Reply().empty());
    }
    ASSERT_TRUE(WaitForJobs(sim, 2));
    auto jobs = sim.Jobs();
    ASSERT_EQ(jobs.size(), 2u);
    EXPECT_FALSE(jobs[0].complete);
    EXPECT_EQ(jobs[0].bytes, cut.size());
    EXPECT_EQ(jobs[0].file, dir_ + "/job-0001-incomplete.prn");
    EXPECT_EQ(ReadFile(jobs[0].file), cut);
    EXPECT_TRUE(jobs[1].complete);
    EXPECT_EQ(ReadFile(dir_ + "/job-0002.prn"), kJob);
    EXPECT_EQ(sim.IncompleteCount(), 1);
    // Nothing half-received is left in the folder.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_), {}), 2);
}

TEST_F(SimulatorWire, AJobPastItsLimitIsCutAndItsClientDropped) {
    printersim::Limits limits;
    limits.jobBytes = 100000;
    printersim::Simulator sim(WithJobs(), limits);
    ASSERT_TRUE(sim.Start());
    Client c(sim.Port());
    ASSERT_TRUE(c.ok());
    // Larger than the limit, with no byte that could start a request.
    std::string big(300000, 'x');
    c.Send(big + kJob);  // may fail once the simulator drops the client
    ASSERT_TRUE(WaitForJobs(sim, 1));
    auto jobs = sim.Jobs();
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_FALSE(jobs[0].complete);
    EXPECT_EQ(jobs[0].bytes, 100000u);
    EXPECT_EQ(ReadFile(jobs[0].file), big.substr(0, 100000));
}

}  // namespace
