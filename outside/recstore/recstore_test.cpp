// The tag-file store: master and user records, changes, deletes and the files.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>
#include <cstring>
#include <fstream>
#include <string>
#include "delvo/platform_config.h"
#include "recstore.h"

namespace {

class RecStore : public ::testing::Test {
protected:
    void SetUp() override {
        char dir[] = "/tmp/delvo-recstore-XXXXXX";
        ASSERT_NE(mkdtemp(dir), nullptr);
        dir_ = dir;
        win_ = delvo::config::ToWindowsPath(dir_);
        master_ = win_ + "\\NVWMKSYS.DAT";
        pattern_ = win_ + "\\NVWMKU%d.WMU";
    }
    void TearDown() override {
        if (h_)
            NVTAGCloseTag(h_);
        (void)!system(("rm -rf '" + dir_ + "'").c_str());
    }
    HANDLE openStore() {
        if (h_)
            NVTAGCloseTag(h_);
        h_ = nullptr;
        EXPECT_EQ(NVTAGOpenTag(&h_, master_.c_str(), pattern_.c_str()), 1);
        return h_;
    }
    std::string dir_, win_, master_, pattern_;
    HANDLE h_ = nullptr;
};

struct Rec {
    WORD id;
    WORD value;
    DWORD more;
};

TEST_F(RecStore, MasterRecordsAreBuiltInAndUserRecordsPersist) {
    Rec a = {0, 11, 1}, b = {0, 22, 2};
    const NVTagFileRecord master[] = {{3, 1, "Confidential", &a, sizeof a}, {4, 3, "Card", &b, sizeof b}};
    ASSERT_TRUE(NVTagWriteFile(master_.c_str(), master, 2));
    HANDLE h = openStore();
    EXPECT_EQ(NVTAGGetSubID(h, nullptr, 1), 1);
    EXPECT_EQ(NVTAGGetSubID(h, nullptr, 3), 1);
    char name[64];
    EXPECT_EQ(NVTAGGetSubName(h, 3, name, 1), 1);
    EXPECT_STREQ(name, "Confidential");
    EXPECT_EQ(NVTAGGetSubName(h, 3, name, 3), -1) << "ids are per kind";

    Rec c = {0, 33, 3};
    const int id = NVTAGSubInsert(h, &c, "Mine, with a name longer than thirty-one characters", sizeof c, 1);
    EXPECT_EQ(id, 5);
    EXPECT_EQ(NVTAGSubInsert(h, &c, "Confidential", sizeof c, 1), 0) << "names are unique per kind";
    Rec got = {};
    EXPECT_TRUE(NVTAGGetSubstance(h, WORD(id), &got, sizeof got, 1));
    EXPECT_EQ(got.id, id) << "the first word holds the record's id";
    EXPECT_EQ(got.value, 33);

    // Reopened: the user record is still there, under its cut name.
    h = openStore();
    EXPECT_EQ(NVTAGGetSubName(h, WORD(id), name, 1), 0);
    EXPECT_EQ(std::string(name), "Mine, with a name longer than t");
    EXPECT_EQ(NVTAGGetIDFromName(h, name, 1), id);
    EXPECT_EQ(NVTAGGetIDFromName(h, "nothing", 1), 0xFFFF);
    WORD ids[2] = {};
    EXPECT_EQ(NVTAGGetSubID(h, ids, 1), 2);
    EXPECT_EQ(ids[0], 3);
    EXPECT_EQ(ids[1], id);
    std::ifstream user(dir_ + "/NVWMKU0.WMU", std::ios::binary);
    EXPECT_TRUE(user.good());
}

TEST_F(RecStore, ChangesShadowMasterRecordsAndOnlyUserRecordsAreDeleted) {
    Rec a = {0, 11, 1};
    const NVTagFileRecord master[] = {{3, 1, "Draft", &a, sizeof a}};
    ASSERT_TRUE(NVTagWriteFile(master_.c_str(), master, 1));
    HANDLE h = openStore();
    Rec changed = {0, 99, 9};
    EXPECT_TRUE(NVTAGSubChange(h, 3, &changed, sizeof changed, 1));
    EXPECT_FALSE(NVTAGSubChange(h, 8, &changed, sizeof changed, 1));
    h = openStore();
    Rec got = {};
    EXPECT_TRUE(NVTAGGetSubstance(h, 3, &got, sizeof got, 1));
    EXPECT_EQ(got.value, 99);
    EXPECT_EQ(NVTAGGetSubID(h, nullptr, 1), 1);
    EXPECT_TRUE(NVTAGSubDelete(h, 3, 1)) << "the user's change goes";
    EXPECT_TRUE(NVTAGGetSubstance(h, 3, &got, sizeof got, 1));
    EXPECT_EQ(got.value, 11) << "the master record is back";
    EXPECT_FALSE(NVTAGSubDelete(h, 3, 1)) << "master records stay";
}

TEST_F(RecStore, DamagedFilesAreRefused) {
    {
        std::ofstream f(dir_ + "/NVWMKSYS.DAT", std::ios::binary);
        const char bytes[] = {'N', 'V', 'T', 'G', 1, 0, 0, 0, 5, 0, 0, 0, 1, 0, 1, 0, 50, 0, (char)0xFF, 0, 0, 0};
        f.write(bytes, sizeof bytes);
    }
    HANDLE h = nullptr;
    EXPECT_EQ(NVTAGOpenTag(&h, master_.c_str(), pattern_.c_str()), 0);
    EXPECT_EQ(h, nullptr);
    EXPECT_EQ(NVTAGOpenTag(&h, master_.c_str(), (win_ + "\\NOPATTERN").c_str()), 0);
    // Missing files are an empty store.
    std::remove((dir_ + "/NVWMKSYS.DAT").c_str());
    HANDLE e = openStore();
    EXPECT_EQ(NVTAGGetSubID(e, nullptr, 1), 0);
    BYTE* obj = (BYTE*)e;
    DWORD lang = 1;
    std::memcpy(obj + NVTAG_STORE_LANG_OFFSET, &lang, 4);   // the drivers' language field is writable
}

}  // namespace
