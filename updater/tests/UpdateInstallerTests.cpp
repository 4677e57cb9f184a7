/*
 * Runs the installer over real files in scratch folders and checks the target folders, the error
 * code and whether the database transaction was committed. Each test fills staging folders with
 * Put, pairs them with target folders, and passes the pairs through Prepare and then Install.
 * Scoped responders stand in for signature checks, for closing the program and for starting
 * processes, and the fixture records what they were asked. The failure cases check that targets
 * are as before and, in many of them, that the transaction opened in SetUp is still open.
 * OwnProgramTest goes further and runs the generated batch for real, because the updater's own
 * file is replaced after the installation has returned.
 */
#include "updater/UpdateDatabase.h"
#include "updater/UpdateFiles.h"
#include "updater/UpdateInstaller.h"
#include "updater/UpdaterSeams.h"

#include "framework/KLaunchSeam.h"
#include "framework/KPathHelpers.h"
#include "updater/tests/PendingRenames.h"
#include "updater/tests/RarWriter.h"
#include "updater/tests/SavedRegistryValue.h"
#include "testsupport/TestFiles.h"

#include <gtest/gtest.h>

#include <new>
#include <string>
#include <vector>

namespace {

using testsupport::ReadFileBytes;
using testsupport::WriteFileBytes;
using updatertest::MakeStoredRar;
using updatertest::RarEntry;

// The fixture's signature responder takes a file as signed when its content starts with these
// bytes: "MZSIGNED new exe" passes, "MZ not signed" does not.
constexpr char kSigned[] = "MZSIGNED";
constexpr UpdateTargetKind kApp = UpdateTargetKind::Application;

// A file that exists but cannot be opened also reads as "<missing>", so a test that holds a file
// without sharing has to close its handle before it reads the file here. An empty file gives empty
// text instead.
std::string Read(const std::wstring& path) {
    std::string bytes;
    return ReadFileBytes(path, bytes) ? bytes : std::string("<missing>");
}

// The path ends in a file name here, while the calls in SetUp that pass false name folders. Tests
// rely on the folders being made: "data\\a.txt" is written without any earlier step for "data".
bool Put(const std::wstring& path, const std::string& bytes) {
    CreateFolderPath(path.c_str(), true);
    return WriteFileBytes(path, bytes);
}

// Member order matters. root comes first because app and other are built from its path, and it is
// destroyed last, after db. closed and started are declared before the responders that append to
// them, so they outlive those responders.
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
    // rfind with position 0 matches at the very start only, which makes it a prefix test. A file
    // that cannot be read counts as unsigned.
    KScopedSignatureResponder signatures{[](const wchar_t* path) {
        std::string bytes;
        return ReadFileBytes(path, bytes) && bytes.rfind(kSigned, 0) == 0;
    }};
    // Setting closerAnswer to false plays a program that refuses to end; the request is recorded
    // in either case.
    KScopedProgramCloserResponder closer{[this](const wchar_t* path) {
        closed.emplace_back(path);
        return closerAnswer;
    }};
    // Held by pointer so that RunBatch can drop it in the middle of a test and let a real process
    // start. An entry is the program, "|" and the command line, with a null part left empty.
    // r.exitCode is not written, so a test that needs a certain exit code installs a responder of
    // its own.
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
        // Version 5 of the application is what a successful installation commits. TakeNewEntries
        // leaves its transaction open, and the tests use that open transaction as the sign that
        // nothing was committed.
        list.entries.push_back(UpdateListEntry{KString(L"u"), 5, KString(L"\\Kinloom.exe")});
        std::vector<UpdateListEntry> taken;
        ASSERT_TRUE(db.TakeNewEntries(list, taken));
        work = CreateWorkFolder();
        ASSERT_FALSE(work.IsEmpty());
    }
    // A failed installation leaves the transaction open, so it is rolled back here, while a
    // committed one needs nothing. The work folder is created without reference to root and
    // therefore has to be deleted separately.
    void TearDown() override {
        if (db.InTransaction()) db.Rollback();
        DeleteFolderTree(work, false);
    }

    // Makes a new folder directly below work; its path ends in a backslash, so callers append file
    // names to it as they are. The check is an EXPECT because the ASSERT macros of GoogleTest need
    // a function that returns void.
    std::wstring Staging() {
        KString folder;
        EXPECT_TRUE(CreateStagingFolder(work, folder));
        return folder.GetString();
    }
    // Runs the whole installation on the test's own thread and returns 1 for success or 0 for
    // failure, after which Error() tells the reason. No own-program entries are passed, so even a
    // file named Updater.exe is handled like the others.
    int Install(UpdateInstaller& installer, std::vector<InstallPair> pairs) {
        installer.Prepare(std::move(pairs), work, nullptr, 0);
        return installer.Install();
    }
    // Counts files and folders directly inside, without "." and "..". The folder must end in a
    // backslash because "*" is simply appended; a folder that cannot be listed counts as 0.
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

