/*
 * Collects the data of a new genealogy over nine pages and creates its file at the end. The pages'
 * controls hold the input: ValidatePage reads them before OnNext moves on, and CreateGenealogy
 * reads them again to fill the plan. The founder is the exception, being kept in m_founder once
 * the text page has been validated. The work mode changes what the style and founder text pages
 * show, so m_styleMode and m_founderTextMode remember the mode each was last set up for, and
 * OnPageShow compares them with the current one.
 */
#include "shell/NewGenealogyWizard.h"

#include "entry/EditFilters.h"
#include "framework/KBalloonTip.h"
#include "framework/KDraw.h"
#include "framework/KLaunchSeam.h"
#include "framework/KNumericEdit.h"
#include "framework/KPathHelpers.h"
#include "framework/KSystem.h"
#include "lineage/LineageNameText.h"
#include "shell/ShellResources.h"
#include "shell/data/DatabaseKeyStore.h"
#include "shell/NewGenealogyFile.h"
#include "shell/NewGenealogyRules.h"
#include "shell/SiteSettings.h"
#include "textengine/GenealogyTextEngine.h"

#include <richedit.h>

namespace {

// Run adds the pages in this order, so a dialog's place here is its page index. The page constants
// and kPageTitles must keep the same order.
const UINT kPageDialogs[NewGenealogyWizard::kPageCount] = {
    IDD_WIZARD_WELCOME, IDD_WIZARD_NAME,    IDD_WIZARD_POEM,         IDD_WIZARD_WORK_MODE, IDD_WIZARD_STYLE,
    IDD_WIZARD_LINEAGE, IDD_WIZARD_FOUNDER, IDD_WIZARD_FOUNDER_TEXT, IDD_WIZARD_DONE};

const wchar_t* const kPageTitles[NewGenealogyWizard::kPageCount] = {
    L" 欢迎使用“翎帆宗谱排版管理系统”！",
    L" 输入宗谱名称和姓氏",
    L" 输入家族的统一行辈（全部选填，可直接下一步）",
    L" 选择工作模式",
    L" 选择要使用的体例",
    L" 输入始祖的世系信息（全部选填，可直接下一步）",
    L" 输入始祖的相关信息",
    L" 请按照录入规则对照老谱输入始祖的谱文（世表）",
    L" 资料收集完毕，感谢您认真填写！",
};

constexpr const wchar_t* kFamilyTreeTextTitle = L" 请对照老谱输入始祖的谱文（世表）";

// The controls of the founder text page that LayOutFounderTextPage hides in family tree mode,
// where the text is not parsed by the entry rules.
const int kExampleIds[] = {IDC_WIZARD_EXAMPLE1, IDC_WIZARD_EXAMPLE2, IDC_WIZARD_EXAMPLE3, IDC_WIZARD_EXAMPLE4,
                           IDC_WIZARD_EXAMPLE5, IDC_WIZARD_EXAMPLE6, IDC_WIZARD_EXAMPLE7, IDC_WIZARD_PICTURE};

// A null window gives an empty string. The buffer has one more character for the terminator that
// GetWindowTextW writes, and the final resize cuts the text to the count really copied.
std::wstring WindowText(HWND hwnd) {
    int length = hwnd ? ::GetWindowTextLengthW(hwnd) : 0;
    std::wstring text(size_t(length) + 1, L'\0');
    int got = length > 0 ? ::GetWindowTextW(hwnd, text.data(), length + 1) : 0;
    text.resize(size_t(got > 0 ? got : 0));
    return text;
}

// Returns -1 when nothing is selected. Callers must tell that from 0, which is the data of the "
// 不限" entry.
int ComboData(HWND combo) {
    LRESULT selection = ::SendMessageW(combo, CB_GETCURSEL, 0, 0);
    if (selection == CB_ERR) return -1;
    return int(::SendMessageW(combo, CB_GETITEMDATA, WPARAM(selection), 0));
}

// When no entry carries the data, the selection stays as it was.
void SelectComboData(HWND combo, int data) {
    int count = int(::SendMessageW(combo, CB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i)
        if (int(::SendMessageW(combo, CB_GETITEMDATA, WPARAM(i), 0)) == data)
            ::SendMessageW(combo, CB_SETCURSEL, WPARAM(i), 0);
}

void ShowBalloon(HWND control, const wchar_t* text) {
    ::SetFocus(control);
    KBalloonTip::Show(control, text, 0);
}

std::wstring ProgramFolderOfExe() { return GetProgramFolder().GetString(); }

}  // namespace

NewGenealogyWizard::NewGenealogyWizard() : m_programFolder(ProgramFolderOfExe()) {}
NewGenealogyWizard::~NewGenealogyWizard() = default;

std::wstring NewGenealogyWizard::PathForName(const wchar_t* name) const {
    return GenealogyFilePath(m_programFolder, name ? name : L"");
}

bool NewGenealogyWizard::Run() {
    // The pages must be added before DoModal shows them; one that cannot be added ends the run
    // with false.
    for (UINT dialog : kPageDialogs)
        if (!AddPage(dialog)) return false;
    m_sidePicture.LoadBitmap(IDB_WIZARD_SIDE);
    return DoModal(L"添加宗谱", m_sidePicture.Bitmap(), 0, false, true, false);
}

// Null when the page has no window. ItemText then gives an empty string and IsFamilyTreeMode gives
// false, so both can be called before the page in question exists.
HWND NewGenealogyWizard::Item(int pageIndex, int id) const {
    HWND page = PageWindow(pageIndex);
    return page ? ::GetDlgItem(page, id) : nullptr;
}

std::wstring NewGenealogyWizard::ItemText(int pageIndex, int id) const { return WindowText(Item(pageIndex, id)); }

bool NewGenealogyWizard::IsFamilyTreeMode() const {
    HWND familyTree = Item(kWorkMode, IDC_WIZARD_FAMILY_TREE);
    return familyTree && ::SendMessageW(familyTree, BM_GETCHECK, 0, 0) == BST_CHECKED;
}

void NewGenealogyWizard::OnInit(HWND) {}

// A picture stretched over a control, on a background colour, as the
// control's bitmap.
void NewGenealogyWizard::SetPicture(HWND control, HBITMAP source, COLORREF background) {
    // The source bitmap is only read, so the caller keeps it and may free it afterwards. The
    // control gets a copy of its own, scaled to its client area.
    if (!control || !source) return;
    RECT client{};
    ::GetClientRect(control, &client);
    SIZE size{};
    BITMAP info{};
    if (!::GetObjectW(source, sizeof(info), &info)) return;
    size.cx = info.bmWidth;
    size.cy = info.bmHeight;
    HBITMAP copy = nullptr;
    {
        // This scope ends before the copy goes to the control, because a bitmap should no longer
        // be selected into a device context when something else starts to use it.
        KClientDC screen;
        KDC target(::CreateCompatibleDC(screen.Dc()));
        KDC from(::CreateCompatibleDC(screen.Dc()));
        copy = ::CreateCompatibleBitmap(screen.Dc(), client.right, client.bottom);
        if (!copy) return;
        KSelectObject intoTarget(target.Dc(), copy);
        KSelectObject fromSource(from.Dc(), source);
        FillSolidRect(target.Dc(), &client, background);
        ::SetStretchBltMode(target.Dc(), HALFTONE);
        ::StretchBlt(target.Dc(), 0, 0, client.right, client.bottom, from.Dc(), 0, 0, size.cx, size.cy, SRCCOPY);
    }

    ::SetWindowLongPtrW(control, GWL_STYLE, (::GetWindowLongPtrW(control, GWL_STYLE) & ~SS_TYPEMASK) | SS_BITMAP);
    // STM_SETIMAGE hands back the image it replaces, and freeing that is the sender's job.
    // ShowStyle comes here at each change of style, so without the delete every change would leave
    // a bitmap behind.
    HBITMAP old =
        reinterpret_cast<HBITMAP>(::SendMessageW(control, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(copy)));
    if (old && old != copy) ::DeleteObject(old);
    ::SetWindowPos(control, nullptr, 0, 0, client.right, client.bottom, SWP_NOMOVE | SWP_NOZORDER);
}

// Runs on a page's WM_INITDIALOG. It sets filters, limits and default values once; what depends on
// the work mode is brought up to date later by OnPageShow.
void NewGenealogyWizard::InitPage(int pageIndex, HWND page) {
    KColorLabel& title = m_titles[size_t(pageIndex)];
    if (HWND bar = ::GetDlgItem(page, IDC_WIZARD_TITLE)) {
        title.SubclassWindow(bar, KWindowBase::kPlainObject);
        title.SetFont(L"微软雅黑", 140, true, false, false);
        title.SetShadow(1, 0xC0C0C0);
        title.SetBackColors(0xC0C0C0, 0x808080);
        ::SetWindowTextW(bar, kPageTitles[pageIndex]);
    }
    // The picture is loaded at the first page that needs it and then shared. SetPicture gives each
    // page its own scaled copy.
    auto picture = [this, page] {
        if (!m_pagePicture.Bitmap()) m_pagePicture.LoadPictureResource(L"GIF", IDR_WIZARD_PAGE_PICTURE);
        SetPicture(::GetDlgItem(page, IDC_WIZARD_PICTURE), m_pagePicture.Bitmap(), 0x808080);
    };
    HWND f0 = ::GetDlgItem(page, IDC_WIZARD_FIELD0);
    HWND f1 = ::GetDlgItem(page, IDC_WIZARD_FIELD1);
    HWND f2 = ::GetDlgItem(page, IDC_WIZARD_FIELD2);
    switch (pageIndex) {
    case kName:
        picture();
        // The limits of 10 and 2 characters set below match the upper bounds that ValidatePage
        // checks. An edit control applies its limit to typed and pasted input but not to text set
        // by the program, so the check is still needed.
        InstallEditFilter(f0, inputfilter::kPlainNoPunctuation);
        InstallEditFilter(f1, inputfilter::kPlainNoPunctuation);
        ::SendMessageW(f0, EM_LIMITTEXT, 10, 0);
        ::SendMessageW(f1, EM_LIMITTEXT, 2, 0);
        break;
    case kPoem:
        InstallEditFilter(f0, inputfilter::kPlainNoPunctuation);
        MakeNumericEdit(f1, 0, 3);
        break;
    case kWorkMode:
        ::CheckRadioButton(page, IDC_WIZARD_PROFESSIONAL, IDC_WIZARD_FAMILY_TREE, IDC_WIZARD_PROFESSIONAL);
        break;
    case kStyle: {
        HWND list = ::GetDlgItem(page, IDC_WIZARD_STYLE_LIST);
        m_styleIcons.LoadBitmap(MAKEINTRESOURCEW(IDB_WIZARD_STYLE_ICONS), 16, 1, 0x808000);
        ::SendMessageW(list, LB_SETITEMHEIGHT, 0, 20);
        // Each item carries its index for GetWizardStyle, not the style code. ShowStyle, the
        // drawing code, ValidatePage and CreateGenealogy all read the style back through this
        // data.
        for (int i = 0; i < kWizardStyleCount; ++i) {
            LRESULT at = ::SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(GetWizardStyle(i).name));
            ::SendMessageW(list, LB_SETITEMDATA, WPARAM(at), i);
        }
        ::SendMessageW(list, LB_SETCURSEL, 0, 0);
        ::CheckDlgButton(page, IDC_WIZARD_OLD_BOOK, BST_CHECKED);
        // Selecting an item by message sends no LBN_SELCHANGE, so the preview, the check box and
        // the combos must be set for the first style here.
        ShowStyle(page);
        break;
    }
    case kLineage:
        picture();
        InstallEditFilter(f0, inputfilter::kPlainNoPunctuation);
        InstallEditFilter(f1, inputfilter::kPlainPunctuation);
        InstallEditFilter(f2, inputfilter::kPlainPunctuation);
        InstallEditFilter(::GetDlgItem(page, IDC_WIZARD_FIELD3), inputfilter::kPlainPunctuation);
        break;
    case kFounder:
        picture();
        ::SetWindowTextW(f0, L"1");
        MakeNumericEdit(f0, 0, 3);
        ::SetWindowTextW(f2, L"始祖");
        InstallEditFilter(f1, inputfilter::kPlainNoPunctuation);
        InstallEditFilter(f2, inputfilter::kPlainNoPunctuation);
        break;
    case kFounderText: {
        picture();
        InstallRichEditFilter(
            f0, inputfilter::kFullWidthPunctuation | inputfilter::kSlashes | inputfilter::kEnterInsertsMark);
        LOGFONTW font{};
        // 115 is the size in tenths of a point, so the divisor is 72 * 10. At 96 dpi, 115 * 96 /
        // 720 rounds to 15 and lfHeight becomes -15; the minus sign asks for character height
        // rather than cell height.
        font.lfHeight = -::MulDiv(115, ::GetDeviceCaps(KClientDC().Dc(), LOGPIXELSY), 720);
        font.lfCharSet = GB2312_CHARSET;
        lstrcpynW(font.lfFaceName, L"宋体", LF_FACESIZE);
        // WM_SETFONT does not pass ownership to the control, so the font is kept in a member and
        // must last as long as the edit uses it.
        m_textFont.Replace(::CreateFontIndirectW(&font));
        ::SendMessageW(f0, WM_SETFONT, reinterpret_cast<WPARAM>(m_textFont.Font()), TRUE);
        break;
    }
    }
}

