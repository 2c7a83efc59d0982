// The ring reader and the command family, driven in this process against
// the imaging-library stand-in.
#include <gtest/gtest.h>
#include <unistd.h>
#include <cstring>
#include "delvo/platform_config.h"
#include "test_records.h"

namespace {

using namespace replay;
using replay_test::AllKinds;

// Each test gets a zeroed ring, a fresh state reading at kDataStart and a writer on the same
// memory. The writer is attached last because it starts at the offset held in ring bytes 0 and 1,
// and records must be written where the state reads them.
class Ring : public testing::Test {
protected:
    void SetUp() override {
        NVPIMMDReset();
        mem.assign(kRingSize, 0);
        st = ReplayState{};
        st.ring = mem.data();
        st.SetReadOffset(kDataStart);
        st.resources = ReplayResources();
        char temp[MAX_PATH];
        DWORD n = GetTempPathA(sizeof temp, temp);
        // GetTempPathA returns the length it wrote, which becomes the folder string's length.
        st.tempFolder.assign(temp, n);
        w.Attach(mem.data());
    }
    void TearDown() override { st.FreeCache(); }

    // Writes every record first and then replays that many. The answer reflects the last record
    // read, as UnknownCodesAreSkippedTwoBytes shows.
    LRESULT Batch(const std::vector<Record>& records) {
        for (auto& r : records) w.Write(r);
        return ReplayBatch(st, (DWORD)records.size(), 0);
    }
    // Opens a document with a library handle so that later records execute.
    void OpenDocument(WORD resolution = 300) {
        ASSERT_EQ(Batch({Record(IMMD_START_DOC).i32(0x10000).u16(0).u16(0).u16(0),
                         Record(IMMD_INIT).i32(64).i32(32).u16(1).u16(resolution).u16(0).u16(0)}),
                  1);
        // Clearing the recorded calls leaves each test seeing only its own.
        NVPIMMDReset();
        // The library handle is known only after IMMD_INIT, and every later call line ends with
        // it.
        handle = st.library;
    }
    std::vector<std::string> Calls() {
        std::vector<std::string> out;
        char line[4096];
        // A line longer than the 4096-byte buffer allows is cut to fit.
        for (DWORD i = 0; i < NVPIMMDCallCount(); ++i) {
            NVPIMMDGetCall(i, line, sizeof line);
            out.push_back(line);
        }
        return out;
    }
    // Moves reader and writer together, so the next record written is the next one read.
    void PlaceAt(DWORD offset) {
        st.SetReadOffset(offset);
        w.Seek(offset);
    }
    std::vector<BYTE> mem;
    ReplayState st;
    RingWriter w;
    DWORD handle = 0;
};

// AllKinds begins with IMMD_START_DOC and IMMD_INIT, so no OpenDocument is needed. The final
// offset proves the reader consumed exactly the bytes written.
TEST_F(Ring, EveryKindCallsTheLibrary) {
    auto kinds = AllKinds(0x1D000001);
    ASSERT_EQ(kinds.size(), 48u);
    std::vector<Record> records;
    std::vector<std::string> expected;
    DWORD total = 0;
    for (auto& [r, line] : kinds) {
        records.push_back(r);
        expected.push_back(line);
        total += (DWORD)r.bytes.size();
    }
    EXPECT_EQ(Batch(records), 1);
    EXPECT_EQ(Calls(), expected);
    EXPECT_EQ(st.ReadOffset(), kDataStart + total);
    EXPECT_EQ(st.cacheTable, nullptr);  // IMMD_END freed the cache table
}

TEST_F(Ring, EveryKindAcrossTheEndOfTheRing) {
    auto kinds = AllKinds(0x1D000001);
    std::vector<Record> records;
    std::vector<std::string> expected;
    for (auto& [r, line] : kinds) {
        records.push_back(r);
        expected.push_back(line);
    }
    // each start makes other records straddle the end: codes, fixed parts and tails
    for (DWORD back : {1u, 2u, 3u, 5u, 9u, 17u, 31u, 40u, 101u, 257u, 600u}) {
        SCOPED_TRACE(back);
        NVPIMMDReset();
        st.FreeCache();
        st.documentActive = 0;
        st.library = 0;
        PlaceAt(kRingSize - back);
        EXPECT_EQ(Batch(records), 1);
        EXPECT_EQ(Calls(), expected);
        EXPECT_EQ(st.ReadOffset(), w.Position());
    }
}

TEST_F(Ring, RecordsMeetingTheEnd) {
    OpenDocument();
    struct Case {
        const char* what;
        DWORD start;
        Record record;
        DWORD offsetAfter;
        std::string call;
    } cases[] = {
        // MoveTo is 10 bytes: ending at 0xFFFE stays in place, at 0xFFFF it is copied
        {"ends at 0xFFFE", 0xFFF5, Record(IMMD_MOVE_TO).i32(1).i32(2), 0xFFFF, "IMMDMoveTo 1 2"},
        {"ends at 0xFFFF", 0xFFF6, Record(IMMD_MOVE_TO).i32(3).i32(4), 4, "IMMDMoveTo 3 4"},
        {"code straddles", 0xFFFF, Record(IMMD_MOVE_TO).i32(5).i32(6), 13, "IMMDMoveTo 5 6"},
        {"points wrap", 0xFFF0, Record(IMMD_LINES_TO).u16(3).i32(1).i32(2).i32(3).i32(4).i32(5).i32(6), 4 + 12,
         "IMMDLinesTo [010000000200000003000000040000000500000006000000] 3"},
        {"fixed part wraps, tail follows", 0xFFFD,
         Record(IMMD_PASS_THROUGH).u16(4).u8(0xA).u8(0xB).u8(0xC).u8(0xD), 9, "IMMDPassThrough 4 [0a0b0c0d]"},
    };
    // MoveTo is 10 bytes. From 0xFFF6 it ends at 0xFFFF and continues at 4. From 0xFFFF the code's
    // second byte is at 4, and the record ends before 13. LinesTo's 28 bytes from 0xFFF0 leave 16
    // before the end, so 12 follow from 4 and reading continues at 16. PassThrough's 8 bytes from
    // 0xFFFD go 3 before the wrap and 5 after, ending before 9.
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        NVPIMMDReset();
        PlaceAt(c.start);
        EXPECT_EQ(Batch({c.record}), 1);
        EXPECT_EQ(st.ReadOffset(), c.offsetAfter);
        ASSERT_EQ(Calls().size(), 1u);
        EXPECT_EQ(Calls()[0], c.call + replay_test::Hx(handle));
    }
}

