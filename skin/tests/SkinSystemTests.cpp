/*
 * Checks the platform layer under the skin engine: version tests, monitor and module lookup, theme
 * names, fallback colours and the wrapper around uxtheme. Answers are compared with a fixed table
 * or with what Windows itself reports. Two of the uxtheme tests hand the function table fake
 * loaders, so loads and closes can be counted without a real theme. The injected version and the
 * two counters outlive a test, so each test that uses them restores or zeroes them itself.
 */
#include "skin/SkinResourceTheme.h"
#include "skin/SkinSystem.h"
#include "skin/SkinThemeName.h"
#include "skin/UxThemeApi.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

namespace {

struct VersionCase {
    // Becomes the suffix of the generated test's name, so it must be unique in the table and hold
    // only letters, digits and underscores.
    const char* name;
    OsVersion version;
    // Filled by position from the table rows, so the order here and in each row must agree.
    bool is95, is9x, isNt4, nt4OrLater, w2k, xp, vista, seven;
};

class OsVersionTests : public ::testing::TestWithParam<VersionCase> {};

}  // namespace

TEST_P(OsVersionTests, NamedTests) {
    const VersionCase& c = GetParam();
    EXPECT_EQ(c.version.IsWindows95(), c.is95);
    EXPECT_EQ(c.version.IsWindows9x(), c.is9x);
    EXPECT_EQ(c.version.IsNT4(), c.isNt4);
    EXPECT_EQ(c.version.IsNT4OrLater(), c.nt4OrLater);
    EXPECT_EQ(c.version.IsWindows2000OrLater(), c.w2k);
    EXPECT_EQ(c.version.IsXPOrLater(), c.xp);
    EXPECT_EQ(c.version.IsVistaOrLater(), c.vista);
    EXPECT_EQ(c.version.IsWindows7OrLater(), c.seven);
}

