// The fixture of the store, registry and spooler tests: a fresh store per test.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "delvo/store_testing.h"

class TempStore : public ::testing::Test {
protected:
    void SetUp() override {
        store_ = std::make_unique<delvo::store::ScopedTempStore>();
        dir_ = store_->dir();
        ASSERT_FALSE(dir_.empty());
    }
    void TearDown() override { store_.reset(); }
    void Reopen() { store_->Reopen(); }

    std::unique_ptr<delvo::store::ScopedTempStore> store_;
    std::string dir_;
};
