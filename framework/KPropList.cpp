// The property list's model, building interface and notifications.
#include "framework/KPropList.h"

#include "framework/KBalloonTip.h"
#include "framework/detail/PropListWalk.h"

#include <cwchar>
#include <new>

using kwin::detail::WalkShownRows;

namespace {

// The negative height asks for characters 12 pixels high, not a cell of 12, which leaves room
// within a 20-pixel line.
HFONT MakeListFont(int weight) {
    return ::CreateFontW(-12, 0, 0, 0, weight, FALSE, FALSE, FALSE, 0, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                         DEFAULT_QUALITY, DEFAULT_PITCH, L"宋体");
}

}  // namespace

KPropList::KPropList()
    : m_helpBackColor(::GetSysColor(COLOR_BTNFACE)),
      m_cellColor(::GetSysColor(COLOR_WINDOW)),
      m_grayTextColor(::GetSysColor(COLOR_GRAYTEXT)),
      m_textColor(::GetSysColor(COLOR_BTNTEXT)),
      m_groupColor(::GetSysColor(COLOR_BTNFACE)),
      m_selectionColor(::GetSysColor(COLOR_HIGHLIGHT)),
      m_selectionTextColor(::GetSysColor(COLOR_BTNHIGHLIGHT)),
      m_gridColor(::GetSysColor(COLOR_BTNSHADOW)) {
    m_normalFont.Attach(MakeListFont(FW_NORMAL));
    m_boldFont.Attach(MakeListFont(FW_BOLD));
}

KPropList::~KPropList() {
    // The model goes first and takes any open editor with it; the selection is then empty, so the
    // EndEdit inside Detach finds no selected item.
    DeleteModel();
    if (m_hwnd) {
        if (m_subclassNode) {
            Detach();
        } else {
            ::DestroyWindow(m_hwnd);
        }
    }
    // A bitmap cannot be deleted while it is selected into a DC, so the original one is put back
    // before the DC and then the back buffer are deleted.
    if (m_memDC.Dc() && m_memDCOldBitmap) ::SelectObject(m_memDC.Dc(), m_memDCOldBitmap);
    m_memDC.DeleteDC();
    m_backBitmap.DeleteObject();
}

// The owner becomes the host's parent, overwriting one set earlier; SetOwner therefore has to be
// called after Attach to name a different window.
int KPropList::Attach(HWND host) {
    if (m_hwnd || !host) return 0;
    m_subclassNode = InstallSubclass(host, &HostProc, reinterpret_cast<LONG_PTR>(this));
    if (!m_subclassNode) return 0;
    m_hwnd = host;
    m_owner = ::GetParent(host);
    return 1;
}

// Gives the host window back to the caller alive. The model and the owner stay, so the list can be
// attached to another host.
HWND KPropList::Detach() {
    if (!m_hwnd) return nullptr;
    // Must run while m_hwnd and the subclass are still in place, as the editor belongs to the
    // attached list.
    EndEdit();
    HWND host = m_hwnd;
    if (m_scrollBar && ::IsWindow(m_scrollBar)) ::DestroyWindow(m_scrollBar);
    m_scrollBar = nullptr;
    RemoveSubclass(m_subclassNode);
    m_subclassNode = nullptr;
    m_hwnd = nullptr;
    return host;
}

// Put 0 and 1 around a long build to draw the grid once instead of once per row. The line counts
// are kept up to date meanwhile, so switching on only has to refresh the scroll bar and the
// buffer.
void KPropList::SetRedraw(int on) {
    m_redraw = on;
    if (on) {
        UpdateScrollBar();
        Redraw();
    }
}

void KPropList::SetHelpBackColor(COLORREF colour) {
    m_helpBackColor = colour;
    // The help area is drawn during WM_PAINT and is not part of the back buffer, so invalidating
    // is enough here.
    if (m_redraw && m_hwnd) ::InvalidateRect(m_hwnd, nullptr, FALSE);
}

void KPropList::SetHelpHeight(int pixels) {
    m_helpHeight = pixels;
    if (m_redraw && m_hwnd) ::InvalidateRect(m_hwnd, nullptr, FALSE);
}

void KPropList::SetSplitterPos(int x) {
    m_splitterX = x;
    // The splitter divides the columns inside the back buffer, so the rows have to be drawn again,
    // not just copied.
    if (m_redraw) Redraw();
}

// ---- Building ----

