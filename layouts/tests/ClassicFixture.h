#pragma once
// A clan of five generations built through the linking code, its book in one
// of the classic chart styles, the page fonts made from the layout's specs,
// and the body paginated page by page as the pagination calls the page
// function: the frame of the page measured first, then the page function in
// measuring mode.
#include "book/BookPainter.h"
#include "book/BookPaginator.h"
#include "book/tests/BookFixture.h"
#include "layouts/BodyStyles.h"
#include "layouts/ClassicStyles.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

// A text of n characters of the entries' kind.
inline std::wstring LongText(int n) {
    static const std::wstring kPhrase = L"居城南之东读书明理乡里称善勤俭持家";
    std::wstring text;
    while (static_cast<int>(text.size()) < n) text += kPhrase;
    text.resize(n);
    return text;
}

class ClassicBook : public BookGenealogy {
protected:
    static constexpr int kPageWidth = 40000, kPageHeight = 56000;

    // The placement of one entry as the measuring pass wrote it.
    struct Placement {
        std::wstring name;
        int page, column, parts, spacing;
        std::vector<int> starts;
        bool operator==(const Placement&) const = default;
    };

    // The founder's descendants: two sons in each of four generations below
    // him (31 persons in one block of five generations unless a test asks for
    // fewer generations a block), a text of its own for each; longText (when
    // given) is the text of 王乙甲.
    void MakeClan(int style, const std::wstring& longText = {}) {
        Discard();
        m_titles.reset();  // the title cache must be the new genealogy's
        OpenStyle(style, m_generations);
        SetFrameFonts();
        const FontSpec name{L"宋体", fontword::WithExplicitSize(fontword::Make(0), 140)};
        const FontSpec body{L"宋体", fontword::WithExplicitSize(fontword::Make(0), 100)};
        m_settings.Set(layout::kPersonNameFont, name);
        m_settings.Set(layout::kBodyFont, body);
        m_settings.Set(layout::kFatherRelationFont, body);
        // A test's own spacing stays.
        if (m_settings.Get(layout::kBodyLineSpacing) == 0) m_settings.Set(layout::kBodyLineSpacing, 100);
        if (m_settings.Get(layout::kBodyCharSpacing) == 0) m_settings.Set(layout::kBodyCharSpacing, 100);
        static const wchar_t* const kGiven = L"甲乙丙丁戊己庚辛壬癸子丑寅卯辰巳午未申酉戌亥";
        // Generations 2 to 5 by name; a father lists his sons, so that the
        // linking finds them.
        std::vector<std::vector<std::wstring>> generations = {{L"王德", L"王仁"}};
        int serial = 0;
        for (int g = 1; g < 4; ++g) {
            generations.emplace_back();
            for (size_t i = 0; i < generations[g - 1].size() * 2; ++i, ++serial)
                generations[g].push_back(std::wstring(L"王") + kGiven[serial / 22] + kGiven[serial % 22]);
        }
        for (size_t g = 0; g < generations.size(); ++g) {
            for (size_t i = 0; i < generations[g].size(); ++i) {
                const std::wstring& son = generations[g][i];
                const std::wstring father = g == 0 ? L"王始祖" : generations[g - 1][i / 2];
                std::wstring text = son + L"，" + father + (i % 2 == 0 ? L"长子" : L"次子") + L"，";
                if (son == L"王乙甲" && !longText.empty())
                    text += longText;
                else
                    text += g == 0 ? (i == 0 ? L"娶陈氏，葬公山" : L"迁居湖南，娶李氏") : L"娶张氏，葬祖山之阳";
                if (g + 1 < generations.size())
                    text += L"，生子二/" + generations[g + 1][2 * i] + L"/" + generations[g + 1][2 * i + 1] + L"/";
                ASSERT_GT(Insert(text.c_str()), 0) << Narrow(text);
            }
        }
    }

    // The book of the volume, owned by the fixture (one at a time).
    BookDocument& Book(int volume = 2) {
        Discard();
        m_source = BookSource::Read(m_db, L"tblShiBiao", m_settings);
        m_doc = std::make_unique<BookDocument>(m_source, volume, false, false);
        AttachBodyStyle(*m_doc);
        m_doc->keepModelAfterRun = true;
        return *m_doc;
    }
    // The classic style object the book's style chose.
    static ClassicStyle& Classic(BookDocument& doc) { return static_cast<ClassicStyle&>(doc.Style()); }
    void Discard() {
        if (m_doc && m_prepared) {
            ReleaseFonts(*m_doc);
            m_doc->ReleaseFrameFonts();
        }
        m_prepared = false;
        m_doc.reset();
    }

