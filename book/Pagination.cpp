// BookPaginator (BookPaginator.h): the page fonts and measured sizes, the
// page area of the sections, the lineage body laid out page by page through
// the style's page function, the numbering of every page across the sections
// in print order, and the searches over the paginated book (the entry with
// which a page begins, the page of a name). The page references filled while
// the body is laid out are in PageReferences.cpp.
//
// Sections whose layouts are not built yet give no pages here: the table of
// contents, the quick-lookup table, prefaces, photos, grave maps, origin
// charts and lineage charts keep a page count of 0 and their catalogue codes
// are skipped by the numbering.
#include "book/BookPaginator.h"

#include "book/BodyStyle.h"
#include "book/BookDocument.h"
#include "book/BookResources.h"
#include "book/detail/BookStyles.h"
#include "book/detail/RestartGuard.h"
#include "framework/KBusyWnd.h"
#include "framework/KString.h"
#include "framework/KSystem.h"
#include "printing/KPrintDocument.h"
#include "settings/LayoutFields.h"
#include "settings/LayoutSettings.h"
#include "shell/data/PageLinks.h"

#include <algorithm>
#include <climits>
#include <cwchar>

using namespace book;

namespace {

bool HasSeparator(const std::wstring& text) { return text.find_first_of(L";；") != std::wstring::npos; }

// More than a single blank.
bool MoreThanABlank(const std::wstring& text) {
    return !text.empty() && !(text.size() == 1 && (text[0] == L' ' || text[0] == L'\u3000'));
}

int CellWidth(const KFont* font) { return font ? font->cellWidth : 0; }
int CellHeight(const KFont* font) { return font ? font->cellHeight : 0; }

}  // namespace

// ---- page fonts -------------------------------------------------------------------------------

