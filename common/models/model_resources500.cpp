// The Windows 2000 resource module's contents, built from the model facts.
// What only the later generation knows about a model (its model class, flag
// bytes, source groups and output units, PK values, status-monitor
// generation) is given here per model; everything else comes from the NT
// facts (model_delvo_*.cpp, model_shared.cpp) so no value is stated twice.
// Values no document fixes are chosen so that every branch of the readers
// is reached by some model.
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "common/models/model_facts.h"
#include "common/models/model_fonts.h"
#include "common/models/model_resources500.h"
#include "mono/ui/common/devmode500.h"
#include "mono/ui/common/model500.h"
#include "mono/ui/common/property500.h"
#include "ui/devdata.h"
#include "platform/gdi/barcodefaces.h"
#include "win/module_table.h"

namespace {

struct TrayUnitFact {
    WORD id;
    WORD stringId;
    std::vector<WORD> trays;
};

struct ModelFacts500 {
    const ModelFacts* base;
    WORD langId;
    BYTE flags78, flags79, flags80, flags81, flags84, flags85;
    BYTE cardSlots;
    WORD modelClass, glyphClass, monitorKind;
    DWORD collateMemoryKB;
    SHORT maxBindMargin;
    WORD defOutputBin;
    WORD codePage;
    std::vector<WORD> resShifts;        // resolution = base >> shift
    std::vector<WORD> resEnhanced;      // bit 0: an enhanced variant exists
    std::vector<WORD> pkValues;
    std::vector<TrayUnitFact> outGroups;
    std::vector<TrayUnitFact> outUnits;
    std::vector<NVMailboxRow500> mailboxUnits;
    std::vector<WORD> formPapers;
    bool duplexInstalled;               // in the default device property
};

// chosen: A is a class-0 model of the second monitor generation with a
// built-in duplex unit; A and B take compact command mode, B wants the
// job-information lines; B a class-2 model of the third generation with an
// output-tray unit; C a class-4 Japanese-language model with a mailbox
// unit (372), offset stacking, staple tray 306 and tray 307; D the
// high-end class-5 model (flag byte 81 bit 7) with three resolutions, the
// enhanced resolution combo, bitmap watermarks, panel commands, a mailbox
// unit (373) and the stapler unit (374) that holds the staple tray.
const std::vector<ModelFacts500>& Facts500()
{
    static const std::vector<ModelFacts500> facts = {
        {&kModelDelvoA, 0x0409, 0x0C, 0x01, 0x28, 0x00, 0x1F, 0x0A, 1, 0, 2, 2, 0, 990, 301, 437,
         {0, 1}, {1, 0}, {0, 1, 2, 3, 4}, {{1, 330, {301, 302}}}, {}, {}, {9, 13, 11, 1, 5}, true},
        {&kModelDelvoB, 0x0009, 0x18, 0x45, 0x2B, 0x03, 0x5F, 0x1B, 2, 2, 3, 3, 16384, 990, 301, 437,
         {0, 1}, {1, 1}, {0, 2, 3, 4}, {{1, 330, {301, 302}}}, {{371, 340, {303}}}, {}, {9, 1, 5}, false},
        {&kModelDelvoC, 0x0411, 0x08, 0x51, 0x41, 0x01, 0x17, 0x12, 2, 4, 4, 3, 65536, 500, 301, 932,
         {0, 1}, {0, 1}, {0, 1}, {{1, 330, {301, 302}}}, {{372, 341, {303, 304, 305, 306, 307}}},
         {{372, 1, 10, 0}}, {9, 12, 8}, false},
        {&kModelDelvoD, 0x0409, 0x2C, 0x41, 0x0D, 0x82, 0xDF, 0x16, 2, 5, 6, 3, 0, 990, 301, 437,
         {0, 1, 2}, {0, 1, 0}, {0, 2, 3, 4}, {{1, 330, {301, 302}}},
         {{373, 341, {303, 304, 305}}, {374, 342, {306}}}, {{373, 1, 3, 0}}, {9, 1, 8, 12}, true},
    };
    return facts;
}

// The shared paper table less the rows without a printer name, plus paper
// 527 (chosen: an A4 sheet printed with the shift of that paper id).
struct Paper500 {
    WORD id, width, length;
    const char* name;
    const char* code;
    WORD stringId;
    DWORD printWidth, printLength;
};
std::vector<Paper500> Papers500()
{
    std::vector<Paper500> out;
    for (const NVPaperFact& p : NVPaperFacts())
        if (p.name && *p.name)
            out.push_back({p.id, p.width, p.length, p.name, p.code, p.stringId, p.printWidth, p.printLength});
    out.push_back({527, 2100, 2970, "A4S", "14", 32, 9440, 13552});
    return out;
}

// Device fonts of the directories (516) and their metrics (517).
struct Font500 {
    WORD id;
    BYTE charset;
    const char* name;
    const char* command;
};
const Font500 kFonts[] = {
    {101, 0, "Courier SWC", "\x1B" "(s0p10h12v0T"},
    {102, 0, "Dutch801 SWM", "\x1B" "(s1p12v5T"},
    {103, 128, "Mincho", "\x1B" "(s0p10h12v28752T"},
    {201, 0, "Letter Gothic SWC", "\x1B" "(s0p12h10v6T"},
};
const WORD kCardId = 401;   // the first-kind font card: its directory holds font 201

std::vector<BYTE> FontDirectory(std::initializer_list<WORD> ids)
{
    std::vector<BYTE> out(2 + 32 * ids.size());
    WORD n = 0;
    for (WORD id : ids)
        for (const Font500& f : kFonts)
            if (f.id == id) {
                NVFontDirEntry500 e = {};
                e.fontId = f.id;
                e.charset = f.charset;
                std::strncpy(e.name, f.name, sizeof e.name - 1);
                std::memcpy(out.data() + 2 + 32 * n++, &e, sizeof e);
            }
    std::memcpy(out.data(), &n, 2);
    return out;
}

// Metrics of a fixed-pitch font (no width table): from byte 58 a directory
// of seven u32 offsets; its second names the size record (word 10 the cell
// height), its seventh the font header, whose u32 at 20 names the counted
// selection command (u16 length at +4, the bytes from +6).
std::vector<BYTE> FontMetrics(const Font500& f)
{
    const WORD len = WORD(std::strlen(f.command));
    const DWORD dir = 58, size = dir + 28, header = size + 12, command = header + 24;
    std::vector<BYTE> out(command + 6 + len + 1);
    auto put16 = [&](DWORD at, WORD v) { std::memcpy(out.data() + at, &v, 2); };
    auto put32 = [&](DWORD at, DWORD v) { std::memcpy(out.data() + at, &v, 4); };
    put16(4, 600);                      // metrics resolution
    out[20] = f.charset;
    put16(24, 100);                     // font height
    out[26] = 0;                        // fixed pitch
    put16(28, 50);
    put16(30, 100);
    out[32] = 0x20, out[33] = 0x7E, out[34] = 0;
    put32(dir + 4, size);
    put32(dir + 24, header);
    put16(size + 10, 100);
    put32(header + 20, command);
    put16(command + 4, len);
    std::memcpy(out.data() + command + 6, f.command, len);
    return out;
}

const UINT kBarcodeNames = 10300;

// The family name of an engine metrics block.
std::u16string IfiFamily(const BYTE* b, DWORD size)
{
    IFIMETRICS m;
    if (size < sizeof m)
        return {};
    std::memcpy(&m, b, sizeof m);
    std::u16string name;
    for (DWORD at = DWORD(m.dpwszFamilyName); at + 2 <= size; at += 2) {
        char16_t c;
        std::memcpy(&c, b + at, 2);
        if (!c)
            break;
        name.push_back(c);
    }
    return name;
}

// Engine metrics (type 519) of a device font: the font generator's block of
// the NT face of the same family in its regular style (the double-byte face,
// which the NT models lack, from the fixed-pitch Courier SWC's: a full-width
// cell twice the half width), with this font's names; the vertical twin's
// family starts with "@" and its baseline runs down the page.
std::vector<BYTE> FontIfi(const Font500& f, bool vertical)
{
    const std::u16string family(f.name, f.name + std::strlen(f.name));
    const std::u16string base = f.charset ? u"Courier SWC" : family;
    std::vector<BYTE> b;
    for (const NVFontResource& r : NVFontResources()) {
        if (r.type != 522 || r.size < sizeof(IFIMETRICS) || IfiFamily(r.data, r.size) != base)
            continue;
        IFIMETRICS m;
        std::memcpy(&m, r.data, sizeof m);
        if (m.fsSelection & (FM_SEL_ITALIC | FM_SEL_BOLD))
            continue;
        b.assign(r.data, r.data + m.dpwszFamilyName);
        break;
    }
    if (b.empty())
        return b;
    IFIMETRICS m;
    std::memcpy(&m, b.data(), sizeof m);
    const std::u16string name = vertical ? u"@" + family : family;
    auto put = [&](const std::u16string& s) {
        const LONG at = LONG(b.size());
        for (char16_t c : s)
            b.push_back(BYTE(c)), b.push_back(BYTE(c >> 8));
        b.push_back(0), b.push_back(0);
        return at;
    };
    m.dpwszFamilyName = put(name);
    m.dpwszStyleName = put(u"Regular");
    m.dpwszFaceName = put(name);
    m.dpwszUniqueName = put(u"NV:" + name + u":Regular");
    b.resize((b.size() + 3) & ~size_t(3), 0);
    m.cjThis = ULONG(b.size());
    if (f.charset) {
        m.jWinCharSet = f.charset;
        m.fwdMaxCharInc = SHORT(2 * m.fwdAveCharWidth);
    }
    m.ptlBaseline = vertical ? IFIPOINTL{0, 1} : IFIPOINTL{1, 0};
    std::memcpy(b.data(), &m, sizeof m);
    return b;
}

// Screen patterns (type 1001): 8-bit bitmap files, ids 1-3 of 128 x 128
// and id 4 of 256 x 256 pixels, each an ordered-dither threshold matrix
// (of 8, 16, 32 and 256 cells) spread over 0-255 and tiled.
const WORD kScreenType = 1001;
std::vector<BYTE> ScreenBitmap(WORD id)
{
    const DWORD side = id == 4 ? 256 : 128, cells = id == 1 ? 8 : id == 2 ? 16 : id == 3 ? 32 : 256;
    const DWORD bitsAt = 14 + 40 + 1024, size = bitsAt + side * side;
    std::vector<BYTE> b(size);
    auto put16 = [&](DWORD at, WORD v) { std::memcpy(b.data() + at, &v, 2); };
    auto put32 = [&](DWORD at, DWORD v) { std::memcpy(b.data() + at, &v, 4); };
    b[0] = 'B', b[1] = 'M';
    put32(2, size);
    put32(10, bitsAt);
    put32(14, 40);
    put32(18, side);
    put32(22, side);
    put16(26, 1);
    put16(28, 8);
    put32(34, side * side);
    put32(46, 256);
    for (DWORD i = 0; i < 256; ++i)
        b[54 + 4 * i] = b[55 + 4 * i] = b[56 + 4 * i] = BYTE(i);
    // Bayer index: the bits of x ^ y and y interleaved, highest level first.
    DWORD levels = 0;
    while ((1u << levels) < cells)
        ++levels;
    for (DWORD y = 0; y < side; ++y)
        for (DWORD x = 0; x < side; ++x) {
            const DWORD cx = x % cells, cy = y % cells;
            DWORD v = 0;
            for (DWORD l = 0; l < levels; ++l)
                v = (v << 2) | ((((cx ^ cy) >> l) & 1) << 1) | ((cy >> l) & 1);
            b[bitsAt + y * side + x] = BYTE(levels * 2 > 8 ? v >> (levels * 2 - 8) : v << (8 - levels * 2));
        }
    return b;
}

// Appends words and answers their byte offset.
WORD Append(std::vector<BYTE>& b, const void* data, size_t n)
{
    const WORD at = WORD(b.size());
    b.resize(b.size() + n);
    if (n)
        std::memcpy(b.data() + at, data, n);
    return at;
}

std::vector<BYTE> SourceRows(std::span<const NVSourceFact> sources)
{
    std::vector<BYTE> out;
    for (const NVSourceFact& s : sources) {
        NVSourceRow500 r = {};
        r.sourceId = s.id;
        r.stringId = s.stringId;
        std::strncpy(r.name, s.kwlName, sizeof r.name - 1);
        Append(out, &r, sizeof r);
    }
    return out;
}

// A unit row (id, string, n, list word) followed by n words.
void UnitRow(std::vector<BYTE>& rows, WORD id, WORD stringId, WORD list, const std::vector<WORD>& values)
{
    const NVUnitRow500 r = {id, stringId, WORD(values.size()), list};
    Append(rows, &r, sizeof r);
    Append(rows, values.data(), 2 * values.size());
}

std::vector<BYTE> BuildModelInfo(const ModelFacts500& w)
{
    const ModelFacts& m = *w.base;
    std::vector<BYTE> b(sizeof(NVModelInfo500));
    NVModelInfo500 h = {};
    h.miFormat = 0x200;
    h.miModelId = m.id;
    std::strncpy(h.miModelName, m.name, sizeof h.miModelName - 1);
    h.miLangId = w.langId;
    h.miBaseResX = m.resX, h.miBaseResY = m.resY;
    h.miMarginLeft = m.marginLeft, h.miMarginTop = m.marginTop;
    h.miMarginRight = m.marginRight, h.miMarginBottom = m.marginBottom;
    h.miMaxCopies = SHORT(m.maxCopies);
    h.miMaxBindMargin = w.maxBindMargin;
    h.miImageLevel = m.graphicsLevel;
    h.miGlyphClass = w.glyphClass;
    h.miDefSource = m.defSource;
    h.miDefOutputBin = w.defOutputBin;
    h.miDefPaper = m.defPaper;
    h.miTtsDefId = m.substTableId;
    h.miFlags78 = w.flags78, h.miFlags79 = w.flags79, h.miFlags80 = w.flags80, h.miFlags81 = w.flags81;
    h.miFlags84 = w.flags84, h.miFlags85 = w.flags85;
    h.miCardSlots = w.cardSlots;
    // chosen: A offers no form overlay, B and D forms by name and number, C by name.
    h.miFormOverlay = m.id == 2 || m.id == 6 ? 2 : m.id == 5 ? 1 : 0;
    h.miModelClass = w.modelClass;
    h.miCollateMemory = w.collateMemoryKB;
    h.miMonitorKind = w.monitorKind;
    h.miOutTrayMode = 0;

    h.miResCount = WORD(w.resShifts.size());
    h.miResList = Append(b, w.resShifts.data(), 2 * w.resShifts.size());
    h.miResEnhanceList = Append(b, w.resEnhanced.data(), 2 * w.resEnhanced.size());
    const WORD dirs[] = {m.id};
    h.miFontDirCount = 1;
    h.miFontDirList = Append(b, dirs, sizeof dirs);
    const NVCardRow500 card = {kCardId, 0, 350, 0};
    h.miCardACount = 1;
    h.miCardAList = Append(b, &card, sizeof card);
    h.miCardBCount = 0;
    h.miCardBList = WORD(b.size());
    // The model papers: the NT list less its user size, plus 527 on the
    // classes that name it.
    std::vector<NVPaperRow500> papers;
    const std::vector<Paper500> table = Papers500();
    for (const NVPaperListFact& p : m.papers)
        for (const Paper500& t : table)
            if (t.id == p.paperId && p.paperId != NV500_USER_PAPER)
                papers.push_back({p.paperId, p.paperClass});
    if (w.modelClass >= 4)
        papers.push_back({527, 1});
    h.miPaperCount = WORD(papers.size() + 1);
    h.miPaperList = Append(b, papers.data(), 4 * papers.size());
    const WORD range[4] = {m.minWidth, m.minLength, m.maxWidth, m.maxLength};
    h.miSizeRange = Append(b, range, sizeof range);
    std::vector<WORD> pk;
    for (WORD v : w.pkValues)
        pk.insert(pk.end(), {v, 0});
    h.miPkCount = WORD(w.pkValues.size());
    h.miPkList = Append(b, pk.data(), 2 * pk.size());

    // Source rows first, then the group and feeder rows that name them.
    const std::vector<BYTE> stdRows = SourceRows(m.stdSources), optRows = SourceRows(m.optSources);
    const WORD stdAt = Append(b, stdRows.data(), stdRows.size());
    const WORD optAt = Append(b, optRows.data(), optRows.size());
    std::vector<WORD> stdIds, optIds;
    for (const NVSourceFact& s : m.stdSources)
        stdIds.push_back(s.id);
    for (const NVSourceFact& s : m.optSources)
        optIds.push_back(s.id);
    std::vector<BYTE> rows;
    UnitRow(rows, 1, 250, stdAt, stdIds);
    h.miSourceGroupCount = 1;
    h.miSourceGroups = Append(b, rows.data(), rows.size());
    rows.clear();
    if (!optIds.empty()) {
        UnitRow(rows, 501, 251, optAt, optIds);
        h.miFeederCount = 1;
    }
    h.miFeederList = Append(b, rows.data(), rows.size());
    rows.clear();
    for (const TrayUnitFact& g : w.outGroups)
        UnitRow(rows, g.id, g.stringId, 0, g.trays);
    h.miOutGroupCount = WORD(w.outGroups.size());
    h.miOutGroups = Append(b, rows.data(), rows.size());
    rows.clear();
    for (const TrayUnitFact& g : w.outUnits)
        UnitRow(rows, g.id, g.stringId, 0, g.trays);
    h.miOutUnitCount = WORD(w.outUnits.size());
    h.miOutUnits = Append(b, rows.data(), rows.size());
    h.miMailboxUnitCount = WORD(w.mailboxUnits.size());
    h.miMailboxUnits = Append(b, w.mailboxUnits.data(), 8 * w.mailboxUnits.size());
    const SHORT offsets[6] = {m.offsetMin, m.offsetMax, m.offsetMin, m.offsetMax, SHORT(m.offsetStep), SHORT(m.offsetStep)};
    h.miOffsetRange = Append(b, offsets, sizeof offsets);
    h.miMemoryCount = WORD(m.memorySizesKB.size());
    h.miMemoryList = Append(b, m.memorySizesKB.data(), 4 * m.memorySizesKB.size());
    h.miFormPaperCount = WORD(w.formPapers.size());
    h.miFormPaperList = Append(b, w.formPapers.data(), 2 * w.formPapers.size());
    std::vector<BYTE> media;
    for (const NVIdStringFact& x : m.media) {
        NVMediaRow500 r = {x.id, x.stringId, {}};
        Append(media, &r, sizeof r);
    }
    h.miMediaCount = WORD(m.media.size());
    h.miMediaList = Append(b, media.data(), media.size());
    std::vector<BYTE> info;
    for (const NVSourceFact& s : m.stdSources) {
        BYTE r[10] = {};
        std::memcpy(r, &s.id, 2);
        Append(info, r, sizeof r);
    }
    h.miSourceInfoCount = WORD(m.stdSources.size());
    h.miSourceInfoList = Append(b, info.data(), info.size());
    std::memcpy(b.data(), &h, sizeof h);
    return b;
}

std::vector<BYTE> BuildPaperTable()
{
    const std::vector<Paper500> papers = Papers500();
    std::vector<BYTE> b(sizeof(NVPaperTable500));
    const NVPaperTable500 h = {DWORD(papers.size()), kPaperTableBaseRes};
    std::memcpy(b.data(), &h, sizeof h);
    for (const Paper500& p : papers) {
        NVPaperTableRow500 r = {};
        r.paperId = SHORT(p.id);
        r.second = NVDDInterfacePaperCode(p.id);
        r.nameId = p.stringId;
        r.width = SHORT(p.width);
        r.length = p.length;
        r.printWidth = WORD(p.printWidth);
        r.printLength = WORD(p.printLength);
        std::strncpy(r.printerName, p.name, sizeof r.printerName - 1);
        std::strncpy(r.command, p.code, sizeof r.command - 1);
        Append(b, &r, sizeof r);
    }
    return b;
}

std::vector<BYTE> BuildIndex()
{
    const auto& facts = Facts500();
    WORD first = 0xFFFF, last = 0;
    std::vector<WORD> ids;
    for (const ModelFacts500& f : facts) {
        first = f.base->id < first ? f.base->id : first;
        last = f.base->id > last ? f.base->id : last;
        ids.push_back(f.base->id);
    }
    std::vector<BYTE> b(sizeof(NVModelIndex500));
    const NVModelIndex500 h = {first, last, WORD(ids.size()), facts.front().base->id, WORD(sizeof h)};
    std::memcpy(b.data(), &h, sizeof h);
    Append(b, ids.data(), 2 * ids.size());
    return b;
}

// Narrow substitution pairs: u16 count, then two 32-byte names per pair.
std::vector<BYTE> BuildSubst(size_t rows)
{
    const auto all = NVSubstFacts();
    const WORD n = WORD(rows < all.size() ? rows : all.size());
    std::vector<BYTE> b(2 + 64u * n);
    std::memcpy(b.data(), &n, 2);
    for (WORD i = 0; i < n; ++i) {
        std::strncpy((char*)b.data() + 2 + 64 * i, all[i].trueType, 31);
        std::strncpy((char*)b.data() + 2 + 64 * i + 32, all[i].deviceFont, 31);
    }
    return b;
}

// Names of the device property lie at odd offsets: written byte by byte.
void WideName(void* dst, const char16_t* src, size_t max)
{
    for (size_t i = 0; i + 1 < max && src && src[i]; ++i)
        std::memcpy(static_cast<BYTE*>(dst) + 2 * i, &src[i], 2);
}

const char16_t* StringText(UINT id)
{
    for (const NVStringFact& s : NVStringFacts())
        if (s.id == id)
            return s.text;
    return nullptr;
}

std::vector<BYTE> BuildDefaults(const ModelFacts500& w)
{
    const ModelFacts& m = *w.base;
    Devmode500 d = {};
    DEVMODEW& p = d.pub;
    p.dmSpecVersion = NV500_SPEC_VERSION, p.dmDriverVersion = NV500_DRIVER_VERSION;
    p.dmSize = NV500_PUBLIC_SIZE, p.dmDriverExtra = NV500_PRIVATE_SIZE;
    p.dmFields = DM_ORIENTATION | DM_PAPERSIZE | DM_PAPERLENGTH | DM_PAPERWIDTH | DM_SCALE | DM_COPIES |
                 DM_DEFAULTSOURCE | DM_PRINTQUALITY | DM_COLOR | DM_DUPLEX | DM_YRESOLUTION | DM_COLLATE;
    // Not DM_FORMNAME: the correction lets a marked form name decide over
    // the paper id, and a merge never takes a caller's form name, so a
    // marked default name would undo every caller's choice of paper.
    p.dmOrientation = DMORIENT_PORTRAIT;
    p.dmPaperSize = SHORT(m.defPaper);
    p.dmPaperWidth = 2100, p.dmPaperLength = 2970;
    p.dmScale = 100, p.dmCopies = 1;
    p.dmDefaultSource = SHORT(m.defSource);
    p.dmPrintQuality = SHORT(m.resX >> w.resShifts.front());
    p.dmYResolution = p.dmPrintQuality;
    p.dmColor = DMCOLOR_MONOCHROME, p.dmDuplex = DMDUP_SIMPLEX, p.dmCollate = DMCOLLATE_FALSE;
    WideName(p.dmFormName, u"A4", 32);
    p.dmICMMethod = 1;
    NVPrivate500& v = d.priv;
    v.pvSize = NV500_PRIVATE_SIZE;
    v.pvColorFine = 1;
    v.pvRenderKind = 2;
    // Each direction from its own base: a model whose vertical base is
    // lower (C) prints its default 1200 x 600.
    v.pvResolutionX = SHORT(m.resX >> w.resShifts.front());
    v.pvResolutionY = SHORT(m.resY >> w.resShifts.front());
    v.pvPkValue = w.pkValues.front();
    v.pvOutputBin = w.defOutputBin;
    v.pvCustomUnit = v.pvOutCustomUnit = 1;
    v.pvCustomWidth = v.pvOutCustomWidth = 2100;
    v.pvCustomLength = v.pvOutCustomLength = 2970;
    v.pvZoomX = v.pvZoomY = 100;
    v.pvOutputPaper = SHORT(m.defPaper);
    v.pvNupCode = 1, v.pvNupOrder = 4;
    v.pvFormFlags = 1 | 6;
    v.pvGraphicsMode = 2;
    v.pvHtResolutionX = WORD(v.pvResolutionX);
    v.pvHtResolutionY = WORD(v.pvResolutionY);
    v.pvColorCopy = 1;
    v.pvHalftone = 2, v.pvScreenTable = 3;
    for (NVColorBlock500* blk : {&v.pvAdjustText, &v.pvAdjustGraphics, &v.pvAdjustImage})
        blk->level = 1, blk->mode = 2;
    v.pvColorMatching = 1;
    v.pvColorProfile = 15;
    NVStampMark500& s = v.pvStamp;
    s.wStampID = 1, s.wStampKind = 1;
    std::strcpy(s.szStampString, "CONFIDENTIAL");
    s.wFontID = 101;
    s.crStampColor = 0xC0C0C0, s.wDensity = 50, s.sAngle = 45, s.wLocation = 0, s.wStampSize = 50;
    v.pvMediaType = m.media.empty() ? 0 : m.media.front().id;
    v.pvDlValue = 3;

    DeviceProperty500 q = {};
    q.dpCodePage = w.codePage;
    q.dpHeader4[2] = w.codePage == 932 ? 128 : 0;
    q.dpCardSlots = w.cardSlots;
    q.dpMemory = m.defMemoryKB;
    q.dpSourceTotal = WORD(m.stdSources.size());
    q.dpSourceSlotCount = WORD(m.stdSources.size() < 10 ? m.stdSources.size() : 10);
    for (WORD i = 0; i < q.dpSourceSlotCount; ++i) {
        q.dpSourceSlots[i].wSourceId = m.stdSources[i].id;
        q.dpSourceSlots[i].wPaper = m.defPaper;
        WideName(q.dpSourceSlots[i].szPaperName, u"A4", 32);
    }
    q.dpOptionFlags = w.duplexInstalled ? NV500_PROP_DUPLEX : 0;
    q.dpMailboxMode = w.mailboxUnits.empty() ? 0 : 1;
    q.dpMailboxFlag = 0;
    std::vector<BYTE> b(NV500_DEFAULTS_MIN_SIZE);
    std::memcpy(b.data(), &d, sizeof d);
    std::memcpy(b.data() + NV500_DEFAULTS_PROPERTY_OFFSET, &q, sizeof q);
    return b;
}

struct ResourceSet500 {
    std::deque<std::vector<BYTE>> blobs;
    std::deque<std::u16string> texts;
    std::vector<DelvoResource> resources;
    std::vector<DelvoString> strings;
    std::vector<WORD> ids;
    DelvoModuleTable table = {};

