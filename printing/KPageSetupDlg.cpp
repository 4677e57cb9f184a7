/*
 * Builds and runs the modal page set-up dialog: paper, margins, orientation and the imposition of
 * several pages on a sheet, with a scaled drawing of the result. Run makes the template in memory
 * and hands a copy of the settings to the dialog; OnInitDialog loads it into the controls, and
 * from then on the controls hold the working state. OnCommand keeps related controls in step and
 * invalidates the drawing, which Draw rebuilds from what the controls show at that moment. OnOK is
 * the only way back: it reads and checks the fields in turn, and stores the result once all have
 * passed. Lengths are whole tenths of a millimetre inside and centimetres with two decimals on
 * screen, so 21.00 is 2100.
 */
#include "printing/KPageSetupDlg.h"

#include "framework/KBalloonTip.h"
#include "framework/KDlgTemplate.h"
#include "framework/KGdi.h"
#include "framework/KSystem.h"
#include "framework/KWindowUtil.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cwchar>
#include <cwctype>

namespace {

// One line of a drop-down list: the text shown and the number kept as its item data, so that code
// works with values and not with positions in the list.
struct ListItem {
    const wchar_t* text;
    int value;
};

// Packs both sides of a paper into the one number a list item can carry, the height in the high
// word and the width in the low one. A4 is 2970 * 65536 + 2100; OnCommand takes it apart again
// with >> 16 and & 0xFFFF.
constexpr int PaperValue(int width, int height) { return height * 65536 + width; }

// Papers are given upright, width before height. The last entry's 0 marks a size of the user's
// own: code that looks for a matching paper skips it, and choosing it leaves the width and height
// edits alone.
constexpr ListItem kPapers[] = {
    {L"A3", PaperValue(2970, 4200)},
    {L"A4", PaperValue(2100, 2970)},
    {L"A5", PaperValue(1480, 2100)},
    {L"B4", PaperValue(2500, 3540)},
    {L"B5", PaperValue(1820, 2570)},
    {L"16 开(18.4 x 26)", PaperValue(1840, 2600)},
    {L"大 16 开(19.5 x 27)", PaperValue(1950, 2700)},
    {L"32 开(13 x 18.4)", PaperValue(1300, 1840)},
    {L"大 32 开(14 x 20.3)", PaperValue(1400, 2030)},
    {L"自定义大小", 0},
};
// The values are the ones stored in impositionMode. 0 means one page a sheet; 3 and 4 are the
// booklet modes, which alone show the booklet controls.
constexpr ListItem kModes[] = {
    {L"不拼版", 0}, {L"拼页", 1}, {L"反向拼页", 2}, {L"书籍折页", 3}, {L"反向书籍折页", 4},
};
constexpr ListItem kPerSide[] = {{L" 2 个", 2}, {L" 4 个", 4}};
constexpr ListItem kMarks[] = {{L"不标记", 0}, {L" 4 个", 4},  {L" 6 个", 6},
                               {L" 8 个", 8},  {L"10 个", 10}, {L"12 个", 12}};

// The edits that OnCommand treats alike when they lose the focus. A new length edit has to be
// entered here, or leaving it will not redraw the drawing.
const int kLengthEdits[] = {KPageSetupDlg::kWidth,      KPageSetupDlg::kHeight,      KPageSetupDlg::kTop,
                            KPageSetupDlg::kBottom,     KPageSetupDlg::kLeft,        KPageSetupDlg::kRight,
                            KPageSetupDlg::kSheetWidth, KPageSetupDlg::kSheetHeight, KPageSetupDlg::kSheetLeft,
                            KPageSetupDlg::kSheetTop,   KPageSetupDlg::kGapVertical, KPageSetupDlg::kGapHorizontal};

bool IsLengthEdit(int id) {
    return std::find(std::begin(kLengthEdits), std::end(kLengthEdits), id) != std::end(kLengthEdits);
}

// The format must take exactly one double, and its result has to fit 128 characters with the
// terminator.
std::wstring Printf2(const wchar_t* format, double value) {
    wchar_t text[128];
    std::swprintf(text, 128, format, value);
    return text;
}

}  // namespace

// Accepts a number with blanks around it and nothing else, and writes *tenths only on success, so
// a caller's earlier value survives a bad text. Negative lengths pass; OnOK refuses them field by
// field with a message of its own.
bool KPageSetupDlg::ParseLength(const wchar_t* text, int* tenths) {
    if (!text) return false;
    while (std::iswspace(*text)) ++text;
    if (!*text) return false;
    wchar_t* end = nullptr;
    const double cm = std::wcstod(text, &end);
    // wcstod leaves end at the start when it found no number, which tells "abc" from a real 0.
    if (end == text) return false;
    while (std::iswspace(*end)) ++end;
    // Anything left after the number, such as a unit, fails the whole text. wcstod also reads
    // "inf" and "nan", which must not reach the conversion to int.
    if (*end || !std::isfinite(cm)) return false;
    const double scaled = cm * 100.0;
    // The range is tested while the value is still a double, before the cast. Rounding then goes
    // away from zero on both sides: 2.548 becomes 254.8 and then 255, and -2.548 becomes -255.
    if (std::fabs(scaled) > kMaxLength) return false;
    *tenths = static_cast<int>(scaled < 0 ? -std::floor(-scaled + 0.5) : std::floor(scaled + 0.5));
    return true;
}

