// The items of the Windows 2000 device-data interface: what each item's
// range reports, what its read answers and what its write accepts. Records
// exchanged with the caller are little-endian and may lie anywhere, so they
// are read and written byte-wise; arrays are named by the 32-bit address
// fields of the records.
#include <cstring>
#include "devdata500.h"
#include "outside/ovlay/ddforms.h"

namespace {

// ---- the caller's records -----------------------------------------------------------------
WORD GetW(const void* r, int at)
{
    // Copies the two bytes with memcpy rather than casting to a WORD pointer, so `at` may be any
    // byte offset, odd ones included. Nothing checks bounds: the caller must know that at + 2 lies
    // inside the record.
    WORD v;
    std::memcpy(&v, static_cast<const BYTE*>(r) + at, 2);
    return v;
}
// Reads the same two bytes as signed. For example, bytes FF FF become -1. That is how the N-up
// orders -1 and -2, the stamp offsets and the duplex margins come in.
SHORT GetS(const void* r, int at)
{
    return SHORT(GetW(r, at));
}
// The four-byte form of GetW, used for the extended records' header words, the array address
// fields and the mailbox bit masks. It has the same any-offset, no-bounds-check rule.
DWORD GetD(const void* r, int at)
{
    DWORD v;
    std::memcpy(&v, static_cast<const BYTE*>(r) + at, 4);
    return v;
}
// Writes a word at any byte offset of the caller's record, with no alignment needed and no bounds
// check.
void PutW(void* r, int at, WORD v)
{
    std::memcpy(static_cast<BYTE*>(r) + at, &v, 2);
}
// Writes a double word at any byte offset, as the extended paper records and the mailbox bits
// need.
void PutD(void* r, int at, DWORD v)
{
    std::memcpy(static_cast<BYTE*>(r) + at, &v, 4);
}
// Fills the caller's array named by the address field at `at`, when it names one.
void PutArray(void* r, int at, const WORD* values, WORD n)
{
    // The address field is turned into a pointer by delvo::DwordToAddress. When it yields null,
    // nothing is written and the call still succeeds. Otherwise n words (2n bytes, so 10 bytes for
    // n = 5) go to the caller's array, which must hold at least n words.
    if (void* out = delvo::DwordToAddress(GetD(r, at)))
        std::memcpy(out, values, 2u * n);
}
// A list record {count, 2, array address}.
void PutList(void* r, const WORD* values, WORD n)
{
    // The count goes at offset 0, the element size 2 at offset 2, and the array named by the
    // address at offset 4. The count is written even when no array is named, so a caller can learn
    // the count first.
    PutW(r, 0, n);
    PutW(r, 2, 2);
    PutArray(r, 4, values, n);
}

// ---- code tables ----------------------------------------------------------------------------
struct Code {
    // One pair of a table: `value` is what the devmode or the model holds, `code` is what the
    // caller sees.
    WORD value, code;
};
// Values 305, 306 and 307 all map to code 6, so ToCode is many-to-one here. FromCode(6) would give
// back only 305, which is why SetTray decodes code 6 itself.
const Code kTrayCodes[] = {{300, 1}, {301, 2}, {302, 3}, {303, 4}, {304, 5}, {305, 6}, {306, 6}, {307, 6}};
// Both ToCode and FromCode use this table, so each code appears once and a value read can be
// written back unchanged.
const Code kPkCodes[] = {{0, 1}, {1, 1000}, {2, 1002}, {3, 1001}, {4, 2}};
const Code kMediaCodes[] = {{0, 1}, {1, 2}, {2, 4}, {3, 6}, {4, 7}, {5, 8}, {6, 9}, {7, 10}, {8, 3}, {9, 5}};
const Code kStapleCodes[] = {{0, 1}, {1, 3}, {2, 2}, {3, 4}, {4, 5}};
const Code kStampPosCodes[] = {{0, 1}, {1, 2}, {2, 4}, {3, 8}, {4, 16}};
const Code kMailboxCodes[] = {{302, 1}, {303, 2}, {304, 3}, {305, 4}};

template <size_t N>
bool ToCode(const Code (&t)[N], WORD value, WORD* code)
{
    // Linear search in table order, where the first matching value wins. On a miss *code is left
    // untouched, so a caller that ignores the result keeps whatever it held before.
    for (const Code& c : t)
        if (c.value == value) {
            *code = c.code;
            return true;
        }
    return false;
}
template <size_t N>
bool FromCode(const Code (&t)[N], WORD code, WORD* value)
{
    // The reverse lookup, also first match in table order. On a miss *value is untouched and false
    // tells the caller to refuse the input.
    for (const Code& c : t)
        if (c.code == code) {
            *value = c.value;
            return true;
        }
    return false;
}

DWORD Tenths(DWORD dots, WORD res)
{
    // Turns dots at `res` dots per inch into tenths of a millimetre, 254 to the inch, adding res/2
    // to round to nearest. For example, 7 dots at 600 dpi gives (1778 + 300) / 600 = 3. A
    // resolution of 0 gives 0 instead of dividing by zero.
    return res ? (dots * 254u + res / 2) / res : 0;
}
DWORD TenthsDown(DWORD dots, WORD res)
{
    // The same conversion, truncated. 7 dots at 600 dpi gives 1778 / 600 = 2. Margins and
    // printable areas use this form, so they never round up past the real value.
    return res ? dots * 254u / res : 0;
}

// ---- the model --------------------------------------------------------------------------------
bool DuplexOffered(const NVDDCall500& c)
{
    // Only whether the model has duplex at all. Callers answer NVDD_NOT_OFFERED when this is
    // false.
    return c.model->miFlags78 & NV500_F78_DUPLEX;
}
bool DuplexUsable(const NVDDCall500& c)
{
    // Duplex can actually be used when the model has it built in or the device property records
    // the option as installed. Callers answer NVDD_BAD_ARG when it is offered but not usable.
    return (c.model->miFlags78 & NV500_F78_DUPLEX_BUILTIN) || (c.prop->dpOptionFlags & NV500_PROP_DUPLEX);
}
WORD OverlayWord(const NVDDCall500& c)
{
    // The model's form-overlay word. Its value chooses the overlay range and whether overlays by
    // number are accepted.
    return c.model->miFormOverlay;
}
WORD Resolution(const NVDDCall500& c, WORD i)
{
    // The model's resolution list holds shift counts, not resolutions: a base of 1200 with shift 1
    // gives 600. A shift of 16 or more gives 0 rather than shifting past the value's width.
    const WORD shift = NVModelWord500(c.model, c.model->miResList, i);
    return shift < 16 ? WORD(c.model->miBaseResX >> shift) : 0;
}
WORD ModelPaperRows(const NVModelInfo500* m)
{
    // Counts the model's paper rows as miPaperCount - 1, leaving the last one out. A count of 0
    // gives 0 instead of wrapping to 65535.
    return m->miPaperCount ? WORD(m->miPaperCount - 1) : 0;
}
bool InFormCapabilities(const NVModelInfo500* m, WORD v)
{
    // Linear scan of the model's form-capability words. The function-level write uses it to accept
    // only options the model lists.
    for (WORD i = 0; i < m->miFormPaperCount; ++i)
        if (NVModelWord500(m, m->miFormPaperList, i) == v)
            return true;
    return false;
}
WORD LastFormCapability(const NVModelInfo500* m)
{
    // The last form-capability word, or 0 when the list is empty. ClearOverlay uses it as the
    // overlay option to fall back to.
    return m->miFormPaperCount ? NVModelWord500(m, m->miFormPaperList, m->miFormPaperCount - 1u) : 0;
}
// The standard trays (every standard output group's trays).
WORD StandardTrays(const NVModelInfo500* m, WORD* out, WORD room)
{
    // The rows vary in length, so each next row is found through NVNextUnitRow500 and not by
    // indexing. Every group's values are copied in order until `room` entries are filled.
    WORD n = 0;
    const NVUnitRow500* r = NVModelList500<NVUnitRow500>(m, m->miOutGroups);
    for (WORD g = 0; g < m->miOutGroupCount; ++g, r = NVNextUnitRow500(r))
        for (WORD i = 0; i < r->count && n < room; ++i)
            out[n++] = NVUnitValues500(r)[i];
    return n;
}
WORD InstalledTrays(const DeviceProperty500* p, WORD* out, WORD room)
{
    WORD n = 0;
    // Reads at most 10 ids, whatever dpOutTrayCount claims, and never more than `room`.
    for (WORD i = 0; i < p->dpOutTrayCount && i < 10 && n < room; ++i)
        out[n++] = p->dpOutTrayIds[i];
    return n;
}
bool TrayListed(const NVDDCall500& c, WORD tray, bool firstGroupOnly)
{
    // With firstGroupOnly set, only the first standard output group is searched. The installed
    // trays of the device property are searched either way, so an installed option tray is always
    // accepted.
    const NVModelInfo500* m = c.model;
    const NVUnitRow500* r = NVModelList500<NVUnitRow500>(m, m->miOutGroups);
    for (WORD g = 0; g < m->miOutGroupCount; ++g, r = NVNextUnitRow500(r)) {
        for (WORD i = 0; i < r->count; ++i)
            if (NVUnitValues500(r)[i] == tray)
                return true;
        if (firstGroupOnly)
            break;
    }
    WORD t[10];
    const WORD n = InstalledTrays(c.prop, t, 10);
    for (WORD i = 0; i < n; ++i)
        if (t[i] == tray)
            return true;
    return false;
}
bool HasMemoryForCollate(const NVDDCall500& c)
{
    // Collation is allowed when installed memory reaches the model's collate minimum or a hard
    // disk is recorded as installed.
    return c.prop->dpMemory >= c.model->miCollateMemory || (c.prop->dpOptionFlags & NV500_PROP_HARDDISK);
}
// The output-unit row of a unit id; null when none.
const NVUnitRow500* OutUnitRow(const NVModelInfo500* m, WORD unit)
{
    // Walks the variable-length output-unit rows in order and returns the first whose id matches.
    const NVUnitRow500* r = NVModelList500<NVUnitRow500>(m, m->miOutUnits);
    for (WORD i = 0; i < m->miOutUnitCount; ++i, r = NVNextUnitRow500(r))
        if (r->id == unit)
            return r;
    return nullptr;
}
WORD SorterLimit(const NVDDCall500& c)
{
    // When NVGetMailboxRange reports 0, the limit becomes 99. Both the range records and the
    // mailbox bit-mask check use this value.
    const WORD limit = NVGetMailboxRange(c.model, c.prop, 1);
    return limit ? limit : 99;
}

// ---- paper judgements (one check per question, as the pages ask them) ----------------------
WORD EffectivePaperId(NVDDCall500& c)
{
    // Maps the devmode's effective paper, a form index, to the model paper id through the paper
    // list.
    return NVDDModelPaper(c, NVEffectivePaper(&c.dm));
}
// The effective paper cannot be printed in duplex on this model (feature check 7).
bool DuplexRuledOut(NVDDCall500& c)
{
    // Goes through the call's lazily built feature context, so the paper list and model record are
    // loaded here if no earlier step loaded them.
    return NVFeatureCheck(c.featureContext(), &c.dm, 7) != 0;
}
// The effective paper is longer than 431.8 mm on a model that then needs
// source 3 at 300 dpi.
bool LongPaper(NVDDCall500& c)
{
    // Only models with the long-paper flag are affected. Without a paper list, or when the paper's
    // size is unknown, the answer is false. Otherwise a length of 4320 tenths passes the 4318 test
    // and forces source 3 and 300 dpi in the writes.
    if (!(c.model->miFlags78 & NV500_F78_LONG_PAPER_RES))
        return false;
    WORD w = 0, l = 0;
    return NVGetPaperSize(NVEffectivePaper(&c.dm), c.paperList(), &w, &l) && l > 4318;
}
bool Any(WORD id, std::initializer_list<WORD> ids)
{
    // A small membership test over a brace list, used for paper ids and for item codes.
    for (WORD i : ids)
        if (i == id)
            return true;
    return false;
}
// Papers that cannot be stapled (the list alone, without the model class).
bool StapleRuledOutPaper(WORD id)
{
    // Any id at or above NV500_USER_PAPER_BASE is refused too, so every user paper is ruled out
    // for stapling.
    return Any(id, {20, 27, 28, 31, 34, 37, 256, 515, 516, 525}) || id >= NV500_USER_PAPER_BASE;
}
bool LargePaper(WORD id)
{
    // For these paper ids SetStaple turns its short-edge judgement the other way.
    return Any(id, {3, 5, 8, 12, 14});
}

// With two-page N-up in duplex the binding side follows the orientation.
void NupBindingSide(Devmode500& d)
{
    NVPrivate500& p = d.priv;
    // Acts only for two-page N-up (code 2) in duplex; every other layout keeps its binding side.
    if (!(p.pvLayoutFlags & NV500_LAYOUT_DUPLEX) || !(p.pvLayoutFlags & NV500_LAYOUT_NUP) || p.pvNupCode != 2)
        return;
    // Landscape always binds on side 1. In portrait, N-up bindings 1 and 3 give side 2 and
    // bindings 0 and 2 give side 0.
    if (d.pub.dmOrientation == DMORIENT_LANDSCAPE)
        p.pvBindingSide = 1;
    else
        p.pvBindingSide = (p.pvNupBinding == 1 || p.pvNupBinding == 3) ? 2 : 0;
}

// ---- paper (items 30 and 202) ----------------------------------------------------------------
struct PaperRead {
    // The paper as ReadPaper reports it: sizes and printable area, the left and top margins, and
    // the caller's paper code (0 for user papers).
    DWORD width, length, printWidth, printLength, left, top;
    WORD code;
};
int ReadPaper(NVDDCall500& c, PaperRead* out)
{
    // Answers from one of three sources in turn: the custom size in the devmode for the user
    // paper, the paper table row of a coded model paper, or the paper-list entry of a user paper.
    const NVModelInfo500* m = c.model;
    const NVPrivate500& p = c.dm.priv;
    const WORD form = WORD(c.dm.pub.dmPaperSize);
    const WORD id = NVDDModelPaper(c, form);
    // The margins are kept in dots at the model's base resolution and are truncated into tenths,
    // horizontal ones with the X resolution and vertical ones with the Y.
    out->left = TenthsDown(m->miMarginLeft, m->miBaseResX);
    out->top = TenthsDown(m->miMarginTop, m->miBaseResY);
    // Papers at or above NV500_USER_PAPER_BASE have no caller code, so they report 0.
    out->code = id >= NV500_USER_PAPER_BASE ? 0 : NVDDPaperCode(c, id);
    // The sum of both margins on each axis. Only the user-paper branch subtracts it from the size.
    const DWORD mx = TenthsDown(m->miMarginLeft + m->miMarginRight, m->miBaseResX);
    const DWORD my = TenthsDown(m->miMarginTop + m->miMarginBottom, m->miBaseResY);
    if (form == NV500_USER_PAPER) {
        // A custom unit of 0 means the stored size is converted with NVConvertMmInch first; any
        // other unit is used as stored.
        out->width = p.pvCustomUnit == 0 ? NVConvertMmInch(p.pvCustomWidth, 0) : p.pvCustomWidth;
        out->length = p.pvCustomUnit == 0 ? NVConvertMmInch(p.pvCustomLength, 0) : p.pvCustomLength;
        // The printable size is the paper less both margins, floored at 0 so the unsigned value
        // cannot wrap. A width of 2100 with margins of 80 gives 2020, while a width of 50 gives 0.
        out->printWidth = out->width > mx ? out->width - mx : 0;
        out->printLength = out->length > my ? out->length - my : 0;
        return NVDD_OK;
    }
    const NVPaperTable500* t = c.paperTable();
    // Without the paper table a coded paper cannot be sized, so the call fails with
    // NVDD_NO_PROPERTY, not NVDD_BAD_ARG.
    if (!t)
        return NVDD_NO_PROPERTY;
    if (id && id != NV500_USER_PAPER && NVFindPaperRow500(t, id)) {
        // Table item 0 packs width into the high word and length into the low word: 0x00D20129
        // gives width 210 and length 297. Item 2 is the printable area in dots at the base
        // resolution, which is converted back to tenths on each axis.
        const DWORD size = DWORD(NVGetPaperTableItem(t, id, 0, 0));
        const DWORD print = DWORD(NVGetPaperTableItem(t, id, 2, m->miBaseResX));
        out->width = size >> 16, out->length = size & 0xFFFF;
        out->printWidth = TenthsDown(print >> 16, m->miBaseResX);
        out->printLength = TenthsDown(print & 0xFFFF, m->miBaseResY);
        return NVDD_OK;
    }
    // A user paper of the list (no code): its own entry.
    const NVPaperEntry500* e = NVFindPaperEntry(c.paperList(), form);
    if (!e)
        return NVDD_BAD_ARG;
    out->width = DWORD(e->width), out->length = DWORD(e->length);
    out->printWidth = DWORD(e->right - e->left), out->printLength = DWORD(e->bottom - e->top);
    return NVDD_OK;
}

int SetPaper(NVDDCall500& c, WORD width, WORD length, WORD code)
{
    Devmode500& d = c.dm;
    // A devmode whose paper-size field is not marked valid is refused before anything is changed.
    if (!(d.pub.dmFields & DM_PAPERSIZE))
        return NVDD_BAD_ARG;
    // The caller's code becomes a model paper id and then a form index. A code that maps to
    // nothing at either step is refused.
    const WORD id = NVDDPaperFromCode(c, code);
    const WORD form = id ? NVDDFormIndex(c, id) : 0;
    if (!form)
        return NVDD_BAD_ARG;
    d.pub.dmPaperSize = SHORT(form);
    // For the user paper the width and length must lie inside the model's size range, converted to
    // tenths with rounding. For example, a minimum of 7 dots at 600 dpi allows widths from 3 up.
    if (form == NV500_USER_PAPER) {
        const WORD minW = WORD(Tenths(NVSizeRange500(c.model, 0), c.model->miBaseResX));
        const WORD minL = WORD(Tenths(NVSizeRange500(c.model, 1), c.model->miBaseResY));
        const WORD maxW = WORD(Tenths(NVSizeRange500(c.model, 2), c.model->miBaseResX));
        const WORD maxL = WORD(Tenths(NVSizeRange500(c.model, 3), c.model->miBaseResY));
        if (width < minW || width > maxW || length < minL || length > maxL)
            return NVDD_BAD_ARG;
        // A unit of 1 tells ReadPaper to report the stored size as it is, without conversion.
        d.priv.pvCustomUnit = 1;
        d.pub.dmPaperWidth = SHORT(width);
        d.pub.dmPaperLength = SHORT(length);
        d.priv.pvCustomWidth = width;
        d.priv.pvCustomLength = length;
    }
    // The form-name field is no longer marked valid, so it cannot contradict the paper just
    // chosen.
    d.pub.dmFields &= ~DM_FORMNAME;
    // With fit-to-paper but no fixed percentage, the zoom is recomputed for the new paper. Without
    // fit, zoom is reset to 100 and the output paper follows the paper. Fit with a fixed
    // percentage keeps both.
    if ((d.priv.pvLayoutFlags & NV500_LAYOUT_FIT) && !(d.priv.pvLayoutFlags & NV500_LAYOUT_ZOOM)) {
        if (!NVDDRecalcZoom(c))
            return NVDD_NO_PROPERTY;
    } else if (!(d.priv.pvLayoutFlags & NV500_LAYOUT_FIT)) {
        d.priv.pvZoomX = d.priv.pvZoomY = 100;
        d.priv.pvOutputPaper = d.pub.dmPaperSize;
    }
    // Duplex is switched off when the new paper rules it out or a pk value is set, rather than
    // refusing the paper.
    if ((d.priv.pvLayoutFlags & NV500_LAYOUT_DUPLEX) && (DuplexRuledOut(c) || d.priv.pvPkValue != 0))
        NVDuplexOff500(&d);
    return NVDD_OK;
}

// ---- N-up (item 90) ----------------------------------------------------------------------------
void ReadNup(const Devmode500& d, SHORT out[3])
{
    const NVPrivate500& p = d.priv;
    // The record is {pages, order, frames}, all 0 when N-up is off.
    out[0] = out[1] = out[2] = 0;
    if (!(p.pvLayoutFlags & NV500_LAYOUT_NUP))
        return;
    // Each case inverts one branch of SetNup. Two-up order 6 reads as order 2. Duplex binding 1
    // reads as -2. Four-up order 1 reads as 3. Stored values the tables do not know read as order
    // 0.
    switch (p.pvNupCode) {
    case 1:
        out[0] = 2;
        out[1] = p.pvNupOrder == 4 ? 1 : p.pvNupOrder == 5 ? 3 : p.pvNupOrder == 6 ? 2 : 0;
        break;
    case 2:
        out[0] = 2;
        out[1] = (p.pvNupBinding == 0 || p.pvNupBinding == 2) ? -1 : (p.pvNupBinding == 1 || p.pvNupBinding == 3) ? -2 : 0;
        break;
    case 3:
        out[0] = 4;
        out[1] = p.pvNupOrder == 0 ? 1 : p.pvNupOrder == 1 ? 3 : p.pvNupOrder == 2 ? 2 : p.pvNupOrder == 3 ? 4 : 0;
        break;
    default: break;
    }
    out[2] = (p.pvLayoutFlags & NV500_LAYOUT_FRAME) ? 1 : 0;
}

int SetNup(NVDDCall500& c, SHORT pages, SHORT order, SHORT frames)
{
    Devmode500& d = c.dm;
    NVPrivate500& p = d.priv;
    // Validated before anything changes: pages must be 0, 2 or 4, and order 1 to 4 or -1 or -2.
    // Order is checked even when pages is 0.
    const bool orderOk = (order >= 1 && order <= 4) || order == -1 || order == -2;
    if (!orderOk || (pages != 0 && pages != 2 && pages != 4))
        return NVDD_BAD_ARG;
    switch (pages) {
    case 0:
        // Switching N-up off also resets the N-up fields to the two-up defaults, so a later read
        // reports 0 pages and a later enable starts from known values.
        p.pvLayoutFlags &= ~NV500_LAYOUT_NUP;
        p.pvFormFlags |= 0x0004;
        p.pvNupCode = 1, p.pvNupOrder = 4, p.pvNupBinding = 0;
        break;
    case 2:
        // A positive order with two pages is plain two-up, which also sets the orientation: order
        // 2 gives landscape, 1 and 3 portrait. Order 4 is refused for two-up, as is a devmode
        // without a valid orientation field.
        if (order > 0) {
            if (order == 4)
                return NVDD_BAD_ARG;
            if (!(d.pub.dmFields & DM_ORIENTATION))
                return NVDD_BAD_ARG;
            d.pub.dmOrientation = order == 2 ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT;
            p.pvNupOrder = order == 1 ? 4 : order == 2 ? 6 : 5;
            p.pvLayoutFlags |= NV500_LAYOUT_NUP;
            p.pvFormFlags |= 0x0004;
            p.pvNupCode = 1, p.pvNupBinding = 0;
        } else {
            // A negative order asks for two-page N-up in duplex, so duplex must be offered and
            // usable. Order -2 gives binding 1 in portrait or 3 in landscape; order -1 gives 0 or
            // 2.
            if (!DuplexOffered(c))
                return NVDD_NOT_OFFERED;
            if (!DuplexUsable(c))
                return NVDD_BAD_ARG;
            const bool landscape = d.pub.dmOrientation == DMORIENT_LANDSCAPE;
            p.pvLayoutFlags |= NV500_LAYOUT_DUPLEX | NV500_LAYOUT_NUP;
            p.pvFormFlags &= ~0x0004;
            p.pvNupOrder = 4, p.pvNupCode = 2;
            p.pvNupBinding = order == -2 ? (landscape ? 3 : 1) : (landscape ? 2 : 0);
            d.pub.dmDuplex = NVDuplexWord500(&d);
        }
        break;
    case 4: {
        // Four-up takes only orders 1 to 4, and those index the table: order 3 stores 1, which
        // ReadNup turns back into 3.
        if (order < 1)
            return NVDD_BAD_ARG;
        const WORD orders[5] = {0, 0, 2, 1, 3};
        p.pvNupOrder = orders[order];
        p.pvLayoutFlags |= NV500_LAYOUT_NUP;
        p.pvFormFlags |= 0x0004;
        p.pvNupCode = 3, p.pvNupBinding = 0;
        break;
    }
    }
    // Only the duplex branch leaves N-up code 2 behind. In that case the bind margins and
    // back-first order are cleared, the binding side is set from the orientation, and dmDuplex is
    // recomputed last so it sees the final fields.
    if (p.pvNupCode == 2 && (p.pvLayoutFlags & NV500_LAYOUT_NUP)) {
        p.pvFormFlags &= ~0x0004;
        if (p.pvLayoutFlags & NV500_LAYOUT_DUPLEX) {
            p.pvBindMarginFront = p.pvBindMarginBack = 0;
            p.pvPosterFlags &= ~NV500_POSTER_BACK_FIRST;
            NupBindingSide(d);
            d.pub.dmDuplex = NVDuplexWord500(&d);
        }
    }
    // Frames are set only by the value 1; any other value, not just 0, turns them off.
    if (frames == 1)
        p.pvLayoutFlags |= NV500_LAYOUT_FRAME;
    else
        p.pvLayoutFlags &= ~NV500_LAYOUT_FRAME;
    return NVDD_OK;
}

// ---- overlay (items 130 and 260) ----------------------------------------------------------------
typedef int (*JobFormProc)(NVOverlayPageInfo*, WORD, const WORD*, LONG, SHORT*, SHORT*);
typedef int (*ChooseFormProc)(NVOverlayPageInfo*, WORD, const WORD*, WORD, WORD, LPCSTR, LONG, DWORD, DWORD, DWORD,
                              LONG*);
typedef int (*FormDetailsProc)(NVOverlayPageInfo*, LONG, BYTE*);

// The form module with one entry by ordinal, freed when it goes.
struct FormModule {
    // Loads the form module for the named printer and looks up one ordinal. `proc` stays null when
    // either step fails, and the destructor frees the module, so `proc` must not be used once the
    // object is gone.
    HMODULE module = nullptr;
    FARPROC proc = nullptr;
    FormModule(LPCSTR printer, WORD ordinal)
    {
        module = NVDDLoadModule(printer, NVMOD_FORM);
        if (module)
            proc = GetProcAddress(module, MAKEINTRESOURCEA(ordinal));
    }
    ~FormModule()
    {
        if (module)
            FreeLibrary(module);
    }
    template <typename F>
    F as() const
    {
        // Goes through void* to turn the looked-up entry into the wanted function-pointer type.
        return reinterpret_cast<F>(reinterpret_cast<void*>(proc));
    }
};

// The model's form capabilities as the form module takes them.
struct Capabilities {
    // The model's form capabilities copied into a plain array of at most 64 words, the form in
    // which the form module entries take them. Any beyond 64 are dropped.
    WORD count = 0;
    WORD list[64] = {};
    explicit Capabilities(const NVModelInfo500* m)
    {
        for (WORD i = 0; i < m->miFormPaperCount && count < 64; ++i)
            list[count++] = NVModelWord500(m, m->miFormPaperList, i);
    }
};

void ClearOverlay(NVDDCall500& c)
{
    NVPrivate500& p = c.dm.priv;
    // Resets the job mode, form id and replace flag, so both overlay reads then report none. The
    // overlay option falls back to the model's last form capability.
    p.pvJobMode = 0;
    p.pvFormId = 0;
    p.pvFormReplace = 0;
    p.pvOverlayOption = LastFormCapability(c.model);
}

int ChooseForm(NVDDCall500& c, WORD kind, WORD selection, LPCSTR name, LONG number, DWORD value, LONG* formId)
{
    // Returns NVDD_OK when the module chooses a form, 1 when it declines, and an error code when
    // the page info or the module entry cannot be had. Callers pass any result below zero back and
    // treat 1 as no change.
    NVOverlayPageInfo info;
    if (!NVDDMakePageInfo(c, &info))
        return NVDD_NO_PROPERTY;
    FormModule f(c.printerName, NVOVLAY_ORDINAL_CHOOSE_FORM);
    if (!f.proc)
        return NVDD_NO_PROPERTY;
    const Capabilities caps(c.model);
    return f.as<ChooseFormProc>()(&info, caps.count, caps.list, kind, selection, name, number, value, 0, 0, formId)
               ? NVDD_OK
               : 1;
}

// An ANSI name inside a caller's field: at most size - 1 characters and its
// NUL, else not a name.
bool FieldName(const void* r, int at, int size, char* out)
{
    // Copies byte by byte up to `size` bytes and stops at the first NUL. With size 4, "abc"
    // followed by NUL is a name, but four letters with no NUL is not. `out` must hold `size`
    // bytes, and on failure it holds no terminator.
    const char* s = static_cast<const char*>(r) + at;
    for (int i = 0; i < size; ++i) {
        out[i] = s[i];
        if (!s[i])
            return true;
    }
    return false;
}

int ReadOverlay(NVDDCall500& c, void* r)
{
    const NVPrivate500& p = c.dm.priv;
    // Only job mode 1 with a form chosen has anything to report. Every other state, including the
    // job modes of the extended overlay, reads as mode 0.
    if (p.pvJobMode != 1 || p.pvFormId == 0) {
        PutW(r, 0, 0);
        return NVDD_OK;
    }
    NVOverlayPageInfo info;
    FormModule f(c.printerName, NVOVLAY_ORDINAL_JOB_FORM);
    if (!f.proc || !NVDDMakePageInfo(c, &info))
        return NVDD_NO_PROPERTY;
    const Capabilities caps(c.model);
    SHORT w2 = 0, w4 = 0;
    // The module fills the two words reported at offsets 2 and 4. A zero return from it fails the
    // read.
    if (!f.as<JobFormProc>()(&info, caps.count, caps.list, LONG(p.pvFormId), &w2, &w4))
        return NVDD_NO_PROPERTY;
    // A form id that is non-negative as a signed value reports mode 4. Otherwise w2 of -1 reports
    // 1 and any other w2 reports 2.
    PutW(r, 0, LONG(p.pvFormId) >= 0 ? 4 : w2 == -1 ? 1 : 2);
    PutW(r, 2, WORD(w2));
    PutW(r, 4, WORD(w4));
    return NVDD_OK;
}

int SetOverlay(NVDDCall500& c, const void* r)
{
    // The record is {mode, number at 2, name at 4 of up to 260 characters and its NUL}. The name
    // is parsed before the mode is looked at.
    const WORD mode = GetW(r, 0);
    char name[261] = {};
    const bool named = FieldName(r, 4, 261, name) && name[0];
    if (mode == 0) {
        ClearOverlay(c);
        return NVDD_OK;
    }
    WORD selection = 0;
    LONG number = -1;
    // Modes 1 and 4 need a non-empty name. Mode 1 selects the form by name, and mode 4 passes
    // selection 0.
    if (mode == 1 || mode == 4) {
        if (!named)
            return NVDD_BAD_ARG;
        selection = mode == 1 ? NVOVLAY_SELECT_NAME : 0;
    } else if (mode == 2) {
        // A form number must lie from 1 to 512 and is accepted only when the overlay word exceeds
        // 1.
        number = GetS(r, 2);
        if (OverlayWord(c) <= 1 || number < 1 || number > 512)
            return NVDD_BAD_ARG;
        selection = NVOVLAY_SELECT_NUMBER;
    } else {
        return NVDD_BAD_ARG;
    }
    LONG formId = 0;
    const int rc = ChooseForm(c, NVOVLAY_CHOOSE_PRINT, selection, named ? name : nullptr, number, 1, &formId);
    if (rc < 0)
        return rc;
    // Only a chosen form sets job mode 1 and the id. A decline leaves the devmode copy as it was.
    if (rc == NVDD_OK) {
        c.dm.priv.pvJobMode = 1;
        c.dm.priv.pvFormId = DWORD(formId);
    }
    return NVDD_OK;  // a form module that declines is no failure of the call
}

int ReadExtOverlay(NVDDCall500& c, void* r)
{
    const NVPrivate500& p = c.dm.priv;
    // The reported code follows the job mode. In mode 2 the replace flag gives 80, a negative id
    // 68 and otherwise 96; mode 3 gives 72; anything else gives 64.
    WORD code = 64;
    if (p.pvJobMode == 2)
        code = p.pvFormReplace ? 80 : LONG(p.pvFormId) < 0 ? 68 : 96;
    else if (p.pvJobMode == 3)
        code = 72;
    PutW(r, 0, code);
    // A job mode with no form id is reported as 64, just like no overlay, and no details are
    // fetched.
    if (code == 64 || p.pvFormId == 0) {
        PutW(r, 0, 64);
        return NVDD_OK;
    }
    NVOverlayPageInfo info;
    FormModule f(c.printerName, NVOVLAY_ORDINAL_FORM_DETAILS);
    if (!f.proc || !NVDDMakePageInfo(c, &info))
        return NVDD_NO_PROPERTY;
    BYTE details[NVOVLAY_DETAILS_SIZE] = {};
    if (!f.as<FormDetailsProc>()(&info, LONG(p.pvFormId), details))
        return NVDD_NO_PROPERTY;
    // The module's details record of NVOVLAY_DETAILS_SIZE bytes is copied to the caller's record
    // at offset 4. The caller's record must have room for it.
    std::memcpy(static_cast<BYTE*>(r) + 4, details, sizeof details);
    return NVDD_OK;
}

int SetExtOverlay(NVDDCall500& c, const void* r)
{
    // The record is {code, name at 4 of up to 261 characters and its NUL, replace word at 266}.
    const WORD code = GetW(r, 0);
    char name[262] = {};
    const bool named = FieldName(r, 4, 262, name) && name[0];
    const WORD replace = GetW(r, 266);
    if (code == 64) {
        ClearOverlay(c);
        return NVDD_OK;
    }
    WORD kind = 0;
    // Codes 68 and 96 create with a given name and need one. Code 80 creates with or without a
    // name. Code 72 chooses the printer's form and passes the printer's own name. Other codes are
    // refused.
    switch (code) {
    case 68:
    case 96:
        if (!named)
            return NVDD_BAD_ARG;
        kind = NVOVLAY_CHOOSE_CREATE;
        break;
    case 80: kind = NVOVLAY_CHOOSE_CREATE; break;
    case 72: kind = NVOVLAY_CHOOSE_PRINTER_FORM; break;
    default: return NVDD_BAD_ARG;
    }
    // Every accepted code needs a replace word of 1 or 2; it is passed to the module in the number
    // slot.
    if (replace != 1 && replace != 2)
        return NVDD_BAD_ARG;
    LPCSTR given = code == 72 ? c.printerName : (named ? name : nullptr);
    LONG formId = 0;
    // Only code 68 passes selection 1; all others pass 0.
    const int rc = ChooseForm(c, kind, code == 68 ? 1 : 0, given, replace, 0, &formId);
    if (rc < 0)
        return rc;
    // A chosen form sets job mode 2 and the id. The replace flag is recorded only for code 80,
    // which is how ReadExtOverlay tells 80 apart from 68 and 96.
    if (rc == NVDD_OK) {
        c.dm.priv.pvJobMode = 2;
        c.dm.priv.pvFormId = DWORD(formId);
        c.dm.priv.pvFormReplace = code == 80 ? 1 : 0;
    }
    return NVDD_OK;
}

// ---- watermark (item 250) --------------------------------------------------------------------------
struct TagStore {
    // The tag store's functions, bound by NVBindTagStore, and an open handle. The destructor
    // closes the handle and then frees the bound module, in that order.
    NVTagBinding500 t = {};
    HANDLE h = nullptr;
    bool open(NVDDCall500& c)
    {
        // The language argument is 1 when the model's language id is a user language, else 0.
        // Opening counts as success only when OpenTag reports success and also yields a handle.
        if (!NVBindTagStore(&t, c.printer))
            return false;
        const int lang = NVIsUserLanguage(c.model->miLangId) ? 1 : 0;
        return t.OpenTag(&h, c.printerName, lang) && h;
    }
    ~TagStore()
    {
        if (h && t.CloseTag)
            t.CloseTag(h);
        if (t.module)
            FreeLibrary(t.module);
    }
};

int ReadStamp(NVDDCall500& c, void* r)
{
    const NVPrivate500& p = c.dm.priv;
    // The whole 314-byte record is cleared first, so a watermark that is off and any field not
    // filled below read as 0.
    std::memset(r, 0, 54 + 260);
    if (!(p.pvLayoutFlags & NV500_LAYOUT_STAMP))
        return NVDD_OK;
    const NVStampMark500& s = p.pvStamp;
    WORD pos = 0;
    // A location that is not in the table leaves position code 0.
    ToCode(kStampPosCodes, s.wLocation, &pos);
    // Layout: on at 0, position at 2, offsets at 4 and 6, size at 8, a fixed 1 at 10, density at
    // 12, name at 14, font kind at 46, font at 48, style at 50, angle at 52 and text at 54.
    PutW(r, 0, 1);
    PutW(r, 2, pos);
    PutW(r, 4, WORD(s.sOffsetX));
    PutW(r, 6, WORD(s.sOffsetY));
    PutW(r, 8, s.wStampSize);
    PutW(r, 10, 1);
    PutW(r, 12, s.wDensity);
    TagStore store;
    // If the tag store cannot be opened the call fails, although the fields above are already
    // written into the caller's record.
    if (!store.open(c))
        return NVDD_NO_PROPERTY;
    char name[MAX_PATH] = {};
    // At most 31 characters of the name are copied into the zeroed field, so it stays
    // NUL-terminated. A failed lookup leaves the name empty.
    if (store.t.GetSubName(store.h, s.wStampID, name, NV500_TAG_KIND_STAMP) != -1)
        std::memcpy(static_cast<BYTE*>(r) + 14, name, strnlen(name, 31));
    // The font kind: 1 a device font of the printer, 0 none.
    const WORD fontKind = s.wFontID ? 1 : 0;
    PutW(r, 46, fontKind);
    if (fontKind == 1) {
        PutW(r, 48, s.wFontID);
        // Only the low two bits of the style are reported; SetStamp replaces just those bits.
        PutW(r, 50, WORD(s.wFontStyle & 3));
        PutW(r, 52, WORD(s.sAngle));
    }
    // At most 259 characters of the text are copied into the zeroed 260 bytes, so it stays
    // NUL-terminated.
    std::memcpy(static_cast<BYTE*>(r) + 54, s.szStampString, strnlen(s.szStampString, 259));
    return NVDD_OK;
}

int SetStamp(NVDDCall500& c, const void* r)
{
    NVPrivate500& p = c.dm.priv;
    const WORD on = GetW(r, 0);
    // 0 turns the watermark off and keeps its settings; any value other than 0 or 1 is refused.
    if (on == 0) {
        p.pvLayoutFlags &= ~NV500_LAYOUT_STAMP;
        return NVDD_OK;
    }
    if (on != 1)
        return NVDD_BAD_ARG;
    WORD location = 0;
    const SHORT dx = GetS(r, 4), dy = GetS(r, 6);
    const WORD size = GetW(r, 8), density = GetW(r, 12), kind = GetW(r, 46), font = GetW(r, 48);
    const SHORT angle = GetS(r, 52);
    // Every field is checked before the tag store is touched. Position must be a table code,
    // offsets -50 to 50, size and density at most 100, and the word at 10 exactly 1.
    if (!FromCode(kStampPosCodes, GetW(r, 2), &location) || dx < -50 || dx > 50 || dy < -50 || dy > 50 ||
        size > 100 || density > 100 || GetW(r, 10) != 1)
        return NVDD_BAD_ARG;
    // Font kind 1 needs a model with the bitmap-stamp flag, a font from 1 to 8 and an angle from
    // -180 to 180. Any kind other than 0 or 1 is refused.
    if (kind == 1) {
        if (!(c.model->miFlags78 & NV500_F78_BITMAP_STAMP) || font < 1 || font > 8 || angle < -180 || angle > 180)
            return NVDD_BAD_ARG;
    } else if (kind != 0) {
        return NVDD_BAD_ARG;
    }
    char wanted[33] = {};
    // The name field is 32 bytes, so the name has at most 31 characters and must not be empty.
    if (!FieldName(r, 14, 32, wanted) || !wanted[0])
        return NVDD_BAD_ARG;
    TagStore store;
    if (!store.open(c))
        return NVDD_NO_PROPERTY;
    // The record of that name.
    const int n = store.t.GetSubID(store.h, nullptr, NV500_TAG_KIND_STAMP);
    WORD ids[512] = {};
    const int got = n > 0 ? store.t.GetSubID(store.h, ids, NV500_TAG_KIND_STAMP) : 0;
    int found = -1;
    for (int i = 0; i < got && i < 512 && found < 0; ++i) {
        char name[MAX_PATH] = {};
        if (store.t.GetSubName(store.h, ids[i], name, NV500_TAG_KIND_STAMP) != -1 && std::strcmp(name, wanted) == 0)
            found = ids[i];
    }
    if (found < 0)
        return NVDD_BAD_ARG;
    NVStampMark500 s = {};
    // The stored watermark is fetched whole, so fields the record does not carry keep their stored
    // values.
    if (store.t.GetSubstance(store.h, WORD(found), &s, sizeof s, NV500_TAG_KIND_STAMP) <= 0)
        return NVDD_NO_PROPERTY;
    s.wLocation = location;
    s.sOffsetX = dx, s.sOffsetY = dy;
    s.wStampSize = size, s.wDensity = density;
    s.wFontID = kind == 1 ? font : 0;
    // The upper style bits are kept from the store, and only the low two come from the record.
    s.wFontStyle = WORD((s.wFontStyle & ~3) | (GetW(r, 50) & 3));
    s.sAngle = angle;
    s.wStampAttr = 1;
    // The text in the record is used only when the stored watermark has none. It must end with a
    // NUL within 260 bytes.
    if (!s.szStampString[0]) {
        char text[260] = {};
        if (!FieldName(r, 54, 260, text))
            return NVDD_BAD_ARG;
        std::memcpy(s.szStampString, text, sizeof text);
    }
    // The changed watermark is written back to the tag store before the devmode copy changes.
    // Nothing after this step can fail.
    if (store.t.SubChange(store.h, WORD(found), &s, sizeof s, NV500_TAG_KIND_STAMP) <= 0)
        return NVDD_NO_PROPERTY;
    p.pvLayoutFlags |= NV500_LAYOUT_STAMP;
    p.pvStamp = s;
    // The image page prints no watermark: a job without a graphics mode
    // becomes a journal job.
    if (p.pvGraphicsMode == 0)
        p.pvGraphicsMode = 2;
    return NVDD_OK;
}

// ---- mailbox (item 290) --------------------------------------------------------------------------------
WORD InstalledMailboxUnit(const NVDDCall500& c)
{
    // Returns 0 when no mailbox unit is installed; the three mailbox routines refuse the call
    // then.
    return NVFindInstalledMailboxUnit(c.model, c.prop);
}

int MailboxRange(NVDDCall500& c, void* r)
{
    // The record is {limit, count, array of mailbox codes}. The installed unit's output values are
    // turned into codes, and values without a code are skipped, up to 16 in all.
    const WORD unit = InstalledMailboxUnit(c);
    if (!unit)
        return NVDD_BAD_ARG;
    const NVUnitRow500* row = OutUnitRow(c.model, unit);
    WORD codes[16];
    WORD n = 0;
    for (WORD i = 0; row && i < row->count && n < 16; ++i) {
        WORD code = 0;
        if (ToCode(kMailboxCodes, NVUnitValues500(row)[i], &code))
            codes[n++] = code;
    }
    PutW(r, 0, SorterLimit(c));
    PutW(r, 2, n);
    PutArray(r, 4, codes, n);
    return NVDD_OK;
}

int MailboxRead(NVDDCall500& c, void* r)
{
    // Reading needs one of trays 302 to 305 among the installed trays, which are the values
    // kMailboxCodes knows.
    WORD t[10];
    const WORD n = InstalledTrays(c.prop, t, 10);
    bool any = false;
    for (WORD i = 0; i < n; ++i)
        any = any || (t[i] >= 302 && t[i] <= 305);
    if (!any)
        return NVDD_BAD_ARG;
    // The mode comes from the printer's device property, not the devmode; the bits at offset 2
    // come from the devmode.
    PutW(r, 0, c.prop->dpMailboxMode);
    PutD(r, 2, c.dm.priv.pvMailboxBits);
    return NVDD_OK;
}

int MailboxSet(NVDDCall500& c, const void* r)
{
    if (!InstalledMailboxUnit(c))
        return NVDD_BAD_ARG;
    const WORD mode = GetW(r, 0);
    const DWORD bits = GetD(r, 2);
    // Modes 1 to 4 are accepted. Only mode 1 carries bits, and they must be non-zero and below 2
    // to the power of the sorter limit: a limit of 4 allows 1 to 15.
    if (mode < 1 || mode > 4)
        return NVDD_BAD_ARG;
    if (mode == 1) {
        // A copy limit of 32 or more would overflow a 32-bit power of two.
        const unsigned long long limit = 1ull << (SorterLimit(c) < 63 ? SorterLimit(c) : 63);
        if (bits == 0 || bits >= limit)
            return NVDD_BAD_ARG;
    }
    // The mode is written to the printer's device property through a handle with full access. Only
    // after that write succeeds are the call's property copy and the devmode bits updated. A
    // printer that cannot be opened that way answers NVDD_NOT_OFFERED.
    DeviceProperty500 prop = *c.prop;
    prop.dpMailboxMode = mode;
    PRINTER_DEFAULTSA all = {nullptr, nullptr, PRINTER_ALL_ACCESS};
    HANDLE h = nullptr;
    if (!OpenPrinterA(c.printerName, &h, &all))
        return NVDD_NOT_OFFERED;
    const LONG written = NVWritePrinterData(h, NV500_PROPERTY_VALUE, &prop, NV500_PROPERTY_SIZE);
    ClosePrinter(h);
    if (written != ERROR_SUCCESS)
        return NVDD_NO_PROPERTY;
    *c.prop = prop;
    if (mode == 1)
        c.dm.priv.pvMailboxBits = bits;
    return NVDD_OK;
}

}  // namespace

