/*
 * Writes the KWL job-header pieces and the per-page GS commands to a channel. NVSendKWL maps a
 * code either to a fixed template or to a template filled with its argument. NVSendGSCommand
 * writes each page phase from the layout placement functions. NVSendKWLStaple records in bit 0 of
 * ps->wKwlState whether it wrote a binding-edge key, and NVSendKWLOffset reads that bit to skip
 * its own, so for the same ps the staple keys must be sent before the offset keys. _OutputOffset
 * writes an offset given in tenths, either as whole units or with one decimal.
 */
#include "kwl.h"
#include <cstring>
#include "format.h"
#include "layout.h"
#include "templates.h"

void NVSendKWL(NVCHNL* ch, int code, ULONG_PTR arg) {
    // The table is indexed by code. A null entry is either a code that the switch handles or one
    // that writes nothing (15 and 38).
    static const char* const fixed[49] = {
        nullptr, KWL_In, KWL_SP, KWL_AC_SEL, KWL_AC_SET, KWL_AC_ENT, KWL_AC_STARTJOB, KWL_AC_ENDJOB, KWL_LANG,
        nullptr, KWL_TERM_LF, nullptr, nullptr, KWL_SET_ZO_OFF, KWL_SET_ZO_80, nullptr, KWL_SET_RS_FN,
        KWL_SET_RS_QK, KWL_SET_EC_ON, KWL_SET_SZ_ON, KWL_SET_SZ_OFF, KWL_SET_ZNT_ON, KWL_SET_ZNT_OFF,
        KWL_SET_SN_ON, KWL_SET_SN_OFF, KWL_SET_PK_NM, KWL_SET_PK_TH, KWL_SET_PK_TN, KWL_SET_PK_TR, KWL_SET_PK_TI,
        KWL_SET_PK_LH, nullptr, KWL_SET_MF_ON, KWL_SET_WIDEA4_ON, KWL_SET_OU_FD, KWL_SET_OU_FU, nullptr,
        KWL_SET_OU_ST, nullptr, KWL_SET_OS_ON, KWL_SET_OS_OFF, nullptr, KWL_SET_FORM_OFF, KWL_SET_SL_YES,
        KWL_SET_SL_NO, nullptr, KWL_SET_TGXMODE_ON, KWL_SET_TGXMODE_OFF, nullptr};
    // This is checked before indexing the 49-entry table, so 0 and anything above 48 write
    // nothing.
    if (code < 1 || code > 48) return;
    const LPCSTR str = reinterpret_cast<LPCSTR>(arg);
    switch (code) {
    case 9: NVPrintChnl(ch, KWL_JOBID, str); return;
    case 11:
        NVPrintChnl(ch, KWL_SET_PU);
        // The value goes through "%s", so any percent sign in it is printed as is and not read as
        // a conversion.
        NVPrintChnl(ch, "%s", str);
        return;
    case 12:
        NVPrintChnl(ch, KWL_SET_PS);
        NVPrintChnl(ch, "%s", str);
        return;
    case 31: NVPrintChnl(ch, KWL_SET_DL, static_cast<LONG>(arg)); return;
    // Sends the bin range, the mailbox mask and the selected mailboxes as 2- and 4-byte data, then
    // the mailbox template with its terminating NUL. A null status writes nothing.
    case 36: {
        const PRINTERSTATUS* ps = reinterpret_cast<const PRINTERSTATUS*>(arg);
        if (!ps) return;
        NVSendUMDData(ch, 200, 204, &ps->wMultibin1, 2);
        NVSendUMDData(ch, 200, 205, &ps->wMultibin0, 2);
        NVSendUMDData(ch, 200, 201, &ps->dwMailboxMask, 4);
        NVSendUMDData(ch, 200, 202, &ps->dwMailbox, 4);
        NVSendUMDData(ch, 200, 206, KWL_SET_OU_MB, static_cast<DWORD>(std::strlen(KWL_SET_OU_MB) + 1));
        return;
    }
    case 41:
        NVPrintChnl(ch, KWL_SET_FORM_ON);
        NVPrintChnl(ch, KWL_SET_FORM_NUM, static_cast<DWORD>(arg));
        return;
    case 45: NVPrintChnl(ch, KWL_SET_QT, static_cast<LONG>(arg)); return;
    case 48: NVPrintChnl(ch, KWL_SET_RS, static_cast<LONG>(arg)); return;
    default:
        if (fixed[code]) NVPrintChnl(ch, fixed[code]);
        return;
    }
}

