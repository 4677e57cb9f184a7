/*
 * Answers questions about the system through functions found at run time, with a fallback when one
 * is missing. The version record decides which GetMonitorInfo export MonitorApi binds, and its
 * rectangle methods fall back to the primary screen when a lookup fails. For modules, a one-time
 * probe picks PSAPI or Toolhelp and ProcessModuleList builds the matching enumerator. First has to
 * be called before Next, because it takes the list that Next walks.
 */
#include "skin/SkinSystem.h"

#include <tlhelp32.h>

#include <algorithm>
#include <cstring>

namespace {

// Not owned: Current dereferences it on each call, so an injected record must stay alive until
// another, or null, replaces it.
const OsVersion* g_injectedVersion = nullptr;

OsVersion ReadSystemVersion() {
    OSVERSIONINFOW info{};
    // GetVersionExW fails unless the size is set first. On failure the record stays all zero and
    // its platform tests answer false.
    info.dwOSVersionInfoSize = sizeof(info);
    OsVersion version;
    if (::GetVersionExW(&info)) {
        version.platform = info.dwPlatformId;
        version.major = info.dwMajorVersion;
        version.minor = info.dwMinorVersion;
    }
    return version;
}

struct ModuleEnumerationSupport {
    HMODULE psapi = nullptr;  // loaded once, never freed
    bool available = false;

    ModuleEnumerationSupport() {
        psapi = ::LoadLibraryA("PSAPI.DLL");
        if (psapi) {
            available = true;
            return;
        }
        // KERNEL32 is already loaded in the process, so its handle is taken without adding a
        // reference.
        HMODULE kernel = ::GetModuleHandleA("KERNEL32.DLL");
        available = kernel && ::GetProcAddress(kernel, "CreateToolhelp32Snapshot");
    }
    static ModuleEnumerationSupport& Get() {
        static ModuleEnumerationSupport support;
        return support;
    }
};

template <class Fn>
Fn ProcOf(HMODULE module, const char* name) {
    // A null module and a missing export both come out as a null pointer, which the enumerators
    // test before calling.
    return module ? reinterpret_cast<Fn>(reinterpret_cast<void*>(::GetProcAddress(module, name))) : nullptr;
}

}  // namespace

const OsVersion& OsVersion::Current() {
    // The system is read once even while a record is injected, so going back to it needs no second
    // read.
    static const OsVersion system = ReadSystemVersion();
    return g_injectedVersion ? *g_injectedVersion : system;
}

void OsVersion::Inject(const OsVersion* version) { g_injectedVersion = version; }

DWORD ReadCommonControlsVersion(const wchar_t* libraryName) {
    const DWORD version = GetDllVersion(libraryName);
    // Zero means the version could not be read, and 4.0 takes its place: (4 << 16) | 0. A library
    // of major 5 and minor 82 would give 0x50052.
    return version ? version : 0x40000;
}

DWORD GetComCtl32Version() {
    static const DWORD version = ReadCommonControlsVersion(L"COMCTL32.DLL");
    return version;
}

MonitorApi::MonitorApi(const OsVersion& version) {
    if (!m_user32.Load("User32.dll")) return;
    const bool found = m_user32.GetProc("MonitorFromWindow", fromWindow) &&
                       m_user32.GetProc("MonitorFromRect", fromRect) &&
                       m_user32.GetProc("MonitorFromPoint", fromPoint) &&
                       m_user32.GetProc(version.IsNT4OrLater() ? "GetMonitorInfoW" : "GetMonitorInfoA", getInfo);
    // The && chain stops at the first missing function and leaves the earlier pointers set;
    // clearing all four keeps them either all usable or all null.
    if (!found) {
        fromWindow = nullptr;
        fromRect = nullptr;
        fromPoint = nullptr;
        getInfo = nullptr;
    }
}

MonitorApi& MonitorApi::Get() {
    // Bound to the version that is current on the first call; a later Inject does not rebind it.
    static MonitorApi api(OsVersion::Current());
    return api;
}

bool MonitorApi::GetMonitorInfo(HMONITOR monitor, MONITORINFO* info) const {
    if (!monitor || !getInfo || !info) return false;
    // Set here so that callers need not. The plain MONITORINFO holds no device name, so the ANSI
    // and wide exports fill it alike.
    info->cbSize = sizeof(MONITORINFO);
    return getInfo(monitor, info) != FALSE;
}

RECT MonitorApi::WorkArea(HMONITOR monitor) const {
    MONITORINFO info{};
    if (GetMonitorInfo(monitor, &info)) return info.rcWork;
    RECT area{};
    ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
    return area;
}

RECT MonitorApi::MonitorRect(HMONITOR monitor) const {
    MONITORINFO info{};
    if (GetMonitorInfo(monitor, &info)) return info.rcMonitor;
    return RECT{0, 0, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN)};
}

RECT MonitorApi::MonitorRectAt(POINT point) const {
    // MONITOR_DEFAULTTONULL gives null for a point on no monitor, and MonitorRect then answers
    // with the primary screen.
    return MonitorRect(fromPoint ? fromPoint(point, MONITOR_DEFAULTTONULL) : nullptr);
}

RECT MonitorApi::WorkAreaOf(HWND window) const {
    return WorkArea(fromWindow ? fromWindow(window, MONITOR_DEFAULTTONULL) : nullptr);
}

PsapiModuleEnumerator::PsapiModuleEnumerator(DWORD processId, HMODULE psapi)
    : ModuleEnumerator(processId),
      m_enum(ProcOf<EnumFn>(psapi, "EnumProcessModules")),
      m_info(ProcOf<InfoFn>(psapi, "GetModuleInformation")) {}

