/*
 * Runs the two password dialogs modally against a scratch database whose config table holds one
 * record made from 正确, then checks their results, balloons, messages and the stored value. A
 * thread timer fires inside the dialog's own message loop; each tick that finds the dialog by its
 * caption runs one script step, which types and presses through window messages. The timer
 * callback reaches its script through a static pointer, set before the dialog runs and cleared
 * after the timer is killed. A script has to end with a step that closes the dialog, since later
 * ticks do nothing and Run would keep waiting.
 */
#include "shell/GenealogyPasswordDialogs.h"

#include "framework/KBalloonTip.h"
#include "framework/KDatabase.h"
#include "framework/KMessageSeam.h"
#include "shell/ShellResources.h"
#include "shell/data/GenealogyPassword.h"
#include "testsupport/Screenshot.h"
#include "testsupport/TestFiles.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// Drives a modal dialog from a thread timer: each tick runs the next step
// against the dialog window until the script is done.
struct DialogScript {
    std::vector<std::function<void(HWND)>> steps;
    size_t next = 0;
    // A timer callback gets no user pointer, so the running script is found here; null between
    // runs.
    static DialogScript* current;
    static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
        // Until the window exists the tick returns without using up a step, so the script waits
        // for the dialog.
        HWND dialog = FindWindowW(nullptr, L"输入宗谱口令");
        if (!dialog || !current || current->next >= current->steps.size()) return;
        // The index moves on before the step runs: a tick arriving in a nested message loop takes
        // the next step instead of repeating this one.
        current->steps[current->next++](dialog);
    }
};
DialogScript* DialogScript::current = nullptr;

// SendMessage returns after the dialog has handled the press, so a caller can read the outcome on
// its next line.
void Press(HWND dialog, int id) {
    SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

class PasswordDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_db.Create(m_folder.File(L"pw.ZPD").c_str(), nullptr, 0));
        ASSERT_TRUE(m_db.Exec(L"CREATE TABLE [config](口令 VARCHAR(20))"));
        std::wstring record;
        ASSERT_TRUE(GenealogyPassword::MakeRecord(L"正确", record));
        ASSERT_TRUE(m_db.Exec((L"INSERT INTO [config] VALUES('" + record + L"')").c_str()));
    }
    void TearDown() override {
        KBalloonTip::Close();
        m_db.Close();
    }
    // Ticks arrive while dialog.Run() is pumping messages, so the steps may capture the test's
    // locals by reference: those outlive this call.
    int Run(DialogScript& script) {
        DialogScript::current = &script;
        // With no window the id passed in is ignored; the returned one is what KillTimer needs.
        UINT_PTR timer = SetTimer(nullptr, 0, 60, DialogScript::Tick);
        GenealogyPasswordDialog dialog(m_db);
        int result = dialog.Run();
        KillTimer(nullptr, timer);
        DialogScript::current = nullptr;
        m_misses = dialog.Misses();
        return result;
    }

    // Declared before m_db, so the folder is destroyed after the database that has its file there.
    testsupport::ScratchFolder m_folder;
    KDatabase m_db;
    int m_misses = 0;
};

}  // namespace

// One empty press and four wrong ones give four misses. The list holds four balloons, one for the
// empty press and three for the misses; the fourth miss ends the dialog and its balloon is not
// read.
TEST_F(PasswordDialogTest, EmptyAndWrongAnswersShowTheirBalloonAndTheFourthMissEnds) {
    // The balloon is read as soon as the refusing press returns: a later tick
    // could see it already closed by a stray activation message of a loaded
    // machine, which says nothing about the dialog.
    std::vector<std::wstring> balloons;
    // A missing balloon, or one pointing at another control, becomes "(none)", so it shows up as a
    // mismatch in the compared list.
    auto balloonAt = [](HWND d) {
        return KBalloonTip::Window() != nullptr && KBalloonTip::Target() == GetDlgItem(d, IDC_PASSWORD)
                   ? std::wstring(KBalloonTip::Text())
                   : std::wstring(L"(none)");
    };
    DialogScript script;
    script.steps.push_back([](HWND) {});  // the dialog's own activation first, which would raise it over a balloon
    script.steps.push_back([&](HWND d) {  // empty: refused, not counted
        Press(d, IDOK);
        balloons.push_back(balloonAt(d));
    });
    script.steps.push_back([](HWND) {});  // two ticks later, so that the balloon is on the screen
    script.steps.push_back([&](HWND) {
        testsupport::SaveScreenScreenshot(L"password-dialog-empty");
        KBalloonTip::Close();
    });
    for (int i = 0; i < 3; ++i) {
        script.steps.push_back([&](HWND d) {
            SetDlgItemTextW(d, IDC_PASSWORD, L"错误");
            Press(d, IDOK);
            balloons.push_back(balloonAt(d));
            // Closed after reading, so that the next miss cannot be credited with this balloon.
            KBalloonTip::Close();
        });
    }
    script.steps.push_back([&](HWND d) {
        // The field still holds the previous step's entry: 错误 has two characters and reads back as
        // two asterisks.
        wchar_t shown[16] = {};
        GetDlgItemTextW(d, IDC_PASSWORD, shown, 16);
        EXPECT_STREQ(shown, L"**") << "the window never holds the typed text";
        SetDlgItemTextW(d, IDC_PASSWORD, L"错误");
        Press(d, IDOK);
    });
    EXPECT_EQ(Run(script), GenealogyPasswordDialog::kRefused);
    EXPECT_EQ(m_misses, 4);
    EXPECT_EQ(balloons, std::vector<std::wstring>({L"请输入宗谱口令！", L"您输入的宗谱口令不正确！",
                                                   L"您输入的宗谱口令不正确！", L"您输入的宗谱口令不正确！"}));
}

