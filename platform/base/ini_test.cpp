/*
 * Tests INI reads and writes against a file that the fixture writes on the scratch C: drive. The
 * first section uses CRLF line ends and holds spacing around '=', a quoted value, non-numeric
 * values, an empty value, a comment and a blank line; the second uses LF only. Read fills its
 * buffer with '#' and returns only the characters the call reports. Each write test then reads
 * back through the same calls.
 */
#include <fstream>
#include <string>
#include "test_support.h"

namespace {

struct Ini : delvo::test::ScratchDrive {
    void SetUp() override {
        ScratchDrive::SetUp();
        std::ofstream(OnC("drv.ini"), std::ios::binary)
            << "[User Mode Printer Driver Information]\r\n"
               "Resource = nvres.dll\r\n"
               "Output=\"C:\\out dir\\x.dll\"\r\n"
               "Count=12abc\r\n"
               "Word=abc\r\n"
               "Empty=\r\n"
               "; a comment\r\n"
               "\r\n"
               "[Second]\n"
               "k=v\n";
    }
    std::string Read(const char* section, const char* key, const char* def = "dflt", DWORD size = 256) {
        std::string buf(size, '#');
        DWORD n = GetPrivateProfileStringA(section, key, def, buf.data(), size, "C:\\drv.ini");
        return buf.substr(0, n);
    }
};

TEST_F(Ini, ReadsValuesCaseInsensitivelyAndStripsQuotes) {
    EXPECT_EQ(Read("user mode printer driver information", "RESOURCE"), "nvres.dll");
    EXPECT_EQ(Read("User Mode Printer Driver Information", "Output"), "C:\\out dir\\x.dll");
    EXPECT_EQ(Read("Second", "k"), "v");
    EXPECT_EQ(Read("Second", "missing"), "dflt");
    // The default's trailing blanks are dropped.
    EXPECT_EQ(Read("Nothing", "k", "def  "), "def");
    // Size 1 holds only the terminator, even with a null default.
    EXPECT_EQ(Read("Second", "k", nullptr, 1), "");
    EXPECT_EQ(Read("User Mode Printer Driver Information", "Resource", "", 4), "nvr");  // cut at size-1
    EXPECT_EQ(Read("Second", "missing", "default", 4), "def");
    char buf[32];
    // A missing file behaves as an empty one, so the empty default gives 0.
    EXPECT_EQ(GetPrivateProfileStringA("Second", "k", "", buf, 32, "C:\\none.ini"), 0u);
}

TEST_F(Ini, ListsSectionsAndKeysWithDoubleNul) {
    // 44 = 36 + 1 + 6 + 1; the final NUL is not counted.
    EXPECT_EQ(Read(nullptr, nullptr), std::string("User Mode Printer Driver Information\0Second\0", 44));
    EXPECT_EQ(Read("second", nullptr), std::string("k\0", 2));
    char buf[10];
    DWORD n = GetPrivateProfileStringA("User Mode Printer Driver Information", nullptr, "", buf, 10, "C:\\drv.ini");
    EXPECT_EQ(n, 8u);  // size - 2 when the list does not fit
    // 10 - 2 = 8 characters, then two NULs.
    EXPECT_EQ(std::string(buf, 10), std::string("Resource\0\0", 10));
    n = GetPrivateProfileStringA("none", nullptr, "", buf, 10, "C:\\drv.ini");
    EXPECT_EQ(n, 0u);
    EXPECT_EQ(buf[0], 0);
    EXPECT_EQ(buf[1], 0);
}

TEST_F(Ini, ReadsIntegersAndSections) {
    const char* s = "User Mode Printer Driver Information";
    EXPECT_EQ(GetPrivateProfileIntA(s, "count", 5, "C:\\drv.ini"), 12u);
    // "abc" gives 0, not the default, because the string read is non-empty.
    EXPECT_EQ(GetPrivateProfileIntA(s, "word", 5, "C:\\drv.ini"), 0u);
    EXPECT_EQ(GetPrivateProfileIntA(s, "empty", 5, "C:\\drv.ini"), 5u);
    EXPECT_EQ(GetPrivateProfileIntA(s, "missing", 7, "C:\\drv.ini"), 7u);

    char buf[200];
    DWORD n = GetPrivateProfileSectionA("SECOND", buf, sizeof buf, "C:\\drv.ini");
    EXPECT_EQ(n, 4u);
    // n + 1 includes the list's final NUL.
    EXPECT_EQ(std::string(buf, n + 1), std::string("k=v\0\0", 5));
    n = GetPrivateProfileSectionA(s, buf, 12, "C:\\drv.ini");
    EXPECT_EQ(n, 10u);
    // 12 - 2 = 10 characters of the trimmed line, then two NULs.
    EXPECT_EQ(std::string(buf, 12), std::string("Resource =\0\0", 12));
}

TEST_F(Ini, WritesCreateReplaceAndDelete) {
    EXPECT_TRUE(WritePrivateProfileStringA("Second", "K", "new", "C:\\drv.ini"));
    EXPECT_TRUE(WritePrivateProfileStringA("Second", "added", "1", "C:\\drv.ini"));
    EXPECT_TRUE(WritePrivateProfileStringA("Third", "x", "y", "C:\\drv.ini"));
    EXPECT_EQ(Read("second", "k"), "new");
    // The replaced key takes the caller's spelling "K".
    EXPECT_EQ(Read("second", nullptr), std::string("K\0added\0", 8));
    EXPECT_EQ(Read("third", "X"), "y");
    EXPECT_TRUE(WritePrivateProfileStringA("second", "added", nullptr, "C:\\drv.ini"));
    EXPECT_EQ(Read("second", "added"), "dflt");
    EXPECT_TRUE(WritePrivateProfileStringA("SECOND", nullptr, nullptr, "C:\\drv.ini"));
    // 43 = 36 + 1 + 5 + 1: only the deleted section's lines are gone.
    EXPECT_EQ(Read(nullptr, nullptr), std::string("User Mode Printer Driver Information\0Third\0", 43));
    EXPECT_EQ(Read("User Mode Printer Driver Information", "Count"), "12abc");  // the rest stays

    // A bare file name lives in the Windows directory; a new file is made.
    EXPECT_TRUE(WritePrivateProfileStringA("Sec", "Key", "Value", "delvo.ini"));
    std::ifstream in(OnC("WINDOWS/delvo.ini"), std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(text, "[Sec]\r\nKey=Value\r\n");
    EXPECT_FALSE(WritePrivateProfileStringA("Sec", "Key", "Value", "C:\\nodir\\x.ini"));
    // The folder does not exist, so the temporary file cannot be made.
    EXPECT_EQ(GetLastError(), 3u);
}

}  // namespace
