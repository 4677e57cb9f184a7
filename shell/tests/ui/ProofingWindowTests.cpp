// The proofing window driven as a user drives it: 自动校对 from the frame,
// 分析所有谱文 through its link, rows selected in the list, the links and the
// frame's record commands acting on them.
#include "MainFrameFixture.h"

#include "framework/KBuffer.h"
#include "framework/KHyperLink.h"
#include "framework/KMessageSeam.h"
#include "framework/KRecordset.h"
#include "framework/KTransaction.h"
#include "shell/ProofingResources.h"
#include "shell/ProofingWindow.h"
#include "shell/ShellResources.h"
#include "testsupport/Screenshot.h"
#include "textengine/BoundQuery.h"
#include "textengine/PersonCache.h"
#include "textengine/PersonRows.h"
#include "textengine/VolumeInvariants.h"

#include <commctrl.h>

#include <string>
#include <utility>
#include <vector>

namespace {

// Each test starts with a new genealogy open in the frame. Rows are written straight to the table,
// then the window is worked through commands, link messages and list selection, and results are
// read from the form, the table and PersonCache.
class ProofingWindowTest : public MainFrameTest {
protected:
    using Texts = std::vector<std::pair<std::wstring, std::wstring>>;

    void SetUp() override {
        MainFrameTest::SetUp();
        MakeGenealogy(L"李氏宗谱", 0);
        Start();
        ASSERT_TRUE(m_session.database.IsOpen());
    }
    // A test may replace the editor hook with a lambda that captures its locals; the saved one is
    // put back so that later tests do not call it.
    void TearDown() override {
        ProofingFormPersonEditor() = m_savedEditor;
        MainFrameTest::TearDown();
    }

    // Inserts a person and returns the new row id. The texts are extra column and value pairs:
    // with sb_fu and sb_text, the columns grow by those two names and the values by ?5 and ?6,
    // after the four fixed parameters.
    int AddRow(const wchar_t* name, int father, int generation, int relation, const Texts& texts = {}) {
        std::wstring columns = L"sb_min,sb_fuid,sb_shi,sb_bei,sb_bx,sb_detail,sb_prnord";
        // The print order is one above the highest in the table; IFNULL makes it 1 for the first
        // row.
        std::wstring values = L"?1,?2,?3,?4,0,-1,(SELECT IFNULL(MAX(sb_prnord),0)+1 FROM [tblShiBiao])";
        for (size_t i = 0; i < texts.size(); ++i) {
            columns += L"," + texts[i].first;
            values += L",?" + std::to_wstring(i + 5);
        }
        // Column names are formatted into the statement because they cannot be bound; the values
        // are bound, so they need no quoting.
        BoundQuery q(m_session.database, L"INSERT INTO [tblShiBiao](%s) VALUES(%s)", columns.c_str(), values.c_str());
        q.Bind(1, name).Bind(2, father).Bind(3, generation).Bind(4, relation);
        for (size_t i = 0; i < texts.size(); ++i) q.Bind(static_cast<int>(i) + 5, texts[i].second);
        // EXPECT rather than ASSERT, which cannot be used in a function that returns a value.
        EXPECT_TRUE(q.Run());
        return static_cast<int>(m_session.database.LastInsertRowId());
    }

