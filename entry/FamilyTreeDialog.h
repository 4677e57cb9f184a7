#pragma once
// The common base of the entry forms: the member tree of the current person
// table (control 2143) with the composed text of the selected person under it,
// the buttons above the tree, the input-filter boxes and the photo buffers of
// the next person. The derived forms load the tree from their initialisation
// and add the commands that write persons.
//
// Invariants:
//  1. Every person item carries a MemberNodeData that the tree frees when it
//     deletes the item (TVN_DELETEITEM); a moved item's data travels with it.
//  2. The node map names the item of every person id that has one, and no
//     other: an item that goes (a deletion, a move) leaves or updates it.
//  3. With showGenerations set every person label ends in "【第n世】", with
//     it clear none does.
#include "entry/EntryFormHost.h"
#include "framework/KBuffer.h"
#include "framework/KFormView.h"
#include "framework/KGdi.h"
#include "framework/KString.h"
#include "framework/KToolTip.h"
#include "framework/KTreeCtrl.h"

#include <cstdint>
#include <functional>
#include <unordered_map>
#include <vector>

class KProgressDlg;

struct MemberNodeData {
    std::int32_t personId = -1;
    std::int32_t printOrder = -1;
    std::uint16_t generation = 0xFFFF;
    std::uint8_t moved = 0;
    std::uint8_t lineageHeader = 0;
    std::int32_t lineageId = -1;
};

using MemberNodeMap = std::unordered_map<int, HTREEITEM>;

class FamilyTreeDialog : public KFormView {
    K_DECLARE_MESSAGE_MAP()

public:
    explicit FamilyTreeDialog(EntryFormHost* host) : m_host(host) {}
    ~FamilyTreeDialog() override = default;

    // The person of the selected item, -1 without one (or on a lineage header).
    int SelectedPersonId() const;
    HTREEITEM ItemOfPerson(int personId) const;
    MemberNodeData* NodeData(HTREEITEM item) const;
    KTreeCtrl& Tree() { return m_tree; }
    const MemberNodeMap& NodeMap() const { return m_nodes; }
    bool TreeHasFocus() const;
    EntryFormHost* Host() const { return m_host; }

    // Items by their place in pre-order over the whole tree (collapsed
    // branches count): the positions the find dialog passes; -1 for none.
    int PositionOfItem(HTREEITEM item) const;
    HTREEITEM ItemAtPosition(int position) const;

    // The label of a person item.
    KString FormatNodeLabel(int generation, const KString& name, const KString& pname) const;
    void RelabelNode(HTREEITEM item, int generation);
    void SetNodeLabel(HTREEITEM item, int generation, const KString& name, const KString& pname);

    // The pictures chosen for the next person (the photo dialog fills them).
    KBuffer photo1, photo2;

    // The record numbers moved under the tree (a split that keeps a copy in
    // the former place makes room): every item and the node map follow,
    // newId giving each person's number now; the selected text is shown again.
    void RenumberPersons(const std::function<int(int)>& newId);

    // The record commands of the selected item (buttons and main menu).
    void OnEditCommand();
    void OnDeleteCommand();
    void ShowDateTable();

protected:
    // Fills the tree; the item of the person with the highest sb_id (null for
    // an empty table) and that person's sb_yxid through lineage.
    HTREEITEM LoadMemberTree(KProgressDlg* progress, int* lineage);
    // A child item of parent (null: the root) for a row, registered.
    HTREEITEM InsertPersonItem(HTREEITEM parent, int id, int printOrder, int generation, int lineage,
                               const KString& name, const KString& pname);
    // The composed text of the selected person into box 21.
    void ShowSelectedText();
    // The print orders of the item's children read again, then the children sorted by them.
    void RefreshChildPrintOrders(HTREEITEM item);
    void SortChildrenByPrintOrder(HTREEITEM item);
    // Forgets the item and its descendants in the node map.
    void ForgetSubtree(HTREEITEM item);
    // The entry-form options of the open genealogy's layout (bit 0 Chinese
    // numerals, bit 1 no blanks); 0 without a host.
    std::uint8_t EntryFormOptions() const;
    // The filter flags of the rich edit for the layout's filter bits.
    std::uint32_t RichEditFilterFlags() const;
    virtual void OnTreeSelectionChanged();
    void ReleaseTreeResources();
    // A tool button over the tree: its 16 x 16 icon and its tip.
    void SetToolButton(int buttonId, int iconId, const wchar_t* tip);

    EntryFormHost* m_host;
    KTreeCtrl m_tree;
    MemberNodeMap m_nodes;
    bool m_showGenerations = false;

private:
    void OnTreeDeleteItem(NMHDR* header, LRESULT* result);
    void OnTreeDoubleClick(NMHDR* header, LRESULT* result);
    void OnTreeSelChanged(NMHDR* header, LRESULT* result);
    void OnEditButton() { OnEditCommand(); }
    void OnDeleteButton() { OnDeleteCommand(); }
    void OnFind();
    void OnExpandCollapse();
    void OnShowGenerations();
    void OnNumeralsBox() { OnFilterBox(0); }
    void OnNoBlanksBox() { OnFilterBox(1); }
    void OnFilterBox(int bit);
    void OnPhotos();
    HBRUSH OnControlColor(HDC dc, HWND control, UINT type);

    KGdiObject m_textFont;
    KGdiObject m_textBrush;
    KToolTip m_toolTip;
    KImageList m_nodeImages;
    std::vector<HICON> m_buttonIcons;
};

// The text box colour of composed texts: RGB(255, 255, 225).
inline constexpr COLORREF kPersonTextBackground = RGB(255, 255, 225);
