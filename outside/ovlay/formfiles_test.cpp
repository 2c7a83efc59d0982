// Form files of a create-a-form job: made with the offset of their commands
// first, refused where they would not stand for the form, and removed only
// where the engine made them.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine.h"
#include "formfiles.h"

namespace {

struct Folder : ::testing::Test {
    std::string dir, win, saved;
    void SetUp() override {
        char t[] = "/tmp/delvo-formfiles-XXXXXX";
        ASSERT_NE(mkdtemp(t), nullptr);
        dir = t;
        win = dir;
        for (char& c : win)
            if (c == '/') c = '\\';
        saved = nvovlay::Folder();
        nvovlay::SetFolder(win);
    }
    void TearDown() override {
        nvovlay::SetFolder(saved);
        (void)!system(("rm -rf '" + dir + "'").c_str());
    }
    std::vector<char> Read(const std::string& name) {
        std::ifstream f(dir + "/" + name, std::ios::binary);
        return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
    }
};

TEST_F(Folder, CreatedFileHoldsTheOffsetOfItsCommands) {
    NVOverlayPageInfo request = {};
    request.Orientation = 2;
    request.ModelId = 77;
    request.DocPaper.NameAddress = 0x1234;
    char path[MAX_PATH] = {};
    ASSERT_EQ(NVCreateFormFile(&request, "Letterhead", 12, path), 1);
    EXPECT_EQ(std::string(path), win + "\\FORM0012.OVP");
    EXPECT_EQ(nvovlay::FormPath(12), path);
    const std::vector<char> b = Read("FORM0012.OVP");
    ASSERT_GE(b.size(), 4u + 56u + 11u);
    uint32_t offset;
    std::memcpy(&offset, b.data(), 4);
    EXPECT_EQ(offset, b.size());   // the job's output goes at the end
    EXPECT_EQ(offset % 4, 0u);
    NVOverlayPageInfo kept;
    std::memcpy(&kept, b.data() + 4, sizeof kept);
    EXPECT_EQ(kept.Orientation, 2);
    EXPECT_EQ(kept.ModelId, 77);
    EXPECT_EQ(kept.DocPaper.NameAddress, 0u);
    EXPECT_STREQ(b.data() + 60, "Letterhead");
    // made again: replaced, not appended to
    ASSERT_EQ(NVCreateFormFile(&request, nullptr, 12, path), 1);
    EXPECT_EQ(Read("FORM0012.OVP").size(), 64u);  // the record, an empty name, padding
    // cancelled: gone
    EXPECT_EQ(NVDeleteFormFile(path, 0), 1);
    EXPECT_EQ(nvovlay::FormPath(12), "");
}

TEST_F(Folder, RefusalsAndDeletionsOutsideTheFormsFolder) {
    NVOverlayPageInfo request = {};
    char path[MAX_PATH] = {};
    // a form held as ".OVC" would shadow the new file: refused, kept
    std::ofstream(dir + "/FORM0005.OVC") << "0bmM";
    EXPECT_EQ(NVCreateFormFile(&request, "x", 5, path), 0);
    EXPECT_EQ(Read("FORM0005.OVC").size(), 4u);
    EXPECT_EQ(NVCreateFormFile(nullptr, "x", 6, path), 0);
    EXPECT_EQ(NVCreateFormFile(&request, "x", 6, nullptr), 0);
    EXPECT_EQ(NVCreateFormFile(&request, "x", 0xFFFFFFFFu, path), 0);
    // deletion only of an ".OVP" form file of the folder
    std::ofstream(dir + "/keep.txt") << "k";
    std::ofstream(dir + "/FORM0007.OVP") << "k";
    const char* refused[] = {nullptr, "", "keep.txt", "\\tmp\\FORM0007.OVP"};
    for (const char* p : refused) EXPECT_EQ(NVDeleteFormFile(p, 0), 0) << (p ? p : "null");
    EXPECT_EQ(NVDeleteFormFile((win + "\\keep.txt").c_str(), 0), 0);
    EXPECT_EQ(NVDeleteFormFile((win + "\\FORM0005.OVC").c_str(), 0), 0);
    EXPECT_EQ(NVDeleteFormFile((win + "\\..\\FORM0007.OVP").c_str(), 0), 0);
    EXPECT_EQ(Read("keep.txt").size(), 1u);
    EXPECT_EQ(NVDeleteFormFile((win + "\\form0007.ovp").c_str(), 0), 1);
    nvovlay::SetFolder("");
    EXPECT_EQ(NVCreateFormFile(&request, "x", 8, path), 0);
}

}  // namespace