std::wstring KPageSetupDlg::FormatLength(int tenths) { return Printf2(L"%.2f", tenths * 0.01); }

// Page numbers for the drawing, left to right and top row first, as Draw indexes them. It returns
// four labels when pagesPerSide is 4 and two otherwise. A bookletSheets of 0 means the whole
// document in one booklet.
std::vector<std::wstring> KPageSetupDlg::ExampleLabels(int mode, int pagesPerSide, int bookletSheets) {
    auto n = [](int value) { return std::to_wstring(value); };
    const int n2 = 2 * bookletSheets;
    if (pagesPerSide != 4) {
        if (mode == 1) return {L"1", L"2"};
        if (mode == 2) return {L"2", L"1"};
        // The page beside page 1 is twice the sheet count, so 4 sheets give 8. Without a count it
        // would depend on the length of the document, and "xx" is shown instead.
        const std::wstring facing = bookletSheets ? n(n2) : L"xx";
        if (mode == 4) return {L"1", facing};
        return {facing, L"1"};
    }
    // Four a side, labelled as for a book of 160 pages.
    switch (mode) {
    case 1:
        return {L"1", L"2", L"159", L"160"};
    case 2:
        return {L"2", L"1", L"160", L"159"};
    case 4:
        // With 4 sheets n2 is 8, giving 1 and 8 above 153 and 160. The lower pair comes from the
        // end of the 160-page example, since 161 - 8 is 153.
        if (bookletSheets) return {L"1", n(n2), n(161 - n2), L"160"};
        return {L"1", L"160", L"81", L"80"};
    default:
        // The same pairs as in mode 4 with left and right exchanged: for 4 sheets 8 and 1 above
        // 160 and 153.
        if (bookletSheets) return {n(n2), L"1", L"160", n(161 - n2)};
        return {L"160", L"1", L"80", L"81"};
    }
}

