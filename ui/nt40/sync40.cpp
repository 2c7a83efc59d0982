// Installed-option synchronisation of the NT 4.0 printer sheet (see
// sync40.h). One reading fills a Reading from the registry value or the
// printer's status record; the field writers then rebuild the installed
// options of a copy of the device property in the model's terms, and the
// sheet's record and the printer data change only when the copy differs.
#include "sync40.h"
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>
#include "common/monitor_launch.h"
#include "common/option_reading.h"
#include "statmon/printer_info.h"
#include "win/registry.h"

namespace {

using optread::kFormat2;
using optread::kKind21;
using optread::kKind41;
using optread::Keys;
using optread::Reading;
using optread::TrayPresent;
const int kMaxCards = 5, kMaxOptSources = 5, kMaxFeeders = 5, kMaxTrayForms = 10, kMaxOut = 10;
// The value and replies are small; anything far larger is no reading of ours.
const size_t kMaxOutsideBytes = 1 << 16;
// The source key of the first tray group in this generation's model tables.
const WORD kFirstTrayKey = 200;

// ---- the model's tables ----------------------------------------------------------------
// The model-information record's word at 176 (the multi-bin unit table's
// count): nonzero when the model has optional units.
bool HasOptionalUnits(const NVModelInfo* m) { return SHORT(m->multibinUnits.count) != 0; }

// The source id of a source key (word 6 of a source row) in one source table; 0 none.
WORD SourceOfKey(const NVModelInfo* m, const NVTableRef& table, WORD key) {
    const NVPaperSourceEntry* e = NVModelTable<NVPaperSourceEntry>(m, table);
    for (WORD i = 0; i < table.count; ++i, e = NVNextSource(e))
        if (e->wStringID == key && e->wSourceID)
            return e->wSourceID;
    return 0;
}

WORD _GetPaperSourceID(const NVModelInfo* m, WORD key) {
    const WORD id = SourceOfKey(m, m->stdSources, key);
    return id ? id : SourceOfKey(m, m->optSources, key);
}

WORD _GetOptionSourceID(const NVModelInfo* m, WORD key) { return SourceOfKey(m, m->optSources, key); }

bool _IsOptionOuttray(const NVModelInfo* m, WORD tray) {
    const NVIdStringEntry* rows = NVModelTable<NVIdStringEntry>(m, m->optOutUnits);
    for (WORD i = 0; i < m->optOutUnits.count; ++i)
        if (rows[i].wID == tray)
            return true;
    return false;
}

// The source keys tried for a tray, in order; tray 5's second key only with216.
Keys TrayKeys(int tray, bool with216) { return optread::TrayKeys(tray, with216, kFirstTrayKey); }

// ---- paper-select codes -----------------------------------------------------------------
// The decimal number of a code field of at most five characters; -1 when it is none.
int CodeNumber(const char* text, size_t max) {
    int v = 0;
    size_t i = 0;
    for (; i < max && text[i]; ++i) {
        if (text[i] < '0' || text[i] > '9')
            return -1;
        v = v * 10 + (text[i] - '0');
    }
    return i ? v : -1;
}

// The paper-table row whose paper-select code is code; 0 for code 0 or no row.
WORD PaperOfCode(const NVPaperTableHeader* t, int code) {
    if (!t || code == 0)
        return 0;
    const NVPaperTableRow* rows = NVPaperTableRows(t);
    for (DWORD i = 0; i < t->dwCount; ++i)
        if (CodeNumber(rows[i].szCode, sizeof rows[i].szCode) == code)
            return rows[i].wPaperID;
    return 0;
}

// The paper-select code of a paper id (format 1 names papers); 0 when it has no row.
int CodeOfPaper(const NVPaperTableHeader* t, WORD paperId) {
    char text[8] = {};
    WORD length = 0;
    if (!t || !NVGetPaperSelectCommand(paperId, t, text, &length, 0))
        return 0;
    const int v = CodeNumber(text, 5);
    return v < 0 ? 0 : v;
}

// ---- the field writers --------------------------------------------------------------------
void _SetMemory(unsigned mb, NVDeviceProperty* p) {
    if (mb)
        p->Memory = p->Memory2 = DWORD(mb) * 1024;
}

// A slot written in this pass that holds the source already.
int _GetTblPosFromName(const NVDeviceProperty* p, const bool* written, WORD source) {
    for (int s = 0; s < kMaxTrayForms && source; ++s)
        if (written[s] && p->SourceRows[s].SourceId == source)
            return s;
    return -1;
}

// _SetPaperPS and, for kind 0x41 (ps2), _SetPaperPS2.
void _SetPaperPS(const UiData* ui, const Reading& r, NVDeviceProperty* p, bool ps2) {
    bool any = false;
    for (int j = 0; j < r.trays; ++j)
        any = any || r.code[j] != 0;
    if (!any)
        return;   // a printer that names no paper keeps the stored assignments
    std::memset(p->SourceRows, 0, sizeof p->SourceRows);
    p->SourceRowCount = 0;
    bool written[kMaxTrayForms] = {};
    WORD count = 0;
    for (int j = 0; j < r.trays; ++j) {
        if (!TrayPresent(r, j))
            continue;
        WORD paper = PaperOfCode(ui->pPaperTable, r.code[j]);
        WORD source = 0;
        int slot = -1;
        const Keys keys = TrayKeys(j, ps2);
        for (int k = 0; k < keys.n && slot < 0 && !source; ++k) {
            const WORD id = _GetPaperSourceID(ui->pModel, keys.key[k]);
            slot = _GetTblPosFromName(p, written, id);
            source = id;
        }
        if (slot < 0) {
            if (ps2) {
                for (int s = 0; s < kMaxTrayForms && slot < 0; ++s)
                    if (!written[s])
                        slot = s;
            } else {
                slot = j;
            }
        }
        if (slot >= 0 && slot < kMaxTrayForms) {
            NVSourceRow row = {};
            row.SourceId = source;
            // A paper the form base does not offer is no assignment: the
            // sheet could neither show nor keep it.
            if (paper && !NVGetFormName(paper, ui->pFormBase, row.FormName))
                paper = 0;
            if (!paper)
                NVLoadString(NVUiModule(), NV_STR_NO_ASSIGNMENT, row.FormName, 32, !ui->bLocalLang);
            row.FormName[31] = 0;
            row.FormId = paper;
            p->SourceRows[slot] = row;
            written[slot] = true;
        }
        if ((!ps2 || source) && count < kMaxTrayForms)
            ++count;
    }
    p->SourceRowCount = count;
}

void _SetOptionFont(const NVModelInfo* m, const Reading& r, NVDeviceProperty* p) {
    if (!r.cardsKnown)
        return;
    std::memset(p->FontCards, 0, sizeof p->FontCards);
    const int slots = m->wFontCardSlots < kMaxCards ? m->wFontCardSlots : kMaxCards;
    int cards[kMaxCards];
    const int n = optread::SlottedCards(r, slots, cards);
    for (int i = 0; i < n; ++i)
        p->FontCards[i] = WORD(cards[i]);
    p->FontCardCount = WORD(n);
}

bool Listed(const WORD* ids, WORD count, WORD id) {
    for (WORD i = 0; i < count; ++i)
        if (ids[i] == id)
            return true;
    return false;
}

// Feeder rules 1 and 3: every feeder whose sources are all installed; rule 3
// lets a feeder 518 take the place of an earlier 517.
void _SetExtendSource1(const NVModelInfo* m, NVDeviceProperty* p, bool rule3) {
    WORD* feeders = NVPropFeeders(p);
    WORD n = 0;
    const WORD* w = NVModelTable<WORD>(m, m->sourceUnits);
    for (WORD i = 0; i < m->sourceUnits.count; ++i) {
        const WORD id = w[0], count = w[2];
        const WORD* sources = w + 3;
        w += 3 + count;
        bool all = count > 0;
        for (WORD k = 0; all && k < count; ++k)
            all = Listed(p->OptSources, p->OptSourceCount, sources[k]);
        if (all)
            optread::AddFeeder(id, rule3, feeders, &n, kMaxFeeders);
    }
    *NVPropFeederCount(p) = n;
}

// Feeder rule 2: one stacked feeder known by the capacities of trays 2-4.
void _SetExtendSource2(const Reading& r, NVDeviceProperty* p) {
    const WORD id = optread::StackedFeeder(r);
    NVPropFeeders(p)[0] = id;
    *NVPropFeederCount(p) = id ? 1 : 0;
}

void _SetOptionSource(const NVModelInfo* m, const Reading& r, NVDeviceProperty* p) {
    // The property's lists are packed: the ids are gathered apart, then copied in.
    WORD ids[kMaxOptSources] = {};
    static_assert(sizeof ids == sizeof p->OptSources);
    p->OptSourceCount = optread::OptionSources(
        r, kFirstTrayKey, [m](WORD key) { return _GetOptionSourceID(m, key); }, ids, kMaxOptSources);
    std::memcpy(p->OptSources, ids, sizeof p->OptSources);
    std::memset(p->Reserved40, 0, sizeof p->Reserved40);
    if (!HasOptionalUnits(m))
        return;
    switch (m->wFeederRule) {
    case 1: _SetExtendSource1(m, p, false); break;
    case 2: _SetExtendSource2(r, p); break;
    case 3: _SetExtendSource1(m, p, true); break;
    default: break;
    }
}

// Output trays (wOptOutTrayCount at 738) and output units (wOptUnitCount at 760).
void _SetOptionOuttray(const NVModelInfo* m, const Reading& r, NVDeviceProperty* p) {
    std::memset(p->OutputOptions, 0, sizeof p->OutputOptions);
    std::memset(p->OutputTrays, 0, sizeof p->OutputTrays);
    WORD trays = 0, units = 0;
    const bool unitsToo = HasOptionalUnits(m);
    if ((m->wModelFlags2 & 0x0002) && r.outTray == 1 && _IsOptionOuttray(m, 2)) {
        p->OutputOptions[trays++] = 2;
        if (unitsToo)
            p->OutputTrays[units++] = 2;
    }
    if (m->wModelFlags2 & 0x0001) {
        WORD tray = 0;
        switch (r.outType) {
        case 1: tray = 3; break;
        case 2: tray = r.outVariant == 2 ? 10 : 6; break;
        case 3: tray = 4; break;
        case 4: tray = 5; break;
        default: tray = r.outVariant == 4 ? 6 : 0; break;
        }
        if (tray && _IsOptionOuttray(m, tray) && trays < kMaxOut) {
            p->OutputOptions[trays++] = tray;
            static const WORD kUnits[5] = {0, 8, 9, 7, 11};
            if (unitsToo && r.outVariant >= 1 && r.outVariant <= 4 && units < kMaxOut)
                p->OutputTrays[units++] = kUnits[r.outVariant];
        }
    }
    p->OutputOptionCount = trays;
    p->OutputTrayCount = units;
}

void _SetDuplexUnit(const NVModelInfo* m, const Reading& r, NVDeviceProperty* p) {
    if (m->wModelFlags4 & 0x0001)
        p->OptionBits = WORD(r.duplex == 1 ? p->OptionBits | NVPROP_DUPLEX_UNIT : p->OptionBits & ~NVPROP_DUPLEX_UNIT);
}

void _SetHDDUnit(const NVModelInfo* m, const Reading& r, NVDeviceProperty* p) {
    if ((m->wModelFlags3 & 0x0008) && r.hdd)
        p->Flags = WORD(r.hddByte == 1 ? p->Flags | NVPROP_FLAG_HARDDISK : p->Flags & ~NVPROP_FLAG_HARDDISK);
}

void _SetMultiBinMode(const NVModelInfo* m, const Reading& r, NVDeviceProperty* p) {
    if (m->wModelFlags2 & 0x0001)
        p->MultibinMode = optread::MultiBinMode(r.outType);
}

// Every writer in the order the readers call them.
void Apply(const UiData* ui, const Reading& r, NVDeviceProperty* p) {
    const NVModelInfo* m = ui->pModel;
    _SetMemory(r.memoryKB / 1024, p);
    _SetPaperPS(ui, r, p, r.kind == kKind41);
    _SetOptionFont(m, r, p);
    _SetOptionSource(m, r, p);
    if (r.output)
        _SetOptionOuttray(m, r, p);
    _SetDuplexUnit(m, r, p);
    _SetHDDUnit(m, r, p);
    if (r.output)
        _SetMultiBinMode(m, r, p);
}

// ---- the status record ----------------------------------------------------------------
// This generation reads every record, the registry's kind-0x21 one too, in
// the printer's byte order; only kinds 0x22 and 0x41 report an empty card slot as 0xFF.
const optread::RecordForm kRecordForm = {true, true, false};

// _GetApiInfoData: the value of n bytes (2n hex characters, most
// significant first) at text offset at; false when the text is too short or
// holds a character that is no hex digit.
bool _GetApiInfoData(const char* text, size_t length, size_t at, size_t n, BYTE* out) {
    return optread::HexBytes(text, length, at, n, out);
}

// ---- the older monitor's value ---------------------------------------------------------------
// A font-card row's name as the older monitor writes it: ANSI, cut at the first 0xA5.
std::string CardRowName(const UiData* ui, WORD stringId) {
    WCHAR w[64] = {};
    if (NVLoadString(NVUiModule(), stringId, w, 64, !ui->bLocalLang) <= 0)
        return {};
    char a[130] = {};
    if (WideCharToMultiByte(CP_ACP, 0, w, -1, a, sizeof a - 1, nullptr, nullptr) <= 0)
        return {};
    return optread::OlderMonitorCardName(a);
}

bool _MakeRegProperty1(const UiData* ui, const BYTE* v, size_t size, Reading* r) {
    const NVModelInfo* m = ui->pModel;
    const NVFontCardEntry* rows = NVModelTable<NVFontCardEntry>(m, m->fontCards);
    // _GetRegOptionFont: cards by name; a name of no row keeps its entry as card 0.
    optread::CardNaming cards;
    cards.keepUnnamed = true;
    cards.maxCards = optread::kMaxCardEntries;
    cards.cardOfName = [&](const char* name, WORD* id) {
        for (WORD k = 0; k < m->fontCards.count && !*id; ++k)
            if (CardRowName(ui, rows[k].wStringID) == name)
                *id = rows[k].wCardID;
        return *id != 0;
    };
    if (!optread::FromFormat1(v, size, cards, r))
        return false;
    // _GetRegPaperPS: the entries name model papers, read here as their
    // paper-select codes; every tray read is present, of no known capacity.
    r->paperIsId = false;
    for (int j = 0; j < r->trays; ++j) {
        r->code[j] = CodeOfPaper(ui->pPaperTable, WORD(r->code[j]));
        r->capacity[j] = 0;
    }
    r->duplex &= 0xFF;   // the value's first byte
    return true;
}

bool _MakeRegProperty2(const BYTE* v, size_t size, Reading* r) {
    const size_t header = 24;
    if (size < header + optread::NeededBytes(kKind21) || v[header] != kKind21)
        return false;
    return optread::FromRecord(v + header, size - header, kFormat2, kRecordForm, r);
}

// ---- the bidirectional library -------------------------------------------------------------------
using optread::kEntries;
using optread::kInit, optread::kRelease, optread::kDevId, optread::kChannels, optread::kOpen, optread::kClose,
    optread::kStatus;
const int kCannotServe = -13;

// The status-request work record.
struct WorkData {
    FARPROC entry[7] = {};
    char printer[MAX_PATH] = {};
    char model[MAX_PATH] = {};
    template <class F>
    F call(int i) const { return reinterpret_cast<F>(reinterpret_cast<void*>(entry[i])); }
};

bool ToAnsi(LPCWSTR w, char* out, int size) {
    return w && w[0] && WideCharToMultiByte(CP_ACP, 0, w, -1, out, size, nullptr, nullptr) > 0 && out[0];
}

bool _SetWorkData(HMODULE lib, HANDLE printer, WorkData* work) {
    for (int i = 0; i < 7; ++i)
        if (!(work->entry[i] = GetProcAddress(lib, kEntries[i])))
            return false;
    PRINTER_INFO_2W* info = NVGetPrinterInfo2(printer);
    if (!info)
        return false;
    char driver[MAX_PATH] = {};
    // A name that does not fit is a missing name: no cut name is ever sent.
    const bool ok = ToAnsi(info->pPrinterName, work->printer, MAX_PATH) && ToAnsi(info->pDriverName, driver, MAX_PATH);
    GlobalFree(info);
    if (!ok)
        return false;
    const std::string model = NVModelWord(driver);
    std::memcpy(work->model, model.c_str(), model.size() + 1);
    return true;
}

// The library's two-call protocol: the size with no buffer, then the bytes.
template <class F>
bool TwoCalls(F call, std::string* out) {
    return optread::TwoCalls(call, out, kMaxOutsideBytes, false);
}

bool _GetApiRequestStruct(const WorkData& w, std::string* reply) {
    if (w.call<optread::QBInit>(kInit)() == kCannotServe)
        return false;
    const auto release = w.call<optread::QBInit>(kRelease);
    std::string id, list;
    int kind = 0;
    if (!TwoCalls([&](char* b, int* s) { return w.call<optread::QBDevId>(kDevId)(1, w.printer, b, s); }, &id) ||
        !NVBIDIModelAccepted(id.data(), id.size(), w.model) ||
        !TwoCalls([&](char* b, int* s) { return w.call<optread::QBChannels>(kChannels)(1, w.printer, b, s); }, &list) ||
        !optread::PickStatusChannel(list, &kind)) {
        release();
        return false;
    }
    // Channel handles are 1 or more.
    const int channel = w.call<optread::QBOpen>(kOpen)(1, w.printer, kind);
    if (channel <= 0) {
        release();
        return false;
    }
    const bool read =
        TwoCalls([&](char* b, int* s) { return w.call<optread::QBStatus>(kStatus)(channel, b, s); }, reply);
    w.call<optread::QBClose>(kClose)(channel);
    release();
    return read;
}

// 1 a reply, 0 none without a message (no library), -1 none after a communication error.
int _GetApiPrinterInfo(const UiData* ui, std::string* reply) {
    HMODULE lib = NVLoadLibrary("VODAR.DLL", 2);
    if (!lib)
        return 0;
    WorkData work;
    int result = 0;
    if (_SetWorkData(lib, ui->hPrinter, &work))
        result = _GetApiRequestStruct(work, reply) ? 1 : -1;
    NVFreeLibrary(lib);
    return result;
}

// The registry value NVPrinterInfo of the user's printer key; empty when there is none.
std::vector<BYTE> _GetRegPrinterInfo(HANDLE printer) {
    std::vector<BYTE> value;
    PRINTER_INFO_2W* info = NVGetPrinterInfo2(printer);
    char name[MAX_PATH] = {};
    const bool named = info && ToAnsi(info->pPrinterName, name, MAX_PATH);
    if (info)
        GlobalFree(info);
    if (!named)
        return value;
    std::string key = "Software\\NORVA\\Printers\\";
    for (const char* c = name; *c; ++c)
        key += *c == '\\' ? ',' : *c;
    key += "\\PrinterDriverData";
    HKEY h = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, key.c_str(), 0, KEY_READ, &h) != ERROR_SUCCESS)
        return value;
    DWORD type = 0, size = 0;
    if (RegQueryValueExA(h, "NVPrinterInfo", nullptr, &type, nullptr, &size) == ERROR_SUCCESS && size &&
        size <= kMaxOutsideBytes) {
        value.resize(size);
        if (RegQueryValueExA(h, "NVPrinterInfo", nullptr, &type, value.data(), &size) != ERROR_SUCCESS)
            value.clear();
        else
            value.resize(size);
    }
    RegCloseKey(h);
    return value;
}

}  // namespace

