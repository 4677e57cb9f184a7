// A person who heads an old lineage that has no head yet founds it: it takes
// his generation as its start, him as its head and one member, and its place
// in the old lineages' print order after the last numbered old lineage of its
// volume, or of the nearest earlier volume that has one, or first of all when
// none has.
#include "lineage/PersonDeletion.h"
#include "lineage/tests/LinkingTestSupport.h"

namespace {

class OldLineageFounding : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(CreateOldBookGenealogy(m_db, m_folder.File(L"found.ZPD")));
        m_settings.Set(layout::kOldGenealogyMode, true);
        ReadContextWithFounder(m_db, m_settings, m_dialogs, m_context, m_assigner);
        if (HasFatalFailure()) return;
        ASSERT_TRUE(
            m_db.Exec(L"UPDATE [tblYuanXi] SET sx_shi=1, sx_book=1, sx_prnord=1, sx_peoples=(SELECT COUNT(*) FROM "
                      L"[tblShiBiao] WHERE sb_yxid=1) WHERE sx_id=1"));
        ExpectSound();
    }
    void TearDown() override {
        m_assigner.reset();
        m_db.Close();
    }

    void AddOldLineage(int id, int volume, int printOrder) {
        ASSERT_TRUE(
            m_db.ExecF(L"INSERT INTO [tblYuanXi](sx_id,sx_shi,sx_yi,sx_zhi,sx_name,sx_book,sx_prnord,sx_peoples) "
                       L"VALUES(%d,0,-1,0,'房%d',%d,%d,0)",
                       id, id, volume, printOrder));
    }
    int Lineage(int id, const wchar_t* column) {
        return m_db.QueryIntF(L"SELECT %s FROM [tblYuanXi] WHERE sx_id=%d", column, id);
    }
    void ExpectSound() {
        const std::vector<std::wstring> faults = CheckVolumeInvariants(m_context);
        EXPECT_TRUE(faults.empty()) << NarrowText(JoinInvariantFaults(faults));
    }

    testsupport::ScratchFolder m_folder;
    KDatabase m_db;
    LayoutSettings m_settings;
    LinkingContext m_context;
    ScriptedDialogs m_dialogs;
    std::unique_ptr<BlockLineageAssigner> m_assigner;
};

struct PlaceCase {
    const char* name;
    int founderVolume;  // the founder's old lineage 1, print order 1
    int volume;         // the volume of old lineage 5, which 王德 founds
    int place;          // its print order after the insert
};

class OldLineagePlace : public OldLineageFounding, public ::testing::WithParamInterface<PlaceCase> {};

}  // namespace

// Old lineages 2 (volume 2, print order 2) and 3 (volume 4, print order 3)
// stand beside the founder's; old lineage 5 has no head and no place.
TEST_P(OldLineagePlace, TheNewHeadsLineageGoesAfterTheLastOneOfItsVolumeOrOfAnEarlierOne) {
    const PlaceCase& c = GetParam();
    ASSERT_TRUE(m_db.ExecF(L"UPDATE [tblYuanXi] SET sx_book=%d WHERE sx_id=1", c.founderVolume));
    AddOldLineage(2, 2, 2);
    AddOldLineage(3, 4, 3);
    AddOldLineage(5, c.volume, 0);
    // The two headless lineages count nobody: the founder's stands alone.
    GenealogyTextEngine engine;
    PersonRecord son = ChosenFatherRecord(L"王德", 1, 2, 1, 5);
    const int id = engine.InsertPerson(m_context, &son, 1, 0, 0, false, -1, 0, 0);
    ASSERT_GT(id, 0) << engine.GetErrorCode();
    EXPECT_EQ(Lineage(5, L"sx_prnord"), c.place);
    EXPECT_EQ(Lineage(5, L"sx_zhi"), id);
    EXPECT_EQ(Lineage(5, L"sx_shi"), 2) << "his generation starts it";
    EXPECT_EQ(Lineage(5, L"sx_peoples"), 1);
    EXPECT_EQ(m_db.QueryIntF(L"SELECT sb_yxid FROM [tblShiBiao] WHERE sb_id=%d", id), 5);
    EXPECT_EQ(m_db.QueryIntF(L"SELECT sb_shizu FROM [tblShiBiao] WHERE sb_id=%d", id), 5);
    // Every numbered lineage at or after the new place moved one on.
    const int founderPlace = c.place <= 1 ? 2 : 1;
    EXPECT_EQ(Lineage(1, L"sx_prnord"), founderPlace);
    EXPECT_EQ(Lineage(2, L"sx_prnord"), c.place <= 2 ? 3 : 2);
    EXPECT_EQ(Lineage(3, L"sx_prnord"), c.place <= 3 ? 4 : 3);
    ExpectSound();
}

