// Adding a genealogy through the wizard from the start without any genealogy
// and from the chooser's 添加宗谱 button, driven in this process from a
// thread timer that answers whichever window is in front.
#include "framework/DatabaseSettings.h"
#include "framework/KDatabase.h"
#include "framework/KMessageSeam.h"
#include "framework/KWizard.h"
#include "shell/ShellResources.h"
#include "shell/data/DatabaseKeyStore.h"
#include "shell/GenealogyOpening.h"
#include "shell/data/GenealogySchema.h"
#include "shell/data/GenealogySession.h"
#include "shell/MainFrame.h"
#include "testsupport/Screenshot.h"
#include "testsupport/TestFiles.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// The top-level windows of this thread that are shown.
std::vector<HWND> ThreadWindows() {
    // The vector travels through the callback's LPARAM because a callback without captures cannot
    // reach it otherwise. Returning TRUE keeps the enumeration going to the last window.
    std::vector<HWND> found;
    ::EnumThreadWindows(
        ::GetCurrentThreadId(),
        [](HWND hwnd, LPARAM param) CALLBACK -> BOOL {
            if (::IsWindowVisible(hwnd)) reinterpret_cast<std::vector<HWND>*>(param)->push_back(hwnd);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found;
}

// The wizard's object is found through a window property. A window without that property gives
// null, which the cancel test uses to tell a wizard from another window of the same caption.
KWizard* WizardOf(HWND hwnd) { return static_cast<KWizard*>(::GetPropW(hwnd, L"QZVLIB_KWIZARD_DIALOG")); }

// SendMessageW returns only when the command has been handled. If the button opens a modal window,
// that window's whole life passes inside this call.
void Press(HWND dialog, int id) {
    ::SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(::GetDlgItem(dialog, id)));
}

// Walks the wizard through its pages with the least a genealogy needs and
// presses Finish; the pages reached are recorded.
void FinishWizard(HWND dialog, const wchar_t* name, std::vector<int>& pages) {
    KWizard* wizard = WizardOf(dialog);
    // The page is looked up anew on each call, because different pages reuse the same field ids.
    // IDC_WIZARD_FIELD1 is the surname on one page and the founder's name on another.
    auto field = [&](int id) { return ::GetDlgItem(wizard->PageWindow(wizard->CurrentPage()), id); };
    // The page is recorded before the press, since afterwards CurrentPage names the next one. The
    // last press ends the wizard, and nothing here touches the dialog after it.
    auto next = [&] {
        pages.push_back(wizard->CurrentPage());
        Press(dialog, KWizard::kNextId);
    };
    next();  // welcome
    ::SetWindowTextW(field(IDC_WIZARD_FIELD0), name);
    ::SetWindowTextW(field(IDC_WIZARD_FIELD1), L"陈");
    // Five presses lead from page 1, the name, past page 5, the lineage, to the founder on page 6.
    // With the welcome page before and three presses after, nine pages, 0 to 8, are recorded.
    for (int i = 0; i < 5; ++i) next();  // name, poem, work mode, style, lineage
    ::SetWindowTextW(field(IDC_WIZARD_FIELD1), L"陈一公");
    next();  // founder
    ::SetWindowTextW(field(IDC_WIZARD_FIELD0), L"字子明。");
    next();  // founder's text
    next();  // Finish
}

// One step of the script: run once the window of its caption is shown.
struct Step {
    const wchar_t* caption;
    std::function<void(HWND)> run;
};
constexpr wchar_t kWizardCaption[] = L"添加宗谱";
constexpr wchar_t kChooserCaption[] = L"选择宗谱";

// A list of steps played in order by a thread timer. The timer procedure gets no user pointer, so
// the running script is reached through the static current, and only one script can run at a time.
struct Script {
    std::vector<Step> steps;
    size_t done = 0;
    static Script* current;

    static void CALLBACK Tick(HWND, UINT, UINT_PTR timer, DWORD) {
        Script* s = current;
        // With no script or no step left, the timer stops itself. This also ends a timer that
        // outlives its test.
        if (!s || s->done >= s->steps.size()) {
            ::KillTimer(nullptr, timer);
            return;
        }
        // Only the next step's caption is looked for. If its window is not up yet the tick does
        // nothing, and a later tick tries again.
        for (HWND hwnd : ThreadWindows()) {
            wchar_t caption[64] = {};
            ::GetWindowTextW(hwnd, caption, 64);
            if (wcscmp(caption, s->steps[s->done].caption) != 0) continue;
            Step step = s->steps[s->done++];  // advanced first: a step may run a nested loop
            step.run(hwnd);
            // One step per tick: the step may have closed windows, so the rest of the list can no
            // longer be relied on.
            return;
        }
    }
};
Script* Script::current = nullptr;

// Gives each test its own program folder with a fresh key and an open session to inspect. The
// genealogies lie in m_data below it, and the wizard and the chooser are worked by a Script.
class AddGenealogyTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The folder is only named here, not created. The cancel test relies on that when it
        // checks that the folder still does not exist.
        m_data = m_root.File(L"ZPDATA");
        // The wizard reads the key file of the program folder, as the start does.
        SetInstallationKey(CreateKeyStore(m_root.File(kKeyStoreFileName).c_str()));
        ASSERT_NE(InstallationKey(), nullptr);
        SetGenealogyFolderForTesting(m_data.c_str());
        // Loading this library registers the rich edit window class. The static keeps it to one
        // load for the whole process.
        static HMODULE richEdit = ::LoadLibraryW(L"Msftedit.dll");
        ASSERT_NE(richEdit, nullptr);
    }
    void TearDown() override {
        Script::current = nullptr;
        // The database is closed while the scratch folder still exists; that member is destroyed
        // only after TearDown.
        m_session.database.Close();
        SetGenealogyFolderForTesting(nullptr);
        FreeInstallationKey();
        m_session.name = L"";
    }

    // Creating the folder fails harmlessly when an earlier call has made it. The database is
    // closed at the end so that the program under test opens the file itself.
    void MakeGenealogy(const wchar_t* file, const wchar_t* name) {
        ::CreateDirectoryW(m_data.c_str(), nullptr);
        KDatabase db;
        NewGenealogyRows rows;
        rows.surname = L"李";
        rows.name = name;
        ASSERT_TRUE(CreateGenealogyDatabase(db, (m_data + L"\\" + file).c_str(), DatabaseKeyBytes(*InstallationKey()),
                                            kDatabaseKeyLength, rows));
        db.Close();
    }

    // The timer is set before OpenInitialGenealogy because that call blocks in the modal loops of
    // its dialogs, and those loops deliver the ticks. The pointer is cleared before returning,
    // since the script belongs to the caller.
    bool RunWithScript(Script& script) {
        Script::current = &script;
        ::SetTimer(nullptr, 0, 50, Script::Tick);
        MainFrame frame(m_session);
        const bool opened = frame.OpenInitialGenealogy();
        Script::current = nullptr;
        return opened;
    }

    testsupport::ScratchFolder m_root;
    std::wstring m_data;
    GenealogySession m_session;  // the open genealogy of the test
};

}  // namespace

