#pragma once
// Dialog 178: the ten parts of a lineage's packed name (LineageNameText) and
// its memo on a property list. The lineage manager's edit and merge hand in
// the text and the memo and get them back after OK; the split of a lineage
// runs it in its split mode, which adds the choice 原世表仍保留 (off by
// default: the split persons leave their former lineage). Nothing is written
// to the database; Cancel leaves both arguments as they were.
#include "framework/KDialog.h"
#include "framework/KPropList.h"
#include "framework/KString.h"

#include <string>

struct LineageInfo {
    std::wstring name;  // after OK: the packed name of the new lineage
    std::wstring note;
    bool keepInOldLineage = false;
    bool offerKeep = true;  // the old book's split has no choice to keep
};

class LineageInfoDialog : public KDialog {
    K_DECLARE_MESSAGE_MAP()

public:
    // The manager's form: text and memo are read at start and replaced at OK.
    LineageInfoDialog(std::wstring* text, std::wstring* memo);
    // The split mode.
    explicit LineageInfoDialog(LineageInfo& info);

    // title: the window's title ("修改世系信息", "请输入合并后的世系信息"); null
    // keeps the template's.
    int Run(const wchar_t* title = nullptr);

    // For the window tests: the grid and the variables its items edit.
    KPropList& PropList() { return m_list; }
    KString* Part(int index) { return &m_parts[index]; }
    KString* MemoItem() { return &m_memo; }
    unsigned char* KeepItem() { return &m_keep; }

protected:
    bool OnInitDialog(LPARAM initParam) override;
    void OnOK() override;

private:
    void OnDestroyDialog();

    std::wstring* m_text = nullptr;
    std::wstring* m_memoOut = nullptr;
    LineageInfo* m_info = nullptr;
    KPropList m_list;
    KString m_parts[10];
    KString m_memo;
    unsigned char m_keep = 0;
};
