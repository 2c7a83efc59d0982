/*
 * Picks the profile's language section from its [Language] list, preferring the user's default
 * language, and caches the name until ResetLanguageChoice. ReadLangInt, ReadLangString and
 * CModelProfile read keys from that cached section. SetWindowEntryValue opens a named
 * shared-memory table and writes a value into the entry whose name matches the printer.
 */
#include "language.h"

#include <cstring>
#include <strings.h>
#include <vector>

#include "app.h"
#include "regkey.h"
#include "windows.h"

namespace statmon {

namespace {

// An empty string means no choice has been made yet. When a choice finds nothing, the cache stays
// empty and the next call searches again.
std::string& KeptSection() {
    static std::string kept;
    return kept;
}

struct LanguageEntry {
    std::string section;
    int primary;
    int sub;
};

// A field of hex digits; other characters are skipped, an empty field is 0.
int HexField(const std::string& text) {
    // For example, "0x0409" skips 'x' and gives 0x409 (1033). The mask keeps only the last four
    // digits.
    int v = 0;
    for (char c : text) {
        int d = (c >= '0' && c <= '9') ? c - '0'
              : (c >= 'a' && c <= 'f') ? c - 'a' + 10
              : (c >= 'A' && c <= 'F') ? c - 'A' + 10
                                       : -1;
        if (d >= 0) v = (v << 4 | d) & 0xFFFF;
    }
    return v;
}

bool ReadLanguageList(const char* profile, std::vector<LanguageEntry>* out) {
    DWORD size = 1024;
    std::vector<char> buf;
    DWORD got;
    // GetPrivateProfileSectionA returns size-2 when the buffer is too small, so the buffer grows
    // by 260 until the section fits.
    for (;;) {
        buf.assign(size, '\0');
        got = GetPrivateProfileSectionA("Language", buf.data(), size, profile);
        if (got != size - 2) break;
        size += 260;
    }
    if (got == 0) return false;
    // The buffer holds NUL-separated name=primary,sub lines. Lines without '=' are skipped, and
    // fields past the second comma are ignored.
    for (const char* p = buf.data(); *p && p < buf.data() + got; p += std::strlen(p) + 1) {
        std::string line = p;
        size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        std::string fields = line.substr(eq + 1);
        size_t c1 = fields.find(',');
        std::string primary = fields.substr(0, c1);
        std::string sub;
        if (c1 != std::string::npos) {
            size_t c2 = fields.find(',', c1 + 1);
            sub = fields.substr(c1 + 1, c2 == std::string::npos ? std::string::npos : c2 - c1 - 1);
        }
        out->push_back({line.substr(0, eq), HexField(primary), HexField(sub)});
    }
    return !out->empty();
}

// The order of preference is an exact match, then the first entry with the same primary language,
// then the first English entry, then the first entry. The list must not be empty.
const LanguageEntry& PickFor(const std::vector<LanguageEntry>& list, LANGID id) {
    int primary = PRIMARYLANGID(id), sub = SUBLANGID(id);
    const LanguageEntry* samePrimary = nullptr;
    const LanguageEntry* english = nullptr;
    for (const auto& e : list) {
        if (e.primary == primary && e.sub == sub) return e;
        if (!samePrimary && e.primary == primary) samePrimary = &e;
        if (!english && e.primary == LANG_ENGLISH) english = &e;
    }
    if (samePrimary) return *samePrimary;
    if (english) return *english;
    return list.front();
}

// The section counts as installed when its ResDll, inside the driver's InstallPath (default "."),
// names an existing file that is not a directory.
bool ResourceLibraryInstalled(const std::string& section, const char* profile) {
    if (App().driverKeyPath.empty()) return false;
    CRegistryKey driver(HKEY_LOCAL_MACHINE, App().driverKeyPath);
    if (!driver.IsOpen()) return false;
    std::string folder = driver.QueryString("InstallPath", ".", 256);
    char dll[261] = "";
    GetPrivateProfileStringA(section.c_str(), "ResDll", "", dll, sizeof dll, profile);
    if (!dll[0]) return false;
    std::string file = folder + "\\" + dll;
    DWORD attrs = GetFileAttributesA(file.c_str());
    return attrs != INVALID_FILE_ATTRIBUTES && !(attrs & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace

int ChooseLanguageSection(char* out, int* length, const char* profile) {
    std::string& kept = KeptSection();
    if (kept.empty()) {
        std::vector<LanguageEntry> list;
        if (!profile || !ReadLanguageList(profile, &list)) return -1;
        const LanguageEntry* chosen = &PickFor(list, GetUserDefaultLangID());
        if (!ResourceLibraryInstalled(chosen->section, profile)) {
            // Falls back to LANGID 1033 (US English), and then to the first installed section in
            // list order.
            chosen = &PickFor(list, 1033);
            if (!ResourceLibraryInstalled(chosen->section, profile)) {
                chosen = nullptr;
                for (const auto& e : list)
                    if (ResourceLibraryInstalled(e.section, profile)) {
                        chosen = &e;
                        break;
                    }
            }
        }
        kept = chosen ? chosen->section : std::string();
    }
    int need = int(kept.size()) + 1;
    // -4 reports the size needed, including the NUL. For example, a section named "Japanese" needs
    // 9.
    if (!out || *length < need) {
        *length = need;
        return -4;
    }
    std::memcpy(out, kept.c_str(), size_t(need));
    return 0;
}

void ResetLanguageChoice() { KeptSection().clear(); }

static bool ChosenSection(const char* profile, std::string* section) {
    char name[261];
    int len = sizeof name;
    // An empty chosen section counts as failure.
    if (ChooseLanguageSection(name, &len, profile) < 0 || !name[0]) return false;
    *section = name;
    return true;
}

int ReadLangInt(const char* key, int def, const char* profile) {
    std::string section;
    if (!ChosenSection(profile, &section)) return -1;
    return int(GetPrivateProfileIntA(section.c_str(), key, def, profile));
}

int ReadLangString(const char* key, char* out, int size, const char* profile) {
    std::string section;
    if (size <= 0 || !ChosenSection(profile, &section)) return -1;
    out[0] = '\0';
    GetPrivateProfileStringA(section.c_str(), key, "", out, DWORD(size), profile);
    return out[0] ? 0 : -1;
}

CModelProfile::CModelProfile(const char* model, bool byLanguage) {
    if (!model) return;
    // The profile path is the registry value named by the model. Sections come from the language
    // choice or from the model name itself.
    CRegistryKey key(HKEY_LOCAL_MACHINE, kProfileKey);
    path_ = key.QueryString(model, "", 256);
    if (path_.empty()) return;
    if (byLanguage) {
        available_ = ChosenSection(path_.c_str(), &section_);
    } else {
        section_ = model;
        available_ = true;
    }
}

std::string CModelProfile::GetString(const char* key, const char* def, size_t size) const {
    if (!available_ || size == 0) return def;
    std::vector<char> buf(size, '\0');
    GetPrivateProfileStringA(section_.c_str(), key, def, buf.data(), DWORD(size), path_.c_str());
    return buf.data();
}

template <class Entry>
static int SetInTable(const char* table, const std::string& printer, uint32_t value, int type) {
    HANDLE mapping = OpenFileMappingA(FILE_MAP_ALL_ACCESS, FALSE, table);
    if (!mapping) return -1;
    auto* entries = static_cast<Entry*>(
        MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, sizeof(Entry) * kWindowTableEntries));
    if (!entries) {
        CloseHandle(mapping);
        return -1;
    }
    int result = 1;
    for (int i = 0; i < kWindowTableEntries; ++i) {
        Entry& e = entries[i];
        // A first byte of 0xFF ends the used entries and gives -2. If no entry matches, the result
        // is 1.
        if (static_cast<uint8_t>(e.name[0]) == 0xFF) {
            result = -2;
            break;
        }
        // A name may fill its field without a terminator: compare within it.
        size_t len = strnlen(e.name, sizeof e.name);
        // Names match case-insensitively and only at equal length.
        if (len == 0 || len != printer.size() || strncasecmp(e.name, printer.c_str(), len) != 0) continue;
        if (type == 0)
            e.value0 = value;
        else if (type == 3)
            e.value3 = value;
        else if (type == 1 || type == 2)
            e.value12 = value;
        // An unknown type still reports a match, without writing anything.
        result = 0;
        break;
    }
    UnmapViewOfFile(entries);
    CloseHandle(mapping);
    return result;
}

int SetWindowEntryValue(const char* name, const char* path, uint32_t value, int type) {
    PrinterRef p = ChoosePrinter(name, path);
    std::string printer = p.text ? p.text : "";
    // No entry of either table can hold a longer name.
    if (printer.size() > sizeof(WindowTableLongEntry::name)) return -2;
    // Names longer than 260 characters go to the long table; all others go to the short table.
    if (printer.size() > 260) return SetInTable<WindowTableLongEntry>(kWindowTableLong, printer, value, type);
    return SetInTable<WindowTableEntry>(kWindowTableShort, printer, value, type);
}

}  // namespace statmon
