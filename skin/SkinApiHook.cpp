/*
 * Redirects chosen Windows API calls of the process to skin replacements by overwriting
 * import-table slots in its loaded modules. Installing gives each function an indexed entry with
 * its system address and its replacement, and patches the modules already present; the hooked
 * library loaders then patch modules that arrive later. A replacement that needs the real function
 * reaches it through its index, since a direct call could land in the hook again. Theme functions
 * are not patched: callers get them by name through a made-up UxTheme handle. Uninstalling
 * restores the slots before dropping any entry, because hooks still running look up their system
 * functions there.
 */
#include "skin/SkinApiHook.h"

#include "framework/KSubclass.h"
#include "skin/SkinDraw.h"
#include "skin/SkinFrame.h"
#include "skin/SkinImportTable.h"
#include "skin/SkinManager.h"
#include "skin/SkinMetrics.h"
#include "skin/SkinSchemaNames.h"
#include "skin/SkinSystem.h"
#include "skin/SkinThemeClass.h"
#include "skin/SkinWindow.h"

#include <uxtheme.h>

#include <chrono>
#include <cstddef>
#include <cstring>
#include <cwchar>

namespace {

template <class F>
void* Address(F function) {
    return reinterpret_cast<void*>(function);
}

// The address in imported may come from a slot that has itself been rewritten, which would lead
// straight back into the hook, so the lookup goes by index. The type of imported also gives the
// result its signature and calling convention.
template <class F>
F Saved(int index, F imported) {
    return SkinSystemFn(index, imported);
}

// Folds "no manager" and "theme not active" into one null, so a hook needs a single test before it
// falls back to the system.
SkinManager* ActiveManager() {
    SkinManager* manager = GetSkinManager();
    return manager && manager->IsThemeActive() ? manager : nullptr;
}

// Unlike ActiveManager this does not ask whether the theme is active; it tests the feature bits
// alone.
bool FeatureOn(int feature) {
    SkinManager* manager = GetSkinManager();
    return manager && (manager->Features() & feature) != 0;
}

// The returned pointer belongs to the object held in holder, so the caller declares holder first
// and keeps it in scope for as long as it uses the pointer.
SkinWindow* SkinWindowOf(HWND hwnd, SkinRef<SkinObject>& holder) {
    SkinManager* manager = ActiveManager();
    if (!manager || !hwnd) return nullptr;
    holder = manager->FindSkinObject(hwnd);
    return holder ? holder->AsSkinWindow() : nullptr;
}

std::string FileNameOf(HMODULE module) {
    char path[MAX_PATH] = {};
    if (!::GetModuleFileNameA(module, path, MAX_PATH)) return {};
    const char* slash = std::strrchr(path, '\\');
    return slash ? slash + 1 : path;
}

// Case is ignored because import tables, file names on disk and the entries spell the same library
// differently, as in "USER32.dll" and "USER32.DLL".
bool SameAscii(const std::string& a, const char* b) { return ::lstrcmpiA(a.c_str(), b) == 0; }

// ---- Library loading ----

HMODULE AfterLoad(HMODULE module, DWORD flags) {
    // The new module is patched before the caller receives its handle, so code that the caller
    // then runs in it already goes through the replacements. A failed load passes through as null.
    if (module) GetSkinApiHook().HookModule(module, flags);
    return module;
}

HMODULE WINAPI HookLoadLibraryA(LPCSTR name) { return AfterLoad(Saved(kHookLoadLibraryA, &::LoadLibraryA)(name), 0); }
HMODULE WINAPI HookLoadLibraryW(LPCWSTR name) { return AfterLoad(Saved(kHookLoadLibraryW, &::LoadLibraryW)(name), 0); }
HMODULE WINAPI HookLoadLibraryExA(LPCSTR name, HANDLE file, DWORD flags) {
    return AfterLoad(Saved(kHookLoadLibraryExA, &::LoadLibraryExA)(name, file, flags), flags);
}
HMODULE WINAPI HookLoadLibraryExW(LPCWSTR name, HANDLE file, DWORD flags) {
    return AfterLoad(Saved(kHookLoadLibraryExW, &::LoadLibraryExW)(name, file, flags), flags);
}
// Shares its fallback with HookLoadLibraryExW but has an index of its own, because modules that
// import the function from the API-set library list it under another library name, and an entry
// covers one library.
HMODULE WINAPI HookLoadLibraryExWApiSet(LPCWSTR name, HANDLE file, DWORD flags) {
    return AfterLoad(Saved(kHookLoadLibraryExWApiSet, &::LoadLibraryExW)(name, file, flags), flags);
}

FARPROC WINAPI HookGetProcAddress(HMODULE module, LPCSTR name) {
    const auto system = Saved(kHookGetProcAddress, &::GetProcAddress);
    if (reinterpret_cast<std::uintptr_t>(name) <= 0xFFFF) return system(module, name);  // by ordinal
    SkinApiHook& hook = GetSkinApiHook();
    // The made-up handle belongs to no loaded module, so it has no file name to look up and the
    // library name is given directly.
    if (reinterpret_cast<std::uintptr_t>(module) == SkinApiHook::kFakeUxThemeHandle) {
        if (void* replacement = hook.FindReplacement("UXTHEME.DLL", name))
            return reinterpret_cast<FARPROC>(replacement);
        return system(module, name);
    }
    const std::string file = FileNameOf(module);
    // A real UxTheme handle gets the system's own theme functions; the replacements are served
    // through the made-up handle only. For other libraries, a function looked up at run time gets
    // the same replacement as an imported one.
    if (!file.empty() && !SameAscii(file, "UxTheme.dll"))
        if (void* replacement = hook.FindReplacement(file.c_str(), name)) return reinterpret_cast<FARPROC>(replacement);
    return system(module, name);
}

HMODULE WINAPI HookGetModuleHandleA(LPCSTR name) {
    // The comparison needs the full name with its extension. The handle returned is only a marker
    // that HookGetProcAddress recognises.
    if (name && ::lstrcmpiA(name, "UxTheme.dll") == 0 && FeatureOn(SkinManager::kColours))
        return reinterpret_cast<HMODULE>(SkinApiHook::kFakeUxThemeHandle);
    return Saved(kHookGetModuleHandleA, &::GetModuleHandleA)(name);
}

// ---- Class registration ----

LRESULT WINAPI HookDefWindowProcA(HWND, UINT, WPARAM, LPARAM);
LRESULT WINAPI HookDefWindowProcW(HWND, UINT, WPARAM, LPARAM);
LRESULT WINAPI HookDefFrameProcA(HWND, HWND, UINT, WPARAM, LPARAM);
LRESULT WINAPI HookDefFrameProcW(HWND, HWND, UINT, WPARAM, LPARAM);
LRESULT WINAPI HookDefMDIChildProcA(HWND, UINT, WPARAM, LPARAM);
LRESULT WINAPI HookDefMDIChildProcW(HWND, UINT, WPARAM, LPARAM);
LRESULT WINAPI HookDefDlgProcA(HWND, UINT, WPARAM, LPARAM);
LRESULT WINAPI HookDefDlgProcW(HWND, UINT, WPARAM, LPARAM);

// The system procedure a class gets in place of an engine replacement.
WNDPROC SystemProcFor(WNDPROC proc, bool unicode) {
    // Ties a replacement procedure to the index of its system function. The A or W set is picked
    // by the kind of registration, so a class keeps its character set.
    struct Pair {
        void* replacement;
        int index;
    };
    const Pair pairs[] = {
        {Address(unicode ? &HookDefWindowProcW : &HookDefWindowProcA),
         unicode ? kHookDefWindowProcW : kHookDefWindowProcA},
        {Address(unicode ? &HookDefMDIChildProcW : &HookDefMDIChildProcA),
         unicode ? kHookDefMDIChildProcW : kHookDefMDIChildProcA},
        {Address(unicode ? &HookDefDlgProcW : &HookDefDlgProcA), unicode ? kHookDefDlgProcW : kHookDefDlgProcA},
    };
    // A program whose import slot is rewritten passes the replacement's address when it names,
    // say, DefWindowProcW as its class procedure. The class would keep that address for its whole
    // life, so the system's is stored instead. With no saved system function the procedure stays
    // as given.
    for (const Pair& p : pairs)
        if (Address(proc) == p.replacement)
            if (void* system = GetSkinApiHook().GetSystemFunction(p.index)) return reinterpret_cast<WNDPROC>(system);
    return proc;  // DefFrameProc has another signature: never a class procedure
}

ATOM WINAPI HookRegisterClassA(const WNDCLASSA* wc) {
    const auto system = Saved(kHookRegisterClassA, &::RegisterClassA);
    if (!wc) return system(wc);
    // The caller's record is const and stays as it was; only the copy gets the exchanged
    // procedure.
    WNDCLASSA copy = *wc;  // the whole record, whatever the pointer size
    copy.lpfnWndProc = SystemProcFor(wc->lpfnWndProc, false);
    return system(&copy);
}

ATOM WINAPI HookRegisterClassW(const WNDCLASSW* wc) {
    const auto system = Saved(kHookRegisterClassW, &::RegisterClassW);
    if (!wc) return system(wc);
    WNDCLASSW copy = *wc;
    copy.lpfnWndProc = SystemProcFor(wc->lpfnWndProc, true);
    return system(&copy);
}

// ---- Drawing ----

BOOL WINAPI HookDrawEdge(HDC dc, RECT* rect, UINT edge, UINT flags) {
    // With an active theme the skin's result is final, even a failure. HookDrawFrameControl
    // differs: there a false from the skin leads on to the system's drawing.
    if (ActiveManager()) return SkinDrawEdge(dc, rect, edge, flags) ? TRUE : FALSE;
    return Saved(kHookDrawEdge, &::DrawEdge)(dc, rect, edge, flags);
}

BOOL WINAPI HookDrawFrameControl(HDC dc, RECT* rect, UINT type, UINT state) {
    if (ActiveManager() && SkinDrawFrameControl(dc, rect, type, state)) return TRUE;
    return Saved(kHookDrawFrameControl, &::DrawFrameControl)(dc, rect, type, state);
}

// ---- Scroll bars ----

void RedrawBars(SkinWindow* skin, int bar) {
    if (bar == SB_HORZ || bar == SB_BOTH) skin->RedrawScrollBar(SB_HORZ);
    if (bar == SB_VERT || bar == SB_BOTH) skin->RedrawScrollBar(SB_VERT);
}

int WINAPI HookSetScrollInfo(HWND hwnd, int bar, LPCSCROLLINFO info, BOOL redraw) {
    const auto system = Saved(kHookSetScrollInfo, &::SetScrollInfo);
    SkinRef<SkinObject> holder;
    SkinWindow* skin = SkinWindowOf(hwnd, holder);
    // For SB_CTL the handle is the scroll bar control itself, not a window with bars in its frame,
    // so the call goes through unchanged, as it does when no redraw was asked for.
    if (!skin || bar == SB_CTL || !redraw) return system(hwnd, bar, info, redraw);
    // The system stores the new values but is told not to paint; otherwise its own bar would
    // appear before the skin draws over it.
    const int result = system(hwnd, bar, info, FALSE);
    RedrawBars(skin, bar);
    return result;
}

int WINAPI HookSetScrollPos(HWND hwnd, int bar, int pos, BOOL redraw) {
    const auto system = Saved(kHookSetScrollPos, &::SetScrollPos);
    SkinRef<SkinObject> holder;
    SkinWindow* skin = SkinWindowOf(hwnd, holder);
    if (!skin) return system(hwnd, bar, pos, redraw);
    const int previous = system(hwnd, bar, pos, FALSE);
    if (redraw) {
        // A scroll bar control has no frame bar to redraw, so it is invalidated and paints itself
        // at its next WM_PAINT. The background is not erased, which avoids a flash.
        if (bar == SB_CTL)
            ::InvalidateRect(hwnd, nullptr, FALSE);
        else
            RedrawBars(skin, bar);
    }
    return previous;
}

BOOL WINAPI HookGetScrollInfo(HWND hwnd, int bar, LPSCROLLINFO info) {
    const BOOL result = Saved(kHookGetScrollInfo, &::GetScrollInfo)(hwnd, bar, info);
    // Only a caller that asked for the track position needs a correction. nTrackPos is the last
    // member, so a record shorter than the full SCROLLINFO may not hold it and is left alone.
    if (!result || !info || info->cbSize < sizeof(SCROLLINFO) || !(info->fMask & SIF_TRACKPOS)) return result;
    SkinRef<SkinObject> holder;
    if (SkinWindow* skin = SkinWindowOf(hwnd, holder)) {
        const ScrollTrackState* t = skin->Tracking();
        // While the skin drags the thumb of this same bar, its own computed position replaces the
        // system's figure. A drag on the other bar of the window changes nothing here.
        if (t && t->thumbDrag && t->kind == bar) info->nTrackPos = t->computedPos;
    }
    return result;
}

BOOL WINAPI HookEnableScrollBar(HWND hwnd, UINT bar, UINT arrows) {
    const BOOL result = Saved(kHookEnableScrollBar, &::EnableScrollBar)(hwnd, bar, arrows);
    SkinRef<SkinObject> holder;
    // The bars are redrawn whatever the system returned, since it may have painted its own version
    // during the call.
    if (SkinWindow* skin = SkinWindowOf(hwnd, holder)) RedrawBars(skin, static_cast<int>(bar));
    return result;
}

BOOL WINAPI HookDrawMenuBar(HWND hwnd) {
    SkinRef<SkinObject> holder;
    SkinWindow* skin = SkinWindowOf(hwnd, holder);
    // With skinned frames the system call is left out entirely and success is reported; refreshing
    // the caption buttons takes its place.
    if (skin && FeatureOn(SkinManager::kFrames)) {
        skin->RefreshCaptionButtons();
        return TRUE;
    }
    return Saved(kHookDrawMenuBar, &::DrawMenuBar)(hwnd);
}

// ---- The theme functions reached through the fake UxTheme handle ----

SkinThemeClass* ThemeClassOf(HTHEME theme) {
    SkinManager* manager = GetSkinManager();
    return manager ? manager->IsThemeClass(theme) : nullptr;
}

HTHEME WINAPI HookOpenThemeData(HWND hwnd, LPCWSTR classList) {
    SkinManager* manager = ActiveManager();
    if (!manager || !classList) return nullptr;
    // A null window is allowed: the class is then looked up by the class list alone, with no skin
    // object.
    SkinRef<SkinObject> object = hwnd ? manager->FindSkinObject(hwnd) : SkinRef<SkinObject>();
    // The handle is simply the class pointer in another type, which is what ThemeClassOf relies on
    // later.
    return reinterpret_cast<HTHEME>(manager->FindThemeClass(object.Get(), classList));
}

HRESULT WINAPI HookDrawThemeBackground(HTHEME theme, HDC dc, int part, int state, const RECT* rect, const RECT* clip) {
    SkinThemeClass* c = ThemeClassOf(theme);
    if (!c || !rect) return E_FAIL;
    HRGN saved = nullptr;
    bool clipped = false;
    // A clip equal to the target rectangle would cut nothing off, so the region work is skipped.
    if (clip && !::EqualRect(clip, rect)) {
        saved = ::CreateRectRgn(0, 0, 0, 0);
        // GetClipRgn returns 1 only when the DC has a clip region. Otherwise saved becomes null,
        // and selecting null afterwards removes the temporary clip, which is the state the DC
        // started in.
        if (::GetClipRgn(dc, saved) != 1) {
            ::DeleteObject(saved);
            saved = nullptr;
        }
        ::IntersectClipRect(dc, clip->left, clip->top, clip->right, clip->bottom);
        // A separate flag is needed because a null saved has two meanings: no clipping was done,
        // or the DC had no region before it.
        clipped = true;
    }
    const bool drawn = c->DrawBackground(dc, part, state, *rect);
    if (clipped) {
        ::SelectClipRgn(dc, saved);
        // SelectClipRgn works with a copy of the region, so this one is still ours to delete.
        if (saved) ::DeleteObject(saved);
    }
    return drawn ? S_OK : E_FAIL;
}

// The handle is a pointer obtained from the manager, not something made for this caller, so
// closing it releases nothing.
HRESULT WINAPI HookCloseThemeData(HTHEME) { return S_OK; }

HRESULT WINAPI HookGetThemeColor(HTHEME theme, int part, int state, int property, COLORREF* colour) {
    SkinThemeClass* c = ThemeClassOf(theme);
    if (!c) return E_FAIL;
    // All bits set serves as "not defined": a COLORREF made from red, green and blue has a zero
    // top byte, so it cannot equal 0xFFFFFFFF.
    const COLORREF value = c->GetColor(part, state, property, static_cast<COLORREF>(-1));
    if (value == static_cast<COLORREF>(-1)) return E_FAIL;
    // A null output pointer is accepted, which lets a caller ask merely whether the property
    // exists.
    if (colour) *colour = value;
    return S_OK;
}

HRESULT WINAPI HookGetThemeInt(HTHEME theme, int part, int state, int property, int* value) {
    SkinThemeClass* c = ThemeClassOf(theme);
    if (!c) return E_FAIL;
    const SkinValue* v = c->GetCachedValue(SkinValueKind::Int, part, state, property);
    if (!v) return E_FAIL;
    if (value) *value = v->number;
    return S_OK;
}

// Whoever reaches this came through the made-up handle, so the answer is yes whatever the system's
// own theme setting is.
BOOL WINAPI HookIsAppThemed() { return TRUE; }
BOOL WINAPI HookIsThemeActive() { return TRUE; }

HRESULT WINAPI HookGetCurrentThemeName(LPWSTR file, int fileChars, LPWSTR colour, int colourChars, LPWSTR size,
                                       int sizeChars) {
    return SkinGetCurrentThemeName(file, fileChars, colour, colourChars, size, sizeChars);
}

BOOL WINAPI HookGetThemeSysBool(HTHEME, int id) { return SkinGetThemeSysBool(id); }
COLORREF WINAPI HookGetThemeSysColor(HTHEME, int id) { return SkinGetThemeSysColor(id); }

HRESULT WINAPI HookGetThemePartSize(HTHEME theme, HDC, int part, int state, LPCRECT rect, THEMESIZE type, SIZE* size) {
    SkinThemeClass* c = ThemeClassOf(theme);
    if (!c || !size) return E_FAIL;
    // THEMESIZE starts at 0 with TS_MIN, while GetPartSize is given numbers from 1: TS_TRUE, which
    // is 1, goes in as 2.
    return c->GetPartSize(part, state, rect, static_cast<int>(type) + 1, size) ? S_OK : E_FAIL;
}

// ---- Default procedures ----

// The manager's answer for a default-procedure call; false: the system's.
bool Dispatch(int index, SkinHookKind kind, LONG_PTR data, HWND hwnd, UINT msg, WPARAM& wParam, LPARAM& lParam,
              LRESULT& result) {
    // The manager is handed the system function along with the message, so without an entry for
    // this index there is no dispatch and the caller takes the system path.
    void* function = GetSkinApiHook().GetSystemFunction(index);
    SkinManager* manager = GetSkinManager();
    return function && manager && manager->DispatchDefProc(hwnd, function, kind, data, msg, wParam, lParam, result);
}

template <class Fn>
LRESULT Plain(int index, SkinHookKind kind, Fn imported, HWND h, UINT m, WPARAM w, LPARAM l) {
    return GuardedCall([&]() -> LRESULT {
        LRESULT r = 0;
        // Dispatch takes w and l by reference. If the manager changes them but answers false, the
        // system procedure below receives the changed values.
        if (Dispatch(index, kind, 0, h, m, w, l, r)) return r;
        return Saved(index, imported)(h, m, w, l);
    });
}

LRESULT WINAPI HookDefWindowProcA(HWND h, UINT m, WPARAM w, LPARAM l) {
    return Plain(kHookDefWindowProcA, SkinHookKind::DefWindowProc, &::DefWindowProcA, h, m, w, l);
}
LRESULT WINAPI HookDefWindowProcW(HWND h, UINT m, WPARAM w, LPARAM l) {
    return Plain(kHookDefWindowProcW, SkinHookKind::DefWindowProc, &::DefWindowProcW, h, m, w, l);
}
LRESULT WINAPI HookDefMDIChildProcA(HWND h, UINT m, WPARAM w, LPARAM l) {
    return Plain(kHookDefMDIChildProcA, SkinHookKind::DefMDIChildProc, &::DefMDIChildProcA, h, m, w, l);
}
LRESULT WINAPI HookDefMDIChildProcW(HWND h, UINT m, WPARAM w, LPARAM l) {
    return Plain(kHookDefMDIChildProcW, SkinHookKind::DefMDIChildProc, &::DefMDIChildProcW, h, m, w, l);
}
LRESULT WINAPI HookDefDlgProcA(HWND h, UINT m, WPARAM w, LPARAM l) {
    return Plain(kHookDefDlgProcA, SkinHookKind::DefDlgProc, &::DefDlgProcA, h, m, w, l);
}
LRESULT WINAPI HookDefDlgProcW(HWND h, UINT m, WPARAM w, LPARAM l) {
    return Plain(kHookDefDlgProcW, SkinHookKind::DefDlgProc, &::DefDlgProcW, h, m, w, l);
}

template <class Fn>
LRESULT Frame(int index, Fn imported, HWND h, HWND client, UINT m, WPARAM w, LPARAM l) {
    return GuardedCall([&]() -> LRESULT {
        LRESULT r = 0;
        // DefFrameProc has one argument more than the other default procedures; the MDI client
        // window travels in the data parameter, where Plain passes 0.
        if (Dispatch(index, SkinHookKind::DefFrameProc, reinterpret_cast<LONG_PTR>(client), h, m, w, l, r)) return r;
        return Saved(index, imported)(h, client, m, w, l);
    });
}
LRESULT WINAPI HookDefFrameProcA(HWND h, HWND client, UINT m, WPARAM w, LPARAM l) {
    return Frame(kHookDefFrameProcA, &::DefFrameProcA, h, client, m, w, l);
}
LRESULT WINAPI HookDefFrameProcW(HWND h, HWND client, UINT m, WPARAM w, LPARAM l) {
    return Frame(kHookDefFrameProcW, &::DefFrameProcW, h, client, m, w, l);
}

template <class Fn>
LRESULT Call(int index, Fn imported, WNDPROC proc, HWND h, UINT m, WPARAM w, LPARAM l) {
    // A null procedure gives the manager nothing to work with, so the system decides what happens.
    if (!proc) return Saved(index, imported)(proc, h, m, w, l);
    return GuardedCall([&]() -> LRESULT {
        LRESULT r = 0;
        // The target procedure goes along as data, so the manager can tell which one is about to
        // be called.
        if (Dispatch(index, SkinHookKind::CallWindowProc, reinterpret_cast<LONG_PTR>(proc), h, m, w, l, r)) return r;
        return Saved(index, imported)(proc, h, m, w, l);
    });
}
LRESULT WINAPI HookCallWindowProcA(WNDPROC proc, HWND h, UINT m, WPARAM w, LPARAM l) {
    return Call(kHookCallWindowProcA, &::CallWindowProcA, proc, h, m, w, l);
}
LRESULT WINAPI HookCallWindowProcW(WNDPROC proc, HWND h, UINT m, WPARAM w, LPARAM l) {
    return Call(kHookCallWindowProcW, &::CallWindowProcW, proc, h, m, w, l);
}

// ---- Threads ----

struct ThreadStart {
    LPTHREAD_START_ROUTINE routine;
    void* parameter;
};

DWORD WINAPI ThreadWrapper(void* record) {
    // The record is copied and freed before the routine runs, because a routine may end its thread
    // with ExitThread and never come back here.
    const ThreadStart start = *static_cast<ThreadStart*>(record);
    delete static_cast<ThreadStart*>(record);
    // This happens on the new thread itself, ahead of the routine, so the hook is in place before
    // the routine can create windows.
    if (SkinManager* manager = GetSkinManager()) manager->InstallThreadHook();
    return start.routine(start.parameter);
}

HANDLE WINAPI HookCreateThread(LPSECURITY_ATTRIBUTES security, SIZE_T stack, LPTHREAD_START_ROUTINE routine,
                               LPVOID parameter, DWORD flags, LPDWORD id) {
    const auto system = Saved(kHookCreateThread, &::CreateThread);
    SkinManager* manager = ActiveManager();
    // Without a manager that wants new threads hooked, or with no routine to wrap, the call is
    // passed on untouched.
    if (!manager || !manager->HookNewThreads() || !routine)
        return system(security, stack, routine, parameter, flags, id);
    auto* record = new ThreadStart{routine, parameter};
    HANDLE thread = system(security, stack, &ThreadWrapper, record, flags, id);
    if (!thread) delete record;  // the wrapper never runs to free it
    return thread;
}

// ---- The hook object ----

SkinApiHook* g_hook = nullptr;

// Removes the hooks when the program's static objects are destroyed. The pointer is cleared only
// after the delete: the destructor restores slots, and a hook called meanwhile must find the same
// object through GetSkinApiHook, not create a new one.
struct HookAtExit {
    ~HookAtExit() {
        delete g_hook;
        g_hook = nullptr;
    }
} g_hookAtExit;

const char* const kUser32 = "USER32.DLL";
const char* const kKernel32 = "KERNEL32.DLL";

}  // namespace

