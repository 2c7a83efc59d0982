// BMP files and watermark records for the watermark tests.
#pragma once
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>
#include <windows.h>
#include "common/devmode.h"

namespace wmtest {

inline void Put16(std::vector<BYTE>& v, size_t at, DWORD x) {
    v[at] = BYTE(x);
    v[at + 1] = BYTE(x >> 8);
}
inline void Put32(std::vector<BYTE>& v, size_t at, DWORD x) {
    Put16(v, at, x);
    Put16(v, at + 2, x >> 16);
}

// A BMP file of w x h pixels: the left half black, the right half white.
// header 12 (core, 3-byte colour entries), 40 or 108; indexed images carry
// a black and a white entry among grey ones.
inline std::vector<BYTE> Bmp(LONG w, LONG h, WORD bits, DWORD header = 40, bool topDown = false) {
    const DWORD colors = bits <= 8 ? (1u << bits) : 0;
    const DWORD entry = header == 12 ? 3 : 4;
    const DWORD stride = (DWORD(w) * bits + 31) / 32 * 4;
    const size_t table = 14 + header, pixels = table + size_t(colors) * entry;
    std::vector<BYTE> f(pixels + size_t(stride) * size_t(h), 0);
    f[0] = 'B', f[1] = 'M';
    Put32(f, 2, DWORD(f.size()));
    Put32(f, 10, DWORD(pixels));
    Put32(f, 14, header);
    if (header == 12) {
        Put16(f, 18, DWORD(w));
        Put16(f, 20, DWORD(h));
        Put16(f, 22, 1);
        Put16(f, 24, bits);
    } else {
        Put32(f, 18, DWORD(w));
        Put32(f, 22, DWORD(topDown ? -h : h));
        Put16(f, 26, 1);
        Put16(f, 28, bits);
        Put32(f, 34, stride * DWORD(h));
    }
    // Entry 0 black, the last entry white, greys between.
    for (DWORD c = 0; c < colors; ++c) {
        const BYTE g = BYTE(colors > 1 ? c * 255 / (colors - 1) : 0);
        for (DWORD k = 0; k < 3; ++k)
            f[table + size_t(c) * entry + k] = g;
    }
    for (LONG y = 0; y < h; ++y)
        for (LONG x = w / 2; x < w; ++x) {
            BYTE* row = f.data() + pixels + size_t(y) * stride;
            switch (bits) {
            case 1: row[x / 8] |= BYTE(0x80 >> (x % 8)); break;
            case 4: row[x / 2] |= BYTE((x & 1) ? 0x0F : 0xF0); break;
            case 8: row[x] = 0xFF; break;
            default: std::memset(row + size_t(x) * (bits / 8), 0xFF, bits / 8);
            }
        }
    return f;
}

inline void WriteFile(const std::string& linuxPath, const std::vector<BYTE>& bytes) {
    FILE* f = std::fopen(linuxPath.c_str(), "wb");
    if (!f)
        return;
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

inline NVStampMark Mark(WORD kind, const char* text, WORD bits, WORD font = 5) {
    NVStampMark m{};
    m.Kind = kind;
    m.Bits = bits;
    std::snprintf(m.Text, sizeof m.Text, "%s", text);
    m.FontId = font;
    m.Density = 20;
    m.Angle = 25;
    m.Size = 50;
    return m;
}

}  // namespace wmtest
