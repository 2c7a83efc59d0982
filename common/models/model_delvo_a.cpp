// Delvo-A (model 1): the reference model, given in full.
#include "common/models/model_facts.h"

namespace {

// chosen: manual feed, upper cassette and automatic as standard sources (the
// source codes given for the models: "MF"/"0;0", "1"/"1;1", "AU"/"e;e",
// "2"/"2;1"); the lower cassette is the one optional source.
const NVSourceFact kStdSources[] = {
    {4, "MF", "0;0", 204},
    {1, "1", "1;1", 200},
    {7, "AU", "e;e", 207},
};
const NVSourceFact kOptSources[] = {
    {2, "2", "2;1", 210},
};

} // namespace

extern const ModelFacts kModelDelvoA = {
    .id = 1,
    .name = "Norva Delvo-A Advanced",
    .resX = 600, .resY = 600,
    .marginLeft = 120, .marginTop = 120, .marginRight = 120, .marginBottom = 120,
    .minWidth = 1800, .minLength = 3000, .maxWidth = 5100, .maxLength = 8400,
    .maxCopies = 999,
    .graphicsLevel = 6, .graphicsLevel2 = 6,
    .defSource = 1, .defPaper = 9, .defResolutionDpi = 600, .zoomSource = 1,
    .substTableId = 1026,
    .flags1 = 0x6FDA, .flags2 = 0x2000, .flags3 = 0x0001, .flags4 = 0,
    .fontCardSlots = 1,
    .formModelCode = 0x8101, .deviceByte88 = 101, .panelCmdLevel = 2, .stampSupport = 19, .listFlags = 0,
    .option80Level = 3, .printOptions = 127,
    .offsetMin = -990, .offsetMax = 990, .offsetStep = 5,
    .bindMin = 0, .bindMax = 990, .bindStep = 10,
    .modelClass = 0, .feederRule = 0, .optDetectLevel = 2, .sourceListKind = 1, .outTrayListKind = 1,
    .defMemoryKB = 4096, .collateMemoryKB = 0,
    .resolutions = kDelvo600Resolutions,
    .fontCards = {},   // chosen: no card list (the record's 436 bytes leave no room for one)
    .papers = kDelvoPaperList,
    .stdSources = kStdSources,
    .optSources = kOptSources,
    .stdTrays = {},
    .optOutUnits = {},
    .multibin = {},
    .memorySizesKB = kDelvoMemorySizes,
    .cmdLevels = kDelvoCmdLevels,
    .media = kDelvoMedia,
    .paperTypes = {},
    .optionFlags = 0x00C1,
    .resolutionCode = -4,
    .pathEncoding = 1,
};
