// The start dialog 1000 and the input dialog 1003 it runs: data files and
// volumes as a relative makes them.
#include "scrivlet/InputDialog.h"
#include "scrivlet/StartDialog.h"

#include "framework/KStatement.h"
#include "framework/KSystem.h"
#include "scrivlet/ScrivletResources.h"
#include "scrivlet/tests/ScrivletFixture.h"
#include "testsupport/DialogScript.h"
#include "testsupport/Screenshot.h"

#include <string>
#include <vector>

using testsupport::DialogScript;

namespace {

// Reads at most 255 characters. The zeroed buffer makes an absent or empty control come back as an
// empty string.
std::wstring Text(HWND dialog, int id) {
    wchar_t text[256] = {};
    GetDlgItemTextW(dialog, id, text, 256);
    return text;
}

// CB_GETLBTEXT is given no buffer size, so the items must stay under 256 characters. A count of
// zero or an error value of -1 skips the loop and gives an empty list.
std::vector<std::wstring> ComboTexts(HWND dialog, int id) {
    std::vector<std::wstring> texts;
    const int count = static_cast<int>(SendDlgItemMessageW(dialog, id, CB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        wchar_t text[256] = {};
        SendDlgItemMessageW(dialog, id, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text));
        texts.push_back(text);
    }
    return texts;
}

// CB_SETCURSEL alone sends no notification to the parent. The CBN_SELENDOK is therefore sent by
// hand, as when a user picks an item, or the dialog would not hear of the choice.
void Choose(HWND dialog, int combo, int index) {
    SendDlgItemMessageW(dialog, combo, CB_SETCURSEL, index, 0);
    SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(combo, CBN_SELENDOK),
                 reinterpret_cast<LPARAM>(GetDlgItem(dialog, combo)));
}

bool Enabled(HWND dialog, int id) { return IsWindowEnabled(GetDlgItem(dialog, id)) != FALSE; }

// Types into the input dialog and presses OK.
DialogScript::Step Answer(const wchar_t* caption, const wchar_t* typed) {
    // The lambda keeps the pointer and not a copy of the text, so typed must outlive the script.
    // The callers pass string literals.
    return {caption, [typed](HWND input) {
                SetDlgItemTextW(input, IDC_INPUT_TEXT, typed);
                DialogScript::Press(input, IDOK);
            }};
}

class StartDialogTest : public ScrivletTest {};

}  // namespace

