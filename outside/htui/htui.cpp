// The halftone dialog stand-in (see htui.h).
#include "htui.h"
#include <deque>
#include <mutex>
#include <vector>

namespace {

struct Answer {
    LONG result;
    bool hasValue;
    COLORADJUSTMENT value;
};

std::mutex g_mutex;
std::deque<Answer> g_script;
std::vector<HTUICallRecord> g_calls;

}  // namespace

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
}

extern "C" LONG HTUI_ColorAdjustment(LPWSTR pCallerTitle, HANDLE, LPWSTR, COLORADJUSTMENT* pColorAdjustment,
                                     BOOL ShowMonochromeOnly, BOOL UpdatePermission) {
    std::lock_guard l(g_mutex);
    HTUICallRecord rec = {};
    for (int i = 0; pCallerTitle && pCallerTitle[i] && i < 63; ++i)
        rec.title[i] = pCallerTitle[i] < 0x80 ? char(pCallerTitle[i]) : '?';
    rec.monochromeOnly = ShowMonochromeOnly;
    rec.updatePermission = UpdatePermission;
    if (pColorAdjustment)
        rec.received = *pColorAdjustment;
    g_calls.push_back(rec);
    if (g_script.empty() || !pColorAdjustment)
        return 0;
    const Answer a = g_script.front();
    g_script.pop_front();
    // A dialog without the right to update shows the values only.
    if (a.hasValue && a.result >= 1 && UpdatePermission)
        *pColorAdjustment = a.value;
    return a.result;
}

namespace {
const DelvoExport kExports[] = {{"HTUI_ColorAdjustment", 0, DelvoProc(&HTUI_ColorAdjustment)}};
const DelvoModuleTable kTable = {kExports, 1, nullptr, 0, nullptr, 0, nullptr};
}  // namespace

const DelvoModuleTable* HTUIModuleTable() { return &kTable; }
