/*
 * Turns the model records and shared facts into the byte resources the driver reads, and serves
 * them through one module table. Each builder fills a fixed header struct or appends fields
 * through Writer, which copies values in host byte order into a byte vector. ResourceSet runs
 * every builder once, on the first call to Set(), and keeps the bytes alive for the life of the
 * program. NVModuleTableWithModels joins a caller's own table with these resources and caches one
 * joined copy per table pointer, under a mutex.
 */
#include "common/models/model_resources.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "common/devmode.h"
#include "common/models/model_facts.h"
#include "common/models/model_fonts.h"
#include "common/property.h"
#include "common/resources.h"

namespace {

// Holds a reference to the output vector, so the vector must outlive the writer; every call
// appends at its end.
class Writer {
public:
    explicit Writer(std::vector<BYTE>& out) : out_(out) {}
    void Word(WORD v) { Raw(&v, 2); }
    void Dword(DWORD v) { Raw(&v, 4); }
    // Copies n bytes as they lie in memory, so Word and Dword write the host's byte order with no
    // padding between fields.
    void Raw(const void* p, size_t n)
    {
        const BYTE* b = static_cast<const BYTE*>(p);
        out_.insert(out_.end(), b, b + n);
    }
    // A NUL-padded text field of n bytes.
    void Text(const char* s, size_t n)
    {
        // The field is zero-filled before the copy, so "MF" in 5 bytes becomes M F 0 0 0, while a
        // text of n bytes or more is cut to n and gets no terminating NUL.
        std::vector<char> field(n, 0);
        std::memcpy(field.data(), s, std::min(std::strlen(s), n));
        Raw(field.data(), n);
    }

private:
    std::vector<BYTE>& out_;
};

// Copies at most capacity - 1 characters and always writes the terminator, so capacity must be at
// least 1. Each byte passes through unsigned char, so bytes above 0x7F become U+0080..U+00FF
// rather than sign-extended values.
void CopyWide(WCHAR* dst, size_t capacity, const char* src)
{
    size_t i = 0;
    for (; src[i] && i + 1 < capacity; ++i)
        dst[i] = static_cast<unsigned char>(src[i]);
    dst[i] = 0;
}

void CopyWide(WCHAR* dst, size_t capacity, const char16_t* src)
{
    size_t i = 0;
    for (; src[i] && i + 1 < capacity; ++i)
        dst[i] = src[i];
    dst[i] = 0;
}

// Linear search over the string facts; an unknown id yields an empty string rather than null, so
// callers can copy the result without a check.
const char16_t* StringText(UINT id)
{
    for (const NVStringFact& s : NVStringFacts())
        if (s.id == id)
            return s.text;
    return u"";
}

// Returns null for an id missing from the paper table; the devmode builder then stores zero width,
// zero length and an empty form name.
const NVPaperFact* PaperFact(WORD id)
{
    for (const NVPaperFact& p : NVPaperFacts())
        if (p.id == id)
            return &p;
    return nullptr;
}

} // namespace

