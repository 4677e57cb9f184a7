/*
 * Implements the common behaviour of bars docked along the edges of a frame: layout, borders and
 * gripper, command updating, and passing control notifications on to the owner. For layout, the
 * bars receive the same KLayoutRecord one after another; OnSizeParent asks CalcDynamicLayout for a
 * size, cuts that strip from freeRect and places the window with RepositionWindow, so the order in
 * which bars are asked decides which lies outermost. The bits of m_barStyle steer both layout and
 * painting. Colours and border widths come from one KSysData object shared by the bars and
 * refreshed when the system colours change.
 */
#include "framework/KControlBar.h"

#include "framework/KDraw.h"
#include "framework/KWindowUtil.h"

#include <algorithm>

using namespace barstyle;

// The brush belongs to the system and must not be deleted.
void KSysData::UpdateColours() {
    btnFaceBrush = ::GetSysColorBrush(COLOR_BTNFACE);
    btnText = ::GetSysColor(COLOR_BTNTEXT);
    btnShadow = ::GetSysColor(COLOR_BTNSHADOW);
    btnHighlight = ::GetSysColor(COLOR_BTNHIGHLIGHT);
    windowFrame = ::GetSysColor(COLOR_WINDOWFRAME);
}

// The object is built on the first call. Callers get a reference to that same object, so an
// UpdateColours call from one bar is seen by the others.
KSysData& KSysData::Get() {
    static KSysData data = [] {
        KSysData d;
        // Every system this program runs on is of the fourth generation or later.
        d.win4 = true;
        d.process4 = true;
        d.cxBorder2 = d.cyBorder2 = 2;
        d.UpdateColours();
        return d;
    }();
    return data;
}

// The rectangle is in the parent's client coordinates, so the current window rectangle is mapped
// from screen to parent before the two are compared. A window already in place is left alone,
// which avoids a needless move and repaint.
void RepositionWindow(KLayoutRecord* layout, HWND hwnd, const RECT& rect) {
    HWND parent = ::GetParent(hwnd);
    RECT old;
    ::GetWindowRect(hwnd, &old);
    ::MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&old), 2);
    if (::EqualRect(&old, &rect)) return;
    const UINT flags = SWP_NOACTIVATE | SWP_NOZORDER;
    if (layout && layout->deferral) {
        // DeferWindowPos may return a different handle from the one it was given, and the next bar
        // must continue with the new one.
        layout->deferral = ::DeferWindowPos(layout->deferral, hwnd, nullptr, rect.left, rect.top,
                                            rect.right - rect.left, rect.bottom - rect.top, flags);
    } else {
        ::SetWindowPos(hwnd, nullptr, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, flags);
    }
}

K_BEGIN_MESSAGE_MAP(KControlBar, KWindow)
    K_ON_WM_CREATE(OnCreate)
    K_ON_MESSAGE(kMsgSizeParent, OnSizeParent)
    K_ON_MESSAGE(kMsgIdleUpdate, OnIdleUpdateCmdUI)
    K_ON_MESSAGE(kMsgInitialUpdate, OnInitialUpdate)
    K_ON_MESSAGE(WM_MOUSEACTIVATE, OnMouseActivate)
    K_ON_MESSAGE(WM_WINDOWPOSCHANGING, OnWindowPosChanging)
    K_ON_MESSAGE(WM_SYSCOLORCHANGE, OnSysColorChange)
    K_ON_MESSAGE(WM_CANCELMODE, OnDefaultMessage)
    K_ON_MESSAGE(WM_ERASEBKGND, OnDefaultMessage)
    K_ON_MESSAGE(WM_SHOWWINDOW, OnDefaultMessage)
    K_ON_MESSAGE(WM_LBUTTONDOWN, OnDefaultMessage)
    K_ON_MESSAGE(WM_LBUTTONDBLCLK, OnDefaultMessage)
    K_ON_WM_CTLCOLOR(OnCtlColor)
K_END_MESSAGE_MAP()

void KControlBar::SetBarStyle(uint32_t style) {
    // The new style is stored before the hook runs, so OnBarStyleChange already sees it in
    // m_barStyle. Setting the same style again does not call the hook.
    uint32_t old = m_barStyle;
    m_barStyle = style;
    if (old != style) OnBarStyleChange(old, style);
}

