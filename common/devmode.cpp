/*
 * Works with DEVMODEW records for the generation chosen globally through NVSetGeneration, which
 * every header stamp, mark test, merge and size check reads. MergeDevmode folds a caller's devmode
 * into a working copy field by field. NVReadRegDevmode takes the printer's stored devmode only
 * after bounding it inside the printer-information block, and NVDamagedStoredRecords reuses it and
 * the fixed-size readers to flag damaged stored values. NVGetDefDevmode builds a model's default
 * from its resource, the device name, the stored or default property and NVLocGetDefDevmode's
 * layout fields.
 */
#include "devmode.h"
#include "common/sysseam.h"
#include <algorithm>
#include <cstring>
#include "defaults.h"
#include "formbase.h"
#include "helpers.h"
#include "migrate.h"
#include "property.h"
#include "resources.h"
#include "validate.h"
#include "win/spool.h"

// NT40 and Spl40 differ only in the overlay module name.
const NVGeneration kNVGenNT351 = {0x320, 0x63D, 188, NV_PRIVATE_SIZE, u"ui351.DLL", u"NVOVLAY.DLL"};
const NVGeneration kNVGenNT40 = {0x401, 0x33D, 220, NV_PRIVATE_SIZE, u"ui40.DLL", u"NVOVLAY.DLL"};
const NVGeneration kNVGenSpl40 = {0x401, 0x33D, 220, NV_PRIVATE_SIZE, u"ui40.DLL", u"NVOVLSPL.DLL"};

namespace {
// Starts at NT351 until NVSetGeneration is called. Only a pointer is kept, so the table passed in
// must outlive every later call.
const NVGeneration* g_gen = &kNVGenNT351;
}

const NVGeneration& NVGen() { return *g_gen; }
void NVSetGeneration(const NVGeneration& gen) { g_gen = &gen; }

void NVSetDevmodeHeader(DEVMODEW* dm) {
    const NVGeneration& gen = NVGen();
    dm->dmSpecVersion = gen.specVersion;
    dm->dmDriverVersion = gen.driverVersion;
    dm->dmSize = gen.dmSize;
    dm->dmDriverExtra = gen.dmDriverExtra;
}

// The 4-byte mark sits NV_OWN_MARK_OFFSET bytes into the private part, which starts at dmSize.
// Both extra-size tests must pass before it is read.
BOOL HasOurDevmodeMark(const DEVMODEW* dm) {
    if (!dm || dm->dmDriverExtra < NV_MARK_MIN_EXTRA || dm->dmDriverExtra < NV_OWN_MARK_OFFSET + 4)
        return FALSE;
    DWORD mark;
    std::memcpy(&mark, (const BYTE*)dm + dm->dmSize + NV_OWN_MARK_OFFSET, 4);
    return mark == NV_OWN_MARK;
}

// All four header fields must equal the current generation's and the mark must be present.
BOOL NVIsOwnGenerationDevmode(const DEVMODEW* dm) {
    const NVGeneration& gen = NVGen();
    return dm && dm->dmSpecVersion == gen.specVersion && dm->dmDriverVersion == gen.driverVersion &&
           dm->dmSize == gen.dmSize && dm->dmDriverExtra == gen.dmDriverExtra && HasOurDevmodeMark(dm);
}

// A marked devmode from an older driver version goes to the migration path. Any other devmode is
// merged by public fields. The header is then restamped, and in mode 0 the private bytes are
// copied, up to the smaller of the two private sizes.
BOOL MergeDevmode(DEVMODEW* work, const DEVMODEW* in, int mode) {
    if (!work || !in)
        return FALSE;
    const NVGeneration& gen = NVGen();
    if (HasOurDevmodeMark(in) && in->dmDriverVersion < gen.driverVersion)
        return NVMergeOldDevmode(work, in);

    // A public field counts only when its dmFields bit is set and the
    // caller's public part reaches past it.
    const DWORD fields = in->dmFields;
    const WORD size = in->dmSize;
    // Each limit is the byte where that field ends. dmOrientation occupies bytes 76 to 77, so it
    // needs dmSize of at least 78. A caller with dmSize 80 and DM_COPIES set keeps work's copy
    // count.
    if ((fields & DM_ORIENTATION) && size >= 78)
        work->dmOrientation = in->dmOrientation;
    if ((fields & DM_PAPERSIZE) && size >= 80)
        work->dmPaperSize = in->dmPaperSize;
    if ((fields & (DM_PAPERLENGTH | DM_PAPERWIDTH)) && size >= 84) {
        work->dmPaperLength = in->dmPaperLength;
        work->dmPaperWidth = in->dmPaperWidth;
    }
    if ((fields & DM_COPIES) && size >= 88)
        work->dmCopies = in->dmCopies;
    if ((fields & DM_DEFAULTSOURCE) && size >= 90)
        work->dmDefaultSource = in->dmDefaultSource;
    if ((fields & DM_COLOR) && size >= 94)
        work->dmColor = in->dmColor;
    if ((fields & DM_DUPLEX) && size >= 96)
        work->dmDuplex = in->dmDuplex;
    if ((fields & DM_COLLATE) && size >= 102)
        work->dmCollate = in->dmCollate;

    // The working copy always leaves with the current generation's header, whatever the input's
    // was.
    NVSetDevmodeHeader(work);
    if (mode == 0) {
        const DWORD n = std::min<DWORD>(in->dmDriverExtra, gen.dmDriverExtra);
        std::memcpy(NVPriv(work), (const BYTE*)in + in->dmSize, n);
    }
    return TRUE;
}

