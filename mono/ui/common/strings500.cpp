// Memory, string, unit and language routines of the later-generation common library.
#include "mono/ui/common/monolib.h"

void* NVAllocMem(DWORD size)
{
    // GPTR returns fixed, zero-filled memory. A request for 0 bytes asks for 1, so even an empty
    // copy gets a non-null block.
    return GlobalAlloc(GPTR, size ? size : 1);
}

BOOL NVFreeMem(void* block)
{
    // Null is accepted, and TRUE is returned whatever GlobalFree reports.
    if (block)
        GlobalFree(block);
    return TRUE;
}

// At least one character is copied, even when n is 0. The count includes the terminator when it is
// reached; otherwise dst is left unterminated. "abc" with n 2 copies "ab" and returns 2.
WORD NVWStrCopyN(LPWSTR dst, LPCWSTR src, WORD n)
{
    WORD copied = 0;
    do {
        dst[copied] = src[copied];
        ++copied;
    } while (dst[copied - 1] != 0 && copied < n);
    return copied;
}

// Returns 0 only when n characters matched with neither string ending. "abc" against "abd" with n
// 3 returns 1, since the mismatch comes with one count left.
WORD NVStrCompareN(LPCSTR a, LPCSTR b, WORD n)
{
    while (n && *a && *b) {
        if (*a != *b)
            return n;
        ++a, ++b, --n;
    }
    // A string that ends first leaves n above 0, even when both end together.
    return n;
}

int NVStrCompareNoCase(LPCSTR a, LPCSTR b)
{
    // Folds only ASCII A to Z. The result is 0 for equal and 1 otherwise, with no ordering.
    auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    for (;; ++a, ++b) {
        if (fold(*a) != fold(*b))
            return 1;
        if (!*a)
            return 0;
    }
}

LPSTR NVWideToAnsi(LPCWSTR s)
{
    // An empty string gives null, the same as a null pointer. n counts the terminator, and one
    // byte more is allocated.
    if (!s || !*s)
        return nullptr;
    int n = WideCharToMultiByte(CP_ACP, 0, s, -1, nullptr, 0, nullptr, nullptr);
    if (n <= 0)
        return nullptr;
    LPSTR out = (LPSTR)NVAllocMem(DWORD(n) + 1);
    if (!out)
        return nullptr;
    if (WideCharToMultiByte(CP_ACP, 0, s, -1, out, n, nullptr, nullptr) <= 0) {
        NVFreeMem(out);
        return nullptr;
    }
    return out;
}

LPWSTR NVAnsiToWide(LPCSTR s)
{
    if (!s)
        return nullptr;
    // MB_ERR_INVALID_CHARS is passed only to the sizing call, so input with invalid characters is
    // rejected before anything is allocated.
    int n = MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, s, -1, nullptr, 0);
    if (n <= 0)
        return nullptr;
    LPWSTR out = (LPWSTR)NVAllocMem(DWORD(n + 1) * sizeof(WCHAR));
    if (!out)
        return nullptr;
    if (MultiByteToWideChar(CP_ACP, 0, s, -1, out, n) <= 0) {
        NVFreeMem(out);
        return nullptr;
    }
    return out;
}

WORD NVConvertMmInch(WORD value, int direction)
{
    DWORD v = value;
    // Direction 1 multiplies by 100/254 and any other direction by 254/100, both rounded to
    // nearest: 254 gives 100 and 100 gives 254. The result is cut to 16 bits.
    return direction == 1 ? WORD((v * 100 + 127) / 254) : WORD((v * 254 + 50) / 100);
}

// Returns the floor of the square root of a*b, worked out digit by digit on the 64-bit product. 4
// and 9 give 6, while 2 and 3 give 2.
DWORD NVIntSqrt(DWORD a, DWORD b)
{
    unsigned long long p = (unsigned long long)a * b;
    unsigned long long r = 0, bit = 1ull << 62;
    while (bit > p)
        bit >>= 2;
    while (bit) {
        if (p >= r + bit) {
            p -= r + bit;
            r = (r >> 1) + bit;
        } else {
            r >>= 1;
        }
        bit >>= 2;
    }
    return DWORD(r);
}

int NVLoadLangString(HMODULE module, UINT id, LPWSTR buffer, int size, BOOL flag)
{
    if (!buffer || size == 0)
        return 0;
    // A true flag loads id, and a false flag loads id + 10000.
    return LoadStringW(module, flag ? id : id + 10000, buffer, size);
}

BOOL NVIsUserLanguage(WORD langId)
{
    const WORD user = GetUserDefaultLangID();
    // The low 10 bits, the primary language, must match. The upper 6 bits, the sublanguage, must
    // match only when langId sets any of them, so a langId with no sublanguage bits matches every
    // user sublanguage.
    if ((langId & 0x3FF) != (user & 0x3FF))
        return FALSE;
    if ((langId >> 10) != 0 && (langId >> 10) != (user >> 10))
        return FALSE;
    return TRUE;
}
