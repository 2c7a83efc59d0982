// Resources of the NT 4.0 build's Utility pages: the document page's and
// the printer page's templates in both language sets, the monitor button's
// picture and the tool-tip texts of the buttons that start the status
// monitor of the model's generation.
#include "pages/dlgbuilder.h"
#include "pages/uires.h"

namespace {

using namespace nvdlg;

// A push-like check box that shows a picture: it starts the monitor and is
// released again by the page.
const DWORD MONITORBTN = BS_AUTOCHECKBOX | BS_PUSHLIKE | BS_BITMAP | WS_TABSTOP | WS_VISIBLE;
const DWORD SEPARATOR = SS_ETCHEDHORZ | WS_VISIBLE;

// The two monitor products' labels (generation 2 and 3) and the description.
const char kNvw2En[] = "Norva Printer Status Window";
const char kNvw2Pt[] = "Janela de Estado da Impressora Norva";
const char kNvw3En[] = "Norva Status Monitor";
const char kNvw3Pt[] = "Monitor de Estado Norva";

}  // namespace

void NVAddUtilityResources(NVUiResourceBuilder& b) {
    static NVDlgTemplates t;
    t.add(b, 1004, PAGE, 252, 218, "Utility", "Utilitário",
          {{BTN, 10500, CHECK, "&Monitor the printing status", "&Controlar o Estado de Impressão"},
           {STA, 10501, LABEL, kNvw2En, kNvw2Pt},
           {STA, 10502, LABEL, kNvw3En, kNvw3Pt},
           {STA, 10503, SEPARATOR, "", ""},
           {STA, 10504, LABEL, "Displays error information, etc", "Apresentar informações sobre erros, etc."},
           {BTN, 10505, MONITORBTN, "", "", 74, 80, 40, 40},
           {BTN, 10506, PUSH, "Monitoring &Preferences...", "Controlar &Preferências...", 120, 100, 120, 14}},
          NVDlgLayout{true, 74, 8});
    t.add(b, 1103, PAGE, 252, 218, "Utility", "Utilitário",
          {{STA, 11300, LABEL, kNvw2En, kNvw2Pt},
           {STA, 11301, LABEL, kNvw3En, kNvw3Pt},
           {STA, 11302, SEPARATOR, "", ""},
           {STA, 11303, LABEL, "Displays error information, etc.", "Apresentar informações sobre erros, etc."},
           {BTN, 11304, MONITORBTN, "", "", 4, 60, 40, 40},
           {BTN, 11305, PUSH, "Monitoring &Preferences...", "Controlar &Preferências...", 50, 80, 120, 14}},
          NVDlgLayout{false, 4, 8});
    t.addTips(b);
    // The monitor buttons' tips name the program of the model's generation.
    b.strings(7081, u"Starts the printer status window", u"Inicia a janela de estado da impressora");
    b.strings(7082, u"Starts the status monitor", u"Inicia o monitor de estado");
    b.strings(7261, u"Starts the printer status window", u"Inicia a janela de estado da impressora");
    b.strings(7262, u"Starts the status monitor", u"Inicia o monitor de estado");
    b.bitmap(30000, NVUiPicture(32, 32, 30000));
}