// Covers two pairs in one run, with replaced files, a file that is new to the target (b.txt) and a
// sub-folder.
TEST_F(InstallerTest, ReplacesWithBackupsAndCommitsAfterAllPairs) {
    ASSERT_TRUE(Put(app + L"Kinloom.exe", "old exe"));
    ASSERT_TRUE(Put(app + L"data\\a.txt", "old a"));
    const std::wstring s1 = Staging(), s2 = Staging();
    ASSERT_TRUE(Put(s1 + L"Kinloom.exe", std::string(kSigned) + " new exe"));
    ASSERT_TRUE(Put(s1 + L"data\\a.txt", "new a"));
    ASSERT_TRUE(Put(s1 + L"data\\b.txt", "new b"));
    ASSERT_TRUE(Put(s2 + L"x.ttf", "font"));
    UpdateInstaller installer(settings, db);
    ASSERT_EQ(Install(installer, {{s1.c_str(), app.c_str(), kApp}, {s2.c_str(), other.c_str(), kApp}}), 1);
    EXPECT_EQ(Read(app + L"Kinloom.exe"), std::string(kSigned) + " new exe");
    EXPECT_EQ(Read(app + L"data\\a.txt"), "new a");
    EXPECT_EQ(Read(app + L"data\\b.txt"), "new b");
    EXPECT_EQ(Read(other + L"x.ttf"), "font");
    // One request for two pairs: the application is closed once for the run, not once for each
    // target folder.
    ASSERT_EQ(closed.size(), 1u);
    EXPECT_EQ(closed[0], settings.appPath.GetString());
    EXPECT_FALSE(db.InTransaction());
    EXPECT_EQ(db.InstalledVersion(L"\\Kinloom.exe"), 5);
    EXPECT_EQ(CountEntries(work), 2);  // the two staging folders: every backup is gone
}

class UnsignedProgram : public InstallerTest, public ::testing::WithParamInterface<const wchar_t*> {};
// The unsigned file lies in a sub-folder of the second pair, next to files that would be
// acceptable alone. The check therefore has to look below the top level and past the first pair,
// and its failure has to leave both targets as they were.
TEST_P(UnsignedProgram, IsNeitherRunNorPutInPlaceAndEveryPairIsRestored) {
    ASSERT_TRUE(Put(app + L"a.txt", "old a"));
    ASSERT_TRUE(Put(other + L"keep.txt", "old keep"));
    const std::wstring s1 = Staging(), s2 = Staging();
    ASSERT_TRUE(Put(s1 + L"a.txt", "new a"));
    ASSERT_TRUE(Put(s2 + L"keep.txt", "new keep"));
    ASSERT_TRUE(Put(s2 + L"zz\\" + GetParam(), "MZ not signed"));
    UpdateInstaller installer(settings, db);
    EXPECT_EQ(Install(installer, {{s1.c_str(), app.c_str(), kApp}, {s2.c_str(), other.c_str(), kApp}}), 0);
    EXPECT_EQ(installer.Error(), UpdateInstaller::kErrorReplace);
    EXPECT_EQ(Read(app + L"a.txt"), "old a");
    EXPECT_EQ(Read(other + L"keep.txt"), "old keep");
    EXPECT_EQ(Read(other + L"zz\\" + GetParam()), "<missing>");
    EXPECT_TRUE(started.empty());
    EXPECT_TRUE(db.InTransaction());   // nothing committed
    EXPECT_EQ(CountEntries(work), 2);  // the backups of both pairs went after their restore
}
// a.OCX shows that the extension is compared without regard to case, and Updater.exe that the name
// of the updater's own program earns no exemption from the signature.
INSTANTIATE_TEST_SUITE_P(Kinds, UnsignedProgram,
                         ::testing::Values(L"x.dll", L"tool.bat", L"run.js", L"go.lnk", L"auto.exe", L"a.OCX", L"s.scr",
                                           L"Updater.exe"));

TEST_F(InstallerTest, SignedAutoExeRunsHiddenAndIsDeleted) {
    const std::wstring s1 = Staging();
    ASSERT_TRUE(Put(s1 + L"auto.exe", std::string(kSigned) + " setup"));
    UpdateInstaller installer(settings, db);
    ASSERT_EQ(Install(installer, {{s1.c_str(), app.c_str(), kApp}}), 1);
    ASSERT_EQ(started.size(), 1u);
    // Nothing follows the "|": the file is started straight from its staging folder as the
    // program, without a command line. It is a step of the installation and not a file to install,
    // so it must show up neither in staging nor in the target afterwards.
    EXPECT_EQ(started[0], s1 + L"auto.exe|");
    EXPECT_EQ(Read(s1 + L"auto.exe"), "<missing>");
    EXPECT_EQ(Read(app + L"auto.exe"), "<missing>");
}

