// The Watermark dialog's contents group: the text, device font, bold and
// italic buttons and angle of a text watermark, or the file field of a
// bitmap watermark; the font combo listing the printer's device-font faces
// and the mapping of face and style to the font id the record stores.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include "common/helpers.h"
#include "dlgcommon.h"
#include "watermark.h"

namespace {

const WORD kKind = NVTAG_KIND_WATERMARK;

// The face of the current position in the face list, or none.
const NVDevFontEntry* CurrentFace(const UiData* ui) {
    return ui->pDevFontList && ui->wDevFontPos < ui->wDevFontCount ? &ui->pDevFontList[ui->wDevFontPos] : nullptr;
}

void ShowPressed(HWND hDlg, int id, bool on) { SendDlgItemMessageW(hDlg, id, BM_SETSTATE, on ? TRUE : FALSE, 0); }

// Keeps OK the default button after a style button took the focus.
void KeepOkDefault(HWND hDlg, int id) {
    SendDlgItemMessageW(hDlg, id, BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
    SendDlgItemMessageW(hDlg, IDOK, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
}

// Walks the faces of the device-font directories (the model's, then each
// installed card's) as the combo lists them; visit gets each new face's
// ANSI name and font id and answers false to stop. False when a directory
// cannot be loaded or read.
template <class F>
bool WalkFaces(UiData* ui, F visit) {
    // A face repeated next to itself is listed once, within each directory.
    char previous[256] = {};
    bool first = true;
    WORD current = 0;
    return NVDevFontWalk(ui, [&](WORD d, const NVFontDirEntry& e) {
        if (d != current) {
            current = d;
            first = true;
            std::memset(previous, 0, sizeof previous);
        }
        WORD localOnly = 0;
        std::memcpy(&localOnly, e.body + NV_FONTDIR_CHARSET, 2);
        // Faces only a localised user reads, in the model's own directory.
        if (d == 0 && !ui->bLocalLang && localOnly == NV_FONTDIR_LOCAL_ONLY)
            return true;
        if (!first && std::strncmp(e.name, previous, sizeof previous) == 0)
            return true;
        first = false;
        std::strncpy(previous, e.name, sizeof previous - 1);
        return bool(visit(e.name, e.fontId));
    }) != FALSE;
}

// Equal names whatever their case, as the combo's exact search compares them.
bool SameName(const std::u16string& a, const std::u16string& b) {
    if (a.size() != b.size())
        return false;
    auto fold = [](char16_t c) -> char16_t {
        return (c >= u'A' && c <= u'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7) ? char16_t(c + 32) : c;
    };
    for (size_t i = 0; i < a.size(); ++i)
        if (fold(a[i]) != fold(b[i]))
            return false;
    return true;
}

// The face list position of the font combo's current face, or -1.
int FacePosOfRow(HWND hDlg, UiData* ui, int row) {
    WCHAR face[64] = {};
    if (row < 0 || SendDlgItemMessageW(hDlg, IDC_STAMP_FONT, CB_GETLBTEXT, row, (LPARAM)face) < 0)
        return -1;
    return NVDevFontGetPosByName(ui, face);
}

}  // namespace

int NVGetFontNumber(HWND hDlg, UiData* ui) {
    // Counted the way the combo lists them: each name once, whatever its case.
    std::vector<std::u16string> seen;
    const bool ok = WalkFaces(ui, [&](const char* name, WORD) {
        LPWSTR wide = NVMultibyteToUnicode(name);
        if (!wide)
            return false;
        std::u16string w((const char16_t*)wide);
        GlobalFree(wide);
        for (const auto& s : seen)
            if (SameName(s, w))
                return true;
        seen.push_back(w);
        return true;
    });
    return ok ? int(seen.size()) : 0;
}

BOOL NVMakeFontNameList(HWND hDlg, UiData* ui, WORD* ids) {
    SendDlgItemMessageW(hDlg, IDC_STAMP_FONT, CB_RESETCONTENT, 0, 0);
    int count = 0;
    return WalkFaces(ui, [&](const char* name, WORD fontId) {
        LPWSTR wide = NVMultibyteToUnicode(name);
        if (!wide)
            return false;
        if (SendDlgItemMessageW(hDlg, IDC_STAMP_FONT, CB_FINDSTRINGEXACT, (WPARAM)-1, (LPARAM)wide) == CB_ERR) {
            SendDlgItemMessageW(hDlg, IDC_STAMP_FONT, CB_INSERTSTRING, (WPARAM)-1, (LPARAM)wide);
            ids[count++] = fontId;
        }
        GlobalFree(wide);
        return true;
    }) ? TRUE : FALSE;
}

WORD NVGetFontID(int index, const WORD* ids) { return ids[index]; }

void SetCorrectFontID(UiData* ui) {
    const NVDevFontEntry* f = CurrentFace(ui);
    NVStampMark* m = NVStampOf(ui);
    if (!f)
        return;
    const bool bold = m->FontFlags & 0x0001, italic = m->FontFlags & 0x0002;
    m->FontId = bold && italic ? f->wBoldItalicID : bold ? f->wBoldID : italic ? f->wItalicID : f->wRegularID;
}

BOOL DispFontButton(HWND hDlg, UiData* ui) {
    SetFocus(GetDlgItem(hDlg, IDC_STAMP_FONT));
    const NVStampMark* m = NVStampOf(ui);
    ShowPressed(hDlg, IDC_STAMP_BOLD, m->FontFlags & 0x0001);
    ShowPressed(hDlg, IDC_STAMP_ITALIC, m->FontFlags & 0x0002);
    const NVDevFontEntry* f = CurrentFace(ui);
    NVDlgEnable(hDlg, IDC_STAMP_BOLD, f && f->bBoldOK);
    NVDlgEnable(hDlg, IDC_STAMP_ITALIC, f && f->bItalicOK);
    return TRUE;
}

BOOL InitFontButton(HWND hDlg, UiData* ui) {
    HFONT dialogFont = (HFONT)SendMessageW(hDlg, WM_GETFONT, 0, 0);
    LOGFONTW lf{};
    if (!dialogFont || !GetObjectW(dialogFont, sizeof lf, &lf))
        return FALSE;
    lf.lfWeight = FW_BOLD;
    lf.lfPitchAndFamily = 0x12;
    const char16_t face[] = u"Times New Roman";
    std::memcpy(lf.lfFaceName, face, sizeof face);
    ui->hBoldBtnFont = CreateFontIndirectW(&lf);
    lf.lfWeight = FW_NORMAL;
    lf.lfItalic = 1;
    ui->hItalicBtnFont = CreateFontIndirectW(&lf);
    SendDlgItemMessageW(hDlg, IDC_STAMP_BOLD, WM_SETFONT, (WPARAM)ui->hBoldBtnFont, TRUE);
    SendDlgItemMessageW(hDlg, IDC_STAMP_ITALIC, WM_SETFONT, (WPARAM)ui->hItalicBtnFont, TRUE);
    return TRUE;
}

BOOL InitializeSetting(HWND hDlg, UiData* ui) {
    NVStampMark* m = NVStampOf(ui);
    // The colour is always the template record's.
    NVStampMark tmpl{};
    if (ui->hStampTag && ui->pfnGetSubstance &&
        ui->pfnGetSubstance(ui->hStampTag, 0, &tmpl, sizeof tmpl, kKind) > 0)
        m->Color = tmpl.Color;
    SendDlgItemMessageW(hDlg, IDC_STAMP_TEXT, EM_LIMITTEXT, 260, 0);
    SendDlgItemMessageW(hDlg, IDC_STAMP_FILE, EM_LIMITTEXT, 260, 0);
    const int cls = NVStampClass(ui, m->Id);
    if (cls == 1 && m->Kind == 0) {
        // A built-in bitmap names a file of the driver directory; the record
        // keeps the bare name, the path goes beside it. A path that would
        // not fit counts as a directory that cannot be had.
        SetDlgItemTextW(hDlg, IDC_STAMP_FILE, u"");
        char dir[260] = {};
        DWORD needed = 0;
        const size_t name = strnlen(m->Text, sizeof m->Text);
        if (!GetPrinterDriverDirectoryA(nullptr, nullptr, 1, (LPBYTE)dir, sizeof dir, &needed))
            return FALSE;
        const size_t n = strnlen(dir, sizeof dir);
        if (n + 1 + name >= sizeof ui->szStampResolved)
            return FALSE;
        std::memcpy(ui->szStampResolved, dir, n);
        ui->szStampResolved[n] = '\\';
        std::memcpy(ui->szStampResolved + n + 1, m->Text, name);
        ui->szStampResolved[n + 1 + name] = 0;
        SetDlgItemTextA(hDlg, IDC_STAMP_FILE, ui->szStampResolved);
    } else {
        ui->szStampResolved[0] = 0;
        SetDlgItemTextA(hDlg, m->Kind == 1 ? IDC_STAMP_TEXT : IDC_STAMP_FILE, m->Text);
    }
    const BOOL own = cls == 0;
    NVDlgEnable(hDlg, IDC_STAMP_TEXT, own);
    NVDlgEnable(hDlg, IDC_STAMP_FILE, own);
    NVDlgEnable(hDlg, IDC_STAMP_BROWSE, own);
    // The font combo and the font id of each of its rows.
    if (ui->pStampFontIDs)
        GlobalFree(ui->pStampFontIDs);
    const int faces = NVGetFontNumber(hDlg, ui);
    ui->pStampFontIDs = (WORD*)GlobalAlloc(GPTR, SIZE_T(faces > 0 ? faces : 1) * sizeof(WORD));
    if (!ui->pStampFontIDs)
        return FALSE;
    NVMakeFontNameList(hDlg, ui, ui->pStampFontIDs);
    // The current face from the record's font id; a face the list lacks
    // (or an id in no face) takes the first.
    int pos = 0;
    if (const NVDevFontEntry* f = NVDevFontGetNameByID(ui, m->FontId)) {
        pos = NVDevFontGetPosByName(ui, f->szFaceName);
        if (pos < 0)
            pos = 0;
    }
    ui->wDevFontPos = WORD(pos);
    int row = 0;
    if (const NVDevFontEntry* f = CurrentFace(ui)) {
        row = (int)SendDlgItemMessageW(hDlg, IDC_STAMP_FONT, CB_FINDSTRINGEXACT, (WPARAM)-1, (LPARAM)f->szFaceName);
        if (row < 0)
            row = 0;
    }
    SendDlgItemMessageW(hDlg, IDC_STAMP_FONT, CB_SETCURSEL, row, 0);
    KeepOkDefault(hDlg, IDC_STAMP_BOLD);
    ShowPressed(hDlg, IDC_STAMP_BOLD, m->FontFlags & 0x0001);
    ShowPressed(hDlg, IDC_STAMP_ITALIC, m->FontFlags & 0x0002);
    const NVDevFontEntry* f = CurrentFace(ui);
    NVDlgEnable(hDlg, IDC_STAMP_BOLD, f && f->bBoldOK);
    NVDlgEnable(hDlg, IDC_STAMP_ITALIC, f && f->bItalicOK);
    // The angle, for the centre only.
    SendDlgItemMessageW(hDlg, IDC_STAMP_ANGLE, EM_LIMITTEXT, 4, 0);
    HWND spin = GetDlgItem(hDlg, IDC_STAMP_ANGLESPIN);
    HWND edit = GetDlgItem(hDlg, IDC_STAMP_ANGLE);
    if ((HWND)SendMessageW(spin, UDM_GETBUDDY, 0, 0) != edit) {
        SendMessageW(spin, UDM_SETBUDDY, (WPARAM)edit, 0);
        SendMessageW(spin, UDM_SETRANGE, 0, MAKELONG(180, WORD(-180)));
    }
    if (m->Position != 0)
        m->Angle = 0;
    NVDlgEnable(hDlg, IDC_STAMP_ANGLE, m->Position == 0);
    SendMessageW(spin, UDM_SETPOS, 0, MAKELONG(WORD(m->Angle), 0));
    // Shown or hidden only: what is enabled was settled above.
    for (int id = IDC_STAMP_TEXTGROUP; id <= IDC_STAMP_ANGLESPIN; ++id)
        NVDlgShow(hDlg, id, m->Kind == 1);
    for (int id = IDC_STAMP_BMPGROUP; id <= IDC_STAMP_BROWSE; ++id)
        NVDlgShow(hDlg, id, m->Kind == 0);
    CheckRadioButton(hDlg, IDC_STAMP_TEXTRADIO, IDC_STAMP_BITMAPRADIO,
                     m->Kind == 1 ? IDC_STAMP_TEXTRADIO : IDC_STAMP_BITMAPRADIO);
    return TRUE;
}

BOOL OnChangeFontTypeCombo(HWND hDlg, UiData* ui) {
    const int row = NVDlgCurRow(hDlg, IDC_STAMP_FONT);
    if (row < 0 || !ui->pStampFontIDs)
        return FALSE;
    NVStampMark* m = NVStampOf(ui);
    m->FontId = NVGetFontID(row, ui->pStampFontIDs);
    const int pos = FacePosOfRow(hDlg, ui, row);
    ui->wDevFontPos = WORD(pos >= 0 ? pos : 0);
    m->FontFlags = 0;
    if (const NVDevFontEntry* f = CurrentFace(ui); f && !f->wRegularID) {
        const bool b = f->wBoldID, i = f->wItalicID, bi = f->wBoldItalicID;
        if (b && !i && !bi)
            m->FontId = f->wBoldID, m->FontFlags = 0x0001;
        else if (i && !b && !bi)
            m->FontId = f->wItalicID, m->FontFlags = 0x0002;
        else if (bi && !b && !i)
            m->FontId = f->wBoldItalicID, m->FontFlags = 0x0003;
        else if (b && bi && !i)
            m->FontId = f->wBoldID, m->FontFlags = 0x0001;
    }
    DispFontButton(hDlg, ui);
    return TRUE;
}

namespace {

BOOL ToggleStyle(HWND hDlg, UiData* ui, WORD bit, int button) {
    NVStampMark* m = NVStampOf(ui);
    const NVDevFontEntry* f = CurrentFace(ui);
    const bool allowed = f && (bit == 0x0001 ? f->bBoldOK : f->bItalicOK) == 1;
    if (allowed && !(m->FontFlags & bit)) {
        m->FontFlags |= bit;
        SetCorrectFontID(ui);
        if (m->FontId == 0) {
            // No such variant of the face.
            m->FontFlags &= ~bit;
            SetCorrectFontID(ui);
        }
    } else {
        m->FontFlags &= ~bit;
    }
    SetFocus(GetDlgItem(hDlg, IDC_STAMP_FONT));
    KeepOkDefault(hDlg, button);
    ShowPressed(hDlg, button, m->FontFlags & bit);
    SetCorrectFontID(ui);
    return TRUE;
}

}  // namespace

BOOL OnChangeBoldCheck(HWND hDlg, UiData* ui) { return ToggleStyle(hDlg, ui, 0x0001, IDC_STAMP_BOLD); }
BOOL OnChangeItalicCheck(HWND hDlg, UiData* ui) { return ToggleStyle(hDlg, ui, 0x0002, IDC_STAMP_ITALIC); }

BOOL OnAngleEditWillChange(HWND hDlg, UiData* ui) {
    NVStampMark* m = NVStampOf(ui);
    char text[16] = {};
    GetDlgItemTextA(hDlg, IDC_STAMP_ANGLE, text, sizeof text);
    const long v = std::strtol(text, nullptr, 10);
    if (v < -180 || v > 180) {
        char back[16];
        wsprintfA(back, "%d", int(m->Angle));
        SetDlgItemTextA(hDlg, IDC_STAMP_ANGLE, back);
        return FALSE;
    }
    if (m->Angle == SHORT(v))
        return TRUE;
    m->Angle = SHORT(v);
    InitializeShowStampMark(hDlg, ui);
    return TRUE;
}
