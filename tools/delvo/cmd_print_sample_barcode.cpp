// The barcode line of the sample page (10.0 in to 10.8 in down): an EAN-13
// symbol at the face's smallest size and a Code 128 symbol, typed as text
// in the barcode faces; the driver turns each into bars, quiet zones, check
// characters and the human-readable line.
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
    // 36 pt: letters in code set B, the digits paired in code set C
    Type(dc, u"Norva Code128", dpi * 36 / 72, in(3.5), in(10.05), u"Delvo-2026");
    SetBkMode(dc, mode);
}

DelvoSampleSection barcodes(40, DrawBarcodes);

}  // namespace
