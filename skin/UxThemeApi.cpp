/*
 * Calls the visual-styles library through entry points looked up by name. One table for the
 * process caches the module and one pointer per slot, and the handles share it by reference,
 * asking it for the pointer before each call. Revalidate compares the cached module with the one
 * loaded now and empties the slots on a change, so Find depends on it after the library has been
 * swapped.
 */
#include "skin/UxThemeApi.h"

namespace {

HMODULE LoadByName(const wchar_t* name) { return ::LoadLibraryW(name); }
FARPROC ProcByName(HMODULE module, const char* name) { return module ? ::GetProcAddress(module, name) : nullptr; }
HMODULE LoadedUxTheme() { return ::GetModuleHandleA("UXTHEME.DLL"); }

}  // namespace

UxThemeFunctions& UxThemeFunctions::Get() {
    // Never deleted, so a handle destroyed while the process exits still finds its table.
    static UxThemeFunctions* table = new UxThemeFunctions(LoadByName, ProcByName, LoadedUxTheme);
    return *table;
}

UxThemeFunctions::UxThemeFunctions(LoadFn load, ProcFn proc, CurrentModuleFn current)
    : m_proc(proc), m_current(current), m_module(load(L"UXTHEME.DLL")) {}

void UxThemeFunctions::Revalidate() {
    HMODULE now = m_current();
    if (now == m_module) return;
    m_module = now;
    for (int i = 0; i < kSlots; ++i) {
        m_slots[i] = nullptr;
        m_looked[i] = false;
    }
}

FARPROC UxThemeFunctions::Find(int slot, const char* name) {
    if (slot < 0 || slot >= kSlots || !m_module) return nullptr;
    if (!m_looked[slot]) {
        m_slots[slot] = m_proc(m_module, name);
        // A failed lookup is remembered too: the null stays until Revalidate sees another module.
        m_looked[slot] = true;
    }
    return m_slots[slot];
}

void UxThemeHandle::OpenThemeData(HWND window, const wchar_t* classList) {
    // The old theme is closed before the table is refreshed; afterwards the slots may point into
    // another module.
    CloseThemeData();
    m_functions.Revalidate();
    using Fn = HTHEME(WINAPI*)(HWND, LPCWSTR);
    if (auto open = Entry<Fn>(UxThemeFunctions::kOpen, "OpenThemeData")) m_theme = open(window, classList);
}

void UxThemeHandle::CloseThemeData() {
    if (!m_theme) return;
    using Fn = HRESULT(WINAPI*)(HTHEME);
    if (auto close = Entry<Fn>(UxThemeFunctions::kClose, "CloseThemeData")) close(m_theme);
    // Dropped even when no close function was found, so a second call does nothing.
    m_theme = nullptr;
}

HRESULT UxThemeHandle::GetThemeColor(int part, int state, int property, COLORREF* colour) {
    using Fn = HRESULT(WINAPI*)(HTHEME, int, int, int, COLORREF*);
    auto get = Entry<Fn>(UxThemeFunctions::kColor, "GetThemeColor");
    return (get && m_theme) ? get(m_theme, part, state, property, colour) : E_FAIL;
}

HRESULT UxThemeHandle::GetCurrentThemeName(wchar_t* fileName, int fileNameChars, wchar_t* colourName,
                                           int colourNameChars, wchar_t* sizeName, int sizeNameChars) {
    m_functions.Revalidate();
    using Fn = HRESULT(WINAPI*)(LPWSTR, int, LPWSTR, int, LPWSTR, int);
    auto get = Entry<Fn>(UxThemeFunctions::kCurrentName, "GetCurrentThemeName");
    return get ? get(fileName, fileNameChars, colourName, colourNameChars, sizeName, sizeNameChars) : E_FAIL;
}

bool UxThemeHandle::IsThemeActive() {
    // With a theme open the table stays as it is.
    if (!m_theme) m_functions.Revalidate();
    using Fn = BOOL(WINAPI*)();
    auto active = Entry<Fn>(UxThemeFunctions::kIsActive, "IsThemeActive");
    return active && active();
}

bool UxThemeHandle::IsAppThemed() {
    if (!m_theme) return false;
    using Fn = BOOL(WINAPI*)();
    auto themed = Entry<Fn>(UxThemeFunctions::kIsAppThemed, "IsAppThemed");
    return themed && themed();
}
