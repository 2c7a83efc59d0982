// The per-call UI data record: built from the printer's model, form base,
// device property and working devmode, and freed with its private heap.
#include "uidata.h"
#include "nt40/nt40.h"
#include <cstring>
#include "common/helpers.h"
#include "common/validate.h"

namespace {

HMODULE g_module = nullptr;

}  // namespace

HMODULE NVUiModule() { return g_module; }
void NVUiSetModule(HMODULE module) { g_module = module; }

NVModelInfo* GetLogPrinter(HANDLE hPrinter, LPWSTR driverName32) {
    WCHAR name[32] = {};
    if (!NVGetDriverInfo(hPrinter, name))
        return nullptr;
    if (driverName32)
        NVWStrcpy(driverName32, name);
    LPSTR ansi = NVUnicodeToMultibyte(name);
    if (!ansi)
        return nullptr;
    const int id = NVGetPrinterID(NVUiModule(), ansi);
    GlobalFree(ansi);
    if (id < 1)
        return nullptr;
    return (NVModelInfo*)NVGetResource(NVUiModule(), WORD(id), NV_RT_MODELINFO);
}

BOOL NVLoadDeviceProperty(HMODULE module, HANDLE hPrinter, const NVModelInfo* model, const NVFormBase* fb,
                          NVDeviceProperty* prop) {
    if (!NVGetPrinterData(hPrinter, prop))
        NVGetDefProperty(module, prop, model, fb);
    else
        NVValidateProperty(module, model, prop, hPrinter, fb);
    WCHAR name[32] = {};
    if (NVGetPrinterPortName(hPrinter, name, 2))
        std::memcpy(prop->PanelSettings, name, sizeof name);
    return TRUE;
}

BOOL NVBuildWorkDevmode(HMODULE module, HANDLE hPrinter, const DEVMODEW* pdmIn, DEVMODEW* out,
                        const NVModelInfo* model, NVFormBase* fb, BOOL mergeOwnPrivate) {
    if (pdmIn && mergeOwnPrivate && NVIsOwnGenerationDevmode(pdmIn)) {
        if (NVGetRegDevmode(hPrinter, out) != 1 && NVGetDefDevmode(module, out, model, hPrinter, fb, nullptr) != 1)
            return FALSE;
        MergeDevmode(out, pdmIn, 0);
        return TRUE;
    }
    if (!NVGetRegDevmode(hPrinter, out) && !NVGetDefDevmode(module, out, model, hPrinter, fb, nullptr))
        return FALSE;
    if (pdmIn && !MergeDevmode(out, pdmIn, 1))
        return FALSE;
    return TRUE;
}

