/*
 * Paints standard button controls (push and split buttons, check boxes, radio buttons, group
 * boxes) from the theme's BUTTON class instead of letting the control draw itself. WindowProc
 * updates the hot and pressed flags and invalidates the window; the later WM_PAINT reaches Paint,
 * which picks a direct or a buffered dc and calls Draw. Draw gets the theme part and state from
 * PartAndState, draws the background and glyph, then lets DrawContent add the image or text and
 * the focus rectangle. Both steps take their geometry from LayoutRect, which measures with the
 * font selected in the dc, so the control's font must be selected before Draw runs. Style and
 * check state are read from the window when needed, so just the two flags have to be kept in step
 * with messages.
 */
#include "skin/SkinButton.h"

#include "framework/KGdi.h"
#include "skin/SkinDraw.h"
#include "skin/SkinManager.h"
#include "skin/SkinMetrics.h"
#include "skin/SkinThemeClass.h"

#include <windowsx.h>

#include <algorithm>

namespace {

DWORD StyleOf(HWND hwnd) { return static_cast<DWORD>(::GetWindowLongPtrW(hwnd, GWL_STYLE)); }

// Runs a call with WS_VISIBLE off (nothing the control paints reaches the screen).
template <class F>
LRESULT Invisibly(HWND hwnd, F call) {
    const LONG_PTR style = ::GetWindowLongPtrW(hwnd, GWL_STYLE);
    const bool visible = (style & WS_VISIBLE) != 0;
    if (visible) ::SetWindowLongPtrW(hwnd, GWL_STYLE, style & ~WS_VISIBLE);
    const LRESULT r = call();
    // The style is read again, not taken from the saved copy, so that bits the call itself changed
    // survive. A control that was hidden before the call stays hidden.
    if (visible) ::SetWindowLongPtrW(hwnd, GWL_STYLE, ::GetWindowLongPtrW(hwnd, GWL_STYLE) | WS_VISIBLE);
    return r;
}

// The text as shown with keyboard cues hidden: "&x" is "x", "&&" is "&".
KString WithoutMnemonic(const KString& text) {
    KString out;
    for (int i = 0; i < text.GetLength(); ++i) {
        const wchar_t c = text.GetAt(i);
        // Taking the next character unseen turns "A&&B &C" into "A&B C". A lone "&" at the very
        // end has nothing to mark and is kept.
        if (c == L'&' && i + 1 < text.GetLength()) {
            out += text.GetAt(++i);
            continue;
        }
        out += c;
    }
    return out;
}

// Part numbers of the theme's BUTTON class; the state numbers chosen in PartAndState count within
// one part.
constexpr int kPushButton = 1, kRadioButton = 2, kCheckBox = 3, kGroupBox = 4;

}  // namespace

SkinObject* MakeSkinButton() { return new SkinButton(); }

// 255 stands for no override; the type is then the low four bits of the window style, 0 to 15.
int SkinButton::Type() const {
    return m_typeOverride != 255 ? m_typeOverride : static_cast<int>(StyleOf(m_hwnd) & 0xF);
}

// A check box or radio button with BS_PUSHLIKE counts as a push button here, so callers must ask
// this before they look at the type.
bool SkinButton::IsPushLike() const {
    const int t = Type();
    return t == BS_PUSHBUTTON || t == BS_DEFPUSHBUTTON || t == BS_OWNERDRAW || t == BS_SPLITBUTTON ||
           t == BS_DEFSPLITBUTTON || (StyleOf(m_hwnd) & BS_PUSHLIKE);
}

// Gives the LayoutRect kind that holds the text or image: 7 inside a push button, 3 beside a check
// box, 4 beside a radio button, 5 for a group caption, 0 for the whole client area. The push-like
// test comes first, so type 3 with BS_PUSHLIKE yields 7 and not 3.
int SkinButton::LayoutKind() const {
    if (IsPushLike()) return 7;
    switch (Type()) {
    case 2:
    case 3:
    case 5:
    case 6:
        return 3;
    case 4:
    case 9:
        return 4;
    case 7:
        return 5;
    default:
        return 0;
    }
}

