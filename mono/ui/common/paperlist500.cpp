// The paper list of a printer: the spooler's forms that the model can print,
// the model's own papers at the front in model order, the user-defined entry
// last.
#include <vector>
#include "mono/ui/common/monolib.h"

namespace {

// Owns the buffer filled by EnumAllForms and frees it when the object goes out of scope, so each
// early return in the callers releases it without an explicit free.
struct Forms {
    FORM_INFO_1W* info = nullptr;
    DWORD count = 0;
    ~Forms() { NVFreeMem(info); }
};

// Uses the spooler's two-call pattern: the first call with no buffer is expected to fail with
// ERROR_INSUFFICIENT_BUFFER and report the byte size. If the second call fails, the buffer stays
// in forms for the destructor and count stays 0.
bool EnumAllForms(HANDLE printer, Forms& forms)
{
    DWORD needed = 0, count = 0;
    if (!EnumFormsW(printer, 1, nullptr, 0, &needed, &count) && GetLastError() != ERROR_INSUFFICIENT_BUFFER)
        return false;
    if (!needed)
        return true;  // a printer without forms
    forms.info = (FORM_INFO_1W*)NVAllocMem(needed);
    if (!forms.info)
        return false;
    if (!EnumFormsW(printer, 1, (LPBYTE)forms.info, needed, &needed, &count))
        return false;
    forms.count = count;
    return true;
}

// The model's size range in thousandths of a millimetre.
struct RangeUm {
    LONG minW, minL, maxW, maxL;
};
// Converts the model's size limits from base-resolution dots to thousandths of a millimetre as
// dots * 25400 / dpi. For example, 4960 dots at 600 gives 4960 * 25400 / 600 = 209973. A zero
// resolution is replaced by 1 so the division cannot fault.
RangeUm RangeOf(const NVModelInfo500* m)
{
    const LONG bx = m->miBaseResX ? m->miBaseResX : 1, by = m->miBaseResY ? m->miBaseResY : 1;
    return {LONG(NVSizeRange500(m, 0)) * 25400 / bx, LONG(NVSizeRange500(m, 1)) * 25400 / by,
            LONG(NVSizeRange500(m, 2)) * 25400 / bx, LONG(NVSizeRange500(m, 3)) * 25400 / by};
}

// Only the minimum sizes are checked here, with 50 of slack; oversized forms pass and are flagged
// later by MakeEntry. A form also needs a name shorter than 32 characters. The 257000 x 364000
// size bypasses every test, including the name test.
bool IsFormInRange(const FORM_INFO_1W& f, const RangeUm& r)
{
    if (f.Size.cx == 257000 && f.Size.cy == 364000)
        return true;
    return f.Size.cx >= r.minW - 50 && f.Size.cy >= r.minL - 50 && f.pName && NVWStrByteLength(f.pName) / 2 < 32;
}

// Zeroes all 32 characters (64 bytes) and copies at most 31, so the result is always
// NUL-terminated; a null source leaves an empty name.
void CopyName31(WCHAR dst[32], LPCWSTR src)
{
    NVFillMem(dst, 0, 64);
    for (int i = 0; src && i < 31 && src[i]; ++i)
        dst[i] = src[i];
}

// Read-only context shared by every MakeEntry call. NVBuildPaperList fills name527 before the
// first call.
struct Builder {
    HMODULE module;
    const NVModelInfo500* model;
    const NVPaperTable500* table;
    BOOL langMatch;
    RangeUm range;
    WCHAR name527[33] = {};
};

// Form sizes in thousandths of a millimetre become tenths by dividing by 100, so 210000 x 297000
// becomes 2100 x 2970. The first model paper whose table row has exactly that size supplies
// paperId, display name and matchIndex (its position in the model list). With no match, matchIndex
// is -1 and paperId stays NV500_USER_PAPER.
NVPaperEntry500 MakeEntry(const Builder& b, const FORM_INFO_1W& f, WORD formIndex, int* matchIndex)
{
    NVPaperEntry500 e = {};
    e.formIndex = formIndex;
    // Out of range means more than 50 beyond either the minimum or the maximum in either
    // direction.
    const bool outside = f.Size.cx < b.range.minW - 50 || f.Size.cx > b.range.maxW + 50 ||
                         f.Size.cy < b.range.minL - 50 || f.Size.cy > b.range.maxL + 50;
    e.flags = outside ? NV500_PAPER_OUT_OF_RANGE : NV500_PAPER_IN_RANGE;
    e.width = f.Size.cx / 100;
    e.length = f.Size.cy / 100;
    e.paperId = NV500_USER_PAPER;
    *matchIndex = -1;
    // When the form carries paper 527's display name, a same-size model paper with a different
    // display name is skipped. This keeps such forms from taking another paper's place.
    const bool named527 = f.pName && NVWStrCompare(f.pName, b.name527) == 0;
    // Same count as in NVBuildPaperList, so matchIndex is a valid index into its reserved and
    // filled vectors.
    const WORD papers = b.model->miPaperCount ? WORD(b.model->miPaperCount - 1) : 0;
    WCHAR display[65] = {};
    for (WORD j = 0; j < papers; ++j) {
        const WORD id = NVModelWord500(b.model, b.model->miPaperList, 2u * j);
        const NVPaperTableRow500* row = NVFindPaperRow500(b.table, id);
        if (!row || row->width != e.width || row->length != e.length)
            continue;
        WCHAR name[65] = {};
        NVPaperDisplayName(b.module, b.table, id, name, 64, b.langMatch);
        if (named527 && NVWStrCompare(name, f.pName) != 0)
            continue;
        e.paperId = id;
        NVWStrCopy(display, name);
        *matchIndex = j;
        break;
    }
    // The form's imageable area is used only when it leaves at least 5000 at the left and top and
    // stays 5000 inside the model's maximum at the right and bottom. Otherwise fixed margins of 50
    // tenths are used. Example: maxW 216000 and right 200000 gives 200000 <= 211000, so right
    // becomes 2000.
    const RECTL& a = f.ImageableArea;
    if (a.left < 5000 || a.top < 5000 || a.right > b.range.maxW - 5000 || a.bottom > b.range.maxL - 5000) {
        e.left = 50, e.top = 50, e.right = e.width - 50, e.bottom = e.length - 50;
    } else {
        e.left = a.left / 100, e.top = a.top / 100, e.right = a.right / 100, e.bottom = a.bottom / 100;
    }
    // Matched entries show the model's localized name, unmatched ones the spooler's form name.
    CopyName31(e.name, *matchIndex >= 0 ? display : f.pName);
    return e;
}

} // namespace

