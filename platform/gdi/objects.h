// The engine-side bodies behind the drawing objects a driver sees: each
// starts with the record the driver reads, so the driver's pointer is the
// engine's object.
#pragma once
#include <vector>
#include "engine_internal.h"

struct EPath {
    PATHOBJ po{0, 0};
    struct Rec {
        FLONG flags;
        std::vector<POINTFIX> pts;  // a sub-path's first record starts with its start point
    };
    std::vector<Rec> recs;
    bool open = false;
    size_t rec = 0;  // enumeration: record and point reached
    ULONG at = 0;
    // Adds a record as it stands (flags and points), for paths built from
    // records rather than from moves and lines.
    static bool Append(EPath* p, FLONG flags, const POINTFIX* pts, ULONG n);
};

struct EClip {
    CLIPOBJ co{};
    std::vector<RECTL> rects;
    size_t pos = 0;
    bool all = false;
};

struct EXform {
    XFORMOBJ xo{0};
    XFORM xf{1, 0, 0, 1, 0, 0};
};

// A brush as the engine keeps it: solid (iSolidColor), or a hatch or a
// pattern that the driver realizes on demand. The colour translation maps
// pattern index 0 to the background, 1 to the foreground; a 4 or 8-bit
// pattern's maps its pixel values through its own colours instead.
struct EBrush {
    BRUSHOBJ bo;
    XLATEOBJ xlo{};
    ULONG xlate[2] = {0xFFFFFF, 0};
    ULONG iHatch = 0;
    HBITMAP hpattern = nullptr;
    SURFOBJ* target = nullptr;  // the surface the brush is realized for
    std::vector<BYTE> rbrush;
    std::vector<ULONG> colours;  // a 4 or 8-bit pattern's colour table (RGB)
    bool realizing = false;
    EBrush();
    ~EBrush();
    EBrush(const EBrush&) = delete;
    EBrush& operator=(const EBrush&) = delete;
    void SetSolid(ULONG rgb);
    void SetHatch(ULONG style, ULONG background, ULONG hatch);
    // colours: the pattern's colour table, kept for 4 and 8-bit patterns.
    bool SetPattern(const SURFOBJ* src, ULONG background, ULONG foreground,
                    const std::vector<ULONG>& table = {});
};
