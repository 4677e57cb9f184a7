/*
 * Shows a document on screen as the sheet sides it prints to, inside a modal dialog whose template
 * is built in memory. A change of zoom, window size, side or pagination ends in LayoutSheets,
 * which works out the number of sides shown, the gap between them and the scroll ranges.
 * PaintPageView then draws from those fields and from the live scroll bar positions, so new state
 * must be laid out before the page view is invalidated. Sides count from 0 in currentSide, but
 * from 1 in the edit field, in GoToSheetSide and in calls to the document.
 */
#include "printing/KPrinter.h"

#include "printing/KPrintDocument.h"

#include "framework/KBalloonTip.h"
#include "framework/KDlgTemplate.h"
#include "framework/KGdi.h"
#include "framework/KString.h"
#include "framework/KSubclass.h"
#include "framework/KSystem.h"
#include "framework/KWindowUtil.h"

#include <algorithm>
#include <numeric>
#include <set>
#include <string>

namespace {

// Both constants are in pixels, while the controls in the dialog template are placed in dialog
// units. LayoutToolRow starts the page view this far down.
constexpr int kToolRowHeight = 30;
constexpr int kLineStep = 20;

// One entry of the zoom list. The value travels as the combo box item data, and 0 stands for
// automatic zoom, which OnCommand tests for.
struct ZoomItem {
    const wchar_t* text;
    int value;
};
// The order matters: OnInitDialog selects index 4 and sets zoomPercent to 100 by hand, so the 100
// entry must stay fifth.
constexpr ZoomItem kZoomItems[] = {{L"自动缩放", 0}, {L" 25%", 25},   {L" 50%", 50},   {L" 75%", 75},
                                   {L" 100%", 100},  {L" 125%", 125}, {L" 150%", 150}, {L" 200%", 200},
                                   {L" 250%", 250},  {L" 300%", 300}};

// Builds the caption suffix. Repaginate looks for its opening bracket to replace an old count, and
// the print command looks for its first characters to cut it off, so a change of wording must be
// made there too.
KString SideCountText(int count) {
    KString text;
    text.Format(L"[共 %u 页]", static_cast<unsigned>(count));
    return text;
}

}  // namespace

