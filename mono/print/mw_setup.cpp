// Document, page and job set-up: the KWL lines of the document, units,
// resolution, halftone, paper and orientation, the glyph-set budget, the
// page frame.
#include <cstring>

#include "despool/kwl_block.h"
#include "mono/ui/common/monolib.h"
#include "mw_internal.h"

namespace monowrt {

namespace {

// Starts and ends documents and pages by writing the printer's set-up commands. DocumentStart
// loads the model and the paper table and sets resolution, the glyph budget and the first pattern
// and font numbers. It also stores the compression module's entry points used for raster output,
// runs the KWL generator's first export, and then writes unit, resolution, halftone, paper and
// orientation commands. PageStart and PageEnd count pages and restore state around a stored form,
// and DocumentEnd calls the generator's second export and frees the compression module.
// DocumentStart must come first, because PerResolution, which it calls, stores the glyph-set count
// that it then sends.
struct ResRow {
    LONG cell, divisor, screen[4];
};
// 300, 600 and 1200 dpi have their own rows; any other resolution gets the 300 dpi cell and
// divisor with the 600 dpi screens.
const ResRow& ResOf(int resX) {
    static const ResRow k300 = {192, 176, {106, 71, 71, 53}}, k600 = {384, 352, {141, 106, 71, 53}},
                        k1200 = {768, 704, {156, 121, 71, 53}}, kOther = {192, 176, {141, 106, 71, 53}};
    return resX == 300 ? k300 : resX == 600 ? k600 : resX == 1200 ? k1200 : kOther;
}

// Snaps to the next power of two when k is at least 3/4 of that power or more: 8000 gives 8192,
// and anything below 3072 gives 0.
int64_t StepA(int64_t k) {
    return k >= 31744 ? 32768 : k >= 15360 ? 16384 : k >= 7168 ? 8192 : k >= 3072 ? 4096 : 0;
}
// Gives the largest listed value not above k, so 70000 gives 65536 and anything below 8192 gives
// 0.
int64_t StepB(int64_t k) {
    for (int64_t v : {245760, 131072, 65536, 32768, 16384, 8192})
        if (k >= v) return v;
    return 0;
}
int64_t Clamp(int64_t v, int64_t lo, int64_t hi) { return v < lo ? lo : v > hi ? hi : v; }
// At 300 dpi the bounds are 51200 to 409600; elsewhere the lower bound is 102400 when baseK is
// below 4096, or 204800 otherwise.
int64_t RuleA(int64_t v, int resX, int64_t baseK) {
    if (resX == 300) return Clamp(v, 51200, 409600);
    return Clamp(v, baseK * 1024 < 4194304 ? 102400 : 204800, 1638400);
}
int64_t RuleB(int64_t v, int resX) {
    if (resX == 600) return Clamp(v, 204800, 1818624);
    if (resX == 1200) return Clamp(v, 614400, 5962752);
    return Clamp(v, 51200, 634880);
}

typedef DWORD (*PFN_Kwl)(spl::KwlParamBlock*);

// Indexed by the tone setting; rows 0 and 3 are empty and are never sent, because Halftone only
// sends settings 1, 2, 4 and 5.
const uint8_t kToneCurves[6][8] = {{}, {0, 0, 20, 40, 60, 80, 100, 100}, {0, 0, 30, 40, 60, 70, 100, 100}, {},
                                   {0, 0, 40, 30, 70, 60, 100, 100}, {0, 0, 40, 20, 80, 60, 100, 100}};

// The block is zeroed first, and without an output object the writer entries stay 0.
void FillBlock(Priv* p, spl::KwlParamBlock& k) {
    outmod::OutputObject* o = Out(p);
    std::memset(&k, 0, sizeof k);
    k.output = p->ctx->output;
    k.settings = delvo::AddressToDword(p->ctx);
    k.writeFormatted = o ? o->writeFormatted : 0;
    k.writeString = o ? o->writeString : 0;
}

}  // namespace

// Memory m and base b are in kilobytes and page is in bytes; classes 1 to 6 have formulas, and any
// other class returns false with both outputs 0.
bool GlyphBudget(int modelClass, int64_t m, int64_t b, int64_t page, int resX, int resY, uint32_t* budget,
                 uint32_t* sets) {
    *budget = *sets = 0;
    int64_t v;
    switch (modelClass) {
    case 1: v = RuleA((m * 1024 * 8 / 10 - page) / 3, resX, b); break;
    case 2: {
        const int64_t x = StepA(m - b), r = x / 2 + (resX == 300 ? 390 : 500);
        v = RuleA((m * 1024 - r * 1024 - page) / 3, resX, b);
        break;
    }
    case 3: {
        const int64_t x = StepA(m - b), r = (x / 1024) * 120 + (resX == 300 ? 336 : 446);
        v = RuleA((m * 1024 - r * 1024 - page) / 3, resX, b);
        break;
    }
    // Class 4 is the only formula without a clamp; only the bounds below limit it.
    case 4: v = ((((m - b) * 64) / 100 + b - 2 * (page / 1024) - 6144) / 3) * 1024; break;
    case 5: {
        const int64_t y = StepB(m - b);
        v = RuleB(((b + y - y * 24 / 100 - 6005) * 1024 - page) / 3, resX);
        break;
    }
    case 6: {
        const int64_t y = StepB(m - b);
        v = RuleB(((b + y - y * 36 / 100 - 8826) * 1024 - page) / 3, resX);
        break;
    }
    default: return false;
    }
    // A budget below nothing is no budget: the cache is off, never a huge
    // unsigned count.
    if (v < 0) v = 0;
    if (v > 0xFFFFFFFFll) v = 0xFFFFFFFFll;
    int64_t divisor = ResOf(resX).divisor;
    // The divisor doubles at a vertical resolution of 600 and quadruples at 1200.
    if (resY == 600) divisor *= 2;
    if (resY == 1200) divisor *= 4;
    const int64_t q = v / divisor;
    *budget = uint32_t(v);
    *sets = q > 32767 ? 32758 : q >= 2 ? uint32_t(q - 2) : 0;
    return true;
}

void Halftone(Priv* p) {
    const uint8_t* s = Settings(p);
    const ResRow& r = ResOf(p->resX);
    const WORD h = S16(s, 722);
    // A screen setting of 1 to 4 picks that entry; any other value uses the first.
    Write(p, GS "1;45;%ulhtmE", r.screen[(h >= 1 && h <= 4) ? h - 1 : 0]);
    const WORD t = S16(s, 724);
    if (t == 1 || t == 2 || t == 4 || t == 5) {
        WriteString(p, GS "8;1ccr{E");
        WriteBytes(p, kToneCurves[t], 8);
    }
}

namespace {

DWORD PerResolution(Priv* p) {
    PageState* st = p->state;
    // The cell words are written before the model load, so a failed load still leaves them set and
    // returns 0.
    st->word[25] = 0;
    st->word[26] = st->word[27] = uint32_t(ResOf(p->resX).cell);
    const NVModelInfo500* m = LoadModel(p);
    if (!m) return 0;
    const uint8_t* s = Settings(p);
    const int64_t memory = S32(s, 52);
    const WORD at = S16(reinterpret_cast<const uint8_t*>(m), 198);
    int64_t base = 0;
    // The word at 198 is an offset into the model to the base memory value; zero means a base of
    // 0.
    if (at) base = S32(reinterpret_cast<const uint8_t*>(m), at);
    // Page size in bytes at one bit per dot, from the width at 12 and the height at 16 in
    // settings.
    const int64_t page = int64_t(S32(s, 12)) * int64_t(S32(s, 16)) / 8;
    uint32_t budget = 0, sets = 0;
    // For an unknown class the result is ignored, and budget and sets stay 0.
    GlyphBudget(m->miGlyphClass, memory, base, page, int(p->resX), int(p->resY), &budget, &sets);
    spl::SplFreeMem(const_cast<NVModelInfo500*>(m));
    st->word[24] = budget;
    st->word[23] = sets;
    return sets;
}

void PaperType(Priv* p, const NVModelInfo500* m) {
    const WORD want = S16(Settings(p), 1176);
    const auto* mb = reinterpret_cast<const uint8_t*>(m);
    for (WORD i = 0; i < m->miMediaCount; ++i) {
        // Media rows are 10 bytes each, starting at miMediaList: the id is at offset 0 and the
        // six-byte name at offset 4.
        const uint8_t* row = mb + m->miMediaList + 10u * i;
        if (S16(row, 0) == want) {
            // Seven bytes with zero fill keep a full six-character name NUL-terminated.
            char name[7] = {};
            std::memcpy(name, row + 4, 6);
            // A paper type without a printer name has nothing to select.
            if (!name[0]) return;
            Compact(p, false);
            outmod::OutputObject* o = Out(p);
            outmod::OutEntry<outmod::PFN_OutWriteFormatted>(o, o->writeFormatted)(o, GS "%sptE", name);
            return;
        }
    }
}

void PaperByCodeOrSize(Priv* p, const NVPaperTable500* table) {
    const uint8_t* s = Settings(p);
    // The id comes from offset 680 when either low bit of byte 658 is set, and from offset 38
    // otherwise.
    const WORD id = (s[658] & 0x03) ? S16(s, 680) : S16(s, 38);
    // Id 256 and ids of 1000 and up skip the table and are sent as a size.
    if (id != 256 && id < 1000) {
        const NVPaperTableRow500* row = NVFindPaperRow500(table, id);
        if (row && row->command[0]) {
            char code[11] = {};
            std::memcpy(code, row->command, 10);
            Compact(p, false);
            outmod::OutputObject* o = Out(p);
            outmod::OutEntry<outmod::PFN_OutWriteFormatted>(o, o->writeFormatted)(o, GS "%spsE", code);
            return;
        }
    }
    // The size adds both margins to each dimension; orientation 1 sends width first, any other
    // value sends length first.
    const LONG w = LONG(S32(s, 12)) + 2 * p->offX, l = LONG(S32(s, 16)) + 2 * p->offY;
    if (S16(s, 36) == 1)
        Write(p, GS "-1;%ul;%ulpsE", w, l);
    else
        Write(p, GS "-1;%ul;%ulpsE", l, w);
}

}  // namespace

DWORD DocumentStart(Priv* p) {
    const uint8_t* s = Settings(p);
    const NVModelInfo500* m = LoadModel(p);
    if (!m) return 0;
    p->baseX = m->miBaseResX;
    p->baseY = m->miBaseResY;
    p->resX = S16(s, 652);
    p->resY = S16(s, 654);
    // Runs after resX and resY are set, since the budget uses them; its return value is not
    // checked here.
    PerResolution(p);
    const bool form = FormCreation(p);
    p->firstPattern = form ? 16 : 0;
    p->firstFont = form ? 16 : 1;
    auto* table = static_cast<const NVPaperTable500*>(spl::NVLoadResource(p->resource, 1025, 513));
    // Frees whatever is held so far; it is used only on the failure returns.
    auto freeAll = [&](HMODULE a, HMODULE b) {
        if (a) FreeLibrary(a);
        if (b) FreeLibrary(b);
        spl::SplFreeMem(const_cast<NVModelInfo500*>(m));
        spl::SplFreeMem(const_cast<NVPaperTable500*>(table));
    };
    if (!table) {
        freeAll(nullptr, nullptr);
        return 0;
    }
    // 0xFFFF means no stored form; FindForm may replace it.
    p->storedForm = 0xFFFF;
    if (S16(s, 702) == 1) FindForm(p, m);
    HMODULE gen = LoadModuleKind(p, spl::kModKwlGen);
    // The compression module is loaded only when the generator is.
    HMODULE comp = gen ? LoadModuleKind(p, spl::kModCompress) : nullptr;
    auto init = gen ? reinterpret_cast<PFN_Kwl>(reinterpret_cast<void*>(GetProcAddress(gen, MAKEINTRESOURCEA(1))))
                    : nullptr;
    auto proc = [&](int n) { return comp ? reinterpret_cast<void*>(GetProcAddress(comp, MAKEINTRESOURCEA(n))) : nullptr; };
    p->workSize = reinterpret_cast<PFN_WorkSize>(proc(1));
    p->compressRows = reinterpret_cast<PFN_Compress>(proc(2));
    p->compressGlyph = reinterpret_cast<PFN_GlyphCompress>(proc(7));
    p->decode = reinterpret_cast<PFN_Decode>(proc(5));
    // Any missing entry point fails the document, and p->compress is then left unset.
    if (!init || !p->workSize || !p->compressRows || !p->compressGlyph || !p->decode) {
        freeAll(gen, comp);
        return 0;
    }
    p->compress = comp;
    spl::KwlParamBlock k;
    FillBlock(p, k);
    k.model = delvo::AddressToDword(m);
    k.paperTable = delvo::AddressToDword(table);
    k.formNumber = p->storedForm;
    // The word at settings offset 44 is set to 1 only while the generator's init runs, and
    // restored afterwards.
    uint8_t* colour = p->ctx->settings + 44;
    uint16_t keep;
    std::memcpy(&keep, colour, 2);
    const uint16_t one = 1;
    std::memcpy(colour, &one, 2);
    init(&k);
    std::memcpy(colour, &keep, 2);
    delvo::ReleaseAddressDword(m);
    delvo::ReleaseAddressDword(table);
    FreeLibrary(gen);

    // Margins are scaled from base to device resolution: 50 at base 300 becomes 100 at 600.
    p->offX = p->baseX ? LONG(m->miMarginLeft) * p->resX / p->baseX : 0;
    p->offY = p->baseY ? LONG(m->miMarginTop) * p->resY / p->baseY : 0;

    if (!form) {
        WriteString(p, GS "rhE");
        if (s[658] & 0x04) Write(p, GS "%uldpsE", LONG((s[1120] & 0x10) ? 2 : 1));
    }
    Write(p, GS "%ul;0mmE", 1);
    // The unit is 7200 / resX written as a decimal fraction: 600 gives "0.12", 300 gives "0.24",
    // and 1200 gives "0.06" through the second format.
    if (p->resX <= 720)
        Write(p, GS "%ul;0.%ulmuE", 0, p->resX ? 7200 / p->resX : 0);
    else
        Write(p, GS "%ul;0.0%ulmuE", 0, 7200 / p->resX);
    Write(p, GS "%ulcsE", 1);
    Write(p, GS "%ultsE", 2);
    Write(p, GS "%ul;%ul;%uldrE", 2, p->resX, p->resX);
    Write(p, GS "%ul;%ul;%uldrE", 0, p->resX, p->resX);
    Write(p, GS "%ul;%ul;%uldrE", 9, p->resX, p->resX);
    Halftone(p);
    if (p->compact & kCompactAccepted)
        WriteString(p, GS "54;1ec{ElGbGpGmvpGlnpGbzpGclpGbgpGenpGrrpGcapGrGeavpGefvpGdrpG");
    if (!form) Write(p, GS "%lsarG", 2);
    WriteString(p, GS "0alfP");
    WriteString(p, GS "0affP");
    Write(p, GS "%ul;%ul;%ulclfP", 0, 0, 0);
    Write(p, GS "%ulpmP", 0);
    MarkAttributesUnknown(p);
    // Sends the glyph-set count that PerResolution stored in word 23.
    Write(p, GS "%ulibI", LONG(p->state->word[23]));
    Write(p, GS "%uliaF", 32);
    if (!form) {
        PaperType(p, m);
        PaperByCodeOrSize(p, table);
        // Orientation is the word at 36 plus 1 when bit 0x10 of byte 658 is set, and minus 1
        // otherwise.
        const LONG orient = (s[658] & 0x10) ? LONG(S16(s, 36)) + 1 : LONG(S16(s, 36)) - 1;
        Write(p, GS "%ulpoE", orient);
    }
    // The overlay is downloaded only when forms are enabled, no stored form was found and an
    // overlay path exists.
    if (S16(s, 702) == 1 && p->storedForm == 0xFFFF && p->overlayPath[0]) DownloadOverlay(p);
    Write(p, GS "%ulabP", 1);
    spl::SplFreeMem(const_cast<NVModelInfo500*>(m));
    spl::SplFreeMem(const_cast<NVPaperTable500*>(table));
    return 1;
}

DWORD PageStart(Priv* p) {
    const uint8_t* s = Settings(p);
    if (!FormCreation(p)) {
        const WORD flags = S16(s, 700);
        // With bit 0x1000 set, the first page sends 1; with 0x2000 also set, page number 2 (when
        // bit 0x04 of byte 658 is set) or page number 1 sends 0.
        if (flags & 0x1000) {
            if (p->pages == 0) Write(p, GS "%lmfO", 1);
            const DWORD second = (s[658] & 0x04) ? 2 : 1;
            if ((flags & 0x2000) && p->pages == second) Write(p, GS "%lmfO", 0);
        }
        // formFlags bit 1 is set by PageEnd, so these attributes are resent on pages after the
        // first one that used a stored form.
        if (p->storedForm != 0xFFFF && (p->formFlags & 1)) {
            Write(p, GS "%ulcsE", 1);
            Write(p, GS "%lsarG", 2);
            MarkAttributesUnknown(p);
            Write(p, GS "%ultsE", 2);
            Halftone(p);
        }
    }
    // Pages are counted in form creation too.
    ++p->pages;
    return 1;
}

DWORD PageEnd(Priv* p) {
    if (!FormCreation(p)) {
        // Form state is reset before the form feed whenever a stored form is in use.
        if (S16(Settings(p), 702) == 1 && p->storedForm != 0xFFFF) {
            Write(p, GS "%ulcsE", 0);
            Write(p, GS "%ulbcI", 0);
            Write(p, GS "%lsarG", 0);
            p->formFlags |= 1;
        }
        WriteString(p, "\x0C");
    }
    return Flush(p);
}

DWORD DocumentEnd(Priv* p) {
    if (!FormCreation(p)) WriteString(p, GS "rhE");
    HMODULE gen = LoadModuleKind(p, spl::kModKwlGen);
    // The generator's second export ends the job; if it is missing, the function returns 0 and the
    // compression module stays loaded.
    auto end = gen ? reinterpret_cast<PFN_Kwl>(reinterpret_cast<void*>(GetProcAddress(gen, MAKEINTRESOURCEA(2))))
                   : nullptr;
    if (!end) {
        if (gen) FreeLibrary(gen);
        return 0;
    }
    spl::KwlParamBlock k;
    FillBlock(p, k);
    end(&k);
    FreeLibrary(gen);
    // The compression module loaded in DocumentStart is freed here, and the pointer is cleared so
    // it is not freed twice.
    if (p->compress) FreeLibrary(p->compress);
    p->compress = nullptr;
    return Flush(p);
}

}  // namespace monowrt
