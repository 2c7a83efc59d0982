/*
 * Answers, for one printer, whether the product serves it and the five program names. Each call
 * rereads the served-printers text file in the driver directory: FindServed takes the first line
 * whose name matches, and NSM_GetInfo sizes the answer or lays out a record of five pointers,
 * followed in the same buffer by the strings they point to. WriteServedFile writes lines in the
 * format FindServed reads. NSM_GetInfo is the only export in the module table.
 */
#include "sest32.h"

#include <cstring>
#include <fstream>

#include "delvo/platform_config.h"
#include "win/module_table.h"

namespace sest32 {

namespace {

std::string ServedPath() { return delvo::config::DriverDirectory() + "/" + kServedFile; }

// The lengths must match, then bytes are compared with only ASCII A-Z folded, so other bytes must
// be equal.
bool SameName(const std::string& a, const char* b) {
    if (a.size() != std::strlen(b)) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = char(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = char(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

// The line serving the printer; false when none does or the file is missing.
bool FindServed(const char* printer, Served* out) {
    // A missing file fails the first getline, so the search ends with false.
    std::ifstream in(ServedPath());
    std::string line;
    while (std::getline(in, line)) {
        // A trailing carriage return from CRLF files is dropped so it does not stick to the last
        // name.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        const size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        std::string name = line.substr(0, eq);
        // The name is everything before the first '=', with no trimming, so "HP = x" is named "HP
        // " and does not match "HP".
        if (name != "*" && !SameName(name, printer)) continue;
        Served s;
        s.printer = name;
        std::string rest = line.substr(eq + 1);
        size_t start = 0;
        // Fields are split at commas into at most five names; with fewer commas the later names
        // stay empty, and anything after a fifth comma is dropped.
        for (int i = 0; i < 5; ++i) {
            size_t comma = rest.find(',', start);
            s.names[i] = rest.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
            if (comma == std::string::npos) break;
            start = comma + 1;
        }
        *out = s;
        return true;
    }
    return false;
}

}  // namespace

bool WriteServedFile(const std::vector<Served>& served) {
    std::ofstream out(ServedPath(), std::ios::trunc);
    for (const Served& s : served) {
        out << s.printer << '=';
        for (int i = 0; i < 5; ++i) out << (i ? "," : "") << s.names[i];
        out << "\n";
    }
    return bool(out);
}

}  // namespace sest32

extern "C" int NSM_GetInfo(LPCSTR printer, LPCSTR, int level, void* buffer, DWORD bufferSize, DWORD* size) {
    if (!size) return 0;
    sest32::Served s;
    if (!printer || level != 1 || !sest32::FindServed(printer, &s)) {
        *size = 0;
        return 0;
    }
    // The record is 20 bytes plus each name and its terminator; names "a.inf", "m.exe" and three
    // empty ones need 20 + 6 + 6 + 1 + 1 + 1 = 35 bytes.
    DWORD need = sizeof(sest32::NSMInfo);
    for (const std::string& n : s.names) need += DWORD(n.size() + 1);
    if (!buffer) {
        *size = need;
        return 0;
    }
    if (bufferSize < need) {
        *size = need;
        return 0;
    }
    auto* rec = static_cast<sest32::NSMInfo*>(buffer);
    char* text = static_cast<char*>(buffer) + sizeof(sest32::NSMInfo);
    LPCSTR* fields[5] = {&rec->infoFile, &rec->monitor, &rec->preferences, &rec->startDocument, &rec->setup};
    for (int i = 0; i < 5; ++i) {
        // The pointers aim into the caller's buffer, so the record stays valid only while that
        // buffer does.
        std::memcpy(text, s.names[i].c_str(), s.names[i].size() + 1);
        *fields[i] = text;
        text += s.names[i].size() + 1;
    }
    *size = need;
    return 1;
}

namespace {
const DelvoExport kExports[] = {
    {"NSM_GetInfo", 0, DelvoProc(&NSM_GetInfo)},
};
const DelvoModuleTable kTable = {kExports, 1, nullptr, 0, nullptr, 0, nullptr};
}  // namespace

const DelvoModuleTable* NVSest32ModuleTable() { return &kTable; }