// Builds the template, then runs the window on the stack until EndDialog, whose code it returns.
// The side count joins the caption only if the document is paginated already; otherwise Repaginate
// adds it later.
int KPrinter::Run(KPrintDocument& document, const wchar_t* title, bool leftToRight, bool showFind) {
    // The class is registered once per process. An existing class counts as success, and after any
    // other failure the next call tries again.
    static bool registered = false;
    if (!registered) {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof wc;
        wc.style = CS_HREDRAW | CS_VREDRAW;
        wc.lpfnWndProc = PageViewProc;
        wc.hInstance = GetInstanceHandle();
        wc.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
        // A system colour index plus one is the Windows convention for a class background brush,
        // so there is no brush to create or free.
        wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNSHADOW + 1);
        wc.lpszClassName = kPageViewClass;
        registered = ::RegisterClassExW(&wc) != 0 || ::GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
    }
    KString caption(L"打印预览");
    if (title && title[0]) {
        caption += L" - ";
        caption += title;
    }
    if (document.IsPaginated()) caption += SideCountText(document.sheetSideCount);
    KDlgTemplate t(caption.GetString(), WS_EX_DLGMODALFRAME | WS_EX_WINDOWEDGE | WS_EX_CONTROLPARENT,
                   WS_POPUP | WS_VISIBLE | WS_MAXIMIZE | DS_CENTER | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME |
                       WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_CLIPCHILDREN,
                   0, 0, 600, 450);
    const DWORD child = WS_CHILD | WS_VISIBLE | WS_TABSTOP;
    // Created with no size, since LayoutToolRow fits it to the client area. Both scroll bars
    // belong to its style, and LayoutSheets greys them when the content fits.
    t.AddControlByClassName(kPageViewClass, L"",
                            WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_HSCROLL | WS_VSCROLL | WS_TABSTOP,
                            WS_EX_CLIENTEDGE, 0, 0, 0, 0, IDC_PREVIEW_PAGE_VIEW);
    t.AddControl(KDlgTemplate::kButton, L"打印(&P)", child | BS_PUSHBUTTON, 0, 2, 3, 45, 13, IDC_PREVIEW_PRINT);
    t.AddControl(KDlgTemplate::kButton, L"设置(&S)...", child | BS_PUSHBUTTON, 0, 55, 3, 45, 13, IDC_PREVIEW_SETUP);
    t.AddControl(KDlgTemplate::kStatic, L"缩放比例：", WS_CHILD | WS_VISIBLE | SS_CENTERIMAGE, 0, 110, 3, 40, 13,
                 0xFFFF);
    t.AddControl(KDlgTemplate::kComboBox, L"", child | CBS_DROPDOWNLIST | WS_VSCROLL, 0, 150, 3, 60, 200,
                 IDC_PREVIEW_ZOOM);
    // Starts disabled because the window opens on the first side.
    t.AddControl(KDlgTemplate::kButton, L"前一页(&V)", child | BS_PUSHBUTTON | WS_DISABLED, 0, 230, 3, 45, 13,
                 IDC_PREVIEW_PREVIOUS);
    t.AddControl(KDlgTemplate::kButton, L"下一页(&N)", child | BS_PUSHBUTTON, 0, 283, 3, 45, 13, IDC_PREVIEW_NEXT);
    t.AddControl(KDlgTemplate::kStatic, L"跳转到:", WS_CHILD | WS_VISIBLE | SS_CENTERIMAGE, 0, 336, 3, 30, 13, 0xFFFF);
    // ES_NUMBER keeps typed input to digits. While the document is unpaginated there is no side to
    // jump to, so the field stays disabled until Repaginate enables it.
    t.AddControl(KDlgTemplate::kEdit, L"1",
                 child | ES_CENTER | ES_NUMBER | ES_AUTOHSCROLL | (document.IsPaginated() ? 0 : WS_DISABLED),
                 WS_EX_CLIENTEDGE, 366, 3, 25, 13, IDC_PREVIEW_SIDE_NUMBER);
    if (showFind) {
        t.AddControl(KDlgTemplate::kStatic, L"查找内容:", WS_CHILD | WS_VISIBLE | SS_CENTERIMAGE, 0, 410, 3, 35, 13,
                     0xFFFF);
        t.AddControl(KDlgTemplate::kEdit, L"", child | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE, 448, 3, 50, 13,
                     IDC_PREVIEW_FIND_TEXT);
        t.AddControl(KDlgTemplate::kButton, L"查找", child | BS_PUSHBUTTON, 0, 500, 3, 25, 13, IDC_PREVIEW_FIND);
    }
    // The custom order's dialog is a document's own addition; the button
    // appears only where it has one to run.
    t.AddControl(KDlgTemplate::kButton, L"自定义拼版", WS_CHILD | WS_TABSTOP | BS_PUSHBUTTON, 0, showFind ? 545 : 410,
                 3, 45, 13, IDC_PREVIEW_IMPOSITION);
    // The position is a placeholder: LayoutToolRow moves this button to the right edge whenever
    // the window is sized.
    t.AddControl(KDlgTemplate::kButton, L"关闭(&C)", child | BS_PUSHBUTTON, 0, 0, 0, 45, 13, IDCANCEL);

    KPrinter window(document);
    window.leftToRight = leftToRight ? 1 : 0;
    window.showFind = showFind;
    // The document can reach the window only for the length of the modal loop. The pointer must be
    // cleared before the stack object goes away.
    document.previewWindow = &window;
    const int result = window.DoModal(t.Template());
    document.previewWindow = nullptr;
    return result;
}

// Falls back to 96 when the device reports nothing usable, because LayoutSheets divides by this
// value.
int KPrinter::ScreenDpi() const {
    KClientDC screen;
    const int dpi = ::GetDeviceCaps(screen.Dc(), LOGPIXELSX);
    return dpi > 0 ? dpi : 96;
}

// pageView must be set first: the layout methods use it, and WindowProc ignores WM_SIZE until it
// is there. Storing the object in the child's user data is what lets PageViewProc start
// dispatching to it.
bool KPrinter::OnInitDialog() {
    pageView = Item(IDC_PREVIEW_PAGE_VIEW);
    ::SetWindowLongPtrW(pageView, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    HWND zoom = Item(IDC_PREVIEW_ZOOM);
    for (const ZoomItem& item : kZoomItems) {
        const LRESULT index = ::SendMessageW(zoom, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item.text));
        ::SendMessageW(zoom, CB_SETITEMDATA, static_cast<WPARAM>(index), item.value);
    }
    ::SendMessageW(zoom, CB_SETCURSEL, 4, 0);
    // Selecting a combo box entry by message sends no CBN_SELCHANGE, so the fields that OnCommand
    // would set are filled in here to match the chosen entry.
    zoomPercent = 100;
    pixelsPerInch = static_cast<int16_t>(ScreenDpi());
    sidesShown = 1;
    ::SendMessageW(Item(IDC_PREVIEW_SIDE_NUMBER), EM_LIMITTEXT, 5, 0);
    LayoutToolRow();
    LayoutSheets();
    ::SetFocus(pageView);
    // False tells the dialog manager that the focus has been set already; true would let it move
    // the focus to the first control.
    return false;
}

