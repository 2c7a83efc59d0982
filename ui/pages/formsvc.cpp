// The form-overlay service exports and the overlay calls of the pages.
#include "formsvc.h"
#include <cstring>
#include <string>
#include <vector>
#include "common/formbase.h"
#include "common/helpers.h"

namespace {

// Module handles below 33 count as a failed load, so a null handle and small error values both
// read as no engine.
bool Loaded(HMODULE m) { return (UINT_PTR)m >= 33; }

// One engine export for one call: loaded, bound, called, freed.
template <class Proc, class Call>
int WithEngine(HANDLE hPrinter, LPCSTR name, int missing, Call call) {
    // The engine is loaded afresh for each call and freed before returning, so no bound export
    // outlives the call.
    HMODULE engine = _LoadDLL(hPrinter, NVGen().overlayEngine);
    if (!Loaded(engine))
        return missing;
    // `missing` is answered both when the engine does not load and when the named export is not in
    // it; only a found export's own result replaces it.
    int result = missing;
    if (auto proc = NVBindProc<Proc>(engine, name))
        result = call(proc);
    _FreeDLL(engine);
    return result;
}

// A model record of this library, or none (GlobalFree).
NVModelInfo* Model(WORD id) { return (NVModelInfo*)NVGetResource(NVUiModule(), id, NV_RT_MODELINFO); }

// The papers of a list: the model's papers, the output list without the
// user-defined size and without papers the table knows but the model does
// not offer as output paper.
std::vector<WORD> ListPapers(const NVModelInfo* model, const NVPaperTableHeader* table, int outputList) {
    std::vector<WORD> ids;
    const NVPaperListEntry* e = NVModelTable<NVPaperListEntry>(model, model->papers);
    for (WORD i = 0; i < model->papers.count; ++i) {
        // For the output list two kinds are dropped: the user-defined size, and papers the table
        // knows whose class is not 1. A paper the table does not know stays in both lists.
        if (outputList && (e[i].wPaperID == NV_FORM_USER || (NVFindPaper(table, e[i].wPaperID) && e[i].wClass != 1)))
            continue;
        ids.push_back(e[i].wPaperID);
    }
    return ids;
}

// Percentage of num over den, truncated and held to 50..200; e.g. 1500 over 1000 gives 150, 4000
// over 2800 gives 142, and 1000 over 3000 gives 33, raised to 50. A den of zero or less answers
// 50.
int Ratio(int num, int den) {
    if (den <= 0)
        return 50;
    // The product is taken in 64 bits so num * 100 cannot overflow before the division.
    const long long r = (long long)num * 100 / den;
    return r < 50 ? 50 : r > 200 ? 200 : int(r);
}

// Device-font directories of a model: its own, then those of the extra list.
std::vector<WORD> FontDirectories(const NVModelInfo* model) {
    // The model's own id comes first, so its directory is searched before any of the extra list,
    // and in NVFormService the first directory holding the face wins.
    std::vector<WORD> dirs{model->wModelID};
    const NVFontCardEntry* e = NVModelTable<NVFontCardEntry>(model, model->fontCards);
    for (WORD i = 0; i < model->fontCards.count; ++i)
        dirs.push_back(e[i].wCardID);
    return dirs;
}

// Resource bytes are copied out rather than cast, since offsets inside a resource need not be
// aligned.
WORD U16(const BYTE* p) {
    WORD v;
    std::memcpy(&v, p, 2);
    return v;
}
DWORD U32(const BYTE* p) {
    DWORD v;
    std::memcpy(&v, p, 4);
    return v;
}

// The selection command of a metrics resource, read within its bytes.
bool SelectionCommand(WORD metricsId, std::string& out) {
    // Each offset read from the resource is checked against its size before use, so a short or
    // damaged metrics resource answers false instead of reading past it.
    auto* pfm = (BYTE*)NVGetResource(NVUiModule(), metricsId, NV_RT_FONTMETRICS);
    if (!pfm)
        return false;
    const DWORD size = DWORD(GlobalSize(pfm));
    bool ok = false;
    // The walk: a fixed part of 58 bytes; when bit 0 of byte 26 is set, 2*(byte33 - byte32 + 2)
    // more bytes follow (0x20 and 0x7F give 194, so ext is 252); the u32 at ext+24 is dri, the u32
    // at dri+20 is sel, and at sel+4 a u16 length n precedes n command bytes at sel+6.
    if (size >= 58) {
        DWORD ext = 58;
        if (pfm[26] & 1)
            ext += 2u * BYTE(pfm[33] - pfm[32] + 2);
        if (ext + 28 <= size) {
            const DWORD dri = U32(pfm + ext + 24);
            // A zero dri answers false; each test is written as size minus offset so that adding
            // to an offset cannot overflow.
            if (dri != 0 && dri <= size && size - dri >= 24) {
                const DWORD sel = U32(pfm + dri + 20);
                if (sel <= size && size - sel >= 6) {
                    const WORD n = U16(pfm + sel + 4);
                    // `out` is assigned only on success; on any failure it keeps what it held.
                    if (size - sel - 6 >= n) {
                        out.assign((const char*)pfm + sel + 6, n);
                        ok = true;
                    }
                }
            }
        }
    }
    GlobalFree(pfm);
    return ok;
}

// Searches one directory for the face; 1 found, 0 not there.
bool FindInDirectory(WORD dirId, const std::string& face, bool vertical, std::string& command) {
    // The layout read: a u16 entry count, then entries each starting with a u16 total length
    // (header included) and a u16 offset, within the body, of the u16 metrics id; the body is the
    // length less those 4 bytes.
    auto* dir = (BYTE*)NVGetResource(NVUiModule(), dirId, NV_RT_FONTDIR);
    if (!dir)
        return false;
    const DWORD size = DWORD(GlobalSize(dir));
    bool found = false;
    if (size >= 2) {
        const WORD entries = U16(dir);
        DWORD at = 2;
        for (WORD e = 0; e < entries && !found; ++e) {
            if (at + 4 > size)
                break;
            const WORD length = U16(dir + at), idOffset = U16(dir + at + 2);
            // A length below 4 or past the resource ends the scan, since later entries cannot be
            // located without it; a body too short for its fields only skips that entry.
            if (length < 4 || at + length > size)
                break;
            const BYTE* body = dir + at + 4;
            const DWORD bodySize = length - 4u;
            at += length;
            if (bodySize < 48 || DWORD(idOffset) + 2 > bodySize)
                continue;
            // The u32 at body offset 44 points at the face name, which must be NUL-terminated
            // inside the body before it is compared.
            const DWORD nameOffset = U32(body + 44);
            if (nameOffset >= bodySize || !std::memchr(body + nameOffset, 0, bodySize - nameOffset))
                continue;
            if (face != (const char*)body + nameOffset)
                continue;
            if (vertical && body[20] != 128)
                continue;   // vertical variants exist for Shift-JIS faces only
            // found takes the metrics result, so a face whose command cannot be read lets the
            // search go on in this directory and the next ones.
            found = SelectionCommand(U16(body + idOffset), command);
        }
    }
    GlobalFree(dir);
    return found;
}

}  // namespace

