// The device-data interface: per call the printer named in the caller's
// block is opened, its model and device property found, and the devmode in
// the block handed to the item's range, read or write handler.
//
// The block comes from an outside application: the devmode is taken only
// when its header says it is one of this generation (so the handlers touch
// exactly the bytes such a devmode has), and the printer name is read only
// up to a bounded length.
#include "devdata.h"
#include <cstring>
#include "common/helpers.h"
#include "common/overlay.h"
#include "uidata.h"

namespace {


// Everything one call works on.
struct Ctx {
    // dm and p point into this block, so handlers read and write the caller's own devmode.
    BYTE* block = nullptr;
    DEVMODEW* dm = nullptr;
    NVPrivate* p = nullptr;
    LPCSTR printer = nullptr;
    // Owned by the context and freed in the destructor, whichever way Prepare returned.
    NVModelInfo* model = nullptr;
    // Stays zeroed when the property cannot be read.
    NVDeviceProperty prop = {};
    ~Ctx() {
        if (model)
            GlobalFree(model);
    }
    WORD cap1() const { return model->wModelFlags1; }
    WORD cap2() const { return model->wModelFlags2; }
    WORD cap3() const { return model->wModelFlags3; }
    // Bit 0x0001 of wModelFlags4 makes both duplexCapable and duplexUnit true, even without an
    // installed unit.
    bool duplexCapable() const { return (cap1() & 0x0020) || (model->wModelFlags4 & 0x0001); }
    bool duplexUnit() const { return (prop.OptionBits & NVPROP_DUPLEX_UNIT) || (model->wModelFlags4 & 0x0001); }
    bool duplexOn() const { return p->LayoutFlags & NVLAYOUT_DUPLEX; }
    bool landscape() const { return dm->dmOrientation == DMORIENT_LANDSCAPE; }
    // True only with bit 0x0100 of wModelFlags3, 1200 dpi across, and print quality -4
    // (DMRES_HIGH).
    bool hiResClass() const { return (cap3() & 0x0100) && model->wResX == 1200 && dm->dmPrintQuality == -4; }
};

// Access 0 passes no defaults structure; a failed open gives null.
HANDLE OpenByName(LPCSTR name, DWORD access) {
    HANDLE h = nullptr;
    PRINTER_DEFAULTSA defaults = {nullptr, nullptr, access};
    if (!OpenPrinterA((LPSTR)name, &h, access ? &defaults : nullptr))
        return nullptr;
    return h;
}

// Opens the caller's printer and reads model and property. The caller has
// checked that there is a block. A printer that cannot be opened is "no
// model" to a read, but a bad argument to a write: a writer names the
// printer it means to change.
int Prepare(void* block, Ctx& c, bool forWrite) {
    // The devmode offset comes from the block itself and is rejected when its region would cover
    // that offset word.
    c.block = (BYTE*)block;
    unsigned offset = 0;
    if (!NVDDBlockRegion(c.block, NVDD_BLOCK_DEVMODE_OFFSET, NVUiDevmodeSize(), false, &offset))
        return NVDD_BAD_ARG;
    c.dm = (DEVMODEW*)(c.block + offset);
    if (c.dm->dmSize != NVGen().dmSize || c.dm->dmDriverExtra != NV_PRIVATE_SIZE)
        return NVDD_BAD_ARG;
    c.p = NVPriv(c.dm);
    c.printer = NVDDBlockPrinter(c.block);
    if (!c.printer)
        return NVDD_BAD_ARG;
    // The handle serves only to read model and property and is closed before any handler runs.
    HANDLE h = OpenByName(c.printer, 0);
    if (!h)
        return forWrite ? NVDD_BAD_ARG : NVDD_NO_MODEL;
    c.model = GetLogPrinter(h, nullptr);
    const BOOL haveProp = c.model && NVGetPrinterData(h, &c.prop);
    ClosePrinter(h);
    if (!c.model)
        return NVDD_NO_MODEL;
    // A missing property still leaves the model in the context; callers stop on any non-zero
    // result.
    return haveProp ? NVDD_OK : NVDD_NO_PROPERTY;
}

template <typename T>
T* Rec(void* r) {
    return (T*)r;
}
WORD* W(void* r) { return (WORD*)r; }
SHORT* S(void* r) { return (SHORT*)r; }
// The caller's records are packed, so DWORD fields may be unaligned; memcpy moves them byte by
// byte.
void PutDword(void* at, DWORD v) { std::memcpy(at, &v, 4); }
DWORD GetDword(const void* at) {
    DWORD v;
    std::memcpy(&v, at, 4);
    return v;
}
// The caller's arrays are named by 32-bit address fields inside its records.
WORD* ArrayAt(void* rec, int byteOffset) { return (WORD*)delvo::DwordToAddress(GetDword((BYTE*)rec + byteOffset)); }

// Same rounding as the capability extents: 1800 dots at 600 dpi give 762; a zero resolution gives
// 0.
DWORD Tenths(DWORD dots, WORD res) { return res ? (dots * 254 + res / 2) / res : 0; }

// Fills a list record; values go to the caller's array only when its address is given.
void FillList(void* rec, const WORD* values, WORD count) {
    auto* l = Rec<NVDDListRecord>(rec);
    // The count and form are set even without an array address, so a caller can ask for the length
    // first.
    l->wCount = count;
    l->wForm = 2;
    if (WORD* out = (WORD*)delvo::DwordToAddress(l->dwAddress))
        std::memcpy(out, values, count * sizeof(WORD));
}

// Maps the model's media codes 0 to 4 to the interface's values; any other code becomes 0.
WORD MediaToItem(WORD code) {
    switch (code) {
    case 0: return 1;
    case 1: return 1000;
    case 2: return 1002;
    case 3: return 1001;
    case 4: return 2;
    default: return 0;
    }
}

template <typename T, typename F>
bool AnyEntry(const NVModelInfo* m, const NVTableRef& ref, F pred) {
    // These tables are indexed at a fixed stride, unlike the source tables stepped with
    // NVNextSource.
    const T* e = NVModelTable<T>(m, ref);
    for (WORD i = 0; i < ref.count; ++i)
        if (pred(e[i]))
            return true;
    return false;
}

bool IsClass1Paper(const NVModelInfo* m, WORD id) {
    return AnyEntry<NVPaperListEntry>(m, m->papers, [&](const NVPaperListEntry& e) { return e.wPaperID == id && e.wClass == 1; });
}

bool ModelHasPaper(const NVModelInfo* m, WORD id) {
    return AnyEntry<NVPaperListEntry>(m, m->papers, [&](const NVPaperListEntry& e) { return e.wPaperID == id; });
}

// Binding 1 gives vertical in landscape and horizontal in portrait; any other binding gives the
// opposite pair.
void SetDuplexWord(Ctx& c) {
    if (c.p->DuplexBinding == 1)
        c.dm->dmDuplex = c.landscape() ? DMDUP_VERTICAL : DMDUP_HORIZONTAL;
    else
        c.dm->dmDuplex = c.landscape() ? DMDUP_HORIZONTAL : DMDUP_VERTICAL;
}
void DuplexOff(Ctx& c) {
    // Clears the private flag and the public word together so they never disagree.
    c.p->LayoutFlags &= ~NVLAYOUT_DUPLEX;
    c.dm->dmDuplex = DMDUP_SIMPLEX;
}

bool LongUserPaper(const Ctx& c) {
    if (c.dm->dmPaperSize != NV_FORM_USER)
        return false;
    // Only the user-defined size counts: unit 1 needs a length above 4216, unit 0 at least 1661,
    // and any other unit is never long.
    return c.p->CustomUnit == 1 ? c.p->CustomLength > 4216 : (c.p->CustomUnit == 0 && c.p->CustomLength >= 1661);
}

// ---- the watermark store ------------------------------------------------------
bool OpenWatermarkStore(NVTagStore& store, bool forWrite) {
    // Every caller needs the name lookup; a writer also needs id lookup, substance read and
    // change. Open must return 1 and leave a handle.
    if (!store.Bind() || !store.getSubName ||
        (forWrite && (!store.idFromName || !store.getSubstance || !store.change)))
        return false;
    if (store.Open("NVWMKSYS.DAT", "NVWMKU%d.WMU") != 1)
        return false;
    return store.h != nullptr;
}

// ---- ranges ----------------------------------------------------------------------
int Range(Ctx& c, WORD item, void* r) {
    const NVModelInfo* m = c.model;
    switch (item) {
    case NVDD_COPIES: W(r)[0] = m->wMaxCopies; return 0;
    case NVDD_ORIENT: return NVDD_NO_ITEM;
    case NVDD_PAPERSIZE:
    case NVDD_PAPERSIZEEX: {
        // At most 256 model papers are reported, each as its interface code (paper 66 becomes
        // 257).
        WORD ids[256];
        const WORD n = m->papers.count > 256 ? 256 : m->papers.count;
        const NVPaperListEntry* e = NVModelTable<NVPaperListEntry>(m, m->papers);
        for (WORD i = 0; i < n; ++i)
            ids[i] = _ChangePaperID(0, e[i].wPaperID);
        // Maximum width and length, then minimum width and length in tenths of a millimetre, then
        // the paper count.
        const DWORD v[5] = {Tenths(m->wMaxWidth, m->wResX), Tenths(m->wMaxLength, m->wResY),
                            Tenths(m->wMinWidth, m->wResX), Tenths(m->wMinLength, m->wResY), n};
        WORD* out;
        // The short form stores WORDs, with the array address at byte 10; the extended form
        // requires header dwords 1 and 32, then stores DWORDs from byte 8, with the address at
        // byte 28.
        if (item == NVDD_PAPERSIZE) {
            for (int i = 0; i < 5; ++i)
                W(r)[i] = WORD(v[i]);
            out = ArrayAt(r, 10);
        } else {
            if (GetDword(r) != 1 || GetDword((BYTE*)r + 4) != 32)
                return NVDD_BAD_ARG;
            for (int i = 0; i < 5; ++i)
                PutDword((BYTE*)r + 8 + 4 * i, v[i]);
            out = ArrayAt(r, 28);
        }
        if (out)
            std::memcpy(out, ids, n * sizeof(WORD));
        return 0;
    }
    case NVDD_SOURCE: {
        WORD ids[32];
        WORD n = 0;
        const NVPaperSourceEntry* e = NVModelTable<NVPaperSourceEntry>(m, m->stdSources);
        // Source id 7 is left out of both lists; at most 27 standard plus 5 optional ids keep n
        // within the 32-entry array.
        for (WORD i = 0; i < m->stdSources.count && n < 27; ++i, e = NVNextSource(e))
            if (e->wSourceID != 7)
                ids[n++] = e->wSourceID;
        for (WORD i = 0; i < c.prop.OptSourceCount && i < 5; ++i)
            if (c.prop.OptSources[i] != 7)
                ids[n++] = c.prop.OptSources[i];
        FillList(r, ids, n);
        return 0;
    }
    case NVDD_MEDIA: {
        WORD v[32];
        WORD n = 0;
        const NVIdStringEntry* e = NVModelTable<NVIdStringEntry>(m, m->media);
        for (WORD i = 0; i < m->media.count && n < 32; ++i)
            v[n++] = MediaToItem(e[i].wID);
        FillList(r, v, n);
        return 0;
    }
    case NVDD_THUMBNAIL: {
        const WORD v[6] = {1, 2, 3, 4, WORD(-1), WORD(-2)};
        // The last two values are offered only to a duplex-capable model.
        FillList(r, v, c.duplexCapable() ? 6 : 4);
        return 0;
    }
    // Words 1 and 2 get 200 and 50; word 0 keeps the caller's value.
    case NVDD_ZOOM: W(r)[1] = 200; W(r)[2] = 50; return 0;
    case NVDD_OVERLAY:
        // 0 without bit 0x0040; with it, 7 when bit 0x0080 or 0x0010 is also set, else 5.
        W(r)[0] = !(c.cap1() & 0x0040) ? 0 : (c.cap1() & 0x0080) || (c.cap1() & 0x0010) ? 7 : 5;
        return 0;
    case NVDD_HALFTONE: {
        WORD* v = W(r);
        std::memset(v, 0, 15 * sizeof(WORD));
        // All 15 words start at zero; a level below 6 answers 1, otherwise 2, with words 3 to 6
        // filled.
        v[0] = m->wGraphicsLevel < 6 ? 1 : 2;
        if (v[0] == 2) {
            v[3] = 4; v[4] = 1; v[5] = 5; v[6] = 1;
        }
        v[7] = 100; v[8] = WORD(-100); v[9] = 100; v[10] = WORD(-100);
        if (c.cap2() & 0x0400) {
            v[11] = 4; v[12] = 1; v[13] = 5; v[14] = 1;
        }
        return 0;
    }
    case NVDD_FONTSUBS: W(r)[0] = m->wDefSubstID ? 1 : 0; return 0;
    case NVDD_DUPLEX:
        if (!c.duplexCapable()) {
            // Word 1 is left untouched in both branches.
            W(r)[0] = W(r)[2] = W(r)[3] = 0;
        } else {
            W(r)[0] = 1;
            W(r)[2] = WORD(m->sBindXMax);
            W(r)[3] = WORD(m->sBindYMax);
        }
        return 0;
    case NVDD_RESOLUTION: {
        WORD v[32];
        WORD n = 0;
        const NVResolutionEntry* e = NVModelTable<NVResolutionEntry>(m, m->resolutions);
        // Only resolutions whose wZentrim is 0 are listed.
        for (WORD i = 0; i < m->resolutions.count && n < 32; ++i)
            if (e[i].wZentrim == 0)
                v[n++] = e[i].wDpi;
        FillList(r, v, n);
        return 0;
    }
    case NVDD_UPSIDEDOWN: W(r)[0] = (c.cap1() & 0x0100) ? 1 : 0; return 0;
    case NVDD_OFFSET:
        S(r)[0] = m->sOffsetTopMax; S(r)[1] = m->sOffsetLeftMax;
        S(r)[2] = m->sOffsetTopMin; S(r)[3] = m->sOffsetLeftMin;
        W(r)[4] = m->wOffsetStepY;
        return 0;
    case NVDD_COLLATE: W(r)[0] = (c.cap2() & 0x0040) ? 1 : 0; return 0;
    case NVDD_OUTPUTTRAY: {
        // A model with no optional output units does not offer this item.
        if (m->optOutUnits.count == 0)
            return NVDD_NOT_OFFERED;
        WORD v[32];
        WORD n = 0;
        const NVIdStringEntry* e = NVModelTable<NVIdStringEntry>(m, m->stdTrays);
        for (WORD i = 0; i < m->stdTrays.count && n < 20; ++i)
            v[n++] = e[i].wID;
        for (WORD i = 0; i < c.prop.OutputOptionCount && i < 10; ++i) {
            const WORD t = c.prop.OutputOptions[i];
            // At most 20 standard trays plus 10 options fit in 32 slots; options 6 and 10 are both
            // reported as 6.
            v[n++] = (t == 6 || t == 10) ? 6 : t;
        }
        // Word 0 is the multibin status and word 1 the count; the array address sits at byte 4.
        W(r)[0] = NVGetMultibinStatus(m, &c.prop, 0);
        W(r)[1] = n;
        if (WORD* out = ArrayAt(r, 4))
            std::memcpy(out, v, n * sizeof(WORD));
        return 0;
    }
    case NVDD_PRINTMODE: {
        W(r)[0] = 3; W(r)[1] = 2; W(r)[2] = 2;
        if (WORD* out = ArrayAt(r, 6)) {
            out[0] = 8;
            out[1] = 4;
        }
        return 0;
    }
    case NVDD_STAMPMARK: W(r)[0] = m->wStampSupport ? 1 : 0; return 0;
    case NVDD_EXTOVERLAY: {
        if (!(c.cap1() & 0x0040)) {
            W(r)[0] = 0;
            return 0;
        }
        // Opened again because Prepare closed its handle; it is closed before the answer is
        // written.
        HANDLE h = OpenByName(c.printer, 0);
        if (!h)
            return NVDD_NO_PRINTER;
        int rc = 0;
        if (HMODULE dll = _LoadDLL(h, NVGen().overlayEngine)) {
            if (auto fn = NVBindProc<int (*)()>(dll, "NVDriverFormService"))
                rc = fn();
            _FreeDLL(dll);
        }
        ClosePrinter(h);
        // 116 only when NVDriverFormService returns 1; a missing library or entry point answers 0.
        W(r)[0] = rc == 1 ? 116 : 0;
        return 0;
    }
    case NVDD_FUNCLEVEL: return NVDD_NOT_OFFERED;
    case NVDD_PAPERTYPE: {
        WORD v[32];
        WORD n = 0;
        const NVIdStringEntry* e = NVModelTable<NVIdStringEntry>(m, m->paperTypes);
        // Paper types are reported one above their model id.
        for (WORD i = 0; i < m->paperTypes.count && n < 32; ++i)
            v[n++] = WORD(e[i].wID + 1);
        FillList(r, v, n);
        return 0;
    }
    case NVDD_MULTIBIN: return NVDD_NOT_OFFERED;  // completed in MultibinRange
    case NVDD_SHIFTPRINT: W(r)[0] = (c.cap2() & 0x0004) ? 1 : 0; return 0;
    case NVDD_STAPLE: W(r)[0] = (c.cap3() & 0x0004) ? 1 : 0; return 0;
    }
    return NVDD_NO_ITEM;
}

}  // namespace

