// delvo print: a job through the printer's graphics driver to its port (or a
// file), and delvo decode: a printer byte stream as a person reads it.
#include <iconv.h>
#include <langinfo.h>
#include <sys/stat.h>
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include <windows.h>
#include "command.h"
#include "common/devmode.h"
#include "common/formbase.h"
#include "common/models/model_resources.h"
#include "common/resources.h"
#include "render/gfx.h"
#include "printer_show.h"
#include "sample.h"
#include "delvo/spooler_admin.h"
#include "render/decode.h"
#include "render/raster_decode.h"
#include "render/stamp_bmp.h"
#include "win/engbitmap.h"
#include "win/winddi.h"
#include "win2000_print.h"


// delvo decode --journal (cmd_journal.cpp).
int DelvoDecodeJournal(const std::vector<std::string>& args);
// delvo decode on a despooler temp file (cmd_spool.cpp): -1 when it is none.
int DelvoDecodeSpoolFile(const std::string& bytes, const std::string& imageDir);

namespace {

namespace sp = delvo::spooler;

// Each byte becomes one UTF-16 unit of the same value, which matches the text for ASCII names.
std::u16string Wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }

// The first printer flagged as default, else the spooler's fixed default name.
std::string DefaultPrinter() {
    for (const auto& p : sp::ListPrinters())
        if (p.attributes & PRINTER_ATTRIBUTE_DEFAULT) return p.name;
    return sp::kDefaultPrinter;
}

// Returns exit code 2, so callers can return its result directly.
int PrintUsage() {
    std::fprintf(stderr, "usage: delvo print [--printer NAME] [--pages N] [--out FILE] [--sample yes] [--stamp TEXT] "
                         "[--stamp-bitmap BMP] [--record-stream FILE] [--keep-spool] [--bitmap-limit BYTES]\n");
    return 2;
}

// The typed text in UTF-8. A terminal sends the bytes of the user's locale;
// the C locale claims ASCII, but what comes beyond it there is UTF-8 in
// practice, so it is read as such.
bool LocaleToUtf8(const std::string& typed, std::string* utf8, std::string* codeset) {
    // Switches LC_CTYPE to the environment's locale only long enough for nl_langinfo, then
    // restores the previous setting so the rest of the program keeps its locale.
    const std::string before = std::setlocale(LC_CTYPE, nullptr);
    std::setlocale(LC_CTYPE, "");
    *codeset = nl_langinfo(CODESET);
    std::setlocale(LC_CTYPE, before.c_str());
    // ANSI_X3.4-1968 is glibc's name for ASCII under the C locale, and it is treated as UTF-8
    // here. The text then passes through unchanged.
    if (*codeset == "UTF-8" || *codeset == "ANSI_X3.4-1968") {
        *codeset = "UTF-8";
        *utf8 = typed;
        return true;
    }
    iconv_t cd = iconv_open("UTF-8", codeset->c_str());
    if (cd == (iconv_t)-1) return false;
    std::string in = typed;
    // UTF-8 needs at most four bytes per character, so four output bytes per input byte plus a
    // little is enough room.
    std::vector<char> out(in.size() * 4 + 4);
    char* src = in.data();
    char* dst = out.data();
    size_t left = in.size(), room = out.size();
    // On a failed conversion, utf8 still receives what was converted before the failure, but the
    // result is false.
    const bool ok = iconv(cd, &src, &left, &dst, &room) != (size_t)-1;
    iconv_close(cd);
    utf8->assign(out.data(), size_t(dst - out.data()));
    return ok;
}

