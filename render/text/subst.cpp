#include "subst.h"
#include <cstring>
#include "common/defaults.h"
#include "common/helpers.h"

namespace {

LPCWSTR FamilyOf(const IFIMETRICS* m) {
    return m && m->dpwszFamilyName > 0 && ULONG(m->dpwszFamilyName) < m->cjThis
               ? reinterpret_cast<LPCWSTR>(reinterpret_cast<const BYTE*>(m) + m->dpwszFamilyName)
               : nullptr;
}

// Offset of a simulation in the face's simulation block, 0 when none.
LONG SimOffset(const IFIMETRICS* m, bool italic) {
    if (!m->dpFontSim || ULONG(m->dpFontSim) + sizeof(FONTSIM) > m->cjThis) return 0;
    const auto* fs = reinterpret_cast<const FONTSIM*>(reinterpret_cast<const BYTE*>(m) + m->dpFontSim);
    return italic ? fs->dpItalic : fs->dpBold;
}

// The table entries: printer data when it holds a nonzero count, else the
// model's default table. Null on failure.
NVSubstEntry* ReadTable(HMODULE module, HANDLE hPrinter, WORD defaultId, DWORD* count) {
    DWORD n = 0, type = 0, needed = 0;
    WCHAR countName[] = u"NVNumberTTSTable";
    if (hPrinter && GetPrinterDataW(hPrinter, countName, &type, reinterpret_cast<BYTE*>(&n), 4, &needed) == ERROR_SUCCESS &&
        needed == 4 && n) {
        if (n > 0x10000) return nullptr;
        auto* t = static_cast<NVSubstEntry*>(GlobalAlloc(GPTR, n * sizeof(NVSubstEntry)));
        if (!t) return nullptr;
        WCHAR tableName[] = u"NVTTSTable";
        if (GetPrinterDataW(hPrinter, tableName, &type, reinterpret_cast<BYTE*>(t), n * sizeof(NVSubstEntry), &needed) !=
                ERROR_SUCCESS ||
            needed != n * sizeof(NVSubstEntry)) {
            GlobalFree(t);
            return nullptr;
        }
        *count = n;
        return t;
    }
    return NVGetDefaultSubstTable(module, nullptr, defaultId, count);
}

}  // namespace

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
        const IFIMETRICS* dev = pdev->aFontInfo[f - 1].pIfiMetrics;
        if (!dev) return 0;
        LPCWSTR name = FamilyOf(dev);
        if (name && NVWStrcmp(family, name) == 0) {
            const DWORD s = NVCheckFontAttribute(tt, dev, pfo);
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
    const bool vertical = family[0] == u'@';
    if (vertical) ++family;
    for (DWORD e = 0; e < count; ++e) {
        WCHAR tname[33] = {}, dname[33] = {};
        std::memcpy(tname, table[e].TrueTypeFace, sizeof table[e].TrueTypeFace);
        std::memcpy(dname, table[e].DeviceFont, sizeof table[e].DeviceFont);
        if (NVWStrcmp(tname, family) != 0) continue;
        for (DWORD f = 1; f <= faces; ++f) {
            const NVDEVFONT& rec = pdev->aFontInfo[f - 1];
            if (!rec.pIfiMetrics || bool(rec.bVertical) != vertical) continue;
            LPCWSTR name = FamilyOf(rec.pIfiMetrics);
            if (!name || (vertical && !*name)) continue;
            if (NVWStrcmp(dname, vertical ? name + 1 : name) != 0) continue;
            const DWORD s = NVCheckFontAttribute(tt, rec.pIfiMetrics, pfo);
            if (s < bestScore) {
                bestScore = s;
                best = f;
            }
        }
    }
    GlobalFree(table);
    return best;
}