// Builds a list allocated with NVAllocMem that the caller then owns. It returns null for a null
// model, a failed form enumeration, a missing paper table or a failed allocation. Model papers
// come first, then other forms in spooler order, then one user entry.
NVPaperList500* NVBuildPaperList(HMODULE module, HANDLE printer, const NVModelInfo500* model)
{
    if (!model)
        return nullptr;
    Forms forms;
    if (!EnumAllForms(printer, forms))
        return nullptr;
    NVPaperTable500* table = (NVPaperTable500*)NVLoadResourceData(module, NV500_PAPERTABLE_ID, NV500_RT_PAPERTABLE);
    if (!table)
        return nullptr;
    Builder b{module, model, table, NVIsUserLanguage(model->miLangId), RangeOf(model)};
    // Must run before the loop, because MakeEntry compares form names against name527.
    NVPaperDisplayName(module, table, NV500_PAPER_527, b.name527, 32, b.langMatch);

    // The model papers' places come first, in model order; a place whose
    // paper the printer has no form for is dropped, not left empty.
    const WORD papers = model->miPaperCount ? WORD(model->miPaperCount - 1) : 0;
    std::vector<NVPaperEntry500> reserved(papers);
    std::vector<bool> filled(papers, false);
    std::vector<NVPaperEntry500> others;
    DWORD added = 0;
    // formIndex is the 1-based position in the spooler's enumeration. The 0xFFFF bound keeps i + 1
    // within a WORD, and NV500_MAX_FORMS caps the entries accepted.
    for (DWORD i = 0; i < forms.count && added < NV500_MAX_FORMS && i < 0xFFFF; ++i) {
        if (!IsFormInRange(forms.info[i], b.range))
            continue;
        int j = -1;
        NVPaperEntry500 e = MakeEntry(b, forms.info[i], WORD(i + 1), &j);
        if (j >= 0) {
            // A second form matching an already filled model place is dropped and not counted, so
            // the first form in spooler order wins.
            if (filled[j])
                continue;
            reserved[j] = e;
            filled[j] = true;
        } else {
            others.push_back(e);
        }
        // Counts every stored entry, reserved or other, so that added + 1 below sizes the list
        // exactly including the user entry.
        ++added;
    }

    NVPaperList500* list = (NVPaperList500*)NVAllocMem(NVPaperListSize(WORD(added + 1)));
    if (!list) {
        NVFreeMem(table);
        return nullptr;
    }
    WORD n = 0;
    // Compacts the reserved places in model order; unfilled ones leave no gap.
    for (WORD j = 0; j < papers; ++j)
        if (filled[j])
            list->entries[n++] = reserved[j];
    for (const NVPaperEntry500& e : others)
        list->entries[n++] = e;

    // The user entry is always last. Its size is packed in paper-table item 9, high word width and
    // low word length. For example, 0x08340B9A gives 0x0834 = 2100 and 0x0B9A = 2970.
    NVPaperEntry500& user = list->entries[n++];
    user.formIndex = NV500_USER_PAPER;
    user.paperId = NV500_USER_PAPER;
    const DWORD size9 = DWORD(NVGetPaperTableItem(table, 9, 0, 0));
    user.width = LONG(size9 >> 16);
    user.length = LONG(size9 & 0xFFFF);
    user.left = 50, user.top = 50, user.right = user.width - 50, user.bottom = user.length - 50;
    NVLoadLangString(module, NV500_PAPER_NAME_STRING, user.name, 32, !b.langMatch);
    // Forces termination at 31 characters whatever the string load wrote.
    user.name[31] = 0;
    list->count = n;
    NVFreeMem(table);
    return list;
}

