// What the driver knows about each Delvo model, in one readable record per
// model (model_delvo_a.cpp, model_delvo_b.cpp, model_delvo_c.cpp), plus the
// facts all models share (model_shared.cpp: paper table, substitution pairs,
// display strings).
//
// Every generation's resource bytes are made from these records by the
// builders of model_resources.cpp: the model-information record (type 514),
// the paper table (513, id 1025), the default substitution tables (515), the
// default devmode resource (523) and the default property resource (524).
// Nothing else should restate a model value; read the resources instead.
#pragma once
#include <span>
#include <vector>
#include <windows.h>

struct NVResolutionFact {
    SHORT code;        // -4 high .. -1 draft
    WORD dpi;
    WORD zentrim;      // 1 = the entry with Zentrim
    WORD stringId;
};

struct NVSourceFact {
    WORD id;           // 1 upper, 2 lower, 3 paper tray, 4 manual, 7 automatic
    const char* kwlName;   // job-language name (PU=)
    const char* code;      // page-language code
    WORD stringId;
};

struct NVIdStringFact {
    WORD id;
    WORD stringId;
};

struct NVPaperListFact {
    WORD paperId;
    WORD paperClass;   // 1 fed, 2 offered through zooming only
};

struct NVMultibinFact {
    WORD optionId;
    WORD status1;
    WORD status0;
};

struct ModelFacts {
    WORD id;
    const char* name;

    // Geometry (dots at the resolution below).
    WORD resX, resY;
    WORD marginLeft, marginTop, marginRight, marginBottom;
    WORD minWidth, minLength, maxWidth, maxLength;   // user paper sizes
    WORD maxCopies;

    // Defaults and capabilities of the model-information record.
    WORD graphicsLevel, graphicsLevel2;
    WORD defSource, defPaper, defResolutionDpi, zoomSource;
    WORD substTableId;
    WORD flags1, flags2, flags3, flags4;
    WORD fontCardSlots;
    WORD formModelCode, deviceByte88, panelCmdLevel, stampSupport, listFlags;
    WORD option80Level, printOptions;
    SHORT offsetMin, offsetMax;        // print offsets, top and left alike, 0.1 mm
    WORD offsetStep;
    SHORT bindMin, bindMax;            // binding margins, both directions, 0.1 mm
    WORD bindStep;
    WORD modelClass, feederRule, optDetectLevel, sourceListKind, outTrayListKind;
    DWORD defMemoryKB, collateMemoryKB;

    // Tables of the model-information record.
    std::span<const NVResolutionFact> resolutions;
    std::span<const NVIdStringFact> fontCards;
    std::span<const NVPaperListFact> papers;     // the last entry is the user size (256)
    std::span<const NVSourceFact> stdSources;
    std::span<const NVSourceFact> optSources;
    std::span<const NVIdStringFact> stdTrays;
    std::span<const NVIdStringFact> optOutUnits;
    std::span<const NVMultibinFact> multibin;
    std::span<const DWORD> memorySizesKB;
    std::span<const WORD> cmdLevels;
    std::span<const NVIdStringFact> media;
    std::span<const NVIdStringFact> paperTypes;

    // Defaults of the default devmode (523) that differ between models;
    // defaultResolutionCode is also the stored dmPrintQuality.
    WORD optionFlags;
    SHORT resolutionCode;
    WORD pathEncoding;
};

// The paper list all three models carry (chosen: 22 papers of the paper
// table and the user size last; class 2 papers exceed the largest user size
// of 215.9 x 355.6 mm and are offered through zooming only).
extern const NVPaperListFact kDelvoPaperList[23];
// The 600-dpi resolution list (paired: each resolution with and without
// Zentrim), Delvo-A's memory sizes, the command levels 1-3 and the media
// list, for the models that share them.
extern const NVResolutionFact kDelvo600Resolutions[4];
extern const DWORD kDelvoMemorySizes[5];
extern const WORD kDelvoCmdLevels[3];
extern const NVIdStringFact kDelvoMedia[3];

// The three models.
extern const ModelFacts kModelDelvoA;   // id 1
extern const ModelFacts kModelDelvoB;   // id 2
extern const ModelFacts kModelDelvoC;   // id 5
// The high-end model of the Windows 2000 driver set only (not in
// NVAllModelFacts: the NT generations know the three above).
extern const ModelFacts kModelDelvoD;   // id 6
std::span<const ModelFacts* const> NVAllModelFacts();

// ---- facts every model shares (model_shared.cpp) ------------------------------
struct NVPaperFact {
    WORD id;
    WORD width, length;     // 0.1 mm
    const char* name;       // printer paper name
    const char* code;       // page-language paper code
    WORD stringId;
    DWORD printWidth, printLength;   // dots at the paper table's base resolution
};
extern const WORD kPaperTableBaseRes;
std::span<const NVPaperFact> NVPaperFacts();

struct NVSubstFact {
    const char* trueType;
    const char* deviceFont;
};
// Rows 1..17 make table 1026, rows 1..30 table 1027.
std::span<const NVSubstFact> NVSubstFacts();

struct NVStringFact {
    UINT id;                // before the language offset
    const char16_t* text;   // English; the served set repeats it where no translation exists
};
std::span<const NVStringFact> NVStringFacts();

// ---- builders (model_resources.cpp) --------------------------------------------
std::vector<BYTE> NVBuildModelInfo(const ModelFacts& m);
std::vector<BYTE> NVBuildPaperTable();
std::vector<BYTE> NVBuildSubstTable(WORD id);          // 1026 or 1027
std::vector<BYTE> NVBuildDefDevmodeResource(const ModelFacts& m);
std::vector<BYTE> NVBuildDefPropertyResource(const ModelFacts& m);
