#include "ttimage.h"
#include "devtext.h"
#include "dlcache.h"
#include "format.h"
#include "image_out.h"
#include "templates.h"

namespace {

// Moves to (x, y): absolutely for the first placement of a batch, else by
// the nonzero differences from the current position.
void MoveTo(DEVDATA* pdev, LONG x, LONG y, bool absolute) {
    TAVLINSTATUS& ts = pdev->TavlinStatus;
    if (absolute) {
        NVTextSetCP(&ts, &pdev->Chnl, x, y);
        return;
    }
    if (x != ts.ptCP.x) NVPrintChnl(&pdev->Chnl, GS_H, x - ts.ptCP.x);
    if (y != ts.ptCP.y) NVPrintChnl(&pdev->Chnl, GS_V, y - ts.ptCP.y);
    ts.ptCP = {x, y};
}

void MoveBy(NVCHNL* ch, LONG dx, LONG dy) {
    if (dx) NVPrintChnl(ch, GS_H, dx);
    if (dy) NVPrintChnl(ch, GS_V, dy);
}

// One glyph's bitmap from the engine.
struct Glyph {
    const GLYPHBITS* gb = nullptr;
    LONG w = 0, h = 0, ox = 0, oy = 0;
    DWORD b = 0, size = 0;
    bool Get(FONTOBJ* pfo, HGLYPH hg) {
        void* pv = nullptr;
        if (FONTOBJ_cGetGlyphs(pfo, FO_GLYPHBITS, 1, &hg, &pv) != 1 || !pv) return false;
        gb = static_cast<GLYPHDATA*>(pv)->gdf.pgb;
        if (!gb) return false;
        w = gb->sizlBitmap.cx;
        h = gb->sizlBitmap.cy;
        ox = gb->ptlOrigin.x;
        oy = gb->ptlOrigin.y;
        b = DWORD(w + 7) / 8;
        size = b * DWORD(h);
        return true;
    }
};

bool CacheInUse(DEVDATA* pdev, const FONTOBJ* pfo) {
    return (pdev->flText & NV_FLTEXT_DLCACHE) && NVCache(pdev)->pCacheTable && pfo->iUniq;
}

// Defines the glyph in the cache and prints it, compressed when the job
// allows it and compression saves more than its framing; false when the
// glyph cannot be cached.
bool Download(DEVDATA* pdev, FONTOBJ* pfo, HGLYPH hg, const Glyph& g) {
    if (g.size == 0 || g.size >= 65535) return false;
    DWORD size = g.size;
    BOOL compressed = FALSE;
    if ((pdev->flText & NV_FLTEXT_COMPRESS) && !(pdev->PrinterStatus.flTavlinCaps & NV_TAVLIN_NOCOMPRESS)) {
        const DWORD c = NVCompImage(nullptr, nullptr, g.gb->aj, 0, LONG(g.b), WORD(g.w), WORD(g.h), FALSE, nullptr);
        if (c + 8 < g.size) {
            size = c;
            compressed = TRUE;
        }
    }
    return _TTCCacheDrawCharactor(pdev, pfo, hg, g.gb->aj, g.b, DWORD(g.w), DWORD(g.h), size, compressed);
}

// The bitmap as raster images in bands of at most 64 KB; each band placed
// by place(row) before it is sent and followed by after(rows).
template <class Place, class After>
void SendBands(DEVDATA* pdev, const Glyph& g, Place&& place, After&& after) {
    DWORD rows = (g.size < 65535 ? g.size : 65535) / g.b;
    if (rows >= DWORD(g.h)) rows = DWORD(g.h);
    else if (rows >= 16) rows &= ~15u;
    const BOOL compress = !(pdev->PrinterStatus.flTavlinCaps & NV_TAVLIN_NOCOMPRESS) && g.h > 35;
    for (DWORD row = 0; row < DWORD(g.h); row += rows) {
        const DWORD n = DWORD(g.h) - row < rows ? DWORD(g.h) - row : rows;
        place(row);
        NVOutputImage(&pdev->PrinterStatus, &pdev->Chnl, g.gb->aj + row * g.b, 0, LONG(g.b), WORD(g.w), WORD(n),
                      compress, FALSE);
        after(n);
    }
}

}  // namespace

