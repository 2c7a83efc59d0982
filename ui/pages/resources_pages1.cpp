// Resources of the pages of both sheets, the version dialog and the
// summary: templates in both language sets (1xxx served, 2xxx English),
// the summary's and the buttons' pictures, the pages' strings, messages and
// tool-tip texts.
#include <algorithm>
#include <cstring>
#include <deque>
#include <initializer_list>
#include <string>
#include <vector>
#include "dlgbuilder.h"
#include "uires.h"

namespace {

using namespace nvdlg;
using Item = NVDlgItem;

// Owner-drawn button style: the page draws the button itself.
const DWORD OWNERBTN = BS_OWNERDRAW | WS_VISIBLE;
// Owner-drawn list with rows of fixed height.
const DWORD OWNERLIST = LBS_OWNERDRAWFIXED | WS_VISIBLE;
// ES_NUMBER lets only digits be typed into the box.
const DWORD EDIT = ES_LEFT | ES_NUMBER | WS_TABSTOP | WS_VISIBLE | WS_BORDER;
// A drop-down list the user cannot type into, holding its own strings.
const DWORD DROP = CBS_DROPDOWNLIST | CBS_HASSTRINGS | WS_VSCROLL | WS_TABSTOP | WS_VISIBLE;
// LBS_NOTIFY makes the list send the LBN_SELCHANGE that the pages act on.
const DWORD LIST = LBS_NOTIFY | LBS_HASSTRINGS | WS_VSCROLL | WS_TABSTOP | WS_VISIBLE | WS_BORDER;
// The up-down control sits at its buddy's right and writes its value into the buddy as a number
// without thousands separators.
const DWORD UPDOWN = UDS_SETBUDDYINT | UDS_ALIGNRIGHT | UDS_ARROWKEYS | UDS_NOTHOUSANDS | WS_VISIBLE;

// One Version Info button, id 10003, shared by the Basic, Printer and Font Substitution pages.
const Item kVersion = {BTN, 10003, PUSH, "&Version Info", "&Versão..."};

// The pages' templates: with the summary, the controls stand beside it.
class Templates {
public:
    // Adds one template in both languages. The summary flag is also passed as the layout's first
    // value and makes the second 74 instead of 4; the third value is always 8.
    void add(NVUiResourceBuilder& b, WORD servedId, DWORD style, short cx, short cy, const char* en, const char* pt,
             std::initializer_list<Item> items, bool summary) {
        t_.add(b, servedId, style, cx, cy, en, pt, items, NVDlgLayout{summary, short(summary ? 74 : 4), 8});
    }

private:
    NVDlgTemplates t_;
};

// A plain picture of our own: a framed w x h 4-bit bitmap with a mark that
// tells the pictures apart (a filled band whose place follows the number).
std::vector<BYTE> Picture(int w, int h, int number) {
    // Rows are padded to 4 bytes. With w = 88, 352 bits round up to 11 DWORDs, so 44 bytes; w = 85
    // also gives 44.
    const int stride = ((w * 4 + 31) / 32) * 4;
    // A header, 16 palette entries of 4 bytes and the pixel rows: 40 + 64 + 44 * 88 = 3976 bytes
    // for an 88 x 88 picture.
    std::vector<BYTE> out(sizeof(BITMAPINFOHEADER) + 16 * 4 + size_t(stride) * size_t(h), 0);
    BITMAPINFOHEADER bh = {};
    bh.biSize = sizeof bh;
    bh.biWidth = w;
    // A negative height makes the bitmap top-down, so row 0 is the top row.
    bh.biHeight = -h;
    bh.biPlanes = 1;
    bh.biBitCount = 4;
    bh.biCompression = BI_RGB;
    bh.biClrUsed = 16;
    std::memcpy(out.data(), &bh, sizeof bh);
    BYTE* pal = out.data() + sizeof bh;
    for (int i = 0; i < 16; ++i) {
        // The palette runs from white at index 0 down to black at index 15 (255 - 15 * 17 = 0).
        // The frame uses 15, the band 8 (value 119) and the inside 0.
        const BYTE v = BYTE(255 - i * 17);
        pal[i * 4] = pal[i * 4 + 1] = pal[i * 4 + 2] = v;
    }
    BYTE* bits = pal + 64;
    // Two pixels share each byte: an even x goes in the high nibble and an odd x in the low one.
    auto set = [&](int x, int y, int c) {
        BYTE& b = bits[size_t(y) * size_t(stride) + size_t(x / 2)];
        b = (x & 1) ? BYTE((b & 0xF0) | c) : BYTE((b & 0x0F) | (c << 4));
    };
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const bool frame = x == 0 || y == 0 || x == w - 1 || y == h - 1;
            // The band's first row is (number * 7) mod (h - 8), plus 4. For h = 32 and number 3001
            // this gives 21007 mod 24 = 7, so the band covers rows 11 to 13 and columns 4 to w -
            // 5.
            const int band = (number * 7) % std::max(1, h - 8) + 4;
            set(x, y, frame ? 15 : (y >= band && y < band + 3 && x > 3 && x < w - 4) ? 8 : 0);
        }
    return out;
}