// ---- exports ----------------------------------------------------------------------------------

int _SetShortTable(WORD* table, int count, WORD id) {
    // Appends id at table[count] unless it is already among the first count entries; answers 1
    // when appended and 0 for a duplicate, so callers add the answer to their count. The caller
    // must leave room at table[count].
    for (int i = 0; i < count; ++i)
        if (table[i] == id)
            return 0;
    table[count] = id;
    return 1;
}

extern "C" int NVFormDrvSupportCapabilities(LPVOID, int mode, WORD* modelIds, WORD* classIds) {
    // Mode 0 reports the counts and mode 1 copies the lists, each into whichever pointer is not
    // null; mode 1's arrays are sized from mode 0's counts. Any other mode writes nothing, and
    // every mode answers 1.
    WORD models[NV_MAX_MODEL_ID] = {}, classes[3] = {};
    int nm = 0, nc = 0;
    // Every id from 1 to NV_MAX_MODEL_ID is probed; missing records are skipped, duplicates
    // collapsed, and classes stop at three distinct values.
    for (WORD id = 1; id <= NV_MAX_MODEL_ID; ++id) {
        NVModelInfo* m = Model(id);
        if (!m)
            continue;
        if (nm < NV_MAX_MODEL_ID)
            nm += _SetShortTable(models, nm, m->wModelID);
        const WORD* c = NVModelTable<WORD>(m, m->cmdLevels);
        for (WORD i = 0; i < m->cmdLevels.count && nc < 3; ++i)
            nc += _SetShortTable(classes, nc, c[i]);
        GlobalFree(m);
    }
    if (mode == 0) {
        if (modelIds)
            *modelIds = WORD(nm);
        if (classIds)
            *classIds = WORD(nc);
    } else if (mode == 1) {
        if (modelIds)
            std::memcpy(modelIds, models, nm * sizeof(WORD));
        if (classIds)
            std::memcpy(classIds, classes, nc * sizeof(WORD));
    }
    return 1;
}

