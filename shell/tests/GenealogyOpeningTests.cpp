/*
 * Runs the search for genealogy files, their version check and upgrade, the password prompt, the
 * layout storage and the session's read context against real database files. The main fixture
 * gives each test an installation key and a scanned folder, and its helpers make or alter a
 * genealogy through connections of their own. A test then scans or opens that file and looks at
 * the session, the stored rows or the raw bytes. The key has to be installed before the first file
 * is made, and the prompt, upgrade and folder hooks are global, so setup and teardown both reset
 * them.
 */
#include "shell/GenealogyOpening.h"
#include "shell/GenealogyPasswordDialogs.h"

#include "framework/KDatabase.h"
#include "framework/KMessageSeam.h"
#include "framework/KRecordset.h"
#include "framework/KWin32.h"
#include "settings/LayoutSettings.h"
#include "shell/data/DatabaseKeyStore.h"
#include "shell/data/GenealogyPassword.h"
#include "shell/data/GenealogySchema.h"
#include "shell/data/GenealogySession.h"
#include "shell/data/GenealogyUpgrade.h"
#include "shell/data/LayoutSettingsStore.h"
#include "shell/SessionReadContext.h"
#include "shell/data/tests/OldGenealogyForms.h"
#include "testsupport/TestFiles.h"
#include "textengine/GenealogyTextEngine.h"
#include "textengine/PersonCache.h"
#include "textengine/PersonRows.h"
#include "textengine/RelationCodes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cwchar>
#include <string>
#include <vector>

namespace {

// A scratch "ZPDATA" with an installation key of its own; genealogies are made
// by the schema code exactly as the wizard makes them.
class GenealogyFolderTest : public ::testing::Test {
protected:
    // The key comes before anything else because Make, Exec and StoredPassword dereference
    // InstallationKey(). The assertion ends the test here when the key store could not be created,
    // instead of letting a helper dereference null.
    void SetUp() override {
        m_data = m_root.File(L"ZPDATA");
        CreateDirectoryW(m_data.c_str(), nullptr);
        SetInstallationKey(CreateKeyStore(m_root.File(L"key.dat").c_str()));
        ASSERT_NE(InstallationKey(), nullptr);
        SetGenealogyFolderForTesting(m_data.c_str());
        s_prompts = 0;
        SetPasswordPrompt(nullptr);
        SetGenealogyUpgrade(nullptr);
    }
    // Undoes the global hooks so that the next test starts with the real folder and no prompt or
    // upgrade function. The session's connection is closed first, while the key and the file still
    // exist.
    void TearDown() override {
        m_session.database.Close();
        SetGenealogyFolderForTesting(nullptr);
        SetPasswordPrompt(nullptr);
        SetGenealogyUpgrade(nullptr);
        FreeInstallationKey();
    }

    // Makes a closed genealogy file in the scanned folder and returns its path. The serial number
    // is static, so every call gets a new file name even when two genealogies share a title. The
    // founder stands in generation 3, which is why an opened session is expected to have a
    // generation base of 3 - 1 = 2.
    std::wstring Make(const wchar_t* name, int workMode = 0, bool oldLineages = false, const void* blob = nullptr,
                      int blobSize = 0) {
        static int serial = 0;
        std::wstring path = m_data + L"\\g" + std::to_wstring(++serial) + L".ZPD";
        KDatabase db;
        NewGenealogyRows rows;
        rows.surname = L"李";
        rows.name = name;
        rows.founderGeneration = 3;
        rows.generationPoem = L"文章华国";
        rows.workMode = workMode;
        rows.withOldLineages = oldLineages;
        rows.layoutSettings = blob;
        rows.layoutSettingsSize = blobSize;
        const KeyRecord* key = InstallationKey();
        EXPECT_TRUE(CreateGenealogyDatabase(db, path.c_str(), DatabaseKeyBytes(*key), kDatabaseKeyLength, rows));
        db.Close();
        return path;
    }

    // Changes the file behind the session's back, over a connection that is closed again before
    // the test goes on. A failed assertion here leaves only this helper and marks the test as
    // failed; the caller's next lines still run.
    void Exec(const std::wstring& path, const wchar_t* sql) {
        KDatabase db;
        ASSERT_TRUE(db.Open(path.c_str(), DatabaseKeyBytes(*InstallationKey()), kDatabaseKeyLength));
        ASSERT_TRUE(db.Exec(sql)) << sql;
        db.Close();
    }

    // Reads the column from the file over a fresh connection, so a test sees what was really
    // stored and not what the session holds.
    KString StoredPassword(const std::wstring& path) {
        KDatabase db;
        EXPECT_TRUE(db.Open(path.c_str(), DatabaseKeyBytes(*InstallationKey()), kDatabaseKeyLength));
        KString out;
        db.QueryString(out, L"SELECT 口令 FROM [config]");
        return out;
    }

