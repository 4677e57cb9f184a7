/*
 * Checks the skin manager against real windows: which of them get a skin object, which are
 * subclassed, how default calls are dispatched, and what is left after a detach or a shutdown. The
 * fixture restarts the manager, installs an observer that fills g_attached, then loads the theme,
 * so a test can create a window and at once look up its record and its object. Test procedures,
 * skins and callbacks report through namespace-level variables that outlive a test, so several
 * tests set them before use. Every fixture test ends with another restart.
 */
#include "framework/KDialog.h"
#include "framework/KSubclass.h"
#include "skin/SkinManager.h"
#include "skin/SkinResources.h"
#include "skin/SkinSystem.h"

#include <gtest/gtest.h>

#include <commctrl.h>
#include <prsht.h>

#include <map>
#include <string>
#include <vector>

namespace {

// Every attach decision of the manager, by window.
struct AttachRecord {
    std::wstring factory;
    bool made = false;
};
// The observer overwrites the entry of a handle it has seen before, so a record tells of the
// latest attach only; Windows may reuse the handle of a destroyed window.
std::map<HWND, AttachRecord> g_attached;

class SkinManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        RestartSkinManagerForTests();
        g_attached.clear();
        SkinManager* manager = GetSkinManager();
        // A fatal failure in SetUp makes GoogleTest skip the test body, which is why Manager() can
        // dereference the pointer without a check.
        ASSERT_NE(manager, nullptr);
        manager->SetAttachObserver([](HWND hwnd, const KString& factory, SkinObject* object) {
            // A null object is recorded too, with made false. That differs from a window the
            // observer was not told about, which has no entry at all.
            g_attached[hwnd] = AttachRecord{factory.GetString(), object != nullptr};
        });
        LoadSkinFromResource(L"SKIN", IDR_SKIN_THEME, L"LightBlue.ini", ::GetModuleHandleW(nullptr));
        ASSERT_TRUE(manager->IsThemeActive());
    }
    void TearDown() override { RestartSkinManagerForTests(); }

    // Not usable after ShutdownSkinManager, when GetSkinManager returns null.
    static SkinManager& Manager() { return *GetSkinManager(); }
    // The default style lacks WS_VISIBLE, so the window stays hidden. The handle is returned
    // unchecked, and creation messages have already run when this returns.
    static HWND Make(const wchar_t* cls, DWORD style = WS_OVERLAPPEDWINDOW, HWND parent = nullptr) {
        return ::CreateWindowExW(0, cls, L"x", style, 0, 0, 100, 60, parent, nullptr, ::GetModuleHandleW(nullptr),
                                 nullptr);
    }
};

// Dispatches what is queued for the calling thread and returns as soon as the queue is empty,
// without waiting for anything still to come.
void Pump() {
    MSG msg;
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
    }
}

// Gives test classes a procedure with an address of its own, which can be compared with the
// window's current GWLP_WNDPROC value.
LRESULT CALLBACK PlainProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    return ::DefWindowProcW(hwnd, msg, wParam, lParam);
}

// The result of the registration is ignored: a second call with the same name fails and leaves the
// first procedure in place, so a class name has to keep one procedure for the whole process.
void RegisterPlainClass(const wchar_t* name, WNDPROC proc = PlainProc) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = proc;
    wc.hInstance = ::GetModuleHandleW(nullptr);
    wc.lpszClassName = name;
    ::RegisterClassW(&wc);
}

}  // namespace

