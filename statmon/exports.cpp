/*
 * Implements the exported entry points that outside monitor programs call: item enumeration,
 * channel selection, sending and receiving printer data, status polling, starting the monitor
 * window, and copying profile defaults into the registry. Most exports build their own
 * channel-library binding and return 1 when it is not ready. Status polling reads a reply from the
 * channel library or the debug registry key, parses it, stores it for the printer, and decides the
 * sound and popup notification. The only state shared across calls is App().lastStatusCode and the
 * resource and binding pointers, which are published only while a monitor window runs.
 */
#include "exports.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>

#include "app.h"
#include "debug_log.h"
#include "monitor_dlg.h"
#include "notify.h"
#include "profile_ini.h"
#include "regkey.h"
#include "requests.h"
#include "status_class.h"
#include "status_record.h"

namespace statmon {

namespace {

// This is the window runner StartMonitor calls. SetMonitorWindowRunner can replace it, and passing
// null restores the default.
MonitorWindowRunner g_runner = &RunMonitorWindow;
HMODULE g_resources = nullptr;
// This points at StartMonitor's local binding, so it is valid only while the runner is executing.
CQBApi* g_binding = nullptr;

void Decide(const char* name, const char* path, int notifyClass, int* soundPlay, int* popup) {
    int sound = 0, message = 0;
    DecideNotification(name, path, notifyClass, &sound, &message);
    *soundPlay = sound;
    *popup = message;
}

// Logs the output values under the numbered exit point, so the log shows which path produced them.
void LogOut(int n, int* realStatusNo, int* stNum, int* printing, int* soundPlay, int* popup) {
    WriteDebugLog("            OUT%d:RealStatusNo=%d,StNum=%d,bPrinting=%d,pbSoundPlay=%d,pbPopup=%d\r\n", n,
                  *realStatusNo, *stNum, *printing, *soundPlay, *popup);
    WriteDebugLog("            ----------\r\n");
}

// Requires both a ready binding and a loadable resource library. The globals are cleared before
// FreeLibrary, so CurrentResources never hands out a freed module. Returns 0 whatever the runner
// returns.
int StartMonitor(bool popup, const char* name, const char* path, const char* model, const char* profilePath,
                 const char* resourcePath) {
    CQBApi api;
    if (!api.IsReady()) return 1;
    HMODULE resources = resourcePath ? LoadLibraryA(resourcePath) : nullptr;
    if (!resources) return 1;
    g_resources = resources;
    g_binding = &api;
    g_runner(popup, resources, name, path, model, profilePath, 0);
    g_binding = nullptr;
    g_resources = nullptr;
    FreeLibrary(resources);
    return 0;
}

}  // namespace

void SetMonitorWindowRunner(MonitorWindowRunner runner) { g_runner = runner ? runner : &RunMonitorWindow; }
HMODULE CurrentResources() { return g_resources; }
CQBApi* CurrentBinding() { return g_binding; }

}  // namespace statmon

using namespace statmon;

// String 1000 holds the item count. A call with an in-range index loads string 1001+index into
// name (the buffer must hold 260 bytes), sets the class for the first five items, and advances the
// index. For example, with count 3, indexes 0, 1 and 2 return 0, and index 3 resets to 0 and
// returns 1.
extern "C" int PrEnumItem(HMODULE resources, int* index, char* name, int* statusClass) {
    char countText[8] = "";
    LoadStringA(resources, 1000, countText, sizeof countText);
    int count = std::atoi(countText);
    if (*index < 0 || *index >= count) {
        *index = 0;
        return 1;
    }
    name[0] = '\0';
    LoadStringA(resources, UINT(1001 + *index), name, 260);
    static const int classes[] = {2, 11, 14, 7, 13};
    *statusClass = *index < 5 ? classes[*index] : 0;
    ++*index;
    return 0;
}

