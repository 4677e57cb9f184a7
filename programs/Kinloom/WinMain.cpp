#include "framework/KWin32.h"
#include "shell/Startup.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR, int) {
    // The program reads no command line and always ends with 0.
    try {
        RunKinloom();
    } catch (...) {
        // Failures before the guarded part (a refused allocation) end quietly.
    }
    return 0;
}
