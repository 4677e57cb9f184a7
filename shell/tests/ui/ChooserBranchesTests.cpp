// The genealogy chooser's outcomes and the start-up's quiet endings: what the
// chooser does with each answer of the password dialog, which entry it shows
// first, and the starts that end without a word (a password refused four
// times, a genealogy newer than the program).
#include "shell/tests/ui/MainFrameFixture.h"

#include "framework/KMessageSeam.h"
#include "framework/KWin32.h"
#include "shell/ShellResources.h"
#include "shell/GenealogyChooserDialog.h"
#include "shell/GenealogyPasswordDialogs.h"
#include "shell/data/GenealogySchema.h"
#include "shell/Startup.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// What is kept of one message box. The text is copied, so it outlives the request.
struct Box {
    std::wstring text;
    UINT flags;
};

// Records every message box the code under test shows and answers OK.
class BoxRecorder {
public:
    // The responder captures this, so a recorder must stay where it was built. A box without text
    // is recorded with an empty string.
    BoxRecorder()
        : m_scope([this](const KMessageBoxRequest& request) {
              boxes.push_back({request.text ? request.text : L"", request.flags});
              return IDOK;
          }) {}
    std::vector<Box> boxes;

private:
    // Declared after boxes on purpose: the responder is set up once the vector exists and is
    // removed before the vector is destroyed.
    KScopedMessageBoxResponder m_scope;
};

// The password dialog's stand-in: counts its calls and gives one answer.
struct Prompt {
    // The members are static because Ask is installed as a plain function without an object. SetUp
    // resets calls but not answer, so a test that reaches a locked genealogy sets its own answer.
    static inline int answer = IDCANCEL;
    static inline int calls = 0;
    static int Ask(KDatabase&) {
        ++calls;
        return answer;
    }
};

std::wstring ComboText(HWND combo, int item) {
    wchar_t text[200] = {};
    // CB_GETLBTEXT is given no buffer size, so the length is asked first. 199 characters and the
    // terminator just fit, and longer text is refused. A negative item, which is what a combo box
    // without a selection reports, also gives (none).
    if (item < 0 || SendMessageW(combo, CB_GETLBTEXTLEN, item, 0) >= 200) return L"(none)";
    SendMessageW(combo, CB_GETLBTEXT, item, reinterpret_cast<LPARAM>(text));
    return text;
}

// The comparison is exact, including case. CB_SETCURSEL sends no selection notification, so the
// dialog learns of the change only when it reads the list on OK. Without a match the selection
// stays as it was.
bool SelectByText(HWND dialog, const wchar_t* text) {
    HWND combo = GetDlgItem(dialog, IDC_GENEALOGY_LIST);
    for (int i = 0, n = static_cast<int>(SendMessageW(combo, CB_GETCOUNT, 0, 0)); i < n; ++i) {
        if (ComboText(combo, i) == text) {
            SendMessageW(combo, CB_SETCURSEL, i, 0);
            return true;
        }
    }
    return false;
}

// Puts Prompt in place of the password dialog for the length of a test, so that the chooser and
// the start can be run against any answer without showing the real one.
class ChooserTest : public MainFrameTest {
protected:
    void SetUp() override {
        MainFrameTest::SetUp();
        Prompt::calls = 0;
        m_previousPrompt = SetPasswordPrompt(&Prompt::Ask);
        m_session.genealogyCount = 0;
    }
    void TearDown() override {
        SetPasswordPrompt(m_previousPrompt);
        m_session.name = L"";
        MainFrameTest::TearDown();
    }

    // Makes a genealogy through the fixture, then stores a password in it and closes it again. The
    // checks are EXPECT because a function that returns a value cannot use ASSERT.
    std::wstring MakeLocked(const wchar_t* name) {
        std::wstring file = MakeGenealogy(name, 0);
        KDatabase db;
        EXPECT_TRUE(db.Open(file.c_str(), DatabaseKeyBytes(*InstallationKey()), kDatabaseKeyLength));
        EXPECT_TRUE(StoreGenealogyPassword(db, L"secret"));
        db.Close();
        return file;
    }

    PasswordPromptFn m_previousPrompt = nullptr;
};

// One answer of the password dialog and all that must follow from it. The answer 4 is the one for
// a password refused four times.
struct PasswordOutcome {
    const char* name;
    int promptAnswer;
    int chooserResult;
    bool dialogStays;            // still shown after OK on the locked genealogy
    const wchar_t* stopMessage;  // the one box shown, or none
    const wchar_t* openedName;   // m_session.name afterwards
};

