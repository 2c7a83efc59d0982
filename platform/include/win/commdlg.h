// The common file dialog. Nobody sits at this machine's screen: a program's
// GetOpenFileNameA is answered from a script the caller (a test, a command)
// sets beforehand, and every call is recorded.
#pragma once
#include "win/types.h"

typedef struct tagOFNA {
    DWORD lStructSize;
    HWND hwndOwner;
    HINSTANCE hInstance;
    LPCSTR lpstrFilter;  // pairs of description and pattern, each NUL-ended, a second NUL at the end
    LPSTR lpstrCustomFilter;
    DWORD nMaxCustFilter;
    DWORD nFilterIndex;
    LPSTR lpstrFile;  // in: the name shown at first; out: the name chosen
    DWORD nMaxFile;
    LPSTR lpstrFileTitle;
    DWORD nMaxFileTitle;
    LPCSTR lpstrInitialDir;
    LPCSTR lpstrTitle;
    DWORD Flags;
    WORD nFileOffset;
    WORD nFileExtension;
    LPCSTR lpstrDefExt;
    LPARAM lCustData;
    void* lpfnHook;
    LPCSTR lpTemplateName;
} OPENFILENAMEA, *LPOPENFILENAMEA;

#define OFN_READONLY 0x00000001
#define OFN_FILEMUSTEXIST 0x00001000
#define OFN_EXPLORER 0x00080000
#define FNERR_BUFFERTOOSMALL 0x3003

// TRUE with the chosen name in lpstrFile; FALSE when the person cancelled
// (nothing scripted), the name does not fit nMaxFile or, with
// OFN_FILEMUSTEXIST, names no file.
WINBASEAPI BOOL WINAPI GetOpenFileNameA(LPOPENFILENAMEA ofn);
// Why the last call answered FALSE: 0 for a cancel, FNERR_BUFFERTOOSMALL.
WINBASEAPI DWORD WINAPI CommDlgExtendedError(void);

// ==== The headless layer's own calls ==============================================
// The answers of the next file dialogs, in order: a name (UTF-8, in the
// program's ANSI) or null for Cancel. A dialog with no answer left cancels.
WINBASEAPI void DelvoPushOpenFileAnswer(LPCSTR name);
WINBASEAPI void DelvoClearOpenFileAnswers(void);
// What each dialog was shown.
typedef struct DelvoOpenFileRecord {
    HWND owner;
    char title[128];
    char filter[256];  // the pairs with NULs replaced by '|'
    char file[260];    // lpstrFile as handed in
    char defExt[16];
    DWORD maxFile;
    DWORD flags;
    DWORD filterIndex;
    BOOL chosen;
} DelvoOpenFileRecord;
WINBASEAPI DWORD DelvoOpenFileCount(void);
WINBASEAPI BOOL DelvoGetOpenFileRecord(DWORD index, DelvoOpenFileRecord* out);
WINBASEAPI void DelvoClearOpenFileRecords(void);
