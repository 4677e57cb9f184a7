/*
 * Keeps the process's title, main window handle and single-instance mapping in the thread state,
 * and builds the window and process helpers on them. SetMainWindow and CheckSingleInstance may
 * come in either order, since each writes the known window handle into the mapping. Modal helpers
 * find an owner through the main window and disable windows that must be enabled again afterwards.
 * The rest covers libraries, version codes, program starts and small memory and text tasks.
 */
#include "framework/KSystem.h"

#include "framework/KLaunchSeam.h"
#include "framework/KPathHelpers.h"
#include "framework/KMessageSeam.h"
#include "framework/KThreadState.h"

#include <shlwapi.h>

#include <cwchar>

namespace {
// Only its address matters: it lies inside the module that contains this code.
const int g_moduleAnchor = 0;

const wchar_t kInstancePrefix[] = L"WSI_";

// The 4 bytes of the mapping hold a window handle as one aligned 32-bit value
// (window handles are 32-bit values in 64-bit Windows too).
uint32_t* MapInstanceWord(HANDLE mapping) {
    // Null on failure. Whoever gets a pointer has to unmap it.
    return static_cast<uint32_t*>(::MapViewOfFile(mapping, FILE_MAP_READ | FILE_MAP_WRITE, 0, 0, sizeof(uint32_t)));
}

bool IsChild(HWND hwnd) { return (::GetWindowLongPtrW(hwnd, GWL_STYLE) & WS_CHILD) != 0; }

// Returns the first window that is not a child, or a child that has no parent. Null passes
// through.
HWND ClimbOutOfChildren(HWND hwnd) {
    while (hwnd && IsChild(hwnd)) {
        HWND parent = ::GetParent(hwnd);
        if (!parent) break;
        hwnd = parent;
    }
    return hwnd;
}
}  // namespace

HINSTANCE GetInstanceHandle() {
    static HINSTANCE instance = [] {
        MEMORY_BASIC_INFORMATION info{};
        if (::VirtualQuery(&g_moduleAnchor, &info, sizeof(info)) == 0) return ::GetModuleHandleW(nullptr);
        // The allocation base of an image's memory is its load address, which is also its module
        // handle.
        return static_cast<HINSTANCE>(info.AllocationBase);
    }();
    return instance;
}

void SetAppTitle(const wchar_t* text) {
    if (KThreadState* state = KThreadState::Get()) state->SetTitle(text);
}

const KString& GetAppTitle() {
    static const KString none;
    KThreadState* state = KThreadState::Get();
    if (!state) return none;
    if (state->appTitle.IsEmpty()) {
        KString name = GetExeName(false);
        // Cuts at the last dot only: "tool.v2.exe" gives "tool.v2". A name without a dot is used
        // whole.
        const wchar_t* dot = std::wcsrchr(name.GetString(), L'.');
        state->SetTitle(dot ? KString(name.GetString(), static_cast<int>(dot - name.GetString())) : name);
    }
    return state->appTitle;
}

HWND GetMainWindow() {
    if (KWndThreadState* wnd = GetWndThreadStateNoCreate()) {
        // The object's window is asked for first; if it has none at the moment, the stored handle
        // below is tried.
        if (wnd->mainWindow && GetWindowHandleResolver())
            if (HWND hwnd = GetWindowHandleResolver()(wnd->mainWindow)) return hwnd;
    }
    if (KThreadState* state = KThreadState::Get())
        if (state->mainWindowHandle) return state->mainWindowHandle;
    return ::GetActiveWindow();
}

void SetMainWindow(HWND hwnd) {
    hwnd = ClimbOutOfChildren(hwnd);
    KThreadState* state = KThreadState::Get();
    if (!state) return;
    if (state->instanceMapping) {
        // A failed mapping does not stop the handle from being stored for this process. A null
        // window writes 0, which a later instance takes as no window.
        if (uint32_t* word = MapInstanceWord(state->instanceMapping)) {
            *word = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(hwnd));
            ::UnmapViewOfFile(word);
        }
    }
    state->mainWindowHandle = hwnd;
}

// The mapping's name exists as long as some process holds a handle to it, so the handle is kept in
// the state. A second check in the same process finds the mapping kept by the first and gets
// false.
bool CheckSingleInstance() {
    KThreadState* state = KThreadState::Get();
    if (!state) return false;
    const KString name = kInstancePrefix + GetExeName(false);
    HANDLE mapping =
        ::CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, sizeof(uint32_t), name.GetString());
    // Read right after the creation call, before another system call can change the error value.
    const bool existed = ::GetLastError() == ERROR_ALREADY_EXISTS;
    if (!mapping) return false;
    // A second check in the same process replaces the handle it kept.
    if (state->instanceMapping) ::CloseHandle(state->instanceMapping);
    state->instanceMapping = mapping;
    uint32_t* word = MapInstanceWord(mapping);
    if (!word) {
        ::CloseHandle(mapping);
        state->instanceMapping = nullptr;
        return false;
    }
    // The main window may not exist yet; then 0 is written, and SetMainWindow fills in the word
    // later.
    if (!existed) {
        *word = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(state->mainWindowHandle));
        ::UnmapViewOfFile(word);
        return true;
    }
    HWND first = reinterpret_cast<HWND>(static_cast<uintptr_t>(*word));
    ::UnmapViewOfFile(word);
    // The stored window may have been destroyed since. Its last active popup is brought forward,
    // so an open dialog gets the focus rather than the window behind it.
    if (first && ::IsWindow(first)) {
        if (::IsIconic(first)) ::ShowWindow(first, SW_RESTORE);
        if (!::IsWindowVisible(first)) ::ShowWindow(first, SW_SHOW);
        ::SetForegroundWindow(::GetLastActivePopup(first));
    }
    return false;
}

