/*
 * Performs single requests over an already open channel. Each request builds its own CQBApi and
 * uses a two-step exchange: a call with no buffer reports kQBMoreData and the size, then a
 * LocalAlloc buffer one byte larger receives the data. The byte count returned is clamped to the
 * reported size. Status replies are decoded into a StatusRecord, and tagged replies are searched
 * for one item.
 */
#include "requests.h"

#include <cstring>

#include "app.h"
#include "option_card.h"
#include "debug_log.h"
#include "printer_info.h"
#include "qbapi.h"
#include "regkey.h"

namespace statmon {

int QueryIdleStatus(int channel, StatusRecord* rec, const char* printer, int pollInterval, int byPath, int spare,
                    const char* model, const char* optionCardText, int trays, int cards) {
    CQBApi api;
    if (!api.IsReady()) return -2;
    int size = 0;
    // A result of 0 means no reply is waiting yet, and the caller tries again later.
    int r = api.QBGetStatus(channel, nullptr, &size);
    if (r == 0) {
        WriteDebugLog("%10.1f  画面から１      あとで取得\n", TickSeconds());
        return 0;
    }
    if (r != kQBMoreData) WriteDebugLog("%10.1f  画面から１      エラー %ld\n", TickSeconds(), long(r));
    if (r == kQBBusy) return -2;
    // Busy has been handled above, so any other negative result except kQBMoreData is a failure.
    if (r < 0 && r != kQBMoreData) return -1;
    if (size <= 0) return -1;
    // One byte more than the reply, so that it ends in a terminator.
    auto* buf = static_cast<char*>(LocalAlloc(LPTR, size_t(size) + 1));
    if (!buf) return 2;
    int got = size;
    r = api.QBGetStatus(channel, buf, &got);
    if (r <= 0) {
        LocalFree(buf);
        return r == 0 ? 0 : -1;
    }
    // For example, size 120 with a returned count of 200 gives 120, so the terminator stays inside
    // the buffer.
    size_t len = size_t(r < size ? r : size);
    buf[len] = '\0';
    WriteDebugLog("%s", kRulerLine);
    WriteDebugLog("%10.1f  画面から２      %.*s", TickSeconds(), int(len), buf);

    // Decoding into a copy keeps *rec unchanged when the reply is not a status, even though the
    // parser may have written some bytes before failing.
    StatusRecord parsed = *rec;
    int bad = ParseFullStatusReply(buf, len, &parsed);
    if (bad) {
        LocalFree(buf);
        return -1;
    }
    *rec = parsed;
    int cros = ReadCros();
    // Printer information is written only for printers given by name, and only when CROS is 1 or
    // 3.
    if (byPath == 0 && (cros == 1 || cros == 3)) WritePrinterInfo(printer, *rec, model, cards);
    LocalFree(buf);
    return 1;
}

int ReadTaggedStatus(int channel, uint8_t* dest, size_t destSize) {
    CQBApi api;
    if (!api.IsReady()) return -2;
    int size = 0;
    int r = api.QBGetStatus(channel, nullptr, &size);
    if (r == 0) return 0;
    if (r == kQBBusy) return 2;
    if (r != kQBMoreData || size <= 0) return -1;
    auto* buf = static_cast<uint8_t*>(LocalAlloc(LPTR, size_t(size) + 1));
    if (!buf) return -2;
    int got = size;
    r = api.QBGetStatus(channel, reinterpret_cast<char*>(buf), &got);
    int result;
    if (r == 0)
        result = 0;
    else if (r == kQBBusy)
        result = 2;
    else if (r == kQBFailed)
        result = -1;
    else if (r < 0)
        result = -2;
    else {
        // The item search result is not checked: a reply without tag 254 still returns 1 and
        // leaves dest as it was.
        ReadTaggedItem(buf, size_t(r < size ? r : size), 254, dest, destSize);
        result = 1;
    }
    LocalFree(buf);
    return result;
}

int SendOptionCardRequest(int channel) {
    CQBApi api;
    if (!api.IsReady()) return -1;
    uint8_t request[sizeof kOptionCardRequestBytes];
    // The request bytes are copied into a writable local before sending.
    std::memcpy(request, kOptionCardRequestBytes, sizeof request);
    if (channel == 0) return -1;
    // Any positive result from QBSend counts as sent.
    return api.QBSend(channel, request, int(sizeof request)) > 0 ? 0 : -1;
}

int ReceiveReply(int channel, void** out, size_t* lenOut) {
    if (channel == 0) return -1;
    *out = nullptr;
    CQBApi api;
    if (!api.IsReady()) return -1;
    int size = 0;
    int r = api.QBReceive(channel, nullptr, &size, 0);
    if (r == 0) return 0;
    if (r != kQBMoreData || size <= 0) return -1;
    auto* buf = static_cast<char*>(LocalAlloc(LPTR, size_t(size) + 1));
    if (!buf) return -1;
    int got = size;
    r = api.QBReceive(channel, buf, &got, 0);
    if (r <= 0) {
        LocalFree(buf);
        return r == 0 ? 0 : -1;
    }
    size_t len = size_t(r < size ? r : size);
    buf[len] = '\0';
    *out = buf;
    if (lenOut) *lenOut = len;
    return 1;
}

}  // namespace statmon