TEST_F(SkinManagerTest, NewWindowsAreAttachedWithTheFactoryTheirClassNames) {
    // The IP address, hot key and pager classes must be registered before CreateWindowExW can find
    // them.
    INITCOMMONCONTROLSEX icc{sizeof(icc),
                             ICC_WIN95_CLASSES | ICC_INTERNET_CLASSES | ICC_HOTKEY_CLASS | ICC_PAGESCROLLER_CLASS};
    ::InitCommonControlsEx(&icc);
    struct Row {
        const wchar_t* cls;
        const wchar_t* factory;
        // Whether the factory returned an object. A row with false still expects a record with the
        // factory's name, but nothing from FindSkinObject.
        bool made;
    };
    // Factories of skins not built yet make nothing; classes outside the map
    // take the default skin.
    const Row rows[] = {
        {L"Edit", L"Edit", false},
        {L"Button", L"Button", false},
        {L"SysIPAddress32", L"Edit", false},
        {L"msctls_hotkey32", L"Edit", false},
        {L"ComboBox", L"ComboBox", false},
        {L"ListBox", L"ListBox", false},
        {L"Static", L"", true},
        {L"SysPager", L"SysPager", false},
    };
    for (const Row& row : rows) {
        HWND hwnd = Make(row.cls);
        ASSERT_NE(hwnd, nullptr) << std::string(row.cls, row.cls + wcslen(row.cls));
        // The lookup by count comes first because operator[] would insert an empty record for a
        // missing window and hide the reason of the failure.
        ASSERT_TRUE(g_attached.count(hwnd)) << std::string(row.cls, row.cls + wcslen(row.cls));
        EXPECT_EQ(g_attached[hwnd].factory, row.factory);
        EXPECT_EQ(g_attached[hwnd].made, row.made);
        EXPECT_EQ(static_cast<bool>(Manager().FindSkinObject(hwnd)), row.made);
        ::DestroyWindow(hwnd);
    }
    // Each window was destroyed in its turn of the loop, so a count above zero would mean that the
    // manager keeps entries for dead windows.
    EXPECT_EQ(Manager().WindowCount(), 0u);
}

TEST_F(SkinManagerTest, TooltipsAndInputMethodClassesAreNeverAttachedButUpperCaseIs) {
    HWND hwnd = Make(L"Static");
    // The object made at creation is removed first, so that the calls below start from an
    // unattached window. The class name is passed as an argument, which lets one real handle serve
    // for all the names.
    Manager().DetachWindow(hwnd, true);
    EXPECT_EQ(Manager().AttachToWindow(hwnd, L"tooltips_class32", nullptr, 0), nullptr);
    EXPECT_EQ(Manager().AttachToWindow(hwnd, L"ime", nullptr, 0), nullptr);
    EXPECT_EQ(Manager().AttachToWindow(hwnd, L"CICMARSHALWNDCLASS", nullptr, 0), nullptr);
    EXPECT_EQ(Manager().AttachToWindow(hwnd, L"MSCTFIME UI", nullptr, 0), nullptr);
    // The same name in capitals does get an object, so the exclusion distinguishes upper and lower
    // case.
    EXPECT_NE(Manager().AttachToWindow(hwnd, L"TOOLTIPS_CLASS32", nullptr, 0), nullptr);
    EXPECT_EQ(Manager().AttachToWindow(hwnd, L"Internet Explorer_Server", nullptr, 0), nullptr);
    ::DestroyWindow(hwnd);
    // The real tooltip window of the process is not attached either.
    HWND tip = Make(TOOLTIPS_CLASSW, WS_POPUP);
    ASSERT_NE(tip, nullptr);
    EXPECT_FALSE(Manager().FindSkinObject(tip));
    // No record at all means that the window was turned away before the observer was told, unlike
    // a factory that makes nothing.
    EXPECT_FALSE(g_attached.count(tip));
    ::DestroyWindow(tip);
}

// The inner name is the part after the first dot: EDIT leads to the Edit factory, while Window has
// no factory and is recorded with an empty name.
TEST_F(SkinManagerTest, WindowsFormsClassesLookUpTheirInnerName) {
    RegisterPlainClass(L"WindowsForms10.EDIT.app.0.1");
    RegisterPlainClass(L"WindowsForms10.Window.8.app");
    HWND edit = Make(L"WindowsForms10.EDIT.app.0.1");
    HWND form = Make(L"WindowsForms10.Window.8.app");
    EXPECT_EQ(g_attached[edit].factory, L"Edit");
    EXPECT_EQ(g_attached[form].factory, L"");
    for (HWND hwnd : {edit, form}) {
        SkinRef<SkinObject> object = Manager().FindSkinObject(hwnd);
        // Both get an object, although the plain Edit class makes none in the table test above.
        ASSERT_TRUE(object);
        EXPECT_TRUE(object->IsWindowsForms());
        ::DestroyWindow(hwnd);
    }
}

