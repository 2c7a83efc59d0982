// Conflict rules of a devmode against the model class, and the devmode
// conflict test the pages run after a change.
#include <algorithm>
#include <initializer_list>
#include "uidata.h"

namespace {

bool In(WORD p, std::initializer_list<WORD> list) { return std::find(list.begin(), list.end(), p) != list.end(); }

WORD EffectivePaper(const DEVMODEW* dm) {
    const NVPrivate* p = NVPriv(dm);
    return (p->OptionFlags & NVOPT_ZOOMPAPER) ? p->ZoomPaper : WORD(dm->dmPaperSize);
}

}  // namespace

// Returns TRUE when rule number kind (1 to 7) finds a conflict, and FALSE for any other kind or
// for a model class the rule does not list. P is the printer form id of the effective paper. Ids
// of 1000 and up count as large and match every rule that adds `|| large`.
BOOL NVWarningCheck(const UiData* ui, const DEVMODEW* dm, int kind) {
    const NVPrivate* p = NVPriv(dm);
    const WORD cls = ui->pModel->wModelClass;
    const WORD P = NVGetPrnFormId(EffectivePaper(dm), ui->pFormBase);
    const bool large = P >= 1000;
    // Under rule 4, any nonzero MediaType is a conflict for every class that rule lists.
    const bool kindSet = p->MediaType != 0;
    switch (kind) {
    case 1:
        if (cls == 1 || cls == 4)
            return In(P, {256, 37, 20, 27, 28, 71, 72, 73, 74, 520, 513}) || large;
        if (cls == 2)
            return In(P, {256, 37, 20, 27, 28, 11, 6, 7, 515, 71, 72, 73, 74, 520, 513, 31}) || large;
        if (cls == 3)
            return In(P, {256, 37, 20, 27, 28, 31, 11, 6, 71, 72, 73, 74, 520, 513}) || large;
        // Class 5 inverts the test: any form except these three ids conflicts.
        if (cls == 5)
            return !In(P, {9, 518, 1});
        return FALSE;
    case 2:
        return cls >= 1 && cls <= 5 && (p->PaperType == 8 || p->PaperType == 9);
    case 3:
        return (cls == 2 || cls == 3) && (p->MediaType >= 2 && p->MediaType <= 4);
    // IsPoorDevmode uses rule 4 as its duplex test.
    case 4:
        if (cls == 0)
            return In(P, {256, 37, 20, 27, 28, 6, 43, 11, 71, 72, 73, 74, 520, 513}) || large || kindSet;
        if (cls == 1 || cls == 4 || cls == 5)
            return In(P, {256, 11, 6, 37, 20, 27, 28, 520, 513}) || large || kindSet;
        if (cls == 2)
            return In(P, {256, 37, 20, 27, 28, 513}) || large || kindSet;
        if (cls == 3)
            return In(P, {256, 37, 20, 27, 28, 31, 513}) || large || kindSet;
        return FALSE;
    case 5:
        return (cls == 1 || cls == 4 || cls == 5) && (p->PaperType == 8 || p->PaperType == 9);
    case 6:
        return (cls == 1 || cls == 4) && (P == 256 || P == 513 || large);
    case 7:
        return cls == 4 && (In(P, {256, 37, 20, 28, 27, 34, 31, 516, 515, 513}) || large);
    }
    return FALSE;
}

// Stops at the first failing test and sets one bit in *pwBits: 0x0001 for form length, 0x0002 for
// duplex, 0x0004 for N-up. pwBits may be null. It is cleared first, so a FALSE return leaves it 0.
BOOL IsPoorDevmode(const UiData* ui, const DEVMODEW* dm, WORD* pwBits) {
    if (pwBits)
        *pwBits = 0;
    const NVPrivate* p = NVPriv(dm);
    const NVModelInfo* m = ui->pModel;
    const WORD paper = EffectivePaper(dm);
    // The length test is skipped only for source 3 at 300 DPI.
    if ((m->wModelFlags1 & 0x1000) && !(dm->dmDefaultSource == 3 && NVGetResDPI(m, dm->dmPrintQuality) == 300)) {
        DWORD length = 0;
        // When NVGetFormMMSize fails, length stays 0 and nothing is flagged.
        if (NVGetFormMMSize(paper, ui->pFormBase, nullptr, &length) && length > 4318) {
            if (pwBits)
                *pwBits |= 0x0001;
            return TRUE;
        }
    }
    // With duplex on, the function returns here, so the N-up test runs only when duplex is off.
    if (p->LayoutFlags & NVLAYOUT_DUPLEX) {
        const WORD cls = m->wModelClass;
        if (cls == 0) {
            const WORD id = NVGetPrnFormId(paper, ui->pFormBase);
            if (In(id, {256, 37, 20, 27, 28, 6, 43, 11, 71, 72, 73, 74, 520, 513}) || id >= 1000 || p->MediaType) {
                if (pwBits)
                    *pwBits |= 0x0002;
                return TRUE;
            }
        }
        // Class 3 is left out here, so a class 3 duplex devmode is never flagged.
        if (cls <= 2 || cls == 4 || cls == 5) {
            if (NVWarningCheck(ui, dm, 4)) {
                if (pwBits)
                    *pwBits |= 0x0002;
                return TRUE;
            }
        }
        return FALSE;
    }
    if (p->NupKind == 2 && (p->LayoutFlags & NVLAYOUT_NUP)) {
        if (pwBits)
            *pwBits |= 0x0004;
        return TRUE;
    }
    return FALSE;
}