void BookPaginator::MakePageFonts() {
    const LayoutSettings& s = m_book.layout;
    const PageStyle style = m_book.styleCode;
    const bool vertical = WritesVertically(style);
    const bool framed = Framed(style);
    const bool book = BookStyle(style);
    const bool headStyle1 = s.Get(layout::kHorizontalHeadStyle) == 1;
    auto make = [this](layout::FontField field, bool vert) {
        return m_book.CreateFontFromSpec(m_book.layout.Get(field), vert);
    };

    m_book.pageNumberFont = make(layout::kPageNumberFont, false);
    if (framed) {
        m_book.upperTitleFont = make(layout::kFoldUpperMainTitleFont, true);
        m_book.upperSubtitleFont = make(layout::kFoldUpperSubtitleFont, true);
        m_book.volumeTitleFont = make(layout::kVolumeNumberFont, true);
        m_book.middleTitleFont = make(layout::kFoldMiddleLowerTitleFont, true);
        m_book.lowerTitleFont = make(layout::kFoldLowerMainTitleFont, true);
        m_book.lineageNameFont = make(layout::kLineageNameFont, true);
        m_book.marginTitleFont = make(layout::kSecondMarginTitleFont, true);
    }
    if (s.Get(layout::kBorderStyle) == 8 || book)
        m_book.headFootTitleFont = make(layout::kHorizontalHeadFont, headStyle1);
    m_book.sideTitleFont = make(layout::kMarginTitleFont, framed ? true : headStyle1);
    if (m_book.tocEnabled) {
        const bool horizontal = s.Get(layout::kHorizontalContents);
        m_book.tocTitleFont = make(layout::kContentsTitleFont, false);
        m_book.tocTextFont = make(layout::kContentsTextFont, vertical && !horizontal);
        if (!vertical || horizontal) {
            const std::uint32_t word = s.Get(layout::kContentsTextFont).word;
            m_book.tocNumberFont =
                m_book.CreateFont(120, L"Arial", false, (word & fontword::kBold) != 0, false, false, false, 100);
        }
    }
    // The quick-lookup, front-matter and origin-chart fonts belong to
    // sections the model does not fill yet (no quick-lookup entries, no
    // loaded groups): they stay null.
    m_book.bodyFont = make(layout::kBodyFont, vertical);
    m_book.nameFont = make(layout::kPersonNameFont, vertical);
    m_book.lineageNoteFont = make(layout::kLineageNoteFont, vertical);
    m_book.generationFont = make(layout::kGenerationBoxFont, framed);
    const bool traditional = TraditionalTable(style);
    const FontSpec body = s.Get(layout::kBodyFont);
    if (traditional) m_book.smallBodyFont = m_book.CreateScaledFont(body, 5, 6, false, true);
    const bool bookTable = style == PageStyle::kBook && s.Get(layout::kNameLayout) == 3;
    if ((framed && !SuStyle(style)) || (SuStyle(style) && s.Get(layout::kSuLineageTopBarTitle)) || bookTable)
        m_book.topBandFont = make(layout::kTopBarTitleFont, false);
    const int fatherPlace = s.Get(layout::kFatherRelationPlace);
    if ((traditional && fatherPlace != 0 && !s.Get(layout::kNoFatherRelation)) ||
        (SuStyle(style) && fatherPlace != 0) || bookTable ||
        (book && s.Get(layout::kNameLayout) == 2 && s.Get(layout::kBookFatherBeforeName)))
        m_book.fatherLineFont = make(layout::kFatherRelationFont, vertical);
    // The two-row notes of the fixed columns of one line are set in it too.
    if (SuStyle(style) && (s.Get(layout::kSuColumnLayout) == 1 || s.Get(layout::kSuColumnLayout) == 3))
        m_book.emphasisFont = make(layout::kSideBySideDatesFont, true);
    if (SuStyle(style) && fatherPlace != 0 && s.Get(layout::kFatherChildPageNumbers))
        m_book.smallNumberFont = m_book.CreateScaledFont(body, 2, 3, true, false);
    // The chart fonts come with the lineage-chart pages.

    int cell[2] = {0, 0};
    if (m_book.generationFont) {
        m_book.GetCellSize(m_book.generationFont, cell);
        m_book.generationLabelWidth = cell[0];
        m_book.generationCellHeight = cell[1];
    }
    if (m_book.nameFont) {
        m_book.GetCellSize(m_book.nameFont, cell);
        m_book.nameCellWidth = cell[0];
        m_book.nameCellHeight = cell[1];
    }
    if (m_book.bodyFont) {
        m_book.GetCellSize(m_book.bodyFont, cell);
        m_book.bodyCellWidth = cell[0];
        m_book.bodyCellHeight = cell[1];
    }
    if (m_book.lineageNameFont) {
        int size[2] = {0, 0};
        m_book.MeasureText(m_book.lineageNameFont, L"滋", 1, size);
        m_book.lineageNameCellWidth = size[0];
        m_book.lineageNameCellHeight = size[1];
    }
}

// ---- the page area ------------------------------------------------------------------------------

