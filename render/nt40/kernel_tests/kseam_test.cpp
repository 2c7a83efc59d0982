// The engine side of the system seam, as gfx40k is built with it: strings
// walked in the image's string table, memory from the engine pool.
#include <gtest/gtest.h>

#include <string>

#include "common/resources.h"
#include "common/sysseam.h"
#include "win/engkernel.h"
#include "win/module_table.h"

namespace {

// A module whose string table has ids 20001, 20003 (block 1251) and 10001,
// 10017 (blocks 626 and 627).
struct Strings {
    HMODULE module = nullptr;
    Strings() {
        static const DelvoString strings[] = {
            {20001, u"Served"}, {20003, u"Third"}, {10001, u"English"}, {10017, u""},
        };
        static const DelvoModuleTable table{nullptr, 0, nullptr, 0, strings, 4, nullptr};
        DelvoRegisterModule("kstrings.dll", &table);
        module = LoadLibraryW(u"kstrings.dll");
    }
    ~Strings() {
        if (module) FreeLibrary(module);
        DelvoRegisterModule("kstrings.dll", nullptr);
    }
};

TEST(KernelSeam, StringsAreWalkedInTheImagesTable) {
    Strings s;
    ASSERT_NE(s.module, nullptr);
    WCHAR buf[16];
    // 20001: block 20001 / 16 + 1 = 1251, index 1.
    ULONG size = 0;
    EXPECT_NE(EngFindResource(s.module, 1251, 6, &size), nullptr);
    EXPECT_EQ(NVLoadString(s.module, 1, buf, 16, FALSE), 6);
    EXPECT_EQ(std::u16string(buf), u"Served");
    EXPECT_EQ(NVLoadString(s.module, 1, buf, 16, TRUE), 7);
    EXPECT_EQ(std::u16string(buf), u"English");
    // Capacity 1: only the terminator.
    buf[0] = u'x';
    EXPECT_EQ(NVLoadString(s.module, 1, buf, 1, FALSE), 0);
    EXPECT_EQ(buf[0], 0);
    // Cut to the capacity.
    EXPECT_EQ(NVLoadString(s.module, 3, buf, 4, FALSE), 3);
    EXPECT_EQ(std::u16string(buf), u"Thi");
    // An index the block has no string at, an empty string, no block at all.
    EXPECT_EQ(NVLoadString(s.module, 2, buf, 16, FALSE), 0);
    EXPECT_EQ(buf[0], 0);
    EXPECT_EQ(NVLoadString(s.module, 17, buf, 16, TRUE), 0);
    EXPECT_EQ(NVLoadString(s.module, 400, buf, 16, FALSE), 0);
    EXPECT_EQ(NVLoadComString(s.module, 20003, buf, 16), 5);
    EXPECT_EQ(NVLoadString(s.module, 1, nullptr, 16, FALSE), 0);
}

TEST(KernelSeam, MemoryComesFromThePoolZeroFilled) {
    const void* here = reinterpret_cast<const void*>(&NVSysAlloc);
    ULONG before = 0, bytes0 = 0;
    DelvoEngPoolUsage(here, &before, &bytes0);
    auto* p = static_cast<BYTE*>(NVSysAlloc(100));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(NVSysSize(p), 100u);
    bool zero = true;
    for (int i = 0; i < 100; i++) zero = zero && p[i] == 0;
    EXPECT_TRUE(zero);
    ULONG during = 0;
    DelvoEngPoolUsage(here, &during, nullptr);
    EXPECT_EQ(during, before + 1);
    NVSysFree(p);
    NVSysFree(nullptr);
    ULONG after = 0;
    DelvoEngPoolUsage(here, &after, nullptr);
    EXPECT_EQ(after, before);
    // A refused allocation is a failure the callers see.
    DelvoEngFailAllocAfter(0);
    EXPECT_EQ(NVSysAlloc(8), nullptr);
    void* q = NVSysAlloc(8);
    EXPECT_NE(q, nullptr);
    NVSysFree(q);
}

}  // namespace
