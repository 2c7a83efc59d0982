// The spooler's and the property-sheet host's entry points: document and
// device sheets, document properties with and without a sheet, device
// capabilities, the document event, the print check and the devmode
// conversion. Each request builds its own UI context and frees it.
#include <string>
#include "uimono.h"

namespace {

// Document page kinds in the order they are added to the sheet; DocumentSlot maps each kind to the
// context field that keeps its page handle.
const int kDocumentOrder[] = {1, 2, 4, 3, 5};
// Device page kinds in the order they are added, mapped to their fields by DeviceSlot.
const int kDeviceOrder[] = {8, 6, 7, 9};

// Every kind other than 1 to 4, kind 5 included, lands in pageDocUtility.
HANDLE* DocumentSlot(NVUiContext500* c, int kind)
{
    switch (kind) {
    case 1: return &c->pageBasic;
    case 2: return &c->pageLayout;
    case 3: return &c->pageDocOptions;
    case 4: return &c->pageOverlay;
    default: return &c->pageDocUtility;
    }
}

// Every kind other than 8, 6 and 7 lands in pageDeviceUtility.
HANDLE* DeviceSlot(NVUiContext500* c, int kind)
{
    switch (kind) {
    case 8: return &c->pagePrinterSetting;
    case 6: return &c->pageDeviceOptions;
    case 7: return &c->pageFontSubst;
    default: return &c->pageDeviceUtility;
    }
}

// Titles the sheet with the printer's name, and returns -1 when the sheet has no context or no
// header.
LONG InfoHeader(PPROPSHEETUI_INFO info, LPARAM lParam)
{
    NVUiContext500* c = (NVUiContext500*)info->UserData;
    PPROPSHEETUI_INFO_HEADER h = (PPROPSHEETUI_INFO_HEADER)lParam;
    if (!c || !h)
        return -1;
    // The header keeps this pointer after the call returns, so the buffer cannot be a local array.
    // Each call on the same thread overwrites it.
    static thread_local WCHAR title[MAX_PATH];
    title[0] = 0;
    NVGetPrinterStringLong(c->printer, title, NV500_INFO_PRINTER);
    h->Flags = PSUIHDRF_NOAPPLYNOW | PSUIHDRF_PROPTITLE;
    h->pTitle = title;
    h->hInst = (HINSTANCE)NVUiMonoModule();
    h->IconID = 0;
    return 1;
}

// Copies dmSize plus dmDriverExtra bytes, so out must hold at least that much. A null out, or a
// context without a devmode, copies nothing.
void CopyOut(const NVUiContext500* c, DEVMODEW* out)
{
    if (out && c->devmode)
        NVCopyMem(out, c->devmode, DWORD(c->devmode->pub.dmSize) + c->devmode->pub.dmDriverExtra);
}

} // namespace

