#include "skin/SkinWindow.h"

#include "framework/KGdi.h"
#include "framework/KSubclass.h"
#include "skin/SkinDraw.h"
#include "skin/SkinImage.h"
#include "skin/SkinManager.h"
#include "skin/SkinMetrics.h"
#include "skin/SkinSchema.h"
#include "skin/SkinSchemaNames.h"
#include "skin/SkinThemeClass.h"

#include <windowsx.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cwchar>

namespace {

volatile LONG g_altPending = 0;
constexpr UINT kIsActiveIcon = 0x0035;  // WM_ISACTIVEICON

DWORD StyleOf(HWND hwnd) { return static_cast<DWORD>(::GetWindowLongPtrW(hwnd, GWL_STYLE)); }
DWORD ExStyleOf(HWND hwnd) { return static_cast<DWORD>(::GetWindowLongPtrW(hwnd, GWL_EXSTYLE)); }
bool Captioned(DWORD style) { return (style & WS_CAPTION) == WS_CAPTION; }
bool IsMdiChild(HWND hwnd) { return (ExStyleOf(hwnd) & WS_EX_MDICHILD) != 0; }

SIZE WindowSize(HWND hwnd) {
    RECT r{};
    ::GetWindowRect(hwnd, &r);
    return SIZE{r.right - r.left, r.bottom - r.top};
}

// Whether the vertical bar has a flat style (FlatSB_GetScrollProp answers).
bool HasFlatScrollBars(HWND hwnd) {
    using Fn = BOOL(WINAPI*)(HWND, int, LPINT);
    HMODULE comctl = ::GetModuleHandleW(L"comctl32.dll");
    auto get = comctl ? reinterpret_cast<Fn>(reinterpret_cast<void*>(::GetProcAddress(comctl, "FlatSB_GetScrollProp")))
                      : nullptr;
    int value = 0;
    return get && get(hwnd, WSB_PROP_VSTYLE, &value) && value != 0;
}

int Metric(const SkinObject* object, int index) {
    const SkinMetrics* m = object->GetMetrics();
    return m ? m->Metric(index) : ::GetSystemMetrics(index);
}

HBRUSH SkinBrush(const SkinObject* object, int index) {
    const SkinMetrics* m = object->GetMetrics();
    HBRUSH brush = m ? m->GetBrush(index) : nullptr;
    return brush ? brush : ::GetSysColorBrush(index);
}

// The brush a WM_CTLCOLOR... answer stands for: 1 to 30 a skin colour + 1.
HBRUSH BrushOfAnswer(const SkinObject* object, LRESULT answer) {
    if (answer > 0 && answer <= 30) return SkinBrush(object, static_cast<int>(answer) - 1);
    return reinterpret_cast<HBRUSH>(answer);
}

bool IsComboDropList(HWND child) {
    wchar_t name[16] = {};
    if (!child || !::GetClassNameW(child, name, 16) || ::lstrcmpiW(name, L"ComboBox") != 0) return false;
    return (StyleOf(child) & 3) == CBS_DROPDOWNLIST;
}

}  // namespace

// ---- Caption buttons ----

int SkinWindowButton::State(bool windowActive) const {
    int state = 1;
    if (!m_enabled)
        state = 4;
    else if (m_owner->PressedButton() == this && m_owner->HotButton() == this)
        state = 3;
    else if (m_owner->HotButton() == this && !m_owner->PressedButton())
        state = 2;
    return windowActive ? state : state + 4;
}

void SkinWindowButton::Draw(HDC dc, bool windowActive) {
    SkinManager* manager = GetSkinManager();
    if (SkinThemeClass* c = manager ? manager->FindThemeClass(m_owner, L"WINDOW") : nullptr)
        c->DrawBackground(dc, m_part, State(windowActive), m_rect);
}

// ---- SkinWindow ----

SkinWindow::SkinWindow() {
    m_bars[0].vertical = false;
    m_bars[0].kind = ScrollBarState::kHorizontal;
    m_bars[1].vertical = true;
    m_bars[1].kind = ScrollBarState::kVertical;
}

SkinObject* MakeSkinWindow() { return new SkinWindow(); }

bool SkinWindow::AltPending() { return g_altPending != 0; }

bool SkinWindow::FeatureOn(int feature) const { return m_manager && (m_manager->Features() & feature) != 0; }

bool SkinWindow::FramesOn() const { return IsSkinActive() && GetSchema() && FeatureOn(SkinManager::kFrames); }

bool SkinWindow::HasCaption() const { return m_hwnd && Captioned(StyleOf(m_hwnd)); }

RECT SkinWindow::Borders() const {
    SkinSchema* schema = GetSchema();
    if (!schema || !m_hwnd) return RECT{};
    return schema->Frame()->GetFrameBorders(StyleOf(m_hwnd), ExStyleOf(m_hwnd));
}

SkinCaptionButton* SkinWindow::CaptionButton(int i) {
    return i >= 0 && i < CaptionButtonCount() ? m_buttons[static_cast<std::size_t>(i)].get() : nullptr;
}

POINT SkinWindow::ToWindow(int x, int y) const {
    POINT p{x, y};
    ScreenToWindowMirrored(m_hwnd, &p);
    return p;
}

