// The spool side's module-key reader. Nothing is cached: every call reads
// the data file afresh, as the user-interface side's reader does.
#include "spl_modkeys.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "mono/ui/common/monolib.h"
#include "win/shell.h"

namespace spl {

namespace {

struct KeyName {
    int kind;
    LPCSTR key;
};
// Maps a module kind to its key in the data file's section. Kinds absent here, such as 3, have no
// key, so SplModuleKeyName answers null.
const KeyName kKeys[] = {
    {1, "SplResourceModule"}, {2, "UserIFModule"},       {6, "CompressModule"},     {7, "OutputModule"},
    {10, "OutputModule95"},   {11, "KwlGenModule"},      {12, "PtnGenModule"},      {13, "NameDBModuleP"},
    {14, "NameDBModuleI"},    {16, "DrvPageModule"},     {17, "PrnPageModule"},     {19, "CMTableData"},
    {20, "ColorTransModule"}, {21, "PrnMonoModule"},     {22, "DrvMonoModule"},     {24, "Form3Module"},
    {25, "HelpFile"},         {26, "HelpFileS"},         {27, "IMMDModule"},        {28, "JobConModule"},
    {29, "CfgFileI"},         {30, "DatFileI"},          {31, "UcfFileI"},          {32, "WatFileI"},
    {33, "ReplayModuleI"},    {34, "OutputModuleI"},     {35, "UIModuleI"},         {36, "UIRESModuleI"},
    {37, "UIRES2ModuleI"},    {38, "UtilModuleI"},       {39, "DispMsgModule"},     {40, "PrnInfoModuleI"},
    {41, "PrnInfo2ModuleI"},  {42, "PrnModelIDI"},       {43, "UMDModule"},         {44, "LangIDI"},
    {45, "QTMModuleI"},       {46, "QTM2ModuleI"},       {47, "ModelNameI"},        {48, "ICMCheckSumI"},
    {49, "ProgressMeterI"},   {50, "ExeNameI"},          {51, "ManualSetData"},     {52, "StampMarkData"},
    {53, "MNLFile"},          {54, "QTMFile"},           {55, "TagData"},           {56, "RAWHandlerModule"},
    {57, "PrePrnI"},          {58, "PreviewUII"},        {59, "PrePrnJobConI"},     {60, "PrePrnUMRI"},
    {61, "PrePrnIMMDI"},      {62, "PrePrnOutputI"},     {65, "MWModule"},          {66, "HalftoneEngineModule"},
    {67, "OutPutResource"},   {68, "WaterMarkDialog"},   {69, "InkDispControl"},    {70, "OutPutResouceNum"},
    {71, "PreviewUI2I"},      {72, "InfFileNameI"},      {73, "QTM3ModuleI"},       {74, "NVWSRUN"},
    {75, "NVWSENV"},          {76, "NVWSTMS"},           {77, "NVWSRCV"},           {79, "UMDModule95"},
    {80, "FreePaperData"},    {81, "FRPFile"},           {82, "UserIFModuleHighEnd"}, {85, "StampResourceModule"},
    {86, "StampMarkDll"},
};

// The section the user-interface side reads too.
constexpr char kSection[] = "User Mode Printer Driver Information";
// The message program's first argument, the word it knows its callers by
// (the user-interface side starts it with the same word).
constexpr char kMessageMarker[] = "NVDSPMS";

// Answers the path itself when it holds no backslash; for "C:\d\x.dat" it answers "x.dat".
LPCSTR AfterLastBackslash(LPCSTR path) {
    LPCSTR name = path;
    for (LPCSTR p = path; *p; ++p)
        if (*p == '\\') name = p + 1;
    return name;
}

}  // namespace

LPCSTR SplModuleKeyName(int kind) {
    for (const KeyName& k : kKeys)
        if (k.kind == kind) return k.key;
    return nullptr;
}

// The first argument is unused. A missing key reads as "Error" and, like an empty value, fails.
// The value is joined to the data file's folder, trailing backslash included: "C:\d\x.dat" with
// "m.dll" gives "C:\d\m.dll".
BOOL NVGetModulePath(void*, int kind, LPSTR out260, LPCSTR dataFile) {
    if (!out260 || !dataFile || !*dataFile) return FALSE;
    LPCSTR key = SplModuleKeyName(kind);
    if (!key) return FALSE;
    CHAR value[MAX_PATH] = {};
    GetPrivateProfileStringA(kSection, key, "Error", value, MAX_PATH, dataFile);
    if (!value[0] || std::strcmp(value, "Error") == 0) return FALSE;
    const size_t folder = size_t(AfterLastBackslash(dataFile) - dataFile);
    // A path that would not fit the caller's 260 bytes is no path.
    if (folder + std::strlen(value) >= MAX_PATH) return FALSE;
    std::memcpy(out260, dataFile, folder);
    std::strcpy(out260 + folder, value);
    return TRUE;
}

// Null when no path can be formed or LoadLibraryA fails.
HMODULE SplLoadModule(int kind, LPCSTR dataFile) {
    CHAR path[MAX_PATH];
    return NVGetModulePath(nullptr, kind, path, dataFile) ? LoadLibraryA(path) : nullptr;
}

HMODULE NVLoadResourceModule(LPCSTR dataFile) { return SplLoadModule(kModResource, dataFile); }

// Copies the resource into a zeroed global block that the caller frees with SplFreeMem. An empty
// resource, or a type-523 resource under 1633 bytes, gives null.
void* NVLoadResource(HMODULE module, WORD id, WORD type) {
    if (!module) return nullptr;
    HRSRC r = FindResourceA(module, MAKEINTRESOURCEA(id), MAKEINTRESOURCEA(type));
    if (!r) return nullptr;
    const DWORD size = SizeofResource(module, r);
    HGLOBAL h = LoadResource(module, r);
    const void* data = h ? LockResource(h) : nullptr;
    if (!data || size == 0) return nullptr;
    // The device defaults (a devmode and the device property) must be whole.
    if (type == 523 && size < 1633) return nullptr;
    void* block = GlobalAlloc(GPTR, size);
    if (block) std::memcpy(block, data, size);
    return block;
}

// Ignores null and always answers TRUE.
BOOL SplFreeMem(void* block) {
    if (block) GlobalFree(block);
    return TRUE;
}

void SplFreeModule(HMODULE module) {
    if (module) FreeLibrary(module);
}

// Starts the message program with the marker, the sender, the code in decimal, "0" and the data
// file's name without its folder. It answers what DelvoStartProgram answers.
BOOL ReportError(LPCSTR dataFile, int code, LPCSTR sender) {
    if (!dataFile || !*dataFile) return FALSE;
    CHAR program[MAX_PATH];
    if (!NVGetModulePath(nullptr, kModMessage, program, dataFile)) return FALSE;
    char number[16];
    std::snprintf(number, sizeof number, "%d", code);
    const char* argv[] = {program, kMessageMarker, sender, number, "0", AfterLastBackslash(dataFile), nullptr};
    return DelvoStartProgram(program, argv, nullptr, nullptr);
}

// When bit 0 of byte 658 is clear, S16 at 676 is returned unclamped. Otherwise the two words are
// combined by NVIntSqrt when both lie on the same side of 100, else the smaller is taken, and the
// result is held to 50–200. For example, 150 and 80 give 80.
WORD FormZoom(const uint8_t* s) {
    if (!(s[658] & 0x01)) return S16(s, 676);
    const DWORD a = S16(s, 676), b = S16(s, 678);
    // Zoomed one way and the other: the smaller wins.
    const DWORD z = ((a > 100) == (b > 100)) ? NVIntSqrt(a, b) : std::min(a, b);
    return WORD(std::clamp<DWORD>(z, 50, 200));
}

}  // namespace spl