void BookPaginator::MeasurePageArea(RECT* area) {
    const LayoutSettings& s = m_book.layout;
    const int perMm = m_book.UnitsPerInch;
    const bool autoWidth = !s.Get(layout::kNoAutoMarginWidth);
    if (Framed(m_book.styleCode) && s.Get(layout::kBorderStyle) == 6) {
        const int fixed = s.Get(layout::kFoldMarginWidth);
        if (fixed != 0) {
            m_book.foldBandWidth = fixed * perMm / 254;
        } else {
            int widest = 0;
            struct Title {
                layout::TextField text;
                KFont* font;
                layout::FlagField inverse;
            };
            const Title titles[] = {
                {layout::kFoldUpperMainTitleText, m_book.upperTitleFont, layout::kUpperMainTitleInverse},
                {layout::kFoldUpperSubtitleText, m_book.upperSubtitleFont, layout::kUpperSubtitleInverse},
                {layout::kFoldLowerMainTitleText, m_book.lowerTitleFont, layout::kLowerMainTitleInverse},
                {layout::kFoldMiddleLowerTitleText, m_book.middleTitleFont, layout::kFoldPageNumberInverse}};
            for (const Title& t : titles) {
                const std::wstring text = s.Get(t.text);
                const bool middle = &t == &titles[3];
                if (middle ? !MoreThanABlank(text) : text.empty()) continue;
                int w = CellWidth(t.font);
                if (s.Get(t.inverse) && t.font) {
                    RECT box = {0, 0, 0, 0};
                    m_book.GetLabelBox(t.font, 0, 0, L"国", 1, false, false, &box, false);
                    w = box.right - box.left;
                }
                widest = std::max(widest, HasSeparator(text) ? 2 * w + 500 : w);
            }
            widest = std::max(widest, 2 * CellWidth(m_book.pageNumberFont) + 500);
            widest = std::max(widest, 2 * CellWidth(m_book.marginTitleFont) + 500);
            if (s.Get(layout::kFoldMiddleLowerTitleText).empty() && s.Get(layout::kFoldResidence))
                widest = std::max(widest, 2 * CellWidth(m_book.middleTitleFont) + 500);
            if (m_book.volumeId != -1 && !m_book.volumeLabelSuppressed)
                widest = std::max(widest, CellWidth(m_book.volumeTitleFont));
            m_book.foldBandWidth = widest + (autoWidth ? 1000 : 0);
        }
        m_book.DrawSheetFrame(nullptr, 1, area, nullptr, nullptr, nullptr);
        area->right = (area->right + area->left - m_book.foldBandWidth) / 2;
    } else if (Framed(m_book.styleCode)) {
        m_book.DrawPageFrame(nullptr, 1, area, nullptr, nullptr, true, true);
    }
    if (SuStyle(m_book.styleCode)) {
        if (const int fixedName = s.Get(layout::kSuFixedNameHeight))
            m_book.longestNameLength = static_cast<std::uint8_t>(fixedName);
        if (s.Get(layout::kSuLineageTopBarTitle))
            m_book.topBandHeight = CellHeight(m_book.topBandFont) * 150 / 100 + 800;
        // The column pitch of "固定列宽" belongs to the Su layout, which is not
        // built yet.
    } else if (Framed(m_book.styleCode)) {
        const int h = CellHeight(m_book.topBandFont);
        switch (s.Get(layout::kTopBarText)) {
        case 1:
        case 4:
            m_book.topBandHeight = 2 * h + 800;
            break;
        case 2:
        case 8:
            m_book.topBandHeight = 5 * h + 800;
            break;
        case 5:
        case 7:
            m_book.topBandHeight = 3 * h + 800;
            break;
        default:
            m_book.topBandHeight = h * 150 / 100 + 800;
            break;
        }
    }
    if (Framed(m_book.styleCode)) {
        area->left += 2000;
        area->top += 2000;
        area->right -= 2000;
        area->bottom -= 2000;
    } else if (BookStyle(m_book.styleCode)) {
        if (s.Get(layout::kHorizontalHeadStyle) == 1 || s.Get(layout::kForceHeadsInPrefaceAndCharts))
            m_book.DrawBookStyleFrame(nullptr, nullptr, area, 1, nullptr, false);
        m_book.topBandHeight = 0;
    }
}

// ---- Paginate -------------------------------------------------------------------------------------

