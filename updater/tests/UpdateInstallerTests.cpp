#include "updater/UpdateDatabase.h"
#include "updater/UpdateFiles.h"
#include "updater/UpdateInstaller.h"
#include "updater/UpdaterSeams.h"

#include "framework/KLaunchSeam.h"
#include "framework/KPathHelpers.h"
#include "updater/tests/PendingRenames.h"
#include "updater/tests/RarWriter.h"
#include "testsupport/TestFiles.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using testsupport::ReadFileBytes;
using testsupport::WriteFileBytes;
using updatertest::MakeStoredRar;
using updatertest::RarEntry;

constexpr char kSigned[] = "MZSIGNED";

std::string Read(const std::wstring& path) {
    std::string bytes;
    return ReadFileBytes(path, bytes) ? bytes : std::string("<missing>");
}

bool Put(const std::wstring& path, const std::string& bytes) {
    CreateFolderPath(path.c_str(), true);
    return WriteFileBytes(path, bytes);
}

class InstallerTest : public ::testing::Test {
protected:
    testsupport::ScratchFolder root{L"installer"};
    std::wstring app = root.Path() + L"\\app\\";
    std::wstring other = root.Path() + L"\\other\\";
    UpdaterSettings settings;
    UpdateDatabase db{L"Kinloom"};
    KString work;
    std::vector<std::wstring> closed;
    bool closerAnswer = true;
    std::vector<std::wstring> started;  // program and command line
    KScopedSignatureResponder signatures{[](const wchar_t* path) {
        std::string bytes;
        return ReadFileBytes(path, bytes) && bytes.rfind(kSigned, 0) == 0;
    }};
    KScopedProgramCloserResponder closer{[this](const wchar_t* path) {
        closed.emplace_back(path);
        return closerAnswer;
    }};
    std::unique_ptr<KScopedProcessResponder> processes =
        std::make_unique<KScopedProcessResponder>([this](const KProcessRequest& r) {
            started.push_back(std::wstring(r.program ? r.program : L"") + L"|" + (r.commandLine ? r.commandLine : L""));
            return true;
        });

    void SetUp() override {
        CreateFolderPath(app.c_str(), false);
        CreateFolderPath(other.c_str(), false);
        settings.appName = L"Kinloom";
        settings.appPath = KString(app.c_str()) + L"Kinloom.exe";
        settings.programFolder = app.c_str();
        settings.programFileName = L"Updater.exe";
        ASSERT_TRUE(db.OpenOrCreate((root.Path() + L"\\update.dbf").c_str()));
        UpdateList list;
        list.entries.push_back(UpdateListEntry{KString(L"u"), 5, KString(L"\\Kinloom.exe")});
        std::vector<UpdateListEntry> taken;
        ASSERT_TRUE(db.TakeNewEntries(list, taken));
        work = CreateWorkFolder();
        ASSERT_FALSE(work.IsEmpty());
    }
    void TearDown() override {
        if (db.InTransaction()) db.Rollback();
        DeleteFolderTree(work, false);
    }

    std::wstring Staging() {
        KString folder;
        EXPECT_TRUE(CreateStagingFolder(work, folder));
        return folder.GetString();
    }
    int Install(UpdateInstaller& installer, std::vector<InstallPair> pairs) {
        installer.Prepare(std::move(pairs), work, nullptr, 0);
        return installer.Install();
    }
    int CountEntries(const KString& folder) {
        int n = 0;
        WIN32_FIND_DATAW data;
        HANDLE h = ::FindFirstFileW((folder + L"*").GetString(), &data);
        if (h == INVALID_HANDLE_VALUE) return 0;
        do {
            if (wcscmp(data.cFileName, L".") && wcscmp(data.cFileName, L"..")) ++n;
        } while (::FindNextFileW(h, &data));
        ::FindClose(h);
        return n;
    }
};

TEST_F(InstallerTest, ReplacesWithBackupsAndCommitsAfterAllPairs) {
    ASSERT_TRUE(Put(app + L"Kinloom.exe", "old exe"));
    ASSERT_TRUE(Put(app + L"data\\a.txt", "old a"));
    const std::wstring s1 = Staging(), s2 = Staging();
    ASSERT_TRUE(Put(s1 + L"Kinloom.exe", std::string(kSigned) + " new exe"));
    ASSERT_TRUE(Put(s1 + L"data\\a.txt", "new a"));
    ASSERT_TRUE(Put(s1 + L"data\\b.txt", "new b"));
    ASSERT_TRUE(Put(s2 + L"x.ttf", "font"));
    UpdateInstaller installer(settings, db);
    ASSERT_EQ(Install(installer, {{s1.c_str(), app.c_str()}, {s2.c_str(), other.c_str()}}), 1);
    EXPECT_EQ(Read(app + L"Kinloom.exe"), std::string(kSigned) + " new exe");
    EXPECT_EQ(Read(app + L"data\\a.txt"), "new a");
    EXPECT_EQ(Read(app + L"data\\b.txt"), "new b");
    EXPECT_EQ(Read(other + L"x.ttf"), "font");
    ASSERT_EQ(closed.size(), 1u);
    EXPECT_EQ(closed[0], settings.appPath.GetString());
    EXPECT_FALSE(db.InTransaction());
    EXPECT_EQ(db.InstalledVersion(L"\\Kinloom.exe"), 5);
    EXPECT_EQ(CountEntries(work), 2);  // the two staging folders: every backup is gone
}

