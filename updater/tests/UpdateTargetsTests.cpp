/*
 * Checks the rules that decide where an update file may go and what it must prove first. A target
 * from the list is parsed into a kind and a relative path, and the kind selects a root folder to
 * which that path is appended. Kind and file name together tell whether a signature is needed,
 * with the file's extension deciding inside the application's folder. Registry files are judged by
 * their contents: the keys they name must belong to the application.
 */
#include "updater/UpdateTargets.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A refused target has kind None and an empty relative path, so no part of a bad path is handed
// on.
struct TargetCase {
    const char* name;
    const wchar_t* listPath;
    UpdateTargetKind kind;
    const wchar_t* relative;
};
void PrintTo(const TargetCase& c, std::ostream* os) { *os << c.name; }

class UpdateTargetTable : public ::testing::TestWithParam<TargetCase> {};
TEST_P(UpdateTargetTable, KindAndRelativePath) {
    const UpdateTarget t = ParseUpdateTarget(GetParam().listPath);
    EXPECT_EQ(t.kind, GetParam().kind);
    EXPECT_EQ(std::wstring(t.relative.GetString()), GetParam().relative);
}

constexpr auto kNone = UpdateTargetKind::None;
// A leading backslash means the application's folder; $win$, $sys$ and $fonts$ match in either
// case. Slashes become backslashes, so \data/zp\a.txt gives data\zp\a.txt. Any .. part is refused
// without working out where it leads. A colon is refused because it can mean a drive or a stream,
// and a trailing dot or blank because Windows strips it and would open another name. Device names
// count with an extension (nul.txt) and in subfolders (COM1). A prefix with no file name behind it
// is refused too.
INSTANTIATE_TEST_SUITE_P(
    Table, UpdateTargetTable,
    ::testing::Values(
        TargetCase{"application", L"\\Kinloom.exe", UpdateTargetKind::Application, L"Kinloom.exe"},
        TargetCase{"subFolder", L"\\data/zp\\a.txt", UpdateTargetKind::Application, L"data\\zp\\a.txt"},
        TargetCase{"windows", L"$WIN$\\a.ini", UpdateTargetKind::Windows, L"a.ini"},
        TargetCase{"system", L"$sys$\\x.dll", UpdateTargetKind::System, L"x.dll"},
        TargetCase{"fonts", L"$Fonts$\\a.ttf", UpdateTargetKind::Fonts, L"a.ttf"},
        TargetCase{"noPrefix", L"Kinloom.exe", kNone, L""}, TargetCase{"dotDot", L"\\..\\evil.exe", kNone, L""},
        TargetCase{"dotDotInside", L"\\a\\..\\..\\evil.exe", kNone, L""},
        TargetCase{"dotDotSlash", L"\\a/../../b", kNone, L""}, TargetCase{"drive", L"\\C:\\Windows\\a.dll", kNone, L""},
        TargetCase{"driveAfterSys", L"$sys$\\C:x.dll", kNone, L""}, TargetCase{"rooted", L"\\\\a.exe", kNone, L""},
        TargetCase{"unc", L"\\\\\\server\\share\\a.exe", kNone, L""},
        TargetCase{"device", L"\\\\?\\C:\\a.exe", kNone, L""}, TargetCase{"stream", L"\\a.txt:evil.exe", kNone, L""},
        TargetCase{"trailingDot", L"\\a.exe.", kNone, L""}, TargetCase{"trailingBlank", L"\\a.exe ", kNone, L""},
        TargetCase{"reservedName", L"\\nul.txt", kNone, L""}, TargetCase{"comPort", L"\\sub\\COM1", kNone, L""},
        TargetCase{"emptyName", L"\\a\\\\b", kNone, L""}, TargetCase{"dotName", L"\\.\\a", kNone, L""},
        TargetCase{"wildcard", L"\\a*.exe", kNone, L""}, TargetCase{"prefixOnly", L"$win$\\", kNone, L""}),
    [](const auto& info) { return std::string(info.param.name); });

// The relative path carries no leading backslash, so each root must end with one. The fonts
// comparison would fail if the Windows root lacked it; the system root differs between machines,
// so its last character is looked at instead.
TEST(UpdateTargets, RootsOfEveryKindEndWithBackslash) {
    const UpdateRoots roots = UpdateRoots::FromSystem(KString(L"C:\\App\\"));
    EXPECT_EQ(roots.Of(UpdateTargetKind::Application), L"C:\\App\\");
    EXPECT_EQ(roots.Of(UpdateTargetKind::Fonts), roots.Of(UpdateTargetKind::Windows) + L"fonts\\");
    EXPECT_EQ(roots.Of(UpdateTargetKind::System).GetAt(roots.Of(UpdateTargetKind::System).GetLength() - 1), L'\\');
}

