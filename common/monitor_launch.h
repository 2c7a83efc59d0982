// What the driver UIs of every generation share when they start the outside
// status-monitor programs: which names may go between quotation marks on a
// command line or into a parameter file, the model word of a driver name,
// the older monitor's program named in the registry, and the start itself.
#pragma once
#include <string>
#include <windows.h>

// A name the launchers may put between quotation marks: no quotation mark
// and no control character (a CR or LF would start another line of a
// parameter file), at most 259 characters.
BOOL NVLaunchNameSafe(LPCSTR name);
// The second blank-separated word of the driver name ("" without a blank).
std::string NVModelWord(LPCSTR driverName);
// The older monitor's program: HKLM "Software\NORVA\QBPrinter\QTMCommon",
// value QTMDtail (REG_SZ), into out260; FALSE when it is missing, empty or
// does not fit.
BOOL NVBidiGetNVW2Program(LPSTR out260);
// Starts the program with the arguments, never waiting for it. The program
// is named as the application and quoted on the command line, so a blank in
// its path can never start another program. show < 0 leaves the window's
// state to the system (a zeroed start-up record). The process handle goes
// to *process when asked for, else it is closed; the thread's is closed.
BOOL NVStartQuotedProgram(LPCSTR program, LPCSTR arguments, int show, HANDLE* process);
