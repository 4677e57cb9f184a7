// Dialog "打印预览" (288, and 287 in the family-tree work mode): the volume to
// preview and the red names, returned to the caller.
#include "lineage/PrintVolumeDialog.h"

#include "framework/KBusyWnd.h"
#include "framework/KMessageSeam.h"
#include "lineage/LineageResources.h"
#include "lineage/tests/VolumeFixture.h"
#include "settings/LayoutFields.h"
#include "testsupport/ControlTexts.h"
#include "testsupport/DialogScript.h"
#include "testsupport/Screenshot.h"

#include <string>
#include <vector>

using testsupport::ComboTexts;
using testsupport::DialogScript;

namespace {

// Runs the print-preview dialog and checks what its caller gets back: the volume, the red-names
// flag, the count of open references and the request to list unanalysed persons. The fixture fills
// a database with volumes and lineages, Context() points the dialog at it, and a DialogScript,
// installed before the blocking Run(), inspects the controls and presses the buttons. Form 288
// offers a volume list, while form 287 takes the caller's current volume. The parameterised suites
// vary the style code, which bears on both the red names and the page analysis.
bool Enabled(HWND dialog, int id) { return IsWindowEnabled(GetDlgItem(dialog, id)) != FALSE; }
bool Checked(HWND dialog, int id) { return IsDlgButtonChecked(dialog, id) == BST_CHECKED; }

// Volumes whose order differs from the order they were added in; lineages in
// some of them, one volume with only a lineage of no branch (sx_zhi 0).
class PrintVolume : public VolumeTest {
protected:
    // Existing lineages are deleted so that the rows added here alone decide what is printable.
    // The last argument of AddVolume is the order: 卷首 (0) comes before 卷二 (3) although it is added
    // later. 卷三 and 卷四 must stay out of the list, one having only a lineage with sx_zhi 0, the
    // other having none.
    void SetUp() override {
        VolumeTest::SetUp();
        ASSERT_TRUE(m_db.Exec(L"DELETE FROM [tblShiXi]"));
        m_second = AddVolume(L"卷二", 2, 3);
        m_head = AddVolume(L"卷首", 2, 0);
        m_empty = AddVolume(L"卷三", 2, 4);
        m_unused = AddVolume(L"卷四", 2, 2);
        AddLineage(m_second, 1);
        AddLineage(m_head, 2);
        AddLineage(m_head, 3);  // listed once
        AddLineage(2, 4);       // 卷一 of a new genealogy
        AddLineage(m_empty, 0);
        m_settings.Set(layout::kStyleCode, 0);
    }
    // ASSERT_TRUE returns from this helper only: a failed insert marks the test as failed, but
    // SetUp goes on with its next line.
    void AddLineage(int bkid, int zhi) {
        ASSERT_TRUE(m_db.ExecF(L"INSERT INTO [tblShiXi](sx_book, sx_zhi) VALUES(%d, %d)", bkid, zhi));
    }
    // redNames: the choice an earlier preview of the run left.
    PrintVolumeContext Context(bool familyTree, int current = -1, bool redNames = false) {
        // The context holds pointers to the fixture's database and settings, so it must not
        // outlive the fixture. personTable and analyseVolume are left unset here; PageAnalysis
        // fills them in.
        PrintVolumeContext c;
        c.db = &m_db;
        c.layout = &m_settings;
        c.redNames = redNames;
        c.familyTreeMode = familyTree;
        c.currentVolumeId = current;
        c.lineageTable = L"tblShiXi";
        return c;
    }

    int m_second = 0, m_head = 0, m_empty = 0, m_unused = 0;
};

}  // namespace

