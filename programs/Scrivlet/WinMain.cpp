#include "framework/KWin32.h"
#include "scrivlet/ScrivletProgram.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, LPWSTR, int) {
    // The program reads no command line and always ends with 0.
    try {
        RunDataEntryProgram(instance);
    } catch (...) {
        // A refused allocation ends the program quietly: every record was
        // written when it was entered.
    }
    return 0;
}