// A null info means the no-UI call, with lParam as the header. INIT builds the context, adds the
// pages and stores the context in UserData. SET_RESULT copies the edited devmode out, and DESTROY
// frees the context. The header is read again from lParamInit for every reason.
LONG WINAPI DrvDocumentPropertySheets(PPROPSHEETUI_INFO info, LPARAM lParam)
{
    if (!info) {
        PDOCUMENTPROPERTYHEADER h = (PDOCUMENTPROPERTYHEADER)lParam;
        return h ? NVDocumentPropertiesNoUi(h) : -1;
    }
    PDOCUMENTPROPERTYHEADER h = (PDOCUMENTPROPERTYHEADER)info->lParamInit;
    switch (info->Reason) {
    case PROPSHEETUI_REASON_INIT: {
        if (!h)
            return -1;
        // The input devmode is used only when DM_IN_BUFFER is set, and DM_ADVANCED selects the
        // advanced context kind.
        const WORD kind = (h->fMode & DM_ADVANCED) ? NV500_CREATE_ADVANCED : NV500_CREATE_DOCUMENT;
        NVUiContext500* c = NVCreateUiContext(h->hPrinter, (h->fMode & DM_IN_BUFFER) ? h->pdmIn : nullptr, kind,
                                              h->pszPrinterName);
        if (!c)
            return -1;
        c->mayChange = (h->fMode & DM_NOPERMISSION) ? 0 : 1;
        c->sheetCallback = info->pfnComPropSheet;
        c->sheetHandle = info->hComPropSheet;
        // SET_RESULT checks for the value 31 before copying the devmode out.
        c->documentSheetKind = 31;
        NVPageDescriptor500* pages[5] = {};
        bool any = false;
        // A page whose descriptor cannot be built is skipped. The sheet fails only when no page is
        // added at all: five descriptors with four adds rejected still succeed.
        for (int i = 0; i < 5; ++i)
            any |= (pages[i] = NVMakePageDescriptor(c, kDocumentOrder[i])) != nullptr;
        bool added = false;
        if (any && c->sheetCallback)
            for (int i = 0; i < 5; ++i)
                if (pages[i]) {
                    HANDLE page = (HANDLE)c->sheetCallback(c->sheetHandle, CPSFUNC_ADD_PROPSHEETPAGEW,
                                                           (LPARAM)pages[i], 0);
                    *DocumentSlot(c, kDocumentOrder[i]) = page;
                    added |= page != nullptr;
                }
        // UserData is not set yet, so the context is freed here; DESTROY would find nothing to
        // free.
        if (!added) {
            NVDestroyUiContext(c);
            return -1;
        }
        info->UserData = (ULONG_PTR)c;
        info->Result = 0;
        return 1;
    }
    case PROPSHEETUI_REASON_GET_INFO_HEADER: return InfoHeader(info, lParam);
    case PROPSHEETUI_REASON_DESTROY:
        NVDestroyUiContext((NVUiContext500*)info->UserData);
        info->UserData = 0;
        return 1;
    case PROPSHEETUI_REASON_SET_RESULT: {
        NVUiContext500* c = (NVUiContext500*)info->UserData;
        PSETRESULT_INFO r = (PSETRESULT_INFO)lParam;
        // Copies out only for a context that passed INIT with kind 31, and only when the mode asks
        // for an update or copy. The sheet's result is passed on either way.
        if (c && h && c->documentSheetKind == 31 && (h->fMode & (DM_UPDATE | DM_COPY)))
            CopyOut(c, h->pdmOut);
        if (r)
            info->Result = ULONG_PTR(r->Result);
        return 1;
    }
    default: return -1;
    }
}

// Unlike the document sheet, all four device pages must build and be added. A failed context
// creation, or a missing context at GET_INFO_HEADER or DESTROY, sets ERROR_INVALID_DATA.
LONG WINAPI DrvDevicePropertySheets(PPROPSHEETUI_INFO info, LPARAM lParam)
{
    if (!info)
        return -1;
    PDEVICEPROPERTYHEADER h = (PDEVICEPROPERTYHEADER)info->lParamInit;
    NVUiContext500* c = (NVUiContext500*)info->UserData;
    switch (info->Reason) {
    case PROPSHEETUI_REASON_INIT: {
        if (!h)
            return -1;
        c = NVCreateUiContext(h->hPrinter, nullptr, NV500_CREATE_DEVICE, h->pszPrinterName);
        if (!c) {
            SetLastError(ERROR_INVALID_DATA);
            return -1;
        }
        c->mayChange = (h->Flags & DPS_NOPERMISSION) ? 0 : 1;
        c->sheetCallback = info->pfnComPropSheet;
        c->sheetHandle = info->hComPropSheet;
        c->deviceSheetKind = 7;
        NVPageDescriptor500* pages[4] = {};
        bool all = c->sheetCallback != nullptr;
        // The flag all gates both loops. A failed descriptor stops the building and skips every
        // add. The first failed add stops later adds and leaves its slot null.
        for (int i = 0; i < 4 && all; ++i)
            all = (pages[i] = NVMakePageDescriptor(c, kDeviceOrder[i])) != nullptr;
        for (int i = 0; i < 4 && all; ++i) {
            HANDLE page = (HANDLE)c->sheetCallback(c->sheetHandle, CPSFUNC_ADD_PROPSHEETPAGEW, (LPARAM)pages[i], 0);
            *DeviceSlot(c, kDeviceOrder[i]) = page;
            all = page != nullptr;
        }
        if (!all) {
            NVDestroyUiContext(c);
            return -1;
        }
        info->UserData = (ULONG_PTR)c;
        info->Result = 0;
        // Option detection runs only after INIT has succeeded, for monitor kind 2, or for kind 3
        // when the context carries NV500_CTX_MONITOR3.
        const WORD monitor = c->modelRecord->miMonitorKind;
        if (monitor == 2 || (monitor == 3 && (c->flags & NV500_CTX_MONITOR3)))
            NVDetectOptions(c);
        return 1;
    }
    case PROPSHEETUI_REASON_GET_INFO_HEADER:
        if (!c) {
            SetLastError(ERROR_INVALID_DATA);
            return -1;
        }
        return InfoHeader(info, lParam);
    case PROPSHEETUI_REASON_DESTROY:
        if (!c) {
            SetLastError(ERROR_INVALID_DATA);
            return -1;
        }
        NVDestroyUiContext(c);
        info->UserData = 0;
        return 1;
    case PROPSHEETUI_REASON_SET_RESULT: {
        PSETRESULT_INFO r = (PSETRESULT_INFO)lParam;
        if (r)
            info->Result = ULONG_PTR(r->Result);
        // The whole device property record is written to printer data whatever the result passed
        // in.
        if (c && c->deviceSheetKind == 7)
            NVWritePrinterData(c->printer, NV500_PROPERTY_VALUE, c->deviceProperty, NV500_PROPERTY_SIZE);
        return 1;
    }
    default: return -1;
    }
}

