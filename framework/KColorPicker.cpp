/*
 * Shows a popup with an automatic button, a grid of fixed colours and a button for the colour
 * dialog, and sends the outcome to the owner in lParam. ShowColorPicker creates object and window,
 * Layout sizes and places them, and the mouse is captured so that a click beside the popup can
 * close it. Mouse moves and arrow keys go through SetHot, which records the colour; a click, a key
 * or the loss of activation ends in Finish, which notifies the owner and destroys the window. The
 * object belongs to its window and deletes itself on WM_NCDESTROY.
 */
#include "framework/KColorPicker.h"

#include "framework/FrameworkResources.h"
#include "framework/KColorDialog.h"
#include "framework/KDraw.h"
#include "framework/KGdi.h"
#include "framework/KString.h"
#include "framework/KSubclass.h"
#include "framework/KWindowUtil.h"

#include <new>

namespace {

// The index in this table is the cell's item number, row by row: ItemRect, SetHot and the search
// in the constructor depend on it, so moving an entry moves its cell.
const COLORREF kColours[KColorPicker::kCellCount] = {
    RGB(0, 0, 0),       RGB(165, 42, 0),    RGB(0, 64, 64),     RGB(0, 85, 0),      RGB(0, 0, 94),
    RGB(0, 0, 139),     RGB(75, 0, 130),    RGB(40, 40, 40),    RGB(139, 0, 0),     RGB(255, 104, 32),
    RGB(139, 139, 0),   RGB(0, 147, 0),     RGB(56, 142, 142),  RGB(0, 0, 255),     RGB(123, 123, 192),
    RGB(102, 102, 102), RGB(255, 0, 0),     RGB(255, 173, 91),  RGB(50, 205, 50),   RGB(60, 179, 113),
    RGB(127, 255, 212), RGB(125, 158, 192), RGB(128, 0, 128),   RGB(127, 127, 127), RGB(255, 192, 203),
    RGB(255, 215, 0),   RGB(255, 255, 0),   RGB(0, 255, 0),     RGB(64, 224, 208),  RGB(192, 255, 255),
    RGB(72, 0, 72),     RGB(192, 192, 192), RGB(255, 228, 225), RGB(210, 180, 140), RGB(255, 255, 224),
    RGB(152, 251, 152), RGB(175, 238, 238), RGB(104, 131, 139), RGB(230, 230, 250), RGB(255, 255, 255),
};

// The dialog's custom colours are not kept between uses.
void InitialCustomColours(COLORREF custom[16]) {
    for (int i = 0; i < 16; ++i) custom[i] = RGB(255, 255, 255);
}

// The local struct has LOGPALETTE's layout with room for all the cells, because LOGPALETTE itself
// declares a single entry.
HPALETTE MakePalette() {
    struct {
        WORD version;
        WORD count;
        PALETTEENTRY entries[KColorPicker::kCellCount];
    } palette{0x300, KColorPicker::kCellCount, {}};
    for (int i = 0; i < KColorPicker::kCellCount; ++i)
        palette.entries[i] = {GetRValue(kColours[i]), GetGValue(kColours[i]), GetBValue(kColours[i]), 0};
    return ::CreatePalette(reinterpret_cast<LOGPALETTE*>(&palette));
}

HFONT MakeMessageFont() {
    NONCLIENTMETRICSW metrics{};
    // The size without the padded border, which every version accepts.
    metrics.cbSize = 500;
    static_assert(sizeof(NONCLIENTMETRICSW) >= 500);
    if (!::SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, 500, &metrics, 0)) return nullptr;
    return ::CreateFontIndirectW(&metrics.lfMessageFont);
}

void Deflate(RECT& r, int d) { ::InflateRect(&r, -d, -d); }

}  // namespace

COLORREF KColorPicker::CellColour(int cell) { return cell >= 0 && cell < kCellCount ? kColours[cell] : CLR_INVALID; }

KColorPicker::KColorPicker(HWND owner, COLORREF autoColour, COLORREF current, UINT notifyMessage, WPARAM notifyWParam)
    : m_owner(owner),
      m_notifyMessage(notifyMessage),
      m_notifyWParam(notifyWParam),
      m_autoColour(autoColour),
      m_chosen(current) {
    m_margin = ::GetSystemMetrics(SM_CXEDGE);
    // DrawCell takes m_margin + 1 off each side for the edges, and at least 5 pixels of colour
    // must remain. With a margin of 2, 18 - 4 - 2 = 12, so 18 stays; with 6 only 4 would be left,
    // and the cell grows to 2 * 6 + 7 = 19, leaving 5.
    m_cellSize = 18 - 2 * m_margin - 2 < 5 ? 2 * m_margin + 7 : 18;
    m_font.Attach(MakeMessageFont());
    m_palette.Attach(MakePalette());
    // A colour that is neither kAutomatic nor in the table marks the dialog button; of equal
    // entries the first is taken.
    m_selected = kMoreItem;
    if (current == kAutomatic) {
        m_selected = kAutoItem;
    } else {
        for (int i = 0; i < kCellCount; ++i) {
            if (kColours[i] == current) {
                m_selected = i;
                break;
            }
        }
    }
}