void SkinWindow::UpdateCaptionButtons() {
    if (!HasCaption()) {
        m_buttons.clear();
        m_hot = m_pressed = nullptr;
        m_savedStyle = m_savedExStyle = -1;
        return;
    }
    const DWORD style = StyleOf(m_hwnd), ex = ExStyleOf(m_hwnd);
    if (static_cast<LONG_PTR>(style) == m_savedStyle && static_cast<LONG_PTR>(ex) == m_savedExStyle) return;
    m_savedStyle = style;
    m_savedExStyle = ex;
    m_buttons.clear();
    m_hot = m_pressed = nullptr;
    const bool tool = (ex & WS_EX_TOOLWINDOW) != 0;
    const bool sysMenu = (style & WS_SYSMENU) != 0;
    const bool boxes = !tool && sysMenu && (style & (WS_MAXIMIZEBOX | WS_MINIMIZEBOX));
    const bool maximised = (style & WS_MAXIMIZE) != 0, minimised = (style & WS_MINIMIZE) != 0;
    const auto add = [&](int hit, int part, int command, bool enabled) {
        m_buttons.push_back(std::make_unique<SkinWindowButton>(this, hit, part, command, enabled));
    };
    if (sysMenu) {
        bool enabled = true;
        if (!tool && !(ex & WS_EX_MDICHILD)) {
            if (HMENU menu = ::GetSystemMenu(m_hwnd, FALSE)) {
                const UINT state = ::GetMenuState(menu, SC_CLOSE, MF_BYCOMMAND);
                if (state != static_cast<UINT>(-1) && (state & (MF_GRAYED | MF_DISABLED))) enabled = false;
            }
        }
        add(HTCLOSE, tool ? 19 : 18, SC_CLOSE, enabled);
    }
    const bool maxBox = (style & WS_MAXIMIZEBOX) != 0, minBox = (style & WS_MINIMIZEBOX) != 0;
    if (boxes && !maximised) add(HTMAXBUTTON, 17, SC_MAXIMIZE, maxBox);
    if (boxes && maximised && !minimised) add(HTMAXBUTTON, 21, SC_RESTORE, maxBox);
    if (boxes && !minimised) add(HTMINBUTTON, 15, SC_MINIMIZE, minBox);
    if (boxes && minimised) add(HTMINBUTTON, 21, SC_RESTORE, minBox);
    if ((ex & WS_EX_CONTEXTHELP) && !tool && sysMenu) add(HTHELP, 23, SC_CONTEXTHELP, true);
}

void SkinWindow::RefreshCaptionButtons() {
    m_savedStyle = m_savedExStyle = -1;
    UpdateCaptionButtons();
    OnMenuChanged();
    RepaintFrame();
}

SkinWindowButton* SkinWindow::ButtonAt(int x, int y) const {
    const DWORD style = StyleOf(m_hwnd);
    const bool maximisedTop = (style & WS_MAXIMIZE) && !(style & WS_CHILD);
    for (std::size_t i = 0; i < m_buttons.size(); ++i) {
        RECT r = m_buttons[i]->Rect();
        if (maximisedTop) {
            r.top -= 2;  // the screen edge hits the buttons of a maximised window
            if (i == 0) r.right += 2;
        }
        const POINT p{x, y};
        if (::PtInRect(&r, p) && m_buttons[i]->Enabled()) return m_buttons[i].get();
    }
    return nullptr;
}

void SkinWindow::RepaintFrame() {
    if (!m_hwnd || !::IsWindow(m_hwnd)) return;
    if (!FeatureOn(SkinManager::kFrames)) {
        ::SendMessageW(m_hwnd, WM_NCPAINT, 0, 0);
        return;
    }
    if (HDC dc = ::GetWindowDC(m_hwnd)) {
        DrawFrame(dc);
        ::ReleaseDC(m_hwnd, dc);
    }
}

void SkinWindow::DrawFrame(HDC dc) {
    if (m_recalc > 0 || !dc || !FramesOn()) return;
    SkinSchema* schema = GetSchema();
    SkinFrame* frame = schema->Frame();
    HDC savedPaint = m_paintDc;
    m_paintDc = dc;
    UpdateCaptionButtons();
    frame->DrawFrame(dc, *this);
    ScrollBarState* shown[2] = {m_hasVertical ? &m_bars[1] : nullptr, m_hasHorizontal ? &m_bars[0] : nullptr};
    for (ScrollBarState* bar : shown) {
        if (!bar) continue;
        bar->shown = true;
        if (!(m_tracking && m_tracking->thumbDrag && m_tracking->bar == bar)) UpdateScrollBarLayout(*bar);
        if (bar->rect.right <= bar->rect.left || bar->rect.bottom <= bar->rect.top) continue;
        KMemDC mem(dc, &bar->rect);
        if (mem.Dc()) DrawScrollBar(mem.Dc(), *bar);
    }
    if (m_hasVertical && m_hasHorizontal) {
        const RECT corner{m_bars[1].rect.left, m_bars[0].rect.top, m_bars[1].rect.right, m_bars[0].rect.bottom};
        SkinFillSolidRect(dc, corner, frame->GetDefaultBackColor());
        if (CanShowSizeGrip())
            if (SkinThemeClass* c = m_manager->FindThemeClass(this, L"SCROLLBAR"))
                c->DrawBackground(dc, kScrollBarSizeBox, 1, corner);
    }
    m_paintDc = savedPaint;
}

HBRUSH SkinWindow::GetBackgroundBrush(HDC dc) {
    const UINT msg = CtlColorMsg();
    HWND parent = (StyleOf(m_hwnd) & WS_CHILD) ? ::GetParent(m_hwnd) : nullptr;
    if (parent) {
        const LRESULT answer =
            ::SendMessageW(parent, msg, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(m_hwnd));
        if (answer) return BrushOfAnswer(this, answer);
    }
    return SkinBrush(this, msg == WM_CTLCOLOREDIT || msg == WM_CTLCOLORLISTBOX ? COLOR_WINDOW : COLOR_BTNFACE);
}

HBRUSH SkinWindow::FillBackground(HDC dc, const RECT& rect, UINT ctlColorMsg) {
    HWND parent = (StyleOf(m_hwnd) & WS_CHILD) ? ::GetParent(m_hwnd) : nullptr;
    HBRUSH brush = nullptr;
    if (parent) {
        const LRESULT answer =
            ::SendMessageW(parent, ctlColorMsg, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(m_hwnd));
        if (answer) brush = BrushOfAnswer(this, answer);
    }
    if (!brush) brush = SkinBrush(this, COLOR_BTNFACE);
    ::FillRect(dc, &rect, brush);
    return brush;
}

