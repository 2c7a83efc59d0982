// Context help through the help file of the module-key table, and tool tips:
// one tool-tip window per page or dialog, fed by a per-thread message hook,
// texts from the UI resource library by control id.
#include <array>
#include <mutex>
#include <utility>
#include <string>
#include "uimono.h"
#include "win/user.h"

namespace {

// NVHelpShown increments this count. NVQuitHelp sends HELP_QUIT only when it is exactly 1, and
// resets it either way.
LONG g_helpCounter = 0;

// One page's tool-tip state: the dialog whose children are tools, its tool-tip window, and the
// hook that relays mouse input to it.
struct Slot {
    HWND dialog;
    HWND tooltip;
    HHOOK hook;
};
// A thread id of 0 marks a free entry.
struct ThreadEntry {
    DWORD thread;
    Slot slots[20];
};
// Process-wide: sixteen threads, twenty slots each. Entries are claimed and
// released under a lock, as several sheets may open on several threads at once.
ThreadEntry g_threads[16];
std::mutex g_threadsLock;
// Rows are indexed by an entry's position in g_threads, and columns by slot. NVToolTipCreate
// writes each cell.
const NVUiContext500* g_slotContext[16][20];

// Finds the calling thread's entry. With claim set and no entry found, it takes the first free one
// and zeroes its slots. Returns null when none is free. The pointer stays valid after the lock is
// released because the array never moves.
ThreadEntry* EntryOfThisThread(bool claim)
{
    const DWORD me = GetCurrentThreadId();
    std::lock_guard<std::mutex> hold(g_threadsLock);
    for (ThreadEntry& e : g_threads)
        if (e.thread == me)
            return &e;
    if (!claim)
        return nullptr;
    for (ThreadEntry& e : g_threads)
        if (e.thread == 0) {
            e = {};
            e.thread = me;
            return &e;
        }
    return nullptr;
}

// The table of control ids and string ids, first match wins.
const WORD kTipTable[][2] = {
    {10101, 7000}, {10103, 7001}, {10104, 7002}, {10106, 7003}, {10108, 7004}, {10112, 7005}, {10114, 7006},
    {10118, 7007}, {10121, 7009}, {10119, 7008}, {10122, 7009}, {10123, 7010}, {10109, 7011}, {10110, 7012},
    {10201, 7020}, {10204, 7021}, {10205, 7022}, {10206, 7022}, {10203, 7023}, {10209, 7024}, {10210, 7025},
    {10211, 7026}, {10212, 7027}, {10213, 7028}, {10214, 7029}, {10215, 7030}, {10216, 7031}, {10217, 7032},
    {10219, 7033}, {10220, 7034}, {10221, 7035}, {10222, 7036}, {10224, 7037}, {10225, 7038}, {10226, 7039},
    {10227, 7040}, {10228, 7041}, {10300, 7050}, {10303, 7051}, {10304, 7052}, {10306, 7053}, {10305, 7054},
    {10307, 7055}, {10308, 7056}, {10401, 7060}, {10402, 7061}, {10403, 7062}, {10405, 7063}, {10408, 7064},
    {10406, 7065}, {10500, 7080}, {10506, 7083}, {11001, 7200}, {11005, 7201}, {11007, 7202}, {11201, 7220},
    {11205, 7221}, {11101, 7240}, {11102, 7241}, {11103, 7242}, {11105, 7243}, {11107, 7244}, {11108, 7245},
    {11305, 7263}, {15001, 7300}, {15002, 7301}, {15003, 7302}, {15004, 7303}, {15009, 7304}, {15017, 7305},
    {15014, 7306}, {15015, 7307}, {15016, 7308}, {15022, 7309}, {15023, 7309}, {15024, 7309}, {15025, 7309},
    {15026, 7310}, {15027, 7311}, {15101, 7320}, {15102, 7321}, {15104, 7322}, {15105, 7323}, {15106, 7324},
    {15107, 7325}, {15108, 7326}, {15109, 7327}, {15110, 7328}, {15119, 7329}, {15121, 7330}, {15122, 7331},
    {15123, 7332}, {15124, 7333}, {15111, 7334}, {15202, 7340}, {15203, 7341}, {15204, 7342}, {15206, 7343},
    {15207, 7344}, {15210, 7345}, {15211, 7346}, {15214, 7347}, {15216, 7348}, {15217, 7349}, {15218, 7350},
    {15220, 7351}, {15221, 7351}, {15223, 7352}, {15226, 7353}, {15228, 7354}, {15231, 7355}, {15235, 7356},
    {15237, 7357}, {15238, 7358}, {15303, 7380}, {15304, 7380}, {15308, 7381}, {15309, 7381}, {15312, 7382},
    {15313, 7383}, {15402, 7400}, {15406, 7401}, {15411, 7401}, {15408, 7402}, {15412, 7402}, {15410, 7403},
    {15415, 7404}, {15417, 7405}, {15418, 7405}, {15419, 7406}, {15428, 7407}, {15501, 7420}, {15503, 7421},
    {15504, 7422}, {15505, 7423}, {15510, 7424}, {15514, 7425}, {15516, 7426}, {15518, 7427}, {15519, 7428},
    {15520, 7429}, {15602, 7440}, {15900, 7460}, {15901, 7461}, {15902, 7462}, {15903, 7463}, {15904, 7464},
    {16001, 7480}, {16003, 7481}, {16005, 7482}, {16007, 7483}, {16009, 7484}, {16011, 7485}, {16012, 7486},
    {16013, 7487}, {16022, 7488}, {16014, 7488}, {16019, 7489}, {16020, 7490}, {16015, 7491}, {16016, 7492},
    {16017, 7493}, {16023, 7494}, {16301, 7500}, {10003, 7520}, {15701, 7540}, {15702, 7541}, {15709, 7542},
    {15712, 7543},
};
// Several controls share a string id, so some strings appear on more than one row.
static_assert(sizeof kTipTable / sizeof kTipTable[0] == 169);

// Shared body of the twenty hook procedures. Mouse moves and left or right button messages aimed
// at a child of the slot's dialog are relayed to the tool tip. The hook handle is read first, so
// CallNextHookEx runs even for negative codes or when the thread has no entry.
LRESULT Relay(int code, WPARAM wParam, LPARAM lParam, int slot)
{
    ThreadEntry* e = EntryOfThisThread(false);
    HHOOK hook = e ? e->slots[slot].hook : nullptr;
    if (code >= 0 && e) {
        const MSG* m = (const MSG*)lParam;
        const Slot& s = e->slots[slot];
        if (m && s.tooltip && IsChild(s.dialog, m->hwnd) &&
            (m->message == WM_MOUSEMOVE || m->message == WM_LBUTTONDOWN || m->message == WM_LBUTTONUP ||
             m->message == WM_RBUTTONDOWN || m->message == WM_RBUTTONUP)) {
            MSG copy = *m;
            SendMessageW(s.tooltip, TTM_RELAYEVENT, 0, (LPARAM)&copy);
        }
    }
    return CallNextHookEx(hook, code, wParam, lParam);
}

// A hook procedure receives no user data, so each slot gets its own instantiation that carries the
// slot number as N.
template <int N>
LRESULT CALLBACK Hook(int code, WPARAM wParam, LPARAM lParam)
{
    return Relay(code, wParam, lParam, N);
}
template <int... N>
constexpr std::array<HOOKPROC, sizeof...(N)> Hooks(std::integer_sequence<int, N...>)
{
    return {&Hook<N>...};
}
// kHooks[k] is Hook<k> for k from 0 to 19, one for each slot.
const auto kHooks = Hooks(std::make_integer_sequence<int, 20>());

struct AddTools {
    HWND dialog;
    HWND tooltip;
};

// Every non-static child becomes a tool identified by its window handle. Its text is requested
// later through the callback value. Returning TRUE keeps the enumeration going.
BOOL CALLBACK AddTool(HWND child, LPARAM lParam)
{
    const AddTools* a = (const AddTools*)lParam;
    char cls[64] = {};
    GetClassNameA(child, cls, sizeof cls);
    if (NVStrCompareNoCase(cls, "STATIC") == 0)
        return TRUE;
    TOOLINFOW ti = {};
    ti.cbSize = 44;
    ti.uFlags = TTF_IDISHWND;
    ti.hwnd = a->dialog;
    ti.uId = (UINT_PTR)child;
    ti.lpszText = LPSTR_TEXTCALLBACKW;
    SendMessageW(a->tooltip, TTM_ADDTOOLW, 0, (LPARAM)&ti);
    return TRUE;
}

} // namespace

