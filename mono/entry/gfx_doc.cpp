// Surface, document, page and escape calls of the graphics entry: they tie the
// rendering module, the KM output module and the despooler together.
#include "gfxentry.h"

#include <cstring>

#include "delvo/handles.h"
#include "jnl_records.h"
#include "job_settings.h"

namespace mono {

namespace {

// Despooler slot signatures. The start call turns a printer handle and a job id into a job handle;
// the other calls take only a job handle.
typedef HANDLE (*PFN_SplStartDoc)(HANDLE printer, DWORD jobId);
typedef BOOL (*PFN_SplHandle)(HANDLE job);

// The refusal used across this file: sets ERROR_INVALID_PARAMETER as the last error and returns
// FALSE.
BOOL Fail87() {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
}

// The host PDEV stores the job as a DWORD, which is turned back into a handle for each despooler
// call.
HANDLE Job(const HostPdev* h) { return static_cast<HANDLE>(delvo::DwordToAddress(h->job)); }

// Calls despooler entry index on the current job. It returns FALSE without calling when the slot
// is empty or no job is held, so page calls after a failed start do nothing.
BOOL Spl(HostPdev* h, int index) {
    auto f = SlotEntry<PFN_SplHandle>(h->despooler, index);
    return f && h->job ? f(Job(h)) : FALSE;
}

// Flush and write go through the KM output slot with the host's KM context. An empty slot gives
// FALSE.
BOOL KmFlushOf(HostPdev* h) {
    auto f = SlotEntry<PFN_KmFlush>(h->kmOutput, kKmFlush);
    return f ? f(h->kmContext) : FALSE;
}

BOOL KmWriteOf(HostPdev* h, const void* data, DWORD n) {
    auto f = SlotEntry<PFN_KmWrite>(h->kmOutput, kKmWrite);
    return f ? f(h->kmContext, data, n) : FALSE;
}

// Copies the job word into the KM context at kKmContextJobOffset. A zero context is skipped, for
// example after DrvDisableSurface has zeroed it.
void WriteJobIntoContext(HostPdev* h) {
    if (BYTE* ctx = static_cast<BYTE*>(delvo::DwordToAddress(h->kmContext)))
        std::memcpy(ctx + kKmContextJobOffset, &h->job, 4);
}

}  // namespace

// Order matters: module slot 9 is loaded first, then the KM output module is opened, and only then
// is the render surface enabled. This way the renderer starts with a KM context already open.
HSURF DrvEnableSurface(DHPDEV dhpdev) {
    HostPdev* h = HostOf(dhpdev);
    if (!h) return nullptr;
    DWORD unused;
    if (!NVLoadModuleSlot(h, 9, &unused)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    KmOpenRecord rec{};
    Devmode500 d;
    std::memcpy(&d, h->devmode, sizeof d);
    // Flag 2 is always set. Flag 1 is added only when layout bit 0x4000 is on and more than one
    // copy is asked for; dmCopies 3 with the bit set gives flags 3, and dmCopies 1 gives 2.
    rec.flags = 2;
    // S+659 bit 6 (layout word bit 0x4000): the printer collates the copies itself.
    if ((d.priv.pvLayoutFlags & 0x4000) && d.pub.dmCopies > 1) rec.flags |= 1;
    rec.printer = h->printer;
    // The despooler's WritePrinter entry becomes the KM output module's sink.
    rec.sink = h->despooler.entry[kSplWritePrinter];
    auto open = SlotEntry<PFN_KmOpen>(h->kmOutput, kKmOpen);
    // Only the low word of the open result is checked, and it must be exactly 1.
    if (!open || (open(&rec, &h->kmContext) & 0xFFFF) != 1) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    ModuleSlot* s = RenderSlot(h);
    auto enable = s ? SlotEntry<HSURF (*)(HostPdev*)>(*s, kRenderEnableSurface) : nullptr;
    HSURF hs = enable ? enable(h) : nullptr;
    if (!hs) SetLastError(ERROR_INVALID_PARAMETER);
    return hs;
}

// Teardown order: the renderer, then the KM context (zeroed afterwards so WriteJobIntoContext
// skips it), then the held job, then the despooler slot.
void DrvDisableSurface(DHPDEV dhpdev) {
    HostPdev* h = HostOf(dhpdev);
    if (!h) return;
    if (ModuleSlot* s = RenderSlot(h))
        if (auto f = SlotEntry<void (*)(HostPdev*)>(*s, kRenderDisableSurface)) f(h);
    if (auto close = SlotEntry<PFN_KmClose>(h->kmOutput, kKmClose)) close(h->kmContext);
    h->kmContext = 0;
    if (h->job) {
        Spl(h, kSplClose);
        h->job = 0;
    }
    NVUnloadModuleSlot(h, &h->despooler);
}

BOOL DrvStartDoc(SURFOBJ* pso, LPWSTR docName, DWORD jobId) {
    HostPdev* h = HostOfSurface(pso);
    if (!h) return FALSE;
    // A second document without DrvEndDoc writes nothing.
    if ((h->flags & kHostSettingsSent) && !(h->flags & kHostJobCarried)) return Fail87();
    // The glyph cache size is reset to 2000 at every document start.
    h->glyphCacheSize = 2000;
    // A non-empty name is converted to ANSI and cut to 63 characters plus a terminator, so a
    // 70-character name keeps 63. If the conversion fails, the previous name stays.
    if (docName && docName[0]) {
        if (LPSTR ansi = NVWideToAnsi(docName)) {
            std::strncpy(h->docName, ansi, 63);
            h->docName[63] = 0;
            GlobalFree(ansi);
        }
    }
    // A new despooler job is started unless a job carried over by a reset is still held. A failed
    // start leaves job 0, so later Spl calls do nothing.
    if (!(h->flags & kHostJobCarried) || !h->job) {
        // A job still held from an earlier document of this PDEV is closed
        // first, or the despooler would never see its end.
        if (h->job) {
            Spl(h, kSplClose);
            h->job = 0;
        }
        auto start = SlotEntry<PFN_SplStartDoc>(h->despooler, kSplStartDoc);
        HANDLE job = start ? start(static_cast<HANDLE>(delvo::DwordToAddress(h->printer)), jobId) : nullptr;
        h->job = job ? delvo::AddressToDword(job) : 0;
    }
    // This runs after the job is settled, so the context holds the job just started or carried,
    // not one closed above.
    WriteJobIntoContext(h);
    // The first document writes the full settings, which the tests see as record 17 with the name.
    // The else branch runs only when settings were already sent and the job is carried, because
    // sent-without-carried was refused above; it writes record 18 without the name. Both branches
    // clear the carried flag, so a second start without DrvEndDoc is then refused.
    if (!(h->flags & kHostSettingsSent)) {
        WriteJobSettings(h, true);
        h->flags |= kHostSettingsSent;
        h->flags &= ~kHostJobCarried;
    } else {
        WriteJobSettings(h, false);
        h->flags &= ~kHostJobCarried;
    }
    // A failed load clears the wanted flag, so DrvEndDoc never tries to release a table that was
    // not stored.
    if ((h->printMode & kPrintSubstitution) && (h->flags & kHostSubstWanted)) {
        if (!LoadSubstTable(h)) {
            h->substTable = 0;
            h->flags &= ~kHostSubstWanted;
        }
    }
    // Mode 1 needs no renderer call. Modes 2 and 3 pass the start on to the render slot, and an
    // empty entry there still counts as success.
    switch (h->printMode & kPrintModeMask) {
    case 1: return TRUE;
    case 2:
    case 3: {
        auto f = SlotEntry<BOOL (*)(SURFOBJ*, LPWSTR, DWORD)>(*RenderSlot(h), kRenderStartDoc);
        return f ? f(pso, docName, jobId) : TRUE;
    }
    default: return Fail87();
    }
}

BOOL DrvStartPage(SURFOBJ* pso) {
    HostPdev* h = HostOfSurface(pso);
    if (!h) return FALSE;
    // The despooler's StartPage result is ignored. The render slot decides the outcome, and an
    // empty slot is refused.
    Spl(h, kSplStartPage);
    ModuleSlot* s = RenderSlot(h);
    auto f = s ? SlotEntry<BOOL (*)(SURFOBJ*)>(*s, kRenderStartPage) : nullptr;
    return f ? f(pso) : Fail87();
}

BOOL DrvSendPage(SURFOBJ* pso) {
    HostPdev* h = HostOfSurface(pso);
    if (!h) return FALSE;
    // A bitmap surface goes through the image-page slot first; its failure is returned before
    // anything is flushed or the page is ended.
    if (pso->iType == STYPE_BITMAP) {
        auto f = SlotEntry<BOOL (*)(SURFOBJ*)>(h->imagePage, kRenderSendPage);
        if (!f || !f(pso)) return Fail87();
    }
    if ((h->printMode & kPrintModeMask) == kPrintJournal)
        if (auto f = SlotEntry<BOOL (*)(SURFOBJ*)>(h->journal, kRenderSendPage)) f(pso);
    // The flush happens before the despooler's EndPage, so the page's bytes are written inside the
    // page. The flush result is what this call returns.
    const BOOL r = KmFlushOf(h);
    Spl(h, kSplEndPage);
    return r;
}

BOOL DrvEndDoc(SURFOBJ* pso, FLONG fl) {
    HostPdev* h = HostOfSurface(pso);
    if (!h) return FALSE;
    const ULONG mode = h->printMode & kPrintModeMask;
    // Any mode other than 1, 2 or 3 is refused before anything is released or flushed.
    if (mode != 1 && mode != 2 && mode != 3) return Fail87();
    if ((h->printMode & kPrintSubstitution) && (h->flags & kHostSubstWanted)) {
        // The table's address is released from the DWORD mapping before its memory is freed, and
        // the word is zeroed either way.
        if (void* t = delvo::DwordToAddress(h->substTable)) {
            delvo::ReleaseAddressDword(t);
            GlobalFree(t);
        }
        h->substTable = 0;
    }
    if (mode != 1)
        if (auto f = SlotEntry<BOOL (*)(SURFOBJ*, FLONG)>(*RenderSlot(h), kRenderEndDoc)) f(pso, fl);
    KmFlushOf(h);
    // The job is ended but not closed: it stays in h->job until the next DrvStartDoc or
    // DrvDisableSurface closes it. Clearing kHostSettingsSent lets the next document start and
    // write the full settings again.
    if (h->job) Spl(h, kSplEndDoc);
    h->flags &= ~kHostSettingsSent;
    return TRUE;
}

ULONG DrvEscape(SURFOBJ* pso, ULONG iEsc, ULONG cjIn, PVOID pvIn, ULONG cjOut, PVOID pvOut) {
    auto bad = [] {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0u;
    };
    switch (iEsc) {
    case QUERYESCSUPPORT: {
        // Reads a four-byte escape number and answers 1 only for the six numbers listed, 0 for any
        // other.
        if (!pvIn || cjIn < 4) return bad();
        DWORD e;
        std::memcpy(&e, pvIn, 4);
        return e == 8 || e == 12 || e == 13 || e == 17 || e == 19 || e == 20;
    }
    case GETPHYSPAGESIZE:
    case GETPRINTINGOFFSET: {
        HostPdev* h = HostOfSurface(pso);
        if (!h) return 0;
        // Both answers are two DWORDs scaled by the zoom in thousandths. For example, a paper
        // width of 4961 dots at zoom 670 reports 4961*670/1000 = 3323.
        if (!pvOut || cjOut < 8) return bad();
        DWORD v[2];
        if (iEsc == GETPHYSPAGESIZE) {
            v[0] = h->paperWidth * h->zoomX / 1000;
            v[1] = h->paperLength * h->zoomY / 1000;
        } else {
            v[0] = h->leftMargin * h->zoomX / 1000;
            v[1] = h->topMargin * h->zoomY / 1000;
        }
        std::memcpy(pvOut, v, 8);
        return 1;
    }
    case SETCOPYCOUNT: {
        HostPdev* h = HostOfSurface(pso);
        if (!h) return 0;
        // Each buffer given must hold four bytes, and either may be null. A maximum of 0xFFFF
        // means the model data could not be read, and the call returns 0. A count of 0 or one
        // above the maximum is ignored, and the current count is still reported.
        if ((pvIn && cjIn < 4) || (pvOut && cjOut < 4)) return bad();
        if (pvIn) {
            DWORD c;
            std::memcpy(&c, pvIn, 4);
            const DWORD max = GetMaxCopies(h);
            if (max == 0xFFFF) return 0;
            if (c != 0 && c <= max) h->copies = c;
        }
        if (pvOut) std::memcpy(pvOut, &h->copies, 4);
        return 1;
    }
    case PASSTHROUGH: {
        HostPdev* h = HostOfSurface(pso);
        if (!h || !pvIn) return 0;
        // The input is a WORD length n followed by n bytes, so cjIn must reach 2 + n. For
        // {3,0,'a','b','c'}, cjIn 5 passes and cjIn 4 is refused.
        if (cjIn < 2) return bad();
        WORD n;
        std::memcpy(&n, pvIn, 2);
        if (cjIn < 2u + n) return bad();
        journal::PassthroughHead head{};
        head.type = journal::kPassthrough;
        head.length = n;
        // Six bytes copy the marker word together with its terminator.
        std::memcpy(head.word, "NORVA", 6);
        // Flushing on both sides of the header makes it a write of its own, apart from earlier
        // buffered bytes and from the payload. The result is n only when a non-empty payload was
        // written.
        KmFlushOf(h);
        KmWriteOf(h, &head, sizeof head);
        KmFlushOf(h);
        const BOOL ok = n ? KmWriteOf(h, static_cast<BYTE*>(pvIn) + 2, n) : FALSE;
        KmFlushOf(h);
        return ok ? n : 0;
    }
    case GETTECHNOLOGY:
        if (pvOut) {
            // Seven bytes are the name plus its terminator. A null output buffer just answers 1.
            if (cjOut < 7) return bad();
            std::memcpy(pvOut, "Tavlin", 7);
        }
        return 1;
    default:
        return 0;
    }
}

// The printer-data count must be exactly four bytes, non-zero and below 0x10000, so it fits the
// WORD at the table's head. The table is that word plus count 128-byte entries; count 3 gives 386
// bytes. With no count, resource type 515 with substDefaultsId is loaded instead. If the count is
// present but the table fails to read, the result is FALSE with no fallback.
BOOL LoadSubstTable(HostPdev* h) {
    HANDLE printer = static_cast<HANDLE>(delvo::DwordToAddress(h->printer));
    DWORD count = 0, type = 0, needed = 0;
    void* table = nullptr;
    if (GetPrinterDataW(printer, const_cast<LPWSTR>(u"NVNumberTTSTable"), &type, reinterpret_cast<BYTE*>(&count), 4,
                        &needed) == ERROR_SUCCESS &&
        needed == 4 && count != 0 && count < 0x10000) {
        BYTE* t = static_cast<BYTE*>(GlobalAlloc(GPTR, count * 128 + 2));
        if (!t) return FALSE;
        const WORD c16 = static_cast<WORD>(count);
        std::memcpy(t, &c16, 2);
        if (GetPrinterDataW(printer, const_cast<LPWSTR>(u"NVTTSTable"), &type, t + 2, count * 128, &needed) !=
                ERROR_SUCCESS ||
            needed != count * 128) {
            GlobalFree(t);
            return FALSE;
        }
        table = t;
    } else {
        HMODULE res = static_cast<HMODULE>(delvo::DwordToAddress(h->resource.module));
        table = NVLoadResourceData(res, static_cast<WORD>(h->substDefaultsId), 515);
    }
    if (!table) return FALSE;
    h->substTable = delvo::AddressToDword(table);
    return TRUE;
}

DWORD GetMaxCopies(HostPdev* h) {
    HANDLE printer = static_cast<HANDLE>(delvo::DwordToAddress(h->printer));
    HMODULE res = static_cast<HMODULE>(delvo::DwordToAddress(h->resource.module));
    WCHAR driver[33] = {};
    NVModelInfo500* m = NVGetModelRecord(printer, res, driver);
    if (!m) return 0xFFFF;
    // 0xFFFF is the failure answer. It remains when the paper list or the default property cannot
    // be had.
    DWORD result = 0xFFFF;
    NVPaperList500* list = NVBuildPaperList(res, printer, m);
    DeviceProperty500 prop{};
    if (list) {
        if (NVReadPrinterData(printer, u"NVDeviceProperty", &prop) != 0) {
            if (!NVLoadDefProperty(res, &prop, m->miModelId)) goto done;
        }
        // A stored property is validated too: its counts bound the mailbox lookup.
        ValidateProperty500(res, m, &prop, printer, list);
        Devmode500 d;
        std::memcpy(&d, h->devmode, sizeof d);
        // Output bin 303 takes its maximum from the mailbox range. Any other bin uses the model's
        // miMaxCopies read as a WORD.
        if (d.priv.pvOutputBin == 303) result = NVGetMailboxRange(m, &prop, 1);
        else result = static_cast<DWORD>(static_cast<WORD>(m->miMaxCopies));
    }
// Both paths free the paper list and the model record.
done:
    if (list) GlobalFree(list);
    GlobalFree(m);
    return result;
}

}  // namespace mono
