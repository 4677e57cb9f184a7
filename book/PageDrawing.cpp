// BookPainter (BookPainter.h): the drawing of the paginated book: the section
// that holds a page, the style's frame with the page's margin title, the page
// function of the section in drawing mode; the folded sheet with its two
// pages side by side; the margin titles.
//
// Only the lineage body has a page layout so far: the table of contents, the
// quick-lookup table, the lineage charts and the front matter measure to no
// pages (Pagination.cpp), so no page falls into them.
#include "book/BookPainter.h"

#include "book/BodyStyle.h"
#include "book/BookDocument.h"
#include "book/BookPaginator.h"
#include "book/detail/BookStyles.h"
#include "framework/KString.h"
#include "framework/KSystem.h"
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

bool BookPainter::DrawPage(HDC dc, int width, int height, int page, bool printing) {
    m_book.redNamesNow = m_book.redNamesOption && !printing ? 1 : 0;
    RECT area = {0, 0, width, height};
    if (m_book.foldBandWidth != 0) return DrawFoldedSheet(dc, &area, page, printing);
    return DrawBookPage(dc, &area, page, printing);
}

bool BookPainter::DrawBookPage(HDC dc, RECT* area, int page, bool) {
    const PageSection section = SectionOfPage(m_book, page);
    if (section.code != kSectionBody) return false;  // no other section has pages yet
    if (m_book.bodyPageCount <= 0) return true;
    // After a failure of the page function the book has no pages to draw.
    if (!m_style.Failure().empty()) return false;
    const std::uint8_t line = m_book.lineSpacingPercent, chars = m_book.charSpacingPercent;
    m_book.lineSpacingPercent = static_cast<std::uint8_t>(m_book.layout.Get(layout::kBodyLineSpacing));
    m_book.charSpacingPercent = static_cast<std::uint8_t>(m_book.layout.Get(layout::kBodyCharSpacing));
    KString sideTitle;
    const bool withSideTitle = WritesVertically(m_book.styleCode) && !SuStyle(m_book.styleCode);
    BookEntry* first = m_pages.FindEntryOnPage(page, withSideTitle ? &sideTitle : nullptr);
    RECT body = *area;
    m_book.BodyPageFrame(first, page, &body, dc, TraditionalTable(m_book.styleCode) ? sideTitle.GetString() : nullptr);
    m_style.LayoutBodyPage(first, dc, &body, page, nullptr);
    m_book.lineSpacingPercent = line;
    m_book.charSpacingPercent = chars;
    if (m_style.TakeFailureToShow()) {
        AppMessageBox(m_style.Failure().c_str(), MB_OK | MB_ICONWARNING);
        return false;
    }
    return true;
}

bool BookPainter::GetPageTitle(int page, KString& title, BookEntry** entry) {
    if (entry) *entry = nullptr;
    title.Empty();
    const PageSection section = SectionOfPage(m_book, page);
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
    if (m_book.bodyPageCount <= 0 || (m_book.layout.Get(layout::kEveryLineageOnOddPage) && !entry)) return true;
    BookEntry* first = m_pages.FindEntryOnPage(page);
    if (first) {
        const bool byRoot = SuStyle(m_book.styleCode) && !m_book.layout.Get(layout::kSuGenerationAtTop);
        m_book.LineageTitle(byRoot ? static_cast<int>(first->rootId) : first->lineageId, 2, title, nullptr);
    }
    if (entry) *entry = first;
    return true;
}

bool BookPainter::DrawFoldedSheet(HDC dc, RECT* area, int sheet, bool printing) {
    const int firstPage = 2 * sheet - 1, secondPage = 2 * sheet;
    KString firstTitle, secondTitle;
    BookEntry* first = nullptr;
    if (!GetPageTitle(firstPage, firstTitle, &first)) return false;
    const std::wstring even = m_book.layout.Get(layout::kEvenPageTitleText);
    if (!even.empty())
        secondTitle = even.c_str();
    else
        GetPageTitle(secondPage, secondTitle, nullptr);
    if (m_book.layout.Get(layout::kTraditionalCharacters)) {
        m_book.AssignConverted(firstTitle, KString(firstTitle).GetString());
        m_book.AssignConverted(secondTitle, KString(secondTitle).GetString());
    }
    RECT inner = *area;
    m_book.DrawSheetFrame(first, sheet, &inner, dc, firstTitle.GetString(), secondTitle.GetString());
    // The frame keeps 700 on every side; the two pages share what is left
    // beside the fold band.
    const int half = (area->right - area->left - m_book.foldBandWidth - 1400) / 2;
    const bool rightToLeft = WritesVertically(m_book.styleCode);
    RECT pageArea = inner;
    if (rightToLeft)
        pageArea.left = pageArea.right - half;
    else
        pageArea.right = pageArea.left + half;
    if (!DrawBookPage(dc, &pageArea, firstPage, printing)) return false;
    pageArea = inner;
    if (rightToLeft) {
        pageArea.right = inner.right - half - m_book.foldBandWidth;
        pageArea.left = pageArea.right - half;
    } else {
        pageArea.left = inner.left + half + m_book.foldBandWidth;
        pageArea.right = pageArea.left + half;
    }
    return DrawBookPage(dc, &pageArea, secondPage, printing);
}