// ---- the printer's information and the model's default -------------------------

namespace {

// At most 31 characters and a terminator; a null source gives an empty name.
void copyName31(LPWSTR name32, LPCWSTR src) {
    int i = 0;
    for (; src && i < 31 && src[i]; ++i)
        name32[i] = src[i];
    name32[i] = 0;
}

}  // namespace

PRINTER_INFO_2W* NVGetPrinterInfo2(HANDLE printer, DWORD* size) {
    DWORD needed = 0;
    // The first call asks for the size and must fail. A success or a needed of 0 means there is no
    // block to fetch.
    if (NVSysGetPrinter(printer, 2, nullptr, 0, &needed) || !needed)
        return nullptr;
    PRINTER_INFO_2W* info = (PRINTER_INFO_2W*)NVSysAlloc(needed);
    if (!info)
        return nullptr;
    if (!NVSysGetPrinter(printer, 2, (LPBYTE)info, needed, &needed)) {
        NVSysFree(info);
        return nullptr;
    }
    if (size)
        *size = needed;
    return info;
}

BOOL NVGetPrinterPortName(HANDLE printer, LPWSTR name32, int kind) {
    if (!name32 || kind < 1 || kind > 5)
        return FALSE;
    PRINTER_INFO_2W* info = NVGetPrinterInfo2(printer);
    if (!info)
        return FALSE;
    // kind 1 to 5 picks port, printer, driver, server or share name.
    const LPCWSTR names[] = {info->pPortName, info->pPrinterName, info->pDriverName, info->pServerName,
                             info->pShareName};
    copyName31(name32, names[kind - 1]);
    NVSysFree(info);
    return TRUE;
}

// Returns READ and fills out only for a stored devmode of exactly the current generation's size. A
// pointer outside the block, or a complete devmode of another size, is NONE. A header cut short,
// or one claiming more bytes than remain in the block, is DAMAGED.
int NVReadRegDevmode(HANDLE printer, DEVMODEW* out) {
    DWORD blockSize = 0;
    PRINTER_INFO_2W* info = NVGetPrinterInfo2(printer, &blockSize);
    if (!info)
        return NV_STORED_NONE;
    const NVGeneration& gen = NVGen();
    const BYTE* start = (const BYTE*)info;
    const BYTE* dm = (const BYTE*)info->pDevMode;
    int result = NV_STORED_NONE;
    if (dm && dm >= start + sizeof *info && dm <= start + blockSize) {
        // The stored bytes run to the block's end; the header is only a
        // claim about them, checked before anything is copied.
        const DWORD have = DWORD(start + blockSize - dm);
        // At least the header fields through dmDriverExtra must be present before dmSize and
        // dmDriverExtra are read.
        if (have < offsetof(DEVMODEW, dmDriverExtra) + sizeof(DEVMODEW::dmDriverExtra)) {
            result = NV_STORED_DAMAGED;
        } else {
            const DWORD claimed = (DWORD)info->pDevMode->dmSize + info->pDevMode->dmDriverExtra;
            if (have < claimed) {
                result = NV_STORED_DAMAGED;
            } else if (claimed == (DWORD)gen.dmSize + gen.dmDriverExtra) {
                std::memcpy(out, dm, claimed);
                result = NV_STORED_READ;
            }
        }
    }
    NVSysFree(info);
    return result;
}

BOOL NVGetRegDevmode(HANDLE printer, DEVMODEW* out) { return NVReadRegDevmode(printer, out) == NV_STORED_READ; }

