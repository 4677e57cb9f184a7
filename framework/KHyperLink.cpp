/*
 * Turns a static control into a link that fits its text, is underlined under the mouse and opens
 * its address on a click. OnSubclassed fills a missing address or text from the other and makes
 * the underlined font that AutoSize measures with. WindowProc starts hovering on a mouse move and
 * ends it from a timer, while clicks and colour requests arrive through OnReflectedMessage. Both
 * sides share m_hovered, which CurrentTextColour ranks above m_visited.
 */
#include "framework/KHyperLink.h"

#include "framework/KGdi.h"
#include "framework/KLaunchSeam.h"
#include "framework/KWindowUtil.h"

#include <cwctype>
#include <string>

bool IsWebAddress(const wchar_t* url) {
    if (!url) return false;
    size_t schemeLength = 0;
    if (_wcsnicmp(url, L"https://", 8) == 0)
        schemeLength = 8;
    else if (_wcsnicmp(url, L"http://", 7) == 0)
        schemeLength = 7;
    else
        return false;
    if (url[schemeLength] == 0 || url[schemeLength] == L'/') return false;  // no host
    for (const wchar_t* p = url; *p; ++p)
        if (*p <= L' ' || *p == 0x7F || *p == L'"' || *p == 0x3000 || std::iswspace(*p)) return false;
    return true;
}

KHyperLink::KHyperLink() {
    m_linkCursor = ::LoadCursorW(nullptr, IDC_HAND);
    if (!m_linkCursor) {
        // Systems without a hand cursor keep one in the help program.
        wchar_t path[MAX_PATH];
        UINT n = ::GetWindowsDirectoryW(path, MAX_PATH);
        // 14 is the 12 characters of the file name plus a backslash and the terminator.
        if (n && n + 14 < MAX_PATH) {
            if (path[n - 1] != L'\\') path[n++] = L'\\';
            wcscpy(path + n, L"Winhlp32.exe");
            if (HMODULE help = ::LoadLibraryExW(path, nullptr, LOAD_LIBRARY_AS_DATAFILE)) {
                if (HCURSOR cursor = ::LoadCursorW(help, MAKEINTRESOURCEW(106))) {
                    // The loaded cursor goes with the module freed below, so a copy is kept; only
                    // that copy is owned and destroyed, never the shared IDC_HAND.
                    m_linkCursor = static_cast<HCURSOR>(::CopyImage(cursor, IMAGE_CURSOR, 0, 0, 0));
                    m_ownsCursor = m_linkCursor != nullptr;
                }
                ::FreeLibrary(help);
            }
        }
    }
}

KHyperLink::~KHyperLink() {
    if (m_ownsCursor) ::DestroyCursor(m_linkCursor);
}

void KHyperLink::SetURL(const wchar_t* url) {
    m_url = url ? url : L"";
    if (Hwnd()) AutoSize();
}

COLORREF KHyperLink::CurrentTextColour() const {
    return m_hovered ? m_hoverColour : m_visited ? m_visitedColour : m_normalColour;
}

void KHyperLink::OnSubclassed() {
    HWND hwnd = Hwnd();
    ::SetWindowLongPtrW(hwnd, GWL_STYLE, ::GetWindowLongPtrW(hwnd, GWL_STYLE) | SS_NOTIFY);
    int length = ::GetWindowTextLengthW(hwnd);
    // An address set beforehand wins over the control's text, and both then stay; empty text is
    // filled from the address.
    if (m_url.IsEmpty() && length > 0) {
        std::wstring text(size_t(length) + 1, L'\0');
        ::GetWindowTextW(hwnd, text.data(), length + 1);
        m_url = text.c_str();
    } else if (length == 0) {
        ::SetWindowTextW(hwnd, m_url.GetString());
    }
    m_normalFont = GetWindowFont(hwnd);
    LOGFONTW font{};
    if (::GetObjectW(m_normalFont ? m_normalFont : ::GetStockObject(DEFAULT_GUI_FONT), sizeof(font), &font)) {
        font.lfUnderline = TRUE;
        m_underlineFont.DeleteObject();
        m_underlineFont.Attach(::CreateFontIndirectW(&font));
    }
    AutoSize();
}

void KHyperLink::OnUnsubclassed(HWND) { m_underlineFont.DeleteObject(); }

