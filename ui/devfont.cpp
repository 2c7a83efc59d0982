// The device-font face list of the watermark dialog: the model's resident
// fonts and those of its installed font cards, one entry per face with the
// font id of each style.
#include <cstring>
#include "common/helpers.h"
#include "uidata.h"

namespace {

// Adds one directory entry's face and style to the block.
BOOL _SetDevFont(const NVFontDirEntry& e, HGLOBAL* block, WORD* count) {
    const BYTE* body = e.body;
    WORD weight = 0;
    // The body's byte 14 holds the italic flag and bytes 18–19 the weight, the same offsets the
    // test directories write. The weight is read with memcpy because the body can start at any
    // byte offset.
    std::memcpy(&weight, body + 18, 2);
    // The converted name is released with GlobalFree on every path from here on.
    LPWSTR face = NVMultibyteToUnicode(e.name);
    if (!face)
        return FALSE;
    auto* list = (NVDevFontEntry*)GlobalLock(*block);
    int pos = -1;
    // No break is needed: a face is appended only when it is not found, so names in the block are
    // unique and the last match is the only one.
    for (WORD i = 0; i < *count; ++i)
        if (NVWStrcmp(list[i].szFaceName, face) == 0)
            pos = i;
    // Unlocked before the reallocation below, which may move the block.
    GlobalUnlock(*block);
    if (pos < 0) {
        // Grows by exactly one entry per new face; from the initial one-byte block the first face
        // asks for 1 × sizeof(NVDevFontEntry). On failure the old block stays valid and stays with
        // the caller.
        HGLOBAL grown = GlobalReAlloc(*block, DWORD(*count + 1) * sizeof(NVDevFontEntry), GMEM_MOVEABLE | GMEM_ZEROINIT);
        if (!grown) {
            GlobalFree(face);
            return FALSE;
        }
        *block = grown;
        // Locked again because the reallocation may have moved the block.
        list = (NVDevFontEntry*)GlobalLock(*block);
        std::memset(&list[*count], 0, sizeof(NVDevFontEntry));
        NVWStrncpy(list[*count].szFaceName, face, 31);
        GlobalUnlock(*block);
        // The new entry's index, e.g. 0 for the first face, after which count becomes 1.
        pos = (*count)++;
    }
    GlobalFree(face);
    list = (NVDevFontEntry*)GlobalLock(*block);
    NVDevFontEntry& f = list[pos];
    const WORD fontId = e.fontId;
    // Weights above 500 count as bold, so 700 is bold while 400 and 500 are not; only an italic
    // byte of exactly 1 counts as italic.
    const bool bold = weight > 500, italic = body[14] == 1;
    // A later entry of the same face and style overwrites the earlier ID, so a card's font
    // replaces the model's of that style.
    if (bold && italic)
        f.wBoldItalicID = fontId;
    else if (bold)
        f.wBoldID = fontId;
    else if (italic)
        f.wItalicID = fontId;
    else
        f.wRegularID = fontId;
    // The OK flags are set whenever any style with that attribute exists; NVDevFontMakeList clears
    // them again for faces that exist only in such styles.
    if (bold)
        f.bBoldOK = 1;
    if (italic)
        f.bItalicOK = 1;
    GlobalUnlock(*block);
    return TRUE;
}

}  // namespace

