#pragma once
// Dialog 293 "名字号讳等打印顺序": the order in which the kinds of names
// (行几, 讳, 名, 字 and so on; table MZHHORD) print after a person's name.
// The composer reads the order by po_order; OK writes every row's place as
// one unit, Cancel writes nothing.
#include "framework/KDialog.h"

class KDatabase;

class NameOrderDialog : public KDialog {
    K_DECLARE_MESSAGE_MAP()

public:
    explicit NameOrderDialog(KDatabase& db) : m_db(db) {}
    // IDOK once the order is stored, IDCANCEL when nothing was written.
    int Run();

    bool OnInitDialog() override;
    void OnOK() override;

private:
    // Shows the stored order, dropping the moves made since.
    void Fill();
    void MoveUp();
    void MoveDown();

    KDatabase& m_db;
};
