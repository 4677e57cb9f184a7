#pragma once
// What one run of the updater serves: read once from its command line and
// handed to every part by reference.
#include "framework/KString.h"

struct UpdaterSettings {
    KString appName;  // the application's name in the list and in update.dbf
    KString appPath;  // the application's program, closed and restarted; empty when not allowed
    KString website;
    KString cfgFile;  // address of the update list
    bool rebootMode = false;
    bool check = false;
    KString programFolder;    // the updater's folder, with its backslash
    KString programFileName;  // the updater's own file name

    KString DatabasePath() const { return programFolder + L"update.dbf"; }
};

// Fills the settings from the options; false when appname, website, cfgfile
// or apppath is missing or empty. The application's path is kept only when it
// names an .exe in the updater's own folder other than the updater itself
// (else it stays empty: nothing is closed or started).
bool ReadUpdaterCommandLine(const wchar_t* text, const KString& programFolder, const KString& programFileName,
                            UpdaterSettings& out);
