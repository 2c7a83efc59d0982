// The despooler against recording job control, output module and job-line
// generator: list files byte for byte, the replay the list drives, and the
// job's modes (copies, reverse order, direct output, capture, keep-temp).
#include "despool_fixture.h"

#include <sys/time.h>
#include <utime.h>

#include <thread>

namespace {

using V = std::vector<std::string>;

struct ListCase {
    const char* name;
    uint16_t layout;     // S+658
    uint16_t nupCode;    // S+682
    uint16_t order;      // S+686
    int pages;
    const char* list;
    V replay;
};

// In the expected lists, `|` closes a sheet group, `_` pads a group, which the replay shows as
// "-", and `$` ends the list.
TEST_F(DespoolTest, ListFilesHoldTheSheetGroupsInPrintOrder) {
    const ListCase cases[] = {
        {"two-up of five", 0x08, 1, 0, 5, "p1 p2 | p3 p4 | p5 _ | $", {"P1", "P2", "P3", "P4", "P5", "-"}},
        {"four-up order 0", 0x08, 2, 0, 4, "p3 p2 p1 p4 | $", {"P3", "P2", "P1", "P4"}},
        {"four-up order 1", 0x08, 2, 1, 4, "p2 p3 p4 p1 | $", {"P2", "P3", "P4", "P1"}},
        {"four-up code 3 keeps order", 0x08, 3, 0, 4, "p1 p2 p3 p4 | $", {"P1", "P2", "P3", "P4"}},
        {"reverse order", 0x0800, 0, 0, 3, "p3 | p2 | p1 | $", {"P3", "P2", "P1"}},
    };
    for (const ListCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The recorder is shared by all cases, so it is cleared before each job.
        rec::g_seen.clear();
        start();
        sendSettings(17, settings().layout(c.layout).u16(682, c.nupCode).u16(686, c.order));
        for (int i = 1; i <= c.pages; ++i) page(i);
        endDoc();
        // The list file is compared as tokens, and the pages job control received are compared in
        // replay order.
        EXPECT_EQ(listTokens(listBytes()), c.list);
        EXPECT_EQ(pagesSeen(), c.replay);
        close();
    }
}

TEST_F(DespoolTest, CopiesMadeByTheDespoolerReplayTheListAndEndTheListWithTheCopyRecord) {
    start();
    sendSettings(17, settings().copies(3, true));
    page(1);
    page(2);
    endDoc();
    const std::vector<uint8_t> list = listBytes();
    ASSERT_GE(list.size(), 7u);
    // The list's last seven bytes are the copy record and the end mark.
    EXPECT_EQ(std::vector<uint8_t>(list.end() - 7, list.end()), (std::vector<uint8_t>{5, 2, 0, 0, 0, 0xFF, 0xFE}));
    // Job control sees copies 1 and the pages three times; only the last
    // pass deletes the page files.
    EXPECT_EQ(rec::g_seen.snapshot(),
              (V{"JS", "S1", "P1", "P2", "P1", "P2", "P1", "P2", "E", "JE6", "Close"}));
    // One flag per page sent: 2 pages times 3 passes give 6 flags, and only the last pass's two
    // are 1.
    EXPECT_EQ(rec::g_seen.deleteFlags, (std::vector<uint32_t>{0, 0, 0, 0, 1, 1}));
    close();
    EXPECT_TRUE(tempFiles().empty());
}

TEST_F(DespoolTest, CopiesThePrinterCollatesAreLeftInTheSettings) {
    start();
    sendSettings(17, settings().copies(3, true).layout(0x4000));
    page(1);
    endDoc();
    EXPECT_EQ(listTokens(listBytes()), "p1 | $");
    // The copy count stays in the settings ("S3"), and the pages are listed and replayed once.
    EXPECT_EQ(rec::g_seen.snapshot(), (V{"JS", "S3", "P1", "E", "JE1", "Close"}));
    close();
}

TEST_F(DespoolTest, SettingsChangesCloseTheSheetPaddingItWhenHalfFull) {
    // A two-up sheet holds two pages: with 2 pages before the change the sheet is full, and page 3
    // starts the next one. With 3, page 3 is left alone on a half sheet that the change pads, "p3
    // _".
    for (int before : {2, 3}) {
        SCOPED_TRACE(before);
        rec::g_seen.clear();
        start();
        sendSettings(17, settings().layout(0x08).u16(682, 1));
        for (int i = 1; i <= before; ++i) page(i);
        // A changed value at offset 36 makes these settings differ from the first.
        sendSettings(18, settings().layout(0x08).u16(682, 1).u16(36, 2));
        page(before + 1);
        endDoc();
        EXPECT_EQ(listTokens(listBytes()), before == 2 ? "p1 p2 | p3 _ | $" : "p1 p2 | p3 _ | p4 _ | $");
        // The second settings file opens a second job-control document at its first page.
        const V calls = rec::g_seen.snapshot();
        EXPECT_EQ(std::count(calls.begin(), calls.end(), "E"), 2);
        close();
        EXPECT_TRUE(tempFiles().empty());
    }
}

TEST_F(DespoolTest, SettingsBeforeTheFirstPageReplaceThePendingSettingsFile) {
    start();
    sendSettings(17, settings());
    const std::string first = J()->settingsPath;
    sendSettings(18, settings().u16(36, 2));
    EXPECT_NE(J()->settingsPath, std::string(first));
    // The replaced settings file is gone, so reading it yields nothing.
    EXPECT_TRUE(rec::ReadWinFile(first).empty());
    // Only the new settings file remains in the temp folder.
    EXPECT_EQ(tempFiles().size(), 1u);
    // Equal settings after a page write nothing.
    page(1);
    const std::string second = J()->settingsPath;
    // Same settings as before: the summaries match and no new file is written.
    sendSettings(18, settings().u16(36, 2));
    EXPECT_EQ(J()->settingsPath, second);
    endDoc();
    EXPECT_EQ(rec::g_seen.snapshot(), (V{"JS", "S1", "P1", "E", "JE1", "Close"}));
    close();
}

TEST_F(DespoolTest, ReverseOrderSwitchedOffMidJobStillPrintsEveryPage) {
    start();
    sendSettings(17, settings().layout(0x0800));
    for (int i = 1; i <= 4; ++i) page(i);
    sendSettings(18, settings().u16(36, 2));
    page(5);
    page(6);
    endDoc();
    // Pages 1–4 were listed in reverse; pages 5 and 6, under settings without reverse order,
    // follow in order.
    EXPECT_EQ(pagesSeen(), (V{"P4", "P3", "P2", "P1", "P5", "P6"}));
    close();
}

TEST_F(DespoolTest, AJobEndingWithAChangedSettingsRecordStillEnds) {
    start();
    sendSettings(17, settings());
    page(1);
    sendSettings(18, settings().u16(36, 2));
    endDoc();  // returns only when the replay thread has seen the end mark
    EXPECT_EQ(pagesSeen(), (V{"P1"}));
    EXPECT_EQ(rec::g_seen.snapshot().back(), "Close");
    close();
    EXPECT_TRUE(tempFiles().empty());
}

TEST_F(DespoolTest, DuplexCopiesOfAnOddSheetCountStartOnAFrontSide) {
    start();
    // Two duplex copies of three pages: each copy gets a blank fourth side, so the second copy
    // starts on a front side.
    sendSettings(17, settings().copies(2, true).layout(0x04));
    for (int i = 1; i <= 3; ++i) page(i);
    endDoc();
    EXPECT_EQ(pagesSeen(), (V{"P1", "P2", "P3", "-", "P1", "P2", "P3", "-"}));
    close();
}

TEST_F(DespoolTest, PosterPagesAskForEveryTile) {
    for (int16_t tiles : {-1, -2, -3, 0}) {
        rec::g_seen.clear();
        start();
        // The poster values at offsets 1120 and 1124; -1, -2 and -3 expect masks with the low 4, 9
        // and 16 bits set, and 0 expects none.
        sendSettings(17, settings().u32(1120, 1).u16(1124, uint16_t(tiles)));
        page(1);
        endDoc();
        ASSERT_EQ(rec::g_seen.masks.size(), 1u);
        EXPECT_EQ(rec::g_seen.masks[0], tiles == -1 ? 0xFu : tiles == -2 ? 0x1FFu : tiles == -3 ? 0xFFFFu : 0u);
        close();
    }
}

TEST_F(DespoolTest, JobLinesCarryTheJobAndTheSheetsReplayed) {
    start(u"Quarterly report");
    sendSettings(17, settings().layout(0x08).u16(682, 1));
    for (int i = 1; i <= 3; ++i) page(i);
    endDoc();
    EXPECT_EQ(rec::g_seen.kwlDocument, "Quarterly report");
    EXPECT_EQ(rec::g_seen.kwlJobId, jobId_);
    EXPECT_TRUE(rec::g_seen.kwlHadModel);
    // Three pages two-up make two sheets, so the end-of-job entry just before "Close" carries 2.
    EXPECT_EQ(rec::g_seen.snapshot().end()[-2], "JE2");
    EXPECT_TRUE(reportedCodes().empty());
    close();
}

TEST_F(DespoolTest, JobInformationStringsAreCutToTheirFields) {
    std::u16string longName(400, u'd');
    start(longName.c_str());
    // A 400-character name is cut to the 259 bytes its 260-byte field can hold.
    EXPECT_EQ(strlen(J()->kwl.document), 259u);
    EXPECT_STREQ(J()->kwl.os, "Windows 2000");
    close();
}

TEST_F(DespoolTest, RecordsOutsideAPageAndShortSettingsAreRefused) {
    start();
    // Record 19 before any page is refused.
    EXPECT_FALSE(write({19, 0, 0, 0}));
    std::vector<uint8_t> rec = settings().record(17);
    // A settings record cut to 1000 bytes is shorter than the required length and is refused.
    rec.resize(1000);
    EXPECT_FALSE(write(rec));
    // A passthrough header before any page is refused too.
    EXPECT_FALSE(write({23, 0, 0, 0, 4, 0, 0, 0, 'N', 'O', 'R', 'V', 'A', 0, 0, 0}));
    close();
}

// A 16-byte passthrough header: type 23, the count of bytes that follow at offset 4 and the marker
// at offset 8.
std::vector<uint8_t> Passthrough(uint32_t n) {
    std::vector<uint8_t> h = {23, 0, 0, 0, 0, 0, 0, 0, 'N', 'O', 'R', 'V', 'A', 0, 0, 0};
    std::memcpy(h.data() + 4, &n, 4);
    return h;
}

TEST_F(DespoolTest, PassthroughOnTheFirstPageSwitchesToDirectOutput) {
    start();
    sendSettings(17, settings());
    ASSERT_TRUE(spl::DrvSplStartPage(job_));
    DWORD w = 0;
    ASSERT_TRUE(write(Passthrough(5), &w));
    // The header counts as written, 16 bytes, and the job switches to direct output.
    EXPECT_EQ(w, 16u);
    ASSERT_TRUE(write({'H', 'E', 'L', 'L', 'O'}, &w));
    EXPECT_EQ(w, 5u);
    ASSERT_TRUE(spl::DrvSplEndPage(job_));
    endDoc();
    EXPECT_EQ(rec::g_seen.output, "HELLO");
    // Job control is never called; "Fin" and "Close" come from the output object's finish and
    // close.
    EXPECT_EQ(rec::g_seen.snapshot(), (V{"Fin", "Close"}));
    EXPECT_EQ(J()->list.size.load(), 0u);
    close();
    EXPECT_TRUE(tempFiles().empty());
}

TEST_F(DespoolTest, PassthroughAfterAListedPageIsRefusedWithItsBytes) {
    start();
    sendSettings(17, settings());
    page(1);
    ASSERT_TRUE(spl::DrvSplStartPage(job_));
    names_.push_back(J()->pagePath);
    // Page 1 is already listed, so the header is refused and its count of 6 bytes is set aside.
    EXPECT_FALSE(write(Passthrough(6)));
    EXPECT_FALSE(write({'A', 'B', 'C'}));
    // 6 − 3 leaves 3 after "ABC", and "DEF" uses up the rest, so both writes fail.
    EXPECT_FALSE(write({'D', 'E', 'F'}));
    // Once the refused bytes are used up, writes reach the page file again.
    ASSERT_TRUE(write({99, 2, 0, 0}));
    const std::vector<uint8_t> file = rec::ReadWinFile(J()->pagePath);
    EXPECT_EQ(file.size(), 368u + 4u);
    ASSERT_TRUE(spl::DrvSplEndPage(job_));
    endDoc();
    EXPECT_EQ(pagesSeen(), (V{"P1", "P2"}));
    EXPECT_TRUE(rec::g_seen.output.empty());
    close();
}

TEST_F(DespoolTest, CaptureModeStoresTheRawStreamAndPrintsNothing) {
    const std::string capture = winDir() + "\\capture.bin";
    setClue(1, capture.c_str());
    start();
    const Settings s = settings();
    sendSettings(17, s);
    page(1);
    endDoc();
    close();
    EXPECT_EQ(clue(), 0u);
    // In capture mode job control is never called.
    EXPECT_TRUE(rec::g_seen.snapshot().empty());
    std::vector<uint8_t> expect = s.record(17);
    // The capture file holds the raw settings record followed by the eight bytes page(1) writes.
    for (uint8_t b : {19, 0, 0, 0, 99, 1, 0, 0}) expect.push_back(b);
    EXPECT_EQ(rec::ReadWinFile(capture), expect);
}

TEST_F(DespoolTest, CaptureWithoutAFilePrintsAndReportsOnce) {
    HKEY k = driverKey("SOFTWARE\\NORVA\\PRINTER\\NVCLUE");
    // With NVCLUEFILE removed, clue 1 has no file to capture into.
    RegDeleteValueA(k, "NVCLUEFILE");
    RegCloseKey(k);
    setClue(1);
    start();
    sendSettings(17, settings());
    sendSettings(18, settings());
    page(1);
    endDoc();
    close();
    EXPECT_EQ(clue(), 0u);
    EXPECT_EQ(pagesSeen(), (V{"P1"}));
    // The report waits for the first good settings record and is cleared after it, so two settings
    // records give one "504".
    EXPECT_EQ(reportedCodes(), (V{"504"}));
}

TEST_F(DespoolTest, KeepTempKeepsEveryFile) {
    setClue(2);
    start();
    sendSettings(17, settings());
    page(1);
    page(2);
    endDoc();
    close();
    // Two pages, the settings file and the list file.
    EXPECT_EQ(tempFiles().size(), 4u);
    EXPECT_EQ(clue(), 2u);
}

TEST_F(DespoolTest, DailyCleanUpDeletesOnlyOldFilesWithTheMarker) {
    auto make = [&](const char* name, const char* content, int ageHours) {
        const std::string path = temp_ + "/" + name;
        FILE* f = fopen(path.c_str(), "wb");
        fputs(content, f);
        fclose(f);
        struct utimbuf t;
        // Sets both access and modification times back by `ageHours`.
        t.actime = t.modtime = time(nullptr) - ageHours * 3600;
        utime(path.c_str(), &t);
    };
    // Only DSP1 is both older than a day and marked; DSP2 is too new, DSP3 has no marker and
    // OTHER.TMP has another name.
    make("DSP1.TMP", "NORVAPrintDriver old", 25);
    make("DSP2.TMP", "NORVAPrintDriver new", 23);
    make("DSP3.TMP", "someone else's file", 48);
    make("OTHER.TMP", "NORVAPrintDriver not ours", 48);
    HKEY k = driverKey("SOFTWARE\\NORVA\\PRINTER\\NVCLUE");
    SYSTEMTIME longAgo{};
    longAgo.wYear = 2001;
    longAgo.wMonth = 1;
    longAgo.wDay = 1;
    // A stored erase date earlier than the job's date makes ApplyClueKey run the clean-up.
    RegSetValueExA(k, "LastEraseTime", 0, REG_BINARY, reinterpret_cast<const BYTE*>(&longAgo), sizeof longAgo);
    RegCloseKey(k);
    start();
    std::vector<std::string> left = tempFiles();
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (V{"DSP2.TMP", "DSP3.TMP", "OTHER.TMP"}));
    // Once a day: the erase date is now today's, a second job clears nothing.
    close();
    make("DSP4.TMP", "NORVAPrintDriver old", 25);
    start();
    // Same day: CompareDate returns 0, nothing is cleared, and DSP4 remains with the other three.
    EXPECT_EQ(tempFiles().size(), 4u);
    close();
}

