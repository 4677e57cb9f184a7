// The import-table hooks over the real modules of the test process. The
// project's code is one image with the engine, so a small module of the
// tests (skin_hook_test.dll) stands for the other modules: it imports the
// hooked functions itself.
#include "skin/SkinApiHook.h"
#include "skin/SkinImportTable.h"
#include "skin/SkinManager.h"
#include "skin/SkinMetrics.h"
#include "skin/SkinResources.h"
#include "skin/SkinWindow.h"
#include "testsupport/GdiCount.h"
#include "testsupport/PixelCanvas.h"

#include <gtest/gtest.h>

#include <uxtheme.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

using SlotMap = std::map<std::string, void*>;  // "LIBRARY!function" -> bound address

// Every import slot of a loaded module with what it holds now.
SlotMap SlotsOf(HMODULE module) {
    // Stays empty when the import table cannot be read, and HoldsAnyReplacement then answers
    // false.
    SlotMap slots;
    const auto* base = reinterpret_cast<const std::uint8_t*>(module);
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    // The native header type fits here because the module is loaded in this very process.
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    SkinImportTable table;
    if (!ReadImportTable(base, nt->OptionalHeader.SizeOfImage, table)) return slots;
    for (const SkinImportModule& m : table.modules)
        for (const SkinImportSlot& s : m.slots) {
            void* value = nullptr;
            // The slot's address is counted from the module base, so this reads the live pointer
            // that the module's calls go through, not the file's contents.
            std::memcpy(&value, base + s.slotRva, sizeof(value));
            // Import tables spell library names in varying case. Capitals give one key for each,
            // so "USER32.dll" and "user32.dll" both lead to "USER32.DLL!GetSysColor".
            std::string upper = m.name;
            for (char& c : upper) c = static_cast<char>(::toupper(static_cast<unsigned char>(c)));
            // An import without a name is keyed by its number, such as "#17" after the exclamation
            // mark. If two slots share a key, the later one's value stays.
            slots[upper + "!" + (s.byOrdinal ? "#" + std::to_string(s.ordinal) : s.name)] = value;
        }
    return slots;
}

std::wstring TestDllPath() {
    wchar_t path[MAX_PATH] = {};
    ::GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring p = path;
    // Keeps the program's folder with its trailing backslash and puts the library's name after it.
    // Without any backslash npos + 1 is 0, and the bare name is left.
    return p.substr(0, p.find_last_of(L'\\') + 1) + L"skin_hook_test.dll";
}

// Owns one load of the test library for the length of a scope. Its function pointers are called
// like plain functions, but the system calls behind them go through the library's own import
// slots, which is what the tests look at.
struct TestDll {
    HMODULE module = nullptr;
    DWORD (*getSysColor)(int) = nullptr;
    int (*setScrollInfo)(HWND, int, const SCROLLINFO*, BOOL) = nullptr;
    HANDLE (*createThread)(LPTHREAD_START_ROUTINE, void*) = nullptr;
    int (*getSystemMetrics)(int) = nullptr;
    explicit TestDll(DWORD flags = 0) {
        module =
            flags ? ::LoadLibraryExW(TestDllPath().c_str(), nullptr, flags) : ::LoadLibraryW(TestDllPath().c_str());
        // A load with flags maps the library only as data or resources, so the function pointers
        // stay null and just the handle is of use.
        if (!module || flags) return;
        const auto find = [&](const char* name) { return reinterpret_cast<void*>(::GetProcAddress(module, name)); };
        getSysColor = reinterpret_cast<DWORD (*)(int)>(find("HookDllGetSysColor"));
        setScrollInfo = reinterpret_cast<int (*)(HWND, int, const SCROLLINFO*, BOOL)>(find("HookDllSetScrollInfo"));
        createThread = reinterpret_cast<HANDLE (*)(LPTHREAD_START_ROUTINE, void*)>(find("HookDllCreateThread"));
        getSystemMetrics = reinterpret_cast<int (*)(int)>(find("HookDllGetSystemMetrics"));
    }
    ~TestDll() {
        if (module) ::FreeLibrary(module);
    }
    // A copy would hold the same handle and free the one load twice.
    TestDll(const TestDll&) = delete;
    TestDll& operator=(const TestDll&) = delete;
};

