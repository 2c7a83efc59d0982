// The user-interface side's module-key reader and the loaders built on it.
// Nothing is cached: the data file is read afresh on every call, so a
// changed driver set takes effect at the next request.
#include "mono/ui/common/modkeys.h"
#include "mono/ui/common/monolib.h"

namespace {

// Pairs a module kind with its key in the data file's module section; NVModuleKeyName searches it.
struct KeyName {
    int kind;
    LPCSTR key;
};
// Kinds missing from this table, such as 4, have no key, so NVModuleKeyName returns null for them
// and NVGetDriverModulePath fails.
const KeyName kKeys[] = {
    {1, "ResourceModule"},      {2, "UserIFModule"},        {3, "ImagePageModule"},
    {5, "JournalModule"},       {6, "CompressModule"},      {7, "OutputModule"},
    {22, "UIResourceModule"},   {23, "TagFileModule"},      {24, "Form3Module"},
    {25, "HelpFile"},           {26, "HelpFileS"},          {32, "WatFileI"},
    {39, "DispMsgModule"},      {43, "UMDModule"},          {51, "ManualSetData"},
    {52, "StampMarkData"},      {53, "MNLFile"},            {54, "QTMFile"},
    {55, "TagData"},            {63, "StatusPrintModule"},  {74, "NVWSRUN"},
    {75, "NVWSENV"},            {76, "NVWSTMS"},            {77, "NVWSRCV"},
    {78, "KMOutputModule"},     {80, "FreePaperData"},      {81, "FRPFile"},
    {82, "UserIFModuleHighEnd"}, {83, "UMDModuleNT4"},      {84, "UIResourceModuleHighend"},
    {85, "StampResourceModule"}, {86, "StampMarkDll"},
};

// The printer driver's information, level 2, in a zeroed block 16 bytes
// longer than asked for.
DRIVER_INFO_2A* ReadDriverInfo(HANDLE printer)
{
    DWORD needed = 0;
    // The first call passes no buffer, only to learn the size. Its return value is ignored, and a
    // size still 0 means there is no driver information.
    GetPrinterDriverA(printer, nullptr, 2, nullptr, 0, &needed);
    if (!needed)
        return nullptr;
    // NVAllocMem zero-fills, so the 16 spare bytes stay zero past whatever the spooler writes.
    DRIVER_INFO_2A* info = (DRIVER_INFO_2A*)NVAllocMem(needed + 16);
    if (!info)
        return nullptr;
    // The whole enlarged block is offered. On failure the block is freed here, so callers only
    // ever free a non-null result.
    if (!GetPrinterDriverA(printer, nullptr, 2, (LPBYTE)info, needed + 16, &needed)) {
        NVFreeMem(info);
        return nullptr;
    }
    return info;
}

// Returns the part after the last backslash, or path itself when there is none. For
// "C:\drv\delvo.dat" it points at "delvo.dat", and subtracting path gives a folder length of 7,
// trailing backslash included.
LPCSTR AfterLastBackslash(LPCSTR path)
{
    LPCSTR name = path;
    for (LPCSTR p = path; *p; ++p)
        if (*p == '\\')
            name = p + 1;
    return name;
}

HMODULE LoadKind(HANDLE printer, int kind)
{
    CHAR path[MAX_PATH];
    // path is only read when NVGetDriverModulePath reported success.
    return NVGetDriverModulePath(printer, kind, path) ? LoadLibraryA(path) : nullptr;
}

bool IsHighEnd(const NVModelInfo500* model)
{
    // A null model counts as not high-end, so callers fall back to the ordinary kind.
    return model && (model->miFlags81 & NV500_F81_HIGH_END);
}

} // namespace

LPCSTR NVModuleKeyName(int kind)
{
    for (const KeyName& k : kKeys)
        if (k.kind == kind)
            return k.key;
    return nullptr;
}

BOOL NVGetDriverModulePath(HANDLE printer, int kind, LPSTR out260)
{
    if (!out260)
        return FALSE;
    LPCSTR key = NVModuleKeyName(kind);
    if (!key)
        return FALSE;
    DRIVER_INFO_2A* info = ReadDriverInfo(printer);
    if (!info)
        return FALSE;
    BOOL ok = FALSE;
    if (info->pDataFile && *info->pDataFile) {
        CHAR value[MAX_PATH] = {};
        // "Error" is the default, so an absent key and a key whose value is literally Error both
        // fail the next check.
        GetPrivateProfileStringA(NV500_MODULE_SECTION, key, "Error", value, MAX_PATH, info->pDataFile);
        // An empty value is refused too.
        if (NVStrCompare(value, "Error") != 0 && value[0]) {
            // Example: data file "C:\drv\delvo.dat" and value "DLVUIRES.DLL" give folder 7 and 7 +
            // 12 = 19 < 260, so out260 becomes "C:\drv\DLVUIRES.DLL".
            const DWORD folder = DWORD(AfterLastBackslash(info->pDataFile) - info->pDataFile);
            // A path that would not fit the caller's 260 bytes is no path.
            if (folder + NVStrLength(value) < MAX_PATH) {
                // Copies the folder without a terminator. The following NVStrCopy appends the
                // value together with its NUL.
                NVCopyMem(out260, info->pDataFile, folder);
                NVStrCopy(out260 + folder, value);
                ok = TRUE;
            }
        }
    }
    // Reached on every path once info exists, so the block is freed whether or not a path was
    // produced.
    NVFreeMem(info);
    return ok;
}

