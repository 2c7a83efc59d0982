// The settings preview: the UI resource module's pictures, and what the
// preview box shows for a devmode, pixel by pixel.
#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>
#include "pages500.h"
#include "uimono_fixture.h"

namespace {

// A decoded bitmap: w × h colours in row-major order.
struct Picture {
    int w = 0, h = 0;
    std::vector<COLORREF> px;   // top row first
    // Pixel (x, y) is at index y·w + x, with no bounds check.
    COLORREF at(int x, int y) const { return px[size_t(y) * size_t(w) + size_t(x)]; }
};

// Decodes a 4-bit bitmap resource by hand, apart from the image-list path.
Picture Load(HMODULE module, WORD id)
{
    // An empty Picture (w = h = 0) stands for a missing or unsupported resource, which the
    // callers' size checks catch.
    Picture p;
    HRSRC r = FindResourceA(module, MAKEINTRESOURCEA(id), RT_BITMAP);
    if (!r)
        return p;
    const BYTE* b = (const BYTE*)LockResource(LoadResource(module, r));
    BITMAPINFOHEADER h;
    std::memcpy(&h, b, sizeof h);
    // Only 4-bit, top-down (negative height) bitmaps are decoded.
    if (h.biBitCount != 4 || h.biHeight >= 0)
        return p;
    const BYTE* pal = b + h.biSize;
    // The palette has biClrUsed entries, or 16 when that is 0, at 4 bytes each in blue, green, red
    // order. That order is why red is read from pal[4*i+2].
    const BYTE* bits = pal + 4 * (h.biClrUsed ? h.biClrUsed : 16);
    // Rows are padded to whole 4-byte words. For width 88: (352 + 31) / 32 × 4 = 44 bytes. Width
    // 85 also gives 44.
    const int stride = ((h.biWidth * 4 + 31) / 32) * 4;
    p.w = h.biWidth, p.h = -h.biHeight;
    for (int y = 0; y < p.h; ++y)
        for (int x = 0; x < p.w; ++x) {
            // Two pixels share a byte, and the even x takes the high nibble.
            const BYTE v = bits[y * stride + x / 2], i = (x & 1) ? v & 15 : v >> 4;
            p.px.push_back(RGB(pal[4 * i + 2], pal[4 * i + 1], pal[4 * i]));
        }
    return p;
}

const COLORREF kWhite = RGB(255, 255, 255);

// The width and height of what is drawn (not white).
std::pair<int, int> InkSize(const Picture& p)
{
    // The starting values mean an all-white picture yields a negative size (−w by −h).
    int l = p.w, t = p.h, r = -1, b = -1;
    for (int y = 0; y < p.h; ++y)
        for (int x = 0; x < p.w; ++x)
            if (p.at(x, y) != kWhite)
                l = std::min(l, x), t = std::min(t, y), r = std::max(r, x), b = std::max(b, y);
    return {r - l + 1, b - t + 1};
}

class Preview : public UiMonoFixture {};

TEST_F(Preview, PicturesAreDistinctTurnedAndShapedByTheirSheet)
{
    NVUiContext500* c = context("W1", NV500_CREATE_DOCUMENT);
    ASSERT_NE(c, nullptr);
    std::vector<Picture> large;
    // The 70 large pictures, 30100 to 30169, must each be 88 × 88 and all differ from one another.
    for (WORD id = 30100; id <= 30169; ++id) {
        large.push_back(Load(c->uiResourceModule, id));
        ASSERT_EQ(large.back().w, 88) << id;
        ASSERT_EQ(large.back().h, 88) << id;
    }
    for (size_t i = 0; i < large.size(); ++i)
        for (size_t j = i + 1; j < large.size(); ++j)
            EXPECT_NE(large[i].px, large[j].px) << "images " << i << " and " << j << " are the same";
    // The four small pictures must be 85 × 26, and each must differ from the one before it.
    for (WORD id = 30200; id <= 30203; ++id) {
        const Picture small = Load(c->uiResourceModule, id);
        EXPECT_EQ(small.w, 85) << id;
        EXPECT_EQ(small.h, 26) << id;
        if (id > 30200) {
            EXPECT_NE(small.px, Load(c->uiResourceModule, WORD(id - 1)).px) << id;
        }
    }
    // Every odd page picture is the even one before it turned by a half turn.
    for (size_t n = 3; n <= 53; n += 2) {
        // Reversing the row-major pixels of a square picture gives its half turn. So pictures 3,
        // 5, …, 53 must equal 2, 4, …, 52 reversed.
        std::vector<COLORREF> turned(large[n - 1].px.rbegin(), large[n - 1].px.rend());
        EXPECT_EQ(large[n].px, turned) << n;
    }
    // The sheet follows the orientation; two pages turn it.
    struct Shape {
        int image;
        bool tall;
    } shapes[] = {{2, true}, {12, false}, {16, true}, {30, false}, {40, true}, {42, false}, {0, true}, {1, false}};
    for (const Shape& s : shapes) {
        const auto [w, h] = InkSize(large[size_t(s.image)]);
        EXPECT_EQ(h > w, s.tall) << s.image << ": " << w << " x " << h;
    }
}

TEST_F(Preview, ShowsTheChosenPicturesOverOneAnother)
{
    NVUiContext500* c = context("W1", NV500_CREATE_DOCUMENT);
    ASSERT_NE(c, nullptr);
    ASSERT_TRUE(NVCreateImageLists(c));
    HANDLE large = c->imageListLarge;
    // A second call keeps the same handle, because NVCreateImageLists builds a list only while its
    // handle is null.
    ASSERT_TRUE(NVCreateImageLists(c));
    EXPECT_EQ(c->imageListLarge, large) << "made once";
    EXPECT_EQ(ImageList_GetImageCount((HIMAGELIST)c->imageListLarge), 70);
    EXPECT_EQ(ImageList_GetImageCount((HIMAGELIST)c->imageListSmall), 4);

    struct Case {
        const char* what;
        std::function<void(Devmode500&)> set;
        // These are large-picture indices from 30100, and small indexes the small pictures from
        // 30200.
        std::vector<int> images;   // large pictures in drawing order
        int small;
        const char* zoomLine;
    };
    const Case cases[] = {
        {"one portrait page", [](Devmode500&) {}, {2}, 0, ""},
        {"copies bound left",
         [](Devmode500& d) {
             d.pub.dmCopies = 3;
             d.priv.pvLayoutFlags |= NV500_LAYOUT_DUPLEX;
             d.priv.pvBindingSide = 0;
         },
         {2, 0, 54}, 0, ""},
        {"landscape four pages fitted and turned, collated",
         [](Devmode500& d) {
             d.pub.dmOrientation = DMORIENT_LANDSCAPE;
             d.priv.pvLayoutFlags |= NV500_LAYOUT_FIT | NV500_LAYOUT_NUP | NV500_LAYOUT_ROTATE;
             d.priv.pvNupCode = 3, d.priv.pvNupOrder = 1;
             // X zoom 50 and Y zoom 200 must show as 100%, within the 50 to 200 clamp of the
             // preview.
             d.priv.pvZoomX = 50, d.priv.pvZoomY = 200;
             d.priv.pvPosterFlags |= NV500_POSTER_COLLATE;
         },
         {47}, 2, " Fit to paper 100%"},
        {"two pages right to left, bound on top and stapled on top",
         [](Devmode500& d) {
             d.pub.dmCopies = 2;
             d.priv.pvLayoutFlags |= NV500_LAYOUT_NUP | NV500_LAYOUT_DUPLEX;
             d.priv.pvNupCode = 1, d.priv.pvNupOrder = 5, d.priv.pvBindingSide = 1;
             d.priv.pvOutputFlags |= NV500_OUT_STAPLE, d.priv.pvOutputBin = 306, d.priv.pvFinisherMode = 1;
         },
         {14, 1, 58, 66}, 0, ""},
    };
    HWND box = CreateWindowExW(0, u"STATIC", u"preview", WS_POPUP, 0, 0, 140, 200, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(box, nullptr);
    RECT rc = {};
    GetClientRect(box, &rc);
    // This is the same placement the preview uses: an 88-pixel square centred in the box and moved
    // 3 pixels down. The small picture goes 91 below it.
    const int x = (rc.right - 88) / 2, y = (rc.bottom - 88) / 2 + 3;
    const COLORREF window = GetSysColor(COLOR_WINDOW);
    // Each case starts from this copy, with orientation, copies and flags reset, so no case leaks
    // into the next.
    const Devmode500 base = *c->devmode;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        *c->devmode = base;
        c->devmode->pub.dmOrientation = DMORIENT_PORTRAIT;
        c->devmode->pub.dmCopies = 1;
        c->devmode->priv.pvLayoutFlags = 0;
        c->devmode->priv.pvOutputFlags = 0;
        c->devmode->priv.pvPosterFlags = 0;
        k.set(*c->devmode);
        // Old records are cleared so that the text list holds only this drawing.
        DelvoClearWindowDcRecords();
        HDC dc = GetDC(box);
        EXPECT_TRUE(NVDrawSettingsPreview(box, dc, c, &rc));
        ReleaseDC(box, dc);

        // What must show: the window colour, each picture's ink over it.
        std::vector<COLORREF> want(size_t(rc.right) * size_t(rc.bottom), window);
        // The non-white pixels of each picture overwrite what lies beneath them, in drawing order.
        // This matches drawing with white as the transparent colour.
        auto over = [&](WORD id, int ox, int oy) {
            const Picture p = Load(c->uiResourceModule, id);
            ASSERT_GT(p.w, 0) << id;
            for (int py = 0; py < p.h; ++py)
                for (int px = 0; px < p.w; ++px)
                    if (p.at(px, py) != kWhite)
                        want[size_t(oy + py) * size_t(rc.right) + size_t(ox + px)] = p.at(px, py);
        };
        for (int image : k.images)
            over(WORD(30100 + image), x, y);
        over(WORD(30200 + k.small), x, y + 91);
        int cx = 0, cy = 0;
        std::vector<COLORREF> got(want.size());
        ASSERT_TRUE(DelvoGetWindowRaster(box, &cx, &cy, got.data(), DWORD(got.size())));
        ASSERT_EQ(cx, rc.right);
        int wrong = 0;
        // Rows above y hold the text lines, so they are checked through the DC records instead.
        for (int py = y; py < rc.bottom; ++py)
            for (int px = 0; px < rc.right; ++px)
                wrong += got[size_t(py) * size_t(cx) + size_t(px)] != want[size_t(py) * size_t(cx) + size_t(px)];
        EXPECT_EQ(wrong, 0);

        std::vector<std::string> texts;
        for (DWORD i = 0; i < DelvoWindowDcCount(); ++i) {
            DelvoDcRecord r = {};
            if (DelvoGetWindowDcRecord(i, &r) && r.kind == DELVO_DC_TEXT)
                texts.push_back(r.text);
        }
        ASSERT_FALSE(texts.empty());
        std::string form;
        // The form name is cut at 32 characters and narrowed to char, as the preview cuts it.
        for (int i = 0; i < 32 && c->devmode->pub.dmFormName[i]; ++i)
            form.push_back(char(c->devmode->pub.dmFormName[i]));
        EXPECT_EQ(texts[0], form);
        if (*k.zoomLine) {
            ASSERT_GE(texts.size(), 2u);
            EXPECT_EQ(texts[1], k.zoomLine);
        } else {
            // Line skips TextOut for empty text, so without fit only the form line is recorded.
            EXPECT_EQ(texts.size(), 1u) << "no zoom lines without fit";
        }
    }
    DestroyWindow(box);
}

}  // namespace