class UnsignedProgram : public InstallerTest, public ::testing::WithParamInterface<const wchar_t*> {};
TEST_P(UnsignedProgram, IsNeitherRunNorPutInPlaceAndEveryPairIsRestored) {
    ASSERT_TRUE(Put(app + L"a.txt", "old a"));
    ASSERT_TRUE(Put(other + L"keep.txt", "old keep"));
    const std::wstring s1 = Staging(), s2 = Staging();
    ASSERT_TRUE(Put(s1 + L"a.txt", "new a"));
    ASSERT_TRUE(Put(s2 + L"keep.txt", "new keep"));
    ASSERT_TRUE(Put(s2 + L"zz\\" + GetParam(), "MZ not signed"));
    UpdateInstaller installer(settings, db);
    EXPECT_EQ(Install(installer, {{s1.c_str(), app.c_str()}, {s2.c_str(), other.c_str()}}), 0);
    EXPECT_EQ(installer.Error(), UpdateInstaller::kErrorReplace);
    EXPECT_EQ(Read(app + L"a.txt"), "old a");
    EXPECT_EQ(Read(other + L"keep.txt"), "old keep");
    EXPECT_EQ(Read(other + L"zz\\" + GetParam()), "<missing>");
    EXPECT_TRUE(started.empty());
    EXPECT_TRUE(db.InTransaction());   // nothing committed
    EXPECT_EQ(CountEntries(work), 2);  // the backups of both pairs went after their restore
}
INSTANTIATE_TEST_SUITE_P(Kinds, UnsignedProgram,
                         ::testing::Values(L"x.dll", L"tool.bat", L"run.js", L"go.lnk", L"auto.exe", L"a.OCX", L"s.scr",
                                           L"Updater.exe"));

TEST_F(InstallerTest, SignedAutoExeRunsHiddenAndIsDeleted) {
    const std::wstring s1 = Staging();
    ASSERT_TRUE(Put(s1 + L"auto.exe", std::string(kSigned) + " setup"));
    UpdateInstaller installer(settings, db);
    ASSERT_EQ(Install(installer, {{s1.c_str(), app.c_str()}}), 1);
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0], s1 + L"auto.exe|");
    EXPECT_EQ(Read(s1 + L"auto.exe"), "<missing>");
    EXPECT_EQ(Read(app + L"auto.exe"), "<missing>");
}

TEST_F(InstallerTest, ProgramThatRefusesToEndIsReportedAndNothingIsReplaced) {
    ASSERT_TRUE(Put(app + L"a.txt", "old a"));
    const std::wstring s1 = Staging();
    ASSERT_TRUE(Put(s1 + L"a.txt", "new a"));
    closerAnswer = false;
    UpdateInstaller installer(settings, db);
    EXPECT_EQ(Install(installer, {{s1.c_str(), app.c_str()}}), 0);
    EXPECT_EQ(installer.Error(), UpdateInstaller::kErrorReplace);
    EXPECT_EQ(Read(app + L"a.txt"), "old a");
}

TEST_F(InstallerTest, StoredRarArchivesAreUnpackedInPlace) {
    const std::wstring s1 = Staging();
    ASSERT_TRUE(
        Put(s1 + L"pack.RAR", MakeStoredRar({{"sub", "", true}, {"readme.txt", "read me"}, {"sub\\b.txt", "bee"}})));
    UpdateInstaller installer(settings, db);
    ASSERT_EQ(Install(installer, {{s1.c_str(), app.c_str()}}), 1);
    EXPECT_EQ(Read(app + L"readme.txt"), "read me");
    EXPECT_EQ(Read(app + L"sub\\b.txt"), "bee");
    EXPECT_EQ(Read(app + L"pack.RAR"), "<missing>");
}