// The stamp's text as the driver prints it: bytes of the system's ANSI code
// page, which the printer's fonts are laid out for. A character the code
// page lacks would print as something else, so it is refused by name.
bool StampText(const std::string& typed, std::string* out, std::string* error) {
    std::string utf8, codeset;
    std::u16string wide;
    // An empty wide string is taken as a failed conversion and reported with the codeset.
    if (LocaleToUtf8(typed, &utf8, &codeset)) wide = DelvoToWide(CP_UTF8, utf8, MB_ERR_INVALID_CHARS);
    if (wide.empty()) {
        *error = "the stamp is not text of the locale's character set (" + codeset + ")";
        return false;
    }
    out->clear();
    const UINT cp = GetACP();
    // Converts one character at a time, a surrogate pair as one, so the error can name the exact
    // character the code page lacks.
    for (size_t i = 0; i < wide.size();) {
        // A high surrogate with another unit after it is taken with that unit as a pair; a high
        // surrogate at the very end is converted alone.
        const bool pair = wide[i] >= 0xD800 && wide[i] < 0xDC00 && i + 1 < wide.size();
        const int units = pair ? 2 : 1;
        char bytes[8];
        BOOL usedDefault = FALSE;
        const int n = WideCharToMultiByte(cp, 0, reinterpret_cast<LPCWSTR>(wide.data() + i), units, bytes,
                                          sizeof bytes, nullptr, &usedDefault);
        // A set usedDefault means the code page substituted its default character.
        if (n <= 0 || usedDefault) {
            // Rebuilds the code point from a pair, e.g. D83D DE00 gives 0x10000 + (0x3D << 10) +
            // 0x200 = 0x1F600.
            const unsigned code = pair ? 0x10000 + ((wide[i] - 0xD800u) << 10) + (wide[i + 1] - 0xDC00u) : wide[i];
            char name[16];
            std::snprintf(name, sizeof name, "U+%04X", code);
            const std::string shown = DelvoFromWide(CP_UTF8, wide.substr(i, size_t(units)));
            *error = "the stamp's character '" + shown + "' (" + name + ") has no place in code page " +
                     std::to_string(cp) + ", which the printer's fonts use";
            return false;
        }
        out->append(bytes, size_t(n));
        i += size_t(units);
    }
    return true;
}

// Where a printed job went: the file or endpoint of its job record.
std::string JobOutput(const std::string& printer, int job) {
    // Finds the job's record by id. An empty result means no record matched or it names no output.
    for (const auto& j : sp::Jobs(printer))
        if (int(j.id) == job) return j.output;
    return "";
}

// Progress on standard error for a person watching a terminal; a program
// reading the output sees none of it.
class Progress {
public:
    // The count is shown only for more than three pages, and only when standard error is a
    // terminal.
    explicit Progress(long pages) : pages_(pages), shown_(pages > 3 && isatty(2)) {}
    void Page(long n) {
        if (shown_) std::fprintf(stderr, "\rpage %ld of %ld", n, pages_);
    }
    // Clears the line before the result is printed.
    void Done() {
        // Overwrites the count with 40 blanks and returns to the line's start; later calls do
        // nothing.
        if (shown_) std::fprintf(stderr, "\r%*s\r", 40, "");
        shown_ = false;
    }
    // Clears the line on every early return as well.
    ~Progress() { Done(); }

private:
    long pages_;
    bool shown_;
};

// The printer's working devmode (stored, else the model's default) with a
// text stamp over every page.
// A text stamp, or with `bitmap` set a bitmap stamp of that file.
// The devmode generation of a printer's driver: NT 4.0 for driver version 2.
const NVGeneration& PrinterGeneration(HANDLE h) {
    // Asks for the size of the level-2 driver info first. If the size is 0 or the fetch fails, NT
    // 3.51 is taken.
    DWORD need = 0;
    GetPrinterDriverW(h, nullptr, 2, nullptr, 0, &need);
    // At least one byte, so data() is usable even when need is 0.
    std::vector<BYTE> info(need ? need : 1);
    if (need && GetPrinterDriverW(h, nullptr, 2, info.data(), need, &need) &&
        reinterpret_cast<const DRIVER_INFO_2W*>(info.data())->cVersion == 2)
        return kNVGenNT40;
    return kNVGenNT351;
}