// Answers the longest ANSI byte length among the list's names plus one for the terminator, or -1
// when the table or a conversion fails; *count gets the number of papers listed. An empty list
// answers 1.
int _GetPaperNameMaxLength(const NVModelInfo* model, WORD* count, int outputList) {
    auto* table = (NVPaperTableHeader*)NVGetResource(NVUiModule(), NV_PAPERTABLE_ID, NV_RT_PAPERTABLE);
    if (!table)
        return -1;
    const std::vector<WORD> ids = ListPapers(model, table, outputList);
    int longest = 0;
    for (WORD id : ids) {
        WCHAR name[64] = {};
        // A paper the table does not know, or one without a name string, is measured under the
        // user-defined size's name.
        if (!NVFindPaper(table, id) ||
            !NVGetPaperNameString(NVUiModule(), id, table, name, 64, !NVLangIsSupportString()))
            NVLoadString(NVUiModule(), NV_STR_USER_DEFINED_SIZE, name, 64, !NVLangIsSupportString());
        LPSTR ansi = NVUnicodeToMultibyte(name);
        if (!ansi) {
            GlobalFree(table);
            return -1;
        }
        const int n = int(std::strlen(ansi));
        GlobalFree(ansi);
        if (n > longest)
            longest = n;
    }
    GlobalFree(table);
    if (count)
        *count = WORD(ids.size());
    return longest + 1;
}

int _GetFormPaper(const NVModelInfo* model, NVOverlayPaper* out, int outputList, DWORD) {
    auto* table = (NVPaperTableHeader*)NVGetResource(NVUiModule(), NV_PAPERTABLE_ID, NV_RT_PAPERTABLE);
    if (!table)
        return 0;
    // The same outputList gives the same ids as _GetPaperNameMaxLength, so `out` must hold as many
    // entries as that call counted, and every entry is written with the same name size.
    const std::vector<WORD> ids = ListPapers(model, table, outputList);
    GlobalFree(table);
    WORD dummy = 0;
    // That call loads the table again; the count it returns is not needed here.
    const int nameSize = _GetPaperNameMaxLength(model, &dummy, outputList);
    if (nameSize <= 0)
        return 0;
    // The first paper that cannot be set answers 0, leaving the entries written so far in place.
    for (size_t i = 0; i < ids.size(); ++i)
        if (!NVFormSetPaper(NVUiModule(), model, ids[i], DWORD(nameSize), &out[i]))
            return 0;
    return 1;
}

