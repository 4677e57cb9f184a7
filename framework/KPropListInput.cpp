// The property list's window procedure on its host: mouse, keys, copy and
// paste, and the in-place editors with the rules by which an edited value is
// committed to its variable and announced.
#include "framework/KPropList.h"

#include "framework/KColorDialog.h"
#include "framework/KColorPicker.h"
#include "framework/KDraw.h"
#include "framework/KGdi.h"
#include "framework/KWindowUtil.h"
#include "framework/detail/PropListWalk.h"

#include <cwchar>

using kwin::detail::WalkShownRows;

namespace {

// Converts between pixels and lines. A grid line's top in the window is line * kLine -
// m_scrollPos, so the handlers below add m_scrollPos to y before dividing.
constexpr int kLine = KPropList::kLineHeight;

// Process-wide, as the colour dialog of every list shares them.
COLORREF g_customColours[16] = {
    RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255),
    RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255),
    RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255),
    RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255),
};

// The stock EDIT procedure, filled in by RegisterEditClass. EditProc forwards to it, so it must be
// set before the first editor window is created.
WNDPROC g_editProc = nullptr;

bool IsNumberKind(int kind) { return kind == kPropShort || kind == kPropByte || kind == kPropInt; }
// A range test: every kind whose number lies between these two counts as a choice, so the
// numbering of the kinds matters here.
bool IsChoiceKind(int kind) { return kind >= kPropIntChoice && kind <= kPropShortChoice; }

// Leading blanks and a sign, then decimal digits up to the first other
// character; no digits give 0. Wraps in 32 bits.
int32_t ParseLeadingInteger(const wchar_t* text) {
    if (!text) return 0;
    while (*text == L' ' || *text == L'\t') ++text;
    bool negative = false;
    if (*text == L'-' || *text == L'+') negative = *text++ == L'-';
    // Unsigned arithmetic makes overflow well defined: "4294967297" gives 1 and "-12abc" gives
    // -12. A blank between sign and digits ends the parse, so "- 5" gives 0.
    uint32_t value = 0;
    for (; *text >= L'0' && *text <= L'9'; ++text) value = value * 10u + static_cast<uint32_t>(*text - L'0');
    return static_cast<int32_t>(negative ? 0u - value : value);
}

// item->value is an untyped pointer, so the kind decides how many bytes are written. Using the
// wrong width would overwrite the owner's neighbouring data. Higher bits are dropped: 300 stored
// in a byte item becomes 44.
void StoreInteger(const PropItem* item, int32_t value) {
    switch (item->kind) {
    case kPropShort:
    case kPropShortChoice:
        *static_cast<int16_t*>(item->value) = static_cast<int16_t>(value);
        break;
    case kPropByte:
    case kPropByteChoice:
        *static_cast<uint8_t*>(item->value) = static_cast<uint8_t>(value);
        break;
    default:
        *static_cast<int32_t*>(item->value) = value;
        break;
    }
}

// Widens by the variable's own type: a short keeps its sign, while a byte is read as 0 to 255.
int32_t ReadInteger(const PropItem* item) {
    switch (item->kind) {
    case kPropShort:
    case kPropShortChoice:
        return *static_cast<const int16_t*>(item->value);
    case kPropByte:
    case kPropByteChoice:
        return *static_cast<const uint8_t*>(item->value);
    default:
        return *static_cast<const int32_t*>(item->value);
    }
}

// Compares what would be stored, not what was typed. With 44 in a byte item, typing 300 counts as
// no change because both are 44 in eight bits. A choice value of -1 likewise matches a stored byte
// of 255.
bool EqualInWidth(const PropItem* item, int32_t a, int32_t b) {
    switch (item->kind) {
    case kPropByte:
    case kPropByteChoice:
        return static_cast<uint8_t>(a) == static_cast<uint8_t>(b);
    case kPropShort:
    case kPropShortChoice:
        return static_cast<int16_t>(a) == static_cast<int16_t>(b);
    default:
        return a == b;
    }
}

LRESULT CALLBACK EditProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    return GuardedCall([&]() -> LRESULT {
        // BeginEdit passes the list as the creation parameter. Messages that arrive before this
        // point find a null list, which is why the key test below checks it.
        if (msg == WM_CREATE) {
            auto* cs = reinterpret_cast<CREATESTRUCTW*>(lParam);
            ::SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(cs->lpCreateParams));
        }
        auto* list = reinterpret_cast<KPropList*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA));
        // Asks a surrounding dialog to leave all keys to the editor. Otherwise Enter would go to
        // the dialog's default button and not reach the test below.
        if (msg == WM_GETDLGCODE) return ::CallWindowProcW(g_editProc, hwnd, msg, wParam, lParam) | DLGC_WANTALLKEYS;
        if (msg == WM_KEYDOWN && (wParam == 13 || wParam == 10) && list) {
            // EndEdit destroys this very window, so the key must not be forwarded to the stock
            // procedure afterwards.
            list->EndEdit();
            return 0;
        }
        return ::CallWindowProcW(g_editProc, hwnd, msg, wParam, lParam);
    });
}

