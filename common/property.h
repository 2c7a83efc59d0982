// The device-property record of the NT generations: the printer as
// installed (options, memory, paper-source assignment), kept in the printer
// data value "NVDeviceProperty".
#pragma once
#include <windows.h>

#define NV_PROPERTY_SIZE 896
#define NV_PROPERTY_VALUE u"NVDeviceProperty"

#pragma pack(push, 1)
struct NVSourceRow {
    WORD SourceId;
    WORD FormId;            // 0: no form assigned
    WCHAR FormName[32];
};

struct NVDeviceProperty {
    WORD Version;           // 0   the generation's dmDriverVersion when built
    WORD ModelId;           // 2
    WORD FontCardCount;     // 4   at most 5 and at most FontCardSlots
    WORD FontCards[5];      // 6
    WORD FontCardSlots;     // 16
    WORD Reserved18;        // 18
    DWORD Memory;           // 20  KB, one of the model's memory sizes
    DWORD Memory2;          // 24  KB
    WORD OptSourceCount;    // 28  installed optional paper sources
    WORD OptSources[5];     // 30
    // 40-51 are not used by the settings model; the NT 4.0 pages keep a
    // count and five feeder-unit ids there (wOptSource2Count at 40).
    BYTE Reserved40[12];    // 40
    WORD SourceCount;       // 52  standard plus optional sources
    WORD SourceRowCount;    // 54
    NVSourceRow SourceRows[10];  // 56
    WORD OptionBits;        // 736 0x0001 duplex unit installed
    // 738/740: installed output options (1..6, 10); 760/762: installed output
    // trays. The NT 4.0 pages call them the optional output trays
    // (wOptOutTrayCount) and the output units (wOptUnitCount): same bytes.
    WORD OutputOptionCount; // 738
    WORD OutputOptions[10]; // 740
    WORD OutputTrayCount;   // 760
    WORD OutputTrays[10];   // 762
    WORD MultibinMode;      // 782 1..4
    DWORD MultibinBins;     // 784 bin selection (default mailbox mask of new devmodes)
    BYTE Reserved788[4];    // 788
    BYTE PanelSettings[100];  // 792 printer-panel settings, taken whole from the model default (laid out as
                              // NVPanelSettings of the user interface)
    WORD Flags;             // 892 0x0001 always, 0x0002 options by hand, 0x0004 monitor found, 0x0008 hard disk unit
    BYTE Reserved894[2];    // 894
};
#pragma pack(pop)

static_assert(sizeof(NVSourceRow) == 68);
static_assert(sizeof(NVDeviceProperty) == NV_PROPERTY_SIZE);
static_assert(offsetof(NVDeviceProperty, FontCards) == 6 && offsetof(NVDeviceProperty, FontCardSlots) == 16 &&
              offsetof(NVDeviceProperty, Memory) == 20 && offsetof(NVDeviceProperty, Memory2) == 24 &&
              offsetof(NVDeviceProperty, OptSourceCount) == 28 && offsetof(NVDeviceProperty, OptSources) == 30 &&
              offsetof(NVDeviceProperty, SourceCount) == 52 && offsetof(NVDeviceProperty, SourceRowCount) == 54 &&
              offsetof(NVDeviceProperty, SourceRows) == 56 && offsetof(NVDeviceProperty, OptionBits) == 736 &&
              offsetof(NVDeviceProperty, OutputOptionCount) == 738 &&
              offsetof(NVDeviceProperty, OutputTrayCount) == 760 && offsetof(NVDeviceProperty, OutputTrays) == 762 &&
              offsetof(NVDeviceProperty, MultibinMode) == 782 && offsetof(NVDeviceProperty, MultibinBins) == 784 &&
              offsetof(NVDeviceProperty, PanelSettings) == 792 && offsetof(NVDeviceProperty, Flags) == 892);

#define NVPROP_DUPLEX_UNIT 0x0001
#define NVPROP_FLAG_ALWAYS 0x0001
// NT 4.0 build, the printer sheet's status-monitor link (validation keeps
// them): the options were entered by hand and are not taken from the
// printer; a generation-3 status monitor has been found once.
#define NVPROP_FLAG_MANUAL_OPTIONS 0x0002
#define NVPROP_FLAG_MONITOR3_FOUND 0x0004
#define NVPROP_FLAG_HARDDISK 0x0008

struct NVModelInfo;
struct NVFormBase;

// Builds the model's default property (resource 524) for the form base;
// leaves prop untouched when the resource is missing.
void NVGetDefProperty(HMODULE module, NVDeviceProperty* prop, const NVModelInfo* model, const NVFormBase* fb);
// Marks the duplex unit installed on models that have one built in.
void NVLocGetDefProperty(NVDeviceProperty* prop, const NVModelInfo* model);
// Reads the printer's stored property: 1 when it exists and is of a version
// this driver takes (older versions migrated), else 0.
BOOL NVGetPrinterData(HANDLE printer, NVDeviceProperty* prop);
