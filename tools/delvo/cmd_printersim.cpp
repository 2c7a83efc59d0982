// delvo printer-sim: a Delvo printer on a loopback port, for print tests and
// the status monitor. Runs until interrupted or for --seconds.
#include <signal.h>
#include <time.h>

#include <cstdio>
#include <cstdlib>

#include "command.h"
#include "printersim.h"

namespace {

// Parses the options, starts the simulator, waits for a stop signal or the time limit, then prints
// the job and request counts. It exits 2 on a bad option or state file, 1 when the simulator
// cannot start, and 0 otherwise.
int Run(const std::vector<std::string>& args) {
    printersim::Options options;
    int port = 0;
    long seconds = 0;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Every argument must be an option; a bare word or a lone "--" is rejected, so no file
        // name can be given without its option.
        if (a.rfind("--", 0) != 0 || a.size() < 3) {
            std::fprintf(stderr, "printer-sim: unexpected '%s'\n", a.c_str());
            return 2;
        }
        std::string name = a.substr(2), value;
        size_t eq = name.find('=');
        // The three flags are the only options that may stand alone; each other option takes its
        // value after "=" or from the next argument, e.g. "--port 9100".
        bool flag = name == "duplex" || name == "silent" || name == "hard-disk";
        if (eq != std::string::npos) {
            value = name.substr(eq + 1);
            name = name.substr(0, eq);
        } else if (!flag) {
            if (i + 1 >= args.size()) {
                std::fprintf(stderr, "printer-sim: --%s needs a value\n", name.c_str());
                return 2;
            }
            value = args[++i];
        } else {
            value = "1";
        }
        char* end = nullptr;
        if (name == "port") {
            long v = std::strtol(value.c_str(), &end, 10);
            // Trailing characters leave *end non-zero and are refused; an empty value parses as 0
            // and is accepted.
            if (*end || v < 0 || v > 65535) {
                std::fprintf(stderr, "printer-sim: bad port '%s'\n", value.c_str());
                return 2;
            }
            port = int(v);
            continue;
        }
        if (name == "seconds") {
            // Zero, the default, means run until a signal arrives.
            seconds = std::strtol(value.c_str(), &end, 10);
            if (*end || seconds < 0) {
                std::fprintf(stderr, "printer-sim: bad seconds '%s'\n", value.c_str());
                return 2;
            }
            continue;
        }
        std::string error;
        // Any other name goes to SetOption, which writes its own error text.
        if (!printersim::SetOption(options, name, value, &error)) {
            std::fprintf(stderr, "printer-sim: %s\n", error.c_str());
            return 2;
        }
    }
    // The state file is loaded into a copy only to check it, so a bad file is reported before any
    // port is opened; options itself keeps just the path.
    if (!options.stateFile.empty()) {
        std::string error;
        printersim::Options check = options;
        if (!printersim::LoadStateFile(options.stateFile, check, &error)) {
            std::fprintf(stderr, "printer-sim: %s\n", error.c_str());
            return 2;
        }
    }

    // The signals are taken by this thread only; the server thread inherits
    // the mask.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGHUP);
    // Blocking happens before the simulator exists, so threads started by Start inherit the mask
    // and the signals stay pending for sigtimedwait here instead of ending the process.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    printersim::Simulator sim(options);
    std::string error;
    if (!sim.Start(uint16_t(port), &error)) {
        std::fprintf(stderr, "printer-sim: %s\n", error.c_str());
        return 1;
    }
    std::printf("printer-sim listening on 127.0.0.1:%u\n", unsigned(sim.Port()));
    std::fflush(stdout);

    // With --seconds 30 there is one wait of 30 seconds; without it the wait repeats in one-hour
    // steps until a signal comes.
    timespec wait{seconds > 0 ? seconds : 3600, 0};
    for (;;) {
        int sig = sigtimedwait(&stopSignals, nullptr, &wait);
        // A positive number is the signal taken; with a time limit any return, a timeout included,
        // ends the run.
        if (sig > 0 || seconds > 0) break;
    }
    // The simulator is stopped before the counts are read, so they include every job that ended
    // while stopping.
    sim.Stop();
    // Cut-off jobs were reported one by one on standard error as they ended.
    if (sim.IncompleteCount() > 0)
        std::printf("printer-sim stopped after %d jobs (%d incomplete) and %d requests\n", sim.JobCount(),
                    sim.IncompleteCount(), sim.RequestCount());
    else
        std::printf("printer-sim stopped after %d jobs and %d requests\n", sim.JobCount(), sim.RequestCount());
    return 0;
}

DelvoCommand cmd("printer-sim",
                 "printer-sim [--port N] [--jobs DIR] [--state-file FILE] [--seconds N] [--state STATE] "
                 "[--code N] [--toner PCT] [--trays 1-5] [--tray1-level PCT] [--tray2-level PCT] [--paper BYTE] "
                 "[--memory MB] [--duplex] [--card-a NAME] [--card-b NAME] [--model WORD] [--reply TEXT] "
                 "[--silent] [--kind 0x01|0x02|0x21|0x22|0x41] [--tray-codes C0,..,C5] [--capacities N0,..,N5] "
                 "[--card-codes A,B] [--output-tray 0|1] [--output-type 1-4] [--output-variant 1-4] [--hard-disk] "
                 "[--device-id TEXT]"
                 "   a printer on a loopback port that keeps the jobs it receives; states: ready "
                 "printing warming-up sleeping offline toner-low toner-empty paper-out paper-jam cover-open; "
                 "levels (PCT) 0 to 100, or 255 for not shown; --model is the device ID's MDL word (the second word of "
                 "the driver name), --device-id the whole device ID sent instead; the record options are what option detection reads (tray paper codes, "
                 "capacities with 65535 = absent and - = default, card codes with 255 = none)",
                 Run);

}  // namespace
