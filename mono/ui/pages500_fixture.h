// What the page tests share: a property sheet driven as a person would, one
// step each time the sheet waits for input, and the page controls' clicks
// and picks.
#pragma once
#include <functional>
#include <vector>
#include "uimono_fixture.h"

namespace {

class SheetFixture500 : public UiMonoFixture {
protected:
    using Step = std::function<void(HWND sheet)>;

    void TearDown() override
    {
        DelvoSetIdleHook(nullptr, nullptr);
        // Pages made outside a sheet leave their tool tips to the thread's entry.
        NVToolTipDestroy(0xFFFF);
        UiMonoFixture::TearDown();
    }

    // Before the sheet opens: its steps, the last pressing `button`.
    void startSteps(std::vector<Step> steps, int button)
    {
        steps.push_back([button](HWND sheet) { SendMessageW(sheet, PSM_PRESSBUTTON, WPARAM(button), 0); });
        steps_ = std::move(steps);
        next_ = 0;
        DelvoSetIdleHook(&SheetFixture500::Idle, this);
    }
    // After it closed: every step must have run.
    void endSteps()
    {
        DelvoSetIdleHook(nullptr, nullptr);
        EXPECT_EQ(next_, steps_.size()) << "steps left when the sheet closed";
    }
    static BOOL Idle(void* self)
    {
        auto* f = (SheetFixture500*)self;
        HWND sheet = DelvoActivePropertySheet();
        if (!sheet || f->next_ >= f->steps_.size())
            return FALSE;
        f->steps_[f->next_++](sheet);
        return TRUE;
    }
    static HWND page(HWND sheet, int index)
    {
        SendMessageW(sheet, PSM_SETCURSEL, WPARAM(index), 0);
        return (HWND)SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0);
    }
    static void click(HWND page, int id) { SendDlgItemMessageW(page, id, BM_CLICK, 0, 0); }
    static void pick(HWND page, int id, int row)
    {
        SendDlgItemMessageW(page, id, CB_SETCURSEL, row, 0);
        SendMessageW(page, WM_COMMAND, MAKELONG(id, CBN_SELCHANGE), (LPARAM)GetDlgItem(page, id));
    }

    std::vector<Step> steps_;
    size_t next_ = 0;
};

}  // namespace
