// The job-line generator: job and document lines as the printer reads them.
#include "print_fixture.h"

namespace {

// Helpers that build a parameter block from the settings and model, run one generator entry over
// it and return the text it wrote, so each test compares exact lines.
class KwlGen : public PrintFixture {
protected:
    // The lines one export writes for these settings and this model.
    std::string run(DWORD (*f)(spl::KwlParamBlock*), const JobSettings& s, const NVModelInfo500* m,
                    void (*edit)(spl::KwlParamBlock&) = nullptr) {
        spl::KwlParamBlock k = block(s.b, m, paperTable());
        // The edit runs after the block is built, so a test can set fields the settings don't
        // carry, such as the job id, page count or the name strings.
        if (edit) edit(k);
        // Every entry is expected to return 1, even one that writes nothing, as the form-creation
        // test shows.
        EXPECT_EQ(f(&k), 1u);
        // output() gives what was written since its last call, so each run sees only its own
        // lines.
        return output();
    }
    // Returns the first "@KWL SET" line of the document start without its line feed, or an empty
    // string when there is none.
    std::string setLine(const JobSettings& s, const NVModelInfo500* m) {
        const std::string all = run(&kwlgen::SendKWLInitDocCommands, s, m);
        // If no line feed follows, b is npos and substr takes the rest of the text.
        const size_t a = all.find("@KWL SET"), b = all.find('\n', a);
        return a == std::string::npos ? "" : all.substr(a, b - a);
    }
};

// Setting 702 at 2 marks a form-creation job: with model flag 0x02 set and a nonzero page count,
// all four entries still write nothing.
TEST_F(KwlGen, FormCreationWritesNothing) {
    JobSettings s;
    s.u16(702, 2);
    NVModelInfo500* m = modelCopy(1);
    m->miFlags80 |= 0x02;
    for (auto f : {&kwlgen::SendKWLInitDocCommands, &kwlgen::SendKWLEndDocCommands, &kwlgen::SendKWLStartJobCommand,
                   &kwlgen::SendKWLEndJobCommand})
        EXPECT_EQ(run(f, s, m, [](spl::KwlParamBlock& k) { k.pageCount = 3; }), "");
}

// With model flag 0x02 clear, the start line carries ID="Printing" and no JI lines are written.
TEST_F(KwlGen, JobLinesFrameTheJob) {
    JobSettings s;
    NVModelInfo500* m = modelCopy(1);
    m->miFlags80 &= uint8_t(~0x02);
    EXPECT_EQ(run(&kwlgen::SendKWLStartJobCommand, s, m), "\x1B\x01@KWL \n@KWL SJ ID=\"Printing\"\n");
    EXPECT_EQ(run(&kwlgen::SendKWLEndJobCommand, s, m, [](spl::KwlParamBlock& k) { k.pageCount = 4; }),
              "@KWL EJ\n\x1B\x01@KWL \n");
    EXPECT_EQ(run(&kwlgen::SendKWLEndDocCommands, s, m), "\x1B\x01@KWL \n");
    // With flag 0x02 set, the end of the job adds a PAGES line before EJ, here for a page count of
    // 4.
    m->miFlags80 |= 0x02;
    EXPECT_EQ(run(&kwlgen::SendKWLEndJobCommand, s, m, [](spl::KwlParamBlock& k) { k.pageCount = 4; }),
              "@KWL JI PAGES=\"4\"\n@KWL EJ\n\x1B\x01@KWL \n");
    // With the block's own page count the PAGES line is left out.
    EXPECT_EQ(run(&kwlgen::SendKWLEndJobCommand, s, m), "@KWL EJ\n\x1B\x01@KWL \n");
}

// With flag 0x02 set, SJ carries no ID, and each item goes into a JI line of its own key, up to
// three items a line in the fixed order ID, DATE, PRINTER, USER, DOCUMENT, DRIVER, PRIORITY,
// CUSTOM.
TEST_F(KwlGen, JobInformationLines) {
    JobSettings s;
    NVModelInfo500* m = modelCopy(1);
    m->miFlags80 |= 0x02;
    // Nothing but the id: the first JI line alone.
    EXPECT_EQ(run(&kwlgen::SendKWLStartJobCommand, s, m, [](spl::KwlParamBlock& k) { k.jobId = 7; }),
              "\x1B\x01@KWL \n@KWL SJ\n@KWL JI ID=\"7\"\n");
    // The submission time comes out unpadded as year/month/day hour:minute:second.
    const std::string out = run(&kwlgen::SendKWLStartJobCommand, s, m, [](spl::KwlParamBlock& k) {
        k.jobId = 12;
        k.submitted.wYear = 2026, k.submitted.wMonth = 3, k.submitted.wDay = 9;
        k.submitted.wHour = 8, k.submitted.wMinute = 5, k.submitted.wSecond = 0;
        // A quote inside a value is written as %22, so it cannot close the item.
        std::strcpy(k.printer, "Front \"desk\"");
        std::strcpy(k.user, "ann");
        // '%' becomes %25 and a tab becomes a space, so "50% \"off\"\tlist" is written as 50%25
        // %22off%22 list.
        std::strcpy(k.document, "50% \"off\"\tlist");
        // A backslash is written unchanged, even as the last character before the closing quote.
        std::strcpy(k.driver, "C:\\drivers\\");
        std::strcpy(k.custom, "ends\\");
        k.priority = 3;
    });
    EXPECT_EQ(out,
              "\x1B\x01@KWL \n@KWL SJ\n"
              "@KWL JI ID=\"12\" DATE=\"2026/3/9 8:5:0\" PRINTER=\"Front %22desk%22\"\n"
              "@KWL JI USER=\"ann\" DOCUMENT=\"50%25 %22off%22 list\" DRIVER=\"C:\\drivers\\\"\n"
              "@KWL JI PRIORITY=\"3\" CUSTOM=\"ends\\\"\n");
}

// An item that does not fit on the current line starts a new JI line, and an over-long value is
// cut short rather than carried on to another line.
TEST_F(KwlGen, LongValuesBreakTheLineAndNeverSplitAnEscape) {
    JobSettings s;
    NVModelInfo500* m = modelCopy(1);
    m->miFlags80 |= 0x02;
    const std::string out = run(&kwlgen::SendKWLStartJobCommand, s, m, [](spl::KwlParamBlock& k) {
        std::memset(k.user, 'u', 200);
        std::memset(k.document, '%', 259);  // 259 escapes: 85 fit into 255 bytes
    });
    std::vector<std::string> lines;
    std::stringstream ss(out);
    for (std::string l; std::getline(ss, l);) lines.push_back(l);
    // Exactly five lines: the escape line, SJ, the ID line, USER alone and DOCUMENT alone, so the
    // rest of the cut value is dropped.
    ASSERT_EQ(lines.size(), 5u);
    // "@KWL JI USER=\"" (14) plus 200 plus the quote makes 215 characters, within the limit.
    EXPECT_EQ(lines[3], "@KWL JI USER=\"" + std::string(200, 'u') + "\"");
    // Cut at a whole escape so that the line keeps within 256 characters
    // (its line feed and the item's framing counted).
    std::string doc;
    // The 18-character prefix, 78 escapes of 3 bytes, the quote and the line feed make 254; a 79th
    // escape would make 257.
    for (int i = 0; i < 78; ++i) doc += "%25";
    EXPECT_EQ(lines[4], "@KWL JI DOCUMENT=\"" + doc + "\"");
    for (const auto& l : lines) {
        EXPECT_LE(l.size(), 256u) << l;
    }
}

// One SET-line check: has must appear in the line and hasNot must not; either left null is
// skipped.
struct SetCase {
    const char* what;
    void (*edit)(JobSettings&, NVModelInfo500*);
    const char* has;
    const char* hasNot;
};

// Each case edits default settings or model 1 and checks one key of the SET line; the settings
// offsets are used as they stand.
TEST_F(KwlGen, SetLineKeys) {
    const SetCase cases[] = {
        {"300 dpi", [](JobSettings& s, NVModelInfo500*) { s.res(300); }, " RS=QK", nullptr},
        {"600 dpi", [](JobSettings& s, NVModelInfo500*) { s.res(600); }, " RS=FN", nullptr},
        {"1200 dpi", [](JobSettings& s, NVModelInfo500*) { s.res(1200); }, " RS=1200", " RI="},
        {"bin 301", [](JobSettings& s, NVModelInfo500*) { s.u16(660, 301); }, " OU=FU", nullptr},
        {"mailbox", [](JobSettings& s, NVModelInfo500*) { s.u16(660, 302).u32(1180, 0x0C); }, " OU=M3", nullptr},
        {"mailbox none", [](JobSettings& s, NVModelInfo500*) { s.u16(660, 302); }, " OU=M1", nullptr},
        {"sorter", [](JobSettings& s, NVModelInfo500*) { s.u16(660, 303); }, " OU=SO", nullptr},
        {"stacker", [](JobSettings& s, NVModelInfo500*) { s.u16(660, 305); }, " OU=ST", " FI="},
        {"finisher none", [](JobSettings& s, NVModelInfo500*) { s.u16(660, 306); }, " OU=ST FI=NN", nullptr},
        {"finisher 2", [](JobSettings& s, NVModelInfo500*) { s.u16(660, 306).bits(701, 0x80).u16(1178, 2); },
         " OU=ST FI=SP SO=RI", nullptr},
        {"finisher 3", [](JobSettings& s, NVModelInfo500*) { s.u16(660, 306).bits(701, 0x80).u16(1178, 3); },
         " FI=BI SO=LE", nullptr},
        {"face down", [](JobSettings& s, NVModelInfo500*) { s.u16(660, 0); }, " OU=FD", nullptr},
        {"offset stacking", [](JobSettings& s, NVModelInfo500*) { s.bits(701, 0x40); }, " OS=ON", nullptr},
        {"no duplex unit", [](JobSettings& s, NVModelInfo500* m) { m->miFlags78 &= uint8_t(~0x08); }, nullptr,
         " DX="},
        {"duplex off", [](JobSettings& s, NVModelInfo500* m) { m->miFlags78 |= 0x08; }, " DX=OFF", " BD="},
        {"duplex long edge", [](JobSettings& s, NVModelInfo500* m) { m->miFlags78 |= 0x08, s.bits(658, 4); },
         " DX=ON BD=LE", nullptr},
        {"duplex landscape", [](JobSettings& s, NVModelInfo500* m) { m->miFlags78 |= 0x08, s.bits(658, 4).u16(36, 2); },
         " DX=ON BD=SE", nullptr},
        {"finisher binding", [](JobSettings& s, NVModelInfo500*) { s.u16(660, 306).bits(701, 0x80).u16(1178, 4); },
         " BD=LE", nullptr},
        {"fixed keys", [](JobSettings&, NVModelInfo500*) {}, " ZO=OFF EC=ON SZ=OFF RI=OFF SN=OFF TGXMODE=ON", nullptr},
        {"flags on", [](JobSettings& s, NVModelInfo500*) { s.bits(700, 1).bits(778, 0x38); },
         " SZ=ON RI=ON SN=ON TGXMODE=OFF", nullptr},
        {"colour", [](JobSettings& s, NVModelInfo500*) { s.u16(44, 2).u16(776, 4); }, " GAMMAMODE=SRGB", " TGXMODE"},
        {"DL", [](JobSettings& s, NVModelInfo500* m) { m->miFlags85 |= 0x02, s.u16(1184, 3); }, " DL=3", nullptr},
        {"SL", [](JobSettings& s, NVModelInfo500*) { s.bits(701, 1); }, " SL=YES", nullptr},
        {"copies", [](JobSettings& s, NVModelInfo500*) { s.u16(40, 5); }, " CO=5 QT=1", nullptr},
        {"printer collation", [](JobSettings& s, NVModelInfo500*) { s.u16(40, 5).u16(46, 1).bits(659, 0x40); },
         " CO=1 QT=5", nullptr},
        {"PK", [](JobSettings& s, NVModelInfo500* m) { m->miFlags84 |= 0x08, s.u16(656, 5); }, " PK=TI", nullptr},
        {"PK default", [](JobSettings& s, NVModelInfo500* m) { m->miFlags84 |= 0x08, s.u16(656, 9); }, " PK=NM",
         nullptr},
        {"offsets", [](JobSettings& s, NVModelInfo500*) { s.u16(694, 25).u16(696, uint16_t(-30)); },
         " TO=2.5 LO=-3", " TB="},
        {"binding 1", [](JobSettings& s, NVModelInfo500* m) {
             // The binding cases set the model's bind-margin cap, which the margin values pass
             // through.
             m->miMaxBindMargin = 40;
             s.bits(658, 4).u16(688, 1).u16(690, 50).u16(692, 20).u16(694, 30);
         }, " TO=4 TB=1 LO=0 LB=0", nullptr},
        {"binding 0", [](JobSettings& s, NVModelInfo500* m) {
             m->miMaxBindMargin = 40;
             s.bits(658, 4).u16(688, 0).u16(690, 50).u16(692, 60).u16(696, 10);
         }, " TO=0 TB=0 LO=4 LB=-4", nullptr},
        {"binding 2", [](JobSettings& s, NVModelInfo500* m) {
             m->miMaxBindMargin = 40;
             s.bits(658, 4).u16(688, 2).u16(690, 5).u16(692, 6).u16(696, 10);
         }, " LO=.5 LB=1.6", nullptr},
        {"custom paper", [](JobSettings& s, NVModelInfo500*) { s.bits(658, 1).u16(680, 256); }, nullptr, " PS="},
    };
    // Each case starts from new settings and a new copy of model 1, so no edit carries into the
    // next case.
    for (const SetCase& c : cases) {
        JobSettings s;
        NVModelInfo500* m = modelCopy(1);
        c.edit(s, m);
        const std::string line = setLine(s, m);
        if (c.has) {
            EXPECT_NE(line.find(c.has), std::string::npos) << c.what << ": " << line;
        }
        if (c.hasNot) {
            EXPECT_EQ(line.find(c.hasNot), std::string::npos) << c.what << ": " << line;
        }
    }
}

// The document start opens with the SE line and then the SET line; with default settings the
// resolution key is FN, as in the 600 dpi case.
TEST_F(KwlGen, DocumentLinesAndForm) {
    JobSettings s;
    const std::string out = run(&kwlgen::SendKWLInitDocCommands, s, model(1),
                                [](spl::KwlParamBlock& k) { k.formNumber = 12; });
    // rfind with position 0 checks only the start of the text, so this is a starts-with test.
    EXPECT_EQ(out.rfind("@KWL SE LA=TAVLIN\n@KWL SET RS=FN", 0), 0u) << out;
    // A form number puts FO=ON FN=12 at the end of the SET line, just before the EN line.
    EXPECT_NE(out.find(" FO=ON FN=12\n@KWL EN LA=TAVLIN\n"), std::string::npos) << out;
    // Setting 44 at 2, as in the colour case, turns the closing line into TAVLIN-COLOR.
    s.u16(44, 2);
    EXPECT_NE(run(&kwlgen::SendKWLInitDocCommands, s, model(1)).find("@KWL EN LA=TAVLIN-COLOR\n"), std::string::npos);
}

// Every paper of every model's table finds its row, the last one too.
TEST_F(KwlGen, EveryPaperOfEveryModelHasItsName) {
    const NVPaperTable500* t = paperTable();
    ASSERT_NE(t, nullptr);
    const NVPaperTableRow500* rows = NVPaperTableRows500(t);
    // More than one row, so the loop also reaches rows after the first.
    ASSERT_GT(t->rowCount, 1u);
    for (WORD id : NVModelIds500()) {
        const NVModelInfo500* m = model(id);
        ASSERT_NE(m, nullptr) << id;
        for (DWORD i = 0; i < t->rowCount; ++i) {
            // printerName is 10 bytes and need not end in a zero, so it is copied into 11 zeroed
            // bytes.
            char name[11] = {};
            std::memcpy(name, rows[i].printerName, 10);
            // Rows with no printer name have no PS value to check.
            if (!name[0]) continue;
            JobSettings s;
            // Word 0 selects the model and word 38 the paper id of the row.
            s.u16(0, id).u16(38, WORD(rows[i].paperId));
            const std::string line = setLine(s, m);
            // The name must be followed by a space, so a longer name that only starts with it does
            // not pass.
            EXPECT_NE(line.find(std::string(" PS=") + name + " "), std::string::npos)
                << "model " << id << " row " << i << ": " << line;
            // WA=ON appears for paper id 527 and for no other paper.
            EXPECT_EQ(line.find(" WA=ON") != std::string::npos, rows[i].paperId == 527) << line;
        }
    }
}

}  // namespace
