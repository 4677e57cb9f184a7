/*
 * Keeps at most one skin object for a window and the theme those objects draw with. A thread's CBT
 * hook sees a window being created and calls AttachToWindow, which picks a factory from the class
 * map and enters the new object in a hashed window map; default calls then reach it through
 * DispatchDefProc until DetachWindow or DetachAll takes it out. Here m_lock guards just the window
 * map and its count, and it is let go before an object is attached, unsubclassed or told of a
 * theme change, since such calls can send messages that come back here. LoadTheme replaces the
 * schema first and tells the windows last.
 */
#include "skin/SkinManager.h"

#include "skin/SkinApiHook.h"

#include "framework/KGdi.h"
#include "framework/KSubclass.h"
#include "framework/KSystem.h"
#include "framework/KThreadState.h"
#include "skin/SkinSystem.h"
#include "skin/SkinThemeModule.h"
#include "skin/SkinThemeName.h"
#include "skin/SkinScrollBar.h"
#include "skin/SkinWindow.h"

#include <prsht.h>

#include <cwchar>

namespace {

// ---- The manager's life ----

enum class ManagerState { NotMade, Alive, ShutDown };
// Three states rather than a null test on the pointer: after ShutDown a late message gets null
// from GetSkinManager instead of making a second manager.
ManagerState g_state = ManagerState::NotMade;
SkinManager* g_manager = nullptr;

// Ends a manager still alive at exit (a program that never shut it down).
struct ManagerAtExit {
    ~ManagerAtExit() { ShutdownSkinManager(); }
} g_managerAtExit;

// ---- Per-thread CBT hooks ----
// One TLS slot holds each thread's hook. The TLS callback below releases it
// when the thread ends, whether the C++ runtime or the system's CreateThread
// started the thread.

struct SkinThreadHook {
    HHOOK hook = nullptr;
    ~SkinThreadHook() {
        // The hook is null when SetWindowsHookExW failed, because InstallThreadHook stores the
        // record either way.
        if (hook) ::UnhookWindowsHookEx(hook);
    }
};

// Counts the records, not the hooks that were really set. Threads end independently of each other,
// hence the interlocked changes.
volatile LONG g_liveThreadHooks = 0;

// The index is allocated on the first call and shared by all threads; a failed allocation is
// remembered too, which is why callers compare with TLS_OUT_OF_INDEXES.
DWORD ThreadHookSlot() {
    static const DWORD slot = ::TlsAlloc();
    return slot;
}

SkinThreadHook* CurrentThreadHook() {
    const DWORD slot = ThreadHookSlot();
    return slot == TLS_OUT_OF_INDEXES ? nullptr : static_cast<SkinThreadHook*>(::TlsGetValue(slot));
}

// Acts for the calling thread only. Both the TLS callback and the manager's destructor come here,
// and the slot is cleared before the record is deleted, so a second call on the same thread finds
// null and does nothing.
void ReleaseThreadHook() {
    const DWORD slot = ThreadHookSlot();
    if (slot == TLS_OUT_OF_INDEXES) return;
    auto* hook = static_cast<SkinThreadHook*>(::TlsGetValue(slot));
    if (!hook) return;
    ::TlsSetValue(slot, nullptr);
    delete hook;
    ::InterlockedDecrement(&g_liveThreadHooks);
}

void NTAPI SkinThreadCallback(PVOID, DWORD reason, PVOID) {
    if (reason == DLL_THREAD_DETACH) ReleaseThreadHook();
}

}  // namespace

// The loader calls every callback of the .CRT$XL* sections at thread start and end.
extern "C" __attribute__((section(".CRT$XLS"), used)) const PIMAGE_TLS_CALLBACK kSkinThreadCallback =
    SkinThreadCallback;

