// Marking the stored page links stale: whatever persons exist, the print
// commands' question "does any row have sb_turnnextbkpg 0?" is answered yes
// afterwards, and only one row loses its links.
#include "shell/data/PageLinks.h"

#include "framework/KDatabase.h"
#include "testsupport/TestFiles.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct StaleCase {
    const char* name;
    const wchar_t* table;  // created with this name
    const wchar_t* rows;   // sb_id values, comma separated
    int markedId;          // the row whose links are cleared, 0: none
};

class PageLinksStale : public ::testing::TestWithParam<StaleCase> {
protected:
    // Each case gets its own folder and database, so the rows may reuse a table name.
    void SetUp() override { ASSERT_TRUE(m_db.Create(m_folder.File(L"links.db").c_str(), nullptr, 0)); }
    void TearDown() override { m_db.Close(); }
    testsupport::ScratchFolder m_folder;
    KDatabase m_db;
};

TEST_P(PageLinksStale, ClearsTheRowWithTheSmallestId) {
    const StaleCase& c = GetParam();
    const std::wstring table = KDatabase::QuoteIdentifier(c.table);
    ASSERT_TRUE(
        m_db.ExecF(L"CREATE TABLE %s(sb_id INTEGER PRIMARY KEY, sb_turnnextbkpg INT, sb_turnbackbkpg INT, "
                   L"sb_dropsxtnextbkpg INT, sb_dropsxtbackbkpg INT)",
                   table.c_str()));
    std::wstring ids = c.rows;
    // Walks the list comma by comma: "40000,12" inserts 40000, moves on to position 6 and inserts
    // 12 up to the end of the text. An empty list inserts nothing. The four link values start
    // non-zero, so a zero found later comes from the call under test.
    for (std::size_t at = 0; at < ids.size();) {
        std::size_t end = ids.find(L',', at);
        if (end == std::wstring::npos) end = ids.size();
        const int id = std::stoi(ids.substr(at, end - at));
        ASSERT_TRUE(m_db.ExecF(L"INSERT INTO %s VALUES (%d,5,6,7,8)", table.c_str(), id));
        at = end + 1;
    }

    // Takes the raw name, not the quoted one used in the statements here, so the function has to
    // do its own quoting. The row with a bracket and an apostrophe in the name depends on that.
    ASSERT_TRUE(MarkPageLinksStale(m_db, c.table));

    const int stale = m_db.QueryIntF(L"SELECT COUNT(sb_id) FROM %s WHERE sb_turnnextbkpg=0", table.c_str());
    EXPECT_EQ(stale, c.markedId != 0 ? 1 : 0);
    if (c.markedId != 0) {
        // The links start positive, so a sum of 0 shows that all four were cleared and not just
        // the one counted above.
        EXPECT_EQ(m_db.QueryIntF(L"SELECT sb_turnnextbkpg+sb_turnbackbkpg+sb_dropsxtnextbkpg+sb_dropsxtbackbkpg "
                                 L"FROM %s WHERE sb_id=%d",
                                 table.c_str(), c.markedId),
                  0);
    }
    // Counts the rows that still hold their original 6; exactly the marked row may be missing.
    const int kept = m_db.QueryIntF(L"SELECT COUNT(sb_id) FROM %s WHERE sb_turnbackbkpg=6", table.c_str());
    const int all = m_db.QueryIntF(L"SELECT COUNT(sb_id) FROM %s", table.c_str());
    EXPECT_EQ(kept, all - (c.markedId != 0 ? 1 : 0)) << "another row lost its links";
}

// "40000,12" inserts the larger id first, which tells the smallest id apart from the first row
// inserted. The empty table must still report success, with nothing marked.
INSTANTIATE_TEST_SUITE_P(Tables, PageLinksStale,
                         ::testing::Values(StaleCase{"PersonOneExists", L"tblShiBiao", L"1,2,3", 1},
                                           StaleCase{"PersonOneDeleted", L"tblShiBiao", L"2,7,9", 2},
                                           StaleCase{"OnlyLaterPersons", L"tblShiBiao", L"40000,12", 12},
                                           StaleCase{"EmptyTable", L"tblShiBiao", L"", 0},
                                           StaleCase{"TableNameWithBracket", L"tbl]Shi'Biao", L"3,4", 3}),
                         [](const ::testing::TestParamInfo<StaleCase>& info) { return std::string(info.param.name); });

// A missing table is a failure, unlike an empty one, for which the call succeeds without changing
// a row.
TEST(PageLinksStaleFailure, AMissingTableIsReported) {
    testsupport::ScratchFolder folder;
    KDatabase db;
    ASSERT_TRUE(db.Create(folder.File(L"none.db").c_str(), nullptr, 0));
    EXPECT_FALSE(MarkPageLinksStale(db, L"tblGone"));
    db.Close();
}

}  // namespace
