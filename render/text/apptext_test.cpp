// Text as an application prints it on a printer device context, decoded at
// the printer's port: device fonts, turned, bold and italic text, spacing
// arrays, clipping, substituted and downloaded TrueType text, the device's
// font list and metrics.
#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "job_test_support.h"

namespace {

class AppText : public PrintedJob {
protected:
    void SetUp() override {
        PrintedJob::SetUp();
        ASSERT_NE(Start(), nullptr);
        SetBkMode(dc_, TRANSPARENT);
        SetTextAlign(dc_, TA_BASELINE);
    }
    void TearDown() override {
        PrintedJob::TearDown();
        for (HFONT f : fonts_) DeleteObject(f);
    }
    HFONT Font(const char16_t* face, LONG height, LONG weight = FW_NORMAL, BYTE italic = 0, LONG escapement = 0) {
        LOGFONTW lf{};
        lf.lfHeight = height;
        lf.lfWeight = weight;
        lf.lfItalic = italic;
        lf.lfEscapement = lf.lfOrientation = escapement;
        for (int i = 0; face[i] && i < LF_FACESIZE - 1; ++i) lf.lfFaceName[i] = face[i];
        HFONT f = CreateFontIndirectW(&lf);
        fonts_.push_back(f);
        return f;
    }
    static std::string Join(const std::vector<std::string>& v) {
        std::string s;
        for (const std::string& x : v) s += (s.empty() ? "" : " | ") + x;
        return s;
    }
    static size_t Count(const std::string& s, const std::string& what) {
        size_t n = 0;
        for (size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + 1)) ++n;
        return n;
    }
    std::vector<HFONT> fonts_;
};

// The commands from the first text selection on, without image data.
std::string Text(const std::vector<std::string>& out) {
    std::string s;
    bool on = false;
    for (const std::string& x : out) {
        on = on || x.find("ssF") != std::string::npos || x.find("db{I") != std::string::npos;
        if (on) s += (s.empty() ? "" : " | ") + x;
    }
    return s;
}

TEST_F(AppText, DeviceFontSelectedOnceThenOnlyOnChange) {
    SelectObject(dc_, Font(u"Swiss721 SWM", -50));
    ASSERT_TRUE(TextOutW(dc_, 300, 400, u"Hello", 5));
    ASSERT_TRUE(TextOutW(dc_, 300, 500, u"World", 5));
    SelectObject(dc_, Font(u"Swiss721 SWM", -80));  // a new size only
    ASSERT_TRUE(TextOutW(dc_, 300, 600, u"Big", 3));
    const std::string s = Text(Finish());
    EXPECT_EQ(Count(s, "4101 tfF"), 1u) << s;
    EXPECT_EQ(Count(s, "hmF"), 2u) << s;
    EXPECT_NE(s.find("GS 50 hmF"), std::string::npos) << s;
    EXPECT_NE(s.find("GS 80 hmF"), std::string::npos) << s;
    // the characters at their baseline positions, moved by the face's widths
    EXPECT_NE(s.find("GS 300 X | GS 400 Y | H | GS 36 H | e"), std::string::npos) << s;
    EXPECT_NE(s.find("GS 300 X | GS 500 Y | W"), std::string::npos) << s;
}

TEST_F(AppText, TurnedBoldItalicAndSpacedText) {
    SelectObject(dc_, Font(u"Swiss721 SWM", -50, FW_NORMAL, 0, 900));
    ASSERT_TRUE(TextOutW(dc_, 300, 400, u"Up", 2));
    // a face with no bold or italic form of its own: both simulated
    SelectObject(dc_, Font(u"Symbol Set SWM", -50, FW_BOLD, 1));
    ASSERT_TRUE(TextOutW(dc_, 300, 500, u"a", 1));
    SelectObject(dc_, Font(u"Swiss721 SWM", -50));
    const INT dx[3] = {40, 60, 80};
    ASSERT_TRUE(ExtTextOutW(dc_, 300, 600, 0, nullptr, u"abc", 3, dx));
    const std::string s = Text(Finish());
    // up the page: the rotation in whole degrees, each character above the last
    EXPECT_NE(s.find("GS 90 roF"), std::string::npos) << s;
    EXPECT_NE(s.find("U | GS -36 V | p"), std::string::npos) << s;
    EXPECT_NE(s.find("GS 346 slF"), std::string::npos) << s;
    EXPECT_NE(s.find("GS 1 mP | a | GS 1;0 cP | GS -1 V | a | GS 1;0 cP | GS 1 H | a | GS 1;0 cP | GS 1 H | GS -1 V | a"),
              std::string::npos) << s;
    EXPECT_NE(s.find("GS 0 slF | GS 0 roF"), std::string::npos) << s;  // back to upright for the next face
    EXPECT_NE(s.find("a | GS 40 H | b | GS 60 H | c"), std::string::npos) << s;
}

