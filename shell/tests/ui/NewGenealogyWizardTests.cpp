/*
 * Runs the new-genealogy wizard from a script instead of a user and checks the pages on the way
 * and the file left behind. The WizardRun fixture gives the wizard a scratch program folder, an
 * installation key written to that folder's key file, and a responder that keeps the text of
 * message boxes. A test first assigns wizard.script, then starts it with Run, directly or through
 * RunAndOpen, which also reopens the new genealogy with the key read back from disk. Scripts
 * finish with the click that creates the file, so the database can be queried only after Run has
 * returned.
 */
#include "shell/tests/ui/DrivenWizard.h"

#include "framework/KBalloonTip.h"
#include "framework/KDatabase.h"
#include "framework/KMessageSeam.h"
#include "shell/ShellResources.h"
#include "settings/LayoutSettings.h"
#include "shell/data/DatabaseKeyStore.h"
#include "shell/NewGenealogyFile.h"
#include "textengine/EraTable.h"
#include "testsupport/Screenshot.h"
#include "testsupport/TestFiles.h"

#include <sqlite3.h>

#include <gtest/gtest.h>

#include <algorithm>

#include <functional>
#include <string>
#include <vector>

namespace {

// Types the founder's text and finishes from its page.
void TypeFounderTextAndFinish(DrivenWizard& w, const wchar_t* text) {
    // The same button id serves as Next and as Finish: the first click leaves the text page for
    // kDone, the second ends the wizard there.
    w.SetField(IDC_WIZARD_FIELD0, text);
    w.Click(KWizard::kNextId);
    // A failed ASSERT returns from this helper alone, so a refused text skips the Finish click
    // while the calling script carries on.
    ASSERT_EQ(w.CurrentPage(), NewGenealogyWizard::kDone);
    w.Click(KWizard::kNextId);
}

// A wizard over a scratch program folder, its message boxes answered and kept.
class WizardRun : public ::testing::Test {
protected:
    WizardRun()
        : m_answer([this](const KMessageBoxRequest& r) {
              // A request may carry no text, and a std::wstring cannot be built from a null
              // pointer, so that case is kept as an empty string. Answering IDOK lets the run go
              // on without a user.
              boxes.push_back(r.text ? r.text : L"");
              return IDOK;
          }) {}
    void SetUp() override {
        // Msftedit.dll registers the rich edit window class, which must exist before a window of
        // that class can be created. The static loads it once for all tests of the process.
        static HMODULE richEdit = ::LoadLibraryW(L"Msftedit.dll");
        ASSERT_NE(richEdit, nullptr);
        wizard.SetProgramFolder(folder.Path());
        // The key start-up holds, kept in the program folder's key file as start-up keeps it.
        SetInstallationKey(CreateKeyStore(KeyStorePath(folder.Path()).c_str()));
        // A fatal failure here makes the test framework skip the test body, but TearDown still
        // runs.
        ASSERT_NE(InstallationKey(), nullptr);
    }
    // The installation key is held outside the fixture, so it has to be released before the next
    // test's SetUp makes another one in its own folder.
    void TearDown() override { FreeInstallationKey(); }

    // Runs the script, which ends with Finish, and opens the genealogy it made.
    void RunAndOpen(KDatabase& db) {
        // The ASSERTs here return from RunAndOpen and not from the test, so a caller must check
        // HasFatalFailure before it uses db.
        ASSERT_TRUE(wizard.Run());
        EXPECT_TRUE(boxes.empty()) << (boxes.empty() ? "" : std::string(boxes[0].begin(), boxes[0].end()));
        // The key comes from the key file and not from InstallationKey(), which shows that the
        // genealogy opens with what is stored on disk.
        std::unique_ptr<KeyRecord> key = ReadKeyStore(KeyStorePath(folder.Path()).c_str());
        ASSERT_NE(key, nullptr);
        ASSERT_TRUE(db.Open(wizard.GenealogyPath().c_str(), DatabaseKeyBytes(*key), kDatabaseKeyLength));
    }