// The start dialog and the input dialog take turns: each visit to the start dialog checks the
// state the last answer left and opens the next input. The outcome is then checked three ways, in
// the session, in the database and in the folder.
TEST_F(StartDialogTest, ANewDataFileAndVolumeAreMadeRenamedAndChosen) {
    // The title becomes the start dialog's caption, by which the script's steps name the window,
    // so it has to be set before the run.
    SetAppTitle(L"【太原王氏宗谱】专用Scrivlet");
    std::vector<std::wstring> volumesAfterRename;
    // Starts at the value that fails the later check, so a step that never ran cannot pass for a
    // disabled button.
    bool renameEnabledBeforeChoice = true;
    DialogScript script({{L"【太原王氏宗谱】专用Scrivlet",
                          [&](HWND d) {
                              // The folder holds no data file yet, so there is nothing to put a
                              // volume into and both volume controls must be off.
                              EXPECT_TRUE(ComboTexts(d, IDC_START_DATA_FILE).empty());
                              EXPECT_FALSE(Enabled(d, IDC_START_VOLUME));
                              EXPECT_FALSE(Enabled(d, IDC_START_NEW_VOLUME));
                              // PressLater is used for a button that brings up another dialog,
                              // which the next step of the script answers. Press is used where the
                              // step itself goes on to look at the result.
                              DialogScript::PressLater(d, IDC_START_NEW_DATA_FILE);
                          }},
                         Answer(L"新建数据文件", L"t"),
                         {L"【太原王氏宗谱】专用Scrivlet",
                          [&](HWND d) {
                              // The typed "t" has gained the extension, and the new file is
                              // already the chosen one, since a new volume can be made at once.
                              EXPECT_EQ(ComboTexts(d, IDC_START_DATA_FILE), std::vector<std::wstring>{L"t.ZP"});
                              EXPECT_TRUE(Enabled(d, IDC_START_NEW_VOLUME));
                              renameEnabledBeforeChoice = Enabled(d, IDC_START_RENAME_VOLUME);
                              DialogScript::PressLater(d, IDC_START_NEW_VOLUME);
                          }},
                         Answer(L"新建分卷", L"卷一"),
                         {L"【太原王氏宗谱】专用Scrivlet",
                          [&](HWND d) {
                              // Nobody picked the volume in the combo box: making it also chose
                              // it, which is what turns the rename button on.
                              EXPECT_TRUE(Enabled(d, IDC_START_RENAME_VOLUME));
                              DialogScript::PressLater(d, IDC_START_RENAME_VOLUME);
                          }},
                         {L"修改分卷名称",
                          [&](HWND input) {
                              EXPECT_EQ(Text(input, IDC_INPUT_TEXT), L"卷一");
                              // The quote and the bracket are both characters that end a quoted
                              // SQL identifier, "..." or [...]. The name serves as a table name,
                              // so this rename only works if it is quoted properly.
                              SetDlgItemTextW(input, IDC_INPUT_TEXT, L"卷\"上]");
                              DialogScript::Press(input, IDOK);
                          }},
                         {L"【太原王氏宗谱】专用Scrivlet", [&](HWND d) {
                              // Copied out here because the combo box is gone once OK has closed
                              // the dialog.
                              volumesAfterRename = ComboTexts(d, IDC_START_VOLUME);
                              testsupport::SaveWindowScreenshot(d, L"scrivlet-start-dialog");
                              DialogScript::Press(d, IDOK);
                          }}});
    StartDialog start;
    ASSERT_EQ(start.Run(), IDOK);
    EXPECT_TRUE(script.Done());
    EXPECT_FALSE(renameEnabledBeforeChoice);
    EXPECT_EQ(volumesAfterRename, std::vector<std::wstring>{L"卷\"上]"});
    const EntrySession& s = EntrySession::Current();
    EXPECT_TRUE(s.dataFileName == L"t.ZP");
    EXPECT_TRUE(s.volumeName == L"卷\"上]");
    // The rename keeps the volume's id: it is still the first one made, number 1.
    EXPECT_EQ(s.volumeId, 1);
    ASSERT_TRUE(s.database.IsOpen());
    KDatabase& db = EntrySession::Current().database;
    ZpConfig config;
    // A new data file carries the project's key in its configuration. That key is what later
    // decides whether the file is listed.
    ASSERT_TRUE(ZpDocument::ReadConfig(db, config));
    EXPECT_EQ(config.userinfo, Key());
    EXPECT_EQ(config.laopuMode, 1);
    EXPECT_EQ(config.sushiMode, 0);
    EXPECT_TRUE(db.TableExists(L"原系表"));
    EXPECT_TRUE(db.TableExists(L"卷\"上]"));
    // Renaming a volume moves its table to the new name and leaves no table behind under the old
    // one.
    EXPECT_FALSE(db.TableExists(L"卷一"));
    EXPECT_NE(GetFileAttributesW(m_folder.File(L"t.ZP").c_str()), INVALID_FILE_ATTRIBUTES);
}

// One file that qualifies stands among five entries that end in .ZP too but fail for different
// reasons, so the list has to be built from what is in a file and not from its name.
TEST_F(StartDialogTest, OnlyTheProjectsOwnDataFilesAreListed) {
    MakeDataFile(L"own.ZP");
    // A well-formed data file whose configuration names another project.
    MakeDataFile(L"other.ZP", L"李氏宗谱");
    const std::wstring twice = MakeDataFile(L"twice.ZP");
    {
        // The block lets the connection go out of scope before the dialog looks at the file.
        KDatabase db;
        ASSERT_TRUE(ZpDocument::Open(db, twice.c_str()));
        // A second CONFIG row, with the right key, is enough to keep the file off the list. The
        // statement is declared after db and so destroyed before it; SQLite wants statements
        // finalized before their connection closes.
        KStatement s(db.Prepare(L"INSERT INTO [CONFIG] VALUES(1,0,?1)"));
        KDatabase::BindText(s.Get(), 1, Key().c_str());
        ASSERT_EQ(sqlite3_step(s.Get()), SQLITE_DONE);
    }
    // These bytes lack the header of an SQLite database.
    testsupport::WriteFileBytes(m_folder.File(L"damaged.ZP"), std::string(8192, 'x'));
    // SQLite opens a file of zero bytes as an empty database without complaint, so this one has to
    // be turned down for having no configuration.
    testsupport::WriteFileBytes(m_folder.File(L"empty.ZP"), std::string());
    // A folder can match the *.ZP pattern just as a file does.
    CreateDirectoryW(m_folder.File(L"folder.ZP").c_str(), nullptr);
    std::string before;
    testsupport::ReadFileBytes(m_folder.File(L"damaged.ZP"), before);
    std::vector<std::wstring> listed;
    DialogScript script({{L"listing", [&](HWND d) {
                              listed = ComboTexts(d, IDC_START_DATA_FILE);
                              DialogScript::Press(d, IDCANCEL);
                          }}});
    SetAppTitle(L"listing");
    StartDialog start;
    EXPECT_EQ(start.Run(), IDCANCEL);
    EXPECT_EQ(listed, std::vector<std::wstring>{L"own.ZP"});
    std::string after;
    testsupport::ReadFileBytes(m_folder.File(L"damaged.ZP"), after);
    EXPECT_EQ(before, after) << "a foreign file is left as it was";
    EXPECT_FALSE(EntrySession::Current().database.IsOpen()) << "cancelling opens nothing";
}

