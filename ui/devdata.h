// The device-data interface: outside applications read and change single
// settings of a devmode inside a block of their own, item by item.
#pragma once
#include <windows.h>

// Items.
enum : WORD {
    NVDD_COPIES = 10, NVDD_ORIENT = 20, NVDD_PAPERSIZE = 30, NVDD_SOURCE = 40, NVDD_MEDIA = 60,
    NVDD_THUMBNAIL = 90, NVDD_ZOOM = 120, NVDD_OVERLAY = 130, NVDD_HALFTONE = 140, NVDD_FONTSUBS = 150,
    NVDD_DUPLEX = 160, NVDD_RESOLUTION = 170, NVDD_UPSIDEDOWN = 180, NVDD_OFFSET = 190,
    NVDD_PAPERSIZEEX = 202, NVDD_COLLATE = 220, NVDD_OUTPUTTRAY = 230, NVDD_PRINTMODE = 240,
    NVDD_STAMPMARK = 250, NVDD_EXTOVERLAY = 260, NVDD_FUNCLEVEL = 270, NVDD_PAPERTYPE = 280,
    NVDD_MULTIBIN = 290, NVDD_SHIFTPRINT = 300, NVDD_STAPLE = 310,
};

// Results.
enum : int {
    NVDD_OK = 0, NVDD_NO_ITEM = -1, NVDD_BAD_ARG = -2, NVDD_NOT_OFFERED = -3, NVDD_NO_MODEL = -5,
    NVDD_NO_PRINTER = -6, NVDD_NO_PROPERTY = -7,
};

// Offsets in the caller's block.
#define NVDD_BLOCK_DEVMODE_OFFSET 122
#define NVDD_BLOCK_DRIVINFO 128
// The later generation's block also names where the devmode's private part lies.
#define NVDD_BLOCK_PRIVATE_OFFSET 424
#define NVDD_BLOCK_PRINTER 638
// The printer name is read up to this many bytes (its terminator included).
#define NVDD_PRINTER_NAME_MAX 260
// NVDD_GetDrivInfo's answer: u16 32, then at most 31 characters and the NUL.
#define NVDD_DRIVINFO_SIZE 34

// ---- shared by both generations' interfaces ------------------------------------------
// The command level of an item (2 or 3); NVDD_NO_ITEM for a code no table row has.
inline int NVDDItemLevel(WORD item)
{
    static constexpr WORD kLevels[][2] = {
        {NVDD_COPIES, 2},    {NVDD_ORIENT, 2},     {NVDD_PAPERSIZE, 2},  {NVDD_SOURCE, 2},     {NVDD_MEDIA, 3},
        {NVDD_THUMBNAIL, 3}, {NVDD_ZOOM, 2},       {NVDD_OVERLAY, 2},    {NVDD_HALFTONE, 2},   {NVDD_FONTSUBS, 2},
        {NVDD_DUPLEX, 3},    {NVDD_RESOLUTION, 3}, {NVDD_UPSIDEDOWN, 3}, {NVDD_OFFSET, 3},     {NVDD_PAPERSIZEEX, 2},
        {NVDD_COLLATE, 3},   {NVDD_OUTPUTTRAY, 3}, {NVDD_PRINTMODE, 3},  {NVDD_STAMPMARK, 2},  {NVDD_EXTOVERLAY, 2},
        {NVDD_FUNCLEVEL, 2}, {NVDD_PAPERTYPE, 3},  {NVDD_MULTIBIN, 3},   {NVDD_SHIFTPRINT, 3}, {NVDD_STAPLE, 3},
    };
    for (const auto& row : kLevels)
        if (row[0] == item)
            return row[1];
    return NVDD_NO_ITEM;
}

// Paper ids the interface names by another code: {paper id, code}. Every
// other paper id is its own code. The later generation's paper table keeps
// the code of each paper as the row's second word.
inline constexpr WORD kNVDDPaperCodes[][2] = {{66, 257},    {513, 263}, {515, 1515}, {516, 1516},
                                              {517, 258},   {518, 0},   {519, 1517}};
inline WORD NVDDInterfacePaperCode(WORD paperId)
{
    for (const auto& row : kNVDDPaperCodes)
        if (row[0] == paperId)
            return row[1];
    return paperId;
}

// The printer name of a caller's block, or null when it does not end within
// its field (the block is the caller's and may hold anything).
inline const char* NVDDBlockPrinter(const void* block)
{
    const char* name = static_cast<const char*>(block) + NVDD_BLOCK_PRINTER;
    for (int i = 0; i < NVDD_PRINTER_NAME_MAX; ++i)
        if (!name[i])
            return name;
    return nullptr;
}

// The region of `size` bytes that the offset word at `wordAt` names. It may
// not cover the block's own offset words (the later generation has two), so
// that writing the region never moves what the next call finds.
inline bool NVDDBlockRegion(const void* block, int wordAt, unsigned size, bool laterGeneration, unsigned* offset)
{
    const unsigned char* b = static_cast<const unsigned char*>(block);
    const unsigned at = unsigned(b[wordAt]) | unsigned(b[wordAt + 1]) << 8;
    const auto covers = [&](unsigned word) { return at < word + 2 && at + size > word; };
    if (covers(NVDD_BLOCK_DEVMODE_OFFSET) || (laterGeneration && covers(NVDD_BLOCK_PRIVATE_OFFSET)))
        return false;
    *offset = at;
    return true;
}

// NVDD_GetDrivInfo of both generations: the string at block byte 128, at
// most 31 characters, into a 34-byte answer.
inline int NVDDDrivInfo(const void* block, void* out)
{
    if (!out)
        return NVDD_DRIVINFO_SIZE;
    if (!block)
        return 0;
    unsigned char* o = static_cast<unsigned char*>(out);
    const char* text = static_cast<const char*>(block) + NVDD_BLOCK_DRIVINFO;
    for (int i = 0; i < NVDD_DRIVINFO_SIZE; ++i)
        o[i] = 0;
    o[0] = 32;
    for (int i = 0; i < 31 && text[i]; ++i)
        o[2 + i] = static_cast<unsigned char>(text[i]);
    return NVDD_DRIVINFO_SIZE;
}

#pragma pack(push, 1)
struct NVDDListRecord {
    WORD wCount;
    WORD wForm;       // 2
    DWORD dwAddress;  // u16 array filled when non-zero (the platform's 32-bit number for it)
};
struct NVDDStampRecord {
    SHORT on;
    SHORT position;   // 1, 2, 4, 8, 16
    SHORT shiftX;
    SHORT shiftY;
    SHORT size;
    SHORT one;
    SHORT density;
    char name[32];
    SHORT kind;
    SHORT fontId;
    WORD fontFlags;
    SHORT angle;
    char text[260];
};
#pragma pack(pop)
static_assert(sizeof(NVDDListRecord) == 8);
static_assert(sizeof(NVDDStampRecord) == 314 && offsetof(NVDDStampRecord, name) == 14 &&
              offsetof(NVDDStampRecord, kind) == 46 && offsetof(NVDDStampRecord, angle) == 52 &&
              offsetof(NVDDStampRecord, text) == 54);

WORD _ChangePaperID(int direction, WORD id);

extern "C" {
int NVDD_GetOrgDevMode(void* block, void* any);
int NVDD_GetDrivInfo(void* block, void* out);
int NVDD_GetCmdLevel(void* block, WORD item);
int NVDD_GetRange(void* block, WORD item, void* range);
int NVDD_GetData(void* block, WORD item, void* data);
// `value` is a number, or the address of the item's record: pointer-sized.
int NVDD_SetData(void* block, WORD item, ULONG_PTR value);
}