void KPrinter::LayoutToolRow() {
    RECT client{};
    ::GetClientRect(Hwnd(), &client);
    ::MoveWindow(pageView, 0, kToolRowHeight, client.right, std::max<LONG>(0, client.bottom - kToolRowHeight), TRUE);
    HWND close = Item(IDCANCEL);
    RECT r{};
    ::GetWindowRect(close, &r);
    // The same gap serves above the button and at its right: a button 24 pixels high gets (30 -
    // 24) / 2 = 3.
    const int w = r.right - r.left, h = r.bottom - r.top, gap = (kToolRowHeight - h) / 2;
    ::MoveWindow(close, client.right - gap - w, gap, w, h, TRUE);
}

// Derives everything PaintPageView needs from the view size, the sheet size and the zoom. The
// scale comes first, then the number of sides that fit, then the buttons and scroll ranges that
// depend on that number.
void KPrinter::LayoutSheets() {
    RECT client{};
    ::GetClientRect(pageView, &client);
    clientWidth = static_cast<uint16_t>(client.right);
    clientHeight = static_cast<uint16_t>(client.bottom);
    int sheet[2];
    document->GetOutputSheetSize(sheet);
    const int U = document->UnitsPerInch;
    // At least 1, because the width is a divisor in the automatic zoom.
    const int W = std::max(1, sheet[0]), H = std::max(1, sheet[1]);
    const int dpi = ScreenDpi();
    if (autoZoom) {
        sidesShown = 1;
        // Automatic zoom shows one side and rounds down to a step of 25, never below 25. With a
        // view 1000 pixels wide, a sheet 8 inches wide and 96 dpi, fit is 968 / 8 = 121 pixels per
        // inch, which is 126 percent, so the zoom becomes 125 and the scale 120.
        const int fit = std::max(1, (clientWidth - 32) * U / W);
        zoomPercent = static_cast<int16_t>(std::max(25, fit * 100 / dpi / 25 * 25));
        pixelsPerInch = static_cast<int16_t>(dpi * zoomPercent / 100);
    }
    const int w = pixelsPerInch * W / U, h = pixelsPerInch * H / U;
    // Each side needs its width plus 16 pixels, with 16 more at the edge. A view of 1600 pixels
    // and sheets of 768 give 1584 / 784 = 2 sides. The upper bound is what the uint8_t field can
    // hold.
    if (!autoZoom) sidesShown = static_cast<uint8_t>(std::clamp((clientWidth - 16) / std::max(1, w + 16), 1, 255));
    UpdateTurnButtons();
    // Spreads the spare width evenly around the sheets: (1600 - 2 * 768) / 3 = 21 pixels. The gap
    // turns negative only when a single sheet is wider than the view; it is then fixed at 16 and
    // the content grows by 32, so a 768 pixel sheet in a 600 pixel view scrolls over 800.
    int gap = (clientWidth - sidesShown * w) / (sidesShown + 1);
    int width = sidesShown * w + 16 * (sidesShown - 1);
    if (gap < 0) {
        gap = 16;
        width += 32;
    }
    sideGap = static_cast<int16_t>(gap);
    // The sheet is drawn from 15 pixels down and its shadow ends at h + 19, so 48 leaves 29 pixels
    // free below it.
    const int newWidth = width, newHeight = h + 48;
    contentWidth = newWidth;
    contentHeight = newHeight;
    // Where the content is larger, the position is left to Windows, so zooming or sizing does not
    // jump back to the start. Otherwise the position returns to 0 and the bar is greyed rather
    // than hidden; hiding it would change the client size measured above.
    auto setBar = [&](int bar, int content, int page) {
        SCROLLINFO info{};
        info.cbSize = sizeof info;
        if (content > page) {
            info.fMask = SIF_RANGE | SIF_PAGE;
            info.nMin = 0;
            info.nMax = content - 1;
            info.nPage = static_cast<UINT>(page);
            ::SetScrollInfo(pageView, bar, &info, TRUE);
            ::EnableScrollBar(pageView, bar, ESB_ENABLE_BOTH);
        } else {
            info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_DISABLENOSCROLL;
            info.nMin = 0;
            info.nMax = 0;
            info.nPos = 0;
            ::SetScrollInfo(pageView, bar, &info, TRUE);
            ::EnableScrollBar(pageView, bar, ESB_DISABLE_BOTH);
        }
    };
    setBar(SB_HORZ, contentWidth, clientWidth);
    setBar(SB_VERT, contentHeight, clientHeight);
}

