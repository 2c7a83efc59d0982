// The master file of the Windows 2000 tag store: the watermark records the
// driver ships. Record 0 is the template the watermark dialog's Default
// button and a switch to text take their values from; record 1 the
// fallback every devmode may name; the others built-in watermarks, texts
// and bitmaps of the stamp resource module (named by their resource id).
#include <cstring>
#include "mono/ui/common/devmode500.h"
#include "recstore.h"
#include "tag500.h"

namespace {

NVStampMark500 Mark(WORD id, WORD kind, const char* text, WORD density, WORD size)
{
    NVStampMark500 m = {};
    m.wStampID = id;
    m.wStampKind = kind;
    if (text)
        std::strncpy(m.szStampString, text, sizeof m.szStampString - 1);
    m.wFontID = 101;
    m.crStampColor = 0x808080;
    m.wDensity = density;
    m.wStampSize = size;
    m.sAngle = 0;
    return m;
}

NVStampMark500 Builtin(WORD id, WORD resource)
{
    // Bit 1 marks a built-in bitmap, bit 3 one of the stamp resource module.
    NVStampMark500 m = Mark(id, 0, nullptr, 60, 50);
    m.wStampAttr = 0x000A;
    std::memcpy(m.szStampString, &resource, sizeof resource);
    return m;
}

} // namespace

BOOL NVTag500WriteMaster(LPCSTR directory)
{
    if (!directory || !*directory)
        return FALSE;
    const NVStampMark500 marks[] = {
        Mark(0, 1, "", 50, 50),        Mark(1, 1, "CONFIDENTIAL", 50, 50), Mark(2, 1, "DRAFT", 50, 60),
        Builtin(3, 1),                 Builtin(4, 2),                      Builtin(5, 3),
        Builtin(6, 4),
    };
    const char* const names[] = {"Template", "Confidential", "Draft", "Confidential (bitmap)", "Draft (bitmap)",
                                 "Copy (bitmap)", "Seal (bitmap)"};
    NVTagFileRecord records[sizeof marks / sizeof marks[0]];
    for (size_t i = 0; i < sizeof marks / sizeof marks[0]; ++i)
        records[i] = {marks[i].wStampID, 1, names[i], &marks[i], DWORD(sizeof marks[i])};
    const std::string path = std::string(directory) + "\\" NVTAG500_MASTER_FILE;
    return NVTagWriteFile(path.c_str(), records, DWORD(sizeof records / sizeof records[0]));
}
