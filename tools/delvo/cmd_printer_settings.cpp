// `delvo printer show NAME`, continued: the printer's working devmode and
// device property as the NT drivers see them (stored or model default,
// validated against the model), as readable settings.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <windows.h>

#include "common/devmode.h"
#include "common/formbase.h"
#include "common/helpers.h"
#include "common/models/model_resources.h"
#include "common/property.h"
#include "common/resources.h"
#include "common/validate.h"
#include "command.h"
#include "printer_show.h"
#include "win/spool.h"

namespace {

// Converts through NVUnicodeToMultibyte and copies the result into a std::string. When the
// conversion returns null the text becomes "?"; a non-null buffer is released with GlobalFree once
// it has been copied.
std::string narrow(const WCHAR* text) {
    LPSTR s = NVUnicodeToMultibyte(text);
    std::string r = s ? s : "?";
    if (s)
        GlobalFree(s);
    return r;
}

// Loads the resource string into an 80-WCHAR buffer. When NVLoadString returns zero or less, the
// decimal id is returned instead, so a string id with no text prints as its number.
std::string englishString(HMODULE module, UINT id) {
    WCHAR text[80] = {};
    return NVLoadString(module, id, text, 80, TRUE) > 0 ? narrow(text) : std::to_string(id);
}

// Asks the form base for the form's name in a 33-WCHAR buffer. When the lookup fails the text is
// "form N", for example "form 9".
std::string formName(const NVFormBase* fb, WORD formId) {
    WCHAR name[33] = {};
    return NVGetFormName(formId, fb, name) ? narrow(name) : "form " + std::to_string(formId);
}

// Searches the model's standard sources first, then its optional ones. Entries are stepped with
// NVNextSource rather than indexed, so entries of differing size are walked correctly. The first
// entry whose id matches gives "name (id)"; an id found in neither table gives "source N".
std::string sourceName(HMODULE module, const NVModelInfo* m, WORD id) {
    for (const NVTableRef* ref : {&m->stdSources, &m->optSources}) {
        const NVPaperSourceEntry* e = NVModelTable<NVPaperSourceEntry>(m, *ref);
        for (WORD i = 0; i < ref->count; ++i, e = NVNextSource(e))
            if (e->wSourceID == id)
                return englishString(module, e->wStringID) + " (" + std::to_string(id) + ")";
    }
    return "source " + std::to_string(id);
}

const char* onOff(bool on) { return on ? "on" : "off"; }

// Joins the layout parts with ", ": duplex with binding side and margins (or simplex), then pages
// per sheet, stapling and rotation. Any binding value other than 0 and 1 prints as right.
std::string layoutText(const DEVMODEW* dm, const NVPrivate* p) {
    std::string s;
    if (p->LayoutFlags & NVLAYOUT_DUPLEX) {
        s += std::string("duplex, binding ") + (p->DuplexBinding == 0 ? "left" : p->DuplexBinding == 1 ? "top" : "right");
        // Margins are printed when either margin or the book flag is non-zero. They are tenths of
        // a millimetre cut down by integer division, so 125 and 129 both print 12.
        if (p->BindingMarginX || p->BindingMarginY || p->DuplexBook)
            s += ", margins " + std::to_string(p->BindingMarginX / 10) + "/" + std::to_string(p->BindingMarginY / 10) +
                 " mm" + (p->DuplexBook ? ", from back" : "");
    } else
        s += "simplex";
    if (p->LayoutFlags & NVLAYOUT_NUP) {
        static const char* const kinds[] = {"", "two pages per sheet", "two-page booklet", "four pages per sheet"};
        // NupKind 0 picks the empty first entry. Any value above 3 takes the generic text, so the
        // four-entry array is never indexed past its end.
        s += std::string(", ") + (p->NupKind <= 3 ? kinds[p->NupKind] : "pages per sheet");
        if (p->LayoutFlags & NVLAYOUT_FRAME)
            s += " with frames";
    }
    if (p->LayoutFlags & NVLAYOUT_STAPLE)
        s += ", stapled at position " + std::to_string(p->StaplePosition);
    if (p->UpsideDown)
        s += ", rotated by 180 degrees";
    return s;
}

// The first graphics flag present wins, in the order none, TGX, bit image; with none of them set
// the mode is halftone. The PrintFlags suffixes follow in a fixed order, and the density always
// ends the line.
std::string graphicsText(const NVPrivate* p) {
    std::string s = (p->OptionFlags & NVOPT_GRAPHICS_NONE) ? "none"
                    : (p->OptionFlags & NVOPT_TGX)         ? "TGX"
                    : (p->OptionFlags & NVOPT_BITIMAGE)    ? "bit image"
                                                           : "halftone";
    if (p->PrintFlags & 0x0002)
        s += ", Zentrim";
    if (p->PrintFlags & 0x0004)
        s += ", toner save";
    if (p->PrintFlags & 0x0040)
        s += ", skip blank pages";
    s += ", density " + std::to_string(p->HalftoneDensity);
    return s;
}

// Joins at most max ids with ", ", so a count of 7 with a max of 5 prints five ids. A count of
// zero yields "none".
std::string idList(const WORD* ids, WORD count, WORD max) {
    std::string s;
    for (WORD i = 0; i < count && i < max; ++i)
        s += (i ? ", " : "") + std::to_string(ids[i]);
    return s.empty() ? "none" : s;
}

}  // namespace