// Mode 0 writes the ten-word header; mode 1 takes `out` as an array of eleven pointers and fills
// each one that is not null, but slots 1 and 6, the two paper lists, are required for success.
// Other modes write nothing yet answer 1 when both name lengths were found.
extern "C" int NVFormPrinterSpec(LPVOID, int mode, WORD modelId, LPVOID out) {
    NVModelInfo* m = Model(modelId);
    if (!m || !out) {
        if (m)
            GlobalFree(m);
        return 0;
    }
    WORD papers = 0, outPapers = 0;
    // Counts and name lengths come from the same lists _GetFormPaper fills, so mode 0's header
    // sizes mode 1's buffers.
    const int paperName = _GetPaperNameMaxLength(m, &papers, 0);
    const int outName = _GetPaperNameMaxLength(m, &outPapers, 1);
    int ok = paperName > 0 && outName > 0;
    WORD resCount = m->resolutions.count;
    if (m->wModelFlags1 & 0x4000)
        resCount = WORD(resCount / 2);   // each resolution listed with and without its class
    if (ok && mode == 0) {
        NVFormSpecHeader h = {2, papers, WORD(paperName), outPapers, WORD(outName), 3, resCount, 1, 32,
                              m->cmdLevels.count};
        std::memcpy(out, &h, sizeof h);
    } else if (ok && mode == 1) {
        void** slot = (void**)out;
        auto put = [](void* p, std::initializer_list<WORD> v) {
            if (p)
                std::memcpy(p, v.begin(), v.size() * sizeof(WORD));
        };
        put(slot[0], {1, 2});
        ok = slot[1] && _GetFormPaper(m, (NVOverlayPaper*)slot[1], 0, 0);
        put(slot[2], {2});
        put(slot[3], {0, 2, 4});
        put(slot[4], {200});
        put(slot[5], {50});
        if (ok)
            ok = slot[6] && _GetFormPaper(m, (NVOverlayPaper*)slot[6], 1, 0);
        // Entries with wZentrim set are skipped and at most resCount values are written; in the
        // tests model 1 gives {600, 300}.
        if (auto* dpi = (WORD*)slot[7]) {
            const NVResolutionEntry* e = NVModelTable<NVResolutionEntry>(m, m->resolutions);
            WORD n = 0;
            for (WORD i = 0; i < m->resolutions.count && n < resCount; ++i)
                if (!e[i].wZentrim)
                    dpi[n++] = e[i].wDpi;
        }
        put(slot[8], {2});
        // The fixed name field is copied whole; mode 0 announces 32 for its size.
        if (slot[9])
            std::memcpy(slot[9], m->szModelName, sizeof m->szModelName);
        if (slot[10])
            std::memcpy(slot[10], NVModelTable<WORD>(m, m->cmdLevels), m->cmdLevels.count * sizeof(WORD));
    }
    GlobalFree(m);
    return ok ? 1 : 0;
}

// Horizontal ratio in the low word, vertical in the high word, each of b's printable size over
// a's; e.g. 1000x2800 against 1500x4000 gives 150 and 142, so (142 << 16) | 150.
DWORD _CalculatePower(const NVFormSize* a, const NVFormSize* b) {
    const int h = Ratio(b->PrintWidth, a->PrintWidth), v = Ratio(b->PrintLength, a->PrintLength);
    return DWORD(WORD(h)) | (DWORD(WORD(v)) << 16);
}

extern "C" LONG NVFormFitMagnification(const NVFormSize* a, const NVFormSize* b, int mode) {
    switch (mode) {
    case 0:
        // The vertical ratio stands in the upper 16 bits.
        if (!a || !b)
            return -1;
        return LONG(_CalculatePower(a, b));
    case 2:
    case 4: {
        if (!a)
            return -1;
        // Half of each size's unprinted part is taken as the margin on each side; e.g. 2100x2970
        // printing 2000x2870 gives 50 and 50.
        const int lr = (a->Width - a->PrintWidth) / 2, tb = (a->Length - a->PrintLength) / 2;
        const int margins[4] = {lr, tb, lr, tb};
        // Sizes less margins of 0 or less leave nothing to divide by.
        if (a->Width - 2 * lr <= 0 || a->Length - 2 * tb <= 0)
            return 50;
        // Only a is read in these modes, so b may be null.
        return NVGetUpRatio(1, a->Width, a->Length, margins, mode);
    }
    default:
        // Any other mode answers 100 without reading either size.
        return 100;
    }
}