// A received reply replaces *reply after LocalFree of the previous one, so the caller must start
// with null or a LocalAlloc block. When nothing is received, the pending receive is cancelled.
extern "C" int PrGetPrnData(int, int, int channel, int* state, void** reply) {
    CQBApi api;
    if (!api.IsReady()) return 1;
    if (channel == 0) return -1;
    void* received = nullptr;
    if (ReceiveReply(channel, &received) == 1) {
        if (*reply) LocalFree(*reply);
        *reply = received;
    } else {
        api.QBReceiveCancel(channel);
    }
    *state = 0;
    return 0;
}

// Returns 0 when the status is not available yet, -1 when the channel is busy or memory runs out,
// and 1 once the outputs are filled. Channel 0 reads the reply from the debug registry key instead
// of the channel library.
extern "C" int PrGetStatusB(HMODULE resources, int kind, int channel, int* stNum, int* realStatusNo,
                            int* soundPlay, int* popup, const char* name, const char* path,
                            int enableGetStatusErr, const char* printerId, int* printing) {
    CQBApi api;
    if (!api.IsReady()) return 1;
    *soundPlay = 0;
    *popup = 0;
    *printing = 0;
    *realStatusNo = 0;
    const int errorClass = enableGetStatusErr ? 14 : 11;
    const DWORD failState = enableGetStatusErr ? 4 : 0;

    WriteDebugLog("%10.1f  ---PrGetStatusB()---\r\n", TickSeconds());
    WriteDebugLog("            IN  :hRes=%x, Chan=%x, hChan=%x, PrnName=%s, PrnPath=%s, "
                  "iEnableGetStatusErr=%d, PrnID=%s\r\n",
                  unsigned(reinterpret_cast<uintptr_t>(resources)), unsigned(kind), unsigned(channel),
                  name ? name : "", path ? path : "", enableGetStatusErr, printerId ? printerId : "");

    // Reports the error class, records failState as the communication status, decides the
    // notification, logs under exit number out, and returns 1.
    auto fail = [&](int out) {
        *stNum = errorClass;
        WriteComStatus(name, path, failState);
        Decide(name, path, errorClass, soundPlay, popup);
        LogOut(out, realStatusNo, stNum, printing, soundPlay, popup);
        return 1;
    };

    // The reply text and its length; the buffer holds one more byte, a NUL.
    char* text = nullptr;
    size_t len = 0;
    bool viaLibrary = channel != 0;

    if (kind == kKindTagged) {
        int size = 0;
        // This is a two-call protocol: a null buffer asks for the size. kQBMoreData with a
        // positive size means a reply is waiting, and 0 means there is nothing yet.
        int r = api.QBGetStatus(channel, nullptr, &size);
        if (r == 0) return 0;
        if (r == kQBBusy) return -1;
        if (r != kQBMoreData || size <= 0) {
            *realStatusNo = errorClass;
            return fail(1);
        }
        auto* buf = static_cast<char*>(LocalAlloc(LPTR, size_t(size) + 1));
        if (!buf) return -1;
        int got = size;
        r = api.QBGetStatus(channel, buf, &got);
        if (r <= 0) {
            LocalFree(buf);
            if (r == 0) return 0;
            if (r == kQBBusy) return -1;
            *realStatusNo = errorClass;
            return fail(2);
        }
        // r is the received count, clamped to the allocated size so that the reply stays inside
        // the buffer.
        len = size_t(r < size ? r : size);
        WriteStatus(name, path, buf, DWORD(len));
        WriteComStatus(name, path, 1);
        uint8_t value = 0;
        ReadTaggedItem(reinterpret_cast<uint8_t*>(buf), len, 254, &value, 1);
        LocalFree(buf);
        // A tagged reply carries no status code the monitor can show: it is
        // reported as no status, as the window shows it.
        *stNum = 11;
        Decide(name, path, 11, soundPlay, popup);
        LogOut(5, realStatusNo, stNum, printing, soundPlay, popup);
        return 1;
    }

    // Other kinds report class 11 without touching the registry or the log.
    if (kind != kKindPlain && kind != kKindAlt && kind != kKindDefault) {
        *stNum = 11;
        Decide(name, path, 11, soundPlay, popup);
        return 1;
    }

    if (!viaLibrary) {
        CRegistryKey debug(HKEY_LOCAL_MACHINE, kDebugKey);
        DWORD size = debug.QuerySize("Status");
        // A missing key or an empty Status value reports the error class, but unlike fail it
        // records no communication status.
        if (!debug.IsOpen() || size == 0) {
            *stNum = errorClass;
            Decide(name, path, errorClass, soundPlay, popup);
            return 1;
        }
        DWORD got = 0;
        auto value = debug.QueryBinary("Status", &got);
        if (!value) return -1;
        // Caps the value at 256 bytes; the buffer gets one extra byte for the terminator.
        len = got < 256 ? got : 256;
        text = static_cast<char*>(LocalAlloc(LPTR, len + 1));
        if (!text) return -1;
        std::memcpy(text, value.get(), len);
    } else {
        int size = 0;
        int r = api.QBGetStatus(channel, nullptr, &size);
        if (r == 0) {
            WriteDebugLog("%10.1f  モニタから１    あとで取得\r\n", TickSeconds());
            return 0;
        }
        if (r == kQBBusy) return -1;
        if (r != kQBMoreData) {
            WriteDebugLog("%10.1f  モニタから１    エラー %ld\r\n", TickSeconds(), long(r));
            return fail(1);
        }
        if (size <= 0) return fail(1);
        text = static_cast<char*>(LocalAlloc(LPTR, size_t(size) + 1));
        if (!text) return -1;
        int got = size;
        r = api.QBGetStatus(channel, text, &got);
        if (r == kQBBusy) {
            LocalFree(text);
            return -1;
        }
        if (r < 0) {
            LocalFree(text);
            return fail(2);
        }
        if (r == 0) {
            LocalFree(text);
            return 0;
        }
        len = size_t(r < size ? r : size);
    }
    // Both paths allocate len+1 zeroed bytes, so the terminator always fits.
    text[len] = '\0';
    WriteDebugLog("%s", kRulerLine);
    WriteDebugLog("%10.1f  モニタから２    %.*s", TickSeconds(), int(len), text);

    StatusRecord rec{};
    // Checks the header, then parses only the body after it. Failures are logged as exit 3 or 4.
    if (!HasStatusHeader(text, len)) {
        LocalFree(text);
        return fail(3);
    }
    if (ParseStatusReply(text + kStatusHeaderLen, len - kStatusHeaderLen, &rec) != 0) {
        LocalFree(text);
        return fail(4);
    }
    // The raw reply is stored only after it has parsed.
    WriteStatus(name, path, text, DWORD(len));
    WriteComStatus(name, path, 1);
    LocalFree(text);

    // When FindPrinterKey is nonzero, this exit leaves *stNum as the caller passed it and the
    // other outputs at zero.
    if (FindPrinterKey(name, path, nullptr) != 0) {
        LogOut(5, realStatusNo, stNum, printing, soundPlay, popup);
        return 1;
    }
    int code = rec.statusCode;
    *realStatusNo = code;
    StatusClass cls = StatusCodeToClass(code);
    *stNum = cls.stNum;
    *printing = rec.printState == 0 ? 0 : rec.printState == 1 ? 1 : 2;
    // While printing, a 2xxx code equal to the previous call's code stays silent. For example, two
    // consecutive 2001 replies notify once and then suppress the second.
    if (rec.printState == 1 && code >= 2000 && code <= 2999 && code == App().lastStatusCode) {
        *soundPlay = 0;
        *popup = 0;
        LogOut(5, realStatusNo, stNum, printing, soundPlay, popup);
        return 1;
    }
    // lastStatusCode is shared App state; it is updated for every code that reaches here.
    App().lastStatusCode = code;
    Decide(name, path, cls.notifyClass, soundPlay, popup);
    LogOut(5, realStatusNo, stNum, printing, soundPlay, popup);
    return 1;
}