void KHyperLink::AutoSize() {
    HWND hwnd = Hwnd();
    if (!m_autoSize || !hwnd) return;
    const LONG_PTR style = ::GetWindowLongPtrW(hwnd, GWL_STYLE);
    const LONG_PTR type = style & SS_TYPEMASK;
    // Only plain left, centred and right-aligned text is fitted; other static types keep their
    // size.
    if (type != SS_LEFT && type != SS_CENTER && type != SS_RIGHT) return;
    HWND parent = ::GetParent(hwnd);
    RECT window{}, client{};
    ::GetWindowRect(hwnd, &window);
    ::GetClientRect(hwnd, &client);
    // SetWindowPos takes a child's position in the parent's client coordinates, not the screen's.
    if (parent) ::MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&window), 2);

    int length = ::GetWindowTextLengthW(hwnd);
    std::wstring text(size_t(length) + 1, L'\0');
    ::GetWindowTextW(hwnd, text.data(), length + 1);
    KClientDC windowDc(hwnd);
    HDC dc = windowDc.Dc();
    KSelectObject selection(dc, m_underlineFont.Font() ? m_underlineFont.Font() : m_normalFont);
    SIZE extent{};
    ::GetTextExtentPoint32W(dc, text.c_str(), length, &extent);
    selection.Restore();

    // The borders are added back: text 80 wide in a window of 104 with a client of 100 gives 84.
    // With the window at 100 to 204, centred text then starts at 152 - 42 = 110 and right-aligned
    // text at 204 - 84 = 120.
    const int width = extent.cx + (window.right - window.left) - client.right;
    const int height = extent.cy + (window.bottom - window.top) - client.bottom;
    int top = window.top;
    if (style & SS_CENTERIMAGE) top = (window.top + window.bottom) / 2 - height / 2;
    int left = window.left;
    if (type == SS_CENTER)
        left = (window.left + window.right) / 2 - width / 2;
    else if (type == SS_RIGHT)
        left = window.right - width;
    ::SetWindowPos(hwnd, nullptr, left, top, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

bool KHyperLink::Open() {
    HWND hwnd = Hwnd();
    HWND parent = hwnd ? ::GetParent(hwnd) : nullptr;
    // A notify message replaces opening: the parent gets the control id and window, and the click
    // counts as a success whatever it answers.
    if (m_notifyMessage) {
        ::SendMessageW(parent, m_notifyMessage, static_cast<WPARAM>(::GetWindowLongPtrW(hwnd, GWL_ID)),
                       reinterpret_cast<LPARAM>(hwnd));
        return true;
    }
    if (!IsWebAddress(m_url.GetString())) return false;
    return ShellOpen(KShellOpenRequest{parent, L"open", m_url.GetString(), nullptr, SW_SHOWMINIMIZED});
}

LRESULT KHyperLink::WindowProc(UINT msg, WPARAM wParam, LPARAM) {
    HWND hwnd = Hwnd();
    switch (msg) {
    case WM_MOUSEMOVE:
        // Runs once per hover, so the font and timer are not set again on each move.
        if (!m_hovered) {
            m_hovered = true;
            ::SendMessageW(hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(m_underlineFont.Font()), TRUE);
            ::InvalidateRect(hwnd, nullptr, TRUE);
            ::SetTimer(hwnd, kHoverTimer, 100, nullptr);
        }
        break;
    case WM_TIMER:
        if (wParam != kHoverTimer) break;
        {
            // Screen coordinates can be negative with several monitors, hence the signed casts:
            // 0xFFF6 is -10.
            DWORD at = ::GetMessagePos();
            POINT point{static_cast<short>(LOWORD(at)), static_cast<short>(HIWORD(at))};
            ::ScreenToClient(hwnd, &point);
            RECT client{};
            ::GetClientRect(hwnd, &client);
            if (::PtInRect(&client, point)) return 0;
            m_hovered = false;
            ::KillTimer(hwnd, kHoverTimer);
            ::SendMessageW(hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(m_normalFont), FALSE);
            // The control paints no background of its own, so the parent has to repaint this area
            // to clear the underlined text.
            if (HWND parent = ::GetParent(hwnd)) {
                RECT rect{};
                ::GetWindowRect(hwnd, &rect);
                ::MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&rect), 2);
                ::InvalidateRect(parent, &rect, TRUE);
                ::UpdateWindow(parent);
            } else {
                ::InvalidateRect(hwnd, nullptr, TRUE);
            }
        }
        return 0;
    case WM_SETCURSOR:
        if (m_linkCursor) {
            ::SetCursor(m_linkCursor);
            return 1;
        }
        break;
    case WM_NCHITTEST:
        return HTCLIENT;
    case WM_SETTEXT: {
        ::ShowWindow(hwnd, SW_HIDE);
        // The new text must be in place before AutoSize measures it.
        LRESULT result = Default();
        AutoSize();
        ::ShowWindow(hwnd, SW_SHOW);
        return result;
    }
    case WM_DESTROY:
        ::KillTimer(hwnd, kHoverTimer);
        break;
    }
    return Default();
}

bool KHyperLink::OnReflectedMessage(UINT msg, WPARAM wParam, LPARAM, LRESULT* result) {
    if (msg == WM_COMMAND && HIWORD(wParam) == STN_CLICKED) {
        // The hover colour would hide the visited one in the repaint below, so hovering ends
        // first; the next mouse move starts it again.
        m_hovered = false;
        HCURSOR old = ::SetCursor(::LoadCursorW(nullptr, IDC_WAIT));
        if (Open()) {
            m_visited = true;
            ::InvalidateRect(Hwnd(), nullptr, TRUE);
        }
        ::SetCursor(old ? old : ::LoadCursorW(nullptr, IDC_ARROW));
        *result = 0;
        return true;
    }
    // The hollow brush lets the parent's background show through; as a stock object it needs no
    // freeing.
    if (msg == WM_CTLCOLORSTATIC) {
        HDC dc = reinterpret_cast<HDC>(wParam);
        ::SetTextColor(dc, CurrentTextColour());
        ::SetBkMode(dc, TRANSPARENT);
        *result = reinterpret_cast<LRESULT>(::GetStockObject(NULL_BRUSH));
        return true;
    }
    return false;
}