// Leaves the buttons alone while the number of sides is unknown. With 5 sides and 2 shown, Next is
// enabled at currentSide 2 (4 < 5) and disabled at 4.
void KPrinter::UpdateTurnButtons() {
    if (!document->IsPaginated()) return;
    ::EnableWindow(Item(IDC_PREVIEW_NEXT), currentSide + sidesShown < document->sheetSideCount);
    ::EnableWindow(Item(IDC_PREVIEW_PREVIOUS), currentSide > 0);
}

void KPrinter::ShowSideNumber(int side) {
    // Setting the text sends EN_CHANGE before the call returns. The flag makes OnCommand ignore
    // it; otherwise the number would be taken as typed and start a jump.
    updatingSideNumber = 1;
    wchar_t text[16];
    wsprintfW(text, L"%d", side);
    HWND edit = Item(IDC_PREVIEW_SIDE_NUMBER);
    ::SetWindowTextW(edit, text);
    const int length = ::GetWindowTextLengthW(edit);
    ::SendMessageW(edit, EM_SETSEL, static_cast<WPARAM>(length), length);
    updatingSideNumber = 0;
}

// Only the sign of delta counts; the step is the number of sides shown. Going forward has no upper
// check here: the button and the arrow key reach this method only while Next is enabled.
// LayoutSheets runs after the move because it sets the buttons from currentSide.
void KPrinter::Turn(int delta) {
    if (delta > 0) {
        currentSide += sidesShown;
    } else {
        currentSide = std::max(0, currentSide - sidesShown);
    }
    ShowSideNumber(currentSide + 1);
    LayoutSheets();
    ::SetScrollPos(pageView, SB_HORZ, 0, TRUE);
    ::SetScrollPos(pageView, SB_VERT, 0, TRUE);
    ::InvalidateRect(pageView, nullptr, TRUE);
}

// Takes a side from 1 and makes it the first one shown. The current side succeeds without a
// redraw, keeping the scroll position, and a number outside the document changes nothing and
// returns false.
bool KPrinter::GoToSheetSide(int n) {
    if (n == currentSide + 1) return true;
    if (n < 1 || n > document->sheetSideCount) return false;
    currentSide = n - 1;
    LayoutSheets();
    ShowSideNumber(n);
    ::SetScrollPos(pageView, SB_HORZ, 0, TRUE);
    ::SetScrollPos(pageView, SB_VERT, 0, TRUE);
    ::InvalidateRect(pageView, nullptr, TRUE);
    return true;
}

// First puts the window into its unpaginated state, with count -1, Previous and the number field
// disabled and Next enabled, then paginates again against the page view's device context.
// CountSheetSides turns the page count into sides, and the final LayoutSheets sets the buttons
// from the result.
void KPrinter::Repaginate(int width, int height) {
    sidesShown = 1;
    currentSide = 0;
    document->sheetSideCount = -1;
    ::EnableWindow(Item(IDC_PREVIEW_NEXT), TRUE);
    ::EnableWindow(Item(IDC_PREVIEW_PREVIOUS), FALSE);
    ::EnableWindow(Item(IDC_PREVIEW_SIDE_NUMBER), FALSE);
    ShowSideNumber(1);
    int pageCount = -1;
    {
        KClientDC view(pageView);
        document->Pages().Repaginate(view.Dc(), width, height, &pageCount);
    }
    document->CountSheetSides(pageCount);
    if (document->IsPaginated()) {
        wchar_t caption[512];
        ::GetWindowTextW(Hwnd(), caption, 512);
        KString text(caption);
        // The old count is cut off before the new one is appended, so counts do not pile up in the
        // caption.
        const int bracket = text.FindChar(L'[');
        if (bracket >= 0) text = text.Left(bracket);
        text += SideCountText(document->sheetSideCount);
        ::SetWindowTextW(Hwnd(), text.GetString());
        ::EnableWindow(Item(IDC_PREVIEW_SIDE_NUMBER), TRUE);
    }
    LayoutSheets();
    ::InvalidateRect(pageView, nullptr, TRUE);
}

// Asks the document about one side after another, so the cost grows with the number of sides. A
// side has one pair of pages, or two with four pages a side; pair 0 is skipped, and an empty slot
// cannot match because page is above 0.
int KPrinter::SideOfPage(int page) const {
    if (page <= 0 || !document->IsPaginated()) return 0;
    for (int side = 1; side <= document->sheetSideCount; ++side) {
        int pairs[2] = {side, 0};
        if (document->impositionMode != kImposeNone && document->pagesPerSide == 4)
            document->GetLowerPair(side, &pairs[0], &pairs[1]);
        for (int pair : pairs) {
            int first = 0, second = 0;
            if (pair > 0 && document->GetSheetPages(pair, &first, &second) && (first == page || second == page))
                return side;
        }
    }
    return 0;
}

