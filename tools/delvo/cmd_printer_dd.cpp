// delvo printer dd NAME get|set ITEM [VALUE]: one setting of the printer's
// default job read or changed through the device-data interface of its
// user-interface library (either generation), as an outside application
// would, with the interface's result code shown. A change that succeeds is
// stored as the printer's default devmode.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <windows.h>

#include "common/devmode.h"
#include "delvo/spooler_admin.h"
#include "mono/ui/common/devmode500.h"
#include "sheets.h"
#include "ui/devdata.h"
#include "win/spool.h"

namespace {

// The exported DrvDocumentProperties; PrinterDeviceDataCommand uses it only to learn the devmode
// size and fetch the printer's default devmode.
typedef LONG (*DocPropsProc)(HWND, HANDLE, LPWSTR, DEVMODEW*, DEVMODEW*, DWORD);
// NVDD_GetData: caller's block, item code, and the record it fills.
typedef int (*GetProc)(void*, WORD, void*);
// NVDD_SetData: caller's block, item code, and the value, which is a number for plain items or the
// record's address otherwise.
typedef int (*SetProc)(void*, WORD, ULONG_PTR);

// The fields of an item's record: 'w' a signed 16-bit word, 'd' a 32-bit
// value, 's' a text of `size` bytes; `preset` fields hold a fixed value the
// record must carry and are not given by the user.
struct Field {
    // Byte offset of the field within the item's record.
    int offset;
    char type;
    int size;
    // kNone when the user supplies the value; anything else is written as a 4-byte value whatever
    // the type.
    long preset;
};
struct Layout {
    WORD code;
    const char* name;
    bool plain;       // the value is a number, not a record
    std::vector<Field> get, set;
};
// A sentinel no preset uses, marking fields the user fills.
const long kNone = -99999;

// Built once on first use. Get and set lists may differ: Overlay reads three words but sets two
// words and a 261-byte text at offset 4, and PaperSizeEx carries different second presets for get
// and set. Plain items have no set fields, as their value is passed as a number.
const std::vector<Layout>& Layouts()
{
    auto W = [](int at) { return Field{at, 'w', 2, kNone}; };
    auto D = [](int at) { return Field{at, 'd', 4, kNone}; };
    auto S = [](int at, int size) { return Field{at, 's', size, kNone}; };
    auto P = [](int at, long v) { return Field{at, 'd', 4, v}; };
    static const std::vector<Layout> layouts = {
        {10, "Copies", true, {W(0)}, {}},
        {20, "Orient", true, {W(0)}, {}},
        {30, "PaperSize", false, {W(0), W(2), W(4)}, {W(0), W(2), W(4)}},
        {40, "Source", true, {W(0)}, {}},
        {60, "Media", true, {W(0)}, {}},
        {90, "Thumbnail", false, {W(0), W(2), W(4)}, {W(0), W(2), W(4)}},
        {120, "Zoom", false, {W(0), W(6), W(8), W(10)}, {W(0), W(6), W(8), W(10)}},
        {130, "Overlay", false, {W(0), W(2), W(4)}, {W(0), W(2), S(4, 261)}},
        {140, "Halftone", false, {W(0), W(2), W(4)}, {W(0), W(2), W(4)}},
        {150, "FontSubs", true, {W(0)}, {}},
        {160, "Duplex", false, {W(0), W(2), W(4), W(6)}, {W(0), W(2), W(4), W(6)}},
        {170, "Resolution", true, {W(0)}, {}},
        {180, "UpsideDown", true, {W(0)}, {}},
        {190, "Offset", false, {W(0), W(2)}, {W(0), W(2)}},
        {202, "PaperSizeEx", false, {P(0, 1), P(4, 36), D(8), D(12), D(16), D(20), D(24), D(28), D(32)},
         {P(0, 1), P(4, 20), D(8), D(12), D(16)}},
        {220, "Collate", true, {W(0)}, {}},
        {230, "OutputTray", false, {W(0), D(2)}, {W(0), D(2)}},
        {240, "PrintMode", false, {W(0), W(2)}, {W(0), W(2)}},
        {250, "StampMark", false,
         {W(0), W(2), W(4), W(6), W(8), W(10), W(12), S(14, 32), W(46), W(48), W(50), W(52), S(54, 260)},
         {W(0), W(2), W(4), W(6), W(8), W(10), W(12), S(14, 32), W(46), W(48), W(50), W(52), S(54, 260)}},
        {260, "ExtOverlay", false, {W(0), S(4, 262)}, {W(0), S(4, 262), W(266)}},
        {270, "FuncLevel", false, {W(264)}, {W(264)}},
        {280, "PaperType", true, {W(0)}, {}},
        {290, "Multibin", false, {W(0), D(2)}, {W(0), D(2)}},
        {300, "ShiftPrint", true, {W(0)}, {}},
        {310, "Staple", false, {W(0), W(2)}, {W(0), W(2)}},
    };
    return layouts;
}

// Matches either the decimal code text or the name case-insensitively, so "30", "PaperSize" and
// "papersize" all find the same entry.
const Layout* FindLayout(const std::string& item)
{
    for (const Layout& l : Layouts())
        if (std::to_string(l.code) == item || lstrcmpiA(l.name, item.c_str()) == 0)
            return &l;
    return nullptr;
}

const char* Meaning(int rc)
{
    switch (rc) {
    case NVDD_OK: return "done";
    case NVDD_NO_ITEM: return "no such item";
    case NVDD_BAD_ARG: return "bad argument or value";
    case NVDD_NOT_OFFERED: return "not offered by the model or printer";
    case NVDD_NO_MODEL: return "no model record";
    case NVDD_NO_PRINTER: return "the printer could not be opened again";
    case NVDD_NO_PROPERTY: return "a printer, resource or module could not be used";
    default: return "unknown result";
    }
}

// Always yields at least one part: "" gives one empty part, and "1,,2" gives three with an empty
// middle one.
std::vector<std::string> Split(const std::string& s)
{
    std::vector<std::string> out;
    size_t start = 0;
    for (;;) {
        const size_t comma = s.find(',', start);
        out.push_back(s.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos)
            return out;
        start = comma + 1;
    }
}

// Base 0 accepts decimal, 0x hex and leading-zero octal, so "010" reads as 8. Empty text or any
// trailing character fails.
bool Number(const std::string& s, long* out)
{
    char* end = nullptr;
    const long v = std::strtol(s.c_str(), &end, 0);
    if (s.empty() || *end)
        return false;
    *out = v;
    return true;
}

// Preset fields are not printed. Words print signed and 32-bit values unsigned; texts stop at
// their first null or at the field size.
void PrintFields(const BYTE* rec, const std::vector<Field>& fields)
{
    bool first = true;
    for (const Field& f : fields) {
        if (f.preset != kNone)
            continue;
        std::printf("%s", first ? "" : ",");
        first = false;
        if (f.type == 'w') {
            SHORT v;
            std::memcpy(&v, rec + f.offset, 2);
            std::printf("%d", v);
        } else if (f.type == 'd') {
            DWORD v;
            std::memcpy(&v, rec + f.offset, 4);
            std::printf("%lu", (unsigned long)v);
        } else {
            std::printf("%.*s", f.size, (const char*)rec + f.offset);
        }
    }
    std::printf("\n");
}

// Fills a record from the user's values; an error text, or "" when done.
std::string FillFields(BYTE* rec, const std::vector<Field>& fields, const std::string& value)
{
    std::vector<std::string> parts = Split(value);
    size_t k = 0;
    for (const Field& f : fields) {
        // Presets are written before any user value is checked, so the record carries them even
        // when filling stops with an error.
        if (f.preset != kNone) {
            const DWORD v = DWORD(f.preset);
            std::memcpy(rec + f.offset, &v, 4);
            continue;
        }
        if (k >= parts.size())
            return "too few values (" + std::to_string(k) + ")";
        const std::string& p = parts[k++];
        if (f.type == 's') {
            // The text is copied with its null, so it may be at most size - 1 bytes.
            if (p.size() >= size_t(f.size))
                return "text '" + p + "' longer than its field";
            std::memcpy(rec + f.offset, p.c_str(), p.size() + 1);
            continue;
        }
        long v = 0;
        if (!Number(p, &v))
            return "'" + p + "' is not a number";
        // Values are cut to the field's width without a range check, e.g. 70000 in a word field
        // stores 4464.
        if (f.type == 'w') {
            const WORD w = WORD(v);
            std::memcpy(rec + f.offset, &w, 2);
        } else {
            const DWORD d = DWORD(v);
            std::memcpy(rec + f.offset, &d, 4);
        }
    }
    // Every part must be used; "1,2,3" for a two-field record fails here.
    return k == parts.size() ? "" : "too many values";
}

}  // namespace

