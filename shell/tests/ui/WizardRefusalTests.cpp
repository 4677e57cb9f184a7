// Every refusal of the new-genealogy wizard, typed the way a user types it:
// the right words reach the user (a balloon at the field, or a message box),
// the wizard stays on the page that has to change, what was typed is kept,
// and nothing is written into ZPDATA.
#include "shell/tests/ui/DrivenWizard.h"

#include "framework/KBalloonTip.h"
#include "framework/KMessageSeam.h"
#include "framework/DatabaseSettings.h"
#include "framework/KDatabase.h"
#include "shell/ShellResources.h"
#include "shell/data/DatabaseKeyStore.h"
#include "shell/NewGenealogyFile.h"
#include "testsupport/TestFiles.h"
#include "textengine/GenealogyTextEngine.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using W = NewGenealogyWizard;

struct Typed {
    int page;
    int field;
    const wchar_t* text;
};

enum class Shown { Balloon, Box };

struct RefusalCase {
    const char* name;
    std::vector<Typed> typed;  // on top of a genealogy that would be accepted
    int refusedAt;             // the page whose Next (or Finish) is refused
    Shown shown;
    const wchar_t* message;
    int stayPage;      // where the user is left
    int balloonField;  // the field the balloon points at
    // What the folder holds before the wizard runs, and just before Finish.
    std::function<void(testsupport::ScratchFolder&)> before;
    std::function<void(testsupport::ScratchFolder&)> beforeFinish;
};

void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

// What an accepted genealogy types on each page.
const Typed kAccepted[] = {
    {W::kName, IDC_WIZARD_FIELD0, L"陈氏宗谱"},
    {W::kName, IDC_WIZARD_FIELD1, L"陈"},
    {W::kFounder, IDC_WIZARD_FIELD0, L"1"},
    {W::kFounder, IDC_WIZARD_FIELD1, L"陈一公"},
    {W::kFounderText, IDC_WIZARD_FIELD0, L"字子明。"},
};

// Typed as a user types: the field has the focus first.
void TypeInto(DrivenWizard& w, const Typed& t) {
    ::SetFocus(w.Field(t.field));
    w.SetField(t.field, t.text);
}

void PutExisting(testsupport::ScratchFolder& folder) {
    ::CreateDirectoryW(folder.File(L"ZPDATA").c_str(), nullptr);
    ASSERT_TRUE(testsupport::WriteFileBytes(folder.File(L"ZPDATA\\陈氏宗谱.ZPD"), "an earlier genealogy"));
}

const wchar_t* const kExistsAtNamePage = L"在 ZPDATA 目录中存在以该宗谱名称命名的宗谱文件！请另起一个宗谱名称！";