// Null stands for an index without an entry, so callers must not take null for a match.
void* ReplacementOf(int index) {
    const ApiHookEntry* e = GetSkinApiHook().Entry(index);
    return e ? e->Replacement() : nullptr;
}

bool HoldsAnyReplacement(const SlotMap& slots) {
    for (const auto& [name, value] : slots)
        for (int i = 0; i < kHookCount; ++i)
            if (value && value == ReplacementOf(i)) return true;
    return false;
}

// Fetches the system's function through the hook layer, so that the comparisons get the system's
// colour even while the hooks are in.
DWORD SystemSysColor(int index) { return SkinSystemFn(kHookGetSysColor, &::GetSysColor)(index); }

// Each test begins with the theme loaded and the hooks in, and ends with a restarted manager, so
// neither passes into the next test. Tests that need the state without hooks restart the manager
// themselves and call Load again later.
class SkinApiHookTest : public ::testing::Test {
protected:
    void SetUp() override { Load(); }
    void TearDown() override { RestartSkinManagerForTests(); }
    // Returns void because the ASSERT macros leave the function with a plain return. Restarting
    // first makes Load give the same result whether or not a theme was active.
    static void Load() {
        RestartSkinManagerForTests();
        LoadSkinFromResource(L"SKIN", IDR_SKIN_THEME, L"LightBlue.ini", ::GetModuleHandleW(nullptr));
        ASSERT_TRUE(GetSkinManager()->IsThemeActive());
        ASSERT_TRUE(GetSkinApiHook().IsInstalled());
    }
    // Needs an active theme, since the schema is used without a null check.
    static COLORREF Theme(int index) { return GetSkinManager()->Schema()->Metrics()->GetColor(index); }
};

}  // namespace

TEST_F(SkinApiHookTest, ALoadedModuleAnswersTheThemeAndGetsItsSlotsBackAtTheEnd) {
    RestartSkinManagerForTests();  // no hooks: the module's slots as the loader bound them
    TestDll dll;
    ASSERT_NE(dll.getSysColor, nullptr);
    // Taken while no hooks are in, so it is the state that the end of the test must reach again.
    const SlotMap before = SlotsOf(dll.module);
    ASSERT_TRUE(before.count("USER32.DLL!GetSysColor"));
    EXPECT_NE(before.at("USER32.DLL!GetSysColor"), reinterpret_cast<void*>(&SkinGetSysColor));
    // The library is already loaded at this point, so the installation itself has to find it and
    // rewrite its slots.
    Load();
    ASSERT_NE(Theme(COLOR_BTNFACE), SystemSysColor(COLOR_BTNFACE));  // the check below can tell them apart
    EXPECT_EQ(dll.getSysColor(COLOR_BTNFACE), Theme(COLOR_BTNFACE));
    EXPECT_EQ(SlotsOf(dll.module)["USER32.DLL!GetSysColor"], reinterpret_cast<void*>(&SkinGetSysColor));
    RestartSkinManagerForTests();
    // Compares the whole map, so a slot left changed for any function fails the test, not only the
    // one for GetSysColor.
    EXPECT_EQ(SlotsOf(dll.module), before);
    EXPECT_EQ(dll.getSysColor(COLOR_BTNFACE), SystemSysColor(COLOR_BTNFACE));
}

