#include "migrate.h"
#include <algorithm>
#include <cstring>

namespace {

// The old devmode as bytes with the count its header promises.
struct OldBytes {
    const BYTE* p;
    DWORD size;

    explicit OldBytes(const DEVMODEW* dm)
        : p((const BYTE*)dm), size((DWORD)dm->dmSize + dm->dmDriverExtra) {}
    bool has(DWORD off, DWORD n) const { return off + n <= size; }
};

// The old layouts that the move table tells apart.
enum Layout { L230, L240, L300, L310, L320, LAYOUTS };

enum Kind : BYTE { Bytes, AnsiString, WideString, BinNumber };

// One row of the move table: where a field of the current layout (devmode
// byte offset) stood in each old layout; 0 when it is not moved.
struct Move {
    WORD to;
    WORD size;
    Kind kind;
    WORD from[LAYOUTS];
};

// Old devmodes of every listed layout have the 188-byte public part.
const Move kMoves[] = {
    {188, 2, Bytes, {188, 188, 188, 188, 188}},    // OptionFlags
    {190, 2, Bytes, {190, 190, 190, 190, 190}},    // ZoomFlags
    {192, 4, Bytes, {192, 192, 192, 192, 192}},    // CustomUnit
    {196, 2, Bytes, {196, 196, 196, 196, 196}},    // CustomWidth
    {198, 2, Bytes, {198, 198, 198, 198, 198}},    // CustomLength
    {200, 4, Bytes, {0, 0, 200, 200, 200}},        // ZoomCustomUnit
    {204, 2, Bytes, {0, 0, 204, 204, 204}},        // ZoomCustomWidth
    {206, 2, Bytes, {0, 0, 206, 206, 206}},        // ZoomCustomLength
    {208, 2, Bytes, {200, 200, 208, 208, 208}},    // PrintFlags
    {210, 2, Bytes, {202, 202, 210, 210, 210}},    // OffsetTop
    {212, 2, Bytes, {204, 204, 212, 212, 212}},    // OffsetLeft
    {214, 2, Bytes, {206, 206, 214, 214, 214}},    // MediaType
    {216, 2, Bytes, {208, 208, 216, 216, 216}},    // PrintDensity
    {218, 2, Bytes, {210, 210, 218, 218, 218}},    // FontSubs
    {220, 24, Bytes, {212, 212, 220, 220, 220}},   // ColorAdjust
    {244, 2, Bytes, {236, 236, 244, 244, 244}},    // HalftoneScreen
    {246, 2, Bytes, {238, 238, 246, 246, 246}},    // HalftoneDensity
    {248, 4, Bytes, {240, 240, 248, 248, 248}},    // ZoomPercent
    {252, 4, Bytes, {244, 244, 252, 252, 252}},    // ZoomPercentY
    {256, 2, Bytes, {248, 248, 256, 256, 256}},    // ZoomPaper
    {258, 66, WideString, {250, 250, 258, 258, 258}},   // ZoomPaperName
    {324, 4, Bytes, {316, 316, 324, 324, 324}},    // OverlayOn
    {328, 4, Bytes, {320, 320, 328, 328, 328}},    // OverlayForm
    {332, 2, Bytes, {324, 324, 332, 332, 332}},    // OverlayKind
    {334, 2, Bytes, {326, 326, 334, 334, 334}},    // OverlayCreate
    {336, 2, Bytes, {328, 328, 336, 336, 336}},    // FuncLevel
    {338, 262, AnsiString, {330, 330, 338, 338, 338}},  // OverlayFile
    {600, 4, Bytes, {592, 592, 600, 600, 600}},    // OverlayFileSize
    {604, 2, Bytes, {596, 596, 604, 604, 604}},    // OverlayNumber
    {606, 2, Bytes, {598, 598, 606, 606, 606}},    // FormLayer
    {608, 2, Bytes, {600, 600, 608, 608, 608}},    // reserved
    {610, 2, Bytes, {602, 602, 610, 610, 610}},    // FormResolution
    {612, 2, Bytes, {604, 604, 612, 612, 612}},    // StampFlags
    {614, 286, Bytes, {606, 606, 614, 614, 614}},  // StampMark
    {900, 260, AnsiString, {892, 892, 900, 900, 900}},  // StampBitmapFile
    {1160, 4, Bytes, {1152, 1152, 1160, 1160, 1160}},   // OwnMark
    {1164, 64, WideString, {1156, 1156, 1164, 1164, 1164}},  // ModelName
    {1228, 2, Bytes, {1220, 1220, 1228, 1228, 1228}},   // ZoomCentre
    {1230, 2, Bytes, {1222, 1222, 1230, 1230, 1230}},   // ZoomAccepted
    {1256, 2, Bytes, {1248, 1248, 1256, 1256, 1256}},   // Collate
    {1258, 2, Bytes, {1250, 1250, 1258, 1258, 1258}},   // FeedFlags
    {1260, 2, Bytes, {1252, 1252, 1260, 1260, 1260}},   // PaperType
    {1262, 2, Bytes, {0, 1254, 1262, 1262, 1262}},      // PathEncoding
    {1264, 2, Bytes, {1254, 1256, 1264, 1264, 1264}},   // OutputTray
    {1268, 4, BinNumber, {1256, 1258, 1266, 0, 0}},     // MailboxBin from a bin number
    {1268, 4, Bytes, {0, 0, 0, 1268, 1268}},            // MailboxBin as a mask
    {1272, 2, Bytes, {0, 0, 0, 0, 1272}},               // ResolutionCode
    {1276, 4, Bytes, {1260, 1260, 1268, 1272, 1276}},   // ShiftPrint
    {1280, 4, Bytes, {0, 1264, 1272, 1276, 1280}},      // AccChangePathParm
};

// Where the layout block stood in each old layout.
const WORD kLayoutBlockFrom[LAYOUTS] = {1224, 1224, 1232, 1232, 1232};

const DWORD kPublic351 = 188;
const DWORD kTotal351 = 1316;

// Copies a string of at most `size` bytes up to its terminator from the old
// devmode, stopping where the old devmode ends; the field is left
// terminated and the bytes behind the terminator keep their values.
template <typename Ch>
void moveString(BYTE* to, DWORD size, const OldBytes& old, DWORD from) {
    if (!old.has(from, sizeof(Ch)))
        return;
    const DWORD n = size / sizeof(Ch);
    for (DWORD i = 0; i < n; ++i) {
        Ch c = 0;
        if (i + 1 < n && old.has(from + i * sizeof(Ch), sizeof(Ch)))
            std::memcpy(&c, old.p + from + i * sizeof(Ch), sizeof(Ch));
        std::memcpy(to + i * sizeof(Ch), &c, sizeof(Ch));
        if (c == 0)
            break;
    }
}

// Moves one field of `size` bytes of the given kind from the old devmode;
// what the old devmode does not hold keeps the working value.
void moveField(BYTE* to, DWORD size, Kind kind, const OldBytes& src, DWORD from) {
    switch (kind) {
    case Bytes:
        if (src.has(from, size))
            std::memcpy(to, src.p + from, size);
        break;
    case AnsiString:
        moveString<char>(to, size, src, from);
        break;
    case WideString:
        moveString<char16_t>(to, size, src, from);
        break;
    case BinNumber:
        if (src.has(from, 2)) {
            WORD n;
            std::memcpy(&n, src.p + from, 2);
            // Bin n becomes bit n - 1; numbers beyond the mask's width
            // name no bin.
            DWORD mask = (n >= 1 && n <= 32) ? (1u << (n - 1)) : 0;
            std::memcpy(to, &mask, 4);
        }
        break;
    }
}

// Old devmodes of the NT 4.0 line (versions below 4.00) carry the layouts
// of the NT 3.51 line's versions 3.00 higher, behind their own public part.
bool isNT40Line(WORD version) { return NVGen().specVersion == 0x401 && version < 0x400; }

void mergeLayout(DEVMODEW* work, const DEVMODEW* old, Layout layout) {
    const OldBytes src(old);
    // The table names devmode bytes of the 188-byte public part; the working
    // devmode's private part stands behind the generation's public part, and
    // an NT 4.0-line devmode's behind its own.
    BYTE* dst = (BYTE*)work + NVGen().dmSize - kPublic351;
    const bool nt40 = isNT40Line(old->dmDriverVersion);
    const DWORD base = nt40 ? DWORD(old->dmSize) : kPublic351;
    // Every table first takes the public part unchanged; the header is set
    // again by the caller.
    std::memcpy(work, src.p, std::min<DWORD>(nt40 ? std::min<DWORD>(old->dmSize, NVGen().dmSize) : kPublic351,
                                             src.size));
    for (const Move& m : kMoves) {
        if (m.from[layout] == 0)
            continue;
        // Every table offset lies behind the 188-byte public part.
        const DWORD from = DWORD(m.from[layout]) - kPublic351 + base;
        moveField(dst + m.to, m.size, m.kind, src, from);
    }
    const DWORD blockFrom = DWORD(kLayoutBlockFrom[layout]) - kPublic351 + base;
    const DWORD readable = src.size > blockFrom ? src.size - blockFrom : 0;
    NVLocMergeOldDevmode(old->dmDriverVersion, dst + kPublic351 + NV_LAYOUT_BLOCK_OFFSET, src.p + blockFrom,
                         readable);
}

}  // namespace

