// Small string, memory, arithmetic and code-page helpers of the driver
// settings model. They hold no state; their result forms (byte counts, 0/1
// comparison results, rounding) are relied on by every caller.
#pragma once
#include <windows.h>

// sin(k degrees) x 10000, rounded, for k = 0..449: the 90 entries beyond 359
// let the cosine read from entry 90 on without wrapping.
extern const SHORT TrigonometricTable[450];

void NVMemcpy(void* dst, const void* src, DWORD count);
void NVMemset(void* dst, BYTE value, DWORD count);

// Length of a wide string in BYTES (characters before the terminator x 2).
DWORD NVWStrlen(LPCWSTR s);
// Copies up to and including the terminator; characters copied, terminator included.
WORD NVWStrcpy(LPWSTR dst, LPCWSTR src);
// Copies at most n characters, stopping after a copied terminator. A source
// of n or more characters leaves dst unterminated.
WORD NVWStrncpy(LPWSTR dst, LPCWSTR src, WORD n);
// 0 when equal, 1 when different; no ordering.
int NVWStrcmp(LPCWSTR a, LPCWSTR b);
int NVWStrncmp(LPCWSTR a, LPCWSTR b, WORD n);

WORD NVStrlen(LPCSTR s);
WORD NVStrcpy(LPSTR dst, LPCSTR src);
WORD NVStrncpy(LPSTR dst, LPCSTR src, WORD n);
int NVStrcmp(LPCSTR a, LPCSTR b);

// a / b rounded half up; 0 when b is 0.
DWORD NVrdiv(DWORD a, DWORD b);
// toInch != 0: 0.1 mm -> 0.01 inch; else 0.01 inch -> 0.1 mm; rounded.
WORD Convertmminch(WORD value, int toInch);
LONG NVlabs(LONG v);
// Swaps *a and *b when *b < *a (signed).
void NVOrderXcg(LONG* a, LONG* b);
// Integer length of the vector (a, b), rounded up; saturates at 0x7FFFFFFF.
LONG NVHypot(LONG a, LONG b);

// Code-page conversions in the system's ANSI code page. Each returns a new
// zero-filled global-memory block (GlobalFree) or none.
LPSTR NVUnicodeToMultibyteN(LPCWSTR s, int n, int* outLength);
LPSTR NVUnicodeToMultibyte(LPCWSTR s);
LPWSTR NVMultibyteToUnicode(LPCSTR s);

// Sine and cosine of whole degrees, x 10000.
LONG NVSin(LONG degrees);
LONG NVCos(LONG degrees);

// These builds have no lead bytes in their localisation layer.
int NVLocMBIsFirstChar(BYTE c);
