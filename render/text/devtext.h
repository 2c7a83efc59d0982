// Device-font text: selection of a resident face with its size, slant and
// rotation (each sent only when it changes), code translation, and the two
// string writers (the printer's automatic advance, explicit moves).
#pragma once
#include "devdata.h"
#include "win/ddiobj.h"

// Text moves and advances shared by the text writers.
extern const char GS_pP[], GS_1mP[], GS_10cP[], GS_H[], GS_V[];

// The selection mirrors of the text state, kept in TavlinStatus and reset by
// the page set-up (iSelectedFace 0, iSelectKind 1, sizes 0, slant and
// orientation -1).
struct NVTextMirror {
    DWORD& iSelectedFace;
    DWORD& iSelectKind;
    LONG& lLastHeight;
    LONG& lLastWidth;
    LONG& lLastSlant;
    LONG& lLastOrientation;
    explicit NVTextMirror(TAVLINSTATUS& ts);
};

// Selections of a double-byte face (full-width, half-width), for faces whose
// character set is the double-byte code page: the bits of what was sent
// (0x1 selection, 0x2 height, 0x4 width, 0x8 slant and rotation); a bit of
// force sends that part whether or not it changed.
DWORD _ZENFontSelect(DEVDATA* pdev, FONTOBJ* pfo, XFORMOBJ* pxo, NVDEVFONT* rec, IFIMETRICS* pifi, DWORD force);
DWORD _HANFontSelect(DEVDATA* pdev, FONTOBJ* pfo, XFORMOBJ* pxo, NVDEVFONT* rec, IFIMETRICS* pifi, DWORD force);
BOOL _SelectFont(DEVDATA* pdev, FONTOBJ* pfo, NVDEVFONT* rec, IFIMETRICS* pifi, XFORMOBJ* pxo);
BOOL _USFontSelect(DEVDATA* pdev, FONTOBJ* pfo, XFORMOBJ* pxo, NVDEVFONT* rec, IFIMETRICS* pifi, BOOL forced);
// Bytes to send for a code (written back as the default character when out
// of the font's range); table is a code translation resource or null.
const BYTE* NVTransCode(const IFIMETRICS* pifi, BYTE* code, const BYTE* table, DWORD cbTable, DWORD* length);
void NVRelativeMove(NVCHNL* ch, LONG dx, LONG dy, XFORMOBJ* pxo);
// Sends the print-and-move mode (0 or 1) every time and records it.
void NVSetPrintMoveMode(DEVDATA* pdev, int mode);
void NVLocMojiKaku(NVCHNL* ch, const BYTE* bytes, DWORD length, BOOL convert);
// Selects the vertical-writing form of a face: its own symbol-set command
// (the first 7 bytes) replaced by the vertical one.
void NVLocSelectVerticalFont(const NVDEVFONT* rec, NVCHNL* ch);
// Absolute move of the current position (always sent).
void NVTextSetCP(TAVLINSTATUS* ts, NVCHNL* ch, LONG x, LONG y);
BOOL _PDFastWriteStrings(DEVDATA* pdev, ULONG cGlyphs, GLYPHPOS* pgp, FONTOBJ* pfo, STROBJ* pstro, NVDEVFONT* rec,
                         IFIMETRICS* pifi, XFORMOBJ* pxo);
BOOL _PDWriteStrings(DEVDATA* pdev, ULONG cGlyphs, GLYPHPOS* pgp, FONTOBJ* pfo, NVDEVFONT* rec, IFIMETRICS* pifi,
                     XFORMOBJ* pxo);

// A code translation table of a face (type 521), or none for id 0; ok is
// false when the face names a table that cannot be read.
struct NVCtt {
    BYTE* p = nullptr;
    DWORD size = 0;
    bool ok = true;
    NVCtt(HMODULE module, WORD id);
    ~NVCtt();
    NVCtt(const NVCtt&) = delete;
    NVCtt& operator=(const NVCtt&) = delete;
};
// One character's bytes in every pass of a simulated bold (1 or 4 passes).
void NVWriteBoldPasses(DEVDATA* pdev, const BYTE* bytes, DWORD len, int passes, XFORMOBJ* pxo);