// 0x7FFF stands for "as long as there is room": OnSizeParent cuts it down to the free area, so
// with 800 pixels free a stretched horizontal bar gets a width of 800. The thickness here is 0, so
// a bar that needs room must override one of the layout methods.
SIZE KControlBar::CalcFixedLayout(bool stretch, bool horizontal) {
    if (!stretch) return {0, 0};
    return horizontal ? SIZE{0x7FFF, 0} : SIZE{0, 0x7FFF};
}

SIZE KControlBar::CalcDynamicLayout(int, uint32_t mode) {
    return CalcFixedLayout((mode & layoutmode::kStretch) != 0, (mode & layoutmode::kHorizontal) != 0);
}

void KControlBar::OnBarStyleChange(uint32_t, uint32_t) {}

void KControlBar::SetBorders(int left, int top, int right, int bottom) {
    m_cxLeftBorder = left;
    m_cyTopBorder = top;
    m_cxRightBorder = right;
    m_cyBottomBorder = bottom;
}

HWND KControlBar::Owner() const { return OwnerOverride() ? OwnerOverride() : ::GetParent(Hwnd()); }

// Shrinks the rectangle to the area left for the bar's contents. The four margins are named for a
// horizontal bar and turn with a vertical one, where the top margin applies at the left and the
// left margin at the top; the border bits keep their physical sides. For a horizontal bar with
// kBorderLeft, a left margin of 6 and a gripper, left moves by 2 + 6 + 7 = 15.
void KControlBar::CalcInsideRect(RECT& rect, bool horizontal) const {
    const KSysData& sys = KSysData::Get();
    if (m_barStyle & kBorderLeft) rect.left += sys.cxBorder2;
    if (m_barStyle & kBorderTop) rect.top += sys.cyBorder2;
    if (m_barStyle & kBorderRight) rect.right -= sys.cxBorder2;
    if (m_barStyle & kBorderBottom) rect.bottom -= sys.cyBorder2;
    const bool gripper = (m_barStyle & kGripper) && !(m_barStyle & kFloating);
    if (horizontal) {
        rect.left += m_cxLeftBorder;
        rect.top += m_cyTopBorder;
        rect.right -= m_cxRightBorder;
        rect.bottom -= m_cyBottomBorder;
        if (gripper) rect.left += 7;
    } else {
        rect.left += m_cyTopBorder;
        rect.top += m_cxLeftBorder;
        rect.right -= m_cyBottomBorder;
        rect.bottom -= m_cxRightBorder;
        if (gripper) rect.top += 7;
    }
}

// Paints the borders and also shrinks the caller's rectangle by 2 on each bordered side, so that
// EraseNonClient can fill what remains. Without border bits the rectangle is unchanged.
void KControlBar::DrawBorders(HDC dc, RECT& rect) const {
    const uint32_t style = m_barStyle;
    if (!(style & kBorderAny)) return;
    const KSysData& sys = KSysData::Get();
    const COLORREF colour = sys.win4 ? sys.btnShadow : sys.windowFrame;
    RECT r = rect;
    if (style & kBorder3D) {
        // Leaves room for the highlight line outside the shadow line at the right and bottom. In a
        // window 100 wide, the right shadow lies at x = 98 and the highlight at x = 99.
        r.right -= 1;
        r.bottom -= 1;
    }
    const int width = r.right - r.left, height = r.bottom - r.top;
    // the left and right lines run between the top and bottom borders
    const int sideTop = (style & kBorderTop) ? r.top + 1 : r.top;
    // With a 3D window 30 high and both horizontal borders, height is 29 and the side lines are 27
    // high: rows 1 to 27, between the borders in rows 0 and 28.
    const int sideHeight = height - ((style & kBorderTop) ? 1 : 0) - ((style & kBorderBottom) ? 1 : 0);
    if (style & kBorderTop) FillSolidRectXY(dc, r.left, r.top, width, 1, colour);
    if (style & kBorderBottom) FillSolidRectXY(dc, r.left, r.bottom - 1, width, 1, colour);
    if (style & kBorderLeft) FillSolidRectXY(dc, r.left, sideTop, 1, sideHeight, colour);
    if (style & kBorderRight) FillSolidRectXY(dc, r.right - 1, sideTop, 1, sideHeight, colour);
    if (style & kBorder3D) {
        const COLORREF hi = sys.btnHighlight;
        if (style & kBorderTop) FillSolidRectXY(dc, r.left, r.top + 1, width, 1, hi);
        // The extra pixel fills the bottom right corner, where the right highlight column ends.
        if (style & kBorderBottom) FillSolidRectXY(dc, r.left, r.bottom, width + 1, 1, hi);
        if (style & kBorderLeft) FillSolidRectXY(dc, r.left + 1, sideTop, 1, sideHeight, hi);
        if (style & kBorderRight) FillSolidRectXY(dc, r.right, sideTop, 1, sideHeight + 1, hi);
    }
    if (style & kBorderLeft) rect.left += sys.cxBorder2;
    if (style & kBorderTop) rect.top += sys.cyBorder2;
    if (style & kBorderRight) rect.right -= sys.cxBorder2;
    if (style & kBorderBottom) rect.bottom -= sys.cyBorder2;
}