// ---- KDynamicLibrary ----

KDynamicLibrary::~KDynamicLibrary() { Release(); }

void KDynamicLibrary::Release() {
    // A borrowed module was found without raising its reference count, so freeing it would take
    // away someone else's reference.
    if (m_state == kLoaded && m_module) ::FreeLibrary(m_module);
    m_module = nullptr;
    m_state = kNothing;
}

bool KDynamicLibrary::Load(const char* name) {
    // The object holds one module at most, so the earlier one goes even when the new load fails.
    Release();
    if (!name) return false;
    // A borrowed module stays valid only as long as its other users keep it loaded.
    if ((m_module = ::GetModuleHandleA(name)) != nullptr) {
        m_state = kBorrowed;
        return true;
    }
    if ((m_module = ::LoadLibraryA(name)) != nullptr) {
        m_state = kLoaded;
        return true;
    }
    return false;
}

bool KDynamicLibrary::GetProc(const char* name, FARPROC& out) const {
    out = m_module && name ? ::GetProcAddress(m_module, name) : nullptr;
    return out != nullptr;
}

uint32_t GetDllVersion(const wchar_t* name) {
    if (!name) return 0;
    char ansi[MAX_PATH * 2];
    if (WideToAnsi(ansi, sizeof(ansi), name, -1) <= 0) return 0;
    KDynamicLibrary library;
    if (!library.Load(ansi)) return 0;
    DLLGETVERSIONPROC getVersion = nullptr;
    if (!library.GetProc("DllGetVersion", getVersion)) return 0;
    DLLVERSIONINFO info{};
    // The size must be set before the call, as it tells the library which form of the structure it
    // receives.
    info.cbSize = sizeof(info);
    if (FAILED(getVersion(&info))) return 0;
    // Version 5.82 gives 0x00050052, so codes compare in version order. The library is released on
    // return if it was loaded here.
    return (info.dwMajorVersion << 16) | (info.dwMinorVersion & 0xFFFF);
}

// ---- Versions ----

int WindowsVersionCodeOf(DWORD platform, DWORD major, DWORD minor, DWORD build, BYTE productType) {
    if (platform == VER_PLATFORM_WIN32_WINDOWS) {
        if (major != 4) return 0;
        // On this platform the high word repeats the major and minor version. Build 0x040A08AE
        // becomes 2222, which with minor 10 gives code 6.
        build &= 0xFFFF;
        if (minor < 10) {
            if (minor == 0 && build == 950) return 1;
            return build <= 1080 ? 2 : 3;
        }
        if (minor == 10) {
            if (build == 1998) return 4;
            return build < 2183 ? 5 : 6;
        }
        return minor == 90 ? 7 : 15;
    }
    if (platform == VER_PLATFORM_WIN32_NT) {
        const bool workstation = productType == VER_NT_WORKSTATION;
        if (major == 3 && minor == 51) return 16;
        if (major == 4 && minor == 0) return 17;
        // Minor versions 0 to 2 give 18 to 20, whatever the product type.
        if (major == 5 && minor <= 2) return 18 + static_cast<int>(minor);
        if (major == 6 && minor == 0) return workstation ? 23 : 21;
        if (major == 6 && minor == 1) return workstation ? 24 : 22;
        // NT versions without a code of their own end here, such as 6.2 or 10.0.
        return 240;
    }
    return 0;
}

int GetWindowsVersionCode() {
    OSVERSIONINFOEXW info{};
    info.dwOSVersionInfoSize = sizeof(info);
    if (!::GetVersionExW(reinterpret_cast<OSVERSIONINFOW*>(&info))) {
        // Tries again with the shorter structure. It has no product type, so that field stays 0
        // and version 6 is then given a server code.
        info = OSVERSIONINFOEXW{};
        info.dwOSVersionInfoSize = sizeof(OSVERSIONINFOW);
        if (!::GetVersionExW(reinterpret_cast<OSVERSIONINFOW*>(&info))) return 0;
    }
    return WindowsVersionCodeOf(info.dwPlatformId, info.dwMajorVersion, info.dwMinorVersion, info.dwBuildNumber,
                                info.wProductType);
}

// ---- Modal owners ----

