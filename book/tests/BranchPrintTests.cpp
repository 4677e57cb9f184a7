// Branch prints: the lineages chosen in the lineage table (sx_fangpu),
// extended to their ancestors' lineages through 房谱表, and in the family-tree
// work mode read from the volume's own person table that BOOKID names.
#include "book/tests/BookFixture.h"

#include <gtest/gtest.h>

namespace {

using NameList = std::vector<std::wstring>;

// Three lineages of two generations: 1 (王始祖, 王德), 2 (王三, 王四) and
// 3 (王五, 王六); lineage 3 is chosen.
class BranchPrint : public BookGenealogy {
protected:
    void SetUp() override {
        BookGenealogy::SetUp();
        Open(2);
        const wchar_t* const chain[] = {
            L"王德，王始祖长子，生子一/王三/",
            L"王三，王德长子，生子一/王四/",
            L"王四，王三长子，生子一/王五/",
            L"王五，王四长子，生子一/王六/",
            L"王六，王五长子",
        };
        for (const wchar_t* text : chain) ASSERT_GT(Insert(text), 0);
        ASSERT_EQ(m_db.QueryInt(L"SELECT COUNT(*) FROM [tblShiXi]"), 3);
        ASSERT_EQ(m_db.QueryInt(L"SELECT sb_sxid FROM [tblShiBiao] WHERE sb_min='王五'"), 3);
        ASSERT_TRUE(m_db.Exec(L"UPDATE [tblShiXi] SET sx_fangpu=(sx_id=3)"));
    }
    NameList Printed(bool ancestors) {
        m_settings.Set(layout::kBranchPrintAncestors, ancestors);
        auto doc = Document();
        EXPECT_TRUE(Build(*doc, true));
        EXPECT_EQ(doc->volumeLabelSuppressed, 1u);
        EXPECT_FALSE(m_db.TableExists(L"房谱表"));
        return Names(doc->firstEntry);
    }
};

TEST_F(BranchPrint, TheChosenLineageAloneOrWithItsAncestorsLineages) {
    EXPECT_EQ(Printed(false), (NameList{L"王五", L"王六"}));
    // Lineage 3 hangs from sx_zhi 2 (lineage 2), which hangs from sx_zhi 1.
    EXPECT_EQ(Printed(true), (NameList{L"王始祖", L"王德", L"王三", L"王四", L"王五", L"王六"}));
    // The chosen rows of the lineage table are not touched: 房谱表 holds the extension.
    EXPECT_EQ(m_db.QueryInt(L"SELECT COUNT(*) FROM [tblShiXi] WHERE sx_fangpu=1"), 1);
}

TEST_F(BranchPrint, ACycleInTheLineageLinksEndsTheWalk) {
    // Lineage 1 now hangs from lineage 2, which hangs from lineage 1.
    ASSERT_TRUE(m_db.Exec(L"UPDATE [tblShiXi] SET sx_yi=2 WHERE sx_id=1"));
    EXPECT_EQ(Printed(true), (NameList{L"王始祖", L"王德", L"王三", L"王四", L"王五", L"王六"}));
}

TEST_F(BranchPrint, FamilyTreeVolumesReadTheTableBookIdNames) {
    // A volume table of its own, where 王五 is recorded as 王五甲.
    ASSERT_TRUE(m_db.Exec(L"CREATE TABLE [tblVol2] AS SELECT * FROM [tblShiBiao]"));
    ASSERT_TRUE(m_db.Exec(L"UPDATE [tblVol2] SET sb_min='王五甲' WHERE sb_min='王五'"));
    ASSERT_TRUE(m_db.Exec(L"UPDATE [config] SET [workmode]=1"));
    struct Case {
        const wchar_t* tableName;
        NameList printed;
    };
    const Case cases[] = {
        {L"tblVol2", {L"王五甲", L"王六"}},
        {L"tblShiBiao", {L"王五", L"王六"}},
        // No table name: the volume's persons stand in the person table.
        {L"", {L"王五", L"王六"}},
        // Names of no person table are not read, nor run as SQL.
        {L"tblNoSuch", {}},
        {L"tblShiXi", {}},
        {L"tblShiBiao] WHERE 0; DROP TABLE [tblVol2", {}},
    };
    for (const Case& c : cases) {
        BoundQuery set(m_db, L"UPDATE [BOOKID] SET tblname=?1 WHERE bkid=2");
        set.Bind(1, c.tableName);
        ASSERT_TRUE(set.Run());
        auto doc = Document();
        ASSERT_TRUE(doc->source.FamilyTreeMode());
        // A lineage whose persons were not read gives no entries, and 打印表
        // is as empty: the model is complete.
        EXPECT_TRUE(Build(*doc, true)) << Narrow(c.tableName);
        EXPECT_EQ(Names(doc->firstEntry), c.printed) << Narrow(c.tableName);
        EXPECT_EQ(doc->unprintedReported, 0) << Narrow(c.tableName);
        EXPECT_TRUE(m_db.TableExists(L"tblVol2"));
    }
}

}  // namespace
