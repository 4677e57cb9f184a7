/*
 * Checks the parsing of an update list and the database that remembers what was installed from it.
 * List text becomes bytes, ReadUpdateList fills an UpdateList, and TakeNewEntries compares that
 * list with the stored versions and hands back the entries that are newer. What it writes stays in
 * a transaction until Commit or Rollback, so the database tests read values back after these
 * calls. They share a parsed list and a database path in a scratch folder.
 */
#include "updater/UpdateDatabase.h"
#include "updater/UpdateList.h"

#include "framework/KMessageBox.h"
#include "updater/tests/TestServer.h"
#include "testsupport/TestFiles.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The parser takes a length in bytes, so the size comes from the encoded string and not from the
// wide text. The app name picks the section when a list has [Name] headings.
UpdateListStatus Read(const std::wstring& text, UpdateList& list, const wchar_t* app = L"Kinloom") {
    const std::string bytes = updatertest::ListBytes(text);
    return ReadUpdateList(bytes.data(), static_cast<unsigned>(bytes.size()), app, list);
}

// The entry count is compared on failure too: entries completed before the faulty line stay in the
// list. secondEntryWithoutTarget reports BadEntry and still holds 1.
struct GrammarCase {
    const char* name;
    const wchar_t* text;
    UpdateListStatus status;
    size_t entries;
};
// GoogleTest finds this overload through the argument's namespace and prints the case name in
// place of the struct's raw bytes.
void PrintTo(const GrammarCase& c, std::ostream* os) { *os << c.name; }

class UpdateListGrammar : public ::testing::TestWithParam<GrammarCase> {};
TEST_P(UpdateListGrammar, StatusAndEntries) {
    UpdateList list;
    EXPECT_EQ(Read(GetParam().text, list), GetParam().status);
    EXPECT_EQ(list.entries.size(), GetParam().entries);
}

