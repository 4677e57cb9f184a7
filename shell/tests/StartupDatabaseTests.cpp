/*
 * Exercises two startup steps that touch files: obtaining the installation key, and closing the
 * genealogy database when the guarded run ends. The key test goes through creating, rereading and
 * damaging the key file in turn, each step relying on the file the last one left. The database
 * test leaves a transaction open, ends the run with or without a failure, and counts the rows
 * through a new connection. Message boxes are answered by a responder so that nothing waits for a
 * user.
 */
#include "shell/Startup.h"

#include "framework/DatabaseSettings.h"
#include "framework/KDatabase.h"
#include "shell/data/GenealogySession.h"
#include "framework/KMessageSeam.h"
#include "framework/KSystem.h"
#include "shell/data/DatabaseKeyStore.h"
#include "shell/ShellResources.h"
#include "testsupport/TestFiles.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using testsupport::ReadFileBytes;
using testsupport::ScratchFolder;
using testsupport::WriteFileBytes;

namespace {

// Collects the boxes shown while it is alive and answers OK. The responder is declared last, so it
// is gone before the vectors it writes to; as it captures this, the object must stay where it was
// made.
struct Boxes {
    std::vector<std::wstring> texts;
    std::vector<UINT> flags;
    KScopedMessageBoxResponder responder{[this](const KMessageBoxRequest& r) {
        texts.push_back(r.text ? r.text : L"");
        flags.push_back(r.flags);
        return IDOK;
    }};
};

TEST(StartupKeyStep, MakesTheKeyFileReadsItNextTimeAndWarnsWhenNeitherWorks) {
    SetAppTitle(kAppTitle);
    ScratchFolder folder;
    const std::wstring path = folder.File(kKeyStoreFileName);
    Boxes boxes;
    ASSERT_TRUE(LoadInstallationKeyOrWarn(path.c_str()));
    ASSERT_NE(InstallationKey(), nullptr);
    // Copied by value, because the key behind the pointer is freed next. Freeing it makes the
    // second load take the key from the file.
    const KeyRecord first = *InstallationKey();
    FreeInstallationKey();
    ASSERT_TRUE(LoadInstallationKeyOrWarn(path.c_str()));
    EXPECT_EQ(*InstallationKey(), first);
    FreeInstallationKey();
    EXPECT_TRUE(boxes.texts.empty());

    std::string bytes;
    ASSERT_TRUE(ReadFileBytes(path, bytes));
    bytes[100] ^= 0x20;  // damaged: unreadable, and being there it is not replaced
    ASSERT_TRUE(WriteFileBytes(path, bytes));
    EXPECT_FALSE(LoadInstallationKeyOrWarn(path.c_str()));
    EXPECT_EQ(InstallationKey(), nullptr);
    ASSERT_EQ(boxes.texts.size(), 1u);
    EXPECT_EQ(boxes.texts[0], L"无法对宗谱数据库进行加密！请确认您是否有足够的文件权限！");
    EXPECT_EQ(boxes.flags[0] & MB_ICONMASK, static_cast<UINT>(MB_ICONSTOP));
}

// The genealogy database after a unit of work that was cut off by a failure
// (thrown) or left open at an orderly end.
int RowsAfter(bool fatal) {
    ScratchFolder folder;
    GenealogySession session;
    const std::wstring path = folder.File(L"open.zpd");
    const std::string key(128, '\x11');
    // Negative results name the step that failed and so cannot be mistaken for a row count.
    if (!session.database.Create(path.c_str(), key.data(), 128) || !session.database.Exec(L"CREATE TABLE t(x)"))
        return -2;
    Boxes boxes;
    RunGuarded(session.database, [&] {
        session.database.BeginTransaction();
        session.database.Exec(L"INSERT INTO t VALUES('half of a unit of work')");
        if (fatal) throw 2;
    });
    // Read before the Close below, after which the database would be closed in both cases.
    const bool closedByTheHandler = !session.database.IsOpen();
    session.database.Close();
    // A separate connection sees only what was committed to the file.
    KDatabase check;
    if (!check.Open(path.c_str(), key.data(), 128)) return -3;
    return closedByTheHandler == fatal ? check.QueryInt(L"SELECT count(*) FROM t") : -4;
}

TEST(StartupEnd, AFatalFailureRollsTheOpenTransactionBackAnOrderlyEndCommitsIt) {
    SetAppTitle(kAppTitle);
    EXPECT_EQ(RowsAfter(true), 0);
    EXPECT_EQ(RowsAfter(false), 1);
}

}  // namespace