// Builds the fixed header, then a variable area of tables that the header finds through count and
// offset pairs.
std::vector<BYTE> NVBuildModelInfo(const ModelFacts& m)
{
    NVModelInfo h = {};
    h.wFormat = 256;
    h.wModelID = m.id;
    std::memcpy(h.szModelName, m.name, std::min(std::strlen(m.name), sizeof h.szModelName));
    h.wResX = m.resX;
    h.wResY = m.resY;
    h.wMarginLeft = m.marginLeft;
    h.wMarginTop = m.marginTop;
    h.wMarginRight = m.marginRight;
    h.wMarginBottom = m.marginBottom;
    h.wMinWidth = m.minWidth;
    h.wMinLength = m.minLength;
    h.wMaxWidth = m.maxWidth;
    h.wMaxLength = m.maxLength;
    h.wMaxCopies = m.maxCopies;
    h.wReserved58 = 10000;
    h.wGraphicsLevel = m.graphicsLevel;
    h.wGraphicsLevel2 = m.graphicsLevel2;
    h.wDefSource = m.defSource;
    h.wDefPaper = m.defPaper;
    h.wDefResolution = m.defResolutionDpi;
    h.wZoomSource = m.zoomSource;
    h.wDefSubstID = m.substTableId;
    h.wReserved74 = 128;
    h.wModelFlags1 = m.flags1;
    h.wModelFlags2 = m.flags2;
    h.wModelFlags3 = m.flags3;
    h.wModelFlags4 = m.flags4;
    h.wFontCardSlots = m.fontCardSlots;
    h.wFormModelCode = m.formModelCode;
    h.wDeviceByte88 = m.deviceByte88;
    h.wPanelCmdLevel = m.panelCmdLevel;
    h.wStampSupport = m.stampSupport;
    h.wListFlags = m.listFlags;
    h.wOption80Level = m.option80Level;
    h.wPrintOptions = m.printOptions;
    // Top and left print offsets share one range and step, as do the X and Y binding margins.
    h.sOffsetTopMin = h.sOffsetLeftMin = m.offsetMin;
    h.sOffsetTopMax = h.sOffsetLeftMax = m.offsetMax;
    h.wOffsetStepX = h.wOffsetStepY = m.offsetStep;
    h.sBindXMin = h.sBindYMin = m.bindMin;
    h.sBindXMax = h.sBindYMax = m.bindMax;
    h.wBindStepX = h.wBindStepY = m.bindStep;
    h.wModelClass = m.modelClass;
    h.wFeederRule = m.feederRule;
    h.wOptDetectLevel = m.optDetectLevel;
    h.wSourceListKind = m.sourceListKind;
    h.wOutTrayListKind = m.outTrayListKind;
    h.dwDefMemory = m.defMemoryKB;
    h.dwCollateMemory = m.collateMemoryKB;

    std::vector<BYTE> area;
    Writer w(area);
    // Each table starts where the previous one ended; an empty one names the
    // current position.
    auto start = [&](NVTableRef& ref, size_t count) {
        // Offsets count 16-bit words from the start of the area. For Delvo-C, five memory sizes
        // take 20 bytes, so resolutions start at offset 10; three 8-byte resolutions follow, so
        // font cards start at (20 + 24) / 2 = 22.
        ref.count = static_cast<WORD>(count);
        ref.offset = static_cast<WORD>(area.size() / 2);
    };
    // The memory sizes first: the only 32-bit table then starts on a 4-byte
    // boundary of the record.
    start(h.memorySizes, m.memorySizesKB.size());
    for (DWORD kb : m.memorySizesKB)
        w.Dword(kb);
    start(h.resolutions, m.resolutions.size());
    for (const NVResolutionFact& r : m.resolutions) {
        w.Word(static_cast<WORD>(r.code));
        w.Word(r.dpi);
        w.Word(r.zentrim);
        w.Word(r.stringId);
    }
    start(h.fontCards, m.fontCards.size());
    for (const NVIdStringFact& c : m.fontCards) {
        w.Word(c.id);
        // Each font-card entry is 6 bytes, with a zero word between the id and the string id.
        w.Word(0);
        w.Word(c.stringId);
    }
    start(h.papers, m.papers.size());
    for (const NVPaperListFact& p : m.papers) {
        w.Word(p.paperId);
        w.Word(p.paperClass);
    }
    // Each source entry is 16 bytes: id, two 5-byte text fields, string id and a zero word.
    auto sources = [&](NVTableRef& ref, std::span<const NVSourceFact> list) {
        start(ref, list.size());
        for (const NVSourceFact& s : list) {
            w.Word(s.id);
            w.Text(s.kwlName, 5);
            w.Text(s.code, 5);
            w.Word(s.stringId);
            w.Word(0);
        }
    };
    sources(h.stdSources, m.stdSources);
    sources(h.optSources, m.optSources);
    // sourceUnits, multibinUnits, sourceLimits and reserved204 are always written empty: count 0,
    // with the offset naming the current position.
    start(h.sourceUnits, 0);
    auto idStrings = [&](NVTableRef& ref, std::span<const NVIdStringFact> list) {
        start(ref, list.size());
        for (const NVIdStringFact& e : list) {
            w.Word(e.id);
            w.Word(e.stringId);
        }
    };
    idStrings(h.stdTrays, m.stdTrays);
    idStrings(h.optOutUnits, m.optOutUnits);
    start(h.multibinUnits, 0);
    start(h.multibinTable, m.multibin.size());
    for (const NVMultibinFact& e : m.multibin) {
        w.Word(e.optionId);
        w.Word(e.status1);
        w.Word(e.status0);
    }
    start(h.cmdLevels, m.cmdLevels.size());
    for (WORD level : m.cmdLevels)
        w.Word(level);
    idStrings(h.media, m.media);
    idStrings(h.paperTypes, m.paperTypes);
    start(h.sourceLimits, 0);
    start(h.reserved204, 0);
    w.Word(0);   // the variable area ends with a reserved word

    // The header is copied byte for byte, so any padding inside NVModelInfo stays zero because h
    // was value-initialised.
    std::vector<BYTE> out(sizeof h + area.size());
    std::memcpy(out.data(), &h, sizeof h);
    std::memcpy(out.data() + sizeof h, area.data(), area.size());
    return out;
}