namespace {

// ---- The class map's registrations ----

// Skins not built yet make nothing: their windows keep the system look.
constexpr SkinClassFactory::CreateFn kNotBuiltYet = nullptr;

struct Alias {
    const wchar_t* alias;
    const wchar_t* target;
};

// A class listed here without a factory of its own still has a map entry, and that entry keeps
// AttachToWindow from giving its windows the default skin.
const wchar_t* const kSkinnedClasses[] = {
    L"ComboBox",
    L"Edit",
    L"SysDateTimePick32",
    L"SysMonthCal32",
    L"ListBox",
    L"ScrollBar",
    L"SysListView32",
    L"SysHeader32",
    L"msctls_statusbar32",
    L"SysTreeView32",
    L"msctls_progress32",
    L"msctls_trackbar32",
    L"SysTabControl32",
    L"MDIClient",
    L"msctls_updown32",
    L"ToolbarWindow32",
    L"Button",
};

// Each target is one of kSkinnedClasses, which RegisterClasses enters first; RegisterAlias
// silently drops an alias whose target is not in the map yet.
const Alias kAliases[] = {
    {L"SysIPAddress32", L"Edit"},
    {L"msctls_hotkey32", L"Edit"},
    {L"ComboLBox", L"ListBox"},
    {L"ATL:ScrollBar", L"ScrollBar"},
    {L"TButton", L"Button"},
    {L"TRadioButton", L"Button"},
    {L"TCheckBox", L"Button"},
    {L"TGroupBox", L"Button"},
    {L"TEdit", L"Edit"},
    {L"TMemo", L"Edit"},
    {L"TRichEditViewer", L"Edit"},
    {L"TNewProgressBar", L"msctls_progress32"},
    {L"TProgressBar", L"msctls_progress32"},
    {L"TComboBox", L"ComboBox"},
    {L"TScrollBar", L"ScrollBar"},
    {L"TTrackBar", L"msctls_trackbar32"},
    {L"TTabControl", L"SysTabControl32"},
    {L"TTreeView", L"SysTreeView32"},
    {L"TListView", L"SysListView32"},
    {L"TListBox", L"ListBox"},
};

// These are registered with no create function, because a name the map does not know would fall
// through to the default skin.
const wchar_t* const kNeverSkinned[] = {L"#32768", L"LFSkinPopupMenu", L"SysPager"};

// The default skin of ordinary windows and dialogs: the window frame skin
// (it reserves and draws no menu bar; the menu-bar skin takes its place).
SkinObject* MakeDefaultSkin() { return MakeSkinWindow(); }

// The skin a class of the map is made with (none yet for the rest).
SkinClassFactory::CreateFn SkinFactoryOf(const wchar_t* className) {
    if (SkinNamesEqual(className, L"ScrollBar")) return &MakeSkinScrollBar;
    return kNotBuiltYet;
}

bool ContainsExact(const wchar_t* text, const wchar_t* part) { return text && std::wcsstr(text, part) != nullptr; }

int ScreenBitsPerPixel() {
    KClientDC screen;
    return screen ? ::GetDeviceCaps(screen.Dc(), BITSPIXEL) : 32;
}

// EnumWindows walks the top-level windows of every process on the desktop, hence the owner test.
// The message is posted, not sent, so a thread that is not answering cannot hold up the walk.
BOOL CALLBACK PostSysColorChange(HWND hwnd, LPARAM processId) {
    DWORD owner = 0;
    ::GetWindowThreadProcessId(hwnd, &owner);
    if (owner == static_cast<DWORD>(processId)) ::PostMessageW(hwnd, WM_SYSCOLORCHANGE, 0, 0);
    return TRUE;
}

KString BaseNameOf(const wchar_t* path) {
    const wchar_t* slash = std::wcsrchr(path, L'\\');
    return KString(slash ? slash + 1 : path);
}

}  // namespace

// ---- SkinClassMap ----

SkinClassMap::SkinClassMap() = default;

// Each entry holds one reference, aliases included, so a factory shared by several names goes with
// its last entry.
SkinClassMap::~SkinClassMap() {
    for (auto& bucket : m_buckets)
        for (Entry& e : bucket) e.factory->Release();
}

// Makes the key that lookups compare, so class names match in any letter case. Null becomes the
// empty key.
KString SkinClassMap::Upper(const wchar_t* name) {
    KString upper(name ? name : L"");
    if (!upper.IsEmpty()) {
        const int length = upper.GetLength();
        ::CharUpperBuffW(upper.GetBuffer(length), static_cast<DWORD>(length));
        upper.ReleaseBuffer(length);
    }
    return upper;
}

