/*
 * Turns the command line into UpdaterSettings and narrows the application's path to a program
 * beside the updater. A refused path does not fail the reading; it only leaves appPath empty.
 */
#include "updater/UpdaterSettings.h"

#include "updater/KCommandLine.h"

namespace {

bool SameText(const KString& a, const KString& b) {
    return ::CompareStringOrdinal(a, a.GetLength(), b, b.GetLength(), TRUE) == CSTR_EQUAL;
}

// The application's program: a plain .exe name in the updater's folder.
KString ConfinedApplicationPath(const KString& given, const KString& folder, const KString& selfName) {
    KString path = given;
    path.ReplaceChar(L'/', L'\\');
    const int slash = path.ReverseFind(L'\\');
    if (slash < 0) return KString();
    // The parent keeps its backslash to match the folder's form: "C:/App/Main.exe" splits into
    // "C:\App\" and "Main.exe".
    const KString parent = path.Left(slash + 1);
    const KString name = path.MidFrom(slash + 1);
    if (!SameText(parent, folder) || name.IsEmpty() || SameText(name, selfName)) return KString();
    // Five characters are the least, so a bare ".exe" is refused.
    if (name.GetLength() < 5 || !SameText(name.Right(4), KString(L".exe"))) return KString();
    if (name.FindOneOf(L":*?\"<>|") >= 0 || path.Find(L"\\..\\") >= 0) return KString();
    return folder + name;
}

}  // namespace

bool ReadUpdaterCommandLine(const wchar_t* text, const KString& programFolder, const KString& programFileName,
                            UpdaterSettings& out) {
    const KCommandLine line(text, false);
    // Reset first, so nothing from an earlier reading survives; after a false return the settings
    // may be partly filled.
    out = UpdaterSettings();
    out.programFolder = programFolder;
    out.programFileName = programFileName;
    KString appPath;
    if (!line.GetOption(L"appname", out.appName) || out.appName.IsEmpty() || !line.GetOption(L"website", out.website) ||
        out.website.IsEmpty() || !line.GetOption(L"cfgfile", out.cfgFile) || out.cfgFile.IsEmpty() ||
        !line.GetOption(L"apppath", appPath) || appPath.IsEmpty())
        return false;
    // Maps one list file name to another; addresses without it stay unchanged.
    out.cfgFile.Replace(L"/lfjbup.txt", L"/lfjb_update.txt");
    out.appPath = ConfinedApplicationPath(appPath, programFolder, programFileName);
    out.rebootMode = line.HasOption(L"reboot");
    out.check = line.HasOption(L"check");
    return true;
}