// Layout: a DWORD count, the WORD base resolution, then one 28-byte record per paper (three words,
// 7 and 5 text bytes, the string id, then two DWORD printable sizes).
std::vector<BYTE> NVBuildPaperTable()
{
    std::vector<BYTE> out;
    Writer w(out);
    auto papers = NVPaperFacts();
    w.Dword(static_cast<DWORD>(papers.size()));
    w.Word(kPaperTableBaseRes);
    for (const NVPaperFact& p : papers) {
        w.Word(p.id);
        w.Word(p.width);
        w.Word(p.length);
        w.Text(p.name, 7);
        w.Text(p.code, 5);
        w.Word(p.stringId);
        w.Dword(p.printWidth);
        w.Dword(p.printLength);
    }
    return out;
}

std::vector<BYTE> NVBuildSubstTable(WORD id)
{
    auto pairs = NVSubstFacts();
    // Table 1026 takes the first 17 pairs and any other id takes every pair, so the fact list must
    // hold at least 17 rows.
    size_t count = id == 1026 ? 17 : pairs.size();
    std::vector<BYTE> out;
    Writer w(out);
    w.Word(static_cast<WORD>(count));
    for (size_t i = 0; i < count; ++i) {
        // Each name is written with its own NUL, so entries have variable length and a reader must
        // scan for the terminators.
        w.Raw(pairs[i].trueType, std::strlen(pairs[i].trueType) + 1);
        w.Raw(pairs[i].deviceFont, std::strlen(pairs[i].deviceFont) + 1);
    }
    return out;
}