TEST_F(AppText, ClippedAndOpaqueText) {
    SelectObject(dc_, Font(u"Swiss721 SWM", -50));
    RECT r{310, 560, 400, 620};
    ASSERT_TRUE(ExtTextOutW(dc_, 300, 600, ETO_CLIPPED | ETO_OPAQUE, &r, u"abc", 3, nullptr));
    const RECT none{0, 0, 0, 0};
    ASSERT_TRUE(ExtTextOutW(dc_, 300, 700, ETO_CLIPPED, &none, u"hidden", 6, nullptr));  // nothing shows
    ASSERT_TRUE(TextOutW(dc_, 300, 800, u"", 0));                                         // nor does this
    const RECT band{100, 900, 500, 950};
    ASSERT_TRUE(ExtTextOutW(dc_, 0, 0, ETO_OPAQUE, &band, nullptr, 0, nullptr));  // a filled box, no text
    const std::string s = Join(Finish());
    EXPECT_EQ(s.find("GS 800 Y"), std::string::npos) << s;
    EXPECT_NE(s.find("GS 1 dmG | GS 100;900;500;950;0 rG"), std::string::npos) << s;
    const size_t clip = s.find("GS 310;560;401;621 caE"), box = s.find("GS 1 dmG | GS 310;560;400;620;0 rG"),
                 text = s.find("a | GS 28 H | b");
    ASSERT_NE(clip, std::string::npos) << s;
    ASSERT_NE(box, std::string::npos) << s;
    ASSERT_NE(text, std::string::npos) << s;
    EXPECT_LT(clip, box);
    EXPECT_LT(box, text);
    EXPECT_EQ(s.find("GS 700 Y"), std::string::npos) << s;
}

TEST_F(AppText, TrueTypeSubstitutedOrDownloadedOnceForTheJob) {
    SelectObject(dc_, Font(u"Courier New", -50));  // the default table names Courier SWC
    ASSERT_TRUE(TextOutW(dc_, 300, 700, u"Ab", 2));
    HFONT other = Font(u"DejaVu Sans", -50);  // no device face stands in for it
    SelectObject(dc_, other);
    ASSERT_TRUE(TextOutW(dc_, 300, 800, u"AbA", 3));
    ASSERT_GT(EndPage(dc_), 0);
    ASSERT_GT(StartPage(dc_), 0);
    ASSERT_TRUE(TextOutW(dc_, 300, 800, u"AbA", 3));
    const std::string s = Text(Finish());
    EXPECT_NE(s.find("4099 tfF"), std::string::npos) << s;
    // fixed pitch with the font's own advance: the printer moves by the increment
    EXPECT_NE(s.find("GS 300 X | GS 700 Y | GS 1 pmP | GS 30;0 pP | A b"), std::string::npos) << s;
    EXPECT_EQ(Count(s, "db{I"), 2u) << s;  // "A" and "b" defined once
    const size_t page2 = s.find("| FF |");
    ASSERT_NE(page2, std::string::npos);
    EXPECT_EQ(s.find("db{I", page2), std::string::npos) << s;
    EXPECT_EQ(Count(s.substr(page2), " dbI"), 3u) << s;  // the second page prints them by number
}

TEST_F(AppText, LargeDownloadedCharactersStayWithinTheCacheBudget) {
    SelectObject(dc_, Font(u"DejaVu Sans", -800));  // tens of KB a character
    const char16_t* lines[4] = {u"ABCDEFGHIJ", u"KLMNOPQRST", u"UVWXYZabcd", u"efghijklmn"};
    for (int i = 0; i < 4; ++i) ASSERT_TRUE(TextOutW(dc_, 100, 1000 + 1200 * i, lines[i], 10));
    ASSERT_TRUE(TextOutW(dc_, 100, 6000, u"A", 1));  // left the cache long ago
    const std::vector<std::string> out = Finish();
    LONG slots = 0;
    for (const std::string& l : out)
        if (l.size() > 4 && l.compare(l.size() - 4, 4, " ibI") == 0) std::sscanf(l.c_str(), "GS %d", &slots);
    ASSERT_GT(slots, 0);
    // the budget behind the slots the page set-up declared: below slots + 3 cells of 704 bytes (600 x 600 dpi)
    const long budget = (long(slots) + 3) * 704;
    std::map<long, long> held;  // number -> bytes
    long bytes = 0, most = 0, deleted = 0, defined = 0;
    for (const std::string& l : out) {
        long size, n, w, h;
        if (l.find(" db{I") == std::string::npos || std::sscanf(l.c_str(), "GS %ld;%ld;%ld;%ld", &size, &n, &w, &h) != 4)
            continue;
        bytes -= held[n];
        held[n] = size;
        bytes += size;
        if (size == 0) ++deleted;
        else ++defined;
        most = std::max(most, bytes);
    }
    EXPECT_GT(deleted, 0);
    EXPECT_LT(most, budget);
    EXPECT_EQ(defined, 41);  // forty characters, and the first one again
}

