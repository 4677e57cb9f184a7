/*
 * Lays out, paints and scrolls a tree of text boxes in a window class of its own. Every paint
 * measures the texts, stores a rectangle in each node it reaches, draws from those rectangles and
 * then fits the scroll bars to the extent just found. HitTest and EnsureVisible rely on the
 * rectangles of the last paint, so a node that has not been painted yet cannot be hit. Rectangles
 * are in chart coordinates; m_origin, the negated scroll position, converts them to client
 * coordinates. A double click tells the parent window before it expands a node, which gives the
 * parent the chance to insert children.
 */
#include "lineage/TreeChart.h"

#include "framework/KSubclass.h"

namespace {

constexpr wchar_t kClassName[] = L"KinloomTreeChart";
// COLORREF order is blue, green, red from the high byte down: the parent colour 0xFFC8C8 is red
// 200, green 200, blue 255.
constexpr COLORREF kLeafBack = 0xF0F0F0;
constexpr COLORREF kParentBack = 0xFFC8C8;
constexpr COLORREF kLineColour = 0x787878;
constexpr COLORREF kButtonLight = 0xC8C8C8;
constexpr COLORREF kButtonDark = 0x646464;
constexpr int kButton = 9;
constexpr int kMargin = 8;

// Counts children that are still to be loaded, so such a node gets its button and can be opened by
// a double click.
bool HasChildren(const TreeChart::Node* node) { return !node->children.empty() || node->unloadedChildren; }

}  // namespace

TreeChart::~TreeChart() {
    // WM_NCDESTROY arrives during this call and clears m_hwnd, while the object is still whole.
    if (m_hwnd) ::DestroyWindow(m_hwnd);
}

bool TreeChart::Attach(HWND control) {
    // The static initialiser registers the class once per process; later charts reuse the result.
    static const ATOM registered = [] {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof(wc);
        // Without this style the window would receive no WM_LBUTTONDBLCLK, and nodes could not be
        // toggled by mouse.
        wc.style = CS_DBLCLKS;
        wc.lpfnWndProc = &TreeChart::WindowProc;
        wc.hInstance = ::GetModuleHandleW(nullptr);
        wc.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
        wc.lpszClassName = kClassName;
        return ::RegisterClassExW(&wc);
    }();
    if (!registered || !control) return false;
    HWND parent = ::GetParent(control);
    RECT r{};
    ::GetWindowRect(control, &r);
    ::MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
    // The font is borrowed from the replaced control and not deleted here, so it has to outlive
    // the chart's painting.
    m_font = reinterpret_cast<HFONT>(::SendMessageW(control, WM_GETFONT, 0, 0));
    // The chart takes over the control's id, and the control's own id is set to 0 below so that
    // GetDlgItem finds the chart. The last argument carries this object to WindowProc.
    m_hwnd = ::CreateWindowExW(WS_EX_CLIENTEDGE, kClassName, L"", WS_CHILD | WS_VISIBLE | WS_HSCROLL | WS_VSCROLL,
                               r.left, r.top, r.right - r.left, r.bottom - r.top, parent,
                               reinterpret_cast<HMENU>(static_cast<INT_PTR>(::GetDlgCtrlID(control))),
                               ::GetModuleHandleW(nullptr), this);
    if (!m_hwnd) return false;
    ::SetWindowLongPtrW(control, GWLP_ID, 0);
    ::ShowWindow(control, SW_HIDE);
    return true;
}

// m_nodes owns the nodes, while roots and children hold plain pointers. These stay valid when the
// vector grows, because each node is allocated separately. Inserting the first child also clears
// the parent's mark for unloaded children.
TreeChart::Node* TreeChart::InsertItem(const std::wstring& text, LPARAM data, Node* parent, bool expanded) {
    auto node = std::make_unique<Node>();
    node->parent = parent;
    node->text = text;
    node->data = data;
    node->state = expanded ? kExpanded : 0;
    Node* added = node.get();
    m_nodes.push_back(std::move(node));
    (parent ? parent->children : m_roots).push_back(added);
    if (parent) parent->unloadedChildren = false;
    if (m_hwnd) ::InvalidateRect(m_hwnd, nullptr, FALSE);
    return added;
}

bool TreeChart::Expand(Node* node, int code) {
    if (!node) return false;
    const UINT before = node->state;
    if (code == 1) node->state &= ~kExpanded;
    if (code == 2) node->state |= kExpanded;
    if (code == 3) node->state ^= kExpanded;
    if (m_hwnd) ::InvalidateRect(m_hwnd, nullptr, FALSE);
    return before != node->state;
}

void TreeChart::Select(Node* node) {
    if (m_selected) m_selected->state &= ~kSelected;
    m_selected = node;
    if (node) node->state |= kSelected;
    if (m_hwnd) ::InvalidateRect(m_hwnd, nullptr, FALSE);
}