    // The model, then the page fonts and the measured cells as the pagination
    // makes them for the classic styles.
    void Prepare(BookDocument& doc) {
        ASSERT_TRUE(Build(doc));
        ASSERT_NE(doc.firstEntry, nullptr);
        ReleaseFonts(doc);
        const LayoutSettings& s = m_settings;
        doc.bodyFont = doc.CreateFontFromSpec(s.Get(layout::kBodyFont), true);
        doc.nameFont = doc.CreateFontFromSpec(s.Get(layout::kPersonNameFont), true);
        doc.generationFont = doc.CreateFontFromSpec(s.Get(layout::kGenerationBoxFont), true);
        doc.topBandFont = doc.CreateFontFromSpec(s.Get(layout::kTopBarTitleFont), false);
        doc.fatherLineFont = doc.CreateFontFromSpec(s.Get(layout::kFatherRelationFont), true);
        const FontSpec body = s.Get(layout::kBodyFont);
        const unsigned small = fontword::SizeInTenths(body.word) * 5 / 6;
        doc.smallBodyFont =
            doc.CreateFontFromWord(body.face.c_str(), fontword::WithExplicitSize(fontword::Make(0), small), true);
        ASSERT_TRUE(doc.bodyFont && doc.nameFont && doc.generationFont && doc.topBandFont && doc.smallBodyFont);
        int cell[2] = {0, 0};
        doc.GetCellSize(doc.generationFont, cell);
        doc.generationLabelWidth = cell[0];
        doc.generationCellHeight = cell[1];
        doc.GetCellSize(doc.nameFont, cell);
        doc.nameCellWidth = cell[0];
        doc.nameCellHeight = cell[1];
        doc.GetCellSize(doc.bodyFont, cell);
        doc.bodyCellWidth = cell[0];
        doc.bodyCellHeight = cell[1];
        doc.marginBandWidth = 3000;
        doc.topBandHeight = doc.topBandFont->cellHeight * 150 / 100 + 800;
        doc.lineSpacingPercent = s.Get(layout::kBodyLineSpacing);
        doc.charSpacingPercent = s.Get(layout::kBodyCharSpacing);
        doc.CreateFrameFonts();
        m_prepared = true;
    }
    void TearDown() override {
        Discard();
        m_titles.reset();
        BookGenealogy::TearDown();
    }
    static void ReleaseFonts(BookDocument& doc) {
        for (KFont** f : {&doc.bodyFont, &doc.nameFont, &doc.generationFont, &doc.topBandFont, &doc.fatherLineFont,
                          &doc.smallBodyFont}) {
            if (*f) doc.DeleteFont(*f);
            *f = nullptr;
        }
    }

    // The entry with which a page's body begins: one whose text runs onto
    // the page, else the first not placed on an earlier page.
    // The book's own pagination, page search and drawing (BookPaginator,
    // BookPainter) with the style object the document holds now.
    static bool PaginateBook(BookDocument& doc, HDC dc, int width, int height, int* pages) {
        return BookPaginator(doc, doc.Style()).Paginate(dc, width, height, pages);
    }
    static BookEntry* FirstOnPage(BookDocument& doc, int page) {
        return BookPaginator(doc, doc.Style()).FindEntryOnPage(page);
    }
    static bool DrawBookPage(BookDocument& doc, HDC dc, int width, int height, int page) {
        const BookPaginator pages(doc, doc.Style());
        return BookPainter(doc, doc.Style(), pages).DrawPage(dc, width, height, page, false);
    }

    static BookEntry* EntryOnPage(BookDocument& doc, int page) {
        for (BookEntry* e = doc.firstEntry; e; e = e->Next()) {
            if (e->page == -1 || e->page >= page) return e;
            if (e->partCount > 0 && e->page + e->partCount >= page) return e;
        }
        return nullptr;
    }