// The mark is 3 pixels thick and starts 2 pixels in, so it fits the 7 pixels that CalcInsideRect
// sets aside. A floating bar has neither the mark nor the space.
void KControlBar::DrawGripper(HDC dc, const RECT& rect) const {
    if (!(m_barStyle & kGripper) || (m_barStyle & kFloating)) return;
    const KSysData& sys = KSysData::Get();
    if (m_barStyle & (kAlignTop | kAlignBottom)) {
        Draw3dRectXY(dc, rect.left + 2, rect.top + m_cyTopBorder, 3,
                     rect.bottom - rect.top - m_cyTopBorder - m_cyBottomBorder, sys.btnHighlight, sys.btnShadow);
    } else {
        Draw3dRectXY(dc, rect.left + m_cyTopBorder, rect.top + 2,
                     rect.right - rect.left - m_cyTopBorder - m_cyBottomBorder, 3, sys.btnHighlight, sys.btnShadow);
    }
}

// Works in window coordinates, with the client area clipped out so that only the frame around it
// is painted. The order matters: the borders come first and shrink the rectangle, the clip to that
// rectangle then protects them from the background erase, and the gripper goes on top of the
// erased background.
void KControlBar::EraseNonClient() {
    HDC dc = ::GetWindowDC(Hwnd());
    if (!dc) return;
    RECT client, window;
    ::GetClientRect(Hwnd(), &client);
    ::ClientToScreen(Hwnd(), reinterpret_cast<POINT*>(&client.left));
    ::ClientToScreen(Hwnd(), reinterpret_cast<POINT*>(&client.right));
    ::GetWindowRect(Hwnd(), &window);
    ::OffsetRect(&client, -window.left, -window.top);
    ::ExcludeClipRect(dc, client.left, client.top, client.right, client.bottom);
    ::OffsetRect(&window, -window.left, -window.top);
    DrawBorders(dc, window);
    ::IntersectClipRect(dc, window.left, window.top, window.right, window.bottom);
    ::SendMessageW(Hwnd(), WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
    DrawGripper(dc, window);
    ::ReleaseDC(Hwnd(), dc);
}

bool KControlBar::PreCreateWindow(CREATESTRUCTW& cs) {
    if (!KWindow::PreCreateWindow(cs)) return false;
    cs.style |= WS_CLIPSIBLINGS;
    if (KSysData::Get().win4 && !(m_barStyle & kBorder3D)) {
        const uint32_t alignBorder = m_barStyle & (kAlignAny | kBorderAny);
        uint32_t borders = 0;
        // Matches only a bar with exactly one alignment and the single border facing the frame's
        // interior; other combinations keep their borders. A top bar with kBorderBottom, for
        // example, ends up with kBorderTop and kBorder3D. The style is written directly, so
        // OnBarStyleChange is not called.
        if (alignBorder == (kAlignLeft | kBorderRight) || alignBorder == (kAlignRight | kBorderLeft))
            borders = kBorderTop | kBorderBottom;
        else if (alignBorder == (kAlignTop | kBorderBottom))
            borders = kBorderTop;
        else if (alignBorder == (kAlignBottom | kBorderTop))
            borders = kBorderBottom;
        if (borders) m_barStyle = (m_barStyle & ~kBorderAny) | borders | kBorder3D;
    }
    return true;
}

LRESULT KControlBar::OnCreate(LPARAM) {
    if (Default() == -1) return -1;
    if (m_barStyle & kToolTips) EnableToolTips(true);
    return 0;
}

// Takes the bar's strip out of the free rectangle that the next bar will see. With (0, 0, 800,
// 600) free, a stretched top bar 30 high is placed at (0, 0, 800, 30) and leaves free.top at 30. A
// hidden or unaligned bar takes no space.
LRESULT KControlBar::OnSizeParent(WPARAM, LPARAM lParam) {
    auto* layout = reinterpret_cast<KLayoutRecord*>(lParam);
    if (!layout || !::IsWindowVisible(Hwnd()) || !(m_barStyle & kAlignAny)) return 0;
    uint32_t mode = layout->stretch ? layoutmode::kStretch : 0;
    if ((m_barStyle & kDynamicSize) && (m_barStyle & kFloating))
        mode |= layoutmode::kHorizontal | layoutmode::kMruWidth;
    else if (m_barStyle & (kAlignTop | kAlignBottom))
        mode |= layoutmode::kHorizontal | layoutmode::kHorizontalDock;
    else
        mode |= layoutmode::kVerticalDock;
    SIZE size = CalcDynamicLayout(-1, mode);
    RECT& free = layout->freeRect;
    // This also turns the 0x7FFF of a stretched bar into the real length available.
    size.cx = std::min<LONG>(size.cx, free.right - free.left);
    size.cy = std::min<LONG>(size.cy, free.bottom - free.top);
    POINT corner = {free.left, free.top};
    if (m_barStyle & (kAlignTop | kAlignBottom)) {
        // Thicknesses add up across the stacking direction, while the length is the largest seen
        // so far.
        layout->total.cy += size.cy;
        layout->total.cx = std::max(layout->total.cx, size.cx);
        if (m_barStyle & kAlignTop) {
            free.top += size.cy;
        } else {
            corner.y = free.bottom - size.cy;
            free.bottom -= size.cy;
        }
    } else {
        layout->total.cx += size.cx;
        layout->total.cy = std::max(layout->total.cy, size.cy);
        if (m_barStyle & kAlignLeft) {
            free.left += size.cx;
        } else {
            corner.x = free.right - size.cx;
            free.right -= size.cx;
        }
    }
    RECT bar = {corner.x, corner.y, corner.x + size.cx, corner.y + size.cy};
    RepositionWindow(layout, Hwnd(), bar);
    return 0;
}

// May return null when there is no frame above the bar; the callers then skip the update.
KWindow* KControlBar::UpdateTarget() const {
    KWindow* owner = KWindow::FromHandle(Owner());
    if (owner && owner->IsFrameWnd()) return owner;
    return GetParentFrame();
}

LRESULT KControlBar::OnIdleUpdateCmdUI(WPARAM wParam, LPARAM) {
    // Tests the bar's own style bit, so a bar inside a hidden parent is still updated, which
    // IsWindowVisible would prevent.
    if (::GetWindowLongPtrW(Hwnd(), GWL_STYLE) & WS_VISIBLE) {
        if (KWindow* target = UpdateTarget()) OnUpdateCmdUI(target, wParam != 0);
    }
    return 0;
}

LRESULT KControlBar::OnInitialUpdate(WPARAM, LPARAM) {
    if (::GetWindowLongPtrW(Hwnd(), GWL_STYLE) & WS_VISIBLE) {
        if (KWindow* target = UpdateTarget()) OnUpdateCmdUI(target, true);
    }
    return 0;
}

// MA_NOACTIVATE still delivers the click to the bar, but without making the bar the active window.
LRESULT KControlBar::OnMouseActivate(WPARAM, LPARAM) {
    ActivateTopParent();
    return MA_NOACTIVATE;
}

LRESULT KControlBar::OnWindowPosChanging(WPARAM, LPARAM lParam) {
    // Runs first because default processing may still alter the size in the WINDOWPOS, and the
    // comparison below needs the altered values.
    LRESULT result = Default();
    auto* pos = reinterpret_cast<WINDOWPOS*>(lParam);
    if (pos && !(pos->flags & SWP_NOSIZE)) {
        RECT window;
        ::GetWindowRect(Hwnd(), &window);
        const int oldCx = window.right - window.left, oldCy = window.bottom - window.top;
        if (oldCx != pos->cx || oldCy != pos->cy) {
            const KSysData& sys = KSysData::Get();
            RECT client;
            ::GetClientRect(Hwnd(), &client);
            if (m_barStyle & kBorderRight) {
                // Both the old and the new edge need repainting: the old border must vanish and
                // the new one appear. Growing from 100 to 150 wide invalidates x = 98 to 100 and
                // 148 to 150.
                for (int x : {oldCx, pos->cx}) {
                    RECT strip = {x - sys.cxBorder2, 0, x, std::max(oldCy, pos->cy)};
                    ::InvalidateRect(Hwnd(), &strip, TRUE);
                }
            }
            if (m_barStyle & kBorderBottom) {
                for (int y : {oldCy, pos->cy}) {
                    RECT strip = {0, y - sys.cyBorder2, std::max(oldCx, pos->cx), y};
                    ::InvalidateRect(Hwnd(), &strip, TRUE);
                }
            }
        }
    }
    return result;
}

LRESULT KControlBar::OnSysColorChange(WPARAM, LPARAM) {
    KSysData::Get().UpdateColours();
    return Default();
}

LRESULT KControlBar::OnDefaultMessage(WPARAM, LPARAM) { return Default(); }

// Gives dialog, button and static controls the button-face background, and likewise the list of a
// CBS_DROPDOWN combo box. Edit controls and other list boxes get the default colours. The returned
// brush is the system's own, so the control must not cause it to be deleted.
HBRUSH KControlBar::OnCtlColor(HDC dc, HWND control, UINT type) {
    static const COLORREF windowText = ::GetSysColor(COLOR_WINDOWTEXT);
    bool ours = type == CTLCOLOR_DLG || type == CTLCOLOR_BTN || type == CTLCOLOR_STATIC;
    if (type == CTLCOLOR_LISTBOX && control && IsComboBoxOfStyle(control, CBS_DROPDOWN)) ours = true;
    if (!ours || !dc) return reinterpret_cast<HBRUSH>(Default());
    const KSysData& sys = KSysData::Get();
    ::SetTextColor(dc, windowText);
    ::SetBkColor(dc, ::GetSysColor(COLOR_BTNFACE));
    return sys.btnFaceBrush;
}

LRESULT KControlBar::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    const bool toOwner =
        (msg >= WM_DRAWITEM && msg <= WM_CHARTOITEM) || msg == WM_COMPAREITEM || msg == WM_NOTIFY || msg == WM_COMMAND;
    if (!toOwner) return KWindow::WindowProc(msg, wParam, lParam);
    LRESULT result = 0;
    // The bar's own handlers get the first chance; only what they leave unhandled is sent to the
    // owner, whose result is returned to the control.
    if (OnWndMsg(msg, wParam, lParam, &result)) return result;
    result = ::SendMessageW(Owner(), msg, wParam, lParam);
    if (msg == WM_NOTIFY) {
        auto* header = reinterpret_cast<NMHDR*>(lParam);
        if (header && (header->code == TTN_NEEDTEXTW || header->code == TTN_NEEDTEXTA)) {
            bool empty;
            if (header->code == TTN_NEEDTEXTW) {
                auto* t = reinterpret_cast<NMTTDISPINFOW*>(lParam);
                empty = !t->lpszText || (t->lpszText == t->szText ? t->szText[0] == 0 : t->lpszText[0] == 0);
            } else {
                auto* t = reinterpret_cast<NMTTDISPINFOA*>(lParam);
                empty = !t->lpszText || (t->lpszText == t->szText ? t->szText[0] == 0 : t->lpszText[0] == 0);
            }
            // The owner supplied no tool-tip text, so the bar's base class gets the request as a
            // fallback.
            if (empty) return KWindow::WindowProc(msg, wParam, lParam);
        }
    }
    return result;
}

// The owner and the frames above it see the message before IsDialogMessageW does, so their key
// handling takes precedence over dialog navigation such as Tab. True means the message has been
// dealt with and must not be dispatched again.
bool KControlBar::PreTranslateMessage(MSG* msg) {
    KWindow::PreTranslateMessage(msg);  // the tool-tip relay; it never consumes
    for (KWindow* w = KWindow::FromHandle(Owner()); w; w = w->GetParentFrame()) {
        if (w->PreTranslateMessage(msg)) return true;
    }
    const bool keyboard = msg->message >= WM_KEYFIRST && msg->message <= 0x108;
    const bool mouse = msg->message >= WM_MOUSEFIRST && msg->message <= 0x209;
    // Messages outside the two ranges, such as timers and paints, skip the dialog handling and are
    // left to the caller.
    if (keyboard || mouse) return ::IsDialogMessageW(Hwnd(), msg) != FALSE;
    return false;
}
