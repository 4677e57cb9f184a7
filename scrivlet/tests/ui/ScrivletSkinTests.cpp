// Scrivlet's theme: loaded in this test program for every test, as the
// program loads it before its first window, so the other dialog tests run
// with it; the start dialog's windows attached; the built program started
// with its theme damaged.
#include "framework/KSystem.h"
#include "scrivlet/ScrivletResources.h"
#include "scrivlet/StartDialog.h"
#include "scrivlet/tests/ScrivletFixture.h"
#include "skin/SkinManager.h"
#include "skin/SkinResources.h"
#include "testsupport/DialogScript.h"
#include "testsupport/Screenshot.h"
#include "testsupport/TestFiles.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <map>
#include <string>

using testsupport::DialogScript;

namespace {

// Checks the theme in this process, in started copies of the built program and in the bytes of the
// built executables. A global environment loads the theme before the first test and sets an
// observer that fills the two maps below; the start dialog's test compares them with what the
// manager reports. The process tests put another theme, or none, into a scratch copy, start it,
// wait for its dialog and cancel it. As that dialog is found by its title, one run must have ended
// before the next begins.
std::map<HWND, std::wstring> g_seen;  // every window the manager was asked to attach, by its factory
// Filled together with g_seen. Windows can reuse a handle after its window is destroyed, and the
// later window then overwrites the entry.
std::map<HWND, bool> g_made;          // whether a skin object was made for it

// The theme is loaded once before any test of this program runs.
class ThemeEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        LoadSkinFromResource(L"SKIN", IDR_SKIN_THEME, L"LightBlue.ini", ::GetModuleHandleW(nullptr));
        // Without a manager the maps stay empty; the start dialog's test asserts that there is
        // one.
        if (SkinManager* manager = GetSkinManager())
            manager->SetAttachObserver([](HWND hwnd, const KString& factory, SkinObject* object) {
                g_seen[hwnd] = factory.GetString();
                g_made[hwnd] = object != nullptr;
            });
    }
    void TearDown() override { ShutdownSkinManager(); }
};
// The variable exists only so that the call runs during static initialisation, before the tests
// start. GoogleTest takes ownership of the environment, so it must not be deleted here.
const auto* const g_themeEnvironment = ::testing::AddGlobalTestEnvironment(new ThemeEnvironment());

std::wstring ClassOf(HWND hwnd) {
    wchar_t name[64] = {};
    ::GetClassNameW(hwnd, name, 64);
    return name;
}

class ScrivletSkinTest : public ScrivletTest {};

}  // namespace

TEST_F(ScrivletSkinTest, TheStartDialogOpensWithTheThemeLoadedAndEveryWindowSeen) {
    SkinManager* manager = GetSkinManager();
    ASSERT_NE(manager, nullptr);
    ASSERT_TRUE(manager->IsThemeActive());
    // Set before the dialog is created, because the script entry below is keyed by this title.
    SetAppTitle(L"【太原王氏宗谱】专用Scrivlet");
    int children = 0;
    int attached = 0;
    bool dialogAttached = false;
    int dialogKind = 0;
    // Runs while Run is waiting in the modal dialog. What is needed later is copied into the
    // locals, as the window is gone once Run returns.
    DialogScript script({{L"【太原王氏宗谱】专用Scrivlet", [&](HWND d) {
                              SkinRef<SkinObject> object = manager->FindSkinObject(d);
                              dialogAttached = static_cast<bool>(object);
                              dialogKind = object ? object->DialogKind() : 0;
                              // Visits the direct children only, not windows nested inside them.
                              for (HWND c = ::GetWindow(d, GW_CHILD); c; c = ::GetWindow(c, GW_HWNDNEXT)) {
                                  ++children;
                                  // Each child was seen at its creation; those whose skin
                                  // exists (their class's, or the default one) are attached.
                                  EXPECT_TRUE(g_seen.count(c)) << std::string(ClassOf(c).begin(), ClassOf(c).end());
                                  // The manager's present answer is compared with the one recorded
                                  // at creation, so a skin object lost or added in between shows
                                  // up.
                                  const bool has = static_cast<bool>(manager->FindSkinObject(c));
                                  if (has) ++attached;
                                  EXPECT_EQ(has, g_made[c]) << std::string(ClassOf(c).begin(), ClassOf(c).end());
                              }
                              EXPECT_NE(::GetDlgItem(d, IDC_START_DATA_FILE), nullptr);
                              EXPECT_NE(::GetDlgItem(d, IDC_START_VOLUME), nullptr);
                              testsupport::SaveWindowScreenshot(d, L"scrivlet-start-dialog-themed");
                              DialogScript::Press(d, IDCANCEL);
                          }}});
    StartDialog start;
    EXPECT_EQ(start.Run(), IDCANCEL);
    // Shows that the handler ran; without it the expectations inside could be skipped unnoticed.
    EXPECT_TRUE(script.Done());
    EXPECT_TRUE(dialogAttached);
    EXPECT_EQ(dialogKind, 2);
    EXPECT_GT(children, 5);
    EXPECT_GT(attached, 0);  // the banner and the labels take the default skin
}

