// Feature availability by model class and paper, and the conflicts between
// settings that the pages turn into warnings.
#include <initializer_list>
#include "uimono.h"

namespace {

// Linear search of the listed ids; an empty list gives false.
bool Any(WORD id, std::initializer_list<WORD> ids)
{
    for (WORD i : ids)
        if (i == id)
            return true;
    return false;
}
// Inclusive at both ends, so In(id, 521, 526) accepts six ids.
bool In(WORD id, WORD lo, WORD hi)
{
    return id >= lo && id <= hi;
}
// True for NV500_USER_PAPER itself and for every id from NV500_USER_PAPER_BASE upward.
bool UserSized(WORD id)
{
    return id == NV500_USER_PAPER || id >= NV500_USER_PAPER_BASE;
}

// Classes 1 and 4 share one list, and classes 2 and 3 add their own ids. Class 5 inverts the test,
// so every id except 1, 9 and 527 is ruled out. Any other class rules nothing out.
bool MultibinRuledOut(WORD cls, WORD id)
{
    switch (cls) {
    case 1:
    case 4: return Any(id, {20, 27, 28, 37}) || UserSized(id) || In(id, 521, 526);
    case 2: return Any(id, {6, 7, 11, 20, 27, 28, 37, 515}) || UserSized(id) || In(id, 521, 526);
    case 3: return Any(id, {6, 11, 20, 27, 28, 31, 37}) || UserSized(id) || In(id, 521, 526);
    case 5: return !Any(id, {1, 9, 527});
    default: return false;
    }
}

// Only class 0 rules out the whole 521 to 526 range. Classes 1, 4 and 5 share one list that takes
// just 525 and 526 from it, and classes 2 and 3 take only 525. Any other class returns false.
bool DuplexRuledOut(WORD cls, WORD id)
{
    switch (cls) {
    case 0: return Any(id, {6, 11, 20, 27, 28, 37, 43}) || UserSized(id) || In(id, 521, 526);
    case 1:
    case 4:
    case 5: return Any(id, {6, 11, 20, 27, 28, 37, 525, 526}) || UserSized(id);
    case 2: return Any(id, {20, 27, 28, 37, 525}) || UserSized(id);
    case 3: return Any(id, {20, 27, 28, 31, 37, 525}) || UserSized(id);
    default: return false;
    }
}

// The id that the rule lists above compare against comes from the effective paper, not always
// dmPaperSize, looked up through the context's paper list.
WORD PaperKindOf(const NVUiContext500* c, const Devmode500* dm)
{
    return NVGetPaperKind(NVEffectivePaper(dm), c->paperList);
}

} // namespace

// When the fit flag is set, the output paper replaces the document paper. For example, with the
// fit flag set and pvOutputPaper 9, the result is 9 whatever dmPaperSize holds.
WORD NVEffectivePaper(const Devmode500* dm)
{
    return WORD((dm->priv.pvLayoutFlags & NV500_LAYOUT_FIT) ? dm->priv.pvOutputPaper : dm->pub.dmPaperSize);
}

// Returns nonzero when the rule for kind fires. A missing context, devmode or model record gives
// 0, and so does any kind without a case (0, 6, or above 12).
int NVFeatureCheck(const NVUiContext500* c, const Devmode500* dm, int kind)
{
    if (!c || !dm || !c->modelRecord)
        return 0;
    const WORD cls = c->modelRecord->miModelClass;
    const WORD media = dm->priv.pvMediaType, pk = dm->priv.pvPkValue;
    switch (kind) {
    case 1: return MultibinRuledOut(cls, PaperKindOf(c, dm));
    case 2:
    case 8:
    // Kinds 2, 8 and 11 share one rule: a class from 1 to 5 with media type 6 or 7.
    case 11: return In(cls, 1, 5) && (media == 6 || media == 7);
    case 3:
    case 12: return In(cls, 2, 3) && In(pk, 2, 4);
    case 4: {
        const WORD id = PaperKindOf(c, dm);
        return (cls == 1 || cls == 4) && (id == NV500_USER_PAPER || id == 525 || id >= NV500_USER_PAPER_BASE);
    }
    case 5: return (cls == 1 || cls == 4 || cls == 5) && (media == 6 || media == 7);
    case 7: return DuplexRuledOut(cls, PaperKindOf(c, dm));
    // This rule includes class 0 and fires for any nonzero pk value.
    case 9: return cls <= 5 && pk != 0;
    case 10: {
        const WORD id = PaperKindOf(c, dm);
        return cls == 4 && (Any(id, {20, 27, 28, 31, 34, 37, 515, 516, 525}) || UserSized(id));
    }
    default: return 0;
    }
}