// An unknown code consumes only its two bytes, wrapping like any other: 0xFFFE is read at 0xFFFE
// and 0xFFFF, then reading continues at 4; 0xFFFF uses 0xFFFF and 4, then continues at 5.
TEST_F(Ring, UnknownCodesAreSkippedTwoBytes) {
    OpenDocument();
    struct Case {
        DWORD start, after;
    } cases[] = {{100, 102}, {0xFFFD, 0xFFFF}, {0xFFFE, 4}, {0xFFFF, 5}};
    for (auto& c : cases) {
        PlaceAt(c.start);
        EXPECT_EQ(Batch({Record(0x7777)}), 0);
        EXPECT_EQ(st.ReadOffset(), c.after);
    }
    // a batch whose last record is unknown answers 0 though the others worked
    PlaceAt(200);
    EXPECT_EQ(Batch({Record(IMMD_STROKE), Record(0x0999)}), 0);
    EXPECT_EQ(Calls().size(), 1u);
    // A count of zero reads nothing and answers 0.
    EXPECT_EQ(ReplayBatch(st, 0, 0), 0);  // nothing to read
}

TEST_F(Ring, NothingRunsBeforeTheDocumentStarts) {
    // Records before a start are read but not executed: INIT's 18 bytes plus STROKE's 2 move the
    // offset by 20.
    EXPECT_EQ(Batch({Record(IMMD_INIT).i32(64).i32(32).u16(1).u16(300).u16(0).u16(0), Record(IMMD_STROKE)}), 0);
    EXPECT_TRUE(Calls().empty());
    EXPECT_EQ(st.ReadOffset(), kDataStart + 18 + 2);
    // a failed start stops execution until the next start
    NVPIMMDSetResult("IMMDStartDoc", 1, 5);
    EXPECT_EQ(Batch({Record(IMMD_START_DOC).i32(0).u16(0).u16(0).u16(0), Record(IMMD_STROKE)}), 0);
    // The failed start is itself called, with no handle yet, but the stroke after it is not.
    EXPECT_EQ(Calls(), std::vector<std::string>{"IMMDStartDoc 0 [] [] h=0"});
    // a failed new page too
    NVPIMMDReset();
    NVPIMMDSetResult("IMMDNewPage", 0, 1);
    // Two calls, start and new page, are made; the stroke after the failed page is skipped.
    EXPECT_EQ(Batch({Record(IMMD_START_DOC).i32(0).u16(0).u16(0).u16(0), Record(IMMD_NEW_PAGE).u16(1),
                     Record(IMMD_STROKE)}),
              0);
    EXPECT_EQ(Calls().size(), 2u);
    // results the program ignores
    NVPIMMDReset();
    NVPIMMDSetResult("IMMDSetColor", 0, 3);
    NVPIMMDSetResult("IMMDClearClip", 0, 3);
    NVPIMMDSetResult("IMMDStroke", 0, 3);
    EXPECT_EQ(Batch({Record(IMMD_START_DOC).i32(0).u16(0).u16(0).u16(0), Record(IMMD_SET_COLOR).i32(0)}), 1);
    EXPECT_EQ(Batch({Record(IMMD_CLEAR_CLIP)}), 1);
    // Unlike the answers of SetColor and ClearClip, the stroke's answer is passed back.
    EXPECT_EQ(Batch({Record(IMMD_STROKE)}), 0);
}

