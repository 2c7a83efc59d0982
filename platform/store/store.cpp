/*
 * Keeps one process-wide SQLite connection, opened lazily by Handle() under the recursive store
 * lock, and wraps it in Stmt, Exec and Transaction. Open resolves the path from the environment,
 * creates its folder, then applies the schema, adds missing columns, seeds a new store and runs
 * the open hooks inside one transaction. When opening fails it records SQLite's reason in
 * g_problem for Problem(). Transaction nesting is counted in g_depth. Reopen drops the connection
 * so that the next use opens again, re-reading the environment.
 */
#include "store.h"

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>

namespace delvo::store {
namespace {

// Function-local static, so the mutex is constructed on first use whatever the order of static
// initialization.
std::recursive_mutex& Mutex() {
    static std::recursive_mutex m;
    return m;
}

// Null means closed; Handle() opens on demand. Like the other globals here, it is read and written
// only with the store lock held.
sqlite3* g_db = nullptr;
std::string g_path;
std::string g_problem;  // why the last open failed, in SQLite's words
// Zero means no transaction is open; Reopen resets it because an open transaction dies with its
// connection.
int g_depth = 0;  // transaction nesting

// Constructed on first use, so a hook may be registered at any point of start-up.
std::vector<SeedFn>& Seeds() {
    static std::vector<SeedFn> seeds;
    return seeds;
}

std::vector<SeedFn>& OpenHooks() {
    static std::vector<SeedFn> hooks;
    return hooks;
}

// One schema for every table of the platform's state. Names are kept as
// given and, beside them, in folded form (text::Fold) for comparison.
const char* const kSchema = R"sql(
CREATE TABLE IF NOT EXISTS meta(key TEXT PRIMARY KEY, value TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS reg_keys(
    id INTEGER PRIMARY KEY, parent INTEGER NOT NULL, name TEXT NOT NULL, fold TEXT NOT NULL,
    UNIQUE(parent, fold));
CREATE TABLE IF NOT EXISTS reg_values(
    id INTEGER PRIMARY KEY, key INTEGER NOT NULL, name TEXT NOT NULL, fold TEXT NOT NULL,
    type INTEGER NOT NULL, data BLOB NOT NULL, UNIQUE(key, fold));
CREATE TABLE IF NOT EXISTS printers(
    id INTEGER PRIMARY KEY, name TEXT NOT NULL, fold TEXT NOT NULL UNIQUE,
    model TEXT NOT NULL, port TEXT NOT NULL, comment TEXT NOT NULL DEFAULT '',
    location TEXT NOT NULL DEFAULT '', share TEXT NOT NULL DEFAULT '',
    attributes INTEGER NOT NULL, priority INTEGER NOT NULL DEFAULT 1, devmode BLOB,
    driver_file TEXT NOT NULL, config_file TEXT NOT NULL, data_file TEXT NOT NULL,
    driver_version INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS printer_rights(
    printer TEXT NOT NULL, user TEXT NOT NULL, may_change INTEGER NOT NULL,
    PRIMARY KEY(printer, user));
CREATE TABLE IF NOT EXISTS forms(
    id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT NOT NULL, fold TEXT NOT NULL UNIQUE,
    flags INTEGER NOT NULL, cx INTEGER NOT NULL, cy INTEGER NOT NULL,
    left INTEGER NOT NULL, top INTEGER NOT NULL, right INTEGER NOT NULL, bottom INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS jobs(
    id INTEGER PRIMARY KEY AUTOINCREMENT, printer TEXT NOT NULL, document TEXT NOT NULL,
    user TEXT NOT NULL, machine TEXT NOT NULL, datatype TEXT NOT NULL, output TEXT NOT NULL,
    status INTEGER NOT NULL, priority INTEGER NOT NULL, submitted INTEGER NOT NULL,
    total_pages INTEGER NOT NULL DEFAULT 0, pages_printed INTEGER NOT NULL DEFAULT 0,
    bytes INTEGER NOT NULL DEFAULT 0, error TEXT NOT NULL DEFAULT '',
    process TEXT NOT NULL DEFAULT '', status_text TEXT NOT NULL DEFAULT '');
)sql";

// Columns added after stores were first made: table, column, definition.
// A store made before them gets them when it is opened.
const char* const kAddedColumns[][3] = {
    {"jobs", "process", "TEXT NOT NULL DEFAULT ''"},  // the writer of a job (ProcessIdentity)
    {"jobs", "status_text", "TEXT NOT NULL DEFAULT ''"},  // the driver's word on a job (SetJob)
};

void AddMissingColumns() {
    for (const auto& c : kAddedColumns) {
        bool found = false;
        Stmt q(std::string("PRAGMA table_info(") + c[0] + ")");
        while (q.Step())
            if (q.Text(1) == c[1]) found = true;
        if (!found) Exec(std::string("ALTER TABLE ") + c[0] + " ADD COLUMN " + c[1] + " " + c[2]);
    }
}

// The tables ResetAll empties; a table added to kSchema must be listed here too, or a reset leaves
// its rows.
const char* const kTables[] = {"meta", "reg_keys", "reg_values", "printers", "printer_rights", "forms", "jobs"};

// Precedence: DELVO_STORE verbatim, then XDG_DATA_HOME only when absolute, then HOME. With only
// HOME=/home/u set the result is /home/u/.local/share/delvo/store.db; with HOME unset or empty it
// is /tmp/.local/share/delvo/store.db.
std::string ResolvePath() {
    if (const char* p = std::getenv("DELVO_STORE"); p && *p) return p;
    std::string base;
    if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x && x[0] == '/') {
        base = x;
    } else {
        const char* home = std::getenv("HOME");
        base = std::string(home && *home ? home : "/tmp") + "/.local/share";
    }
    return base + "/delvo/store.db";
}

// The 'seeded' row stops Open from seeding the same store twice; ResetAll deletes it with meta, so
// seeding runs again there.
void Seed() {
    for (SeedFn fn : Seeds()) fn();
    Stmt("INSERT OR REPLACE INTO meta(key, value) VALUES('seeded', '1')").Run();
}

void Open() {
    std::string path = ResolvePath();
    std::error_code ec;
    std::filesystem::path dir = std::filesystem::path(path).parent_path();
    if (!dir.empty()) {
        // Failure is ignored here; sqlite3_open_v2 then fails and reports it.
        std::filesystem::create_directories(dir, ec);
    }
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                             nullptr);
    // SQLite can hand back a connection even on failure, which must still be closed; a null db
    // means it could not allocate one.
    if (rc != SQLITE_OK) {
        std::string msg = db ? sqlite3_errmsg(db) : "out of memory";
        sqlite3_close(db);
        g_problem = msg;
        throw Error("cannot open the store " + path + ": " + msg);
    }
    // Other processes (the printer simulator, tools) may hold the store for
    // a moment: wait for them rather than fail.
    sqlite3_busy_timeout(db, 10000);
    // Set before the first Exec, since Exec and Stmt reach the connection through Handle(), which
    // would otherwise call Open again.
    g_db = db;
    g_path = path;
    try {
        // Done before the transaction, as SQLite cannot switch into WAL inside one.
        Exec("PRAGMA journal_mode=WAL");
        Exec("PRAGMA synchronous=NORMAL");
        // One immediate transaction, so two processes opening a fresh store at once cannot both
        // seed: the second waits on the write lock, then finds 'seeded'.
        Transaction t;
        Exec(kSchema);
        AddMissingColumns();
        {
            Stmt q("SELECT value FROM meta WHERE key = 'seeded'");
            if (!q.Step()) Seed();
        }
        for (SeedFn fn : OpenHooks()) fn();
        t.Commit();
    } catch (const std::exception& e) {
        // A file that is no database fails here, at its first read; SQLite's
        // reason follows the failed step's name.
        const std::string what = e.what();
        // Messages look like "step: <reason>"; "step: file is not a database" leaves "file is not
        // a database".
        const size_t colon = what.find(": ");
        g_problem = colon == std::string::npos ? what : what.substr(colon + 2);
        // t's destructor has already rolled back during unwinding. A null g_db makes the next
        // Handle() try to open again.
        sqlite3_close(g_db);
        g_db = nullptr;
        throw;
    }
}

// Adds the connection's latest SQLite message to the step name; the message form that Open's catch
// cuts apart at ": ".
[[noreturn]] void Fail(const char* what) {
    throw Error(std::string(what) + ": " + (g_db ? sqlite3_errmsg(g_db) : "no store"));
}

}  // namespace

Guard Lock() { return Guard(Mutex()); }

// Throws Error when the store cannot be opened; each later call retries.
sqlite3* Handle() {
    if (!g_db) Open();
    return g_db;
}

// Does not open the store: gives the open connection's path, else what the environment names now.
std::string Path() {
    Guard g = Lock();
    return g_db ? g_path : ResolvePath();
}

// "/a/b/store.db" gives "/a/b", "/store.db" gives "/", and a path with no slash gives ".".
std::string DataDir() {
    std::string p = Path();
    auto slash = p.rfind('/');
    return slash == std::string::npos ? std::string(".") : (slash == 0 ? std::string("/") : p.substr(0, slash));
}

// Forces an open; an empty result means the store is usable.
std::string Problem() {
    Guard g = Lock();
    try {
        Handle();
        return "";
    } catch (const std::exception& e) {
        return g_problem.empty() ? e.what() : g_problem;
    }
}

// sqlite3_close_v2 defers the real close until statements still alive are finalized.
void Reopen() {
    Guard g = Lock();
    if (g_db) sqlite3_close_v2(g_db);
    g_db = nullptr;
    g_depth = 0;
}

// Only the first statement in sql is prepared and the rest ignored; several statements go through
// Exec.
Stmt::Stmt(std::string_view sql) {
    if (sqlite3_prepare_v2(Handle(), sql.data(), static_cast<int>(sql.size()), &stmt_, nullptr) != SQLITE_OK)
        Fail("prepare");
}

Stmt::~Stmt() { sqlite3_finalize(stmt_); }

Stmt& Stmt::Bind(int index, int64_t value) {
    if (sqlite3_bind_int64(stmt_, index, value) != SQLITE_OK) Fail("bind");
    return *this;
}

// SQLITE_TRANSIENT makes SQLite copy the bytes, so the view may end before Step.
Stmt& Stmt::Bind(int index, std::string_view text) {
    if (sqlite3_bind_text(stmt_, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT) != SQLITE_OK)
        Fail("bind");
    return *this;
}

// A null pointer would bind SQL NULL; pointing at a static byte binds a zero-length blob instead,
// which NOT NULL blob columns accept.
Stmt& Stmt::BindBlob(int index, const void* data, size_t size) {
    static const char empty = 0;
    if (sqlite3_bind_blob(stmt_, index, data ? data : &empty, static_cast<int>(size), SQLITE_TRANSIENT) != SQLITE_OK)
        Fail("bind");
    return *this;
}

Stmt& Stmt::BindNull(int index) {
    if (sqlite3_bind_null(stmt_, index) != SQLITE_OK) Fail("bind");
    return *this;
}

// Every other result, including a lock still held after the busy timeout, throws.
bool Stmt::Step() {
    int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    Fail("step");
}

int64_t Stmt::Int(int col) const { return sqlite3_column_int64(stmt_, col); }

// A NULL column reads as an empty string; the length comes from column_bytes, so embedded zero
// bytes survive.
std::string Stmt::Text(int col) const {
    const unsigned char* t = sqlite3_column_text(stmt_, col);
    return t ? std::string(reinterpret_cast<const char*>(t), static_cast<size_t>(sqlite3_column_bytes(stmt_, col)))
             : std::string();
}

std::vector<uint8_t> Stmt::Blob(int col) const {
    const uint8_t* p = static_cast<const uint8_t*>(sqlite3_column_blob(stmt_, col));
    int n = sqlite3_column_bytes(stmt_, col);
    return p ? std::vector<uint8_t>(p, p + n) : std::vector<uint8_t>();
}

bool Stmt::IsNull(int col) const { return sqlite3_column_type(stmt_, col) == SQLITE_NULL; }

// Copied because sqlite3_exec needs a zero-terminated string; unlike Stmt it runs every statement
// in sql.
void Exec(std::string_view sql) {
    std::string s(sql);
    char* err = nullptr;
    if (sqlite3_exec(Handle(), s.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
        std::string msg = err ? err : "error";
        sqlite3_free(err);
        throw Error("exec: " + msg);
    }
}

int64_t LastInsertId() { return sqlite3_last_insert_rowid(Handle()); }
int Changes() { return sqlite3_changes(Handle()); }

// g_depth grows only after BEGIN succeeds, so a failed begin leaves the count unchanged.
Transaction::Transaction() {
    // Writers take the write lock at once, so that two processes never both
    // read and then both try to upgrade.
    Exec(g_depth == 0 ? "BEGIN IMMEDIATE" : "SAVEPOINT nested");
    ++g_depth;
}

// Every level shares the savepoint name "nested", and SQLite acts on the innermost one of that
// name. ROLLBACK TO undoes its changes but keeps it open, so RELEASE then removes it. Errors are
// swallowed because a destructor must not throw.
Transaction::~Transaction() {
    if (done_) return;
    --g_depth;
    try {
        Exec(g_depth == 0 ? "ROLLBACK" : "ROLLBACK TO nested; RELEASE nested");
    } catch (...) {
    }
}

// Releasing a savepoint merges its changes into the outer transaction, which can still roll them
// back. If Exec throws, done_ stays false and the destructor rolls back.
void Transaction::Commit() {
    Exec(g_depth == 1 ? "COMMIT" : "RELEASE nested");
    --g_depth;
    done_ = true;
}

int64_t NowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

void AddSeed(SeedFn fn) { Seeds().push_back(fn); }

void AddOpenHook(SeedFn fn) { OpenHooks().push_back(fn); }

// Also empties sqlite_sequence, so the AUTOINCREMENT ids of forms and jobs restart; the whole
// reset is one transaction.
void ResetAll() {
    Guard g = Lock();
    Transaction t;
    for (const char* table : kTables) Exec(std::string("DELETE FROM ") + table);
    Exec("DELETE FROM sqlite_sequence");
    Seed();
    t.Commit();
}

}  // namespace delvo::store
