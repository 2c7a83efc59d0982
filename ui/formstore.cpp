// Saved custom paper sizes: the user records of the custom-paper store
// merged into a form base as forms 1000 + record id.
#include <cstring>
#include "common/helpers.h"
#include "uidata.h"

namespace {

// The custom-paper store; the custom-paper code takes any non-zero answer
// of the open call as open.
bool OpenPaperStore(NVTagStore& store) {
    // The store counts as open only when binding succeeds, all three lookups it uses are bound,
    // the open call answers non-zero and a handle came back; each later call in this file goes
    // through store.h.
    return store.Bind() && store.getSubID && store.getSubName && store.getSubstance &&
           store.Open("NVCPSSYS.DAT", "NVCPSU%d.CPU") != 0 && store.h != nullptr;
}

// Truncates, so for example 299 dots at 300 gives 252; a zero resolution gives 0 instead of
// dividing by zero.
DWORD Dots(DWORD dots, WORD res) { return res ? dots * 254 / res : 0; }
// Adds half the resolution before dividing, so 1 dot at 300 gives (254 + 150) / 300 = 1 where Dots
// gives 0.
DWORD DotsRounded(DWORD dots, WORD res) { return res ? (dots * 254 + res / 2) / res : 0; }

// Inclusive on all four bounds, with the model's limits rounded the same way in both directions.
BOOL CheckPaperSize(const NVModelInfo* m, DWORD w, DWORD l) {
    return DotsRounded(m->wMinWidth, m->wResX) <= w && w <= DotsRounded(m->wMaxWidth, m->wResX) &&
           DotsRounded(m->wMinLength, m->wResY) <= l && l <= DotsRounded(m->wMaxLength, m->wResY);
}

// A record with Unit 0 is converted first, so the size, the margins and the limits check all use
// the converted width and length.
void FillRow(const NVModelInfo* m, const NVFreePaperRecord& rec, WORD id, LPCSTR name, NVFormRow* row) {
    DWORD w = rec.Width, l = rec.Length;
    if (!rec.Unit) {
        w = Convertmminch(WORD(w), 0);
        l = Convertmminch(WORD(l), 0);
    }
    // Custom forms are numbered 1000 plus their store id, which keeps them apart from the base's
    // own forms.
    row->FormId = WORD(1000 + id);
    row->PrinterPaperId = NV_FORM_USER;
    row->Width = w;
    row->Length = l;
    row->Left = Dots(m->wMarginLeft, m->wResX);
    row->Top = Dots(m->wMarginTop, m->wResY);
    // Right and Bottom are positions measured from the left and top edges, not margin widths.
    row->Right = w - Dots(m->wMarginRight, m->wResX);
    row->Bottom = l - Dots(m->wMarginBottom, m->wResY);
    // If the conversion fails, the name is left as the zeroed bytes of the fresh allocation.
    if (LPWSTR wide = NVMultibyteToUnicode(name)) {
        NVWStrncpy(row->Name, wide, 31);
        row->Name[31] = 0;
        GlobalFree(wide);
    }
    // 0x0002 marks a size inside the model's limits and 0x0001 one outside; 0x0010 or 0x0020
    // records whether Unit was set.
    row->Flags = WORD((CheckPaperSize(m, w, l) ? 0x0002 : 0x0001) | (rec.Unit ? 0x0010 : 0x0020));
    row->ShortName[0] = u' ';
}

}  // namespace

// Returns a new block the caller must GlobalFree, or null when there is no model, no or empty
// base, no store or no records; a given base stays the caller's.
NVFormBase* NVChangeFormBase(HMODULE module, HANDLE hPrinter, const NVModelInfo* model, const NVFormBase* given) {
    if (!model)
        return nullptr;
    NVFormBase* built = nullptr;
    const NVFormBase* base = given;
    if (!base) {
        built = NVGetFormBase(module, hPrinter, model);
        base = built;
    }
    NVFormBase* result = nullptr;
    if (base && base->Count > 0) {
        NVTagStore store;
        // Called with no buffer, this only asks how many custom-paper records there are.
        const int m = OpenPaperStore(store) ? store.getSubID(store.h, nullptr, 0, NVTAG_KIND_CUSTOMPAPER) : 0;
        WORD* ids = m > 0 ? (WORD*)GlobalAlloc(GPTR, DWORD(m) * sizeof(WORD)) : nullptr;
        // The second call must return the same count, or nothing is merged.
        if (ids && store.getSubID(store.h, ids, DWORD(m), NVTAG_KIND_CUSTOMPAPER) == m) {
            char name[64];
            int k = 0;
            // First pass: counts the rows to reserve, skipping the same records (name answer 1)
            // that the second pass skips.
            for (int i = 0; i < m; ++i) {
                std::memset(name, 0, sizeof name);
                if (store.getSubName(store.h, ids[i], name, sizeof name, NVTAG_KIND_CUSTOMPAPER) != 1)
                    ++k;
            }
            const DWORD n = base->Count;
            // The header plus n + k rows; for example n = 10 and k = 3 reserves 13 rows.
            result = (NVFormBase*)GlobalAlloc(GPTR, (n + k) * sizeof(NVFormRow) + sizeof(NVFormBase));
            if (result) {
                const NVFormRow* src = NVFormRows(base);
                NVFormRow* dst = NVFormRows(result);
                // Every base row but the last is copied; the last is appended after the custom
                // rows. With n = 10 that is rows 0–8, customs from 9, and the old row 9 after
                // them.
                std::memcpy(dst, src, (n - 1) * sizeof(NVFormRow));
                DWORD at = n - 1;
                for (int i = 0; i < m; ++i) {
                    std::memset(name, 0, sizeof name);
                    if (store.getSubName(store.h, ids[i], name, sizeof name, NVTAG_KIND_CUSTOMPAPER) == 1)
                        continue;
                    NVFreePaperRecord rec = {};
                    if (store.getSubstance(store.h, ids[i], &rec, sizeof rec, NVTAG_KIND_CUSTOMPAPER))
                        FillRow(model, rec, ids[i], name, &dst[at++]);
                }
                dst[at++] = src[n - 1];
                // Count comes from the rows actually written, since a failed substance read drops
                // a row that was counted.
                result->Count = WORD(at);
            }
        }
        if (ids)
            GlobalFree(ids);
    }
    // Only the base built here is freed.
    if (built)
        GlobalFree(built);
    return result;
}
