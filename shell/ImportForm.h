#pragma once
// The import window's form (129): choosing and opening an exchange document,
// the source tree of what it still holds with the text pane of the selected
// item, and the buttons that act on the tree.
//
// Invariants:
//  1. Every failure of an opening ends with no document open: the connection
//     closed, the source tree empty, no path, every button but 2076 disabled.
//  2. The document stays open on the form's own connection while its records
//     are shown, so that later work can rewrite it.
#include "framework/KDatabase.h"
#include "framework/KFormView.h"
#include "framework/KString.h"
#include "framework/KToolTip.h"
#include "shell/ImportSource.h"

#include <commctrl.h>

#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

struct GenealogySession;
struct ImportRun;
struct PersonRecord;
class LinkingDialogs;

class ImportForm : public KFormView {
    K_DECLARE_MESSAGE_MAP()

public:
    explicit ImportForm(GenealogySession& session);
    ~ImportForm() override;

    bool Create(HWND parent);

    // Button 2076: the open dialog, then the opening.
    void ChooseFile();
    // True when the file was opened and its records shown.
    bool OpenZpDocument(const wchar_t* path);
    // True when the text file was read; its lines are the list.
    bool OpenTextDocument(const wchar_t* path);
    bool IsTextFile() const { return m_textFile; }

    const KString& OpenedPath() const { return m_path; }
    bool HasDocument() const { return m_document.IsOpen(); }
    const ImportSourceTree& Source() const { return m_source; }
    bool IsListDocument() const { return m_textFile || m_sushiMode != 0; }
    const std::wstring& VolumeName() const { return m_volumeName; }

    // Marks: root-level records only, headers never.
    void MarkAll() { SetMarks(true); }
    void UnmarkAll() { SetMarks(false); }
    // Button 2196: the in-list find dialog over the tree's names.
    void Find();
    // Button 2199: a tree document's selected item expanded or collapsed with
    // everything below; a list document's lines saved as a UTF-16 file.
    void ExpandOrSaveList();
    // Button 3: the selected record with everything below it, or a list's
    // multi-selection, out of the file and the tree in one unit: when the file
    // cannot be changed, file and tree stay as they were and the user is told.
    void DeleteSelected();

    // Tree moves (2110, 2111, 2200, 2201, 2197), each after the move question;
    // the moved records are drawn red until 2243 saves the arrangement.
    void MoveUp();
    void MoveDown();
    void MoveLevelUp();
    void MoveLevelDown();
    void DetachToRoot();
    // Button 2243: a document's records renumbered 1, 2, ... in tree order
    // with their fathers and generations, in one unit; a text file rewritten.
    void SaveMoves();
    // Button 2198 (professional mode, a root record): a new generation for the
    // record and, one below the other, for everything under it, written to the
    // document in one unit.
    void ChangeGeneration();
    // The move question's "不再询问" answer is kept for the run; tests start afresh.
    static void ForgetMoveAnswer();

    // Button 2029: the marked root items with everything below them into the
    // open genealogy, one after the other in tree order. Each root item is one
    // unit over both files: its persons, the volume and lineage rows made for
    // it and the removal of its rows from the document commit together or not
    // at all, so that no failure loses a record or imports it twice. With Ctrl
    // held at the start a failing item is skipped; Ctrl pressed during the run
    // stops at the next failure.
    void ImportSelected();
    // The questions of the father search during an import; null: the user's
    // dialogs. Tests answer them.
    static void SetLinkingDialogs(LinkingDialogs* dialogs);

    // One entry of the imported-records tree: the person, whether he was
    // imported here (else a forefather shown for context) and his table.
    struct ImportedEntry {
        int personId = -1;
        bool imported = false;
        std::wstring table;
    };
    // The entry of an item of the imported-records tree, or null.
    const ImportedEntry* EntryOf(HTREEITEM item) const;
    // The item of a person in the imported-records tree, or null.
    HTREEITEM ImportedItemOf(int personId) const;
    // Double click on the imported-records tree: the record editor on the
    // selected person; on OK the item and pane 21 show what was saved.
    void EditImported();
    // Person ids moved elsewhere (a lineage split): the entries follow.
    void ShiftPersonIds(const std::function<int(int)>& shifted);