// Builds the devmode for CreateDC: the printer's stored devmode, or, if that cannot be read, the
// model's default devmode. The stamp is then set in the private part: a bitmap file path when
// bitmap is set, else the text. Returns false when the model library or the printer cannot be
// opened, or when neither devmode is available.
bool StampDevmode(const std::u16string& printer, const std::string& text, const std::string& bitmap,
                  std::vector<BYTE>* out) {
    NVSetGeneration(kNVGenNT351);
    HMODULE module = DelvoModuleFromTable("nvmodels.dll", NVModelResourceTable());
    HANDLE h = nullptr;
    if (!module || !OpenPrinterW(const_cast<LPWSTR>(printer.c_str()), &h, nullptr)) return false;
    // The devmode's sizes come from the generation, so it is set before the buffer is sized.
    NVSetGeneration(PrinterGeneration(h));
    // The buffer holds the public devmode plus the driver's private extra bytes.
    std::vector<BYTE> dm(static_cast<size_t>(NVGen().dmSize) + NVGen().dmDriverExtra);
    auto* pdm = reinterpret_cast<DEVMODEW*>(dm.data());
    bool ok = NVGetRegDevmode(h, pdm) != FALSE;
    if (!ok) {
        const int id = _GetPrinterID(module, h);
        auto* m = id > 0 ? static_cast<NVModelInfo*>(NVGetResource(module, static_cast<WORD>(id), NV_RT_MODELINFO))
                         : nullptr;
        NVFormBase* fb = m ? NVGetFormBase(module, h, m) : nullptr;
        ok = fb && NVGetDefDevmode(module, pdm, m, h, fb, printer.c_str()) > 0;
        // Model info and form base are freed whether or not the default devmode was built.
        if (fb) GlobalFree(fb);
        if (m) GlobalFree(m);
    }
    ClosePrinter(h);
    if (!ok) return false;
    NVPrivate* p = NVPriv(pdm);
    p->StampFlags = 0x0100;
    if (!bitmap.empty()) {
        p->StampMark.Kind = 0;
        std::memset(p->StampBitmapFile, 0, sizeof p->StampBitmapFile);
        // The caller has checked that the path and the text leave room for a terminator. The field
        // is zeroed first, so the copy always ends terminated.
        std::memcpy(p->StampBitmapFile, bitmap.data(), bitmap.size());
    } else {
        p->StampMark.Kind = 1;
        std::memset(p->StampMark.Text, 0, sizeof p->StampMark.Text);
        std::memcpy(p->StampMark.Text, text.data(), text.size());
    }
    // A zero stamp size becomes 50; a nonzero stored size is kept.
    if (p->StampMark.Size == 0) p->StampMark.Size = 50;
    *out = std::move(dm);
    return true;
}