// ---- ranges ---------------------------------------------------------------------------------------------

int NVDDRange500(NVDDCall500& c, WORD item, void* r)
{
    // Each case fills the caller's range record for one item from the model record and the device
    // property. No case reads or changes the devmode copy.
    const NVModelInfo500* m = c.model;
    switch (item) {
    case NVDD_COPIES: PutW(r, 0, WORD(m->miMaxCopies)); return NVDD_OK;
    // Orientation has no range to report, the same answer as an unknown item.
    case NVDD_ORIENT: return NVDD_NO_ITEM;
    case NVDD_PAPERSIZE:
    case NVDD_PAPERSIZEEX: {
        // Codes for every model paper row, taken from the even words of the paper list, with the
        // user-paper code 256 appended. Stopping at 255 rows leaves room for it within the 256
        // entries.
        WORD codes[256];
        WORD n = 0;
        for (WORD i = 0; i < ModelPaperRows(m) && n < 255; ++i)
            codes[n++] = NVDDPaperCode(c, NVModelWord500(m, m->miPaperList, 2u * i));
        codes[n++] = NV500_USER_PAPER;
        // The values are max width, max length, min width, min length and count, in tenths rounded
        // from the model's size range in dots.
        const DWORD v[5] = {Tenths(NVSizeRange500(m, 2), m->miBaseResX), Tenths(NVSizeRange500(m, 3), m->miBaseResY),
                            Tenths(NVSizeRange500(m, 0), m->miBaseResX), Tenths(NVSizeRange500(m, 1), m->miBaseResY),
                            n};
        // The short form puts five words at offsets 0 to 8 and the array address at 10. The
        // extended form needs the header double words 1 and 32, puts the five values as double
        // words at 8 to 24, and the array address at 28.
        if (item == NVDD_PAPERSIZE) {
            for (int i = 0; i < 5; ++i)
                PutW(r, 2 * i, WORD(v[i]));
            PutArray(r, 10, codes, n);
        } else {
            if (GetD(r, 0) != 1 || GetD(r, 4) != 32)
                return NVDD_BAD_ARG;
            for (int i = 0; i < 5; ++i)
                PutD(r, 8 + 4 * i, v[i]);
            PutArray(r, 28, codes, n);
        }
        return NVDD_OK;
    }
    case NVDD_SOURCE: {
        WORD ids[32];
        WORD n = 0;
        const NVUnitRow500* g = NVModelList500<NVUnitRow500>(m, m->miSourceGroups);
        // Only the first source group's sources are listed, at most 26, followed by at most 6
        // installed optional sources, so the 32-entry array cannot overflow.
        if (m->miSourceGroupCount) {
            const NVSourceRow500* s = NVModelList500<NVSourceRow500>(m, g->list);
            for (WORD i = 0; i < g->count && n < 26; ++i)
                ids[n++] = s[i].sourceId;
        }
        for (WORD i = 0; i < c.prop->dpOptSourceCount && i < 6; ++i)
            ids[n++] = c.prop->dpOptSourceIds[i];
        PutList(r, ids, n);
        return NVDD_OK;
    }
    case NVDD_MEDIA: {
        // Each pk value of the model, from the even words of its list, is reported by its code.
        if (!(m->miFlags84 & NV500_F84_PK))
            return NVDD_NOT_OFFERED;
        WORD v[32];
        WORD n = 0;
        for (WORD i = 0; i < m->miPkCount && n < 32; ++i)
            ToCode(kPkCodes, NVModelWord500(m, m->miPkList, 2u * i), &v[n++]);
        PutList(r, v, n);
        return NVDD_OK;
    }
    case NVDD_THUMBNAIL: {
        // Orders -1 and -2, the duplex two-page N-up, are listed only when the model offers
        // duplex.
        const WORD v[6] = {1, 2, 3, 4, WORD(-1), WORD(-2)};
        PutList(r, v, DuplexOffered(c) ? 6 : 4);
        return NVDD_OK;
    }
    // Only the upper and lower zoom percentages at offsets 2 and 4 are written. These are the
    // limits SetZoom enforces.
    case NVDD_ZOOM: PutW(r, 2, 200); PutW(r, 4, 50); return NVDD_OK;
    // Overlay word 1 reports 5, word 2 reports 7, and any other reports 0.
    case NVDD_OVERLAY: PutW(r, 0, OverlayWord(c) == 1 ? 5 : OverlayWord(c) == 2 ? 7 : 0); return NVDD_OK;
    case NVDD_HALFTONE: {
        // The 30-byte record is cleared first. Models at image level 6 or above report 2 and three
        // groups of four words at offsets 6, 14 and 22; lower levels report 1, matching
        // SetHalftone's refusal below level 6.
        std::memset(r, 0, 30);
        if (m->miImageLevel >= 6) {
            PutW(r, 0, 2);
            for (int g = 0; g < 3; ++g) {
                PutW(r, 6 + 8 * g, 4);
                PutW(r, 8 + 8 * g, 1);
                PutW(r, 10 + 8 * g, 5);
                PutW(r, 12 + 8 * g, 1);
            }
        } else {
            PutW(r, 0, 1);
        }
        return NVDD_OK;
    }
    case NVDD_FONTSUBS: PutW(r, 0, m->miTtsDefId ? 1 : 0); return NVDD_OK;
    case NVDD_DUPLEX: {
        if (!DuplexOffered(c))
            return NVDD_NOT_OFFERED;
        // When duplex is offered but not usable, the record reads 0 with no margin. When usable,
        // the largest binding margin is given for both front and back.
        const bool usable = DuplexUsable(c);
        PutW(r, 0, usable ? 1 : 0);
        PutW(r, 4, usable ? WORD(m->miMaxBindMargin) : 0);
        PutW(r, 6, usable ? WORD(m->miMaxBindMargin) : 0);
        return NVDD_OK;
    }
    case NVDD_RESOLUTION: {
        WORD v[32];
        WORD n = 0;
        // The model's resolutions as dots per inch, each being the base resolution shifted by its
        // list entry.
        for (WORD i = 0; i < m->miResCount && n < 32; ++i)
            v[n++] = Resolution(c, i);
        PutList(r, v, n);
        return NVDD_OK;
    }
    case NVDD_UPSIDEDOWN:
    case NVDD_COLLATE:
    // These three items report only the word 1 at offset 0.
    case NVDD_STAMPMARK: PutW(r, 0, 1); return NVDD_OK;
    case NVDD_OFFSET: {
        // The record reads top max, left max, top min, left min and top step. The model words are
        // 0 top min, 1 top max, 2 left min, 3 left max, 4 top step, the order the offset write
        // uses.
        PutW(r, 0, NVModelWord500(m, m->miOffsetRange, 1));
        PutW(r, 2, NVModelWord500(m, m->miOffsetRange, 3));
        PutW(r, 4, NVModelWord500(m, m->miOffsetRange, 0));
        PutW(r, 6, NVModelWord500(m, m->miOffsetRange, 2));
        PutW(r, 8, NVModelWord500(m, m->miOffsetRange, 4));
        return NVDD_OK;
    }
    case NVDD_OUTPUTTRAY: {
        WORD trays[32], codes[32];
        // At most 20 standard trays and 10 installed trays go into a 32-entry buffer. Trays
        // without a code are dropped, and 306 and 307 both report code 6, so codes may repeat.
        WORD n = StandardTrays(m, trays, 20);
        n = WORD(n + InstalledTrays(c.prop, trays + n, 10));
        WORD k = 0;
        for (WORD i = 0; i < n; ++i)
            if (ToCode(kTrayCodes, trays[i], &codes[k]))
                ++k;
        PutW(r, 0, SorterLimit(c));
        PutW(r, 2, k);
        PutArray(r, 4, codes, k);
        return NVDD_OK;
    }
    case NVDD_PRINTMODE: {
        // The print-mode range: kind 3, with the two modes 8 and 4 the write accepts as a
        // two-entry list.
        PutW(r, 0, 3);
        PutW(r, 2, 2);
        PutW(r, 4, 2);
        const WORD modes[2] = {8, 4};
        PutArray(r, 6, modes, 2);
        return NVDD_OK;
    }
    case NVDD_EXTOVERLAY: {
        // 64 means the extended overlay is not offered. With an overlay word the form module is
        // loaded. If it cannot be loaded, a printer that cannot even be opened gives
        // NVDD_NO_PRINTER, otherwise 64. If the module's NVDriverFormService export returns 1, the
        // answer is 116.
        WORD code = 64;
        if (OverlayWord(c)) {
            HMODULE f = NVDDLoadModule(c.printerName, NVMOD_FORM);
            if (!f) {
                HANDLE h = nullptr;
                PRINTER_DEFAULTSA d = {nullptr, nullptr, PRINTER_ACCESS_USE};
                if (!OpenPrinterA(c.printerName, &h, &d))
                    return NVDD_NO_PRINTER;
                ClosePrinter(h);
            } else {
                typedef int (*ServiceProc)();
                ServiceProc service = (ServiceProc)(void*)GetProcAddress(f, "NVDriverFormService");
                if (service && service() == 1)
                    code = 116;
                FreeLibrary(f);
            }
        }
        PutW(r, 0, code);
        return NVDD_OK;
    }
    // The function level has no range; only reads and writes of it exist.
    case NVDD_FUNCLEVEL: return NVDD_NOT_OFFERED;
    case NVDD_PAPERTYPE: {
        WORD v[32];
        WORD n = 0;
        // Media rows are reported by their codes; rows whose id has no code are left out, up to 32
        // in all.
        const NVMediaRow500* rows = NVModelList500<NVMediaRow500>(m, m->miMediaList);
        for (WORD i = 0; i < m->miMediaCount && n < 32; ++i)
            if (ToCode(kMediaCodes, rows[i].id, &v[n]))
                ++n;
        PutList(r, v, n);
        return NVDD_OK;
    }
    case NVDD_MULTIBIN:
        // The mailbox item is offered only on a printer this caller may administer; the probe
        // comes before any model check.
        if (!NVDDPermissionProbe(c.printerName))
            return NVDD_NOT_OFFERED;
        return MailboxRange(c, r);
    case NVDD_SHIFTPRINT:
        // The offset-stack and staple ranges just report 1 when the model has the feature.
        if (!(m->miFlags79 & NV500_F79_OFFSET_STACK))
            return NVDD_NOT_OFFERED;
        PutW(r, 0, 1);
        return NVDD_OK;
    case NVDD_STAPLE:
        if (!(m->miFlags80 & NV500_F80_STAPLE))
            return NVDD_NOT_OFFERED;
        PutW(r, 0, 1);
        return NVDD_OK;
    }
    return NVDD_NO_ITEM;
}