// The glyph list of a barcode symbol is made of copies of the run's first
// typed glyph: they carry its glyph definition, and the placement of the
// symbol (the clip, and the edge corrections that put each bar glyph's first
// bar on the module grid) counts from that definition's origin. Without a
// carried definition the first glyph's own bitmap gives it.
namespace {
POINTL SharedOrigin(const GLYPHPOS& first, FONTOBJ* pfo) {
    if (first.pgdf && first.pgdf->pgb) return first.pgdf->pgb->ptlOrigin;
    Glyph g;
    if (g.Get(pfo, first.hg)) return {g.ox, g.oy};
    return {0, 0};
}
}  // namespace

BOOL NVTTImageOut(DEVDATA* pdev, ULONG cGlyphs, const GLYPHPOS* pgp, FONTOBJ* pfo) {
    const bool cache = CacheInUse(pdev, pfo);
    // Glyphs of a barcode symbol are placed with one origin offset for all:
    // their positions already hold each glyph's leading white (the edge
    // corrections), and adding each bitmap's own offset as well would move
    // such a glyph twice and take its bars off the module grid.
    const bool barDrawn = pdev->Barcode.BarDrawn == 1 && cGlyphs > 0;
    const POINTL shared = barDrawn ? SharedOrigin(pgp[0], pfo) : POINTL{0, 0};
    bool first = true;
    for (ULONG i = 0; i < cGlyphs; ++i) {
        const HGLYPH hg = pgp[i].hg;
        Glyph g;
        if (!g.Get(pfo, hg)) return FALSE;
        const LONG x = pgp[i].ptl.x, y = pgp[i].ptl.y;
        if (x <= 0 && x + g.w <= 0) continue;
        const LONG left = x + (barDrawn ? shared.x : g.ox), top = y + (barDrawn ? shared.y : g.oy);
        if (cache) {
            MoveTo(pdev, left, top, first);
            first = false;
            if (_TTCOutputCachedChar(&pdev->Chnl, NVCache(pdev), hg, pfo)) continue;
            if (Download(pdev, pfo, hg, g)) continue;
        }
        if (g.size == 0) continue;
        // Each band goes below the one before, barcode glyphs too: bands
        // left at one place would print over each other.
        SendBands(pdev, g, [&](DWORD row) {
            MoveTo(pdev, left, top + LONG(row), first);
            first = false;
        }, [](DWORD) {});
    }
    return TRUE;
}

BOOL NVFixedTTImageOut(DEVDATA* pdev, ULONG cGlyphs, const GLYPHPOS* pgp, FONTOBJ* pfo, const STROBJ* pstro) {
    NVCHNL* ch = &pdev->Chnl;
    LONG a = LONG(pstro->ulCharInc);
    if (pstro->flAccel & SO_REVERSED) a = -a;
    const LONG dx = (pstro->flAccel & SO_HORIZONTAL) ? a : 0, dy = (pstro->flAccel & SO_VERTICAL) ? a : 0;
    const bool cache = CacheInUse(pdev, pfo);
    for (ULONG i = 0; i < cGlyphs; ++i) {
        const HGLYPH hg = pgp[i].hg;
        Glyph g;
        if (!g.Get(pfo, hg)) return FALSE;
        auto toOrigin = [&] {
            NVPrintChnl(ch, GS_1mP);
            MoveBy(ch, g.ox, g.oy);
        };
        // One mark and origin move per glyph, whether or not the cache could
        // take it: the printer marks the pen where it stands, so a second
        // mark and move would put the image two offsets from the pen and
        // return there, shifting every later glyph by the offset.
        toOrigin();
        if (cache && (_TTCOutputCachedChar(ch, NVCache(pdev), hg, pfo) || Download(pdev, pfo, hg, g))) {
            toOrigin();
            continue;
        }
        if (g.size == 0) {
            // an empty glyph (a space) still takes its cell: back to the pen and on
            NVPrintChnl(ch, GS_10cP);
            MoveBy(ch, dx, dy);
            continue;
        }
        SendBands(pdev, g, [](DWORD) {}, [&](DWORD rows) { NVPrintChnl(ch, GS_V, LONG(rows)); });
        NVPrintChnl(ch, GS_10cP);
        MoveBy(ch, dx, dy);
    }
    return TRUE;
}
