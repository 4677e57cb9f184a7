#pragma once
// One page of the layout-settings sheet. The sheet owns the record being
// edited; a page reads it into its controls when its window is made, keeps
// the controls consistent while the user works, refuses invalid values when
// it is left and writes its controls back on OK. The frame saves the record
// the sheet returns; only the print order (on OK) and the reset of the
// persons' own line spacings (at once) write to the genealogy themselves.
#include "framework/KWin32.h"

#include <functional>
#include <string>

class KDatabase;
class KToolTip;
class LayoutSettings;

// What the pages read besides the record.
struct LayoutSheetContext {
    KDatabase* db = nullptr;                   // the open genealogy (lists of generations, the print order)
    std::wstring personTable = L"tblShiBiao";  // the current person table
    std::wstring generationPoem;               // config.行辈
    int firstGeneration = 1;                   // the genealogy's first generation number
    bool familyTree = false;                   // the family-tree work mode
    // Set by the sheet: tells the pages that follow the border style that the
    // first page changed it.
    std::function<void()> borderStyleChanged;
    // Set by the sheet: tells the 世表 list that the book page changed what
    // it offers.
    std::function<void()> entryOptionsChanged;
    // Set by the sheet: the tool tips of the pages' controls (the window
    // lives while the sheet is shown).
    KToolTip* toolTips = nullptr;
};

class LayoutSheetPage {
public:
    LayoutSheetPage(LayoutSettings& record, const LayoutSheetContext& context) : m_record(record), m_context(context) {}
    virtual ~LayoutSheetPage() = default;
    LayoutSheetPage(const LayoutSheetPage&) = delete;
    LayoutSheetPage& operator=(const LayoutSheetPage&) = delete;

    virtual void Init(HWND page) = 0;
    virtual void Command(HWND /*page*/, int /*id*/, int /*code*/) {}
    // False after showing why at the offending control; the page stays.
    virtual bool Validate(HWND /*page*/) { return true; }
    // False keeps the sheet open (after telling the user why).
    virtual bool Apply(HWND page) = 0;
    // A "更改..." link of the page was clicked.
    virtual void FontLink(HWND /*page*/, int /*link*/) {}

protected:
    LayoutSettings& m_record;
    const LayoutSheetContext& m_context;
};
