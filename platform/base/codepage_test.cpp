/*
 * Checks the code-page and string functions against fixed expectations: sizes with and without a
 * counted terminator, short-buffer and bad-parameter errors, replacement of invalid or missing
 * characters, East Asian round trips and lead bytes, configured defaults, the lstr* functions and
 * wsprintf formatting. Tests that change the ANSI page or language use the fixture, whose TearDown
 * restores the configuration so the next test sees the defaults again.
 */
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include "delvo/platform_config.h"
#include "windows.h"

namespace {

struct CodePages : ::testing::Test {
    void TearDown() override { delvo::config::ResetAll(); }
};

TEST_F(CodePages, MultiByteSizesWithAndWithoutTerminator) {
    const char* text = "Caf\xE9";  // 1252
    // With -1 the NUL is counted: 4 characters plus 1 gives 5. An explicit length of 4 gives 4 and
    // no terminator.
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0), 5);
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, text, 4, nullptr, 0), 4);
    WCHAR buf[8];
    memset(buf, 0xFF, sizeof buf);
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, text, -1, buf, 8), 5);
    EXPECT_EQ(std::u16string(buf), u"Caf\u00e9");
    memset(buf, 0xFF, sizeof buf);
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, text, 4, buf, 8), 4);
    EXPECT_EQ(buf[4], 0xFFFF);  // no terminator without -1
    // Five units are needed but only 4 fit, so the call returns 0 with ERROR_INSUFFICIENT_BUFFER
    // (122). A zero length is a parameter error (87).
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, text, -1, buf, 4), 0);
    EXPECT_EQ(GetLastError(), 122u);
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, text, 0, buf, 4), 0);
    EXPECT_EQ(GetLastError(), 87u);
}

TEST_F(CodePages, WideToMultiByteSizesAndDefaultChar) {
    const WCHAR* text = u"\u20ac\u65e5";  // euro sign (in 1252), a kanji (not in 1252)
    // Under the default 1252 page the euro sign takes one byte and the kanji becomes '?', plus the
    // NUL: 3.
    EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, text, -1, nullptr, 0, nullptr, nullptr), 3);
    char out[8] = {};
    BOOL used = FALSE;
    EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, text, 2, out, 8, nullptr, &used), 2);
    EXPECT_EQ(std::string(out, 2), "\x80?");
    EXPECT_TRUE(used);
    EXPECT_EQ(WideCharToMultiByte(932, 0, text, -1, nullptr, 0, nullptr, nullptr), 4);  // '?', 2 bytes, NUL
    // Both characters take three bytes in UTF-8, plus the NUL: 7. A 3-byte buffer then fails with
    // 122.
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, text, -1, out, 8, nullptr, nullptr), 7);
    EXPECT_STREQ(out, "\xE2\x82\xAC\xE6\x97\xA5");
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, text, -1, out, 3, nullptr, nullptr), 0);
    EXPECT_EQ(GetLastError(), 122u);
}

TEST_F(CodePages, InvalidCharactersFailOnlyWhenAsked) {
    const char* badUtf8 = "a\xC3(b";
    // \xC3 starts a two-byte sequence, but '(' cannot continue it. Strict mode therefore fails
    // with ERROR_NO_UNICODE_TRANSLATION (1113).
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, badUtf8, -1, nullptr, 0), 0);
    EXPECT_EQ(GetLastError(), 1113u);
    WCHAR buf[8];
    // Without the flag, only the bad byte is replaced: a, U+FFFD, (, b and the NUL make 5.
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, badUtf8, -1, buf, 8), 5);
    EXPECT_EQ(std::u16string(buf), u"a\uFFFD(b");
    const char* badSjis = "\x82";  // a lead byte alone
    // A lead byte with nothing after it is an incomplete sequence, which strict mode also rejects.
    EXPECT_EQ(MultiByteToWideChar(932, MB_ERR_INVALID_CHARS, badSjis, 1, nullptr, 0), 0);
    // 1252's undefined bytes are not errors: they map to the C1 controls.
    EXPECT_EQ(MultiByteToWideChar(1252, MB_ERR_INVALID_CHARS, "\x81", 1, buf, 8), 1);
    EXPECT_EQ(buf[0], 0x81);
}