const RefusalCase kCases[] = {
    {"EmptySurname",
     {{W::kName, IDC_WIZARD_FIELD1, L""}},
     W::kName,
     Shown::Balloon,
     L"请输入宗谱对应的姓氏(1 - 2个汉字)！",
     W::kName,
     IDC_WIZARD_FIELD1,
     nullptr,
     nullptr},
    {"ThreeCharacterSurname",
     {{W::kName, IDC_WIZARD_FIELD1, L"欧阳氏"}},
     W::kName,
     Shown::Balloon,
     L"请输入宗谱对应的姓氏(1 - 2个汉字)！",
     W::kName,
     IDC_WIZARD_FIELD1,
     nullptr,
     nullptr},
    {"ShortName",
     {{W::kName, IDC_WIZARD_FIELD0, L"陈"}},
     W::kName,
     Shown::Balloon,
     L"请输入宗谱名称(2 - 10个汉字)！",
     W::kName,
     IDC_WIZARD_FIELD0,
     nullptr,
     nullptr},
    {"NameOfAnExistingGenealogy", {}, W::kName, Shown::Box, kExistsAtNamePage, W::kName, 0, PutExisting, nullptr},
    // Made by someone else between the name page and Finish.
    {"NameTakenBeforeFinish",
     {},
     W::kDone,
     Shown::Box,
     L"在 ZPDATA 目录中存在以该宗谱名称命名的宗谱文件！",
     W::kDone,
     0,
     nullptr,
     PutExisting},
    {"EmptyFounderGeneration",
     {{W::kFounder, IDC_WIZARD_FIELD0, L""}},
     W::kFounder,
     Shown::Balloon,
     L"请输入始祖的世数！",
     W::kFounder,
     IDC_WIZARD_FIELD0,
     nullptr,
     nullptr},
    {"EmptyFounderName",
     {{W::kFounder, IDC_WIZARD_FIELD1, L""}},
     W::kFounder,
     Shown::Balloon,
     L"请输入始祖的谱名！",
     W::kFounder,
     IDC_WIZARD_FIELD1,
     nullptr,
     nullptr},
    // Checked when the whole genealogy is put together: Finish takes the user back.
    {"FounderGenerationZero",
     {{W::kFounder, IDC_WIZARD_FIELD0, L"0"}},
     W::kDone,
     Shown::Box,
     L"输入的始祖世数无效！必须大于或等于 1！",
     W::kFounder,
     0,
     nullptr,
     nullptr},
    {"PoemStartsBeforeTheFounder",
     {{W::kPoem, IDC_WIZARD_FIELD0, L"文章华国"},
      {W::kPoem, IDC_WIZARD_FIELD1, L"1"},
      {W::kFounder, IDC_WIZARD_FIELD0, L"3"}},
     W::kDone,
     Shown::Box,
     L"行辈的起始世数必须大于或等于始祖的世数！",
     W::kDone,
     0,
     nullptr,
     nullptr},
    {"EmptyFounderText",
     {{W::kFounderText, IDC_WIZARD_FIELD0, L""}},
     W::kFounderText,
     Shown::Balloon,
     L"请输入始祖的谱文！",
     W::kFounderText,
     IDC_WIZARD_FIELD0,
     nullptr,
     nullptr},
    // The parser's own message, through the message box.
    {"SonsNotSeparated",
     {{W::kFounderText, IDC_WIZARD_FIELD0, L"生子二/王六/"}},
     W::kFounderText,
     Shown::Box,
     L"输入的生子（女）信息中子女的名字没有用斜线正确隔开！如：生子二/XX/YY/",
     W::kFounderText,
     0,
     nullptr,
     nullptr},
    {"SevenSonClauses",
     {{W::kFounderText, IDC_WIZARD_FIELD0,
       L"生子一/甲/，生子一/乙/，生子一/丙/，生子一/丁/，生子一/戊/，生子一/己/，生子一/庚/。"}},
     W::kFounderText,
     Shown::Box,
     L"输入的生子信息个数超过六个，请合并部分生子信息！",
     W::kFounderText,
     0,
     nullptr,
     nullptr},
    // Finish failures of the file itself.
    {"DataFolderIsAFile",
     {},
     W::kDone,
     Shown::Box,
     L"文件夹读写权限不够或磁盘已经写保护，无法创建宗谱文件！",
     W::kDone,
     0,
     [](testsupport::ScratchFolder& f) { ASSERT_TRUE(testsupport::WriteFileBytes(f.File(L"ZPDATA"), "x")); },
     nullptr},
    // A journal that cannot be written (left as a folder by something else).
    {"JournalCannotBeWritten",
     {},
     W::kDone,
     Shown::Box,
     L"无法创建宗谱文件！请检查 ZPDATA 目录是否存在，以及是否有读写权限！",
     W::kDone,
     0,
     [](testsupport::ScratchFolder& f) {
         ::CreateDirectoryW(f.File(L"ZPDATA").c_str(), nullptr);
         ASSERT_TRUE(::CreateDirectoryW(f.File(L"ZPDATA\\陈氏宗谱.ZPD-journal").c_str(), nullptr));
     },
     nullptr},
    // The founder was written but SQLite refuses the final commit: the creation's
    // own message (the engine has nothing to say), and no file is left.
    {"FounderCannotBeCommitted",
     {},
     W::kDone,
     Shown::Box,
     L"无法创建宗谱文件！请检查 ZPDATA 目录是否存在，以及是否有读写权限！",
     W::kDone,
     0,
     nullptr,
     [](testsupport::ScratchFolder&) { SetNewGenealogyCommitFaultForTesting(true); }},
    // Start-up could not hold a key: nothing may be made without one.
    {"NoInstallationKey",
     {},
     W::kDone,
     Shown::Box,
     L"无法对宗谱数据库进行加密！请确认您是否有足够的文件权限！",
     W::kDone,
     0,
     [](testsupport::ScratchFolder&) { FreeInstallationKey(); },
     nullptr},
};