HMODULE PsapiModuleEnumerator::First() {
    m_modules.clear();
    m_index = 0;
    if (!m_enum) return nullptr;
    HANDLE process = ::OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, m_processId);
    if (!process) return nullptr;
    HMODULE probe = nullptr;
    DWORD needed = 0;
    // The first call has room for one handle and serves to learn the size in bytes. The second
    // gets 16 spare slots for modules loaded in between: 320 bytes of 8-byte handles make 40 + 16
    // = 56 slots.
    if (m_enum(process, &probe, sizeof(probe), &needed) && needed) {
        std::vector<HMODULE> modules(needed / sizeof(HMODULE) + 16, nullptr);
        DWORD written = 0;
        const DWORD capacity = static_cast<DWORD>(modules.size() * sizeof(HMODULE));
        if (m_enum(process, modules.data(), capacity, &written)) {
            // Never more entries than the second call wrote.
            modules.resize(std::min<std::size_t>(written, capacity) / sizeof(HMODULE));
            m_modules = std::move(modules);
        }
    }
    ::CloseHandle(process);
    return m_modules.empty() ? nullptr : m_modules[0];
}

HMODULE PsapiModuleEnumerator::Next() {
    // The index stops at the size of the list, so calls past the end keep answering null, as does
    // a call before First.
    if (m_modules.empty() || m_index >= m_modules.size()) return nullptr;
    ++m_index;
    return m_index < m_modules.size() ? m_modules[m_index] : nullptr;
}

bool PsapiModuleEnumerator::GetModuleInfo(HMODULE module, SkinModuleInfo* info) {
    if (!m_info || !info) return false;
    HANDLE process = ::OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, m_processId);
    if (!process) return false;
    struct {
        void* base;
        DWORD size;
        void* entry;
    } record{};  // the layout of MODULEINFO
    // On 64-bit the DWORD is padded to 8 bytes, giving 24 in all; on 32-bit the three fields take
    // 12.
    static_assert(sizeof(record) == sizeof(void*) * 3, "MODULEINFO: base, size and entry point");
    const bool ok = m_info(process, module, &record, sizeof(record)) != FALSE;
    ::CloseHandle(process);
    if (ok) *info = SkinModuleInfo{record.base, record.size, record.entry};
    return ok;
}

ToolhelpModuleEnumerator::ToolhelpModuleEnumerator(DWORD processId) : ModuleEnumerator(processId) {
    HMODULE kernel = ::GetModuleHandleA("KERNEL32");
    m_snapshot = ProcOf<SnapshotFn>(kernel, "CreateToolhelp32Snapshot");
    m_first = ProcOf<WalkFn>(kernel, "Module32FirstW");
    m_next = ProcOf<WalkFn>(kernel, "Module32NextW");
    // Held as zeroed raw bytes, so the class needs no Toolhelp type in its declaration.
    m_entry.reset(new unsigned char[sizeof(MODULEENTRY32W)]());
    reinterpret_cast<MODULEENTRY32W*>(m_entry.get())->dwSize = sizeof(MODULEENTRY32W);
}

ToolhelpModuleEnumerator::~ToolhelpModuleEnumerator() {
    if (m_handle != INVALID_HANDLE_VALUE) ::CloseHandle(m_handle);
}

HMODULE ToolhelpModuleEnumerator::First() {
    if (!m_snapshot || !m_first || !m_next) return nullptr;
    // First may be called again to restart the walk; the earlier snapshot is closed or its handle
    // would leak.
    if (m_handle != INVALID_HANDLE_VALUE) ::CloseHandle(m_handle);
    m_handle = m_snapshot(TH32CS_SNAPMODULE, m_processId);
    if (m_handle == INVALID_HANDLE_VALUE) return nullptr;
    auto* entry = reinterpret_cast<MODULEENTRY32W*>(m_entry.get());
    entry->dwSize = sizeof(MODULEENTRY32W);
    return m_first(m_handle, entry) ? entry->hModule : nullptr;
}

HMODULE ToolhelpModuleEnumerator::Next() {
    if (m_handle == INVALID_HANDLE_VALUE || !m_next) return nullptr;
    auto* entry = reinterpret_cast<MODULEENTRY32W*>(m_entry.get());
    return m_next(m_handle, entry) ? entry->hModule : nullptr;
}

bool ToolhelpModuleEnumerator::GetModuleInfo(HMODULE module, SkinModuleInfo* info) {
    if (!m_snapshot || !m_first || !m_next || !info) return false;
    // A snapshot of its own leaves the position of a First and Next walk in progress untouched.
    // Toolhelp reports no entry point, so that field is set to null.
    HANDLE snapshot = m_snapshot(TH32CS_SNAPMODULE, m_processId);
    if (snapshot == INVALID_HANDLE_VALUE) return false;
    MODULEENTRY32W entry{};
    entry.dwSize = sizeof(entry);
    bool found = false;
    for (BOOL more = m_first(snapshot, &entry); more; more = m_next(snapshot, &entry)) {
        if (entry.hModule == module) {
            *info = SkinModuleInfo{entry.modBaseAddr, entry.modBaseSize, nullptr};
            found = true;
            break;
        }
    }
    ::CloseHandle(snapshot);
    return found;
}

bool IsModuleEnumerationAvailable() { return ModuleEnumerationSupport::Get().available; }

ProcessModuleList::ProcessModuleList(DWORD processId) {
    ModuleEnumerationSupport& support = ModuleEnumerationSupport::Get();
    // PSAPI is tested first because available is also true when it loaded; the second branch
    // therefore means Toolhelp alone.
    if (support.psapi)
        m_enumerator = std::make_unique<PsapiModuleEnumerator>(processId, support.psapi);
    else if (support.available)
        m_enumerator = std::make_unique<ToolhelpModuleEnumerator>(processId);
}
