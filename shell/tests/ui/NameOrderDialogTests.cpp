// Dialog 293, the print order of the kinds of names, run from the 世表 page's
// 定义打印顺序 as a user runs it: the order it stores is the one every
// composed entry follows.
#include "shell/tests/ui/LayoutSheetFixture.h"

#include "entry/PersonPreview.h"
#include "shell/NameOrderDialog.h"
#include "shell/ResultWindow.h"
#include "textengine/LinkingContext.h"
#include "textengine/Composer.h"
#include "textengine/PersonRecord.h"

#include <algorithm>

using namespace layout;
using namespace layoutsheettest;

namespace {

std::vector<std::wstring> ListTexts(HWND dialog) {
    std::vector<std::wstring> texts;
    HWND list = GetDlgItem(dialog, IDC_NAME_ORDER_LIST);
    for (int i = 0, n = int(SendMessageW(list, LB_GETCOUNT, 0, 0)); i < n; ++i) {
        wchar_t text[32] = {};
        SendMessageW(list, LB_GETTEXT, WPARAM(i), reinterpret_cast<LPARAM>(text));
        texts.push_back(text);
    }
    return texts;
}

std::vector<std::wstring> StoredNameOrder(KDatabase& db) {
    std::vector<std::wstring> names;
    KRecordset rows(&db);
    if (rows.Open(L"SELECT po_name FROM [MZHHORD] ORDER BY po_order, id"))
        for (; !rows.IsEOF(); rows.MoveNext()) names.push_back(rows.GetText(0) ? rows.GetText(0) : L"");
    return names;
}

int IndexOf(const std::vector<std::wstring>& names, const wchar_t* name) {
    auto at = std::find(names.begin(), names.end(), name);
    return at == names.end() ? -1 : int(at - names.begin());
}

// Selects the kind alone and moves it up the given number of places.
void MoveUp(HWND dialog, const wchar_t* name, int places) {
    const int at = IndexOf(ListTexts(dialog), name);
    ASSERT_GE(at, 0);
    SelectOnly(dialog, IDC_NAME_ORDER_LIST, at);
    for (int i = 0; i < places; ++i) DialogScript::Press(dialog, IDC_NAME_ORDER_UP);
}

// Two persons with a 名 and a 字, composed with the genealogy's stored order:
// by the composer as the book reads the order, and as the entry forms'
// preview of a person shows them (which must say the same).
std::vector<std::wstring> ComposedEntries(GenealogySession& session) {
    KDatabase& db = session.database;
    const LayoutSettings& layout = session.layout;
    const LinkingContext linking = SessionLinkingContext(session);
    std::vector<std::wstring> texts;
    const wchar_t* const persons[][3] = {{L"李四", L"某", L"子云"}, {L"李五", L"甲", L"伯仁"}};
    for (const auto& p : persons) {
        PersonRecord r;
        r.Reset();
        r.sb_min = L"王五";
        r.sb_fu = p[0];
        r.sb_bei = 1;
        r.sb_text = L"，葬祖山";
        r.sb_min1 = p[1];
        r.sb_zihao1 = p[2];
        ComposeOptions o(layout);
        o.LoadNameOrder(db);
        o.person = &r;
        texts.push_back(ComposeGenealogyText(o));
        EXPECT_EQ(ComposeRecordPreview(linking, r), texts.back()) << "the preview says what the composer says";
    }
    return texts;
}

// Posts the 世表 list's button as a click on it would: the dialog it runs is
// answered by a later step.
void PostListButton(HWND page, void* key) {
    static int changed = 0;
    PostMessageW(page, KM_PROPBUTTON, reinterpret_cast<WPARAM>(key), reinterpret_cast<LPARAM>(&changed));
}

}  // namespace

