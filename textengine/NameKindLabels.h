#pragma once
// The labels of the name kinds whose names are written in groups (讳, 学名 ...
// 考名), one table for both sides: the composer knows a kind by its code in
// the name order (MZHHORD), the parser by the field id of its keyword table.

namespace name_kinds {

struct Label {
    int kind;   // the code in the name order
    int field;  // the field id of the parser's keyword table
    const wchar_t* text;
};

inline constexpr Label kLabels[] = {
    {2, 10, L"讳"},    {12, 11, L"学名"}, {13, 12, L"官名"}, {14, 13, L"法名"}, {15, 14, L"职名"}, {16, 15, L"笔名"},
    {17, 17, L"官讳"}, {18, 18, L"乳名"}, {19, 19, L"庠名"}, {20, 20, L"派名"}, {21, 21, L"原派"}, {22, 22, L"原派名"},
    {23, 23, L"原行"}, {24, 24, L"本行"}, {25, 25, L"原名"}, {26, 26, L"考名"},
};

// The label of a kind code, or null for a kind without one.
inline const wchar_t* LabelOfKind(int kind) {
    for (const Label& l : kLabels)
        if (l.kind == kind) return l.text;
    return nullptr;
}

// The label of a parser field id, or null.
inline const wchar_t* LabelOfField(int field) {
    for (const Label& l : kLabels)
        if (l.field == field) return l.text;
    return nullptr;
}

}  // namespace name_kinds