bool RegisterEditClass() {
    HINSTANCE module = ::GetModuleHandleW(nullptr);
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    // Once the class exists g_editProc is already set, so later calls stop here.
    if (::GetClassInfoExW(module, KPropList::kEditClassName, &wc)) return true;
    // Starts from the system class so that its styles and extra window bytes are kept. The stock
    // procedure depends on them when EditProc forwards to it.
    if (!::GetClassInfoExW(nullptr, L"EDIT", &wc)) return false;
    g_editProc = wc.lpfnWndProc;
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = &EditProc;
    wc.hInstance = module;
    wc.lpszClassName = KPropList::kEditClassName;
    return ::RegisterClassExW(&wc) != 0;
}

HCURSOR SystemCursor(const wchar_t* id) { return ::LoadCursorW(nullptr, id); }

}  // namespace

LRESULT KPropList::HostProc(KSubclassNode* node, HWND, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto* list = reinterpret_cast<KPropList*>(GetSubclassData(node));
    bool handled = false;
    const LRESULT result = list->OnHostMessage(msg, wParam, lParam, &handled);
    // A handled message ends here with its result. Everything else, including messages the list
    // merely reacted to, goes on down the subclass chain.
    if (handled) return result;
    return CallNextSubclassProc(node, msg, wParam, lParam);
}

LRESULT KPropList::OnHostMessage(UINT msg, WPARAM wParam, LPARAM lParam, bool* handled) {
    // Sign-extended, because during a captured splitter drag the pointer can be left of or above
    // the window and its coordinates are then negative. The values have meaning for mouse messages
    // alone.
    const int x = static_cast<short>(LOWORD(lParam));
    const int y = static_cast<short>(HIWORD(lParam));
    *handled = true;
    // Cases that return have consumed the message. Cases that break reach the end, where handled
    // is reset, so the next procedure sees the message too.
    switch (msg) {
    case WM_SIZE:
        OnSize(wParam);
        break;
    case WM_ENABLE:
        // Commits the open value before the host changes between enabled and disabled.
        EndEdit();
        ::InvalidateRect(m_hwnd, nullptr, FALSE);
        return 0;
    case WM_SETREDRAW:
        m_redraw = static_cast<int32_t>(wParam);
        break;
    case WM_PAINT:
    case WM_PRINTCLIENT:
        OnPaint(reinterpret_cast<HDC>(wParam));
        return 0;
    case WM_ERASEBKGND:
        // Reports the background as erased, so that Windows does not clear it before painting,
        // which would flicker.
        return 1;
    case WM_DRAWITEM:
        DrawEllipsisButton(reinterpret_cast<DRAWITEMSTRUCT*>(lParam));
        return TRUE;
    case WM_DESTROY:
        // A window being destroyed discards the edit and does not commit it, so the owner gets no
        // announcement during teardown.
        DropEditorSilently();
        break;
    case WM_NCDESTROY:
        DropEditorSilently();
        // From here on the list has no window. Methods that can run after a callback to the owner
        // test m_hwnd before using it.
        m_hwnd = nullptr;
        m_subclassNode = nullptr;
        m_scrollBar = nullptr;
        break;
    case WM_GETDLGCODE:
        // Keeps arrow and Tab keys coming to the list when its host sits in a dialog.
        return DLGC_WANTARROWS | DLGC_WANTTAB;
    case WM_KEYDOWN:
        if (OnKeyDown(wParam)) return 0;
        break;
    case WM_COMMAND:
        if (LOWORD(wParam) == kEditorId) OnEditorCommand(wParam, lParam);
        return 0;
    case WM_VSCROLL:
        OnVScroll(LOWORD(wParam), HIWORD(wParam));
        break;
    case WM_MOUSEMOVE:
        OnMouseMove(x, y);
        return 0;
    case WM_LBUTTONDOWN:
        OnLButtonDown(x, y);
        return 0;
    case WM_LBUTTONUP:
        OnLButtonUp();
        return 0;
    case WM_LBUTTONDBLCLK:
        OnLButtonDblClk(x, y);
        return 0;
    case WM_MOUSEWHEEL: {
        // One page per full notch: a delta of 240 posts two page-ups and -120 one page-down. The
        // division truncates, so a delta of 60 scrolls nothing.
        const int notches = static_cast<short>(HIWORD(wParam)) / WHEEL_DELTA;
        for (int i = 0; i < (notches < 0 ? -notches : notches); ++i)
            ::PostMessageW(m_hwnd, WM_VSCROLL, notches > 0 ? SB_PAGEUP : SB_PAGEDOWN, 0);
        return 0;
    }
    case kColorPopupResult:
        OnColorPopupResult(wParam, lParam);
        return 0;
    default:
        break;
    }
    *handled = false;
    return 0;
}

