// Tool tips of every page and dialog: one tool-tip window per dialog, each
// non-static child a tool whose text is asked for on demand, and the
// dialog's mouse messages relayed to the tool-tip window by a message hook
// on the dialog's thread. The table of threads is process-wide while sheets
// run on several threads: entries are claimed, released and read under one
// lock.
#include <map>
#include <mutex>
#include <vector>
#include "services.h"

namespace {

// At most 16 threads can hold an entry at a time, each with 20 slots, one for each hook function
// below.
constexpr int kThreads = 16;
constexpr int kSlots = 20;

// One dialog's tool-tip window and the hook that relays its mouse input; all three are null when
// the slot is unused.
struct Slot {
    HWND dlg = nullptr;
    HWND tip = nullptr;
    HHOOK hook = nullptr;
};
// A thread of 0 marks a free entry.
struct Entry {
    DWORD thread = 0;
    Slot slots[kSlots];
};

std::mutex g_lock;
Entry g_table[kThreads];

// The thread's entry, claiming a free one when claim is set; -1 when none.
int InstanceIndex(bool claim) {
    // Lookup and claim happen under one lock, so two threads cannot take the same free entry.
    const DWORD self = GetCurrentThreadId();
    std::lock_guard<std::mutex> hold(g_lock);
    for (int i = 0; i < kThreads; ++i)
        if (g_table[i].thread == self)
            return i;
    if (!claim)
        return -1;
    for (int i = 0; i < kThreads; ++i)
        if (g_table[i].thread == 0) {
            // A claimed entry starts with every slot empty, whatever a former owner left in it.
            g_table[i] = Entry{};
            g_table[i].thread = self;
            return i;
        }
    return -1;
}

// A hook procedure gets no context, so each slot has its own function that passes its slot number
// on to NVToolTipGetMsgProc.
#define NV_TTIP_HOOK(name, slot) \
    LRESULT name(int code, WPARAM wParam, LPARAM lParam) { return NVToolTipGetMsgProc(code, wParam, lParam, slot); }
NV_TTIP_HOOK(NVTTipPpsPrinter, 0)
NV_TTIP_HOOK(NVTTipPpsOpeq, 1)
NV_TTIP_HOOK(NVTTipPpsTTTable, 2)
NV_TTIP_HOOK(NVTTipPpsUtility, 3)
NV_TTIP_HOOK(NVTTipDpsBasic, 4)
NV_TTIP_HOOK(NVTTipDpsLayout, 5)
NV_TTIP_HOOK(NVTTipDpsOverlay, 6)
NV_TTIP_HOOK(NVTTipDpsEnvironment, 7)
NV_TTIP_HOOK(NVTTipDpsUtility, 8)
NV_TTIP_HOOK(NVTTipDlgDetail, 9)
NV_TTIP_HOOK(NVTTipDlgPageMerge, 10)
NV_TTIP_HOOK(NVTTipDlgStampMark, 11)
NV_TTIP_HOOK(NVTTipDlgDuplex, 12)
NV_TTIP_HOOK(NVTTipDlgOption, 13)
NV_TTIP_HOOK(NVTTipDlgExtOption, 14)
NV_TTIP_HOOK(NVTTipDlgZoomOutPaper, 15)
NV_TTIP_HOOK(NVTTipDlgFreeSize, 16)
NV_TTIP_HOOK(NVTTipDlgUserSetting, 17)
NV_TTIP_HOOK(NVTTipDlgPrinter, 18)
NV_TTIP_HOOK(NVTTipDlgTTFontTbl, 19)

HOOKPROC HookOf(WORD slot) {
    // Ordered so that hooks[n] is the function made for slot n.
    static const HOOKPROC hooks[kSlots] = {
        NVTTipPpsPrinter,    NVTTipPpsOpeq,         NVTTipPpsTTTable,   NVTTipPpsUtility,    NVTTipDpsBasic,
        NVTTipDpsLayout,     NVTTipDpsOverlay,      NVTTipDpsEnvironment, NVTTipDpsUtility,  NVTTipDlgDetail,
        NVTTipDlgPageMerge,  NVTTipDlgStampMark,    NVTTipDlgDuplex,    NVTTipDlgOption,     NVTTipDlgExtOption,
        NVTTipDlgZoomOutPaper, NVTTipDlgFreeSize,   NVTTipDlgUserSetting, NVTTipDlgPrinter,  NVTTipDlgTTFontTbl,
    };
    if (slot >= kSlots)
        return nullptr;
    // The utility pages' slots belong to the NT 4.0 library only.
    if ((slot == 3 || slot == 8) && &NVGen() == &kNVGenNT351)
        return nullptr;
    return hooks[slot];
}

// Text ids by control. In each dialog's block the ids go to the controls in
// table order, each taking the next id not yet given; a few controls share
// one text (fixed below), and where a block has fewer ids than controls a
// control shares its buddy's (edit and up-down, the two variants of one
// list, a check box and the list it switches).
struct Block {
    // An inclusive range of text ids, and the controls that take them in order.
    UINT first, last;
    std::vector<UINT> controls;
};
// Controls with a fixed text; these ids are kept out of the running count of their block.
const std::pair<UINT, UINT> kFixed[] = {{10121, 7009}, {10122, 7009}, {15022, 7309}, {15023, 7309},
                                        {15024, 7309}, {15025, 7309}};
// Pairs of control and buddy: the control takes its buddy's id when the buddy already has one.
const std::pair<UINT, UINT> kBuddies[] = {{10206, 10205}, {15221, 15220}, {15304, 15303}, {15309, 15308},
                                          {15412, 15408}, {15411, 15406}, {15418, 15417}, {16014, 16022}};

const std::vector<Block>& Blocks() {
    static const std::vector<Block> blocks = {
        {7000, 7012, {10101, 10103, 10104, 10106, 10108, 10112, 10114, 10118, 10121, 10119, 10122, 10123, 10109, 10110}},
        {7020, 7041, {10201, 10204, 10205, 10206, 10203, 10209, 10210, 10211, 10212, 10213, 10214, 10215, 10216,
                      10217, 10219, 10220, 10221, 10222, 10224, 10225, 10226, 10227, 10228}},
        {7050, 7056, {10300, 10303, 10304, 10306, 10305, 10307, 10308}},
        {7060, 7065, {10401, 10402, 10403, 10405, 10408, 10406}},
        {7240, 7245, {11101, 11102, 11103, 11105, 11107, 11108}},
        {7200, 7202, {11001, 11005, 11007}},
        {7220, 7221, {11201, 11205}},
        {7300, 7311, {15001, 15002, 15003, 15004, 15009, 15017, 15014, 15015, 15016, 15022, 15023, 15024, 15025,
                      15026, 15027}},
        {7320, 7334, {15101, 15102, 15104, 15105, 15106, 15107, 15108, 15109, 15110, 15119, 15121, 15122, 15123,
                      15124, 15111}},
        {7340, 7358, {15202, 15203, 15204, 15206, 15207, 15210, 15211, 15214, 15216, 15217, 15218, 15220, 15221,
                      15223, 15226, 15228, 15231, 15235, 15237, 15238}},
        {7380, 7383, {15303, 15304, 15308, 15309, 15312, 15313}},
        {7400, 7407, {15402, 15406, 15411, 15408, 15412, 15410, 15415, 15417, 15418, 15419, 15428}},
        {7420, 7429, {15501, 15503, 15504, 15505, 15510, 15514, 15516, 15518, 15519, 15520}},
        {7440, 7440, {15602}},
        {7460, 7464, {15900, 15901, 15902, 15903, 15904}},
        {7480, 7494, {16001, 16003, 16005, 16007, 16009, 16011, 16012, 16013, 16022, 16014, 16019, 16020, 16015,
                      16016, 16017, 16023}},
        {7500, 7500, {16301}},
        {7520, 7520, {10003}},
        {7540, 7543, {15701, 15702, 15709, 15712}},
        // NT 4.0 Utility pages (their monitor buttons follow the model's generation, below).
        {7080, 7080, {10500}},
        {7083, 7083, {10506}},
        {7263, 7263, {11305}},
    };
    return blocks;
}

const std::map<UINT, UINT>& TextTable() {
    // Built once, on first use. In block 7000 to 7012, id 7009 is fixed for 10121 and 10122 and so
    // skipped. That gives 10101 to 10118 ids 7000 to 7007, 10121 gets 7009, 10119 gets 7008, 10122
    // gets 7009, and 10123, 10109 and 10110 get 7010 to 7012, so 14 controls share 13 ids.
    static const std::map<UINT, UINT> table = [] {
        std::map<UINT, UINT> t;
        std::map<UINT, UINT> fixed(std::begin(kFixed), std::end(kFixed));
        std::map<UINT, UINT> buddy(std::begin(kBuddies), std::end(kBuddies));
        for (const Block& b : Blocks()) {
            std::vector<bool> used(b.last - b.first + 1, false);
            for (auto [c, id] : kFixed)
                if (id >= b.first && id <= b.last)
                    used[id - b.first] = true;
            UINT next = b.first;
            for (UINT c : b.controls) {
                UINT id = 0;
                // A fixed id comes before a buddy. A buddy's id is used only if the buddy already
                // has one, that is, if it came earlier in the blocks' order.
                if (auto f = fixed.find(c); f != fixed.end())
                    id = f->second;
                else if (auto p = buddy.find(c); p != buddy.end() && t.count(p->second))
                    id = t[p->second];
                else {
                    // next only moves forward, so ids go out in table order and skip fixed ones.
                    // In block 7020 to 7041, 10206 takes 10205's id 7022, and the 19 controls
                    // after it take 7023 to 7041.
                    while (next <= b.last && used[next - b.first])
                        ++next;
                    if (next > b.last)
                        continue;   // a block of fewer ids leaves the rest without text
                    id = next;
                    used[next - b.first] = true;
                }
                t[c] = id;
            }
        }
        return t;
    }();
    return table;
}

}  // namespace

