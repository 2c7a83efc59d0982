// The staple-position rule, the source-to-paper table's upkeep and the
// name lookups in the model-information record. Every walk over a table of
// the record stays inside the record's block, whatever its counts and
// offsets say: a damaged or hand-made record gives "not found".
#include <cstring>
#include "services.h"

namespace {

// The record's tables as a bounded view of its block.
struct ModelView {
    const BYTE* base;
    size_t size;
    explicit ModelView(const NVModelInfo* m) : base((const BYTE*)m) {
        size = m ? GlobalSize((HGLOBAL)m) : 0;
        if (m && size == 0)
            size = NV_MODELINFO_HEADER_SIZE;   // not a block of ours: only the header is known
    }
    // A table's start as a byte offset, or SIZE_MAX.
    size_t start(const NVTableRef& ref) const { return NV_MODELINFO_HEADER_SIZE + 2u * size_t(ref.offset); }
    bool has(size_t off, size_t n) const { return off <= size && n <= size - off; }
    WORD word(size_t off) const {
        WORD w = 0;
        std::memcpy(&w, base + off, 2);
        return w;
    }
};

// Walks count entries of a table with a fixed part of `fixed` bytes whose
// word at `countWord` (or none: -1) counts trailing words; calls f(offset)
// until it answers true. Answers the offset found or SIZE_MAX.
template <class F>
size_t Walk(const ModelView& v, const NVTableRef& ref, size_t fixed, int countWord, F f, size_t startAt = SIZE_MAX,
            WORD count = 0xFFFF) {
    size_t off = startAt == SIZE_MAX ? v.start(ref) : startAt;
    const WORD n = count == 0xFFFF ? ref.count : count;
    for (WORD i = 0; i < n; ++i) {
        if (!v.has(off, fixed))
            return SIZE_MAX;
        size_t len = fixed;
        if (countWord >= 0)
            len += 2u * v.word(off + size_t(countWord) * 2);
        if (!v.has(off, len))
            return SIZE_MAX;
        if (f(off))
            return off;
        off += len;
    }
    return SIZE_MAX;
}

WORD IdStringLookup(const NVModelInfo* model, const NVTableRef& ref, size_t fixed, int countWord, WORD id) {
    if (!model)
        return 0;
    ModelView v(model);
    const size_t off = Walk(v, ref, fixed, countWord, [&](size_t o) { return v.word(o) == id; });
    return off == SIZE_MAX ? 0 : v.word(off + 2);
}

WORD EffectivePaper(const DEVMODEW* dm) {
    const NVPrivate* p = NVPriv(dm);
    return (p->OptionFlags & NVOPT_ZOOMPAPER) ? p->ZoomPaper : WORD(dm->dmPaperSize);
}

}  // namespace

WORD TrayIdToNamestringId(const NVModelInfo* model, WORD source) {
    if (!model)
        return 0;
    // Standard sources, then the extra ones: each table by its own count and offset.
    ModelView v(model);
    for (const NVTableRef* ref : {&model->stdSources, &model->optSources}) {
        const size_t off = Walk(v, *ref, sizeof(NVPaperSourceEntry), 7, [&](size_t o) { return v.word(o) == source; });
        if (off != SIZE_MAX)
            return v.word(off + 12);
    }
    return 0;
}

WORD TrayIdToNamestringIdExt(const NVModelInfo* model, WORD source) {
    return IdStringLookup(model, model ? model->sourceUnits : NVTableRef{}, 6, 2, source);
}

WORD NVGetOutputTrayStringID(const NVModelInfo* model, WORD tray) {
    if (!model)
        return 0;
    if (WORD id = IdStringLookup(model, model->stdTrays, 4, -1, tray))
        return id;
    return IdStringLookup(model, model->optOutUnits, 4, -1, tray);
}

WORD NVGetOutputTrayStringIDExt(const NVModelInfo* model, WORD tray) {
    return IdStringLookup(model, model ? model->multibinUnits : NVTableRef{}, 6, 2, tray);
}

BYTE* NVGetPaperSource(UiData* ui) {
    if (!ui || !ui->pModel || !ui->pDevmode || !ui->pModel->sourceLimits.count)
        return nullptr;
    ModelView v(ui->pModel);
    const WORD source = WORD(ui->pDevmode->dmDefaultSource);
    const size_t off = Walk(v, ui->pModel->sourceLimits, sizeof(NVSourceLimitEntry), -1,
                            [&](size_t o) { return v.word(o) == source; });
    if (off == SIZE_MAX)
        return nullptr;
    BYTE* out = (BYTE*)GlobalAlloc(GPTR, sizeof(NVSourceLimitEntry));
    if (out)
        std::memcpy(out, v.base + off, sizeof(NVSourceLimitEntry));
    return out;
}

BOOL NVStapleWarningCheck(HWND, UiData* ui, const DEVMODEW* dm) {
    const NVPrivate* p = NVPriv(dm);
    if (!(p->LayoutFlags & NVLAYOUT_STAPLE))
        return FALSE;
    const bool mode1 = (p->LayoutFlags & NVLAYOUT_NUP) && p->NupKind == 1;
    int d = 0;
    if (dm->dmOrientation == DMORIENT_PORTRAIT)
        d = mode1 ? 2 : 1;
    else
        d = mode1 ? 1 : 2;
    const WORD P = NVGetPrnFormId(EffectivePaper(dm), ui->pFormBase);
    const bool longPaper = P == 8 || P == 12 || P == 3 || P == 5 || P == 14;
    const WORD pos = p->StaplePosition;
    if (d == 1)
        return longPaper ? (pos == 3 || pos == 4) : pos == 1;
    return longPaper ? pos == 1 : (pos == 3 || pos == 4);
}

BOOL NVRemakeTrayListOn(HMODULE module, UiData* ui, NVDeviceProperty* prop, WORD source, int reference, BOOL add) {
    if (!prop)
        return TRUE;
    WORD& n = prop->SourceRowCount;
    if (n > 10)
        n = 10;
    NVSourceRow* rows = prop->SourceRows;
    int found = -1;
    for (int i = 0; i < n; ++i)
        if (rows[i].SourceId == source) {
            found = i;
            break;
        }
    if (!add) {
        if (found < 0)
            return TRUE;
        for (int i = found; i + 1 < n; ++i)
            rows[i] = rows[i + 1];
        --n;
        std::memset(&rows[n], 0, sizeof rows[n]);
        return TRUE;
    }
    // A full table takes nothing more.
    if (found >= 0 || reference == -3 || n >= 10)
        return TRUE;
    int at = n;
    if (reference == -1) {
        at = 0;
    } else if (reference != -2) {
        for (int i = n - 1; i >= 0; --i)
            if (rows[i].SourceId == WORD(reference)) {
                at = i;
                break;
            }
    }
    for (int i = n; i > at; --i)
        rows[i] = rows[i - 1];
    NVSourceRow row = {};
    row.SourceId = source;
    row.FormId = 0;
    NVLoadString(module ? module : NVUiModule(), NV_STR_NO_ASSIGNMENT, row.FormName, 32,
                 NVLangIsSupport() ? FALSE : TRUE);
    rows[at] = row;
    ++n;
    (void)ui;
    return TRUE;
}

BOOL NVRemakeTrayList(HMODULE module, UiData* ui, WORD source, int reference, BOOL add) {
    return NVRemakeTrayListOn(module, ui, ui ? ui->pDevProp : nullptr, source, reference, add);
}
