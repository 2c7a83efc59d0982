/*
 * Picks a device face to stand in for a TrueType font and writes text in it. NVGetSubstFontID
 * first looks for a device face of the same family, then for one the stored or default
 * substitution table pairs with that family, and NVCheckFontAttribute scores every candidate. Both
 * writers build a SubstRun, which maps each character to one byte, loads the code table and
 * settles the bold passes; bytes go out through Write only when its ok is set. The fast writer
 * sets one fixed advance, while the other moves the current point before each glyph.
 */
#include "subst.h"
#include "common/sysseam.h"
#include <cstring>
#include "common/defaults.h"
#include "common/helpers.h"
#include <vector>
#include "attrib.h"
#include "devtext.h"
#include "fontinfo.h"
#include "format.h"

namespace {

// The family name, or none unless it starts inside the record and ends
// there too: a device face's metrics are a resource of the module, and the
// names are compared as terminated strings.
LPCWSTR FamilyOf(const IFIMETRICS* m) {
    // Rejects a missing, non-positive or out-of-record name offset before any byte is read.
    if (!m || m->dpwszFamilyName <= 0 || ULONG(m->dpwszFamilyName) >= m->cjThis) return nullptr;
    const BYTE* name = reinterpret_cast<const BYTE*>(m) + m->dpwszFamilyName;
    // Scans whole characters only up to the record's end; a name with no terminator inside the
    // record gives null.
    for (ULONG left = (m->cjThis - ULONG(m->dpwszFamilyName)) / sizeof(WCHAR), c = 0; c < left; ++c)
        if (name[2 * c] == 0 && name[2 * c + 1] == 0) return reinterpret_cast<LPCWSTR>(name);
    return nullptr;
}

// Offset of a simulation in the face's simulation block, 0 when none.
LONG SimOffset(const IFIMETRICS* m, bool italic) {
    // The simulation block must lie wholly inside the record; otherwise the face counts as having
    // no simulation.
    if (!m->dpFontSim || ULONG(m->dpFontSim) + sizeof(FONTSIM) > m->cjThis) return 0;
    const auto* fs = reinterpret_cast<const FONTSIM*>(reinterpret_cast<const BYTE*>(m) + m->dpFontSim);
    return italic ? fs->dpItalic : fs->dpBold;
}

// The table entries: the printer's stored table, else (none stored, or one
// cut short or of the wrong size) the model's default table. Null on failure.
NVSubstEntry* ReadTable(HMODULE module, HANDLE hPrinter, WORD defaultId, DWORD* count) {
    NVSubstEntry* t = nullptr;
    // The stored table is used only on NV_STORED_READ; the caller frees whichever table comes back
    // with NVSysFree.
    if (hPrinter && NVReadStoredSubstTable(hPrinter, &t, count) == NV_STORED_READ) return t;
    return NVGetDefaultSubstTable(module, nullptr, defaultId, count);
}

}  // namespace

// Lower scores fit better: an italic request adds 32 for a face that isn't italic and 2 for one
// with no italic simulation, and bold adds 16 and 1. A bold request on a regular face with a bold
// simulation scores 16; the most is 51, under the 0xFFFF start.
DWORD NVCheckFontAttribute(const IFIMETRICS* tt, const IFIMETRICS* dev, const FONTOBJ* pfo) {
    const bool italic = (pfo->flFontType & FO_SIM_ITALIC) || (tt->fsSelection & FM_SEL_ITALIC);
    const bool bold = (pfo->flFontType & FO_SIM_BOLD) || (tt->fsSelection & FM_SEL_BOLD);
    DWORD score = 0;
    if (italic) {
        if (!(dev->fsSelection & FM_SEL_ITALIC)) score += 32;
        if (!SimOffset(dev, true)) score += 2;
    }
    if (bold) {
        if (!(dev->fsSelection & FM_SEL_BOLD)) score += 16;
        if (!SimOffset(dev, false)) score += 1;
    }
    return score;
}