// Each refused record must move the reader by exactly its consumed bytes and call nothing, and a
// DOT_PAINT written next must still run. INIT-style sums: a PUT_IMAGE fixed part is 2 + 6×4 + 2 +
// 1 + 1 + 2 = 32. A file name is consumed with its terminating zero, so "/etc/x.tmp" takes 11.
TEST_F(Ring, MalformedRecordsAreRefusedAndTheRingStaysInStep) {
    OpenDocument();
    struct Case {
        const char* what;
        Record record;
        DWORD consumed;  // bytes the reader moves past
    } cases[] = {
        {"point count beyond the ring", Record(IMMD_LINES_TO).u16(0xFFFF), 4},
        {"span count beyond the ring", Record(IMMD_SCAN_LINES).i32(0).u16(0x2000), 8},
        {"document blocks beyond the ring", Record(IMMD_START_DOC).i32(0).u16(0xFFFF).u16(0xFFFF).u16(2), 12},
        {"pattern of no bytes per row", Record(IMMD_SET_SCREEN).u16(3).u16(0).u16(2).u16(0xFFFF), 10},
        {"image rows beyond its data",
         Record(IMMD_PUT_IMAGE).i32(0).i32(0).i32(8).i32(8).i32(8).i32(100).u16(1).u8(1).u8(0).u16(4).i32(-1), 36},
        {"image wider than its rows",
         Record(IMMD_PUT_IMAGE).i32(0).i32(0).i32(8).i32(8).i32(64).i32(1).u16(1).u8(8).u8(0).u16(8).zeros(8), 40},
        {"mask of no rows", Record(IMMD_PUT_IMAGE_MASK).i32(0).i32(0).i32(8).i32(8).i32(8).i32(0).u16(1).u16(1).u8(1),
         31},
        {"image file outside the temp folder",
         Record(IMMD_PUT_IMAGE).i32(0).i32(0).i32(8).i32(8).i32(8).i32(1).u16(1).u8(1).u8(0).u16(0).str("/etc/x.tmp"),
         32 + 11},
        {"image file climbing out", Record(IMMD_PUT_IMAGE).i32(0).i32(0).i32(8).i32(8).i32(8).i32(1).u16(1).u8(1).u8(0)
                                        .u16(0).str("..\\x.tmp"), 32 + 9},
        {"image file of another ending", Record(IMMD_PUT_IMAGE).i32(0).i32(0).i32(8).i32(8).i32(8).i32(1).u16(1).u8(1)
                                             .u8(0).u16(0).str("passwd"), 32 + 7},
        {"cache slot equal to the count", Record(IMMD_PUT_IMAGE_CACHE).u16(2).i32(0).i32(0), 12},
    };
    // A table of two slots is made first, so the last case fails on the slot index alone: slot 2
    // with a count of 2.
    EXPECT_EQ(Batch({Record(IMMD_SET_IMAGE_CACHE_INFO).u16(2)}), 1);
    NVPIMMDReset();
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        DWORD before = st.ReadOffset();
        EXPECT_EQ(Batch({c.record}), 0);
        EXPECT_EQ(st.ReadOffset(), before + c.consumed);
        EXPECT_TRUE(Calls().empty());
        // the next record is read where it was written
        w.Seek(st.ReadOffset());
        EXPECT_EQ(Batch({Record(IMMD_DOT_PAINT).i32(1).i32(1)}), 1);
        NVPIMMDReset();
    }
}

