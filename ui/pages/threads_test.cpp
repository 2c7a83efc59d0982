// Sheets of two printers on two threads: each dialog keeps its own values.
#include <atomic>
#include <thread>
#include "dialog_fixture.h"

namespace {

using TwoSheets = DialogFixture;

// One simulated user: the steps run in order, one per idle call, and next counts the steps already
// done.
struct Person {
    std::vector<std::function<bool(HWND)>> steps;   // false: try again later
    size_t next = 0;
};

// Runs the next step against the active window and returns FALSE once every step has run. A step
// that returns false is tried again on a later call; with no active window, nothing runs this
// time.
BOOL Act(void* ctx) {
    auto* p = (Person*)ctx;
    if (p->next >= p->steps.size())
        return FALSE;
    HWND d = GetActiveWindow();
    if (!d)
        return TRUE;
    if (p->steps[p->next](d))
        ++p->next;
    else
        std::this_thread::yield();
    return TRUE;
}

// Each thread opens the free-size dialog for its own printer and types different values. The typed
// counter makes both dialogs hold their values before either is closed with OK.
TEST_F(TwoSheets, CustomSizeDialogsKeepTheirValuesApart) {
    UiData* a = record("P1");
    UiData* b = record("P5");
    std::atomic<int> typed{0};
    auto person = [&](UiData* u, const char* width, const char* length, const char* unitRadio) {
        Person who;
        who.steps = {
            [=, &typed](HWND d) {
                // "inch" clicks radio 15702 and "mm" clicks 15701; the checks below expect unit 1
                // for mm and 0 for inch.
                SendDlgItemMessageW(d, unitRadio[0] == 'i' ? 15702 : 15701, BM_CLICK, 0, 0);
                SetDlgItemTextA(d, 15708, width);
                SetDlgItemTextA(d, 15711, length);
                ++typed;
                return true;
            },
            // Both dialogs are open with their values before either ends.
            [&typed](HWND) { return typed.load() == 2; },
            [](HWND d) {
                SendDlgItemMessageW(d, IDOK, BM_CLICK, 0, 0);
                return true;
            },
        };
        // The hook holds the address of who, so it is cleared as soon as the dialog returns,
        // before who goes out of scope.
        DelvoSetIdleHook(Act, &who);
        const INT_PTR r = NVDialogBoxParam(NVUiModule(), NV_DLG_FREESIZE, nullptr, fnFreeDialog, (LPARAM)u);
        DelvoSetIdleHook(nullptr, nullptr);
        EXPECT_EQ(r, 1);
    };
    std::thread t1([&] { person(a, "1000", "2000", "mm"); });
    std::thread t2([&] { person(b, "500", "1000", "inch"); });
    t1.join();
    t2.join();
    const NVPrivate* pa = NVPriv(a->pDevmode);
    const NVPrivate* pb = NVPriv(b->pDevmode);
    EXPECT_EQ(pa->CustomUnit, 1u);
    EXPECT_EQ(pa->CustomWidth, 1000);
    EXPECT_EQ(pa->CustomLength, 2000);
    EXPECT_EQ(pb->CustomUnit, 0u);
    EXPECT_EQ(pb->CustomWidth, 500);
    EXPECT_EQ(pb->CustomLength, 1000);
}

}  // namespace
