/*
 * Builds and queries the form base, the driver's table of paper rows measured in 0.1 mm.
 * NVBuildFormBase fills it in three passes. First come the model's own papers from the paper-table
 * resource. Next come the spooler's forms that fit the model's limits and match no model paper by
 * size. Last comes one user-defined row. NVGetFormBase feeds it the printer's forms from a
 * two-step enumeration, and the lookups below search rows or the paper table linearly, returning
 * the first match.
 */
#include "formbase.h"
#include "common/sysseam.h"
#include <algorithm>
#include <cstring>
#include "helpers.h"

namespace {

// System form names that the lists show in short.
struct FormNamePair {
    const WCHAR* systemName;
    const WCHAR* shortName;
};
// Scanned up to the entry with an empty system name; a matching spooler form takes the short name
// as both its row name and its short name.
const FormNamePair fncs[] = {
    {u"B4 (JIS)", u"B4"},
    {u"B5 (JIS)", u"B5"},
    {u"Envelope #10", u"C10"},
    {u"Envelope C5", u"C5"},
    {u"Envelope DL", u"DL"},
    {u"Envelope Monarch", u"MON"},
    {u"Executive", u"EXE"},
    {u"German Legal Fanfold", u"GLG"},
    {u"Ledger", u"B (Ledger)"},
    {u"Legal", u"LG"},
    {u"Letter", u"LT"},
    {u"Statement", u"HL"},
    {u"", u""},
};

// Rounds to the nearest 0.1 mm: 2480 dots at 300 dpi give (629920 + 150) / 300 = 2100. A zero
// resolution gives 0.
DWORD dotsToTenthMM(DWORD dots, DWORD dpi) { return dpi ? (dots * 254 + dpi / 2) / dpi : 0; }
// Truncates instead: 50 dots at 300 dpi give 12700 / 300 = 42.
DWORD marginTenthMM(DWORD dots, DWORD dpi) { return dpi ? 254 * dots / dpi : 0; }
// Thousandths of a millimetre, as the spooler's forms measure.
DWORD dotsToMicrons(DWORD dots, DWORD dpi) { return dpi ? (dots * 25400 + (dpi & ~1u) * 50) / dpi : 0; }
DWORD marginMicrons(DWORD dots, DWORD dpi) { return dpi ? dots * 25400 / dpi : 0; }

// Copies at most n - 1 characters and terminates.
void copyWide(WCHAR* dst, const WCHAR* src, size_t n) {
    // n must be at least 1, since the terminator is always written; a null source yields an empty
    // string.
    size_t i = 0;
    for (; src && i + 1 < n && src[i]; ++i)
        dst[i] = src[i];
    dst[i] = 0;
}

size_t wideLength(const WCHAR* s) {
    size_t n = 0;
    while (s && s[n])
        ++n;
    return n;
}

// The display name up to its first (or second) blank.
void shortenAtBlank(WCHAR* dst, const WCHAR* name, int blanks, size_t n) {
    // blanks counts down at each space and the copy stops at the space that brings it to zero, so
    // with 2 a name like "Letter Small 8.5 x 11" gives "Letter Small". The name must not be null.
    size_t i = 0;
    for (; i + 1 < n && name[i]; ++i) {
        if (name[i] == u' ' && --blanks == 0)
            break;
        dst[i] = name[i];
    }
    dst[i] = 0;
}

bool langServed() { return NVLangIsSupport() != 0; }

}  // namespace

// The model's smallest and largest paper, converted from dots at its horizontal and vertical
// resolutions to rounded 0.1 mm.
NVUserLimits NVUserSizeLimits(const NVModelInfo* m) {
    return {dotsToTenthMM(m->wMinWidth, m->wResX), dotsToTenthMM(m->wMinLength, m->wResY),
            dotsToTenthMM(m->wMaxWidth, m->wResX), dotsToTenthMM(m->wMaxLength, m->wResY)};
}

