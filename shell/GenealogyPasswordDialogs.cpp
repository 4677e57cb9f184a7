/*
 * Runs the two password dialogs and writes the password into the open database. Each dialog
 * attaches its edits with a shared cookie when it starts and reads them back with the same cookie
 * on OK. Checking is left to VerifyGenealogyPassword, which may itself rewrite a plain stored
 * value, while storing goes through StoreGenealogyPassword.
 */
#include "shell/GenealogyPasswordDialogs.h"

#include "framework/KBalloonTip.h"
#include "framework/KDatabase.h"
#include "framework/KStatement.h"
#include "framework/KSystem.h"
#include "framework/KPasswordEdit.h"
#include "shell/GenealogyOpening.h"
#include "shell/data/GenealogyPassword.h"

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
    // An empty entry is answered with a hint and does not count as a miss.
    if (typed.IsEmpty()) {
        KBalloonTip::Show(edit, L"请输入宗谱口令！", 0);
        return;
    }
    if (VerifyGenealogyPassword(m_db, typed.GetString())) {
        EndDialog(IDOK);
        return;
    }
    // Misses 1 to 3 keep the dialog open; the fourth ends it with kRefused, which OpenGenealogy
    // turns into its result 1.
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
    // A null or empty password skips the record, so value stays empty and the update below removes
    // the password.
    if (password && *password && !GenealogyPassword::MakeRecord(password, value)) return false;
    KStatement stmt(db.Prepare(L"UPDATE [config] SET 口令=?"));
    if (!stmt) return false;
    if (!KDatabase::BindText(stmt.Get(), 1, value.c_str())) {
        return false;
    }
    return KDatabase::StepAndFinalize(stmt.Release());
}

bool SetPasswordDialog::OnInitDialog() {
    for (int id : {20, 21, 22}) AttachPasswordEdit(::GetDlgItem(Hwnd(), id), kPasswordCookie);
    return KDialog::OnInitDialog();
}

void SetPasswordDialog::OnOK() {
    KString current = PasswordText(Hwnd(), 20);
    KString fresh = PasswordText(Hwnd(), 21);
    KString repeat = PasswordText(Hwnd(), 22);
    if (!(fresh == repeat)) {
        AppMessageBox(L"输入的新口令与重输的口令不一致！", MB_ICONWARNING);
        ::SetFocus(::GetDlgItem(Hwnd(), 22));
        return;
    }
    // Twenty is still accepted, 21 is not.
    if (fresh.GetLength() > 20) {
        AppMessageBox(L"要设置的新口令太长！", MB_ICONWARNING);
        ::SetFocus(::GetDlgItem(Hwnd(), 21));
        return;
    }
    // Checked after the two tests of the new password, so a mistyped repeat is reported without
    // touching the database.
    if (!VerifyGenealogyPassword(m_db, current.GetString())) {
        AppMessageBox(L"输入的原始口令不正确！", MB_ICONWARNING);
        ::SetFocus(::GetDlgItem(Hwnd(), 20));
        return;
    }
    if (!StoreGenealogyPassword(m_db, fresh.GetString())) return;
    AppMessageBox(fresh.IsEmpty() ? L"宗谱口令已去除！" : L"口令设置成功，请记住新口令！", MB_ICONINFORMATION);
    EndDialog(IDOK);
}
