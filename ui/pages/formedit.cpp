// Saving, changing and deleting custom paper sizes in the custom-paper
// store; each edit answers the record's form base rebuilt with the store's
// user sizes, which the caller takes in place of its own.
#include "common/helpers.h"
#include "services.h"

namespace {

struct PaperStore : NVTagStore {
    NVTAGSubDeleteProc remove = nullptr;
    NVTAGSubInsertProc insert = nullptr;
    bool open() {
        if (!Bind())
            return false;
        remove = NVBindProc<NVTAGSubDeleteProc>(dll, "NVTAGSubDelete");
        insert = NVBindProc<NVTAGSubInsertProc>(dll, "NVTAGSubInsert");
        return Open("NVCPSSYS.DAT", "NVCPSU%d.CPU") != 0 && h != nullptr;
    }
};

// The form base after an edit the store made: the spooler's forms with the
// store's user sizes. When no user size is left (the last one was deleted)
// it is the spooler's forms alone, so a deleted size never stays listed.
NVFormBase* _ReMakeFormBase(UiData* ui) {
    NVFormBase* fresh = NVGetFormBase(NVUiModule(), ui->hPrinter, ui->pModel);
    if (!fresh)
        return nullptr;
    NVFormBase* merged = NVChangeFormBase(NVUiModule(), ui->hPrinter, ui->pModel, fresh);
    if (!merged)
        return fresh;
    GlobalFree(fresh);
    return merged;
}

}  // namespace

NVFormBase* NVAddFormBase(UiData* ui, const NVFreePaperRecord* record, LPCWSTR name) {
    if (!ui || !record || !name)
        return nullptr;
    LPSTR ansi = NVUnicodeToMultibyte(name);
    if (!ansi)
        return nullptr;
    int rc = 0;
    {
        PaperStore store;
        if (store.open() && store.insert)
            rc = store.insert(store.h, record, ansi, sizeof *record, NVTAG_KIND_CUSTOMPAPER) & 0xFFFF;
    }
    GlobalFree(ansi);
    return rc ? _ReMakeFormBase(ui) : nullptr;
}

NVFormBase* NVDelFormBase(UiData* ui, const NVFreePaperRecord* record, DWORD) {
    if (!ui || !record || record->Id < 1000)
        return nullptr;
    int rc = 0;
    {
        PaperStore store;
        if (store.open() && store.remove)
            rc = store.remove(store.h, WORD(record->Id - 1000), NVTAG_KIND_CUSTOMPAPER);
    }
    return rc ? _ReMakeFormBase(ui) : nullptr;
}

NVFormBase* NVChangeFormBaseData(UiData* ui, const NVFreePaperRecord* record) {
    if (!ui || !record || record->Id < 1000)
        return nullptr;
    int rc = 0;
    {
        PaperStore store;
        if (store.open() && store.change)
            rc = store.change(store.h, WORD(record->Id - 1000), record, sizeof *record, NVTAG_KIND_CUSTOMPAPER);
    }
    return rc ? _ReMakeFormBase(ui) : nullptr;
}
