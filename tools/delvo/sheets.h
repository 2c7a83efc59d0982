// The NT 3.51 user interface's property sheets worked from the command
// line: values set on the pages' controls as a person would, questions
// asked on the terminal (or answered by --yes / --no, else No).
#pragma once
#include <string>
#include <utility>
#include <vector>
#include <windows.h>
#include "common/resources.h"

// How questions are answered: ask on a terminal (No without one), always Yes, always No.
enum class DelvoAnswers { Ask, Yes, No };
void DelvoAnswerQuestions(DelvoAnswers how);

// Runs the document sheet of the library's DrvDocumentProperties over the
// devmode `in` and sets each KEY=VALUE on its control: the Basic page's
// (paper, copies, orientation, source, collate, resolution, custom-size and
// graphics.* in the graphics dialog), the Layout page's (zoom, output-paper,
// zoom-ratio, zoom-position, rotate, duplex, duplex-margin and duplex-start in
// the duplex dialog, nup and nup-frame in the page layout dialog, staple), the
// Overlay page's (overlay, overlay-mode) and extended.* in the extended
// settings dialog; out gets the devmode the sheet hands back. An error
// message when a value cannot be set or the sheet was not closed with OK.
typedef LONG (*DelvoDocPropsProc)(HWND, HANDLE, LPWSTR, DEVMODEW*, DEVMODEW*, DWORD);
std::string DelvoRunBasicPage(DelvoDocPropsProc docProps, HANDLE h, const NVModelInfo* model, DEVMODEW* in,
                              DEVMODEW* out, const std::vector<std::pair<std::string, std::string>>& values);

// The printer's NT 3.51 user-interface library, loaded (FreeLibrary when
// done); none when its driver names none or is of the later generation.
HMODULE DelvoLoadSheetLibrary(HANDLE printer);
// The printer's user-interface library of whatever generation, loaded
// (FreeLibrary when done), or none; *version (when given) gets the
// driver's generation (1 NT 3.51, 2 NT 4.0, 3 Windows 2000).
HMODULE DelvoLoadUiLibrary(HANDLE printer, DWORD* version = nullptr);
// The printer named, its library and the library's `entry`, for the command
// "delvo printer <command>": false, with the reason on stderr and nothing left
// open, when the printer is unknown or the library lacks `entry` (`sheet` says
// what the entry shows). The caller frees *dll and closes *h. With
// anyGeneration, a Windows 2000 printer's library is taken too (its sheets
// have the NT 3.51 pages and control ids).
bool DelvoOpenSheetEntry(const std::string& printer, const char* command, const char* entry, const char* sheet,
                         HANDLE* h, HMODULE* dll, void** proc, bool anyGeneration = false);

// The message a Windows 2000 printer sheet leaves up when it could not
// read the installed options from the printer as it opened, closed as a
// person would; true when it was up (cmd_printer_options.cpp).
bool DelvoCloseOptionsMessage();
// The driver generation of a printer (1 NT 3.51, 2 NT 4.0, 3 Windows 2000),
// 0 for no such printer (cmd_printer_options.cpp).
DWORD DelvoPrinterGeneration(const std::string& printer);

int PrinterPropertiesCommand(const std::vector<std::string>& args);
// "1,3" (or "none") -> the user's mailbox bins of an NT 4.0 printer; an
// empty string when done, else why not (cmd_printer_nt40.cpp).
std::string DelvoSetUserMailbox(const std::string& printer, const std::string& value);
int PrinterFormsCommand(const std::vector<std::string>& args);
