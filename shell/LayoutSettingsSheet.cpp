/*
 * Edits a private copy of the layout record through a tabbed dialog and hands the copy back from
 * Run when the user confirms. Page objects are made late: WM_INITDIALOG reaches PageProc, MakePage
 * picks the class by dialog id, and the object enters m_pages, where later messages, OnKillActive
 * and OnApply look it up. A page with no entry there counts as valid and applied. Pages affect one
 * another only through the callbacks placed in the shared context, which search m_pages at the
 * time of the call.
 */
#include "shell/LayoutSettingsSheet.h"

#include "framework/KBalloonTip.h"
#include "settings/LayoutSettings.h"
#include "settings/LayoutFields.h"
#include "shell/LayoutBookListPage.h"
#include "shell/LayoutChartPage.h"
#include "shell/LayoutContentsPage.h"
#include "shell/LayoutEntryLists.h"
#include "shell/LayoutGeneralPage.h"
#include "shell/LayoutPrefacePage.h"
#include "shell/LayoutRunningHeadsPage.h"
#include "shell/LayoutSuPage.h"
#include "shell/ShellResources.h"

#include <commctrl.h>

// The callbacks capture `this`, and the pages keep references to m_record and m_context, so the
// sheet has to stay at one address while it is in use.
LayoutSettingsSheet::LayoutSettingsSheet(const LayoutSettings& record, const LayoutSheetContext& context)
    : KPropSheet(kMaxPages), m_record(record), m_context(context) {
    LayoutListPage::RegisterHostClass();
    // Does nothing while the target page has not been shown: such a page reads the record when its
    // window is made, so it misses no change.
    m_context.borderStyleChanged = [this] {
        if (auto* heads = dynamic_cast<LayoutRunningHeadsPage*>(ListPage(IDD_LAYOUT_RUNNING_HEADS)))
            heads->BorderStyleChanged();
    };
    m_context.entryOptionsChanged = [this] {
        if (LayoutListPage* entries = ListPage(IDD_LAYOUT_ENTRY_LIST)) entries->Refresh();
    };
    m_context.toolTips = &m_toolTips;
    // A style without a first page gives 0, and the sheet then opens with the contents page in
    // front.
    if (int first = FirstPageFor(m_record.Get(layout::kStyleCode))) AddPage(UINT(first), 0, L"常规");
    AddPage(IDD_LAYOUT_CONTENTS, 0, L"目录");
    AddPage(IDD_LAYOUT_PREFACE, 0, L"谱序");
    AddPage(IDD_LAYOUT_RUNNING_HEADS, 0, L"页眉页脚");
    AddPage(IDD_LAYOUT_ORIGIN_CHART, 0, L"源流图");
    AddPage(IDD_LAYOUT_CHART_LIST, 0, L"世系图");
    AddPage(IDD_LAYOUT_ENTRY_LIST, 0, L"世表");
    AddPage(IDD_LAYOUT_OTHER_LIST, 0, L"其他");
}

LayoutSettingsSheet::~LayoutSettingsSheet() = default;

// The Su and book styles are sorted out first; DialogFor settles the rest and supplies the 0 for
// unknown codes.
int LayoutSettingsSheet::FirstPageFor(int style) {
    if (IsSuStyle(style)) return IDD_LAYOUT_SU;
    if (IsBookStyle(style)) return IDD_LAYOUT_BOOK_LIST;
    return LayoutGeneralPage::DialogFor(style);
}

// Made before the first page, which registers its controls' tips.
void LayoutSettingsSheet::OnInitSheet() {
    if (m_toolTips.Create(SheetWindow(), WS_POPUP | TTS_ALWAYSTIP))
        ::SendMessageW(m_toolTips.Window(), TTM_ACTIVATE, TRUE, 0);
}

std::optional<LayoutSettings> LayoutSettingsSheet::Run() {
    if (PageCount() == 0) return std::nullopt;
    const bool ok = DoModal(L"版面设置", 0, false, 0);
    // This cleanup runs for OK and Cancel alike, hence the late test of `ok`. The pages go before
    // the tool tips they reach through the context, and with m_pages empty the callbacks find no
    // target.
    KBalloonTip::Close();
    m_pages.clear();
    m_toolTips.Destroy();
    if (!ok) return std::nullopt;
    return m_record;
}

