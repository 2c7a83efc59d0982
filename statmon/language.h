// The model profile (its file named by the registry), the profile section of
// the user's language, and the shared-memory window tables through which
// the outside monitor components learn which window watches which printer.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace statmon {

class CModelProfile {
public:
    // byLanguage: the section is the one chosen for the user's language;
    // otherwise the model name itself.
    CModelProfile(const char* model, bool byLanguage);
    bool IsAvailable() const { return available_; }
    const std::string& Path() const { return path_; }
    const std::string& Section() const { return section_; }
    // At most size - 1 characters; def when unavailable or missing.
    std::string GetString(const char* key, const char* def, size_t size) const;

private:
    std::string path_;
    std::string section_;
    bool available_ = false;
};

// >= 0 chosen (name in out); -3 no memory; -4 out too small (*length set
// to the size needed); -1 no language list.
int ChooseLanguageSection(char* out, int* length, const char* profile);
// Forgets the kept choice (tests).
void ResetLanguageChoice();
int ReadLangInt(const char* key, int def, const char* profile);
int ReadLangString(const char* key, char* out, int size, const char* profile);

#pragma pack(push, 1)
struct WindowTableEntry {
    char name[260];
    uint8_t spare[2];
    uint32_t value12;  // types 1 and 2 (type 1: the monitor window's handle)
    uint32_t value0;
    uint32_t value3;
};
struct WindowTableLongEntry {
    char name[520];
    uint8_t spare[2];
    uint32_t value12;
    uint32_t value0;
    uint32_t value3;
};
#pragma pack(pop)
static_assert(sizeof(WindowTableEntry) == 274 && offsetof(WindowTableEntry, value12) == 262 &&
              offsetof(WindowTableEntry, value0) == 266 && offsetof(WindowTableEntry, value3) == 270);
static_assert(sizeof(WindowTableLongEntry) == 534 && offsetof(WindowTableLongEntry, value12) == 522 &&
              offsetof(WindowTableLongEntry, value0) == 526 && offsetof(WindowTableLongEntry, value3) == 530);

inline constexpr char kWindowTableShort[] = "QtmMapFile_03";
inline constexpr char kWindowTableLong[] = "QtmMapFile2_03";
inline constexpr int kWindowTableEntries = 500;

// 0 set; -2 the printer has no entry; 1 no match nor end in 500 entries;
// -1 the table is missing.
int SetWindowEntryValue(const char* name, const char* path, uint32_t value, int type);

}  // namespace statmon