// The files under ZPDATA with their bytes ("" for a folder); ZPDATA itself
// when it is a file.
std::vector<std::pair<std::wstring, std::string>> DataFiles(testsupport::ScratchFolder& folder) {
    std::vector<std::pair<std::wstring, std::string>> files;
    const std::wstring data = folder.File(L"ZPDATA");
    DWORD attributes = ::GetFileAttributesW(data.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return files;
    std::string bytes;
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        testsupport::ReadFileBytes(data, bytes);
        files.emplace_back(L"ZPDATA", bytes);
        return files;
    }
    WIN32_FIND_DATAW found;
    HANDLE search = ::FindFirstFileW((data + L"\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return files;
    do {
        std::wstring name = found.cFileName;
        if (name == L"." || name == L"..") continue;
        bytes.clear();
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            testsupport::ReadFileBytes(data + L"\\" + name, bytes);
        files.emplace_back(name, bytes);
    } while (::FindNextFileW(search, &found));
    ::FindClose(search);
    return files;
}

std::string Narrow(const std::wstring& text) {
    std::string out(size_t(::WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr)), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, out.data(), int(out.size()), nullptr, nullptr);
    if (!out.empty()) out.pop_back();
    return out;
}

class WizardRefusal : public ::testing::TestWithParam<RefusalCase> {
protected:
    void SetUp() override {
        static HMODULE richEdit = ::LoadLibraryW(L"Msftedit.dll");
        ASSERT_NE(richEdit, nullptr);
        KBalloonTip::Close();
        SetInstallationKey(CreateKeyStore(folder.File(kKeyStoreFileName).c_str()));
        ASSERT_NE(InstallationKey(), nullptr);
    }
    void TearDown() override {
        KBalloonTip::Close();
        SetNewGenealogyCommitFaultForTesting(false);
        FreeInstallationKey();
    }

    testsupport::ScratchFolder folder{L"wizard-refusal"};
};

TEST_P(WizardRefusal, TellsTheUserAndKeepsThemOnThePage) {
    const RefusalCase& c = GetParam();
    if (c.before) c.before(folder);
    ASSERT_FALSE(HasFatalFailure());
    const auto filesBefore = DataFiles(folder);

    std::vector<std::wstring> boxes;
    KScopedMessageBoxResponder answer([&](const KMessageBoxRequest& r) {
        boxes.push_back(r.text ? r.text : L"");
        return IDOK;
    });
    bool reached = false;
    std::wstring balloonText;
    HWND balloonTarget = nullptr;
    std::vector<std::wstring> kept;
    int leftOn = -1;
    HWND expectedTarget = nullptr;
    std::vector<std::pair<std::wstring, std::string>> filesAtRefusal;

    DrivenWizard wizard;
    wizard.SetProgramFolder(folder.Path());
    wizard.script = [&](DrivenWizard& w) {
        w.Click(KWizard::kNextId);
        for (int page = W::kName; page <= W::kDone; ++page) {
            ASSERT_EQ(w.CurrentPage(), page) << "an accepted value was refused";
            for (const Typed& t : kAccepted)
                if (t.page == page) TypeInto(w, t);
            for (const Typed& t : c.typed)
                if (t.page == page) TypeInto(w, t);
            if (page == W::kDone && c.beforeFinish) c.beforeFinish(folder);
            if (page == c.refusedAt) {
                KBalloonTip::Close();
                boxes.clear();
                filesAtRefusal = DataFiles(folder);
                w.Click(KWizard::kNextId);
                reached = true;
                leftOn = w.CurrentPage();
                if (KBalloonTip::Window()) {
                    balloonText = KBalloonTip::Text() ? KBalloonTip::Text() : L"";
                    balloonTarget = KBalloonTip::Target();
                }
                if (c.balloonField) expectedTarget = ::GetDlgItem(w.PageWindow(c.stayPage), c.balloonField);
                for (const Typed& t : c.typed) {
                    wchar_t text[256] = {};
                    ::GetWindowTextW(::GetDlgItem(w.PageWindow(t.page), t.field), text, 256);
                    kept.push_back(text);
                }
                return;
            }
            w.Click(KWizard::kNextId);
        }
    };
    EXPECT_FALSE(wizard.Run()) << "the refused genealogy was made";
    ASSERT_TRUE(reached);
    EXPECT_EQ(leftOn, c.stayPage);
    if (c.shown == Shown::Balloon) {
        EXPECT_EQ(Narrow(balloonText), Narrow(c.message));
        EXPECT_EQ(balloonTarget, expectedTarget);
        EXPECT_TRUE(boxes.empty()) << Narrow(boxes.empty() ? L"" : boxes[0]);
    } else {
        ASSERT_EQ(boxes.size(), 1u) << "one message, and only one";
        EXPECT_EQ(Narrow(boxes[0]), Narrow(c.message));
        EXPECT_TRUE(balloonText.empty()) << Narrow(balloonText);
    }
    ASSERT_EQ(kept.size(), c.typed.size());
    for (size_t i = 0; i < kept.size(); ++i) EXPECT_EQ(Narrow(kept[i]), Narrow(c.typed[i].text)) << "typed text kept";
    if (!c.beforeFinish) {
        EXPECT_TRUE(filesAtRefusal == filesBefore) << "nothing written before the refusal";
    }
    EXPECT_TRUE(DataFiles(folder) == filesAtRefusal) << "nothing written into ZPDATA";
}

INSTANTIATE_TEST_SUITE_P(Pages, WizardRefusal, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<RefusalCase>& info) {
                             return std::string(info.param.name);
                         });