// cbOut is set to the devmode size first, and a zero mode or null output just returns that size.
// Otherwise a context is built from the printer, plus pdmIn when DM_IN_BUFFER is set. Its devmode
// is copied out on DM_UPDATE or DM_COPY. The result is 1 on success, or -1 when no context can be
// built.
LONG NVDocumentPropertiesNoUi(PDOCUMENTPROPERTYHEADER h)
{
    h->cbOut = NV500_DEVMODE_SIZE;
    if (h->fMode == 0 || !h->pdmOut)
        return NV500_DEVMODE_SIZE;
    NVUiContext500* c = NVCreateUiContext(h->hPrinter, (h->fMode & DM_IN_BUFFER) ? h->pdmIn : nullptr,
                                          NV500_CREATE_NOUI, h->pszPrinterName);
    if (!c)
        return -1;
    if (h->fMode & (DM_UPDATE | DM_COPY))
        CopyOut(c, h->pdmOut);
    NVDestroyUiContext(c);
    return 1;
}

// Without DM_PROMPT the call takes the no-UI path; otherwise it runs the common sheet over
// DrvDocumentPropertySheets. A negative sheet return passes through unchanged; any other return
// gives the sheet's result.
LONG NVDocumentPropertiesUi(HWND window, HANDLE printer, LPWSTR device, DEVMODEW* out, DEVMODEW* in, DWORD mode)
{
    DOCUMENTPROPERTYHEADER h = {};
    h.cbSize = sizeof h;
    h.hPrinter = printer;
    h.pszPrinterName = device;
    h.pdmIn = in;
    h.pdmOut = out;
    h.cbOut = NV500_DEVMODE_SIZE;
    h.fMode = mode;
    if (!(mode & DM_PROMPT))
        return NVDocumentPropertiesNoUi(&h);
    DWORD result = 0;
    const LONG rc = NVCallCommonPropertySheet(window, DrvDocumentPropertySheets, (LPARAM)&h, &result);
    return rc < 0 ? rc : LONG(result);
}

LONG WINAPI DrvDocumentProperties(HWND hWnd, HANDLE hPrinter, LPWSTR pDeviceName, DEVMODEW* pdmOutput,
                                  DEVMODEW* pdmInput, DWORD fMode)
{
    if (fMode == 0 || !pdmOutput)
        return NV500_DEVMODE_SIZE;
    const LONG r = NVDocumentPropertiesUi(hWnd, hPrinter, pDeviceName, pdmOutput, pdmInput, fMode);
    // A positive result becomes IDOK and 0 becomes IDCANCEL, while a negative error passes
    // through; the no-UI path's 1 therefore gives IDOK.
    return r > 0 ? IDOK : r == 0 ? IDCANCEL : r;
}

LONG WINAPI DrvAdvancedDocumentProperties(HWND hWnd, HANDLE hPrinter, LPWSTR pDeviceName, DEVMODEW* pdmOutput,
                                          DEVMODEW* pdmInput)
{
    if (!pdmOutput)
        return NV500_DEVMODE_SIZE;
    // Always prompts in advanced mode with copy-out, so a negative error and a cancel both give 0.
    return NVDocumentPropertiesUi(hWnd, hPrinter, pDeviceName, pdmOutput, pdmInput,
                                  DM_ADVANCED | DM_PROMPT | DM_COPY) > 0
               ? 1
               : 0;
}