// ---- reads ----------------------------------------------------------------------------------------------

int NVDDGet500(NVDDCall500& c, WORD item, void* r)
{
    // Each read fills the caller's record, or answers in its first word, from the devmode copy.
    // Reads never change the copy, so nothing is written back for them.
    const NVModelInfo500* m = c.model;
    const DEVMODEW& d = c.dm.pub;
    const NVPrivate500& p = c.dm.priv;
    switch (item) {
    case NVDD_COPIES:
        // Copies, orientation, paper size and source are reported only when the devmode marks that
        // field valid.
        if (!(d.dmFields & DM_COPIES))
            return NVDD_BAD_ARG;
        PutW(r, 0, WORD(d.dmCopies));
        return NVDD_OK;
    case NVDD_ORIENT:
        if (!(d.dmFields & DM_ORIENTATION))
            return NVDD_BAD_ARG;
        // The read answers 2 for landscape and 1 for anything else.
        PutW(r, 0, d.dmOrientation == DMORIENT_LANDSCAPE ? 2 : 1);
        return NVDD_OK;
    case NVDD_PAPERSIZE:
    case NVDD_PAPERSIZEEX: {
        if (!(d.dmFields & DM_PAPERSIZE))
            return NVDD_BAD_ARG;
        // The extended form needs header double words 1 and 36. It answers with seven double words
        // at offsets 8 to 32, in PaperRead's field order.
        if (item == NVDD_PAPERSIZEEX && (GetD(r, 0) != 1 || GetD(r, 4) != 36))
            return NVDD_BAD_ARG;
        PaperRead pr = {};
        // Any failure from ReadPaper is passed back before anything is written.
        if (int rc = ReadPaper(c, &pr))
            return rc;
        if (item == NVDD_PAPERSIZE) {
            PutW(r, 0, WORD(pr.width));
            PutW(r, 2, WORD(pr.length));
            PutW(r, 4, pr.code);
        } else {
            const DWORD v[7] = {pr.width, pr.length, pr.printWidth, pr.printLength, pr.left, pr.top, pr.code};
            for (int i = 0; i < 7; ++i)
                PutD(r, 8 + 4 * i, v[i]);
        }
        return NVDD_OK;
    }
    case NVDD_SOURCE:
        if (!(d.dmFields & DM_DEFAULTSOURCE))
            return NVDD_BAD_ARG;
        PutW(r, 0, WORD(d.dmDefaultSource));
        return NVDD_OK;
    case NVDD_MEDIA: {
        if (!(m->miFlags84 & NV500_F84_PK))
            return NVDD_NOT_OFFERED;
        WORD code = 0;
        // A pk value with no code fails the read instead of reporting 0.
        if (!ToCode(kPkCodes, p.pvPkValue, &code))
            return NVDD_BAD_ARG;
        PutW(r, 0, code);
        return NVDD_OK;
    }
    case NVDD_THUMBNAIL: {
        SHORT v[3];
        ReadNup(c.dm, v);
        for (int i = 0; i < 3; ++i)
            PutW(r, 2 * i, WORD(v[i]));
        return NVDD_OK;
    }
    case NVDD_ZOOM: {
        // Fit with a percentage reports mode 1 and pvZoomX. Fit without one reports mode 3 and the
        // smaller zoom clamped to 50 to 200, so X 130 and Y 90 give 90, and X 30 gives 50. Without
        // fit the mode is 0 and the document paper is reported.
        const bool fit = p.pvLayoutFlags & NV500_LAYOUT_FIT;
        const bool percent = p.pvLayoutFlags & NV500_LAYOUT_ZOOM;
        WORD zoom = p.pvZoomX, mode = 0;
        WORD paper = 0;
        if (fit) {
            mode = percent ? 1 : 3;
            if (!percent) {
                zoom = p.pvZoomX < p.pvZoomY ? p.pvZoomX : p.pvZoomY;
                zoom = zoom < 50 ? 50 : zoom > 200 ? 200 : zoom;
            }
            paper = WORD(p.pvOutputPaper);
        } else {
            paper = WORD(d.dmPaperSize);
        }
        const WORD id = NVDDModelPaper(c, paper);
        PutW(r, 0, zoom);
        // User papers have no caller code and report 0.
        PutW(r, 6, id >= NV500_USER_PAPER_BASE ? 0 : NVDDPaperCode(c, id));
        PutW(r, 8, mode);
        // Centring reads as location 1, anything else as 3, the two locations SetZoom accepts.
        PutW(r, 10, (p.pvLayoutFlags & NV500_LAYOUT_CENTRE) ? 1 : 3);
        return NVDD_OK;
    }
    case NVDD_OVERLAY: return ReadOverlay(c, r);
    case NVDD_HALFTONE: {
        // Only a monochrome devmode has this item.
        if (d.dmColor != DMCOLOR_MONOCHROME)
            return NVDD_NOT_OFFERED;
        const bool b5 = p.pvImageFlags & NV500_IMG_NO_TGX, b6 = p.pvImageFlags & NV500_IMG_NO_HALFTONE;
        // Both image flags set read as all zeros. NO_TGX alone reads as mode 1, and neither as
        // mode 2. The screen is stored as 6 - screen, so a stored table of 1 reads as screen 5.
        WORD mode = 2, ht = p.pvHalftone, screen = WORD(6 - p.pvScreenTable);
        if (b5 && b6) {
            mode = ht = screen = 0;
        } else if (b5) {
            mode = 1;
            // At 1200 dpi the stored level is widened as 2 * ht - 1, undoing SetHalftone's
            // halving: a set of 3 is stored as 2 and reads back as 3, while a set of 4 also reads
            // back as 3.
            if ((m->miFlags80 & NV500_F80_1200DPI) && m->miBaseResX == 1200 && p.pvHtResolutionX == 1200)
                ht = WORD(2 * ht - 1);
        }
        PutW(r, 0, mode);
        PutW(r, 2, ht);
        PutW(r, 4, screen);
        return NVDD_OK;
    }
    // Font substitution is bit 0 of the form flags.
    case NVDD_FONTSUBS: PutW(r, 0, p.pvFormFlags & 1); return NVDD_OK;
    case NVDD_DUPLEX: {
        if (!DuplexOffered(c))
            return NVDD_NOT_OFFERED;
        // The answer counts as on only when duplex is usable and the devmode has duplex set. Then
        // the mode is 2 for back-first and 1 otherwise, followed by the binding side and the two
        // margins.
        const bool on = DuplexUsable(c) && (p.pvLayoutFlags & NV500_LAYOUT_DUPLEX);
        PutW(r, 0, on ? ((p.pvPosterFlags & NV500_POSTER_BACK_FIRST) ? 2 : 1) : 0);
        PutW(r, 2, on ? p.pvBindingSide : 0);
        PutW(r, 4, on ? WORD(p.pvBindMarginFront) : 0);
        PutW(r, 6, on ? WORD(p.pvBindMarginBack) : 0);
        return NVDD_OK;
    }
    case NVDD_RESOLUTION: PutW(r, 0, WORD(p.pvResolutionX)); return NVDD_OK;
    case NVDD_UPSIDEDOWN: PutW(r, 0, (p.pvLayoutFlags & NV500_LAYOUT_ROTATE) ? 1 : 0); return NVDD_OK;
    // Top at offset 0 and left at 2, the same layout the write takes.
    case NVDD_OFFSET: PutW(r, 0, WORD(p.pvTopOffset)); PutW(r, 2, WORD(p.pvLeftOffset)); return NVDD_OK;
    case NVDD_COLLATE: PutW(r, 0, (p.pvPosterFlags & NV500_POSTER_COLLATE) ? 1 : 0); return NVDD_OK;
    case NVDD_OUTPUTTRAY: {
        WORD code = 0;
        // A bin without a code fails the read. For tray 302 the printer's mailbox flag is also
        // read through a use-access handle and reported as a double word at offset 2.
        if (!ToCode(kTrayCodes, p.pvOutputBin, &code))
            return NVDD_BAD_ARG;
        PutW(r, 0, code);
        if (p.pvOutputBin == 302) {
            HANDLE h = nullptr;
            PRINTER_DEFAULTSA dflt = {nullptr, nullptr, PRINTER_ACCESS_USE};
            if (!OpenPrinterA(c.printerName, &h, &dflt))
                return NVDD_NO_PRINTER;
            PutD(r, 2, DWORD(NVGetMailboxFlag(h)));
            ClosePrinter(h);
        }
        return NVDD_OK;
    }
    // Kind 3, then 8 when a graphics mode is set and 4 when none is.
    case NVDD_PRINTMODE: PutW(r, 0, 3); PutW(r, 2, p.pvGraphicsMode ? 8 : 4); return NVDD_OK;
    case NVDD_STAMPMARK: return ReadStamp(c, r);
    case NVDD_EXTOVERLAY: return ReadExtOverlay(c, r);
    case NVDD_FUNCLEVEL: {
        // The option is read with bit 0x4000 masked off. Options 1 to 4 are written at offset 264
        // as 128 shifted left by option - 1, so 1 gives 128 and 4 gives 1024; other options fail.
        const WORD option = p.pvOverlayOption & ~0x4000;
        if (option < 1 || option > 4)
            return NVDD_NO_PROPERTY;
        PutW(r, 264, WORD(128u << (option - 1)));
        return NVDD_OK;
    }
    case NVDD_PAPERTYPE: {
        if (!(m->miFlags84 & NV500_F84_PAPER_TYPE))
            return NVDD_NOT_OFFERED;
        WORD code = 0;
        if (!ToCode(kMediaCodes, p.pvMediaType, &code))
            return NVDD_BAD_ARG;
        PutW(r, 0, code);
        return NVDD_OK;
    }
    case NVDD_MULTIBIN:
        if (!NVDDPermissionProbe(c.printerName))
            return NVDD_NOT_OFFERED;
        return MailboxRead(c, r);
    case NVDD_SHIFTPRINT:
        if (!(m->miFlags79 & NV500_F79_OFFSET_STACK))
            return NVDD_NOT_OFFERED;
        // Offset stacking reads as 1 or 0 from the devmode's output flags.
        PutW(r, 0, (p.pvOutputFlags & NV500_OUT_OFFSET_STACK) ? 1 : 0);
        return NVDD_OK;
    case NVDD_STAPLE: {
        // The finisher mode must have a code even when stapling is off. Word 0 is the staple flag
        // and word 2 is the position code.
        if (!(m->miFlags80 & NV500_F80_STAPLE))
            return NVDD_NOT_OFFERED;
        WORD code = 0;
        if (!ToCode(kStapleCodes, p.pvFinisherMode, &code))
            return NVDD_BAD_ARG;
        PutW(r, 0, (p.pvOutputFlags & NV500_OUT_STAPLE) ? 1 : 0);
        PutW(r, 2, code);
        return NVDD_OK;
    }
    }
    return NVDD_NO_ITEM;
}

