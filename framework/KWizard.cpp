/*
 * Runs a wizard as one modal dialog whose frame is built in memory and whose pages are child
 * dialogs made from resource templates. AddPage must come before DoModal, which sizes the frame to
 * the pages and enters the modal loop. FrameProc and PageDialogProc find the object through a
 * window property set at WM_INITDIALOG and pass messages to OnFrameMessage and PageProc. ShowPage
 * makes the later page changes and keeps the history, the finish state and the buttons in step.
 * Page windows are made when first needed, or all at the start, and are destroyed with the frame.
 */
#include "framework/KWizard.h"

#include "framework/KDlgTemplate.h"
#include "framework/KGdi.h"
#include "framework/KSubclass.h"
#include "framework/KSystem.h"
#include "framework/KWindowUtil.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

constexpr const wchar_t* kWizardProperty = L"QZVLIB_KWIZARD_DIALOG";
constexpr const wchar_t* kPageIdProperty = L"QZVLIB_KWIZARD_PAGEID";

// Where the fields of a page template are, for DLGTEMPLATE and DLGTEMPLATEEX.
struct TemplateLayout {
    size_t style, exStyle, x, y, cx, cy;
};
// Byte offsets. The last field, cy, ends at 18 here and at 26 in the extended form, which are the
// smallest sizes LayoutOf accepts.
constexpr TemplateLayout kPlainLayout{0, 4, 10, 12, 14, 16};
constexpr TemplateLayout kExLayout{12, 8, 18, 20, 22, 24};

bool IsExTemplate(const std::uint8_t* bytes, size_t size) {
    // An extended template begins with version 1 and signature 0xFFFF, stored low byte first; a
    // plain one begins with its style.
    return size >= 26 && bytes[0] == 1 && bytes[1] == 0 && bytes[2] == 0xFF && bytes[3] == 0xFF;
}

const TemplateLayout* LayoutOf(const std::uint8_t* bytes, size_t size) {
    if (IsExTemplate(bytes, size)) return &kExLayout;
    return size >= 18 ? &kPlainLayout : nullptr;
}

std::uint32_t Read32(const std::uint8_t* p) {
    std::uint32_t v;
    // memcpy reads the value whatever the alignment of p.
    std::memcpy(&v, p, 4);
    return v;
}
std::int16_t Read16(const std::uint8_t* p) {
    std::int16_t v;
    std::memcpy(&v, p, 2);
    return v;
}
void Write32(std::uint8_t* p, std::uint32_t v) { std::memcpy(p, &v, 4); }
void Write16(std::uint8_t* p, std::int16_t v) { std::memcpy(p, &v, 2); }

bool TemplateBytes(HRSRC resource, const std::uint8_t*& bytes, size_t& size) {
    HINSTANCE instance = GetInstanceHandle();
    HGLOBAL loaded = resource ? ::LoadResource(instance, resource) : nullptr;
    bytes = loaded ? static_cast<const std::uint8_t*>(::LockResource(loaded)) : nullptr;
    size = resource ? ::SizeofResource(instance, resource) : 0;
    // LayoutOf is tested here so that later calls with the same bytes and size can use its result
    // without a null check.
    return bytes && LayoutOf(bytes, size);
}

}  // namespace

struct KWizard::StartParam {
    HBITMAP picture;
    int startPage;
    bool createAllPages;
    KWizard* wizard;
};

struct KWizard::PageParam {
    KWizard* wizard;
    int pageIndex;
};

KWizard::~KWizard() {
    DestroyPages();
    m_pageResources.clear();
}

void KWizard::DestroyPages() {
    for (size_t i = 0; i < m_pageWindows.size(); ++i) {
        if (!m_pageWindows[i]) continue;
        // Called for each page that has a window, even one not showing, and before the destruction
        // so that its controls can still be read. Clearing the entry afterwards makes the
        // destructor's call do nothing once WM_DESTROY has been handled.
        OnPageHide(int(i), m_pageWindows[i]);
        ::DestroyWindow(m_pageWindows[i]);
        m_pageWindows[i] = nullptr;
    }
}

bool KWizard::AddPage(UINT dialogId) {
    HRSRC resource = ::FindResourceW(GetInstanceHandle(), MAKEINTRESOURCEW(dialogId & 0xFFFF), RT_DIALOG);
    if (!resource) return false;
    m_pageResources.push_back(resource);
    // Both lists grow together, so a page index is valid in both; null marks a window not made
    // yet.
    m_pageWindows.push_back(nullptr);
    return true;
}

HWND KWizard::PageWindow(int pageIndex) const {
    return pageIndex >= 0 && pageIndex < int(m_pageWindows.size()) ? m_pageWindows[pageIndex] : nullptr;
}

