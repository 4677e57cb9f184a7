/*
 * Takes over the painting of a static control: the setters store colours, shadow and font and call
 * Redraw, which repaints at once, and WindowProc sends WM_PAINT and WM_PRINTCLIENT to Paint. Paint
 * works in a memory DC, turns the control's SS_ styles into DrawTextW flags and draws the shadow
 * before the text. The text stays in the control while the font is the label's own copy, so
 * WM_SETTEXT and WM_SETFONT are intercepted to keep the picture in step.
 */
#include "framework/KColorLabel.h"

#include "framework/KDraw.h"
#include "framework/KGdi.h"
#include "framework/KWindowUtil.h"

#include <string>

KColorLabel::KColorLabel() : m_textColour(::GetSysColor(COLOR_BTNTEXT)), m_backColour(::GetSysColor(COLOR_BTNFACE)) {}

KColorLabel::~KColorLabel() {
    // The window goes first (it may still paint with the font).
    if (Hwnd()) DestroyWindow();
    m_font.DeleteObject();
}

void KColorLabel::CopyFont(HFONT from) {
    LOGFONTW font{};
    // A null or unreadable font leaves the present one in place. Otherwise a copy is made, since
    // the given handle still belongs to the caller, who may delete it.
    if (!from || !::GetObjectW(from, sizeof(font), &font)) return;
    KGdiObject copy;
    copy.Attach(::CreateFontIndirectW(&font));
    m_font = std::move(copy);
}

void KColorLabel::OnSubclassed() {
    // A font chosen with SetFont before the window was attached wins over the control's.
    if (!m_font.Font()) CopyFont(GetWindowFont(Hwnd()));
}

void KColorLabel::SetFont(const wchar_t* faceName, int tenthsOfPoint, bool bold, bool italic, bool underline) {
    KClientDC screenDc;
    HDC screen = screenDc.Dc();
    LOGFONTW font{};
    // 720 is 72 points to the inch times ten: 90 tenths at 96 dpi give 90 * 96 / 720 = 12. The
    // minus sign asks for the character height, without internal leading.
    font.lfHeight = -::MulDiv(tenthsOfPoint, ::GetDeviceCaps(screen, LOGPIXELSY), 720);
    font.lfWeight = bold ? FW_BOLD : FW_NORMAL;
    font.lfItalic = italic ? TRUE : FALSE;
    font.lfUnderline = underline ? TRUE : FALSE;
    font.lfCharSet = DEFAULT_CHARSET;
    lstrcpynW(font.lfFaceName, faceName ? faceName : L"", LF_FACESIZE);
    KGdiObject made;
    made.Attach(::CreateFontIndirectW(&font));
    m_font = std::move(made);
    Redraw();
}

void KColorLabel::SetTextColor(COLORREF colour) {
    if (colour == m_textColour) return;
    m_textColour = colour;
    Redraw();
}

void KColorLabel::SetBackColors(COLORREF first, COLORREF second) {
    if (first == m_backColour && second == m_backColour) return;
    m_backColour = first;
    m_backColour2 = second;
    Redraw();
}

void KColorLabel::SetShadow(int mode, COLORREF colour) {
    if (mode == m_shadowMode && colour == m_shadowColour) return;
    m_shadowMode = mode;
    m_shadowColour = colour;
    Redraw();
}

void KColorLabel::Redraw() {
    ++m_redraws;
    if (Hwnd()) ::RedrawWindow(Hwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
}

void KColorLabel::Paint(HDC given) {
    HWND hwnd = Hwnd();
    KPaintDC paint(hwnd, given);
    RECT client{};
    ::GetClientRect(hwnd, &client);
    KMemDC dc(paint.Dc(), &client);
    HDC target = dc.Dc();
    if (m_backColour2 == CLR_INVALID || m_backColour2 == m_backColour) {
        FillSolidRect(target, &client, m_backColour);
    } else {
        FillGradient(target, &client, m_backColour, m_backColour2, true);
    }

    int length = ::GetWindowTextLengthW(hwnd);
    if (length <= 0) return;
    std::wstring text(size_t(length) + 1, L'\0');
    ::GetWindowTextW(hwnd, text.data(), length + 1);

    const LONG_PTR style = ::GetWindowLongPtrW(hwnd, GWL_STYLE);
    const LONG_PTR type = style & SS_TYPEMASK;
    UINT format = 0;
    if (type == SS_SIMPLE) {
        format = DT_SINGLELINE;
        if (style & SS_CENTERIMAGE) format |= DT_VCENTER;
        if (style & SS_NOPREFIX) format |= DT_NOPREFIX;
    } else {
        format = type == SS_LEFTNOWORDWRAP ? DT_EXPANDTABS : DT_EXPANDTABS | DT_WORDBREAK;
        if (type == SS_CENTER) format |= DT_CENTER;
        if (type == SS_RIGHT) format |= DT_RIGHT;
        LONG_PTR ellipsis = style & SS_ELLIPSISMASK;
        if (ellipsis == SS_ENDELLIPSIS) format |= DT_END_ELLIPSIS;
        if (ellipsis == SS_PATHELLIPSIS) format |= DT_PATH_ELLIPSIS;
        if (ellipsis == SS_WORDELLIPSIS) format |= DT_WORD_ELLIPSIS;
        // DT_VCENTER works only on single-line text, hence the pair.
        if (style & SS_CENTERIMAGE) format |= DT_SINGLELINE | DT_VCENTER;
        if (style & SS_NOPREFIX) format |= DT_NOPREFIX;
    }
    ::SetBkMode(target, TRANSPARENT);
    KSelectObject selection(target, m_font.Font() ? m_font.Font() : GetWindowFont(hwnd));
    if (m_shadowMode) {
        RECT shadow = client;
        int d = m_shadowMode == 1 ? 1 : -1;
        ::OffsetRect(&shadow, d, d);
        ::SetTextColor(target, m_shadowColour);
        ::DrawTextW(target, text.c_str(), length, &shadow, format);
    }
    ::SetTextColor(target, m_textColour);
    ::DrawTextW(target, text.c_str(), length, &client, format);
    selection.Restore();
}

LRESULT KColorLabel::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_PAINT:
    case WM_PRINTCLIENT:
        Paint(reinterpret_cast<HDC>(wParam));
        return 0;
    case WM_ERASEBKGND:
        // Claims the background as erased: Paint fills it in the buffer, and an erase on the
        // screen beforehand would flicker.
        return 1;
    // A static control draws its new text straight to the screen, so redrawing is off while it
    // stores the text, and the label then paints itself.
    case WM_SETTEXT: {
        ::SendMessageW(Hwnd(), WM_SETREDRAW, FALSE, 0);
        LRESULT result = Default();
        ::SendMessageW(Hwnd(), WM_SETREDRAW, TRUE, 0);
        Redraw();
        return result;
    }
    case WM_SETFONT: {
        // The control gets the font with a redraw flag of 0, so that it does not paint in its own
        // style; the caller's flag decides below whether the label repaints.
        LRESULT result = CallNextSubclassProc(m_node, msg, wParam, 0);
        if (wParam) {
            CopyFont(reinterpret_cast<HFONT>(wParam));
            if (LOWORD(lParam)) Redraw();
        }
        return result;
    }
    }
    return Default();
}