TEST_F(SkinManagerTest, SystemProceduresAreSubclassedApplicationProceduresAreNot) {
    RegisterPlainClass(L"SkinTestAppWindow");
    HWND stat = Make(L"Static");
    HWND app = Make(L"SkinTestAppWindow");
    SkinRef<SkinObject> statObject = Manager().FindSkinObject(stat);
    SkinRef<SkinObject> appObject = Manager().FindSkinObject(app);
    ASSERT_TRUE(statObject && appObject);
    EXPECT_TRUE(statObject->HasSystemProc());
    EXPECT_TRUE(statObject->IsSubclassed());
    // The W form matters here: for a procedure of the other character set Windows may return a
    // handle instead of the address, and the comparison would fail.
    EXPECT_EQ(::GetWindowLongPtrW(stat, GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(&SkinSubclassProc));
    EXPECT_FALSE(appObject->HasSystemProc());
    EXPECT_FALSE(appObject->IsSubclassed());
    EXPECT_EQ(::GetWindowLongPtrW(app, GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(&PlainProc));
    // The subclassed static still answers as the system's.
    ::SetWindowTextW(stat, L"家谱");
    wchar_t text[16] = {};
    // The returned length leaves out the terminating null, and each of the two characters is one
    // UTF-16 unit.
    EXPECT_EQ(::GetWindowTextW(stat, text, 16), 2);
    EXPECT_STREQ(text, L"家谱");
    ::DestroyWindow(stat);
    ::DestroyWindow(app);
    EXPECT_EQ(Manager().WindowCount(), 0u);
}

// GWLP_WNDPROC can yield a handle in place of an address, and these values fix how the two are
// told apart. At 32 bits a high word of 0xFFFF marks a handle: 0xFFFF0000 is one, 0xFFFEFFFF is
// not. At 64 bits the upper half must also be zero, so 0x1FFFF0001 and the sign-extended
// 0xFFFFFFFFFFFF0000 are both rejected.
TEST(SkinProcedureHandles, BothPointerWidths) {
    EXPECT_TRUE(IsProcedureHandleValue(0xFFFF0000u, 32));
    EXPECT_TRUE(IsProcedureHandleValue(0xFFFFFFFFu, 32));
    EXPECT_FALSE(IsProcedureHandleValue(0xFFFEFFFFu, 32));
    EXPECT_TRUE(IsProcedureHandleValue(0xFFFF0001u, 64));
    EXPECT_FALSE(IsProcedureHandleValue(0x1FFFF0001ull, 64));
    EXPECT_FALSE(IsProcedureHandleValue(0xFFFFFFFFFFFF0000ull, 64));
    EXPECT_FALSE(IsProcedureHandleValue(0x7FF812340000ull, 64));
}

namespace {

// Builds a dialog template without controls. The structure takes 18 of the 64 zeroed bytes, and
// the zero words behind it are read as no menu, the default dialog class and an empty title. The
// result points into storage, so the vector must outlive its use, and another call with the same
// vector overwrites the template.
const unsigned char* DialogTemplate(DWORD style, std::vector<WORD>& storage) {
    storage.assign(32, 0);
    auto* t = reinterpret_cast<DLGTEMPLATE*>(storage.data());
    t->style = style;
    t->cx = 120;
    t->cy = 80;
    return reinterpret_cast<const unsigned char*>(storage.data());
}

// TRUE for WM_INITDIALOG lets the system set the focus; zero for the rest leaves them to the
// dialog manager.
INT_PTR CALLBACK PageProc(HWND, UINT msg, WPARAM, LPARAM) { return msg == WM_INITDIALOG; }

std::vector<HWND> g_pages;
// PropertySheetW returns only the sheet's handle, so the page's own window is collected here while
// it is being initialised.
INT_PTR CALLBACK RecordingPageProc(HWND hwnd, UINT msg, WPARAM, LPARAM) {
    if (msg == WM_INITDIALOG) g_pages.push_back(hwnd);
    return msg == WM_INITDIALOG;
}

// Opens a sheet with one page; flags are added to the header, so PSH_WIZARD turns the same page
// into a wizard's. PSH_MODELESS makes PropertySheetW return the window handle instead of running
// its own message loop.
HWND OpenSheet(DWORD flags, std::vector<WORD>& storage) {
    PROPSHEETPAGEW page{};
    page.dwSize = sizeof(page);
    // With this flag the page is created from the template in memory at pResource rather than from
    // a named resource.
    page.dwFlags = PSP_DLGINDIRECT;
    page.pResource = reinterpret_cast<LPCDLGTEMPLATEW>(DialogTemplate(WS_CHILD | DS_CONTROL, storage));
    page.pfnDlgProc = RecordingPageProc;
    HPROPSHEETPAGE pages[1] = {::CreatePropertySheetPageW(&page)};
    PROPSHEETHEADERW header{};
    header.dwSize = sizeof(header);
    header.dwFlags = PSH_MODELESS | flags;
    header.hInstance = ::GetModuleHandleW(nullptr);
    header.pszCaption = L"sheet";
    header.nPages = 1;
    header.phpage = pages;
    return reinterpret_cast<HWND>(::PropertySheetW(&header));
}

}  // namespace

// The kind of a page depends on the sheet around it: one and the same page template gives 6 in an
// ordinary sheet and 2 in a wizard, the value of a plain dialog.
TEST_F(SkinManagerTest, DialogsGetKindTwoAndSheetPagesKindSix) {
    std::vector<WORD> storage;
    HWND dialog = ::CreateDialogIndirectParamW(::GetModuleHandleW(nullptr),
                                               reinterpret_cast<LPCDLGTEMPLATEW>(DialogTemplate(WS_POPUP, storage)),
                                               nullptr, PageProc, 0);
    ASSERT_NE(dialog, nullptr);
    SkinRef<SkinObject> object = Manager().FindSkinObject(dialog);
    ASSERT_TRUE(object);
    EXPECT_EQ(object->DialogKind(), 2);
    object.Reset();
    ::DestroyWindow(dialog);

    g_pages.clear();
    std::vector<WORD> pageStorage;
    HWND sheet = OpenSheet(0, pageStorage);
    ASSERT_NE(sheet, nullptr);
    ASSERT_EQ(g_pages.size(), 1u);
    SkinRef<SkinObject> page = Manager().FindSkinObject(g_pages[0]);
    ASSERT_TRUE(page);
    EXPECT_EQ(page->DialogKind(), 6);
    page.Reset();
    ::DestroyWindow(sheet);

    // Emptied again because the first sheet's page is still listed, and the size check and
    // g_pages[0] must refer to the wizard's page.
    g_pages.clear();
    HWND wizard = OpenSheet(PSH_WIZARD, pageStorage);
    ASSERT_NE(wizard, nullptr);
    ASSERT_EQ(g_pages.size(), 1u);
    SkinRef<SkinObject> wizardPage = Manager().FindSkinObject(g_pages[0]);
    ASSERT_TRUE(wizardPage);
    EXPECT_EQ(wizardPage->DialogKind(), 2);
    wizardPage.Reset();
    ::DestroyWindow(wizard);
    // Dispatches messages the modeless sheets may have left in the queue, so that they do not turn
    // up in a later test's Pump.
    Pump();
}

namespace {

// What the window answers to the query-state message: 1 opts out of the skin, 0 takes part.
LRESULT g_queryAnswer = 1;
LRESULT CALLBACK OptingOutProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == SkinQueryStateMessage()) return g_queryAnswer;
    return ::DefWindowProcW(hwnd, msg, wParam, lParam);
}

// An application procedure is not subclassed by default, so the object has to ask for it here; the
// test needs a window that is subclassed and passive at once.
SkinObject* MakeAlwaysSubclassed() {
    auto* object = new SkinObject();
    object->SetAlwaysSubclass(true);
    return object;
}

}  // namespace