// Refills both combos and puts them back to 5, so numbers chosen for an earlier style are dropped.
// One of the two starts enabled: the lineage combo where the style offers it, otherwise the chart
// combo, whose number CreateGenealogy then uses for both.
void NewGenealogyWizard::FillGenerationCombos(HWND page, const WizardStyle& style) {
    HWND generations = ::GetDlgItem(page, IDC_WIZARD_GENERATIONS);
    HWND chart = ::GetDlgItem(page, IDC_WIZARD_CHART_GENERATIONS);
    auto fill = [](HWND combo, bool unlimited) {
        ::SendMessageW(combo, CB_RESETCONTENT, 0, 0);
        wchar_t text[16];
        // The entries run from 3 to 10 and carry their number as item data. The optional " 不限"
        // entry carries 0, and only the lineage combo can get it.
        for (int n = 3; n <= 10; ++n) {
            swprintf(text, 16, L" %u 世", unsigned(n));
            LRESULT at = ::SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
            ::SendMessageW(combo, CB_SETITEMDATA, WPARAM(at), n);
        }
        if (unlimited) {
            LRESULT at = ::SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(L" 不限"));
            ::SendMessageW(combo, CB_SETITEMDATA, WPARAM(at), 0);
        }
        SelectComboData(combo, 5);
    };
    fill(generations, style.offersUnlimited);
    fill(chart, false);
    ::EnableWindow(generations, style.offersGenerationsPerLineage);
    ::EnableWindow(chart, !style.offersGenerationsPerLineage);
}