extern "C" int PrReleaseReg(void) { return 0; }

// Returns 1 only for an empty list or a list error. If no status channel is chosen, the outputs
// are left untouched and 0 is still returned.
extern "C" int PrSelectChan(int, const QBChannelEntry* list, int count, int* kind, int* second, int* third) {
    if (count < 1) return 1;
    CChannelList channels(list, count, kKindDefault);
    if (channels.Error() != 0) return 1;
    int chosen = 0;
    int16_t number = 0;
    if (channels.ChooseStatusChannel(&chosen, &number) == 0) {
        *kind = chosen;
        *second = 0;
        *third = 0;
    }
    return 0;
}

extern "C" int PrSendPrnData(int, int, int channel, int* sent, int) {
    if (channel <= 0) return -1;
    // *sent works as a latch: it is set only after a successful request, so a failed send is
    // retried on the next call.
    if (*sent == 0 && SendOptionCardRequest(channel) == 0) *sent = 1;
    return 0;
}

extern "C" int PrStartQTM_D(const char* printerName, const char* printerPath, const char* model,
                            const char* profilePath, const char* resourcePath) {
    // The D entry starts the window without popup; the S entry below starts it with popup.
    return StartMonitor(false, printerName, printerPath, model, profilePath, resourcePath);
}

extern "C" int PrStartQTM_S(const char* printerName, const char* printerPath, const char* model,
                            const char* profilePath, const char* resourcePath) {
    return StartMonitor(true, printerName, printerPath, model, profilePath, resourcePath);
}

