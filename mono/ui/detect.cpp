// Installed-option detection: when the device sheet opens, the installed
// options of the device property are brought in line with what the printer
// reports, live over the bidirectional library (newer monitor) or from the
// value the older monitor left in the registry. The printer's bytes are
// outside input: every byte a reading takes is checked to lie inside the
// reply or value, and every list written stays inside its array.
#include <cstring>
#include <string>
#include "common/option_reading.h"
#include "dialogs500.h"
#include "statmon/printer_info.h"
#include "win/registry.h"

namespace {

using optread::kFormat2;
using optread::Keys;
using optread::Reading;
using optread::TrayPresent;
using optread::U32;
// Array bounds of the property's lists, which every writer below keeps to.
const WORD kMaxCards = 5, kMaxFeeders = 3, kMaxOptSources = 6, kMaxSlots = 10, kMaxOut = 10;
const int kHeaderLength = 17;   // "@KWL STATUS CODE="
// The source key of the first tray group in this generation's model lists.
const WORD kFirstTrayKey = 120;

// ---- the model's lists -----------------------------------------------------------------------------
// The second word of a source row: the detection's source key.
bool FindSourceByKey(const NVModelInfo500* m, WORD listWord, WORD count, WORD key, WORD* sourceId)
{
    // Unit rows differ in length, so each next row comes from NVNextUnitRow500. A row whose list
    // offset is 0 has no source rows, and the first match in list order wins.
    const NVUnitRow500* r = NVModelList500<NVUnitRow500>(m, listWord);
    for (WORD i = 0; i < count; ++i, r = NVNextUnitRow500(r)) {
        const NVSourceRow500* rows = NVModelList500<NVSourceRow500>(m, r->list);
        for (WORD k = 0; r->list && k < r->count; ++k)
            if (rows[k].stringId == key) {
                *sourceId = rows[k].sourceId;
                return true;
            }
    }
    return false;
}

WORD SourceOfKey(const NVModelInfo500* m, WORD key)
{
    // Source groups are searched before feeders. 0 means not found.
    WORD id = 0;
    if (FindSourceByKey(m, m->miSourceGroups, m->miSourceGroupCount, key, &id) ||
        FindSourceByKey(m, m->miFeederList, m->miFeederCount, key, &id))
        return id;
    return 0;
}

WORD FeederSourceOfKey(const NVModelInfo500* m, WORD key)
{
    WORD id = 0;
    return FindSourceByKey(m, m->miFeederList, m->miFeederCount, key, &id) ? id : 0;
}

// The source keys tried for a tray, in order; tray 5's second key only with136.
Keys TrayKeys(int tray, bool with136)
{
    return optread::TrayKeys(tray, with136, kFirstTrayKey);
}

// The model paper whose paper-select code (the paper table's decimal text) is code.
WORD PaperOfCode(const NVUiContext500* c, int code)
{
    const NVModelInfo500* m = c->modelRecord;
    // A code of 0 means no paper.
    if (code == 0)
        return 0;
    const WORD n = m->miPaperCount ? WORD(m->miPaperCount - 1) : 0;
    for (WORD i = 0; i < n; ++i) {
        // Paper-list entries are two words long, and their first word is the paper id.
        const WORD id = NVModelWord500(m, m->miPaperList, 2u * i);
        const NVPaperTableRow500* row = NVFindPaperRow500(c->paperTable, id);
        if (!row)
            continue;
        // The command's first 10 bytes are terminated locally and parsed with atoi. Because code
        // is nonzero here, a command that parses to 0 never matches.
        char text[11] = {};
        std::memcpy(text, row->command, 10);
        if (text[0] && std::atoi(text) == code)
            return id;
    }
    return 0;
}

// Format 1 names the model paper itself; 256 or a paper the model does not have is none.
WORD PaperOfId(const NVUiContext500* c, int id)
{
    const NVModelInfo500* m = c->modelRecord;
    const WORD n = m->miPaperCount ? WORD(m->miPaperCount - 1) : 0;
    // An id of 0 or NV500_USER_PAPER ends the loop at once.
    for (WORD i = 0; id && id != NV500_USER_PAPER && i < n; ++i)
        if (NVModelWord500(m, m->miPaperList, 2u * i) == id)
            return WORD(id);
    return 0;
}

bool OutUnitListsTray(const NVModelInfo500* m, WORD tray)
{
    // True when any value of any output-unit row equals the tray id.
    const NVUnitRow500* r = NVModelList500<NVUnitRow500>(m, m->miOutUnits);
    for (WORD i = 0; i < m->miOutUnitCount; ++i, r = NVNextUnitRow500(r))
        for (WORD k = 0; k < r->count; ++k)
            if (NVUnitValues500(r)[k] == tray)
                return true;
    return false;
}

// ---- putting a reading into the property ------------------------------------------------------
void WritePaperSlots(const NVUiContext500* c, const Reading& r, DeviceProperty500* p)
{
    bool any = false;
    for (int j = 0; j < r.trays; ++j)
        any = any || r.code[j] != 0;
    // A reading whose tray codes are all 0 leaves the existing slots untouched.
    if (!any)
        return;
    NVFillMem(p->dpSourceSlots, 0, sizeof p->dpSourceSlots);
    const bool variant41 = r.kind == optread::kKind41;
    WORD count = 0;
    bool written[kMaxSlots] = {};
    for (int j = 0; j < r.trays; ++j) {
        if (!TrayPresent(r, j))
            continue;
        const WORD paper = r.paperIsId ? PaperOfId(c, r.code[j]) : PaperOfCode(c, r.code[j]);
        WORD source = 0;
        int slot = -1;
        const Keys keys = TrayKeys(j, variant41);
        // Keys are tried in order until one gives a source. If that source already sits in a
        // written slot, the tray reuses that slot.
        for (int k = 0; k < keys.n && slot < 0 && !source; ++k) {
            const WORD id = SourceOfKey(c->modelRecord, keys.key[k]);
            for (int s = 0; s < int(kMaxSlots) && id; ++s)
                if (written[s] && p->dpSourceSlots[s].wSourceId == id)
                    slot = s;
            source = id;
        }
        // With no shared slot, variant 41 takes the first unwritten slot and other readings use
        // the tray's own index, so a tray index of 10 or more writes nothing.
        if (slot < 0) {
            if (variant41) {
                for (int s = 0; s < int(kMaxSlots) && slot < 0; ++s)
                    if (!written[s])
                        slot = s;
            } else {
                slot = j;
            }
        }
        if (slot >= 0 && slot < int(kMaxSlots)) {
            NVSourceSlot500 e = {};
            e.wSourceId = source;
            e.wPaper = paper;
            WCHAR name[MAX_PATH] = {};
            // Item 1 is the row's name id; a tray with no paper gets name id 0.
            const WORD nameId = paper ? WORD(NVGetPaperTableItem(c->paperTable, paper, 1, 0)) : 0;
            NVLoadLangString(c->resourceModule, nameId, name, MAX_PATH, !c->langMatch);
            for (int i = 0; i < 31 && name[i]; ++i)
                e.szPaperName[i] = name[i];
            // Copied whole with NVCopyMem because the property's lists are packed and unaligned.
            NVCopyMem(&p->dpSourceSlots[slot], &e, sizeof e);
            written[slot] = true;
        }
        // Every present tray counts, except that under variant 41 only trays with a source count,
        // up to 10. Three present trays with one lacking a source give 2 under variant 41.
        if ((!variant41 || source) && count < kMaxSlots)
            ++count;
    }
    p->dpSourceTotal = p->dpSourceSlotCount = count;
}

WORD CardOfCode(const NVModelInfo500* m, int code)
{
    // Returns the id of the first card row whose reserved2 equals code, or 0 when none does.
    const NVCardRow500* rows = NVModelList500<NVCardRow500>(m, m->miCardAList);
    for (WORD i = 0; i < m->miCardACount; ++i)
        if (rows[i].reserved2 == code)
            return rows[i].id;
    return 0;
}

void WriteCards(const NVModelInfo500* m, const Reading& r, DeviceProperty500* p)
{
    NVFillMem(p->dpCardIdsA, 0, sizeof p->dpCardIdsA);
    // Uses the model's slot count, capped at the array's 5.
    const int slots = m->miCardSlots < kMaxCards ? m->miCardSlots : kMaxCards;
    WORD count = 0;
    if (r.cardsByName) {
        for (int i = 0; i < r.cardCount && count < slots; ++i)
            p->dpCardIdsA[count++] = WORD(r.card[i]);
    } else {
        int cards[kMaxCards];
        // Each slotted code is mapped to a card id, and a code with no row still takes a place as
        // 0.
        const int n = optread::SlottedCards(r, slots, cards);
        for (int i = 0; i < n; ++i)
            p->dpCardIdsA[count++] = CardOfCode(m, cards[i]);
    }
    p->dpCardCountA = count;
}

bool SourceInSlots(const DeviceProperty500* p, WORD id)
{
    // The stored count is capped at 10 so no read goes past the array.
    const WORD n = p->dpSourceSlotCount < kMaxSlots ? p->dpSourceSlotCount : kMaxSlots;
    for (WORD s = 0; s < n; ++s)
        if (p->dpSourceSlots[s].wSourceId == id)
            return true;
    return false;
}

void WriteFeeders(const NVModelInfo500* m, const Reading& r, DeviceProperty500* p)
{
    // The property's lists are packed and unaligned: the ids are gathered apart, then copied in.
    WORD ids[kMaxOptSources] = {};
    static_assert(sizeof ids == sizeof p->dpOptSourceIds);
    p->dpOptSourceCount = optread::OptionSources(
        r, kFirstTrayKey, [m](WORD key) { return FeederSourceOfKey(m, key); }, ids, kMaxOptSources);
    NVCopyMem(p->dpOptSourceIds, ids, sizeof p->dpOptSourceIds);
    WORD feeders[kMaxFeeders] = {};
    static_assert(sizeof feeders == sizeof p->dpFeederIds);
    WORD count = 0;
    // For styles 1 and 3, a feeder counts as installed when it has source rows and every one of
    // them is in the slots already written. Apply therefore writes the slots first.
    if (m->miFeederCount && (m->miFeederStyle == 1 || m->miFeederStyle == 3)) {
        const NVUnitRow500* row = NVModelList500<NVUnitRow500>(m, m->miFeederList);
        for (WORD i = 0; i < m->miFeederCount; ++i, row = NVNextUnitRow500(row)) {
            bool installed = row->count > 0 && row->list;
            const NVSourceRow500* rows = NVModelList500<NVSourceRow500>(m, row->list);
            for (WORD k = 0; installed && k < row->count; ++k)
                installed = SourceInSlots(p, rows[k].sourceId);
            if (installed)
                optread::AddFeeder(row->id, m->miFeederStyle == 3, feeders, &count, kMaxFeeders);
        }
    } else if (m->miFeederCount && m->miFeederStyle == 2) {
        // Style 2 takes at most the one stacked-feeder id the reading gives.
        if (const WORD id = optread::StackedFeeder(r))
            feeders[count++] = id;
    }
    // The whole array is copied, so unused entries become 0.
    NVCopyMem(p->dpFeederIds, feeders, sizeof p->dpFeederIds);
    p->dpFeederCount = count;
}

void WriteOutput(const NVModelInfo500* m, const Reading& r, DeviceProperty500* p)
{
    NVFillMem(p->dpOutTrayIds, 0, sizeof p->dpOutTrayIds);
    NVFillMem(p->dpOutUnitIds, 0, sizeof p->dpOutUnitIds);
    WORD trays = 0, units = 0;
    const bool rows = m->miOutUnitCount != 0;
    // Tray 301 is added only when an output unit lists it, and unit 371 only when the model has
    // unit rows.
    if (r.outTray == 1 && OutUnitListsTray(m, 301)) {
        p->dpOutTrayIds[trays++] = 301;
        if (rows)
            p->dpOutUnitIds[units++] = 371;
    }
    WORD tray = 0;
    // outType 2 gives 306 with variant 2 and 305 otherwise. An unknown type gives 307 only with
    // variant 4.
    switch (r.outType) {
    case 1: tray = 302; break;
    case 2: tray = r.outVariant == 2 ? 306 : 305; break;
    case 3: tray = 303; break;
    case 4: tray = 304; break;
    default: tray = r.outVariant == 4 ? 307 : 0; break;
    }
    if (tray && OutUnitListsTray(m, tray)) {
        p->dpOutTrayIds[trays++] = tray;
        // Variants 1 to 4 give units 373, 374, 372 and 375. At most two trays and two units are
        // written.
        static const WORD kUnits[5] = {0, 373, 374, 372, 375};
        if (rows && r.outVariant >= 1 && r.outVariant <= 4)
            p->dpOutUnitIds[units++] = kUnits[r.outVariant];
    }
    p->dpOutTrayCount = trays;
    p->dpOutUnitCount = units;
}

void Apply(const NVUiContext500* c, const Reading& r, DeviceProperty500* p)
{
    const NVModelInfo500* m = c->modelRecord;
    // A reported memory of 0 keeps the stored value.
    if (r.memoryKB)
        p->dpMemory = r.memoryKB;
    WritePaperSlots(c, r, p);
    WriteCards(m, r, p);
    WriteFeeders(m, r, p);
    const bool output = r.output;
    if (output)
        WriteOutput(m, r, p);
    // The duplex flag follows the reading only when the model has the duplex flag, and the
    // hard-disk flag only when the reading carries it and the model does not exclude it.
    if (m->miFlags78 & NV500_F78_DUPLEX)
        p->dpOptionFlags = WORD(r.duplex == 1 ? p->dpOptionFlags | NV500_PROP_DUPLEX
                                              : p->dpOptionFlags & ~NV500_PROP_DUPLEX);
    if (r.hdd && !(m->miFlags79 & NV500_F79_NO_HARDDISK))
        p->dpOptionFlags = WORD(r.hddByte == 1 ? p->dpOptionFlags | NV500_PROP_HARDDISK
                                               : p->dpOptionFlags & ~NV500_PROP_HARDDISK);
    if (output)
        p->dpMailboxMode = optread::MultiBinMode(r.outType);
}

// ---- the older monitor's value ------------------------------------------------------------------
// The card name of a font-card row as the older monitor writes it: ANSI, cut at the first 0xA5.
std::string CardRowName(const NVUiContext500* c, WORD stringId)
{
    WCHAR w[MAX_PATH] = {};
    // An empty result when the string fails to load or is empty.
    if (!NVLoadLangString(c->resourceModule, stringId, w, MAX_PATH, !c->langMatch) || !w[0])
        return {};
    LPSTR a = NVWideToAnsi(w);
    std::string s = optread::OlderMonitorCardName(a);
    NVFreeMem(a);
    return s;
}

// The printer-information record: its trays name model papers; a card of no row is no card.
bool FromFormat1(const BYTE* v, size_t size, const NVUiContext500* c, Reading* r)
{
    const NVModelInfo500* m = c->modelRecord;
    const NVCardRow500* rows = NVModelList500<NVCardRow500>(m, m->miCardAList);
    optread::CardNaming cards;
    // Names that match no row are dropped rather than kept.
    cards.keepUnnamed = false;
    cards.maxCards = kMaxCards;
    // Each lookup loads every row's string again and compares it with name.
    cards.cardOfName = [&](const char* name, WORD* id) {
        for (WORD k = 0; k < m->miCardACount; ++k)
            if (CardRowName(c, rows[k].stringId) == name) {
                *id = rows[k].id;
                return true;
            }
        return false;
    };
    return optread::FromFormat1(v, size, cards, r);
}

// ---- the bidirectional library ---------------------------------------------------------------------
using optread::kEntries, optread::QBInit, optread::QBDevId, optread::QBChannels, optread::QBOpen, optread::QBClose,
    optread::QBStatus;
using optread::kInit, optread::kRelease, optread::kDevId, optread::kChannels, optread::kOpen, optread::kClose,
    optread::kStatus;

template <class F>
F Entry(const NVUiContext500* c, int i)
{
    // Returns the stored entry point as F, or null when it was never bound or has been cleared.
    return reinterpret_cast<F>(reinterpret_cast<void*>(c->bidi[i]));
}

bool Bind(NVUiContext500* c)
{
    CHAR dir[MAX_PATH] = {};
    const UINT n = GetSystemDirectoryA(dir, MAX_PATH);
    // Leaves room within MAX_PATH for the backslash, the file name and the terminator.
    if (!n || n >= MAX_PATH - 12)
        return false;
    c->bidiModule = LoadLibraryA((std::string(dir) + "\\VODAR.DLL").c_str());
    if (!c->bidiModule)
        return false;
    // All seven entries must resolve. After a partial failure the entries already found stay in
    // c->bidi until the caller's NVBidiReleaseAll clears them.
    for (int i = 0; i < 7; ++i)
        if (!(c->bidi[i] = GetProcAddress(c->bidiModule, kEntries[i])))
            return false;
    return true;
}

// The two-call protocol: the size first, then the bytes; a first call that
// succeeds with a size is taken too.
template <class F>
bool TwoCalls(F call, std::string* out)
{
    // A reply is capped at 1 MiB.
    return optread::TwoCalls(call, out, size_t(1) << 20, true);
}

bool ModelAccepted(const NVModelInfo500* m, const std::string& id)
{
    // The name field is terminated locally. Only the part after its first six characters is
    // matched, and a name of six or fewer characters gives an empty string.
    char full[33] = {};
    std::memcpy(full, m->miModelName, 32);
    const std::string name = std::strlen(full) > 6 ? std::string(full + 6) : std::string();
    // Any field may name the model; an ID without one names none.
    optread::ModelMatch how;
    how.everyField = true;
    return optread::ModelFieldAccepts(id, name, how);
}

// The printer sends its record big-endian; the older monitor stores the
// kind-0x21 record with its capacities little-endian, and reports an empty
// card slot there as 0xFF.
const optread::RecordForm kRecordForm = {true, true, false};
const optread::RecordForm kStoredForm = {false, true, true};

} // namespace