// On success the window owns the object: the caller must not delete the returned pointer, which is
// valid only until the popup is destroyed.
KColorPicker* ShowColorPicker(HWND owner, int x, int y, COLORREF autoColour, COLORREF current, UINT notifyMessage,
                              WPARAM notifyWParam) {
    auto* picker = new (std::nothrow) KColorPicker(owner, autoColour, current, notifyMessage, notifyWParam);
    if (!picker) return nullptr;
    if (!RegisterWindowClass(KColorPicker::kClassName, &KColorPicker::WindowProcedure, sizeof(LONG_PTR),
                             CS_SAVEBITS | CS_CLASSDC | CS_HREDRAW | CS_VREDRAW,
                             reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1), nullptr, nullptr, nullptr)) {
        delete picker;
        return nullptr;
    }
    HWND popup = ::CreateWindowExW(0, KColorPicker::kClassName, L"", WS_POPUP | WS_VISIBLE, x, y, 100, 100, owner,
                                   nullptr, ::GetModuleHandleW(nullptr), picker);
    if (!popup) {
        // A window that was made and refused frees the object at its WM_NCDESTROY.
        if (!picker->m_popup) delete picker;
        return nullptr;
    }
    picker->Layout(x, y);
    ::SetCapture(popup);
    return picker;
}

// Client coordinates, valid once Layout has set the buttons and m_buttonHeight. With margin 2,
// cell size 18 and button height 23, the cell in row 1, column 2 starts at left 2 * 18 + 2 = 38
// and top 18 + 6 + 23 = 47. An unknown item gets an empty rectangle.
RECT KColorPicker::ItemRect(int item) const {
    if (item == kAutoItem) return m_autoButton;
    if (item == kMoreItem) return m_moreButton;
    if (item < 0 || item >= kCellCount) return RECT{};
    const int row = item / kColumns;
    const int column = item % kColumns;
    const int left = column * m_cellSize + m_margin;
    const int top = row * m_cellSize + 3 * m_margin + m_buttonHeight;
    return RECT{left, top, left + m_cellSize, top + m_cellSize};
}

int KColorPicker::ItemAt(POINT client) const {
    if (::PtInRect(&m_autoButton, client)) return kAutoItem;
    if (::PtInRect(&m_moreButton, client)) return kMoreItem;
    for (int i = 0; i < kCellCount; ++i) {
        const RECT r = ItemRect(i);
        if (::PtInRect(&r, client)) return i;
    }
    return kNoItem;
}

void KColorPicker::Layout(int x, int y) {
    const int m = m_margin;
    const int c = m_cellSize;
    KString automatic;
    KString more;
    automatic.LoadString(IDS_COLOR_PICKER_AUTOMATIC);
    more.LoadString(IDS_COLOR_PICKER_MORE);
    SIZE autoSize{};
    SIZE moreSize{};
    if (KClientDC screenDc; HDC dc = screenDc.Dc()) {
        KSelectObject selection(dc, m_font.Font());
        ::GetTextExtentPoint32W(dc, automatic, automatic.GetLength(), &autoSize);
        ::GetTextExtentPoint32W(dc, more, more.GetLength(), &moreSize);
        selection.Restore();
    }
    const int buttonWidth = (autoSize.cx > moreSize.cx ? autoSize.cx : moreSize.cx) + 2 * m;
    const int bh = (autoSize.cy > moreSize.cy ? autoSize.cy : moreSize.cy) + 4 * m + 2;
    int width = kColumns * c + 2 * m;
    if (width < buttonWidth) width = buttonWidth;
    m_buttonHeight = bh;
    m_autoButton = RECT{m, m, width - m, 2 * m + bh};
    m_moreButton = RECT{m, kRows * c + 5 * m + bh, width - m, kRows * c + 6 * m + 2 * bh};
    const int height = kRows * c + 8 * m + 2 * bh;
    m_window = RECT{x, y, x + width, y + height};
    const int screenWidth = ::GetSystemMetrics(SM_CXSCREEN);
    const int screenHeight = ::GetSystemMetrics(SM_CYSCREEN);
    // Right before left, so that a popup wider than the screen ends up at the left edge. At x 1850
    // and width 150 on a screen 1920 wide, the right side at 2000 moves it by -80 to 1770.
    if (m_window.right > screenWidth) ::OffsetRect(&m_window, -(m_window.right - screenWidth), 0);
    if (m_window.left < 0) ::OffsetRect(&m_window, -m_window.left, 0);
    // Flips the popup above its owner, taking y as the owner's lower edge. On a screen 1080 high,
    // with y 1000, height 200 and an owner from 980 to 1000, it moves up by 220 and spans 780 to
    // 980. Without an owner it rises by its own height alone.
    if (m_window.bottom > screenHeight) {
        RECT ownerRect{};
        if (m_owner) ::GetWindowRect(m_owner, &ownerRect);
        ::OffsetRect(&m_window, 0, -(height + (ownerRect.bottom - ownerRect.top)));
    }
    ::SetWindowPos(m_popup, nullptr, m_window.left, m_window.top, width, height, SWP_NOZORDER);
}