bool BookPaginator::Paginate(HDC dc, int width, int height, int* pageCount) {
    const LayoutSettings& s = m_book.layout;
    *pageCount = 0;
    // Fonts of an earlier pagination are deleted, so that every member not
    // made below stays null.
    m_book.ReleasePageFonts();
    m_book.pageOffset = m_book.ReadPageOffset();
    m_book.tocPageCount = m_book.quickIndexPageCount = m_book.chartPageCount = m_book.bodyPageCount = 0;
    m_book.foldBandWidth = 0;
    m_book.topBandHeight = 0;

    MakePageFonts();
    const int perMm = m_book.UnitsPerInch;
    if (Framed(m_book.styleCode)) {
        const int fixed = s.Get(layout::kFoldMarginWidth);
        if (fixed != 0) {
            m_book.marginBandWidth = fixed * perMm / 254;
        } else {
            int w = CellWidth(m_book.upperTitleFont);
            const FontSpec upper = s.Get(layout::kFoldUpperMainTitleFont);
            const unsigned percent = fontword::WidthPercent(upper.word);
            if (s.Get(layout::kStandardWidthForMargin) && percent != 0 && percent != 100) {
                KFont* standard = m_book.CreateFontFromWord(
                    upper.face.c_str(),
                    fontword::WithExplicitSize(fontword::Make(0, 100), fontword::SizeInTenths(upper.word)), true);
                w = CellWidth(standard);
                if (standard) m_book.DeleteFont(standard);
            }
            m_book.marginBandWidth = std::max(w, 2 * CellWidth(m_book.marginTitleFont) + 300);
        }
        m_book.trimExtension = s.Get(layout::kTrimMarkExtension) * perMm / 254;
        m_book.marginBandWidth += m_book.trimExtension;
        if (!s.Get(layout::kNoAutoMarginWidth))
            m_book.marginBandWidth += 2000;
        else if (s.Get(layout::kUpperMainTitleInverse) || s.Get(layout::kUpperSubtitleInverse) ||
                 s.Get(layout::kFoldPageNumberInverse) || s.Get(layout::kLowerMainTitleInverse))
            m_book.marginBandWidth += 1000;
        // The frame fonts; they also measure the two parts of the upper title.
        m_book.CreateFrameFonts();
    } else {
        m_book.marginBandWidth = m_book.trimExtension = 0;
    }

    m_book.doublePageRanges.clear();
    if (WritesVertically(m_book.styleCode) && s.Get(layout::kFoldDoublePageNumber)) m_book.ReadDoublePageRanges();

    if (BookStyle(m_book.styleCode)) {
        auto mm = [&](layout::ByteField f) { return s.Get(f) * perMm / 254; };
        m_book.generationBoxMarginTop = mm(layout::kBookBoxTopMargin);
        m_book.generationBoxMarginBottom = mm(layout::kBookBoxBottomMargin);
        m_book.nameMarginTop = mm(layout::kBookNameTopMargin);
        m_book.nameMarginBottom = mm(layout::kBookNameBottomMargin);
        m_book.topMarginWithBox = mm(layout::kBookInnerTopMarginBox);
        m_book.topMarginWithoutBox = mm(layout::kBookInnerTopMarginOther);
        m_book.headingColumnWidth = 0;
        switch (s.Get(layout::kNameLayout)) {
        case 0:
            m_book.nameColumnWidth = m_book.nameCellWidth;
            break;
        case 2: {
            const int photoWidth = static_cast<int>(static_cast<std::uint32_t>(s.Get(layout::kPhotoSize)) & 0xFFFF);
            m_book.nameColumnWidth = std::max(photoWidth, m_book.longestNameLength * m_book.nameCellWidth) + 500;
            if (s.Get(layout::kBookFatherBeforeName))
                m_book.headingColumnWidth = CellWidth(m_book.fatherLineFont) * (m_book.longestHeadingLength + 3) / 2;
            break;
        }
        default:
            m_book.nameColumnWidth = 0;
            break;
        }
    }
    if (BookStyle(m_book.styleCode) || s.Get(layout::kBorderStyle) == 8) {
        m_book.runningHeadHeight = m_book.DrawRunningHeads(true, nullptr, nullptr, 0, nullptr, false, nullptr);
        m_book.runningFootHeight = m_book.DrawRunningHeads(false, nullptr, nullptr, 0, nullptr, false, nullptr);
    }

    RECT area = {0, 0, width, height};
    MeasurePageArea(&area);

    // Prefaces, photos, grave maps, lineage charts, origin charts, the table
    // of contents and the quick-lookup table have no page layouts yet: they
    // measure to no pages.
    m_book.quickIndexFirstPage = -1;
    if (!NumberAll(dc, width, height, pageCount, L"正在生成页码...")) {
        m_book.ReleasePageFonts();
        return false;
    }
    return true;
}