int NVReadStatusReply500(const char* text, size_t length, DeviceProperty500* out, const NVUiContext500* c)
{
    if (!text || !out || !c)
        return 0;
    // The first hex byte is the record kind, and the kind sets how many bytes are decoded. Returns
    // 1 after applying the reading and 0 with out untouched.
    BYTE kind = 0;
    if (!optread::HexBytes(text, length, 0, 1, &kind))
        return 0;
    const size_t need = optread::NeededBytes(kind);
    BYTE record[optread::kMaxRecordBytes] = {};
    Reading r;
    if (!optread::HexBytes(text, length, 0, need, record) ||
        !optread::FromRecord(record, need, kind, kRecordForm, &r))
        return 0;
    Apply(c, r, out);
    return 1;
}

int NVReadPrinterInfoValue500(const BYTE* v, size_t size, DeviceProperty500* out, const NVUiContext500* c)
{
    // The header's first dword is the format, 48 or 24, and its second must be 1.
    if (!v || !out || !c || size < 8 || U32(v, 4) != 1)
        return 0;
    Reading r;
    const DWORD format = U32(v, 0);
    if (format == 48) {
        if (!FromFormat1(v, size, c, &r))
            return 0;
    } else if (format == 24) {
        // The raw form: a kind-0x21 record behind the 24-byte header, its
        // memory big-endian and its capacities little-endian as its writer sends them.
        if (size < 25 || v[24] != 0x21)
            return 0;
        if (!optread::FromRecord(v + 24, size - 24, kFormat2, kStoredForm, &r))
            return 0;
    } else {
        return 0;
    }
    Apply(c, r, out);
    return 1;
}

