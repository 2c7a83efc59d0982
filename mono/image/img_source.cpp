// The source stage: assembles each row the chain pulls from the registered
// source bands (white where none covers it), in red, green, blue order, with
// its difference form.
#include <cstring>

#include "img_internal.h"

namespace img {

namespace {

// Pool entry for one registered band, kept already clipped to the image so that Load never reads
// outside it or writes outside the row. inUse is set by Add and cleared by Release. outside,
// finished and supplied are reset for each rectangle by BeginRect and only matter between one
// BeginRect and the next.
struct Band {
    // Once a band has supplied a row and a later row falls outside it, finished is set and Load
    // skips the band. Rows only move forward within a rectangle, so the band cannot be needed
    // again until the next BeginRect.
    int32_t inUse, outside, finished, supplied;
    int32_t x0, y0, w, h;   // clipped to the image
    uint32_t stride;
    const uint8_t* first;   // first stored row of the clipped band, first clipped column
    // Computed by BeginRect: skip is the number of clipped columns to the left of the rectangle,
    // and count is the number of band columns inside it.
    int32_t skip, count;    // per rectangle
    Band* nextSelected;
    Band* prev;
    Band* next;             // pool list
};

// Bands are allocated 256 at a time. Blocks are chained through next so that FreeBuffers can
// return every block.
struct PoolBlock {
    Block self;
    PoolBlock* next;
    Band bands[256];
};

class SourceStage final : public Stage {
public:
    int32_t bytesPerPixel = 3;
    bool bottomUp = false;
    int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0, y = 0;
    int32_t bandCount = 0;
    PoolBlock* blocks = nullptr;
    Band* head = nullptr;
    Band* tail = nullptr;
    // The pool list keeps the in-use bands ahead of nextFree and the free bands from nextFree to
    // the tail. Loops that walk from head stop at nextFree, and Add takes nextFree and then moves
    // it one step on.
    Band* nextFree = nullptr;
    Band* selected = nullptr;
    RowRing ring;
    int32_t current = 0;

    bool Init(int32_t rows) override {
        W = (int32_t)t->src.d.width;
        H = (int32_t)t->src.d.height;
        bytesPerPixel = t->src.bytes;
        bottomUp = (t->src.d.format & IMG_BOTTOM_UP) != 0;
        // Each ring row holds W + 30 pixels: 3 bytes per pixel for the byte form and 3 int32 (12
        // bytes) per pixel for the difference form.
        const uint64_t px = (uint64_t)W + 30;
        return ring.Alloc(rows, 3 * px, 12 * px);
    }

    bool FreeBuffers() override {
        bool ok = ring.Free();
        while (blocks) {
            PoolBlock* next = blocks->next;
            ok &= FreeRecord(blocks);
            blocks = next;
        }
        return ok;
    }

    // The ternaries choose the neighbour's link, or head/tail when the band is at an end, so a
    // single assignment handles every position in the list.
    void Unlink(Band* b) {
        (b->prev ? b->prev->next : head) = b->next;
        (b->next ? b->next->prev : tail) = b->prev;
        b->prev = b->next = nullptr;
    }
    void Append(Band* b) {
        b->prev = tail;
        b->next = nullptr;
        (tail ? tail->next : head) = b;
        tail = b;
    }

    // Only called when no free band is left. All 256 new bands are appended at the tail, and the
    // first of them becomes nextFree.
    bool Grow() {
        PoolBlock* pb = NewRecord<PoolBlock>();
        if (!pb) return false;
        pb->next = blocks;
        blocks = pb;
        for (Band& b : pb->bands) Append(&b);
        if (!nextFree) nextFree = &pb->bands[0];
        return true;
    }