// Created at first use, so callers do not depend on the order in which static objects of different
// files are built.
SkinApiHook& GetSkinApiHook() {
    if (!g_hook) g_hook = new SkinApiHook();
    return *g_hook;
}

// Bypasses HookGetProcAddress, which would answer with a replacement where the real address is
// wanted.
FARPROC SkinSystemGetProcAddress(HMODULE module, const char* name) {
    return Saved(kHookGetProcAddress, &::GetProcAddress)(module, name);
}

// Creating an entry changes no module; MakeEntry does the rewriting afterwards. system is null for
// the theme functions.
ApiHookEntry::ApiHookEntry(SkinApiHook* owner, const char* module, const char* function, void* system,
                           void* replacement)
    : m_owner(owner), m_module(module), m_function(function), m_system(system), m_replacement(replacement) {
    // The names installed here stay under both limits: the API-set library has 40 characters, and
    // the longest function, SystemParametersInfoW, has 21.
    if (m_module.size() > 49) m_module.resize(49);
    if (m_function.size() > 29) m_function.resize(29);
}

ApiHookEntry::~ApiHookEntry() { Restore(); }

void ApiHookEntry::Restore() {
    // Entries that never changed a slot have nothing to undo. Clearing the mark first also makes a
    // second call, such as the one from the destructor, return at once.
    if (!m_installed || !m_system) return;
    m_installed = false;
    HMODULE self = ::GetModuleHandleW(nullptr);
    ProcessModuleList modules(::GetCurrentProcessId());
    // Replacement and system address swap roles compared with installing. Excluded modules were
    // not patched, so they are passed over here too.
    for (HMODULE m = modules.First(); m; m = modules.Next())
        if (m != self && !m_owner->IsExcluded(m)) m_owner->RewriteModule(m, m_module, m_replacement, m_system);
    m_owner->RewriteModule(self, m_module, m_replacement, m_system);  // the program's own last, as installed
}