    // Counts how often opening asked for a password. It is static because the prompts are static
    // functions without access to the fixture object; SetUp therefore has to put it back to 0 for
    // each test.
    static int s_prompts;
    static int PromptCancels(KDatabase&) {
        ++s_prompts;
        return IDCANCEL;
    }
    // The 4 is neither IDOK nor IDCANCEL. Opening turns it into result 1, while the cancelling
    // prompt gives result 2, so a caller can tell a refusal from a cancel.
    static int PromptRefusesFourTimes(KDatabase&) {
        ++s_prompts;
        return 4;
    }
    // Goes through the real verification, because that is the step which replaces a plain stored
    // password by a record. A prompt that merely returned IDOK would open the genealogy without
    // that change.
    static int PromptTypesRight(KDatabase& db) {
        ++s_prompts;
        return VerifyGenealogyPassword(db, L"it's 秘密") ? IDOK : 4;
    }

    // Declared before the session, so it is destroyed after it: the connection is gone before the
    // folder object that holds its file.
    testsupport::ScratchFolder m_root;
    std::wstring m_data;
    GenealogySession m_session;  // the open genealogy of the test
};

int GenealogyFolderTest::s_prompts = 0;

}  // namespace

// Three files that cannot be read as a genealogy of this installation lie beside a good one: zero
// bytes, 4096 bytes without a database header, and a database made with another key. The search
// has to pass over each of them and still count one genealogy.
TEST_F(GenealogyFolderTest, OneOpenableDatabaseAmongDamagedForeignAndEmptyFiles) {
    std::wstring good = Make(L"李氏宗谱");
    testsupport::WriteFileBytes(m_data + L"\\empty.ZPD", "");
    testsupport::WriteFileBytes(m_data + L"\\junk.ZPD", std::string(4096, 'x'));
    {
        KDatabase foreign;  // a genealogy of another installation: the built-in pass phrase, not our key
        ASSERT_TRUE(foreign.Create((m_data + L"\\foreign.ZPD").c_str(), nullptr, 0));
        ASSERT_TRUE(foreign.Exec(L"CREATE TABLE [config](版本 INTEGER)"));
        foreign.Close();
    }
    KString path;
    EXPECT_EQ(FindSingleGenealogy(path), 1);
    EXPECT_EQ(std::wstring(path.GetString()), good);
}

// With two usable files the search answers 0, which leaves the choice to the user. The names are
// looked up with find because the order of the scan is not part of what is tested.
TEST_F(GenealogyFolderTest, TwoDatabasesAreListedBothVersionChecked) {
    Make(L"李氏宗谱");
    Make(L"王氏族谱");
    KString path;
    EXPECT_EQ(FindSingleGenealogy(path), 0);
    std::vector<FoundGenealogy> all = ScanGenealogies(m_data.c_str(), 0);
    ASSERT_EQ(all.size(), 2u);
    std::vector<std::wstring> names = {all[0].name.GetString(), all[1].name.GetString()};
    EXPECT_NE(std::find(names.begin(), names.end(), L"李氏宗谱"), names.end());
    EXPECT_NE(std::find(names.begin(), names.end(), L"王氏族谱"), names.end());
}

// A backup beside the genealogy, with any extension longer than ZPD, is
// neither listed nor offered: the one genealogy opens directly. The backups
// are of an older version, which the scan would upgrade if it took them.
TEST_F(GenealogyFolderTest, BackupsBesideTheGenealogyAreNeverListedOpenedOrUpgraded) {
    const std::wstring original = Make(L"陈氏宗谱");
    const std::wstring stem = original.substr(0, original.size() - 4);  // without ".ZPD"
    const std::wstring crafted = m_root.File(L"old.ZPD");
    oldforms::CraftOldGenealogy(crafted, {818919100u}, DatabaseKeyBytes(*InstallationKey()), kDatabaseKeyLength);
    std::string oldBytes;
    ASSERT_TRUE(testsupport::ReadFileBytes(crafted, oldBytes));
    // A Windows search for *.ZPD can also match longer extensions through their short 8.3 names,
    // where .ZPDBAK becomes .ZPD. The list therefore holds longer extensions in both cases, one
    // with a second dot and one that is too short.
    const std::vector<std::wstring> backups = {stem + L".ZPDBAK", stem + L".zpdbak", stem + L".ZPD1",
                                               stem + L".ZPD.txt", stem + L".ZP"};
    for (const std::wstring& b : backups) ASSERT_TRUE(testsupport::WriteFileBytes(b, oldBytes));

    KString path;
    EXPECT_EQ(FindSingleGenealogy(path), 1);
    EXPECT_EQ(std::wstring(path.GetString()), original);
    std::vector<FoundGenealogy> all = ScanGenealogies(m_data.c_str(), 0);
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(std::wstring(all[0].path.GetString()), original);
    // Compares whole files, since an upgrade would rewrite the stamp and tables even if the backup
    // were then left out of the list.
    for (const std::wstring& b : backups) {
        std::string after;
        ASSERT_TRUE(testsupport::ReadFileBytes(b, after));
        EXPECT_TRUE(after == oldBytes) << "untouched: " << testing::PrintToString(b);
    }
    // The start opens the one genealogy without the chooser.
    ASSERT_EQ(OpenGenealogy(m_session, path.GetString()), 0);
    EXPECT_EQ(m_session.name, L"陈氏宗谱");
    m_session.database.Close();
}

// A result of 1 does not by itself mean that a genealogy was found: with no folder it comes with
// an empty path. The path starts with text in it to prove that the search clears it, so callers
// must test the path as well.
TEST_F(GenealogyFolderTest, MissingFolderIsTheNoGenealogyCase) {
    SetGenealogyFolderForTesting(m_root.File(L"nowhere").c_str());
    KString path = L"left over";
    EXPECT_EQ(FindSingleGenealogy(path), 1);
    EXPECT_TRUE(path.IsEmpty());
}