    // Returns null when the command opened no window; the tests assert on that before using the
    // form.
    ProofingForm* OpenWindow() {
        Command(ID_GENEALOGY_PROOFING);
        if (!m_frame->proofingWindow) return nullptr;
        return static_cast<ProofingWindow*>(m_frame->proofingWindow)->Form();
    }
    // Sends the form a link-clicked message directly, then pumps so that posted work is done
    // before the test looks. Nothing here checks whether the link is enabled; tests ask Enabled
    // for that.
    void Click(ProofingForm* form, int link) {
        SendMessageW(form->Hwnd(), KM_LINKCLICKED, link, reinterpret_cast<LPARAM>(GetDlgItem(form->Hwnd(), link)));
        Pump(30);
    }
    // The list row of the finding (person, code), -1 when none.
    static int ListRowOf(ProofingForm* form, int person, int code) {
        // RowAt gives null for a group header, hence the test before the row is read. A finding in
        // a collapsed group has no list row and yields -1, so OpenGroups comes first. The index
        // holds until the list changes.
        const int n = ListView_GetItemCount(form->List().Hwnd());
        for (int r = 0; r < n; ++r)
            if (const ProblemRow* row = form->RowAt(r); row && row->person == person && row->code == code) return r;
        return -1;
    }
    // Searches the form's own rows instead of the list, so findings in collapsed groups count too.
    static bool Has(ProofingForm* form, int person, int code) {
        for (const ProblemRow* row : form->Rows())
            if (row->person == person && row->code == code) return true;
        return false;
    }
    static int CountOf(ProofingForm* form, int person) {
        int n = 0;
        for (const ProblemRow* row : form->Rows()) n += row->person == person ? 1 : 0;
        return n;
    }
    // Index -1 addresses all items, so the old selection is dropped first and the given rows
    // become the whole selection. Focus ends on the last one.
    void Select(ProofingForm* form, const std::vector<int>& rows) {
        HWND list = form->List().Hwnd();
        ListView_SetItemState(list, -1, 0, LVIS_SELECTED);
        for (int r : rows) ListView_SetItemState(list, r, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
        Pump(20);
    }
    bool Enabled(ProofingForm* form, int id) { return IsWindowEnabled(GetDlgItem(form->Hwnd(), id)) != FALSE; }
    std::wstring PreviewText(ProofingForm* form) {
        wchar_t text[4000] = {};
        GetDlgItemTextW(form->Hwnd(), IDC_PROOF_PREVIEW, text, 4000);
        return text;
    }
    // Reads the ignored codes from the table, not from the window, to show what was really stored.
    // A missing person gives a null blob of zero bytes.
    std::vector<std::uint16_t> SkipListOfPerson(int person) {
        KRecordset rs(&m_session.database);
        EXPECT_TRUE(rs.OpenF(L"SELECT sb_skiperrors FROM [tblShiBiao] WHERE sb_id=%d", person));
        int bytes = 0;
        const void* blob = rs.IsEOF() ? nullptr : rs.GetBlob(0, bytes);
        return SkipListOf(blob, bytes);
    }
    LinkingContext Context() { return SessionLinkingContext(m_session); }

    // Copied when the fixture is built, before a test body can replace the hook.
    ProofingPersonEditor m_savedEditor = ProofingFormPersonEditor();
};

// Groups start collapsed: each header with no item row after it is opened by
// a double click, as a user opens it (only groups with findings have headers).
void OpenGroups(ProofingForm* form) {
    HWND list = form->List().Hwnd();
    // Opens one group per pass and searches again, because the rows it inserts shift the later
    // headers. At most one pass per group is needed, which bounds the loop.
    for (int guard = 0; guard < kProblemGroupCount; ++guard) {
        const int n = ListView_GetItemCount(list);
        int header = -1;
        // A header is collapsed when the next row is also a header or there is none. With headers
        // at 0, 1 and 2, row 0 is taken first; once it shows an item, the next pass finds the
        // second header.
        for (int r = 0; r < n && header < 0; ++r)
            if (!form->RowAt(r) && (r + 1 >= n || !form->RowAt(r + 1))) header = r;
        if (header < 0) break;
        RECT cell = {};
        // LVM_GETITEMRECT reads the wanted part of the item from the left field, then overwrites
        // the structure with the rectangle.
        cell.left = LVIR_BOUNDS;
        SendMessageW(list, LVM_GETITEMRECT, header, reinterpret_cast<LPARAM>(&cell));
        // A point 60 pixels into the row at half its height: a row from 20 to 40 is hit at 30.
        const LPARAM at = MAKELPARAM(cell.left + 60, (cell.top + cell.bottom) / 2);
        // The message order Windows produces for a double click: down, up, double click, up.
        SendMessageW(list, WM_LBUTTONDOWN, MK_LBUTTON, at);
        SendMessageW(list, WM_LBUTTONUP, 0, at);
        SendMessageW(list, WM_LBUTTONDBLCLK, MK_LBUTTON, at);
        SendMessageW(list, WM_LBUTTONUP, 0, at);
        Pump(10);
        if (ListView_GetItemCount(list) == n) break;  // nothing opened: stop rather than loop
    }
    // The clicks may leave a row selected; the caller gets the list with no selection.
    ListView_SetItemState(list, -1, 0, LVIS_SELECTED);
    Pump(20);
}

}  // namespace

// Follows one person's findings through analysis, ignoring and re-analysis. The root lists a son 甲
// who has no record, while 乙 has a record but is not in that list and carries two dates.
TEST_F(ProofingWindowTest, AnalysesIgnoresAndReanalysesFindings) {
    const int root = AddRow(L"李根", -1, 1, -1, {{L"sb_zi1", L"/甲/"}});
    const int stray =
        AddRow(L"乙", root, 2, 1, {{L"sb_fu", L"李根"}, {L"sb_text", L"，生于同治四年甲子，卒于至元二年"}});
    // Taken before the window opens and compared at the end, so that the whole course must leave
    // the volume's invariants as they were.
    const auto before = CheckVolumeInvariants(Context());
    ProofingForm* form = OpenWindow();
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(IsZoomed(m_frame->proofingWindow->Hwnd()));
    // This link stays disabled until an analysis has run.
    EXPECT_FALSE(Enabled(form, IDC_PROOF_MARK_ALL));
    Click(form, IDC_PROOF_ANALYSE_ALL);
    EXPECT_TRUE(Enabled(form, IDC_PROOF_MARK_ALL));
    ASSERT_TRUE(Has(form, stray, 1611));
    ASSERT_TRUE(Has(form, stray, 2510));
    ASSERT_TRUE(Has(form, stray, 4));
    EXPECT_TRUE(Has(form, root, 1001));  // 甲 has no record
    OpenGroups(form);
    testsupport::SaveWindowScreenshot(m_frame->proofingWindow->Hwnd(), L"proofing-window");

    // Two rows selected: no preview, only ignoring works.
    const int r1 = ListRowOf(form, stray, 1611), r2 = ListRowOf(form, stray, 2510);
    // Both rows must be in the list: -1 passed to Select would address all items.
    ASSERT_GE(r1, 0);
    ASSERT_GE(r2, 0);
    Select(form, {r1});
    EXPECT_NE(PreviewText(form).find(L"乙"), std::wstring::npos);
    EXPECT_TRUE(Enabled(form, IDC_PROOF_REANALYSE));
    EXPECT_TRUE(Enabled(form, IDC_PROOF_FIX_RELATION) == false);  // no relation to propose
    Select(form, {r1, r2});
    EXPECT_EQ(PreviewText(form), L"");
    EXPECT_FALSE(Enabled(form, IDC_PROOF_FIX_RELATION));
    EXPECT_FALSE(Enabled(form, IDC_PROOF_DATE_TABLE));
    EXPECT_FALSE(Enabled(form, IDC_PROOF_REANALYSE));
    EXPECT_TRUE(Enabled(form, IDC_PROOF_IGNORE));
    Click(form, IDC_PROOF_IGNORE);
    EXPECT_FALSE(Has(form, stray, 1611));
    EXPECT_FALSE(Has(form, stray, 2510));
    EXPECT_TRUE(Has(form, stray, 4));
    const std::vector<std::uint16_t> skip = SkipListOfPerson(stray);
    // The size and the sum together accept the two codes in either order.
    ASSERT_EQ(skip.size(), 2u);
    EXPECT_EQ(skip[0] + skip[1], 1611 + 2510);
    // A full analysis must honour the stored skip list: the two ignored findings stay away while
    // the third returns.
    Click(form, IDC_PROOF_ANALYSE_ALL);
    EXPECT_FALSE(Has(form, stray, 1611));
    EXPECT_FALSE(Has(form, stray, 2510));
    EXPECT_TRUE(Has(form, stray, 4));

    // The era corrected: re-analysis removes the row; a new era fault of the
    // same group takes the old row's place.
    OpenGroups(form);
    // A direct UPDATE bypasses PersonCache, so the row is read back and handed to Refresh before
    // the form analyses the person again.
    ASSERT_TRUE(m_session.database.ExecF(L"UPDATE [tblShiBiao] SET sb_text='，卒于至元三年' WHERE sb_id=%d", stray));
    PersonRecord edited;
    {
        KRecordset rs(&m_session.database);
        ASSERT_TRUE(rs.OpenF(L"SELECT * FROM [tblShiBiao] WHERE sb_id=%d", stray));
        ReadPersonFields(rs, &edited, PersonReadContext{&m_session.database});
    }
    PersonCache::Refresh(edited);
    // The position is kept to check that the renewed finding stands in the same row.
    const int eraRow = ListRowOf(form, stray, 4);
    ASSERT_GE(eraRow, 0);
    Select(form, {eraRow});
    Click(form, IDC_PROOF_REANALYSE);
    EXPECT_EQ(ListRowOf(form, stray, 4), eraRow);  // 至元三年 is as ambiguous: same place
    ASSERT_TRUE(m_session.database.ExecF(L"UPDATE [tblShiBiao] SET sb_text='，卒于嘉庆元年' WHERE sb_id=%d", stray));
    {
        KRecordset rs(&m_session.database);
        ASSERT_TRUE(rs.OpenF(L"SELECT * FROM [tblShiBiao] WHERE sb_id=%d", stray));
        ReadPersonFields(rs, &edited, PersonReadContext{&m_session.database});
    }
    PersonCache::Refresh(edited);
    Select(form, {ListRowOf(form, stray, 4)});
    Click(form, IDC_PROOF_REANALYSE);
    // The era is now clear and the two other codes are on the skip list, so the person has no
    // finding left.
    EXPECT_EQ(CountOf(form, stray), 0);
    EXPECT_EQ(CheckVolumeInvariants(Context()), before);
}

// Repairs a wrong relation, then makes the same repair and an ignore fail by deleting the record
// under the window.
TEST_F(ProofingWindowTest, RelationRepairAndFailedWritesLeaveTheRowAsItWas) {
    const int root = AddRow(L"李根", -1, 1, -1, {{L"sb_zi1", L"/甲/"}, {L"sb_nv1", L"/女乙/"}});
    AddRow(L"甲", root, 2, 1, {{L"sb_fu", L"李根"}});
    // The father names 女乙 among sb_nv1, yet her row carries relation 1 like 甲 from sb_zi1; the
    // repair is expected to store 100.
    const int daughter = AddRow(L"女乙", root, 2, 1, {{L"sb_fu", L"李根"}});  // a son's code
    ProofingForm* form = OpenWindow();
    ASSERT_NE(form, nullptr);
    Click(form, IDC_PROOF_ANALYSE_ALL);
    OpenGroups(form);
    const int row = ListRowOf(form, daughter, 1711);
    ASSERT_GE(row, 0);
    Select(form, {row});
    EXPECT_TRUE(Enabled(form, IDC_PROOF_FIX_RELATION));

    std::vector<std::wstring> asked;
    // Says yes to each box and keeps its text. It stays in force for the rest of the test, so the
    // list is cleared before each later action that counts boxes.
    KScopedMessageBoxResponder answers([&](const KMessageBoxRequest& r) {
        asked.push_back(r.text);
        return IDYES;
    });
    Click(form, IDC_PROOF_FIX_RELATION);
    // The question comes first, then the report of the outcome; rfind from position 0 checks how
    // each text begins.
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0].rfind(L"通常父子关系不正确", 0), 0u);
    EXPECT_EQ(asked[1].rfind(L"父子关系已经自动修复", 0), 0u);
    EXPECT_EQ(m_session.database.QueryIntF(L"SELECT sb_bei FROM [tblShiBiao] WHERE sb_id=%d", daughter), 100);
    // The repair uses up the proposal, so the link goes off although the finding is still listed.
    EXPECT_FALSE(Enabled(form, IDC_PROOF_FIX_RELATION));
    EXPECT_TRUE(Has(form, daughter, 1711));  // the row stays
    // The new relation must reach the cache as well as the table.
    EXPECT_EQ(PersonCache::Find(daughter)->record.sb_bei, 100);

    // A record gone meanwhile: the repair is refused and told, the row keeps its proposal.
    Click(form, IDC_PROOF_ANALYSE_ALL);
    const int stray = AddRow(L"外人", root, 2, 1, {{L"sb_fu", L"李根"}});
    // Naming 外人 in the father's sb_nv1 while the row has relation 1 sets up the same finding as
    // for 女乙.
    ASSERT_TRUE(m_session.database.ExecF(L"UPDATE [tblShiBiao] SET sb_nv1='/女乙/外人/' WHERE sb_id=%d", root));
    Click(form, IDC_PROOF_ANALYSE_ALL);
    OpenGroups(form);
    const int strayRow = ListRowOf(form, stray, 1711);
    ASSERT_GE(strayRow, 0);
    Select(form, {strayRow});
    // Deleted behind the form's back: the finding stays listed and selected, but the write has no
    // row to change.
    ASSERT_TRUE(m_session.database.ExecF(L"DELETE FROM [tblShiBiao] WHERE sb_id=%d", stray));
    asked.clear();
    Click(form, IDC_PROOF_FIX_RELATION);
    // The question is still asked, since the missing record comes to light when the repair is
    // written.
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[1], L"无法保存到数据库，资料没有改变！");
    // A value of -1 means no proposal; the failed write must not clear it, so the user can try
    // again.
    EXPECT_NE(form->RowAt(strayRow)->proposedRelation, -1);
    EXPECT_TRUE(Enabled(form, IDC_PROOF_FIX_RELATION));
    // Ignoring it cannot be stored either: the row stays.
    asked.clear();
    Click(form, IDC_PROOF_IGNORE);
    // Ignoring asks no question, so the failure message is the one box.
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0], L"无法保存到数据库，资料没有改变！");
    EXPECT_TRUE(Has(form, stray, 1711));
}