SkinApiHook::SkinApiHook() {
    ::InitializeCriticalSection(&m_lock);
    m_windows9x = OsVersion::Current().IsWindows9x();
    // Libraries whose own calls must stay with the system. Flag 1 limits an exclusion to Windows
    // 9x, so on other systems SHLWAPI and COMCTL32 are patched like ordinary modules; flag 0
    // applies everywhere.
    const struct {
        const char* name;
        int flag;
    } list[] = {{"SHLWAPI.DLL", 1}, {"COMCTL32.DLL", 1}, {kKernel32, 0},  {kUser32, 0},
                {"GDI32.DLL", 0},   {"WININET.DLL", 0},  {"MSCTF.DLL", 0}};
    for (const auto& e : list) m_exclusions.push_back(Exclusion{nullptr, KString(e.name), e.flag});
}

SkinApiHook::~SkinApiHook() {
    Uninstall();
    ::DeleteCriticalSection(&m_lock);
}

// Fills in handles for excluded libraries that are loaded by now. Names not found stay null and
// are tried again at the next call, which HookModule makes after each load. A name ending in "*"
// is a prefix and has no single handle.
void SkinApiHook::ResolveExclusions() {
    for (Exclusion& e : m_exclusions)
        if (!e.module && !e.name.IsEmpty() && e.name.Right(1) != L"*") e.module = ::GetModuleHandleW(e.name);
}