// Owner-drawn buttons and types the skin does not know are left to the control.
bool SkinButton::Leaves() const { return Type() == BS_OWNERDRAW || Type() >= 14; }

void SkinButton::OnThemeChanged(bool wasActive, bool isActive) {
    SkinWindow::OnThemeChanged(wasActive, isActive);
    // The flags start afresh under the new theme; the next mouse or BM_SETSTATE message sets them
    // again.
    m_hot = m_pressed = false;
}

// Asks the theme for the size of the part in state 1. Without a theme class, on failure or for an
// empty size the answer is 13 by 13, so the layout never works with a zero glyph.
SIZE SkinButton::GlyphSize(int part) const {
    SkinThemeClass* c = m_manager ? m_manager->FindThemeClass(const_cast<SkinButton*>(this), L"BUTTON") : nullptr;
    SIZE size{13, 13};
    if (c && c->GetPartSize(part, 1, nullptr, 1, &size) && size.cx > 0 && size.cy > 0) return size;
    return SIZE{13, 13};
}

int SkinButton::TextHeight(HDC dc, const wchar_t* sample) const {
    SIZE size{};
    ::GetTextExtentPoint32W(dc, sample, 1, &size);
    return size.cy;
}

// Kinds 1 and 2 are the check and radio glyph, 3 and 4 the label beside them, 5 the group caption,
// 6 the group frame, 7 the inside of a push button; other values give the client area. Glyph and
// label are computed apart but from the same GlyphSize, so they must change together.
RECT SkinButton::LayoutRect(HDC dc, int kind) const {
    RECT client{};
    ::GetClientRect(m_hwnd, &client);
    const DWORD style = StyleOf(m_hwnd);
    const int cxEdge = SkinMetric(SM_CXEDGE), cyEdge = SkinMetric(SM_CYEDGE), cxBorder = SkinMetric(SM_CXBORDER);
    switch (kind) {
    case 1:
    case 2: {
        const SIZE g = GlyphSize(kind == 1 ? kCheckBox : kRadioButton);
        // The vertical alignment bits: BS_TOP is 0x400, BS_BOTTOM 0x800, and both together mean
        // centred, as does neither.
        const DWORD v = style & 0xC00;
        int top = (client.top + client.bottom - g.cy) / 2;
        if (v == BS_TOP || v == BS_BOTTOM) {
            const int h = TextHeight(dc, L" ");
            // The glyph is centred on a first or last text line of one and a quarter character
            // heights. With h = 16 the line is 20, so a 13 pixel glyph sits 3 below the top; in a
            // client 40 high, BS_BOTTOM gives 40 - 3 - 13 = 24.
            const int line = h + h / 4;
            top = v == BS_TOP ? client.top + (line - g.cy) / 2 : client.bottom - (line - g.cy) / 2 - g.cy;
        }
        const int left = (style & BS_LEFTTEXT) ? client.right - g.cx : client.left;
        return RECT{left, top, left + g.cx, top + g.cy};
    }
    case 3:
    case 4: {
        // Three pixels separate glyph and label: a 13 pixel glyph moves the label's edge in by 16.
        const int width = GlyphSize(kind == 3 ? kCheckBox : kRadioButton).cx + 3;
        RECT r = client;
        if (style & BS_LEFTTEXT)
            r.right -= width;
        else
            r.left += width;
        return r;
    }
    case 5: {
        const KString text = GetWindowTextRaw(m_hwnd);
        SIZE size{};
        // An empty caption has no width but still one line of height, which WM_SETTEXT needs to
        // wipe the caption that was there before.
        if (text.IsEmpty()) {
            ::GetTextExtentPoint32W(dc, L"x", 1, &size);
            const int left = client.left + cxBorder + 8;
            return RECT{left, client.top, left, client.top + size.cy};
        }
        RECT measure{0, 0, client.right, 0};
        ::DrawTextW(dc, text, text.GetLength(), &measure, DT_CALCRECT | DT_SINGLELINE);
        const int width = measure.right - measure.left + 2 * cxEdge;
        const DWORD h = style & 0x300;
        // In a client 200 wide with a border of 1, an edge of 2 and text of 40, the width is 44:
        // left is 9 by default, 200 - 1 - 6 - 44 = 149 for BS_RIGHT, and (200 - 44) / 2 + 1 = 79
        // for BS_CENTER.
        int left = client.left + cxBorder + 8;
        if (h == BS_RIGHT) left = client.right - cxBorder - 6 - width;
        if (h == BS_CENTER) left = (client.left + client.right - width) / 2 + cxBorder;
        return RECT{left, client.top, left + width, client.top + (measure.bottom - measure.top)};
    }
    case 6: {
        RECT r = client;
        // The frame starts half a text line down, so its top edge runs through the middle of the
        // caption.
        r.top += TextHeight(dc, L" ") / 2;
        return r;
    }
    case 7: {
        RECT r = client;
        ::InflateRect(&r, -cxEdge, -cyEdge);
        return r;
    }
    default:
        return client;
    }
}

