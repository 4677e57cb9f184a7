#pragma once
// The data-entry window on a genealogy made the way the wizard makes it: the
// frame opens it, command 40094 makes the window, and the tests type into its
// form with WM_CHAR as a user would.
#include "shell/tests/ui/MainFrameFixture.h"
#include "shell/tests/GenealogyRows.h"

#include "entry/DataEntryWindow.h"
#include "entry/EntryResources.h"
#include "framework/KMessageSeam.h"
#include "framework/KRecordset.h"
#include "lineage/LineageNameText.h"
#include "settings/LayoutSettings.h"
#include "shell/NewGenealogyFile.h"
#include "shell/ShellResources.h"
#include "textengine/GenealogyTextEngine.h"
#include "textengine/LinkingContext.h"
#include "textengine/VolumeInvariants.h"
#include "textengine/BoundQuery.h"

#include <commctrl.h>

#include <cstdio>
#include <string>
#include <vector>

inline std::string Utf8(const std::wstring& w) {
    std::string out(w.size() * 3 + 1, '\0');
    const int n = WideCharToMultiByte(CP_UTF8, 0, w.c_str(), static_cast<int>(w.size()), out.data(),
                                      static_cast<int>(out.size()), nullptr, nullptr);
    out.resize(n > 0 ? static_cast<size_t>(n) : 0);
    return out;
}

class EntryWindowTest : public MainFrameTest {
protected:
    void SetUp() override {
        MainFrameTest::SetUp();
        // No box waits for a person: each is recorded and answered OK unless
        // a test answers otherwise.
        AnswerBoxes(IDOK);
    }
    void TearDown() override {
        for (const std::wstring& text : m_boxTexts) std::printf("box: %s\n", Utf8(text).c_str());
        m_boxes.reset();
        MainFrameTest::TearDown();
    }

    // The wizard's genealogy 李氏宗谱 with its founder.
    void MakeWizardGenealogy(const wchar_t* founderText = L"李始祖，生子二/李德/李仁/", int founderGeneration = 1,
                             bool oldBookLineages = false) {
        NewGenealogyPlan plan;
        plan.programFolder = m_root.Path();
        plan.key = InstallationKey();
        plan.name = L"李氏宗谱";
        plan.surname = L"李";
        plan.founderGeneration = founderGeneration;
        plan.lineageName = L"李氏世系";
        LineageNameParts parts;
        parts.name = parts.chartName = plan.lineageName;
        plan.lineageText = PackLineageName(parts);
        plan.generationsPerLineage = 5;
        plan.generationsPerChart = 5;
        plan.oldBookLineages = oldBookLineages;
        GenealogyTextEngine engine;
        PersonRecord founder;
        KString text = founderText;
        ASSERT_TRUE(engine.ParseEntry(text, &founder, true)) << engine.GetErrorCode();
        founder.sb_fu = L"始祖";
        std::wstring path;
        ASSERT_EQ(CreateNewGenealogyFile(plan, founder, engine, path), NewGenealogyFailure::None);
    }

    // Opens the frame on the genealogy and the entry window in it.
    void OpenEntryWindow() {
        Start();
        Command(ID_EDIT_ENTER_RECORDS);
        auto* window = static_cast<DataEntryWindow*>(m_frame->entryWindow);
        ASSERT_NE(window, nullptr);
        m_window = window;
        m_form = window->Form();
        ASSERT_NE(m_form, nullptr);
        ASSERT_NE(m_form->Hwnd(), nullptr);
    }

    // Message boxes are answered (answer) and their texts recorded.
    void AnswerBoxes(int answer) {
        m_boxes.reset();
        m_boxes = std::make_unique<KScopedMessageBoxResponder>([this, answer](const KMessageBoxRequest& r) {
            m_boxTexts.push_back(r.text ? r.text : L"");
            return answer;
        });
    }

    HWND Control(int id) const { return GetDlgItem(m_form->Hwnd(), id); }
    HWND Rich() const { return Control(IDC_ENTRY_TEXT); }