bool SkinApiHook::IsExcluded(HMODULE module) {
    if (!module) return true;
    wchar_t path[MAX_PATH] = {};
    ::GetModuleFileNameW(module, path, MAX_PATH);
    const wchar_t* slash = std::wcsrchr(path, L'\\');
    const wchar_t* file = slash ? slash + 1 : path;
    for (const Exclusion& e : m_exclusions) {
        // Off Windows 9x such an entry is ignored altogether, by handle as well as by name.
        if (e.flag == 1 && !m_windows9x) continue;
        if (e.module == module) return true;
        if (e.name.Right(1) == L"*") {
            // The star is cut off and the rest compared without regard to case: "abc*" would cover
            // "ABCD.DLL".
            const KString prefix = e.name.Left(e.name.GetLength() - 1);
            if (::_wcsnicmp(file, prefix, static_cast<std::size_t>(prefix.GetLength())) == 0) return true;
        } else if (::lstrcmpiW(file, e.name) == 0) {
            return true;  // the same library loaded again since the handles were resolved
        }
    }
    return false;
}

// Null has several causes: an index out of range, an entry not installed, or a theme function,
// which has no system address recorded.
void* SkinApiHook::GetSystemFunction(int index) const {
    if (index < 0 || index >= kHookCount) return nullptr;
    const ApiHookEntry* e = m_entries[index].get();
    return e ? e->System() : nullptr;
}

