/*
 * Runs the panel as a small state machine on two window timers. A hit test on the sliver suspends
 * the book and starts the slide timer, which moves the window a tenth of its width per tick, while
 * the watch timer polls the cursor and sends the panel back out once the mouse has left. m_shown,
 * m_slidingIn and m_stopped carry this state from one message to the next. The button handlers
 * hand their settings to the book and the play list, which are held by reference and must outlive
 * the panel. EnableLocate works out afresh which location controls are usable.
 */
#include "viewer/ControlPanel.h"

#include <commctrl.h>
#include <imm.h>

#include <algorithm>
#include <string>

#include "framework/KCommonControls.h"
#include "viewer/BookDialogs.h"
#include "viewer/BookMusic.h"
#include "viewer/BookWindow.h"
#include "viewer/EBookData.h"
#include "viewer/ViewerResources.h"

K_BEGIN_MESSAGE_MAP(ControlPanelDialog, KDialog)
    K_ON_MESSAGE(WM_NCHITTEST, OnNcHitTest)
    K_ON_WM_TIMER(OnTimer)
    K_ON_WM_CTLCOLOR(OnCtlColor)
    K_ON_NOTIFY(NM_RELEASEDCAPTURE, IDC_PANEL_SPEED, OnSpeedReleased)
    K_ON_NOTIFY(NM_RELEASEDCAPTURE, IDC_PANEL_DELAY, OnDelayReleased)
    K_ON_BN_CLICKED(IDC_PANEL_AUTO_TURN, OnAutoTurn)
    K_ON_BN_CLICKED(IDC_PANEL_MUSIC, OnMusic)
    K_ON_BN_CLICKED(IDC_PANEL_JUMP, OnJump)
    K_ON_BN_CLICKED(IDC_PANEL_TO_FRONT, OnRadio)
    K_ON_BN_CLICKED(IDC_PANEL_TO_BACK, OnRadio)
    K_ON_BN_CLICKED(IDC_PANEL_TO_PAGE, OnRadio)
    K_ON_BN_CLICKED(IDC_PANEL_FIND_FIRST, OnFindFromStart)
    K_ON_BN_CLICKED(IDC_PANEL_FIND_NEXT, OnFindFromHere)
    K_ON_BN_CLICKED(IDC_PANEL_VOLUME, OnVolume)
    K_ON_BN_CLICKED(IDC_PANEL_MINIMISE, OnMinimise)
    K_ON_BN_CLICKED(IDC_PANEL_EXIT, OnExit)
    K_ON_EN_CHANGE(IDC_PANEL_PAGE, OnPageChanged)
    K_ON_EN_CHANGE(IDC_PANEL_NAME, OnNameChanged)
K_END_MESSAGE_MAP()

namespace {

// Both periods are in milliseconds. SetTimer raises a period below USER_TIMER_MINIMUM (10) to that
// value, so slide steps come 10 ms apart at best.
constexpr int kSlidePeriod = 5;
constexpr int kWatchPeriod = 200;

}  // namespace

bool ControlPanelDialog::Open() {
    // The trackbar class has to be registered before Create, because a dialog template that names
    // an unknown control class cannot be created.
    InitCommonControlClasses(ICC_BAR_CLASSES);
    return Create(IDD_BOOK_PANEL, m_book.Window());
}

