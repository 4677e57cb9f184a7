/*
 * Prepares a genealogy with a small family, opens the import window over it and gives tests the
 * means to work that window through its controls. SetUp redirects file dialogs and message boxes
 * before the import command, so choosing a file takes the path from a global and each box is
 * recorded and answered from a member. Tests build a document, open it, mark or select tree items
 * with simulated input, then compare tree, label, messages and database. Keyboard state, dialog
 * hooks and the form's static settings outlast a window, so TearDown puts them back.
 */
#pragma once
// The import window made by 导入 in the frame, driven as a user does: files
// chosen through the file-dialog seam, message boxes answered and recorded.
#include "entry/ExchangeDocument.h"
#include "entry/PersonPreview.h"
#include "framework/KFileDialogs.h"
#include "framework/KMessageBox.h"
#include "framework/KMessageSeam.h"
#include "framework/KPathHelpers.h"
#include "framework/KRecordset.h"
#include "framework/KTreeCtrl.h"
#include "shell/ImportText.h"
#include "shell/ImportWindow.h"
#include "shell/ResultWindow.h"
#include "lineage/LineageResources.h"
#include "shell/FindDialogs.h"
#include "shell/ShellResources.h"
#include "shell/ZpExport.h"
#include "shell/tests/FindGenealogy.h"
#include "shell/tests/ui/MainFrameFixture.h"
#include "testsupport/Screenshot.h"

#include <commctrl.h>

#include <cwchar>
#include <map>

// The path the next open dialog returns. Empty means the user cancels, and TearDown empties it so
// that no test inherits a choice.
inline std::wstring g_chosenFile;
inline std::wstring g_savedFile;

// Returning FALSE without touching the buffer is how the real dialog reports a cancel.
inline BOOL WINAPI ImportSaveFile(OPENFILENAMEW* ofn) {
    if (g_savedFile.empty()) return FALSE;
    std::wcsncpy(ofn->lpstrFile, g_savedFile.c_str(), ofn->nMaxFile);
    return TRUE;
}

inline BOOL WINAPI ImportChooseFile(OPENFILENAMEW* ofn) {
    if (g_chosenFile.empty()) return FALSE;
    std::wcsncpy(ofn->lpstrFile, g_chosenFile.c_str(), ofn->nMaxFile);
    return TRUE;
}

// One tree entry with the text of its parent, which is empty for a root item; this lets a test
// compare the nesting without handles.
struct ShownItem {
    std::wstring text, parent;
};

class ImportWindowTest : public MainFrameTest {
protected:
    void SetUp() override {
        MainFrameTest::SetUp();
        MakeGenealogy(L"李氏宗谱", 0);
        Start();
        // The context and the assigner refer to each other: the assigner is built from m_context,
        // which then gets its address. Both are members, so the links hold for the whole test.
        m_context = SessionLinkingContext(m_session);
        m_context.dialogs = &m_dialogs;
        m_assigner = std::make_unique<BlockLineageAssigner>(m_context);
        m_context.lineages = m_assigner.get();
        ASSERT_EQ(InsertFounder(m_context, kFindFounder, 1), 1);
        // Inserted after the founder and in list order, because each text names a father who has
        // to be in the table by then.
        for (const wchar_t* text : kFindFamily) ASSERT_GT(InsertPersonText(m_context, text), 0);
        ImportForm::ForgetMoveAnswer();
        ImportForm::SetLinkingDialogs(&m_dialogs);
        KFileDialogCalls calls;
        calls.getOpenFileName = ImportChooseFile;
        calls.getSaveFileName = ImportSaveFile;
        SetFileDialogCalls(&calls);
        // The answer is read when a box appears, not when the responder is made, so a test can
        // change m_answer between two steps.
        m_responder = std::make_unique<KScopedMessageBoxResponder>([this](const KMessageBoxRequest& r) {
            m_messages.push_back(r.text);
            return m_answer;
        });
        Command(ID_FILE_IMPORT);
        auto* window = dynamic_cast<ImportWindow*>(m_frame->Singleton(SingletonKind::Import));
        ASSERT_NE(window, nullptr);
        m_window = window->Hwnd();
        m_form = window->Form();
        ASSERT_NE(m_form->Hwnd(), nullptr);
    }
    void TearDown() override {
        // The responder's lambda holds this, so it goes before the fixture's other state is taken
        // apart.
        m_responder.reset();
        SetFileDialogCalls(nullptr);
        g_chosenFile.clear();
        g_savedFile.clear();
        ImportForm::ForgetMoveAnswer();
        // The form must not keep a pointer to m_dialogs, which dies with this fixture object.
        ImportForm::SetLinkingDialogs(nullptr);
        // The key state belongs to the thread, not to the window, so a test that ended with Ctrl
        // held would change how the next one's clicks are taken.
        BYTE keys[256] = {};
        GetKeyboardState(keys);
        keys[VK_CONTROL] = 0;
        SetKeyboardState(keys);
        m_assigner.reset();
        MainFrameTest::TearDown();
    }

