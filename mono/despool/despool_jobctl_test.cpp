// The despooler's replay thread driving the real job control into a
// recording page module: pages listed by the spooler's thread come out as
// sheets of the page module, in order.
#include "despool_fixture.h"

#include "mono/jobctl/jobctl.h"
#include "mono/jobctl/page_module.h"

namespace {

using V = std::vector<std::string>;

std::mutex g_lock;
V g_pm;

void Note(const std::string& s) {
    std::lock_guard<std::mutex> g(g_lock);
    g_pm.push_back(s);
}
// Fills both the EndDoc and the AbortDoc slot, so either one is noted as "ED".
DWORD PmDoc(void*) { return Note("ED"), 1; }
DWORD PmStartPage(void*, void*) { return Note("SP"), 1; }
DWORD PmEndPage(void*) { return Note("EP"), 1; }
DWORD PmRecord(void*, const void*) { return 1; }
// Notes byte 1 of the colour record, the page number that page() wrote.
DWORD PmColour(void*, const void* rec) {
    return Note("P" + std::to_string(static_cast<const uint8_t*>(rec)[1])), 1;
}
// Origins are noted with their coordinates; the sheet test filters them out.
DWORD PmOrigin(void*, LONG x, LONG y) { return Note("O" + std::to_string(x) + "," + std::to_string(y)), 1; }
DWORD PmOverlay(void*, LONG, LONG, DWORD) { return 1; }

DWORD PmStartDoc(void* ctx) {
    // Static, so the slot table outlives this call; job control reads it through the address
    // stored in the context.
    static uint32_t state[jobctl::kStateWords];
    auto a = [](auto* f) { return delvo::AddressToDword(reinterpret_cast<const void*>(f)); };
    state[jobctl::kSlotEndDoc] = state[jobctl::kSlotAbortDoc] = a(&PmDoc);
    state[jobctl::kSlotStartPage] = a(&PmStartPage);
    state[jobctl::kSlotEndPage] = a(&PmEndPage);
    state[jobctl::kSlotSetClip] = state[jobctl::kSlotSetMix] = a(&PmRecord);
    state[jobctl::kSlotSetColor] = a(&PmColour);
    state[jobctl::kSlotSetOrigin] = a(&PmOrigin);
    state[jobctl::kSlotFormOverlay] = a(&PmOverlay);
    // Hands job control the slot table through word 2 of its context state.
    static_cast<jobctl::JcContext*>(ctx)->state[2] = delvo::AddressToDword(state);
    return 1;
}

const DelvoExport kPmExports[] = {{"DsplStartDoc", 1, DelvoProc(&PmStartDoc)}};
const DelvoModuleTable kPmTable = {kPmExports, 1, nullptr, 0, nullptr, 0, nullptr};
const DelvoExport kJcExports[] = {{"JCStartDoc", 1, DelvoProc(&jobctl::JCStartDoc)},
                                  {"JCEndDoc", 2, DelvoProc(&jobctl::JCEndDoc)},
                                  {"JCAbortDoc", 3, DelvoProc(&jobctl::JCAbortDoc)},
                                  {"JCSendPage", 4, DelvoProc(&jobctl::JCSendPage)}};
const DelvoModuleTable kJcTable = {kJcExports, 4, nullptr, 0, nullptr, 0, nullptr};

class DespoolJobCtl : public DespoolTest {
protected:
    void SetUp() override {
        DespoolTest::SetUp();
        DelvoRegisterModule("JCREAL.DLL", &kJcTable);
        DelvoRegisterModule("PMREC.DLL", &kPmTable);
        g_pm.clear();
    }
    void TearDown() override {
        DelvoRegisterModule("JCREAL.DLL", nullptr);
        DelvoRegisterModule("PMREC.DLL", nullptr);
        DespoolTest::TearDown();
    }
    // Points JobConModule at the real job control and adds PrnMonoModule, the recording page
    // module.
    std::string dataFileText() override {
        return std::string(kDefaultDataFile) +
               "SplResourceModule=DLVRES.DLL\nJobConModule=JCREAL.DLL\nOutputModule=NVOUTREC.DLL\n"
               "KwlGenModule=NVKWL.DLL\nPrnMonoModule=PMREC.DLL\n";
    }
};

TEST_F(DespoolJobCtl, ListedPagesBecomeSheetsOfThePageModule) {
    start();
    // The expected sequence shows that these settings put two pages on each sheet, so five pages
    // give three sheets, the last holding P5 alone.
    sendSettings(17, settings().layout(0x08).u16(682, 1).u32(4, 2400).u32(8, 3400));
    for (int i = 1; i <= 5; ++i) page(i);
    endDoc();
    V sheets;
    // Origin calls are dropped because they depend on where each page is placed on its sheet.
    for (const auto& s : g_pm)
        if (s[0] != 'O') sheets.push_back(s);
    EXPECT_EQ(sheets, (V{"SP", "P1", "P2", "EP", "SP", "P3", "P4", "EP", "SP", "P5", "EP", "ED"}));
    EXPECT_TRUE(reportedCodes().empty());
    close();
    // After close no temp file of the job is left in the spool folder.
    EXPECT_TRUE(tempFiles().empty());
}

TEST_F(DespoolJobCtl, PosterPagesPrintEveryTile) {
    start();
    // With these settings the single page must reach the page module once for each of its four
    // tiles.
    sendSettings(17, settings().u32(1120, 1).u16(1124, uint16_t(-1)));
    page(7);
    endDoc();
    EXPECT_EQ(std::count(g_pm.begin(), g_pm.end(), "P7"), 4);
    close();
}

}  // namespace
