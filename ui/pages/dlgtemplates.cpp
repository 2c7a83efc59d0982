// Templates of the settings dialogs in both language sets (1xxx served,
// 2xxx English), their icons and the strings they show.
#include <deque>
#include <set>
#include <string>
#include <initializer_list>
#include <vector>
#include "services.h"
#include "dlgbuilder.h"
#include "uires.h"

namespace {

using namespace nvdlg;
using Item = NVDlgItem;

// A static control that shows an icon. The template carries no image: the duplex dialog puts its
// pictures into two such controls with STM_SETICON at run time.
const DWORD ICON = SS_ICON | WS_VISIBLE;
// An owner-drawn static paints nothing by itself, so its dialog must draw it when WM_DRAWITEM
// asks. The graphics dialog has four of these.
const DWORD OWNER = SS_OWNERDRAW | WS_VISIBLE;
// A left-aligned, bordered single-line edit that scrolls sideways as text grows past its width.
// Numeric fields add ES_NUMBER, so typing accepts only digits.
const DWORD EDIT = ES_LEFT | ES_AUTOHSCROLL | WS_TABSTOP | WS_VISIBLE | WS_BORDER;
// A drop-down list combo. The user picks a row but cannot type, and a vertical scroll bar appears
// once the rows outrun the drop-down.
const DWORD DROP = CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP | WS_VISIBLE;
// A single-selection list box. LBS_NOTIFY makes it tell its dialog about clicks and selection
// changes; a list without it stays silent.
const DWORD LIST = LBS_NOTIFY | WS_VSCROLL | WS_TABSTOP | WS_VISIBLE | WS_BORDER;
// The list box with LBS_MULTIPLESEL, where each click toggles a row, so several rows can be
// selected at once. The options dialog uses it for the optional sources, ROM modules and output
// trays.
const DWORD MLIST = LBS_NOTIFY | LBS_MULTIPLESEL | WS_VSCROLL | WS_TABSTOP | WS_VISIBLE | WS_BORDER;
// An up-down paired with an edit. UDS_SETBUDDYINT writes its position as a number into the buddy,
// UDS_ALIGNRIGHT places it at the buddy's right edge, UDS_ARROWKEYS lets the arrow keys step it,
// and UDS_NOTHOUSANDS keeps separators out of that number, so digit-only buddies hold only digits.
const DWORD UPDOWN = UDS_SETBUDDYINT | UDS_ALIGNRIGHT | UDS_ARROWKEYS | UDS_NOTHOUSANDS | WS_VISIBLE;

// Shared buttons appended to most dialog lists. OK uses DEFPUSH, while every other shared button
// uses PUSH.
const Item kOk = {BTN, IDOK, DEFPUSH, "OK", "OK"};
// With IDCANCEL as its id, the dialog manager also routes Escape and the close box here as a
// Cancel command.
const Item kCancel = {BTN, IDCANCEL, PUSH, "Cancel", "Cancelar"};
// 10005 is the Help command id; the duplex dialog answers it with context help for the whole
// dialog.
const Item kHelp = {BTN, 10005, PUSH, "&Help", "Aj&uda"};
// 10004 is the Default command id. In the duplex dialog it resets the controls only, and the
// devmode changes only if OK follows.
const Item kDefault = {BTN, 10004, PUSH, "&Default", "&Predefinido"};

// The settings dialogs' templates: controls stacked from the left edge, the
// pages among them with the settings summary laid over that edge.
class Templates {
public:
    // Registers one dialog under its served id, with both caption languages and its controls. The
    // style defaults to DIALOG, and only PAGE sets the first layout member; the other two layout
    // values are the same for every template here.
    void add(NVUiResourceBuilder& b, WORD servedId, short cx, short cy, const char* en, const char* pt,
             std::initializer_list<Item> items, DWORD style = DIALOG) {
        t_.add(b, servedId, style, cx, cy, en, pt, items, NVDlgLayout{style == PAGE, 4, 9});
    }
    // Adds tool-tip resources from the templates this same object collected. NVAddDialogResources
    // calls it only after AddTemplates, so every template is known by then.
    void addTips(NVUiResourceBuilder& b) { t_.addTips(b); }

private:
    // The builder state shared by add and addTips. It is reachable only through TheTemplates, so
    // both calls see the same one.
    NVDlgTemplates t_;
};

// One Templates for the process, made on the first call and kept until exit. AddTemplates and
// NVAddDialogResources each fetch it here, which is what ties the tips to the templates added
// earlier.
Templates& TheTemplates() {
    static Templates t;
    return t;
}

// Registers every settings dialog in a fixed order: the Layout and Overlay pages with PAGE style,
// then the dialogs with the default style, from 1200 to 1213. Each entry gives the served id, the
// size cx and cy, the English and second-language captions and the control list. Every control
// carries its class, id, style and two texts. Ids from a template reappear in the dialog code,
// such as 15301 to 15313 in the duplex dialog.
void AddTemplates(NVUiResourceBuilder& b) {
    // Fetched once, so every add below lands in the same object. Two combos, 10229 on the Layout
    // page and 16302 in the substitution view, lack WS_VISIBLE and WS_TABSTOP: they are created
    // hidden and out of the Tab order. The shared buttons sit at different points in the lists,
    // such as Default first in the extended and printer dialogs and Execute between Cancel and
    // Help on the printer panel. The list order is the order the builder receives.
    Templates& t = TheTemplates();
    // The Layout page.
    t.add(b, 1001, 252, 218, "Layout", "Esquema",
          {{BTN, 10200, GROUP, "", ""},
           {BTN, 10201, CHECK, "Zoom &Options", "&Opções de Zoom"},
           {STA, 10202, LABEL, "Output P&aper", "Forma&to de Saída"},
           {CMB, 10203, DROP, "", ""},
           {BTN, 10204, CHECK, "&Zoom To ", "&Zoom "},
           {EDT, 10205, EDIT | ES_NUMBER, "", ""},
           {UPD, 10206, UPDOWN, "", ""},
           {STA, 10207, LABEL, "%", "%"},
           {STA, 10208, LABEL, "Location", "Localização"},
           {BTN, 10209, RADIOG, "&Upper Left", "&Sup. Esquerdo"},
           {BTN, 10210, RADIO, "&Center", "&Centro"},
           {BTN, 10211, CHECK, "Print &Layout", "&Esquema de Impressão"},
           {BTN, 10212, PUSH, "Prin&t Layout Settings...", "Def. Es&quema Impressão"},
           {BTN, 10213, CHECK, "&Watermark", "&Marca de Água"},
           {BTN, 10214, PUSH, "Water&mark Settings...", "De&f. Marca de Água"},
           {BTN, 10215, CHECK, "Rotat&e by 180° ", "&Rodar 180"},
           {BTN, 10216, CHECK, "Duple&x", "Dúple&x"},
           {BTN, 10217, PUSH, "Duplex Settin&gs...", "Defin&ição Dúplex"},
           {STA, 10218, LABEL, "Binding Position:", "Posição de União"},
           {BTN, 10219, RADIOG, "Le&ft", "Esq&uerda"},
           {BTN, 10220, RADIO, "To&p", "Su&perior"},
           {BTN, 10221, RADIO, "R&ight", "&Direita"},
           {BTN, 10222, CHECK, "&Staple", "A&grafar"},
           {STA, 10223, LABEL, "", ""},
           {BTN, 10224, RADIOG, "Top-Left(&4)", "Superior-Esquerda(&4)"},
           {BTN, 10225, RADIO, "Top(&5)", "Superior(&5)"},
           {BTN, 10226, RADIO, "Top-Right(&6)", "Superior-Direita(&6)"},
           {BTN, 10227, RADIO, "Left(&1)", "Esquerda(&1)"},
           {BTN, 10228, RADIO, "Right(&3)", "Direita(&3)"},
           {CMB, 10229, CBS_DROPDOWNLIST | WS_VSCROLL, "", ""}},
          PAGE);
    // The Overlay page.
    t.add(b, 1002, 252, 218, "Overlay", "Fundo de Página",
          {{BTN, 10300, CHECK, "Form &Overlay", "&Fundo de Página"},
           {BTN, 10301, GROUP, "Overlay Setting", "Defin. Fundo Página"},
           {STA, 10302, LABEL, "&Form", "&Página"},
           {CMB, 10303, DROP, "", ""},
           {BTN, 10304, RADIOG, "Overlay Pri&nt", "&Impressão Fundo de Página"},
           {BTN, 10305, PUSH, "De&tail...", "De&talhe"},
           {BTN, 10306, RADIO, "&Create Overlay Data", "&Criar Fundo de Página"},
           {BTN, 10307, PUSH, "&Setting...", "&Definições"},
           {BTN, 10308, PUSH, "&Edit...", "&Editar"},
           {BTN, 10003, PUSH, "&Version Info", "&Versão..."}},
          PAGE);
    // Graphics settings.
    t.add(b, 1200, 280, 230, "More Settings", "Mais Definições",
          {{STA, 15022, LABEL, "Print &Quality", "&Qualidade de Impressão"},
           {STA, 15023, LABEL, "600dpi", "600ppp"},
           {TRK, 15024, TRACK, "", ""},
           {STA, 15025, LABEL, "300dpi", "300ppp"},
           {BTN, 15026, CHECK, "1200&dpi", "1200&ppp"},
           {BTN, 15000, GROUP, "Graphics", "Gráficos"},
           {BTN, 15001, RADIOG, "&None", "&Nenhum"},
           {BTN, 15002, RADIO, "H&alftoning", "&Meios-tons"},
           {BTN, 15003, RADIO, "&Graylume", "&Graylume"},
           {STA, 15008, LABEL, "&Smooth", "&Suave"},
           {TRK, 15004, TRACK, "", ""},
           {STA, 15006, LABEL, "Sharp", "Nítido"},
           {STA, 15011, LABEL, "L&ight", "&Claro"},
           {TRK, 15009, TRACK, "", ""},
           {STA, 15013, LABEL, "Dark", "Escuro"},
           {STA, 15018, OWNER, "", ""},
           {STA, 15019, OWNER, "", ""},
           {STA, 15021, OWNER, "", ""},
           {STA, 15020, OWNER, "", ""},
           {BTN, 15017, PUSH, "&Color Adjustment...", "Ajuste de &Cor..."},
           {BTN, 15014, CHECK, "&Printer Halftone", "Meios-tons da &Impressora"},
           {BTN, 15016, CHECK, "&Zentrim", "&Zentrim"},
           {BTN, 15015, CHECK, "&Toner Save", "&Poupança de Toner"},
           {BTN, 15027, CHECK, "High Speed &Graphics Output", "Saída de &Gráficos de Alta Velocidade"},
           kOk, kCancel, kHelp, kDefault});
    // Page layout.
    t.add(b, 1201, 250, 200, "Print Layout Settings", "Definições de Esquema de Impressão",
          {{BTN, 15100, GROUP, "Pages", "Páginas"},
           {BTN, 15101, RADIOG, "&2 Pages", "&2 Páginas"},
           {BTN, 15102, RADIO, "&4 Pages", "&4 Páginas"},
           {BTN, 15103, GROUP, "Page Order", "Ordem das Páginas"},
           {BTN, 15104, RADIOG, "&Left to right", "Da &esquerda para a direita"},
           {BTN, 15105, RADIO, "&Right to left", "Da &direita para a esquerda"},
           {BTN, 15106, RADIO, "&Up to down", "De &cima para baixo"},
           {BTN, 15107, RADIO, "&Z order", "Ordem &Z"},
           {BTN, 15109, RADIO, "R&ev N order", "Ordem N &inv."},
           {BTN, 15108, RADIO, "Re&v Z order", "Ordem Z in&v."},
           {BTN, 15110, RADIO, "&N order", "Ordem &N"},
           {BTN, 15112, BS_OWNERDRAW | WS_VISIBLE, "", ""},
           {BTN, 15113, BS_OWNERDRAW | WS_VISIBLE, "", ""},
           {BTN, 15114, BS_OWNERDRAW | WS_VISIBLE, "", ""},
           {BTN, 15115, BS_OWNERDRAW | WS_VISIBLE, "", ""},
           {BTN, 15116, BS_OWNERDRAW | WS_VISIBLE, "", ""},
           {BTN, 15117, BS_OWNERDRAW | WS_VISIBLE, "", ""},
           {BTN, 15118, BS_OWNERDRAW | WS_VISIBLE, "", ""},
           {BTN, 15119, CHECK, "&Binding Method", "Método de &Encadernação"},
           {BTN, 15120, GROUP, "Open From", "Abrir a Partir de"},
           {BTN, 15121, RADIOG, "Le&ft", "Es&querda"},
           {BTN, 15122, RADIO, "Ri&ght", "Di&reita"},
           {BTN, 15123, RADIO, "&Top", "&Cima"},
           {BTN, 15124, RADIO, "B&ottom", "&Baixo"},
           {BTN, 15111, CHECK, "&Print the Frame", "Imprimir a &Moldura"},
           kOk, kCancel, kHelp});
    // Duplex.
    t.add(b, 1203, 200, 150, "Duplex Settings", "Definição Dúplex",
          {{BTN, 15300, GROUP, "Binding Margin", "Margem de Encadernação"},
           {STA, 15301, ICON, "", ""},
           {STA, 15302, LABEL, "&Front", "&Frente"},
           {EDT, 15303, EDIT | ES_NUMBER, "", ""},
           {UPD, 15304, UPDOWN, "", ""},
           {STA, 15305, LABEL, "mm", "mm"},
           {STA, 15306, ICON, "", ""},
           {STA, 15307, LABEL, "&Back", "&Verso"},
           {EDT, 15308, EDIT | ES_NUMBER, "", ""},
           {UPD, 15309, UPDOWN, "", ""},
           {STA, 15310, LABEL, "mm", "mm"},
           {STA, 15311, LABEL, "Start Page", "Página Inicial"},
           {BTN, 15312, RADIOG, "From F&ront", "Pela F&rente"},
           {BTN, 15313, RADIO, "From B&ack", "Pelo V&erso"},
           kOk, kCancel, kHelp, kDefault});
    // Installed options.
    t.add(b, 1204, 260, 260, "Optional Settings", "Definições Opcionais",
          {{STA, 15401, LABEL, "Installed &Memory:", "&Memória Instalada:"},
           {CMB, 15402, DROP, "", ""},
           {STA, 15403, LABEL, "KB", "KB"},
           {STA, 15404, LABEL, "MB", "MB"},
           {STA, 15407, LABEL, "Optional Paper &Source", "&Origem de Papel Opcional"},
           {LST, 15408, MLIST, "", ""},
           {LST, 15412, LIST, "", ""},
           {STA, 15405, LABEL, "&Optional ROM Module", "Módulo &ROM Opcional"},
           {LST, 15406, MLIST, "", ""},
           {LST, 15411, LIST, "", ""},
           {STA, 15409, LABEL, "Optional Output &Trays", "&Bandejas de Saída Opcionais"},
           {LST, 15410, MLIST, "", ""},
           {STA, 15414, LABEL, "Mult&ibin Mode Settings", "Definições do Modo &Multibandeja"},
           {CMB, 15415, DROP, "", ""},
           {STA, 15416, LABEL, "Bin &No.", "&N.º da Bandeja"},
           {EDT, 15417, EDIT, "", ""},
           {UPD, 15418, UPDOWN, "", ""},
           {BTN, 15419, CHECK, "Duplex Print &Unit", "&Unidade Dúplex"},
           {BTN, 15428, CHECK, "H&DD Unit", "Unidade &HDD"},
           kOk, kCancel, kHelp});
    // Extended settings.
    t.add(b, 1205, 260, 250, "Extended Settings", "Definições Avançadas",
          {{STA, 15500, LABEL, "G&raphic Mode", "Modo &Gráfico"},
           {CMB, 15501, DROP, "", ""},
           {BTN, 15502, GROUP, "TrueType Font", "Tipo de Letra TrueType"},
           {BTN, 15503, RADIOG, "Print TrueType fo&nts as bitmap", "Imprimir tipos de letra TrueType como &mapa de bits"},
           {BTN, 15504, RADIO, "Print TrueType font with su&bstituion", "Imprimir tipos de letra TrueType com su&bstituição"},
           {BTN, 15505, PUSH, "Se&tting", "De&finição"},
           {BTN, 15506, GROUP, "Offset", "Deslocamento"},
           {STA, 15507, LABEL, "T&op", "&Cima"},
           {STA, 15508, LABEL, "", ""},
           {STA, 15509, LABEL, "mm", "mm"},
           {TRK, 15510, TRACK, "", ""},
           {STA, 15511, LABEL, "&Left", "&Esquerda"},
           {STA, 15512, LABEL, "", ""},
           {STA, 15513, LABEL, "mm", "mm"},
           {TRK, 15514, TRACK, "", ""},
           {STA, 15515, LABEL, "&Paper", "&Papel"},
           {CMB, 15516, DROP, "", ""},
           {STA, 15517, LABEL, "Dens&ity", "Dens&idade"},
           {CMB, 15518, DROP, "", ""},
           {BTN, 15519, CHECK, "&Skip Blank Page", "&Saltar Páginas em Branco"},
           {BTN, 15520, CHECK, "Ignor&e the selected paper size", "Ignorar o &formato de papel seleccionado"},
           kDefault, kOk, kCancel, kHelp});
    // Output paper.
    t.add(b, 1206, 187, 93, "Output Paper Setting", "Definição Papel Saída",
          {{STA, 15600, LABEL, "Automatically reducing to next paper size.",
            "A reduzir automat. para formato seguinte."},
           {STA, 15601, LABEL, "Output P&aper", "Forma&to de Saída"},
           {CMB, 15602, DROP, "", ""},
           kOk, kCancel});
    // Custom paper size.
    t.add(b, 1207, 260, 230, "User Defined Paper Size", "Formato de Papel Definido pelo Utilizador",
          {{STA, 15713, LABEL, "Paper Size", "Formato do Papel"},
           {LST, 15714, LIST, "", ""},
           {STA, 15717, LABEL, "Paper Size Name", "Nome do Formato"},
           {EDT, 15718, EDIT, "", ""},
           {BTN, 15715, PUSH, "&Save", "&Guardar"},
           {BTN, 15716, PUSH, "&Delete", "&Eliminar"},
           {STA, 15703, LABEL, "Paper Width Range   :", "Intervalo da Largura  :"},
           {STA, 15704, LABEL, "", ""},
           {STA, 15705, LABEL, "Paper Length Range  :", "Intervalo do Comprimento :"},
           {STA, 15706, LABEL, "", ""},
           {STA, 15707, LABEL, "Paper &Width   :", "&Largura   :"},
           {EDT, 15708, EDIT | ES_NUMBER, "", ""},
           {UPD, 15709, UPDOWN, "", ""},
           {STA, 15710, LABEL, "Paper &Length  :", "&Comprimento  :"},
           {EDT, 15711, EDIT | ES_NUMBER, "", ""},
           {UPD, 15712, UPDOWN, "", ""},
           {BTN, 15700, GROUP, "Unit", "Unidade"},
           {BTN, 15701, RADIOG, "0.1&mm", "0,1&mm"},
           {BTN, 15702, RADIO, "0.01&inch", "0,01&pol"},
           kOk, kCancel, kHelp});
    // Printer panel.
    t.add(b, 1210, 280, 230, "Printer Setting", "Definição da Impressora",
          {{STA, 16000, LABEL, "&Standby", "&Espera"},
           {CMB, 16001, DROP, "", ""},
           {STA, 16002, LABEL, "&Tray Paper Size", "Formato do Papel da &Bandeja"},
           {CMB, 16003, DROP, "", ""},
           {STA, 16004, LABEL, "Time O&ut", "Tempo &Limite"},
           {CMB, 16005, DROP, "", ""},
           {STA, 16006, LABEL, "Sp&eed", "&Velocidade"},
           {CMB, 16007, DROP, "", ""},
           {STA, 16008, LABEL, "B&i-D", "B&i-D"},
           {CMB, 16009, DROP, "", ""},
           {STA, 16010, LABEL, "&Buffer Size", "Tamanho da &Memória Intermédia"},
           {CMB, 16011, DROP, "", ""},
           {STA, 16018, LABEL, "Error Co&de", "Código de E&rro"},
           {CMB, 16019, DROP, "", ""},
           {STA, 16021, LABEL, "&Page Protect", "&Protecção de Página"},
           {CMB, 16022, DROP, "", ""},
           {BTN, 16012, CHECK, "To&ner Error", "Erro de To&ner"},
           {BTN, 16013, CHECK, "Auto &Continue", "&Continuar Automaticamente"},
           {BTN, 16014, CHECK, "&Page Protect", "&Protecção de Página"},
           {BTN, 16020, CHECK, "A&void Error", "E&vitar Erro"},
           {BTN, 16023, CHECK, "D&ot Correction", "C&orrecção de Pontos"},
           {BTN, 16015, PUSH, "Tone&r Level Clear", "Repor Nível do Tone&r"},
           {BTN, 16016, PUSH, "OPC &Level Clear", "Repor Nível do &OPC"},
           kDefault, kOk, kCancel,
           {BTN, 16017, PUSH, "E&xecute", "E&xecutar"},
           kHelp});
    // Confirmation before a toner counter reset. It has three fixed lines of text and only OK and
    // Cancel. All three lines share IDC_STATIC as their id, so no line can be told apart by id.
    t.add(b, 1211, 220, 90, "Toner Level Clear", "Repor Nível do Toner",
          {{STA, IDC_STATIC, LABEL, "Resetting the toner cartridge counter returns the counter to 100%.",
            "A reposição do contador do cartucho de toner devolve o contador a 100%."},
           {STA, IDC_STATIC, LABEL, "Reset the counter only when replacing the toner cartridge.",
            "Reponha o contador só ao substituir o cartucho de toner."},
           {STA, IDC_STATIC, LABEL, "Click OK to reset the counter.", "Clique em OK para repor o contador."},
           kOk, kCancel});
    // The photoconductor counter confirmation, built the same way as the toner one above, with its
    // own id and texts.
    t.add(b, 1212, 220, 90, "OPC Level Clear", "Repor Nível do OPC",
          {{STA, IDC_STATIC, LABEL, "Resetting the photoconductor unit counter returns the counter to100%.",
            "A reposição do contador da unidade fotocondutora devolve o contador a 100%."},
           {STA, IDC_STATIC, LABEL, "Reset the counter only when replacing the photoconductor unit.",
            "Reponha o contador só ao substituir a unidade fotocondutora."},
           {STA, IDC_STATIC, LABEL, "Click OK to reset the counter.", "Clique em OK para repor o contador."},
           kOk, kCancel});
    // Substitution view.
    t.add(b, 1213, 225, 115, "Font Substitution", "Substituição de Fontes",
          {{STA, 16300, LABEL, "Font substitution &Table", "&Tabela de Substituição de Fontes"},
           {LST, 16301, LIST | LBS_SORT, "", ""},
           {CMB, 16302, CBS_DROPDOWNLIST | WS_VSCROLL, "", ""},
           {BTN, IDOK, PUSH, "OK", "OK"}});
}

// One string resource in both languages, registered under its id.
struct Text {
    // The id that NVDlgString and the message boxes ask for. Every id in kTexts is distinct.
    UINT id;
    // English text as a UTF-16 literal.
    const WCHAR* en;
    // Second-language text for the same id.
    const WCHAR* pt;
};

// The 9xxx ids are the messages, including two short headings, and the 1xxx ids are rows of the
// settings lists. The same text may appear under several ids, such as OFF under 1100 and 1110, or
// Normal under 1109 and 1113. Each is its own resource, so changing one leaves the other as it is.
const Text kTexts[] = {
    // Messages.
    {9000, u"WARNING!", u"ATENÇÃO!"},
    {9500, u"ERROR!", u"ERRO!"},
    {9010, u"A Watermark cannot be printed when the Graphic Mode is set to Raster.",
     u"Não é possível imprimir uma marca de água quando o Modo Gráfico é Rasterização."},
    {9044, u"You cannot create form data when the Graphic Mode is set to Raster.",
     u"Não é possível criar dados de formulário quando o Modo Gráfico é Rasterização."},
    {9027, u"The paper type or size you selected can only be ejected to the Face-down Tray or the Face-up Tray.",
     u"O tipo ou formato de papel seleccionado só pode ser ejectado para a bandeja de face p/ baixo ou de face p/ "
     u"cima."},
    {9503, u"Current paper size requires 300dpi. Changing Print Quality to 300dpi.",
     u"O formato de papel actual requer 300ppp. A alterar a Qualidade de Impressão para 300ppp."},
    {9504, u"Duplex printing is not possible with the current selected Paper size or type. Do you want to continue?",
     u"A impressão dúplex não é possível com o formato ou tipo de papel seleccionado. Deseja continuar?"},
    {9501,
     u"Paper Size Setting Error. Please make sure settings do not exceed the limitation of Paper Width and Length.",
     u"Erro na definição do formato do papel. Verifique se as definições não excedem os limites de largura e "
     u"comprimento."},
    {9507, u"User Defined Paper Size", u"Formato de Papel Definido pelo Utilizador"},
    {9015, u"Please enter file name to be saved.", u"Introduza o nome a guardar."},
    {9011, u"The maximum number is 20. Please remove one.", u"O número máximo é 20. Elimine um."},
    {9045,
     u"The current User Defined Paper Size will be changed with the new setting values. Do you want to proceed?",
     u"O formato de papel definido pelo utilizador será alterado com os novos valores. Deseja continuar?"},
    {9016, u"Cannot find specified name.", u"Não é possível encontrar o nome especificado."},
    {9046, u"The current User Defined Paper Size is used with Zoom Options. Do you want to set Zoom OFF?",
     u"O formato de papel definido pelo utilizador é usado com o Zoom. Deseja desactivar o Zoom?"},
    {9013, u"Do you want to delete?", u"Deseja eliminar?"},
    {9014, u"Delete", u"Eliminar"},
    {9051,
     u"The Staple feature is not available when Binding Method is selected in the Page Layout dialog box. Staple "
     u"feature will be disabled.",
     u"A função Agrafar não está disponível com o Método de Encadernação. A função Agrafar será desactivada."},
    {9043,
     u"The Duplex Binding Margins will be reset to 0 mm and the Start Page will be reset to Front. Do you want to "
     u"proceed?",
     u"As margens de encadernação dúplex serão repostas a 0 mm e a página inicial será a Frente. Deseja continuar?"},
    {9048,
     u"The Staple feature is not available with the selected Paper Size or Paper Type. The Staple feature will be "
     u"disabled.",
     u"A função Agrafar não está disponível para o tipo ou formato de papel seleccionado. Esta função será "
     u"desactivada."},
    {9049,
     u"The selected Staple position is not available with the current Paper Size. The Staple position will be set "
     u"to Top-Left.",
     u"A posição de agrafamento seleccionada não está disponível para o formato de papel seleccionado. A posição de "
     u"agrafamento será definida para Superior-Esquerda."},
    {9036, u"You can not Offset Stacking print by selected paper.",
     u"Não é possível imprimir o formato de papel seleccionado quando usar a função Empilhar/Ordenar."},
    {9047, u"Form Overlay is not available with the <Rotate by 180> function. Set <Rotate by 180> off.",
     u"O Fundo de Página não está disponível com a função <Rodar 180>. Desactive <Rodar 180>."},
    {9506, u"Cannot set zoom OFF for currently set paper.",
     u"Não é possível desactivar o zoom para o papel actual."},
    {9052, u"The Duplex feature is not available with the selected Paper Size. The Duplex feature will be disabled.",
     u"A função Dúplex não está disponível para o formato de papel seleccionado. Esta função será desactivada."},
    {9053, u"The Staple feature is not available with the selected Paper Size. The Staple feature will be disabled.",
     u"A função Agrafar não está disponível para o formato de papel seleccionado. Esta função será desactivada."},
    {9006, u"Print Layout Setting is not available. Do you want to proceed?",
     u"A definição de esquema de impressão não está disponível. Deseja continuar?"},
    {9034,
     u"The paper type you selected cannot be printed when using the Duplex function. Click OK to print without using "
     u"the Duplex function.",
     u"O tipo de papel seleccionado não pode ser impresso com a função Dúplex. Clique em OK para imprimir sem a "
     u"função Dúplex."},
    {9050, u"Binding Method is not available when the Staple feature is enabled. Binding Method will be disabled.",
     u"O Método de Encadernação não está disponível com a função Agrafar. O Método de Encadernação será desactivado."},
    {9505,
     u"The paper type or size you selected cannot be printed when using the Duplex function. Click OK to print "
     u"without using the Duplex function.",
     u"O tipo ou formato de papel seleccionado não pode ser impresso com a função Dúplex. Clique em OK para "
     u"imprimir sem a função Dúplex."},
    {9509, u"Stacker will be set as the Output Tray setting to allow the Staple feature to be used.",
     u"O Empilhador será definido como bandeja de saída para permitir a função Agrafar."},
    {9511, u"The Staple feature is not available with the selected Paper Size or Paper Type.",
     u"A função Agrafar não está disponível para o tipo ou formato de papel seleccionado."},
    {9512, u"Binding Method is not available when the Staple feature is enabled. Binding Method will be disabled.",
     u"O Método de Encadernação não está disponível com a função Agrafar. O Método de Encadernação será desactivado."},
    // Lists.
    {1002, u"No Optional Font Card", u"Sem Cartão de Tipos de Letra Opcional"},
    {1050, u"Raster", u"Rasterização"},
    {1051, u"Standard", u"Padrão"},
    {1100, u"OFF", u"DESLIGADO"},
    {1101, u"5 min", u"5 min"},
    {1102, u"15 min", u"15 min"},
    {1103, u"30 min", u"30 min"},
    {1104, u"60 min", u"60 min"},
    {1105, u"Enable", u"Activar"},
    {1106, u"Disable", u"Desactivar"},
    {1107, u"sec", u"seg"},
    {1108, u"Fast", u"Rápido"},
    {1109, u"Normal", u"Normal"},
    {1110, u"OFF", u"DESLIGADO"},
    {1111, u"Nibble", u"Nibble"},
    {1112, u"ECP", u"ECP"},
    {1113, u"Normal", u"Normal"},
    {1114, u"Maximum", u"Máximo"},
    {1115, u"Minimum", u"Mínimo"},
    {1116, u"Ignore", u"Ignorar"},
    {1117, u"Space", u"Espaço"},
    {1118, u"Auto", u"Auto"},
    {1119, u"ON", u"LIGADO"},
};

}  // namespace

// Feeds all dialog resources to the builder in order: templates, the twelve duplex icons, the
// strings, then the tool tips. The duplex dialog picks an icon id as a base plus a binding edge of
// 0 to 2: 31001 front portrait, 31004 front landscape, 31007 back portrait, 31010 back landscape.
// For example, landscape with edge 1 uses 31005 for the front and 31011 for the back.
void NVAddDialogResources(NVUiResourceBuilder& b) {
    // Must run before addTips, which draws on the templates added here.
    AddTemplates(b);
    // Duplex pictures: front and back side, portrait and landscape, by binding edge.
    for (WORD id = 31001; id <= 31012; ++id)
        b.icon(id);
    // Each entry gives one id with its two texts, in table order.
    for (const Text& t : kTexts)
        b.strings(t.id, t.en, t.pt);
    // Runs last, once every template is in the shared object.
    TheTemplates().addTips(b);
}
