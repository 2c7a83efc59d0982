// The graphics entry: its exports, the set-up arithmetic, and the document
// flow as a recording despooler sees it through the KM output module.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "delvo/handles.h"
#include "gfxentry.h"
#include "jnl_module.h"
#include "jnl_reader.h"
#include "job_settings.h"
#include "kmout.h"

namespace {

using namespace mono;

// ---- exports ------------------------------------------------------------------

TEST(GfxEntry, EnableDriverAnswersTheTwentySixPairsInOrder) {
    DRVENABLEDATA ded{};
    SetLastError(0);
    // Versions below 0x20000 are refused with ERROR_INVALID_PARAMETER. At 0x20000, a data size of
    // 11 is refused and 12 is accepted.
    EXPECT_FALSE(DrvEnableDriver(0x1FFFF, sizeof ded, &ded));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_FALSE(DrvEnableDriver(0x20000, 11, &ded));
    ASSERT_TRUE(DrvEnableDriver(0x20000, 12, &ded));
    EXPECT_EQ(ded.iDriverVersion, 0x20000u);
    // Twenty-six function pairs, each with the index in this list's order and a non-null pointer.
    ASSERT_EQ(ded.c, 26u);
    const ULONG order[26] = {0, 1, 2, 3, 4, 7, 12, 13, 31, 14, 15, 16, 18, 19, 20, 23, 24, 32, 33, 34, 35, 37, 57, 58, 69, 53};
    for (int i = 0; i < 26; ++i) {
        EXPECT_EQ(ded.pdrvfn[i].iFunc, order[i]) << i;
        EXPECT_NE(ded.pdrvfn[i].pfn, nullptr) << i;
    }
    DWORD info = 0, needed = 0;
    // Query 1 answers 1 and needs four bytes. A three-byte buffer is refused, and so is query 2.
    EXPECT_TRUE(DrvQueryDriverInfo(1, &info, 4, &needed));
    EXPECT_EQ(info, 1u);
    EXPECT_EQ(needed, 4u);
    EXPECT_FALSE(DrvQueryDriverInfo(1, &info, 3, &needed));
    EXPECT_FALSE(DrvQueryDriverInfo(2, &info, 4, &needed));
}

TEST(GfxEntry, PrintModeFollowsTheRenderKindColourAndImageMode) {
    struct Case {
        WORD kind, imageMode;
        short color;
        uint32_t mode;
    } cases[] = {{0, 0, 1, 1}, {0, 0, 2, 0x10001}, {2, 1, 2, 0x10003}, {2, 0, 2, 0x30003},
                 {2, 1, 1, 0x20003}, {3, 0, 1, 3}, {5, 0, 2, 0x10003}};
    // Each row holds render kind, image mode, colour and the expected mode. In the kind 0 rows,
    // colour 2 adds 0x10000; kind 2's high bits change with both image mode and colour.
    for (const Case& c : cases) {
        Devmode500 d{};
        d.priv.pvRenderKind = c.kind;
        d.priv.pvImageMode = c.imageMode;
        d.pub.dmColor = c.color;
        EXPECT_EQ(PrintModeOf(d), c.mode) << c.kind << " " << c.color;
    }
}

// ---- set-up -------------------------------------------------------------------------

// A model record with a size range behind it, and a paper list of one user
// paper and the closing user-size entry.
struct Model {
    // A 208-byte model record followed by a four-WORD size range; miSizeRange holds the range's
    // byte offset.
    std::vector<BYTE> bytes = std::vector<BYTE>(208 + 8, 0);
    NVModelInfo500* m() { return reinterpret_cast<NVModelInfo500*>(bytes.data()); }
    Model() {
        m()->miModelId = 7;
        m()->miBaseResX = m()->miBaseResY = 600;
        m()->miMarginLeft = m()->miMarginTop = m()->miMarginRight = m()->miMarginBottom = 100;
        m()->miSizeRange = 208;
        const WORD range[4] = {1000, 1000, 5000, 8000};  // dots at 600 dpi
        std::memcpy(&bytes[208], range, 8);
    }
};

std::vector<BYTE> PaperList(std::initializer_list<NVPaperEntry500> entries) {
    // Sized by NVPaperListSize for the entries given, which are copied in order.
    std::vector<BYTE> b(NVPaperListSize(static_cast<WORD>(entries.size())), 0);
    auto* l = reinterpret_cast<NVPaperList500*>(b.data());
    l->count = static_cast<WORD>(entries.size());
    WORD i = 0;
    for (const auto& e : entries) l->entries[i++] = e;
    return b;
}

NVPaperEntry500 Entry(WORD form, WORD id, LONG w, LONG l) {
    NVPaperEntry500 e{};
    e.formIndex = form;
    e.paperId = id;
    e.width = w;
    e.length = l;
    return e;
}

// A user paper (size 256) goes in ahead of the closing user-size entry, flagged 0x12 inside the
// range and 0x11 outside it. Sizes are tenths of a millimetre turned into dots: 200 becomes 472,
// below the 1000 minimum, and 9000 becomes 21260, above both maxima.
TEST(GfxSetup, UserPapersAreMarkedInsideOrOutsideTheModelsRange) {
    Model model;
    auto listBytes = PaperList({Entry(256, 256, 0, 0)});
    NVPaperTable500 table{1, 600};
    struct Case {
        short w, l;
        WORD flags;
    } cases[] = {{2100, 2970, 0x12}, {200, 2970, 0x11}, {2100, 9000, 0x11}};
    for (const Case& c : cases) {
        Devmode500 d{};
        d.pub.dmPaperSize = 256;
        d.pub.dmPaperWidth = c.w;
        d.pub.dmPaperLength = c.l;
        NVPaperList500* out = AddUserPaperEntries(reinterpret_cast<NVPaperList500*>(listBytes.data()), model.m(), &d,
                                                  &table);
        ASSERT_NE(out, nullptr);
        ASSERT_EQ(out->count, 2);
        EXPECT_EQ(+out->entries[0].flags, c.flags) << c.w << "x" << c.l;
        EXPECT_EQ(+out->entries[0].width, c.w);
        EXPECT_EQ(+out->entries[1].formIndex, 256);  // the closing user-size entry stays last
        GlobalFree(out);
    }
    // A paper size that is not a user size adds nothing and returns null.
    Devmode500 none{};
    none.pub.dmPaperSize = 9;
    EXPECT_EQ(AddUserPaperEntries(reinterpret_cast<NVPaperList500*>(listBytes.data()), model.m(), &none, &table),
              nullptr);
}

struct Geometry {
    Model model;
    std::vector<BYTE> list;
    NVPaperTable500 table{0, 600};
    DeviceProperty500 prop{};
    Devmode500 d{};
    std::vector<BYTE> hostBytes = std::vector<BYTE>(kHostPdevSize, 0);
    HostPdev* h() { return reinterpret_cast<HostPdev*>(hostBytes.data()); }
    // One paper of the given size at form 1000 plus the closing entry; portrait, scale 100, one
    // copy, render kind 3, 600 by 600 dpi.
    Geometry(LONG w, LONG l) {
        list = PaperList({Entry(1000, 256, w, l), Entry(256, 256, 0, 0)});
        d.pub.dmPaperSize = 1000;
        d.pub.dmOrientation = 1;
        d.pub.dmScale = 100;
        d.pub.dmCopies = 1;
        d.priv.pvRenderKind = 3;
        d.priv.pvResolutionX = d.priv.pvResolutionY = 600;
    }
    BOOL Run() {
        return SetUpHostGeometry(nullptr, h(), model.m(), &prop, &d, reinterpret_cast<NVPaperList500*>(list.data()),
                                 &table);
    }
};

// Two-up on A4 scales both axes to 670 thousandths. The paper width is 2100 tenths of a millimetre
// at 600 dpi, rounded: (1260000+127)/254 = 4961 dots. The left margin is the model's 100 dots.
TEST(GfxSetup, TwoUpOnA4ZoomsBothWaysTo670) {
    Geometry g(2100, 2970);
    g.d.priv.pvLayoutFlags = 0x08;  // N-up
    g.d.priv.pvNupCode = 1;
    ASSERT_TRUE(g.Run());
    EXPECT_EQ(g.h()->zoomX, 670u);
    EXPECT_EQ(g.h()->zoomY, 670u);
    EXPECT_EQ(g.h()->paperWidth, (2100u * 600 + 127) / 254);
    EXPECT_EQ(g.h()->leftMargin, 100u);
    EXPECT_EQ(g.h()->flags & kHostNup, kHostNup);
}

TEST(GfxSetup, ZoomNeverDividesByZero) {
    // Fit to an output paper when the document paper is no larger than its margin allowance.
    Geometry fit(100, 100);
    fit.d.priv.pvLayoutFlags = 0x01;
    fit.d.priv.pvOutputPaper = 1000;
    ASSERT_TRUE(fit.Run());
    EXPECT_EQ(fit.h()->zoomX, 1000u);
    // N-up on a zero paper.
    Geometry zero(0, 0);
    zero.d.priv.pvLayoutFlags = 0x08;
    zero.d.priv.pvNupCode = 3;
    ASSERT_TRUE(zero.Run());
    // Both cases fall back to a zoom of 1000 rather than dividing by zero.
    EXPECT_EQ(zero.h()->zoomX, 1000u);
}

TEST(GfxSetup, CapabilityRecords) {
    // With zoom 1000, the horizontal resolution is the paper width less the two 100-dot side
    // margins, and printableWidth is set to match. The default font height is 600*96/720 = 80.
    Geometry g(2100, 2970);
    ASSERT_TRUE(g.Run());
    GDIINFO gi;
    BuildGdiInfo(g.h(), &g.d, &gi);
    EXPECT_EQ(gi.ulLogPixelsX, 600u);  // zoom 1000 and scale 100: the resolution
    EXPECT_EQ(gi.ulTechnology, static_cast<ULONG>(DT_RASPRINTER));
    EXPECT_EQ(gi.flTextCaps, 0x1BD5u);
    EXPECT_EQ(gi.ulHorzRes, g.h()->paperWidth - 200);
    EXPECT_EQ(g.h()->printableWidth, gi.ulHorzRes);
    DEVINFO di;
    BuildDevInfo(&di, g.h());
    EXPECT_EQ(di.flGraphicsCaps, 0x53Fu);
    EXPECT_EQ(di.lfDefaultFont.lfHeight, 600 * 96 / 720);
    EXPECT_EQ(di.lfAnsiFixFont.lfPitchAndFamily, 0x31);
}

TEST(GfxSetup, StoredPropertyCountsAreClampedToTheirFields) {
    Model model;
    auto listBytes = PaperList({Entry(256, 256, 0, 0)});
    DeviceProperty500 p{};
    p.dpFeederCount = 40;
    p.dpCardCountA = 300;
    p.dpCardCountB = 9;
    p.dpOptSourceCount = 500;
    p.dpOutUnitCount = 1000;
    p.dpOutTrayCount = 77;
    p.dpSourceSlotCount = 900;
    // Counts too large for their fields are cut: four to 0 and three to at most 10. The mailbox
    // lookup for unit 1 then answers 0.
    ValidateProperty500(nullptr, model.m(), &p, nullptr, reinterpret_cast<NVPaperList500*>(listBytes.data()));
    EXPECT_EQ(+p.dpFeederCount, 0);
    EXPECT_EQ(+p.dpCardCountA, 0);
    EXPECT_EQ(+p.dpCardCountB, 0);
    EXPECT_EQ(+p.dpOptSourceCount, 0);
    EXPECT_LE(+p.dpOutUnitCount, 10);
    EXPECT_LE(+p.dpOutTrayCount, 10);
    EXPECT_LE(+p.dpSourceSlotCount, 10);
    // The mailbox lookup stays inside the unit ids.
    EXPECT_EQ(+NVGetMailboxRange(model.m(), &p, 1), 0);
}

// ---- document flow --------------------------------------------------------------

struct Event {
    // One despooler call: its name, a byte count (for Close, the job's slot index) and the bytes
    // written.
    std::string what;
    size_t bytes = 0;
    std::vector<BYTE> data;
};
std::vector<Event> g_events;
int g_jobs = 0;
// Job handles are the addresses of these four ints, reused in turn, so a Close can be traced back
// to the start that gave its handle.
int g_job[4];

HANDLE SplStartDoc(HANDLE, DWORD) {
    g_events.push_back({"StartDoc"});
    return &g_job[g_jobs++ % 4];
}
BOOL SplNamed(const char* n) {
    g_events.push_back({n});
    return TRUE;
}
BOOL SplStartPage(HANDLE) { return SplNamed("StartPage"); }
BOOL SplEndPage(HANDLE) { return SplNamed("EndPage"); }
BOOL SplEndDoc(HANDLE) { return SplNamed("EndDoc"); }
BOOL SplClose(HANDLE j) {
    g_events.push_back({"Close", static_cast<size_t>(static_cast<int*>(j) - g_job)});
    return TRUE;
}
// Keeps a copy of every write and reports it as fully written.
BOOL SplWrite(HANDLE, LPVOID data, DWORD size, LPDWORD written) {
    const BYTE* b = static_cast<BYTE*>(data);
    g_events.push_back({"Write", size, std::vector<BYTE>(b, b + size)});
    *written = size;
    return TRUE;
}

// Module slots hold entry points as DWORDs; A puts a function into that form through the same
// address mapping the entry code reads.
template <class F>
DWORD A(F* f) {
    return delvo::AddressToDword(reinterpret_cast<void*>(f));
}

// A journal-mode host PDEV bound to the journal module, the KM output
// stand-in and a recording despooler, its surface enabled by hand.
struct Flow {
    std::unique_ptr<JournalPdev> p{new JournalPdev{}};
    SURFOBJ so{};
    HostPdev* h() { return &p->host; }
    Flow() {
        // Zeroed by memset, and the shared event list is cleared, so each Flow starts with no job,
        // no flags and no events.
        std::memset(p.get(), 0, sizeof *p);
        g_events.clear();
        HostPdev* host = h();
        host->signature = kHostSignature;
        host->printMode = kPrintJournal;
        host->modelId = 7;
        std::strcpy(host->printerName, "Delvo test");
        // The journal and KM entries are filled by their own enable calls. The despooler slot is
        // filled by hand with the recorders above.
        JnlNvEnable(host->journal.entry);
        kmout::KmNvEnable(host->kmOutput.entry);
        ModuleSlot& s = host->despooler;
        s.entry[kSplStartDoc] = A(&SplStartDoc);
        s.entry[kSplStartPage] = A(&SplStartPage);
        s.entry[kSplEndPage] = A(&SplEndPage);
        s.entry[kSplEndDoc] = A(&SplEndDoc);
        s.entry[kSplClose] = A(&SplClose);
        s.entry[kSplWritePrinter] = A(&SplWrite);
        // Opens the KM context as DrvEnableSurface would, with flag 2 and the recording
        // WritePrinter as its sink, so no surface enable is needed.
        KmOpenRecord rec{};
        rec.flags = 2;
        rec.sink = s.entry[kSplWritePrinter];
        EXPECT_EQ(kmout::KmOpen(&rec, &host->kmContext), 1u);
        so.dhpdev = reinterpret_cast<DHPDEV>(p.get());
        so.iType = STYPE_DEVICE;
    }
    // The KM context is closed before the journal PDEV is disabled.
    ~Flow() {
        kmout::KmClose(h()->kmContext);
        JnlDisablePDEV(p.get());
    }
};

// Lists the event names, with each write shown as Write plus its byte count.
std::vector<std::string> Names() {
    std::vector<std::string> n;
    for (const Event& e : g_events) n.push_back(e.what == "Write" ? "Write" + std::to_string(e.bytes) : e.what);
    return n;
}

TEST(GfxDocument, OneJobReachesTheDespoolerInOrder) {
    Flow f;
    // A 70-character name, to show it being cut to 63.
    std::u16string name(70, u'x');
    ASSERT_TRUE(DrvStartDoc(&f.so, reinterpret_cast<LPWSTR>(name.data()), 5));
    ASSERT_TRUE(DrvStartPage(&f.so));
    EXPECT_TRUE(DrvLineTo(&f.so, nullptr, nullptr, 0, 0, 10, 10, nullptr, 0x0D0D));
    ASSERT_TRUE(DrvSendPage(&f.so));
    // The despooler sees the start, the 1204-byte settings write, the page start, the page's 24
    // bytes flushed before EndPage, then EndDoc. There is no Close, since the job stays held.
    ASSERT_TRUE(DrvEndDoc(&f.so, 0));
    EXPECT_EQ(Names(), (std::vector<std::string>{"StartDoc", "Write1204", "StartPage", "Write24", "EndPage",
                                                 "EndDoc"}));
    // Record 17: the block with the name cut to 63 characters.
    const Event& settings = g_events[1];
    journal::Record r;
    ASSERT_EQ(journal::ReadRecord(settings.data.data(), settings.data.size(), &r), journal::Read::kOk);
    EXPECT_EQ(r.type, 17);
    JobSettingsBlock block;
    // The settings block follows the four-byte record head.
    std::memcpy(&block, settings.data.data() + 4, sizeof block);
    EXPECT_EQ(std::string(block.header.docName), std::string(63, 'x'));
    EXPECT_EQ(+block.header.modelId, 7);
    EXPECT_EQ(std::string(block.header.printerName), "Delvo test");
    // The page: start page, the line, end page.
    std::vector<int> types;
    const auto& page = g_events[3].data;
    // Records are walked by each one's own length.
    for (size_t at = 0; at < page.size(); at += r.length) {
        ASSERT_EQ(journal::ReadRecord(page.data() + at, page.size() - at, &r), journal::Read::kOk);
        types.push_back(r.type);
    }
    EXPECT_EQ(types, (std::vector<int>{19, 50, 20}));
}

TEST(GfxDocument, ASecondDocumentClosesTheFirstJobAndAResetCarriesIt) {
    Flow f;
    ASSERT_TRUE(DrvStartDoc(&f.so, nullptr, 1));
    // A second start without an end: refused, nothing written.
    g_events.clear();
    SetLastError(0);
    // Refused before the name, the job or the settings are touched.
    EXPECT_FALSE(DrvStartDoc(&f.so, nullptr, 1));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_TRUE(g_events.empty());
    // Ending clears kHostSettingsSent but keeps the job, so the next start closes slot 0's job
    // before starting another.
    ASSERT_TRUE(DrvEndDoc(&f.so, 0));
    g_events.clear();
    ASSERT_TRUE(DrvStartDoc(&f.so, nullptr, 2));
    ASSERT_GE(g_events.size(), 2u);
    EXPECT_EQ(g_events[0].what, "Close");  // the held job first
    EXPECT_EQ(g_events[1].what, "StartDoc");
    ASSERT_TRUE(DrvEndDoc(&f.so, 0));

    // A reset carries the job: no new despooler job, record 18 without a name.
    Flow n;
    ASSERT_TRUE(DrvStartDoc(&f.so, reinterpret_cast<LPWSTR>(const_cast<char16_t*>(u"doc")), 3));
    // The reset hands the job over, leaving the old instance with job 0.
    ASSERT_TRUE(DrvResetPDEV(reinterpret_cast<DHPDEV>(f.p.get()), reinterpret_cast<DHPDEV>(n.p.get())));
    EXPECT_EQ(f.h()->job, 0u);
    // The new instance writes through its own KM context, to the same sink.
    g_events.clear();
    // With the job carried there is no StartDoc: only record 18 goes out, the short settings with
    // an empty name.
    ASSERT_TRUE(DrvStartDoc(&n.so, reinterpret_cast<LPWSTR>(const_cast<char16_t*>(u"doc")), 3));
    ASSERT_EQ(Names(), (std::vector<std::string>{"Write1204"}));
    EXPECT_EQ(g_events[0].data[0], 18);
    JobSettingsBlock block;
    std::memcpy(&block, g_events[0].data.data() + 4, sizeof block);
    EXPECT_EQ(block.header.docName[0], 0);
}

TEST(GfxDocument, PassthroughHeaderTravelsAloneAndEscapeSizesAreChecked) {
    Flow f;
    ASSERT_TRUE(DrvStartDoc(&f.so, nullptr, 1));
    g_events.clear();
    BYTE in[5] = {3, 0, 'a', 'b', 'c'};
    // Length word 3 plus three payload bytes. The answer is the payload length.
    EXPECT_EQ(DrvEscape(&f.so, PASSTHROUGH, 5, in, 0, nullptr), 3u);
    ASSERT_EQ(Names(), (std::vector<std::string>{"Write16", "Write3"}));
    // The marker word sits at offset 8 of the 16-byte header, which is written apart from the
    // payload.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(g_events[0].data.data()) + 8), "NORVA");
    struct Case {
        ULONG esc, cjIn, cjOut;
    } bad[] = {{PASSTHROUGH, 4, 0}, {PASSTHROUGH, 1, 0}, {QUERYESCSUPPORT, 3, 0}, {SETCOPYCOUNT, 2, 0},
               {SETCOPYCOUNT, 4, 3}, {GETPHYSPAGESIZE, 0, 7}, {GETPRINTINGOFFSET, 0, 4}, {GETTECHNOLOGY, 0, 6}};
    // Each bad case returns 0 with ERROR_INVALID_PARAMETER. A length of 3 needs cjIn 5, the length
    // word needs 2 bytes, the query needs 4, the copy count needs 4 each way, the page answers
    // need 8 and the technology name needs 7.
    BYTE buf[16] = {3, 0};
    for (const Case& c : bad) {
        SetLastError(0);
        EXPECT_EQ(DrvEscape(&f.so, c.esc, c.cjIn, c.cjIn ? buf : nullptr, c.cjOut, c.cjOut ? buf : nullptr), 0u)
            << c.esc;
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER)) << c.esc;
    }
    char tech[8];
    EXPECT_EQ(DrvEscape(&f.so, GETTECHNOLOGY, 0, nullptr, 8, tech), 1u);
    EXPECT_STREQ(tech, "Tavlin");
    // With no output buffer, the technology escape still answers 1.
    EXPECT_EQ(DrvEscape(&f.so, GETTECHNOLOGY, 0, nullptr, 0, nullptr), 1u);
    ASSERT_TRUE(DrvEndDoc(&f.so, 0));
}

