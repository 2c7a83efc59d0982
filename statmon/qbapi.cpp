/*
 * Loads the channel library by file name and binds its eleven exported entries, then describes the
 * channels the library offers for one printer. CQBApi resolves every entry in order, calls
 * QBInitialize only when all of them are found, and undoes both in its destructor. CChannelList
 * either copies a given array or asks the library twice for the printer's channels: once for the
 * size, once to fill a buffer of that size. ChooseStatusChannel then picks one channel from the
 * copy. Each CQBApi is a short-lived object that loads and releases the library for one operation.
 */
#include "qbapi.h"

#include <cstdlib>
#include <cstring>

namespace statmon {

CQBApi::CQBApi() {
    // When the load fails, every pointer stays null and ready_ stays 0, so callers see the failure
    // only through IsReady.
    module_ = LoadLibraryA(kChannelLibrary);
    if (!module_) return;
    struct Slot {
        const char* name;
        FARPROC* target;
    };
    const Slot slots[] = {
        {"QBInitialize", reinterpret_cast<FARPROC*>(&QBInitialize)},
        {"QBRelease", reinterpret_cast<FARPROC*>(&QBRelease)},
        {"QBGetDeviceID", reinterpret_cast<FARPROC*>(&QBGetDeviceID)},
        {"QBGetAvailableChannel", reinterpret_cast<FARPROC*>(&QBGetAvailableChannel)},
        {"QBOpenChannel", reinterpret_cast<FARPROC*>(&QBOpenChannel)},
        {"QBCloseChannel", reinterpret_cast<FARPROC*>(&QBCloseChannel)},
        {"QBSetOption", reinterpret_cast<FARPROC*>(&QBSetOption)},
        {"QBReceiveCancel", reinterpret_cast<FARPROC*>(&QBReceiveCancel)},
        {"QBGetStatus", reinterpret_cast<FARPROC*>(&QBGetStatus)},
        {"QBReceive", reinterpret_cast<FARPROC*>(&QBReceive)},
        {"QBSend", reinterpret_cast<FARPROC*>(&QBSend)},
    };
    // Entries are bound in table order. A missing name returns before initialization, which leaves
    // the earlier pointers set, the later ones null, and initResult_ at -1.
    for (const Slot& s : slots) {
        FARPROC p = GetProcAddress(module_, s.name);
        // A library lacking any entry is not used at all.
        if (!p) return;
        *s.target = p;
    }
    // Only a zero result counts as ready. A positive result leaves ready_ at 0 but still counts as
    // initialized for the destructor.
    initResult_ = QBInitialize();
    ready_ = initResult_ == 0;
}

CQBApi::~CQBApi() {
    // Release runs only when QBInitialize ran and returned a non-negative value, and only when
    // that entry was bound.
    if (initResult_ >= 0 && QBRelease) QBRelease();
    if (module_) FreeLibrary(module_);
}

CChannelList::CChannelList(const QBChannelEntry* entries, int count, int requestedKind)
    : requestedKind_(requestedKind) {
    if (count <= 0 || !entries) {
        error_ = 1;
        return;
    }
    byteSize_ = count * int(sizeof(QBChannelEntry));
    // The extra zeroed byte past the entries is never counted in byteSize_ or count_.
    entries_ = static_cast<QBChannelEntry*>(std::calloc(1, size_t(byteSize_) + 1));
    if (!entries_) {
        error_ = 1;
        return;
    }
    std::memcpy(entries_, entries, size_t(byteSize_));
    count_ = count;
}

CChannelList::CChannelList(const char* printer, int byName, int requestedKind) : requestedKind_(requestedKind) {
    CQBApi api;
    if (!api.IsReady() || !printer || !*printer) {
        error_ = 1;
        return;
    }
    int size = 0;
    // The first call passes no buffer and asks only for the byte size, which comes back in size
    // together with kQBMoreData.
    int r = api.QBGetAvailableChannel(byName, printer, nullptr, &size);
    if (r == kQBNoChannels || r == kQBFailed) {
        error_ = 1;
        return;
    }
    // A non-error result other than kQBMoreData, such as 0, gives error state -1. A kQBMoreData
    // with no positive size gives 1.
    if (r != kQBMoreData || size <= 0) {
        error_ = r == kQBMoreData ? 1 : -1;
        return;
    }
    entries_ = static_cast<QBChannelEntry*>(std::calloc(1, size_t(size) + 1));
    if (!entries_) {
        error_ = 1;
        return;
    }
    byteSize_ = size;
    r = api.QBGetAvailableChannel(byName, printer, entries_, &size);
    // The library's count is trusted only as far as the buffer it filled.
    int fits = byteSize_ / int(sizeof(QBChannelEntry));
    // For example, a 20-byte buffer fits 2 entries; if the library reports 5, count_ becomes 2.
    if (r <= 0 || fits == 0) {
        error_ = 1;
        return;
    }
    count_ = r < fits ? r : fits;
}

CChannelList::~CChannelList() { std::free(entries_); }

int CChannelList::ChooseStatusChannel(int* kind, int16_t* number) {
    if (error_ != 0) return error_;
    // Kinds are tried in this order, so a qualifying plain channel wins over the requested kind.
    // If the requested kind equals one of the fixed kinds, it is simply checked twice.
    const int order[] = {kKindPlain, requestedKind_, kKindAlt, kKindTagged};
    for (int k : order) {
        for (int i = 0; i < count_; ++i) {
            if (entries_[i].kind != k) continue;
            // The first entry of a kind decides for that kind.
            if (entries_[i].attributes & kAttrStatus) {
                chosenKind_ = k;
                if (kind) *kind = k;
                if (number) *number = entries_[i].number;
                return 0;
            }
            // Only the first entry of each kind is looked at. A later entry of the same kind that
            // has the status bit is never chosen.
            break;
        }
    }
    return 1;
}

}  // namespace statmon