// Registers the model's papers with id 515 or above, a table row and a non-empty display name as
// printer forms. A form already present with the same name, size and imageable extent is left
// alone. When AddFormW fails, SetFormW overwrites a same-named form. The result is TRUE once forms
// were enumerated, whatever the individual adds returned.
BOOL NVAddModelForms(HMODULE module, HANDLE printer, const NVModelInfo500* model, const NVPaperTable500* table)
{
    if (!model || !table)
        return FALSE;
    Forms forms;
    if (!EnumAllForms(printer, forms))
        return FALSE;
    const BOOL langMatch = NVIsUserLanguage(model->miLangId);
    const WORD papers = model->miPaperCount ? WORD(model->miPaperCount - 1) : 0;
    for (WORD j = 0; j < papers; ++j) {
        const WORD id = NVModelWord500(model, model->miPaperList, 2u * j);
        const NVPaperTableRow500* row = NVFindPaperRow500(table, id);
        if (id < 515 || !row)
            continue;
        WCHAR name[33] = {};
        NVPaperDisplayName(module, table, id, name, 32, langMatch);
        if (!name[0])
            continue;
        FORM_INFO_1W f = {};
        f.Flags = FORM_PRINTER;
        f.pName = name;
        // Table sizes are tenths of a millimetre; times 100 gives the spooler's thousandths.
        f.Size.cx = LONG(row->width) * 100;
        f.Size.cy = LONG(row->length) * 100;
        // The whole sheet is imageable, so the presence test compares right and bottom with the
        // sheet size.
        f.ImageableArea = {0, 0, f.Size.cx, f.Size.cy};
        bool present = false;
        for (DWORD i = 0; i < forms.count && !present; ++i) {
            const FORM_INFO_1W& g = forms.info[i];
            present = g.pName && NVWStrCompare(g.pName, name) == 0 && g.Size.cx == f.Size.cx &&
                      g.Size.cy == f.Size.cy && g.ImageableArea.right == f.ImageableArea.right &&
                      g.ImageableArea.bottom == f.ImageableArea.bottom;
        }
        if (!present && !AddFormW(printer, 1, (LPBYTE)&f))
            SetFormW(printer, name, 1, (LPBYTE)&f);
    }
    return TRUE;
}

// Linear search that returns the first entry with the given form index, or null for a null list.
const NVPaperEntry500* NVFindPaperEntry(const NVPaperList500* list, WORD formIndex)
{
    if (!list)
        return nullptr;
    for (WORD i = 0; i < list->count; ++i)
        if (list->entries[i].formIndex == formIndex)
            return &list->entries[i];
    return nullptr;
}

// The user paper and any index at or above NV500_USER_PAPER_BASE are accepted even without a list.
// With skipOutOfRange set, entries flagged out of range do not count.
BOOL NVIsPaperInList(WORD formIndex, const NVPaperList500* list, BOOL skipOutOfRange)
{
    if (formIndex == NV500_USER_PAPER || formIndex >= NV500_USER_PAPER_BASE)
        return TRUE;
    if (!list)
        return FALSE;
    for (WORD i = 0; i < list->count; ++i) {
        const NVPaperEntry500& e = list->entries[i];
        if (e.formIndex == formIndex && !(skipOutOfRange && (e.flags & NV500_PAPER_OUT_OF_RANGE)))
            return TRUE;
    }
    return FALSE;
}

WORD NVFindPaperByName(const NVPaperList500* list, LPCWSTR name)
{
    if (!list || !name)
        return 0;
    for (WORD i = 0; i < list->count; ++i) {
        // Copies into a 33-character zeroed buffer, so the comparison stops at a terminator even
        // when the stored 32 characters have none. Returns 0 when nothing matches.
        WCHAR n[33] = {};
        NVCopyMem(n, list->entries[i].name, 64);
        if (NVWStrCompare(n, name) == 0)
            return list->entries[i].formIndex;
    }
    return 0;
}

