// delvo printer settings NAME --set KEY=VALUE ...: changes the printer's
// default devmode the way the spooler does, through the user-interface
// library's DrvDocumentProperties, and stores the devmode it hands back.
// The NT 3.51 and Windows 2000 libraries show their document sheets and
// each value is set on its control there.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <windows.h>

#include "command.h"
#include "sheets.h"
#include "common/devmode.h"
#include "common/helpers.h"
#include "common/resources.h"
#include "delvo/spooler_admin.h"
#include "mono/ui/common/devmode500.h"
#include "win/spool.h"

int PrinterSettingsCommand(const std::vector<std::string>& args);

namespace {

const char kUsage[] =
    "printer settings NAME [--set KEY=VALUE ...]  keys: paper (name or form id), copies, orientation "
    "(portrait|landscape), source (name or id), duplex (off|long|short; NT 3.51 also left|top|right), collate "
    "(on|off), resolution (dpi); NT 4.0 drivers also mailbox (bins, e.g. 1,3, or none: the user's); Windows 2000 "
    "drivers also output-tray (name or id), paper-type, manual-feed|continuous|offset-stacking (on|off); NT 3.51 and "
    "Windows 2000 drivers also: custom-size (WxH[mm|in]), zoom (on|off), output-paper, "
    "zoom-ratio (auto|percent), zoom-position (upper-left|center), rotate (on|off), duplex-margin (FRONT[,BACK] mm), "
    "duplex-start (front|back), nup (1|2|4|booklet), nup-frame (on|off), staple (off|on|top-left|top|top-right|"
    "left|right), overlay (off|form name), overlay-mode (print|create), graphics.mode (none|halftone|graylume), "
    "graphics.density (1-5), graphics.printer-halftone|zentrim|toner-save|high-speed (on|off), extended.graphics "
    "(standard|raster), extended.truetype (bitmap|substitute), extended.offset-top|offset-left (mm), "
    "extended.paper-kind, extended.density (1-5), extended.skip-blank|ignore-size (on|off), watermark (a name of "
    "the watermark store, or off; also --watermark NAME|off), watermark.text, watermark.bitmap (FILE), "
    "watermark.angle (-180..180), watermark.location (center|top-left|top-right|bottom-left|bottom-right), "
    "watermark.size|intensity (0..100), watermark.back|first-page-only (on|off); [--yes|--no] answers "
    "the driver's questions";

typedef LONG (*DocPropsProc)(HWND, HANDLE, LPWSTR, DEVMODEW*, DEVMODEW*, DWORD);
typedef DWORD (*DevCapsProc)(HANDLE, LPWSTR, WORD, void*, DEVMODEW*);

constexpr DWORD kInBuffer = 8, kOutBuffer = 2;
constexpr WORD kDcPapers = 2, kDcBins = 6, kDcBinNames = 12, kDcPaperNames = 16;

std::string Lower(std::string s) {
    for (char& c : s)
        c = char(tolower((unsigned char)c));
    return s;
}

std::string Narrow(const WCHAR* w, size_t max) {
    std::string s;
    for (size_t i = 0; i < max && w[i]; ++i)
        s += w[i] < 0x80 ? char(w[i]) : '?';
    return s;
}

bool Number(const std::string& s, long* out) {
    if (s.empty())
        return false;
    char* end = nullptr;
    *out = strtol(s.c_str(), &end, 10);
    return *end == 0;
}

struct Library {
    HMODULE dll = nullptr;
    DocPropsProc docProps = nullptr;
    DevCapsProc devCaps = nullptr;
    bool w2k = false;   // a Windows 2000 driver: its devmode is a Devmode500
    ~Library() {
        if (dll)
            FreeLibrary(dll);
    }
};

// The name the driver's list gives an id (DC_PAPERNAMES or DC_BINNAMES
// beside DC_PAPERS or DC_BINS), else the id as a number.
std::string ListName(const Library& lib, HANDLE h, WORD idsIndex, WORD namesIndex, size_t slot, long id) {
    const DWORD n = lib.devCaps(h, nullptr, idsIndex, nullptr, nullptr);
    if (n != 0xFFFFFFFF && n > 0 && n <= 4096) {
        std::vector<WORD> ids(n);
        std::vector<WCHAR> names(slot * n);
        lib.devCaps(h, nullptr, idsIndex, ids.data(), nullptr);
        lib.devCaps(h, nullptr, namesIndex, names.data(), nullptr);
        for (DWORD i = 0; i < n; ++i)
            if (ids[i] == id)
                return Narrow(&names[slot * i], slot);
    }
    return std::to_string(id);
}

// The paper id of a spooler form named as people name papers ("Letter",
// "legal", "Executive"), which the model's list shows by its own short names
// ("LT 8.5 x 11 in"): the system's forms come first in the spooler's list,
// the n-th of them being paper id n. 0 when no form has the name.
WORD CommonPaperId(HANDLE h, const std::string& value) {
    DWORD needed = 0, count = 0;
    EnumFormsW(h, 1, nullptr, 0, &needed, &count);
    if (!needed)
        return 0;
    std::vector<BYTE> buffer(needed);
    if (!EnumFormsW(h, 1, buffer.data(), needed, &needed, &count))
        return 0;
    const FORM_INFO_1W* forms = (const FORM_INFO_1W*)buffer.data();
    for (DWORD i = 0; i < count && i < 0xFFFF; ++i)
        if (Lower(Narrow(forms[i].pName, 64)) == Lower(value))
            return WORD(i + 1);
    return 0;
}

// Looks a name up in one of the driver's lists: the ids of DC_PAPERS or
// DC_BINS against the names of DC_PAPERNAMES (64 characters each) or
// DC_BINNAMES (24 characters each).
bool ListLookup(const Library& lib, HANDLE h, WORD idsIndex, WORD namesIndex, size_t slot, const std::string& value,
                SHORT* out, std::string* known) {
    const DWORD n = lib.devCaps(h, nullptr, idsIndex, nullptr, nullptr);
    if (n == 0xFFFFFFFF || n == 0 || n > 4096)
        return false;
    std::vector<WORD> ids(n);
    std::vector<WCHAR> names(slot * n);
    lib.devCaps(h, nullptr, idsIndex, ids.data(), nullptr);
    lib.devCaps(h, nullptr, namesIndex, names.data(), nullptr);
    long number = 0;
    const bool numeric = Number(value, &number);
    for (DWORD i = 0; i < n; ++i) {
        const std::string name = Narrow(&names[slot * i], slot);
        // A paper's name may be given without the size that follows it ("A3"
        // for "A3 297 x 420 mm").
        const std::string ln = Lower(name), lv = Lower(value);
        const bool shortName = ln.size() > lv.size() + 1 && ln.compare(0, lv.size(), lv) == 0 &&
                               ln[lv.size()] == ' ' && isdigit((unsigned char)ln[lv.size() + 1]);
        if ((numeric && ids[i] == number) || (!numeric && (ln == lv || shortName))) {
            *out = SHORT(ids[i]);
            return true;
        }
        *known += (known->empty() ? "" : ", ") + name + " (" + std::to_string(ids[i]) + ")";
    }
    return false;
}

// Applies one KEY=VALUE to the devmode; an error message when it cannot.
std::string Apply(const Library& lib, HANDLE h, const NVModelInfo* model, DEVMODEW* dm, const std::string& setting) {
    const size_t eq = setting.find('=');
    if (eq == std::string::npos)
        return "expected KEY=VALUE, got '" + setting + "'";
    const std::string key = Lower(setting.substr(0, eq)), value = setting.substr(eq + 1);
    const std::string v = Lower(value);
    NVPrivate* p = lib.w2k ? nullptr : NVPriv(dm);
    NVPrivate500* p500 = lib.w2k ? &reinterpret_cast<Devmode500*>(dm)->priv : nullptr;
    long n = 0;
    if (key == "copies") {
        if (!Number(value, &n) || n < 1 || n > 32767)
            return "copies must be a number from 1";
        dm->dmCopies = SHORT(n);
        dm->dmFields |= DM_COPIES;
    } else if (key == "orientation") {
        if (v != "portrait" && v != "landscape")
            return "orientation is portrait or landscape";
        dm->dmOrientation = v == "portrait" ? DMORIENT_PORTRAIT : DMORIENT_LANDSCAPE;
        dm->dmFields |= DM_ORIENTATION;
    } else if (key == "paper") {
        std::string known;
        SHORT id = 0;
        if (!ListLookup(lib, h, kDcPapers, kDcPaperNames, 64, value, &id, &known)) {
            const WORD common = CommonPaperId(h, value);
            std::string ignored;
            if (!common || !ListLookup(lib, h, kDcPapers, kDcPaperNames, 64, std::to_string(common), &id, &ignored))
                return "no paper '" + value + "'; the printer offers: " + known;
        }
        dm->dmPaperSize = id;
        dm->dmFields |= DM_PAPERSIZE;
        if (lib.w2k)
            dm->dmFields &= ~DM_FORMNAME;   // the Windows 2000 driver lets a form name decide over the id
    } else if (key == "source") {
        std::string known;
        SHORT id = 0;
        if (!ListLookup(lib, h, kDcBins, kDcBinNames, 24, value, &id, &known))
            return "no paper source '" + value + "'; the printer offers: " + known;
        dm->dmDefaultSource = id;
        dm->dmFields |= DM_DEFAULTSOURCE;
    } else if (key == "duplex") {
        if (v != "none" && v != "off" && v != "long" && v != "short")
            return "duplex is off, long or short";
        dm->dmDuplex = v == "none" || v == "off" ? DMDUP_SIMPLEX : v == "long" ? DMDUP_VERTICAL : DMDUP_HORIZONTAL;
        dm->dmFields |= DM_DUPLEX;
        if (p && (v == "none" || v == "off"))
            p->LayoutFlags &= ~NVLAYOUT_DUPLEX;
        else if (p)
            p->LayoutFlags |= NVLAYOUT_DUPLEX;
    } else if (key == "collate") {
        if (v != "on" && v != "off")
            return "collate is on or off";
        dm->dmCollate = v == "on" ? 1 : 0;
        if (p)
            p->Collate = v == "on" ? 1 : 0;
        dm->dmFields |= DM_COLLATE;
    } else if (key == "resolution" && p500) {
        // The Windows 2000 devmode keeps dots per inch; the driver's
        // correction puts back the model's nearest when it has not this one.
        // The Basic Settings page shows (and keeps) the halftone resolution.
        if (!Number(value, &n) || n < 75 || n > 2400)
            return "resolution is a number of dots per inch";
        p500->pvResolutionX = p500->pvResolutionY = SHORT(n);
        p500->pvHtResolutionX = p500->pvHtResolutionY = WORD(n);
        dm->dmPrintQuality = dm->dmYResolution = SHORT(n);
    } else if (key == "resolution") {
        // The devmode keeps the model's quality code, not dots per inch.
        std::string known;
        const NVResolutionEntry* e = NVModelTable<NVResolutionEntry>(model, model->resolutions);
        for (WORD i = 0; i < model->resolutions.count; ++i) {
            if (e[i].wZentrim)
                continue;
            if (Number(value, &n) && e[i].wDpi == n) {
                dm->dmPrintQuality = e[i].sCode;
                p->ResolutionCode = e[i].sCode;
                return "";
            }
            known += (known.empty() ? "" : ", ") + std::to_string(e[i].wDpi);
        }
        return "no resolution '" + value + "'; the printer offers: " + known;
    } else {
        return "unknown setting '" + key + "'";
    }
    return "";
}

// Collate as the driver keeps it: the NT 3.51 private word; the Windows
// 2000 devmode's public field or, on models whose collate does not follow
// it, the poster word's collate bit.
bool Collated(const Library& lib, const DEVMODEW* dm) {
    if (!lib.w2k)
        return NVPriv(dm)->Collate != 0;
    return dm->dmCollate == 1 || (reinterpret_cast<const Devmode500*>(dm)->priv.pvPosterFlags & NV500_POSTER_COLLATE);
}

// What the Windows 2000 pages set beyond the first line.
std::string LayoutLine500(const Devmode500& d) {
    const NVPrivate500& p = d.priv;
    static const char* const kPositions[] = {"top-left", "top", "top-right", "left", "right"};
    const WORD flags = p.pvLayoutFlags;
    std::string nup = "off";
    if (flags & NV500_LAYOUT_NUP)
        nup = p.pvNupCode == 3 ? "4" : p.pvNupCode == 2 ? "booklet" : "2";
    std::string zoom = "off";
    if (flags & NV500_LAYOUT_FIT)
        zoom = "output paper " + std::to_string(p.pvOutputPaper) + ", " +
               ((flags & NV500_LAYOUT_ZOOM) ? std::to_string(p.pvZoomX) + "%" : std::string("auto"));
    const bool staple = p.pvOutputFlags & NV500_OUT_STAPLE;
    return "  layout: tray " + std::to_string(p.pvOutputBin) + ", nup " + nup + ", zoom " + zoom + ", rotate " +
           ((flags & NV500_LAYOUT_ROTATE) ? "on" : "off") + ", staple " +
           (staple ? (p.pvFinisherMode < 5 ? kPositions[p.pvFinisherMode] : "on") : "off") + ", watermark " +
           ((flags & NV500_LAYOUT_STAMP) ? std::to_string(p.pvStamp.wStampID) : std::string("off")) + ", overlay " +
           (p.pvJobMode == 1 ? "form " + std::to_string(p.pvFormId) : p.pvJobMode == 2 ? std::string("create")
                                                                                     : std::string("off")) +
           ", manual feed " + ((p.pvOutputFlags & NV500_OUT_MANUAL) ? "on" : "off") + ", offset stacking " +
           ((p.pvOutputFlags & NV500_OUT_OFFSET_STACK) ? "on" : "off");
}

}  // namespace

