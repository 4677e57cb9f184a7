/*
 * Edits a lineage's packed name and memo on a property grid. OnInitDialog unpacks the name into
 * ten parts and gives them, the memo and, where offered, the keep flag to the grid; OnOK packs
 * them again. Source and target are either the LineageInfo or the two strings, depending on the
 * constructor used.
 */
#include "lineage/LineageInfoDialog.h"

#include "lineage/LineageResources.h"
#include "lineage/detail/NamePartItems.h"

K_BEGIN_MESSAGE_MAP(LineageInfoDialog, KDialog)
    K_ON_WM_DESTROY(OnDestroyDialog)
K_END_MESSAGE_MAP()

LineageInfoDialog::LineageInfoDialog(std::wstring* text, std::wstring* memo) : m_text(text), m_memoOut(memo) {}

LineageInfoDialog::LineageInfoDialog(LineageInfo& info) : m_info(&info) {}

int LineageInfoDialog::Run(const wchar_t* title) { return DoModal(IDD_LINEAGE_INFO, reinterpret_cast<LPARAM>(title)); }

bool LineageInfoDialog::OnInitDialog(LPARAM initParam) {
    if (const auto* title = reinterpret_cast<const wchar_t*>(initParam)) ::SetWindowTextW(Hwnd(), title);
    // m_info wins when it is set; either string pointer may be null and then counts as empty.
    const std::wstring text = m_info ? m_info->name : (m_text ? *m_text : std::wstring());
    lineage::detail::ReadNameParts(text, m_parts);
    m_memo = (m_info ? m_info->note : (m_memoOut ? *m_memoOut : std::wstring())).c_str();
    m_keep = 0;
    lineage::detail::BeginNameGrid(m_list, Hwnd(), IDC_LINEAGE_INFO_PROPS, L"世系信息");
    lineage::detail::AddNamePartItems(m_list, m_parts, m_memo);
    if (m_info && m_info->offerKeep) {
        m_list.AddGroup(L"另立世系专用",
                        L"　　另立世系：系统根据您选择的世表创建一个新的世系，并且将所选的世表放到这个新世系中。", 1,
                        1);
        m_list.AddCheckItem(L"原世表仍保留", L"　　此项控制是否将所选的世表从原世系中删除。", &m_keep, 1);
    }
    m_list.SetRedraw(1);
    return KDialog::OnInitDialog(initParam);
}

void LineageInfoDialog::OnOK() {
    // Ends an edit still open in a cell first, so that its text is in the members before they are
    // packed.
    m_list.EndEdit();
    const std::wstring packed = lineage::detail::PackNameParts(m_parts);
    if (m_info) {
        m_info->name = packed;
        m_info->note = m_memo.GetString();
        m_info->keepInOldLineage = m_keep != 0;
    } else {
        if (m_text) *m_text = packed;
        if (m_memoOut) *m_memoOut = m_memo.GetString();
    }
    EndDialog(IDOK);
}

void LineageInfoDialog::OnDestroyDialog() {
    m_list.Detach();
    Default();
}
