// The spooler's calls into a printer's user-interface library that are not
// sheets: the printer events it sends when a printer is set up or a client
// connects, the upgrade of a printer's settings to a new driver, and the
// conversion of devmodes between driver generations. Every driver
// generation is asked the same way; a library that does not export the
// call is left alone.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "delvo/store.h"

namespace delvo::spooler {

enum class DriverCall {
    Done,         // the library answered success
    Refused,      // the library answered failure
    NotExported,  // the library has no such export: nothing to do
    NoLibrary,    // the printer or its library could not be found
};

// DrvPrinterEvent(printer, event, 0, 0) of the printer's library (event:
// PRINTER_EVENT_INITIALIZE when a printer is added, PRINTER_EVENT_ADD_CONNECTION
// when a client connects to it).
DELVO_PLATFORM_API DriverCall SendPrinterEvent(const std::string& printer, int event);
// DrvUpgradePrinter(1, {printer, driver directory}).
DELVO_PLATFORM_API DriverCall UpgradePrinterDriver(const std::string& printer);
// DrvConvertDevMode(printer, in, out, size, mode) with an output buffer of
// outSize bytes (the driver may ask for more: *needed). On Done, out holds
// the answer cut to what the driver said it wrote (mode 1: outSize bytes).
DELVO_PLATFORM_API DriverCall ConvertDevmode(const std::string& printer, const std::vector<uint8_t>& in,
                                             uint32_t outSize, uint32_t mode, std::vector<uint8_t>* out,
                                             int32_t* needed = nullptr, uint32_t* lastError = nullptr);

}  // namespace delvo::spooler