void WarnDamagedSettings(const char* command, const std::string& printer, HANDLE h) {
    // A zero mask means no stored record is damaged and nothing is printed.
    const DWORD damaged = NVDamagedStoredRecords(h);
    if (!damaged)
        return;
    std::string what;
    const std::pair<DWORD, const char*> names[] = {{NV_DAMAGED_DEVMODE, "devmode"},
                                                   {NV_DAMAGED_PROPERTY, "device property"},
                                                   {NV_DAMAGED_HALFTONE, "halftone data"},
                                                   {NV_DAMAGED_SUBST, "font substitution table"}};
    // Names are joined in the table's order, not in the order of the mask's bits.
    for (const auto& [bit, name] : names)
        if (damaged & bit)
            what += (what.empty() ? "" : ", ") + std::string(name);
    // damaged & (damaged - 1) clears the lowest set bit, so it is non-zero exactly when two or
    // more bits are set. A mask of 0x3 leaves 0x2 and prints "are"; a mask with one bit leaves 0
    // and prints "is".
    std::fprintf(stderr, "%s: warning: the stored %s of \"%s\" %s damaged; the model's defaults are used\n", command,
                 what.c_str(), printer.c_str(), (damaged & (damaged - 1)) ? "are" : "is");
}

namespace {

// Prints one printer's settings. A version 3 record asks the driver's own library for its devmode
// and prints a one-line summary. Version 2 (NT 4.0) and any other version (NT 3.51) build the
// model's property and devmode with the NV library, validate them, and print the devmode field by
// field, then the installed options.
void showSettings(const delvo::spooler::PrinterRecord& rec) {
    if (rec.files.version == 3) {
        // The Windows 2000 driver's own devmode, as its library hands it out.
        std::u16string wname(rec.name.begin(), rec.name.end());
        // Both handles start null so the cleanup after the branch releases only what was actually
        // acquired.
        HANDLE printer = nullptr;
        HMODULE ui = LoadLibraryA(rec.files.configFile.c_str());
        typedef LONG (*DocProps)(HWND, HANDLE, LPWSTR, DEVMODEW*, DEVMODEW*, DWORD);
        DocProps docProps = ui ? (DocProps)(void*)GetProcAddress(ui, "DrvDocumentProperties") : nullptr;
        std::vector<BYTE> dm(1024, 0);
        // The tests short-circuit in order: no entry point, an unopened printer, a devmode larger
        // than the 1024-byte buffer, or a fill call that does not return IDOK all lead to the
        // unavailable line. The size call passes no buffer at all.
        if (!docProps || !OpenPrinterW((LPWSTR)wname.c_str(), &printer, nullptr) ||
            docProps(nullptr, printer, nullptr, nullptr, nullptr, 0) > LONG(dm.size()) ||
            docProps(nullptr, printer, nullptr, (DEVMODEW*)dm.data(), nullptr, 2) != IDOK) {
            std::printf("settings: not available (the Windows 2000 user-interface library gives none)\n");
        } else {
            const DEVMODEW* d = (const DEVMODEW*)dm.data();
            std::string form;
            // At most 32 characters of the form name are copied, stopping at its terminator, with
            // each non-ASCII character shown as '?'.
            for (int i = 0; i < 32 && d->dmFormName[i]; ++i)
                form += d->dmFormName[i] < 0x80 ? char(d->dmFormName[i]) : '?';
            std::printf("settings: paper %s (form %d), %d cop%s, %s, source %d, duplex %s, collate %s\n",
                        form.c_str(), d->dmPaperSize, d->dmCopies, d->dmCopies == 1 ? "y" : "ies",
                        d->dmOrientation == DMORIENT_LANDSCAPE ? "landscape" : "portrait", d->dmDefaultSource,
                        d->dmDuplex == DMDUP_VERTICAL ? "long" : d->dmDuplex == DMDUP_HORIZONTAL ? "short" : "none",
                        d->dmCollate ? "on" : "off");
        }
        if (printer)
            ClosePrinter(printer);
        if (ui)
            FreeLibrary(ui);
        return;
    }
    // The generation has to be chosen before the module is loaded and before NVGen() supplies the
    // devmode size further down.
    NVSetGeneration(rec.files.version == 2 ? kNVGenNT40 : kNVGenNT351);
    HMODULE module = DelvoModuleFromTable("nvmodels.dll", NVModelResourceTable());
    // A model the module does not know gives an id of zero or less, and m stays null.
    const int id = NVGetPrinterID(module, rec.model.c_str());
    NVModelInfo* m = id > 0 ? (NVModelInfo*)NVGetResource(module, (WORD)id, NV_RT_MODELINFO) : nullptr;
    std::u16string wname(rec.name.begin(), rec.name.end());
    HANDLE printer = nullptr;
    // If the printer cannot be opened, the already loaded model info is freed before returning;
    // with no model there is nothing to free.
    if (!m || !OpenPrinterW((LPWSTR)wname.c_str(), &printer, nullptr)) {
        std::printf("settings: not available (%s)\n", m ? "printer cannot be opened" : "unknown model");
        if (m)
            GlobalFree(m);
        return;
    }
    // The warning goes to stderr before the settings, so the defaults printed below are marked as
    // replacing damaged records.
    WarnDamagedSettings("delvo printer show", rec.name, printer);
    NVFormBase* fb = NVGetFormBase(module, printer, m);
    NVDeviceProperty prop = {};
    // A stored property is checked against the model. When none is stored, the model's default
    // property is built, and storedProp records which one is printed in the options header.
    const bool storedProp = NVGetPrinterData(printer, &prop);
    if (storedProp)
        NVValidateProperty(module, m, &prop, printer, fb);
    else
        NVGetDefProperty(module, &prop, m, fb);

    // The buffer holds the generation's public devmode size plus its driver extra. It is allocated
    // zero-filled (GPTR) before either the stored or the default devmode is read into it.
    const DWORD total = (DWORD)NVGen().dmSize + NVGen().dmDriverExtra;
    DEVMODEW* dm = (DEVMODEW*)GlobalAlloc(GPTR, total);
    // The stored devmode is tried first. When there is none, the default is built in the next
    // condition; if that also fails, or the allocation failed, the no-devmode line is printed.
    const bool storedDm = dm && NVGetRegDevmode(printer, dm);
    if (dm && (storedDm || NVGetDefDevmode(module, dm, m, printer, fb, nullptr))) {
        // Whichever source the devmode came from, it is adjusted and validated against the model
        // and the property before anything is printed.
        NVCheckUserDefinePaperSize(fb, dm);
        NVValidateDevMode(module, m, dm, &prop, printer, fb, nullptr);
        const NVPrivate* p = NVPriv(dm);
        std::printf("settings (%s driver, %s devmode of %lu bytes):\n", rec.files.version == 2 ? "NT 4.0" : "NT 3.51",
                    storedDm ? "stored" : "default", (unsigned long)total);
        // Paper dimensions are tenths of a millimetre, split into whole and tenth, so 2970 prints
        // as 297.0.
        std::printf("  paper:        %s (form %d), %d.%d x %d.%d mm\n", formName(fb, (WORD)dm->dmPaperSize).c_str(),
                    dm->dmPaperSize, dm->dmPaperWidth / 10, dm->dmPaperWidth % 10, dm->dmPaperLength / 10,
                    dm->dmPaperLength % 10);
        std::printf("  orientation:  %s\n", dm->dmOrientation == DMORIENT_LANDSCAPE ? "landscape" : "portrait");
        std::printf("  copies:       %d, collate %s\n", dm->dmCopies, onOff(p->Collate == 1));
        // The dpi comes from the model's mapping of the quality code; the raw code is printed
        // beside it.
        std::printf("  resolution:   %u dpi (code %d)\n", NVGetResDPI(m, dm->dmPrintQuality), dm->dmPrintQuality);
        std::printf("  source:       %s\n", sourceName(module, m, (WORD)dm->dmDefaultSource).c_str());
        std::printf("  scale:        %d%%\n", dm->dmScale);
        if (p->OptionFlags & NVOPT_ZOOMPAPER)
            std::printf("  zoom:         onto %s, %lu%%%s%s\n", formName(fb, p->ZoomPaper).c_str(),
                        (unsigned long)p->ZoomPercent, (p->ZoomFlags & 0x0008) ? " typed" : "",
                        p->ZoomCentre ? ", centred" : "");
        else
            std::printf("  zoom:         off\n");
        std::printf("  layout:       %s\n", layoutText(dm, p).c_str());
        std::printf("  graphics:     %s\n", graphicsText(p).c_str());
        std::printf("  output tray:  %u\n", p->OutputTray);
        // Offsets are signed tenths of a millimetre. The sign is printed on its own and the
        // magnitude is split, so -15 prints as "-1.5" rather than the "-1.-5" a split of the
        // signed value would give.
        std::printf("  extended:     %s, TrueType %s, offsets top %s%d.%d left %s%d.%d mm, paper kind %u, "
                    "print density %u%s\n",
                    (p->OptionFlags & NVOPT_BITIMAGE) ? "raster" : "standard",
                    p->FontSubs == 0 ? "as bitmap" : "substituted", p->OffsetTop < 0 ? "-" : "",
                    std::abs(p->OffsetTop) / 10, std::abs(p->OffsetTop) % 10, p->OffsetLeft < 0 ? "-" : "",
                    std::abs(p->OffsetLeft) / 10, std::abs(p->OffsetLeft) % 10, p->MediaType, p->PrintDensity,
                    (p->PrintFlags & 0x0001) ? ", paper size ignored" : "");
        // A bitmap stamp prints the file its path names; the record's text
        // is then what the user typed last for a text stamp, not printed.
        if ((p->StampFlags & 0x0100) && p->StampMark.Kind == 0)
            std::printf("  watermark:    bitmap %s\n",
                        DelvoPrintable(std::string(p->StampBitmapFile, strnlen(p->StampBitmapFile,
                                                                               sizeof p->StampBitmapFile)))
                            .c_str());
        else if (p->StampFlags & 0x0100)
            std::printf("  watermark:    \"%s\"\n",
                        DelvoPrintable(DelvoAnsiToUtf8(std::string(
                                           p->StampMark.Text, strnlen(p->StampMark.Text, sizeof p->StampMark.Text))),
                                       true)
                            .c_str());
        else
            std::printf("  watermark:    off\n");
        if (p->OverlayOn)
            std::printf("  form overlay: form %ld\n", (long)p->OverlayForm);
        else
            std::printf("  form overlay: off\n");
    } else {
        std::printf("settings: no devmode (the model's default could not be built)\n");
    }
    // The devmode is released here because the options section below reads only prop.
    if (dm)
        GlobalFree(dm);

    std::printf("installed options (%s device property, version %u):\n", storedProp ? "stored" : "default",
                prop.Version);
    std::printf("  memory:           %lu KB\n", (unsigned long)prop.Memory);
    std::printf("  duplex unit:      %s\n", (prop.OptionBits & NVPROP_DUPLEX_UNIT) ? "installed" : "none");
    std::printf("  hard disk:        %s\n", (prop.Flags & NVPROP_FLAG_HARDDISK) ? "installed" : "none");
    std::string opt;
    // At most five optional sources are listed, even when the count is higher.
    for (WORD i = 0; i < prop.OptSourceCount && i < 5; ++i)
        opt += (i ? ", " : "") + sourceName(module, m, prop.OptSources[i]);
    std::printf("  optional sources: %s\n", opt.empty() ? "none" : opt.c_str());
    std::printf("  font cards:       %s\n", idList(prop.FontCards, prop.FontCardCount, 5).c_str());
    std::printf("  output options:   %s\n", idList(prop.OutputOptions, prop.OutputOptionCount, 10).c_str());
    std::printf("  output trays:     %s\n", idList(prop.OutputTrays, prop.OutputTrayCount, 10).c_str());
    std::printf("  papers by source:%s\n", prop.SourceRowCount ? "" : " none");
    // Up to ten source rows are listed. Each form name is copied into a zeroed 33-WCHAR buffer
    // before it is narrowed.
    for (WORD i = 0; i < prop.SourceRowCount && i < 10; ++i) {
        const NVSourceRow& r = prop.SourceRows[i];
        WCHAR name[33] = {};
        NVMemcpy(name, r.FormName, sizeof r.FormName);
        std::printf("    %s: %s\n", sourceName(module, m, r.SourceId).c_str(), narrow(name).c_str());
    }
    // m and the printer are both valid here, because every failure to get them returned early.
    if (fb)
        GlobalFree(fb);
    GlobalFree(m);
    ClosePrinter(printer);
}

// Registers showSettings with the printer show command under the value 20.
PrinterShowExtension ext(20, showSettings);

}  // namespace
