// Resources of the Watermark and Custom settings dialogs: their templates
// in both language sets, the location names, the file dialog's strings and
// the dialogs' messages.
#include "dlgbuilder.h"
#include "uires.h"
#include "watermark.h"

namespace {

using namespace nvdlg;
using Item = NVDlgItem;

const DWORD FRAME = SS_LEFT | WS_VISIBLE;  // the preview paints its own frame
// ES_AUTOHSCROLL lets a text longer than the field, up to the EM_LIMITTEXT limits set in
// InitializeSetting, be typed.
const DWORD EDIT = ES_LEFT | ES_AUTOHSCROLL | WS_TABSTOP | WS_VISIBLE | WS_BORDER;
// CBS_DROPDOWNLIST allows picking only, not typing. CBS_HASSTRINGS keeps the row text that
// CB_GETLBTEXT and CB_FINDSTRINGEXACT read back for the font combo.
const DWORD DROP = CBS_DROPDOWNLIST | CBS_HASSTRINGS | WS_VSCROLL | WS_TABSTOP | WS_VISIBLE;
// LBS_SORT keeps the list alphabetical whatever order names are added in, and LBS_NOTIFY sends
// selection changes to the dialog.
const DWORD LIST = LBS_NOTIFY | LBS_SORT | LBS_HASSTRINGS | WS_VSCROLL | WS_TABSTOP |
                   WS_VISIBLE | WS_BORDER;
// There is no UDS_AUTOBUDDY, so InitializeSetting attaches the angle edit with UDM_SETBUDDY and
// sets the -180..180 range; UDS_SETBUDDYINT then writes the position into that edit.
const DWORD UPDOWN = UDS_SETBUDDYINT | UDS_ALIGNRIGHT | UDS_ARROWKEYS | WS_VISIBLE;

// A string resource id with its English and Portuguese text.
struct Text {
    UINT id;
    const char16_t* en;
    const char16_t* pt;
};

// Ids 1150 to 1154 run centre, top-left, top-right, bottom-left, bottom-right, the same order as
// the Position values 0 to 4 the preview handles.
const Text kTexts[] = {
    {1150, u"Center", u"Centro"},
    {1151, u"Top-Left", u"Superior-Esquerda"},
    {1152, u"Top-Right", u"Superior-Direita"},
    {1153, u"Bottom-Left", u"Inferior-Esquerda"},
    {1154, u"Bottom-Right", u"Inferior-Direita"},
    {1155, u"File Select", u"Ficheiro"},
    {1156, u"Bitmap File(*.bmp)", u"Ficheiro Bitmap (*.bmp)"},
    {1157, u"bmp", u"bmp"},
    {9012, u"Specified name already exists. Do you want to overwrite?", u"O nome indicado já existe. Quer sobrepor?"},
    {9017, u"This name cannot be used. Please enter a different name.",
     u"Impossível usar este nome. Insira um outro nome."},
    {NV_MSG_STAMP_NOFILE, u"Please select file.", u"Seleccione o ficheiro."},
    {NV_MSG_STAMP_NOTEXT, u"Please enter text to be printed as Watermark.",
     u"Insira o texto a imprimir como marca de água."},
    {NV_MSG_STAMP_WRITE_FAILED, u"The watermark could not be saved. Your changes have not been kept.",
     u"Não foi possível gravar a marca de água. As alterações não foram guardadas."},
};

}  // namespace

