// Resources of the installed-option synchronisation: the "please wait"
// dialog shown while the printer is asked (1215) and the communication-error
// dialog (1216), both language sets, and the text the first one receives.
#include "pages/dlgbuilder.h"
#include "pages/uires.h"
#include "sync40.h"

void NVAddSyncResources(NVUiResourceBuilder& b) {
    using namespace nvdlg;
    static NVDlgTemplates t;
    // The waiting text is set when the dialog opens, in the sheet's language.
    t.add(b, NV_DLG_CHECKING, DIALOG | WS_VISIBLE, 200, 40, "Norva", "Norva",
          {{STA, NV_IDC_CHECKING_TEXT, LABEL, "", "", 10, 14, 180, 12}}, NVDlgLayout{false, 10, 8});
    t.add(b, NV_DLG_COMM_ERROR, DIALOG, 220, 70, "Norva", "Norva",
          {{STA, NV_IDC_COMM_ERROR_TEXT, LABEL,
            "A communication error has occurred. Make sure the printer power is on and check cable connections.",
            "Ocorreu um erro de comunicação. Verifique se a impressora está activada e se os cabos estão ligados.",
            10, 8, 200, 32},
           {BTN, IDOK, DEFPUSH, "OK", "OK", 85, 48, 50, 14}},
          NVDlgLayout{false, 10, 8});
    b.strings(NV_STR_CHECKING, u"Checking Printer Status, Please wait...",
              u"A verificar estado da impressora. É favor aguardar...");
}
