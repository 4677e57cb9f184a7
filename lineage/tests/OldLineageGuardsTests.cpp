// Old-book lineages with their block sizes at 0 and 1: every search that
// divides by the generations per lineage stays defined.
#include "lineage/tests/LinkingTestSupport.h"

namespace {

class OldLineageGuards : public ::testing::Test {
protected:
    void Make(int oldBookGenerations, int styleCode) {
        NewGenealogyRows rows;
        rows.surname = L"王";
        rows.name = L"王氏宗谱";
        rows.withOldLineages = true;
        static int serial = 0;
        const std::wstring path = m_folder.File((L"o" + std::to_wstring(++serial) + L".ZPD").c_str());
        ASSERT_TRUE(CreateGenealogyDatabase(m_db, path.c_str(), nullptr, 0, rows));
        m_settings.Set(layout::kOldBookGenerationsPerLineage, static_cast<std::uint8_t>(oldBookGenerations));
        m_settings.Set(layout::kStyleCode, static_cast<std::uint8_t>(styleCode));
        m_settings.Set(layout::kOldGenealogyMode, true);
        m_context = LinkingContext::Read(m_db, L"tblShiBiao", m_settings);
        // Founder (old lineage 1) and a summary entry of his son as the newest record.
        ASSERT_TRUE(
            m_db.Exec(L"INSERT INTO [tblShiBiao](sb_min,sb_fuid,sb_shi,sb_bei,sb_yxid,sb_shizu,sb_prnord,"
                      L"sb_zi1) VALUES('王始',-1,1,-1,1,1,1,'/王德/')"));
        ASSERT_TRUE(
            m_db.Exec(L"INSERT INTO [tblShiBiao](sb_min,sb_fuid,sb_shi,sb_bei,sb_yxid,sb_shizu,sb_prnord,sb_bx) "
                      L"VALUES('王德',1,2,1,1,1,2,1)"));
    }
    void TearDown() override { m_db.Close(); }

    testsupport::ScratchFolder m_folder;
    KDatabase m_db;
    LayoutSettings m_settings;
    LinkingContext m_context;
};

TEST_F(OldLineageGuards, SearchesWithZeroOrOneGenerationsPerOldLineageStayDefined) {
    const struct { int m, style; } cases[] = {{0, 0}, {1, 0}, {1, 2}, {0, 2}, {5, 2}};
    for (const auto& c : cases) {
        Make(c.m, c.style);
        GenealogyTextEngine engine;
        // The summary quick path: P without an old lineage takes the candidate's.
        PersonRecord son;
        KString text(L"王明，王德长子");
        ASSERT_TRUE(engine.ParseEntry(text, &son, false));
        son.sb_yxid = -1;
        engine.FindFather(m_context, &son, -1, 0, 0, -1);
        // The candidate query with its block condition.
        PersonRecord grandson;
        KString text2(L"王光，王德长子");
        ASSERT_TRUE(engine.ParseEntry(text2, &grandson, false));
        grandson.sb_yxid = 1;
        grandson.sb_shi = 3;
        std::vector<FatherCandidate> rows;
        // 王德, a summary entry of the old lineage, qualifies without listing him.
        EXPECT_EQ(FindPersonCandidates(m_context, &grandson, rows, 1, 0, true, 0, 0), 2) << c.m << " " << c.style;
        // Placeholders of a partial text: with M of 0 the old lineage is one block.
        const int old = FindOldLineageForGeneration(m_context, 1, 1, 1, 4, 1, 2);
        if (c.m == 0) {
            EXPECT_EQ(old, 1);
        }
        m_db.Close();
    }
}

// Mod() takes its operands as unsigned 16-bit numbers, so a
// candidate above his old lineage's start would wrap into "the last
// generation of a block": he is never one; a candidate in the last generation
// of his block is.
TEST_F(OldLineageGuards, ACandidateAboveHisOldLineagesStartIsNoBlockEnd) {
    Make(5, 0);
    // Old lineage 2 starts at generation 4 (generation 8 ends its first block),
    // old lineage 3 at generation 10 (generation 8 is two above its start:
    // (8 - 10) & 0xFFFF leaves 4 after division by 5, as a block end would).
    ASSERT_TRUE(
        m_db.Exec(L"INSERT INTO [tblYuanXi](sx_id,sx_shi,sx_yi,sx_zhi,sx_name,sx_book,sx_peoples) "
                  L"VALUES(2,4,-1,0,'二',1,1),(3,10,-1,0,'三',1,1)"));
    ASSERT_TRUE(
        m_db.Exec(L"INSERT INTO [tblShiBiao](sb_id,sb_min,sb_fuid,sb_shi,sb_bei,sb_yxid,sb_shizu,sb_prnord,"
                  L"sb_zi1) VALUES(10,'王仁',-1,8,1,2,2,3,'/王光/'),(11,'王仁',-1,8,1,3,3,4,'/王光/')"));
    GenealogyTextEngine engine;
    PersonRecord person;
    KString text(L"王光，王仁长子");
    ASSERT_TRUE(engine.ParseEntry(text, &person, false));
    person.sb_yxid = 1;  // neither candidate's old lineage
    person.sb_shi = 9;
    std::vector<FatherCandidate> rows;
    EXPECT_EQ(FindPersonCandidates(m_context, &person, rows, 1, 0, true, 0, 0), 10)
        << "the block end of lineage 2 only";
    m_db.Close();
}

}  // namespace
