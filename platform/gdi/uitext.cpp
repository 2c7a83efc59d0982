// The ANSI text calls: the face name and the text taken in the ANSI code
// page and handed to the wide calls, which draw them on a printer's DC or
// record them on a window DC (see win/gditext.h and win/uigdi.h).
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// The text in UTF-16; false when it cannot be converted.
bool Widen(LPCSTR s, int n, std::vector<WCHAR>* out) {
    out->clear();
    if (n == 0) return true;
    const int need = MultiByteToWideChar(CP_ACP, 0, s, n, nullptr, 0);
    if (need <= 0) return false;
    out->resize(size_t(need));
    return MultiByteToWideChar(CP_ACP, 0, s, n, out->data(), need) == need;
}

}  // namespace

WINBASEAPI HFONT WINAPI CreateFontIndirectA(const LOGFONTA* lplf) {
    if (!lplf) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // Every field but the face name is the same in both.
    LOGFONTW lf{};
    std::memcpy(&lf, lplf, offsetof(LOGFONTA, lfFaceName));
    const int n = int(strnlen(lplf->lfFaceName, LF_FACESIZE - 1));
    if (n) MultiByteToWideChar(CP_ACP, 0, lplf->lfFaceName, n, lf.lfFaceName, LF_FACESIZE - 1);
    lf.lfFaceName[LF_FACESIZE - 1] = 0;
    return CreateFontIndirectW(&lf);
}

WINBASEAPI BOOL WINAPI TextOutA(HDC hdc, int x, int y, LPCSTR lpString, int c) {
    std::vector<WCHAR> w;
    if (c < 0 || (c && !lpString) || !Widen(lpString, c, &w)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return TextOutW(hdc, x, y, w.data(), int(w.size()));
}

WINBASEAPI BOOL WINAPI GetTextExtentPoint32A(HDC hdc, LPCSTR lpString, int c, LPSIZE psizl) {
    std::vector<WCHAR> w;
    if (c < 0 || (c && !lpString) || !psizl || !Widen(lpString, c, &w)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return GetTextExtentPoint32W(hdc, w.data(), int(w.size()), psizl);
}
