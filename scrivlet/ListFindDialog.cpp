/*
 * Drives a search that the owner window carries out. The dialog keeps the position of the last
 * match, sends it with the text, and reads the answer as a new position or the not-found value.
 * The text is kept in the session for the next run, and the button reads 继续查找 until the text
 * changes.
 */
#include "scrivlet/ListFindDialog.h"

#include "framework/KSystem.h"
#include "scrivlet/EntrySession.h"
#include "scrivlet/ScrivletResources.h"

K_BEGIN_MESSAGE_MAP(ListFindDialog, KDialog)
    K_ON_EN_CHANGE(IDC_FIND_TEXT, OnTextChange)
    K_ON_COMMAND(IDC_FIND_NEXT, FindNext)
K_END_MESSAGE_MAP()

int ListFindDialog::Run() { return DoModal(IDD_LIST_FIND); }

bool ListFindDialog::OnInitDialog(LPARAM initParam) {
    ::SetDlgItemTextW(Hwnd(), IDC_FIND_TEXT, EntrySession::Current().lastSearchText);
    m_found = false;
    EnableDlgItem(IDC_FIND_NEXT, false);
    OnTextChange();
    return KDialog::OnInitDialog(initParam);
}

void ListFindDialog::OnTextChange() {
    EnableDlgItem(IDC_FIND_NEXT, ::GetWindowTextLengthW(::GetDlgItem(Hwnd(), IDC_FIND_TEXT)) > 0);
    if (m_found) {
        ::SetDlgItemTextW(Hwnd(), IDC_FIND_NEXT, L"查找");
        m_found = false;
    }
}

// SendMessageW returns only after the owner has answered, so the text pointer stays valid for the
// whole search.
LPARAM ListFindDialog::Ask(const KString& text, LPARAM after) const {
    return ::SendMessageW(m_owner, WM_SCRIVLET_FIND_NEXT, static_cast<WPARAM>(after),
                          reinterpret_cast<LPARAM>(text.GetString()));
}

void ListFindDialog::FindNext() {
    const KString text = GetDlgItemText(IDC_FIND_TEXT);
    if (text.IsEmpty()) return;
    // Stored before searching, so a text without a match is offered again as well.
    EntrySession::Current().lastSearchText = text;
    // A match at the place the search began is no match elsewhere (a list
    // search wraps round to it; a tree search reaches it after the restart).
    LPARAM remembered = m_position;
    LPARAM match = Ask(text, m_position);
    // Runs at most twice: after a restart m_position equals m_restart, so a second miss ends in
    // the plain message. Declining the restart leaves the position as it was.
    while (match == m_notFound) {
        if (m_position == m_restart) {
            AppMessageBox(L"要查找的内容未找到！", MB_OK | MB_ICONWARNING);
            return;
        }
        if (AppMessageBox(L"要查找的内容未找到！需要从头部开始重新查找吗？", MB_YESNO | MB_ICONQUESTION) != IDYES)
            return;
        remembered = m_position;
        m_position = m_restart;
        match = Ask(text, m_position);
    }
    // Lets the next text change put the button's first label back.
    m_found = true;
    m_position = match;
    // Starting from list index 5, an answer of 5 means the search came round to its own start, so
    // there is no other match.
    if (match == remembered)
        AppMessageBox(L"在其它位置未找到！", MB_OK | MB_ICONWARNING);
    else
        ::SetDlgItemTextW(Hwnd(), IDC_FIND_NEXT, L"继续查找");
}
