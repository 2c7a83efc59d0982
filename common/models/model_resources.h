// The model resources as a library carries them: every model's types 514,
// 515, 523 and 524, the paper table 513 and the display strings in both
// language sets, made once from the model facts.
#pragma once
#include <span>
#include <windows.h>

// Resource entries and strings for a deliverable's own module table.
std::span<const DelvoResource> NVModelResources();
std::span<const DelvoString> NVModelStrings();
// A deliverable's own table (exports, entry, its own resources and strings)
// joined with the model resources and strings; made once per table, e.g.
//     DELVO_MODULE_TABLE(NVModuleTableWithModels(&kGfx351Table))
const DelvoModuleTable* NVModuleTableWithModels(const DelvoModuleTable* own);
// A module table holding only these (no exports, no entry): for the delvo
// program and tests, e.g. DelvoModuleFromTable("models.dll", NVModelResourceTable()).
const DelvoModuleTable* NVModelResourceTable();