int NVBidiReadRegistryOptions(DeviceProperty500* out, NVUiContext500* c)
{
    LPSTR name = NVGetAnsiPrinterName(c->printer);
    if (!name)
        return 0;
    std::string key = "Software\\NORVA\\Printers\\";
    // Backslashes in the printer name become commas, so "\\srv\p" gives ",,srv,p".
    for (const char* p = name; *p; ++p)
        key += *p == '\\' ? ',' : *p;
    key += "\\PrinterDriverData";
    NVFreeMem(name);
    HKEY h = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, key.c_str(), 0, KEY_READ, &h) != ERROR_SUCCESS)
        return 0;
    DWORD type = 0, size = 0;
    int result = 0;
    // The size is asked first and held to 1 MiB. The second query updates size to the bytes
    // actually read.
    if (RegQueryValueExA(h, "NVPrinterInfo", nullptr, &type, nullptr, &size) == ERROR_SUCCESS && size &&
        size <= (1u << 20)) {
        std::string value(size, '\0');
        if (RegQueryValueExA(h, "NVPrinterInfo", nullptr, &type, (LPBYTE)value.data(), &size) == ERROR_SUCCESS)
            result = NVReadPrinterInfoValue500((const BYTE*)value.data(), size, out, c);
    }
    RegCloseKey(h);
    return result;
}