// Sets the page up for the selected style: preview, old-book box and combos. It is called at page
// start, on a new selection, and when the work mode has changed since the last call.
void NewGenealogyWizard::ShowStyle(HWND page) {
    HWND list = ::GetDlgItem(page, IDC_WIZARD_STYLE_LIST);
    LRESULT selection = ::SendMessageW(list, LB_GETCURSEL, 0, 0);
    const WizardStyle& style =
        GetWizardStyle(selection == LB_ERR ? 0 : int(::SendMessageW(list, LB_GETITEMDATA, WPARAM(selection), 0)));
    // A local object is enough, because SetPicture leaves the control with its own copy. If the
    // resource cannot be loaded, the previous preview stays.
    KGdiObject picture;
    if (picture.LoadPictureResource(L"GIF", UINT(style.pictureId))) {
        SetPicture(::GetDlgItem(page, IDC_WIZARD_PREVIEW), picture.Bitmap(), ::GetSysColor(COLOR_BTNFACE));
    }
    HWND oldBook = ::GetDlgItem(page, IDC_WIZARD_OLD_BOOK);
    // The box is hidden but still checked, and CreateGenealogy reads its state whether it is
    // visible or not. A family tree is therefore made with oldBookLineages set.
    if (IsFamilyTreeMode()) {
        ::CheckDlgButton(page, IDC_WIZARD_OLD_BOOK, BST_CHECKED);
        ::ShowWindow(oldBook, SW_HIDE);
    } else {
        // Codes 4, 9 and 10 are 苏式, 书籍式 and 书籍分栏式. For these the box is unchecked as well as
        // hidden, so that an earlier tick does not reach the plan.
        const bool offered = style.code != 4 && style.code != 9 && style.code != 10;
        ::CheckDlgButton(page, IDC_WIZARD_OLD_BOOK, offered ? BST_CHECKED : BST_UNCHECKED);
        ::ShowWindow(oldBook, offered ? SW_SHOW : SW_HIDE);
    }
    FillGenerationCombos(page, style);
    // Tells OnPageShow which mode the page now fits; as long as that mode stands, returning to the
    // page keeps the user's choices.
    m_styleMode = IsFamilyTreeMode() ? 1 : 0;
}