int KPrinter::SideOfPair(int pair) const {
    if (pair <= 0 || !document->IsPaginated()) return 0;
    const int sides = document->sheetSideCount;
    if (document->impositionMode == kImposeNone || document->pagesPerSide != 4) return pair <= sides ? pair : 0;
    // Four pages a side: side s shows pair s above and a pair of the second
    // half below it (GetLowerPair).
    const int side = pair <= sides ? pair : 2 * sides + 1 - pair;
    // The candidate is checked against the document's own answer. With 4 sides, pair 6 gives 2 * 4
    // + 1 - 6 = side 3, while pair 9 gives 0 and is refused.
    int upper = 0, lower = 0;
    if (side < 1 || !document->GetLowerPair(side, &upper, &lower)) return 0;
    return upper == pair || lower == pair ? side : 0;
}

int KPrinter::SideOfFound(int found) const {
    const bool booklet =
        document->impositionMode == kImposeBooklet || document->impositionMode == kImposeBookletReversed;
    return booklet ? SideOfPair(found) : SideOfPage(found);
}

// Collects all sides with the text before moving, because the document answers in its own page
// order, which imposition can map to sides in another order. The set sorts them and drops
// duplicates.
void KPrinter::Find() {
    HWND edit = Item(IDC_PREVIEW_FIND_TEXT);
    const int length = ::GetWindowTextLengthW(edit);
    if (length <= 0) {
        KString message;
        message.LoadString(IDS_FIND_ENTER_TEXT);
        KBalloonTip::Show(edit, message.GetString(), 3);
        return;
    }
    // One extra character holds the terminator that GetWindowTextW writes; the resize below takes
    // it off again.
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    ::GetWindowTextW(edit, text.data(), length + 1);
    text.resize(static_cast<size_t>(length));
    // Every side that holds the text, through the page map (each answer
    // also starts the next search).
    std::set<int> sides;
    int after = 0;
    // An answer that does not advance ends the search, and the counter bounds the loop in any
    // case.
    for (int guard = 0; guard <= 65536; ++guard) {
        const int page = document->Pages().FindNamePage(text.c_str(), after);
        if (page <= after) break;
        if (const int side = SideOfFound(page)) sides.insert(side);
        after = page;
    }
    const int current = currentSide + 1;
    // Strictly after the current side, so pressing the button again moves on. With hits on 2, 5
    // and 9, side 5 leads to 9; from 9 the user is asked first and then taken to 2. On side 1
    // there is nothing earlier to go back to, so no question is put.
    auto next = sides.upper_bound(current);
    if (next != sides.end()) {
        GoToSheetSide(*next);
    } else if (current == 1 || AppMessageBoxId(IDS_FIND_FROM_THE_START, MB_YESNO | MB_ICONQUESTION) == IDYES) {
        // From the start (or again from it): the first side holding the text.
        if (sides.empty())
            AppMessageBoxId(IDS_FIND_NOT_FOUND, MB_OK | MB_ICONWARNING);
        else if (*sides.begin() == current)
            AppMessageBoxId(IDS_FIND_ONLY_CURRENT_SIDE, MB_OK | MB_ICONINFORMATION);
        else
            GoToSheetSide(*sides.begin());
    }
    ::SetFocus(edit);
}