// Options come in name and value pairs. The function opens the job, prints the pages and reports
// where the job went. Exits 2 for usage or a refused combination, 1 for a failure and 0 on
// success.
int Print(const std::vector<std::string>& args) {
    std::string printer, out;
    long pages = 1;
    bool sample = false;
    std::string stamp, stampBitmap, record;
    bool keepSpool = false;
    for (size_t i = 0; i < args.size(); i += 2) {
        if (args[i] == "--keep-spool") {
            keepSpool = true;
            // --keep-spool takes no value, so i steps back one to offset the loop's step of two.
            --i;
            continue;
        }
        if (i + 1 >= args.size()) return PrintUsage();
        if (args[i] == "--printer")
            printer = args[i + 1];
        else if (args[i] == "--pages") {
            char* end = nullptr;
            pages = std::strtol(args[i + 1].c_str(), &end, 10);
            // Only 1 to 9999, with nothing after the number.
            if (!end || *end || pages < 1 || pages > 9999) return PrintUsage();
        } else if (args[i] == "--out")
            out = DelvoAbsolutePath(args[i + 1]);
        else if (args[i] == "--sample")
            sample = args[i + 1] == "yes";
        else if (args[i] == "--stamp") {
            std::string error;
            if (args[i + 1].empty()) return PrintUsage();
            if (!StampText(args[i + 1], &stamp, &error)) {
                std::fprintf(stderr, "delvo print: %s\n", error.c_str());
                return 2;
            }
            // The stamp must leave one byte for the terminator in the devmode's text field.
            if (stamp.size() >= sizeof(NVStampMark::Text)) {
                std::fprintf(stderr, "delvo print: the stamp is longer than %zu bytes\n",
                             sizeof(NVStampMark::Text) - 1);
                return 2;
            }
        } else if (args[i] == "--bitmap-limit") {
            // The engine's bitmaps larger than this fail, as memory would:
            // a bit-image page is then drawn band by band.
            char* end = nullptr;
            const unsigned long limit = std::strtoul(args[i + 1].c_str(), &end, 10);
            // The upper bound matters where unsigned long is 64 bits; it keeps the value within
            // ULONG.
            if (!end || *end || args[i + 1].empty() || limit == 0 || limit > 0xFFFFFFFFul) return PrintUsage();
            DelvoEngSetBitmapLimit(static_cast<ULONG>(limit));
        } else if (args[i] == "--record-stream") {
            record = DelvoAbsolutePath(args[i + 1]);
        } else if (args[i] == "--stamp-bitmap") {
            // Refused here, with the reader's reason, rather than left out
            // of every page of the job.
            stampBitmap = DelvoAbsolutePath(args[i + 1]);
            const std::string why = NVStampCheckBmpFile(stampBitmap.c_str());
            if (!why.empty()) {
                std::fprintf(stderr, "delvo print: the stamp file %s %s\n", stampBitmap.c_str(), why.c_str());
                return 2;
            }
            if (stampBitmap.size() >= sizeof(NVPrivate::StampBitmapFile)) {
                std::fprintf(stderr, "delvo print: the stamp file's path is longer than %zu bytes\n",
                             sizeof(NVPrivate::StampBitmapFile) - 1);
                return 2;
            }
        } else
            return PrintUsage();
    }
    if (!stamp.empty() && !stampBitmap.empty()) {
        std::fprintf(stderr, "delvo print: a job has one stamp: --stamp or --stamp-bitmap\n");
        return 2;
    }
    if (printer.empty()) printer = DefaultPrinter();
    std::u16string device = Wide(printer), output = Wide(out);
    // A Windows 2000 printer is driven by its own driver down to the port;
    // its despooler can capture the spool-side stream instead, or keep its
    // temp files.
    const bool w2k = DelvoIsWin2000Printer(device);
    // Capture and kept spool files need a Windows 2000 printer, stamps need an NT driver, and
    // capture and keep-spool exclude each other.
    const char* refused = nullptr;
    if (!w2k && (!record.empty() || keepSpool))
        refused = "--record-stream and --keep-spool take a Windows 2000 printer";
    else if (w2k && (!stamp.empty() || !stampBitmap.empty()))
        refused = "the stamp options are the NT drivers'";
    else if (!record.empty() && keepSpool)
        refused = "a recorded job is not spooled: --record-stream or --keep-spool";
    if (refused) {
        std::fprintf(stderr, "delvo print: %s\n", refused);
        return 2;
    }
    DelvoWin2000Job w2kJob;
    w2kJob.record = record;
    w2kJob.keepSpool = keepSpool;
    std::string w2kError;
    if (w2k && !DelvoWin2000Begin(device, &w2kJob, &w2kError)) {
        std::fprintf(stderr, "delvo print: %s\n", w2kError.c_str());
        return 1;
    }
    // The switches are put back however the job ends.
    struct W2kEnd {
        DelvoWin2000Job* job;
        bool done = false;
        // Runs DelvoWin2000End only once. A later call answers from whether any reports were
        // gathered, so the explicit call and the destructor never end the job twice.
        bool Finish() {
            if (done) return job->reports.empty();
            done = true;
            return DelvoWin2000End(job);
        }
        // Ends the job on early returns. With no Windows 2000 job, job is null and nothing
        // happens.
        ~W2kEnd() {
            if (job) Finish();
        }
    } w2kEnd{w2k ? &w2kJob : nullptr};
    HANDLE h = nullptr;
    // Damaged settings are only warned about, and only for NT printers. A printer that does not
    // open here is left for CreateDC to report.
    if (!w2k && OpenPrinterW(const_cast<LPWSTR>(device.c_str()), &h, nullptr)) {
        NVSetGeneration(kNVGenNT351);
        WarnDamagedSettings("delvo print", printer, h);
        ClosePrinter(h);
    }
    std::vector<BYTE> dm;
    if ((!stamp.empty() || !stampBitmap.empty()) && !StampDevmode(device, stamp, stampBitmap, &dm)) {
        std::fprintf(stderr, "delvo print: no settings of \"%s\" to put the stamp in\n", printer.c_str());
        return 1;
    }
    // With no stamp, dm is empty and the driver takes the printer's own settings.
    HDC dc = CreateDCW(nullptr, device.c_str(), nullptr, dm.empty() ? nullptr : reinterpret_cast<DEVMODEW*>(dm.data()));
    if (!dc) {
        std::fprintf(stderr, "delvo print: cannot open \"%s\" through its driver (error %u)\n", printer.c_str(),
                     static_cast<unsigned>(GetLastError()));
        return 1;
    }
    // A set lpszOutput sends the job into that file instead of the port.
    DOCINFOW di{sizeof(DOCINFOW), u"Delvo print test", out.empty() ? nullptr : output.c_str(), nullptr, 0};
    int job = StartDocW(dc, &di);
    bool ok = job > 0;
    Progress progress(pages);
    // Stops at the first page that fails; without --sample yes, each page is left blank.
    for (long p = 0; ok && p < pages; p++) {
        progress.Page(p + 1);
        ok = StartPage(dc) > 0;
        if (ok && sample) DelvoDrawSamplePage(dc);
        ok = ok && EndPage(dc) > 0;
    }
    // A failed job is aborted, and ok stays false if either the pages or the ending call failed.
    if (job > 0) ok = (ok ? EndDoc(dc) : AbortDoc(dc)) > 0 && ok;
    progress.Done();
    DeleteDC(dc);
    // The replay ended with the job; what the driver reported on the way
    // comes after it.
    const bool clean = !w2k || w2kEnd.Finish();
    for (const std::string& r : w2kJob.reports) std::fprintf(stderr, "delvo print: %s\n", r.c_str());
    if (!ok) {
        std::fprintf(stderr, "delvo print: the job to \"%s\" failed (error %u)\n", printer.c_str(),
                     static_cast<unsigned>(GetLastError()));
        return 1;
    }
    if (w2k) {
        if (!record.empty()) {
            std::printf("recorded job %d of %ld page%s of \"%s\" into %s\n", job, pages, pages == 1 ? "" : "s",
                        printer.c_str(), record.c_str());
        } else if (clean) {
            // Without --out, the destination comes from the spooler's job record.
            const std::string where = out.empty() ? JobOutput(printer, job) : out;
            std::printf("printed job %d of %ld page%s to \"%s\"%s%s\n", job, pages, pages == 1 ? "" : "s",
                        printer.c_str(), where.empty() ? "" : where[0] == '/' ? " into " : " at ", where.c_str());
        } else {
            std::fprintf(stderr, "delvo print: the job to \"%s\" failed in the driver\n", printer.c_str());
        }
        if (keepSpool) {
            std::printf("kept %zu spool file%s:\n", w2kJob.kept.size(), w2kJob.kept.size() == 1 ? "" : "s");
            for (const std::string& f : w2kJob.kept) std::printf("  %s\n", f.c_str());
        }
        if (!record.empty()) {
            struct stat st;
            // The record file must exist after the job; if it is missing, the despooler wrote
            // nothing.
            if (::stat(record.c_str(), &st) != 0) {
                std::fprintf(stderr, "delvo print: the despooler did not write %s\n", record.c_str());
                return 1;
            }
        }
        // A driver failure still gives exit 1, after the kept files are listed.
        return clean ? 0 : 1;
    }
    const std::string where = out.empty() ? JobOutput(printer, job) : out;
    std::printf("printed job %d of %ld page%s to \"%s\"%s%s\n", job, pages, pages == 1 ? "" : "s", printer.c_str(),
                where.empty() ? "" : where[0] == '/' ? " into " : " at ", where.c_str());
    return 0;
}