TEST_F(DespoolTest, AVanishedPageFileStopsTheJobAndStillEndsIt) {
    start();
    sendSettings(17, settings().layout(0x08).u16(682, 1));
    page(1);
    // Deleting page 1's file before the replay reads it stops the job.
    ASSERT_TRUE(DeleteFileA(names_[0].c_str()));
    page(2);
    endDoc();
    EXPECT_EQ(reportedCodes(), (V{"505"}));
    const V calls = rec::g_seen.snapshot();
    EXPECT_EQ(calls.end()[-2], "JE0");
    EXPECT_EQ(calls.back(), "Close");
    // A stopped job takes every further byte without complaint.
    DWORD w = 0;
    // A stopped job reports every byte as written, and DrvSplStartPage returns TRUE.
    EXPECT_TRUE(write({1, 2, 3}, &w));
    EXPECT_EQ(w, 3u);
    EXPECT_TRUE(spl::DrvSplStartPage(job_));
    close();
    EXPECT_TRUE(tempFiles().empty());
}

TEST_F(DespoolTest, AnOutputObjectThatCannotBeMadeStopsTheJob) {
    rec::g_seen.outputFails = true;
    start();
    sendSettings(17, settings());
    page(1);
    endDoc();
    EXPECT_EQ(reportedCodes(), (V{"505"}));
    EXPECT_TRUE(pagesSeen().empty());
    EXPECT_TRUE(J()->state & spl::kStopped);
    close();
    EXPECT_TRUE(tempFiles().empty());
}

