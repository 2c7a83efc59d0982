// Writes the watermark store's master file as the driver ships it, and the
// bitmap of its built-in bitmap watermark, into the driver directory given
// on the command line. The values are this driver's own choice:
//   id 0  the template: what the Watermark dialog's Default button takes
//         (black, intensity 20, 25 degrees, centred, size 50, the first
//         resident face's regular font, behind the page);
//   id 1  "Confidential": the fallback text watermark, the dialog's default
//         record as it stands (Back, font 1, intensity 20, 25 degrees, size 50);
//   id 2  "Draft stamp": a built-in bitmap watermark, the bare name of a
//         1-bit BMP that lies in the driver directory (attribute bit 1).
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/devmode.h"
#include "delvo/platform_config.h"
#include "recstore.h"

namespace {

NVStampMark Mark(WORD kind, WORD bits, const char* text, WORD font) {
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

void Put(std::vector<unsigned char>& v, size_t at, unsigned long x, int bytes) {
    for (int i = 0; i < bytes; ++i)
        v[at + size_t(i)] = (unsigned char)(x >> (8 * i));
}

// A 1-bit 240 x 80 picture: a double frame and diagonal bands, dark on light.
std::vector<unsigned char> DraftBitmap() {
    const int w = 240, h = 80, stride = (w + 31) / 32 * 4;
    const size_t pixels = 14 + 40 + 8;
    std::vector<unsigned char> f(pixels + size_t(stride) * h, 0);
    f[0] = 'B', f[1] = 'M';
    Put(f, 2, f.size(), 4);
    Put(f, 10, pixels, 4);
    Put(f, 14, 40, 4);
    Put(f, 18, w, 4);
    Put(f, 22, h, 4);
    Put(f, 26, 1, 2);
    Put(f, 28, 1, 2);
    Put(f, 34, (unsigned long)stride * h, 4);
    Put(f, 46, 2, 4);
    // Entry 0 black, entry 1 white.
    f[58] = f[59] = f[60] = 0xFF;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const bool frame = x < 3 || y < 3 || x >= w - 3 || y >= h - 3 || ((x == 6 || x == w - 7) && y > 5 && y < h - 6) ||
                               ((y == 6 || y == h - 7) && x > 5 && x < w - 6);
            const bool band = ((x + y) / 8) % 4 == 0 && x > 10 && x < w - 10 && y > 10 && y < h - 10;
            if (!(frame || band))
                f[pixels + size_t(y) * stride + size_t(x / 8)] |= (unsigned char)(0x80 >> (x % 8));
        }
    return f;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: nvwmkmaster DRIVER_DIRECTORY\n");
        return 2;
    }
    const std::string dir = argv[1];
    NVStampMark tmpl = Mark(1, 0x0001, "", 5);
    tmpl.Angle = 25;
    const NVStampMark confidential = Mark(1, 0x0001, "Confidential", 1);
    NVStampMark draft = Mark(0, 0x0003, "NVWMK01.BMP", 5);
    draft.Angle = 0;
    const NVTagFileRecord records[] = {{0, 1, "Template", &tmpl, sizeof tmpl},
                                       {1, 1, "Confidential", &confidential, sizeof confidential},
                                       {2, 1, "Draft stamp", &draft, sizeof draft}};
    if (!NVTagWriteFile(delvo::config::ToWindowsPath(dir + "/NVWMKSYS.DAT").c_str(), records, 3)) {
        std::fprintf(stderr, "nvwmkmaster: cannot write %s/NVWMKSYS.DAT\n", dir.c_str());
        return 1;
    }
    const std::vector<unsigned char> bmp = DraftBitmap();
    FILE* f = std::fopen((dir + "/NVWMK01.BMP").c_str(), "wb");
    if (!f || std::fwrite(bmp.data(), 1, bmp.size(), f) != bmp.size()) {
        if (f)
            std::fclose(f);
        std::fprintf(stderr, "nvwmkmaster: cannot write %s/NVWMK01.BMP\n", dir.c_str());
        return 1;
    }
    return std::fclose(f) == 0 ? 0 : 1;
}
