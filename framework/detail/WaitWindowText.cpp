#include "framework/detail/WaitWindowText.h"

#include "framework/KGdi.h"
#include "framework/KWindowUtil.h"

#include <cwchar>
#include <string>

namespace kwin::detail {

void FormatWaitText(wchar_t* buffer, const wchar_t* format, va_list args) {
    buffer[0] = 0;
    if (!format) return;
    // _vsnwprintf leaves a cut result unterminated; the last place is ours.
    _vsnwprintf(buffer, kWaitTextCapacity - 1, format, args);
    buffer[kWaitTextCapacity - 1] = 0;
}

RECT MeasureTextLines(HWND window, int lines, int x, int y) {
    std::wstring text = L"M";
    for (int i = 1; i < lines; ++i) text += L"\nM";
    RECT rect{x, y, x, y};
    KClientDC windowDc(window);
    HDC dc = windowDc.Dc();
    if (!dc) return rect;
    {
        // The window's DC starts with the system font; the text control draws
        // in the dialog's font, so that is the one that must fit.
        KSelectObject font(dc, GetWindowFont(window));
        ::DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &rect, DT_CALCRECT | DT_NOPREFIX | DT_NOCLIP);
        font.Restore();
    }
    return rect;
}

void SizeClientArea(HWND window, int cx, int cy) {
    RECT frame{0, 0, cx, cy};
    const auto style = static_cast<DWORD>(::GetWindowLongPtrW(window, GWL_STYLE));
    const auto exStyle = static_cast<DWORD>(::GetWindowLongPtrW(window, GWL_EXSTYLE));
    ::AdjustWindowRectEx(&frame, style, FALSE, exStyle);
    ::SetWindowPos(window, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
                   SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW);
}

}  // namespace kwin::detail