    // The pool is grown before the size checks, so running out of memory is reported even for an
    // empty band. Empty bands and bands lying wholly off the image return IMG_OK without taking a
    // pool entry. Example: W=100, x=-10, w=30 gives bx0=0, right=19, skipCols=10 and a stored
    // width of 20.
    int32_t Add(int32_t x, int32_t yy, const ImgDescription* d, const void* pixels) {
        if (!nextFree && !Grow()) return IMG_NO_MEMORY;
        const int64_t w = d->width, h = d->height;
        if (w == 0 || h == 0) return IMG_OK;
        if (x > W - 1 || x + w - 1 < 0 || yy + h - 1 < 0 || yy > H - 1) return IMG_OK;
        const int64_t bx0 = x < 0 ? 0 : x, by0 = yy < 0 ? 0 : yy;
        const int64_t right = x + w - 1 < W - 1 ? x + w - 1 : W - 1;
        const int64_t bottom = yy + h - 1 < H - 1 ? yy + h - 1 : H - 1;
        const int64_t skipCols = x < 0 ? -(int64_t)x : 0;
        int64_t skipRows;
        // In bottom-up storage the bottom image row comes first in memory, so the rows cut off
        // below the image are the ones skipped. Example: H=50, yy=40, h=20 gives skipRows=10 and
        // bottom=49.
        if (bottomUp)
            skipRows = yy + h - H > 0 ? yy + h - H : 0;
        else
            skipRows = yy < 0 ? -(int64_t)yy : 0;
        Band* b = nextFree;
        nextFree = b->next;
        b->inUse = 1;
        b->outside = b->finished = b->supplied = 0;
        b->x0 = (int32_t)bx0;
        b->y0 = (int32_t)by0;
        b->w = (int32_t)(right - bx0 + 1);
        b->h = (int32_t)(bottom - by0 + 1);
        b->stride = d->rowStride;
        b->first = (const uint8_t*)pixels + (size_t)(skipRows * d->rowStride) + (size_t)(skipCols * bytesPerPixel);
        ++bandCount;
        return IMG_OK;
    }

    // A band is released only if it lies wholly inside the given rectangle. It is moved to the
    // tail, which puts it in the free region and keeps the in-use bands ahead of nextFree.
    void Release(int32_t rx0, int32_t ry0, int32_t rx1, int32_t ry1) {
        Band* b = head;
        while (b && b != nextFree) {
            Band* next = b->next;
            if (b->inUse && rx0 <= b->x0 && b->x0 + b->w - 1 <= rx1 && ry0 <= b->y0 && b->y0 + b->h - 1 <= ry1) {
                b->inUse = 0;
                --bandCount;
                Unlink(b);
                Append(b);
                if (!nextFree) nextFree = b;
            }
            b = next;
        }
    }

    // Clamps the rectangle to the image, with x1 and y1 no smaller than x0 and y0. It then links
    // the in-use bands that meet it into selected, in pool order. Example: a band with x0=10 and
    // w=20 (right=29) in a rectangle from 15 to 40 gets skip=5 and count=29-15+1=15.
    int32_t BeginRect(int32_t ax0, int32_t ay0, int32_t ax1, int32_t ay1) override {
        x0 = ClampI(ax0, 0, W - 1);
        y0 = ClampI(ay0, 0, H - 1);
        x1 = ClampI(ax1, x0, W - 1);
        y1 = ClampI(ay1, y0, H - 1);
        y = y0;
        selected = nullptr;
        Band** link = &selected;
        for (Band* b = head; b && b != nextFree; b = b->next) {
            if (!b->inUse) continue;
            b->outside = b->finished = b->supplied = 0;
            b->nextSelected = nullptr;
            const int32_t right = b->x0 + b->w - 1, bottom = b->y0 + b->h - 1;
            if (x1 < b->x0 || x0 > right || y0 > bottom || y1 < b->y0) {
                b->outside = 1;
                continue;
            }
            b->skip = x0 - b->x0 > 0 ? x0 - b->x0 : 0;
            b->count = (x1 < right ? x1 : right) - (x0 > b->x0 ? x0 : b->x0) + 1;
            *link = b;
            link = &b->nextSelected;
        }
        return IMG_OK;
    }

