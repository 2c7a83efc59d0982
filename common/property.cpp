/*
 * Builds the default device property and reads the stored one. NVGetDefProperty copies the model's
 * default record from the resources. It then overwrites the fields it derives from the model:
 * version, model id, card slots, source counts and one row per standard source.
 * NVLocGetDefProperty runs last because the option bits are cleared just before it.
 * NVGetPrinterData reads the stored value with a 4-byte probe first and hands the bytes it gets to
 * NVMergeOldProperty.
 */
#include "property.h"
#include "common/sysseam.h"
#include <algorithm>
#include <cstring>
#include "devmode.h"
#include "formbase.h"
#include "migrate.h"
#include "resources.h"
#include "win/spool.h"

void NVLocGetDefProperty(NVDeviceProperty* prop, const NVModelInfo* model) {
    // Both model flags are required, and the bit is only ever set here, never cleared.
    if ((model->wModelFlags1 & 0x0020) && (model->wModelFlags4 & 0x0001))
        prop->OptionBits |= NVPROP_DUPLEX_UNIT;
}

void NVGetDefProperty(HMODULE module, NVDeviceProperty* prop, const NVModelInfo* model, const NVFormBase* fb) {
    if (!prop || !model)
        return;
    void* res = NVGetResource(module, model->wModelID, NV_RT_DEFPROPERTY);
    if (!res)
        return;
    // The whole 896-byte record comes from the resource, so fields not overwritten below, such as
    // memory and the panel settings, keep the model's defaults.
    std::memcpy(prop, res, NV_PROPERTY_SIZE);
    NVSysFree(res);

    prop->Version = NVGen().driverVersion;
    prop->ModelId = model->wModelID;
    prop->FontCardCount = 0;
    prop->FontCardSlots = model->wFontCardSlots;
    prop->OptSourceCount = 0;
    // SourceCount counts all of the model's sources, while SourceRowCount below counts only the
    // rows written.
    prop->SourceCount = model->stdSources.count + model->optSources.count;

    // One row per standard source (the automatic source has none), then the
    // installed optional sources, of which a new property has none.
    std::memset(prop->SourceRows, 0, sizeof prop->SourceRows);
    const BOOL englishSet = !NVLangIsSupport();
    WORD rows = 0;
    const NVPaperSourceEntry* e = NVModelTable<NVPaperSourceEntry>(model, model->stdSources);
    // At most 10 rows fit; the automatic source is skipped, but the loop still advances e past it.
    for (WORD i = 0; i < model->stdSources.count && rows < 10; ++i, e = NVNextSource(e)) {
        if (e->wSourceID == DMBIN_AUTO)
            continue;
        NVSourceRow& r = prop->SourceRows[rows++];
        r.SourceId = e->wSourceID;
        // The default source gets the model's default paper; every other source gets A4 with
        // string 7 as its name.
        if (e->wSourceID == model->wDefSource) {
            r.FormId = model->wDefPaper;
            NVGetFormName(r.FormId, fb, r.FormName);
        } else {
            r.FormId = DMPAPER_A4;
            NVLoadString(module, 7, r.FormName, 32, englishSet);
        }
        // Terminated by hand in case the loaded name fills all 32 characters.
        r.FormName[31] = 0;
    }
    prop->SourceRowCount = rows;

    prop->OptionBits = 0;
    prop->OutputOptionCount = 0;
    prop->Flags = NVPROP_FLAG_ALWAYS;
    NVLocGetDefProperty(prop, model);
}

BOOL NVGetPrinterData(HANDLE printer, NVDeviceProperty* prop) {
    if (!prop)
        return FALSE;
    DWORD type = 0, needed = 0;
    BYTE probe[4] = {};
    DWORD rc = NVSysGetPrinterData(printer, NV_PROPERTY_VALUE, &type, probe, sizeof probe, &needed);
    // A value of 4 bytes or fewer is already in probe, and needed is capped so no more than
    // probe's bytes are passed on.
    if (rc == ERROR_SUCCESS)
        return NVMergeOldProperty(prop, probe, std::min<DWORD>(needed, sizeof probe));
    // Any other error, or a reported size of 0, means there is no stored property.
    if (rc != ERROR_MORE_DATA || !needed)
        return FALSE;
    BYTE* data = (BYTE*)NVSysAlloc(needed);
    if (!data)
        return FALSE;
    BOOL ok = FALSE;
    if (NVSysGetPrinterData(printer, NV_PROPERTY_VALUE, &type, data, needed, &needed) == ERROR_SUCCESS)
        ok = NVMergeOldProperty(prop, data, needed);
    NVSysFree(data);
    return ok;
}