TEST_F(SkinManagerTest, AWindowOptingOutStaysPassiveUntilItTakesPartAgain) {
    RegisterPlainClass(L"SkinTestOptOut", OptingOutProc);
    Manager().RegisterClassSkin(L"SkinTestOptOut", MakeAlwaysSubclassed);
    // Has to be set before the window is made, because the object already reports the opt-out
    // right after creation.
    g_queryAnswer = 1;
    HWND hwnd = Make(L"SkinTestOptOut");
    SkinRef<SkinObject> object = Manager().FindSkinObject(hwnd);
    ASSERT_TRUE(object);
    EXPECT_TRUE(object->IsSubclassed());
    EXPECT_TRUE(object->IsOptedOut());
    EXPECT_FALSE(object->IsSkinActive());
    // The changed answer takes effect through the update message sent next, which brings the same
    // object from passive to active.
    g_queryAnswer = 0;
    ::SendMessageW(hwnd, SkinUpdateStateMessage(), 0, 0);
    EXPECT_FALSE(object->IsOptedOut());
    EXPECT_TRUE(object->IsSkinActive());
    object.Reset();
    ::DestroyWindow(hwnd);
}

namespace {

// Both start with the opposite of what the test expects, false and 0, so a skin procedure that did
// not run cannot pass.
bool g_nestedHandled = true;
LRESULT g_nestedResult = -1;

// A skin that, while it processes WM_USER + 5, makes a default call for the
// same message, as a skin's drawing code calling DefWindowProc would.
class ReentrantSkin : public SkinObject {
public:
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override {
        if (msg == WM_USER + 5) {
            LRESULT nested = 0;
            // If the manager passed this call back to the skin, WindowProc would enter itself
            // without end. It is expected to return false, leaving the message to the caller.
            g_nestedHandled = m_manager->DispatchDefProc(m_hwnd, reinterpret_cast<void*>(&::DefWindowProcW),
                                                         SkinHookKind::DefWindowProc, 0, msg, wParam, lParam, nested);
            g_nestedResult = DefaultWindowProc(msg, wParam, lParam);
            // A value DefWindowProcW would not give for this message, so the sender can tell that
            // the answer came from the skin.
            return 42;
        }
        return SkinObject::WindowProc(msg, wParam, lParam);
    }
};
SkinObject* MakeReentrant() { return new ReentrantSkin(); }

// An application procedure whose DefWindowProc calls go through the engine,
// as the import hooks will route them.
LRESULT CALLBACK RoutedProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    LRESULT result = 0;
    // DispatchDefProc returns true when the engine has answered, with the answer in result. On
    // false, or when there is no manager, the procedure has to make the system call itself.
    if (SkinManager* manager = GetSkinManager())
        if (manager->DispatchDefProc(hwnd, reinterpret_cast<void*>(&::DefWindowProcW), SkinHookKind::DefWindowProc, 0,
                                     msg, wParam, lParam, result))
            return result;
    return ::DefWindowProcW(hwnd, msg, wParam, lParam);
}

}  // namespace