const ApiHookEntry* SkinApiHook::Entry(int index) const {
    return index >= 0 && index < kHookCount ? m_entries[index].get() : nullptr;
}

void* SkinApiHook::FindReplacement(const char* moduleFileName, const char* function) const {
    if (!moduleFileName || !function) return nullptr;
    // The library name is compared without case but the function name exactly, as export names are
    // case-sensitive.
    for (const auto& e : m_entries)
        if (e && SameAscii(e->Module(), moduleFileName) && e->Function() == function) return e->Replacement();
    return nullptr;
}

namespace {

// The size of a mapped image as its own headers give it, read only inside the
// committed region that holds the headers; 0 when they cannot be read.
std::size_t MappedImageSize(HMODULE module) {
    MEMORY_BASIC_INFORMATION mbi{};
    // The region must be committed and begin exactly at the handle, since an image's headers lie
    // at its base address.
    if (!::VirtualQuery(module, &mbi, sizeof(mbi)) || mbi.State != MEM_COMMIT || mbi.BaseAddress != module) return 0;
    // Refuses files mapped as plain data, whose sections do not lie at the offsets a loaded image
    // uses.
    if (mbi.Type != MEM_IMAGE) return 0;
    const auto* base = static_cast<const std::uint8_t*>(mbi.BaseAddress);
    IMAGE_DOS_HEADER dos{};
    if (mbi.RegionSize < sizeof(dos)) return 0;
    std::memcpy(&dos, base, sizeof(dos));
    const std::size_t nt = static_cast<std::uint32_t>(dos.e_lfanew);
    // The offset just past SizeOfImage: 4 bytes of signature, 20 of file header, 56 up to the
    // field and 4 for the field itself. With e_lfanew at 128 that makes 212, and the size is read
    // from bytes 208 to 211.
    const std::size_t need = nt + 4 + sizeof(IMAGE_FILE_HEADER) + offsetof(IMAGE_OPTIONAL_HEADER, SizeOfImage) + 4;
    // A negative e_lfanew was widened as unsigned above and is rejected here, before need is used
    // to read anything.
    if (dos.e_magic != IMAGE_DOS_SIGNATURE || dos.e_lfanew < 0 || need > mbi.RegionSize) return 0;
    DWORD size = 0;
    std::memcpy(&size, base + need - 4, sizeof(size));
    return size;
}

}  // namespace

