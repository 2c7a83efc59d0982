// The watermark preview's bitmap: the BMP file of a bitmap watermark read,
// scaled to a small copy as the display gives it back, and recoloured by the
// watermark's colour and intensity. The file is the user's choice, so every
// size in it passes the common BMP header checks before it sizes a block.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>
#include "common/bmp_header.h"
#include "win/palette.h"
#include "win/syscolor.h"
#include "watermark.h"

namespace {

DWORD U32(const BYTE* p) { return p[0] | p[1] << 8 | p[2] << 16 | DWORD(p[3]) << 24; }
WORD U16(const BYTE* p) { return WORD(p[0] | p[1] << 8); }
void Put32(BYTE* p, DWORD v) {
    for (int i = 0; i < 4; ++i)
        p[i] = BYTE(v >> (8 * i));
}

// What the preview reads: the width must fit the 16 bits GetDibWidth
// returns, the height likewise; the file bounds the rest.
constexpr NVBmpRules kPreviewRules{0xFFFF, 0xFFFF, uint64_t(NV_READDIB_MAX_FILE) * 8, FALSE};
// Header, bit-field masks and the largest colour table.
constexpr size_t kHeadBytes = 108 + 12 + 256 * 4;

void Release(void*& p) {
    if (p)
        GlobalFree(p);
    p = nullptr;
}

bool ReadAll(HANDLE f, void* buffer, DWORD n) {
    DWORD got = 0;
    return ReadFile(f, buffer, n, &got, nullptr) && got == n;
}

struct File {
    HANDLE h = INVALID_HANDLE_VALUE;
    ~File() {
        if (h != INVALID_HANDLE_VALUE)
            CloseHandle(h);
    }
};

// Reads the file header and the bitmap header of the file named path: the
// file's length and the header facts. 3 when the file cannot be opened or
// its file header read, 4 when it is not a bitmap the preview takes, else 0.
int ReadHeaders(LPCSTR path, File& f, DWORD* fileSize, BYTE* head, size_t* headBytes, NVBmpHeader* h) {
    if (!path || !path[0])
        return NV_READDIB_NO_FILE;
    f.h = CreateFileA(path, GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (f.h == INVALID_HANDLE_VALUE)
        return NV_READDIB_NO_FILE;
    DWORD high = 0;
    const DWORD size = GetFileSize(f.h, &high);
    BYTE fileHeader[14];
    if (size == INVALID_FILE_SIZE || high || !ReadAll(f.h, fileHeader, sizeof fileHeader))
        return NV_READDIB_NO_FILE;
    if (!NVBmpIsFileHeader(fileHeader, sizeof fileHeader))
        return NV_READDIB_NOT_BITMAP;
    const DWORD rest = size - 14;
    const DWORD n = DWORD(std::min<size_t>(rest, kHeadBytes));
    if (!ReadAll(f.h, head, n) || !NVBmpReadInfoHeader(head, rest, kPreviewRules, h) ||
        h->tableOffset + h->tableBytes > n)
        return NV_READDIB_NOT_BITMAP;
    *fileSize = size;
    *headBytes = n;
    return NV_READDIB_OK;
}

// The colour-table entries a bitmap in memory uses (its used-colour count,
// or 2 to the bit count).
DWORD TableEntries(const BYTE* dib) {
    const WORD bits = U16(dib + 14);
    const DWORD used = U32(dib + 32);
    return used ? used : bits <= 8 ? (1u << bits) : 0;
}

}  // namespace

// ---- bitmap utilities -----------------------------------------------------------------------

DWORD GetDibInfoHeaderSize(const void* dib) { return U32((const BYTE*)dib); }

WORD GetDibWidth(const void* dib) { return U16((const BYTE*)dib + 4); }

DWORD GetDibHeight(const void* dib) {
    const BYTE* p = (const BYTE*)dib;
    if (GetDibInfoHeaderSize(dib) == 12)
        return U16(p + 6);
    const LONG h = LONG(U32(p + 8));
    return h < 0 ? DWORD(0) - DWORD(h) : DWORD(h);
}

DWORD DibNumColors(const void* dib) {
    const BYTE* p = (const BYTE*)dib;
    WORD bits;
    if (GetDibInfoHeaderSize(dib) == 12) {
        bits = U16(p + 10);
    } else {
        if (const DWORD used = U32(p + 32))
            return used;
        bits = U16(p + 14);
    }
    switch (bits) {
    case 1: return 2;
    case 4: return 16;
    case 8: return 256;
    default: return 0;
    }
}

DWORD PaletteSize(const void* dib) {
    const BYTE* p = (const BYTE*)dib;
    const WORD bits = U16(p + 14);
    if (GetDibInfoHeaderSize(dib) == 40 && (bits == 16 || bits == 32) && U32(p + 16) == BI_BITFIELDS)
        return 12;
    return DibNumColors(dib) * 4;
}

BYTE* GetDibBitsAddr(void* dib) { return (BYTE*)dib + GetDibInfoHeaderSize(dib) + PaletteSize(dib); }

HPALETTE CreateBIPalette(const void* dib) {
    return NVCreateDibPalette(dib);
}

void NVFreeStampDibs(UiData* ui) {
    Release(ui->pStampDibOrig);
    Release(ui->pStampDib);
    ui->dwStampDibSize = 0;
}

// ---- reading, scaling and recolouring -----------------------------------------------------------

int ReadDib(HWND hDlg, UiData* ui) {
    File f;
    DWORD fileSize = 0;
    std::vector<BYTE> head(kHeadBytes);
    size_t headBytes = 0;
    NVBmpHeader h{};
    const int rc = ReadHeaders(NVStampPreviewPath(ui), f, &fileSize, head.data(), &headBytes, &h);
    if (rc != NV_READDIB_OK)
        return rc;
    if (fileSize > NV_READDIB_MAX_FILE)
        return NV_READDIB_TOO_LARGE;
    // The pixel data: a compressed image says its size; rows that are not
    // compressed take what their width and height need.
    const DWORD rest = fileSize - 14;
    const uint64_t pixelsAt = h.tableOffset + h.tableBytes;
    uint64_t image = h.imageBytes;
    if (h.compression == BI_RLE8 || h.compression == BI_RLE4) {
        DWORD stored = 0;
        std::memcpy(&stored, head.data() + 20, 4);
        if (stored)
            image = stored;
    }
    if (image > rest - pixelsAt)
        return NV_READDIB_NOT_BITMAP;  // a short read
    // The bitmap in memory: a 40-byte header (a core header widened to it) or
    // the 108-byte one, the masks, the colour table in 4-byte entries, the bits.
    const DWORD header = h.headerSize == 12 ? 40 : h.headerSize;
    const uint64_t total = header + h.maskBytes + uint64_t(h.colors) * 4 + image;
    Release(ui->pStampDib);
    auto* dib = (BYTE*)GlobalAlloc(GPTR, SIZE_T(total));
    if (!dib)
        return NV_READDIB_NO_MEMORY;
    if (h.headerSize == 12) {
        Put32(dib, 40);
        Put32(dib + 4, DWORD(h.width));
        Put32(dib + 8, DWORD(h.height));
        std::memcpy(dib + 12, head.data() + 8, 4);  // planes, bit count
        Put32(dib + 32, h.colors);
        Put32(dib + 36, h.colors);
        for (DWORD c = 0; c < h.colors; ++c)
            std::memcpy(dib + 40 + 4 * c, head.data() + 12 + 3 * c, 3);
    } else {
        std::memcpy(dib, head.data(), size_t(pixelsAt));
        Put32(dib + 32, h.colors);
    }
    Put32(dib + 20, DWORD(image));
    // The pixel rows follow the colour table in the file.
    const uint64_t have = headBytes > pixelsAt ? std::min<uint64_t>(headBytes - pixelsAt, image) : 0;
    BYTE* bits = dib + (total - image);
    std::memcpy(bits, head.data() + pixelsAt, size_t(have));
    if (image > have && (SetFilePointer(f.h, LONG(14 + pixelsAt + have), nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER ||
                         !ReadAll(f.h, bits + have, DWORD(image - have)))) {
        GlobalFree(dib);
        return NV_READDIB_NOT_BITMAP;
    }
    ui->pStampDib = dib;
    ui->dwStampDibSize = DWORD(total);
    const DWORD size = CreateSmallDIB(hDlg, ui->bStampBuiltIn == 1 ? 1 : 8, ui);
    if (!size) {
        // Bits the display's scaling does not take (compressed rows, bit
        // fields): no preview.
        NVFreeStampDibs(ui);
        return NV_READDIB_NOT_BITMAP;
    }
    Release(ui->pStampDibOrig);
    ui->pStampDibOrig = ui->pStampDib;
    ui->pStampDib = GlobalAlloc(GPTR, size);
    if (!ui->pStampDib) {
        NVFreeStampDibs(ui);
        return NV_READDIB_NO_MEMORY;
    }
    ui->dwStampDibSize = size;
    return NV_READDIB_OK;
}

DWORD CreateSmallDIB(HWND hDlg, int bitCount, UiData* ui) {
    BYTE* full = (BYTE*)ui->pStampDib;
    if (!full || (bitCount != 1 && bitCount != 8))
        return 0;
    const DWORD w = GetDibWidth(full), h = GetDibHeight(full);
    // A bitmap without an extent has nothing to show.
    if (!w || !h)
        return 0;
    DWORD sw = w, sh = h;
    DWORD& longSide = w > h ? sw : sh;
    DWORD& shortSide = w > h ? sh : sw;
    if (longSide % 16) {
        while (longSide > 200) {
            sw /= 2;
            sh /= 2;
        }
    } else {
        shortSide = DWORD(uint64_t(shortSide) * 128 / longSide);
        longSide = 128;
    }
    sw = std::max<DWORD>(sw, 1);
    sh = std::max<DWORD>(sh, 1);
    HDC screen = GetDC(hDlg);
    HBITMAP bm = CreateCompatibleBitmap(screen, int(sw), int(sh));
    HDC mem = CreateCompatibleDC(screen);
    DWORD result = 0;
    if (bm && mem) {
        HGDIOBJ old = SelectObject(mem, bm);
        SetStretchBltMode(mem, COLORONCOLOR);
        HPALETTE pal = nullptr, oldPal = nullptr;
        if (DelvoDisplayHasPalette() && DelvoDisplayBitsPerPixel() <= 8 && (pal = CreateBIPalette(full))) {
            oldPal = SelectPalette(mem, pal, FALSE);
            RealizePalette(mem);
        }
        const BOOL drawn = StretchDIBits(mem, 0, 0, int(sw), int(sh), 0, 0, int(w), int(h), GetDibBitsAddr(full),
                                         (const BITMAPINFO*)full, DIB_RGB_COLORS, SRCCOPY) > 0;
        if (pal) {
            SelectPalette(mem, oldPal, FALSE);
            DeleteObject(pal);
        }
        SelectObject(mem, old);
        const DWORD colors = bitCount == 1 ? 2 : 256;
        const DWORD stride = (sw * DWORD(bitCount) + 31) / 32 * 4;
        const DWORD size = 40 + colors * 4 + stride * sh;
        BYTE* copy = drawn ? (BYTE*)GlobalAlloc(GPTR, size) : nullptr;
        if (copy) {
            auto* bi = (BITMAPINFO*)copy;
            bi->bmiHeader.biSize = 40;
            bi->bmiHeader.biBitCount = WORD(bitCount);
            bi->bmiHeader.biHeight = LONG(sh);
            if (GetDIBits(screen, bm, 0, sh, copy + 40 + colors * 4, bi, DIB_RGB_COLORS) == int(sh)) {
                Put32(copy + 32, colors);
                GlobalFree(full);
                ui->pStampDib = copy;
                result = size;
            } else {
                GlobalFree(copy);
            }
        }
    }
    if (mem)
        DeleteDC(mem);
    if (bm)
        DeleteObject(bm);
    if (screen)
        ReleaseDC(hDlg, screen);
    return result;
}

BOOL DensityControl(HWND, UiData* ui) {
    if (!ui->pStampDibOrig || !ui->pStampDib)
        return FALSE;
    std::memcpy(ui->pStampDib, ui->pStampDibOrig, ui->dwStampDibSize);
    BYTE* dib = (BYTE*)ui->pStampDib;
    const NVStampMark* m = NVStampOf(ui);
    BYTE* table = dib + GetDibInfoHeaderSize(dib);
    const WORD bits = U16(dib + 14);
    if (bits == 1) {
        // The lighter entry becomes the paper, the other the watermark's colour.
        const int sum0 = table[0] + table[1] + table[2], sum1 = table[4] + table[5] + table[6];
        const int white = sum0 > sum1 ? 0 : 1;
        Put32(table + 4 * white, 0xFFFFFF);
        Put32(table + 4 * (1 - white), ChangeRGB(m->Color));
    }
    int d;
    if (m->Kind == 1) {
        d = m->Density;
    } else {
        const int cls = NVStampClass(ui, m->Id);
        d = cls == 1 ? m->Density : cls == 0 ? 100 : 0;
    }
    if (DelvoDisplayBitsPerPixel() <= 4)
        d = 100;
    if (d != 100) {
        NVLightenColorTable(table, std::min<DWORD>(TableEntries(dib), 256), d);
    }
    return TRUE;
}

BOOL InitializeShowStampMark(HWND hDlg, UiData* ui) {
    NVFreeStampDibs(ui);
    ui->sMarkRatio = 0;
    ui->bStampBuiltIn = NVStampClass(ui, NVStampOf(ui)->Id) == 1 ? 1 : 0;
    ReadDib(hDlg, ui);
    DensityControl(hDlg, ui);
    return TRUE;
}

void CalcMarkRatio(UiData* ui, const NVStampMark*) {
    File f;
    DWORD fileSize = 0;
    std::vector<BYTE> head(kHeadBytes);
    size_t headBytes = 0;
    NVBmpHeader h{};
    if (ReadHeaders(NVStampPreviewPath(ui), f, &fileSize, head.data(), &headBytes, &h) != NV_READDIB_OK)
        return;
    const uint64_t absHeight = h.height < 0 ? uint64_t(-int64_t(h.height)) : uint64_t(h.height);
    // The checks refuse a width or height of 0 or below; the ratio is kept
    // within the 16 bits it is stored in.
    const uint64_t ratio = uint64_t(h.width) * 100 / absHeight;
    ui->sMarkRatio = SHORT(std::min<uint64_t>(ratio, 0x7FFF));
}