// Five volumes can be told apart, three are listed. VolumeIds() runs parallel to the combo, so
// choosing entry 2 must return the id of 卷二. With no current volume (-1) the first entry is
// preselected.
TEST_F(PrintVolume, ListsTheVolumesWithLineagesAndReturnsTheChoice) {
    std::vector<std::wstring> listed;
    // -2 is neither an index nor CB_ERR (-1), so a script that never ran can't pass for a list
    // without a selection. The flags below likewise start at the opposite of the expected value.
    int startedOn = -2;
    bool analyseEnabled = true, doublePagesEnabled = true, watermarkEnabled = true, redEnabled = false;
    DialogScript script({{L"打印预览", [&](HWND dialog) {
                              HWND combo = GetDlgItem(dialog, IDC_PRINT_VOLUME_LIST);
                              listed = ComboTexts(combo);
                              startedOn = static_cast<int>(SendMessageW(combo, CB_GETCURSEL, 0, 0));
                              analyseEnabled = Enabled(dialog, IDC_PRINT_ANALYSE);
                              doublePagesEnabled = Enabled(dialog, IDC_PRINT_DOUBLE_PAGES);
                              watermarkEnabled =
                                  Enabled(dialog, IDC_PRINT_WATERMARK) || Enabled(dialog, IDC_PRINT_WATERMARK_LABEL);
                              redEnabled = Enabled(dialog, IDC_PRINT_RED_NAMES);
                              testsupport::SaveWindowScreenshot(dialog, L"print-volume");
                              // CB_SETCURSEL sends the dialog no CBN_SELCHANGE, and CheckDlgButton
                              // sends no click. The expected results therefore need a dialog that
                              // reads both controls itself instead of relying on notifications.
                              SendMessageW(combo, CB_SETCURSEL, 2, 0);
                              CheckDlgButton(dialog, IDC_PRINT_RED_NAMES, BST_CHECKED);
                              DialogScript::Press(dialog, IDOK);
                          }}});
    PrintVolumeDialog dialog(Context(false));
    // References are open, yet the analyse button is expected to be disabled. PageAnalysis finds
    // it enabled with the same style 0; there the context also has a person table and an analysis
    // callback.
    dialog.openReferences = 7;
    EXPECT_EQ(dialog.Run(), IDOK);
    EXPECT_TRUE(script.Done());
    EXPECT_EQ(listed, (std::vector<std::wstring>{L"卷首", L"卷一", L"卷二"}))
        << "volumes holding branch lineages, once each, in volume order";
    EXPECT_EQ(dialog.VolumeIds(), (std::vector<int>{m_head, 2, m_second}));
    EXPECT_EQ(startedOn, 0);
    EXPECT_FALSE(analyseEnabled);
    EXPECT_FALSE(doublePagesEnabled);
    EXPECT_FALSE(watermarkEnabled);
    EXPECT_TRUE(redEnabled);
    EXPECT_EQ(dialog.volumeId, m_second);
    EXPECT_TRUE(dialog.redNames);
    EXPECT_EQ(dialog.openReferences, 7) << "no analysis ran";
}

// The script alters the controls before it cancels, so a dialog that stored changes as they were
// made would fail. volumeId must stay -1 although a current volume is given, and redNames keeps
// the true it came with, not the cleared tick.
TEST_F(PrintVolume, CancelReturnsNothingAndChangesNothing) {
    for (bool familyTree : {false, true}) {
        SCOPED_TRACE(familyTree ? "287" : "288");
        bool shownTicked = false;
        DialogScript script({{L"打印预览", [&](HWND dialog) {
                                  shownTicked = Checked(dialog, IDC_PRINT_RED_NAMES);
                                  CheckDlgButton(dialog, IDC_PRINT_RED_NAMES, BST_UNCHECKED);
                                  // Form 287 has no volume list to change.
                                  if (!familyTree)
                                      SendDlgItemMessageW(dialog, IDC_PRINT_VOLUME_LIST, CB_SETCURSEL, 1, 0);
                                  DialogScript::Press(dialog, IDCANCEL);
                              }}});
        PrintVolumeDialog dialog(Context(familyTree, m_unused, true));
        dialog.openReferences = 3;
        EXPECT_EQ(dialog.Run(), IDCANCEL);
        EXPECT_TRUE(script.Done());
        EXPECT_TRUE(shownTicked) << "the flag kept from an earlier preview";
        EXPECT_EQ(dialog.volumeId, -1);
        EXPECT_TRUE(dialog.redNames);
        EXPECT_EQ(dialog.openReferences, 3);
    }
}

