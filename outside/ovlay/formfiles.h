// Form files made by a create-a-form job of the Windows 2000 spool side: the
// despooler asks the engine for a new ".OVP" file (ordinal 10), writes the
// job's output into it from the offset its first 4 bytes give, and has it
// removed again when the job is cancelled (ordinal 9).
#pragma once
#include <windows.h>
#include "overlay.h"

extern "C" {
// Creates the file of form formNumber, FORMnnnn.OVP in the forms folder:
// the u32 offset of the commands, the request record (its name addresses
// cleared), the document name and its terminator, padded to 4 bytes; the
// commands follow at the offset. An earlier ".OVP" of that number is
// replaced; a number the engine holds as an ".OVC" file is refused, since
// that file would go on standing for the form. The path (MAX_PATH
// characters) is written to path. 1 = created.
int NVCreateFormFile(const NVOverlayPageInfo* request, LPCSTR documentName, DWORD formNumber, LPSTR path);
// Deletes a form file that ordinal 10 made: only an ".OVP" file in the
// forms folder is removed. 1 = deleted.
int NVDeleteFormFile(LPCSTR path, DWORD reserved);
}

#define NVOVLAY_ORDINAL_DELETE_FORM_FILE 9
#define NVOVLAY_ORDINAL_CREATE_FORM_FILE 10