// Expects a name already passed through Upper; otherwise the same class would hash to different
// buckets. The product wraps modulo 2^32. For "AB" h is 65 * 33 + 66 = 2211 before the reduction
// to a bucket.
unsigned SkinClassMap::BucketOf(const KString& upperName) {
    std::uint32_t h = 0;
    for (int i = 0; i < upperName.GetLength(); ++i) h = h * 33u + static_cast<std::uint16_t>(upperName.GetAt(i));
    return h % kBuckets;
}

SkinClassFactory* SkinClassMap::Find(const wchar_t* className) const {
    const KString upper = Upper(className);
    for (const Entry& e : m_buckets[BucketOf(upper)])
        if (e.upperName == upper) return e.factory;
    return nullptr;
}

void SkinClassMap::Register(const wchar_t* className, SkinClassFactory::CreateFn create) {
    // The first registration of a name wins, and a later one in any letter case is ignored.
    if (Find(className)) return;
    const KString upper = Upper(className);
    m_buckets[BucketOf(upper)].push_back(Entry{upper, new SkinClassFactory(className, create)});
}

void SkinClassMap::RegisterAlias(const wchar_t* alias, const wchar_t* target) {
    SkinClassFactory* factory = Find(target);
    if (Find(alias) || !factory) return;
    // Pays for the reference that the destructor releases for this entry.
    factory->AddRef();
    const KString upper = Upper(alias);
    m_buckets[BucketOf(upper)].push_back(Entry{upper, factory});
}

std::size_t SkinClassMap::Count() const {
    std::size_t n = 0;
    for (const auto& bucket : m_buckets) n += bucket.size();
    return n;
}

// ---- SkinManager ----

SkinManager::SkinManager() : m_loader(new SkinResourceTheme()) {
    ::InitializeCriticalSection(&m_lock);
    RegisterClasses();
    m_windows9x = OsVersion::Current().IsWindows9x();
    m_comCtlVersion = GetComCtl32Version();
    HMODULE user32 = ::GetModuleHandleW(L"USER32.DLL");
    using SetWinEventHookFn = HWINEVENTHOOK(WINAPI*)(DWORD, DWORD, HMODULE, WINEVENTPROC, DWORD, DWORD, DWORD);
    // Looked up at run time, so the program still starts where USER32 lacks these functions. The
    // hook is set only when the function that removes it was found as well.
    auto setHook = reinterpret_cast<SetWinEventHookFn>(
        reinterpret_cast<void*>(user32 ? ::GetProcAddress(user32, "SetWinEventHook") : nullptr));
    m_unhookWinEvent = reinterpret_cast<UnhookWinEventFn>(
        reinterpret_cast<void*>(user32 ? ::GetProcAddress(user32, "UnhookWinEvent") : nullptr));
    if (setHook && m_unhookWinEvent)
        m_winEventHook = setHook(EVENT_OBJECT_REORDER, EVENT_OBJECT_REORDER, nullptr, &SkinWinEventProc,
                                 ::GetCurrentProcessId(), 0, WINEVENT_OUTOFCONTEXT);
    // Hooks the thread that makes the manager; any other thread needs its own InstallThreadHook
    // call.
    InstallThreadHook();
}

// The order matters: the import hooks go first so that no default call is dispatched into a theme
// being taken down, and the critical section goes last because DetachAll still enters it.
// ReleaseThreadHook frees only the hook of the thread running this.
SkinManager::~SkinManager() {
    GetSkinApiHook().Uninstall();
    m_loader->Close();
    m_schema.Reset();
    DetachAll(true);
    if (m_winEventHook && m_unhookWinEvent) m_unhookWinEvent(m_winEventHook);
    ReleaseThreadHook();
    ::DeleteCriticalSection(&m_lock);
}

void SkinManager::RegisterClasses() {
    for (const wchar_t* name : kSkinnedClasses) m_classes.Register(name, SkinFactoryOf(name));
    for (const Alias& a : kAliases) m_classes.RegisterAlias(a.alias, a.target);
    for (const wchar_t* name : kNeverSkinned) m_classes.Register(name, nullptr);
}

