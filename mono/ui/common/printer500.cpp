// Printer information, printer data and the device property of the later generation.
#include "mono/ui/common/monolib.h"

namespace {

// The first call must fail with ERROR_INSUFFICIENT_BUFFER and a non-zero size. *size is set only
// on success, to the bytes the spooler reported.
PRINTER_INFO_2W* ReadInfo2(HANDLE printer, DWORD* size)
{
    DWORD needed = 0;
    if (GetPrinterW(printer, 2, nullptr, 0, &needed) || GetLastError() != ERROR_INSUFFICIENT_BUFFER || !needed)
        return nullptr;
    PRINTER_INFO_2W* info = (PRINTER_INFO_2W*)NVAllocMem(needed);
    if (!info)
        return nullptr;
    if (!GetPrinterW(printer, 2, (LPBYTE)info, needed, &needed)) {
        NVFreeMem(info);
        return nullptr;
    }
    *size = needed;
    return info;
}

// The returned pointers point into the info block and are only valid until it is freed.
LPCWSTR InfoName(const PRINTER_INFO_2W* info, int item)
{
    switch (item) {
    case NV500_INFO_DRIVER: return info->pDriverName;
    case NV500_INFO_PRINTER: return info->pPrinterName;
    case NV500_INFO_PORT: return info->pPortName;
    case NV500_INFO_SERVER: return info->pServerName;
    case NV500_INFO_SHARE: return info->pShareName;
    default: return nullptr;
    }
}

BOOL CopyName(HANDLE printer, LPWSTR out, int item, DWORD maxChars)
{
    // Items outside NV500_INFO_DRIVER..NV500_INFO_SHARE and null outputs fail at once.
    if (!out || item < NV500_INFO_DRIVER || item > NV500_INFO_SHARE)
        return FALSE;
    DWORD size = 0;
    PRINTER_INFO_2W* info = ReadInfo2(printer, &size);
    if (!info)
        return FALSE;
    BOOL ok = FALSE;
    LPCWSTR name = InfoName(info, item);
    // A missing name, or one longer than maxChars characters, gives FALSE with out untouched.
    if (name && NVWStrByteLength(name) / 2 <= maxChars) {
        NVWStrCopy(out, name);
        ok = TRUE;
    }
    NVFreeMem(info);
    return ok;
}

} // namespace

BOOL NVGetPrinterInfo(HANDLE printer, void* out, int item)
{
    if (!out)
        return FALSE;
    // Every item except the devmode is a name of at most 32 characters.
    if (item != NV500_INFO_DEVMODE)
        return CopyName(printer, (LPWSTR)out, item, 32);
    DWORD size = 0;
    PRINTER_INFO_2W* info = ReadInfo2(printer, &size);
    if (!info)
        return FALSE;
    BOOL ok = FALSE;
    const BYTE* start = (const BYTE*)info;
    const BYTE* dm = (const BYTE*)info->pDevMode;
    // The stored devmode lies inside the block; its header is only a claim.
    if (dm && dm >= start && dm <= start + size && DWORD(start + size - dm) >= NV500_DEVMODE_SIZE) {
        const DEVMODEW* d = (const DEVMODEW*)dm;
        // Only a devmode whose public and private sizes add up exactly to this driver's size is
        // copied.
        if (DWORD(d->dmSize) + d->dmDriverExtra == NV500_DEVMODE_SIZE) {
            NVCopyMem(out, dm, NV500_DEVMODE_SIZE);
            ok = TRUE;
        }
    }
    NVFreeMem(info);
    return ok;
}

BOOL NVGetPrinterString(HANDLE printer, LPWSTR out, int item)
{
    return CopyName(printer, out, item, 32);
}

BOOL NVGetPrinterStringLong(HANDLE printer, LPWSTR out260, int item)
{
    // 259 characters, leaving room for the terminator in a 260-character buffer.
    return CopyName(printer, out260, item, 259);
}

BOOL NVIsSourceAvailable(const NVModelInfo500* model, WORD sourceId, const DeviceProperty500* prop)
{
    if (!model)
        return FALSE;
    // Clamped to 6, the length of dpOptSourceIds.
    const DWORD optCount = prop ? (prop->dpOptSourceCount > 6 ? 6u : prop->dpOptSourceCount) : 0u;
    DWORD stdCount = 0;
    bool listed = false;
    const NVUnitRow500* g = NVModelList500<NVUnitRow500>(model, model->miSourceGroups);
    for (WORD i = 0; i < model->miSourceGroupCount; ++i, g = NVNextUnitRow500(g)) {
        stdCount += g->count;
        const NVSourceRow500* rows = NVModelList500<NVSourceRow500>(model, g->list);
        for (WORD k = 0; k < g->count; ++k)
            if (rows[k].sourceId == sourceId)
                listed = true;
    }
    // Sources 263 and 264 count as listed only with more than two sources in all. Example: 2
    // standard and 0 optional gives 2 > 2, false, so only the optional list can still accept them.
    if (listed && (sourceId == 263 || sourceId == 264))
        listed = stdCount + optCount > 2;
    if (listed)
        return TRUE;
    // Optional sources are checked only while at least one feeder is recorded.
    if (prop && prop->dpFeederCount)
        for (DWORD k = 0; k < optCount; ++k)
            if (prop->dpOptSourceIds[k] == sourceId)
                return TRUE;
    return FALSE;
}

