// Test fixture of the Windows 2000 dialogs: the uimono fixture, a person at
// the keyboard (steps run whenever a dialog waits for input, each on the
// window of its caption) and model records grown with the lists a test
// needs.
#pragma once
#include <cstring>
#include <functional>
#include <string>
#include <vector>
#include "dialogs500.h"
#include "uimono_fixture.h"

namespace {

struct Step {
    std::string caption;
    std::function<void(HWND)> act;
};

class DialogFixture500 : public UiMonoFixture {
protected:
    void SetUp() override {
        UiMonoFixture::SetUp();
        DelvoClearMessageBoxes();
        DelvoClearHelp();
    }
    void TearDown() override {
        DelvoSetIdleHook(nullptr, nullptr);
        NVToolTipDestroy(0xFFFF);   // this thread's tool-tip entry is free again for other tests
        DelvoClearMessageBoxes();
        UiMonoFixture::TearDown();
    }

    // Runs an opener with the steps as the person's actions; every step must have run.
    template <class F>
    INT_PTR run(F opener, std::vector<Step> steps) {
        steps_ = std::move(steps);
        next_ = 0;
        DelvoSetIdleHook(&DialogFixture500::Idle, this);
        const INT_PTR r = opener();
        DelvoSetIdleHook(nullptr, nullptr);
        EXPECT_EQ(next_, steps_.size()) << "steps left when the dialog ended";
        return r;
    }

    static BOOL Idle(void* self) {
        auto* f = (DialogFixture500*)self;
        if (f->next_ >= f->steps_.size())
            return FALSE;
        Step& s = f->steps_[f->next_++];
        HWND dlg = FindWindowA(nullptr, s.caption.c_str());
        EXPECT_NE(dlg, nullptr) << s.caption;
        if (dlg)
            s.act(dlg);
        return TRUE;
    }

    // The person's actions.
    static void click(HWND dlg, int id) { SendDlgItemMessageW(dlg, id, BM_CLICK, 0, 0); }
    static void type(HWND dlg, int id, const char* text) { SetDlgItemTextA(dlg, id, text); }
    static void pick(HWND dlg, int id, int row) {
        SendDlgItemMessageW(dlg, id, CB_SETCURSEL, row, 0);
        SendMessageW(dlg, WM_COMMAND, MAKELONG(id, CBN_SELCHANGE), (LPARAM)GetDlgItem(dlg, id));
    }
    // A click on a row of a multi-select list: its selection toggles and it gets the focus.
    static void toggle(HWND dlg, int id, int row) {
        const BOOL on = SendDlgItemMessageW(dlg, id, LB_GETSEL, row, 0) > 0;
        SendDlgItemMessageW(dlg, id, LB_SETSEL, !on, row);
        SendDlgItemMessageW(dlg, id, LB_SETCARETINDEX, row, 0);
        SendMessageW(dlg, WM_COMMAND, MAKELONG(id, LBN_SELCHANGE), (LPARAM)GetDlgItem(dlg, id));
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
        char buf[300] = {};
        GetDlgItemTextA(dlg, id, buf, sizeof buf);
        return buf;
    }
    static bool checked(HWND dlg, int id) { return IsDlgButtonChecked(dlg, id) == BST_CHECKED; }
    static bool enabled(HWND dlg, int id) { return IsWindowEnabled(GetDlgItem(dlg, id)); }
    static bool shown(HWND dlg, int id) { return GetDlgItem(dlg, id) && IsWindowVisible(GetDlgItem(dlg, id)); }
    static bool exists(HWND dlg, int id) { return GetDlgItem(dlg, id) != nullptr; }
    static int rows(HWND dlg, int id) { return (int)SendDlgItemMessageW(dlg, id, CB_GETCOUNT, 0, 0); }
    static int cur(HWND dlg, int id) { return (int)SendDlgItemMessageW(dlg, id, CB_GETCURSEL, 0, 0); }
    static int listRows(HWND dlg, int id) { return (int)SendDlgItemMessageW(dlg, id, LB_GETCOUNT, 0, 0); }
    static std::vector<int> selected(HWND dlg, int id) {
        std::vector<int> out;
        for (int r = 0; r < listRows(dlg, id); ++r)
            if (SendDlgItemMessageW(dlg, id, LB_GETSEL, r, 0) > 0)
                out.push_back(r);
        return out;
    }
    static int trackPos(HWND dlg, int id) { return (int)SendDlgItemMessageW(dlg, id, TBM_GETPOS, 0, 0); }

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

    // A copy of the context's model record with lists appended; each call
    // gives the byte offset of its bytes in the new record.
    struct ModelGrower {
        std::vector<BYTE> bytes;
        NVModelInfo500* head() { return (NVModelInfo500*)bytes.data(); }
        WORD add(const void* data, size_t n) {
            const WORD at = WORD(bytes.size());
            bytes.insert(bytes.end(), (const BYTE*)data, (const BYTE*)data + n);
            return at;
        }
        WORD words(std::initializer_list<WORD> w) { return add(std::data(w), 2 * w.size()); }
        // Unit rows whose entries are 16-byte rows of {id, string id}.
        WORD units(std::initializer_list<std::pair<WORD, std::vector<WORD>>> list) {
            std::vector<WORD> rowWords;
            std::vector<WORD> lists;
            for (const auto& u : list) {
                std::vector<BYTE> entries;
                for (WORD id : u.second) {
                    NVSourceRow500 r = {};
                    r.sourceId = id;
                    r.stringId = id;
                    entries.insert(entries.end(), (BYTE*)&r, (BYTE*)&r + 16);
                }
                lists.push_back(add(entries.data(), entries.size()));
            }
            size_t i = 0;
            for (const auto& u : list) {
                rowWords.insert(rowWords.end(), {u.first, u.first, WORD(u.second.size()), lists[i++]});
                rowWords.insert(rowWords.end(), u.second.begin(), u.second.end());
            }
            return add(rowWords.data(), 2 * rowWords.size());
        }
    };
    ModelGrower grow(NVUiContext500* c) {
        ModelGrower g;
        DWORD size = 0;
        const BYTE* b = NVResourceBytes500(c->resourceModule, c->modelId, NV500_RT_MODELINFO, &size);
        EXPECT_NE(b, nullptr);
        g.bytes.assign(b, b + size);
        return g;
    }
    void install(NVUiContext500* c, ModelGrower& g) {
        auto* m = (NVModelInfo500*)NVAllocMem(DWORD(g.bytes.size()));
        std::memcpy(m, g.bytes.data(), g.bytes.size());
        NVFreeMem(c->modelRecord);
        c->modelRecord = m;
    }

    std::vector<Step> steps_;
    size_t next_ = 0;
};

}  // namespace
