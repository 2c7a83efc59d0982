// User-defined papers: records of kind 3 of the tag-file store, shown in the
// paper list with form indexes of 1000 and above (record id + 1000; the
// store writes each record's id into its first word, so both agree).
#include <vector>
#include "uimono.h"

namespace {

template <typename F>
bool Bind(HMODULE m, LPCSTR name, F& out)
{
    // The export's address is cast through void* to the caller's pointer type, and a missing
    // export leaves out null and returns false.
    out = reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(m, name)));
    return out != nullptr;
}

LONG TenthMm(DWORD unit, WORD v)
{
    // A nonzero unit (flagged as millimetres by Extend) keeps v as stored; a zero unit sends v
    // through NVConvertMmInch, so both paths give the same unit as the list's widths.
    return unit ? LONG(v) : LONG(NVConvertMmInch(v, 0));
}

// The base list with the store's papers before its user-defined entry; null
// when the store has no papers of its own or a name cannot be converted.
NVPaperList500* Extend(const NVPaperList500* base, HANDLE store, NVTagBinding500* t, const NVModelInfo500* m,
                       bool copyWhenNone)
{
    if (!base || !base->count || !store)
        return nullptr;
    std::vector<NVPaperEntry500> papers;
    // The first call, with no buffer, only counts the records so the id buffer can be sized before
    // the second call fills it.
    const int n = t->GetSubID(store, nullptr, NV500_TAG_KIND_PAPER);
    if (n > 0) {
        std::vector<WORD> ids(size_t(n) + 1);
        const int got = t->GetSubID(store, ids.data(), NV500_TAG_KIND_PAPER);
        // Bounding by both got and n keeps the loop inside the buffer even if the store reports
        // more ids on the second call.
        for (int i = 0; i < got && i < n; ++i) {
            char name[MAX_PATH + 1] = {};
            if (t->GetSubName(store, ids[i], name, NV500_TAG_KIND_PAPER) == 1)
                continue;   // a record of the store's own, not the user's
            NVUserPaper500 r = {};
            if (!t->GetSubstance(store, ids[i], &r, sizeof r, NV500_TAG_KIND_PAPER))
                continue;
            // The form index must fit in a WORD: with a base of 1000, the highest number kept is
            // 65535 - 1000 = 64535.
            if (r.number > 0xFFFF - NV500_USER_PAPER_BASE)
                continue;
            // A failed conversion abandons the whole list rather than dropping one paper.
            LPWSTR wide = NVAnsiToWide(name);
            if (!wide)
                return nullptr;
            NVPaperEntry500 e = {};
            e.formIndex = WORD(r.number + NV500_USER_PAPER_BASE);
            e.paperId = NV500_USER_PAPER;
            e.width = TenthMm(r.unit, r.width);
            e.length = TenthMm(r.unit, r.length);
            const LONG bx = m->miBaseResX ? m->miBaseResX : 1, by = m->miBaseResY ? m->miBaseResY : 1;
            // Margins are in dots at the model's base resolution and become tenths of a millimetre
            // as dots * 254 / resolution, truncated: 60 dots at 600 give 25. A zero resolution is
            // read as 1 to avoid dividing by zero.
            e.left = LONG(m->miMarginLeft) * 254 / bx;
            e.top = LONG(m->miMarginTop) * 254 / by;
            e.right = e.width - LONG(m->miMarginRight) * 254 / bx;
            e.bottom = e.length - LONG(m->miMarginBottom) * 254 / by;
            e.flags = NVIsCustomSizeInRange(m, &r) ? NV500_PAPER_IN_RANGE : NV500_PAPER_OUT_OF_RANGE;
            e.flags |= r.unit ? NV500_PAPER_UNIT_MM : NV500_PAPER_UNIT_INCH;
            // A name of up to 259 bytes fills a 32-character entry: 31 and the NUL.
            for (int k = 0; k < 31 && wide[k]; ++k)
                e.name[k] = wide[k];
            NVFreeMem(wide);
            papers.push_back(e);
        }
    }
    // With no user papers the merge path returns null, while the rebuild path still wants a fresh
    // copy of the base list.
    if (papers.empty() && !copyWhenNone)
        return nullptr;
    // The new list holds every base entry plus one per kept paper, so k ends equal to count.
    const DWORD count = DWORD(base->count) + papers.size();
    if (count > 0xFFFF)
        return nullptr;
    NVPaperList500* list = (NVPaperList500*)NVAllocMem(NVPaperListSize(WORD(count)));
    if (!list)
        return nullptr;
    WORD k = 0;
    // All base entries but the last are copied first, then the user papers, then the base's last
    // entry, so that entry stays at the end.
    for (WORD i = 0; i + 1 < base->count; ++i)
        list->entries[k++] = base->entries[i];
    for (const NVPaperEntry500& e : papers)
        list->entries[k++] = e;
    list->entries[k++] = base->entries[base->count - 1];
    list->count = k;
    return list;
}