bool KPropList::IsGroupShown(const PropGroup* group) const {
    // A section row is never hidden. Another group's row depends only on its section; the group's
    // own expanded flag hides its items, not the row itself.
    if (group->section) return true;
    const PropGroup* section = SectionOf(group);
    return !section || section->expanded;
}

// Membership is by position: a group belongs to the last section at or before it. In the order A,
// g1, B, g2 with sections A and B, g1 gives A, g2 gives B, and B gives itself. A group that is not
// in the list gives null.
PropGroup* KPropList::SectionOf(const PropGroup* group) const {
    PropGroup* section = nullptr;
    for (PropGroup* g = m_firstGroup; g; g = g->next) {
        if (g->section) section = g;
        if (g == group) return section;
    }
    return nullptr;
}

// Returns -1 for a group whose row is hidden. A callback without an item stands for a group row,
// and returning false ends the walk.
int KPropList::LineOfGroup(const PropGroup* group) const {
    int found = -1;
    WalkShownRows(m_firstGroup, [&](int line, PropGroup* g, PropItem* item) {
        if (!item && g == group) {
            found = line;
            return false;
        }
        return true;
    });
    return found;
}

void KPropList::AddGroup(const wchar_t* name, const wchar_t* help, int expanded, int startsSection) {
    auto* group = new (std::nothrow) PropGroup;
    if (!group) return;
    group->name = name ? name : L"";
    group->help = help ? help : L"";
    group->expanded = expanded ? 1 : 0;
    // The first group is made a section whatever the caller asked, so every later group has one to
    // belong to.
    group->section = startsSection || !m_firstGroup ? 1 : 0;
    if (m_lastGroup) {
        m_lastGroup->next = group;
    } else {
        m_firstGroup = group;
    }
    m_lastGroup = group;
    // Makes the next AddItem start this group's own item list instead of extending the previous
    // group's.
    m_lastItem = nullptr;
    // m_shownLines has not been raised yet, so it is the line the new row is about to take: 0 in
    // an empty list.
    if (m_selected.IsNone()) SelectRow(m_shownLines, PropRow{group, nullptr});
    m_totalLines += 1;
    if (!IsGroupShown(group)) return;
    m_shownLines += 1;
    UpdateScrollBar();
    if (m_redraw) Redraw();
}

void KPropList::AddItem(PropItemKind kind, const wchar_t* name, const wchar_t* help, void* value, int enabled, int rows,
                        LPARAM extra) {
    // Refusals are silent; AddChoiceItem recognises one by m_lastItem not having moved.
    if (!m_lastGroup || rows < 1) return;
    if (kind < kPropShort || kind > kPropButton) return;
    auto* item = new (std::nothrow) PropItem;
    if (!item) return;
    item->name = name ? name : L"";
    item->help = help ? help : L"";
    item->kind = kind;
    item->enabled = enabled ? 1 : 0;
    item->rows = rows;
    item->value = value;
    item->extra = extra;
    m_totalLines += rows;
    if (m_lastItem) {
        m_lastItem->next = item;
    } else {
        m_lastGroup->firstItem = item;
    }
    m_lastItem = item;
    // Both tests are needed: the section may hide the whole group, or the group may hide its
    // items. A 3-row item in a collapsed group adds 3 to m_totalLines and nothing to m_shownLines.
    if (IsGroupShown(m_lastGroup) && m_lastGroup->expanded) {
        m_shownLines += rows;
        UpdateScrollBar();
    }
    if (m_redraw) Redraw();
}

void KPropList::AddShortItem(const wchar_t* name, const wchar_t* help, short* value, int enabled) {
    AddItem(kPropShort, name, help, value, enabled, 1, 0);
}
void KPropList::AddByteItem(const wchar_t* name, const wchar_t* help, unsigned char* value, int enabled) {
    AddItem(kPropByte, name, help, value, enabled, 1, 0);
}
void KPropList::AddIntItem(const wchar_t* name, const wchar_t* help, int* value, int enabled) {
    AddItem(kPropInt, name, help, value, enabled, 1, 0);
}
void KPropList::AddCheckItem(const wchar_t* name, const wchar_t* help, unsigned char* flag, int enabled) {
    AddItem(kPropCheck, name, help, flag, enabled, 1, 0);
}
void KPropList::AddColorItem(const wchar_t* name, const wchar_t* help, COLORREF* colour, int enabled) {
    AddItem(kPropColor, name, help, colour, enabled, 1, 0);
}
// The capacity travels in the item's extra word, where ValueText uses it to bound its read of the
// buffer.
void KPropList::AddTextItem(const wchar_t* name, const wchar_t* help, wchar_t* buffer, int maxChars, int enabled) {
    if (maxChars < 1) return;
    AddItem(kPropText, name, help, buffer, enabled, 1, maxChars);
}
void KPropList::AddStringItem(const wchar_t* name, const wchar_t* help, KString* text, int rows, int enabled) {
    AddItem(kPropString, name, help, text, enabled, rows, 0);
}
// The key is not read through here; it is only handed back to the owner in messages to identify
// the item.
void KPropList::AddButtonItem(const wchar_t* name, const wchar_t* help, void* key, int enabled) {
    AddItem(kPropButton, name, help, key, enabled, 1, 0);
}