void KPropList::DropEditorSilently() {
    // Visits the items of every group, expanded or not, and neither stores nor announces anything.
    for (PropGroup* g = m_firstGroup; g; g = g->next) {
        for (PropItem* item = g->firstItem; item; item = item->next) {
            if (!item->editor) continue;
            HWND editor = item->editor;
            // Cleared before the window goes, because destroying a focused editor sends a
            // kill-focus command. OnEditorCommand then finds no matching editor and does not
            // commit.
            item->editor = nullptr;
            if (::IsWindow(editor)) ::DestroyWindow(editor);
        }
    }
}

// Returns the item's first line, or -1 when the walk over the shown rows does not meet it. Callers
// then skip drawing but still announce the change.
int KPropList::LineOfItem(const PropItem* target) const {
    int found = -1;
    WalkShownRows(m_firstGroup, [&](int line, PropGroup*, PropItem* item) {
        if (item != target) return true;
        found = line;
        return false;
    });
    return found;
}

// ---- Mouse ----

void KPropList::OnLButtonDown(int x, int y) {
    // EndEdit works on the selected item, so it has to run before SelectRow moves the selection.
    EndEdit();
    ::SetFocus(m_hwnd);
    if (y < 0 || y >= GridBottom()) return;
    const int absolute = y + m_scrollPos;
    int offset = 0;
    const PropRow row = RowAtLine(absolute / kLine, &offset);
    if (row.IsNone()) return;
    const int line = absolute / kLine - offset / kLine;
    // Measured from the row's first line, so in an item of several lines this can exceed kLine.
    // The box tests below therefore match in the first line alone.
    const int inRow = absolute - line * kLine;
    SelectRow(line, row);
    if (row.group) {
        if (x >= 4 && x <= 14 && inRow >= 4 && inRow <= 16) ToggleGroup(line, row.group);
        return;
    }
    PropItem* item = row.item;
    if (item->kind == kPropCheck) {
        if (item->enabled && x >= 34 && x <= 46 && inRow >= 4 && inRow <= 16) ToggleCheck(item, line);
        return;
    }
    // The splitter can be grabbed within one pixel on either side. This has to be tested before
    // BeginEdit, or a drag would open an editor.
    if (x >= m_splitterX - 1 && x <= m_splitterX + 1) {
        ::SetCursor(SystemCursor(IDC_SIZEWE));
        ::SetCapture(m_hwnd);
        m_draggingSplitter = 1;
        DrawSplitterLine();
        return;
    }
    // BeginEdit gives the new editor the focus, and the next call takes it back so that arrows and
    // Ctrl+C still reach the list. The editor stays open, since OnEditorCommand ignores a focus
    // loss to the host.
    BeginEdit();
    ::SetFocus(m_hwnd);
}

void KPropList::DrawSplitterLine() {
    KClientDC windowDc(m_hwnd);
    HDC dc = windowDc.Dc();
    if (!dc) return;
    // With this mode, drawing the same line twice restores the pixels. Calls must therefore come
    // in pairs with m_splitterX unchanged between them: one to show the line, one to remove it.
    const int oldRop = ::SetROP2(dc, R2_NOTXORPEN);
    KGdiObject pen(::CreatePen(PS_SOLID, 2, RGB(0, 0, 0)));
    KSelectObject usePen(dc, pen.Pen());
    // Starts below the first grid line, or at the window's top once that line has scrolled away.
    const int top = kLine - m_scrollPos > 0 ? kLine - m_scrollPos : 0;
    ::MoveToEx(dc, m_splitterX, top, nullptr);
    ::LineTo(dc, m_splitterX, GridBottom());
    usePen.Restore();
    ::SetROP2(dc, oldRop);
}

