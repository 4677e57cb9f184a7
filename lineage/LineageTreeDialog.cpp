/*
 * Shows the persons of the genealogy as a tree from father to children, and finds a person in it
 * by name. Branches are read from the database only when they are opened or when a search leads
 * into them, and m_nodes maps each person id to its node so that nobody is inserted twice. The
 * find dialog works on top of the tree dialog and passes each hit to ShowPerson, which loads and
 * opens the line of fathers down to that person. While the code itself fills or opens branches,
 * m_loading keeps the expand notification from loading them too.
 */
#include "lineage/LineageTreeDialog.h"

#include "framework/KDatabase.h"
#include "framework/KSystem.h"
#include "lineage/LineageResources.h"
#include "textengine/BoundQuery.h"
#include "textengine/LinkingContext.h"
#include "textengine/PersonRecord.h"

#include <unordered_set>

K_BEGIN_MESSAGE_MAP(LineageTreeDialog, KDialog)
    K_ON_NOTIFY(TVN_ITEMEXPANDINGW, IDC_TREE_CHART, OnChartNotify)
    K_ON_BN_CLICKED(IDC_TREE_FIND, OnFind)
K_END_MESSAGE_MAP()

int LineageTreeDialog::Run() { return DoModal(IDD_LINEAGE_TREE); }

bool LineageTreeDialog::OnInitDialog(LPARAM initParam) {
    m_chart.Attach(::GetDlgItem(Hwnd(), IDC_TREE_CHART));
    m_loading = true;
    // Records with father -1 are the roots. Depth 2 inserts them expanded, their children
    // collapsed, and only marks which of those children have children of their own.
    FillLevels(nullptr, -1, 2);
    m_loading = false;
    return KDialog::OnInitDialog(initParam);
}

TreeChart::Node* LineageTreeDialog::NodeOf(int personId) const {
    const auto found = m_nodes.find(personId);
    return found == m_nodes.end() ? nullptr : found->second;
}

// depth 2: the children of fatherId expanded with their own children; 1:
// one level; 0: only whether the node has children to load later.
void LineageTreeDialog::FillLevels(TreeChart::Node* parent, int fatherId, int depth) {
    KDatabase& db = *m_context.db;
    if (depth == 0) {
        if (parent &&
            db.QueryIntF(L"SELECT COUNT(sb_id) FROM %s WHERE sb_fuid=%d", m_context.Table().c_str(), fatherId) > 0)
            m_chart.MarkUnloadedChildren(parent, true);
        return;
    }
    // The rows are collected and the query is closed before the recursion runs queries for the
    // next level.
    std::vector<std::pair<int, std::wstring>> children;
    {
        BoundQuery q(db, L"SELECT sb_id,sb_min FROM %s WHERE sb_fuid=?1 ORDER BY sb_prnord", m_context.Table().c_str());
        q.Bind(1, fatherId);
        while (q.Next()) children.push_back({q.Int(0), q.Text(1)});
    }
    for (const auto& [id, name] : children) {
        if (m_nodes.count(id)) continue;  // a cycle of fathers: each person once
        KString shown;
        TreeChart::Node* node =
            m_chart.InsertItem(DisplayName(shown, KString(name.c_str())).GetString(), id, parent, depth == 2);
        m_nodes[id] = node;
        FillLevels(node, id, depth - 1);
    }
}

// Null if targetId has no node even after the load.
TreeChart::Node* LineageTreeDialog::LoadChildren(TreeChart::Node* parent, int fatherId, int targetId) {
    FillLevels(parent, fatherId, 1);
    return NodeOf(targetId);
}

void LineageTreeDialog::OnChartNotify(NMHDR* header, LRESULT* result) {
    *result = 0;
    const auto* notify = reinterpret_cast<const NMTREEVIEWW*>(header);
    auto* node = reinterpret_cast<TreeChart::Node*>(notify->itemNew.hItem);
    // Only the first opening of a node loads anything; a node with children already in the chart
    // is left alone. Its data holds the person id given on insertion.
    if (m_loading || notify->action != TVE_EXPAND || !node || !node->children.empty()) return;
    FillLevels(node, static_cast<int>(node->data), 1);
}