// The closer is asked before anything is replaced. A refusal gives the same error code as a failed
// replacement, so the unchanged a.txt is what shows that the old files were left alone.
TEST_F(InstallerTest, ProgramThatRefusesToEndIsReportedAndNothingIsReplaced) {
    ASSERT_TRUE(Put(app + L"a.txt", "old a"));
    const std::wstring s1 = Staging();
    ASSERT_TRUE(Put(s1 + L"a.txt", "new a"));
    closerAnswer = false;
    UpdateInstaller installer(settings, db);
    EXPECT_EQ(Install(installer, {{s1.c_str(), app.c_str(), kApp}}), 0);
    EXPECT_EQ(installer.Error(), UpdateInstaller::kErrorReplace);
    EXPECT_EQ(Read(app + L"a.txt"), "old a");
}

// The entries end up in the target at their paths inside the archive, "sub\\b.txt" as
// app\\sub\\b.txt, while the archive itself is not installed. The upper-case extension must be
// recognised too.
TEST_F(InstallerTest, StoredRarArchivesAreUnpackedInPlace) {
    const std::wstring s1 = Staging();
    ASSERT_TRUE(
        Put(s1 + L"pack.RAR", MakeStoredRar({{"sub", "", true}, {"readme.txt", "read me"}, {"sub\\b.txt", "bee"}})));
    UpdateInstaller installer(settings, db);
    ASSERT_EQ(Install(installer, {{s1.c_str(), app.c_str(), kApp}}), 1);
    EXPECT_EQ(Read(app + L"readme.txt"), "read me");
    EXPECT_EQ(Read(app + L"sub\\b.txt"), "bee");
    EXPECT_EQ(Read(app + L"pack.RAR"), "<missing>");
}

// make is a plain function pointer, which the capture-free lambdas below convert to; each archive
// is thus built when its test runs and not when the suite is registered.
struct BadArchive {
    const char* name;
    std::string (*make)();
};
class BrokenArchive : public InstallerTest, public ::testing::WithParamInterface<BadArchive> {};
// An existing readme.txt shows whether an archive that turns out to be broken has already
// overwritten something. The two evil.txt checks look one level above the application folder and
// one level above the staging folder.
TEST_P(BrokenArchive, FailsWithUnpackErrorAndWritesNothing) {
    ASSERT_TRUE(Put(app + L"readme.txt", "old"));
    const std::wstring s1 = Staging();
    ASSERT_TRUE(Put(s1 + L"pack.rar", GetParam().make()));
    UpdateInstaller installer(settings, db);
    EXPECT_EQ(Install(installer, {{s1.c_str(), app.c_str(), kApp}}), 0);
    EXPECT_EQ(installer.Error(), UpdateInstaller::kErrorUnpack);
    EXPECT_EQ(Read(app + L"readme.txt"), "old");
    EXPECT_EQ(Read(root.Path() + L"\\evil.txt"), "<missing>");
    EXPECT_EQ(Read(std::wstring(work.GetString()) + L"evil.txt"), "<missing>");
}
INSTANTIATE_TEST_SUITE_P(Archives, BrokenArchive,
                         ::testing::Values(BadArchive{"badCrc",
                                                      [] {
                                                          std::string rar = MakeStoredRar({{"readme.txt", "read me"}});
                                                          // The last 7 bytes are the end block and the 7
                                                          // before them the data "read me", so size - 9 is the
                                                          // "m", which becomes "M". The headers stay valid and
                                                          // only the CRC-32 of the file data no longer
                                                          // matches.
                                                          rar[rar.size() - 9] ^= 0x20;  // a byte of the stored data
                                                          return rar;
                                                      }},
                                           BadArchive{"traversal",
                                                      [] {
                                                          // Checksums and sizes are right in this archive, so
                                                          // the entry's name alone has to make the unpacking
                                                          // fail. The same holds for the rooted name in the
                                                          // next case.
                                                          return MakeStoredRar({{"..\\..\\evil.txt", "evil"}});
                                                      }},
                                           BadArchive{"rooted",
                                                      [] {
                                                          return MakeStoredRar({{"\\evil.txt", "evil"}});
                                                      }},
                                           BadArchive{"truncated",
                                                      [] {
                                                          std::string rar = MakeStoredRar({{"readme.txt", "read me"}});
                                                          // Cuts the 7 bytes of the end block and 5 of the 7
                                                          // data bytes. The file header still announces 7
                                                          // bytes, but only "re" follows it.
                                                          return rar.substr(0, rar.size() - 12);
                                                      }}),
                         [](const auto& info) { return std::string(info.param.name); });

