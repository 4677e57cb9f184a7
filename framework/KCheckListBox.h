#pragma once
// An owner-drawn list box (LBS_OWNERDRAWFIXED, normally with LBS_HASSTRINGS)
// with a check box in front of each item. Dialogs attach it to a list box of
// their template (KWindow::Attach); the dialog must be a KWindow so that the
// owner-draw messages are reflected to it.
//
// Invariants:
//  1. An item's check state lives in a record kept as the list box's raw item
//     data; the owner's own item data lives in that record, so LB_GETITEMDATA
//     and LB_SETITEMDATA keep working for the owner.
//  2. An item without a record is unchecked and enabled, with data 0.
//  3. Records are freed when the list box deletes their item, and whatever
//     is left when the window or the object goes.
//  4. Every check change made by the mouse or the keyboard is told to the
//     parent: WM_COMMAND (id, kCheckChanged) with the list box's handle.
#include "framework/KGdi.h"
#include "framework/KWindow.h"

#include <unordered_set>

class KCheckListBox : public KWindow {
    K_DECLARE_MESSAGE_MAP()

public:
    static constexpr WORD kCheckChanged = 40;
    enum CheckState { kUnchecked = 0, kChecked = 1, kIndeterminate = 2 };

    KCheckListBox() = default;
    ~KCheckListBox() override;

    // The button style whose behaviour the checks follow: BS_CHECKBOX,
    // BS_AUTOCHECKBOX, BS_3STATE, BS_AUTO3STATE, or 0 (toggles, three states allowed).
    void SetCheckStyle(int style) { m_checkStyle = style; }
    int CheckStyle() const { return m_checkStyle; }

    void SetCheck(int index, int state);
    int GetCheck(int index) const;
    bool IsItemEnabled(int index) const;
    void CheckAll(bool checked);

    // As KListBox's, with each item's check and data moving with it.
    int MoveItem(int from, int to);
    bool MoveSelectionUp();
    bool MoveSelectionDown();

    int ItemHeight();
    // The item under the point or -1; onCheck: the point lies in its check area.
    int HitTest(int x, int y, bool* onCheck) const;

    bool OnChildNotify(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    void OnFinalMessage(HWND oldHwnd) override;

    // The owner's part of the drawing (the rectangle starts past the check
    // area) and of the other owner-draw messages; they get the owner's data.
    virtual void DrawItem(DRAWITEMSTRUCT* item);
    virtual void MeasureItem(MEASUREITEMSTRUCT* item);
    virtual int CompareItem(COMPAREITEMSTRUCT* item);
    virtual void DeleteItem(DELETEITEMSTRUCT* item);

    static constexpr int kCheckSize = 11;

private:
    struct ItemRecord {
        int state;
        int enabled;
        LPARAM data;
    };

    LRESULT OnCreate(LPARAM lParam);
    LRESULT OnSetFont(WPARAM wParam, LPARAM lParam);
    void OnLButtonDown(WPARAM keys, LPARAM point);
    LRESULT OnLButtonDblClk(WPARAM keys, LPARAM point);
    void OnKeyDown(WPARAM key, UINT repeat, UINT flags);
    LRESULT OnInsertString(WPARAM wParam, LPARAM lParam);
    LRESULT OnGetItemData(WPARAM wParam, LPARAM lParam);
    LRESULT OnSetItemData(WPARAM wParam, LPARAM lParam);
    LRESULT OnFindString(WPARAM wParam, LPARAM lParam);
    LRESULT OnFindStringExact(WPARAM wParam, LPARAM lParam);
    LRESULT OnSetItemHeight(WPARAM wParam, LPARAM lParam);

    bool HasStrings() const;
    DWORD Style() const;
    int Count() const;
    ItemRecord* RecordOf(LRESULT raw) const;
    ItemRecord* RecordAt(int index) const;
    ItemRecord* MakeRecord(LPARAM data);
    void FreeRecord(ItemRecord* record);
    void FreeAllRecords();
    int NextState(int state) const;
    bool TogglesOnInput() const { return m_checkStyle != BS_CHECKBOX && m_checkStyle != BS_3STATE; }
    void InvalidateCheck(int index) const;
    void NotifyParent() const;
    void ApplyToSelected(int state);
    int FindOwnerData(int start, LPARAM data) const;
    void DrawCheck(const DRAWITEMSTRUCT* item);
    void MakeStrip(HDC compatible);

    int m_textHeight = 0;
    int m_checkStyle = 0;
    KGdiObject m_strip;
    int m_checkWidth = kCheckSize;
    int m_checkHeight = kCheckSize;
    std::unordered_set<ItemRecord*> m_records;
};
