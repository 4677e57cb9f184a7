// The pagination of the book: the page fonts and measured sizes, the page
// area of the sections, the lineage body laid out page by page through the
// style's page function, the numbering of every page across the sections in
// print order, and the searches over the paginated book (the entry with which
// a page begins, the page of a name).
//
// Sections whose layouts are not built yet give no pages here: the table of
// contents, the quick-lookup table, prefaces, photos, grave maps, origin
// charts and lineage charts keep a page count of 0 and their catalogue codes
// are skipped by the numbering.
#include "book/BookDocument.h"
#include "book/detail/BookQueries.h"
#include "book/detail/BookStyles.h"
#include "book/detail/RestartGuard.h"
#include "framework/KBusyWnd.h"
#include "framework/KString.h"
#include "framework/KSystem.h"
#include "lineage/LineageTitles.h"
#include "settings/LayoutFields.h"
#include "settings/LayoutSettings.h"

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

KFont* BookDocument::CreateScaledFont(const FontSpec& f, int numerator, int denominator, bool withStyle,
                                      bool vertical) {
    const unsigned size = fontword::SizeInTenths(f.word);
    std::uint32_t word =
        fontword::WithExplicitSize(fontword::Make(0, fontword::WidthPercent(f.word)),
                                   size / static_cast<unsigned>(denominator) * static_cast<unsigned>(numerator));
    if (withStyle) word |= f.word & (fontword::kBold | fontword::kItalic);
    return CreateFontFromWord(f.face.c_str(), word, vertical);
}

// ---- page fonts -------------------------------------------------------------------------------

void BookDocument::MakePageFonts() {
    const LayoutSettings& s = layout;
    const PageStyle style = styleCode;
    const bool vertical = WritesVertically(style);
    const bool framed = Framed(style);
    const bool book = BookStyle(style);
    const bool headStyle1 = s.Get(layout::kHorizontalHeadStyle) == 1;
    auto make = [this](layout::FontField field, bool vert) { return CreateFontFromSpec(layout.Get(field), vert); };

    pageNumberFont = make(layout::kPageNumberFont, false);
    if (framed) {
        upperTitleFont = make(layout::kFoldUpperMainTitleFont, true);
        upperSubtitleFont = make(layout::kFoldUpperSubtitleFont, true);
        volumeTitleFont = make(layout::kVolumeNumberFont, true);
        middleTitleFont = make(layout::kFoldMiddleLowerTitleFont, true);
        lowerTitleFont = make(layout::kFoldLowerMainTitleFont, true);
        lineageNameFont = make(layout::kLineageNameFont, true);
        marginTitleFont = make(layout::kSecondMarginTitleFont, true);
    }
    if (s.Get(layout::kBorderStyle) == 8 || book) headFootTitleFont = make(layout::kHorizontalHeadFont, headStyle1);
    sideTitleFont = make(layout::kMarginTitleFont, framed ? true : headStyle1);
    if (tocEnabled) {
        const bool horizontal = s.Get(layout::kHorizontalContents);
        tocTitleFont = make(layout::kContentsTitleFont, false);
        tocTextFont = make(layout::kContentsTextFont, vertical && !horizontal);
        if (!vertical || horizontal) {
            const std::uint32_t word = s.Get(layout::kContentsTextFont).word;
            tocNumberFont = CreateFont(120, L"Arial", false, (word & fontword::kBold) != 0, false, false, false, 100);
        }
    }
    // The quick-lookup, front-matter and origin-chart fonts belong to
    // sections the model does not fill yet (no quick-lookup entries, no
    // loaded groups): they stay null.
    bodyFont = make(layout::kBodyFont, vertical);
    nameFont = make(layout::kPersonNameFont, vertical);
    lineageNoteFont = make(layout::kLineageNoteFont, vertical);
    generationFont = make(layout::kGenerationBoxFont, framed);
    const bool traditional = TraditionalTable(style);
    const FontSpec body = s.Get(layout::kBodyFont);
    if (traditional) smallBodyFont = CreateScaledFont(body, 5, 6, false, true);
    const bool bookTable = style == PageStyle::kBook && s.Get(layout::kNameLayout) == 3;
    if ((framed && !SuStyle(style)) || (SuStyle(style) && s.Get(layout::kSuLineageTopBarTitle)) || bookTable)
        topBandFont = make(layout::kTopBarTitleFont, false);
    const int fatherPlace = s.Get(layout::kFatherRelationPlace);
    if ((traditional && fatherPlace != 0 && !s.Get(layout::kNoFatherRelation)) ||
        (SuStyle(style) && fatherPlace != 0) || bookTable ||
        (book && s.Get(layout::kNameLayout) == 2 && s.Get(layout::kBookFatherBeforeName)))
        fatherLineFont = make(layout::kFatherRelationFont, vertical);
    if (SuStyle(style) && s.Get(layout::kSuColumnLayout) == 3) emphasisFont = make(layout::kSideBySideDatesFont, true);
    if (SuStyle(style) && fatherPlace != 0 && s.Get(layout::kFatherChildPageNumbers))
        smallNumberFont = CreateScaledFont(body, 2, 3, true, false);
    // The chart fonts come with the lineage-chart pages.

    int cell[2] = {0, 0};
    if (generationFont) {
        GetCellSize(generationFont, cell);
        generationLabelWidth = cell[0];
        generationCellHeight = cell[1];
    }
    if (nameFont) {
        GetCellSize(nameFont, cell);
        nameCellWidth = cell[0];
        nameCellHeight = cell[1];
    }
    if (bodyFont) {
        GetCellSize(bodyFont, cell);
        bodyCellWidth = cell[0];
        bodyCellHeight = cell[1];
    }
    if (lineageNameFont) {
        int size[2] = {0, 0};
        MeasureText(lineageNameFont, L"滋", 1, size);
        lineageNameCellWidth = size[0];
        lineageNameCellHeight = size[1];
    }
}

