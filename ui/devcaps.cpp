// The printer's answer to the spooler's device-capability queries, built on
// a complete, validated working set per call.
#include <cstring>
#include "common/helpers.h"
#include "common/validate.h"
#include "uidata.h"

namespace {

// Walks the model's optional-source table with NVNextSource and returns the first entry whose id
// matches, or null when none does; NVEnumBins turns null into an empty name.
const NVPaperSourceEntry* FindOptSource(const NVModelInfo* model, WORD id) {
    const NVPaperSourceEntry* e = NVModelTable<NVPaperSourceEntry>(model, model->optSources);
    for (WORD i = 0; i < model->optSources.count; ++i, e = NVNextSource(e))
        if (e->wSourceID == id)
            return e;
    return nullptr;
}

// Always writes exactly 24 WCHARs to the slot, and all zeros for a null entry, so a name array
// keeps one fixed-width slot per bin.
void BinName(const NVPaperSourceEntry* e, WCHAR* slot) {
    WCHAR name[24] = {};
    if (e)
        NVLoadString(NVUiModule(), e->wStringID, name, 24, !NVLangIsSupport());
    // Forces a terminator even when the loaded string fills all 24 characters.
    name[23] = 0;
    std::memcpy(slot, name, sizeof name);
}

// Converts dots at the model's resolution to tenths of a millimetre, rounded to nearest: at 600
// dpi, 1800 dots give (1800*254+300)/600 = 762. A zero resolution gives 0. The length goes in the
// high word and the width in the low word, and the same pair goes to out as two LONGs when out is
// given.
DWORD Extent(WORD wDots, WORD lDots, const NVModelInfo* m, void* out) {
    auto conv = [](DWORD d, WORD r) { return r ? (d * 254 + r / 2) / r : 0; };
    const DWORD w = conv(wDots, m->wResX), l = conv(lDots, m->wResY);
    if (out) {
        LONG* p = (LONG*)out;
        p[0] = LONG(w);
        p[1] = LONG(l);
    }
    return (l << 16) | (w & 0xFFFF);
}

}  // namespace

// A source the model's optional list lacks keeps its slot (with an empty
// name) so that names and ids stay in the same order.
DWORD NVEnumBins(void* out, const NVDeviceProperty* prop, const NVModelInfo* model, WORD index) {
    // Only the first five installed optional sources are reported, so the returned total and the
    // slots written below agree.
    const WORD optCount = prop->OptSourceCount > 5 ? 5 : prop->OptSourceCount;
    const DWORD total = DWORD(model->stdSources.count) + optCount;
    // A null buffer asks only for the count, so the caller can size its buffer first.
    if (!out)
        return total;
    DWORD at = 0;
    const NVPaperSourceEntry* e = NVModelTable<NVPaperSourceEntry>(model, model->stdSources);
    for (WORD i = 0; i < model->stdSources.count; ++i, e = NVNextSource(e), ++at) {
        // DC_BINS fills WORD ids; any other index fills 24-WCHAR name slots at the same positions.
        if (index == DC_BINS)
            ((WORD*)out)[at] = e->wSourceID;
        else
            BinName(e, (WCHAR*)out + at * 24);
    }
    for (WORD i = 0; i < optCount; ++i, ++at) {
        // Optional ids come from the device property in its order; only their names are looked up
        // in the model.
        const WORD id = prop->OptSources[i];
        if (index == DC_BINS)
            ((WORD*)out)[at] = id;
        else
            BinName(FindOptSource(model, id), (WCHAR*)out + at * 24);
    }
    return total;
}

// Each of the three outputs is optional and gets fb->Count entries when given; the count is
// returned either way. Each 64-WCHAR name slot is cleared first, so whatever follows the copied
// name (limit 32) stays zero.
DWORD NVEnumPaperSizes(const NVFormBase* fb, WCHAR (*names)[64], WORD* ids, POINT* sizes) {
    const NVFormRow* row = NVFormRows(fb);
    for (WORD i = 0; i < fb->Count; ++i, ++row) {
        if (names) {
            WCHAR* slot = names[i];
            std::memset(slot, 0, 64 * sizeof(WCHAR));
            NVWStrncpy(slot, row->Name, 32);
        }
        if (ids)
            ids[i] = row->FormId;
        if (sizes) {
            sizes[i].x = LONG(row->Width);
            sizes[i].y = LONG(row->Length);
        }
    }
    return fb->Count;
}