// Direction 0 maps a paper id to its interface code, and any other direction maps a code back (257
// to 66); an id the table lacks comes back unchanged.
WORD _ChangePaperID(int direction, WORD id) {
    for (const auto& row : kNVDDPaperCodes)
        if (row[direction ? 1 : 0] == id)
            return row[direction ? 0 : 1];
    return id;
}

// Answers 1 without reading either argument.
extern "C" int NVDD_GetOrgDevMode(void*, void*) { return 1; }

extern "C" int NVDD_GetDrivInfo(void* block, void* out) { return NVDDDrivInfo(block, out); }

// The block is ignored; the level comes from the item table alone.
extern "C" int NVDD_GetCmdLevel(void*, WORD item) { return NVDDItemLevel(item); }

namespace nvdd_detail {
int Data(Ctx& c, WORD item, void* r);
int Set(Ctx& c, WORD item, ULONG_PTR value);
int MultibinRange(Ctx& c, void* r);
}  // namespace nvdd_detail

// The order of the checks is what callers see: a missing block or record
// first, then the printer, its model and its property, and only then
// whether the item is known.
extern "C" int NVDD_GetRange(void* block, WORD item, void* range) {
    if (!block || !range)
        return NVDD_BAD_ARG;
    Ctx c;
    if (int rc = Prepare(block, c, false))
        return rc;
    if (NVDDItemLevel(item) == NVDD_NO_ITEM)
        return NVDD_NO_ITEM;
    // Range answers not-offered for this item, so its range goes to MultibinRange.
    if (item == NVDD_MULTIBIN)
        return nvdd_detail::MultibinRange(c, range);
    return Range(c, item, range);
}

extern "C" int NVDD_GetData(void* block, WORD item, void* data) {
    if (!block || !data)
        return NVDD_BAD_ARG;
    Ctx c;
    if (int rc = Prepare(block, c, false))
        return rc;
    if (NVDDItemLevel(item) == NVDD_NO_ITEM)
        return NVDD_NO_ITEM;
    return nvdd_detail::Data(c, item, data);
}

extern "C" int NVDD_SetData(void* block, WORD item, ULONG_PTR value) {
    if (!block)
        return NVDD_BAD_ARG;
    Ctx c;
    if (int rc = Prepare(block, c, true))
        return rc;
    if (NVDDItemLevel(item) == NVDD_NO_ITEM)
        return NVDD_NO_ITEM;
    return nvdd_detail::Set(c, item, value);
}

// The read and write handlers follow in devdata_items.inc so that this file
// stays readable; they share the context above.
#include "devdata_items.inc"
