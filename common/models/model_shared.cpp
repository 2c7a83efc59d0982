// Facts every Delvo model shares: the paper table, the font-substitution
// pairs and the display strings of the model data.
#include "common/models/model_facts.h"

// 256 has no row in kPapers, so a match against the paper table finds nothing for it and it drops
// out of the paper list.
extern const NVPaperListFact kDelvoPaperList[23] = {
    {9, 1}, {13, 1}, {12, 2}, {8, 2}, {11, 1}, {1, 1}, {3, 2}, {5, 1},
    {6, 1}, {7, 1}, {14, 1}, {20, 1}, {27, 1}, {28, 1}, {31, 1}, {37, 1},
    {34, 1}, {66, 2}, {513, 1}, {515, 1}, {516, 1}, {517, 2}, {256, 1},
};

// The last value of each row is a display-string id of kStrings. 161 and 160 are the "Zentrim"
// texts and sit on the rows whose third value is 1.
extern const NVResolutionFact kDelvo600Resolutions[4] = {
    {-4, 600, 1, 161},
    {-4, 600, 0, 151},
    {-3, 300, 1, 160},
    {-3, 300, 0, 150},
};
extern const DWORD kDelvoMemorySizes[5] = {4096, 8192, 12288, 20480, 36864};
extern const WORD kDelvoCmdLevels[3] = {1, 2, 3};
// Each id is paired with its display string (100 Standard, 101 User Media 1, 104 Transparency).
// The first entry's id becomes the default media type.
extern const NVIdStringFact kDelvoMedia[3] = {{0, 100}, {1, 101}, {4, 104}};

std::span<const ModelFacts* const> NVAllModelFacts()
{
    // Holds the three NT models A, B and C. Model D appears only in the later generation's facts.
    static const ModelFacts* const all[] = {&kModelDelvoA, &kModelDelvoB, &kModelDelvoC};
    return all;
}

// Written into the paper table header next to the row count.
extern const WORD kPaperTableBaseRes = 1200;