// The help path is resolved once and cached in the context as a wide string. A matched language
// picks NVMOD_HELP, otherwise NVMOD_HELP_SECOND. A failed lookup or conversion returns FALSE with
// nothing cached.
BOOL NVShowHelp(HWND window, NVUiContext500* c, UINT command, ULONG_PTR data)
{
    if (!c)
        return FALSE;
    if (!c->helpFile) {
        CHAR path[MAX_PATH] = {};
        if (!NVGetDriverModulePath(c->printer, c->langMatch ? NVMOD_HELP : NVMOD_HELP_SECOND, path))
            return FALSE;
        c->helpFile = NVAnsiToWide(path);
        if (!c->helpFile)
            return FALSE;
    }
    return WinHelpW(window, c->helpFile, command, data);
}

void NVHelpShown(void)
{
    ++g_helpCounter;
}

// After two displays, for example, the count is 2: no HELP_QUIT is sent, yet the count still drops
// to 0.
void NVQuitHelp(HWND window, NVUiContext500* c)
{
    if (g_helpCounter == 1 && c && c->helpFile)
        WinHelpW(window, c->helpFile, HELP_QUIT, 0);
    g_helpCounter = 0;
}

LONG NVHelpCounter(void)
{
    return g_helpCounter;
}

// Controls 10505 and 11304 have no table row and take a string chosen by monitor kind 2 or 3; any
// other kind gives 0. A nonzero id rises by 10000 when the language matches, so 7000 becomes
// 17000.
UINT NVToolTipStringId(int control, const NVUiContext500* c)
{
    UINT id = 0;
    for (const auto& row : kTipTable)
        if (row[0] == control) {
            id = row[1];
            break;
        }
    const WORD monitor = c && c->modelRecord ? c->modelRecord->miMonitorKind : 0;
    if (!id && control == 10505)
        id = monitor == 2 ? 7081 : monitor == 3 ? 7082 : 0;
    if (!id && control == 11304)
        id = monitor == 2 ? 7261 : monitor == 3 ? 7262 : 0;
    if (id && c && c->langMatch)
        id += 10000;
    return id;
}