unsigned SkinManager::BucketOf(HWND hwnd) {
    // Gives 0 to 198. For handle 0x10010 the shift leaves 0x1001, which is 4097, and 4097 % 199 is
    // 117.
    return static_cast<unsigned>((reinterpret_cast<std::uintptr_t>(hwnd) >> 4) % 199u);
}

std::size_t SkinManager::WindowCount() const {
    KCriticalSectionLock lock(m_lock);
    return m_count;
}

bool SkinManager::ScreenIsLowColour() const {
    const int bits = m_seams.screenBitsPerPixel ? m_seams.screenBitsPerPixel() : ScreenBitsPerPixel();
    return IsLowColourDepth(bits);
}

bool SkinManager::CanEnumerateModules() const {
    return m_seams.moduleEnumerationAvailable ? m_seams.moduleEnumerationAvailable() : IsModuleEnumerationAvailable();
}

// Takes over the mapped module: it is unmapped here when the screen or system is refused, and
// otherwise handed to the loader. The old schema is dropped before the outcome is known, so a
// failed load leaves the windows without a theme rather than with the previous one.
bool SkinManager::LoadTheme(HMODULE module, const wchar_t* schemeName) {
    GetSkinApiHook().Uninstall();
    m_schema.Reset();
    // Kept before the flag changes, because OnThemeChanged is given both the old and the new
    // state.
    const bool wasActive = m_themeActive;
    bool loaded = false;
    if (ScreenIsLowColour() || !CanEnumerateModules()) {
        UnmapResourceModule(module);
    } else {
        m_loader->Close();
        m_loader->SetMappedModule(module);
        if (m_loader->Load(nullptr, schemeName)) {
            m_schema.Reset(m_loader->CreateSchema());
            loaded = static_cast<bool>(m_schema);
            if (loaded) m_schema->Reset(m_features);
        }
    }
    if (!loaded) m_schema.Reset();
    m_themeActive = loaded;
    // Comes after m_themeActive is set, since DispatchDefProc turns every call away while the flag
    // is false.
    if (loaded && m_installHooks) GetSkinApiHook().Install(m_features);
    FallbackPalette::Refresh();
    ApplyToAllWindows(wasActive, loaded);
    return loaded;
}

void SkinManager::RefreshSystemImages() {
    HMODULE comctl = ::GetModuleHandleW(L"COMCTL32.DLL");
    // The ranges are rebuilt only when the COMCTL32 handle differs from the one last seen, as when
    // the library is loaded after the first call.
    if (m_imagesRead && comctl == m_comctlSeen) return;
    m_imagesRead = true;
    m_comctlSeen = comctl;
    m_systemImages.clear();
    const bool withNtdll = OsVersion::Current().IsXPOrLater();
    ProcessModuleList modules(::GetCurrentProcessId());
    for (HMODULE m = modules.First(); m; m = modules.Next()) {
        wchar_t path[MAX_PATH] = {};
        if (!::GetModuleFileNameW(m, path, MAX_PATH)) continue;
        const KString name = BaseNameOf(path);
        // The walk does not stop at the first match: a process can hold two COMCTL32 versions side
        // by side, and each adds its own range.
        const bool system = SkinNamesEqual(name, L"USER32.DLL") || SkinNamesEqual(name, L"COMCTL32.DLL") ||
                            (withNtdll && SkinNamesEqual(name, L"NTDLL.DLL"));
        SkinModuleInfo info;
        if (system && modules.GetModuleInfo(m, &info)) {
            const auto begin = reinterpret_cast<std::uintptr_t>(info.base);
            m_systemImages.push_back(ImageRange{begin, begin + info.size});
        }
    }
}

bool SkinManager::IsSystemWindowProc(WNDPROC proc) {
    const auto address = reinterpret_cast<std::uintptr_t>(proc);
    // Windows can return a handle in place of a procedure's address when ANSI and Unicode code
    // meet. Such a value lies in no module, so it has to be recognised before the range test.
    if (IsProcedureHandleValue(address, static_cast<int>(sizeof(void*) * 8))) return true;
    RefreshSystemImages();
    for (const ImageRange& r : m_systemImages)
        if (address >= r.begin && address < r.end) return true;
    return m_windows9x && address > 0x70000000u;
}