// Every Node pointer handed out earlier is dead after this, so callers must drop theirs too.
void TreeChart::DeleteAllItems() {
    m_roots.clear();
    m_nodes.clear();
    m_selected = nullptr;
}

// Places the children from left to right first, then the parent over them, and returns the x where
// the next sibling may start. With x 0, a parent 60 wide and three leaves 40 wide, the leaves
// start at 0, 120 and 240 and d ends at 360. The parent's left is (360 - 80) / 2 - 30 = 110, so
// its box spans 110 to 170, centred over 0 to 280.
int TreeChart::LayoutNode(Node* node, int x, int depth, const Measure& measure) {
    const SIZE size = measure(node->text);
    const int w = size.cx, h = size.cy, y = depth * kGap;
    if (!HasChildren(node)) {
        node->rect = {x, y, x + w, y + h};
        if (x + w > m_right) m_right = x + w;
        if (y + h > m_bottom) m_bottom = y + h;
        return x + w + kGap;
    }
    // For a collapsed node d stays 0, which makes the centring result too small and sends the box
    // to x below.
    int d = 0;
    if (node->state & kExpanded) {
        d = x;
        for (Node* child : node->children) d = LayoutNode(child, d, depth + 1, measure);
    }
    int left = x + (d - kGap - x) / 2 - w / 2;
    // A parent is centred only when that moves it at least kGap to the right. Over two leaves 40
    // wide, a box 60 wide would start at 50, which is below 80, so it stays at x.
    if (left < x + kGap) left = x;
    node->rect = {left, y, left + w, y + h};
    if (left + w > m_right) m_right = left + w;
    if (y + h > m_bottom) m_bottom = y + h;
    // The wider of parent and children decides the next x. A parent 300 wide over one leaf 40 wide
    // gives 380, not the leaf's 120, so the next sibling does not overlap it.
    return left + w < d - kGap ? d : left + w + kGap;
}

void TreeChart::Draw(HDC dc, POINT origin) {
    // The extent is rebuilt on each draw, because after a collapse the old edges would keep the
    // scroll range too large.
    m_right = m_bottom = 0;
    HGDIOBJ oldFont = m_font ? ::SelectObject(dc, m_font) : nullptr;
    const Measure measure = [dc](const std::wstring& text) {
        SIZE size{};
        ::GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
        return size;
    };
    int x = 0;
    for (Node* root : m_roots) x = LayoutNode(root, x, 0, measure);
    ::SetBkMode(dc, TRANSPARENT);
    for (Node* root : m_roots) DrawBoxes(dc, root, origin);
    if (oldFont) ::SelectObject(dc, oldFont);
}

void TreeChart::DrawBoxes(HDC dc, Node* node, POINT origin) {
    RECT box = node->rect;
    ::OffsetRect(&box, origin.x, origin.y);
    const bool parent = HasChildren(node);
    HBRUSH fill = ::CreateSolidBrush(node->state & kSelected ? ::GetSysColor(COLOR_HIGHLIGHT)
                                                             : (parent ? kParentBack : kLeafBack));
    ::FillRect(dc, &box, fill);
    ::DeleteObject(fill);
    ::SetTextColor(dc, node->state & kSelected ? ::GetSysColor(COLOR_HIGHLIGHTTEXT) : 0);
    ::TextOutW(dc, box.left, box.top, node->text.c_str(), static_cast<int>(node->text.size()));
    if (!parent) return;
    const int cx = (box.left + box.right) / 2;
    if (node->state & kExpanded) {
        LOGBRUSH line{BS_SOLID, kLineColour, 0};
        // A cosmetic pen must have width 1. The lines start kButton below the box so that they
        // leave from under the button.
        HPEN dotted = ::ExtCreatePen(PS_COSMETIC | PS_DOT, 1, &line, 0, nullptr);
        HGDIOBJ oldPen = ::SelectObject(dc, dotted);
        for (Node* child : node->children) {
            ::MoveToEx(dc, cx, box.bottom + kButton, nullptr);
            ::LineTo(dc, (child->rect.left + child->rect.right) / 2 + origin.x, child->rect.top + origin.y);
        }
        ::SelectObject(dc, oldPen);
        ::DeleteObject(dotted);
        for (Node* child : node->children) DrawBoxes(dc, child, origin);
    }
    // The button: a raised square with a minus, a plus while collapsed.
    const int bx = cx - 4, by = box.bottom;
    RECT button{bx, by, bx + kButton, by + kButton};
    HBRUSH white = ::CreateSolidBrush(0xFFFFFF);
    ::FillRect(dc, &button, white);
    ::DeleteObject(white);
    // LineTo leaves out its end point, so each stroke is given one pixel more than it covers: the
    // minus runs from bx + 2 to bx + 6, symmetric about the middle pixel bx + 4.
    HPEN light = ::CreatePen(PS_SOLID, 1, kButtonLight), dark = ::CreatePen(PS_SOLID, 1, kButtonDark);
    HGDIOBJ oldPen = ::SelectObject(dc, light);
    ::MoveToEx(dc, bx, by + kButton - 1, nullptr);
    ::LineTo(dc, bx, by);
    ::LineTo(dc, bx + kButton - 1, by);
    ::SelectObject(dc, dark);
    ::LineTo(dc, bx + kButton - 1, by + kButton - 1);
    ::LineTo(dc, bx - 1, by + kButton - 1);
    ::MoveToEx(dc, bx + 2, by + 4, nullptr);
    ::LineTo(dc, bx + 7, by + 4);
    if (!(node->state & kExpanded)) {
        ::MoveToEx(dc, bx + 4, by + 2, nullptr);
        ::LineTo(dc, bx + 4, by + 7);
    }
    ::SelectObject(dc, oldPen);
    ::DeleteObject(light);
    ::DeleteObject(dark);
}

