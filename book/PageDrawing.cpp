// The drawing of the paginated book: the section that holds a page, the
// style's frame with the page's margin title, the page function of the
// section in drawing mode; the folded sheet with its two pages side by side;
// the margin titles; the release of the page fonts.
//
// Only the lineage body has a page layout so far: the table of contents, the
// quick-lookup table, the lineage charts and the front matter measure to no
// pages (Pagination.cpp), so no page falls into them.
#include "book/BookDocument.h"
#include "book/detail/BookStyles.h"
#include "framework/KString.h"
#include "lineage/LineageTitles.h"
#include "settings/LayoutFields.h"
#include "settings/LayoutSettings.h"

using namespace book;

namespace {

// The section of the book that holds a page.
struct PageSection {
    std::int32_t code = 0;  // 0: none
    int first = 0;          // the section's first page
};

}  // namespace

static PageSection SectionOfPage(const BookDocument& doc, int page) {
    int before = 0;
    for (const std::int32_t code : doc.sectionCodes) {
        int pages = 0;
        switch (code) {
        case kSectionContents:
            pages = doc.tocPageCount;
            break;
        case kSectionQuickIndex:
            pages = doc.quickIndexPageCount;
            break;
        case kSectionBody:
            pages = doc.bodyPageCount;
            break;
        default:
            pages = 0;  // a catalogue: its group has no pages yet
            break;
        }
        if (page > before && page <= before + pages) return {code, before + 1};
        before += pages;
    }
    return {};
}

bool BookDocument::DrawPage(HDC dc, int width, int height, int page, bool printing) {
    redNamesNow = redNamesOption && !printing ? 1 : 0;
    RECT area = {0, 0, width, height};
    if (foldBandWidth != 0) return DrawFoldedSheet(dc, &area, page, printing);
    return DrawBookPage(dc, &area, page, printing);
}

bool BookDocument::DrawBookPage(HDC dc, RECT* area, int page, bool) {
    const PageSection section = SectionOfPage(*this, page);
    if (section.code != kSectionBody) return false;  // no other section has pages yet
    if (bodyPageCount <= 0) return true;
    const std::uint8_t line = lineSpacingPercent, chars = charSpacingPercent;
    lineSpacingPercent = static_cast<std::uint8_t>(layout.Get(layout::kBodyLineSpacing));
    charSpacingPercent = static_cast<std::uint8_t>(layout.Get(layout::kBodyCharSpacing));
    KString sideTitle;
    const bool withSideTitle = WritesVertically(styleCode) && !SuStyle(styleCode);
    BookEntry* first = FindEntryOnPage(page, withSideTitle ? &sideTitle : nullptr);
    RECT body = *area;
    BodyPageFrame(first, page, &body, dc, TraditionalTable(styleCode) ? sideTitle.GetString() : nullptr);
    LayoutBodyPage(first, dc, &body, page, nullptr);
    lineSpacingPercent = line;
    charSpacingPercent = chars;
    return true;
}

bool BookDocument::GetPageTitle(int page, KString& title, BookEntry** entry) {
    if (entry) *entry = nullptr;
    title.Empty();
    const PageSection section = SectionOfPage(*this, page);
    switch (section.code) {
    case kSectionContents:
        title = L"目录";
        return true;
    case kSectionQuickIndex:
        title = L"速查表";
        return true;
    case kSectionBody:
        break;
    default:
        return false;
    }
    if (bodyPageCount <= 0 || (layout.Get(layout::kEveryLineageOnOddPage) && !entry)) return true;
    BookEntry* first = FindEntryOnPage(page);
    if (first) {
        const bool byRoot = SuStyle(styleCode) && !layout.Get(layout::kSuGenerationAtTop);
        LineageTitle(byRoot ? static_cast<int>(first->rootId) : first->lineageId, 2, title, nullptr);
    }
    if (entry) *entry = first;
    return true;
}

bool BookDocument::DrawFoldedSheet(HDC dc, RECT* area, int sheet, bool printing) {
    const int firstPage = 2 * sheet - 1, secondPage = 2 * sheet;
    KString firstTitle, secondTitle;
    BookEntry* first = nullptr;
    if (!GetPageTitle(firstPage, firstTitle, &first)) return false;
    const std::wstring even = layout.Get(layout::kEvenPageTitleText);
    if (!even.empty())
        secondTitle = even.c_str();
    else
        GetPageTitle(secondPage, secondTitle, nullptr);
    if (layout.Get(layout::kTraditionalCharacters)) {
        AssignConverted(firstTitle, KString(firstTitle).GetString());
        AssignConverted(secondTitle, KString(secondTitle).GetString());
    }
    RECT inner = *area;
    DrawSheetFrame(first, sheet, &inner, dc, firstTitle.GetString(), secondTitle.GetString());
    // The frame keeps 700 on every side; the two pages share what is left
    // beside the fold band.
    const int half = (area->right - area->left - foldBandWidth - 1400) / 2;
    const bool rightToLeft = WritesVertically(styleCode);
    RECT pageArea = inner;
    if (rightToLeft)
        pageArea.left = pageArea.right - half;
    else
        pageArea.right = pageArea.left + half;
    if (!DrawBookPage(dc, &pageArea, firstPage, printing)) return false;
    pageArea = inner;
    if (rightToLeft) {
        pageArea.right = inner.right - half - foldBandWidth;
        pageArea.left = pageArea.right - half;
    } else {
        pageArea.left = inner.left + half + foldBandWidth;
        pageArea.right = pageArea.left + half;
    }
    return DrawBookPage(dc, &pageArea, secondPage, printing);
}

void BookDocument::ReleasePageFonts() {
    doublePageRanges.clear();
    KFont** fonts[] = {
        &pageNumberFont,  &upperTitleFont,       &upperSubtitleFont,
        &volumeTitleFont, &middleTitleFont,      &lowerTitleFont,
        &lineageNameFont, &marginTitleFont,      &headFootTitleFont,
        &sideTitleFont,   &tocTitleFont,         &tocTextFont,
        &tocNumberFont,   &quickTitleFont,       &quickTextFont,
        &prefaceTextFont, &prefaceTitleFont,     &prefaceSubtitleFont,
        &captionFont,     &itemTitleFont,        &itemSubtitleFont,
        &originTitleFont, &originGenerationFont, &originNameFont,
        &originTextFont,  &originMarkFont,       &bodyFont,
        &nameFont,        &lineageNoteFont,      &generationFont,
        &smallBodyFont,   &topBandFont,          &fatherLineFont,
        &emphasisFont,    &smallNumberFont,
    };
    for (KFont** f : fonts) {
        if (*f) DeleteFont(*f);
        *f = nullptr;
    }
    ReleaseFrameFonts();
    // The contents entries are freed here once the table of contents exists.
}