void NVSendGSCommand(const NVLAYOUT* lo, const PRINTERSTATUS* ps, NVCHNL* ch, int phase) {
    // Only phases 1, 2, 4 and 5 write anything, and a non-duplex layout writes nothing at phase 1.
    switch (phase) {
    case 1:
        if (lo->flLayout & NV_LO_DUPLEX) NVPrintChnl(ch, (lo->flLayout & NV_LO_DUPLEXBOOK) ? GS_2dpsE : GS_0dpsE);
        break;
    case 2: NVPrintChnl(ch, GS_poE, static_cast<LONG>(_GetPageOrient(lo, ps))); break;
    case 4: {
        POINTL org = NVPageOrigin(lo, ps);
        NVPrintChnl(ch, GS_loE, org.x, org.y);
        break;
    }
    case 5:
        // Copies and form feed go out only when this page completes a sheet. The UMD 11 command
        // follows every page end.
        if (NVPageEndsSheet(lo)) {
            NVPrintChnl(ch, GS_coO, static_cast<LONG>(NVSheetCopies(ps)));
            NVPrintChnl(ch, GS_FF);
        }
        NVSendUMDCommand(ch, 11, 0);
        break;
    default: break;
    }
}

namespace {

bool Landscape(const PRINTERSTATUS* ps) { return ps->wOrientation == 2; }
// True for any non-zero NupKind value other than 3.
bool NupNot3(const NVLAYOUT* lo) { return NupKind(lo) != 0 && NupKind(lo) != 3; }

// Binding edges of the staple keys: A for one staple at the edge, B for
// the corner positions.
LPCSTR BindingEdgeA(const NVLAYOUT* lo, const PRINTERSTATUS* ps) {
    // Portrait with no N-up gives SE here, while BindingEdgeB gives LE for the same inputs; the
    // two always pick opposite edges.
    bool se = Landscape(ps) ? NupNot3(lo) : !NupNot3(lo);
    return se ? KWL_SET_BD_SE : KWL_SET_BD_LE;
}
LPCSTR BindingEdgeB(const NVLAYOUT* lo, const PRINTERSTATUS* ps) {
    bool le = Landscape(ps) ? NupNot3(lo) : !NupNot3(lo);
    return le ? KWL_SET_BD_LE : KWL_SET_BD_SE;
}

SHORT AtMost(int v, int limit) { return static_cast<SHORT>(v > limit ? limit : v); }
SHORT AtLeast(int v, int limit) { return static_cast<SHORT>(v < limit ? limit : v); }

}  // namespace

void NVSendKWLStaple(const NVLAYOUT* lo, PRINTERSTATUS* ps, NVCHNL* ch) {
    if (!(lo->flLayout & NV_LO_STAPLER)) return;
    if (!(lo->flLayout & NV_LO_STAPLE)) {
        NVPrintChnl(ch, KWL_SET_FI_NN);
        return;
    }
    // Bit 0 of wKwlState is set exactly when this switch writes a binding-edge key. An unknown
    // position writes nothing and leaves the bit unchanged.
    switch (lo->wLayout[NV_WL_STAPLE]) {
    case 0:
        NVPrintChnl(ch, KWL_SET_FI_SP);
        NVPrintChnl(ch, KWL_SET_SO_LE);
        ps->wKwlState &= ~0x1;
        break;
    case 1:
        NVPrintChnl(ch, KWL_SET_FI_BI);
        NVPrintChnl(ch, BindingEdgeA(lo, ps));
        ps->wKwlState |= 0x1;
        break;
    case 2:
        NVPrintChnl(ch, KWL_SET_FI_SP);
        NVPrintChnl(ch, KWL_SET_SO_RI);
        ps->wKwlState &= ~0x1;
        break;
    case 3:
    case 4:
        NVPrintChnl(ch, KWL_SET_FI_BI);
        NVPrintChnl(ch, lo->wLayout[NV_WL_STAPLE] == 3 ? KWL_SET_SO_LE : KWL_SET_SO_RI);
        NVPrintChnl(ch, BindingEdgeB(lo, ps));
        ps->wKwlState |= 0x1;
        break;
    default: break;
    }
}

