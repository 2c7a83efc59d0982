// DrvEnablePDEV on the Windows 2000 printers of the test store: the modules
// it loads through the driver data file, and what a missing one leaves.
#include "mono/ui/common/mono_fixture.h"

#include <cstring>
#include <string>

#include "compress_module.h"
#include "delvo/testhooks.h"
#include "gfxentry.h"
#include "jnl_module.h"
#include "kmout.h"
#include "platform/gdi/fontobj.h"

namespace {

using namespace mono;

// The journal and KM output tables each export NvEnable with the number 1; the compression table
// has two exports with 0. The data file's keys name these registered modules.
const DelvoExport kJnlExports[] = {{"NvEnable", 1, DelvoProc(&JnlNvEnable)}};
const DelvoModuleTable kJnlTable = {kJnlExports, 1, nullptr, 0, nullptr, 0, nullptr};
const DelvoExport kKmExports[] = {{"NvEnable", 1, DelvoProc(&kmout::KmNvEnable)}};
const DelvoModuleTable kKmTable = {kKmExports, 1, nullptr, 0, nullptr, 0, nullptr};
const DelvoExport kCompExports[] = {{"NVGetCompressBufferSize", 0, DelvoProc(&nvcomp::NVGetCompressBufferSize)},
                                    {"NVCompressImage", 0, DelvoProc(&nvcomp::NVCompressImage)}};
const DelvoModuleTable kCompTable = {kCompExports, 2, nullptr, 0, nullptr, 0, nullptr};

// The three names that AnyLoaded checks and TearDown unregisters.
const char* const kModules[] = {"jnlmod.dll", "NVKMOUT.DLL", "NVCOMP.DLL"};

class GfxEnable : public MonoFixture {
protected:
    void SetUp() override {
        MonoFixture::SetUp();
        DelvoRegisterModule("jnlmod.dll", &kJnlTable);
        DelvoRegisterModule("NVKMOUT.DLL", &kKmTable);
        DelvoRegisterModule("NVCOMP.DLL", &kCompTable);
        // The defaults get the three module keys. The missing-key case below rewrites the file
        // without JournalModule.
        writeDataFile(std::string(kDefaultDataFile) +
                      "JournalModule=jnlmod.dll\nCompressModule=NVCOMP.DLL\nKMOutputModule=NVKMOUT.DLL\n");
    }
    void TearDown() override {
        for (const char* m : kModules) DelvoRegisterModule(m, nullptr);
        MonoFixture::TearDown();
    }
    // Both records are zeroed first, so values left by an earlier call cannot pass for new ones.
    // The six pattern handles start as 1, so finding all of them null proves a successful enable
    // wrote each one.
    HostPdev* Enable(HANDLE printer, DEVMODEW* dm = nullptr) {
        std::memset(&gi_, 0, sizeof gi_);
        std::memset(&di_, 0, sizeof di_);
        HSURF patterns[6];
        for (HSURF& p : patterns) p = reinterpret_cast<HSURF>(1);
        DHPDEV d = DrvEnablePDEV(dm, nullptr, 6, patterns, sizeof gi_, reinterpret_cast<ULONG*>(&gi_), sizeof di_,
                                 &di_, reinterpret_cast<HDEV>(0x40), nullptr, printer);
        if (d) {
            for (HSURF p : patterns) EXPECT_EQ(p, nullptr);
        }
        return reinterpret_cast<HostPdev*>(d);
    }
    // True while any of the three modules is still loaded. It proves that each failure and each
    // disable unloads everything.
    bool AnyLoaded() {
        for (const char* m : kModules)
            if (GetModuleHandleA(m)) return true;
        return false;
    }
    GDIINFO gi_;
    DEVINFO di_;
};

TEST_F(GfxEnable, AJournalPrinterGetsItsModulesAndTheJournalBytes) {
    HostPdev* h = Enable(open("W2"));
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->signature, kHostSignature);
    EXPECT_EQ(h->printMode & kPrintModeMask, kPrintJournal);
    EXPECT_EQ(h->modelId, 2u);
    EXPECT_STREQ(h->printerName, "W2");
    // 176 bytes of journal state behind the host's 17460.
    EXPECT_EQ(GlobalSize(h), 17636u);
    // Enabling fills the journal's TextOut entry, the KM write entry and compression entry 1. The
    // reported horizontal resolution equals the host's printable width.
    EXPECT_NE(h->journal.entry[kRenderTextOut], 0u);
    EXPECT_NE(h->kmOutput.entry[kKmWrite], 0u);
    EXPECT_NE(h->compress.entry[1], 0u);
    EXPECT_GT(gi_.ulHorzRes, 0u);
    EXPECT_EQ(gi_.ulHorzRes, h->printableWidth);
    EXPECT_NE(di_.hpalDefault, nullptr);
    EXPECT_TRUE(AnyLoaded());
    // Disabling the PDEV unloads all three modules.
    DrvDisablePDEV(reinterpret_cast<DHPDEV>(h));
    EXPECT_FALSE(AnyLoaded());
}