// The key file replaced while the program runs: the new genealogy is still
// made under the key start-up holds, which every later opening of this run
// uses, and the file is neither read nor changed.
TEST_F(WizardRefusal, FinishUsesTheKeyHeldSinceStartUp) {
    const std::wstring keyFile = folder.File(kKeyStoreFileName);
    ASSERT_TRUE(::DeleteFileW(keyFile.c_str()));
    ASSERT_NE(CreateKeyStore(keyFile.c_str()), nullptr);
    std::string fileBefore;
    ASSERT_TRUE(testsupport::ReadFileBytes(keyFile, fileBefore));
    std::vector<std::wstring> boxes;
    KScopedMessageBoxResponder answer([&](const KMessageBoxRequest& r) {
        boxes.push_back(r.text ? r.text : L"");
        return IDOK;
    });
    DrivenWizard wizard;
    wizard.SetProgramFolder(folder.Path());
    wizard.script = [](DrivenWizard& w) {
        w.Click(KWizard::kNextId);
        for (int page = W::kName; page <= W::kDone; ++page) {
            ASSERT_EQ(w.CurrentPage(), page);
            for (const Typed& t : kAccepted)
                if (t.page == page) TypeInto(w, t);
            w.Click(KWizard::kNextId);
        }
    };
    ASSERT_TRUE(wizard.Run());
    EXPECT_TRUE(boxes.empty()) << Narrow(boxes.empty() ? L"" : boxes[0]);
    std::string fileAfter;
    ASSERT_TRUE(testsupport::ReadFileBytes(keyFile, fileAfter));
    EXPECT_TRUE(fileAfter == fileBefore);
    std::unique_ptr<KeyRecord> onDisk = ReadKeyStore(keyFile.c_str());
    ASSERT_NE(onDisk, nullptr);
    ASSERT_FALSE(*onDisk == *InstallationKey()) << "two different keys";
    KDatabase db;
    ASSERT_TRUE(db.Open(wizard.GenealogyPath().c_str(), DatabaseKeyBytes(*InstallationKey()), kDatabaseKeyLength));
    EXPECT_EQ(db.QueryInt(L"SELECT COUNT(*) FROM [tblShiBiao]"), 1);
    db.Close();
    KDatabase other;
    EXPECT_FALSE(other.Open(wizard.GenealogyPath().c_str(), DatabaseKeyBytes(*onDisk), kDatabaseKeyLength) &&
                 other.QueryInt(L"SELECT COUNT(*) FROM [tblShiBiao]") == 1)
        << "the genealogy opened under the replaced key file";
}

}  // namespace

// What the wizard shows as an example is accepted when the user types it: the
// founder's text example of page 14 (two lines, one text) parses, and the
// wizard goes on to its last page without a word.
TEST_F(WizardRefusal, TheFounderTextExampleIsAccepted) {
    std::vector<std::wstring> boxes;
    KScopedMessageBoxResponder answer([&](const KMessageBoxRequest& r) {
        boxes.push_back(r.text ? r.text : L"");
        return IDOK;
    });
    std::wstring example;
    int reachedPage = -1;
    DrivenWizard wizard;
    wizard.SetProgramFolder(folder.Path());
    wizard.script = [&](DrivenWizard& w) {
        w.Click(KWizard::kNextId);
        for (int page = W::kName; page < W::kFounderText; ++page) {
            ASSERT_EQ(w.CurrentPage(), page);
            for (const Typed& t : kAccepted)
                if (t.page == page) TypeInto(w, t);
            w.Click(KWizard::kNextId);
        }
        ASSERT_EQ(w.CurrentPage(), W::kFounderText);
        for (int id : {IDC_WIZARD_EXAMPLE2, IDC_WIZARD_EXAMPLE3}) {
            wchar_t text[256] = {};
            ::GetWindowTextW(w.Field(id), text, 256);
            example += text;
        }
        TypeInto(w, {W::kFounderText, IDC_WIZARD_FIELD0, example.c_str()});
        w.Click(KWizard::kNextId);
        reachedPage = w.CurrentPage();
    };
    EXPECT_FALSE(wizard.Run());
    EXPECT_NE(example.find(L"生子二"), std::wstring::npos) << Narrow(example);
    EXPECT_EQ(reachedPage, W::kDone) << Narrow(example);
    EXPECT_TRUE(boxes.empty()) << Narrow(boxes.empty() ? L"" : boxes[0]);
    // The engine reads it the way the page does: the founder's name, "，", the text.
    GenealogyTextEngine engine;
    PersonRecord founder;
    KString entry = (L"陈一公，" + example).c_str();
    EXPECT_TRUE(engine.ParseEntry(entry, &founder, true)) << "parse error " << engine.GetErrorCode();
}
