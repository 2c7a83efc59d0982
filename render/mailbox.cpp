// Mailbox selection lines: the spool side expands the selected-bins mask
// into the list of bin numbers the printer takes.
#include <cstdio>
#include <cstring>
#include "spool.h"
#include "templates.h"

namespace {

// Bins of the range first..last whose bit is set in the mask. A mask has
// 32 bits, so at most 32 bins of the range are looked at.
int SelectedBins(const NVSPLCTX* ctx, int* bins) {
    int count = 0;
    DWORD bit = 1;
    const DWORD mask = NVSplVariant().pfnMailboxMask(ctx);
    for (int n = ctx->sFirstBin, k = 0; n <= ctx->sLastBin && k < 32; n++, k++, bit <<= 1)
        if (mask & bit) bins[count++] = n;
    return count;
}

// Formats tmpl with one argument into out (cap bytes); FALSE when it does
// not fit. The templates are our own and take exactly one %s or %d.
template <typename Arg>
bool Format(char* out, size_t cap, LPCSTR tmpl, Arg arg) {
    int n = std::snprintf(out, cap, tmpl, arg);
    return n >= 0 && static_cast<size_t>(n) < cap;
}

bool OneConversion(LPCSTR tmpl, char want) {
    int seen = 0;
    for (const char* p = tmpl; *p; p++) {
        if (*p != '%') continue;
        if (p[1] == '%') {
            p++;
            continue;
        }
        if (p[1] != want) return false;
        seen++;
    }
    return seen == 1;
}

}  // namespace

int NVMBoxPrint(NVSPLCTX* ctx, LPCSTR tmpl) {
    if (!tmpl || !OneConversion(tmpl, 's')) return 0;
    int bins[32];
    int count = SelectedBins(ctx, bins);
    char list[88] = "";
    size_t len = 0;
    for (int i = 0; i < count; i++) {
        int n = std::snprintf(list + len, sizeof list - len, ";%d", bins[i]);
        if (n < 0 || len + n >= sizeof list) return 1;  // a cut list would pick other bins: send none
        len += n;
    }
    char cmd[84];
    if (!Format(cmd, sizeof cmd, tmpl, list)) return 1;
    if (!NVSplWriteRaw(ctx, cmd, static_cast<DWORD>(std::strlen(cmd)))) ctx->bFailed = TRUE;
    return 1;
}

int NVKWLMBoxPrint(NVSPLCTX* ctx, LPCSTR tmpl) {
    if (!tmpl || !OneConversion(tmpl, 'd')) return 0;
    int bins[32];
    int count = SelectedBins(ctx, bins);
    if (count == 0) return 1;  // no bin selected: the line keeps no mailbox key
    char piece[80 + 16 * 32];
    if (!Format(piece, 80, tmpl, bins[0])) return 1;
    size_t len = std::strlen(piece);
    for (int i = 1; i < count; i++) {
        char num[16];
        if (!Format(num, sizeof num, GSU_KWL_MB_NUM, bins[i])) return 1;
        std::memcpy(piece + len, num, std::strlen(num) + 1);
        len += std::strlen(num);
    }
    if (!NVSplWriteRaw(ctx, piece, static_cast<DWORD>(len))) ctx->bFailed = TRUE;
    return 1;
}
