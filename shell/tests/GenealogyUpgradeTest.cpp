/*
 * Each test builds a database with the current table code, takes it back to the form of an earlier
 * stamp, and runs UpgradeGenealogy on that file. Successful upgrades are judged by
 * ExpectCurrentForm, which compares the result with the fixed person list used to fill the tables.
 * Refused and failed upgrades are judged by reading the whole file before and after and comparing
 * the bytes. The stamp passed to the upgrade has to be the one the file was crafted with, and the
 * database is closed before its bytes are read.
 */
#include "shell/GenealogyUpgrade.h"

#include "framework/KDatabase.h"
#include "settings/LayoutSettings.h"
#include "shell/GenealogySchema.h"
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

std::wstring Str(long long v) { return std::to_wstring(v); }

// A failed statement is recorded without ending the test, so crafting goes on and several broken
// statements can show up in one run.
bool Exec(KDatabase& db, const std::wstring& sql) {
    bool ok = db.Exec(sql.c_str());
    EXPECT_TRUE(ok) << std::string(sql.begin(), sql.end());
    return ok;
}

// Rows of a query as texts, one vector per row.
std::vector<std::vector<std::wstring>> Rows(KDatabase& db, const wchar_t* sql) {
    std::vector<std::vector<std::wstring>> rows;
    sqlite3_stmt* stmt = db.Prepare(sql);
    // A null statement skips the loop, so SQL that cannot be prepared looks like an empty result.
    // Callers that index into the rows therefore need to check the count first.
    while (stmt && sqlite3_step(stmt) == SQLITE_ROW) {
        std::vector<std::wstring> row;
        for (int c = 0; c < sqlite3_column_count(stmt); ++c) {
            // SQLite converts numbers to text here, which is why ids are compared as strings. The
            // pointer lasts only until the next step, so the text is copied into the row at once.
            // NULL becomes "<null>" to keep it apart from an empty string.
            const void* t = sqlite3_column_text16(stmt, c);
            row.push_back(t ? static_cast<const wchar_t*>(t) : L"<null>");
        }
        rows.push_back(row);
    }
    // Finalizing a null statement does nothing, so this needs no check.
    sqlite3_finalize(stmt);
    return rows;
}

std::set<std::wstring> ColumnsOf(KDatabase& db, const wchar_t* table) {
    std::set<std::wstring> names;
    for (auto& row : Rows(db, (std::wstring(L"PRAGMA table_info([") + table + L"])").c_str())) names.insert(row[1]);
    return names;
}

// The person table of releases before the person tables were rebuilt.
const wchar_t kOldPersonTable[] =
    L"(sb_id integer primary key AUTOINCREMENT, sb_shi integer default 0, sb_min TEXT default '', "
    L"sb_fu TEXT default '', sb_fuid integer default 0, sb_bei integer default 0, sb_text text, "
    L"sb_sxid integer default 0, sb_yxid integer default -1, sb_skiperrors BLOB, sb_prnord integer)";

// The father is a person id, or -1 for none. The lineage is held by name because its number
// depends on the stamp: 二房 is 1 in older forms and 2 in newer ones.
struct Person { int id; int generation; const wchar_t* name; int father; const wchar_t* lineage; };

// Four persons: the founder in his lineage, two sons who head the lineages
// 二房 and 三房, and a grandson in 三房.
const Person kPersons[] = {
    {1, 1, L"陈一公", -1, L"founder"}, {2, 2, L"陈仁", 1, L"二房"}, {3, 2, L"陈义", 1, L"三房"},
    {4, 3, L"陈礼", 3, L"三房"}};

// The stamp alone decides which older traits are crafted. familyTree adds a second volume with its
// own person table, and oldBook also fills tblYuanXi and each person's sb_yxid.
struct Crafted {
    std::uint32_t stamp;
    bool familyTree = false;
    bool oldBook = false;
};