INSTANTIATE_TEST_SUITE_P(Table, OldLineagePlace,
                         ::testing::Values(
                             // Volume 2 holds old lineage 2: right after it.
                             PlaceCase{"itsOwnVolume", 1, 2, 3},
                             // Volume 3 holds none: after the last of volume 2.
                             PlaceCase{"anEarlierVolume", 1, 3, 3},
                             // Volume 5 holds none: after the last of volume 4.
                             PlaceCase{"theNearestEarlierVolume", 1, 5, 4},
                             // Volume 1 holds none and no volume comes before
                             // it: the walk ends, the lineage goes first.
                             PlaceCase{"noEarlierVolumeHasOne", 3, 1, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

// An old lineage emptied by a deletion keeps its row with no head; founded
// again it leaves its old place first, so the order keeps no gap.
TEST_F(OldLineageFounding, AnEmptiedOldLineageFoundedAgainLeavesNoGap) {
    AddOldLineage(2, 1, 2);
    AddOldLineage(3, 1, 3);
    GenealogyTextEngine engine;
    PersonRecord son = ChosenFatherRecord(L"王德", 1, 2, 1, 2);
    const int de = engine.InsertPerson(m_context, &son, 1, 0, 0, false, -1, 0, 0);
    ASSERT_GT(de, 0) << engine.GetErrorCode();
    EXPECT_EQ(Lineage(2, L"sx_prnord"), 3) << "after the last of its volume, lineage 3 moved up";
    EXPECT_EQ(Lineage(3, L"sx_prnord"), 2);
    ExpectSound();
}

// Deleting the head of an old lineage writes the lineage too; a failure of
// that write fails the deletion, which then leaves everything as it was.
TEST_F(OldLineageFounding, ADeletionWhoseOldLineageCannotBeWrittenKeepsEverything) {
    AddOldLineage(2, 1, 0);
    GenealogyTextEngine engine;
    PersonRecord son = ChosenFatherRecord(L"王德", 1, 2, 1, 2);
    const int de = engine.InsertPerson(m_context, &son, 1, 0, 0, false, -1, 0, 0);
    ASSERT_GT(de, 0) << engine.GetErrorCode();
    const int persons = m_db.QueryInt(L"SELECT COUNT(*) FROM [tblShiBiao]");
    ASSERT_TRUE(
        m_db.Exec(L"CREATE TEMP TRIGGER [no_lineage] BEFORE UPDATE ON main.[tblYuanXi] BEGIN SELECT RAISE(ABORT, "
                  L"'injected'); END"));
    EXPECT_FALSE(DeletePersonRow(m_context, de, false));
    ASSERT_TRUE(m_db.Exec(L"DROP TRIGGER [no_lineage]"));
    EXPECT_EQ(m_db.QueryInt(L"SELECT COUNT(*) FROM [tblShiBiao]"), persons);
    EXPECT_EQ(Lineage(2, L"sx_zhi"), de);
    ExpectSound();
    ASSERT_TRUE(DeletePersonRow(m_context, de, false));
    EXPECT_EQ(Lineage(2, L"sx_zhi"), 0) << "kept empty for a later head";
    ExpectSound();
}
