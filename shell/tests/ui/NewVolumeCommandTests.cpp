// 新建分卷 of the family-tree menu and of the volume chooser the frame runs:
// both add a volume with its own person table through dialog 239.
#include "shell/tests/ui/MainFrameFixture.h"

#include "framework/KPropList.h"
#include "framework/KWindow.h"
#include "lineage/LineageChoiceDialogs.h"
#include "lineage/LineageResources.h"
#include "shell/ShellResources.h"
#include "testsupport/ControlTexts.h"
#include "textengine/BoundQuery.h"

#include <string>
#include <vector>

using testsupport::DialogScript;

namespace {

// Edits one grid row as a user would: selects it, opens its editor, writes the text and commits
// with Enter. The editor exists only after BeginEdit, so the order matters.
template <class Variable>
void TypeInto(KPropList& list, Variable* item, const wchar_t* text) {
    ASSERT_EQ(list.SelectItem(item), 1);
    list.BeginEdit();
    ASSERT_NE(list.Editor(), nullptr);
    ::SetWindowTextW(list.Editor(), text);
    ::SendMessageW(list.Editor(), WM_KEYDOWN, VK_RETURN, 0);
}

// Dialog 239 in volume mode: the volume's name, its first lineage from
// generation 1.
DialogScript::Step AddVolumeStep(const wchar_t* name, bool* volumeMode) {
    // The step runs later, while the dialog is open, and writes through volumeMode, so the
    // caller's variable must outlive the script.
    return {L"添加世系信息", [name, volumeMode](HWND window) {
                auto* add = dynamic_cast<AddLineageDialog*>(KWindow::FromHandle(window));
                ASSERT_NE(add, nullptr);
                *volumeMode = add->PropList().SelectItem(add->VolumeNameItem()) == 1;
                // The name row could be selected just above only if the grid offers it, and that
                // result is what volumeMode reports.
                TypeInto(add->PropList(), add->VolumeNameItem(), name);
                TypeInto(add->PropList(), add->StartGenerationItem(), L"1");
                DialogScript::Press(window, IDOK);
            }};
}

// Prepares a genealogy that has the old book's lineage table and volume 1 as the current one, for
// both ways of adding a volume.
class NewVolumeCommand : public MainFrameTest {
protected:
    void StartFamilyTree() {
        const std::wstring file = MakeGenealogy(L"王氏家谱", 1);
        {
            // The lineage table is added over a separate connection, closed before Start() brings
            // up the frame on the genealogy.
            KDatabase db;
            ASSERT_TRUE(db.Open(file.c_str(), DatabaseKeyBytes(*InstallationKey()), kDatabaseKeyLength));
            ASSERT_TRUE(CreateLineageTable(db, L"tblYuanXi"));
            db.Close();
        }
        Start();
        // Volume 1 is made current by hand, without the chooser, so the tests have a known state
        // to compare with.
        m_session.currentVolumeId = 1;
        m_session.volumeName = L"卷一";
    }
    // The person table of the type-1 volume of that name ("" for none).
    std::wstring TableOf(const wchar_t* name) {
        BoundQuery q(m_session.database, L"SELECT tblname FROM [BOOKID] WHERE type=1 AND name=?1");
        q.Bind(1, name);
        return q.Next() ? q.Text(0) : L"";
    }
    // The frame sets the state of its items when a menu is about to open, so that message is sent
    // before the state is read. GetMenuState returns -1 for an unknown id, which has the grey bit
    // set, so a missing item also counts as greyed.
    bool MenuItemGreyed(UINT id) {
        HMENU file = GetSubMenu(GetMenu(m_frame->Hwnd()), 0);
        SendMessageW(m_frame->Hwnd(), WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(file), 0);
        return (GetMenuState(file, id, MF_BYCOMMAND) & MF_GRAYED) != 0;
    }
};

}  // namespace

TEST_F(NewVolumeCommand, TheMenuCommandAddsAVolumeAndKeepsTheCurrentOne) {
    StartFamilyTree();
    EXPECT_FALSE(MenuItemGreyed(ID_FILE_NEW_VOLUME)) << "40126 has its handler";
    bool volumeMode = false;
    // The script must be in place before the command, which does not return until the dialog has
    // been answered.
    DialogScript script({AddVolumeStep(L"卷二", &volumeMode)});
    Command(ID_FILE_NEW_VOLUME);
    ASSERT_TRUE(script.Done());
    EXPECT_TRUE(volumeMode) << "the grid asks for the volume's name";
    const std::wstring table = TableOf(L"卷二");
    ASSERT_FALSE(table.empty());
    EXPECT_TRUE(m_session.database.TableExists(table.c_str()));
    // Looks up the new volume's id by name and expects exactly one lineage in it, the one dialog
    // 239 asked for.
    EXPECT_EQ(m_session.database.QueryIntF(L"SELECT COUNT(*) FROM [tblYuanXi] WHERE sx_book=(SELECT bkid FROM "
                                           L"[BOOKID] WHERE type=1 AND name='卷二')"),
              1);
    EXPECT_EQ(m_session.currentVolumeId, 1) << "the chooser makes a volume current, not 新建分卷";
    EXPECT_TRUE(m_session.personTable == L"tblShiBiao");
}

TEST_F(NewVolumeCommand, TheChooserAddsAVolumeThatOkThenMakesCurrent) {
    StartFamilyTree();
    bool volumeMode = false;
    std::vector<std::wstring> listed;
    DialogScript script({{L"请选择要管理的分卷",
                          [&](HWND window) {
                              EXPECT_TRUE(IsWindowEnabled(GetDlgItem(window, IDC_VOLUME_NEW)));
                              // Pressed later and not at once, so that this step can return before
                              // dialog 239 opens over the chooser and takes the next step.
                              DialogScript::PressLater(window, IDC_VOLUME_NEW);
                          }},
                         AddVolumeStep(L"卷三", &volumeMode),
                         {L"请选择要管理的分卷", [&](HWND window) {
                              // The chooser gets a second step because its list is read again
                              // after the volume was added; OK then acts on the selected new
                              // volume.
                              listed = testsupport::ListBoxTexts(GetDlgItem(window, IDC_VOLUME_LIST));
                              DialogScript::Press(window, IDOK);  // on the new volume, selected
                          }}});
    Command(ID_FILE_OPEN_VOLUME);
    ASSERT_TRUE(script.Done());
    EXPECT_TRUE(volumeMode);
    EXPECT_EQ(listed, (std::vector<std::wstring>{L"卷一", L"卷三"}));
    const std::wstring table = TableOf(L"卷三");
    ASSERT_FALSE(table.empty());
    EXPECT_TRUE(m_session.volumeName == L"卷三");
    // The session must have switched to the new volume's own table, not just to its name.
    EXPECT_EQ(std::wstring(m_session.personTable.GetString()), table);
    EXPECT_EQ(Caption(), L"翎帆宗谱管理 -【王氏家谱（卷三）】");
}