// A genealogy in the form a release of that stamp left it, with persons.
void CraftOldGenealogy(const std::wstring& path, const Crafted& c) {
    KDatabase db;
    ASSERT_TRUE(db.Create(path.c_str(), nullptr, 0));
    // All the crafting happens in one transaction, and the value returned here must be handed to
    // the commit at the end.
    const bool began = db.BeginTransaction();
    ASSERT_TRUE(CreateGenealogyTables(db, c.oldBook));
    LayoutSettings settings = MakeCreationDefaults({L"陈氏宗谱", 0, 5, 5, c.oldBook, !c.familyTree});
    // This text marks the settings record: UpgradeSettings looks for it afterwards to tell whether
    // the upgrade rewrote the record or kept it.
    settings.Set(layout::kHangingChartTopBarText, L"旧");
    NewGenealogyRows rows;
    rows.surname = L"陈";
    rows.name = L"陈氏宗谱";
    rows.founderLineageText = L"founder";
    rows.workMode = c.familyTree ? 1 : 0;
    rows.withOldLineages = c.oldBook;
    rows.layoutSettings = settings.Data();
    rows.layoutSettingsSize = int(settings.Size());
    ASSERT_TRUE(WriteInitialRows(db, rows));

    // The comparison is strict, so a database stamped exactly 818919149 already has the rebuilt
    // person table.
    const bool oldPersons = c.stamp < 818919149u;
    if (oldPersons) {
        Exec(db, L"DROP TABLE [tblShiBiao]");
        Exec(db, std::wstring(L"CREATE TABLE [tblShiBiao]") + kOldPersonTable);
    }
    if (c.stamp < 818919184u) {
        Exec(db, L"ALTER TABLE [tblPXCatalog] DROP COLUMN _mulu");
        Exec(db, L"ALTER TABLE [tblPhotoCatalog] DROP COLUMN _mulu");
    }
    // The upgrade has to put these rows back, as ExpectCurrentForm counts 26 in the end.
    if (c.stamp < 818919195u) Exec(db, L"DELETE FROM [MZHHORD] WHERE po_id IN (24, 25, 26)");
    // Here the boundary belongs to the old side: 943643855 still has the old sections and
    // 943643856 does not. ExpectCurrentForm repeats this condition, so the two must change
    // together.
    const bool oldSections = c.stamp <= 943643855u;
    if (oldSections) {
        Exec(db, L"DROP TABLE [tblQltCatalog]");
        Exec(db, L"DROP TABLE [tblYltCatalog]");
        Exec(db, L"ALTER TABLE [tblQiuLongTu] DROP COLUMN catalog");
        Exec(db, L"ALTER TABLE [tblYuanLiu] DROP COLUMN catalog");
        Exec(db, L"DELETE FROM [PRNORD]");
        Exec(db, L"INSERT INTO [PRNORD](po_id, po_name, po_order) VALUES(-1, '坵垅图', 4), (-2, '源流图', 5), "
                 L"(-3, '世表', 3), (-4, '目录', 1), (-5, '速查表', 2)");
        // The record has no catalogue entry, since the column was just dropped. After the upgrade
        // it must belong to entry 1.
        Exec(db, L"INSERT INTO [tblQiuLongTu](rec_title) VALUES('祖墓')");
    }
    // Lineages: sparse ids with the founder's at 5 before the renumbering, dense after.
    const bool sparse = c.stamp < 943643860u;
    // In the sparse form the founder must move from 5 to 1, a number 二房 still holds. Old and new
    // ids overlap, so persons could end up in the wrong lineage if the renumbering mixed them up.
    const int founderId = sparse ? 5 : 1, secondId = sparse ? 1 : 2, thirdId = sparse ? 2 : 3;
    for (const wchar_t* table : {L"tblShiXi", L"tblYuanXi"}) {
        if (std::wstring(table) == L"tblYuanXi" && !c.oldBook) continue;
        const std::wstring t = std::wstring(L"[") + table + L"]";
        Exec(db, L"DELETE FROM " + t);
        const int book = std::wstring(table) == L"tblShiXi" ? 2 : 1;
        // Both branch rows point to the founder through sx_yi, which is 5 in the sparse form and 1
        // in the dense one. The founder's own row has -1 there.
        Exec(db, L"INSERT INTO " + t + L"(sx_id, sx_shi, sx_yi, sx_zhi, sx_name, sx_book) VALUES(" + Str(secondId) +
                     L", 2, " + Str(founderId) + L", 1, '二房', " + Str(book) + L"), (" + Str(thirdId) + L", 2, " +
                     Str(founderId) + L", 2, '三房', " + Str(book) + L"), (" + Str(founderId) +
                     L", 1, -1, 1, 'founder', " + Str(book) + L")");
        // With these rows the ids are 1, 2, 5, 7 and 8, which leaves two gaps for the renumbering
        // to close.
        if (oldSections)
            Exec(db, L"INSERT INTO " + t + L"(sx_id, sx_shi, sx_yi, sx_zhi, sx_name, sx_book) VALUES(7, 0, -1, -1, "
                                           L"'坟', 0), (8, 0, -1, -2, '源', 0)");
    }
    // Translates the lineage names in kPersons to the ids of this form, so the same four persons
    // serve every stamp.
    std::map<std::wstring, int> ids{{L"founder", founderId}, {L"二房", secondId}, {L"三房", thirdId}};
    std::vector<std::wstring> tables{L"tblShiBiao"};
    if (c.familyTree) {
        // The table name contains a space, so any statement built from it has to put it in
        // brackets.
        Exec(db, L"INSERT INTO [BOOKID](bkid, name, tblname, type, bkord) VALUES(3, '卷二', '卷二 表', 2, 2)");
        // The second volume gets the same generation of columns as the first. The temporary string
        // behind c_str() lives until the end of the whole expression, long enough to be copied.
        Exec(db, L"CREATE TABLE [卷二 表]" + std::wstring(oldPersons ? kOldPersonTable :
                                                         (std::wstring(L"(") + kPersonColumns + L")").c_str()));
        tables.push_back(L"卷二 表");
    }
    for (const std::wstring& table : tables) {
        for (const Person& p : kPersons) {
            const std::wstring lineage = Str(ids[p.lineage]);
            std::wstring columns = L"sb_id, sb_shi, sb_min, sb_fuid, sb_text, sb_sxid, sb_yxid";
            // For stamp 814724769 without an old book, 陈礼 becomes 4, 3, '陈礼', 3, '谱文陈礼', 2, -1:
            // lineage 三房 is 2 in the sparse form, and -1 says he has no old lineage.
            std::wstring values = Str(p.id) + L", " + Str(p.generation) + L", '" + p.name + L"', " + Str(p.father) +
                                  L", '谱文" + p.name + L"', " + lineage + L", " + (c.oldBook ? lineage : L"-1");
            // The old person table has no sb_shizu column, so naming it there would make the
            // insert fail.
            if (!oldPersons) {
                columns += L", sb_shizu";
                values += L", " + Str(founderId);
            }
            Exec(db, L"INSERT INTO [" + table + L"](" + columns + L") VALUES(" + values + L")");
        }
    }
    Exec(db, L"UPDATE [config] SET [版本]=" + Str(c.stamp));
    ASSERT_TRUE(db.CommitTransaction(began));
    db.Close();
}