namespace {

// Cuts off the file name and then the folder of the test program, which leads to the build folder
// with bin in it.
std::wstring ProgramFolder() {
    wchar_t path[MAX_PATH] = {};
    ::GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring folder = path;
    folder.resize(folder.find_last_of(L'\\'));
    folder.resize(folder.find_last_of(L'\\'));
    return folder + L"\\bin";
}

const wchar_t kStartTitle[] = L"【太原王氏宗谱】专用Scrivlet";

// A null process means the start failed; a process without a start window means its dialog did not
// appear in time. EndProgram copes with both and closes the process handle.
struct Started {
    HANDLE process = nullptr;
    HWND start = nullptr;
    double secondsToStart = 0;
};

// Handed through EnumWindows: the process id goes in, the count comes out.
struct WindowSearch {
    DWORD process;
    int dialogs;
};

BOOL CALLBACK CountDialogsOf(HWND hwnd, LPARAM lParam) {
    auto* search = reinterpret_cast<WindowSearch*>(lParam);
    DWORD owner = 0;
    ::GetWindowThreadProcessId(hwnd, &owner);
    // Message boxes have the class #32770 too, so an error message of the program is counted along
    // with its start dialog.
    if (owner == search->process && ClassOf(hwnd) == L"#32770" && ::IsWindowVisible(hwnd)) ++search->dialogs;
    return TRUE;
}

Started StartProgram(const std::wstring& program) {
    Started s;
    STARTUPINFOW si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi = {};
    std::wstring line = L"\"" + program + L"\"";
    const auto begin = std::chrono::steady_clock::now();
    if (!::CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
        return s;
    ::CloseHandle(pi.hThread);
    s.process = pi.hProcess;
    // The 60 seconds are the sum of the sleeps, and the 20 ms step limits how finely the start
    // time can be measured.
    for (int waited = 0; waited < 60000 && !s.start; waited += 20) {
        HWND w = ::FindWindowW(L"#32770", kStartTitle);
        if (w && ::IsWindowVisible(w))
            s.start = w;
        else
            ::Sleep(20);
    }
    // Measured from just before the process was created, so loading the executable is included.
    s.secondsToStart = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    return s;
}

// Waits for the process to end, because a running executable cannot be deleted with its folder and
// its dialog would be taken for that of the next run.
void EndProgram(Started& s) {
    if (s.start) ::PostMessageW(s.start, WM_COMMAND, IDCANCEL, 0);
    if (s.process) {
        EXPECT_EQ(::WaitForSingleObject(s.process, 60000), WAIT_OBJECT_0);
        ::CloseHandle(s.process);
    }
}

// A copy of the built program whose theme resource is replaced (null: removed).
bool CopyWithTheme(const std::wstring& target, const std::string* theme) {
    if (!::CopyFileW((ProgramFolder() + L"\\Scrivlet.exe").c_str(), target.c_str(), FALSE)) return false;
    // FALSE keeps the existing resources, so the copy differs only in its theme.
    HANDLE update = ::BeginUpdateResourceW(target.c_str(), FALSE);
    if (!update) return false;
    // Null data of size 0 deletes the resource. The language is part of a resource's key, so the
    // theme is replaced only if it is stored under the same neutral language; under another one a
    // second entry would be added.
    const BOOL ok = ::UpdateResourceW(
        update, L"SKIN", MAKEINTRESOURCEW(IDR_SKIN_THEME), MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL),
        theme ? const_cast<char*>(theme->data()) : nullptr, theme ? static_cast<DWORD>(theme->size()) : 0);
    // The second argument discards the changes when the update failed. The call is made in either
    // case because it also releases the update handle.
    return ::EndUpdateResourceW(update, !ok) && ok;
}

std::string BuiltTheme() {
    HMODULE self = ::GetModuleHandleW(nullptr);
    HRSRC found = ::FindResourceW(self, MAKEINTRESOURCEW(IDR_SKIN_THEME), L"SKIN");
    if (!found) return {};
    return std::string(static_cast<const char*>(::LockResource(::LoadResource(self, found))),
                       ::SizeofResource(self, found));
}

}  // namespace