// One visit to the dialog goes through all the steps: OK with nothing chosen, OK without a volume,
// rename without a volume, a switch to the other file and back, and at last a complete choice.
TEST_F(StartDialogTest, AnotherDataFileEmptiesTheVolumesAndOkAsksForWhatIsMissing) {
    const std::wstring a = MakeDataFile(L"a.ZP");
    MakeDataFile(L"b.ZP");
    {
        // Only a.ZP gets volumes; b.ZP stays empty so that the switch has a visible effect.
        KDatabase db;
        ASSERT_TRUE(ZpDocument::Open(db, a.c_str()));
        ZpDocument::AddVolume(db, L"卷一");
        ZpDocument::AddVolume(db, L"卷二");
    }
    SetAppTitle(L"start");
    std::vector<std::wstring> balloons, volumesOfA, volumesOfB;
    bool renameAfterSwitch = true;
    DialogScript script({{L"start", [&](HWND d) {
                              DialogScript::Press(d, IDOK);
                              balloons.push_back(KBalloonTip::Text());
                              const std::vector<std::wstring> files = ComboTexts(d, IDC_START_DATA_FILE);
                              // The order of the list is not taken for granted. With two files, 1
                              // - indexOfA is the other one: if a.ZP is item 1, b.ZP is item 0.
                              const int indexOfA = files[0] == L"a.ZP" ? 0 : 1;
                              Choose(d, IDC_START_DATA_FILE, indexOfA);
                              volumesOfA = ComboTexts(d, IDC_START_VOLUME);
                              // The file is now chosen but no volume is, so the same button has to
                              // ask for something else.
                              DialogScript::Press(d, IDOK);
                              balloons.push_back(KBalloonTip::Text());
                              DialogScript::Press(d, IDC_START_RENAME_VOLUME);
                              balloons.push_back(KBalloonTip::Text());
                              // A volume is chosen before the switch, so that there is a choice
                              // for the switch to drop.
                              Choose(d, IDC_START_VOLUME, 1);
                              Choose(d, IDC_START_DATA_FILE, 1 - indexOfA);
                              volumesOfB = ComboTexts(d, IDC_START_VOLUME);
                              renameAfterSwitch = Enabled(d, IDC_START_RENAME_VOLUME);
                              Choose(d, IDC_START_DATA_FILE, indexOfA);
                              // Coming back to a.ZP does not count on the earlier choice, so the
                              // volume is picked again. Item 1 is 卷二, the second one added, hence
                              // the volumeId of 2 below.
                              Choose(d, IDC_START_VOLUME, 1);
                              KBalloonTip::Close();
                              DialogScript::Press(d, IDOK);
                          }}});
    StartDialog start;
    ASSERT_EQ(start.Run(), IDOK);
    // Comparing the whole list checks the order of the balloons as well as their texts.
    EXPECT_EQ(balloons, (std::vector<std::wstring>{L"请选择新录入的资料要保存到哪个数据文件！",
                                                   L"请选择新录入的资料要保存到数据文件中的哪个分卷！",
                                                   L"请选择要改名的分卷！"}));
    EXPECT_EQ(volumesOfA, (std::vector<std::wstring>{L"卷一", L"卷二"}));
    EXPECT_TRUE(volumesOfB.empty());
    EXPECT_FALSE(renameAfterSwitch);
    EXPECT_TRUE(EntrySession::Current().volumeName == L"卷二");
    EXPECT_EQ(EntrySession::Current().volumeId, 2);
}