TEST_F(CodePages, EastAsianPagesAndLeadBytes) {
    struct Case {
        UINT cp;
        const char* bytes;
        const char16_t* text;
    } cases[] = {
        {932, "\x93\xfa\x96\x7b", u"\u65e5\u672c"},
        {936, "\xd6\xd0\xce\xc4", u"\u4e2d\u6587"},
        {949, "\xc7\xd1\xb1\xdb", u"\ud55c\uae00"},
        {950, "\xa4\xa4\xa4\xe5", u"\u4e2d\u6587"},
    };
    for (const auto& c : cases) {
        WCHAR w[8] = {};
        // Two characters plus the NUL give 3 units. Converting back gives 2 × 2 bytes plus the
        // NUL: 5.
        EXPECT_EQ(MultiByteToWideChar(c.cp, MB_ERR_INVALID_CHARS, c.bytes, -1, w, 8), 3) << c.cp;
        EXPECT_EQ(std::u16string(w), c.text) << c.cp;
        char back[8] = {};
        EXPECT_EQ(WideCharToMultiByte(c.cp, 0, w, -1, back, 8, nullptr, nullptr), 5) << c.cp;
        EXPECT_STREQ(back, c.bytes) << c.cp;
        EXPECT_TRUE(IsDBCSLeadByteEx(c.cp, BYTE(c.bytes[0]))) << c.cp;
        EXPECT_FALSE(IsDBCSLeadByteEx(c.cp, 'A')) << c.cp;
    }
    // The default ANSI page 1252 has no lead bytes. After SetACP(932), 0x82 falls in 932's first
    // lead range. 0xA0 lies between its two ranges.
    EXPECT_FALSE(IsDBCSLeadByte(0x82));
    delvo::config::SetACP(932);
    EXPECT_EQ(GetACP(), 932u);
    EXPECT_TRUE(IsDBCSLeadByte(0x82));
    EXPECT_FALSE(IsDBCSLeadByte(0xA0));  // half-width katakana
}

TEST_F(CodePages, SettingsHaveDefaults) {
    EXPECT_EQ(GetACP(), 1252u);
    EXPECT_EQ(GetOEMCP(), 437u);
    EXPECT_EQ(GetUserDefaultLangID(), 0x0409);
    delvo::config::SetUserLangID(0x0411);
    EXPECT_EQ(GetUserDefaultLangID(), 0x0411);
    // The system language reads the same setting as the user language, so setting the user
    // language to Japanese changes both.
    EXPECT_EQ(PRIMARYLANGID(GetSystemDefaultLangID()), LANG_JAPANESE);
    WCHAR w[4];
    // CP_OEMCP resolves to the default OEM page 437.
    EXPECT_EQ(MultiByteToWideChar(CP_OEMCP, 0, "\x81", 1, w, 4), 1);
    EXPECT_EQ(w[0], 0x00FC);  // u with diaeresis in 437
}

TEST(Lstr, CopiesCompareAndConcatenate) {
    char buf[8];
    // Count 5 copies 4 characters and a terminator, and returns the destination.
    EXPECT_EQ(lstrcpynA(buf, "abcdefghij", 5), buf);
    EXPECT_STREQ(buf, "abcd");
    lstrcpyA(buf, "ab");
    lstrcatA(buf, "CD");
    EXPECT_STREQ(buf, "abCD");
    EXPECT_EQ(lstrlenA(buf), 4);
    EXPECT_EQ(lstrlenA(nullptr), 0);
    EXPECT_EQ(lstrcmpiA("ABC", "abc"), 0);
    // Case-sensitive comparison orders 'A' (0x41) before 'a' (0x61).
    EXPECT_LT(lstrcmpA("ABC", "abc"), 0);
    EXPECT_GT(lstrcmpiA("abd", "ABC"), 0);
    WCHAR w[8];
    lstrcpynW(w, u"Hello", 3);
    EXPECT_EQ(std::u16string(w), u"He");
    EXPECT_EQ(lstrcmpiW(u"Form", u"FORM"), 0);
    EXPECT_EQ(lstrlenW(u"Form"), 4);
}

TEST(Wsprintf, FormatsAsTheSystemDoes) {
    char buf[1100];
    struct {
        const char* expect;
        int n;
    } checks[] = {
        {"-12|  34|0056|78  |ff|FF", wsprintfA(buf, "%d|%4u|%04i|%-4d|%x|%X", -12, 34, 56, 78, 255, 255)},
    };
    EXPECT_STREQ(buf, checks[0].expect);
    EXPECT_EQ(checks[0].n, int(strlen(checks[0].expect)));
    // 70000 printed with %hd is taken as a short: 70000 − 65536 = 4464.
    wsprintfA(buf, "%ld %lu %lx %hd %c%%", LONG(-5), DWORD(4000000000u), DWORD(0xABCDEF), 70000, 'Z');
    EXPECT_STREQ(buf, "-5 4000000000 abcdef 4464 Z%");
    wsprintfA(buf, "[%5s][%-5s][%.2s][%S][%04x][%.3d][%#x]", "ab", "ab", "abc", u"w\u00e9", 0x1f, 7, 26);
    EXPECT_STREQ(buf, "[   ab][ab   ][ab][w\xe9][001f][007][0x1a]");
    wsprintfA(buf, "%s", static_cast<const char*>(nullptr));
    EXPECT_STREQ(buf, "(null)");

    WCHAR w[64];
    EXPECT_EQ(wsprintfW(w, u"%s=%d %S", u"k\u00e9y", 12, "n\xe9"), 9);
    EXPECT_EQ(std::u16string(w), u"k\u00e9y=12 n\u00e9");

    std::string longText(2000, 'a');
    // A 2000-character argument is cut to 1023 characters, and the return value is that count.
    EXPECT_EQ(wsprintfA(buf, "%s", longText.c_str()), 1023);
    EXPECT_EQ(strlen(buf), 1023u);
}

}  // namespace
