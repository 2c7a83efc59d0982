/*
 * Clamps a device property and a devmode, including its private part reached through NVPriv, to
 * what a model's info table and the printer's form base allow. NVValidateProperty corrects the
 * optional sources, font cards and memory first, so the paper-source rows it then filters are
 * checked against the corrected source list. NVValidateDevMode runs its numbered steps in order.
 * The custom-size clamp precedes NVValidatePaper, which copies the custom size into the last form
 * row, and paper precedes zoom, which fits the zoom paper to the final dmPaperSize.
 */
#include "validate.h"
#include "common/sysseam.h"
#include <algorithm>
#include <cstring>
#include "helpers.h"

namespace {

// Anything other than portrait counts as landscape.
bool landscape(const DEVMODEW* dm) { return dm->dmOrientation != DMORIENT_PORTRAIT; }

BOOL englishSet() { return !NVLangIsSupport(); }

template <typename F>
void forEachSource(const NVModelInfo* m, const NVTableRef& ref, F f) {
    const NVPaperSourceEntry* e = NVModelTable<NVPaperSourceEntry>(m, ref);
    // Entries vary in length, so NVNextSource steps from one to the next; f returning true stops
    // the walk.
    for (WORD i = 0; i < ref.count; ++i, e = NVNextSource(e))
        if (f(e))
            return;
}

bool isOptionalSource(const NVModelInfo* m, WORD id) {
    bool found = false;
    // The assignment records the match and stops the walk on it, so found is true only when some
    // entry has the id.
    forEachSource(m, m->optSources, [&](const NVPaperSourceEntry* e) { return found = e->wSourceID == id; });
    return found;
}

// Default for an output tray when the model lists none to fall back on.
const WORD kDefaultOutputTray = 1;

}  // namespace

// ---- device property ------------------------------------------------------------

void NVValidateOPSList(const NVModelInfo* m, NVDeviceProperty* p) {
    // If either side has no optional sources, the list is emptied.
    if (p->OptSourceCount == 0 || m->optSources.count == 0) {
        p->OptSourceCount = 0;
        return;
    }
    // At most five slots are kept, and never more than the property claims or the model lists.
    const WORD limit = std::min<WORD>(std::min<WORD>(p->OptSourceCount, m->optSources.count), 5);
    WORD kept[5] = {};
    WORD n = 0;
    // Duplicates and ids missing from the model's optional list are dropped, and the rest are
    // packed to the front. For example, {3,3,7,0,0} with count 2, on a model listing 3 and 7,
    // becomes {3,7,0,0,0}.
    for (int i = 0; i < 5 && n < limit; ++i) {
        const WORD id = p->OptSources[i];
        if (std::find(kept, kept + n, id) != kept + n || !isOptionalSource(m, id))
            continue;
        kept[n++] = id;
    }
    // The whole array is overwritten, so slots past n become 0.
    std::memcpy(p->OptSources, kept, sizeof kept);
    p->OptSourceCount = n;
}

void NVValidateOFCList(const NVModelInfo* m, NVDeviceProperty* p) {
    // The slot count always follows the model, whatever was stored.
    p->FontCardSlots = m->wFontCardSlots;
    if (p->FontCardCount == 0 || m->wFontCardSlots == 0 || m->fontCards.count == 0) {
        std::memset(p->FontCards, 0, sizeof p->FontCards);
        p->FontCardCount = 0;
        return;
    }
    // Only the first count slots are examined. Unknown card ids are zeroed in place rather than
    // packed, and the count becomes the number of listed cards found, so zero slots can sit
    // between kept ones.
    const WORD count = std::min<WORD>(std::min<WORD>(p->FontCardCount, m->wFontCardSlots), 5);
    const NVFontCardEntry* cards = NVModelTable<NVFontCardEntry>(m, m->fontCards);
    WORD found = 0;
    for (WORD i = 0; i < count; ++i) {
        if (p->FontCards[i] == 0)
            continue;
        bool listed = false;
        for (WORD c = 0; c < m->fontCards.count && !listed; ++c)
            listed = cards[c].wCardID == p->FontCards[i];
        if (listed)
            ++found;
        else
            p->FontCards[i] = 0;
    }
    p->FontCardCount = found;
}