int SkinManager::ChooseDialogKind(const CREATESTRUCTW* cs) {
    // A property page is a child dialog with DS_CONTROL; anything else gets 2 without a message
    // being sent to its parent.
    if (!cs || !cs->hwndParent || !(cs->style & WS_CHILD) || !(cs->style & DS_CONTROL)) return 2;
    HWND parent = cs->hwndParent;
    SkinRef<SkinObject> parentObject = FindSkinObject(parent);
    if (parentObject && parentObject->DialogKind() == 6) return 6;
    // A property sheet that is not a wizard, known by public answers only: it
    // has a tab control and no wizard buttons (ID_WIZBACK, ID_WIZNEXT).
    HWND tab = reinterpret_cast<HWND>(::SendMessageW(parent, PSM_GETTABCONTROL, 0, 0));
    // The message number lies in the WM_USER range, where a parent that is no property sheet may
    // answer with anything, so the answer must also prove to be a window.
    if (!tab || !::IsWindow(tab)) return 2;
    if (::GetDlgItem(parent, 0x3023) || ::GetDlgItem(parent, 0x3024)) return 2;
    return 6;
}

// The map keeps the reference the object was created with, and the returned pointer carries none
// of its own. Null means that the window keeps the system look.
SkinObject* SkinManager::AttachToWindow(HWND hwnd, const wchar_t* className, const CREATESTRUCTW* cs, int flag) {
    if (!hwnd || !className) return nullptr;
    if (std::wcscmp(className, L"tooltips_class32") == 0 || SkinNamesEqual(className, L"IME") ||
        SkinNamesEqual(className, L"CicMarshalWndClass") || SkinNamesEqual(className, L"MSCTFIME UI"))
        return nullptr;
    SkinObject* object = nullptr;
    KString factoryName;
    bool windowsForms = false;
    if (ContainsExact(className, L"WindowsForms")) {
        // WindowsForms10.BUTTON.app.0.2 looks up BUTTON.
        const wchar_t* first = std::wcschr(className, L'.');
        const wchar_t* second = first ? std::wcschr(first + 1, L'.') : nullptr;
        KString inner;
        // In WindowsForms10.BUTTON.app.0.2 the dots are at 14 and 21, so 21 - 14 - 1 = 6
        // characters are taken. With one dot the rest of the name is used; with none, inner stays
        // empty and the default skin follows.
        if (first)
            inner = KString(first + 1,
                            second ? static_cast<int>(second - first - 1) : static_cast<int>(std::wcslen(first + 1)));
        if (SkinClassFactory* factory = m_classes.Find(inner)) {
            factoryName = factory->Name();
            object = factory->Create();
        }
        // Unlike a plain class in the map, a class found here whose factory makes nothing still
        // gets the default skin.
        if (!object) object = MakeDefaultSkin();
        windowsForms = true;
    } else if (SkinClassFactory* factory = m_classes.Find(className)) {
        factoryName = factory->Name();
        object = factory->Create();
    } else if (!ContainsExact(className, L"Internet Explorer") && !ContainsExact(className, L"OleMainThread")) {
        object = MakeDefaultSkin();
    }
    // Called before the null test, so the observer also hears of windows left without an object.
    if (m_observer) m_observer(hwnd, factoryName, object);
    if (!object) return nullptr;
    object->SetClassName(className);
    object->SetWindowsForms(windowsForms);
    if (SkinNamesEqual(className, L"#32770")) object->SetDialogKind(ChooseDialogKind(cs));
    object->SetManager(this);
    SkinObject* replaced = nullptr;
    {
        KCriticalSectionLock lock(m_lock);
        auto& bucket = m_map[BucketOf(hwnd)];
        bool found = false;
        for (MapEntry& e : bucket) {
            if (e.hwnd == hwnd) {
                // The entry is reused when the handle is already in the map, so m_count does not
                // change.
                replaced = e.object;
                e.object = object;
                found = true;
            }
        }
        if (!found) {
            bucket.push_back(MapEntry{hwnd, object});
            ++m_count;
        }
    }
    if (replaced) {
        // Done outside the lock and before the new object attaches, so that the new one does not
        // build on the procedure of the one it replaces.
        replaced->Unsubclass(true);
        replaced->Release();
    }
    // Comes last because messages set off by attaching must already find the object in the map.
    object->AttachWindow(hwnd, cs, flag);
    return object;
}

