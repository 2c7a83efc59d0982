// The form module's entries that the device-data interface of the later
// user interface reaches by ordinal: the current form of a job (8), choosing
// or naming a form for a job (14) and the details of a form (15).
#pragma once
#include <windows.h>
#include "common/overlay.h"

#define NVOVLAY_ORDINAL_JOB_FORM 8
#define NVOVLAY_ORDINAL_CHOOSE_FORM 14
#define NVOVLAY_ORDINAL_FORM_DETAILS 15

// Form kinds of the choice: 1 print over a held form; 2 create a form from
// the job; 3 create the printer's own form (named by the printer).
#define NVOVLAY_CHOOSE_PRINT 1
#define NVOVLAY_CHOOSE_CREATE 2
#define NVOVLAY_CHOOSE_PRINTER_FORM 3
// How a form to print over is named: 1 by name, 2 by number, 0 by name
// (the caller's "named form" mode).
#define NVOVLAY_SELECT_NAME 1
#define NVOVLAY_SELECT_NUMBER 2

extern "C" {
// Ordinal 8. For a form the module holds: *fileKind = 1 (.OVC) or 2 (.OVP),
// *position = its place in the form list (0 first); 1. A form id that
// names no held form: *fileKind = -1, *position = 0; 1 (the job names a form
// this machine does not hold). 0 for missing pointers.
int NVDDJobForm(NVOverlayPageInfo* info, WORD classCount, const WORD* classes, LONG formId, SHORT* fileKind,
                SHORT* position);
// Ordinal 14. kind as above; selection (kind 1: how the form is named; kinds
// 2 and 3: 1 when the name is required); name (ANSI, may be null); number (a
// form number, or for kinds 2 and 3 the replace mode); *formId gets the
// chosen form: kind 1 a held form (0 when it is not held: the choice is
// refused), kinds 2 and 3 the held form of that name when there is one,
// else the next free number. 1 when a form was chosen.
int NVDDChooseForm(NVOverlayPageInfo* info, WORD classCount, const WORD* classes, WORD kind, WORD selection,
                   LPCSTR name, LONG number, DWORD value, DWORD zero1, DWORD zero2, LONG* formId);
// Ordinal 15. The held form's record: from byte 0 its name (ANSI, at most
// 261 characters and the NUL), at byte 262 its file kind (u16). 1 when held.
#define NVOVLAY_DETAILS_SIZE 264
int NVDDFormDetails(NVOverlayPageInfo* info, LONG formId, BYTE* out);
}
