// Folivue.exe: the electronic-book viewer. An ANSI Windows program that shows
// the book carried in its own program file; it reads no command line.
#include "framework/KWin32.h"
#include "viewer/ViewerRun.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) { return RunBookViewer(instance); }
