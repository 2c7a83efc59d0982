// The output object: bytes, strings and formatted text reach the form file
// unchanged and in call order.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <unistd.h>

#include "delvo/platform_config.h"
#include "output_object.h"

namespace {

using namespace outmod;

TEST(OutputModule, WritesReachTheFileInOrderWithTheFormattersNumbers) {
    char dir[] = "/tmp/delvo-outmod-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string path = std::string(dir) + "/form.ovp";
    HANDLE f = CreateFileA(delvo::config::ToWindowsPath(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(f, INVALID_HANDLE_VALUE);
    CRITICAL_SECTION cs;
    InitializeCriticalSection(&cs);
    OutputOpenRecord rec{};
    // Kind 1 sends writes through WriteFile to the form file so the bytes can be read back, and
    // the handle and lock travel as 32-bit address numbers.
    rec.flags = 1;
    rec.handle = delvo::AddressToDword(f);
    rec.criticalSection = delvo::AddressToDword(&cs);
    OutputObject* o = nullptr;
    ASSERT_GT(CreateOutputObject(&rec, &o), 0);
    // Each entry is read from its fixed field and called with the object first, and the length 2
    // is given because WriteBytes writes by count.
    EXPECT_TRUE(OutEntry<PFN_OutWriteBytes>(o, o->writeBytes)(o, "\x1b%", 2));
    EXPECT_TRUE(OutEntry<PFN_OutWriteString>(o, o->writeString)(o, "@KWL "));
    // %ul becomes the formatter's %ud, and %T prints thousandths, so 1500 must appear as 1.5.
    EXPECT_TRUE(OutEntry<PFN_OutWriteFormatted>(o, o->writeFormatted)(o, "A=%d B=%ul C=%s D=%T\n", -5, 4000000000u,
                                                                       "x", 1500));
    EXPECT_TRUE(OutEntry<PFN_OutFlush>(o, o->flush)(o));
    EXPECT_EQ(OutEntry<PFN_OutFinishJob>(o, o->finishJob)(o, 0), 1);
    // Close frees the object, so the file and lock, which it does not own, are released only after
    // it.
    OutEntry<PFN_OutClose>(o, o->close)(o);
    CloseHandle(f);
    DeleteCriticalSection(&cs);
    FILE* in = std::fopen(path.c_str(), "rb");
    ASSERT_NE(in, nullptr);
    char buf[128] = {};
    const size_t n = std::fread(buf, 1, sizeof buf - 1, in);
    std::fclose(in);
    EXPECT_EQ(std::string(buf, n), "\x1b%@KWL A=-5 B=4000000000 C=x D=1.5\n");
    std::remove(path.c_str());
    rmdir(dir);
    // A record without a handle or with another job kind is refused.
    rec.flags = 3;
    // Kind 3 is refused before the handle is looked at.
    EXPECT_LT(CreateOutputObject(&rec, &o), 0);
}

}  // namespace
