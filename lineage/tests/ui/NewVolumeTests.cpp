// 新建分卷 of the volume chooser: dialog 239 in volume mode makes a volume
// with its own person table and its first lineage, as one unit.
#include "lineage/OpenVolumeDialog.h"

#include "lineage/LineageResources.h"

#include "lineage/tests/ui/OldLineageBook.h"
#include "testsupport/Screenshot.h"

#include <string>
#include <vector>

using testsupport::DialogScript;

namespace {

// Drives the volume chooser and the add dialog it opens through their real windows. A
// DialogScript, built before Run, answers the windows by title in the order they appear; the
// chooser comes back after the add dialog, so its title stands twice in a script. The handlers
// mostly store what they see in locals, and the checks follow once Run has returned, on those
// locals and on rows read through the same database. The dialogs work on the fixture's m_context,
// which must be in family tree mode and handed over before Run.
class NewVolume : public OldLineageBook {
protected:
    void SetUp() override {
        OldLineageBook::SetUp();
        // The base SetUp reads m_context afresh, so the flag can only be set after it.
        m_context.familyTreeMode = true;
    }
    int Volumes() { return m_db.QueryInt(L"SELECT COUNT(*) FROM [BOOKID]"); }
    // Counts tables only, not indexes; as a volume brings its own person table, a table left
    // behind shows up here.
    int Tables() { return m_db.QueryInt(L"SELECT COUNT(*) FROM sqlite_master WHERE type='table'"); }
};

std::wstring GridLine(KPropList& list, int line) {
    const auto row = list.RowAtLine(line);
    if (row.item) return row.item->name.GetString();
    return L"";
}

}  // namespace

TEST_F(NewVolume, TheChooserAddsAVolumeWithItsTableAndFirstLineageAndSelectsIt) {
    // Quotes and brackets have a meaning in SQL, so a statement built by pasting this name in
    // would break or store something else.
    const std::wstring name = L"卷'二\"[]";
    std::vector<std::wstring> gridItems, listed;
    std::wstring nameTip, startTip, selected;
    bool stayedOnName = false, stayedOnStart = false, newEnabled = false;
    DialogScript script({{L"请选择要管理的分卷",
                          [&](HWND window) {
                              newEnabled = IsWindowEnabled(GetDlgItem(window, IDC_VOLUME_NEW)) != FALSE;
                              // Pressed later because the button opens the add dialog, which the
                              // next step answers after this handler has returned.
                              DialogScript::PressLater(window, IDC_VOLUME_NEW);
                          }},
                         {L"添加世系信息",
                          [&](HWND window) {
                              auto* add = dynamic_cast<AddLineageDialog*>(KWindow::FromHandle(window));
                              ASSERT_NE(add, nullptr);
                              KPropList& list = add->PropList();
                              for (int line = 0; line < 4; ++line) gridItems.push_back(GridLine(list, line));
                              // 5 is a valid start, as the founder's generation is 3, so the
                              // balloon has to be about the name still missing.
                              TypeInto(list, add->StartGenerationItem(), L"5");
                              nameTip = PressOkForBalloon(window, &stayedOnName);
                              TypeInto(list, add->VolumeNameItem(), name.c_str());
                              // Now the name is there, but 1 lies before the founder's generation
                              // 3 and is refused; the 7 typed afterwards is accepted.
                              TypeInto(list, add->StartGenerationItem(), L"1");
                              startTip = PressOkForBalloon(window, &stayedOnStart);
                              TypeInto(list, add->StartGenerationItem(), L"7");
                              TypeInto(list, add->NamePart(0), L"长房");
                              testsupport::SaveWindowScreenshot(window, L"add-volume-dialog");
                              DialogScript::Press(window, IDOK);
                          }},
                         {L"请选择要管理的分卷", [&](HWND window) {
                              HWND list = GetDlgItem(window, IDC_VOLUME_LIST);
                              listed = ListTexts(list);
                              // Without a selection this is LB_ERR, -1; selected then stays empty
                              // and the comparison below fails.
                              const int item = static_cast<int>(SendMessageW(list, LB_GETCURSEL, 0, 0));
                              if (item >= 0) selected = ListItemText(list, item);
                              DialogScript::Press(window, IDOK);
                          }}});
    OpenVolumeDialog dialog(m_db, 1);
    dialog.SetLinkingContext(&m_context);
    ASSERT_EQ(dialog.Run(false), IDOK);
    // A step that never ran would leave its locals at their starting values, so this is checked
    // before them.
    ASSERT_TRUE(script.Done());
    EXPECT_TRUE(newEnabled);
    // The volume's name first, then the group of its first lineage.
    EXPECT_EQ(gridItems, (std::vector<std::wstring>{L"", L"分卷名称", L"", L"起始世数"}));
    EXPECT_EQ(nameTip, L"请输入分卷名称，如：卷首、卷一等");
    EXPECT_TRUE(stayedOnName);
    EXPECT_EQ(startTip, L"起始世数不能小于始祖的世数！");
    EXPECT_TRUE(stayedOnStart);
    EXPECT_EQ(listed, (std::vector<std::wstring>{L"卷一", name}));
    EXPECT_EQ(selected, name);
    // OK chose the new volume with its own table.
    const ChosenVolume& chosen = dialog.Chosen();
    ASSERT_GT(chosen.id, 1);
    EXPECT_EQ(std::wstring(chosen.name.GetString()), name);
    const std::wstring table = chosen.personTable.GetString();
    // npos means the table name holds nothing but digits, so none of the typed name's quotes or
    // brackets got into it.
    EXPECT_EQ(table.find_first_not_of(L"0123456789"), std::wstring::npos) << table;
    EXPECT_TRUE(m_db.TableExists(table.c_str()));
    BoundQuery row(m_db, L"SELECT pgstart,type,func,bkord FROM [BOOKID] WHERE bkid=?1");
    row.Bind(1, chosen.id);
    ASSERT_TRUE(row.Next());
    EXPECT_EQ(row.Int(0), 0) << "first page 1";
    EXPECT_EQ(row.Int(1), 1);
    EXPECT_EQ(row.Int(2), 2) << "a quick-lookup table only";
    EXPECT_EQ(row.Int(3), 2);
    // Its first lineage, empty, in the new volume.
    BoundQuery lineage(m_db, L"SELECT sx_id,sx_shi FROM [tblYuanXi] WHERE sx_book=?1");
    lineage.Bind(1, chosen.id);
    ASSERT_TRUE(lineage.Next());
    EXPECT_EQ(lineage.Int(1), 7);
    // ReadLineage gives -99 when it finds no row, so 0 also shows that the row was read.
    EXPECT_EQ(ReadLineage(lineage.Int(0)).peoples, 0);
    EXPECT_TRUE(m_messages.empty());
}