class ChooserPassword : public ChooserTest, public ::testing::WithParamInterface<PasswordOutcome> {};

// OK on the locked genealogy; when the dialog is still there, OK on the other one.
TEST_P(ChooserPassword, DecidesWhetherTheChooserStaysOrEnds) {
    const PasswordOutcome& c = GetParam();
    MakeGenealogy(L"李氏宗谱", 0);
    MakeLocked(L"锁谱");
    Prompt::answer = c.promptAnswer;
    BoxRecorder recorder;
    bool stayed = false;
    bool selected = false;
    // If the first OK ends the chooser, the step stops there. If the chooser stays, the step
    // selects the genealogy without a password, so the script can finish and the prompt is still
    // counted once.
    DialogScript script({{L"选择宗谱", [&](HWND dialog) {
                              selected = SelectByText(dialog, L"锁谱");
                              DialogScript::Press(dialog, IDOK);
                              stayed = IsWindowVisible(dialog) != FALSE;
                              if (!stayed) return;
                              SelectByText(dialog, L"李氏宗谱");
                              DialogScript::Press(dialog, IDOK);
                          }}});
    GenealogyChooserDialog chooser(m_session);
    const int result = static_cast<int>(chooser.Run());
    EXPECT_TRUE(script.Done());
    EXPECT_TRUE(selected);
    EXPECT_EQ(result, c.chooserResult);
    EXPECT_EQ(stayed, c.dialogStays);
    EXPECT_EQ(Prompt::calls, 1);
    if (c.stopMessage) {
        ASSERT_EQ(recorder.boxes.size(), 1u);
        EXPECT_EQ(recorder.boxes[0].text, c.stopMessage);
        // The flags also carry the buttons, so only the icon bits are compared.
        EXPECT_EQ(recorder.boxes[0].flags & MB_ICONMASK, static_cast<UINT>(MB_ICONSTOP));
    } else {
        // The streamed text is evaluated only when the expectation fails, so boxes[0] is never
        // read from an empty list.
        EXPECT_TRUE(recorder.boxes.empty()) << testing::PrintToString(recorder.boxes[0].text);
    }
    EXPECT_EQ(std::wstring(m_session.name.GetString()), c.openedName);
}

INSTANTIATE_TEST_SUITE_P(Answers, ChooserPassword,
                         ::testing::Values(PasswordOutcome{"RefusedFourTimesEndsTheChooserWithAStop", 4, IDCANCEL,
                                                           false, L"输入的口令错误，无法打开宗谱！系统自动退出！", L""},
                                           PasswordOutcome{"CancelledKeepsTheChooserForAnotherChoice", IDCANCEL, IDOK,
                                                           true, nullptr, L"李氏宗谱"}),
                         [](const ::testing::TestParamInfo<PasswordOutcome>& info) {
                             // The name becomes part of the test's name, which is why the names in
                             // the table consist of letters only.
                             return std::string(info.param.name);
                         });

// The genealogies to create, the name the session holds when the chooser opens, and the entry that
// must then be shown. Without an expected entry the test checks for index 0 instead of a name.
struct InitialChoice {
    const char* name;
    std::vector<const wchar_t*> genealogies;
    const wchar_t* session;   // m_session.name when the chooser opens
    const wchar_t* selected;  // the entry shown first; null: the first listed
};

class ChooserInitialSelection : public ChooserTest, public ::testing::WithParamInterface<InitialChoice> {};

TEST_P(ChooserInitialSelection, ShowsTheEntryNamedExactlyLikeTheOpenGenealogy) {
    const InitialChoice& c = GetParam();
    for (const wchar_t* name : c.genealogies) MakeGenealogy(name, 0);
    m_session.name = c.session;
    // -2 is neither an index nor the -1 a combo box returns without a selection, so a step that
    // never ran can be told from both.
    int current = -2;
    std::wstring shown;
    DialogScript script({{L"选择宗谱", [&](HWND dialog) {
                              HWND combo = GetDlgItem(dialog, IDC_GENEALOGY_LIST);
                              current = static_cast<int>(SendMessageW(combo, CB_GETCURSEL, 0, 0));
                              shown = ComboText(combo, current);
                              // The chooser is cancelled after the reading, so the session's name
                              // must still be the one set before.
                              DialogScript::Press(dialog, IDCANCEL);
                          }}});
    GenealogyChooserDialog chooser(m_session);
    EXPECT_EQ(static_cast<int>(chooser.Run(1)), IDCANCEL);
    ASSERT_TRUE(script.Done());
    if (c.selected) {
        EXPECT_EQ(shown, c.selected);
    } else {
        EXPECT_EQ(current, 0);
    }
    EXPECT_EQ(std::wstring(m_session.name.GetString()), c.session) << "a cancelled chooser changes nothing";
}