// TRUE for a row flagged printable, or for any row whose size lies within the model's user-size
// limits; FALSE when the form or model is missing.
BOOL NVIsFedPaper(const NVModelInfo* m, const NVFormBase* fb, WORD formId) {
    const NVFormRow* row = NVFindForm(fb, formId);
    if (!m || !row)
        return FALSE;
    if (row->Flags & NVFORM_PRINTABLE)
        return TRUE;
    const NVUserLimits lim = NVUserSizeLimits(m);
    return row->Width >= lim.minWidth && row->Width <= lim.maxWidth && row->Length >= lim.minLength &&
           row->Length <= lim.maxLength;
}

const NVPaperTableRow* NVFindPaper(const NVPaperTableHeader* table, WORD paperId) {
    if (!table)
        return nullptr;
    const NVPaperTableRow* rows = NVPaperTableRows(table);
    for (DWORD i = 0; i < table->dwCount; ++i)
        if (rows[i].wPaperID == paperId)
            return &rows[i];
    return nullptr;
}

// Spooler form sizes are in thousandths of a millimetre, so the limits are converted to that unit.
BOOL NVIsUsableForm(const FORM_INFO_1W* form, const NVModelInfo* m) {
    if (!form || !m)
        return FALSE;
    const LONG w = form->Size.cx, l = form->Size.cy;
    // A 257 x 364 mm form passes whatever the model's limits or its name length.
    if (w == 257000 && l == 364000)
        return TRUE;  // B4 (JIS) is always offered
    const LONG minW = (LONG)dotsToMicrons(m->wMinWidth, m->wResX), maxW = (LONG)dotsToMicrons(m->wMaxWidth, m->wResX);
    const LONG minL = (LONG)dotsToMicrons(m->wMinLength, m->wResY), maxL = (LONG)dotsToMicrons(m->wMaxLength, m->wResY);
    // The name must fit a 32-character row name with its terminator.
    return w >= minW && w <= maxW && l >= minL && l <= maxL && wideLength(form->pName) < 32;
}

// Width and length are truncated to 0.1 mm: 210000 x 297000 gives 2100 x 2970.
BOOL NVFillForm(const FORM_INFO_1W* form, NVFormRow* row, const NVModelInfo* m, WORD formId,
                const NVPaperTableHeader* paperTable) {
    if (!form || !row || !m || !paperTable)
        return FALSE;
    const LONG minW = (LONG)dotsToMicrons(m->wMinWidth, m->wResX), maxW = (LONG)dotsToMicrons(m->wMaxWidth, m->wResX);
    const LONG minL = (LONG)dotsToMicrons(m->wMinLength, m->wResY), maxL = (LONG)dotsToMicrons(m->wMaxLength, m->wResY);
    row->FormId = formId;
    row->Width = (DWORD)form->Size.cx / 100;
    row->Length = (DWORD)form->Size.cy / 100;

    bool matched = false;
    const NVPaperListEntry* papers = NVModelTable<NVPaperListEntry>(m, m->papers);
    // The first model paper with the form's exact size gives the printer paper id and class; the
    // search ends at the first listed paper the table lacks.
    for (WORD i = 0; i < m->papers.count; ++i) {
        const NVPaperTableRow* p = NVFindPaper(paperTable, papers[i].wPaperID);
        if (!p)
            break;
        if (p->wWidth == row->Width && p->wLength == row->Length) {
            row->PrinterPaperId = papers[i].wPaperID;
            row->Flags = papers[i].wClass == 1 ? NVFORM_PRINTABLE : NVFORM_ZOOM_ONLY;
            matched = true;
            break;
        }
    }
    // No paper of that size: the row is sent as the user size and is printable only inside the
    // model's limits.
    if (!matched) {
        row->PrinterPaperId = NV_FORM_USER;
        const bool inside = form->Size.cx >= minW && form->Size.cx <= maxW && form->Size.cy >= minL &&
                            form->Size.cy <= maxL;
        row->Flags = inside ? NVFORM_PRINTABLE : NVFORM_ZOOM_ONLY;
    }

    const LONG lm = (LONG)marginMicrons(m->wMarginLeft, m->wResX), rm = (LONG)marginMicrons(m->wMarginRight, m->wResX);
    const LONG tm = (LONG)marginMicrons(m->wMarginTop, m->wResY), bm = (LONG)marginMicrons(m->wMarginBottom, m->wResY);
    const RECTL& a = form->ImageableArea;
    // The form's imageable area is kept when it clears the model's margins measured against the
    // model's largest paper; otherwise the margins are applied to the form's own size.
    if (a.left >= lm && a.top >= tm && a.right <= maxW - rm && a.bottom <= maxL - bm) {
        row->Left = a.left / 100;
        row->Top = a.top / 100;
        row->Right = a.right / 100;
        row->Bottom = a.bottom / 100;
    } else {
        row->Left = lm / 100;
        row->Top = tm / 100;
        row->Right = (form->Size.cx - rm) / 100;
        row->Bottom = (form->Size.cy - bm) / 100;
    }
    copyWide(row->Name, form->pName, 32);
    return TRUE;
}

