// For tests: a printer added to the current store whose port is the file
// <dir>/<name>.prn, where a test reads what the printer was sent.
#pragma once
#include <string>

#include "delvo/spooler_admin.h"

namespace delvo::spooler {

inline std::string FilePortOf(const std::string& dir, const std::string& name) { return dir + "/" + name + ".prn"; }

inline bool AddFilePrinter(const std::string& dir, const std::string& name, const std::string& model,
                           std::string* error = nullptr) {
    PrinterSpec spec;
    spec.name = name;
    spec.model = model;
    spec.port = "FILE:" + FilePortOf(dir, name);
    return AddPrinter(spec, error);
}

}  // namespace delvo::spooler