WORD* NVPropFeederCount(NVDeviceProperty* p) { return reinterpret_cast<WORD*>(p->Reserved40); }
WORD* NVPropFeeders(NVDeviceProperty* p) { return reinterpret_cast<WORD*>(p->Reserved40 + 2); }

// ---- readers --------------------------------------------------------------------------------
int NVBIDICheckVersionNVW2(const BYTE* v, size_t size) {
    using optread::U32;
    if (!v || size < 8 || U32(v, 4) != 1)
        return 0;
    return U32(v, 0) == 48 ? 1 : U32(v, 0) == 24 ? 2 : 0;
}

int NVReadPrinterInfoValue(const UiData* ui, const BYTE* v, size_t size, NVDeviceProperty* work) {
    if (!ui || !ui->pModel || !work)
        return 0;
    Reading r;
    const int format = NVBIDICheckVersionNVW2(v, size);
    if (format == 1 ? !_MakeRegProperty1(ui, v, size, &r) : format == 2 ? !_MakeRegProperty2(v, size, &r) : true)
        return 0;
    Apply(ui, r, work);
    return 1;
}

int NVReadStatusReplyText(const UiData* ui, const char* reply, size_t length, NVDeviceProperty* work) {
    const size_t header = statmon::kStatusHeaderLen;
    if (!ui || !ui->pModel || !work || !reply || length < header ||
        std::memcmp(reply, statmon::kStatusHeader, header) != 0)
        return 0;
    BYTE kind = 0;
    if (!_GetApiInfoData(reply, length, header, 1, &kind))
        return 0;
    BYTE record[optread::kMaxRecordBytes] = {};
    const size_t need = optread::NeededBytes(kind);
    Reading r;
    if (!_GetApiInfoData(reply, length, header, need, record) ||
        !optread::FromRecord(record, need, kind, kRecordForm, &r))
        return 0;
    Apply(ui, r, work);
    return 1;
}

