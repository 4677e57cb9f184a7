#include "shell/LayoutSettingsSheet.h"

#include "framework/KBalloonTip.h"
#include "settings/LayoutFields.h"
#include "shell/LayoutContentsPage.h"
#include "shell/LayoutGeneralPage.h"
#include "shell/LayoutPrefacePage.h"
#include "shell/ShellResources.h"

LayoutSettingsSheet::LayoutSettingsSheet(const LayoutSettings& record, const LayoutSheetContext& context)
    : KPropSheet(kMaxPages), m_record(record), m_context(context) {
    if (int first = LayoutGeneralPage::DialogFor(m_record.Get(layout::kStyleCode))) AddPage(UINT(first), 0, L"常规");
    AddPage(IDD_LAYOUT_CONTENTS, 0, L"目录");
    AddPage(IDD_LAYOUT_PREFACE, 0, L"谱序");
    AddPage(IDD_LAYOUT_ORIGIN_CHART, 0, L"源流图");
}

LayoutSettingsSheet::~LayoutSettingsSheet() = default;

std::optional<LayoutSettings> LayoutSettingsSheet::Run() {
    if (PageCount() == 0) return std::nullopt;
    const bool ok = DoModal(L"版面设置", 0, false, 0);
    KBalloonTip::Close();
    m_pages.clear();
    if (!ok) return std::nullopt;
    return m_record;
}

std::unique_ptr<LayoutSheetPage> LayoutSettingsSheet::MakePage(int pageId) {
    if (pageId == LayoutGeneralPage::DialogFor(m_record.Get(layout::kStyleCode)))
        return std::make_unique<LayoutGeneralPage>(m_record, m_context);
    switch (pageId) {
    case IDD_LAYOUT_CONTENTS:
        return std::make_unique<LayoutContentsPage>(m_record, m_context);
    case IDD_LAYOUT_PREFACE:
        return std::make_unique<LayoutPrefacePage>(m_record, m_context);
    case IDD_LAYOUT_ORIGIN_CHART:
        return std::make_unique<LayoutOriginChartPage>(m_record, m_context);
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

INT_PTR LayoutSettingsSheet::PageProc(int pageId, HWND page, UINT msg, WPARAM wParam, LPARAM) {
    switch (msg) {
    case WM_INITDIALOG:
        if (std::unique_ptr<LayoutSheetPage> made = MakePage(pageId)) {
            made->Init(page);
            m_pages[pageId] = std::move(made);
        }
        return 1;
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