// Returns true only when the user confirmed and the settings differ from before; in every other
// case the caller's settings stay untouched. The comparison follows OnOK, which also clears fields
// the chosen mode does not use, so confirming without an edit can still count as a change.
bool KPageSetupDlg::Run(PrinterSettings& settings) {
    KDlgTemplate t(L"页面设置", WS_EX_DLGMODALFRAME, WS_POPUP | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CAPTION | WS_SYSMENU,
                   0, 0, 257, 330);
    const DWORD child = WS_CHILD | WS_VISIBLE;
    const DWORD tab = child | WS_TABSTOP;
    const DWORD edit = tab | ES_AUTOHSCROLL;
    const DWORD list = tab | CBS_DROPDOWNLIST | WS_VSCROLL;
    // Labels that FollowMode enables or hides need an id of their own; the others share 0xFFFF and
    // are never looked up.
    auto label = [&](const wchar_t* text, short x, short y, short w, uint16_t id = 0xFFFF) {
        t.AddControl(KDlgTemplate::kStatic, text, child, 0, x, y, w, 10, id);
    };
    auto group = [&](const wchar_t* text, short x, short y, short w, short h) {
        t.AddControl(KDlgTemplate::kButton, text, child | BS_GROUPBOX, 0, x, y, w, h, 0xFFFF);
    };
    auto lengthEdit = [&](short x, short y, uint16_t id) {
        t.AddControl(KDlgTemplate::kEdit, L"", edit, WS_EX_CLIENTEDGE, x, y, 42, 12, id);
    };
    // An owner-drawn static has no picture of its own: Windows sends the dialog WM_DRAWITEM for
    // it, and WindowProc passes that on to Draw.
    t.AddControl(KDlgTemplate::kStatic, L"", child | SS_OWNERDRAW, 0, 7, 7, 243, 84, kDrawing);
    group(L"纸型(R):", 7, 95, 117, 70);
    // For a drop-down list the height of 152 includes the opened list; with the height of an edit
    // there would be no room for the items.
    t.AddControl(KDlgTemplate::kComboBox, L"", list, 0, 17, 109, 96, 152, kPaper);
    // The order of creation matters: a label's access key moves the focus to the next control that
    // can take it, so each label has to come right before its field.
    label(L"宽度(&W):", 17, 130, 34);
    lengthEdit(51, 128, kWidth);
    label(L"厘米", 96, 130, 18);
    label(L"高度(&H):", 17, 147, 34);
    lengthEdit(51, 145, kHeight);
    label(L"厘米", 96, 147, 18);
    group(L"页边距", 130, 95, 120, 69);
    label(L"上(&T):", 146, 107, 28, 271);
    t.AddControl(KDlgTemplate::kEdit, L"", edit, WS_EX_CLIENTEDGE, 176, 105, 40, 12, kTop);
    label(L"下(&B):", 146, 121, 28, 273);
    t.AddControl(KDlgTemplate::kEdit, L"", edit, WS_EX_CLIENTEDGE, 176, 119, 40, 12, kBottom);
    label(L"左(&L):", 146, 135, 28, 270);
    t.AddControl(KDlgTemplate::kEdit, L"", edit, WS_EX_CLIENTEDGE, 176, 133, 40, 12, kLeft);
    label(L"右(&R):", 146, 149, 28, 272);
    t.AddControl(KDlgTemplate::kEdit, L"", edit, WS_EX_CLIENTEDGE, 176, 147, 40, 12, kRight);
    group(L"方向", 7, 170, 116, 25);
    t.AddControl(KDlgTemplate::kButton, L"纵向(&P)", tab | BS_AUTORADIOBUTTON | WS_GROUP, 0, 18, 180, 44, 10,
                 kPortrait);
    t.AddControl(KDlgTemplate::kButton, L"横向(&S)", tab | BS_AUTORADIOBUTTON, 0, 71, 180, 44, 10, kLandscape);
    group(L"左右页边距控制", 130, 170, 120, 25);
    // WS_GROUP starts a new group of radio buttons. Without it this pair and the orientation pair
    // would be one group, and picking a margin style would clear the orientation.
    t.AddControl(KDlgTemplate::kButton, L"普通单面", tab | BS_AUTORADIOBUTTON | WS_GROUP, 0, 140, 180, 50, 10,
                 kSingleSided);
    t.AddControl(KDlgTemplate::kButton, L"对称双面", tab | BS_AUTORADIOBUTTON, 0, 195, 180, 50, 10, kSymmetric);
    group(L"拼版设置", 7, 201, 243, 102);
    label(L"拼版方式:", 17, 213, 38);
    t.AddControl(KDlgTemplate::kComboBox, L"", list | WS_GROUP, 0, 56, 211, 66, 150, kMode);
    label(L"每面拼版个数(&N):", 135, 213, 64, 293);
    t.AddControl(KDlgTemplate::kComboBox, L"", list, 0, 201, 211, 40, 150, kPagesPerSide);
    label(L"纸张宽度:", 17, 230, 40, 277);
    lengthEdit(58, 228, kSheetWidth);
    label(L"厘米", 103, 230, 18, 281);
    label(L"纸张高度:", 137, 230, 40, 278);
    lengthEdit(178, 228, kSheetHeight);
    label(L"厘米", 223, 230, 18, 282);
    label(L"左边距:", 17, 243, 40, 283);
    lengthEdit(58, 241, kSheetLeft);
    label(L"厘米", 103, 243, 18, 287);
    label(L"上边距:", 137, 243, 40, 284);
    lengthEdit(178, 241, kSheetTop);
    label(L"厘米", 223, 243, 18, 288);
    label(L"水平间距:", 17, 257, 40, 298);
    lengthEdit(58, 255, kGapHorizontal);
    label(L"厘米", 103, 257, 18, 299);
    label(L"垂直间距:", 137, 257, 40, 295);
    lengthEdit(178, 255, kGapVertical);
    label(L"厘米", 223, 257, 18, 296);
    label(L"装订位置标记(&H):", 17, 273, 64, 290);
    t.AddControl(KDlgTemplate::kComboBox, L"", list, 0, 83, 271, 40, 150, kBindingMarks);
    t.AddControl(KDlgTemplate::kButton, L"打印裁纸线", tab | BS_AUTOCHECKBOX, 0, 135, 273, 50, 10, kCutLines);
    label(L"每册中纸张数(&K):", 17, 288, 64, 267);
    t.AddControl(KDlgTemplate::kComboBox, L"", list, 0, 83, 286, 40, 150, kBookletSheets);
    t.AddControl(KDlgTemplate::kButton, L"允许自动调整每册的纸张数", tab | BS_AUTOCHECKBOX, 0, 135, 288, 110, 10,
                 kAutoBooklet);
    t.AddControl(KDlgTemplate::kButton, L"确定", tab | BS_DEFPUSHBUTTON, 0, 74, 310, 50, 14, IDOK);
    t.AddControl(KDlgTemplate::kButton, L"取消", tab | BS_PUSHBUTTON, 0, 134, 310, 50, 14, IDCANCEL);

    PrinterSettings copy = settings;
    KPageSetupDlg dialog(copy);
    if (dialog.DoModal(t.Template()) != IDOK || copy == settings) return false;
    settings = copy;
    return true;
}

void KPageSetupDlg::ShowLength(int id, int tenths) { ::SetWindowTextW(Item(id), FormatLength(tenths).c_str()); }