extern "C" int NVFormHelpFile(LPVOID, int which, LPSTR out) {
    if (!out)
        return 0;
    // The generation is told apart by its DEVMODE size: any dmSize other than the 3.51 one takes
    // the 4.0 names.
    const bool nt40 = NVGen().dmSize != kNVGenNT351.dmSize;
    const char* name = which == 1 ? (nt40 ? "ui40e.HLP" : "ui351e.HLP") : (nt40 ? "ui40.HLP" : "ui351.HLP");
    // `out` must hold at least 11 bytes, the longest name with its terminator.
    std::strcpy(out, name);
    return 1;
}

// Code 0 answers the model's form model code when flag 0x0040 and either 0x0080 or 0x0010 are set,
// else 0; code 1 looks up a device-font face and answers its command's length. An unknown model
// name or any other code answers 0.
extern "C" WORD NVFormService(int code, LPCSTR modelName, LPSTR buffer) {
    if (!modelName)
        return 0;
    const int id = NVGetPrinterID(NVUiModule(), modelName);
    if (id < 0)
        return 0;
    NVModelInfo* m = Model(WORD(id));
    if (!m)
        return 0;
    WORD result = 0;
    if (code == 0) {
        const WORD f = m->wModelFlags1;
        if ((f & 0x0040) && (f & (0x0080 | 0x0010)))
            result = m->wFormModelCode;
    } else if (code == 1 && buffer) {
        // The caller's buffer holds the face name (at most 107 bytes and
        // its terminator) and takes the command back.
        const size_t n = strnlen(buffer, NV_FORMSERVICE_BUFFER - 1);
        std::string face(buffer, n);
        // A leading '@' asks for the vertical variant and is removed before the search.
        const bool vertical = !face.empty() && face[0] == '@';
        if (vertical)
            face.erase(0, 1);
        std::string command;
        bool found = false;
        // Directories are searched in FontDirectories order; the first one holding the face
        // supplies the command.
        for (WORD dir : FontDirectories(m))
            if ((found = FindInDirectory(dir, face, vertical, command)))
                break;
        // A vertical command shorter than 7 bytes is dropped, since its first 7 bytes are replaced
        // below.
        if (found && !(vertical && command.size() < 7)) {
            // Truncating to 107 bytes leaves room for the terminator in the 108-byte buffer.
            if (command.size() > NV_FORMSERVICE_BUFFER - 1)
                command.resize(NV_FORMSERVICE_BUFFER - 1);
            if (vertical)
                command.replace(0, 7, "\x1D" "2;2ssF");
            // The buffer is written only when a command is answered; otherwise the face name stays
            // as the caller left it.
            std::memcpy(buffer, command.data(), command.size());
            buffer[command.size()] = 0;
            result = WORD(command.size());
        }
    }
    GlobalFree(m);
    return result;
}

// ---- calls of the engine --------------------------------------------------------------------

BOOL NVUiLibraryPath(HANDLE hPrinter, LPSTR out, DWORD size) {
    WCHAR path[MAX_PATH] = {};
    if (!out || !NVGetDriverConfig(hPrinter, path, MAX_PATH))
        return FALSE;
    LPSTR ansi = NVUnicodeToMultibyte(path);
    if (!ansi)
        return FALSE;
    const size_t n = std::strlen(ansi);
    // The path is copied only when it fits with its terminator (n < size); otherwise `out` is left
    // as it was and FALSE answered.
    const BOOL ok = n < size;
    if (ok)
        std::memcpy(out, ansi, n + 1);
    GlobalFree(ansi);
    return ok;
}

