// The host device instance (`host PDEV`) of the Windows 2000 graphics entry:
// one per device context, made by DrvEnablePDEV and read at fixed offsets by
// the rendering modules it hosts, the journal module above all. The layout
// is an interface between separately built modules, so every field keeps its
// offset in every build: addresses (palette, substitution table, surface,
// function pointers of the module entry tables, font blocks) are kept as
// 32-bit address numbers (delvo::AddressToDword).
//
// D is the devmode copy at 2676; the job-settings block's S+n is D's byte
// n - 420. The rendering module's own bytes follow at 17460; the journal
// module's 176 bytes (JournalState) are laid out here as well, since the
// graphics entry's tests and the journal module both read them.
#pragma once
#include <cstddef>
#include <cstdint>

namespace mono {

constexpr uint32_t kHostSignature = 0xCCCC;
constexpr size_t kHostPdevSize = 17460;
constexpr size_t kJournalStateSize = 176;
constexpr int kMaxDeviceFonts = 100;

// Print-mode word (552).
enum : uint32_t {
    kPrintModeMask = 0xFFFF,
    kPrintImagePage = 1,
    kPrintJournal = 3,
    kPrintColour = 0x10000,
    kPrintSubstitution = 0x20000,
    kPrintCacheRestarts = 0x40000,
};

// Host flags (556).
enum : uint32_t {
    kHostFlag4 = 0x4,               // S+778 bit 1: for the image-page module
    kHostFlag8 = 0x8,               // S+698 bit 1: baseline correction of double-byte device text
    kHostGlyphCache = 0x10,         // S+698 bit 2; the journal module clears it when it cannot make its cache
    kHostSubstWanted = 0x20,        // substitution mode and S+698 bit 0
    kHostOutputPaper = 0x40,        // S+658 bit 0: the output paper differs
    kHostTurned = 0x100,            // S+658 bit 4
    kHostNup = 0x1000,              // S+658 bit 3
    kHostUserZoom = 0x2000,         // S+658 bit 1
    kHostNoImageCompress = 0x4000,  // model byte 79 bit 2 clear
    kHostCollateFromDevmode = 0x10000,
    kHostSettingsSent = 0x20000000,
    kHostJobCarried = 0x80000000,
};

#pragma pack(push, 1)

// A module slot: the module's handle and its entry table of 64 addresses
// (Part of the NvEnable contract: an index a module leaves empty stays 0).
struct ModuleSlot {
    uint32_t module;       // 0: module handle number
    uint32_t reserved;     // 4
    uint32_t entry[64];    // 8
};
static_assert(sizeof(ModuleSlot) == 264);

// A device-font entry (1 .. count) of the graphics entry's font table.
struct DeviceFontEntry {
    uint32_t number;        // 0: n
    uint16_t zero;          // 4
    uint16_t fontId;        // 6: directory entry, metrics id (type 517)
    uint16_t metricsWord;   // 8: word 12 of the metrics' selection record
    uint16_t pad;           // 10
    uint32_t vertical;      // 12: 1 for the vertical twin of a double-byte font
    uint32_t cellHeight;    // 16: base-resolution units
    uint16_t ifiId;         // 20: font id, + 2000 for the vertical twin
    uint16_t pad2;          // 22
    uint32_t ifi;           // 24: the IFI metrics block (type 519) in memory;
                            //     the journal module calls it the font metrics
    uint16_t selectionLength;  // 28
    uint8_t selection[102];    // 30
};
static_assert(sizeof(DeviceFontEntry) == 132 && offsetof(DeviceFontEntry, ifi) == 24 &&
              offsetof(DeviceFontEntry, selection) == 30);

struct HostPdev {
    uint32_t signature;          // 0: 0xCCCC
    uint32_t hdev;               // 4: engine device handle of DrvEnablePDEV
    uint32_t hdevCompleted;      // 8: the handle of DrvCompletePDEV
    char dataFile[260];          // 12: driver data file (ANSI)
    char printerName[260];       // 272
    uint32_t palette;            // 532: made by the rendering module's entry 0
    uint32_t codePage;           // 536: device property u16 at 2
    uint8_t charset;             // 540: device property byte 6
    uint8_t pad541[3];
    uint32_t kmContext;          // 544: KmOpen's context
    uint32_t printer;            // 548: spooler handle
    uint32_t printMode;          // 552: kPrint...
    uint32_t flags;              // 556: kHost...
    ModuleSlot resource;         // 560: kind 1 (handle only)
    ModuleSlot kmOutput;         // 824: kind 78
    ModuleSlot compress;         // 1088: kind 6
    ModuleSlot kind8;            // 1352
    ModuleSlot imagePage;        // 1616: kind 3
    ModuleSlot kind4;            // 1880
    ModuleSlot journal;          // 2144: kind 5
    ModuleSlot despooler;        // 2408: kind 43
    uint32_t job;                // 2672: DrvSplStartDoc's handle
    uint8_t devmode[780];        // 2676: D, the validated Devmode500
    uint8_t reserved3456[556];   // 3456
    uint32_t modelId;            // 4012
    int32_t orientation;         // 4016: 1 portrait, 2 landscape
    uint32_t paperSource;        // 4020
    uint32_t paperKind;          // 4024: model paper id, 256 user size
    uint32_t paperWidth;         // 4028: dots, orientation applied
    uint32_t paperLength;        // 4032
    uint32_t paperWidthMm;       // 4036: 0.1 mm, portrait
    uint32_t paperLengthMm;      // 4040
    uint32_t leftMargin;         // 4044: dots
    uint32_t topMargin;          // 4048
    uint32_t printableWidth;     // 4052: dots; the surface size once the capabilities are built
    uint32_t printableLength;    // 4056
    uint32_t outputPaper;        // 4060
    uint32_t outputPaperCode;    // 4064
    uint32_t zoomX, zoomY;       // 4068: thousandths
    uint32_t baseResX, baseResY; // 4076
    uint32_t resX, resY;         // 4084
    uint32_t copies;             // 4092
    uint32_t scale;              // 4096
    uint32_t memory;             // 4100
    uint32_t glyphCacheSize;     // 4104: 2000 at every DrvStartDoc
    uint32_t renderWord[3];      // 4108: carried into the job-settings block
    uint32_t s648High, s648Low;  // 4120
    uint32_t s650;               // 4128
    uint32_t outPrintableWidth;  // 4132
    uint32_t outPrintableLength; // 4136
    uint32_t reserved4140[2];    // 4140
    uint32_t optionFontDirCount; // 4148
    uint32_t optionFontDir[5];   // 4152
    uint32_t substDefaultsId;    // 4172
    uint32_t substTable;         // 4176: u16 count, 128-byte entries
    uint32_t fontCount;          // 4180
    uint32_t modelFonts;         // 4184
    uint32_t optionFonts;        // 4188
    DeviceFontEntry font[kMaxDeviceFonts];  // 4192: entry n at 4060 + 132 n
    char docName[64];            // 17392
    uint32_t surface;            // 17456: the rendering module's surface
};
static_assert(sizeof(HostPdev) == kHostPdevSize);
static_assert(offsetof(HostPdev, kmOutput) == 824 && offsetof(HostPdev, compress) == 1088 &&
              offsetof(HostPdev, journal) == 2144 && offsetof(HostPdev, despooler) == 2408 &&
              offsetof(HostPdev, job) == 2672 && offsetof(HostPdev, devmode) == 2676 &&
              offsetof(HostPdev, modelId) == 4012 && offsetof(HostPdev, printableWidth) == 4052 &&
              offsetof(HostPdev, zoomX) == 4068 && offsetof(HostPdev, resX) == 4084 &&
              offsetof(HostPdev, glyphCacheSize) == 4104 && offsetof(HostPdev, s648High) == 4120 &&
              offsetof(HostPdev, outPrintableWidth) == 4132 && offsetof(HostPdev, optionFontDirCount) == 4148 &&
              offsetof(HostPdev, substTable) == 4176 && offsetof(HostPdev, fontCount) == 4180 &&
              offsetof(HostPdev, font) == 4060 + 132 && offsetof(HostPdev, docName) == 17392 &&
              offsetof(HostPdev, surface) == 17456);
// KmWrite is entry 3 of the KM output slot, the compression exports entries
// 0 and 1 of the compression slot: the journal module reads them there.
static_assert(offsetof(HostPdev, kmOutput) + 8 + 3 * 4 == 844 && offsetof(HostPdev, compress) + 8 == 1096);

// A node list of the glyph cache: head, tail, insertion point (node numbers,
// 0 = none) and count.
struct NodeList {
    uint32_t head, tail, insert, count;
};

// The journal module's state behind the host PDEV (bytes 17460-17635).
struct JournalState {
    uint32_t surfaceWord;        // 17460: 0 when the surface is made
    uint32_t flags;              // 17464: kJnl...
    uint32_t clipId;             // 17468: unique number of the last clip object, -1 none
    uint32_t unused17472;        // 17472
    int32_t clipRect[4];         // 17476: last clip rectangle written, -1 x 4 none
    uint32_t substFont;          // 17492: device font substituting this call's TrueType font
    uint32_t cache;              // 17496: glyph-cache block (2001 nodes)
    uint32_t cacheCapacity;      // 17500
    uint32_t cacheCount;         // 17504
    NodeList freeList;           // 17508
    NodeList class2;             // 17524
    NodeList class01;            // 17540
    NodeList classOther;         // 17556
    uint8_t evictTurn;           // 17572
    uint8_t pad17573[3];
    uint32_t docWord;            // 17576: 0 at document start
    uint32_t unused17580;        // 17580
    uint32_t realizing;          // 17584: brush being realised through the engine
    uint32_t realizingHatch;     // 17588
    uint32_t convBits;           // 17592: converted bits of the current bitmap
    uint32_t convLength;         // 17596
    uint16_t convEncoding;       // 17600
    uint16_t pad17602;
    uint32_t stretchRatio;       // 17604: x 10
    uint32_t convRowBytes;       // 17608
    uint32_t barcode;            // 17612: barcode state
    uint32_t lastPen;            // 17616: copy of the last pen record
    uint32_t lastBrush;          // 17620: copy of the last brush record
    uint32_t lastColour;         // 17624
    uint32_t lastMix;            // 17628
    uint32_t unused17632;        // 17632
};
static_assert(sizeof(JournalState) == kJournalStateSize);

// The host PDEV of a journal-mode device: the host's bytes and the journal
// module's behind them.
struct JournalPdev {
    HostPdev host;
    JournalState jnl;
};
static_assert(sizeof(JournalPdev) == 17636 && offsetof(JournalPdev, jnl) == 17460 &&
              offsetof(JournalPdev, jnl.clipRect) == 17476 && offsetof(JournalPdev, jnl.cache) == 17496 &&
              offsetof(JournalPdev, jnl.freeList) == 17508 && offsetof(JournalPdev, jnl.evictTurn) == 17572 &&
              offsetof(JournalPdev, jnl.realizing) == 17584 && offsetof(JournalPdev, jnl.convEncoding) == 17600 &&
              offsetof(JournalPdev, jnl.barcode) == 17612 && offsetof(JournalPdev, jnl.lastMix) == 17628);

#pragma pack(pop)

// Journal flags (17464).
enum : uint32_t {
    kJnlClipPath = 0x02,
    kJnlNoTextYet = 0x04,
    kJnlRealizing = 0x08,
    kJnlColourDevice = 0x80,
    kJnlBlackText = 0x100,
    kJnlCompress = 0x200,
};

}  // namespace mono