std::unique_ptr<LayoutSheetPage> LayoutSettingsSheet::MakePage(int pageId) {
    // The general page's dialog depends on the style, so its id is computed and compared here
    // instead of standing as a case label.
    if (pageId == LayoutGeneralPage::DialogFor(m_record.Get(layout::kStyleCode)))
        return std::make_unique<LayoutGeneralPage>(m_record, m_context);
    switch (pageId) {
    case IDD_LAYOUT_SU:
        return std::make_unique<LayoutSuPage>(m_record, m_context);
    case IDD_LAYOUT_BOOK_LIST:
        return std::make_unique<LayoutBookListPage>(m_record, m_context);
    case IDD_LAYOUT_CONTENTS:
        return std::make_unique<LayoutContentsPage>(m_record, m_context);
    case IDD_LAYOUT_PREFACE:
        return std::make_unique<LayoutPrefacePage>(m_record, m_context);
    case IDD_LAYOUT_ORIGIN_CHART:
        return std::make_unique<LayoutOriginChartPage>(m_record, m_context);
    case IDD_LAYOUT_RUNNING_HEADS:
        return std::make_unique<LayoutRunningHeadsPage>(m_record, m_context);
    case IDD_LAYOUT_CHART_LIST:
        return std::make_unique<LayoutChartPage>(m_record, m_context);
    case IDD_LAYOUT_ENTRY_LIST:
        return std::make_unique<LayoutEntryListPage>(m_record, m_context);
    case IDD_LAYOUT_OTHER_LIST:
        return std::make_unique<LayoutOtherListPage>(m_record, m_context);
    default:
        return nullptr;
    }
}

bool LayoutSettingsSheet::OnApply(int pageId, HWND page) {
    auto found = m_pages.find(pageId);
    return found == m_pages.end() || found->second->Apply(page);
}

bool LayoutSettingsSheet::OnKillActive(int pageId, HWND page) {
    auto found = m_pages.find(pageId);
    return found == m_pages.end() || found->second->Validate(page);
}

// Null has two causes: the page was not shown yet, or its class does not derive from
// LayoutListPage. Callers treat both as nothing to do.
LayoutListPage* LayoutSettingsSheet::ListPage(int pageId) const {
    auto found = m_pages.find(pageId);
    return found == m_pages.end() ? nullptr : dynamic_cast<LayoutListPage*>(found->second.get());
}

INT_PTR LayoutSettingsSheet::PageProc(int pageId, HWND page, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case KM_PROPCHANGED:
        // wParam carries the address of the variable behind the changed list item.
        if (LayoutListPage* list = ListPage(pageId)) list->Changed(page, reinterpret_cast<void*>(wParam));
        return 0;
    case KM_PROPBUTTON:
        // Button runs first, so its action happens even when the sender passes no result pointer;
        // the 1 is written only when it returns true and lParam is set.
        if (LayoutListPage* list = ListPage(pageId))
            if (list->Button(page, reinterpret_cast<void*>(wParam)) && lParam) *reinterpret_cast<int*>(lParam) = 1;
        return 0;
    case KM_PROPBUTTONTEXT:
        if (LayoutListPage* list = ListPage(pageId))
            if (lParam) list->ButtonText(reinterpret_cast<void*>(wParam), *reinterpret_cast<KString*>(lParam));
        return 0;
    case WM_INITDIALOG:
        // Registered before it is initialised: a list asks its page for the
        // texts of its font items while it is being built.
        if (std::unique_ptr<LayoutSheetPage> made = MakePage(pageId)) {
            LayoutSheetPage& added = *(m_pages[pageId] = std::move(made));
            added.Init(page);
        }
        return 1;
    // Since a page is registered before Init runs, notifications caused by Init itself already
    // reach its Command. Those arriving earlier, while the dialog's controls are being created,
    // find no entry and are dropped.
    case WM_COMMAND: {
        auto found = m_pages.find(pageId);
        if (found != m_pages.end()) found->second->Command(page, LOWORD(wParam), HIWORD(wParam));
        return 0;
    }
    case KM_LS_FONT_LINK: {
        auto found = m_pages.find(pageId);
        if (found != m_pages.end()) found->second->FontLink(page, int(wParam));
        return 0;
    }
    default:
        return 0;
    }
}
