#pragma once
// Starting the separate updater program and opening pages of the maker's web
// site. Kinloom never waits for either and shows no message about them.
#include <string>

// The updater's command line. Its options, their order, the quoting of every
// value and the leading blank are fixed:
//   " -check -appname:"A" -apppath:"P" -website:"W" -cfgfile:"W/update/lfjb.txt""
// (without " -check" when check is false).
std::wstring BuildUpdaterCommandLine(bool check, const std::wstring& programPath);

// Starts "Updater.exe" from the program folder with the command line for this
// program (framework/KLaunchSeam.h: StartProcess); nothing happens when it is
// missing. True when it was started.
bool StartUpdater(bool check);

// The pages of the web site that Kinloom opens.
enum class WebPage { Home, Forum, Help, Download };
std::wstring WebPageAddress(WebPage page);
// Opens the page in the user's browser (framework/KLaunchSeam.h: ShellOpen).
void OpenWebPage(WebPage page);
