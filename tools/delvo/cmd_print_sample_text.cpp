// The text of the sample page (8.9 in to 9.9 in down): a paragraph in one of
// the printer's own faces, set line by line to the width of the page's
// figures; a line of TrueType text that the printer receives as downloaded
// characters; and a heading at the right edge, running down the page.
#include <algorithm>
#include <string>
#include <vector>

#include "sample.h"

namespace {

HFONT Font(const char16_t* face, int pixels, LONG weight, LONG escapement) {
    LOGFONTW lf{};
    lf.lfHeight = -pixels;  // the em, in dots
    lf.lfWeight = weight;
    lf.lfEscapement = lf.lfOrientation = escapement;
    for (int i = 0; face[i] && i < LF_FACESIZE - 1; ++i) lf.lfFaceName[i] = face[i];
    return CreateFontIndirectW(&lf);
}

// The words of text in lines no wider than width, each drawn at x from y on.
int Paragraph(HDC dc, const std::u16string& text, int x, int y, int width, int lineHeight) {
    std::vector<std::u16string> words;
    for (size_t at = 0; at < text.size();) {
        const size_t end = text.find(u' ', at);
        words.push_back(text.substr(at, end == std::u16string::npos ? std::u16string::npos : end - at));
        at = end == std::u16string::npos ? text.size() : end + 1;
    }
    std::u16string line;
    auto flush = [&] {
        if (line.empty()) return;
        TextOutW(dc, x, y, line.c_str(), static_cast<int>(line.size()));
        y += lineHeight;
        line.clear();
    };
    for (const std::u16string& w : words) {
        const std::u16string next = line.empty() ? w : line + u" " + w;
        SIZE size{};
        if (!line.empty() && GetTextExtentPoint32W(dc, next.c_str(), static_cast<int>(next.size()), &size) &&
            size.cx > width)
            flush();
        line = line.empty() ? w : line + u" " + w;
    }
    flush();
    return y;
}

void DrawTexts(HDC dc, int dpi) {
    auto in = [dpi](double inches) { return static_cast<int>(inches * dpi); };
    const int pt = dpi / 72;
    const int mode = SetBkMode(dc, TRANSPARENT);
    const UINT align = SetTextAlign(dc, TA_TOP | TA_LEFT);

    HFONT body = Font(u"Dutch801 SWM", 10 * pt, FW_NORMAL, 0);
    HGDIOBJ old = SelectObject(dc, body);
    const int end = Paragraph(dc,
                              u"This paragraph is set in Dutch801 SWM, one of the printer's resident faces: the "
                              u"driver selects the face once, sends the size and then only the character codes, "
                              u"moving to each word as the lines are laid out by the application.",
                              in(0.5), in(8.9), in(6.5), 12 * pt);

    HFONT serif = Font(u"DejaVu Serif", 12 * pt, FW_BOLD, 0);
    SelectObject(dc, serif);
    const std::u16string tt = u"A TrueType line: its characters are downloaded once and printed by number.";
    TextOutW(dc, in(0.5), std::max(end, in(9.4)) + 2 * pt, tt.c_str(), static_cast<int>(tt.size()));

    // The heading reads down the page along the right edge.
    HFONT heading = Font(u"Swiss721 SWM", 18 * pt, FW_BOLD, 2700);
    SelectObject(dc, heading);
    const std::u16string title = u"Delvo sample page";
    TextOutW(dc, in(7.75), in(1.0), title.c_str(), static_cast<int>(title.size()));

    SelectObject(dc, old);
    DeleteObject(heading);
    DeleteObject(serif);
    DeleteObject(body);
    SetTextAlign(dc, align);
    SetBkMode(dc, mode);
}

DelvoSampleSection text(30, DrawTexts);

}  // namespace