HWND FindModalOwner(HWND hwnd, HWND* outDisabledTop) {
    HWND window = hwnd ? hwnd : GetMainWindow();
    window = ClimbOutOfChildren(window);
    HWND root = window;
    // For a top-level popup GetParent returns the owner, so this climbs through owners as well as
    // parents.
    while (root) {
        HWND parent = ::GetParent(root);
        if (!parent) break;
        root = parent;
    }
    // The root was found before this step. If main window M has an open popup P, the result is P
    // while the root stays M, and M is the one disabled below. Without a popup both are M and
    // nothing is disabled here.
    if (!hwnd && window) window = ::GetLastActivePopup(window);
    if (outDisabledTop) {
        if (root && ::IsWindowEnabled(root) && root != window) {
            ::EnableWindow(root, FALSE);
            *outDisabledTop = root;
        } else {
            *outDisabledTop = nullptr;
        }
    }
    return window;
}

KModalOwnerState* DisableOwnerForModal(HWND* outOwner) {
    auto* state = new KModalOwnerState{nullptr, nullptr, 0};
    state->owner = FindModalOwner(nullptr, &state->disabledTop);
    if (state->owner && ::IsWindowEnabled(state->owner)) {
        ::EnableWindow(state->owner, FALSE);
        // Noted only when this call did the disabling, so a nested modal window does not enable an
        // owner that an outer one disabled.
        state->ownerWasEnabled = 1;
    }
    if (outOwner) *outOwner = state->owner;
    return state;
}

// Frees the state, so it may be called only once for each DisableOwnerForModal. Null is ignored.
void RestoreOwnerAfterModal(KModalOwnerState* state, HWND dialog) {
    if (!state) return;
    if (state->ownerWasEnabled) ::EnableWindow(state->owner, TRUE);
    // The owner is enabled before it is activated, and activated only if the dialog is still
    // active, so a window the user has switched to keeps the focus.
    if (state->owner && dialog && ::GetActiveWindow() == dialog) ::SetActiveWindow(state->owner);
    if (state->disabledTop && ::IsWindow(state->disabledTop)) ::EnableWindow(state->disabledTop, TRUE);
    delete state;
}

int GetCheckedRadioButton(HWND dialog, int firstId, int lastId) {
    for (int id = firstId; id <= lastId; ++id)
        if (::IsDlgButtonChecked(dialog, id) == BST_CHECKED) return id;
    return 0;
}

// ---- Message box and processes ----

int AppMessageBox(const wchar_t* text, UINT type) {
    HWND top = nullptr;
    HWND owner = FindModalOwner(nullptr, &top);
    // An icon chosen by the caller is kept, and button sets above MB_RETRYCANCEL are left alone.
    // MB_YESNO without an icon gains MB_ICONQUESTION.
    if ((type & MB_ICONMASK) == 0 && (type & MB_TYPEMASK) <= MB_RETRYCANCEL) {
        switch (type & MB_TYPEMASK) {
        case MB_ABORTRETRYIGNORE:
        case MB_RETRYCANCEL:
            type |= MB_ICONSTOP;
            break;
        case MB_YESNOCANCEL:
        case MB_YESNO:
            type |= MB_ICONQUESTION;
            break;
        default:
            type |= MB_ICONEXCLAMATION;
            break;
        }
    }
    const int pressed = ShowMessageBox(KMessageBoxRequest{owner, text, GetAppTitle().GetString(), type});
    // Undoes the disabling by FindModalOwner; the window may have been destroyed while the box was
    // open.
    if (top && ::IsWindow(top)) ::EnableWindow(top, TRUE);
    return pressed;
}

int AppMessageBoxId(UINT stringId, UINT type) {
    KString text;
    text.LoadString(stringId);
    return AppMessageBox(text, type);
}

bool RunProcess(const wchar_t* exe, const wchar_t* args, int showCommand, bool wait) {
    KString commandLine;
    if (args) {
        // "/x" becomes " /x", while " /x" and an empty string stay as they are. Null arguments are
        // handed on as null, not as an empty string.
        if (args[0] != L' ' && args[0] != 0) commandLine = L' ';
        commandLine += args;
    }
    return StartProcess(KProcessRequest{exe, args ? commandLine.GetString() : nullptr, showCommand, wait});
}

void FreeGlobalMemory(HGLOBAL handle) {
    if (!handle) return;
    // The count is read once and counted down, so the loop ends even if an unlock fails.
    for (UINT locks = ::GlobalFlags(handle) & GMEM_LOCKCOUNT; locks > 0; --locks) ::GlobalUnlock(handle);
    ::GlobalFree(handle);
}

int CountCharacters(const wchar_t* text, int units) {
    if (!text) return 0;
    int count = 0;
    for (int i = 0; i < units && text[i]; ++i) {
        ++count;
        // A high surrogate takes the next unit with it: "a" plus one pair is 3 units and counts 2.
        // With a limit of 2 the pair is cut and the result is still 2.
        if (text[i] >= 0xD800 && text[i] <= 0xDBFF) {
            if (i + 1 >= units) break;  // a pair cut by the limit counts once and ends the walk
            ++i;
        }
    }
    return count;
}
