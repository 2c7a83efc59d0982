// The device-data interface of the Windows 2000 generation: the exports,
// the opening sequence every item call shares, and the routines the items
// share (paper codes, the overlay page-info record, module loading, the
// permission probe, the zoom recomputation).
#include "devdata500.h"
#include <cstring>
#include <new>

namespace {

HANDLE OpenByName(LPCSTR name, DWORD access)
{
    // An empty or null name returns null without calling OpenPrinterA; the requested access goes
    // in through the defaults.
    HANDLE h = nullptr;
    PRINTER_DEFAULTSA defaults = {nullptr, nullptr, access};
    if (!name || !*name || !OpenPrinterA((LPSTR)name, &h, &defaults))
        return nullptr;
    return h;
}

DWORD Tenths(DWORD dots, WORD res)
{
    // Converts dots at res dots per inch to tenths of a millimetre, for example 600 dots at 600
    // dpi give 254. A zero resolution yields 0.
    return res ? dots * 254u / res : 0;
}

// The caller's devmode: the block's two offset words name its public part
// and its private part; both must be of this generation's sizes and leave
// the block's own words alone.
bool FindDevmode(BYTE* block, BYTE** pub, BYTE** priv)
{
    unsigned at = 0, privAt = 0;
    // Both regions must fit the block at this generation's public and private sizes before either
    // is read.
    if (!NVDDBlockRegion(block, NVDD_BLOCK_DEVMODE_OFFSET, NVDD500_PUBLIC_SIZE, true, &at) ||
        !NVDDBlockRegion(block, NVDD_BLOCK_PRIVATE_OFFSET, NVDD500_PRIVATE_SIZE, true, &privAt))
        return false;
    DEVMODEW head;
    std::memcpy(&head, block + at, sizeof head);
    // A devmode of another generation, whose sizes differ, is rejected even when its regions fit.
    if (head.dmSize != NV500_PUBLIC_SIZE || head.dmDriverExtra != NV500_PRIVATE_SIZE)
        return false;
    *pub = block + at;
    *priv = block + privAt;
    return true;
}

enum class Op { Range, Get, Set };

// The opening sequence, the item, and the release. Only a successful Set
// writes the devmode back.
int Run(void* block, Op op, WORD item, void* record, ULONG_PTR value)
{
    // Set carries its value in value and needs no record; Range and Get must have a record to
    // fill.
    if (!block || (op != Op::Set && !record))
        return NVDD_BAD_ARG;
    BYTE* b = static_cast<BYTE*>(block);
    const char* name = NVDDBlockPrinter(b);
    BYTE *pub = nullptr, *priv = nullptr;
    if (!name || !FindDevmode(b, &pub, &priv))
        return NVDD_BAD_ARG;
    NVDDCall500 c;
    // The name and both devmode parts are copied into the call record; the items work on these
    // copies, and the caller's block changes only through the write-back after Set.
    std::memcpy(c.printerName, name, std::strlen(name) + 1);
    std::memcpy(&c.dm.pub, pub, NVDD500_PUBLIC_SIZE);
    std::memcpy(&c.dm.priv, priv, NVDD500_PRIVATE_SIZE);
    // Each early return below relies on c's destructor to release whatever has been opened so far.
    c.printer = OpenByName(c.printerName, PRINTER_ACCESS_USE);
    if (!c.printer)
        return NVDD_NO_PROPERTY;
    c.res = NVOpenResourceModule(c.printer);
    if (!c.res)
        return NVDD_NO_PROPERTY;
    WCHAR driver[33] = {};
    // A printer whose driver string cannot be read fails here with NVDD_NO_PROPERTY.
    if (!NVGetPrinterString(c.printer, driver, NV500_INFO_DRIVER))
        return NVDD_NO_PROPERTY;
    c.model = NVGetModelRecord(c.printer, c.res, nullptr);
    if (!c.model)
        return NVDD_NO_MODEL;
    c.prop = (DeviceProperty500*)NVAllocMem(NV500_PROPERTY_SIZE);
    if (!c.prop)
        return NVDD_NO_ITEM;
    if (!NVReadDeviceProperty(c.printer, c.res, c.model->miModelId, c.prop))
        return NVDD_NO_PROPERTY;
    // The item is checked only after the full open, so an unknown item still costs the printer and
    // resource opening.
    if (NVDDItemLevel(item) == NVDD_NO_ITEM)
        return NVDD_NO_ITEM;
    switch (op) {
    case Op::Range: return NVDDRange500(c, item, record);
    case Op::Get: return NVDDGet500(c, item, record);
    case Op::Set: break;
    }
    const int rc = NVDDSet500(c, item, value);
    // Only NVDD_OK copies both parts back; a failed Set leaves the caller's devmode as it was.
    if (rc == NVDD_OK) {
        std::memcpy(pub, &c.dm.pub, NVDD500_PUBLIC_SIZE);
        std::memcpy(priv, &c.dm.priv, NVDD500_PRIVATE_SIZE);
    }
    return rc;
}

}  // namespace