// Part stays 0 for types without a themed part, such as BS_USERBUTTON; Draw then paints no
// background and goes straight to the content.
void SkinButton::PartAndState(int* part, int* state) const {
    const DWORD style = StyleOf(m_hwnd);
    const bool disabled = (style & WS_DISABLED) != 0;
    const int type = Type();
    const LRESULT check = ::SendMessageW(m_hwnd, BM_GETCHECK, 0, 0);
    // While the button holds the capture it counts as hot even when the mouse has been dragged off
    // it.
    const bool hot = m_hot || ::GetCapture() == m_hwnd;
    *part = 0;
    *state = 0;
    // The order of the tests is the precedence: disabled hides everything else, and hot wins over
    // checked, so a checked push-like button shows state 2 under the mouse and 3 otherwise.
    if (IsPushLike()) {
        *part = kPushButton;
        *state = disabled                                                  ? 4
                 : m_pressed                                               ? 3
                 : hot                                                     ? 2
                 : check == BST_CHECKED                                    ? 3
                 : (type == BS_DEFPUSHBUTTON || type == BS_DEFSPLITBUTTON) ? 5
                                                                           : 1;
        return;
    }
    const int base = disabled ? 4 : m_pressed ? 3 : hot ? 2 : 1;
    // The states come in groups of four (normal, hot, pressed, disabled) for unchecked, checked
    // and mixed. A disabled checked box is 4 + 4 = 8; a hot three-state box that is indeterminate
    // is 2 + 4 + 4 = 10.
    if (type == 2 || type == 3 || type == 5 || type == 6) {
        *part = kCheckBox;
        *state = base + (check ? 4 : 0) + (check == BST_INDETERMINATE && (type == 5 || type == 6) ? 4 : 0);
    } else if (type == 4 || type == 9) {
        *part = kRadioButton;
        *state = base + (check ? 4 : 0);
    } else if (type == 7) {
        *part = kGroupBox;
        *state = disabled ? 2 : 1;
    }
}

