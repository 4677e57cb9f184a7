// Saving the layout block: one transaction whose failure leaves the stored blob,
// person 1's page-turn columns and the edited block exactly as they were, and a
// success whose style adjustments land on the block that was saved.
#include "shell/data/LayoutSettingsStore.h"

#include "framework/KDatabase.h"
#include "settings/LayoutFields.h"
#include "settings/LayoutSettings.h"
#include "shell/data/LayoutStyleState.h"
#include "testsupport/TestFiles.h"

#include <gtest/gtest.h>

#include <string>

namespace {

constexpr const wchar_t* kPageTurnSum =
    L"SELECT sb_turnnextbkpg*1000+sb_turnbackbkpg*100+sb_dropsxtnextbkpg*10+sb_dropsxtbackbkpg "
    L"FROM [tblShiBiao] WHERE sb_id=1";

// A database with the two tables the save writes: config holding a stored
// block, and a person table whose person 1 has page turns 5, 6, 7, 8.
class LayoutSaveTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_db.Create(m_folder.File(L"layout.db").c_str(), nullptr, 0));
        ASSERT_TRUE(m_db.Exec(L"CREATE TABLE [config](宗谱名称 TEXT, 设置 BLOB)"));
        ASSERT_TRUE(
            m_db.Exec(L"CREATE TABLE [tblShiBiao](sb_id INTEGER PRIMARY KEY, sb_turnnextbkpg INT, "
                      L"sb_turnbackbkpg INT, sb_dropsxtnextbkpg INT, sb_dropsxtbackbkpg INT)"));
        ASSERT_TRUE(m_db.Exec(L"INSERT INTO [tblShiBiao] VALUES (1,5,6,7,8),(2,5,6,7,8)"));
        ASSERT_TRUE(m_db.Exec(L"INSERT INTO [config](宗谱名称) VALUES ('李氏宗谱')"));
        m_stored = MakeCreationDefaults(LayoutCreationChoices{});
        m_stored.SetByteAt(2500, 0x11);
        ASSERT_TRUE(SaveLayoutSettings(m_db, m_stored, m_style, false));
        m_stored = Stored();
        ASSERT_EQ(m_stored.ByteAt(2500), 0x11);
    }
    void TearDown() override { m_db.Close(); }

    LayoutSettings Stored() {
        LayoutSettings reread;
        EXPECT_TRUE(LoadLayoutSettings(m_db, reread));
        return reread;
    }

    testsupport::ScratchFolder m_folder;
    KDatabase m_db;
    LayoutSettings m_stored;
    LayoutStyleState m_style;  // the style state the saves apply to
};

struct FailingSave {
    const char* name;
    const wchar_t* setup;        // run before the save, makes one of its statements fail
    const wchar_t* personTable;  // the person table the save clears page turns in
    bool resetPageTurns;
};

class LayoutSaveFailureTest : public LayoutSaveTest, public ::testing::WithParamInterface<FailingSave> {};

TEST_P(LayoutSaveFailureTest, LeavesTheDatabaseAsItWasAndTheBlockEdited) {
    const FailingSave& c = GetParam();
    if (c.setup) {
        ASSERT_TRUE(m_db.Exec(c.setup));
    }
    // An edit that the style would also adjust: 苏式 turns chart kind 1 into 3.
    LayoutSettings edited = m_stored;
    edited.SetByteAt(2500, 0x5A);
    edited.SetByteAt(1696, 4);
    edited.Set(layout::kChartKind, 1);
    const LayoutSettings asEdited = edited;
    m_style.styleCode = 77;

    EXPECT_FALSE(SaveLayoutSettings(m_db, edited, m_style, c.resetPageTurns, c.personTable));

    EXPECT_EQ(m_db.QueryInt(kPageTurnSum), 5678) << "person 1's page turns were not rolled back";
    EXPECT_EQ(m_db.QueryInt(L"SELECT sb_turnnextbkpg FROM [tblShiBiao] WHERE sb_id=2"), 5);
    EXPECT_TRUE(Stored() == m_stored) << "the stored blob changed";
    EXPECT_TRUE(edited == asEdited) << "the block lost its edit or was adjusted";
    EXPECT_EQ(m_style.styleCode, 77) << "a failed save applied the style";
    // The connection is usable again: no transaction was left open.
    EXPECT_NE(sqlite3_get_autocommit(m_db.GetHandle()), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LayoutSaveFailureTest,
    ::testing::Values(
        FailingSave{"BlobStatementAbortsAfterThePageTurnReset",
                    L"CREATE TRIGGER refuse BEFORE UPDATE ON [config] BEGIN SELECT RAISE(ABORT, 'refused'); END",
                    L"tblShiBiao", true},
        FailingSave{"BlobStatementAbortsWithoutReset",
                    L"CREATE TRIGGER refuse BEFORE UPDATE ON [config] BEGIN SELECT RAISE(ABORT, 'refused'); END",
                    L"tblShiBiao", false},
        FailingSave{"PersonTableMissing", nullptr, L"tblGone", true},
        FailingSave{"PersonTableNameWithQuotes", nullptr, L"tblShiBiao] SET sb_id=9; --", true}),
    [](const ::testing::TestParamInfo<FailingSave>& info) { return std::string(info.param.name); });

// The saved block gets the style's adjustments; the stored bytes are those the
// caller gave.
TEST_F(LayoutSaveTest, TheStyleIsAppliedToTheBlockThatWasSaved) {
    LayoutSettings other = m_stored;
    other.SetByteAt(1696, 4);  // 苏式
    other.SetByteAt(1697, 5);
    other.Set(layout::kChartKind, 1);
    other.Set(layout::kChartsTogether, 0);
    ASSERT_TRUE(SaveLayoutSettings(m_db, other, m_style, true));

    EXPECT_EQ(other.Get(layout::kChartKind), 3);
    EXPECT_EQ(other.Get(layout::kChartsTogether), 1);
    EXPECT_EQ(m_style.styleCode, 4);
    EXPECT_EQ(m_style.generationsPerLineage, 5);
    EXPECT_TRUE(m_style.styleFlagSu);
    const LayoutSettings stored = Stored();
    EXPECT_EQ(stored.Get(layout::kStyleCode), 4);
    EXPECT_EQ(stored.Get(layout::kChartKind), 1);
    EXPECT_EQ(m_db.QueryInt(kPageTurnSum), 0);
    EXPECT_EQ(m_db.QueryInt(L"SELECT sb_turnnextbkpg FROM [tblShiBiao] WHERE sb_id=2"), 5);
}

// With person 1 deleted the save still leaves the links stale for the print
// commands: the row with the smallest id is cleared.
TEST_F(LayoutSaveTest, PageTurnResetWithoutPersonOne) {
    ASSERT_TRUE(m_db.Exec(L"DELETE FROM [tblShiBiao] WHERE sb_id=1"));
    ASSERT_TRUE(SaveLayoutSettings(m_db, m_stored, m_style, true));
    EXPECT_EQ(m_db.QueryInt(L"SELECT COUNT(sb_id) FROM [tblShiBiao] WHERE sb_turnnextbkpg=0"), 1);
    EXPECT_EQ(m_db.QueryInt(L"SELECT sb_turnbackbkpg FROM [tblShiBiao] WHERE sb_id=2"), 0);
}

}  // namespace