// Walks the model's directory, then each installed card's. visit gets the index into that list (0
// for the model), not the resource ID. A load failure, a malformed entry or false from visit ends
// the walk with FALSE.
BOOL NVDevFontWalk(const UiData* ui, const std::function<bool(WORD dir, const NVFontDirEntry& entry)>& visit) {
    WORD dirs[6] = {ui->pModel->wModelID};
    WORD n = 1;
    // At most five cards are read, so the model plus the cards fit the six slots of dirs.
    const WORD cards = ui->pDevProp->FontCardCount > 5 ? 5 : ui->pDevProp->FontCardCount;
    for (WORD i = 0; i < cards; ++i)
        dirs[n++] = ui->pDevProp->FontCards[i];
    for (WORD d = 0; d < n; ++d) {
        // The directory is read only within the bytes the resource holds.
        BYTE* dir = (BYTE*)NVGetResource(NVUiModule(), dirs[d], NV_RT_FONTDIR);
        if (!dir)
            return FALSE;
        const DWORD size = DWORD(GlobalSize(dir));
        bool ok = size >= 2;
        WORD entries = 0;
        if (ok)
            std::memcpy(&entries, dir, 2);
        // Entries start after the two-byte count. Each holds a two-byte total length that includes
        // its four-byte header, a two-byte offset of the font ID within the body, then the body.
        DWORD at = 2;
        for (WORD e = 0; ok && e < entries; ++e) {
            WORD length = 0, idOffset = 0;
            if (at + 4 > size) {
                ok = false;
                break;
            }
            std::memcpy(&length, dir + at, 2);
            std::memcpy(&idOffset, dir + at + 2, 2);
            const BYTE* body = dir + at + 4;
            // A length under 4 or one running past the resource yields an empty body, which the
            // 48-byte minimum rejects. The test's "Mincho" entry has length 59, so its body is 55:
            // 48 fixed bytes plus the 7-byte name.
            const DWORD bodySize = length >= 4 && at + length <= size ? length - 4u : 0;
            DWORD nameOffset = 0;
            if (bodySize >= 48)
                std::memcpy(&nameOffset, body + 44, 4);
            // The ID must lie inside the body, and the name must start inside it and end with a
            // NUL before the body's end. This keeps reads of the name within the resource.
            if (bodySize < 48 || DWORD(idOffset) + 2 > bodySize || nameOffset >= bodySize ||
                !std::memchr(body + nameOffset, 0, bodySize - nameOffset)) {
                ok = false;
                break;
            }
            // Advanced only after the entry passed every check.
            at += length;
            WORD fontId = 0;
            std::memcpy(&fontId, body + idOffset, 2);
            if (!visit(d, NVFontDirEntry{body, bodySize, fontId, (const char*)body + nameOffset})) {
                ok = false;
                break;
            }
        }
        GlobalFree(dir);
        if (!ok)
            return FALSE;
    }
    return TRUE;
}

BOOL NVDevFontMakeList(UiData* ui) {
    // Cleared first so a failed build leaves no list or count from an earlier call.
    ui->pDevFontList = nullptr;
    ui->wDevFontCount = 0;
    // A one-byte zeroed handle to start from; _SetDevFont reallocates it as faces arrive.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 1);
    if (!block)
        return FALSE;
    WORD count = 0;
    // Without language support, entries marked local-only in their charset byte are skipped and
    // the walk continues. In the tests the English user loses "Local" and the Portuguese user
    // keeps it.
    const BOOL served = NVLangIsSupport();
    const BOOL ok = NVDevFontWalk(ui, [&](WORD, const NVFontDirEntry& e) {
        if (!served && e.body[NV_FONTDIR_CHARSET] == BYTE(NV_FONTDIR_LOCAL_ONLY))
            return true;
        return _SetDevFont(e, &block, &count) != FALSE;
    });
    if (!ok) {
        GlobalFree(block);
        return FALSE;
    }
    auto* list = (NVDevFontEntry*)GlobalLock(block);
    for (WORD i = 0; i < count; ++i) {
        NVDevFontEntry& f = list[i];
        // Clears a style choice when the face exists only in forms that carry it: bold only,
        // italic only, bold italic only, or bold plus bold italic. The test's "Twin" (IDs 41 and
        // 42) keeps italic but loses bold.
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
    // The block stays locked, and pDevFontList is that locked pointer, kept alongside its handle.
    ui->hDevFontList = block;
    ui->pDevFontList = list;
    ui->wDevFontCount = count;
    return TRUE;
}

// Linear search returning the entry's index, or -1 when no face has this name.
int NVDevFontGetPosByName(const UiData* ui, LPCWSTR name) {
    for (WORD i = 0; i < ui->wDevFontCount; ++i)
        if (NVWStrcmp(ui->pDevFontList[i].szFaceName, name) == 0)
            return i;
    return -1;
}

const NVDevFontEntry* NVDevFontGetNameByID(const UiData* ui, WORD fontId) {
    // Zero marks an empty style slot in the zeroed entries, so it would match any face lacking a
    // style.
    if (!fontId)
        return nullptr;
    for (WORD i = 0; i < ui->wDevFontCount; ++i) {
        const NVDevFontEntry& f = ui->pDevFontList[i];
        if (f.wRegularID == fontId || f.wBoldID == fontId || f.wItalicID == fontId || f.wBoldItalicID == fontId)
            return &f;
    }
    return nullptr;
}
