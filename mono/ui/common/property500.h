// The device-property record of the Windows 2000 generation
// (DeviceProperty500): what is installed in the printer and which paper is
// loaded in each source; 853 bytes, kept per printer as the printer-data
// value "NVDeviceProperty". Fields start at odd offsets.
//
// Writers: printer initialisation and driver upgrade (the model default),
// the device sheet's SET_RESULT, the option detection and the device-data
// interface. Readers: the devmode correction, the pages, the form service,
// the graphics entry (installed memory for the job header and its checks).
// The graphics side's table names the output-option units "ids of the
// options looked up in the model's multi-bin table" and the optional source
// count "option source ids": the same bytes.
#pragma once
#include <cstddef>
#include <windows.h>

#define NV500_PROPERTY_SIZE 853
#define NV500_PROPERTY_VALUE u"NVDeviceProperty"
#define NV500_PERMISSION_VALUE u"NVPermission"

#pragma pack(push, 1)
struct NVSourceSlot500 {
    WORD wSourceId;
    WORD wPaper;            // form index of the paper list
    WCHAR szPaperName[32];  // NUL-padded
};

// The printer's front-panel settings as the panel dialog keeps them (the
// printer they go to is dpPrinterName, just before them).
struct NVPanelValues500 {
    WORD standby;           // 829 0 enabled, 1 disabled
    WORD trayPaper;         // 831 paper id, default 9
    WORD timeOut;           // 833 seconds: 0, 5, 10 .. 300; default 60
    WORD speed;             // 835 0 fast, 1 normal
    WORD bidi;              // 837 0 off, 1 nibble, 2 ECP; default 1
    WORD buffer;            // 839 0 normal, 1 maximum, 2 minimum
    WORD errorCode;         // 841 0 ignore, 1 space
    WORD flags;             // 843 NV500_PANEL_*
};

struct DeviceProperty500 {
    BYTE dpHeader[2];       // 0
    WORD dpCodePage;        // 2   437, 932, 936, 949 or 950
    BYTE dpHeader4[3];      // 4   byte 6: the graphics side's double-byte character set of the model's language
    WORD dpCardCountA;      // 7   0..5
    WORD dpCardIdsA[5];     // 9
    WORD dpCardCountB;      // 19
    WORD dpCardIdsB[5];     // 21
    WORD dpCardSlots;       // 31
    DWORD dpMemory;         // 33  one of the model's memory values
    WORD dpFeederCount;     // 37
    WORD dpFeederIds[3];    // 39
    WORD dpOptSourceCount;  // 45  0..6
    WORD dpOptSourceIds[6]; // 47
    WORD dpOutTrayCount;    // 59  0..10
    WORD dpOutTrayIds[10];  // 61
    WORD dpOutUnitCount;    // 81  0..10
    WORD dpOutUnitIds[10];  // 83
    WORD dpSourceTotal;     // 103
    WORD dpSourceSlotCount; // 105
    NVSourceSlot500 dpSourceSlots[10];  // 107
    WORD dpOptionFlags;     // 787 NV500_PROP_*
    BYTE dpReserved789[2];  // 789
    WORD dpMailboxMode;     // 791 1..4
    DWORD dpMailboxFlag;    // 793 default of the per-user mailbox flag
    char dpPrinterName[32]; // 797 ANSI, at most 31 characters
    NVPanelValues500 dpPanel;  // 829 printer panel settings
    BYTE dpReserved845[8];  // 845
};
#pragma pack(pop)

static_assert(sizeof(NVSourceSlot500) == 68);
static_assert(sizeof(NVPanelValues500) == 16 && offsetof(NVPanelValues500, trayPaper) == 2 &&
              offsetof(NVPanelValues500, flags) == 14);
static_assert(sizeof(DeviceProperty500) == NV500_PROPERTY_SIZE);
static_assert(offsetof(DeviceProperty500, dpCodePage) == 2 && offsetof(DeviceProperty500, dpCardCountA) == 7 &&
              offsetof(DeviceProperty500, dpCardIdsA) == 9 && offsetof(DeviceProperty500, dpCardCountB) == 19 &&
              offsetof(DeviceProperty500, dpCardIdsB) == 21 && offsetof(DeviceProperty500, dpCardSlots) == 31 &&
              offsetof(DeviceProperty500, dpMemory) == 33 && offsetof(DeviceProperty500, dpFeederCount) == 37 &&
              offsetof(DeviceProperty500, dpFeederIds) == 39 && offsetof(DeviceProperty500, dpOptSourceCount) == 45 &&
              offsetof(DeviceProperty500, dpOptSourceIds) == 47 && offsetof(DeviceProperty500, dpOutTrayCount) == 59 &&
              offsetof(DeviceProperty500, dpOutTrayIds) == 61 && offsetof(DeviceProperty500, dpOutUnitCount) == 81 &&
              offsetof(DeviceProperty500, dpOutUnitIds) == 83 && offsetof(DeviceProperty500, dpSourceTotal) == 103 &&
              offsetof(DeviceProperty500, dpSourceSlotCount) == 105 &&
              offsetof(DeviceProperty500, dpSourceSlots) == 107 && offsetof(DeviceProperty500, dpOptionFlags) == 787 &&
              offsetof(DeviceProperty500, dpMailboxMode) == 791 && offsetof(DeviceProperty500, dpMailboxFlag) == 793 &&
              offsetof(DeviceProperty500, dpPrinterName) == 797 && offsetof(DeviceProperty500, dpPanel) == 829 &&
              offsetof(DeviceProperty500, dpReserved845) == 845);

#define NV500_PROP_DUPLEX 0x0001
#define NV500_PROP_AUTO_UPDATE 0x0002
#define NV500_PROP_HARDDISK 0x0004
// NVPanelValues500::flags
#define NV500_PANEL_TONER_ERROR 0x0001
#define NV500_PANEL_AUTO_CONTINUE 0x0002
#define NV500_PANEL_PAGE_PROTECT 0x0004
#define NV500_PANEL_AVOID_ERROR 0x0008
#define NV500_PANEL_DOT_CORRECTION 0x0010

// Loads the model default (bytes 780-1632 of resource 523). 1, or 0 when the
// resource is missing or short.
BOOL NVLoadDefProperty(HMODULE resourceModule, DeviceProperty500* out, WORD modelId);
// Reads a printer-data value into out. "NVDeviceProperty": the stored bytes
// up to 853 (a shorter value leaves the rest of out as it was); any other
// name: exactly 853 bytes, else -1. A value of 4 bytes or fewer is missing
// (ERROR_FILE_NOT_FOUND): nothing copied. 0 when read; -1 for a wrong size
// or no memory; else the spooler's error.
LONG NVReadPrinterData(HANDLE printer, LPCWSTR name, void* out);
// REG_BINARY write; the spooler's result.
LONG NVWritePrinterData(HANDLE printer, LPCWSTR name, const void* data, DWORD size);
// 1 when "NVPermission" = 1 could be written (the caller may change printer data).
BOOL NVHasWriteAccess(HANDLE printer);
// The property of a printer for a request: the stored record over the
// model default (a stored record shorter than 853 bytes keeps the default's
// tail). 1, or 0 when neither exists.
BOOL NVReadDeviceProperty(HANDLE printer, HMODULE resourceModule, WORD modelId, DeviceProperty500* out);
