/*
 * Drives the wizard for a new genealogy from its welcome page to Finish and checks that the file
 * appears at the end and not before. A subclass starts a short timer when the dialog opens; the
 * timer runs the test's script inside the wizard's modal loop, where it fills fields and presses
 * buttons through window messages. Run returns once the script has finished the wizard or the
 * dialog has been cancelled for it, and the test then checks the path, the name and the file.
 */
#include "shell/NewGenealogyWizard.h"

#include "framework/KBalloonTip.h"
#include "framework/KMessageSeam.h"
#include "programs/Kinloom/resource.h"
#include "shell/NewGenealogyFile.h"
#include "testsupport/Screenshot.h"
#include "testsupport/TestFiles.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

class DrivenWizard : public NewGenealogyWizard {
public:
    std::function<void(DrivenWizard&)> script;
    // Holds what the base class answered to Finish. It stays false when Finish was never reached
    // or was refused, and RunScript then cancels the dialog.
    bool finished = false;

    // Sent, not posted, so the wizard has checked the page and moved on, or stayed, before the
    // script's next line.
    void Click(int id) {
        ::SendMessageW(Dialog(), WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                       reinterpret_cast<LPARAM>(::GetDlgItem(Dialog(), id)));
    }
    // Looks in the current page only. The pages reuse the same ids, so IDC_WIZARD_FIELD0 is the
    // genealogy's name on one page and the poem on the next; after a page change the id means
    // another control.
    HWND Field(int id) const { return ::GetDlgItem(PageWindow(CurrentPage()), id); }
    void SetField(int id, const wchar_t* text) const { ::SetWindowTextW(Field(id), text); }
    std::wstring FieldText(int id) const {
        wchar_t text[256] = {};
        ::GetWindowTextW(Field(id), text, 256);
        return text;
    }
    void Shot(const wchar_t* name) {
        ::RedrawWindow(Dialog(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
        testsupport::SaveScreenScreenshot(name);
    }

protected:
    // The script cannot run from here, as the dialog is still being set up. The timer delays it
    // until the modal loop dispatches messages.
    void OnInit(HWND dialog) override {
        NewGenealogyWizard::OnInit(dialog);
        ::SetTimer(dialog, 79, 10, &DrivenWizard::RunScript);
    }
    bool OnFinish() override {
        finished = NewGenealogyWizard::OnFinish();
        return finished;
    }

private:
    static void CALLBACK RunScript(HWND dialog, UINT, UINT_PTR id, DWORD) {
        ::KillTimer(dialog, id);
        // The property is a bare pointer, so it is cast to KWizard first and from there to the
        // derived class; a direct cast would skip any pointer adjustment between the two.
        auto* wizard = static_cast<DrivenWizard*>(static_cast<KWizard*>(::GetPropW(dialog, L"QZVLIB_KWIZARD_DIALOG")));
        if (wizard && wizard->script) wizard->script(*wizard);
        // A script that stops early or cannot finish would leave Run waiting for ever. Cancelling
        // makes Run return, and the test fails instead of hanging.
        if (wizard && !wizard->finished) ::EndDialog(dialog, IDCANCEL);
    }
};

TEST(NewGenealogyWizard, EveryPageCheckedThenFinishCreatesTheGenealogy) {
    // Loading the library registers the rich edit window class; a dialog that contains such a
    // control cannot be created before that. The static handle keeps it loaded for the rest of the
    // run.
    static HMODULE richEdit = ::LoadLibraryW(L"Msftedit.dll");
    ASSERT_NE(richEdit, nullptr);
    testsupport::ScratchFolder folder(L"wizard");
    std::vector<std::wstring> boxes;
    KScopedMessageBoxResponder answer([&](const KMessageBoxRequest& r) {
        boxes.push_back(r.text ? r.text : L"");
        return IDOK;
    });
    DrivenWizard wizard;
    wizard.SetProgramFolder(folder.Path());
    // An ASSERT in here leaves the lambda only, not the test; RunScript then cancels the dialog
    // and the checks after Run report the failure.
    wizard.script = [](DrivenWizard& w) {
        using W = NewGenealogyWizard;
        w.Shot(L"new-genealogy-0-welcome");
        w.Click(KWizard::kNextId);
        ASSERT_EQ(w.CurrentPage(), W::kName);
        // A name that is not one file-name component is refused with a balloon and kept.
        w.SetField(IDC_WIZARD_FIELD0, L"陈氏/宗谱");
        w.SetField(IDC_WIZARD_FIELD1, L"陈");
        w.Click(KWizard::kNextId);
        EXPECT_EQ(w.CurrentPage(), W::kName);
        EXPECT_NE(KBalloonTip::Window(), nullptr);
        EXPECT_EQ(KBalloonTip::Target(), w.Field(IDC_WIZARD_FIELD0));
        EXPECT_EQ(w.FieldText(IDC_WIZARD_FIELD0), L"陈氏/宗谱");
        KBalloonTip::Close();
        // The name fills the surname when it loses the focus.
        w.SetField(IDC_WIZARD_FIELD1, L"");
        // The surname was emptied just before, since the refused try had left 陈 there and the
        // check below would pass without any filling. Setting text moves no focus, so the
        // notification is sent by hand.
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
        EXPECT_EQ(::IsDlgButtonChecked(w.PageWindow(W::kWorkMode), IDC_WIZARD_PROFESSIONAL), BST_CHECKED);
        w.Shot(L"new-genealogy-3-work-mode");
        w.Click(KWizard::kNextId);
        ASSERT_EQ(w.CurrentPage(), W::kStyle);
        w.Shot(L"new-genealogy-4-style");
        w.Click(KWizard::kNextId);
        ASSERT_EQ(w.CurrentPage(), W::kLineage);
        // The name is wrapped in ideographic spaces, and the page must still let Next through to
        // the founder.
        w.SetField(IDC_WIZARD_FIELD0, L"\x3000陈氏世系\x3000");
        w.Shot(L"new-genealogy-5-lineage");
        w.Click(KWizard::kNextId);
        ASSERT_EQ(w.CurrentPage(), W::kFounder);
        // The founder page comes with its first and third fields filled in; the name between them
        // is empty, which is what the next click is refused for.
        EXPECT_EQ(w.FieldText(IDC_WIZARD_FIELD0), L"1");
        EXPECT_EQ(w.FieldText(IDC_WIZARD_FIELD2), L"始祖");
        w.Click(KWizard::kNextId);   // no name yet
        EXPECT_EQ(w.CurrentPage(), W::kFounder);
        EXPECT_EQ(KBalloonTip::Target(), w.Field(IDC_WIZARD_FIELD1));
        KBalloonTip::Close();
        w.SetField(IDC_WIZARD_FIELD1, L"陈一公");
        w.Shot(L"new-genealogy-6-founder");
        w.Click(KWizard::kNextId);
        ASSERT_EQ(w.CurrentPage(), W::kFounderText);
        w.Click(KWizard::kNextId);   // no text yet
        EXPECT_EQ(w.CurrentPage(), W::kFounderText);
        KBalloonTip::Close();
        w.SetField(IDC_WIZARD_FIELD0, L"字子明。");
        w.Shot(L"new-genealogy-7-founder-text");
        w.Click(KWizard::kNextId);
        ASSERT_EQ(w.CurrentPage(), W::kDone);
        w.Shot(L"new-genealogy-8-done");
        // Nothing is created before Finish.
        EXPECT_EQ(::GetFileAttributesW(w.PathForName(L"陈氏宗谱").c_str()), INVALID_FILE_ATTRIBUTES);
        // On the last page the Next button acts as Finish: it leads to OnFinish, which creates the
        // file and sets finished.
        w.Click(KWizard::kNextId);
    };
    EXPECT_TRUE(wizard.Run());
    EXPECT_TRUE(boxes.empty()) << (boxes.empty() ? "" : std::string(boxes[0].begin(), boxes[0].end()));
    // The path is built from the program folder, ZPDATA and the name typed on the second page.
    EXPECT_EQ(wizard.GenealogyPath(), folder.Path() + L"\\ZPDATA\\陈氏宗谱.ZPD");
    EXPECT_STREQ(wizard.GenealogyName().GetString(), L"陈氏宗谱");
    EXPECT_NE(::GetFileAttributesW(wizard.GenealogyPath().c_str()), INVALID_FILE_ATTRIBUTES);
}

}  // namespace
