#pragma once
// TreeChart: a top-down family chart drawn entirely by the program: every
// node a labelled box below its father, joined by dotted lines, leaves on
// grey and parents on pink, a 9 x 9 button under every parent (a node with
// children not loaded yet shows one too). A double click selects the node
// under the pointer and toggles it; the chart's owner is told of an
// expansion (TVN_ITEMEXPANDING with TVE_EXPAND, the node as hItem) and may
// load the node's children then. The chart scrolls when it is larger than
// its window.
#include "framework/KWin32.h"

#include <commctrl.h>

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class TreeChart {
public:
    static constexpr int kGap = 80;  // horizontal gap and row height
    static constexpr UINT kSelected = 0x02;
    static constexpr UINT kExpanded = 0x20;

    struct Node {
        Node* parent = nullptr;
        std::vector<Node*> children;
        std::wstring text;
        LPARAM data = 0;
        UINT state = 0;
        bool unloadedChildren = false;  // children exist but are not loaded
        RECT rect{};                    // where it was last drawn (chart coordinates)
    };
    using Measure = std::function<SIZE(const std::wstring&)>;

    TreeChart() = default;
    ~TreeChart();
    TreeChart(const TreeChart&) = delete;
    TreeChart& operator=(const TreeChart&) = delete;

    // Makes the chart's window in place of the control (which it hides).
    bool Attach(HWND control);
    HWND Hwnd() const { return m_hwnd; }

    // parent null: a root. The new node, last among its siblings.
    Node* InsertItem(const std::wstring& text, LPARAM data, Node* parent, bool expanded);
    const std::vector<Node*>& Roots() const { return m_roots; }
    size_t NodeCount() const { return m_nodes.size(); }
    bool Expand(Node* node, int code);  // 1 collapse, 2 expand, 3 toggle; whether it changed
    void MarkUnloadedChildren(Node* node, bool on) { node->unloadedChildren = on; }
    void Select(Node* node);
    Node* Selected() const { return m_selected; }
    // Scrolls so that the node's box is in view (after a paint laid it out).
    void EnsureVisible(Node* node);
    void DeleteAllItems();
    // The node whose last drawn box holds the client point.
    Node* HitTest(POINT client) const;

    // Lays the node out at x, depth (boxes and the greatest edges recorded);
    // the next x.
    int LayoutNode(Node* node, int x, int depth, const Measure& measure);
    // Lays out and draws the whole chart into dc with the scroll origin.
    void Draw(HDC dc, POINT origin);
    SIZE Extent() const { return {m_right, m_bottom}; }

private:
    static LRESULT CALLBACK WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
    LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam);
    void Paint();
    void DrawBoxes(HDC dc, Node* node, POINT origin);
    void UpdateScrollBars(int width, int height);
    void OnDoubleClick(POINT client);

    HWND m_hwnd = nullptr;
    HFONT m_font = nullptr;
    std::vector<std::unique_ptr<Node>> m_nodes;
    std::vector<Node*> m_roots;
    Node* m_selected = nullptr;
    int m_right = 0, m_bottom = 0;
    POINT m_origin{};
};
