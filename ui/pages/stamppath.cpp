// The watermark bitmap's path as the printing side opens it.
#include <cstring>
#include "dialogs.h"

BOOL StampBitMapMoving(HWND, UiData* ui) {
    NVPrivate* p = NVPriv(ui->pDevmode);
    NVStampMark& mark = p->StampMark;
    const size_t textLen = strnlen(mark.Text, sizeof mark.Text);
    if (mark.Bits & 0x0002) {
        // A record of the master store names a file of the driver directory.
        char dir[260] = {};
        DWORD needed = 0;
        if (!GetPrinterDriverDirectoryA(nullptr, nullptr, 1, (LPBYTE)dir, sizeof dir, &needed))
            return 0;
        const size_t n = strnlen(dir, sizeof dir);
        // A path that would not fit the field is not written half.
        if (n + 1 + textLen >= sizeof p->StampBitmapFile)
            return 0;
        std::memcpy(p->StampBitmapFile, dir, n);
        p->StampBitmapFile[n] = '\\';
        std::memcpy(p->StampBitmapFile + n + 1, mark.Text, textLen);
        p->StampBitmapFile[n + 1 + textLen] = 0;
        return 1;
    }
    std::memcpy(p->StampBitmapFile, mark.Text, textLen < sizeof p->StampBitmapFile ? textLen : 259);
    p->StampBitmapFile[textLen < sizeof p->StampBitmapFile ? textLen : 259] = 0;
    return 1;
}
