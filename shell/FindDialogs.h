#pragma once
// The dialogs that describe a record list: 查找资料 (117, 283 in the
// family-tree mode), 自定义显示列 (139) and 世表全文搜索 (275); and the 查找
// dialog (131) that finds a text inside a list or tree of another dialog by
// asking its owner for each next match (AM_FINDNEXT).
//
// Each returns what the user chose; the frame runs the statement.
#include "framework/KCheckListBox.h"
#include "framework/KDialog.h"
#include "shell/RecordLists.h"
#include "shell/ShellResources.h"

#include <cstdint>
#include <string>

// The columns of ResultColumnTable in a check-list box: labels in table
// order, the row as item data, checked by a mask.
class ResultColumnChecks {
public:
    bool Attach(HWND list);
    void Fill(std::uint32_t mask);
    // The union of the bits of the checked rows.
    std::uint32_t Mask() const;
    void CheckAll(bool checked) { m_list.CheckAll(checked); }
    void Invert();
    KCheckListBox& List() { return m_list; }

private:
    KCheckListBox m_list;
};

class FindRecordsDialog : public KDialog {
    K_DECLARE_MESSAGE_MAP()

public:
    explicit FindRecordsDialog(GenealogySession& session) : m_session(session) {}
    // Modal, on 117 or 283 by the work mode; 1 with the statement made, 2
    // when cancelled.
    int Run();

    const RecordListQuery& Query() const { return m_query; }
    bool NewWindow() const { return m_newWindow; }
    bool IsWide() const { return m_wide; }

    // The client sizes of the two states of the expander, in pixels.
    static constexpr SIZE kCompact = {332, 355};
    static constexpr SIZE kWide = {557, 355};

protected:
    bool OnInitDialog(LPARAM initParam) override;
    void OnOK() override;
    void OnCancel() override;

private:
    void OnExpand();
    void OnFirstIdChanged();
    void OnLastIdChanged();
    void OnCheckAll() { m_columns.CheckAll(true); }
    void OnCheckNone() { m_columns.CheckAll(false); }
    void OnCheckInvert() { m_columns.Invert(); }
    void SetClientSize(SIZE size);
    void Couple(int changed, int other, bool& changedFlag, bool& otherFlag);
    FindCriteria ReadCriteria() const;
    unsigned ReadNumber(int id) const;

    GenealogySession& m_session;
    bool m_professional = true;
    bool m_wide = false;
    bool m_firstFollows = true;  // field 20 still follows field 21
    bool m_lastFollows = true;   // field 21 still follows field 20
    bool m_newWindow = false;
    RecordListQuery m_query;
    ResultColumnChecks m_columns;
};

// 自定义显示列: OK stores the checked columns as ListColumnMask.
class ListColumnsDialog : public KDialog {
    K_DECLARE_MESSAGE_MAP()

public:
    explicit ListColumnsDialog(GenealogySession& session) : m_session(session) {}
    int Run() { return DoModal(IDD_LIST_COLUMNS); }

protected:
    bool OnInitDialog(LPARAM initParam) override;
    void OnOK() override;

private:
    void OnCheckAll() { m_columns.CheckAll(true); }
    void OnCheckNone() { m_columns.CheckAll(false); }
    void OnCheckInvert() { m_columns.Invert(); }
    GenealogySession& m_session;
    ResultColumnChecks m_columns;
};

// 世表全文搜索: OK with keywords makes the statement of a kind-3 list.
class FullTextSearchDialog : public KDialog {
public:
    explicit FullTextSearchDialog(const GenealogySession& session) : m_session(session) {}
    int Run();
    const RecordListQuery& Query() const { return m_query; }

protected:
    void OnOK() override;

private:
    const GenealogySession& m_session;
    RecordListQuery m_query;
};

// Sent by the 查找 dialog to its owner: wParam the position after which to
// search, lParam the search text (zero-terminated). The owner answers the
// position of the next match or the not-found value it gave.
inline constexpr UINT AM_FINDNEXT = 0x812C;

class ListFindDialog : public KDialog {
    K_DECLARE_MESSAGE_MAP()

public:
    ListFindDialog(HWND owner, int position, int restartPosition, int notFoundValue)
        : m_owner(owner), m_position(position), m_restart(restartPosition), m_notFound(notFoundValue) {}
    int Run();
    int Position() const { return m_position; }

    // The text of the last search, shared by every use for the whole run.
    static std::wstring& LastText();

protected:
    bool OnInitDialog(LPARAM initParam) override;

private:
    void OnFindNext();
    void OnTextChanged();

    HWND m_owner;
    int m_position;
    int m_restart;
    int m_notFound;
    bool m_found = false;
};

// Runs dialog 131 modally for the owner; the dialog's ending.
int RunListFindDialog(HWND owner, int position, int restartPosition, int notFoundValue);
