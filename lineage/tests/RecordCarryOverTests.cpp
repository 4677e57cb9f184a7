// Carrying a new name over to the father's lists, and the children's codes
// after their lists, on a family with an adopted son and married daughters.
#include "lineage/RecordCarryOver.h"

#include "framework/KRecordset.h"
#include "lineage/RecordEditing.h"
#include "lineage/tests/LinkingTestSupport.h"
#include "textengine/PersonRows.h"

#include <string>

namespace {

// Shares one father, 王德, whose lists name two sons, two daughters and an adopted son. Only 秀英 and
// 王义 get records of their own here; a test that needs the sons' records inserts them itself.
class CarryOverTest : public LinkingGenealogy {
protected:
    void SetUp() override {
        LinkingGenealogy::SetUp();
        m_de = Insert(L"王德，王始祖长子，生子二/王明/王亮/，生女二/秀英适张门/秀兰/，养子一/王义/");
        // A fatal failure in SetUp also keeps the test body from running, so the tests can rely on
        // these three ids.
        ASSERT_GT(m_de, 0);
        m_xiuying = Insert(L"秀英，王德长女");
        m_yi = Insert(L"王义，王德养子");
        ASSERT_GT(m_xiuying, 0);
        ASSERT_GT(m_yi, 0);
    }

    PersonRecord Read(int id) {
        KRecordset row(&m_db);
        PersonRecord r;
        // EXPECT is used because ASSERT cannot stand in a function that returns a value. A missing
        // row is thus reported and an unfilled record returned.
        EXPECT_TRUE(row.OpenF(L"SELECT * FROM [tblShiBiao] WHERE sb_id=%d", id) && !row.IsEOF());
        if (!row.IsEOF()) ReadPersonRecord(row, &r, false, PersonReadContextFor(m_context));
        return r;
    }

    int m_de = -1, m_xiuying = -1, m_yi = -1;
};

struct RenameCase {
    const char* name;
    const wchar_t* person;  // stored name of the child renamed
    const wchar_t* newName;
    const wchar_t* column;  // the father's list that names the child
    const wchar_t* listAfter;
};

class CarryOverRename : public CarryOverTest, public ::testing::WithParamInterface<RenameCase> {};

}  // namespace

TEST_P(CarryOverRename, RewritesTheFathersListThatNamesTheChild) {
    const RenameCase& c = GetParam();
    const int id = IdOf(c.person);
    ASSERT_GT(id, 0);
    PersonRecord r = Read(id);
    KString newName(c.newName);
    // The record was read before the change, so r.sb_min still holds the old name, which is what
    // has to be found in the father's list. One call must update both that list and the child's
    // own row.
    ASSERT_TRUE(PropagateRename(m_context, r, r.sb_min, newName));
    EXPECT_EQ(Text(m_de, c.column), c.listAfter);
    EXPECT_EQ(Text(id, L"sb_min"), c.newName);
    ExpectSound();
}

// In the daughter's case only 秀英 is replaced: the marriage words 适张门 after her name and the next
// entry 秀兰 must survive.
INSTANTIATE_TEST_SUITE_P(Table, CarryOverRename,
                         ::testing::Values(RenameCase{"adoptedSon", L"王义", L"王礼", L"sb_yangzi", L"/王礼/"},
                                           RenameCase{"marriedDaughter", L"秀英", L"秀华", L"sb_nv1",
                                                      L"/秀华适张门/秀兰/"}),
                         [](const ::testing::TestParamInfo<RenameCase>& info) { return std::string(info.param.name); });

TEST_F(CarryOverTest, ChildrenAreCodedByTheirPlaceInTheList) {
    const int ming = Insert(L"王明，王德长子");
    const int liang = Insert(L"王亮，王德次子");
    ASSERT_GT(liang, 0);
    // The list passed in decides, not the rank each son was entered with: 王亮 came in as second son
    // but stands first here, so he gets 1 and 王明 gets 2.
    ASSERT_TRUE(RenumberChildRelations(m_context, m_de, KString(L"/王亮/王明/"), 0, false, false, 1));
    EXPECT_EQ(Column(liang, L"sb_bei"), 1);
    EXPECT_EQ(Column(ming, L"sb_bei"), 2);
    ASSERT_TRUE(RenumberChildRelations(m_context, m_de, KString(L"/王明（早殇）/"), 0, false, false, 1));
    EXPECT_EQ(Column(ming, L"sb_bei"), 0) << "a single son is plain 子, his note cut off";
    // The 100 passed in is the base of the daughters' codes. A single daughter gets the base
    // itself, just as the single son above got 0.
    ASSERT_TRUE(RenumberChildRelations(m_context, m_de, KString(L"/秀英适张门/"), 100, false, false, 2));
    EXPECT_EQ(Column(m_xiuying, L"sb_bei"), 100) << "a single daughter, her marriage words cut off";
}

TEST_F(CarryOverTest, TheNamesTextJoinsTheListsWithoutNotes) {
    PersonRecord r = Read(m_de);
    ChildLists lists;
    CollectChildLists(r, lists);
    // The joined text runs sons, daughters, adopted son, and keeps the marriage words. 王义 appears
    // only here, not in the list of sons.
    EXPECT_TRUE(lists.names == L"/王明/王亮/秀英适张门/秀兰/王义/");
    EXPECT_TRUE(lists.sons == L"/王明/王亮/");
    EXPECT_TRUE(lists.daughters == L"/秀英适张门/秀兰/");
    EXPECT_EQ(lists.signature.GetLength(), 32);
    EXPECT_EQ(lists.signature.GetAt(0), L'a');
    EXPECT_EQ(lists.signature.GetAt(1), L'b');
    EXPECT_EQ(lists.signature.GetAt(2), L'A');
    // This changes the record in memory only. The same lists object is filled a second time, so
    // the call must replace the earlier contents; appending would give each name twice.
    r.sb_zi[0] = L"/王明（早殇）/王亮/";
    CollectChildLists(r, lists);
    EXPECT_TRUE(lists.names == L"/王明/王亮/秀英适张门/秀兰/王义/");
}