// Moving 字 above 名 and OK: every composed entry lists 字 before 名. 重置
// after moves shows the stored order again, not a new genealogy's.
TEST_F(LayoutListTest, NameOrderMovesTheNamesOfEveryEntry) {
    Open(0);
    const std::vector<std::wstring> golden = {L"李四长子，名某，字子云，葬祖山。", L"李五长子，名甲，字伯仁，葬祖山。"};
    ASSERT_EQ(ComposedEntries(m_session), golden);
    // A stored order that is not a new genealogy's: 号 first.
    ASSERT_TRUE(m_session.database.Exec(L"UPDATE [MZHHORD] SET po_order=0 WHERE po_name='号'"));
    const std::vector<std::wstring> stored = StoredNameOrder(m_session.database);
    ASSERT_EQ(stored.front(), L"号");

    std::vector<std::wstring> shown, afterReset;
    ASSERT_TRUE(RunSteps({
        {L"版面设置",
         [&](HWND sheet) {
             HWND page = ShowPage(sheet, L"世表");
             PostListButton(page, LayoutEntryListPage::NameOrderKey());
         }},
        {L"名字号讳等打印顺序",
         [&](HWND dialog) {
             shown = ListTexts(dialog);
             Snapshot(dialog, L"name-order-dialog");
             MoveUp(dialog, L"字", 2);
             MoveUp(dialog, L"行几", 1);
             EXPECT_NE(ListTexts(dialog), shown);
             DialogScript::Press(dialog, IDC_NAME_ORDER_RESET);
             afterReset = ListTexts(dialog);
             const std::vector<std::wstring> now = ListTexts(dialog);
             MoveUp(dialog, L"字", IndexOf(now, L"字") - IndexOf(now, L"名"));
             DialogScript::Press(dialog, IDOK);
         }},
        {L"版面设置", [&](HWND sheet) { PressCancel(sheet); }},
    }));
    EXPECT_EQ(shown, stored) << "the stored order";
    EXPECT_EQ(afterReset, stored) << "重置 drops the moves";
    const std::vector<std::wstring> now = StoredNameOrder(m_session.database);
    EXPECT_EQ(IndexOf(now, L"字") + 1, IndexOf(now, L"名")) << "stored by the dialog, whatever the sheet did";
    EXPECT_EQ(now.size(), stored.size());
    EXPECT_EQ(ComposedEntries(m_session),
              (std::vector<std::wstring>{L"李四长子，字子云，名某，葬祖山。", L"李五长子，字伯仁，名甲，葬祖山。"}));
}

// A row that cannot be written leaves every row as it was; the dialog says
// so and stays open; Cancel then writes nothing.
TEST_F(LayoutListTest, ANameOrderThatFailsIsRolledBack) {
    Open(0);
    ASSERT_TRUE(m_session.database.Exec(
        L"CREATE TRIGGER refuse_one BEFORE UPDATE ON [MZHHORD] WHEN NEW.po_name='号' BEGIN SELECT RAISE(ABORT, 'no'); "
        L"END"));
    const std::vector<std::wstring> before = StoredNameOrder(m_session.database);
    std::vector<std::wstring> told;
    KScopedMessageBoxResponder responder([&](const KMessageBoxRequest& r) {
        told.push_back(r.text);
        return IDOK;
    });
    bool stayed = false;
    int result = 0;
    DialogScript script({{L"名字号讳等打印顺序", [&](HWND dialog) {
                              MoveUp(dialog, L"字", 3);
                              DialogScript::Press(dialog, IDOK);
                              stayed = IsWindow(dialog) && IsWindowVisible(dialog);
                              DialogScript::Press(dialog, IDCANCEL);
                          }}});
    result = NameOrderDialog(m_session.database).Run();
    EXPECT_TRUE(script.Done());
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_TRUE(stayed);
    EXPECT_EQ(told, (std::vector<std::wstring>{L"名字号讳的打印顺序保存失败，请重试！"}));
    EXPECT_EQ(StoredNameOrder(m_session.database), before);
}