// Exchanges from for to in one module's imports from one library, and reports whether a slot
// changed. Installing and restoring both use it, with the two addresses swapped.
bool SkinApiHook::RewriteModule(HMODULE module, const std::string& library, void* from, void* to) {
    if (!module || !from || !to) return false;
    // Covers both the cache and the slot writes, as libraries can be loaded on several threads at
    // once. The pointer into m_cache stays valid because nothing else can add to the vector
    // meanwhile.
    KCriticalSectionLock lock(m_lock);
    const SkinImportTable* cached = nullptr;
    for (const auto& c : m_cache)
        if (c.first == module) cached = &c.second;
    SkinImportTable read;
    if (!cached) {
        const std::size_t size = MappedImageSize(module);
        if (!size || !ReadImportTable(module, size, read)) return false;
        // During installing and restoring, each entry visits the same modules, so a table once
        // read is kept. Outside that span the table lives in read, just for this call.
        if (m_caching) {
            m_cache.emplace_back(module, std::move(read));
            cached = &m_cache.back().second;
        } else {
            cached = &read;
        }
    }
    const SkinImportTable& table = *cached;
    // Slots are pointer-sized, so a 32-bit table must not be walked with 64-bit pointers, or the
    // reverse.
    if (table.pe32Plus != (sizeof(void*) == 8)) return false;
    auto* base = reinterpret_cast<std::uint8_t*>(module);
    for (const SkinImportModule& m : table.modules) {
        if (!SameAscii(m.name, library.c_str())) continue;
        for (const SkinImportSlot& slot : m.slots) {
            void** cell = reinterpret_cast<void**>(base + slot.slotRva);
            void* value = nullptr;
            std::memcpy(&value, cell, sizeof(value));
            // The slot is recognised by the address it holds now, not by the function's name. This
            // covers imports by ordinal, and a slot that someone else has redirected since is left
            // alone.
            if (value != from) continue;
            MEMORY_BASIC_INFORMATION mbi{};
            if (!::VirtualQuery(cell, &mbi, sizeof(mbi))) return false;
            DWORD old = 0;
            // Import tables are often mapped read-only. The page is opened for this one write and
            // then gets its earlier protection back.
            if (!::VirtualProtect(cell, sizeof(void*), PAGE_READWRITE, &old)) return false;
            std::memcpy(cell, &to, sizeof(to));
            DWORD ignored = 0;
            ::VirtualProtect(cell, sizeof(void*), old, &ignored);
            ::FlushInstructionCache(::GetCurrentProcess(), cell, sizeof(void*));
            return true;  // one slot per module
        }
    }
    return false;
}