int NVBIDIModelAccepted(const char* id, size_t length, LPCSTR modelWord) {
    if (!id || !modelWord)
        return 0;
    // Only the first field counts, and a value without its closing ";" runs
    // to the end of the ID: read as empty it would let an ID cut short name any model.
    optread::ModelMatch how;
    how.noFieldAccepts = true;
    how.openFieldToEnd = true;
    return optread::ModelFieldAccepts(std::string(id, length), modelWord, how);
}

// ---- the comparison ----------------------------------------------------------------------------
int _MakeProperty(UiData* ui, NVDeviceProperty* work) {
    const WORD generation = ui->pModel->wOptDetectLevel;
    if (generation == 2) {
        const std::vector<BYTE> value = _GetRegPrinterInfo(ui->hPrinter);
        if (NVBIDICheckVersionNVW2(value.data(), value.size()) == 0)
            return 1;   // no value of a known format: nothing to read
        return NVReadPrinterInfoValue(ui, value.data(), value.size(), work);
    }
    if (generation == 3) {
        std::string reply;
        const int got = _GetApiPrinterInfo(ui, &reply);
        if (got < 0)
            NVDlgMessage2(NV_DLG_COMM_ERROR);
        return got > 0 && NVReadStatusReplyText(ui, reply.data(), reply.size(), work);
    }
    return 1;
}

