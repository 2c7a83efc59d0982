// Small services of the pages: the version dialog, message boxes from the
// UI resources, name ids, paper codes and model lookups.
#include "uimono.h"
#include <initializer_list>

namespace {

// A linear search of ids for id.
bool Any(WORD id, std::initializer_list<WORD> ids)
{
    for (WORD i : ids)
        if (i == id)
            return true;
    return false;
}

} // namespace

INT_PTR CALLBACK fnVersionDialog(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_INITDIALOG) {
        const NVUiContext500* c = (const NVUiContext500*)lParam;
        // A missing context or model record counts as not high-end.
        const bool highEnd = c && c->modelRecord && (c->modelRecord->miFlags81 & NV500_F81_HIGH_END);
        WCHAR text[64];
        // %.2u pads the minor number to two digits, so the text is "Version 2.03".
        wsprintfW(text, u"Version %u.%.2u", 2u, 3u);
        // The byte length halved is the character count, so the suffix is appended at the end of
        // the text.
        NVWStrCopy(text + NVWStrByteLength(text) / 2, highEnd ? u"fh" : u"fm");
        SetDlgItemTextW(dialog, NV500_VERSION_TEXT_CONTROL, text);
        return TRUE;
    }
    if (msg == WM_COMMAND && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)) {
        EndDialog(dialog, LOWORD(wParam));
        return TRUE;
    }
    return FALSE;
}

INT_PTR NVShowVersionDialog(HWND window, NVUiContext500* c)
{
    if (!c)
        return 0;
    // The dialog comes from resource 1214 when langMatch is set and from 2214 otherwise. The
    // function returns 1 whatever the dialog returns.
    DialogBoxParamW((HINSTANCE)c->uiResourceModule, MAKEINTRESOURCEW(c->langMatch ? 1214 : 2214), window,
                    &fnVersionDialog, (LPARAM)c);
    return 1;
}

int NVMessageBox(HWND window, const NVUiContext500* c, BOOL firstLanguage, UINT captionId, UINT textId, UINT type)
{
    if (!c)
        return -1;
    WCHAR caption[MAX_PATH] = {}, text[MAX_PATH] = {};
    // Failure to load either string returns -1 without showing a box. Note that firstLanguage is
    // passed negated.
    if (!NVLoadLangString(c->uiResourceModule, captionId, caption, MAX_PATH, !firstLanguage) ||
        !NVLoadLangString(c->uiResourceModule, textId, text, MAX_PATH, !firstLanguage))
        return -1;
    return MessageBoxW(window, text, caption, type);
}

UINT NVResolutionNameId(WORD shift, BOOL enhanced, WORD base)
{
    // Example: base 1200 with shift 1 gives 600 dpi, so id 1061, or 1071 when enhanced. Any other
    // dpi stays 0 even when enhanced.
    const DWORD dpi = DWORD(base) >> (shift & 15);
    const UINT id = dpi == 300 ? 1060 : dpi == 600 ? 1061 : dpi == 1200 ? 1062 : 0;
    return id && enhanced ? id + 10 : id;
}

WORD NVSourceNameId(const NVModelInfo500* m, WORD sourceId)
{
    if (!m)
        return 0;
    const WORD lists[2] = {m->miSourceGroups, m->miFeederList};
    const WORD counts[2] = {m->miSourceGroupCount, m->miFeederCount};
    // Source groups are searched first, then the feeder list. The first matching source wins, and
    // 0 means no match.
    for (int k = 0; k < 2; ++k) {
        const NVUnitRow500* r = NVModelList500<NVUnitRow500>(m, lists[k]);
        // Unit rows differ in length, so each next row comes from NVNextUnitRow500, not from
        // indexing.
        for (WORD i = 0; i < counts[k]; ++i, r = NVNextUnitRow500(r)) {
            const NVSourceRow500* rows = NVModelList500<NVSourceRow500>(m, r->list);
            for (WORD s = 0; s < r->count; ++s)
                if (rows[s].sourceId == sourceId)
                    return rows[s].stringId;
        }
    }
    return 0;
}

BOOL NVGetPaperCode(WORD paperId, const NVPaperTable500* table, LPSTR out, WORD* length, BOOL printerName)
{
    const NVPaperTableRow500* row = NVFindPaperRow500(table, paperId);
    if (!row || !out)
        return FALSE;
    const char* src = printerName ? row->printerName : row->command;
    // out must hold max + 1 bytes. A missing row returns FALSE and leaves out unwritten.
    const WORD max = printerName ? 6 : 4;   // characters before the NUL
    WORD n = 0;
    while (n < max && n < 10 && src[n]) {
        out[n] = src[n];
        ++n;
    }
    out[n] = 0;
    if (length)
        *length = n;
    return TRUE;
}

BOOL NVIsPaperIdAllowed(WORD paperId)
{
    return !Any(paperId, {20, 27, 28, 37, 43, 256, 517});
}

