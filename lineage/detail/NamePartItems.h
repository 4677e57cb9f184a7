#pragma once
// The ten parts of a packed lineage name as the property lists show them: the
// item names in their order (name, chart name, margin title, chart margin
// title, top title, TOC title, chart TOC title, prefix, suffix, residence)
// with their help texts, and the parts read from and packed into a text.
#include "entry/LineageNamePacking.h"
#include "framework/KPropList.h"
#include "framework/KString.h"
#include "lineage/LineageNameText.h"
#include "lineage/LineageResources.h"

#include <windows.h>

namespace lineage::detail {

struct NamePartItem {
    const wchar_t* name;
    UINT help;
};
inline constexpr NamePartItem kNamePartItems[10] = {
    {L"世系名称", IDS_HELP_LINEAGE_NAME},
    {L"世系图名称", IDS_HELP_CHART_NAME},
    {L"页边标题", IDS_HELP_MARGIN_TITLE},
    {L"世系图页边标题", IDS_HELP_CHART_MARGIN_TITLE},
    {L"顶栏标题", IDS_HELP_TOP_TITLE},
    {L"世系目录标题", IDS_HELP_TOC_TITLE},
    {L"世系图目录标题", IDS_HELP_CHART_TOC_TITLE},
    {L"世数前缀", IDS_HELP_GENERATION_PREFIX},
    {L"世数后缀", IDS_HELP_GENERATION_SUFFIX},
    {L"居住地", IDS_HELP_RESIDENCE},
};

inline KString LoadText(UINT id) {
    KString text;
    text.LoadString(id);
    return text;
}

// The parts of a LineageNameParts in the order of kNamePartItems.
inline void NamePartFields(LineageNameParts& parts, std::wstring* (&fields)[10]) {
    std::wstring* list[10] = {&parts.name,        &parts.chartName, &parts.marginTitle,   &parts.chartMarginTitle,
                              &parts.topBarTitle, &parts.tocTitle,  &parts.chartTocTitle, &parts.prefix,
                              &parts.suffix,      &parts.residence};
    for (int i = 0; i < 10; ++i) fields[i] = list[i];
}

inline std::wstring PackNameParts(const KString (&parts)[10]) {
    LineageNameParts packed;
    std::wstring* fields[10];
    NamePartFields(packed, fields);
    for (int i = 0; i < 10; ++i) *fields[i] = parts[i].GetString();
    return PackLineageName(packed);
}

// Each part of the text as its reader gives it, without fall-backs.
inline void ReadNameParts(std::wstring_view text, KString (&parts)[10]) {
    const std::wstring read[10] = {
        GetLineagePlainName(text),
        GetLineageChartName(text, false),
        GetLineageMarginTitle(text, false),
        GetLineageChartMarginTitle(text, false),
        GetLineageTopTitle(text),
        GetLineageTocTitle(text, false),
        GetLineageChartTocTitle(text, false),
        GetLineagePrefix(text),
        GetLineageSuffix(text),
        GetLineageResidence(text),
    };
    for (int i = 0; i < 10; ++i) parts[i] = read[i].c_str();
}

// The grid of a lineage dialog on its control: help area on light yellow,
// the names column, its first group; redraw is off until the caller's items
// are in.
inline void BeginNameGrid(KPropList& list, HWND dialog, int controlId, const wchar_t* group,
                          const wchar_t* groupHelp = L"", int helpHeight = 112, int nameColumn = 130) {
    list.Attach(::GetDlgItem(dialog, controlId));
    list.SetOwner(dialog);
    list.SetRedraw(0);
    list.SetHelpBackColor(RGB(255, 255, 225));
    list.SetHelpHeight(helpHeight);
    list.SetSplitterPos(nameColumn);
    list.AddGroup(group, groupHelp, 1, 1);
}

// The ten parts' items and the eight-line memo item.
inline void AddNamePartItems(KPropList& list, KString (&parts)[10], KString& memo) {
    for (int i = 0; i < 10; ++i)
        list.AddStringItem(kNamePartItems[i].name, LoadText(kNamePartItems[i].help).GetString(), &parts[i], 1, 1);
    list.AddStringItem(L"世系说明", LoadText(IDS_HELP_LINEAGE_NOTE).GetString(), &memo, 8, 1);
}

}  // namespace lineage::detail
