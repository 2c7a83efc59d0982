// The image-page module stand-in.
#include "imgpage.h"

#include <cstring>

#include "delvo/handles.h"
#include "mono/entry/jnl_module.h"
#include "win/engbitmap.h"
#include "win/gditext.h"

namespace imgpage {

namespace {

using namespace mono;

// The handle counts as a PDEV only when its host signature matches; otherwise nullptr comes back
// and SendPage fails.
JournalPdev* Pdev(DHPDEV d) {
    auto* p = reinterpret_cast<JournalPdev*>(d);
    return p && p->host.signature == kHostSignature ? p : nullptr;
}

BOOL EnablePDEV(JournalPdev* p, DEVMODEW* pdm, GDIINFO* gi, DEVINFO* di) {
    if (!p || !gi || !di) return FALSE;
    gi->cBitsPixel = 1;
    gi->cPlanes = 1;
    gi->ulNumColors = 2;
    gi->ulHTOutputFormat = 0;
    // Palette index 0 is black and index 1 is white; StartPage and SendPage both depend on this
    // order.
    ULONG colours[2] = {0, 0xFFFFFF};
    HPALETTE pal = EngCreatePalette(PAL_INDEXED, 2, colours, 0, 0, 0);
    if (!pal) return FALSE;
    di->hpalDefault = pal;
    di->iDitherFormat = BMF_1BPP;
    p->host.palette = delvo::AddressToDword(pal);
    // Word 140 of the private part 0 allows compression (as in the journal).
    WORD word = 1;
    // Two bytes are read at dmSize + 140 from the start of the devmode; with no devmode the word
    // stays 1, so compression stays off, and only a 0 sets kJnlCompress.
    if (pdm) std::memcpy(&word, reinterpret_cast<const BYTE*>(pdm) + pdm->dmSize + 140, 2);
    p->jnl.flags = word == 0 ? kJnlCompress : 0;
    return TRUE;
}

void DisablePDEV(JournalPdev* p) {
    if (p) JnlDisablePDEV(p);
}

HSURF EnableSurface(JournalPdev* p) {
    // The surface is 1-bit and top-down, sized from the host's printable width and length, and its
    // bits are allocated by the engine.
    SIZEL size{static_cast<LONG>(p->host.printableWidth), static_cast<LONG>(p->host.printableLength)};
    HSURF hs = reinterpret_cast<HSURF>(EngCreateBitmap(size, 0, BMF_1BPP, BMF_TOPDOWN, nullptr));
    if (!hs) return nullptr;
    HDEV hdev = reinterpret_cast<HDEV>(delvo::DwordToAddress(p->host.hdevCompleted));
    // If association fails, the bitmap is deleted so no surface is left behind, and nullptr is
    // returned.
    if (!EngAssociateSurface(hs, hdev, 0)) {
        EngDeleteSurface(hs);
        return nullptr;
    }
    p->host.surface = delvo::AddressToDword(hs);
    return hs;
}

void DisableSurface(JournalPdev* p) {
    if (HSURF hs = static_cast<HSURF>(delvo::DwordToAddress(p->host.surface))) {
        // The DWORD mapping of the handle is released before the surface is deleted; the field is
        // cleared even when no surface existed.
        delvo::ReleaseAddressDword(hs);
        EngDeleteSurface(hs);
    }
    p->host.surface = 0;
}

BOOL StartPage(SURFOBJ* pso) {
    if (!pso || !pso->pvBits) return FALSE;
    // Filling with 0xFF sets every pixel to index 1, which is white.
    std::memset(pso->pvBits, 0xFF, pso->cjBits);  // index 1: white
    return TRUE;
}

BOOL SendPage(SURFOBJ* pso) {
    JournalPdev* p = pso ? Pdev(pso->dhpdev) : nullptr;
    if (!p) return FALSE;
    // The order is start page, reset the page state, write each band, end the page, then free the
    // state; the end and free run even after a band fails, and the failure still comes back as
    // FALSE.
    if (!JnlWriteStartPage(p)) return FALSE;
    JnlResetPageState(p);
    ULONG table[2] = {0, 0xFFFFFF};
    XLATEOBJ xlo{};
    xlo.flXlate = XO_TABLE;
    xlo.cEntries = 2;
    xlo.pulXlate = table;
    BOOL ok = TRUE;
    const LONG w = pso->sizlBitmap.cx, h = pso->sizlBitmap.cy;
    for (LONG top = 0; ok && top < h; top += kBandRows) {
        // The last band takes whatever rows remain, so the band count is h / kBandRows rounded up.
        const LONG rows = h - top < kBandRows ? h - top : kBandRows;
        // The band as a bitmap of its own over the page's rows.
        BYTE* first = static_cast<BYTE*>(pso->pvScan0) + static_cast<ptrdiff_t>(top) * pso->lDelta;
        // The band bitmap wraps the page's own rows at the page's lDelta without copying; the
        // source rectangle is band-relative, while the destination places the band at row top.
        HSURF hb = reinterpret_cast<HSURF>(EngCreateBitmap(SIZEL{w, rows}, pso->lDelta, BMF_1BPP, BMF_TOPDOWN, first));
        SURFOBJ* band = hb ? EngLockSurface(hb) : nullptr;
        if (!band) {
            ok = FALSE;
            break;
        }
        // An all-white band draws nothing.
        bool ink = false;
        // Any byte other than 0xFF means ink, and the scan stops at the first such byte.
        for (ULONG i = 0; i < band->cjBits && !ink; ++i) ink = static_cast<const BYTE*>(band->pvBits)[i] != 0xFF;
        if (ink) {
            RECTL src{0, 0, w, rows}, dst{0, top, w, top + rows};
            // The rop4 0xCCCC is a source copy in both the foreground and background halves, drawn
            // through the two-entry black/white table.
            ok = JnlWriteBlt(p, band, nullptr, nullptr, &xlo, &src, nullptr, nullptr, &dst, 0xCCCC);
        }
        EngUnlockSurface(band);
        EngDeleteSurface(hb);
    }
    JnlWriteEndPage(p, false);
    JnlFreePageState(p);
    return ok;
}

BOOL StartBanding(SURFOBJ*, POINTL* pptl) {
    if (!pptl) return FALSE;
    *pptl = {0, 0};
    return TRUE;
}

BOOL NextBand(SURFOBJ*, POINTL* pptl) {
    if (!pptl) return FALSE;
    *pptl = {-1, -1};  // one band: the whole page
    return TRUE;
}

// The engine draws into the bitmap itself; calls that reach the module anyway
// go to the engine's own drawing.
BOOL TextOut(SURFOBJ* s, STROBJ* st, FONTOBJ* f, CLIPOBJ* c, RECTL* e, RECTL* o, BRUSHOBJ* b1, BRUSHOBJ* b2,
             POINTL* org, ULONG mix) {
    return EngTextOut(s, st, f, c, e, o, b1, b2, org, mix);
}
BOOL BitBlt(SURFOBJ* t, SURFOBJ* s, SURFOBJ* m, CLIPOBJ* c, XLATEOBJ* x, RECTL* r, POINTL* ps, POINTL* pm,
            BRUSHOBJ* b, POINTL* pb, ULONG rop) {
    return EngBitBlt(t, s, m, c, x, r, ps, pm, b, pb, rop);
}
BOOL StretchBlt(SURFOBJ* d, SURFOBJ* s, SURFOBJ* m, CLIPOBJ* c, XLATEOBJ* x, COLORADJUSTMENT* ca, POINTL* ht,
                RECTL* rd, RECTL* rs, POINTL* pm, ULONG mode) {
    return EngStretchBlt(d, s, m, c, x, ca, ht, rd, rs, pm, mode);
}
BOOL StrokePath(SURFOBJ* s, PATHOBJ* p, CLIPOBJ* c, XFORMOBJ* x, BRUSHOBJ* b, POINTL* o, LINEATTRS* la, ULONG mix) {
    return EngStrokePath(s, p, c, x, b, o, la, mix);
}
BOOL FillPath(SURFOBJ* s, PATHOBJ* p, CLIPOBJ* c, BRUSHOBJ* b, POINTL* o, ULONG mix, FLONG fl) {
    return EngFillPath(s, p, c, b, o, mix, fl);
}
BOOL StrokeAndFillPath(SURFOBJ* s, PATHOBJ* p, CLIPOBJ* c, XFORMOBJ* x, BRUSHOBJ* bs, LINEATTRS* la, BRUSHOBJ* bf,
                       POINTL* o, ULONG mix, FLONG fl) {
    return EngStrokeAndFillPath(s, p, c, x, bs, la, bf, o, mix, fl);
}
BOOL CopyBits(SURFOBJ* d, SURFOBJ* s, CLIPOBJ* c, XLATEOBJ* x, RECTL* r, POINTL* p) {
    return EngCopyBits(d, s, c, x, r, p);
}

// Turns a function address into the DWORD form used by the render table through the delvo address
// mapping.
template <class F>
DWORD A(F* f) {
    return delvo::AddressToDword(reinterpret_cast<const void*>(f));
}

}  // namespace

// A null table answers 0; otherwise each render slot listed here is filled, and kJournalStateSize
// is returned.
extern "C" DWORD ImgPageNvEnable(DWORD* t) {
    if (!t) return 0;
    t[kRenderEnablePDEV] = A(&EnablePDEV);
    t[kRenderDisablePDEV] = A(&DisablePDEV);
    t[kRenderEnableSurface] = A(&EnableSurface);
    t[kRenderDisableSurface] = A(&DisableSurface);
    t[kRenderStartPage] = A(&StartPage);
    t[kRenderStartBanding] = A(&StartBanding);
    t[kRenderNextBand] = A(&NextBand);
    t[kRenderTextOut] = A(&TextOut);
    t[kRenderBitBlt] = A(&BitBlt);
    t[kRenderStretchBlt] = A(&StretchBlt);
    t[kRenderStrokePath] = A(&StrokePath);
    t[kRenderFillPath] = A(&FillPath);
    t[kRenderStrokeAndFillPath] = A(&StrokeAndFillPath);
    t[kRenderCopyBits] = A(&CopyBits);
    t[kRenderSendPage] = A(&SendPage);
    // The journal module's blit state lies behind the host PDEV here too.
    return static_cast<DWORD>(kJournalStateSize);
}

}  // namespace imgpage