// Without the old book's lineage set the first lineage cannot be written: the
// volume made for it goes again, table included, and the dialog stays.
TEST_F(NewVolume, AVolumeWhoseFirstLineageFailsIsTakenBack) {
    Open(false);
    // Open has read m_context again and dropped the flag that SetUp set.
    m_context.familyTreeMode = true;
    // Counted after the second Open, which lays out the genealogy anew, and before the dialog
    // touches it.
    const int volumes = Volumes(), tables = Tables();
    bool stayed = false;
    std::vector<std::wstring> listed;
    DialogScript script(
        {{L"请选择要管理的分卷", [&](HWND window) { DialogScript::PressLater(window, IDC_VOLUME_NEW); }},
         {L"添加世系信息",
          [&](HWND window) {
              auto* add = dynamic_cast<AddLineageDialog*>(KWindow::FromHandle(window));
              ASSERT_NE(add, nullptr);
              TypeInto(add->PropList(), add->VolumeNameItem(), L"卷二");
              TypeInto(add->PropList(), add->StartGenerationItem(), L"7");
              DialogScript::Press(window, IDOK);
              // Read after OK has failed and before Cancel closes the dialog, the only moment that
              // tells whether it stayed.
              stayed = IsWindowVisible(window) != FALSE;
              DialogScript::Press(window, IDCANCEL);
          }},
         {L"请选择要管理的分卷", [&](HWND window) {
              listed = ListTexts(GetDlgItem(window, IDC_VOLUME_LIST));
              DialogScript::Press(window, IDCANCEL);
          }}});
    OpenVolumeDialog dialog(m_db, 1);
    dialog.SetLinkingContext(&m_context);
    EXPECT_EQ(dialog.Run(false), IDCANCEL);
    ASSERT_TRUE(script.Done());
    EXPECT_TRUE(stayed);
    EXPECT_EQ(m_messages, std::vector<std::wstring>{L"添加分卷失败！"});
    EXPECT_EQ(Volumes(), volumes);
    EXPECT_EQ(Tables(), tables);
    EXPECT_EQ(listed, std::vector<std::wstring>{L"卷一"});
}

// Without the open genealogy handed in there is nothing to add a volume to.
TEST_F(NewVolume, TheButtonIsDisabledWithoutAGenealogyContext) {
    // Starts as true, so a handler that never ran cannot pass for a disabled button.
    bool enabled = true;
    DialogScript script({{L"请选择要管理的分卷", [&](HWND window) {
                              enabled = IsWindowEnabled(GetDlgItem(window, IDC_VOLUME_NEW)) != FALSE;
                              DialogScript::Press(window, IDCANCEL);
                          }}});
    // m_context is ready and in family tree mode, but is not handed over; that missing call is all
    // that disables the button.
    OpenVolumeDialog dialog(m_db, 1);
    dialog.Run(false);
    ASSERT_TRUE(script.Done());
    EXPECT_FALSE(enabled);
}