// The second file opens with the right key and has all its tables, but its config row is gone, so
// there is no version to compare. It must drop out of the count, leaving 1 and the good path,
// instead of making the result 0.
TEST_F(GenealogyFolderTest, ADatabaseWhoseStampCannotBeReadIsLeftOut) {
    std::wstring good = Make(L"李氏宗谱");
    std::wstring noStamp = Make(L"无版本");
    Exec(noStamp, L"DELETE FROM [config]");
    KString path;
    EXPECT_EQ(FindSingleGenealogy(path), 1) << "the unreadable one does not count as a second genealogy";
    EXPECT_EQ(std::wstring(path.GetString()), good);
    EXPECT_EQ(ScanGenealogies(m_data.c_str(), 0).size(), 1u);
}

TEST_F(GenealogyFolderTest, StampsDecideBetweenNothingUpgradeAndUpdater) {
    std::wstring path = Make(L"李氏宗谱");
    KDatabase db;
    ASSERT_TRUE(db.Open(path.c_str(), DatabaseKeyBytes(*InstallationKey()), kDatabaseKeyLength));
    EXPECT_EQ(CheckGenealogyVersion(db, L"李氏宗谱"), StampCheck::Current);

    // Static so that the lambda below can count without capturing anything. The separate
    // assignment matters when the tests are repeated in one process, because a static initializer
    // runs only once.
    static int upgrades;
    upgrades = 0;
    SetGenealogyUpgrade([](KDatabase&, const wchar_t*, std::uint32_t, UpgradeProgress*) {
        ++upgrades;
        return true;
    });
    ASSERT_TRUE(db.Exec(L"UPDATE [config] SET 版本=952033595"));
    EXPECT_EQ(CheckGenealogyVersion(db, L"李氏宗谱"), StampCheck::Upgraded);
    EXPECT_EQ(upgrades, 1);

    testsupport::ScratchFolder records;
    std::wstring record = records.File(L"updater.txt");
    // Names the file in which the test afterwards looks for the updater's command line. It has to
    // be set before the check that starts the updater.
    SetEnvironmentVariableW(L"KINLOOM_UPDATER_RECORD", record.c_str());
    ASSERT_TRUE(db.Exec(L"UPDATE [config] SET 版本=952033597"));
    int thrown = -1;
    // For a newer database the check does not return a value but throws an int. The starting value
    // -1 tells "nothing thrown" apart from the expected 0.
    try {
        CheckGenealogyVersion(db, L"李氏宗谱");
    } catch (int code) {
        thrown = code;
    }
    EXPECT_EQ(thrown, 0) << "a newer database ends the program through the integer 0";
    std::string bytes;
    // The record may appear only after the check has thrown, so the file is polled up to 100 times
    // with 50 ms between tries, about 5 seconds, and the loop ends at the first successful read.
    for (int i = 0; i < 100 && !testsupport::ReadFileBytes(record, bytes); ++i) Sleep(50);
    // The record is read as bytes but holds UTF-16 text, two bytes to a character, hence the
    // division by 2.
    std::wstring line(reinterpret_cast<const wchar_t*>(bytes.data()), bytes.size() / 2);
    EXPECT_EQ(line.find(L"-check"), std::wstring::npos) << "the updater runs without the check";
    EXPECT_NE(line.find(L"-appname:"), std::wstring::npos);
    // Passing null removes the variable from the process, so later tests do not inherit it. The
    // last count shows that the newer database never reached the upgrade function: it is still 1
    // from the older stamp.
    SetEnvironmentVariableW(L"KINLOOM_UPDATER_RECORD", nullptr);
    EXPECT_EQ(upgrades, 1);
}

// The genealogy is made with the old lineage table but without layout settings that turn the
// old-book mode on. The session must report that the table exists and still use the ordinary one.
// MakeLong(1, 2) puts 2 in the high word, 2 * 65536 + 1 = 0x20001, and works only if opening
// registered the program's SQL functions.
TEST_F(GenealogyFolderTest, OpeningSetsTheSession) {
    std::wstring path = Make(L"李氏宗谱", 0, true);
    ASSERT_EQ(OpenGenealogy(m_session, path.c_str()), 0);
    EXPECT_TRUE(m_session.database.IsOpen());
    EXPECT_EQ(m_session.name, L"李氏宗谱");
    EXPECT_EQ(m_session.surname, L"李");
    EXPECT_EQ(m_session.generationPoem, L"文章华国");
    EXPECT_EQ(m_session.generationBase, 2);
    EXPECT_EQ(m_session.genealogyCount, 1);
    EXPECT_EQ(m_session.personTable, L"tblShiBiao");
    EXPECT_TRUE(m_session.hasOldLineages);
    EXPECT_EQ(m_session.lineageTable, L"tblShiXi") << "tblYuanXi exists but the old-book flag is off";
    EXPECT_EQ(m_session.lineageColumn, L"sb_sxid");
    EXPECT_EQ(m_session.workMode, WorkMode::Professional);
    EXPECT_EQ(m_session.database.QueryInt(L"SELECT MakeLong(1, 2)"), 0x20001) << "the SQL functions are there";
}

