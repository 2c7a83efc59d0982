// A scratch folder for the base services' tests, mapped as drive C: and as
// the temp folder, removed afterwards.
#pragma once
#include <gtest/gtest.h>
#include <cstdlib>
#include <filesystem>
#include <string>
#include "delvo/platform_config.h"
#include "delvo/testhooks.h"
#include "windows.h"

namespace delvo::test {

class ScratchDrive : public ::testing::Test {
protected:
    void SetUp() override {
        std::string tmpl = (std::filesystem::temp_directory_path() / "delvo-test-XXXXXX").string();
        root = mkdtemp(tmpl.data());
        std::filesystem::create_directories(root + "/c");
        std::filesystem::create_directories(root + "/tmp");
        delvo::config::MapDrive('C', root + "/c");
        delvo::config::SetTempFolder(root + "/tmp");
    }
    void TearDown() override {
        delvo::config::ResetAll();
        DelvoResetTestHooks();
        std::filesystem::remove_all(root);
    }
    // The Linux path of a file under drive C.
    std::string OnC(const std::string& rel) const { return root + "/c/" + rel; }
    std::string root;
};

}  // namespace delvo::test