    // Each character posted as WM_CHAR to the rich edit ("\r" is Enter) and
    // dispatched by the program's loop.
    void Type(const std::wstring& text) {
        SetFocus(Rich());
        for (wchar_t c : text) PostMessageW(Rich(), WM_CHAR, c, 1);
        Pump(40);
    }
    std::wstring RichText() const {
        const int n = GetWindowTextLengthW(Rich());
        std::wstring text(static_cast<size_t>(n) + 1, L'\0');
        GetWindowTextW(Rich(), text.data(), n + 1);
        text.resize(static_cast<size_t>(n));
        return text;
    }
    void Click(int id) {
        SendMessageW(Control(id), BM_CLICK, 0, 0);
        Pump(20);
    }
    // Replaces the rich edit's text and presses 添加 (for texts whose typing
    // is not what a test is about).
    void Enter(const std::wstring& text) {
        SetWindowTextW(Rich(), text.c_str());
        Pump(5);
        Click(IDOK);
    }

    LinkingContext Context() { return LinkingContext::Read(m_session.database, L"tblShiBiao", m_session.layout); }
    int PersonCount() { return m_session.database.QueryInt(L"SELECT COUNT(*) FROM [tblShiBiao]"); }
    int IdOf(const wchar_t* name, int nth = 0) {
        BoundQuery q(m_session.database,
                     L"SELECT sb_id FROM [tblShiBiao] WHERE sb_min=?1 ORDER BY sb_id LIMIT 1 OFFSET %d", nth);
        q.Bind(1, name);
        return q.Next() ? q.Int(0) : -1;
    }
    int Column(int id, const wchar_t* column) {
        return m_session.database.QueryIntF(L"SELECT %s FROM [tblShiBiao] WHERE sb_id=%d", column, id);
    }
    std::wstring Text(int id, const wchar_t* column) {
        BoundQuery q(m_session.database, L"SELECT %s FROM [tblShiBiao] WHERE sb_id=?1", column);
        q.Bind(1, id);
        return q.Next() ? q.Text(0) : std::wstring();
    }
    // Every row and lineage of the genealogy as one text: what "nothing
    // written" compares.
    std::wstring Snapshot() { return GenealogyRows(m_session.database); }
    void ExpectSound() {
        const std::vector<std::wstring> faults = CheckVolumeInvariants(Context());
        EXPECT_TRUE(faults.empty()) << Utf8(JoinInvariantFaults(faults));
    }

    // The tree: item labels, an item's parent's person.
    std::wstring Label(HTREEITEM item) const { return m_form->Tree().GetItemText(item).GetString(); }
    int PersonOf(HTREEITEM item) const {
        const MemberNodeData* data = item ? m_form->NodeData(item) : nullptr;
        return data ? data->personId : -1;
    }
    int TreeParentOf(int personId) const {
        HTREEITEM item = m_form->ItemOfPerson(personId);
        return item ? PersonOf(m_form->Tree().GetParent(item)) : -2;
    }
    // Person ids of the tree in pre-order.
    std::vector<int> TreeOrder() const {
        std::vector<int> ids;
        for (HTREEITEM item = m_form->Tree().GetRoot(); item; item = m_form->Tree().GetNextInOrder(item))
            ids.push_back(PersonOf(item));
        return ids;
    }
    std::vector<int> PrintOrder() {
        std::vector<int> ids;
        KRecordset rows(&m_session.database);
        if (rows.Open(L"SELECT sb_id FROM [tblShiBiao] ORDER BY sb_prnord"))
            for (; !rows.IsEOF(); rows.MoveNext()) ids.push_back(rows.GetInt(0, -1));
        return ids;
    }
    void SelectPerson(int personId) {
        HTREEITEM item = m_form->ItemOfPerson(personId);
        ASSERT_NE(item, nullptr);
        TreeView_SelectItem(m_form->Tree().Hwnd(), item);
        SetFocus(m_form->Tree().Hwnd());
        Pump(10);
    }

    DataEntryWindow* m_window = nullptr;
    DataEntryDialog* m_form = nullptr;
    std::unique_ptr<KScopedMessageBoxResponder> m_boxes;
    std::vector<std::wstring> m_boxTexts;
};