void KPrinter::OnCommand(int id, int code) {
    switch (id) {
    case IDC_PREVIEW_PRINT: {
        wchar_t caption[512];
        ::GetWindowTextW(Hwnd(), caption, 512);
        std::wstring name(caption);
        // Recovers the document name from the caption that Run composed: the part after the dash,
        // without the count. A title of Report comes back as Report, and a caption with no dash
        // passes nullptr.
        const size_t dash = name.find(L" - ");
        std::wstring docName;
        if (dash != std::wstring::npos) {
            docName = name.substr(dash + 3);
            const size_t end = docName.find(L"[共 ");
            if (end != std::wstring::npos) docName.resize(end);
        }
        (void)document->Print(true, docName.empty() ? nullptr : docName.c_str());
        ::SetFocus(pageView);
        break;
    }
    case IDC_PREVIEW_SETUP:
        if (code == BN_CLICKED) {
            // The document repaginates through this window when the page changed.
            (void)document->PageSetup();
            ::InvalidateRect(pageView, nullptr, TRUE);
            ::SetFocus(pageView);
        }
        break;
    case IDC_PREVIEW_ZOOM:
        if (code == CBN_SELCHANGE) {
            HWND zoom = Item(IDC_PREVIEW_ZOOM);
            const LRESULT index = ::SendMessageW(zoom, CB_GETCURSEL, 0, 0);
            const int value = static_cast<int>(::SendMessageW(zoom, CB_GETITEMDATA, static_cast<WPARAM>(index), 0));
            if (value == 0) {
                autoZoom = 1;
            } else {
                // Choosing the current zoom again does nothing, except when leaving automatic
                // zoom: that mode holds the view to one side, so the number of sides must be
                // worked out anew even at the same percentage.
                if (value == zoomPercent && !autoZoom) break;
                autoZoom = 0;
                zoomPercent = static_cast<int16_t>(value);
                pixelsPerInch = static_cast<int16_t>(ScreenDpi() * value / 100);
            }
            LayoutSheets();
            ::InvalidateRect(pageView, nullptr, TRUE);
        }
        break;
    case IDC_PREVIEW_PREVIOUS:
    case IDC_PREVIEW_NEXT:
        if (code == BN_CLICKED) {
            Turn(id == IDC_PREVIEW_NEXT ? 1 : -1);
            ::SetFocus(pageView);
        }
        break;
    case IDC_PREVIEW_SIDE_NUMBER:
        // Runs on each keystroke, so typing 12 passes through side 1 first. A number that is
        // refused is selected as a whole, and the next digit then replaces it.
        if (code == EN_CHANGE && !updatingSideNumber) {
            wchar_t text[16] = {};
            HWND edit = Item(IDC_PREVIEW_SIDE_NUMBER);
            ::GetWindowTextW(edit, text, 16);
            if (!GoToSheetSide(_wtoi(text))) ::SendMessageW(edit, EM_SETSEL, 0, -1);
        }
        break;
    case IDC_PREVIEW_FIND:
        if (code == BN_CLICKED) Find();
        break;
    case IDCANCEL:
        EndDialog(IDCANCEL);
        break;
    default:
        break;
    }
}

// The zoom list is exempt, so that Enter and Escape still reach it and can close its open
// drop-down.
bool KPrinter::PreTranslateMessage(MSG* msg) {
    if (msg->message == WM_KEYDOWN && (msg->wParam == VK_RETURN || msg->wParam == VK_ESCAPE) &&
        ::GetFocus() != Item(IDC_PREVIEW_ZOOM) && ::IsChild(Hwnd(), msg->hwnd)) {
        if (msg->wParam == VK_RETURN && msg->hwnd == Item(IDC_PREVIEW_FIND_TEXT)) return true;
        return true;  // swallowed: the window closes only by its button or caption
    }
    return KIndirectDialog::PreTranslateMessage(msg);
}

LRESULT KPrinter::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_COMMAND:
        OnCommand(LOWORD(wParam), HIWORD(wParam));
        return 0;
    case WM_SIZE:
        // WM_SIZE can arrive before OnInitDialog has found the page view, and both layout methods
        // need it.
        if (pageView) {
            LayoutToolRow();
            LayoutSheets();
            ::InvalidateRect(pageView, nullptr, TRUE);
        }
        break;
    case WM_GETMINMAXINFO:
        reinterpret_cast<MINMAXINFO*>(lParam)->ptMinTrackSize = POINT{606, 520};
        return 0;
    case WM_CLOSE:
        EndDialog(IDCANCEL);
        return 0;
    default:
        break;
    }
    return KIndirectDialog::WindowProc(msg, wParam, lParam);
}

LRESULT CALLBACK KPrinter::PageViewProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    // Null for messages sent while the child is being created, before OnInitDialog stores the
    // pointer.
    KPrinter* self = reinterpret_cast<KPrinter*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (!self) return ::DefWindowProcW(hwnd, msg, wParam, lParam);
    // An entry from the system: a fatal failure in the page drawing is parked, never unwound through it.
    return GuardedCall([&]() -> LRESULT { return self->OnPageViewMessage(hwnd, msg, wParam, lParam); });
}

