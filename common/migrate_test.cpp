/*
 * Tests moving old devmodes and stored device properties into the current layouts. Each test
 * builds the old data in a byte buffer at fixed offsets and fills the working devmode or output
 * record with 0xEE, so any field left unwritten still shows that fill. It then runs
 * NVMergeOldDevmode or NVMergeOldProperty and checks which fields moved. kLayouts gives the
 * offsets for each old layout. IntoTheNT40Layout changes the global generation through
 * NVSetGeneration and sets it back, because the other tests rely on the NT 3.51 generation.
 */
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include <vector>
#include "migrate.h"

namespace {

// Buffer with offset helpers: u16/u32 with a value write at an offset and without one read, and
// str/wstr copy a string with its terminator. All of them go through memcpy, so any offset works
// whatever its alignment.
struct Bytes {
    std::vector<BYTE> b;
    explicit Bytes(size_t n, BYTE fill = 0) : b(n, fill) {}
    void u16(size_t off, WORD v) { std::memcpy(&b[off], &v, 2); }
    void u32(size_t off, DWORD v) { std::memcpy(&b[off], &v, 4); }
    WORD u16(size_t off) const { WORD v; std::memcpy(&v, &b[off], 2); return v; }
    DWORD u32(size_t off) const { DWORD v; std::memcpy(&v, &b[off], 4); return v; }
    void str(size_t off, const char* s) { std::memcpy(&b[off], s, std::strlen(s) + 1); }
    void wstr(size_t off, const char16_t* s) { std::memcpy(&b[off], s, (std::char_traits<char16_t>::length(s) + 1) * 2); }
    std::string strAt(size_t off) const { return std::string((const char*)&b[off]); }
    std::u16string wstrAt(size_t off) const {
        std::u16string r;
        // Builds the string one two-byte unit at a time and stops at the first zero unit.
        for (size_t i = off; u16(i); i += 2) r += (char16_t)u16(i);
        return r;
    }
    DEVMODEW* dm() { return (DEVMODEW*)b.data(); }
};

// An old devmode of the given version: the 188-byte public part and a
// private part of `extra` bytes.
Bytes oldDevmode(WORD version, WORD extra = 1128) {
    // The 64 bytes after dmSize + dmDriverExtra are zero slack, and tests that need the devmode to
    // end exactly there resize them away. With the default extra, 188 + 1128 = 1316 bytes, the
    // same size as working().
    Bytes o(188 + extra + 64);
    o.wstr(0, u"Old Printer");
    o.u16(64, 0x320);
    o.u16(66, version);
    o.u16(68, 188);
    o.u16(70, extra);
    o.u16(76, 2);     // dmOrientation
    o.u16(78, 11);    // dmPaperSize
    return o;
}

// The working devmode before the merge: every private byte 0xEE.
Bytes working() {
    // 1316 = 188 public + 1128 private bytes. Only dmSize and dmDriverExtra are set, so a field
    // still reading 0xEE after a merge was not written.
    Bytes w(1316, 0xEE);
    w.u16(68, 188);
    w.u16(70, 1128);
    return w;
}

// Where each moved field stood in an old layout (devmode byte offsets), as
// the move tables give them; 0 = not moved.
struct Layout {
    std::vector<WORD> versions;
    WORD printFlags, zoomPaperName, overlayFile, stampMark, ownMark, layoutBlock, outputTray;
    WORD binNumber, mailboxMask, shiftPrint, acc, resolutionCode, pathEncoding, zoomCustomUnit;
    bool oldLayoutBlock;   // the 22-byte block of the versions before 0x600
    bool movesLayout;
};

// Each row holds the versions sharing a layout, then offsets in Layout's field order. 1541 differs
// from 1536-1540 only in movesLayout. 1546 swaps the bin number for a mailbox mask at 1268, which
// pushes ShiftPrint and AccChangePathParm four bytes on, and 1556 adds ResolutionCode at 1272,
// which pushes them four more.
const Layout kLayouts[] = {
    {{1310}, 200, 250, 330, 606, 1152, 1224, 1254, 1256, 0, 1260, 0, 0, 0, 0, true, true},
    {{1320, 1330, 1331, 1332, 1333, 1335}, 200, 250, 330, 606, 1152, 1224, 1256, 1258, 0, 1260, 1264, 0, 1254, 0,
     true, true},
    {{1536, 1537, 1538, 1539, 1540}, 208, 258, 338, 614, 1160, 1232, 1264, 1266, 0, 1268, 1272, 0, 1262, 200,
     false, true},
    {{1541}, 208, 258, 338, 614, 1160, 1232, 1264, 1266, 0, 1268, 1272, 0, 1262, 200, false, false},
    {{1546}, 208, 258, 338, 614, 1160, 1232, 1264, 0, 1268, 1272, 1276, 0, 1262, 200, false, true},
    {{1556}, 208, 258, 338, 614, 1160, 1232, 1264, 0, 1268, 1276, 1280, 1272, 1262, 200, false, true},
};

// For each version, writes a known value at each listed offset and checks that it lands in the
// named NVPrivate field, while fields at offset 0 keep 0xEE. The header ends with version 1597,
// spec 0x320 and the working sizes 188 and 1128.
TEST(MergeOldDevmode, EveryTableVersionMovesItsFields) {
    for (const Layout& l : kLayouts) {
        for (WORD v : l.versions) {
            SCOPED_TRACE(v);
            Bytes o = oldDevmode(v);
            o.u16(188, 0x00C1);
            o.u16(l.printFlags, 0x0006);
            o.wstr(l.zoomPaperName, u"A3 297 x 420 mm");
            o.str(l.overlayFile, "C:\\FORMS\\F1.OVC");
            o.u16(l.stampMark + 2, 1);
            o.str(l.stampMark + 6, "Draft");
            o.u32(l.ownMark, NV_OWN_MARK);
            o.u16(l.outputTray, 4);
            // Bin number 3 becomes the mask 1 << (3 - 1) = 4, as MailboxBin expects below. Layouts
            // without a bin number carry the mask 0x50 as it is.
            if (l.binNumber) o.u16(l.binNumber, 3);
            if (l.mailboxMask) o.u32(l.mailboxMask, 0x50);
            o.u32(l.shiftPrint, 1);
            if (l.acc) o.u32(l.acc, 0x77);
            if (l.resolutionCode) o.u16(l.resolutionCode, (WORD)-3);
            if (l.pathEncoding) o.u16(l.pathEncoding, 2);
            if (l.zoomCustomUnit) o.u32(l.zoomCustomUnit, 0);
            // Layout block: LayoutFlags 8, NupKind 3 (old form: at 16).
            o.u16(l.layoutBlock, 8);
            // NupKind sits at +16 in the 22-byte old block and at +18 in the 24-byte block.
            o.u16(l.layoutBlock + (l.oldLayoutBlock ? 16 : 18), 3);

            Bytes w = working();
            EXPECT_EQ(NVMergeOldDevmode(w.dm(), o.dm()), TRUE);
            const NVPrivate* p = NVPriv(w.dm());
            EXPECT_EQ(w.dm()->dmDriverVersion, 1597);
            EXPECT_EQ(w.dm()->dmSpecVersion, 0x320);
            EXPECT_EQ(w.dm()->dmSize, 188);
            EXPECT_EQ(w.dm()->dmDriverExtra, 1128);
            EXPECT_EQ(w.dm()->dmPaperSize, 11);
            EXPECT_EQ(std::u16string((const char16_t*)w.dm()->dmDeviceName), u"Old Printer");
            EXPECT_EQ(p->OptionFlags, 0x00C1);
            EXPECT_EQ(p->PrintFlags, 0x0006);
            // The zoom paper name is read back at offset 258, its place in the 1536-and-later
            // rows.
            EXPECT_EQ(w.wstrAt(258), u"A3 297 x 420 mm");
            EXPECT_EQ(std::string(p->OverlayFile), "C:\\FORMS\\F1.OVC");
            EXPECT_EQ(p->StampMark.Kind, 1);
            EXPECT_EQ(std::string(p->StampMark.Text), "Draft");
            EXPECT_EQ(p->OwnMark, NV_OWN_MARK);
            EXPECT_EQ(p->OutputTray, 4);
            EXPECT_EQ(p->MailboxBin, l.binNumber ? 4u : 0x50u);
            EXPECT_EQ(p->ShiftPrint, 1u);
            EXPECT_EQ(p->AccChangePathParm, l.acc ? 0x77u : 0xEEEEEEEEu);
            EXPECT_EQ(p->ResolutionCode, l.resolutionCode ? -3 : (SHORT)0xEEEE);
            EXPECT_EQ(p->PathEncoding, l.pathEncoding ? 2 : 0xEEEE);
            EXPECT_EQ(p->ZoomCustomUnit, l.zoomCustomUnit ? 0u : 0xEEEEEEEEu);
            EXPECT_EQ(p->LayoutFlags, l.movesLayout ? 8 : 0xEEEE);
            EXPECT_EQ(p->NupKind, l.movesLayout ? 3 : 0xEEEE);
            // StaplePosition is never taken from the old form of the block.
            if (l.oldLayoutBlock) {
                EXPECT_EQ(p->StaplePosition, 0xEEEE);
            }
        }
    }
}

// These versions share the current private layout, so bytes 188..1315 are copied unchanged. The
// pattern i*7 cut to a byte makes a shifted copy mismatch: offset 188 gives 0x24 and 189 gives
// 0x2B.
TEST(MergeOldDevmode, WholeCopyVersionsTakeEveryByte) {
    for (WORD v : {1566, 1576, 1577, 1578, 1579, 1586, 1596, 1597}) {
        SCOPED_TRACE(v);
        Bytes o = oldDevmode(v);
        for (size_t i = 188; i < 1316; ++i) o.b[i] = (BYTE)(i * 7);
        Bytes w = working();
        NVMergeOldDevmode(w.dm(), o.dm());
        EXPECT_TRUE(std::equal(w.b.begin() + 188, w.b.begin() + 1316, o.b.begin() + 188));
        EXPECT_EQ(w.dm()->dmDriverVersion, 1597);
    }
}

// The merge returns TRUE yet leaves every byte, header included, unchanged. 829 (0x33D) is
// unlisted in this generation, though the NT 4.0 generation stamps that version in
// IntoTheNT40Layout.
TEST(MergeOldDevmode, UnlistedVersionsChangeNothing) {
    for (WORD v : {1334, 1570, 1300, 1598, 829}) {
        Bytes o = oldDevmode(v);
        Bytes w = working();
        const Bytes before = w;
        EXPECT_EQ(NVMergeOldDevmode(w.dm(), o.dm()), TRUE);
        EXPECT_EQ(w.b, before.b) << v;
    }
}

// 188 + 976 = 1164 bytes, so the own mark at 1160..1163 is the last field held. OutputTray and
// ShiftPrint lie beyond it and must keep 0xEE.
TEST(MergeOldDevmode, ReadsNoByteBeyondTheOldDevmode) {
    // A version-1597 devmode whose private part ends just after the mark:
    // the fields it does not hold keep the working values.
    Bytes o = oldDevmode(1597, 976);
    o.b.resize(188 + 976);
    o.u32(1160, NV_OWN_MARK);
    o.u16(188, 0x0041);
    Bytes w = working();
    NVMergeOldDevmode(w.dm(), o.dm());
    const NVPrivate* p = NVPriv(w.dm());
    EXPECT_EQ(p->OptionFlags, 0x0041);
    EXPECT_EQ(p->OwnMark, NV_OWN_MARK);
    EXPECT_EQ(p->OutputTray, 0xEEEE);
    EXPECT_EQ(p->ShiftPrint, 0xEEEEEEEEu);

    // A version-1556 devmode cut inside its tail: ShiftPrint at 1276 is
    // there, AccChangePathParm at 1280 is not.
    Bytes o2 = oldDevmode(1556, 1092);
    o2.b.resize(188 + 1092);
    o2.u32(1276, 1);
    o2.u16(1264, 2);
    Bytes w2 = working();
    NVMergeOldDevmode(w2.dm(), o2.dm());
    EXPECT_EQ(NVPriv(w2.dm())->OutputTray, 2);
    EXPECT_EQ(NVPriv(w2.dm())->ShiftPrint, 1u);
    EXPECT_EQ(NVPriv(w2.dm())->AccChangePathParm, 0xEEEEEEEEu);

    // A string running into the end of the old devmode is cut and terminated.
    Bytes o3 = oldDevmode(1546, 338 + 5 - 188);
    o3.b.resize(338 + 5);
    std::memcpy(&o3.b[338], "ABCDE", 5);
    Bytes w3 = working();
    NVMergeOldDevmode(w3.dm(), o3.dm());
    EXPECT_EQ(std::string(NVPriv(w3.dm())->OverlayFile), "ABCDE");
}

TEST(MergeOldDevmode, BinNumbersBecomeMasks) {
    // Number n maps to 1 << (n - 1): 1 gives 1, 3 gives 4 and 32 gives 0x80000000. 0 and numbers
    // above 32, such as 40, give no bit.
    const struct { WORD n; DWORD mask; } cases[] = {{0, 0}, {1, 1}, {3, 4}, {32, 0x80000000u}, {40, 0}};
    for (auto c : cases) {
        Bytes o = oldDevmode(1320);
        o.u16(1258, c.n);
        Bytes w = working();
        NVMergeOldDevmode(w.dm(), o.dm());
        EXPECT_EQ(NVPriv(w.dm())->MailboxBin, c.mask) << c.n;
    }
}

TEST(MergeOldDevmode, IntoTheNT40Layout) {
    // The generation is global state, so it is restored right after the merge, before the checks.
    NVSetGeneration(kNVGenNT40);
    Bytes o = oldDevmode(1556);
    o.u16(1264, 5);  // OutputTray
    // 1348 bytes hold the 220-byte public part that dmSize reports below plus the private part.
    Bytes w(1348, 0xEE);
    NVMergeOldDevmode(w.dm(), o.dm());
    NVSetGeneration(kNVGenNT351);
    EXPECT_EQ(w.dm()->dmSize, 220);
    EXPECT_EQ(w.dm()->dmDriverVersion, 0x33D);
    EXPECT_EQ(NVPriv(w.dm())->OutputTray, 5);
}

// Each listed version, including 829, which the devmode merge leaves alone here, is taken whole:
// out's first 896 bytes equal the stored value byte for byte.
TEST(MergeOldProperty, ListedVersionsAreTaken) {
    for (WORD v : {829, 1310, 1320, 1330, 1331, 1332, 1333, 1335, 1536, 1537, 1538, 1539, 1540, 1541, 1546, 1556,
                   1566, 1576, 1577, 1597}) {
        Bytes stored(896, 0x11);
        stored.u16(0, v);
        NVDeviceProperty out;
        std::memset(&out, 0xEE, sizeof out);
        EXPECT_EQ(NVMergeOldProperty(&out, stored.b.data(), 896), TRUE) << v;
        EXPECT_EQ(std::memcmp(&out, stored.b.data(), 896), 0) << v;
    }
}

// The refused versions include 1578, 1579, 1586 and 1596, which the devmode merge copies whole,
// while 1577 and 1597 are taken. A refusal leaves out's 0xEE fill in place.
TEST(MergeOldProperty, OtherVersionsAreRefusedAndLeaveTheRecord) {
    for (WORD v : {1578, 1579, 1586, 1596, 1334, 1598, 522, 0}) {
        Bytes stored(896, 0x11);
        stored.u16(0, v);
        NVDeviceProperty out;
        std::memset(&out, 0xEE, sizeof out);
        EXPECT_EQ(NVMergeOldProperty(&out, stored.b.data(), 896), FALSE) << v;
        EXPECT_EQ(out.Version, 0xEEEE) << v;
        EXPECT_EQ(out.Flags, 0xEEEE) << v;
    }
}

// From 100 stored bytes, out gets bytes 0..99 and then zeros through 895. A one-byte value cannot
// hold the two-byte version and is refused.
TEST(MergeOldProperty, ShortStoredValueFillsTheRestWithZeros) {
    Bytes stored(100, 0x22);
    stored.u16(0, 1597);
    NVDeviceProperty out;
    std::memset(&out, 0xEE, sizeof out);
    EXPECT_EQ(NVMergeOldProperty(&out, stored.b.data(), 100), TRUE);
    const BYTE* p = (const BYTE*)&out;
    EXPECT_EQ(p[99], 0x22);
    EXPECT_EQ(p[100], 0);
    EXPECT_EQ(p[895], 0);
    EXPECT_EQ(NVMergeOldProperty(&out, stored.b.data(), 1), FALSE);
}

}  // namespace
