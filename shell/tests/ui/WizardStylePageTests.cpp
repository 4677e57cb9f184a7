// The style page of the new-genealogy wizard as the user works it: choosing a
// style in the list sets which generation combo can be used, what it offers,
// and whether the old book's lineages can be asked for.
#include "shell/tests/ui/DrivenWizard.h"

#include "framework/KMessageSeam.h"
#include "shell/ShellResources.h"
#include "testsupport/TestFiles.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using W = NewGenealogyWizard;

// The leading space belongs to each label, since the combo texts are compared whole. This list is
// also what the per-chart combo must offer in each row of the table.
const std::vector<std::wstring> kUpToTen = {L" 3 世", L" 4 世", L" 5 世", L" 6 世",
                                            L" 7 世", L" 8 世", L" 9 世", L" 10 世"};
const std::vector<std::wstring> kUnlimitedToo = {L" 3 世", L" 4 世", L" 5 世",  L" 6 世", L" 7 世",
                                                 L" 8 世", L" 9 世", L" 10 世", L" 不限"};

// The first three fields after the name are what the test does; the rest is what the page must
// then show. 2038 is the per-lineage combo, 2058 the per-chart combo and 2037 the old-book check
// box.
struct StyleCase {
    const char* name;
    const wchar_t* style;
    bool familyTree;
    bool chooseUnlimited;                  // then " 不限" is chosen in 2038
    bool perLineageEnabled;                // 2038
    bool perChartEnabled;                  // 2058
    std::vector<std::wstring> perLineage;  // the texts 2038 offers
    const wchar_t* perLineageShown;
    bool oldBookShown;  // 2037
    // Compared even when the box is hidden: the family-tree rows expect it ticked but not shown.
    bool oldBookChecked;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the row's name in place
// of its raw bytes.
void PrintTo(const StyleCase& c, std::ostream* os) { *os << c.name; }

// 苏式 swaps which combo can be used. 书籍式 offers " 不限" but keeps 2058 disabled while 2038 shows " 5
// 世"; once " 不限" is chosen, both are enabled, as "Book" and "BookUnlimited" show side by side.
const StyleCase kCases[] = {
    {"European", L"欧式", false, false, true, false, kUpToTen, L" 5 世", true, true},
    {"HangingLineTurned", L"吊线后转式", false, false, true, false, kUpToTen, L" 5 世", true, true},
    {"ModernEuropean", L"现代欧式", false, false, true, false, kUpToTen, L" 5 世", true, true},
    {"Su", L"苏式", false, false, false, true, kUpToTen, L" 5 世", false, false},
    {"Book", L"书籍式", false, false, true, false, kUnlimitedToo, L" 5 世", false, false},
    {"BookUnlimited", L"书籍式", false, true, true, true, kUnlimitedToo, L" 不限", false, false},
    {"BookInColumnsUnlimited", L"书籍分栏式", false, true, true, true, kUnlimitedToo, L" 不限", false, false},
    {"FamilyTreeEuropean", L"欧式", true, false, true, false, kUpToTen, L" 5 世", false, true},
    {"FamilyTreeBook", L"书籍式", true, false, true, false, kUnlimitedToo, L" 5 世", false, true},
};

std::vector<std::wstring> ComboTexts(HWND combo) {
    std::vector<std::wstring> texts;
    for (int i = 0, n = int(::SendMessageW(combo, CB_GETCOUNT, 0, 0)); i < n; ++i) {
        // CB_GETLBTEXT is given no buffer size, so a label must fit in 63 characters and the
        // terminator.
        wchar_t text[64] = {};
        ::SendMessageW(combo, CB_GETLBTEXT, WPARAM(i), reinterpret_cast<LPARAM>(text));
        texts.push_back(text);
    }
    return texts;
}

std::wstring ComboShown(HWND combo) {
    LRESULT at = ::SendMessageW(combo, CB_GETCURSEL, 0, 0);
    // No expected label reads "(none)", so a combo without a selection fails the comparison with a
    // readable text.
    if (at == CB_ERR) return L"(none)";
    wchar_t text[64] = {};
    ::SendMessageW(combo, CB_GETLBTEXT, WPARAM(at), reinterpret_cast<LPARAM>(text));
    return text;
}

class WizardStylePage : public ::testing::TestWithParam<StyleCase> {
protected:
    void SetUp() override {
        // Loading the library registers the rich edit window class. The static makes it load once
        // for the whole run, and it is not freed between tests.
        static HMODULE richEdit = ::LoadLibraryW(L"Msftedit.dll");
        ASSERT_NE(richEdit, nullptr);
    }
    testsupport::ScratchFolder folder{L"wizard-style"};
};

// Filled inside the script while the page's windows exist, and compared after Run has returned.
struct Seen {
    bool reached = false;
    bool perLineageEnabled = false, perChartEnabled = false, oldBookShown = false, oldBookChecked = false;
    std::vector<std::wstring> perLineage, perChart;
    std::wstring perLineageShown, perChartShown;
};

TEST_P(WizardStylePage, TheChosenStyleSetsTheCombosAndTheOldBookBox) {
    const StyleCase& c = GetParam();
    KScopedMessageBoxResponder answer([](const KMessageBoxRequest&) { return IDOK; });
    Seen seen;
    DrivenWizard wizard;
    wizard.SetProgramFolder(folder.Path());
    wizard.script = [&](DrivenWizard& w) {
        w.Click(KWizard::kNextId);
        w.SetField(IDC_WIZARD_FIELD0, L"陈氏宗谱");
        w.SetField(IDC_WIZARD_FIELD1, L"陈");
        w.Click(KWizard::kNextId);
        // The page between the name page and the work mode is passed with nothing typed into it.
        w.Click(KWizard::kNextId);
        ASSERT_EQ(w.CurrentPage(), W::kWorkMode);
        // BM_CLICK acts as a user's click and notifies the page, which setting the check state
        // alone would not do.
        if (c.familyTree) ::SendMessageW(w.Field(IDC_WIZARD_FAMILY_TREE), BM_CLICK, 0, 0);
        w.Click(KWizard::kNextId);
        ASSERT_EQ(w.CurrentPage(), W::kStyle);
        HWND page = w.PageWindow(W::kStyle);
        HWND list = ::GetDlgItem(page, IDC_WIZARD_STYLE_LIST);
        // Another style first, so that what is seen follows the last choice.
        const wchar_t* other = std::wstring(c.style) == L"苏式" ? L"书籍式" : L"苏式";
        // LB_SETCURSEL sends no notification to the parent, so LBN_SELCHANGE is sent by hand after
        // it. For the "Su" row the list goes 书籍式, then 苏式; for the others 苏式 comes first.
        for (const wchar_t* style : {other, c.style}) {
            LRESULT at = ::SendMessageW(list, LB_FINDSTRINGEXACT, WPARAM(-1), reinterpret_cast<LPARAM>(style));
            ASSERT_NE(at, LB_ERR);
            ::SendMessageW(list, LB_SETCURSEL, WPARAM(at), 0);
            ::SendMessageW(page, WM_COMMAND, MAKEWPARAM(IDC_WIZARD_STYLE_LIST, LBN_SELCHANGE),
                           reinterpret_cast<LPARAM>(list));
        }
        HWND perLineage = ::GetDlgItem(page, IDC_WIZARD_GENERATIONS);
        HWND perChart = ::GetDlgItem(page, IDC_WIZARD_CHART_GENERATIONS);
        // Done after the style is chosen, because choosing a style sets up the combos.
        // CB_SETCURSEL is silent too, so the page is told with CBN_SELCHANGE.
        if (c.chooseUnlimited) {
            LRESULT at = ::SendMessageW(perLineage, CB_FINDSTRINGEXACT, WPARAM(-1), reinterpret_cast<LPARAM>(L" 不限"));
            ASSERT_NE(at, CB_ERR);
            ::SendMessageW(perLineage, CB_SETCURSEL, WPARAM(at), 0);
            ::SendMessageW(page, WM_COMMAND, MAKEWPARAM(IDC_WIZARD_GENERATIONS, CBN_SELCHANGE),
                           reinterpret_cast<LPARAM>(perLineage));
        }
        HWND oldBook = ::GetDlgItem(page, IDC_WIZARD_OLD_BOOK);
        seen.reached = true;
        seen.perLineageEnabled = ::IsWindowEnabled(perLineage);
        seen.perChartEnabled = ::IsWindowEnabled(perChart);
        seen.perLineage = ComboTexts(perLineage);
        seen.perChart = ComboTexts(perChart);
        seen.perLineageShown = ComboShown(perLineage);
        seen.perChartShown = ComboShown(perChart);
        // IsWindowVisible also needs the parents to be visible, so this has to be read while the
        // wizard still shows the style page.
        seen.oldBookShown = ::IsWindowVisible(oldBook);
        seen.oldBookChecked = ::SendMessageW(oldBook, BM_GETCHECK, 0, 0) == BST_CHECKED;
        w.Shot((L"new-genealogy-style-" + std::wstring(c.name, c.name + strlen(c.name))).c_str());
    };
    // The script stops at the style page and never reaches Finish, so Run reports that no
    // genealogy was made.
    EXPECT_FALSE(wizard.Run());
    // An ASSERT inside the script leaves only the lambda. Without this check the comparisons below
    // would run on the defaults of Seen.
    ASSERT_TRUE(seen.reached);
    EXPECT_EQ(seen.perLineageEnabled, c.perLineageEnabled) << "combo 2038";
    EXPECT_EQ(seen.perChartEnabled, c.perChartEnabled) << "combo 2058";
    EXPECT_EQ(seen.perLineage, c.perLineage);
    EXPECT_EQ(seen.perLineageShown, c.perLineageShown);
    EXPECT_EQ(seen.perChart, kUpToTen) << "a chart never shows unlimited generations";
    EXPECT_EQ(seen.perChartShown, L" 5 世");
    EXPECT_EQ(seen.oldBookShown, c.oldBookShown) << "check box 2037";
    EXPECT_EQ(seen.oldBookChecked, c.oldBookChecked) << "check box 2037";
}

// Back from page 16 shows the style page again: what the user chose there stays
// until Finish; only a change of the work mode sets the page up anew.
TEST_F(WizardStylePage, ChoicesSurviveLeavingAndComingBack) {
    // A TEST_F has no StyleCase, so GetParam must not be called here. No style is picked either:
    // the test works with the one the wizard starts with.
    KScopedMessageBoxResponder answer([](const KMessageBoxRequest&) { return IDOK; });
    struct Shown {
        // Starts as true so that the check for an unticked box cannot pass on a value that was
        // never read.
        bool oldBookChecked = true;
        std::wstring perLineage, perChart;
    };
    Shown afterBack, afterModeChange;
    bool reached = false;
    DrivenWizard wizard;
    wizard.SetProgramFolder(folder.Path());
    wizard.script = [&](DrivenWizard& w) {
        w.Click(KWizard::kNextId);
        w.SetField(IDC_WIZARD_FIELD0, L"陈氏宗谱");
        w.SetField(IDC_WIZARD_FIELD1, L"陈");
        w.Click(KWizard::kNextId);
        w.Click(KWizard::kNextId);
        ASSERT_EQ(w.CurrentPage(), W::kWorkMode);
        w.Click(KWizard::kNextId);
        ASSERT_EQ(w.CurrentPage(), W::kStyle);
        // These handles are used again after each return to the page, so the test relies on the
        // page keeping its window while other pages are shown.
        HWND page = w.PageWindow(W::kStyle);
        HWND oldBook = ::GetDlgItem(page, IDC_WIZARD_OLD_BOOK);
        HWND perLineage = ::GetDlgItem(page, IDC_WIZARD_GENERATIONS);
        ::SendMessageW(oldBook, BM_CLICK, 0, 0);  // the user unticks 按老谱世系进行编排
        // " 7 世" differs from the " 5 世" the page starts with, so a reset can be told from a kept
        // choice.
        LRESULT at = ::SendMessageW(perLineage, CB_FINDSTRINGEXACT, WPARAM(-1), reinterpret_cast<LPARAM>(L" 7 世"));
        ASSERT_NE(at, CB_ERR);
        ::SendMessageW(perLineage, CB_SETCURSEL, WPARAM(at), 0);
        ::SendMessageW(page, WM_COMMAND, MAKEWPARAM(IDC_WIZARD_GENERATIONS, CBN_SELCHANGE),
                       reinterpret_cast<LPARAM>(perLineage));
        // Reads the live controls at each call, once after plain Back and once after the mode
        // change, so the two states can be compared.
        auto read = [&](Shown& s) {
            s.oldBookChecked = ::SendMessageW(oldBook, BM_GETCHECK, 0, 0) == BST_CHECKED;
            s.perLineage = ComboShown(perLineage);
            s.perChart = ComboShown(::GetDlgItem(page, IDC_WIZARD_CHART_GENERATIONS));
        };
        w.Click(KWizard::kNextId);
        ASSERT_EQ(w.CurrentPage(), W::kLineage);
        w.Click(KWizard::kBackId);
        ASSERT_EQ(w.CurrentPage(), W::kStyle);
        read(afterBack);
        // Back to page 18, the family-tree mode, and forward again.
        w.Click(KWizard::kBackId);
        ASSERT_EQ(w.CurrentPage(), W::kWorkMode);
        ::SendMessageW(w.Field(IDC_WIZARD_FAMILY_TREE), BM_CLICK, 0, 0);
        w.Click(KWizard::kNextId);
        ASSERT_EQ(w.CurrentPage(), W::kStyle);
        read(afterModeChange);
        reached = true;
    };
    EXPECT_FALSE(wizard.Run());
    ASSERT_TRUE(reached);
    EXPECT_FALSE(afterBack.oldBookChecked) << "check box 2037 re-ticked by showing the page";
    EXPECT_EQ(afterBack.perLineage, L" 7 世") << "combo 2038 reset by showing the page";
    // Only the per-lineage combo was set to 7; the per-chart combo is expected to have followed
    // it.
    EXPECT_EQ(afterBack.perChart, L" 7 世");
    EXPECT_TRUE(afterModeChange.oldBookChecked) << "the family-tree mode always arranges by the old book";
    // The new work mode discards the 7 and brings back the starting 5, just as it ticks the box
    // the user had cleared.
    EXPECT_EQ(afterModeChange.perLineage, L" 5 世");
}

// The row's name becomes the end of the test's name, so names must be unique and made of
// characters GoogleTest accepts there.
INSTANTIATE_TEST_SUITE_P(Styles, WizardStylePage, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<StyleCase>& info) { return std::string(info.param.name); });

}  // namespace