// What a person checks after printing: pages, paper, fonts, images, size.
void Summary(const std::string& bytes, const std::vector<std::string>& lines) {
    // Counts from the decoded lines: each FF line is a page, and @KWL lines name paper sizes after
    // " PS=". "GS n tfF" lines name typefaces, and lines ending " db{I" count downloaded
    // characters. Papers and typefaces are kept in sets, so each is listed once, in sorted order.
    size_t pages = 0, glyphs = 0;
    std::set<std::string> papers, faces;
    for (const std::string& line : lines) {
        if (line == "FF") ++pages;
        if (line.compare(0, 4, "@KWL") == 0) {
            const size_t at = line.find(" PS=");  // the job's paper size
            // The paper runs from after " PS=" to the next blank or the line's end, e.g. "@KWL
            // PS=A4 X" gives "A4".
            if (at != std::string::npos) papers.insert(line.substr(at + 4, line.find(' ', at + 4) - at - 4));
        } else if (line.size() > 7 && line.compare(0, 3, "GS ") == 0 &&
                   line.compare(line.size() - 4, 4, " tfF") == 0) {
            // E.g. "GS 12 tfF" gives "12", once the 3-byte prefix and 4-byte suffix are cut.
            faces.insert(line.substr(3, line.size() - 7));  // a printer typeface by number
        } else if (line.size() > 5 && line.compare(line.size() - 5, 5, " db{I") == 0) {
            ++glyphs;  // a downloaded character
        }
    }
    size_t images = 0, imageBytes = 0;
    // Images are counted from the raw bytes, not the lines, with cbData as each one's size.
    for (const NVDECODEDIMAGE& img : NVExpandImages(bytes)) {
        ++images;
        imageBytes += img.cbData;
    }
    std::string paper, fonts;
    for (const std::string& p : papers) paper += (paper.empty() ? "" : ", ") + p;
    for (const std::string& f : faces) fonts += (fonts.empty() ? "typefaces " : ", ") + f;
    if (glyphs) fonts += (fonts.empty() ? "" : "; ") + std::to_string(glyphs) + " downloaded characters";
    std::printf("pages   %zu\npaper   %s\nfonts   %s\nimages  %zu (%zu bytes)\nbytes   %zu\n", pages,
                paper.empty() ? "not named" : paper.c_str(), fonts.empty() ? "none" : fonts.c_str(), images,
                imageBytes, bytes.size());
}

