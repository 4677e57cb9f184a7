/*
 * Creates genealogy files in a scratch folder and then looks at the disk, the stored rows and the
 * returned failure code. The tests fill a plan and a founder record, hand both to
 * CreateNewGenealogyFile together with a text engine, and read the new path back through the last
 * argument. The success case reopens the database with the plan's key and checks its tables, then
 * tries the same name again. The failure cases cover a founder the engine refuses, a failed commit
 * and an unusable data folder. Two of them also check that neither the file nor its journal stays
 * behind.
 */
#include "shell/NewGenealogyFile.h"

#include "framework/KDatabase.h"
#include "lineage/LineageNameText.h"
#include "settings/LayoutSettings.h"
#include "shell/data/DatabaseKeyStore.h"
#include "shell/data/GenealogySchema.h"
#include "testsupport/TestFiles.h"
#include "textengine/GenealogyTextEngine.h"

#include <sqlite3.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// The installation's key as start-up would hold it.
const KeyRecord& HeldKey() {
    // Static, because the plan stores the address of this record: it must outlive the plans built
    // from it. The bytes follow i * 7 + 3, so they start 3, 10, 17 and differ from their
    // neighbours.
    static const KeyRecord key = [] {
        KeyRecord k{};
        for (size_t i = 0; i < k.size(); ++i) k[i] = std::uint8_t(i * 7 + 3);
        return k;
    }();
    return key;
}

// The poem and the two generation counts are fixed here, and some tests compare stored values with
// literals, so a change here has to be carried into those checks. Only the folder and the family
// tree mode vary.
NewGenealogyPlan Plan(const std::wstring& folder, bool familyTree) {
    NewGenealogyPlan plan;
    plan.programFolder = folder;
    plan.key = &HeldKey();
    plan.name = L"陈氏宗谱";
    plan.surname = L"陈";
    plan.generationPoem = L"文章华国";
    plan.founderGeneration = 1;
    plan.lineageName = L"陈氏世系";
    LineageNameParts parts;
    // Both names are set to the same text before packing. The packed form, not the bare name, is
    // what the lineage row is later compared with.
    parts.name = parts.chartName = plan.lineageName;
    plan.lineageText = PackLineageName(parts);
    plan.styleCode = 1;
    plan.generationsPerLineage = 6;
    plan.generationsPerChart = 5;
    plan.oldBookLineages = true;
    plan.familyTreeMode = familyTree;
    return plan;
}