void KPropList::AddChoiceItem(PropItemKind kind, const wchar_t* name, const wchar_t* help, PropChoiceList* choices,
                              void* value, int enabled) {
    const int wasOn = m_redraw;
    // Drawing is held back while the item is added; SetRedraw at the end restores the caller's
    // setting and, if that was on, draws once.
    m_redraw = 0;
    PropItem* before = m_lastItem;
    PropGroup* group = m_lastGroup;
    AddItem(kind, name, help, value, enabled, 1, reinterpret_cast<LPARAM>(choices));
    // The list is ours from here on, also when no item took it.
    if (!group || m_lastItem == before) FreeChoiceList(choices);
    SetRedraw(wasOn);
}

void KPropList::AddIntChoiceItem(const wchar_t* name, const wchar_t* help, PropChoiceList* choices, int* value,
                                 int enabled) {
    AddChoiceItem(kPropIntChoice, name, help, choices, value, enabled);
}
void KPropList::AddByteChoiceItem(const wchar_t* name, const wchar_t* help, PropChoiceList* choices,
                                  unsigned char* value, int enabled) {
    AddChoiceItem(kPropByteChoice, name, help, choices, value, enabled);
}
void KPropList::AddShortChoiceItem(const wchar_t* name, const wchar_t* help, PropChoiceList* choices, short* value,
                                   int enabled) {
    AddChoiceItem(kPropShortChoice, name, help, choices, value, enabled);
}

// Null when memory runs out. The null can be passed on: AddChoice and InsertChoiceBefore return 0
// for it, and an item built with it shows an empty text.
PropChoiceList* KPropList::CreateChoiceList() { return new (std::nothrow) PropChoiceList; }

// Appends, so the choices keep the order in which they were added. Equal values are accepted, but
// a lookup finds the first of them.
int KPropList::AddChoice(PropChoiceList* list, const wchar_t* text, int value) {
    if (!list) return 0;
    auto* choice = new (std::nothrow) PropChoice;
    if (!choice) return 0;
    choice->text = text ? text : L"";
    choice->value = value;
    if (list->last) {
        list->last->next = choice;
    } else {
        list->first = choice;
    }
    list->last = choice;
    return 1;
}

// Goes in front of the first match: with values 1, 2, 2 and beforeValue 2, the new entry lands
// between the 1 and the first 2. The comparison uses the full integer, not the item's width as
// ChoiceForValue does.
int KPropList::InsertChoiceBefore(PropChoiceList* list, int beforeValue, const wchar_t* text, int value) {
    if (!list) return 0;
    PropChoice* previous = nullptr;
    for (PropChoice* c = list->first; c; previous = c, c = c->next) {
        if (c->value != beforeValue) continue;
        auto* choice = new (std::nothrow) PropChoice;
        if (!choice) return 0;
        choice->text = text ? text : L"";
        choice->value = value;
        // The new entry always has a successor, so list->last stays right without an update.
        choice->next = c;
        if (previous) {
            previous->next = choice;
        } else {
            list->first = choice;
        }
        return 1;
    }
    return 0;
}

void KPropList::FreeChoiceList(PropChoiceList* list) {
    if (!list) return;
    for (PropChoice* c = list->first; c;) {
        PropChoice* next = c->next;
        delete c;
        c = next;
    }
    delete list;
}

