/*
 * Stateless helpers: each string routine is one template instantiated for wide and narrow
 * characters. The arithmetic routines widen to 64 bits wherever an intermediate could overflow, so
 * their edge results stay defined. Each code-page conversion measures with a first call, allocates
 * through the system seam and converts with a second call, freeing the block when that call fails.
 * Sine and cosine both index one table of whole degrees.
 */
#include "common/helpers.h"
#include "common/sysseam.h"

#include <cstdint>

// Entries 360-449 repeat entries 0-89, so NVCos can index 90 + (angle mod 360), at most 449,
// without wrapping.
const SHORT TrigonometricTable[450] = {
    0, 175, 349, 523, 698, 872, 1045, 1219, 1392, 1564, 1736, 1908, 2079, 2250, 2419,
    2588, 2756, 2924, 3090, 3256, 3420, 3584, 3746, 3907, 4067, 4226, 4384, 4540, 4695, 4848,
    5000, 5150, 5299, 5446, 5592, 5736, 5878, 6018, 6157, 6293, 6428, 6561, 6691, 6820, 6947,
    7071, 7193, 7314, 7431, 7547, 7660, 7771, 7880, 7986, 8090, 8192, 8290, 8387, 8480, 8572,
    8660, 8746, 8829, 8910, 8988, 9063, 9135, 9205, 9272, 9336, 9397, 9455, 9511, 9563, 9613,
    9659, 9703, 9744, 9781, 9816, 9848, 9877, 9903, 9925, 9945, 9962, 9976, 9986, 9994, 9998,
    10000, 9998, 9994, 9986, 9976, 9962, 9945, 9925, 9903, 9877, 9848, 9816, 9781, 9744, 9703,
    9659, 9613, 9563, 9511, 9455, 9397, 9336, 9272, 9205, 9135, 9063, 8988, 8910, 8829, 8746,
    8660, 8572, 8480, 8387, 8290, 8192, 8090, 7986, 7880, 7771, 7660, 7547, 7431, 7314, 7193,
    7071, 6947, 6820, 6691, 6561, 6428, 6293, 6157, 6018, 5878, 5736, 5592, 5446, 5299, 5150,
    5000, 4848, 4695, 4540, 4384, 4226, 4067, 3907, 3746, 3584, 3420, 3256, 3090, 2924, 2756,
    2588, 2419, 2250, 2079, 1908, 1736, 1564, 1392, 1219, 1045, 872, 698, 523, 349, 175,
    0, -175, -349, -523, -698, -872, -1045, -1219, -1392, -1564, -1736, -1908, -2079, -2250, -2419,
    -2588, -2756, -2924, -3090, -3256, -3420, -3584, -3746, -3907, -4067, -4226, -4384, -4540, -4695, -4848,
    -5000, -5150, -5299, -5446, -5592, -5736, -5878, -6018, -6157, -6293, -6428, -6561, -6691, -6820, -6947,
    -7071, -7193, -7314, -7431, -7547, -7660, -7771, -7880, -7986, -8090, -8192, -8290, -8387, -8480, -8572,
    -8660, -8746, -8829, -8910, -8988, -9063, -9135, -9205, -9272, -9336, -9397, -9455, -9511, -9563, -9613,
    -9659, -9703, -9744, -9781, -9816, -9848, -9877, -9903, -9925, -9945, -9962, -9976, -9986, -9994, -9998,
    -10000, -9998, -9994, -9986, -9976, -9962, -9945, -9925, -9903, -9877, -9848, -9816, -9781, -9744, -9703,
    -9659, -9613, -9563, -9511, -9455, -9397, -9336, -9272, -9205, -9135, -9063, -8988, -8910, -8829, -8746,
    -8660, -8572, -8480, -8387, -8290, -8192, -8090, -7986, -7880, -7771, -7660, -7547, -7431, -7314, -7193,
    -7071, -6947, -6820, -6691, -6561, -6428, -6293, -6157, -6018, -5878, -5736, -5592, -5446, -5299, -5150,
    -5000, -4848, -4695, -4540, -4384, -4226, -4067, -3907, -3746, -3584, -3420, -3256, -3090, -2924, -2756,
    -2588, -2419, -2250, -2079, -1908, -1736, -1564, -1392, -1219, -1045, -872, -698, -523, -349, -175,
    0, 175, 349, 523, 698, 872, 1045, 1219, 1392, 1564, 1736, 1908, 2079, 2250, 2419,
    2588, 2756, 2924, 3090, 3256, 3420, 3584, 3746, 3907, 4067, 4226, 4384, 4540, 4695, 4848,
    5000, 5150, 5299, 5446, 5592, 5736, 5878, 6018, 6157, 6293, 6428, 6561, 6691, 6820, 6947,
    7071, 7193, 7314, 7431, 7547, 7660, 7771, 7880, 7986, 8090, 8192, 8290, 8387, 8480, 8572,
    8660, 8746, 8829, 8910, 8988, 9063, 9135, 9205, 9272, 9336, 9397, 9455, 9511, 9563, 9613,
    9659, 9703, 9744, 9781, 9816, 9848, 9877, 9903, 9925, 9945, 9962, 9976, 9986, 9994, 9998,
};

