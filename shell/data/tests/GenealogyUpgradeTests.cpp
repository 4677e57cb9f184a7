/*
 * Crafts databases in the form they had at older stamps, upgrades them and checks that persons and
 * lineages survive and the result has the current form. A successful run goes from
 * CraftOldGenealogy through Open and UpgradeGenealogy to ExpectCurrentForm, with the same Crafted
 * value describing both what was built and what must come out. The failure tests compare the file
 * byte for byte with a copy taken beforehand, since an upgrade has to happen completely or not at
 * all. The fault injector they use is global state, so it has to be put back after use.
 */
#include "shell/data/GenealogyUpgrade.h"

#include "framework/KDatabase.h"
#include "settings/LayoutSettings.h"
#include "shell/data/GenealogySchema.h"
#include "shell/data/tests/OldGenealogyForms.h"
#include "testsupport/TestFiles.h"

#include <sqlite3.h>

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

using testsupport::ReadFileBytes;
using testsupport::ScratchFolder;
using testsupport::WriteFileBytes;
using namespace oldforms;

// The flags in the Crafted value decide which extra tables are looked at. An ASSERT in here leaves
// only this function; the calling test carries on after it.
void ExpectCurrentForm(KDatabase& db, const Crafted& c) {
    EXPECT_EQ(unsigned(db.QueryInt(L"SELECT [版本] FROM [config]")), kCurrentDatabaseStamp);
    std::vector<std::wstring> tables{L"tblShiBiao"};
    if (c.familyTree) tables.push_back(L"卷二 表");
    for (const std::wstring& table : tables) {
        // Every person kept, each still in his own lineage.
        auto rows = Rows(db, (L"SELECT p.sb_id, p.sb_min, p.sb_text, x.sx_name FROM [" + table +
                              L"] p LEFT JOIN [tblShiXi] x ON x.sx_id=p.sb_sxid ORDER BY p.sb_id")
                                 .c_str());
        // The query uses a LEFT JOIN, so a person whose lineage was lost still gives a row. He
        // then shows up as a wrong lineage name below and not as a missing person.
        ASSERT_EQ(rows.size(), 4u) << std::string(table.begin(), table.end());
        for (size_t i = 0; i < 4; ++i) {
            EXPECT_EQ(rows[i][0], Str(kPersons[i].id));
            EXPECT_EQ(rows[i][1], kPersons[i].name);
            EXPECT_EQ(rows[i][2], std::wstring(L"谱文") + kPersons[i].name);
            // The lineages belong to the first volume; the second volume's rows
            // only have to survive the rebuild.
            if (table == L"tblShiBiao") {
                EXPECT_EQ(rows[i][3], kPersons[i].lineage);
            }
        }
        EXPECT_EQ(ColumnsOf(db, table.c_str()).size(), 74u);
    }
    // The founder's lineage is 1 and the ids are dense.
    auto lineages = Rows(db, L"SELECT sx_id, sx_name FROM [tblShiXi] ORDER BY sx_id");
    ASSERT_FALSE(lineages.empty());
    EXPECT_EQ(lineages[0][1], L"founder");
    // Row i must have id i + 1, so a gap left by renumbering fails at the first id after it.
    for (size_t i = 0; i < lineages.size(); ++i) EXPECT_EQ(lineages[i][0], Str(static_cast<long long>(i + 1)));
    if (c.oldBook) {
        auto old = Rows(db,
                        L"SELECT p.sb_min, x.sx_name FROM [tblShiBiao] p JOIN [tblYuanXi] x ON x.sx_id=p.sb_yxid "
                        L"ORDER BY p.sb_id");
        // This is an inner join, so four rows mean that every person's sb_yxid still leads to an
        // existing row of tblYuanXi.
        ASSERT_EQ(old.size(), 4u);
        for (size_t i = 0; i < 4; ++i) EXPECT_EQ(old[i][1], kPersons[i].lineage);
    }
    EXPECT_TRUE(db.TableExists(L"tblQltCatalog"));
    EXPECT_TRUE(db.TableExists(L"tblYltCatalog"));
    EXPECT_TRUE(ColumnsOf(db, L"tblPXCatalog").count(L"_mulu"));
    EXPECT_TRUE(ColumnsOf(db, L"tblQiuLongTu").count(L"catalog"));
    // The same number of rows as in a newly created genealogy.
    EXPECT_EQ(db.QueryInt(L"SELECT COUNT(*) FROM [MZHHORD]"), 26);
    std::set<std::wstring> sections;
    for (auto& row : Rows(db, L"SELECT po_id FROM [PRNORD]")) sections.insert(row[0]);
    // Databases up to this stamp gain two more sections and two more lineage rows; later ones must
    // not. The stamps 943643855 and 943643856 in the list below test both sides of the limit.
    if (c.stamp <= 943643855u) {
        EXPECT_EQ(sections, (std::set<std::wstring>{L"-1", L"-2", L"-3", L"200001", L"300001"}));
        EXPECT_EQ(db.QueryInt(L"SELECT catalog FROM [tblQiuLongTu]"), 1);
        EXPECT_EQ(Rows(db, L"SELECT sx_yi, sx_zhi, sx_name FROM [tblShiXi] WHERE sx_yi<-1 ORDER BY sx_yi"),
                  (std::vector<std::vector<std::wstring>>{{L"-5", L"-1", L"源流图"}, {L"-4", L"-1", L"坵垅图(墓图)"}}));
    } else {
        EXPECT_EQ(sections, (std::set<std::wstring>{L"-1", L"-2", L"-3"}));
    }
}

