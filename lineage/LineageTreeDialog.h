#pragma once
// Dialog 233 "世系树查询": the persons of the current person table as a
// family chart, loaded lazily: the founders and their children at first, a
// level more when a node is opened, the line down to a person the find
// (234 "查找世系树") looks up.
#include "framework/KDialog.h"
#include "lineage/TreeChart.h"

#include <unordered_map>

struct LinkingContext;

class LineageTreeDialog : public KDialog {
    K_DECLARE_MESSAGE_MAP()

public:
    explicit LineageTreeDialog(const LinkingContext& context) : m_context(context) {}

    int Run();
    // Loads the line from a founder down to the person, selects him and
    // scrolls him into view; false when no line from a founder reaches him.
    bool ShowPerson(int personId);

    TreeChart& Chart() { return m_chart; }
    TreeChart::Node* NodeOf(int personId) const;

protected:
    bool OnInitDialog(LPARAM initParam) override;

private:
    void FillLevels(TreeChart::Node* parent, int fatherId, int depth);
    TreeChart::Node* LoadChildren(TreeChart::Node* parent, int fatherId, int targetId);
    void OnChartNotify(NMHDR* header, LRESULT* result);
    void OnFind();

    const LinkingContext& m_context;
    TreeChart m_chart;
    std::unordered_map<int, TreeChart::Node*> m_nodes;  // sb_id -> node
    bool m_loading = false;
};

class FindInTreeDialog : public KDialog {
public:
    FindInTreeDialog(const LinkingContext& context, LineageTreeDialog& owner) : m_context(context), m_owner(owner) {}
    int Run();
    int LastFound() const { return m_lastFound; }

protected:
    void OnOK() override;

private:
    int Search(const std::wstring& name, int generation) const;

    const LinkingContext& m_context;
    LineageTreeDialog& m_owner;
    int m_lastFound = 0;
};