int Decode(const std::vector<std::string>& args) {
    // --journal anywhere hands the whole argument list to the journal decoder.
    for (const std::string& a : args)
        if (a == "--journal") return DelvoDecodeJournal(args);
    std::vector<std::string> files;
    std::string images;
    bool summary = false;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--summary") summary = true;
        else if (args[i] == "--images" && i + 1 < args.size()) images = args[++i];
        else files.push_back(args[i]);
    }
    // Exactly one file, and a non-empty name, are required.
    if (files.size() != 1 || files[0].empty()) {
        std::fprintf(stderr, "usage: delvo decode [--summary] FILE\n");
        return 2;
    }
    const std::string& file = files[0];
    std::string bytes, error;
    if (!DelvoReadFile(file, &bytes, &error)) {
        std::fprintf(stderr, "delvo decode: %s\n", error.c_str());
        return 1;
    }
    // A temp file the Windows 2000 despooler kept.
    if (!summary) {
        // Tried only without --summary. A negative answer means the bytes are not a despooler temp
        // file, and decoding goes on as a printer stream.
        const int spool = DelvoDecodeSpoolFile(bytes, images);
        if (spool >= 0) return spool;
    }
    // Only the journal and despooler paths save pictures, so --images is refused for a printer
    // stream.
    if (!images.empty()) {
        std::fprintf(stderr, "delvo decode: --images takes a journal stream or a despooler's page file\n");
        return 2;
    }
    std::string problem;
    const std::vector<std::string> lines = NVDecodeStream(bytes, &problem);
    // The lines are decoded in full even for the summary, since it counts them.
    if (summary) Summary(bytes, lines);
    else
        for (const std::string& line : lines) std::printf("%s\n", line.c_str());
    // A problem still prints what was decoded before it, then exits 2 as an incomplete job.
    if (!problem.empty()) {
        std::fflush(stdout);
        std::fprintf(stderr, "delvo decode: incomplete job: %s\n", problem.c_str());
        return 2;
    }
    return 0;
}

DelvoCommand print("print", "print [--printer NAME] [--pages N] [--out FILE] [--sample yes] [--stamp TEXT] "
                   "[--stamp-bitmap BMP] [--record-stream FILE] [--keep-spool]   a job through the printer's driver, into its "
                   "port or FILE; for a Windows 2000 printer --record-stream FILE keeps its spool-side stream "
                   "instead of printing, --keep-spool keeps and names the despooler's temp files",
                   Print, true);
DelvoCommand decode("decode", "decode [--summary] FILE   a printer byte stream as commands, or its summary: "
                    "pages, paper, fonts, images, bytes (exit 2 when the job is incomplete); "
                    "decode --journal FILE [--images DIR]   a journal stream's records, its bitmaps and glyphs "
                    "saved as PBM/PGM; decode FILE [--images DIR] on a temp file the Windows 2000 despooler kept "
                    "(delvo print --keep-spool): its settings, page header and records, or sheet list",
                    Decode);

}  // namespace
