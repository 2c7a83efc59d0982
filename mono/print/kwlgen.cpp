/*
 * Writes the printer's job-language text that opens and closes a job and sets up and closes each
 * document. Each exported entry binds the parameter block's 32-bit address numbers to an output
 * object, its string writer and its formatted writer, then builds lines with S and F. The lines
 * come from the settings block (read by byte offset), the model description and the paper table.
 * JI lines are kept near kLineMax by a running counter, and long values are cut only between
 * escapes. Every entry answers 1, and writes nothing when binding fails or the settings mark a
 * form-creation job.
 */
#include "kwlgen.h"

#include <cstring>
#include <string>

#include "delvo/handles.h"
#include "despool/spl_modkeys.h"
#include "mono/ui/common/monolib.h"
#include "render/jobinfo.h"

namespace kwlgen {

namespace {

using spl::S16;
using spl::S32;

// Formatted writer: printf-like, taking the output object first.
typedef BOOL (*PFN_Formatted)(void*, LPCSTR, ...);
typedef BOOL (*PFN_String)(void*, LPCSTR);

const char kEntry[] = "\x1B\x01";
const char kKwl[] = "@KWL ";
const char kLf[] = "\n";
const size_t kLineMax = NV_JI_LINE_MAX;  // the job lines share the other generation's line length
const size_t kValueMax = 256;   // characters of a value taken
const size_t kEscapedMax = 255; // bytes of an escaped value
// 1 for the LF, 5 for "@KWL " and 2 for "JI" make 8.
const size_t kJiPieces = 8;     // LF, "@KWL ", "JI"

// Bound view of one parameter block. The model m and the paper table may be null, because Bind
// does not require them.
struct Out {
    void* object;
    PFN_Formatted fmt;
    PFN_String str;
    const uint8_t* s;
    const NVModelInfo500* m;
    const NVPaperTable500* table;
    const spl::KwlParamBlock* b;

