// Carrying a changed father down to his descendants: their generations by
// relation code, their lineages and base lineages with the lineage counters
// (PropagateLineage), and moves from one old-book lineage to another
// (PropagateOldLineage).
#include "lineage/PersonDeletion.h"
#include "lineage/tests/LinkingTestSupport.h"

#include "framework/KTransaction.h"

namespace {

// As its callers run it: inside one transaction, kept only when it succeeded.
bool Propagate(const LinkingContext& context, int fatherGeneration, int fatherId, KBusyWnd* busy) {
    KTransaction unit(*context.db);
    if (!PropagateLineage(context, fatherGeneration, fatherId, busy)) return false;
    EXPECT_TRUE(unit.Commit());
    return true;
}

using Propagation = LinkingGenealogy;

struct StepCase {
    const char* name;
    int code;
    int step;  // generations below the father
};

class GenerationStep : public LinkingGenealogy, public ::testing::WithParamInterface<StepCase> {};

}  // namespace

TEST_P(GenerationStep, FollowsTheRelationCodeDownTheLine) {
    const StepCase& c = GetParam();
    ASSERT_GT(Insert(L"王德，王始祖长子，生子一/王明/"), 0);
    ASSERT_GT(Insert(L"王明，王德长子，生子一/王光/"), 0);
    ASSERT_GT(Insert(L"王光，王明长子"), 0);
    const int de = IdOf(L"王德"), ming = IdOf(L"王明"), guang = IdOf(L"王光");
    // The son's code changed (and every generation below is stale).
    ASSERT_TRUE(m_db.ExecF(L"UPDATE [tblShiBiao] SET sb_bei=%d, sb_shi=40 WHERE sb_id=%d", c.code, de));
    ASSERT_TRUE(m_db.ExecF(L"UPDATE [tblShiBiao] SET sb_shi=50 WHERE sb_id IN (%d,%d)", ming, guang));
    EXPECT_TRUE(Propagate(m_context, 1, 1, nullptr));
    EXPECT_EQ(Column(de, L"sb_shi"), 1 + c.step);
    EXPECT_EQ(Column(ming, L"sb_shi"), 2 + c.step);
    EXPECT_EQ(Column(guang, L"sb_shi"), 3 + c.step);
    for (int id : {de, ming, guang}) {
        EXPECT_EQ(Column(id, L"sb_sxid"), 1);
        EXPECT_EQ(Column(id, L"sb_shizu"), 1);
    }
    ExpectSound();
}