// One string id with its English and served-language texts.
struct Str {
    UINT id;
    const char16_t* en;
    const char16_t* pt;   // null: the English text
};

// Entries with a null pt are registered with the English text in both languages.
const Str kStrings[] = {
    {1001, u"No Substitution", u"Sem Substituição"},
    {1003, u"No Optional Paper Source", nullptr},
    {1009, u"Halftone", nullptr},
    {1010, u"Graylume", nullptr},
    {1014, u"V ", nullptr},
    {1015, u"No Optional Paper Trays", nullptr},
    {1016, u"None", nullptr},
    {1017, u"Installed Memory", nullptr},
    {1018, u"KByte", nullptr},
    {1019, u"Font Card", nullptr},
    {1023, u"Paper Source Unit", nullptr},
    {1025, u"Output Tray Unit", nullptr},
    {1027, u"Zentrim: ", nullptr},
    {1028, u"Toner Save: ", nullptr},
    {1029, u"On", nullptr},
    {1030, u"Off", nullptr},
    {1031, u"MB", nullptr},
    {1032, u"HDD Unit", nullptr},
    {1033, u"Installed", nullptr},
    {1034, u"No Option HDD", nullptr},
    {1035, u"Duplex Print Unit", nullptr},
    {1036, u"Installed", nullptr},
    {1037, u"No Option Duplex Print Unit", nullptr},
    {1060, u"300 dpi", nullptr},
    {1061, u"600 dpi", nullptr},
    {1062, u"True 1200 dpi", nullptr},
    {1070, u"Class 600 dpi", nullptr},
    {1071, u"Class 1200 dpi", nullptr},
    {1072, u"Class 2400 dpi", nullptr},
    {258, u"Face-down Tray(Bin 1)", nullptr},
    {8001, u"Version %s", u"Versão %s"},
    {9001, u"Invalid number of copies.", nullptr},
    {9002, u"The current Font Substitution table will be replaced by the default font substitution table. Do you want to proceed?", nullptr},
    {9023, u"You cannot print more than 10 copies of a print job in the Sorter Mode. Do you want to print to the Face-down Tray instead of the Multibin Unit?", nullptr},
    {9024, u"You cannot print more than 10 copies of a print job in the Sorter Mode. Do you want to print 10 copies in the Sorter Mode?", nullptr},
    {9029, u"The Face-down Tray is the only output tray available when using Offset Stacking. Click OK to print without Offset Stacking.", nullptr},
    {9031, u"The paper type or size you selected cannot be ejected to the Multibin Unit. Do you want the paper to be ejected to the Face-down Tray?", nullptr},
    {9032, u"You cannot print copies of the selected paper when in the sorter mode. The Face-down Tray will be used as the output tray.", nullptr},
    {9033, u"The paper type you selected can only be ejected to the Face-down Tray or the Face-up Tray.", nullptr},
    {9035, u"You can not Offset Stacking print by selected paper type.", nullptr},
    {9037, u"The paper type you selected can only be ejected to the Face-down Tray or the Face-up Tray. The Face-down Tray will be used as the output tray.", nullptr},
    {9038, u"The paper type you selected cannot be printed when using the Duplex function. Click OK to print without using the Duplex function.", nullptr},
    {9039, u"The paper type you selected cannot be printed when using the Offset Stacking function. Click OK to print without Offset Stacking.", nullptr},
    {9040, u"The paper size you selected cannot be printed when using the Offset Stacking function. Click OK to print without Offset Stacking.", nullptr},
    {9041, u"You cannot print more than 5 copies of a print job in the Sorter Mode. Do you want to print to the Face-down Tray instead of the Multibin Unit?", nullptr},
    {9042, u"You cannot print more than 5 copies of a print job in the Sorter Mode. Do you want to print 5 copies in the Sorter Mode?", nullptr},
    {9502, u"Current paper size requires Paper Tray feed, and 300dpi. Do you want to change to these settings ?", nullptr},
    {9510, u"The Staple feature is not available with the selected Output Tray. The Staple feature will be disabled.", nullptr},
    // Tool tips of the pages.
    {7000, u"Select the paper size from the list", nullptr},
    {7001, u"Changes the orientation to Portrait", nullptr},
    {7002, u"Changes the orientation to Landscape", nullptr},
    {7003, u"Select the paper source from the list", nullptr},
    {7004, u"Select the paper type from the list", nullptr},
    {7005, u"Move the slider to change the print quality", nullptr},
    {7006, u"Opens the More Settings dialog", nullptr},
    {7007, u"Select the output tray from the list", nullptr},
    {7008, u"Offsets each copy in the output tray", nullptr},
    {7009, u"Type or choose the number of copies", nullptr},
    {7010, u"Prints complete copies one after another", nullptr},
    {7011, u"Feeds the paper by hand", nullptr},
    {7012, u"Feeds every page by hand", nullptr},
    {7060, u"Updates the option information from the printer", nullptr},
    {7061, u"Enter the option information by hand", nullptr},
    {7062, u"Opens the Installed Options dialog", nullptr},
    {7063, u"The options installed in the printer", nullptr},
    {7064, u"Opens the Extended Settings dialog", nullptr},
    {7065, u"Prints the printer's status sheet", nullptr},
    {7200, u"Choose a paper source to assign a paper to it", nullptr},
    {7201, u"Select the paper loaded in the paper source", nullptr},
    {7202, u"Opens the halftone settings of the printer", nullptr},
    {7220, u"Choose a TrueType font to substitute", nullptr},
    {7221, u"Select the printer font that replaces the TrueType font", nullptr},
    {7240, u"Updates the option information from the printer", nullptr},
    {7241, u"Enter the option information by hand", nullptr},
    {7242, u"Opens the Installed Options dialog", nullptr},
    {7243, u"The options installed in the printer", nullptr},
    {7244, u"Opens the printer's panel settings", nullptr},
    {7245, u"Prints the printer's status sheet", nullptr},
    {7520, u"Shows the driver's version", nullptr},
};

}  // namespace

