// Stand-in of the outside monitor product: its resource library (dialog
// templates 102, 103 and 104, status strings, paper names, the icon, the
// status pictures, the gauge background and a short paged help) and the
// keys and model profile its installer writes for a printer.
#pragma once
#include <string>

#include "windows.h"
#include "win/module_table.h"

namespace qtmres {

inline constexpr char kLibraryName[] = "QTMRES.DLL";

const DelvoModuleTable* ResourceTable();

// Width and height of the status pictures 510 to 527.
inline constexpr int kPictureWidth = 20;
inline constexpr int kPictureHeight = 17;
// Colour index i of picture `id` is this colour (0x00BBGGRR) for i = 1; the
// rest of the table is grey ramps, so that the bitmap has 256 colours.
COLORREF PictureColour(int id);

// What the installer writes for one printer:
//  - the model profile file (folder + "\\QTM3.INI") with the [Language]
//    list, a section for the model word with ResDll and the troubleshooting
//    keys, and the model settings;
//  - HKLM profile key value <model> = profile path;
//  - HKLM driver key "software\Norva\QTM3\Driver\<driver>" with CROS and
//    InstallPath = folder (the resource library is copied there);
//  - HKCU target key NVLTarget\NNN with Name = printer (when missing);
//  - HKLM QTMCommon (QBAPIRECOVER 1, no flags), VODARInfo (InstallDir,
//    Version) and the request router with no ports;
//  - the recovery tool qbapiset.exe in the folder (the built qbapiset, which
//    answers the window that started it).
struct Product {
    std::string printer;
    std::string driver;
    std::string model;        // the model word: profile section and device ID model
    std::string folder;       // Windows path of the product's folder
    int maxCaset = 2;
    int maxLight = 1;
    int enableGetStatusErr = 0;
    int troubleshootType2 = 1;  // TSS002
};
// The profile path; empty when something could not be written.
std::string Install(const Product& product);

}  // namespace qtmres
