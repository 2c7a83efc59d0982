// The UI context: everything one request of the user interface works on,
// built at its start and released whole at its end.
#include "pages500.h"
#include "dialogs500.h"
#include "uimono.h"

namespace {

// Set by NVUiMonoSetModule and returned by NVUiMonoModule.
HMODULE g_self = nullptr;

template <typename F>
bool Bind(HMODULE m, LPCSTR name, F& out)
{
    // Goes through void* to reach the function-pointer type F. A missing export leaves out null
    // and returns false.
    out = reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(m, name)));
    return out != nullptr;
}

// The stored substitution table, or the model default when the stored
// count is missing or 0; a stored count whose table is missing or of
// another size also gives the default, so the printer's sheets still open.
bool LoadTtsTable(NVUiContext500* c)
{
    DWORD count = 0, type = 0, needed = 0;
    const DWORD rc = GetPrinterDataW(c->printer, (LPWSTR)u"NVNumberTTSTable", &type, (LPBYTE)&count, 4, &needed);
    // The count must come back as exactly 4 bytes. Capping it at 0xFFFF lets it fit the WORD count
    // and keeps count * 128 from overflowing.
    if (rc == ERROR_SUCCESS && needed == 4 && count > 0 && count <= 0xFFFF) {
        const DWORD bytes = count * 128;
        BYTE* table = (BYTE*)NVAllocMem(bytes);
        // An allocation failure returns false without trying the model default.
        if (!table)
            return false;
        DWORD got = 0;
        // The stored table is taken only when exactly count * 128 bytes come back.
        if (GetPrinterDataW(c->printer, (LPWSTR)u"NVTTSTable", &type, table, bytes, &got) == ERROR_SUCCESS &&
            got == bytes) {
            c->ttsTable = table;
            c->ttsCount = WORD(count);
            return true;
        }
        NVFreeMem(table);
    }
    WORD n = 0;
    c->ttsTable = NVGetDefaultTtsTable(c->resourceModule, c->printer, c->modelRecord->miTtsDefId, &n);
    c->ttsCount = n;
    // A resource count of 0 still yields a one-byte block with a count of 0, which counts as
    // success here.
    return c->ttsTable != nullptr;
}

bool BindTag(NVUiContext500* c)
{
    NVTagBinding500& t = c->tag;
    t.module = c->tagModule;
    HMODULE m = c->tagModule;
    // The chain stops at the first missing export, leaving every later pointer null; all eleven
    // must resolve. module is set even on failure.
    return Bind(m, "NVTAGGetSubID", t.GetSubID) && Bind(m, "NVTAGGetSubName", t.GetSubName) &&
           Bind(m, "NVTAGGetSubstance", t.GetSubstance) && Bind(m, "NVTAGSubChange", t.SubChange) &&
           Bind(m, "NVTAGSubDelete", t.SubDelete) && Bind(m, "NVTAGSubInsert", t.SubInsert) &&
           Bind(m, "NVTAGOpenTag", t.OpenTag) && Bind(m, "NVTAGCloseTag", t.CloseTag) &&
           Bind(m, "NVTAGGetVersion", t.GetVersion) && Bind(m, "NVTAGSetVersion", t.SetVersion) &&
           Bind(m, "NVTAGMergeDat", t.MergeDat);
}

bool BindForm(NVUiContext500* c)
{
    NVFormBinding500& f = c->form;
    HMODULE m = c->formModule;
    // All seven exports must resolve, and the chain stops at the first one missing.
    return Bind(m, "NVGetFormListNum", f.GetFormListNum) && Bind(m, "NVGetFormList", f.GetFormList) &&
           Bind(m, "NVFormDetailsDlg", f.FormDetailsDlg) && Bind(m, "NVCreateFormDlg", f.CreateFormDlg) &&
           Bind(m, "NVEntryFormEditDlg", f.EntryFormEditDlg) && Bind(m, "NVDriverFormService", f.DriverFormService) &&
           Bind(m, "NVSetFormConfirm", f.SetFormConfirm);
}