void NVValidateMemory(const NVModelInfo* m, NVDeviceProperty* p) {
    const DWORD* sizes = NVModelTable<DWORD>(m, m->memorySizes);
    for (WORD i = 0; i < m->memorySizes.count; ++i)
        if (sizes[i] == p->Memory)
            return;
    // A memory size missing from the model's list falls back to the model default; with an empty
    // list, it always does.
    p->Memory = m->dwDefMemory;
}

BOOL NVSupportSource(const NVModelInfo* m, WORD id, const NVDeviceProperty* p) {
    // Without a property, no optional source counts as installed.
    const WORD installed = p ? std::min<WORD>(p->OptSourceCount, 5) : 0;
    BOOL ok = FALSE;
    bool decided = false;
    forEachSource(m, m->stdSources, [&](const NVPaperSourceEntry* e) {
        if (e->wSourceID != id)
            return false;
        // The automatic source is accepted from the standard list only when the standard sources
        // plus the installed optional ones number more than two. One standard source and one
        // option gives 2, which falls through to the optional list; two options give 3.
        if (id != DMBIN_AUTO) {
            ok = TRUE;
            decided = true;
        } else if (m->stdSources.count + installed > 2) {
            ok = TRUE;
            decided = true;
        }
        return true;
    });
    if (decided)
        return ok;
    // Only the first installed entries are searched, so an id past the count is not supported.
    for (WORD i = 0; i < installed; ++i)
        if (p->OptSources[i] == id)
            return TRUE;
    return FALSE;
}

void NVValidateSource(const NVModelInfo* m, DEVMODEW* dm, const NVDeviceProperty* p) {
    // An unsupported default source is replaced by the model's default source.
    if (!NVSupportSource(m, (WORD)dm->dmDefaultSource, p))
        dm->dmDefaultSource = (short)m->wDefSource;
}

void NVLocValidateProperty(const NVModelInfo*, NVDeviceProperty* p, const NVFormBase*) {
    // Every option bit except the duplex unit is cleared.
    p->OptionBits &= NVPROP_DUPLEX_UNIT;
}

void NVValidateProperty(HMODULE module, const NVModelInfo* m, NVDeviceProperty* p, HANDLE,
                        const NVFormBase* fb) {
    NVValidateOPSList(m, p);
    NVValidateOFCList(m, p);
    NVValidateMemory(m, p);
    // The source count is derived from the model, never taken from stored state.
    p->SourceCount = m->stdSources.count + m->optSources.count;

    // Up to ten rows are checked. Automatic and unsupported sources are dropped, and the remaining
    // rows are packed to the front.
    const WORD rows = std::min<WORD>(p->SourceRowCount, 10);
    WORD kept = 0;
    for (WORD i = 0; i < rows; ++i) {
        NVSourceRow r = p->SourceRows[i];
        if (r.SourceId == DMBIN_AUTO || !NVSupportSource(m, r.SourceId, p))
            continue;
        // Terminating the copy's name keeps NVGetFormId within the 32-character array.
        r.FormName[31] = 0;
        // A row whose form id is unsupported, or whose name the form base does not know, keeps its
        // source but gets form 0 and the no-assignment text.
        if (!(NVSupportPaper(r.FormId, fb, TRUE) && NVGetFormId(fb, r.FormName) != 0)) {
            r.FormId = 0;
            std::memset(r.FormName, 0, sizeof r.FormName);
            NVLoadString(module, NV_STR_NO_ASSIGNMENT, r.FormName, 32, englishSet());
        }
        p->SourceRows[kept++] = r;
    }
    // Rows after the kept ones are zeroed, so nothing stale lies beyond SourceRowCount.
    for (WORD i = kept; i < 10; ++i)
        std::memset(&p->SourceRows[i], 0, sizeof(NVSourceRow));
    p->SourceRowCount = kept;
    NVLocValidateProperty(m, p, fb);
}

// ---- devmode ------------------------------------------------------------------------

