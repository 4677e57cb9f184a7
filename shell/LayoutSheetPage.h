#pragma once
// One page of the layout-settings sheet. The sheet owns the record being
// edited; a page reads it into its controls when its window is made, keeps
// the controls consistent while the user works, refuses invalid values when
// it is left and writes its controls back on OK. A page never touches the
// stored genealogy: the frame saves what the sheet returns.
#include "framework/KWin32.h"

#include <string>

class KDatabase;
class LayoutSettings;

// What the pages read besides the record.
struct LayoutSheetContext {
    KDatabase* db = nullptr;                   // the open genealogy (lists of generations, the print order)
    std::wstring personTable = L"tblShiBiao";  // the current person table
    std::wstring generationPoem;               // config.行辈
    int firstGeneration = 1;                   // the genealogy's first generation number
    bool familyTree = false;                   // the family-tree work mode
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