// Returns an NVSysAlloc block, 2 bytes ahead of the rows, or null when the model, the paper-table
// resource or memory is missing; the resource is freed on every path.
NVFormBase* NVBuildFormBase(HMODULE module, const NVModelInfo* m, const FORM_INFO_1W* forms, DWORD formCount) {
    if (!m)
        return nullptr;
    NVPaperTableHeader* table = (NVPaperTableHeader*)NVGetResource(module, NV_PAPERTABLE_ID, NV_RT_PAPERTABLE);
    if (!table)
        return nullptr;
    // Room for every model paper, every spooler form and the user row, so neither loop can outrun
    // the block.
    const DWORD capacity = (DWORD)m->papers.count + formCount + 1;
    NVFormBase* fb = (NVFormBase*)NVSysAlloc(2 + sizeof(NVFormRow) * capacity);
    if (!fb) {
        NVSysFree(table);
        return nullptr;
    }
    NVFormRow* rows = NVFormRows(fb);
    const BOOL englishSet = !langServed();
    const DWORD lm = marginTenthMM(m->wMarginLeft, m->wResX), rm = marginTenthMM(m->wMarginRight, m->wResX);
    const DWORD tm = marginTenthMM(m->wMarginTop, m->wResY), bm = marginTenthMM(m->wMarginBottom, m->wResY);
    WORD count = 0;

    // The model's papers; the last entry of its list is the user size.
    const NVPaperListEntry* papers = NVModelTable<NVPaperListEntry>(m, m->papers);
    // Stops one short of the list's length, leaving the last entry to the user row built below.
    for (WORD i = 0; i + 1 < m->papers.count; ++i) {
        NVFormRow& r = rows[count++];
        const WORD id = papers[i].wPaperID;
        r.FormId = r.PrinterPaperId = id;
        if (const NVPaperTableRow* p = NVFindPaper(table, id)) {
            r.Width = p->wWidth;
            r.Length = p->wLength;
            NVLoadString(module, p->wStringID, r.Name, 32, englishSet);
        }
        r.Left = lm;
        r.Top = tm;
        r.Right = r.Width - rm;
        r.Bottom = r.Length - bm;
        r.Flags = papers[i].wClass == 1 ? NVFORM_PRINTABLE : NVFORM_ZOOM_ONLY;
        // Paper id 518, and 517, 519 and 520 when the language is not served, keep two words in
        // the short name instead of one.
        const bool twoWords = id == 518 || (!langServed() && (id == 517 || id == 519 || id == 520));
        shortenAtBlank(r.ShortName, r.Name, twoWords ? 2 : 1, 34);
    }
    const WORD modelRows = count;

    // The spooler's forms that the model can print and that are not one of
    // its papers already.
    for (DWORD f = 0; f < formCount && count < NV_FORM_MAX_ROWS; ++f) {
        const FORM_INFO_1W& form = forms[f];
        if (!NVIsUsableForm(&form, m))
            continue;
        const DWORD w = (DWORD)form.Size.cx / 100, l = (DWORD)form.Size.cy / 100;
        // A form of the same 0.1 mm size as a model paper is left out, so the model's own name and
        // paper id win.
        bool known = false;
        for (WORD i = 0; i < modelRows && !known; ++i)
            known = rows[i].Width == w && rows[i].Length == l;
        if (known)
            continue;
        FORM_INFO_1W named = form;
        for (const FormNamePair* p = fncs; p->systemName[0]; ++p)
            if (form.pName && NVWStrcmp(form.pName, p->systemName) == 0)
                named.pName = (LPWSTR)p->shortName;
        NVFormRow& r = rows[count];
        // The id follows the form's index in the spooler's list, skipped forms included, so it
        // does not shift when earlier forms are left out. A failed fill frees both blocks.
        if (!NVFillForm(&named, &r, m, (WORD)(NV_FORM_SPOOLER_FIRST + f), table)) {
            NVSysFree(fb);
            NVSysFree(table);
            return nullptr;
        }
        copyWide(r.ShortName, named.pName, 34);
        ++count;
    }

    // The user-defined size, always last.
    NVFormRow& u = rows[count++];
    u.FormId = u.PrinterPaperId = NV_FORM_USER;
    // The user row starts at the table's A4 size; NVCheckUserDefinePaperSize later puts a
    // devmode's own size into it.
    if (const NVPaperTableRow* a4 = NVFindPaper(table, DMPAPER_A4)) {
        u.Width = a4->wWidth;
        u.Length = a4->wLength;
    }
    u.Left = lm;
    u.Top = tm;
    u.Right = u.Width - rm;
    u.Bottom = u.Length - bm;
    u.Flags = NVFORM_USER_ROW | NVFORM_PRINTABLE;
    NVLoadString(module, NV_STR_USER_DEFINED_SIZE, u.Name, 32, englishSet);
    copyWide(u.ShortName, u" ", 34);

    fb->Count = count;
    NVSysFree(table);
    return fb;
}