bool BookPaginator::NumberAll(HDC dc, int width, int height, int* pageCount, const wchar_t* progressText) {
    const LayoutSettings& s = m_book.layout;
    m_book.lineSpacingPercent = static_cast<std::uint8_t>(s.Get(layout::kBodyLineSpacing));
    m_book.charSpacingPercent = static_cast<std::uint8_t>(s.Get(layout::kBodyCharSpacing));
    m_book.lastLineageId = -1;
    m_book.lineagePageState = -1;
    m_book.Progress(progressText);
    int w = width, h = height;
    if (m_book.foldBandWidth != 0) {
        h = height - 1400;
        w = (width - m_book.foldBandWidth - 1400) / 2;
    }
    const int total = m_book.Cancelled() ? -1 : NumberPages(dc, w, h);
    if (total < 0 || m_book.Cancelled()) return false;
    *pageCount = m_book.foldBandWidth != 0 ? (total + 1) / 2 : total;
    m_book.lastLineageId = -1;
    m_book.lineagePageState = -1;
    m_book.pageCount = *pageCount;
    return true;
}

// ---- Repaginate -------------------------------------------------------------------------------------

bool BookPaginator::Repaginate(HDC dc, int width, int height, int* pageCount) {
    const LayoutSettings& s = m_book.layout;
    *pageCount = 0;
    if (IsTurnBackStyle(s.Get(layout::kStyleCode)) || s.Get(layout::kChartKind) == 3) {
        // The stored 上接/后转 pages were those of the old page size.
        if (m_book.source.db) (void)MarkPageLinksStale(*m_book.source.db, m_book.source.linking.table.GetString());
        AppMessageBoxId(IDS_BOOK_PAGE_SIZE_CHANGED, MB_OK | MB_ICONWARNING);
    }
    KBusyWnd busy;
    busy.Show(false, L"页面大小发生改变，正在重新计算页面...");
    KBusyWnd* const outer = m_book.progress;
    m_book.progress = &busy;
    struct Restore {
        BookDocument& book;
        KBusyWnd* outer;
        ~Restore() { book.progress = outer; }
    } restore{m_book, outer};
    // The fonts, the model and the band widths of the pagination stay; the
    // area is measured again for the new size and every section counted anew.
    m_book.foldBandWidth = 0;
    m_book.topBandHeight = 0;
    RECT area = {0, 0, width, height};
    MeasurePageArea(&area);
    m_book.tocPageCount = m_book.quickIndexPageCount = m_book.chartPageCount = m_book.bodyPageCount = 0;
    m_book.quickIndexFirstPage = -1;
    const bool numbered = NumberAll(dc, width, height, pageCount, L"正在重新生成页码...");
    busy.Close();
    return numbered;
}

// ---- numbering ------------------------------------------------------------------------------------

int BookPaginator::NumberPages(HDC dc, int width, int height) {
    const LayoutSettings& s = m_book.layout;
    int c = 0;
    std::int32_t* previous = nullptr;  // the page count of the section numbered last
    // A section of its own page count, with a blank page when it must end on
    // an even page and does not.
    auto counted = [&](std::int32_t& pages, layout::FlagField endOnEvenPage) {
        c += pages;
        if (s.Get(endOnEvenPage) && c % 2 == 1) {
            ++pages;
            ++c;
        }
        previous = &pages;
    };
    for (const std::int32_t code : m_book.sectionCodes) {
        switch (code) {
        case kSectionContents:
            // The contents entries' start pages move by c once the contents exist.
            if (m_book.tocPageCount > 0) counted(m_book.tocPageCount, layout::kContentsEndOnEvenPage);
            break;
        case kSectionQuickIndex:
            if (m_book.quickIndexPageCount > 0) {
                m_book.quickIndexFirstPage = c + 1;
                counted(m_book.quickIndexPageCount, layout::kQuickIndexEndOnEvenPage);
            }
            break;
        case kSectionBody: {
            if (!m_book.firstEntry) break;
            int j = c;
            const bool chartsBefore = m_book.chartPageCount > 0 && s.Get(layout::kChartsTogether) == 1;
            if (chartsBefore) {
                for (BookEntry* e = m_book.firstEntry; e; e = e->Next())
                    if (e->chartPage != -1) e->chartPage += c;
                j = c + m_book.chartPageCount;
            }
            if (s.Get(layout::kEveryLineageOnOddPage) && j % 2 == 1) {
                // One blank page, in the charts or at the end of the section before.
                if (chartsBefore) {
                    ++m_book.chartPageCount;
                } else if (previous) {
                    ++*previous;
                    ++c;
                }
                ++j;
            }
            const int e = PaginateBody(dc, width, height, j);
            if (e < 0) return -1;
            m_book.bodyPageCount = e - c;
            c = e;
            break;
        }
        default:
            // A catalogue of prefaces, photos, grave maps or origin charts: its
            // group is not loaded yet, so the code is skipped.
            break;
        }
    }
    return c;
}