    void Add(WORD type, WORD id, std::vector<BYTE> bytes)
    {
        blobs.push_back(std::move(bytes));
        const std::vector<BYTE>& b = blobs.back();
        resources.push_back({MAKEINTRESOURCEA(type), MAKEINTRESOURCEA(id), b.data(), DWORD(b.size())});
    }
    // Both language sets: the model's language at id + 10000, the second
    // language at the plain id (marked so a reader can tell them apart).
    void String(UINT id, const char16_t* text)
    {
        texts.push_back(text);
        strings.push_back({id + 10000, texts.back().c_str()});
        texts.push_back(std::u16string(text) + u" (2)");
        strings.push_back({id, texts.back().c_str()});
    }

    ResourceSet500()
    {
        Add(NV500_RT_PAPERTABLE, NV500_PAPERTABLE_ID, BuildPaperTable());
        Add(NV500_RT_INDEX, NV500_INDEX_ID, BuildIndex());
        Add(NV500_RT_SUBST, 1026, BuildSubst(17));
        Add(NV500_RT_SUBST, 1027, BuildSubst(30));
        for (const ModelFacts500& w : Facts500()) {
            ids.push_back(w.base->id);
            Add(NV500_RT_MODELINFO, w.base->id, BuildModelInfo(w));
            Add(NV500_RT_DEFAULTS, w.base->id, BuildDefaults(w));
            Add(NV500_RT_FONTDIR, w.base->id, FontDirectory({101, 102, 103}));
        }
        Add(NV500_RT_FONTDIR, kCardId, FontDirectory({201}));
        for (const Font500& f : kFonts)
            Add(NV500_RT_FONTMETRICS, f.id, FontMetrics(f));
        // Paper names and the other model strings; 20 and 32 are this
        // generation's own (the user-defined size, paper 527).
        // Strings 10300-10325 are the barcode face names: no model string
        // may reach them through the language offset, so the tray, unit and
        // card names sit at 330-350 and the NT font-card name (300) is left
        // out (this generation names its card 350).
        for (const NVStringFact& s : NVStringFacts())
            if (s.id != 20 && s.id != 32 && !(s.id >= kBarcodeNames - 10000 && s.id < kBarcodeNames - 10000 + 26))
                String(s.id, s.text);
        String(NV500_PAPER_NAME_STRING, StringText(18) ? StringText(18) : u"User Defined Size");
        String(32, u"A4 Shift");
        String(250, u"Standard sources");
        String(251, u"Paper feeder");
        String(330, u"Output trays");
        String(340, u"Output tray unit");
        String(341, u"Mailbox unit");
        String(342, u"Stapler unit");
        String(350, u"Font card");
        // The barcode faces' family names, one set for every language: the
        // journal recognises a face by its family name.
        for (int i = 0; i < 26; ++i)
            strings.push_back({UINT(kBarcodeNames + i), delvo_bar::FaceName(i)});
        // Device-font engine metrics (519) of every directory's font, and of
        // the vertical twin (id + 2000) of the double-byte one.
        for (const Font500& f : kFonts) {
            Add(NV500_RT_IFI, f.id, FontIfi(f, false));
            if (f.charset != 0)
                Add(NV500_RT_IFI, WORD(f.id + 2000), FontIfi(f, true));
        }
        for (WORD id = 1; id <= 4; ++id)
            Add(kScreenType, id, ScreenBitmap(id));
        table.resources = resources.data();
        table.resourceCount = DWORD(resources.size());
        table.strings = strings.data();
        table.stringCount = DWORD(strings.size());
    }
};

const ResourceSet500& Set500()
{
    static const ResourceSet500 set;
    return set;
}

} // namespace

std::span<const WORD> NVModelIds500() { return Set500().ids; }
const DelvoModuleTable* NVModelResourceTable500() { return &Set500().table; }
