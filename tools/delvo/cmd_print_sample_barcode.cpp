// The barcode line of the sample page (10.0 in to 10.8 in down): one symbol
// of each symbology a scanner reads, typed as text in the barcode faces at
// about their smallest sizes; the driver turns each into bars, quiet zones,
// check characters and, for the retail codes, the human-readable line. The
// retail codes stand side by side at the left; the others in two lines at
// the right.
#include <cstring>
#include <string>

#include "sample.h"

namespace {

void Type(HDC dc, const char16_t* face, int pixels, int x, int y, const char16_t* text) {
    LOGFONTW lf{};
    lf.lfHeight = -pixels;  // the em, in dots
    lf.lfWeight = FW_NORMAL;
    std::memcpy(lf.lfFaceName, face, (std::char_traits<char16_t>::length(face) + 1) * sizeof(char16_t));
    HFONT font = CreateFontIndirectW(&lf);
    if (!font) return;
    HGDIOBJ old = SelectObject(dc, font);
    TextOutW(dc, x, y, reinterpret_cast<LPCWSTR>(text), static_cast<int>(std::char_traits<char16_t>::length(text)));
    SelectObject(dc, old);
    DeleteObject(font);
}

void DrawBarcodes(HDC dc, int dpi) {
    auto in = [dpi](double inches) { return static_cast<int>(inches * dpi); };
    const int mode = SetBkMode(dc, TRANSPARENT);
    // 60 pt: twelve digits, the check digit computed
    Type(dc, u"Norva EAN-13", dpi * 60 / 72, in(0.5), in(10.0), u"490123456789");
    // 60 pt: eleven digits; 52 pt: seven
    Type(dc, u"Norva UPC-A", dpi * 60 / 72, in(1.85), in(10.0), u"03600029145");
    Type(dc, u"Norva JAN-8", dpi * 52 / 72, in(3.25), in(10.0), u"4901234");
    // 26 pt: letters in code set B, the digits paired in code set C
    Type(dc, u"Norva Code128", dpi * 26 / 72, in(4.3), in(10.0), u"Delvo-2026");
    // 26 pt, each with its check character
    Type(dc, u"Norva ITF CD", dpi * 26 / 72, in(6.1), in(10.0), u"1234567");
    Type(dc, u"Norva Code39 CD", dpi * 26 / 72, in(4.3), in(10.42), u"DELVO-26");
    Type(dc, u"Norva NW-7 CD", dpi * 26 / 72, in(6.3), in(10.42), u"A12345B");
    SetBkMode(dc, mode);
}

DelvoSampleSection barcodes(40, DrawBarcodes);

}  // namespace