// Fills the context in dependency order. On any failure it returns false and leaves what it
// already acquired in c for NVDestroyUiContext, which can tell what is missing because the context
// starts zeroed. NOUI stops after the flags, DEVICE stops after the monitor query, and the other
// kinds also load the tag and form modules.
bool Build(NVUiContext500* c, HANDLE printer, const DEVMODEW* in, WORD kind)
{
    c->resourceModule = NVGetResourceModule(printer);
    if (!c->resourceModule)
        return false;
    // The model record supplies the id, the language and the lists that every later step reads.
    c->modelRecord = NVGetModelRecord(printer, c->resourceModule, c->driverName);
    if (!c->modelRecord)
        return false;
    c->modelId = c->modelRecord->miModelId;
    c->printer = printer;
    c->createKind = kind;
    c->langMatch = NVIsUserLanguage(c->modelRecord->miLangId);

    c->paperTable = (NVPaperTable500*)NVLoadResourceData(c->resourceModule, NV500_PAPERTABLE_ID, NV500_RT_PAPERTABLE);
    if (!c->paperTable)
        return false;
    // Forms are added from the paper table, so the table is loaded first.
    NVAddModelForms(c->resourceModule, printer, c->modelRecord, c->paperTable);
    c->paperList = NVBuildPaperList(c->resourceModule, printer, c->modelRecord);
    if (!c->paperList)
        return false;
    // The merged list replaces the built one only when the merge returns a new list.
    if (NVPaperList500* merged =
            NVMergeUserPapers(c->resourceModule, printer, c->modelRecord, c->paperList, int(c->langMatch))) {
        NVFreeMem(c->paperList);
        c->paperList = merged;
    }
    NVSetCustomPaperEntry(c->paperList, in);

    c->deviceProperty = (DeviceProperty500*)NVAllocMem(NV500_PROPERTY_SIZE);
    if (!c->deviceProperty || !NVReadDeviceProperty(printer, c->resourceModule, c->modelId, c->deviceProperty))
        return false;
    if (LPSTR name = NVGetAnsiPrinterName(printer)) {
        // Zeroed first, so the name copied below, at most 31 characters, keeps zeros after it.
        NVFillMem(c->deviceProperty->dpPrinterName, 0, sizeof c->deviceProperty->dpPrinterName);
        for (int i = 0; i < 31 && name[i]; ++i)
            c->deviceProperty->dpPrinterName[i] = name[i];
        NVFreeMem(name);
    }

    c->devmode = (Devmode500*)NVAllocMem(NV500_DEVMODE_SIZE);
    if (!c->devmode)
        return false;
    // For device creation the devmode stays zero-filled and no mailbox flag is read.
    if (kind != NV500_CREATE_DEVICE) {
        // The printer's stored devmode comes first and the model default second; only when both
        // fail does Build fail.
        if (!NVGetPrinterInfo(printer, c->devmode, NV500_INFO_DEVMODE) &&
            !NVLoadDefDevmode(c->resourceModule, c->modelId, c->devmode))
            return false;
        // The last argument tells the converter whether the incoming devmode is not this
        // generation's format.
        if (in)
            NVConvertDevmode(c->devmode, in, !NVIsDevmode500(in));
        NVCorrectDevmode(c->resourceModule, c->modelRecord, c->devmode, c->deviceProperty, printer, c->paperList,
                         c->paperTable);
        if (c->modelRecord->miMailboxUnitCount) {
            const LONG flag = NVGetMailboxFlag(printer);
            // A result of -1 means no stored flag, so the property's own flag is used.
            c->mailboxFlag = flag == -1 ? c->deviceProperty->dpMailboxFlag : DWORD(flag);
        }
    }
    if (!LoadTtsTable(c))
        return false;

    // Assigned rather than OR-ed, so only the created bit survives from earlier.
    c->flags = NV500_CTX_CREATED;
    BOOL isFile = FALSE;
    // The not-file-port bit is set also when the port query fails.
    if (!(NVIsFilePort(printer, &isFile) && isFile))
        c->flags |= NV500_CTX_NOT_FILE_PORT;
    if (NVCanWriteDriverDir(printer))
        c->flags |= NV500_CTX_DIR_WRITABLE;
    if (kind == NV500_CREATE_NOUI)
        return true;

    c->uiResourceModule = NVLoadUiResourceModule(printer, c->modelRecord);
    if (!c->uiResourceModule)
        return false;
    // maxMemory starts at 0 from the zeroed context and ends as the largest memory-list value.
    for (WORD i = 0; i < c->modelRecord->miMemoryCount; ++i) {
        const DWORD v = NVModelDword500(c->modelRecord, c->modelRecord->miMemoryList, i);
        if (v > c->maxMemory)
            c->maxMemory = v;
    }
    BOOL found = FALSE;
    if (NVQueryMonitorInfo(printer, nullptr, 0, &found, nullptr) && found)
        c->flags |= NV500_CTX_MONITOR3;
    if (kind == NV500_CREATE_DEVICE)
        return true;

    c->tagModule = NVLoadTagModule(printer);
    if (!c->tagModule || !BindTag(c))
        return false;
    LPSTR name = NVGetAnsiPrinterName(printer);
    // A missing printer name counts as a failed open. tagHandle is cleared so NVDestroyUiContext
    // does not close it.
    const bool opened = name && c->tag.OpenTag(&c->tagHandle, name, int(c->langMatch)) != 0;
    NVFreeMem(name);
    if (!opened) {
        c->tagHandle = nullptr;
        return false;
    }
    c->formModule = NVLoadFormModule(printer);
    return c->formModule && BindForm(c);
}

} // namespace

