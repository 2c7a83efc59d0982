// A device instance with the model resources' device fonts, for the text tests.
#pragma once
#include <vector>
#include "common/models/model_resources.h"
#include "fonts.h"

// Zero-filled device data (GPTR clears it) with the magic, module, model and 600 dpi set, so
// DrvTextOut's magic check passes; tests load the device-font metrics themselves.
struct FontDev {
    DEVDATA* pdev = static_cast<DEVDATA*>(GlobalAlloc(GPTR, sizeof(DEVDATA)));
    FontDev(HMODULE module, WORD model, std::vector<DWORD> cards = {}) {
        pdev->dwMagic = NV_DEVDATA_MAGIC;
        pdev->hModule = module;
        pdev->PrinterStatus.wModelId = model;
        pdev->PrinterStatus.wXRes = pdev->PrinterStatus.wYRes = 600;
        pdev->cFontCards = DWORD(cards.size());
        for (size_t i = 0; i < cards.size() && i < 5; ++i) pdev->dwFontCards[i] = cards[i];
    }
    ~FontDev() {
        // Metrics loaded by NVLoadIFIMetrics are released before the block holding their pointers
        // is freed.
        NVFreeIFIMetrics(pdev);
        GlobalFree(pdev);
    }
    // Copying is deleted so each block is freed once.
    FontDev(const FontDev&) = delete;
    FontDev& operator=(const FontDev&) = delete;
    DHPDEV dh() const { return reinterpret_cast<DHPDEV>(pdev); }
};

inline HMODULE FontModels() { return DelvoModuleFromTable("h12_fontmodels.dll", NVModelResourceTable()); }