// ---- the page area ------------------------------------------------------------------------------

void BookDocument::MeasurePageArea(RECT* area) {
    const LayoutSettings& s = layout;
    const int perMm = UnitsPerInch;
    const bool autoWidth = !s.Get(layout::kNoAutoMarginWidth);
    if (Framed(styleCode) && s.Get(layout::kBorderStyle) == 6) {
        const int fixed = s.Get(layout::kFoldMarginWidth);
        if (fixed != 0) {
            foldBandWidth = fixed * perMm / 254;
        } else {
            int widest = 0;
            struct Title {
                layout::TextField text;
                KFont* font;
                layout::FlagField inverse;
            };
            const Title titles[] = {
                {layout::kFoldUpperMainTitleText, upperTitleFont, layout::kUpperMainTitleInverse},
                {layout::kFoldUpperSubtitleText, upperSubtitleFont, layout::kUpperSubtitleInverse},
                {layout::kFoldLowerMainTitleText, lowerTitleFont, layout::kLowerMainTitleInverse},
                {layout::kFoldMiddleLowerTitleText, middleTitleFont, layout::kFoldPageNumberInverse}};
            for (const Title& t : titles) {
                const std::wstring text = s.Get(t.text);
                const bool middle = &t == &titles[3];
                if (middle ? !MoreThanABlank(text) : text.empty()) continue;
                int w = CellWidth(t.font);
                if (s.Get(t.inverse) && t.font) {
                    RECT box = {0, 0, 0, 0};
                    GetLabelBox(t.font, 0, 0, L"国", 1, false, false, &box, false);
                    w = box.right - box.left;
                }
                widest = std::max(widest, HasSeparator(text) ? 2 * w + 500 : w);
            }
            widest = std::max(widest, 2 * CellWidth(pageNumberFont) + 500);
            widest = std::max(widest, 2 * CellWidth(marginTitleFont) + 500);
            if (s.Get(layout::kFoldMiddleLowerTitleText).empty() && s.Get(layout::kFoldResidence))
                widest = std::max(widest, 2 * CellWidth(middleTitleFont) + 500);
            if (volumeId != -1 && !volumeLabelSuppressed) widest = std::max(widest, CellWidth(volumeTitleFont));
            foldBandWidth = widest + (autoWidth ? 1000 : 0);
        }
        DrawSheetFrame(nullptr, 1, area, nullptr, nullptr, nullptr);
        area->right = (area->right + area->left - foldBandWidth) / 2;
    } else if (Framed(styleCode)) {
        DrawPageFrame(nullptr, 1, area, nullptr, nullptr, true, true);
    }
    if (SuStyle(styleCode)) {
        if (const int fixedName = s.Get(layout::kSuFixedNameHeight))
            longestNameLength = static_cast<std::uint8_t>(fixedName);
        if (s.Get(layout::kSuLineageTopBarTitle)) topBandHeight = CellHeight(topBandFont) * 150 / 100 + 800;
        // The column pitch of "固定列宽" belongs to the Su layout, which is not
        // built yet.
    } else if (Framed(styleCode)) {
        const int h = CellHeight(topBandFont);
        switch (s.Get(layout::kTopBarText)) {
        case 1:
        case 4:
            topBandHeight = 2 * h + 800;
            break;
        case 2:
        case 8:
            topBandHeight = 5 * h + 800;
            break;
        case 5:
        case 7:
            topBandHeight = 3 * h + 800;
            break;
        default:
            topBandHeight = h * 150 / 100 + 800;
            break;
        }
    }
    if (Framed(styleCode)) {
        area->left += 2000;
        area->top += 2000;
        area->right -= 2000;
        area->bottom -= 2000;
    } else if (BookStyle(styleCode)) {
        if (s.Get(layout::kHorizontalHeadStyle) == 1 || s.Get(layout::kForceHeadsInPrefaceAndCharts))
            DrawBookStyleFrame(nullptr, nullptr, area, 1, nullptr, false);
        topBandHeight = 0;
    }
}

