// The installed options dialog: memory, font cards, the duplex unit's
// source and the sheet modes.
#include "dialog_fixture.h"

namespace {

// The caption by which run finds the dialog window.
const char kCaption[] = "Optional Settings";

class Options : public DialogFixture {
protected:
    // Gives the record's model a table of its own, appended to a copy of the
    // model record.
    static void addTable(UiData* u, NVTableRef NVModelInfo::*ref, const std::vector<WORD>& words, WORD count) {
        // The new block holds the old record, then the table, plus 2 spare bytes. start is the old
        // tail after the header, rounded up to whole words. For example, a tail of 5 bytes puts
        // the table 6 bytes after the header, at word offset 3.
        const SIZE_T size = GlobalSize(u->pModel);
        auto* m = (NVModelInfo*)GlobalAlloc(GPTR, size + 2 * words.size() + 2);
        std::memcpy(m, u->pModel, size);
        const SIZE_T start = (size - sizeof(NVModelInfo) + 1) / 2;   // in words after the header
        std::memcpy((BYTE*)m + sizeof(NVModelInfo) + 2 * start, words.data(), 2 * words.size());
        (m->*ref).count = count;
        (m->*ref).offset = WORD(start);
        // The old block is freed, and the record now points at the enlarged copy.
        GlobalFree(u->pModel);
        u->pModel = m;
    }
    static int selCount(HWND d, int id) { return (int)SendDlgItemMessageW(d, id, LB_GETSELCOUNT, 0, 0); }
    static bool isSel(HWND d, int id, int row) { return SendDlgItemMessageW(d, id, LB_GETSEL, row, 0) > 0; }
    // LB_SETSEL does not notify the parent, so the LBN_SELCHANGE a click would bring is sent by
    // hand.
    static void toggle(HWND d, int id, int row) {
        SendDlgItemMessageW(d, id, LB_SETSEL, !isSel(d, id, row), row);
        SendMessageW(d, WM_COMMAND, MAKELONG(id, LBN_SELCHANGE), (LPARAM)GetDlgItem(d, id));
    }
};

TEST_F(Options, EmptyCardTableAndMemoryInMegabytes) {
    UiData* u = record("P1", NV_UI_KIND_PRINTER);
    u->wMultibinDisp = 1;
    u->bPermission = 1;
    u->pDevProp->Memory = u->pDevProp->Memory2 = 8192;
    INT_PTR r = run(NV_DLG_OPTION, fnOptionDialog, u,
                    {{kCaption, [&](HWND d) {
                          // With no card table, only row 0 exists and it is selected. Bit 0 of
                          // wListFlags is clear, so the single list is destroyed.
                          EXPECT_EQ(SendDlgItemMessageW(d, 15406, LB_GETCOUNT, 0, 0), 1);
                          EXPECT_TRUE(isSel(d, 15406, 0));
                          EXPECT_EQ(GetDlgItem(d, 15411), nullptr);
                          EXPECT_TRUE(shown(d, 15404)) << "model 1 counts memory in MB";
                          EXPECT_FALSE(shown(d, 15403));
                          char row[16] = {};
                          SendDlgItemMessageA(d, 15402, CB_GETLBTEXT, cur(d, 15402), (LPARAM)row);
                          EXPECT_STREQ(row, "8");
                          // Row 4 of this model's memory table holds 36864 KB, which OK must copy
                          // into both fields.
                          pick(d, 15402, 4);
                          click(d, IDOK);
                      }}});
    EXPECT_EQ(r, IDOK);
    EXPECT_EQ(u->pDevProp->Memory, 36864u);
    EXPECT_EQ(u->pDevProp->Memory2, 36864u);
    // Close clears the working copy pointer.
    EXPECT_EQ(u->pDevPropWork, nullptr);
}

TEST_F(Options, FontCardsWithinTheSlots) {
    UiData* u = record("P1", NV_UI_KIND_PRINTER);
    // Three three-word entries, for cards 301, 302 and 303, fill rows 1 to 3.
    addTable(u, &NVModelInfo::fontCards, {301, 0, 300, 302, 0, 300, 303, 0, 300}, 3);
    u->wMultibinDisp = 1;
    u->bPermission = 1;
    NVDeviceProperty* prop = u->pDevProp;
    prop->FontCardSlots = 1;
    prop->FontCardCount = 0;
    std::memset(prop->FontCards, 0, sizeof prop->FontCards);
    run(NV_DLG_OPTION, fnOptionDialog, u,
        {{kCaption, [&](HWND d) {
              EXPECT_EQ(SendDlgItemMessageW(d, 15406, LB_GETCOUNT, 0, 0), 4);
              // Row 1 (card 301) is selected while only one slot exists.
              toggle(d, 15406, 1);
              EXPECT_FALSE(isSel(d, 15406, 0)) << "row 0 gives way to a card";
              EXPECT_EQ(u->pDevPropWork->FontCardCount, 1);
              toggle(d, 15406, 2);   // one slot: the first card goes
              EXPECT_FALSE(isSel(d, 15406, 1));
              EXPECT_EQ(u->pDevPropWork->FontCardCount, 1);
              EXPECT_EQ(u->pDevPropWork->FontCards[0], 302);
              click(d, IDOK);
          }}});
    EXPECT_EQ(prop->FontCardCount, 1);
    EXPECT_EQ(prop->FontCards[0], 302);
    // Card changes set bit 1 of wPrtChangeFlags.
    EXPECT_TRUE(u->wPrtChangeFlags & 0x0002);

    // The second run starts from card 302 installed, now with five slots.
    prop->FontCardSlots = 5;
    run(NV_DLG_OPTION, fnOptionDialog, u,
        {{kCaption, [&](HWND d) {
              // Row 3 (card 303) is added in front of 302.
              toggle(d, 15406, 3);
              EXPECT_EQ(u->pDevPropWork->FontCardCount, 2);
              EXPECT_EQ(u->pDevPropWork->FontCards[0], 303) << "the newest card first";
              toggle(d, 15406, 0);   // row 0: no cards at all
              EXPECT_EQ(u->pDevPropWork->FontCardCount, 0);
              EXPECT_EQ(selCount(d, 15406), 1);
              click(d, IDCANCEL);
          }}});
    EXPECT_EQ(prop->FontCardCount, 1) << "Cancel drops the copy";

    // The single-choice list: row 0 no card, another row that card.
    u->pModel->wListFlags |= 0x0001;
    run(NV_DLG_OPTION, fnOptionDialog, u,
        {{kCaption, [&](HWND d) {
              EXPECT_EQ(GetDlgItem(d, 15406), nullptr);
              EXPECT_EQ(SendDlgItemMessageW(d, 15411, LB_GETCURSEL, 0, 0), 2);
              // Row 3 installs card 303 alone, and row 0 then installs nothing.
              pickRow(d, 15411, 3);
              EXPECT_EQ(u->pDevPropWork->FontCardCount, 1);
              EXPECT_EQ(u->pDevPropWork->FontCards[0], 303);
              pickRow(d, 15411, 0);
              EXPECT_EQ(u->pDevPropWork->FontCardCount, 0);
              click(d, IDOK);
          }}});
    EXPECT_EQ(prop->FontCardCount, 0);
}

TEST_F(Options, DuplexUnitAddsSourceFourToTheDialogsCopy) {
    UiData* u = record("P1", NV_UI_KIND_PRINTER);
    // Optional sources 2 and 4 (the duplex unit's), each without units.
    std::vector<WORD> words(16);
    auto entry = [&](WORD id, const char* kwl) {
        std::vector<WORD> e(8, 0);
        e[0] = id;
        std::memcpy((BYTE*)e.data() + 2, kwl, std::strlen(kwl));
        return e;
    };
    std::vector<WORD> table = entry(2, "2");
    for (WORD w : entry(4, "DU"))
        table.push_back(w);
    addTable(u, &NVModelInfo::optSources, table, 2);
    // Flag 4 bit 0 keeps the duplex box, and flag 2 bit 0x0100 lets the unit bring source 4.
    u->pModel->wModelFlags4 |= 0x0001;
    u->pModel->wModelFlags2 |= 0x0100;
    u->wMultibinDisp = 1;
    u->bPermission = 1;
    NVDeviceProperty* prop = u->pDevProp;
    prop->OptionBits &= ~NVPROP_DUPLEX_UNIT;
    // The shipped models feed by hand through a source 4 of their own: this
    // printer has none.
    WORD kept = 0;
    // Rows for source 4 are removed, so base, counted afterwards, is 0.
    for (WORD i = 0; i < prop->SourceRowCount && i < 10; ++i)
        if (prop->SourceRows[i].SourceId != 4)
            prop->SourceRows[kept++] = prop->SourceRows[i];
    prop->SourceRowCount = kept;
    // A snapshot for the byte-for-byte check after Cancel.
    const NVDeviceProperty before = *prop;
    const int base = [&] {
        int n = 0;
        for (WORD i = 0; i < prop->SourceRowCount && i < 10; ++i)
            n += prop->SourceRows[i].SourceId == 4;
        return n;
    }();
    auto hasSource4 = [](const NVDeviceProperty* p) {
        int n = 0;
        for (WORD i = 0; i < p->OptSourceCount; ++i)
            n += p->OptSources[i] == 4;
        return n;
    };
    auto rows4 = [](const NVDeviceProperty* p) {
        int n = 0;
        for (WORD i = 0; i < p->SourceRowCount && i < 10; ++i)
            n += p->SourceRows[i].SourceId == 4;
        return n;
    };
    run(NV_DLG_OPTION, fnOptionDialog, u,
        {{kCaption, [&](HWND d) {
              // Checking the box adds source 4 and its row to the working copy only.
              click(d, 15419);
              EXPECT_EQ(hasSource4(u->pDevPropWork), 1);
              EXPECT_EQ(rows4(u->pDevPropWork), base + 1);
              EXPECT_EQ(rows4(u->pDevProp), base) << "the held record is not touched before OK";
              click(d, IDCANCEL);
          }}});
    EXPECT_EQ(0, std::memcmp(prop, &before, sizeof before)) << "Cancel keeps no row for a source not installed";
    run(NV_DLG_OPTION, fnOptionDialog, u,
        {{kCaption, [&](HWND d) {
              // Three clicks turn the unit on, off and on, so OK stores it installed with one row
              // for source 4.
              click(d, 15419);
              click(d, 15419);
              click(d, 15419);
              click(d, IDOK);
          }}});
    EXPECT_TRUE(prop->OptionBits & NVPROP_DUPLEX_UNIT);
    EXPECT_EQ(hasSource4(prop), 1);
    EXPECT_EQ(rows4(prop), base + 1) << "OK keeps the row";
    EXPECT_TRUE(u->wPrtChangeFlags & 0x0001);
}

TEST_F(Options, DocumentSheetChangesOnlyTheBinNumber) {
    // Display mode 3 with permission: the equipment controls must still be disabled.
    UiData* u = record("P1");
    u->wMultibinDisp = 3;
    u->bPermission = 1;
    run(NV_DLG_OPTION, fnOptionDialog, u,
        {{kCaption, [&](HWND d) {
              for (int id : {15402, 15406, 15408, 15410})
                  EXPECT_FALSE(enabled(d, id)) << id;
              click(d, IDOK);
          }}});
}

}  // namespace