WORD NVGetPaperKind(WORD formIndex, const NVPaperList500* list)
{
    const NVPaperEntry500* e = NVFindPaperEntry(list, formIndex);
    return e ? e->paperId : 0;
}

BOOL NVGetPaperSize(WORD formIndex, const NVPaperList500* list, WORD* width, WORD* length)
{
    const NVPaperEntry500* e = NVFindPaperEntry(list, formIndex);
    if (!e)
        return FALSE;
    // Sizes are truncated from LONG to WORD.
    if (width)
        *width = WORD(e->width);
    if (length)
        *length = WORD(e->length);
    return TRUE;
}

BOOL NVGetPaperMargins(WORD formIndex, const NVPaperList500* list, LONG out[4])
{
    const NVPaperEntry500* e = NVFindPaperEntry(list, formIndex);
    if (!e || !out)
        return FALSE;
    out[0] = e->left, out[1] = e->top, out[2] = e->right, out[3] = e->bottom;
    return TRUE;
}

BOOL NVGetPaperName(WORD formIndex, const NVPaperList500* list, LPWSTR out32)
{
    const NVPaperEntry500* e = NVFindPaperEntry(list, formIndex);
    if (!e || !out32)
        return FALSE;
    NVCopyMem(out32, e->name, 64);
    out32[31] = 0;
    return TRUE;
}

// Percent of paper A's size against paper B's, per axis. For example, widths 2970 and 2100 give
// 2970 * 100 / 2100 = 141. B's sizes must be positive to avoid dividing by zero.
BOOL NVZoomFromPapers(const NVPaperList500* list, WORD formA, WORD formB, WORD out[2])
{
    const NVPaperEntry500* a = NVFindPaperEntry(list, formA);
    const NVPaperEntry500* b = NVFindPaperEntry(list, formB);
    if (!a || !b || !out || b->width <= 0 || b->length <= 0)
        return FALSE;
    out[0] = WORD(a->width * 100 / b->width);
    out[1] = WORD(a->length * 100 / b->length);
    return TRUE;
}

void NVRecalcZoomOf(const NVPaperList500* list, Devmode500* dm)
{
    WORD zoom[2] = {100, 100};
    // Output paper over document paper. A lookup failure or a zero result on either axis falls
    // back to 100 percent on both.
    if (!NVZoomFromPapers(list, WORD(dm->priv.pvOutputPaper), WORD(dm->pub.dmPaperSize), zoom) || !zoom[0] ||
        !zoom[1])
        zoom[0] = zoom[1] = 100;
    dm->priv.pvZoomX = zoom[0];
    dm->priv.pvZoomY = zoom[1];
}

void NVDuplexOff500(Devmode500* dm)
{
    dm->priv.pvLayoutFlags &= ~NV500_LAYOUT_DUPLEX;
    dm->pub.dmDuplex = DMDUP_SIMPLEX;
}

SHORT NVDuplexWord500(const Devmode500* dm)
{
    const bool landscape = dm->pub.dmOrientation == DMORIENT_LANDSCAPE;
    const bool top = dm->priv.pvBindingSide == 1;
    // Portrait with binding side 1 gives DMDUP_HORIZONTAL, and landscape inverts the choice.
    // Example: landscape with side 1 gives !true, so DMDUP_VERTICAL.
    return (landscape ? !top : top) ? DMDUP_HORIZONTAL : DMDUP_VERTICAL;
}

NVPaperList500* NVSetCustomPaperEntry(NVPaperList500* list, const DEVMODEW* dm)
{
    // Acts only when the devmode selects the user paper. It copies the devmode's width and length
    // into every user entry, leaving that entry's margins unchanged.
    if (list && dm && dm->dmPaperSize == NV500_USER_PAPER)
        for (WORD i = 0; i < list->count; ++i)
            if (list->entries[i].formIndex == NV500_USER_PAPER) {
                list->entries[i].width = dm->dmPaperWidth;
                list->entries[i].length = dm->dmPaperLength;
            }
    return list;
}

NVPaperList500* NVCopyPaperList(const NVPaperList500* list)
{
    if (!list)
        return nullptr;
    // The size comes from the source's count, so the copy holds exactly the entries in use.
    NVPaperList500* copy = (NVPaperList500*)NVAllocMem(NVPaperListSize(list->count));
    if (copy)
        NVCopyMem(copy, list, NVPaperListSize(list->count));
    return copy;
}
