// Job control's documents and sheets: the context JCStartDoc makes, the
// pages JCSendPage gathers into sheets of one, two or four pages or cuts
// into poster tiles, the page modules of the four rows and the placement of
// each page on its sheet.
#include <cstdio>
#include <cstring>
#include <new>

#include "delvo/handles.h"
#include "jc_internal.h"
#include "mono/despool/spl_modkeys.h"
#include "win/user.h"

namespace jobctl {

namespace {

// Writes through memcpy, so the settings bytes need no alignment at the given offset.
void Put16(uint8_t* s, size_t at, uint16_t v) { std::memcpy(s + at, &v, 2); }
void Put32(uint8_t* s, size_t at, uint32_t v) { std::memcpy(s + at, &v, 4); }

// Room for the four pending pages of a sheet, each with its heap word.
constexpr size_t kPendingBlock = (sizeof(PendingPage) + 8 + 15) & ~size_t(15);

// Takes the data file path from the settings bytes starting at offset 56. It copies at most
// MAX_PATH - 1 bytes and always terminates the result, so an unterminated path in the settings
// still gives a valid string.
const char* DataFile(Doc* d, char* out260) {
    std::memcpy(out260, d->c.settings + 56, MAX_PATH - 1);
    out260[MAX_PATH - 1] = 0;
    return out260;
}

// Bit 0x08 of the layout word at 658 turns on several pages per sheet. PagesPerSheet gives 4 only
// for code 3 at 682, and 2 for any other code.
bool NupOn(const uint8_t* s) { return (S16(s, 658) & 0x08) != 0; }
uint32_t PagesPerSheet(const uint8_t* s) { return S16(s, 682) == 3 ? 4 : 2; }

// The glyph table goes first. Its glyph sets live in heapGlyphs and are freed one by one through
// HeapGive, which would fail once that heap is destroyed.
void FreeDoc(Doc* d) {
    DestroyGlyphTable(d);
    if (d->heapPending) HeapDestroy(d->heapPending);
    if (d->heapRecords) HeapDestroy(d->heapRecords);
    if (d->heapGlyphs) HeapDestroy(d->heapGlyphs);
    spl::SplFreeModule(d->resource);
    delvo::ReleaseAddressDword(d);
    d->~Doc();
    GlobalFree(d);
}

}  // namespace

// Asks for 8 extra bytes and stores the owning heap handle in front of the block, so HeapGive
// needs only the pointer. A null heap counts as a failed allocation and reports the memory error.
void* HeapTake(Doc* d, HANDLE heap, size_t bytes) {
    uint8_t* p = heap ? static_cast<uint8_t*>(HeapAlloc(heap, HEAP_ZERO_MEMORY, bytes + 8)) : nullptr;
    if (!p) {
        ShowError(d, spl::kErrMemory);
        return nullptr;
    }
    std::memcpy(p, &heap, sizeof heap);
    return p + 8;
}

// Accepts only pointers returned by HeapTake, because it reads the heap handle from the 8 bytes
// before the block.
void HeapGive(void* block) {
    if (!block) return;
    uint8_t* p = static_cast<uint8_t*>(block) - 8;
    HANDLE heap;
    std::memcpy(&heap, p, sizeof heap);
    HeapFree(heap, 0, p);
}

// Only the first error of a document is reported. kErrShown stays set, so every later call returns
// at once.
void ShowError(Doc* d, int code) {
    if (d->c.error & kErrShown) return;
    d->c.error |= kErrShown;
    char dataFile[MAX_PATH];
    spl::ReportError(DataFile(d, dataFile), code, spl::kSenderJobControl);
}

// Reports at most one code, in priority order: record, then mapping, then page module, then
// module. For example, kErrMapping | kErrPageModule reports the memory error.
void ReportSheetErrors(Doc* d) {
    const uint32_t e = d->c.error;
    if (e == 0 || (e & kErrShown)) return;
    ShowError(d, (e & kErrRecord) ? spl::kErrModule : (e & kErrMapping) ? spl::kErrMemory
                                                   : (e & kErrPageModule) ? spl::kErrPageModule : spl::kErrModule);
}

// Stays null while row is -1, as JCStartDoc leaves it, until LoadPageModule picks a row.
uint32_t* CurrentState(Doc* d) { return d->c.row >= 0 && d->c.row < 4 ? d->states[d->c.row] : nullptr; }

// The state words of the current row hold entry points as dwords, and each is turned back into an
// address here.
void* Entry(Doc* d, int slot) {
    uint32_t* s = CurrentState(d);
    return s ? delvo::DwordToAddress(s[slot]) : nullptr;
}

// Builds the page with placement new on a zeroed block from the pending heap. The path is
// truncated to fit the buffer, and a null path copies nothing.
PendingPage* MakePending(Doc* d, LPCSTR path, bool deleteFlag) {
    void* block = HeapTake(d, d->heapPending, sizeof(PendingPage));
    if (!block) return nullptr;
    PendingPage* p = new (block) PendingPage;
    p->doc = d;
    if (path) std::snprintf(p->path, sizeof p->path, "%s", path);
    if (deleteFlag) p->pageFlags |= kPageDelete;
    return p;
}

// The page's record objects and list go first. The view is unmapped before the mapping and file
// handles are closed, and the block goes back to its heap last.
void DestroyPending(Doc* d, PendingPage* p) {
    if (!p) return;
    for (uint32_t i = 0; i < p->listCount; ++i) DestroyRecordObject(p->list[i]);
    if (p->list) GlobalFree(p->list);
    DestroyConverter(p->converter);
    if (p->view) UnmapViewOfFile(p->view);
    if (p->mapping) CloseHandle(p->mapping);
    if (p->file != INVALID_HANDLE_VALUE) CloseHandle(p->file);
    p->~PendingPage();
    HeapGive(p);
    (void)d;
}

namespace {

// Keeps the pointer array and the dword copies in the context in step. Page modules see only the
// dword form.
void SetSlot(Doc* d, uint32_t i, PendingPage* p) {
    d->pending[i] = p;
    d->c.pending[i] = p ? delvo::AddressToDword(p) : 0;
}

// Releases the dword handle before the page is destroyed. An empty slot is just cleared.
void DropPending(Doc* d, uint32_t i) {
    if (d->pending[i]) {
        delvo::ReleaseAddressDword(d->pending[i]);
        DestroyPending(d, d->pending[i]);
    }
    d->pending[i] = nullptr;
    d->c.pending[i] = 0;
}

// The first matching test wins. Kind 3 at 646 gives 4, word 44 = 1 gives 1, stamp with 802 = 1
// gives 3, bit 1 of byte 700 with 780 = 1 gives 2, and anything else gives 3.
uint32_t PathCode(Doc* d) {
    const uint8_t* s = d->c.settings;
    if (S16(s, 646) == 3) return 4;
    if (S16(s, 44) == 1) return 1;
    if ((d->c.flags & kFlagStamp) && S16(s, 802) == 1) return 3;
    if ((s[700] & 0x02) && S16(s, 780) == 1) return 2;
    return 3;
}

// Path 1 maps to row 2, paths 2 and 4 to row 1, and every other path to row 0. Row 3 is never
// chosen here.
int RowOf(uint32_t pathCode) { return pathCode == 1 ? 2 : (pathCode == 2 || pathCode == 4) ? 1 : 0; }

const int kRowKinds[4] = {spl::kModPrnPage, spl::kModDrvPage, spl::kModPrnMono, spl::kModDrvMono};

// The row becomes current even when loading fails. A row whose state already exists returns 1 at
// once, so each module is started only once per document.
DWORD LoadPageModule(Doc* d, int row) {
    d->c.row = row;
    if (d->states[row]) return 1;
    if (!d->modules[row]) {
        char dataFile[MAX_PATH];
        d->modules[row] = spl::SplLoadModule(kRowKinds[row], DataFile(d, dataFile));
        d->c.module[row] = d->modules[row] ? delvo::AddressToDword(d->modules[row]) : 0;
        if (!d->modules[row]) return 0;
    }
    auto start = reinterpret_cast<PFN_DsplDoc>(reinterpret_cast<void*>(GetProcAddress(d->modules[row], MAKEINTRESOURCEA(1))));
    if (!start) return 0;
    // Entry 1 must both succeed and put its state dword into c.state[row]. Otherwise the module is
    // unloaded and its slots cleared, so a later sheet tries again.
    if (!start(&d->c) || !d->c.state[row]) {
        d->c.state[row] = 0;
        FreeLibrary(d->modules[row]);
        delvo::ReleaseAddressDword(d->modules[row]);
        d->modules[row] = nullptr;
        d->c.module[row] = 0;
        return 0;
    }
    d->states[row] = static_cast<uint32_t*>(delvo::DwordToAddress(d->c.state[row]));
    if (!d->states[row]) return 0;
    d->caches[row] = MakeGlyphCache(d, row);
    d->states[row][kWordGlyphCache] = d->caches[row] ? delvo::AddressToDword(d->caches[row]) : 0;
    // The cell size is what SetUpGlyph compares each glyph against before it lets the glyph into
    // the cache.
    d->c.cellWidth = d->states[row][kWordCellWidth];
    d->c.cellHeight = d->states[row][kWordCellHeight];
    return 1;
}

int32_t Abs(int32_t v) { return v < 0 ? -v : v; }

// Where page i of the sheet lies on it, in dots.
void Layout(Doc* d, uint32_t i, PendingPage* p) {
    const uint8_t* s = d->c.settings;
    const int32_t pageW = int32_t(S32(s, 4)), pageL = int32_t(S32(s, 8));
    const int32_t sheetW = int32_t(S32(s, 12)), sheetL = int32_t(S32(s, 16));
    const int32_t resX = int16_t(S16(s, 652)), resY = int16_t(S16(s, 654));
    const uint16_t layout = S16(s, 658);
    const uint16_t kind = S16(s, 646);
    const bool nup = (layout & 0x08) != 0;
    const uint16_t code = S16(s, 682);
    const bool four = code == 3;
    p->pageRect = {0, 0, pageW, pageL};
    p->frameRect = p->pageRect;
    // Halves by an unsigned shift: a sheet width of 4960 gives 2480.
    const int32_t halfW = int32_t(uint32_t(sheetW) >> 1), halfL = int32_t(uint32_t(sheetL) >> 1);
    // Resolutions 300, 600 and 1200 give 20, 40 and 80 dots; any other resolution gives 40.
    const int32_t shift = resX == 300 ? 20 : resX == 600 ? 40 : resX == 1200 ? 80 : 40;
    const bool paper527 = S16(s, 680) == 527;
    const uint16_t orientation = S16(s, 36);
    int32_t ox = 0, oy = 0;
    // Setting kPageOrigin makes ProcessSheet skip Layout for this page from then on. Poster tiles
    // reuse one pending page, so it is laid out only once.
    auto store = [&] {
        p->originX = ox;
        p->originY = oy;
        p->pageFlags |= kPageOrigin;
    };
    // Centres along one axis only, the one with the larger size difference. Sheet 4960 x 7016 with
    // page 4800 x 6800 gives a = 160 and b = 216, so oy = 108.
    auto centreSingle = [&] {
        if ((layout & 0x01) && (layout & 0x1000)) {
            const int32_t a = Abs(sheetW - pageW), b = Abs(sheetL - pageL);
            if (a > b) ox = a / 2; else oy = b / 2;
        } else {
            ox = oy = 0;
        }
    };
    if (nup) {
        if (code == 1 || code == 2) {
            const uint16_t order = S16(s, 684);
            // Order 5 puts page 0 in the right half (ox = halfW) and page 1 at 0. Order 6 stacks
            // the pages vertically, and any other order runs left to right.
            if (order == 5) ox = (1 - int32_t(i)) * halfW;
            else if (order == 6) oy = int32_t(i) * halfL;
            else ox = int32_t(i) * halfW;
        } else if (four) {
            // For each order 0..3, gives the column and row of pages 0..3. Order 2 puts page 1 at
            // (0, 1), the lower left quarter.
            static const int kCells[4][4][2] = {{{0, 0}, {1, 0}, {0, 1}, {1, 1}},
                                                {{1, 0}, {0, 0}, {1, 1}, {0, 1}},
                                                {{0, 0}, {0, 1}, {1, 0}, {1, 1}},
                                                {{1, 0}, {1, 1}, {0, 0}, {0, 1}}};
            const uint16_t order = S16(s, 684);
            // Any order outside 1..3 uses table 0.
            const int (*cells)[2] = kCells[order >= 1 && order <= 3 ? order : 0];
            ox = cells[i & 3][0] * halfW;
            oy = cells[i & 3][1] * halfL;
        }
        if (paper527 && orientation == 1) ox -= shift;
    } else if (kind != 3) {
        centreSingle();
        if (paper527 && orientation == 1) ox -= shift;
        store();
        return;
    }
    // Margins of the sheet.
    int32_t e, f;
    if (kind == 3) {
        // Fixed margins of 42/360 of the resolution: at 600 this gives 70 dots.
        e = 42 * resX / 360;
        f = 42 * resY / 360;
    } else {
        // The model record (type 514, keyed by word 0) gives the margins in its own units. Left 42
        // with unit 360 at resolution 600 gives e = 70.
        void* model = spl::NVLoadResource(d->resource, S16(s, 0), 514);
        int32_t mx = 0, my = 0, left = 0, top = 0;
        if (model) {
            const uint8_t* m = static_cast<const uint8_t*>(model);
            mx = S16(m, 44);
            my = S16(m, 46);
            left = S16(m, 48);
            top = S16(m, 50);
            spl::SplFreeMem(model);
        }
        if (paper527 && orientation != 1) top -= shift;
        // Without the model's record its defaults hold: no margins. Pages are
        // still laid out side by side.
        e = mx ? resX * left / mx : 0;
        f = my ? top * resY / my : 0;
    }
    // k is the number of pages per sheet and pct the page's scale against the sheet. For two-up,
    // JCStartDoc has already swapped the words at 12 and 16, so sheetL holds the sheet's other
    // side.
    int32_t k = 1, pct = 100;
    if (nup) {
        k = four ? 4 : 2;
        // A sheet size of zero or less would divide by zero. It is flagged as a record error and
        // the origin so far is kept.
        if (sheetW <= 0 || sheetL <= 0) {
            d->c.error |= kErrRecord;
            store();
            return;
        }
        if (kind != 3)
            pct = four ? pageW * 100 / sheetW : pageW * 100 / sheetL;
        else
            pct = four ? (halfW * 100 - e * 100) / sheetW : (halfW * 100 - e * 100) / sheetL;
    }
    int32_t mx = 0, my = 0;
    // Scales the margins by pct and truncates them to 16 bits. Two-up swaps the axes (f to x, e to
    // y) because its sheet is turned. Example: e = 70 with pct 48 gives 33.
    if (k == 4) {
        mx = int16_t(e * pct / 100);
        my = int16_t(f * pct / 100);
    } else if (k == 2) {
        mx = int16_t(f * pct / 100);
        my = int16_t(e * pct / 100);
    }
    ox += mx;
    oy += my;
    p->sheetOffX = mx;
    p->sheetOffY = my;
    store();
    // With bit 0x01 each cell is a half or quarter sheet less the margin on both sides. Bit 0x02
    // then makes the frame the cell and clips the page to it.
    if (nup && (layout & 0x01)) {
        int32_t cw, ch;
        if (four) {
            cw = halfW - 2 * mx;
            ch = halfL - 2 * my;
        } else if (sheetL > sheetW) {
            cw = sheetW - 2 * mx;
            ch = halfL - 2 * my;
        } else {
            cw = halfW - 2 * mx;
            ch = sheetL - 2 * my;
        }
        if (layout & 0x02) {
            p->frameRect = {0, 0, cw, ch};
            p->pageRect = {0, 0, cw < pageW ? cw : pageW, ch < pageL ? ch : pageL};
        }
    }
    // Centres the page in the area it prints into. A poster area is g sheets on each side, with
    // word 1124 = -1, -2 or -3 giving g = 2, 3 or 4.
    if ((layout & 0x01) && (layout & 0x1000)) {
        int32_t W, H;
        if (nup && !four && (code == 1 || code == 2)) {
            if (sheetW > sheetL) {
                W = halfW - 2 * mx;
                H = sheetL - 2 * my;
            } else {
                W = sheetW - 2 * mx;
                H = halfL - 2 * my;
            }
        } else if (nup) {
            W = halfW - 2 * mx;
            H = halfL - 2 * my;
        } else if (d->c.flags & kFlagPoster) {
            const int16_t t = int16_t(S16(s, 1124));
            const int32_t g = t == -1 ? 2 : t == -2 ? 3 : t == -3 ? 4 : 1;
            W = sheetW * g;
            H = sheetL * g;
        } else {
            W = sheetW - 2 * mx;
            H = sheetL - 2 * my;
        }
        const int32_t a = Abs(W - p->pageRect.right), b = Abs(H - p->pageRect.bottom);
        if (a > b) ox += a / 2; else oy += b / 2;
        store();
    } else if (kind == 3 && nup && code == 1) {
        const int32_t R = p->frameRect.right, B = p->frameRect.bottom;
        int32_t a, b;
        if (sheetW >= sheetL) {
            a = Abs(sheetW / 2 - 2 * mx - R) / 2;
            b = Abs(sheetL - 2 * my - B) / 2;
        } else {
            a = Abs(sheetW - 2 * mx - R) / 2;
            b = Abs(sheetL / 2 - 2 * my - B) / 2;
        }
        if (a > b) ox += a; else oy += b;
        store();
    }
}

}  // namespace

// Prints the pages in slots 0..n-1 as one sheet, or as one poster tile. Poster offsets step by the
// sheet size less the overlap. With 9 tiles (g = 3), tile 5 is column 2, row 1, and resolution 360
// with both overlap bits gives 100 + 6 = 106 dots.
DWORD ProcessSheet(Doc* d, uint32_t n, uint32_t tile) {
    const uint8_t* s = d->c.settings;
    const uint32_t code = PathCode(d);
    int32_t tx = 0, ty = 0;
    if (d->c.flags & kFlagPoster) {
        const uint32_t g = d->c.tiles == 16 ? 4 : d->c.tiles == 9 ? 3 : 2;
        const int32_t res = int16_t(S16(s, 652));
        const uint16_t ov = S16(s, 1132);
        const int32_t overlap = ((ov & 0x02) ? res * 100 / 360 : 0) + ((ov & 0x01) ? res * 6 / 360 : 0);
        tx = int32_t(tile % g) * (int32_t(S32(s, 12)) - overlap);
        ty = int32_t(tile / g) * (int32_t(S32(s, 16)) - overlap);
    }
    for (uint32_t i = 0; i < n; ++i) {
        PendingPage* p = d->pending[i];
        if (!p) continue;
        p->tileX = tx;
        p->tileY = ty;
        p->tile = tile;
        p->pathCode = code;
        d->c.slot = i;
        // Layout runs only once per page, because store marks the origin as set.
        if (!(p->pageFlags & kPageOrigin)) Layout(d, i, p);
    }
    auto dropAll = [&] {
        for (uint32_t i = 0; i < n; ++i) DropPending(d, i);
    };
    // A sheet whose present pages are all blank is dropped unprinted and still counts as success.
    if (d->c.flags & kFlagSkipBlank) {
        bool blank = true;
        for (uint32_t i = 0; i < n && blank; ++i)
            if (d->pending[i] && !PageIsBlank(d->pending[i])) blank = false;
        if (blank) {
            dropAll();
            return 1;
        }
    }
    const bool poster = (d->c.flags & kFlagPoster) != 0;
    // On failure a poster keeps its page in slot 0, and JCSendPage drops it after its tile loop.
    if (!LoadPageModule(d, RowOf(code))) {
        d->c.error |= kErrPageModule;
        ShowError(d, spl::kErrPageModule);
        // The sheet's pages are never printed: their slots are cleared.
        if (!poster) dropAll();
        return 0;
    }
    // StartPage fills 8 bytes. Bytes 4..7 go to every NextBand call.
    uint8_t area[8] = {};
    auto startPage = reinterpret_cast<PFN_DsplStartPage>(Entry(d, kSlotStartPage));
    if (!startPage || !startPage(&d->c, area)) {
        d->c.error |= kErrPageModule;
        ShowError(d, spl::kErrPageModule);
        if (!poster) dropAll();
        return 0;
    }
    DWORD result = 1;
    const bool banding = (d->c.flags & kFlagBanding) != 0;
    DWORD areaWord;
    std::memcpy(&areaWord, area + 4, 4);
    // Without banding there is a single pass, marked as last. NextBand returns 0 for failure, 2
    // for the last band and any other value for more bands. Every page is replayed once per band,
    // after its origin is set.
    for (;;) {
        bool last = true;
        int32_t band[4] = {};
        if (banding) {
            auto next = reinterpret_cast<PFN_DsplNextBand>(Entry(d, kSlotNextBand));
            const DWORD r = next ? next(&d->c, band, areaWord) : 0;
            if (r == 0) {
                if (!poster) dropAll();
                return 0;
            }
            last = r == 2;
        }
        // kFlagLastBand tells UseGlyph that the pass in progress is the final one.
        if (last) d->c.flags |= kFlagLastBand; else d->c.flags &= ~uint32_t(kFlagLastBand);
        for (uint32_t i = 0; i < n; ++i) {
            PendingPage* p = d->pending[i];
            d->c.slot = i;
            if (!p) continue;
            if (banding) p->band = {band[0], band[1], band[2], band[3]};
            auto setOrigin = reinterpret_cast<PFN_DsplSetOrigin>(Entry(d, kSlotSetOrigin));
            // A failed origin or replay makes the result 0, but the remaining pages and bands
            // still run.
            if (!setOrigin || !setOrigin(&d->c, p->originX, p->originY)) result = 0;
            if (!ReplayPage(p)) result = 0;
        }
        if (last) break;
    }
    d->c.flags &= ~uint32_t(kFlagLastBand);
    // Non-poster pages are dropped before EndPage runs. A poster page is reused by the next tile.
    if (!poster) dropAll();
    auto endPage = reinterpret_cast<PFN_DsplDoc>(Entry(d, kSlotEndPage));
    if (!endPage || !endPage(&d->c)) {
        d->c.error |= kErrPageModule;
        result = 0;
    }
    ReportSheetErrors(d);
    return result;
}

// Copies 640 bytes plus the length word at 640, clipped to the settings buffer. It returns the
// embedded context, and DocOf later maps that back to the Doc.
void* JCStartDoc(const void* settings, void* band, void* output, DWORD) {
    if (!settings) return nullptr;
    void* block = GlobalAlloc(GPTR, sizeof(Doc));
    if (!block) {
        MessageBoxA(nullptr, "Memory error!", "Norva", MB_OK);
        return nullptr;
    }
    Doc* d = new (block) Doc;
    std::memset(&d->c, 0, sizeof d->c);
    const uint8_t* in = static_cast<const uint8_t*>(settings);
    size_t bytes = 640 + S16(in, 640);
    if (bytes > sizeof d->c.settings) bytes = sizeof d->c.settings;
    std::memcpy(d->c.settings, in, bytes);
    uint8_t* s = d->c.settings;
    // The pending heap holds exactly four page blocks, one per slot of a four-up sheet.
    const size_t pendingMax = 4 * kPendingBlock;
    d->heapPending = HeapCreate(1, pendingMax, pendingMax);
    if (!d->heapPending) {
        ShowError(d, spl::kErrMemory);
        FreeDoc(d);
        return nullptr;
    }
    // The glyph heap can grow to 24 MiB. The record heap below starts at 1 MiB and can grow to 64
    // MiB.
    d->heapGlyphs = HeapCreate(1, 4080, 25165824);
    if (!d->heapGlyphs) {
        ShowError(d, spl::kErrMemory);
        FreeDoc(d);
        return nullptr;
    }
    d->band = band;
    d->c.band = band ? delvo::AddressToDword(band) : 0;
    if (band) d->c.flags |= kFlagBanding;
    char dataFile[MAX_PATH];
    d->resource = spl::NVLoadResourceModule(DataFile(d, dataFile));
    if (!d->resource) {
        ShowError(d, spl::kErrModule);
        FreeDoc(d);
        return nullptr;
    }
    d->c.resource = delvo::AddressToDword(d->resource);
    d->c.output = output ? delvo::AddressToDword(output) : 0;
    MakeGlyphTable(d);
    const uint16_t layout = S16(s, 658);
    // Two-up turns the sheet: width and length swap and orientation flips between 1 and 2. With
    // 702 = 2 the order becomes 4 for two-up, or 0 for four-up.
    if (layout & 0x08) {
        if (layout & 0x80) d->c.flags |= kFlagFrames;
        if (S16(s, 682) != 3) {
            const uint32_t w = S32(s, 12), l = S32(s, 16);
            Put32(s, 12, l);
            Put32(s, 16, w);
            Put16(s, 36, S16(s, 36) == 1 ? 2 : 1);
            if (S16(s, 702) == 2) Put16(s, 684, 4);
        } else if (S16(s, 702) == 2) {
            Put16(s, 684, 0);
        }
    }
    // Flips orientation again. Orientation 1 on a two-up sheet with bit 0x40 becomes 2, then back
    // to 1.
    if (layout & 0x40) Put16(s, 36, S16(s, 36) == 1 ? 2 : 1);
    d->c.tiles = 1;
    if (S32(s, 1120) & 0x01) {
        d->c.flags |= kFlagPoster;
        const int16_t t = int16_t(S16(s, 1124));
        // -1, -2 and -3 give 4, 9 and 16 tiles. Any other value gives a poster of a single tile.
        d->c.tiles = t == -1 ? 4 : t == -2 ? 9 : t == -3 ? 16 : 1;
    }
    if (s[1132] & 0x01) d->c.flags |= kFlagTileEdges;
    if (S32(s, 1120) & 0x08) d->c.flags |= kFlagSheetEdges;
    if (S16(s, 702) == 1) d->c.flags |= kFlagOverlay;
    if (layout & 0x100) {
        d->c.flags |= kFlagStamp;
        if (s[804] & 0x01) d->c.flags |= kFlagStampUnder;
    }
    d->heapRecords = HeapCreate(1, 1048576, 67108864);
    if (!d->heapRecords) {
        ShowError(d, spl::kErrMemory);
        FreeDoc(d);
        return nullptr;
    }
    if (S16(s, 776) == 2) d->c.flags |= kFlagConvert;
    if (s[701] & 0x01) {
        void* model = spl::NVLoadResource(d->resource, S16(s, 0), 514);
        if (model) {
            if (S16(static_cast<const uint8_t*>(model), 78) & 0x200) d->c.flags |= kFlagSkipBlank;
            spl::SplFreeMem(model);
        }
    }
    // With row -1, Entry and CurrentState give null until a page module is loaded.
    d->c.row = -1;
    return &d->c;
}

namespace {

// Prints a partly filled n-up sheet. Five pages at four per sheet give last = 0, so one page is
// printed. Eight pages give last = 3, and that sheet was already printed when its fourth page
// arrived.
DWORD EndDocument(void* ctx, bool abort) {
    if (!ctx) return 1;
    Doc* d = DocOf(ctx);
    DWORD result = 1;
    if (NupOn(d->c.settings) && d->c.pageCount) {
        const uint32_t per = PagesPerSheet(d->c.settings);
        const uint32_t last = (d->c.pageCount - 1) % per;
        if (last != per - 1) {
            d->c.slot = last;
            result = ProcessSheet(d, last + 1, 0);
        }
    }
    for (int row = 0; row < 4; ++row) {
        if (d->states[row]) {
            // The cache's dword in the state is cleared before the cache goes. The module's end or
            // abort entry then runs with that state, and the module is released.
            d->states[row][kWordGlyphCache] = 0;
            DestroyGlyphCache(d->caches[row]);
            d->caches[row] = nullptr;
            auto end = reinterpret_cast<PFN_DsplDoc>(
                delvo::DwordToAddress(d->states[row][abort ? kSlotAbortDoc : kSlotEndDoc]));
            if (end) end(&d->c);
            d->states[row] = nullptr;
            d->c.state[row] = 0;
        }
        if (d->modules[row]) {
            delvo::ReleaseAddressDword(d->modules[row]);
            FreeLibrary(d->modules[row]);
            d->modules[row] = nullptr;
            d->c.module[row] = 0;
        }
    }
    // The returned result reflects only the final partial sheet. Shutdown failures don't change
    // it.
    for (uint32_t i = 0; i < 4; ++i) DropPending(d, i);
    if (d->c.band) delvo::ReleaseAddressDword(d->band);
    FreeDoc(d);
    return result;
}

}  // namespace

DWORD JCEndDoc(void* ctx) { return EndDocument(ctx, false); }
DWORD JCAbortDoc(void* ctx) { return EndDocument(ctx, true); }

// Every page counts. Under n-up the page fills slot (count - 1) % per, and the sheet prints only
// when its last slot is filled. On two-up, page 3 goes to slot 0 and returns 1.
DWORD JCSendPage(void* ctx, LPCSTR page, DWORD deleteFlag, DWORD mask) {
    if (!ctx) return 1;
    Doc* d = DocOf(ctx);
    ++d->c.pageCount;
    d->c.slot = 0;
    const uint8_t* s = d->c.settings;
    if (NupOn(s)) {
        const uint32_t per = PagesPerSheet(s);
        const uint32_t slot = (d->c.pageCount - 1) % per;
        DropPending(d, slot);
        PendingPage* p = MakePending(d, page, deleteFlag != 0);
        SetSlot(d, slot, p);
        d->c.slot = slot;
        if (slot != per - 1) return 1;
        return ProcessSheet(d, per, 0);
    }
    if (d->c.flags & kFlagPoster) {
        const uint32_t n = d->c.tiles;
        const bool backwards = (S16(s, 658) & 0x800) != 0;
        DWORD result = 1;
        // Bit i of mask selects tile i, and tiles run from n - 1 down to 0 when bit 0x800 is set.
        // One pending page serves every selected tile, and the delete flag is added only when the
        // tile lastTile is reached.
        for (uint32_t k = 0; k < n; ++k) {
            const uint32_t i = backwards ? n - 1 - k : k;
            if (!(mask & (1u << i))) continue;
            const uint32_t lastTile = backwards ? 0 : n - 1;
            if (!d->pending[0]) SetSlot(d, 0, MakePending(d, page, false));
            if (!d->pending[0]) return 0;
            if (deleteFlag && i == lastTile) d->pending[0]->pageFlags |= kPageDelete;
            result = ProcessSheet(d, 1, i);
            // Stops at the first failed tile, and the page is dropped either way. A mask that
            // selects no tile makes no page and returns 1.
            if (!result) break;
        }
        DropPending(d, 0);
        return result;
    }
    // The previous single page is dropped before the new one takes slot 0.
    DropPending(d, 0);
    SetSlot(d, 0, MakePending(d, page, deleteFlag != 0));
    if (!d->pending[0]) return 0;
    return ProcessSheet(d, 1, 0);
}

// Accepts any request and does nothing.
DWORD JCService(DWORD, DWORD, DWORD, DWORD) { return 1; }

}  // namespace jobctl