int CollectFamily(const LOGFONTW* lf, const TEXTMETRICW* tm, DWORD type, LPARAM p) {
    auto* out = reinterpret_cast<std::vector<std::pair<std::u16string, DWORD>>*>(p);
    out->push_back({lf->lfFaceName, type | (tm->tmPitchAndFamily & TMPF_DEVICE ? 0x100u : 0u)});
    return 1;
}

TEST_F(AppText, DeviceFontListAndMetrics) {
    std::vector<std::pair<std::u16string, DWORD>> families;
    LOGFONTW all{};
    all.lfCharSet = DEFAULT_CHARSET;
    EXPECT_EQ(EnumFontFamiliesExW(dc_, &all, CollectFamily, reinterpret_cast<LPARAM>(&families), 0), 1);
    auto has = [&](const char16_t* name) {
        return std::count_if(families.begin(), families.end(), [&](const auto& f) { return f.first == name; });
    };
    EXPECT_EQ(has(u"Swiss721 SWM"), 1);  // each family once
    EXPECT_EQ(has(u"Courier SWC"), 1);
    EXPECT_GT(families.size(), 10u);
    for (const auto& f : families) EXPECT_EQ(f.second, DEVICE_FONTTYPE | 0x100u);
    std::vector<std::pair<std::u16string, DWORD>> faces;
    LOGFONTW swiss = all;
    std::u16string(u"Swiss721 SWM").copy(swiss.lfFaceName, 12);
    EnumFontFamiliesExW(dc_, &swiss, CollectFamily, reinterpret_cast<LPARAM>(&faces), 0);
    EXPECT_EQ(faces.size(), 4u);  // regular, bold, italic, bold italic
    // a procedure answering 0 ends the listing
    auto stop = [](const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM p) {
        ++*reinterpret_cast<int*>(p);
        return 0;
    };
    int calls = 0;
    EXPECT_EQ(EnumFontFamiliesExW(dc_, &all, stop, reinterpret_cast<LPARAM>(&calls), 0), 0);
    EXPECT_EQ(calls, 1);

    SelectObject(dc_, Font(u"Courier SWC", -50));
    TEXTMETRICW tm{};
    ASSERT_TRUE(GetTextMetricsW(dc_, &tm));
    EXPECT_EQ(tm.tmHeight, tm.tmAscent + tm.tmDescent);
    EXPECT_GE(tm.tmHeight, 50);
    EXPECT_EQ(tm.tmPitchAndFamily & (TMPF_DEVICE | TMPF_FIXED_PITCH), TMPF_DEVICE);  // a fixed-pitch device face
    SIZE one{}, five{};
    ASSERT_TRUE(GetTextExtentPoint32W(dc_, u"M", 1, &one));
    ASSERT_TRUE(GetTextExtentPoint32W(dc_, u"iiiii", 5, &five));
    EXPECT_EQ(five.cx, 5 * one.cx);
    EXPECT_EQ(one.cx, tm.tmAveCharWidth);
    EXPECT_EQ(one.cy, tm.tmHeight);
    // one advance for every character of a fixed-pitch face
    INT widths[3] = {};
    ASSERT_TRUE(GetCharWidth32W(dc_, 'i', 'k', widths));
    for (INT w : widths) EXPECT_EQ(w, tm.tmAveCharWidth);
    // a proportional device face: the driver's widths, each within the
    // rounding of the glyph data's advance
    SelectObject(dc_, Font(u"Swiss721 SWM", -50));
    INT i = 0, m = 0;
    ASSERT_TRUE(GetCharWidth32W(dc_, 'i', 'i', &i));
    ASSERT_TRUE(GetCharWidth32W(dc_, 'M', 'M', &m));
    ASSERT_TRUE(GetTextExtentPoint32W(dc_, u"M", 1, &one));
    EXPECT_LT(i, m);
    EXPECT_NEAR(m, one.cx, 1);
    SelectObject(dc_, Font(u"DejaVu Sans", -50));
    ASSERT_TRUE(GetTextMetricsW(dc_, &tm));
    EXPECT_EQ(tm.tmPitchAndFamily & (TMPF_DEVICE | TMPF_TRUETYPE), TMPF_TRUETYPE);
    ASSERT_TRUE(GetTextExtentPoint32W(dc_, u"iiiii", 5, &five));
    ASSERT_TRUE(GetTextExtentPoint32W(dc_, u"MMMMM", 5, &one));
    EXPECT_LT(five.cx, one.cx);  // proportional
}