HWND SkinWindow::TopLevelOwner(HWND window) {
    HWND current = window;
    for (int guard = 0; current && guard < 1000; ++guard) {
        HWND next = (StyleOf(current) & WS_CHILD) ? ::GetParent(current) : ::GetWindow(current, GW_OWNER);
        if (!next) break;
        current = next;
    }
    return current;
}

HWND SkinWindow::TopLevelParent() const {
    HWND current = m_hwnd;
    for (int guard = 0; current && (StyleOf(current) & WS_CHILD) && guard < 1000; ++guard) {
        HWND parent = ::GetParent(current);
        if (!parent) break;
        current = parent;
    }
    return current;
}

bool SkinWindow::CanShowSizeGrip() const {
    RECT mine{};
    if (!::GetWindowRect(m_hwnd, &mine)) return false;
    const int edgeX = Metric(this, SM_CXEDGE), edgeY = Metric(this, SM_CYEDGE);
    HWND current = m_hwnd;
    for (int guard = 0; current && guard < 1000; ++guard) {
        const DWORD style = StyleOf(current);
        if (style & WS_THICKFRAME) {
            if (style & WS_MAXIMIZE) return false;
            RECT client{};
            ::GetClientRect(current, &client);
            POINT corner{client.right, client.bottom};
            ::ClientToScreen(current, &corner);
            const int dx = mine.right - corner.x, dy = mine.bottom - corner.y;
            return dx >= 0 && dx <= edgeX && dy >= 0 && dy <= edgeY;
        }
        if (!(style & WS_CHILD) || Captioned(style)) return false;
        current = ::GetParent(current);
    }
    return false;
}

// ---- Frame calculation and hit testing ----

void SkinWindow::RefreshBarFlags() {
    const DWORD style = StyleOf(m_hwnd);
    m_hasVertical = (style & WS_VSCROLL) != 0;
    m_hasHorizontal = (style & WS_HSCROLL) != 0;
}

LRESULT SkinWindow::OnNcCalcSize(WPARAM wParam, LPARAM lParam) {
    if (HasFlatScrollBars(m_hwnd)) {
        m_hasHorizontal = m_hasVertical = false;
        return DefaultWindowProc(WM_NCCALCSIZE, wParam, lParam);
    }
    if (!GetSchema()) return DefaultWindowProc(WM_NCCALCSIZE, wParam, lParam);
    RECT* r = nullptr;
    if (lParam) r = wParam ? &reinterpret_cast<NCCALCSIZE_PARAMS*>(lParam)->rgrc[0] : reinterpret_cast<RECT*>(lParam);
    if (!r) return 0;
    const DWORD style = StyleOf(m_hwnd), ex = ExStyleOf(m_hwnd);
    m_borders = GetSchema()->Frame()->GetFrameBorders(style, ex);
    r->left += m_borders.left;
    r->top += m_borders.top;
    r->right -= m_borders.right;
    r->bottom -= m_borders.bottom;
    RefreshBarFlags();
    if (m_hasVertical) {
        const int width = Metric(this, SM_CXVSCROLL);
        if (ex & (WS_EX_LAYOUTRTL | WS_EX_LEFTSCROLLBAR))
            r->left += width;
        else
            r->right -= width;
    }
    if (m_hasHorizontal) r->bottom -= Metric(this, SM_CYHSCROLL);
    if (r->bottom < r->top) r->bottom = r->top;
    if (r->right < r->left) r->right = r->left;
    return 0;
}

int SkinWindow::NcHitTest(int x, int y) {
    if (!FramesOn()) return 0;
    const POINT p = ToWindow(x, y);
    if (m_hasVertical) {
        const RECT r = GetScrollBarRect(SB_VERT);
        if (::PtInRect(&r, p)) return HTVSCROLL;
    }
    if (m_hasHorizontal) {
        const RECT r = GetScrollBarRect(SB_HORZ);
        if (::PtInRect(&r, p)) return HTHSCROLL;
    }
    if (m_hasVertical && m_hasHorizontal) {
        const RECT v = GetScrollBarRect(SB_VERT), h = GetScrollBarRect(SB_HORZ);
        const RECT corner{v.left, h.top, v.right, h.bottom};
        if (::PtInRect(&corner, p) && CanShowSizeGrip())
            return (ExStyleOf(m_hwnd) & WS_EX_LAYOUTRTL) ? HTBOTTOMLEFT : HTBOTTOMRIGHT;
    }
    UpdateCaptionButtons();
    // Buttons are placed by the frame drawing; one that has not run yet
    // (nothing painted so far) is run into a scratch surface.
    if (!m_buttons.empty() && ::IsRectEmpty(&m_buttons.front()->Rect())) {
        const SIZE size = WindowSize(m_hwnd);
        HDC screen = ::GetDC(nullptr);
        HDC scratch = ::CreateCompatibleDC(screen);
        HBITMAP bitmap = ::CreateCompatibleBitmap(screen, std::clamp<LONG>(size.cx, 1, 4096), 64);
        HGDIOBJ old = ::SelectObject(scratch, bitmap);
        DrawFrame(scratch);
        ::SelectObject(scratch, old);
        ::DeleteObject(bitmap);
        ::DeleteDC(scratch);
        ::ReleaseDC(nullptr, screen);
    }
    if (const SkinWindowButton* button = ButtonAt(p.x, p.y)) return button->HitCode();
    return 0;
}

LRESULT SkinWindow::OnNcHitTestMessage(WPARAM wParam, LPARAM lParam) {
    const LRESULT r = DefaultWindowProc(WM_NCHITTEST, wParam, lParam);
    if (const int own = NcHitTest(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam))) return own;
    switch (r) {
    case HTMENU:
    case HTMINBUTTON:
    case HTMAXBUTTON:
    case HTCLOSE:
    case HTHELP:
        return HTCAPTION;  // the system's own buttons and menu are not on screen
    case HTHSCROLL:
    case HTVSCROLL:
        return HasFlatScrollBars(m_hwnd) ? r : HTCLIENT;
    default:
        return r;
    }
}