TEST_F(SkinApiHookTest, ALibraryLoadedLaterIsRewrittenButDataAndImageResourceLoadsAreNot) {
    {
        TestDll dll;  // loaded through the program's hooked LoadLibraryW
        EXPECT_EQ(dll.getSysColor(COLOR_BTNFACE), Theme(COLOR_BTNFACE));
    }
    for (DWORD flags : {DWORD{LOAD_LIBRARY_AS_DATAFILE}, DWORD{LOAD_LIBRARY_AS_IMAGE_RESOURCE},
                        DWORD{LOAD_LIBRARY_AS_DATAFILE_EXCLUSIVE}}) {
        TestDll data(flags);
        ASSERT_NE(data.module, nullptr) << flags;
        // The mapped view itself (the handle carries the data-file mark in its low bits).
        auto base = reinterpret_cast<HMODULE>(reinterpret_cast<std::uintptr_t>(data.module) & ~std::uintptr_t{3});
        // Two ways to reach the same mapping: the bare address with the flags that tell what it
        // is, and the marked handle with no flags at all. Neither may lead to a rewrite.
        GetSkinApiHook().HookModule(base, flags);
        GetSkinApiHook().HookModule(data.module, 0);
        MEMORY_BASIC_INFORMATION mbi{};
        ::VirtualQuery(base, &mbi, sizeof(mbi));
        // SlotsOf treats relative addresses as distances in memory, which holds only for a view
        // laid out as an image. A plain data mapping keeps the layout of the file, so its slots
        // are not read.
        if (mbi.Type == MEM_IMAGE) {
            EXPECT_FALSE(HoldsAnyReplacement(SlotsOf(base))) << flags;
        }
    }
}

TEST_F(SkinApiHookTest, User32IsNeverRewrittenAndComctl32OnlyOnTheNtLine) {
    HMODULE user32 = ::GetModuleHandleW(L"user32.dll");
    EXPECT_FALSE(HoldsAnyReplacement(SlotsOf(user32)));
    EXPECT_TRUE(GetSkinApiHook().IsExcluded(user32));
    HMODULE comctl = ::GetModuleHandleW(L"comctl32.dll");
    ASSERT_NE(comctl, nullptr);
    EXPECT_FALSE(GetSkinApiHook().IsExcluded(comctl));
    const SlotMap slots = SlotsOf(comctl);
    // The slot is checked only if this comctl32 imports the function from USER32 under that name.
    if (slots.count("USER32.DLL!GetSysColor")) {
        EXPECT_EQ(slots.at("USER32.DLL!GetSysColor"), reinterpret_cast<void*>(&SkinGetSysColor));
    }
    // The switch sits on the shared hook object and changes what IsExcluded answers for comctl32,
    // so it is set back before the test ends.
    GetSkinApiHook().SetWindows9xForTests(true);
    EXPECT_TRUE(GetSkinApiHook().IsExcluded(comctl));
    GetSkinApiHook().SetWindows9xForTests(false);
}

TEST_F(SkinApiHookTest, GetProcAddressAnswersTheEnginesFunctionsOnlyWhereItShould) {
    HMODULE fake = ::GetModuleHandleA("UxTheme.dll");
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(fake), SkinApiHook::kFakeUxThemeHandle);
    // The real library has its own handle beside the constant one. The same name asked of both
    // must give two different functions: the engine's for the constant, the system's for the real
    // module.
    HMODULE real = ::LoadLibraryW(L"uxtheme.dll");
    ASSERT_NE(real, nullptr);
    const FARPROC engine = ::GetProcAddress(fake, "OpenThemeData");
    const FARPROC system = ::GetProcAddress(real, "OpenThemeData");
    ASSERT_NE(engine, nullptr);
    EXPECT_EQ(reinterpret_cast<void*>(engine), ReplacementOf(kHookOpenThemeData));
    EXPECT_EQ(system, SkinSystemGetProcAddress(real, "OpenThemeData"));
    EXPECT_NE(engine, system);
    // By name, a lookup gives the same replacement that a rewritten slot holds, so a caller that
    // finds the function at run time is covered too. In the loop over ordinals, a number that
    // user32 does not export gives null on both sides and still compares equal.
    HMODULE user32 = ::GetModuleHandleW(L"user32.dll");
    EXPECT_EQ(reinterpret_cast<void*>(::GetProcAddress(user32, "GetSysColor")),
              reinterpret_cast<void*>(&SkinGetSysColor));
    // By ordinal: always the system's.
    for (WORD ordinal = 1; ordinal < 40; ++ordinal)
        EXPECT_EQ(::GetProcAddress(user32, MAKEINTRESOURCEA(ordinal)),
                  SkinSystemGetProcAddress(user32, MAKEINTRESOURCEA(ordinal)));
    ::FreeLibrary(real);
}

