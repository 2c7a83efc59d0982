// Delvo-D (model 6): the high-end model, served only by the Windows 2000
// driver set (its own user-interface library and UI resource module, the
// high-end module kinds of the data file). A 1200 x 1200-dpi engine with
// three resolutions, large papers fed directly, a paper tray as optional
// source and room for the stapler and mailbox units of that class. It is
// not one of NVAllModelFacts(): the NT generations' resources and the
// records their tests pin know three models.
#include "common/models/model_facts.h"

namespace {

// chosen: three resolutions, 1200 dpi first (the default).
const NVResolutionFact kResolutions[] = {
    {-4, 1200, 0, 162},
    {-3, 600, 1, 161},
    {-2, 300, 0, 150},
};

// chosen: both cassettes standard, the paper tray optional.
const NVSourceFact kStdSources[] = {
    {4, "MF", "0;0", 204},
    {1, "1", "1;1", 200},
    {2, "2", "2;1", 210},
    {7, "AU", "e;e", 207},
};
const NVSourceFact kOptSources[] = {
    {3, "3", "3;1", 203},
};

// The shared paper list with the large papers fed rather than zoomed:
// the engine takes A3, B4, Tabloid and A3 Plus; A2 stays zoom-only.
const NVPaperListFact kPapers[] = {
    {9, 1},  {13, 1}, {12, 1}, {8, 1},  {11, 1}, {1, 1},   {3, 1},   {5, 1},
    {6, 1},  {7, 1},  {14, 1}, {20, 1}, {27, 1}, {28, 1},  {31, 1},  {37, 1},
    {34, 1}, {66, 2}, {513, 1}, {515, 1}, {516, 1}, {517, 1}, {256, 1},
};

const DWORD kMemory[] = {65536, 131072, 262144, 524288};
const NVIdStringFact kPaperTypes[] = {{1, 110}, {2, 111}, {3, 112}, {4, 113}, {5, 114}};

} // namespace

extern const ModelFacts kModelDelvoD = {
    .id = 6,
    .name = "Norva Delvo-D Advanced",
    .resX = 1200, .resY = 1200,
    // 5.08 mm on every side.
    .marginLeft = 240, .marginTop = 240, .marginRight = 240, .marginBottom = 240,
    // User sizes 76.2-297 x 127-431.8 mm.
    .minWidth = 3600, .minLength = 6000, .maxWidth = 14031, .maxLength = 20400,
    .maxCopies = 9999,
    .graphicsLevel = 6, .graphicsLevel2 = 6,
    .defSource = 7, .defPaper = 9, .defResolutionDpi = 1200, .zoomSource = 1,
    .substTableId = 1027,
    .flags1 = 0x6FDA, .flags2 = 0xAC58, .flags3 = 0x0593, .flags4 = 0,
    .fontCardSlots = 2,
    .formModelCode = 0x8101, .deviceByte88 = 101, .panelCmdLevel = 2, .stampSupport = 19, .listFlags = 0,
    .option80Level = 5, .printOptions = 255,
    .offsetMin = -990, .offsetMax = 990, .offsetStep = 5,
    .bindMin = 0, .bindMax = 990, .bindStep = 10,
    .modelClass = 0, .feederRule = 0, .optDetectLevel = 3, .sourceListKind = 1, .outTrayListKind = 1,
    .defMemoryKB = 65536, .collateMemoryKB = 0,
    .resolutions = kResolutions,
    .fontCards = {},
    .papers = kPapers,
    .stdSources = kStdSources,
    .optSources = kOptSources,
    .stdTrays = {},
    .optOutUnits = {},
    .multibin = {},
    .memorySizesKB = kMemory,
    .cmdLevels = kDelvoCmdLevels,
    .media = kDelvoMedia,
    .paperTypes = kPaperTypes,
    .optionFlags = 0x00E9,
    .resolutionCode = -4,
    .pathEncoding = 2,
};