void KPropList::OnMouseMove(int x, int y) {
    if (m_draggingSplitter) {
        ::SetCursor(SystemCursor(IDC_SIZEWE));
        if (x > 23 && x < m_bufferWidth - 5) {
            // Removes the line at the old position. This must happen before m_splitterX changes,
            // or the old line would stay on screen.
            DrawSplitterLine();
            const RECT client = ClientRect();
            int right = client.right - 50;
            if (m_scrollBar && ::IsWindowVisible(m_scrollBar)) right -= ::GetSystemMetrics(SM_CXVSCROLL);
            int next = x;
            // Keeps at least 50 pixels for each column. With a client width of 300 and no scroll
            // bar, x = 30 becomes 50 and x = 280 becomes 250. The right limit is applied last and
            // wins in a very narrow window.
            if (next < client.left + 50) next = client.left + 50;
            if (next > right) next = right;
            m_splitterX = next;
            DrawSplitterLine();
        }
        return;
    }
    if (y < 0 || y >= GridBottom()) return;
    const int absolute = y + m_scrollPos;
    int offset = 0;
    const PropRow row = RowAtLine(absolute / kLine, &offset);
    if (row.IsNone()) return;
    const int inRow = absolute - (absolute / kLine - offset / kLine) * kLine;
    if (row.group) {
        if (x >= 4 && x <= 14 && inRow >= 4 && inRow <= 16) ::SetCursor(SystemCursor(IDC_HAND));
        return;
    }
    if (row.item->kind == kPropCheck) {
        if (row.item->enabled && x >= 34 && x <= 46 && inRow >= 4 && inRow <= 16) ::SetCursor(SystemCursor(IDC_HAND));
        return;
    }
    // The sizing cursor appears between the end of the first line and the end of the last shown
    // row, not over empty space below the rows.
    const bool onSplitter = x >= m_splitterX - 1 && x <= m_splitterX + 1 && y <= kLine * m_shownLines - m_scrollPos &&
                            y + m_scrollPos > kLine;
    ::SetCursor(SystemCursor(onSplitter ? IDC_SIZEWE : IDC_ARROW));
}

void KPropList::OnLButtonUp() {
    if (!m_draggingSplitter) return;
    // Erases the drag line at its last position. The rows themselves are laid out anew by the
    // Redraw below.
    DrawSplitterLine();
    m_draggingSplitter = 0;
    ::ReleaseCapture();
    Redraw();
}

void KPropList::ToggleGroup(int line, PropGroup* group) {
    if (group->expanded) {
        Collapse(line, group);
    } else {
        Expand(line, group);
    }
}

void KPropList::ToggleCheck(PropItem* item, int line) {
    // Any nonzero value counts as checked and becomes 0; 0 becomes 1.
    auto* flag = static_cast<uint8_t*>(item->value);
    *flag = *flag ? 0 : 1;
    // Drawn before the announcement, because the owner may rebuild the list in Notify and the item
    // may then be gone.
    DrawCheckItem(line, item->enabled, *flag, 1, 1);
    Notify(item);
}

void KPropList::OnLButtonDblClk(int x, int y) {
    if (y < 0 || y >= GridBottom()) return;
    const int absolute = y + m_scrollPos;
    int offset = 0;
    const PropRow row = RowAtLine(absolute / kLine, &offset);
    EndEdit();
    if (row.IsNone()) return;
    const int line = absolute / kLine - offset / kLine;
    if (row.group) {
        ToggleGroup(line, row.group);
        return;
    }
    PropItem* item = row.item;
    if (!item->enabled) return;
    // A double click counts in the name column, right of x = 18. A check item has no value column,
    // so its whole width counts.
    const bool inName = item->kind == kPropCheck ? x > 18 && x < m_bufferWidth : x > 18 && x < m_splitterX - 1;
    if (!inName) return;
    switch (item->kind) {
    case kPropShort:
    case kPropByte:
    case kPropInt:
    case kPropText:
    case kPropString:
        // BeginEdit takes the selected item, which the first click of the pair has selected. The
        // whole text is then marked so that typing replaces it.
        BeginEdit();
        if (HWND editor = item->editor) ::SendMessageW(editor, EM_SETSEL, 0, -1);
        break;
    case kPropCheck:
        ToggleCheck(item, line);
        break;
    case kPropColor:
        OpenColorDialog(item);
        break;
    case kPropButton:
        // No button window is involved here, which OnButtonClicked accepts for this kind. The
        // owner's reaction may destroy the host, hence the test before the focus call.
        OnButtonClicked(nullptr, item);
        if (m_hwnd) ::SetFocus(m_hwnd);
        break;
    default:
        break;
    }
}

void KPropList::OpenColorDialog(PropItem* item) {
    COLORREF chosen = 0;
    // SetColorValue returns the focus itself after a choice. A cancelled dialog needs it done
    // here, provided the host still exists.
    if (ShowColorDialog(m_hwnd, *static_cast<COLORREF*>(item->value), g_customColours, &chosen)) {
        SetColorValue(item, chosen);
    } else if (m_hwnd) {
        ::SetFocus(m_hwnd);
    }
}

// ---- Keys ----

