// A module of the skin's tests that imports hooked system functions itself,
// as any module loaded into Scrivlet's process would: its calls go through
// its own import address table.
#include <windows.h>

extern "C" {

__declspec(dllexport) DWORD HookDllGetSysColor(int index) { return GetSysColor(index); }

__declspec(dllexport) int HookDllSetScrollInfo(HWND hwnd, int bar, const SCROLLINFO* info, BOOL redraw) {
    return SetScrollInfo(hwnd, bar, info, redraw);
}

__declspec(dllexport) HANDLE HookDllCreateThread(LPTHREAD_START_ROUTINE routine, void* parameter) {
    return CreateThread(nullptr, 0, routine, parameter, 0, nullptr);
}

__declspec(dllexport) LRESULT HookDllDefWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

__declspec(dllexport) int HookDllGetSystemMetrics(int index) { return GetSystemMetrics(index); }

BOOL WINAPI DllMain(HINSTANCE, DWORD, void*) { return TRUE; }
}
