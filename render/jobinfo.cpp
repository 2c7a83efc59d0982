/*
 * Builds the job-information lines for a spooled job and writes them out raw. NVJobInfoPrint
 * gathers the values and NVJobInfoLines turns them into lines. The first line holds the job id and
 * date. The other fields are packed into further lines by _SendJobInfoCommand, which fills a
 * shared buffer and flushes it as a line before a field would push it past NV_JI_LINE_MAX.
 */
#include "jobinfo.h"
#include <cstdio>
#include <cstring>
#include "spool.h"
#include "templates.h"

namespace {

// The bytes Line wraps around the pieces, counted in every fit check against NV_JI_LINE_MAX.
const size_t kFraming = 5 + 2 + 1;  // "@KWL " "JI" ... LF

std::string Line(const std::string& pieces) {
    return std::string(GSU_KWL_SP) + GSU_KWL_JI + pieces + GSU_KWL_TERM_LF;
}

// The template with its one %s (or none) expanded.
std::string Expand(LPCSTR tmpl, const std::string& value) {
    std::string out;
    for (const char* p = tmpl; *p; p++) {
        if (p[0] == '%' && p[1] == 's') {
            out += value;
            // Skips the 's', so the loop's own p++ moves past the placeholder.
            p++;
        } else {
            out += *p;
        }
    }
    return out;
}

std::string Num(LPCSTR tmpl, DWORD v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, tmpl, static_cast<unsigned>(v));
    return buf;
}

}  // namespace

// Quotes and percent signs become %-escapes and bytes 1 to 31 become a space, so 'Plan "B" 100%'
// goes in as 'Plan %22B%22 100%25'; any other byte is returned in the caller's one-character
// buffer.
const char* NVJobInfoEscape(unsigned char c, char one[2]) {
    if (c == '"') return "%22";
    if (c == '%') return "%25";
    one[0] = (c >= 1 && c <= 31) ? ' ' : static_cast<char>(c);
    one[1] = 0;
    return one;
}

// Always returns 1; a piece that does not fit is shortened or dropped without being reported.
int _SendJobInfoCommand(std::vector<std::string>& lines, std::string& buffer, LPCSTR tmpl, const char* value) {
    if (!tmpl && !value) return 1;
    if (!tmpl) return 1;
    // With a value, the two placeholder characters are not counted as fixed text.
    size_t fixed = std::strlen(tmpl) - (value ? 2 : 0);
    size_t need = fixed;
    if (value) {
        need += std::strlen(value);
        for (const char* p = value; *p; p++)
            if (*p == '"' || *p == '%') need += 3;
    }
    // An empty buffer is never flushed, so an oversized piece stays on the current line.
    if (kFraming + buffer.size() + need > NV_JI_LINE_MAX && !buffer.empty()) {
        lines.push_back(Line(buffer));
        buffer.clear();
    }
    if (!value) {
        // A fixed piece that still does not fit is dropped whole.
        if (kFraming + buffer.size() + fixed <= NV_JI_LINE_MAX) buffer += tmpl;
        return 1;
    }
    // The value goes in escaped, as far as the line has room for it.
    size_t used = kFraming + buffer.size() + fixed;
    size_t room = used < NV_JI_LINE_MAX ? NV_JI_LINE_MAX - used : 0;
    std::string esc;
    for (const char* p = value; *p; p++) {
        char one[2];
        const char* rep = NVJobInfoEscape(static_cast<unsigned char>(*p), one);
        size_t n = std::strlen(rep);
        if (esc.size() + n > room) {
            // An escape is skipped while one plain character still fits, so later characters may
            // still go in.
            if (n > 1 && esc.size() + 1 <= room) continue;  // the escape does not fit: dropped
            break;                                          // the line is full: the value is cut here
        }
        esc += rep;
    }
    if (room > 0 || fixed + kFraming + buffer.size() <= NV_JI_LINE_MAX) buffer += Expand(tmpl, esc);
    return 1;
}

std::vector<std::string> NVJobInfoLines(DWORD jobId, const NVJobInfoValues& v) {
    std::vector<std::string> lines;
    std::string first = Num(GSU_KWL_JOBID, jobId);
    if (v.hasJob) {
        char date[96];
        std::snprintf(date, sizeof date, GSU_KWL_DATE, v.time.wYear, v.time.wMonth, v.time.wDay, v.time.wHour,
                      v.time.wMinute, v.time.wSecond);
        first += date;
    }
    lines.push_back(Line(first));
    std::string buf;
    auto piece = [&](LPCSTR tmpl, const std::string& value) {
        // Empty values are left out together with their key.
        if (!value.empty()) _SendJobInfoCommand(lines, buf, tmpl, value.c_str());
    };
    if (v.hasPrinter) {
        piece(GSU_KWL_PRINTER, v.printer);
        piece(GSU_KWL_USER, v.user);
        piece(GSU_KWL_MACHINE, v.machine);
    }
    const NVSPLVARIANT& var = NVSplVariant();
    // The OS piece has no value and is sent even without printer details, using the variant's
    // template when it has one.
    _SendJobInfoCommand(lines, buf, var.pszJobInfoOs ? var.pszJobInfoOs : GSU_KWL_OS, nullptr);
    if (v.hasPrinter) {
        if (v.hasJob && var.bJobInfoDocument) piece(GSU_KWL_DOCUMENT, v.document);
        piece(GSU_KWL_DRIVER, v.driver);
        if (v.hasJob && v.priority > 0) {
            std::string pr = Num(GSU_KWL_PRIORITY, v.priority);
            _SendJobInfoCommand(lines, buf, pr.c_str(), nullptr);
        }
        piece(GSU_KWL_CUSTOM, v.custom);
    }
    lines.push_back(Line(buf));
    return lines;
}

int NVJobInfoPrint(NVSPLCTX* ctx) {
    NVJobInfoValues v;
    // Nothing is written when the values cannot be gathered.
    if (!NVJobInfoGather(ctx, v)) return 0;
    for (const std::string& line : NVJobInfoLines(ctx->dwJobId, v)) {
        if (!NVSplWriteRaw(ctx, line.data(), static_cast<DWORD>(line.size()))) {
            // The first failed write marks the context failed and skips the remaining lines.
            ctx->bFailed = TRUE;
            return 0;
        }
    }
    return 1;
}