void _MergeFrom230(DEVMODEW* work, const DEVMODEW* old) { mergeLayout(work, old, L230); }
void _MergeFrom240_255(DEVMODEW* work, const DEVMODEW* old) { mergeLayout(work, old, L240); }
void _MergeFrom300_305(DEVMODEW* work, const DEVMODEW* old) { mergeLayout(work, old, L300); }
void _MergeFrom310(DEVMODEW* work, const DEVMODEW* old) { mergeLayout(work, old, L310); }
void _MergeFrom320(DEVMODEW* work, const DEVMODEW* old) { mergeLayout(work, old, L320); }

namespace {

bool isLayoutOf200_255(WORD v) { return v == 1310 || v == 1320 || (v >= 1330 && v <= 1333) || v == 1335; }

bool copiesLayoutWhole(WORD v) {
    return (v >= 1536 && v <= 1540) || v == 1546 || v == 1556 || v == 1566 || (v >= 1576 && v <= 1579) ||
           v == 1586 || v == 1596 || v == 1597;
}

bool copiesDevmodeWhole(WORD v) {
    return v == 1566 || (v >= 1576 && v <= 1579) || v == 1586 || v == 1596 || v == 1597;
}

}  // namespace

void _LocMergeFrom200_255(BYTE* to, const BYTE* from, DWORD readable) {
    struct Step { BYTE from, to, size; };
    // LayoutFlags, DuplexBinding, the two margins, DuplexBook, UpsideDown,
    // then NupKind, NupOrder and NupBinding, which sat one word earlier;
    // StaplePosition keeps its working value.
    static const Step steps[] = {{0, 0, 2}, {2, 2, 2}, {4, 4, 2}, {6, 6, 2}, {8, 8, 4},
                                 {12, 12, 4}, {16, 18, 2}, {18, 20, 2}, {20, 22, 2}};
    for (const Step& s : steps)
        if ((DWORD)s.from + s.size <= readable)
            std::memcpy(to + s.to, from + s.from, s.size);
}

