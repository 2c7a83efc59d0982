// The watermark dialog's preview: the bitmap of a bitmap watermark read
// from the user's file or the stamp resource module and reduced to at most
// 128 pixels, coloured by the watermark's colour and intensity; the text
// size of a text watermark in the device font's metrics; the miniature
// page with the watermark on it.
#include <cmath>
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>
#include "common/bmp_header.h"
#include "dlg500.h"

namespace {

// Files larger than this are refused by ReadFileBytes with result 1.
const DWORD kMaxFileBytes = 0xF00000;
const NVBmpRules kRules = {32768, 32768, uint64_t(1) << 28, FALSE};

// A packed bitmap: its 40-byte header, masks, colour table (4-byte
// entries) and pixels, as the preview reducer takes it.
struct Packed {
    // header() reads the first 40 bytes, so it is used only once bytes holds at least a header.
    std::vector<BYTE> bytes;
    BITMAPINFOHEADER* header() { return (BITMAPINFOHEADER*)bytes.data(); }
};

// Little-endian read; the top byte is widened to DWORD before the shift so values of 0x80 and
// above do not overflow an int.
DWORD U32(const BYTE* p) { return p[0] | p[1] << 8 | p[2] << 16 | DWORD(p[3]) << 24; }

// A channel of a bit-field pixel scaled to 8 bits.
BYTE Channel(DWORD pixel, DWORD mask)
{
    if (!mask)
        return 0;
    // The shift is the position of the mask's lowest set bit; the masked value is then scaled so
    // the mask's full value becomes 255. For 0x7C00, shift is 10, max is 31 and a value of 16
    // gives 16*255/31 = 131.
    int shift = 0;
    while (!(mask & (1u << shift)))
        ++shift;
    const DWORD max = mask >> shift, v = (pixel & mask) >> shift;
    return BYTE(v * 255 / max);
}

// Bit-field pixels (16 or 32 bits) turned into 24-bit colour rows, the form
// the preview reducer draws.
bool Unpack(Packed* out)
{
    // The header is copied by value because bytes is replaced by the swap at the end.
    const BITMAPINFOHEADER h = *out->header();
    const BYTE* masks = out->bytes.data() + 40;
    const DWORD m[3] = {U32(masks), U32(masks + 4), U32(masks + 8)};
    if (!m[0] && !m[1] && !m[2])
        return false;
    const LONG w = h.biWidth, rows = h.biHeight < 0 ? -h.biHeight : h.biHeight;
    // Rows are padded to 4 bytes: a 3-pixel row is (48+31)/32*4 = 8 bytes at 16 bits in and
    // (72+31)/32*4 = 12 bytes at 24 bits out.
    const DWORD inRow = DWORD((uint64_t(h.biBitCount) * w + 31) / 32 * 4), outRow = DWORD((24ull * w + 31) / 32 * 4);
    const BYTE* in = masks + 12;
    // The output carries no masks or colour table, only the 40-byte header and 24-bit rows; the
    // header keeps the sign of biHeight, so the row order stays the same.
    std::vector<BYTE> b(40 + size_t(outRow) * rows, 0);
    BITMAPINFOHEADER o = h;
    o.biBitCount = 24;
    o.biCompression = BI_RGB;
    o.biSizeImage = outRow * DWORD(rows);
    o.biClrUsed = 0;
    std::memcpy(b.data(), &o, 40);
    for (LONG y = 0; y < rows; ++y)
        for (LONG x = 0; x < w; ++x) {
            const BYTE* px = in + size_t(y) * inRow + size_t(x) * (h.biBitCount / 8);
            const DWORD v = h.biBitCount == 16 ? DWORD(px[0] | px[1] << 8) : U32(px);
            BYTE* q = b.data() + 40 + size_t(y) * outRow + size_t(x) * 3;
            // The first mask is read as red and the last as blue, and 24-bit pixels are stored
            // blue, green, red.
            q[0] = Channel(v, m[2]), q[1] = Channel(v, m[1]), q[2] = Channel(v, m[0]);
        }
    out->bytes.swap(b);
    return true;
}

// The bitmap header at info (avail bytes to the end) and its pixels into
// a packed bitmap: core headers widened to 40 bytes, 3-byte colour entries
// to 4; the pixels follow the colour table, as the file keeps them. 0, or
// 4 for what is no bitmap this reader takes.
int Pack(const BYTE* info, size_t avail, Packed* out)
{
    NVBmpHeader h;
    if (!NVBmpReadInfoHeader(info, avail, kRules, &h))
        return 4;
    // The pixels follow the colour table; for run-length data their size comes from the header's
    // image-size field.
    const uint64_t pixelsAt = h.tableOffset + h.tableBytes;
    uint64_t pixels = h.imageBytes;
    if (h.compression == BI_RLE8 || h.compression == BI_RLE4) {
        // Run-length data say their size in the header; it must be in the file.
        pixels = h.headerSize >= 40 ? U32(info + 20) : 0;
        // Core headers (under 40 bytes) have no image size, so run-length data in them are
        // refused, as are RLE8 at other than 8 bits and RLE4 at other than 4.
        if (!pixels || (h.compression == BI_RLE8) != (h.bitCount == 8) ||
            (h.compression == BI_RLE4) != (h.bitCount == 4))
            return 4;
    } else if (h.compression != BI_RGB && !(h.compression == BI_BITFIELDS && (h.bitCount == 16 || h.bitCount == 32))) {
        return 4;
    }
    // pixels is compared with avail - pixelsAt instead of adding it to pixelsAt, so the sum cannot
    // overflow.
    if (pixelsAt > avail || pixels > avail - pixelsAt)
        return 4;
    BITMAPINFOHEADER bih = {};
    bih.biSize = 40;
    bih.biWidth = h.width;
    bih.biHeight = h.height;
    bih.biPlanes = 1;
    bih.biBitCount = h.bitCount;
    bih.biCompression = h.compression;
    bih.biSizeImage = DWORD(pixels);
    bih.biClrUsed = h.colors;
    // Layout is the header, then maskBytes of masks, then 4 bytes per colour, then the pixels;
    // this is the layout CreateSmallDIB uses to find the bits.
    out->bytes.assign(40 + h.maskBytes + 4u * h.colors + size_t(pixels), 0);
    std::memcpy(out->bytes.data(), &bih, 40);
    BYTE* p = out->bytes.data() + 40;
    if (h.maskBytes) {
        std::memcpy(p, info + h.headerSize, h.maskBytes);
        p += h.maskBytes;
    }
    const BYTE* table = info + h.tableOffset;
    // entryBytes is the file's entry stride (3 or 4); each entry keeps its first three bytes and
    // gets a zero fourth, which turns 3-byte entries into 4-byte ones.
    for (DWORD i = 0; i < h.colors; ++i, p += 4) {
        std::memcpy(p, table + i * h.entryBytes, 3);
        p[3] = 0;
    }
    std::memcpy(p, info + pixelsAt, size_t(pixels));
    if (h.compression == BI_BITFIELDS)
        return Unpack(out) ? 0 : 4;
    return 0;
}

// On a display of at most 8 bits per pixel with a palette, a bitmap is
// stretched through a palette made from it: selected and realised for the
// stretch, then put back.
struct DibPalette {
    HDC dc;
    HPALETTE pal = nullptr, old = nullptr;
    DibPalette(HDC d, const void* packedDib) : dc(d)
    {
        // Only palette devices of 8 or fewer bits get a palette, and only when NVCreateDibPalette
        // returns one; otherwise the stretch uses the device's colours.
        if ((GetDeviceCaps(dc, RASTERCAPS) & RC_PALETTE) && GetDeviceCaps(dc, BITSPIXEL) <= 8 &&
            (pal = NVCreateDibPalette(packedDib))) {
            old = SelectPalette(dc, pal, FALSE);
            RealizePalette(dc);
        }
    }
    // The previous palette is selected back before the new one is deleted, since GDI will not
    // delete a palette that is still selected.
    ~DibPalette()
    {
        if (pal) {
            SelectPalette(dc, old, FALSE);
            DeleteObject(pal);
        }
    }
};

// The preview bitmap of bit count b (1 or 8) from a packed source: at most
// 128 pixels on its longer side and at least 1 on each.
bool CreateSmallDIB(Packed& src, int b, NVUiContext500* c)
{
    const BITMAPINFOHEADER* s = src.header();
    const LONG w = s->biWidth, h = s->biHeight < 0 ? -s->biHeight : s->biHeight;
    // The longer side becomes 128 and the other is scaled to match: 300x150 gives 128x64; a square
    // gives 128x128; 1000x3 gives 128x0, which is then raised to 1.
    LONG tw = 128, th = 128;
    if (h < w)
        th = LONG(int64_t(h) * 128 / w);
    else
        tw = LONG(int64_t(w) * 128 / h);
    tw = tw < 1 ? 1 : tw;
    th = th < 1 ? 1 : th;
    const DWORD colors = 1u << b;
    const DWORD rowBytes = DWORD((tw * b + 31) / 32 * 4);
    const DWORD partSize = DWORD(tw * th) + 4 * colors + 552;
    const DWORD need = 40 + 4 * colors + rowBytes * DWORD(th);
    const DWORD size = partSize > need ? partSize : need;

    // The memory DC and bitmap receive the stretched image, which GetDIBits then reads back at b
    // bits per pixel.
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bm = dc ? CreateCompatibleBitmap(dc, tw, th) : nullptr;
    if (!bm) {
        if (dc)
            DeleteDC(dc);
        return false;
    }
    HGDIOBJ old = SelectObject(dc, bm);
    SetStretchBltMode(dc, COLORONCOLOR);
    // The bits come after the header, any 12 mask bytes and biClrUsed table entries, as Pack lays
    // them out.
    const BYTE* bits = src.bytes.data() + 40 + (s->biCompression == BI_BITFIELDS ? 12 : 0) + 4 * s->biClrUsed;
    int drawn = 0;
    {
        DibPalette palette(dc, src.bytes.data());
        drawn = StretchDIBits(dc, 0, 0, tw, th, 0, 0, w, h, bits, (const BITMAPINFO*)src.bytes.data(), DIB_RGB_COLORS,
                              SRCCOPY);
    }
    SelectObject(dc, old);
    BYTE* out = (BYTE*)NVAllocMem(size);
    bool ok = drawn != 0 && out;
    if (ok) {
        BITMAPINFOHEADER* o = (BITMAPINFOHEADER*)out;
        o->biSize = 40;
        o->biWidth = tw;
        o->biHeight = th;
        o->biPlanes = 1;
        o->biBitCount = WORD(b);
        o->biClrUsed = colors;
        // GetDIBits fills the colour table at out+40 and the rows after it; biClrUsed is set again
        // afterwards because the call writes the header back.
        ok = GetDIBits(dc, bm, 0, UINT(th), out + 40 + 4 * colors, (BITMAPINFO*)out, DIB_RGB_COLORS) > 0;
        o->biClrUsed = colors;
    }
    DeleteObject(bm);
    DeleteDC(dc);
    if (!ok) {
        NVFreeMem(out);
        return false;
    }
    // stampDibOriginal keeps the reduced bitmap; stampDib is a same-sized buffer that
    // DensityControl fills from it. If the second allocation fails, both pointers are cleared.
    c->stampDibOriginal = out;
    c->stampDib = NVAllocMem(size);
    c->stampDibSize = size;
    if (!c->stampDib) {
        NVFreeMem(c->stampDibOriginal);
        c->stampDibOriginal = nullptr;
        return false;
    }
    return true;
}

// On failure result is 3 for a file that cannot be opened, sized or fully read, and 1 for one over
// kMaxFileBytes.
bool ReadFileBytes(LPCSTR path, std::vector<BYTE>* out, int* result)
{
    HANDLE f = CreateFileA(path, GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (f == INVALID_HANDLE_VALUE) {
        *result = 3;
        return false;
    }
    const DWORD size = GetFileSize(f, nullptr);
    if (size == INVALID_FILE_SIZE || size > kMaxFileBytes) {
        CloseHandle(f);
        *result = size == INVALID_FILE_SIZE ? 3 : 1;
        return false;
    }
    out->resize(size);
    DWORD got = 0;
    // An empty file skips ReadFile and succeeds with no bytes; ReadDib then refuses it as too
    // short.
    const BOOL read = size == 0 || ReadFile(f, out->data(), size, &got, nullptr);
    CloseHandle(f);
    if (!read || got != size) {
        *result = 3;   // a short read is no file
        return false;
    }
    return true;
}

} // namespace

// Results are 0 for done, 1 for too large, 2 for a failed reduction, 3 for an unreadable file or
// one that is not a bitmap file, and 4 for a bitmap this reader cannot take. A built-in stamp is
// reduced to 1 bit, any other to 8.
int ReadDib(HWND, LPCSTR path, NVUiContext500* c, BOOL builtIn)
{
    if (!path || !c)
        return 3;
    std::vector<BYTE> file;
    int result = 0;
    if (!ReadFileBytes(path, &file, &result))
        return result;
    // A file of 14 to 53 bytes with a valid file header gives 4; a shorter file or one without the
    // header gives 3.
    if (file.size() < 14 + 40)
        return file.size() < 14 || !NVBmpIsFileHeader(file.data(), file.size()) ? 3 : 4;
    if (!NVBmpIsFileHeader(file.data(), file.size()))
        return 4;
    Packed packed;
    if ((result = Pack(file.data() + 14, file.size() - 14, &packed)) != 0)
        return result;
    return CreateSmallDIB(packed, builtIn ? 1 : 8, c) ? 0 : 2;
}

int ReadResourceDib(HWND, const char* stampString, NVUiContext500* c)
{
    if (!c || !c->stampModule || !stampString)
        return 2;
    WORD id = 0;
    // The first two bytes of the stamp string hold the resource ID; memcpy reads them without any
    // alignment requirement.
    std::memcpy(&id, stampString, 2);
    // Type 2 is RT_BITMAP; bitmap resources carry no 14-byte file header, so the data go straight
    // to Pack.
    HRSRC r = FindResourceW((HMODULE)c->stampModule, MAKEINTRESOURCEW(id), MAKEINTRESOURCEW(2));
    HGLOBAL g = r ? LoadResource((HMODULE)c->stampModule, r) : nullptr;
    const BYTE* data = g ? (const BYTE*)LockResource(g) : nullptr;
    const DWORD size = r ? SizeofResource((HMODULE)c->stampModule, r) : 0;
    if (!data || !size)
        return 2;
    Packed packed;
    if (const int result = Pack(data, size, &packed))
        return result;
    return CreateSmallDIB(packed, 1, c) ? 0 : 2;
}

void DensityControl(HWND, NVUiContext500* c)
{
    if (!c || !c->stampDib || !c->stampDibOriginal)
        return;
    // Each call starts again from the unchanged original, so repeated calls do not lighten the
    // image twice.
    NVCopyMem(c->stampDib, c->stampDibOriginal, c->stampDibSize);
    BITMAPINFOHEADER* h = (BITMAPINFOHEADER*)c->stampDib;
    BYTE* table = (BYTE*)c->stampDib + 40;
    const NVStampMark500& s = c->devmode->priv.pvStamp;
    if (h->biBitCount == 1) {
        const int sum0 = table[0] + table[1] + table[2], sum1 = table[4] + table[5] + table[6];
        // The darker of the two entries (smaller byte sum) takes the stamp colour and the other
        // becomes white, whichever order the table has.
        BYTE* dark = sum1 < sum0 ? table + 4 : table;
        BYTE* light = dark == table ? table + 4 : table;
        const DWORD col = ChangeRGB(s.crStampColor);
        dark[0] = BYTE(col >> 16), dark[1] = BYTE(col >> 8), dark[2] = BYTE(col);
        light[0] = light[1] = light[2] = 255;
    }
    int d = s.wDensity > 100 ? 100 : s.wDensity;
    // Displays of 4 or fewer bits per pixel always get full density, and full density leaves the
    // table as just copied.
    if (DelvoDisplayBitsPerPixel() <= 4)
        d = 100;
    if (d == 100)
        return;
    // With biClrUsed 0 the count is 2 to the bit count, and it is capped at 256.
    const DWORD n = h->biClrUsed ? h->biClrUsed : 1u << h->biBitCount;
    NVLightenColorTable(table, n < 256 ? n : 256, d);
}

void FreeStampResources(NVUiContext500* c)
{
    NVFreeMem(c->stampDibOriginal);
    NVFreeMem(c->stampDib);
    // The pointers are cleared so a later call finds nothing left to free.
    c->stampDibOriginal = c->stampDib = nullptr;
    c->stampDibSize = 0;
    if (c->boldFont)
        DeleteObject((HGDIOBJ)c->boldFont);
    if (c->italicFont)
        DeleteObject((HGDIOBJ)c->italicFont);
    c->boldFont = c->italicFont = nullptr;
}

void NVStampAspect(NVUiContext500* c)
{
    const NVStampMark500& s = c->devmode->priv.pvStamp;
    const BYTE* info = nullptr;
    size_t avail = 0;
    std::vector<BYTE> file;
    // Attribute bit 0x0008 means the stamp string holds a resource ID; otherwise it is a file
    // path.
    if (s.wStampAttr & 0x0008) {
        WORD id = 0;
        std::memcpy(&id, s.szStampString, 2);
        HRSRC r = c->stampModule ? FindResourceW((HMODULE)c->stampModule, MAKEINTRESOURCEW(id), MAKEINTRESOURCEW(2))
                                 : nullptr;
        HGLOBAL g = r ? LoadResource((HMODULE)c->stampModule, r) : nullptr;
        info = g ? (const BYTE*)LockResource(g) : nullptr;
        avail = r ? SizeofResource((HMODULE)c->stampModule, r) : 0;
    } else {
        int result = 0;
        // A file that cannot be read or has no bitmap file header leaves stampAspect unchanged.
        if (!ReadFileBytes(s.szStampString, &file, &result) || !NVBmpIsFileHeader(file.data(), file.size()))
            return;
        info = file.data() + 14;
        avail = file.size() - 14;
    }
    NVBmpHeader h;
    // A bitmap of no height has no aspect: it stays as it was.
    if (info && NVBmpReadInfoHeader(info, avail, kRules, &h))
        c->stampAspect = DWORD(int64_t(h.width) * 100 / (h.height < 0 ? -int64_t(h.height) : h.height));
}

// The rectangle is in percent of the page, 0 to 100 on each axis. A is the page's vertical paper
// dimension as shown and B the horizontal one, so landscape swaps them.
void CalcMarkRatio(RECT* r, NVUiContext500* c, const NVStampMark500* s)
{
    const Devmode500* dm = c->devmode;
    const bool portrait = dm->pub.dmOrientation != DMORIENT_LANDSCAPE;
    const LONG A = portrait ? dm->pub.dmPaperLength : dm->pub.dmPaperWidth;
    const LONG B = portrait ? dm->pub.dmPaperWidth : dm->pub.dmPaperLength;
    if (c->stampAspect == 0)
        NVStampAspect(c);
    const LONG aspect = long(c->stampAspect), size = s->wStampSize;
    LONG wp = 0, hp = 0;
    // Sizes of zero or less, or an aspect of 0, leave wp and hp at 0.
    if (A > 0 && B > 0 && aspect > 0) {
        // Portrait 2100x2970 gives B*100/A = 70. At aspect 200 and size 50, wp = 50 and hp =
        // (50*2100/2970)*100/200 = 17; at aspect 50, hp = 50 and wp = (50*2970/2100)*50/100 = 35.
        if (aspect < B * 100 / A) {
            hp = size;
            wp = (size * A / B) * aspect / 100;
        } else {
            wp = size;
            hp = (size * B / A) * 100 / aspect;
        }
    }
    // Locations 1 to 4 are the top-left, top-right, bottom-left and bottom-right corners; any
    // other value centres the mark, so 50x17 gives {25, 41, 75, 59}.
    switch (s->wLocation) {
    case 1: *r = {0, 0, wp, hp}; break;
    case 2: *r = {100 - wp, 0, 100, hp}; break;
    case 3: *r = {0, 100 - hp, wp, 100}; break;
    case 4: *r = {100 - wp, 100 - hp, 100, 100}; break;
    default: {
        const LONG l = (100 - wp) / 2, t = (100 - hp) / 2;
        *r = {l, t, 100 - l, 100 - t};
    }
    }
}

void InitializeShowStampMark(HWND d, NVUiContext500* c)
{
    // Old bitmaps and fonts are freed first, because the readers overwrite the stamp pointers. The
    // aspect is reset so CalcMarkRatio reads it again from the new stamp.
    FreeStampResources(c);
    c->stampAspect = 0;
    const NVStampMark500& s = c->devmode->priv.pvStamp;
    char name[MAX_PATH];
    // The stamp counts as built in only when the tag's GetSubName callback exists and returns 1
    // for its ID.
    c->stampIsBuiltIn = c->tag.GetSubName && c->tag.GetSubName(c->tagHandle, s.wStampID, name, 1) == 1;
    // Only kind 0 loads a bitmap; other kinds leave the stamp pointers null.
    if (s.wStampKind != 0)
        return;
    if (s.wStampAttr & 0x0008)
        ReadResourceDib(d, s.szStampString, c);
    else
        ReadDib(d, s.szStampString, c, c->stampIsBuiltIn);
    // DensityControl must run after a read, since stampDib holds nothing until it copies the
    // original in.
    DensityControl(d, c);
}

// ---- text size --------------------------------------------------------------------------------------
namespace {

// Little-endian 16-bit read at a byte offset into the metrics.
WORD M16(const BYTE* m, size_t at) { return WORD(m[at] | m[at + 1] << 8); }

} // namespace

// The result packs the fitted height in the high word and the fitted width in the low word, each
// capped at 0xFFFF. Empty text, no room, or missing or short metrics give 0.
DWORD NVGetStampStringSize(HMODULE module, WORD fontId, int available, LPCSTR text)
{
    if (!text || !*text || available <= 0)
        return 0;
    DWORD size = 0;
    const BYTE* m = NVResourceBytes500(module, fontId, NV500_RT_FONTMETRICS, &size);
    if (!m || size < 58)
        return 0;
    const WORD height = M16(m, 24);
    const uint64_t e = NVFontMetricsTextWidth(m, size, (const BYTE*)text, std::strlen(text));
    // Glyphs of no width: nothing to scale, nothing drawn.
    if (e == 0)
        return 0;
    // s is the scale in thousandths. With e = 400, available = 126 and a height of 100: s = 315,
    // width = 126, height = 31.
    uint64_t s = uint64_t(available) * 1000 / e;
    while (e * s / 1000 > uint64_t(available) && s > 1)
        --s;
    const uint64_t w = e * s / 1000, h = uint64_t(height) * s / 1000;
    return DWORD((h > 0xFFFF ? 0xFFFF : h) << 16 | (w > 0xFFFF ? 0xFFFF : w));
}

// ---- the miniature page -------------------------------------------------------------------------------
BOOL NVStampPageRect(int clientWidth, int clientHeight, const Devmode500* dm, RECT* page)
{
    // Portrait client 200x150 with paper 2100x2970: 141 > 75, so the long side is (150*90+50)/100
    // = 135 and the short side is 135*2100/2970 = 95. The page is 95x135 at (52, 7).
    const LONG W = dm->pub.dmPaperWidth, L = dm->pub.dmPaperLength;
    if (W <= 0 || L <= 0 || clientWidth <= 0 || clientHeight <= 0)
        return FALSE;   // a page of no size: nothing to draw
    const bool portrait = dm->pub.dmOrientation != DMORIENT_LANDSCAPE;
    // a is the client side along the paper's width as shown and b the side along its length;
    // landscape swaps them so the ratios compare like with like.
    const LONG a = portrait ? clientWidth : clientHeight, b = portrait ? clientHeight : clientWidth;
    LONG longSide, shortSide;
    if (L * 100 / W > b * 100 / a) {
        longSide = (b * 90 + 50) / 100;
        shortSide = longSide * W / L;
    } else {
        shortSide = (a * 90 + 50) / 100;
        longSide = shortSide * L / W;
    }
    const LONG pw = portrait ? shortSide : longSide, ph = portrait ? longSide : shortSide;
    if (pw <= 0 || ph <= 0)
        return FALSE;
    page->left = (clientWidth - pw) / 2;
    page->top = (clientHeight - ph) / 2;
    page->right = page->left + pw;
    page->bottom = page->top + ph;
    return TRUE;
}

int ShowStampMark(HWND d, NVUiContext500* c)
{
    HWND frame = GetDlgItem(d, 15200);
    if (!frame || !c)
        return 1;
    RECT client = {};
    GetClientRect(frame, &client);
    HDC dc = GetDC(frame);
    if (!dc)
        return 1;
    // Only the inside of the frame is cleared, so its 1-pixel border stays.
    RECT inner = {client.left + 1, client.top + 1, client.right - 1, client.bottom - 1};
    FillRect(dc, &inner, (HBRUSH)GetStockObject(WHITE_BRUSH));
    RECT page;
    int result = 1;
    if (NVStampPageRect(client.right - client.left, client.bottom - client.top, c->devmode, &page)) {
        MoveToEx(dc, page.left, page.top, nullptr);
        LineTo(dc, page.right, page.top);
        LineTo(dc, page.right, page.bottom);
        LineTo(dc, page.left, page.bottom);
        LineTo(dc, page.left, page.top);
        // The clip starts one pixel inside the drawn outline so marks do not paint over its top
        // and left edges.
        HRGN clip = CreateRectRgn(page.left + 1, page.top + 1, page.right, page.bottom);
        SelectClipRgn(dc, clip);
        const NVStampMark500& s = c->devmode->priv.pvStamp;
        const long pw = page.right - page.left, ph = page.bottom - page.top;
        if (s.wStampKind == 1 && s.szStampString[0]) {
            char text[261] = {};
            std::memcpy(text, s.szStampString, 260);
            const long longSide = pw > ph ? pw : ph;
            // The text is fitted to the page's longer side less the 2 outline pixels.
            const DWORD sz = NVGetStampStringSize(c->resourceModule, s.wFontID, int(longSide - 2), text);
            DWORD msize = 0;
            const BYTE* m = NVResourceBytes500(c->resourceModule, s.wFontID, NV500_RT_FONTMETRICS, &msize);
            const long n = long(std::strlen(text));
            // Font height is wStampSize percent of the fitted height. Character width is the
            // fitted width per character scaled the same way: 126 over 6 characters gives 21, and
            // at size 50 that is 10.
            const long fh = long(s.wStampSize) * HIWORD(sz) / 100;
            const long cw = n ? long(LOWORD(sz) / n) * s.wStampSize / 100 : 0;
            if (m && msize >= 58 && fh > 0 && cw > 0) {
                LOGFONTA lf = {};
                lf.lfHeight = fh;
                lf.lfWidth = cw;
                // LOGFONT angles are in tenths of a degree, so sAngle is taken as whole degrees.
                lf.lfEscapement = lf.lfOrientation = s.sAngle * 10;
                // Style bit 1 forces weight 700 and bit 2 forces italic; otherwise weight, italic,
                // underline, strike-out and character set come from the metrics bytes.
                lf.lfWeight = (s.wFontStyle & 1) ? 700 : M16(m, 18);
                lf.lfItalic = (s.wFontStyle & 2) ? 1 : m[14];
                lf.lfUnderline = m[15];
                lf.lfStrikeOut = m[16];
                lf.lfCharSet = m[20];
                lf.lfPitchAndFamily = BYTE((m[26] & 0xF0) | ((m[26] & 0x0F) == 1 ? VARIABLE_PITCH : FIXED_PITCH));
                HFONT font = CreateFontIndirectA(&lf);
                if (!font) {
                    result = 0;
                } else {
                    HGDIOBJ old = SelectObject(dc, font);
                    SIZE ext = {};
                    GetTextExtentPoint32A(dc, text, int(n), &ext);
                    long x = page.left, y = page.top;
                    switch (s.wLocation) {
                    case 1: break;
                    case 2: x = page.right - ext.cx; break;
                    case 3: y = page.bottom - ext.cy; break;
                    case 4: x = page.right - ext.cx, y = page.bottom - ext.cy; break;
                    default: {
                        x = page.left + (pw - ext.cx) / 2 + 1;
                        y = page.top + (ph - ext.cy) / 2 + 1;
                        // For an angled, centred stamp, the origin is moved so the rotated text's
                        // centre lands where the unrotated text's centre would be.
                        if (s.sAngle) {
                            const double xp = ext.cx / 2, yp = ext.cy / 2, l = std::sqrt(xp * xp + yp * yp);
                            const double t = s.sAngle * 0.017453292519444445 - std::atan2(yp, xp);
                            x += long(std::trunc(xp - l * std::cos(t)));
                            y += long(std::trunc(yp + l * std::sin(t)));
                        }
                    }
                    }
                    // Offsets count in hundredths of half the page for a centred mark and in
                    // fiftieths in a corner: pw 95 with sOffsetX 10 gives 47*10/100 = 4 centred
                    // and 9 in a corner.
                    const long div = s.wLocation == 0 || s.wLocation > 4 ? 100 : 50;
                    const long dx = (pw / 2) * s.sOffsetX / div, dy = (ph / 2) * s.sOffsetY / div;
                    // Each channel is moved toward white by density, capped at 100: a channel of 0
                    // at density 60 becomes 255 - 255*60/100 = 102.
                    auto light = [&](BYTE v) { return BYTE(255 - (255 - v) * (s.wDensity > 100 ? 100 : s.wDensity) / 100); };
                    const DWORD col = s.crStampColor;
                    const COLORREF rgb = RGB(light(GetRValue(col)), light(GetGValue(col)), light(GetBValue(col)));
                    // A palette display shows the colour through a palette of
                    // the system's entries with the first free one set to it.
                    HPALETTE pal = nullptr, oldPal = nullptr;
                    COLORREF colour = rgb;
                    if ((GetDeviceCaps(dc, RASTERCAPS) & RC_PALETTE) && GetDeviceCaps(dc, BITSPIXEL) <= 8) {
                        const int size = GetDeviceCaps(dc, SIZEPALETTE), reserved = GetDeviceCaps(dc, NUMRESERVED);
                        if (size > 0 && size <= 256) {
                            std::vector<BYTE> block(sizeof(LOGPALETTE) + size_t(size) * sizeof(PALETTEENTRY));
                            LOGPALETTE* lp = (LOGPALETTE*)block.data();
                            lp->palVersion = 0x300;
                            lp->palNumEntries = WORD(size);
                            GetSystemPaletteEntries(dc, 0, UINT(size), lp->palPalEntry);
                            // The chosen entry is the first one after the reserved count, moved
                            // back to the last entry when every entry is reserved.
                            const int at = std::min(reserved == size ? reserved - 1 : reserved, size - 1);
                            lp->palPalEntry[at] = PALETTEENTRY{GetRValue(rgb), GetGValue(rgb), GetBValue(rgb), 0};
                            if ((pal = CreatePalette(lp))) {
                                oldPal = SelectPalette(dc, pal, FALSE);
                                RealizePalette(dc);
                                colour = PALETTEINDEX(GetNearestPaletteIndex(pal, rgb));
                            }
                        }
                    }
                    SetTextColor(dc, colour);
                    SetBkMode(dc, TRANSPARENT);
                    TextOutA(dc, int(x + dx), int(y + dy), text, int(n));
                    // The palette and then the font are selected out before they are deleted.
                    if (pal) {
                        SelectPalette(dc, oldPal, FALSE);
                        DeleteObject(pal);
                    }
                    SelectObject(dc, old);
                    DeleteObject(font);
                }
            }
        } else if (s.wStampKind == 0 && c->stampDib) {
            RECT r;
            // CalcMarkRatio gives percent of the page; these are applied to the inner size, and
            // the +1 steps past the outline.
            CalcMarkRatio(&r, c, &s);
            const long iw = pw - 2, ih = ph - 2;
            const BITMAPINFOHEADER* h = (const BITMAPINFOHEADER*)c->stampDib;
            const BYTE* bits = (const BYTE*)c->stampDib + 40 + 4 * (h->biClrUsed ? h->biClrUsed : 1u << h->biBitCount);
            SetStretchBltMode(dc, COLORONCOLOR);
            // The palette stays selected until the end of this block, after the stretch.
            DibPalette palette(dc, c->stampDib);
            StretchDIBits(dc, int(page.left + r.left * iw / 100 + s.sOffsetX * iw / 100 + 1),
                          int(page.top + r.top * ih / 100 + s.sOffsetY * ih / 100 + 1), int(pw * (r.right - r.left) / 100),
                          int(ph * (r.bottom - r.top) / 100), 0, 0, h->biWidth, h->biHeight, bits,
                          (const BITMAPINFO*)c->stampDib, DIB_RGB_COLORS, SRCCOPY);
        }
        SelectClipRgn(dc, nullptr);
        DeleteObject(clip);
    }
    ReleaseDC(frame, dc);
    // 0 only when the font could not be made; a missing frame or DC, a page of no size or nothing
    // to draw all return 1.
    return result;
}