namespace {

// Widths and lengths are in tenths of a millimetre (A4 is 2100 x 2970). Rows with an empty printer
// name (71-74 and 520) are left out of the later generation's table, because that builder keeps
// only named rows. 518 repeats A4's name and code with a wider print width of 9600.
const NVPaperFact kPapers[] = {
    {9, 2100, 2970, "A4", "14", 7, 9440, 13552},
    {13, 1820, 2570, "B5", "25", 10, 8120, 11664},
    {12, 2570, 3640, "B4", "24", 9, 11664, 16720},
    {8, 2970, 4200, "A3", "13", 6, 13552, 19360},
    {11, 1480, 2100, "A5", "15", 8, 6512, 9440},
    {1, 2159, 2794, "LT", "30", 1, 9720, 12720},
    {3, 2794, 4318, "B", "36", 2, 12720, 19920},
    {5, 2159, 3556, "LGL", "32", 3, 9720, 16320},
    {6, 1397, 2159, "HLT", "31", 4, 6120, 9720},
    {7, 1841, 2667, "EXE", "33", 5, 8220, 12120},
    {14, 2159, 3302, "GLG", "34", 11, 9720, 15120},
    {20, 1047, 2413, "C10", "81", 12, 4468, 10920},
    {27, 1100, 2200, "DL", "90", 13, 4716, 9912},
    {28, 1620, 2290, "C5", "91", 14, 7136, 10336},
    {31, 1140, 1620, "C6", "92", 15, 4904, 7172},
    {37, 984, 1905, "MON", "80", 17, 4168, 8520},
    {34, 1760, 2500, "IB5", "99", 16, 7832, 11328},
    {66, 4200, 5940, "A2", "00", 19, 19362, 27582},
    {71, 2400, 3320, "", "", 20, 10858, 15204},
    {72, 2160, 2770, "", "", 21, 9724, 12606},
    {73, 1200, 2350, "", "", 22, 5188, 10622},
    {74, 900, 2050, "", "", 23, 3770, 9204},
    {513, 1000, 1480, "PC", "38", 24, 4244, 6512},
    {515, 2032, 2667, "GLT", "35", 26, 9120, 12120},
    {516, 2100, 3300, "F4", "37", 27, 9440, 15112},
    {517, 3290, 4830, "A3PLUS", "72", 28, 15064, 22340},
    {518, 2100, 2970, "A4", "14", 29, 9600, 13552},
    {519, 3280, 4530, "A3WIDE", "75", 30, 15016, 20920},
    {520, 2000, 1480, "", "", 31, 8968, 6512},
};

// The order matters. One substitution resource takes the first 17 pairs (through Marigold) and
// another takes all 30, which adds the SWA faces. Each name is copied into a 32-byte field of at
// most 31 characters, and the longest name here has 27.
const NVSubstFact kSubst[] = {
    {"Arial", "Swiss721 SWM"},
    {"Courier New", "Courier SWC"},
    {"Symbol", "Symbol Set SWM"},
    {"Times New Roman", "Dutch801 SWM"},
    {"Wingdings", "MoreWingBats SWM"},
    {"CG Times", "Dutch801 SWC"},
    {"CG Omega", "ZapHuman601 SWC"},
    {"Clarendon Condensed", "Clarendon Cd SWC"},
    {"Coronet", "Ribbon 131 SWC"},
    {"Univers", "Swiss742 SWC"},
    {"Univers Condensed", "Swiss742CondSWC"},
    {"Albertus Medium", "Flareserif821SWC"},
    {"Albertus Extra Bold", "Flareserif821SWCXBd"},
    {"Letter Gothic", "Letter Gothic SWC"},
    {"Antique Olive", "Incised901 SWC"},
    {"Garamond", "OrigGaramond SWC"},
    {"Marigold", "Audrey Two SWC"},
    {"SymbolPS", "Symbol Set SWA"},
    {"Times", "Dutch801 SWA"},
    {"Helvetica", "Swiss721 SWA"},
    {"Helvetica Narrow", "Swiss721NarrowSWA"},
    {"CourierPS", "Courier SWA"},
    {"Palatino", "ZapfCallig801SWA"},
    {"ITC Avant Garde Gothic", "ITCAvantGardeSWA"},
    {"ITC Avant Garde Gothic Demi", "ITCAvantGardeSWABd"},
    {"ITC Bookman Light", "ITC Bookman SWA"},
    {"ITC Bookman Demi", "ITC Bookman SWABd"},
    {"ITC Zapf Chancery", "ITCZapChance SWA"},
    {"ITC Zapf Dingbats", "ITCZapDingbatSWA"},
    {"New Century Schoolbook", "CentSchlbook SWA"},
};

// Display strings, before the language offset (10000 English, 20000 the
// served language, which repeats the English text).
const NVStringFact kStrings[] = {
    {0, u"No Assignment"},
    // Paper display names: the short name in lists is the text up to its
    // first blank (up to the second for papers 517-520 where noted).
    {1, u"LT 8.5 x 11 in"},
    {2, u"B 11 x 17 in"},                  // chosen
    {3, u"LGL 8.5 x 14 in"},
    {4, u"HLT 5.5 x 8.5 in"},
    {5, u"EXE 7.25 x 10.5 in"},
    {6, u"A3 297 x 420 mm"},               // chosen
    {7, u"A4 210 x 297 mm"},
    {8, u"A5 148 x 210 mm"},
    {9, u"B4 257 x 364 mm"},               // chosen
    {10, u"B5 182 x 257 mm"},
    {11, u"GLG 8.5 x 13 in"},
    {12, u"C10 4.125 x 9.5 in"},
    {13, u"DL 110 x 220 mm"},
    {14, u"C5 162 x 229 mm"},
    {15, u"C6 114 x 162 mm"},
    {16, u"IB5 176 x 250 mm"},
    {17, u"MON 3.875 x 7.5 in"},
    {18, u"User Defined Size"},
    {19, u"A2 420 x 594 mm"},              // chosen
    {20, u"Kaku2 240 x 332 mm"},           // chosen
    {21, u"Kaku3 216 x 277 mm"},           // chosen
    {22, u"Chou3 120 x 235 mm"},           // chosen
    {23, u"Chou4 90 x 205 mm"},            // chosen
    {24, u"Hagaki 100 x 148 mm"},
    {25, u"Hagaki Landscape 148 x 100 mm"},   // chosen: no paper of the table uses it
    {26, u"GLT 8 x 10.5 in"},
    {27, u"F4 210 x 330 mm"},
    {28, u"A3 Plus 329 x 483 mm"},         // chosen
    {29, u"A4 Wide 210 x 297 mm"},         // chosen
    {30, u"A3 Wide 328 x 453 mm"},         // chosen
    {31, u"Oufuku Hagaki 200 x 148 mm"},   // chosen
    // chosen: the texts of media, paper types, resolutions, sources, trays
    // and the font card.
    {100, u"Standard"},
    {101, u"User Media 1"},
    {104, u"Transparency"},
    {110, u"Plain Paper"},
    {111, u"Recycled Paper"},
    {112, u"Thick Paper"},
    {113, u"Labels"},
    {114, u"Envelope"},
    {150, u"300 dpi"},
    {151, u"600 dpi"},
    {160, u"300 dpi Zentrim"},
    {161, u"600 dpi Zentrim"},
    {162, u"1200 dpi"},
    {200, u"Upper Cassette"},
    {203, u"Paper Tray"},
    {204, u"Manual Feed"},
    {207, u"Auto Select"},
    {210, u"Lower Cassette"},
    {212, u"Lower Cassette2"},
    {250, u"Face-down Tray"},
    {251, u"Face-up Tray"},
    {300, u"Font Card"},
};

} // namespace

// Returns every row, including the unnamed ones, so each caller filters as it needs.
std::span<const NVPaperFact> NVPaperFacts() { return kPapers; }
std::span<const NVSubstFact> NVSubstFacts() { return kSubst; }
// When the later generation's strings are built, ids 20 and 32 are skipped, as is 300. Adding
// 10000 to 300 would land on the barcode face name at 10300.
std::span<const NVStringFact> NVStringFacts() { return kStrings; }