bool ControlPanelDialog::OnInitDialog() {
    const HWND panel = Hwnd();
    // No taskbar button.
    const LONG ex = ::GetWindowLongA(panel, GWL_EXSTYLE);
    ::SetWindowLongA(panel, GWL_EXSTYLE, (ex & ~WS_EX_APPWINDOW) | WS_EX_TOOLWINDOW);
    // The width of the sliver left on screen. It must be at least 1: with no pixel showing, no hit
    // test could ever bring the panel back.
    m_edge = std::max(1, ::GetSystemMetrics(SM_CXEDGE));

    ::SendDlgItemMessageA(panel, IDC_PANEL_SPEED, TBM_SETRANGE, TRUE, MAKELPARAM(1, 20));
    ::SendDlgItemMessageA(panel, IDC_PANEL_SPEED, TBM_SETPOS, TRUE, std::clamp(m_book.Speed(), 1, 20));
    ::SendDlgItemMessageA(panel, IDC_PANEL_DELAY, TBM_SETRANGE, TRUE, MAKELPARAM(1, 60));
    ::SendDlgItemMessageA(panel, IDC_PANEL_DELAY, TBM_SETPOS, TRUE, std::clamp(m_book.Delay() / 1000, 1, 60));

    const bool automatic = m_book.AutoTurnOn();
    ::SetDlgItemTextW(panel, IDC_PANEL_AUTO_TURN, automatic ? L"停止自动翻页" : L"开始自动翻页");
    ::CheckRadioButton(panel, IDC_PANEL_TO_FRONT, IDC_PANEL_TO_PAGE, IDC_PANEL_TO_FRONT);
    // Comes after the radio button is checked and needs that order, since EnableLocate reads which
    // one is set.
    EnableLocate(!automatic);
    SetMusicText();
    ::EnableWindow(::GetDlgItem(panel, IDC_PANEL_VOLUME), HeaderOf(m_header).volumeCount > 1);
    ::SetWindowTextA(panel, BookTitle(m_header).c_str());
    ::ImmAssociateContext(panel, nullptr);

    // Shown when everything is set, then away to the edge at once.
    RECT r;
    ::GetWindowRect(panel, &r);
    ::SetWindowPos(panel, HWND_TOPMOST, 0, r.top, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    // Not sliding in and not stopped: the first tick of the slide timer therefore moves the panel
    // out from its full position at x = 0.
    m_shown = false;
    m_slidingIn = false;
    m_stopped = false;
    ::SetTimer(panel, kSlideTimer, kSlidePeriod, nullptr);
    return false;
}

// With no music the button is disabled and keeps the text it had.
void ControlPanelDialog::SetMusicText() {
    const HWND button = ::GetDlgItem(Hwnd(), IDC_PANEL_MUSIC);
    ::EnableWindow(button, m_music.Count() > 0);
    if (m_music.Count() > 0) ::SetWindowTextW(button, m_music.Playing() ? L"停止播放音乐" : L"播放背景音乐");
}

// Mouse movement over the sliver arrives here first. m_shown turns true at the start of the slide
// in, so later hit tests do not restart it; it is false during a slide out, so touching the panel
// then turns it round. An open zoom window keeps the panel away.
LRESULT ControlPanelDialog::OnNcHitTest(WPARAM, LPARAM) {
    if (!m_shown && !m_book.ZoomWindowHandle()) {
        m_book.SetSuspended(true);
        ::SetTimer(Hwnd(), kWatchTimer, kWatchPeriod, nullptr);
        m_shown = true;
        m_slidingIn = true;
        m_stopped = false;
        ::SetTimer(Hwnd(), kSlideTimer, kSlidePeriod, nullptr);
    }
    return Default();
}

void ControlPanelDialog::OnTimer(WPARAM id) {
    if (id == kWatchTimer) {
        POINT cursor;
        RECT r;
        ::GetCursorPos(&cursor);
        ::GetWindowRect(Hwnd(), &r);
        ::InflateRect(&r, kLeaveMargin, kLeaveMargin);
        // The margin keeps the panel in when the mouse only just slips off. With the panel
        // spanning x = 0 to 200, a cursor at x = 209 still counts as inside and one at 210 does
        // not.
        if (!::PtInRect(&r, cursor)) {
            ::KillTimer(Hwnd(), kWatchTimer);
            SlideOut();
        }
    } else if (id == kSlideTimer) {
        // The step that reaches the end only sets m_stopped; the tick after it ends the timer.
        if (m_stopped)
            ::KillTimer(Hwnd(), kSlideTimer);
        else
            SlideStep();
    }
}

// Only starts the movement. The book stays suspended until SlideStep reaches the edge.
void ControlPanelDialog::SlideOut() {
    m_shown = false;
    m_stopped = false;
    m_slidingIn = false;
    ::SetTimer(Hwnd(), kSlideTimer, kSlidePeriod, nullptr);
}

void ControlPanelDialog::SlideStep() {
    RECT r;
    ::GetWindowRect(Hwnd(), &r);
    // At least one pixel, or a panel narrower than 10 would never arrive. With width 200 and
    // m_edge 2 the right edge goes in over 2, 22, ... 182, 200 and out over 200, 180, ... 20, 2,
    // the last step being cut to the limit.
    const int width = r.right - r.left, step = std::max(1, width / 10);
    int right;
    if (m_slidingIn) {
        right = r.right + step;
        if (right >= width) right = width, m_stopped = true;
    } else {
        right = r.right - step;
        if (right <= m_edge) {
            // The panel is now fully away, so the book may go on and gets the activation back.
            m_book.SetSuspended(false);
            right = m_edge;
            m_stopped = true;
            m_shown = false;
            if (m_book.Window()) ::SetActiveWindow(m_book.Window());
        }
    }
    MoveRightEdgeTo(right);
}

// Size and top stay as they are; only x changes, and it is negative while part of the panel is off
// the left of the screen.
void ControlPanelDialog::MoveRightEdgeTo(int right) {
    RECT r;
    ::GetWindowRect(Hwnd(), &r);
    ::SetWindowPos(Hwnd(), HWND_TOPMOST, right - (r.right - r.left), r.top, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE);
}

HBRUSH ControlPanelDialog::OnCtlColor(HDC dc, HWND control, UINT type) {
    // The default handling comes first because it may set the colours of the DC itself; the red
    // for the status text has to be set after it.
    const auto brush = reinterpret_cast<HBRUSH>(Default());
    if (type == CTLCOLOR_STATIC && ::GetDlgCtrlID(control) == IDC_PANEL_STATUS) ::SetTextColor(dc, RGB(255, 0, 0));
    return brush;
}

void ControlPanelDialog::OnSpeedReleased(NMHDR*, LRESULT*) {
    const int pos = int(::SendDlgItemMessageA(Hwnd(), IDC_PANEL_SPEED, TBM_GETPOS, 0, 0));
    m_book.SetSpeed(pos > 0 ? pos : 1);
}

void ControlPanelDialog::OnDelayReleased(NMHDR*, LRESULT*) {
    // The slider counts seconds and the book milliseconds: position 5 gives 5000. A position of 0
    // or less is taken as 1.
    const int pos = int(::SendDlgItemMessageA(Hwnd(), IDC_PANEL_DELAY, TBM_GETPOS, 0, 0));
    m_book.SetDelay((pos > 0 ? pos : 1) * 1000);
}

void ControlPanelDialog::OnAutoTurn() {
    if (m_book.AutoTurnOn()) {
        m_book.SetAutoTurn(false);
        ::SetDlgItemTextW(Hwnd(), IDC_PANEL_AUTO_TURN, L"开始自动翻页");
        EnableLocate(true);
        return;
    }
    m_book.SetAutoTurn(true);
    ::SetDlgItemTextW(Hwnd(), IDC_PANEL_AUTO_TURN, L"停止自动翻页");
    EnableLocate(false);
    // The turning starts once the panel is out and the book goes on.
    ::KillTimer(Hwnd(), kWatchTimer);
    SlideOut();
}

int ControlPanelDialog::TypedPage() const {
    // Digits only; more than nine of them is no page of any book.
    const std::string text = ControlTextAnsi(::GetDlgItem(Hwnd(), IDC_PANEL_PAGE));
    // -1 means no usable number. Nine digits reach at most 999999999, which fits an int, so the
    // sum below cannot overflow.
    if (text.empty() || text.size() > 9) return -1;
    int n = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return -1;
        n = n * 10 + (c - '0');
    }
    return n;
}