namespace {

const wchar_t kBadName[] = L"数据文件名称只能是一个文件名，不能含有 \\ / : * ? \" < > | 或 ..！";

// One row of the table: the text typed in a mode and how it is turned down. Each row sets either
// balloon or box; the null one states that this kind of message must not appear.
struct InputRefusal {
    // Becomes the last part of the test's name, so it has to be unique and made of letters and
    // digits.
    const char* name;
    InputDialog::Mode mode;
    const wchar_t* typed;
    const wchar_t* balloon;  // or null
    const wchar_t* box;      // or null
};

// ScrivletTest is already a test fixture, so the parameter comes in through WithParamInterface;
// TestWithParam would bring a second test base.
class InputDialogRefuses : public ScrivletTest, public ::testing::WithParamInterface<InputRefusal> {};

// The mode's numeric value is the index, so the captions must stand in the order of the
// enumeration, with one for each mode used.
const wchar_t* CaptionOf(InputDialog::Mode mode) {
    static const wchar_t* const captions[] = {L"新建分卷", L"新建数据文件", L"指定世数", L"修改世数", L"修改分卷名称"};
    return captions[mode];
}

}  // namespace

// Runs once for each row. The input must be refused with the expected message, the dialog must
// stay open, and neither the data file nor its folder may change.
TEST_P(InputDialogRefuses, AndStaysOpenWithNothingWritten) {
    const InputRefusal& c = GetParam();
    // The file and its two volumes are what the rows about names in use clash with.
    const std::wstring path = MakeDataFile(L"t.ZP");
    {
        KDatabase db;
        ASSERT_TRUE(ZpDocument::Open(db, path.c_str()));
        ZpDocument::AddVolume(db, L"卷一");
        ZpDocument::AddVolume(db, L"卷二");
    }
    std::string before;
    // Taken after the volumes are in and the block's connection is gone, so only the dialog can
    // cause a difference.
    testsupport::ReadFileBytes(path, before);
    MessageBoxAnswers boxes;
    std::wstring balloon;
    bool stayed = false;
    DialogScript script({{CaptionOf(c.mode), [&](HWND d) {
                              SetDlgItemTextW(d, IDC_INPUT_TEXT, c.typed);
                              DialogScript::Press(d, IDOK);
                              // Read before the balloon is closed and before the dialog goes away.
                              balloon = KBalloonTip::Text();
                              stayed = IsWindow(d) && IsWindowVisible(d);
                              KBalloonTip::Close();
                              // The refused OK leaves the dialog running, so the script has to end
                              // it, which is why Run returns IDCANCEL.
                              DialogScript::Press(d, IDCANCEL);
                          }}});
    InputDialog input(path.c_str());
    // The volume that the rename rows are about: number 1 with its present name.
    input.bookid = 1;
    input.result = L"卷一";
    EXPECT_EQ(input.Run(c.mode), IDCANCEL);
    EXPECT_TRUE(stayed);
    EXPECT_EQ(balloon, c.balloon ? c.balloon : L"");
    EXPECT_EQ(boxes.Texts(), c.box ? std::vector<std::wstring>{c.box} : std::vector<std::wstring>{});
    std::string after;
    testsupport::ReadFileBytes(path, after);
    EXPECT_EQ(before, after);
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW(m_folder.File(L"*").c_str(), &found);
    int files = 0;
    // FindFirstFileW has already delivered an entry, so the body runs before the first
    // FindNextFileW. Folders are skipped, which also leaves out "." and "..".
    do {
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) ++files;
    } while (FindNextFileW(search, &found));
    FindClose(search);
    // The one file is t.ZP itself. A new data file or a leftover journal would make it two.
    EXPECT_EQ(files, 1) << "no other file was made";
}

