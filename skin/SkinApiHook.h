#pragma once
// The import-table hooks: the import address tables of the modules of the
// process are rewritten so that their calls of 48 system functions land in
// the engine's replacements, which answer from the theme or pass the call on
// to the saved system function. Modules loaded later are rewritten as they
// load (through the library-loading replacements); threads made later get
// the per-thread window hook.
//
// Safety: every import directory is read with bounds (ReadImportTable), only
// a slot that holds exactly the saved system function is written (and back),
// the page protection is put back, excluded modules (KERNEL32, USER32, GDI32,
// WININET, MSCTF always; SHLWAPI and COMCTL32 on Windows 9x) are never
// touched, and loads as data or image resource are never walked.
#include "framework/KCriticalSection.h"
#include "framework/KString.h"
#include "framework/KWin32.h"
#include "skin/SkinImportTable.h"

#include <memory>
#include <utility>
#include <string>
#include <vector>

enum SkinHookIndex : int {
    kHookLoadLibraryA = 0,
    kHookLoadLibraryW = 1,
    kHookLoadLibraryExA = 2,
    kHookLoadLibraryExW = 3,
    kHookGetProcAddress = 4,
    kHookGetModuleHandleA = 5,
    kHookRegisterClassA = 6,
    kHookRegisterClassW = 7,
    kHookGetSysColor = 8,
    kHookGetSysColorBrush = 9,
    kHookDrawEdge = 10,
    kHookDrawFrameControl = 11,
    kHookSetScrollInfo = 12,
    kHookSetScrollPos = 13,
    kHookGetScrollInfo = 14,
    kHookEnableScrollBar = 15,
    kHookOpenThemeData = 16,
    kHookDrawThemeBackground = 17,
    kHookCloseThemeData = 18,
    kHookGetThemeColor = 19,
    kHookGetThemeInt = 20,
    kHookIsAppThemed = 21,
    kHookIsThemeActive = 22,
    kHookGetCurrentThemeName = 23,
    kHookGetThemeSysBool = 24,
    kHookGetThemeSysColor = 25,
    kHookGetThemePartSize = 26,
    kHookSystemParametersInfoW = 27,
    kHookDefWindowProcA = 28,
    kHookDefWindowProcW = 29,
    kHookDefMDIChildProcA = 30,
    kHookDefMDIChildProcW = 31,
    kHookDefFrameProcA = 32,
    kHookDefFrameProcW = 33,
    kHookDefDlgProcA = 34,
    kHookDefDlgProcW = 35,
    kHookCallWindowProcA = 36,
    kHookCallWindowProcW = 37,
    kHookCreateThread = 38,
    kHookFillRect = 39,
    kHookDeleteObject = 40,
    kHookAdjustWindowRectEx = 41,
    kHookAdjustWindowRect = 42,
    kHookGetSystemMetrics = 43,
    kHookTrackPopupMenu = 44,
    kHookTrackPopupMenuEx = 45,
    kHookDrawMenuBar = 46,
    kHookLoadLibraryExWApiSet = 47,
    kHookCount = 48,
};

class SkinApiHook;

// One hooked function.
class ApiHookEntry {
public:
    ApiHookEntry(SkinApiHook* owner, const char* module, const char* function, void* system, void* replacement);
    virtual ~ApiHookEntry();  // restores its slots first
    ApiHookEntry(const ApiHookEntry&) = delete;
    ApiHookEntry& operator=(const ApiHookEntry&) = delete;

    const std::string& Module() const { return m_module; }
    const std::string& Function() const { return m_function; }
    void* System() const { return m_system; }
    void* Replacement() const { return m_replacement; }
    bool Installed() const { return m_installed; }
    void MarkInstalled() { m_installed = true; }
    // Puts every rewritten slot back to the system function.
    void Restore();

private:
    SkinApiHook* m_owner;
    bool m_installed = false;
    std::string m_module;
    std::string m_function;
    void* m_system;
    void* m_replacement;
};

class SkinApiHook {
public:
    static constexpr std::uintptr_t kFakeUxThemeHandle = 0x021FFFF1;

    SkinApiHook();
    virtual ~SkinApiHook();
    SkinApiHook(const SkinApiHook&) = delete;
    SkinApiHook& operator=(const SkinApiHook&) = delete;

    // Installs once until Uninstall; features are the manager's flags.
    void Install(int features);
    void Uninstall();
    bool IsInstalled() const { return m_installed; }
    // The saved system function of an entry, or null.
    void* GetSystemFunction(int index) const;
    const ApiHookEntry* Entry(int index) const;
    bool IsExcluded(HMODULE module);
    // Rewrites a module loaded after the install with every entry.
    void HookModule(HMODULE module, DWORD flags);
    // Rewrites the slots of one module from one address to another; true
    // when a slot was written.
    bool RewriteModule(HMODULE module, const std::string& library, void* from, void* to);
    // The replacement of an entry for that module file name and function, or null.
    void* FindReplacement(const char* moduleFileName, const char* function) const;
    // Tests: answer as Windows 9x would for the exclusions.
    void SetWindows9xForTests(bool on) { m_windows9x = on; }
    // Milliseconds the last Install took.
    double LastInstallMilliseconds() const { return m_installMs; }

private:
    struct Exclusion {
        HMODULE module;
        KString name;
        int flag;
    };
    void ResolveExclusions();
    void MakeEntry(int index, const char* module, const char* function, void* replacement);
    void RewriteProcess(ApiHookEntry& entry, void* from, void* to, bool install);
    // While a whole install or uninstall runs, each module's import table
    // is read once (the modules stay loaded for its length).
    void BeginCaching();
    void EndCaching();

    std::unique_ptr<ApiHookEntry> m_entries[kHookCount];
    bool m_installed = false;
    bool m_windows9x = false;
    std::vector<Exclusion> m_exclusions;
    mutable CRITICAL_SECTION m_lock;
    double m_installMs = 0;
    bool m_caching = false;
    std::vector<std::pair<HMODULE, SkinImportTable>> m_cache;
};

// The process's hook object (made on first use).
SkinApiHook& GetSkinApiHook();

// The saved system function of a hooked entry, else the imported function
// itself (its slot is then not rewritten).
template <class F>
F SkinSystemFn(int index, F imported) {
    void* saved = GetSkinApiHook().GetSystemFunction(index);
    return saved ? reinterpret_cast<F>(saved) : imported;
}

// GetProcAddress of the system (never the replacement's answer).
FARPROC SkinSystemGetProcAddress(HMODULE module, const char* name);
