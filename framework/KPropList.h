#pragma once
// A property grid drawn into an existing child window (a static placeholder
// of a dialog template): named values under collapsible group rows, a name
// column, a value column, and a help area under the grid that shows the
// selected row's name and help. Every item is bound to a variable of the
// caller; the list shows it, edits it in place, writes the new value straight
// into it and tells its owner.
//
// Invariants:
//  1. The list owns its groups, items, choice lists, fonts, back buffer and
//     scroll bar; it never owns a bound variable, which the caller keeps
//     alive while the list exists.
//  2. Lines are 20 pixels high; a group row takes one line, an item `rows`
//     lines. `shownLines` counts the lines of every row no collapsed group
//     hides; `totalLines` counts every row.
//  3. The back buffer holds every shown line; WM_PAINT copies the visible
//     band of it and draws the help area.
//  4. At most one in-place editor exists, belonging to the selected item.
//     A value is written, KM_PROPCHANGED is sent and returns, the cell is
//     redrawn from the variable when the item is still selected, and then
//     the editor goes.
//  5. Notifications are sent synchronously; an owner that rebuilds the list
//     while handling one must not expect the notifying item to survive.
#include "framework/KGdi.h"
#include "framework/KString.h"
#include "framework/KSubclass.h"

#include <cstdint>

// The value of the selected item has changed and is stored in its variable:
// wParam the variable's address, lParam the item's extra word.
constexpr UINT KM_PROPCHANGED = 0x9F40;
// The "…" button of a button item was pressed: wParam the item's key, lParam
// the address of an int holding 0 that the owner sets when the value changed.
constexpr UINT KM_PROPBUTTON = 0x9F3E;
// A button item's value is drawn: wParam the item's key, lParam a KString*
// (empty on entry) that the owner fills with the text to show.
constexpr UINT KM_PROPBUTTONTEXT = 0x9F3F;

enum PropItemKind : int32_t {
    kPropShort = 100,        // 16-bit signed integer
    kPropByte = 101,         // 8-bit unsigned integer
    kPropInt = 102,          // 32-bit signed integer
    kPropCheck = 105,        // a byte flag, shown as a check box in the name column
    kPropColor = 106,        // COLORREF
    kPropText = 107,         // a fixed buffer of `extra` wide characters
    kPropString = 108,       // KString, word-wrapped over `rows` lines
    kPropIntChoice = 109,    // 32-bit integer shown as a choice's text
    kPropByteChoice = 110,   // 8-bit integer, compared in its low 8 bits
    kPropShortChoice = 111,  // 16-bit integer, compared in its low 16 bits
    kPropButton = 112,       // an opaque key whose text and action belong to the owner
};

struct PropChoice {
    KString text;
    int32_t value = 0;
    PropChoice* next = nullptr;
};

struct PropChoiceList {
    PropChoice* first = nullptr;
    PropChoice* last = nullptr;
};

struct PropItem {
    KString name;
    KString help;
    int32_t kind = 0;
    int32_t enabled = 1;
    int32_t rows = 1;
    HWND editor = nullptr;
    PropItem* next = nullptr;
    void* value = nullptr;
    // A choice item's PropChoiceList (owned by the list), a fixed buffer's
    // length in characters, otherwise 0.
    LPARAM extra = 0;
};

struct PropGroup {
    KString name;
    KString help;
    int32_t section = 0;
    PropItem* firstItem = nullptr;
    int32_t expanded = 0;
    PropGroup* next = nullptr;
};

// A row of the grid: a group row, an item, or nothing.
struct PropRow {
    PropGroup* group = nullptr;
    PropItem* item = nullptr;
    bool IsNone() const { return !group && !item; }
    friend bool operator==(const PropRow& a, const PropRow& b) { return a.group == b.group && a.item == b.item; }
};

class KPropList {
public:
    static constexpr int kLineHeight = 20;
    static constexpr int kEditorId = 998;
    static constexpr int kScrollBarId = 999;
    static constexpr UINT kColorPopupResult = 0x8001;
    static constexpr const wchar_t* kEditClassName = L"KPropListEditControl";
    // Row classes.
    enum RowClass { kNoRow = 0, kSectionRow = 1, kGroupRow = 2, kItemRow = 3 };

    KPropList();
    ~KPropList();
    KPropList(const KPropList&) = delete;
    KPropList& operator=(const KPropList&) = delete;

    // 0 when already attached or when the host cannot be subclassed.
    int Attach(HWND host);
    HWND Detach();
    void SetOwner(HWND owner) { m_owner = owner; }