// ---- the lineage body ----------------------------------------------------------------------------

void BookPaginator::ClearPlacement(BookEntry* e) {
    e->page = -1;
    e->partCount = 0;
    std::fill(e->positions.begin(), e->positions.end(), 0);
    std::fill(e->partStarts.begin(), e->partStarts.end(), 0);
    e->lineSpacing = e->defaultLineSpacing;
    e->measuredExtent = 0;
    e->columnPosition = -1;
}

void BookPaginator::ClearPlacementsFrom(int page) {
    for (BookEntry* e = m_book.firstEntry; e; e = e->Next())
        if (e->page != -1 && e->page >= page) ClearPlacement(e);
    ++m_placementEpoch;
}

int BookPaginator::PaginateBody(HDC dc, int width, int height, int pagesBefore) {
    if (!m_book.firstEntry) return pagesBefore;
    // One walk over the entries clears their placements and wait lists (a
    // walk of the whole chain costs a cache miss an entry); the references
    // do not depend on the placements.
    for (BookEntry* e = m_book.firstEntry; e; e = e->Next()) {
        ClearPlacement(e);
        e->waitList.clear();
    }
    ++m_placementEpoch;
    PreparePageReferences(true);

    const bool pageNumbers = m_book.layout.Get(layout::kFatherChildPageNumbers);
    const bool oddStarts = m_book.layout.Get(layout::kEveryLineageOnOddPage);
    const bool mergeDetails = BookStyle(m_book.styleCode) && m_book.layout.Get(layout::kBookMergeSummaryText);
    int page = pagesBefore + 1;
    int shown = -1;
    // A page whose layout placed nothing gets its first entry forced onto it
    // (the page function would refuse that entry on every page). When the
    // layout places nothing again before it placed anything itself, it
    // cannot place text at this page size at all: the pagination stops with
    // a message instead of looping or forcing every entry onto a page.
    bool forcedSincePlacement = false;
    // A restart that comes round again with the same placements and texts
    // would repeat for ever.
    RestartGuard restarts;
    m_style.BeginRun();
    m_walkFromHint = true;
    m_book.KeepLineageTitles(true);
    struct HintOff {
        BookPaginator& pages;
        ~HintOff() {
            pages.m_walkFromHint = false;
            pages.m_book.KeepLineageTitles(false);
        }
    } hintOff{*this};
    for (;;) {
        if (m_book.Cancelled()) return -1;
        BookEntry* first = FindEntryOnPage(page);
        if (!first) {
            --page;
            break;
        }
        if (page != shown) {
            m_book.Progress(Printf(L"正在生成页码(第 %u 页)...", page).c_str());
            shown = page;
        }
        // Charts before each lineage come with the lineage-chart pages.
        RECT area = {0, 0, width, height};
        m_book.BodyPageFrame(first, page, &area, nullptr, nullptr);
        BookEntry* placed = nullptr;
        BookEntry* next = m_style.LayoutBodyPage(first, dc, &area, page, &placed);
        if (m_style.TakeFailureToShow()) {
            AppMessageBox(m_style.Failure().c_str(), MB_OK | MB_ICONWARNING);
            return -1;
        }
        if (!next && !placed && first->page == -1) {
            // The layout says the body is complete and this page stays empty.
            --page;
            break;
        }
        if (placed || first->page != -1) {
            forcedSincePlacement = false;
        } else if (!(oddStarts && page % 2 == 0 && first->lineageStart)) {
            // (An even page that the odd-page rule keeps blank holds nothing by design.)
            if (forcedSincePlacement) {
                AppMessageBox(
                    Printf(L"第 %u 页无法排入任何谱文，请检查页面大小、页边距和字体设置。分页已停止。", page).c_str(),
                    MB_OK | MB_ICONWARNING);
                return -1;
            }
            ClearPlacement(first);
            first->page = page;
            placed = first;
            next = first->Next();
            forcedSincePlacement = true;
        }
        if (placed && pageNumbers) {
            const int restart = FillPlacedPageNumbers(placed, next, dc, width, height);
            if (restart != -1) {
                if (restarts.Repeats(restart, m_book.firstEntry)) {
                    AppMessageBox(
                        Printf(L"父子页码无法稳定：分页第二次以同样的排版从第 %u 页重新开始。分页已停止。", restart)
                            .c_str(),
                        MB_OK | MB_ICONWARNING);
                    return -1;
                }
                page = restart;
                continue;
            }
        }
        if (placed && mergeDetails)
            for (BookEntry* e = placed; e && e != next; e = e->Next())
                for (BookEntry* m : e->mergedEntries) {
                    m->page = e->page;
                    m->partCount = e->partCount;
                    m->chartPage = e->chartPage;
                }
        if (!next) break;  // the body is complete
        ++page;
    }
    if (TurnBackNotesWanted()) FillTurnBackNotes();
    return page + m_book.layout.Get(layout::kBlankPagesPerVolume);
}