DWORD NVGetSubstFontID(HMODULE module, HANDLE hPrinter, DEVDATA* pdev, FONTOBJ* pfo) {
    const IFIMETRICS* tt = FONTOBJ_pifi(pfo);
    LPCWSTR family = FamilyOf(tt);
    if (!family) return 0;
    const DWORD faces = pdev->cDevFonts < NV_MAX_DEVFONTS ? pdev->cDevFonts : NV_MAX_DEVFONTS;
    // same family first
    DWORD best = 0, bestScore = 0xFFFF;
    for (DWORD f = 1; f <= faces; ++f) {
        const IFIMETRICS* dev = NVDevFontMetrics(pdev, &pdev->aFontInfo[f - 1]);
        // A face without metrics ends this pass with 0, while the table pass skips such faces.
        if (!dev) return 0;
        LPCWSTR name = FamilyOf(dev);
        if (name && NVWStrcmp(family, name) == 0) {
            const DWORD s = NVCheckFontAttribute(tt, dev, pfo);
            // Only strictly lower scores replace the best, so ties keep the lower face number.
            if (s < bestScore) {
                bestScore = s;
                best = f;
            }
        }
    }
    if (best) return best;
    DWORD count = 0;
    NVSubstEntry* table = ReadTable(module, hPrinter, WORD(pdev->dwModelWord72), &count);
    if (!table) return 0;
    // A leading '@' asks for a vertical face; the table is searched by the name without it.
    const bool vertical = family[0] == u'@';
    if (vertical) ++family;
    for (DWORD e = 0; e < count; ++e) {
        // Names are copied into zero-filled locals before being compared as terminated strings.
        WCHAR tname[33] = {}, dname[33] = {};
        std::memcpy(tname, table[e].TrueTypeFace, sizeof table[e].TrueTypeFace);
        std::memcpy(dname, table[e].DeviceFont, sizeof table[e].DeviceFont);
        if (NVWStrcmp(tname, family) != 0) continue;
        for (DWORD f = 1; f <= faces; ++f) {
            const NVDEVFONT& rec = pdev->aFontInfo[f - 1];
            const IFIMETRICS* dev = NVDevFontMetrics(pdev, &rec);
            if (!dev || bool(rec.bVertical) != vertical) continue;
            LPCWSTR name = FamilyOf(dev);
            if (!name || (vertical && !*name)) continue;
            // A vertical face's own name is compared without its first character, and its vertical
            // flag must match the request.
            if (NVWStrcmp(dname, vertical ? name + 1 : name) != 0) continue;
            const DWORD s = NVCheckFontAttribute(tt, dev, pfo);
            if (s < bestScore) {
                bestScore = s;
                best = f;
            }
        }
    }
    NVSysFree(table);
    return best;
}

// Code points from 0xF000 up keep only their low byte, so 0xF041 looks up 0x41; a value missing
// from NvCode becomes 0x2E.
BYTE NVSubstByte(WCHAR w) {
    if (w >= 0xF000) w = WCHAR(w & 0xFF);
    for (const NVCODE& row : NvCode)
        if (row.wUnicode == w) return BYTE(row.wCode);
    return 0x2E;
}

namespace {

// What both writers share: the face's metrics, the bold passes (a bold
// request on a face that is not bold itself), the code table and the bytes
// of the text. ok is false when any of them cannot be had.
struct SubstRun {
    NVCtt table;
    std::vector<BYTE> bytes;
    int passes = 1;
    bool ok = false;
    SubstRun(DEVDATA* pdev, ULONG count, FONTOBJ* pfo, NVDEVFONT* rec, IFIMETRICS* pifi, LPCWSTR wide)
        : table(pdev->hModule, NVDevFontMetrics(pdev, rec) ? rec->wCttId : 0) {
        const IFIMETRICS* face = NVDevFontMetrics(pdev, rec);
        if (!face || !pifi || !table.ok || !wide) return;
        const bool bold = (pfo->flFontType & FO_SIM_BOLD) || (pifi->fsSelection & FM_SEL_BOLD);
        // A bold request on a face that isn't bold itself is sent as 4 passes.
        passes = bold && !(face->fsSelection & FM_SEL_BOLD) ? 4 : 1;
        bytes.reserve(count);
        for (ULONG i = 0; i < count; ++i) bytes.push_back(NVSubstByte(wide[i]));
        ok = true;
    }
    void Write(DEVDATA* pdev, ULONG i, const IFIMETRICS* pifi, XFORMOBJ* pxo) {
        BYTE code = bytes[i];
        DWORD len = 0;
        // Each byte goes through the face's code table on its own, and the result is written once
        // per pass.
        const BYTE* out = NVTransCode(pifi, &code, table.p, table.size, &len);
        NVWriteBoldPasses(pdev, out, len, passes, pxo);
    }
};

}  // namespace