// A list is a title, an empty line, notes, an empty line, then entries of three lines: address,
// version, target. One empty line may follow the entries; a second one, or text after the first,
// is BadTrailer with the entry kept. 99999999999 is past the 32-bit limit of 2147483647 and is
// refused, not wrapped. A warning needs an empty line of its own behind it. In sections, [kinloom]
// matches Kinloom whatever the case, and the rubbish under [Z] does not spoil the result.
INSTANTIATE_TEST_SUITE_P(
    Table, UpdateListGrammar,
    ::testing::Values(
        GrammarCase{"plain", L"V2\n\n1.a\n\nhttp://h/a\n3\n\\a.exe", UpdateListStatus::Ok, 1},
        GrammarCase{"noNotes", L"V2\n\n\nhttp://h/a\n3\n\\a.exe\nhttp://h/b\n4\n\\b.dll", UpdateListStatus::Ok, 2},
        GrammarCase{"oneEmptyLineAfterEntries", L"V2\n\n\nhttp://h/a\n3\n\\a.exe\n\n", UpdateListStatus::Ok, 1},
        GrammarCase{"twoEmptyLinesAfterEntries", L"V2\n\n\nhttp://h/a\n3\n\\a.exe\n\n\n", UpdateListStatus::BadTrailer,
                    1},
        GrammarCase{"lineAfterTheEmptyOne", L"V2\n\n\nhttp://h/a\n3\n\\a.exe\n\nx", UpdateListStatus::BadTrailer, 1},
        GrammarCase{"secondLineNotEmpty", L"V2\nx\n\nhttp://h/a\n3\n\\a", UpdateListStatus::BadHeader, 0},
        GrammarCase{"onlyTitle", L"V2", UpdateListStatus::BadHeader, 0},
        GrammarCase{"endsInNotes", L"V2\n\n1.a", UpdateListStatus::BadHeader, 0},
        GrammarCase{"nothingAfterNotes", L"V2\n\n1.a\n", UpdateListStatus::BadHeader, 0},
        GrammarCase{"versionWithLetter", L"V2\n\n\nhttp://h/a\n3a\n\\a", UpdateListStatus::BadEntry, 0},
        GrammarCase{"versionTooBig", L"V2\n\n\nhttp://h/a\n99999999999\n\\a", UpdateListStatus::BadEntry, 0},
        GrammarCase{"secondEntryWithoutTarget", L"V2\n\n\nhttp://h/a\n3\n\\a\nhttp://h/b\n4",
                    UpdateListStatus::BadEntry, 1},
        GrammarCase{"emptyTarget", L"V2\n\n\nhttp://h/a\n3\n\n", UpdateListStatus::BadEntry, 0},
        GrammarCase{"warningWithoutEmptyLine", L"V2\n\n*1.a\n\n*careful\nhttp://h/a\n3\n\\a",
                    UpdateListStatus::BadHeader, 0},
        GrammarCase{"warningAtEnd", L"V2\n\n*1.a\n\n*careful\n", UpdateListStatus::BadHeader, 0},
        GrammarCase{"warningThenEntries", L"V2\n\n*1.a\n\n*careful\n\nhttp://h/a\n3\n\\a", UpdateListStatus::Ok, 1},
        GrammarCase{"sections", L"V2\n\n\n[Other]\nhttp://h/o\n1\n\\o\n[kinloom]\nhttp://h/a\n3\n\\a\n[Z]\nrubbish",
                    UpdateListStatus::Ok, 1},
        GrammarCase{"noSectionOfOurs", L"V2\n\n\n[Other]\nhttp://h/o\n1\n\\o", UpdateListStatus::Ok, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// Dot, tab, 、 and blank each end a note's number. A leading star is dropped from the note but kept
// in the warning, whose backslash and n, two characters in the list, become a real line break.
TEST(UpdateList, NotesWarningAndMessageId) {
    UpdateList list;
    ASSERT_EQ(
        Read(L"版本 2.0\n\n1.first\n2\tsecond\n*3、third\n4 fourth\n5.fifth\n\n*注意\\n关闭程序\n\nu\n7\n\\a", list),
        UpdateListStatus::Ok);
    EXPECT_EQ(list.title, L"版本 2.0");
    ASSERT_EQ(list.notes.size(), 5u);
    EXPECT_EQ(list.notes[2].number, 3u);
    EXPECT_EQ(list.notes[2].text, L"third");
    EXPECT_EQ(list.lastNoteNumber, 5u);
    EXPECT_EQ(list.warning, L"*注意\n关闭程序");
    const std::wstring title = L"版本 2.0";
    // A wchar_t has two bytes on Windows, hence the size times 2; the checksum leaves out the
    // terminator.
    EXPECT_EQ(list.messageId, ChecksumBytes(title.data(), title.size() * 2));
    // Notes numbered above the second argument are kept and renumbered from 1: with 3, the fourth
    // and fifth become 1 and 2 and the closing sentence gets 3. With 5 none is left, and the
    // closing sentence stands without number or line end.
    EXPECT_EQ(ComposeReleaseNotes(list.notes, 3), L" 1、fourth；\r\n 2、fifth；\r\n 3、修正了一些其他小问题。\r\n");
    EXPECT_EQ(ComposeReleaseNotes(list.notes, 5), L" 修正了一些其他小问题。");
}

// The *warn block is still read past, or the entry behind it would not parse; its text is dropped
// because no note begins with a star.
TEST(UpdateList, WarningWithoutStarredNoteIsIgnored) {
    UpdateList list;
    ASSERT_EQ(Read(L"T\n\n1.a\n\n*warn\n\nu\n1\n\\a", list), UpdateListStatus::Ok);
    EXPECT_TRUE(list.warning.IsEmpty());
}

TEST(UpdateList, NoteWithoutSeparatorIsNumberZeroAndWholeText) {
    UpdateList list;
    ASSERT_EQ(Read(L"T\n\nplain\n\nu\n1\n\\a", list), UpdateListStatus::Ok);
    ASSERT_EQ(list.notes.size(), 1u);
    EXPECT_EQ(list.notes[0].number, 0u);
    EXPECT_EQ(list.notes[0].text, L"plain");
    // Number 0 is not above 0, so the note is left out even for a user who has seen nothing yet.
    EXPECT_EQ(ComposeReleaseNotes(list.notes, 0), L" 修正了一些其他小问题。");
    const std::wstring longText(300, L'x');
    // The text of a note is cut to 250 characters: of 300, 250 remain beside the fixed frame.
    EXPECT_EQ(ComposeReleaseNotes({ReleaseNote{1, KString(longText.c_str())}}, 0).GetLength(),
              static_cast<int>(std::wstring(L" 1、；\r\n 2、修正了一些其他小问题。\r\n").size()) + 250);
}

// a and b share a title but not their notes, a and c share everything but the title.
TEST(UpdateList, OnlyTheTitleMakesTheMessageId) {
    UpdateList a, b, c;
    ASSERT_EQ(Read(L"T1\n\n1.a\n\nu\n1\n\\a", a), UpdateListStatus::Ok);
    ASSERT_EQ(Read(L"T1\n\n2.other\n3.notes\n\nu\n1\n\\a", b), UpdateListStatus::Ok);
    ASSERT_EQ(Read(L"T2\n\n1.a\n\nu\n1\n\\a", c), UpdateListStatus::Ok);
    EXPECT_EQ(a.messageId, b.messageId);
    EXPECT_NE(a.messageId, c.messageId);
}

// Narrow bytes go straight to the parser, past ListBytes. The line end after the target adds
// neither an entry nor a trailer error.
TEST(UpdateList, AnsiListReadsAlike) {
    const std::string ansi = "T\n\n1.a\n\nhttp://h/a\n3\n\\a.exe\n";
    UpdateList list;
    ASSERT_EQ(ReadUpdateList(ansi.data(), static_cast<unsigned>(ansi.size()), L"Kinloom", list), UpdateListStatus::Ok);
    ASSERT_EQ(list.entries.size(), 1u);
    EXPECT_EQ(list.entries[0].url, L"http://h/a");
    EXPECT_EQ(list.entries[0].version, 3);
    EXPECT_EQ(list.entries[0].target, L"\\a.exe");
}

// path is built from dir, so dir must be declared first. The list offers versions 3, 5 and 7 and
// its highest note number is 5; the tests below count on these values. A failed ASSERT in SetUp
// keeps the test body from running.
class UpdateDatabaseTest : public ::testing::Test {
protected:
    testsupport::ScratchFolder dir{L"updatedbf"};
    std::wstring path = dir.File(L"update.dbf");
    UpdateList list;
    void SetUp() override {
        ASSERT_EQ(Read(L"T\n\n1.a\n2.b\n3.c\n4.d\n5.e\n\nu1\n3\n\\a.exe\nu2\n5\n\\b.dll\nu3\n7\n$sys$\\c.dll", list),
                  UpdateListStatus::Ok);
    }
};

// The ] in the name would close a bracketed SQL identifier early, so this also checks that table
// names are escaped.
TEST_F(UpdateDatabaseTest, FirstRunTakesEveryEntryAndCommitsOnlyWhenAsked) {
    {
        UpdateDatabase db(L"Kin]loom");
        ASSERT_TRUE(db.OpenOrCreate(path.c_str()));
        EXPECT_TRUE(db.VersionTableIsNew());
        std::vector<UpdateListEntry> taken;
        ASSERT_TRUE(db.TakeNewEntries(list, taken));
        EXPECT_EQ(taken.size(), 3u);
        db.Rollback();
        // -1 stands for a target without a row; the rollback took back the three rows and the
        // message number together.
        EXPECT_EQ(db.InstalledVersion(L"\\a.exe"), -1);
        EXPECT_EQ(db.StoredMsgId(), 0);
    }
    UpdateDatabase db(L"Kin]loom");
    ASSERT_TRUE(db.OpenExisting(path.c_str()));  // tables made before the transaction stay
    UpdateDatabase again(L"Kin]loom");
    ASSERT_TRUE(again.OpenOrCreate(path.c_str()));
    EXPECT_FALSE(again.VersionTableIsNew());
    std::vector<UpdateListEntry> taken;
    ASSERT_TRUE(again.TakeNewEntries(list, taken));
    ASSERT_TRUE(again.Commit());
    EXPECT_EQ(again.InstalledVersion(L"$sys$\\c.dll"), 7);
    // The highest note number of the list is stored along with the versions.
    EXPECT_EQ(again.StoredMsgId(), 5);
}

// Against 3, 5 and 7 in the list, \a.exe at 3 is equal and skipped, \b.dll at 4 is older and
// taken, and $sys$\c.dll has no row and is taken.
TEST_F(UpdateDatabaseTest, OnlyNewerVersionsAreTaken) {
    UpdateDatabase db(L"Kinloom");
    ASSERT_TRUE(db.OpenOrCreate(path.c_str()));
    ASSERT_TRUE(db.Database().Exec(L"INSERT INTO [Kinloom] VALUES('\\a.exe', 3)"));
    ASSERT_TRUE(db.Database().Exec(L"INSERT INTO [Kinloom] VALUES('\\b.dll', 4)"));
    // An UPDATE is enough because OpenOrCreate has already put a row into this table.
    ASSERT_TRUE(db.Database().Exec(L"UPDATE [Kinloom_msgid] SET msgid=6"));
    db.Close();
    ASSERT_TRUE(db.OpenOrCreate(path.c_str()));
    EXPECT_TRUE(db.AnyEntryNeedsUpdate(list));
    std::vector<UpdateListEntry> taken;
    ASSERT_TRUE(db.TakeNewEntries(list, taken));
    ASSERT_EQ(taken.size(), 2u);
    EXPECT_EQ(taken[0].target, L"\\b.dll");
    EXPECT_EQ(taken[1].target, L"$sys$\\c.dll");
    ASSERT_TRUE(db.Commit());
    EXPECT_EQ(db.InstalledVersion(L"\\b.dll"), 5);
    EXPECT_EQ(db.StoredMsgId(), 6);  // 5 is not greater than 6
    EXPECT_FALSE(db.AnyEntryNeedsUpdate(list));
}

// OpenExisting is refused for a missing file and for a version table alone, but accepts a message
// table without the skipid column. SkipId then reads as -1 until SetSkipId stores a value.
TEST_F(UpdateDatabaseTest, SilentCheckNeedsBothTablesAndSkipIdAddsItsColumn) {
    UpdateDatabase missing(L"Kinloom");
    EXPECT_FALSE(missing.OpenExisting(path.c_str()));
    {
        KDatabase raw;
        ASSERT_TRUE(raw.Create(path.c_str(), nullptr, 0));
        ASSERT_TRUE(raw.Exec(L"CREATE TABLE [Kinloom](FILE TEXT, VERSION INTEGER)"));
    }
    EXPECT_FALSE(missing.OpenExisting(path.c_str()));
    {
        KDatabase raw;  // a database from before skipid existed
        ASSERT_TRUE(raw.Open(path.c_str(), nullptr, 0));
        ASSERT_TRUE(raw.Exec(L"CREATE TABLE [Kinloom_msgid](msgid INTEGER)"));
        ASSERT_TRUE(raw.Exec(L"INSERT INTO [Kinloom_msgid] VALUES(2)"));
    }
    UpdateDatabase db(L"Kinloom");
    ASSERT_TRUE(db.OpenExisting(path.c_str()));
    EXPECT_EQ(db.SkipId(), -1);
    EXPECT_TRUE(db.SetSkipId(0x89ABCDEFu));
    // 0x89ABCDEF is above the signed 32-bit maximum and comes back negative, so it is compared as
    // unsigned.
    EXPECT_EQ(static_cast<std::uint32_t>(db.SkipId()), 0x89ABCDEFu);
}

}  // namespace
