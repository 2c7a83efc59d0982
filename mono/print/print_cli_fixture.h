// Fixture of the print side's command-line tests: a folder of the test's own
// holding the printer store the delvo program works on (the test process
// opens the same store to set devmode fields no delvo key reaches), the
// program run there, and its byte streams decoded into commands.
#pragma once
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <cstring>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "delvo/spooler_admin.h"
#include "delvo/store.h"
#include "mono/ui/common/devmode500.h"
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
        setenv("DELVO_STORE", (dir_ + "/store.db").c_str(), 1);
        delvo::store::Reopen();
    }
    void TearDown() override {
        if (dir_.empty()) return;
        delvo::store::Reopen();
        unsetenv("DELVO_STORE");
        (void)!std::system(("rm -rf '" + dir_ + "'").c_str());
    }
    int Run(const std::string& args, std::string* out = nullptr) {
        int status = -1;
        const std::string o = RunCommand("cd '" + dir_ + "' && DELVO_STORE=store.db " + env_ + delvo_ + " " + args +
                                             " 2>>err.txt",
                                         &status);
        if (out) *out = o;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::vector<std::string> Decode(const std::string& file) {
        int status = -1;
        auto lines = DecodedLines("cd '" + dir_ + "' && DELVO_STORE=store.db " + delvo_, file, &status);
        EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 0) << file << " does not decode whole";
        return lines;
    }
    std::string Errors() {
        int status = -1;
        return RunCommand("cat '" + dir_ + "/err.txt' 2>/dev/null", &status);
    }
    // Changes the printer's stored devmode in place (the driver corrects it
    // when it reads it); false when the printer has none stored.
    bool EditDevmode(const std::string& printer, const std::function<void(std::vector<uint8_t>&)>& edit) {
        delvo::store::Reopen();
        auto rec = delvo::spooler::FindPrinter(printer);
        if (!rec || rec->devmode.empty()) return false;
        edit(rec->devmode);
        const bool ok = delvo::spooler::SetDevmode(printer, rec->devmode);
        delvo::store::Reopen();
        return ok;
    }
    // The same for a Windows 2000 printer's devmode.
    bool Edit500(const std::string& printer, const std::function<void(Devmode500&)>& edit) {
        return EditDevmode(printer, [&](std::vector<uint8_t>& b) {
            ASSERT_GE(b.size(), sizeof(Devmode500));
            Devmode500 d;
            std::memcpy(&d, b.data(), sizeof d);
            edit(d);
            std::memcpy(b.data(), &d, sizeof d);
        });
    }
    // Runs the program on a driver folder of the test's own, whose form
    // engine (copied: it finds its forms folder beside its own file) holds
    // form 5; the rest of the build's driver folder is linked.
    void OwnDriverFolderWithForm5() {
        const std::string driver = dir_ + "/driver";
        const char* from = getenv("DELVO_DRIVER_DIR");
        ASSERT_TRUE(from);
        int status = -1;
        RunCommand("mkdir '" + driver + "' '" + driver + "/NVFORMS' && for f in '" + std::string(from) +
                       "'/*; do case \"$f\" in */NVFORMS) ;; *.dat|*/NVOVLAY.dll) cp \"$f\" '" + driver +
                       "'/ ;; *) ln -s \"$f\" '" + driver + "'/ ;; esac; done && printf '\\035100;100;500;500reE' > '" +
                       driver + "/NVFORMS/FORM0005.OVC'",
                   &status);
        ASSERT_EQ(status, 0);
        env_ = "DELVO_DRIVER_DIR='" + driver + "' ";
    }
    std::string delvo_, dir_;
    std::string env_;  // variables put before the program on each run
};

inline size_t CountPrefix(const std::vector<std::string>& lines, const std::string& prefix) {
    size_t n = 0;
    for (const auto& l : lines) n += l.rfind(prefix, 0) == 0;
    return n;
}

// The values of the job's SET line by key (the first one: a job that named
// a kept form switches it off in a SET line of its own at its end).
inline std::map<std::string, std::string> SetValues(const std::vector<std::string>& lines) {
    std::map<std::string, std::string> v;
    for (const auto& l : lines)
        if (l.rfind("@KWL SET", 0) == 0) {
            std::stringstream ss(l.substr(8));
            for (std::string item; ss >> item;) {
                const size_t eq = item.find('=');
                if (eq != std::string::npos) v[item.substr(0, eq)] = item.substr(eq + 1);
            }
            break;
        }
    return v;
}

}  // namespace
