// Test fixture of uimono: the Windows 2000 fixture with the modules a
// request loads (UI resources, tag store, property-sheet host in-process;
// the form-overlay engine from the build's driver directory).
#pragma once
#include <stdlib.h>
#include <unistd.h>
#include <string>
#include "compstui.h"
#include "delvo/testhooks.h"
#include "mono/ui/common/mono_fixture.h"
#include "monouires.h"
#include "tag500.h"
#include "uimono.h"

namespace {

class UiMonoFixture : public MonoFixture {
protected:
    void SetUp() override {
        MonoFixture::SetUp();
        DelvoRegisterModule("DLVUIRES.DLL", NVMonoUiResourceTable());
        DelvoRegisterModule("DLVUIRESH.DLL", NVMonoUiResourceTable());
        DelvoRegisterModule("NVTAG500.DLL", NVTag500ModuleTable());
        DelvoRegisterModule("compstui.dll", NVCompstuiModuleTable());
        // The form-overlay engine is the built library.
        const char* built = getenv("DELVO_DRIVER_DIR");
        ASSERT_NE(built, nullptr);
        ASSERT_EQ(symlink((std::string(built) + "/NVOVLAY.dll").c_str(), (dir_ + "/NVOVLAY.dll").c_str()), 0);
    }
    void TearDown() override {
        destroyContexts();
        for (const char* m : {"DLVUIRES.DLL", "DLVUIRESH.DLL", "NVTAG500.DLL", "compstui.dll"})
            DelvoRegisterModule(m, nullptr);
        DelvoResetTestHooks();
        MonoFixture::TearDown();
    }
    NVUiContext500* context(const std::string& printer, WORD kind, const DEVMODEW* in = nullptr) {
        NVUiContext500* c = NVCreateUiContext(open(printer), in, kind, nullptr);
        if (c)
            contexts_.push_back(c);
        return c;
    }
    void destroyContexts() {
        for (NVUiContext500* c : contexts_)
            NVDestroyUiContext(c);
        contexts_.clear();
    }
    ~UiMonoFixture() override { destroyContexts(); }

    std::vector<NVUiContext500*> contexts_;
};

}  // namespace