int _CompareProperty(UiData* ui, NVDeviceProperty* out) {
    NVDeviceProperty work;
    std::memcpy(&work, ui->pDevProp, sizeof work);
    if (_MakeProperty(ui, &work) != 1)
        return NV_COMPARE_FAILED;
    if (std::memcmp(&work, ui->pDevProp, sizeof work) == 0)
        return NV_COMPARE_SAME;
    if (out)
        std::memcpy(out, &work, sizeof work);
    return NV_COMPARE_CHANGED;
}

int NVBIDICompareAndModify(UiData* ui) {
    if (!ui || !ui->pModel || !ui->pDevProp)
        return 0;
    const WORD generation = ui->pModel->wOptDetectLevel;
    if (generation != 2 && generation != 3)
        return 1;
    HWND wait = nullptr;
    if (generation == 3 && !(wait = NVDlgMessage1(NV_DLG_CHECKING, ui)))
        return 0;
    NVDeviceProperty fresh;
    const int compared = _CompareProperty(ui, &fresh);
    if (wait)
        DestroyWindow(wait);
    if (compared == NV_COMPARE_FAILED)
        return 0;
    if (compared == NV_COMPARE_CHANGED) {
        std::memcpy(ui->pDevProp, &fresh, sizeof fresh);
        // A record the spooler did not take is no synchronisation.
        if (!NVSetPrinterData(ui->hPrinter, ui->pDevProp))
            return 0;
    }
    return 1;
}

