// How the monitor window shows a status: message, picture, sound and the
// details area.
#include <algorithm>

#include "display.h"
#include "monitor_dlg.h"
#include "status_class.h"

namespace statmon {

namespace {

// Resource ids of the animation frames for each picture type, in the order they are handed to the
// picture control.
const UINT kFrames1[] = {510}, kFrames2[] = {511, 512}, kFrames3[] = {513, 514}, kFrames4[] = {515, 516, 517},
           kFrames5[] = {518, 519}, kFrames6[] = {520, 521, 522}, kFrames7[] = {523, 524}, kFrames8[] = {525, 526},
           kFrames9[] = {527};

struct Frames {
    const UINT* ids;
    int count;
};

// Picture types 1 to 9 map to their frame lists; any other type gives no frames and a count of 0.
Frames FramesOf(int type) {
    switch (type) {
    case 1: return {kFrames1, 1};
    case 2: return {kFrames2, 2};
    case 3: return {kFrames3, 2};
    case 4: return {kFrames4, 3};
    case 5: return {kFrames5, 2};
    case 6: return {kFrames6, 3};
    case 7: return {kFrames7, 2};
    case 8: return {kFrames8, 2};
    case 9: return {kFrames9, 1};
    default: return {nullptr, 0};
    }
}

// Channel kinds for which UpdateDetails fills the details area.
bool DetailedKind(int kind) { return kind == kKindPlain || kind == kKindAlt || kind == kKindDefault; }

bool LeadByte(unsigned char c) { return IsDBCSLeadByte(c) != FALSE; }

}  // namespace

// Writes only when the text differs, so an unchanged status leaves the edit control alone on each
// poll.
void CStatusMonitorDlg::SetStatusText(const CString& text) {
    CString current;
    if (CWnd* edit = GetDlgItem(212)) {
        edit->GetWindowText(current);
        if (!(current == text)) edit->SetWindowText(text);
    }
}

// Clears m_idleNothingNew so polling resumes, and maps the status through DisplayFor.
void CStatusMonitorDlg::ShowStatus(bool failed, int code) {
    m_idleNothingNew = false;
    StatusDisplay d = DisplayFor(failed, code, m_enableGetStatusErr);
    m_displayCode = d.code;
    int picture = d.pictureType;
    m_strings.LoadText(UINT(d.messageId));
    CString text = m_strings.GetText();
    // An empty or single-space message falls back to message 2101 with picture 8.
    if (text.IsEmpty() || text == " ") {
        m_strings.LoadText(2101);
        text = m_strings.GetText();
        picture = 8;
    }
    SetStatusText(text);
    SetPictureType(picture);
    SetTroubleshooting(StatusType(m_displayCode));

    // A sound plays only while printing, only when DecideNotification asks for one, and only when
    // the sound number differs from the last, so a repeated status stays quiet.
    if (m_printing && m_sounds) {
        StatusClass cls = StatusCodeToClass(m_displayCode);
        int sound = 0, message = 0;
        DecideNotification(m_name.c_str(), m_path.c_str(), cls.notifyClass, &sound, &message);
        if (cls.stNum != m_lastSound) {
            if (sound) m_sounds->PlaySound(cls.stNum);
            m_lastSound = cls.stNum;
        }
    } else {
        // Outside printing the last sound is forgotten, so the first status of the next print job
        // can sound again.
        m_lastSound = -1;
    }
}

void CStatusMonitorDlg::ShowNoStatus() {
    m_idleNothingNew = false;
    // Message 2102 is used when EnableGetStatusErr is positive, otherwise 2103.
    m_strings.LoadText(m_enableGetStatusErr > 0 ? 2102 : 2103);
    SetStatusText(m_strings.GetText());
    SetPictureType(7);
    SetTroubleshooting(0);
}

void CStatusMonitorDlg::SetPictureType(int type) {
    Frames f = FramesOf(type);
    m_picture.SetFrames(f.count, f.ids);
    m_pictureType = type;
}

std::string CStatusMonitorDlg::PaperText(uint8_t size, uint8_t type) {
    CResString name, kind;
    name.LoadText(UINT(PaperMessageId(size)));
    // Paper kind strings sit at 1600 plus the type, so type 3 loads string 1603.
    kind.LoadText(1600u + type);
    RECT client{};
    if (CWnd* c = GetDlgItem(307)) c->GetClientRect(&client);
    // The width of control 307's client area bounds the fitted text; a missing control gives a
    // width of 0.
    return FitPaperText(name.GetText().GetString(), kind.GetText().GetString(), client.right - client.left,
                        &LeadByte);
}

void CStatusMonitorDlg::UpdateDetails(bool blank) {
    auto item = [&](int id) { return GetDlgItem(id); };
    auto enable = [&](int id, bool on) {
        if (CWnd* c = item(id)) c->EnableWindow(on);
    };
    auto show = [&](int id, bool on) {
        if (CWnd* c = item(id)) c->ShowWindow(on ? SW_SHOW : SW_HIDE);
    };
    const bool detailed = DetailedKind(m_channelKind);
    // Details are filled only for a detailed channel kind with a real status: not blank and a code
    // other than 0 or 100.
    if (!blank && m_displayCode != 0 && m_displayCode != 100 && detailed) {
        for (int id : {300, 301, 302, 307, 330}) enable(id, true);
        SetDlgItemText(307, PaperText(m_record.tray1Size, m_record.tray1Type).c_str());
        m_tray1Bar.SetFillColour(0x00FF00, FALSE);
        // The level is read as a signed byte and capped at 100, so 0x64 gives 100 and 0xFA gives
        // -6.
        m_tray1Bar.SetValue(std::min<int>(int8_t(m_record.tray1Level), 100), TRUE);
        show(312, true);
        // The second tray shows only when its level is below 0x80 and the profile's MaxCaset is at
        // least 1.
        if (m_record.tray2Level < 0x80 && m_maxCaset >= 1) {
            for (int id : {303, 308}) enable(id, true);
            SetDlgItemText(308, PaperText(m_record.tray2Size, m_record.tray2Type).c_str());
            m_tray2Bar.SetFillColour(0x00FF00, FALSE);
            m_tray2Bar.SetValue(std::min<int>(m_record.tray2Level, 100), TRUE);
            for (int id : {303, 308, 313}) show(id, true);
        } else {
            for (int id : {303, 308, 313}) show(id, false);
        }
        // A consumable of 0xFF means no reading: its bar is hidden and label 335 disabled.
        if (m_record.consumable == 0xFF) {
            show(339, false);
            enable(335, false);
        } else {
            enable(335, true);
            m_consumableBar.SetValue(std::min<int>(m_record.consumable, 100), TRUE);
            show(339, true);
        }
        // Mark 331 blinks while a consumable reading exists and StatusItemState of the status is
        // below 2; timer 10 fires every 500 ms and drives OnBlink.
        bool blink = m_record.consumable != 0xFF && StatusItemState(m_record.statusCode) < 2;
        if (blink) {
            m_blinkWanted = true;
            if (!m_blinkRunning) {
                SetTimer(10, 500);
                m_blinkRunning = true;
            }
        } else {
            m_blinkWanted = false;
            m_blinkRunning = false;
            m_blinkHidden = false;
            KillTimer(10);
            show(331, true);
        }
        if (m_maxLight != 0) {
            if (m_record.gauge2 == 0xFF) {
                show(364, false);
                enable(363, false);
            } else if (CLevelGauge* g = m_gauge.Gauge(0)) {
                // Status 2010 switches the gauge fill from 0x00FF00 to 0x0000FF.
                g->SetFillColour(m_record.statusCode == 2010 ? 0x0000FF : 0x00FF00);
                g->SetLevel(std::min<int>(m_record.gauge2, 100));
                m_gauge.Redraw(TRUE);
                show(364, true);
                enable(363, true);
            }
        }
        return;
    }
    // Without details every detail control is disabled or hidden; the paper texts and the blink
    // are cleared only when there is no status, not for a non-detailed kind.
    for (int id : {300, 301, 302, 303, 330, 335}) enable(id, false);
    for (int id : {312, 313, 339, 364}) show(id, false);
    enable(363, false);
    if (blank || m_displayCode == 0 || m_displayCode == 100) {
        for (int id : {307, 308}) {
            SetDlgItemText(id, "");
            enable(id, false);
        }
        m_blinkWanted = false;
        m_blinkRunning = false;
        m_blinkHidden = false;
        KillTimer(10);
        show(331, true);
    }
}

// Each tick shows the mark and, while blinking is wanted, hides it again on every other tick,
// giving a 1 s cycle with the 500 ms timer.
void CStatusMonitorDlg::OnBlink() {
    CWnd* mark = GetDlgItem(331);
    if (!mark) return;
    mark->ShowWindow(SW_SHOW);
    if (m_blinkHidden) {
        m_blinkHidden = false;
    } else if (m_blinkWanted) {
        mark->ShowWindow(SW_HIDE);
        m_blinkHidden = true;
    }
}

}  // namespace statmon
