// `delvo printer show` prints a printer's name, model, port and printer-data
// values; other commands' files add what they know about a printer (its
// devmode, its device property) by registering an extension at file scope:
//     static PrinterShowExtension ext(20, [](const delvo::spooler::PrinterRecord& p) { ... });
// Extensions run in the order of their numbers, after the basic lines.
#pragma once
#include <functional>
#include <string>

#include <windows.h>

#include "delvo/spooler_admin.h"

struct PrinterShowExtension {
    using Show = std::function<void(const delvo::spooler::PrinterRecord&)>;
    PrinterShowExtension(int order, Show show);
};

// Says once, as a warning line on standard error, which of the printer's
// stored records (devmode, device property, halftone data, substitution
// table) are damaged: the drivers then take the model's defaults for them
// without a word. The caller has selected the driver generation.
void WarnDamagedSettings(const char* command, const std::string& printer, HANDLE h);
