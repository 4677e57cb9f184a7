/*
 * Loads record fields into the controls in Init, keeps dependent controls in step in Command, and
 * writes the fields back in Apply. The father's place governs the wives and ancestor boxes, and
 * fixed columns govern the column radios and the dates font. FollowFatherPlace and FollowColumns
 * derive these states from the controls alone, so Init has to fill the controls before calling
 * them. Apply tests the conditions again when it stores. Fonts take another path: FontLink passes
 * the record on at the click, and Apply leaves them alone.
 */
#include "shell/LayoutSuPage.h"

#include "framework/KToolTip.h"
#include "settings/LayoutFields.h"
#include "settings/LayoutSettings.h"
#include "shell/LayoutSheetControls.h"
#include "shell/ShellResources.h"

using namespace layout;
using layoutsheet::Checked;
using layoutsheet::ComboItem;
using layoutsheet::ComboOrDefault;
using layoutsheet::ComboValue;
using layoutsheet::Enable;
using layoutsheet::FillCombo;
using layoutsheet::SetChecked;

namespace {

constexpr FontLinkRow kFonts[] = {
    {IDC_LS_SU_DATES_FONT_LINK, L"突出时，“生于、殁于”使用的字体", IDC_LS_SU_DATES_FONT, kSideBySideDatesFont},
};

// Where the father stands: in the head band on one or two lines, or inside
// the entry.
constexpr ComboItem kFatherPlaces[] = {{L"顶部(单行)", 1}, {L"顶部(两行)", 2}, {L"内部", 0}};
// These two must match the values in kFatherPlaces. The wives boxes test for "not inside", so any
// further place added to the list would allow them.
constexpr int kFatherInside = 0;
constexpr int kFatherTwoLines = 2;
constexpr ComboItem kGenerationPlaces[] = {{L"顶部", 1}, {L"内部", 0}};
// Listed in reading order, not by stored value: the second item stores 2 and the third 1.
constexpr ComboItem kNamePlaces[] = {{L"顶部", 0}, {L"内部", 2}, {L"内部(名讳)", 1}};
constexpr ComboItem kNameHeights[] = {{L"2", 2}, {L"3", 3}};

// The column layouts of fixed columns, by radio.
struct ColumnRadio {
    int id;
    std::uint8_t layout;
};
// Layout 0 has no radio, because it stands for columns that are not fixed.
constexpr ColumnRadio kColumnRadios[] = {
    {IDC_LS_SU_TWO_LINES, 2}, {IDC_LS_SU_ONE_LINE, 1}, {IDC_LS_SU_ONE_LINE_DATES, 3}};

struct PlainBox {
    int id;
    FlagField field;
};
// Flags copied both ways without a condition. A box whose stored value depends on another option
// is handled by name in Init and Apply instead.
constexpr PlainBox kBoxes[] = {
    {IDC_LS_SU_AUTO_SENIORITY, kSuAutoSeniority},
    {IDC_LS_SU_ORDER_BY_SENIORITY, kSuOrderBySeniority},
    {IDC_LS_SU_SEPARATOR_TO_TOP, kSuSeparatorToTop},
    {IDC_LS_SU_NO_HORIZONTAL_LINES, kSuNoHorizontalSeparator},
    {IDC_LS_SU_SENIORITY_FOR_FATHER, kSuSeniorityForFather},
    {IDC_LS_SU_TOP_BAR_TITLE, kSuLineageTopBarTitle},
    {IDC_LS_SU_PUNCTUATION, kPunctuationMode},
};

// A box that only counts while another option allows it: disabled, it shows
// no tick, as it stores none.
void Allow(HWND page, int id, bool allowed) {
    Enable(page, id, allowed);
    // The tick is lost, not remembered: allowing the box again leaves it empty until the user
    // ticks it.
    if (!allowed) SetChecked(page, id, false);
}

}  // namespace

