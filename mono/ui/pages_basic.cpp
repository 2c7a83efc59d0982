// The Basic Settings page of the document sheet: paper, orientation,
// source, paper type, feed, resolution, output tray, offset stacking,
// copies and collate, each checked against the others as it changes; and
// the small pieces the Layout page shares with it.
#include <cstdio>
#include <cstring>
#include <string>
#include "pages500.h"

namespace {

// Control ids of the Basic Settings page.
enum : int {
    BS_PAPER = 10101, BS_PORTRAIT = 10103, BS_LANDSCAPE = 10104, BS_SOURCE = 10106, BS_TYPE_LABEL = 10107,
    BS_TYPE = 10108, BS_MANUAL = 10109, BS_CONTINUOUS = 10110, BS_RES_TRACK = 10112, BS_RES_COMBO = 10113,
    BS_MORE = 10114, BS_RES_LOW = 10115, BS_RES_HIGH = 10116, BS_TRAY_LABEL = 10117, BS_TRAY = 10118,
    BS_OFFSET = 10119, BS_COPIES = 10121, BS_COPIES_SPIN = 10122, BS_COLLATE = 10123,
};

// Pairs of control id and help topic, ended by 0, for NVDlgHelp500. Both orientation radios share
// one topic, as do both copies controls and both tray controls.
const DWORD kBasicHelp[] = {10101, 1101, 10103, 1102, 10104, 1102, 10106, 1103, 10107, 1104, 10108, 1104,
                            10109, 1105, 10110, 1106, 10112, 1107, 10113, 1107, 10114, 1108, 10117, 1109,
                            10118, 1109, 10119, 1110, 10121, 1111, 10122, 1111, 10123, 1112, 0};

// The page rewrites its own copies edit: the notes that brings are not the person's.
thread_local bool g_writingCopies = false;

// Callers rely on fnBasicPage having returned before any handler when the context has no devmode.
Devmode500& Dm(NVUiContext500* c) { return *c->devmode; }
NVPrivate500& Pv(NVUiContext500* c) { return c->devmode->priv; }


bool OffsetOn(NVUiContext500* c) { return Pv(c).pvOutputFlags & NV500_OUT_OFFSET_STACK; }
bool StapleOn(NVUiContext500* c) { return Pv(c).pvOutputFlags & NV500_OUT_STAPLE; }
bool DuplexOn(NVUiContext500* c) { return Pv(c).pvLayoutFlags & NV500_LAYOUT_DUPLEX; }
// True when NVFeatureCheck reports the numbered feature for the working devmode.
bool Kind(NVUiContext500* c, int kind) { return NVFeatureCheck(c, c->devmode, kind) != 0; }

// Resolution i of the model's list; 0 for a shift out of range.
WORD ResolutionAt(const NVModelInfo500* m, WORD i)
{
    // The resolution is miBaseResX shifted right by the list's word. For example, a base of 1200
    // with shift 1 gives 600, and with shift 2 gives 300. A shift of 16 or more gives 0, which
    // matches no resolution.
    const WORD shift = NVModelWord500(m, m->miResList, i);
    return shift < 16 ? WORD(m->miBaseResX >> shift) : 0;
}
int ResolutionIndex(const NVModelInfo500* m, WORD dpi)
{
    // Returns the first index whose resolution equals dpi, or -1 when none does.
    for (WORD i = 0; i < m->miResCount; ++i)
        if (ResolutionAt(m, i) == dpi)
            return i;
    return -1;
}
void SetResolutionWords(Devmode500& d, WORD dpi)
{
    // dmYResolution is left alone; OnPaperComboChange sets it itself after this call.
    d.priv.pvHtResolutionX = d.priv.pvHtResolutionY = dpi;
    d.priv.pvResolutionX = d.priv.pvResolutionY = SHORT(dpi);
    d.pub.dmPrintQuality = SHORT(dpi);
}

// ---- building the controls ------------------------------------------------------------------

void MakePaperCombo(HWND page, NVUiContext500* c)
{
    SendDlgItemMessageW(page, BS_PAPER, CB_RESETCONTENT, 0, 0);
    const NVPaperList500* l = c->paperList;
    for (WORD i = 0; l && i < l->count; ++i) {
        const NVPaperEntry500& e = l->entries[i];
        // A name holds up to 32 UTF-16 units and may fill them all without a NUL. The code copies
        // all 32 and cuts at the first NUL.
        std::u16string name((const char16_t*)e.name, 32);
        name.resize(std::char_traits<char16_t>::length(name.c_str()));
        // OnPaperComboChange strips this "..." again when it builds dmFormName.
        if (e.formIndex == NV500_USER_PAPER)
            name += u"...";
        NVComboAdd500(page, BS_PAPER, (LPCWSTR)name.c_str(), e.formIndex);
    }
    NVComboSelectData500(page, BS_PAPER, WORD(Dm(c).pub.dmPaperSize));
}

void InitOrientation(HWND page, NVUiContext500* c)
{
    NVDlgCheck500(page, BS_PORTRAIT, Dm(c).pub.dmOrientation == DMORIENT_PORTRAIT);
    NVDlgCheck500(page, BS_LANDSCAPE, Dm(c).pub.dmOrientation == DMORIENT_LANDSCAPE);
    // In job mode the rotate flag is cleared each time the orientation is shown.
    if (Pv(c).pvJobMode)
        Pv(c).pvLayoutFlags &= ~NV500_LAYOUT_ROTATE;
}

void MakeSourceCombo(HWND page, NVUiContext500* c)
{
    const NVModelInfo500* m = c->modelRecord;
    SendDlgItemMessageW(page, BS_SOURCE, CB_RESETCONTENT, 0, 0);
    WCHAR name[33];
    const NVUnitRow500* g = NVModelList500<NVUnitRow500>(m, m->miSourceGroups);
    // Rows hold every group's sources first, then at most 6 optional sources of the device
    // property; a null property adds none. The item data is the source id.
    for (WORD i = 0; i < m->miSourceGroupCount; ++i, g = NVNextUnitRow500(g)) {
        const NVSourceRow500* s = NVModelList500<NVSourceRow500>(m, g->list);
        for (WORD k = 0; k < g->count; ++k) {
            NVResString500(c, s[k].stringId, name, 33);
            NVComboAdd500(page, BS_SOURCE, name, s[k].sourceId);
        }
    }
    const DeviceProperty500* p = c->deviceProperty;
    for (WORD i = 0; p && i < p->dpOptSourceCount && i < 6; ++i) {
        NVResString500(c, NVSourceNameId(m, p->dpOptSourceIds[i]), name, 33);
        NVComboAdd500(page, BS_SOURCE, name, p->dpOptSourceIds[i]);
    }
    NVComboSelectData500(page, BS_SOURCE, WORD(Dm(c).pub.dmDefaultSource));
}

void MakePaperTypeCombo(HWND page, NVUiContext500* c)
{
    const NVModelInfo500* m = c->modelRecord;
    if (!(m->miFlags84 & NV500_F84_PAPER_TYPE)) {
        NVDlgDestroy500(page, BS_TYPE_LABEL);
        NVDlgDestroy500(page, BS_TYPE);
        return;
    }
    SendDlgItemMessageW(page, BS_TYPE, CB_RESETCONTENT, 0, 0);
    const NVMediaRow500* r = NVModelList500<NVMediaRow500>(m, m->miMediaList);
    WCHAR name[33];
    for (WORD i = 0; i < m->miMediaCount; ++i) {
        NVResString500(c, r[i].stringId, name, 33);
        NVComboAdd500(page, BS_TYPE, name, r[i].id);
    }
    NVComboSelectData500(page, BS_TYPE, Pv(c).pvMediaType);
    // The type controls are enabled only while the source is 263. OnSourceComboChange rebuilds
    // this combo after each accepted source change.
    const bool on = Dm(c).pub.dmDefaultSource == 263;
    NVDlgEnable500(page, BS_TYPE_LABEL, on);
    NVDlgEnable500(page, BS_TYPE, on);
}

void InitFeedChecks(HWND page, NVUiContext500* c)
{
    if (!(c->modelRecord->miFlags79 & NV500_F79_MANUAL_FEED)) {
        NVDlgDestroy500(page, BS_MANUAL);
        NVDlgDestroy500(page, BS_CONTINUOUS);
        return;
    }
    BYTE& f = Pv(c).pvOutputFlags;
    // Continuous feed never stays set without manual feed, here or in OnFeedClick.
    if (!(f & NV500_OUT_MANUAL))
        f &= BYTE(~NV500_OUT_CONTINUOUS);
    NVDlgCheck500(page, BS_MANUAL, f & NV500_OUT_MANUAL);
    NVDlgCheck500(page, BS_CONTINUOUS, f & NV500_OUT_CONTINUOUS);
    NVDlgEnable500(page, BS_CONTINUOUS, f & NV500_OUT_MANUAL);
}

void DestroyTrackbar(HWND page)
{
    for (int id : {BS_RES_TRACK, BS_RES_LOW, BS_RES_HIGH})
        NVDlgDestroy500(page, id);
}

// The trackbar's positions run against the model's list: the last entry
// (the lowest resolution) sits at the left. Models with the 1200 dpi
// setting have two positions, 1 and 2.
bool TwoPositions(const NVModelInfo500* m) { return m->miFlags80 & NV500_F80_1200DPI; }
int TrackPosition(const NVModelInfo500* m, int index)
{
    // The same formula maps both ways. With miResCount 3, index 0 sits at position 2 and index 2
    // at position 0. On a two-position model, index 0 is at position 2 and index 1 at position 1.
    return TwoPositions(m) ? 2 - index : m->miResCount - 1 - index;
}
int TrackIndex(const NVModelInfo500* m, int position)
{
    return TwoPositions(m) ? 2 - position : m->miResCount - 1 - position;
}

void SetupResTrackbar(HWND page, NVUiContext500* c)
{
    const NVModelInfo500* m = c->modelRecord;
    NVDlgDestroy500(page, BS_RES_COMBO);
    // A single resolution leaves neither control on the page.
    if (m->miResCount == 1) {
        DestroyTrackbar(page);
    } else if (GetDlgItem(page, BS_RES_TRACK)) {
        const int at = ResolutionIndex(m, Pv(c).pvHtResolutionX);
        if (TwoPositions(m)) {
            SendDlgItemMessageW(page, BS_RES_TRACK, TBM_SETRANGE, FALSE, MAKELONG(1, 2));
            const bool at1200 = Pv(c).pvHtResolutionX == 1200;
            for (int id : {BS_RES_TRACK, BS_RES_LOW, BS_RES_HIGH})
                NVDlgEnable500(page, id, !at1200);
            SendDlgItemMessageW(page, BS_RES_TRACK, TBM_SETPAGESIZE, 0, 1);
            SendDlgItemMessageW(page, BS_RES_TRACK, TBM_SETPOS, TRUE, at1200 ? 0 : TrackPosition(m, at < 0 ? 0 : at));
        } else {
            SendDlgItemMessageW(page, BS_RES_TRACK, TBM_SETRANGE, FALSE, MAKELONG(0, m->miResCount - 1));
            SendDlgItemMessageW(page, BS_RES_TRACK, TBM_SETPAGESIZE, 0, 1);
            SendDlgItemMessageW(page, BS_RES_TRACK, TBM_SETPOS, TRUE, at < 0 ? 0 : TrackPosition(m, at));
        }
    }
    NVPrivate500& p = Pv(c);
    // The resolution words and dmPrintQuality/dmYResolution are brought back in line with the
    // halftone words whenever they differ.
    if (p.pvResolutionX != SHORT(p.pvHtResolutionX) || p.pvResolutionY != SHORT(p.pvHtResolutionY)) {
        Dm(c).pub.dmPrintQuality = p.pvResolutionX = SHORT(p.pvHtResolutionX);
        Dm(c).pub.dmYResolution = p.pvResolutionY = SHORT(p.pvHtResolutionY);
    }
}

void MakeResolutionCombo(HWND page, NVUiContext500* c)
{
    const NVModelInfo500* m = c->modelRecord;
    DestroyTrackbar(page);
    if (m->miResCount == 1) {
        NVDlgDestroy500(page, BS_RES_COMBO);
        return;
    }
    if (!GetDlgItem(page, BS_RES_COMBO))
        return;
    SendDlgItemMessageW(page, BS_RES_COMBO, CB_RESETCONTENT, 0, 0);
    const NVPrivate500& p = Pv(c);
    // The enhanced row is chosen only with ZENTRIM set and both NO_TGX and NO_HALFTONE clear.
    const bool wantEnhanced =
        (p.pvImageFlags & NV500_IMG_ZENTRIM) && !(p.pvImageFlags & (NV500_IMG_NO_TGX | NV500_IMG_NO_HALFTONE));
    int select = -1;
    WCHAR name[33];
    for (WORD i = 0; i < m->miResCount; ++i) {
        const WORD shift = NVModelWord500(m, m->miResList, i);
        const bool match = ResolutionAt(m, i) == p.pvHtResolutionX;
        // Each entry marked 1 in the enhance list gets an enhanced row first, with data shift |
        // 0x10000, then its plain row. For example, base 1200, shifts 0 and 1, entry 0 enhanced,
        // 1200 dpi and enhanced wanted give rows 0-2 and select row 0.
        if (NVModelWord500(m, m->miResEnhanceList, i) == 1) {
            NVUiString500(c, NVResolutionNameId(shift, TRUE, m->miBaseResX), name, 33);
            const int row = NVComboAdd500(page, BS_RES_COMBO, name, shift | 0x10000);
            if (match && wantEnhanced)
                select = row;
        }
        NVUiString500(c, NVResolutionNameId(shift, FALSE, m->miBaseResX), name, 33);
        const int row = NVComboAdd500(page, BS_RES_COMBO, name, shift);
        if (match && select < 0)
            select = row;
    }
    // When no row matches, select stays -1 and the combo shows no selection.
    SendDlgItemMessageW(page, BS_RES_COMBO, CB_SETCURSEL, select, 0);
}

void InitResolution(HWND page, NVUiContext500* c)
{
    // Each builder destroys the other control, so after the first call the page keeps at most one
    // of them.
    if (c->modelRecord->miFlags84 & NV500_F84_RES_ENHANCED)
        MakeResolutionCombo(page, c);
    else
        SetupResTrackbar(page, c);
}

// The output trays: the model's standard trays, then the installed
// optional trays the model's output units offer.
bool OptionalTrayOffered(const NVModelInfo500* m, WORD tray)
{
    // True when any output unit row of the model lists the tray.
    const NVUnitRow500* r = NVModelList500<NVUnitRow500>(m, m->miOutUnits);
    for (WORD i = 0; i < m->miOutUnitCount; ++i, r = NVNextUnitRow500(r))
        for (WORD v = 0; v < r->count; ++v)
            if (NVUnitValues500(r)[v] == tray)
                return true;
    return false;
}
WORD TrayEntries(const NVModelInfo500* m)
{
    // Counts every value of the group rows and the unit rows. MakeOutputTrayCombo drops the tray
    // and offset controls when the total is below 2.
    WORD n = 0;
    for (WORD list : {m->miOutGroups, m->miOutUnits}) {
        const WORD count = list == m->miOutGroups ? m->miOutGroupCount : m->miOutUnitCount;
        const NVUnitRow500* r = NVModelList500<NVUnitRow500>(m, list);
        for (WORD i = 0; i < count; ++i, r = NVNextUnitRow500(r))
            n = WORD(n + r->count);
    }
    return n;
}
bool HasCollateMemory(NVUiContext500* c)
{
    const DeviceProperty500* p = c->deviceProperty;
    // Dereferences the device property unconditionally, so callers need one present.
    return p->dpMemory >= c->modelRecord->miCollateMemory || (p->dpOptionFlags & NV500_PROP_HARDDISK);
}

void AddTray(HWND page, NVUiContext500* c, WORD tray)
{
    const NVModelInfo500* m = c->modelRecord;
    WCHAR name[81] = {};
    // Naming order: tray 300 on a model with the flag and an installed mailbox unit uses UI string
    // 258. Otherwise trays 300-307 use the base plus offset, so 303 gives string 1163. A tray with
    // an empty name shows its number. Tray 302 also gets its user mailbox bin appended, as in "…
    // 3".
    if (tray == 300 && (m->miFlags79 & NV500_F79_TRAY300_NAME) &&
        NVFindInstalledMailboxUnit(m, c->deviceProperty))
        NVUiString500(c, 258, name, 81);
    else if (tray >= 300 && tray <= 307)
        NVUiString500(c, NV500_TRAY_NAME_BASE + (tray - 300), name, 81);
    std::u16string text = (const char16_t*)name;
    if (text.empty()) {
        const std::string n = std::to_string(tray);
        text.assign(n.begin(), n.end());
    }
    if (tray == 302) {
        const std::string bin = " " + std::to_string(NVUserMailboxBin500(c));
        text.append(bin.begin(), bin.end());
    }
    NVComboAdd500(page, BS_TRAY, (LPCWSTR)text.c_str(), tray);
}

void MakeOutputTrayCombo(HWND page, NVUiContext500* c)
{
    const NVModelInfo500* m = c->modelRecord;
    if (TrayEntries(m) < 2) {
        for (int id : {BS_TRAY_LABEL, BS_TRAY, BS_OFFSET})
            NVDlgDestroy500(page, id);
        return;
    }
    SendDlgItemMessageW(page, BS_TRAY, CB_RESETCONTENT, 0, 0);
    const NVUnitRow500* r = NVModelList500<NVUnitRow500>(m, m->miOutGroups);
    for (WORD i = 0; i < m->miOutGroupCount; ++i, r = NVNextUnitRow500(r))
        for (WORD v = 0; v < r->count; ++v)
            AddTray(page, c, NVUnitValues500(r)[v]);
    const DeviceProperty500* p = c->deviceProperty;
    // At most 10 installed trays are read. Each must be offered by a unit, and tray 304 also needs
    // collate memory.
    for (WORD i = 0; i < p->dpOutTrayCount && i < 10; ++i) {
        const WORD tray = p->dpOutTrayIds[i];
        if (!OptionalTrayOffered(m, tray) || (tray == 304 && !HasCollateMemory(c)))
            continue;
        AddTray(page, c, tray);
    }
    NVComboSelectData500(page, BS_TRAY, Pv(c).pvOutputBin);
}

// The first tray of the list (the face-down tray), selected.
void SelectFirstTray(HWND page, NVUiContext500* c)
{
    SendDlgItemMessageW(page, BS_TRAY, CB_SETCURSEL, 0, 0);
    const LPARAM data = NVComboData500(page, BS_TRAY, 0);
    // An empty combo returns CB_ERR, and 300 is used instead.
    Pv(c).pvOutputBin = data != CB_ERR ? WORD(data) : WORD(300);
}

void InitOffsetStackCheck(HWND page, NVUiContext500* c)
{
    const NVModelInfo500* m = c->modelRecord;
    if (!(m->miFlags79 & NV500_F79_OFFSET_STACK)) {
        NVDlgDestroy500(page, BS_OFFSET);
        return;
    }
    const WORD bin = Pv(c).pvOutputBin;
    bool allowed;
    // The allowed bins depend on the model. Unit-372 models need unit 372 installed and bin 300 or
    // 306. Tray-307 models allow only 307. Others allow 300 or 306. When not allowed, the check is
    // hidden and the flag cleared, so the flag never outlives a tray change.
    if (m->miFlags80 & NV500_F80_OFFSET_UNIT372)
        allowed = NVFindInstalledMailboxUnit(m, c->deviceProperty) == 372 && (bin == 300 || bin == 306);
    else if (NVHasOutputTray307(m))
        allowed = bin == 307;
    else
        allowed = bin == 300 || bin == 306;
    NVShowControl(page, BS_OFFSET, allowed);
    if (!allowed)
        Pv(c).pvOutputFlags &= BYTE(~NV500_OUT_OFFSET_STACK);
    NVDlgCheck500(page, BS_OFFSET, OffsetOn(c));
}

void InitCopiesEdit(HWND page, NVUiContext500* c)
{
    // Three digits are allowed, and the spin range is 1 to miMaxCopies (upper word, lower word).
    SendDlgItemMessageW(page, BS_COPIES, EM_LIMITTEXT, 3, 0);
    SendDlgItemMessageW(page, BS_COPIES_SPIN, UDM_SETBUDDY, (WPARAM)GetDlgItem(page, BS_COPIES), 0);
    SendDlgItemMessageW(page, BS_COPIES_SPIN, UDM_SETRANGE, 0, MAKELONG(c->modelRecord->miMaxCopies, 1));
    // The flag makes OnCommand ignore the EN_UPDATE that these two writes send.
    g_writingCopies = true;
    SendDlgItemMessageW(page, BS_COPIES_SPIN, UDM_SETPOS, 0, MAKELONG(Dm(c).pub.dmCopies, 0));
    SetDlgItemInt(page, BS_COPIES, UINT(Dm(c).pub.dmCopies), FALSE);
    g_writingCopies = false;
}

// Collate as the model keeps it: models whose collate follows the public
// field read dmCollate, the others the poster word's bit (the page keeps both).
bool Collated(NVUiContext500* c)
{
    // Reads only the place the model uses; SetCollate writes all of them.
    if (c->modelRecord->miFlags85 & NV500_F85_COLLATE_DM)
        return Dm(c).pub.dmCollate == DMCOLLATE_TRUE;
    return (Pv(c).pvPosterFlags & NV500_POSTER_COLLATE) != 0;
}
void SetCollate(NVUiContext500* c, bool on)
{
    NVPrivate500& p = Pv(c);
    if (on) {
        p.pvPosterFlags |= NV500_POSTER_COLLATE;
        p.pvLayoutFlags |= NV500_LAYOUT_COLLATE;
    } else {
        p.pvPosterFlags &= ~DWORD(NV500_POSTER_COLLATE);
        p.pvLayoutFlags &= ~NV500_LAYOUT_COLLATE;
    }
    // DM_COLLATE is added so the public field counts as set.
    Dm(c).pub.dmCollate = on ? DMCOLLATE_TRUE : DMCOLLATE_FALSE;
    Dm(c).pub.dmFields |= DM_COLLATE;
}

void InitCollateCheck(HWND page, NVUiContext500* c)
{
    NVPrivate500& p = Pv(c);
    // Without collate memory the poster bit is cleared and the check hidden, plus dmCollate on
    // dmCollate models. Trays 303 and 304 only hide the check and keep the setting.
    if (!HasCollateMemory(c)) {
        p.pvPosterFlags &= ~DWORD(NV500_POSTER_COLLATE);
        if (c->modelRecord->miFlags85 & NV500_F85_COLLATE_DM)
            Dm(c).pub.dmCollate = DMCOLLATE_FALSE;
        NVShowControl(page, BS_COLLATE, FALSE);
    } else if (p.pvOutputBin == 303 || p.pvOutputBin == 304) {
        NVShowControl(page, BS_COLLATE, FALSE);
    } else {
        NVShowControl(page, BS_COLLATE, TRUE);
    }
    NVDlgCheck500(page, BS_COLLATE, Collated(c));
}

void RebuildSource(HWND page, NVUiContext500* c)
{
    // The type combo comes second because its enabled state reads the source just rebuilt.
    MakeSourceCombo(page, c);
    MakePaperTypeCombo(page, c);
}

// ---- the transaction of the paper handler -------------------------------------------------

struct Transaction {
    NVUiContext500* c;
    Devmode500* dm = nullptr;
    NVPaperList500* list = nullptr;
    bool open = false;
    // open is false when the backup fails. Callers then return without changing anything.
    explicit Transaction(NVUiContext500* ctx) : c(ctx) { open = NVBackupWorkData(c, &dm, &list); }
    // The working copies as they are now: a dialog opened inside (the user
    // paper sizes) may have put a new paper list in the context's place.
    void end(bool commit)
    {
        // end runs once: the destructor's end(false) does nothing after an explicit end, and any
        // earlier return gets the uncommitted path.
        if (open)
            NVRestoreWorkData(c, c->devmode, c->paperList, commit);
        open = false;
    }
    ~Transaction() { end(false); }
};

// ---- handlers -------------------------------------------------------------------------------

void CheckPaperAtInit(HWND page, NVUiContext500* c)
{
    Transaction t(c);
    if (!t.open)
        return;
    NVPrivate500& p = Pv(c);
    // This check runs only without fit or zoom. An out-of-range paper opens the output-paper
    // dialog; any other paper becomes its own output paper.
    if (!(p.pvLayoutFlags & (NV500_LAYOUT_FIT | NV500_LAYOUT_ZOOM))) {
        const NVPaperEntry500* e = NVFindPaperEntry(c->paperList, WORD(Dm(c).pub.dmPaperSize));
        if (e && (e->flags & NV500_PAPER_OUT_OF_RANGE))
            NVOpenOutputPaperDialog(page, c, FALSE);
        else
            p.pvOutputPaper = Dm(c).pub.dmPaperSize;
    }
    t.end(true);
    // The combo is rebuilt after the commit because the dialog may have changed the paper list.
    MakePaperCombo(page, c);
}

// The multibin rule (feature 1) for a tray: 0 passes, else the question to ask.
UINT MultibinQuestion(WORD bin, bool userSize)
{
    // For a user size, 302, 304 and 305 ask 9031, 303 asks 9032, and the rest pass. For a standard
    // size, 300, 301, 306 and 307 pass, 303 asks 9032, and any other tray asks 9031.
    if (userSize)
        return bin == 302 || bin == 304 || bin == 305 ? 9031 : bin == 303 ? 9032 : 0;
    if (bin == 300 || bin == 301 || bin == 306 || bin == 307)
        return 0;
    return bin == 303 ? 9032 : 9031;
}

// Asks about the tray for the paper just chosen; false when the person keeps the tray.
bool TrayFitsPaper(HWND page, NVUiContext500* c, bool userSize)
{
    const WORD bin = Pv(c).pvOutputBin;
    UINT q = Kind(c, 1) ? MultibinQuestion(bin, userSize) : 0;
    // With feature 10, tray 306 is questioned even when the multibin rule passed.
    if (!q && Kind(c, 10) && bin == 306)
        q = 9031;
    if (q) {
        if (!NVDlgAsk500(page, c, 9000, q))
            return false;
        SelectFirstTray(page, c);
        InitOffsetStackCheck(page, c);
    }
    // With feature 4, offset stacking is removed with a notice and no choice.
    if (Kind(c, 4) && OffsetOn(c)) {
        NVDlgTell500(page, c, 9000, 9040);
        Pv(c).pvOutputFlags &= BYTE(~NV500_OUT_OFFSET_STACK);
        InitOffsetStackCheck(page, c);
    }
    return true;
}


void RewriteUserEntry(NVUiContext500* c)
{
    const NVPrivate500& p = Pv(c);
    NVPaperList500* l = c->paperList;
    // Rewrites only a list whose last entry is the user size.
    if (!l || !l->count || l->entries[l->count - 1].formIndex != NV500_USER_PAPER)
        return;
    NVPaperEntry500& e = l->entries[l->count - 1];
    // Custom unit 1 keeps the size as stored; other units pass through NVConvertMmInch(…, 0).
    const bool mm = p.pvCustomUnit == 1;
    e.width = mm ? p.pvCustomWidth : NVConvertMmInch(p.pvCustomWidth, 0);
    e.length = mm ? p.pvCustomLength : NVConvertMmInch(p.pvCustomLength, 0);
    // Margins are 50 on each side, so a width of 2100 gives right 2050. The unit flags are
    // replaced by the single one matching the unit.
    e.left = e.top = 50;
    e.right = e.width - 50;
    e.bottom = e.length - 50;
    e.flags = WORD((e.flags & ~(NV500_PAPER_UNIT_MM | NV500_PAPER_UNIT_INCH)) |
                   (mm ? NV500_PAPER_UNIT_MM : NV500_PAPER_UNIT_INCH));
}

void RedrawPictures(HWND page)
{
    NVRedrawPicture500(page, 10000);
    NVRedrawPicture500(page, 10001);
}

BOOL OnPaperComboChange(HWND page, NVUiContext500* c)
{
    Transaction t(c);
    if (!t.open)
        return FALSE;
    // Every abandon ends uncommitted, rebuilds the combo to show the kept paper and still reports
    // the command handled.
    auto abandon = [&] {
        t.end(false);
        MakePaperCombo(page, c);
        return TRUE;
    };
    DEVMODEW& d = Dm(c).pub;
    NVPrivate500& p = Pv(c);
    const SHORT saved = d.dmPaperSize;
    int row = NVComboCur500(page, BS_PAPER);
    const int last = (int)SendDlgItemMessageW(page, BS_PAPER, CB_GETCOUNT, 0, 0) - 1;
    if (row < 0)
        return abandon();
    // The last row is taken as the user-defined size. The size is set to its data first so the
    // tray, duplex and staple checks judge the user size.
    if (row == last) {
        d.dmPaperSize = SHORT(NVComboData500(page, BS_PAPER, row));
        if (!TrayFitsPaper(page, c, true))
            return abandon();
        if (Kind(c, 7) && DuplexOn(c)) {
            if (!NVDlgAsk500(page, c, 9500, 9504)) {
                d.dmPaperSize = saved;
                return abandon();
            }
            NVDuplexOff500(c->devmode);
            c->pageStaleFlags |= 0x0002;
            MakePaperCombo(page, c);
        }
        if (StapleOn(c) && Kind(c, 10)) {
            if (!NVDlgAsk500(page, c, 9000, 9048)) {
                d.dmPaperSize = saved;
                // Refusing here commits, unlike the other refusals. A tray already changed by
                // TrayFitsPaper stays, while the paper goes back to the saved one.
                t.end(true);
                MakePaperCombo(page, c);
                return TRUE;
            }
            p.pvOutputFlags &= BYTE(~NV500_OUT_STAPLE);
            c->pageStaleFlags |= 0x0002;
            MakePaperCombo(page, c);
        }
        // The size goes back to the old paper before the dialog, which sets it itself when the
        // person picks the user size.
        d.dmPaperSize = saved;
        // The dialog answers the same either way: what it changed tells.
        const WORD unit = p.pvCustomUnit, width = p.pvCustomWidth, length = p.pvCustomLength;
        NVOpenUserPaperDialog(page, c);
        if (d.dmPaperSize == NV500_USER_PAPER &&
            (unit != p.pvCustomUnit || width != p.pvCustomWidth || length != p.pvCustomLength))
            RewriteUserEntry(c);
        MakePaperCombo(page, c);
        // The row is read again because the rebuilt list can differ from the one the person picked
        // in.
        row = NVComboCur500(page, BS_PAPER);
        if (row < 0)
            return abandon();
    }
    d.dmPaperSize = SHORT(NVComboData500(page, BS_PAPER, row));
    // The last row's tray was checked above with userSize true.
    if (row != last && !TrayFitsPaper(page, c, false))
        return abandon();
    if (StapleOn(c) && Kind(c, 10)) {
        if (!NVDlgAsk500(page, c, 9000, 9048))
            return abandon();
        p.pvOutputFlags &= BYTE(~NV500_OUT_STAPLE);
        c->pageStaleFlags |= 0x0002;
        MakePaperCombo(page, c);
        NVComboSelectData500(page, BS_PAPER, WORD(d.dmPaperSize));
    }
    // A staple conflict the person accepts turns the finisher mode off.
    if (NVCheckStapleConflict(page, c, c->devmode)) {
        if (!NVDlgAsk500(page, c, 9000, 9049))
            return abandon();
        p.pvFinisherMode = 0;
        c->pageStaleFlags |= 0x0002;
    }
    // The form name: the entry's text, without the "..." of the user-defined size.
    WCHAR text[40] = {};
    SendDlgItemMessageW(page, BS_PAPER, CB_GETLBTEXT, NVComboCur500(page, BS_PAPER), (LPARAM)text);
    std::u16string form = (const char16_t*)text;
    // Example: a 12-unit user entry "xxxxxxxxx..." gives the 9-unit form name.
    if (d.dmPaperSize == NV500_USER_PAPER && form.size() >= 3)
        form.resize(form.size() - 3);
    std::memset(d.dmFormName, 0, sizeof d.dmFormName);
    // At most 31 units are copied after zeroing, so the 32-unit field always ends in a NUL.
    std::memcpy(d.dmFormName, form.data(), 2 * std::min<size_t>(form.size(), 31));
    if (!(p.pvLayoutFlags & NV500_LAYOUT_FIT)) {
        const NVPaperEntry500* e = NVFindPaperEntry(c->paperList, WORD(d.dmPaperSize));
        if (e && (e->flags & NV500_PAPER_OUT_OF_RANGE)) {
            NVOpenOutputPaperDialog(page, c, TRUE);
        } else {
            const WORD form = WORD(d.dmPaperSize);
            // User sizes carry their width and length in the public fields; standard forms clear
            // those fields.
            if (e && (form == NV500_USER_PAPER || form >= NV500_USER_PAPER_BASE)) {
                d.dmFields |= DM_PAPERLENGTH | DM_PAPERWIDTH;
                d.dmPaperWidth = SHORT(e->width);
                d.dmPaperLength = SHORT(e->length);
            } else {
                d.dmFields &= ~DWORD(DM_PAPERLENGTH | DM_PAPERWIDTH);
            }
            p.pvOutputPaper = d.dmPaperSize;
        }
        MakePaperCombo(page, c);
    }
    if (!(p.pvLayoutFlags & NV500_LAYOUT_ZOOM))
        NVRecalcZoom500(c);
    DWORD flags = 0;
    bool yes = true;
    // The long-paper question comes first, and duplex is asked only after a yes. Any no abandons
    // the whole change.
    if (NVCheckSettingConflicts(c, c->devmode, &flags)) {
        if (flags & NV500_CONFLICT_LONG_PAPER)
            yes = NVDlgAsk500(page, c, 9500, 9502);
        if (yes && (flags & NV500_CONFLICT_DUPLEX))
            yes = NVDlgAsk500(page, c, 9500, 9504);
    }
    if (!yes)
        return abandon();
    // Committed first; the follow-up fixes below then change the committed devmode directly.
    t.end(true);
    if (flags & NV500_CONFLICT_LONG_PAPER) {
        // Long paper forces 300 dpi on both axes, source 3 and the first media type, and the
        // resolution control and source controls are rebuilt to show them.
        SetResolutionWords(Dm(c), 300);
        Dm(c).pub.dmYResolution = 300;
        InitResolution(page, c);
        Dm(c).pub.dmDefaultSource = 3;
        if (Dm(c).pub.dmDefaultSource != 263 && c->modelRecord->miMediaCount)
            Pv(c).pvMediaType = NVModelList500<NVMediaRow500>(c->modelRecord, c->modelRecord->miMediaList)->id;
        RebuildSource(page, c);
    }
    if (flags & NV500_CONFLICT_DUPLEX)
        NVDuplexOff500(c->devmode);
    c->pageStaleFlags |= 0x0002;
    RedrawPictures(page);
    return TRUE;
}

void OnOrientationRadioClick(HWND page, NVUiContext500* c, int id)
{
    DEVMODEW& d = Dm(c).pub;
    NVPrivate500& p = Pv(c);
    const SHORT old = d.dmOrientation;
    if (id == BS_PORTRAIT) {
        d.dmOrientation = DMORIENT_PORTRAIT;
        // Portrait turns order 6 into 4, and landscape turns any order from 4 up into 6.
        if (p.pvNupOrder == 6)
            p.pvNupOrder = 4;
    } else {
        d.dmOrientation = DMORIENT_LANDSCAPE;
        if (p.pvNupOrder >= 4)
            p.pvNupOrder = 6;
    }
    if (NVCheckStapleConflict(page, c, c->devmode)) {
        if (NVDlgAsk500(page, c, 9000, 9049)) {
            p.pvFinisherMode = 0;
            c->pageStaleFlags |= 0x0002;
        } else {
            // On a refusal only the orientation is restored; the adjusted order stays.
            d.dmOrientation = old;
        }
    }
    InitOrientation(page, c);
    // For two-page duplex N-up, portrait keeps bindings 0 and 1 and turns others into 1. Landscape
    // keeps 2 and 3 and turns others into 3. The side follows, so 3 gives 1 (top).
    if ((p.pvLayoutFlags & NV500_LAYOUT_NUP) && DuplexOn(c) && p.pvNupCode == 2) {
        if (d.dmOrientation == DMORIENT_PORTRAIT && p.pvNupBinding > 1)
            p.pvNupBinding = 1;
        else if (d.dmOrientation == DMORIENT_LANDSCAPE && p.pvNupBinding != 2 && p.pvNupBinding != 3)
            p.pvNupBinding = 3;
        p.pvBindingSide = NVBindingOfNup500(p.pvNupBinding);
    }
    c->pageStaleFlags |= 0x0002;
    NVRedrawPicture500(page, 10000);
}

void OnSourceComboChange(HWND page, NVUiContext500* c)
{
    const int row = NVComboCur500(page, BS_SOURCE);
    if (row < 0)
        return;
    const SHORT old = Dm(c).pub.dmDefaultSource;
    Dm(c).pub.dmDefaultSource = SHORT(NVComboData500(page, BS_SOURCE, row));
    DWORD flags = 0;
    // A conflicting source is refused and the old one reselected. An accepted one rebuilds the
    // type combo, whose enabled state follows the source.
    if (NVCheckSettingConflicts(c, c->devmode, &flags)) {
        NVDlgMessage500(page, c, 9500, 9503, MB_OK | MB_ICONEXCLAMATION);
        Dm(c).pub.dmDefaultSource = old;
        MakeSourceCombo(page, c);
    } else {
        MakePaperTypeCombo(page, c);
    }
    NVRedrawPicture500(page, 10001);
}

void OnPaperTypeComboChange(HWND page, NVUiContext500* c)
{
    const int row = NVComboCur500(page, BS_TYPE);
    if (row < 0)
        return;
    NVPrivate500& p = Pv(c);
    p.pvMediaType = WORD(NVComboData500(page, BS_TYPE, row));
    // With feature 2, trays other than 300, 301 and 306 give way to the first tray, and duplex is
    // turned off.
    if (Kind(c, 2)) {
        if (p.pvOutputBin != 300 && p.pvOutputBin != 301 && p.pvOutputBin != 306) {
            NVDlgTell500(page, c, 9000, 9037);
            SelectFirstTray(page, c);
            InitOffsetStackCheck(page, c);
            InitCollateCheck(page, c);
        }
        if (DuplexOn(c)) {
            NVDlgTell500(page, c, 9000, 9038);
            NVDuplexOff500(c->devmode);
            c->pageStaleFlags |= 0x0002;
            NVRedrawPicture500(page, 10000);
        }
    }
    if (OffsetOn(c) && Kind(c, 5)) {
        NVDlgTell500(page, c, 9000, 9039);
        p.pvOutputFlags &= BYTE(~NV500_OUT_OFFSET_STACK);
        InitOffsetStackCheck(page, c);
    }
    MakePaperTypeCombo(page, c);
}

void OnFeedClick(HWND page, NVUiContext500* c, int id)
{
    BYTE& f = Pv(c).pvOutputFlags;
    if (id == BS_MANUAL) {
        // Turning manual feed off also drops continuous feed.
        f ^= NV500_OUT_MANUAL;
        if (!(f & NV500_OUT_MANUAL))
            f &= BYTE(~NV500_OUT_CONTINUOUS);
    } else {
        f ^= NV500_OUT_CONTINUOUS;
    }
    InitFeedChecks(page, c);
}

void OnResTrackbarScroll(HWND page, NVUiContext500* c)
{
    const NVModelInfo500* m = c->modelRecord;
    const int pos = (int)SendDlgItemMessageW(page, BS_RES_TRACK, TBM_GETPOS, 0, 0);
    const int i = TrackIndex(m, pos);
    // A position whose index falls outside the model's list is ignored.
    if (i < 0 || i >= m->miResCount)
        return;
    SetResolutionWords(Dm(c), ResolutionAt(m, WORD(i)));
    DWORD flags = 0;
    if (NVCheckSettingConflicts(c, c->devmode, &flags)) {
        NVDlgMessage500(page, c, 9500, 9503, MB_OK | MB_ICONEXCLAMATION);
        const NVPrivate500& p = Pv(c);
        // On a conflict, 300 dpi is forced unless every word already holds 300, and the trackbar
        // is reset to it.
        if (!(p.pvHtResolutionX == 300 && p.pvHtResolutionY == 300 && p.pvResolutionX == 300 &&
              p.pvResolutionY == 300 && Dm(c).pub.dmPrintQuality == 300)) {
            SetResolutionWords(Dm(c), 300);
            SetupResTrackbar(page, c);
        }
    }
    NVRedrawPicture500(page, 10001);
}

void OnResComboSel(HWND page, NVUiContext500* c)
{
    const int row = NVComboCur500(page, BS_RES_COMBO);
    if (row < 0)
        return;
    const DWORD data = DWORD(NVComboData500(page, BS_RES_COMBO, row));
    NVPrivate500& p = Pv(c);
    // An enhanced row clears NO_TGX and NO_HALFTONE. A plain row sets NO_TGX and clears
    // NO_HALFTONE.
    if (data & 0x10000)
        p.pvImageFlags &= ~(NV500_IMG_NO_TGX | NV500_IMG_NO_HALFTONE);
    else
        p.pvImageFlags = WORD((p.pvImageFlags | NV500_IMG_NO_TGX) & ~NV500_IMG_NO_HALFTONE);
    const WORD old = p.pvHtResolutionX;
    // The low five bits are the shift: data 1 on a 1200 base gives 600.
    const WORD dpi = WORD(c->modelRecord->miBaseResX >> (data & 31));
    p.pvHtResolutionX = p.pvHtResolutionY = dpi;
    p.pvResolutionX = p.pvResolutionY = SHORT(dpi);
    // Only moves onto or off 1200 dpi change the halftone word: onto 1200 sets 1, off it sets 2.
    if ((old == 600 || old == 300) && dpi == 1200)
        p.pvHalftone = 1;
    else if (old == 1200 && (dpi == 600 || dpi == 300))
        p.pvHalftone = 2;
    NVRedrawPicture500(page, 10001);
}

void OnMoreSettingsPushed(HWND page, NVUiContext500* c)
{
    NVOpenMoreSettingsDialog(page, c);
    // The dialog can change the resolution or image flags, so the control is rebuilt.
    InitResolution(page, c);
    NVRedrawPicture500(page, 10001);
}

void ShowCopies(HWND page, NVUiContext500* c)
{
    g_writingCopies = true;
    SetDlgItemInt(page, BS_COPIES, UINT(Dm(c).pub.dmCopies), FALSE);
    SendDlgItemMessageW(page, BS_COPIES_SPIN, UDM_SETPOS, 0, MAKELONG(Dm(c).pub.dmCopies, 0));
    g_writingCopies = false;
}

void OnOutTrayComboSel(HWND page, NVUiContext500* c)
{
    const int row = NVComboCur500(page, BS_TRAY);
    if (row < 0)
        return;
    NVPrivate500& p = Pv(c);
    const WORD saved = p.pvOutputBin;
    const WORD bin = WORD(NVComboData500(page, BS_TRAY, row));
    p.pvOutputBin = bin;
    auto back = [&](WORD tray) {
        p.pvOutputBin = tray;
        NVComboSelectData500(page, BS_TRAY, tray);
        InitOffsetStackCheck(page, c);
    };
    // Any tray but 306 drops stapling, with a message.
    if (bin != 306 && StapleOn(c)) {
        NVDlgMessage500(page, c, 9500, 9510, MB_OK | MB_ICONEXCLAMATION);
        p.pvOutputFlags &= BYTE(~NV500_OUT_STAPLE);
        c->pageStaleFlags |= 0x0002;
        NVRedrawPicture500(page, 10000);
    }
    // Features 3 and 2 allow only 300, 301 and 306. Any other tray is replaced by the first tray,
    // and the method returns before the mailbox and offset checks.
    if (bin != 300 && bin != 301 && bin != 306 && (Kind(c, 3) || Kind(c, 2))) {
        NVDlgTell500(page, c, 9000, 9033);
        SelectFirstTray(page, c);
        InitOffsetStackCheck(page, c);
        InitCollateCheck(page, c);
        return;
    }
    // The multibin rule refuses trays outside 300, 301, 306 and 307, and feature 10 refuses 306.
    // Both put the previous tray back.
    if (bin != 300 && bin != 301 && bin != 306 && bin != 307 && Kind(c, 1)) {
        NVDlgTell500(page, c, 9000, 9027);
        back(saved);
    } else if (bin == 306 && Kind(c, 10)) {
        NVDlgTell500(page, c, 9000, 9027);
        back(saved);
    }
    if (p.pvOutputBin == 303) {
        const WORD limit = NVGetMailboxRange(c->modelRecord, c->deviceProperty, 1);
        // Copies above tray 303's limit are clamped. Limits of 5 or 10 ask first, and a no takes
        // the first tray instead; other limits clamp without asking. Example: limit 5, 8 copies,
        // yes gives 5.
        if (Dm(c).pub.dmCopies > SHORT(limit)) {
            const UINT q = limit == 5 ? 9042 : limit == 10 ? 9024 : 0;
            if (!q || NVDlgAsk500(page, c, 9000, q)) {
                Dm(c).pub.dmCopies = SHORT(limit);
                ShowCopies(page, c);
            } else {
                SelectFirstTray(page, c);
            }
        }
    }
    const WORD now = p.pvOutputBin;
    // Offset stacking survives only on trays 300, 306 and 307.
    if (now != 300 && now != 306 && now != 307 && OffsetOn(c)) {
        NVDlgTell500(page, c, 9000, 9029);
        p.pvOutputFlags &= BYTE(~NV500_OUT_OFFSET_STACK);
        NVDlgCheck500(page, BS_OFFSET, FALSE);
    }
    InitOffsetStackCheck(page, c);
    InitCollateCheck(page, c);
}

void OnOffsetStackCheckClick(HWND page, NVUiContext500* c)
{
    BYTE& f = Pv(c).pvOutputFlags;
    if (f & NV500_OUT_OFFSET_STACK) {
        f &= BYTE(~NV500_OUT_OFFSET_STACK);
    } else {
        f |= NV500_OUT_OFFSET_STACK;
        // With feature 5 or 4, turning the option on shows 9035 for feature 5, otherwise 9036, and
        // undoes it.
        if (Kind(c, 5) || Kind(c, 4)) {
            NVDlgTell500(page, c, 9000, Kind(c, 5) ? 9035 : 9036);
            f &= BYTE(~NV500_OUT_OFFSET_STACK);
            InitOffsetStackCheck(page, c);
        }
    }
    NVDlgCheck500(page, BS_OFFSET, (f & NV500_OUT_OFFSET_STACK) != 0);
}

// The copies edit as a number; false for text that is none.
bool CopiesText(HWND page, long* n)
{
    char text[16] = {};
    GetDlgItemTextA(page, BS_COPIES, text, sizeof text);
    if (!text[0])
        return false;
    char* end = nullptr;
    *n = std::strtol(text, &end, 10);
    return end && !*end;
}

void OnCopiesEditChange(HWND page, NVUiContext500* c, int code)
{
    const SHORT max = c->modelRecord->miMaxCopies;
    long n = 0;
    if (code == EN_UPDATE) {
        bool number = CopiesText(page, &n);
        // For tray 303, typing the limit plus one or more asks whether to move: 9041 for limit 5,
        // 9023 for 10. Yes takes the first tray and keeps the typed number. No, or a limit with no
        // question, puts the stored copies back.
        if (number && Pv(c).pvOutputBin == 303) {
            const WORD limit = NVGetMailboxRange(c->modelRecord, c->deviceProperty, 1);
            if (n >= long(limit) + 1) {
                const UINT q = limit == 5 ? 9041 : limit == 10 ? 9023 : 0;
                if (q && NVDlgAsk500(page, c, 9000, q)) {
                    SelectFirstTray(page, c);
                    InitOffsetStackCheck(page, c);
                    InitCollateCheck(page, c);
                } else {
                    ShowCopies(page, c);
                    number = CopiesText(page, &n);
                }
            }
        }
        // A number outside 1 to miMaxCopies stays in the edit but is not stored.
        if (number && n >= 1 && n <= max)
            Dm(c).pub.dmCopies = SHORT(n);
    } else if (code == EN_KILLFOCUS) {
        // On leaving, text that is not a number or is out of range resets the copies to 1.
        if (!CopiesText(page, &n) || n < 1 || n > max) {
            Dm(c).pub.dmCopies = 1;
            ShowCopies(page, c);
        }
    }
    NVRedrawPicture500(page, 10000);
}

// The choice goes into both places a model may read it from: a model whose
// collate follows dmCollate would otherwise print the copies uncollated.
void OnCollateClick(HWND page, NVUiContext500* c)
{
    // The new value is the opposite of what the model reads.
    SetCollate(c, !Collated(c));
    NVDlgCheck500(page, BS_COLLATE, Collated(c));
    NVRedrawPicture500(page, 10000);
}

void OnBasicSetActive(HWND page, NVUiContext500* c)
{
    // Bit 0x0001 of pageStaleFlags makes the page rebuild its controls from the devmode. The
    // source combo and feed checks are not part of this rebuild.
    if (c->pageStaleFlags & 0x0001) {
        c->pageStaleFlags &= ~0x0001;
        MakePaperCombo(page, c);
        InitOrientation(page, c);
        MakePaperTypeCombo(page, c);
        MakeOutputTrayCombo(page, c);
        InitOffsetStackCheck(page, c);
        InitResolution(page, c);
        InitCollateCheck(page, c);
        ShowCopies(page, c);
    }
    // 0 lets the page become active.
    SetWindowLongPtrW(page, DWLP_MSGRESULT, 0);
}

void OnBasicApply(HWND page, NVUiContext500* c)
{
    // The mailbox flag reaches the printer only on models with mailbox units, but it always goes
    // into pvMailboxBits.
    if (c->modelRecord->miMailboxUnitCount)
        NVSetMailboxFlag(c->printer, c->mailboxFlag);
    NVPrivate500& p = Pv(c);
    p.pvMailboxBits = c->mailboxFlag;
    if (p.pvJobMode && !c->formConfirmed) {
        // The form module confirms the form-overlay job; until it does the page stays.
        if (!NVConfirmFormJob500(page, c)) {
            // Keeps the sheet on this page and skips NVPageApplied500, so the Apply is not
            // reported.
            SetWindowLongPtrW(page, DWLP_MSGRESULT, PSNRET_INVALID_NOCHANGEPAGE);
            return;
        }
        NVClearImagePageOptions(c->devmode);
        Dm(c).pub.dmPrintQuality = p.pvResolutionX = SHORT(p.pvHtResolutionX);
        Dm(c).pub.dmYResolution = p.pvResolutionY = SHORT(p.pvHtResolutionY);
    }
    // Sets the bit that InitBasicPage cleared.
    c->documentSheetKind |= 0x01;
    NVPageApplied500(page, c, c->pageBasic);
}

void InitBasicPage(HWND page, NVUiContext500* c)
{
    MakePaperCombo(page, c);
    // The paper combo is built before the check, which rebuilds it again after its possible
    // dialog.
    CheckPaperAtInit(page, c);
    InitOrientation(page, c);
    MakeSourceCombo(page, c);
    MakePaperTypeCombo(page, c);
    InitFeedChecks(page, c);
    InitResolution(page, c);
    // The tray combo precedes the offset and collate checks, which read pvOutputBin; the source
    // precedes the type combo.
    MakeOutputTrayCombo(page, c);
    InitOffsetStackCheck(page, c);
    InitCopiesEdit(page, c);
    InitCollateCheck(page, c);
    NVCreateImageLists(c);
    NVStartPagePictures500(page);
    c->documentSheetKind &= ~0x01u;
    // Cleared so the first PSN_SETACTIVE does not rebuild what was just built.
    c->pageStaleFlags &= ~0x0001;
    NVDlgStart500(page, c, 4);
}

BOOL OnCommand(HWND page, NVUiContext500* c, int id, int code)
{
    // Every id of the page answers TRUE whatever the notification, except the paper combo, whose
    // handler gives the answer. Unknown ids give FALSE.
    const bool click = code == BN_CLICKED, pick = code == CBN_SELCHANGE;
    switch (id) {
    case NV500_PAGE_VERSION:
        if (click)
            NVShowVersionDialog(page, c);
        return TRUE;
    case BS_PAPER:
        if (pick)
            return OnPaperComboChange(page, c);
        return TRUE;
    case BS_PORTRAIT:
    case BS_LANDSCAPE:
        if (click)
            OnOrientationRadioClick(page, c, id);
        return TRUE;
    case BS_SOURCE:
        if (pick)
            OnSourceComboChange(page, c);
        return TRUE;
    case BS_TYPE:
        if (pick)
            OnPaperTypeComboChange(page, c);
        return TRUE;
    case BS_MANUAL:
    case BS_CONTINUOUS:
        if (click)
            OnFeedClick(page, c, id);
        return TRUE;
    case BS_RES_COMBO:
        if (pick)
            OnResComboSel(page, c);
        return TRUE;
    case BS_MORE:
        if (click)
            OnMoreSettingsPushed(page, c);
        return TRUE;
    case BS_TRAY:
        if (pick)
            OnOutTrayComboSel(page, c);
        return TRUE;
    case BS_OFFSET:
        if (click)
            OnOffsetStackCheckClick(page, c);
        return TRUE;
    case BS_COPIES:
        // Copies notes arrive only when the page is not writing the edit itself.
        if ((code == EN_UPDATE || code == EN_KILLFOCUS) && !g_writingCopies)
            OnCopiesEditChange(page, c, code);
        return TRUE;
    case BS_COLLATE:
        if (click)
            OnCollateClick(page, c);
        return TRUE;
    }
    return FALSE;
}

} // namespace