// ---- Paginate -------------------------------------------------------------------------------------

bool BookDocument::Paginate(HDC dc, int width, int height, int* pageCount) {
    const LayoutSettings& s = layout;
    *pageCount = 0;
    // Fonts of an earlier pagination are deleted, so that every member not
    // made below stays null.
    ReleasePageFonts();
    pageOffset = volumeId != -1 ? m_queries->Int(L"SELECT pgstart FROM [BOOKID] WHERE bkid=?1", volumeId, 0) : 0;
    tocPageCount = quickIndexPageCount = chartPageCount = bodyPageCount = 0;
    foldBandWidth = 0;
    topBandHeight = 0;

    MakePageFonts();
    const int perMm = UnitsPerInch;
    if (Framed(styleCode)) {
        const int fixed = s.Get(layout::kFoldMarginWidth);
        if (fixed != 0) {
            marginBandWidth = fixed * perMm / 254;
        } else {
            int w = CellWidth(upperTitleFont);
            const FontSpec upper = s.Get(layout::kFoldUpperMainTitleFont);
            const unsigned percent = fontword::WidthPercent(upper.word);
            if (s.Get(layout::kStandardWidthForMargin) && percent != 0 && percent != 100) {
                KFont* standard = CreateFontFromWord(
                    upper.face.c_str(),
                    fontword::WithExplicitSize(fontword::Make(0, 100), fontword::SizeInTenths(upper.word)), true);
                w = CellWidth(standard);
                if (standard) DeleteFont(standard);
            }
            marginBandWidth = std::max(w, 2 * CellWidth(marginTitleFont) + 300);
        }
        trimExtension = s.Get(layout::kTrimMarkExtension) * perMm / 254;
        marginBandWidth += trimExtension;
        if (!s.Get(layout::kNoAutoMarginWidth))
            marginBandWidth += 2000;
        else if (s.Get(layout::kUpperMainTitleInverse) || s.Get(layout::kUpperSubtitleInverse) ||
                 s.Get(layout::kFoldPageNumberInverse) || s.Get(layout::kLowerMainTitleInverse))
            marginBandWidth += 1000;
        // The frame fonts; they also measure the two parts of the upper title.
        CreateFrameFonts();
    } else {
        marginBandWidth = trimExtension = 0;
    }

    doublePageRanges.clear();
    if (WritesVertically(styleCode) && s.Get(layout::kFoldDoublePageNumber)) {
        BoundQuery& rows = m_queries->Get(L"SELECT pgstart,pgfrom FROM [DBLPG] WHERE book=?1 ORDER BY pgstart");
        rows.Bind(1, volumeId);
        while (rows.Next()) doublePageRanges.emplace_back(rows.Int(0), rows.Int(1));
        rows.Reset();
    }

    if (BookStyle(styleCode)) {
        auto mm = [&](layout::ByteField f) { return s.Get(f) * perMm / 254; };
        generationBoxMarginTop = mm(layout::kBookBoxTopMargin);
        generationBoxMarginBottom = mm(layout::kBookBoxBottomMargin);
        nameMarginTop = mm(layout::kBookNameTopMargin);
        nameMarginBottom = mm(layout::kBookNameBottomMargin);
        topMarginWithBox = mm(layout::kBookInnerTopMarginBox);
        topMarginWithoutBox = mm(layout::kBookInnerTopMarginOther);
        headingColumnWidth = 0;
        switch (s.Get(layout::kNameLayout)) {
        case 0:
            nameColumnWidth = nameCellWidth;
            break;
        case 2: {
            const int photoWidth = static_cast<int>(static_cast<std::uint32_t>(s.Get(layout::kPhotoSize)) & 0xFFFF);
            nameColumnWidth = std::max(photoWidth, longestNameLength * nameCellWidth) + 500;
            if (s.Get(layout::kBookFatherBeforeName))
                headingColumnWidth = CellWidth(fatherLineFont) * (longestHeadingLength + 3) / 2;
            break;
        }
        default:
            nameColumnWidth = 0;
            break;
        }
        // The running head and foot heights come with the book-style frames.
    }

    RECT area = {0, 0, width, height};
    MeasurePageArea(&area);

    // Prefaces, photos, grave maps, lineage charts, origin charts, the table
    // of contents and the quick-lookup table have no page layouts yet: they
    // measure to no pages.
    lineSpacingPercent = static_cast<std::uint8_t>(s.Get(layout::kBodyLineSpacing));
    charSpacingPercent = static_cast<std::uint8_t>(s.Get(layout::kBodyCharSpacing));
    quickIndexFirstPage = -1;

    lastLineageId = -1;
    lineagePageState = -1;
    Progress(L"正在生成页码...");
    int w = width, h = height;
    if (foldBandWidth != 0) {
        h = height - 1400;
        w = (width - foldBandWidth - 1400) / 2;
    }
    const int total = Cancelled() ? -1 : NumberPages(dc, w, h);
    if (total < 0 || Cancelled()) {
        ReleasePageFonts();
        return false;
    }
    *pageCount = foldBandWidth != 0 ? (total + 1) / 2 : total;
    lastLineageId = -1;
    lineagePageState = -1;
    this->pageCount = *pageCount;
    return true;
}