void SkinButton::Draw(HDC dc, const RECT& rect) {
    SkinThemeClass* c = m_manager ? m_manager->FindThemeClass(this, L"BUTTON") : nullptr;
    if (!c) return;
    int part = 0, state = 0;
    PartAndState(&part, &state);
    const bool disabled = (StyleOf(m_hwnd) & WS_DISABLED) != 0;
    const int type = Type();
    if (part == kPushButton) {
        c->DrawBackground(dc, part, state, rect);
        if (type == BS_SPLITBUTTON || type == BS_DEFSPLITBUTTON) {
            // The drop-down mark of a split button. For a rect 100 wide, inner.right is 96, the
            // dark and light separator lines stand at 84 and 85, and the triangle spans 88 to 94
            // with its tip at 91.
            RECT inner = rect;
            ::InflateRect(&inner, -4, -4);
            const int x = inner.right - 12;
            SkinFillSolidRect(dc, RECT{x, inner.top, x + 1, inner.bottom}, SkinColour(disabled ? 17 : 16));
            SkinFillSolidRect(dc, RECT{x + 1, inner.top, x + 2, inner.bottom}, SkinColour(20));
            const int ax = inner.right - 6, ay = (inner.top + inner.bottom) / 2;
            SkinDrawTriangle(dc, ax - 2, ay - 2, ax + 4, ay - 2, ax + 1, ay + 1, SkinColour(disabled ? 17 : 18));
        }
    } else if (part == kCheckBox || part == kRadioButton) {
        c->DrawBackground(dc, part, state, LayoutRect(dc, part == kCheckBox ? 1 : 2));
    } else if (part == kGroupBox) {
        c->DrawBackground(dc, part, state, LayoutRect(dc, 6));
        // The frame has just been drawn through the caption's place, so that stretch is filled
        // with the background again before DrawContent writes the text. Filling first would leave
        // the line across the words.
        RECT caption = LayoutRect(dc, 5);
        caption.left -= SkinMetric(SM_CXEDGE);
        if (caption.right > caption.left) FillBackground(dc, caption, WM_CTLCOLORBTN);
    }
    DrawContent(dc, part, state);
}

