#pragma once
// Helpers through which the system talks to Windows about the process itself:
// module, title, main window, single instance, modal owners, the plain
// message box, running programs, and a few version and text queries. Their
// only state is kept in the application state (KThreadState): the title, the
// main window's handle and the single-instance mapping. None shows a message
// of its own or throws; failures are results.
#include "framework/KString.h"
#include "framework/KWin32.h"

#include <cstdint>

// The module that holds this code (the program itself: the framework is
// linked statically), found once and cached.
HINSTANCE GetInstanceHandle();

// The caption of every message box. Before any SetAppTitle, GetAppTitle sets
// the title to the program's file name without its extension.
void SetAppTitle(const wchar_t* text);
const KString& GetAppTitle();

// The main window: the thread's main window object when there is one, else the
// handle stored by SetMainWindow, else the active window.
HWND GetMainWindow();
// Stores the top-level window of hwnd (climbing out of child windows) and
// writes it into the single-instance mapping when there is one.
void SetMainWindow(HWND hwnd);

// True for the first instance. A later instance brings the first one's main
// window to the front (when it has one) and gets false; so does a failure to
// make the page-file mapping "WSI_<program file name>" that marks the instance.
bool CheckSingleInstance();

// A library taken from the process (borrowed) or loaded (and then released).
class KDynamicLibrary {
public:
    KDynamicLibrary() = default;
    ~KDynamicLibrary();
    KDynamicLibrary(const KDynamicLibrary&) = delete;
    KDynamicLibrary& operator=(const KDynamicLibrary&) = delete;

    enum State : int32_t { kNothing = 0, kBorrowed = 1, kLoaded = 2 };

    // Name in the ANSI code page.
    bool Load(const char* name);
    bool GetProc(const char* name, FARPROC& out) const;
    template <class Function>
    bool GetProc(const char* name, Function*& out) const {
        FARPROC proc = nullptr;
        const bool found = GetProc(name, proc);
        out = reinterpret_cast<Function*>(reinterpret_cast<void*>(proc));
        return found;
    }
    HMODULE GetModule() const { return m_module; }
    State GetState() const { return m_state; }

private:
    void Release();

    HMODULE m_module = nullptr;
    State m_state = kNothing;
};

// (major << 16) | minor from the library's DllGetVersion; 0 when it has none.
uint32_t GetDllVersion(const wchar_t* name);

// A code of the Windows version (16 or more: the NT line), 0 when unknown.
int GetWindowsVersionCode();
// The code of one version record (platform id, major, minor, build, product type).
int WindowsVersionCodeOf(DWORD platform, DWORD major, DWORD minor, DWORD build, BYTE productType);

// The window that should own a modal window started for hwnd (the main
// window's last active popup when hwnd is null); its top-level root is
// disabled and returned in outDisabledTop when asked and when that makes sense.
HWND FindModalOwner(HWND hwnd, HWND* outDisabledTop);

struct KModalOwnerState {
    HWND owner;
    HWND disabledTop;
    int32_t ownerWasEnabled;
};
KModalOwnerState* DisableOwnerForModal(HWND* outOwner);
void RestoreOwnerAfterModal(KModalOwnerState* state, HWND dialog);

// The id of the first checked button from firstId to lastId, 0 when none.
int GetCheckedRadioButton(HWND dialog, int firstId, int lastId);

// The system's message box with the application title as caption (through
// the message-box seam). Button sets without icon get one: stop for
// abort-retry-ignore and retry-cancel, question for yes-no(-cancel),
// exclamation for OK and OK-cancel.
int AppMessageBox(const wchar_t* text, UINT type);
int AppMessageBoxId(UINT stringId, UINT type);

// Starts a program (through the launch seam); arguments not beginning with a
// blank get one in front.
bool RunProcess(const wchar_t* exe, const wchar_t* args, int showCommand, bool wait);

// Unlocks a global memory block as often as it is locked, then frees it.
void FreeGlobalMemory(HGLOBAL handle);

// Characters in the first `units` units (a surrogate pair counts once).
int CountCharacters(const wchar_t* text, int units);