TEST(GfxDocument, RefusedPairingsAndSlots) {
    Flow f;
    SURFOBJ bm{};
    bm.iType = STYPE_BITMAP;
    SetLastError(0);
    // A copy between two bitmap surfaces is refused, and so is one on the journal's device
    // surface.
    EXPECT_FALSE(DrvCopyBits(&bm, &bm, nullptr, nullptr, nullptr, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_FALSE(DrvCopyBits(&f.so, &f.so, nullptr, nullptr, nullptr, nullptr));
    // Banding calls in journal mode reach the empty image-page slot.
    POINTL pt{0, 0};
    SetLastError(0);
    EXPECT_FALSE(DrvStartBanding(&f.so, &pt));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_FALSE(DrvNextBand(&f.so, &pt));
    EXPECT_EQ(DrvDitherColor(reinterpret_cast<DHPDEV>(f.p.get()), 0, 0, nullptr), 0u);
    // A device font of face 0, or above the count, is refused.
    f.h()->printMode |= kPrintSubstitution;
    f.h()->fontCount = 2;
    FONTOBJ fo{};
    fo.flFontType = FO_TYPE_DEVICE;
    STROBJ so{};
    CLIPOBJ co{};
    // Device faces run from 1 to fontCount, so with a count of 2, faces 0 and 3 are refused.
    for (ULONG face : {0u, 3u}) {
        fo.iFace = face;
        SetLastError(0);
        EXPECT_FALSE(DrvTextOut(&f.so, &so, &fo, &co, nullptr, nullptr, nullptr, nullptr, nullptr, 0x0D0D));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER)) << face;
    }
}