// ---- Hover and pressing ----

bool SkinWindow::OnNcMouseMove(int x, int y) {
    const bool leaving = x == -1 && y == -1;
    const POINT p = leaving ? POINT{-1, -1} : ToWindow(x, y);
    SkinWindowButton* under = leaving ? nullptr : ButtonAt(p.x, p.y);
    bool handled = false;
    if (under != m_hot) {
        if (m_hot && !under) ::KillTimer(m_hwnd, kHoverTimer);
        m_hot = under;
        RepaintFrame();
        handled = true;
    }
    if (m_hot) {
        ::SetTimer(m_hwnd, kHoverTimer, 50, &SkinWindowTimerProc);
        return true;
    }
    if (handled) return true;
    if (m_tracking) return true;
    bool anyHot = false;
    for (ScrollBarState* bar : {&m_bars[1], &m_bars[0]}) {
        const bool present = bar->vertical ? m_hasVertical : m_hasHorizontal;
        if (!present || !bar->shown) continue;
        const int part = leaving ? 0 : ScrollBarHitTest(*bar, p.x, p.y);
        if (part != bar->hotPart) {
            if (bar->hotPart && !part) ::KillTimer(m_hwnd, kHoverTimer);
            bar->hotPart = part;
            PaintScrollBar(*bar);
        }
        if (part) {
            ::SetTimer(m_hwnd, kHoverTimer, 50, &SkinWindowTimerProc);
            anyHot = true;
        }
    }
    return anyHot;
}

void SkinWindow::RunPressLoop() {
    const int target = m_hot->HitCode();
    const auto findTarget = [&]() -> SkinWindowButton* {
        for (const auto& b : m_buttons)
            if (b->HitCode() == target) return b.get();
        return nullptr;
    };
    const auto onTarget = [&](POINT screen) {
        const POINT p = ToWindow(screen.x, screen.y);
        const SkinWindowButton* b = ButtonAt(p.x, p.y);
        return b && b->HitCode() == target;
    };
    const HWND hwnd = m_hwnd;
    ::SetCapture(hwnd);
    m_pressed = m_hot;
    RepaintFrame();
    bool counts = false;
    int command = m_hot->Command();
    MSG msg{};
    while (::GetCapture() == hwnd) {
        const BOOL got = ::GetMessageW(&msg, nullptr, 0, 0);
        if (got == 0) {
            ::PostQuitMessage(static_cast<int>(msg.wParam));
            break;
        }
        if (got == -1) break;
        if (msg.message == WM_LBUTTONUP) {
            counts = onTarget(msg.pt);
            break;
        }
        if (msg.message == WM_NCMOUSELEAVE) continue;
        if (msg.message == WM_MOUSEMOVE) {
            SkinWindowButton* now = onTarget(msg.pt) ? findTarget() : nullptr;
            if (now != m_pressed) {
                m_pressed = now;
                RepaintFrame();
            }
            continue;
        }
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
    }
    if (SkinWindowButton* b = findTarget()) command = b->Command();
    m_hot = m_pressed = nullptr;
    if (::GetCapture() == hwnd) ::ReleaseCapture();
    if (!::IsWindow(hwnd)) return;
    ::KillTimer(hwnd, kHoverTimer);
    RepaintFrame();
    if (counts) ::SendMessageW(hwnd, WM_SYSCOMMAND, static_cast<WPARAM>(command), 0);
}