    // Measures page after page; the number of pages. The body rectangles
    // and what each page function returned are kept for drawing.
    int Paginate(BookDocument& doc, int maxPages = 60) {
        if (!m_titles) m_titles = std::make_unique<TitleHold>(m_context);
        for (BookEntry* e = doc.firstEntry; e; e = e->Next()) {
            e->page = -1;
            e->partCount = 0;
            e->columnPosition = -1;
            e->lineSpacing = e->defaultLineSpacing;
            e->measuredExtent = 0;
        }
        doc.lastLineageId = -1;
        m_ends.clear();
        int page = 1;
        for (; page <= maxPages; ++page) {
            BookEntry* first = EntryOnPage(doc, page);
            if (!first) break;
            RECT r = {0, 0, m_pageWidth, kPageHeight};
            doc.DrawPageFrame(first, page, &r, nullptr, nullptr, false, true);
            BookEntry* placed = nullptr;
            m_ends[page] = doc.LayoutBodyPage(first, nullptr, &r, page, &placed);
            m_firstPlaced[page] = placed;
        }
        doc.lastLineageId = -1;
        return page - 1;
    }

    // The clan of that style built, its fonts made and its body paginated;
    // the page count in *pages.
    BookDocument& PaginatedClan(int style, int* pages, const std::wstring& longText = {}) {
        MakeClan(style, longText);
        BookDocument& doc = Book();
        Prepare(doc);
        *pages = Paginate(doc);
        return doc;
    }

    // Three generations a block, paginated: 王甲戊 heads the block of 王甲甲's
    // sons, with his ancestors 王始祖, 王德, 王甲甲 for the 祖辈列表 and a 支下
    // text of his own, each printed when asked.
    struct ExtraColumns {
        const char* name;
        bool ancestors, branch;
    };
    static constexpr ExtraColumns kExtraColumns[] = {{"neither", false, false},
                                                     {"the ancestor list", true, false},
                                                     {"the branch", false, true},
                                                     {"both", true, true}};
    BookDocument& ClanWithExtraColumns(const ExtraColumns& c) {
        m_generations = 3;
        m_settings.Set(layout::kAncestorListDepth, static_cast<std::uint8_t>(c.ancestors ? 1 : 0));
        m_settings.Set(layout::kPrintBranchInfo, c.branch);
        MakeClan(0);
        EXPECT_TRUE(m_db.Exec(L"UPDATE [tblShiBiao] SET sb_zhixia='长房' WHERE sb_min='王甲戊'"));
        BookDocument& doc = Book();
        Prepare(doc);
        Paginate(doc);
        return doc;
    }
    // What the extra columns of a level-0 entry take beside its name column.
    static int ExtraWidth(const BookDocument& doc, const ExtraColumns& c) {
        int X = 0;
        if (c.branch) X += doc.bodyCellWidth + 1200;
        if (c.ancestors) X += doc.nameCellWidth + 1200 - (c.branch ? 600 : 0);
        return X;
    }

    static std::vector<Placement> Placements(const BookDocument& doc) {
        std::vector<Placement> out;
        for (const BookEntry* e = doc.firstEntry; e; e = e->Next()) {
            Placement p{Wide(e->displayName), e->page, e->columnPosition, e->partCount, e->lineSpacing, {}};
            for (int i = 0; i < e->partCount; ++i) p.starts.push_back(e->PartStart(i));
            out.push_back(p);
        }
        return out;
    }

    // Draws a page as the preview does: its frame, then the page function.
    BookEntry* DrawBodyPage(BookDocument& doc, HDC dc, int page) {
        if (!m_titles) m_titles = std::make_unique<TitleHold>(m_context);
        BookEntry* first = EntryOnPage(doc, page);
        RECT r = {0, 0, m_pageWidth, kPageHeight};
        doc.DrawPageFrame(first, page, &r, dc, nullptr, false, false);
        return doc.LayoutBodyPage(first, dc, &r, page, nullptr);
    }

    // The lineage names the page function reads, held while the test runs.
    struct TitleHold {
        explicit TitleHold(const LinkingContext& c) { AcquireLineageTitles(c, true); }
        ~TitleHold() { ReleaseLineageTitles(); }
    };
    std::unique_ptr<TitleHold> m_titles;
    std::map<int, BookEntry*> m_ends, m_firstPlaced;
    std::unique_ptr<BookDocument> m_doc;
    bool m_prepared = false;
    int m_generations = 5;         // generations of a lineage block
    int m_pageWidth = kPageWidth;  // of the pages Paginate and DrawBodyPage lay out
};
