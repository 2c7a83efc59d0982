// The tag-file store: named records of several kinds, kept in a master file
// (read only: the records a driver ships) and a user file (the user's own
// records and the user's changes of master records, which shadow them).
//
// File format (both files, little-endian): "NVTG", u32 version 1, u32 record
// count, then per record u16 id, u16 kind, u16 name length, u32 data length,
// the ANSI name (no terminator) and the data. A file whose lengths run past
// its end is refused whole (the open call answers 0); no call throws.
#pragma once
#include <windows.h>

// The store object a handle points to; drivers write their language flag
// into the 32-bit field at byte 2340.
#define NVTAG_STORE_LANG_OFFSET 2340
// Names are kept to this many characters.
#define NVTAG_NAME_MAX 31
// The number put into the user file's %d.
#define NVTAG_USER_NUMBER 0

// Writes a store file from records (tests and tools prepare master files so).
struct NVTagFileRecord {
    WORD id;
    WORD kind;
    const char* name;
    const void* data;
    DWORD size;
};
BOOL NVTagWriteFile(LPCSTR windowsPath, const NVTagFileRecord* records, DWORD count);

// The exports by name (the .dll shows this table; tests register it).
const DelvoModuleTable* NVRecStoreModuleTable();

extern "C" {
int NVTAGOpenTag(HANDLE* out, LPCSTR masterPath, LPCSTR userPattern);
void NVTAGCloseTag(HANDLE h);
// The number of records of a kind; with ids, their ids in rising order, at
// most count of them.
int NVTAGGetSubID(HANDLE h, WORD* ids, DWORD count, WORD kind);
// The record's name into name, cut to size bytes with the terminator; 1 for
// a master record (also when the user's change of it is in effect), 0 for
// a user record, -1 when there is none. The length
// comes from the file, which a user may have written: never trust it to fit.
int NVTAGGetSubName(HANDLE h, WORD id, LPSTR name, DWORD size, WORD kind);
int NVTAGGetSubstance(HANDLE h, WORD id, void* buffer, DWORD size, WORD kind);
int NVTAGSubChange(HANDLE h, WORD id, const void* record, DWORD size, WORD kind);
int NVTAGSubDelete(HANDLE h, WORD id, WORD kind);
int NVTAGSubInsert(HANDLE h, const void* record, LPCSTR name, DWORD size, WORD kind);
WORD NVTAGGetIDFromName(HANDLE h, LPCSTR name, WORD kind);
int NVTAGMergeDat(HANDLE h, int mode);
}
