// The installed options dialog driven as a person would.
#include "dialogs500_fixture.h"

namespace {

const char kTitle[] = "Installed Options";

// Fixture that drives the options dialog. grown builds a context on model W2 with extra card,
// feeder, unit, mailbox and memory lists, and open runs the dialog with a scripted list of steps.
class OptionDialog : public DialogFixture500 {
protected:
    // Model W2 (two card slots) with three first-kind cards, three feeders
    // of one source each in a style, output units 371 and 372 (a mailbox
    // unit, bins 1-10) and the memory sizes 16 and 32 MB.
    NVUiContext500* grown(WORD kind, WORD feederStyle, WORD mode) {
        NVUiContext500* c = context("W2", kind);
        EXPECT_NE(c, nullptr);
        ModelGrower g = grow(c);
        // The first field of each row (401 to 403) is the card id that the tests later find in
        // dpCardIdsA.
        const NVCardRow500 cards[3] = {{401, 0, 320, 0}, {402, 0, 320, 0}, {403, 0, 320, 0}};
        const WORD cardList = g.add(cards, sizeof cards);
        // Feeders 516 to 518 carry the sources 21 to 23. The feeder test expects source 22 to be
        // recorded along with feeder 517.
        const WORD feeders = g.units({{516, {21}}, {517, {22}}, {518, {23}}});
        // Unit 372 has the trays 302 to 305. With tray mode 1, choosing this unit records tray
        // 302.
        const WORD units = g.units({{371, {301}}, {372, {302, 303, 304, 305}}});
        const NVMailboxRow500 mailbox = {372, 1, 10, 0};
        const WORD mailboxList = g.add(&mailbox, sizeof mailbox);
        const DWORD memory[2] = {16384, 32768};
        const WORD memoryList = g.add(memory, sizeof memory);
        // The list fields below take the WORD values returned by add and units above, so head is
        // written only after every list has been added.
        NVModelInfo500* m = g.head();
        m->miCardSlots = 2;
        m->miCardACount = 3, m->miCardAList = cardList;
        m->miCardBCount = 0;
        m->miFeederStyle = feederStyle;
        m->miFeederCount = 3, m->miFeederList = feeders;
        m->miOutTrayMode = 1;
        m->miOutUnitCount = 2, m->miOutUnits = units;
        m->miMailboxUnitCount = 1, m->miMailboxUnits = mailboxList;
        m->miMemoryCount = 2, m->miMemoryList = memoryList;
        m->miFlags85 &= ~NV500_F85_MEMORY_AS_STORED;
        install(c, g);
        // The tests pass 1 with the device sheet and 3 with the document sheet, where only the bin
        // edit may change.
        c->optionDialogMode = mode;
        // MemoryShowsMegabytesAndStoresTheListValue sets this to 0 to check that the option
        // controls come up disabled.
        c->mayChange = 1;
        return c;
    }
    // Returns the dialog's result, which these tests expect to be 1 after OK.
    INT_PTR open(NVUiContext500* c, std::vector<Step> steps) {
        return run([&] { return NVOpenOptionDialog(nullptr, c); }, std::move(steps));
    }
};

TEST_F(OptionDialog, CardsKeepTheNewestWithinTheSlotsAndNoneClearsThem)
{
    NVUiContext500* c = grown(NV500_CREATE_DEVICE, 1, 1);
    std::vector<int> shown;
    EXPECT_EQ(open(c, {{kTitle,
                        [&](HWND d) {
                            // Row 0 of list 15406 is "none", and rows 1 to 3 stand for cards 401
                            // to 403.
                            toggle(d, 15406, 1);
                            toggle(d, 15406, 2);
                            toggle(d, 15406, 3);   // a third card in two slots: the first goes
                            shown = selected(d, 15406);
                            click(d, IDOK);
                        }}}),
              1);
    EXPECT_EQ(shown, (std::vector<int>{2, 3}));
    // Two slots hold two cards, stored newest first: 403, then 402.
    EXPECT_EQ(+c->deviceProperty->dpCardCountA, 2);
    EXPECT_EQ(+c->deviceProperty->dpCardIdsA[0], 403);
    EXPECT_EQ(+c->deviceProperty->dpCardIdsA[1], 402);
    // Changing the cards sets bit 0x0004 of optionChangeFlags.
    EXPECT_TRUE(c->optionChangeFlags & 0x0004);

    EXPECT_EQ(open(c, {{kTitle,
                        [&](HWND d) {
                            // Reopening the dialog shows the recorded cards, rows 2 and 3, as
                            // selected.
                            EXPECT_EQ(selected(d, 15406), (std::vector<int>{2, 3}));
                            toggle(d, 15406, 0);   // "none" while cards are recorded
                            shown = selected(d, 15406);
                            click(d, IDOK);
                        }}}),
              1);
    EXPECT_EQ(shown, (std::vector<int>{0}));
    EXPECT_EQ(+c->deviceProperty->dpCardCountA, 0);
    // All five id entries must be zero, not only the two that were filled.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(+c->deviceProperty->dpCardIdsA[i], 0);
}

TEST_F(OptionDialog, StackedFeedersRefuseAGapAndExclusiveFeedersReplaceEachOther)
{
    // Style 1: feeder 518 without 517 under it is refused; nothing stays recorded.
    NVUiContext500* c = grown(NV500_CREATE_DEVICE, 1, 1);
    // Kept so that a refused feeder choice can be shown to add no source slot.
    const WORD slots = c->deviceProperty->dpSourceSlotCount;
    std::vector<int> shown;
    open(c, {{kTitle, [&](HWND d) {
                  // Feeder 516, then 518 with 517 skipped, which style 1 refuses.
                  toggle(d, 15408, 1);
                  toggle(d, 15408, 3);
                  shown = selected(d, 15408);
                  click(d, IDOK);
              }}});
    EXPECT_EQ(shown, (std::vector<int>{0}));
    EXPECT_EQ(+c->deviceProperty->dpFeederCount, 0);
    EXPECT_EQ(+c->deviceProperty->dpOptSourceCount, 0);
    EXPECT_LE(+c->deviceProperty->dpSourceSlotCount, slots);

    // Style 1 in order: two feeders, their sources and slots (paper 9).
    open(c, {{kTitle, [&](HWND d) {
                  // In order, each feeder adds its source (21, then 22) and a source slot.
                  toggle(d, 15408, 1);
                  toggle(d, 15408, 2);
                  click(d, IDOK);
              }}});
    const DeviceProperty500& p = *c->deviceProperty;
    EXPECT_EQ(+p.dpFeederCount, 2);
    EXPECT_EQ(+p.dpFeederIds[0], 516);
    EXPECT_EQ(+p.dpFeederIds[1], 517);
    EXPECT_EQ(+p.dpOptSourceCount, 2);
    EXPECT_EQ(+p.dpOptSourceIds[1], 22);
    const WORD n = p.dpSourceSlotCount;
    ASSERT_GE(n, 2);
    NVSourceSlot500 last;
    // The slot is copied out before its fields are read. The newest feeder's source comes last,
    // with paper 9.
    std::memcpy(&last, &p.dpSourceSlots[n - 1], sizeof last);
    EXPECT_EQ(last.wSourceId, 22);
    EXPECT_EQ(last.wPaper, 9);

    // Style 3: choosing 518 while 517 is selected leaves 518 only.
    NVUiContext500* c3 = grown(NV500_CREATE_DEVICE, 3, 1);
    open(c3, {{kTitle, [&](HWND d) {
                   toggle(d, 15408, 2);
                   toggle(d, 15408, 3);
                   shown = selected(d, 15408);
                   click(d, IDOK);
               }}});
    EXPECT_EQ(shown, (std::vector<int>{3}));
    EXPECT_EQ(+c3->deviceProperty->dpFeederCount, 1);
    EXPECT_EQ(+c3->deviceProperty->dpFeederIds[0], 518);
}

TEST_F(OptionDialog, MultibinUnitRecordsTheTrayOfItsModeAndTheBinMask)
{
    NVUiContext500* c = grown(NV500_CREATE_DEVICE, 1, 1);
    // Starts at 0 so that OK can be seen setting the mode to 1.
    c->deviceProperty->dpMailboxMode = 0;
    c->devmode->priv.pvOutputBin = 304;   // a tray the printer does not have now
    open(c, {{kTitle, [&](HWND d) {
                  toggle(d, 15410, 2);   // unit 372
                  // Both controls are enabled only while the multibin unit is selected.
                  EXPECT_TRUE(enabled(d, 15415));
                  EXPECT_TRUE(enabled(d, 15417));
                  type(d, 15417, "5");
                  click(d, IDCANCEL);
              }}});
    // Cancel drops the copy, but the document's tray was reset at once.
    EXPECT_EQ(+c->deviceProperty->dpOutUnitCount, 0);
    EXPECT_EQ(c->devmode->priv.pvOutputBin, 300);

    open(c, {{kTitle, [&](HWND d) {
                  toggle(d, 15410, 2);
                  type(d, 15417, "5");
                  click(d, IDOK);
              }}});
    const DeviceProperty500& p = *c->deviceProperty;
    EXPECT_EQ(+p.dpOutUnitCount, 1);
    EXPECT_EQ(+p.dpOutUnitIds[0], 372);
    EXPECT_EQ(+p.dpOutTrayCount, 1);
    EXPECT_EQ(+p.dpOutTrayIds[0], 302);
    // Choosing the mailbox unit turns dpMailboxMode from 0 to 1.
    EXPECT_EQ(+p.dpMailboxMode, 1);
    // Bin n is bit n-1, so bin 5 gives 1 << 4 = 16.
    EXPECT_EQ(+p.dpMailboxFlag, 16u);   // bin 5
    EXPECT_TRUE(c->pageStaleFlags & 1);

    // Below the first bin: the first bin; beyond 32 a mask cannot go.
    for (auto [typed, mask] : {std::pair{"0", 1u}, std::pair{"1", 1u}, std::pair{"10", 512u}, std::pair{"99", 512u}}) {
        open(c, {{kTitle, [&](HWND d) {
                      type(d, 15417, typed);
                      click(d, IDOK);
                  }}});
        EXPECT_EQ(+c->deviceProperty->dpMailboxFlag, mask) << typed;
    }
}

TEST_F(OptionDialog, DocumentSheetChangesOnlyThePerUserBin)
{
    NVUiContext500* c = grown(NV500_CREATE_DOCUMENT, 1, 3);
    // The device record already holds unit 372 with a mailbox, so the bin edit has a unit to refer
    // to.
    c->deviceProperty->dpOutUnitCount = 1;
    c->deviceProperty->dpOutUnitIds[0] = 372;
    c->deviceProperty->dpMailboxMode = 1;
    c->deviceProperty->dpMailboxFlag = 1;
    c->mailboxFlag = 4;   // bin 3
    // Snapshot for the byte comparison at the end: the document sheet must leave the device record
    // unchanged.
    const DeviceProperty500 before = *c->deviceProperty;
    open(c, {{kTitle, [&](HWND d) {
                  for (int id : {15402, 15406, 15408, 15410, 15419, 15414, 15415})
                      EXPECT_FALSE(enabled(d, id)) << id;
                  EXPECT_TRUE(enabled(d, 15417));
                  // The per-user mask 4 (bit 2) is shown as bin "3".
                  EXPECT_EQ(text(d, 15417), "3");
                  type(d, 15417, "7");
                  click(d, IDOK);
              }}});
    // Bin 7 is stored as 1 << 6 = 64 in the per-user flag alone.
    EXPECT_EQ(c->mailboxFlag, 64u);
    EXPECT_EQ(std::memcmp(&before, c->deviceProperty, sizeof before), 0);
}

TEST_F(OptionDialog, MemoryShowsMegabytesAndStoresTheListValue)
{
    NVUiContext500* c = grown(NV500_CREATE_DEVICE, 1, 1);
    c->deviceProperty->dpMemory = 16384;
    std::string first;
    open(c, {{kTitle, [&](HWND d) {
                  // Memory is stored in the list's units and shown divided by 1024, so 16384 reads
                  // "16".
                  first = text(d, 15402);
                  EXPECT_TRUE(shown(d, 15404));
                  EXPECT_FALSE(shown(d, 15403));
                  EXPECT_FALSE(exists(d, 15411));
                  // Row 1 of the memory list is its second value, 32768.
                  pick(d, 15402, 1);
                  click(d, IDOK);
              }}});
    EXPECT_EQ(first, "16");
    EXPECT_EQ(+c->deviceProperty->dpMemory, 32768u);
    // A memory change sets bit 0x0002 of optionChangeFlags.
    EXPECT_TRUE(c->optionChangeFlags & 0x0002);

    // Without change rights the option controls are disabled; Cancel keeps the record.
    c->mayChange = 0;
    open(c, {{kTitle, [&](HWND d) {
                  for (int id : {15402, 15406, 15408, 15410})
                      EXPECT_FALSE(enabled(d, id)) << id;
                  click(d, IDCANCEL);
              }}});
    // The value stored by the earlier OK is still in place after Cancel.
    EXPECT_EQ(+c->deviceProperty->dpMemory, 32768u);
    EXPECT_EQ(c->detectBuffer, nullptr);
}

}  // namespace