BOOL NVExceedsMaxSize(LONG width, LONG length, const NVModelInfo500* m)
{
    if (!m)
        return FALSE;
    // A base resolution of 0 is treated as 1. Example: a range of 4800 at base 600 gives 4800 ×
    // 254 / 600 = 2032.
    const LONG bx = m->miBaseResX ? m->miBaseResX : 1, by = m->miBaseResY ? m->miBaseResY : 1;
    return width > LONG(NVSizeRange500(m, 2)) * 254 / bx || length > LONG(NVSizeRange500(m, 3)) * 254 / by;
}

WORD NVFindInstalledMailboxUnit(const NVModelInfo500* m, const DeviceProperty500* p)
{
    if (!m || !p)
        return 0;
    const NVMailboxRow500* rows = NVModelList500<NVMailboxRow500>(m, m->miMailboxUnits);
    // At most 10 installed units are checked, in their stored order, and the first one listed
    // among the mailbox rows is returned.
    const WORD units = p->dpOutUnitCount > 10 ? 10 : p->dpOutUnitCount;
    for (WORD u = 0; u < units; ++u)
        for (WORD r = 0; r < m->miMailboxUnitCount; ++r)
            if (rows[r].unitId == p->dpOutUnitIds[u])
                return p->dpOutUnitIds[u];
    return 0;
}

BOOL NVHasOutputTray307(const NVModelInfo500* m)
{
    if (!m)
        return FALSE;
    const NVUnitRow500* r = NVModelList500<NVUnitRow500>(m, m->miOutUnits);
    for (WORD i = 0; i < m->miOutUnitCount; ++i, r = NVNextUnitRow500(r))
        for (WORD v = 0; v < r->count; ++v)
            if (NVUnitValues500(r)[v] == 307)
                return TRUE;
    return FALSE;
}

void NVClearImagePageOptions(Devmode500* dm)
{
    if (!dm)
        return;
    NVPrivate500& p = dm->priv;
    // Graphics mode 0 also clears the n-up and stamp layouts. Mode 2 with image mode 1 clears only
    // form bit 0 and the job mode.
    if (p.pvGraphicsMode == 0) {
        p.pvLayoutFlags &= ~(NV500_LAYOUT_NUP | NV500_LAYOUT_STAMP);
        p.pvFormFlags &= ~1;
        p.pvJobMode = 0;
    } else if (p.pvGraphicsMode == 2 && p.pvImageMode == 1) {
        p.pvFormFlags &= ~1;
        p.pvJobMode = 0;
    }
}

int NVLoadStampRecord(WORD stampId, NVUiContext500* c)
{
    if (!c || !c->tagHandle || !c->tag.GetSubName || !c->tag.GetSubstance)
        return -1;
    char name[MAX_PATH + 1] = {};
    const int answer = c->tag.GetSubName(c->tagHandle, stampId, name, NV500_TAG_KIND_STAMP);
    if (answer == -1)
        return -1;
    // The devmode's stamp is overwritten only after both tag calls succeed.
    NVStampMark500 record = {};
    if (!c->tag.GetSubstance(c->tagHandle, stampId, &record, sizeof record, NV500_TAG_KIND_STAMP))
        return -1;
    NVCopyMem(&c->devmode->priv.pvStamp, &record, sizeof record);
    // On success the result is the answer from GetSubName.
    return answer;
}

void NVShowControl(HWND dialog, int id, BOOL show)
{
    HWND control = GetDlgItem(dialog, id);
    if (!control)
        return;
    ShowWindow(control, show ? SW_SHOW : SW_HIDE);
    // A hidden control is also disabled, so it cannot take input.
    EnableWindow(control, show);
}

void NVCenterWindow(HWND window)
{
    RECT w = {}, p = {};
    HWND parent = GetParent(window);
    if (!GetWindowRect(window, &w))
        return;
    // Without a parent, or when its rectangle cannot be read, the window is centred on the screen.
    if (!parent || !GetWindowRect(parent, &p))
        p = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    const int width = w.right - w.left, height = w.bottom - w.top;
    int x = p.left + ((p.right - p.left) - width) / 2;
    int y = p.top + ((p.bottom - p.top) - height) / 2;
    // Never above or left of the screen's origin.
    x = x < 0 ? 0 : x;
    y = y < 0 ? 0 : y;
    MoveWindow(window, x, y, width + 1, height + 1, FALSE);
    ShowWindow(window, SW_SHOW);
}

BOOL NVCreateTempFile(LPSTR name260, LPCSTR prefix, HANDLE* file)
{
    if (!name260 || !file)
        return FALSE;
    CHAR dir[MAX_PATH] = {};
    const DWORD n = GetTempPathA(MAX_PATH, dir);
    // GetTempFileNameA with unique 0 already creates the file. CREATE_ALWAYS then reopens it
    // empty, with no sharing. name260 must hold MAX_PATH characters.
    if (!n || n >= MAX_PATH || !GetTempFileNameA(dir, prefix ? prefix : "NV", 0, name260))
        return FALSE;
    *file = CreateFileA(name260, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    return *file != INVALID_HANDLE_VALUE;
}
