// Encoded vector mode: the command list the printer learns at the first page.
#include "channel.h"

LPCSTR NVEncodeGetCommands() { return "bGlGpGeGrGbgpGenpGmvpGlnpGbzpGclpGcapGdrpG"; }
