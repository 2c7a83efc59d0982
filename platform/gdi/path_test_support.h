// For tests: engine paths from whole-dot points.
#pragma once
#include <initializer_list>
#include <vector>

#include "windows.h"
#include "win/winddi.h"

// A whole-dot point in 28.4 fixed point.
inline POINTFIX Fx(LONG x, LONG y) { return {x << 4, y << 4}; }

// One figure through the points, closed unless asked otherwise.
inline PATHOBJ* PolygonPath(std::initializer_list<POINTL> pts, bool close = true) {
    PATHOBJ* p = EngCreatePath();
    auto it = pts.begin();
    PATHOBJ_bMoveTo(p, Fx(it->x, it->y));
    std::vector<POINTFIX> rest;
    for (++it; it != pts.end(); ++it) rest.push_back(Fx(it->x, it->y));
    PATHOBJ_bPolyLineTo(p, rest.data(), static_cast<ULONG>(rest.size()));
    if (close) PATHOBJ_bCloseFigure(p);
    return p;
}