TEST(ScrivletThemedProgram, ADamagedThemeStartsTheSystemLookWithoutAMessage) {
    const std::string theme = BuiltTheme();
    // Makes sure that the 700 bytes cut off below are really only a part of the theme.
    ASSERT_GT(theme.size(), 4096u);
    std::string truncated = theme.substr(0, 700);
    std::string pe32Plus = theme;
    {
        LONG lfanew = 0;
        // Offset 60 of the DOS header holds the position of the PE header.
        std::memcpy(&lfanew, pe32Plus.data() + 60, sizeof(lfanew));
        // The signature takes 4 bytes and the file header 20, so the optional header begins at 24.
        // Its magic is stored low byte first, 0x0B then 0x02 for 0x20B, which marks a PE32+ image;
        // the rest of the theme stays as it was.
        pe32Plus[lfanew + 24] = 0x0B;
        pe32Plus[lfanew + 25] = 0x02;  // optional-header magic 0x20B
    }
    struct Variant {
        const char* name;
        const std::string* theme;
        bool replace;
    };
    // A null theme makes CopyWithTheme remove the resource.
    const Variant variants[] = {
        {"missing", nullptr, true}, {"truncated", &truncated, true}, {"notPe32", &pe32Plus, true}};
    for (const Variant& v : variants) {
        testsupport::ScratchFolder folder(L"scrivletskin");
        const std::wstring program = folder.File(L"Scrivlet.exe");
        ASSERT_TRUE(CopyWithTheme(program, v.theme)) << v.name;
        Started run = StartProgram(program);
        ASSERT_NE(run.process, nullptr) << v.name;
        EXPECT_NE(run.start, nullptr) << v.name << ": the start dialog";
        ::Sleep(300);
        WindowSearch search{::GetProcessId(run.process), 0};
        ::EnumWindows(CountDialogsOf, reinterpret_cast<LPARAM>(&search));
        // The pause before the count gives a message box time to appear, and it would raise the
        // count to 2.
        EXPECT_EQ(search.dialogs, 1) << v.name << ": no message box beside the start dialog";
        // Must happen inside the loop body, before the scratch folder holding the running program
        // goes out of scope.
        EndProgram(run);
    }
}