// Page procedures indexed by page kind, with index 0 unused. A null entry falls back to
// NVDefaultPageProc500 in NVMakePageDescriptor.
DLGPROC g_NV500PageProcs[10] = {};

// The apply-state bit of a page by its template (either language set).
DWORD NVPageApplyBit(const PROPSHEETPAGEW* page, bool* device)
{
    // The template is an integer resource id. Ids of 2000 and above are the other language's set,
    // 1000 higher, so 2101 maps to 1101, a device page with bit 0x04. Templates such as 1103 get
    // bit 0.
    const WORD t = WORD(ULONG_PTR(page->pszTemplate));
    const WORD base = t >= 2000 ? WORD(t - 1000) : t;
    *device = base >= 1100;
    switch (base) {
    case 1000: return 0x01;
    case 1001: return 0x02;
    case 1003: return 0x04;
    case 1002: return 0x08;
    case 1004: return 0x10;
    case 1100: return 0x01;
    case 1102: return 0x02;
    case 1101: return 0x04;
    default: return 0;
    }
}

// A page whose own procedure has not come yet: it keeps the sheet's
// apply-state word as every page does (its bit cleared when it is made,
// set again at Apply), so the sheet's result stays right.
INT_PTR CALLBACK NVDefaultPageProc500(HWND page, UINT msg, WPARAM, LPARAM lParam)
{
    if (msg == WM_INITDIALOG) {
        const PROPSHEETPAGEW* psp = (const PROPSHEETPAGEW*)lParam;
        NVUiContext500* c = psp ? (NVUiContext500*)psp->lParam : nullptr;
        // The page structure is kept in DWLP_USER so PSN_APPLY can reach the context again.
        SetWindowLongPtrW(page, DWLP_USER, (LONG_PTR)psp);
        bool device = false;
        const DWORD bit = psp ? NVPageApplyBit(psp, &device) : 0;
        if (c)
            (device ? c->deviceSheetKind : c->documentSheetKind) &= ~bit;
        return TRUE;
    }
    if (msg == WM_NOTIFY && lParam && ((const NMHDR*)lParam)->code == PSN_APPLY) {
        const PROPSHEETPAGEW* psp = (const PROPSHEETPAGEW*)GetWindowLongPtrW(page, DWLP_USER);
        NVUiContext500* c = psp ? (NVUiContext500*)psp->lParam : nullptr;
        bool device = false;
        const DWORD bit = psp ? NVPageApplyBit(psp, &device) : 0;
        if (c)
            (device ? c->deviceSheetKind : c->documentSheetKind) |= bit;
        // PSNRET_NOERROR lets the sheet go on applying.
        SetWindowLongPtrW(page, DWLP_MSGRESULT, PSNRET_NOERROR);
        return TRUE;
    }
    return FALSE;
}