bool KPropList::OnKeyDown(WPARAM key) {
    const bool control = ::GetKeyState(VK_CONTROL) < 0;
    switch (key) {
    case VK_UP: {
        if (m_selectedLine <= 0) return true;
        int offset = 0;
        const PropRow row = RowAtLine(m_selectedLine - 1, &offset);
        if (row.IsNone()) return true;
        const int line = m_selectedLine - 1 - offset / kLine;
        SelectRow(line, row);
        if (line * kLine < m_scrollPos)
            ::SendMessageW(m_hwnd, WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, line * kLine), 0);
        return true;
    }
    case VK_DOWN: {
        if (m_selectedLine >= m_shownLines - 1) return true;
        int line = m_selectedLine + 1;
        PropRow row = RowAtLine(line);
        if (row == m_selected && m_selected.item) {
            line = m_selectedLine + m_selected.item->rows;
            if (line >= m_shownLines) return false;
            row = RowAtLine(line);
        }
        if (row.IsNone()) return false;
        SelectRow(line, row);
        const int top = line * kLine;
        const int end = row.item && row.item->rows > 1 ? (line + row.item->rows) * kLine : top + kLine;
        // Scrolls by the new row's full height when its lower edge lies below the visible grid, so
        // an item of several lines comes into view as a whole.
        if (end - m_scrollPos > GridBottom())
            ::SendMessageW(m_hwnd, WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, m_scrollPos + (end - top)), 0);
        return true;
    }
    case 'C':
        if (!control) return false;
        CopyFrom(m_selected.item);
        return true;
    case 'V':
        if (!control) return false;
        if (m_selected.item) PasteInto(m_selected.item);
        return true;
    default:
        return false;
    }
}

void KPropList::CopyFrom(PropItem* item) {
    // Forgets any earlier check or colour copy, since PasteInto prefers m_copiedItem and would
    // otherwise ignore the clipboard text set here.
    m_copiedItem = nullptr;
    if (!item) return;
    if (item->kind == kPropCheck || item->kind == kPropColor) {
        // Keeps a reference to the item, not its value: a later paste takes whatever the source
        // holds at that moment.
        m_copiedItem = item;
    } else if (item->kind != kPropButton) {
        SetClipboardText(ValueText(item));
    }
}

void KPropList::PasteInto(PropItem* item) {
    // Noted first, because EndEdit closes the editor and the end of this method wants to reopen
    // it.
    const bool hadEditor = item->editor != nullptr;
    const unsigned generation = m_generation;
    EndEdit();
    // A changed generation means the owner rebuilt the list during the commit, so item may no
    // longer be valid.
    if (generation != m_generation) return;
    bool taken = false;
    if (m_copiedItem) {
        if (m_copiedItem->kind == item->kind && item->kind == kPropCheck) {
            *static_cast<uint8_t*>(item->value) = *static_cast<const uint8_t*>(m_copiedItem->value);
            taken = true;
        } else if (m_copiedItem->kind == item->kind && item->kind == kPropColor) {
            *static_cast<COLORREF*>(item->value) = *static_cast<const COLORREF*>(m_copiedItem->value);
            taken = true;
        }
    } else {
        KString text;
        if (GetClipboardText(text)) {
            if (IsNumberKind(item->kind)) {
                StoreInteger(item, ParseLeadingInteger(text));
                taken = true;
            } else if (item->kind == kPropText) {
                // For a text item, extra is the buffer's size in characters. With room for 8, at
                // most 7 characters are copied and the terminator follows.
                const auto room = static_cast<size_t>(item->extra);
                auto* buffer = static_cast<wchar_t*>(item->value);
                const size_t length =
                    static_cast<size_t>(text.GetLength()) < room - 1 ? static_cast<size_t>(text.GetLength()) : room - 1;
                wmemcpy(buffer, text.GetString(), length);
                buffer[length] = 0;
                taken = true;
            } else if (item->kind == kPropString) {
                *static_cast<KString*>(item->value) = text;
                taken = true;
            }
        }
    }
    // Kinds that do not match the copied item, and choice or button items, take nothing and are
    // not announced. A value that was taken is announced even if it equals the old one.
    if (!taken) return;
    const int line = LineOfItem(item);
    if (line >= 0) RepaintItem(line, item);
    Notify(item);
    if (generation != m_generation) return;
    // Reopens the editor with the pasted value, then gives the focus back to the list as a mouse
    // click does.
    if (hadEditor && m_selected.item == item) {
        BeginEdit();
        if (m_hwnd) ::SetFocus(m_hwnd);
    }
}

void KPropList::RepaintItem(int line, PropItem* item) {
    // Without a back buffer there is nothing to repaint into.
    if (!m_memDC.Dc() || m_backBitmap.IsNull()) return;
    RECT area{30, kLine * line, m_bufferWidth, kLine * (line + item->rows)};
    FillSolidRect(m_memDC.Dc(), &area, m_cellColor);
    PaintItem(line, item);
    InvalidateBufferRect(area);
}

void KPropList::RedrawItemValue(int line, PropItem* item) { DrawItemValue(line, item, 1, 1); }

// ---- Editors ----

