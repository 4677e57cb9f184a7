// The invariant checker against volumes broken on purpose: each fault of the
// table, written into a sound volume, is reported under its kind, and the
// sound volume reports nothing.
#include "lineage/tests/LinkingTestSupport.h"

namespace {

struct BrokenCase {
    const char* name;
    const wchar_t* kind;  // the start of the fault's text
    // The statement that breaks the volume: the first %d takes 王光's record,
    // the second his automatic lineage.
    const wchar_t* statement;
};

class BrokenVolume : public LinkingGenealogy, public ::testing::WithParamInterface<BrokenCase> {
protected:
    // Two generations a lineage: 王光 (generation 3) heads an automatic
    // lineage below the founder's, 王兴 stands in it.
    void SetUp() override {
        Open(2);
        ASSERT_GT(Insert(L"王德，王始祖长子，生子一/王光/"), 0);
        ASSERT_GT(Insert(L"王光，王德长子，生子一/王兴/"), 0);
        ASSERT_GT(Insert(L"王兴，王光长子"), 0);
        m_guang = IdOf(L"王光");
        m_lineage = Column(m_guang, L"sb_sxid");
        ASSERT_NE(m_lineage, Column(1, L"sb_sxid")) << "王光 stands in a lineage of his own";
        ASSERT_GE(m_db.QueryIntF(L"SELECT sx_yi FROM [tblShiXi] WHERE sx_id=%d", m_lineage), 0) << "automatic";
    }
    int m_guang = 0, m_lineage = 0;
};

}  // namespace

TEST_F(BrokenVolume, ASoundVolumeReportsNothing) { EXPECT_TRUE(CheckVolumeInvariants(m_context).empty()); }

TEST_P(BrokenVolume, TheFaultIsReportedUnderItsKind) {
    const BrokenCase& c = GetParam();
    ASSERT_TRUE(m_db.ExecF(c.statement, m_guang, m_lineage));
    const std::vector<std::wstring> faults = CheckVolumeInvariants(m_context);
    bool found = false;
    for (const std::wstring& fault : faults) found = found || fault.rfind(c.kind, 0) == 0;
    EXPECT_TRUE(found) << Narrow(c.kind) << " not among:\n" << Narrow(JoinInvariantFaults(faults));
}

INSTANTIATE_TEST_SUITE_P(
    Table, BrokenVolume,
    ::testing::Values(
        BrokenCase{"childCount", L"sb_children", L"UPDATE [tblShiBiao] SET sb_children=sb_children+1 WHERE sb_id=%d"},
        BrokenCase{"fatherNotStored", L"sb_fuid", L"UPDATE [tblShiBiao] SET sb_fuid=999 WHERE sb_id=%d"},
        BrokenCase{"ownAncestor", L"ancestry",
                   L"UPDATE [tblShiBiao] SET sb_fuid=(SELECT sb_id FROM [tblShiBiao] WHERE sb_fuid=%d) WHERE "
                   L"sb_id=(SELECT sx_zhi FROM [tblShiXi] WHERE sx_id=%d)"},
        BrokenCase{"printOrderGap", L"sb_prnord",
                   L"UPDATE [tblShiBiao] SET sb_prnord=sb_prnord+5 WHERE sb_id=%d AND %d>0"},
        BrokenCase{"outOfHisBlock", L"depth-first order",
                   L"UPDATE [tblShiBiao] SET sb_prnord=CASE sb_prnord WHEN 2 THEN 4 WHEN 4 THEN 2 ELSE sb_prnord END "
                   L"WHERE sb_id>0 AND %d>0 AND %d>0"},
        BrokenCase{"generationNotBelowTheFather", L"generation",
                   L"UPDATE [tblShiBiao] SET sb_shi=sb_shi+1 WHERE sb_fuid=%d AND %d>0"},
        BrokenCase{"noLineage", L"no lineage", L"UPDATE [tblShiBiao] SET sb_sxid=0 WHERE sb_fuid=%d AND %d>0"},
        // An automatic lineage nobody names any more that still counts one.
        BrokenCase{"staleCountOfAnEmptyAutomaticLineage", L"[tblShiXi] sx_peoples",
                   L"INSERT INTO [tblShiXi](sx_shi,sx_yi,sx_zhi,sx_name,sx_book,sx_prnord,sx_peoples) SELECT sx_shi,"
                   L"sx_yi,%d,'空',sx_book,0,1 FROM [tblShiXi] WHERE sx_id=%d"},
        BrokenCase{"lineageNotStored", L"sb_sxid names no lineage",
                   L"UPDATE [tblShiBiao] SET sb_sxid=77 WHERE sb_id=%d AND %d>0"},
        BrokenCase{"lineageOrderGap", L"[tblShiXi] sx_prnord",
                   L"UPDATE [tblShiXi] SET sx_prnord=sx_prnord+3 WHERE %d>0 AND sx_id=%d"}),
    [](const auto& info) { return std::string(info.param.name); });