void KColorPicker::DrawCell(HDC dc, int cell) const {
    RECT r = ItemRect(cell);
    HPALETTE oldPalette = nullptr;
    const bool paletteDevice = (::GetDeviceCaps(dc, RASTERCAPS) & RC_PALETTE) != 0;
    if (paletteDevice && !m_palette.IsNull()) {
        oldPalette = ::SelectPalette(dc, static_cast<HPALETTE>(m_palette.Object()), FALSE);
        ::RealizePalette(dc);
    }
    const bool hot = cell == m_hot;
    const bool selected = cell == m_selected;
    FillSolidRect(dc, &r, ::GetSysColor(selected && !hot ? COLOR_BTNHIGHLIGHT : COLOR_BTNFACE));
    if (hot) ::DrawEdge(dc, &r, BDR_RAISEDINNER, BF_RECT);
    if (selected) ::DrawEdge(dc, &r, BDR_SUNKENOUTER, BF_RECT);
    Deflate(r, m_margin + 1);
    KGdiObject pen(::CreatePen(PS_SOLID, 1, ::GetSysColor(COLOR_BTNSHADOW)));
    const COLORREF colour = kColours[cell];
    KGdiObject brush(::CreateSolidBrush(PALETTERGB(GetRValue(colour), GetGValue(colour), GetBValue(colour))));
    KSelectObject usePen(dc, pen.Pen());
    KSelectObject useBrush(dc, brush.Brush());
    ::Rectangle(dc, r.left, r.top, r.right, r.bottom);
    useBrush.Restore();
    usePen.Restore();
    if (oldPalette) ::SelectPalette(dc, oldPalette, FALSE);
}

void KColorPicker::DrawButton(HDC dc, int item) const {
    const bool hot = item == m_hot;
    const bool selected = item == m_selected;
    RECT face = ItemRect(item);
    if (item == kMoreItem) {
        const RECT whole = face;
        // The top 2 * m_margin of the rectangle hold a separator, a dark line above a light one.
        // Only the part below takes the button's edges and text, though a click on the separator
        // counts as the button too.
        face.top += 2 * m_margin;
        FillSolidRectXY(dc, whole.left, whole.top, whole.right - whole.left, 2 * m_margin,
                        ::GetSysColor(COLOR_BTNFACE));
        const int length = whole.right - whole.left - 4 * m_margin;
        FillSolidRectXY(dc, whole.left + 2 * m_margin, whole.top, length, 1, ::GetSysColor(COLOR_BTNSHADOW));
        FillSolidRectXY(dc, whole.left + 2 * m_margin, whole.top + 1, length, 1, ::GetSysColor(COLOR_BTNHIGHLIGHT));
    }
    FillSolidRect(dc, &face, ::GetSysColor(COLOR_BTNFACE));
    RECT inside = face;
    Deflate(inside, 1);
    FillSolidRect(dc, &inside, ::GetSysColor(selected && !hot ? COLOR_3DLIGHT : COLOR_BTNFACE));
    if (item == kAutoItem) {
        RECT outline = inside;
        Deflate(outline, 2 * m_margin);
        KGdiObject pen(::CreatePen(PS_SOLID, 1, ::GetSysColor(COLOR_BTNSHADOW)));
        KSelectObject usePen(dc, pen.Pen());
        KSelectObject noBrush(dc, ::GetStockObject(NULL_BRUSH));
        ::Rectangle(dc, outline.left, outline.top, outline.right, outline.bottom);
        noBrush.Restore();
        usePen.Restore();
    }
    if (hot) ::DrawEdge(dc, &face, BDR_RAISEDINNER, BF_RECT);
    if (selected) ::DrawEdge(dc, &face, BDR_SUNKENOUTER, BF_RECT);
    KString text;
    text.LoadString(item == kAutoItem ? IDS_COLOR_PICKER_AUTOMATIC : IDS_COLOR_PICKER_MORE);
    KSelectObject useFont(dc, m_font.Font());
    const int oldMode = ::SetBkMode(dc, TRANSPARENT);
    const COLORREF oldText = ::SetTextColor(dc, ::GetSysColor(COLOR_BTNTEXT));
    ::DrawTextW(dc, text, -1, &face, DT_SINGLELINE | DT_VCENTER | DT_CENTER);
    ::SetTextColor(dc, oldText);
    ::SetBkMode(dc, oldMode);
    useFont.Restore();
}