    // Declared first and so destroyed last, after the wizard and the responder are gone.
    testsupport::ScratchFolder folder{L"wizard"};
    std::vector<std::wstring> boxes;
    DrivenWizard wizard;

private:
    // Declared after boxes because its callback writes to them: the vector exists before the
    // responder is installed and outlives it.
    KScopedMessageBoxResponder m_answer;
};

TEST_F(WizardRun, EveryPageCheckedThenFinishCreatesTheGenealogy) {
    // The script is only stored here and runs inside wizard.Run() below. A failed ASSERT in it
    // ends the script, not the test.
    wizard.script = [](DrivenWizard& w) {
        using W = NewGenealogyWizard;
        w.Shot(L"new-genealogy-0-welcome");
        w.Click(KWizard::kNextId);
        ASSERT_EQ(w.CurrentPage(), W::kName);
        // A name that is not one file-name component is refused with a balloon and kept.
        w.SetField(IDC_WIZARD_FIELD0, L"陈氏/宗谱");
        // The surname is valid, so the slash in the name is the one reason left for the refusal,
        // and the balloon must point at the name field.
        w.SetField(IDC_WIZARD_FIELD1, L"陈");
        w.Click(KWizard::kNextId);
        EXPECT_EQ(w.CurrentPage(), W::kName);
        EXPECT_NE(KBalloonTip::Window(), nullptr);
        EXPECT_EQ(KBalloonTip::Target(), w.Field(IDC_WIZARD_FIELD0));
        EXPECT_EQ(w.FieldText(IDC_WIZARD_FIELD0), L"陈氏/宗谱");
        // Closed by hand so that a later check of the balloon's target cannot be met by this one.
        KBalloonTip::Close();
        // The name fills the surname when it loses the focus.
        w.SetField(IDC_WIZARD_FIELD1, L"");
        // The surname was emptied just before, so the 陈 found afterwards must come from the name.
        // EN_KILLFOCUS is sent by hand because setting the text does not move the focus.
        w.SetField(IDC_WIZARD_FIELD0, L"陈氏宗谱");
        ::SendMessageW(w.PageWindow(W::kName), WM_COMMAND, MAKEWPARAM(IDC_WIZARD_FIELD0, EN_KILLFOCUS),
                       reinterpret_cast<LPARAM>(w.Field(IDC_WIZARD_FIELD0)));
        EXPECT_EQ(w.FieldText(IDC_WIZARD_FIELD1), L"陈");
        w.Shot(L"new-genealogy-1-name");
        w.Click(KWizard::kNextId);
        ASSERT_EQ(w.CurrentPage(), W::kPoem);
        w.SetField(IDC_WIZARD_FIELD0, L"文章华国");
        w.SetField(IDC_WIZARD_FIELD1, L"3");
        w.Shot(L"new-genealogy-2-poem");
        w.Click(KWizard::kNextId);
        ASSERT_EQ(w.CurrentPage(), W::kWorkMode);
        // The professional mode is preselected. This script leaves it so, while the family-tree
        // test chooses the other button.
        EXPECT_EQ(::IsDlgButtonChecked(w.PageWindow(W::kWorkMode), IDC_WIZARD_PROFESSIONAL), BST_CHECKED);
        w.Shot(L"new-genealogy-3-work-mode");
        w.Click(KWizard::kNextId);
        ASSERT_EQ(w.CurrentPage(), W::kStyle);
        w.Shot(L"new-genealogy-4-style");
        w.Click(KWizard::kNextId);
        ASSERT_EQ(w.CurrentPage(), W::kLineage);
        // Ideographic spaces surround the name, and the page must still accept it. The escape
        // \x3000 ends before 陈 because that is no hex digit; a digit or a letter from a to f in
        // that place would be read as part of the number.
        w.SetField(IDC_WIZARD_FIELD0, L"\x3000陈氏世系\x3000");
        w.Shot(L"new-genealogy-5-lineage");
        w.Click(KWizard::kNextId);
        ASSERT_EQ(w.CurrentPage(), W::kFounder);
        // Two fields come filled in and the name between them does not, so the first Next is
        // refused with the balloon on the name.
        EXPECT_EQ(w.FieldText(IDC_WIZARD_FIELD0), L"1");
        EXPECT_EQ(w.FieldText(IDC_WIZARD_FIELD2), L"始祖");
        w.Click(KWizard::kNextId);  // no name yet
        EXPECT_EQ(w.CurrentPage(), W::kFounder);
        EXPECT_EQ(KBalloonTip::Target(), w.Field(IDC_WIZARD_FIELD1));
        KBalloonTip::Close();
        w.SetField(IDC_WIZARD_FIELD1, L"陈一公");
        w.Shot(L"new-genealogy-6-founder");
        w.Click(KWizard::kNextId);
        ASSERT_EQ(w.CurrentPage(), W::kFounderText);
        w.Click(KWizard::kNextId);  // no text yet
        EXPECT_EQ(w.CurrentPage(), W::kFounderText);
        KBalloonTip::Close();
        w.SetField(IDC_WIZARD_FIELD0, L"字子明。");
        w.Shot(L"new-genealogy-7-founder-text");
        w.Click(KWizard::kNextId);
        ASSERT_EQ(w.CurrentPage(), W::kDone);
        w.Shot(L"new-genealogy-8-done");
        // Nothing is created before Finish.
        EXPECT_EQ(::GetFileAttributesW(w.PathForName(L"陈氏宗谱").c_str()), INVALID_FILE_ATTRIBUTES);
        w.Click(KWizard::kNextId);
    };
    EXPECT_TRUE(wizard.Run());
    EXPECT_TRUE(boxes.empty()) << (boxes.empty() ? "" : std::string(boxes[0].begin(), boxes[0].end()));
    // The path is built from the program folder, ZPDATA and the typed name: 陈氏宗谱 becomes
    // ZPDATA\陈氏宗谱.ZPD.
    EXPECT_EQ(wizard.GenealogyPath(), folder.Path() + L"\\ZPDATA\\陈氏宗谱.ZPD");
    EXPECT_STREQ(wizard.GenealogyName().GetString(), L"陈氏宗谱");
    EXPECT_NE(::GetFileAttributesW(wizard.GenealogyPath().c_str()), INVALID_FILE_ATTRIBUTES);
}

// The family-tree work mode: the founder's text page drops its examples and
// takes the room, the text is kept as typed, and switching the mode back and
// forth lays the page out again each time.
TEST_F(WizardRun, FamilyTreeModeTakesTheFounderTextAsTyped) {
    // The space in the middle and the missing full stop at the end would show up in the final
    // comparison if the text were tidied or rebuilt from parsed parts.
    const wchar_t* const typed = L"字子明，号松溪 生于光绪庚子年";
    wizard.script = [typed](DrivenWizard& w) {
        using W = NewGenealogyWizard;
        auto textPage = [&w] { return w.PageWindow(W::kFounderText); };
        // Gives the edit's rectangle in the page's client coordinates. GetWindowRect answers in
        // screen coordinates, and MapWindowPoints converts the RECT as two points, hence the 2.
        auto editRect = [&] {
            RECT r{};
            ::GetWindowRect(::GetDlgItem(textPage(), IDC_WIZARD_FIELD0), &r);
            ::MapWindowPoints(nullptr, textPage(), reinterpret_cast<POINT*>(&r), 2);
            return r;
        };
        // Counts seven examples and the picture, so 8 means all and 0 none. IsWindowVisible also
        // needs the parents to be visible, so the count has a meaning only while the text page is
        // showing.
        auto examplesShown = [&] {
            int shown = 0;
            for (int id : {IDC_WIZARD_EXAMPLE1, IDC_WIZARD_EXAMPLE2, IDC_WIZARD_EXAMPLE3, IDC_WIZARD_EXAMPLE4,
                           IDC_WIZARD_EXAMPLE5, IDC_WIZARD_EXAMPLE6, IDC_WIZARD_EXAMPLE7, IDC_WIZARD_PICTURE})
                shown += ::IsWindowVisible(::GetDlgItem(textPage(), id)) ? 1 : 0;
            return shown;
        };
        auto title = [&] {
            wchar_t text[128] = {};
            ::GetWindowTextW(::GetDlgItem(textPage(), IDC_WIZARD_TITLE), text, 128);
            return std::wstring(text);
        };
        auto goTo = [&w](int page) { ASSERT_TRUE(w.GoTo(page)); };
        // BM_CLICK acts like a user's click and notifies the page, which setting the check mark
        // alone would not do.
        auto chooseMode = [&w](int radio) {
            ::SendMessageW(::GetDlgItem(w.PageWindow(W::kWorkMode), radio), BM_CLICK, 0, 0);
        };

        w.Click(KWizard::kNextId);
        w.SetField(IDC_WIZARD_FIELD0, L"陈氏家谱");
        w.SetField(IDC_WIZARD_FIELD1, L"陈");
        goTo(W::kWorkMode);
        chooseMode(IDC_WIZARD_FAMILY_TREE);
        w.Click(KWizard::kNextId);
        ASSERT_EQ(w.CurrentPage(), W::kStyle);
        // The choice is hidden in family-tree mode but must still be checked, since a hidden
        // button keeps its state.
        HWND oldBook = ::GetDlgItem(w.PageWindow(W::kStyle), IDC_WIZARD_OLD_BOOK);
        EXPECT_EQ(::SendMessageW(oldBook, BM_GETCHECK, 0, 0), BST_CHECKED)
            << "family trees keep the old book's lineages";
        EXPECT_FALSE(::IsWindowVisible(oldBook));
        goTo(W::kFounder);
        w.SetField(IDC_WIZARD_FIELD1, L"陈一公");
        goTo(W::kFounderText);

        // Without the examples the edit is 360 high. In professional mode it is 191 at the same
        // width, so hiding them gains 169.
        RECT r = editRect();
        EXPECT_EQ(r.left, 11);
        EXPECT_EQ(r.top, 50);
        EXPECT_EQ(r.right - r.left, 474);
        EXPECT_EQ(r.bottom - r.top, 360);
        EXPECT_EQ(examplesShown(), 0);
        EXPECT_EQ(title(), L" 请对照老谱输入始祖的谱文（世表）");
        w.Shot(L"new-genealogy-family-tree-text");

        // Back to the professional mode: the page is laid out for the entry rules again.
        ASSERT_TRUE(w.ShowPage(W::kWorkMode));
        chooseMode(IDC_WIZARD_PROFESSIONAL);
        EXPECT_EQ(::IsDlgButtonChecked(w.PageWindow(W::kWorkMode), IDC_WIZARD_FAMILY_TREE), BST_UNCHECKED)
            << "one work mode at a time";
        goTo(W::kFounderText);
        r = editRect();
        EXPECT_EQ(r.right - r.left, 474);
        EXPECT_EQ(r.bottom - r.top, 191);
        EXPECT_EQ(examplesShown(), 8);
        EXPECT_EQ(title(), L" 请按照录入规则对照老谱输入始祖的谱文（世表）");

        ASSERT_TRUE(w.ShowPage(W::kWorkMode));
        chooseMode(IDC_WIZARD_FAMILY_TREE);
        goTo(W::kFounderText);
        // The height must come back to exactly 360, which shows that repeated switching does not
        // add up offsets.
        EXPECT_EQ(editRect().bottom - editRect().top, 360);
        // Not parsed: the text is kept exactly as typed.
        TypeFounderTextAndFinish(w, typed);
    };
    KDatabase db;
    RunAndOpen(db);
    if (HasFatalFailure()) return;
    EXPECT_EQ(db.QueryInt(L"SELECT workmode FROM [config]"), 1);
    EXPECT_TRUE(db.TableExists(L"tblYuanXi"));
    KString text;
    db.QueryString(text, L"SELECT sb_text FROM [tblShiBiao] WHERE sb_id=1");
    EXPECT_STREQ(text.GetString(), typed);
    db.QueryString(text, L"SELECT sb_min FROM [tblShiBiao] WHERE sb_id=1");
    EXPECT_STREQ(text.GetString(), L"陈一公");
    LayoutCreationChoices choices;
    choices.genealogyName = L"陈氏家谱";
    choices.oldGenealogyMode = true;
    choices.founderTypedByEntryRules = false;
    // Rebuilds the expected settings from the choices the script made: the typed name, the old
    // book's lineages and a founder text outside the entry rules.
    const LayoutSettings expected = MakeCreationDefaults(choices);
    sqlite3_stmt* stmt = db.Prepare(L"SELECT 设置 FROM [config]");
    ASSERT_EQ(sqlite3_step(stmt), SQLITE_ROW);
    // The length is asserted before the bytes are compared, because the comparison reads 2876
    // bytes from the blob whatever its size.
    ASSERT_EQ(sqlite3_column_bytes(stmt, 0), 2876);
    const auto* blob = static_cast<const std::uint8_t*>(sqlite3_column_blob(stmt, 0));
    EXPECT_TRUE(std::equal(blob, blob + 2876, expected.Data())) << "the family-tree defaults";
    // The blob pointer belongs to the statement, so it is finalized after the comparison, and
    // before Close because SQLite does not fully close a connection that still has statements.
    sqlite3_finalize(stmt);
    db.Close();
}

// A birth typed 于…生 on the founder's text page reaches the founder's row.
TEST_F(WizardRun, FounderBirthTypedBeforeItsVerbIsStored) {
    wizard.script = [](DrivenWizard& w) {
        using W = NewGenealogyWizard;
        w.Click(KWizard::kNextId);
        w.SetField(IDC_WIZARD_FIELD0, L"陈氏宗谱");
        w.SetField(IDC_WIZARD_FIELD1, L"陈");
        ASSERT_TRUE(w.GoTo(W::kFounder));
        w.SetField(IDC_WIZARD_FIELD1, L"陈一公");
        ASSERT_TRUE(w.GoTo(W::kFounderText));
        // Both dates stand before their verbs, so the row shows whether 生 picks up the date in
        // front of it and not the one that belongs to 卒.
        TypeFounderTextAndFinish(w, L"字子明，于道光三年二月十二日生，于咸丰二年卒。");
    };
    KDatabase db;
    RunAndOpen(db);
    if (HasFatalFailure()) return;
    // 道光 counts from 1821, so its third year is 1821 + 3 - 1 = 1823. The expected month argument
    // for 二月 is 3, while the day stays 12.
    EXPECT_EQ(db.QueryInt(L"SELECT sb_shixu FROM [tblShiBiao] WHERE sb_id=1"), PackDate(1823, 3, 12, 0));
    db.Close();
}

}  // namespace
