// A store of its own, a simulated printer on a loopback port named in the
// spooler, the printer's monitor key, and the statmon and VODAR libraries
// loaded as an outside monitor program loads them.
#pragma once
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

#include "delvo/spooler_admin.h"
#include "delvo/store.h"
#include "delvo/testhooks.h"
#include "exports.h"
#include "printersim.h"
#include "regkey.h"
#include "windows.h"

namespace statmon_test {

// The printer name used for the spooler port, the monitor key's Name and every query.
inline constexpr char kPrinter[] = "Delvo-A";
inline constexpr char kMonitorKey[] = "software\\Norva\\QTM3\\QTMData\\NVLTarget\\001";

// Casts through void* to turn the GetProcAddress result into the wanted function-pointer type.
template <class F>
F Export(HMODULE m, const char* name) {
    return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(m, name)));
}

class MonitorTest : public ::testing::Test {
protected:
    void SetUp() override {
        char dir[] = "/tmp/statmon-test-XXXXXX";
        // mkdtemp fills in the XXXXXX part, so every test gets a fresh directory holding its own
        // store file.
        ASSERT_NE(mkdtemp(dir), nullptr);
        dir_ = dir;
        setenv("DELVO_STORE", (dir_ + "/store.db").c_str(), 1);
        // The store is reopened after DELVO_STORE changes, so it uses the new file.
        delvo::store::Reopen();

        sim_ = std::make_unique<printersim::Simulator>(printersim::Options{});
        std::string error;
        // The simulator is started with port 0 and the port it actually uses is read back through
        // Port().
        ASSERT_TRUE(sim_->Start(0, &error)) << error;
        // The spooler's port for the printer points at the simulator on loopback, so channels
        // opened by name reach it.
        ASSERT_TRUE(delvo::spooler::SetPort(kPrinter, "127.0.0.1:" + std::to_string(sim_->Port()), &error)) << error;

        statmon::CRegistryKey key(HKEY_CURRENT_USER, kMonitorKey, true);
        ASSERT_TRUE(key.IsOpen());
        // sizeof kPrinter includes the terminating NUL.
        RegSetValueExA(key.Handle(), "Name", 0, REG_SZ, reinterpret_cast<const BYTE*>(kPrinter), sizeof kPrinter);

        statmon_ = LoadLibraryA("statmon.dll");
        vodar_ = LoadLibraryA("VODAR.DLL");
        ASSERT_NE(statmon_, nullptr);
        ASSERT_NE(vodar_, nullptr);
        // The QB entry points are taken from the loaded VODAR; QBInitialize must return 0 before
        // any channel is opened.
        qbInit_ = Export<int (*)()>(vodar_, "QBInitialize");
        qbRelease_ = Export<int (*)()>(vodar_, "QBRelease");
        qbOpen_ = Export<int (*)(int, const char*, int)>(vodar_, "QBOpenChannel");
        qbClose_ = Export<int (*)(int)>(vodar_, "QBCloseChannel");
        qbSetOption_ = Export<int (*)(int, int, void*)>(vodar_, "QBSetOption");
        ASSERT_EQ(qbInit_(), 0);
    }

    // Steps run in reverse: QB is released before the libraries are unloaded; hooks are reset; the
    // simulator is stopped; the store is reopened before DELVO_STORE is unset; then the directory
    // is removed. The null checks allow a SetUp that failed partway.
    void TearDown() override {
        if (qbRelease_) qbRelease_();
        if (statmon_) FreeLibrary(statmon_);
        if (vodar_) FreeLibrary(vodar_);
        DelvoResetTestHooks();
        sim_.reset();
        delvo::store::Reopen();
        unsetenv("DELVO_STORE");
        std::string cmd = "rm -rf '" + dir_ + "'";
        (void)!system(cmd.c_str());
    }

    // A channel to the printer whose replies wait at most timeoutMs.
    int OpenChannel(int timeoutMs = 3000) {
        // A channel of kind 0x10010002 to the printer by name; a result of 0 means failure and
        // skips setting the option.
        int ch = qbOpen_(1, kPrinter, 0x10010002);
        if (ch) qbSetOption_(ch, 0x100, &timeoutMs);
        return ch;
    }

    void SetSim(const std::string& name, const std::string& value) {
        // Starts from the simulator's current options so that earlier SetSim calls stay in effect.
        printersim::Options o = sim_->CurrentOptions();
        std::string error;
        ASSERT_TRUE(printersim::SetOption(o, name, value, &error)) << error;
        sim_->SetOptions(o);
    }

    void SetMonitorDword(const std::string& sub, const char* name, DWORD value) {
        // sub is appended to the monitor key path, so an empty string writes into the key itself
        // and "\\Notify" into its subkey.
        statmon::CRegistryKey key(HKEY_CURRENT_USER, std::string(kMonitorKey) + sub, true);
        ASSERT_TRUE(key.SetDword(name, value));
    }

    // The default 0xDEAD lets a test tell an absent value from a stored 0.
    DWORD MonitorDword(const char* name, DWORD def = 0xDEAD) {
        statmon::CRegistryKey key(HKEY_CURRENT_USER, kMonitorKey);
        return key.QueryDword(name, def);
    }

    std::string dir_;
    std::unique_ptr<printersim::Simulator> sim_;
    HMODULE statmon_ = nullptr;
    HMODULE vodar_ = nullptr;
    int (*qbInit_)() = nullptr;
    int (*qbRelease_)() = nullptr;
    int (*qbOpen_)(int, const char*, int) = nullptr;
    int (*qbClose_)(int) = nullptr;
    int (*qbSetOption_)(int, int, void*) = nullptr;
};

}  // namespace statmon_test