// The entry is marked once at least one module was changed, which is what Restore later checks.
// The program's own module is held back from the loop and done last.
void SkinApiHook::RewriteProcess(ApiHookEntry& entry, void* from, void* to, bool install) {
    HMODULE self = ::GetModuleHandleW(nullptr);
    ProcessModuleList modules(::GetCurrentProcessId());
    for (HMODULE m = modules.First(); m; m = modules.Next()) {
        if (m == self || IsExcluded(m)) continue;
        if (RewriteModule(m, entry.Module(), from, to) && install) entry.MarkInstalled();
    }
    if (RewriteModule(self, entry.Module(), from, to) && install) entry.MarkInstalled();
}

void SkinApiHook::MakeEntry(int index, const char* module, const char* function, void* replacement) {
    // The first entry for an index stays; a repeated request does not replace it or patch anything
    // again.
    if (index < 0 || index >= kHookCount || m_entries[index]) return;
    for (const auto& e : m_entries)
        if (e && SameAscii(e->Module(), module) && e->Function() == function) return;
    void* system = nullptr;
    // Theme functions get an entry without a system address. Nothing is patched for them; they are
    // found only by name, through FindReplacement.
    if (!SameAscii(module, "UXTHEME.DLL")) {
        HMODULE handle = ::GetModuleHandleA(module);
        // The saved loader is used so that loading the library does not pass through the hook.
        if (!handle) handle = Saved(kHookLoadLibraryA, &::LoadLibraryA)(module);
        if (!handle) return;
        system = reinterpret_cast<void*>(SkinSystemGetProcAddress(handle, function));
        // A function this Windows does not export gets no entry, and lookups by its index then
        // answer null.
        if (!system) return;
        // Windows 9x's shared stubs: the pushed value is the function.
        if (sizeof(void*) == 4) {
            SYSTEM_INFO si{};
            ::GetSystemInfo(&si);
            const auto address = reinterpret_cast<std::uintptr_t>(system);
            if (IsWindows9xSharedStub(static_cast<const std::uint8_t*>(system), address,
                                      reinterpret_cast<std::uintptr_t>(si.lpMaximumApplicationAddress))) {
                std::uint32_t pushed = 0;
                // The first byte of the stub is the push instruction and the next four are the
                // address it pushes, hence the offset of 1.
                std::memcpy(&pushed, static_cast<const std::uint8_t*>(system) + 1, sizeof(pushed));
                system = reinterpret_cast<void*>(static_cast<std::uintptr_t>(pushed));
            }
        }
    }
    // The entry must be in place before any slot is rewritten: from the first rewrite on, a call
    // can arrive in the replacement, which asks for the system function by this index.
    m_entries[index] = std::make_unique<ApiHookEntry>(this, module, function, system, replacement);
    if (system) RewriteProcess(*m_entries[index], system, replacement, true);
}