bool KWizard::DoModal(const wchar_t* title, HBITMAP picture, int startPage, bool noBack, bool showHelp,
                      bool createAllPages) {
    if (m_pageResources.empty()) return false;
    m_pageX = 0;
    m_finishState = m_pageResources.size() == 1;

    // The page area holds the largest page.
    int width = 0, height = 0;
    for (HRSRC resource : m_pageResources) {
        const std::uint8_t* bytes;
        size_t size;
        if (!TemplateBytes(resource, bytes, size)) continue;
        const TemplateLayout* at = LayoutOf(bytes, size);
        width = std::max<int>(width, Read16(bytes + at->cx));
        height = std::max<int>(height, Read16(bytes + at->cy));
    }

    BITMAP bitmap{};
    int pictureWidth = 0;
    const bool withPicture = picture && ::GetObjectW(picture, sizeof(bitmap), &bitmap) == sizeof(bitmap);
    if (withPicture) {
        // Dialog units of the GUI font on the screen.
        KClientDC screenDc;
        HDC screen = screenDc.Dc();
        KSelectObject selection(screen, GetWindowFont(nullptr));
        const wchar_t* alphabet = L"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
        SIZE extent{};
        ::GetTextExtentPoint32W(screen, alphabet, 52, &extent);
        TEXTMETRICW metrics{};
        ::GetTextMetricsW(screen, &metrics);
        selection.Restore();
        // The average width over 52 letters, rounded: an extent of 364 pixels gives (14 + 1) / 2 =
        // 7, so a picture 140 pixels wide takes 140 * 4 / 7 = 80 dialog units. Heights are counted
        // in eighths of the text height.
        const int averageWidth = std::max<int>(1, (extent.cx / 26 + 1) / 2);
        const int charHeight = std::max<int>(1, metrics.tmHeight);
        pictureWidth = bitmap.bmWidth * 4 / averageWidth;
        height = std::max<int>(height, bitmap.bmHeight * 8 / charHeight);
        // A gap of 7 units separates the picture from the pages. With a page 200 wide and a
        // picture of 80, width becomes 287 and the pages begin at 94 in the end, so they stop at
        // 294, 7 short of the frame's 301.
        width += pictureWidth + 7;
        m_pageX += pictureWidth + 7;
    }
    // 221 is the narrowest width at which the buttons keep gaps of 7: help ends at 57, back runs
    // from 64 to 114, next from 121 to 171, and cancel starts at 178.
    if (width <= 220) width = 221;
    m_pageX += 7;

    KDlgTemplate frame(title, WS_EX_DLGMODALFRAME | WS_EX_WINDOWEDGE | WS_EX_CONTROLPARENT,
                       WS_POPUP | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CAPTION | WS_SYSMENU | DS_CENTER | DS_MODALFRAME, 0,
                       0, short(width + 14), short(height + 42));
    if (withPicture)
        frame.AddControl(KDlgTemplate::kStatic, L"PICTURE", 0x5400000E, WS_EX_CLIENTEDGE, 7, 7, short(pictureWidth),
                         short(height + 50), kPictureId);
    frame.AddControl(KDlgTemplate::kStatic, L"", 0x54000010, 0, 5, short(height + 14), short(width + 4), 1, kLineId);
    const short buttonY = short(height + 21);
    const DWORD buttonStyle = WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON;
    short nextX = short(width - 100);
    if (!noBack) {
        const short backX = short((width - 93) / 2);
        DWORD backStyle = (buttonStyle | WS_DISABLED) & ~(m_pageResources.size() >= 2 ? 0 : WS_VISIBLE);
        frame.AddControl(KDlgTemplate::kButton, L"上一步(&B)", backStyle, 0, backX, buttonY, 50, 14, kBackId);
        nextX = short(backX + 57);
    }
    frame.AddControl(KDlgTemplate::kButton, m_finishState ? L"完成(&F)" : L"下一步(&N)", buttonStyle, 0, nextX, buttonY,
                     50, 14, kNextId);
    if (showHelp) frame.AddControl(KDlgTemplate::kButton, L"帮助(&H)", buttonStyle, 0, 7, buttonY, 50, 14, kHelpId);
    frame.AddControl(KDlgTemplate::kButton, L"取消(&C)", buttonStyle, 0, short(width - 43), buttonY, 50, 14, IDCANCEL);
    if (!frame.Template()) return false;

    StartParam param{withPicture ? picture : nullptr, startPage >= 0 && startPage < PageCount() ? startPage : 0,
                     createAllPages, this};
    m_withHistory = !noBack;
    // ShowPage never records a page twice, so one slot per page is enough.
    m_history.assign(m_withHistory ? m_pageResources.size() : 0, 0);
    m_historyDepth = 0;
    if (m_withHistory) {
        m_history[0] = std::uint16_t(param.startPage);
        m_historyDepth = 1;
    }

    HWND owner = nullptr;
    // This also supplies the owner handle, so it must run before the dialog is made. The early
    // returns above come before it and have nothing to restore.
    KModalOwnerState* ownerState = DisableOwnerForModal(&owner);
    INT_PTR result = ::DialogBoxIndirectParamW(GetInstanceHandle(), frame.Template(), owner, &KWizard::FrameProc,
                                               reinterpret_cast<LPARAM>(&param));
    RestoreOwnerAfterModal(ownerState, nullptr);
    m_history.clear();
    m_historyDepth = 0;
    return result == IDOK;
}