void KPropList::BeginEdit() {
    PropItem* item = m_selected.item;
    // An item that already has an editor is left alone, so repeated calls do not create a second
    // window.
    if (!m_hwnd || !item || !item->enabled || item->kind == kPropCheck || item->editor) return;
    // Has to come before the rectangle is computed, because scrolling changes m_scrollPos, from
    // which top is derived.
    ScrollIntoView(m_selectedLine, item->rows);
    const RECT client = ClientRect();
    const int top = kLine * m_selectedLine - m_scrollPos + 1;
    const bool scrollBarShown = m_scrollBar && ::IsWindowVisible(m_scrollBar);
    const int right = client.right - (scrollBarShown ? ::GetSystemMetrics(SM_CXVSCROLL) : 0) - 1;
    const int bottom = top + kLine * item->rows - 2;
    HINSTANCE module = ::GetModuleHandleW(nullptr);
    auto id = reinterpret_cast<HMENU>(static_cast<INT_PTR>(kEditorId));
    HWND editor = nullptr;
    switch (item->kind) {
    case kPropShort:
    case kPropByte:
    case kPropInt:
    case kPropText:
    case kPropString: {
        if (!RegisterEditClass()) return;
        DWORD style = WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL;
        if (IsNumberKind(item->kind)) style |= ES_NUMBER;
        // Several lines of input are offered for string items with more than one row. A fixed text
        // buffer gets a single-line field whatever its height.
        if (item->kind == kPropString && item->rows > 1) style |= ES_MULTILINE | ES_WANTRETURN | WS_VSCROLL;
        const KString text = ValueText(item);
        const int left = m_splitterX + 3;
        editor = ::CreateWindowExW(0, kEditClassName, text, style, left, top + 3, right - left, bottom - top - 3,
                                   m_hwnd, id, module, this);
        break;
    }
    case kPropColor:
    case kPropButton:
        editor = ::CreateWindowExW(0, L"BUTTON", L"…", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, right + 1 - 18, top + 1,
                                   18, kLine * item->rows - 3, m_hwnd, id, module, nullptr);
        // The item travels with the button, so that drawing, clicking and the colour popup's
        // answer can find it from the window handle.
        if (editor) ::SetWindowLongPtrW(editor, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(item));
        break;
    case kPropIntChoice:
    case kPropByteChoice:
    case kPropShortChoice: {
        // Created hidden and shown once filled. The height of a combo box includes its drop-down
        // part, hence the extra 99 pixels.
        editor =
            ::CreateWindowExW(0, L"COMBOBOX", nullptr, WS_CHILD | WS_VSCROLL | CBS_DROPDOWNLIST, m_splitterX + 1,
                              top - 1, right - m_splitterX - 1, kLine * item->rows + 99, m_hwnd, id, module, nullptr);
        if (!editor) break;
        FillChoiceEditor(editor, item);
        ::ShowWindow(editor, SW_SHOW);
        break;
    }
    default:
        return;
    }
    if (!editor) return;
    // Recorded before the focus call below, so that notifications from the new control are
    // recognised as coming from this item's editor.
    item->editor = editor;
    ::SendMessageW(editor, WM_SETFONT, reinterpret_cast<WPARAM>(m_normalFont.Font()), TRUE);
    ::SetFocus(editor);
}

void KPropList::FillChoiceEditor(HWND combo, const PropItem* item) {
    ::SendMessageW(combo, CB_RESETCONTENT, 0, 0);
    const int32_t current = ReadInteger(item);
    // For choice items extra holds a pointer to the choice list, and a null pointer gives an empty
    // drop-down.
    const auto* choices = reinterpret_cast<const PropChoiceList*>(item->extra);
    for (const PropChoice* c = choices ? choices->first : nullptr; c; c = c->next) {
        const LRESULT index = ::SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(c->text.GetString()));
        if (index < 0) continue;
        ::SendMessageW(combo, CB_SETITEMDATA, static_cast<WPARAM>(index), static_cast<LPARAM>(c->value));
        // The first choice equal to the stored value is selected and later duplicates are passed
        // over. If none matches, nothing is selected, and committing then leaves the variable
        // alone.
        if (EqualInWidth(item, c->value, current) && ::SendMessageW(combo, CB_GETCURSEL, 0, 0) == CB_ERR)
            ::SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
    }
}

void KPropList::CommitChoice(PropItem* item, bool) {
    HWND combo = item->editor;
    if (!combo) return;
    const LRESULT index = ::SendMessageW(combo, CB_GETCURSEL, 0, 0);
    if (index == CB_ERR) return;
    const auto value = static_cast<int32_t>(::SendMessageW(combo, CB_GETITEMDATA, static_cast<WPARAM>(index), 0));
    // Choosing the current entry again neither stores nor announces anything.
    if (EqualInWidth(item, ReadInteger(item), value)) return;
    StoreInteger(item, value);
    const unsigned generation = m_generation;
    Notify(item);
    // After Notify the item may be touched again if the list was not rebuilt and the selection has
    // not moved.
    if (generation != m_generation || m_selected.item != item) return;
    RedrawItemValue(m_selectedLine, item);
    // The owner may have changed the variable or the choices (a new volume in
    // place of "add a new one"): the open drop-down shows what is stored now,
    // so that leaving it commits nothing more.
    if (item->editor == combo && !EqualInWidth(item, ReadInteger(item), value)) FillChoiceEditor(combo, item);
}