void SkinButton::DrawContent(HDC dc, int part, int state) {
    const DWORD style = StyleOf(m_hwnd);
    const bool pushLike = IsPushLike();
    const int kind = LayoutKind();
    RECT area = LayoutRect(dc, kind);
    // Keeps the content clear of the 12 pixels taken by the drop-down arrow.
    if (Type() == BS_SPLITBUTTON || Type() == BS_DEFSPLITBUTTON) area.right -= 12;
    const int cxBorder = SkinMetric(SM_CXBORDER), cyBorder = SkinMetric(SM_CYBORDER);
    HANDLE image = nullptr;
    UINT imageType = 0;
    SIZE size{};
    KString text;
    if (style & BS_BITMAP) {
        image = reinterpret_cast<HANDLE>(::SendMessageW(m_hwnd, BM_GETIMAGE, IMAGE_BITMAP, 0));
        BITMAP bm{};
        if (image && ::GetObjectW(image, sizeof(bm), &bm)) size = SIZE{bm.bmWidth, bm.bmHeight};
        imageType = DST_BITMAP;
    } else if (style & BS_ICON) {
        image = reinterpret_cast<HANDLE>(::SendMessageW(m_hwnd, BM_GETIMAGE, IMAGE_ICON, 0));
        int cx = 0, cy = 0;
        if (image) GetIconSize(static_cast<HICON>(image), &cx, &cy);
        size = SIZE{cx, cy};
        imageType = DST_ICON;
    } else {
        text = GetWindowTextRaw(m_hwnd);
    }
    if ((style & (BS_BITMAP | BS_ICON)) ? !image : text.IsEmpty()) return;
    const bool multiline = (style & BS_MULTILINE) != 0;
    UINT format = multiline ? (DT_WORDBREAK | DT_NOCLIP | DT_EDITCONTROL) : (DT_SINGLELINE | DT_NOCLIP);
    if (!image) {
        // The text is measured with the same format it is drawn with, so a multiline label wraps
        // at the real width. The width is clamped at 0 for controls narrower than their glyph.
        RECT measure{0, 0, std::max<LONG>(0, area.right - area.left), 0};
        ::DrawTextW(dc, text, text.GetLength(), &measure, format | DT_CALCRECT);
        size = SIZE{measure.right - measure.left, measure.bottom - measure.top};
    }
    if (pushLike && !multiline) ::InflateRect(&area, -cxBorder, -cyBorder);
    DWORD h = style & 0x300, v = style & 0xC00;
    // Without alignment bits, push-like buttons centre their content and the others start at the
    // left; vertically both are centred.
    if (!h) h = pushLike ? BS_CENTER : BS_LEFT;
    if (!v) v = BS_VCENTER;
    // The position x, y serves images, multiline text and the focus rectangle. Single-line text is
    // placed by the DT_ flags within the area instead, so both are kept in step below.
    int x = area.left + (pushLike ? cxBorder : 0), y = area.top + (pushLike ? cyBorder : 0);
    if (h == BS_RIGHT) {
        x = area.right - (pushLike ? cxBorder : 0) - size.cx;
        format |= DT_RIGHT;
    } else if (h == BS_CENTER) {
        x = (area.left + area.right - size.cx) / 2;
        format |= DT_CENTER;
    }
    if (v == BS_BOTTOM) {
        y = area.bottom - (pushLike ? cyBorder : 0) - size.cy;
        format |= DT_BOTTOM;
    } else if (v == BS_VCENTER) {
        y = (area.top + area.bottom - size.cy) / 2;
        format |= DT_VCENTER;
    }
    const LRESULT ui = ::SendMessageW(m_hwnd, WM_QUERYUISTATE, 0, 0);
    if (image) {
        ::DrawStateW(dc, nullptr, nullptr, reinterpret_cast<LPARAM>(image), 0, x, y, size.cx, size.cy,
                     imageType | (state == 4 ? DSS_DISABLED : 0));
    } else if (Type() != BS_USERBUTTON) {
        if (ui & UISF_HIDEACCEL) {
            // The mnemonic's "&" is taken out here: not every system's DrawText
            // honours DT_HIDEPREFIX (Wine's underlines regardless).
            text = WithoutMnemonic(text);
            // DT_NOPREFIX is needed because the text may still hold a real "&": "Save && &Exit"
            // has become "Save & Exit", and that "&" must not be read as a mnemonic.
            format |= DT_HIDEPREFIX | DT_NOPREFIX;
        }
        if (::GetWindowLongPtrW(m_hwnd, GWL_EXSTYLE) & WS_EX_RTLREADING) format |= DT_RTLREADING;
        ::SetTextColor(dc, SkinColour(COLOR_BTNTEXT));
        if (SkinThemeClass* c = m_manager ? m_manager->FindThemeClass(this, L"BUTTON") : nullptr) {
            // DrawText honours DT_VCENTER and DT_BOTTOM only together with DT_SINGLELINE, so
            // multiline text gets the measured rectangle, already moved into place.
            const RECT target = multiline ? RECT{x, y, x + size.cx, y + size.cy} : area;
            c->DrawText(dc, part, state, text, format, target);
        }
    }
    if (::GetFocus() == m_hwnd && !(ui & UISF_HIDEFOCUS)) {
        RECT client{};
        ::GetClientRect(m_hwnd, &client);
        RECT focus{};
        if (pushLike) {
            focus = LayoutRect(dc, 7);
            ::InflateRect(&focus, -cxBorder, -cyBorder);
        } else if (Type() == BS_USERBUTTON) {
            focus = client;
        } else {
            // The focus rectangle hugs the content. With x = 16, y = 3, a size of 40 by 13, a
            // border of 1 and an edge of 2 it is 15, 2, 58, 18; the intersection below cuts it off
            // at the client area when the text is longer than the control.
            focus = RECT{x - cxBorder, y - cyBorder, x + SkinMetric(SM_CXEDGE) + size.cx,
                         y + SkinMetric(SM_CYEDGE) + size.cy};
            ::IntersectRect(&focus, &focus, &client);
        }
        // DrawFocusRect depends on the text and background colours of the dc, so they are set to
        // black and white for the call and put back afterwards.
        const COLORREF oldText = ::SetTextColor(dc, RGB(0, 0, 0));
        const COLORREF oldBack = ::SetBkColor(dc, RGB(255, 255, 255));
        ::DrawFocusRect(dc, &focus);
        ::SetTextColor(dc, oldText);
        ::SetBkColor(dc, oldBack);
    }
}

