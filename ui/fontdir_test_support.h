// Device-font directories (resource type 519) built in memory for the tests
// of the face list and the Watermark dialog's font combo.
#pragma once
#include <cstring>
#include <initializer_list>
#include <vector>
#include <windows.h>
#include "common/resources.h"

namespace fontdir {

struct FontDef {
    const char* face;
    WORD id;
    WORD weight;
    BYTE italic;
    WORD charset;   // the whole character-set word
};

// The directory's bytes: the entry count, then one entry per font in the
// given order (entries of one face are expected to follow each other).
inline std::vector<BYTE> Directory(std::initializer_list<FontDef> fonts) {
    std::vector<BYTE> d(2);
    const WORD count = WORD(fonts.size());
    std::memcpy(d.data(), &count, 2);
    for (const FontDef& f : fonts) {
        std::vector<BYTE> body(48, 0);
        body[14] = f.italic;
        std::memcpy(&body[18], &f.weight, 2);
        std::memcpy(&body[NV_FONTDIR_CHARSET], &f.charset, 2);
        std::memcpy(&body[40], &f.id, 2);
        const DWORD nameAt = 48;
        std::memcpy(&body[44], &nameAt, 4);
        body.insert(body.end(), f.face, f.face + std::strlen(f.face) + 1);
        const WORD length = WORD(body.size() + 4), idAt = 40;
        d.insert(d.end(), (const BYTE*)&length, (const BYTE*)&length + 2);
        d.insert(d.end(), (const BYTE*)&idAt, (const BYTE*)&idAt + 2);
        d.insert(d.end(), body.begin(), body.end());
    }
    return d;
}

}  // namespace fontdir