    // Writes white (255) over columns x0..x1+2 first, so that pixels no band covers stay white.
    // Bands later in selected overwrite earlier ones where they overlap.
    void Load(int32_t entry, int32_t row) {
        uint8_t* bytes = ring.B(entry);
        std::memset(bytes + 3 * x0, 255, 3 * (size_t)(x1 - x0 + 3));
        const ChannelOffsets& o = t->offsets;
        for (Band* b = selected; b; b = b->nextSelected) {
            if (!b->inUse || b->outside || b->finished) continue;
            if (row < b->y0 || row > b->y0 + b->h - 1) {
                if (b->supplied) b->finished = 1;
                continue;
            }
            b->supplied = 1;
            // The row index is counted from the band's bottom when storage is bottom-up. Example:
            // a band with y0=10 and h=5 at row 11 gives index 3 bottom-up and 1 top-down.
            const int32_t index = bottomUp ? (b->y0 + b->h - 1) - row : row - b->y0;
            const uint8_t* s = b->first + (size_t)index * b->stride + (size_t)b->skip * bytesPerPixel;
            const int32_t start = b->x0 + b->skip;
            int32_t n = b->count;
            // Limits the copy to the W + 30 pixels a ring row holds.
            if (start + n > W + 30) n = W + 30 - start;
            uint8_t* d = bytes + 3 * (size_t)start;
            for (int32_t i = 0; i < n; ++i, s += bytesPerPixel, d += 3) {
                d[0] = s[o.red];
                d[1] = s[o.green];
                d[2] = s[o.blue];
            }
        }
        // The two columns after x1 repeat the pixel at x1, replacing the white fill. Differences
        // reads both of them.
        std::memcpy(bytes + 3 * (x1 + 1), bytes + 3 * x1, 3);
        std::memcpy(bytes + 3 * (x1 + 2), bytes + 3 * x1, 3);
    }

    // Fills columns x0..x1+2 with Y from the session's three lookup tables, summed and shifted
    // right by 7, followed by red minus Y and blue minus Y.
    void Differences(int32_t entry) {
        const uint8_t* b = ring.B(entry) + 3 * x0;
        int32_t* d = ring.D(entry) + 3 * x0;
        const ImgSession* s = t->session;
        for (int32_t i = x0; i <= x1 + 2; ++i, b += 3, d += 3) {
            const int32_t Y = (int32_t)((s->L[0][b[0]] + s->L[1][b[1]] + s->L[2][b[2]]) >> 7);
            d[0] = Y;
            d[1] = b[0] - Y;
            d[2] = b[2] - Y;
        }
    }

    // Differences is recomputed on every call, including when NextRow handed back a row it did not
    // reload. Both pointers are offset so that index 0 is column x0.
    int32_t Hand(uint8_t** bytes, int32_t** diffs) {
        Differences(current);
        if (bytes) *bytes = ring.B(current) + 3 * x0;
        if (diffs) *diffs = ring.D(current) + 3 * x0;
        return IMG_OK;
    }

    // BeginRect must run first, because it sets y0 and the band selection. ring.next is reset so
    // that every rectangle starts from the same ring entry.
    int32_t FirstRow(uint8_t** bytes, int32_t** diffs) override {
        ring.next = 0;
        current = ring.Take();
        Load(current, y0);
        return Hand(bytes, diffs);
    }

    // Once y passes y1 no row is loaded, and the last loaded row is handed out again.
    int32_t NextRow(uint8_t** bytes, int32_t** diffs) override {
        ++y;
        if (y >= y0 && y <= y1) {
            current = ring.Take();
            Load(current, y);
        }
        return Hand(bytes, diffs);
    }

    // The source has no stage above it, so it needs and covers no upstream rectangle.
    int32_t NeedRect(int32_t*, int32_t*, int32_t*, int32_t*) override { return 0; }
    int32_t CoverRect(int32_t*, int32_t*, int32_t*, int32_t*) override { return 0; }
};

}  // namespace

int32_t MakeSourceStage(ImgTransform* t, Stage** slot, int32_t rows) { return MakeStage<SourceStage>(t, slot, rows); }

// source must have been made by MakeSourceStage; the cast is unchecked.
int32_t SourceAddBand(Stage* source, int32_t x, int32_t y, const ImgDescription* band, const void* pixels) {
    return static_cast<SourceStage*>(source)->Add(x, y, band, pixels);
}

int32_t SourceReleaseBands(Stage* source, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    static_cast<SourceStage*>(source)->Release(x0, y0, x1, y1);
    return IMG_OK;
}

}  // namespace img