void LayoutSuPage::Init(HWND page) {
    const LayoutSettings& r = m_record;
    // Dropping the last item relies on the horizontal heads staying at the end of the table. A
    // stored 8 therefore selects nothing, and Apply writes the creation default unless the user
    // picks a style.
    FillCombo(page, IDC_LS_BORDER_STYLE, layoutsheet::kBorderStyles, std::size(layoutsheet::kBorderStyles) - 1,
              r.Get(kBorderStyle));
    FillCombo(page, IDC_LS_SU_FATHER_PLACE, kFatherPlaces, r.Get(kFatherRelationPlace));
    FillCombo(page, IDC_LS_SU_GENERATION_PLACE, kGenerationPlaces, r.Get(kSuGenerationAtTop) ? 1 : 0);
    FillCombo(page, IDC_LS_SU_NAME_PLACE, kNamePlaces, r.Get(kSuNamePlace));
    SetChecked(page, IDC_LS_SU_NOTE_BEFORE, r.Get(kSuLineageNotePlace) == 1);
    SetChecked(page, IDC_LS_SU_NOTE_AFTER, r.Get(kSuLineageNotePlace) == 2);
    for (const PlainBox& box : kBoxes) SetChecked(page, box.id, r.Get(box.field));
    SetChecked(page, IDC_LS_SU_WIVES_AS_ENTRIES, r.Get(kSuWivesAsEntries));
    SetChecked(page, IDC_LS_SU_HIDE_YOU_SHI, r.Get(kSuHideYouShi));
    SetChecked(page, IDC_LS_SU_ANCESTOR_LIST, r.Get(kPrintAncestorList));
    SetChecked(page, IDC_LS_SU_UNIFORM_ANCESTORS, r.Get(kSuUniformAncestorWords));

    // 0 means the height is not fixed. The combo then shows no selection, and if the user ticks
    // the box without choosing a height, Apply stores 2.
    const int height = r.Get(kSuFixedNameHeight);
    SetChecked(page, IDC_LS_SU_FIXED_NAME_HEIGHT, height != 0);
    FillCombo(page, IDC_LS_SU_NAME_HEIGHT, kNameHeights, height);
    Enable(page, IDC_LS_SU_NAME_HEIGHT, height != 0);

    const int columns = r.Get(kSuColumnLayout);
    // Any nonzero layout ticks the box, even one without a radio: a stored 5 would show as fixed
    // columns with one line, and Apply would save it as 1.
    SetChecked(page, IDC_LS_SU_FIXED_COLUMNS, columns != 0);
    bool radioSet = false;
    for (const ColumnRadio& radio : kColumnRadios) {
        SetChecked(page, radio.id, radio.layout == columns);
        radioSet = radioSet || radio.layout == columns;
    }
    // Columns the page has no radio for (or none yet): one line a column
    // until the user chooses.
    if (!radioSet) SetChecked(page, IDC_LS_SU_ONE_LINE, true);
    SetChecked(page, IDC_LS_SU_CHILDREN_NO_BREAK, r.Get(kChildrenNoBreak));
    m_fonts.Attach(page, kFonts, std::size(kFonts), r);

    if (m_context.toolTips)
        m_context.toolTips->AddTool(::GetDlgItem(page, IDC_LS_SU_SENIORITY_FOR_FATHER),
                                    L"行传中的父名及父子关系用父辈的行几信息而不是父辈谱名", nullptr, 0);

    // The stored values as the boxes allow them: a box its option disallows
    // starts without its tick.
    Enable(page, IDC_LS_SU_ORDER_BY_SENIORITY, ComboValue(page, IDC_LS_SU_GENERATION_PLACE) != 1);
    // Both calls read ticks and selections set above, so they have to stay at the end.
    FollowFatherPlace(page);
    FollowColumns(page);
}

void LayoutSuPage::FollowFatherPlace(HWND page) {
    const std::optional<std::int32_t> place = ComboValue(page, IDC_LS_SU_FATHER_PLACE);
    // The same fallback as in Apply, so with no selection the boxes follow the place that would be
    // stored.
    const int father = place.value_or(int(layoutsheet::CreationDefaults().Get(kFatherRelationPlace)));
    // Each parent box is settled before the box that reads its tick. Going from place 2 to 1
    // clears both ancestor boxes and keeps the wives pair; going to 0 clears all four.
    Allow(page, IDC_LS_SU_WIVES_AS_ENTRIES, father != kFatherInside);
    Allow(page, IDC_LS_SU_HIDE_YOU_SHI, father != kFatherInside && Checked(page, IDC_LS_SU_WIVES_AS_ENTRIES));
    Allow(page, IDC_LS_SU_ANCESTOR_LIST, father == kFatherTwoLines);
    Allow(page, IDC_LS_SU_UNIFORM_ANCESTORS, father == kFatherTwoLines && Checked(page, IDC_LS_SU_ANCESTOR_LIST));
}

void LayoutSuPage::FollowColumns(HWND page) {
    const bool fixed = Checked(page, IDC_LS_SU_FIXED_COLUMNS);
    // The radios are only greyed and keep their choice, so it is back in force when fixed columns
    // are ticked again.
    for (const ColumnRadio& radio : kColumnRadios) Enable(page, radio.id, fixed);
    Enable(page, IDC_LS_SU_CHILDREN_NO_BREAK, fixed);
    const bool dates = fixed && Checked(page, IDC_LS_SU_ONE_LINE_DATES);
    for (int id : {IDC_LS_SU_DATES_FONT_LABEL, IDC_LS_SU_DATES_FONT, IDC_LS_SU_DATES_FONT_LINK})
        Enable(page, id, dates);
}