// Writes the public and private devmode parts at fixed offsets inside a buffer of
// NV_DEFDEVMODE_RES_SIZE zero bytes.
std::vector<BYTE> NVBuildDefDevmodeResource(const ModelFacts& m)
{
    const NVPaperFact* paper = PaperFact(m.defPaper);
    const char16_t* paperName = paper ? StringText(paper->stringId) : u"";

    // The stored public part is the NT 4.0 form; NT 3.51 takes its first 188 bytes.
    DEVMODEW pub = {};
    CopyWide(pub.dmDeviceName, CCHDEVICENAME, m.name);   // chosen: the builder replaces it
    pub.dmSpecVersion = DM_SPECVERSION_400;
    pub.dmDriverVersion = 0x33D;
    pub.dmSize = sizeof(DEVMODEW);
    pub.dmDriverExtra = NV_PRIVATE_SIZE;
    pub.dmFields = DM_ORIENTATION | DM_PAPERSIZE | DM_PAPERLENGTH | DM_PAPERWIDTH | DM_SCALE | DM_COPIES |
                   DM_DEFAULTSOURCE | DM_PRINTQUALITY | DM_COLOR | DM_YRESOLUTION | DM_TTOPTION | DM_COLLATE |
                   DM_FORMNAME;
    pub.dmOrientation = DMORIENT_PORTRAIT;
    pub.dmPaperSize = static_cast<short>(m.defPaper);
    pub.dmPaperLength = static_cast<short>(paper ? paper->length : 0);
    pub.dmPaperWidth = static_cast<short>(paper ? paper->width : 0);
    pub.dmScale = 100;
    pub.dmCopies = 1;
    pub.dmDefaultSource = static_cast<short>(m.defSource);
    // dmPrintQuality takes the negative resolution code (-3 for Delvo-C), while dmYResolution
    // takes the default dpi (600 for Delvo-C).
    pub.dmPrintQuality = m.resolutionCode;
    pub.dmColor = DMCOLOR_MONOCHROME;
    pub.dmDuplex = DMDUP_SIMPLEX;
    pub.dmYResolution = static_cast<short>(m.defResolutionDpi);
    pub.dmTTOption = DMTT_BITMAP;
    pub.dmCollate = DMCOLLATE_FALSE;
    CopyWide(pub.dmFormName, CCHFORMNAME, paperName);

    NVPrivate p = {};
    p.OptionFlags = m.optionFlags;
    p.ZoomFlags = 1;
    p.CustomUnit = 1;
    p.CustomWidth = 2100;
    p.CustomLength = 2970;
    p.ZoomCustomUnit = 1;
    p.ZoomCustomWidth = 2100;
    p.ZoomCustomLength = 2970;
    p.PrintFlags = 2;
    p.PrintDensity = 3;
    p.FontSubs = 2;
    p.ColorAdjust = {24, 0, 0, 10000, 10000, 10000, 0, 10000, 0, 0, 0, 0};
    p.HalftoneScreen = 2;
    p.HalftoneDensity = 3;
    p.ZoomPercent = 100;
    p.ZoomPercentY = 100;
    p.ZoomPaper = m.defPaper;
    CopyWide(p.ZoomPaperName, 33, paperName);
    p.OverlayKind = 1;
    p.FuncLevel = 3;
    p.OverlayNumber = 0xFFFF;
    p.FormLayer = 2;
    p.StampMark.Id = 1;
    p.StampMark.Kind = 1;
    p.StampMark.Bits = 3;
    std::strcpy(p.StampMark.Text, "Confidential");
    p.StampMark.FontId = 24;
    p.StampMark.Density = 20;
    p.StampMark.Angle = 25;
    p.StampMark.Size = 50;
    p.OwnMark = NV_OWN_MARK;
    CopyWide(p.ModelName, 32, m.name);
    p.NupKind = 1;
    p.NupOrder = 4;
    p.NupBinding = 1;
    p.PaperType = 1;
    p.PathEncoding = m.pathEncoding;
    p.OutputTray = 1;
    p.ResolutionCode = m.resolutionCode;

    std::vector<BYTE> out(NV_DEFDEVMODE_RES_SIZE, 0);
    NVDefDevmodeHeader h = {NV_DEFDEVMODE_PUBLIC_OFFSET, NV_DEFDEVMODE_PRIVATE_OFFSET - 2};
    std::memcpy(out.data(), &h, sizeof h);
    std::memcpy(out.data() + NV_DEFDEVMODE_PUBLIC_OFFSET, &pub, sizeof pub);
    // Only the first NV_DEFDEVMODE_PRIVATE_STORED bytes of the private part are stored; anything
    // beyond them stays zero in the output.
    std::memcpy(out.data() + NV_DEFDEVMODE_PRIVATE_OFFSET, &p, NV_DEFDEVMODE_PRIVATE_STORED);
    return out;
}

// Both memory fields start at the model's default memory size.
std::vector<BYTE> NVBuildDefPropertyResource(const ModelFacts& m)
{
    NVDeviceProperty d = {};
    d.Version = 522;
    d.ModelId = m.id;
    d.FontCardSlots = m.fontCardSlots;
    d.Memory = m.defMemoryKB;
    d.Memory2 = m.defMemoryKB;
    d.MultibinMode = 1;   // chosen
    // Printer-panel block: the printer's name (written at every UI call),
    // then the panel words; 858 = 9, 860 = 60 and 864 = 1 by default.
    const WORD panel[] = {0, 9, 60, 0, 1, 0};
    // The subtraction turns the record offset 856 into a position inside PanelSettings, taking the
    // record offset of PanelSettings to be 792.
    std::memcpy(d.PanelSettings + (856 - 792), panel, sizeof panel);
    d.Flags = NVPROP_FLAG_ALWAYS;
    std::vector<BYTE> out(sizeof d);
    std::memcpy(out.data(), &d, sizeof d);
    return out;
}