int NVBidiReadPrinterStatus(DeviceProperty500* out, NVUiContext500* c)
{
    // On -13 the library was not started, so nothing needs releasing.
    if (Entry<QBInit>(c, kInit)() == -13)
        return 0;
    const QBInit release = Entry<QBInit>(c, kRelease);
    // Every failure after a successful start releases once and clears the entry, so
    // NVBidiReleaseAll does not release a second time.
    auto fail = [&]() {
        release();
        c->bidi[kRelease] = nullptr;   // released: the context's end must not release again
        return 0;
    };
    LPSTR name = NVGetAnsiPrinterName(c->printer);
    if (!name)
        return fail();
    const std::string printer = name;
    NVFreeMem(name);
    std::string id;
    // The device id must name this model before any channel is opened.
    if (!TwoCalls([&](char* b, int* s) { return Entry<QBDevId>(c, kDevId)(1, printer.c_str(), b, s); }, &id) ||
        !ModelAccepted(c->modelRecord, id))
        return fail();
    std::string list;
    if (!TwoCalls([&](char* b, int* s) { return Entry<QBChannels>(c, kChannels)(1, printer.c_str(), b, s); }, &list))
        return fail();
    int type = 0;
    if (!optread::PickStatusChannel(list, &type))
        return fail();
    const int channel = Entry<QBOpen>(c, kOpen)(1, printer.c_str(), type);
    if (channel < 0)
        return fail();
    std::string reply;
    const bool read =
        TwoCalls([&](char* b, int* s) { return Entry<QBStatus>(c, kStatus)(channel, b, s); }, &reply);
    // out starts as a copy of the current property, so parsing changes only the fields the reading
    // carries.
    NVCopyMem(out, c->deviceProperty, NV500_PROPERTY_SIZE);
    // The reply must be longer than the 17-character header, and only the text after it is parsed.
    const bool ok = read && reply.size() > size_t(kHeaderLength) &&
                    NVReadStatusReply500(reply.data() + kHeaderLength, reply.size() - kHeaderLength, out, c);
    // The channel is closed whether or not the read and parse worked.
    Entry<QBClose>(c, kClose)(channel);
    if (!ok)
        return fail();
    release();
    c->bidi[kRelease] = nullptr;
    return 1;
}