bool Exists(const std::wstring& path) { return ::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

TEST(NewGenealogyFile, FinishWritesTheWholeGenealogyWithTheFounder) {
    testsupport::ScratchFolder folder(L"newzp");
    NewGenealogyPlan plan = Plan(folder.Path(), false);
    GenealogyTextEngine engine;
    PersonRecord founder;
    KString text = L"陈一公，字子明。";
    // Parsing fills the record from the entry text: 陈一公, the part before the comma, is read back
    // below from sb_min.
    ASSERT_TRUE(engine.ParseEntry(text, &founder, true)) << engine.GetErrorCode();
    founder.sb_fu = L"始祖";
    std::wstring path;
    ASSERT_EQ(CreateNewGenealogyFile(plan, founder, engine, path), NewGenealogyFailure::None);
    EXPECT_EQ(path, folder.Path() + L"\\ZPDATA\\陈氏宗谱.ZPD");

    EXPECT_FALSE(Exists(KeyStorePath(folder.Path()))) << "the key held in memory is used, no key file made";
    KDatabase db;
    // Reopened with the key of the plan, so the values checked below come from the finished file
    // and not from the creating code's memory.
    ASSERT_TRUE(db.Open(path.c_str(), DatabaseKeyBytes(HeldKey()), kDatabaseKeyLength));
    KString value;
    db.QueryString(value, L"SELECT [宗谱名称] FROM [config]");
    EXPECT_STREQ(value.GetString(), L"陈氏宗谱");
    db.QueryString(value, L"SELECT [姓氏] FROM [config]");
    EXPECT_STREQ(value.GetString(), L"陈");
    // The cast compares the stamp as unsigned bits; a stamp with its top bit set would otherwise
    // come back as a negative int.
    EXPECT_EQ(unsigned(db.QueryInt(L"SELECT [版本] FROM [config]")), kCurrentDatabaseStamp);
    EXPECT_EQ(db.QueryInt(L"SELECT workmode FROM [config]"), 0);
    EXPECT_TRUE(db.TableExists(L"tblYuanXi"));
    EXPECT_EQ(db.QueryInt(L"SELECT COUNT(*) FROM [MZHHORD]"), 26);
    EXPECT_EQ(db.QueryInt(L"SELECT COUNT(*) FROM [BOOKID]"), 2);
    EXPECT_EQ(db.QueryInt(L"SELECT COUNT(*) FROM [tblShiBiao]"), 1);
    EXPECT_EQ(db.QueryInt(L"SELECT sb_id FROM [tblShiBiao]"), 1);
    EXPECT_EQ(db.QueryInt(L"SELECT sb_sxid FROM [tblShiBiao]"), 1);
    // The founder has no father row to point at, so the link is -1 although sb_fu holds the text
    // 始祖.
    EXPECT_EQ(db.QueryInt(L"SELECT sb_fuid FROM [tblShiBiao]"), -1);
    db.QueryString(value, L"SELECT sb_min FROM [tblShiBiao]");
    EXPECT_STREQ(value.GetString(), L"陈一公");
    db.QueryString(value, L"SELECT sx_name FROM [tblShiXi] WHERE sx_id=1");
    EXPECT_EQ(std::wstring(value.GetString()), plan.lineageText);

    // The stored layout record is the creation defaults byte for byte.
    sqlite3_stmt* stmt = db.Prepare(L"SELECT [设置] FROM [config]");
    ASSERT_EQ(sqlite3_step(stmt), SQLITE_ROW);
    // Built from literals that have to agree with Plan(). The size is checked before the memcmp,
    // which would otherwise read past a shorter blob.
    LayoutSettings expected = MakeCreationDefaults({L"陈氏宗谱", 1, 6, 5, true, true});
    ASSERT_EQ(sqlite3_column_bytes(stmt, 0), 2876);
    EXPECT_EQ(0, std::memcmp(sqlite3_column_blob(stmt, 0), expected.Data(), 2876));
    // The blob pointer is valid only until the statement is finalized, so the comparison comes
    // first. The statement has to go before Close, because SQLite does not fully close a
    // connection that still has one.
    sqlite3_finalize(stmt);
    db.Close();

    // A second genealogy of the same name is refused and the first is untouched.
    std::string before;
    ASSERT_TRUE(testsupport::ReadFileBytes(path, before));
    std::wstring second;
    EXPECT_EQ(CreateNewGenealogyFile(plan, founder, engine, second), NewGenealogyFailure::FileExists);
    std::string after;
    ASSERT_TRUE(testsupport::ReadFileBytes(path, after));
    // Compared as a plain bool, so that a failure does not print two whole database files into the
    // log.
    EXPECT_TRUE(before == after);
}

// The 30-character name is put straight into the record, without ParseEntry, so the refusal comes
// while the file is being created.
TEST(NewGenealogyFile, FounderThatCannotBeWrittenLeavesNoFile) {
    testsupport::ScratchFolder folder(L"newzp");
    NewGenealogyPlan plan = Plan(folder.Path(), true);
    GenealogyTextEngine engine;
    PersonRecord founder;
    // A name far wider than the printed book allows fails the engine's checks.
    founder.sb_min = L"一二三四五六七八九十一二三四五六七八九十一二三四五六七八九十";
    std::wstring path;
    EXPECT_EQ(CreateNewGenealogyFile(plan, founder, engine, path), NewGenealogyFailure::FounderNotWritten);
    EXPECT_NE(engine.GetErrorCode(), 0);
    const std::wstring file = GenealogyFilePath(folder.Path(), plan.name);
    EXPECT_FALSE(Exists(file));
    // A rollback journal left behind could be taken by SQLite for that of a later database with
    // the same name.
    EXPECT_FALSE(Exists(file + L"-journal"));
    EXPECT_TRUE(path.empty());
}

TEST(NewGenealogyFile, GenealogyThatCannotBeCommittedLeavesNoFileAndSaysSo) {
    testsupport::ScratchFolder folder(L"newzp");
    NewGenealogyPlan plan = Plan(folder.Path(), false);
    GenealogyTextEngine engine;
    PersonRecord founder;
    KString text = L"陈一公，字子明。";
    ASSERT_TRUE(engine.ParseEntry(text, &founder, true));
    std::wstring path;
    // The fault is switched off right after the call and before the checks, so it cannot reach the
    // second creation below or another test.
    SetNewGenealogyCommitFaultForTesting(true);
    const NewGenealogyFailure failure = CreateNewGenealogyFile(plan, founder, engine, path);
    SetNewGenealogyCommitFaultForTesting(false);
    EXPECT_EQ(failure, NewGenealogyFailure::CannotCreate);
    // This is what separates the case from a refused founder, where the engine's code is not 0.
    EXPECT_EQ(engine.GetErrorCode(), 0) << "the founder's text is not at fault";
    EXPECT_STREQ(NewGenealogyFailureMessage(failure),
                 L"无法创建宗谱文件！请检查 ZPDATA 目录是否存在，以及是否有读写权限！");
    const std::wstring file = GenealogyFilePath(folder.Path(), plan.name);
    EXPECT_FALSE(Exists(file));
    EXPECT_FALSE(Exists(file + L"-journal"));
    EXPECT_TRUE(path.empty());
    // Without the fault the same plan goes through.
    EXPECT_EQ(CreateNewGenealogyFile(plan, founder, engine, path), NewGenealogyFailure::None);
}

TEST(NewGenealogyFile, DataFolderThatIsAFileIsReported) {
    testsupport::ScratchFolder folder(L"newzp");
    // An ordinary file takes the name ZPDATA, so no folder of that name can be made or used.
    ASSERT_TRUE(testsupport::WriteFileBytes(folder.File(L"ZPDATA"), "x"));
    GenealogyTextEngine engine;
    PersonRecord founder;
    founder.sb_min = L"陈一公";
    std::wstring path;
    EXPECT_EQ(CreateNewGenealogyFile(Plan(folder.Path(), true), founder, engine, path),
              NewGenealogyFailure::FolderNotWritable);
    EXPECT_STREQ(NewGenealogyFailureMessage(NewGenealogyFailure::FolderNotWritable),
                 L"文件夹读写权限不够或磁盘已经写保护，无法创建宗谱文件！");
}

}  // namespace