// Copies forward byte by byte; a count of 0 writes nothing.
void NVMemcpy(void* dst, const void* src, DWORD count)
{
    BYTE* d = static_cast<BYTE*>(dst);
    const BYTE* s = static_cast<const BYTE*>(src);
    for (DWORD i = 0; i < count; ++i)
        d[i] = s[i];
}

void NVMemset(void* dst, BYTE value, DWORD count)
{
    BYTE* d = static_cast<BYTE*>(dst);
    for (DWORD i = 0; i < count; ++i)
        d[i] = value;
}

namespace {

template <typename C>
DWORD Length(const C* s)
{
    DWORD n = 0;
    while (s[n])
        ++n;
    return n;
}

// The do-while copies the terminator before testing it, so the count includes it: "abc" gives 4
// and "" gives 1.
template <typename C>
WORD Copy(C* dst, const C* src)
{
    WORD n = 0;
    do {
        dst[n] = src[n];
    } while (src[n++]);
    return n;
}

// Stops after a copied terminator or after n characters, whichever comes first. "abc" with n = 3
// returns 3 and writes no terminator.
template <typename C>
WORD CopyN(C* dst, const C* src, WORD n)
{
    WORD i = 0;
    while (i < n) {
        dst[i] = src[i];
        if (src[i++] == 0)
            break;
    }
    return i;
}

// Only 0 or 1 comes back. When one string is a prefix of the other, its terminator meets the
// other's next character and counts as a difference.
template <typename C>
int Compare(const C* a, const C* b)
{
    for (;; ++a, ++b) {
        if (*a != *b)
            return 1;
        if (*a == 0)
            return 0;
    }
}

// Equal when all n characters match, or when both strings end together within them; n = 0 is
// always equal.
template <typename C>
int CompareN(const C* a, const C* b, WORD n)
{
    for (WORD i = 0; i < n; ++i) {
        if (a[i] != b[i])
            return 1;
        if (a[i] == 0)
            return 0;
    }
    return 0;
}

} // namespace

DWORD NVWStrlen(LPCWSTR s) { return Length(s) * 2; }
WORD NVWStrcpy(LPWSTR dst, LPCWSTR src) { return Copy(dst, src); }
WORD NVWStrncpy(LPWSTR dst, LPCWSTR src, WORD n) { return CopyN(dst, src, n); }
int NVWStrcmp(LPCWSTR a, LPCWSTR b) { return Compare(a, b); }
int NVWStrncmp(LPCWSTR a, LPCWSTR b, WORD n) { return CompareN(a, b, n); }

WORD NVStrlen(LPCSTR s) { return static_cast<WORD>(Length(s)); }
WORD NVStrcpy(LPSTR dst, LPCSTR src) { return Copy(dst, src); }
WORD NVStrncpy(LPSTR dst, LPCSTR src, WORD n) { return CopyN(dst, src, n); }
int NVStrcmp(LPCSTR a, LPCSTR b) { return Compare(a, b); }

// Rounds half up by comparing twice the remainder with b. 7/2 gives q 3 and remainder 1; 2 >= 2,
// so the result is 4. 4/3 stays 1, since 2 < 3.
DWORD NVrdiv(DWORD a, DWORD b)
{
    if (b == 0)
        return 0;   // no quotient exists; callers never divide by an empty size on purpose
    DWORD q = a / b;
    // Twice a remainder can pass 2^32, so it is formed in 64 bits. 0x80000000 / 0xFFFFFFFF leaves
    // remainder 0x80000000; twice that exceeds b, so the result is 1.
    uint64_t twiceRem = 2ull * (a % b);
    return twiceRem >= b ? q + 1 : q;
}

// Adding half the divisor before dividing rounds half up. 2100 to inch is (210000 + 127) / 254 =
// 827; 850 to mm is (215900 + 50) / 100 = 2159. The products fit a DWORD for any WORD input.
WORD Convertmminch(WORD value, int toInch)
{
    DWORD v = value;
    return static_cast<WORD>(toInch ? (v * 100 + 127) / 254 : (v * 254 + 50) / 100);
}

LONG NVlabs(LONG v) { return v < 0 ? -v : v; }

void NVOrderXcg(LONG* a, LONG* b)
{
    if (*b < *a) {
        LONG t = *a;
        *a = *b;
        *b = t;
    }
}