// "T.zp" clashes with t.ZP because Windows file names ignore case, and "t" clashes once the
// extension is added. Device names such as NUL or COM1 stay reserved with an extension or blanks
// after them, and Windows drops a trailing dot or blank. CONFIG is a table of the data file
// itself, and SQLite compares table names without regard to case.
INSTANTIATE_TEST_SUITE_P(
    Table, InputDialogRefuses,
    ::testing::Values(
        InputRefusal{"emptyVolume", InputDialog::NewVolume, L"", L"请输入要新建的分卷名称。", nullptr},
        InputRefusal{"emptyFile", InputDialog::NewDataFile, L"", L"请输入要新建的数据文件名称。", nullptr},
        InputRefusal{"emptyGeneration", InputDialog::NewGeneration, L"", L"请输入要添加的这个人的世数。", nullptr},
        InputRefusal{"emptyChange", InputDialog::ChangeGeneration, L"", L"请输入修改后的世数。", nullptr},
        InputRefusal{"emptyRename", InputDialog::RenameVolume, L"", L"请输入修改后的分卷名称！", nullptr},
        InputRefusal{"fileExists", InputDialog::NewDataFile, L"T.zp", L"数据文件名称已经被使用，请另用一个名称！",
                     nullptr},
        InputRefusal{"fileExistsWithoutExtension", InputDialog::NewDataFile, L"t",
                     L"数据文件名称已经被使用，请另用一个名称！", nullptr},
        InputRefusal{"folderUp", InputDialog::NewDataFile, L"..\\x", kBadName, nullptr},
        InputRefusal{"subfolder", InputDialog::NewDataFile, L"a/b", kBadName, nullptr},
        InputRefusal{"drive", InputDialog::NewDataFile, L"C:x", kBadName, nullptr},
        InputRefusal{"absolute", InputDialog::NewDataFile, L"\\\\server\\x", kBadName, nullptr},
        InputRefusal{"device", InputDialog::NewDataFile, L"NUL", kBadName, nullptr},
        InputRefusal{"deviceWithExtension", InputDialog::NewDataFile, L"con.zp", kBadName, nullptr},
        InputRefusal{"port", InputDialog::NewDataFile, L"COM1", kBadName, nullptr},
        InputRefusal{"printerPortWithExtension", InputDialog::NewDataFile, L"lpt9.txt", kBadName, nullptr},
        InputRefusal{"deviceBeforeBlanks", InputDialog::NewDataFile, L"Aux .ZP", kBadName, nullptr},
        InputRefusal{"trailingDot", InputDialog::NewDataFile, L"家谱.", kBadName, nullptr},
        InputRefusal{"trailingBlank", InputDialog::NewDataFile, L"家谱 ", kBadName, nullptr},
        InputRefusal{"volumeNamedConfig", InputDialog::NewVolume, L"CONFIG", nullptr, L"分卷已经存在！"},
        InputRefusal{"volumeNamedConfigInLowerCase", InputDialog::NewVolume, L"config", nullptr, L"分卷已经存在！"},
        InputRefusal{"volumeNamedBookTableInMixedCase", InputDialog::NewVolume, L"ZpBook", nullptr, L"分卷已经存在！"},
        InputRefusal{"renameToConfigInLowerCase", InputDialog::RenameVolume, L"config", nullptr, L"分卷已经存在！"},
        InputRefusal{"volumeExists", InputDialog::NewVolume, L"卷二", nullptr, L"分卷已经存在！"},
        InputRefusal{"renameToExisting", InputDialog::RenameVolume, L"ZPBOOK", nullptr, L"分卷已经存在！"},
        InputRefusal{"generationZero", InputDialog::NewGeneration, L"0", L"请输入有效的世数！", nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

// The script presses OK only, yet Run returns IDCANCEL: an unchanged name ends the dialog as if
// cancelled, so the caller has nothing to update. The name is also not reported as already in use.
TEST_F(StartDialogTest, RenamingToTheSameNameChangesNothing) {
    const std::wstring path = MakeDataFile(L"t.ZP");
    MessageBoxAnswers boxes;
    DialogScript script({Answer(L"修改分卷名称", L"卷一")});
    InputDialog input(path.c_str());
    input.bookid = 1;
    input.result = L"卷一";
    EXPECT_EQ(input.Run(InputDialog::RenameVolume), IDCANCEL);
    EXPECT_TRUE(boxes.asked.empty());
}

TEST_F(StartDialogTest, AGenerationIsTypedInDigitsOnly) {
    DialogScript script({{L"修改世数", [&](HWND d) {
                              EXPECT_EQ(Text(d, IDC_INPUT_TEXT), L"7");
                              // ES_NUMBER restrains only what is typed at the keyboard; the
                              // SetDlgItemTextW below goes past it.
                              EXPECT_TRUE(GetWindowLongPtrW(GetDlgItem(d, IDC_INPUT_TEXT), GWL_STYLE) & ES_NUMBER);
                              SetDlgItemTextW(d, IDC_INPUT_TEXT, L"12");
                              DialogScript::Press(d, IDOK);
                          }}});
    InputDialog input;
    input.generation = 7;
    ASSERT_EQ(input.Run(InputDialog::ChangeGeneration), IDOK);
    EXPECT_EQ(input.generation, 12);
}

// The extension is recognised in lower case too. "t" becomes t.ZP, but "家谱.zp" stays as typed and
// does not become 家谱.zp.ZP.
TEST_F(StartDialogTest, ANameEndingInTheExtensionKeepsItsSpelling) {
    DialogScript script({Answer(L"新建数据文件", L"家谱.zp")});
    InputDialog input;
    ASSERT_EQ(input.Run(InputDialog::NewDataFile), IDOK);
    EXPECT_TRUE(input.result == L"家谱.zp");
    // Asks the file on disk for the project's key, so a mere empty file of that name would not do.
    EXPECT_TRUE(ZpDocument::BelongsToProject(m_folder.File(L"家谱.zp").c_str(), Key().c_str()));
}
