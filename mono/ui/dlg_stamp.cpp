// The watermark dialog: a watermark picked by name from the store and
// edited in place in the devmode (text or bitmap, face and style, angle,
// location, offsets, size, intensity, front or back, first page only) with
// a live preview. OK writes it into its store record; Cancel takes the
// devmode's watermark back from the copy made at open.
#include <cstring>
#include <string>
#include <vector>
#include "dlg500.h"

namespace {

// The same slot number is given to NVDlgStart500 at open and to NVDlgFinish500 in End.
const WORD kSlot = 11;
const size_t kTextMax = 259;   // szStampString holds 259 bytes and the NUL

// Builds, on first call, a table of control id and help id pairs: 15200 to 15219 map to 3201 to
// 3220 (15205 gives 3206), 15220 to 15238 map to 3222 to 3240, and four fixed pairs follow, ending
// with a 0, 0 pair.
DWORD* HelpTable()
{
    // The table is static so that the returned pointer stays valid; 39 range pairs plus 10 fixed
    // words fill 88 of its 100 entries, and the rest stay zero.
    static DWORD t[2 * 45 + 10];
    // A static initialised by a lambda runs the fill once, on the first call, and C++ makes that
    // one-time run thread-safe.
    static const bool made = [] {
        int k = 0;
        for (DWORD id = 15200; id <= 15219; ++id)
            t[k++] = id, t[k++] = 3201 + (id - 15200);
        for (DWORD id = 15220; id <= 15238; ++id)
            t[k++] = id, t[k++] = 3222 + (id - 15220);
        for (DWORD v : {1u, 1007u, 2u, 1008u, 10005u, 1006u, 10004u, 1005u, 0u, 0u})
            t[k++] = v;
        return true;
    }();
    (void)made;
    return t;
}

// One font-directory entry; style holds the entry's reserved word, and GetFaceVariants reads it as
// a style index from 0 to 3.
struct Face {
    WORD id;
    WORD style;
    std::string name;
};

// Per-dialog state, created at WM_INITDIALOG and dropped in End.
struct StampState {
    std::vector<Face> entries;     // the directories' entries in walk order
    std::vector<WORD> faceIds;     // first entry id per listed face
    WORD variant[4] = {};          // ids of regular, bold, italic, bold-italic of the chosen face
    WORD variants = 0;             // bit 0 bold, 1 italic, 14 regular, 15 bold-italic exist
    int nameResult = -1;           // the store's name answer for the record: 1 built-in, 0 user
    // True while the code itself writes an edit or the spinner, so the EN_CHANGE handlers do not
    // treat that as user typing.
    bool filling = false;
};

StampState* State(HWND d) { return NVDlgState500<StampState>(d); }
NVStampMark500& Stamp(NVUiContext500* c) { return c->devmode->priv.pvStamp; }
bool Writable(const NVUiContext500* c) { return (c->flags & NV500_CTX_DIR_WRITABLE) != 0; }

void Redraw(HWND d, NVUiContext500* c) { ShowStampMark(d, c); }

// ---- faces ------------------------------------------------------------------------------------------------
void WalkFaces(NVUiContext500* c, StampState* s)
{
    // Cleared first so that a second walk does not append duplicates.
    s->entries.clear();
    const NVModelInfo500* m = c->modelRecord;
    std::vector<WORD> dirs;
    for (WORD i = 0; i < m->miFontDirCount; ++i)
        dirs.push_back(NVModelWord500(m, m->miFontDirList, i));
    // At most five card directories are read, however large dpCardCountA is.
    const WORD cards = c->deviceProperty->dpCardCountA < 5 ? c->deviceProperty->dpCardCountA : 5;
    for (WORD i = 0; i < cards; ++i)
        dirs.push_back(c->deviceProperty->dpCardIdsA[i]);
    for (WORD dir : dirs) {
        WORD n = 0;
        // A directory that returns no entries is skipped by the e check in the loop condition.
        const NVFontDirEntry500* e = NVFontDirectory500(c->resourceModule, dir, &n);
        for (WORD k = 0; e && k < n; ++k) {
            // Only 27 bytes are copied into a 28-byte zeroed buffer, so the name is always
            // NUL-terminated, even when it fills its field.
            char name[28] = {};
            std::memcpy(name, e[k].name, 27);
            s->entries.push_back({e[k].fontId, e[k].reserved, name});
        }
    }
}

// Fills the face combo with one row per run of equal names; only neighbouring duplicates collapse,
// so entries A, A, B, A give the rows A, B, A.
void NVMakeFontNameList(HWND d, NVUiContext500* c, StampState* s)
{
    WalkFaces(c, s);
    SendDlgItemMessageW(d, 15216, CB_RESETCONTENT, 0, 0);
    s->faceIds.clear();
    std::string previous;
    for (size_t i = 0; i < s->entries.size(); ++i) {
        if (i > 0 && s->entries[i].name == previous)
            continue;
        previous = s->entries[i].name;
        SendDlgItemMessageA(d, 15216, CB_ADDSTRING, 0, (LPARAM)previous.c_str());
        // faceIds is indexed by combo row in the 15216 handler, so it gets exactly one push for
        // each string added.
        s->faceIds.push_back(s->entries[i].id);
    }
}

std::string SelectedFace(HWND d)
{
    // An empty name is returned when no row is selected.
    char name[64] = {};
    const int row = NVComboCur500(d, 15216);
    if (row >= 0)
        SendDlgItemMessageA(d, 15216, CB_GETLBTEXT, row, (LPARAM)name);
    return name;
}

// Finds the name of the entry whose id equals the stamp's wFontID (the last match wins) and
// selects that exact name; an unknown id sends -1, which leaves no row selected.
void GetStampFontIndex(HWND d, NVUiContext500* c, StampState* s)
{
    std::string name;
    for (const Face& f : s->entries)
        if (f.id == Stamp(c).wFontID)
            name = f.name;
    const LRESULT row = name.empty() ? -1 : SendDlgItemMessageA(d, 15216, CB_FINDSTRINGEXACT, WPARAM(-1), (LPARAM)name.c_str());
    SendDlgItemMessageW(d, 15216, CB_SETCURSEL, WPARAM(row), 0);
}

// Records, for the selected face name, the entry id of each style 0 to 3 and sets that style's bit
// in variants; entries with a style of 4 or more are ignored.
void GetFaceVariants(HWND d, StampState* s)
{
    const std::string face = SelectedFace(d);
    s->variants = 0;
    for (WORD& v : s->variant)
        v = 0;
    // Style 0 (regular) maps to 0x4000, 1 (bold) to 0x0001, 2 (italic) to 0x0002 and 3
    // (bold-italic) to 0x8000, the same table that Has uses.
    static const WORD bits[4] = {0x4000, 0x0001, 0x0002, 0x8000};
    for (const Face& f : s->entries)
        if (f.name == face && f.style < 4) {
            s->variant[f.style] = f.id;
            s->variants |= bits[f.style];
        }
}

bool Has(const StampState* s, int style)
{
    static const WORD bits[4] = {0x4000, 0x0001, 0x0002, 0x8000};
    return (s->variants & bits[style]) != 0;
}

// Brings the stamp's style to a variant the face has, sets its font id and enables and checks the
// bold (15217) and italic (15218) buttons to match.
void DispFontButton(HWND d, NVUiContext500* c, StampState* s)
{
    NVStampMark500& m = Stamp(c);
    int style = m.wFontStyle & 3;
    // The requested style brought to a variant the face has.
    static const int order[4][3] = {{1, 2, 3}, {0, 2, 3}, {0, 1, 3}, {0, 1, 2}};
    // A missing style takes the first present one in its row: italic missing on a face with
    // regular and bold gives {0, 2, 3}, so regular.
    if (!Has(s, style))
        for (int alt : order[style])
            if (Has(s, alt)) {
                style = alt;
                break;
            }
    // This holds only when the face has none of the four variants, since the loop picks 3 only
    // when it exists; bold-italic then falls to bold.
    if (style == 3 && !Has(s, 3))
        style = 1;
    m.wFontStyle = WORD(style);
    // The font id changes only when the chosen variant has a nonzero entry id.
    if (s->variant[style])
        m.wFontID = s->variant[style];
    // A face with only bold and bold-italic keeps the italic button usable, so that it can switch
    // between those two.
    const bool boldOnlyFace = Has(s, 1) && Has(s, 3) && !Has(s, 0) && !Has(s, 2);
    NVDlgEnable500(d, 15217, Has(s, 1) && Has(s, 0));
    NVDlgEnable500(d, 15218, (Has(s, 2) && Has(s, 0)) || boldOnlyFace);
    NVDlgCheck500(d, 15217, (style & 1) && Has(s, 1));
    NVDlgCheck500(d, 15218, (style & 2) && (Has(s, 2) || boldOnlyFace));
}

// Works out the target style from the current bits. Bold pressed with both off gives 1; with
// italic on it gives 3 if bold-italic exists, else 1. Pressing bold again drops to 2 or 0. Italic
// pressed with it off gives 3 when bold is on, else 2; turning italic off gives 1 or 0.
void OnChangeBoldItalic(HWND d, NVUiContext500* c, StampState* s, bool bold)
{
    NVStampMark500& m = Stamp(c);
    const bool boldOn = m.wFontStyle & 1, italicOn = m.wFontStyle & 2;
    const bool boldOnlyFace = Has(s, 1) && Has(s, 3) && !Has(s, 0) && !Has(s, 2);
    int style;
    if (bold)
        style = !boldOn ? (italicOn ? (Has(s, 3) ? 3 : 1) : 1) : (italicOn && Has(s, 2) ? 2 : 0);
    else
        style = !italicOn ? (boldOn ? 3 : 2) : (boldOnlyFace || boldOn ? 1 : 0);
    // A target the face lacks leaves the style as it was.
    if (!Has(s, style))
        style = m.wFontStyle & 3;   // the font stays when the variant is missing
    m.wFontStyle = WORD(style);
    DispFontButton(d, c, s);
    Redraw(d, c);
}

// The bold and italic buttons are drawn in a bold and an italic font, so that each label shows its
// style; fonts from an earlier opening are deleted before new ones replace them in the context.
void InitFontButton(HWND d, NVUiContext500* c)
{
    LOGFONTA lf = {};
    lf.lfHeight = -12;
    std::strcpy(lf.lfFaceName, "Times New Roman");
    lf.lfPitchAndFamily = 18;
    if (c->boldFont)
        DeleteObject((HGDIOBJ)c->boldFont);
    if (c->italicFont)
        DeleteObject((HGDIOBJ)c->italicFont);
    lf.lfWeight = 700;
    c->boldFont = CreateFontIndirectA(&lf);
    lf.lfWeight = 400;
    lf.lfItalic = 1;
    c->italicFont = CreateFontIndirectA(&lf);
    SendDlgItemMessageW(d, 15217, WM_SETFONT, (WPARAM)c->boldFont, FALSE);
    SendDlgItemMessageW(d, 15218, WM_SETFONT, (WPARAM)c->italicFont, FALSE);
}

// ---- angle, location, bars ----------------------------------------------------------------------------
void OffsetRange(WORD location, bool x, int* lo, int* hi)
{
    switch (location) {
    case 1: *lo = 0, *hi = 50; break;                            // top left
    case 2: *lo = x ? -50 : 0, *hi = x ? 0 : 50; break;          // top right
    case 3: *lo = x ? 0 : -50, *hi = x ? 50 : 0; break;          // bottom left
    case 4: *lo = -50, *hi = 0; break;                           // bottom right
    default: *lo = -50, *hi = 50; break;
    }
}

void SetBar(HWND d, int id, int lo, int hi, int pos)
{
    // The two ends are packed as 16-bit halves of one LPARAM, which is why they are cast to short.
    SendDlgItemMessageW(d, id, TBM_SETRANGE, FALSE, MAKELONG(short(lo), short(hi)));
    SendDlgItemMessageW(d, id, TBM_SETPAGESIZE, 0, 1);
    SendDlgItemMessageW(d, id, TBM_SETPOS, TRUE, pos);
}

void InitializeOffsetBar(HWND d, NVUiContext500* c)
{
    NVStampMark500& m = Stamp(c);
    int lo, hi;
    OffsetRange(m.wLocation, true, &lo, &hi);
    // An offset outside the new range is reset to 0 in the devmode itself: at location 4, an
    // sOffsetX of 20 becomes 0.
    if (m.sOffsetX < lo || m.sOffsetX > hi)
        m.sOffsetX = 0;
    SetBar(d, 15226, lo, hi, m.sOffsetX);
    OffsetRange(m.wLocation, false, &lo, &hi);
    if (m.sOffsetY < lo || m.sOffsetY > hi)
        m.sOffsetY = 0;
    SetBar(d, 15228, lo, hi, m.sOffsetY);
}

void InitializeAngleEdit(HWND d, NVUiContext500* c)
{
    NVStampMark500& m = Stamp(c);
    // Four characters are enough for "-180".
    SendDlgItemMessageW(d, 15220, EM_LIMITTEXT, 4, 0);
    SendDlgItemMessageW(d, 15221, UDM_SETBUDDY, (WPARAM)GetDlgItem(d, 15220), 0);
    SendDlgItemMessageW(d, 15221, UDM_SETRANGE32, WPARAM(-180), 180);
    // Only location 0 allows an angle; any other location forces 0 and disables the edit.
    if (m.wLocation != 0)
        m.sAngle = 0;
    NVDlgEnable500(d, 15220, m.wLocation == 0);
    // UDM_SETPOS updates the buddy edit, which raises EN_CHANGE; filling keeps the 15220 handler
    // from acting on it.
    State(d)->filling = true;
    SendDlgItemMessageW(d, 15221, UDM_SETPOS, 0, MAKELONG(m.sAngle, 0));
    State(d)->filling = false;
}

void MakePositionCombo(HWND d, NVUiContext500* c)
{
    SendDlgItemMessageW(d, 15223, CB_RESETCONTENT, 0, 0);
    // The rows are added in the order 0, 3, 1, 4, 2 by location, so selection goes by item data
    // and not by row.
    const WORD items[5][2] = {{1150, 0}, {1153, 3}, {1151, 1}, {1154, 4}, {1152, 2}};
    for (const auto& it : items) {
        WCHAR text[64];
        NVUiString500(c, it[0], text, 64);
        NVComboAdd500(d, 15223, text, it[1]);
    }
    NVComboSelectData500(d, 15223, Stamp(c).wLocation);
}

// True for a bitmap stamp whose record the store reported as a user one (name answer 0).
bool UserBitmap(NVUiContext500* c, StampState* s) { return Stamp(c).wStampKind == 0 && s->nameResult == 0; }

void InitializeDensityBar(HWND d, NVUiContext500* c, StampState* s)
{
    NVStampMark500& m = Stamp(c);
    // A user bitmap is forced to full density, and its density controls are disabled.
    if (UserBitmap(c, s))
        m.wDensity = 100;
    const BOOL on = !UserBitmap(c, s);
    for (int id : {15230, 15231, 15232, 15233})
        NVDlgEnable500(d, id, on);
    SetBar(d, 15231, 0, 100, m.wDensity);
}

void InitializeRest(HWND d, NVUiContext500* c)
{
    NVStampMark500& m = Stamp(c);
    SetBar(d, 15235, 0, 100, m.wStampSize);
    // The radio pair 15237 and 15238 mirrors bit 0 of wStampAttr.
    NVDlgCheck500(d, 15237, !(m.wStampAttr & 1));
    NVDlgCheck500(d, 15238, (m.wStampAttr & 1) != 0);
    const WORD flags = c->devmode->priv.pvLayoutFlags;
    NVDlgCheck500(d, 15204, (flags & NV500_LAYOUT_STAMP_FIRST) != 0);
    // The first-page-only box is disabled while NV500_LAYOUT_BIT11 is set.
    NVDlgEnable500(d, 15204, !(flags & NV500_LAYOUT_BIT11));
}

// ---- controls by kind and rights ------------------------------------------------------------------------
void StampPageSecurity(HWND d, NVUiContext500* c)
{
    // With write rights it returns at once. Otherwise it destroys 15203 and 15211 and disables
    // every editing control and Default; callers run it last, so it overrides any enabling done
    // before.
    if (Writable(c))
        return;
    NVDlgDestroy500(d, 15203);
    NVDlgDestroy500(d, 15211);
    for (int id : {15206, 15207, 15210, 15214, 15216, 15217, 15218, 15220, 15221, 15223, 15226, 15228, 15231, 15235,
                   15237, 15238, 10004})
        NVDlgEnable500(d, id, FALSE);
}

void DispStampControls(HWND d, NVUiContext500* c, StampState* s)
{
    // Text kind shows and enables the text group 15212 to 15221 and hides the bitmap group 15208
    // to 15211; the bitmap kind does the reverse.
    const bool text = Stamp(c).wStampKind == 1;
    for (int id : {15212, 15213, 15214, 15215, 15216, 15217, 15218, 15219, 15220, 15221}) {
        NVDlgShow500(d, id, text);
        NVDlgEnable500(d, id, text);
    }
    for (int id : {15208, 15209, 15210, 15211})
        NVDlgShow500(d, id, !text);
    // The text and path edits and the browse button stay enabled only for user records (name
    // answer 0), even within the shown group.
    NVDlgEnable500(d, 15214, text && s->nameResult == 0);
    NVDlgEnable500(d, 15210, !text && s->nameResult == 0);
    NVDlgEnable500(d, 15211, !text && s->nameResult == 0);
    StampPageSecurity(d, c);
}

void SetEdit(HWND d, int id, const char* text)
{
    State(d)->filling = true;
    SetDlgItemTextA(d, id, text);
    State(d)->filling = false;
}

void InitializeStampString(HWND d, NVUiContext500* c, StampState* s)
{
    SendDlgItemMessageW(d, 15214, EM_LIMITTEXT, kTextMax, 0);
    SendDlgItemMessageW(d, 15210, EM_LIMITTEXT, kTextMax, 0);
    // A negative load result leaves the edits and controls as they were.
    const int r = NVLoadStampRecord(Stamp(c).wStampID, c);
    if (r < 0)
        return;
    s->nameResult = r;
    NVStampMark500& m = Stamp(c);
    // 260 bytes are copied into a 261-byte zeroed buffer, so the text always ends in a NUL.
    char text[261] = {};
    std::memcpy(text, m.szStampString, 260);
    if (m.wStampKind == 1)
        SetEdit(d, 15214, text);
    else
        SetEdit(d, 15210, r == 1 ? "" : text);
    DispStampControls(d, c, s);
    if (m.wStampKind == 1) {
        // Order matters: the face must be selected before GetFaceVariants reads the combo
        // selection, and DispFontButton depends on those variants.
        GetStampFontIndex(d, c, s);
        GetFaceVariants(d, s);
        DispFontButton(d, c, s);
        InitializeAngleEdit(d, c);
    }
}

void MakeStampNameCombo(HWND d, NVUiContext500* c, StampState* s)
{
    SendDlgItemMessageW(d, 15202, CB_RESETCONTENT, 0, 0);
    std::vector<WORD> ids;
    // GetSubID is called first with no buffer to learn the count, then again to fill it; a count
    // outside 1 to n empties the list.
    if (c->tagHandle && c->tag.GetSubID) {
        const int n = c->tag.GetSubID(c->tagHandle, nullptr, NV500_TAG_KIND_STAMP);
        if (n > 0) {
            ids.resize(size_t(n));
            const int got = c->tag.GetSubID(c->tagHandle, ids.data(), NV500_TAG_KIND_STAMP);
            ids.resize(got > 0 && got <= n ? size_t(got) : 0);
        }
    }
    // Listing starts at index 1, so ids[0] never gets a row.
    for (size_t i = 1; i < ids.size(); ++i) {
        char name[MAX_PATH] = {};
        c->tag.GetSubName(c->tagHandle, ids[i], name, NV500_TAG_KIND_STAMP);
        if (LPWSTR w = NVAnsiToWide(name)) {
            NVComboAdd500(d, 15202, w, ids[i]);
            NVFreeMem(w);
        }
    }
    // When the stamp's id has no row, row 0 is shown; if its record also fails to load, the stamp
    // falls back to id 1.
    if (NVComboSelectData500(d, 15202, Stamp(c).wStampID) < 0)
        SendDlgItemMessageW(d, 15202, CB_SETCURSEL, 0, 0);
    if (NVLoadStampRecord(Stamp(c).wStampID, c) < 0) {
        Stamp(c).wStampID = 1;
        NVLoadStampRecord(1, c);
    }
    char name[MAX_PATH];
    // -1 when the store offers no GetSubName; InitializeStampString later replaces this with its
    // load result.
    s->nameResult = c->tag.GetSubName ? c->tag.GetSubName(c->tagHandle, Stamp(c).wStampID, name, 1) : -1;
    InitializeDensityBar(d, c, s);
    const bool builtIn = s->nameResult == 1;
    // A built-in record cannot switch kind: the radio of the kind it does not have is disabled.
    NVDlgEnable500(d, 15206, !(builtIn && Stamp(c).wStampKind == 0));
    NVDlgEnable500(d, 15207, !(builtIn && Stamp(c).wStampKind == 1));
    InitializeStampString(d, c, s);
    SetFocus(GetDlgItem(d, 15202));
}

void InitializeTypeRadio(HWND d, NVUiContext500* c)
{
    // 15207 is the bitmap radio (kind 0) and 15206 the text radio (kind 1).
    NVDlgCheck500(d, 15207, Stamp(c).wStampKind == 0);
    NVDlgCheck500(d, 15206, Stamp(c).wStampKind == 1);
}

// Refreshes the kind, density, location, offsets, size, side and first-page controls from the
// devmode, then the preview setup.
void SetUpAll(HWND d, NVUiContext500* c, StampState* s)
{
    InitializeTypeRadio(d, c);
    InitializeDensityBar(d, c, s);
    NVComboSelectData500(d, 15223, Stamp(c).wLocation);
    InitializeOffsetBar(d, c);
    InitializeRest(d, c);
    InitializeShowStampMark(d, c);
}

int TemplateDensity(NVUiContext500* c)
{
    NVStampMark500 t = {};
    // The density of template record 0, or 100 when the store has no GetSubstance or the read
    // fails.
    return c->tag.GetSubstance && c->tag.GetSubstance(c->tagHandle, 0, &t, sizeof t, 1) ? t.wDensity : 100;
}

std::string EditText(HWND d, int id)
{
    char text[kTextMax + 1] = {};
    GetDlgItemTextA(d, id, text, int(sizeof text));
    return text;
}

void OnCheckTypeRadio(HWND d, NVUiContext500* c, StampState* s, int id)
{
    NVStampMark500& m = Stamp(c);
    // The new kind takes the text of its own edit: the typed text for text, the path for a bitmap.
    const std::string text = EditText(d, id == 15206 ? 15214 : 15210);
    NVFillMem(m.szStampString, 0, sizeof m.szStampString);
    // Zero-filled first, then at most 259 bytes copied, so the string stays NUL-terminated.
    std::memcpy(m.szStampString, text.c_str(), text.size() < kTextMax ? text.size() : kTextMax);
    if (id == 15206) {
        m.wStampKind = 1;
        // Switching to text takes the template density.
        m.wDensity = WORD(TemplateDensity(c));
    } else {
        m.wStampKind = 0;
    }
    InitializeTypeRadio(d, c);
    DispStampControls(d, c, s);
    GetFaceVariants(d, s);
    DispFontButton(d, c, s);
    InitializeAngleEdit(d, c);
    InitializeDensityBar(d, c, s);
    InitializeShowStampMark(d, c);
    Redraw(d, c);
}

// Resets the stamp from template record 0, but keeps its kind, id and string; nothing changes when
// the template cannot be read.
void OnPushStampDefaultButton(HWND d, NVUiContext500* c, StampState* s)
{
    NVStampMark500 t = {};
    if (!c->tag.GetSubstance || !c->tag.GetSubstance(c->tagHandle, 0, &t, sizeof t, 1))
        return;
    NVStampMark500& m = Stamp(c);
    m.wStampAttr = t.wStampAttr;
    m.wFontID = t.wFontID;
    m.crStampColor = t.crStampColor;
    c->devmode->priv.pvLayoutFlags &= WORD(~NV500_LAYOUT_STAMP_FIRST);
    // Built-in records and text get attribute bit 0x0002 and the template density; a user bitmap
    // has bits 0x0002 and 0x0008 cleared and is set to density 100.
    if (s->nameResult == 1 || m.wStampKind == 1) {
        m.wStampAttr |= 0x0002;
        m.wDensity = t.wDensity;
    } else {
        m.wStampAttr = WORD(m.wStampAttr & ~0x000A);
        m.wDensity = 100;
    }
    m.sAngle = t.sAngle;
    m.wLocation = t.wLocation;
    m.wStampSize = t.wStampSize;
    m.sOffsetX = t.sOffsetX;
    m.sOffsetY = t.sOffsetY;
    DispStampControls(d, c, s);
    if (m.wStampKind == 1) {
        // Text restarts at the regular style before the face variants are worked out again.
        m.wFontStyle = 0;
        GetStampFontIndex(d, c, s);
        GetFaceVariants(d, s);
        DispFontButton(d, c, s);
        InitializeAngleEdit(d, c);
    }
    SetUpAll(d, c, s);
    Redraw(d, c);
}

void OnPushRefferenceButton(HWND d, NVUiContext500* c)
{
    NVStampMark500& m = Stamp(c);
    char file[kTextMax + 1] = {};
    // The current path is the dialog's starting file name; with the last byte left zero it is
    // NUL-terminated.
    std::memcpy(file, m.szStampString, kTextMax);
    OPENFILENAMEA ofn = {};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = d;
    ofn.lpstrFilter = "BitMap File(*.bmp)\0*.bmp\0Rle File(*.rle)\0*.rle\0";
    ofn.lpstrFile = file;
    ofn.nMaxFile = sizeof file;
    ofn.Flags = OFN_FILEMUSTEXIST | 0x00000004;   // the read-only box hidden
    GetOpenFileNameA(&ofn);   // the buffer stays as it was on Cancel
    // Cut to 259 bytes so the copy below fits; on Cancel the old path is written back unchanged.
    file[kTextMax] = 0;
    NVFillMem(m.szStampString, 0, sizeof m.szStampString);
    std::memcpy(m.szStampString, file, std::strlen(file));
    SetEdit(d, 15210, file);
    InitializeShowStampMark(d, c);
    Redraw(d, c);
}

void RestoreStampMark(NVUiContext500* c, StampState* s, bool keep)
{
    NVStampMark500& m = Stamp(c);
    // On OK, text and user records are written whole, with bit 0x0002 cleared. When the store has
    // no SubChange, nothing is written.
    if (keep && c->tag.SubChange) {
        if (m.wStampKind == 1 || s->nameResult == 0) {
            m.wStampAttr = WORD(m.wStampAttr & ~0x0002);
            c->tag.SubChange(c->tagHandle, m.wStampID, &m, NV500_STAMP_SIZE, 1);
        } else {
            // A built-in bitmap keeps its own bitmap; everything else is the dialog's.
            NVStampMark500 stored = {};
            if (c->tag.GetSubstance(c->tagHandle, m.wStampID, &stored, sizeof stored, 1)) {
                NVStampMark500 out = m;
                std::memcpy(out.szStampString, stored.szStampString, sizeof out.szStampString);
                // A built-in bitmap is written back with bit 0x0002 set and with the dialog's bit
                // 0x0008.
                out.wStampAttr = WORD(out.wStampAttr | 0x0002 | (m.wStampAttr & 0x0008));
                c->tag.SubChange(c->tagHandle, m.wStampID, &out, NV500_STAMP_SIZE, 1);
            }
        }
    } else if (!keep && c->stampBackup) {
        // On Cancel the devmode's watermark is taken back from the copy made at open.
        m = *c->stampBackup;
    }
    // The backup is freed on both paths, so it lives only while the dialog is open.
    if (c->stampBackup) {
        HeapFree(c->heap, 0, c->stampBackup);
        c->stampBackup = nullptr;
    }
}

void End(HWND d, NVUiContext500* c, bool keep)
{
    // The watermark is restored or stored before the resources and the state it uses are released.
    RestoreStampMark(c, State(d), keep);
    FreeStampResources(c);
    NVDlgFinish500(d, c, kSlot);
    NVCloseModule((HMODULE)c->stampModule);
    c->stampModule = nullptr;
    NVDlgDropState500<StampState>(d);
    // Both OK and Cancel end the dialog with 1.
    EndDialog(d, 1);
}

} // namespace

