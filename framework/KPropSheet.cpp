/*
 * Collects dialog pages, runs them as a modal Windows property sheet and reports whether OK was
 * accepted. AddPage must be called for the pages before DoModal, which hooks the creation of the
 * sheet window so that a KPropSheetWindow receives its messages. Page messages arrive at one
 * shared procedure, which finds the sheet and page id through a window property and turns
 * notifications into virtual calls. The page side and the window side share m_applyRefused: a page
 * sets it when it refuses, and the window reads it after OK.
 */
#include "framework/KPropSheet.h"

#include "framework/KSubclass.h"
#include "framework/KSystem.h"
#include "framework/KWindowBase.h"
#include "framework/KWindowUtil.h"

namespace {
constexpr const wchar_t* kPageProperty = L"QZVLIB_KPROPSHEET";
}

// The sheet window's object: it learns when the sheet starts and ends and
// whether OK closed it.
class KPropSheetWindow : public KWindowBase {
public:
    explicit KPropSheetWindow(KPropSheet* sheet) : m_sheet(sheet) {}
    // Starts as true, so a sheet closed in any way other than an accepted OK counts as cancelled.
    bool cancelled = true;

    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM) override {
        switch (msg) {
        case WM_INITDIALOG: {
            // The handle is stored first so that an OnInitSheet override can use it. The override
            // runs before the sheet's own initialisation, and centring comes after that.
            m_sheet->m_sheetWindow = Hwnd();
            m_sheet->OnInitSheet();
            LRESULT result = Default();
            ::CenterWindow(Hwnd());
            return result;
        }
        case WM_COMMAND:
            if (HIWORD(wParam) == 0 && LOWORD(wParam) == IDCANCEL) cancelled = true;
            if (HIWORD(wParam) == 0 && LOWORD(wParam) == IDOK) {
                // OK closes the sheet only when every page applied; a refused
                // apply keeps it open, and a later close by any other way is
                // not an OK.
                m_sheet->m_applyRefused = false;
                // The default handling sends the pages their PSN_KILLACTIVE and PSN_APPLY before
                // it returns, so the flag is settled by the next line. It had to be cleared first
                // because a refused page change or an earlier Apply may have left it set.
                LRESULT result = Default();
                if (!m_sheet->m_applyRefused) cancelled = false;
                return result;
            }
            break;
        case WM_NCDESTROY:
            m_sheet->OnDestroySheet();
            break;
        }
        return Default();
    }

private:
    KPropSheet* m_sheet;
};

KPropSheet::KPropSheet(int maxPages) : m_maxPages(maxPages) {}
KPropSheet::~KPropSheet() = default;

// Queues a page and returns false once maxPages is reached. Without an icon id or a title the
// matching flag stays off, and the page's tab takes its text from the dialog template.
bool KPropSheet::AddPage(UINT dialogId, UINT iconId, const wchar_t* title) {
    if (int(m_pages.size()) >= m_maxPages) return false;
    PROPSHEETPAGEW page{};
    page.dwSize = sizeof(page);
    page.hInstance = GetInstanceHandle();
    page.pszTemplate = MAKEINTRESOURCEW(dialogId & 0xFFFF);
    if (iconId) {
        page.dwFlags |= PSP_USEICONID;
        page.pszIcon = MAKEINTRESOURCEW(iconId);
    }
    // Each record has its own allocation, so the address put into lParam below stays valid when
    // m_records grows.
    m_records.push_back(std::make_unique<PageRecord>(PageRecord{this, int(dialogId & 0xFFFF)}));
    // A missing title is stored as an empty string to keep m_titles and m_pages in step, since the
    // loop below uses one index for both.
    m_titles.emplace_back(title ? title : L"");
    if (title) page.dwFlags |= PSP_USETITLE;
    page.pfnDlgProc = &KPropSheet::SharedPageProc;
    page.lParam = reinterpret_cast<LPARAM>(m_records.back().get());
    m_pages.push_back(page);
    // Titles live in m_titles; their buffers move when it grows, so point at
    // them only now that every page is known.
    for (size_t i = 0; i < m_pages.size(); ++i)
        if (m_pages[i].dwFlags & PSP_USETITLE) m_pages[i].pszTitle = m_titles[i].c_str();
    return true;
}

// Blocks until the sheet closes and returns true only if OK was accepted by the pages. It returns
// false for a sheet without pages, a failed start and every other way of closing.
bool KPropSheet::DoModal(const wchar_t* caption, UINT iconId, bool showApply, int startPage) {
    if (m_pages.empty()) return false;
    HWND owner = nullptr;
    KModalOwnerState* ownerState = DisableOwnerForModal(&owner);

    PROPSHEETHEADERW header{};
    header.dwSize = sizeof(header);
    header.dwFlags = PSH_PROPSHEETPAGE | (showApply ? 0 : PSH_NOAPPLYNOW) | (iconId ? PSH_USEICONID : 0);
    header.hwndParent = owner;
    header.hInstance = GetInstanceHandle();
    header.pszIcon = iconId ? MAKEINTRESOURCEW(iconId) : nullptr;
    header.pszCaption = caption;
    header.nPages = UINT(m_pages.size());
    // A start page outside the list, such as 3 with three pages, falls back to the first.
    header.nStartPage = startPage >= 0 && startPage < int(m_pages.size()) ? UINT(startPage) : 0;
    // The header points straight into m_pages, so no page may be added while the sheet is being
    // created.
    header.ppsp = m_pages.data();

    KPropSheetWindow window(this);
    // The hook must be in place just before PropertySheetW creates the sheet window, and the
    // window object must outlive that call, which a local does because the call is modal.
    HookWindowCreate(&window, true);
    INT_PTR result = ::PropertySheetW(&header);
    UnhookWindowCreate();
    RestoreOwnerAfterModal(ownerState, nullptr);
    // A result of -1 means the sheet could not be run. Otherwise the window object's flag decides,
    // not the value returned by the system.
    return result != -1 && !window.cancelled;
}