TEST_F(SkinApiHookTest, AClassRegisteredWithDefWindowProcKeepsTheSystemsProcedure) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = ::DefWindowProcW;  // read through the program's rewritten slot: the engine's
    ASSERT_EQ(reinterpret_cast<void*>(wc.lpfnWndProc), ReplacementOf(kHookDefWindowProcW));
    wc.hInstance = ::GetModuleHandleW(nullptr);
    wc.lpszClassName = L"SkinHookDefProcClass";
    ASSERT_NE(::RegisterClassW(&wc), 0);
    HWND hwnd = ::CreateWindowExW(0, L"SkinHookDefProcClass", L"x", WS_POPUP, 0, 0, 50, 50, nullptr, nullptr,
                                  ::GetModuleHandleW(nullptr), nullptr);
    // Reads back what the class really holds. The address handed to RegisterClassW was the
    // replacement, and the stored one must be the system's.
    WNDCLASSW read{};
    ::GetClassInfoW(::GetModuleHandleW(nullptr), L"SkinHookDefProcClass", &read);
    EXPECT_EQ(reinterpret_cast<void*>(read.lpfnWndProc), GetSkinApiHook().GetSystemFunction(kHookDefWindowProcW));
    // A system procedure: the window is subclassed.
    SkinRef<SkinObject> object = GetSkinManager()->FindSkinObject(hwnd);
    // Looked up while the window still exists, since the object is found by its handle.
    ASSERT_TRUE(object);
    EXPECT_TRUE(object->IsSubclassed());
    ::DestroyWindow(hwnd);
    ::UnregisterClassW(L"SkinHookDefProcClass", ::GetModuleHandleW(nullptr));
}

TEST_F(SkinApiHookTest, ThemeHandlesFromBeforeAReloadCloseButNoLongerDraw) {
    HMODULE fake = ::GetModuleHandleA("UxTheme.dll");
    using OpenFn = HTHEME(WINAPI*)(HWND, LPCWSTR);
    using CloseFn = HRESULT(WINAPI*)(HTHEME);
    using DrawFn = HRESULT(WINAPI*)(HTHEME, HDC, int, int, const RECT*, const RECT*);
    // These three pointers are fetched before the reload. Opening and closing go on through them
    // afterwards, and only the drawing function is looked up again.
    const auto open = reinterpret_cast<OpenFn>(reinterpret_cast<void*>(::GetProcAddress(fake, "OpenThemeData")));
    const auto close = reinterpret_cast<CloseFn>(reinterpret_cast<void*>(::GetProcAddress(fake, "CloseThemeData")));
    const auto draw = reinterpret_cast<DrawFn>(reinterpret_cast<void*>(::GetProcAddress(fake, "DrawThemeBackground")));
    ASSERT_TRUE(open && close && draw);
    HTHEME old = open(nullptr, L"WINDOW");
    ASSERT_NE(old, nullptr);
    testsupport::PixelCanvas canvas(60, 30);
    const RECT r{0, 0, 60, 30};
    // Shows that the handle, part and state can be drawn now, so that the later failure comes from
    // the reload and not from the arguments.
    EXPECT_EQ(draw(old, canvas.Dc(), 18, 1, &r, nullptr), S_OK);
    LoadSkinFromResource(L"SKIN", IDR_SKIN_THEME, L"LightBlue.ini", ::GetModuleHandleW(nullptr));
    ASSERT_TRUE(GetSkinManager()->IsThemeActive());
    // The reload put the hooks in again: the functions are found anew.
    const auto draw2 = reinterpret_cast<DrawFn>(
        reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleA("UxTheme.dll"), "DrawThemeBackground")));
    // A program that still holds a handle from the old theme must be able to give it back without
    // an error.
    EXPECT_EQ(close(old), S_OK);
    EXPECT_EQ(draw2(old, canvas.Dc(), 18, 1, &r, nullptr), E_FAIL);
    HTHEME fresh = open(nullptr, L"WINDOW");
    // The same call with a new handle succeeds, which ties the E_FAIL above to the old handle
    // alone.
    EXPECT_EQ(draw2(fresh, canvas.Dc(), 18, 1, &r, nullptr), S_OK);
}