// The key lies below Software\\Kinloom, which matches settings.appName, so the import is allowed.
// The file goes to regedit with /s, which suppresses its prompts, and is not installed among the
// application's files.
TEST_F(InstallerTest, RegistryFileOfTheApplicationsKeyIsImported) {
    const std::wstring s1 = Staging();
    ASSERT_TRUE(Put(s1 + L"first.reg", "REGEDIT4\r\n[HKEY_CURRENT_USER\\Software\\Kinloom\\A]\r\n"));
    UpdateInstaller installer(settings, db);
    ASSERT_EQ(Install(installer, {{s1.c_str(), app.c_str(), kApp}}), 1);
    ASSERT_EQ(started.size(), 1u);
    EXPECT_NE(started[0].find(L"regedit.exe\" /s \""), std::wstring::npos);
    EXPECT_EQ(Read(app + L"first.reg"), "<missing>");
}

TEST_F(InstallerTest, OfTwoRegistryFilesOnlyOneIsImportedAndNoCopyIsLeft) {
    const std::wstring s1 = Staging();
    ASSERT_TRUE(Put(s1 + L"a.reg", "REGEDIT4\r\n[HKEY_CURRENT_USER\\Software\\Kinloom\\A]\r\n"));
    ASSERT_TRUE(Put(s1 + L"b.reg", "REGEDIT4\r\n[HKEY_CURRENT_USER\\Software\\Kinloom\\B]\r\n"));
    UpdateInstaller installer(settings, db);
    ASSERT_EQ(Install(installer, {{s1.c_str(), app.c_str(), kApp}}), 1);
    ASSERT_EQ(started.size(), 1u);
    WIN32_FIND_DATAW data;
    // Looks directly in the work folder. The originals lie one level deeper in the staging folder
    // and do not match, so a hit could only be a copy made for the import.
    HANDLE h = ::FindFirstFileW((work + L"*.reg").GetString(), &data);
    EXPECT_EQ(h, INVALID_HANDLE_VALUE);  // the imported copy is deleted, the earlier one replaced
    if (h != INVALID_HANDLE_VALUE) ::FindClose(h);
}

TEST_F(InstallerTest, AutoExeThatCannotStartFailsTheWalk) {
    ASSERT_TRUE(Put(app + L"a.txt", "old a"));
    const std::wstring s1 = Staging();
    ASSERT_TRUE(Put(s1 + L"a.txt", "new a"));
    ASSERT_TRUE(Put(s1 + L"auto.exe", std::string(kSigned) + " setup"));
    // Answers in place of the fixture's responder until the end of the test, so started stays
    // empty and auto.exe fails to start although its signature is accepted.
    KScopedProcessResponder refuse([](const KProcessRequest&) { return false; });
    UpdateInstaller installer(settings, db);
    EXPECT_EQ(Install(installer, {{s1.c_str(), app.c_str(), kApp}}), 0);
    EXPECT_EQ(installer.Error(), UpdateInstaller::kErrorReplace);
    EXPECT_EQ(Read(app + L"a.txt"), "old a");
}

// The Run key lies outside the application's own key, so the content of the file alone decides.
// regedit must not be started at all, because an import could not be undone by putting files back.
TEST_F(InstallerTest, RegistryFileTouchingOtherKeysFailsTheInstallation) {
    ASSERT_TRUE(Put(app + L"a.txt", "old a"));
    const std::wstring s1 = Staging();
    ASSERT_TRUE(Put(s1 + L"a.txt", "new a"));
    ASSERT_TRUE(Put(s1 + L"z.reg",
                    "REGEDIT4\r\n[HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\Run]\r\n"
                    "\"x\"=\"C:\\\\evil.exe\"\r\n"));
    UpdateInstaller installer(settings, db);
    EXPECT_EQ(Install(installer, {{s1.c_str(), app.c_str(), kApp}}), 0);
    EXPECT_EQ(installer.Error(), UpdateInstaller::kErrorReplace);
    EXPECT_TRUE(started.empty());
    EXPECT_EQ(Read(app + L"a.txt"), "old a");
}

// Takes a complete pattern, unlike CountEntries, and does not leave out "." and "..", so it suits
// patterns such as "*.new" but not a bare "*".
int CountMatches(const KString& pattern) {
    WIN32_FIND_DATAW data;
    HANDLE h = ::FindFirstFileW(pattern.GetString(), &data);
    if (h == INVALID_HANDLE_VALUE) return 0;
    int n = 0;
    do ++n;
    while (::FindNextFileW(h, &data));
    ::FindClose(h);
    return n;
}