void KColorPicker::Paint(HDC dc) {
    DrawButton(dc, kAutoItem);
    for (int i = 0; i < kCellCount; ++i) DrawCell(dc, i);
    DrawButton(dc, kMoreItem);
    RECT client{};
    ::GetClientRect(m_popup, &client);
    ::DrawEdge(dc, &client, EDGE_RAISED, BF_RECT);
}

// Nothing is erased, because the drawing of each item fills its own background and erasing would
// only flicker.
void KColorPicker::InvalidateItem(int item) const {
    if (item == kNoItem) return;
    const RECT r = ItemRect(item);
    ::InvalidateRect(m_popup, &r, FALSE);
}

void KColorPicker::SetHot(int item) {
    if (item == m_hot) return;
    const int old = m_hot;
    m_hot = item;
    InvalidateItem(old);
    InvalidateItem(item);
    // kMoreItem leaves m_chosen alone, since its colour is known only after the dialog. The
    // special items must be negative, or they would index the table here.
    if (item >= 0) {
        m_chosen = kColours[item];
    } else if (item == kAutoItem) {
        m_chosen = kAutomatic;
    }
}

void KColorPicker::OnKey(WPARAM key) {
    const int last = kCellCount - 1;
    // The arrow keys see a ring: right from the automatic button leads to cell 0, through to the
    // last cell, the dialog button and back. With nothing hot, left and up start at the automatic
    // button, right and down at the dialog button. Up from the first row, and down where no cell
    // lies below, leave the grid.
    int next = m_hot;
    switch (key) {
    case VK_RETURN:
    case VK_SPACE:
        Finish(true);
        return;
    case VK_ESCAPE:
        Finish(false);
        return;
    case VK_LEFT:
        if (m_hot == kNoItem)
            next = kAutoItem;
        else if (m_hot == kAutoItem)
            next = kMoreItem;
        else if (m_hot == kMoreItem)
            next = last;
        else if (m_hot == 0)
            next = kAutoItem;
        else
            next = m_hot - 1;  // from column 0 this is the last cell of the row above
        break;
    case VK_UP:
        if (m_hot == kNoItem)
            next = kAutoItem;
        else if (m_hot == kAutoItem)
            next = kMoreItem;
        else if (m_hot == kMoreItem)
            next = last;
        else
            next = m_hot < kColumns ? kAutoItem : m_hot - kColumns;
        break;
    case VK_RIGHT:
        if (m_hot == kNoItem)
            next = kMoreItem;
        else if (m_hot == kAutoItem)
            next = 0;
        else if (m_hot == kMoreItem)
            next = kAutoItem;
        else
            next = m_hot == last ? kMoreItem : m_hot + 1;
        break;
    case VK_DOWN:
        if (m_hot == kNoItem)
            next = kMoreItem;
        else if (m_hot == kAutoItem)
            next = 0;
        else if (m_hot == kMoreItem)
            next = kAutoItem;
        else
            next = m_hot + kColumns > last ? kMoreItem : m_hot + kColumns;
        break;
    default:
        return;
    }
    SetHot(next);
}