// The message goes from SendMessageW to RoutedProc, through DispatchDefProc to
// ReentrantSkin::WindowProc, and from there into a second DispatchDefProc. Only the outer dispatch
// is taken by the skin, so 42 travels back to the sender.
TEST_F(SkinManagerTest, ADefaultCallForTheMessageBeingProcessedReachesTheSystem) {
    RegisterPlainClass(L"SkinTestRouted", RoutedProc);
    Manager().RegisterClassSkin(L"SkinTestRouted", MakeReentrant);
    HWND hwnd = Make(L"SkinTestRouted");
    ASSERT_TRUE(Manager().FindSkinObject(hwnd));
    g_nestedHandled = true;
    EXPECT_EQ(::SendMessageW(hwnd, WM_USER + 5, 0, 0), 42);
    EXPECT_FALSE(g_nestedHandled);
    EXPECT_EQ(g_nestedResult, 0);  // DefWindowProcW's answer
    // Other messages still pass through the skin to the system's procedure.
    ::SetWindowTextW(hwnd, L"abc");
    wchar_t text[8] = {};
    EXPECT_EQ(::GetWindowTextW(hwnd, text, 8), 3);
    ::DestroyWindow(hwnd);
    EXPECT_FALSE(Manager().FindSkinObject(hwnd));
}

