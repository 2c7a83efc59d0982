// The version dialog of the monitor window's system menu: product versions
// of the monitor library, this module, the channel library and the monitor
// program.
#pragma once
#include <string>

#include "delvo/mfc.h"

namespace statmon {

class CVersionDlg : public CDialog {
    DECLARE_DYNAMIC(CVersionDlg)
public:
    explicit CVersionDlg(CWnd* parent = nullptr) : CDialog(104, parent) {}
    BOOL OnInitDialog() override;

    static std::string MonitorLibraryPath();
    static std::string MonitorProgramPath();
    // 1 found (out set), 0 not found (out emptied).
    static int GetProductVersion(const std::string& file, std::string* out);
};

}  // namespace statmon