const NVFormRow* NVFindForm(const NVFormBase* fb, WORD formId) {
    if (!fb)
        return nullptr;
    const NVFormRow* rows = NVFormRows(fb);
    for (WORD i = 0; i < fb->Count; ++i)
        if (rows[i].FormId == formId)
            return &rows[i];
    return nullptr;
}

// Names are compared over at most 32 characters; 0 when no row matches.
WORD NVGetFormId(const NVFormBase* fb, LPCWSTR name) {
    if (!fb || !name)
        return 0;
    const NVFormRow* rows = NVFormRows(fb);
    for (WORD i = 0; i < fb->Count; ++i)
        if (NVWStrncmp(rows[i].Name, name, 32) == 0)
            return rows[i].FormId;
    return 0;
}

WORD NVGetPrnFormId(WORD formId, const NVFormBase* fb) {
    const NVFormRow* r = NVFindForm(fb, formId);
    return r ? r->PrinterPaperId : 0;
}

BOOL NVGetFormMMSize(WORD formId, const NVFormBase* fb, DWORD* width, DWORD* length) {
    const NVFormRow* r = NVFindForm(fb, formId);
    if (!r)
        return FALSE;
    if (width)
        *width = r->Width;
    if (length)
        *length = r->Length;
    return TRUE;
}

BOOL NVGetFormName(WORD formId, const NVFormBase* fb, LPWSTR name32) {
    const NVFormRow* r = name32 ? NVFindForm(fb, formId) : nullptr;
    if (!r)
        return FALSE;
    // Copies the whole 32-character name field, so name32 must hold all of it.
    std::memcpy(name32, r->Name, sizeof r->Name);
    return TRUE;
}

// Only when the devmode selects the user size do the user row's width and length take dmPaperWidth
// and dmPaperLength, cut to WORD. The same form base is returned in every case.
NVFormBase* NVCheckUserDefinePaperSize(NVFormBase* fb, const DEVMODEW* dm) {
    if (!fb || !dm || dm->dmPaperSize != NV_FORM_USER)
        return fb;
    if (NVFormRow* r = (NVFormRow*)NVFindForm(fb, NV_FORM_USER)) {
        r->Width = (WORD)dm->dmPaperWidth;
        r->Length = (WORD)dm->dmPaperLength;
    }
    return fb;
}