void _SetNVW(UiData* ui, LPCWSTR printerName) {
    if (!ui || !ui->pModel || !ui->pDevProp)
        return;
    NVDeviceProperty* p = ui->pDevProp;
    ui->bOptInfoFlags = BYTE((ui->bOptInfoFlags | NV_OPTINFO_SHOW) & ~NV_OPTINFO_AUTO);
    const WORD generation = ui->pModel->wOptDetectLevel;
    if (generation == 3) {
        // The printer properties call names no printer in its header: the
        // printer's own name is then the one to ask about.
        char name[MAX_PATH] = {};
        bool named = ToAnsi(printerName, name, MAX_PATH);
        if (!named) {
            PRINTER_INFO_2W* info = NVGetPrinterInfo2(ui->hPrinter);
            named = info && ToAnsi(info->pPrinterName, name, MAX_PATH);
            if (info)
                GlobalFree(info);
        }
        void* monitor = named ? NVBIDIExistNVW3(name, nullptr) : nullptr;
        if (!monitor) {
            p->Flags |= NVPROP_FLAG_MANUAL_OPTIONS;
            return;
        }
        GlobalFree(monitor);
        // The first time a generation-3 monitor is found the options come from the printer.
        if (!(p->Flags & NVPROP_FLAG_MONITOR3_FOUND))
            p->Flags = WORD((p->Flags & ~NVPROP_FLAG_MANUAL_OPTIONS) | NVPROP_FLAG_MONITOR3_FOUND);
    } else if (generation != 2) {
        ui->bOptInfoFlags &= BYTE(~NV_OPTINFO_SHOW);
        p->Flags |= NVPROP_FLAG_MANUAL_OPTIONS;
        return;
    }
    ui->bOptInfoFlags |= NV_OPTINFO_AUTO;
    if (!(p->Flags & NVPROP_FLAG_MANUAL_OPTIONS))
        NVBIDICompareAndModify(ui);
}

