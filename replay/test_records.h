// One record of each of the 48 kinds, in the order of a document, with the
// imaging-library call each one must make (as the stand-in records it).
#pragma once
#include <cstdio>
#include <string>
#include <utility>
#include <vector>
#include "writer.h"

namespace replay_test {

using replay::Record;

// Suffix for each call made once a handle exists: " h=" plus up to 8 hex digits fits in 16 bytes.
inline std::string Hx(DWORD h) {
    char b[16];
    snprintf(b, sizeof b, " h=%x", (unsigned)h);
    return b;
}

// Two hex digits per value, low byte only. For example, {0x1b, 'E', '!'} gives "[1b4521]".
inline std::string Bytes(std::initializer_list<int> v) {
    std::string s = "[";
    char b[4];
    for (int x : v) {
        snprintf(b, sizeof b, "%02x", x & 0xFF);
        s += b;
    }
    return s + "]";
}

// Consecutive byte values from `from`, wrapping past 0xFF through the BYTE cast.
inline std::vector<BYTE> Seq(int n, int from) {
    std::vector<BYTE> v;
    for (int i = 0; i < n; ++i) v.push_back((BYTE)(from + i));
    return v;
}

// The hex text of Seq(n, from), so Seq(32, 0x10) pairs with "[101112…2f]".
inline std::string SeqHex(int n, int from) {
    std::string s = "[";
    char b[4];
    for (int i = 0; i < n; ++i) {
        snprintf(b, sizeof b, "%02x", (from + i) & 0xFF);
        s += b;
    }
    return s + "]";
}

// The records and expected calls; `h` is the handle IMMDInit will answer.
inline std::vector<std::pair<Record, std::string>> AllKinds(DWORD h) {
    using namespace replay;
    std::vector<std::pair<Record, std::string>> v;
    auto add = [&](Record r, std::string line) { v.push_back({std::move(r), std::move(line)}); };
    std::string H = Hx(h);
    // The start comes before IMMD_INIT, so no handle exists yet and its line ends "h=0".
    add(Record(IMMD_START_DOC).i32(0x10000).u16(2).u16(3).u16(1).data("\x01\x02\x03\x04\x05\x06", 6),
        "IMMDStartDoc 1 [0102] [030405] h=0");
    // INIT's line carries no handle suffix; its answer becomes `h` for every line after it.
    add(Record(IMMD_INIT).i32(200).i32(100).u16(1).u16(300).u16(7).u16(8), "IMMDInit 200 100 1 300 7 8");
    add(Record(IMMD_NEW_PAGE).u16(9), "IMMDNewPage 9" + H);
    add(Record(IMMD_NEW_PATH), "IMMDNewPath" + H);
    add(Record(IMMD_MOVE_TO).i32(10).i32(-20), "IMMDMoveTo 10 -20" + H);
    // The call receives the raw point bytes first and the count after them.
    add(Record(IMMD_LINES_TO).u16(2).i32(30).i32(40).i32(50).i32(60),
        "IMMDLinesTo " + Bytes({30, 0, 0, 0, 40, 0, 0, 0, 50, 0, 0, 0, 60, 0, 0, 0}) + " 2" + H);
    auto s32 = Seq(32, 0x10), s24 = Seq(24, 0x40), s16 = Seq(16, 0x60);
    add(Record(IMMD_ARC_TO).data(s32.data(), 32), "IMMDArcTo " + SeqHex(32, 0x10) + H);
    add(Record(IMMD_BEZIER3_TO).data(s24.data(), 24), "IMMDBezier3To " + SeqHex(24, 0x40) + H);
    add(Record(IMMD_CLOSE_PATH), "IMMDClosePath" + H);
    add(Record(IMMD_RECT_PATH).i32(20).i32(10).i32(120).i32(60), "IMMDRectPath 20 10 120 60" + H);
    add(Record(IMMD_ROUND_RECT_PATH).i32(1).i32(2).i32(3).i32(4).i32(5).i32(6), "IMMDRoundRectPath 1 2 3 4 5 6" + H);
    add(Record(IMMD_ELLIPSE_PATH).data(s16.data(), 16), "IMMDEllipsePath " + SeqHex(16, 0x60) + H);
    add(Record(IMMD_FAN_PATH).data(s32.data(), 32), "IMMDFanPath " + SeqHex(32, 0x10) + H);
    add(Record(IMMD_BOW_PATH).data(s32.data(), 32), "IMMDBowPath " + SeqHex(32, 0x10) + H);
    // The record holds 70, then the count, then the spans; the call lists the span bytes first,
    // then 70 and the count.
    add(Record(IMMD_SCAN_LINES).i32(70).u16(1).i32(5).i32(9), "IMMDScanLines " + Bytes({5, 0, 0, 0, 9, 0, 0, 0}) + " 70 1" + H);
    add(Record(IMMD_STROKE), "IMMDStroke" + H);
    add(Record(IMMD_FILL).u16(1), "IMMDFill 1" + H);
    add(Record(IMMD_DOT_PAINT).i32(3).i32(4), "IMMDDotPaint 3 4" + H);
    add(Record(IMMD_SET_LINE_WIDTH).i32(3), "IMMDSetLineWidth 3" + H);
    add(Record(IMMD_SET_LINE_DASH).u16(2).i32(6).i32(2), "IMMDSetLineDash " + Bytes({6, 0, 0, 0, 2, 0, 0, 0}) + " 2 0" + H);
    add(Record(IMMD_SET_LINE_CAP).u16(1), "IMMDSetLineCap 1" + H);
    add(Record(IMMD_SET_LINE_JOIN).u16(2), "IMMDSetLineJoin 2" + H);
    add(Record(IMMD_SET_MITER_LIMIT).i32(10), "IMMDSetMiterLimit 10" + H);
    // Four bytes are written, but only the first three reach the call.
    add(Record(IMMD_SET_COLOR).u8(0x11).u8(0x22).u8(0x33).u8(0x99), "IMMDSetColor " + Bytes({0x11, 0x22, 0x33}) + H);
    // Kind 3 with 2 rows of 2 bytes each carries 4 pattern bytes, which show as {16 2 2 1
    // [12345678]}.
    add(Record(IMMD_SET_SCREEN).u16(3).u16(2).u16(4).u8(0x12).u8(0x34).u8(0x56).u8(0x78),
        "IMMDSetScreen {16 2 2 1 [12345678]}" + H);
    add(Record(IMMD_SET_COLOR_CORRECTION).data(s32.data(), 32), "IMMDSetColorCorrection " + SeqHex(32, 0x10) + H);
    // The trailing 0xFFFF is read but does not appear in the call.
    add(Record(IMMD_SET_MATRIX).data(s24.data(), 24).u16(0xFFFF), "IMMDSetMatrix " + SeqHex(24, 0x40) + H);
    add(Record(IMMD_PUSH_GSTATE), "IMMDPushGState" + H);
    add(Record(IMMD_POP_GSTATE), "IMMDPopGState" + H);
    add(Record(IMMD_SEALED_PATH), "IMMDSealedPath" + H);
    add(Record(IMMD_CLIP).u16(1), "IMMDClip 1" + H);
    add(Record(IMMD_CLEAR_CLIP), "IMMDClearClip" + H);
    // The u16 before the data is its byte length, here 4 inline bytes; a length of 0 is followed
    // by a temp-file name instead.
    add(Record(IMMD_PUT_IMAGE).i32(10).i32(20).i32(16).i32(2).i32(16).i32(2).u16(2).u8(1).u8(0).u16(4)
            .u8(0xFF).u8(0x00).u8(0x0F).u8(0xF0),
        "IMMDPutImage {16 2 2 1 [ff000ff0]} 10 20 16 2" + H);
    add(Record(IMMD_PUT_IMAGE_MASK).i32(1).i32(2).i32(8).i32(1).i32(8).i32(1).u16(1).u16(1).u8(0xAA),
        "IMMDPutImageMask {8 1 1 1 [aa]} 1 2 8 1 1" + H);
    add(Record(IMMD_SET_IMAGE_CACHE_INFO).u16(4), "IMMDSetImageCacheInfo 4" + H);
    // The record names slot 1, but the call shows 0.
    add(Record(IMMD_SET_IMAGE_CACHE).u16(1).u16(8).u16(2).u16(3).u8(7).u8(8).u8(9),
        "IMMDSetImageCache 0 8 2 3 " + Bytes({7, 8, 9}) + H);
    // Slot 1 was filled by the record above, and the call passes the value that slot holds, 28673.
    add(Record(IMMD_PUT_IMAGE_CACHE).u16(1).i32(100).i32(50), "IMMDPutImageCache 100 50 28673" + H);
    add(Record(IMMD_CLEAR_IMAGE_CACHE).u16(1), "IMMDClearImageCache 28673" + H);
    add(Record(IMMD_SET_LOGICAL_FUNC).u16(0xCC), "IMMDSetLogicalFunc 204" + H);
    add(Record(IMMD_SET_LOGICAL_FUNC_STROKE).u16(0x66), "IMMDSetLogicalFuncStroke 102" + H);
    add(Record(IMMD_NEXT_BAND).u16(3), "IMMDNextBand 3" + H);
    add(Record(IMMD_PASS_THROUGH).u16(3).data("\x1b" "E!", 3), "IMMDPassThrough 3 " + Bytes({0x1b, 'E', '!'}) + H);
    add(Record(IMMD_PUT_PDL_BLOCK).data(s16.data(), 16).u16(2).u8(0xAB).u8(0xCD),
        "IMMDPutPDLBlock 2 " + Bytes({0xAB, 0xCD}) + " " + SeqHex(16, 0x60) + H);
    add(Record(IMMD_CLOSE_PAGE), "IMMDClosePage" + H);
    add(Record(IMMD_DISPOSE_PAGE), "IMMDDisposePage" + H);
    add(Record(IMMD_ABORT_DOC), "IMMDAbortDoc" + H);
    add(Record(IMMD_END), "IMMDEnd" + H);
    add(Record(IMMD_END_DOC), "IMMDEndDoc" + H);
    // 48 pairs, in the order of a document; EveryKindCallsTheLibrary checks the count.
    return v;
}

}  // namespace replay_test