// The header carries no printer name. result starts at 1, so TRUE comes back unless the sheet call
// writes zero to it, and the call's own return is not checked.
BOOL WINAPI PrinterProperties(HWND hWnd, HANDLE hPrinter)
{
    DEVICEPROPERTYHEADER h = {};
    h.cbSize = sizeof h;
    h.hPrinter = hPrinter;
    DWORD result = 1;
    NVCallCommonPropertySheet(hWnd, DrvDevicePropertySheets, (LPARAM)&h, &result);
    return result != 0;
}

// ---- device capabilities ------------------------------------------------------------------

namespace {

// Holds what one capabilities query loads. The destructor frees it in reverse order on every exit,
// including a LoadCaps failure part way through, when later members are still null.
struct Caps {
    HMODULE res = nullptr;
    NVModelInfo500* model = nullptr;
    NVPaperList500* list = nullptr;
    NVPaperTable500* table = nullptr;
    DeviceProperty500 prop = {};
    Devmode500 dm = {};
    ~Caps()
    {
        NVFreeMem(table);
        NVFreeMem(list);
        NVFreeMem(model);
        NVCloseModule(res);
    }
};

// pdmIn is copied verbatim only when its spec version, driver version and both sizes match this
// driver. Otherwise the stored devmode, or failing that the model default, is taken and pdmIn
// converted onto it. The devmode is then corrected against the model, property, papers and table.
// The result is false at the first piece that fails to load.
bool LoadCaps(Caps& k, HANDLE printer, const DEVMODEW* in)
{
    k.res = NVGetResourceModule(printer);
    if (!k.res || !(k.model = NVGetModelRecord(printer, k.res, nullptr)))
        return false;
    k.list = NVBuildPaperList(k.res, printer, k.model);
    if (!k.list)
        return false;
    // A successful merge replaces the base list, which is freed; a null merge keeps the base list.
    if (NVPaperList500* merged =
            NVMergeUserPapers(k.res, printer, k.model, k.list, NVIsUserLanguage(k.model->miLangId))) {
        NVFreeMem(k.list);
        k.list = merged;
    }
    if (!NVReadDeviceProperty(printer, k.res, k.model->miModelId, &k.prop))
        return false;
    const bool own = in && in->dmSpecVersion == NV500_SPEC_VERSION && in->dmDriverVersion == NV500_DRIVER_VERSION &&
                     in->dmSize == NV500_PUBLIC_SIZE && in->dmDriverExtra == NV500_PRIVATE_SIZE;
    if (own) {
        NVCopyMem(&k.dm, in, NV500_DEVMODE_SIZE);
    } else {
        if (!NVGetPrinterInfo(printer, &k.dm, NV500_INFO_DEVMODE) &&
            !NVLoadDefDevmode(k.res, k.model->miModelId, &k.dm))
            return false;
        if (in)
            NVConvertDevmode(&k.dm, in, TRUE);
    }
    k.table = (NVPaperTable500*)NVLoadResourceData(k.res, NV500_PAPERTABLE_ID, NV500_RT_PAPERTABLE);
    if (!k.table)
        return false;
    NVCorrectDevmode(k.res, k.model, &k.dm, &k.prop, printer, k.list, k.table);
    return true;
}

// Handles DC_BINS, one WORD source ID per entry, and DC_BINNAMES, 24-character name slots. Without
// a buffer the function returns the rows of all source groups plus the optional sources, capped at
// 6. With a buffer it writes the group rows followed by the rows of up to three installed feeders.
DWORD Bins(const Caps& k, WORD cap, void* out)
{
    const NVModelInfo500* m = k.model;
    if (!out) {
        DWORD n = 0;
        const NVUnitRow500* g = NVModelList500<NVUnitRow500>(m, m->miSourceGroups);
        for (WORD i = 0; i < m->miSourceGroupCount; ++i, g = NVNextUnitRow500(g))
            n += g->count;
        return n + (k.prop.dpOptSourceCount > 6 ? 6 : k.prop.dpOptSourceCount);
    }
    const BOOL langMatch = NVIsUserLanguage(m->miLangId);
    DWORD n = 0;
    auto put = [&](const NVSourceRow500& r) {
        if (cap == DC_BINS) {
            ((WORD*)out)[n++] = r.sourceId;
        } else {
            // Each slot is 48 bytes, zeroed before loading so shorter names stay NUL-padded. The
            // last flag is set when the model's language is not the user's.
            WCHAR* slot = (WCHAR*)out + 24 * n++;
            NVFillMem(slot, 0, 48);
            NVLoadLangString(k.res, r.stringId, slot, 24, !langMatch);
        }
    };
    const NVUnitRow500* g = NVModelList500<NVUnitRow500>(m, m->miSourceGroups);
    for (WORD i = 0; i < m->miSourceGroupCount; ++i, g = NVNextUnitRow500(g)) {
        const NVSourceRow500* rows = NVModelList500<NVSourceRow500>(m, g->list);
        for (WORD s = 0; s < g->count; ++s)
            put(rows[s]);
    }
    // Each installed feeder ID is matched against the model's feeder units, and only the first
    // unit with that ID adds rows.
    const WORD feeders = k.prop.dpFeederCount > 3 ? 3 : k.prop.dpFeederCount;
    for (WORD f = 0; f < feeders; ++f) {
        const NVUnitRow500* u = NVModelList500<NVUnitRow500>(m, m->miFeederList);
        for (WORD i = 0; i < m->miFeederCount; ++i, u = NVNextUnitRow500(u))
            if (u->id == k.prop.dpFeederIds[f]) {
                const NVSourceRow500* rows = NVModelList500<NVSourceRow500>(m, u->list);
                for (WORD s = 0; s < u->count; ++s)
                    put(rows[s]);
                break;
            }
    }
    return n;
}

// Converts the model's size range, entries 0 and 1 for the minimum or 2 and 3 for the maximum,
// into tenths of a millimetre as value*254/base resolution. 2400 units at base 600 gives 1016. A
// zero base is treated as 1.
DWORD Extent(const Caps& k, WORD cap, void* out)
{
    const NVModelInfo500* m = k.model;
    const int i = cap == DC_MINEXTENT ? 0 : 2;
    const DWORD bx = m->miBaseResX ? m->miBaseResX : 1, by = m->miBaseResY ? m->miBaseResY : 1;
    const DWORD w = NVSizeRange500(m, i) * 254u / bx, l = NVSizeRange500(m, i + 1) * 254u / by;
    if (out) {
        ((LONG*)out)[0] = LONG(w);
        ((LONG*)out)[1] = LONG(l);
    }
    // Width goes in the low word and length in the high word, each truncated to 16 bits.
    return (l & 0xFFFF) << 16 | (w & 0xFFFF);
}

} // namespace