void NVBidiReleaseAll(NVUiContext500* c)
{
    if (!c)
        return;
    // Release runs only when its entry is still set, that is after a bind that was never followed
    // by a release.
    if (c->bidiModule && c->bidi[kRelease])
        Entry<QBInit>(c, kRelease)();
    NVCloseModule(c->bidiModule);
    c->bidiModule = nullptr;
    for (FARPROC& f : c->bidi)
        f = nullptr;
    // Entries and the buffer are cleared, so a later call finds them null.
    if (c->detectBuffer) {
        HeapFree(c->heap, 0, c->detectBuffer);
        c->detectBuffer = nullptr;
    }
}

// Returns 1 when there is nothing to do or detection succeeded, 2 when detection ran and failed or
// no buffer could be had, and 0 when the library could not be bound.
int NVBidiDetectOptions(NVUiContext500* c)
{
    if (!c || !c->modelRecord || !c->deviceProperty)
        return 1;
    const WORD generation = c->modelRecord->miMonitorKind;
    // Generation 2 always reads the registry. Generation 3 reads live only with the auto-update
    // property flag and the monitor flag that Build set.
    const bool newer = generation == 3 && (c->deviceProperty->dpOptionFlags & NV500_PROP_AUTO_UPDATE) &&
                       (c->flags & NV500_CTX_MONITOR3);
    if (generation != 2 && !newer)
        return 1;
    if (!c->detectBuffer)
        c->detectBuffer = (DeviceProperty500*)HeapAlloc(c->heap, 0, NV500_PROPERTY_SIZE);
    if (!c->detectBuffer)
        return 2;
    // The buffer starts as a copy of the property, which is overwritten only on success.
    NVCopyMem(c->detectBuffer, c->deviceProperty, NV500_PROPERTY_SIZE);
    if (generation == 2) {
        // Message 501 is shown while reading, and 502 after a failed live reading.
        NVShowMessageProgram(c, 501, 1);
        const int ok = NVBidiReadRegistryOptions(c->detectBuffer, c);
        NVCloseMessageProgram();
        if (ok)
            NVCopyMem(c->deviceProperty, c->detectBuffer, NV500_PROPERTY_SIZE);
        HeapFree(c->heap, 0, c->detectBuffer);
        c->detectBuffer = nullptr;
        return ok ? 1 : 2;
    }
    if (!Bind(c)) {
        NVBidiReleaseAll(c);
        return 0;
    }
    NVShowMessageProgram(c, 501, 1);
    const int ok = NVBidiReadPrinterStatus(c->detectBuffer, c);
    NVCloseMessageProgram();
    if (!ok) {
        // The library stays bound until the context ends.
        NVShowMessageProgram(c, 502, 0);
        return 2;
    }
    NVCopyMem(c->deviceProperty, c->detectBuffer, NV500_PROPERTY_SIZE);
    // Only a live result is written back to the printer's data; a registry result updates the
    // context alone.
    NVWritePrinterData(c->printer, NV500_PROPERTY_VALUE, c->deviceProperty, NV500_PROPERTY_SIZE);
    NVBidiReleaseAll(c);
    return 1;
}

int NVDetectOptions(NVUiContext500* c)
{
    // Delegates to NVBidiDetectOptions and returns its result unchanged.
    return NVBidiDetectOptions(c);
}