INT_PTR CALLBACK fnStampDlg(HWND d, UINT msg, WPARAM wParam, LPARAM lParam)
{
    NVUiContext500* c = NVDlgContext500(d, msg, lParam);
    // Messages that arrive before a context is attached go to the default handling.
    if (!c)
        return FALSE;
    StampState* s = State(d);
    switch (msg) {
    case WM_INITDIALOG: {
        // The state is created here and kept with the window; every later message reads it back
        // through State.
        s = new StampState;
        NVDlgKeepState500(d, s);
        CHAR path[MAX_PATH] = {};
        if (NVGetDriverModulePath(c->printer, NVMOD_STAMPRESOURCE, path))
            c->stampModule = LoadLibraryA(path);
        SetWindowLongW(d, GWL_EXSTYLE, GetWindowLongW(d, GWL_EXSTYLE) | WS_EX_CONTEXTHELP);
        // Models without bitmap stamps hide and disable the kind radios and 15205, 15236, 15237
        // and 15238.
        if (!(c->modelRecord->miFlags78 & NV500_F78_BITMAP_STAMP))
            for (int id : {15205, 15206, 15207, 15236, 15237, 15238}) {
                NVDlgShow500(d, id, FALSE);
                NVDlgEnable500(d, id, FALSE);
            }
        InitFontButton(d, c);
        // The face list must exist before MakeStampNameCombo, which selects a face in it through
        // InitializeStampString.
        NVMakeFontNameList(d, c, s);
        MakeStampNameCombo(d, c, s);
        MakePositionCombo(d, c);
        SetUpAll(d, c, s);
        SetBar(d, 15231, 0, 100, Stamp(c).wDensity);
        // The backup is taken after setup, so it already holds the values that setup adjusted,
        // such as reset offsets and density 100.
        c->stampBackup = (NVStampMark500*)HeapAlloc(c->heap, 0, NV500_STAMP_SIZE);
        if (c->stampBackup)
            *c->stampBackup = Stamp(c);
        StampPageSecurity(d, c);
        NVDlgStart500(d, c, kSlot);
        return TRUE;
    }
    case WM_PAINT: {
        PAINTSTRUCT ps;
        BeginPaint(d, &ps);
        ShowStampMark(d, c);
        EndPaint(d, &ps);
        return TRUE;
    }
    case WM_HSCROLL:
    case WM_VSCROLL: {
        NVStampMark500& m = Stamp(c);
        const int id = GetDlgCtrlID((HWND)lParam);
        // The angle spinner also reports through scroll messages; its UDM_GETPOS low word, read as
        // a short, keeps negative angles.
        const int pos = id == 15221 ? short(LOWORD(SendMessageW((HWND)lParam, UDM_GETPOS, 0, 0)))
                                    : int(SendMessageW((HWND)lParam, TBM_GETPOS, 0, 0));
        if (id == 15221)
            m.sAngle = SHORT(pos);
        else if (id == 15226)
            m.sOffsetX = SHORT(pos);
        else if (id == 15228)
            m.sOffsetY = SHORT(pos);
        else if (id == 15235)
            m.wStampSize = WORD(pos);
        else if (id == 15231 && m.wDensity != pos) {
            m.wDensity = WORD(pos);
            DensityControl(d, c);
        }
        Redraw(d, c);
        return TRUE;
    }
    case WM_COMMAND: {
        const int id = LOWORD(wParam), code = HIWORD(wParam);
        NVStampMark500& m = Stamp(c);
        switch (id) {
        case 15202:
            if (code == CBN_SELCHANGE) {
                const int row = NVComboCur500(d, 15202);
                if (row >= 0)
                    m.wStampID = WORD(NVComboData500(d, 15202, row));
                // Both edits are cleared under filling before the new record is loaded, so
                // EN_CHANGE writes nothing.
                SetEdit(d, 15214, "");
                SetEdit(d, 15210, "");
                MakeStampNameCombo(d, c, s);
                SetUpAll(d, c, s);
                Redraw(d, c);
                StampPageSecurity(d, c);
            }
            break;
        case 15203:
            // Any result other than 2 (Cancel) may have changed the store, so the name list,
            // preview and density are rebuilt.
            if (NVOpenPresetDialog(d, c) != 2) {
                MakeStampNameCombo(d, c, s);
                InitializeShowStampMark(d, c);
                InitializeDensityBar(d, c, s);
                Redraw(d, c);
            }
            break;
        case 15204:
            c->devmode->priv.pvLayoutFlags ^= NV500_LAYOUT_STAMP_FIRST;
            NVDlgCheck500(d, 15204, (c->devmode->priv.pvLayoutFlags & NV500_LAYOUT_STAMP_FIRST) != 0);
            break;
        case 15206:
        case 15207:
            OnCheckTypeRadio(d, c, s, id);
            break;
        case 15210:
            // The path edit cannot be typed into: its last change is undone and focus moves to the
            // browse button.
            if (code == EN_SETFOCUS) {
                SendDlgItemMessageW(d, 15210, EM_UNDO, 0, 0);
                SetFocus(GetDlgItem(d, 15211));
            }
            break;
        case 15211:
            OnPushRefferenceButton(d, c);
            break;
        case 15214:
            // The typed text goes into the devmode as the user types, capped at 259 bytes.
            if (code == EN_CHANGE && !s->filling) {
                const std::string text = EditText(d, 15214);
                NVFillMem(m.szStampString, 0, sizeof m.szStampString);
                std::memcpy(m.szStampString, text.c_str(), text.size() < kTextMax ? text.size() : kTextMax);
                Redraw(d, c);
            }
            break;
        case 15216:
            if (code == CBN_SELCHANGE) {
                const int row = NVComboCur500(d, 15216);
                // The row indexes faceIds, which holds one entry per combo row, and the style
                // restarts at regular.
                if (row >= 0 && size_t(row) < s->faceIds.size())
                    m.wFontID = s->faceIds[size_t(row)];
                m.wFontStyle = 0;
                GetFaceVariants(d, s);
                DispFontButton(d, c, s);
                Redraw(d, c);
            }
            break;
        case 15217:
        case 15218:
            OnChangeBoldItalic(d, c, s, id == 15217);
            break;
        case 15220:
            if (code == EN_CHANGE && !s->filling) {
                BOOL ok = FALSE;
                const int v = int(GetDlgItemInt(d, 15220, &ok, TRUE));
                // A value that does not parse or lies outside -180 to 180 puts the stored angle
                // back: typing 200 restores the previous angle.
                if (!ok || v < -180 || v > 180) {
                    // Out of range: the stored angle goes back into the edit.
                    s->filling = true;
                    // The short is passed as UINT with the signed flag, so a negative angle is
                    // shown with its sign.
                    SetDlgItemInt(d, 15220, UINT(m.sAngle), TRUE);
                    s->filling = false;
                } else {
                    m.sAngle = SHORT(v);
                    Redraw(d, c);
                }
            }
            break;
        case 15223:
            if (code == CBN_SELCHANGE) {
                const int row = NVComboCur500(d, 15223);
                if (row >= 0)
                    m.wLocation = WORD(NVComboData500(d, 15223, row));
                if (m.wLocation != 0)
                    m.sAngle = 0;
                NVDlgEnable500(d, 15220, m.wLocation == 0);
                // Both offsets restart at 0, and the bars take the new location's ranges.
                m.sOffsetX = m.sOffsetY = 0;
                InitializeOffsetBar(d, c);
                InitializeAngleEdit(d, c);
                Redraw(d, c);
            }
            break;
        case 15237:
        case 15238:
            // Bit 0 of wStampAttr is set by 15238 and cleared by 15237.
            m.wStampAttr = WORD(id == 15238 ? m.wStampAttr | 1 : m.wStampAttr & ~1);
            NVDlgCheck500(d, 15237, id == 15237);
            NVDlgCheck500(d, 15238, id == 15238);
            Redraw(d, c);
            break;
        case 10004:
            OnPushStampDefaultButton(d, c, s);
            break;
        case 10005:
            NVDlgHelpTopic500(d, c, 3200);
            break;
        case IDOK:
            // OK is refused with a message while the string is empty: 9020 for text, 9019 for a
            // bitmap.
            if (!m.szStampString[0]) {
                NVDlgMessage500(d, c, 0, m.wStampKind == 1 ? 9020 : 9019, MB_OK);
                break;
            }
            End(d, c, true);
            break;
        case IDCANCEL:
            End(d, c, false);
            break;
        default:
            return FALSE;
        }
        return TRUE;
    }
    default:
        // Other messages go to the shared handler, which receives the help table.
        return NVDlgDefault500(d, c, msg, wParam, lParam, HelpTable());
    }
}

INT_PTR NVOpenStampDialog(HWND parent, NVUiContext500* c)
{
    // The context is passed both as the dialog's context and as its creation parameter.
    return NVDialog500(parent, c, NV500_DLG_STAMP, &fnStampDlg, (LPARAM)c);
}