void LayoutSuPage::Command(HWND page, int id, int code) {
    const bool click = code == BN_CLICKED;
    // One choice from a dropped list can send both codes. The handlers only recompute states from
    // the controls, so running twice changes nothing.
    const bool chosen = code == CBN_SELENDOK || code == CBN_SELCHANGE;
    switch (id) {
    case IDC_LS_SU_NOTE_BEFORE:
    case IDC_LS_SU_NOTE_AFTER:
        // The two boxes exclude each other, but unlike radios both may be off, so unticking one
        // does nothing here. Clearing the other by code sends no BN_CLICKED and cannot come back
        // into this case.
        if (click && Checked(page, id))
            SetChecked(page, id == IDC_LS_SU_NOTE_BEFORE ? IDC_LS_SU_NOTE_AFTER : IDC_LS_SU_NOTE_BEFORE, false);
        return;
    case IDC_LS_SU_FATHER_PLACE:
        if (chosen) FollowFatherPlace(page);
        return;
    case IDC_LS_SU_WIVES_AS_ENTRIES:
    case IDC_LS_SU_ANCESTOR_LIST:
        if (click) FollowFatherPlace(page);
        return;
    case IDC_LS_SU_GENERATION_PLACE:
        // Greyed without losing its tick, unlike the boxes passed to Allow; Apply stores the tick
        // either way.
        if (chosen) Enable(page, IDC_LS_SU_ORDER_BY_SENIORITY, ComboValue(page, id) != 1);
        return;
    case IDC_LS_SU_FIXED_NAME_HEIGHT:
        if (click) Enable(page, IDC_LS_SU_NAME_HEIGHT, Checked(page, id));
        return;
    // The radios come here too, because the dates font controls depend on which of them is ticked.
    case IDC_LS_SU_FIXED_COLUMNS:
    case IDC_LS_SU_TWO_LINES:
    case IDC_LS_SU_ONE_LINE:
    case IDC_LS_SU_ONE_LINE_DATES:
        if (click) FollowColumns(page);
        return;
    default:
        return;
    }
}

void LayoutSuPage::FontLink(HWND page, int link) { m_fonts.Choose(page, link, m_record); }

bool LayoutSuPage::Apply(HWND page) {
    LayoutSettings& r = m_record;
    r.Set(kBorderStyle, ComboOrDefault(page, IDC_LS_BORDER_STYLE, kBorderStyle));
    const std::int32_t father = ComboOrDefault(page, IDC_LS_SU_FATHER_PLACE, kFatherRelationPlace);
    r.Set(kFatherRelationPlace, std::uint8_t(father));
    // With no selection the comparison is false, so the flag is stored as off.
    r.Set(kSuGenerationAtTop, ComboValue(page, IDC_LS_SU_GENERATION_PLACE) == 1);
    r.Set(kSuNamePlace, std::uint8_t(ComboOrDefault(page, IDC_LS_SU_NAME_PLACE, kSuNamePlace)));
    for (const PlainBox& box : kBoxes) r.Set(box.field, Checked(page, box.id));

    // The condition is repeated from FollowFatherPlace, and `wives` in turn limits the next flag:
    // a dependent flag cannot be stored without its parent. The ancestor pair below works the same
    // way.
    const bool wives = father != kFatherInside && Checked(page, IDC_LS_SU_WIVES_AS_ENTRIES);
    r.Set(kSuWivesAsEntries, wives);
    r.Set(kSuHideYouShi, wives && Checked(page, IDC_LS_SU_HIDE_YOU_SHI));
    const bool ancestors = father == kFatherTwoLines && Checked(page, IDC_LS_SU_ANCESTOR_LIST);
    r.Set(kPrintAncestorList, ancestors);
    r.Set(kSuUniformAncestorWords, ancestors && Checked(page, IDC_LS_SU_UNIFORM_ANCESTORS));

    // Should both boxes be ticked, the one before wins.
    r.Set(kSuLineageNotePlace, std::uint8_t(Checked(page, IDC_LS_SU_NOTE_BEFORE)  ? 1
                                            : Checked(page, IDC_LS_SU_NOTE_AFTER) ? 2
                                                                                  : 0));
    r.Set(kSuFixedNameHeight,
          std::uint8_t(Checked(page, IDC_LS_SU_FIXED_NAME_HEIGHT) ? ComboValue(page, IDC_LS_SU_NAME_HEIGHT).value_or(2)
                                                                  : 0));
    if (Checked(page, IDC_LS_SU_FIXED_COLUMNS)) {
        // One line a column is stored if no radio is ticked.
        std::uint8_t layout = 1;
        for (const ColumnRadio& radio : kColumnRadios)
            if (Checked(page, radio.id)) layout = radio.layout;
        r.Set(kSuColumnLayout, layout);
        r.Set(kChildrenNoBreak, Checked(page, IDC_LS_SU_CHILDREN_NO_BREAK));
    } else {
        // Without fixed columns the no-break flag is stored as true whatever its greyed box shows,
        // so the box appears ticked when the sheet is next opened on this record.
        r.Set(kSuColumnLayout, 0);
        r.Set(kChildrenNoBreak, true);
    }
    return true;
}