struct BadArchive {
    const char* name;
    std::string (*make)();
};
class BrokenArchive : public InstallerTest, public ::testing::WithParamInterface<BadArchive> {};
TEST_P(BrokenArchive, FailsWithUnpackErrorAndWritesNothing) {
    ASSERT_TRUE(Put(app + L"readme.txt", "old"));
    const std::wstring s1 = Staging();
    ASSERT_TRUE(Put(s1 + L"pack.rar", GetParam().make()));
    UpdateInstaller installer(settings, db);
    EXPECT_EQ(Install(installer, {{s1.c_str(), app.c_str()}}), 0);
    EXPECT_EQ(installer.Error(), UpdateInstaller::kErrorUnpack);
    EXPECT_EQ(Read(app + L"readme.txt"), "old");
    EXPECT_EQ(Read(root.Path() + L"\\evil.txt"), "<missing>");
    EXPECT_EQ(Read(std::wstring(work.GetString()) + L"evil.txt"), "<missing>");
}
INSTANTIATE_TEST_SUITE_P(Archives, BrokenArchive,
                         ::testing::Values(BadArchive{"badCrc",
                                                      [] {
                                                          std::string rar = MakeStoredRar({{"readme.txt", "read me"}});
                                                          rar[rar.size() - 9] ^= 0x20;  // a byte of the stored data
                                                          return rar;
                                                      }},
                                           BadArchive{"traversal",
                                                      [] {
                                                          return MakeStoredRar({{"..\\..\\evil.txt", "evil"}});
                                                      }},
                                           BadArchive{"rooted",
                                                      [] {
                                                          return MakeStoredRar({{"\\evil.txt", "evil"}});
                                                      }},
                                           BadArchive{"truncated",
                                                      [] {
                                                          std::string rar = MakeStoredRar({{"readme.txt", "read me"}});
                                                          return rar.substr(0, rar.size() - 12);
                                                      }}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(InstallerTest, RegistryFileOfTheApplicationsKeyIsImported) {
    const std::wstring s1 = Staging();
    ASSERT_TRUE(Put(s1 + L"first.reg", "REGEDIT4\r\n[HKEY_CURRENT_USER\\Software\\Kinloom\\A]\r\n"));
    UpdateInstaller installer(settings, db);
    ASSERT_EQ(Install(installer, {{s1.c_str(), app.c_str()}}), 1);
    ASSERT_EQ(started.size(), 1u);
    EXPECT_NE(started[0].find(L"regedit.exe\" /s \""), std::wstring::npos);
    EXPECT_EQ(Read(app + L"first.reg"), "<missing>");
}

TEST_F(InstallerTest, OfTwoRegistryFilesOnlyOneIsImportedAndNoCopyIsLeft) {
    const std::wstring s1 = Staging();
    ASSERT_TRUE(Put(s1 + L"a.reg", "REGEDIT4\r\n[HKEY_CURRENT_USER\\Software\\Kinloom\\A]\r\n"));
    ASSERT_TRUE(Put(s1 + L"b.reg", "REGEDIT4\r\n[HKEY_CURRENT_USER\\Software\\Kinloom\\B]\r\n"));
    UpdateInstaller installer(settings, db);
    ASSERT_EQ(Install(installer, {{s1.c_str(), app.c_str()}}), 1);
    ASSERT_EQ(started.size(), 1u);
    WIN32_FIND_DATAW data;
    HANDLE h = ::FindFirstFileW((work + L"*.reg").GetString(), &data);
    EXPECT_EQ(h, INVALID_HANDLE_VALUE);  // the imported copy is deleted, the earlier one replaced
    if (h != INVALID_HANDLE_VALUE) ::FindClose(h);
}

TEST_F(InstallerTest, AutoExeThatCannotStartFailsTheWalk) {
    ASSERT_TRUE(Put(app + L"a.txt", "old a"));
    const std::wstring s1 = Staging();
    ASSERT_TRUE(Put(s1 + L"a.txt", "new a"));
    ASSERT_TRUE(Put(s1 + L"auto.exe", std::string(kSigned) + " setup"));
    KScopedProcessResponder refuse([](const KProcessRequest&) { return false; });
    UpdateInstaller installer(settings, db);
    EXPECT_EQ(Install(installer, {{s1.c_str(), app.c_str()}}), 0);
    EXPECT_EQ(installer.Error(), UpdateInstaller::kErrorReplace);
    EXPECT_EQ(Read(app + L"a.txt"), "old a");
}

TEST_F(InstallerTest, RegistryFileTouchingOtherKeysFailsTheInstallation) {
    ASSERT_TRUE(Put(app + L"a.txt", "old a"));
    const std::wstring s1 = Staging();
    ASSERT_TRUE(Put(s1 + L"a.txt", "new a"));
    ASSERT_TRUE(Put(s1 + L"z.reg",
                    "REGEDIT4\r\n[HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\Run]\r\n"
                    "\"x\"=\"C:\\\\evil.exe\"\r\n"));
    UpdateInstaller installer(settings, db);
    EXPECT_EQ(Install(installer, {{s1.c_str(), app.c_str()}}), 0);
    EXPECT_EQ(installer.Error(), UpdateInstaller::kErrorReplace);
    EXPECT_TRUE(started.empty());
    EXPECT_EQ(Read(app + L"a.txt"), "old a");
}

TEST_F(InstallerTest, OwnProgramIsSwappedByItsBatchAfterTheUpdaterEnds) {
    ASSERT_TRUE(Put(app + L"Updater.exe", "old updater"));
    const std::wstring s1 = Staging();
    const std::string fresh = std::string(kSigned) + " new updater";
    ASSERT_TRUE(Put(s1 + L"Updater.exe", fresh));
    ASSERT_TRUE(Put(s1 + L"sub\\Updater.exe", fresh));  // an ordinary file in a sub-folder
    UpdateInstaller installer(settings, db);
    ASSERT_EQ(Install(installer, {{s1.c_str(), app.c_str()}}), 1);
    EXPECT_EQ(Read(app + L"Updater.exe"), "old updater");  // untouched while the updater runs
    EXPECT_EQ(Read(app + L"sub\\Updater.exe"), fresh);
    ASSERT_EQ(started.size(), 1u);
    const std::wstring line = started[0].substr(started[0].find(L'|') + 1);
    EXPECT_NE(line.find(L"cmd.exe\" /c \""), std::wstring::npos);
    // Now as if the updater had ended: the batch runs for real.
    processes.reset();
    ASSERT_TRUE(StartProcess(KProcessRequest{nullptr, line.c_str(), SW_HIDE, true}));
    EXPECT_EQ(Read(app + L"Updater.exe"), fresh);
    const std::wstring batch = line.substr(line.rfind(L" \"") + 2, line.size() - line.rfind(L" \"") - 3);
    EXPECT_EQ(Read(batch), "<missing>");
}

TEST_F(InstallerTest, SelfReplacingBatchGivesUpWhenTheOldFileStays) {
    ASSERT_TRUE(Put(app + L"Updater.exe", "old updater"));
    const std::wstring s1 = Staging();
    ASSERT_TRUE(Put(s1 + L"Updater.exe", std::string(kSigned) + " new"));
    UpdateInstaller installer(settings, db);
    installer.SetBatchTries(2);
    ASSERT_EQ(Install(installer, {{s1.c_str(), app.c_str()}}), 1);
    ASSERT_EQ(started.size(), 1u);
    const std::wstring line = started[0].substr(started[0].find(L'|') + 1);
    processes.reset();
    HANDLE held = ::CreateFileW((app + L"Updater.exe").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    const DWORD start = ::GetTickCount();
    ASSERT_TRUE(StartProcess(KProcessRequest{nullptr, line.c_str(), SW_HIDE, true}));
    ::CloseHandle(held);
    EXPECT_LT(::GetTickCount() - start, 60000u);
    EXPECT_EQ(Read(app + L"Updater.exe"), "old updater");
}

TEST_F(InstallerTest, RebootModeRecordsPendingRenamesAndTouchesNothingElse) {
    updatertest::PendingRenames renames;
    ASSERT_TRUE(renames.Opened());
    ASSERT_TRUE(Put(app + L"a.txt", "old a"));
    const std::wstring s1 = Staging();
    ASSERT_TRUE(Put(s1 + L"a.txt", "new a"));
    settings.rebootMode = true;
    UpdateInstaller installer(settings, db);
    ASSERT_EQ(Install(installer, {{s1.c_str(), app.c_str()}}), 1);
    EXPECT_EQ(Read(app + L"a.txt"), "old a");
    EXPECT_EQ(Read(s1 + L"a.txt"), "new a");
    EXPECT_TRUE(closed.empty());  // nothing is closed either
    EXPECT_NE(renames.Text().find(L"a.txt"), std::wstring::npos);
}

TEST(RestoreFromBackup, KeepsTheBackupOfAFileItCannotPutBack) {
    testsupport::ScratchFolder root(L"restore");
    const std::wstring target = root.Path() + L"\\t\\", backup = root.Path() + L"\\b\\";
    ASSERT_TRUE(Put(target + L"a.txt", "new a"));
    ASSERT_TRUE(Put(target + L"b.txt", "new b"));
    ASSERT_TRUE(Put(backup + L"a.txt", "old a"));
    ASSERT_TRUE(Put(backup + L"b.txt", "old b"));
    HANDLE held = ::CreateFileW((target + L"b.txt").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    EXPECT_FALSE(RestoreFromBackup(target.c_str(), backup.c_str()));
    ::CloseHandle(held);
    EXPECT_EQ(Read(target + L"a.txt"), "old a");
    EXPECT_EQ(Read(backup + L"b.txt"), "old b");  // kept, not deleted
}

}  // namespace
