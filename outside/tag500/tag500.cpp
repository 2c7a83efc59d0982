// The Windows 2000 calls of the tag-file store over the NT store's records.
#include "tag500.h"
#include <cstdio>
#include "delvo/platform_config.h"
#include "recstore.h"

// Letters and digits are kept and any other byte becomes _ and two hex digits, so "HP 5" gives
// "NVUHP_205_%d.TAG"; the four-byte buffer holds the underscore, two digits and the terminator.
std::string NVTag500UserPattern(LPCSTR printer)
{
    std::string name = "NVU";
    for (const unsigned char* p = (const unsigned char*)printer; p && *p; ++p) {
        if ((*p >= 'A' && *p <= 'Z') || (*p >= 'a' && *p <= 'z') || (*p >= '0' && *p <= '9')) {
            name += char(*p);
        } else {
            char hex[4];
            std::snprintf(hex, sizeof hex, "_%02X", *p);
            name += hex;
        }
    }
    return name + "_%d.TAG";
}

namespace {

std::string DriverDir()
{
    return delvo::config::ToWindowsPath(delvo::config::DriverDirectory());
}

} // namespace

extern "C" {

static int Open500(HANDLE* out, LPCSTR printer, int)
{
    // An empty or missing printer name is refused, since it would give a pattern shared by every
    // printer; the third argument is not read.
    if (!out || !printer || !*printer)
        return 0;
    const std::string dir = DriverDir();
    const std::string master = dir + "\\" NVTAG500_MASTER_FILE;
    const std::string user = dir + "\\" + NVTag500UserPattern(printer);
    return NVTAGOpenTag(out, master.c_str(), user.c_str());
}

static int GetSubID500(HANDLE h, WORD* ids, WORD kind)
{
    // The caller passes no count, so the count is asked first and exactly that many ids are
    // filled; zero or a failure is returned as it stands.
    const int n = NVTAGGetSubID(h, nullptr, 0, kind);
    return ids && n > 0 ? NVTAGGetSubID(h, ids, DWORD(n), kind) : n;
}

// The caller's name buffer holds 260 bytes.
static int GetSubName500(HANDLE h, WORD id, LPSTR name, WORD kind)
{
    // The buffer size passed is MAX_PATH, which is 260.
    return NVTAGGetSubName(h, id, name, MAX_PATH, kind);
}

static int GetVersion500(HANDLE h, DWORD* version)
{
    // The version is always reported as 1, and SetVersion500 changes nothing; both answer 1 only
    // for a non-null handle.
    if (version)
        *version = 1;
    return h ? 1 : 0;
}

static int SetVersion500(HANDLE h, DWORD*)
{
    return h ? 1 : 0;
}

}

namespace {

// Ordinals run from 1 to 12; the open, id, name and version calls go through wrappers that take
// the older argument lists, and the rest go straight to the shared store.
const DelvoExport kExports[] = {
    {"NVTAGOpenTag", 1, DelvoProc(&Open500)},
    {"NVTAGCloseTag", 2, DelvoProc(&NVTAGCloseTag)},
    {"NVTAGGetSubID", 3, DelvoProc(&GetSubID500)},
    {"NVTAGGetSubName", 4, DelvoProc(&GetSubName500)},
    {"NVTAGGetSubstance", 5, DelvoProc(&NVTAGGetSubstance)},
    {"NVTAGSubChange", 6, DelvoProc(&NVTAGSubChange)},
    {"NVTAGSubDelete", 7, DelvoProc(&NVTAGSubDelete)},
    {"NVTAGSubInsert", 8, DelvoProc(&NVTAGSubInsert)},
    {"NVTAGGetIDFromName", 9, DelvoProc(&NVTAGGetIDFromName)},
    {"NVTAGMergeDat", 10, DelvoProc(&NVTAGMergeDat)},
    {"NVTAGGetVersion", 11, DelvoProc(&GetVersion500)},
    {"NVTAGSetVersion", 12, DelvoProc(&SetVersion500)},
};

const DelvoModuleTable kTable = {kExports, DWORD(sizeof kExports / sizeof kExports[0]), nullptr, 0, nullptr, 0,
                                 nullptr};

} // namespace

const DelvoModuleTable* NVTag500ModuleTable()
{
    return &kTable;
}