void NewGenealogyWizard::LayOutFounderTextPage(HWND page) {
    const bool familyTree = IsFamilyTreeMode();
    for (int id : kExampleIds) ::ShowWindow(::GetDlgItem(page, id), familyTree ? SW_HIDE : SW_SHOW);
    HWND edit = ::GetDlgItem(page, IDC_WIZARD_FIELD0);
    RECT rect{};
    ::GetWindowRect(edit, &rect);
    ::MapWindowPoints(nullptr, page, reinterpret_cast<POINT*>(&rect), 2);
    if (familyTree) {
        ::SetWindowPos(edit, nullptr, 11, 50, 474, 360, SWP_NOZORDER | SWP_NOACTIVATE);
    } else {
        ::SetWindowPos(edit, nullptr, rect.left, rect.top, 474, 191, SWP_NOZORDER | SWP_NOACTIVATE);
    }
    ::SetWindowTextW(::GetDlgItem(page, IDC_WIZARD_TITLE),
                     familyTree ? kFamilyTreeTextTitle : kPageTitles[kFounderText]);
    // Recorded so that OnPageShow lays the page out again only after a change of mode.
    m_founderTextMode = familyTree ? 1 : 0;
}

void NewGenealogyWizard::OnPageShow(int pageIndex, HWND page) {
    if (pageIndex == kFounderText && page && m_founderTextMode != (IsFamilyTreeMode() ? 1 : 0))
        LayOutFounderTextPage(page);
    // The user's choices on the style page stand; only a change of the work
    // mode since they were set (page 18) sets the page up again.
    if (pageIndex == kStyle && page && m_styleMode != (IsFamilyTreeMode() ? 1 : 0)) ShowStyle(page);
}