TEST(GfxDocument, JobSettingsBlockCases) {
    Flow f;
    HostPdev* h = f.h();
    Devmode500 d{};
    d.pub.dmCollate = 0;
    d.priv.pvSize = 900;  // a stored devmode that claims more than its private part
    d.priv.pvPosterFlags = 0x20;
    d.priv.pvRenderKind = 3;
    d.priv.pvImageMode = 1;
    std::memcpy(h->devmode, &d, sizeof d);
    JobSettingsBlock b;
    // The private size written is capped at 560, even though the devmode claims 900.
    BuildJobSettings(*h, true, &b);
    EXPECT_EQ(+b.header.collate, 1);  // not from dmCollate: S+1120 bit 5
    WORD size;
    std::memcpy(&size, b.priv, 2);
    EXPECT_EQ(size, 560);
    // In image-page mode with kHostNoImageCompress, the private part written says render kind 2
    // and image mode 0, whatever the devmode holds.
    h->printMode = kPrintImagePage;
    h->flags |= kHostNoImageCompress;
    BuildJobSettings(*h, true, &b);
    Devmode500 back{};
    std::memcpy(&back.priv, b.priv, sizeof b.priv);
    EXPECT_EQ(+back.priv.pvRenderKind, 2);
    EXPECT_EQ(+back.priv.pvImageMode, 0);
    // The mode is restored so the destructor disables a journal-mode PDEV.
    h->printMode = kPrintJournal;
}

}  // namespace