// Differs from the previous test only in the stored flag. Table and column have to change
// together, because sb_yxid refers to tblYuanXi and sb_sxid to tblShiXi.
TEST_F(GenealogyFolderTest, OldBookFlagChoosesTheOldLineageTable) {
    LayoutSettings settings;
    settings.Set(layout::kOldGenealogyMode, true);
    std::wstring path = Make(L"老谱", 0, true, settings.Data(), static_cast<int>(LayoutSettings::kSize));
    ASSERT_EQ(OpenGenealogy(m_session, path.c_str()), 0);
    EXPECT_EQ(m_session.lineageTable, L"tblYuanXi");
    EXPECT_EQ(m_session.lineageColumn, L"sb_yxid");
}

// Every optional column is NULL, as opposed to empty or zero. A missing first generation must give
// base 0, the same as a founder in generation 1, and not -1; a missing layout gives the creation
// defaults, and a missing password opens without a prompt function being set.
TEST_F(GenealogyFolderTest, ConfigWithNullValuesOpensWithDefaults) {
    std::wstring path = Make(L"李氏宗谱");
    Exec(path, L"UPDATE [config] SET 姓氏=NULL, 行辈=NULL, 起始世数=NULL, workmode=NULL, 口令=NULL, 设置=NULL");
    ASSERT_EQ(OpenGenealogy(m_session, path.c_str()), 0);
    EXPECT_EQ(m_session.surname, L"");
    EXPECT_EQ(m_session.generationPoem, L"");
    EXPECT_EQ(m_session.generationBase, 0);
    EXPECT_EQ(m_session.workMode, WorkMode::Professional);
    EXPECT_EQ(m_session.layout, MakeCreationDefaults(LayoutCreationChoices{}));
}

// Opening a second genealogy must not disturb the first until the password is accepted. The second
// file gets a password record, then one attempt is cancelled (result 2) and one refused (result
// 1).
TEST_F(GenealogyFolderTest, ARefusedSwitchLeavesTheOldGenealogyInUse) {
    std::wstring first = Make(L"李氏宗谱");
    std::wstring second = Make(L"王氏族谱");
    std::wstring record;
    ASSERT_TRUE(GenealogyPassword::MakeRecord(L"pw", record));
    Exec(second, (L"UPDATE [config] SET 口令='" + record + L"'").c_str());
    ASSERT_EQ(OpenGenealogy(m_session, first.c_str()), 0);

    SetPasswordPrompt(PromptCancels);
    EXPECT_EQ(OpenGenealogy(m_session, second.c_str()), 2);
    SetPasswordPrompt(PromptRefusesFourTimes);
    EXPECT_EQ(OpenGenealogy(m_session, second.c_str()), 1);
    EXPECT_EQ(s_prompts, 2);
    KString name;
    // Asks the connection itself, since the session's name alone could still be right while the
    // database behind it had already been exchanged.
    m_session.database.QueryString(name, L"SELECT 宗谱名称 FROM [config]");
    EXPECT_EQ(name, L"李氏宗谱") << "the connection stays on the genealogy the session describes";
    EXPECT_EQ(m_session.name, L"李氏宗谱");
}

// The doubled quote in the statement stores the text it's 秘密, which is also what the prompt types.
// After the first opening the column must hold a record that verifies the same text, and the
// second opening then checks against that record, so the prompt count reaches 2.
TEST_F(GenealogyFolderTest, APlainPasswordIsReplacedByARecordAtItsFirstVerification) {
    std::wstring path = Make(L"李氏宗谱");
    Exec(path, L"UPDATE [config] SET 口令='it''s 秘密'");
    SetPasswordPrompt(PromptTypesRight);
    ASSERT_EQ(OpenGenealogy(m_session, path.c_str()), 0);
    EXPECT_EQ(s_prompts, 1);
    KString stored = StoredPassword(path);
    EXPECT_EQ(GenealogyPassword::Classify(stored.GetString()), GenealogyPassword::StoredKind::Record);
    EXPECT_TRUE(GenealogyPassword::Verify(L"it's 秘密", stored.GetString()));
    // and it still opens with the same text
    m_session.database.Close();
    EXPECT_EQ(OpenGenealogy(m_session, path.c_str()), 0);
    EXPECT_EQ(s_prompts, 2);
}

TEST_F(GenealogyFolderTest, WrongPasswordDoesNotTouchTheStoredValue) {
    std::wstring path = Make(L"李氏宗谱");
    Exec(path, L"UPDATE [config] SET 口令='plain'");
    KDatabase db;
    ASSERT_TRUE(db.Open(path.c_str(), DatabaseKeyBytes(*InstallationKey()), kDatabaseKeyLength));
    // If this text were pasted into a WHERE clause, its OR would hold for every row and the check
    // would succeed. It must be compared as a plain value, and a failed check must not start the
    // replacement by a record.
    EXPECT_FALSE(VerifyGenealogyPassword(db, L"' OR '1'='1"));
    EXPECT_FALSE(VerifyGenealogyPassword(db, L""));
    db.Close();
    EXPECT_EQ(StoredPassword(path), L"plain");
}

// ---- layout settings storage ----------------------------------------------------

