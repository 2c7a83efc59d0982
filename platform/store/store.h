// Inside view of the platform store: the process-wide SQLite connection,
// prepared statements and transactions. Every use holds the store lock
// (Lock()); the registry and the spooler take it at each call's entry.
#pragma once
#include <sqlite3.h>

#include <cstdint>
#include <mutex>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "delvo/store.h"

namespace delvo::store {

// A store that cannot be opened or a statement that fails; the platform
// calls turn it into an error code at their boundary.
struct Error : std::runtime_error {
    explicit Error(const std::string& what) : std::runtime_error(what) {}
};

using Guard = std::unique_lock<std::recursive_mutex>;
// Takes the store lock (recursive: a call may call another).
Guard Lock();
// The open connection; opens (and creates) the store on first use. Needs the lock.
sqlite3* Handle();

class Stmt {
public:
    Stmt(std::string_view sql);
    ~Stmt();
    Stmt(const Stmt&) = delete;
    Stmt& operator=(const Stmt&) = delete;

    Stmt& Bind(int index, int64_t value);
    Stmt& Bind(int index, std::string_view text);
    Stmt& BindBlob(int index, const void* data, size_t size);
    Stmt& BindNull(int index);
    // One step: true when a row is there, false when the statement is done.
    bool Step();
    // Runs to completion.
    void Run() { while (Step()) {} }

    int64_t Int(int col) const;
    std::string Text(int col) const;
    std::vector<uint8_t> Blob(int col) const;
    bool IsNull(int col) const;

private:
    sqlite3_stmt* stmt_ = nullptr;
};

// Runs SQL without results (schema statements, pragmas).
void Exec(std::string_view sql);
int64_t LastInsertId();
int Changes();

// A change made whole or not at all. Nested ones become savepoints of the
// outer transaction. Destroyed without Commit(): rolled back.
class Transaction {
public:
    Transaction();
    ~Transaction();
    void Commit();

private:
    bool done_ = false;
};

// Unix time in milliseconds (job submission times).
int64_t NowMs();

// Hooks run when a store is created (seeding defaults) and when it is
// emptied. Registered by the spooler at start-up.
using SeedFn = void (*)();
void AddSeed(SeedFn fn);
// Hooks run each time a process opens the store, inside the opening
// transaction, after the schema is in place: the spooler settles there what
// processes that ended without closing their records left behind.
void AddOpenHook(SeedFn fn);
// Deletes every row of every table and seeds the defaults again.
void ResetAll();

}  // namespace delvo::store

namespace delvo::store {
// The user the platform runs as (HKEY_CURRENT_USER, job owners, rights).
std::u16string CurrentUser();
// The computer's name (job records).
std::u16string ComputerName();
// This process as a record can name it: boot, process id and start time, so
// that a later process id of the same number is not taken for it. Empty
// where the system does not tell.
std::string ProcessIdentity();
// False only when the process that ProcessIdentity() named is known to be
// gone (ended, or the machine started again); an empty or foreign identity
// counts as alive, so that no record is settled on a guess.
bool ProcessAlive(const std::string& identity);
}  // namespace delvo::store