// The windows95 and nt4 rows share 4.0 and differ only in the first number, so a predicate that
// ignored it would fail one of them. The OrLater flags accumulate: xp at 5.1 sets the first three
// and leaves Vista and 7 false.
INSTANTIATE_TEST_SUITE_P(
    Table, OsVersionTests,
    ::testing::Values(VersionCase{"windows95", {1, 4, 0}, true, true, false, false, false, false, false, false},
                      VersionCase{"windows98", {1, 4, 10}, false, true, false, false, false, false, false, false},
                      VersionCase{"nt4", {2, 4, 0}, false, false, true, true, false, false, false, false},
                      VersionCase{"xp", {2, 5, 1}, false, false, false, true, true, true, false, false},
                      VersionCase{"windows7", {2, 6, 1}, false, false, false, true, true, true, true, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(OsVersion, AnInjectedRecordIsAnsweredUntilItIsTakenBack) {
    const OsVersion windows98{1, 4, 10};
    OsVersion::Inject(&windows98);
    EXPECT_TRUE(OsVersion::Current().IsWindows9x());
    EXPECT_FALSE(OsVersion::Current().IsWindows95());
    // Null ends the override; left in place, it would make later tests in this process run as
    // Windows 98.
    OsVersion::Inject(nullptr);
    EXPECT_FALSE(OsVersion::Current().IsWindows9x());
}

TEST(MonitorApi, Windows98UsesTheAnsiMonitorInfo) {
    HMODULE user32 = ::GetModuleHandleW(L"user32.dll");
    const MonitorApi on98(OsVersion{1, 4, 10});
    EXPECT_EQ(reinterpret_cast<void*>(on98.getInfo),
              reinterpret_cast<void*>(::GetProcAddress(user32, "GetMonitorInfoA")));
    const MonitorApi onXp(OsVersion{2, 5, 1});
    EXPECT_EQ(reinterpret_cast<void*>(onXp.getInfo),
              reinterpret_cast<void*>(::GetProcAddress(user32, "GetMonitorInfoW")));
    EXPECT_NE(onXp.fromPoint, nullptr);
}

TEST(MonitorApi, APointOutsideEveryMonitorGivesThePrimaryScreen) {
    // No monitor reaches this far, so the expected rectangle starts at 0,0 and has the primary
    // screen's size.
    const RECT r = MonitorApi::Get().MonitorRectAt(POINT{-100000, -100000});
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.top, 0);
    EXPECT_EQ(r.right, ::GetSystemMetrics(SM_CXSCREEN));
    EXPECT_EQ(r.bottom, ::GetSystemMetrics(SM_CYSCREEN));
    MONITORINFO info{};
    EXPECT_FALSE(MonitorApi::Get().GetMonitorInfo(nullptr, &info));
    const RECT inside = MonitorApi::Get().MonitorRectAt(POINT{10, 10});
    EXPECT_GT(inside.right, inside.left);
}

TEST(CommonControlsVersion, ALibraryWithoutDllGetVersionReadsFourZero) {
    // The version is packed with the major number in the high word: 4.0 is 4 << 16, or 0x40000.
    // kernel32 exports no DllGetVersion and the second name cannot be loaded, and both fall back
    // to that value.
    EXPECT_EQ(ReadCommonControlsVersion(L"kernel32.dll"), 0x40000u);
    EXPECT_EQ(ReadCommonControlsVersion(L"no-such-library.dll"), 0x40000u);
    EXPECT_GE(GetComCtl32Version(), 0x40000u);
}

TEST(ModuleEnumeration, PsapiNextAfterTheLastModuleKeepsAnsweringNull) {
    ASSERT_TRUE(IsModuleEnumerationAvailable());
    HMODULE psapi = ::LoadLibraryA("PSAPI.DLL");
    ASSERT_NE(psapi, nullptr);
    PsapiModuleEnumerator modules(::GetCurrentProcessId(), psapi);
    int count = 0;
    for (HMODULE m = modules.First(); m; m = modules.Next()) ++count;
    EXPECT_GT(count, 3);
    // Asked twice, because reaching the end must be a lasting state and not wrap round to the
    // first module.
    EXPECT_EQ(modules.Next(), nullptr);
    EXPECT_EQ(modules.Next(), nullptr);
}

TEST(ModuleEnumeration, PsapiAndToolhelpListTheSameModules) {
    // Loaded before either enumerator exists, so psapi.dll itself is in both lists.
    HMODULE psapi = ::LoadLibraryA("PSAPI.DLL");
    PsapiModuleEnumerator byPsapi(::GetCurrentProcessId(), psapi);
    ToolhelpModuleEnumerator byToolhelp(::GetCurrentProcessId());
    // Sets, because the two sources need not list modules in the same order.
    std::set<HMODULE> a;
    std::set<HMODULE> b;
    for (HMODULE m = byPsapi.First(); m; m = byPsapi.Next()) a.insert(m);
    for (HMODULE m = byToolhelp.First(); m; m = byToolhelp.Next()) b.insert(m);
    EXPECT_EQ(a, b);
    EXPECT_TRUE(a.count(::GetModuleHandleW(nullptr)));
    EXPECT_TRUE(a.count(::GetModuleHandleW(L"user32.dll")));
    // Both agree on the image bounds of user32.
    SkinModuleInfo p{};
    SkinModuleInfo t{};
    ASSERT_TRUE(byPsapi.GetModuleInfo(::GetModuleHandleW(L"user32.dll"), &p));
    ASSERT_TRUE(byToolhelp.GetModuleInfo(::GetModuleHandleW(L"user32.dll"), &t));
    EXPECT_EQ(p.base, t.base);
    EXPECT_EQ(p.size, t.size);
    EXPECT_FALSE(byToolhelp.GetModuleInfo(reinterpret_cast<HMODULE>(0x1230000), &t));
    ProcessModuleList list(::GetCurrentProcessId());
    EXPECT_NE(list.First(), nullptr);
}

namespace {

struct ColourNameCase {
    const char* name;
    const wchar_t* scheme;
    const wchar_t* colour;
};

class ThemeColourNames : public ::testing::TestWithParam<ColourNameCase> {};

}  // namespace

TEST_P(ThemeColourNames, FollowTheFirstKeyword) {
    EXPECT_EQ(ThemeColourNameOf(GetParam().scheme), KString(GetParam().colour));
}

// MetallicBlue.ini contains two keywords and must answer metallic, not the normalcolor that Blue
// alone gives. A name with no keyword comes back whole and upper-cased, extension included, so
// Green.ini gives GREEN.INI.
INSTANTIATE_TEST_SUITE_P(Table, ThemeColourNames,
                         ::testing::Values(ColourNameCase{"builtIn", L"LightBlue.ini", L"normalcolor"},
                                           ColourNameCase{"beginsWithBlue", L"Blue.ini", L"normalcolor"},
                                           ColourNameCase{"metallicAndBlue", L"MetallicBlue.ini", L"metallic"},
                                           ColourNameCase{"homestead", L"Homestead.ini", L"homestead"},
                                           ColourNameCase{"noKeyword", L"Green.ini", L"GREEN.INI"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ThemeNameReport, TheBuiltInThemeReportsNormalColourAndNoFileName) {
    SkinRef<SkinResourceTheme> loader(new SkinResourceTheme());
    loader->Load(nullptr, L"LightBlue.ini");  // the names are kept whatever the load gives
    // The starting texts tell three outcomes apart: the file name is emptied, the colour is
    // overwritten and the size buffer is left alone.
    wchar_t file[MAX_PATH] = L"old";
    wchar_t colour[64] = L"old";
    wchar_t size[64] = L"untouched";
    EXPECT_EQ(ReportThemeName(loader.Get(), file, MAX_PATH, colour, 64, size, 64), S_OK);
    EXPECT_STREQ(file, L"");
    EXPECT_STREQ(colour, L"normalcolor");
    EXPECT_STREQ(size, L"untouched");
}

TEST(ThemeNameReport, AColourBufferOfElevenKeepsItsContents) {
    SkinRef<SkinResourceTheme> loader(new SkinResourceTheme());
    loader->Load(nullptr, L"LightBlue.ini");
    // normalcolor has 11 letters and needs 12 places with its terminator. A buffer of 11 is left
    // as it was, not cut short, and the call still gives S_OK.
    wchar_t colour[11] = L"previous";
    EXPECT_EQ(ReportThemeName(loader.Get(), nullptr, 0, colour, 11, nullptr, 0), S_OK);
    EXPECT_STREQ(colour, L"previous");
    wchar_t twelve[12] = L"previous";
    EXPECT_EQ(ReportThemeName(loader.Get(), nullptr, 0, twelve, 12, nullptr, 0), S_OK);
    EXPECT_STREQ(twelve, L"normalcolor");
    EXPECT_EQ(ReportThemeName(nullptr, nullptr, 0, twelve, 12, nullptr, 0), E_FAIL);
}

TEST(FallbackPalette, SlotZeroIsBlackAndLargeValuesPassThrough) {
    EXPECT_EQ(FallbackPalette::Get(0), RGB(0, 0, 0));
    EXPECT_EQ(FallbackPalette::Get(0x00FF0000), 0x00FF0000u);
    // 63 comes back as a plain colour value, while 40 below gives 0 and so is still a slot; the
    // table ends somewhere between them.
    EXPECT_EQ(FallbackPalette::Get(63), 63u);
    FallbackPalette::Refresh();
    EXPECT_EQ(FallbackPalette::Get(COLOR_BTNFACE), ::GetSysColor(COLOR_BTNFACE));
    EXPECT_EQ(FallbackPalette::Get(40), 0u);
}

TEST(LowColourDisplay, EightBitsOrFewerRefuse) {
    EXPECT_TRUE(IsLowColourDepth(8));
    EXPECT_TRUE(IsLowColourDepth(1));
    EXPECT_FALSE(IsLowColourDepth(16));
    // A depth of 0 is not counted as low although it is below 8, so the check needs a lower bound
    // too.
    EXPECT_FALSE(IsLowColourDepth(0));
    EXPECT_FALSE(IsLowColourDisplay(nullptr));  // Xvfb runs at 24 bits
}

namespace {

int g_loads = 0;
int g_closes = 0;
HMODULE NoLibrary(const wchar_t*) {
    ++g_loads;
    return nullptr;
}
HMODULE NoLoadedLibrary() { return nullptr; }

HMODULE FakeLibrary(const wchar_t*) { return reinterpret_cast<HMODULE>(0x5000); }
HMODULE FakeLoaded() { return reinterpret_cast<HMODULE>(0x5000); }
HTHEME WINAPI FakeOpen(HWND, LPCWSTR) { return reinterpret_cast<HTHEME>(0x77); }
HRESULT WINAPI FakeClose(HTHEME theme) {
    // Only the handle that FakeOpen gave counts, so closing null or something else would leave the
    // total short.
    if (theme == reinterpret_cast<HTHEME>(0x77)) ++g_closes;
    return S_OK;
}
FARPROC FakeProc(HMODULE, const char* name) {
    if (std::string(name) == "OpenThemeData") return reinterpret_cast<FARPROC>(reinterpret_cast<void*>(FakeOpen));
    if (std::string(name) == "CloseThemeData") return reinterpret_cast<FARPROC>(reinterpret_cast<void*>(FakeClose));
    return nullptr;
}
FARPROC NoProc(HMODULE, const char*) { return nullptr; }

}  // namespace

TEST(UxThemeApi, WithoutTheLibraryEveryCallFailsAndItIsAskedForOnce) {
    g_loads = 0;
    UxThemeFunctions table(NoLibrary, NoProc, NoLoadedLibrary);
    UxThemeHandle theme(table);
    theme.OpenThemeData(nullptr, L"WINDOW");
    EXPECT_EQ(theme.Handle(), nullptr);
    COLORREF colour = 0;
    EXPECT_EQ(theme.GetThemeColor(1, 1, 3803, &colour), E_FAIL);
    wchar_t name[64];
    EXPECT_EQ(theme.GetCurrentThemeName(name, 64, name, 64, name, 64), E_FAIL);
    EXPECT_FALSE(theme.IsThemeActive());
    EXPECT_FALSE(theme.IsAppThemed());
    // Five calls were made and the loader ran once, so the table has to remember a failed load as
    // well as a good one.
    EXPECT_EQ(g_loads, 1);
}

TEST(UxThemeApi, AWrapperWithAnOpenHandleClosesItExactlyOnce) {
    g_closes = 0;
    // The table outlives both wrappers, whose destructors may still call CloseThemeData through
    // it.
    UxThemeFunctions table(FakeLibrary, FakeProc, FakeLoaded);
    {
        UxThemeHandle theme(table);
        theme.OpenThemeData(nullptr, L"WINDOW");
        EXPECT_EQ(theme.Handle(), reinterpret_cast<HTHEME>(0x77));
        EXPECT_EQ(g_closes, 0);
    }
    EXPECT_EQ(g_closes, 1);
    {
        UxThemeHandle theme(table);
        theme.OpenThemeData(nullptr, L"WINDOW");
        theme.CloseThemeData();
        // The second close and the destructor find nothing open, so this block adds one to the
        // total and not three.
        theme.CloseThemeData();
    }
    EXPECT_EQ(g_closes, 2);
}

TEST(UxThemeApi, TheRealLibraryAnswersUnderWine) {
    UxThemeHandle theme;
    // Without an active visual style the answer is false; it must not fail.
    theme.IsThemeActive();
    theme.OpenThemeData(nullptr, L"BUTTON");
    theme.CloseThemeData();
    EXPECT_EQ(theme.Handle(), nullptr);
}