// Gives -1 when nothing is selected. Callers that need a usable number clamp it to 0, which in the
// mode, marks and booklet lists is the first entry.
int KPageSetupDlg::ListValue(int id) const {
    HWND list = Item(id);
    const LRESULT index = ::SendMessageW(list, CB_GETCURSEL, 0, 0);
    if (index == CB_ERR) return -1;
    return static_cast<int>(::SendMessageW(list, CB_GETITEMDATA, static_cast<WPARAM>(index), 0));
}

// A value that is not in the list selects the first item, so an odd booklet count from the
// settings shows as the entry for all sheets. CB_SETCURSEL sends no CBN_SELCHANGE, so OnCommand
// does not run in answer to it.
void KPageSetupDlg::SelectListValue(int id, int value) {
    HWND list = Item(id);
    const LRESULT count = ::SendMessageW(list, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i)
        if (static_cast<int>(::SendMessageW(list, CB_GETITEMDATA, static_cast<WPARAM>(i), 0)) == value) {
            ::SendMessageW(list, CB_SETCURSEL, static_cast<WPARAM>(i), 0);
            return;
        }
    ::SendMessageW(list, CB_SETCURSEL, 0, 0);
}

void KPageSetupDlg::SelectPaperOf(int width, int height) {
    // Either orientation names the paper.
    for (const ListItem& paper : kPapers)
        if (paper.value != 0 &&
            (paper.value == PaperValue(width, height) || paper.value == PaperValue(height, width))) {
            SelectListValue(kPaper, paper.value);
            return;
        }
    // The value 0 is looked up like any other and finds the last entry; the fallback to the first
    // item would have named A3.
    SelectListValue(kPaper, 0);
}

