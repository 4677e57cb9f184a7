/*
 * Builds small families through Insert and checks the tools that renumber their records: moving a
 * person with his descendants in the print order, swapping two records, and shifting ids to free a
 * gap. The results are read back as the order of names or as single columns. ExpectSound follows
 * the block moves and the filled gap, but not the swap.
 */
#include "lineage/PersonDeletion.h"
#include "lineage/tests/LinkingTestSupport.h"

namespace {

using PrintOrderTools = LinkingGenealogy;

TEST_F(PrintOrderTools, ASubtreeMovesAsOneBlockAndTwoRecordsSwap) {
    ASSERT_GT(Insert(L"王德，王始祖长子，生子二/王明/王亮/"), 0);
    ASSERT_GT(Insert(L"王明，王德长子，生子一/王光/"), 0);
    ASSERT_GT(Insert(L"王光，王明长子"), 0);
    ASSERT_GT(Insert(L"王亮，王德次子，生子一/王兴/"), 0);
    ASSERT_GT(Insert(L"王兴，王亮长子"), 0);
    const std::vector<std::wstring> before = {L"王始Z", L"王德", L"王明", L"王光", L"王亮", L"王兴"};
    ASSERT_EQ(PrintOrder(), before);
    // 王亮 with his son before 王明 (print order 3), and back after 王光.
    ASSERT_TRUE(MoveSubtreePrintOrder(m_context, IdOf(L"王亮"), Column(IdOf(L"王明"), L"sb_prnord")));
    ExpectSound();
    const std::vector<std::wstring> moved = {L"王始Z", L"王德", L"王亮", L"王兴", L"王明", L"王光"};
    EXPECT_EQ(PrintOrder(), moved);
    // The target is a position counted while the block still stands in its old place: 王光 is at 6
    // of six persons, so 7 means after the last one.
    ASSERT_TRUE(MoveSubtreePrintOrder(m_context, IdOf(L"王亮"), Column(IdOf(L"王光"), L"sb_prnord") + 1));
    ExpectSound();
    EXPECT_EQ(PrintOrder(), before);
    // Inside its own block nothing moves.
    EXPECT_TRUE(MoveSubtreePrintOrder(m_context, IdOf(L"王亮"), Column(IdOf(L"王亮"), L"sb_prnord")));
    EXPECT_EQ(PrintOrder(), before);
    // Only the two records change places, 4 with 6, and no relatives follow them. 王兴 therefore
    // ends up printed before his father 王亮, which depth-first order would not allow.
    EXPECT_TRUE(SwapPrintOrder(m_context, IdOf(L"王光"), IdOf(L"王兴")));
    const std::vector<std::wstring> swapped = {L"王始Z", L"王德", L"王明", L"王兴", L"王亮", L"王光"};
    EXPECT_EQ(PrintOrder(), swapped);
}

TEST_F(PrintOrderTools, MakingRoomForRecordsMovesEveryReferenceAlong) {
    ASSERT_GT(Insert(L"王德，王始祖长子，生子一/王明/"), 0);
    ASSERT_GT(Insert(L"王明，王德长子"), 0);
    const int count = m_db.QueryInt(L"SELECT COUNT(*) FROM [tblShiBiao]");
    EXPECT_FALSE(MakeRoomForRecords(m_context, 99, 2));  // no such record: nothing changes
    EXPECT_EQ(IdOf(L"王德"), 2);
    // Ids from 2 upwards shift by two, so 2 and 3 become 4 and 5, while the founder keeps id 1.
    // The print orders shift too, which leaves places 2 and 3 open for the new rows.
    ASSERT_TRUE(MakeRoomForRecords(m_context, 2, 2));
    EXPECT_EQ(IdOf(L"王德"), 4);
    EXPECT_EQ(IdOf(L"王明"), 5);
    EXPECT_EQ(Column(5, L"sb_fuid"), 4);
    EXPECT_EQ(Column(4, L"sb_fuid"), 1);
    EXPECT_EQ(Column(4, L"sb_prnord"), 4);
    EXPECT_EQ(m_db.QueryInt(L"SELECT COUNT(*) FROM [tblShiBiao]"), count);
    // The two freed ids are written as the caller's new records: sound again.
    ASSERT_TRUE(
        m_db.Exec(L"INSERT INTO [tblShiBiao](sb_id,sb_min,sb_fuid,sb_shi,sb_bei,sb_prnord,sb_sxid,sb_children) "
                  L"VALUES(2,'甲',1,2,2,2,1,1),(3,'乙',2,3,1,3,1,0)"));
    ASSERT_TRUE(m_db.Exec(L"UPDATE [tblShiBiao] SET sb_children=2 WHERE sb_id=1"));
    ASSERT_TRUE(m_db.Exec(L"UPDATE [tblShiXi] SET sx_peoples=sx_peoples+2 WHERE sx_id=1"));
    ExpectSound();
}

}  // namespace