namespace {

// The deque keeps every stored vector in place as more are added, so the data pointers held in
// resources stay valid.
struct ResourceSet {
    std::deque<std::vector<BYTE>> blobs;   // stable addresses
    std::vector<DelvoResource> resources;
    std::vector<DelvoString> strings;
    DelvoModuleTable table = {};

    void Add(WORD type, WORD id, std::vector<BYTE> bytes)
    {
        blobs.push_back(std::move(bytes));
        const std::vector<BYTE>& b = blobs.back();
        resources.push_back({MAKEINTRESOURCEA(type), MAKEINTRESOURCEA(id), b.data(), static_cast<DWORD>(b.size())});
    }

    ResourceSet()
    {
        Add(NV_RT_PAPERTABLE, NV_PAPERTABLE_ID, NVBuildPaperTable());
        Add(NV_RT_SUBSTTABLE, 1026, NVBuildSubstTable(1026));
        Add(NV_RT_SUBSTTABLE, 1027, NVBuildSubstTable(1027));
        for (const ModelFacts* m : NVAllModelFacts()) {
            Add(NV_RT_MODELINFO, m->id, NVBuildModelInfo(*m));
            Add(NV_RT_DEFDEVMODE, m->id, NVBuildDefDevmodeResource(*m));
            Add(NV_RT_DEFPROPERTY, m->id, NVBuildDefPropertyResource(*m));
        }
        for (const NVFontResource& f : NVFontResources())
            Add(f.type, f.id, std::vector<BYTE>(f.data, f.data + f.size));
        // Every string appears twice, once per set, with its id raised by that set's base.
        for (UINT set : {NV_STRING_SET_ENGLISH, NV_STRING_SET_SERVED})
            for (const NVStringFact& s : NVStringFacts())
                strings.push_back({set + s.id, s.text});
        // These pointers are taken only after every push_back, because growing a vector may move
        // its elements.
        table.resources = resources.data();
        table.resourceCount = static_cast<DWORD>(resources.size());
        table.strings = strings.data();
        table.stringCount = static_cast<DWORD>(strings.size());
    }
};

// A function-local static, built on the first call (C++ makes that construction thread-safe) and
// kept until the program ends.
const ResourceSet& Set()
{
    static const ResourceSet set;
    return set;
}

} // namespace

std::span<const DelvoResource> NVModelResources() { return Set().resources; }
std::span<const DelvoString> NVModelStrings() { return Set().strings; }
const DelvoModuleTable* NVModelResourceTable() { return &Set().table; }

namespace {

struct JoinedTable {
    std::vector<DelvoResource> resources;
    std::vector<DelvoString> strings;
    DelvoModuleTable table = {};
};

} // namespace

// A null table yields the model table alone. Otherwise the caller's entries come first and the
// model entries follow; every other field is copied from own.
const DelvoModuleTable* NVModuleTableWithModels(const DelvoModuleTable* own)
{
    if (!own)
        return NVModelResourceTable();
    static std::mutex lock;
    static std::map<const DelvoModuleTable*, std::unique_ptr<JoinedTable>> joined;
    std::lock_guard<std::mutex> hold(lock);
    // operator[] creates an empty slot on the first call for a pointer, so each distinct pointer
    // is joined once, and later calls return the same table.
    std::unique_ptr<JoinedTable>& j = joined[own];
    if (!j) {
        j = std::make_unique<JoinedTable>();
        j->resources.assign(own->resources, own->resources + own->resourceCount);
        j->resources.insert(j->resources.end(), NVModelResources().begin(), NVModelResources().end());
        j->strings.assign(own->strings, own->strings + own->stringCount);
        j->strings.insert(j->strings.end(), NVModelStrings().begin(), NVModelStrings().end());
        j->table = *own;
        j->table.resources = j->resources.data();
        j->table.resourceCount = static_cast<DWORD>(j->resources.size());
        j->table.strings = j->strings.data();
        j->table.stringCount = static_cast<DWORD>(j->strings.size());
    }
    return &j->table;
}
