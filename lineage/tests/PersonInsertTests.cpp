#include "lineage/PersonDeletion.h"
#include "framework/KMessageSeam.h"
#include "lineage/tests/LinkingTestSupport.h"
#include "textengine/ParseErrors.h"

#include <map>
#include <set>
#include <tuple>

namespace {

using Genealogy = LinkingGenealogy;

TEST_F(Genealogy, FourGenerationsAreLinkedUnderTheirFathersInDepthFirstOrder) {
    ASSERT_GT(Insert(L"王德，王始祖长子，生子二/王明/王亮/，生女一/秀英适张门/"), 0);
    ASSERT_GT(Insert(L"王仁，王始祖次子，立胞兄王德之子王亮为嗣"), 0);
    // A daughter before her brothers: she is placed after them, by her code.
    ASSERT_GT(Insert(L"秀英，王德长女"), 0);
    ASSERT_GT(Insert(L"王明，王德长子，生子二/王光/王华/"), 0);
    ASSERT_GT(Insert(L"王亮，王德次子，生子一/王兴/"), 0);
    // The heir of 王仁 is found by the heir sentence of his adoptive father.
    PersonRecord heir;
    ASSERT_GT(Insert(L"王亮，王仁嗣子", -1, &heir), 0);
    EXPECT_EQ(heir.sb_fuid, IdOf(L"王仁"));
    EXPECT_EQ(heir.sb_bei, kRelationSiziHeir);
    EXPECT_EQ(heir.sb_shi, 3);
    ASSERT_GT(Insert(L"王光，王明长子"), 0);
    ASSERT_GT(Insert(L"王兴，王亮长子"), 0);
    // A son written in his father's list without his first character.
    ASSERT_GT(Insert(L"王华，王明次子"), 0);

    EXPECT_EQ(Column(1, L"sb_children"), 2);
    EXPECT_EQ(Column(IdOf(L"王德"), L"sb_children"), 3);
    EXPECT_EQ(Column(IdOf(L"秀英"), L"sb_bei"), 101);
    EXPECT_EQ(Column(IdOf(L"王兴"), L"sb_shi"), 4);
    // The founder's final 祖 is stored as its marker.
    const std::vector<std::wstring> expected = {L"王始Z", L"王德", L"王明", L"王光", L"王华",
                                                L"王亮",  L"王兴", L"秀英", L"王仁", L"王亮"};
    EXPECT_EQ(PrintOrder(), expected);
    // Every person stands in the founder's lineage, counted there.
    EXPECT_EQ(m_db.QueryInt(L"SELECT sx_peoples FROM [tblShiXi] WHERE sx_id=1"), 10);
    EXPECT_EQ(m_db.QueryInt(L"SELECT COUNT(*) FROM [tblShiBiao] WHERE sb_sxid<>1"), 0);
}

TEST_F(Genealogy, AChildMissingFromTheFathersListsGoesToTheUsersChoice) {
    const int de = Insert(L"王德，王始祖长子，生子一/王明/");
    ASSERT_GT(de, 0);
    const int count = m_db.QueryInt(L"SELECT COUNT(*) FROM [tblShiBiao]");
    // Searched: no record lists 王东, the user picks the father (or cancels).
    m_dialogs.chooseFather = 0;
    EXPECT_EQ(Insert(L"王东，王德长子"), -1);
    EXPECT_EQ(m_dialogs.chooseFatherCalls, 1);
    EXPECT_EQ(m_db.QueryInt(L"SELECT COUNT(*) FROM [tblShiBiao]"), count);
    // The father given: the user renames the child (or cancels).
    m_dialogs.renameOk = false;
    EXPECT_EQ(InsertUnder(L"王东，王德长子", de), -1);
    EXPECT_EQ(m_dialogs.renameCalls, 1);
    m_dialogs.renameOk = true;
    m_dialogs.renameTo = L"王明";
    PersonRecord r;
    EXPECT_GT(InsertUnder(L"王东，王德长子", de, -1, &r), 0);
    EXPECT_EQ(Wide(r.sb_min), L"王明");
    EXPECT_EQ(r.sb_fuid, de);
    // A father given who lists no son at all: linked without a question.
    const int ren = Insert(L"王仁，王始祖次子");
    ASSERT_GT(ren, 0);
    const int renames = m_dialogs.renameCalls, ranks = m_dialogs.rankCalls;
    EXPECT_GT(InsertUnder(L"王平，王仁长子", ren, -1, &r), 0);
    EXPECT_EQ(r.sb_fuid, ren);
    EXPECT_EQ(m_dialogs.renameCalls, renames);
    EXPECT_EQ(m_dialogs.rankCalls, ranks);
    // Picked by the user: linked although the lists do not name him.
    m_dialogs.chooseFather = de;
    EXPECT_GT(Insert(L"王东，王德次子", -1, &r), 0);
    EXPECT_EQ(r.sb_fuid, de);
    EXPECT_EQ(r.sb_shi, 3);
}

TEST_F(Genealogy, NamesakeFathersAreResolvedThroughTheSeam) {
    ASSERT_GT(Insert(L"王德，王始祖长子，生子一/王光/"), 0);
    ASSERT_GT(Insert(L"王仁，王始祖次子，生子一/王光/"), 0);
    ASSERT_GT(Insert(L"王光，王德长子，生子一/王兴/"), 0);
    ASSERT_GT(Insert(L"王光，王仁长子，生子一/王兴/"), 0);
    m_dialogs.bindSameName = 0;
    EXPECT_EQ(Insert(L"王兴，王光长子"), -1);
    ASSERT_EQ(m_dialogs.bindCalls, 1);
    ASSERT_EQ(m_dialogs.lastCandidates.size(), 2u);
    m_dialogs.bindSameName = 2;
    PersonRecord r;
    ASSERT_GT(Insert(L"王兴，王光长子", -1, &r), 0);
    EXPECT_EQ(r.sb_fuid, m_dialogs.lastCandidates[1].id);
    EXPECT_EQ(Column(r.sb_fuid, L"sb_fuid"), IdOf(L"王仁"));
    // The same name under the same father is refused.
    m_dialogs.bindSameName = 2;
    EXPECT_EQ(Insert(L"王兴，王光长子"), -1);
    EXPECT_EQ(m_lastCode, kErrAlreadyStored);
}

TEST_F(Genealogy, TheSiblingRankQuestionCorrectsOrKeepsOrRefuses) {
    ASSERT_GT(Insert(L"王德，王始祖长子，生子三/王甲/王乙/王丙/"), 0);
    m_dialogs.rankAnswer = SiblingRankAnswer::kYes;
    PersonRecord r;
    ASSERT_GT(Insert(L"王乙，王德长子", -1, &r), 0);
    EXPECT_EQ(r.sb_bei, 2);
    EXPECT_NE(m_dialogs.lastMessage.find(L"其父亲共生有 3 子(王甲、王乙、王丙)"), std::wstring::npos);
    EXPECT_NE(m_dialogs.lastMessage.find(L"应该为“次子”"), std::wstring::npos);
    // 幼子 listed last takes the ordinal without a question.
    const int before = m_dialogs.rankCalls;
    ASSERT_GT(Insert(L"王丙，王德幼子", -1, &r), 0);
    EXPECT_EQ(r.sb_bei, 3);
    EXPECT_EQ(m_dialogs.rankCalls, before);
    m_dialogs.rankAnswer = SiblingRankAnswer::kCancel;
    EXPECT_EQ(Insert(L"王甲，王德次子"), -1);
    m_dialogs.rankAnswer = SiblingRankAnswer::kNo;
    ASSERT_GT(Insert(L"王甲，王德次子", -1, &r), 0);
    EXPECT_EQ(r.sb_bei, 2);
}

TEST_F(Genealogy, APartialTextGetsPlaceholdersForTheMissingGenerationsInOneUnit) {
    const int de = Insert(L"王德，王始祖长子");
    ASSERT_GT(de, 0);
    GenealogyTextEngine engine;
    PersonRecord r;
    KString text(L"王远，字子远");
    ASSERT_TRUE(engine.ParseEntry(text, &r, true));
    const int id = engine.InsertPartialText(m_context, &r, 2, -1, de, 5, -1, 1, KBuffer(), KBuffer(), 0, 0, 0);
    ASSERT_GT(id, 0) << engine.GetErrorCode();
    ExpectSound();
    EXPECT_EQ(Column(id, L"sb_bei"), kRelationUnstated);
    EXPECT_EQ(Column(id, L"sb_shi"), 5);
    const int second = Column(id, L"sb_fuid");
    const int first = Column(second, L"sb_fuid");
    EXPECT_EQ(Text(second, L"sb_min"), L"失讳");
    EXPECT_EQ(Column(second, L"sb_shi"), 4);
    EXPECT_EQ(Column(first, L"sb_shi"), 3);
    EXPECT_EQ(Column(first, L"sb_fuid"), de);
    EXPECT_EQ(Column(first, L"sb_bei"), 1);
    // Not below the elder: refused before anything is written.
    PersonRecord again;
    KString text2(L"王近，字子近");
    ASSERT_TRUE(engine.ParseEntry(text2, &again, true));
    const int count = m_db.QueryInt(L"SELECT COUNT(*) FROM [tblShiBiao]");
    EXPECT_EQ(engine.InsertPartialText(m_context, &again, 2, -1, de, 2, -1, 1, KBuffer(), KBuffer(), 0, 0, 0), -1);
    EXPECT_EQ(engine.GetErrorCode(), kErrPartialGeneration);
    EXPECT_EQ(m_db.QueryInt(L"SELECT COUNT(*) FROM [tblShiBiao]"), count);
}

TEST_F(Genealogy, AFailedInsertInsideTheCallersTransactionLeavesEverythingAsItWas) {
    ASSERT_GT(Insert(L"王德，王始祖长子，生子一/乙/"), 0);
    ASSERT_TRUE(m_db.BeginTransaction());
    ASSERT_GT(Insert(L"王仁，王始祖次子"), 0);
    // The father's list would be completed to /王乙/, then the rank check refuses.
    m_dialogs.rankAnswer = SiblingRankAnswer::kCancel;
    const int count = m_db.QueryInt(L"SELECT COUNT(*) FROM [tblShiBiao]");
    EXPECT_EQ(Insert(L"王乙，王德次子"), -1);
    EXPECT_EQ(Text(IdOf(L"王德"), L"sb_zi1"), L"/乙/");
    EXPECT_EQ(m_db.QueryInt(L"SELECT COUNT(*) FROM [tblShiBiao]"), count);
    ASSERT_TRUE(m_db.CommitTransaction(true));
    EXPECT_EQ(IdOf(L"王仁") > 0, true);
    // Accepted (an only son entered as 长子, kept), the completed list stays.
    m_dialogs.rankAnswer = SiblingRankAnswer::kNo;
    ASSERT_GT(Insert(L"王乙，王德长子"), 0);
    EXPECT_EQ(Text(IdOf(L"王德"), L"sb_zi1"), L"/王乙/");
}

TEST_F(Genealogy, NamesWithPatternCharactersMatchOnlyThemselves) {
    ASSERT_GT(Insert(L"王德，王始祖长子，生子一/王X明/"), 0);
    ASSERT_GT(Insert(L"王仁，王始祖次子，生子一/王.明/"), 0);
    m_dialogs.chooseFather = 0;
    // 王德 lists 王X明, which an unescaped 王.明 would match.
    EXPECT_EQ(Insert(L"王.明，王德长子"), -1);
    EXPECT_EQ(m_dialogs.chooseFatherCalls, 1);
    PersonRecord r;
    ASSERT_GT(Insert(L"王.明，王仁长子", -1, &r), 0);
    EXPECT_EQ(r.sb_fuid, IdOf(L"王仁"));
}

TEST_F(Genealogy, FiveGenerationsPerLineageMakeAutomaticLineagesNamedAfterTheRightAncestors) {
    Open(5);
    ASSERT_GT(Insert(L"王德，王始祖长子，生子一/王明/"), 0);
    ASSERT_GT(Insert(L"王仁，王始祖次子，生子一/王亮/"), 0);
    ASSERT_GT(Insert(L"王明，王德长子，生子一/王光/"), 0);
    ASSERT_GT(Insert(L"王亮，王仁长子，生子一/王兴/"), 0);
    ASSERT_GT(Insert(L"王光，王明长子，生子二/王甲/王乙/"), 0);
    ASSERT_GT(Insert(L"王兴，王亮长子，生子一/王丙/"), 0);
    ASSERT_GT(Insert(L"王甲，王光长子，生子二/王丁/王庚/"), 0);
    ASSERT_GT(Insert(L"王乙，王光次子"), 0);
    ASSERT_GT(Insert(L"王丙，王兴长子，生子一/王戊/"), 0);
    ASSERT_GT(Insert(L"王丁，王甲长子"), 0);
    ASSERT_GT(Insert(L"王戊，王丙长子"), 0);
    // Generations 1-5 stay in the founder's lineage; generation 6 opens a block
    // named after the common ancestor above (the founder) and its own (gen 5).
    EXPECT_EQ(Column(IdOf(L"王甲"), L"sb_sxid"), 1);
    const int ding = Column(IdOf(L"王丁"), L"sb_sxid");
    EXPECT_EQ(Column(IdOf(L"王丙"), L"sb_sxid"), 1);
    const int wu = Column(IdOf(L"王戊"), L"sb_sxid");
    EXPECT_NE(ding, 1);
    EXPECT_NE(wu, 1);
    EXPECT_NE(wu, ding);
    BoundQuery names(m_db, L"SELECT sx_name, sx_shi, sx_yi, sx_zhi FROM [tblShiXi] WHERE sx_id=?1");
    names.Bind(1, ding);
    ASSERT_TRUE(names.Next());
    EXPECT_EQ(names.Text(0).substr(0, names.Text(0).find(L'\x05')), L"王始祖后裔王甲支下世系");
    EXPECT_EQ(names.Int(1), 6);
    EXPECT_EQ(names.Int(2), 1);
    EXPECT_EQ(names.Int(3), IdOf(L"王甲"));
    EXPECT_EQ(m_db.QueryIntF(L"SELECT sx_peoples FROM [tblShiXi] WHERE sx_id=%d", ding), 1);
    // A second person of that block under the same naming ancestors shares it.
    ASSERT_GT(Insert(L"王庚，王甲次子"), 0);
    EXPECT_EQ(Column(IdOf(L"王庚"), L"sb_sxid"), ding);
    EXPECT_EQ(m_db.QueryIntF(L"SELECT sx_peoples FROM [tblShiXi] WHERE sx_id=%d", ding), 2);

    // Rebuilding gives the same lineages to the same persons.
    const auto snapshot = [&] {
        std::map<std::wstring, std::tuple<int, int, std::wstring>> out;
        BoundQuery q(m_db,
                     L"SELECT p.sb_min, l.sx_yi, l.sx_zhi, l.sx_name FROM [tblShiBiao] p JOIN [tblShiXi] l "
                     L"ON l.sx_id=p.sb_sxid");
        while (q.Next()) out[q.Text(0) + std::to_wstring(q.Int(1))] = {q.Int(1), q.Int(2), q.Text(3)};
        return out;
    };
    const auto before = snapshot();
    ASSERT_TRUE(ResetLineages(m_context, -1));
    ExpectSound();
    EXPECT_EQ(snapshot(), before);

    // The remaining lineages go to the first volume of the program-managed
    // list, whatever its id.
    ASSERT_TRUE(m_db.Exec(L"UPDATE [BOOKID] SET bkord=2 WHERE bkid=2"));
    ASSERT_TRUE(
        m_db.Exec(L"INSERT INTO [BOOKID](bkid,name,tblname,pgstart,type,bkord,func) "
                  L"VALUES(7,'卷首','tblShiBiao',0,2,1,3)"));
    ASSERT_TRUE(ResetLineages(m_context, -1));
    ExpectSound();
    EXPECT_EQ(m_db.QueryInt(L"SELECT sx_book FROM [tblShiXi] WHERE sx_id=1"), 7);
}

TEST_F(Genealogy, DeletingTheHeadOfALineageHandsItOnAndASubtreeKeepsThePrintOrderWhole) {
    ASSERT_GT(Insert(L"王德，王始祖长子，生子二/王明/王亮/"), 0);
    ASSERT_GT(Insert(L"王明，王德长子，生子一/王光/"), 0);
    ASSERT_GT(Insert(L"王亮，王德次子"), 0);
    ASSERT_GT(Insert(L"王光，王明长子"), 0);
    ASSERT_GT(Insert(L"王仁，王始祖次子"), 0);
    // A founded lineage headed by 王亮 with 王仁 as its other member.
    const int liang = IdOf(L"王亮"), ren = IdOf(L"王仁");
    ASSERT_TRUE(
        m_db.Exec(L"INSERT INTO [tblShiXi](sx_shi,sx_yi,sx_zhi,sx_name,sx_book,sx_prnord,sx_peoples) "
                  L"VALUES(3,-1,0,'亮支',2,2,2)"));
    const int founded = static_cast<int>(m_db.LastInsertRowId());
    m_db.ExecF(L"UPDATE [tblShiXi] SET sx_zhi=%d WHERE sx_id=%d", liang, founded);
    m_db.ExecF(L"UPDATE [tblShiBiao] SET sb_sxid=%d WHERE sb_id IN (%d,%d)", founded, liang, ren);
    m_db.Exec(L"UPDATE [tblShiXi] SET sx_peoples=sx_peoples-2 WHERE sx_id=1");
    ExpectSound();

    EXPECT_TRUE(DeletePerson(m_context, liang, true, true));
    ExpectSound();
    EXPECT_EQ(m_db.QueryIntF(L"SELECT sx_zhi FROM [tblShiXi] WHERE sx_id=%d", founded), ren);
    EXPECT_EQ(m_db.QueryIntF(L"SELECT sx_peoples FROM [tblShiXi] WHERE sx_id=%d", founded), 1);
    EXPECT_TRUE(DeletePerson(m_context, ren, true, true));
    ExpectSound();
    EXPECT_EQ(m_db.QueryIntF(L"SELECT COUNT(*) FROM [tblShiXi] WHERE sx_id=%d", founded), 0);

    // 王明 with his son goes as one block.
    EXPECT_TRUE(DeletePerson(m_context, IdOf(L"王明"), true, true));
    ExpectSound();
    const std::vector<std::wstring> left = {L"王始Z", L"王德"};
    EXPECT_EQ(PrintOrder(), left);
    EXPECT_EQ(Column(IdOf(L"王德"), L"sb_children"), 0);
    // The founder is refused in the professional work mode, with the message.
    int boxes = 0;
    KScopedMessageBoxResponder answer([&](const KMessageBoxRequest& r) {
        ++boxes;
        EXPECT_STREQ(r.text, L"不能删除始祖的资料！");
        return IDOK;
    });
    EXPECT_FALSE(DeletePerson(m_context, 1, true, true));
    EXPECT_EQ(boxes, 1);
}

TEST_F(Genealogy, DeletingALinkedDetailRecordLetsItsSummaryEntriesBeLinkedAgain) {
    const int de = Insert(L"王德，王始祖长子");
    ASSERT_GT(de, 0);
    m_db.ExecF(
        L"INSERT INTO [tblShiBiao](sb_min,sb_fuid,sb_shi,sb_bei,sb_bx,sb_detail,sb_prnord,sb_sxid) "
        L"VALUES('王德',1,2,2,2,%d,3,1)",
        de);
    m_db.Exec(L"UPDATE [tblShiBiao] SET sb_children=2 WHERE sb_id=1");
    m_db.Exec(L"UPDATE [tblShiXi] SET sx_peoples=3 WHERE sx_id=1");
    ExpectSound();
    EXPECT_TRUE(DeletePerson(m_context, de, true, true));
    ExpectSound();
    EXPECT_EQ(m_db.QueryInt(L"SELECT sb_bx FROM [tblShiBiao] WHERE sb_min='王德'"), 1);
    EXPECT_EQ(m_db.QueryInt(L"SELECT sb_detail FROM [tblShiBiao] WHERE sb_min='王德'"), -1);
}

TEST_F(Genealogy, CorrectingTheLineageNeverOffersTheOwnDescendants) {
    ASSERT_GT(Insert(L"王德，王始祖长子，生子一/王明/"), 0);
    ASSERT_GT(Insert(L"王仁，王始祖次子，生子一/王德/"), 0);
    ASSERT_GT(Insert(L"王明，王德长子，生子一/王德/"), 0);
    ASSERT_GT(Insert(L"王德，王明长子，生子一/王明/"), 0);  // his grandson of the same name lists a 王明 too
    ASSERT_GT(Insert(L"王德，王仁长子，生子一/王明/"), 0);
    const int ming = IdOf(L"王明");
    EXPECT_EQ(CorrectPersonLineage(m_context, ming), 0);
    ASSERT_EQ(m_dialogs.lastCandidates.size(), 1u);
    EXPECT_EQ(Column(m_dialogs.lastCandidates[0].id, L"sb_fuid"), IdOf(L"王仁"));
}

}  // namespace

namespace {

// The only other 王德 who lists a 王明 is 王明's own son: nothing can be
// offered, and the user is told why instead of nothing happening.
TEST_F(Genealogy, CorrectingTheLineageWithOnlyDescendantsAsCandidatesSaysWhy) {
    ASSERT_GT(Insert(L"王德，王始祖长子，生子一/王明/"), 0);
    ASSERT_GT(Insert(L"王明，王德长子，生子一/王德/"), 0);
    ASSERT_GT(Insert(L"王德，王明长子，生子一/王明/"), 0);
    const int ming = IdOf(L"王明");
    const int warned = m_dialogs.warnCalls;
    EXPECT_EQ(CorrectPersonLineage(m_context, ming), 0);
    EXPECT_EQ(m_dialogs.warnCalls, warned + 1);
    EXPECT_NE(m_dialogs.lastMessage.find(L"后代"), std::wstring::npos) << NarrowText(m_dialogs.lastMessage);
}

}  // namespace