// Judges the typed number as it stands, for enabling the jump button. OnJump makes its own check
// after adding the page offset.
bool ControlPanelDialog::PageInRange(int page) const { return page > 0 && page < m_book.PageCount(); }

void ControlPanelDialog::EnableLocate(bool enable) {
    const HWND panel = Hwnd();
    for (int id : {IDC_PANEL_TO_FRONT, IDC_PANEL_TO_BACK, IDC_PANEL_TO_PAGE, IDC_PANEL_NAME})
        ::EnableWindow(::GetDlgItem(panel, id), enable);
    // Runs through consecutive control ids, so an id added between these two is switched along
    // with the group. The narrower rules for the jump, page and find controls follow the loops so
    // that they have the last word.
    for (int id = IDC_PANEL_FIND_GROUP; id <= IDC_PANEL_STATUS; ++id) ::EnableWindow(::GetDlgItem(panel, id), enable);
    const bool toPage = ::IsDlgButtonChecked(panel, IDC_PANEL_TO_PAGE) == BST_CHECKED;
    ::EnableWindow(::GetDlgItem(panel, IDC_PANEL_JUMP), enable && (!toPage || PageInRange(TypedPage())));
    ::EnableWindow(::GetDlgItem(panel, IDC_PANEL_PAGE), enable && toPage);
    const bool named = ::GetWindowTextLengthA(::GetDlgItem(panel, IDC_PANEL_NAME)) > 0;
    ::EnableWindow(::GetDlgItem(panel, IDC_PANEL_FIND_FIRST), enable && named);
    ::EnableWindow(::GetDlgItem(panel, IDC_PANEL_FIND_NEXT), enable && named);
}

void ControlPanelDialog::OnRadio() {
    // The page box must be enabled before it is given the focus below, as a disabled window cannot
    // take keyboard input.
    EnableLocate(!m_book.AutoTurnOn());
    if (::IsDlgButtonChecked(Hwnd(), IDC_PANEL_TO_PAGE) == BST_CHECKED)
        ::SetFocus(::GetDlgItem(Hwnd(), IDC_PANEL_PAGE));
}