    // The source tree's item of a node, or null.
    HTREEITEM ItemOfNode(int node) const;
    // The node of an item of the source tree, or -1.
    int NodeOfItem(HTREEITEM item) const;

protected:
    bool OnInitDialog() override;

private:
    void OnChooseFile() { ChooseFile(); }
    void OnMarkAll() { MarkAll(); }
    void OnUnmarkAll() { UnmarkAll(); }
    void OnFind() { Find(); }
    void OnExpandOrSave() { ExpandOrSaveList(); }
    void OnDelete() { DeleteSelected(); }
    void OnMoveUp() { MoveUp(); }
    void OnMoveDown() { MoveDown(); }
    void OnMoveLevelUp() { MoveLevelUp(); }
    void OnMoveLevelDown() { MoveLevelDown(); }
    void OnDetach() { DetachToRoot(); }
    void OnSaveMoves() { SaveMoves(); }
    void OnChangeGeneration() { ChangeGeneration(); }
    void OnImport() { ImportSelected(); }
    void OnImportedDoubleClick(NMHDR* header, LRESULT* result);
    void OnImportedSelectionChanged(NMHDR* header, LRESULT* result);
    void OnImportedCustomDraw(NMHDR* header, LRESULT* result);
    // One root item and everything below it, parents first; the node where it
    // stopped, or -1 when all went in. Writes inside the caller's unit.
    int ImportZpItem(int root, ImportRun& run);
    bool ImportOne(int node, int parentNode, ImportRun& run);
    bool FindVolumeAndLineage(const ImportItem& item, ImportRun& run, PersonRecord& record, int& volumeId,
                              std::wstring& table);
    bool RemoveFromDocument(const std::vector<int>& nodes);
    // The imported root item with its subtree into the imported-records tree
    // and out of the source tree; table: the person table it went to.
    void TransferImportedItem(int root, const std::wstring& table);
    HTREEITEM AddImportedItem(HTREEITEM parent, int personId, bool imported, const std::wstring& name,
                              const std::wstring& table);
    // The records of a subtree as the tree shows it now, parents first.
    std::vector<int> SubtreeNodes(int top) const;
    int NextMarked(HTREEITEM after) const;
    void RemoveEmptyHeaders();
    bool AskMove() const;
    void Move(HTREEITEM item, HTREEITEM newParent, HTREEITEM after);
    static void OnItemMoved(HTREEITEM oldItem, HTREEITEM newParent, HTREEITEM newItem, LPARAM self);
    // Nothing left to import: the file goes (or the emptied volume), the label says so.
    void FinishEmptied();
    bool HasRecordItems() const;
    void OnSourceClick(NMHDR* header, LRESULT* result);
    void OnSourceCustomDraw(NMHDR* header, LRESULT* result);
    LRESULT OnFindNext(WPARAM position, LPARAM text);
    void SetMarks(bool marked);
    void SetMark(int node, bool marked);
    void UpdateButtons(HTREEITEM item);
    void SelectForList(HTREEITEM newItem, HTREEITEM oldItem);
    void ClearListSelection();
    void OnDestroyForm();
    void OnSourceSelectionChanged(NMHDR* header, LRESULT* result);
    void Forget();
    void EnableTreeButtons(bool enable);
    void FillSourceTree(bool linesAtRoot);
    // Button 2199: saves a list document's lines, expands a tree document's items.
    void SetExpandOrSave(bool saveList);
    std::wstring HeaderText(const ImportSourceNode& node) const;
    void Warn(const wchar_t* text) const;

    GenealogySession& m_session;
    KDatabase m_document;
    KString m_path;
    int m_laopuMode = 0;
    int m_sushiMode = 0;
    bool m_textFile = false;
    int m_volumeId = -1;
    std::wstring m_volumeName;
    ImportSourceTree m_source;
    KToolTip m_tips;
    std::vector<HICON> m_icons;
    HIMAGELIST m_marks = nullptr;
    std::vector<HTREEITEM> m_items;    // the tree item of each node
    std::vector<int> m_listSelection;  // nodes of a list document's multi-selection
    // Document lineage (卷系) to the genealogy's old-book lineage made or found
    // for it while this document is open.
    std::unordered_map<int, int> m_lineageMap;
    std::vector<ImportedEntry> m_entries;           // by the item data of the imported-records tree
    std::unordered_map<int, HTREEITEM> m_imported;  // sb_id to its item there
    HIMAGELIST m_personImages = nullptr;
};