// ---- searches --------------------------------------------------------------------------------------

// The walk that answers FindEntryOnPage: from start (an entry every entry
// before which lies on a page before page) to the first entry that is not
// placed, lies on page or later, or runs onto page.
static const BookEntry* WalkToPage(const BookEntry* start, int page) {
    const BookEntry* previous = nullptr;
    for (const BookEntry* e = start; e; previous = e, e = e->Next()) {
        if (e->page == -1 || e->page >= page) return e->page > page && previous ? previous : e;
        if (e->partCount > 0 && e->page + e->partCount >= page) return e;
    }
    return nullptr;
}

// The side-title state after the level-0 entries placed up to a page: a
// new lineage empties it, an entry with a side title sets it.
struct SideTitleWalk {
    bool any = false;
    std::int32_t lineage = 0;
    const BookEntry* title = nullptr;
    void Take(const BookEntry* e) {
        if (e->level != 0) return;
        if (!any || e->lineageId != lineage) title = nullptr;
        any = true;
        lineage = e->lineageId;
        if (!e->sideTitle.IsEmpty()) title = e;
    }
};

void BookPaginator::PlacementsChanged() { ++m_placementEpoch; }

bool BookPaginator::MakePageIndex() const {
    if (m_pageIndexMade && m_pageIndexEpoch == m_placementEpoch) return !m_pageStarts.empty();
    m_pageStarts.clear();
    m_pageSideTitles.clear();
    m_pageIndexMade = true;
    m_pageIndexEpoch = m_placementEpoch;
    // Pages 1 to last + 1: from last + 1 on no entry lies on or runs onto a page.
    std::int64_t last = 0;
    std::size_t entries = 0;
    for (const BookEntry* e = m_book.firstEntry; e; e = e->Next(), ++entries)
        if (e->page != -1) last = std::max<std::int64_t>(last, std::int64_t{e->page} + std::max<int>(e->partCount, 0));
    // A page number far beyond the entries (a stored field gone wrong) keeps
    // the plain walk rather than an index of that size.
    if (last + 1 > static_cast<std::int64_t>(entries) * 64 + 65536) return false;
    const int pages = static_cast<int>(last) + 1;
    m_pageStarts.resize(static_cast<std::size_t>(pages));
    m_pageSideTitles.resize(static_cast<std::size_t>(pages));
    const BookEntry* answer = m_book.firstEntry;
    const BookEntry* titleCursor = m_book.firstEntry;
    SideTitleWalk side;
    for (int page = 1; page <= pages; ++page) {
        answer = WalkToPage(answer ? answer : m_book.firstEntry, page);
        m_pageStarts[static_cast<std::size_t>(page - 1)] = answer;
        for (; titleCursor && (titleCursor->page == -1 || titleCursor->page <= page); titleCursor = titleCursor->Next())
            if (titleCursor->page != -1) side.Take(titleCursor);
        m_pageSideTitles[static_cast<std::size_t>(page - 1)] = side.title;
        if (!answer) {
            // Every later page has no entry either; the side title stays.
            std::fill(m_pageStarts.begin() + page, m_pageStarts.end(), nullptr);
            std::fill(m_pageSideTitles.begin() + page, m_pageSideTitles.end(), side.title);
            break;
        }
    }
    return true;
}

