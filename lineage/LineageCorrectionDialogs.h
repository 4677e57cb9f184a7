#pragma once
// The dialogs that settle where a person belongs when the text alone cannot:
// binding a new entry to one of several records of the same name (132),
// choosing the father among candidates of other old lineages (255), and
// 修正世系 (146), which moves a stored person under another father.
//
// 132 and 255 write nothing. 146 writes its move inside a savepoint of the
// caller's unit of work: a refusal undoes its own part and keeps the dialog
// open; Cancel leaves the database as it was.
#include "framework/KColorLabel.h"
#include "framework/KDialog.h"
#include "framework/KGdi.h"
#include "lineage/LineageResources.h"
#include "textengine/LinkingDialogs.h"
#include "textengine/PersonRecord.h"

#include <functional>
#include <string>
#include <vector>

struct LinkingContext;

// The composed preview box of these dialogs: its font, its light-yellow
// brush and the text-format rules held while the dialog is open.
class PersonPreviewDialog : public KDialog {
    K_DECLARE_MESSAGE_MAP()

public:
    explicit PersonPreviewDialog(const LinkingContext& context) : m_context(context) {}

protected:
    void PreparePreview();
    void ShowPreview(const std::wstring& text);
    LRESULT OnDrawListItem(WPARAM wParam, LPARAM lParam);
    void OnDestroyPreview();
    HBRUSH OnPreviewColor(HDC dc, HWND control, UINT type);

    const LinkingContext& m_context;

private:
    KGdiObject m_font;
    KGdiObject m_brush;
    bool m_holdsRules = false;
};

class BindSameNameDialog : public PersonPreviewDialog {
    K_DECLARE_MESSAGE_MAP()

public:
    // newName: the new entry's name (candidates that already have a child of
    // that name are left out), or empty.
    BindSameNameDialog(const LinkingContext& context, std::vector<FatherCandidate> candidates, std::wstring newName);

    int Run() { return DoModal(IDD_BIND_SAME_NAME); }
    bool OnInitDialog() override;
    void OnOK() override;

    int chosenId = 0;

private:
    void OnSelect();
    void OnDoubleClick();

    std::vector<FatherCandidate> m_candidates;
    std::wstring m_newName;
    KColorLabel m_warning1, m_warning2;
};

class ChooseFatherLineageDialog : public PersonPreviewDialog {
    K_DECLARE_MESSAGE_MAP()

public:
    ChooseFatherLineageDialog(const LinkingContext& context, std::vector<FatherCandidate> candidates);

    int Run() { return DoModal(IDD_CHOOSE_FATHER_LINEAGE); }
    bool OnInitDialog() override;
    void OnOK() override;

    int chosenId = 0;
    int chosenLineage = -1;

private:
    void OnSelect();

    std::vector<FatherCandidate> m_candidates;
    std::vector<std::pair<int, int>> m_items;  // {lineage, person} of each list item
};

class CorrectLineageDialog : public PersonPreviewDialog {
    K_DECLARE_MESSAGE_MAP()

public:
    CorrectLineageDialog(const LinkingContext& context, std::vector<FatherCandidate> candidates,
                         const PersonRecord& person);

    int Run() { return DoModal(IDD_CORRECT_LINEAGE); }
    bool OnInitDialog() override;
    void OnOK() override;

    // The program's in-list find dialog behind 查找 (it lives above this
    // library): owner, position, restart position, not-found value.
    std::function<int(HWND, int, int, int)> findDialog;

    // After IDOK: the new father (the database is changed).
    int newFather = 0;

private:
    void OnSelect();
    void OnFind();
    LRESULT OnFindNext(WPARAM position, LPARAM text);
    // The move under the candidate; false with the dialog kept open.
    bool MoveUnder(int candidate);

    std::vector<FatherCandidate> m_candidates;
    PersonRecord m_person;
    KColorLabel m_origin;
};
