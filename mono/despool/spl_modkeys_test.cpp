// The spool side's module keys, resource loading and error report.
#include "despool_fixture.h"

namespace {

// Kinds with a spool-side key are paired with that key, and the keyless kinds must give null. Kind
// 1 reads SplResourceModule, so the spool side's resource key is not the user-interface side's.
TEST(SplModuleKeys, KindsAndKeys) {
    const struct {
        int kind;
        const char* key;
    } rows[] = {{1, "SplResourceModule"}, {7, "OutputModule"}, {11, "KwlGenModule"}, {17, "PrnPageModule"},
                {21, "PrnMonoModule"},    {22, "DrvMonoModule"}, {28, "JobConModule"}, {39, "DispMsgModule"},
                {43, "UMDModule"},        {70, "OutPutResouceNum"}, {86, "StampMarkDll"},
                {3, nullptr}, {5, nullptr}, {23, nullptr}, {64, nullptr}, {78, nullptr}, {84, nullptr}, {87, nullptr}};
    for (const auto& r : rows) {
        // Tags any failure with its kind, since every row runs inside one test.
        SCOPED_TRACE(r.kind);
        if (r.key)
            EXPECT_STREQ(spl::SplModuleKeyName(r.kind), r.key);
        else
            EXPECT_EQ(spl::SplModuleKeyName(r.kind), nullptr);
    }
}

class SplKeys : public DespoolTest {};

// The fixture's default text gets four extra keys. JobConModule's value is the literal Error,
// which the lookup treats like a missing key.
TEST_F(SplKeys, PathsComeFromTheDataFilesFolderAndErrorCountsAsAbsent) {
    writeDataFile(std::string(kDefaultDataFile) + "SplResourceModule=DLVRES.DLL\nJobConModule=Error\n"
                  "KwlGenModule=NVKWL.DLL\nKMOutputModule=NVKMOUT.DLL\n");
    char path[MAX_PATH];
    ASSERT_TRUE(spl::NVGetModulePath(nullptr, 11, path, dataFile().c_str()));
    // The value follows a backslash after the data file's folder, which this expectation shows to
    // be winDir().
    EXPECT_EQ(std::string(path), winDir() + "\\NVKWL.DLL");
    // Kind 28 has a key, but its value reads Error, so the call fails instead of yielding a path
    // that ends in Error.
    EXPECT_FALSE(spl::NVGetModulePath(nullptr, 28, path, dataFile().c_str()));
    // The user-interface side's keys are not the spool side's.
    EXPECT_FALSE(spl::NVGetModulePath(nullptr, 78, path, dataFile().c_str()));
    // Kind 5 is one of the keyless rows of the first test, so no value is read at all.
    EXPECT_FALSE(spl::NVGetModulePath(nullptr, 5, path, dataFile().c_str()));
    // A null output buffer fails, and so does a null data file name.
    EXPECT_FALSE(spl::NVGetModulePath(nullptr, 11, nullptr, dataFile().c_str()));
    EXPECT_FALSE(spl::NVGetModulePath(nullptr, 11, path, nullptr));
    // The resource module (kind 1 reads SplResourceModule, not ResourceModule).
    HMODULE res = spl::NVLoadResourceModule(dataFile().c_str());
    ASSERT_NE(res, nullptr);
    // Resource 1 of type 514 exists in the resource module. Id 999 does not, so that load gives
    // null, not an empty block.
    void* model = spl::NVLoadResource(res, 1, 514);
    EXPECT_NE(model, nullptr);
    EXPECT_EQ(spl::NVLoadResource(res, 999, 514), nullptr);
    // The copy is released with SplFreeMem before the module that supplied it is unloaded.
    spl::SplFreeMem(model);
    spl::SplFreeModule(res);
}

// Type 523 must hold at least 1633 bytes: the 1632-byte record is refused and the 1633-byte one is
// copied. The empty type-514 record is refused for being empty.
TEST_F(SplKeys, DeviceDefaultsShorterThanWholeAreRefused) {
    static uint8_t bytes[1633] = {1};
    const DelvoResource resources[] = {{MAKEINTRESOURCEA(523), MAKEINTRESOURCEA(1), bytes, 1632},
                                       {MAKEINTRESOURCEA(523), MAKEINTRESOURCEA(2), bytes, 1633},
                                       {MAKEINTRESOURCEA(514), MAKEINTRESOURCEA(3), bytes, 0}};
    // Registers a module under a name with three resources and no exports, so LoadLibraryA of that
    // name finds it.
    const DelvoModuleTable table = {nullptr, 0, resources, 3, nullptr, 0, nullptr};
    DelvoRegisterModule("RES523.DLL", &table);
    HMODULE m = LoadLibraryA("RES523.DLL");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(spl::NVLoadResource(m, 1, 523), nullptr);
    void* whole = spl::NVLoadResource(m, 2, 523);
    EXPECT_NE(whole, nullptr);
    EXPECT_EQ(spl::NVLoadResource(m, 3, 514), nullptr);
    spl::SplFreeMem(whole);
    FreeLibrary(m);
    // Unregistering keeps the name out of later tests.
    DelvoRegisterModule("RES523.DLL", nullptr);
}

// Cuts the DispMsgModule line and its newline out of the default text, so the caller's appended
// line is the only message key.
std::string WithoutMessageKey() {
    std::string text = kDefaultDataFile;
    const size_t at = text.find("DispMsgModule=");
    return text.erase(at, text.find('\n', at) + 1 - at);
}

// Both the folder and the program name contain a blank, and the file is made executable so it can
// actually be started.
TEST_F(SplKeys, TheMessageProgramGetsAnArgumentListEvenWithBlanksInItsPath) {
    const std::string folder = dir_ + "/with blank";
    mkdir(folder.c_str(), 0700);
    const std::string prog = folder + "/msg prog";
    FILE* f = fopen(prog.c_str(), "w");
    fputs("#!/bin/sh\n", f);
    fclose(f);
    chmod(prog.c_str(), 0755);
    // The key's value uses a backslash. The expected first argument shows it joined to the data
    // file's folder.
    writeDataFile(WithoutMessageKey() + "DispMsgModule=with blank\\msg prog\n");
    EXPECT_TRUE(spl::ReportError(dataFile().c_str(), 505, spl::kSenderDespooler));
    const auto started = delvo::shell::StartedPrograms();
    ASSERT_EQ(started.size(), 1u);
    // The via field shows the program was started with an argument list, not a command line.
    EXPECT_EQ(started[0].via, "StartProgram");
    EXPECT_EQ(started[0].args,
              (std::vector<std::string>{winDir() + "\\with blank\\msg prog", "NVDSPMS", "NORVA/PrinterDriver", "505",
                                        "0", "delvo.dat"}));
    // No data file or no program key: nothing is started.
    EXPECT_FALSE(spl::ReportError(nullptr, 505, spl::kSenderDespooler));
    // An Error value counts as no key, so nothing is started and ReportError returns FALSE.
    writeDataFile(WithoutMessageKey() + "DispMsgModule=Error\n");
    EXPECT_FALSE(spl::ReportError(dataFile().c_str(), 505, spl::kSenderDespooler));
}

}  // namespace