// ---- the call's records ----------------------------------------------------------------

NVDDCall500::~NVDDCall500()
{
    // checks is deleted first, before the records its fields point to are freed; the printer
    // handle is closed last and only when open.
    delete checks;
    NVFreeMem(list);
    NVFreeMem(table);
    NVFreeMem(prop);
    NVFreeMem(model);
    NVCloseModule(res);
    if (printer)
        ClosePrinter(printer);
}

const NVPaperTable500* NVDDCall500::paperTable()
{
    // Loaded on first use and kept in table; with no resource module the result is null.
    if (!table && res)
        table = (NVPaperTable500*)NVLoadResourceData(res, NV500_PAPERTABLE_ID, NV500_RT_PAPERTABLE);
    return table;
}

const NVPaperList500* NVDDCall500::paperList()
{
    // The list is built once, but the user entry below is rewritten on every call, so it follows
    // changes a Set made to the private part.
    if (!list && res && model && printer)
        list = NVBuildPaperList(res, printer, model);
    if (!list)
        return nullptr;
    // The user-defined entry describes the job's own size.
    for (WORD i = 0; i < list->count; ++i) {
        NVPaperEntry500& e = list->entries[i];
        if (e.formIndex != NV500_USER_PAPER)
            continue;
        const NVPrivate500& p = dm.priv;
        // Unit 1 is taken as millimetres as-is; any other unit goes through NVConvertMmInch first.
        const bool mm = p.pvCustomUnit == 1;
        const LONG w = mm ? p.pvCustomWidth : NVConvertMmInch(p.pvCustomWidth, 0);
        const LONG l = mm ? p.pvCustomLength : NVConvertMmInch(p.pvCustomLength, 0);
        if (w > 0 && l > 0) {
            e.width = w, e.length = l;
            // Margins of 50 units on each side, so width 2100 gives right 2050. A non-positive
            // size leaves the entry untouched.
            e.left = 50, e.top = 50, e.right = w - 50, e.bottom = l - 50;
        }
    }
    return list;
}

const NVUiContext500* NVDDCall500::featureContext()
{
    // Allocated once per call record, but its three fields are refreshed on each call.
    if (!checks)
        checks = new (std::nothrow) NVUiContext500();
    if (!checks)
        return nullptr;
    checks->modelRecord = model;
    checks->paperList = const_cast<NVPaperList500*>(paperList());
    checks->deviceProperty = prop;
    return checks;
}

// ---- shared routines ---------------------------------------------------------------------

WORD NVDDPaperCode(NVDDCall500& c, WORD paperId)
{
    // The user size passes through unchanged. Otherwise only papers in the model's list are looked
    // up; the last of the miPaperCount entries is never compared, and paper not in the list gives
    // 0.
    if (paperId == NV500_USER_PAPER)
        return NV500_USER_PAPER;
    const NVModelInfo500* m = c.model;
    const WORD rows = m->miPaperCount ? WORD(m->miPaperCount - 1) : 0;
    for (WORD i = 0; i < rows; ++i)
        if (NVModelWord500(m, m->miPaperList, 2u * i) == paperId)
            return WORD(NVGetPaperTableItem(c.paperTable(), paperId, 6, 0));
    return 0;
}