TEST_F(SkinApiHookTest, SetScrollInfoFromAModuleRedrawsTheSkinnedBar) {
    TestDll dll;
    WNDCLASSW wc{};
    // The system's own procedure is given directly, so the class does not depend on the exchange
    // made at registration.
    wc.lpfnWndProc = reinterpret_cast<WNDPROC>(GetSkinApiHook().GetSystemFunction(kHookDefWindowProcW));
    wc.hInstance = ::GetModuleHandleW(nullptr);
    wc.lpszClassName = L"SkinHookScrolled";
    ::RegisterClassW(&wc);
    HWND hwnd = ::CreateWindowExW(0, L"SkinHookScrolled", L"x", WS_POPUP | WS_VISIBLE | WS_VSCROLL, 200, 200, 200, 200,
                                  nullptr, nullptr, ::GetModuleHandleW(nullptr), nullptr);
    // Lets the first painting finish, so that what is compared later comes from the scroll call.
    MSG msg;
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessageW(&msg);
    // Range 0 to 100, page 10, position 60. The highest position with this page is 100 - (10 - 1)
    // = 91, so 60 is kept as it is.
    SCROLLINFO info{sizeof(info), SIF_ALL, 0, 100, 10, 60, 0};
    // No messages are pumped after this call, so the new bar has to be on the window by the time
    // it is copied.
    dll.setScrollInfo(hwnd, SB_VERT, &info, TRUE);
    // What is on the window now, and what the skin prints for its frame.
    testsupport::PixelCanvas onScreen(200, 200), printed(200, 200);
    // The window DC covers the frame as well and starts at the window's corner. Both canvases thus
    // share their coordinates with the bar's rectangle.
    HDC windowDc = ::GetWindowDC(hwnd);
    ::BitBlt(onScreen.Dc(), 0, 0, 200, 200, windowDc, 0, 0, SRCCOPY);
    ::ReleaseDC(hwnd, windowDc);
    ::SendMessageW(hwnd, WM_PRINT, reinterpret_cast<WPARAM>(printed.Dc()), PRF_NONCLIENT);
    SkinRef<SkinObject> object = GetSkinManager()->FindSkinObject(hwnd);
    SkinWindow* skin = object ? object->AsSkinWindow() : nullptr;
    ASSERT_NE(skin, nullptr);
    const ScrollBarState& bar = skin->FrameBar(SB_VERT);
    EXPECT_EQ(bar.position, 60);
    int differing = 0;
    for (int y = bar.rect.top; y < bar.rect.bottom; ++y)
        for (int x = bar.rect.left; x < bar.rect.right; ++x)
            if (onScreen.At(x, y) != printed.At(x, y)) ++differing;
    // One differing pixel inside the bar is enough to fail. The rest of the window is not
    // compared.
    EXPECT_EQ(differing, 0);
    ::DestroyWindow(hwnd);
    ::UnregisterClassW(L"SkinHookScrolled", ::GetModuleHandleW(nullptr));
}

namespace {

// Runs on the new thread and leaves its answer in the caller's bool. The window is made, looked up
// and destroyed here, because only the thread that created a window can destroy it.
DWORD WINAPI MakeAWindow(void* result) {
    HWND hwnd = ::CreateWindowExW(0, L"STATIC", L"thread", WS_POPUP, 0, 0, 20, 20, nullptr, nullptr,
                                  ::GetModuleHandleW(nullptr), nullptr);
    *static_cast<bool*>(result) = static_cast<bool>(GetSkinManager()->FindSkinObject(hwnd));
    ::DestroyWindow(hwnd);
    return 0;
}

}  // namespace