BOOL NVSupportPaper(WORD id, const NVFormBase* fb, BOOL skipZoomOnly) {
    // Without a form base, no paper is supported.
    if (!fb)
        return FALSE;
    // The user-defined form and any id of 1000 or above are accepted without a lookup.
    if (id == NV_FORM_USER || id >= 1000)
        return TRUE;
    const NVFormRow* rows = NVFormRows(fb);
    for (WORD i = 0; i < fb->Count; ++i) {
        // skipZoomOnly excludes forms that are offered only through zooming.
        if (skipZoomOnly && (rows[i].Flags & NVFORM_ZOOM_ONLY))
            continue;
        if (rows[i].FormId == id)
            return TRUE;
    }
    return FALSE;
}

void NVValidateResolution(const NVModelInfo* m, DEVMODEW* dm) {
    NVPrivate* p = NVPriv(dm);
    // The private resolution code wins over dmPrintQuality, so the public field is recomputed from
    // it.
    if (dm->dmPrintQuality != p->ResolutionCode)
        dm->dmPrintQuality = p->ResolutionCode;
    int n = m->resolutions.count;
    // This model flag halves the resolution count, rounding up, so 5 listed resolutions count as
    // 3.
    if (m->wModelFlags1 & 0x4000)
        n = (n + 1) / 2;
    const int q = dm->dmPrintQuality;
    int r;
    // DMRES codes are fitted to the number of levels. With two levels, low and draft become
    // medium; with three, draft becomes low; any other count forces high.
    if (q >= DMRES_HIGH && q <= DMRES_DRAFT) {
        r = q;
        if (n == 2)
            r = q >= DMRES_LOW ? DMRES_MEDIUM : q;
        else if (n == 3)
            r = q == DMRES_DRAFT ? DMRES_LOW : q;
        else
            r = DMRES_HIGH;
    } else if (q > 0) {
        // A positive value is read as dots per inch against wResX. With three levels and wResX
        // 600, 200 gives low, 400 gives medium and 600 gives high.
        if (n == 2)
            r = q < m->wResX ? DMRES_MEDIUM : DMRES_HIGH;
        else if (n == 3)
            r = q < m->wResX / 2 ? DMRES_LOW : q < m->wResX ? DMRES_MEDIUM : DMRES_HIGH;
        else
            r = DMRES_HIGH;
    } else {
        r = DMRES_HIGH;  // other negative values and 0
    }
    dm->dmPrintQuality = (short)r;
    // Both fields end up holding the same code.
    p->ResolutionCode = (SHORT)r;
}