    void S(LPCSTR text) const { str(object, text); }
    template <class... A>
    void F(LPCSTR tmpl, A... a) const {
        fmt(object, tmpl, a...);
    }
    // Settings word 702 equal to 2 marks a form-creation job, for which every entry writes
    // nothing.
    bool FormCreation() const { return S16(s, 702) == 2; }
    const uint8_t* M() const { return reinterpret_cast<const uint8_t*>(m); }
};

// Fails on a null block or a zero output object, writer or settings address.
bool Bind(const spl::KwlParamBlock* b, Out& o) {
    if (!b) return false;
    o.b = b;
    o.object = delvo::DwordToAddress(b->output);
    o.fmt = reinterpret_cast<PFN_Formatted>(delvo::DwordToAddress(b->writeFormatted));
    o.str = reinterpret_cast<PFN_String>(delvo::DwordToAddress(b->writeString));
    o.s = static_cast<const uint8_t*>(delvo::DwordToAddress(b->settings));
    o.m = static_cast<const NVModelInfo500*>(delvo::DwordToAddress(b->model));
    o.table = static_cast<const NVPaperTable500*>(delvo::DwordToAddress(b->paperTable));
    return o.object && o.fmt && o.str && o.s;
}

// A fixed-size name field as a string (stops at its NUL or its end).
std::string Field(const char* p, size_t n) {
    size_t len = 0;
    while (len < n && p[len]) ++len;
    return std::string(p, len);
}

// The value escaped into at most kEscapedMax bytes; an escape is never
// split: one that does not fit ends the value. ends[i] is the escaped
// length after i characters, so that a later cut falls between escapes.
std::string Escape(const char* value, std::string* cutPoints) {
    std::string out;
    size_t n = 0;
    // Stops at the value's NUL or after 256 characters, whichever comes first.
    for (const char* p = value; *p && n < kValueMax; ++p, ++n) {
        char one[2];
        const char* rep = NVJobInfoEscape(static_cast<unsigned char>(*p), one);
        const size_t len = std::strlen(rep);
        // Whole escapes only: with 253 bytes out and a 3-byte escape next, the value ends at 253.
        if (out.size() + len > kEscapedMax) break;
        out += rep;
        // Each escape's byte length is stored as one char, so Value can sum whole escapes when it
        // cuts.
        if (cutPoints) cutPoints->push_back(static_cast<char>(len));
    }
    return out;
}

// One item of a JI line: the format (a blank, the key, =, the value in
// quotation marks) with its escaped value, breaking the line when the
// counter passes the line length.
void Value(const Out& o, size_t& counter, LPCSTR format, const char* value, bool custom) {
    if (!value || !*value) return;
    std::string cuts;
    std::string esc = Escape(value, &cuts);
    // Minus the two characters of %s: " USER=\"%s\"" is 10 characters, so fixed is 8 (blank, key,
    // =, two quotation marks).
    const size_t fixed = std::strlen(format) - 2;
    counter += fixed + esc.size();
    // On overflow a new JI line starts, and the counter restarts with its 8 pieces plus this item.
    if (counter > kLineMax) {
        o.S(kLf);
        o.S(kKwl);
        o.S("JI");
        counter = kJiPieces + fixed + esc.size();
        // The item alone is still too long: keep only the escapes that fit the room after the
        // pieces and the fixed part, and pin the counter so the next item wraps.
        if (counter > kLineMax) {
            counter = kLineMax;
            const size_t room = kLineMax > kJiPieces + fixed ? kLineMax - kJiPieces - fixed : 0;
            size_t keep = 0;
            for (char c : cuts) {
                if (keep + static_cast<size_t>(c) > room) break;
                keep += static_cast<size_t>(c);
            }
            esc.resize(keep);
        }
    }
    o.F(format, esc.c_str());
    size_t len = 0;
    while (len < kValueMax && value[len]) ++len;
    // value is non-empty here (see the first line). A non-custom value ending in a backslash is
    // followed by a fresh JI line.
    if (!custom && value[len - 1] == '\\') {
        o.S(kLf);
        o.S(kKwl);
        o.S("JI");
        counter = kJiPieces;
    }
}

// The first JI line carries ID, DATE and PRINTER without line counting. A second JI line follows
// only if a name field or the priority is present.
void JobInformation(const Out& o) {
    const spl::KwlParamBlock* b = o.b;
    o.S(kLf);
    o.S(kKwl);
    o.S("JI");
    if (b->jobId) o.F(" ID=\"%ul\"", static_cast<DWORD>(b->jobId));
    // The block is packed: copy the time out rather than bind a misaligned reference.
    SYSTEMTIME t;
    std::memcpy(&t, &b->submitted, sizeof t);
    // A zero month skips DATE.
    if (t.wMonth)
        o.F(" DATE=\"%ul/%ul/%ul %ul:%ul:%ul\"", DWORD(t.wYear), DWORD(t.wMonth), DWORD(t.wDay), DWORD(t.wHour),
            DWORD(t.wMinute), DWORD(t.wSecond));
    const std::string printer = Field(b->printer, sizeof b->printer);
    // The printer's name is a value like the others: a quotation mark in it
    // would end the item early.
    if (!printer.empty()) o.F(" PRINTER=\"%s\"", Escape(printer.c_str(), nullptr).c_str());
    o.S(kLf);
    const std::string user = Field(b->user, sizeof b->user), machine = Field(b->machine, sizeof b->machine),
                      os = Field(b->os, sizeof b->os), doc = Field(b->document, sizeof b->document),
                      driver = Field(b->driver, sizeof b->driver), custom = Field(b->custom, sizeof b->custom);
    if (user.empty() && machine.empty() && os.empty() && doc.empty() && driver.empty() && custom.empty() &&
        !b->priority)
        return;
    o.S(kKwl);
    o.S("JI");
    // The 8 pieces of the LF already written plus "@KWL JI".
    size_t counter = 8;
    Value(o, counter, " USER=\"%s\"", user.c_str(), false);
    Value(o, counter, " MACHINE=\"%s\"", machine.c_str(), false);
    Value(o, counter, " OS=\"%s\"", os.c_str(), false);
    Value(o, counter, " DOCUMENT=\"%s\"", doc.c_str(), false);
    Value(o, counter, " DRIVER=\"%s\"", driver.c_str(), false);
    if (b->priority) {
        // The priority item is charged 10 toward the line.
        counter += 10;
        if (counter > kLineMax) {
            o.S(kLf);
            o.S(kKwl);
            o.S("JI");
        }
        o.F(" PRIORITY=\"%ul\"", static_cast<DWORD>(b->priority));
    }
    Value(o, counter, " CUSTOM=\"%s\"", custom.c_str(), true);
    o.S(kLf);
}

// The source's row name: the model's own source groups first, then the
// source rows of the model's feeder options.
bool SourceName(const NVModelInfo500* m, WORD source, std::string& name, bool& own) {
    const NVUnitRow500* g = NVModelList500<NVUnitRow500>(m, m->miSourceGroups);
    for (WORD i = 0; i < m->miSourceGroupCount; ++i, g = NVNextUnitRow500(g)) {
        const NVSourceRow500* rows = NVModelList500<NVSourceRow500>(m, g->list);
        for (WORD k = 0; k < g->count; ++k)
            if (rows[k].sourceId == source) {
                name = Field(rows[k].name, sizeof rows[k].name);
                own = true;
                return true;
            }
    }
    const NVUnitRow500* u = NVModelList500<NVUnitRow500>(m, m->miFeederList);
    for (WORD i = 0; i < m->miFeederCount; ++i, u = NVNextUnitRow500(u)) {
        const NVSourceRow500* rows = NVModelList500<NVSourceRow500>(m, u->list);
        for (WORD k = 0; k < u->count; ++k)
            if (rows[k].sourceId == source) {
                name = Field(rows[k].name, sizeof rows[k].name);
                own = false;
                return true;
            }
    }
    return false;
}

// For example 0x0C gives 2 and 0 gives -1.
int LowestBit(uint32_t v) {
    for (int i = 0; i < 32; ++i)
        if (v & (1u << i)) return i;
    return -1;
}

// Settings words 690 to 696 are signed offsets, each written times 100. Without bit 0x04 of byte
// 658 only TO and LO go out.
void Offsets(const Out& o) {
    const uint8_t* s = o.s;
    const int a = int16_t(S16(s, 690)), b = int16_t(S16(s, 692)), t = int16_t(S16(s, 694)), l = int16_t(S16(s, 696));
    const int m = o.m ? int(o.m->miMaxBindMargin) : 0;
    auto put = [&](LPCSTR key, int v) { o.F(key, LONG(int16_t(v)) * 100); };
    if (!(s[658] & 0x04)) {
        put(" TO=%T", t);
        put(" LO=%T", l);
        return;
    }
    int to, tb, lo, lb;
    // The bind word picks the shifted axis, and each shift is clamped to the model's bind margin
    // m. For example, in case 0 with a=5, l=3, m=6 and b=10, lo=min(8,6)=6 and lb=max(-7,-6)=-6.
    switch (S16(s, 688)) {
    case 0:
        to = tb = t;
        lo = a + l < m ? a + l : m;
        lb = l - b > -m ? l - b : -m;
        break;
    case 1:
        lo = lb = l;
        to = a + t < m ? a + t : m;
        tb = t - b > -m ? t - b : -m;
        break;
    default:
        to = tb = t;
        lo = l - a > -m ? l - a : -m;
        lb = b + l < m ? b + l : m;
        break;
    }
    put(" TO=%T", to);
    put(" TB=%T", tb);
    put(" LO=%T", lo);
    put(" LB=%T", lb);
}

void SetLine(const Out& o) {
    const uint8_t* s = o.s;
    const NVModelInfo500* m = o.m;
    o.S(kKwl);
    o.S("SET");
    const WORD res = S16(s, 652);
    // 600 gives FN, 1200 gives 1200, and any other resolution gives QK.
    o.S(res == 600 ? " RS=FN" : res == 1200 ? " RS=1200" : " RS=QK");
    std::string name;
    bool own = false;
    const WORD source = S16(s, 42);
    if (m && SourceName(m, source, name, own)) {
        o.F(" PU=%s", name.c_str());
        if (source == 266 && own) o.S(" MF=ON");
    }
    // The paper word comes from 680 when either low bit of byte 658 is set, otherwise from 38.
    const WORD paper = (s[658] & 0x03) ? S16(s, 680) : S16(s, 38);
    // Every row of the table is searched, the last one too.
    if (const NVPaperTableRow500* row = NVFindPaperRow500(o.table, paper)) {
        o.F(" PS=%s", Field(row->printerName, sizeof row->printerName).c_str());
        if (paper == NV500_PAPER_527) o.S(" WA=ON");
    }
    const WORD bin = S16(s, 660);
    const bool finisher = (s[701] & 0x80) != 0;
    switch (bin) {
    case 301: o.S(" OU=FU"); break;
    // Mailbox number is the lowest set bit of settings dword 1180 plus 1: 0x04 gives M3, and 0
    // gives -1+1=0, which falls back to M1.
    case 302: o.F(" OU=M%d", LONG(LowestBit(S32(s, 1180)) + 1 > 0 ? LowestBit(S32(s, 1180)) + 1 : 1)); break;
    case 303:
    case 304: o.S(" OU=SO"); break;
    case 305:
    case 307: o.S(" OU=ST"); break;
    case 306:
        o.S(" OU=ST");
        if (finisher) {
            switch (S16(s, 1178)) {
            case 0: o.S(" FI=SP SO=LE"); break;
            case 1: o.S(" FI=BI"); break;
            case 2: o.S(" FI=SP SO=RI"); break;
            case 3: o.S(" FI=BI SO=LE"); break;
            case 4: o.S(" FI=BI SO=RI"); break;
            default: break;
            }
        } else {
            o.S(" FI=NN");
        }
        break;
    default: o.S(" OU=FD"); break;
    }
    if (s[701] & 0x40) o.S(" OS=ON");
    const bool portrait = S16(s, 36) == 1;
    bool dxOn = false;
    if (m && (m->miFlags78 & NV500_F78_DUPLEX)) {
        if (s[658] & 0x04) {
            const WORD bind = S16(s, 688);
            // Long edge when bind 0 or 2 is paired with portrait, or bind 1 with landscape.
            const bool longEdge = (bind == 0 || bind == 2) == portrait;
            o.S(" DX=ON");
            o.S(longEdge ? " BD=LE" : " BD=SE");
            dxOn = true;
        } else {
            o.S(" DX=OFF");
        }
    }
    // The finisher sets BD only when the duplex branch did not already write it.
    if (!dxOn && bin == 306 && finisher) {
        const WORD mode = S16(s, 1178);
        const bool three = mode == 3 || mode == 4;
        o.S(three == portrait ? " BD=LE" : " BD=SE");
    }
    o.S(" ZO=OFF");
    o.S(" EC=ON");
    o.S((s[700] & 0x01) ? " SZ=ON" : " SZ=OFF");
    if (res != 1200) o.S((s[778] & 0x08) ? " RI=ON" : " RI=OFF");
    o.S((s[778] & 0x10) ? " SN=ON" : " SN=OFF");
    const bool colour = S16(s, 44) == 2;
    if (colour) {
        o.S(S16(s, 776) == 4 ? " GAMMAMODE=SRGB" : " GAMMAMODE=NORMAL");
    } else {
        o.S((s[778] & 0x20) ? " TGXMODE=OFF" : " TGXMODE=ON");
        if (m && (m->miFlags85 & NV500_F85_DL)) o.F(" DL=%d", LONG(int16_t(S16(s, 1184))));
    }
    o.S((s[701] & 0x01) ? " SL=YES" : " SL=NO");
    const DWORD copies = S16(s, 40);
    // Copies move to QT with CO=1 when settings word 46 is 1 and bit 0x40 of byte 659 is set, or
    // for bins 303 and 304; otherwise CO carries them.
    if ((S16(s, 46) == 1 && (s[659] & 0x40)) || bin == 303 || bin == 304) {
        o.F(" CO=%ul", DWORD(1));
        o.F(" QT=%ul", copies);
    } else {
        o.F(" CO=%ul", copies);
        o.F(" QT=%ul", DWORD(1));
    }
    if (m && (m->miFlags84 & NV500_F84_PK)) {
        switch (S16(s, 656)) {
        case 2: o.S(" PK=TN"); break;
        case 4: o.S(" PK=TR"); break;
        case 5: o.S(" PK=TI"); break;
        case 6: o.S(" PK=LH"); break;
        case 1:
        case 3: o.S(" PK=TH"); break;
        default: o.S(" PK=NM"); break;
        }
    }
    Offsets(o);
    // 0xFFFF means no form.
    if (o.b->formNumber != 0xFFFF) {
        o.S(" FO=ON");
        o.F(" FN=%ul", DWORD(o.b->formNumber));
    }
    o.S(kLf);
}

}  // namespace

// Writes the entry sequence, a bare @KWL line, then SJ, followed by JI lines or a fixed ID when
// the model lacks the job-info flag.
DWORD SendKWLStartJobCommand(spl::KwlParamBlock* block) {
    Out o;
    if (!Bind(block, o) || o.FormCreation()) return 1;
    o.S(kEntry);
    o.S(kKwl);
    o.S(kLf);
    o.S(kKwl);
    o.S("SJ");
    if (o.m && (o.m->miFlags80 & NV500_F80_JOB_INFO)) {
        JobInformation(o);
    } else {
        o.F(" ID=\"%s\"", "Printing");
        o.S(kLf);
    }
    return 1;
}

DWORD SendKWLEndJobCommand(spl::KwlParamBlock* block) {
    Out o;
    if (!Bind(block, o) || o.FormCreation()) return 1;
    // PAGES is written only for job-info models with a nonzero page count.
    if (o.m && (o.m->miFlags80 & NV500_F80_JOB_INFO) && block->pageCount) {
        o.S(kKwl);
        o.S("JI");
        o.F(" PAGES=\"%ul\"", static_cast<DWORD>(block->pageCount));
        o.S(kLf);
    }
    o.S(kKwl);
    o.S("EJ");
    o.S(kLf);
    o.S(kEntry);
    o.S(kKwl);
    o.S(kLf);
    return 1;
}

// Writes the SE line, the SET line and an EN line whose language names the colour variant when
// settings word 44 is 2, the same test SetLine uses for colour.
DWORD SendKWLInitDocCommands(spl::KwlParamBlock* block) {
    Out o;
    if (!Bind(block, o) || o.FormCreation()) return 1;
    o.S(kKwl);
    o.S("SE ");
    o.S("LA=TAVLIN");
    o.S(kLf);
    SetLine(o);
    o.S(kKwl);
    o.S("EN ");
    o.S(S16(o.s, 44) == 2 ? "LA=TAVLIN-COLOR" : "LA=TAVLIN");
    o.S(kLf);
    return 1;
}

DWORD SendKWLEndDocCommands(spl::KwlParamBlock* block) {
    Out o;
    if (!Bind(block, o) || o.FormCreation()) return 1;
    o.S(kEntry);
    o.S(kKwl);
    o.S(kLf);
    return 1;
}

}  // namespace kwlgen
