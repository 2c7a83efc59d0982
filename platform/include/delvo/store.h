// The one database that keeps the platform's persistent state: the registry,
// the spooler's printers, printer data, forms, jobs and per-user rights.
//
// Where it lives: the file named by the environment variable DELVO_STORE;
// else $XDG_DATA_HOME/delvo/store.db; else ~/.local/share/delvo/store.db.
// Several processes may share it; every change is one transaction.
#pragma once
#include <string>

#define DELVO_PLATFORM_API __attribute__((visibility("default")))

namespace delvo::store {

// The file the store opens (or has open).
DELVO_PLATFORM_API std::string Path();
// The folder of the store's file: where the platform keeps its per-user data
// (the default printer's output, for example).
DELVO_PLATFORM_API std::string DataDir();
// Opens the store when it is not open yet; empty when it can be used, else
// why not ("file is not a database", "unable to open database file"). A
// program checks it once before working on the store, so a damaged file is
// reported, not met as a failure halfway through.
DELVO_PLATFORM_API std::string Problem();
// Closes the database; the next call that needs it opens the file that
// DELVO_STORE names then. Tests use it to reopen a store or switch to another.
// Handles opened before stay valid only when the same file is reopened.
DELVO_PLATFORM_API void Reopen();

}  // namespace delvo::store