extern "C" DWORD DrvDeviceCapabilities(HANDLE hPrinter, LPWSTR, WORD iDevCap, void* pvOutput, DEVMODEW* pdmIn) {
    const DWORD fail = 0xFFFFFFFF;
    HMODULE module = NVUiModule();
    const DWORD dmSize = NVUiDevmodeSize();
    DWORD result = fail;
    // Each step runs only when the one before it succeeded, so a failure leaves the rest null and
    // the call returns fail after freeing what it got.
    NVModelInfo* model = GetLogPrinter(hPrinter, nullptr);
    NVFormBase* fb = model ? NVGetFormBase(module, hPrinter, model) : nullptr;
    auto* prop = fb ? (NVDeviceProperty*)GlobalAlloc(GPTR, NV_PROPERTY_SIZE) : nullptr;
    auto* dm = prop ? (DEVMODEW*)GlobalAlloc(GPTR, dmSize) : nullptr;
    if (dm) {
        // A merged form base, when one is returned, replaces the original, which is freed at once.
        if (NVFormBase* merged = NVChangeFormBase(module, hPrinter, model, fb)) {
            GlobalFree(fb);
            fb = merged;
        }
        NVLoadDeviceProperty(module, hPrinter, model, fb, prop);
        bool ok;
        // A devmode of this generation is copied as it stands; any other, or none, is rebuilt. The
        // caller's devmode is only read.
        if (pdmIn && NVIsOwnGenerationDevmode(pdmIn)) {
            std::memcpy(dm, pdmIn, dmSize);
            ok = true;
        } else {
            ok = NVBuildWorkDevmode(module, hPrinter, pdmIn, dm, model, fb, FALSE);
        }
        // The paper table serves only validation and is freed right after it.
        auto* paper = ok ? (NVPaperTableHeader*)NVGetResource(module, NV_PAPERTABLE_ID, NV_RT_PAPERTABLE) : nullptr;
        if (paper) {
            NVValidateDevMode(module, model, dm, prop, hPrinter, fb, paper);
            GlobalFree(paper);
            switch (iDevCap) {
            case DC_FIELDS: result = dm->dmFields; break;
            case DC_PAPERS: result = NVEnumPaperSizes(fb, nullptr, (WORD*)pvOutput, nullptr); break;
            case DC_PAPERSIZE: result = NVEnumPaperSizes(fb, nullptr, nullptr, (POINT*)pvOutput); break;
            case DC_MINEXTENT: result = Extent(model->wMinWidth, model->wMinLength, model, pvOutput); break;
            case DC_MAXEXTENT: result = Extent(model->wMaxWidth, model->wMaxLength, model, pvOutput); break;
            case DC_BINS:
            case DC_BINNAMES: result = NVEnumBins(pvOutput, prop, model, iDevCap); break;
            // dmDuplex is a short, so it is widened through LONG first.
            case DC_DUPLEX: result = DWORD(LONG(dm->dmDuplex)); break;
            case DC_SIZE: result = dm->dmSize; break;
            case DC_EXTRA: result = dm->dmDriverExtra; break;
            case DC_VERSION: result = dm->dmSpecVersion; break;
            case DC_DRIVER: result = dm->dmDriverVersion; break;
            case DC_FILEDEPENDENCIES:
                if (pvOutput)
                    *(WCHAR*)pvOutput = 0;
                result = 0;
                break;
            case DC_TRUETYPE: result = 0; break;
            case DC_PAPERNAMES: result = NVEnumPaperSizes(fb, (WCHAR(*)[64])pvOutput, nullptr, nullptr); break;
            case DC_ORIENTATION: result = 90; break;
            case DC_COPIES: result = model->wMaxCopies; break;
            default: result = fail; break;
            }
        }
    }
    // Every block, the model from GetLogPrinter included, is released with GlobalFree.
    for (void* block : {(void*)dm, (void*)prop, (void*)fb, (void*)model})
        if (block)
            GlobalFree(block);
    return result;
}
