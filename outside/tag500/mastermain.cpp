// Writes the Windows 2000 tag store's master file (NVTG500.DAT), with the
// watermark records the driver ships, into the driver directory given on
// the command line, as the driver's installation leaves it there.
#include <cstdio>
#include <string>
#include "delvo/platform_config.h"
#include "tag500.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: nvtg500master DRIVER_DIRECTORY\n");
        return 2;
    }
    const std::string dir = delvo::config::ToWindowsPath(argv[1]);
    if (!NVTag500WriteMaster(dir.c_str())) {
        std::fprintf(stderr, "nvtg500master: cannot write %s/" NVTAG500_MASTER_FILE "\n", argv[1]);
        return 1;
    }
    return 0;
}