TEST_F(GfxEnable, EachMissingModuleFailsWithEverythingUnloaded) {
    HANDLE printer = open("W2");
    // Each module in turn fails to load, and every such failure must leave none of the others
    // loaded.
    for (const char* missing : kModules) {
        DelvoFailModuleLoad(missing, TRUE);
        EXPECT_EQ(Enable(printer), nullptr) << missing;
        EXPECT_FALSE(AnyLoaded()) << missing;
        DelvoFailModuleLoad(missing, FALSE);
    }
    // The compression module without one of its two exports.
    DelvoRemoveExport("NVCOMP.DLL", "NVCompressImage");
    EXPECT_EQ(Enable(printer), nullptr);
    EXPECT_FALSE(AnyLoaded());
    // Resetting the hooks brings the removed export back before the missing-key case.
    DelvoResetTestHooks();
    // A data file without the journal module's key.
    writeDataFile(std::string(kDefaultDataFile) + "CompressModule=NVCOMP.DLL\nKMOutputModule=NVKMOUT.DLL\n");
    EXPECT_EQ(Enable(printer), nullptr);
    EXPECT_FALSE(AnyLoaded());
}

TEST_F(GfxEnable, ACallersDevmodeIsTakenWholeOnlyWithAllFiveHeaderValues) {
    HANDLE printer = open("W2");
    // A devmode whose five header values all match is copied whole, private part included. So
    // pvBindingSide 1 survives and dmCopies 3 reaches h->copies.
    Devmode500 d = defDevmode(2);
    d.pub.dmCopies = 3;
    d.priv.pvBindingSide = 1;  // private: kept only when the devmode is taken whole
    HostPdev* h = Enable(printer, &d.pub);
    ASSERT_NE(h, nullptr);
    Devmode500 got;
    std::memcpy(&got, h->devmode, sizeof got);
    EXPECT_EQ(+got.priv.pvBindingSide, 1);
    EXPECT_EQ(h->copies, 3u);
    DrvDisablePDEV(reinterpret_cast<DHPDEV>(h));
    // Each header value off in turn: merged (public fields only).
    for (int k = 0; k < 5; ++k) {
        Devmode500 m = d;
        // A wrong spec version, driver version, public size, extra size or private size, any one
        // alone, is enough to fall back to merging.
        switch (k) {
        case 0: m.pub.dmSpecVersion = 0x400; break;
        case 1: m.pub.dmDriverVersion = 0x201; break;
        case 2: m.pub.dmSize = 218; break;
        case 3: m.pub.dmDriverExtra = 558; break;
        case 4: m.priv.pvSize = 558; break;
        }
        h = Enable(printer, &m.pub);
        ASSERT_NE(h, nullptr) << k;
        std::memcpy(&got, h->devmode, sizeof got);
        EXPECT_NE(+got.priv.pvBindingSide, 1) << k;
        DrvDisablePDEV(reinterpret_cast<DHPDEV>(h));
    }
}

}  // namespace