// The pairs rule out the looser searches a combo box offers. A search by prefix for 李氏 would stop
// at 李氏宗谱, listed before it, and one that ignores case would take KINLOOM for kinloom. Both orders
// are tried, so always showing the first entry fails too.
INSTANTIATE_TEST_SUITE_P(
    Names, ChooserInitialSelection,
    ::testing::Values(InitialChoice{"FirstOfTwo", {L"李氏宗谱", L"王氏族谱"}, L"李氏宗谱", L"李氏宗谱"},
                      InitialChoice{"SecondOfTwo", {L"李氏宗谱", L"王氏族谱"}, L"王氏族谱", L"王氏族谱"},
                      InitialChoice{"UnknownNameGivesTheFirst", {L"李氏宗谱", L"王氏族谱"}, L"张氏宗谱", nullptr},
                      InitialChoice{"NoOpenGenealogyGivesTheFirst", {L"李氏宗谱", L"王氏族谱"}, L"", nullptr},
                      InitialChoice{"ShorterNameIsNotAPrefixMatch", {L"李氏宗谱", L"李氏"}, L"李氏", L"李氏"},
                      InitialChoice{"LongerNameIsNotAPrefixMatch", {L"李氏", L"李氏宗谱"}, L"李氏宗谱", L"李氏宗谱"},
                      InitialChoice{"CaseCountsLower", {L"KINLOOM", L"kinloom"}, L"kinloom", L"kinloom"},
                      InitialChoice{"CaseCountsUpper", {L"kinloom", L"KINLOOM"}, L"KINLOOM", L"KINLOOM"}),
    [](const ::testing::TestParamInfo<InitialChoice>& info) { return std::string(info.param.name); });

// One genealogy opens directly; a password refused four times ends the start
// there, with no frame and no message.
TEST_F(ChooserTest, ARefusedPasswordEndsTheDirectStartWithoutAMessage) {
    MakeLocked(L"锁谱");
    Prompt::answer = 4;
    BoxRecorder recorder;
    MainFrame frame(m_session);
    EXPECT_FALSE(frame.OpenInitialGenealogy());
    // One call covers all four refusals: the prompt does its own counting and the start does not
    // ask again.
    EXPECT_EQ(Prompt::calls, 1);
    EXPECT_TRUE(recorder.boxes.empty()) << testing::PrintToString(recorder.boxes[0].text);
    EXPECT_EQ(frame.Hwnd(), nullptr);
    EXPECT_FALSE(m_session.database.IsOpen());
}

// A genealogy newer than the program hands the start to the updater: the
// guarded start ends quietly, before any frame, with the updater started
// without its check.
TEST_F(ChooserTest, ANewerGenealogyEndsTheStartWithoutAMessage) {
    const std::wstring file = MakeGenealogy(L"新谱", 0);
    {
        KDatabase db;
        ASSERT_TRUE(db.Open(file.c_str(), DatabaseKeyBytes(*InstallationKey()), kDatabaseKeyLength));
        // A stamp one above the current one is the smallest step that makes the genealogy newer
        // than the program. The block closes this connection before the start opens the file.
        ASSERT_TRUE(db.ExecF(L"UPDATE [config] SET 版本=%u", kCurrentDatabaseStamp + 1));
    }
    BoxRecorder recorder;
    // The start runs inside the guard, which returns 0 here because it had nothing to show.
    const UINT shown = RunGuarded(m_session.database, [this] { RunMainFrame(m_session); });
    EXPECT_EQ(shown, 0u);
    EXPECT_TRUE(recorder.boxes.empty()) << testing::PrintToString(recorder.boxes[0].text);
    // The title is the one a frame for this genealogy would carry, so finding no such window shows
    // that none was left open.
    EXPECT_EQ(FindWindowW(nullptr, L"翎帆宗谱管理 -【新谱】"), nullptr);
    EXPECT_FALSE(m_session.database.IsOpen());
    const std::wstring record = UpdaterRecord();
    EXPECT_NE(record.find(L"-appname:"), std::wstring::npos) << testing::PrintToString(record);
    EXPECT_EQ(record.find(L"-check"), std::wstring::npos) << "no silent check: no frame was made";
}

}  // namespace
