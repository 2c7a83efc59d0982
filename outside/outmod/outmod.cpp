// The output module stand-in: WriteBytes goes to WritePrinter on the job's
// printer handle (or WriteFile on the form file) inside the despooler's
// critical section; WriteFormatted expands %d %l (signed), %ul (unsigned),
// %s and %T (thousandths) through the NT command formatter's number writers.
#include "output_object.h"

#include <cstdarg>
#include <cstring>
#include <string>

#include "render/channel.h"
#include "render/format.h"
#include "win/spool.h"

namespace outmod {

namespace {

struct State {
    uint32_t flags;
    HANDLE handle;
    CRITICAL_SECTION* lock;
};
static_assert(sizeof(State) <= sizeof(OutputObject::state));

State* StateOf(OutputObject* o) { return reinterpret_cast<State*>(o->state); }

BOOL WriteBytes(OutputObject* o, const void* data, DWORD n) {
    if (!o || (!data && n)) return FALSE;
    State* s = StateOf(o);
    if (n == 0) return TRUE;
    if (s->lock) EnterCriticalSection(s->lock);
    DWORD written = 0;
    const BOOL ok = (s->flags == 1) ? WriteFile(s->handle, data, n, &written, nullptr)
                                    : WritePrinter(s->handle, const_cast<void*>(data), n, &written);
    if (s->lock) LeaveCriticalSection(s->lock);
    return ok && written == n;
}

BOOL WriteString(OutputObject* o, LPCSTR text) {
    return text ? WriteBytes(o, text, static_cast<DWORD>(std::strlen(text))) : FALSE;
}

// The formatter writes into a channel; its blocks (behind their type byte)
// are collected here and written as they are.
BOOL Collect(LPVOID ctx, LPVOID block, DWORD cb, LPDWORD written) {
    if (cb > 1) static_cast<std::string*>(ctx)->append(static_cast<const char*>(block) + 1, cb - 1);
    *written = cb;
    return TRUE;
}

BOOL WriteFormatted(OutputObject* o, LPCSTR tmpl, ...) {
    if (!o || !tmpl) return FALSE;
    // %ul is this interface's unsigned conversion; the formatter calls it %ud.
    std::string t;
    for (const char* p = tmpl; *p; ++p) {
        if (p[0] == '%' && p[1] == 'u' && p[2] == 'l') {
            t += "%ud";
            p += 2;
        } else {
            t += *p;
        }
    }
    auto* ch = new NVCHNL{};
    std::string out;
    NVInitChnl(ch, nullptr);
    ch->lJobId = 0;
    ch->pSplCtx = &out;
    ch->pfnWrite = &Collect;
    NVStartBlockChnl(ch);
    va_list args;
    va_start(args, tmpl);
    NVVPrintChnl(ch, t.c_str(), &args);
    va_end(args);
    NVFlushChnl(ch);
    delete ch;
    return WriteBytes(o, out.data(), static_cast<DWORD>(out.size()));
}

BOOL Flush(OutputObject* o) { return o ? TRUE : FALSE; }

WORD FinishJob(OutputObject* o, DWORD) { return o ? 1 : 0; }

void Close(OutputObject* o) {
    if (!o) return;
    delvo::ReleaseAddressDword(o);
    GlobalFree(o);
}

template <class F>
uint32_t A(F* f) {
    return delvo::AddressToDword(reinterpret_cast<const void*>(f));
}

}  // namespace

SHORT CreateOutputObject(const OutputOpenRecord* rec, OutputObject** object) {
    if (!rec || !object || (rec->flags != 1 && rec->flags != 2)) return -1;
    HANDLE h = static_cast<HANDLE>(delvo::DwordToAddress(rec->handle));
    if (!h) return -1;
    auto* o = static_cast<OutputObject*>(GlobalAlloc(GPTR, sizeof(OutputObject)));
    if (!o) return -1;
    State* s = StateOf(o);
    s->flags = rec->flags;
    s->handle = h;
    s->lock = static_cast<CRITICAL_SECTION*>(delvo::DwordToAddress(rec->criticalSection));
    o->close = A(&Close);
    o->writeBytes = A(&WriteBytes);
    o->writeString = A(&WriteString);
    o->writeFormatted = A(&WriteFormatted);
    o->flush = A(&Flush);
    o->finishJob = A(&FinishJob);
    *object = o;
    return 1;
}

}  // namespace outmod
