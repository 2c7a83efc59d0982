// The user interface's resource table, made once.
#include "uires.h"
#include "common/models/model_resources.h"

namespace {

// An icon group holding one image: the headless window layer needs only
// the group to exist for LoadIcon.
const BYTE kIconGroup[] = {0, 0, 1, 0, 1, 0};

}  // namespace

void NVUiResourceBuilder::dialog(WORD id, const DLGTEMPLATE* t) {
    resources.push_back({RT_DIALOG, MAKEINTRESOURCEA(id), t, DWORD(sizeof *t)});
}

// Every icon id refers to the same group block.
void NVUiResourceBuilder::icon(WORD id) {
    resources.push_back({RT_GROUP_ICON, MAKEINTRESOURCEA(id), kIconGroup, DWORD(sizeof kIconGroup)});
}

// blobs keeps the bytes and the entry points at the stored copy, so those bytes must stay in blobs
// for as long as the table is used.
void NVUiResourceBuilder::bitmap(WORD id, std::vector<BYTE> dib) {
    blobs.push_back(std::move(dib));
    resources.push_back({RT_BITMAP, MAKEINTRESOURCEA(id), blobs.back().data(), DWORD(blobs.back().size())});
}

void NVUiResourceBuilder::string(UINT id, const WCHAR* text) { strs.push_back({id, text}); }

// The English text goes under baseId + 10000 and the served text under baseId + 20000, the two
// offsets NVToolTipSetString chooses between.
void NVUiResourceBuilder::strings(UINT baseId, const WCHAR* english, const WCHAR* served) {
    string(baseId + 10000, english);
    string(baseId + 20000, served);
}

// Built on the first call only. The builder and the table are static and never changed afterwards,
// so the pointers into the builder's vectors stay valid.
const DelvoModuleTable* NVUiResourceTable() {
    static const DelvoModuleTable* table = [] {
        static NVUiResourceBuilder b;
        NVAddDialogResources(b);
        NVAddPages1Resources(b);
        NVAddWatermarkResources(b);
        NVAddUtilityResources(b);
        NVAddSyncResources(b);
        static DelvoModuleTable own = {nullptr, 0, b.resources.data(), DWORD(b.resources.size()),
                                       b.strs.data(), DWORD(b.strs.size()), nullptr};
        return NVModuleTableWithModels(&own);
    }();
    return table;
}

// Joins the caller's exports and entry procedure with the shared resources and strings, so every
// module table made here points at the same built data.
DelvoModuleTable NVUiModuleTable(const DelvoExport* exports, DWORD exportCount, DelvoEntryProc entry) {
    const DelvoModuleTable* res = NVUiResourceTable();
    return DelvoModuleTable{exports,       exportCount,      res->resources, res->resourceCount,
                            res->strings,  res->stringCount, entry};
}