TEST_F(GenealogyFolderTest, AShortBlobStartsFromTheDefaultsNotThePreviousGenealogy) {
    // The first genealogy fills the whole block with 0xAA, the second stores only 100 bytes of
    // 0x01. Both are opened in the same session, so any byte that loading fails to reset would
    // still show 0xAA.
    std::string full(LayoutSettings::kSize, '\xAA');
    std::wstring a = Make(L"甲谱", 0, false, full.data(), static_cast<int>(full.size()));
    std::string shortBlob(100, '\x01');
    std::wstring b = Make(L"乙谱", 0, false, shortBlob.data(), static_cast<int>(shortBlob.size()));
    ASSERT_EQ(OpenGenealogy(m_session, a.c_str()), 0);
    EXPECT_EQ(m_session.layout.ByteAt(2000), 0xAA);
    ASSERT_EQ(OpenGenealogy(m_session, b.c_str()), 0);
    const LayoutSettings defaults = MakeCreationDefaults(LayoutCreationChoices{});
    EXPECT_EQ(m_session.layout.ByteAt(50), 0x01);
    // Offset 100 is the first byte past the short blob, 2000 was just seen as 0xAA, and the last
    // one proves that the defaults reach the end of the block. Offset 50 above lies inside the
    // blob and so keeps its 0x01.
    for (std::size_t at : {std::size_t(100), std::size_t(2000), LayoutSettings::kSize - 1})
        EXPECT_EQ(m_session.layout.ByteAt(at), defaults.ByteAt(at)) << at;
}

TEST_F(GenealogyFolderTest, ALongBlobLoadsItsFirstBytesOnly) {
    // The blob is longer than the settings block, so loading has to stop at kSize. The last byte
    // of the block being 7 shows that the blob filled it completely instead of being rejected for
    // its length.
    std::string longBlob(3000, '\x07');
    std::wstring path = Make(L"长谱", 0, false, longBlob.data(), static_cast<int>(longBlob.size()));
    ASSERT_EQ(OpenGenealogy(m_session, path.c_str()), 0);
    EXPECT_EQ(m_session.layout.ByteAt(LayoutSettings::kSize - 1), 7);
}

// Both persons start with the same four page-turn values, 5 + 6 + 7 + 8 = 26. Saving with true
// must bring the sum to 0 for person 1 and leave person 2 at 5.
TEST_F(GenealogyFolderTest, SavingWritesTheBlockAndClearsPageTurnsOfPersonOneOnly) {
    std::wstring path = Make(L"李氏宗谱");
    ASSERT_EQ(OpenGenealogy(m_session, path.c_str()), 0);
    ASSERT_TRUE(m_session.database.Exec(
        L"INSERT INTO [tblShiBiao](sb_id, sb_min, sb_turnnextbkpg, sb_turnbackbkpg, sb_dropsxtnextbkpg, "
        L"sb_dropsxtbackbkpg) VALUES (1, '甲', 5, 6, 7, 8), (2, '乙', 5, 6, 7, 8)"));
    LayoutSettings& s = m_session.layout;
    s.Set(layout::kStyleCode, 9);
    s.SetByteAt(2500, 0x5A);
    ASSERT_TRUE(SaveLayoutSettings(m_session, true));
    EXPECT_EQ(m_session.database.QueryInt(
                  L"SELECT sb_turnnextbkpg+sb_turnbackbkpg+sb_dropsxtnextbkpg+sb_dropsxtbackbkpg FROM [tblShiBiao] "
                  L"WHERE sb_id=1"),
              0);
    EXPECT_EQ(m_session.database.QueryInt(L"SELECT sb_turnnextbkpg FROM [tblShiBiao] WHERE sb_id=2"), 5);
    // Loads into a new block, so the two values can come only from the database and not from the
    // session's copy.
    LayoutSettings reread;
    ASSERT_TRUE(LoadLayoutSettings(m_session.database, reread));
    EXPECT_EQ(reread.ByteAt(2500), 0x5A);
    EXPECT_EQ(reread.Get(layout::kStyleCode), 9);
}

// The quote in the password would end a text literal, so storing and verifying both have to treat
// it as a value. The empty password is refused while a record is stored and accepted once storing
// an empty one has cleared the column.
TEST_F(GenealogyFolderTest, StoringAPasswordWritesARecordAndEmptyRemovesIt) {
    std::wstring path = Make(L"李氏宗谱");
    KDatabase db;
    ASSERT_TRUE(db.Open(path.c_str(), DatabaseKeyBytes(*InstallationKey()), kDatabaseKeyLength));
    ASSERT_TRUE(StoreGenealogyPassword(db, L"x'; DROP TABLE config; --"));
    KString stored;
    db.QueryString(stored, L"SELECT 口令 FROM [config]");
    EXPECT_EQ(GenealogyPassword::Classify(stored.GetString()), GenealogyPassword::StoredKind::Record);
    EXPECT_TRUE(VerifyGenealogyPassword(db, L"x'; DROP TABLE config; --"));
    EXPECT_FALSE(VerifyGenealogyPassword(db, L""));
    ASSERT_TRUE(StoreGenealogyPassword(db, L""));
    db.QueryString(stored, L"SELECT 口令 FROM [config]");
    EXPECT_TRUE(stored.IsEmpty());
    EXPECT_TRUE(VerifyGenealogyPassword(db, L""));
}

