#pragma once
// The skin manager: the one object of the process that owns the theme (its
// loader and parsed schema), finds every new window through a per-thread CBT
// hook, gives it the skin object its class calls for, and keeps the map from
// window to object.
//
// Lifecycle: made by the first GetSkinManager (LoadSkinFromResource at the
// program's start), shut down by ShutdownSkinManager at the end of the
// program's entry, before static destructors run; a later GetSkinManager
// makes nothing and answers null. Shutting down detaches every object and puts
// back every window procedure that is still the engine's.
//
// Threads: the window map is guarded by the manager's critical section; each
// thread that creates windows has its own CBT hook (InstallThreadHook), which
// is released when that thread ends, however it was started.
#include "framework/KString.h"
#include "framework/KWin32.h"
#include "skin/SkinObject.h"
#include "skin/SkinRefObject.h"
#include "skin/SkinResourceTheme.h"
#include "skin/SkinSchema.h"
#include "skin/SkinThemeClass.h"

#include <functional>
#include <vector>

// One class registration: a creation function, or none (windows of the class
// keep the system's look).
class SkinClassFactory : public SkinRefObject {
public:
    using CreateFn = SkinObject* (*)();
    SkinClassFactory(const wchar_t* name, CreateFn create) : m_name(name), m_create(create) {}
    SkinObject* Create() const { return m_create ? m_create() : nullptr; }
    const KString& Name() const { return m_name; }

private:
    KString m_name;  // the name it was first registered under
    CreateFn m_create;
};

// Upper-cased window-class names to factories (17 buckets).
class SkinClassMap {
public:
    static constexpr unsigned kBuckets = 17;
    SkinClassMap();
    ~SkinClassMap();
    SkinClassMap(const SkinClassMap&) = delete;
    SkinClassMap& operator=(const SkinClassMap&) = delete;

    void Register(const wchar_t* className, SkinClassFactory::CreateFn create);
    // Registered only when the name is new and the target is in the map.
    void RegisterAlias(const wchar_t* alias, const wchar_t* target);
    // The factory of a class name (case ignored), or null.
    SkinClassFactory* Find(const wchar_t* className) const;
    std::size_t Count() const;
    static KString Upper(const wchar_t* name);

private:
    struct Entry {
        KString upperName;
        SkinClassFactory* factory;
    };
    static unsigned BucketOf(const KString& upperName);
    std::vector<Entry> m_buckets[kBuckets];
};

class SkinManager {
public:
    enum Feature : int { kMetrics = 1, kFrames = 2, kColours = 4, kPopupMenus = 8 };

    // Answers about the platform that tests replace.
    struct Seams {
        int (*screenBitsPerPixel)() = nullptr;
        bool (*moduleEnumerationAvailable)() = nullptr;
    };

    SkinManager();
    ~SkinManager();
    SkinManager(const SkinManager&) = delete;
    SkinManager& operator=(const SkinManager&) = delete;

    // Takes the mapped module (unmapped when refused or replaced) and loads the
    // scheme from it; true when the theme is active.
    bool LoadTheme(HMODULE module, const wchar_t* schemeName);
    SkinObject* AttachToWindow(HWND hwnd, const wchar_t* className, const CREATESTRUCTW* createStruct, int flag);
    // The window's object with a reference for the caller, or none.
    SkinRef<SkinObject> FindSkinObject(HWND hwnd) const;
    void DetachWindow(HWND hwnd, bool restore);
    void DetachAll(bool unsubclass);
    void ApplyToAllWindows(bool wasActive, bool isActive);
    void InstallThreadHook();
    // The entry through which the default-procedure replacements reach the
    // skin objects; true when the object handled the message.
    bool DispatchDefProc(HWND hwnd, void* function, SkinHookKind kind, LONG_PTR data, UINT msg, WPARAM& wParam,
                         LPARAM& lParam, LRESULT& result);

    // The theme class of that name in the object's private schema, else in
    // the current one; null when unknown or without a theme.
    SkinThemeClass* FindThemeClass(SkinObject* object, const wchar_t* className);
    // The handle when it is a class of the current schema, else null.
    SkinThemeClass* IsThemeClass(const void* handle) const;

    bool IsThemeActive() const { return m_themeActive; }
    SkinSchema* Schema() const { return m_schema.Get(); }
    SkinResourceTheme* Loader() const { return m_loader.Get(); }
    const SkinClassMap& ClassMap() const { return m_classes; }
    int Features() const { return m_features; }
    bool AttachOnCreate() const { return m_attachOnCreate; }
    bool HookNewThreads() const { return m_hookNewThreads; }
    bool IsWindows9x() const { return m_windows9x; }
    DWORD ComCtlVersion() const { return m_comCtlVersion; }
    std::size_t WindowCount() const;
    bool HasWinEventHook() const { return m_winEventHook != nullptr; }