// Clears *flags before the remaining null checks, so a missing context still leaves 0 rather than
// stale bits. Returns TRUE exactly when some bit was set.
BOOL NVCheckSettingConflicts(const NVUiContext500* c, const Devmode500* dm, DWORD* flags)
{
    if (!flags)
        return FALSE;
    *flags = 0;
    if (!c || !dm || !c->modelRecord)
        return FALSE;
    const NVModelInfo500* m = c->modelRecord;
    // The long-paper rule judges the effective paper, as the feature checks do.
    if ((m->miFlags78 & NV500_F78_LONG_PAPER_RES) &&
        !(dm->pub.dmDefaultSource == 3 && dm->pub.dmPrintQuality == 300)) {
        // Source 3 at quality 300 skips this rule. Otherwise a length above 4318 raises the bit,
        // and a failed size lookup raises nothing.
        WORD w = 0, l = 0;
        if (NVGetPaperSize(NVEffectivePaper(dm), c->paperList, &w, &l) && l > 4318)
            *flags |= NV500_CONFLICT_LONG_PAPER;
    }
    // The n-up conflict is tested only when duplex is off, so the two bits never appear together.
    if (dm->priv.pvLayoutFlags & NV500_LAYOUT_DUPLEX) {
        switch (m->miModelClass) {
        case 0: {
            // Class 0 checks its own id list and the pk value, then the kind 7 rule. Class 3 and
            // any unknown class raise no duplex conflict.
            const WORD id = PaperKindOf(c, dm);
            if (Any(id, {256, 37, 20, 27, 28, 6, 43, 11}) || In(id, 521, 526) || id >= NV500_USER_PAPER_BASE ||
                dm->priv.pvPkValue != 0 || NVFeatureCheck(c, dm, 7))
                *flags |= NV500_CONFLICT_DUPLEX;
            break;
        }
        case 1:
        case 2:
        case 4:
        case 5:
            if (NVFeatureCheck(c, dm, 7))
                *flags |= NV500_CONFLICT_DUPLEX;
            break;
        default: break;
        }
    } else if ((dm->priv.pvLayoutFlags & NV500_LAYOUT_NUP) && dm->priv.pvNupCode == 2) {
        *flags |= NV500_CONFLICT_NUP_DUPLEX;
    }
    return *flags != 0;
}

// Portrait without two-up, or landscape with two-up, counts as upright. When upright agrees with
// the paper being in the listed ids, finisher modes 3 and 4 conflict; otherwise only mode 1 does.
// For example, portrait with no n-up on paper 8 makes both true, so mode 3 returns TRUE.
BOOL NVCheckStapleConflict(HWND, const NVUiContext500* c, const Devmode500* dm)
{
    if (!c || !dm || !(dm->priv.pvOutputFlags & NV500_OUT_STAPLE))
        return FALSE;
    const bool portrait = dm->pub.dmOrientation != DMORIENT_LANDSCAPE;
    const bool twoUp = (dm->priv.pvLayoutFlags & NV500_LAYOUT_NUP) && dm->priv.pvNupCode == 1;
    const bool upright = portrait ? !twoUp : twoUp;
    const bool large = Any(PaperKindOf(c, dm), {3, 5, 8, 12, 14});
    const WORD pos = dm->priv.pvFinisherMode;
    if (large == upright)
        return pos == 3 || pos == 4;
    return pos == 1;
}