class Upgrade : public ::testing::TestWithParam<Crafted> {};

TEST_P(Upgrade, KeepsEveryPersonAndStampsCurrent) {
    ScratchFolder folder(L"upgrade");
    const std::wstring path = folder.File(L"陈氏宗谱.ZPD");
    CraftOldGenealogy(path, GetParam());
    std::wstring message;
    KDatabase db;
    // The crafted files are not encrypted, hence no key.
    ASSERT_TRUE(db.Open(path.c_str(), nullptr, 0));
    EXPECT_EQ(UpgradeGenealogy(db, L"陈氏宗谱", GetParam().stamp, &message), UpgradeResult::Upgraded);
    EXPECT_TRUE(message.empty());
    ExpectCurrentForm(db, GetParam());
    LayoutSettings settings;
    auto blob = Rows(db, L"SELECT length([设置]) FROM [config]");
    EXPECT_EQ(blob[0][0], L"2876");
    db.Close();
}

// The flags belong in the name because some stamps occur twice: 814724769 appears plain and with
// FamilyTree, and two tests of the same name are not allowed.
std::string StampName(const ::testing::TestParamInfo<Crafted>& info) {
    return "stamp" + std::to_string(info.param.stamp) + (info.param.familyTree ? "FamilyTree" : "") +
           (info.param.oldBook ? "OldBook" : "");
}

// The first stamp is the oldest that is still accepted and 952033595 is one below the current one.
// Neighbouring pairs such as 825210659 and 825210660 give two databases that differ by a single
// stamp.
INSTANTIATE_TEST_SUITE_P(EveryStep, Upgrade,
                         ::testing::Values(Crafted{814724769u}, Crafted{816821929u}, Crafted{818919113u},
                                           Crafted{818919149u}, Crafted{818919184u}, Crafted{818919195u},
                                           Crafted{825210659u}, Crafted{825210660u}, Crafted{943643808u},
                                           Crafted{943643855u}, Crafted{943643856u}, Crafted{943643860u},
                                           Crafted{943643908u}, Crafted{943644072u}, Crafted{952033595u},
                                           Crafted{814724769u, true, false}, Crafted{818919100u, false, true},
                                           Crafted{943643855u, true, true}),
                         StampName);

