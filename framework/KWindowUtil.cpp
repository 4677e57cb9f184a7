/*
 * Helpers that work on a window handle or the clipboard and hold no state of their own. The class
 * tests and the child lookup serve the tool-tip code, while class registration, fonts and centring
 * serve windows and dialogs. CenterWindow takes its limits from GetMonitorInfoForWindow and its
 * arithmetic from CentredStart, once for each axis. The clipboard functions open and close the
 * clipboard within one call.
 */
#include "framework/KWindowUtil.h"

#include "framework/KGlobalMemory.h"

#include <cwchar>
#include <cstring>

bool IsWindowClass(HWND hwnd, const wchar_t* className) {
    if (!hwnd || !className) return false;
    // GetClassNameW cuts the name at 31 characters, so a longer className never matches.
    wchar_t name[32] = {};
    if (!::GetClassNameW(hwnd, name, 32)) return false;
    return _wcsicmp(name, className) == 0;
}

bool IsComboBoxOfStyle(HWND hwnd, DWORD comboStyle) {
    if (!hwnd) return false;
    // The low four bits hold the combo box type: 0x212 & 0xF is 2, which is CBS_DROPDOWN. The
    // class is checked too, because other classes give these bits other meanings.
    if ((static_cast<DWORD>(::GetWindowLongPtrW(hwnd, GWL_STYLE)) & 0xF) != comboStyle) return false;
    return IsWindowClass(hwnd, L"combobox");
}

HWND ChildWindowFromPoint(HWND hwnd, int x, int y) {
    POINT pt{x, y};
    ::ClientToScreen(hwnd, &pt);
    for (HWND child = ::GetTopWindow(hwnd); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
        // The cast makes 0xFFFF equal to -1, the id usually given to static labels and group
        // boxes, so these do not hide the controls they surround.
        if (static_cast<short>(::GetDlgCtrlID(child)) == -1) continue;
        if (!::IsWindowVisible(child)) continue;
        RECT r{};
        ::GetWindowRect(child, &r);
        if (::PtInRect(&r, pt)) return child;
    }
    return nullptr;
}

bool SetClipboardText(const wchar_t* text) {
    if (!text || !*text) {
        if (!::OpenClipboard(nullptr)) return false;
        ::EmptyClipboard();
        ::CloseClipboard();
        return true;
    }
    // Copied before the clipboard is opened and emptied, so a failed allocation leaves the old
    // content in place. The added 1 is for the terminator: L"abc" takes 4 * 2 = 8 bytes.
    HGLOBAL block = CopyToGlobalMemory(text, (wcslen(text) + 1) * sizeof(wchar_t));
    if (!block) return false;
    if (!::OpenClipboard(nullptr)) {
        ::GlobalFree(block);
        return false;
    }
    ::EmptyClipboard();
    // On success the system owns the block and it must not be freed here; on failure it is still
    // ours.
    if (!::SetClipboardData(CF_UNICODETEXT, block)) {
        ::CloseClipboard();
        ::GlobalFree(block);
        return false;
    }
    ::CloseClipboard();
    return true;
}

bool ModifyWindowStyle(HWND hwnd, DWORD remove, DWORD add, UINT swpFlags) {
    const auto style = static_cast<DWORD>(::GetWindowLongPtrW(hwnd, GWL_STYLE));
    // add is applied last, so a bit present in both masks ends up set.
    const DWORD updated = (style & ~remove) | add;
    if (updated == style) return false;
    ::SetWindowLongPtrW(hwnd, GWL_STYLE, static_cast<LONG_PTR>(updated));
    if (swpFlags)
        ::SetWindowPos(hwnd, nullptr, 0, 0, 0, 0, swpFlags | SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    return true;
}

bool RegisterWindowClass(const wchar_t* name, WNDPROC wndProc, int wndExtra, UINT style, HBRUSH background, HICON icon,
                         HICON smallIcon, const wchar_t* menuName) {
    if (!name) return false;
    HINSTANCE module = ::GetModuleHandleW(nullptr);
    WNDCLASSEXW existing{};
    existing.cbSize = sizeof(existing);
    // A class that already exists keeps its own procedure, icons and style; the other arguments
    // are then ignored.
    if (::GetClassInfoExW(module, name, &existing)) return true;
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.style = style;
    wc.lpfnWndProc = wndProc ? wndProc : &DefWindowProcW;
    wc.cbWndExtra = wndExtra;
    wc.hInstance = module;
    wc.hIcon = icon;
    wc.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    wc.hbrBackground = background;
    wc.lpszMenuName = menuName;
    wc.lpszClassName = name;
    wc.hIconSm = smallIcon;
    return ::RegisterClassExW(&wc) != 0;
}

HFONT GetWindowFont(HWND hwnd) {
    // A window with no font set answers 0, and a stock font is used instead. The caller must not
    // delete the result, which it does not own.
    auto font = reinterpret_cast<HFONT>(::SendMessageW(hwnd ? hwnd : ::GetDesktopWindow(), WM_GETFONT, 0, 0));
    if (font) return font;
    font = static_cast<HFONT>(::GetStockObject(DEFAULT_GUI_FONT));
    return font ? font : static_cast<HFONT>(::GetStockObject(ANSI_VAR_FONT));
}

bool GetMonitorInfoForWindow(HWND hwnd, DWORD flags, MONITORINFO* info) {
    if (!info) return false;
    // The functions are looked up at run time, so a system without them falls through to the
    // primary screen below. The caller must set info->cbSize in either case.
    if (HMODULE user = ::GetModuleHandleW(L"USER32.DLL")) {
        using FromWindow = HMONITOR(WINAPI*)(HWND, DWORD);
        using GetInfo = BOOL(WINAPI*)(HMONITOR, LPMONITORINFO);
        auto fromWindow =
            reinterpret_cast<FromWindow>(reinterpret_cast<void*>(::GetProcAddress(user, "MonitorFromWindow")));
        auto getInfo = reinterpret_cast<GetInfo>(reinterpret_cast<void*>(::GetProcAddress(user, "GetMonitorInfoW")));
        if (fromWindow && getInfo) return getInfo(fromWindow(hwnd, flags), info) != FALSE;
    }
    RECT work{};
    if (info->cbSize < sizeof(MONITORINFO) || !::SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0)) return false;
    info->rcMonitor = {0, 0, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN)};
    info->rcWork = work;
    info->dwFlags = MONITORINFOF_PRIMARY;
    return true;
}

