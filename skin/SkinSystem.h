#pragma once
// What the skin engine asks the system about itself: the Windows version with
// its named tests, the common-controls version, the multi-monitor functions
// looked up at run time, and the modules of the process listed through PSAPI
// or the Toolhelp snapshot. Every record is made on first use and kept for the
// life of the process; tests inject a version record instead of reading
// Wine's.
#include "framework/KSystem.h"
#include "framework/KWin32.h"

#include <cstdint>
#include <memory>
#include <vector>

struct OsVersion {
    DWORD platform = 0;  // VER_PLATFORM_WIN32_WINDOWS (1) or VER_PLATFORM_WIN32_NT (2)
    DWORD major = 0;
    DWORD minor = 0;

    bool IsWindows95() const { return platform == VER_PLATFORM_WIN32_WINDOWS && major == 4 && minor < 10; }
    bool IsWindows9x() const { return platform == VER_PLATFORM_WIN32_WINDOWS; }
    bool IsNT4() const { return platform == VER_PLATFORM_WIN32_NT && major == 4 && minor == 0; }
    bool IsNT4OrLater() const { return platform >= VER_PLATFORM_WIN32_NT && major >= 4; }
    bool IsWindows2000OrLater() const { return platform >= VER_PLATFORM_WIN32_NT && major >= 5; }
    bool IsXPOrLater() const { return platform >= VER_PLATFORM_WIN32_NT && AtLeast(5, 1); }
    bool IsVistaOrLater() const { return platform >= VER_PLATFORM_WIN32_NT && AtLeast(6, 0); }
    bool IsWindows7OrLater() const { return platform >= VER_PLATFORM_WIN32_NT && AtLeast(6, 1); }
    bool AtLeast(DWORD a, DWORD b) const { return major > a || (major == a && minor >= b); }

    // The process's record (GetVersionExW on first use), or the injected one.
    static const OsVersion& Current();
    // Tests: answer this record from now on; null goes back to the system's.
    static void Inject(const OsVersion* version);
};

// (major << 16) | minor of COMCTL32.DLL, 0x40000 when it cannot be read; cached.
DWORD GetComCtl32Version();
// The same reading of any library (not cached).
DWORD ReadCommonControlsVersion(const wchar_t* libraryName);

class MonitorApi {
public:
    using MonitorFromWindowFn = HMONITOR(WINAPI*)(HWND, DWORD);
    using MonitorFromRectFn = HMONITOR(WINAPI*)(LPCRECT, DWORD);
    using MonitorFromPointFn = HMONITOR(WINAPI*)(POINT, DWORD);
    using GetMonitorInfoFn = BOOL(WINAPI*)(HMONITOR, LPMONITORINFO);

    // The four functions of User32, the ANSI GetMonitorInfoA where the version
    // is older than NT 4.0; all null when any is missing.
    explicit MonitorApi(const OsVersion& version);
    static MonitorApi& Get();

    bool GetMonitorInfo(HMONITOR monitor, MONITORINFO* info) const;
    RECT WorkArea(HMONITOR monitor) const;
    RECT MonitorRect(HMONITOR monitor) const;
    RECT MonitorRectAt(POINT point) const;
    RECT WorkAreaOf(HWND window) const;

    MonitorFromWindowFn fromWindow = nullptr;
    MonitorFromRectFn fromRect = nullptr;
    MonitorFromPointFn fromPoint = nullptr;
    GetMonitorInfoFn getInfo = nullptr;

private:
    KDynamicLibrary m_user32;
};

struct SkinModuleInfo {
    void* base = nullptr;
    DWORD size = 0;
    void* entryPoint = nullptr;
};

class ModuleEnumerator {
public:
    explicit ModuleEnumerator(DWORD processId) : m_processId(processId) {}
    virtual ~ModuleEnumerator() = default;
    ModuleEnumerator(const ModuleEnumerator&) = delete;
    ModuleEnumerator& operator=(const ModuleEnumerator&) = delete;
    virtual HMODULE First() = 0;
    virtual HMODULE Next() = 0;
    virtual bool GetModuleInfo(HMODULE module, SkinModuleInfo* info) = 0;

protected:
    DWORD m_processId;
};

class PsapiModuleEnumerator : public ModuleEnumerator {
public:
    PsapiModuleEnumerator(DWORD processId, HMODULE psapi);
    HMODULE First() override;
    HMODULE Next() override;
    bool GetModuleInfo(HMODULE module, SkinModuleInfo* info) override;

private:
    using EnumFn = BOOL(WINAPI*)(HANDLE, HMODULE*, DWORD, LPDWORD);
    using InfoFn = BOOL(WINAPI*)(HANDLE, HMODULE, void*, DWORD);
    EnumFn m_enum = nullptr;
    InfoFn m_info = nullptr;
    std::vector<HMODULE> m_modules;
    std::size_t m_index = 0;
};

class ToolhelpModuleEnumerator : public ModuleEnumerator {
public:
    explicit ToolhelpModuleEnumerator(DWORD processId);
    ~ToolhelpModuleEnumerator() override;
    HMODULE First() override;
    HMODULE Next() override;
    bool GetModuleInfo(HMODULE module, SkinModuleInfo* info) override;

private:
    using SnapshotFn = HANDLE(WINAPI*)(DWORD, DWORD);
    using WalkFn = BOOL(WINAPI*)(HANDLE, void*);
    SnapshotFn m_snapshot = nullptr;
    WalkFn m_first = nullptr;
    WalkFn m_next = nullptr;
    HANDLE m_handle = INVALID_HANDLE_VALUE;
    std::unique_ptr<unsigned char[]> m_entry;  // one MODULEENTRY32W, its size field set
};

// Whether the modules of the process can be listed at all (PSAPI, or the
// Toolhelp snapshot of KERNEL32).
bool IsModuleEnumerationAvailable();

// One pass over the modules of a process: PSAPI when it loaded, else Toolhelp
// when available, else nothing (every call answers null or false).
class ProcessModuleList {
public:
    explicit ProcessModuleList(DWORD processId);
    HMODULE First() { return m_enumerator ? m_enumerator->First() : nullptr; }
    HMODULE Next() { return m_enumerator ? m_enumerator->Next() : nullptr; }
    bool GetModuleInfo(HMODULE module, SkinModuleInfo* info) {
        return m_enumerator && m_enumerator->GetModuleInfo(module, info);
    }

private:
    std::unique_ptr<ModuleEnumerator> m_enumerator;
};
