/*
 * Drives a printer's text commands: selecting a device font's face, size, slant and rotation,
 * translating glyph codes through a resource table, and writing strings. Strings go out either
 * with a fixed pitch (_PDFastWriteStrings) or glyph by glyph with explicit moves
 * (_PDWriteStrings). The values last sent sit in pdev->TavlinStatus and are read through
 * NVTextMirror, so each selector sends a command only when forced or changed. Simulated bold
 * strikes each glyph four times at one-dot offsets. Double-byte faces go through DoubleByteSelect.
 */
#include "devtext.h"
#include "common/sysseam.h"
#include <cstring>
#include "common/helpers.h"
#include "common/resources.h"
#include "dbcs.h"
#include "fontinfo.h"
#include "format.h"
#include "templates.h"

// printf formats, each led by NV_GS. These five have external linkage, and the rest stay in the
// unnamed namespace.
const char GS_pP[] = NV_GS "%d;%dpP";
const char GS_1mP[] = NV_GS "1mP";
const char GS_10cP[] = NV_GS "1;0cP";
const char GS_H[] = NV_GS "%dH";
const char GS_V[] = NV_GS "%dV";

namespace {

const char GS_hmF[] = NV_GS "%dhmF";
const char GS_wmF[] = NV_GS "%dwmF";
const char GS_slF[] = NV_GS "%dslF";
const char GS_roF[] = NV_GS "%droF";
const char GS_coP[] = NV_GS "%d;%dcoP";
const char GS_X[] = NV_GS "%dX";
const char GS_Y[] = NV_GS "%dY";
const char GS_22ssF[] = NV_GS "2;2ssF";
const char GS_01mcF[] = NV_GS "0;1mcF";
const char GS_02mcF[] = NV_GS "0;2mcF";

// XF_LTOFX yields 28.4 fixed-point device coordinates, so the vector's length is rounded up to
// whole dots. A transformed (0,40) gives (40+15)>>4 = 3. A failed transform gives 0.
LONG UpDots(XFORMOBJ* pxo, LONG x, LONG y) {
    POINTL v{x, y}, fx{};
    if (!XFORMOBJ_bApplyXform(pxo, XF_LTOFX, 1, &v, &fx)) return 0;
    return (NVHypot(fx.x, fx.y) + 15) >> 4;
}

// Handles of 256 and above do not fit a byte and print as the face's default character.
BYTE CodeOf(HGLYPH hg, const IFIMETRICS* pifi) { return hg < 256 ? BYTE(hg) : pifi->chDefaultChar; }

}  // namespace

NVCtt::NVCtt(HMODULE module, WORD id) {
    if (!id) return;
    p = static_cast<BYTE*>(NVGetResource(module, id, NV_RT_CTT));
    ok = p != nullptr;
    if (p) size = DWORD(NVSysSize(p));
}

NVCtt::~NVCtt() {
    if (p) NVSysFree(p);
}

void NVWriteBoldPasses(DEVDATA* pdev, const BYTE* bytes, DWORD len, int passes, XFORMOBJ* pxo) {
    NVCHNL* ch = &pdev->Chnl;
    // Offsets of passes 1..3 sit at indexes 1..3, so passes may be at most 4.
    static const POINTL kPass[4] = {{0, 0}, {0, -1}, {1, 0}, {1, -1}};
    for (int p = 0; p < passes; ++p) {
        if (passes > 1) {
            if (p == 0) {
                NVPrintChnl(ch, GS_1mP);
            } else {
                NVPrintChnl(ch, GS_10cP);
                // Each later pass moves by one dot, turned to the text's orientation. The last
                // offset, (1,-1), is the one _PDWriteStrings adds to its tracked position.
                NVRelativeMove(ch, kPass[p].x, kPass[p].y, pxo);
            }
        }
        NVLocMojiKaku(ch, bytes, len, FALSE);
    }
}

