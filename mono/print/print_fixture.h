// Test fixture of the print side: the Windows 2000 fixture with the
// job-line generator, the compression module and the pattern generator
// registered in-process under the names the data file gives, a job-control
// context whose output object writes into a file of the test's own, and a
// job-settings block builder.
#pragma once
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "outside/compress/compress_module.h"
#include "delvo/handles.h"
#include "despool/kwl_block.h"
#include "jobctl/page_module.h"
#include "kwlgen.h"
#include "mono/ui/common/mono_fixture.h"
#include "monowrt.h"
#include "outside/outmod/output_object.h"
#include "outside/ptngen/ptngen.h"
#include "render/decode.h"
#include "render/raster_decode.h"

namespace {

// The job-line generator's entries, registered in SetUp under KWLGEN.DLL, the name the data file's
// KwlGenModule key gives, so code that loads that module by name reaches these functions
// in-process.
inline const DelvoExport kKwlGenExports[] = {
    {"SendKWLInitDocCommands", 1, DelvoProc(&kwlgen::SendKWLInitDocCommands)},
    {"SendKWLEndDocCommands", 2, DelvoProc(&kwlgen::SendKWLEndDocCommands)},
    {"SendKWLStartJobCommand", 11, DelvoProc(&kwlgen::SendKWLStartJobCommand)},
    {"SendKWLEndJobCommand", 12, DelvoProc(&kwlgen::SendKWLEndJobCommand)}};
// The export count, 4, must match the length of kKwlGenExports; the same holds for the other two
// tables.
inline const DelvoModuleTable kKwlGenTable = {kKwlGenExports, 4, nullptr, 0, nullptr, 0, nullptr};
// The compression module exports only these four ordinals (1, 2, 5 and 7), so a lookup by any
// other ordinal finds no entry.
inline const DelvoExport kCompExports[] = {{"WorkSize", 1, DelvoProc(&nvcomp::WorkSize)},
                                           {"Compress", 2, DelvoProc(&nvcomp::Compress)},
                                           {"Decode", 5, DelvoProc(&nvcomp::Decode)},
                                           {"GlyphCompress", 7, DelvoProc(&nvcomp::GlyphCompress)}};
inline const DelvoModuleTable kCompTable = {kCompExports, 4, nullptr, 0, nullptr, 0, nullptr};
inline const DelvoExport kPtnExports[] = {{"GeneratePattern", 1, DelvoProc(&ptngen::GeneratePattern)}};
inline const DelvoModuleTable kPtnTable = {kPtnExports, 1, nullptr, 0, nullptr, 0, nullptr};

// A job-settings block (with the context bytes after it).
struct JobSettings {
    // context() copies all 1200 bytes into the context's settings, so the bytes past the settings
    // proper travel with it.
    uint8_t b[1200] = {};
    // Fixed defaults written at fixed offsets; tests change single fields through the chained
    // setters, e.g. JobSettings().res(300) writes 300 at offsets 652 and 654.
    JobSettings() {
        u16(0, 1);
        u32(12, 4800);
        u32(16, 6800);
        u16(36, 1);
        u16(38, 9);
        u16(40, 1);
        u16(44, 1);
        u32(52, 16384);
        u16(640, 560);
        res(600);
    }
    // The value is copied in host byte order; `at` plus the value's size must stay within the 1200
    // bytes.
    JobSettings& u16(size_t at, uint16_t v) { return std::memcpy(b + at, &v, 2), *this; }
    JobSettings& u32(size_t at, uint32_t v) { return std::memcpy(b + at, &v, 4), *this; }
    JobSettings& res(uint16_t r) { return u16(652, r).u16(654, r); }
    // ORs into one byte, so it only ever sets bits: bits(5, 0x04) twice leaves the byte as after
    // the first call.
    JobSettings& bits(size_t at, uint8_t v) { return b[at] |= v, *this; }
};

class PrintFixture : public MonoFixture {
protected:
    // The modules are registered before the data file that names them is written, and the output
    // is opened last, once dir_ exists.
    void SetUp() override {
        MonoFixture::SetUp();
        DelvoRegisterModule("KWLGEN.DLL", &kKwlGenTable);
        DelvoRegisterModule("NVCOMP.DLL", &kCompTable);
        DelvoRegisterModule("NVPTNGEN.DLL", &kPtnTable);
        // The subclass's keys follow the default data file's text.
        writeDataFile(std::string(kDefaultDataFile) + dataFileKeys());
        outPath_ = dir_ + "/out.prn";
        openOutput();
    }
    // The output is closed first, so the output object is gone before the modules are unregistered
    // and the base tears down.
    void TearDown() override {
        closeOutput();
        for (const char* m : {"KWLGEN.DLL", "NVCOMP.DLL", "NVPTNGEN.DLL"}) DelvoRegisterModule(m, nullptr);
        MonoFixture::TearDown();
    }
    virtual std::string dataFileKeys() {
        return "SplResourceModule=DLVRES.DLL\nKwlGenModule=KWLGEN.DLL\nCompressModule=NVCOMP.DLL\n"
               "PtnGenModule=NVPTNGEN.DLL\n";
    }
    // Closing first keeps repeated calls from leaking a handle; CREATE_ALWAYS empties the file,
    // and ctx_.output is updated to the new object.
    void openOutput() {
        closeOutput();
        file_ = CreateFileA(delvo::config::ToWindowsPath(outPath_).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(file_, INVALID_HANDLE_VALUE);
        outmod::OutputOpenRecord r{};
        r.flags = 1;
        r.handle = delvo::AddressToDword(file_);
        ASSERT_EQ(outmod::CreateOutputObject(&r, &out_), 1);
        ctx_.output = delvo::AddressToDword(out_);
    }
    // The handle's address entry is released before the handle is closed; the check covers both a
    // closed state and a failed open.
    void closeOutput() {
        if (out_) outmod::OutEntry<outmod::PFN_OutClose>(out_, out_->close)(out_);
        out_ = nullptr;
        if (file_ && file_ != INVALID_HANDLE_VALUE) {
            delvo::ReleaseAddressDword(file_);
            CloseHandle(file_);
        }
        file_ = nullptr;
    }
    // The bytes written since the last call; what follows goes to a new file.
    std::string output() {
        // Reopening replaces out_, so a block() or context() made before this call still carries
        // the old object's address.
        closeOutput();
        std::ifstream in(outPath_, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        openOutput();
        return ss.str();
    }
    // A context of job control for a document of these settings.
    jobctl::JcContext* context(const JobSettings& s) {
        ctx_ = jobctl::JcContext{};
        std::memcpy(ctx_.settings, s.b, sizeof s.b);
        // Overwrites the block's bytes from offset 56 with the data file's Windows path, at most
        // 259 characters plus the terminator.
        std::snprintf(reinterpret_cast<char*>(ctx_.settings + 56), 260, "%s", (winDir() + "\\delvo.dat").c_str());
        ctx_.output = delvo::AddressToDword(out_);
        ctx_.resource = delvo::AddressToDword(res_);
        // The pointer is to the fixture's one context, so each call replaces what an earlier call
        // returned.
        return &ctx_;
    }
    // A parameter block for the job-line generator writing through out_.
    spl::KwlParamBlock block(const uint8_t* settings, const void* model, const void* table = nullptr) {
        spl::KwlParamBlock k{};
        k.output = delvo::AddressToDword(out_);
        k.settings = delvo::AddressToDword(settings);
        k.writeFormatted = out_->writeFormatted;
        k.writeString = out_->writeString;
        k.model = delvo::AddressToDword(model);
        k.paperTable = table ? delvo::AddressToDword(table) : 0;
        k.formNumber = 0xFFFF;
        return k;
    }
    // A writable copy of model id's record.
    NVModelInfo500* modelCopy(int id) { return const_cast<NVModelInfo500*>(model(id)); }

    std::string outPath_;
    HANDLE file_ = nullptr;
    outmod::OutputObject* out_ = nullptr;
    jobctl::JcContext ctx_{};
};

// Each line gets its own newline, the last included; an empty vector gives an empty string.
inline std::string Lines(const std::vector<std::string>& v) {
    std::string s;
    for (const auto& l : v) s += l + "\n";
    return s;
}

}  // namespace
