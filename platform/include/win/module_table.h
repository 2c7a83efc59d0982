// How a library of this system shows the platform's loader what it holds:
// its exports by name and ordinal, its resources, its string table and its
// entry point. Each deliverable and stand-in .dll defines
//     extern "C" const DelvoModuleTable* DelvoGetModuleTable(void);
// (use DELVO_MODULE_TABLE below); LoadLibrary opens the file, asks for the
// table and calls the entry with DLL_PROCESS_ATTACH. Tests may also register
// a table under a file name without any file (DelvoRegisterModule).
#pragma once
#include "win/types.h"

struct DelvoExport {
    const char* name;   // null for an export reached by ordinal only
    WORD ordinal;       // 0 when it has none
    FARPROC proc;
};

struct DelvoResource {
    LPCSTR type;        // MAKEINTRESOURCEA(n) or a name ("TEXT")
    LPCSTR name;        // MAKEINTRESOURCEA(n) or a name
    const void* data;
    DWORD size;
};

struct DelvoString {
    UINT id;
    const WCHAR* text;
};

typedef BOOL (*DelvoEntryProc)(HINSTANCE hinst, DWORD reason, LPVOID reserved);

struct DelvoModuleTable {
    const DelvoExport* exports;
    DWORD exportCount;
    const DelvoResource* resources;
    DWORD resourceCount;
    const DelvoString* strings;     // LoadString and RT_STRING blocks are made from these
    DWORD stringCount;
    DelvoEntryProc entry;           // may be null
};

// An export's function as the table stores it: DelvoProc(&MyFunction).
template <class F>
inline FARPROC DelvoProc(F* f) {
    return reinterpret_cast<FARPROC>(reinterpret_cast<void*>(f));
}

#define DELVO_MODULE_TABLE(table_expr) \
    extern "C" __attribute__((visibility("default"))) const DelvoModuleTable* DelvoGetModuleTable(void) { return (table_expr); }

// Registers a module that exists only in this process (a stand-in or a
// test's fixture) under a file name; LoadLibrary of that name finds it before
// any file. A null table removes the registration.
WINBASEAPI void DelvoRegisterModule(LPCSTR fileName, const DelvoModuleTable* table);
// The handle of a module whose table is linked into the calling program
// itself (a test linking a deliverable's code directly).
WINBASEAPI HMODULE DelvoModuleFromTable(LPCSTR fileName, const DelvoModuleTable* table);