// GetDlgItem returns null only for a control that doesn't exist, so a list or button that was
// merely hidden or disabled would fail here.
TEST_F(PrintVolume, TheFamilyTreeModePrintsTheCurrentVolume) {
    bool hasVolumeList = true, hasAnalyse = true;
    std::wstring redCaption;
    DialogScript script({{L"打印预览", [&](HWND dialog) {
                              hasVolumeList = GetDlgItem(dialog, IDC_PRINT_VOLUME_LIST) != nullptr;
                              hasAnalyse = GetDlgItem(dialog, IDC_PRINT_ANALYSE) != nullptr;
                              wchar_t text[64] = {};
                              GetDlgItemTextW(dialog, IDC_PRINT_RED_NAMES, text, 64);
                              redCaption = text;
                              testsupport::SaveWindowScreenshot(dialog, L"print-volume-family");
                              DialogScript::Press(dialog, IDOK);
                          }}});
    // 卷四 holds no lineage: the current volume is printed all the same.
    PrintVolumeDialog dialog(Context(true, m_unused));
    EXPECT_EQ(dialog.Run(), IDOK);
    EXPECT_TRUE(script.Done());
    EXPECT_FALSE(hasVolumeList);
    EXPECT_FALSE(hasAnalyse);
    EXPECT_EQ(redCaption, L"预览时谱名用红色，便于校对打印顺序");
    EXPECT_EQ(dialog.volumeId, m_unused);
}

namespace {

// A style code and whether red names are possible with it: 0 to 3 allow them, while 4, 5 and 9 do
// not.
struct StyleCase {
    const char* name;
    int style;
    bool redAllowed;
};

class RedNamesByStyle : public PrintVolume, public ::testing::WithParamInterface<StyleCase> {};

}  // namespace

