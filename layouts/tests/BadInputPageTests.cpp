// Bad input in the styles besides the classic ones: a generation of 2,000
// brothers and a lineage of one person. Each paginates in bounded time with
// every entry on a page.
#include "layouts/tests/StylePagesFixture.h"

#include <gtest/gtest.h>

namespace {

class BadInputPages : public StylePages {};

// Copies of a second-level son appended after him in the model.
TEST_F(BadInputPages, TwoThousandBrothersPaginate) {
    for (int style : {5, 6, 4}) {
        SCOPED_TRACE(style);
        m_generations = 3;
        MakeClan(style);
        BookDocument& doc = Book();
        ASSERT_TRUE(Build(doc));
        BookEntry* model = nullptr;
        for (BookEntry* e = doc.firstEntry; e; e = e->Next())
            if (e->level == 1 && e->lineageId == doc.firstEntry->lineageId) model = e;
        ASSERT_NE(model, nullptr);
        for (int i = 0; i < 2000; ++i) {
            auto* brother = new BookEntry;
            brother->personId = 900000 + static_cast<std::uint32_t>(i);
            brother->fatherId = model->fatherId;
            brother->lineageId = model->lineageId;
            brother->level = model->level;
            brother->generation = model->generation;
            brother->parent = model->parent;
            brother->displayName = (L"王弟" + std::to_wstring(i)).c_str();
            brother->body = model->body;
            brother->next = model->next;
            model->next = brother;
        }
        int pages = 0;
        const DWORD from = ::GetTickCount();
        ASSERT_TRUE(Repaginate(doc, &pages));
        EXPECT_LT(::GetTickCount() - from, 60000u);
        int placed = 0;
        for (const BookEntry* e = doc.firstEntry; e; e = e->Next()) {
            ASSERT_NE(e->page, -1) << Narrow(Wide(e->displayName));
            ++placed;
        }
        EXPECT_GT(placed, 2000);
        EXPECT_GT(pages, 10);
        EXPECT_TRUE(m_shown.empty());
    }
}

TEST_F(BadInputPages, ALineageOfOnePersonTakesOnePage) {
    for (int style : {4, 5, 6, 7, 8}) {
        SCOPED_TRACE(style);
        Discard();
        m_titles.reset();
        OpenStyle(style, 5);  // the founder alone
        SetFrameFonts();
        BookDocument& doc = Book();
        ASSERT_TRUE(Build(doc));
        ASSERT_NE(doc.firstEntry, nullptr);
        int pages = 0;
        ASSERT_TRUE(Repaginate(doc, &pages));
        EXPECT_EQ(pages, 1);
        EXPECT_EQ(doc.firstEntry->page, 1);
        EXPECT_EQ(doc.firstEntry->Next(), nullptr);
    }
}

}  // namespace
