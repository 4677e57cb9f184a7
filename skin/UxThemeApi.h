#pragma once
// Access to the system's visual-styles library ("UXTHEME.DLL"), loaded by
// name: each entry point is looked up on first use, and a missing library or
// entry point answers E_FAIL or false. The calls are plain calls: a fault
// inside the library is not caught (MinGW has no structured exception
// handling, and unwinding out of the library would leave its locks held).
#include "framework/KWin32.h"

#include <uxtheme.h>

class UxThemeFunctions {
public:
    using LoadFn = HMODULE (*)(const wchar_t* name);
    using ProcFn = FARPROC (*)(HMODULE module, const char* name);
    using CurrentModuleFn = HMODULE (*)();

    // The process's table (LoadLibraryW at its creation, never freed).
    static UxThemeFunctions& Get();
    // A table over other means of finding the library (tests).
    UxThemeFunctions(LoadFn load, ProcFn proc, CurrentModuleFn current);

    // Takes the library the process has loaded now when it differs from the
    // table's, and forgets every entry point found so far.
    void Revalidate();
    FARPROC Find(int slot, const char* name);
    HMODULE Module() const { return m_module; }

    enum Slot { kOpen, kClose, kColor, kCurrentName, kIsActive, kIsAppThemed, kSlots };

private:
    ProcFn m_proc;
    CurrentModuleFn m_current;
    HMODULE m_module;
    FARPROC m_slots[kSlots] = {};
    bool m_looked[kSlots] = {};
};

class UxThemeHandle {
public:
    explicit UxThemeHandle(UxThemeFunctions& functions = UxThemeFunctions::Get()) : m_functions(functions) {}
    ~UxThemeHandle() { CloseThemeData(); }
    UxThemeHandle(const UxThemeHandle&) = delete;
    UxThemeHandle& operator=(const UxThemeHandle&) = delete;

    void OpenThemeData(HWND window, const wchar_t* classList);
    void CloseThemeData();
    HRESULT GetThemeColor(int part, int state, int property, COLORREF* colour);
    HRESULT GetCurrentThemeName(wchar_t* fileName, int fileNameChars, wchar_t* colourName, int colourNameChars,
                                wchar_t* sizeName, int sizeNameChars);
    bool IsThemeActive();
    bool IsAppThemed();
    HTHEME Handle() const { return m_theme; }

private:
    template <class Fn>
    Fn Entry(int slot, const char* name) {
        return reinterpret_cast<Fn>(reinterpret_cast<void*>(m_functions.Find(slot, name)));
    }

    UxThemeFunctions& m_functions;
    HTHEME m_theme = nullptr;
};
