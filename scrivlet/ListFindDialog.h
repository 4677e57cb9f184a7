#pragma once
// Dialog 131 "查找": searches the owner's list or tree. The owner answers the
// request WM_SCRIVLET_FIND_NEXT (wParam: the position after which to search,
// lParam: the text) with the next match, which it selects itself, or with
// its not-found value. Positions are the owner's: list indexes (restart 0,
// not found -1) or tree items (restart the tree's beginning, not found 0).
#include "framework/KDialog.h"

class ListFindDialog : public KDialog {
    K_DECLARE_MESSAGE_MAP()

public:
    ListFindDialog(HWND owner, LPARAM position, LPARAM restart, LPARAM notFound)
        : m_owner(owner), m_position(position), m_restart(restart), m_notFound(notFound) {}
    int Run();

    bool OnInitDialog(LPARAM initParam) override;
    void OnOK() override { FindNext(); }

private:
    void OnTextChange();
    void FindNext();
    LPARAM Ask(const KString& text, LPARAM after) const;

    HWND m_owner;
    LPARAM m_position, m_restart, m_notFound;
    bool m_found = false;
};