// ---- numbering ------------------------------------------------------------------------------------

int BookDocument::NumberPages(HDC dc, int width, int height) {
    const LayoutSettings& s = layout;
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
    for (const std::int32_t code : sectionCodes) {
        switch (code) {
        case kSectionContents:
            // The contents entries' start pages move by c once the contents exist.
            if (tocPageCount > 0) counted(tocPageCount, layout::kContentsEndOnEvenPage);
            break;
        case kSectionQuickIndex:
            if (quickIndexPageCount > 0) {
                quickIndexFirstPage = c + 1;
                counted(quickIndexPageCount, layout::kQuickIndexEndOnEvenPage);
            }
            break;
        case kSectionBody: {
            if (!firstEntry) break;
            int j = c;
            const bool chartsBefore = chartPageCount > 0 && s.Get(layout::kChartsTogether) == 1;
            if (chartsBefore) {
                for (BookEntry* e = firstEntry; e; e = e->Next())
                    if (e->chartPage != -1) e->chartPage += c;
                j = c + chartPageCount;
            }
            if (s.Get(layout::kEveryLineageOnOddPage) && j % 2 == 1) {
                // One blank page, in the charts or at the end of the section before.
                if (chartsBefore) {
                    ++chartPageCount;
                } else if (previous) {
                    ++*previous;
                    ++c;
                }
                ++j;
            }
            const int e = PaginateBody(dc, width, height, j);
            if (e < 0) return -1;
            bodyPageCount = e - c;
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

void BookDocument::ClearPlacement(BookEntry* e) {
    e->page = -1;
    e->partCount = 0;
    std::fill(e->positions.begin(), e->positions.end(), 0);
    std::fill(e->partStarts.begin(), e->partStarts.end(), 0);
    e->lineSpacing = e->defaultLineSpacing;
    e->measuredExtent = 0;
    e->columnPosition = -1;
}

void BookDocument::ClearPlacementsFrom(int page) {
    for (BookEntry* e = firstEntry; e; e = e->Next())
        if (e->page != -1 && e->page >= page) ClearPlacement(e);
    ++m_placementEpoch;
}

void BookDocument::BodyPageFrame(BookEntry* first, int page, RECT* rect, HDC dc, const wchar_t* title) {
    if (BookStyle(styleCode))
        DrawBookStyleFrame(first, dc, rect, page, title, dc != nullptr);
    else if (Framed(styleCode))
        DrawPageFrame(first, page, rect, dc, title, false, dc == nullptr);
}

int BookDocument::PaginateBody(HDC dc, int width, int height, int pagesBefore) {
    if (!firstEntry) return pagesBefore;
    // One walk over the entries clears their placements and wait lists (a
    // walk of the whole chain costs a cache miss an entry); the references
    // do not depend on the placements.
    for (BookEntry* e = firstEntry; e; e = e->Next()) {
        ClearPlacement(e);
        e->waitList.clear();
    }
    ++m_placementEpoch;
    PreparePageReferences(true);

    const bool pageNumbers = layout.Get(layout::kFatherChildPageNumbers);
    const bool oddStarts = layout.Get(layout::kEveryLineageOnOddPage);
    const bool mergeDetails = BookStyle(styleCode) && layout.Get(layout::kBookMergeSummaryText);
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
    m_walkFromHint = true;
    m_keepTitles = true;
    struct HintOff {
        BookDocument& book;
        ~HintOff() {
            book.m_walkFromHint = false;
            book.m_keepTitles = false;
            book.m_keptTitles.clear();
        }
    } hintOff{*this};
    for (;;) {
        if (Cancelled()) return -1;
        BookEntry* first = FindEntryOnPage(page);
        if (!first) {
            --page;
            break;
        }
        if (page != shown) {
            Progress(Printf(L"正在生成页码(第 %u 页)...", page).c_str());
            shown = page;
        }
        // Charts before each lineage come with the lineage-chart pages.
        RECT area = {0, 0, width, height};
        BodyPageFrame(first, page, &area, nullptr, nullptr);
        BookEntry* placed = nullptr;
        BookEntry* next = LayoutBodyPage(first, dc, &area, page, &placed);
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
                if (restarts.Repeats(restart, firstEntry)) {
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
    return page + layout.Get(layout::kBlankPagesPerVolume);
}

void BookDocument::LineageTitle(int lineageId, int kind, KString& out, KString* second) {
    // Kinds 0, 1 and 6 give a second part; the others leave it alone.
    const bool givesSecond = kind == 0 || kind == 1 || kind == 6;
    if (!m_keepTitles || lineageId <= 0 || (second && !givesSecond)) {
        GetLineageTitle(lineageId, kind, out, second);
        return;
    }
    const std::int64_t key = (static_cast<std::int64_t>(lineageId) << 3) + kind;
    auto it = m_keptTitles.find(key);
    if (it == m_keptTitles.end()) {
        std::pair<KString, KString> title;
        GetLineageTitle(lineageId, kind, title.first, &title.second);
        it = m_keptTitles.emplace(key, std::move(title)).first;
    }
    out = it->second.first;
    if (second) *second = it->second.second;
}

// ---- searches --------------------------------------------------------------------------------------

BookEntry* BookDocument::FindEntryOnPage(int page, KString* sideTitle) const {
    if (sideTitle) {
        sideTitle->Empty();
        bool any = false;
        std::int32_t lineage = 0;
        for (const BookEntry* e = firstEntry; e; e = e->Next()) {
            if (e->page == -1) continue;
            if (e->page > page) break;
            if (e->level != 0) continue;
            if (!any || e->lineageId != lineage) sideTitle->Empty();
            any = true;
            lineage = e->lineageId;
            if (!e->sideTitle.IsEmpty()) *sideTitle = e->sideTitle;
        }
    }
    // Walk on from the last answer when it was for this page or an earlier
    // one and no placement was cleared since: every entry before it lies on
    // an earlier page.
    const BookEntry* start = firstEntry;
    if (m_walkFromHint && m_findHint && m_findHintEpoch == m_placementEpoch && m_findHintPage <= page)
        start = m_findHint;
    const BookEntry* previous = nullptr;
    const BookEntry* answer = nullptr;
    for (const BookEntry* e = start; e; previous = e, e = e->Next()) {
        if (e->page == -1 || e->page >= page) {
            answer = e->page > page && previous ? previous : e;
            break;
        }
        if (e->partCount > 0 && e->page + e->partCount >= page) {
            answer = e;
            break;
        }
    }
    m_findHint = answer;
    m_findHintPage = page;
    m_findHintEpoch = m_placementEpoch;
    return const_cast<BookEntry*>(answer);
}

void BookDocument::RemoveSpaces(wchar_t* text) {
    if (!text) return;
    wchar_t* out = text;
    for (const wchar_t* in = text; *in; ++in)
        if (*in != L' ' && *in != L'\u3000') *out++ = *in;
    *out = 0;
}

int BookDocument::FindNamePage(const wchar_t* text, int afterPage) {
    if (!text || !firstEntry) return -1;
    KString name(text, static_cast<int>(std::wcslen(text)));
    if (layout.Get(layout::kNameAutoSpace)) SpaceTwoCharacterName(name);
    auto matches = [&](const BookEntry* e) { return !e->nameOnly && !e->continuation && e->displayName == name; };
    // Origin-chart nodes are searched after the body once those charts are paginated.
    if (impositionMode == kImposeBooklet || impositionMode == kImposeBookletReversed) {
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
        for (int pair = afterPage + 1; GetSheetPages(pair, &a, &b); ++pair)
            if (firstOn(a) || (b != a && firstOn(b))) return pair;
        return -1;
    }
    for (const BookEntry* e = firstEntry; e; e = e->Next())
        if (e->page != -1 && e->page > afterPage && matches(e)) return e->page;
    return -1;
}

const std::vector<BookDocument::PagedEntry>& BookDocument::FindablePages() {
    if (m_findablePagesMade && m_findablePagesEpoch == m_placementEpoch) return m_findablePages;
    m_findablePages.clear();
    for (const BookEntry* e = firstEntry; e; e = e->Next())
        if (e->page != -1 && !e->nameOnly && !e->continuation) m_findablePages.push_back({e->page, e});
    std::stable_sort(m_findablePages.begin(), m_findablePages.end(),
                     [](const PagedEntry& x, const PagedEntry& y) { return x.page < y.page; });
    m_findablePagesEpoch = m_placementEpoch;
    m_findablePagesMade = true;
    return m_findablePages;
}

int BookDocument::SecondPageNumber(int n) const {
    int from = n;
    for (const auto& [start, second] : doublePageRanges)
        if (start <= n) from = n + second - start;
    return from;
}
