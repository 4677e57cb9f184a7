// A page size changed in the open preview: the classic styles counted again
// with the model and fonts of the first pagination give the pages of a fresh
// pagination at the new size; a turn-back style also marks the stored page
// links stale and says so, whatever persons the genealogy still has.
#include "book/BookPaginator.h"
#include "book/BookResources.h"
#include "framework/KMessageSeam.h"
#include "layouts/tests/ClassicFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class Repagination : public ClassicBook {
protected:
    void SetUp() override {
        ClassicBook::SetUp();
        m_dc = ::GetDC(nullptr);
    }
    void TearDown() override {
        ::ReleaseDC(nullptr, m_dc);
        ClassicBook::TearDown();
    }
    HDC m_dc = nullptr;
};

TEST_F(Repagination, GivesThePagesOfAFreshPaginationAtTheNewSize) {
    // 欧式 and 吊线式, then their turn-back forms.
    for (int style = 0; style <= 3; ++style) {
        SCOPED_TRACE(style);
        int measured = 0;
        BookDocument& doc = PaginatedClan(style, &measured);
        ReleaseFonts(doc);
        ASSERT_TRUE(m_db.Exec(L"UPDATE [tblShiBiao] SET sb_turnnextbkpg=5,sb_turnbackbkpg=6"));
        // Person 1 is gone: the mark must land on a person that exists.
        ASSERT_TRUE(m_db.Exec(L"DELETE FROM [tblShiBiao] WHERE sb_id=1"));

        const int smallWidth = kPageWidth * 3 / 4, smallHeight = kPageHeight * 3 / 4;
        BookPaginator fresh(doc, doc.Style());
        int freshCount = 0;
        ASSERT_TRUE(fresh.Paginate(m_dc, smallWidth, smallHeight, &freshCount));
        const std::vector<Placement> freshPlacements = Placements(doc);
        doc.ReleasePageFonts();

        BookPaginator pages(doc, doc.Style());
        int large = 0;
        ASSERT_TRUE(pages.Paginate(m_dc, kPageWidth, kPageHeight, &large));
        ASSERT_LT(large, freshCount) << "the smaller page holds less";
        std::vector<std::wstring> shown;
        int count = 0;
        {
            KScopedMessageBoxResponder answer([&](const KMessageBoxRequest& r) {
                shown.push_back(r.text);
                return IDOK;
            });
            ASSERT_TRUE(pages.Repaginate(m_dc, smallWidth, smallHeight, &count));
        }
        EXPECT_EQ(count, freshCount);
        EXPECT_EQ(doc.pageCount, freshCount);
        EXPECT_EQ(Placements(doc), freshPlacements);
        EXPECT_NE(doc.bodyFont, nullptr) << "the fonts of the pagination stay";

        const bool turnBack = style == 2 || style == 3;
        const int stale = m_db.QueryInt(L"SELECT COUNT(sb_id) FROM [tblShiBiao] WHERE sb_turnnextbkpg=0");
        if (turnBack) {
            ASSERT_EQ(shown.size(), 1u);
            EXPECT_EQ(shown[0].rfind(L"您当前使用的版式是“吊线式”", 0), 0u);
            EXPECT_NE(shown[0].find(L"请关闭预览，重新进行全文分析页码。"), std::wstring::npos);
            EXPECT_EQ(stale, 1) << "the links are not marked stale";
            EXPECT_EQ(m_db.QueryInt(L"SELECT sb_turnbackbkpg FROM [tblShiBiao] ORDER BY sb_id LIMIT 1"), 0);
        } else {
            EXPECT_TRUE(shown.empty());
            EXPECT_EQ(stale, 0) << "a style without turn-back links keeps them";
        }
        doc.ReleasePageFonts();
    }
}

}  // namespace