    void SetRedraw(int on);
    void SetHelpBackColor(COLORREF colour);
    void SetHelpHeight(int pixels);
    void SetSplitterPos(int x);

    void AddGroup(const wchar_t* name, const wchar_t* help, int expanded, int startsSection);
    void AddShortItem(const wchar_t* name, const wchar_t* help, short* value, int enabled);
    void AddByteItem(const wchar_t* name, const wchar_t* help, unsigned char* value, int enabled);
    void AddIntItem(const wchar_t* name, const wchar_t* help, int* value, int enabled);
    void AddCheckItem(const wchar_t* name, const wchar_t* help, unsigned char* flag, int enabled);
    void AddColorItem(const wchar_t* name, const wchar_t* help, COLORREF* colour, int enabled);
    void AddTextItem(const wchar_t* name, const wchar_t* help, wchar_t* buffer, int maxChars, int enabled);
    void AddStringItem(const wchar_t* name, const wchar_t* help, KString* text, int rows, int enabled);
    void AddButtonItem(const wchar_t* name, const wchar_t* help, void* key, int enabled);
    // Each takes ownership of its choice list.
    void AddIntChoiceItem(const wchar_t* name, const wchar_t* help, PropChoiceList* choices, int* value, int enabled);
    void AddByteChoiceItem(const wchar_t* name, const wchar_t* help, PropChoiceList* choices, unsigned char* value,
                           int enabled);
    void AddShortChoiceItem(const wchar_t* name, const wchar_t* help, PropChoiceList* choices, short* value,
                            int enabled);

    static PropChoiceList* CreateChoiceList();
    static int AddChoice(PropChoiceList* list, const wchar_t* text, int value);
    // 0 and nothing inserted when no entry holds beforeValue.
    static int InsertChoiceBefore(PropChoiceList* list, int beforeValue, const wchar_t* text, int value);

    void RemoveAll();

    // By the address of the bound variable; items of collapsed groups are not found.
    int SelectItem(void* boundVariable);
    int SetItemDisabled(void* boundVariable, int disabled);
    // Expands, scrolls to and selects the item, and points at it with a balloon.
    void ShowItemTip(void* boundVariable, const wchar_t* text);

    // ---- State, for the dialogs and the tests ----
    HWND Hwnd() const { return m_hwnd; }
    HWND Owner() const { return m_owner; }
    // The model, shown or not: groups in order, each with its items.
    const PropGroup* FirstGroup() const { return m_firstGroup; }
    HWND ScrollBar() const { return m_scrollBar; }
    int SelectedLine() const { return m_selectedLine; }
    PropRow Selected() const { return m_selected; }
    int ScrollPos() const { return m_scrollPos; }
    int MaxScroll() const { return m_maxScroll; }
    int ShownLines() const { return m_shownLines; }
    int TotalLines() const { return m_totalLines; }
    int SplitterPos() const { return m_splitterX; }
    int HelpHeight() const { return m_helpHeight; }
    bool IsDraggingSplitter() const { return m_draggingSplitter != 0; }
    // The open editor of the selected item, or null.
    HWND Editor() const { return m_selected.item ? m_selected.item->editor : nullptr; }
    // The "…" button drawn pushed while its colour popup is open, or null.
    HWND PushedButton() const { return m_pushedButton; }
    // The row shown at a line, and the offset of that line within the row in pixels.
    PropRow RowAtLine(int line, int* offset = nullptr) const;
    static int ClassOf(const PropRow& row);
    // The text a value is shown as (empty for check and colour items).
    KString ValueText(const PropItem* item) const;

    // ---- Painting (KPropListPaint.cpp) ----
    void Redraw();
    void PaintItem(int line, PropItem* item);
    // An item's value by its kind; erase and invalidate as the Draw… operations below.
    void DrawItemValue(int line, PropItem* item, int erase, int invalidate);
    void DrawValueText(int line, const KString& text, int erase, int invalidate, int rows);
    void DrawColorValue(int line, COLORREF colour, int erase, int invalidate);
    void DrawButtonValue(int line, void* key, int erase, int invalidate);
    void DrawCheckItem(int line, int enabled, int checked, int erase, int invalidate);
    int SelectRow(int line, PropRow row);
    void Expand(int line, PropGroup* group);
    void Collapse(int line, PropGroup* group);
    void UpdateScrollBar();
    void Invalidate();