TEST(ScrivletThemedProgram, TimeToTheStartDialogWithAndWithoutTheTheme) {
    testsupport::ScratchFolder themed(L"scrivletskin");
    testsupport::ScratchFolder plain(L"scrivletskin");
    const std::string theme = BuiltTheme();
    // Both copies go through the same resource update, so the two files differ only in the theme.
    ASSERT_TRUE(CopyWithTheme(themed.File(L"Scrivlet.exe"), &theme));
    ASSERT_TRUE(CopyWithTheme(plain.File(L"Scrivlet.exe"), nullptr));
    double withTheme = 0;
    double without = 0;
    // Only the second round is kept, so the extra cost of a first start, before the files are
    // cached, does not count.
    for (int round = 0; round < 2; ++round) {
        Started a = StartProgram(themed.File(L"Scrivlet.exe"));
        ASSERT_NE(a.start, nullptr);
        EndProgram(a);
        Started b = StartProgram(plain.File(L"Scrivlet.exe"));
        ASSERT_NE(b.start, nullptr);
        EndProgram(b);
        if (round == 1) {
            withTheme = a.secondsToStart;
            without = b.secondsToStart;
        }
    }
    // The times are reported, not judged: no limit is set, so a slow machine does not fail the
    // test for being slow. RecordProperty also puts them into the test report.
    std::printf("[ time to the start dialog ] with the theme %.3f s, without %.3f s\n", withTheme, without);
    RecordProperty("SecondsWithTheme", std::to_string(withTheme));
    RecordProperty("SecondsWithoutTheme", std::to_string(without));
}

namespace {

bool Contains(const std::string& bytes, const std::string& marker) { return bytes.find(marker) != std::string::npos; }

// Gives the raw bytes of the text as UTF-16 without the terminating zero, so it is also found
// inside a longer string.
std::string Utf16Marker(const wchar_t* text) {
    return std::string(reinterpret_cast<const char*>(text), std::wcslen(text) * sizeof(wchar_t));
}

// A file that cannot be loaded gives false as well. The test reads each file successfully first,
// so a missing one does not count as free of the skin.
bool CarriesSkinResource(const std::wstring& path) {
    HMODULE module = ::LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    if (!module) return false;
    const bool carries = ::FindResourceW(module, MAKEINTRESOURCEW(IDR_SKIN_THEME), L"SKIN") != nullptr;
    ::FreeLibrary(module);
    return carries;
}

}  // namespace

TEST(ScrivletThemedProgram, OnlyScrivletLinksOrCarriesTheSkin) {
    const std::wstring bin = ProgramFolder();
    const std::string symbol = "SkinSubclassProc";
    const std::string message = Utf16Marker(L"WM_SKINFRAMEWORK_QUERYSTATE");
    std::string scrivlet;
    ASSERT_TRUE(testsupport::ReadFileBytes(bin + L"\\Scrivlet.exe", scrivlet));
    // The markers must be found here first; otherwise their absence from the other programs would
    // prove nothing.
    EXPECT_TRUE(Contains(scrivlet, symbol));
    EXPECT_TRUE(Contains(scrivlet, message));
    EXPECT_TRUE(CarriesSkinResource(bin + L"\\Scrivlet.exe"));
    for (const wchar_t* name : {L"Kinloom.exe", L"Updater.exe", L"Folivue.exe"}) {
        const std::wstring path = bin + L"\\" + name;
        std::string image;
        ASSERT_TRUE(testsupport::ReadFileBytes(path, image)) << std::string(name, name + std::wcslen(name));
        // Kinloom carries Scrivlet byte for byte; its own code is what is left.
        const std::size_t copy = image.find(scrivlet);
        // Without cutting out the copy, its markers would be counted as Kinloom's own.
        if (copy != std::string::npos) image.erase(copy, scrivlet.size());
        EXPECT_FALSE(Contains(image, symbol)) << std::string(name, name + std::wcslen(name));
        EXPECT_FALSE(Contains(image, message)) << std::string(name, name + std::wcslen(name));
        // Looks only at the program's own resource table. A carried Scrivlet is plain data there,
        // so the theme inside it is not found and nothing needs cutting out.
        EXPECT_FALSE(CarriesSkinResource(path)) << std::string(name, name + std::wcslen(name));
    }
}
