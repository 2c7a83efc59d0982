// NT 4.0 build: the spooler's devmode conversion between the NT 3.51 and
// NT 4.0 layouts, older devmodes of this driver's own line, and the
// driver's default devmode. Every read of the input stays inside its
// dmSize + dmDriverExtra bytes; what the input does not hold keeps the
// output's bytes.
#include <algorithm>
#include <cstring>
#include "common/migrate.h"
#include "nt40.h"

namespace {

DWORD InputSize(const DEVMODEW* in) { return DWORD(in->dmSize) + in->dmDriverExtra; }

// Copies [from, from + n) of the input to `to` of the output as far as the
// input reaches.
void CopyBounded(BYTE* out, DWORD to, const DEVMODEW* in, DWORD from, DWORD n) {
    const DWORD have = InputSize(in);
    if (from >= have)
        return;
    std::memcpy(out + to, (const BYTE*)in + from, std::min(n, have - from));
}

void SetHeader(DEVMODEW* out, WORD spec, WORD driver, WORD size) {
    out->dmSpecVersion = spec;
    out->dmDriverVersion = driver;
    out->dmSize = size;
    out->dmDriverExtra = NV_PRIVATE_SIZE;
}

}  // namespace

DWORD NVConvertDevmodeTo351(DEVMODEW* out, const DEVMODEW* in) {
    if (!out || !in)
        return NV_DEVMODE351_SIZE;
    BYTE* o = (BYTE*)out;
    if (in->dmSpecVersion == 0x320) {
        CopyBounded(o, 0, in, 0, NV_DEVMODE351_SIZE);
    } else if (in->dmSpecVersion == 0x401) {
        CopyBounded(o, 0, in, 0, 188);
        CopyBounded(o, 188, in, in->dmSize, NV_PRIVATE_SIZE);
        SetHeader(out, 0x320, 0x63D, 188);
    }
    return NV_DEVMODE351_SIZE;
}

DWORD NVConvertDevmodeTo400(DEVMODEW* out, const DEVMODEW* in) {
    if (!out || !in)
        return NV_DEVMODE40_SIZE;
    BYTE* o = (BYTE*)out;
    if (in->dmSpecVersion == 0x320) {
        // Bytes 188-219 of the output keep what they held.
        CopyBounded(o, 0, in, 0, 188);
        CopyBounded(o, 220, in, in->dmSize, NV_PRIVATE_SIZE);
        SetHeader(out, 0x401, 0x33D, 220);
    } else if (in->dmSpecVersion == 0x401) {
        CopyBounded(o, 0, in, 0, NV_DEVMODE40_SIZE);
    }
    return NV_DEVMODE40_SIZE;
}

extern "C" BOOL WINAPI DrvConvertDevMode(LPWSTR pPrinterName, DEVMODEW* pdmIn, DEVMODEW* pdmOut, LONG* pcbNeeded,
                                         DWORD fMode) {
    switch (fMode) {
    case CDM_CONVERT:
        if (!pdmIn || !pdmOut) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        // The output must hold a whole NT 4.0 devmode.
        if (!pcbNeeded || *pcbNeeded < NV_DEVMODE40_SIZE) {
            if (pcbNeeded)
                *pcbNeeded = NV_DEVMODE40_SIZE;
            SetLastError(ERROR_INSUFFICIENT_BUFFER);
            return FALSE;
        }
        if (pdmIn->dmSpecVersion == 0x401) {
            NVMergeOldDevmode(pdmOut, pdmIn);
        } else if (pdmIn->dmSpecVersion == 0x320) {
            if (pdmIn->dmDriverVersion != 0x63D) {
                SetLastError(ERROR_INVALID_PARAMETER);
                return FALSE;
            }
            NVConvertDevmodeTo400(pdmOut, pdmIn);
        }
        return TRUE;
    case CDM_CONVERT351:
        if (!pcbNeeded) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        if (*pcbNeeded < NV_DEVMODE351_SIZE || !pdmOut || !pdmIn) {
            *pcbNeeded = NV_DEVMODE351_SIZE;
            SetLastError(ERROR_INSUFFICIENT_BUFFER);
            return FALSE;
        }
        NVConvertDevmodeTo351(pdmOut, pdmIn);
        return TRUE;
    case CDM_DRIVER_DEFAULT: {
        if (!pcbNeeded) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        if (*pcbNeeded < NV_DEVMODE40_SIZE || !pdmOut) {
            *pcbNeeded = NV_DEVMODE40_SIZE;
            SetLastError(ERROR_INSUFFICIENT_BUFFER);
            return FALSE;
        }
        HANDLE h = nullptr;
        if (!pPrinterName || !OpenPrinterW(pPrinterName, &h, nullptr))
            return FALSE;
        BOOL ok = FALSE;
        HMODULE module = NVUiModule();
        if (NVModelInfo* model = GetLogPrinter(h, nullptr)) {
            NVFormBase* fb = NVGetFormBase(module, h, model);
            if (fb) {
                if (NVFormBase* merged = NVChangeFormBase(module, h, model, fb)) {
                    GlobalFree(fb);
                    fb = merged;
                }
                // The device name: the printer's name up to its first comma,
                // at most 31 characters.
                WCHAR name[32] = {};
                for (int i = 0; i < 31 && pPrinterName[i] && pPrinterName[i] != u','; ++i)
                    name[i] = pPrinterName[i];
                ok = NVGetDefDevmode(module, pdmOut, model, h, fb, name);
                GlobalFree(fb);
            }
            GlobalFree(model);
        }
        ClosePrinter(h);
        if (ok)
            *pcbNeeded = NV_DEVMODE40_SIZE;
        return ok;
    }
    default:
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
}