// Moves by delta pixels within the bar's range and does nothing on a greyed bar, whose nMax is 0.
// The last position is content less page: for 1000 pixels in a view of 600, 999 - 600 + 1 = 400.
void KPrinter::ScrollBy(int bar, int delta) {
    SCROLLINFO info{};
    info.cbSize = sizeof info;
    info.fMask = SIF_ALL;
    if (!::GetScrollInfo(pageView, bar, &info) || info.nMax <= 0) return;
    const int limit = std::max(0, info.nMax - static_cast<int>(info.nPage) + 1);
    const int target = std::clamp(info.nPos + delta, 0, limit);
    if (target == info.nPos) return;
    ::SetScrollPos(pageView, bar, target, TRUE);
    // The content moves against the scroll direction, hence the minus signs below. The position is
    // stored before the window scrolls, since painting of the uncovered strip reads it back.
    const int moved = target - info.nPos;
    if (bar == SB_HORZ)
        ::ScrollWindowEx(pageView, -moved, 0, nullptr, nullptr, nullptr, nullptr, SW_INVALIDATE | SW_ERASE);
    else
        ::ScrollWindowEx(pageView, 0, -moved, nullptr, nullptr, nullptr, nullptr, SW_INVALIDATE | SW_ERASE);
}

void KPrinter::OnScroll(int bar, int request) {
    SCROLLINFO info{};
    info.cbSize = sizeof info;
    info.fMask = SIF_ALL;
    ::GetScrollInfo(pageView, bar, &info);
    switch (request) {
    case SB_LINEUP:
        ScrollBy(bar, -kLineStep);
        break;
    case SB_LINEDOWN:
        ScrollBy(bar, kLineStep);
        break;
    case SB_PAGEUP:
        ScrollBy(bar, -static_cast<int>(info.nPage));
        break;
    case SB_PAGEDOWN:
        ScrollBy(bar, static_cast<int>(info.nPage));
        break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION:
        // ScrollBy takes a distance, so the current position is subtracted. nTrackPos carries the
        // full 32 bits, where the message itself carries only 16.
        ScrollBy(bar, info.nTrackPos - info.nPos);
        break;
    default:
        break;
    }
}

LRESULT KPrinter::OnPageViewMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = ::BeginPaint(hwnd, &ps);
        PaintPageView(dc);
        ::EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_HSCROLL:
        OnScroll(SB_HORZ, LOWORD(wParam));
        return 0;
    case WM_VSCROLL:
        OnScroll(SB_VERT, LOWORD(wParam));
        return 0;
    case WM_MOUSEWHEEL: {
        // The wheel with Ctrl or Shift held is consumed without effect.
        if (GET_KEYSTATE_WPARAM(wParam) & (MK_CONTROL | MK_SHIFT)) return 0;
        UINT lines = 3;
        if (!::SystemParametersInfoW(SPI_GETWHEELSCROLLLINES, 0, &lines, 0) || lines == 0) lines = 3;
        const int notches = GET_WHEEL_DELTA_WPARAM(wParam) / WHEEL_DELTA;
        // The wheel goes sideways when the sheet fits in height. One notch up at 3 lines moves by
        // -1 * 3 * 20 = -60 pixels.
        const bool vertical = (::GetWindowLongW(hwnd, GWL_STYLE) & WS_VSCROLL) && contentHeight > clientHeight;
        ScrollBy(vertical ? SB_VERT : SB_HORZ, -notches * static_cast<int>(lines) * kLineStep);
        return 0;
    }
    case WM_KEYDOWN:
        // The arrow keys follow the state of the buttons, which keeps Turn from running past
        // either end. Up and Down are sent on as one wheel notch each.
        if (wParam == VK_LEFT && ::IsWindowEnabled(Item(IDC_PREVIEW_PREVIOUS)))
            Turn(-1);
        else if (wParam == VK_RIGHT && ::IsWindowEnabled(Item(IDC_PREVIEW_NEXT)))
            Turn(1);
        else if (wParam == VK_UP || wParam == VK_DOWN)
            ::SendMessageW(hwnd, WM_MOUSEWHEEL, MAKEWPARAM(0, wParam == VK_UP ? WHEEL_DELTA : -WHEEL_DELTA), 0);
        return 0;
    case WM_GETDLGCODE:
        // Without this the dialog manager would use the arrow keys to move the focus between
        // controls.
        return DLGC_WANTARROWS;
    case WM_LBUTTONDOWN:
    case WM_MOUSEACTIVATE:
        ::SetFocus(hwnd);
        return msg == WM_MOUSEACTIVATE ? MA_ACTIVATE : 0;
    default:
        break;
    }
    return ::DefWindowProcW(hwnd, msg, wParam, lParam);
}

