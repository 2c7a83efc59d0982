// delvo decode on a temp file of the Windows 2000 despooler (what
// `delvo print --keep-spool` keeps): a settings file's job settings, a page
// file's header and journal records, a list file's sheet groups, each as
// lines a person reads.
#include <cstdio>
#include <cstring>
#include <string>

#include "mono/despool/list_file.h"
#include "mono/despool/page_file.h"

int DelvoListJournal(const std::string& bytes, size_t at, const std::string& dir);

namespace {

uint16_t U16(const std::string& b, size_t at) {
    uint16_t v = 0;
    if (at + 2 <= b.size()) std::memcpy(&v, b.data() + at, 2);
    return v;
}
uint32_t U32(const std::string& b, size_t at) {
    uint32_t v = 0;
    if (at + 4 <= b.size()) std::memcpy(&v, b.data() + at, 4);
    return v;
}
// A NUL-terminated string of at most n bytes at `at`, unprintable bytes as '?'.
std::string Text(const std::string& b, size_t at, size_t n) {
    std::string s;
    for (size_t i = at; i < at + n && i < b.size() && b[i]; ++i)
        s += (static_cast<unsigned char>(b[i]) >= 0x20 && static_cast<unsigned char>(b[i]) < 0x7F) ? b[i] : '?';
    return s;
}

void Settings(const std::string& b) {
    const size_t s = spl::kMarkerBytes;
    std::printf("settings file: job settings of %zu bytes\n", spl::kSettingsBytes);
    std::printf("model          %u\n", U16(b, s + 0));
    std::printf("page           %u x %u dots, sheet %u x %u dots\n", U32(b, s + 4), U32(b, s + 8), U32(b, s + 12),
                U32(b, s + 16));
    std::printf("orientation    %s\n", U16(b, s + 36) == 2 ? "landscape" : "portrait");
    std::printf("paper          %u\n", U16(b, s + 38));
    std::printf("copies         %u%s\n", U16(b, s + 40), U16(b, s + 46) == 1 ? ", collated" : "");
    std::printf("colour         %s\n", U16(b, s + 44) == 2 ? "colour" : "monochrome");
    std::printf("resolution     %u x %u dpi\n", U16(b, s + 652), U16(b, s + 654));
    std::printf("document       %s\n", Text(b, s + 316, 260).c_str());
    std::printf("data file      %s\n", Text(b, s + 56, 260).c_str());
}

int List(const std::string& b) {
    std::printf("list file\n");
    const auto* p = reinterpret_cast<const uint8_t*>(b.data());
    for (size_t at = spl::kMarkerBytes; at < b.size();) {
        spl::ListRecord r;
        const spl::ListRead k = spl::ReadListRecord(p + at, b.size() - at, &r);
        if (k != spl::ListRead::kOk) {
            std::fflush(stdout);
            std::fprintf(stderr, "delvo decode: %s list record at byte %zu\n",
                         k == spl::ListRead::kIncomplete ? "cut-short" : "damaged", at);
            return 2;
        }
        switch (r.op) {
        case spl::kListPage:
            if (r.nameLength) std::printf("page %s\n", std::string(r.name, r.nameLength).c_str());
            else std::printf("blank page\n");
            break;
        case spl::kListSheetEnd: std::printf("end of sheet\n"); break;
        case spl::kListCopies: std::printf("replay %u more time%s\n", r.count, r.count == 1 ? "" : "s"); break;
        case spl::kListEnd: std::printf("end of job\n"); break;
        default: break;
        }
        at += r.length;
    }
    return 0;
}

int Page(const std::string& b, const std::string& dir) {
    spl::PageHeader h;
    std::memcpy(&h, b.data(), sizeof h);
    std::printf("page file: settings file %s\n", Text(b, 312, sizeof h.settingsName).c_str());
    const uint16_t kind = U16(b, 24 + 2);
    if (h.stampOnPage == 1)
        std::printf("stamp          %s %s\n", kind == 1 ? "text" : "bitmap",
                    kind == 1 ? ("\"" + Text(b, 32, 260) + "\"").c_str()
                              : (b[28] & 0x08) ? ("resource " + std::to_string(U16(b, 32))).c_str()
                                               : Text(b, 32, 260).c_str());
    else
        std::printf("stamp          none\n");
    const uint16_t colour = h.colourSwitch ? h.words[3] : h.words[0];
    std::printf("colour word    %u%s\n", colour, colour == 2 ? " (images converted)" : "");
    std::printf("records from byte %zu:\n", sizeof h);
    return DelvoListJournal(b, sizeof h, dir);
}

}  // namespace

// -1 when the bytes are no temp file of the despooler; else the exit code.
int DelvoDecodeSpoolFile(const std::string& bytes, const std::string& dir) {
    if (bytes.size() < spl::kMarkerBytes || std::memcmp(bytes.data(), spl::kMarker, spl::kMarkerBytes) != 0) return -1;
    // A settings file is the marker and one job-settings block, whose size
    // word says 560; a page file has its header's zero word where a list
    // file has its first opcode.
    if (bytes.size() == spl::kMarkerBytes + spl::kSettingsBytes && U16(bytes, spl::kMarkerBytes + 640) == 560) {
        Settings(bytes);
        return 0;
    }
    if (bytes.size() >= sizeof(spl::PageHeader) && U32(bytes, 16) == 0) return Page(bytes, dir);
    return List(bytes);
}