int NVCallDriverFormService(HANDLE hPrinter) {
    return WithEngine<int (*)()>(hPrinter, "NVDriverFormService", 0, [](auto f) { return f(); });
}

int NVCallGetFormListNum(HANDLE hPrinter) {
    return WithEngine<int (*)()>(hPrinter, "NVGetFormListNum", 0, [](auto f) { return f(); });
}

int NVCallGetFormList(HANDLE hPrinter, HWND hWnd, LONG lastIndex, DWORD* count, DWORD* ids, char (*names)[25]) {
    using Proc = int (*)(HWND, DWORD, LONG, DWORD, DWORD*, DWORD*, char (*)[25]);
    return WithEngine<Proc>(hPrinter, "NVGetFormList", 0,
                            [&](Proc f) { return f(hWnd, 0, lastIndex, 0, count, ids, names); });
}

int NVCallFormDetailsDlg(HANDLE hPrinter, HWND hWnd, NVOverlayPageInfo* info, WORD formModelCode, LPCSTR uiLibrary,
                         LPCSTR port, LONG* formId) {
    using Proc = int (*)(HWND, NVOverlayPageInfo*, WORD, LPCSTR, LPCSTR, LPCSTR, LONG*);
    // The printer name goes in ANSI, truncated to MAX_PATH - 1 bytes, and is empty when the
    // printer information or its conversion cannot be had; the zero fill keeps it terminated.
    char printer[MAX_PATH] = {};
    if (PRINTER_INFO_2W* pi = NVGetPrinterInfo2(hPrinter)) {
        if (pi->pPrinterName)
            if (LPSTR a = NVUnicodeToMultibyte(pi->pPrinterName)) {
                std::strncpy(printer, a, MAX_PATH - 1);
                GlobalFree(a);
            }
        GlobalFree(pi);
    }
    return WithEngine<Proc>(hPrinter, "NVFormDetailsDlg", 0, [&](Proc f) {
        return f(hWnd, info, formModelCode, printer, uiLibrary, port, formId);
    });
}

int NVCallCreateFormDlg(HANDLE hPrinter, HWND hWnd, NVOverlayPageInfo* info, LPCSTR uiLibrary, LONG* formId,
                        WORD* info1, WORD* info2) {
    using Proc = int (*)(HWND, NVOverlayPageInfo*, LPCSTR, LPCSTR, LONG*, WORD*, WORD*);
    return WithEngine<Proc>(hPrinter, "NVCreateFormDlg", 0,
                            [&](Proc f) { return f(hWnd, info, nullptr, uiLibrary, formId, info1, info2); });
}

int NVCallEntryFormEditDlg(HANDLE hPrinter, HWND hWnd, NVOverlayPageInfo* info, LPCSTR uiLibrary, LONG* formId) {
    using Proc = int (*)(HWND, NVOverlayPageInfo*, LPCSTR, LPCSTR, LONG*);
    return WithEngine<Proc>(hPrinter, "NVEntryFormEditDlg", 0,
                            [&](Proc f) { return f(hWnd, info, nullptr, uiLibrary, formId); });
}

int NVCallSetFormConfirm(HANDLE hPrinter, HWND hWnd, NVOverlayPageInfo* info, LPCSTR uiLibrary, LONG formId,
                         WORD formSearch) {
    using Proc = int (*)(HWND, NVOverlayPageInfo*, LPCSTR, LPCSTR, LONG, WORD);
    return WithEngine<Proc>(hPrinter, "NVSetFormConfirm", 0,
                            [&](Proc f) { return f(hWnd, info, nullptr, uiLibrary, formId, formSearch); });
}

int NVCallSearchForm(HANDLE hPrinter, NVOverlayPageInfo* info, WORD formKey, const WORD* classes, LONG formId,
                     WORD* value, LPSTR fileName) {
    // This call alone answers 1, not 0, when the engine or its export is missing; NVFormSearch
    // probes for the engine itself and treats its absence as no result.
    return WithEngine<NVSearchFormProc>(hPrinter, "NVSearchForm", 1, [&](NVSearchFormProc f) {
        return f(info, formKey, classes, formId, value, fileName);
    });
}