// On a model that takes encoded vector commands the opaque box and the
// underline go out packed like every other figure; with a clip region of
// several rectangles the draw mode is set twice ahead of the clipped pieces.
TEST_F(PrintedJob, EncodedModelPacksTextRectangles) {
    AddPrinter("C", "Norva Delvo-C Advanced");
    HDC dc = Start(u"C");
    ASSERT_NE(dc, nullptr);
    SetBkMode(dc, TRANSPARENT);
    SetTextAlign(dc, TA_BASELINE);
    LOGFONTW lf{};
    lf.lfHeight = -50;
    lf.lfUnderline = 1;
    const char16_t face[] = u"Swiss721 SWM";
    for (int i = 0; face[i]; ++i) lf.lfFaceName[i] = face[i];
    HFONT font = CreateFontIndirectW(&lf);
    SelectObject(dc, font);
    const RECT band{100, 900, 500, 950};
    ASSERT_TRUE(ExtTextOutW(dc, 0, 0, ETO_OPAQUE, &band, nullptr, 0, nullptr));  // a box, no clip
    ASSERT_TRUE(TextOutW(dc, 300, 400, u"Ab", 2));                             // underlined
    // Two clip rectangles side by side: the box is cut into two pieces.
    HRGN left = CreateRectRgn(100, 1000, 200, 1100), right = CreateRectRgn(300, 1000, 400, 1100);
    CombineRgn(left, left, right, RGN_OR);
    SelectClipRgn(dc, left);
    const RECT box{150, 1020, 350, 1080};
    ASSERT_TRUE(ExtTextOutW(dc, 0, 0, ETO_OPAQUE, &box, nullptr, 0, nullptr));
    SelectClipRgn(dc, nullptr);
    DeleteObject(left);
    DeleteObject(right);
    const std::vector<std::string> out = Finish();
    DeleteObject(font);
    auto at = [&](const std::string& line, size_t from = 0) {
        auto it = std::find(out.begin() + static_cast<long>(std::min(from, out.size())), out.end(), line);
        return static_cast<size_t>(it - out.begin());
    };
    // No plain rectangle in the page's drawing: each one packed.
    for (const std::string& l : out)
        EXPECT_FALSE(l.rfind("GS ", 0) == 0 && l.size() > 3 && l.compare(l.size() - 3, 3, " rG") == 0) << l;
    const size_t whole = at("ENC rG 100 900 500 950 0");
    ASSERT_LT(whole, out.size());
    EXPECT_EQ(out[whole - 2], "GS 1 dmG");  // then the switch into the packed mode
    EXPECT_EQ(out[whole - 1], "GS 1;1 ecE");
    // The underline: a packed rectangle below the baseline after the text.
    const size_t text = at("A", whole);
    ASSERT_LT(text, out.size());
    bool underline = false;
    for (size_t i = text; i < out.size(); ++i) underline = underline || (out[i].rfind("ENC rG ", 0) == 0 && i > text);
    EXPECT_TRUE(underline);
    // The clipped box: two draw modes, then per piece its clip and the box,
    // right and bottom one in.
    const size_t piece1 = at("GS 150;1020;201;1081 caE", text), piece2 = at("GS 300;1020;351;1081 caE", text);
    ASSERT_LT(piece1, out.size());
    ASSERT_LT(piece2, out.size());
    EXPECT_EQ(out[piece1 - 1], "GS 1 dmG");
    EXPECT_EQ(out[piece1 - 2], "GS 1 dmG");
    EXPECT_EQ(out[piece1 + 2], "ENC rG 150 1020 349 1079 0");
    EXPECT_EQ(out[piece2 + 2], "ENC rG 150 1020 349 1079 0");
}

}  // namespace