    // Gives a window class its skin (a class already registered keeps its own).
    void RegisterClassSkin(const wchar_t* className, SkinClassFactory::CreateFn create) {
        m_classes.Register(className, create);
    }
    void SetAttachOnCreate(bool on) { m_attachOnCreate = on; }
    // Whether a successful theme load installs the import hooks (on unless a
    // test program asks otherwise before the load).
    void SetInstallHooks(bool on) { m_installHooks = on; }
    void SetFeatures(int features) { m_features = features; }
    void SetSeams(const Seams& seams) { m_seams = seams; }
    // Tests: told of every attach decision (the factory's registered name, or
    // empty for the default skin, and the object made).
    using AttachObserver = std::function<void(HWND, const KString& factory, SkinObject*)>;
    void SetAttachObserver(AttachObserver observer) { m_observer = std::move(observer); }

    // Whether a procedure belongs to the system (USER32, COMCTL32, NTDLL on
    // XP and later, the system's procedure handles).
    bool IsSystemWindowProc(WNDPROC proc);

private:
    struct MapEntry {
        HWND hwnd;
        SkinObject* object;
    };
    static unsigned BucketOf(HWND hwnd);
    void RegisterClasses();
    bool ScreenIsLowColour() const;
    bool CanEnumerateModules() const;
    void RefreshSystemImages();
    int ChooseDialogKind(const CREATESTRUCTW* cs);

    mutable CRITICAL_SECTION m_lock;
    std::vector<MapEntry> m_map[199];
    std::size_t m_count = 0;
    bool m_themeActive = false;
    bool m_attachOnCreate = true;
    bool m_hookNewThreads = true;
    bool m_installHooks = true;
    int m_features = kMetrics | kFrames | kColours;  // menus join with the menu skins
    bool m_windows9x = false;
    DWORD m_comCtlVersion = 0x40000;
    SkinRef<SkinSchema> m_schema;
    SkinRef<SkinResourceTheme> m_loader;
    HWINEVENTHOOK m_winEventHook = nullptr;
    using UnhookWinEventFn = BOOL(WINAPI*)(HWINEVENTHOOK);
    UnhookWinEventFn m_unhookWinEvent = nullptr;
    SkinClassMap m_classes;
    Seams m_seams;
    AttachObserver m_observer;
    struct ImageRange {
        std::uintptr_t begin;
        std::uintptr_t end;
    };
    std::vector<ImageRange> m_systemImages;
    HMODULE m_comctlSeen = nullptr;
    bool m_imagesRead = false;
};

// The manager, made on first use; null once it has been shut down.
SkinManager* GetSkinManager();
// Ends the manager (every object detached, procedures put back); later calls
// and the exit-time destructor do nothing.
void ShutdownSkinManager();
// Shuts the manager down when the program's entry is left by any path.
struct SkinManagerShutdown {
    SkinManagerShutdown() = default;
    ~SkinManagerShutdown() { ShutdownSkinManager(); }
    SkinManagerShutdown(const SkinManagerShutdown&) = delete;
    SkinManagerShutdown& operator=(const SkinManagerShutdown&) = delete;
};
// Tests: a fresh manager after a shut-down.
void RestartSkinManagerForTests();

// Finds the resource (the program's own instance when null), maps it as a
// module and loads the scheme from it. Nothing is reported: a missing or
// damaged resource leaves the program with the system look.
void LoadSkinFromResource(const wchar_t* type, int id, const wchar_t* schemeIni, HINSTANCE instance);

// The system's entries into the engine, callable by tests.
LRESULT CALLBACK SkinCbtHookProc(int code, WPARAM wParam, LPARAM lParam);
void CALLBACK SkinWinEventProc(HWINEVENTHOOK hook, DWORD event, HWND hwnd, LONG idObject, LONG idChild, DWORD thread,
                               DWORD time);
// The CBT hooks of threads alive now (tests of their release at thread end).
int LiveSkinThreadHooks();
// The Scrivlet reply to GetCurrentThemeName while the theme is loaded.
HRESULT SkinGetCurrentThemeName(wchar_t* fileName, int fileNameChars, wchar_t* colourName, int colourNameChars,
                                wchar_t* sizeName, int sizeNameChars);