TEST(UpgradeSettings, OldestRecordGetsItsSettingsSteps) {
    ScratchFolder folder(L"upgrade");
    const std::wstring path = folder.File(L"陈氏宗谱.ZPD");
    CraftOldGenealogy(path, {814724769u});
    std::wstring message;
    KDatabase db;
    ASSERT_TRUE(db.Open(path.c_str(), nullptr, 0));
    ASSERT_EQ(UpgradeGenealogy(db, L"陈氏宗谱", 814724769u, &message), UpgradeResult::Upgraded);
    sqlite3_stmt* stmt = db.Prepare(L"SELECT [设置] FROM [config]");
    ASSERT_EQ(sqlite3_step(stmt), SQLITE_ROW);
    LayoutSettings s;
    // The pointer returned by sqlite3_column_blob is valid only until the statement is stepped or
    // finalized, so the blob is taken over before the next line.
    s.AssignBlob(sqlite3_column_blob(stmt, 0), size_t(sqlite3_column_bytes(stmt, 0)));
    // Must come before db.Close, because SQLite does not close a connection normally while a
    // statement is still open.
    sqlite3_finalize(stmt);
    EXPECT_EQ(s.Get(layout::kHangingChartTopBarText), L"世代繁昌；源远流长");
    EXPECT_EQ(s.Get(layout::kLineageNoteFont), s.Get(layout::kBodyFont));
    db.Close();

    // A database that had every step already keeps its record.
    const std::wstring recent = folder.File(L"李氏.ZPD");
    CraftOldGenealogy(recent, {952033595u});
    ASSERT_TRUE(db.Open(recent.c_str(), nullptr, 0));
    ASSERT_EQ(UpgradeGenealogy(db, L"李氏", 952033595u, &message), UpgradeResult::Upgraded);
    stmt = db.Prepare(L"SELECT [设置] FROM [config]");
    ASSERT_EQ(sqlite3_step(stmt), SQLITE_ROW);
    s.AssignBlob(sqlite3_column_blob(stmt, 0), size_t(sqlite3_column_bytes(stmt, 0)));
    sqlite3_finalize(stmt);
    // The crafted text is still there, so a settings step is not repeated on a database that was
    // already past it.
    EXPECT_EQ(s.Get(layout::kHangingChartTopBarText), L"旧");
    db.Close();
}

TEST(UpgradeRefusal, TooOldDatabaseIsRefusedUnchanged) {
    ScratchFolder folder(L"upgrade");
    const std::wstring path = folder.File(L"古谱.ZPD");
    // One below the oldest stamp that the tests above upgrade, so this is the exact limit.
    CraftOldGenealogy(path, {814724768u});
    std::string before;
    ASSERT_TRUE(ReadFileBytes(path, before));
    std::wstring message;
    {
        KDatabase db;
        ASSERT_TRUE(db.Open(path.c_str(), nullptr, 0));
        EXPECT_EQ(UpgradeGenealogy(db, L"古谱", 814724768u, &message), UpgradeResult::TooOld);
        EXPECT_EQ(unsigned(db.QueryInt(L"SELECT [版本] FROM [config]")), 814724768u);
        // Closed inside the block, so the connection is gone before the file is read again.
        db.Close();
    }
    EXPECT_NE(message.find(L"您目前使用的版本太旧，新版已经停止对其进行升级！"), std::wstring::npos);
    EXPECT_NE(message.find(L"古谱"), std::wstring::npos);
    std::string after;
    ASSERT_TRUE(ReadFileBytes(path, after));
    // EXPECT_TRUE on the comparison keeps a failure from printing two whole database files.
    EXPECT_TRUE(before == after);
}

// Counts the statements of a full upgrade of a crafted database.
int StatementCount(const std::wstring& path, std::uint32_t stamp) {
    int count = 0;
    UpgradeFaultInjector previous = SetUpgradeFaultInjector([&count](int) {
        ++count;
        return false;
    });
    std::wstring message;
    KDatabase db;
    EXPECT_TRUE(db.Open(path.c_str(), nullptr, 0));
    EXPECT_EQ(UpgradeGenealogy(db, L"陈氏宗谱", stamp, &message), UpgradeResult::Upgraded);
    db.Close();
    // The lambda refers to the local count, so it must be replaced before this function returns.
    SetUpgradeFaultInjector(previous);
    return count;
}

