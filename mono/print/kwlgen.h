// The job-line generator (kwlgen): the printer's job-language lines that
// open and close a job and those that set up and close each document. It
// keeps no state: everything arrives in the parameter block and everything
// goes out through the block's two write entries of the output object.
#pragma once
#include <windows.h>
#include "despool/kwl_block.h"

namespace kwlgen {

// Ordinals 1, 2, 11 and 12; each answers 1 and writes nothing in a
// form-creation job.
DWORD SendKWLInitDocCommands(spl::KwlParamBlock* block);
DWORD SendKWLEndDocCommands(spl::KwlParamBlock* block);
DWORD SendKWLStartJobCommand(spl::KwlParamBlock* block);
DWORD SendKWLEndJobCommand(spl::KwlParamBlock* block);

}  // namespace kwlgen