void SkinApiHook::Install(int features) {
    // A second call does nothing, even with other features; Uninstall has to come first.
    if (m_installed) return;
    const auto begin = std::chrono::steady_clock::now();
    // Set before the entries are made, because HookModule ignores modules until then, and
    // MakeEntry itself may load a library.
    m_installed = true;
    BeginCaching();
    ResolveExclusions();
    // The bits are independent: features 6 gives colours and frames without metrics.
    const bool colours = (features & 4) != 0, frames = (features & 2) != 0, metrics = (features & 1) != 0;
    // The loaders come first, so a library that another thread loads during the rest of the
    // installation is already noticed.
    MakeEntry(kHookLoadLibraryA, kKernel32, "LoadLibraryA", Address(&HookLoadLibraryA));
    MakeEntry(kHookLoadLibraryW, kKernel32, "LoadLibraryW", Address(&HookLoadLibraryW));
    MakeEntry(kHookLoadLibraryExA, kKernel32, "LoadLibraryExA", Address(&HookLoadLibraryExA));
    MakeEntry(kHookLoadLibraryExW, kKernel32, "LoadLibraryExW", Address(&HookLoadLibraryExW));
    MakeEntry(kHookGetProcAddress, kKernel32, "GetProcAddress", Address(&HookGetProcAddress));
    MakeEntry(kHookGetModuleHandleA, kKernel32, "GetModuleHandleA", Address(&HookGetModuleHandleA));
    MakeEntry(kHookCreateThread, kKernel32, "CreateThread", Address(&HookCreateThread));
    if (OsVersion::Current().IsWindows7OrLater())
        MakeEntry(kHookLoadLibraryExWApiSet, "API-MS-WIN-CORE-LIBRARYLOADER-L1-1-0.DLL", "LoadLibraryExW",
                  Address(&HookLoadLibraryExWApiSet));
    MakeEntry(kHookRegisterClassA, kUser32, "RegisterClassA", Address(&HookRegisterClassA));
    MakeEntry(kHookRegisterClassW, kUser32, "RegisterClassW", Address(&HookRegisterClassW));
    if (colours) {
        MakeEntry(kHookGetSysColor, kUser32, "GetSysColor", Address(&SkinGetSysColor));
        MakeEntry(kHookGetSysColorBrush, kUser32, "GetSysColorBrush", Address(&SkinGetSysColorBrush));
        MakeEntry(kHookDrawEdge, kUser32, "DrawEdge", Address(&HookDrawEdge));
        MakeEntry(kHookFillRect, kUser32, "FillRect", Address(&SkinFillRect));
        MakeEntry(kHookDeleteObject, "GDI32.DLL", "DeleteObject", Address(&SkinDeleteObject));
        const char* const ux = "UXTHEME.DLL";
        MakeEntry(kHookOpenThemeData, ux, "OpenThemeData", Address(&HookOpenThemeData));
        MakeEntry(kHookDrawThemeBackground, ux, "DrawThemeBackground", Address(&HookDrawThemeBackground));
        MakeEntry(kHookCloseThemeData, ux, "CloseThemeData", Address(&HookCloseThemeData));
        MakeEntry(kHookGetThemeColor, ux, "GetThemeColor", Address(&HookGetThemeColor));
        MakeEntry(kHookGetThemeInt, ux, "GetThemeInt", Address(&HookGetThemeInt));
        MakeEntry(kHookIsAppThemed, ux, "IsAppThemed", Address(&HookIsAppThemed));
        MakeEntry(kHookIsThemeActive, ux, "IsThemeActive", Address(&HookIsThemeActive));
        MakeEntry(kHookGetCurrentThemeName, ux, "GetCurrentThemeName", Address(&HookGetCurrentThemeName));
        MakeEntry(kHookGetThemeSysBool, ux, "GetThemeSysBool", Address(&HookGetThemeSysBool));
        MakeEntry(kHookGetThemeSysColor, ux, "GetThemeSysColor", Address(&HookGetThemeSysColor));
        MakeEntry(kHookGetThemePartSize, ux, "GetThemePartSize", Address(&HookGetThemePartSize));
        MakeEntry(kHookDrawFrameControl, kUser32, "DrawFrameControl", Address(&HookDrawFrameControl));
    }
    if (frames) {
        MakeEntry(kHookSetScrollInfo, kUser32, "SetScrollInfo", Address(&HookSetScrollInfo));
        MakeEntry(kHookSetScrollPos, kUser32, "SetScrollPos", Address(&HookSetScrollPos));
        MakeEntry(kHookGetScrollInfo, kUser32, "GetScrollInfo", Address(&HookGetScrollInfo));
        MakeEntry(kHookEnableScrollBar, kUser32, "EnableScrollBar", Address(&HookEnableScrollBar));
        MakeEntry(kHookDrawMenuBar, kUser32, "DrawMenuBar", Address(&HookDrawMenuBar));
    }
    if (metrics) {
        MakeEntry(kHookSystemParametersInfoW, kUser32, "SystemParametersInfoW", Address(&SkinSystemParametersInfoW));
        MakeEntry(kHookAdjustWindowRectEx, kUser32, "AdjustWindowRectEx", Address(&SkinAdjustWindowRectEx));
        MakeEntry(kHookAdjustWindowRect, kUser32, "AdjustWindowRect", Address(&SkinAdjustWindowRect));
        MakeEntry(kHookGetSystemMetrics, kUser32, "GetSystemMetrics", Address(&SkinGetSystemMetrics));
    }
    // Menus (TrackPopupMenu, TrackPopupMenuEx) join with the menu skins.
    MakeEntry(kHookDefWindowProcA, kUser32, "DefWindowProcA", Address(&HookDefWindowProcA));
    // The default procedures and CallWindowProc are hooked whatever the feature bits say.
    MakeEntry(kHookDefWindowProcW, kUser32, "DefWindowProcW", Address(&HookDefWindowProcW));
    MakeEntry(kHookDefFrameProcA, kUser32, "DefFrameProcA", Address(&HookDefFrameProcA));
    MakeEntry(kHookDefFrameProcW, kUser32, "DefFrameProcW", Address(&HookDefFrameProcW));
    MakeEntry(kHookDefDlgProcA, kUser32, "DefDlgProcA", Address(&HookDefDlgProcA));
    MakeEntry(kHookDefDlgProcW, kUser32, "DefDlgProcW", Address(&HookDefDlgProcW));
    MakeEntry(kHookDefMDIChildProcA, kUser32, "DefMDIChildProcA", Address(&HookDefMDIChildProcA));
    MakeEntry(kHookDefMDIChildProcW, kUser32, "DefMDIChildProcW", Address(&HookDefMDIChildProcW));
    MakeEntry(kHookCallWindowProcA, kUser32, "CallWindowProcA", Address(&HookCallWindowProcA));
    MakeEntry(kHookCallWindowProcW, kUser32, "CallWindowProcW", Address(&HookCallWindowProcW));
    EndCaching();
    m_installMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count();
}

void SkinApiHook::Uninstall() {
    m_installed = false;  // libraries loaded while restoring are not rewritten
    // The entries go in reverse order: the library and address functions,
    // which the others' restoring uses, last.
    // Every slot is put back while every entry still answers with its system
    // function (the restoring itself calls some of the hooked functions).
    BeginCaching();
    for (int i = kHookCount - 1; i >= 0; --i)
        if (m_entries[i]) m_entries[i]->Restore();
    EndCaching();
    // Each destructor calls Restore again, but the pass above cleared the installed marks, so
    // nothing is rewritten here while entries disappear.
    for (int i = kHookCount - 1; i >= 0; --i) m_entries[i].reset();
    m_installed = false;
}

void SkinApiHook::BeginCaching() {
    KCriticalSectionLock lock(m_lock);
    m_cache.clear();
    m_caching = true;
}

// The tables are keyed by module handle, which is a load address. Once a library is unloaded
// another may be mapped at the same place, so nothing is kept beyond one install or restore.
void SkinApiHook::EndCaching() {
    KCriticalSectionLock lock(m_lock);
    m_caching = false;
    m_cache.clear();
}

void SkinApiHook::HookModule(HMODULE module, DWORD flags) {
    if (!module || !m_installed) return;
    // Data and image-resource loads are not loaded code; their handles carry
    // the data-file mark in their low bits.
    const DWORD dataLoads =
        LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_DATAFILE_EXCLUSIVE | LOAD_LIBRARY_AS_IMAGE_RESOURCE;
    if ((flags & dataLoads) || (reinterpret_cast<std::uintptr_t>(module) & 3)) return;
    // The library just loaded may itself be on the exclusion list, so the handles are brought up
    // to date before the check.
    ResolveExclusions();
    if (IsExcluded(module)) return;
    // Loading a library that is already patched is harmless: its slots hold replacements, so the
    // search for the system address finds nothing. Theme entries drop out because their system
    // address is null.
    for (auto& e : m_entries)
        if (e && e->System() && RewriteModule(module, e->Module(), e->System(), e->Replacement())) e->MarkInstalled();
}
