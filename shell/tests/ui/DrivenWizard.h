#pragma once
// The new-genealogy wizard driven from inside its own modal loop: a timer
// runs the test's script once the frame is up, and the wizard is cancelled
// afterwards unless the script finished it.
#include "shell/NewGenealogyWizard.h"

#include "testsupport/Screenshot.h"

#include <functional>
#include <string>

class DrivenWizard : public NewGenealogyWizard {
public:
    std::function<void(DrivenWizard&)> script;
    bool finished = false;

    void Click(int id) {
        ::SendMessageW(Dialog(), WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                       reinterpret_cast<LPARAM>(::GetDlgItem(Dialog(), id)));
    }
    HWND Field(int id) const { return ::GetDlgItem(PageWindow(CurrentPage()), id); }
    void SetField(int id, const wchar_t* text) const { ::SetWindowTextW(Field(id), text); }
    std::wstring FieldText(int id) const {
        wchar_t text[256] = {};
        ::GetWindowTextW(Field(id), text, 256);
        return text;
    }
    // Presses Next until the page shows (or a dozen presses did not reach it).
    bool GoTo(int page) {
        for (int i = 0; i < 12 && CurrentPage() != page; ++i) Click(KWizard::kNextId);
        return CurrentPage() == page;
    }
    void Shot(const wchar_t* name) {
        ::RedrawWindow(Dialog(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
        testsupport::SaveScreenScreenshot(name);
    }

protected:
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
        auto* wizard = static_cast<DrivenWizard*>(static_cast<KWizard*>(::GetPropW(dialog, L"QZVLIB_KWIZARD_DIALOG")));
        if (wizard && wizard->script) wizard->script(*wizard);
        if (wizard && !wizard->finished) ::EndDialog(dialog, IDCANCEL);
    }
};
