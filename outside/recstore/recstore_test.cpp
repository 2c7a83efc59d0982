// The tag-file store: master and user records, changes, deletes and the files.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>
#include "delvo/platform_config.h"
#include "recstore.h"

namespace {

// Each test gets its own temporary directory for the master file and the user files; h_ is the
// single open store, closed when the store is reopened and at teardown.
class RecStore : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the XXXXXX in place and creates the directory, so the name must sit in
        // a writable array.
        char dir[] = "/tmp/delvo-recstore-XXXXXX";
        ASSERT_NE(mkdtemp(dir), nullptr);
        dir_ = dir;
        // The store takes Windows-form paths, built from win_, while the test's own reads and
        // writes use dir_.
        win_ = delvo::config::ToWindowsPath(dir_);
        master_ = win_ + "\\NVWMKSYS.DAT";
        // %d is replaced by the user file's number; after an insert the first test finds
        // NVWMKU0.WMU.
        pattern_ = win_ + "\\NVWMKU%d.WMU";
    }
    void TearDown() override {
        if (h_)
            NVTAGCloseTag(h_);
        (void)!system(("rm -rf '" + dir_ + "'").c_str());
    }
    // Closing before opening makes each call read the files afresh, which is how the tests check
    // what was kept.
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

// The record body the tests store; the first test shows that the store puts the record's id into
// the first word.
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
    // With no buffer, GetSubID answers the number of records of that kind: one master record each
    // for kinds 1 and 3.
    EXPECT_EQ(NVTAGGetSubID(h, nullptr, 0, 1), 1);
    EXPECT_EQ(NVTAGGetSubID(h, nullptr, 0, 3), 1);
    char name[64];
    // GetSubName answers 1 for a master record, 0 for a user record and -1 when the id has no
    // record of the asked kind.
    EXPECT_EQ(NVTAGGetSubName(h, 3, name, sizeof name, 1), 1);
    EXPECT_STREQ(name, "Confidential");
    EXPECT_EQ(NVTAGGetSubName(h, 3, name, sizeof name, 3), -1) << "ids are per kind";

    Rec c = {0, 33, 3};
    // The new id comes out as 5 here, after master ids 3 and 4, which belong to different kinds.
    const int id = NVTAGSubInsert(h, &c, "Mine, with a name longer than thirty-one characters", sizeof c, 1);
    EXPECT_EQ(id, 5);
    EXPECT_EQ(NVTAGSubInsert(h, &c, "Confidential", sizeof c, 1), 0) << "names are unique per kind";
    Rec got = {};
    EXPECT_TRUE(NVTAGGetSubstance(h, WORD(id), &got, sizeof got, 1));
    EXPECT_EQ(got.id, id) << "the first word holds the record's id";
    EXPECT_EQ(got.value, 33);

    // Reopened: the user record is still there, under its cut name.
    h = openStore();
    EXPECT_EQ(NVTAGGetSubName(h, WORD(id), name, sizeof name, 1), 0);
    // The kept name is cut to 31 characters: "Mine, with a name longer than t".
    EXPECT_EQ(std::string(name), "Mine, with a name longer than t");
    EXPECT_EQ(NVTAGGetIDFromName(h, name, 1), id);
    // 0xFFFF is the answer for a name with no record.
    EXPECT_EQ(NVTAGGetIDFromName(h, "nothing", 1), 0xFFFF);
    WORD ids[2] = {};
    // The list gives master record 3 first, then user record 5.
    EXPECT_EQ(NVTAGGetSubID(h, ids, 2, 1), 2);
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
    // A change to a master id is kept as a user record that shadows it; an id with no record, such
    // as 8, is refused.
    EXPECT_TRUE(NVTAGSubChange(h, 3, &changed, sizeof changed, 1));
    EXPECT_FALSE(NVTAGSubChange(h, 8, &changed, sizeof changed, 1));
    h = openStore();
    Rec got = {};
    EXPECT_TRUE(NVTAGGetSubstance(h, 3, &got, sizeof got, 1));
    EXPECT_EQ(got.value, 99);
    char name[32];
    EXPECT_EQ(NVTAGGetSubName(h, 3, name, sizeof name, 1), 1) << "a changed master record stays built-in";
    // A change adds no record: kind 1 still counts one.
    EXPECT_EQ(NVTAGGetSubID(h, nullptr, 0, 1), 1);
    // Deleting a master id removes only the user's shadowing change, so a second delete has
    // nothing to remove and fails.
    EXPECT_TRUE(NVTAGSubDelete(h, 3, 1)) << "the user's change goes";
    EXPECT_TRUE(NVTAGGetSubstance(h, 3, &got, sizeof got, 1));
    EXPECT_EQ(got.value, 11) << "the master record is back";
    EXPECT_FALSE(NVTAGSubDelete(h, 3, 1)) << "master records stay";
}