INT_PTR CALLBACK KWizard::FrameProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    KWizard* wizard = nullptr;
    if (msg == WM_INITDIALOG) {
        wizard = reinterpret_cast<StartParam*>(lParam)->wizard;
        wizard->m_dialog = hwnd;
        ::SetPropW(hwnd, kWizardProperty, wizard);
    } else {
        wizard = static_cast<KWizard*>(::GetPropW(hwnd, kWizardProperty));
    }
    // Messages that arrive before WM_INITDIALOG, or after WM_DESTROY has removed the property,
    // find no wizard and get the default handling.
    if (!wizard) return 0;
    // Fatal integers never unwind through the dialog manager: parked, then the loop ends.
    return GuardedCall([&]() -> LRESULT { return wizard->OnFrameMessage(hwnd, msg, wParam, lParam); });
}

INT_PTR KWizard::OnFrameMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_INITDIALOG: {
        const StartParam* param = reinterpret_cast<StartParam*>(lParam);
        if (param->picture)
            ::SendDlgItemMessageW(hwnd, kPictureId, STM_SETIMAGE, IMAGE_BITMAP,
                                  reinterpret_cast<LPARAM>(param->picture));
        m_currentPage = param->startPage;
        if (param->createAllPages) {
            for (int i = 0; i < PageCount(); ++i) CreatePage(i);
        } else {
            CreatePage(m_currentPage);
        }
        if (m_currentPage == PageCount() - 1) SetFinish(true);
        CenterWindow(hwnd);
        OnInit(hwnd);
        HWND page = PageWindow(m_currentPage);
        // page is null when its window could not be made, so OnPageShow must accept null.
        OnPageShow(m_currentPage, page);
        if (page) ::ShowWindow(page, SW_SHOW);
        ::ShowWindow(hwnd, SW_SHOWNORMAL);
        if (page) ::SetFocus(page);
        // The focus is already on the page; returning TRUE would let the dialog manager move it to
        // the first control of the frame.
        return 0;
    }
    case WM_COMMAND:
        // A button click has a high word of 0; other notifications are dropped. The dialog manager
        // sends IDCANCEL for Esc and the close box too, so OnCancel can refuse those as well.
        if (HIWORD(wParam) != 0) return 0;
        switch (LOWORD(wParam)) {
        case IDCANCEL:
            if (OnCancel()) ::EndDialog(hwnd, IDCANCEL);
            break;
        case kHelpId:
            OnHelp(m_currentPage);
            break;
        case kBackId:
            // The last entry is the current page, so the one before it is the target: with {0, 2}
            // that is page 0. ShowPage then cuts the history back to it.
            if (m_historyDepth > 1) ShowPage(m_history[m_historyDepth - 2]);
            break;
        case kNextId:
            if (!m_finishState) {
                OnNext(m_currentPage);
            } else if (OnFinish()) {
                ::EndDialog(hwnd, IDOK);
            }
            break;
        }
        return 0;
    case WM_DESTROY:
        // The frame gets WM_DESTROY before its children are destroyed, so OnPageHide still sees
        // live pages.
        DestroyPages();
        ::RemovePropW(hwnd, kWizardProperty);
        OnDestroy(hwnd);
        m_dialog = nullptr;
        return 0;
    }
    return 0;
}

HWND KWizard::CreatePage(int pageIndex) {
    if (HWND existing = PageWindow(pageIndex)) return existing;
    const std::uint8_t* bytes;
    size_t size;
    if (pageIndex < 0 || pageIndex >= PageCount() || !TemplateBytes(m_pageResources[pageIndex], bytes, size))
        return nullptr;
    // A copy of the resource turned into a child page at the page position.
    std::vector<std::uint8_t> copy((size + 3) & ~size_t(3), 0);
    std::memcpy(copy.data(), bytes, size);
    const TemplateLayout* at = LayoutOf(copy.data(), size);
    std::uint32_t style = Read32(copy.data() + at->style);
    // Only the bits in the mask are taken from the resource. WS_POPUP and WS_VISIBLE are not among
    // them, so the page can be a child and stays hidden until it is shown.
    Write32(copy.data() + at->style, (style & 0x2301C06A) | WS_CHILD | DS_CONTROL);
    std::uint32_t exStyle = Read32(copy.data() + at->exStyle);
    Write32(copy.data() + at->exStyle, exStyle & ~std::uint32_t(WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT));
    Write16(copy.data() + at->x, std::int16_t(m_pageX));
    Write16(copy.data() + at->y, 7);

    PageParam param{this, pageIndex};
    HWND page = ::CreateDialogIndirectParamW(GetInstanceHandle(), reinterpret_cast<DLGTEMPLATE*>(copy.data()), m_dialog,
                                             &KWizard::PageDialogProc, reinterpret_cast<LPARAM>(&param));
    // When creation fails, this also clears a handle that WM_INITDIALOG may have stored.
    m_pageWindows[pageIndex] = page;
    return page;
}