TEST(UpgradeFailure, AnyFailedStatementLeavesTheFileByteIdentical) {
    ScratchFolder folder(L"upgrade");
    const std::wstring original = folder.File(L"original.ZPD");
    // Both extras are switched on, so the upgrade also has the second person table and the old
    // lineages to deal with.
    CraftOldGenealogy(original, {814724769u, true, true});
    std::string before;
    ASSERT_TRUE(ReadFileBytes(original, before));
    const std::wstring probe = folder.File(L"probe.ZPD");
    ASSERT_TRUE(WriteFileBytes(probe, before));
    const int total = StatementCount(probe, 814724769u);
    // Also keeps the chosen points apart: with 41 statements they would be 0, 1, 10, 20, 30 and
    // 40.
    ASSERT_GT(total, 40);

    // Statements are numbered from 0, so total - 1 is the last one. Failing there shows that even
    // an almost finished upgrade is taken back.
    for (int failAt : {0, 1, total / 4, total / 2, (3 * total) / 4, total - 1}) {
        const std::wstring path = folder.File(L"陈氏宗谱.ZPD");
        // Each round starts again from the untouched bytes, so one failure cannot influence the
        // next.
        ASSERT_TRUE(WriteFileBytes(path, before));
        std::wstring message;
        UpgradeFaultInjector previous =
            SetUpgradeFaultInjector([failAt](int statement) { return statement == failAt; });
        {
            KDatabase db;
            ASSERT_TRUE(db.Open(path.c_str(), nullptr, 0));
            EXPECT_EQ(UpgradeGenealogy(db, L"陈氏宗谱", 814724769u, &message), UpgradeResult::Failed) << failAt;
            // Read through the same connection, this shows that the old stamp is back at once and
            // not only after reopening.
            EXPECT_EQ(unsigned(db.QueryInt(L"SELECT [版本] FROM [config]")), 814724769u) << failAt;
            db.Close();
        }
        SetUpgradeFaultInjector(previous);
        EXPECT_NE(message.find(L"陈氏宗谱"), std::wstring::npos) << failAt;
        std::string after;
        ASSERT_TRUE(ReadFileBytes(path, after));
        EXPECT_TRUE(before == after) << "statement " << failAt << " of " << total;
        ::DeleteFileW(path.c_str());
    }
}

TEST(UpgradeFailure, MissingVolumeTableFailsWithoutLosingAnything) {
    ScratchFolder folder(L"upgrade");
    const std::wstring path = folder.File(L"陈氏宗谱.ZPD");
    // The row inserted below lists a volume whose table does not exist, so the upgrade fails on
    // the data itself without the injector.
    CraftOldGenealogy(path, {814724769u, true, false});
    {
        KDatabase db;
        ASSERT_TRUE(db.Open(path.c_str(), nullptr, 0));
        ASSERT_TRUE(
            db.Exec(L"INSERT INTO [BOOKID](bkid, name, tblname, type, bkord) VALUES(9, '卷九', '不存在', 2, 9)"));
        db.Close();
    }
    // Taken after the faulty row was added, because that is the state the failed upgrade must
    // leave behind.
    std::string before;
    ASSERT_TRUE(ReadFileBytes(path, before));
    std::wstring message;
    KDatabase db;
    ASSERT_TRUE(db.Open(path.c_str(), nullptr, 0));
    EXPECT_EQ(UpgradeGenealogy(db, L"陈氏宗谱", 814724769u, &message), UpgradeResult::Failed);
    EXPECT_EQ(db.QueryInt(L"SELECT COUNT(*) FROM [tblShiBiao]"), 4);
    db.Close();
    std::string after;
    ASSERT_TRUE(ReadFileBytes(path, after));
    EXPECT_TRUE(before == after);
}

TEST(UpgradeTolerance, ColumnAddedByAnEarlierAttemptIsKept) {
    // An older release upgraded without a transaction and may have added a
    // column before it stopped; the upgrade still goes through.
    ScratchFolder folder(L"upgrade");
    const std::wstring path = folder.File(L"陈氏宗谱.ZPD");
    CraftOldGenealogy(path, {818919149u});
    std::wstring message;
    KDatabase db;
    ASSERT_TRUE(db.Open(path.c_str(), nullptr, 0));
    // Adds the column by hand before the upgrade, which must accept that it is already there and
    // still complete the other steps.
    ASSERT_TRUE(db.Exec(L"ALTER TABLE [tblPXCatalog] ADD COLUMN _mulu integer default 0"));
    EXPECT_EQ(UpgradeGenealogy(db, L"陈氏宗谱", 818919149u, &message), UpgradeResult::Upgraded);
    ExpectCurrentForm(db, {818919149u});
    db.Close();
}

}  // namespace