// Every entry from the system goes through the guard that parks a fatal code.
INT_PTR CALLBACK KPropSheet::SharedPageProc(HWND page, UINT msg, WPARAM wParam, LPARAM lParam) {
    return GuardedCall([&]() -> LRESULT { return SharedPageProcBody(page, msg, wParam, lParam); });
}

// Handles the messages of all pages. The result of PageProc is passed on only for WM_INITDIALOG;
// for other messages it is ignored.
INT_PTR KPropSheet::SharedPageProcBody(HWND page, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_INITDIALOG) {
        // At WM_INITDIALOG lParam points to the page's PROPSHEETPAGEW, whose own lParam carries
        // the record set in AddPage. The record is then tied to the window, as later messages
        // bring no such pointer.
        auto* sheetPage = reinterpret_cast<PROPSHEETPAGEW*>(lParam);
        auto* record = reinterpret_cast<PageRecord*>(sheetPage->lParam);
        ::SetPropW(page, kPageProperty, record);
        return record->sheet->PageProc(record->pageId, page, msg, wParam, lParam);
    }
    auto* record = static_cast<PageRecord*>(::GetPropW(page, kPageProperty));
    // A dialog receives some messages, such as WM_SETFONT, before WM_INITDIALOG, when no record is
    // attached yet.
    if (!record) return 0;
    KPropSheet* sheet = record->sheet;
    const int id = record->pageId;
    if (msg == WM_DESTROY) {
        // PageProc sees WM_DESTROY while the record is still attached. Once the property is
        // removed, later messages of this window end at the check above.
        sheet->PageProc(id, page, msg, wParam, lParam);
        ::RemovePropW(page, kPageProperty);
        return 0;
    }
    if (msg == WM_NOTIFY) {
        const NMHDR* header = reinterpret_cast<const NMHDR*>(lParam);
        LONG_PTR result = 0;
        switch (header->code) {
        case PSN_QUERYCANCEL:
            // The hooks return true to allow, but here and for PSN_KILLACTIVE the system takes a
            // nonzero result as a refusal, hence the negation.
            result = !sheet->OnQueryCancel(id, page);
            break;
        case PSN_RESET:
            sheet->OnReset(id, page);
            // PSN_RESET only informs the page and has no result to store, so it skips the common
            // ending.
            return 1;
        case PSN_APPLY:
            if (sheet->OnApply(id, page)) {
                result = PSNRET_NOERROR;
            } else {
                // The refusing page stays in front and the sheet stays open.
                result = PSNRET_INVALID_NOCHANGEPAGE;
                sheet->m_applyRefused = true;
            }
            break;
        case PSN_KILLACTIVE:
            // A page refused while OK was pressed keeps the sheet open just
            // as a refused apply does.
            result = !sheet->OnKillActive(id, page);
            if (result) sheet->m_applyRefused = true;
            break;
        case PSN_SETACTIVE:
            // Zero accepts the activation; -1 makes the sheet go on to the next or previous page.
            result = sheet->OnSetActive(id, page) ? 0 : -1;
            break;
        default:
            sheet->PageProc(id, page, msg, wParam, lParam);
            return 0;
        }
        ::SetWindowLongPtrW(page, DWLP_MSGRESULT, result);
        // A dialog procedure hands back a notification's result through DWLP_MSGRESULT, and the
        // system looks there only when the procedure itself returns nonzero.
        return 1;
    }
    sheet->PageProc(id, page, msg, wParam, lParam);
    return 0;
}

void KPropSheet::OnInitSheet() {}
void KPropSheet::OnDestroySheet() {}
// The default hooks agree to everything, so a derived class overrides only the steps it wants to
// act on or refuse.
bool KPropSheet::OnApply(int, HWND) { return true; }
bool KPropSheet::OnSetActive(int, HWND) { return true; }
bool KPropSheet::OnKillActive(int, HWND) { return true; }
bool KPropSheet::OnQueryCancel(int, HWND) { return true; }
void KPropSheet::OnReset(int, HWND) {}
// The 1 matters only for WM_INITDIALOG, where it lets the system set the focus to the page's first
// control. An override that sets the focus itself should return 0 there.
INT_PTR KPropSheet::PageProc(int, HWND, UINT, WPARAM, LPARAM) { return 1; }