void NVValidatePaper(HMODULE module, const NVModelInfo* m, DEVMODEW* dm, NVFormBase* fb) {
    NVPrivate* p = NVPriv(dm);
    const NVUserLimits lim = NVUserSizeLimits(m);
    // Sizes are read as unsigned 16-bit values, so a negative stored size lands far above any
    // maximum.
    const DWORD w = (WORD)dm->dmPaperWidth, l = (WORD)dm->dmPaperLength;
    // A size inside the user limits becomes the custom size. Otherwise the last form row, used as
    // the user form, is refilled from the stored custom size.
    if (w >= lim.minWidth && w <= lim.maxWidth && l >= lim.minLength && l <= lim.maxLength) {
        p->CustomWidth = (WORD)w;
        p->CustomLength = (WORD)l;
    } else if (fb && fb->Count) {
        DWORD cw = p->CustomWidth, cl = p->CustomLength;
        // Sizes in unit 0 are passed through Convertmminch before they fill the row.
        if (p->CustomUnit == 0) {
            cw = Convertmminch((WORD)cw, 0);
            cl = Convertmminch((WORD)cl, 0);
        }
        NVFormRow& u = NVFormRows(fb)[fb->Count - 1];
        u.Width = cw;
        u.Length = cl;
        // The printable area is inset by 50 on each side in the row's units, so width 2100 gives
        // left 50 and right 2050.
        u.Left = 50;
        u.Top = 50;
        u.Right = cw - 50;
        u.Bottom = cl - 50;
    }

    // An unsupported paper falls back to the model's default paper; zoom-only forms still count as
    // supported here.
    if (!NVSupportPaper((WORD)dm->dmPaperSize, fb, FALSE))
        dm->dmPaperSize = (short)m->wDefPaper;

    // A form name the form base does not know is retried with the paper table's name for
    // dmPaperSize, English first and then localized. If neither name is known, the paper falls
    // back to the default.
    if ((dm->dmFields & DM_FORMNAME)) {
        WCHAR name[33] = {};
        // Copying into 33 characters guarantees a terminator even when dmFormName is full.
        std::memcpy(name, dm->dmFormName, sizeof dm->dmFormName);
        if (NVGetFormId(fb, name) == 0) {
            bool found = false;
            NVPaperTableHeader* table = (NVPaperTableHeader*)NVGetResource(module, NV_PAPERTABLE_ID, NV_RT_PAPERTABLE);
            if (table) {
                for (BOOL english : {TRUE, FALSE}) {
                    WCHAR display[64] = {};
                    if (NVGetPaperNameString(module, (WORD)dm->dmPaperSize, table, display, 64, english) &&
                        NVGetFormId(fb, display) != 0) {
                        found = true;
                        break;
                    }
                }
                NVSysFree(table);
            }
            if (!found)
                dm->dmPaperSize = (short)m->wDefPaper;
        }
    }

    WCHAR name[32];
    // The form name and size are then taken from the form base for the final paper, replacing what
    // the caller sent.
    if (NVGetFormName((WORD)dm->dmPaperSize, fb, name)) {
        std::memcpy(dm->dmFormName, name, sizeof dm->dmFormName);
        dm->dmFormName[31] = 0;
    }
    DWORD fw, fl;
    if (NVGetFormMMSize((WORD)dm->dmPaperSize, fb, &fw, &fl)) {
        dm->dmPaperWidth = (short)fw;
        dm->dmPaperLength = (short)fl;
    }
}

namespace {
void setZoomName(NVPrivate* p, const NVFormBase* fb) {
    WCHAR name[32];
    if (NVGetFormName(p->ZoomPaper, fb, name)) {
        // Both the last copied character and the one after it are cleared.
        std::memcpy(p->ZoomPaperName, name, sizeof name);
        p->ZoomPaperName[31] = 0;
        p->ZoomPaperName[32] = 0;
    }
}

void fitZoom(NVPrivate* p, const DEVMODEW* dm, const NVFormBase* fb) {
    DWORD r[2];
    NVGetZoomRatio(fb, p->ZoomPaper, (WORD)dm->dmPaperSize, r);
    // Both percentages take the smaller of the two ratios that NVGetZoomRatio returns.
    p->ZoomPercent = p->ZoomPercentY = std::min(r[0], r[1]);
}
}  // namespace

void NVValidateZoom(const NVModelInfo* m, DEVMODEW* dm, const NVFormBase* fb) {
    NVPrivate* p = NVPriv(dm);
    if (p->OptionFlags & NVOPT_ZOOMPAPER) {
        // A zoom paper that is still supported keeps zooming. Without the percent flag, the ratio
        // is refitted. With it, the mean of the two percentages is held within 50 to 200: 30 and
        // 50 have mean 40, so both become 50.
        if (NVSupportPaper(p->ZoomPaper, fb, TRUE)) {
            setZoomName(p, fb);
            if (!(p->ZoomFlags & NVZOOM_PERCENT)) {
                fitZoom(p, dm, fb);
            } else {
                const DWORD mean = (p->ZoomPercent + p->ZoomPercentY) / 2;
                if (mean < 50)
                    p->ZoomPercent = p->ZoomPercentY = 50;
                else if (mean > 200)
                    p->ZoomPercent = p->ZoomPercentY = 200;
            }
            return;
        }
        // An unsupported zoom paper turns zooming off and falls through to the defaults.
        p->OptionFlags &= ~NVOPT_ZOOMPAPER;
    }
    p->ZoomPercent = p->ZoomPercentY = 100;
    p->ZoomPaper = m->wDefPaper;
    setZoomName(p, fb);
    fitZoom(p, dm, fb);
    p->ZoomFlags &= ~NVZOOM_PERCENT;
    // A paper the printer cannot feed (offered through zooming only) is
    // printed fitted onto the default paper: page set-up feeds the zoom paper
    // for it, and without zoom the page would keep the bigger paper's size
    // and be cut off at the edges of the sheet actually fed.
    const WORD paper = (WORD)dm->dmPaperSize;
    // Zoom is switched back on only when the default zoom paper is itself supported.
    if (NVFindForm(fb, paper) && !NVIsFedPaper(m, fb, paper) && NVSupportPaper(p->ZoomPaper, fb, TRUE))
        p->OptionFlags |= NVOPT_ZOOMPAPER;
}