// ---- shared with the Layout page -------------------------------------------------------------

void NVRedrawPicture500(HWND page, int id)
{
    SendDlgItemMessageW(page, id, LB_SETCURSEL, 0, 0);
    InvalidateRect(GetDlgItem(page, id), nullptr, FALSE);
}

void NVRecalcZoom500(NVUiContext500* c)
{
    // The work is done by NVRecalcZoomOf on the context's paper list and devmode.
    NVRecalcZoomOf(c->paperList, c->devmode);
}

WORD NVBindingOfNup500(WORD nupBinding)
{
    // 0 maps to 2 (right), 1 maps to 0 (left), and any other value maps to 1 (top).
    return nupBinding == 0 ? 2 : nupBinding == 1 ? 0 : 1;
}

WORD NVUserMailboxBin500(const NVUiContext500* c)
{
    // Bin n is bit n - 1 of the user's bins, as the job lines print it.
    for (WORD bit = 0; bit < 32; ++bit)
        if (c->mailboxFlag & (1u << bit))
            return WORD(bit + 1);
    const WORD first = NVGetMailboxRange(c->modelRecord, c->deviceProperty, 0);
    // With no bit set, the mailbox range's first bin is used, or 1 when that is 0.
    return first ? first : 1;
}

INT_PTR CALLBACK fnBasicPage(HWND page, UINT msg, WPARAM wParam, LPARAM lParam)
{
    NVUiContext500* c = NVPageContext500(page, msg, lParam);
    // Messages before WM_INITDIALOG, or for a context without a devmode, go unhandled.
    if (!c || !c->devmode)
        return FALSE;
    switch (msg) {
    case WM_INITDIALOG: InitBasicPage(page, c); return TRUE;
    case WM_COMMAND: return OnCommand(page, c, LOWORD(wParam), HIWORD(wParam));
    case WM_HSCROLL:
    case WM_VSCROLL:
        // The end-of-track and thumb-position notes are left out; the other scroll notes apply the
        // trackbar's position.
        if ((HWND)lParam == GetDlgItem(page, BS_RES_TRACK) && LOWORD(wParam) != TB_ENDTRACK &&
            LOWORD(wParam) != TB_THUMBPOSITION)
            OnResTrackbarScroll(page, c);
        return TRUE;
    case WM_DRAWITEM: return NVDrawPageItem500(page, c, (const DRAWITEMSTRUCT*)lParam);
    case WM_MEASUREITEM: return NVMeasurePageItem500(page, (MEASUREITEMSTRUCT*)lParam);
    case WM_NOTIFY: {
        const NMHDR* n = (const NMHDR*)lParam;
        BOOL answer;
        // Shared notifications go first, with help topic 1100.
        if (NVPageCommonNotify500(page, c, n, 1100, &answer))
            return answer;
        switch (n->code) {
        case PSN_SETACTIVE: OnBasicSetActive(page, c); return TRUE;
        case PSN_APPLY:
            // Help is closed before the apply, which may keep the page.
            NVQuitHelp(page, c);
            OnBasicApply(page, c);
            return TRUE;
        }
        return FALSE;
    }
    case WM_HELP:
    case WM_CONTEXTMENU: return NVDlgHelp500(page, c, msg, wParam, lParam, kBasicHelp);
    case WM_DESTROY: NVToolTipDestroy(0xFFFF); return FALSE;   // every slot of the thread
    }
    return FALSE;
}
