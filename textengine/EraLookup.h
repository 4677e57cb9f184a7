#pragma once
// The contents of the sexagenary-year lookup (干支查询): the dynasty and era
// combo boxes and the rows of its year list.
#include "framework/KWin32.h"

#include <string>
#include <vector>

// The 69 dynasty labels, item data = id; 中华民国 selected.
void FillDynastyCombo(HWND combo);
// "<全部>" (data -1), then every era row of the dynasty as 【emperor】era, item
// data = the row; the last era selected.
void FillEraCombo(HWND combo, int dynasty);

struct EraListRow {
    int counter;  // from 1
    int year;
    std::wstring ganzhi;
    std::wstring name;  // 清乾隆四十五年
};
// One row per year of an era row, or of every row of the dynasty for row -1.
std::vector<EraListRow> ListEraYears(int dynasty, int row);
// One row per era row (every row but the last) that covers the year.
std::vector<EraListRow> ListErasOfYear(int year);