TEST(EnsureNotOldGenealogyMode, WarnsAndRefusesOnlyInTheOldBookArrangement) {
    LayoutSettings settings;
    std::vector<std::wstring> shown;
    std::vector<UINT> icons;
    // Answers the message box in place of a user, who would otherwise have to close it, and keeps
    // its text and icon. The answer is IDOK, so the false result below comes from the mode and not
    // from the button pressed.
    KScopedMessageBoxResponder answer([&](const KMessageBoxRequest& r) {
        shown.push_back(r.text);
        icons.push_back(r.flags & MB_ICONMASK);
        return IDOK;
    });
    settings.Set(layout::kOldGenealogyMode, false);
    EXPECT_TRUE(EnsureNotOldGenealogyMode(settings));
    EXPECT_TRUE(shown.empty());
    settings.Set(layout::kOldGenealogyMode, true);
    EXPECT_FALSE(EnsureNotOldGenealogyMode(settings));
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], L"您当前的工作模式是“老谱兼容式”您选择了“，所需操作无法在当前模式下进行！");
    EXPECT_EQ(icons[0], static_cast<UINT>(MB_ICONWARNING));
}

namespace {

// One row of the upgrade table. The message is null for usable rows, where no box may appear and
// it is not read.
struct OlderGenealogyCase {
    const char* name;
    std::uint32_t stamp;
    int failingStatement;    // -1: none
    bool usable;             // upgraded, then listed and opened
    const wchar_t* message;  // the start of the refusal's message
};

class OpeningAnOlderGenealogy : public GenealogyFolderTest, public ::testing::WithParamInterface<OlderGenealogyCase> {
protected:
    struct Shown {
        std::wstring text;
        UINT flags;
    };
    std::vector<Shown> m_shown;
};

}  // namespace

// Both ways in, the direct start with one genealogy and the chooser's list:
// an older genealogy is upgraded before it is used, with every person kept;
// one that cannot be upgraded is named in a warning, left byte for byte as
// it was, and neither opened nor listed.
TEST_P(OpeningAnOlderGenealogy, IsUpgradedOrRefusedUnchanged) {
    const OlderGenealogyCase& c = GetParam();
    const std::wstring crafted = m_root.File(L"crafted.ZPD");
    // Crafted outside the scanned folder and kept as bytes, so the same old file can be laid into
    // the folder once for each way in.
    oldforms::CraftOldGenealogy(crafted, {c.stamp}, DatabaseKeyBytes(*InstallationKey()), kDatabaseKeyLength);
    std::string before;
    ASSERT_TRUE(testsupport::ReadFileBytes(crafted, before));
    const std::wstring old = m_data + L"\\陈氏宗谱.ZPD";
    KScopedMessageBoxResponder answer([this](const KMessageBoxRequest& r) {
        m_shown.push_back({r.text ? r.text : L"", r.flags});
        return IDOK;
    });
    // Makes the upgrade fail at the chosen statement; with -1 the function answers false
    // throughout. It stays in place for both scans, since each of them starts from the old file,
    // and the former function is put back after the second.
    UpgradeFaultInjector previous = SetUpgradeFaultInjector(
        [&c](int statement) { return c.failingStatement >= 0 && statement == c.failingStatement; });

    // Checks the file and the collected messages after each way in. A usable genealogy must carry
    // the current stamp and all four persons in order without any message; a refused one must have
    // given exactly one warning and kept its bytes. The assertions inside leave only this lambda.
    auto checkFile = [&](const char* way) {
        if (c.usable) {
            EXPECT_TRUE(m_shown.empty()) << way;
            KDatabase db;
            ASSERT_TRUE(db.Open(old.c_str(), DatabaseKeyBytes(*InstallationKey()), kDatabaseKeyLength));
            EXPECT_EQ(unsigned(db.QueryInt(L"SELECT 版本 FROM [config]")), kCurrentDatabaseStamp) << way;
            auto persons = oldforms::Rows(db, L"SELECT sb_id, sb_min FROM [tblShiBiao] ORDER BY sb_id");
            ASSERT_EQ(persons.size(), 4u) << way;
            for (size_t i = 0; i < persons.size(); ++i) EXPECT_EQ(persons[i][1], oldforms::kPersons[i].name) << way;
            db.Close();
        } else {
            ASSERT_EQ(m_shown.size(), 1u) << way;
            // rfind with position 0 can match only at the start, so this tests that the text
            // begins with the expected words.
            EXPECT_EQ(m_shown[0].text.rfind(c.message, 0), 0u) << way;
            EXPECT_NE(m_shown[0].text.find(L"陈氏宗谱"), std::wstring::npos) << way << ": the genealogy is named";
            EXPECT_EQ(m_shown[0].flags & MB_ICONMASK, UINT(MB_ICONWARNING)) << way;
            std::string after;
            ASSERT_TRUE(testsupport::ReadFileBytes(old, after));
            EXPECT_TRUE(after == before) << way << ": the file is unchanged";
        }
    };

    // The direct start: the only genealogy of the folder.
    ASSERT_TRUE(testsupport::WriteFileBytes(old, before));
    KString single;
    EXPECT_EQ(FindSingleGenealogy(single), 1);
    // A refused genealogy still gives the result 1, but with an empty path, just as a missing
    // folder does.
    EXPECT_EQ(std::wstring(single.GetString()), c.usable ? old : std::wstring()) << "refused means not found";
    checkFile("single");
    if (c.usable) {
        ASSERT_EQ(OpenGenealogy(m_session, single.GetString()), 0);
        EXPECT_EQ(m_session.name, L"陈氏宗谱");
        m_session.database.Close();
    }

    // The chooser's list, beside a current genealogy.
    m_shown.clear();
    // The first way may have upgraded the file, so the old bytes are written back; otherwise the
    // list would meet a genealogy that is already current. The messages were cleared for the same
    // reason, as the check expects exactly one per way.
    ASSERT_TRUE(testsupport::WriteFileBytes(old, before));
    Make(L"李氏宗谱");
    std::vector<FoundGenealogy> listed = ScanGenealogies(m_data.c_str(), 0);
    SetUpgradeFaultInjector(previous);
    std::vector<std::wstring> names;
    for (const FoundGenealogy& g : listed) names.push_back(g.name.GetString());
    // Sorting makes the comparison independent of the scan order. It goes by code unit, so 李
    // (U+674E) comes before 陈 (U+9648), the order of the expected list.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, c.usable ? (std::vector<std::wstring>{L"李氏宗谱", L"陈氏宗谱"})
                              : std::vector<std::wstring>{L"李氏宗谱"});
    checkFile("list");
}

