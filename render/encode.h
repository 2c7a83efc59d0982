// Encoded vector mode: figure and path commands as packed 4-bit digits.
// Numbers are a sign-and-length digit and their magnitude in hexadecimal;
// commands are the digit F and their code; digits go two to a byte across
// numbers.
#pragma once
#include <string>
#include <vector>
#include "channel.h"

// Command codes: the position of the command in the list the printer learns.
enum {
    NV_EC_END = 0,
    NV_EC_bG = 1,
    NV_EC_lG = 2,
    NV_EC_pG = 3,
    NV_EC_eG = 4,
    NV_EC_rG = 5,
    NV_EC_bgpG = 6,
    NV_EC_enpG = 7,
    NV_EC_mvpG = 8,
    NV_EC_lnpG = 9,
    NV_EC_bzpG = 10,
    NV_EC_clpG = 11,
    NV_EC_capG = 12,
    NV_EC_drpG = 13,
};

// The largest magnitude a number may have in the packed form; a figure
// with a larger one goes out in the plain form.
#define NV_ENCODE_MAX 65534

// The coding state of one writing function; zero at its start.
struct NVENCODE {
    DWORD bPending;  // a digit waits for the next one to fill its byte
    DWORD dwToken;   // digits of the last number, right-aligned
    BYTE bDigit;     // the waiting digit, low 4 bits
    DWORD cBits;     // length of dwToken in bits
};

LPCSTR NVEncodeGetCommands();
// Forms the token of v; FALSE (and no token) when |v| > NV_ENCODE_MAX.
BOOL NVEncodeData(NVENCODE* st, LONG v);
inline bool NVEncodeFits(LONG v) { return v >= -NV_ENCODE_MAX && v <= NV_ENCODE_MAX; }
// Writes count numbers (LONG); FALSE, with nothing of them written, when one
// does not fit the packed form.
BOOL NVEncode(NVCHNL* ch, NVENCODE* st, int count, ...);
BOOL NVEncodeArray(NVCHNL* ch, NVENCODE* st, const LONG* v, int count);
void NVEncodeCommand(NVCHNL* ch, NVENCODE* st, int code);

// Reads packed data back (for the stream decoder and tests): numbers and
// command names, e.g. "mvpG 0 100 200", until code 0 or the end. used
// tells how many bytes were read; ended, whether code 0 closed the data
// (false: the bytes ran out inside it). names, when given, is the command
// list the stream declared (code n = names[n]); else the list above. A lead
// digit of 4 (12 negative) carries eight digits: numbers beyond the packed
// range of the later generation's compact mode.
std::vector<std::string> NVDecodeEncoded(const std::string& bytes, size_t* used, bool* ended = nullptr,
                                         const std::vector<std::string>* names = nullptr);
// The names of a declared command list ("lGbGpG..."): each runs to its
// capital letter; index 0 is left empty so that code n is names[n].
std::vector<std::string> NVSplitCommandList(const std::string& list);