void NVAddWatermarkResources(NVUiResourceBuilder& b) {
    // A function-local static, so it is constructed once and shared by every call.
    static NVDlgTemplates t;
    // Controls without a place of their own stack in the right column.
    const NVDlgLayout layout{false, 166, 9};
    // Controls given coordinates keep them, and the rest stack in the right column.
    // InitializeSetting shows and hides IDC_STAMP_TEXTGROUP..IDC_STAMP_ANGLESPIN and
    // IDC_STAMP_BMPGROUP..IDC_STAMP_BROWSE by counting ids, so a control added to either group
    // needs an id inside that range.
    t.add(b, NV_DLG_STAMP, DIALOG, 354, 269, "Watermark", "Marca de Água",
          {{STA, IDC_STAMP_PREVIEW, FRAME, "", "", 8, 8, 150, 110},
           {STA, IDC_STAMP_NAMELABEL, LABEL, "Water&mark", "Nome da Marca de Ág&ua"},
           {CMB, IDC_STAMP_NAME, DROP, "", ""},
           {BTN, IDC_STAMP_PRESET, PUSH, "Ne&w/Delete", "&Novo/Apagar"},
           {BTN, IDC_STAMP_FIRSTPAGE, CHECK, "&Print on First Page Only", "Imprimir só na 1ª &página"},
           {STA, IDC_STAMP_TYPELABEL, LABEL, "Type", "Tipo"},
           {BTN, IDC_STAMP_TEXTRADIO, RADIOG, "T&ext", "T&exto"},
           {BTN, IDC_STAMP_BITMAPRADIO, RADIO, "&Bitmap", "&Bitmap"},
           {BTN, IDC_STAMP_BMPGROUP, GROUP, "Bitmap Setting", "Definição Bitmap"},
           {STA, IDC_STAMP_FILELABEL, LABEL, "&File", "Ficheiro"},
           {EDT, IDC_STAMP_FILE, EDIT | ES_READONLY, "", ""},
           {BTN, IDC_STAMP_BROWSE, PUSH, "Setti&ng...", "&Referência"},
           {BTN, IDC_STAMP_TEXTGROUP, GROUP, "Text Setting", "Definição Texto"},
           {STA, IDC_STAMP_TEXTLABEL, LABEL, "&Text", "&Texto"},
           {EDT, IDC_STAMP_TEXT, EDIT, "", ""},
           {STA, IDC_STAMP_FONTLABEL, LABEL, "F&ont", "F&onte"},
           {CMB, IDC_STAMP_FONT, DROP, "", ""},
           {BTN, IDC_STAMP_BOLD, PUSH, "B", "N"},
           {BTN, IDC_STAMP_ITALIC, PUSH, "I", "I"},
           {STA, IDC_STAMP_ANGLELABEL, LABEL, "An&gle", "Ân&gulo"},
           {EDT, IDC_STAMP_ANGLE, EDIT, "", ""},
           {UPD, IDC_STAMP_ANGLESPIN, UPDOWN, "", ""},
           {STA, IDC_STAMP_LOCLABEL, LABEL, "Loc&ation", "&Localização"},
           {CMB, IDC_STAMP_LOCATION, DROP, "", ""},
           {BTN, IDC_STAMP_OFFSETGROUP, GROUP, "Offset", "Limite"},
           {TRK, IDC_STAMP_OFFSETX, TRACK, "&X", "&X", 8, 124, 150, 14},
           {TRK, IDC_STAMP_OFFSETY, TRACK, "&Y", "&Y", 8, 140, 150, 14},
           {BTN, IDC_STAMP_DENSGROUP, GROUP, "Intensity Setting", "Definição Densidade"},
           {STA, IDC_STAMP_DENSLABEL, LABEL, "&Intensity", "Dens&idade"},
           {TRK, IDC_STAMP_DENSITY, TRACK, "", "", 8, 170, 150, 14},
           {STA, IDC_STAMP_LIGHT, LABEL, "Light", "Claro"},
           {STA, IDC_STAMP_DARK, LABEL, "Dark", "Escuro"},
           {BTN, IDC_STAMP_SIZEGROUP, GROUP, "Si&ze Setting", "Definição For&mato"},
           {TRK, IDC_STAMP_SIZE, TRACK, "", "", 8, 200, 150, 14},
           {BTN, IDC_STAMP_POSGROUP, GROUP, "Position", "Posição"},
           {BTN, IDC_STAMP_FRONT, RADIOG, "F&ront", "&Frente"},
           {BTN, IDC_STAMP_BACK, RADIO, "Bac&k", "&Verso"},
           {BTN, IDOK, DEFPUSH, "OK", "OK", 8, 250, 50, 14},
           {BTN, IDCANCEL, PUSH, "Cancel", "Cancelar", 62, 250, 50, 14},
           {BTN, IDC_STAMP_HELP, PUSH, "&Help", "&Ajuda", 116, 250, 50, 14},
           {BTN, IDC_STAMP_DEFAULT, PUSH, "&Default", "Pre&definição", 170, 250, 60, 14}},
          layout);
    // The Custom Settings dialog, in which every control except the first label has its own place.
    t.add(b, NV_DLG_PRESET, DIALOG, 139, 147, "Custom Settings", "Defin. Personalizadas",
          {{STA, 15904, LABEL, "&List :", "&Lista:"},
           {LST, IDC_PRESET_LIST, LIST, "", "", 4, 18, 131, 70},
           {STA, 15905, LABEL, "&Name :", "&Nome :", 4, 92, 131, 12},
           {EDT, IDC_PRESET_NAME, EDIT, "", "", 4, 106, 131, 12},
           {BTN, IDC_PRESET_SAVE, DEFPUSH, "&Save", "&Gravar", 4, 126, 40, 14},
           {BTN, IDC_PRESET_DELETE, PUSH, "&Delete", "&Apagar", 48, 126, 40, 14},
           {BTN, IDCANCEL, PUSH, "&Cancel", "&Cancelar", 92, 126, 43, 14}},
          NVDlgLayout{false, 4, 9});
    // Each string is registered in both languages; char16_t and WCHAR are both 16 bits on Windows,
    // so the casts keep the text unchanged.
    for (const Text& s : kTexts)
        b.strings(s.id, (const WCHAR*)s.en, (const WCHAR*)s.pt);
    // Tips are added only after both templates are in t.
    t.addTips(b);
}