void KPropList::EndEdit() {
    PropItem* item = m_selected.item;
    // The flag stops re-entry: announcing the value or destroying the editor can move the focus,
    // and the resulting command would call EndEdit again.
    if (m_inEndEdit || !item || !item->editor) return;
    m_inEndEdit = true;
    HWND editor = item->editor;
    const unsigned generation = m_generation;
    bool changed = false;
    if (IsNumberKind(item->kind)) {
        KString text;
        GetWindowTextString(editor, text);
        const int32_t value = ParseLeadingInteger(text);
        if (!EqualInWidth(item, ReadInteger(item), value)) {
            StoreInteger(item, value);
            changed = true;
        }
    } else if (item->kind == kPropText) {
        auto* buffer = static_cast<wchar_t*>(item->value);
        // The old text is copied before the buffer is overwritten, with its length bounded by the
        // buffer size in case there is no terminator.
        const KString old(buffer, static_cast<int>(wcsnlen(buffer, static_cast<size_t>(item->extra))));
        ::GetWindowTextW(editor, buffer, static_cast<int>(item->extra));
        // Guarantees a terminator even if the call above wrote nothing.
        buffer[item->extra - 1] = 0;
        changed = !(old == KString(buffer));
    } else if (item->kind == kPropString) {
        KString text;
        GetWindowTextString(editor, text);
        auto* target = static_cast<KString*>(item->value);
        if (!(text == *target)) {
            *target = text;
            changed = true;
        }
    } else if (IsChoiceKind(item->kind)) {
        // Usually CommitChoice has already stored this selection. The comparison then finds no
        // difference, so the choice is not announced twice.
        const LRESULT index = ::SendMessageW(editor, CB_GETCURSEL, 0, 0);
        if (index != CB_ERR) {
            const auto value =
                static_cast<int32_t>(::SendMessageW(editor, CB_GETITEMDATA, static_cast<WPARAM>(index), 0));
            if (!EqualInWidth(item, ReadInteger(item), value)) {
                StoreInteger(item, value);
                changed = true;
            }
        }
    }
    if (changed) {
        // Announced before drawing, so that a correction the owner makes to the variable is what
        // appears in the list.
        Notify(item);
        if (generation == m_generation && m_selected.item == item) RedrawItemValue(m_selectedLine, item);
    }
    // The owner may have rebuilt the list (and destroyed the editor) meanwhile.
    if (generation == m_generation && item->editor == editor) {
        // Detached first, so the kill-focus command sent during destruction no longer matches this
        // item.
        item->editor = nullptr;
        if (::IsWindow(editor)) ::DestroyWindow(editor);
    }
    // Compares handles without using the item, so it is valid even after a rebuild.
    if (m_pushedButton == editor) m_pushedButton = nullptr;
    m_inEndEdit = false;
}

void KPropList::OnEditorCommand(WPARAM wParam, LPARAM lParam) {
    const UINT code = HIWORD(wParam);
    auto control = reinterpret_cast<HWND>(lParam);
    PropItem* item = m_selected.item;
    switch (code) {
    case EN_KILLFOCUS:  // == BN_KILLFOCUS of no button here
    case CBN_KILLFOCUS:
        // Losing the focus to another window commits and closes the editor. Losing it to the host
        // does not, which lets an editor stay open while the list handles the keys.
        if (item && item->editor == control && ::GetFocus() != m_hwnd) EndEdit();
        break;
    case CBN_SELENDOK:
        if (item && item->editor == control && IsChoiceKind(item->kind)) CommitChoice(item, false);
        break;
    case BN_CLICKED: {
        if (!control || !::IsWindow(control)) break;
        auto* owner = reinterpret_cast<PropItem*>(::GetWindowLongPtrW(control, GWLP_USERDATA));
        // The click counts if the button still belongs to the selected item.
        if (owner && owner == item && owner->editor == control) OnButtonClicked(control, owner);
        break;
    }
    default:
        break;
    }
}

void KPropList::OnButtonClicked(HWND button, PropItem* item) {
    if (!item) return;
    if (item->kind == kPropColor) {
        // The popup's answer identifies its target by the button handle, so a colour item cannot
        // be served without one.
        if (!button) return;
        ::SendMessageW(button, BM_SETCHECK, BST_CHECKED, 0);
        // Keeps the button drawn as pressed until OnColorPopupResult clears it.
        m_pushedButton = button;
        ::InvalidateRect(button, nullptr, FALSE);
        RECT r{};
        ::GetWindowRect(button, &r);
        ShowColorPicker(m_hwnd, r.left, r.bottom, RGB(0, 0, 0), *static_cast<COLORREF*>(item->value), kColorPopupResult,
                        reinterpret_cast<WPARAM>(button));
        return;
    }
    if (item->kind != kPropButton || !m_owner) return;
    int changed = 0;
    const unsigned generation = m_generation;
    ::SendMessageW(m_owner, KM_PROPBUTTON, reinterpret_cast<WPARAM>(item->value), reinterpret_cast<LPARAM>(&changed));
    if (changed && generation == m_generation) CommitButtonItem(item);
}