namespace {

// Written by the worker thread and read by the test only after waiting for that thread to end, so
// no lock is needed.
HWND g_threadWindow = nullptr;
bool g_threadAttached = false;
int g_hooksInThread = 0;

DWORD WINAPI WindowThread(LPVOID) {
    // Must come before the window is created: a thread hook sees only its own thread, and the
    // attach happens during creation.
    GetSkinManager()->InstallThreadHook();
    g_hooksInThread = LiveSkinThreadHooks();
    g_threadWindow = ::CreateWindowExW(0, L"Static", L"t", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    // Looked up and destroyed on this thread, since a window can be destroyed only by the thread
    // that created it.
    g_threadAttached = static_cast<bool>(GetSkinManager()->FindSkinObject(g_threadWindow));
    ::DestroyWindow(g_threadWindow);
    return 0;
}

}  // namespace

TEST_F(SkinManagerTest, AThreadWithItsOwnHookHasItsWindowsAttachedAndItsHookReleasedAtItsEnd) {
    // The counts are compared with this start value rather than with zero, because other threads
    // may hold hooks of their own.
    const int before = LiveSkinThreadHooks();
    // The system's CreateThread, not the C++ runtime's.
    HANDLE thread = ::CreateThread(nullptr, 0, WindowThread, nullptr, 0, nullptr);
    ASSERT_NE(thread, nullptr);
    // The limit of ten seconds turns a hanging thread into a failed test instead of a blocked run.
    ASSERT_EQ(::WaitForSingleObject(thread, 10000), WAIT_OBJECT_0);
    ::CloseHandle(thread);
    EXPECT_TRUE(g_threadAttached);
    EXPECT_EQ(g_hooksInThread, before + 1);
    EXPECT_EQ(LiveSkinThreadHooks(), before);
    EXPECT_EQ(Manager().WindowCount(), 0u);
}

namespace {

WNDPROC g_underneath = nullptr;
LRESULT CALLBACK OuterProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    // CallWindowProcW is used because a value returned by SetWindowLongPtrW may be a handle, which
    // cannot be called directly.
    return ::CallWindowProcW(g_underneath, hwnd, msg, wParam, lParam);
}

}  // namespace