// ajText is read as LONGs. [0] and [1] hold the height and width last sent for single-byte and
// full-width faces, and _HANFontSelect uses [2] and [3].
NVTextMirror::NVTextMirror(TAVLINSTATUS& ts)
    : iSelectedFace(ts.dwTextFont),
      iSelectKind(ts.dwTextSelect),
      lLastHeight(reinterpret_cast<LONG*>(ts.ajText)[0]),
      lLastWidth(reinterpret_cast<LONG*>(ts.ajText)[1]),
      lLastSlant(ts.lTextLast[0]),
      lLastOrientation(ts.lTextLast[1]) {}

BOOL _USFontSelect(DEVDATA* pdev, FONTOBJ* pfo, XFORMOBJ* pxo, NVDEVFONT* rec, IFIMETRICS* pifi, BOOL forced) {
    const IFIMETRICS* face = NVDevFontMetrics(pdev, rec);
    if (!face || !pifi) return FALSE;
    NVTextMirror t(pdev->TavlinStatus);
    NVCHNL* ch = &pdev->Chnl;
    BOOL sent = FALSE;
    LONG h = UpDots(pxo, 0, pifi->fwdUnitsPerEm);
    LONG w = UpDots(pxo, pifi->fwdAveCharWidth, 0);
    if (forced || t.iSelectedFace != rec->iFace) {
        NVWriteBYTEChnl(ch, rec->ajSelect, rec->cbSelect);
        t.iSelectedFace = rec->iFace;
        sent = TRUE;
    }
    // Simulated bold lowers both by a dot before comparison, so the mirror holds the lowered
    // values.
    if (pfo->flFontType & FO_SIM_BOLD) {
        --h;
        --w;
    }
    if (forced || t.lLastHeight == 0 || t.lLastHeight != h) {
        NVPrintChnl(ch, GS_hmF, h);
        t.lLastHeight = h;
        sent = TRUE;
    }
    // Width is sent only when bit 0x1 of either pitch-and-family byte is set. Otherwise the mirror
    // is set to 0, so the next face that sends width always sends it.
    if ((pifi->jWinPitchAndFamily & 0x1) || (face->jWinPitchAndFamily & 0x1)) {
        if (forced || t.lLastWidth == 0 || t.lLastWidth != w) {
            NVPrintChnl(ch, GS_wmF, w);
            t.lLastWidth = w;
            sent = TRUE;
        }
    } else {
        t.lLastWidth = 0;
    }
    const bool wantItalic = (pfo->flFontType & FO_SIM_ITALIC) || (pifi->fsSelection & FM_SEL_ITALIC);
    const LONG s = wantItalic && !(face->fsSelection & FM_SEL_ITALIC) ? 1 : 0;
    const LONG o = NVGetOrientation(pxo);
    // -1 marks an unknown slant or orientation and forces the pair out. When both match, the
    // return says only whether face, height or width went out.
    if (!forced && t.lLastSlant != -1 && t.lLastSlant == s && t.lLastOrientation != -1 && t.lLastOrientation == o)
        return sent;
    // 346 is sent when italic is wanted but the face itself is not italic. Rotation goes out as
    // o/10.
    NVPrintChnl(ch, GS_slF, s ? 346 : 0);
    t.lLastSlant = s;
    NVPrintChnl(ch, GS_roF, o / 10);
    t.lLastOrientation = o;
    return TRUE;
}

// ptlCharOrigin is zeroed first, so coP always carries (0,0). When the kind is already 2, only
// changes are sent, and coP follows only if something changed. From any other kind, everything is
// forced and the kind becomes 2.
BOOL _SelectFont(DEVDATA* pdev, FONTOBJ* pfo, NVDEVFONT* rec, IFIMETRICS* pifi, XFORMOBJ* pxo) {
    NVTextMirror t(pdev->TavlinStatus);
    pdev->ptlCharOrigin = {0, 0};
    if (t.iSelectKind == 2) {
        if (_USFontSelect(pdev, pfo, pxo, rec, pifi, FALSE))
            NVPrintChnl(&pdev->Chnl, GS_coP, pdev->ptlCharOrigin.x, pdev->ptlCharOrigin.y);
    } else {
        _USFontSelect(pdev, pfo, pxo, rec, pifi, TRUE);
        NVPrintChnl(&pdev->Chnl, GS_coP, pdev->ptlCharOrigin.x, pdev->ptlCharOrigin.y);
        t.iSelectKind = 2;
    }
    return TRUE;
}

