// The device-data interface of the Windows 2000 generation: the NVDD_
// exports (declared with the NT generation's in ui/devdata.h, whose item
// codes, result codes and caller-block checks they share) and the routines
// the items share. One call opens the printer named in the caller's block,
// its resource module, model record and device property, runs the item on
// a copy of the caller's devmode and writes the copy back only when the
// item succeeded, so a refused call leaves the caller's job as it was.
#pragma once
#include "common/overlay.h"
#include "ui/devdata.h"
#include "uimono.h"

// The caller's devmode (public part, 220 bytes) and private part (560
// bytes) lie where the block's offset words say.
#define NVDD500_PUBLIC_SIZE NV500_PUBLIC_SIZE
#define NVDD500_PRIVATE_SIZE NV500_PRIVATE_SIZE

struct NVDDCall500 {
    char printerName[NVDD_PRINTER_NAME_MAX];
    HANDLE printer = nullptr;
    HMODULE res = nullptr;
    NVModelInfo500* model = nullptr;
    DeviceProperty500* prop = nullptr;
    Devmode500 dm = {};            // the caller's devmode, worked on here
    NVPaperTable500* table = nullptr;
    NVPaperList500* list = nullptr;
    NVUiContext500* checks = nullptr;  // model and paper list for the feature checks

    ~NVDDCall500();
    // Loaded on first use; null when they cannot be had.
    const NVPaperTable500* paperTable();
    const NVPaperList500* paperList();
    // The feature checks' view of this call (model record and paper list).
    const NVUiContext500* featureContext();
};

// Paper codes: 256 for the user-defined size, else the paper table's code
// of a model paper id (its second word); 0 when the model has no such paper.
WORD NVDDPaperCode(NVDDCall500& c, WORD paperId);
// The model paper id whose code is `code`; 0 when none.
WORD NVDDPaperFromCode(NVDDCall500& c, WORD code);
// 1 when the model's paper may serve as output paper: its paper-list entry
// is not marked as one that must be fitted onto another.
BOOL NVDDIsOutputPaper(NVDDCall500& c, WORD paperId);
// The model paper id of a form index through the paper list (0 none).
WORD NVDDModelPaper(NVDDCall500& c, WORD formIndex);
// The form index of a model paper id (256 for the user size); 0 none.
WORD NVDDFormIndex(NVDDCall500& c, WORD paperId);
// The overlay page-info record for the form module (names stay 0).
BOOL NVDDMakePageInfo(NVDDCall500& c, NVOverlayPageInfo* info);
// Loads a module of a printer by module kind; null when any step fails.
HMODULE NVDDLoadModule(LPCSTR printerName, int kind);
// Recomputes pvZoomX/Y from output paper and paper; a paper missing from
// the list or of size 0 keeps 100. 0 when the paper list cannot be had.
BOOL NVDDRecalcZoom(NVDDCall500& c);
// 1 when the printer may be administered (NVPermission could be written
// through a second, fully privileged handle).
BOOL NVDDPermissionProbe(LPCSTR printerName);

// The item rules; the opening and closing are done by the exports.
int NVDDRange500(NVDDCall500& c, WORD item, void* record);
int NVDDGet500(NVDDCall500& c, WORD item, void* record);
int NVDDSet500(NVDDCall500& c, WORD item, ULONG_PTR value);