HMODULE NVUiMonoModule(void) { return g_self; }
void NVUiMonoSetModule(HMODULE module) { g_self = module; }

BYTE* NVGetDefaultTtsTable(HMODULE resourceModule, HANDLE, WORD tableId, WORD* count)
{
    // *count is 0 unless a table is returned.
    if (count)
        *count = 0;
    BYTE* wide = (BYTE*)NVLoadResourceData(resourceModule, tableId, NV500_RT_SUBST);
    if (!wide)
        return nullptr;
    WORD n = 0;
    NVCopyMem(&n, wide, 2);
    // The result holds only the pairs, 128 bytes each, without the leading count word; the
    // converted block is freed before returning.
    BYTE* table = (BYTE*)NVAllocMem(128u * n);
    if (table) {
        NVCopyMem(table, wide + 2, 128u * n);
        if (count)
            *count = n;
    }
    NVFreeMem(wide);
    return table;
}

NVUiContext500* NVCreateUiContext(HANDLE printer, const DEVMODEW* incoming, WORD kind, LPCWSTR)
{
    // A private heap holds the context and the UI's small blocks, so NVDestroyUiContext can free
    // them all at once. With HEAP_NO_SERIALIZE it must not be used from two threads at once.
    HANDLE heap = HeapCreate(HEAP_NO_SERIALIZE, 8192, 0);
    if (!heap)
        return nullptr;
    // HEAP_ZERO_MEMORY leaves every member null or 0, which is what lets a half-built context be
    // destroyed.
    NVUiContext500* c = (NVUiContext500*)HeapAlloc(heap, HEAP_ZERO_MEMORY, sizeof(NVUiContext500));
    if (!c) {
        HeapDestroy(heap);
        return nullptr;
    }
    c->heap = heap;
    if (!Build(c, printer, incoming, kind)) {
        NVDestroyUiContext(c);
        return nullptr;
    }
    return c;
}

// Releases whatever Build reached, since the context started zeroed. The heap goes last because
// the context itself lives in it, so c is invalid afterwards.
void NVDestroyUiContext(NVUiContext500* c)
{
    if (!c)
        return;
    // The tag handle is closed before the modules are unloaded, since CloseTag comes from the tag
    // module.
    if (c->tagHandle && c->tag.CloseTag)
        c->tag.CloseTag(c->tagHandle);
    // A failed detection leaves the bidirectional library bound until now.
    NVBidiReleaseAll(c);
    NVCloseModule(c->resourceModule);
    NVCloseModule(c->uiResourceModule);
    NVCloseModule(c->tagModule);
    NVCloseModule(c->stampModule);
    if (c->imageListLarge)
        ImageList_Destroy((HIMAGELIST)c->imageListLarge);
    if (c->imageListSmall)
        ImageList_Destroy((HIMAGELIST)c->imageListSmall);
    if (c->gdiObject)
        DeleteObject((HGDIOBJ)c->gdiObject);
    NVFreeMem(c->workMemory);
    NVFreeMem(c->paperTable);
    NVFreeMem(c->modelRecord);
    NVFreeMem(c->paperList);
    NVFreeMem(c->deviceProperty);
    NVFreeMem(c->devmode);
    NVFreeMem(c->helpFile);
    // detectBuffer is a block of the heap, which goes whole below.
    NVCloseModule(c->formModule);
    NVFreeMem(c->ttsTable);
    HeapDestroy(c->heap);
}

