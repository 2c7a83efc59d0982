// The journal module's device set-up, document and page entries, and the
// NvEnable table through which the graphics entry binds it.
#include "jnl_module.h"
#include "jnl_barcode.h"

#include <cstring>

#include "delvo/handles.h"

namespace mono {

namespace {

// Private-part bytes the module reads from the caller's devmode: byte 138
// (S+778) bit 0x40 black text; word 140 (S+780) 0 allows compression and
// grey conversion on monochrome devices.
constexpr size_t kPrivateBlackText = 138;
// Both offsets count from the end of the devmode's public part. The word at 140 is read as 2 raw
// bytes.
constexpr size_t kPrivateNoCompress = 140;

const BYTE* PrivatePart(const DEVMODEW* pdm) {
    return pdm ? reinterpret_cast<const BYTE*>(pdm) + pdm->dmSize : nullptr;
}

// If a block is held, its dword mapping is released before the block is freed. The field ends at 0
// either way.
void FreeField(uint32_t* field) {
    if (void* b = delvo::DwordToAddress(*field)) {
        delvo::ReleaseAddressDword(b);
        GlobalFree(b);
    }
    *field = 0;
}

// Takes two pointers, ignores them and returns TRUE.
BOOL Entry4(void*, void*) { return TRUE; }

// `index` is the slot in the caller's table that receives `entry`.
struct EntryRow {
    uint16_t index;
    uint16_t pad;
    FARPROC entry;
};

template <class F>
FARPROC P(F* f) {
    return reinterpret_cast<FARPROC>(reinterpret_cast<void*>(f));
}

// JnlNvEnable fills one slot per row. Slots that no row names keep whatever the caller stored
// there.
const EntryRow kEntries[19] = {
    {kRenderEnablePDEV, 0, P(&JnlEnablePDEV)},
    {kRenderDisablePDEV, 0, P(&JnlDisablePDEV)},
    {kRenderEnableSurface, 0, P(&JnlEnableSurface)},
    {kRenderDisableSurface, 0, P(&JnlDisableSurface)},
    {kRenderUnnamed4, 0, P(&Entry4)},
    {kRenderTextOut, 0, P(&JnlTextOut)},
    {kRenderBitBlt, 0, P(&JnlBitBlt)},
    {kRenderStretchBlt, 0, P(&JnlStretchBlt)},
    {kRenderStretchBltROP, 0, P(&JnlStretchBltROP)},
    {kRenderStrokePath, 0, P(&JnlStrokePath)},
    {kRenderFillPath, 0, P(&JnlFillPath)},
    {kRenderStrokeAndFillPath, 0, P(&JnlStrokeAndFillPath)},
    {kRenderLineTo, 0, P(&JnlLineTo)},
    {kRenderCopyBits, 0, P(&JnlCopyBits)},
    {kRenderStartPage, 0, P(&JnlStartPage)},
    {kRenderSendPage, 0, P(&JnlSendPage)},
    {kRenderEndDoc, 0, P(&JnlEndDoc)},
    {kRenderStartDoc, 0, P(&JnlStartDoc)},
    {kRenderRealizeBrush, 0, P(&JnlRealizeBrush)},
};

// The capability that asks the engine to realise solid colours as brushes
// (the journal's brush records then carry the colour).
constexpr FLONG kDitherOnRealize = GCAPS_DITHERONREALIZE;

// The barcode state of a document, kept for the barcode renderer.
constexpr size_t kBarcodeState = sizeof(BarcodeDoc);

}  // namespace

// With a null table only the state size is returned. The size is returned in every case.
extern "C" DWORD JnlNvEnable(DWORD* table) {
    if (table)
        for (const EntryRow& r : kEntries)
            table[r.index] = delvo::AddressToDword(reinterpret_cast<const void*>(r.entry));
    return static_cast<DWORD>(kJournalStateSize);
}

BOOL JnlEnablePDEV(JournalPdev* p, DEVMODEW* pdm, GDIINFO* gi, DEVINFO* di) {
    if (!p || !gi || !di) return FALSE;
    const bool colour = (p->host.printMode & kPrintColour) != 0;
    const BYTE* priv = PrivatePart(pdm);
    // Black text is read from bit 0x40 of the private byte only on monochrome devices. On colour
    // devices the flag is left as it was.
    if (!colour) {
        if (priv && (priv[kPrivateBlackText] & 0x40)) p->jnl.flags |= kJnlBlackText;
        else p->jnl.flags &= ~kJnlBlackText;
        gi->cBitsPixel = 1;
    } else {
        gi->cBitsPixel = 24;
    }
    gi->cPlanes = 1;
    // The palette uses bit fields: red in 0xFF0000, green in 0xFF00 and blue in 0xFF. Its handle
    // is also kept in the host as a dword.
    HPALETTE pal = EngCreatePalette(PAL_BITFIELDS, 0, nullptr, 0xFF0000, 0xFF00, 0xFF);
    if (!pal) return FALSE;
    di->hpalDefault = pal;
    p->host.palette = delvo::AddressToDword(pal);
    di->flGraphicsCaps |= kDitherOnRealize;
    di->iDitherFormat = BMF_24BPP;
    gi->ulNumColors = colour ? 0xFFFFFF : 2;
    if (!colour) {
        gi->ulDevicePelsDPI = 300;
        gi->ulPrimaryOrder = 0;
        gi->ulHTPatternSize = 6;
        gi->ulHTOutputFormat = 0;
        gi->flHTFlags = 2;
        uint16_t word = 1;
        // Without a devmode the word stays 1, so compression is off. Only a stored 0 turns it on,
        // and a colour device never compresses.
        if (priv) std::memcpy(&word, priv + kPrivateNoCompress, 2);
        if (word == 0) p->jnl.flags |= kJnlCompress;
        else p->jnl.flags &= ~kJnlCompress;
    } else {
        p->jnl.flags &= ~kJnlCompress;
    }
    return TRUE;
}

HSURF JnlEnableSurface(JournalPdev* p) {
    // The surface has the host's printable size and is always 24 bits per pixel, on colour and
    // monochrome devices alike.
    SIZEL size{static_cast<LONG>(p->host.printableWidth), static_cast<LONG>(p->host.printableLength)};
    HSURF hs = EngCreateDeviceSurface(reinterpret_cast<DHSURF>(p), size, BMF_24BPP);
    if (!hs) return nullptr;
    p->host.surface = delvo::AddressToDword(hs);
    // JnlColour reads this flag, so it must be set before drawing begins.
    if (p->host.printMode & kPrintColour) p->jnl.flags |= kJnlColourDevice;
    else p->jnl.flags &= ~kJnlColourDevice;
    p->jnl.surfaceWord = 0;
    HDEV hdev = reinterpret_cast<HDEV>(delvo::DwordToAddress(p->host.hdevCompleted));
    if (!EngAssociateSurface(hs, hdev, 0x25EB)) return nullptr;
    return hs;
}

void JnlDisableSurface(JournalPdev* p) {
    // Releases the dword mapping before deleting the surface, then sets the field to 0.
    if (HSURF hs = static_cast<HSURF>(delvo::DwordToAddress(p->host.surface))) {
        delvo::ReleaseAddressDword(hs);
        EngDeleteSurface(hs);
    }
    p->host.surface = 0;
}

BOOL JnlStartDoc(SURFOBJ* pso, LPWSTR, DWORD) {
    JournalPdev* p = JnlOf(pso);
    if (!p) return FALSE;
    // If the glyph cache cannot be built, it is freed and the feature is turned off for the rest
    // of the document.
    if (p->host.flags & kHostGlyphCache) {
        if (!JnlCacheBuild(p)) {
            JnlCacheFree(p);
            p->host.flags &= ~kHostGlyphCache;
        }
    }
    JnlBarcodeFree(p);
    FreeField(&p->jnl.barcode);
    // A fresh zero-filled barcode block replaces the old one. The call fails only if this
    // allocation fails.
    if (void* b = GlobalAlloc(GPTR, kBarcodeState)) p->jnl.barcode = delvo::AddressToDword(b);
    p->jnl.docWord = 0;
    return p->jnl.barcode ? TRUE : FALSE;
}

BOOL JnlStartPage(SURFOBJ* pso) {
    JournalPdev* p = JnlOf(pso);
    if (!p) return FALSE;
    const BOOL ok = JnlWriteStartPage(p);
    // Clears the clip cache to match the page start: no rectangle, clip number 0, no path. It also
    // marks the page as having no text yet, which JnlSendPage reads.
    for (int32_t& v : p->jnl.clipRect) v = -1;
    p->jnl.clipId = 0;
    p->jnl.flags = (p->jnl.flags & ~kJnlClipPath) | kJnlNoTextYet;
    // The cache is rebuilt on every page only when the print mode asks for it and a cache exists.
    if ((p->host.printMode & kPrintCacheRestarts) && (p->host.flags & kHostGlyphCache) && p->jnl.cache) {
        if (!JnlCacheBuild(p)) {
            JnlCacheFree(p);
            p->host.flags &= ~kHostGlyphCache;
        }
    }
    // Must follow the start-page record so the kept attributes match the reader's start values.
    // The record's result is ignored, and the call returns TRUE.
    JnlResetPageState(p);
    (void)ok;
    return TRUE;
}

BOOL JnlSendPage(SURFOBJ* pso) {
    JournalPdev* p = JnlOf(pso);
    if (!p) return FALSE;
    // The end record reports text only if the no-text mark was cleared during the page. The kept
    // pen and brush are then freed, so the next page starts with no kept copies until JnlStartPage
    // resets them.
    JnlWriteEndPage(p, !(p->jnl.flags & kJnlNoTextYet));
    JnlFreePageState(p);
    return TRUE;
}

BOOL JnlEndDoc(SURFOBJ* pso, FLONG) {
    JournalPdev* p = JnlOf(pso);
    if (!p) return FALSE;
    if (p->host.flags & kHostGlyphCache) JnlCacheFree(p);
    JnlBarcodeFree(p);
    FreeField(&p->jnl.barcode);
    return TRUE;
}

// Frees the cache, the barcode state, the conversion buffer (zeroing its length) and the kept page
// attributes.
void JnlDisablePDEV(JournalPdev* p) {
    if (!p) return;
    JnlCacheFree(p);
    JnlBarcodeFree(p);
    FreeField(&p->jnl.barcode);
    FreeField(&p->jnl.convBits);
    p->jnl.convLength = 0;
    JnlFreePageState(p);
}

}  // namespace mono