// code is first clamped to the face's range. The table starts with a little-endian type word and
// the first and last codes it covers. Out-of-range codes, failed bounds checks and other types
// return code itself with length 1, so the result may point at the caller's byte.
const BYTE* NVTransCode(const IFIMETRICS* pifi, BYTE* code, const BYTE* table, DWORD size, DWORD* length) {
    if (*code < pifi->chFirstChar || *code > pifi->chLastChar) *code = pifi->chDefaultChar;
    *length = 1;
    if (!table || size < 4) return code;
    const WORD type = WORD(table[0] | table[1] << 8);
    const BYTE first = table[2], last = table[3];
    if (*code < first || *code > last) return code;
    const DWORD i = *code - first;
    // Type 0 holds a WORD offset per code, and the next code's offset ends the string. With first
    // 0x20 and code 0x22, i is 2, offsets are read at 8 and 10, and the string is b-a bytes at
    // table+a.
    if (type == 0 && 4 + 2 * (i + 2) <= size) {
        const DWORD a = table[4 + 2 * i] | table[5 + 2 * i] << 8;
        const DWORD b = table[6 + 2 * i] | table[7 + 2 * i] << 8;
        if (a <= b && b <= size) {
            *length = b - a;
            return table + a;
        }
    } else if (type == 1 && 4 + i < size) {
        return table + 4 + i;
    } else if (type == 2 && 4 + 2 * i + 2 <= size) {
        *length = 2;
        return table + 4 + 2 * i;
    }
    return code;
}

void NVRelativeMove(NVCHNL* ch, LONG dx, LONG dy, XFORMOBJ* pxo) {
    // Orientation is in tenths of degrees, and the move turns by the nearest quarter turn. At 90
    // degrees, (1,0) becomes h 0, v -1, so only a V command goes out.
    const LONG d = (NVGetOrientation(pxo) / 10) % 360;
    LONG h = dx, v = dy;
    if (d > 45 && d <= 135) {
        h = dy;
        v = -dx;
    } else if (d > 135 && d <= 225) {
        h = -dx;
        v = -dy;
    } else if (d > 225 && d <= 315) {
        h = -dy;
        v = dx;
    }
    if (h) NVPrintChnl(ch, GS_H, h);
    if (v) NVPrintChnl(ch, GS_V, v);
}

void NVSetPrintMoveMode(DEVDATA* pdev, int mode) {
    NVPrintChnl(&pdev->Chnl, mode ? GS_1pmP : GS_0pmP);
    pdev->lPrintMoveMode = mode;
}

void NVLocMojiKaku(NVCHNL* ch, const BYTE* bytes, DWORD length, BOOL convert) {
    // Only the first pair is converted to JIS. The rest, or everything when fewer than two bytes
    // arrive, goes out unchanged.
    if (convert && length >= 2) {
        BYTE jis[2];
        NVLocSJtoJis(bytes, jis);
        NVWriteBYTEChnl(ch, jis, 2);
        bytes += 2;
        length -= 2;
    }
    if (length) NVWriteBYTEChnl(ch, bytes, length);
}

void NVLocSelectVerticalFont(const NVDEVFONT* rec, NVCHNL* ch) {
    NVPrintChnl(ch, GS_22ssF);
    // Select bytes from the eighth on follow 2;2ssF. With seven or fewer, only 2;2ssF is sent.
    if (rec->cbSelect > 7) NVWriteBYTEChnl(ch, rec->ajSelect + 7, rec->cbSelect - 7u);
}

void NVTextSetCP(TAVLINSTATUS* ts, NVCHNL* ch, LONG x, LONG y) {
    NVPrintChnl(ch, GS_X, x);
    NVPrintChnl(ch, GS_Y, y);
    ts->ptCP = {x, y};
}