TEST_F(SkinApiHookTest, AThreadMadeThroughCreateThreadHasItsWindowsAttached) {
    TestDll dll;
    bool attached = false;
    // The call leaves through the library's import slot for CreateThread, not through the
    // program's.
    HANDLE thread = dll.createThread(&MakeAWindow, &attached);
    ASSERT_NE(thread, nullptr);
    // The answer is read only after the thread has ended, which also orders its write before the
    // read.
    EXPECT_EQ(::WaitForSingleObject(thread, 10000), WAIT_OBJECT_0);
    ::CloseHandle(thread);
    EXPECT_TRUE(attached);
}

TEST_F(SkinApiHookTest, AHundredInstallsAndUninstallsLeakNothingAndPutEverySlotBack) {
    TestDll dll;
    // The snapshots below must show the slots without hooks, and SetUp has already put them in.
    RestartSkinManagerForTests();
    const SlotMap before = SlotsOf(dll.module);
    const SlotMap programBefore = SlotsOf(::GetModuleHandleW(nullptr));
    Load();
    std::printf("[ hooks ] install over the process's modules: %.1f ms\n", GetSkinApiHook().LastInstallMilliseconds());
    RecordProperty("InstallMilliseconds", std::to_string(GetSkinApiHook().LastInstallMilliseconds()));
    // Counted after the first installation, so what is created once with the theme is not taken
    // for a leak.
    const unsigned gdi = testsupport::LiveGdiObjects();
    DWORD handles = 0;
    ::GetProcessHandleCount(::GetCurrentProcess(), &handles);
    for (int i = 0; i < 100; ++i) {
        // Works on the hook object alone while the theme stays loaded, so the rounds measure the
        // rewriting and not the loading.
        GetSkinApiHook().Uninstall();
        GetSkinApiHook().Install(GetSkinManager()->Features());
    }
    DWORD handlesAfter = 0;
    ::GetProcessHandleCount(::GetCurrentProcess(), &handlesAfter);
    EXPECT_LE(testsupport::LiveGdiObjects(), gdi);
    // Two more handles are allowed over the hundred rounds. A leak of one in each round would show
    // as 100.
    EXPECT_LE(handlesAfter, handles + 2);
    // The last round ended with an installation, so the library must still get the theme's colour.
    EXPECT_EQ(dll.getSysColor(COLOR_BTNFACE), Theme(COLOR_BTNFACE));
    RestartSkinManagerForTests();
    EXPECT_EQ(SlotsOf(dll.module), before);
    EXPECT_EQ(SlotsOf(::GetModuleHandleW(nullptr)), programBefore);
}

TEST_F(SkinApiHookTest, AfterAFailedThemeLoadEveryReplacementPassesThrough) {
    TestDll dll;
    // Proves that the hook was working before the failed load, without which the checks below
    // would say nothing.
    EXPECT_EQ(dll.getSysColor(COLOR_BTNFACE), Theme(COLOR_BTNFACE));
    // A theme that cannot be loaded: the hooks are gone with the old theme.
    GetSkinManager()->LoadTheme(nullptr, L"LightBlue.ini");
    EXPECT_FALSE(GetSkinManager()->IsThemeActive());
    EXPECT_FALSE(GetSkinApiHook().IsInstalled());
    EXPECT_EQ(dll.getSysColor(COLOR_BTNFACE), SystemSysColor(COLOR_BTNFACE));
    // With the hooks gone both calls reach the system, one through the library's slot and one
    // through the program's.
    EXPECT_EQ(dll.getSystemMetrics(SM_CXVSCROLL), ::GetSystemMetrics(SM_CXVSCROLL));
    const SlotMap slots = SlotsOf(dll.module);
    // The slots themselves are checked too, since an equal answer could also come from a
    // replacement that merely passes the call on. A missing key makes at() throw.
    EXPECT_NE(slots.at("USER32.DLL!GetSysColor"), reinterpret_cast<void*>(&SkinGetSysColor));
    EXPECT_NE(slots.at("USER32.DLL!GetSystemMetrics"), reinterpret_cast<void*>(&SkinGetSystemMetrics));
}