// Subtracting the negative origin adds the scroll offset: client x 30 at scroll position 200 is
// chart x 230. Children of collapsed nodes are skipped, since their rectangles are left over from
// an earlier layout. The button lies below the rectangle and does not count as a hit.
TreeChart::Node* TreeChart::HitTest(POINT client) const {
    const POINT at{client.x - m_origin.x, client.y - m_origin.y};
    std::vector<Node*> pending(m_roots.begin(), m_roots.end());
    while (!pending.empty()) {
        Node* node = pending.back();
        pending.pop_back();
        if (::PtInRect(&node->rect, at)) return node;
        if (node->state & kExpanded) pending.insert(pending.end(), node->children.begin(), node->children.end());
    }
    return nullptr;
}

void TreeChart::EnsureVisible(Node* node) {
    if (!m_hwnd || !node) return;
    RECT client{};
    ::GetClientRect(m_hwnd, &client);
    // Aims the node's top left corner at the middle of the window; targets left of or above the
    // chart become 0.
    const int x = node->rect.left - client.right / 2, y = node->rect.top - client.bottom / 2;
    ::SendMessageW(m_hwnd, WM_HSCROLL, MAKEWPARAM(SB_THUMBPOSITION, x < 0 ? 0 : x), 0);
    ::SendMessageW(m_hwnd, WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, y < 0 ? 0 : y), 0);
}

void TreeChart::UpdateScrollBars(int width, int height) {
    SCROLLINFO info{};
    info.cbSize = sizeof(info);
    info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    // When the chart fits, the position goes back to 0, so the next paint starts at the chart's
    // edge.
    if (m_bottom + kMargin < height) {
        ::ShowScrollBar(m_hwnd, SB_VERT, FALSE);
        info.nPos = 0;
        info.nMax = 0;
        info.nPage = 0;
        ::SetScrollInfo(m_hwnd, SB_VERT, &info, FALSE);
    } else {
        ::ShowScrollBar(m_hwnd, SB_VERT, TRUE);
        // SIF_POS is left out so that a repaint keeps the user's place. With a range of 0 to 500
        // and a page of 300, the farthest position is 500 - 300 + 1 = 201.
        info.fMask = SIF_RANGE | SIF_PAGE;
        info.nMin = 0;
        info.nMax = m_bottom + kMargin;
        info.nPage = static_cast<UINT>(height);
        ::SetScrollInfo(m_hwnd, SB_VERT, &info, TRUE);
    }
    info = SCROLLINFO{};
    info.cbSize = sizeof(info);
    info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    if (m_right + kMargin < width) {
        ::ShowScrollBar(m_hwnd, SB_HORZ, FALSE);
        ::SetScrollInfo(m_hwnd, SB_HORZ, &info, FALSE);
    } else {
        ::ShowScrollBar(m_hwnd, SB_HORZ, TRUE);
        info.fMask = SIF_RANGE | SIF_PAGE;
        info.nMax = m_right + kMargin;
        info.nPage = static_cast<UINT>(width);
        ::SetScrollInfo(m_hwnd, SB_HORZ, &info, TRUE);
    }
}

