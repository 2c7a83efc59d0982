// The user interface's own resources: the dialog templates of its pages and
// dialogs (both language sets), its icons and the strings they show, joined
// with the model resources into the table the library carries.
#pragma once
#include <deque>
#include <vector>
#include <windows.h>

// Collects the resources of one part of the user interface. Dialog ids are
// those of the resource (1xxx the served language, 2xxx English); string
// ids are whole resource ids (the base id + 10000 English, + 20000 served).
class NVUiResourceBuilder {
public:
    void dialog(WORD id, const DLGTEMPLATE* t);
    void icon(WORD id);
    // A bitmap: a .bmp file's bytes less its 14-byte file header.
    void bitmap(WORD id, std::vector<BYTE> dib);
    void string(UINT id, const WCHAR* text);
    // The same base id in both sets.
    void strings(UINT baseId, const WCHAR* english, const WCHAR* served);

    std::vector<DelvoResource> resources;
    std::vector<DelvoString> strs;
    std::deque<std::vector<BYTE>> blobs;
};

// Each part of the user interface adds its own resources: the settings
// dialogs (and their messages) here, the pages in their own function.
void NVAddDialogResources(NVUiResourceBuilder& b);
void NVAddPages1Resources(NVUiResourceBuilder& b);
void NVAddWatermarkResources(NVUiResourceBuilder& b);
// The NT 4.0 build's Utility pages (ui/nt40).
void NVAddUtilityResources(NVUiResourceBuilder& b);
// The NT 4.0 build's option-synchronisation dialogs (ui/nt40).
void NVAddSyncResources(NVUiResourceBuilder& b);
// A plain picture of our own (a framed w x h bitmap marked by its number).
std::vector<BYTE> NVUiPicture(int w, int h, int number);

// The library's resource table: every part's resources and strings and the
// model resources (no exports, no entry).
const DelvoModuleTable* NVUiResourceTable();

// A user-interface library's table: its exports and entry over the shared
// resources and strings above.
DelvoModuleTable NVUiModuleTable(const DelvoExport* exports, DWORD exportCount, DelvoEntryProc entry);