TEST_F(PasswordDialogTest, TheRightPasswordOpens) {
    DialogScript script;
    script.steps.push_back([&](HWND d) {
        SetDlgItemTextW(d, IDC_PASSWORD, L"正确");
        Press(d, IDOK);
    });
    EXPECT_EQ(Run(script), IDOK);
    EXPECT_EQ(m_misses, 0);
}

TEST_F(PasswordDialogTest, CancelEndsWithCancel) {
    DialogScript script;
    script.steps.push_back([&](HWND d) { Press(d, IDCANCEL); });
    EXPECT_EQ(Run(script), IDCANCEL);
}

// ---- dialog 184 ------------------------------------------------------------------

namespace {

// The same stepping as DialogScript for the dialog with the other caption, with its own static
// pointer.
struct SetScript {
    std::vector<std::function<void(HWND)>> steps;
    size_t next = 0;
    static SetScript* current;
    static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
        HWND dialog = FindWindowW(nullptr, L"设置/修改宗谱口令");
        if (!dialog || !current || current->next >= current->steps.size()) return;
        current->steps[current->next++](dialog);
    }
};
SetScript* SetScript::current = nullptr;

// Writes all three fields before pressing OK, so a try does not depend on what a refused one left
// behind.
void Fill(HWND d, const wchar_t* current, const wchar_t* fresh, const wchar_t* repeat) {
    SetDlgItemTextW(d, IDC_PASSWORD, current);
    SetDlgItemTextW(d, IDC_NEW_PASSWORD, fresh);
    SetDlgItemTextW(d, IDC_REPEAT_PASSWORD, repeat);
    Press(d, IDOK);
}

}  // namespace

// Each of the first three tries breaks one rule, so its message tells which check refused it: a
// differing repeat, 21 characters, a wrong current password. The fourth, with exactly 20
// characters, is accepted and closes the dialog.
TEST_F(PasswordDialogTest, SettingChecksRepeatLengthAndCurrentThenStoresARecord) {
    std::vector<std::wstring> messages;
    // Answers the message boxes in code, so none waits for a user while the script runs.
    KScopedMessageBoxResponder answer([&](const KMessageBoxRequest& r) {
        messages.push_back(r.text);
        return IDOK;
    });
    SetScript script;
    script.steps.push_back([](HWND d) { Fill(d, L"正确", L"新的", L"新地"); });
    script.steps.push_back([](HWND d) { Fill(d, L"正确", L"123456789012345678901", L"123456789012345678901"); });
    script.steps.push_back([](HWND d) { Fill(d, L"错误", L"新的", L"新的"); });
    script.steps.push_back([](HWND d) { Fill(d, L"正确", L"12345678901234567890", L"12345678901234567890"); });
    SetScript::current = &script;
    UINT_PTR timer = SetTimer(nullptr, 0, 60, SetScript::Tick);
    SetPasswordDialog dialog(m_db);
    const int result = dialog.Run();
    KillTimer(nullptr, timer);
    SetScript::current = nullptr;
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(messages, std::vector<std::wstring>({L"输入的新口令与重输的口令不一致！", L"要设置的新口令太长！",
                                                   L"输入的原始口令不正确！", L"口令设置成功，请记住新口令！"}));
    // Read from the table rather than the dialog: the value must be a record, and all 20
    // characters must verify against it.
    KString stored;
    m_db.QueryString(stored, L"SELECT 口令 FROM [config]");
    EXPECT_EQ(GenealogyPassword::Classify(stored.GetString()), GenealogyPassword::StoredKind::Record);
    EXPECT_TRUE(GenealogyPassword::Verify(L"12345678901234567890", stored.GetString()));
}

// Empty new and repeat fields match each other; with the right current password they clear the
// stored value and bring a message of their own.
TEST_F(PasswordDialogTest, AnEmptyNewPasswordRemovesIt) {
    std::vector<std::wstring> messages;
    KScopedMessageBoxResponder answer([&](const KMessageBoxRequest& r) {
        messages.push_back(r.text);
        return IDOK;
    });
    SetScript script;
    script.steps.push_back([](HWND d) { Fill(d, L"正确", L"", L""); });
    SetScript::current = &script;
    UINT_PTR timer = SetTimer(nullptr, 0, 60, SetScript::Tick);
    SetPasswordDialog dialog(m_db);
    EXPECT_EQ(dialog.Run(), IDOK);
    KillTimer(nullptr, timer);
    SetScript::current = nullptr;
    EXPECT_EQ(messages, std::vector<std::wstring>({L"宗谱口令已去除！"}));
    KString stored;
    m_db.QueryString(stored, L"SELECT 口令 FROM [config]");
    EXPECT_TRUE(stored.IsEmpty());
}