// ---- writes ---------------------------------------------------------------------------------------------

namespace {

// For these items the call's value is the setting itself; for every other item it is the address
// of the caller's record.
bool IsIntegerItem(WORD item)
{
    return Any(item, {NVDD_COPIES, NVDD_ORIENT, NVDD_SOURCE, NVDD_MEDIA, NVDD_FONTSUBS, NVDD_RESOLUTION,
                      NVDD_UPSIDEDOWN, NVDD_COLLATE, NVDD_PAPERTYPE, NVDD_SHIFTPRINT});
}

// Searches every source group, unlike the range, which lists only the first, and then at most 6
// installed optional sources.
bool SourceOffered(NVDDCall500& c, WORD source)
{
    const NVModelInfo500* m = c.model;
    const NVUnitRow500* g = NVModelList500<NVUnitRow500>(m, m->miSourceGroups);
    for (WORD k = 0; k < m->miSourceGroupCount; ++k, g = NVNextUnitRow500(g)) {
        const NVSourceRow500* s = NVModelList500<NVSourceRow500>(m, g->list);
        for (WORD i = 0; i < g->count; ++i)
            if (s[i].sourceId == source)
                return true;
    }
    for (WORD i = 0; i < c.prop->dpOptSourceCount && i < 6; ++i)
        if (c.prop->dpOptSourceIds[i] == source)
            return true;
    return false;
}

int SetZoom(NVDDCall500& c, const void* r)
{
    Devmode500& d = c.dm;
    NVPrivate500& p = d.priv;
    // The record has the percentage at 0, paper code at 6, mode at 8 and location at 10, mirroring
    // the zoom read.
    const WORD percent = GetW(r, 0), code = GetW(r, 6), mode = GetW(r, 8), location = GetW(r, 10);
    if (mode == 0) {
        // Mode 0 is refused silently when the document paper exceeds the model's largest size.
        // Otherwise zoom returns to 100, the output paper follows the paper, and fit, percentage
        // and centring are all cleared.
        const WORD maxW = WORD(Tenths(NVSizeRange500(c.model, 2), c.model->miBaseResX));
        const WORD maxL = WORD(Tenths(NVSizeRange500(c.model, 3), c.model->miBaseResY));
        if (WORD(d.pub.dmPaperWidth) > maxW || WORD(d.pub.dmPaperLength) > maxL)
            return NVDD_OK;  // the document paper needs fitting: it stays fitted
        p.pvZoomX = p.pvZoomY = 100;
        p.pvOutputPaper = d.pub.dmPaperSize;
        p.pvLayoutFlags &= ~(NV500_LAYOUT_FIT | NV500_LAYOUT_ZOOM | NV500_LAYOUT_CENTRE);
        return NVDD_OK;
    }
    if (mode != 1 && mode != 3)
        return NVDD_BAD_ARG;
    // Modes 1 and 3 both need a percentage from 50 to 200 and a paper code for a form the paper
    // list lets serve as output paper. Mode 3 also needs location 1 or 3.
    const WORD id = NVDDPaperFromCode(c, code);
    const WORD form = id ? NVDDFormIndex(c, id) : 0;
    if (percent < 50 || percent > 200 || !form || !NVDDIsOutputPaper(c, id))
        return NVDD_BAD_ARG;
    if (mode == 3 && location != 1 && location != 3)
        return NVDD_BAD_ARG;
    p.pvLayoutFlags |= NV500_LAYOUT_FIT;
    p.pvOutputPaper = SHORT(form);
    p.pvZoomX = p.pvZoomY = percent;
    // Mode 1 fixes the percentage and drops centring. Mode 3 fits to the output paper and centres
    // only for location 1.
    if (mode == 1) {
        p.pvLayoutFlags = WORD((p.pvLayoutFlags | NV500_LAYOUT_ZOOM) & ~NV500_LAYOUT_CENTRE);
    } else {
        p.pvLayoutFlags &= ~NV500_LAYOUT_ZOOM;
        if (location == 1)
            p.pvLayoutFlags |= NV500_LAYOUT_CENTRE;
        else
            p.pvLayoutFlags &= ~NV500_LAYOUT_CENTRE;
    }
    // A duplex job whose paper now rules duplex out has duplex switched off instead of the zoom
    // being refused.
    if ((p.pvLayoutFlags & NV500_LAYOUT_DUPLEX) && DuplexRuledOut(c))
        NVDuplexOff500(&d);
    return NVDD_OK;
}

int SetHalftone(NVDDCall500& c, const void* r)
{
    NVPrivate500& p = c.dm.priv;
    const WORD mode = GetW(r, 0), ht = GetW(r, 2), screen = GetW(r, 4);
    // Mode 0 sets both image flags without checking the image level, so turning halftoning off
    // works on any model.
    if (mode == 0) {
        p.pvImageFlags |= NV500_IMG_NO_TGX | NV500_IMG_NO_HALFTONE;
        return NVDD_OK;
    }
    if (mode > 3)
        return NVDD_BAD_ARG;
    if (c.model->miImageLevel < 6)
        return NVDD_NOT_OFFERED;
    // Halftone levels from 1 to 4 and screens from 1 to 5 are accepted.
    if (ht < 1 || ht > 4 || screen < 1 || screen > 5)
        return NVDD_BAD_ARG;
    if (mode == 2) {
        p.pvImageFlags &= ~(NV500_IMG_NO_TGX | NV500_IMG_NO_HALFTONE);
        p.pvHalftone = ht;
    } else {
        // Modes 1 and 3 store the same state, and the read reports it as mode 1. At 1200 dpi the
        // level is halved, so 1 to 4 are stored as 1, 1, 2, 2.
        p.pvImageFlags = WORD((p.pvImageFlags | NV500_IMG_NO_TGX) & ~NV500_IMG_NO_HALFTONE);
        p.pvHalftone = p.pvHtResolutionX == 1200 ? WORD((ht - 1) / 2 + 1) : ht;
    }
    // The screen is stored inverted, so screen 1 is kept as 5 and screen 5 as 1.
    p.pvScreenTable = WORD(6 - screen);
    return NVDD_OK;
}

int SetDuplex(NVDDCall500& c, const void* r)
{
    Devmode500& d = c.dm;
    NVPrivate500& p = d.priv;
    if (!DuplexOffered(c))
        return NVDD_NOT_OFFERED;
    if (!DuplexUsable(c))
        return NVDD_BAD_ARG;
    // The record has mode, binding side, front margin and back margin. Margins must lie from 0 to
    // the model's largest and be multiples of 10: with a largest of 200, 150 passes and 155 is
    // refused.
    const WORD mode = GetW(r, 0), side = GetW(r, 2);
    const SHORT front = GetS(r, 4), back = GetS(r, 6);
    const SHORT most = c.model->miMaxBindMargin;
    if (mode > 2 || side > 2 || front < 0 || back < 0 || front > most || back > most || front % 10 || back % 10)
        return NVDD_BAD_ARG;
    // Mode 0 turns duplex off whatever side and margins were given, and clears them.
    if (mode == 0) {
        NVDuplexOff500(&d);
        p.pvPosterFlags &= ~NV500_POSTER_BACK_FIRST;
        p.pvBindingSide = 0;
        p.pvBindMarginFront = p.pvBindMarginBack = 0;
        return NVDD_OK;
    }
    // Turning duplex on is refused when the effective paper rules it out or a pk value is set, the
    // same conditions under which a paper change switches it off.
    if (DuplexRuledOut(c) || p.pvPkValue != 0)
        return NVDD_BAD_ARG;
    p.pvLayoutFlags |= NV500_LAYOUT_DUPLEX;
    p.pvBindingSide = side;
    p.pvBindMarginFront = front, p.pvBindMarginBack = back;
    if (mode == 1)
        p.pvPosterFlags &= ~NV500_POSTER_BACK_FIRST;
    else
        p.pvPosterFlags |= NV500_POSTER_BACK_FIRST;
    // In two-page N-up the binding side is set again from the orientation, overriding the side
    // just given. dmDuplex is computed after that.
    NupBindingSide(d);
    d.pub.dmDuplex = NVDuplexWord500(&d);
    return NVDD_OK;
}

int SetTray(NVDDCall500& c, const void* r)
{
    NVPrivate500& p = c.dm.priv;
    const WORD code = GetW(r, 0);
    WORD tray = 0;
    switch (code) {
    // Code 1 is always accepted. Codes 2 to 5 map to trays 301 to 304, which must appear in the
    // first standard output group or among the installed trays.
    case 1: tray = 300; break;
    case 2:
    case 3:
    case 4:
    case 5:
        tray = WORD(299 + code);
        if (!TrayListed(c, tray, true))
            return NVDD_BAD_ARG;
        break;
    case 6: {
        // Code 6 needs tray 305 to be listed. The actual tray then comes from the first installed
        // output unit that maps: units 372 and 373 give 305, 374 gives 306 and 375 gives 307.
        if (!TrayListed(c, 305, true))
            return NVDD_BAD_ARG;
        for (WORD i = 0; i < c.prop->dpOutUnitCount && i < 10 && !tray; ++i) {
            const WORD u = c.prop->dpOutUnitIds[i];
            tray = (u == 372 || u == 373) ? 305 : u == 374 ? 306 : u == 375 ? 307 : 0;
        }
        if (!tray)
            return NVDD_BAD_ARG;
        break;
    }
    default: return NVDD_BAD_ARG;
    }
    // Code 3 also writes the mailbox bits from offset 2 to the printer before the devmode copy
    // changes. If that write fails, the bin is left as it was.
    if (code == 3) {
        const DWORD bits = GetD(r, 2);
        HANDLE h = nullptr;
        PRINTER_DEFAULTSA dflt = {nullptr, nullptr, PRINTER_ACCESS_USE};
        if (!OpenPrinterA(c.printerName, &h, &dflt))
            return NVDD_NO_PROPERTY;
        const BOOL ok = NVSetMailboxFlag(h, bits);
        ClosePrinter(h);
        if (!ok)
            return NVDD_NO_PROPERTY;
        p.pvMailboxBits = bits;
    }
    p.pvOutputBin = tray;
    return NVDD_OK;
}

int SetStaple(NVDDCall500& c, void* r)
{
    Devmode500& d = c.dm;
    NVPrivate500& p = d.priv;
    if (!(c.model->miFlags80 & NV500_F80_STAPLE))
        return NVDD_NOT_OFFERED;
    // Stapling needs the paper list to judge the effective paper, and cannot be combined with
    // two-page duplex N-up.
    if (!c.paperList())
        return NVDD_NO_PROPERTY;
    const WORD id = EffectivePaperId(c);
    if (StapleRuledOutPaper(id) || p.pvNupCode == 2)
        return NVDD_BAD_ARG;
    // The short edge lies on top for portrait without two-up or landscape with two-up, and the
    // large papers turn this the other way. Portrait two-up on paper 3, for example, ends with the
    // short edge on top, so code 3 is refused.
    const bool twoUp = (p.pvLayoutFlags & NV500_LAYOUT_NUP) && p.pvNupCode == 1;
    const bool portrait = d.pub.dmOrientation != DMORIENT_LANDSCAPE;
    bool shortOnTop = portrait ? !twoUp : twoUp;
    if (LargePaper(id))
        shortOnTop = !shortOnTop;
    WORD position = 0;
    const WORD code = GetW(r, 2);
    if (!FromCode(kStapleCodes, code, &position))
        return NVDD_BAD_ARG;
    if (shortOnTop ? code == 3 : (code == 4 || code == 5))
        return NVDD_BAD_ARG;
    // Word 0 of the caller's record is set to 1, the staple flag as the read reports it. Stapling
    // is then turned on with the decoded position.
    PutW(r, 0, 1);
    p.pvOutputFlags |= NV500_OUT_STAPLE;
    p.pvFinisherMode = position;
    return NVDD_OK;
}

}  // namespace

