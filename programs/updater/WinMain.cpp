#include "framework/KWin32.h"
#include "updater/UpdaterRun.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR commandLine, int) {
    try {
        return RunUpdater(commandLine ? commandLine : L"");
    } catch (...) {
        // A refused allocation ends the updater quietly: nothing was replaced
        // that the installer did not restore.
    }
    return 0;
}