// The caller passes redNames as true throughout, so the style alone decides. With style 4 the box
// comes up disabled and unticked, the script ticks it by message, and OK must still return false.
// With style 0 it comes up enabled and ticked, and true is returned.
TEST_P(RedNamesByStyle, OnlyTheChartStylesDrawRedNames) {
    const StyleCase& c = GetParam();
    m_settings.Set(layout::kStyleCode, static_cast<std::uint8_t>(c.style));
    for (bool familyTree : {false, true}) {
        SCOPED_TRACE(familyTree ? "287" : "288");
        // Both start at the wrong answer, so they match only if the script really read the box.
        bool enabled = !c.redAllowed, shownTicked = !c.redAllowed;
        DialogScript script({{L"打印预览", [&](HWND dialog) {
                                  enabled = Enabled(dialog, IDC_PRINT_RED_NAMES);
                                  shownTicked = Checked(dialog, IDC_PRINT_RED_NAMES);
                                  // Ticked by a message even where the box is disabled.
                                  CheckDlgButton(dialog, IDC_PRINT_RED_NAMES, BST_CHECKED);
                                  DialogScript::Press(dialog, IDOK);
                              }}});
        // m_head is the current volume and also the first entry of the list, so both forms return
        // it without the script choosing anything.
        PrintVolumeDialog dialog(Context(familyTree, m_head, true));
        EXPECT_EQ(dialog.Run(), IDOK);
        EXPECT_EQ(enabled, c.redAllowed);
        EXPECT_EQ(shownTicked, c.redAllowed);
        EXPECT_EQ(dialog.redNames, c.redAllowed);
        EXPECT_EQ(dialog.volumeId, m_head);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, RedNamesByStyle,
                         ::testing::Values(StyleCase{"european", 0, true}, StyleCase{"dropLine", 1, true},
                                           StyleCase{"europeanTurnBack", 2, true},
                                           StyleCase{"dropLineTurnBack", 3, true}, StyleCase{"suzhou", 4, false},
                                           StyleCase{"code5", 5, false}, StyleCase{"code9", 9, false}),
                         [](const auto& info) { return std::string(info.param.name); });

namespace {

// 分析全文页码: the caller's analysis runs once per printable volume, in
// volume order, after every person's references were cleared; then the open
// references are counted again.
struct AnalysisCase {
    const char* name;
    int style;
    // Counted from 1: a 2 lets the first volume succeed and stops at the second.
    int failingCall;  // the analysis of this call fails (0: none)
    int unreached;    // persons no volume's pages reach
    int answer;       // to the incomplete-analysis warning
    // Expected number of analysed volumes: 3 for a full run, 2 when the second one fails, 0 when
    // the style has no analysis.
    int calls;
    int result;           // how the dialog ended
    // The count starts at 5. A completed run replaces it with the new count; a failed run, or one
    // that never starts, leaves the 5.
    int openAfter;        // openReferences afterwards
    // Compared only when the dialog ended with OK, because answering Yes closes it before the
    // button can be read again.
    bool analyseEnabled;  // button 2010 after the analysis
    bool asked;           // the warning was shown
    bool showUnanalysed;  // the caller is asked to list them
};

class PageAnalysis : public PrintVolume, public ::testing::WithParamInterface<AnalysisCase> {};

}  // namespace

// Six persons start with 7 in four columns, a sum of 168 that must be 0 when the first callback
// runs. With unreached 2, each callback writes to persons 1 to 4, so 5 and 6 stay cleared and
// openReferences goes from 5 to 2. The warning then appears: Yes ends the dialog with IDCANCEL and
// sets showUnanalysed, No keeps it open with the button enabled.
TEST_P(PageAnalysis, AnalysesEveryVolumeAndCountsAgain) {
    const AnalysisCase& c = GetParam();
    m_settings.Set(layout::kStyleCode, static_cast<std::uint8_t>(c.style));
    // Leaves the six persons inserted below as the only ones, so that the new count depends on
    // them alone.
    ASSERT_TRUE(m_db.Exec(L"DELETE FROM [tblShiBiao]"));
    for (int i = 1; i <= 6; ++i)
        ASSERT_TRUE(
            m_db.ExecF(L"INSERT INTO [tblShiBiao](sb_id, sb_min, sb_turnnextbkpg, sb_turnbackbkpg, sb_dropsxtnextbkpg, "
                       L"sb_dropsxtbackbkpg) VALUES(%d, '李%d', 7, 7, 7, 7)",
                       i, i));
    const auto references = [this] {
        return m_db.QueryInt(
            L"SELECT SUM(sb_turnnextbkpg+sb_turnbackbkpg+sb_dropsxtnextbkpg+sb_dropsxtbackbkpg) FROM [tblShiBiao]");
    };
    std::vector<int> analysed;
    int referencesAtStart = -1;
    PrintVolumeContext context = Context(false);
    context.personTable = L"tblShiBiao";
    context.analyseVolume = [&](int volume, KBusyWnd& busy) {
        EXPECT_NE(busy.Window(), nullptr) << "the busy window is the analysis' progress";
        // Must be read before the push_back and the updates: it captures what the dialog left just
        // ahead of the first volume. Any later reading would include references written by this
        // callback.
        if (analysed.empty()) referencesAtStart = references();
        analysed.push_back(volume);
        // The pages reach every person but the last `unreached`; record 1 gets its references.
        m_db.ExecF(L"UPDATE [tblShiBiao] SET sb_turnnextbkpg=%d WHERE sb_id<=%d", volume, 6 - c.unreached);
        // Written before the result is returned, so the failing call leaves a 3 behind too. The
        // check after the run expects 0, which requires the dialog to clear it again.
        m_db.Exec(L"UPDATE [tblShiBiao] SET sb_turnbackbkpg=3 WHERE sb_id=1");
        // The push_back has made the size at least 1, so a failingCall of 0 matches no call and
        // each one succeeds.
        return static_cast<int>(analysed.size()) != c.failingCall;
    };
    std::vector<std::wstring> asked;
    KScopedMessageBoxResponder responder([&](const KMessageBoxRequest& request) {
        asked.push_back(request.text ? request.text : L"");
        return c.answer;
    });
    bool enabledBefore = false, enabledAfter = true;
    DialogScript script({{L"打印预览", [&](HWND dialog) {
                              enabledBefore = Enabled(dialog, IDC_PRINT_ANALYSE);
                              DialogScript::Press(dialog, IDC_PRINT_ANALYSE);
                              // Answering Yes to the warning ends the dialog during the press, so
                              // its controls can't be used afterwards.
                              if (!IsWindow(dialog) || !IsWindowVisible(dialog)) return;
                              enabledAfter = Enabled(dialog, IDC_PRINT_ANALYSE);
                              DialogScript::Press(dialog, IDOK);
                          }}});
    PrintVolumeDialog dialog(context);
    dialog.openReferences = 5;
    EXPECT_EQ(dialog.Run(), c.result);
    EXPECT_TRUE(script.Done());
    EXPECT_TRUE(enabledBefore) << "offered while references are open";
    EXPECT_EQ(static_cast<int>(analysed.size()), c.calls);
    // The style 0 case analyses nothing, and front() on an empty vector is undefined.
    if (c.calls > 0) {
        EXPECT_EQ(referencesAtStart, 0) << "every reference cleared before the first volume";
        EXPECT_EQ(analysed.front(), m_head) << "in volume order";
    }
    if (c.calls == 3) {
        EXPECT_EQ(analysed, (std::vector<int>{m_head, 2, m_second}));
    }
    if (c.failingCall) {
        EXPECT_EQ(m_db.QueryInt(L"SELECT sb_turnbackbkpg FROM [tblShiBiao] WHERE sb_id=1"), 0)
            << "a failed analysis leaves record 1 without references";
    }
    EXPECT_EQ(dialog.openReferences, c.openAfter);
    if (c.result == IDOK) {
        EXPECT_EQ(enabledAfter, c.analyseEnabled);
    }
    EXPECT_EQ(!asked.empty(), c.asked);
    if (!asked.empty()) {
        EXPECT_EQ(asked[0],
                  L"警告！全文页码分析未完成，因为有部分资料未安排分卷！！！\n\n您想在搜索窗口中查看是有哪些资料未安排"
                  L"分卷吗？");
    }
    EXPECT_EQ(dialog.showUnanalysed, c.showUnanalysed);
}

// Styles 2, 3 and 7 run the analysis over all three listed volumes unless a call fails. Style 0
// offers the button, but pressing it brings no call and no message, and the count stays 5.
INSTANTIATE_TEST_SUITE_P(
    Table, PageAnalysis,
    ::testing::Values(AnalysisCase{"everyPersonReached", 2, 0, 0, IDNO, 3, IDOK, 0, false, false, false},
                      AnalysisCase{"someUnreachedListed", 3, 0, 2, IDYES, 3, IDCANCEL, 2, false, true, true},
                      AnalysisCase{"someUnreachedKept", 7, 0, 2, IDNO, 3, IDOK, 2, true, true, false},
                      AnalysisCase{"secondVolumeFails", 2, 2, 0, IDNO, 2, IDOK, 5, true, false, false},
                      AnalysisCase{"notATurnBackStyle", 0, 0, 0, IDNO, 0, IDOK, 5, true, false, false}),
    [](const auto& info) { return std::string(info.param.name); });