BOOL NVLocMergeOldDevmode(WORD oldVersion, BYTE* newBlock, const BYTE* oldBlock, DWORD oldBytes) {
    if (isNT40Line(oldVersion)) {
        // NT 4.0 line: 1.00-1.30 kept the three print-layout words 274 bytes
        // into their block; 2.00-2.55 have the NT 3.51 line's 5.xx block; 3.00-3.04
        // and 3.10-3.61 the whole current block; 3.05 and others keep the
        // output's block.
        const WORD v = oldVersion;
        if (v <= 0x104 || v == 0x10A || v == 0x10B || v == 0x114 || v == 0x11E) {
            struct Step { WORD from; BYTE to, size; };
            static const Step steps[] = {{0, 0, 2},  {2, 2, 2},  {4, 4, 2},     {6, 6, 2},
                                         {8, 8, 4},  {12, 12, 4}, {274, 18, 2}, {276, 20, 2}, {278, 22, 2}};
            for (const Step& s : steps)
                if (DWORD(s.from) + s.size <= oldBytes)
                    std::memcpy(newBlock + s.to, oldBlock + s.from, s.size);
        } else if ((v >= 0x200 && v <= 0x237)) {
            _LocMergeFrom200_255(newBlock, oldBlock, oldBytes);
        } else if ((v >= 0x300 && v <= 0x304) || v == 0x30A || v == 0x314 || v == 0x31E ||
                   (v >= 0x328 && v <= 0x32B) || v == 0x332 || v == 0x33C || v == 0x33D) {
            std::memcpy(newBlock, oldBlock, std::min<DWORD>(NV_LAYOUT_BLOCK_SIZE, oldBytes));
        }
        return TRUE;
    }
    if (isLayoutOf200_255(oldVersion))
        _LocMergeFrom200_255(newBlock, oldBlock, oldBytes);
    else if (copiesLayoutWhole(oldVersion))
        std::memcpy(newBlock, oldBlock, std::min<DWORD>(NV_LAYOUT_BLOCK_SIZE, oldBytes));
    // Other versions, 1541 among them, leave the block as it was.
    return TRUE;
}

