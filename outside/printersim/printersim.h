// A Delvo printer on a loopback TCP port: it keeps the bytes of each print
// job in a folder and answers the requests of the bidirectional channel
// library (status, device ID, option cards) from its state, which comes from
// options and, when given, a state file read anew for every request.
//
// Wire form of the channel requests (the channel library sends them; they
// are not kept as job bytes):
//   status     ESC 0x01 "@KWL INFO STATUS" LF -> "@KWL STATUS CODE=" + hex record
//   device ID  ESC 0x01 "@KWL INFO ID" LF     -> "MFG:Norva;CMD:KWL,TAVLIN;MDL:<model>;"
//   cards      GS "10;1lS" GS "12mlS"         -> "TAVLIN mlS OPTIONCARD" and one entry per card
// Every reply ends with a form feed (0x0C).
//
// A job is complete when its last line is the job-language line that ends
// every job (ESC 0x01 "@KWL" and an empty or "EJ" action). A connection that
// closes before that line left a cut-off job: it is kept as
// job-NNNN-incomplete.prn and reported on standard error, so that no one
// takes it for a whole job.
#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace printersim {

inline constexpr char kStatusRequest[] = "\x1b\x01@KWL INFO STATUS\n";
inline constexpr char kDeviceIdRequest[] = "\x1b\x01@KWL INFO ID\n";
inline constexpr char kCardRequest[] = "\x1d" "10;1lS\x1d" "12mlS";
inline constexpr char kReplyEnd = '\x0c';

struct Options {
    // ready, printing, warming-up, sleeping, offline, toner-low, toner-empty,
    // paper-out, paper-jam, cover-open
    std::string state = "ready";
    int code = -1;        // explicit status code, overrides the state's
    int toner = 80;       // percent, 255 = not shown
    int trays = 2;        // 1 to 5
    int tray1Level = 100;
    int tray2Level = 100;
    int paper = 14;       // paper byte of every tray (14 = A4)
    int memory = 16;      // megabytes
    bool duplex = false;
    std::string cardA, cardB;
    // The model word the device ID's "MDL:" carries: the second word of the
    // driver's name ("Norva Delvo-A Advanced" -> "Delvo-A").
    std::string model = "Delvo-A";
    // What option detection reads from the status record (byte offsets of
    // the record; 16-bit fields big-endian):
    int kind = 0x22;          // byte 0: 0x01 (3 trays), 0x02 (4), 0x21, 0x22, 0x41 (6)
    // Paper-size codes of trays 0-5 (bytes 39, 40, 41, 50, 14, 18); -1: the
    // paper byte for a present tray, 0 for an absent one.
    int trayCode[6] = {-1, -1, -1, -1, -1, -1};
    // Capacities of trays 0-5 (words 33, 35, 37, 48, 12, 16); 0xFFFF = the
    // tray is absent; -1: 500 for trays below `trays`, absent above.
    int capacity[6] = {-1, -1, -1, -1, -1, -1};
    int cardCodeA = 0xFF;     // byte 43: font-card code in slot A, 0xFF = none
    int cardCodeB = 0xFF;     // byte 44
    int outputTray = 0;       // byte 24: 1 = the first output tray is present
    int outputType = 0;       // byte 25: output-unit type 1-4 (also the mailbox mode)
    int outputVariant = 0;    // byte 26: output-unit variant 1-4
    bool hardDisk = false;    // byte 46 of kinds 0x22 and 0x41 (kinds 0x01, 0x02: memory in MB)
    std::string reply;    // when set, sent as the status reply as it stands
    std::string deviceId; // when set, sent as the device ID as it stands (without "MDL:", say)
    bool silent = false;  // answers nothing
    std::string jobsDir;  // where job files go (none kept when empty)
    std::string stateFile;
};

// One setting by its option name (without the leading dashes). False with a
// message for an unknown name or a bad value.
bool SetOption(Options& options, const std::string& name, const std::string& value, std::string* error);
// Lines "name=value" ("#" starts a comment); false with a message.
bool LoadStateFile(const std::string& path, Options& options, std::string* error);

// The printer's status code for the options.
int StatusCode(const Options& options);
// The 51 bytes of the status record (byte 0 = the kind option).
std::vector<uint8_t> StatusRecordBytes(const Options& options);
std::string StatusReply(const Options& options);
std::string DeviceId(const Options& options);
std::string OptionCardReply(const Options& options);

// What one client may cost the simulator. Every connection is served
// without waiting for any other; a client past a limit is dropped.
struct Limits {
    size_t unreadReplies = 64 * 1024;  // answers queued for a client that does not read them
    uint64_t jobBytes = 256ull << 20;  // bytes of one job (the job is kept, cut off, as incomplete)
    int connections = 64;              // clients at a time; more are refused
};

// One job as the simulator kept it.
struct ReceivedJob {
    int number = 0;
    uint64_t bytes = 0;
    bool complete = false;  // its last line was the end-of-job line
    std::string file;       // where its bytes are (empty when no folder is set)
};

// Whether a job whose bytes end in `tail` ended with the end-of-job line.
bool EndsWithJobEnd(const std::string& tail);

class Simulator {
public:
    explicit Simulator(Options options, Limits limits = {});
    ~Simulator();
    Simulator(const Simulator&) = delete;
    Simulator& operator=(const Simulator&) = delete;

    // Listens on 127.0.0.1 (port 0: a free port the system picks).
    bool Start(uint16_t port = 0, std::string* error = nullptr);
    void Stop();
    uint16_t Port() const { return port_; }
    void SetOptions(const Options& options);
    Options CurrentOptions() const;
    int JobCount() const { return jobs_.load(); }
    int RequestCount() const { return requests_.load(); }
    int IncompleteCount() const { return incomplete_.load(); }
    int DroppedCount() const { return dropped_.load(); }
    // The jobs received so far, in the order their connections closed.
    std::vector<ReceivedJob> Jobs() const;

private:
    struct Connection;
    void Run();
    std::string Answer(const std::string& request);
    void Receive(Connection& c, const char* data, size_t size);
    void AddJobBytes(Connection& c, const char* data, size_t size);
    void FinishJob(Connection& c);

    mutable std::mutex lock_;
    Options options_;
    int listener_ = -1;
    uint16_t port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<int> jobs_{0};
    std::atomic<int> requests_{0};
    std::atomic<int> incomplete_{0};
    std::atomic<int> dropped_{0};
    Limits limits_;
    std::vector<ReceivedJob> received_;  // under lock_
    uint64_t nextPart_ = 0;              // names of jobs still arriving
    std::thread thread_;
};

}  // namespace printersim
