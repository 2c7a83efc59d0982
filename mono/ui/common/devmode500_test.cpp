// Devmode500: conversion of callers' devmodes, the 0x100 migration and the
// correction rules.
#include <cstring>
#include <tuple>
#include "mono/ui/common/mono_fixture.h"

namespace {

// A public-only incoming devmode of the given size with every field set.
std::vector<BYTE> Incoming(WORD size, DWORD fields, WORD version = NV500_DRIVER_VERSION, WORD extra = 0)
{
    // Allocates the declared public and private sizes plus 8 spare zero bytes, so any private part
    // stays zero until a test fills it.
    std::vector<BYTE> b(size_t(size) + extra + 8, 0);
    DEVMODEW dm = {};
    dm.dmSpecVersion = 0x401, dm.dmDriverVersion = version, dm.dmSize = size, dm.dmDriverExtra = extra;
    dm.dmFields = fields;
    dm.dmOrientation = 2, dm.dmPaperSize = 8, dm.dmPaperLength = 4200, dm.dmPaperWidth = 2970;
    dm.dmScale = 77, dm.dmCopies = 3, dm.dmDefaultSource = 4, dm.dmPrintQuality = 123, dm.dmColor = 2;
    dm.dmDuplex = 3, dm.dmCollate = 1;
    // Copies only the first `size` bytes of the filled DEVMODEW, so every field at or beyond
    // dmSize stays zero in the buffer.
    std::memcpy(b.data(), &dm, size < sizeof dm ? size : sizeof dm);
    // Bytes 64 to 75 of a DEVMODEW hold dmSpecVersion, dmDriverVersion, dmSize, dmDriverExtra and
    // dmFields, so this keeps the header intact even when `size` is too short to reach it.
    std::memcpy(b.data() + 64, &dm.dmSpecVersion, 12);   // the header words always
    return b;
}

TEST(Devmode500Convert, PublicFieldsByDmSizeAndDmFields)
{
    const DWORD all = 0xFFFFFFFFu;
    // Each case gives the incoming dmSize and dmFields, then the value that each converted field
    // should hold.
    struct Case {
        WORD size;
        DWORD fields;
        short orient, paper, width, copies, source, color, duplex, collate;
    } cases[] = {
        {76, all, 1, 9, 2100, 1, 1, 1, 1, 0},
        {78, all, 2, 9, 2100, 1, 1, 1, 1, 0},
        {80, all, 2, 8, 2100, 1, 1, 1, 1, 0},
        {84, DM_PAPERWIDTH, 1, 9, 2970, 1, 1, 1, 1, 0},
        {90, all, 2, 8, 2970, 3, 4, 1, 1, 0},
        {101, all, 2, 8, 2970, 3, 4, 2, 3, 0},
        {220, all, 2, 8, 2970, 3, 4, 2, 3, 1},
        {220, 0, 1, 9, 2100, 1, 1, 1, 1, 0},
        {220, DM_COLLATE | DM_DUPLEX, 1, 9, 2100, 1, 1, 1, 3, 1},
    };
    // A field is taken only when it lies wholly inside dmSize and its DM_ bit is set. For example,
    // size 101 covers dmDuplex (bytes 94-95) but only byte 100 of dmCollate (100-101), so duplex
    // becomes 3 while collate stays 0. Size 84 with only DM_PAPERWIDTH takes the width 2970 but
    // keeps paper size 9.
    for (const Case& c : cases) {
        Devmode500 t = {};
        // Known starting values, so a field that is not taken shows up as unchanged.
        t.pub.dmOrientation = 1, t.pub.dmPaperSize = 9, t.pub.dmPaperWidth = 2100, t.pub.dmCopies = 1;
        t.pub.dmDefaultSource = 1, t.pub.dmColor = 1, t.pub.dmDuplex = 1, t.pub.dmScale = 100;
        std::vector<BYTE> in = Incoming(c.size, c.fields);
        ASSERT_TRUE(NVConvertDevmode(&t, (DEVMODEW*)in.data(), TRUE));
        EXPECT_EQ(t.pub.dmOrientation, c.orient) << c.size;
        EXPECT_EQ(t.pub.dmPaperSize, c.paper) << c.size;
        EXPECT_EQ(t.pub.dmPaperWidth, c.width) << c.size;
        EXPECT_EQ(t.pub.dmCopies, c.copies) << c.size;
        EXPECT_EQ(t.pub.dmDefaultSource, c.source) << c.size;
        EXPECT_EQ(t.pub.dmColor, c.color) << c.size;
        EXPECT_EQ(t.pub.dmDuplex, c.duplex) << c.size;
        EXPECT_EQ(t.pub.dmCollate, c.collate) << c.size;
        // dmScale and dmPrintQuality are never copied, even with every flag set and the full 220
        // bytes present.
        EXPECT_EQ(t.pub.dmScale, 100) << "never taken";
        EXPECT_EQ(t.pub.dmPrintQuality, 0) << "never taken";
        // Whatever the incoming header says, the result carries this generation's header: 220
        // public bytes, 560 private bytes and driver version 0x200.
        EXPECT_EQ(t.pub.dmSize, 220);
        EXPECT_EQ(t.pub.dmDriverExtra, 560);
        EXPECT_EQ(t.pub.dmSpecVersion, 0x401);
        EXPECT_EQ(t.pub.dmDriverVersion, 0x200);
    }
    // A null target or a null source makes the conversion return FALSE.
    EXPECT_FALSE(NVConvertDevmode(nullptr, (DEVMODEW*)Incoming(220, 0).data(), TRUE));
    Devmode500 t = {};
    EXPECT_FALSE(NVConvertDevmode(&t, nullptr, TRUE));
}

TEST(Devmode500Convert, PrivatePartOnlyWhenAskedAndOf560Bytes)
{
    // Each tuple gives the private size, the third argument, and whether the private part should
    // be copied. Only an exact 560 bytes with FALSE is taken; 559 bytes is ignored.
    for (auto [extra, publicOnly, taken] : {std::tuple{560, FALSE, true}, std::tuple{560, TRUE, false},
                                             std::tuple{559, FALSE, false}}) {
        std::vector<BYTE> in = Incoming(220, 0, NV500_DRIVER_VERSION, WORD(extra));
        // Fills the private bytes with 0x5A, so a copied pvZoomX reads as 0x5A5A and one that was
        // not copied stays 0.
        std::memset(in.data() + 220, 0x5A, extra);
        Devmode500 t = {};
        ASSERT_TRUE(NVConvertDevmode(&t, (DEVMODEW*)in.data(), publicOnly));
        EXPECT_EQ(t.priv.pvZoomX, taken ? 0x5A5A : 0) << extra << publicOnly;
    }
}

// A version-0x100 devmode is rearranged into the current private layout, block by block.
TEST(Devmode500Convert, OlderLayoutMigratedFieldByField)
{
    std::vector<BYTE> old(670);
    // The bytes 1 to 251 repeat, so no source byte is zero and each copied byte can be matched to
    // its source offset.
    for (size_t i = 0; i < old.size(); ++i)
        old[i] = BYTE(i % 251 + 1);
    DEVMODEW* o = (DEVMODEW*)old.data();
    // 220 public plus 450 private bytes gives the 670 bytes of the buffer.
    o->dmDriverVersion = 0x100, o->dmSize = 220, o->dmDriverExtra = 450;
    Devmode500 t;
    // Fills the target with 0xEE so that bytes the migration leaves alone can be told from copied
    // or zeroed ones.
    std::memset(&t, 0xEE, sizeof t);
    ASSERT_TRUE(NVConvertDevmode(&t, o, FALSE));
    const BYTE* T = (const BYTE*)&t;
    // Each move copies n bytes from old offset `from` to target offset `to`. For example, {256,
    // 248, 4} places old bytes 248-251 at 256-259.
    struct Move {
        int to, from, n;
    } moves[] = {{72, 72, 148}, {220, 220, 28}, {256, 248, 4}, {260, 252, 22}, {284, 274, 4}, {282, 278, 2},
                 {288, 280, 2}, {290, 282, 2}, {292, 292, 16}, {308, 308, 48}, {356, 356, 6},
                 {380, 354, 6}, {388, 360, 280}, {668, 640, 30}};
    for (const Move& m : moves)
        for (int k = 0; k < m.n; ++k)
            ASSERT_EQ(T[m.to + k], old[m.from + k]) << "target byte " << m.to + k;
    // These target bytes have no old source and are written as zero.
    for (int zero : {362, 363, 364, 365, 386, 387, 756, 757})
        EXPECT_EQ(T[zero], 0) << zero;
    // These bytes are neither copied nor zeroed, so they keep the 0xEE fill.
    for (int keep : {248, 255, 366, 379, 698, 755, 758, 779})
        EXPECT_EQ(T[keep], 0xEE) << keep;
    EXPECT_TRUE(NVIsDevmode500(&t.pub) || t.priv.pvSize != 560);
    EXPECT_EQ(t.pub.dmDriverVersion, 0x200);
    EXPECT_EQ(t.pub.dmDriverExtra, 560);

    // A short old devmode is read only as far as it reaches.
    o->dmDriverExtra = 80;   // to byte 300
    std::memset(&t, 0xEE, sizeof t);
    ASSERT_TRUE(NVConvertDevmode(&t, o, FALSE));
    // Old bytes 248-251 lie below the new end at byte 300, so this move still happens.
    EXPECT_EQ(T[256], old[248]);
    // The move {292, 292, 16} would read old bytes up to 307, past the end at 300. It is skipped
    // whole rather than cut short, so the target keeps 0xEE.
    EXPECT_EQ(T[292], 0xEE);
    EXPECT_EQ(T[388], 0xEE);

    // Another version below 0x200 contributes only the header.
    o->dmDriverVersion = 0x0FF;
    std::memset(&t, 0xEE, sizeof t);
    ASSERT_TRUE(NVConvertDevmode(&t, o, FALSE));
    // Byte 0 keeps 0xEE, so nothing outside the header is copied, while dmSize is still set.
    EXPECT_EQ(T[0], 0xEE);
    EXPECT_EQ(t.pub.dmSize, 220);
}

class Devmode500Correct : public MonoFixture {};

TEST_F(Devmode500Correct, FieldsWithoutTheirFlagTakeTheDefault)
{
    // defDevmode gives the model's default record, and the copy `d` keeps its values for
    // comparison.
    Devmode500 dm = defDevmode(1);
    const Devmode500 d = dm;
    // With no DM_ bits set, every public value below is treated as absent, whatever it holds.
    dm.pub.dmFields = 0;
    dm.pub.dmOrientation = 2, dm.pub.dmCopies = 5, dm.pub.dmColor = 2, dm.pub.dmCollate = 1, dm.pub.dmScale = 150;
    dm.pub.dmDefaultSource = 4, dm.pub.dmPaperSize = 8;
    correct(1, dm);
    EXPECT_EQ(dm.pub.dmOrientation, d.pub.dmOrientation);
    EXPECT_EQ(dm.pub.dmCopies, d.pub.dmCopies);
    EXPECT_EQ(dm.pub.dmColor, d.pub.dmColor);
    EXPECT_EQ(dm.pub.dmCollate, d.pub.dmCollate);
    EXPECT_EQ(dm.pub.dmScale, d.pub.dmScale);
    // Source and paper fall back to the model record's miDefSource and miDefPaper, and the paper
    // width to 2100.
    EXPECT_EQ(dm.pub.dmDefaultSource, model(1)->miDefSource);
    EXPECT_EQ(dm.pub.dmPaperSize, model(1)->miDefPaper);
    EXPECT_EQ(dm.pub.dmPaperWidth, 2100);
}

TEST_F(Devmode500Correct, PublicFieldRules)
{
    const DWORD f = DM_COPIES | DM_DEFAULTSOURCE | DM_PAPERSIZE;
    struct Case {
        short copies, source;
        bool feeder;
        short wantCopies, wantSource;
    } cases[] = {
        {999, 4, false, 999, 4},
        {1000, 4, false, 1, 4},     // above the maximum: the default's copies, not the maximum
        {0, 7, false, 1, 7},
        {2, 2, false, 2, 1},        // the optional source needs a feeder installed
        {2, 2, true, 2, 2},
        {2, 263, true, 2, 1},       // not a source of this model
    };
    for (const Case& c : cases) {
        Devmode500 dm = defDevmode(1);
        dm.pub.dmFields |= f;
        dm.pub.dmCopies = c.copies, dm.pub.dmDefaultSource = c.source;
        DeviceProperty500 p = defProperty(1);
        if (c.feeder) {
            // Installs feeder 501 and marks source 2 as an optional source.
            p.dpFeederCount = 1, p.dpFeederIds[0] = 501;
            p.dpOptSourceCount = 1, p.dpOptSourceIds[0] = 2;
        }
        correct(1, dm, &p);
        EXPECT_EQ(dm.pub.dmCopies, c.wantCopies) << c.copies;
        EXPECT_EQ(dm.pub.dmDefaultSource, c.wantSource) << c.source;
    }
}

TEST_F(Devmode500Correct, UserSizesClampedAndWrittenIntoTheList)
{
    struct Case {
        WORD unit, w, l;
        WORD wantUnit, wantW, wantL;
    } cases[] = {
        {1, 0, 0, 1, 762, 1270},       // Delvo-A minimum 1800 x 3000 dots at 600 dpi
        {7, 0, 0, 1, 762, 1270},       // an unknown unit is 0.1 mm
        {1, 9999, 9999, 1, 2159, 3556},
        {0, 850, 1100, 0, 850, 1100},  // 0.01 inch within range
    };
    for (const Case& c : cases) {
        Devmode500 dm = defDevmode(1);
        dm.priv.pvCustomUnit = c.unit, dm.priv.pvCustomWidth = c.w, dm.priv.pvCustomLength = c.l;
        NVPaperList500* list = paperList(1);
        DeviceProperty500 p = defProperty(1);
        NVCorrectDevmode(res_, model(1), &dm, &p, open("W1"), list, paperTable());
        EXPECT_EQ(dm.priv.pvCustomUnit, c.wantUnit);
        EXPECT_EQ(dm.priv.pvCustomWidth, c.wantW);
        EXPECT_EQ(dm.priv.pvCustomLength, c.wantL);
        // The user-defined entry is the last one in the paper list, and correction writes the
        // corrected size into it.
        const NVPaperEntry500& user = list->entries[list->count - 1];
        // The list holds 0.1 mm, so a unit-0 size passes through NVConvertMmInch first.
        EXPECT_EQ(LONG(user.width), c.wantUnit ? c.wantW : NVConvertMmInch(c.wantW, 0));
        // The right edge of the printable area is set 50 units inside the width.
        EXPECT_EQ(LONG(user.right), LONG(user.width) - 50);
    }
}

TEST_F(Devmode500Correct, ZoomAndFit)
{
    struct Case {
        WORD flags;
        short out;
        WORD zx, zy;
        WORD wantFlags, wantX, wantY;
        short wantOut;
    } cases[] = {
        {NV500_LAYOUT_FIT, 9, 0, 0, NV500_LAYOUT_FIT, 100, 100, 9},   // output paper = document paper
        {NV500_LAYOUT_FIT, 13, 0, 0, NV500_LAYOUT_FIT, 86, 86, 13},  // A4 -> B5
        {NV500_LAYOUT_FIT, 8, 0, 0, 0, 100, 100, 9},                  // A3 lies outside the model's range
        {NV500_LAYOUT_FIT | NV500_LAYOUT_ZOOM, 9, 40, 30, NV500_LAYOUT_FIT | NV500_LAYOUT_ZOOM, 50, 50, 9},
        {NV500_LAYOUT_FIT | NV500_LAYOUT_ZOOM, 9, 250, 300, NV500_LAYOUT_FIT | NV500_LAYOUT_ZOOM, 200, 200, 9},
        {NV500_LAYOUT_FIT | NV500_LAYOUT_ZOOM, 9, 150, 250, NV500_LAYOUT_FIT | NV500_LAYOUT_ZOOM, 150, 250, 9},
        {NV500_LAYOUT_FIT, 2, 0, 0, 0, 100, 100, 9},                  // output paper not in the list
        {NV500_LAYOUT_ZOOM, 8, 150, 150, 0, 100, 100, 9},             // zoom without fit
    };
    for (const Case& c : cases) {
        Devmode500 dm = defDevmode(1);
        dm.priv.pvLayoutFlags = c.flags, dm.priv.pvOutputPaper = c.out;
        dm.priv.pvZoomX = c.zx, dm.priv.pvZoomY = c.zy;
        correct(1, dm);
        // Compares only the two low bits of the layout flags.
        EXPECT_EQ(dm.priv.pvLayoutFlags & 3, c.wantFlags) << c.out << " " << c.zx;
        EXPECT_EQ(dm.priv.pvZoomX, c.wantX) << c.out << " " << c.zx;
        EXPECT_EQ(dm.priv.pvZoomY, c.wantY) << c.out << " " << c.zx;
        EXPECT_EQ(dm.priv.pvOutputPaper, c.wantOut);
    }
}

TEST_F(Devmode500Correct, DuplexNupAndBinding)
{
    struct Case {
        int model;
        short orient, duplex;
        WORD nupCode, nupOrder, binding, side;
        bool unit;
        short wantDuplex;
        WORD wantLayout, wantOrder, wantBinding, wantSide;
    } cases[] = {
        // no duplex unit: simplex, DM_DUPLEX and bit 2 cleared; code 2 needs duplex
        {2, 1, 2, 2, 4, 1, 0, false, 1, 0, 4, 1, 0},
        {1, 1, 2, 2, 9, 0, 7, true, 2, NV500_LAYOUT_DUPLEX | NV500_LAYOUT_NUP, 4, 1, 0},
        {1, 2, 2, 2, 4, 1, 0, true, 2, NV500_LAYOUT_DUPLEX | NV500_LAYOUT_NUP, 6, 2, 1},
        {1, 1, 3, 1, 6, 0, 1, true, 3, NV500_LAYOUT_DUPLEX | NV500_LAYOUT_NUP, 4, 0, 1},
        {1, 2, 1, 1, 5, 0, 0, true, 1, NV500_LAYOUT_NUP, 6, 0, 0},
        {1, 1, 1, 3, 5, 0, 0, true, 1, NV500_LAYOUT_NUP, 0, 0, 0},
        {1, 1, 1, 4, 5, 0, 0, true, 1, 0, 5, 0, 0},                  // unknown code clears N-up
    };
    for (const Case& c : cases) {
        Devmode500 dm = defDevmode(c.model);
        dm.pub.dmFields |= DM_DUPLEX | DM_ORIENTATION;
        dm.pub.dmOrientation = c.orient, dm.pub.dmDuplex = c.duplex;
        dm.priv.pvLayoutFlags = NV500_LAYOUT_NUP | NV500_LAYOUT_FRAME | NV500_LAYOUT_DUPLEX;
        dm.priv.pvNupCode = c.nupCode, dm.priv.pvNupOrder = c.nupOrder, dm.priv.pvNupBinding = c.binding;
        dm.priv.pvBindingSide = c.side;
        DeviceProperty500 p = defProperty(c.model);
        // Installs the duplex unit or removes it, depending on the case.
        p.dpOptionFlags = c.unit ? NV500_PROP_DUPLEX : 0;
        correct(c.model, dm, &p);
        EXPECT_EQ(dm.pub.dmDuplex, c.wantDuplex) << c.nupCode << "/" << c.duplex;
        // DM_DUPLEX is left set exactly when the duplex unit is installed.
        EXPECT_EQ((dm.pub.dmFields & DM_DUPLEX) != 0, c.unit);
        EXPECT_EQ(dm.priv.pvLayoutFlags & (NV500_LAYOUT_DUPLEX | NV500_LAYOUT_NUP), c.wantLayout)
            << c.nupCode << "/" << c.duplex;
        EXPECT_EQ(dm.priv.pvNupOrder, c.wantOrder) << c.nupCode << "/" << c.duplex;
        EXPECT_EQ(dm.priv.pvNupBinding, c.wantBinding) << c.nupCode << "/" << c.duplex;
        EXPECT_EQ(dm.priv.pvBindingSide, c.wantSide) << c.nupCode << "/" << c.duplex;
    }
}

TEST_F(Devmode500Correct, ImagePageRenderingSwitchesLayoutStampAndJobModeOff)
{
    Devmode500 dm = defDevmode(1);
    // Graphics mode 0 selects image-page rendering. On model 1 this clears N-up, stamp and
    // centring, and sets the job mode to 0.
    dm.priv.pvGraphicsMode = 0;
    dm.priv.pvLayoutFlags = NV500_LAYOUT_NUP | NV500_LAYOUT_STAMP | NV500_LAYOUT_CENTRE;
    dm.priv.pvJobMode = 1;
    correct(1, dm);
    EXPECT_EQ(dm.priv.pvRenderKind, 0);
    EXPECT_EQ(dm.priv.pvLayoutFlags & (NV500_LAYOUT_NUP | NV500_LAYOUT_STAMP | NV500_LAYOUT_CENTRE), 0);
    EXPECT_EQ(dm.priv.pvJobMode, 0);

    dm = defDevmode(2);   // Delvo-B always renders by journal
    dm.priv.pvGraphicsMode = 0;
    correct(2, dm);
    EXPECT_EQ(dm.priv.pvRenderKind, 2);
}

TEST_F(Devmode500Correct, StampFontAndRanges)
{
    struct Case {
        WORD font;
        bool card;
        const char* text;
        bool on;
    } cases[] = {
        {101, false, "DRAFT", true}, {201, false, "DRAFT", false}, {201, true, "DRAFT", true},
        {101, false, "", false},      {999, true, "DRAFT", false},
    };
    for (const Case& c : cases) {
        Devmode500 dm = defDevmode(1);
        dm.priv.pvLayoutFlags = NV500_LAYOUT_STAMP | NV500_LAYOUT_STAMP_FIRST;
        NVStampMark500& s = dm.priv.pvStamp;
        s.wFontID = c.font;
        std::strcpy(s.szStampString, c.text);
        // Each of these values is out of range and is reset to the default: the colour is above 24
        // bits, the angle is below -180, and the density, location, size and X offset are each one
        // past their limit. The Y offset of -50 is in range and is kept.
        s.crStampColor = 0x1000000, s.wDensity = 101, s.sAngle = -181, s.wLocation = 5, s.wStampSize = 101;
        s.sOffsetX = 51, s.sOffsetY = -50;
        DeviceProperty500 p = defProperty(1);
        if (c.card)
            p.dpCardCountA = 1, p.dpCardIdsA[0] = 401;
        correct(1, dm, &p);
        EXPECT_EQ((dm.priv.pvLayoutFlags & NV500_LAYOUT_STAMP) != 0, c.on) << c.font << c.text;
        if (c.on) {
            const NVStampMark500& d = defDevmode(1).priv.pvStamp;
            EXPECT_EQ(s.crStampColor, d.crStampColor);
            EXPECT_EQ(s.wDensity, d.wDensity);
            EXPECT_EQ(s.sAngle, d.sAngle);
            EXPECT_EQ(s.wLocation, d.wLocation);
            EXPECT_EQ(s.wStampSize, d.wStampSize);
            EXPECT_EQ(s.sOffsetX, d.sOffsetX);
            EXPECT_EQ(s.sOffsetY, -50);
        } else {
            // Switching the stamp off also clears the first-page-only bit.
            EXPECT_EQ(dm.priv.pvLayoutFlags & NV500_LAYOUT_STAMP_FIRST, 0);
        }
    }
}

TEST_F(Devmode500Correct, CollateColourAndResolution)
{
    // Delvo-C: collate follows dmCollate and needs 64 MB.
    for (auto [memory, want] : {std::pair{65536u, true}, std::pair{36864u, false}}) {
        Devmode500 dm = defDevmode(5);
        dm.pub.dmFields |= DM_COLLATE;
        dm.pub.dmCollate = 1;
        DeviceProperty500 p = defProperty(5);
        p.dpMemory = memory;
        correct(5, dm, &p);
        EXPECT_EQ((dm.priv.pvLayoutFlags & NV500_LAYOUT_COLLATE) != 0, want) << memory;
    }
    Devmode500 dm = defDevmode(1);
    // Colour matching 3 sets dmICMMethod to 2 with DM_ICMMETHOD, preset 1 and text mode 4, and
    // zeroes the adjustment values.
    dm.priv.pvColorMatching = 3;
    dm.priv.pvAdjustText.adjust[0] = 30;
    dm.priv.pvAdjustImage.adjust[5] = 7;
    // Only the X resolution is set; the Y resolution and the halftone Y resolution are made to
    // follow it.
    dm.priv.pvResolutionX = 300;
    correct(1, dm);
    EXPECT_EQ(dm.pub.dmICMMethod, 2u);
    EXPECT_NE(dm.pub.dmFields & DM_ICMMETHOD, 0u);
    EXPECT_EQ(dm.priv.pvAdjustPreset, 1);
    EXPECT_EQ(dm.priv.pvAdjustText.mode, 4);
    EXPECT_EQ(dm.priv.pvAdjustImage.adjust[5], 0);   // matching other than 1 zeroes the adjustments
    EXPECT_EQ(dm.priv.pvResolutionX, 300);
    EXPECT_EQ(dm.priv.pvResolutionY, 300);
    EXPECT_EQ(dm.priv.pvHtResolutionY, 300);

    dm = defDevmode(1);
    // An unsupported resolution of 451 becomes 600, and an unknown matching value of 9 becomes 1,
    // which gives dmICMMethod 1.
    dm.priv.pvResolutionX = 451;
    dm.priv.pvColorMatching = 9;
    correct(1, dm);
    EXPECT_EQ(dm.priv.pvResolutionX, 600);
    EXPECT_EQ(dm.priv.pvColorMatching, 1);
    EXPECT_EQ(dm.pub.dmICMMethod, 1u);
}

TEST_F(Devmode500Correct, NoDefaultMeansNoChange)
{
    Devmode500 dm = defDevmode(1);
    // 5000 is above any copies limit, so a change here would show that correction ran.
    dm.pub.dmCopies = 5000;
    NVModelInfo500 m = *model(1);
    m.miModelId = 3;   // no resource 523 of that id
    DeviceProperty500 p = defProperty(1);
    NVCorrectDevmode(res_, &m, &dm, &p, open("W1"), paperList(1), paperTable());
    // Without a defaults record the devmode is returned untouched.
    EXPECT_EQ(dm.pub.dmCopies, 5000);
}

}  // namespace
