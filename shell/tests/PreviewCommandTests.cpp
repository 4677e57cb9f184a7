// What the preview command does to the genealogy before the volume is
// chosen: the persons without a lineage get one in one unit, and the count of
// open page references the print-volume dialog is given.
#include "shell/PreviewCommand.h"

#include "shell/tests/FindGenealogy.h"
#include "shell/tests/GenealogyRows.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Gives the tests a family whose members already have lineages, and the helpers to take some out
// again and to read the rows before and after a run.
class PreviewPreparation : public FindGenealogy {
protected:
    void SetUp() override {
        FindGenealogy::SetUp();
        AddFamily();
    }
    // The persons the tests take out of their lineages.
    std::vector<int> Detach(std::initializer_list<const wchar_t*> names) {
        // Clears the two lineage columns of the persons but leaves sx_peoples alone, so the
        // counters still include them. The ids come back in the order of the names. The checks are
        // EXPECT because a fatal ASSERT cannot be used in a function that returns a value.
        std::vector<int> ids;
        for (const wchar_t* name : names) {
            const int id = IdOf(name);
            EXPECT_GT(Column(id, L"sb_sxid"), 0) << "linked into a lineage when entered";
            EXPECT_TRUE(m_session.database.ExecF(L"UPDATE [tblShiBiao] SET sb_sxid=0, sb_shizu=0 WHERE sb_id=%d", id));
            ids.push_back(id);
        }
        return ids;
    }
    // The column name goes into the statement as plain text, so pass only a literal name of a
    // column.
    int Column(int id, const wchar_t* column) {
        return m_session.database.QueryIntF(L"SELECT %s FROM [tblShiBiao] WHERE sb_id=%d", column, id);
    }
    // The sum runs over all lineages: it shows how many persons were added in total, not which
    // lineage gained them.
    int CountedPersons() { return m_session.database.QueryInt(L"SELECT SUM(sx_peoples) FROM [tblShiXi]"); }
    std::wstring Snapshot() { return GenealogyRows(m_session.database); }
};

TEST_F(PreviewPreparation, PersonsWithoutALineageGetTheirFathersAndAreCounted) {
    const std::vector<int> ids = Detach({L"王明", L"王德明", L"王光公"});
    const int counted = CountedPersons();
    const LineageAssignment result = AssignMissingLineages(m_context);
    EXPECT_TRUE(result.committed);
    EXPECT_EQ(result.assigned, 3);
    EXPECT_EQ(result.withoutLineage, 0);
    for (int id : ids) {
        const int father = Column(id, L"sb_fuid");
        EXPECT_GT(Column(id, L"sb_sxid"), 0);
        EXPECT_EQ(Column(id, L"sb_sxid"), Column(father, L"sb_sxid")) << "within one block: the father's lineage";
        EXPECT_EQ(Column(id, L"sb_shizu"), Column(father, L"sb_shizu"));
    }
    // Detach did not lower the counters, so the three assignments come on top of the old sum.
    EXPECT_EQ(CountedPersons(), counted + 3);
    EXPECT_EQ(m_session.database.QueryInt(L"SELECT COUNT(*) FROM [tblShiBiao] WHERE sb_sxid=0"), 0);
    // Nobody left: a second run changes nothing.
    const std::wstring after = Snapshot();
    // With nothing to assign the run still reports success. The equal snapshots show that no
    // counter is raised a second time.
    const LineageAssignment again = AssignMissingLineages(m_context);
    EXPECT_TRUE(again.committed);
    EXPECT_EQ(again.assigned, 0);
    EXPECT_EQ(Snapshot(), after);
}

// A statement of the unit that fails (a trigger of the test aborts it) leaves
// every row as it was; one whose row is not changed (the trigger skips it)
// raises no lineage counter, and the others are kept.
struct AssignmentFaultCase {
    const char* name;
    // Used as a format string with one id, so it needs exactly one %d, and a literal percent sign
    // would have to be doubled.
    const wchar_t* trigger;  // %d: the id of the second detached person
    bool committed;
    int assigned;
};

class AssignmentFault : public PreviewPreparation, public ::testing::WithParamInterface<AssignmentFaultCase> {};

TEST_P(AssignmentFault, IsAllOrNothingAndCountsOnlyUpdatedPersons) {
    const AssignmentFaultCase& c = GetParam();
    const std::vector<int> ids = Detach({L"王明", L"王德明", L"王光公"});
    // The trigger is made after Detach, which supplies the id and whose own update of sb_sxid
    // would set off two of the three triggers. A TEMP trigger belongs to its connection, so it
    // works only because the assignment runs on this same database object.
    ASSERT_TRUE(m_session.database.ExecF(c.trigger, ids[1]));
    const std::wstring before = Snapshot();
    const int counted = CountedPersons();
    const LineageAssignment result = AssignMissingLineages(m_context);
    EXPECT_EQ(result.committed, c.committed);
    EXPECT_EQ(result.assigned, c.assigned);
    // Holds for both outcomes: a failed unit must be rolled back, not left open for the next
    // caller.
    EXPECT_FALSE(m_session.database.InTransaction());
    if (!c.committed) {
        EXPECT_EQ(Snapshot(), before);
        return;
    }
    // Reached only by the case that skips a row: three persons detached, one skipped, so the
    // counters rise by 2.
    EXPECT_EQ(CountedPersons(), counted + c.assigned);
    EXPECT_EQ(Column(ids[1], L"sb_sxid"), 0) << "the skipped row";
    EXPECT_GT(Column(ids[0], L"sb_sxid"), 0);
    EXPECT_GT(Column(ids[2], L"sb_sxid"), 0);
}

