/*
 * Tests the process-level helpers: title, message boxes, program start, version codes, library
 * loading, character counting and the single-instance check. Message boxes and most program starts
 * are caught by scoped responders, which receive the request and supply the answer, so no window
 * opens and no process runs. The title and the instance mapping outlast a single call, so tests
 * set the title they need, and the instance test needs the first check in the process to be its
 * own.
 */
#include "framework/KSystem.h"

#include "framework/KLaunchSeam.h"
#include "framework/KMessageSeam.h"
#include "framework/KThreadState.h"
#include "testsupport/KStringPrint.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(KSystem, InstanceHandleIsTheProgramModule) { EXPECT_EQ(GetInstanceHandle(), ::GetModuleHandleW(nullptr)); }

// Setting an empty title brings the default back. The test starts with that because the title may
// have been set by an earlier test in the same process.
TEST(KSystem, TitleDefaultsToProgramNameWithoutExtension) {
    SetAppTitle(L"");
    EXPECT_EQ(GetAppTitle(), KINLOOM_TEST_PROGRAM);
    SetAppTitle(L"翎帆宗谱管理系统");
    EXPECT_EQ(GetAppTitle(), L"翎帆宗谱管理系统");
}

struct IconCase {
    const char* name;
    UINT type;
    UINT shown;
};

class AppMessageBoxIcons : public ::testing::TestWithParam<IconCase> {};

TEST_P(AppMessageBoxIcons, ButtonSetPicksTheIcon) {
    SetAppTitle(L"标题");
    std::vector<KMessageBoxRequest> seen;
    // The texts are copied during the callback, so the later checks do not depend on how long the
    // request's pointers stay valid.
    std::vector<std::wstring> texts, captions;
    KScopedMessageBoxResponder responder([&](const KMessageBoxRequest& request) {
        seen.push_back(request);
        texts.emplace_back(request.text);
        captions.emplace_back(request.caption);
        // A distinct answer shows that the responder's result is handed back to the caller
        // unchanged.
        return IDNO;
    });
    EXPECT_EQ(AppMessageBox(L"问题", GetParam().type), IDNO);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].flags, GetParam().shown);
    EXPECT_EQ(texts[0], L"问题");
    EXPECT_EQ(captions[0], L"标题");
}

