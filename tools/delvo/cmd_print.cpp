// delvo print: a job through the printer's graphics driver to its port (or a
// file), and delvo decode: a printer byte stream as a person reads it.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <windows.h>
#include "command.h"
#include "common/devmode.h"
#include "common/formbase.h"
#include "common/models/model_resources.h"
#include "common/resources.h"
#include "render/gfx.h"
#include "sample.h"
#include "delvo/spooler_admin.h"
#include "render/decode.h"
#include "win/winddi.h"


namespace {

namespace sp = delvo::spooler;

std::u16string Wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }

std::string DefaultPrinter() {
    for (const auto& p : sp::ListPrinters())
        if (p.attributes & PRINTER_ATTRIBUTE_DEFAULT) return p.name;
    return sp::kDefaultPrinter;
}

int PrintUsage() {
    std::fprintf(stderr, "usage: delvo print [--printer NAME] [--pages N] [--out FILE] [--sample yes] [--stamp TEXT]\n");
    return 2;
}

// The printer's working devmode (stored, else the model's default) with a
// text stamp over every page.
bool StampDevmode(const std::u16string& printer, const std::string& text, std::vector<BYTE>* out) {
    NVSetGeneration(kNVGenNT351);
    HMODULE module = DelvoModuleFromTable("nvmodels.dll", NVModelResourceTable());
    HANDLE h = nullptr;
    if (!module || !OpenPrinterW(const_cast<LPWSTR>(printer.c_str()), &h, nullptr)) return false;
    std::vector<BYTE> dm(static_cast<size_t>(NVGen().dmSize) + NVGen().dmDriverExtra);
    auto* pdm = reinterpret_cast<DEVMODEW*>(dm.data());
    bool ok = NVGetRegDevmode(h, pdm) != FALSE;
    if (!ok) {
        const int id = _GetPrinterID(module, h);
        auto* m = id > 0 ? static_cast<NVModelInfo*>(NVGetResource(module, static_cast<WORD>(id), NV_RT_MODELINFO))
                         : nullptr;
        NVFormBase* fb = m ? NVGetFormBase(module, h, m) : nullptr;
        ok = fb && NVGetDefDevmode(module, pdm, m, h, fb, printer.c_str()) > 0;
        if (fb) GlobalFree(fb);
        if (m) GlobalFree(m);
    }
    ClosePrinter(h);
    if (!ok) return false;
    NVPrivate* p = NVPriv(pdm);
    p->StampFlags = 0x0100;
    p->StampMark.Kind = 1;
    std::memset(p->StampMark.Text, 0, sizeof p->StampMark.Text);
    std::memcpy(p->StampMark.Text, text.data(), text.size());
    if (p->StampMark.Size == 0) p->StampMark.Size = 50;
    *out = std::move(dm);
    return true;
}

int Print(const std::vector<std::string>& args) {
    std::string printer, out;
    long pages = 1;
    bool sample = false;
    std::string stamp;
    for (size_t i = 0; i < args.size(); i += 2) {
        if (i + 1 >= args.size()) return PrintUsage();
        if (args[i] == "--printer")
            printer = args[i + 1];
        else if (args[i] == "--pages") {
            char* end = nullptr;
            pages = std::strtol(args[i + 1].c_str(), &end, 10);
            if (!end || *end || pages < 1 || pages > 9999) return PrintUsage();
        } else if (args[i] == "--out")
            out = args[i + 1];
        else if (args[i] == "--sample")
            sample = args[i + 1] == "yes";
        else if (args[i] == "--stamp") {
            stamp = args[i + 1];
            if (stamp.empty() || stamp.size() >= sizeof(NVStampMark::Text)) return PrintUsage();
        } else
            return PrintUsage();
    }
    if (printer.empty()) printer = DefaultPrinter();
    std::u16string device = Wide(printer), output = Wide(out);
    std::vector<BYTE> dm;
    if (!stamp.empty() && !StampDevmode(device, stamp, &dm)) {
        std::fprintf(stderr, "delvo print: no settings of \"%s\" to put the stamp in\n", printer.c_str());
        return 1;
    }
    HDC dc = CreateDCW(nullptr, device.c_str(), nullptr, dm.empty() ? nullptr : reinterpret_cast<DEVMODEW*>(dm.data()));
    if (!dc) {
        std::fprintf(stderr, "delvo print: cannot open \"%s\" through its driver (error %u)\n", printer.c_str(),
                     static_cast<unsigned>(GetLastError()));
        return 1;
    }
    DOCINFOW di{sizeof(DOCINFOW), u"Delvo print test", out.empty() ? nullptr : output.c_str(), nullptr, 0};
    int job = StartDocW(dc, &di);
    bool ok = job > 0;
    for (long p = 0; ok && p < pages; p++) {
        ok = StartPage(dc) > 0;
        if (ok && sample) DelvoDrawSamplePage(dc);
        ok = ok && EndPage(dc) > 0;
    }
    if (job > 0) ok = (ok ? EndDoc(dc) : AbortDoc(dc)) > 0 && ok;
    DeleteDC(dc);
    if (!ok) {
        std::fprintf(stderr, "delvo print: the job to \"%s\" failed (error %u)\n", printer.c_str(),
                     static_cast<unsigned>(GetLastError()));
        return 1;
    }
    std::printf("printed job %d of %ld page%s to \"%s\"%s%s\n", job, pages, pages == 1 ? "" : "s", printer.c_str(),
                out.empty() ? "" : " into ", out.c_str());
    return 0;
}

int Decode(const std::vector<std::string>& args) {
    if (args.size() != 1) {
        std::fprintf(stderr, "usage: delvo decode FILE\n");
        return 2;
    }
    std::ifstream f(args[0], std::ios::binary);
    if (!f) {
        std::fprintf(stderr, "delvo decode: cannot read %s\n", args[0].c_str());
        return 1;
    }
    std::string bytes((std::istreambuf_iterator<char>(f)), {});
    for (const std::string& line : NVDecodeStream(bytes)) std::printf("%s\n", line.c_str());
    return 0;
}

DelvoCommand print("print", "print [--printer NAME] [--pages N] [--out FILE] [--sample yes] [--stamp TEXT]", Print);
DelvoCommand decode("decode", "decode FILE", Decode);

}  // namespace