void NVValidatePaperKind(const NVModelInfo* m, DEVMODEW* dm) {
    NVPrivate* p = NVPriv(dm);
    const NVIdStringEntry* media = NVModelTable<NVIdStringEntry>(m, m->media);
    // A media type missing from the model's list becomes 0.
    for (WORD i = 0; i < m->media.count; ++i)
        if (media[i].wID == p->MediaType)
            return;
    p->MediaType = 0;
}

void NVValidateOutputTray(const NVModelInfo* m, DEVMODEW* dm, const NVDeviceProperty* prop) {
    NVPrivate* p = NVPriv(dm);
    // With output options installed, the stored tray is kept. Only without them is it checked
    // against the standard list, and replaced by the first listed tray if missing.
    if (prop->OutputOptionCount == 0) {
        const NVIdStringEntry* trays = NVModelTable<NVIdStringEntry>(m, m->stdTrays);
        bool listed = false;
        for (WORD i = 0; i < m->stdTrays.count && !listed; ++i)
            listed = trays[i].wID == p->OutputTray;
        if (!listed)
            // A model without a standard output-tray list offers no output
            // tray setting; keep the default value then.
            p->OutputTray = m->stdTrays.count ? trays[0].wID : kDefaultOutputTray;
    }
    // Tray 4 caps copies at the limit from NVGetMultibinStatus; even a limit of 0 leaves one copy.
    if (p->OutputTray == 4) {
        const WORD limit = NVGetMultibinStatus(m, prop, 0);
        if (dm->dmCopies > (short)limit)
            dm->dmCopies = (short)limit;
        if (dm->dmCopies < 1)
            dm->dmCopies = 1;  // a mailbox never prints no copy at all
    }
}

void NVLocValidateStampMark(const NVModelInfo*, NVStampMark* s) {
    // Each out-of-range stamp field is reset on its own to a fixed default; fields in range are
    // left untouched.
    if (s->Kind > 1)
        s->Kind = 1;
    if (s->Bits > 3)
        s->Bits = 1;
    // Text is terminated at its last byte before the empty test, so later string calls stop inside
    // the array.
    s->Text[sizeof s->Text - 1] = 0;
    if (s->Text[0] == 0)
        std::strcpy(s->Text, "Confidential");
    if (s->FontId == 0)
        s->FontId = 17;
    s->FontFlags &= 0x0003;
    // A colour with any bit above 0xFFFFFF becomes black.
    if (s->Color > 0xFFFFFF)
        s->Color = 0;
    if (s->Density > 100)
        s->Density = 20;
    if (s->Angle < -180 || s->Angle > 180)
        s->Angle = 25;
    if (s->Position > 4)
        s->Position = 0;
    if (s->Size < 0 || s->Size > 100)
        s->Size = 50;
    if (s->ShiftX < -50 || s->ShiftX > 50)
        s->ShiftX = 0;
    if (s->ShiftY < -50 || s->ShiftY > 50)
        s->ShiftY = 0;
}

void NVValidateStampMark(const NVModelInfo* m, DEVMODEW* dm) {
    NVPrivate* p = NVPriv(dm);
    // Only the four listed flag values survive; any other value becomes 0.
    if (p->StampFlags != 0 && p->StampFlags != 0x0100 && p->StampFlags != 0x0200 && p->StampFlags != 0x0300)
        p->StampFlags = 0;
    NVLocValidateStampMark(m, &p->StampMark);
}