namespace {

// Places a span of `size` centred on [centreFrom, centreTo) and kept inside [areaFrom, areaTo).
int CentredStart(LONG centreFrom, LONG centreTo, LONG areaFrom, LONG areaTo, LONG size) {
    // Centred on [1800, 1900) in an area [0, 1920), a size of 200 gives 1850 - 100 = 1750; it
    // would end at 1950, so the start moves back to 1720.
    LONG start = (centreFrom + centreTo) / 2 - size / 2;
    if (start < areaFrom) {
        start = areaFrom;
    } else if (start + size > areaTo) {
        start = areaTo - size;
    }
    return static_cast<int>(start);
}

}  // namespace

void CenterWindow(HWND hwnd) {
    if (!hwnd) return;
    RECT self{};
    ::GetWindowRect(hwnd, &self);
    const LONG width = self.right - self.left;
    const LONG height = self.bottom - self.top;
    RECT centreOn{};
    RECT area{};
    const bool child = (::GetWindowLongPtrW(hwnd, GWL_STYLE) & WS_CHILD) != 0;
    if (child) {
        HWND parent = ::GetParent(hwnd);
        ::GetClientRect(parent, &area);
        centreOn = area;
        // SetWindowPos takes a child's position in its parent's client coordinates, so the client
        // rectangle can be used without conversion.
        const int x = CentredStart(centreOn.left, centreOn.right, area.left, area.right, width);
        const int y = CentredStart(centreOn.top, centreOn.bottom, area.top, area.bottom, height);
        ::SetWindowPos(hwnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        return;
    }
    HWND owner = ::GetWindow(hwnd, GW_OWNER);
    const bool useOwner = owner && ::IsWindowVisible(owner) && !::IsIconic(owner);
    MONITORINFO mi{};
    mi.cbSize = sizeof(mi);
    if (!GetMonitorInfoForWindow(useOwner ? owner : hwnd, MONITOR_DEFAULTTONEAREST, &mi))
        ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &mi.rcWork, 0);
    area = mi.rcWork;
    if (useOwner) {
        ::GetWindowRect(owner, &centreOn);
    } else {
        centreOn = area;
    }
    const int x = CentredStart(centreOn.left, centreOn.right, area.left, area.right, width);
    const int y = CentredStart(centreOn.top, centreOn.bottom, area.top, area.bottom, height);
    ::SetWindowPos(hwnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

bool GetClipboardText(KString& out) {
    if (!::IsClipboardFormatAvailable(CF_UNICODETEXT) || !::OpenClipboard(nullptr)) return false;
    bool ok = false;
    // The clipboard keeps ownership of this handle, so it is unlocked but not freed. When no text
    // can be read, out stays unchanged.
    if (HANDLE data = ::GetClipboardData(CF_UNICODETEXT)) {
        if (const auto* text = static_cast<const wchar_t*>(::GlobalLock(data))) {
            out = text;
            ::GlobalUnlock(data);
            ok = true;
        }
    }
    ::CloseClipboard();
    return ok;
}

bool GetWindowTextString(HWND hwnd, KString& out) {
    const int length = hwnd ? ::GetWindowTextLengthW(hwnd) : 0;
    if (length <= 0) {
        out.Empty();
        return false;
    }
    wchar_t* buffer = out.GetBuffer(length + 1);
    const int got = ::GetWindowTextW(hwnd, buffer, length + 1);
    // GetWindowTextLengthW may report more than the real length, so the string is ended at the
    // count really copied.
    out.ReleaseBuffer(got);
    return got > 0;
}