// Covers both places the engine's procedure can be in at shutdown: on top, where it is replaced,
// and beneath another component's, where it is still called and has to pass messages on without a
// manager.
TEST_F(SkinManagerTest, AtShutDownLiveWindowsGetTheirProceduresBackAndKeepAnswering) {
    HWND plain = Make(L"Static");
    HWND covered = Make(L"Static");
    ASSERT_EQ(::GetWindowLongPtrW(plain, GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(&SkinSubclassProc));
    // Another component subclasses one of them after the engine.
    g_underneath =
        reinterpret_cast<WNDPROC>(::SetWindowLongPtrW(covered, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&OuterProc)));
    ASSERT_EQ(g_underneath, &SkinSubclassProc);
    ShutdownSkinManager();
    EXPECT_EQ(GetSkinManager(), nullptr);
    EXPECT_NE(::GetWindowLongPtrW(plain, GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(&SkinSubclassProc));
    // The outer procedure must stay: putting the system's procedure back here would cut the other
    // component out of the window.
    EXPECT_EQ(::GetWindowLongPtrW(covered, GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(&OuterProc));
    for (HWND hwnd : {plain, covered}) {
        ::SetWindowTextW(hwnd, L"still here");
        wchar_t text[16] = {};
        EXPECT_EQ(::GetWindowTextW(hwnd, text, 16), 10);
        EXPECT_EQ(::SendMessageW(hwnd, WM_GETTEXTLENGTH, 0, 0), 10);
    }
    ::DestroyWindow(plain);
    ::DestroyWindow(covered);
}

// The engine subclasses both windows at creation and the framework's chain is laid over it. On
// first the upper layer goes before the lower; on second the engine is detached while the
// framework's chain still lies above it.
TEST_F(SkinManagerTest, BothTheFrameworksChainAndTheEnginesProcedureSurviveEitherRemoval) {
    HWND first = Make(L"Static");
    HWND second = Make(L"Static");
    // The lambda captures nothing and hands each message on, so the text checks below show whether
    // the chain beneath is intact.
    KSubclassNode* a = InstallSubclass(
        first, [](KSubclassNode* n, HWND, UINT m, WPARAM w, LPARAM l) { return CallNextSubclassProc(n, m, w, l); }, 0);
    KSubclassNode* b = InstallSubclass(
        second, [](KSubclassNode* n, HWND, UINT m, WPARAM w, LPARAM l) { return CallNextSubclassProc(n, m, w, l); }, 0);
    ASSERT_TRUE(a && b);
    // The framework's chain goes first on one window, the engine's on the other.
    EXPECT_TRUE(RemoveSubclass(a));
    Manager().DetachWindow(first, true);
    Manager().DetachWindow(second, true);
    EXPECT_TRUE(RemoveSubclass(b));
    for (HWND hwnd : {first, second}) {
        ::SetWindowTextW(hwnd, L"ok");
        EXPECT_EQ(::SendMessageW(hwnd, WM_GETTEXTLENGTH, 0, 0), 2);
        EXPECT_NE(::GetWindowLongPtrW(hwnd, GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(&SkinSubclassProc));
        ::DestroyWindow(hwnd);
    }
}

TEST_F(SkinManagerTest, AFrameworkDialogIsAttachedAndRunsAsBefore) {
    // Declared before the dialog, so the template's memory is released after it.
    std::vector<WORD> storage;
    KDialog dialog;
    ASSERT_TRUE(dialog.CreateIndirect(
        reinterpret_cast<const DLGTEMPLATE*>(DialogTemplate(WS_POPUP | WS_CAPTION, storage)), nullptr));
    // Kept in a local because the lookup after DestroyWindow still needs the old handle.
    HWND hwnd = dialog.Hwnd();
    SkinRef<SkinObject> object = Manager().FindSkinObject(hwnd);
    ASSERT_TRUE(object);
    EXPECT_EQ(object->DialogKind(), 2);
    ::SetWindowTextW(hwnd, L"对话");
    EXPECT_EQ(::SendMessageW(hwnd, WM_GETTEXTLENGTH, 0, 0), 2);
    object.Reset();
    dialog.DestroyWindow();
    EXPECT_FALSE(Manager().FindSkinObject(hwnd));
}

namespace {

int Eight() { return 8; }
bool NoModules() { return false; }
int g_sysColourChanges = 0;
LRESULT CALLBACK ColourProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_SYSCOLORCHANGE) ++g_sysColourChanges;
    return ::DefWindowProcW(hwnd, msg, wParam, lParam);
}

// Repeats the fixture's load, so a test can change the conditions first and then see how the same
// skin fares.
void LoadAgain() { LoadSkinFromResource(L"SKIN", IDR_SKIN_THEME, L"LightBlue.ini", ::GetModuleHandleW(nullptr)); }

}  // namespace

TEST_F(SkinManagerTest, LoadingIsRefusedAtEightBitsAndWithoutModuleEnumeration) {
    HWND hwnd = Make(L"Static");
    // A new Seams value carries the defaults and the test changes one member at a time, so each
    // refusal has a single cause.
    SkinManager::Seams lowColour;
    lowColour.screenBitsPerPixel = Eight;
    Manager().SetSeams(lowColour);
    LoadAgain();
    // The fixture's load had already made a theme active, so this shows that a refused load also
    // takes the earlier theme away.
    EXPECT_FALSE(Manager().IsThemeActive());
    EXPECT_EQ(Manager().Schema(), nullptr);
    // The objects stay attached, passive.
    EXPECT_TRUE(Manager().FindSkinObject(hwnd));
    ::SetWindowTextW(hwnd, L"abc");
    EXPECT_EQ(::SendMessageW(hwnd, WM_GETTEXTLENGTH, 0, 0), 3);

    SkinManager::Seams noModules;
    noModules.moduleEnumerationAvailable = NoModules;
    Manager().SetSeams(noModules);
    LoadAgain();
    EXPECT_FALSE(Manager().IsThemeActive());
    // Back to the defaults, under which the same load succeeds again.
    Manager().SetSeams(SkinManager::Seams{});
    LoadAgain();
    EXPECT_TRUE(Manager().IsThemeActive());
    EXPECT_NE(Manager().Schema(), nullptr);
    ::DestroyWindow(hwnd);
}

TEST_F(SkinManagerTest, ASuccessfulLoadPostsSysColorChangeToTheTopLevelWindows) {
    RegisterPlainClass(L"SkinTestColour", ColourProc);
    HWND hwnd = Make(L"SkinTestColour");
    // Drains the queue before the counter is reset, so that only messages from the load below are
    // counted.
    Pump();
    g_sysColourChanges = 0;
    LoadAgain();
    ASSERT_TRUE(Manager().IsThemeActive());
    Pump();
    // At least one rather than exactly one, because the message may also come from elsewhere in
    // the system.
    EXPECT_GE(g_sysColourChanges, 1);
    ::DestroyWindow(hwnd);
}

namespace {

int g_refreshTimers = 0;
void CALLBACK RefreshTimer(HWND hwnd, UINT, UINT_PTR id, DWORD) {
    // The timer ends itself on its first tick, so one request leads to one refresh.
    ++g_refreshTimers;
    ::KillTimer(hwnd, id);
}
class FramedSkin : public SkinObject {
public:
    // Supplies the callback for the refresh timer that the reorder event is expected to start on a
    // captioned window.
    TIMERPROC FrameRefreshTimerProc() const override { return RefreshTimer; }
};
SkinObject* MakeFramed() { return new FramedSkin(); }

}  // namespace

TEST_F(SkinManagerTest, AReorderedCaptionedWindowGetsTheFrameRefreshTimer) {
    RegisterPlainClass(L"SkinTestFramed");
    Manager().RegisterClassSkin(L"SkinTestFramed", MakeFramed);
    HWND captioned = Make(L"SkinTestFramed", WS_OVERLAPPEDWINDOW);
    HWND bare = Make(L"SkinTestFramed", WS_POPUP);
    g_refreshTimers = 0;
    // The event procedure is called directly, so the test does not depend on when the system would
    // report a reorder.
    SkinWinEventProc(nullptr, EVENT_OBJECT_REORDER, bare, OBJID_WINDOW, 0, 0, 0);
    SkinWinEventProc(nullptr, EVENT_OBJECT_REORDER, captioned, 5, 0, 0, 0);  // not the window itself
    // KillTimer serves as the probe: it succeeds only if the window has a timer with this id.
    // Nothing is pumped in between, so the timer cannot fire and remove itself before it is looked
    // for.
    EXPECT_FALSE(::KillTimer(bare, 2765));
    EXPECT_FALSE(::KillTimer(captioned, 2765));
    SkinWinEventProc(nullptr, EVENT_OBJECT_REORDER, captioned, OBJID_WINDOW, 0, 0, 0);
    EXPECT_TRUE(::KillTimer(captioned, 2765));
    ::DestroyWindow(captioned);
    ::DestroyWindow(bare);
}

TEST_F(SkinManagerTest, TheManagerStartsWithItsFlagsAndEveryRegistration) {
    EXPECT_TRUE(Manager().AttachOnCreate());
    EXPECT_TRUE(Manager().HookNewThreads());
    EXPECT_EQ(Manager().Features(), SkinManager::kMetrics | SkinManager::kFrames | SkinManager::kColours);
    EXPECT_FALSE(Manager().IsWindows9x());
    EXPECT_GE(Manager().ComCtlVersion(), 0x40000u);
    // 17 skinned classes, 20 aliases, 3 never skinned.
    EXPECT_EQ(Manager().ClassMap().Count(), 40u);
    // An alias leads to the very same entry as the class it stands for, hence the comparison of
    // pointers.
    EXPECT_EQ(Manager().ClassMap().Find(L"tmemo"), Manager().ClassMap().Find(L"EDIT"));
    // The class of menu windows is in the map, but its entry creates nothing; a missing entry
    // would instead mean the default skin.
    ASSERT_NE(Manager().ClassMap().Find(L"#32768"), nullptr);
    EXPECT_EQ(Manager().ClassMap().Find(L"#32768")->Create(), nullptr);
}

TEST_F(SkinManagerTest, TheThemeNameReportsTheBuiltInScheme) {
    // Starts with a text so that the empty result shows the call has written to the buffer.
    wchar_t file[MAX_PATH] = L"x";
    wchar_t colour[32] = {};
    EXPECT_EQ(SkinGetCurrentThemeName(file, MAX_PATH, colour, 32, nullptr, 0), S_OK);
    EXPECT_STREQ(file, L"");
    EXPECT_STREQ(colour, L"normalcolor");
}