// Returns a control's text id, or 0 when it has none. For 10505 and 11304, level 2 gives 7081 or
// 7261 and level 3 gives one more, so 11304 at level 3 gives 7262; any other level gives 0.
UINT _GetString(UINT controlId, WORD optDetectLevel) {
    // The utility pages' buttons that start the status monitor of the model's generation.
    if (controlId == 10505 || controlId == 11304) {
        const UINT base = controlId == 10505 ? 7081 : 7261;
        if (optDetectLevel == 2)
            return base;
        if (optDetectLevel == 3)
            return base + 1;
        return 0;
    }
    const auto& t = TextTable();
    auto it = t.find(controlId);
    return it == t.end() ? 0 : it->second;
}

namespace {

// Adds each child except static controls to the tool-tip window passed in lParam. Returning FALSE
// when the class name cannot be read ends the enumeration.
BOOL AddToolProc(HWND child, LPARAM lParam) {
    HWND tip = (HWND)lParam;
    WCHAR cls[32] = {};
    if (GetClassNameW(child, cls, 32) <= 0)
        return FALSE;
    static const char16_t kStatic[] = u"STATIC";
    bool isStatic = true;
    // The comparison includes the terminating zero, so only a class named exactly STATIC, in any
    // letter case, is skipped: "Static" matches but "StaticEx" does not.
    for (int i = 0; i < 7; ++i) {
        char16_t a = cls[i], b = kStatic[i];
        if (a >= u'a' && a <= u'z')
            a = char16_t(a - 32);
        if (a != b) {
            isStatic = false;
            break;
        }
    }
    if (isStatic)
        return TRUE;
    TOOLINFOW ti = {};
    ti.cbSize = sizeof ti;
    // With TTF_IDISHWND the tool is the child window itself, so a request's idFrom is the child's
    // handle, which NVToolTipSetString turns back into a control id.
    ti.uFlags = TTF_IDISHWND;
    ti.hwnd = GetParent(child);
    ti.uId = (UINT_PTR)child;
    ti.hinst = (HINSTANCE)NVUiModule();
    // The text is asked for each time the tip shows, through a TOOLTIPTEXTW request of the kind
    // NVToolTipSetString fills.
    ti.lpszText = LPSTR_TEXTCALLBACKW;
    SendMessageW(tip, TTM_ADDTOOLW, 0, (LPARAM)&ti);
    return TRUE;
}

// Removes the slot's hook and empties the slot; the tool-tip window is not destroyed here, since
// the dialog owns it.
void Unhook(Slot& s) {
    if (s.hook)
        UnhookWindowsHookEx(s.hook);
    s = Slot{};
}

}  // namespace

