#pragma once
// 纠错设置 (dialog 127): the correction table of the open genealogy as a
// list of pairs, with adding and modifying through 纠错项 (dialog 128),
// deleting, finding a wrong word, the run over the stored records, and the
// export and import of ".lfjbfix" files. Every change is written at once.
//
// Invariant: the list shows what cortbl holds. A row is added, changed or
// removed only after its write was stored; a failed write is told and leaves
// the list as it was.
#include "framework/KDialog.h"
#include "textengine/LinkingContext.h"

#include <functional>
#include <string>

// 纠错项 (dialog 128): a wrong and a right word; Run gives IDOK with the
// accepted words (the right word protected) in Error() and Right().
class CorrectionEntryDialog : public KDialog {
    K_DECLARE_MESSAGE_MAP()

public:
    CorrectionEntryDialog(std::wstring error, std::wstring right)
        : m_initialError(std::move(error)), m_initialRight(std::move(right)) {}
    int Run();
    const std::wstring& Error() const { return m_error; }
    const std::wstring& Right() const { return m_right; }

    bool OnInitDialog(LPARAM initParam) override;
    void OnOK() override;

private:
    void OnEdited();
    std::wstring Text(int id) const;

    std::wstring m_initialError, m_initialRight;
    std::wstring m_error, m_right;
};

class CorrectionTableDialog : public KDialog {
    K_DECLARE_MESSAGE_MAP()

public:
    explicit CorrectionTableDialog(const LinkingContext& context) : m_context(context) {}
    int Run();

    // The in-list find dialog of the frame (it asks back through AM_FINDNEXT).
    using FindRunner = std::function<int(HWND owner, int position, int restart, int notFound)>;
    void SetFindRunner(FindRunner runner) { m_find = std::move(runner); }

    bool OnInitDialog(LPARAM initParam) override;

    // The buttons' work, also for tests.
    void Add();
    void Modify();
    void DeleteSelected();
    void CorrectRecords();
    void Export();
    void Import();
    // The next row after `after` whose wrong word is the text (letter case
    // ignored), made the only selected row; -1 when none.
    int FindNext(int after, const wchar_t* text);
    HWND List() const;

private:
    void Fill();
    int AppendRow(int id, const std::wstring& error, const std::wstring& right);
    void SelectOnly(int row);
    void OnSelectionChanged(NMHDR* header, LRESULT* result);
    LRESULT OnFindNext(WPARAM wParam, LPARAM lParam);
    void OnFind();
    void EnableButtons();

    LinkingContext m_context;
    FindRunner m_find;
};