HMODULE NVOpenResourceModule(HANDLE printer)
{
    return LoadKind(printer, NVMOD_RESOURCE);
}

void NVCloseModule(HMODULE module)
{
    if (module)
        FreeLibrary(module);
}

HMODULE NVLoadUiResourceModule(HANDLE printer, const NVModelInfo500* model)
{
    return LoadKind(printer, IsHighEnd(model) ? NVMOD_UIRESOURCE_HIGHEND : NVMOD_UIRESOURCE);
}

HMODULE NVLoadTagModule(HANDLE printer)
{
    return LoadKind(printer, NVMOD_TAGFILE);
}

HMODULE NVLoadFormModule(HANDLE printer)
{
    return LoadKind(printer, NVMOD_FORM);
}

HMODULE NVLoadBidiLibrary(void)
{
    CHAR dir[MAX_PATH];
    // Rejects a failed call (0) and any directory too long to take the appended name.
    const UINT n = GetSystemDirectoryA(dir, MAX_PATH);
    if (!n || n + 12 >= MAX_PATH)
        return nullptr;
    NVStrCopy(dir + n, "\\VODAR.DLL");
    return LoadLibraryA(dir);
}

LPSTR NVGetUiModulePath(HANDLE printer, const NVModelInfo500* model)
{
    LPSTR path = (LPSTR)NVAllocMem(MAX_PATH);
    // On a missing key the block is freed and null returned. A failed allocation also yields null.
    if (path && !NVGetDriverModulePath(printer, IsHighEnd(model) ? NVMOD_USERIF_HIGHEND : NVMOD_USERIF, path)) {
        NVFreeMem(path);
        return nullptr;
    }
    return path;
}

LPSTR NVGetMessageProgramPath(HANDLE printer)
{
    LPSTR path = (LPSTR)NVAllocMem(MAX_PATH);
    // Unlike the UI path, a missing key keeps the block and returns an empty string, which the
    // caller still frees.
    if (path && !NVGetDriverModulePath(printer, NVMOD_MESSAGE, path))
        path[0] = 0;
    return path;
}

void* NVGetDriverDirectory(HANDLE printer, BOOL wide)
{
    DRIVER_INFO_2A* info = ReadDriverInfo(printer);
    if (!info || !info->pDriverPath) {
        NVFreeMem(info);
        return nullptr;
    }
    const DWORD folder = DWORD(AfterLastBackslash(info->pDriverPath) - info->pDriverPath);
    // One extra byte for the terminator; the zero-filled block already holds it. "C:\drv\dlv.dll"
    // gives "C:\drv\".
    LPSTR dir = (LPSTR)NVAllocMem(folder + 1);
    if (dir)
        NVCopyMem(dir, info->pDriverPath, folder);
    NVFreeMem(info);
    if (!dir || !wide)
        return dir;
    // The ANSI copy is only an intermediate and is freed once the UTF-16 copy is made.
    LPWSTR w = NVAnsiToWide(dir);
    NVFreeMem(dir);
    return w;
}

void NVStripToFileName(LPSTR path)
{
    if (!path)
        return;
    LPCSTR name = AfterLastBackslash(path);
    // A different pointer means a backslash was found. The copy includes the NUL.
    if (name != path)
        NVCopyMem(path, name, NVStrLength(name) + 1);
}

WORD NVGetMonitorKind(HANDLE printer)
{
    HMODULE res = NVOpenResourceModule(printer);
    if (!res)
        return 0;
    // The model field is copied out before the record is freed and the resource module released.
    NVModelInfo500* model = NVGetModelRecord(printer, res, nullptr);
    const WORD kind = model ? model->miMonitorKind : 0;
    NVFreeMem(model);
    NVCloseModule(res);
    return kind;
}

BOOL NVGetDataFileName(HANDLE printer, LPSTR out260)
{
    if (!out260)
        return FALSE;
    DRIVER_INFO_2A* info = ReadDriverInfo(printer);
    if (!info || !info->pDataFile) {
        NVFreeMem(info);
        return FALSE;
    }
    LPCSTR name = AfterLastBackslash(info->pDataFile);
    // The name plus its NUL must fit the caller's 260 bytes.
    const BOOL ok = NVStrLength(name) < MAX_PATH;
    if (ok)
        NVStrCopy(out260, name);
    NVFreeMem(info);
    return ok;
}
