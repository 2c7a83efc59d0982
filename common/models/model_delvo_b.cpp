// Delvo-B (model 2): a 600-dpi model with a built-in duplex unit, no paper
// kind choice and no printer-panel dialog. Values not given for it follow
// Delvo-A.
#include "common/models/model_facts.h"

namespace {

// chosen: one font card (the card directory 513 of the model data).
const NVIdStringFact kFontCards[] = {{513, 300}};

// Standard sources 1, 7 and 3, in this order.
// chosen: the source codes of source 3 (the paper tray).
const NVSourceFact kStdSources[] = {
    {1, "1", "1;1", 200},
    {7, "AU", "e;e", 207},
    {3, "3", "3;1", 203},
};
const NVSourceFact kOptSources[] = {
    {2, "2", "2;1", 210},
};

// Unlike Delvo-A and -C, a standard output-tray list; it holds the tray of
// the default devmode (1). chosen: no optional output units.
const NVIdStringFact kStdTrays[] = {{1, 250}};

} // namespace

extern const ModelFacts kModelDelvoB = {
    .id = 2,
    .name = "Norva Delvo-B Advanced",
    .resX = 600, .resY = 600,
    .marginLeft = 120, .marginTop = 120, .marginRight = 120, .marginBottom = 120,   // chosen
    // User sizes 90-215.9 x 148-355.6 mm.
    .minWidth = 2126, .minLength = 3496, .maxWidth = 5100, .maxLength = 8400,
    .maxCopies = 999,   // chosen
    .graphicsLevel = 6, .graphicsLevel2 = 6,   // chosen
    .defSource = 1, .defPaper = 9, .defResolutionDpi = 600, .zoomSource = 1,
    .substTableId = 1026,
    // chosen: Delvo-A's bits plus 0x0020 (duplex unit) and 0x0001 (the
    // default devmode announces duplex).
    .flags1 = 0x6FFB, .flags2 = 0x2000, .flags3 = 0x0001, .flags4 = 0x0001,
    .fontCardSlots = 1,   // chosen
    .formModelCode = 0x8101, .deviceByte88 = 101, .panelCmdLevel = 0, .stampSupport = 19, .listFlags = 0,
    .option80Level = 3,   // chosen
    .printOptions = 119,
    .offsetMin = -990, .offsetMax = 990, .offsetStep = 5,   // chosen
    .bindMin = 0, .bindMax = 990, .bindStep = 10,            // chosen
    .modelClass = 0, .feederRule = 0, .optDetectLevel = 2, .sourceListKind = 1, .outTrayListKind = 1,   // chosen
    .defMemoryKB = 8192, .collateMemoryKB = 0,
    .resolutions = kDelvo600Resolutions,   // chosen: as Delvo-A
    .fontCards = kFontCards,
    .papers = kDelvoPaperList,
    .stdSources = kStdSources,
    .optSources = kOptSources,
    .stdTrays = kStdTrays,
    .optOutUnits = {},
    .multibin = {},
    .memorySizesKB = kDelvoMemorySizes,   // chosen: as Delvo-A (they hold its 8192 KB)
    .cmdLevels = kDelvoCmdLevels,
    .media = kDelvoMedia,
    .paperTypes = {},
    .optionFlags = 0x00C1,
    .resolutionCode = -4,
    .pathEncoding = 1,
};
