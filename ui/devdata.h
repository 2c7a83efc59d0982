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
#define NVDD_BLOCK_PRINTER 638
// The printer name is read up to this many bytes (its terminator included).
#define NVDD_PRINTER_NAME_MAX 260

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
