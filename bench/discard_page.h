// What the benches of job control and the despooler share: a page module that
// takes every record and discards it, the job's settings record and a page of
// figures in the page file's records.
#pragma once
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "delvo/handles.h"
#include "delvo/platform_config.h"
#include "mono/jobctl/jobctl.h"
#include "mono/jobctl/page_module.h"

namespace discard_page {

inline DWORD One(void*) { return 1; }
inline DWORD OnePtr(void*, void*) { return 1; }
inline DWORD OneRec(void*, const void*) { return 1; }
inline DWORD OneText(void*, const void*, const void*, const void*, const void*) { return 1; }
inline DWORD OneGlyph(void*, const void*, const void*) { return 1; }
inline DWORD OneDelete(void*, DWORD) { return 1; }
inline DWORD OnePath(void*, const void*, const void*) { return 1; }
inline DWORD OneOrigin(void*, LONG, LONG) { return 1; }

inline uint32_t Address(const void* f) { return delvo::AddressToDword(f); }

// Points the page module's entry slots for documents, pages, paths, pens,
// brushes, colours, text, glyphs and the origin at entries that take the
// record and report success.
inline void FillSlots(uint32_t* s)
{
    using namespace jobctl;
    auto a = [](auto* f) { return Address(reinterpret_cast<const void*>(f)); };
    s[kSlotEndDoc] = s[kSlotAbortDoc] = s[kSlotEndPage] = a(&One);
    s[kSlotStartPage] = a(&OnePtr);
    s[kSlotBeginPath] = s[kSlotEndPath] = s[kSlotSetClip] = s[kSlotSetPen] = s[kSlotSetBrush] = a(&OneRec);
    s[kSlotSetColor] = s[kSlotSetMix] = a(&OneRec);
    s[kSlotTextOut16] = s[kSlotTextOut32] = a(&OneText);
    s[kSlotGlyphOut16] = s[kSlotGlyphOut32] = a(&OneGlyph);
    s[kSlotDeleteGlyphSet] = a(&OneDelete);
    s[kSlotPathData] = a(&OnePath);
    s[kSlotSetOrigin] = a(&OneOrigin);
}

template <class T>
void Put(std::vector<uint8_t>& r, T v)
{
    const uint8_t* b = reinterpret_cast<const uint8_t*>(&v);
    r.insert(r.end(), b, b + sizeof v);
}

// The 1200-byte settings record of a job of one copy on a 4800 x 6800 page
// (size 560) at 600 dpi, its printer data file delvo.dat in `dir`.
inline void FillSettings(uint8_t* s, const std::string& dir)
{
    const uint32_t w = 4800, l = 6800;
    const uint16_t one = 1, res = 600, size = 560;
    std::memcpy(s + 0, &one, 2);
    std::memcpy(s + 4, &w, 4);
    std::memcpy(s + 8, &l, 4);
    std::memcpy(s + 12, &w, 4);
    std::memcpy(s + 16, &l, 4);
    std::memcpy(s + 44, &one, 2);
    std::snprintf(reinterpret_cast<char*>(s + 56), 260, "%s",
                  (delvo::config::ToWindowsPath(dir) + "\\delvo.dat").c_str());
    std::memcpy(s + 640, &size, 2);
    std::memcpy(s + 652, &res, 2);
    std::memcpy(s + 654, &res, 2);
}

// `count` figures, figure i at (stepX * i, stepY * i): a pen, a brush, a
// rectangle path and a line of three letters each.
inline void AppendFigures(std::vector<uint8_t>& page, int count, int stepX, int stepY)
{
    for (int i = 0; i < count; ++i) {
        const int16_t x = int16_t(stepX * i), y = int16_t(stepY * i);
        page.insert(page.end(), {97, 0, 0, 0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0});
        page.insert(page.end(), {98, 0, 0, 0, uint8_t(i), 0, 0, 0, 0, 0, 0, 0});
        page.insert(page.end(), {49, 0, 0, 0, 50, 0, 6, 0, 2, 0, 0, 0});
        for (int16_t v : {x, y, int16_t(x + 300), int16_t(y + 200)}) Put(page, v);
        page.insert(page.end(), {51, 0x0C, 0, 0});
        page.insert(page.end(), {33, 0x04, 1, 0});
        for (int16_t v : {x, y, int16_t(x + 100), int16_t(y + 20)}) Put(page, v);
        Put(page, uint16_t(10));
        Put(page, uint16_t(20));
        Put(page, int32_t(-3));
        Put(page, int16_t(0));
        Put(page, int16_t(0));
        for (int c = 0; c < 3; ++c) {
            Put(page, uint16_t('A' + c));
            Put(page, uint16_t(0));
            Put(page, int16_t(x + 10 * c));
            Put(page, y);
        }
    }
}

}  // namespace discard_page
