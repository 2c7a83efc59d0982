// The NT 4.0 model default devmode of a test printer, built from the model
// resources of the module given (the tests then change and store it).
#pragma once
#include <gtest/gtest.h>

#include <vector>

#include <windows.h>

#include "common/devmode.h"
#include "common/formbase.h"
#include "gfx.h"

inline std::vector<BYTE> DefaultDevmode40(const char* moduleName, const char16_t* printer) {
    NVSetGeneration(kNVGenNT40);
    std::vector<BYTE> dm(1348);
    HMODULE mod = LoadLibraryA(moduleName);
    HANDLE h = nullptr;
    EXPECT_TRUE(OpenPrinterW(const_cast<LPWSTR>(printer), &h, nullptr));
    const int id = _GetPrinterID(mod, h);
    auto* model = static_cast<NVModelInfo*>(NVGetResource(mod, static_cast<WORD>(id), NV_RT_MODELINFO));
    NVFormBase* fb = model ? NVGetFormBase(mod, h, model) : nullptr;
    EXPECT_TRUE(fb && NVGetDefDevmode(mod, reinterpret_cast<DEVMODEW*>(dm.data()), model, h, fb, printer));
    if (fb) GlobalFree(fb);
    if (model) GlobalFree(model);
    ClosePrinter(h);
    FreeLibrary(mod);
    NVSetGeneration(kNVGenNT351);
    return dm;
}