// Sets up tool tips for a dialog in the given slot on the calling thread. It claims the thread's
// entry, creates a tool-tip window owned by the dialog, registers every non-static child, and
// hooks only this thread's messages. A failure after the window exists destroys the window and
// returns FALSE.
BOOL NVToolTipCreate(HWND hDlg, WORD slot) {
    // The slot is checked before anything is stored or claimed.
    HOOKPROC proc = HookOf(slot);
    if (!proc || !hDlg)
        return FALSE;
    const int entry = InstanceIndex(true);
    if (entry < 0)
        return FALSE;
    HWND tip = CreateWindowExW(0, u"tooltips_class32", nullptr, TTS_ALWAYSTIP, CW_USEDEFAULT, CW_USEDEFAULT,
                               CW_USEDEFAULT, CW_USEDEFAULT, hDlg, nullptr, (HINSTANCE)NVUiModule(), nullptr);
    if (!tip)
        return FALSE;
    if (!EnumChildWindows(hDlg, AddToolProc, (LPARAM)tip)) {
        DestroyWindow(tip);
        return FALSE;
    }
    HHOOK hook = SetWindowsHookExW(WH_GETMESSAGE, proc, (HINSTANCE)NVUiModule(), GetCurrentThreadId());
    if (!hook) {
        DestroyWindow(tip);
        return FALSE;
    }
    // Only the store is locked. A slot used again on this thread has its old hook removed first,
    // so hooks do not pile up.
    std::lock_guard<std::mutex> hold(g_lock);
    Slot& s = g_table[entry].slots[slot];
    Unhook(s);
    s.dlg = hDlg;
    s.tip = tip;
    s.hook = hook;
    return TRUE;
}