// The updater's own program in a list whose update.dbf had it at version 4.
class OwnProgramTest : public InstallerTest {
protected:
    void SetUp() override {
        InstallerTest::SetUp();
        // The base class has already taken version 5 of the application in an open transaction. It
        // is rolled back so that the commit below stores just the updater's entry at version 4;
        // the new list is then taken in a transaction of its own.
        db.Rollback();
        UpdateList seed;
        seed.entries.push_back(UpdateListEntry{KString(L"u"), 4, KString(L"\\updater.EXE")});
        std::vector<UpdateListEntry> seeded;
        ASSERT_TRUE(db.TakeNewEntries(seed, seeded));
        ASSERT_TRUE(db.Commit());
        db.Close();  // opened again as the wizard opens an update.dbf it has used before
        ASSERT_TRUE(db.OpenOrCreate((root.Path() + L"\\update.dbf").c_str()));
        list.entries.push_back(UpdateListEntry{KString(L"u"), 5, KString(L"\\Kinloom.exe")});
        // The list spells the name "updater.EXE" while settings and disk have "Updater.exe", so
        // finding the updater's own entry must not depend on case.
        list.entries.push_back(UpdateListEntry{KString(L"u"), 9, KString(L"\\updater.EXE")});
        ASSERT_TRUE(db.TakeNewEntries(list, taken));
        ASSERT_TRUE(Put(app + L"Updater.exe", "old updater"));
        staging = Staging();
        ASSERT_TRUE(Put(staging + L"Updater.exe", fresh));
    }
    int InstallOwn(UpdateInstaller& installer) {
        // The last argument names those of the taken entries that belong to the updater's own
        // program. With it the installer can commit the other versions at once and hold this one
        // back until the file has really been swapped.
        installer.Prepare({{staging.c_str(), app.c_str(), kApp}}, work, nullptr, 0, OwnProgramEntries(taken, settings));
        return installer.Install();
    }
    // The batch as it runs once the updater has ended.
    void RunBatch() {
        ASSERT_EQ(started.size(), 1u);
        // "|" cannot occur in a Windows path, so the first one is the separator that the responder
        // put in and the rest is the command line.
        const std::wstring line = started[0].substr(started[0].find(L'|') + 1);
        EXPECT_NE(line.find(L"cmd.exe\" /c \""), std::wstring::npos);
        // Without the responder StartProcess starts a real process. The tests look at the folder
        // as soon as RunBatch returns, so they depend on this call waiting for the batch to end.
        processes.reset();
        ASSERT_TRUE(StartProcess(KProcessRequest{nullptr, line.c_str(), SW_HIDE, true}));
        // Takes the last quoted argument without its quotes. For x /c "C:\\b.bat" with single
        // backslashes the length is 15 and the last blank before a quote is at 4, so 8 characters
        // from 6 on are the path. Blanks inside the path do no harm, since a quote cannot follow
        // them there.
        batch = line.substr(line.rfind(L" \"") + 2, line.size() - line.rfind(L" \"") - 3);
    }
    // What a later run of the updater finds.
    void LaterRun() { ASSERT_TRUE(db.SettlePending(FileDigest((app + L"Updater.exe").c_str()))); }
    int Files(const wchar_t* pattern) { return CountMatches(KString(app.c_str()) + pattern); }

    const std::string fresh = std::string(kSigned) + " new updater";
    UpdateList list;
    std::vector<UpdateListEntry> taken;
    std::wstring staging;
    std::wstring batch;
};

TEST_F(OwnProgramTest, IsRenamedOverTheOldOneAndItsVersionRecordedOnceInPlace) {
    // Only the file directly in the program folder is the running updater. One of the same name in
    // a sub-folder is replaced during the installation, as the check of its content before
    // RunBatch shows.
    ASSERT_TRUE(Put(staging + L"sub\\Updater.exe", fresh));  // an ordinary file in a sub-folder
    UpdateInstaller installer(settings, db);
    ASSERT_EQ(InstallOwn(installer), 1);
    EXPECT_EQ(Read(app + L"Updater.exe"), "old updater");  // untouched while the updater runs
    EXPECT_EQ(Read(app + L"sub\\Updater.exe"), fresh);
    EXPECT_EQ(Files(L"*.new"), 1) << "the new program waits beside the old one";
    EXPECT_EQ(db.InstalledVersion(L"\\Kinloom.exe"), 5);
    EXPECT_EQ(db.InstalledVersion(L"\\updater.EXE"), 4) << "not recorded before the swap";
    RunBatch();
    EXPECT_EQ(Read(app + L"Updater.exe"), fresh);
    EXPECT_EQ(Files(L"*.new"), 0);
    EXPECT_EQ(Read(batch), "<missing>");
    // Settling compares the digest of the file now in place with the pending update. The swap has
    // happened, so version 9 is recorded; with the old file still there the version would stay at
    // 4.
    LaterRun();
    EXPECT_EQ(db.InstalledVersion(L"\\updater.EXE"), 9);
    EXPECT_FALSE(db.AnyEntryNeedsUpdate(list));
}