TEST_F(DespoolTest, JobControlRefusingAPageStopsWithoutAReport) {
    rec::g_seen.refusePages = true;
    start();
    sendSettings(17, settings());
    page(1);
    page(2);
    endDoc();
    EXPECT_TRUE(reportedCodes().empty());
    EXPECT_EQ(pagesSeen().size(), 1u);
    close();
    EXPECT_TRUE(tempFiles().empty());
}

TEST_F(DespoolTest, CloseWhileReplayingStopsTheThreadAndFreesEverything) {
    // Each page send takes 20 ms, so closing after 40 pages catches the replay part way through.
    rec::g_seen.sendDelayMs = 20;
    start();
    sendSettings(17, settings());
    for (int i = 1; i <= 40; ++i) page(i);
    close();
    EXPECT_LT(pagesSeen().size(), 40u);
    EXPECT_TRUE(tempFiles().empty());
}

TEST_F(DespoolTest, ARemoteStampFileIsCopiedAndTheCopyDeletedAtClose) {
    const std::string share = dir_ + "/share";
    mkdir(share.c_str(), 0700);
    FILE* f = fopen((share + "/stamp.bmp").c_str(), "wb");
    fputs("BMstamp", f);
    fclose(f);
    delvo::config::MapDrive('R', share, true);
    Settings s = settings().layout(0x0100);
    std::snprintf(reinterpret_cast<char*>(s.b + 808), 260, "R:\\stamp.bmp");
    start();
    sendSettings(17, s);
    page(1);
    EXPECT_NE(std::string(J()->stampCopy), "");
    EXPECT_EQ(std::string(J()->stampPath), std::string(J()->stampCopy));
    EXPECT_EQ(rec::ReadWinFile(J()->stampCopy), (std::vector<uint8_t>{'B', 'M', 's', 't', 'a', 'm', 'p'}));
    endDoc();
    close();
    delvo::config::UnmapDrive('R');
    EXPECT_TRUE(tempFiles().empty());
}