int PrinterDeviceDataCommand(const std::vector<std::string>& args)
{
    // Arguments are NAME, then get ITEM or set ITEM VALUE; any other count or verb is usage,
    // status 2.
    const bool set = args.size() == 4 && args[1] == "set";
    if (!(args.size() == 3 && args[1] == "get") && !set) {
        std::fprintf(stderr, "usage: delvo printer dd NAME get ITEM | set ITEM VALUE[,VALUE...]\n");
        return 2;
    }
    const std::string& printer = args[0];
    const Layout* item = FindLayout(args[2]);
    long code = 0;
    // An item not in the table is accepted as a bare code number. It has no layout, so get shows
    // only the result and set sends the value as a plain number.
    if (!item && !Number(args[2], &code)) {
        std::fprintf(stderr, "delvo printer dd: no item '%s'\n", args[2].c_str());
        return 2;
    }
    HANDLE h = nullptr;
    // The name is later copied into the block with its null, so longer names are refused before
    // the printer is opened.
    if (printer.size() >= NVDD_PRINTER_NAME_MAX || !OpenPrinterA((LPSTR)printer.c_str(), &h, nullptr)) {
        std::fprintf(stderr, "delvo printer dd: no printer named '%s'\n", printer.c_str());
        return 1;
    }
    DWORD version = 0;
    HMODULE ui = DelvoLoadUiLibrary(h, &version);
    const bool w2k = version == 3;
    DocPropsProc docProps = ui ? (DocPropsProc)(void*)GetProcAddress(ui, "DrvDocumentProperties") : nullptr;
    GetProc get = ui ? (GetProc)(void*)GetProcAddress(ui, "NVDD_GetData") : nullptr;
    SetProc put = ui ? (SetProc)(void*)GetProcAddress(ui, "NVDD_SetData") : nullptr;
    int rc = 0;
    std::vector<BYTE> dm;
    if (!docProps || !get || !put) {
        std::fprintf(stderr, "delvo printer dd: the printer's user-interface library offers no device-data interface\n");
        rc = 1;
    } else {
        // Called first with no buffers to learn the devmode size, then with DM_OUT_BUFFER to fill
        // the printer's default devmode.
        const LONG size = docProps(nullptr, h, nullptr, nullptr, nullptr, 0);
        dm.resize(size > 0 ? size_t(size) : 0);
        if (dm.empty() || docProps(nullptr, h, nullptr, (DEVMODEW*)dm.data(), nullptr, DM_OUT_BUFFER) != IDOK) {
            std::fprintf(stderr, "delvo printer dd: the driver gave no devmode for '%s'\n", printer.c_str());
            rc = 1;
        }
    }
    if (rc) {
        if (ui)
            FreeLibrary(ui);
        ClosePrinter(h);
        return rc;
    }
    // The caller's block: the driver text, the printer name and the devmode
    // (the later generation's in its two parts) after the block's own fields.
    const WORD dmAt = 1024;
    const size_t publicSize = ((DEVMODEW*)dm.data())->dmSize;
    // The devmode is copied at offset 1024; the 16 bytes after it are spare.
    std::vector<BYTE> block(dmAt + dm.size() + 16, 0);
    std::memcpy(&block[NVDD_BLOCK_DEVMODE_OFFSET], &dmAt, 2);
    if (w2k) {
        // The later generation's private part starts right after the public fields, dmSize bytes
        // past the devmode.
        const WORD privAt = WORD(dmAt + publicSize);
        std::memcpy(&block[NVDD_BLOCK_PRIVATE_OFFSET], &privAt, 2);
    }
    std::strcpy((char*)&block[NVDD_BLOCK_DRIVINFO], "delvo printer dd");
    std::memcpy(&block[NVDD_BLOCK_PRINTER], printer.c_str(), printer.size() + 1);
    DEVMODEW* job = (DEVMODEW*)&block[dmAt];
    std::memcpy(job, dm.data(), dm.size());
    // The older generation's interface reads the resolution as its quality code.
    if (!w2k)
        job->dmPrintQuality = NVPriv(job)->ResolutionCode;
    const WORD itemCode = item ? item->code : WORD(code);
    // Large enough for every layout; the furthest field, StampMark's 260-byte text at 54, ends at
    // byte 314.
    BYTE rec[600] = {};
    if (!set) {
        if (item)
            FillFields(rec, item->get, "");   // the record's fixed words
        rc = get(block.data(), itemCode, rec);
        std::printf("result: %d (%s)\n", rc, Meaning(rc));
        if (rc == NVDD_OK && item)
            PrintFields(rec, item->get);
    } else {
        ULONG_PTR value = 0;
        std::string error;
        long number = 0;
        if (!item || item->plain) {
            if (!Number(args[3], &number))
                error = "'" + args[3] + "' is not a number";
            // On a parse failure value stays 0, but the error keeps it from being sent.
            value = ULONG_PTR(number);
        } else {
            error = FillFields(rec, item->set, args[3]);
            // For record items the value is the record's address, cast to the integer type
            // NVDD_SetData takes.
            value = ULONG_PTR(rec);
        }
        if (!error.empty()) {
            std::fprintf(stderr, "delvo printer dd: %s\n", error.c_str());
            rc = 2;
        } else {
            rc = put(block.data(), itemCode, value);
            std::printf("result: %d (%s)\n", rc, Meaning(rc));
            if (rc == NVDD_OK && item && !item->plain)
                PrintFields(rec, item->set);
            if (rc == NVDD_OK) {
                // The interface changes the devmode inside the block, so the changed copy is taken
                // back from there before it is stored as the printer's default.
                std::memcpy(dm.data(), job, dm.size());
                std::string storeError;
                if (!delvo::spooler::SetDevmode(printer, dm, &storeError)) {
                    std::fprintf(stderr, "delvo printer dd: %s\n", storeError.c_str());
                    rc = 1;
                }
            }
        }
    }
    // ui is non-null here, since every path reaching this line found its exports.
    FreeLibrary(ui);
    ClosePrinter(h);
    // A result of the interface other than "done" is the command's failure.
    return rc == NVDD_OK ? 0 : rc > 0 ? rc : 3;
}