void KPropList::CommitButtonItem(PropItem* item) {
    const int line = LineOfItem(item);
    if (line >= 0) DrawButtonValue(line, item->value, 1, 1);
    // Last use of the item, since the owner may rebuild the list in this call.
    Notify(item);
    if (m_hwnd) ::SetFocus(m_hwnd);
}

void KPropList::OnColorPopupResult(WPARAM wParam, LPARAM lParam) {
    auto button = reinterpret_cast<HWND>(wParam);
    if (button == m_pushedButton) m_pushedButton = nullptr;
    // The button may have been destroyed while the popup was open. Checking the parent also
    // rejects a handle that now belongs to a window elsewhere.
    if (!button || !::IsWindow(button) || ::GetParent(button) != m_hwnd) return;
    auto* item = reinterpret_cast<PropItem*>(::GetWindowLongPtrW(button, GWLP_USERDATA));
    ::SendMessageW(button, BM_SETCHECK, BST_UNCHECKED, 0);
    ::InvalidateRect(button, nullptr, FALSE);
    // An answer of -1 carries no colour and leaves the variable as it is.
    if (item && item->editor == button && lParam != -1) SetColorValue(item, static_cast<COLORREF>(lParam));
}

void KPropList::SetColorValue(PropItem* item, COLORREF colour) {
    auto* variable = static_cast<COLORREF*>(item->value);
    if (*variable != colour) {
        *variable = colour;
        const int line = LineOfItem(item);
        if (line >= 0) DrawColorValue(line, colour, 1, 1);
        Notify(item);
    }
    // The focus returns to the list whether or not the colour changed.
    if (m_hwnd) ::SetFocus(m_hwnd);
}

void KPropList::DrawEllipsisButton(const DRAWITEMSTRUCT* dis) {
    if (!dis || dis->CtlType != ODT_BUTTON) return;
    auto* item = reinterpret_cast<const PropItem*>(::GetWindowLongPtrW(dis->hwndItem, GWLP_USERDATA));
    UINT state = dis->itemState;
    // Either mark is enough to draw the button pressed: the check state or being the remembered
    // button.
    if (::SendMessageW(dis->hwndItem, BM_GETCHECK, 0, 0) == BST_CHECKED || dis->hwndItem == m_pushedButton)
        state |= ODS_SELECTED | ODS_FOCUS;
    const bool pushed = (state & ODS_SELECTED) != 0;
    const bool disabled = (state & ODS_DISABLED) != 0;
    RECT r = dis->rcItem;
    ::DrawFrameControl(dis->hDC, &r, DFC_BUTTON,
                       DFCS_BUTTONPUSH | DFCS_ADJUSTRECT | (pushed ? DFCS_PUSHED : 0) | (disabled ? DFCS_INACTIVE : 0));
    // Shifts the symbol with the pressed face.
    if (pushed) ::OffsetRect(&r, 1, 1);
    const COLORREF colour = disabled ? m_grayTextColor : m_textColor;
    if (item && item->kind == kPropColor) {
        // Centres a downward triangle 8 pixels wide and 4 high. For an inner rectangle from 2 to
        // 16, c is 5, the base runs from 5 to 13 and the tip is at 9.
        const int c = (r.left + r.right - 8) / 2;
        const int m = (r.top + r.bottom) / 2;
        KGdiObject pen(::CreatePen(PS_SOLID, 1, colour));
        KGdiObject brush(::CreateSolidBrush(colour));
        KSelectObject usePen(dis->hDC, pen.Pen());
        KSelectObject useBrush(dis->hDC, brush.Brush());
        const POINT triangle[3] = {{c, m - 2}, {c + 8, m - 2}, {c + 4, m + 2}};
        ::Polygon(dis->hDC, triangle, 3);
        // Both objects must be out of the device context before the pen and brush are deleted at
        // the end of this block.
        useBrush.Restore();
        usePen.Restore();
    } else {
        // The device context belongs to the caller, so its text mode and colour are put back after
        // drawing.
        const int oldMode = ::SetBkMode(dis->hDC, TRANSPARENT);
        const COLORREF oldText = ::SetTextColor(dis->hDC, colour);
        ::DrawTextW(dis->hDC, L"…", -1, &r, DT_SINGLELINE | DT_VCENTER | DT_CENTER);
        ::SetTextColor(dis->hDC, oldText);
        ::SetBkMode(dis->hDC, oldMode);
    }
}
