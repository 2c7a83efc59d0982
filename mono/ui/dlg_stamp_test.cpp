// The watermark dialog, its preview bitmaps and its drawing.
#include <fcntl.h>
#include <unistd.h>
#include <algorithm>
#include <fstream>
#include "dialogs500_fixture.h"
#include "recstore.h"
#include "stampres.h"
#include "tag500.h"

namespace {

const char kTitle[] = "Watermark";

// The fixture writes a data file that names NVSTAMP.DLL as the stamp resource module and registers
// a resource table under that name. It also writes a tag store with three watermark records: a
// template (id 0), a text fallback (id 1) and a resource bitmap (id 2).
class Stamp500 : public DialogFixture500 {
protected:
    void SetUp() override {
        DialogFixture500::SetUp();
        writeDataFile(std::string(kDefaultDataFile) + "StampResourceModule=NVSTAMP.DLL\n");
        DelvoRegisterModule("NVSTAMP.DLL", stampres::StampResourceTable());
        // The store's shipped records: the template, the fallback text and a built-in bitmap.
        NVStampMark500 t = mark(1, "", 50), fallback = mark(1, "CONFIDENTIAL", 80), draft = mark(0, "", 60);
        // The ids set here are the ids that the dialog and storeRecord look up, not the first
        // field of each NVTagFileRecord.
        t.wStampID = 0, fallback.wStampID = 1, draft.wStampID = 2;
        draft.wStampAttr = 0x000A;
        const WORD id = stampres::kDraft;
        // A resource-bitmap record keeps the bitmap's resource id in the first two bytes of its
        // text field instead of text. BuiltInBitmapAndRights reads the id back from the same
        // place.
        std::memcpy(draft.szStampString, &id, 2);
        const NVTagFileRecord records[] = {{0, 1, "Template", &t, sizeof t},
                                           {1, 1, "Confidential", &fallback, sizeof fallback},
                                           {2, 1, "Draft", &draft, sizeof draft}};
        // The file is written under the test directory as NVTG500.DAT, in the Windows path form
        // that the store's callers use.
        ASSERT_TRUE(NVTagWriteFile(delvo::config::ToWindowsPath(dir_ + "/NVTG500.DAT").c_str(), records, 3));
    }
    // The module is unregistered before the base teardown, so the next test's SetUp registers it
    // again from scratch.
    void TearDown() override {
        DelvoRegisterModule("NVSTAMP.DLL", nullptr);
        DialogFixture500::TearDown();
    }
    // Builds a record with font 101, size 50 and colour 0x808080. Only the kind, text and density
    // change between records.
    static NVStampMark500 mark(WORD kind, const char* text, WORD density) {
        NVStampMark500 m = {};
        m.wStampKind = kind;
        // strncpy copies at most 259 bytes. Longer text is cut there, and the zeroed record
        // supplies the terminating NUL.
        std::strncpy(m.szStampString, text, 259);
        m.wFontID = 101;
        m.wDensity = density;
        m.wStampSize = 50;
        m.crStampColor = 0x808080;
        return m;
    }
    // Creates a document context and marks its driver folder writable. BuiltInBitmapAndRights
    // clears this flag to check the read-only layout.
    NVUiContext500* doc() {
        NVUiContext500* c = context("W1", NV500_CREATE_DOCUMENT);
        EXPECT_NE(c, nullptr);
        if (c)
            c->flags |= NV500_CTX_DIR_WRITABLE;
        return c;
    }
    // Writes the bytes as a binary file in the test directory and returns its Windows form, ready
    // for ReadDib.
    std::string bmp(const std::string& name, const std::vector<BYTE>& bytes) {
        const std::string path = dir_ + "/" + name;
        std::ofstream(path, std::ios::binary).write((const char*)bytes.data(), std::streamsize(bytes.size()));
        return delvo::config::ToWindowsPath(path);
    }
    // Reads back the stored record with the given id, so a test can check what OK wrote to the
    // store and not only to the devmode.
    NVStampMark500 storeRecord(NVUiContext500* c, WORD id) {
        NVStampMark500 m = {};
        EXPECT_TRUE(c->tag.GetSubstance(c->tagHandle, id, &m, sizeof m, 1));
        return m;
    }
};

// A BMP file: 14-byte file header, the information header, table, pixels.
std::vector<BYTE> File(std::vector<BYTE> info, size_t tableBytes, size_t pixelBytes)
{
    // The offset and size fields of the file header stay zero. The colour table and pixels are
    // filler bytes of 0x55, so only the headers and the byte counts decide each case.
    const std::string f = std::string("BM") + std::string(12, '\0') + std::string(info.begin(), info.end()) +
                          std::string(tableBytes + pixelBytes, '\x55');
    return std::vector<BYTE>(f.begin(), f.end());
}

// Fills the BITMAPINFOHEADER fields that ReadDib checks (size, width, height, planes, bit count,
// compression, image size). headerSize 108 gives the V4 layout, and 64 gives a size that no header
// has.
std::vector<BYTE> Info40(int w, int h, WORD bits, DWORD compression = 0, DWORD sizeImage = 0, DWORD headerSize = 40)
{
    std::vector<BYTE> b(headerSize, 0);
    auto put32 = [&](size_t at, DWORD v) { std::memcpy(b.data() + at, &v, 4); };
    put32(0, headerSize), put32(4, DWORD(w)), put32(8, DWORD(h));
    // The plane count is at offset 12 and the bit count at offset 14, each a 16-bit field, so
    // writing one low byte sets each.
    b[12] = 1, b[14] = BYTE(bits);
    put32(16, compression), put32(20, sizeImage);
    return b;
}

TEST_F(Stamp500, PageGeometryAndMarkRatio)
{
    Devmode500 dm = {};
    dm.pub.dmOrientation = DMORIENT_PORTRAIT;
    dm.pub.dmPaperWidth = 2159, dm.pub.dmPaperLength = 2794;
    RECT r;
    // Paper sizes are in tenths of a millimetre. With 96 and 120 passed in, the expected page is
    // 83 by 108 with a 6-unit margin at top left.
    ASSERT_TRUE(NVStampPageRect(96, 120, &dm, &r));
    EXPECT_EQ(r.left, 6);
    EXPECT_EQ(r.top, 6);
    EXPECT_EQ(r.right - r.left, 83);
    EXPECT_EQ(r.bottom - r.top, 108);
    dm.pub.dmPaperWidth = 0;
    EXPECT_FALSE(NVStampPageRect(96, 120, &dm, &r));   // a page of no size draws nothing

    NVUiContext500* c = doc();
    c->devmode->pub.dmOrientation = DMORIENT_PORTRAIT;
    c->devmode->pub.dmPaperWidth = 2100, c->devmode->pub.dmPaperLength = 2970;
    // stampAspect is part of the mark-rectangle calculation. With it at 200 and size 50, the mark
    // spans 25..75 across and 41..59 down, centred on 50.
    c->stampAspect = 200;
    NVStampMark500 s = mark(0, "x", 100);
    s.wStampSize = 50;
    CalcMarkRatio(&r, c, &s);
    EXPECT_EQ(r.left, 25);
    EXPECT_EQ(r.top, 41);
    EXPECT_EQ(r.right, 75);
    EXPECT_EQ(r.bottom, 59);
    // Location 4 moves the mark so that its left edge is at 50 and its bottom edge is at 100.
    s.wLocation = 4;
    CalcMarkRatio(&r, c, &s);
    EXPECT_EQ(r.left, 50);
    EXPECT_EQ(r.bottom, 100);
    // ChangeRGB swaps the outer bytes of pure red. Mid-grey 0x808080 comes back as 0.
    EXPECT_EQ(ChangeRGB(0x0000FF), 0xFF0000u);
    EXPECT_EQ(ChangeRGB(0x808080), 0u);
}

TEST_F(Stamp500, StringSizeCountsDoubleByteCharactersOnce)
{
    NVUiContext500* c = doc();
    // Font 103 (character set 128): single width 50, double 100, height 100.
    struct Case {
        const char* text;
        int available;
        DWORD width, height;
    } cases[] = {
        {"\x82\xA0\x82\xA2" "A", 500, 500, 200},   // 2 x 100 + 50 = 250, scale 2000
        {"A\x82", 100, 100, 100},                  // a lead byte at the end counts as single: 100
        {"AB", 50, 50, 50},
    };
    for (const Case& k : cases) {
        // The result packs the fitted width in the low word and the height in the high word. Case
        // one measures 2 double-byte characters at 100 plus 'A' at 50, which is 250. Scaled to
        // 500, the height doubles to 200. Case three measures 100 and is halved to fit 50, so both
        // come back as 50.
        const DWORD r = NVGetStampStringSize(c->resourceModule, 103, k.available, k.text);
        EXPECT_EQ(LOWORD(r), k.width) << k.text;
        EXPECT_EQ(HIWORD(r), k.height) << k.text;
    }
    // An empty string and an unknown font both give 0, so a caller cannot tell them apart from the
    // result.
    EXPECT_EQ(NVGetStampStringSize(c->resourceModule, 103, 100, ""), 0u);
    EXPECT_EQ(NVGetStampStringSize(c->resourceModule, 999, 100, "A"), 0u);   // no metrics
}

TEST_F(Stamp500, ReadDibAcceptsItsHeadersAndRefusesLies)
{
    NVUiContext500* c = doc();
    std::vector<BYTE> core(12, 0);
    // This is a 12-byte BITMAPCOREHEADER with 16-bit width 16 at offset 4, height 8, one plane and
    // 1 bit per pixel. The case gives a 6-byte table of two RGB triples and 4-byte rows.
    core[0] = 12, core[4] = 16, core[6] = 8, core[8] = 1, core[10] = 1;   // 16 x 8, 1 bit
    std::vector<BYTE> v108 = Info40(400, 100, 24, 0, 0, 108);
    struct Case {
        const char* what;
        std::vector<BYTE> file;
        int result;
        LONG w, h;
    } cases[] = {
        {"core header, 3-byte table", File(core, 6, 4 * 8), 0, 128, 64},
        {"40-byte header, 8 bits", File(Info40(100, 400, 8), 1024, 100 * 400), 0, 32, 128},
        {"108-byte header, 24 bits", File(v108, 0, 1200 * 100), 0, 128, 32},
        {"bit fields, 16 bits", File(Info40(8, 8, 16, 3), 12, 16 * 8), 0, 128, 128},
        {"not a bitmap", std::vector<BYTE>(100, 'x'), 4, 0, 0},
        {"short file header", {'B', 'M', 0}, 3, 0, 0},
        {"unknown header size", File(Info40(8, 8, 8, 0, 0, 64), 1024, 64), 4, 0, 0},
        {"bit count 7", File(Info40(8, 8, 7), 0, 64), 4, 0, 0},
        {"width 0", File(Info40(0, 8, 8), 1024, 0), 4, 0, 0},
        {"height 0", File(Info40(8, 0, 8), 1024, 0), 4, 0, 0},
        {"pixels beyond the file", File(Info40(100, 100, 24), 0, 100), 4, 0, 0},
        {"run lengths beyond the file", File(Info40(8, 8, 8, 1, 5000), 1024, 10), 4, 0, 0},
        {"huge width", File(Info40(0x7FFFFFF0, 1, 1), 8, 10), 4, 0, 0},
    };
    // Each case frees the previous preview first, so the null check after a failed read sees only
    // what that read left.
    for (const Case& k : cases) {
        FreeStampResources(c);
        const std::string path = bmp("case.bmp", k.file);
        // The expected results are 0 for a readable bitmap, 3 for a missing file or one shorter
        // than its file header, and 4 for headers or sizes that do not fit. Every successful
        // preview is 8 bits deep, and its longer side is scaled to 128 with the ratio kept. For
        // example, 16 x 8 becomes 128 x 64 and 100 x 400 becomes 32 x 128.
        EXPECT_EQ(ReadDib(nullptr, path.c_str(), c, FALSE), k.result) << k.what;
        if (k.result == 0) {
            ASSERT_NE(c->stampDibOriginal, nullptr) << k.what;
            const BITMAPINFOHEADER* h = (const BITMAPINFOHEADER*)c->stampDibOriginal;
            EXPECT_EQ(h->biWidth, k.w) << k.what;
            EXPECT_EQ(h->biHeight, k.h) << k.what;
            EXPECT_EQ(h->biBitCount, 8) << k.what;
        } else {
            EXPECT_EQ(c->stampDibOriginal, nullptr) << k.what;
        }
    }
    // A missing file gives the same result as a truncated file header.
    EXPECT_EQ(ReadDib(nullptr, "C:\\no\\such\\file.bmp", c, FALSE), 3);
    // A file of 15,728,641 bytes or more is refused.
    const std::string big = dir_ + "/big.bmp";
    const int fd = ::open(big.c_str(), O_CREAT | O_WRONLY, 0600);
    ASSERT_GE(fd, 0);
    // 0xF00001 bytes is one byte over 15 MiB. The file is sparse, and ReadDib refuses it with
    // result 1 before reading any bitmap data.
    ASSERT_EQ(ftruncate(fd, 0xF00001), 0);
    ::close(fd);
    EXPECT_EQ(ReadDib(nullptr, delvo::config::ToWindowsPath(big).c_str(), c, FALSE), 1);
    // A built-in bitmap of the stamp resource module: 1 bit deep.
    const WORD id = stampres::kDraft;
    char field[260] = {};
    std::memcpy(field, &id, 2);
    FreeStampResources(c);
    // ReadResourceDib takes the bitmap from the module in stampModule, using the id stored in the
    // first two bytes of the field.
    c->stampModule = LoadLibraryA("NVSTAMP.DLL");
    EXPECT_EQ(ReadResourceDib(nullptr, field, c), 0);
    ASSERT_NE(c->stampDibOriginal, nullptr);
    // Unlike a file, the resource bitmap keeps its own depth of 1 bit and is not converted to 8
    // bits.
    EXPECT_EQ(((const BITMAPINFOHEADER*)c->stampDibOriginal)->biBitCount, 1);
    FreeStampResources(c);
    // The module was loaded by the test, so the test closes it and clears the pointer.
    NVCloseModule((HMODULE)c->stampModule);
    c->stampModule = nullptr;
}

TEST_F(Stamp500, RunLengthBitmapsArePreviewed)
{
    // 8 x 2 pixels, bottom row blue (index 1), top row green (index 2), in
    // 8-bit and 4-bit run-length data.
    const std::vector<BYTE> rle8 = {8, 1, 0, 0, 8, 2, 0, 1}, rle4 = {8, 0x11, 0, 0, 8, 0x22, 0, 1};
    // Each pass builds its own context, so the 8-bit and 4-bit reads share no preview.
    for (const auto& [bits, data] : {std::pair<WORD, std::vector<BYTE>>{8, rle8}, {4, rle4}}) {
        NVUiContext500* c = doc();
        std::vector<BYTE> file = {'B', 'M'};
        file.resize(14);
        // Compression 1 is BI_RLE8 and 2 is BI_RLE4. The image size is the length of the run data,
        // which ReadDib checks against the file.
        const std::vector<BYTE> info = Info40(8, 2, bits, bits == 8 ? 1 : 2, DWORD(data.size()));
        file.insert(file.end(), info.begin(), info.end());
        // The table is in BGR-reserved order, so the second quad is blue and the third green. It
        // is padded with zeros to 256 entries for 8 bits or 16 for 4 bits.
        const BYTE table[12] = {255, 255, 255, 0, 255, 0, 0, 0, 0, 255, 0, 0};   // white, blue, green
        file.insert(file.end(), table, table + 12);
        file.resize(file.size() + (bits == 8 ? 1024 : 64) - 12, 0);
        file.insert(file.end(), data.begin(), data.end());
        ASSERT_EQ(ReadDib(nullptr, bmp("rle.bmp", file).c_str(), c, FALSE), 0) << bits;
        ASSERT_NE(c->stampDibOriginal, nullptr);
        const BITMAPINFOHEADER* h = (const BITMAPINFOHEADER*)c->stampDibOriginal;
        // An 8 x 2 source scales by 16 to 128 x 32.
        ASSERT_EQ(h->biWidth, 128);
        ASSERT_EQ(h->biHeight, 32);
        const RGBQUAD* q = (const RGBQUAD*)((const BYTE*)h + 40);
        const BYTE* rows = (const BYTE*)h + 40 + 4 * 256;
        // The preview is a bottom-up DIB with 256 quads after the 40-byte header. Each row is 128
        // bytes with no padding, so row 0 is the bottom (blue) row and row 31 the top (green) row.
        const RGBQUAD bottom = q[rows[5]], top = q[rows[31 * 128 + 5]];
        // The nearest entries of the display's 8-bit table.
        EXPECT_TRUE(bottom.rgbBlue > 150 && bottom.rgbGreen < 60 && bottom.rgbRed < 60) << bits;
        EXPECT_TRUE(top.rgbGreen > 150 && top.rgbBlue < 60 && top.rgbRed < 60) << bits;
        FreeStampResources(c);
    }
}

TEST_F(Stamp500, TextWatermarkEditedAndStored)
{
    NVUiContext500* c = doc();
    NVStampMark500& s = c->devmode->priv.pvStamp;
    s.wStampID = 1;
    std::string angleAfter;
    int xLo = 0, xHi = 0, yLo = 0, yHi = 0;
    // With OK pressed, NVOpenStampDialog returns 1. Record 1 supplies the text CONFIDENTIAL when
    // the dialog opens.
    EXPECT_EQ(run([&] { return NVOpenStampDialog(nullptr, c); },
                  {{kTitle,
                    [&](HWND d) {
                        EXPECT_EQ(text(d, 15214), "CONFIDENTIAL");
                        type(d, 15214, "SECRET");
                        type(d, 15220, "30");
                        type(d, 15220, "200");   // out of range: the stored angle comes back
                        angleAfter = text(d, 15220);
                        pick(d, 15223, 4);       // top right: angle 0, offsets reset
                        EXPECT_FALSE(enabled(d, 15220));
                        xLo = (int)SendDlgItemMessageW(d, 15226, TBM_GETRANGEMIN, 0, 0);
                        xHi = (int)SendDlgItemMessageW(d, 15226, TBM_GETRANGEMAX, 0, 0);
                        yLo = (int)SendDlgItemMessageW(d, 15228, TBM_GETRANGEMIN, 0, 0);
                        yHi = (int)SendDlgItemMessageW(d, 15228, TBM_GETRANGEMAX, 0, 0);
                        slide(d, 15235, 70);
                        click(d, IDOK);
                    }}}),
              1);
    // The angle edit refuses 200 and shows the last accepted value, 30.
    EXPECT_EQ(angleAfter, "30");
    // For a top-right placement the horizontal offset runs -50..0 and the vertical 0..50, so the
    // mark can only move inward.
    EXPECT_EQ(xLo, -50);
    EXPECT_EQ(xHi, 0);
    EXPECT_EQ(yLo, 0);
    EXPECT_EQ(yHi, 50);
    EXPECT_STREQ(s.szStampString, "SECRET");
    // Row 4 of the position list stores location 2, with the angle forced to 0.
    EXPECT_EQ(s.wLocation, 2);
    EXPECT_EQ(s.sAngle, 0);
    EXPECT_EQ(s.wStampSize, 70);
    const NVStampMark500 stored = storeRecord(c, 1);
    EXPECT_STREQ(stored.szStampString, "SECRET");
    EXPECT_EQ(stored.wStampSize, 70);
    // The dialog leaves no stamp module loaded after it closes.
    EXPECT_EQ(c->stampModule, nullptr);

    // OK with an empty text: message 9020, the dialog stays.
    run([&] { return NVOpenStampDialog(nullptr, c); }, {{kTitle, [&](HWND d) {
                                                             type(d, 15214, "");
                                                             click(d, IDOK);
                                                             EXPECT_NE(FindWindowA(nullptr, kTitle), nullptr);
                                                             click(d, IDCANCEL);
                                                         }}});
    // Exactly one message box appeared, and its text mentions text. The dialog was still open
    // after OK until Cancel closed it.
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_NE(boxes()[0].find("text"), std::string::npos);
    // Cancel takes the watermark back but keeps a changed first-page bit.
    EXPECT_STREQ(s.szStampString, "SECRET");
    const WORD flags = c->devmode->priv.pvLayoutFlags;
    run([&] { return NVOpenStampDialog(nullptr, c); }, {{kTitle, [&](HWND d) {
                                                             type(d, 15214, "GONE");
                                                             click(d, 15204);
                                                             click(d, IDCANCEL);
                                                         }}});
    EXPECT_STREQ(s.szStampString, "SECRET");
    // Cancel restores the watermark fields, but the first-page bit that control 15204 toggled
    // stays flipped in pvLayoutFlags.
    EXPECT_NE(c->devmode->priv.pvLayoutFlags & NV500_LAYOUT_STAMP_FIRST, flags & NV500_LAYOUT_STAMP_FIRST);
    // A 300-character text keeps 259 and the NUL.
    run([&] { return NVOpenStampDialog(nullptr, c); }, {{kTitle, [&](HWND d) {
                                                             type(d, 15214, std::string(300, 'w').c_str());
                                                             click(d, IDOK);
                                                         }}});
    EXPECT_EQ(std::strlen(s.szStampString), 259u);
}

// On a palette display the text takes the first free entry of a palette of
// the system's entries, and draws in that entry's colour.
TEST_F(Stamp500, TextPreviewOnAPaletteDisplayTakesTheFirstFreeEntry)
{
    NVUiContext500* c = doc();
    NVStampMark500& s = c->devmode->priv.pvStamp;
    s.wStampID = 1;
    // The test runs once on an 8-bit palette display and once on a 24-bit display.
    for (const bool palette : {true, false}) {
        DelvoSetDisplay(palette ? 8 : 24, palette ? TRUE : FALSE);
        COLORREF seen = CLR_INVALID, rgb = 0;
        run([&] { return NVOpenStampDialog(nullptr, c); }, {{kTitle, [&](HWND d) {
                                                                 const BYTE* m = (const BYTE*)&s.crStampColor;
                                                                 auto light = [&](BYTE v) {
                                                                     // This lightens each colour byte by the density,
                                                                     // capped at 100. For example, byte 0x80 at density
                                                                     // 80 gives 255 - 127*80/100 = 154.
                                                                     return BYTE(255 - (255 - v) *
                                                                                 std::min<int>(s.wDensity, 100) / 100);
                                                                 };
                                                                 rgb = RGB(light(m[0]), light(m[1]), light(m[2]));
                                                                 DelvoClearWindowDcRecords();
                                                                 ShowStampMark(d, c);
                                                                 DelvoDcRecord r{};
                                                                 for (DWORD i = 0; DelvoGetWindowDcRecord(i, &r); ++i)
                                                                     if (r.kind == DELVO_DC_TEXT)
                                                                         seen = r.color;
                                                                 click(d, IDCANCEL);
                                                             }}});
        // On the palette display the text colour is the palette index 20. Otherwise it is the
        // lightened RGB value.
        EXPECT_EQ(seen, palette ? PALETTEINDEX(20) : rgb) << palette;
    }
    // The display is left at 8 bits with a palette after both passes.
    DelvoSetDisplay(8, TRUE);
}

TEST_F(Stamp500, BuiltInBitmapAndRights)
{
    NVUiContext500* c = doc();
    NVStampMark500& s = c->devmode->priv.pvStamp;
    // Record 2 is the resource bitmap. The dialog shows its radio button checked, an empty
    // file-name edit and a preview.
    s.wStampID = 2;
    bool densityOn = false;
    run([&] { return NVOpenStampDialog(nullptr, c); }, {{kTitle, [&](HWND d) {
                                                             EXPECT_TRUE(checked(d, 15207));
                                                             EXPECT_EQ(text(d, 15210), "");
                                                             densityOn = enabled(d, 15231);
                                                             EXPECT_NE(c->stampDib, nullptr);
                                                             slide(d, 15231, 40);
                                                             click(d, IDOK);
                                                         }}});
    EXPECT_TRUE(densityOn);   // a built-in bitmap keeps its intensity bar
    const NVStampMark500 stored = storeRecord(c, 2);
    EXPECT_EQ(stored.wDensity, 40);
    // Attribute bit 0x0008 still marks the stored record as a resource bitmap after a density-only
    // edit, and the id in its text field is unchanged.
    EXPECT_TRUE(stored.wStampAttr & 0x0008);   // still the resource bitmap
    WORD id = 0;
    std::memcpy(&id, stored.szStampString, 2);
    EXPECT_EQ(id, stampres::kDraft);

    // Without a writable driver folder only the name, the first-page box and the buttons work.
    c->flags &= ~NV500_CTX_DIR_WRITABLE;
    s.wStampID = 1;
    run([&] { return NVOpenStampDialog(nullptr, c); }, {{kTitle, [&](HWND d) {
                                                             // Without write access, controls 15203 and 15211 are
                                                             // not created. The text, position, offset, density,
                                                             // size and 10004 controls are disabled, while the
                                                             // name list 15202 and the first-page box 15204 still
                                                             // work.
                                                             EXPECT_FALSE(exists(d, 15203));
                                                             EXPECT_FALSE(exists(d, 15211));
                                                             for (int id2 : {15214, 15223, 15226, 15231, 15235, 10004})
                                                                 EXPECT_FALSE(enabled(d, id2)) << id2;
                                                             EXPECT_TRUE(enabled(d, 15202));
                                                             EXPECT_TRUE(enabled(d, 15204));
                                                             click(d, IDCANCEL);
                                                         }}});
}

TEST_F(Stamp500, ShippedMasterFileListsItsWatermarks)
{
    // Writes the shipped master tag file into the test directory, replacing the records that SetUp
    // wrote.
    ASSERT_TRUE(NVTag500WriteMaster(delvo::config::ToWindowsPath(dir_).c_str()));
    NVUiContext500* c = doc();
    NVStampMark500& s = c->devmode->priv.pvStamp;
    s.wStampID = 4;   // the DRAFT bitmap of the stamp resource module
    int names = 0;
    bool preview = false;
    run([&] { return NVOpenStampDialog(nullptr, c); }, {{kTitle, [&](HWND d) {
                                                             names = rows(d, 15202);
                                                             preview = c->stampDib != nullptr;
                                                             // The stored id 4 is selected as row 3 of the name
                                                             // list.
                                                             EXPECT_EQ(cur(d, 15202), 3);
                                                             click(d, IDCANCEL);
                                                         }}});
    EXPECT_EQ(names, 6);   // every record but the template
    EXPECT_TRUE(preview);
    // Opening and cancelling adds no user watermark records to the store.
    EXPECT_EQ(CountUserRecords(c, NV500_TAG_KIND_STAMP), 0);
}

}  // namespace
