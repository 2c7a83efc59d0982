// `delvo printer show` prints a printer's name, model, port and printer-data
// values; other commands' files add what they know about a printer (its
// devmode, its device property) by registering an extension at file scope:
//     static PrinterShowExtension ext(20, [](const delvo::spooler::PrinterRecord& p) { ... });
// Extensions run in the order of their numbers, after the basic lines.
#pragma once
#include <functional>

#include "delvo/spooler_admin.h"

struct PrinterShowExtension {
    using Show = std::function<void(const delvo::spooler::PrinterRecord&)>;
    PrinterShowExtension(int order, Show show);
};
