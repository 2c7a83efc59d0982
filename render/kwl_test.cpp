/*
 * Drives each KWL and GS writer into a BlockRecorder channel and compares the recorded text, or
 * its decoded blocks, with the bytes each case expects. Each case builds a fresh Frame, so neither
 * recorder output nor the wKwlState bit carries over between rows. The table-driven tests name a
 * failing row by its code, binding or position.
 */
#include <gtest/gtest.h>
#include "decode.h"
#include "kwl.h"
#include "layout.h"
#include "test_support.h"

namespace {

struct Frame {
    BlockRecorder r;
    PRINTERSTATUS ps{};
    NVLAYOUT lo{};
    // Starts as a portrait, single-copy job with a zero layout, so there is no duplex, N-up or
    // stapling unless a case sets it.
    Frame() {
        r.StartJob();
        ps.wOrientation = 1;
        ps.wCopies = 1;
    }
    std::string Out() { return r.Text(); }
};

// Codes 15 and 38 have no piece, and codes 0 and 49 are out of range, so all four record nothing.
TEST(Kwl, CodesWriteTheirPieces) {
    struct {
        int code;
        ULONG_PTR arg;
        const char* out;
    } cases[] = {{1, 0, "\x1b\x01"},
                 {2, 0, "@KWL "},
                 {9, reinterpret_cast<ULONG_PTR>("WindowsNT"), "ID=WindowsNT"},
                 {11, reinterpret_cast<ULONG_PTR>("T1"), " PU=T1"},
                 {12, reinterpret_cast<ULONG_PTR>("A4"), " PS=A4"},
                 {15, 0, ""},
                 {31, 3, " DL=3"},
                 {38, 0, ""},
                 {41, 12, " FO=ON FN=12"},
                 {45, 5, " QT=5"},
                 {48, 600, " RS=600"},
                 {0, 0, ""},
                 {49, 0, ""}};
    for (auto& c : cases) {
        Frame f;
        NVSendKWL(&f.r.ch, c.code, c.arg);
        EXPECT_EQ(f.Out(), c.out) << c.code;
    }
}

TEST(Kwl, MailboxCodeSendsTheBinRangeAndTemplate) {
    Frame f;
    f.ps.wMultibin1 = 1;
    f.ps.wMultibin0 = 10;
    f.ps.dwMailboxMask = 0x3FF;
    f.ps.dwMailbox = 0x5;
    NVSendKWL(&f.r.ch, 36, reinterpret_cast<ULONG_PTR>(&f.ps));
    EXPECT_EQ(f.Out(), "<UMD 200/204><UMD 200/205><UMD 200/201><UMD 200/202><UMD 200/206>");
    // The template block is checked to end with the NUL that is sent with it.
    const std::string& last = f.r.blocks[f.r.blocks.size() - 2];
    EXPECT_EQ(last.substr(9), std::string(" OU=M%d") + '\0');
}

TEST(Kwl, OffsetKeysInWholeOrTenthMillimetres) {
    struct {
        WORD step;
        SHORT top, left;
        const char* out;
    } cases[] = {{10, 25, 30, " DX=OFF TO=2 LO=3"}, {5, 25, -15, " DX=OFF TO=2.5 LO=-1.5"}, {5, -3, 0, " DX=OFF TO=-0.3 LO=0.0"}};
    for (auto& c : cases) {
        Frame f;
        // Only the step differs between rows. A step of 10 keeps all the values multiples of 10
        // and gives whole units (25 to 2), while 5 forces tenths, so -3 prints as -0.3.
        WORD table[12] = {0, 100, c.step, 0, 100, c.step, 0, 50, 10, 0, 60, 10};
        std::copy(table, table + 12, f.ps.wModelTable);
        f.ps.wPanelValues[0] = static_cast<WORD>(c.top);
        f.ps.wPanelValues[1] = static_cast<WORD>(c.left);
        NVSendKWLOffset(&f.lo, &f.ps, &f.r.ch);
        EXPECT_EQ(f.Out(), c.out);
    }
}

TEST(Kwl, DuplexOffsetsAddTheBindingMargins) {
    struct {
        WORD binding;
        WORD orientation;
        const char* out;
    } cases[] = {
        {0, 1, " DX=ON BD=LE LO=6 LB=-6 TO=1 TB=1"},  // left binding: margins on the left offsets, capped at 60
        {1, 1, " DX=ON BD=SE TO=5 TB=-5 LO=2 LB=2"},  // top binding: capped at 50
        {2, 2, " DX=ON BD=SE LO=-3 LB=6 TO=1 TB=1"},
    };
    for (auto& c : cases) {
        Frame f;
        WORD table[12] = {0, 100, 10, 0, 100, 10, 0, 50, 10, 0, 60, 10};
        std::copy(table, table + 12, f.ps.wModelTable);
        f.ps.wOrientation = c.orientation;
        f.ps.wPanelValues[0] = 10;
        f.ps.wPanelValues[1] = 20;
        f.lo.flLayout = NV_LO_DUPLEX;
        f.lo.wLayout[NV_WL_DUPLEXBINDING] = c.binding;
        // bx 50 and by 90 overshoot both caps. For binding 2 in landscape, left 20 - 50 gives
        // LO=-3, and 20 + 90 = 110 is capped to 60, giving LB=6.
        f.lo.wLayout[NV_WL_BINDX] = 50;
        f.lo.wLayout[NV_WL_BINDY] = 90;
        NVSendKWLOffset(&f.lo, &f.ps, &f.r.ch);
        EXPECT_EQ(f.Out(), c.out) << c.binding;
    }
}

TEST(Kwl, StapleKeysAndTheirBindingEdge) {
    struct {
        WORD pos;
        const char* out;
        WORD state;
    } cases[] = {{0, " FI=SP SO=LE", 0}, {1, " FI=BI BD=SE", 1}, {2, " FI=SP SO=RI", 0},
                 {3, " FI=BI SO=LE BD=LE", 1}, {4, " FI=BI SO=RI BD=LE", 1}, {5, "", 0}};
    for (auto& c : cases) {
        Frame f;
        f.lo.flLayout = NV_LO_STAPLER | NV_LO_STAPLE;
        f.lo.wLayout[NV_WL_STAPLE] = c.pos;
        // Positions 1, 3 and 4 set state bit 0 because they write a binding edge. Position 5
        // writes nothing and leaves the bit clear.
        NVSendKWLStaple(&f.lo, &f.ps, &f.r.ch);
        EXPECT_EQ(f.Out(), c.out) << c.pos;
        EXPECT_EQ(f.ps.wKwlState & 1, c.state) << c.pos;
    }
    Frame off;
    off.lo.flLayout = NV_LO_STAPLER;
    NVSendKWLStaple(&off.lo, &off.ps, &off.r.ch);
    // A stapler with stapling off still writes FI=NN; with no stapler nothing is written.
    EXPECT_EQ(off.Out(), " FI=NN");
    Frame none;
    NVSendKWLStaple(&none.lo, &none.ps, &none.r.ch);
    EXPECT_EQ(none.Out(), "");
}

TEST(Kwl, PagePhases) {
    Frame f;
    f.lo.flLayout = NV_LO_DUPLEX | NV_LO_DUPLEXBOOK;
    f.ps.ptPrintOffset = {96, 80};
    f.ps.wCopies = 3;
    // Phases 0, 3 and 6 record nothing. With no N-up, the origin is the print offset, the page
    // ends its sheet, and output unit 0 keeps all three copies.
    for (int phase = 0; phase <= 6; phase++) NVSendGSCommand(&f.lo, &f.ps, &f.r.ch, phase);
    std::vector<std::string> want = {"GS 2 dpsE", "GS 0 poE", "GS 96;80 loE", "GS 3 coO", "FF", "UMD 11/0"};
    EXPECT_EQ(f.r.Decoded(), want);
}

TEST(Kwl, TermJobFormOffLine) {
    Frame f;
    f.lo.flLayout = NV_LO_FORM_RESIDENT | NV_LO_FORM_KWL;
    NVSendKWLTermJob(&f.lo, &f.r.ch);
    // With both form flags set, the full form-off line is written, header pieces included.
    EXPECT_EQ(f.Out(), "\x1b\x01@KWL SET FO=OFF");
}

}  // namespace