// Percent of form a against form b per axis, truncated: a 2100-wide row against a 2970-wide one
// gives 210000 / 2970 = 70. A missing form or a zero size in b gives 100 and 100 with FALSE.
BOOL NVGetZoomRatio(const NVFormBase* fb, WORD a, WORD b, DWORD ratios[2]) {
    const NVFormRow* ra = NVFindForm(fb, a);
    const NVFormRow* rb = NVFindForm(fb, b);
    if (!ra || !rb || !rb->Width || !rb->Length) {
        ratios[0] = ratios[1] = 100;
        return FALSE;
    }
    ratios[0] = ra->Width * 100 / rb->Width;
    ratios[1] = ra->Length * 100 / rb->Length;
    return TRUE;
}

BOOL NVGetPaperMMSize(WORD paperId, const NVPaperTableHeader* table, WORD* width, WORD* length) {
    const NVPaperTableRow* p = NVFindPaper(table, paperId);
    if (!p)
        return FALSE;
    if (width)
        *width = p->wWidth;
    if (length)
        *length = p->wLength;
    return TRUE;
}

// which 0 picks the select code, any other value the name. The copy stops at a terminator or the
// field's end, so out must hold the field's size plus one.
BOOL NVGetPaperSelectCommand(WORD paperId, const NVPaperTableHeader* table, LPSTR out, WORD* length, int which) {
    const NVPaperTableRow* p = NVFindPaper(table, paperId);
    if (!p || !out || !length)
        return FALSE;
    const char* src = which == 0 ? p->szCode : p->szName;
    const size_t cap = which == 0 ? sizeof p->szCode : sizeof p->szName;
    size_t n = 0;
    while (n < cap && src[n])
        ++n;
    std::memcpy(out, src, n);
    out[n] = 0;
    *length = (WORD)n;
    return TRUE;
}

BOOL NVGetPaperNameString(HMODULE module, WORD paperId, const NVPaperTableHeader* table, LPWSTR out, int size,
                          BOOL englishSet) {
    const NVPaperTableRow* p = NVFindPaper(table, paperId);
    if (!p || !out || size <= 0)
        return FALSE;
    NVLoadString(module, p->wStringID, out, size, englishSet);
    return TRUE;
}

// The print size at the table's base resolution is divided by their whole ratio: a base of 600
// with 300 dpi divides by 2, with 400 dpi by 1. A dpi of 0 or above the base fails.
BOOL NVGetPaperImageSize(WORD paperId, const NVPaperTableHeader* table, DWORD* width, DWORD* length, WORD dpi) {
    const NVPaperTableRow* p = NVFindPaper(table, paperId);
    if (!p || !dpi || dpi > table->wBaseRes)
        return FALSE;
    const DWORD div = table->wBaseRes / dpi;
    if (width)
        *width = p->dwPrintWidth / div;
    if (length)
        *length = p->dwPrintLength / div;
    return TRUE;
}

// The first call only asks for the size; if it already succeeds, the base is built from the
// model's papers alone. A zero size fails, and so does a failed second call, after which the list
// is freed.
NVFormBase* NVGetFormBase(HMODULE module, HANDLE printer, const NVModelInfo* model) {
    DWORD needed = 0, returned = 0;
    if (NVSysEnumForms(printer, 1, nullptr, 0, &needed, &returned))
        return NVBuildFormBase(module, model, nullptr, 0);
    if (!needed)
        return nullptr;
    FORM_INFO_1W* forms = (FORM_INFO_1W*)NVSysAlloc(needed);
    if (!forms)
        return nullptr;
    NVFormBase* fb = nullptr;
    if (NVSysEnumForms(printer, 1, (LPBYTE)forms, needed, &needed, &returned))
        fb = NVBuildFormBase(module, model, forms, returned);
    NVSysFree(forms);
    return fb;
}