void NVLocValidateDevMode(const NVModelInfo* m, DEVMODEW* dm, const NVDeviceProperty* prop, HANDLE,
                          const NVFormBase*) {
    NVPrivate* p = NVPriv(dm);
    const bool land = landscape(dm);
    // Duplex is offered only when the property has the duplex unit; otherwise DM_DUPLEX and the
    // layout duplex flag are both cleared.
    if (prop && (prop->OptionBits & NVPROP_DUPLEX_UNIT)) {
        dm->dmFields |= DM_DUPLEX;
        if (dm->dmDuplex != DMDUP_SIMPLEX) {
            p->LayoutFlags |= NVLAYOUT_DUPLEX;
            // Landscape: long-edge (2) binds at the top (1); portrait the
            // other way round.
            bool wantTop = (dm->dmDuplex == DMDUP_VERTICAL) == land;
            if (dm->dmDuplex == DMDUP_VERTICAL || dm->dmDuplex == DMDUP_HORIZONTAL) {
                const bool isTop = p->DuplexBinding == 1;
                // For example, landscape with DMDUP_VERTICAL wants top binding, so a stored
                // binding of 0 or 2 becomes 1, while 1 stays.
                if (wantTop != isTop)
                    p->DuplexBinding = isTop ? 0 : 1;
            }
        } else {
            p->LayoutFlags &= ~NVLAYOUT_DUPLEX;
        }
    } else {
        dm->dmFields &= ~DM_DUPLEX;
        p->LayoutFlags &= ~NVLAYOUT_DUPLEX;
    }
    if (!(m->wModelFlags1 & 0x0040))
        p->LayoutFlags &= ~0x0002;
    if (!(m->wModelFlags1 & (0x0080 | 0x0010)))
        p->LayoutFlags &= ~0x0001;
    // A binding above 2 resets to the orientation's default: 1 for landscape, 0 for portrait.
    if (p->DuplexBinding > 2)
        p->DuplexBinding = land ? 1 : 0;
    // Binding margins outside the model's range become 0.
    if (p->BindingMarginX < m->sBindXMin || p->BindingMarginX > m->sBindXMax)
        p->BindingMarginX = 0;
    if (p->BindingMarginY < m->sBindYMin || p->BindingMarginY > m->sBindYMax)
        p->BindingMarginY = 0;
    if (p->DuplexBook > 1)
        p->DuplexBook = 0;
    if (p->UpsideDown > 1)
        p->UpsideDown = 0;

    // With N-up on and a kind from 1 to 3, kinds other than 3 force order 6 in landscape and turn
    // 6 into 4 in portrait. Kind 2 keeps its binding if it suits the orientation, and other kinds
    // take 2 or 1 outright.
    if ((p->LayoutFlags & NVLAYOUT_NUP) && p->NupKind >= 1 && p->NupKind <= 3) {
        if (p->NupKind != 3) {
            if (!land && p->NupOrder == 6)
                p->NupOrder = 4;
            else if (land && p->NupOrder != 6)
                p->NupOrder = 6;
        }
        if (p->NupKind != 2)
            p->NupBinding = land ? 2 : 1;
        else if (!land && p->NupBinding >= 2)
            p->NupBinding = 1;
        else if (land && p->NupBinding < 2)
            p->NupBinding = 2;
    } else {
        // Otherwise the N-up fields reset to kind 1, with the orientation's order and binding.
        p->NupKind = 1;
        p->NupOrder = land ? 6 : 4;
        p->NupBinding = land ? 2 : 1;
    }
}

