/*
 * Describes the Shift-JIS double-byte code space, counts and lists its codes, converts a pair to
 * the printer's JIS row and column, and splits text into printable and unprintable characters.
 * Range arrays are byte pairs ending at a 0,0 pair. NVLocGetCPInfo produces them, and the
 * counting, lead-test and fill routines walk them. NVLocCheckString converts wide text to
 * multibyte for NVLocCheckBytes, which judges each pair through NVLocSJtoJis.
 */
#include "dbcs.h"
#include "common/sysseam.h"
#include <iterator>
#include "common/helpers.h"

namespace {

// Valid trails of the leads 0x81..0x84 (JIS X 0208 rows 1 to 8), as
// inclusive ranges; the bitmaps are made from them.
struct TrailRange {
    BYTE lo, hi;
};
const TrailRange k81[] = {{0x40, 0x7E}, {0x80, 0xAC}, {0xB8, 0xBF}, {0xC8, 0xCE}, {0xDA, 0xE8}, {0xF0, 0xF7}, {0xFC, 0xFC}};
const TrailRange k82[] = {{0x4F, 0x58}, {0x60, 0x79}, {0x81, 0x9A}, {0x9F, 0xF1}};
const TrailRange k83[] = {{0x40, 0x7E}, {0x80, 0x96}, {0x9F, 0xB6}, {0xBF, 0xD6}};
const TrailRange k84[] = {{0x40, 0x60}, {0x70, 0x7E}, {0x80, 0x91}, {0x9F, 0xBE}};

// Built once at static start-up. Row is lead-0x81, word is (trail-0x40)/16 and bit is trail%16,
// which equals (trail-0x40)%16 because 0x40 is a multiple of 16. Twelve words cover trails
// 0x40..0xFC.
struct Wards {
    WORD w[4][12] = {};
    Wards() {
        auto fill = [](WORD* ward, const TrailRange* r, size_t n) {
            for (size_t i = 0; i < n; ++i)
                for (int t = r[i].lo; t <= r[i].hi; ++t) ward[(t - 0x40) / 16] |= WORD(1u << (t % 16));
        };
        fill(w[0], k81, std::size(k81));
        fill(w[1], k82, std::size(k82));
        fill(w[2], k83, std::size(k83));
        fill(w[3], k84, std::size(k84));
    }
};
const Wards kWards;

// Leads 0xF0..0xFB fail this test, so NVLocFillWithDBCS skips them although NVLocGetCPInfo's
// second range spans them.
bool ValidLead(int b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xEF) || b == 0xFC; }

bool Printable(BYTE lead, BYTE trail) {
    const WORD code = WORD(lead << 8 | trail);
    // These two map to the JIS codes tested below. 0x8140 gives 0x2121, and 0x8145 gives row
    // 0x11*2-1 = 0x21 and column 0x45-0x1F = 0x26, so both are let through first.
    if (code == 0x8140 || code == 0x8145) return true;
    const BYTE sj[2] = {lead, trail};
    BYTE jis[2];
    NVLocSJtoJis(sj, jis);
    // NVLocSJtoJis also returns 0x2121 or 0x2126 for every pair it cannot map, so this rejects all
    // unmappable pairs.
    if (jis[0] == 0x21 && (jis[1] == 0x21 || jis[1] == 0x26)) return false;
    if ((code >= 0xED40 && code <= 0xEEEC) || (code >= 0xFA40 && code <= 0xFC4B)) return false;
    return true;
}

}  // namespace

// The code page is ignored. The array ends in the 0,0 pair the range walkers stop on.
BOOL NVLocGetCPInfo(UINT, BYTE ranges[6]) {
    const BYTE r[6] = {0x81, 0x9F, 0xE0, 0xFC, 0, 0};
    for (int i = 0; i < 6; ++i) ranges[i] = r[i];
    return TRUE;
}

DWORD NVGetNumberOfDBCS(const BYTE* ranges) {
    DWORD n = 0;
    // Each lead counts 189 trails, 0x40..0xFC. The default ranges give 60 leads, which is 11340
    // codes. A reversed range makes the whole count 0.
    for (const BYTE* p = ranges; p[0] || p[1]; p += 2) {
        if (p[1] < p[0]) return 0;
        n += 189u * DWORD(p[1] - p[0] + 1);
    }
    return n;
}