// A store file as bytes, with lengths as the file claims them (not as the
// writer would put them).
struct RawRecord {
    WORD id, kind, nameLen;
    DWORD dataLen;
    std::string name, data;
};
// Writes "NVTG", version 1, the given count, then for each record its id, kind and name length (2
// bytes each), its data length (4 bytes), its name and its data, so that the lengths and the count
// can disagree with the bytes that follow.
std::string RawFile(const std::vector<RawRecord>& records, DWORD count) {
    std::string f = "NVTG";
    auto put = [&](const void* p, size_t n) { f.append((const char*)p, n); };
    const DWORD version = 1;
    put(&version, 4);
    put(&count, 4);
    for (const RawRecord& r : records) {
        put(&r.id, 2);
        put(&r.kind, 2);
        put(&r.nameLen, 2);
        put(&r.dataLen, 4);
        f += r.name + r.data;
    }
    return f;
}

TEST_F(RecStore, NamesLongerThanTheWriterCutsFitTheCallersBuffer) {
    // A hand-made file: a user may keep any store file.
    const std::string longName(300, 'N');
    {
        std::ofstream f(dir_ + "/NVWMKSYS.DAT", std::ios::binary);
        f << RawFile({{7, 3, 300, 2, longName, "xx"}, {8, 3, 0, 0, "", ""}}, 2);
    }
    HANDLE h = openStore();
    char name[40];
    std::memset(name, '#', sizeof name);
    // A 300-byte name in a 32-byte buffer gives 31 'N' and a terminator, and index 32 keeps its
    // '#'; a size of 1 gives only the terminator, and no buffer still gives the built-in answer 1.
    EXPECT_EQ(NVTAGGetSubName(h, 7, name, 32, 3), 1);
    EXPECT_EQ(std::string(name), std::string(31, 'N'));
    EXPECT_EQ(name[32], '#') << "nothing past the given size is written";
    EXPECT_EQ(NVTAGGetSubName(h, 7, name, 1, 3), 1);
    EXPECT_EQ(name[0], 0);
    EXPECT_EQ(NVTAGGetSubName(h, 7, nullptr, 0, 3), 1);

    // A record with no name and no data reads as empty ones.
    std::memset(name, '#', sizeof name);
    EXPECT_EQ(NVTAGGetSubName(h, 8, name, sizeof name, 3), 1);
    EXPECT_EQ(name[0], 0);
    Rec got = {0, 77, 7};
    // An empty record reads successfully but copies nothing, so got keeps its 77.
    EXPECT_TRUE(NVTAGGetSubstance(h, 8, &got, sizeof got, 3));
    EXPECT_EQ(got.value, 77) << "nothing to copy";

    // The id list is cut to the caller's count as well.
    WORD ids[3] = {0, 0xEEEE, 0xEEEE};
    // With room for one id the answer is still the total, 2, but only ids[0] is written.
    EXPECT_EQ(NVTAGGetSubID(h, ids, 1, 3), 2);
    EXPECT_EQ(ids[0], 7);
    EXPECT_EQ(ids[1], 0xEEEE);
}

// In 32 bits, 16 + 0xFFFFFFF8 wraps to 8, smaller than the 36 bytes present, and the second case
// wraps to 0; the last two cases simply claim more bytes than follow.
TEST_F(RecStore, LengthsRunningPastTheFileAreRefused) {
    // Each file claims more than it holds; a sum of the name and data
    // lengths that wraps a 32-bit size must not get past the check.
    const RawRecord cases[] = {
        {1, 1, 16, 0xFFFFFFF8u, std::string(16, 'n'), std::string(20, 'd')},  // the sum is 2^32 + 8
        {1, 1, 0xFFFF, 0xFFFF0001u, "abcd", std::string(20, 'd')},            // the sum is 2^32
        {1, 1, 0xFFFF, 0, "short", ""},
        {1, 1, 2, 100, "ab", "only a few bytes"},
    };
    for (const RawRecord& c : cases) {
        {
            std::ofstream f(dir_ + "/NVWMKU0.WMU", std::ios::binary | std::ios::trunc);
            f << RawFile({c}, 1);
        }
        HANDLE h = nullptr;
        // One refused user file fails the whole open with 0 and leaves h null, although this test
        // writes no master file.
        EXPECT_EQ(NVTAGOpenTag(&h, master_.c_str(), pattern_.c_str()), 0) << c.nameLen << " " << c.dataLen;
        EXPECT_EQ(h, nullptr);
    }
    // More records counted than the file holds.
    {
        std::ofstream f(dir_ + "/NVWMKU0.WMU", std::ios::binary | std::ios::trunc);
        f << RawFile({{1, 1, 1, 1, "a", "b"}}, 0xFFFFFFFFu);
    }
    HANDLE h = nullptr;
    EXPECT_EQ(NVTAGOpenTag(&h, master_.c_str(), pattern_.c_str()), 0);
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
    // The master is still the damaged file here, so this open also returns 0.
    EXPECT_EQ(NVTAGOpenTag(&h, master_.c_str(), (win_ + "\\NOPATTERN").c_str()), 0);
    // Missing files are an empty store.
    std::remove((dir_ + "/NVWMKSYS.DAT").c_str());
    // With no master file and no user file the open succeeds, and kind 1 has no records.
    HANDLE e = openStore();
    EXPECT_EQ(NVTAGGetSubID(e, nullptr, 0, 1), 0);
    BYTE* obj = (BYTE*)e;
    DWORD lang = 1;
    std::memcpy(obj + NVTAG_STORE_LANG_OFFSET, &lang, 4);   // the drivers' language field is writable
}

}  // namespace