SkinRef<SkinObject> SkinManager::FindSkinObject(HWND hwnd) const {
    KCriticalSectionLock lock(m_lock);
    for (const MapEntry& e : m_map[BucketOf(hwnd)]) {
        if (e.hwnd == hwnd) {
            // The reference is taken under the lock; once that is released, another thread may
            // detach the window and drop the map's own reference.
            e.object->AddRef();
            return SkinRef<SkinObject>(e.object);
        }
    }
    return SkinRef<SkinObject>();
}

void SkinManager::DetachWindow(HWND hwnd, bool restore) {
    SkinObject* object = nullptr;
    {
        KCriticalSectionLock lock(m_lock);
        auto& bucket = m_map[BucketOf(hwnd)];
        for (std::size_t i = 0; i < bucket.size(); ++i) {
            if (bucket[i].hwnd == hwnd) {
                object = bucket[i].object;
                // Erased before Unsubclass runs, so a nested call for the same window finds
                // nothing and the map's reference is released just once.
                bucket.erase(bucket.begin() + static_cast<std::ptrdiff_t>(i));
                --m_count;
                break;
            }
        }
        // Swapping with an empty vector gives the bucket's memory back, which clear() need not do.
        if (bucket.empty()) std::vector<MapEntry>().swap(bucket);
    }
    if (!object) return;
    object->Unsubclass(restore);
    object->Release();
}

void SkinManager::DetachAll(bool unsubclass) {
    std::vector<MapEntry> all;
    {
        KCriticalSectionLock lock(m_lock);
        for (auto& bucket : m_map) {
            // The map's references move to the list along with the pointers, so no AddRef is
            // needed and each object is released once below.
            all.insert(all.end(), bucket.begin(), bucket.end());
            std::vector<MapEntry>().swap(bucket);
        }
        m_count = 0;
    }
    // Every procedure still the engine's is put back, so a window that lives
    // on (a dialog open at the end, a window of another thread) keeps working.
    for (MapEntry& e : all) {
        if (unsubclass) e.object->Unsubclass(true);
        e.object->Release();
    }
}

void SkinManager::ApplyToAllWindows(bool wasActive, bool isActive) {
    // The main window is sent the message and handles it before this goes on; the other top-level
    // windows get theirs from their queues.
    if (HWND main = GetMainWindow()) ::SendMessageW(main, WM_SYSCOLORCHANGE, 0, 0);
    ::EnumWindows(&PostSysColorChange, static_cast<LPARAM>(::GetCurrentProcessId()));
    std::vector<MapEntry> all;
    {
        KCriticalSectionLock lock(m_lock);
        for (auto& bucket : m_map)
            for (MapEntry& e : bucket) {
                // Works on a referenced copy of the map, because OnThemeChanged may create or
                // destroy windows and so alter the buckets, and it must not run under the lock.
                e.object->AddRef();
                all.push_back(e);
            }
    }
    for (MapEntry& e : all) {
        if (::IsWindow(e.hwnd))
            e.object->OnThemeChanged(wasActive, isActive);
        else
            DetachWindow(e.hwnd, true);
        // Drops the copy's reference. For a window that is gone, DetachWindow has already released
        // the map's, so the object lives until here.
        e.object->Release();
    }
}

void SkinManager::InstallThreadHook() {
    const DWORD slot = ThreadHookSlot();
    // A thread that already has a record is left alone, so repeated calls do not stack hooks.
    if (slot == TLS_OUT_OF_INDEXES || CurrentThreadHook()) return;
    auto* hook = new SkinThreadHook();
    hook->hook = ::SetWindowsHookExW(WH_CBT, &SkinCbtHookProc, nullptr, ::GetCurrentThreadId());
    ::TlsSetValue(slot, hook);
    ::InterlockedIncrement(&g_liveThreadHooks);
}