namespace {

// NT 4.0 line versions whose devmodes carry the mark at private 972.
bool isNT40Marked(WORD v) {
    return v == 0x21E || v == 0x228 || (v >= 0x232 && v <= 0x235) || v == 0x237 || (v >= 0x300 && v <= 0x305) ||
           v == 0x30A || v == 0x314 || v == 0x31E || (v >= 0x328 && v <= 0x32B) || v == 0x332 || v == 0x33C ||
           v == 0x33D;
}

enum OldMap { MapA, MapB, MapC, MapD, MAPS };

// Maps A-D of the first NT 4.0-line devmodes: where each private field of
// the current layout (private offset) stood in the old private part.
struct PrivMove {
    WORD to;
    WORD size;
    Kind kind;
    SHORT from[MAPS];  // -1: not moved
};
const PrivMove kPrivMoves[] = {
    {0, 2, Bytes, {0, 0, 0, 0}},          {2, 2, Bytes, {2, 2, 2, 4}},
    {4, 4, Bytes, {4, 4, 4, 8}},          {8, 2, Bytes, {8, 8, 8, 12}},
    {10, 2, Bytes, {10, 10, 10, 14}},     {20, 2, Bytes, {12, 12, 12, 16}},
    {22, 2, Bytes, {14, 14, 14, 18}},     {24, 2, Bytes, {16, 16, 16, 20}},
    {26, 2, Bytes, {18, 18, 18, 22}},     {28, 2, Bytes, {-1, 20, 20, 24}},
    {30, 2, Bytes, {20, 22, 22, 26}},     {32, 24, Bytes, {22, 24, 24, 28}},
    {56, 2, Bytes, {46, 48, 48, 52}},     {58, 2, Bytes, {48, 50, 50, 54}},
    {60, 4, Bytes, {52, 52, 52, 56}},     {64, 4, Bytes, {56, 56, 56, 60}},
    {68, 2, Bytes, {60, 60, 60, 64}},     {70, 66, WideString, {62, 62, 62, 66}},
    {136, 4, Bytes, {-1, -1, 128, 132}},  {140, 4, Bytes, {-1, -1, 132, 136}},
    {144, 2, Bytes, {-1, -1, 136, 140}},  {146, 2, Bytes, {-1, -1, 138, 142}},
    {148, 2, Bytes, {-1, -1, 140, 144}},  {150, 262, AnsiString, {-1, -1, -1, 146}},
    {412, 4, Bytes, {-1, -1, -1, 408}},   {416, 2, Bytes, {-1, -1, -1, 412}},
    {418, 2, Bytes, {-1, -1, -1, 414}},   {420, 2, Bytes, {-1, -1, -1, 416}},
    {422, 2, Bytes, {-1, -1, -1, 418}},   {424, 2, Bytes, {-1, -1, 142, 420}},
    {426, 286, Bytes, {-1, -1, 144, 422}}, {712, 260, AnsiString, {-1, -1, 430, 708}},
    {972, 4, Bytes, {128, 128, 692, 968}}, {976, 64, WideString, {132, 132, 696, 972}},
    {1040, 2, Bytes, {-1, -1, 760, 1036}}, {1042, 2, Bytes, {-1, -1, 762, 1038}},
    {1070, 2, Bytes, {-1, -1, -1, 1064}}, {1076, 2, Bytes, {-1, -1, -1, 2}},
};
const WORD kPrivLayoutFrom[MAPS] = {196, 196, 764, 1040};

// Moves an old devmode of maps A-D; every read stays inside the old
// devmode's dmSize + dmDriverExtra bytes (a field it does not hold keeps
// the working value) and strings end inside their field.
void mergeMap(DEVMODEW* work, const DEVMODEW* old, OldMap map) {
    const OldBytes src(old);
    const DWORD pub = NVGen().dmSize;
    std::memcpy(work, src.p, std::min<DWORD>(pub, src.size));
    BYTE* dst = (BYTE*)work + pub;
    const DWORD base = old->dmSize;
    for (const PrivMove& m : kPrivMoves) {
        if (m.from[map] < 0)
            continue;
        const DWORD from = base + DWORD(m.from[map]);
        moveField(dst + m.to, m.size, m.kind, src, from);
    }
    const DWORD blockFrom = base + kPrivLayoutFrom[map];
    const DWORD readable = src.size > blockFrom ? src.size - blockFrom : 0;
    NVLocMergeOldDevmode(old->dmDriverVersion, dst + NV_LAYOUT_BLOCK_OFFSET, src.p + blockFrom, readable);
}

// The NT 4.0 line's table; false for versions it does not list.
bool mergeNT40Line(DEVMODEW* work, const DEVMODEW* old) {
    const WORD v = old->dmDriverVersion;
    if (v <= 0x104)
        mergeMap(work, old, MapA);
    else if (v == 0x10A || v == 0x10B || v == 0x114 || v == 0x11E)
        mergeMap(work, old, MapB);
    else if (v == 0x200)
        mergeMap(work, old, MapC);
    else if (v == 0x20A || v == 0x20B || v == 0x214)
        mergeMap(work, old, MapD);
    else if (v == 0x21E)
        _MergeFrom230(work, old);
    else if (v == 0x228 || (v >= 0x232 && v <= 0x235) || v == 0x237)
        _MergeFrom240_255(work, old);
    else if (v >= 0x300 && v <= 0x305)
        _MergeFrom300_305(work, old);
    else if (v == 0x30A)
        _MergeFrom310(work, old);
    else if (v == 0x314)
        _MergeFrom320(work, old);
    else if (isNT40Marked(v)) {
        // 3.30-3.61: the current layout; taken whole as far as it reaches,
        // header included.
        const OldBytes src(old);
        std::memcpy(work, old, std::min<DWORD>(src.size, DWORD(NVGen().dmSize) + NVGen().dmDriverExtra));
        return true;
    } else
        return false;
    NVSetDevmodeHeader(work);
    return true;
}

}  // namespace

