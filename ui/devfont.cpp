// The device-font face list of the watermark dialog: the model's resident
// fonts and those of its installed font cards, one entry per face with the
// font id of each style.
#include <cstring>
#include "common/helpers.h"
#include "uidata.h"

namespace {

// Adds the faces of one device-font directory (type 519) to the block.
// The directory is read only within the bytes the resource holds.
BOOL _SetDevFont(WORD directoryId, HGLOBAL* block, WORD* count) {
    BYTE* dir = (BYTE*)NVGetResource(NVUiModule(), directoryId, NV_RT_FONTDIR);
    if (!dir)
        return FALSE;
    const DWORD size = DWORD(GlobalSize(dir));
    BOOL ok = size >= 2;
    WORD entries = 0;
    if (ok)
        std::memcpy(&entries, dir, 2);
    const BOOL served = NVLangIsSupport();
    DWORD at = 2;
    for (WORD e = 0; ok && e < entries; ++e) {
        WORD length = 0, idOffset = 0;
        if (at + 4 > size) {
            ok = FALSE;
            break;
        }
        std::memcpy(&length, dir + at, 2);
        std::memcpy(&idOffset, dir + at + 2, 2);
        const BYTE* body = dir + at + 4;
        const DWORD bodySize = length >= 4 && at + length <= size ? length - 4u : 0;
        DWORD nameOffset = 0;
        if (bodySize >= 48)
            std::memcpy(&nameOffset, body + 44, 4);
        if (bodySize < 48 || DWORD(idOffset) + 2 > bodySize || nameOffset >= bodySize ||
            !std::memchr(body + nameOffset, 0, bodySize - nameOffset)) {
            ok = FALSE;
            break;
        }
        at += length;
        if (!served && body[NV_FONTDIR_CHARSET] == BYTE(NV_FONTDIR_LOCAL_ONLY))
            continue;
        WORD fontId = 0, weight = 0;
        std::memcpy(&fontId, body + idOffset, 2);
        std::memcpy(&weight, body + 18, 2);
        LPWSTR face = NVMultibyteToUnicode((LPCSTR)body + nameOffset);
        if (!face) {
            ok = FALSE;
            break;
        }
        auto* list = (NVDevFontEntry*)GlobalLock(*block);
        int pos = -1;
        for (WORD i = 0; i < *count; ++i)
            if (NVWStrcmp(list[i].szFaceName, face) == 0)
                pos = i;
        GlobalUnlock(*block);
        if (pos < 0) {
            HGLOBAL grown = GlobalReAlloc(*block, DWORD(*count + 1) * sizeof(NVDevFontEntry), GMEM_MOVEABLE | GMEM_ZEROINIT);
            if (!grown) {
                GlobalFree(face);
                ok = FALSE;
                break;
            }
            *block = grown;
            list = (NVDevFontEntry*)GlobalLock(*block);
            std::memset(&list[*count], 0, sizeof(NVDevFontEntry));
            NVWStrncpy(list[*count].szFaceName, face, 31);
            GlobalUnlock(*block);
            pos = (*count)++;
        }
        GlobalFree(face);
        list = (NVDevFontEntry*)GlobalLock(*block);
        NVDevFontEntry& f = list[pos];
        const bool bold = weight > 500, italic = body[14] == 1;
        if (bold && italic)
            f.wBoldItalicID = fontId;
        else if (bold)
            f.wBoldID = fontId;
        else if (italic)
            f.wItalicID = fontId;
        else
            f.wRegularID = fontId;
        if (bold)
            f.bBoldOK = 1;
        if (italic)
            f.bItalicOK = 1;
        GlobalUnlock(*block);
    }
    GlobalFree(dir);
    return ok;
}

}  // namespace

BOOL NVDevFontMakeList(UiData* ui) {
    ui->pDevFontList = nullptr;
    ui->wDevFontCount = 0;
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 1);
    if (!block)
        return FALSE;
    WORD count = 0;
    BOOL ok = _SetDevFont(ui->pModel->wModelID, &block, &count);
    const WORD cards = ui->pDevProp->FontCardCount > 5 ? 5 : ui->pDevProp->FontCardCount;
    for (WORD i = 0; ok && i < cards; ++i)
        ok = _SetDevFont(ui->pDevProp->FontCards[i], &block, &count);
    if (!ok) {
        GlobalFree(block);
        return FALSE;
    }
    auto* list = (NVDevFontEntry*)GlobalLock(block);
    for (WORD i = 0; i < count; ++i) {
        NVDevFontEntry& f = list[i];
        const bool r = f.wRegularID, b = f.wBoldID, it = f.wItalicID, bi = f.wBoldItalicID;
        if (b && !r && !it && !bi)
            f.bBoldOK = 0;
        else if (it && !r && !b && !bi)
            f.bItalicOK = 0;
        else if (bi && !r && !b && !it)
            f.bBoldOK = f.bItalicOK = 0;
        else if (b && bi && !r && !it)
            f.bBoldOK = 0;
    }
    ui->hDevFontList = block;
    ui->pDevFontList = list;
    ui->wDevFontCount = count;
    return TRUE;
}

int NVDevFontGetPosByName(const UiData* ui, LPCWSTR name) {
    for (WORD i = 0; i < ui->wDevFontCount; ++i)
        if (NVWStrcmp(ui->pDevFontList[i].szFaceName, name) == 0)
            return i;
    return -1;
}

const NVDevFontEntry* NVDevFontGetNameByID(const UiData* ui, WORD fontId) {
    if (!fontId)
        return nullptr;
    for (WORD i = 0; i < ui->wDevFontCount; ++i) {
        const NVDevFontEntry& f = ui->pDevFontList[i];
        if (f.wRegularID == fontId || f.wBoldID == fontId || f.wItalicID == fontId || f.wBoldItalicID == fontId)
            return &f;
    }
    return nullptr;
}