WORD NVDDPaperFromCode(NVDDCall500& c, WORD code)
{
    // Reverse of NVDDPaperCode by linear search; code 0 and unmatched codes give 0.
    if (code == NV500_USER_PAPER)
        return NV500_USER_PAPER;
    if (!code)
        return 0;
    const NVModelInfo500* m = c.model;
    const WORD rows = m->miPaperCount ? WORD(m->miPaperCount - 1) : 0;
    for (WORD i = 0; i < rows; ++i) {
        const WORD id = NVModelWord500(m, m->miPaperList, 2u * i);
        if (NVDDPaperCode(c, id) == code)
            return id;
    }
    return 0;
}

WORD NVDDModelPaper(NVDDCall500& c, WORD formIndex)
{
    return NVGetPaperKind(formIndex, c.paperList());
}

WORD NVDDFormIndex(NVDDCall500& c, WORD paperId)
{
    if (paperId == NV500_USER_PAPER)
        return NV500_USER_PAPER;
    const NVPaperList500* l = c.paperList();
    // Takes the first entry with this paper whose form index lies below the user-defined range; a
    // zero paper or a missing list gives 0.
    for (WORD i = 0; l && paperId && i < l->count; ++i)
        if (l->entries[i].paperId == paperId && l->entries[i].formIndex < NV500_USER_PAPER_BASE)
            return l->entries[i].formIndex;
    return 0;
}

BOOL NVDDIsOutputPaper(NVDDCall500& c, WORD paperId)
{
    // Paper with no entry, or whose entry is flagged out of range, is not output paper.
    const NVPaperEntry500* e = NVFindPaperEntry(c.paperList(), NVDDFormIndex(c, paperId));
    return e && !(e->flags & NV500_PAPER_OUT_OF_RANGE);
}

namespace {

// One paper block of the page-info record from a form index.
bool PaperBlock(NVDDCall500& c, WORD formIndex, NVOverlayPaper& out)
{
    const NVModelInfo500* m = c.model;
    out = {};
    // The user size comes from the private part; the printable area is the size minus the model's
    // margins in tenths, floored at 0. For example, margins 100 + 100 dots at 600 dpi give 84, so
    // width 2100 prints 2016.
    if (formIndex == NV500_USER_PAPER) {
        const NVPrivate500& p = c.dm.priv;
        const WORD w = p.pvCustomUnit == 1 ? p.pvCustomWidth : NVConvertMmInch(p.pvCustomWidth, 0);
        const WORD l = p.pvCustomUnit == 1 ? p.pvCustomLength : NVConvertMmInch(p.pvCustomLength, 0);
        const DWORD mx = Tenths(m->miMarginLeft + m->miMarginRight, m->miBaseResX);
        const DWORD my = Tenths(m->miMarginTop + m->miMarginBottom, m->miBaseResY);
        out.Width = w, out.Length = l;
        out.PrintWidth = WORD(w > mx ? w - mx : 0);
        out.PrintLength = WORD(l > my ? l - my : 0);
        out.PaperId = NV500_USER_PAPER;
        return true;
    }
    const WORD id = NVDDModelPaper(c, formIndex);
    const NVPaperTableRow500* row = id && id != NV500_USER_PAPER ? NVFindPaperRow500(c.paperTable(), id) : nullptr;
    if (!row)
        return false;
    // Printable sizes use the table's base resolution, or the model's horizontal one when the
    // table gives 0.
    const WORD base = c.paperTable()->baseRes ? c.paperTable()->baseRes : m->miBaseResX;
    out.Width = WORD(row->width);
    out.Length = row->length;
    out.PrintWidth = WORD(Tenths(row->printWidth, base));
    out.PrintLength = WORD(Tenths(row->printLength, base));
    out.PaperId = formIndex;
    return true;
}

}  // namespace