BOOL NVIsMigratableDevmodeVersion(WORD v) {
    // NT 4.0 generation: the old devmodes of its own line that carry the mark.
    if (isNT40Line(v))
        return isNT40Marked(v);
    return isLayoutOf200_255(v) || (v >= 1536 && v <= 1541) || v == 1546 || v == 1556 || copiesDevmodeWhole(v);
}

BOOL NVMergeOldDevmode(DEVMODEW* work, const DEVMODEW* old) {
    const WORD v = old->dmDriverVersion;
    if (isNT40Line(v)) {
        mergeNT40Line(work, old);
        return TRUE;
    }
    if (!NVIsMigratableDevmodeVersion(v))
        return TRUE;
    if (v == 1310)
        _MergeFrom230(work, old);
    else if (isLayoutOf200_255(v))
        _MergeFrom240_255(work, old);
    else if (v >= 1536 && v <= 1541)
        _MergeFrom300_305(work, old);
    else if (v == 1546)
        _MergeFrom310(work, old);
    else if (v == 1556)
        _MergeFrom320(work, old);
    else {
        const OldBytes src(old);
        std::memcpy(work, old, std::min(kPublic351, src.size));
        if (src.size > kPublic351)
            std::memcpy((BYTE*)work + NVGen().dmSize, src.p + kPublic351, std::min(kTotal351, src.size) - kPublic351);
    }
    const NVGeneration& gen = NVGen();
    work->dmSize = gen.dmSize;
    work->dmDriverExtra = gen.dmDriverExtra;
    work->dmSpecVersion = gen.specVersion;
    work->dmDriverVersion = gen.driverVersion;
    return TRUE;
}