TEST_F(AddGenealogyTest, NoGenealogyAndTheWizardCancelledEndsTheStart) {
    std::vector<std::wstring> boxes;
    KScopedMessageBoxResponder answer([&](const KMessageBoxRequest& r) {
        boxes.push_back(r.text ? r.text : L"");
        return IDOK;
    });
    bool wizardShown = false;
    Script script;
    script.steps.push_back({kWizardCaption, [&](HWND hwnd) {
                                // Checks the window's property as well as its caption, so the test
                                // cannot pass by cancelling some other dialog.
                                wizardShown = WizardOf(hwnd) != nullptr;
                                Press(hwnd, IDCANCEL);
                            }});
    EXPECT_FALSE(RunWithScript(script));
    EXPECT_TRUE(wizardShown);
    EXPECT_TRUE(boxes.empty()) << "the start ends without a message";
    EXPECT_FALSE(m_session.database.IsOpen());
    EXPECT_EQ(m_session.genealogyCount, 0);
    // A cancelled wizard leaves nothing on disk, not even the empty data folder.
    EXPECT_EQ(::GetFileAttributesW(m_data.c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST_F(AddGenealogyTest, NoGenealogyRunsTheWizardThenOpensWhatItMade) {
    std::vector<int> pages;
    Script script;
    script.steps.push_back({kWizardCaption, [&](HWND hwnd) { FinishWizard(hwnd, L"陈氏宗谱", pages); }});
    EXPECT_TRUE(RunWithScript(script));
    EXPECT_EQ(pages, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(m_session.name, L"陈氏宗谱");
    EXPECT_EQ(m_session.genealogyCount, 1);
    // The file takes the genealogy's name with .ZPD added, inside the data folder.
    EXPECT_EQ(std::wstring(m_session.path.GetString()), m_data + L"\\陈氏宗谱.ZPD");
    ASSERT_TRUE(m_session.database.IsOpen());
    KString founder;
    // The founder typed into the wizard becomes the person with id 1.
    m_session.database.QueryString(founder, L"SELECT sb_min FROM [tblShiBiao] WHERE sb_id=1");
    EXPECT_EQ(founder, L"陈一公");
}

TEST_F(AddGenealogyTest, TheChoosersAddButtonListsTheNewGenealogySelected) {
    // Two genealogies are needed for the chooser to come up; with a single one the start opens it
    // directly.
    MakeGenealogy(L"a.ZPD", L"李氏宗谱");
    MakeGenealogy(L"b.ZPD", L"王氏族谱");
    std::vector<int> pages;
    int listedBefore = -1, listedAfter = -1;
    std::wstring selected;
    bool okEnabled = false;
    Script script;
    // The first and third steps wait for the same caption. They stay apart because the script has
    // moved on to the wizard's step before this press, and that step runs from inside it.
    script.steps.push_back({kChooserCaption, [&](HWND chooser) {
                                listedBefore =
                                    int(::SendDlgItemMessageW(chooser, IDC_GENEALOGY_LIST, CB_GETCOUNT, 0, 0));
                                Press(chooser, IDC_ADD_GENEALOGY);  // the wizard's loop runs inside
                            }});
    script.steps.push_back({kWizardCaption, [&](HWND wizard) { FinishWizard(wizard, L"陈氏宗谱", pages); }});
    script.steps.push_back({kChooserCaption, [&](HWND chooser) {
                                HWND list = ::GetDlgItem(chooser, IDC_GENEALOGY_LIST);
                                listedAfter = int(::SendMessageW(list, CB_GETCOUNT, 0, 0));
                                wchar_t text[64] = {};
                                ::SendMessageW(list, CB_GETLBTEXT, ::SendMessageW(list, CB_GETCURSEL, 0, 0),
                                               reinterpret_cast<LPARAM>(text));
                                selected = text;
                                okEnabled = ::IsWindowEnabled(::GetDlgItem(chooser, IDOK)) != FALSE;
                                testsupport::SaveScreenScreenshot(L"genealogy-chooser-after-add");
                                Press(chooser, IDOK);
                            }});
    EXPECT_TRUE(RunWithScript(script));
    EXPECT_EQ(listedBefore, 2);
    EXPECT_EQ(pages.size(), 9u) << "the wizard was not walked to its end";
    // The list grows from two to three without the chooser being reopened, and the new entry is
    // the selected one, so OK opens it.
    EXPECT_EQ(listedAfter, 3);
    EXPECT_EQ(selected, L"陈氏宗谱");
    EXPECT_TRUE(okEnabled);
    EXPECT_EQ(m_session.name, L"陈氏宗谱") << "OK opens the new one";
    EXPECT_EQ(m_session.genealogyCount, 3);
}

TEST_F(AddGenealogyTest, TheMenuCommandAddsAGenealogyAndKeepsTheOpenOne) {
    MakeGenealogy(L"a.ZPD", L"李氏宗谱");
    MainFrame frame(m_session);
    // The single genealogy opens without a dialog, so no script has to be running yet.
    ASSERT_TRUE(frame.OpenInitialGenealogy());
    ASSERT_TRUE(frame.LoadFrame(frame.FrameResourceId(), WS_OVERLAPPEDWINDOW, nullptr));
    frame.SetUpMenus(false);
    frame.InitialUpdateFrame(true);
    ASSERT_EQ(m_session.genealogyCount, 1);
    std::vector<int> pages;
    Script script;
    script.steps.push_back({kWizardCaption, [&](HWND hwnd) { FinishWizard(hwnd, L"陈氏宗谱", pages); }});
    // The script starts only now, with the frame already up. The command below is sent, not
    // posted, so it returns after the wizard has closed and the script can be dropped right away.
    Script::current = &script;
    ::SetTimer(nullptr, 0, 50, Script::Tick);
    ::SendMessageW(frame.Hwnd(), WM_COMMAND, MAKEWPARAM(ID_GENEALOGY_ADD, 0), 0);
    Script::current = nullptr;
    EXPECT_EQ(pages.size(), 9u) << "the command did not run the wizard to its end";
    // The count rises to two although the open genealogy stays the same, so the two must be
    // updated independently.
    EXPECT_EQ(m_session.genealogyCount, 2);
    EXPECT_EQ(m_session.name, L"李氏宗谱") << "the open genealogy does not change";
    EXPECT_NE(::GetFileAttributesW((m_data + L"\\陈氏宗谱.ZPD").c_str()), INVALID_FILE_ATTRIBUTES);
    frame.DestroyWindow();
}
