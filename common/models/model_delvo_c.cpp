// Delvo-C (model 5): the 1200-dpi model of the high-resolution class, with
// paper types, collation, printer halftoning, encoded vector commands and
// the larger substitution table. Values not given for it follow Delvo-A.
#include "common/models/model_facts.h"

namespace {

// Three entries in the paired form: two distinct resolutions.
// chosen: which three (1200 dpi alone, 600 dpi with and without Zentrim).
const NVResolutionFact kResolutions[] = {
    {-4, 1200, 0, 162},
    {-3, 600, 1, 161},
    {-3, 600, 0, 151},
};

// chosen: the standard sources of Delvo-A; default source automatic.
const NVSourceFact kStdSources[] = {
    {4, "MF", "0;0", 204},
    {1, "1", "1;1", 200},
    {7, "AU", "e;e", 207},
};
const NVSourceFact kOptSources[] = {
    {2, "2", "2;1", 212},
};

// chosen: memory sizes around the 16 MB default and the 64 MB collation limit.
const DWORD kMemory[] = {16384, 32768, 65536, 98304, 131072};
// chosen: five paper types, the default type 1 first.
const NVIdStringFact kPaperTypes[] = {{1, 110}, {2, 111}, {3, 112}, {4, 113}, {5, 114}};

} // namespace

extern const ModelFacts kModelDelvoC = {
    .id = 5,
    .name = "Norva Delvo-C Advanced",
    // chosen: the vertical base resolution stays 600 (only the horizontal one
    // is 1200); margins of 5.08 mm as on Delvo-A.
    .resX = 1200, .resY = 600,
    .marginLeft = 240, .marginTop = 120, .marginRight = 240, .marginBottom = 120,
    // User sizes 76.2-215.9 x 127-355.6 mm, as Delvo-A.
    .minWidth = 3600, .minLength = 3000, .maxWidth = 10200, .maxLength = 8400,
    .maxCopies = 999,   // chosen
    .graphicsLevel = 6, .graphicsLevel2 = 6,   // chosen
    .defSource = 7, .defPaper = 9,
    .defResolutionDpi = 600,   // chosen: the dpi of the default resolution code -3
    .zoomSource = 1,           // chosen
    .substTableId = 1027,
    .flags1 = 0x6FDA,          // chosen: Delvo-A's bits (paired resolution list included)
    .flags2 = 0xAC58, .flags3 = 0x0593, .flags4 = 0,
    .fontCardSlots = 1,        // chosen
    .formModelCode = 0x8101, .deviceByte88 = 101, .panelCmdLevel = 2, .stampSupport = 19, .listFlags = 0,
    .option80Level = 5, .printOptions = 255,
    .offsetMin = -990, .offsetMax = 990, .offsetStep = 5,   // chosen
    .bindMin = 0, .bindMax = 990, .bindStep = 10,            // chosen
    .modelClass = 0, .feederRule = 0, .optDetectLevel = 3, .sourceListKind = 1, .outTrayListKind = 1,
    .defMemoryKB = 16384, .collateMemoryKB = 65536,
    .resolutions = kResolutions,
    .fontCards = {},           // chosen: no card list
    .papers = kDelvoPaperList,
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
    .resolutionCode = -3,
    .pathEncoding = 2,
};