namespace {

enum PropMap { MapP1, MapP2, MapP3, PROPMAPS };

// Maps P1-P3 of the NT 4.0 line's first device properties: where each
// field of the current record stood in the stored one (-1: not moved).
struct PropMove {
    WORD to;
    WORD size;
    SHORT from[PROPMAPS];
};
const PropMove kPropMoves[] = {
    {2, 2, {0, 2, 2}},          {4, 2, {2, 4, 4}},          {6, 10, {4, 6, 6}},
    {16, 2, {14, 16, 16}},      {20, 4, {16, 20, 20}},      {24, 4, {20, 24, 24}},
    {28, 2, {24, 28, 28}},      {30, 10, {26, 30, 30}},     {52, 2, {36, 40, 40}},
    {54, 2, {38, 42, 42}},      {56, 680, {40, 44, 44}},    {736, 2, {720, 724, 724}},
    {738, 2, {-1, -1, 726}},    {740, 20, {-1, -1, 728}},   {856, 12, {-1, 792, 812}},
    {868, 12, {-1, 804, 824}},  {880, 2, {-1, 816, 836}},   {884, 4, {-1, 820, 840}},
    {892, 2, {722, 828, 848}},  {894, 2, {724, 830, 850}},
};

// A field the stored record does not reach in full is zero-filled where it
// ends: the record never takes bytes from beyond what was stored.
void mergePropMap(BYTE* out, const BYTE* stored, DWORD storedSize, PropMap map) {
    const WORD version = 0x33D;
    std::memcpy(out, &version, 2);
    for (const PropMove& m : kPropMoves) {
        if (m.from[map] < 0)
            continue;
        const DWORD from = DWORD(m.from[map]);
        const DWORD have = from < storedSize ? std::min<DWORD>(m.size, storedSize - from) : 0;
        std::memset(out + m.to, 0, m.size);
        if (have)
            std::memcpy(out + m.to, stored + from, have);
    }
    if (map == MapP1) {
        // The settings words the first records did not have: every model's defaults.
        static const WORD kDefaults[6] = {0, 9, 60, 0, 1, 0};
        std::memcpy(out + 856, kDefaults, sizeof kDefaults);
        std::memset(out + 868, 0, 20);
    }
    // A tray entry's name ends inside its field.
    for (int i = 0; i < 10; ++i)
        out[56 + i * 68 + 66] = out[56 + i * 68 + 67] = 0;
}

}  // namespace

BOOL NVMergeOldProperty(NVDeviceProperty* out, const BYTE* stored, DWORD storedSize) {
    if (!out || !stored || storedSize < 2)
        return FALSE;
    WORD v;
    std::memcpy(&v, stored, 2);
    if (NVGen().specVersion == 0x401) {
        // NT 4.0 generation: its own line's records. A 728-byte record is a
        // 1.00-1.04 one whatever its version word says.
        BYTE* o = (BYTE*)out;
        if (storedSize == 728) {
            mergePropMap(o, stored, storedSize, MapP1);
            return TRUE;
        }
        if (v == 0x10A || v == 0x10B || v == 0x114 || v == 0x11E || v == 0x200) {
            mergePropMap(o, stored, storedSize, MapP2);
            return TRUE;
        }
        if (v == 0x20A || v == 0x20B || v == 0x214) {
            mergePropMap(o, stored, storedSize, MapP3);
            return TRUE;
        }
        const bool copied = v == 0x21E || v == 0x228 || (v >= 0x232 && v <= 0x235) || v == 0x237 ||
                            (v >= 0x300 && v <= 0x305) || v == 0x30A || v == 0x314 || v == 0x31E || v == 0x328 ||
                            v == 0x329 || v == 0x33D || v == 0x63D;
        // 3.42, 3.43, 3.50, 3.60 and every other version: not ours to take;
        // the caller builds the default property.
        if (!copied)
            return FALSE;
        std::memset(out, 0, NV_PROPERTY_SIZE);
        std::memcpy(out, stored, std::min<DWORD>(storedSize, NV_PROPERTY_SIZE));
        return TRUE;
    }
    const bool listed = v == 829 || v == 1310 || v == 1320 || (v >= 1330 && v <= 1333) || v == 1335 ||
                        (v >= 1536 && v <= 1541) || v == 1546 || v == 1556 || v == 1566 || v == 1576 ||
                        v == 1577 || v == 1597;
    // Versions 1578, 1579, 1586 and 1596 stored records this driver cannot
    // take as they are; the caller builds the default property for them.
    if (!listed)
        return FALSE;
    const DWORD n = std::min<DWORD>(storedSize, NV_PROPERTY_SIZE);
    std::memset(out, 0, NV_PROPERTY_SIZE);
    std::memcpy(out, stored, n);
    return TRUE;
}