// Leaves the line counts and the scroll position alone; RemoveAll resets those for a list that
// lives on.
void KPropList::DeleteModel() {
    for (PropGroup* g = m_firstGroup; g;) {
        for (PropItem* item = g->firstItem; item;) {
            PropItem* next = item->next;
            if (item->editor && ::IsWindow(item->editor)) ::DestroyWindow(item->editor);
            // Only choice kinds keep a pointer in extra; for a text item it is a length, and
            // freeing that would be fatal.
            if (item->kind >= kPropIntChoice && item->kind <= kPropShortChoice)
                FreeChoiceList(reinterpret_cast<PropChoiceList*>(item->extra));
            delete item;
            item = next;
        }
        PropGroup* next = g->next;
        delete g;
        g = next;
    }
    m_firstGroup = m_lastGroup = nullptr;
    // Lets code that is still handling a notification see that its item pointer is no longer
    // valid.
    ++m_generation;
    m_lastItem = nullptr;
    m_copiedItem = nullptr;
    m_selected = PropRow{};
}

void KPropList::RemoveAll() {
    // Ends the edit while the selected item still exists; after DeleteModel there is nothing left
    // to finish it on.
    EndEdit();
    DeleteModel();
    m_totalLines = 0;
    m_shownLines = 0;
    m_scrollPos = 0;
    m_selectedLine = 0;
    if (m_redraw) {
        UpdateScrollBar();
        Redraw();
    }
}

// ---- Finding ----

bool KPropList::FindShownItem(void* boundVariable, PropItem** found, int* foundLine) const {
    bool ok = false;
    // Matches by address, so of two shown items bound to one variable the upper one is found.
    // Without a match both outputs are left untouched, and callers must test the result first.
    WalkShownRows(m_firstGroup, [&](int line, PropGroup*, PropItem* item) {
        if (item && item->value == boundVariable) {
            *found = item;
            *foundLine = line;
            ok = true;
            return false;
        }
        return true;
    });
    return ok;
}

PropRow KPropList::RowAtLine(int line, int* offset) const {
    PropRow row;
    if (offset) *offset = 0;
    if (line < 0) return row;
    WalkShownRows(m_firstGroup, [&](int first, PropGroup* g, PropItem* item) {
        const int rows = item ? item->rows : 1;
        if (line < first || line >= first + rows) return true;
        row = item ? PropRow{nullptr, item} : PropRow{g, nullptr};
        if (offset) *offset = (line - first) * kLineHeight;
        return false;
    });
    return row;
}

PropRow KPropList::RowAtPoint(int, int* y) const {
    if (*y < 0 || *y >= GridBottom()) return PropRow{};
    int offset = 0;
    PropRow row = RowAtLine((*y + m_scrollPos) / kLineHeight, &offset);
    *y -= offset;
    return row;
}

int KPropList::ClassOf(const PropRow& row) {
    if (row.item) return kItemRow;
    if (row.group) return row.group->section ? kSectionRow : kGroupRow;
    return kNoRow;
}

int KPropList::SelectItem(void* boundVariable) {
    PropItem* item = nullptr;
    int line = 0;
    if (!FindShownItem(boundVariable, &item, &line)) return 0;
    SelectRow(line, PropRow{nullptr, item});
    return 1;
}

int KPropList::SetItemDisabled(void* boundVariable, int disabled) {
    PropItem* item = nullptr;
    int line = 0;
    if (!FindShownItem(boundVariable, &item, &line)) return 0;
    // Comes before the flag changes, so that an edit in progress ends while the item still counts
    // as enabled.
    if (item == m_selected.item && disabled) EndEdit();
    item->enabled = disabled ? 0 : 1;
    RepaintItem(line, item);
    return 1;
}

void KPropList::ShowItemTip(void* boundVariable, const wchar_t* text) {
    PropGroup* section = nullptr;
    PropGroup* holder = nullptr;
    PropItem* target = nullptr;
    // Searches the whole model rather than the shown rows, since the item may sit in a collapsed
    // group, and remembers the section and group that have to be opened.
    for (PropGroup* g = m_firstGroup; g && !target; g = g->next) {
        if (g->section) section = g;
        for (PropItem* item = g->firstItem; item; item = item->next) {
            if (item->value == boundVariable) {
                target = item;
                holder = g;
                break;
            }
        }
    }
    if (!target || !m_hwnd) return;
    // Nothing stays selected while the expanding below shifts the line numbers.
    SelectRow(-1, PropRow{});
    // The section has to open first: until then the holder's row is hidden and LineOfGroup would
    // return -1 for it.
    if (section && !section->expanded) Expand(LineOfGroup(section), section);
    if (holder != section && !holder->expanded) Expand(LineOfGroup(holder), holder);
    PropItem* item = nullptr;
    int line = 0;
    // The line is only known now that every enclosing row is open.
    if (!FindShownItem(boundVariable, &item, &line)) return;
    ScrollIntoView(line, item->rows);
    SelectRow(line, PropRow{nullptr, item});
    POINT at{m_splitterX + 15, (line + item->rows) * kLineHeight - m_scrollPos - 5};
    ::ClientToScreen(m_hwnd, &at);
    KBalloonTip::Show(m_hwnd, text, 0, &at);
}