BOOL _PDFastWriteStrings(DEVDATA* pdev, ULONG cGlyphs, GLYPHPOS* pgp, FONTOBJ* pfo, STROBJ* pstro, NVDEVFONT* rec,
                         IFIMETRICS* pifi, XFORMOBJ* pxo) {
    NVCHNL* ch = &pdev->Chnl;
    // Mode 1 plus the pitch command lets the printer advance by ulCharInc on the axes flAccel
    // names, negated when reversed. pgp positions are not used.
    NVSetPrintMoveMode(pdev, 1);
    const int passes = (pfo->flFontType & FO_SIM_BOLD) ? 4 : 1;
    NVCtt table(pdev->hModule, rec->wCttId);
    if (!table.ok) return FALSE;
    LONG inc = LONG(pstro->ulCharInc);
    if (pstro->flAccel & SO_REVERSED) inc = -inc;
    NVPrintChnl(ch, GS_pP, (pstro->flAccel & SO_HORIZONTAL) ? inc : 0, (pstro->flAccel & SO_VERTICAL) ? inc : 0);
    for (ULONG i = 0; i < cGlyphs; ++i) {
        BYTE code = CodeOf(pgp[i].hg, pifi);
        DWORD len = 0;
        const BYTE* bytes = NVTransCode(pifi, &code, table.p, table.size, &len);
        NVWriteBoldPasses(pdev, bytes, len, passes, pxo);
    }
    return TRUE;
}

BOOL _PDWriteStrings(DEVDATA* pdev, ULONG cGlyphs, GLYPHPOS* pgp, FONTOBJ* pfo, NVDEVFONT* rec, IFIMETRICS* pifi,
                     XFORMOBJ* pxo) {
    NVCHNL* ch = &pdev->Chnl;
    TAVLINSTATUS& ts = pdev->TavlinStatus;
    NVTextMirror t(ts);
    const int passes = (pfo->flFontType & FO_SIM_BOLD) ? 4 : 1;
    NVCtt table(pdev->hModule, rec->wCttId);
    if (!table.ok) return FALSE;
    NVSetPrintMoveMode(pdev, 0);
    for (ULONG i = 0; i < cGlyphs; ++i) {
        const POINTL p = pgp[i].ptl;
        // The first glyph is placed absolutely, and later ones move by their difference from ptCP.
        if (i == 0) {
            NVTextSetCP(&ts, ch, p.x, p.y);
        } else {
            if (p.x != ts.ptCP.x) {
                NVPrintChnl(ch, GS_H, p.x - ts.ptCP.x);
                ts.ptCP.x = p.x;
            }
            if (p.y != ts.ptCP.y) NVPrintChnl(ch, GS_V, p.y - ts.ptCP.y);
        }
        // ptCP predicts the printer's advance by the last width sent. A glyph at x 100 with width
        // 20 leaves 120, so a next glyph at 125 sends H 5.
        ts.ptCP.x += t.lLastWidth;
        ts.ptCP.y = p.y;
        BYTE code = CodeOf(pgp[i].hg, pifi);
        DWORD len = 0;
        const BYTE* bytes = NVTransCode(pifi, &code, table.p, table.size, &len);
        NVWriteBoldPasses(pdev, bytes, len, passes, pxo);
        // Follows the last bold pass's (1,-1) offset.
        if (passes == 4) {
            ts.ptCP.x += 1;
            ts.ptCP.y -= 1;
        }
    }
    return TRUE;
}

