#pragma once
// The layout-settings sheet (版面设置, command 40011): its pages edit a copy
// of the genealogy's layout record, and OK returns that copy for the frame to
// store. Cancel returns nothing; the record the caller holds is never touched.
//
// Invariants:
//  1. The sheet's only state is its copy of the record (and the pages'
//     windows): every page writes into the copy, on apply or at once.
//  2. A page that was never shown neither reads nor writes the copy.
//  3. A page left with a value it refuses stays active; OK then keeps the
//     sheet open.
#include "framework/KPropSheet.h"
#include "framework/KToolTip.h"
#include "settings/LayoutSettings.h"
#include "shell/LayoutSheetPage.h"

#include <map>
#include <memory>
#include <optional>

class LayoutListPage;

class LayoutSettingsSheet : public KPropSheet {
public:
    static constexpr int kMaxPages = 8;

    LayoutSettingsSheet(const LayoutSettings& record, const LayoutSheetContext& context);
    ~LayoutSettingsSheet() override;

    // Runs the sheet modally; the edited record on OK, nullopt on Cancel.
    std::optional<LayoutSettings> Run();

    const LayoutSettings& Record() const { return m_record; }
    // The property-list page of that dialog once it was shown, else null.
    LayoutListPage* ListPage(int pageId) const;
    // The dialog of the first page (常规) for a page style; 0 for codes no
    // style has.
    static int FirstPageFor(int styleCode);
    // The tool tips of the pages' controls.
    const KToolTip& ToolTips() const { return m_toolTips; }

private:
    void OnInitSheet() override;
    bool OnApply(int pageId, HWND page) override;
    bool OnKillActive(int pageId, HWND page) override;
    INT_PTR PageProc(int pageId, HWND page, UINT msg, WPARAM wParam, LPARAM lParam) override;
    std::unique_ptr<LayoutSheetPage> MakePage(int pageId);

    LayoutSettings m_record;
    LayoutSheetContext m_context;
    KToolTip m_toolTips;
    std::map<int, std::unique_ptr<LayoutSheetPage>> m_pages;  // by dialog id, once shown
};
