// Form-creation jobs: a job whose settings ask to create a form prints
// nothing; the outside form module makes a form file and the job's first
// page, as the print module writes it, goes into that file instead of to
// the printer. A cancelled job has its form file removed again.
#include <algorithm>
#include <cstring>

#include "common/overlay.h"
#include "despool.h"
#include "mono/ui/common/model500.h"
#include "mono/ui/common/monolib.h"
#include "spl_modkeys.h"

namespace spl {

namespace {

// Ordinals of the form module.
constexpr int kOrdDeleteFormFile = 9, kOrdCreateFormFile = 10;
typedef int (*PFN_CreateFormFile)(const NVOverlayPageInfo*, LPCSTR, DWORD, LPSTR);
typedef int (*PFN_DeleteFormFile)(LPCSTR, DWORD);

// 0.01 inch -> 0.1 mm.
WORD InchToTenthMm(WORD v) { return WORD((DWORD(v) * 254 + 50) / 100); }

// The paper block of paper `id` (sizes for a user size at sizeAt, their unit
// at unitAt). False when the model has no such paper.
bool PaperBlock(const uint8_t* s, const NVModelInfo500* m, const NVPaperTable500* table, WORD id, size_t sizeAt,
                size_t unitAt, NVOverlayPaper* out) {
    std::memset(out, 0, sizeof *out);
    out->PaperId = id;
    const LONG base = m->miBaseResX ? m->miBaseResX : 1;
    if (id == 256 || id >= 1000) {
        WORD w = S16(s, sizeAt), l = S16(s, sizeAt + 2);
        if (S16(s, unitAt) != 1) w = InchToTenthMm(w), l = InchToTenthMm(l);
        const LONG mx = (LONG(m->miMarginLeft) + m->miMarginRight) * 254 / base;
        const LONG my = (LONG(m->miMarginTop) + m->miMarginBottom) * 254 / base;
        out->Width = w;
        out->Length = l;
        out->PrintWidth = WORD(std::max<LONG>(0, w - mx));
        out->PrintLength = WORD(std::max<LONG>(0, l - my));
        return true;
    }
    const ULONG_PTR size = NVGetPaperTableItem(table, id, 0, 0);
    if (!size) return false;
    const ULONG_PTR printable = NVGetPaperTableItem(table, id, 2, m->miBaseResX);
    out->Width = WORD(size >> 16);
    out->Length = WORD(size);
    out->PrintWidth = WORD(LONG(printable >> 16 & 0xFFFF) * 254 / base);
    out->PrintLength = WORD(LONG(printable & 0xFFFF) * 254 / base);
    return true;
}

}  // namespace

BOOL BuildFormRequest(const uint8_t* s, NVOverlayPageInfo* r) {
    std::memset(r, 0, sizeof *r);
    HMODULE res = NVLoadResourceModule(reinterpret_cast<LPCSTR>(s + 56));
    auto* m = res ? static_cast<NVModelInfo500*>(NVLoadResource(res, S16(s, 0), NV500_RT_MODELINFO)) : nullptr;
    auto* table = res ? static_cast<NVPaperTable500*>(NVLoadResource(res, NV500_PAPERTABLE_ID, NV500_RT_PAPERTABLE))
                      : nullptr;
    bool ok = m && table;
    r->Orientation = S16(s, 36) == 1 ? 1 : 2;
    ok = ok && PaperBlock(s, m, table, S16(s, 38), 664, 662, &r->DocPaper);
    const bool nup = (s[658] & 0x08) != 0;
    const WORD code = S16(s, 682);
    r->LayoutMode = nup && (code == 1 || code == 2) ? 2 : code == 3 ? 4 : 0;
    r->Zoom = FormZoom(s);
    // No output paper of its own: the document's paper is the output paper.
    const bool ownOutput = S16(s, 680) != 0;
    ok = ok && PaperBlock(s, m, table, ownOutput ? S16(s, 680) : S16(s, 38), ownOutput ? 670 : 664,
                          ownOutput ? 668 : 662, &r->OutPaper);
    r->Resolution = S16(s, 652);
    r->Const46 = 2;
    r->Const48 = S16(s, 44) == 2 ? 1 : 2;
    r->FuncLevel = S16(s, 710);
    r->ModelId = S16(s, 0);
    const WORD kind = S16(s, 646);
    if (kind == 0) r->Flags = 3;
    else if (S16(s, 44) == 2) r->Flags = kind == 2 ? 2 : 0;
    else r->Flags = (s[778] & 0x60) == 0x60 ? 0 : (s[778] & 0x20) ? 0x10 : 0x20;
    SplFreeMem(table);
    SplFreeMem(m);
    SplFreeModule(res);
    return ok;
}

BOOL CheckFormJob(DsplJob* job, uint8_t* s) {
    job->formNumber = uint16_t(S32(s, 704));
    if (S16(s, 702) != 2 || (job->state & kFormJob)) return TRUE;
    HMODULE form = SplLoadModule(kModForm, job->dataFile);
    // A job that cannot make its form prints nothing either: it stops, so
    // that the rest of it passes without further reports.
    if (!form) {
        Report(job, kErrModule);
        job->state |= kStopped;
        return FALSE;
    }
    auto create = reinterpret_cast<PFN_CreateFormFile>(
        reinterpret_cast<void*>(GetProcAddress(form, MAKEINTRESOURCEA(kOrdCreateFormFile))));
    NVOverlayPageInfo request;
    int code = 0;
    if (!create || !BuildFormRequest(s, &request)) {
        code = kErrModule;
    } else {
        char path[MAX_PATH] = {};
        if (!create(&request, job->kwl.document, S32(s, 704), path)) code = kErrForm;
        path[MAX_PATH - 1] = 0;
        std::memcpy(job->formPath, path, sizeof job->formPath);
    }
    SplFreeModule(form);
    if (code) {
        Report(job, code);
        job->state |= kStopped;
        return FALSE;
    }
    // The form's commands go at the offset the file's first 4 bytes give.
    HANDLE h = CreateFileA(job->formPath, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    uint32_t offset = 0;
    DWORD got = 0;
    if (h == INVALID_HANDLE_VALUE || !ReadFile(h, &offset, 4, &got, nullptr) || got != 4 ||
        SetFilePointer(h, LONG(offset), nullptr, FILE_BEGIN) != offset) {
        if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
        Report(job, kErrModule);
        job->state |= kStopped;
        return FALSE;
    }
    job->formFile = h;
    job->printer = h;
    job->state = (job->state | kFormJob) & ~uint32_t(kReverse | kMakesCopies);
    const uint16_t one = 1;
    std::memcpy(s + 40, &one, 2);
    job->copies = 1;
    return TRUE;
}

void CancelForm(DsplJob* job) {
    if (!(job->state & kFormJob) || !job->formPath[0]) return;
    // The file is closed first: the form module deletes it.
    if (job->formFile != INVALID_HANDLE_VALUE) {
        CloseHandle(job->formFile);
        job->formFile = INVALID_HANDLE_VALUE;
    }
    HMODULE form = SplLoadModule(kModForm, job->dataFile);
    if (!form) return;
    auto remove = reinterpret_cast<PFN_DeleteFormFile>(
        reinterpret_cast<void*>(GetProcAddress(form, MAKEINTRESOURCEA(kOrdDeleteFormFile))));
    if (remove) remove(job->formPath, 0);
    SplFreeModule(form);
}

}  // namespace spl