INT_PTR CALLBACK KWizard::PageDialogProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    KWizard* wizard = nullptr;
    int pageIndex = 0;
    if (msg == WM_INITDIALOG) {
        const PageParam* param = reinterpret_cast<PageParam*>(lParam);
        wizard = param->wizard;
        pageIndex = param->pageIndex;
        ::SetPropW(hwnd, kWizardProperty, wizard);
        ::SetPropW(hwnd, kPageIdProperty, reinterpret_cast<HANDLE>(static_cast<INT_PTR>(pageIndex)));
        // The window is known before CreateDialogIndirectParamW returns.
        if (pageIndex >= 0 && pageIndex < int(wizard->m_pageWindows.size())) wizard->m_pageWindows[pageIndex] = hwnd;
    } else {
        wizard = static_cast<KWizard*>(::GetPropW(hwnd, kWizardProperty));
        // Page 0 is stored as a null handle, which looks the same as a missing property; the
        // wizard pointer tells the two apart.
        pageIndex = int(reinterpret_cast<INT_PTR>(::GetPropW(hwnd, kPageIdProperty)));
    }
    INT_PTR result = 0;
    if (wizard)
        result = GuardedCall([&]() -> LRESULT { return wizard->PageProc(pageIndex, hwnd, msg, wParam, lParam); });
    if (msg == WM_NCDESTROY) {
        ::RemovePropW(hwnd, kWizardProperty);
        ::RemovePropW(hwnd, kPageIdProperty);
    }
    return result;
}

bool KWizard::ShowPage(int pageIndex) {
    if (pageIndex < 0 || pageIndex >= PageCount()) return false;
    // A current page that has no window does not stop here, so its creation is tried again.
    if (pageIndex == m_currentPage && PageWindow(pageIndex)) return true;
    if (m_withHistory) {
        int found = -1;
        for (int i = m_historyDepth - 1; i >= 0; --i) {
            if (m_history[i] == pageIndex) {
                found = i;
                break;
            }
        }
        // Going to a page already in the history drops the entries after it: from {0, 1, 2}, a
        // step back to 1 leaves {0, 1}. A page not found is appended.
        if (found >= 0) {
            m_historyDepth = found + 1;
        } else if (m_historyDepth < int(m_history.size())) {
            m_history[m_historyDepth++] = std::uint16_t(pageIndex);
        }
    }
    if (m_finishState) SetFinish(false);
    if (HWND current = PageWindow(m_currentPage)) {
        OnPageHide(m_currentPage, current);
        ::ShowWindow(current, SW_HIDE);
    }
    // Set before CreatePage, so that code run during the page's WM_INITDIALOG finds the new index.
    m_currentPage = pageIndex;
    HWND page = CreatePage(pageIndex);
    if (pageIndex == PageCount() - 1) SetFinish(true);
    if (m_withHistory && m_dialog) ::EnableWindow(::GetDlgItem(m_dialog, kBackId), m_historyDepth != 1);
    if (page) ::SetFocus(page);
    OnPageShow(pageIndex, page);
    if (page) ::ShowWindow(page, SW_SHOW);
    return true;
}

void KWizard::SetFinish(bool on) {
    m_finishState = on;
    if (m_dialog) ::SetDlgItemTextW(m_dialog, kNextId, on ? L"完成(&F)" : L"下一步(&N)");
}

void KWizard::OnInit(HWND) {}
void KWizard::OnDestroy(HWND) {}
void KWizard::OnPageShow(int, HWND) {}
void KWizard::OnPageHide(int, HWND) {}
INT_PTR KWizard::PageProc(int, HWND, UINT, WPARAM, LPARAM) { return 0; }
void KWizard::OnHelp(int) {}
// ShowPage refuses an index past the last page, so this cannot run off the end.
void KWizard::OnNext(int pageIndex) { ShowPage(pageIndex + 1); }
// The frame closes only on true; returning false keeps it open. The same holds for OnFinish.
bool KWizard::OnCancel() { return true; }
bool KWizard::OnFinish() { return true; }