BookEntry* BookPaginator::FindEntryOnPage(int page, KString* sideTitle) const {
    // Outside the body's pagination the placements stand still: every page
    // is answered from an index made once, so that drawing or printing every
    // page does not walk the chain from the first entry each time.
    if (!m_walkFromHint && page >= 1 && MakePageIndex()) {
        const std::size_t at = std::min(static_cast<std::size_t>(page), m_pageStarts.size()) - 1;
        if (sideTitle) {
            const BookEntry* title = m_pageSideTitles[at];
            if (title)
                *sideTitle = title->sideTitle;
            else
                sideTitle->Empty();
        }
        return const_cast<BookEntry*>(m_pageStarts[at]);
    }
    if (sideTitle) {
        SideTitleWalk side;
        for (const BookEntry* e = m_book.firstEntry; e; e = e->Next()) {
            if (e->page == -1) continue;
            if (e->page > page) break;
            side.Take(e);
        }
        if (side.title)
            *sideTitle = side.title->sideTitle;
        else
            sideTitle->Empty();
    }
    // Walk on from the last answer when it was for this page or an earlier
    // one and no placement was cleared since: every entry before it lies on
    // an earlier page.
    const BookEntry* start = m_book.firstEntry;
    if (m_walkFromHint && m_findHint && m_findHintEpoch == m_placementEpoch && m_findHintPage <= page)
        start = m_findHint;
    const BookEntry* answer = WalkToPage(start, page);
    m_findHint = answer;
    m_findHintPage = page;
    m_findHintEpoch = m_placementEpoch;
    return const_cast<BookEntry*>(answer);
}

int BookPaginator::FindNamePage(const wchar_t* text, int afterPage, const KPrintDocument* sheets) {
    if (!text || !m_book.firstEntry) return -1;
    KString name(text, static_cast<int>(std::wcslen(text)));
    if (m_book.layout.Get(layout::kNameAutoSpace)) SpaceTwoCharacterName(name);
    auto matches = [&](const BookEntry* e) { return !e->nameOnly && !e->continuation && e->displayName == name; };
    // Origin-chart nodes are searched after the body once those charts are paginated.
    if (sheets && (sheets->impositionMode == kImposeBooklet || sheets->impositionMode == kImposeBookletReversed)) {
        // The answer is the pair of pages of the page map that shows the name.
        const std::vector<PagedEntry>& index = FindablePages();
        auto firstOn = [&](int page) -> const PagedEntry* {
            auto at = std::lower_bound(index.begin(), index.end(), page,
                                       [](const PagedEntry& p, int value) { return p.page < value; });
            for (; at != index.end() && at->page == page; ++at)
                if (at->entry->displayName == name) return &*at;
            return nullptr;
        };
        int a = 0, b = 0;
        for (int pair = afterPage + 1; sheets->GetSheetPages(pair, &a, &b); ++pair)
            if (firstOn(a) || (b != a && firstOn(b))) return pair;
        return -1;
    }
    for (const BookEntry* e = m_book.firstEntry; e; e = e->Next())
        if (e->page != -1 && e->page > afterPage && matches(e)) return e->page;
    return -1;
}

const std::vector<BookPaginator::PagedEntry>& BookPaginator::FindablePages() {
    if (m_findablePagesMade && m_findablePagesEpoch == m_placementEpoch) return m_findablePages;
    m_findablePages.clear();
    for (const BookEntry* e = m_book.firstEntry; e; e = e->Next())
        if (e->page != -1 && !e->nameOnly && !e->continuation) m_findablePages.push_back({e->page, e});
    std::stable_sort(m_findablePages.begin(), m_findablePages.end(),
                     [](const PagedEntry& x, const PagedEntry& y) { return x.page < y.page; });
    m_findablePagesEpoch = m_placementEpoch;
    m_findablePagesMade = true;
    return m_findablePages;
}