// True means that the skin has answered and result holds the value; false sends the caller on to
// the system's function. wParam and lParam are references, so changes the skin makes to them reach
// the caller.
bool SkinManager::DispatchDefProc(HWND hwnd, void* function, SkinHookKind kind, LONG_PTR data, UINT msg, WPARAM& wParam,
                                  LPARAM& lParam, LRESULT& result) {
    if (!m_themeActive) return false;
    // Held until the return, so the object outlives a handler that detaches or destroys its own
    // window.
    SkinRef<SkinObject> object = FindSkinObject(hwnd);
    if (!object || object->IsOptedOut()) return false;
    // A default call made for the message the skin is processing goes on to
    // the system: no recursion.
    if (object->HookDepth() > 0 && object->CurrentHookMessage() == msg) return false;
    // A subclassed object leaves the map through its own procedure; one without a subclass is
    // taken out at this message, the last a window receives.
    if (msg == WM_NCDESTROY && !object->IsSubclassed()) {
        DetachWindow(hwnd, true);
        return false;
    }
    if (kind == SkinHookKind::CallWindowProc) {
        auto proc = reinterpret_cast<WNDPROC>(data);
        const bool system =
            !proc || IsSystemWindowProc(proc) || (m_windows9x && reinterpret_cast<std::uintptr_t>(proc) > 0x6FFFFFFFu);
        // A procedure of the program's own is left to run first for these messages; it can still
        // pass them on to the default procedure.
        if (object->UsesDefProcPath(msg) && !system) return false;
    }
    MSG* current = GetCurrentMessage();
    MSG saved{};
    if (current) {
        // The handler sees this message as the thread's current one. The old value is put back
        // afterwards, because calls nest and the outer one still needs its own.
        saved = *current;
        *current = MSG{hwnd, msg, wParam, lParam, 0, {}};
    }
    // Feeds the recursion test above: while WM_NCPAINT is being handled, a default call for
    // WM_NCPAINT goes to the system, but one for another message is dispatched. Each push needs
    // its pop, or that message would keep bypassing the skin.
    object->PushHookEntry(msg, kind, function, data);
    const bool handled = object->OnDefProcMessage(msg, wParam, lParam, result);
    object->PopHookEntry();
    if (current) *current = saved;
    return handled;
}

// ---- Entries from the system ----

LRESULT CALLBACK SkinCbtHookProc(int code, WPARAM wParam, LPARAM lParam) {
    SkinThreadHook* hook = CurrentThreadHook();
    // The next hook runs first and its result is what every path returns, so this hook never
    // decides by itself whether a window is created or destroyed.
    const LRESULT result = ::CallNextHookEx(hook ? hook->hook : nullptr, code, wParam, lParam);
    if (code == HCBT_DESTROYWND) {
        // Without the import hooks (11.106) nothing else sees an unsubclassed
        // window end, so its object leaves the map here; a subclassed one
        // leaves at WM_NCDESTROY through its procedure.
        GuardedCall([&]() -> LRESULT {
            SkinManager* manager = GetSkinManager();
            auto hwnd = reinterpret_cast<HWND>(wParam);
            SkinRef<SkinObject> object = manager ? manager->FindSkinObject(hwnd) : SkinRef<SkinObject>();
            if (object && !object->IsSubclassed()) manager->DetachWindow(hwnd, true);
            return 0;
        });
        return result;
    }
    if (code != HCBT_CREATEWND) return result;
    GuardedCall([&]() -> LRESULT {
        SkinManager* manager = GetSkinManager();
        if (!manager || !manager->AttachOnCreate()) return 0;
        auto hwnd = reinterpret_cast<HWND>(wParam);
        auto* cbt = reinterpret_cast<CBT_CREATEWNDW*>(lParam);
        // Holds 50 characters and the terminator; a longer class name is cut, and AttachToWindow
        // compares only what is left.
        wchar_t name[51] = {};
        ::GetClassNameW(hwnd, name, 51);
        // The creation data goes along because ChooseDialogKind takes the parent and the styles
        // from it.
        manager->AttachToWindow(hwnd, name, cbt ? cbt->lpcs : nullptr, 1);
        return 0;
    });
    return result;
}