// RAISE(ABORT) undoes just the failing statement and leaves the transaction open, so the restored
// rows depend on the code's own rollback. The counter trigger waits until the second person has a
// lineage, so at least one person row has already changed when it fails. RAISE(IGNORE) lets the
// statement succeed with no row changed, so the number of changed rows, not the success of the
// statement, has to decide the count: 3 - 1 = 2.
INSTANTIATE_TEST_SUITE_P(
    Table, AssignmentFault,
    ::testing::Values(
        AssignmentFaultCase{"PersonUpdateFails",
                            L"CREATE TEMP TRIGGER refuse BEFORE UPDATE OF sb_sxid ON tblShiBiao WHEN OLD.sb_id=%d "
                            L"BEGIN SELECT RAISE(ABORT,'refused'); END",
                            false, 0},
        AssignmentFaultCase{"CounterUpdateFails",
                            L"CREATE TEMP TRIGGER refuse BEFORE UPDATE OF sx_peoples ON tblShiXi "
                            L"WHEN (SELECT sb_sxid FROM tblShiBiao WHERE sb_id=%d)<>0 "
                            L"BEGIN SELECT RAISE(ABORT,'refused'); END",
                            false, 0},
        AssignmentFaultCase{"PersonRowNotChanged",
                            L"CREATE TEMP TRIGGER refuse BEFORE UPDATE OF sb_sxid ON tblShiBiao WHEN OLD.sb_id=%d "
                            L"BEGIN SELECT RAISE(IGNORE); END",
                            true, 2}),
    [](const ::testing::TestParamInfo<AssignmentFaultCase>& info) { return std::string(info.param.name); });

// The count of persons without a forward page-turn link, by the layout.
struct OpenReferenceCase {
    const char* name;
    int style;
    bool noContinuationNumbers;  // +2392
    int chartKind;               // +1645
    int chartPageReference;      // +2599
    // True when the number of open references is expected, false when the answer must be 0
    // although open references exist.
    bool counted;
};

class OpenReferences : public PreviewPreparation, public ::testing::WithParamInterface<OpenReferenceCase> {};

TEST_P(OpenReferences, CountOnlyWhereTheLayoutPrintsPageLinks) {
    const OpenReferenceCase& c = GetParam();
    // Two persons get a page and so must drop out of the count; without them, code that simply
    // counted every person would pass too.
    ASSERT_TRUE(m_session.database.ExecF(L"UPDATE [tblShiBiao] SET sb_turnnextbkpg=5 WHERE sb_id IN (%d,%d)",
                                         IdOf(L"王德"), IdOf(L"王仁")));
    const int open = m_session.database.QueryInt(L"SELECT COUNT(*) FROM [tblShiBiao] WHERE sb_turnnextbkpg=0");
    // With no open person the expected value would be 0 in every row, and the table could not tell
    // the layouts apart.
    ASSERT_GT(open, 0);
    LayoutSettings layout = m_session.layout;
    // The local variable does not hide the namespace of the same name: a name before :: is looked
    // up among namespaces and types only.
    layout.Set(layout::kStyleCode, static_cast<std::uint8_t>(c.style));
    layout.Set(layout::kNoContinuationPageNumbers, c.noContinuationNumbers);
    layout.Set(layout::kChartKind, static_cast<std::uint8_t>(c.chartKind));
    layout.Set(layout::kChartEntryPageReference, static_cast<std::uint8_t>(c.chartPageReference));
    EXPECT_EQ(OpenPageReferences(m_session.database, m_context.Table(), layout), c.counted ? open : 0);
}

// Styles 2, 3, 7 and 8 count, unless continuation numbers are switched off, as the second row with
// style 2 shows. Style 0 counts only with chart kind 3 and a page reference of 1; taking the
// reference away gives 0. Chart kind 2 gives 0 even with the reference set, here under style 4.
INSTANTIATE_TEST_SUITE_P(Table, OpenReferences,
                         ::testing::Values(OpenReferenceCase{"European", 0, false, 0, 0, false},
                                           OpenReferenceCase{"EuropeanTurnBack", 2, false, 0, 0, true},
                                           OpenReferenceCase{"HangingTurnBack", 3, false, 0, 0, true},
                                           OpenReferenceCase{"ModernTurnBacks", 7, false, 0, 0, true},
                                           OpenReferenceCase{"ModernHangingTurnBack", 8, false, 0, 0, true},
                                           OpenReferenceCase{"TurnBackWithoutNumbers", 2, true, 0, 0, false},
                                           OpenReferenceCase{"HangingChartWithReferences", 0, false, 3, 1, true},
                                           OpenReferenceCase{"HangingChartWithout", 0, false, 3, 0, false},
                                           OpenReferenceCase{"OtherChartWithReferences", 4, false, 2, 1, false},
                                           OpenReferenceCase{"BookStyle", 9, false, 0, 0, false}),
                         [](const ::testing::TestParamInfo<OpenReferenceCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