// The second argument describes the database before its upgrade. It decides which volumes exist
// and which sections must have been converted.
void ExpectCurrentForm(KDatabase& db, const Crafted& c) {
    EXPECT_EQ(unsigned(db.QueryInt(L"SELECT [版本] FROM [config]")), kCurrentDatabaseStamp);
    std::vector<std::wstring> tables{L"tblShiBiao"};
    if (c.familyTree) tables.push_back(L"卷二 表");
    for (const std::wstring& table : tables) {
        // Every person kept, each still in his own lineage.
        auto rows = Rows(db, (L"SELECT p.sb_id, p.sb_min, p.sb_text, x.sx_name FROM [" + table +
                              L"] p LEFT JOIN [tblShiXi] x ON x.sx_id=p.sb_sxid ORDER BY p.sb_id")
                                 .c_str());
        // The left join keeps a person whose lineage is missing, so the count tells of lost
        // persons and the name comparison below of lost lineages. Stopping on a wrong count also
        // protects the indexing that follows.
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
        // The old form has 11 columns, so this shows that the table was rebuilt, in the second
        // volume as well.
        EXPECT_EQ(ColumnsOf(db, table.c_str()).size(), 74u);
    }
    // The founder's lineage is 1 and the ids are dense.
    auto lineages = Rows(db, L"SELECT sx_id, sx_name FROM [tblShiXi] ORDER BY sx_id");
    ASSERT_FALSE(lineages.empty());
    EXPECT_EQ(lineages[0][1], L"founder");
    for (size_t i = 0; i < lineages.size(); ++i) EXPECT_EQ(lineages[i][0], Str(static_cast<long long>(i + 1)));
    if (c.oldBook) {
        // With an inner join, a person whose sb_yxid matches no row of tblYuanXi drops out, and
        // the count of four catches it.
        auto old = Rows(db, L"SELECT p.sb_min, x.sx_name FROM [tblShiBiao] p JOIN [tblYuanXi] x ON x.sx_id=p.sb_yxid "
                            L"ORDER BY p.sb_id");
        ASSERT_EQ(old.size(), 4u);
        for (size_t i = 0; i < 4; ++i) EXPECT_EQ(old[i][1], kPersons[i].lineage);
    }
    EXPECT_TRUE(db.TableExists(L"tblQltCatalog"));
    EXPECT_TRUE(db.TableExists(L"tblYltCatalog"));
    EXPECT_TRUE(ColumnsOf(db, L"tblPXCatalog").count(L"_mulu"));
    EXPECT_TRUE(ColumnsOf(db, L"tblQiuLongTu").count(L"catalog"));
    EXPECT_EQ(db.QueryInt(L"SELECT COUNT(*) FROM [MZHHORD]"), 26);
    std::set<std::wstring> sections;
    for (auto& row : Rows(db, L"SELECT po_id FROM [PRNORD]")) sections.insert(row[0]);
    if (c.stamp <= 943643855u) {
        // Sections -4 and -5 must be gone and one entry each for the two new catalogues must be
        // there. A set is compared, so the print order is not checked here.
        EXPECT_EQ(sections, (std::set<std::wstring>{L"-1", L"-2", L"-3", L"200001", L"300001"}));
        EXPECT_EQ(db.QueryInt(L"SELECT catalog FROM [tblQiuLongTu]"), 1);
        // The order is numeric, which puts -5 before -4.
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
    ASSERT_TRUE(db.Open(path.c_str(), nullptr, 0));
    EXPECT_EQ(UpgradeGenealogy(db, L"陈氏宗谱", GetParam().stamp, &message), UpgradeResult::Upgraded);
    EXPECT_TRUE(message.empty());
    ExpectCurrentForm(db, GetParam());
    LayoutSettings settings;
    // For a blob, length() counts bytes, so this checks the stored size of the settings record and
    // not its contents.
    auto blob = Rows(db, L"SELECT length([设置]) FROM [config]");
    EXPECT_EQ(blob[0][0], L"2876");
    db.Close();
}

// Test names must be unique and may hold only letters and digits. The suffixes separate cases that
// share a stamp, such as stamp943643855 and stamp943643855FamilyTreeOldBook.
std::string StampName(const ::testing::TestParamInfo<Crafted>& info) {
    return "stamp" + std::to_string(info.param.stamp) + (info.param.familyTree ? "FamilyTree" : "") +
           (info.param.oldBook ? "OldBook" : "");
}

// The stamps include values on both sides of the conditions in CraftOldGenealogy, such as
// 943643855 and 943643856. A new condition there needs its own pair here.
INSTANTIATE_TEST_SUITE_P(EveryStep, Upgrade, ::testing::Values(
    Crafted{814724769u}, Crafted{816821929u}, Crafted{818919113u}, Crafted{818919149u}, Crafted{818919184u},
    Crafted{818919195u}, Crafted{825210659u}, Crafted{825210660u}, Crafted{943643808u}, Crafted{943643855u},
    Crafted{943643856u}, Crafted{943643860u}, Crafted{943643908u}, Crafted{943644072u}, Crafted{952033595u},
    Crafted{814724769u, true, false}, Crafted{818919100u, false, true}, Crafted{943643855u, true, true}),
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
    // The blob belongs to the statement, so it has to be taken over before the finalize below
    // releases it.
    s.AssignBlob(sqlite3_column_blob(stmt, 0), size_t(sqlite3_column_bytes(stmt, 0)));
    sqlite3_finalize(stmt);
    // The crafted record held 旧, so this text can only come from the upgrade.
    EXPECT_EQ(s.Get(layout::kHangingChartTopBarText), L"世代繁昌；源远流长");
    EXPECT_EQ(s.Get(layout::kLineageNoteFont), s.Get(layout::kBodyFont));
    db.Close();

    // A database that had every step already keeps its record.
    const std::wstring recent = folder.File(L"李氏.ZPD");
    // The same KDatabase object is opened again on another file, which relies on the Close above.
    CraftOldGenealogy(recent, {952033595u});
    ASSERT_TRUE(db.Open(recent.c_str(), nullptr, 0));
    ASSERT_EQ(UpgradeGenealogy(db, L"李氏", 952033595u, &message), UpgradeResult::Upgraded);
    stmt = db.Prepare(L"SELECT [设置] FROM [config]");
    ASSERT_EQ(sqlite3_step(stmt), SQLITE_ROW);
    s.AssignBlob(sqlite3_column_blob(stmt, 0), size_t(sqlite3_column_bytes(stmt, 0)));
    sqlite3_finalize(stmt);
    EXPECT_EQ(s.Get(layout::kHangingChartTopBarText), L"旧");
    db.Close();
}

TEST(UpgradeRefusal, TooOldDatabaseIsRefusedUnchanged) {
    ScratchFolder folder(L"upgrade");
    const std::wstring path = folder.File(L"古谱.ZPD");
    // This is one less than 814724769, the lowest stamp that the other tests upgrade.
    CraftOldGenealogy(path, {814724768u});
    std::string before;
    ASSERT_TRUE(ReadFileBytes(path, before));
    std::wstring message;
    {
        KDatabase db;
        ASSERT_TRUE(db.Open(path.c_str(), nullptr, 0));
        EXPECT_EQ(UpgradeGenealogy(db, L"古谱", 814724768u, &message), UpgradeResult::TooOld);
        EXPECT_EQ(unsigned(db.QueryInt(L"SELECT [版本] FROM [config]")), 814724768u);
        db.Close();
    }
    EXPECT_NE(message.find(L"您目前使用的版本太旧，新版已经停止对其进行升级！"), std::wstring::npos);
    EXPECT_NE(message.find(L"古谱"), std::wstring::npos);
    std::string after;
    ASSERT_TRUE(ReadFileBytes(path, after));
    EXPECT_TRUE(before == after);
}

// Counts the statements of a full upgrade of a crafted database.
int StatementCount(const std::wstring& path, std::uint32_t stamp) {
    int count = 0;
    // Returning false lets the statement run, so the upgrade completes while being counted. The
    // lambda refers to the local count and must be uninstalled before this function returns. The
    // checks below are non-fatal, so the restore is reached even when one fails.
    UpgradeFaultInjector previous = SetUpgradeFaultInjector([&count](int) { ++count; return false; });
    std::wstring message;
    KDatabase db;
    EXPECT_TRUE(db.Open(path.c_str(), nullptr, 0));
    EXPECT_EQ(UpgradeGenealogy(db, L"陈氏宗谱", stamp, &message), UpgradeResult::Upgraded);
    db.Close();
    SetUpgradeFaultInjector(previous);
    return count;
}

TEST(UpgradeFailure, AnyFailedStatementLeavesTheFileByteIdentical) {
    ScratchFolder folder(L"upgrade");
    const std::wstring original = folder.File(L"original.ZPD");
    // A second volume and the old book both add work to the upgrade, giving more statements at
    // which it can fail.
    CraftOldGenealogy(original, {814724769u, true, true});
    std::string before;
    ASSERT_TRUE(ReadFileBytes(original, before));
    const std::wstring probe = folder.File(L"probe.ZPD");
    // Counting really upgrades the file, so it is done on a copy. Equal bytes make the total valid
    // for the rounds below.
    ASSERT_TRUE(WriteFileBytes(probe, before));
    const int total = StatementCount(probe, 814724769u);
    // Enough statements keep the six failure points distinct: a total of 41 would give 0, 1, 10,
    // 20, 30 and 40.
    ASSERT_GT(total, 40);

    // Statement numbers start at 0, so total - 1 is the last one, where all the earlier work has
    // to be undone.
    for (int failAt : {0, 1, total / 4, total / 2, (3 * total) / 4, total - 1}) {
        const std::wstring path = folder.File(L"陈氏宗谱.ZPD");
        ASSERT_TRUE(WriteFileBytes(path, before));
        std::wstring message;
        UpgradeFaultInjector previous = SetUpgradeFaultInjector([failAt](int statement) { return statement == failAt; });
        {
            KDatabase db;
            ASSERT_TRUE(db.Open(path.c_str(), nullptr, 0));
            EXPECT_EQ(UpgradeGenealogy(db, L"陈氏宗谱", 814724769u, &message), UpgradeResult::Failed) << failAt;
            // Read through the connection that failed, before it is closed, so the rollback must
            // already be visible there.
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
    CraftOldGenealogy(path, {814724769u, true, false});
    {
        KDatabase db;
        ASSERT_TRUE(db.Open(path.c_str(), nullptr, 0));
        // This volume is listed but its table does not exist, so the upgrade meets a real error
        // without the injector.
        ASSERT_TRUE(db.Exec(L"INSERT INTO [BOOKID](bkid, name, tblname, type, bkord) VALUES(9, '卷九', '不存在', 2, 9)"));
        db.Close();
    }
    std::string before;
    // Taken after the extra volume was added, so the comparison covers that row too.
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
    // Crafting removed _mulu from both catalogue tables and only one gets it back. The upgrade
    // must accept the column here and still add it to tblPhotoCatalog.
    ASSERT_TRUE(db.Exec(L"ALTER TABLE [tblPXCatalog] ADD COLUMN _mulu integer default 0"));
    EXPECT_EQ(UpgradeGenealogy(db, L"陈氏宗谱", 818919149u, &message), UpgradeResult::Upgraded);
    ExpectCurrentForm(db, {818919149u});
    db.Close();
}

}  // namespace
