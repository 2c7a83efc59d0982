// fuzz-link: ui351core nvrecstore_core htui_core
// The watermark preview reads a BMP file the user picked: any bytes there
// must be read, measured, scaled, recoloured and drawn only inside what the
// file holds and the blocks made for it.
//
// Input: byte 0 chooses the preview depth (bit 0: a built-in 1-bit copy),
// the intensity and the display depth; the rest is the file.
#include <unistd.h>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>
#include "common/devmode.h"
#include "win/syscolor.h"
#include "watermark.h"

namespace {

std::string TempFile() {
    static std::string path = [] {
        char dir[] = "/tmp/readdib-fuzz-XXXXXX";
        const char* d = mkdtemp(dir);
        return std::string(d ? d : "/tmp") + "/mark.bmp";
    }();
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1)
        return 0;
    const uint8_t mode = data[0];
    FILE* f = std::fopen(TempFile().c_str(), "wb");
    if (!f)
        return 0;
    std::fwrite(data + 1, 1, size - 1, f);
    std::fclose(f);

    std::vector<BYTE> devmode(NVUiDevmodeSize(), 0);
    auto* dm = (DEVMODEW*)devmode.data();
    dm->dmSize = NVGen().dmSize;
    dm->dmDriverExtra = NV_PRIVATE_SIZE;
    dm->dmOrientation = (mode & 2) ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT;
    dm->dmPaperWidth = 2100;
    dm->dmPaperLength = 2970;
    UiData ui{};
    ui.pDevmode = dm;
    NVStampMark* m = NVStampOf(&ui);
    m->Kind = 0;
    m->Color = 0x0000FF;
    m->Density = WORD(mode % 101);
    m->Size = SHORT(mode % 101);
    m->Position = WORD((mode >> 2) % 5);
    std::snprintf(m->Text, sizeof m->Text, "%s", TempFile().c_str());
    DelvoSetDisplay((mode & 0x80) ? 4 : 32, TRUE);

    ui.bStampBuiltIn = mode & 1;
    if (ReadDib(nullptr, &ui) == NV_READDIB_OK) {
        DensityControl(nullptr, &ui);
        // The preview drawn into a box of its own.
        HDC dc = CreateCompatibleDC(nullptr);
        HBITMAP bm = CreateCompatibleBitmap(dc, 120, 90);
        HGDIOBJ old = SelectObject(dc, bm);
        RECT rc{0, 0, 120, 90};
        NVPaintStampPreview(dc, &rc, &ui);
        SelectObject(dc, old);
        DeleteObject(bm);
        DeleteDC(dc);
    }
    ui.sMarkRatio = 0;
    CalcMarkRatio(&ui, m);
    RECT box;
    ModifyWaterMarkPos(&box, &ui, m);
    NVFreeStampDibs(&ui);
    return 0;
}
