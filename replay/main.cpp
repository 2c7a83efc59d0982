// pgreplay: started by a driver with a command line that names its ring and
// titles its window.
#include "app.h"

namespace {
replay::CReplayApp theApp;
}

int main(int argc, char** argv) {
    DelvoUseRealClock(TRUE);
    DelvoServeOtherProcesses(TRUE);
    HINSTANCE inst = replay::ReplayResources();
    AfxSetResourceHandle(inst);
    std::string line = AfxCommandLineFromArgs(argc, argv);
    return AfxWinMain(inst, line.data(), SW_SHOWNORMAL);
}