    std::wstring Exported() {
        const std::wstring path = m_root.File(L"李氏.ZP");
        // A file left by an earlier call in the same test is removed first, so each call exports
        // into a new document.
        DeleteFileW(path.c_str());
        ZpExportChoice choice;
        choice.path = path;
        choice.volumes = {2};
        choice.fatherLinks = true;
        EXPECT_EQ(ExportToZpDocument(m_session, choice), ZpExportOutcome::Exported);
        return path;
    }
    // A document of one volume "卷一" holding the records.
    std::wstring Document(const wchar_t* name, const std::wstring& key, const std::vector<ZpRecord>& records,
                          int sushiMode = 0) {
        const std::wstring path = m_root.File(name);
        ZpConfig config;
        config.userinfo = key;
        config.sushiMode = sushiMode;
        EXPECT_EQ(ZpDocument::Create(path.c_str(), config), ZpDocument::CreateResult::Created);
        KDatabase doc;
        EXPECT_TRUE(ZpDocument::Open(doc, path.c_str()));
        // With no records the volume is not made either, which gives a document without volumes.
        if (!records.empty()) {
            EXPECT_GT(ZpDocument::AddVolume(doc, L"卷一"), 0);
        }
        // The last argument is true only for a document of mode 0, so a record's insertion follows
        // the mode written in the configuration.
        for (const ZpRecord& r : records) EXPECT_GT(ZpDocument::InsertRecord(doc, L"卷一", r, sushiMode == 0), 0);
        return path;
    }
    // A father of -1 makes a root. The remaining fields keep their defaults, and tests fill them
    // in on the returned copy.
    static ZpRecord Record(int id, const wchar_t* text, int father, int generation = 2) {
        ZpRecord r;
        r.id = id;
        r.text = text;
        r.father = father;
        r.generation = generation;
        return r;
    }
    HWND Tree() const { return Item(IDC_IMPORT_SOURCE_TREE); }
    // A click of the mouse at a point of the source tree, the cursor moved there.
    void ClickTree(POINT client) {
        POINT screen = client;
        ClientToScreen(Tree(), &screen);
        // The messages carry the point, but a tree's click notification does not, so the cursor
        // has to be at the same place for code that asks where it is.
        SetCursorPos(screen.x, screen.y);
        // Both messages are queued before pumping, because the tree waits inside its button-down
        // handling for the release; sending the press would block there.
        PostMessageW(Tree(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(client.x, client.y));
        PostMessageW(Tree(), WM_LBUTTONUP, 0, MAKELPARAM(client.x, client.y));
        Pump(80);
    }
    RECT TextRect(HTREEITEM item) const {
        RECT r{};
        TreeView_GetItemRect(Tree(), item, &r, TRUE);
        return r;
    }
    int ImageOf(HTREEITEM item) const {
        TVITEMW tv{};
        tv.mask = TVIF_IMAGE;
        tv.hItem = item;
        TreeView_GetItem(Tree(), &tv);
        return tv.iImage;
    }
    // "1" or "0" per root item, marked or not.
    std::wstring RootMarks() const {
        std::wstring marks;
        // Reads the marks from the form's own records and not from the tree's images, so "10"
        // means that the first root is marked and the second is not.
        for (int node : m_form->Source().Roots())
            marks += m_form->Source().Nodes()[static_cast<size_t>(node)].item.marked ? L'1' : L'0';
        return marks;
    }
    std::vector<HTREEITEM> RootItems() const {
        std::vector<HTREEITEM> items;
        KTreeCtrl tree(Tree());
        for (HTREEITEM at = tree.GetRoot(); at; at = tree.GetNextSibling(at)) items.push_back(at);
        return items;
    }
    // A click on the check image of the root item: its mark toggles.
    void SetMark(size_t index) {
        // The rectangle is taken afresh for each click, since rows move as items are imported or
        // deleted. An index past the last root throws from at().
        const RECT text = TextRect(RootItems().at(index));
        ClickTree({text.left - 12, text.top + 7});
    }
    // A click on the first, then Ctrl-clicks on the others.
    void SelectForList(const std::vector<HTREEITEM>& items, std::initializer_list<size_t> chosen) {
        bool first = true;
        for (size_t i : chosen) {
            // Ctrl is up for the first item, which starts a new selection, and down for the
            // others, which add to it. The form handles the change inside the select call, so the
            // key state has to be set before it.
            HoldControl(!first);
            TreeView_SelectItem(Tree(), items[i]);
            first = false;
        }
        HoldControl(false);
    }
    static void HoldControl(bool down) {
        // The whole table is read and written back with one entry changed, so other keys keep
        // their state. The high bit, 0x80, means down. This works because the window runs on the
        // test's own thread, whose key state GetKeyState reads.
        BYTE keys[256] = {};
        GetKeyboardState(keys);
        keys[VK_CONTROL] = down ? 0x80 : 0;
        SetKeyboardState(keys);
    }

    // Chooses the file with button 2076 as a user does.
    void Open(const std::wstring& path) {
        g_chosenFile = path;
        // The click is sent, so the file has been chosen and handled when the call returns;
        // pumping then lets posted messages through.
        SendMessageW(Item(IDC_IMPORT_CHOOSE_FILE), BM_CLICK, 0, 0);
        Pump(30);
    }
    HWND Item(int id) const { return GetDlgItem(m_form->Hwnd(), id); }
    std::wstring Text(int id) const {
        // Text longer than 999 characters is cut off, as the buffer also holds the terminator.
        wchar_t text[1000] = {};
        GetWindowTextW(Item(id), text, 1000);
        return text;
    }
    std::vector<ShownItem> SourceItems() const {
        std::vector<ShownItem> items;
        KTreeCtrl tree(Item(IDC_IMPORT_SOURCE_TREE));
        for (HTREEITEM item = tree.GetRoot(); item; item = tree.GetNextInOrder(item)) {
            HTREEITEM parent = tree.GetParent(item);
            items.push_back({std::wstring(tree.GetItemText(item)),
                             parent ? std::wstring(tree.GetItemText(parent)) : std::wstring()});
        }
        return items;
    }
    // Only 2076 is enabled, the tree and label are empty, no document is held.
    void ExpectNothingOpen() {
        EXPECT_FALSE(m_form->HasDocument());
        EXPECT_TRUE(SourceItems().empty());
        EXPECT_EQ(Text(IDC_IMPORT_FILE_LABEL), L"");
        EXPECT_TRUE(m_form->OpenedPath().IsEmpty());
        EXPECT_TRUE(IsWindowEnabled(Item(IDC_IMPORT_CHOOSE_FILE)));
        for (int id : {IDC_IMPORT_START, IDC_IMPORT_FIND, IDC_IMPORT_MARK_ALL, IDC_IMPORT_MARK_NONE, IDC_IMPORT_EDIT})
            EXPECT_FALSE(IsWindowEnabled(Item(id))) << id;
    }
    // As ExpectNothingOpen, with the label left to say what happened.
    void ExpectNothingOpenButTheLabel() {
        EXPECT_FALSE(m_form->HasDocument());
        EXPECT_TRUE(m_form->OpenedPath().IsEmpty());
        for (int id : {IDC_IMPORT_START, IDC_IMPORT_FIND, IDC_IMPORT_MARK_ALL, IDC_IMPORT_DELETE, IDC_IMPORT_EDIT})
            EXPECT_FALSE(IsWindowEnabled(Item(id))) << id;
    }
    std::wstring TakeMessages() {
        // Returns the recorded messages, one to a line, and empties the list, so the next call
        // shows only what came after; an empty result means that no box appeared.
        std::wstring all;
        for (const std::wstring& m : m_messages) all += m + L"\n";
        m_messages.clear();
        return all;
    }

    LinkingContext m_context;
    ScriptedDialogs m_dialogs;
    std::unique_ptr<BlockLineageAssigner> m_assigner;
    std::vector<std::wstring> m_messages;
    int m_answer = IDOK;
    std::unique_ptr<KScopedMessageBoxResponder> m_responder;
    HWND m_window = nullptr;
    // The form belongs to the window in the frame; the pointer is good only while that window is
    // open.
    ImportForm* m_form = nullptr;
};

// The rows of the document's volume 卷一, by ID.
inline int DocumentRows(const std::wstring& path) {
    KDatabase doc;
    // -1 tells a document that cannot be opened from one whose volume is empty, which gives 0.
    if (!ZpDocument::Open(doc, path.c_str())) return -1;
    return doc.QueryInt(L"SELECT COUNT(*) FROM \"卷一\"");
}

// ID, 父辈 and 世数 of every row of the document's volume, by ID, and the name.
inline std::wstring DocumentTree(const std::wstring& path, const wchar_t* table = L"卷一") {
    KDatabase doc;
    // Failures come back as text in brackets, so a failed comparison shows whether the document or
    // its table was missing.
    if (!ZpDocument::Open(doc, path.c_str())) return L"(no document)";
    KRecordset rows(&doc);
    if (!rows.Open(
            (L"SELECT ID, 父辈, 世数, PUWEN FROM " + KDatabase::QuoteIdentifier(table) + L" ORDER BY ID").c_str()))
        return L"(no table)";
    std::wstring all;
    // Each row becomes ID:father:generation:text and a space, so one string comparison covers
    // order, nesting and generations together.
    for (; !rows.IsEOF(); rows.MoveNext())
        all += std::to_wstring(rows.GetInt(0, 0)) + L":" + std::to_wstring(rows.GetInt(1, 0)) + L":" +
               std::to_wstring(rows.GetInt(2, 0)) + L":" + rows.GetText(3) + L" ";
    return all;
}