TEST_F(DespoolTest, TwoThreadsInALoop) {
    SYSTEMTIME t{};
    t.wYear = 2026;
    t.wMonth = 12;
    t.wDay = 15;
    // The clock stays fixed for all rounds and is reset after them.
    delvo::config::SetFixedClock(t, 0, 1000);
    for (int round = 0; round < 25; ++round) {
        rec::g_seen.clear();
        start();
        // Odd rounds are two-up and even rounds reverse order; copies run 1, 2, 3.
        sendSettings(17, settings().layout(round % 2 ? 0x08 : 0x0800).u16(682, 1).copies(uint16_t(1 + round % 3), true));
        const int pages = 1 + round % 7;
        for (int i = 1; i <= pages; ++i) page(i);
        // Every fifth round is closed without ending the document.
        if (round % 5 == 4) {
            close();  // stopped mid-job
            continue;
        }
        endDoc();
        // Two-up rounds pad to an even page count. Round 7 has 1 page, which pads to 2, times 2
        // copies gives 4 pages seen.
        const size_t sheets = round % 2 ? size_t(pages + 1) / 2 * 2 : size_t(pages);
        EXPECT_EQ(pagesSeen().size(), sheets * size_t(1 + round % 3)) << round;
        close();
        EXPECT_TRUE(tempFiles().empty()) << round;
    }
    delvo::config::ResetClock();
}

TEST_F(DespoolTest, ADamagedListIsReportedWhenTheJobIsClosed) {
    setClue(0);
    start();
    sendSettings(17, settings());
    page(1);
    endDoc();
    const uint8_t junk = 0x07;
    // A stray byte after the end mark damages the list; DrvSplClose reports it.
    ASSERT_TRUE(spl::AppendList(J(), &junk, 1, true));
    close();
    EXPECT_EQ(reportedCodes(), (V{"505"}));
}

}  // namespace