bool LineageTreeDialog::ShowPerson(int personId) {
    // The line up to a founder; a repeated id (a cycle of fathers) ends it.
    std::vector<int> line;
    std::unordered_set<int> seen;
    // Collects the ids from the person upwards, such as 40, 12, 3 when 3 is the founder. A missing
    // row reads as father -1 and ends the line like a founder.
    for (int at = personId; at > 0 && seen.insert(at).second;) {
        line.push_back(at);
        at = m_context.db->QueryIntF(L"SELECT IFNULL((SELECT sb_fuid FROM %s WHERE sb_id=%d LIMIT 1),-1)",
                                     m_context.Table().c_str(), at);
        if (at == -1) break;
        if (seen.count(at)) return false;
    }
    m_loading = true;
    TreeChart::Node* node = nullptr;
    int previous = -1;
    // Goes from the founder down. The founder must already have a node from OnInitDialog; each
    // later one is loaded under its father when needed, and the father is then opened.
    for (auto it = line.rbegin(); it != line.rend(); ++it) {
        TreeChart::Node* next = NodeOf(*it);
        if (!next && node) next = LoadChildren(node, previous, *it);
        if (!next) break;
        if (node) m_chart.Expand(node, 2);
        node = next;
        previous = *it;
    }
    m_loading = false;
    // A line that broke off halfway leaves previous at an ancestor, which counts as not found.
    if (!node || previous != personId) return false;
    m_chart.Select(node);
    ::UpdateWindow(m_chart.Hwnd());
    m_chart.EnsureVisible(node);
    return true;
}

void LineageTreeDialog::OnFind() {
    FindInTreeDialog find(m_context, *this);
    find.Run();
}

int FindInTreeDialog::Run() { return DoModal(IDD_FIND_IN_TREE); }

// The lowest matching id above m_lastFound, or 0 if there is none. With matches 12 and 30,
// successive calls give 12, 30 and then 0, provided the caller stores each hit. Generation 0
// matches all generations.
int FindInTreeDialog::Search(const std::wstring& name, int generation) const {
    BoundQuery q(*m_context.db,
                 L"SELECT sb_id FROM %s WHERE sb_id>?1 AND (?2=0 OR sb_shi=?2) AND (sb_min=?3 OR sb_min=?3||'G' OR "
                 L"sb_min=?3||'Z' OR sb_min1=?3 OR sb_min2=?3 OR sb_min3=?3 OR sb_zihao1=?3 OR sb_zihao2=?3 OR "
                 L"sb_zihao3=?3) ORDER BY sb_id LIMIT 1",
                 m_context.Table().c_str());
    q.Bind(1, m_lastFound).Bind(2, generation).Bind(3, name);
    return q.Next() ? q.Int(0) : 0;
}

void FindInTreeDialog::OnOK() {
    const std::wstring name = GetDlgItemText(IDC_FIND_TREE_NAME).GetString();
    if (name.empty()) {
        AppMessageBox(L"请输入要查找的名字！", MB_OK | MB_ICONWARNING);
        ::SetFocus(::GetDlgItem(Hwnd(), IDC_FIND_TREE_NAME));
        return;
    }
    // An empty or non-numeric field gives 0, which Search takes as no restriction.
    const int generation = static_cast<int>(::GetDlgItemInt(Hwnd(), IDC_FIND_TREE_GENERATION, nullptr, FALSE));
    int found = Search(name, generation);
    // Nothing found from the very start means there is no match at all. After an earlier hit it
    // only means none follows, so the user is asked whether to start over.
    if (found == 0 && m_lastFound == 0) {
        AppMessageBox(L"要查找的内容未找到！", MB_OK | MB_ICONINFORMATION);
        return;
    }
    if (found == 0) {
        if (AppMessageBox(L"在后面没有找到符合条件的记录，是否从头开始找？", MB_YESNO | MB_ICONQUESTION) != IDYES)
            return;
        m_lastFound = 0;
        found = Search(name, generation);
        if (found == 0) return;
    }
    m_lastFound = found;
    ::SetDlgItemTextW(Hwnd(), IDOK, L"继续查找");
    m_owner.ShowPerson(found);
}