namespace {

void* HeapBlock(UiData* ui, DWORD size) { return HeapAlloc(ui->hHeap, HEAP_ZERO_MEMORY, size); }

// The mailbox mask names one installed mailbox: the first set bit between
// the unit's first and last bin, else the last bin alone.
void FixMailboxMask(UiData* ui) {
    NVPrivate* p = NVPriv(ui->pDevmode);
    if (ui->pModel->wModelFlags2 & 0x0001) {
        const int lo = NVGetMultibinStatus(ui->pModel, ui->pDevProp, 1);
        const int hi = NVGetMultibinStatus(ui->pModel, ui->pDevProp, 0);
        bool found = false;
        for (int bin = lo; bin <= hi && bin - lo < 32; ++bin)
            if (p->MailboxBin & (1u << (bin - lo))) {
                found = true;
                break;
            }
        if (!found && hi >= 1 && hi <= 32)
            p->MailboxBin = 1u << (hi - 1);
    }
    ui->dwMailboxMask = p->MailboxBin;
}

// The stored table is taken only when its count and its size agree; any
// other state (no count, a count of 0, a table of another size, as a write
// that failed half-way leaves it) gives the model's default table.
BOOL LoadSubstTable(UiData* ui) {
    NVSubstEntry* table = nullptr;
    DWORD count = 0;
    if (NVReadStoredSubstTable(ui->hPrinter, &table, &count) == NV_STORED_READ) {
        ui->pSubstTable = table;
        ui->wSubstCount = WORD(count);
        return TRUE;
    }
    DWORD n = 0;
    ui->pSubstTable = NVGetDefaultSubstTable(NVUiModule(), ui->hPrinter, ui->pModel->wDefSubstID, &n);
    ui->wSubstCount = WORD(n);
    return ui->pSubstTable != nullptr;
}

// Binds the watermark store and opens it (the shared tag-file store
// helper's one way); a missing library only switches watermarks off. The
// record keeps the library and the store until FreeUiData.
BOOL OpenStampStore(UiData* ui) {
    NVTagStore store;
    if (!store.Bind()) {
        if (!store.dll && ui->wUiKind != NV_UI_KIND_PRINTER)
            NVPriv(ui->pDevmode)->StampFlags &= ~0x0100;
        if (!store.dll)
            return TRUE;
    }
    ui->pfnGetSubID = store.getSubID;
    ui->pfnGetSubName = store.getSubName;
    ui->pfnGetSubstance = store.getSubstance;
    ui->pfnSubChange = store.change;
    ui->pfnSubDelete = store.subDelete;
    ui->pfnSubInsert = store.insert;
    ui->pfnMergeDat = store.mergeDat;
    ui->pfnOpenTag = store.open;
    ui->pfnCloseTag = store.close;
    // The library stays loaded with the record, open or not.
    ui->hTagDll = store.dll;
    store.dll = nullptr;
    if (!store.open || !store.close || !store.OpenWatermarks(ui->bLocalLang ? 1 : 0))
        return FALSE;
    ui->hStampTag = store.h;
    store.h = nullptr;
    ui->dwUiFlags |= NVUI_STAMP_STORE_OPEN;
    return TRUE;
}

void ProbeOverlayEngine(UiData* ui) {
    LPSTR path = NVMakePrinterDirFullPath("NVOVLAY.DLL");
    if (!path)
        return;
    HANDLE f = CreateFileA(path, GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    GlobalFree(path);
    if (f != INVALID_HANDLE_VALUE) {
        CloseHandle(f);
        ui->dwUiFlags |= NVUI_OVERLAY_ENGINE;
    } else if (ui->wUiKind != NV_UI_KIND_PRINTER) {
        NVPriv(ui->pDevmode)->OverlayOn = 0;
    }
}

}  // namespace

UiData* FillUiData(HANDLE hPrinter, const DEVMODEW* pdmIn, WORD wKind) {
    HANDLE heap = HeapCreate(HEAP_NO_SERIALIZE, 8192, 0);
    if (!heap)
        return nullptr;
    auto* ui = (UiData*)HeapAlloc(heap, HEAP_ZERO_MEMORY, sizeof(UiData));
    if (!ui) {
        HeapDestroy(heap);
        return nullptr;
    }
    ui->hHeap = heap;
    ui->hPrinter = hPrinter;
    ui->wUiKind = wKind;
    ui->bLocalLang = NVLangIsSupport();
    HMODULE module = NVUiModule();

    ui->pModel = GetLogPrinter(hPrinter, ui->szDriverName);
    if (ui->pModel)
        ui->pPaperTable = (NVPaperTableHeader*)NVGetResource(module, NV_PAPERTABLE_ID, NV_RT_PAPERTABLE);
    if (ui->pPaperTable)
        ui->pFormBase = NVGetFormBase(module, hPrinter, ui->pModel);
    if (!ui->pFormBase) {
        FreeUiData(ui);
        return nullptr;
    }
    if (NVFormBase* merged = NVChangeFormBase(module, hPrinter, ui->pModel, ui->pFormBase)) {
        GlobalFree(ui->pFormBase);
        ui->pFormBase = merged;
    }
    NVCheckUserDefinePaperSize(ui->pFormBase, pdmIn);

    ui->pDevProp = (NVDeviceProperty*)GlobalAlloc(GPTR, NV_PROPERTY_SIZE);
    ui->pDevmode = (DEVMODEW*)GlobalAlloc(GPTR, NVUiDevmodeSize());
    if (!ui->pDevProp || !ui->pDevmode) {
        FreeUiData(ui);
        return nullptr;
    }
    NVLoadDeviceProperty(module, hPrinter, ui->pModel, ui->pFormBase, ui->pDevProp);

    if (wKind != NV_UI_KIND_PRINTER) {
        if (!NVBuildWorkDevmode(module, hPrinter, pdmIn, ui->pDevmode, ui->pModel, ui->pFormBase, TRUE)) {
            FreeUiData(ui);
            return nullptr;
        }
        NVValidateDevMode(module, ui->pModel, ui->pDevmode, ui->pDevProp, hPrinter, ui->pFormBase, ui->pPaperTable);
        // NT 4.0: the mailbox bins are the user's, kept in the registry; the
        // devmode's mask is not range-corrected.
        if (NVIsNT40Build() && (ui->pModel->wModelFlags2 & NV_MODEL_MAILBOX))
            ui->dwMailboxMask = NVMailboxMaskFromUser(hPrinter, ui->pDevProp);
        else
            FixMailboxMask(ui);
    }
    vGetDeviceHTData(ui, hPrinter, nullptr);
    if (!LoadSubstTable(ui) || !OpenStampStore(ui)) {
        FreeUiData(ui);
        return nullptr;
    }
    ProbeOverlayEngine(ui);
    return ui;
}

void FreeUiData(UiData* ui) {
    if (!ui)
        return;
    if (ui->hStampTag && ui->pfnCloseTag)
        ui->pfnCloseTag(ui->hStampTag);
    if (ui->hTagDll)
        FreeLibrary(ui->hTagDll);
    for (void* block : {(void*)ui->pPaperTable, (void*)ui->pModel, (void*)ui->pFormBase, (void*)ui->pDevProp,
                        (void*)ui->pDevmode, (void*)ui->pSubstTable})
        if (block)
            GlobalFree(block);
    if (ui->hDevFontList)
        GlobalFree(ui->hDevFontList);
    for (HANDLE list : {ui->hImgPaper, ui->hImgOutput})
        if (list)
            ImageList_Destroy((HIMAGELIST)list);
    if (ui->hUtilityBitmap)
        DeleteObject(ui->hUtilityBitmap);
    HeapDestroy(ui->hHeap);
}

namespace {
DWORD FormBaseSize(const NVFormBase* fb) { return DWORD(fb->Count) * sizeof(NVFormRow) + sizeof(NVFormBase); }
}  // namespace

BOOL BackupPrivateData(UiData* ui, DEVMODEW** ppdmWork, NVFormBase** ppFormWork) {
    const DWORD dmSize = NVUiDevmodeSize();
    auto* dm = (DEVMODEW*)HeapBlock(ui, dmSize);
    if (!dm)
        return FALSE;
    auto* fb = (NVFormBase*)GlobalAlloc(GPTR, FormBaseSize(ui->pFormBase));
    if (!fb) {
        HeapFree(ui->hHeap, 0, dm);
        return FALSE;
    }
    std::memcpy(dm, ui->pDevmode, dmSize);
    std::memcpy(fb, ui->pFormBase, FormBaseSize(ui->pFormBase));
    ui->pDevmodeBackup = ui->pDevmode;
    ui->pFormBaseBackup = ui->pFormBase;
    ui->pDevmode = dm;
    ui->pFormBase = fb;
    *ppdmWork = dm;
    *ppFormWork = fb;
    return TRUE;
}

// The larger form-base copy is allocated before anything is changed, so a
// commit that runs out of memory leaves the record as it was before the
// backup (the previous devmode and form base current again) and answers 0.
BOOL RestorePrivateData(UiData* ui, DEVMODEW** ppdmWork, NVFormBase** ppFormWork, BOOL bCommit) {
    DEVMODEW* work = ui->pDevmode;
    NVFormBase* workForm = ui->pFormBase;
    BOOL ok = TRUE;
    if (bCommit) {
        NVFormBase* target = ui->pFormBaseBackup;
        if (target->Count != workForm->Count) {
            target = (NVFormBase*)GlobalAlloc(GPTR, FormBaseSize(workForm));
            if (!target)
                ok = FALSE;
        }
        if (ok) {
            std::memcpy(ui->pDevmodeBackup, work, NVUiDevmodeSize());
            std::memcpy(target, workForm, FormBaseSize(workForm));
            if (target != ui->pFormBaseBackup) {
                GlobalFree(ui->pFormBaseBackup);
                ui->pFormBaseBackup = target;
            }
        }
    }
    ui->pDevmode = ui->pDevmodeBackup;
    ui->pFormBase = ui->pFormBaseBackup;
    ui->pDevmodeBackup = nullptr;
    ui->pFormBaseBackup = nullptr;
    HeapFree(ui->hHeap, 0, work);
    GlobalFree(workForm);
    *ppdmWork = ui->pDevmode;
    *ppFormWork = ui->pFormBase;
    return ok;
}
