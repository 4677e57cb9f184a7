#include "shell/GenealogyPasswordDialogs.h"

#include "framework/KBalloonTip.h"
#include "framework/KDatabase.h"
#include "framework/KPasswordEdit.h"
#include "shell/GenealogyOpening.h"
#include "shell/GenealogyPassword.h"

namespace {

// Only these dialogs can read their password edits back.
constexpr UINT kPasswordCookie = 0x5A504B4Cu;

KString PasswordText(HWND dialog, int id) {
    KString text;
    return GetPasswordEditText(text, ::GetDlgItem(dialog, id), kPasswordCookie);
}

}  // namespace

bool GenealogyPasswordDialog::OnInitDialog() {
    m_misses = 0;
    AttachPasswordEdit(::GetDlgItem(Hwnd(), 20), kPasswordCookie);
    return KDialog::OnInitDialog();
}

void GenealogyPasswordDialog::OnOK() {
    HWND edit = ::GetDlgItem(Hwnd(), 20);
    KString typed = PasswordText(Hwnd(), 20);
    if (typed.IsEmpty()) {
        KBalloonTip::Show(edit, L"请输入宗谱口令！", 0);
        return;
    }
    if (VerifyGenealogyPassword(m_db, typed.GetString())) {
        EndDialog(IDOK);
        return;
    }
    if (++m_misses <= 3) {
        KBalloonTip::Show(edit, L"您输入的宗谱口令不正确！", 0);
        return;
    }
    EndDialog(kRefused);
}

int RunGenealogyPasswordDialog(KDatabase& db) {
    GenealogyPasswordDialog dialog(db);
    return dialog.Run();
}

bool StoreGenealogyPassword(KDatabase& db, const wchar_t* password) {
    std::wstring value;
    if (password && *password && !GenealogyPassword::MakeRecord(password, value)) return false;
    sqlite3_stmt* stmt = db.Prepare(L"UPDATE [config] SET 口令=?");
    if (!stmt) return false;
    if (!KDatabase::BindText(stmt, 1, value.c_str())) {
        sqlite3_finalize(stmt);
        return false;
    }
    return KDatabase::StepAndFinalize(stmt);
}