void NVValidateDevMode(HMODULE module, const NVModelInfo* m, DEVMODEW* dm, const NVDeviceProperty* prop,
                       HANDLE printer, NVFormBase* fb, const void*) {
    // Without a model or a devmode, nothing is changed.
    if (!m || !dm)
        return;
    // Without a property nothing optional counts as installed.
    const NVDeviceProperty none = {};
    if (!prop)
        prop = &none;
    NVPrivate* p = NVPriv(dm);
    NVValidateSource(m, dm, prop);                                            // 1
    // TrueType text is always sent as bitmaps.
    dm->dmTTOption = DMTT_BITMAP;                                              // 2
    if (dm->dmOrientation != DMORIENT_PORTRAIT && dm->dmOrientation != DMORIENT_LANDSCAPE)
        dm->dmOrientation = DMORIENT_PORTRAIT;                                 // 3
    NVValidateResolution(m, dm);                                               // 4
    // Copies outside 1 to the model's maximum become 1; the output tray step may cap them again
    // later.
    if (dm->dmCopies <= 0 || dm->dmCopies > (int)m->wMaxCopies)
        dm->dmCopies = 1;                                                      // 5
    if (dm->dmScale > 200 || dm->dmScale < 50)
        dm->dmScale = 100;                                                     // 6
    // Option bits the model cannot honour are cleared, each tested against one model flag or
    // level.
    if (!(m->wModelFlags1 & 0x0004))                                           // 7
        p->OptionFlags &= ~0x0004;
    if (m->wGraphicsLevel2 < 3)
        p->OptionFlags &= ~0x0001;
    if (m->wGraphicsLevel == 0)
        p->OptionFlags &= ~(NVOPT_TGX | NVOPT_HISPEED);
    if (m->wOption80Level == 0)
        p->OptionFlags &= ~0x0080;
    if (p->CustomUnit > 1)                                                     // 8
        p->CustomUnit = 1;

    // 9: the user size within the model's limits, in the custom unit.
    auto conv = [&](DWORD dots, DWORD dpi) -> DWORD {
        if (!dpi)
            return 0;
        // Dots at dpi are converted to the custom unit, rounding to nearest; a dpi of 0 gives 0.
        // At 300 dpi, 2400 dots in unit 1 is (150 + 609600) / 300 = 2032 tenths of a millimetre,
        // and in unit 0 it is 800 hundredths of an inch.
        return p->CustomUnit == 1 ? (dpi / 2 + dots * 254) / dpi : (dots * 100 + dpi / 2) / dpi;
    };
    const DWORD minW = conv(m->wMinWidth, m->wResX), maxW = conv(m->wMaxWidth, m->wResX);
    const DWORD minL = conv(m->wMinLength, m->wResY), maxL = conv(m->wMaxLength, m->wResY);
    // The maximum is raised to the minimum when the model's limits are reversed, so clamp always
    // gets an ordered range.
    p->CustomWidth = (WORD)std::clamp<DWORD>(p->CustomWidth, minW, std::max(minW, maxW));
    p->CustomLength = (WORD)std::clamp<DWORD>(p->CustomLength, minL, std::max(minL, maxL));

    NVValidatePaper(module, m, dm, fb);                                        // 10
    NVValidateZoom(m, dm, fb);
    // Font substitution keeps only 0 or 2.
    if (p->FontSubs != 0 && p->FontSubs != 2)                                  // 11
        p->FontSubs = 0;
    // Halftone settings outside their ranges take screen 2 and density 3.
    if (p->HalftoneScreen < 1 || p->HalftoneScreen > 4)                        // 12
        p->HalftoneScreen = 2;
    if (p->HalftoneDensity < 1 || p->HalftoneDensity > 5)
        p->HalftoneDensity = 3;
    // Print flags are limited to the model's options, and bits 3 and 4 are always cleared.
    p->PrintFlags &= m->wPrintOptions;                                         // 13
    p->PrintFlags &= ~0x0018;
    // Offsets outside the model's ranges become 0.
    if (p->OffsetTop < m->sOffsetTopMin || p->OffsetTop > m->sOffsetTopMax)   // 14
        p->OffsetTop = 0;
    if (p->OffsetLeft < m->sOffsetLeftMin || p->OffsetLeft > m->sOffsetLeftMax)
        p->OffsetLeft = 0;
    NVValidatePaperKind(m, dm);                                                // 15
    NVValidateStampMark(m, dm);                                                // 16
    // The output tray step comes after step 5, so its copy cap has the last word on dmCopies.
    NVValidateOutputTray(m, dm, prop);
    // The duplex, binding and N-up checks run last and read the orientation fixed in step 3.
    NVLocValidateDevMode(m, dm, prop, printer, fb);
}