bool KPageSetupDlg::OnInitDialog() {
    auto fill = [this](int id, const ListItem* items, std::size_t count) {
        HWND list = Item(id);
        for (std::size_t i = 0; i < count; ++i) {
            const LRESULT at = ::SendMessageW(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(items[i].text));
            ::SendMessageW(list, CB_SETITEMDATA, static_cast<WPARAM>(at), items[i].value);
        }
    };
    // Sorted lists would reorder the items: the template's lists are not sorted.
    fill(kPaper, kPapers, std::size(kPapers));
    fill(kMode, kModes, std::size(kModes));
    fill(kPagesPerSide, kPerSide, std::size(kPerSide));
    fill(kBindingMarks, kMarks, std::size(kMarks));
    {
        HWND list = Item(kBookletSheets);
        const LRESULT all = ::SendMessageW(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(L"全部"));
        ::SendMessageW(list, CB_SETITEMDATA, static_cast<WPARAM>(all), 0);
        // Booklet sizes are offered in even steps from 2 to 40, each number being its own item
        // data.
        for (int n = 2; n <= 40; n += 2) {
            const std::wstring text = std::to_wstring(n);
            const LRESULT at = ::SendMessageW(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
            ::SendMessageW(list, CB_SETITEMDATA, static_cast<WPARAM>(at), n);
        }
    }
    const PrinterSettings& s = m_copy;
    ShowLength(kWidth, s.pageWidth);
    ShowLength(kHeight, s.pageHeight);
    ShowLength(kTop, s.marginTop);
    ShowLength(kBottom, s.marginBottom);
    ShowLength(kLeft, s.marginLeft);
    ShowLength(kRight, s.marginRight);
    ShowLength(kSheetWidth, s.sheetWidth);
    ShowLength(kSheetHeight, s.sheetHeight);
    ShowLength(kSheetLeft, s.sheetMarginLeft);
    ShowLength(kSheetTop, s.sheetMarginTop);
    ShowLength(kGapHorizontal, s.gapHorizontal);
    ShowLength(kGapVertical, s.gapVertical);
    SelectPaperOf(s.pageWidth, s.pageHeight);
    ::CheckRadioButton(Hwnd(), kSingleSided, kSymmetric, s.symmetricMargins ? kSymmetric : kSingleSided);
    ::CheckRadioButton(Hwnd(), kPortrait, kLandscape, s.pageHeight < s.pageWidth ? kLandscape : kPortrait);
    SelectListValue(kMode, s.impositionMode);
    // Any stored count other than 4 is shown as 2, the same reduction OnOK makes when it stores
    // the choice.
    SelectListValue(kPagesPerSide, s.pagesPerSide == 4 ? 4 : 2);
    SelectListValue(kBindingMarks, s.bindingMarks);
    SelectListValue(kBookletSheets, s.sheetsPerBooklet);
    ::CheckDlgButton(Hwnd(), kCutLines, s.impositionMode && s.printCutLines ? BST_CHECKED : BST_UNCHECKED);
    ::CheckDlgButton(Hwnd(), kAutoBooklet, s.autoBookletSize && s.sheetsPerBooklet ? BST_CHECKED : BST_UNCHECKED);
    // Has to come after the lists are filled and selected, because it reads the mode, the pages
    // per side and the booklet size back from them.
    FollowMode();
    ::CenterWindow(Hwnd());
    return true;
}

// Enables, shows and unticks controls to suit the lists. It depends only on what the controls
// hold, so it can be called again after any change; edits keep their text while disabled or
// hidden.
void KPageSetupDlg::FollowMode() {
    const int mode = std::max(0, ListValue(kMode));
    const bool imposed = mode != 0;
    const bool booklet = mode == 3 || mode == 4;
    const bool four = ListValue(kPagesPerSide) == 4;
    const bool sized = ListValue(kBookletSheets) > 0;
    const int sheetControls[] = {kSheetWidth,   kSheetHeight, kSheetLeft, kSheetTop, kCutLines, kBindingMarks,
                                 kPagesPerSide, 277,          278,        281,       282,       283,
                                 284,           287,          288,        290,       293};
    for (int id : sheetControls) ::EnableWindow(Item(id), imposed);
    // These are hidden and not just disabled, since a booklet size has no meaning outside modes 3
    // and 4.
    const int bookletControls[] = {267, kBookletSheets, kAutoBooklet};
    for (int id : bookletControls) ::ShowWindow(Item(id), booklet ? SW_SHOW : SW_HIDE);
    // Automatic adjustment needs a size to adjust. With all sheets in one booklet the tick is
    // removed before the box is disabled, so that no ticked but dead box remains.
    if (booklet && !sized) ::CheckDlgButton(Hwnd(), kAutoBooklet, BST_UNCHECKED);
    ::EnableWindow(Item(kAutoBooklet), booklet && sized);
    // Ids are walked as a range here, so any control numbered from kGapVertical to 299 appears and
    // disappears with the gap fields. They show only with four pages a side.
    for (int id = kGapVertical; id <= 299; ++id) ::ShowWindow(Item(id), imposed && four ? SW_SHOW : SW_HIDE);
    // The tick is lost for good: going back to a mode enables the box again but leaves it empty.
    if (!imposed) ::CheckDlgButton(Hwnd(), kCutLines, BST_UNCHECKED);
}

// Only marks the drawing as stale. The painting comes later through WM_DRAWITEM and then reads the
// controls, so several changes in one handler cost one drawing.
void KPageSetupDlg::Redraw() { ::InvalidateRect(Item(kDrawing), nullptr, TRUE); }

void KPageSetupDlg::OnCommand(int id, int code) {
    // Typed lengths take effect when the edit loses the focus, not at each key, so half-typed
    // numbers do not move the paper choice or the drawing.
    if (IsLengthEdit(id) && code == EN_KILLFOCUS) {
        if (id == kWidth || id == kHeight) {
            // A text that is no length counts as 0 here. That matches no paper, so the list goes
            // to the entry for a user's own size.
            const int w = LengthOr(kWidth, 0), h = LengthOr(kHeight, 0);
            bool found = false;
            for (const ListItem& paper : kPapers)
                if (paper.value != 0 && paper.value == PaperValue(w, h)) {
                    SelectListValue(kPaper, paper.value);
                    found = true;
                }
            if (!found) SelectListValue(kPaper, 0);
            ::CheckRadioButton(Hwnd(), kPortrait, kLandscape, h < w ? kLandscape : kPortrait);
        }
        Redraw();
        return;
    }
    switch (id) {
    case kPaper:
        if (code == CBN_SELCHANGE) {
            const int value = ListValue(kPaper);
            // The entry for a user's own size has the value 0 and changes neither edit.
            if (value > 0) {
                const int a = value & 0xFFFF, b = value >> 16;
                // The chosen orientation outlives a change of paper: A4 unpacks to 2100 and 2970,
                // and with landscape set the edits become 29.70 and 21.00.
                const bool landscape = ::IsDlgButtonChecked(Hwnd(), kLandscape) == BST_CHECKED;
                ShowLength(kWidth, landscape ? std::max(a, b) : std::min(a, b));
                ShowLength(kHeight, landscape ? std::min(a, b) : std::max(a, b));
            }
            Redraw();
        }
        break;
    case kPortrait:
    case kLandscape:
        if (code == BN_CLICKED) {
            const int w = LengthOr(kWidth, m_copy.pageWidth), h = LengthOr(kHeight, m_copy.pageHeight);
            // Sides are exchanged only when they contradict the button, so clicking the active one
            // again does nothing and a square page stays as it is.
            if ((id == kPortrait && w > h) || (id == kLandscape && w < h)) {
                ShowLength(kWidth, h);
                ShowLength(kHeight, w);
            }
            Redraw();
        }
        break;
    case kMode:
    case kPagesPerSide:
    case kBookletSheets:
        if (code == CBN_SELCHANGE) {
            if (id == kBookletSheets && ListValue(kBookletSheets) <= 0)
                ::CheckDlgButton(Hwnd(), kAutoBooklet, BST_UNCHECKED);
            FollowMode();
            Redraw();
        }
        break;
    case kBindingMarks:
        if (code == CBN_SELCHANGE) Redraw();
        break;
    case kSingleSided:
    case kSymmetric:
    case kCutLines:
    case kAutoBooklet:
        if (code == BN_CLICKED) Redraw();
        break;
    default:
        break;
    }
}

// Puts the user back in the field with its text selected, ready to be typed over. OnOK returns
// straight after it, which keeps the dialog open.
void KPageSetupDlg::Refuse(int id, const wchar_t* text) {
    HWND edit = Item(id);
    ::SetFocus(edit);
    ::SendMessageW(edit, EM_SETSEL, 0, -1);
    KBalloonTip::Show(edit, text, 0);
}

// The strict reader for OnOK: on failure it has already told the user, so the caller only has to
// stop.
bool KPageSetupDlg::ReadLength(int id, int* tenths) {
    wchar_t text[64] = {};
    ::GetWindowTextW(Item(id), text, 64);
    if (ParseLength(text, tenths)) return true;
    // Parses again only to choose the message. A text beginning with a number beyond the limit
    // gets the one about length; "abc" gives 0 and gets the one asking for centimetres.
    Refuse(id, std::fabs(std::wcstod(text, nullptr)) * 100.0 > kMaxLength ? L"长度不能大于 1000 厘米！"
                                                                          : L"请输入以厘米为单位的长度！");
    return false;
}

// The quiet counterpart of ReadLength, for drawing and for keeping controls in step while the user
// is still editing: a bad text yields the fallback and no message.
int KPageSetupDlg::LengthOr(int id, int fallback) const {
    wchar_t text[64] = {};
    ::GetWindowTextW(Item(id), text, 64);
    int tenths = 0;
    return ParseLength(text, &tenths) ? tenths : fallback;
}

void KPageSetupDlg::OnOK() {
    // Everything is collected in s and reaches m_copy only at the end, so a refused field leaves
    // the settings as they were, including the fallbacks Draw takes from them.
    PrinterSettings s = m_copy;
    auto need = [this](int id, int* value) { return ReadLength(id, value); };
    // The || chain stops at the first bad field, so the user sees one message at a time and the
    // focus stays on that field.
    if (!need(kWidth, &s.pageWidth) || !need(kHeight, &s.pageHeight)) return;
    if (s.pageWidth <= 500) return Refuse(kWidth, L"宽度不能小于 5 厘米！");
    if (s.pageHeight <= 500) return Refuse(kHeight, L"高度不能小于 5 厘米！");
    if (!need(kLeft, &s.marginLeft) || !need(kTop, &s.marginTop) || !need(kRight, &s.marginRight) ||
        !need(kBottom, &s.marginBottom))
        return;
    if (s.marginLeft < 0) return Refuse(kLeft, L"左边距不能小于 0！");
    if (s.marginTop < 0) return Refuse(kTop, L"上边距不能小于 0！");
    if (s.marginRight < 0) return Refuse(kRight, L"右边距不能小于 0！");
    if (s.marginBottom < 0) return Refuse(kBottom, L"下边距不能小于 0！");
    // For a width of 2100 the side margins may add up to 1599 at most, which leaves 501 to print
    // on.
    if (s.marginLeft + s.marginRight >= s.pageWidth - 500)
        return Refuse(kWidth, L"可打印宽度（=纸宽-左边距-右边距）不能小于5厘米！");
    if (s.marginTop + s.marginBottom >= s.pageHeight - 500)
        return Refuse(kHeight, L"可打印高度（=纸高-上边距-下边距）不能小于5厘米！");

    // Without a mode these keep the neutral values set here, so nothing from an earlier imposition
    // lingers. The booklet size is read in either case and is kept for the next time a mode is
    // chosen.
    s.printCutLines = 0;
    s.autoBookletSize = 0;
    s.bindingMarks = 0;
    s.gapHorizontal = s.gapVertical = 0;
    s.pagesPerSide = 2;
    s.sheetsPerBooklet = static_cast<std::uint8_t>(std::max(0, ListValue(kBookletSheets)));
    s.impositionMode = static_cast<std::uint8_t>(std::max(0, ListValue(kMode)));
    if (s.impositionMode != 0) {
        // The sheet's lengths count only with a mode; without one the
        // disabled edits keep what the settings held.
        if (!need(kSheetWidth, &s.sheetWidth) || !need(kSheetHeight, &s.sheetHeight) ||
            !need(kSheetLeft, &s.sheetMarginLeft) || !need(kSheetTop, &s.sheetMarginTop))
            return;
        if (s.sheetMarginLeft < 0) return Refuse(kSheetLeft, L"拼版后的纸张左边距不能小于 0！");
        if (s.sheetMarginTop < 0) return Refuse(kSheetTop, L"拼版后的纸张上边距不能小于 0！");
        const int perSide = ListValue(kPagesPerSide);
        s.pagesPerSide = static_cast<std::uint8_t>(perSide == 4 ? 4 : 2);
        if (s.pagesPerSide == 4) {
            if (!need(kGapHorizontal, &s.gapHorizontal) || !need(kGapVertical, &s.gapVertical)) return;
            if (s.gapHorizontal < 0) return Refuse(kGapHorizontal, L"水平间距不能小于 0！");
            if (s.gapVertical < 0) return Refuse(kGapVertical, L"垂直间距不能小于 0！");
        }
        // The sheet holds two pages across, and two down with four a side: A4 pages need 4200 by
        // 2970 for two and 4200 by 5940 for four.
        const int width = 2 * s.pageWidth;
        const int height = s.pagesPerSide == 4 ? 2 * s.pageHeight : s.pageHeight;
        if (s.sheetWidth < width)
            return Refuse(kSheetWidth, Printf2(L"拼版后的纸张宽度不能小于 %0.2f 厘米！", width * 0.01).c_str());
        // The left margin and the gap use up width as well. A sheet of 4200 for two A4 pages
        // passes the test above, but with a left margin of 100 only 4100 remain and the margin
        // field is refused. With two a side the gap is 0 here.
        if (s.sheetWidth - s.gapHorizontal - s.sheetMarginLeft < width)
            return Refuse(kSheetLeft, Printf2(L"拼版后的纸张可用宽度不能小于 %0.2f 厘米！", width * 0.01).c_str());
        if (s.sheetHeight < height)
            return Refuse(kSheetHeight, Printf2(L"拼版后的纸张高度不能小于 %0.2f 厘米！", height * 0.01).c_str());
        if (s.sheetHeight - s.gapVertical - s.sheetMarginTop < height)
            return Refuse(kSheetTop, Printf2(L"拼版后的纸张可用高度不能小于 %0.2f 厘米！", height * 0.01).c_str());
        s.printCutLines = ::IsDlgButtonChecked(Hwnd(), kCutLines) == BST_CHECKED ? 1 : 0;
        s.bindingMarks = static_cast<std::uint8_t>(std::max(0, ListValue(kBindingMarks)));
        // All three conditions are tested again because the box may be hidden when OK is pressed;
        // its tick alone does not say that it applies.
        s.autoBookletSize = (s.impositionMode == 3 || s.impositionMode == 4) && s.sheetsPerBooklet != 0 &&
                                    ::IsDlgButtonChecked(Hwnd(), kAutoBooklet) == BST_CHECKED
                                ? 1
                                : 0;
    }
    // Read outside the mode block because mirrored margins also apply to pages printed without
    // imposition.
    s.symmetricMargins = ::IsDlgButtonChecked(Hwnd(), kSymmetric) == BST_CHECKED ? 1 : 0;
    m_copy = s;
    EndDialog(IDOK);
}

LRESULT KPageSetupDlg::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_COMMAND:
        // OK and Cancel clicks, which carry the notification code 0, are left to the base class;
        // every other command ends in OnCommand.
        if (HIWORD(wParam) != 0 || (LOWORD(wParam) != IDOK && LOWORD(wParam) != IDCANCEL)) {
            OnCommand(LOWORD(wParam), HIWORD(wParam));
            return 0;
        }
        break;
    case WM_DRAWITEM: {
        const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        if (item && item->CtlID == kDrawing) {
            Draw(*item);
            return TRUE;
        }
        break;
    }
    case WM_CLOSE:
        // Closing the window counts as Cancel, so Run reports no change.
        EndDialog(IDCANCEL);
        return 0;
    default:
        break;
    }
    return KIndirectDialog::WindowProc(msg, wParam, lParam);
}