// ---- message dialogs ------------------------------------------------------------------------------
HWND NVDlgMessage1(WORD dialogId, UiData* ui) {
    return NVCreateDialogParam(NVUiModule(), dialogId, nullptr, fnMessageDialog1, (LPARAM)ui);
}

INT_PTR NVDlgMessage2(WORD dialogId) {
    return NVDialogBoxParam(NVUiModule(), dialogId, nullptr, fnMessageDialog2, 0);
}

INT_PTR CALLBACK fnMessageDialog1(HWND hDlg, UINT msg, WPARAM, LPARAM lParam) {
    if (msg != WM_INITDIALOG)
        return FALSE;
    NVDlgSetCenterDesktop(hDlg);
    const UiData* ui = (const UiData*)lParam;
    WCHAR text[128] = {};
    NVLoadString(NVUiModule(), NV_STR_CHECKING, text, 128, ui ? !ui->bLocalLang : !NVLangIsSupport());
    SetDlgItemTextW(hDlg, NV_IDC_CHECKING_TEXT, text);
    return TRUE;
}

INT_PTR CALLBACK fnMessageDialog2(HWND hDlg, UINT msg, WPARAM wParam, LPARAM) {
    if (msg == WM_INITDIALOG) {
        NVDlgSetCenterDesktop(hDlg);
        return TRUE;
    }
    if (msg == WM_COMMAND && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)) {
        EndDialog(hDlg, 1);
        return TRUE;
    }
    return FALSE;
}

