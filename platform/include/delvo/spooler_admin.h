// Administration of the spooler's printers for tools and tests: what an
// administrator sets up outside the drivers (printers, ports, rights,
// stored devmodes, driver files), a view of the job records, and the test
// hooks of the spooler.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "delvo/store.h"

namespace delvo::spooler {

// The models the driver family serves: id and the name the spooler gives
// the printer's driver; a model of a later class is served only by driver
// sets from minVersion on (1 NT 3.51, 2 NT 4.0, 3 Windows 2000).
struct Model {
    int id;
    const char* name;
    uint32_t minVersion = 1;
};
DELVO_PLATFORM_API const std::vector<Model>& Models();
DELVO_PLATFORM_API const Model* FindModel(const std::string& name);

// The driver files of a printer, by file name in the driver directory (or
// full path), and the driver version (1 NT 3.51, 2 NT 4.0, 3 Windows 2000).
struct DriverFiles {
    std::string driverFile;
    std::string configFile;
    std::string dataFile;
    uint32_t version = 1;
};
enum class Generation { Nt351, Nt40, Win2000 };
DELVO_PLATFORM_API DriverFiles FilesOf(Generation generation);

struct PrinterSpec {
    std::string name;
    std::string model;    // one of Models()
    std::string port;     // see StartDocPrinter in win/spool.h
    std::string comment;
    uint32_t attributes = 0x40;  // PRINTER_ATTRIBUTE_LOCAL
    DriverFiles files = FilesOf(Generation::Nt351);
};

struct PrinterRecord {
    std::string name, model, port, comment;
    uint32_t attributes = 0;
    std::vector<uint8_t> devmode;  // empty: none stored
    DriverFiles files;
};

struct DataValue {
    std::string name;
    uint32_t type = 0;
    std::vector<uint8_t> data;
};

// Each returns false with a message in *error (when given) on failure.
DELVO_PLATFORM_API bool AddPrinter(const PrinterSpec& spec, std::string* error = nullptr);
DELVO_PLATFORM_API bool RemovePrinter(const std::string& name, std::string* error = nullptr);
DELVO_PLATFORM_API bool SetPort(const std::string& name, const std::string& port, std::string* error = nullptr);
DELVO_PLATFORM_API bool SetComment(const std::string& name, const std::string& comment, std::string* error = nullptr);
DELVO_PLATFORM_API bool SetDevmode(const std::string& name, const std::vector<uint8_t>& devmode,
                                   std::string* error = nullptr);
DELVO_PLATFORM_API bool SetDriverFiles(const std::string& name, const DriverFiles& files,
                                       std::string* error = nullptr);
DELVO_PLATFORM_API std::vector<PrinterRecord> ListPrinters();
DELVO_PLATFORM_API std::optional<PrinterRecord> FindPrinter(const std::string& name);
// The printer's printer data, in the order the values were first set.
DELVO_PLATFORM_API std::vector<DataValue> PrinterData(const std::string& name);

// Whether `user` may change the printer's settings (printer data, forms);
// an empty user stands for every user without a setting of their own.
// Without any setting changes are allowed.
DELVO_PLATFORM_API bool SetChangeRights(const std::string& printer, const std::string& user, bool mayChange,
                                        std::string* error = nullptr);

struct JobRecord {
    uint32_t id = 0;
    std::string printer, document, user, machine, output;
    uint32_t status = 0;      // JOB_STATUS_* bits
    uint32_t priority = 1;
    uint32_t totalPages = 0;
    uint64_t bytes = 0;       // bytes the port took
    int64_t submittedMs = 0;  // Unix time, UTC
    std::string error;        // why the job failed, when it did
    std::string statusText;   // what the driver said of the job (SetJob), e.g. a part it left out
};
DELVO_PLATFORM_API std::vector<JobRecord> Jobs(const std::string& printer = "");
// Records a job as an application's print job would be queued (spooling),
// for spool-side code that is handed a job id: returns the id, 0 on failure.
DELVO_PLATFORM_API uint32_t QueueJob(const std::string& printer, const std::string& document,
                                     const std::string& user, uint32_t priority, uint32_t totalPages);

// Empties the store (registry included) and sets up the defaults again:
// the system forms and the built-in printer.
DELVO_PLATFORM_API void ResetStore();

// The built-in printer made with a new store.
inline constexpr const char* kDefaultPrinter = "Delvo-A";

// ---- test hooks (process-wide; Clear() restores normal behaviour) ----------
namespace hooks {
// Every printer refuses changes, whatever the store's rights say.
DELVO_PLATFORM_API void DenyChanges(bool deny);
// The nth WritePrinter from now (1 = the next) fails with `error`, taking nothing.
DELVO_PLATFORM_API void FailWrite(unsigned nth, uint32_t error = 29 /* ERROR_WRITE_FAULT */);
// Every WritePrinter takes at most `bytes` of a block (0: no limit).
DELVO_PLATFORM_API void LimitWrite(uint32_t bytes);
DELVO_PLATFORM_API void Clear();
}  // namespace hooks

}  // namespace delvo::spooler
