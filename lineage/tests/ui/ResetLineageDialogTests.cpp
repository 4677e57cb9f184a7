// Dialog 145: the naming rules before a reset, and the reset from the
// lineage manager writing them together with the lineages.
#include "lineage/ResetLineageDialog.h"

#include "lineage/LineageManagerDialog.h"
#include "lineage/LineageResources.h"
#include "lineage/tests/ui/OldLineageBook.h"
#include "settings/LayoutFields.h"
#include "testsupport/Screenshot.h"

#include <functional>

using testsupport::DialogScript;

namespace {

class NamingRules : public OldLineageBook {
protected:
    void SetUp() override {
        OldLineageBook::SetUp();
        Open(false);
        m_context.firstGeneration = 1;
        m_context.generationPoem = L"一二三\u3000五";
        // A line of thirteen generations, father to son: four blocks of four.
        for (int id = 1; id <= 13; ++id)
            AddPerson(id, id == 1 ? -1 : id - 1, id, 1, (L"丁" + std::to_wstring(id)).c_str(), id == 1 ? -1 : 1);
        ASSERT_TRUE(m_db.Exec(L"UPDATE [tblShiBiao] SET sb_prnord=sb_id, sb_shizu=1, sb_children=(sb_id<13)"));
        ASSERT_TRUE(m_db.Exec(L"UPDATE [tblShiXi] SET sx_zhi=1, sx_shi=1, sx_peoples=13 WHERE sx_id=1"));
    }
    void SetDigits(const wchar_t* digits) {
        BoundQuery write(m_db, L"UPDATE [config] SET [世系名设置]=?1, SXN='xx后裔yy支下世系'");
        write.Bind(1, digits);
        ASSERT_TRUE(write.Run());
    }
    std::wstring Digits() {
        KString digits;
        m_db.QueryString(digits, L"SELECT [世系名设置] FROM [config]");
        return digits.GetString();
    }
    // Runs the dialog; act looks at it and ends it.
    int RunDialog(ResetLineageDialog& dialog, const std::function<void(HWND)>& act) {
        DialogScript script({{L"复位世系", act}});
        return dialog.Run();
    }
    static std::wstring Chosen(ResetLineageDialog& dialog, int block) {
        return dialog.BlockEntries(block)[static_cast<size_t>(*dialog.BlockChoice(block))];
    }
};

}  // namespace

// N' = 4 from generation 1: block 1 is 5-8, offers the generations 2 to 5
// (the poem's characters where it has one, not its blank) and digit 1
// chooses generation 4; OK writes nothing.
TEST_F(NamingRules, BlocksAreLabelledAndOfferTheGenerationsAboveThem) {
    SetDigits(L"0121");
    ResetLineageDialog dialog(m_context, 4);
    std::vector<std::wstring> labels, entries;
    std::vector<std::wstring> chosen;
    ASSERT_EQ(RunDialog(dialog,
                        [&](HWND window) {
                            for (int k = 0; k < dialog.BlockCount(); ++k) labels.push_back(dialog.BlockLabel(k));
                            entries = dialog.BlockEntries(1);
                            for (int k = 1; k < dialog.BlockCount(); ++k) chosen.push_back(Chosen(dialog, k));
                            testsupport::SaveWindowScreenshot(window, L"reset-lineage-dialog");
                            DialogScript::Press(window, IDOK);
                        }),
              IDOK);
    EXPECT_EQ(labels, (std::vector<std::wstring>{L"1-4 世", L"5-8 世", L"9-12 世", L"13-16 世"}));
    EXPECT_EQ(entries, (std::vector<std::wstring>{L" 根据“第 2 世(二)”拆分", L" 根据“第 3 世(三)”拆分",
                                                  L" 根据“第 4 世”拆分", L" 根据“第 5 世(五)”拆分"}));
    EXPECT_EQ(chosen,
              (std::vector<std::wstring>{L" 根据“第 4 世”拆分", L" 根据“第 7 世”拆分", L" 根据“第 12 世”拆分"}));
    EXPECT_EQ(dialog.Scope(), -1);
    EXPECT_EQ(dialog.NamingDigits(), L"0121");
    EXPECT_EQ(Digits(), L"0121") << "the dialog itself writes nothing";
}

// Digits missing, not digits, or too large for the block: each such block
// shows digit 1 and OK rebuilds the text, never longer than 127.
TEST_F(NamingRules, ShortOrFaultyDigitsShowDigitOneAndAreWrittenBack) {
    struct Case {
        const wchar_t* stored;
        int blockSize, deepest;
        std::wstring written;
    };
    const Case cases[] = {
        {L"0", 4, 13, L"0111"},
        {L"0x9", 4, 13, L"0111"},
        {L"02", 1, 13, std::wstring(13, L'0')},  // one generation a block: every digit is 0
        {L"0", 2, 1000, L"0" + std::wstring(126, L'1')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(std::wstring(c.stored)));
        SetDigits(c.stored);
        ASSERT_TRUE(m_db.ExecF(L"UPDATE [tblShiBiao] SET sb_shi=%d WHERE sb_id=13", c.deepest));
        ResetLineageDialog dialog(m_context, c.blockSize);
        ASSERT_EQ(RunDialog(dialog, [](HWND window) { DialogScript::Press(window, IDOK); }), IDOK);
        EXPECT_EQ(dialog.NamingDigits(), c.written);
        ASSERT_TRUE(dialog.WriteNamingRules());
        EXPECT_EQ(Digits(), c.written);
    }
}