namespace {

TEST_F(GfxEnable, SubstitutionModeListsTheDeviceFontsAndAnswersAdvanceWidths) {
    HANDLE printer = open("W1");
    Devmode500 d = defDevmode(1);
    d.priv.pvRenderKind = 2;  // journal with TrueType substitution
    d.priv.pvImageMode = 0;
    d.pub.dmColor = 1;
    HostPdev* h = Enable(printer, &d.pub);
    ASSERT_NE(h, nullptr);
    // Render kind 2 with image mode 0 and colour 1 gives journal mode with substitution.
    ASSERT_EQ(h->printMode, kPrintJournal | kPrintSubstitution);
    ASSERT_GT(h->fontCount, 0u);
    EXPECT_LE(h->fontCount, 100u);
    EXPECT_EQ(h->fontCount, h->modelFonts + h->optionFonts);
    // Fonts are numbered from 1 without gaps, and each selection string is at most 102 bytes.
    for (uint32_t n = 1; n <= h->fontCount; ++n) {
        EXPECT_EQ(+h->font[n - 1].number, n);
        EXPECT_LE(+h->font[n - 1].selectionLength, 102);
    }
    // Face 1 through an engine font object of a fixed-pitch IFI block: at
    // 1/20 of the design size its maximum increment of 600 is 30 pixels,
    // every single-byte glyph half of it.
    IFIMETRICS ifi{};
    ifi.cjThis = sizeof ifi;
    ifi.fwdUnitsPerEm = 1000;
    ifi.fwdMaxCharInc = 600;
    ifi.fwdAveCharWidth = 600;
    ifi.fwdLowestPPEm = 1;
    ifi.ptlAspect = {600, 600};
    ifi.wcFirstChar = 0x20;
    ifi.wcLastChar = 0x7E;
    // The transform scales by 0.05, so a 600-unit maximum increment on a 1000-unit em becomes 30
    // pixels. Half of that, 15, comes back shifted left four bits, which is 240.
    XFORM xf{0.05f, 0, 0, 0.05f, 0, 0};
    FONTOBJ* fo = DelvoEngCreateFontObj(FO_TYPE_DEVICE, 1, &ifi, &xf, nullptr, 50);
    ASSERT_NE(fo, nullptr);
    HGLYPH g[2] = {0x41, 0x42};
    USHORT w[2] = {0, 0};
    EXPECT_TRUE(DrvQueryAdvanceWidths(reinterpret_cast<DHPDEV>(h), fo, 0, g, w, 2));
    EXPECT_EQ(w[0], 15 << 4);
    EXPECT_EQ(w[1], 15 << 4);
    SetLastError(0);
    // Mode 2 is refused with ERROR_INVALID_PARAMETER, and so is a face one above the count.
    EXPECT_FALSE(DrvQueryAdvanceWidths(reinterpret_cast<DHPDEV>(h), fo, 2, g, w, 2));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    fo->iFace = h->fontCount + 1;
    EXPECT_FALSE(DrvQueryAdvanceWidths(reinterpret_cast<DHPDEV>(h), fo, 0, g, w, 2));
    DelvoEngDeleteFontObj(fo);
    DrvDisablePDEV(reinterpret_cast<DHPDEV>(h));
}

}  // namespace

namespace {

// The Japanese model's double-byte font (charset 128) is listed with its
// vertical twin only where the system's code page is the model's.
TEST_F(GfxEnable, DoubleByteFontsAndTheirVerticalTwinsFollowTheCodePage) {
    // Printer W5 gets a devmode set for substitution. The code page is switched for each case and
    // restored at the end.
    HANDLE printer = open("W5");
    Devmode500 d = defDevmode(5);
    d.priv.pvRenderKind = 2;
    d.priv.pvGraphicsMode = 2;
    d.priv.pvImageMode = 0;
    d.pub.dmColor = 1;
    const UINT before = GetACP();
    struct Case {
        UINT acp;
        bool listed;
    } cases[] = {{1252, false}, {932, true}};
    for (const Case& c : cases) {
        delvo::config::SetACP(c.acp);
        HostPdev* h = Enable(printer, &d.pub);
        ASSERT_NE(h, nullptr) << c.acp;
        ASSERT_TRUE(h->printMode & kPrintSubstitution);
        int twins = 0, dbcs = 0;
        for (uint32_t n = 1; n <= h->fontCount; ++n) {
            // When listed, the double-byte font appears twice, plain and as its vertical twin.
            // That makes 2 entries and 1 twin under code page 932, and none under 1252.
            if (h->font[n - 1].fontId == 103) ++dbcs;
            // every entry has its engine metrics (type 519 of its IFI id)
            const auto* ifi = static_cast<const IFIMETRICS*>(delvo::DwordToAddress(h->font[n - 1].ifi));
            ASSERT_NE(ifi, nullptr) << n;
            // The family name is read from the IFI block at dpwszFamilyName bytes from its start.
            const std::u16string family(
                reinterpret_cast<const char16_t*>(reinterpret_cast<const BYTE*>(ifi) + ifi->dpwszFamilyName));
            if (h->font[n - 1].fontId == 103) {
                EXPECT_EQ(family, h->font[n - 1].vertical ? u"@Mincho" : u"Mincho");
                EXPECT_EQ(ifi->jWinCharSet, 128);
                // The double-byte face's widest glyph is twice its average width. Only the
                // vertical twin has a baseline y of 1.
                EXPECT_EQ(ifi->fwdMaxCharInc, 2 * ifi->fwdAveCharWidth);
                EXPECT_EQ(ifi->ptlBaseline.y, h->font[n - 1].vertical ? 1 : 0);
            }
            if (h->font[n - 1].fontId == 101) {
                EXPECT_EQ(family, u"Courier SWC");
            }
            if (h->font[n - 1].vertical) {
                ++twins;
                // Each twin carries IFI id 2103 and directly follows its own font.
                EXPECT_EQ(+h->font[n - 1].ifiId, 2103);
                EXPECT_EQ(+h->font[n - 2].fontId, 103);  // right behind its font
            }
        }
        EXPECT_EQ(dbcs, c.listed ? 2 : 0) << c.acp;
        EXPECT_EQ(twins, c.listed ? 1 : 0) << c.acp;
        DrvDisablePDEV(reinterpret_cast<DHPDEV>(h));
    }
    delvo::config::SetACP(before);
}

}  // namespace
