#pragma once
// Dialog 185, which asks for the password of a genealogy being opened, and
// dialog 184, which sets, changes or removes the password of the open one.
#include "framework/KDialog.h"
#include "shell/ShellResources.h"

class KDatabase;

class GenealogyPasswordDialog : public KDialog {
public:
    // The dialog's ending after the fourth wrong password.
    static constexpr int kRefused = 4;

    explicit GenealogyPasswordDialog(KDatabase& db) : m_db(db) {}
    int Run() { return DoModal(IDD_GENEALOGY_PASSWORD); }

    bool OnInitDialog() override;
    void OnOK() override;

    int Misses() const { return m_misses; }

private:
    KDatabase& m_db;
    int m_misses = 0;
};

// The prompt OpenGenealogy uses in the program: dialog 185 on the database.
int RunGenealogyPasswordDialog(KDatabase& db);

class SetPasswordDialog : public KDialog {
public:
    explicit SetPasswordDialog(KDatabase& db) : m_db(db) {}
    int Run() { return DoModal(IDD_SET_PASSWORD); }

    bool OnInitDialog() override;
    void OnOK() override;

private:
    KDatabase& m_db;
};

// Stores a new password (a record; '' removes it) with a bound parameter.
[[nodiscard]] bool StoreGenealogyPassword(KDatabase& db, const wchar_t* password);