INT_PTR NewGenealogyWizard::PageProc(int pageIndex, HWND page, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_INITDIALOG:
        InitPage(pageIndex, page);
        return 0;
    case WM_CTLCOLORSTATIC: {
        int id = ::GetDlgCtrlID(reinterpret_cast<HWND>(lParam));
        if (id == IDC_WIZARD_REQUIRED1 || id == IDC_WIZARD_REQUIRED2 || id == IDC_WIZARD_REQUIRED3) {
            HDC dc = reinterpret_cast<HDC>(wParam);
            ::SetTextColor(dc, RGB(255, 0, 0));
            ::SetBkMode(dc, TRANSPARENT);
            // For this message the return value is the brush for the control's background, so 0 in
            // the other cases leaves the default colours.
            return reinterpret_cast<INT_PTR>(::GetSysColorBrush(COLOR_BTNFACE));
        }
        return 0;
    }
    case WM_MEASUREITEM: {
        auto* item = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
        // The system asks for the height when the list is created, which is before WM_INITDIALOG.
        // The 20 must agree with the LB_SETITEMHEIGHT in InitPage.
        if (item->CtlID != IDC_WIZARD_STYLE_LIST) return 0;
        item->itemHeight = 20;
        return 1;
    }
    case WM_DRAWITEM: {
        auto* item = reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
        // An item number of -1 means that the list is empty, so there is no style to draw.
        if (item->CtlID != IDC_WIZARD_STYLE_LIST || item->itemID == UINT(-1)) return 0;
        const bool selected = (item->itemState & ODS_SELECTED) != 0;
        FillSolidRect(item->hDC, &item->rcItem, ::GetSysColor(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
        const WizardStyle& style = GetWizardStyle(int(item->itemData));
        // In a row 20 pixels high the 16-pixel icon sits (20 - 16) / 2 = 2 pixels down. It covers
        // pixels 2 to 17 from the left, and the text begins at 22.
        ImageList_Draw(m_styleIcons.List(), style.iconIndex, item->hDC, item->rcItem.left + 2,
                       item->rcItem.top + (item->rcItem.bottom - item->rcItem.top - 16) / 2, ILD_TRANSPARENT);
        RECT text = item->rcItem;
        text.left += 22;
        ::SetBkMode(item->hDC, TRANSPARENT);
        ::SetTextColor(item->hDC, ::GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
        ::DrawTextW(item->hDC, style.name, -1, &text, DT_SINGLELINE | DT_VCENTER);
        if (item->itemState & ODS_FOCUS) ::DrawFocusRect(item->hDC, &item->rcItem);
        return 1;
    }
    case WM_COMMAND: {
        const int id = LOWORD(wParam);
        const int code = HIWORD(wParam);
        if (pageIndex == kWorkMode && (id == IDC_WIZARD_PROFESSIONAL || id == IDC_WIZARD_FAMILY_TREE) &&
            code == BN_CLICKED) {
            // The two modes exclude each other whatever the platform's radio
            // grouping makes of the page's statics between them.
            ::CheckRadioButton(page, IDC_WIZARD_PROFESSIONAL, IDC_WIZARD_FAMILY_TREE, id);
        } else if (pageIndex == kName && id == IDC_WIZARD_FIELD0 && code == EN_KILLFOCUS) {
            ::SetDlgItemTextW(page, IDC_WIZARD_FIELD1, SurnameFromGenealogyName(ItemText(kName, id)).c_str());
        } else if (pageIndex == kStyle && id == IDC_WIZARD_STYLE_LIST && code == LBN_SELCHANGE) {
            ShowStyle(page);
        } else if (pageIndex == kStyle && id == IDC_WIZARD_GENERATIONS && code == CBN_SELCHANGE) {
            // The chart combo follows the lineage combo by position, which works because one loop
            // fills both with 3 to 10. " 不限" has no partner in the chart list; when its position
            // does not exist there, CB_SETCURSEL clears the selection and 5 is chosen instead.
            // Only with " 不限", whose data is 0, can the chart number be set by itself.
            HWND chart = ::GetDlgItem(page, IDC_WIZARD_CHART_GENERATIONS);
            LRESULT at = ::SendDlgItemMessageW(page, id, CB_GETCURSEL, 0, 0);
            if (at != CB_ERR) ::SendMessageW(chart, CB_SETCURSEL, WPARAM(at), 0);
            if (::SendMessageW(chart, CB_GETCURSEL, 0, 0) == CB_ERR) SelectComboData(chart, 5);
            ::EnableWindow(chart, ComboData(::GetDlgItem(page, id)) == 0);
        }
        return 0;
    }
    }
    return 0;
}

void NewGenealogyWizard::OnHelp(int pageIndex) {
    // The anchor leads to the section for the page: page 2 appends "#zibei", while page 0 appends
    // nothing and opens the top of the help text.
    std::wstring address = std::wstring(kWebSite) + L"/help/newzongpu.htm" + WizardHelpAnchor(pageIndex);
    ShellOpen(KShellOpenRequest{Dialog(), L"open", address.c_str(), nullptr, SW_SHOWNORMAL});
}

// Returns false only after telling the user what is wrong. Pages without a case here have optional
// input or a preset choice and pass.
bool NewGenealogyWizard::ValidatePage(int pageIndex) {
    switch (pageIndex) {
    case kName: {
        const std::wstring name = ItemText(kName, IDC_WIZARD_FIELD0);
        GenealogyNameCheck check = CheckGenealogyName(name);
        if (check != GenealogyNameCheck::Ok) {
            ShowBalloon(Item(kName, IDC_WIZARD_FIELD0), GenealogyNameMessage(check));
            return false;
        }
        const std::wstring surname = ItemText(kName, IDC_WIZARD_FIELD1);
        if (surname.empty() || surname.size() > 2) {
            ShowBalloon(Item(kName, IDC_WIZARD_FIELD1), L"请输入宗谱对应的姓氏(1 - 2个汉字)！");
            return false;
        }
        // Finds a name clash before the user fills the remaining pages. CreateNewGenealogyFile
        // tests again, since the file may have appeared by then.
        if (::GetFileAttributesW(PathForName(name.c_str()).c_str()) != INVALID_FILE_ATTRIBUTES) {
            AppMessageBox(L"在 ZPDATA 目录中存在以该宗谱名称命名的宗谱文件！请另起一个宗谱名称！",
                          MB_OK | MB_ICONWARNING);
            return false;
        }
        return true;
    }
    case kStyle: {
        HWND list = Item(kStyle, IDC_WIZARD_STYLE_LIST);
        LRESULT selection = ::SendMessageW(list, LB_GETCURSEL, 0, 0);
        const WizardStyle& style =
            GetWizardStyle(selection == LB_ERR ? 0 : int(::SendMessageW(list, LB_GETITEMDATA, WPARAM(selection), 0)));
        if (style.code < 0) {
            AppMessageBox(L"系统目前还不支持您选择的版式，请选择一个可用的版式！", MB_OK | MB_ICONWARNING);
            return false;
        }
        HWND generations = Item(kStyle, IDC_WIZARD_GENERATIONS);
        if (style.offersGenerationsPerLineage && ComboData(generations) == 0 && !style.offersUnlimited) {
            ShowBalloon(generations, L"只有“书籍式”和“书籍分栏式”支持在世系中不限管理世数的功能！");
            return false;
        }
        return true;
    }
    case kFounder: {
        // Only the length is checked here, so "0" passes; CreateGenealogy rejects a number below
        // 1.
        const std::wstring generation = ItemText(kFounder, IDC_WIZARD_FIELD0);
        if (generation.empty() || generation.size() > 3) {
            ShowBalloon(Item(kFounder, IDC_WIZARD_FIELD0), L"请输入始祖的世数！");
            return false;
        }
        const std::wstring name = ItemText(kFounder, IDC_WIZARD_FIELD1);
        if (name.empty() || name.size() > 10) {
            ShowBalloon(Item(kFounder, IDC_WIZARD_FIELD1), L"请输入始祖的谱名！");
            return false;
        }
        return true;
    }
    case kFounderText: {
        HWND edit = Item(kFounderText, IDC_WIZARD_FIELD0);
        const std::wstring text = WindowText(edit);
        const std::wstring name = ItemText(kFounder, IDC_WIZARD_FIELD1);
        if (IsFamilyTreeMode()) {
            // Starting from an empty record removes whatever an earlier parse left, for instance
            // when the user went back and changed the mode. Name and text are then taken as typed,
            // and an empty text is accepted.
            m_founder = PersonRecord();
            m_founder.sb_min = name.c_str();
            m_founder.sb_text = text.c_str();
            return true;
        }
        if (text.empty()) {
            ShowBalloon(edit, L"请输入始祖的谱文！");
            return false;
        }
        // The parser gets one entry made of the name from the previous page, a full-width comma
        // and the text, so the user does not repeat the name.
        KString entry = (name + L"，" + text).c_str();
        GenealogyTextEngine engine;
        if (!engine.ParseEntry(entry, &m_founder, true)) {
            ::SetFocus(edit);
            // Must be asked of the same engine object that parsed, since that one holds the error.
            engine.ShowParseError();
            return false;
        }
        return true;
    }
    }
    return true;
}

void NewGenealogyWizard::OnNext(int pageIndex) {
    if (ValidatePage(pageIndex)) ShowPage(pageIndex + 1);
}

bool NewGenealogyWizard::OnFinish() { return CreateGenealogy(); }

// Builds the plan from the controls of all pages, creates the file and reports any failure. False
// means that nothing was created and the wizard's results are unset.
bool NewGenealogyWizard::CreateGenealogy() {
    NewGenealogyPlan plan;
    plan.programFolder = m_programFolder;
    // A null key is not tested here; CreateNewGenealogyFile answers it with NoKey, which is shown
    // below with the stop icon.
    plan.key = InstallationKey();
    plan.name = ItemText(kName, IDC_WIZARD_FIELD0);
    plan.surname = ItemText(kName, IDC_WIZARD_FIELD1);
    plan.generationPoem = ItemText(kPoem, IDC_WIZARD_FIELD0);
    const std::wstring poemStart = ItemText(kPoem, IDC_WIZARD_FIELD1);
    // 0 stands for "not given", and AlignPoemToFounder then leaves the poem as typed.
    const int poemFirstGeneration = poemStart.empty() ? 0 : _wtoi(poemStart.c_str());

    HWND stylePage = PageWindow(kStyle);
    HWND list = Item(kStyle, IDC_WIZARD_STYLE_LIST);
    LRESULT selection = list ? ::SendMessageW(list, LB_GETCURSEL, 0, 0) : LB_ERR;
    const WizardStyle& style =
        GetWizardStyle(selection == LB_ERR ? 0 : int(::SendMessageW(list, LB_GETITEMDATA, WPARAM(selection), 0)));
    plan.styleCode = style.code;
    const int chart = ComboData(Item(kStyle, IDC_WIZARD_CHART_GENERATIONS));
    // Only a missing selection (-1) becomes 5; a lineage value of 0 passes through as unlimited. "
    // 不限" with a chart of 6 gives 0 per lineage and 6 per chart, while 苏式 with a chart of 4 gives
    // 4 for both.
    plan.generationsPerChart = chart < 0 ? 5 : chart;
    const int perLineage = style.offersGenerationsPerLineage ? ComboData(Item(kStyle, IDC_WIZARD_GENERATIONS)) : chart;
    plan.generationsPerLineage = perLineage < 0 ? 5 : perLineage;
    plan.oldBookLineages = stylePage && ::IsDlgButtonChecked(stylePage, IDC_WIZARD_OLD_BOOK) == BST_CHECKED;
    plan.familyTreeMode = IsFamilyTreeMode();

    plan.lineageName = TrimIdeographicSpaces(ItemText(kLineage, IDC_WIZARD_FIELD0));
    plan.lineageNotes = ItemText(kLineage, IDC_WIZARD_FIELD1);
    const std::wstring margin = ItemText(kLineage, IDC_WIZARD_FIELD2);
    LineageNameParts parts;
    // One input serves several parts: the name also becomes the chart name, and the margin text
    // fills both margin titles and both contents titles.
    parts.name = parts.chartName = plan.lineageName;
    parts.marginTitle = parts.chartMarginTitle = parts.tocTitle = parts.chartTocTitle = margin;
    parts.topBarTitle = ItemText(kLineage, IDC_WIZARD_FIELD3);
    parts.prefix = ItemText(kLineage, IDC_WIZARD_FIELD6);
    parts.suffix = ItemText(kLineage, IDC_WIZARD_FIELD7);
    plan.lineageText = PackLineageName(parts);

    const std::wstring generation = ItemText(kFounder, IDC_WIZARD_FIELD0);
    plan.founderGeneration = generation.empty() ? 0 : _wtoi(generation.c_str());
    if (plan.founderGeneration < 1) {
        AppMessageBox(L"输入的始祖世数无效！必须大于或等于 1！", MB_OK | MB_ICONWARNING);
        // The page must be shown before the focus is set, because a control on a hidden page
        // cannot take it.
        ShowPage(kFounder);
        ::SetFocus(Item(kFounder, IDC_WIZARD_FIELD0));
        return false;
    }
    std::wstring father = ItemText(kFounder, IDC_WIZARD_FIELD2);
    if (father.empty()) father = L"始祖";
    // Needs the founder's generation already checked. The poem is padded inside the plan, which is
    // read anew from the controls at each attempt, so a second try does not pad it twice.
    if (!AlignPoemToFounder(plan.generationPoem, poemFirstGeneration, plan.founderGeneration)) {
        AppMessageBox(L"行辈的起始世数必须大于或等于始祖的世数！", MB_OK | MB_ICONWARNING);
        return false;
    }

    // Creation changes the record it is given. Working on a copy leaves m_founder as the text page
    // produced it, ready for another attempt.
    PersonRecord founder = m_founder;
    founder.sb_fu = father.c_str();
    GenealogyTextEngine engine;
    std::wstring path;
    NewGenealogyFailure failure = CreateNewGenealogyFile(plan, founder, engine, path);
    if (failure == NewGenealogyFailure::FounderNotWritten && engine.GetErrorCode() != 0) {
        engine.ShowParseError();
        return false;
    }
    // A founder the engine did not refuse failed with the file itself.
    if (failure == NewGenealogyFailure::FounderNotWritten) failure = NewGenealogyFailure::CannotCreate;
    if (failure != NewGenealogyFailure::None) {
        AppMessageBox(NewGenealogyFailureMessage(failure),
                      MB_OK | (failure == NewGenealogyFailure::NoKey ? MB_ICONSTOP : MB_ICONWARNING));
        return false;
    }
    // Set only on success, so the name and path describe a genealogy that really exists.
    m_name = plan.name.c_str();
    m_path = path;
    return true;
}