    // ---- Input and editors (KPropListInput.cpp) ----
    void BeginEdit();
    void EndEdit();
    void SetColorValue(PropItem* item, COLORREF colour);
    void CommitButtonItem(PropItem* item);
    void OnButtonClicked(HWND button, PropItem* item);

private:
    static LRESULT HostProc(KSubclassNode* node, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
    LRESULT OnHostMessage(UINT msg, WPARAM wParam, LPARAM lParam, bool* handled);

    // Model.
    void AddItem(PropItemKind kind, const wchar_t* name, const wchar_t* help, void* value, int enabled, int rows,
                 LPARAM extra);
    void AddChoiceItem(PropItemKind kind, const wchar_t* name, const wchar_t* help, PropChoiceList* choices,
                       void* value, int enabled);
    void DeleteModel();
    bool IsGroupShown(const PropGroup* group) const;
    PropGroup* SectionOf(const PropGroup* group) const;
    int LineOfGroup(const PropGroup* group) const;
    bool FindShownItem(void* boundVariable, PropItem** item, int* line) const;
    PropRow RowAtPoint(int x, int* y) const;
    int RevealCount(const PropGroup* group) const;
    static void FreeChoiceList(PropChoiceList* list);
    static const PropChoice* ChoiceForValue(const PropItem* item, int32_t value);
    static int32_t VariableValue(const PropItem* item);
    static bool SameInWidth(const PropItem* item, int32_t a, int32_t b);
    void Notify(PropItem* item);

    // Painting helpers.
    RECT ClientRect() const;
    int GridBottom() const;
    bool EnsureBuffer();
    void FillMargin(int top, int height);
    void DrawGroupRow(int line, const PropGroup* group, bool selected);
    void DrawBox(int line, bool expanded);
    void DrawItemName(int line, const PropItem* item, bool selected);
    void InvalidateBufferRect(const RECT& bufferRect);
    void OnPaint(HDC given);
    void OnSize(WPARAM kind);
    void OnVScroll(int code, int pos);
    void ScrollTo(int pos);

    // Input helpers.
    void OnLButtonDown(int x, int y);
    void OnMouseMove(int x, int y);
    void OnLButtonUp();
    void OnLButtonDblClk(int x, int y);
    bool OnKeyDown(WPARAM key);
    void OnEditorCommand(WPARAM wParam, LPARAM lParam);
    void OnColorPopupResult(WPARAM wParam, LPARAM lParam);
    void DrawEllipsisButton(const DRAWITEMSTRUCT* item);
    void ToggleCheck(PropItem* item, int line);
    void ToggleGroup(int line, PropGroup* group);
    void CommitChoice(PropItem* item, bool closeAfter);
    void FillChoiceEditor(HWND combo, const PropItem* item);
    void DrawSplitterLine();
    void OpenColorDialog(PropItem* item);
    void PasteInto(PropItem* item);
    void CopyFrom(PropItem* item);
    void RedrawItemValue(int line, PropItem* item);
    void RepaintItem(int line, PropItem* item);
    void DropEditorSilently();
    int LineOfItem(const PropItem* item) const;
    void ScrollIntoView(int line, int rows);

    HWND m_hwnd = nullptr;
    HWND m_owner = nullptr;
    HWND m_scrollBar = nullptr;
    KGdiObject m_backBitmap;
    KSubclassNode* m_subclassNode = nullptr;
    int32_t m_redraw = 1;
    int32_t m_draggingSplitter = 0;
    KDC m_memDC;
    HGDIOBJ m_memDCOldBitmap = nullptr;
    KGdiObject m_normalFont;
    KGdiObject m_boldFont;
    int m_bufferWidth = 0;
    int m_bufferHeight = 0;
    int m_maxScroll = 0;
    int m_scrollPos = 0;
    int m_shownLines = 0;
    int m_totalLines = 0;
    int m_helpHeight = 60;
    int m_splitterX = -1;
    PropGroup* m_firstGroup = nullptr;
    PropGroup* m_lastGroup = nullptr;
    PropItem* m_lastItem = nullptr;
    PropItem* m_copiedItem = nullptr;
    int m_selectedLine = -1;
    PropRow m_selected;
    COLORREF m_helpBackColor;
    COLORREF m_cellColor;
    COLORREF m_grayTextColor;
    COLORREF m_textColor;
    COLORREF m_groupColor;
    COLORREF m_selectionColor;
    COLORREF m_selectionTextColor;
    COLORREF m_gridColor;
    bool m_inEndEdit = false;
    // An owner-drawn button keeps no check state of its own.
    HWND m_pushedButton = nullptr;
    // Changes whenever items are deleted, so that code after a notification
    // knows whether its item survived.
    unsigned m_generation = 0;
};