// An icon is added according to the button set, but one given by the caller wins: yes/no with the
// error icon gets no question mark on top. Other flag bits pass through, and the
// cancel/try/continue set gets no icon.
INSTANTIATE_TEST_SUITE_P(
    Table, AppMessageBoxIcons,
    ::testing::Values(IconCase{"yesNoGetsQuestion", MB_YESNO, MB_YESNO | MB_ICONQUESTION},
                      IconCase{"yesNoCancelGetsQuestion", MB_YESNOCANCEL, MB_YESNOCANCEL | MB_ICONQUESTION},
                      IconCase{"yesNoKeepsStop", MB_YESNO | MB_ICONERROR, MB_YESNO | MB_ICONERROR},
                      IconCase{"okGetsExclamation", MB_OK, MB_OK | MB_ICONEXCLAMATION},
                      IconCase{"okCancelGetsExclamation", MB_OKCANCEL, MB_OKCANCEL | MB_ICONEXCLAMATION},
                      IconCase{"retryCancelGetsStop", MB_RETRYCANCEL, MB_RETRYCANCEL | MB_ICONSTOP},
                      IconCase{"abortRetryIgnoreGetsStop", MB_ABORTRETRYIGNORE, MB_ABORTRETRYIGNORE | MB_ICONSTOP},
                      IconCase{"otherBitsStay", MB_OK | MB_TOPMOST, MB_OK | MB_TOPMOST | MB_ICONEXCLAMATION},
                      IconCase{"cancelTryContinueUntouched", MB_CANCELTRYCONTINUE, MB_CANCELTRYCONTINUE}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AppMessageBox, IdLoadsTheStringTableText) {
    std::wstring text;
    KScopedMessageBoxResponder responder([&](const KMessageBoxRequest& request) {
        text = request.text;
        return IDOK;
    });
    EXPECT_EQ(AppMessageBoxId(101, MB_OK), IDOK);
    EXPECT_EQ(text, L"翎帆");
}

// Responders nest like a stack. The inner one's destructor brings the outer one back, and the
// outer one's leaves none, so they must be destroyed in reverse order of creation.
TEST(AppMessageBox, ScopedResponderRestoresThePrevious) {
    EXPECT_FALSE(HasMessageBoxResponder());
    {
        KScopedMessageBoxResponder outer([](const KMessageBoxRequest&) { return IDYES; });
        {
            KScopedMessageBoxResponder inner([](const KMessageBoxRequest&) { return IDCANCEL; });
            EXPECT_EQ(AppMessageBox(L"x", MB_OK), IDCANCEL);
        }
        EXPECT_EQ(AppMessageBox(L"x", MB_OK), IDYES);
    }
    EXPECT_FALSE(HasMessageBoxResponder());
}

struct ArgsCase {
    const char* name;
    const wchar_t* args;
    const wchar_t* commandLine;  // null: none passed
};

class RunProcessArguments : public ::testing::TestWithParam<ArgsCase> {};

// A started program usually takes the first word of its command line as its own name. A leading
// blank leaves that word empty, so "-x" goes out as " -x" and is not swallowed; a blank already
// present is not doubled.
TEST_P(RunProcessArguments, FirstWordIsLeftForTheProgramName) {
    std::vector<std::wstring> lines;
    bool gotNull = false;
    KScopedProcessResponder responder([&](const KProcessRequest& request) {
        EXPECT_STREQ(request.program, L"C:\\prog.exe");
        EXPECT_EQ(request.showCommand, SW_SHOWNORMAL);
        EXPECT_TRUE(request.wait);
        if (request.commandLine)
            lines.emplace_back(request.commandLine);
        else
            gotNull = true;
        return true;
    });
    EXPECT_TRUE(RunProcess(L"C:\\prog.exe", GetParam().args, SW_SHOWNORMAL, true));
    if (GetParam().commandLine) {
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0], GetParam().commandLine);
    } else {
        EXPECT_TRUE(gotNull);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, RunProcessArguments,
                         ::testing::Values(ArgsCase{"blankAdded", L"-x", L" -x"}, ArgsCase{"blankKept", L" -x", L" -x"},
                                           ArgsCase{"twoWords", L"-appname:a -check", L" -appname:a -check"},
                                           ArgsCase{"none", nullptr, nullptr}),
                         [](const auto& info) { return std::string(info.param.name); });

// No responder is installed, so the call reaches the system and starts a real process. A program
// that cannot be started gives false.
TEST(RunProcess, StartsARealProgramAndWaits) {
    wchar_t system[MAX_PATH];
    ASSERT_GT(::GetSystemDirectoryW(system, MAX_PATH), 0u);
    const std::wstring cmd = std::wstring(system) + L"\\cmd.exe";
    EXPECT_TRUE(RunProcess(cmd.c_str(), L"/c exit 0", SW_HIDE, true));
    EXPECT_FALSE(RunProcess(L"C:\\no\\such\\program.exe", L"-x", SW_HIDE, true));
}

struct VersionCase {
    const char* name;
    DWORD platform, major, minor, build;
    BYTE product;
    int code;
};

class WindowsVersionCodes : public ::testing::TestWithParam<VersionCase> {};

TEST_P(WindowsVersionCodes, Table) {
    const VersionCase& c = GetParam();
    EXPECT_EQ(WindowsVersionCodeOf(c.platform, c.major, c.minor, c.build, c.product), c.code);
}

constexpr DWORD k9x = VER_PLATFORM_WIN32_WINDOWS;
constexpr DWORD kNt = VER_PLATFORM_WIN32_NT;
constexpr BYTE kWs = VER_NT_WORKSTATION;
constexpr BYTE kSrv = VER_NT_SERVER;