int PrinterSettingsCommand(const std::vector<std::string>& args) {
    if (args.empty()) {
        std::fprintf(stderr, "usage: delvo %s\n", kUsage);
        return 2;
    }
    const std::string printer = args[0];
    std::vector<std::string> sets;
    for (size_t i = 1; i < args.size(); ++i) {
        if (args[i] == "--set" && i + 1 < args.size())
            sets.push_back(args[++i]);
        else if (args[i] == "--yes" || args[i] == "--no")
            DelvoAnswerQuestions(args[i] == "--yes" ? DelvoAnswers::Yes : DelvoAnswers::No);
        else if (args[i].rfind("--set=", 0) == 0)
            sets.push_back(args[i].substr(6));
        else if (args[i] == "--watermark" && i + 1 < args.size())
            sets.push_back("watermark=" + args[++i]);
        else {
            std::fprintf(stderr, "usage: delvo %s\n", kUsage);
            return 2;
        }
    }
    HANDLE h = nullptr;
    if (!OpenPrinterA((LPSTR)printer.c_str(), &h, nullptr)) {
        std::fprintf(stderr, "delvo printer settings: no printer named '%s'\n", printer.c_str());
        return 1;
    }
    Library lib;
    bool nt40 = false;
    DWORD needed = 0;
    std::vector<BYTE> info;
    GetPrinterDriverW(h, nullptr, 2, nullptr, 0, &needed);
    info.resize(needed ? needed : 1);
    if (needed && GetPrinterDriverW(h, nullptr, 2, info.data(), needed, &needed)) {
        lib.dll = LoadLibraryW(((DRIVER_INFO_2W*)info.data())->pConfigFile);
        lib.w2k = ((DRIVER_INFO_2W*)info.data())->cVersion == 3;
        nt40 = ((DRIVER_INFO_2W*)info.data())->cVersion == 2;
    }
    if (lib.dll) {
        lib.docProps = (DocPropsProc)(void*)GetProcAddress(lib.dll, "DrvDocumentProperties");
        lib.devCaps = (DevCapsProc)(void*)GetProcAddress(lib.dll, "DrvDeviceCapabilities");
    }
    if (!lib.docProps || !lib.devCaps) {
        std::fprintf(stderr, "delvo printer settings: the printer's user-interface library cannot be loaded\n");
        ClosePrinter(h);
        return 1;
    }
    const LONG size = lib.docProps(nullptr, h, nullptr, nullptr, nullptr, 0);
    std::vector<BYTE> current(size > 0 ? size_t(size) : 0), out(current.size());
    int rc = 0;
    if (current.empty() || lib.docProps(nullptr, h, nullptr, (DEVMODEW*)current.data(), nullptr, kOutBuffer) != IDOK) {
        std::fprintf(stderr, "delvo printer settings: the driver gave no devmode for '%s'\n", printer.c_str());
        rc = 1;
    }
    DEVMODEW* dm = (DEVMODEW*)current.data();
    // The devmode handed out reports dots per inch where the driver keeps
    // its quality code; the code goes back in.
    if (!rc && !lib.w2k)
        dm->dmPrintQuality = NVPriv(dm)->ResolutionCode;
    NVModelInfo* model = nullptr;
    if (lib.w2k) {
        // The Windows 2000 library keeps its model records in its resource module.
    } else if (LPSTR driver = NVUnicodeToMultibyte(((DRIVER_INFO_2W*)info.data())->pName)) {
        const int id = NVGetPrinterID(lib.dll, driver);
        GlobalFree(driver);
        if (id > 0)
            model = (NVModelInfo*)NVGetResource(lib.dll, WORD(id), NV_RT_MODELINFO);
    }
    if (!rc && !model && !lib.w2k) {
        std::fprintf(stderr, "delvo printer settings: the driver has no model record for '%s'\n", printer.c_str());
        rc = 1;
    }
    // The NT 3.51 library shows its document sheet: every value is set on
    // its control in the sheet's pages or the dialogs they open.
    std::vector<std::pair<std::string, std::string>> onPage;
    long wantedDpi = 0;
    for (const std::string& s : sets) {
        if (rc)
            break;
        const size_t eq = s.find('=');
        const std::string key = eq == std::string::npos ? "" : Lower(s.substr(0, eq));
        if (key == "mailbox" && nt40) {
            // The NT 4.0 driver keeps the user's mailbox bins outside the devmode.
            const std::string error = DelvoSetUserMailbox(printer, s.substr(eq + 1));
            if (!error.empty()) {
                std::fprintf(stderr, "delvo printer settings: %s\n", error.c_str());
                rc = 2;
            }
            continue;
        }
        // Both sheets take every key on its control; the Windows 2000 sheet
        // takes the resolution with the devmode it opens with.
        if (eq != std::string::npos && !(lib.w2k && key == "resolution")) {
            onPage.emplace_back(key, s.substr(eq + 1));
            continue;
        }
        if (key == "resolution" && lib.w2k)
            wantedDpi = std::strtol(s.substr(eq + 1).c_str(), nullptr, 10);
        const std::string error = Apply(lib, h, model, dm, s);
        if (!error.empty()) {
            std::fprintf(stderr, "delvo printer settings: %s\n", error.c_str());
            rc = 2;
        }
    }
    if (!rc && (!lib.w2k || !onPage.empty())) {
        const std::string error = DelvoRunBasicPage((DelvoDocPropsProc)lib.docProps, h, model, dm,
                                                    (DEVMODEW*)out.data(), onPage);
        if (!error.empty()) {
            std::fprintf(stderr, "delvo printer settings: %s\n", error.c_str());
            rc = 2;
        }
    } else if (!rc) {
        if (lib.docProps(nullptr, h, nullptr, (DEVMODEW*)out.data(), dm, kInBuffer | kOutBuffer) != IDOK) {
            std::fprintf(stderr, "delvo printer settings: the driver refused the settings\n");
            rc = 1;
        }
    }
    if (!rc && lib.w2k && wantedDpi &&
        reinterpret_cast<Devmode500*>(out.data())->priv.pvResolutionX != SHORT(wantedDpi)) {
        std::fprintf(stderr, "delvo printer settings: resolution %ld dpi is not offered with these settings\n",
                     wantedDpi);
        rc = 2;
    }
    if (!rc) {
        DEVMODEW* result = (DEVMODEW*)out.data();
        const SHORT dpi = lib.w2k ? reinterpret_cast<Devmode500*>(result)->priv.pvResolutionX : result->dmPrintQuality;
        if (!lib.w2k)
            result->dmPrintQuality = NVPriv(result)->ResolutionCode;   // stored as the driver keeps it
        std::string error;
        if (!delvo::spooler::SetDevmode(printer, out, &error)) {
            std::fprintf(stderr, "delvo printer settings: %s\n", error.c_str());
            rc = 1;
        } else {
            const std::string paper = ListName(lib, h, kDcPapers, kDcPaperNames, 64, result->dmPaperSize);
            const std::string source = ListName(lib, h, kDcBins, kDcBinNames, 24, result->dmDefaultSource);
            std::printf("%s: paper %s, %d cop%s, %s, source %s, duplex %s, collate %s, %d dpi\n", printer.c_str(),
                        paper.c_str(), result->dmCopies, result->dmCopies == 1 ? "y" : "ies",
                        result->dmOrientation == DMORIENT_LANDSCAPE ? "landscape" : "portrait", source.c_str(),
                        result->dmDuplex == DMDUP_VERTICAL ? "long" : result->dmDuplex == DMDUP_HORIZONTAL ? "short"
                                                                                                       : "none",
                        Collated(lib, result) ? "on" : "off", dpi);
            if (lib.w2k)
                std::printf("%s\n", LayoutLine500(*reinterpret_cast<const Devmode500*>(result)).c_str());
        }
    }
    if (model)
        GlobalFree(model);
    ClosePrinter(h);
    return rc;
}