// Drives the frame's modify and delete commands, which take their person from the finding selected
// in the window.
TEST_F(ProofingWindowTest, RecordCommandsActOnTheSelectedFinding) {
    const int root = AddRow(L"李根", -1, 1, -1, {{L"sb_zi1", L"/甲/"}});
    const int stray = AddRow(L"乙", root, 2, 1, {{L"sb_fu", L"李根"}, {L"sb_text", L"，生于同治四年甲子"}});
    ProofingForm* form = OpenWindow();
    ASSERT_NE(form, nullptr);
    Click(form, IDC_PROOF_ANALYSE_ALL);
    OpenGroups(form);
    std::vector<std::pair<int, std::wstring>> edits;
    // Records the call in place of opening an editor, and reports success by returning true.
    ProofingFormPersonEditor() = [&](GenealogySession&, int person, const std::wstring& select) {
        edits.emplace_back(person, select);
        return true;
    };
    Select(form, {ListRowOf(form, stray, 2510)});
    Command(ID_EDIT_MODIFY_RECORD);
    ASSERT_EQ(edits.size(), 1u);
    EXPECT_EQ(edits[0].first, stray);
    // Of the text ，生于同治四年甲子 the editor is given just the part the finding is about, to be selected
    // there.
    EXPECT_EQ(edits[0].second, L"同治四年甲子");
    // F2 on the list does the same.
    NMLVKEYDOWN key = {};
    // The notification a list view sends its parent for a key press, built by hand so that the
    // test does not depend on keyboard focus.
    key.hdr.hwndFrom = form->List().Hwnd();
    key.hdr.idFrom = IDC_PROOF_LIST;
    key.hdr.code = LVN_KEYDOWN;
    key.wVKey = VK_F2;
    SendMessageW(form->Hwnd(), WM_NOTIFY, IDC_PROOF_LIST, reinterpret_cast<LPARAM>(&key));
    EXPECT_EQ(edits.size(), 2u);

    // Deleting the record removes every row of the person.
    ASSERT_GE(CountOf(form, stray), 2);
    // Agrees to any question the deletion asks. The person had at least two rows, so the checks
    // below cover more than the selected one.
    KScopedMessageBoxResponder yes([](const KMessageBoxRequest&) { return IDYES; });
    Command(ID_EDIT_DELETE_RECORD);
    // The record must be gone from all three places: the table, the window and the cache.
    EXPECT_EQ(m_session.database.QueryIntF(L"SELECT COUNT(*) FROM [tblShiBiao] WHERE sb_id=%d", stray), 0);
    EXPECT_EQ(CountOf(form, stray), 0);
    EXPECT_EQ(PersonCache::Find(stray), nullptr);
}