TEST_F(OwnProgramTest, ABatchThatGivesUpKeepsTheOldProgramAndTheUpdateOnOffer) {
    UpdateInstaller installer(settings, db);
    // Two tries keep the test short, since the batch is going to fail each time.
    installer.SetBatchTries(2);
    ASSERT_EQ(InstallOwn(installer), 1);
    // The old program stays in use: the rename cannot happen.
    HANDLE held = ::CreateFileW((app + L"Updater.exe").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    const DWORD start = ::GetTickCount();
    // The handle was opened with share mode 0 and stays open while the batch runs, so the rename
    // cannot replace the old program and the batch has to give up.
    RunBatch();
    ::CloseHandle(held);
    // The unsigned difference stays right even if the tick count wraps around between the two
    // calls. The limit only has to tell giving up from trying on without end.
    EXPECT_LT(::GetTickCount() - start, 60000u);
    EXPECT_EQ(Read(app + L"Updater.exe"), "old updater");
    EXPECT_EQ(Files(L"*.new"), 0) << "the new program is removed";
    EXPECT_EQ(Read(batch), "<missing>");
    LaterRun();
    EXPECT_EQ(db.InstalledVersion(L"\\updater.EXE"), 4);
    EXPECT_TRUE(db.AnyEntryNeedsUpdate(list)) << "offered again";
}

TEST_F(OwnProgramTest, ACopyThatFailsFailsTheInstallationAndKeepsTheOldProgram) {
    ASSERT_TRUE(Put(app + L"a.txt", "old a"));
    const std::wstring first = Staging();
    ASSERT_TRUE(Put(first + L"a.txt", "new a"));
    // Verified, then held by someone else: the copy beside the old program fails.
    HANDLE held = INVALID_HANDLE_VALUE;
    // Accepts every file and uses the check of Updater.exe as the moment to lock it. The file has
    // then passed verification, and the later copy fails because the handle allows no sharing.
    KScopedSignatureResponder holding([&](const wchar_t* path) {
        // The test for an unset handle keeps a second check of the same file from opening it
        // again; that open would fail and overwrite the handle that has to be closed later.
        if (std::wstring(path).find(L"Updater.exe") != std::wstring::npos && held == INVALID_HANDLE_VALUE)
            held = ::CreateFileW(path, GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        return true;
    });
    UpdateInstaller installer(settings, db);
    installer.Prepare({{first.c_str(), app.c_str(), kApp}, {staging.c_str(), app.c_str(), kApp}}, work, nullptr, 0,
                      OwnProgramEntries(taken, settings));
    EXPECT_EQ(installer.Install(), 0);
    // Shows that the lock was really taken, so the failure above comes from the copy and not from
    // some other cause.
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    ::CloseHandle(held);
    EXPECT_EQ(installer.Error(), UpdateInstaller::kErrorReplace);
    EXPECT_EQ(Read(app + L"Updater.exe"), "old updater");
    EXPECT_EQ(Read(app + L"a.txt"), "old a") << "the first pair is restored";
    EXPECT_EQ(Files(L"*.new"), 0);
    EXPECT_EQ(CountMatches(work + L"*.bat"), 0);
    EXPECT_TRUE(started.empty());
    EXPECT_TRUE(db.InTransaction()) << "nothing committed";
}

// The user's Startup folder, pointed at a scratch folder (or at nothing) for
// the test and put back afterwards.
class StartupFolder {
public:
    // m_value has saved the user's setting before this body runs and puts it back in its
    // destructor. A null folder removes the value, which plays a user without a known Startup
    // folder.
    explicit StartupFolder(const std::wstring* folder) {
        if (folder)
            m_value.SetText(*folder);
        else
            m_value.Remove();
    }
    bool Opened() const { return m_value.Opened(); }

private:
    updatertest::SavedRegistryValue m_value{
        HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders", L"Startup"};
};

// Splits at '\n' without keeping it; a '\r' before it would stay in the line. A last line without
// an end counts, an empty rest does not: "a\\nb" and "a\\nb\\n" both give two lines.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    if (start < text.size()) lines.push_back(text.substr(start));
    return lines;
}

// Keeps the low byte of each unit, which is right for plain ASCII paths only.
std::string Narrow(const KString& text) {
    std::string out;
    for (int i = 0; i < text.GetLength(); ++i) out += static_cast<char>(text.GetAt(i));
    return out;
}

TEST_F(InstallerTest, InRebootModeTheRegistryFileIsImportedByABatchAtTheNextLogon) {
    // Reboot mode writes to the machine-wide list of pending renames, so the list is saved before
    // the installation and put back when the test ends. The key has to be writable, hence the
    // check that it was opened.
    updatertest::PendingRenames renames;
    ASSERT_TRUE(renames.Opened());
    const std::wstring startup = root.Path() + L"\\Startup";  // without its backslash: one is added
    CreateFolderPath(startup.c_str(), false);
    StartupFolder folder(&startup);
    ASSERT_TRUE(folder.Opened());
    const std::wstring s1 = Staging();
    ASSERT_TRUE(Put(s1 + L"a.txt", "new a"));
    ASSERT_TRUE(Put(s1 + L"k.reg", "REGEDIT4\r\n[HKEY_CURRENT_USER\\Software\\Kinloom\\A]\r\n"));
    settings.rebootMode = true;
    UpdateInstaller installer(settings, db);
    ASSERT_EQ(Install(installer, {{s1.c_str(), app.c_str(), kApp}}), 1);
    EXPECT_TRUE(started.empty()) << "regedit does not run now";
    WIN32_FIND_DATAW found;
    HANDLE h = ::FindFirstFileW((startup + L"\\*.bat").c_str(), &found);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    ::FindClose(h);
    const std::wstring batch = startup + L"\\" + found.cFileName;
    const std::vector<std::string> lines = Lines(Read(batch));
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], "@echo off");
    ASSERT_EQ(lines[1].rfind("regedit/s \"", 0), 0u);
    // The prefix regedit/s with its blank and opening quote is 11 characters long. Starting at 11
    // and taking size - 12 characters leaves the path without the closing quote.
    const std::string copy = lines[1].substr(11, lines[1].size() - 12);
    EXPECT_EQ(copy.rfind(Narrow(work), 0), 0u) << "the copy of the registry file is kept for it";
    EXPECT_EQ(Read(std::wstring(copy.begin(), copy.end())),
              "REGEDIT4\r\n[HKEY_CURRENT_USER\\Software\\Kinloom\\A]\r\n");
    EXPECT_EQ(lines[2], "del \"" + copy + "\"");
    // The batch deletes itself in its last line, because the command processor reads a batch file
    // while it runs it and later lines would be lost.
    EXPECT_EQ(lines[3], "del \"" + std::string(batch.begin(), batch.end()) + "\"");
    EXPECT_TRUE(installer.KeptRegFile().IsEmpty()) << "nothing left for the wizard to throw away";
}