// The window must exist before tools are added and before the hook relays to it. If hooking fails,
// the window is destroyed and the slot is zeroed.
BOOL NVToolTipCreate(HWND dialog, NVUiContext500* c, WORD slot)
{
    if (slot >= 20 || !dialog)
        return FALSE;
    ThreadEntry* e = EntryOfThisThread(true);
    if (!e)
        return FALSE;   // sixteen other threads hold the table: no tips, the page still works
    Slot& s = e->slots[slot];
    s.dialog = dialog;
    s.tooltip = CreateWindowExW(0, u"tooltips_class32", nullptr, TTS_ALWAYSTIP, CW_USEDEFAULT, CW_USEDEFAULT,
                                CW_USEDEFAULT, CW_USEDEFAULT, dialog, nullptr,
                                (HINSTANCE)(c ? c->uiResourceModule : nullptr), nullptr);
    if (!s.tooltip)
        return FALSE;
    // The context row is the entry's offset in g_threads.
    g_slotContext[e - g_threads][slot] = c;
    AddTools a = {dialog, s.tooltip};
    EnumChildWindows(dialog, &AddTool, (LPARAM)&a);
    s.hook = SetWindowsHookExW(WH_GETMESSAGE, kHooks[slot], (HINSTANCE)(c ? c->uiResourceModule : nullptr),
                               GetCurrentThreadId());
    if (!s.hook) {
        DestroyWindow(s.tooltip);
        s = {};
        return FALSE;
    }
    return TRUE;
}

// Slot 0xFFFF unhooks every slot of the calling thread and frees its entry under the lock. A
// single slot only loses its hook, and its tool-tip window is left as it is.
void NVToolTipDestroy(WORD slot)
{
    ThreadEntry* e = EntryOfThisThread(false);
    if (!e)
        return;
    if (slot == 0xFFFF) {
        for (Slot& s : e->slots)
            if (s.hook)
                UnhookWindowsHookEx(s.hook);
        std::lock_guard<std::mutex> hold(g_threadsLock);
        *e = {};
        return;
    }
    if (slot < 20 && e->slots[slot].hook) {
        UnhookWindowsHookEx(e->slots[slot].hook);
        e->slots[slot].hook = nullptr;
    }
}

// idFrom holds the tool's window handle because tools are added with TTF_IDISHWND. Its control id
// picks the string, returned as a resource id in the UI resource module. No id gives an empty
// string.
LRESULT NVToolTipGetText(NMTTDISPINFOW* info, const NVUiContext500* c)
{
    if (!info || !c)
        return 0;
    const UINT id = NVToolTipStringId(int(GetDlgCtrlID((HWND)info->hdr.idFrom)), c);
    info->hinst = (HINSTANCE)c->uiResourceModule;
    info->lpszText = id ? MAKEINTRESOURCEW(id) : (LPWSTR)u"";
    return 0;
}
