// The binding of the outside channel library (loaded by name for the length
// of one operation) and the list of channels it offers for a printer.
#pragma once
#include <cstddef>
#include <cstdint>

#include "windows.h"

namespace statmon {

#pragma pack(push, 1)
// Packed 8-byte entry in the layout the library writes into the caller's buffer; CChannelList
// divides the buffer's byte size by this size to count entries.
struct QBChannelEntry {
    int32_t kind;
    uint16_t attributes;
    int16_t number;
};
#pragma pack(pop)
// Guards the layout that the entry count and the field reads depend on.
static_assert(sizeof(QBChannelEntry) == 8 && offsetof(QBChannelEntry, attributes) == 4 &&
              offsetof(QBChannelEntry, number) == 6);

inline constexpr int kKindPlain = 4;
inline constexpr int kKindAlt = 0x10000003;
inline constexpr int kKindDefault = 0x10010002;
inline constexpr int kKindTagged = 0x2000001;
// Bit that ChooseStatusChannel requires in the first entry of a kind before choosing it.
inline constexpr uint16_t kAttrStatus = 0x0004;
inline constexpr uint16_t kAttrSlowPoll = 0x8000;

// Results of the library's calls.
inline constexpr int kQBMoreData = -4;
// CChannelList treats both of these results from the size query as "no list" and sets error state
// 1.
inline constexpr int kQBNoChannels = -3;
inline constexpr int kQBFailed = -16;
// Callers report this as busy rather than as a failure: QueryIdleStatus returns -2 and
// ReadTaggedStatus returns 2.
inline constexpr int kQBBusy = -17;
inline constexpr int kQBOptionNotifyWindow = 4;

// Passed to LoadLibraryA as a bare file name, so the system's library search order decides which
// file is loaded.
inline constexpr char kChannelLibrary[] = "VODAR.DLL";

// Pointer types for the exported entries; the constructor stores GetProcAddress results into
// members of these types.
typedef int (*QBInitializeFn)();
typedef int (*QBReleaseFn)();
typedef int (*QBGetDeviceIDFn)(int byName, const char* printer, char* buffer, int* size);
typedef int (*QBGetAvailableChannelFn)(int byName, const char* printer, QBChannelEntry* buffer, int* size);
typedef int (*QBOpenChannelFn)(int byName, const char* printer, int kind);
typedef int (*QBCloseChannelFn)(int channel);
typedef int (*QBSetOptionFn)(int channel, int option, void* value);
typedef int (*QBReceiveCancelFn)(int channel);
typedef int (*QBGetStatusFn)(int channel, char* buffer, int* size);
typedef int (*QBReceiveFn)(int channel, void* buffer, int* size, int reserved);
typedef int (*QBSendFn)(int channel, const void* data, int length);

// Each instance loads, initializes, releases and frees the library on its own. Copying is deleted
// because two copies would release the same module twice.
class CQBApi {
public:
    CQBApi();
    virtual ~CQBApi();
    CQBApi(const CQBApi&) = delete;
    CQBApi& operator=(const CQBApi&) = delete;

    // Nonzero only when all eleven entries were bound and QBInitialize returned 0. The entry
    // pointers should be called only then.
    int IsReady() const { return ready_; }

    QBInitializeFn QBInitialize = nullptr;
    QBReleaseFn QBRelease = nullptr;
    QBGetDeviceIDFn QBGetDeviceID = nullptr;
    QBGetAvailableChannelFn QBGetAvailableChannel = nullptr;
    QBOpenChannelFn QBOpenChannel = nullptr;
    QBCloseChannelFn QBCloseChannel = nullptr;
    QBSetOptionFn QBSetOption = nullptr;
    QBReceiveCancelFn QBReceiveCancel = nullptr;
    QBGetStatusFn QBGetStatus = nullptr;
    QBReceiveFn QBReceive = nullptr;
    QBSendFn QBSend = nullptr;

private:
    int ready_ = 0;
    HMODULE module_ = nullptr;
    // -1 means QBInitialize was never called; the destructor relies on this to skip QBRelease.
    int initResult_ = -1;
};

class CChannelList {
public:
    // Copies count entries; count below 1 or no memory: error state 1.
    CChannelList(const QBChannelEntry* entries, int count, int requestedKind);
    // Asks the library for the printer's channels.
    CChannelList(const char* printer, int byName, int requestedKind);
    virtual ~CChannelList();
    CChannelList(const CChannelList&) = delete;
    CChannelList& operator=(const CChannelList&) = delete;

    int Error() const { return error_; }
    int Count() const { return count_; }
    const QBChannelEntry* Entries() const { return entries_; }
    // 0 chosen; 1 none qualifies; else the error state.
    int ChooseStatusChannel(int* kind, int16_t* number);

private:
    // Owned calloc buffer, freed in the destructor; null in every error state set before
    // allocation.
    QBChannelEntry* entries_ = nullptr;
    int requestedKind_ = 0;
    // Byte size of the buffer as first requested or copied, excluding the extra zero byte.
    int byteSize_ = 0;
    // 0 usable; 1 no list, no memory or bad input; -1 an unexpected answer to the size query.
    int error_ = 0;
    int count_ = 0;
    // Kind of the last successful choice; not reset when a later choice fails.
    int chosenKind_ = 0;
};

}  // namespace statmon
