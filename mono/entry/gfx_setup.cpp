// Device set-up of the graphics entry: the stored device property checked
// against the model, the user papers added to the paper list, the page
// geometry and zoom, the engine's capability records, and the paper and
// source mapping.
#include "gfxentry.h"

#include <algorithm>
#include <cstring>

#include "delvo/handles.h"

namespace mono {

namespace {

// Turns a byte offset stored in the model record into an address counted from the record's start.
// Callers test the offset for zero before they read through the result.
const BYTE* At(const NVModelInfo500* m, WORD offset) { return reinterpret_cast<const BYTE*>(m) + offset; }
// Reads a little-endian 16-bit value byte by byte, so alignment does not matter; the bytes 0x34,
// 0x12 read as 0x1234.
WORD W(const BYTE* p) { return static_cast<WORD>(p[0] | (p[1] << 8)); }
// By value: the records are packed, so their fields are never bound to references.
WORD Least(WORD a, WORD b) { return a < b ? a : b; }
uint32_t Least32(uint32_t a, uint32_t b) { return a < b ? a : b; }
// Converts tenths of a millimetre to dots at res dots per inch, with 254 tenths to the inch,
// rounding to nearest: 2100 at 600 gives (1260000 + 127) / 254 = 4961.
DWORD Dots(DWORD tenthMm, DWORD res) { return (tenthMm * res + 127) / 254; }

// The option table (feeder units): id, name, n sources, list offset.
const NVUnitRow500* OptionRow(const NVModelInfo500* m, WORD id) {
    // Rows have varying length, so they are walked with NVNextUnitRow500. A zero table offset
    // stops the loop before the first row is read.
    const auto* r = reinterpret_cast<const NVUnitRow500*>(At(m, m->miFeederList));
    for (WORD i = 0; m->miFeederList && i < m->miFeederCount; ++i, r = NVNextUnitRow500(r))
        if (r->id == id) return r;
    // Null when the id is absent or the model has no option table; the caller then drops that
    // option.
    return nullptr;
}

// The count in the first row of the source-group table; zero when the model has no such table.
WORD BaseSources(const NVModelInfo500* m) {
    if (!m->miSourceGroups) return 0;
    return reinterpret_cast<const NVUnitRow500*>(At(m, m->miSourceGroups))->count;
}

// Card table entries are 8 bytes each, with the id in their first word; only the first count
// entries are searched.
bool InCardTable(const NVModelInfo500* m, WORD list, WORD count, WORD id) {
    for (WORD i = 0; list && i < count; ++i)
        if (W(At(m, list) + 8 * i) == id) return true;
    return false;
}

}  // namespace

// Derives the print-mode bits from the render kind and the public colour setting, where dmColor 2
// is DMCOLOR_COLOR. Kind 0 gives an image page, kind 2 gives journal plus colour or substitution,
// and any other kind gives journal alone.
uint32_t PrintModeOf(const Devmode500& d) {
    uint32_t mode;
    const bool colour = d.pub.dmColor == 2;
    if (d.priv.pvRenderKind == 0) mode = kPrintImagePage;
    else if (d.priv.pvRenderKind == 2) mode = (d.priv.pvImageMode != 0 && colour) ? kPrintJournal | kPrintColour
                                                                                   : kPrintJournal | kPrintSubstitution;
    else mode = kPrintJournal;
    // Colour is added for every render kind. So kind 2 with colour on and image mode 0 ends up
    // with journal, substitution and colour together.
    if (colour) mode |= kPrintColour;
    return mode;
}

// Brings the stored property in line with what the model offers, in the numbered steps below. list
// is used to check tray papers, and res supplies the default paper name.
void ValidateProperty500(HMODULE res, const NVModelInfo500* m, DeviceProperty500* p, HANDLE,
                         const NVPaperList500* list) {
    // 1. Option sources from the installed options (at most three options,
    // at most six sources: the first six are kept).
    p->dpOptSourceCount = 0;
    // Option sources are rebuilt from scratch on every call, so ids left from an earlier option
    // set never survive.
    std::memset(p->dpOptSourceIds, 0, sizeof p->dpOptSourceIds);
    // Too many options clears them all rather than trimming the list.
    if (p->dpFeederCount > m->miFeederCount || p->dpFeederCount > 3) {
        p->dpFeederCount = 0;
        std::memset(p->dpFeederIds, 0, sizeof p->dpFeederIds);
    } else {
        // Known options are moved forward in place and unknown ones dropped: ids {5, 9, 7} with 9
        // unknown become {5, 7, 0} with a count of 2.
        WORD kept = 0;
        for (WORD i = 0; i < p->dpFeederCount; ++i) {
            const NVUnitRow500* r = OptionRow(m, p->dpFeederIds[i]);
            if (!r) continue;
            // Source entries are 16 bytes with the id in the first word. The six-source cap spans
            // all options together, and an option whose sources were cut off is still kept.
            for (WORD k = 0; k < r->count && p->dpOptSourceCount < 6; ++k)
                p->dpOptSourceIds[p->dpOptSourceCount++] = W(At(m, r->list) + 16 * k);
            p->dpFeederIds[kept++] = p->dpFeederIds[i];
        }
        for (WORD i = kept; i < 3; ++i) p->dpFeederIds[i] = 0;
        p->dpFeederCount = kept;
    }
    // 2. Font cards.
    p->dpCardSlots = m->miCardSlots;
    // At most five cards per slot table are considered.
    p->dpCardCountA = Least(p->dpCardCountA, 5);
    p->dpCardCountB = Least(p->dpCardCountB, 5);
    // Every card is dropped when the model has no slots or no card tables, when none are
    // requested, or when the two counts together exceed the slots.
    if (m->miCardSlots == 0 || (p->dpCardCountA == 0 && p->dpCardCountB == 0) ||
        (m->miCardACount == 0 && m->miCardBCount == 0) || p->dpCardSlots < p->dpCardCountA + p->dpCardCountB)
        p->dpCardCountA = p->dpCardCountB = 0;
    // Each slot's first count ids: kept when its table has them.
    for (int slot = 0; slot < 2; ++slot) {
        const WORD listWord = slot ? m->miCardBList : m->miCardAList, rows = slot ? m->miCardBCount : m->miCardACount;
        const WORD count = slot ? p->dpCardCountB : p->dpCardCountA;
        WORD kept = 0;
        for (WORD i = 0; i < count; ++i) {
            const WORD id = slot ? p->dpCardIdsB[i] : p->dpCardIdsA[i];
            // A zero or unknown id is zeroed where it stands without moving the others; the slot's
            // count becomes the number of valid ids.
            if (id && InCardTable(m, listWord, rows, id)) ++kept;
            else if (slot) p->dpCardIdsB[i] = 0;
            else p->dpCardIdsA[i] = 0;
        }
        if (slot) p->dpCardCountB = kept;
        else p->dpCardCountA = kept;
    }
    if (p->dpCardSlots < p->dpCardCountA + p->dpCardCountB) p->dpCardCountA = p->dpCardCountB = 0;
    // A slot left with no cards has its whole id array cleared.
    if (!p->dpCardCountA) std::memset(p->dpCardIdsA, 0, sizeof p->dpCardIdsA);
    if (!p->dpCardCountB) std::memset(p->dpCardIdsB, 0, sizeof p->dpCardIdsB);
    // 3. Memory.
    bool known = false;
    // The stored memory size is kept only if it matches an entry of the model's list. Otherwise
    // the first entry is used. A model with no list leaves the value untouched.
    for (WORD i = 0; m->miMemoryList && i < m->miMemoryCount; ++i)
        known = known || NVModelDword500(m, m->miMemoryList, i) == p->dpMemory;
    if (!known && m->miMemoryList && m->miMemoryCount) p->dpMemory = NVModelDword500(m, m->miMemoryList, 0);
    // 4. Possible sources.
    WORD total = BaseSources(m);
    const auto* r = reinterpret_cast<const NVUnitRow500*>(At(m, m->miFeederList));
    for (WORD i = 0; m->miFeederList && i < m->miFeederCount; ++i, r = NVNextUnitRow500(r)) total += r->count;
    p->dpSourceTotal = total;
    // 5. Tray assignments, at most ten.
    const WORD entries = Least(static_cast<WORD>(BaseSources(m) + p->dpOptSourceCount), 10);
    WORD kept = 0;
    for (WORD i = 0; i < entries; ++i) {
        NVSourceSlot500 e = p->dpSourceSlots[i];
        // Entries with source id 263 or 264, and sources NVIsSourceAvailable rejects, are dropped,
        // and the entries after them move up.
        if (e.wSourceId == 263 || e.wSourceId == 264 || !NVIsSourceAvailable(m, e.wSourceId, p)) continue;
        WCHAR name[32];
        // The name is looked up in a local copy with a forced terminator, so the lookup never runs
        // past 32 characters; the stored entry is not changed by this.
        std::memcpy(name, e.szPaperName, sizeof name);
        name[31] = 0;
        // Unless both the paper id and the name are found in the list, the paper is reset to 0 and
        // the name is replaced by resource string 10000 in the model's language.
        if (!(NVIsPaperInList(e.wPaper, list, TRUE) && NVFindPaperByName(list, name))) {
            e.wPaper = 0;
            std::memset(e.szPaperName, 0, sizeof e.szPaperName);
            NVLoadLangString(res, 10000, e.szPaperName, 32, NVIsUserLanguage(m->miLangId));
        }
        p->dpSourceSlots[kept++] = e;
    }
    // Unused tray entries are reset to the default-initialised value.
    for (WORD i = kept; i < 10; ++i) p->dpSourceSlots[i] = NVSourceSlot500{};
    p->dpSourceSlotCount = kept;
    // The output units looked up in the mailbox table: at most ten.
    p->dpOutUnitCount = Least(p->dpOutUnitCount, 10);
    p->dpOutTrayCount = Least(p->dpOutTrayCount, 10);
    // 6. Duplex unit.
    if (m->miFlags78 & 0x08) p->dpOptionFlags |= 1;
}

// Returns a new list with user-size entries placed before the last entry of list, or null when
// nothing is added or a step fails. The caller owns the GlobalAlloc block. Room for n + 2 entries
// covers the n − 1 copied entries, up to two added entries and the last entry.
NVPaperList500* AddUserPaperEntries(const NVPaperList500* list, const NVModelInfo500* m, const Devmode500* d,
                                    const NVPaperTable500* t) {
    // A zero baseRes would make the mm conversion divide by zero.
    if (!list || !list->count || !t || !t->baseRes) return nullptr;
    const WORD n = list->count;
    auto* out = static_cast<NVPaperList500*>(GlobalAlloc(GPTR, NVPaperListSize(static_cast<WORD>(n + 2))));
    if (!out) return nullptr;
    // Every entry but the last is copied, so the last can be appended after the user entries and
    // stay the closing one.
    std::memcpy(out->entries, list->entries, sizeof(NVPaperEntry500) * (n - 1));
    WORD count = static_cast<WORD>(n - 1);
    // Dots at the model's base resolution to tenths of a millimetre: 600 dots at 600 gives 254.
    auto mm = [&](DWORD dots) { return static_cast<LONG>(dots * 254 / t->baseRes); };
    const LONG minW = mm(NVSizeRange500(m, 0)), minL = mm(NVSizeRange500(m, 1));
    const LONG maxW = mm(NVSizeRange500(m, 2)), maxL = mm(NVSizeRange500(m, 3));
    // Each added entry gets paper id 256, with the model's margins converted. Right and bottom are
    // measured back from the far edges.
    auto add = [&](WORD form, LONG w, LONG l, const WCHAR* name) {
        NVPaperEntry500& e = out->entries[count++];
        e = NVPaperEntry500{};
        e.formIndex = form;
        e.paperId = 256;
        e.width = w;
        e.length = l;
        e.left = mm(m->miMarginLeft);
        e.top = mm(m->miMarginTop);
        e.right = w - mm(m->miMarginRight);
        e.bottom = l - mm(m->miMarginBottom);
        std::memcpy(e.name, name, sizeof e.name);
        const bool outside = w < minW || w > maxW || l < minL || l > maxL;
        // Bit 0x10 always, plus 1 when the size is outside the model's range or 2 when inside: a
        // width of 2000 in a 900–3000 range with the length also in range gives 0x12.
        e.flags = static_cast<WORD>(0x10 | (outside ? 1 : 2));
    };
    bool added = false;
    const WORD ps = static_cast<WORD>(d->pub.dmPaperSize);
    // Paper 256 or any value of 1000 and up is treated as a user size and named after the
    // devmode's form name.
    if (ps == 256 || ps >= 1000) {
        WCHAR name[32] = {};
        std::memcpy(name, d->pub.dmFormName, sizeof name);
        add(ps, d->pub.dmPaperWidth, d->pub.dmPaperLength, name);
        added = true;
    }
    const WORD op = static_cast<WORD>(d->priv.pvOutputPaper);
    if (op == 256 || op >= 1000) {
        LONG w = d->priv.pvOutCustomWidth, l = d->priv.pvOutCustomLength;
        // Sizes whose unit is not 1 pass through NVConvertMmInch. The WORD cast keeps only the low
        // 16 bits.
        if (d->priv.pvOutCustomUnit != 1) {
            w = NVConvertMmInch(static_cast<WORD>(w), 0);
            l = NVConvertMmInch(static_cast<WORD>(l), 0);
        }
        const WCHAR name[32] = {1};
        add(op, w, l, name);
        added = true;
    }
    // When there is no user size, the block is freed and null returned, so the caller keeps its
    // original list.
    if (!added) {
        GlobalFree(out);
        return nullptr;
    }
    out->entries[count++] = list->entries[n - 1];
    out->count = count;
    return out;
}

// Fills the host device block from the devmode, property and model. It works on a copy of the
// model so the margin change for kind 527 stays local. It returns FALSE on a zero resolution or an
// unknown paper, and fields set before that point keep their values.
BOOL SetUpHostGeometry(HANDLE printer, HostPdev* h, const NVModelInfo500* m0, const DeviceProperty500* p,
                       const Devmode500* d, const NVPaperList500* list, const NVPaperTable500* t) {
    NVModelInfo500 m = *m0;  // margins may change for paper 527
    h->signature = kHostSignature;
    h->codePage = p->dpCodePage;
    h->charset = p->dpHeader4[2];
    h->palette = 0;
    h->printer = delvo::AddressToDword(printer);
    h->printMode = PrintModeOf(*d);
    uint32_t f = 0;
    if (d->priv.pvImageFlags & 0x02) f |= kHostFlag4;
    const BYTE flags698 = static_cast<BYTE>(d->priv.pvFormFlags);
    if (flags698 & 0x02) f |= kHostFlag8;
    if (flags698 & 0x04) f |= kHostGlyphCache;
    if ((h->printMode & kPrintSubstitution) && (flags698 & 0x01)) f |= kHostSubstWanted;
    const WORD layout = d->priv.pvLayoutFlags;
    if (layout & 0x01) f |= kHostOutputPaper;
    if (layout & 0x10) f |= kHostTurned;
    if (layout & 0x08) f |= kHostNup;
    if (layout & 0x02) f |= kHostUserZoom;
    if (!(m.miFlags79 & 0x04)) f |= kHostNoImageCompress;
    if (m.miFlags85 & 0x10) f |= kHostCollateFromDevmode;
    // Only the settings-sent and job-carried bits survive from earlier calls; every other flag is
    // recomputed.
    h->flags = (h->flags & (kHostSettingsSent | kHostJobCarried)) | f;

    h->optionFontDirCount = 0;
    // Non-zero slot-A card ids are packed together, skipping the gaps ValidateProperty500 may
    // leave.
    for (int i = 0; i < 5; ++i)
        if (const WORD id = p->dpCardIdsA[i]) h->optionFontDir[h->optionFontDirCount++] = id;
    h->substDefaultsId = m.miTtsDefId;
    h->modelId = m.miModelId;
    h->orientation = d->pub.dmOrientation;
    h->paperKind = static_cast<WORD>(d->pub.dmPaperSize);
    h->copies = static_cast<uint32_t>(d->pub.dmCopies);
    h->scale = static_cast<uint32_t>(d->pub.dmScale);
    h->memory = p->dpMemory;
    h->baseResX = m.miBaseResX;
    h->baseResY = m.miBaseResY;
    // Both axes take the single devmode resolution.
    h->resX = h->resY = static_cast<uint32_t>(d->priv.pvResolutionX);
    h->s648High = d->priv.pvRenderOption >> 8;
    h->s648Low = d->priv.pvRenderOption & 0xFF;
    h->s650 = d->priv.pvRenderCode;
    // Tested here, before the geometry lambda divides by these values.
    if (!h->resX || !m.miBaseResX || !m.miBaseResY) return FALSE;
    // Only dmOrientation 2 (DMORIENT_LANDSCAPE) counts as landscape; any other value is portrait.
    const bool portrait = d->pub.dmOrientation != 2;

    // The size of a paper kind in dots and its margins; false when unknown.
    auto geometry = [&](WORD form, WORD kind, DWORD* pw, DWORD* pl, DWORD* lm, DWORD* tm, DWORD* printW,
                        DWORD* printL) -> bool {
        WORD w, l;
        if (!NVGetPaperSize(form, list, &w, &l)) return false;
        // Margins in base-resolution units become device dots, with left and top swapped in
        // landscape: 120 at base 600 and resolution 300 gives 60.
        const DWORD ml = m.miMarginLeft, mt = m.miMarginTop;
        *lm = portrait ? ml * h->resX / m.miBaseResX : mt * h->resY / m.miBaseResY;
        *tm = portrait ? mt * h->resY / m.miBaseResY : ml * h->resX / m.miBaseResX;
        // For user sizes the paper is converted from its list size, and the printable area is the
        // paper minus equal margins on both sides: 2100 at 600 portrait gives 4961, less 2 × 60 is
        // 4841.
        if (kind == 256 || kind >= 1000) {
            *pw = portrait ? Dots(w, h->resX) : Dots(l, h->resY);
            *pl = portrait ? Dots(l, h->resY) : Dots(w, h->resX);
            *printW = *pw - 2 * *lm;
            *printL = *pl - 2 * *tm;
        } else {
            // For table kinds the printable area comes from the paper table and the paper is the
            // printable area plus both margins.
            WORD look = kind;
            // This changes the captured copy of the model, so the later output-paper call sees
            // these margins too.
            if (kind == 527 && portrait) m.miMarginLeft = m.miMarginRight = 80;
            // Landscape 527 is looked up as kind 9.
            if (kind == 527 && !portrait) look = 9;
            if (kind == 527 && portrait) {
                *lm = 80u * h->resX / m.miBaseResX;
            }
            const ULONG_PTR v = NVGetPaperTableItem(t, look, 2, static_cast<WORD>(h->resX));
            if (!v) return false;
            // The table item packs two 16-bit values: 0x012C0190 gives 300 and 400, taken as width
            // and length in portrait and swapped in landscape. A zero item means the kind is
            // unknown.
            const DWORD hi = static_cast<DWORD>(v >> 16) & 0xFFFF, lo = static_cast<DWORD>(v) & 0xFFFF;
            *printW = portrait ? hi : lo;
            *printL = portrait ? lo : hi;
            *pw = *printW + 2 * *lm;
            *pl = *printL + 2 * *tm;
        }
        return true;
    };
    const WORD form = static_cast<WORD>(d->pub.dmPaperSize);
    WORD wmm, lmm;
    if (!NVGetPaperSize(form, list, &wmm, &lmm)) return FALSE;
    h->paperWidthMm = wmm;
    h->paperLengthMm = lmm;
    // paperKind, first set from dmPaperSize, is replaced by the list's kind for the form.
    h->paperKind = NVGetPaperKind(form, list);
    DWORD pw, pl, lm, tm, prw, prl;
    if (!geometry(form, static_cast<WORD>(h->paperKind), &pw, &pl, &lm, &tm, &prw, &prl)) return FALSE;
    h->paperWidth = pw;
    h->paperLength = pl;
    h->leftMargin = lm;
    h->topMargin = tm;
    h->printableWidth = prw;
    h->printableLength = prl;
    // Without the output-paper flag, the output paper is the document paper.
    const WORD outForm = (f & kHostOutputPaper) ? static_cast<WORD>(d->priv.pvOutputPaper) : form;
    h->outputPaper = outForm;
    // Zoom is in thousandths, so 1000 means unscaled.
    h->zoomX = h->zoomY = 1000;
    if (f & kHostOutputPaper) {
        if (layout & 0x02) {
            // The user zoom is stored in percent: 85 becomes 850.
            h->zoomX = d->priv.pvZoomX * 10u;
            h->zoomY = d->priv.pvZoomY * 10u;
        } else {
            WORD w1, l1, w0, l0;
            if (!NVGetPaperSize(outForm, list, &w1, &l1) || !NVGetPaperSize(form, list, &w0, &l0)) return FALSE;
            const WORD outKind = NVGetPaperKind(outForm, list), docKind = static_cast<WORD>(h->paperKind);
            // Subtracts a margin allowance of 100, or 68 for a 527 width in portrait. An output
            // width of 2100 against a document width of 2970 gives 2000 × 1000 / 2870 = 696.
            auto less = [&](WORD v, WORD kind, bool width) -> LONG {
                const LONG cut = width ? ((kind == 527 && portrait) ? 68 : 100) : 100;
                return static_cast<LONG>(v) - cut;
            };
            const LONG W1 = less(w1, outKind, true), L1 = less(l1, outKind, false);
            const LONG W0 = less(w0, docKind, true), L0 = less(l0, docKind, false);
            // A paper no larger than its margin allowance leaves nothing to
            // fit: the page is printed unzoomed rather than divided by zero.
            if (W0 > 0 && L0 > 0 && W1 > 0 && L1 > 0) {
                if (portrait) {
                    h->zoomX = static_cast<uint32_t>(W1 * 1000 / W0);
                    h->zoomY = static_cast<uint32_t>(L1 * 1000 / L0);
                } else {
                    // In landscape the width ratio drives the vertical zoom and the length ratio
                    // the horizontal one.
                    h->zoomY = static_cast<uint32_t>(W1 * 1000 / W0);
                    h->zoomX = static_cast<uint32_t>(L1 * 1000 / L0);
                }
            }
        }
        DWORD opw, opl, olm, otm, oprw, oprl;
        // Only the output's printable size is kept from this second geometry pass.
        if (!geometry(outForm, NVGetPaperKind(outForm, list), &opw, &opl, &olm, &otm, &oprw, &oprl)) return FALSE;
        h->outPrintableWidth = oprw;
        h->outPrintableLength = oprl;
        // Both axes take the smaller zoom, so the page keeps its aspect.
        const uint32_t z = Least32(h->zoomX, h->zoomY);
        h->zoomX = h->zoomY = z;
    }
    // For portrait N-up with code 3 on 2100 × 2970 with a margin of 100, sx = (1050000 − 50000) /
    // 2100 = 476 and sy = 483.
    if (f & kHostNup) {
        WORD W, L;
        if (!NVGetPaperSize(outForm, list, &W, &L)) return FALSE;
        const WORD outKind = NVGetPaperKind(outForm, list);
        const long mgn = (outKind == 527 && portrait) ? 68 : 100;
        const long w = W, l = L;
        const WORD N = d->priv.pvNupCode;
        long sx = 1000, sy = 1000;
        // A zero paper leaves the zoom as it is rather than divided by zero.
        if (w > 0 && l > 0) {
            if (portrait && N == 3) sx = (500 * w - 500 * mgn) / w, sy = (500 * l - 50000) / l;
            else if (portrait) sx = (500 * l - 500 * mgn) / w, sy = (1000 * w - 100000) / l;
            else if (N == 3) sx = (500 * w - 50000) / w, sy = (500 * l - 50000) / l;
            else sx = (1000 * w - 100000) / l, sy = (500 * l - 50000) / w;
        }
        if (sx > 0 && sy > 0) {
            // Applied on top of the current zoom and rounded down to a multiple of 10: 476 and 483
            // become 470 and 480.
            h->zoomX = static_cast<uint32_t>(sx * h->zoomX / 1000 / 10 * 10);
            h->zoomY = static_cast<uint32_t>(sy * h->zoomY / 1000 / 10 * 10);
        }
    }
    const uint32_t z = Least32(h->zoomX, h->zoomY);
    h->zoomX = h->zoomY = z;
    // The devmode is stored in the host block, where BuildDevInfo later reads it.
    std::memcpy(h->devmode, d, sizeof h->devmode);
    if ((layout & 0x800) || ((layout & 0x08) && d->priv.pvNupCode == 2)) h->printMode |= kPrintCacheRestarts;
    return TRUE;
}

void BuildGdiInfo(HostPdev* h, const Devmode500* d, GDIINFO* gi) {
    *gi = GDIINFO{};
    // A scale of zero is treated as 100 percent.
    const uint32_t scale = h->scale ? h->scale : 100;
    const uint32_t rx = h->resX, ry = h->resY;
    gi->ulVersion = 0x200;
    gi->ulTechnology = DT_RASPRINTER;
    // Printable dots to millimetres, then divided by the scale percent with rounding: 4841 dots at
    // 600 gives 204 mm at 100 percent.
    gi->ulHorzSize = (h->printableWidth * 254 / (rx * 10) * 100 + scale / 2) / scale;
    gi->ulVertSize = (h->printableLength * 254 / (ry * 10) * 100 + scale / 2) / scale;
    // Resolution times zoom and scale, rounded: 600 dpi at zoom 1000 and 100 percent stays 600.
    gi->ulLogPixelsX = (rx * h->zoomX / 1000 * scale + 50) / 100;
    gi->ulLogPixelsY = (ry * h->zoomY / 1000 * scale + 50) / 100;
    gi->flTextCaps = 0x1BD5;
    // 600 dpi at zoom 1000 gives 60.
    gi->ulAspectX = rx * h->zoomX / 100 / 100;
    gi->ulAspectY = ry * h->zoomY / 100 / 100;
    // 600 dpi at zoom 1000 gives 6000 × 1414 / 100000 = 84.
    gi->ulAspectXY = (rx * h->zoomX / 100) * 1414 / 100000;
    gi->xStyleStep = gi->yStyleStep = 1;
    // Kept at 1 or more.
    gi->denStyleStep = std::max<LONG>(1, static_cast<LONG>(rx * h->zoomX / 100 / 500));
    gi->ptlPhysOffset = {static_cast<LONG>(h->leftMargin * h->zoomX / 1000),
                         static_cast<LONG>(h->topMargin * h->zoomY / 1000)};
    gi->szlPhysSize = {static_cast<LONG>(h->paperWidth * h->zoomX / 1000),
                       static_cast<LONG>(h->paperLength * h->zoomY / 1000)};
    // Paper minus both margins, scaled by zoom. The result also replaces the host's printable
    // size, so this should run once per geometry setup.
    gi->ulHorzRes = (h->paperWidth - 2 * h->leftMargin) * h->zoomX / 1000;
    gi->ulVertRes = (h->paperLength - 2 * h->topMargin) * h->zoomY / 1000;
    h->printableWidth = gi->ulHorzRes;
    h->printableLength = gi->ulVertRes;
    (void)d;
}

void BuildDevInfo(DEVINFO* di, const HostPdev* h) {
    *di = DEVINFO{};
    Devmode500 d;
    std::memcpy(&d, h->devmode, sizeof d);
    // The poster bit adds 0x2000 to the capabilities.
    di->flGraphicsCaps = (d.priv.pvPosterFlags & 0x02) ? 0x253F : 0x53F;
    // 600 dpi gives a font height of 80.
    const LONG height = static_cast<LONG>(h->resX * 96 / 720);
    // The stored charset is used only when the system ANSI code page matches the host's; otherwise
    // 0 (ANSI_CHARSET).
    const BYTE cs = GetACP() == h->codePage ? h->charset : 0;
    di->lfDefaultFont.lfHeight = height;
    // 0x12 is VARIABLE_PITCH with FF_ROMAN; 0x31 below is FIXED_PITCH with FF_MODERN.
    di->lfDefaultFont.lfPitchAndFamily = 0x12;
    di->lfDefaultFont.lfCharSet = cs;
    di->lfAnsiVarFont.lfHeight = height;
    di->lfAnsiVarFont.lfPitchAndFamily = 0x12;
    di->lfAnsiFixFont.lfHeight = height;
    di->lfAnsiFixFont.lfPitchAndFamily = 0x31;
    di->cFonts = 0;
}

// Chooses the paper source and turns the form indices into model paper ids. Results go into both
// the devmode and the host block, and the devmode copy is refreshed. It reads the output paper
// SetUpHostGeometry stored and always returns TRUE.
BOOL MapPaperAndSource(HostPdev* h, const NVModelInfo500* m, const DeviceProperty500* p, Devmode500* d,
                       const NVPaperList500* list) {
    const WORD outForm = static_cast<WORD>(h->outputPaper);
    // 1. Source.
    WORD src = static_cast<WORD>(d->pub.dmDefaultSource);
    // Sources 263, 264 and 266 are kept as requested.
    if (src != 263 && src != 264 && src != 266) {
        const WORD n = Least(p->dpSourceSlotCount, 10);
        int pick = -1;
        // There are three passes: the requested source holding the output paper, then any tray
        // holding it, then any tray with a paper. With request 7, trays {(7, 9), (3, 1)} and
        // output 1, the second pass picks source 3.
        for (WORD i = 0; i < n && pick < 0; ++i)
            if (p->dpSourceSlots[i].wSourceId == src && p->dpSourceSlots[i].wPaper == outForm) pick = i;
        for (WORD i = 0; i < n && pick < 0; ++i)
            if (p->dpSourceSlots[i].wPaper == outForm) pick = i;
        for (WORD i = 0; i < n && pick < 0; ++i)
            if (p->dpSourceSlots[i].wPaper) pick = i;
        if (pick >= 0) src = p->dpSourceSlots[pick].wSourceId;
    }
    // 2. Form indices to model paper ids.
    auto kind = [&](WORD form) -> WORD {
        // Kind 0 is treated as paper 256.
        const WORD k = NVGetPaperKind(form, list);
        return k ? k : 256;
    };
    WORD paper = kind(static_cast<WORD>(d->pub.dmPaperSize));
    WORD out = kind(outForm);
    auto row = [&](WORD id, WORD* code) -> bool {
        // Every row of the model's paper-code table but its closing one.
        for (WORD i = 0; m->miPaperList && i + 1 < m->miPaperCount; ++i) {
            // Rows are 4 bytes, an id word followed by a code word.
            const BYTE* r = At(m, m->miPaperList) + 4 * i;
            if (W(r) == id) {
                if (code) *code = W(r + 2);
                return true;
            }
        }
        return false;
    };
    // A document paper absent from the model's table becomes the user size 256.
    if (paper < 1000 && paper != 256 && !row(paper, nullptr)) paper = 256;
    h->outputPaperCode = 0;
    if (out < 1000 && out != 256) {
        WORD code;
        if (row(out, &code)) {
            h->outputPaperCode = code;
        } else {
            // An output paper the table lacks becomes a custom size in unit 1. The size stays 0 ×
            // 0 when the list does not know the form.
            WORD w = 0, l = 0;
            NVGetPaperSize(outForm, list, &w, &l);
            d->priv.pvOutCustomUnit = 1;
            d->priv.pvOutCustomWidth = w;
            d->priv.pvOutCustomLength = l;
            out = 256;
        }
    }
    d->pub.dmDefaultSource = static_cast<short>(src);
    d->pub.dmPaperSize = static_cast<short>(paper);
    d->priv.pvOutputPaper = static_cast<SHORT>(out);
    h->paperSource = src;
    h->outputPaper = out;
    // Refreshes the host's devmode copy with the mapped values.
    std::memcpy(h->devmode, d, sizeof h->devmode);
    return TRUE;
}

}  // namespace mono