LRESULT SkinWindow::OnNcLButtonDown(UINT msg, WPARAM wParam, LPARAM lParam) {
    const POINT p = ToWindow(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
    // A press without a move before it (the hover has not run) finds its button too.
    if (!m_hot) m_hot = ButtonAt(p.x, p.y);
    if (m_hot) {
        RunPressLoop();
        return 0;
    }
    for (ScrollBarState* bar : {&m_bars[1], &m_bars[0]}) {
        const bool present = bar->vertical ? m_hasVertical : m_hasHorizontal;
        if (present && bar->shown && ScrollBarHitTest(*bar, p.x, p.y)) {
            TrackScrollBar(p.x, p.y, *bar, (::GetKeyState(VK_SHIFT) & 0x8000) != 0);
            return 0;
        }
    }
    switch (wParam) {
    case HTMINBUTTON:
    case HTMAXBUTTON:
    case HTCLOSE:
    case HTHELP:
        return 0;
    default:
        return DefaultWindowProc(msg, wParam, lParam);
    }
}

void CALLBACK SkinWindowTimerProc(HWND hwnd, UINT, UINT_PTR id, DWORD) {
    GuardedCall([&]() -> LRESULT {
        SkinManager* manager = GetSkinManager();
        SkinRef<SkinObject> object = manager ? manager->FindSkinObject(hwnd) : SkinRef<SkinObject>();
        SkinWindow* window = object ? object->AsSkinWindow() : nullptr;
        if (!window) {
            ::KillTimer(hwnd, id);
            return 0;
        }
        if (id == SkinWindow::kHoverTimer) {
            if (::GetCapture()) return 0;
            POINT cursor{};
            ::GetCursorPos(&cursor);
            const int code = window->NcHitTest(cursor.x, cursor.y);
            RECT wr{};
            ::GetWindowRect(hwnd, &wr);
            if (code == 0 || code == HTCLIENT || code == HTBOTTOMLEFT || code == HTBOTTOMRIGHT ||
                !::PtInRect(&wr, cursor)) {
                window->OnNcMouseMove(-1, -1);
                ::KillTimer(hwnd, id);
            }
        } else if (id == SkinWindow::kRefreshTimer) {
            window->RecalcWithoutScrollStyles();
            ::KillTimer(hwnd, id);
        }
        return 0;
    });
}

TIMERPROC SkinWindow::FrameRefreshTimerProc() const { return &SkinWindowTimerProc; }

// ---- Activation, region, size ----

LRESULT SkinWindow::OnNcActivate(WPARAM wParam, LPARAM lParam) {
    if (!HasCaption()) return DefaultWindowProc(WM_NCACTIVATE, wParam, lParam);
    if (DialogKind() == 2) {
        const LONG_PTR value =
            m_unicode ? ::GetWindowLongPtrW(m_hwnd, DWLP_DLGPROC) : ::GetWindowLongPtrA(m_hwnd, DWLP_DLGPROC);
        const auto bits = static_cast<int>(sizeof(void*) * 8);
        if (value && !IsProcedureHandleValue(static_cast<std::uint64_t>(value), bits))
            reinterpret_cast<DLGPROC>(value)(m_hwnd, WM_NCACTIVATE, wParam, lParam);
    }
    m_active = wParam != 0;
    RepaintFrame();
    return TRUE;
}

void SkinWindow::UpdateRegion(int width, int height) {
    if (m_inRegionUpdate || !m_hwnd) return;
    m_inRegionUpdate = true;
    if (!HasCaption()) {
        if (m_hasRegion) ::SetWindowRgn(m_hwnd, nullptr, TRUE);
        m_hasRegion = false;
        m_regionSize = SIZE{0, 0};
    } else if (width != m_regionSize.cx || height != m_regionSize.cy) {
        if (FramesOn()) {
            if (HRGN region = GetSchema()->Frame()->GetWindowRegion(*this, width, height)) {
                if (::SetWindowRgn(m_hwnd, region, TRUE))
                    m_hasRegion = true;
                else
                    ::DeleteObject(region);
            }
        } else if (m_hasRegion) {
            ::SetWindowRgn(m_hwnd, nullptr, TRUE);
            m_hasRegion = false;
        }
        m_regionSize = SIZE{width, height};
    }
    m_inRegionUpdate = false;
}

void SkinWindow::KeepClientSize() {
    if (!HasCaption() || !IsSkinActive() || !GetSchema()) return;
    const DWORD style = StyleOf(m_hwnd), ex = ExStyleOf(m_hwnd);
    // The skin's frame replaces the system's only with the frames feature.
    if (FeatureOn(SkinManager::kMetrics) && FeatureOn(SkinManager::kFrames) && !(style & WS_CHILD)) {
        RECT system{0, 0, 0, 0};
        SystemAdjustWindowRectEx(&system, style, FALSE, ex);
        const RECT skin = GetSchema()->Frame()->GetFrameBorders(style, ex);
        const int dx = (skin.left + skin.right) - (system.right - system.left);
        const int dy = (skin.top + skin.bottom) - (system.bottom - system.top);
        RECT wr{};
        ::GetWindowRect(m_hwnd, &wr);
        if (dx || dy)
            ::MoveWindow(m_hwnd, wr.left, wr.top, std::max(0L, wr.right - wr.left + dx),
                         std::max(0L, wr.bottom - wr.top + dy), FALSE);
    }
    const SIZE size = WindowSize(m_hwnd);
    UpdateRegion(size.cx, size.cy);
}

void SkinWindow::AfterPositionChange(UINT msg, LPARAM lParam) {
    const auto* pos = reinterpret_cast<const WINDOWPOS*>(lParam);
    if (!pos || (pos->flags & SWP_NOSIZE)) return;
    if (msg == WM_WINDOWPOSCHANGING && (ExStyleOf(m_hwnd) & WS_EX_LAYOUTRTL)) return;
    if (pos->cx != m_regionSize.cx || pos->cy != m_regionSize.cy) UpdateRegion(pos->cx, pos->cy);
}

void SkinWindow::RecalcWithoutScrollStyles() {
    if (!FeatureOn(SkinManager::kFrames) || !m_hwnd) return;
    ++m_recalc;
    const LONG_PTR style = ::GetWindowLongPtrW(m_hwnd, GWL_STYLE);
    const LONG_PTR bits = WS_DLGFRAME | WS_VSCROLL | WS_HSCROLL;
    if (style & bits) {
        ::SetWindowLongPtrW(m_hwnd, GWL_STYLE, style & ~bits);
        RECT wr{};
        ::GetWindowRect(m_hwnd, &wr);
        ::SendMessageW(m_hwnd, WM_NCCALCSIZE, 0, reinterpret_cast<LPARAM>(&wr));
        ::SetWindowLongPtrW(m_hwnd, GWL_STYLE, style);
    }
    --m_recalc;
}

// ---- Commands, keys, printing, erasing ----

LRESULT SkinWindow::OnSysCommandMessage(WPARAM wParam, LPARAM lParam) {
    const UINT command = static_cast<UINT>(wParam & 0xFFF0);
    const bool frames = FeatureOn(SkinManager::kFrames);
    const bool both = frames && FeatureOn(SkinManager::kMetrics);
    const DWORD style = StyleOf(m_hwnd);
    if (command == SC_MAXIMIZE && both && IsMdiChild(m_hwnd) && !(style & WS_MAXIMIZE)) {
        const LRESULT r = DefaultWindowProc(WM_SYSCOMMAND, wParam, lParam);
        if (HWND client = ::GetParent(m_hwnd)) {
            RECT c{};
            ::GetClientRect(client, &c);
            const RECT b = Borders();
            ::MoveWindow(m_hwnd, -b.left, -b.top, c.right + b.left + b.right, c.bottom + b.top + b.bottom, TRUE);
        }
        return r;
    }
    if (OnSysCommand(command, lParam)) return 0;
    if (command == SC_MOVE && frames && (style & WS_MINIMIZE)) {
        CallDefWindowProc(WM_NCPAINT, 1, 0);
        RepaintFrame();
    }
    const LRESULT r = DefaultWindowProc(WM_SYSCOMMAND, wParam, lParam);
    if (command == SC_MINIMIZE && frames) RepaintFrame();
    return r;
}

bool SkinWindow::OnSysCommand(UINT command, LPARAM lParam) {
    if (!FeatureOn(SkinManager::kPopupMenus)) return false;
    if (command == SC_MOUSEMENU) return true;
    if (command != SC_KEYMENU) return false;
    if (!(StyleOf(m_hwnd) & WS_CHILD)) return true;
    HWND target = ::GetParent(m_hwnd);
    for (int guard = 0; target && guard < 1000; ++guard) {
        const DWORD style = StyleOf(target);
        HWND parent = (style & WS_CHILD) ? ::GetParent(target) : nullptr;
        if ((style & WS_SYSMENU) || !parent) break;
        target = parent;
    }
    if (target && (::GetMenu(target) || (StyleOf(target) & WS_SYSMENU))) {
        SkinRef<SkinObject> object = m_manager->FindSkinObject(target);
        if (SkinWindow* window = object ? object->AsSkinWindow() : nullptr) window->OnSysCommand(command, lParam);
    }
    return true;
}

LRESULT SkinWindow::OnSysKey(UINT msg, WPARAM wParam, LPARAM lParam) {
    if (wParam == VK_MENU) {
        HWND top = TopLevelParent();
        if (msg == WM_SYSKEYDOWN && !(lParam & (1 << 30)) && top && ::GetMenu(top)) {
            ::InterlockedExchange(&g_altPending, 1);
            return 0;
        }
        if (msg == WM_SYSKEYUP && ::InterlockedExchange(&g_altPending, 0)) {
            ::SendMessageW(top, WM_SYSCOMMAND, SC_KEYMENU, 0);
            return 0;
        }
    }
    return DefaultWindowProc(msg, wParam, lParam);
}

LRESULT SkinWindow::OnPrint(WPARAM wParam, LPARAM lParam) {
    if (lParam != PRF_NONCLIENT) {
        ++m_recalc;
        const LRESULT r = DefaultWindowProc(WM_PRINT, wParam, lParam);
        --m_recalc;
        return r;
    }
    auto dc = reinterpret_cast<HDC>(wParam);
    RefreshBarFlags();
    if ((ExStyleOf(m_hwnd) & WS_EX_LAYOUTRTL) && !GetDcLayout(dc)) SetDcLayout(dc, LAYOUT_RTL);
    DrawFrame(dc);
    return 0;
}

LRESULT SkinWindow::OnEraseBackground(WPARAM wParam, LPARAM lParam) {
    const LONG_PTR brush = static_cast<LONG_PTR>(::GetClassLongPtrW(m_hwnd, GCLP_HBRBACKGROUND));
    if (brush < 1 || brush > 30 || !IsSkinActive()) return DefaultWindowProc(WM_ERASEBKGND, wParam, lParam);
    ::SetClassLongPtrW(m_hwnd, GCLP_HBRBACKGROUND,
                       reinterpret_cast<LONG_PTR>(SkinBrush(this, static_cast<int>(brush) - 1)));
    const LRESULT r = DefaultWindowProc(WM_ERASEBKGND, wParam, lParam);
    ::SetClassLongPtrW(m_hwnd, GCLP_HBRBACKGROUND, brush);
    return r;
}

// ---- Colours for children ----

bool SkinWindow::SetCtlColors(HDC dc, HWND child, int type, HBRUSH brush, COLORREF textColour) {
    if (!dc || !brush) return false;
    if (type == CTLCOLOR_MSGBOX || type == CTLCOLOR_EDIT || type == CTLCOLOR_SCROLLBAR) return false;
    if (type == CTLCOLOR_LISTBOX && !IsComboDropList(child)) return false;
    LOGBRUSH lb{};
    if (::GetObjectW(brush, sizeof(lb), &lb) != sizeof(lb)) return false;
    ::SetBkColor(dc, lb.lbColor);
    ::SetTextColor(dc, textColour == static_cast<COLORREF>(-1) ? ::GetSysColor(COLOR_WINDOWTEXT) : textColour);
    return true;
}

namespace {

// The property-sheet page texture: the TAB class's body picture as a pattern
// brush, made once per theme and kept with the metrics.
HBRUSH PageTexture(SkinObject* object, HWND window) {
    SkinMetrics* metrics = object->GetMetrics();
    if (!metrics) return nullptr;
    if (metrics->TextureTried()) return metrics->TextureBrush();
    SkinManager* manager = GetSkinManager();
    SkinThemeClass* tab = manager ? manager->FindThemeClass(object, L"TAB") : nullptr;
    HBRUSH made = nullptr;
    const KString name = tab ? tab->GetString(10, 0, 3007, L"") : KString();
    SkinImage* image = name.IsEmpty() ? nullptr : tab->Image(name);
    if (image && image->Width() > 0 && image->Height() > 0) {
        HDC windowDc = ::GetDC(window);
        HDC mem = ::CreateCompatibleDC(windowDc);
        HBITMAP bitmap = ::CreateCompatibleBitmap(windowDc, image->Width(), image->Height());
        if (mem && bitmap) {
            HGDIOBJ old = ::SelectObject(mem, bitmap);
            const RECT whole{0, 0, image->Width(), image->Height()};
            image->Draw(mem, whole, whole, RECT{}, SkinImage::kNoTransparency, SkinImage::kStretch, false);
            ::SelectObject(mem, old);
            made = ::CreatePatternBrush(bitmap);
        }
        if (bitmap) ::DeleteObject(bitmap);  // the brush keeps its own copy
        if (mem) ::DeleteDC(mem);
        ::ReleaseDC(window, windowDc);
    }
    metrics->SetTextureBrush(made);
    return made;
}

}  // namespace

HBRUSH SkinWindow::GetCtlColorBrush(HDC dc, HWND child, int type) {
    HBRUSH face = SkinBrush(this, COLOR_BTNFACE);
    if (DialogKind() == 6) {
        if (HBRUSH texture = PageTexture(this, m_hwnd)) {
            if (child && child != m_hwnd) {
                RECT mine{}, theirs{};
                ::GetWindowRect(m_hwnd, &mine);
                ::GetWindowRect(child, &theirs);
                ::SetBrushOrgEx(dc, mine.left - theirs.left, mine.top - theirs.top, nullptr);
            }
            ::SetBkMode(dc, TRANSPARENT);
            ::SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
            return texture;
        }
    }
    SetCtlColors(dc, child, type, face, GetSysColor(COLOR_BTNTEXT));
    return face;
}

bool SkinWindow::AnswerCtlColor(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    const bool family = (msg >= WM_CTLCOLOREDIT && msg <= WM_CTLCOLORDLG) || msg == WM_CTLCOLORSTATIC;
    if (!family || !IsSkinActive() || SkinNamesEqual(ThemeClassName(), L"COMBOBOX")) return false;
    auto dc = reinterpret_cast<HDC>(wParam);
    auto child = reinterpret_cast<HWND>(lParam);
    if (msg == WM_CTLCOLOREDIT || msg == WM_CTLCOLORLISTBOX) {
        ::SetBkColor(dc, GetSysColor(COLOR_WINDOW));
        ::SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
        result = reinterpret_cast<LRESULT>(SkinBrush(this, COLOR_WINDOW));
        return true;
    }
    const int type = static_cast<int>(msg - WM_CTLCOLORMSGBOX);
    if (!SetCtlColors(dc, child, type, SkinBrush(this, COLOR_BTNFACE), 0)) return false;
    result = reinterpret_cast<LRESULT>(GetCtlColorBrush(dc, child, type));
    return true;
}

bool SkinWindow::OnSubclassMessage(UINT msg, WPARAM& wParam, LPARAM& lParam, LRESULT& result) {
    if (msg >= WM_CTLCOLORMSGBOX && msg <= WM_CTLCOLORSTATIC && !UsesDefProcPath(msg) &&
        AnswerCtlColor(msg, wParam, lParam, result))
        return true;
    if (msg == WM_ERASEBKGND && DialogKind() == 6 && IsSkinActive() && wParam) {
        auto dc = reinterpret_cast<HDC>(wParam);
        RECT client{};
        ::GetClientRect(m_hwnd, &client);
        ::SetBrushOrgEx(dc, 0, 0, nullptr);
        ::FillRect(dc, &client, GetCtlColorBrush(dc, m_hwnd, CTLCOLOR_DLG));
        result = 1;
        return true;
    }
    return SkinObject::OnSubclassMessage(msg, wParam, lParam, result);
}

bool SkinWindow::OnDefProcMessage(UINT msg, WPARAM& wParam, LPARAM& lParam, LRESULT& result) {
    if (msg >= WM_CTLCOLORMSGBOX && msg <= WM_CTLCOLORSTATIC && AnswerCtlColor(msg, wParam, lParam, result))
        return true;
    return SkinObject::OnDefProcMessage(msg, wParam, lParam, result);
}

bool SkinWindow::IsPassThrough(UINT msg) {
    if (msg == WM_ENTERIDLE && FeatureOn(SkinManager::kFrames) && m_hwnd) {
        const DWORD style = StyleOf(m_hwnd);
        if ((style & WS_MINIMIZE) && (style & WS_VISIBLE) && Captioned(style)) RepaintFrame();
    }
    if (msg >= WM_LBUTTONDOWN && msg <= WM_MBUTTONDBLCLK) ::InterlockedExchange(&g_altPending, 0);
    if (m_recalc > 0 && (msg == WM_STYLECHANGING || msg == WM_STYLECHANGED || msg == WM_NCCALCSIZE)) return true;
    if (!FeatureOn(SkinManager::kFrames)) {
        switch (msg) {
        case WM_WINDOWPOSCHANGING:
        case WM_WINDOWPOSCHANGED:
        case WM_NCCALCSIZE:
        case WM_NCHITTEST:
        case WM_NCPAINT:
        case WM_NCACTIVATE:
        case WM_NCMOUSEMOVE:
        case WM_NCLBUTTONDOWN:
        case WM_NCLBUTTONDBLCLK:
        case WM_NCMOUSELEAVE:
        case WM_PRINT:
            return true;
        default:
            break;
        }
    }
    return SkinObject::IsPassThrough(msg);
}

// ---- Theme changes and attachment ----

void SkinWindow::OnThemeChanged(bool wasActive, bool isActive) {
    if (!m_hwnd || !::IsWindow(m_hwnd)) return;
    if (isActive) {
        RecalcWithoutScrollStyles();
        if (!wasActive) m_active = ::SendMessageW(m_hwnd, kIsActiveIcon, 0, 0) != 0;
    }
    m_savedStyle = m_savedExStyle = -1;
    ::SetWindowPos(m_hwnd, nullptr, 0, 0, 0, 0,
                   SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    Refresh();
    const SIZE size = WindowSize(m_hwnd);
    UpdateRegion(size.cx, size.cy);
    ::InvalidateRect(m_hwnd, nullptr, TRUE);
}

int SkinWindow::Refresh() {
    m_regionSize = SIZE{0, 0};
    if (m_hwnd) ::PostMessageW(m_hwnd, WM_SYSCOLORCHANGE, 0, 0);
    return 0;
}

int SkinWindow::OnAttached(const CREATESTRUCTW* createStruct, int flag) {
    const int result = SkinObject::OnAttached(createStruct, flag);
    m_creating = flag != 0;
    if (!m_creating) {
        RefreshBarFlags();
        KeepClientSize();
    }
    return result;
}

void SkinWindow::OnDetached(bool restore) {
    if (m_tracking && m_hwnd && ::GetCapture() == m_hwnd) ::ReleaseCapture();
    if (m_hwnd && ::IsWindow(m_hwnd)) {
        ::KillTimer(m_hwnd, kHoverTimer);
        if (!restore) {
            if (m_hasRegion) ::SetWindowRgn(m_hwnd, nullptr, TRUE);
            ::SetWindowPos(m_hwnd, nullptr, 0, 0, 0, 0,
                           SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        }
    }
    m_hasRegion = false;
}

// ---- The message handler ----

LRESULT SkinWindow::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_CREATE: {
        const LRESULT r = DefaultWindowProc(msg, wParam, lParam);
        if (r == -1) return -1;
        m_creating = false;
        KeepClientSize();
        return 0;
    }
    case WM_SETTEXT: {
        if (!HasCaption() || !FramesOn()) return DefaultWindowProc(msg, wParam, lParam);
        const LRESULT r = DefaultWindowProc(msg, wParam, lParam);
        RepaintFrame();
        if (IsMdiChild(m_hwnd) && (StyleOf(m_hwnd) & WS_MAXIMIZE))
            ::SendMessageW(TopLevelOwner(m_hwnd), WM_NCPAINT, 1, 0);
        return r;
    }
    case WM_ERASEBKGND:
        return OnEraseBackground(wParam, lParam);
    case WM_GETMINMAXINFO: {
        DefaultWindowProc(msg, wParam, lParam);
        auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
        if (info && HasCaption() && FramesOn()) {
            UpdateCaptionButtons();
            const RECT b = Borders();
            const int width = b.top * static_cast<int>(m_buttons.size()) + ::GetSystemMetrics(SM_CYSIZE) +
                              2 * Metric(this, SM_CXEDGE);
            info->ptMinTrackSize.x = std::max<LONG>(info->ptMinTrackSize.x, width);
            info->ptMinTrackSize.y = std::max<LONG>(info->ptMinTrackSize.y, b.top + b.bottom);
            if (FeatureOn(SkinManager::kMetrics) && IsMdiChild(m_hwnd)) {
                const LONG oldY = info->ptMaxPosition.y;
                info->ptMaxPosition.y = -b.top;
                info->ptMaxSize.y += oldY + b.top;
            }
        }
        return 0;
    }
    case WM_WINDOWPOSCHANGING: {
        DefaultWindowProc(msg, wParam, lParam);
        auto* pos = reinterpret_cast<WINDOWPOS*>(lParam);
        if (pos && FeatureOn(SkinManager::kMetrics) && IsMdiChild(m_hwnd) && (StyleOf(m_hwnd) & WS_MAXIMIZE)) {
            RECT c{};
            ::GetClientRect(::GetParent(m_hwnd), &c);
            const RECT b = Borders();
            if (c.right + b.left + b.right < pos->cx) {
                pos->x = -b.left;
                pos->y = -b.top;
                pos->cx = c.right + b.left + b.right;
                pos->cy = c.bottom + b.top + b.bottom;
            }
        }
        AfterPositionChange(msg, lParam);
        return 0;
    }
    case WM_WINDOWPOSCHANGED:
        DefaultWindowProc(msg, wParam, lParam);
        AfterPositionChange(msg, lParam);
        return 0;
    case WM_STYLECHANGED: {
        DefaultWindowProc(msg, wParam, lParam);
        m_borders = Borders();
        const auto* change = reinterpret_cast<const STYLESTRUCT*>(lParam);
        if (change && wParam == static_cast<WPARAM>(GWL_STYLE)) {
            const DWORD changed = change->styleOld ^ change->styleNew;
            if (changed & (WS_CAPTION | WS_THICKFRAME | 0x80)) {
                m_regionSize = SIZE{0, 0};
                const SIZE size = WindowSize(m_hwnd);
                UpdateRegion(size.cx, size.cy);
            }
        }
        if (HasCaption()) ::PostMessageW(m_hwnd, WM_NCPAINT, 1, 0);
        return 0;
    }
    case WM_SETICON: {
        const LRESULT r = DefaultWindowProc(msg, wParam, lParam);
        RepaintFrame();
        return r;
    }
    case WM_NCCALCSIZE:
        return OnNcCalcSize(wParam, lParam);
    case WM_NCHITTEST:
        return OnNcHitTestMessage(wParam, lParam);
    case WM_NCPAINT:
        if (HasFlatScrollBars(m_hwnd) || !FramesOn()) return DefaultWindowProc(msg, wParam, lParam);
        UpdateCaptionButtons();
        if (HDC dc = ::GetWindowDC(m_hwnd)) {
            DrawFrame(dc);
            ::ReleaseDC(m_hwnd, dc);
        }
        return 0;
    case WM_NCACTIVATE:
        return OnNcActivate(wParam, lParam);
    case WM_NCMOUSEMOVE:
        if (OnNcMouseMove(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam))) return 0;
        return DefaultWindowProc(msg, wParam, lParam);
    case WM_NCMOUSELEAVE:
        if (OnNcMouseMove(-1, -1)) return 0;
        return DefaultWindowProc(msg, wParam, lParam);
    case WM_NCLBUTTONDOWN:
    case WM_NCLBUTTONDBLCLK:
        return OnNcLButtonDown(msg, wParam, lParam);
    case WM_NCRBUTTONUP: {
        const POINT p = ToWindow(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
        const bool onBar = (m_hasVertical && ScrollBarHitTest(m_bars[1], p.x, p.y)) ||
                           (m_hasHorizontal && ScrollBarHitTest(m_bars[0], p.x, p.y));
        if (!onBar) return DefaultWindowProc(msg, wParam, lParam);
        ++m_recalc;
        RECT wr{};
        ::GetWindowRect(m_hwnd, &wr);
        ::SendMessageW(m_hwnd, WM_NCCALCSIZE, 0, reinterpret_cast<LPARAM>(&wr));
        --m_recalc;
        ::SendMessageW(m_hwnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(m_hwnd), lParam);
        RecalcWithoutScrollStyles();
        return 0;
    }
    case WM_SYSKEYDOWN:
    case WM_SYSKEYUP:
        return OnSysKey(msg, wParam, lParam);
    case WM_SYSCOMMAND:
        return OnSysCommandMessage(wParam, lParam);
    case WM_PRINT:
        return OnPrint(wParam, lParam);
    default:
        return DefaultWindowProc(msg, wParam, lParam);
    }
}