// Runs op on the context's store opened with its language flag, then
// rebuilds the list when op succeeded.
template <typename Op>
NVPaperList500* Change(NVUiContext500* c, Op op)
{
    if (!c)
        return nullptr;
    NVTagBinding500 t = {};
    if (!NVBindTagStore(&t, c->printer))
        return nullptr;
    NVPaperList500* list = nullptr;
    HANDLE store = NVOpenTagStore(&t, c->printer, int(c->langMatch));
    // A store that fails to open skips op and gives no list.
    if (store && op(t, store))
        list = NVRebuildUserPaperList(c, store, &t);
    // The store and module are closed whether or not op succeeded, and also when the store never
    // opened.
    NVCloseTagStore(&t, store);
    return list;
}

} // namespace

BOOL NVBindTagStore(NVTagBinding500* t, HANDLE printer)
{
    if (!t)
        return FALSE;
    *t = {};
    t->module = NVLoadTagModule(printer);
    if (!t->module)
        return FALSE;
    HMODULE m = t->module;
    // Binding stops at the first missing export, and all nine must resolve for a usable binding.
    if (Bind(m, "NVTAGGetSubID", t->GetSubID) && Bind(m, "NVTAGGetSubName", t->GetSubName) &&
        Bind(m, "NVTAGGetSubstance", t->GetSubstance) && Bind(m, "NVTAGSubChange", t->SubChange) &&
        Bind(m, "NVTAGSubDelete", t->SubDelete) && Bind(m, "NVTAGSubInsert", t->SubInsert) &&
        Bind(m, "NVTAGOpenTag", t->OpenTag) && Bind(m, "NVTAGMergeDat", t->MergeDat) &&
        Bind(m, "NVTAGCloseTag", t->CloseTag))
        return TRUE;
    // On any missing export the module is released and the binding zeroed, so no pointer into the
    // freed module remains.
    FreeLibrary(m);
    *t = {};
    return FALSE;
}

HANDLE NVOpenTagStore(NVTagBinding500* t, HANDLE printer, int langFlag)
{
    if (!t || !t->OpenTag)
        return nullptr;
    LPSTR name = NVGetAnsiPrinterName(printer);
    HANDLE h = nullptr;
    // The name buffer is released on both outcomes, and a failed open is reported as null.
    if (!name || !t->OpenTag(&h, name, langFlag))
        h = nullptr;
    NVFreeMem(name);
    return h;
}

void NVCloseTagStore(NVTagBinding500* t, HANDLE handle)
{
    if (!t)
        return;
    if (handle && t->CloseTag)
        t->CloseTag(handle);
    // Zeroing the binding leaves OpenTag null, so NVOpenTagStore on it returns null until it is
    // bound again.
    NVCloseModule(t->module);
    *t = {};
}

