/*
 * Moves and resizes a dialog's controls as the dialog changes size. OnInitDialog records the
 * client size and the restored window size, AddAnchor records a control's rectangle with a
 * percentage for each edge, and each later size message computes new places from those records and
 * applies them in one batch. An initial width of -1 switches off both the moving and the minimum
 * size; that is the state before OnInitDialog and after RemoveAllAnchors.
 */
#include "framework/KFormView.h"

#include "framework/detail/FrameHelpers.h"

namespace {

// The near and far percent of an edge pair for an anchor kind.
void EdgePercents(int kind, uint8_t* nearEdge, uint8_t* farEdge) {
    switch (kind) {
    case KFormView::kAnchorStretch:
        *nearEdge = 0;
        *farEdge = 100;
        break;
    case KFormView::kAnchorMove:
        *nearEdge = 100;
        *farEdge = 100;
        break;
    case KFormView::kAnchorCentre:
        *nearEdge = 50;
        *farEdge = 50;
        break;
    default:
        *nearEdge = 0;
        *farEdge = 0;
        break;
    }
}

// Gives the restored rectangle even while the window is maximised or minimised. For a child
// control it is in the parent's client coordinates, which DeferWindowPos expects.
RECT NormalRect(HWND hwnd) {
    WINDOWPLACEMENT placement{};
    placement.length = sizeof(placement);
    ::GetWindowPlacement(hwnd, &placement);
    return placement.rcNormalPosition;
}

}  // namespace

K_BEGIN_MESSAGE_MAP(KFormView, KDialog)
    K_ON_WM_SIZE(OnFormSize)
    K_ON_MESSAGE(WM_GETMINMAXINFO, OnFormGetMinMaxInfo)
K_END_MESSAGE_MAP()

bool KFormView::OnInitDialog() {
    RECT client{};
    ::GetClientRect(Hwnd(), &client);
    m_initialClientWidth = client.right;
    m_initialClientHeight = client.bottom;
    const RECT window = NormalRect(Hwnd());
    m_minTrackWidth = window.right - window.left;
    m_minTrackHeight = window.bottom - window.top;
    return true;
}

LRESULT KFormView::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg != WM_NCDESTROY) return KDialog::WindowProc(msg, wParam, lParam);
    const LRESULT result = KDialog::WindowProc(msg, wParam, lParam);
    RemoveAllAnchors();
    return result;
}

bool KFormView::PreTranslateMessage(MSG* msg) {
    if (kwin::detail::IsKeyboardMessage(msg->message)) {
        // The nearest frame is asked first, then the ones around it; messages other than keyboard
        // ones skip the frames.
        for (KWindow* frame = GetParentFrame(); frame; frame = frame->GetParentFrame())
            if (frame->PreTranslateMessage(msg)) return true;
    }
    return KDialog::PreTranslateMessage(msg);
}

bool KFormView::AddAnchor(int controlId, int horizontal, int vertical) {
    HWND control = Hwnd() ? ::GetDlgItem(Hwnd(), controlId) : nullptr;
    if (!control) return false;
    // Anchor controls while the dialog still has its OnInitDialog size: the rectangle is taken
    // now, but the size change is measured from then.
    AnchorRecord anchor{control, NormalRect(control), 0, 0, 0, 0};
    EdgePercents(horizontal, &anchor.leftPercent, &anchor.rightPercent);
    EdgePercents(vertical, &anchor.topPercent, &anchor.bottomPercent);
    m_anchors.push_front(anchor);
    return true;
}

void KFormView::RemoveAllAnchors() {
    m_anchors.clear();
    // Anchors added after this move nothing until OnInitDialog records a size again.
    m_initialClientWidth = -1;
    m_initialClientHeight = -1;
}

void KFormView::OnFormSize(WPARAM type, UINT cx, UINT cy) {
    if (type == SIZE_MINIMIZED || m_initialClientWidth < 0 || m_anchors.empty()) return;
    // When the width grows from 400 to 500, dx is 100: a stretched control at 20 to 120 becomes 20
    // to 220, a centred one 70 to 170.
    const int dx = static_cast<int>(cx) - m_initialClientWidth;
    const int dy = static_cast<int>(cy) - m_initialClientHeight;
    HDWP batch = ::BeginDeferWindowPos(static_cast<int>(m_anchors.size()));
    for (const AnchorRecord& a : m_anchors) {
        // A failed DeferWindowPos returns null and the batch is lost, so neither it nor
        // EndDeferWindowPos may be called again.
        if (!batch) break;
        // Integer division truncates toward zero, as the shrinking side expects.
        const int left = a.rect.left + dx * a.leftPercent / 100;
        const int right = a.rect.right + dx * a.rightPercent / 100;
        const int top = a.rect.top + dy * a.topPercent / 100;
        const int bottom = a.rect.bottom + dy * a.bottomPercent / 100;
        batch = ::DeferWindowPos(batch, a.control, nullptr, left, top, right - left, bottom - top,
                                 SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW);
    }
    if (batch) ::EndDeferWindowPos(batch);
    // The controls moved without drawing: they are painted again with the view.
    ::RedrawWindow(Hwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
}

LRESULT KFormView::OnFormGetMinMaxInfo(WPARAM, LPARAM lParam) {
    // This message can arrive before OnInitDialog, when the minimums are still 0; the system's
    // defaults then stand.
    if (m_initialClientWidth >= 0) {
        auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
        info->ptMinTrackSize.x = m_minTrackWidth;
        info->ptMinTrackSize.y = m_minTrackHeight;
    }
    return 0;
}
