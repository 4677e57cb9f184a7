#pragma once
// The line-break group of the first layout page (the European and hanging-
// line styles): which of its boxes are shown, usable and ticked for the
// states the user has set, and what the boxes store on apply. Kept apart from
// the page so that every combination can be checked without a window.
//
// Invariants:
//  1. 但子女信息换行 is shown only with 不换行，使用标点, 子女信息不换行 only
//     without it; the hidden one is unticked.
//  2. While 谱文每行字数 is 自动, 首个子女不换行 cannot be ticked on its own:
//     only 子女信息不换行 ticks it, together with 生子/生女不换行.
//  3. In the family-tree mode only 在父子关系后自动换行 of the group is shown.
#include "settings/LayoutSettings.h"

struct LineBreakBox {
    bool shown = true;
    bool enabled = true;
    bool checked = false;

    bool operator==(const LineBreakBox&) const = default;
};

// The ticks the user has set (or the page read from the record).
struct LineBreakInputs {
    bool punctuation = false;          // 不换行，使用标点
    bool childrenBreakAnyway = false;  // 但子女信息换行
    bool childrenNoBreak = false;      // 子女信息不换行
    bool firstChildNoBreak = false;    // 首个子女不换行
    bool sonNoBreak = false;           // 生子不换行
    bool daughterNoBreak = false;      // 生女不换行
    bool namesNoBreak = false;         // 行名字号讳不换行
    bool namesSunk = false;            // 行名字号讳下沉一字, as last set while it was usable
    bool breakAfterRelation = false;   // 在父子关系后自动换行 (family-tree mode)
    bool automaticCharsPerLine = false;
    bool relationAboveName = false;  // 父子关系位置 显示在谱名上方
    bool familyTree = false;
};

struct LineBreakGroup {
    bool groupShown = true;
    LineBreakBox punctuation, childrenBreakAnyway, childrenNoBreak, firstChildNoBreak, sonNoBreak, daughterNoBreak,
        namesNoBreak, namesSunk, breakAfterRelation;

    bool operator==(const LineBreakGroup&) const = default;
};

LineBreakGroup ComputeLineBreakGroup(const LineBreakInputs& in);

// Writes the line-break flags of the record from the boxes (the group as
// ComputeLineBreakGroup shows it for these inputs).
void StoreLineBreaks(LayoutSettings& record, const LineBreakInputs& in);
