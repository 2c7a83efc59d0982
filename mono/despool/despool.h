// The despooler (dsplmod): the spool side of the Windows 2000 driver. The
// graphics entry calls its DrvSpl entries at document and page boundaries
// and the KM output module hands it the job's record stream; it keeps the
// job as settings, page and list files in the job's temp folder and replays
// the listed pages through job control on a thread of its own while the
// application still draws.
#pragma once
#include <windows.h>

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "kwl_block.h"
#include "list_file.h"
#include "mono/jobctl/jobctl_abi.h"
#include "page_file.h"
#include "outside/outmod/output_object.h"

struct NVOverlayPageInfo;

namespace spl {

// State flags of a job.
enum : uint32_t {
    kStopped = 0x1, kKeepTemp = 0x2, kCapture = 0x4, kPageOpen = 0x8, kMakesCopies = 0x10, kReverse = 0x20,
    kDirect = 0x100, kFormJob = 0x2000, kIgnore = 0x4000, kStampOn = 0x8000, kStampFirstOnly = 0x10000,
    kFourUpReorder = 0x20000,
};

// Settings that decide whether a settings record changes the job's sheets.
struct SettingsSummary {
    uint32_t outWidth, outLength;
    uint16_t orientation, paperKind, colour, resX, resY, sheetCode;
    bool operator==(const SettingsSummary&) const = default;
};

// A list file of the job, with the size counter the replay thread follows.
struct ListFile {
    HANDLE file = INVALID_HANDLE_VALUE;
    char path[MAX_PATH] = {};
    std::atomic<uint32_t> size{0};  // data bytes after the marker
    bool exists() const { return file != INVALID_HANDLE_VALUE; }
};

// One job, from DrvSplStartDoc to DrvSplClose.
struct DsplJob {
    HANDLE printer = nullptr;
    DWORD jobId = 0;
    std::atomic<uint32_t> state{0};
    std::atomic<uint32_t> copies{1};       // read by the replay thread too
    uint32_t pagesPerSheet = 1;
    uint16_t nupOrder = 0;
    uint32_t listed = 0;       // pages listed under the current settings
    uint32_t blank = 0;        // blank entries added under them
    uint32_t sheetsDone = 0;
    bool anyListed = false;    // a page has been listed in this job
    bool duplex = false;
    bool clueWithoutFile = false;  // capture asked for without a file: reported once
    uint32_t refusedBytes = 0;     // bytes still to come of a refused passthrough
    std::atomic<uint32_t> posterMask{0};   // the tiles of a poster page, 0 outside poster jobs
    std::atomic<uint32_t> sheetsReplayed{0};
    SYSTEMTIME submittedUtc{}, submittedLocal{};
    char regKey[MAX_PATH] = {};
    char tempDir[MAX_PATH] = {};
    PageHeader header{};
    uint16_t formNumber = 0;
    SettingsSummary summary{};
    bool haveSummary = false;
    char dataFile[MAX_PATH] = {};
    uint8_t firstSettings[kSettingsBytes] = {};
    bool haveFirstSettings = false;

    // Job control and the output module (bound for the replay or direct output).
    HMODULE jobctl = nullptr;
    jobctl::PFN_JCStartDoc jcStartDoc = nullptr;
    jobctl::PFN_JCEndDoc jcEndDoc = nullptr, jcAbortDoc = nullptr;
    jobctl::PFN_JCSendPage jcSendPage = nullptr;
    HMODULE outModule = nullptr;
    outmod::PFN_OutCreate outCreate = nullptr;
    outmod::OutputObject* output = nullptr;

    // Files.
    HANDLE pageFile = INVALID_HANDLE_VALUE;
    char pagePath[MAX_PATH] = {};
    char settingsPath[MAX_PATH] = {};   // the settings file in force
    bool settingsPending = false;       // written, and no page listed under it yet
    ListFile list, reverse;
    HANDLE captureFile = INVALID_HANDLE_VALUE;
    // A form-creation job: the form file the form module made, which takes
    // the printer handle's place.
    char formPath[MAX_PATH] = {};
    HANDLE formFile = INVALID_HANDLE_VALUE;

    CRITICAL_SECTION lock{};
    bool lockHeld = false;
    HANDLE thread = nullptr;

    bool stampFlag = false;
    char stampPath[kStampPathBytes] = {};
    char stampCopy[MAX_PATH] = {};      // a remote stamp file's local copy, deleted at close

    KwlParamBlock kwl{};
};

// ---- entry points (dsplmod's exports) ---------------------------------------
HANDLE DrvSplStartDoc(HANDLE printer, DWORD jobId);
BOOL DrvSplWritePrinter(HANDLE job, LPVOID buffer, DWORD size, LPDWORD written);
BOOL DrvSplStartPage(HANDLE job);
BOOL DrvSplEndPage(HANDLE job);
BOOL DrvSplEndDoc(HANDLE job);
BOOL DrvSplAbort(HANDLE job);
BOOL DrvSplClose(HANDLE job);
DWORD DsplNvEnable(DWORD* table);

// ---- shared within the despooler ---------------------------------------------
void Report(DsplJob* job, int code);
// Temp files: a new "DSP" file in the job's temp folder, created anew for
// this job alone, with the marker written when asked. INVALID_HANDLE_VALUE
// after reporting 504.
HANDLE CreateTempFile(DsplJob* job, char* path260, bool withMarker);
BOOL WriteSettingsFile(DsplJob* job, const uint8_t* block);
BOOL AppendList(DsplJob* job, const void* data, DWORD length, bool toList);
BOOL CloseSheet(DsplJob* job);
BOOL CompleteSheet(DsplJob* job);
BOOL OpenPageFile(DsplJob* job);
BOOL ListPage(DsplJob* job);
BOOL FinishList(DsplJob* job);
// FALSE when the list could not be read completely.
BOOL DeleteListedFiles(DsplJob* job, ListFile* list);
void ClearOldTempFiles(DsplJob* job);
void DeleteTemp(DsplJob* job, const char* path);
// Settings fields.
SettingsSummary SummaryOf(const uint8_t* s);

// Form-creation jobs. The form check made with every settings record:
// remembers its form number and, when it asks to create a form, has the
// form module make the form file, which becomes the job's output (its
// copies set to 1 in the record). FALSE after reporting.
BOOL CheckFormJob(DsplJob* job, uint8_t* settings);
// At the abort of a form-creation job: the form module removes the file.
void CancelForm(DsplJob* job);
// The form module's request record for the settings; FALSE when a paper
// block cannot be built (no resource module or model record).
BOOL BuildFormRequest(const uint8_t* settings, NVOverlayPageInfo* request);

// Replay.
BOOL BindReplayModules(DsplJob* job);
void UnbindReplayModules(DsplJob* job);
BOOL LocaliseStampFile(DsplJob* job);
BOOL StartReplayThread(DsplJob* job);
void CallJobLines(DsplJob* job, bool start);
BOOL CreateOutput(DsplJob* job);

}  // namespace spl