// Sets one bit per damaged stored record. If the devmode buffer cannot be allocated, that check is
// skipped.
DWORD NVDamagedStoredRecords(HANDLE printer) {
    DWORD damaged = 0;
    const NVGeneration& gen = NVGen();
    if (auto* dm = (DEVMODEW*)NVSysAlloc((DWORD)gen.dmSize + gen.dmDriverExtra)) {
        if (NVReadRegDevmode(printer, dm) == NV_STORED_DAMAGED)
            damaged |= NV_DAMAGED_DEVMODE;
        NVSysFree(dm);
    }
    // The property is taken at any stored size that holds its version word.
    DWORD type = 0, needed = 0;
    BYTE probe[2];
    // A 2-byte probe: a success with under 2 bytes is damaged, while a longer value answers "more
    // data" and passes.
    if (NVSysGetPrinterData(printer, NV_PROPERTY_VALUE, &type, probe, sizeof probe, &needed) == ERROR_SUCCESS &&
        needed < sizeof probe)
        damaged |= NV_DAMAGED_PROPERTY;
    NVDevHTInfo ht;
    if (NVReadDevHTInfo(printer, &ht) == NV_STORED_DAMAGED)
        damaged |= NV_DAMAGED_HALFTONE;
    NVSubstEntry* table = nullptr;
    DWORD count = 0;
    if (NVReadStoredSubstTable(printer, &table, &count) == NV_STORED_DAMAGED)
        damaged |= NV_DAMAGED_SUBST;
    if (table)
        NVSysFree(table);
    return damaged;
}

BOOL NVLocGetDefDevmode(DEVMODEW* dm, const NVModelInfo* model, HANDLE, const NVFormBase*,
                        const NVDeviceProperty* prop) {
    NVPrivate* p = NVPriv(dm);
    // Anything but portrait counts as landscape, which picks binding 1 and N-up binding 2.
    const bool landscape = dm->dmOrientation != DMORIENT_PORTRAIT;
    if ((model->wModelFlags1 & 0x0001) && prop && (prop->OptionBits & NVPROP_DUPLEX_UNIT))
        dm->dmFields |= DM_DUPLEX;
    p->LayoutFlags = 0;
    p->DuplexBinding = landscape ? 1 : 0;
    p->BindingMarginX = 0;
    p->BindingMarginY = 0;
    p->DuplexBook = 0;
    p->UpsideDown = 0;
    p->NupKind = 1;
    p->NupOrder = 4;
    p->NupBinding = landscape ? 2 : 1;
    return TRUE;
}

BOOL NVGetDefDevmode(HMODULE module, DEVMODEW* out, const NVModelInfo* model, HANDLE printer, NVFormBase* fb,
                     LPCWSTR deviceName) {
    if (!out || !model)
        return FALSE;
    const NVGeneration& gen = NVGen();
    BYTE* res = (BYTE*)NVGetResource(module, model->wModelID, NV_RT_DEFDEVMODE);
    if (!res)
        return FALSE;
    const NVDefDevmodeHeader* h = (const NVDefDevmodeHeader*)res;
    // The public part comes from wPublicOffset and the private part from 2 bytes past
    // wPrivateOffset. Only NV_DEFDEVMODE_PRIVATE_STORED private bytes come from the resource; the
    // rest of the private area is zeroed.
    std::memcpy(out, res + h->wPublicOffset, gen.dmSize);
    BYTE* priv = (BYTE*)out + gen.dmSize;
    std::memcpy(priv, res + 2 + h->wPrivateOffset, NV_DEFDEVMODE_PRIVATE_STORED);
    std::memset(priv + NV_DEFDEVMODE_PRIVATE_STORED, 0, NV_PRIVATE_SIZE - NV_DEFDEVMODE_PRIVATE_STORED);
    NVSysFree(res);

    WCHAR name[32] = {};
    // A given device name wins; otherwise the printer name (kind 2) is used. A FALSE return here
    // leaves out partly filled.
    if (deviceName)
        copyName31(name, deviceName);
    else if (!NVGetPrinterPortName(printer, name, 2))
        return FALSE;
    std::memcpy(out->dmDeviceName, name, sizeof name);

    NVSetDevmodeHeader(out);
    NVPrivate* p = NVPriv(out);
    p->OwnMark = NV_OWN_MARK;

    NVDeviceProperty prop = {};
    // A stored property is validated against the model; without one the model's default property
    // is used.
    if (NVGetPrinterData(printer, &prop))
        NVValidateProperty(module, model, &prop, printer, fb);
    else
        NVGetDefProperty(module, &prop, model, fb);
    NVLocGetDefDevmode(out, model, printer, fb, &prop);
    p->MailboxBin = prop.MultibinBins;

    LPSTR ui = NVUnicodeToMultibyte(gen.uiFile);
    if (!ui)
        return FALSE;
    std::memset(p->DLLName32, 0, sizeof p->DLLName32);
    const char prefix[] = "DLLName32=";
    std::memcpy(p->DLLName32, prefix, sizeof prefix - 1);
    // sizeof prefix counts the NUL, so at most DLLName32 minus 11 characters land from offset 10.
    // That leaves the last byte as the zero from the memset.
    std::strncpy(p->DLLName32 + sizeof prefix - 1, ui, sizeof p->DLLName32 - sizeof prefix);
    NVSysFree(ui);
    return TRUE;
}
