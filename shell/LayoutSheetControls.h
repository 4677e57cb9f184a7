#pragma once
// Small helpers the pages of the layout-settings sheet share: combo boxes
// whose items carry their stored values, check boxes, numbers typed into
// edits and the balloon a refused value is shown in.
#include "framework/KWin32.h"
#include "settings/LayoutSettings.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class KDatabase;

namespace layoutsheet {

struct ComboItem {
    const wchar_t* text;
    std::int32_t value;
};

// The lists several pages offer: line thicknesses, line colours and the
// characters of an entry line.
inline constexpr ComboItem kLineThicknesses[] = {
    {L" 最细", 50}, {L" 很细", 70}, {L" 较细", 100}, {L" 标准", 150}, {L" 较粗", 180}, {L" 很粗", 220}, {L" 最粗", 254},
};
inline constexpr ComboItem kLineColours[] = {
    {L" 黑色", 0}, {L" 红色", 255}, {L" 蓝色", 0xFF0000}, {L" 橙色", 0x0080FF}};
inline constexpr ComboItem kCharsPerLine[] = {{L"自动", 0},    {L" 4 个字", 4}, {L" 5 个字", 5}, {L" 6 个字", 6},
                                              {L" 7 个字", 7}, {L" 8 个字", 8}, {L" 9 个字", 9}};

// The border styles of the vertical pages; the horizontal heads come last,
// and the Su style offers all but them.
inline constexpr ComboItem kBorderStyles[] = {
    {L"传统边框(细)", 0}, {L"传统边框(粗)", 5}, {L"外粗内细框", 1},   {L"万字边", 7},       {L"单线框(方框)", 2},
    {L"万字边(方框)", 3}, {L"表格式边框", 4},   {L"宣纸筒子边框", 6}, {L"横版页眉页脚", 8},
};
inline constexpr int kHorizontalHeads = 8;

// The characters put before branch information and chart annotations.
inline constexpr ComboItem kMarkCharacters[] = {
    {L"▲", 9650}, {L"△", 9651}, {L"▼", 9660}, {L"▽", 9661}, {L"◆", 9670},        {L"◇", 9671},
    {L"●", 9679}, {L"○", 9675}, {L"■", 9632}, {L"□", 9633}, {L"◎", 9678},        {L"☉", 9737},
    {L"◢", 9698}, {L"◣", 9699}, {L"◤", 9700}, {L"◥", 9701}, {L"<空格>", 0x3000}, {L"<无>", 0},
};

// Fills the combo with the items and selects the one whose value is
// `selected`; no item is selected when none has that value.
template <std::size_t N>
void FillCombo(HWND page, int id, const ComboItem (&items)[N], std::int32_t selected);
void FillCombo(HWND page, int id, const ComboItem* items, std::size_t count, std::int32_t selected);
// Selects the item carrying the value; false (and no selection) when none does.
bool SelectComboValue(HWND page, int id, std::int32_t value);
// The value of the selected item; nullopt when nothing is selected.
std::optional<std::int32_t> ComboValue(HWND page, int id);

// The field's value in a new genealogy.
const LayoutSettings& CreationDefaults();
// The value of the combo's item; when it shows none (a stored value no item
// offers that the user left alone), the field's value in a new genealogy.
template <class Field>
std::int32_t ComboOrDefault(HWND page, int id, Field field) {
    if (std::optional<std::int32_t> value = ComboValue(page, id)) return *value;
    return std::int32_t(CreationDefaults().Get(field));
}

bool Checked(HWND page, int id);
void SetChecked(HWND page, int id, bool checked);
void Show(HWND page, int id, bool shown);
void Enable(HWND page, int id, bool enabled);

std::wstring EditText(HWND page, int id);
// The text as a whole decimal number (surrounding blanks allowed); nullopt for
// anything else, an empty text included.
std::optional<long> ParseWholeNumber(const std::wstring& text);

// A spacing combo: 80% to 200% in steps of 5, showing the stored percent.
void FillSpacingCombo(HWND page, int id, unsigned percent);
// The number at the start of the combo's text (chosen or typed).
std::optional<long> SpacingValue(HWND page, int id);
// Refuses a line or character spacing outside 80 to 255 (the stored byte);
// false after the balloon.
bool CheckSpacing(HWND page, int id, bool lineSpacing);

// Empties the list box and fills it with the rows of the query (an id and a
// name): the name as the text, the id as the item data.
void FillRowList(HWND list, KDatabase& db, const wchar_t* select);
// The item data of every item of the list box, in the list's order.
std::vector<int> ListItemIds(HWND list);
// Writes each row's 1-based place in `ids` with the update (?1 the place, ?2
// the row id) as one unit: all rows or none.
[[nodiscard]] bool StoreRowOrder(KDatabase& db, const wchar_t* update, const std::vector<int>& ids);

// Shows the message as a balloon at the control, selects its text and gives
// it the focus: the page then stays active.
void RefuseAt(HWND page, int id, const wchar_t* message);

template <std::size_t N>
void FillCombo(HWND page, int id, const ComboItem (&items)[N], std::int32_t selected) {
    FillCombo(page, id, items, N, selected);
}

}  // namespace layoutsheet