// On the 9x platform the build number splits versions that share major and minor: 4.10 gives 4, 5
// or 6 for builds 1998, 2000 and 2222. On NT 6.0 and 6.1 the product type decides, so 6.1 is 24
// for a workstation and 22 for a server. Combinations without a code, such as an unknown platform,
// give 0.
INSTANTIATE_TEST_SUITE_P(
    Table, WindowsVersionCodes,
    ::testing::Values(VersionCase{"win95", k9x, 4, 0, 950, 0, 1}, VersionCase{"win95osr", k9x, 4, 0, 1080, 0, 2},
                      VersionCase{"win95late", k9x, 4, 3, 1214, 0, 3}, VersionCase{"win98", k9x, 4, 10, 1998, 0, 4},
                      VersionCase{"win98early", k9x, 4, 10, 2000, 0, 5}, VersionCase{"win98se", k9x, 4, 10, 2222, 0, 6},
                      VersionCase{"winMe", k9x, 4, 90, 3000, 0, 7}, VersionCase{"other9x", k9x, 4, 20, 0, 0, 15},
                      VersionCase{"major5on9x", k9x, 5, 0, 0, 0, 0}, VersionCase{"nt351", kNt, 3, 51, 0, kWs, 16},
                      VersionCase{"nt4", kNt, 4, 0, 0, kWs, 17}, VersionCase{"win2000", kNt, 5, 0, 0, kWs, 18},
                      VersionCase{"xp", kNt, 5, 1, 0, kWs, 19}, VersionCase{"server2003", kNt, 5, 2, 0, kSrv, 20},
                      VersionCase{"vista", kNt, 6, 0, 0, kWs, 23}, VersionCase{"server2008", kNt, 6, 0, 0, kSrv, 21},
                      VersionCase{"win7", kNt, 6, 1, 0, kWs, 24}, VersionCase{"server2008r2", kNt, 6, 1, 0, kSrv, 22},
                      VersionCase{"win10", kNt, 10, 0, 0, kWs, 240}, VersionCase{"unknownPlatform", 7, 6, 1, 0, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// In the table above the 9x codes end at 15 and the NT codes start at 16, so one comparison
// separates the two lines.
TEST(KSystem, RunningSystemIsOfTheNtLine) { EXPECT_GE(GetWindowsVersionCode(), 16); }

TEST(KDynamicLibrary, BorrowsLoadedModulesAndReleasesOnlyItsOwn) {
    {
        KDynamicLibrary kernel;
        ASSERT_TRUE(kernel.Load("kernel32.dll"));
        // kernel32 is loaded in every Windows process, so the object only borrows the handle and
        // must not release it when destroyed.
        EXPECT_EQ(kernel.GetState(), KDynamicLibrary::kBorrowed);
        FARPROC proc = nullptr;
        EXPECT_TRUE(kernel.GetProc("GetTickCount", proc));
        EXPECT_FALSE(kernel.GetProc("NoSuchEntry", proc));
        // A failed lookup clears the output, so the address found just before cannot be called by
        // mistake.
        EXPECT_EQ(proc, nullptr);
    }
    EXPECT_NE(::GetModuleHandleA("kernel32.dll"), nullptr);
    // The module must be absent beforehand. Otherwise the object would borrow it, and the unload
    // check after the block would prove nothing.
    ASSERT_EQ(::GetModuleHandleA("avifil32.dll"), nullptr);
    {
        KDynamicLibrary avi;
        ASSERT_TRUE(avi.Load("avifil32.dll"));
        EXPECT_EQ(avi.GetState(), KDynamicLibrary::kLoaded);
        EXPECT_NE(::GetModuleHandleA("avifil32.dll"), nullptr);
    }
    EXPECT_EQ(::GetModuleHandleA("avifil32.dll"), nullptr);
    KDynamicLibrary missing;
    EXPECT_FALSE(missing.Load("no_such_library.dll"));
    EXPECT_EQ(missing.GetState(), KDynamicLibrary::kNothing);
}

TEST(GetDllVersion, ReadsExportedVersionOrGivesZero) {
    const uint32_t comctl = GetDllVersion(L"comctl32.dll");
    // The major version sits in the upper 16 bits, so 5.0 would be 0x50000 and plain integer
    // comparison orders versions correctly.
    EXPECT_GE(comctl >> 16, 5u);
    ASSERT_EQ(::GetModuleHandleA("msacm32.dll"), nullptr);
    EXPECT_EQ(GetDllVersion(L"msacm32.dll"), 0u);  // exports no DllGetVersion
    // The library was loaded just for the question and has to be unloaded again, even though it
    // had no version to give.
    EXPECT_EQ(::GetModuleHandleA("msacm32.dll"), nullptr);
    EXPECT_EQ(GetDllVersion(L"no_such_library.dll"), 0u);
    EXPECT_EQ(GetDllVersion(nullptr), 0u);
}

struct CountCase {
    const char* name;
    const wchar_t* text;
    int units;
    int characters;
};

class CountCharactersTable : public ::testing::TestWithParam<CountCase> {};

TEST_P(CountCharactersTable, Counts) {
    EXPECT_EQ(CountCharacters(GetParam().text, GetParam().units), GetParam().characters);
}

// The limit counts UTF-16 units, the result counts characters. A surrogate pair is one character,
// so four units give 3; with a limit of 2 the pair is cut and its first half still counts, giving
// 2. The literal is split before b because b is a hex digit and would join the escape.
INSTANTIATE_TEST_SUITE_P(Table, CountCharactersTable,
                         ::testing::Values(CountCase{"plain", L"宗谱ab", 4, 4},
                                           CountCase{"stopsAtTerminator", L"ab", 10, 2},
                                           CountCase{"pairOnce",
                                                     L"a\xD840\xDC00"
                                                     L"b",
                                                     4, 3},
                                           CountCase{"pairCutByLimit",
                                                     L"a\xD840\xDC00"
                                                     L"b",
                                                     2, 2},
                                           CountCase{"limitBeforeText", L"abc", 0, 0},
                                           CountCase{"null", nullptr, 3, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SingleInstance, FirstCheckOwnsTheMappingAndLaterChecksFail) {
    KThreadState* state = KThreadState::Get();
    ASSERT_NE(state, nullptr);
    // The first call creates the named mapping. An earlier call anywhere in this process would
    // make it fail here.
    EXPECT_TRUE(CheckSingleInstance());
    // Opening the mapping by name does what a second process would do, and so pins down both the
    // name and the four-byte content.
    HANDLE other = ::OpenFileMappingW(FILE_MAP_READ, FALSE, L"WSI_" KINLOOM_TEST_PROGRAM L".exe");
    ASSERT_NE(other, nullptr);
    auto* word = static_cast<const uint32_t*>(::MapViewOfFile(other, FILE_MAP_READ, 0, 0, 4));
    ASSERT_NE(word, nullptr);
    EXPECT_EQ(*word, 0u);  // no main window yet
    ::UnmapViewOfFile(word);
    ::CloseHandle(other);
    EXPECT_FALSE(CheckSingleInstance());  // the mapping exists now
    // The handle is kept in the thread state; the name exists only while some handle or view holds
    // the mapping open.
    EXPECT_NE(state->instanceMapping, nullptr);
}

TEST(FreeGlobalMemory, NullIsIgnoredAndLockedBlocksAreFreed) {
    FreeGlobalMemory(nullptr);
    HGLOBAL block = ::GlobalAlloc(GMEM_MOVEABLE, 16);
    ASSERT_NE(block, nullptr);
    ASSERT_NE(::GlobalLock(block), nullptr);
    // The second lock matters: unlocking once would leave a count of 1, so the function has to
    // unlock until the count is zero before it frees the block.
    ASSERT_NE(::GlobalLock(block), nullptr);
    EXPECT_EQ(::GlobalFlags(block) & GMEM_LOCKCOUNT, 2u);
    FreeGlobalMemory(block);
    // GlobalFree refuses a locked block; freed, the handle is no longer valid.
    EXPECT_EQ(::GlobalSize(block), 0u);
}

}  // namespace