void NVAddPages1Resources(NVUiResourceBuilder& b) {
    static Templates t;
    static std::deque<std::u16string> texts;
    // Every id gets two texts, with English standing in when the served one is null.
    for (const Str& s : kStrings)
        b.strings(s.id, (const WCHAR*)s.en, (const WCHAR*)(s.pt ? s.pt : s.en));
    // The version dialog's product line, by its raw id and in one language.
    b.string(100, (const WCHAR*)u"Controlador de impressão avançado para impressoras da série Delvo da Norva");

    // Only the Basic and first Optional Settings templates are laid out beside the summary.
    t.add(b, 1000, PAGE, 252, 218, "Basic", "Básico",
          {{STA, 10100, LABEL, "P&aper Size", "&Formato de Papel"},
           {CMB, 10101, DROP, "", ""},
           {STA, 10102, LABEL, "Orientation", "Orientação"},
           {BTN, 10103, RADIOG, "&Portrait", "Vertica&l"},
           {BTN, 10104, RADIO, "&Landscape", "&Horizontal"},
           {STA, 10105, LABEL, "Paper &Source", "&Sistema Alim."},
           {CMB, 10106, DROP, "", ""},
           {STA, 10124, LABEL, "", ""},
           {STA, 10107, LABEL, "Paper &Type", "Tipo de &papel"},
           {CMB, 10108, DROP, "", ""},
           {STA, 10125, LABEL, "", ""},
           {BTN, 10109, CHECK, "&Manual Feed", "Alim. &Manual"},
           {BTN, 10110, CHECK, "Co&ntinuous", "Contín&uo"},
           {STA, 10111, LABEL, "Print &Quality", "Resoluçã&o"},
           {STA, 10115, LABEL, "600dpi", "600 ppp"},
           {TRK, 10112, TRACK, "", ""},
           {STA, 10116, LABEL, "300dpi", "300 ppp"},
           {CMB, 10113, DROP, "", ""},
           {BTN, 10114, PUSH, "More Settin&gs", "Outras Defi&nições"},
           {STA, 10117, LABEL, "&Output Tray", "R&eceptor"},
           {CMB, 10118, DROP, "", ""},
           {BTN, 10119, CHECK, "O&ffset Stacking", "Separar &Cópias"},
           {STA, 10120, LABEL, "Cop&ies", "Cópi&as"},
           {EDT, 10121, EDIT, "", ""},
           {UPD, 10122, UPDOWN, "", ""},
           {BTN, 10123, CHECK, "&Collate", "Agrupa&r"},
           kVersion},
          true);
    t.add(b, 1003, PAGE, 252, 218, "Optional Settings", "Definições Opcionais",
          {{BTN, 10400, GROUP, "Printer", "Impressora"},
           {BTN, 10401, RADIOG, "&Update the Printer Option Info Automatically", "Actualizar Inf. Opção &Impressora Automat."},
           {BTN, 10402, RADIO, "Update the Printer Option Info &Manually", "Actualizar Inf. Opção Impressora &Manualm."},
           {BTN, 10403, PUSH, "Setti&ngs...", "&Definições..."},
           {LST, 10405, LIST, "", ""},
           {BTN, 10406, PUSH, "&Status Sheet", "Fol&ha de Estado"},
           {BTN, 10407, GROUP, "Printer Driver", "Controlador"},
           {BTN, 10408, PUSH, "&Extended Settings...", "Definições &Avançadas..."}},
          true);
    // Its control ids are the ones the Printer page code works with: 11001, 11003, 11005 and
    // 11007.
    t.add(b, 1100, PAGE, 252, 218, "Printer", "Impressora",
          {{STA, 11000, LABEL, "&Paper Source/Paper Setting", "&Sistema Alim./Papel"},
           {LST, 11001, LIST, "", ""},
           {STA, 11002, LABEL, "Paper Source:", "Sistema Alim.:"},
           {STA, 11003, LABEL, "Paper tray", "AAF papel"},
           {STA, 11004, LABEL, "Paper Si&ze", "&Formato de Papel"},
           {CMB, 11005, DROP, "", ""},
           {BTN, 11007, PUSH, "&Halftoning...", "Meios-&Tons..."},
           kVersion},
          false);
    t.add(b, 1101, PAGE, 252, 218, "Optional Settings", "Definições Opcionais",
          {{BTN, 11100, GROUP, "Printer", "Impressora"},
           {BTN, 11101, RADIOG, "&Update the Printer Option Info Automatically", "Actualizar Inf. Opção &Impressora Automat."},
           {BTN, 11102, RADIO, "Update the Printer Option Info &Manually", "Actualizar Inf. Opção Impressora &Manualm."},
           {BTN, 11103, PUSH, "Setti&ngs...", "&Definições..."},
           {STA, 11104, LABEL, "", ""},
           {LST, 11105, LIST, "", ""},
           {BTN, 11107, PUSH, "&Printer Setting", "Definiçã&o Impressora..."},
           {BTN, 11108, PUSH, "&Status Sheet", "Fol&ha de Estado"}},
          false);
    t.add(b, 1102, PAGE, 252, 218, "Font Substitution", "Substituição de Fontes",
          {{STA, 11200, LABEL, "Font Substitution &Table", "&Tabela de Substituição de Fontes"},
           {LST, 11201, LIST, "", ""},
           {STA, 11202, LABEL, "TrueType Font", "Fonte TrueType"},
           {STA, 11203, LABEL, "Arial", "Arial"},
           {STA, 11204, LABEL, "&Printer Fonts", "Fontes da &Impressora"},
           {CMB, 11205, DROP, "", ""},
           {BTN, 10004, PUSH, "&Default", "Pre&definição"},
           kVersion},
          false);
    // A plain dialog rather than a page, with two empty labels and an OK button.
    t.add(b, 1214, DIALOG, 220, 80, "Version Info", "Versão",
          {{STA, 16401, LABEL, "", ""}, {STA, 16402, LABEL, "", ""}, {BTN, IDOK, PUSH, "OK", "OK"}}, false);

    // The numbers only move each picture's band. The 70 pictures from 30100 are numbered 0 to 69
    // and the four from 30200 are numbered 0 to 3.
    b.bitmap(3001, Picture(96, 32, 3001));
    for (WORD id = 30100; id <= 30169; ++id)
        b.bitmap(id, Picture(88, 88, id - 30100));
    for (WORD id = 30200; id <= 30203; ++id)
        b.bitmap(id, Picture(85, 26, id - 30200));
    // These 48 x 48 pictures take their id as the number: for 30300, 212100 mod 40 = 20, so the
    // band starts at row 24.
    for (WORD id = 30300; id <= 30303; ++id)
        b.bitmap(id, Picture(48, 48, id));
    for (WORD id = 30400; id <= 30406; ++id)
        b.bitmap(id, Picture(48, 48, id));
}

// Exposes the same generated picture to code outside this unit.
std::vector<BYTE> NVUiPicture(int w, int h, int number) { return Picture(w, h, number); }