BOOL NVSubstFastWriteStrings(DEVDATA* pdev, ULONG cGlyphs, FONTOBJ* pfo, STROBJ* pstro, NVDEVFONT* rec,
                             IFIMETRICS* pifi, XFORMOBJ* pxo, LPCWSTR wide) {
    SubstRun run(pdev, cGlyphs, pfo, rec, pifi, wide);
    if (!run.ok) return FALSE;
    // Move mode 1 with a single GS_pP increment lets the printer place every character; no
    // per-glyph position is sent.
    NVSetPrintMoveMode(pdev, 1);
    // Each single-byte character advances by the whole fixed increment.
    LONG inc = LONG(pstro->ulCharInc);
    // SO_REVERSED runs the increment backwards; each axis gets the increment only when its flag is
    // set.
    if (pstro->flAccel & SO_REVERSED) inc = -inc;
    NVPrintChnl(&pdev->Chnl, GS_pP, (pstro->flAccel & SO_HORIZONTAL) ? inc : 0, (pstro->flAccel & SO_VERTICAL) ? inc : 0);
    for (ULONG i = 0; i < cGlyphs; ++i) run.Write(pdev, i, pifi, pxo);
    return TRUE;
}

BOOL NVSubstWriteStrings(DEVDATA* pdev, ULONG cGlyphs, GLYPHPOS* pgp, FONTOBJ* pfo, NVDEVFONT* rec, IFIMETRICS* pifi,
                         XFORMOBJ* pxo, LPCWSTR wide) {
    SubstRun run(pdev, cGlyphs, pfo, rec, pifi, wide);
    if (!run.ok) return FALSE;
    NVCHNL* ch = &pdev->Chnl;
    TAVLINSTATUS& ts = pdev->TavlinStatus;
    NVTextMirror t(ts);
    // A fixed-pitch face, either the requested one or the substitute, switches to move mode 0.
    if ((pifi->jWinPitchAndFamily & 0x1) || (NVDevFontMetrics(pdev, rec)->jWinPitchAndFamily & 0x1)) NVSetPrintMoveMode(pdev, 0);
    for (ULONG i = 0; i < cGlyphs; ++i) {
        const POINTL p = pgp[i].ptl;
        if (i > 0) {
            // With a nonzero lLastWidth the tracked point steps by relative GS_H and GS_V moves;
            // otherwise the absolute position is set. The first glyph is not moved.
            if (t.lLastWidth) {
                if (p.x != ts.ptCP.x) {
                    NVPrintChnl(ch, GS_H, p.x - ts.ptCP.x);
                    ts.ptCP.x = p.x;
                }
                if (p.y != ts.ptCP.y) NVPrintChnl(ch, GS_V, p.y - ts.ptCP.y);
            } else {
                NVSetCP(&ts, ch, p.x, p.y);  // a proportional face moves by its own widths
            }
        }
        // The tracked point advances by lLastWidth after each glyph, and its y follows the glyph's
        // line.
        if (t.lLastWidth) {
            ts.ptCP.x += t.lLastWidth;
            ts.ptCP.y = p.y;
        }
        run.Write(pdev, i, pifi, pxo);
        // After four bold passes the tracked point is shifted one unit in x and back one in y.
        if (run.passes == 4 && t.lLastWidth) {
            ts.ptCP.x += 1;
            ts.ptCP.y -= 1;
        }
    }
    return TRUE;
}