NVPageDescriptor500* NVMakePageDescriptor(NVUiContext500* c, int pageKind)
{
    // Maps page kinds 1 to 9 to templates, with index 0 unused. Kind 6 gives 1101, or 2101 when
    // the language does not match.
    static const WORD kTemplates[10] = {0, 1000, 1001, 1003, 1002, 1004, 1101, 1102, 1100, 1103};
    if (!c || pageKind < 1 || pageKind > 9)
        return nullptr;
    // Comes from the context heap, so it is freed with the context.
    NVPageDescriptor500* d =
        (NVPageDescriptor500*)HeapAlloc(c->heap, HEAP_ZERO_MEMORY, sizeof(NVPageDescriptor500));
    if (!d)
        return nullptr;
    d->page.dwSize = NV500_PAGE_DESCRIPTOR_SIZE;
    d->page.dwFlags = PSP_USEICONID | PSP_HASHELP;
    d->page.hInstance = (HINSTANCE)c->uiResourceModule;
    d->page.pszTemplate = MAKEINTRESOURCEW(kTemplates[pageKind] + (c->langMatch ? 0 : 1000));
    // The page's own procedure comes first, then the table entry, then the default.
    if (DLGPROC own = NVPageProc500(pageKind))
        d->page.pfnDlgProc = own;
    else
        d->page.pfnDlgProc = g_NV500PageProcs[pageKind] ? g_NV500PageProcs[pageKind] : &NVDefaultPageProc500;
    // Page procedures read the context back from lParam.
    d->page.lParam = (LPARAM)c;
    return d;
}

LONG NVCallCommonPropertySheet(HWND window, PFNPROPSHEETUI sheet, LPARAM lParam, DWORD* result)
{
    // The library is loaded only for this one call. -1 is returned when the library or its export
    // is missing; otherwise the sheet function's result.
    HMODULE host = LoadLibraryA("compstui.dll");
    if (!host)
        return -1;
    PFNCOMMONPROPERTYSHEETUIW ui = nullptr;
    LONG rc = -1;
    if (Bind(host, "CommonPropertySheetUIW", ui))
        rc = ui(window, sheet, lParam, result);
    FreeLibrary(host);
    return rc;
}

// Swaps in working copies of the devmode and paper list and parks the originals in the saved
// members. On failure nothing changes. A successful call must be paired with NVRestoreWorkData
// using the returned pointers.
BOOL NVBackupWorkData(NVUiContext500* c, Devmode500** devmode, NVPaperList500** list)
{
    if (!c || !devmode || !list)
        return FALSE;
    Devmode500* dm = (Devmode500*)HeapAlloc(c->heap, 0, NV500_DEVMODE_SIZE);
    NVPaperList500* pl = NVCopyPaperList(c->paperList);
    if (!dm || !pl) {
        if (dm)
            HeapFree(c->heap, 0, dm);
        NVFreeMem(pl);
        return FALSE;
    }
    NVCopyMem(dm, c->devmode, NV500_DEVMODE_SIZE);
    c->savedDevmode = c->devmode;
    c->savedPaperList = c->paperList;
    c->devmode = dm;
    c->paperList = pl;
    *devmode = dm;
    *list = pl;
    return TRUE;
}

// Without a prior backup it does nothing, and the working copies are not freed. Otherwise it
// always puts the originals back and frees the working copies, which must be the ones from
// NVBackupWorkData.
void NVRestoreWorkData(NVUiContext500* c, Devmode500* devmode, NVPaperList500* list, BOOL commit)
{
    if (!c || !c->savedDevmode)
        return;
    if (commit) {
        NVCopyMem(c->savedDevmode, devmode, NV500_DEVMODE_SIZE);
        // A list whose count changed replaces the original with a fresh copy. If that copy fails,
        // the original list is kept as it was, while the devmode is still committed.
        if (list && c->savedPaperList && list->count != c->savedPaperList->count) {
            if (NVPaperList500* grown = NVCopyPaperList(list)) {
                NVFreeMem(c->savedPaperList);
                c->savedPaperList = grown;
            }
        } else if (list && c->savedPaperList) {
            NVCopyMem(c->savedPaperList, list, NVPaperListSize(list->count));
        }
    }
    c->devmode = c->savedDevmode;
    c->paperList = c->savedPaperList;
    c->savedDevmode = nullptr;
    c->savedPaperList = nullptr;
    HeapFree(c->heap, 0, devmode);
    NVFreeMem(list);
}