INSTANTIATE_TEST_SUITE_P(Table, GenerationStep,
                         ::testing::Values(StepCase{"son", 1, 1}, StepCase{"unstatedSon", 0, 1},
                                           StepCase{"daughter", 101, 1}, StepCase{"heir", 1000, 1},
                                           StepCase{"tiaoHeir", 2001, 1}, StepCase{"tiaoGrandson", 91, 2},
                                           StepCase{"siGrandson", 92, 2}, StepCase{"grandsonHeir", 3000, 2},
                                           StepCase{"chengTiaoGrandson", 4000, 2},
                                           StepCase{"tiaoGrandsonBySentence", 4003, 2},
                                           StepCase{"greatGrandsonHeir", 5000, 3}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Propagation, ALineageFoundedAtASonTakesHisDescendantsAndTheirCounts) {
    ASSERT_GT(Insert(L"王德，王始祖长子，生子二/王明/王亮/"), 0);
    ASSERT_GT(Insert(L"王仁，王始祖次子"), 0);
    ASSERT_GT(Insert(L"王明，王德长子，生子一/王光/"), 0);
    ASSERT_GT(Insert(L"王亮，王德次子"), 0);
    ASSERT_GT(Insert(L"王光，王明长子"), 0);
    const int de = IdOf(L"王德");
    ASSERT_EQ(m_db.QueryInt(L"SELECT sx_peoples FROM [tblShiXi] WHERE sx_id=1"), 6);
    // 王德 heads a lineage of his own now (as splitting a lineage leaves him).
    ASSERT_TRUE(
        m_db.ExecF(L"INSERT INTO [tblShiXi](sx_shi,sx_yi,sx_zhi,sx_name,sx_book,sx_memo,sx_prnord,sx_fangpu,"
                   L"sx_peoples) VALUES(2,-1,%d,'东房世系',2,'',(SELECT MAX(sx_prnord)+1 FROM [tblShiXi]),0,1)",
                   de));
    const int east = static_cast<int>(m_db.LastInsertRowId());
    ASSERT_TRUE(m_db.ExecF(L"UPDATE [tblShiBiao] SET sb_sxid=%d, sb_shizu=%d WHERE sb_id=%d", east, east, de));
    ASSERT_TRUE(m_db.Exec(L"UPDATE [tblShiXi] SET sx_peoples=5 WHERE sx_id=1"));
    EXPECT_TRUE(Propagate(m_context, 2, de, nullptr));
    for (const wchar_t* name : {L"王明", L"王亮", L"王光"}) {
        EXPECT_EQ(Column(IdOf(name), L"sb_sxid"), east) << Narrow(name);
        EXPECT_EQ(Column(IdOf(name), L"sb_shizu"), east) << Narrow(name);
    }
    EXPECT_EQ(Column(IdOf(L"王仁"), L"sb_sxid"), 1) << "not below 王德";
    EXPECT_EQ(m_db.QueryIntF(L"SELECT sx_peoples FROM [tblShiXi] WHERE sx_id=%d", east), 4);
    EXPECT_EQ(m_db.QueryInt(L"SELECT sx_peoples FROM [tblShiXi] WHERE sx_id=1"), 2);
    ExpectSound();
    // Nothing differs any more: a second run changes nothing.
    EXPECT_TRUE(Propagate(m_context, 2, de, nullptr));
    EXPECT_EQ(m_db.QueryIntF(L"SELECT sx_peoples FROM [tblShiXi] WHERE sx_id=%d", east), 4);
    ExpectSound();
}

TEST_F(Propagation, AGenerationPushedIntoTheNextBlockMakesItsLineageAndTheWayBackDeletesIt) {
    Open(5);
    ASSERT_GT(Insert(L"王德，王始祖长子，生子一/王明/"), 0);
    ASSERT_GT(Insert(L"王明，王德长子，生子一/王光/"), 0);
    ASSERT_GT(Insert(L"王光，王明长子，生子一/王甲/"), 0);
    ASSERT_GT(Insert(L"王甲，王光长子，生子一/王丁/"), 0);
    ASSERT_GT(Insert(L"王丁，王甲长子"), 0);
    const int jia = IdOf(L"王甲"), ding = IdOf(L"王丁");
    ASSERT_EQ(Column(jia, L"sb_shi"), 5);
    ASSERT_EQ(Column(jia, L"sb_sxid"), 1);
    const int lineagesBefore = m_db.QueryInt(L"SELECT COUNT(*) FROM [tblShiXi]");
    const int automatic = Column(ding, L"sb_sxid");
    ASSERT_NE(automatic, 1);
    // 王甲 is recorded as 王光's great-grandson heir: three generations below
    // him, generation 7, the next block of five.
    ASSERT_TRUE(m_db.ExecF(L"UPDATE [tblShiBiao] SET sb_bei=5000 WHERE sb_id=%d", jia));
    EXPECT_TRUE(Propagate(m_context, 4, IdOf(L"王光"), nullptr));
    EXPECT_EQ(Column(jia, L"sb_shi"), 7);
    EXPECT_EQ(Column(ding, L"sb_shi"), 8);
    const int pushed = Column(jia, L"sb_sxid");
    EXPECT_NE(pushed, 1);
    EXPECT_EQ(Column(ding, L"sb_sxid"), pushed) << "father and son in one block share its lineage";
    BoundQuery row(m_db, L"SELECT sx_name, sx_shi, sx_peoples FROM [tblShiXi] WHERE sx_id=?1");
    row.Bind(1, pushed);
    ASSERT_TRUE(row.Next());
    const std::wstring name = row.Text(0).substr(0, row.Text(0).find(L'\x05'));
    EXPECT_NE(name.find(L"后裔"), std::wstring::npos) << Narrow(name);
    EXPECT_EQ(name.substr(name.size() - 4), L"支下世系") << Narrow(name);
    EXPECT_EQ(row.Int(1), 6);
    EXPECT_EQ(row.Int(2), 2);
    EXPECT_EQ(m_db.QueryIntF(L"SELECT COUNT(*) FROM [tblShiXi] WHERE sx_id=%d", automatic), 0)
        << "王丁's emptied lineage is deleted";
    ExpectSound();

    // Back to a son: generation 5 again, the founder's lineage, and the
    // lineage of the pushed block is gone with its last member.
    ASSERT_TRUE(m_db.ExecF(L"UPDATE [tblShiBiao] SET sb_bei=1 WHERE sb_id=%d", jia));
    EXPECT_TRUE(Propagate(m_context, 4, IdOf(L"王光"), nullptr));
    EXPECT_EQ(Column(jia, L"sb_shi"), 5);
    EXPECT_EQ(Column(jia, L"sb_sxid"), 1);
    EXPECT_EQ(Column(ding, L"sb_shi"), 6);
    EXPECT_NE(Column(ding, L"sb_sxid"), 1);
    EXPECT_EQ(m_db.QueryIntF(L"SELECT COUNT(*) FROM [tblShiXi] WHERE sx_id=%d", pushed), 0);
    EXPECT_EQ(m_db.QueryInt(L"SELECT COUNT(*) FROM [tblShiXi]"), lineagesBefore);
    ExpectSound();
}

TEST_F(Propagation, AFatherLineThatRunsInACircleEnds) {
    ASSERT_GT(Insert(L"王德，王始祖长子"), 0);
    // Two stored persons named as each other's father: every pass changes
    // their generations again.
    ASSERT_TRUE(
        m_db.Exec(L"INSERT INTO [tblShiBiao](sb_id,sb_min,sb_fuid,sb_shi,sb_bei,sb_sxid,sb_shizu,sb_prnord) "
                  L"VALUES(50,'王甲',51,3,1,1,1,3),(51,'王乙',50,4,1,1,1,4)"));
    // The walk stops at its bound and fails: the caller keeps nothing of it.
    EXPECT_FALSE(Propagate(m_context, 2, 50, nullptr));
    EXPECT_EQ(Column(50, L"sb_shi"), 3);
    EXPECT_EQ(Column(51, L"sb_shi"), 4);
}

// A write of the walk that fails is reported, so the caller rolls it all back.
TEST_F(Propagation, AFailedWriteIsReportedAndTheCallerKeepsNothing) {
    ASSERT_GT(Insert(L"王德，王始祖长子，生子一/王明/"), 0);
    ASSERT_GT(Insert(L"王明，王德长子，生子一/王光/"), 0);
    ASSERT_GT(Insert(L"王光，王明长子"), 0);
    const int de = IdOf(L"王德"), guang = IdOf(L"王光");
    ASSERT_TRUE(m_db.ExecF(L"UPDATE [tblShiBiao] SET sb_bei=3000 WHERE sb_id=%d", de));
    ASSERT_TRUE(
        m_db.ExecF(L"CREATE TEMP TRIGGER [no_grandson] BEFORE UPDATE OF sb_shi ON main.[tblShiBiao] "
                   L"WHEN NEW.sb_id=%d BEGIN SELECT RAISE(ABORT, 'injected'); END",
                   guang));
    EXPECT_FALSE(Propagate(m_context, 1, 1, nullptr));
    ASSERT_TRUE(m_db.Exec(L"DROP TRIGGER [no_grandson]"));
    EXPECT_EQ(Column(de, L"sb_shi"), 2) << "the generations written before the failure went back";
    EXPECT_EQ(Column(guang, L"sb_shi"), 4);
    // The relation set above is the one unsound value; with it put back the
    // volume is sound.
    ASSERT_TRUE(m_db.ExecF(L"UPDATE [tblShiBiao] SET sb_bei=1 WHERE sb_id=%d", de));
    ExpectSound();
}

// ---- old-book lineages ------------------------------------------------------------

namespace {

struct OldMoveCase {
    const char* name;
    bool arrangement;  // the old-lineage arrangement (layout +1698)
    bool headMoved;    // the father himself already stands in the new lineage
};

class OldLineageMove : public ::testing::TestWithParam<OldMoveCase> {
protected:
    void SetUp() override {
        NewGenealogyRows rows;
        rows.surname = L"王";
        rows.name = L"王氏宗谱";
        rows.withOldLineages = true;
        ASSERT_TRUE(CreateGenealogyDatabase(m_db, m_folder.File(L"old.ZPD").c_str(), nullptr, 0, rows));
        m_settings.Set(layout::kOldGenealogyMode, GetParam().arrangement);
        m_context = LinkingContext::Read(m_db, L"tblShiBiao", m_settings);
        ASSERT_TRUE(m_db.Exec(L"DELETE FROM [tblYuanXi]"));
        // Old lineages 1 (the founder's), 2 (王德's) and 3 (the one he moves to).
        for (int id = 1; id <= 3; ++id)
            ASSERT_TRUE(
                m_db.ExecF(L"INSERT INTO [tblYuanXi](sx_id,sx_shi,sx_yi,sx_zhi,sx_name,sx_book,sx_memo,"
                           L"sx_prnord,sx_fangpu,sx_peoples) VALUES(%d,%d,-1,%d,'旧谱%d',1,'',%d,0,0)",
                           id, id, id == 3 ? 0 : id, id, id));
        // 王始(1) - 王德(2) - {王甲(3) - 王丙(5), 王乙(4, another old lineage) - 王丁(6)},
        // in depth-first print order.
        const struct {
            int id, father, generation, old, order;
            const wchar_t* name;
        } persons[] = {{1, -1, 1, 1, 1, L"王始"}, {2, 1, 2, 2, 2, L"王德"}, {3, 2, 3, 2, 3, L"王甲"},
                       {4, 2, 3, 1, 5, L"王乙"},  {5, 3, 4, 2, 4, L"王丙"}, {6, 4, 4, 2, 6, L"王丁"}};
        for (const auto& p : persons) {
            BoundQuery insert(m_db,
                              L"INSERT INTO [tblShiBiao](sb_id,sb_min,sb_fuid,sb_shi,sb_bei,sb_yxid,sb_shizu,sb_sxid,"
                              L"sb_prnord) VALUES(?1,?2,?3,?4,1,?5,?5,1,?6)");
            insert.Bind(1, p.id)
                .Bind(2, p.name)
                .Bind(3, p.father)
                .Bind(4, p.generation)
                .Bind(5, p.old)
                .Bind(6, p.order);
            ASSERT_TRUE(insert.Run());
        }
        ASSERT_TRUE(
            m_db.Exec(L"UPDATE [tblShiBiao] SET sb_children=(SELECT COUNT(*) FROM [tblShiBiao] c "
                      L"WHERE c.sb_fuid=[tblShiBiao].sb_id)"));
        ASSERT_TRUE(
            m_db.Exec(L"UPDATE [tblYuanXi] SET sx_peoples=(SELECT COUNT(*) FROM [tblShiBiao] "
                      L"WHERE sb_yxid=sx_id)"));
        ASSERT_TRUE(m_db.Exec(L"UPDATE [tblShiXi] SET sx_peoples=6 WHERE sx_id=1"));
        if (GetParam().headMoved) {
            ASSERT_TRUE(m_db.Exec(L"UPDATE [tblShiBiao] SET sb_yxid=3, sb_shizu=3 WHERE sb_id=2"));
            ASSERT_TRUE(m_db.Exec(L"UPDATE [tblYuanXi] SET sx_peoples=sx_peoples-1 WHERE sx_id=2"));
            ASSERT_TRUE(m_db.Exec(L"UPDATE [tblYuanXi] SET sx_peoples=sx_peoples+1 WHERE sx_id=3"));
        }
    }
    void TearDown() override { m_db.Close(); }
    int Column(int id, const wchar_t* column) {
        return m_db.QueryIntF(L"SELECT %s FROM [tblShiBiao] WHERE sb_id=%d", column, id);
    }
    int Peoples(int lineage) {
        return m_db.QueryIntF(L"SELECT IFNULL((SELECT sx_peoples FROM [tblYuanXi] WHERE sx_id=%d),-1)", lineage);
    }

    testsupport::ScratchFolder m_folder;
    KDatabase m_db;
    LayoutSettings m_settings;
    LinkingContext m_context;
};

}  // namespace

TEST_P(OldLineageMove, TakesTheDescendantsOfTheLineageAlongAndDropsItWhenEmptied) {
    const OldMoveCase& c = GetParam();
    EXPECT_TRUE(PropagateOldLineage(m_context, 0, 2, 2, 3));
    // 王甲 and his son follow; 王乙 stands in another old lineage, so neither
    // he nor his son 王丁 (although of lineage 2) is moved.
    EXPECT_EQ(Column(3, L"sb_yxid"), 3);
    EXPECT_EQ(Column(5, L"sb_yxid"), 3);
    EXPECT_EQ(Column(4, L"sb_yxid"), 1);
    EXPECT_EQ(Column(6, L"sb_yxid"), 2);
    // The base lineage follows only in the old-lineage arrangement.
    EXPECT_EQ(Column(3, L"sb_shizu"), c.arrangement ? 3 : 2);
    EXPECT_EQ(Column(5, L"sb_shizu"), c.arrangement ? 3 : 2);
    EXPECT_EQ(Column(3, L"sb_sxid"), 1) << "the program-managed lineage is not touched";
    EXPECT_EQ(Peoples(3), c.headMoved ? 3 : 2);
    // Lineage 2 keeps 王丁 (and 王德 unless he moved first): never emptied here.
    EXPECT_EQ(Peoples(2), c.headMoved ? 1 : 2);
    const std::vector<std::wstring> faults = CheckVolumeInvariants(m_context);
    EXPECT_TRUE(faults.empty()) << NarrowText(JoinInvariantFaults(faults));
}

TEST_P(OldLineageMove, TheLastMembersLeavingDeleteTheLineageAndCloseItsPrintOrder) {
    // Without 王丁 the lineage empties once 王甲's line has moved.
    ASSERT_TRUE(m_db.Exec(L"UPDATE [tblShiBiao] SET sb_yxid=1, sb_shizu=1 WHERE sb_id=6"));
    ASSERT_TRUE(m_db.Exec(L"UPDATE [tblYuanXi] SET sx_peoples=sx_peoples-1 WHERE sx_id=2"));
    ASSERT_TRUE(m_db.Exec(L"UPDATE [tblYuanXi] SET sx_peoples=sx_peoples+1 WHERE sx_id=1"));
    EXPECT_TRUE(PropagateOldLineage(m_context, 0, 2, 2, 3));
    if (GetParam().headMoved) {
        EXPECT_EQ(Peoples(2), -1) << "nobody names lineage 2 any more";
        EXPECT_EQ(m_db.QueryInt(L"SELECT sx_prnord FROM [tblYuanXi] WHERE sx_id=3"), 2) << "the gap is closed";
    } else {
        EXPECT_EQ(Peoples(2), 1) << "王德 himself still stands in it";
    }
    const std::vector<std::wstring> faults = CheckVolumeInvariants(m_context);
    EXPECT_TRUE(faults.empty()) << NarrowText(JoinInvariantFaults(faults));
}

INSTANTIATE_TEST_SUITE_P(Table, OldLineageMove,
                         ::testing::Values(OldMoveCase{"programManaged", false, false},
                                           OldMoveCase{"programManagedHeadMoved", false, true},
                                           OldMoveCase{"oldArrangement", true, false},
                                           OldMoveCase{"oldArrangementHeadMoved", true, true}),
                         [](const auto& info) { return std::string(info.param.name); });