namespace {

// What the two double-byte selections share: sizes from the face's em and
// its largest increment (made even), the snap to the standard size, the
// face's selection (the vertical form for a vertical twin, with height and
// width exchanged), slant and rotation; each command only when forced (bit
// of force) or changed. lastH and lastW are the mirrors of this kind.
DWORD DoubleByteSelect(DEVDATA* pdev, FONTOBJ* pfo, XFORMOBJ* pxo, NVDEVFONT* rec, IFIMETRICS* pifi, DWORD force,
                       bool half, LONG& lastH, LONG& lastW) {
    const IFIMETRICS* face = NVDevFontMetrics(pdev, rec);
    if (!face || !pifi) return 0;
    NVTextMirror t(pdev->TavlinStatus);
    NVCHNL* ch = &pdev->Chnl;
    LONG h = UpDots(pxo, 0, pifi->fwdUnitsPerEm);
    // Width is the largest increment made even, so 23 becomes 24.
    LONG w = UpDots(pxo, pifi->fwdMaxCharInc, 0);
    w += w & 1;
    // Sizes within 5% above wYRes*96/720 snap to it. At wYRes 600, the snap is 80, so h 82 and w
    // 84 both become 80, but 85 would not snap.
    if ((pdev->flText & 0x8) && (rec->wPfmId == 1 || rec->wPfmId == 2)) {
        const LONG snap = LONG(pdev->PrinterStatus.wYRes) * 96 / 720;
        if (snap <= h && snap <= w && snap * 105 / 100 >= h && snap * 105 / 100 >= w) h = w = snap;
    }
    // Halving follows the snap, so both widths snap on the full width.
    if (half) w /= 2;
    if (pfo->flFontType & FO_SIM_BOLD) {
        --h;
        --w;
    }
    const bool vertical = rec->bVertical != 0;
    DWORD sent = 0;
    // force and the result share bits: 0x1 face, 0x2 height, 0x4 width, 0x8 slant and rotation.
    if ((force & 0x1) || t.iSelectedFace != rec->iFace) {
        if (vertical) NVLocSelectVerticalFont(rec, ch);
        else NVWriteBYTEChnl(ch, rec->ajSelect, rec->cbSelect);
        t.iSelectedFace = rec->iFace;
        sent |= 0x1;
    }
    const bool turned = vertical && !half;  // the full-width forms of a vertical face stand turned
    const LONG sendH = turned ? w : h, sendW = turned ? h : w;
    if ((force & 0x2) || lastH != sendH) {
        NVPrintChnl(ch, GS_hmF, sendH);
        lastH = sendH;
        sent |= 0x2;
    }
    if ((force & 0x4) || lastW != sendW) {
        NVPrintChnl(ch, GS_wmF, sendW);
        lastW = sendW;
        sent |= 0x4;
    }
    const bool italic = ((pfo->flFontType & FO_SIM_ITALIC) || (pifi->fsSelection & FM_SEL_ITALIC)) &&
                        !(face->fsSelection & FM_SEL_ITALIC);
    // A turned face slants by 14 instead of 346 and rotates a further quarter turn, less 14 when
    // italic. At o 0 with italic, degrees = 90-14 = 76.
    const LONG slant = italic ? (turned ? 14 : 346) : 0;
    const LONG o = NVGetOrientation(pxo);
    LONG degrees = o / 10;
    if (turned) {
        degrees = ((o + 900) % 3600) / 10;
        if (italic && (degrees -= 14) < 0) degrees += 360;
    }
    const LONG orientation = turned ? -1 : o;
    // Because orientation is -1 for a turned face, slant and rotation are resent on every call.
    if ((force & 0x8) || t.lLastSlant != slant || t.lLastOrientation != orientation || orientation == -1) {
        NVPrintChnl(ch, GS_slF, slant);
        NVPrintChnl(ch, GS_roF, degrees);
        t.lLastSlant = slant;
        t.lLastOrientation = orientation;  // a vertical face leaves it unknown
        sent |= 0x8;
    }
    // Any change ends with 0;1mcF for full width or 0;2mcF for half width.
    if (sent) NVPrintChnl(ch, half ? GS_02mcF : GS_01mcF);
    return sent;
}

}  // namespace

DWORD _ZENFontSelect(DEVDATA* pdev, FONTOBJ* pfo, XFORMOBJ* pxo, NVDEVFONT* rec, IFIMETRICS* pifi, DWORD force) {
    NVTextMirror t(pdev->TavlinStatus);
    // Full width shares ajText [0] and [1] with the single-byte selector.
    return DoubleByteSelect(pdev, pfo, pxo, rec, pifi, force, false, t.lLastHeight, t.lLastWidth);
}

DWORD _HANFontSelect(DEVDATA* pdev, FONTOBJ* pfo, XFORMOBJ* pxo, NVDEVFONT* rec, IFIMETRICS* pifi, DWORD force) {
    // Half width keeps its own height and width in ajText [2] and [3].
    LONG* words = reinterpret_cast<LONG*>(pdev->TavlinStatus.ajText) + 2;
    return DoubleByteSelect(pdev, pfo, pxo, rec, pifi, force, true, words[0], words[1]);
}