// A write rolled back while the window holds the loaded cache leaves no
// person in the cache that the table does not hold.
TEST_F(ProofingWindowTest, ARolledBackInsertLeavesTheCacheAsTheTable) {
    AddRow(L"李根", -1, 1, -1);
    ProofingForm* form = OpenWindow();
    ASSERT_NE(form, nullptr);
    Click(form, IDC_PROOF_ANALYSE_ALL);
    // Without a loaded cache the checks below would pass without showing anything.
    ASSERT_TRUE(PersonCache::IsActive());
    int id = -1;
    {
        // No commit follows, so leaving the block rolls the insert back.
        KTransaction unit(m_session.database);
        PersonRecord r;
        r.sb_min = L"李新";
        r.sb_fuid = -1;
        r.sb_shi = 1;
        id = WritePersonRow(m_session.database, L"[tblShiBiao]", r);
        ASSERT_GT(id, 0);
        // The id exists only after the insert and has to be in the record before it is queued for
        // the cache.
        r.sb_id = id;
        // The person enters the cache at commit, not here; adding at once would leave an entry
        // whose row the rollback removes.
        PersonCache::AddWhenCommitted(m_session.database, r);
    }  // rolled back
    EXPECT_EQ(PersonCache::Find(id), nullptr);
    // A fresh analysis must not bring up the undone person either.
    Click(form, IDC_PROOF_ANALYSE_ALL);
    EXPECT_EQ(CountOf(form, id), 0);
}
