#pragma once
// The fonts of a dialog page of the layout-settings sheet: each shows as its
// font text in a label, and the "更改..." link beside it opens dialog 141 on
// it; OK there writes the font into the record and the label.
#include "framework/KHyperLink.h"
#include "settings/LayoutFields.h"

#include <cstddef>
#include <memory>
#include <vector>

class LayoutSettings;

struct FontLinkRow {
    int link;
    const wchar_t* title;
    int label;
    layout::FontField font;
};

class LayoutFontLinks {
public:
    // Makes the links of the rows send the page KM_LS_FONT_LINK and shows
    // each font in its label.
    void Attach(HWND page, const FontLinkRow* rows, std::size_t count, const LayoutSettings& record);
    // The chooser of the link's font; false when the link is none of the rows.
    bool Choose(HWND page, int link, LayoutSettings& record) const;

private:
    const FontLinkRow* m_rows = nullptr;
    std::size_t m_count = 0;
    std::vector<std::unique_ptr<KHyperLink>> m_links;
};
