// A path's interior as a region of rectangles, the way a clip path becomes
// the clip region: the engine fills the path on a one-bit bitmap of its
// bounds and each row's runs become rectangles, rows with the same runs
// merged into one band.
#include "dcstate.h"
#include "win/engbitmap.h"

#include <cstring>
#include <map>
#include <utility>

namespace delvo_gdi {

bool DelvoEngPathRegion(PATHOBJ* ppo, FLONG flOptions, std::vector<RECTL>* out) {
    out->clear();
    if (!ppo) return false;
    RECTFX b;
    PATHOBJ_vGetBounds(ppo, &b);
    const LONG left = b.xLeft >> 4, top = b.yTop >> 4;
    const LONG cx = (b.xRight >> 4) - left + 2, cy = (b.yBottom >> 4) - top + 2;
    if (cx <= 0 || cy <= 0) return true;
    HBITMAP hbm = EngCreateBitmap({cx, cy}, 0, BMF_1BPP, BMF_TOPDOWN, nullptr);
    SURFOBJ* so = hbm ? EngLockSurface(reinterpret_cast<HSURF>(hbm)) : nullptr;
    if (!so) {
        if (hbm) EngDeleteSurface(reinterpret_cast<HSURF>(hbm));
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return false;
    }
    // The path moved to the bitmap's origin.
    PATHOBJ* moved = EngCreatePath();
    PATHOBJ_vEnumStart(ppo);
    PATHDATA pd;
    BOOL more;
    do {
        more = PATHOBJ_bEnum(ppo, &pd);
        std::vector<POINTFIX> pts(pd.pptfx, pd.pptfx + pd.count);
        for (POINTFIX& p : pts) {
            p.x -= left << 4;
            p.y -= top << 4;
        }
        if (pd.count) EPath::Append(reinterpret_cast<EPath*>(moved), pd.flags, pts.data(), pd.count);
    } while (more);
    RECTL all{0, 0, cx, cy};
    EngEraseSurface(so, &all, 1);
    BRUSHOBJ black{0x000000, nullptr};
    POINTL org{0, 0};
    const BOOL ok = EngFillPath(so, moved, nullptr, &black, &org, R2_COPYPEN | (R2_COPYPEN << 8), flOptions);
    EngDeletePath(moved);
    if (ok) {
        // Open bands by their run; a run that stops continuing closes its band.
        std::map<std::pair<LONG, LONG>, LONG> open;
        for (LONG y = 0; y <= cy; y++) {
            std::map<std::pair<LONG, LONG>, LONG> next;
            if (y < cy) {
                const BYTE* row = static_cast<const BYTE*>(so->pvScan0) + y * so->lDelta;
                for (LONG x = 0; x < cx;) {
                    if ((row[x >> 3] >> (7 - (x & 7))) & 1) {
                        x++;
                        continue;
                    }
                    LONG e = x;
                    while (e < cx && !((row[e >> 3] >> (7 - (e & 7))) & 1)) e++;
                    auto run = std::make_pair(x, e);
                    auto it = open.find(run);
                    next[run] = it == open.end() ? y : it->second;
                    if (it != open.end()) open.erase(it);
                    x = e;
                }
            }
            for (const auto& [run, y0] : open)
                out->push_back({run.first + left, y0 + top, run.second + left, y + top});
            open = std::move(next);
        }
    }
    EngUnlockSurface(so);
    EngDeleteSurface(reinterpret_cast<HSURF>(hbm));
    return ok != FALSE;
}

}  // namespace delvo_gdi