BOOL NVIsCustomSizeInRange(const NVModelInfo500* m, const NVUserPaper500* r)
{
    if (!m || !r)
        return FALSE;
    const LONG w = TenthMm(r->unit, r->width), l = TenthMm(r->unit, r->length);
    const LONG bx = m->miBaseResX ? m->miBaseResX : 1, by = m->miBaseResY ? m->miBaseResY : 1;
    // Dots become tenths of a millimetre rounded to nearest: 1000 dots at 600 give (254000 + 300)
    // / 600 = 423.
    auto conv = [](LONG dots, LONG base) { return (dots * 254 + base / 2) / base; };
    // Ranges 0 and 2 bound the width and 1 and 3 the length, and every bound is inclusive.
    return w >= conv(NVSizeRange500(m, 0), bx) && w <= conv(NVSizeRange500(m, 2), bx) &&
           l >= conv(NVSizeRange500(m, 1), by) && l <= conv(NVSizeRange500(m, 3), by);
}

NVPaperList500* NVMergeUserPapers(HMODULE res, HANDLE printer, const NVModelInfo500* model,
                                  const NVPaperList500* base, int langFlag)
{
    if (!model)
        return nullptr;
    // A base list is built here only when the caller passes none, and only that one is freed
    // below.
    NVPaperList500* own = base ? nullptr : NVBuildPaperList(res, printer, model);
    const NVPaperList500* from = base ? base : own;
    NVPaperList500* list = nullptr;
    NVTagBinding500 t = {};
    if (from && NVBindTagStore(&t, printer)) {
        HANDLE store = NVOpenTagStore(&t, printer, langFlag);
        list = Extend(from, store, &t, model, false);
        NVCloseTagStore(&t, store);
    }
    NVFreeMem(own);
    return list;
}

NVPaperList500* NVRebuildUserPaperList(NVUiContext500* c, HANDLE store, NVTagBinding500* t)
{
    if (!c || !t)
        return nullptr;
    NVPaperList500* base = NVBuildPaperList(c->resourceModule, c->printer, c->modelRecord);
    // Extend copies the entries it keeps, so the base can be freed right after.
    NVPaperList500* list = Extend(base, store, t, c->modelRecord, true);
    NVFreeMem(base);
    return list;
}

NVPaperList500* NVAddUserPaper(NVUiContext500* c, const NVUserPaper500* record, LPCWSTR name)
{
    if (!record || !name)
        return nullptr;
    LPSTR ansi = NVWideToAnsi(name);
    if (!ansi)
        return nullptr;
    NVPaperList500* list = Change(c, [&](NVTagBinding500& t, HANDLE h) {
        // Only the low 16 bits of SubInsert's result decide success.
        return (t.SubInsert(h, record, ansi, sizeof *record, NV500_TAG_KIND_PAPER) & 0xFFFF) != 0;
    });
    NVFreeMem(ansi);
    return list;
}

NVPaperList500* NVDeleteUserPaper(NVUiContext500* c, const NVPaperEntry500* entry)
{
    if (!entry || entry->formIndex < NV500_USER_PAPER_BASE)
        return nullptr;
    return Change(c, [&](NVTagBinding500& t, HANDLE h) {
        // Form indexes below the base belong to built-in papers, and subtracting the base gives
        // the record id.
        return t.SubDelete(h, WORD(entry->formIndex - NV500_USER_PAPER_BASE), NV500_TAG_KIND_PAPER) != 0;
    });
}

NVPaperList500* NVChangeUserPaper(NVUiContext500* c, const NVUserPaper500* record)
{
    if (!record || record->number < NV500_USER_PAPER_BASE)
        return nullptr;
    // Here number is checked and treated as a form index, so the record id passed is number minus
    // the base.
    return Change(c, [&](NVTagBinding500& t, HANDLE h) {
        return t.SubChange(h, WORD(record->number - NV500_USER_PAPER_BASE), record, sizeof *record,
                           NV500_TAG_KIND_PAPER) != 0;
    });
}