void _OutputOffset(NVCHNL* ch, LPCSTR whole, LPCSTR decimal, SHORT min, SHORT max, SHORT step, SHORT value) {
    // Values are in tenths. When the model's min, max and step are all multiples of 10, the value
    // is written whole and truncated toward zero (25 gives 2); otherwise it is written with one
    // decimal.
    if (min % 10 == 0 && max % 10 == 0 && step % 10 == 0) {
        NVPrintChnl(ch, whole, static_cast<LONG>(value / 10));
        return;
    }
    // Sign and magnitude are printed separately because -3 / 10 is 0 and would lose the sign: -3
    // becomes "-0.3" and -15 becomes "-1.5".
    LONG mag = value < 0 ? -static_cast<LONG>(value) : value;
    NVPrintChnl(ch, decimal, value < 0 ? "-" : "", mag / 10, mag % 10);
}

void NVSendKWLOffset(const NVLAYOUT* lo, const PRINTERSTATUS* ps, NVCHNL* ch) {
    const WORD binding = lo->wLayout[NV_WL_DUPLEXBINDING];
    const bool duplex = (lo->flLayout & NV_LO_DUPLEX) != 0;
    if (duplex) {
        NVPrintChnl(ch, KWL_SET_DX_ON);
        // Skipped when the staple keys already wrote a binding edge.
        if (!(ps->wKwlState & 0x1)) {
            // True for binding 1 in portrait or any other binding in landscape. For example,
            // binding 0 in portrait gives false and, without N-up, LE.
            bool topPortrait = (binding == 1) == !Landscape(ps);
            LPCSTR edge;
            if (topPortrait)
                edge = NupKind(lo) ? (NupKind(lo) == 3 ? KWL_SET_BD_SE : KWL_SET_BD_LE) : KWL_SET_BD_SE;
            else
                edge = NupNot3(lo) ? KWL_SET_BD_SE : KWL_SET_BD_LE;
            NVPrintChnl(ch, edge);
        }
    } else {
        NVPrintChnl(ch, KWL_SET_DX_OFF);
    }
    // Entries 0-2 hold min, max and step for the top offsets and entries 3-5 the same for the left
    // offsets. Entries 7 and 10 cap the binding margins added to top and left.
    const WORD* t = ps->wModelTable;
    const SHORT top = static_cast<SHORT>(ps->wPanelValues[0]), left = static_cast<SHORT>(ps->wPanelValues[1]);
    const SHORT bx = static_cast<SHORT>(lo->wLayout[NV_WL_BINDX]), by = static_cast<SHORT>(lo->wLayout[NV_WL_BINDY]);
    const int max114 = static_cast<SHORT>(t[7]), max118 = static_cast<SHORT>(t[10]);
    auto TO = [&](SHORT v) { _OutputOffset(ch, KWL_SET_TO_FNT, KWL_SET_TO_FNT_P, t[0], t[1], t[2], v); };
    auto TB = [&](SHORT v) { _OutputOffset(ch, KWL_SET_TB_REAR, KWL_SET_TB_REAR_P, t[0], t[1], t[2], v); };
    auto LO = [&](SHORT v) { _OutputOffset(ch, KWL_SET_LO_FNT, KWL_SET_LO_FNT_P, t[3], t[4], t[5], v); };
    auto LB = [&](SHORT v) { _OutputOffset(ch, KWL_SET_LB_REAR, KWL_SET_LB_REAR_P, t[3], t[4], t[5], v); };
    if (!duplex) {
        TO(top);
        LO(left);
    } else if (binding == 1) {
        // Binding 1 moves the front top offset by bx and the rear by -by, clamped to plus or minus
        // max114. For example, top 10 with bx 50 gives 60, which is capped to 50 when max114 is
        // 50.
        TO(AtMost(top + bx, max114));
        TB(AtLeast(top - by, -max114));
        LO(left);
        LB(left);
    } else if (binding == 0) {
        // Binding 0 does the same on the left offsets with max118. Any other binding reverses the
        // signs of the two margins, so left 20 with bx 50 gives -30.
        LO(AtMost(left + bx, max118));
        LB(AtLeast(left - by, -max118));
        TO(top);
        TB(top);
    } else {
        LO(AtLeast(left - bx, -max118));
        LB(AtMost(left + by, max118));
        TO(top);
        TB(top);
    }
}

void NVSendKWLTermJob(const NVLAYOUT* lo, NVCHNL* ch) {
    // Written only when both form flags are set. The result is a complete KWL SET line turning the
    // form off.
    if ((lo->flLayout & (NV_LO_FORM_RESIDENT | NV_LO_FORM_KWL)) != (NV_LO_FORM_RESIDENT | NV_LO_FORM_KWL)) return;
    NVPrintChnl(ch, KWL_In);
    NVPrintChnl(ch, KWL_SP);
    NVPrintChnl(ch, KWL_AC_SET);
    NVPrintChnl(ch, KWL_SET_FORM_OFF);
}