void TreeChart::Paint() {
    PAINTSTRUCT ps;
    HDC dc = ::BeginPaint(m_hwnd, &ps);
    RECT client{};
    ::GetClientRect(m_hwnd, &client);
    m_origin = {-::GetScrollPos(m_hwnd, SB_HORZ), -::GetScrollPos(m_hwnd, SB_VERT)};
    // Drawing into a bitmap and copying it in one step avoids flicker; the bitmap is at least 1 x
    // 1 even for an empty client area.
    HDC memory = ::CreateCompatibleDC(dc);
    HBITMAP bitmap =
        ::CreateCompatibleBitmap(dc, client.right > 0 ? client.right : 1, client.bottom > 0 ? client.bottom : 1);
    HGDIOBJ oldBitmap = ::SelectObject(memory, bitmap);
    HBRUSH background = ::CreateSolidBrush(::GetBkColor(memory));
    ::FillRect(memory, &client, background);
    ::DeleteObject(background);
    Draw(memory, m_origin);
    ::BitBlt(dc, 0, 0, client.right, client.bottom, memory, 0, 0, SRCCOPY);
    ::SelectObject(memory, oldBitmap);
    ::DeleteObject(bitmap);
    ::DeleteDC(memory);
    ::EndPaint(m_hwnd, &ps);
    // Has to follow Draw, which sets m_right and m_bottom.
    UpdateScrollBars(client.right, client.bottom);
}

void TreeChart::OnDoubleClick(POINT client) {
    Node* node = HitTest(client);
    if (!node) return;
    Select(node);
    if (!HasChildren(node)) return;
    if (!(node->state & kExpanded)) {
        // SendMessage returns after the parent has handled the notice, so children it inserts are
        // there for the next paint. The parent must neither delete the node nor expand it itself:
        // the node is used again below, and the toggle would collapse it. The parent's return
        // value is ignored.
        NMTREEVIEWW notify{};
        notify.hdr.hwndFrom = m_hwnd;
        notify.hdr.idFrom = static_cast<UINT_PTR>(::GetDlgCtrlID(m_hwnd));
        notify.hdr.code = TVN_ITEMEXPANDINGW;
        notify.action = TVE_EXPAND;
        notify.itemNew.hItem = reinterpret_cast<HTREEITEM>(node);
        notify.itemNew.lParam = node->data;
        ::SendMessageW(::GetParent(m_hwnd), WM_NOTIFY, notify.hdr.idFrom, reinterpret_cast<LPARAM>(&notify));
    }
    Expand(node, 3);
}

LRESULT TreeChart::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_PAINT:
        Paint();
        return 0;
    case WM_ERASEBKGND:
        // Claims the background as erased, since Paint covers the whole client area.
        return 1;
    case WM_LBUTTONDBLCLK:
        OnDoubleClick({static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))});
        return 0;
    case WM_HSCROLL:
    case WM_VSCROLL: {
        const int bar = msg == WM_HSCROLL ? SB_HORZ : SB_VERT;
        SCROLLINFO info{};
        info.cbSize = sizeof(info);
        info.fMask = SIF_ALL;
        ::GetScrollInfo(m_hwnd, bar, &info);
        int pos = info.nPos;
        // The SB_LINEUP family has the same values as its horizontal counterparts, so one switch
        // serves both bars. SetScrollPos keeps the result within the range.
        switch (LOWORD(wParam)) {
        case SB_LINEUP:
            pos -= 20;
            break;
        case SB_LINEDOWN:
            pos += 20;
            break;
        case SB_PAGEUP:
            pos -= static_cast<int>(info.nPage);
            break;
        case SB_PAGEDOWN:
            pos += static_cast<int>(info.nPage);
            break;
        case SB_THUMBTRACK:
            pos = info.nTrackPos;
            break;
        case SB_THUMBPOSITION:
            // EnsureVisible sends its target in this word, so it is taken from the message and not
            // from the scroll info.
            pos = static_cast<short>(HIWORD(wParam));
            break;
        default:
            break;
        }
        ::SetScrollPos(m_hwnd, bar, pos, TRUE);
        ::InvalidateRect(m_hwnd, nullptr, FALSE);
        return 0;
    }
    // The last message of the window: both links between window and object are cut, so the
    // destructor does not destroy it again and Attach's handle is not used any more.
    case WM_NCDESTROY: {
        HWND self = m_hwnd;
        ::SetWindowLongPtrW(self, GWLP_USERDATA, 0);
        m_hwnd = nullptr;
        return ::DefWindowProcW(self, msg, wParam, lParam);
    }
    default:
        return ::DefWindowProcW(m_hwnd, msg, wParam, lParam);
    }
}

LRESULT CALLBACK TreeChart::WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    // The first moment the object is known. m_hwnd is set here because further messages arrive
    // before CreateWindowExW returns; messages before this one find no chart and get default
    // handling.
    if (msg == WM_NCCREATE) {
        auto* chart = static_cast<TreeChart*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
        chart->m_hwnd = hwnd;
        ::SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(chart));
    }
    auto* chart = reinterpret_cast<TreeChart*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (!chart) return ::DefWindowProcW(hwnd, msg, wParam, lParam);
    return GuardedCall([&]() -> LRESULT { return chart->OnMessage(msg, wParam, lParam); });
}
