// delvo models: the printer models the drivers know, read through the same
// resource readers the drivers use.
#include <cstdio>
#include <string>
#include <vector>

#include <windows.h>

#include "command.h"
#include "common/helpers.h"
#include "common/models/model_resources.h"
#include "common/resources.h"

namespace {

// A display string of the English set, as narrow text.
std::string DisplayString(HMODULE module, UINT id)
{
    // Loads into an 80-character buffer, and a failed or empty load shows as "?". The narrowed
    // copy is freed with GlobalFree once it is in the std::string.
    WCHAR text[80] = {};
    if (NVLoadString(module, id, text, 80, TRUE) <= 0)
        return "?";
    LPSTR narrow = NVUnicodeToMultibyte(text);
    std::string s = narrow ? narrow : "?";
    GlobalFree(narrow);
    return s;
}

std::string PaperName(HMODULE module, WORD paperId)
{
    // Scans the model library's paper table for the id. An id not in the table, or a missing
    // table, gives "?". The table is freed with GlobalFree before returning.
    auto* table = static_cast<NVPaperTableHeader*>(NVGetResource(module, NV_PAPERTABLE_ID, NV_RT_PAPERTABLE));
    if (!table)
        return "?";
    std::string name = "?";
    const NVPaperTableRow* rows = NVPaperTableRows(table);
    for (DWORD i = 0; i < table->dwCount; ++i)
        if (rows[i].wPaperID == paperId) {
            name = DisplayString(module, rows[i].wStringID);
            break;
        }
    GlobalFree(table);
    return name;
}

std::string SourceName(HMODULE module, const NVModelInfo* m, WORD sourceId)
{
    // Searches the standard sources first and then the optional ones. Entries are stepped through
    // with NVNextSource rather than by index.
    for (const NVTableRef* ref : {&m->stdSources, &m->optSources}) {
        const NVPaperSourceEntry* e = NVModelTable<NVPaperSourceEntry>(m, *ref);
        for (WORD i = 0; i < ref->count; ++i, e = NVNextSource(e))
            if (e->wSourceID == sourceId)
                return DisplayString(module, e->wStringID);
    }
    return "?";
}

// Takes no arguments. Probes every model id from 1 to NV_MAX_MODEL_ID and prints one row per id
// that has a model resource, skipping the rest. Exits 1 when no id has one.
int ListModels(const std::vector<std::string>& args)
{
    if (!args.empty()) {
        std::fprintf(stderr, "usage: delvo models\n");
        return 2;
    }
    HMODULE module = DelvoModuleFromTable("nvmodels.dll", NVModelResourceTable());
    std::printf("%-3s %-24s %-11s %-8s %-17s %-15s %s\n", "ID", "MODEL", "BASE DPI", "DEFAULT", "DEFAULT PAPER",
                "DEFAULT SOURCE", "MEMORY");
    int found = 0;
    for (WORD id = 1; id <= NV_MAX_MODEL_ID; ++id) {
        auto* m = static_cast<NVModelInfo*>(NVGetResource(module, id, NV_RT_MODELINFO));
        if (!m)
            continue;
        // The name field may fill its whole size with no terminator, so it is copied into a zeroed
        // buffer one byte longer.
        char name[sizeof m->szModelName + 1] = {};
        NVMemcpy(name, m->szModelName, sizeof m->szModelName);
        std::string base = std::to_string(m->wResX) + "x" + std::to_string(m->wResY);
        std::string res = std::to_string(m->wDefResolution) + " dpi";
        std::printf("%-3u %-24s %-11s %-8s %-17s %-15s %lu KB\n", m->wModelID, name, base.c_str(), res.c_str(),
                    PaperName(module, m->wDefPaper).c_str(), SourceName(module, m, m->wDefSource).c_str(),
                    static_cast<unsigned long>(m->dwDefMemory));
        // Each model resource is freed once its row is printed.
        GlobalFree(m);
        ++found;
    }
    if (!found) {
        std::fprintf(stderr, "delvo: no model resources found\n");
        return 1;
    }
    return 0;
}

DelvoCommand cmd("models", "models                 list the printer models and their main facts", ListModels);

} // namespace