// Each query loads its own Caps. A failed load or an unknown capability returns DWORD(-1).
DWORD WINAPI DrvDeviceCapabilities(HANDLE hPrinter, LPWSTR, WORD iDevCap, void* out, DEVMODEW* pdmIn)
{
    Caps k;
    if (!LoadCaps(k, hPrinter, pdmIn))
        return DWORD(-1);
    const NVPaperList500* l = k.list;
    switch (iDevCap) {
    case DC_FIELDS: return k.dm.pub.dmFields;
    // The three paper queries fill one entry per list entry when a buffer is given, and return the
    // count either way.
    case DC_PAPERS:
        if (out)
            for (WORD i = 0; i < l->count; ++i)
                ((WORD*)out)[i] = l->entries[i].formIndex;
        return l->count;
    case DC_PAPERSIZE:
        if (out)
            for (WORD i = 0; i < l->count; ++i) {
                ((LONG*)out)[2 * i] = l->entries[i].width;
                ((LONG*)out)[2 * i + 1] = l->entries[i].length;
            }
        return l->count;
    case DC_PAPERNAMES:
        if (out)
            for (WORD i = 0; i < l->count; ++i) {
                // Slots are 64 characters; zeroing them and then copying 62 bytes, 31 characters,
                // leaves each name NUL-terminated.
                WCHAR* slot = (WCHAR*)out + 64 * i;
                NVFillMem(slot, 0, 128);
                NVCopyMem(slot, l->entries[i].name, 62);
            }
        return l->count;
    case DC_MINEXTENT:
    case DC_MAXEXTENT: return Extent(k, iDevCap, out);
    case DC_BINS:
    case DC_BINNAMES: return Bins(k, iDevCap, out);
    // Without model support the answer is 0, and built-in duplex gives 1. Otherwise the raw masked
    // NV500_PROP_DUPLEX bit is returned, which need not equal 1.
    case DC_DUPLEX:
        if (!(k.model->miFlags78 & NV500_F78_DUPLEX))
            return 0;
        if (k.model->miFlags78 & NV500_F78_DUPLEX_BUILTIN)
            return 1;
        return k.prop.dpOptionFlags & NV500_PROP_DUPLEX;
    case DC_SIZE: return k.dm.pub.dmSize;
    case DC_EXTRA: return k.dm.pub.dmDriverExtra;
    case DC_VERSION: return k.dm.pub.dmSpecVersion;
    case DC_DRIVER: return k.dm.pub.dmDriverVersion;
    case DC_FILEDEPENDENCIES:
        // With a buffer, an empty string is written to report no dependent files.
        if (out)
            *(WCHAR*)out = 0;
        return 0;
    case DC_TRUETYPE: return 0;
    case DC_ORIENTATION: return 90;
    case DC_COPIES: return DWORD(k.model->miMaxCopies);
    default: return DWORD(-1);
    }
}