struct RegistryFailure {
    const char* name;
    bool rebootMode;
    bool startupKnown;  // reboot mode: the Startup folder is named
    DWORD regeditExit;  // normal mode
};
class RegistryImportFails : public InstallerTest, public ::testing::WithParamInterface<RegistryFailure> {};
// The registry import fails after ordinary files have been handled, in normal mode through
// regedit's exit code and in reboot mode for want of a Startup folder. In both modes the whole
// installation has to be undone.
TEST_P(RegistryImportFails, IsReportedAndEveryPairRestored) {
    updatertest::PendingRenames renames;
    ASSERT_TRUE(renames.Opened());
    const RegistryFailure& c = GetParam();
    const std::wstring startup = root.Path() + L"\\Startup\\";
    StartupFolder folder(c.startupKnown ? &startup : nullptr);
    ASSERT_TRUE(folder.Opened());
    KScopedProcessResponder regedit([&](const KProcessRequest& r) {
        started.emplace_back(r.commandLine ? r.commandLine : L"");
        // regedit does start, so returning true is right; the failure is visible in the exit code
        // alone. The pointer is null when the caller does not ask for the code.
        if (r.exitCode) *r.exitCode = c.regeditExit;
        return true;
    });
    ASSERT_TRUE(Put(app + L"a.txt", "old a"));
    const std::wstring s1 = Staging();
    ASSERT_TRUE(Put(s1 + L"a.txt", "new a"));
    ASSERT_TRUE(Put(s1 + L"k.reg", "REGEDIT4\r\n[HKEY_CURRENT_USER\\Software\\Kinloom\\A]\r\n"));
    settings.rebootMode = c.rebootMode;
    UpdateInstaller installer(settings, db);
    EXPECT_EQ(Install(installer, {{s1.c_str(), app.c_str(), kApp}}), 0);
    EXPECT_EQ(installer.Error(), UpdateInstaller::kErrorReplace);
    EXPECT_EQ(Read(app + L"a.txt"), "old a");
    EXPECT_TRUE(db.InTransaction()) << "nothing committed";
    // In reboot mode a finished pair exists only as entries in this list. If they stayed after the
    // failure, the next start of Windows would install files whose versions were never committed.
    EXPECT_EQ(renames.Text().find(L"a.txt"), std::wstring::npos) << "nothing waits for the restart either";
    EXPECT_EQ(CountMatches(work + L"*.reg"), 0);
    EXPECT_TRUE(installer.KeptRegFile().IsEmpty());
}
INSTANTIATE_TEST_SUITE_P(Cases, RegistryImportFails,
                         ::testing::Values(RegistryFailure{"regeditFails", false, true, 1},
                                           RegistryFailure{"noStartupFolder", true, false, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(InstallerTest, ARefusedAllocationOnTheInstallersThreadIsAFailedInstallation) {
    ASSERT_TRUE(Put(app + L"a.txt", "old a"));
    const std::wstring s1 = Staging(), s2 = Staging();
    ASSERT_TRUE(Put(s1 + L"a.txt", "new a"));
    ASSERT_TRUE(Put(s2 + L"auto.exe", std::string(kSigned) + " setup"));
    // auto.exe belongs to the second pair, so the exception comes when the first pair is already
    // in place and has to be restored.
    KScopedProcessResponder throwing([](const KProcessRequest&) -> bool { throw std::bad_alloc(); });
    UpdateInstaller installer(settings, db);
    installer.Prepare({{s1.c_str(), app.c_str(), kApp}, {s2.c_str(), other.c_str(), kApp}}, work, nullptr, 0);
    // Runs the installation on the installer's own thread, unlike the other tests. The exception
    // has to be caught there, since one that leaves a thread ends the whole process.
    ASSERT_TRUE(installer.Start(false, false));
    installer.StopAndWait();
    EXPECT_EQ(installer.GetExitCode(), 0);
    // Error() holds the Windows error code here instead of one of the installer's own constants;
    // the exit code is the same 0 that Install returns on failure.
    EXPECT_EQ(installer.Error(), static_cast<int>(ERROR_NOT_ENOUGH_MEMORY));
    EXPECT_EQ(Read(app + L"a.txt"), "old a") << "the pair done before is restored";
    EXPECT_TRUE(db.InTransaction());
}

struct HostileCase {
    const char* name;
    UpdateTargetKind kind;
    const wchar_t* file;
};
class UnsignedByFolderOrName : public InstallerTest, public ::testing::WithParamInterface<HostileCase> {};
// The a.txt of the first pair is acceptable unsigned and could be installed alone. It must still
// stay out, which shows that all pairs are verified before the first file is written.
TEST_P(UnsignedByFolderOrName, IsRefusedWithNothingWritten) {
    const HostileCase& c = GetParam();
    ASSERT_TRUE(Put(app + L"a.txt", "old a"));
    const std::wstring s1 = Staging(), s2 = Staging();
    ASSERT_TRUE(Put(s1 + L"a.txt", "new a"));
    ASSERT_TRUE(Put(s2 + c.file, "not signed"));
    UpdateInstaller installer(settings, db);
    EXPECT_EQ(Install(installer, {{s1.c_str(), app.c_str(), kApp}, {s2.c_str(), other.c_str(), c.kind}}), 0);
    EXPECT_EQ(installer.Error(), UpdateInstaller::kErrorReplace);
    EXPECT_EQ(Read(app + L"a.txt"), "old a") << "nothing is put in place before every file is verified";
    EXPECT_EQ(CountEntries(other.c_str()), 0);
    EXPECT_TRUE(db.InTransaction());
}
// The first three cases are refused for their target folder, where even a text file or one without
// an extension needs a signature. The others go to an application folder and are refused for their
// name; Windows itself reads .manifest and .local files when it loads a program.
INSTANTIATE_TEST_SUITE_P(
    Cases, UnsignedByFolderOrName,
    ::testing::Values(HostileCase{"systemFileWithoutExtension", UpdateTargetKind::System, L"drivers\\etc\\hosts"},
                      HostileCase{"windowsText", UpdateTargetKind::Windows, L"win.ini"},
                      HostileCase{"font", UpdateTargetKind::Fonts, L"a.ttf"},
                      HostileCase{"setupInformation", kApp, L"a.inf"}, HostileCase{"inputMethod", kApp, L"a.ime"},
                      HostileCase{"audioCodec", kApp, L"a.acm"}, HostileCase{"languageResources", kApp, L"a.mui"},
                      HostileCase{"compiledHelp", kApp, L"a.chm"}, HostileCase{"help", kApp, L"a.hlp"},
                      HostileCase{"consoleSnapIn", kApp, L"a.msc"}, HostileCase{"internetShortcut", kApp, L"a.url"},
                      HostileCase{"manifest", kApp, L"Kinloom.exe.manifest"},
                      HostileCase{"redirection", kApp, L"Kinloom.exe.local"}),
    [](const auto& info) { return std::string(info.param.name); });

// The new file must stay in staging, because it is the source of the rename that Windows carries
// out at its next start. The old file remains in use until then, so the application need not be
// closed.
TEST_F(InstallerTest, RebootModeRecordsPendingRenamesAndTouchesNothingElse) {
    updatertest::PendingRenames renames;
    ASSERT_TRUE(renames.Opened());
    ASSERT_TRUE(Put(app + L"a.txt", "old a"));
    const std::wstring s1 = Staging();
    ASSERT_TRUE(Put(s1 + L"a.txt", "new a"));
    settings.rebootMode = true;
    UpdateInstaller installer(settings, db);
    ASSERT_EQ(Install(installer, {{s1.c_str(), app.c_str(), kApp}}), 1);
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
    // The handle without sharing blocks b.txt, so the call reports failure, but a.txt is restored
    // all the same. The backup of b.txt is then the last copy of the old content, and deleting it
    // would lose that content.
    EXPECT_FALSE(RestoreFromBackup(target.c_str(), backup.c_str()));
    ::CloseHandle(held);
    EXPECT_EQ(Read(target + L"a.txt"), "old a");
    EXPECT_EQ(Read(backup + L"b.txt"), "old b");  // kept, not deleted
}

}  // namespace
