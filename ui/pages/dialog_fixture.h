// Test fixture of the settings dialogs: the user interface's fixture with
// this library's dialogs and strings, a record per printer and a person at
// the keyboard: steps run whenever a dialog waits for input, each on the
// dialog (or message box) of its caption.
#pragma once
#include <cstring>
#include <functional>
#include <string>
#include <vector>
#include "delvo/platform_config.h"
#include "dialogs.h"
#include "uires.h"
#include "ui_fixture.h"

namespace {

struct Step {
    std::string caption;
    std::function<void(HWND)> act;
};

class DialogFixture : public UiFixture {
protected:
    void SetUp() override {
        UiFixture::SetUp();
        module_ = DelvoModuleFromTable("ui351dlg.dll", NVUiResourceTable());
        NVUiSetModule(module_);
        DelvoClearMessageBoxes();
        DelvoClearHelp();
    }
    void TearDown() override {
        DelvoSetIdleHook(nullptr, nullptr);
        for (UiData* u : records_)
            FreeUiData(u);
        DelvoClearMessageBoxes();
        UiFixture::TearDown();
    }

    UiData* record(const std::string& printer, WORD kind = NV_UI_KIND_DOCUMENT) {
        UiData* u = FillUiData(open(printer), nullptr, kind);
        EXPECT_NE(u, nullptr);
        if (u)
            records_.push_back(u);
        return u;
    }

    // Runs a dialog of this library with the steps as the person's actions;
    // every step must have run.
    INT_PTR run(WORD templateId, DLGPROC proc, UiData* u, std::vector<Step> steps, HWND parent = nullptr) {
        steps_ = std::move(steps);
        next_ = 0;
        DelvoSetIdleHook(&DialogFixture::Idle, this);
        const INT_PTR r = NVDialogBoxParam(NVUiModule(), templateId, parent, proc, (LPARAM)u);
        DelvoSetIdleHook(nullptr, nullptr);
        EXPECT_EQ(next_, steps_.size()) << "steps left when the dialog ended";
        return r;
    }

    static BOOL Idle(void* self) {
        auto* f = (DialogFixture*)self;
        if (f->next_ >= f->steps_.size())
            return FALSE;
        Step& s = f->steps_[f->next_++];
        HWND dlg = FindWindowA(nullptr, s.caption.c_str());
        EXPECT_NE(dlg, nullptr) << s.caption;
        if (dlg)
            s.act(dlg);
        return TRUE;
    }

    // Person's actions on a dialog's controls.
    static void click(HWND dlg, int id) { SendDlgItemMessageW(dlg, id, BM_CLICK, 0, 0); }
    static void type(HWND dlg, int id, const char* text) { SetDlgItemTextA(dlg, id, text); }
    static void pick(HWND dlg, int id, int row) {
        SendDlgItemMessageW(dlg, id, CB_SETCURSEL, row, 0);
        SendMessageW(dlg, WM_COMMAND, MAKELONG(id, CBN_SELCHANGE), (LPARAM)GetDlgItem(dlg, id));
    }
    static void pickRow(HWND dlg, int id, int row) {
        SendDlgItemMessageW(dlg, id, LB_SETCURSEL, row, 0);
        SendMessageW(dlg, WM_COMMAND, MAKELONG(id, LBN_SELCHANGE), (LPARAM)GetDlgItem(dlg, id));
    }
    static void slide(HWND dlg, int id, int pos) {
        SendDlgItemMessageW(dlg, id, TBM_SETPOS, TRUE, pos);
        SendMessageW(dlg, WM_HSCROLL, MAKELONG(TB_THUMBPOSITION, pos), (LPARAM)GetDlgItem(dlg, id));
    }
    static std::string text(HWND dlg, int id) {
        char buf[256] = {};
        GetDlgItemTextA(dlg, id, buf, sizeof buf);
        return buf;
    }
    static bool checked(HWND dlg, int id) { return IsDlgButtonChecked(dlg, id) == BST_CHECKED; }
    static bool enabled(HWND dlg, int id) { return IsWindowEnabled(GetDlgItem(dlg, id)); }
    static bool shown(HWND dlg, int id) { return GetDlgItem(dlg, id) && IsWindowVisible(GetDlgItem(dlg, id)); }
    static int rows(HWND dlg, int id) { return (int)SendDlgItemMessageW(dlg, id, CB_GETCOUNT, 0, 0); }
    static int cur(HWND dlg, int id) { return (int)SendDlgItemMessageW(dlg, id, CB_GETCURSEL, 0, 0); }

    // The texts of the message boxes shown so far, in order.
    static std::vector<std::string> boxes() {
        std::vector<std::string> out;
        for (DWORD i = 0; i < DelvoMessageBoxCount(); ++i) {
            DelvoMessageBoxRecord r;
            if (DelvoGetMessageBox(i, &r))
                out.push_back(r.text);
        }
        return out;
    }

    std::vector<UiData*> records_;
    std::vector<Step> steps_;
    size_t next_ = 0;
};

}  // namespace