void KPropList::ScrollIntoView(int line, int rows) {
    if (!m_hwnd) return;
    const int top = line * kLineHeight;
    const int bottom = (line + rows) * kLineHeight;
    const int grid = GridBottom();
    int pos = m_scrollPos;
    if (bottom - m_scrollPos > grid) pos = bottom - grid;
    if (top < pos) pos = top;
    if (pos != m_scrollPos) ::SendMessageW(m_hwnd, WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, pos < 0 ? 0 : pos), 0);
}

// ---- Values ----

int32_t KPropList::VariableValue(const PropItem* item) {
    // Reads exactly the width of the bound variable, as a wider read would take in its neighbours.
    // Bytes are unsigned and shorts signed: 0xFF gives 255, 0xFFFF gives -1. Kinds without a
    // number give 0.
    switch (item->kind) {
    case kPropShort:
    case kPropShortChoice:
        return *static_cast<const int16_t*>(item->value);
    case kPropByte:
    case kPropByteChoice:
    case kPropCheck:
        return *static_cast<const uint8_t*>(item->value);
    case kPropInt:
    case kPropIntChoice:
        return *static_cast<const int32_t*>(item->value);
    default:
        return 0;
    }
}

// Lets a choice be written with either sign: for a byte item, choice -1 matches a stored 255,
// because both are 0xFF in the low 8 bits.
bool KPropList::SameInWidth(const PropItem* item, int32_t a, int32_t b) {
    switch (item->kind) {
    case kPropByte:
    case kPropByteChoice:
        return (a & 0xFF) == (b & 0xFF);
    case kPropShort:
    case kPropShortChoice:
        return (a & 0xFFFF) == (b & 0xFFFF);
    default:
        return a == b;
    }
}

// Null when the list is missing or no choice has the value; ValueText then stays empty.
const PropChoice* KPropList::ChoiceForValue(const PropItem* item, int32_t value) {
    const auto* list = reinterpret_cast<const PropChoiceList*>(item->extra);
    for (const PropChoice* c = list ? list->first : nullptr; c; c = c->next) {
        if (SameInWidth(item, c->value, value)) return c;
    }
    return nullptr;
}

KString KPropList::ValueText(const PropItem* item) const {
    KString text;
    // This also covers a button item with a null key, whose owner is then not asked for a text.
    if (!item || !item->value) return text;
    switch (item->kind) {
    case kPropShort:
    case kPropByte:
    case kPropInt:
        text.Format(L"%d", VariableValue(item));
        break;
    case kPropText:
        // The length is capped at the buffer's capacity, so a completely filled buffer without a
        // terminator is read no further than its end.
        text = KString(
            static_cast<const wchar_t*>(item->value),
            static_cast<int>(wcsnlen(static_cast<const wchar_t*>(item->value), static_cast<size_t>(item->extra))));
        break;
    case kPropString:
        text = *static_cast<const KString*>(item->value);
        break;
    case kPropIntChoice:
    case kPropByteChoice:
    case kPropShortChoice:
        if (const PropChoice* choice = ChoiceForValue(item, VariableValue(item))) text = choice->text;
        break;
    case kPropButton:
        // The owner writes into a local string, which works because SendMessageW returns only
        // after the owner has handled the message.
        if (m_owner)
            ::SendMessageW(m_owner, KM_PROPBUTTONTEXT, reinterpret_cast<WPARAM>(item->value),
                           reinterpret_cast<LPARAM>(&text));
        break;
    default:
        break;
    }
    return text;
}

// The owner may delete the item during this call. Its fields are read before the message goes out,
// and a caller has to compare m_generation before it uses the item again.
void KPropList::Notify(PropItem* item) {
    if (!m_owner || !item) return;
    ::SendMessageW(m_owner, KM_PROPCHANGED, reinterpret_cast<WPARAM>(item->value), item->extra);
}
