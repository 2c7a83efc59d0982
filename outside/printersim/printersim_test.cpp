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
#include <utility>
#include <vector>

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

namespace {

int Word(const std::vector<uint8_t>& r, size_t at) { return r[at] << 8 | r[at + 1]; }

// What option detection reads from the record, option by option.
TEST(StatusRecord, CarriesTheOptionsDetectionReads) {
    printersim::Options o;
    std::vector<uint8_t> r = printersim::StatusRecordBytes(o);
    ASSERT_EQ(r.size(), 51u);
    EXPECT_EQ(r[0], 0x22);
    // Two trays by default: 500 sheets each, the paper byte as their code;
    // the others absent.
    EXPECT_EQ(Word(r, 33), 500);
    EXPECT_EQ(Word(r, 35), 500);
    for (size_t at : {37, 48, 12, 16}) EXPECT_EQ(Word(r, at), 0xFFFF) << at;
    EXPECT_EQ(r[39], 14);
    EXPECT_EQ(r[40], 14);
    EXPECT_EQ(r[41], 0);
    EXPECT_EQ(r[43], 0xFF);
    EXPECT_EQ(r[44], 0xFF);
    EXPECT_EQ(r[46], 0);

    std::string error;
    for (auto [name, value] : std::vector<std::pair<std::string, std::string>>{
             {"kind", "0x41"}, {"tray-codes", "1,2,-,4,5,6"}, {"capacities", "250,-,2500,65535,100,-"},
             {"card-codes", "3,255"}, {"output-tray", "1"}, {"output-type", "2"}, {"output-variant", "4"},
             {"hard-disk", "1"}, {"duplex", "1"}, {"memory", "48"}})
        ASSERT_TRUE(printersim::SetOption(o, name, value, &error)) << name << ": " << error;
    r = printersim::StatusRecordBytes(o);
    EXPECT_EQ(r[0], 0x41);
    EXPECT_EQ(Word(r, 4), 48);
    EXPECT_EQ(Word(r, 33), 250);
    EXPECT_EQ(Word(r, 35), 500);   // "-": tray 1 is below --trays 2
    EXPECT_EQ(Word(r, 37), 2500);
    EXPECT_EQ(Word(r, 48), 0xFFFF);
    EXPECT_EQ(Word(r, 12), 100);
    EXPECT_EQ(Word(r, 16), 0xFFFF);
    // "-" for tray 2: present (2500 sheets), so the paper byte.
    EXPECT_EQ((std::vector<int>{r[39], r[40], r[41], r[50], r[14], r[18]}), (std::vector<int>{1, 2, 14, 4, 5, 6}));
    EXPECT_EQ(r[24], 1);
    EXPECT_EQ(r[25], 2);
    EXPECT_EQ(r[26], 4);
    EXPECT_EQ(r[42], 1);
    EXPECT_EQ(r[43], 3);
    EXPECT_EQ(r[44], 0xFF);
    EXPECT_EQ(r[46], 1);
    // The short kinds carry the memory in byte 46.
    ASSERT_TRUE(printersim::SetOption(o, "kind", "1", &error));
    EXPECT_EQ(printersim::StatusRecordBytes(o)[46], 48);

    for (auto [name, value] : std::vector<std::pair<std::string, std::string>>{
             {"kind", "0x23"}, {"tray-codes", "1,2,3,4,5,6,7"}, {"capacities", "70000"}, {"card-codes", "x"},
             {"tray-codes", "1,,2"}})
        EXPECT_FALSE(printersim::SetOption(o, name, value, &error)) << name << "=" << value;
    EXPECT_EQ(printersim::DeviceId(o), "MFG:Norva;CMD:KWL,TAVLIN;MDL:Delvo-A;CLS:PRINTER;");
    // A whole device ID of the test's own, without the model field say.
    ASSERT_TRUE(printersim::SetOption(o, "device-id", "MFG:Norva;CLS:PRINTER;", &error));
    EXPECT_EQ(printersim::DeviceId(o), "MFG:Norva;CLS:PRINTER;");
}

}  // namespace