BOOL NVDDMakePageInfo(NVDDCall500& c, NVOverlayPageInfo* info)
{
    if (!info)
        return FALSE;
    *info = {};
    const DEVMODEW& d = c.dm.pub;
    const NVPrivate500& p = c.dm.priv;
    info->Orientation = d.dmOrientation == DMORIENT_LANDSCAPE ? 2 : 1;
    // Both the document paper and the output paper must resolve, or no record is produced.
    if (!PaperBlock(c, WORD(d.dmPaperSize), info->DocPaper) || !PaperBlock(c, WORD(p.pvOutputPaper), info->OutPaper))
        return FALSE;
    if (p.pvLayoutFlags & NV500_LAYOUT_NUP)
        info->LayoutMode = p.pvNupCode == 3 ? 4 : (p.pvNupCode == 1 || p.pvNupCode == 2) ? 2 : 0;
    info->Zoom = p.pvZoomX;
    info->Resolution = WORD(p.pvResolutionX);
    info->Const46 = 2;
    info->Const48 = d.dmColor == DMCOLOR_COLOR ? 1 : 2;
    info->FuncLevel = p.pvOverlayOption;
    info->ModelId = c.model->miModelId;
    if (d.dmColor == DMCOLOR_COLOR)
        info->Flags = p.pvGraphicsMode == 0 ? 3 : p.pvGraphicsMode == 2 ? 2 : 0;
    else
        info->Flags = p.pvGraphicsMode == 0 ? 3 : 0;
    return TRUE;
}

HMODULE NVDDLoadModule(LPCSTR printerName, int kind)
{
    HANDLE h = OpenByName(printerName, PRINTER_ACCESS_USE);
    if (!h)
        return nullptr;
    char path[MAX_PATH] = {};
    const BOOL found = NVGetDriverModulePath(h, kind, path);
    // The printer is closed before the module is loaded; the handle is needed only to find the
    // path.
    ClosePrinter(h);
    return found ? LoadLibraryA(path) : nullptr;
}

BOOL NVDDRecalcZoom(NVDDCall500& c)
{
    const NVPaperList500* l = c.paperList();
    if (!l)
        return FALSE;
    NVRecalcZoomOf(l, &c.dm);
    return TRUE;
}

// Success means the value could be written with full access; the value is left set afterwards.
BOOL NVDDPermissionProbe(LPCSTR printerName)
{
    HANDLE h = OpenByName(printerName, PRINTER_ALL_ACCESS);
    if (!h)
        return FALSE;
    const DWORD one = 1;
    const BOOL ok = SetPrinterDataW(h, (LPWSTR)NV500_PERMISSION_VALUE, REG_DWORD, (LPBYTE)&one, sizeof one) ==
                    ERROR_SUCCESS;
    ClosePrinter(h);
    return ok;
}

// ---- the exports ----------------------------------------------------------------------------

extern "C" int NVDD_GetOrgDevMode(void*, void*)
{
    // Returns 1 without looking at either argument.
    return 1;
}

extern "C" int NVDD_GetDrivInfo(void* block, void* out)
{
    return NVDDDrivInfo(block, out);
}

extern "C" int NVDD_GetCmdLevel(void*, WORD item)
{
    // Needs no block, so it works without opening a printer.
    return NVDDItemLevel(item);
}

extern "C" int NVDD_GetRange(void* block, WORD item, void* range)
{
    // Range, Get and Set each go through the full opening sequence in Run.
    return Run(block, Op::Range, item, range, 0);
}

extern "C" int NVDD_GetData(void* block, WORD item, void* data)
{
    return Run(block, Op::Get, item, data, 0);
}

extern "C" int NVDD_SetData(void* block, WORD item, ULONG_PTR value)
{
    return Run(block, Op::Set, item, nullptr, value);
}