void KColorPicker::Finish(bool ok) {
    // Once a result is under way and no colour dialog is open, further calls do nothing; closing
    // the popup can itself bring a WM_ACTIVATEAPP that lands here again.
    if (m_finished && !m_colourDialogOpen) return;
    m_finished = true;
    ::ReleaseCapture();
    if (ok && m_hot == kMoreItem && !m_colourDialogOpen) {
        // The dialog runs its own message loop, so the popup still gets messages meanwhile. The
        // flag keeps a nested Finish from opening another dialog and from destroying the popup,
        // which owns the dialog.
        m_colourDialogOpen = 1;
        COLORREF custom[16];
        InitialCustomColours(custom);
        COLORREF picked = m_autoColour;
        const bool confirmed = ShowColorDialog(m_popup, m_autoColour, custom, &picked);
        m_colourDialogOpen = 0;
        if (confirmed) {
            m_chosen = picked;
        } else {
            ok = false;
        }
    } else if (ok && m_hot == kAutoItem) {
        // SetHot stored the kAutomatic marker; the owner gets the real colour instead.
        m_chosen = m_autoColour;
    }
    // Kept in a local because the object may be gone after SendMessageW; for the same reason
    // IsWindow must be tested before the member is read.
    HWND popup = m_popup;
    if (ok) {
        ::SendMessageW(m_owner, m_notifyMessage, m_notifyWParam, static_cast<LPARAM>(m_chosen));
    } else {
        // The -1 sent here tells the owner of a cancel and cannot be mistaken for an RGB colour,
        // whose top byte is 0.
        m_chosen = m_autoColour;
        ::SendMessageW(m_owner, m_notifyMessage, m_notifyWParam, static_cast<LPARAM>(-1));
    }
    // The owner may have destroyed us (with itself) while handling the result.
    if (::IsWindow(popup) && !m_colourDialogOpen) ::DestroyWindow(popup);
}

LRESULT CALLBACK KColorPicker::WindowProcedure(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    return GuardedCall([&]() -> LRESULT {
        if (msg == WM_NCCREATE) {
            auto* cs = reinterpret_cast<CREATESTRUCTW*>(lParam);
            auto* picker = static_cast<KColorPicker*>(cs->lpCreateParams);
            picker->m_popup = hwnd;
            ::SetWindowLongPtrW(hwnd, 0, reinterpret_cast<LONG_PTR>(picker));
        }
        // Null until WM_NCCREATE has stored the pointer and again once WM_NCDESTROY has cleared
        // it; messages then get the default handling.
        auto* picker = reinterpret_cast<KColorPicker*>(::GetWindowLongPtrW(hwnd, 0));
        if (!picker) return ::DefWindowProcW(hwnd, msg, wParam, lParam);
        return picker->Handle(msg, wParam, lParam);
    });
}

LRESULT KColorPicker::Handle(UINT msg, WPARAM wParam, LPARAM lParam) {
    HWND hwnd = m_popup;
    switch (msg) {
    case WM_PAINT: {
        KPaintDC dc(hwnd);
        Paint(dc.Dc());
        return 0;
    }
    case WM_MOUSEMOVE: {
        // With the mouse captured, positions left of or above the window arrive as negative
        // numbers; without the cast to short, -5 would read as 65531.
        const int item = ItemAt(POINT{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))});
        if (item != kNoItem) SetHot(item);
        return 0;
    }
    case WM_LBUTTONDOWN:
        // Remembers that the press came here, so that the release of a click begun elsewhere, such
        // as the one that opened the picker, does not close it.
        m_pressed = 1;
        return 0;
    case WM_LBUTTONUP:
        if (m_pressed) {
            m_pressed = 0;
            const DWORD pos = ::GetMessagePos();
            const POINT at{static_cast<short>(LOWORD(pos)), static_cast<short>(HIWORD(pos))};
            RECT window{};
            ::GetWindowRect(hwnd, &window);
            // A release outside the window cancels. Finish can delete this object, so no member is
            // touched after it; the same holds after OnKey.
            Finish(::PtInRect(&window, at) != FALSE);
        }
        return 0;
    case WM_KEYDOWN:
        OnKey(wParam);
        return 0;
    case WM_KILLFOCUS:
        ::ReleaseCapture();
        return 0;
    case WM_ACTIVATEAPP:
        if (!wParam) Finish(false);
        return 0;
    case WM_PALETTECHANGED:
        // A change caused by this window's own painting is ignored, otherwise repainting and this
        // message would keep setting each other off.
        if (reinterpret_cast<HWND>(wParam) != hwnd) ::InvalidateRect(hwnd, nullptr, FALSE);
        return 0;
    case WM_QUERYNEWPALETTE:
        ::InvalidateRect(hwnd, nullptr, FALSE);
        return TRUE;
    // This is the last message a window gets, hence the place to free the object. The pointer is
    // cleared first, and the final call uses only locals and parameters, since the members are
    // gone by then.
    case WM_NCDESTROY: {
        ::SetWindowLongPtrW(hwnd, 0, 0);
        delete this;
        return ::DefWindowProcW(hwnd, msg, wParam, lParam);
    }
    }
    return ::DefWindowProcW(hwnd, msg, wParam, lParam);
}
