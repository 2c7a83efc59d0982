// The halftone dialog stand-in (see htui.h).
#include "htui.h"
#include <cstring>
#include <deque>
#include <mutex>
#include <vector>

namespace {

// One scripted reply; value is written back only when hasValue is set.
struct Answer {
    LONG result;
    bool hasValue;
    COLORADJUSTMENT value;
};

// One mutex guards both scripts and both call logs, so each call's recording and answering happen
// together.
std::mutex g_mutex;
std::deque<Answer> g_script;
std::vector<HTUICallRecord> g_calls;
struct DeviceAnswer {
    LONG result;
    bool hasValue;
    BYTE value[132];
};
std::deque<DeviceAnswer> g_deviceScript;
std::vector<HTUIDeviceCallRecord> g_deviceCalls;

}  // namespace

// A null newValue queues a result without any colour adjustment to write back.
void HTUIScriptAnswer(LONG result, const COLORADJUSTMENT* newValue) {
    std::lock_guard l(g_mutex);
    Answer a = {result, newValue != nullptr, {}};
    if (newValue)
        a.value = *newValue;
    g_script.push_back(a);
}

DWORD HTUICallCount() {
    std::lock_guard l(g_mutex);
    return DWORD(g_calls.size());
}

// Copies the record at index; an index past the log or a null out answers FALSE.
BOOL HTUIGetCall(DWORD index, HTUICallRecord* out) {
    std::lock_guard l(g_mutex);
    if (index >= g_calls.size() || !out)
        return FALSE;
    *out = g_calls[index];
    return TRUE;
}

void HTUIReset() {
    std::lock_guard l(g_mutex);
    g_script.clear();
    g_calls.clear();
    g_deviceScript.clear();
    g_deviceCalls.clear();
}

extern "C" LONG HTUI_ColorAdjustment(LPWSTR pCallerTitle, HANDLE, LPWSTR, COLORADJUSTMENT* pColorAdjustment,
                                     BOOL ShowMonochromeOnly, BOOL UpdatePermission) {
    std::lock_guard l(g_mutex);
    HTUICallRecord rec = {};
    // The title is narrowed to at most 63 characters; characters of 0x80 or above become '?', and
    // the zeroed record supplies the terminator.
    for (int i = 0; pCallerTitle && pCallerTitle[i] && i < 63; ++i)
        rec.title[i] = pCallerTitle[i] < 0x80 ? char(pCallerTitle[i]) : '?';
    rec.monochromeOnly = ShowMonochromeOnly;
    rec.updatePermission = UpdatePermission;
    // The record keeps the values as they arrived, before any write-back.
    if (pColorAdjustment)
        rec.received = *pColorAdjustment;
    g_calls.push_back(rec);
    // The call is logged even when nothing is scripted or the adjustment pointer is null; it then
    // answers 0 without consuming a scripted answer.
    if (g_script.empty() || !pColorAdjustment)
        return 0;
    const Answer a = g_script.front();
    g_script.pop_front();
    // A dialog without the right to update shows the values only.
    if (a.hasValue && a.result >= 1 && UpdatePermission)
        *pColorAdjustment = a.value;
    return a.result;
}

void HTUIScriptDeviceAnswer(LONG result, const void* newInfo132) {
    std::lock_guard l(g_mutex);
    DeviceAnswer a = {result, newInfo132 != nullptr, {}};
    if (newInfo132)
        std::memcpy(a.value, newInfo132, sizeof a.value);
    g_deviceScript.push_back(a);
}

DWORD HTUIDeviceCallCount() {
    std::lock_guard l(g_mutex);
    return DWORD(g_deviceCalls.size());
}

BOOL HTUIGetDeviceCall(DWORD index, HTUIDeviceCallRecord* out) {
    std::lock_guard l(g_mutex);
    if (index >= g_deviceCalls.size() || !out)
        return FALSE;
    *out = g_deviceCalls[index];
    return TRUE;
}

extern "C" LONG HTUI_DeviceColorAdjustment(LPSTR pDeviceName, HTUIDevHTAdjData* pData) {
    std::lock_guard l(g_mutex);
    // A null pData answers 0 before anything is logged, unlike the colour-adjustment call, which
    // always logs.
    if (!pData)
        return 0;
    HTUIDeviceCallRecord rec = {};
    for (int i = 0; pDeviceName && pDeviceName[i] && i < 63; ++i)
        rec.deviceName[i] = pDeviceName[i];
    rec.deviceFlags = pData->DeviceFlags;
    rec.xdpi = pData->DeviceXDPI;
    rec.ydpi = pData->DeviceYDPI;
    rec.canAdjust = pData->pAdjHTInfo != nullptr;
    // The adjusted information is shown when given, else the defaults; 132 bytes are copied into
    // the record.
    const void* shown = pData->pAdjHTInfo ? pData->pAdjHTInfo : pData->pDefHTInfo;
    if (shown)
        std::memcpy(rec.shown, shown, sizeof rec.shown);
    g_deviceCalls.push_back(rec);
    if (g_deviceScript.empty())
        return 0;
    const DeviceAnswer a = g_deviceScript.front();
    g_deviceScript.pop_front();
    // Write-back needs pAdjHTInfo, so a view-only call never has its information changed.
    if (a.hasValue && a.result >= 1 && pData->pAdjHTInfo)
        std::memcpy(pData->pAdjHTInfo, a.value, sizeof a.value);
    return a.result;
}

namespace {
const DelvoExport kExports[] = {{"HTUI_ColorAdjustment", 0, DelvoProc(&HTUI_ColorAdjustment)},
                                {"HTUI_DeviceColorAdjustment", 0, DelvoProc(&HTUI_DeviceColorAdjustment)}};
const DelvoModuleTable kTable = {kExports, 2, nullptr, 0, nullptr, 0, nullptr};
}  // namespace

const DelvoModuleTable* HTUIModuleTable() { return &kTable; }