void ControlPanelDialog::OnPageChanged() {
    // For the covers the typed number does not matter, so the jump button is left alone.
    if (::IsDlgButtonChecked(Hwnd(), IDC_PANEL_TO_PAGE) != BST_CHECKED) return;
    ::EnableWindow(::GetDlgItem(Hwnd(), IDC_PANEL_JUMP), PageInRange(TypedPage()));
}

void ControlPanelDialog::OnNameChanged() {
    // The old result belongs to the name before the change.
    SetStatus(L"");
    const bool named = ::GetWindowTextLengthA(::GetDlgItem(Hwnd(), IDC_PANEL_NAME)) > 0;
    ::EnableWindow(::GetDlgItem(Hwnd(), IDC_PANEL_FIND_FIRST), named);
    ::EnableWindow(::GetDlgItem(Hwnd(), IDC_PANEL_FIND_NEXT), named);
}

void ControlPanelDialog::OnJump() {
    const HWND panel = Hwnd();
    if (::IsDlgButtonChecked(panel, IDC_PANEL_TO_FRONT) == BST_CHECKED) {
        m_book.Reset(true);
    } else if (::IsDlgButtonChecked(panel, IDC_PANEL_TO_BACK) == BST_CHECKED) {
        m_book.Reset(false);
    } else {
        const int typed = TypedPage();
        if (typed < 0) return;
        // Added in 64 bits so that a large number plus the offset cannot overflow.
        const long long b = static_cast<long long>(typed) + m_pageOffset;
        if (b <= 0 || b >= m_book.PageCount()) return;
        // Positions are even: typed 11 with offset 4 gives 15, which becomes 14.
        m_book.SetPosition(static_cast<int>(b - (b & 1)));
    }
    ::InvalidateRect(m_book.Window(), nullptr, FALSE);
}

void ControlPanelDialog::SetStatus(const wchar_t* text) { ::SetDlgItemTextW(Hwnd(), IDC_PANEL_STATUS, text); }

void ControlPanelDialog::Find(bool fromStart) {
    const std::string name = ControlTextAnsi(::GetDlgItem(Hwnd(), IDC_PANEL_NAME));
    SetStatus(L"");
    if (name.empty()) return;
    const int position = m_book.Position();
    // SearchNameIndex skips pages up to and including start, so from position 6 it begins with
    // entries for page 8. A negative position searches from 0.
    const int start = fromStart || position < 0 ? 0 : position + 1;
    int found = 0;
    switch (SearchNameIndex(name.c_str(), start, &found)) {
    case NameSearch::kFailed:
        SetStatus(L"查找失败！");
        break;
    case NameSearch::kFound:
        SetStatus(L"已找到！");
        m_book.SetPosition(found);
        ::InvalidateRect(m_book.Window(), nullptr, FALSE);
        break;
    case NameSearch::kNotFound:
        SetStatus(L"在当前位置之后，未找到要查找的名字！");
        break;
    }
}

void ControlPanelDialog::OnFindFromStart() { Find(true); }

void ControlPanelDialog::OnFindFromHere() { Find(false); }

void ControlPanelDialog::OnMusic() {
    if (m_music.Playing()) {
        m_music.StopMusic();
        ::SetDlgItemTextW(Hwnd(), IDC_PANEL_MUSIC, L"播放背景音乐");
    } else {
        m_music.PlayNext(m_book.Window());
        ::SetDlgItemTextW(Hwnd(), IDC_PANEL_MUSIC, L"停止播放音乐");
    }
}

void ControlPanelDialog::OnVolume() {
    if (HeaderOf(m_header).volumeCount < 2) return;
    BookVolumeDialog dialog(m_header);
    // CurrentVolume can still be null after OK; the offset and the page count are then left alone.
    // Otherwise both are taken from the same volume record, so that jumps and range checks agree.
    if (dialog.DoModal(IDD_BOOK_VOLUME) != IDOK || !CurrentVolume()) return;
    m_pageOffset = CurrentVolume()->pageNumberOffset;
    m_book.SetPageCount(CurrentVolume()->pageCount);
    ::InvalidateRect(m_book.Window(), nullptr, FALSE);
}

void ControlPanelDialog::OnMinimise() {
    MoveRightEdgeTo(m_edge);
    ::KillTimer(Hwnd(), kWatchTimer);
    m_shown = false;
    m_slidingIn = false;
    // The panel is put at the edge in one move; a slide timer still running ends itself on its
    // next tick because of this flag.
    m_stopped = true;
    ::ShowWindow(m_book.Window(), SW_MINIMIZE);
}

void ControlPanelDialog::OnExit() { ::PostQuitMessage(0); }
