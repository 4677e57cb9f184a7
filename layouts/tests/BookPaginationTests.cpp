// The classic styles through the book's own paginator (BookPaginator): the same
// pages as the page-by-page measure, the same again on a repagination, and
// the father-child page numbers filled in with the partners' printed pages.
#include "book/BookPaginator.h"
#include "layouts/tests/ClassicFixture.h"

#include <gtest/gtest.h>

namespace {

class BookPagination : public ClassicBook {
protected:
    void SetUp() override {
        ClassicBook::SetUp();
        m_dc = ::GetDC(nullptr);
    }
    void TearDown() override {
        ::ReleaseDC(nullptr, m_dc);
        ClassicBook::TearDown();
    }
    static std::vector<int> Pages(const BookDocument& doc) {
        std::vector<int> out;
        for (const BookEntry* e = doc.firstEntry; e; e = e->Next()) out.push_back(e->page);
        return out;
    }
    // The text of the first slot of that code range after position from; empty when none.
    static std::wstring SlotText(const std::wstring& body, wchar_t low, wchar_t high, size_t from, size_t* at) {
        for (size_t i = body.find(L'\x01', from); i != std::wstring::npos; i = body.find(L'\x01', i + 1)) {
            if (i + 1 >= body.size() || body[i + 1] < low || body[i + 1] > high) continue;
            const size_t end = body.find(L'\x02', i + 2);
            if (end == std::wstring::npos) break;
            if (at) *at = i;
            return body.substr(i + 2, end - i - 2);
        }
        return {};
    }

    HDC m_dc = nullptr;
};

TEST_F(BookPagination, EachClassicStylePaginatesAsItsPagesMeasure) {
    for (int style = 0; style <= 3; ++style) {
        SCOPED_TRACE(style);
        int pages = 0;
        BookDocument& doc = PaginatedClan(style, &pages);
        const std::vector<int> measured = Pages(doc);
        ReleaseFonts(doc);  // Paginate makes its own
        BookPaginator paginator(doc, doc.Style());
        int count = 0;
        ASSERT_TRUE(paginator.Paginate(m_dc, kPageWidth, kPageHeight, &count));
        EXPECT_EQ(count, pages);
        // The pagination measures its own margin band (the fixture sets one),
        // so a text may split at another character; every entry keeps its page.
        EXPECT_EQ(Pages(doc), measured);
        EXPECT_NE(doc.bodyFont, nullptr);
        const std::vector<Placement> once = Placements(doc);
        doc.ReleasePageFonts();
        int again = 0;
        ASSERT_TRUE(paginator.Paginate(m_dc, kPageWidth, kPageHeight, &again));
        EXPECT_EQ(again, count);
        EXPECT_EQ(Placements(doc), once);
        doc.ReleasePageFonts();
    }
}

// The pagination keeps the lineage titles it asks for only while it runs:
// a repagination after the lineages lost their names lays the blocks out by
// the names they have then (a named block starts a new page, a nameless one
// shares the page of the block before).
TEST_F(BookPagination, ARepaginationTakesTheLineageNamesAsTheyAreThen) {
    int pages = 0;
    BookDocument& doc = PaginatedClan(2, &pages);
    ReleaseFonts(doc);
    const auto secondBlockShares = [&doc]() {
        for (const BookEntry* e = doc.firstEntry; e && e->Next(); e = e->Next())
            if (e->Next()->lineageId != e->lineageId) return e->Next()->page == e->page;
        ADD_FAILURE() << "one lineage block only";
        return false;
    };
    struct Step {
        const wchar_t* names;
        bool shares;
    };
    const Step steps[] = {{nullptr, false}, {L"UPDATE [tblShiXi] SET sx_name=''", true}};
    BookPaginator paginator(doc, doc.Style());
    for (const Step& step : steps) {
        if (step.names) {
            ASSERT_TRUE(m_db.Exec(step.names));
            ReloadLineageTitleNames(m_context);
        }
        int count = 0;
        ASSERT_TRUE(paginator.Paginate(m_dc, kPageWidth, kPageHeight, &count));
        EXPECT_EQ(secondBlockShares(), step.shares) << (step.names ? "after the names were taken" : "as stored");
        doc.ReleasePageFonts();
    }
}

TEST_F(BookPagination, FatherAndChildTextsHoldEachOthersPages) {
    m_settings.Set(layout::kFatherChildPageNumbers, true);
    MakeClan(0);
    BookDocument& doc = Book();
    ASSERT_TRUE(Build(doc));  // the analysis paginates the book
    EXPECT_TRUE(m_messages.empty());
    int fatherSlots = 0, childSlots = 0;
    for (const BookEntry* e = doc.firstEntry; e; e = e->Next()) {
        if (e->nameOnly || e->continuation) continue;
        ASSERT_NE(e->page, -1) << Narrow(Wide(e->displayName));
        const std::wstring body = Wide(e->body);
        // The father's page after the father's name.
        const std::wstring father = SlotText(body, L'\u0384', L'\u0384', 0, nullptr);
        if (e->parent && !father.empty()) {
            ++fatherSlots;
            EXPECT_EQ(father, std::to_wstring(doc.PrintedPageNumber(e->parent->page + doc.pageOffset)))
                << Narrow(Wide(e->displayName));
        }
        // Each child's page after the child's name.
        for (const BookEntry* c = doc.firstEntry; c; c = c->Next()) {
            if (c->parent != e || c->nameOnly || c->continuation) continue;
            const size_t name = body.find(Wide(c->displayName));
            if (name == std::wstring::npos) continue;
            size_t at = 0;
            const std::wstring child = SlotText(body, L'\u0385', L'\u03E7', name, &at);
            if (child.empty()) continue;
            ++childSlots;
            EXPECT_EQ(child, std::to_wstring(doc.PrintedPageNumber(c->page + doc.pageOffset)))
                << Narrow(Wide(c->displayName));
        }
    }
    // Every person below the founder has a father slot; every father two child slots.
    EXPECT_EQ(fatherSlots, 30);
    EXPECT_EQ(childSlots, 30);
}

}  // namespace
