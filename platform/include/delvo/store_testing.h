// For tests: a fresh platform store in a temporary folder for as long as the
// object lives (DELVO_STORE points at it; the folder is removed afterwards).
// Reopen() closes and reopens the same file, as a later process would see it.
#pragma once
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "delvo/store.h"

namespace delvo::store {

class ScopedTempStore {
public:
    ScopedTempStore() {
        char dir[] = "/tmp/delvo-store-XXXXXX";
        if (mkdtemp(dir)) dir_ = dir;
        const char* old = getenv("DELVO_STORE");
        hadOld_ = old != nullptr;
        if (old) old_ = old;
        setenv("DELVO_STORE", (dir_ + "/store.db").c_str(), 1);
        delvo::store::Reopen();
    }
    ~ScopedTempStore() {
        delvo::store::Reopen();
        if (hadOld_) setenv("DELVO_STORE", old_.c_str(), 1);
        else unsetenv("DELVO_STORE");
        std::error_code ec;
        if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
    }
    ScopedTempStore(const ScopedTempStore&) = delete;
    ScopedTempStore& operator=(const ScopedTempStore&) = delete;

    // The temporary folder (the store's file is store.db in it).
    const std::string& dir() const { return dir_; }
    void Reopen() { delvo::store::Reopen(); }

private:
    std::string dir_, old_;
    bool hadOld_ = false;
};

}  // namespace delvo::store
