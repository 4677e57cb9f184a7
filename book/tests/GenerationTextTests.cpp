// The texts the generator gives entries, over tables of settings: the
// generation labels of the Su and book styles, the 支下 text with its leader,
// the lineage memo of a block's first entry and the deceased's 公.
#include "book/tests/BookFixture.h"

#include <gtest/gtest.h>

namespace {

class GenerationTexts : public BookGenealogy {
protected:
    void Family() {
        ASSERT_GT(Insert(L"王德，王始祖长子，生子一/王德一/"), 0);
        ASSERT_GT(Insert(L"王德一，王德长子"), 0);
    }
    std::vector<std::wstring> Labels(const BookEntry* first) {
        std::vector<std::wstring> labels;
        for (const BookEntry* e = first; e; e = e->Next()) labels.push_back(Wide(e->generationLabel));
        return labels;
    }
};

TEST_F(GenerationTexts, GenerationLabelsOfTheBookAndSuStyles) {
    struct Case {
        int style;
        bool chinese;
        std::vector<std::wstring> labels;
    };
    // The poem 德仁义: the book styles add the generation's character with its 字辈 word.
    const Case cases[] = {
        {9, true, {L"第一世 德字辈", L"第二世 仁字辈", L"第三世 义字辈"}},
        {9, false, {L"第1世 德字辈", L"第2世 仁字辈", L"第3世 义字辈"}},
        {10, true, {L"第一世 德字辈", L"第二世 仁字辈", L"第三世 义字辈"}},
        {4, true, {L"第一世 德字辈", L"第二世 仁字辈", L"第三世 义字辈"}},
        {0, true, {L"", L"", L""}},
    };
    for (const Case& c : cases) {
        m_settings.Set(layout::kBookChineseGeneration, c.chinese);
        m_settings.Set(layout::kGenerationWordChar, static_cast<std::uint16_t>(L'辈'));
        OpenStyle(c.style, 0);
        ASSERT_TRUE(m_db.Exec(L"UPDATE [config] SET [行辈]='德仁义'"));
        Family();
        auto doc = Document();
        ASSERT_TRUE(Build(*doc));
        EXPECT_EQ(Labels(doc->firstEntry), c.labels) << "style " << c.style;
    }
}

TEST_F(GenerationTexts, BranchTextMemoAndTheDeceasedsGong) {
    m_settings.Set(layout::kPrintBranchInfo, true);
    m_settings.Set(layout::kBranchInfoLeader, static_cast<std::uint16_t>(L'▲'));
    m_settings.Set(layout::kDeceasedNameAddsGong, true);
    m_settings.Set(layout::kOldestLivingGeneration, 3);  // generations 1 and 2 count as deceased
    Open(0);
    Family();
    ASSERT_TRUE(m_db.Exec(L"UPDATE [tblShiBiao] SET sb_zhixia='长房' WHERE sb_min='王德'"));
    ASSERT_TRUE(m_db.Exec(L"UPDATE [tblShiXi] SET sx_memo='世居王家村' WHERE sx_id=1"));
    auto doc = Document();
    ASSERT_TRUE(Build(*doc));
    const BookEntry* founder = doc->firstEntry;
    ASSERT_NE(founder, nullptr);
    EXPECT_EQ(Wide(founder->displayName), L"王始祖");  // a name ending in 祖 gets no 公
    EXPECT_EQ(Wide(founder->lineageMemo), L"世居王家村");

    const BookEntry* de = Find(doc->firstEntry, L"王德公");
    ASSERT_NE(de, nullptr);
    EXPECT_EQ(Wide(de->displayName), L"王德公");
    EXPECT_EQ(Wide(de->zhixiaText), L"▲长房");
    const BookEntry* grandson = Find(doc->firstEntry, L"王德一");
    ASSERT_NE(grandson, nullptr);  // generation 3 may be alive: his name stays
    EXPECT_TRUE(grandson->zhixiaText.IsEmpty());
    EXPECT_TRUE(de->lineageMemo.IsEmpty());  // only the block's first entry
    EXPECT_EQ(de->relationClass, 0u);
}

}  // namespace
