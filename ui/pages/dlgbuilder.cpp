// Dialog templates in both language sets (see dlgbuilder.h).
#include "dlgbuilder.h"
#include <set>
#include "services.h"

namespace {

// A label as a tip: UTF-8 to UTF-16, without its access-key marks.
std::u16string Plain(const char* s) {
    std::u16string out;
    for (size_t i = 0; s && s[i];) {
        unsigned c = (unsigned char)s[i];
        char32_t cp;
        int n = 1;
        // The lead byte sets the sequence length (110xxxxx two bytes, 1110xxxx three, anything
        // else four), and each following byte adds its low six bits: 0xC3 0xA9 gives (0x03 << 6) |
        // 0x29 = 0xE9.
        if (c < 0x80)
            cp = c;
        else if ((c >> 5) == 6)
            cp = c & 0x1F, n = 2;
        else if ((c >> 4) == 14)
            cp = c & 0x0F, n = 3;
        else
            cp = c & 0x07, n = 4;
        for (int k = 1; k < n && s[i + k]; ++k)
            cp = (cp << 6) | ((unsigned char)s[i + k] & 0x3F);
        i += n;
        // Every ampersand is dropped, and the access-key marks go with it.
        if (cp == U'&')
            continue;
        // Code points above the 16-bit range become a surrogate pair: U+1F600 less 0x10000 is
        // 0xF600, giving 0xD83D and then 0xDC00 + 0x200 = 0xDE00.
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out.push_back(char16_t(0xD800 + (cp >> 10)));
            out.push_back(char16_t(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(char16_t(cp));
        }
    }
    // Trailing spaces and colons are trimmed, so a label "Size:" becomes the tip "Size".
    while (!out.empty() && (out.back() == u' ' || out.back() == u':'))
        out.pop_back();
    return out;
}

}  // namespace

void NVDlgTemplates::add(NVUiResourceBuilder& b, WORD servedId, DWORD style, short cx, short cy, const char* en,
                         const char* pt, std::initializer_list<NVDlgItem> items, const NVDlgLayout& layout) {
    using namespace nvdlg;
    // Each dialog pushes two control lists, English first and then the other set, so addTips can
    // read them in pairs.
    for (int lang = 0; lang < 2; ++lang) {
        // Because items_ is a deque, earlier vectors stay in place, and the out.data() pointers
        // stored in dialogs_ remain valid.
        std::vector<DLGITEMTEMPLATE>& out = items_.emplace_back();
        short y = 4;
        if (layout.summary) {
            // The summary stands at the left edge: a 96 x 120 picture, then the lines.
            out.push_back({LST, "", 10000, LBS_OWNERDRAWFIXED | WS_VISIBLE, 4, 4, 64, 96});
            out.push_back({LST, "", 10001, LBS_OWNERDRAWFIXED | WS_VISIBLE, 4, 104, 64, 60});
            out.push_back({BTN, "", 10002, BS_OWNERDRAW | WS_VISIBLE, 4, 168, 64, 24});
        }
        for (const NVDlgItem& i : items) {
            const char* text = lang ? i.pt : i.en;
            if (i.cx > 0 && i.cy > 0) {
                out.push_back({i.cls, text, WORD(i.id), i.style, i.x, i.y, i.cx, i.cy});
                continue;
            }
            // A control without a size is stacked at layout.left, 12 units high and 13 apart, as
            // wide as the dialog less 4. With cx 200 and left 80 it is 116 wide, at y 4, 17, 30
            // and so on.
            out.push_back({i.cls, text, WORD(i.id), i.style, layout.left, y, short(cx - layout.left - 4), 12});
            y = short(y + 13);
        }
        dialogs_.push_back({DELVO_DLG_MAGIC, style, 0, 0, 0, cx, cy, lang ? pt : en, "MS Shell Dlg", layout.pointSize,
                            out.data(), WORD(out.size())});
        // The English template (lang 0) is registered at servedId + 1000 and the other set at
        // servedId itself.
        b.dialog(WORD(lang ? servedId : servedId + 1000), &dialogs_.back());
    }
}

void NVDlgTemplates::addTips(NVUiResourceBuilder& b) {
    // A tip id is given once, whichever template names it first.
    static std::set<UINT> seen;
    for (size_t t = 0; t + 1 < items_.size(); t += 2) {
        const std::vector<DLGITEMTEMPLATE>& en = items_[t];
        const std::vector<DLGITEMTEMPLATE>& pt = items_[t + 1];
        std::u16string lastEn, lastPt;
        for (size_t i = 0; i < en.size() && i < pt.size(); ++i) {
            std::u16string e = Plain(en[i].text), q = Plain(pt[i].text);
            // A control with no label of its own borrows the last non-empty label before it in the
            // same template.
            if (e.empty())
                e = lastEn, q = lastPt;
            else
                lastEn = e, lastPt = q;
            if (e.empty())
                continue;
            // A zero tip id means the control has no tip.
            const UINT sid = _GetString(en[i].id, 0);
            if (!sid || !seen.insert(sid).second)
                continue;
            // Because texts_ is a deque, the pointers handed to b.strings stay valid. An empty
            // translated text falls back to the English one.
            texts_.push_back(e);
            const WCHAR* we = (const WCHAR*)texts_.back().c_str();
            texts_.push_back(q.empty() ? e : q);
            b.strings(sid, we, (const WCHAR*)texts_.back().c_str());
        }
    }
}