// Draws the visible sides in client pixels, then each page under a mapping of its own, so the
// document can draw in its own units. The sheet size and scale are computed just as in
// LayoutSheets; the two must agree, or the sheets and the scroll ranges drift apart.
void KPrinter::PaintPageView(HDC dc) {
    int sheet[2];
    document->GetOutputSheetSize(sheet);
    const int U = document->UnitsPerInch;
    const int ppi = pixelsPerInch;
    const int w = ppi * sheet[0] / U, h = ppi * sheet[1] / U;
    const int scrollX = ::GetScrollPos(pageView, SB_HORZ), scrollY = ::GetScrollPos(pageView, SB_VERT);
    const bool paginated = document->IsPaginated();
    const bool imposed = document->impositionMode != kImposeNone;
    const bool four = imposed && document->pagesPerSide == 4;
    int printable[2];
    document->GetPrintableSize(printable);
    auto toPixels = [&](double mil) { return document->MilToUnits(mil) * ppi / U; };
    // Reduces the scale to its smallest whole numbers: for 600 units and 96 pixels per inch the
    // divisor is 24 and the extents are 25 to 4.
    const int divisor = std::gcd(U, ppi > 0 ? ppi : 1);
    for (int j = 0; j < sidesShown; ++j) {
        const int s = currentSide + j + 1;
        if (paginated && s > document->sheetSideCount) break;
        // j follows the side order and v is the column on screen. From right to left with 3 shown,
        // the first side takes column 2.
        const int v = leftToRight ? j : sidesShown - 1 - j;
        const int left = sideGap + v * (w + sideGap) - scrollX, top = 15 - scrollY;
        HBRUSH black = static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH));
        const RECT shadowRight{left + w, top + 2, left + w + 2, top + h + 4};
        const RECT shadowBottom{left + 2, top + h + 2, left + w + 2, top + h + 4};
        ::FillRect(dc, &shadowRight, black);
        ::FillRect(dc, &shadowBottom, black);
        const RECT outline{left, top, left + w, top + h + 2};
        ::FrameRect(dc, &outline, black);
        const RECT inside{left + 1, top + 1, left + w - 1, top + h + 1};
        ::FillRect(dc, &inside, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));

        int pairs[2] = {s, 0};
        // When the document has no pages for a side, painting ends there: its blank sheet stays
        // and later sides are not drawn.
        if (four && !document->GetLowerPair(s, &pairs[0], &pairs[1])) return;
        for (int row = 0; row < (four ? 2 : 1); ++row) {
            int pages[2] = {0, 0};
            if (!document->GetSheetPages(pairs[row], &pages[0], &pages[1])) return;
            for (int k = 0; k < (imposed ? 2 : 1); ++k) {
                const int page = pages[k];
                // An empty slot leaves its half of the sheet white.
                if (page <= 0) continue;
                const uint8_t mode = document->impositionMode;
                // A mirrored page takes the right margin as its left offset. Up to kImposePairs
                // these are the even pages, in reversed pairs the odd ones, and in the remaining
                // modes the second slot. The first test relies on the numeric order of the modes.
                bool mirrored = false;
                if (document->symmetricMargins) {
                    if (mode <= kImposePairs)
                        mirrored = !(page & 1);
                    else if (mode == kImposePairsReversed)
                        mirrored = (page & 1) != 0;
                    else
                        mirrored = k == 1;
                }
                const double leftMil =
                    document->milSheetMarginLeft + (mirrored ? document->milMarginRight : document->milMarginLeft);
                const double topMil = document->milSheetMarginTop + document->milMarginTop;
                int x = left + toPixels(leftMil);
                // 16 is the 15 pixels above the sheet plus the one pixel of its outline.
                int y = 16 - scrollY + toPixels(topMil);
                // The second page starts one page width further right. The division turns tenths
                // of a millimetre into thousandths of an inch: 2100 becomes 8267, which at 96
                // pixels per inch is 793 pixels. The gap between pages counts only with four pages
                // a side.
                if (k == 1)
                    x += ppi *
                         (static_cast<int>(document->pageWidth * 1000 / 254) +
                          (four ? static_cast<int>(document->milGapHorizontal) : 0)) /
                         1000;
                if (row == 1)
                    y += ppi *
                         (static_cast<int>(document->pageHeight * 1000 / 254) +
                          static_cast<int>(document->milGapVertical)) /
                         1000;
                // The saved state brings back pixel coordinates for the next page and sheet.
                // MM_ANISOTROPIC must be set before the extents, which fixed mapping modes ignore.
                const int saved = ::SaveDC(dc);
                ::SetMapMode(dc, MM_ANISOTROPIC);
                ::SetWindowExtEx(dc, U / divisor, U / divisor, nullptr);
                ::SetViewportExtEx(dc, ppi / divisor, ppi / divisor, nullptr);
                ::SetViewportOrgEx(dc, x, y, nullptr);
                ::SetBkMode(dc, TRANSPARENT);
                document->Pages().DrawPage(dc, printable[0], printable[1], page, false);
                ::RestoreDC(dc, saved);
            }
        }
    }
}