BOOL NVIsDBCSLeadByteFromCPINFO(BYTE b, const BYTE* ranges) {
    for (const BYTE* p = ranges; p[0] || p[1]; p += 2)
        if (b >= p[0] && b <= p[1]) return TRUE;
    return FALSE;
}

// out must hold two bytes per code counted in *count, and each skipped code decrements it. A count
// that enters as NVGetNumberOfDBCS of the same ranges therefore leaves as the number of pairs
// written.
BOOL NVLocFillWithDBCS(BYTE* out, const BYTE* ranges, DWORD* count) {
    for (const BYTE* p = ranges; p[0] || p[1]; p += 2)
        for (int lead = p[0]; lead <= p[1]; ++lead) {
            if (!ValidLead(lead)) {
                *count -= 189;
                continue;
            }
            for (int t = 0x40; t <= 0xFC; ++t) {
                bool keep = t != 0x7F;
                if (keep && lead >= 0x81 && lead <= 0x84) keep = kWards.w[lead - 0x81][(t - 0x40) / 16] & (1u << (t % 16));
                if (keep && lead == 0x98) keep = t < 0x73 || t > 0x9E;
                if (keep && lead == 0xEA) keep = t < 0xA5;
                if (!keep) {
                    --*count;
                    continue;
                }
                *out++ = BYTE(lead);
                *out++ = BYTE(t);
            }
        }
    return TRUE;
}

void NVLocSJtoJis(const BYTE sj[2], BYTE jis[2]) {
    const int b = sj[0];
    int t = sj[1];
    // Take 0x889F: r = 0x18, and the trail drops to 0x9E to close the 0x7F gap. It takes the even
    // row, giving 0x30, 0x21.
    if (b < 0xF0 && b >= 0x81 && ((t >= 0x40 && t <= 0x7E) || (t >= 0x80 && t <= 0xFC))) {
        const int r = b < 0xA0 ? b - 0x70 : b - 0xB0;
        if (t > 0x7F) --t;
        if (t >= 0x9E) {
            jis[0] = BYTE(2 * r);
            jis[1] = BYTE(t - 0x7D);
        } else {
            jis[0] = BYTE(2 * r - 1);
            jis[1] = BYTE(t - 0x1F);
        }
        return;
    }
    // Unmappable pairs get 0x2121, or 0x2126 for leads 0xFA and 0xFB and for 0xFC with a trail up
    // to 0x4B.
    jis[0] = 0x21;
    jis[1] = (b == 0xFA || b == 0xFB || (b == 0xFC && t <= 0x4B)) ? 0x26 : 0x21;
}

// Positions count characters, and a pair counts once. A lead in the last byte stands alone and
// counts as printable. In mode 1 over 'A',0xED,0x40, 'A' passes at 1 and the pair is unprintable,
// so 2 is returned.
WORD NVLocCheckBytes(const BYTE* s, DWORD length, int mode) {
    BYTE ranges[6];
    NVLocGetCPInfo(0xFFFF, ranges);
    WORD pos = 1;
    for (DWORD i = 0; i < length; ++i) {
        bool printable = true;
        if (NVIsDBCSLeadByteFromCPINFO(s[i], ranges) && i + 1 < length) {
            printable = Printable(s[i], s[i + 1]);
            ++i;
        }
        if (printable != (mode == 1)) return pos;
        ++pos;
    }
    return 0;
}

WORD NVLocCheckString(LPCWSTR text, WORD count, int mode) {
    // A null string or a failed conversion returns 0, the same as a fully matching string.
    if (!text) return 0;
    int length = 0;
    LPSTR mb = NVUnicodeToMultibyteN(text, count, &length);
    if (!mb) return 0;
    const WORD r = NVLocCheckBytes(reinterpret_cast<const BYTE*>(mb), DWORD(length > 0 ? length : 0), mode);
    NVSysFree(mb);
    return r;
}