TEST_F(Ring, ImageFromATemporaryFile) {
    OpenDocument();
    char path[MAX_PATH];
    ASSERT_NE(GetTempFileNameA(st.tempFolder.c_str(), "img", 0, path), 0u);
    HANDLE f = CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(f, INVALID_HANDLE_VALUE);
    BYTE bits[4] = {0x80, 0x01, 0xC0, 0x03};
    DWORD wrote = 0;
    WriteFile(f, bits, 4, &wrote, nullptr);
    CloseHandle(f);
    std::string name = std::string(path).substr(std::string(path).find_last_of("\\/") + 1);
    // the name lies across the end of the ring and is cut there
    DWORD start = kRingSize - 32 - 3;
    PlaceAt(start);
    Record r = Record(IMMD_PUT_IMAGE).i32(1).i32(2).i32(16).i32(2).i32(16).i32(2).u16(2).u8(1).u8(0).u16(0).str(name);
    EXPECT_EQ(Batch({r}), 1);
    // The four file bytes become the image data: 16 pixels wide, 2 rows, 2 bytes per row.
    EXPECT_EQ(Calls(), std::vector<std::string>{"IMMDPutImage {16 2 2 1 [8001c003]} 1 2 16 2" +
                                                replay_test::Hx(handle)});
    EXPECT_EQ(st.ReadOffset(), w.Position());
    EXPECT_EQ(GetFileAttributesA(path), INVALID_FILE_ATTRIBUTES);  // read and deleted
    // a missing file: nothing deleted, not executed, the name consumed
    NVPIMMDReset();
    // The file is gone, so the same record now answers 0 with no call, yet its name is still
    // consumed.
    EXPECT_EQ(Batch({r}), 0);
    EXPECT_TRUE(Calls().empty());
    EXPECT_EQ(st.ReadOffset(), w.Position());
}

// Kind 4 chooses grey levels, kind 2 hatches and kind 0 no screen. A hatch of 6, kinds 1 and 5,
// and resolution 1200 are refused. At 300 dpi a grey of 100 means no screen and 101 is refused.
// Hatch 0 sets rows 8 and 9 of 16.
TEST_F(Ring, BuiltInScreens) {
    struct Case {
        WORD resolution, kind, param;
        LRESULT result;
        std::string call;  // "" = no call
    } cases[] = {
        {300, 4, 0, 1, "IMMDSetScreen {8 8 1 1 [0000000000000000]}"},
        {300, 4, 99, 1, "IMMDSetScreen {8 8 1 1 [ffffffffffffffff]}"},
        {300, 4, 100, 1, "IMMDSetScreen none"},
        {300, 4, 101, 0, ""},
        {300, 2, 0, 1, "IMMDSetScreen {32 16 4 1 [" + std::string(64, '0') + std::string(16, 'f') +
                           std::string(48, '0') + "]}"},
        {300, 2, 6, 0, ""},
        {300, 1, 0, 0, ""},
        {300, 5, 0, 0, ""},
        {300, 0, 0, 1, "IMMDSetScreen none"},
        {600, 4, 100, 1, "IMMDSetScreen none"},
        {600, 2, 1, 1, "IMMDSetScreen {32 32 4 1 #128:"},
        {600, 4, 0, 1, "IMMDSetScreen {96 12 12 1 #144:"},
        {1200, 4, 10, 0, ""},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.resolution) + " " + std::to_string(c.kind) + " " + std::to_string(c.param));
        // Opening a document for each case also sets that case's resolution.
        OpenDocument(c.resolution);
        EXPECT_EQ(Batch({Record(IMMD_SET_SCREEN).u16(c.kind).u16(c.param).u16(0)}), c.result);
        auto calls = Calls();
        if (c.call.empty()) {
            EXPECT_TRUE(calls.empty());
        } else {
            ASSERT_EQ(calls.size(), 1u);
            // Only a prefix is compared, because the long patterns at 600 dpi carry data after
            // their length marker.
            EXPECT_EQ(calls[0].substr(0, c.call.size()), c.call);
        }
    }
    // levels 1 to 5 share a pattern at 300; 6 does not
    auto line = [&](WORD level) {
        OpenDocument(300);
        Batch({Record(IMMD_SET_SCREEN).u16(4).u16(level).u16(0)});
        return Calls().at(0);
    };
    EXPECT_EQ(line(1), line(5));
    EXPECT_NE(line(5), line(6));
}

