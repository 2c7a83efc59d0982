/*
 * Publishes the printer-information record for one decoded status under the printer's driver-data
 * key. WritePrinterInfo sizes a zero-filled buffer from the header, fills header and tray table,
 * and hands it to StorePrinterInfo, which picks the hive by the last CROS value.
 */
#include "printer_info.h"

#include <cstring>
#include <ctime>
#include <string>

#include "app.h"
#include "regkey.h"
#include "windows.h"

namespace statmon {

int WritePrinterInfo(const char* printer, const StatusRecord& rec, const char* model, int cards) {
    if (!printer || !*printer) return -1;
    PrinterInfoHeader h = MakePrinterInfoHeader(rec, cards, uint32_t(std::time(nullptr)));
    // Three trays and two cards give 48 + 12 + 72 = 132 bytes; LPTR zero-fills, so the card
    // entries stay zero. The store's result is not checked.
    uint32_t size = 48 + 4 * h.trayCount + kCardEntrySize * h.cardCount;
    auto* record = static_cast<uint8_t*>(LocalAlloc(LPTR, size));
    if (!record) return 1;
    FillPrinterInfo(record, h, rec);
    StorePrinterInfo(printer, record, size, model);
    LocalFree(record);
    return 0;
}

int StorePrinterInfo(const char* printer, const uint8_t* record, uint32_t size, const char* model) {
    // Backslashes become commas so a network name forms one key name: "\\srv\p" becomes ",,srv,p".
    std::string name = printer ? printer : "";
    for (char& c : name)
        if (c == '\\') c = ',';
    int cros = App().lastCros;
    HKEY root;
    std::string path;
    // CROS 2 writes nothing, 3 uses the user hive, and any other value uses the machine's Print
    // key. The model name is stored without a terminating NUL, so its size value counts bytes
    // only.
    if (cros == 2) return 1;
    if (cros == 3) {
        root = HKEY_CURRENT_USER;
        path = "Software\\Norva\\Printers\\" + name + "\\PrinterDriverData";
    } else {
        root = HKEY_LOCAL_MACHINE;
        path = "System\\CurrentControlSet\\Control\\Print\\Printers\\" + name + "\\PrinterDriverData";
    }
    CRegistryKey key(root, path, true, KEY_ALL_ACCESS);
    if (!key.IsOpen()) return 1;
    std::string modelName = model ? model : "";
    key.SetBinary("NVPrinterInfo2", record, size);
    key.SetDword("NVPrinterInfoSize", size);
    key.SetBinary("NVDeviceID", modelName.data(), DWORD(modelName.size()));
    key.SetDword("NVDeviceIDSize", DWORD(modelName.size()));
    return 0;
}

}  // namespace statmon