int NVCallSetDevOverlay(HANDLE hPrinter, NVOverlayPageInfo* info, WORD classCount, const WORD* classes, WORD kind,
                        WORD selectionMode, LPCSTR name, LONG formNumber, DWORD value4, LONG* out) {
    return WithEngine<NVSetDevOverlayProc>(hPrinter, "NVSetDevOverlay", 0, [&](NVSetDevOverlayProc f) {
        return f(info, classCount, classes, kind, selectionMode, name, formNumber, value4, 0, 0, out);
    });
}

// ---- the pages' operations --------------------------------------------------------------------

BOOL NVFormConfirm(HMODULE module, HWND hWnd, HANDLE hPrinter, DEVMODEW* dm, const NVModelInfo* model) {
    // The page info is built from the devmode and freed on every path after it is made.
    NVOverlayPageInfo* info = NVFormCreatePInfo(module, model, dm);
    if (!info)
        return 0;
    char path[MAX_PATH] = {};
    BOOL ok = FALSE;
    if (NVUiLibraryPath(hPrinter, path, sizeof path)) {
        const NVPrivate* p = NVPriv(dm);
        // Only an engine answer of exactly 1 counts as confirmed; a missing engine or export
        // answers 0.
        ok = NVCallSetFormConfirm(hPrinter, hWnd, info, path, p->OverlayForm, p->OverlayKind) == 1;
    }
    NVFormDeletePInfo(info);
    return ok;
}

BOOL NVFormSearch(HMODULE module, HANDLE hPrinter, DEVMODEW* dm, const NVModelInfo* model) {
    NVOverlayPageInfo* info = NVFormCreatePInfo(module, model, dm);
    if (!info)
        return 0;
    NVPrivate* p = NVPriv(dm);
    // The engine is loaded here only to see whether it is present and is freed at once; the search
    // call loads it again.
    HMODULE engine = _LoadDLL(hPrinter, NVGen().overlayEngine);
    const bool present = Loaded(engine);
    _FreeDLL(engine);
    int r = 0;
    WORD value = 0xFFFF;
    char file[MAX_PATH + 2] = {};
    if (present) {
        // file is prefilled with the devmode's overlay file name before the engine writes into it,
        // and is forced terminated at MAX_PATH afterwards.
        NVGetOverlayFile(p, file, sizeof file);
        r = NVCallSearchForm(hPrinter, info, p->FuncLevel, NVModelTable<WORD>(model, model->cmdLevels),
                             p->OverlayForm, &value, file);
        file[MAX_PATH] = 0;
    }
    // Without the engine (or its search) nothing is known of the form: no
    // overlay file, and every result field says so.
    if (r == 0 || !present) {
        file[0] = 0;
        r = 0;
        value = 0xFFFF;
    }
    // A name the devmode cannot take is replaced by an empty one, so no earlier name stays.
    if (!NVSetOverlayFile(p, file))
        NVSetOverlayFile(p, "");
    // The size is measured only for a non-empty name.
    p->OverlayFileSize = file[0] ? NVFormGetFileSize(file) : 0;
    p->OverlayNumber = value;
    // The answer is unpacked: bits 0-1 give the layer (0 becoming 1), bits 8-15 Reserved420, bits
    // 16-31 the resolution; e.g. 0x102 gives layer 2 and 1. After a failed search r is 0, so the
    // layer is 1 and both others 0.
    p->FormLayer = WORD((r & 3) ? (r & 3) : 1);
    p->Reserved420 = WORD((r >> 8) & 0xFF);
    p->FormResolution = WORD((DWORD(r) >> 16) & 0xFFFF);
    NVFormDeletePInfo(info);
    // Once the page info exists this answers 1 whatever the search found; the fields tell the
    // outcome.
    return 1;
}