// Slot 0xFFFF clears every slot of the calling thread's entry and frees the entry for other
// threads; a slot below 20 clears only that slot. Entries of other threads are never touched.
void NVToolTipDestroy(WORD slot) {
    if (slot >= kSlots && slot != 0xFFFF)
        return;
    const int entry = InstanceIndex(false);
    if (entry < 0)
        return;
    std::lock_guard<std::mutex> hold(g_lock);
    Entry& e = g_table[entry];
    if (slot == 0xFFFF) {
        for (Slot& s : e.slots)
            Unhook(s);
        e.thread = 0;
    } else {
        Unhook(e.slots[slot]);
    }
}

// Returns the calling thread's tool-tip window for the slot, or null when the thread has no entry,
// the slot is out of range, or the slot is empty.
HWND NVToolTipWindow(WORD slot) {
    const int entry = InstanceIndex(false);
    if (entry < 0 || slot >= kSlots)
        return nullptr;
    std::lock_guard<std::mutex> hold(g_lock);
    return g_table[entry].slots[slot].tip;
}

// The shared body of the slot hooks. The slot is copied under the lock and used after the lock is
// released, so no message is sent while the lock is held.
LRESULT NVToolTipGetMsgProc(int code, WPARAM wParam, LPARAM lParam, WORD slot) {
    const int entry = InstanceIndex(false);
    if (entry < 0 || slot >= kSlots)
        return 0;
    Slot s;
    {
        std::lock_guard<std::mutex> hold(g_lock);
        s = g_table[entry].slots[slot];
    }
    const MSG* m = (const MSG*)lParam;
    // Only mouse messages aimed at a child of the slot's dialog are relayed, and only when code is
    // not negative.
    if (code >= 0 && m && s.dlg && IsChild(s.dlg, m->hwnd)) {
        switch (m->message) {
        case WM_MOUSEMOVE:
        case WM_LBUTTONDOWN:
        case WM_LBUTTONUP:
        case WM_RBUTTONDOWN:
        case WM_RBUTTONUP:
            if (s.tip) {
                // The relayed copy carries the window, the message and its parameters; the time
                // and point stay zero.
                MSG copy = {};
                copy.hwnd = m->hwnd;
                copy.message = m->message;
                copy.wParam = m->wParam;
                copy.lParam = m->lParam;
                SendMessageW(s.tip, TTM_RELAYEVENT, 0, (LPARAM)&copy);
            }
            break;
        default:
            break;
        }
    }
    // Every message is still passed to the next hook in the chain.
    return CallNextHookEx(s.hook, code, wParam, lParam);
}

// Answers a tool-tip text request with a string resource id: the id from _GetString plus 20000
// when NVLangIsSupport holds and plus 10000 otherwise, so text 7009 becomes 27009 or 17009. A
// control with no text gets an empty string.
LRESULT NVToolTipSetString(UiData* ui, TOOLTIPTEXTW* tip) {
    if (!tip)
        return 0;
    tip->hinst = (HINSTANCE)NVUiModule();
    // Without ui or a model, level 0 is passed, so the two status-monitor buttons get no text.
    const UINT id = _GetString(GetDlgCtrlID((HWND)tip->hdr.idFrom), ui && ui->pModel ? ui->pModel->wOptDetectLevel : 0);
    if (!id) {
        tip->szText[0] = 0;
        tip->lpszText = tip->szText;
        return 0;
    }
    tip->lpszText = (LPWSTR)MAKEINTRESOURCEW(id + (NVLangIsSupport() ? 20000 : 10000));
    return 0;
}