int NVDDSet500(NVDDCall500& c, WORD item, ULONG_PTR value)
{
    Devmode500& d = c.dm;
    NVPrivate500& p = d.priv;
    const NVModelInfo500* m = c.model;
    // A record item whose value is 0 is refused before any case runs, so every helper below may
    // read its record.
    void* r = IsIntegerItem(item) ? nullptr : reinterpret_cast<void*>(value);
    if (!IsIntegerItem(item) && !r)
        return NVDD_BAD_ARG;
    // Integer items use the value cut to a LONG; values over the WORD range are refused by the
    // items that check for it.
    const LONG v = LONG(value);
    switch (item) {
    case NVDD_COPIES:
        if (!(d.pub.dmFields & DM_COPIES))
            return NVDD_BAD_ARG;
        d.pub.dmCopies = SHORT(v);
        return NVDD_OK;
    case NVDD_ORIENT:
        if (!(d.pub.dmFields & DM_ORIENTATION))
            return NVDD_BAD_ARG;
        // Orientation values other than 1 and 2 are ignored, yet the call still reports success.
        if (v == 1 || v == 2)
            d.pub.dmOrientation = SHORT(v);
        return NVDD_OK;
    case NVDD_PAPERSIZE: return SetPaper(c, GetW(r, 0), GetW(r, 2), GetW(r, 4));
    case NVDD_PAPERSIZEEX:
        // The extended paper record needs header double words 1 and 20, and each value must fit a
        // WORD. 0x10000 is refused instead of wrapping to 0.
        if (GetD(r, 0) != 1 || GetD(r, 4) != 20 || GetD(r, 8) > 0xFFFF || GetD(r, 12) > 0xFFFF ||
            GetD(r, 16) > 0xFFFF)
            return NVDD_BAD_ARG;
        return SetPaper(c, WORD(GetD(r, 8)), WORD(GetD(r, 12)), WORD(GetD(r, 16)));
    case NVDD_SOURCE: {
        if (!(d.pub.dmFields & DM_DEFAULTSOURCE))
            return NVDD_BAD_ARG;
        // The source must be one the model or its installed options offer, and on long paper only
        // source 3 is accepted.
        if (v < 0 || v > 0xFFFF || !SourceOffered(c, WORD(v)) || (LongPaper(c) && v != 3))
            return NVDD_BAD_ARG;
        d.pub.dmDefaultSource = SHORT(v);
        return NVDD_OK;
    }
    case NVDD_MEDIA: {
        if (!(m->miFlags84 & NV500_F84_PK))
            return NVDD_NOT_OFFERED;
        WORD pk = 0;
        // The code must decode to a pk value that appears in the model's list, read from its even
        // words. A non-zero pk switches duplex off.
        if (v < 0 || v > 0xFFFF || !FromCode(kPkCodes, WORD(v), &pk))
            return NVDD_BAD_ARG;
        bool listed = false;
        for (WORD i = 0; i < m->miPkCount; ++i)
            listed = listed || NVModelWord500(m, m->miPkList, 2u * i) == pk;
        if (!listed)
            return NVDD_BAD_ARG;
        p.pvPkValue = pk;
        if ((p.pvLayoutFlags & NV500_LAYOUT_DUPLEX) && pk != 0)
            NVDuplexOff500(&d);
        return NVDD_OK;
    }
    case NVDD_THUMBNAIL: return SetNup(c, GetS(r, 0), GetS(r, 2), GetS(r, 4));
    case NVDD_ZOOM: return SetZoom(c, r);
    case NVDD_OVERLAY: return SetOverlay(c, r);
    case NVDD_HALFTONE: return SetHalftone(c, r);
    case NVDD_FONTSUBS:
    case NVDD_UPSIDEDOWN:
    case NVDD_SHIFTPRINT: {
        // All three are on/off items taking only 0 or 1. Only offset stacking depends on a model
        // flag.
        if (item == NVDD_SHIFTPRINT && !(m->miFlags79 & NV500_F79_OFFSET_STACK))
            return NVDD_NOT_OFFERED;
        if (v != 0 && v != 1)
            return NVDD_BAD_ARG;
        if (item == NVDD_FONTSUBS)
            p.pvFormFlags = WORD(v ? p.pvFormFlags | 1 : p.pvFormFlags & ~1);
        else if (item == NVDD_UPSIDEDOWN)
            p.pvLayoutFlags = WORD(v ? p.pvLayoutFlags | NV500_LAYOUT_ROTATE : p.pvLayoutFlags & ~NV500_LAYOUT_ROTATE);
        else
            p.pvOutputFlags = BYTE(v ? p.pvOutputFlags | NV500_OUT_OFFSET_STACK : p.pvOutputFlags & ~NV500_OUT_OFFSET_STACK);
        return NVDD_OK;
    }
    case NVDD_DUPLEX: return SetDuplex(c, r);
    case NVDD_RESOLUTION: {
        bool known = false;
        for (WORD i = 0; i < m->miResCount; ++i)
            known = known || (v > 0 && Resolution(c, i) == v);
        if (!known || (LongPaper(c) && v != 300))
            return NVDD_BAD_ARG;
        p.pvResolutionX = p.pvResolutionY = SHORT(v);
        p.pvHtResolutionX = p.pvHtResolutionY = WORD(v);
        d.pub.dmPrintQuality = SHORT(v);
        // On 1200-dpi-capable models, changing resolution clears the image flags and sets halftone
        // level 1, so a later halftone read reports mode 2, level 1.
        if (m->miFlags80 & NV500_F80_1200DPI) {
            p.pvImageFlags &= ~(NV500_IMG_ZENTRIM | NV500_IMG_NO_TGX | NV500_IMG_NO_HALFTONE);
            p.pvHalftone = 1;
        }
        return NVDD_OK;
    }
    case NVDD_OFFSET: {
        // Model words 4 and 5 are the top and left steps. A step of 0 or less refuses the call
        // before the modulo, so it never divides by zero. With a range of -20 to 20 and step 5, 15
        // passes and 17 is refused.
        const SHORT top = GetS(r, 0), left = GetS(r, 2);
        const SHORT topMin = SHORT(NVModelWord500(m, m->miOffsetRange, 0)), topMax = SHORT(NVModelWord500(m, m->miOffsetRange, 1));
        const SHORT leftMin = SHORT(NVModelWord500(m, m->miOffsetRange, 2)), leftMax = SHORT(NVModelWord500(m, m->miOffsetRange, 3));
        const SHORT topStep = SHORT(NVModelWord500(m, m->miOffsetRange, 4));
        const SHORT leftStep = SHORT(NVModelWord500(m, m->miOffsetRange, 5));
        if (top < topMin || top > topMax || left < leftMin || left > leftMax || topStep <= 0 || leftStep <= 0 ||
            top % topStep || left % leftStep)
            return NVDD_BAD_ARG;
        p.pvTopOffset = top, p.pvLeftOffset = left;
        return NVDD_OK;
    }
    case NVDD_COLLATE:
        // Collation can be switched either way only on a printer with enough memory or a hard
        // disk.
        if (!HasMemoryForCollate(c) || (v != 0 && v != 1))
            return NVDD_BAD_ARG;
        p.pvPosterFlags = v ? p.pvPosterFlags | NV500_POSTER_COLLATE : p.pvPosterFlags & ~DWORD(NV500_POSTER_COLLATE);
        return NVDD_OK;
    case NVDD_OUTPUTTRAY: return SetTray(c, r);
    case NVDD_PRINTMODE: {
        const WORD kind = GetW(r, 0), mode = GetW(r, 2);
        if (kind != 3 || (mode != 4 && mode != 8))
            return NVDD_BAD_ARG;
        // Mode 4 clears the graphics mode and also drops the watermark, since SetStamp only leaves
        // a watermark on with a graphics mode set. Mode 8 sets graphics mode 2.
        if (mode == 4) {
            p.pvGraphicsMode = 0;
            p.pvLayoutFlags &= ~NV500_LAYOUT_STAMP;
        } else {
            p.pvGraphicsMode = 2;
        }
        return NVDD_OK;
    }
    case NVDD_STAMPMARK: return SetStamp(c, r);
    case NVDD_EXTOVERLAY: return SetExtOverlay(c, r);
    case NVDD_FUNCLEVEL: {
        // The level word lies at offset 264. 128, 256 and 512 become options 1, 2 and 3; any other
        // level, 1024 included, answers NVDD_NOT_OFFERED.
        const WORD level = GetW(r, 264);
        const WORD option = level == 128 ? 1 : level == 256 ? 2 : level == 512 ? 3 : 0;
        if (!option)
            return NVDD_NOT_OFFERED;
        if (!InFormCapabilities(m, option))
            return NVDD_BAD_ARG;
        p.pvOverlayOption = option;
        return NVDD_OK;
    }
    case NVDD_PAPERTYPE: {
        if (!(m->miFlags84 & NV500_F84_PAPER_TYPE))
            return NVDD_NOT_OFFERED;
        WORD type = 0;
        // The code must decode to a media id that one of the model's media rows carries.
        if (v < 0 || v > 0xFFFF || !FromCode(kMediaCodes, WORD(v), &type))
            return NVDD_BAD_ARG;
        bool listed = false;
        const NVMediaRow500* rows = NVModelList500<NVMediaRow500>(m, m->miMediaList);
        for (WORD i = 0; i < m->miMediaCount; ++i)
            listed = listed || rows[i].id == type;
        if (!listed)
            return NVDD_BAD_ARG;
        p.pvMediaType = type;
        return NVDD_OK;
    }
    case NVDD_MULTIBIN:
        // The same administration probe as the mailbox range and read, made before MailboxSet
        // opens the printer with full access.
        if (!NVDDPermissionProbe(c.printerName))
            return NVDD_NOT_OFFERED;
        return MailboxSet(c, r);
    case NVDD_STAPLE: return SetStaple(c, r);
    }
    // Item codes no case handles fall through to NVDD_NO_ITEM, the same as items with no write.
    return NVDD_NO_ITEM;
}
