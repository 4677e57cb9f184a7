// Dialog 179 for a partial text whose link is only collected (the entry
// program and the old-text editor): its prefill, the OK button that waits for
// all three edits, the checks of OK and the values it answers.
#include "entry/JoinPointDialog.h"

#include "entry/EntryResources.h"
#include "framework/KMessageSeam.h"
#include "testsupport/DialogScript.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using testsupport::DialogScript;

namespace {

constexpr wchar_t kCaption[] = L"定位断代谱文衔接点";
// The order matters: the preset test compares shown[0] to shown[2] with the elder's generation,
// the name and the person's generation.
constexpr int kEdits[] = {IDC_JOIN_ELDER_GENERATION, IDC_JOIN_ELDER_NAME, IDC_JOIN_PERSON_GENERATION};

std::wstring Text(HWND dialog, int id) {
    wchar_t text[200] = {};
    GetDlgItemTextW(dialog, id, text, 200);
    return text;
}

// Clears the edit directly, then sends single characters so that the control's own handling of
// typed input applies, which setting the text would bypass.
void Type(HWND dialog, int id, const std::wstring& text) {
    HWND edit = GetDlgItem(dialog, id);
    SetWindowTextW(edit, L"");
    for (wchar_t c : text) SendMessageW(edit, WM_CHAR, c, 1);
}

// One attempt at the dialog. Generations are kept as text and compared with std::to_wstring of the
// answer, so accepted rows must not have leading zeros: 05 would come back as 5 and fail.
struct TypedLink {
    const wchar_t* elder;
    const wchar_t* name;
    const wchar_t* person;
    const wchar_t* message;  // nullptr: accepted
};

class OldTextJoinPoint : public ::testing::TestWithParam<TypedLink> {};

TEST_P(OldTextJoinPoint, OkChecksTheTypedLink) {
    const TypedLink& c = GetParam();
    std::vector<std::wstring> messages;
    // Records each message and answers it with OK. It must stay in scope while the dialog runs.
    KScopedMessageBoxResponder answer([&](const KMessageBoxRequest& r) {
        messages.push_back(r.text);
        return IDOK;
    });
    bool stillOpen = false;
    // The script has to exist before Run, which returns only after the dialog has closed; Done is
    // checked afterwards so that a step that never ran cannot pass unnoticed.
    DialogScript script({{kCaption, [&](HWND d) {
                              Type(d, IDC_JOIN_ELDER_GENERATION, c.elder);
                              Type(d, IDC_JOIN_ELDER_NAME, c.name);
                              Type(d, IDC_JOIN_PERSON_GENERATION, c.person);
                              SendMessageW(GetDlgItem(d, IDOK), BM_CLICK, 0, 0);
                              // BM_CLICK is sent, so OK has been handled by now. An ended modal
                              // dialog can still exist, hidden, until its loop exits, so IsWindow
                              // alone would not tell acceptance from refusal.
                              stillOpen = IsWindow(d) && IsWindowVisible(d);
                              // A refused link leaves the dialog up, and Run would not return
                              // without this.
                              if (stillOpen) DialogScript::Press(d, IDCANCEL);
                          }}});
    OldTextJoinPointDialog dialog;
    const int result = dialog.Run();
    ASSERT_TRUE(script.Done());
    if (c.message) {
        EXPECT_EQ(result, IDCANCEL);
        EXPECT_TRUE(stillOpen);
        EXPECT_EQ(messages, std::vector<std::wstring>{c.message});
        EXPECT_EQ(dialog.ancestorGeneration, 0) << "a refused link is not answered";
        EXPECT_TRUE(dialog.ancestorName.IsEmpty());
        EXPECT_EQ(dialog.personGeneration, 0);
    } else {
        EXPECT_EQ(result, IDOK);
        EXPECT_TRUE(messages.empty());
        EXPECT_EQ(std::to_wstring(dialog.ancestorGeneration), c.elder);
        EXPECT_EQ(std::wstring(dialog.ancestorName.GetString()), c.name);
        EXPECT_EQ(std::to_wstring(dialog.personGeneration), c.person);
    }
}

// With elder 5 and person 0 both rules are broken, yet only the zero message is expected, so zero
// is checked first. The 5 and 5 row shows that equal generations are refused too. The last rows
// show that letters, brackets and an asterisk in a name come back unchanged.
INSTANTIATE_TEST_SUITE_P(Table, OldTextJoinPoint,
                         ::testing::Values(TypedLink{L"0", L"王大", L"9", L"世数不能为0！"},
                                           TypedLink{L"5", L"王大", L"0", L"世数不能为0！"},
                                           TypedLink{L"9", L"王大", L"5", L"当前谱文所对应的世数应大于其前辈的世数！"},
                                           TypedLink{L"5", L"王大", L"5", L"当前谱文所对应的世数应大于其前辈的世数！"},
                                           TypedLink{L"5", L"王大G", L"9", nullptr},
                                           TypedLink{L"12", L"王(大)*[二]", L"120", nullptr}));

TEST(OldTextJoinPointDialogTest, ShowsThePresetLinkAndOkWaitsForEveryEdit) {
    std::wstring shown[3];
    // The starting values are the opposite of what is expected, so a step that is skipped fails
    // the checks.
    bool okAtStart = false, okWithAnEmptyEdit[3] = {true, true, true};
    std::wstring lettersTyped;
    DialogScript script({{kCaption, [&](HWND d) {
                              for (int i = 0; i < 3; ++i) shown[i] = Text(d, kEdits[i]);
                              okAtStart = IsWindowEnabled(GetDlgItem(d, IDOK)) != FALSE;
                              // Empties one edit at a time and restores it before the next, so
                              // each edit is shown to disable OK by itself. The button is read
                              // straight after the change and must already be up to date.
                              for (int i = 0; i < 3; ++i) {
                                  SetDlgItemTextW(d, kEdits[i], L"");
                                  okWithAnEmptyEdit[i] = IsWindowEnabled(GetDlgItem(d, IDOK)) != FALSE;
                                  SetDlgItemTextW(d, kEdits[i], shown[i].c_str());
                              }
                              // The letters are dropped, 1, 2 and 3 are kept, and 4 is refused as
                              // a fourth digit.
                              Type(d, IDC_JOIN_PERSON_GENERATION, L"1a2b34");
                              lettersTyped = Text(d, IDC_JOIN_PERSON_GENERATION);
                              DialogScript::Press(d, IDCANCEL);
                          }}});
    OldTextJoinPointDialog dialog;
    dialog.ancestorGeneration = 5;
    dialog.ancestorName = L"王大";
    dialog.personGeneration = 9;
    EXPECT_EQ(dialog.Run(), IDCANCEL);
    ASSERT_TRUE(script.Done());
    EXPECT_EQ(shown[0], L"5");
    EXPECT_EQ(shown[1], L"王大");
    EXPECT_EQ(shown[2], L"9");
    EXPECT_TRUE(okAtStart);
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(okWithAnEmptyEdit[i]) << "edit " << kEdits[i] << " empty";
    EXPECT_EQ(lettersTyped, L"123") << "generations take at most three digits";
    EXPECT_EQ(dialog.ancestorGeneration, 5) << "cancel keeps the preset link";
    // The edit held 123 when the dialog was cancelled, so 9 proves that typed text is not written
    // back.
    EXPECT_EQ(dialog.personGeneration, 9);
}

TEST(OldTextJoinPointDialogTest, AnEmptyDialogStartsWithOkDisabled) {
    bool okAtStart = true;
    std::wstring shown;
    DialogScript script({{kCaption, [&](HWND d) {
                              okAtStart = IsWindowEnabled(GetDlgItem(d, IDOK)) != FALSE;
                              // Joins all three texts, so one comparison covers them; a generation
                              // of 0 must show as an empty edit, not as the digit 0.
                              for (int id : kEdits) shown += Text(d, id);
                              DialogScript::Press(d, IDCANCEL);
                          }}});
    OldTextJoinPointDialog dialog;
    EXPECT_EQ(dialog.Run(), IDCANCEL);
    ASSERT_TRUE(script.Done());
    EXPECT_FALSE(okAtStart);
    EXPECT_EQ(shown, L"");
}

}  // namespace