void SkinButton::Paint(HDC dc) {
    RECT client{};
    ::GetClientRect(m_hwnd, &client);
    if (!dc || client.right <= 0 || client.bottom <= 0) return;
    auto font = reinterpret_cast<HFONT>(::SendMessageW(m_hwnd, WM_GETFONT, 0, 0));
    // Draws without filling the background first. A null font means the control has none set, and
    // the dc keeps the one it has.
    const auto direct = [&]() {
        HGDIOBJ old = font ? ::SelectObject(dc, font) : nullptr;
        ::SetBkColor(dc, SkinColour(COLOR_BTNFACE));
        ::SetBkMode(dc, TRANSPARENT);
        Draw(dc, client);
        if (old) ::SelectObject(dc, old);
    };
    // A group box lies around its sibling controls; a buffered paint would fill its whole client
    // area and cover them.
    if (Type() == BS_GROUPBOX && !IsWindowsForms()) {
        direct();
        return;
    }
    // A parent asking for transparency (the null brush) gets the button drawn
    // straight over what lies behind it.
    if (GetBackgroundBrush(dc) == static_cast<HBRUSH>(::GetStockObject(NULL_BRUSH))) {
        direct();
        return;
    }
    KMemDC mem(dc, &client);
    if (!mem.Dc()) return;
    // The glyph and label cover just part of the client area, so the buffer needs a complete
    // background before Draw.
    FillBackground(mem.Dc(), client, WM_CTLCOLORBTN);
    HGDIOBJ old = font ? ::SelectObject(mem.Dc(), font) : nullptr;
    ::SetBkMode(mem.Dc(), TRANSPARENT);
    Draw(mem.Dc(), client);
    if (old) ::SelectObject(mem.Dc(), old);
}