// Copies profile integers into the caller's user key and writes ITEMnnn values under its Notify
// subkey. Returns 1 when the key is unavailable, 3 when Notify cannot be created, 4 when ITEMNUM
// is absent, 5 when fewer items are found than ITEMNUM, and 0 otherwise.
extern "C" int SetRegDefaultValue(const char* profilePath, const char* section, const char* keyPath) {
    CRegistryKey key(HKEY_CURRENT_USER, keyPath ? keyPath : "", false, KEY_ALL_ACCESS);
    if (!keyPath || !key.IsOpen()) return 1;
    // When always is set, a missing profile value is written as 0; otherwise a missing value is
    // not written.
    auto copy = [&](const char* name, bool always) {
        int v = 0;
        bool found = ReadProfileInt(profilePath, section, name, &v) == 0;
        if (found || always) key.SetDword(name, DWORD(found ? v : 0));
    };
    for (const char* name : {"SoundNotifyEnable", "TrayIconEnable", "TrayIconSelected"}) copy(name, true);
    for (const char* name : {"InkNearEndB", "InkNearEndC", "SizeUnitH", "SlipMax", "MaxCaset", "MaxIC",
                             "PaperNearEnd"})
        copy(name, false);

    CRegistryKey notify;
    if (!notify.Create(HKEY_CURRENT_USER, std::string(keyPath) + "\\Notify", KEY_ALL_ACCESS)) return 3;
    int itemCount = 0;
    if (ReadProfileInt(profilePath, section, "ITEMNUM", &itemCount) != 0) return 4;
    int found = 0;
    // Gaps are skipped and the scan stops at index 999. For example, ITEMNUM=2 with ITEM000 and
    // ITEM005 writes values 000 and 005, then stops.
    for (int i = 0; found < itemCount && i < 1000; ++i) {
        char item[16], valueName[16];
        std::snprintf(item, sizeof item, "ITEM%03d", i);
        int v = 0;
        if (ReadProfileInt(profilePath, section, item, &v) != 0) continue;
        std::snprintf(valueName, sizeof valueName, "%03d", i);
        notify.SetDword(valueName, DWORD(v));
        ++found;
    }
    return found == itemCount ? 0 : 5;
}