// The cache table needs SET_IMAGE_CACHE_INFO before use. The info record fails while a table
// exists or with 0x8000, and slot indexes must be below the count. IMMD_END frees the table, so
// the info record works again afterwards.
TEST_F(Ring, ImageCacheTable) {
    OpenDocument();
    EXPECT_EQ(Batch({Record(IMMD_PUT_IMAGE_CACHE).u16(0).i32(0).i32(0)}), 0);  // no table yet
    EXPECT_EQ(Batch({Record(IMMD_SET_IMAGE_CACHE_INFO).u16(0x8000)}), 0);
    EXPECT_EQ(Batch({Record(IMMD_SET_IMAGE_CACHE_INFO).u16(2)}), 1);
    EXPECT_EQ(Batch({Record(IMMD_SET_IMAGE_CACHE_INFO).u16(3)}), 0);  // a table exists
    EXPECT_EQ(st.cacheCount, 2);
    EXPECT_EQ(Batch({Record(IMMD_SET_IMAGE_CACHE).u16(2).u16(0).u16(0).u16(0)}), 0);
    EXPECT_EQ(Batch({Record(IMMD_SET_IMAGE_CACHE).u16(1).u16(0).u16(0).u16(1).u8(5)}), 1);
    // 0x7001 is the 28673 that AllKinds expects in the cache calls.
    EXPECT_EQ(st.cache[1], 0x7001);
    EXPECT_EQ(Batch({Record(IMMD_END)}), 1);
    EXPECT_EQ(st.cacheTable, nullptr);
    EXPECT_EQ(Batch({Record(IMMD_SET_IMAGE_CACHE_INFO).u16(3)}), 1);
    // a refused library answer keeps the count and makes no table
    st.FreeCache();
    NVPIMMDSetResult("IMMDSetImageCacheInfo", 0, 1);
    EXPECT_EQ(Batch({Record(IMMD_SET_IMAGE_CACHE_INFO).u16(9)}), 0);
    EXPECT_EQ(st.cacheCount, 9);
    EXPECT_EQ(st.cacheTable, nullptr);
}

// For each code, the class name and fixed size from DescribeCode must match the object
// CreateCommand builds from one record. The fixed size never exceeds the record written.
TEST_F(Ring, EachCodeMakesItsOwnClass) {
    for (auto& [r, line] : AllKinds(1)) {
        WORD code = (WORD)(r.bytes[0] | (r.bytes[1] << 8));
        const char* name = nullptr;
        DWORD fixed = 0;
        ASSERT_TRUE(DescribeCode(code, &name, &fixed));
        PlaceAt(500);
        w.Write(r);
        CIMMDCommand* cmd = CreateCommand(st, 1, 0);
        ASSERT_NE(cmd, nullptr);
        EXPECT_STREQ(cmd->GetRuntimeClass()->m_lpszClassName, name);
        EXPECT_TRUE(cmd->IsKindOf(RUNTIME_CLASS(CIMMDCommand)));
        EXPECT_EQ(cmd->Size(), fixed);
        EXPECT_LE(fixed, r.bytes.size());
        delete cmd;
    }
    EXPECT_FALSE(DescribeCode(0x0103, nullptr, nullptr));
}

}  // namespace