// ---- helpers -----------------------------------------------------------------------------------
LPSTR NVMakeSystemDirFullPath(LPCSTR fileName) {
    if (!fileName)
        return nullptr;
    CHAR dir[MAX_PATH] = {};
    const UINT n = GetSystemDirectoryA(dir, MAX_PATH);
    if (!n || n >= MAX_PATH)
        return nullptr;
    const size_t length = std::strlen(fileName);
    LPSTR path = (LPSTR)GlobalAlloc(GPTR, n + 1 + length + 1);
    if (!path)
        return nullptr;
    std::memcpy(path, dir, n);
    path[n] = '\\';
    std::memcpy(path + n + 1, fileName, length + 1);
    return path;
}

HMODULE NVLoadLibrary(LPCSTR fileName, int where) {
    if (!fileName)
        return nullptr;
    if (where != 1 && where != 2)
        return LoadLibraryA(fileName);
    LPSTR path = where == 1 ? NVMakePrinterDirFullPath(fileName) : NVMakeSystemDirFullPath(fileName);
    if (!path)
        return nullptr;
    HMODULE module = LoadLibraryA(path);
    GlobalFree(path);
    return module;
}

void NVFreeLibrary(HMODULE module) {
    if (module)
        FreeLibrary(module);
}

HWND NVCreateDialogParam(HMODULE module, WORD templateId, HWND parent, DLGPROC proc, LPARAM param) {
    return CreateDialogParamW(module, MAKEINTRESOURCEW(NVLocalTemplate(templateId)), parent, proc, param);
}

BOOL NVDlgSetCenterDesktop(HWND hWnd) {
    RECT self = {};
    if (!GetWindowRect(hWnd, &self))
        return FALSE;
    const int w = self.right - self.left, h = self.bottom - self.top;
    int x = (GetSystemMetrics(SM_CXSCREEN) - w) / 2, y = (GetSystemMetrics(SM_CYSCREEN) - h) / 2;
    return SetWindowPos(hWnd, HWND_TOP, x < 0 ? 0 : x, y < 0 ? 0 : y, w, h, SWP_NOZORDER);
}