void CALLBACK SkinWinEventProc(HWINEVENTHOOK, DWORD event, HWND hwnd, LONG idObject, LONG, DWORD, DWORD) {
    GuardedCall([&]() -> LRESULT {
        SkinManager* manager = GetSkinManager();
        if (event != EVENT_OBJECT_REORDER || idObject != OBJID_WINDOW || !manager) return 0;
        if (!(manager->Features() & SkinManager::kFrames) || !manager->IsThemeActive()) return 0;
        SkinRef<SkinObject> object = manager->FindSkinObject(hwnd);
        if (!object) return 0;
        const LONG_PTR style = ::GetWindowLongPtrW(hwnd, GWL_STYLE);
        // WS_CAPTION combines the border and dialog frame bits, so a window with either one
        // passes, as does one with a scroll bar.
        if (!(style & (WS_CAPTION | WS_VSCROLL | WS_HSCROLL))) return 0;
        // Setting a timer again with the same window and id replaces it, so a burst of reorder
        // events restarts the one-second wait instead of stacking timers.
        if (TIMERPROC refresh = object->FrameRefreshTimerProc()) ::SetTimer(hwnd, 2765, 1000, refresh);
        return 0;
    });
}

int LiveSkinThreadHooks() { return static_cast<int>(g_liveThreadHooks); }

SkinManager* GetSkinManager() {
    if (g_state == ManagerState::NotMade) {
        // Set before the constructor runs: a call made from inside it finds the state Alive and
        // gets the still null pointer rather than starting a second manager.
        g_state = ManagerState::Alive;
        g_manager = new SkinManager();
    }
    return g_state == ManagerState::Alive ? g_manager : nullptr;
}

void ShutdownSkinManager() {
    // Does nothing on a second call, or when no manager was ever made, so the call at exit can
    // follow an explicit shutdown.
    if (g_state != ManagerState::Alive) return;
    SkinManager* manager = g_manager;
    g_state = ManagerState::ShutDown;  // messages from here on find no manager
    g_manager = nullptr;
    delete manager;
}

void RestartSkinManagerForTests() {
    ShutdownSkinManager();
    g_state = ManagerState::NotMade;
}

// A resource that cannot be found, loaded or mapped ends the call quietly and leaves the current
// theme in place.
void LoadSkinFromResource(const wchar_t* type, int id, const wchar_t* schemeIni, HINSTANCE instance) {
    HMODULE owner = instance ? instance : GetInstanceHandle();
    HRSRC found = ::FindResourceW(owner, MAKEINTRESOURCEW(id), type);
    HGLOBAL loaded = found ? ::LoadResource(owner, found) : nullptr;
    const void* data = loaded ? ::LockResource(loaded) : nullptr;
    if (!data) return;
    HMODULE module = MapResourceModule(data, ::SizeofResource(owner, found));
    if (!module) return;
    // LoadTheme takes the module over whether or not it succeeds. After shutdown there is no
    // manager to take it, so it is unmapped here.
    if (SkinManager* manager = GetSkinManager())
        manager->LoadTheme(module, schemeIni);
    else
        UnmapResourceModule(module);
}

HRESULT SkinGetCurrentThemeName(wchar_t* fileName, int fileNameChars, wchar_t* colourName, int colourNameChars,
                                wchar_t* sizeName, int sizeNameChars) {
    SkinManager* manager = GetSkinManager();
    return ReportThemeName(manager ? manager->Loader() : nullptr, fileName, fileNameChars, colourName, colourNameChars,
                           sizeName, sizeNameChars);
}

// An object's own schema is used alone when it has one: a class missing there is not looked up in
// the manager's. Null when neither exists.
SkinThemeClass* SkinManager::FindThemeClass(SkinObject* object, const wchar_t* className) {
    SkinSchema* schema = object ? object->GetSchema() : nullptr;
    if (!schema) schema = m_schema.Get();
    return schema ? schema->FindClass(className) : nullptr;
}

SkinThemeClass* SkinManager::IsThemeClass(const void* handle) const {
    SkinSchema* schema = m_schema.Get();
    // The handle is cast only after the schema has claimed it. Only the manager's schema is asked,
    // not one that an object holds for itself.
    return schema && schema->OwnsClass(handle) ? static_cast<SkinThemeClass*>(const_cast<void*>(handle)) : nullptr;
}