// A block size of 0 (one generation a lineage in a turn-back style) is
// taken as 1: no division by zero, one block a generation.
TEST_F(NamingRules, ABlockSizeBelowOneIsTakenAsOne) {
    ResetLineageDialog dialog(m_context, 0);
    ASSERT_EQ(RunDialog(dialog, [](HWND window) { DialogScript::Press(window, IDOK); }), IDOK);
    EXPECT_EQ(dialog.BlockCount(), 13);
    EXPECT_EQ(dialog.BlockEntries(1), (std::vector<std::wstring>{L" 根据“第 2 世(二)”拆分"}));
}

// Two volumes in use: the scope offers each; a volume disables the grid and
// its OK writes no rules.
TEST_F(NamingRules, AVolumeScopeDisablesTheGridAndWritesNoRules) {
    SetDigits(L"0222");
    AddLineage(2, 5, 1, 4, L"丁五世系");
    const int second = AddVolume(L"卷二", 2, 2);
    ASSERT_TRUE(m_db.ExecF(L"UPDATE [tblShiXi] SET sx_book=%d WHERE sx_id=2", second));
    ResetLineageDialog dialog(m_context, 4);
    std::vector<std::wstring> scopes;
    bool gridEnabled = true;
    ASSERT_EQ(RunDialog(dialog,
                        [&](HWND window) {
                            HWND scope = GetDlgItem(window, IDC_RESET_SCOPE);
                            for (int i = 0, n = static_cast<int>(SendMessageW(scope, CB_GETCOUNT, 0, 0)); i < n; ++i) {
                                wchar_t text[64] = {};
                                SendMessageW(scope, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text));
                                scopes.push_back(text);
                            }
                            SendMessageW(scope, CB_SETCURSEL, SendMessageW(scope, CB_GETCOUNT, 0, 0) - 1, 0);
                            SendMessageW(window, WM_COMMAND, MAKEWPARAM(IDC_RESET_SCOPE, CBN_SELENDOK),
                                         reinterpret_cast<LPARAM>(scope));
                            gridEnabled = IsWindowEnabled(dialog.PropList().Hwnd()) != FALSE;
                            *dialog.BlockChoice(1) = 0;
                            DialogScript::Press(window, IDOK);
                        }),
              IDOK);
    ASSERT_GE(scopes.size(), 3u);
    EXPECT_EQ(scopes.front(), L" 全部");
    EXPECT_EQ(scopes.back(), L" 仅卷二");
    EXPECT_FALSE(gridEnabled);
    EXPECT_EQ(dialog.Scope(), second);
    ASSERT_TRUE(dialog.WriteNamingRules());
    EXPECT_EQ(Digits(), L"0222");
}

// From the manager: No to the question after OK leaves the rules as they
// were; Yes writes them with the reset.
TEST_F(NamingRules, TheManagerWritesTheRulesOnlyWithTheReset) {
    SetDigits(L"0111");
    m_settings.Set(layout::kGenerationsPerLineage, static_cast<std::uint8_t>(4));
    m_context = LinkingContext::Read(m_db, L"tblShiBiao", m_settings);
    m_context.firstGeneration = 1;
    int answer = IDNO;
    std::vector<std::wstring> questions;
    KScopedMessageBoxResponder responder([&](const KMessageBoxRequest& r) {
        questions.push_back(r.text);
        return answer;
    });
    auto reset = [&] {
        LineageManagerDialog manager(m_context, {});
        DialogScript script({{L"世系管理", [](HWND window) { DialogScript::PressLater(window, IDC_LM_RESET); }},
                             {L"复位世系",
                              [](HWND window) {
                                  auto* rules = static_cast<ResetLineageDialog*>(KWindow::FromHandle(window));
                                  *rules->BlockChoice(1) = 0;  // digit 3
                                  DialogScript::Press(window, IDOK);
                              }},
                             {L"世系管理", [](HWND window) { DialogScript::Press(window, IDCANCEL); }}});
        manager.Run();
    };
    reset();
    EXPECT_EQ(Digits(), L"0111") << "declined: nothing written";
    answer = IDYES;
    ASSERT_TRUE(m_db.Exec(L"CREATE TRIGGER stop BEFORE UPDATE ON [tblShiBiao] BEGIN SELECT RAISE(ABORT, 'x'); END"));
    reset();
    EXPECT_EQ(Digits(), L"0111") << "a failed reset takes its rules with it";
    EXPECT_EQ(questions.back(), L"复位世系没有完成，世系没有改变！");
    ASSERT_TRUE(m_db.Exec(L"DROP TRIGGER stop"));
    questions.clear();
    reset();
    EXPECT_EQ(Digits(), L"0311") << ::testing::PrintToString(questions);
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0], L"复位世系的话将会清除世系的设置，并且需要重新分卷。您确定要继续吗？");
    EXPECT_FALSE(m_db.InTransaction());
}