LRESULT SkinButton::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_CREATE: {
        // A result of -1 makes window creation fail and has to be passed on unchanged.
        if (SkinWindow::WindowProc(msg, wParam, lParam) == -1) return -1;
        ::InvalidateRect(m_hwnd, nullptr, TRUE);
        return 0;
    }
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
    case BM_SETCHECK:
    case BM_SETSTYLE:
    case WM_UPDATEUISTATE:
    case WM_CAPTURECHANGED: {
        // These messages change what the button shows, so the base handles them first and the
        // repaint then sees the new state.
        const LRESULT r = SkinWindow::WindowProc(msg, wParam, lParam);
        ::InvalidateRect(m_hwnd, nullptr, FALSE);
        return r;
    }
    // The system has already changed WS_DISABLED when this message arrives, so a repaint is enough
    // for PartAndState to pick the new state.
    case WM_ENABLE:
        ::InvalidateRect(m_hwnd, nullptr, FALSE);
        return 0;
    case WM_SETTEXT: {
        // The control paints its new text at once on WM_SETTEXT; hiding it for the call keeps that
        // unthemed drawing off the screen.
        const LRESULT r = Invisibly(m_hwnd, [&] { return SkinWindow::WindowProc(msg, wParam, lParam); });
        if (Type() == BS_GROUPBOX) {
            HDC dc = ::GetDC(m_hwnd);
            auto font = reinterpret_cast<HFONT>(::SendMessageW(m_hwnd, WM_GETFONT, 0, 0));
            // LayoutRect measures the caption with the dc's font, and a fresh dc does not have the
            // control's font.
            HGDIOBJ old = font ? ::SelectObject(dc, font) : nullptr;
            RECT strip = LayoutRect(dc, 5);
            RECT client{};
            ::GetClientRect(m_hwnd, &client);
            // The strip runs the full width because the old caption may have been longer than the
            // new one. Group boxes are drawn without a background fill, so its remains would
            // otherwise stay visible.
            strip.left = 0;
            strip.right = client.right;
            if (::IsWindowVisible(m_hwnd)) FillBackground(dc, strip, WM_CTLCOLORBTN);
            if (old) ::SelectObject(dc, old);
            ::ReleaseDC(m_hwnd, dc);
            ::InvalidateRect(m_hwnd, &strip, FALSE);  // the caption strip only: no flicker of the frame
        } else {
            ::InvalidateRect(m_hwnd, nullptr, FALSE);
        }
        return r;
    }
    case WM_PAINT: {
        KPaintDC paint(m_hwnd, reinterpret_cast<HDC>(wParam));
        Paint(paint.Dc());
        return 0;
    }
    // Reports the background as erased; Paint fills it itself, and erasing on the screen first
    // would flicker.
    case WM_ERASEBKGND:
        return 1;
    case BM_SETSTATE:
        Invisibly(m_hwnd, [&] { return SkinWindow::WindowProc(msg, wParam, lParam); });
        // The control keeps its own pressed state through the hidden call; this copy is what
        // PartAndState reads.
        m_pressed = wParam != 0;
        ::InvalidateRect(m_hwnd, nullptr, FALSE);
        return 0;
    case WM_MOUSEMOVE:
    case WM_MOUSELEAVE: {
        if (Type() == BS_GROUPBOX) return 0;
        const LRESULT r = SkinWindow::WindowProc(msg, wParam, lParam);
        RECT client{};
        ::GetClientRect(m_hwnd, &client);
        // During capture, moves arrive from outside the window too, so the position is tested.
        // WM_MOUSELEAVE always gives false.
        const bool hot = msg == WM_MOUSEMOVE && ::PtInRect(&client, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
        if (hot != m_hot) {
            m_hot = hot;
            ::InvalidateRect(m_hwnd, nullptr, FALSE);
            // A leave request is used up by one WM_MOUSELEAVE, so it is made again each time the
            // button turns hot.
            if (hot) {
                TRACKMOUSEEVENT tme{sizeof(tme), TME_LEAVE, m_hwnd, HOVER_DEFAULT};
                ::TrackMouseEvent(&tme);
            }
        }
        return r;
    }
    case WM_PRINTCLIENT:
        if (!(lParam & PRF_CLIENT)) return SkinWindow::WindowProc(msg, wParam, lParam);
        Paint(reinterpret_cast<HDC>(wParam));
        return 1;
    default:
        return SkinWindow::WindowProc(msg, wParam, lParam);
    }
}

bool SkinButton::OnSubclassMessage(UINT msg, WPARAM& wParam, LPARAM& lParam, LRESULT& result) {
    if (Leaves()) return false;
    return SkinWindow::OnSubclassMessage(msg, wParam, lParam, result);
}

bool SkinButton::OnDefProcMessage(UINT msg, WPARAM& wParam, LPARAM& lParam, LRESULT& result) {
    if (Leaves()) return false;
    // Here wParam is the dc supplied by the caller, so painting goes straight into it, without
    // KPaintDC. Messages without a dc take the base class's way.
    if ((msg == WM_PAINT || msg == WM_PRINTCLIENT) && wParam) {
        Paint(reinterpret_cast<HDC>(wParam));
        result = msg == WM_PRINTCLIENT ? 1 : 0;
        return true;
    }
    return SkinWindow::OnDefProcMessage(msg, wParam, lParam, result);
}

bool SkinButton::UsesDefProcPath(UINT msg) const {
    if (msg == WM_TIMER) return false;
    // For Windows Forms buttons just the WM_CTLCOLOR messages, from WM_CTLCOLORMSGBOX to
    // WM_CTLCOLORSTATIC, may take this path.
    if (IsWindowsForms() && !(msg >= WM_CTLCOLORMSGBOX && msg <= WM_CTLCOLORSTATIC)) return false;
    return SkinWindow::UsesDefProcPath(msg);
}