// The rows cover both sides of the lower limit: 814724769 is still upgraded, 814724768 is refused
// as too old. The last row repeats the stamp of the first, which succeeds, so its refusal can come
// only from the failing statement 3.
INSTANTIATE_TEST_SUITE_P(Table, OpeningAnOlderGenealogy,
                         ::testing::Values(OlderGenealogyCase{"oldPersonTable", 818919100u, -1, true, nullptr},
                                           OlderGenealogyCase{"lastBeforeCurrent", 952033595u, -1, true, nullptr},
                                           OlderGenealogyCase{"oldestUpgradable", 814724769u, -1, true, nullptr},
                                           OlderGenealogyCase{"tooOld", 814724768u, -1, false,
                                                              L"您目前使用的版本太旧，新版已经停止对其进行升级！"},
                                           OlderGenealogyCase{"stepFails", 818919100u, 3, false,
                                                              L"宗谱【陈氏宗谱】无法升级到当前版本"}),
                         [](const auto& info) { return std::string(info.param.name); });

// The open genealogy reaches the text engine only through the context the
// session makes: its database, person table, work mode and youngest-child
// setting.
namespace {

struct SessionContextCase {
    const char* name;
    int workMode;
    bool youngestWords;
};

class SessionContextOfAnOpenGenealogy : public GenealogyFolderTest,
                                        public ::testing::WithParamInterface<SessionContextCase> {};

}  // namespace

// The context points to the session's own database but holds its own copy of the table name. A
// later change of volume therefore shows only in a context made afterwards, and an empty table
// name in the session falls back to tblShiBiao.
TEST_P(SessionContextOfAnOpenGenealogy, CarriesTheSessionAndKeepsItsTableAcrossASwitch) {
    const SessionContextCase& c = GetParam();
    LayoutSettings settings = MakeCreationDefaults(LayoutCreationChoices{});
    settings.Set(layout::kYoungestChildWords, c.youngestWords);
    const std::wstring path =
        Make(L"李氏宗谱", c.workMode, false, settings.Data(), static_cast<int>(LayoutSettings::kSize));
    ASSERT_EQ(OpenGenealogy(m_session, path.c_str()), 0);
    const PersonReadContext context = SessionReadContext(m_session);
    EXPECT_EQ(context.db, &m_session.database);
    EXPECT_EQ(context.table, L"tblShiBiao");
    EXPECT_EQ(context.familyTreeMode, c.workMode == 1);
    EXPECT_EQ(context.youngestWords, c.youngestWords);

    m_session.personTable = L"tblJuan2";  // what choosing another volume does
    EXPECT_EQ(SessionReadContext(m_session).table, L"tblJuan2");
    EXPECT_EQ(context.table, L"tblShiBiao") << "a context handed out keeps its own table";
    m_session.personTable = L"";
    EXPECT_EQ(SessionReadContext(m_session).table, L"tblShiBiao");
    m_session.database.Close();
}

INSTANTIATE_TEST_SUITE_P(Table, SessionContextOfAnOpenGenealogy,
                         ::testing::Values(SessionContextCase{"professional", 0, false},
                                           SessionContextCase{"professionalYoungest", 0, true},
                                           SessionContextCase{"familyTreeYoungest", 1, true}),
                         [](const auto& info) { return std::string(info.param.name); });

namespace {

// A person written and read back by the engine on the session's context.
int WriteChild(const PersonReadContext& where, const wchar_t* name, int father, int code) {
    PersonRecord r;
    r.Reset();
    r.sb_min = name;
    // A father id of 0 marks a person at the top of the table. The names written here are only
    // fillers; the tests tie father and child together by sb_fuid.
    r.sb_fu = father > 0 ? L"父" : L"祖";
    r.sb_fuid = father;
    r.sb_bei = static_cast<std::int16_t>(code);
    GenealogyTextEngine engine;
    return engine.InsertPersonRow(where.db, &r, where.table.GetString());
}

// Makes a new context on each call, so a change of layout, work mode or volume between two calls
// takes effect. The table name is quoted before it enters the statement, and a person who cannot
// be read gives -1.
int RelationCodeRead(GenealogySession& session, int id) {
    const PersonReadContext context = SessionReadContext(session);
    KRecordset rs(context.db);
    const std::wstring table = KDatabase::QuoteIdentifier(context.table.GetString());
    if (!rs.OpenF(L"SELECT * FROM %s WHERE sb_id=%d", table.c_str(), id) || rs.IsEOF()) return -1;
    PersonRecord r;
    ReadPersonRecord(rs, &r, false, context);
    return r.sb_bei;
}

}  // namespace