WORD NVGetMailboxRange(const NVModelInfo500* model, const DeviceProperty500* prop, int selector)
{
    if (!model || !model->miMailboxUnitCount)
        return 0;
    const NVMailboxRow500* rows = NVModelList500<NVMailboxRow500>(model, model->miMailboxUnits);
    // Installed output units are taken in property order, clamped to the 10 array slots. The first
    // one found among the model's mailbox rows decides the range.
    const DWORD units = prop ? (prop->dpOutUnitCount > 10 ? 10u : prop->dpOutUnitCount) : 0u;
    for (DWORD u = 0; u < units; ++u)
        for (WORD r = 0; r < model->miMailboxUnitCount; ++r)
            if (rows[r].unitId == prop->dpOutUnitIds[u])
                return selector ? rows[r].lastBin : rows[r].firstBin;
    // With no property or no match, selector 1 gets 99 and any other selector gets 1.
    return selector == 1 ? 99 : 1;
}

// ---- defaults and printer data ----------------------------------------------------------

BOOL NVLoadDefDevmode(HMODULE module, WORD modelId, Devmode500* out)
{
    if (!out)
        return FALSE;
    BYTE* res = (BYTE*)NVLoadResourceData(module, modelId, NV500_RT_DEFAULTS);
    if (!res)
        return FALSE;
    // The defaults resource starts with the devmode; the property follows at
    // NV500_DEFAULTS_PROPERTY_OFFSET.
    NVCopyMem(out, res, NV500_DEVMODE_SIZE);
    NVFreeMem(res);
    return TRUE;
}

BOOL NVLoadDefProperty(HMODULE module, DeviceProperty500* out, WORD modelId)
{
    if (!out)
        return FALSE;
    BYTE* res = (BYTE*)NVLoadResourceData(module, modelId, NV500_RT_DEFAULTS);
    if (!res)
        return FALSE;
    NVCopyMem(out, res + NV500_DEFAULTS_PROPERTY_OFFSET, NV500_PROPERTY_SIZE);
    NVFreeMem(res);
    return TRUE;
}

LONG NVReadPrinterData(HANDLE printer, LPCWSTR name, void* out)
{
    if (!out || !name)
        return ERROR_INVALID_PARAMETER;
    BYTE small[4];
    DWORD type = 0, needed = 0;
    // Probes with a 4-byte buffer. Success means the value fits in 4 bytes, which is reported as
    // missing; only ERROR_MORE_DATA goes on to the full read.
    DWORD rc = GetPrinterDataW(printer, (LPWSTR)name, &type, small, sizeof small, &needed);
    if (rc == ERROR_SUCCESS)
        return ERROR_FILE_NOT_FOUND;  // 4 bytes or fewer: never a record, so missing
    if (rc != ERROR_MORE_DATA)
        return LONG(rc);
    BYTE* block = (BYTE*)NVAllocMem(needed);
    if (!block)
        return -1;
    DWORD got = 0;
    rc = GetPrinterDataW(printer, (LPWSTR)name, &type, block, needed, &got);
    LONG result = LONG(rc);
    if (rc == ERROR_SUCCESS) {
        // The property value may be shorter than a full record, and only the stored bytes
        // overwrite out. Any other name must be exactly one record long or the result is -1.
        if (NVWStrCompare(name, NV500_PROPERTY_VALUE) == 0)
            NVCopyMem(out, block, got < NV500_PROPERTY_SIZE ? got : NV500_PROPERTY_SIZE);
        else if (got == NV500_PROPERTY_SIZE)
            NVCopyMem(out, block, NV500_PROPERTY_SIZE);
        else
            result = -1;
    }
    NVFreeMem(block);
    return result;
}

LONG NVWritePrinterData(HANDLE printer, LPCWSTR name, const void* data, DWORD size)
{
    return LONG(SetPrinterDataW(printer, (LPWSTR)name, REG_BINARY, (LPBYTE)data, size));
}

BOOL NVHasWriteAccess(HANDLE printer)
{
    DWORD one = 1;
    // The probe leaves the value stored as 1 whenever it succeeds.
    return SetPrinterDataW(printer, (LPWSTR)NV500_PERMISSION_VALUE, REG_DWORD, (LPBYTE)&one, sizeof one) ==
           ERROR_SUCCESS;
}

BOOL NVReadDeviceProperty(HANDLE printer, HMODULE module, WORD modelId, DeviceProperty500* out)
{
    if (!out)
        return FALSE;
    // Zeroed first, then the model default, then the stored record copied over it. The result is
    // TRUE when either source was read, since NVReadPrinterData returns 0 on success.
    NVFillMem(out, 0, NV500_PROPERTY_SIZE);
    const BOOL haveDefault = NVLoadDefProperty(module, out, modelId);
    return NVReadPrinterData(printer, NV500_PROPERTY_VALUE, out) == 0 || haveDefault;
}
