// The page modules of rows 0, 1 and 3 (kinds 17, 16 and 22) as stand-ins:
// each prints through the print module. Its own state stands in its row's
// word of the job-control context (words 23-27 copied from the print
// module's); each of its entries puts the print module's state at context
// byte 1220, calls the print module's entry and puts the word back.
#pragma once
#include <windows.h>

namespace pagestub {

// DsplStartDoc of the stand-in of job control's row `row`.
DWORD StartDoc(void* ctx, int row);

}  // namespace pagestub