// Only escape 5 does work: the document's output name, or null, goes to the document monitor.
// Every event returns 1.
int WINAPI DrvDocumentEvent(HANDLE hPrinter, HDC, int iEsc, ULONG, void* pvIn, ULONG, void*)
{
    if (iEsc == 5) {   // StartDoc
        LPCWSTR output = nullptr;
        // The input points at the document information's pointer.
        if (pvIn) {
            const DOCINFOW* doc = *(const DOCINFOW* const*)pvIn;
            if (doc)
                output = doc->lpszOutput;
        }
        NVStartDocMonitor(hPrinter, output);
    }
    return 1;
}

// Every job passes the print check.
BOOL WINAPI DevQueryPrintEx(void*)
{
    return TRUE;
}

// CDM_CONVERT converts pdmIn into pdmOut, flagging when the driver versions differ. CDM_CONVERT351
// and CDM_DRIVER_DEFAULT both write the model's default devmode, found by opening the printer by
// name. Every mode reports the devmode size in pcbNeeded, and other modes fail with
// ERROR_INVALID_PARAMETER.
BOOL WINAPI DrvConvertDevMode(LPWSTR pPrinterName, DEVMODEW* pdmIn, DEVMODEW* pdmOut, LONG* pcbNeeded, DWORD fMode)
{
    switch (fMode) {
    case CDM_CONVERT:
        if (!pdmIn || !pdmOut || !pcbNeeded) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        // The converted devmode is 780 bytes: a smaller output is refused, not overrun.
        if (*pcbNeeded < LONG(NV500_DEVMODE_SIZE)) {
            *pcbNeeded = NV500_DEVMODE_SIZE;
            SetLastError(ERROR_INSUFFICIENT_BUFFER);
            return FALSE;
        }
        NVConvertDevmode((Devmode500*)pdmOut, pdmIn, pdmOut->dmDriverVersion != pdmIn->dmDriverVersion);
        *pcbNeeded = NV500_DEVMODE_SIZE;
        return TRUE;
    case CDM_CONVERT351:
    case CDM_DRIVER_DEFAULT: {
        // Unlike CDM_CONVERT, a null output is reported here as a short buffer.
        if (!pcbNeeded || *pcbNeeded < LONG(NV500_DEVMODE_SIZE) || !pdmOut) {
            if (pcbNeeded)
                *pcbNeeded = NV500_DEVMODE_SIZE;
            SetLastError(ERROR_INSUFFICIENT_BUFFER);
            return FALSE;
        }
        HANDLE printer = nullptr;
        // A failed open returns FALSE with the last error from OpenPrinterW, and pcbNeeded is left
        // untouched.
        if (!OpenPrinterW(pPrinterName, &printer, nullptr))
            return FALSE;
        BOOL ok = FALSE;
        if (HMODULE res = NVGetResourceModule(printer)) {
            if (NVModelInfo500* m = NVGetModelRecord(printer, res, nullptr)) {
                ok = NVLoadDefDevmode(res, m->miModelId, (Devmode500*)pdmOut);
                NVFreeMem(m);
            }
            NVCloseModule(res);
        }
        ClosePrinter(printer);
        if (ok)
            *pcbNeeded = NV500_DEVMODE_SIZE;
        return ok;
    }
    default: SetLastError(ERROR_INVALID_PARAMETER); return FALSE;
    }
}
