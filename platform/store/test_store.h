// A fresh store in a temporary file for each test (DELVO_STORE), removed
// afterwards. Reopen() keeps the file and opens it anew, as a later process
// would.
#pragma once
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

#include "delvo/store.h"

class TempStore : public ::testing::Test {
protected:
    void SetUp() override {
        char dir[] = "/tmp/delvo-store-XXXXXX";
        ASSERT_NE(mkdtemp(dir), nullptr);
        dir_ = dir;
        setenv("DELVO_STORE", (dir_ + "/store.db").c_str(), 1);
        delvo::store::Reopen();
    }
    void TearDown() override {
        delvo::store::Reopen();
        unsetenv("DELVO_STORE");
        std::string cmd = "rm -rf '" + dir_ + "'";
        (void)!system(cmd.c_str());
    }
    void Reopen() { delvo::store::Reopen(); }
    std::string dir_;
};