LONG NVHypot(LONG a, LONG b)
{
    // Magnitudes and squares in 64 bits: a 32-bit running sum of the squares
    // overflows for vectors longer than about 46000.
    uint64_t ma = a < 0 ? 0ull - static_cast<uint64_t>(static_cast<int64_t>(a)) : static_cast<uint64_t>(a);
    // Negating in 64 bits lets INT32_MIN give 2^31 instead of overflowing; the cap at the end then
    // applies.
    uint64_t mb = b < 0 ? 0ull - static_cast<uint64_t>(static_cast<int64_t>(b)) : static_cast<uint64_t>(b);
    uint64_t n;
    // With one side zero, the length is exactly the other magnitude and needs no search.
    if (ma == 0) {
        n = mb;
    } else if (mb == 0) {
        n = ma;
    } else {
        // Smallest n with n^2 >= a^2 + b^2 (< 2^63, no overflow).
        uint64_t sum = ma * ma + mb * mb;
        // Binary search for the ceiling root. For (3, 4): sum 25, lo 4, hi 7. Mid 5 squares to 25,
        // so hi becomes 5; mid 4 gives 16 < 25, so lo becomes 5; the result is 5. (1, 1) gives 2.
        // Mid stays below 2^32, so its square fits in 64 bits.
        uint64_t lo = ma > mb ? ma : mb, hi = ma + mb;   // max <= n <= a + b
        while (lo < hi) {
            uint64_t mid = lo + (hi - lo) / 2;
            if (mid * mid >= sum)
                hi = mid;
            else
                lo = mid + 1;
        }
        n = lo;
    }
    // The cap is reached only for magnitudes near 2^31, e.g. (INT32_MIN, 0).
    return n > 0x7FFFFFFFull ? 0x7FFFFFFF : static_cast<LONG>(n);
}

LPSTR NVUnicodeToMultibyteN(LPCWSTR s, int n, int* outLength)
{
    if (!s || n <= 0 || n > 0x3FFFFFFE)
        return nullptr;
    // Converting exactly n characters measures no terminator into size.
    int size = NVSysWideToMultiByte(CP_ACP, s, n, nullptr, 0);
    if (size <= 0)
        return nullptr;
    // 2n + 1 bytes hold any double-byte form; a wider code page gets room too.
    DWORD bytes = static_cast<DWORD>(size > 2 * n ? size : 2 * n) + 1;
    // The block is max(size, 2n) + 1 bytes: 5 Latin characters in code page 1252 give 11 bytes,
    // and 2 double-byte ones in 932 give 5. The conversion writes only size bytes and no
    // terminator, so the rest of the block follows done.
    LPSTR out = static_cast<LPSTR>(NVSysAlloc(bytes));
    if (!out)
        return nullptr;
    int done = NVSysWideToMultiByte(CP_ACP, s, n, out, size);
    if (done <= 0) {
        NVSysFree(out);
        return nullptr;
    }
    // outLength is set only on success.
    if (outLength)
        *outLength = done;
    return out;
}

LPSTR NVUnicodeToMultibyte(LPCWSTR s)
{
    if (!s)
        return nullptr;
    // With -1 the measured size includes the terminator, and the block adds one byte more, so 5
    // characters take 7 bytes.
    int size = NVSysWideToMultiByte(CP_ACP, s, -1, nullptr, 0);
    if (size <= 0)
        return nullptr;
    LPSTR out = static_cast<LPSTR>(NVSysAlloc(static_cast<DWORD>(size) + 1));
    if (!out)
        return nullptr;
    if (NVSysWideToMultiByte(CP_ACP, s, -1, out, size) <= 0) {
        NVSysFree(out);
        return nullptr;
    }
    return out;
}

LPWSTR NVMultibyteToUnicode(LPCSTR s)
{
    if (!s)
        return nullptr;
    // chars counts the terminator, and 2 more bytes are added: 2 characters take 3 x 2 + 2 = 8
    // bytes.
    int chars = NVSysMultiByteToWide(CP_ACP, s, -1, nullptr, 0);
    if (chars <= 0)
        return nullptr;
    LPWSTR out = static_cast<LPWSTR>(NVSysAlloc(static_cast<DWORD>(chars) * 2 + 2));
    if (!out)
        return nullptr;
    if (NVSysMultiByteToWide(CP_ACP, s, -1, out, chars) <= 0) {
        NVSysFree(out);
        return nullptr;
    }
    return out;
}

// Uses sin(-x) = -sin(x), so the index is the magnitude mod 360, in 0..359. The 64-bit d lets
// INT32_MIN be negated. -30 gives -5000, and 390 gives table[30] = 5000.
LONG NVSin(LONG degrees)
{
    int64_t d = degrees;
    return d >= 0 ? TrigonometricTable[d % 360] : -TrigonometricTable[(-d) % 360];
}

// Cosine is even and equals the sine 90 degrees on, so -60 reads table[150] = 5000 and 359 reads
// table[449] = 9998.
LONG NVCos(LONG degrees)
{
    int64_t d = degrees < 0 ? -static_cast<int64_t>(degrees) : degrees;
    return TrigonometricTable[90 + d % 360];
}

int NVLocMBIsFirstChar(BYTE) { return 0; }