TEST_F(GenealogyFolderTest, TheEngineReadsTheYoungestSonAsTheLayoutOfTheOpenGenealogySays) {
    LayoutSettings settings = MakeCreationDefaults(LayoutCreationChoices{});
    settings.Set(layout::kYoungestChildWords, true);
    const std::wstring path = Make(L"李氏宗谱", 0, false, settings.Data(), static_cast<int>(LayoutSettings::kSize));
    ASSERT_EQ(OpenGenealogy(m_session, path.c_str()), 0);
    const PersonReadContext where = SessionReadContext(m_session);
    const int father = WriteChild(where, L"父", 0, 1);
    ASSERT_GT(father, 0);
    // The father's list makes 乙 the last of two sons. With the youngest-child words on, his stored
    // code 2 is read as the youngest-son code, while 甲 keeps 1. Reading does not change the row,
    // so the same person reads as 2 again once the setting is off.
    ASSERT_TRUE(m_session.database.ExecF(L"UPDATE [tblShiBiao] SET sb_zi1='/甲/乙/' WHERE sb_id=%d", father));
    const int first = WriteChild(where, L"甲", father, 1);
    const int last = WriteChild(where, L"乙", father, 2);
    EXPECT_EQ(RelationCodeRead(m_session, first), 1);
    EXPECT_EQ(RelationCodeRead(m_session, last), kRelationYoungestSon);
    m_session.layout.Set(layout::kYoungestChildWords, false);
    EXPECT_EQ(RelationCodeRead(m_session, last), 2) << "the setting is read when the context is made";
    m_session.workMode = WorkMode::FamilyTree;  // the family-tree mode reads the core columns and changes no code
    // Stores the youngest-son code itself, with the setting still off, to show that the
    // family-tree mode hands the stored value through as it is.
    ASSERT_TRUE(
        m_session.database.ExecF(L"UPDATE [tblShiBiao] SET sb_bei=%d WHERE sb_id=%d", kRelationYoungestSon, last));
    EXPECT_EQ(RelationCodeRead(m_session, last), kRelationYoungestSon);
    m_session.workMode = WorkMode::Professional;
    m_session.database.Close();
}

TEST_F(GenealogyFolderTest, AVolumeTableWithAnAwkwardNameIsWrittenAndLoadedAsItsOwnTable) {
    const std::wstring path = Make(L"李氏宗谱");
    ASSERT_EQ(OpenGenealogy(m_session, path.c_str()), 0);
    // A volume's table named in the file itself: brackets and quotes in it must
    // not change what the statements do.
    const wchar_t* volume = L"卷二] \"表";
    // Takes the table definition from the database, so the volume gets the same columns as the
    // main table whatever the schema currently contains.
    KString schema;
    m_session.database.QueryString(schema, L"SELECT sql FROM sqlite_master WHERE name='tblShiBiao'");
    std::wstring create = schema.GetString();
    const std::size_t name = create.find(L"tblShiBiao");
    ASSERT_NE(name, std::wstring::npos);
    std::size_t end = name + std::wcslen(L"tblShiBiao");
    std::size_t begin = name;
    // If the name is already quoted in the definition, the quotes are replaced with it: for
    // [tblShiBiao] the range grows from 10 to 12 characters. Otherwise the new quoted name would
    // stand inside the old brackets and the statement would not parse as intended.
    if (begin > 0 && (create[begin - 1] == L'[' || create[begin - 1] == L'"')) --begin, ++end;
    create.replace(begin, end - begin, KDatabase::QuoteIdentifier(volume));
    ASSERT_TRUE(m_session.database.Exec(create.c_str())) << create;

    m_session.personTable = volume;
    const PersonReadContext where = SessionReadContext(m_session);
    const int a = WriteChild(where, L"甲", 0, 1);
    const int b = WriteChild(where, L"乙", 0, 2);
    ASSERT_GT(a, 0);
    ASSERT_GT(b, 0);
    EXPECT_EQ(m_session.database.QueryInt(L"SELECT count(*) FROM tblShiBiao"), 0) << "the main table is untouched";
    // The cache is loaded from the context's table, so finding exactly the two persons just
    // written shows that loading quotes the name as writing does. Begin is paired with End before
    // the session changes its table and closes the connection the cache was loaded from.
    ASSERT_TRUE(PersonCache::Begin(true, SessionReadContext(m_session)));
    EXPECT_EQ(PersonCache::Count(), 2);
    ASSERT_NE(PersonCache::Find(b), nullptr);
    EXPECT_EQ(PersonCache::Find(b)->record.sb_min, L"乙");
    PersonCache::End();
    m_session.personTable = L"tblShiBiao";
    m_session.database.Close();
}
