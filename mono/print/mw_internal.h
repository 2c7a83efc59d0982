// The print module's private state and its writer: templates go out through
// the output object's WriteFormatted, fixed strings through WriteString and
// data through WriteBytes; the 15 path and figure commands go out in
// compact command mode on models that accept it.
#pragma once
#include <windows.h>
#include <cstdint>
#include <cstring>
#include <vector>

#include "delvo/handles.h"
#include "despool/spl_modkeys.h"
#include "entry/module_abi.h"
#include "monowrt.h"
#include "mono/ui/common/model500.h"
#include "outside/outmod/output_object.h"

#define GS "\x1D"

namespace monowrt {

using spl::S16;
using spl::S32;

typedef DWORD (*PFN_WorkSize)(DWORD, LONG, LONG, LONG, LONG, const mono::ImageDescription*);
typedef DWORD (*PFN_Compress)(const mono::ImageDescription*, DWORD, LONG, LONG, LONG, LONG,
                              const mono::ImageDescription*, DWORD, const void*, void*, DWORD, void*);
typedef BOOL (*PFN_Decode)(const mono::ImageDescription*, const void*, void*);
typedef DWORD (*PFN_GlyphCompress)(LONG, LONG, LONG, const void*, void*, DWORD);

enum : uint8_t { kCompactAccepted = 0x01, kCompactOn = 0x02 };
enum : LONG { kUnknown = -1 };
enum : int { kModPtnGen = 12 };
constexpr LONG kPosUnknownX = 0x7FFFFFFF;
constexpr LONG kPosUnknownY = -0x7FFFFFFF - 1;

struct FontBlock {
    LONG id, width, height, rotation, slant, flags;
};

// The module's own state, allocated from its private heap.
struct Priv {
    HANDLE heap;
    HMODULE resource;
    HMODULE compress;
    PFN_WorkSize workSize;
    PFN_Compress compressRows;
    PFN_GlyphCompress compressGlyph;
    PFN_Decode decode;
    jobctl::JcContext* ctx;
    PageState* state;
    LONG baseX, baseY, resX, resY;
    // kept graphics state
    LONG clipMode;
    bool clipKept;
    LONG clipRect[4];
    LONG offX, offY;
    bool hatchDown[6];
    uint32_t hatchKey[6][4];  // resolutions, colour, background
    LONG lineWidth, lineCap, lineJoin, lineStyle;
    uint32_t dashFlags;       // bit 29 user list kept, bit 30 alternate list kept
    LONG dashKey[5][3];       // per dash style 1-4: width, resolutions (0 none)
    uint32_t userCount;
    LONG* userValues;
    LONG curX, curY;
    LONG drawMode, fillRule, rop[5], colour[3], fillFlag[2], fillPattern[2], bcI, irG;
    // font state
    FontBlock font[2];        // 0 double-byte fonts, 1 others
    LONG fontId, fontMode, originX, originY;
    // path state
    LONG depth, pathRule, pathFlags, lastX, lastY, clipPair[2], clipFlags;
    bool outlineDrawn;
    LONG firstPattern, firstFont;
    // form overlay
    WORD storedForm;
    DWORD placement;
    char overlayPath[MAX_PATH];
    DWORD formFlags;
    uint8_t compact;
    LONG lastMethod, lastVariant;
    DWORD pages;
    // record copies
    uint8_t* clipCopy;
    uint8_t* penCopy;
    uint8_t* brushCopy;
    uint8_t* colourCopy;
    uint8_t* mixCopy;
    DWORD clipLen, penLen, brushLen;
};

Priv* PrivOf(void* ctx);
inline const uint8_t* Settings(const Priv* p) { return p->ctx->settings; }
inline bool FormCreation(const Priv* p) { return S16(Settings(p), 702) == 2; }
inline int32_t R32(const void* p, size_t at) {
    int32_t v;
    std::memcpy(&v, static_cast<const uint8_t*>(p) + at, 4);
    return v;
}
// A 32-bit coordinate or size of a record, held to what a sheet can hold
// (a page file may carry anything; the arithmetic on it must not overflow).
inline LONG C32(const void* p, size_t at) {
    const int32_t v = R32(p, at);
    return v > 0x10000000 ? 0x10000000 : v < -0x10000000 ? -0x10000000 : v;
}
inline int16_t R16(const void* p, size_t at) {
    int16_t v;
    std::memcpy(&v, static_cast<const uint8_t*>(p) + at, 2);
    return v;
}
inline LONG Grey(uint32_t rgbRed, uint32_t g, uint32_t b) { return LONG((rgbRed * 30 + g * 59 + b * 11) / 100); }
// 0x00BBGGRR
inline LONG GreyOfColour(uint32_t c) { return Grey(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

void* HeapGet(Priv* p, size_t n);
void HeapPut(Priv* p, void* block);

// ---- writing -----------------------------------------------------------------------
outmod::OutputObject* Out(const Priv* p);
void Compact(Priv* p, bool enter);
BOOL WriteString(Priv* p, LPCSTR text);
BOOL WriteBytes(Priv* p, const void* data, DWORD n);
BOOL WriteNums(Priv* p, LPCSTR tmpl, const LONG* v, int n);
template <class... A>
BOOL Write(Priv* p, LPCSTR tmpl, A... a) {
    const LONG v[] = {LONG(a)..., 0};
    return WriteNums(p, tmpl, v, int(sizeof...(A)));
}
// The nibble code of numbers and the 15 compact command codes.
struct Pending {
    bool pending = false;
    uint8_t nibble = 0;
};
void CompactNumbers(std::vector<uint8_t>& out, Pending& pend, const LONG* v, size_t n);
void CompactCode(std::vector<uint8_t>& out, Pending& pend, LPCSTR name);
// A command with a compact name: text template in form creation and on
// models without compact mode, else numbers and code.
BOOL Command(Priv* p, LPCSTR name, LPCSTR tmpl, const LONG* v, int n);
// A command of a variable number of numbers written from pieces (GS, the
// numbers, then the name without GS).
BOOL PieceCommand(Priv* p, LPCSTR name, const std::vector<LONG>& v);
BOOL Flush(Priv* p);

// ---- kept attributes ---------------------------------------------------------------
void SendDrawMode(Priv* p, LONG mode);
void SendFillRule(Priv* p, LONG rule);
void SendRop(Priv* p, int set, LONG op);
void SendColour(Priv* p, int set, LONG grey);
void SendFill(Priv* p, int set, LONG flag, LONG pattern);
void SendClipMode(Priv* p, LONG mode);
void MarkAttributesUnknown(Priv* p);
LONG MixToRop(WORD mix);
void ApplyClip(Priv* p, bool fromSetClip);
void ResetGraphics(Priv* p);

// ---- set-up -----------------------------------------------------------------------
DWORD DocumentStart(Priv* p);
DWORD DocumentEnd(Priv* p);
DWORD PageStart(Priv* p);
DWORD PageEnd(Priv* p);
void Halftone(Priv* p);
const NVModelInfo500* LoadModel(Priv* p);

// ---- pen and brush ----------------------------------------------------------------
DWORD PenSetUp(Priv* p, const uint8_t* pen);
DWORD BrushSetUp(Priv* p, const uint8_t* brush, int colourSet, int fillSet);

// ---- form overlay -----------------------------------------------------------------
void FindForm(Priv* p, const NVModelInfo500* m);
void DownloadOverlay(Priv* p);

HMODULE LoadModuleKind(Priv* p, int kind);
bool UseCompactPublic(const Priv* p);

}  // namespace monowrt