// ---- the drawing ---------------------------------------------------------------------------------

void KPageSetupDlg::Draw(const DRAWITEMSTRUCT& item) {
    HDC dc = item.hDC;
    const RECT& r = item.rcItem;
    {
        KGdiObject face(::CreateSolidBrush(::GetSysColor(COLOR_BTNFACE)));
        ::FillRect(dc, &r, face.Brush());
    }
    const int mode = std::max(0, ListValue(kMode));
    const bool four = mode != 0 && ListValue(kPagesPerSide) == 4;
    // The lower bound of 1 covers an empty, zero or negative entry; the outer sizes below are
    // divisors for the scale.
    const int pageW = std::max(1, LengthOr(kWidth, m_copy.pageWidth));
    const int pageH = std::max(1, LengthOr(kHeight, m_copy.pageHeight));
    const int left = LengthOr(kLeft, 0), right = LengthOr(kRight, 0);
    const int top = LengthOr(kTop, 0), bottom = LengthOr(kBottom, 0);
    const int outerW = mode ? std::max(1, LengthOr(kSheetWidth, m_copy.sheetWidth)) : pageW;
    const int outerH = mode ? std::max(1, LengthOr(kSheetHeight, m_copy.sheetHeight)) : pageH;
    const int itemW = r.right - r.left, itemH = r.bottom - r.top;
    // Fits the height first and falls back to the width when that would overflow, leaving 10
    // pixels in all. In an area of 360 by 150, a 2970 high sheet gives 140 / 2970, about 0.047; a
    // width of 2100 takes some 98 pixels and fits, but 20000 would take 942, so the scale becomes
    // 350 / 20000.
    double scale = static_cast<double>(itemH - 10) / outerH;
    if (outerW * scale > itemW - 10) scale = static_cast<double>(itemW - 10) / outerW;
    auto px = [scale](int tenths) { return static_cast<int>(tenths * scale); };
    // Keeps a small margin or gap visible: anything above 0 takes at least one pixel where px
    // would cut it to 0. Zero and negative lengths take none.
    auto atLeastOne = [&](int tenths) { return tenths > 0 ? std::max(1, px(tenths)) : 0; };
    const bool symmetric = ::IsDlgButtonChecked(Hwnd(), kSymmetric) == BST_CHECKED;

    KGdiObject black(::CreateSolidBrush(RGB(0, 0, 0)));
    KGdiObject outline(::CreatePen(PS_SOLID, 1, RGB(0, 0, 0)));
    KGdiObject dotted(::CreatePen(PS_DOT, 1, RGB(255, 0, 0)));
    KGdiObject white(::CreateSolidBrush(RGB(255, 255, 255)));
    KGdiObject sheetBrush(::CreateSolidBrush(RGB(234, 205, 78)));
    KSelectObject font(dc, ::GetStockObject(DEFAULT_GUI_FONT));
    // The device context is lent for this one message, so the background mode and text colour are
    // remembered and put back at the end.
    const int oldMode = ::SetBkMode(dc, TRANSPARENT);
    const COLORREF oldColour = ::SetTextColor(dc, RGB(128, 128, 128));

    // The shadow is two black strips, 2 pixels wide, along the right and lower edges, each
    // starting 2 pixels in so that the box seems raised.
    auto box = [&](const RECT& b, HBRUSH fill, bool shadow) {
        if (shadow) {
            const RECT right = {b.right, b.top + 2, b.right + 2, b.bottom + 2};
            const RECT under = {b.left + 2, b.bottom, b.right + 2, b.bottom + 2};
            ::FillRect(dc, &right, black.Brush());
            ::FillRect(dc, &under, black.Brush());
        }
        KSelectObject pen(dc, outline.Object());
        KSelectObject brush(dc, fill);
        ::Rectangle(dc, b.left, b.top, b.right, b.bottom);
    };
    auto page = [&](int x, int y, bool swapped, const std::wstring& label) {
        const RECT b = {x, y, x + px(pageW), y + px(pageH)};
        // Only the outermost paper casts a shadow: the page itself without a mode, otherwise the
        // sheet under the pages.
        box(b, white.Brush(), mode == 0);
        // On a swapped page the left and right margins change places, which mirrors it against its
        // neighbour.
        const int l = atLeastOne(swapped ? right : left), rr = atLeastOne(swapped ? left : right);
        {
            KSelectObject pen(dc, dotted.Object());
            // The hollow brush leaves the white page visible inside the dotted margin frame.
            KSelectObject brush(dc, ::GetStockObject(NULL_BRUSH));
            ::Rectangle(dc, b.left + l, b.top + atLeastOne(top), b.right - rr, b.bottom - atLeastOne(bottom));
        }
        RECT text = b;
        const std::wstring caption = L"第 " + label + L" 页";
        ::DrawTextW(dc, caption.c_str(), -1, &text, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    };
    const int x0 = r.left + (itemW - px(outerW)) / 2, y0 = r.top + (itemH - px(outerH)) / 2;
    if (mode == 0) {
        page(x0, y0, false, L"1");
    } else {
        box({x0, y0, x0 + px(outerW), y0 + px(outerH)}, sheetBrush.Brush(), true);
        const std::vector<std::wstring> labels =
            ExampleLabels(mode, four ? 4 : 2, std::max(0, ListValue(kBookletSheets)));
        // Pages start at the sheet's own left and top margins. No right or lower margin exists;
        // what is left over stays as bare sheet.
        const int sx = x0 + atLeastOne(LengthOr(kSheetLeft, 0)), sy = y0 + atLeastOne(LengthOr(kSheetTop, 0));
        const int gapX = four ? atLeastOne(LengthOr(kGapHorizontal, 0)) : 0;
        const int gapY = four ? atLeastOne(LengthOr(kGapVertical, 0)) : 0;
        // Each step adds px(pageW) or px(pageH), the same cut-off size page draws with, so without
        // gaps neighbouring pages meet exactly. Row 1, column 0 takes label 2. With symmetric
        // margins the right-hand column is the mirrored one.
        for (int row = 0; row < (four ? 2 : 1); ++row)
            for (int column = 0; column < 2; ++column)
                page(sx + column * (px(pageW) + gapX), sy + row * (px(pageH) + gapY), symmetric && column == 1,
                     labels[static_cast<std::size_t>(row * 2 + column)]);
    }
    ::SetTextColor(dc, oldColour);
    ::SetBkMode(dc, oldMode);
}
