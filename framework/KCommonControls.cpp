/*
 * Registers the common-control window classes through whichever entry point the loaded
 * COMCTL32.DLL exports, and keeps the rich-edit module handle in the KThreadState object, so that
 * later calls find it there.
 */
#include "framework/KCommonControls.h"

#include "framework/KThreadState.h"

#include <commctrl.h>

bool InitCommonControlClasses(DWORD classes) {
    // Asked before LoadLibraryA, because afterwards the module would be found in any case.
    const bool wasLoaded = ::GetModuleHandleA("COMCTL32.DLL") != nullptr;
    HMODULE library = ::LoadLibraryA("COMCTL32.DLL");
    if (!library) return false;
    using InitEx = BOOL(WINAPI*)(const INITCOMMONCONTROLSEX*);
    auto initEx = reinterpret_cast<InitEx>(reinterpret_cast<void*>(::GetProcAddress(library, "InitCommonControlsEx")));
    bool done;
    if (initEx) {
        INITCOMMONCONTROLSEX request{};
        request.dwSize = sizeof(request);
        request.dwICC = classes;
        done = initEx(&request) != FALSE;
        // Keeps the library bound to the program when this call loaded it.
        if (done && !wasLoaded) ::InitCommonControls();
    } else {
        done = (classes & ~static_cast<DWORD>(0x3FC0)) == 0;
        if (done) ::InitCommonControls();
    }
    ::FreeLibrary(library);
    return done;
}

bool LoadRichEditLibrary(const wchar_t* fileName) {
    KThreadState* state = KThreadState::Get();
    if (!state) return false;
    // A null fileName loads nothing, so such a call just reports whether a module is already held.
    if (!state->richEditModule && fileName) state->richEditModule = ::LoadLibraryW(fileName);
    return state->richEditModule != nullptr;
}
