// The despooler's temp files on disk: every one begins with the marker;
// a page file begins with the page header, its journal records following
// from byte 368. Job control reads page files, so this layout is shared.
#pragma once
#include <cstddef>
#include <cstdint>

namespace spl {

// The 16 bytes every temp file of the despooler starts with (no NUL).
constexpr char kMarker[] = "NORVAPrintDriver";
constexpr size_t kMarkerBytes = 16;
constexpr size_t kSettingsBytes = 1200;
constexpr size_t kSettingsRecordBytes = 1204;

#pragma pack(push, 1)
// The page header: the first 368 bytes of a page file, written by the
// despooler at DrvSplStartPage; the replay thread rewrites the stamp fields
// of a page before it is replayed, job control reads the stamp, the colour
// word and the settings file's name. The page's journal records follow.
struct PageHeader {
    char marker[16];          // 0: "NORVAPrintDriver"
    uint32_t zero16;          // 16
    uint32_t stampOnPage;     // 20: 1 when the job's stamp is printed on this page
    uint8_t stamp[288];       // 24: settings bytes 800-1087; from its byte 8 (header 32) the stamp file path
    char settingsName[36];    // 312: name and extension of the settings file in force (no folder)
    uint32_t colourSwitch;    // 348: 0; job control reads the colour word at 358 when set, else 352
    uint16_t words[6];        // 352: S+776, S+782, S+784, and the same three again
    uint32_t zero364;         // 364
};
#pragma pack(pop)
static_assert(sizeof(PageHeader) == 368 && offsetof(PageHeader, stampOnPage) == 20 &&
              offsetof(PageHeader, stamp) == 24 && offsetof(PageHeader, settingsName) == 312 &&
              offsetof(PageHeader, colourSwitch) == 348 && offsetof(PageHeader, words) == 352);
constexpr size_t kStampPathOffset = 32;  // in the header: stamp record byte 8
constexpr size_t kStampPathBytes = 260;

}  // namespace spl