// The last extension decides, in either case: x.y.exe counts, a.exe.txt does not, and a bare exe
// has no extension at all. The .manifest and .local files hold no code, but Windows consults them
// when it chooses the DLLs for a program. On failure the printed number is the code of the name's
// first letter, 97 for a.exe.
TEST(UpdateTargets, ExecutableNames) {
    for (const wchar_t* name : {L"a.exe",
                                L"A.DLL",
                                L"x.ocx",
                                L"d.sys",
                                L"c.com",
                                L"s.scr",
                                L"p.cpl",
                                L"b.bat",
                                L"c.CMD",
                                L"j.js",
                                L"v.vbs",
                                L"l.lnk",
                                L"w.wsf",
                                L"m.msi",
                                L"x.y.exe",
                                L"setup.inf",
                                L"pinyin.IME",
                                L"codec.acm",
                                L"zh-CN.mui",
                                L"help.chm",
                                L"old.hlp",
                                L"console.msc",
                                L"site.url",
                                L"Kinloom.exe.manifest",
                                L"Kinloom.exe.local"})
        EXPECT_TRUE(IsExecutableFileName(name)) << static_cast<int>(name[0]);
    // a.reg is not counted as executable here; the contents of registry files have a check of
    // their own below.
    for (const wchar_t* name : {L"a.txt", L"a.ttf", L"exe", L"a.exe.txt", L"a.rar", L"a.reg", L"a", L"a.manifest.txt"})
        EXPECT_FALSE(IsExecutableFileName(name));
}

struct SignatureCase {
    const char* name;
    UpdateTargetKind kind;
    const wchar_t* file;
    bool needed;
};
// Inside the application's folder the name decides: a.txt passes without a signature, a.exe and
// a.chm do not.
class SignatureNeed : public ::testing::TestWithParam<SignatureCase> {};
TEST_P(SignatureNeed, ByFolderAndName) {
    EXPECT_EQ(NeedsSignature(GetParam().kind, GetParam().file), GetParam().needed);
}
// Outside the application's folder the name no longer matters: hosts has no extension, win.ini is
// plain text, and both need a signature. None needs one as well, so a kind that was not recognised
// falls on the strict side.
INSTANTIATE_TEST_SUITE_P(
    Table, SignatureNeed,
    ::testing::Values(SignatureCase{"plainFileOfTheApplication", UpdateTargetKind::Application, L"a.txt", false},
                      SignatureCase{"programOfTheApplication", UpdateTargetKind::Application, L"a.exe", true},
                      SignatureCase{"helpOfTheApplication", UpdateTargetKind::Application, L"a.chm", true},
                      SignatureCase{"fileWithoutExtensionInSystem", UpdateTargetKind::System, L"hosts", true},
                      SignatureCase{"textInWindows", UpdateTargetKind::Windows, L"win.ini", true},
                      SignatureCase{"font", UpdateTargetKind::Fonts, L"a.ttf", true},
                      SignatureCase{"unknownKind", UpdateTargetKind::None, L"a.txt", true}),
    [](const auto& info) { return std::string(info.param.name); });

struct RegCase {
    const char* name;
    const char* text;
    bool allowed;
};
// The size passed is a count of bytes, which for this narrow text equals its length.
class RegistryFileTable : public ::testing::TestWithParam<RegCase> {};
TEST_P(RegistryFileTable, OnlyTheApplicationsKey) {
    const std::string text = GetParam().text;
    EXPECT_EQ(RegistryFileTouchesOnlyAppKey(text.data(), static_cast<unsigned>(text.size()), L"Kinloom"),
              GetParam().allowed);
}
// Accepted keys are Software\Kinloom and its subkeys under the current user or the machine, in
// either case, also in the deleting form with a minus. One foreign key spoils a file that names
// the right key as well. The name must end where the application's name ends, so KinloomEvil is
// refused. Blanks before the bracket do not get a foreign key through, a file without keys is
// refused, and so is a path with .. in it.
INSTANTIATE_TEST_SUITE_P(
    Table, RegistryFileTable,
    ::testing::Values(
        RegCase{"ownKey", "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\Kinloom]\r\n\"a\"=\"b\"\r\n", true},
        RegCase{"ownSubKeyAndMachine",
                "Windows Registry Editor Version 5.00\n[HKEY_CURRENT_USER\\Software\\kinloom\\Sub]\n"
                "[-HKEY_LOCAL_MACHINE\\SOFTWARE\\Kinloom\\Old]\n",
                true},
        RegCase{"otherKey",
                "REGEDIT4\n[HKEY_CURRENT_USER\\Software\\Kinloom]\n[HKEY_LOCAL_MACHINE\\Software\\Microsoft"
                "\\Windows\\CurrentVersion\\Run]\n\"x\"=\"evil.exe\"\n",
                false},
        RegCase{"prefixOfAnotherName", "REGEDIT4\n[HKEY_CURRENT_USER\\Software\\KinloomEvil]\n", false},
        RegCase{"indentedKey", "REGEDIT4\n   [HKEY_CLASSES_ROOT\\exefile]\n", false},
        RegCase{"noKey", "REGEDIT4\n", false},
        RegCase{"climbing", "REGEDIT4\n[HKEY_CURRENT_USER\\Software\\Kinloom\\..\\Microsoft]\n", false}),
    [](const auto& info) { return std::string(info.param.name); });

// The text starts with the byte order mark FEFF, which tells UTF-16 from the narrow form. The hex
// escape ends at the W, which is not a hex digit. The length is in bytes, two for each character.
TEST(UpdateTargets, Utf16RegistryFile) {
    const std::wstring text =
        L"\xFEFFWindows Registry Editor Version 5.00\r\n[HKEY_CURRENT_USER\\Software\\Kinloom]\r\n";
    EXPECT_TRUE(RegistryFileTouchesOnlyAppKey(text.data(), static_cast<unsigned>(text.size() * 2), L"Kinloom"));
}

}  // namespace
