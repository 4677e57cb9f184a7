/*
 * Moves the general layout options between the record and the controls of four dialogs, European
 * and modern, each with or without hanging lines. Init() fills the controls from the record,
 * Command() keeps dependent controls in step while the user works, Validate() checks the ancestor
 * list, and Apply() writes the controls back. Most edits stay in the controls until Apply(), but
 * the border style is stored at once because another page depends on it. The line-break boxes form
 * one group that is recomputed as a whole from its own state, with m_namesSunk holding the one
 * tick that is not read from its box.
 */
#include "shell/LayoutGeneralPage.h"

#include "framework/KSystem.h"
#include "settings/LayoutFields.h"
#include "settings/LayoutSettings.h"
#include "shell/LayoutSheetControls.h"
#include "shell/ShellResources.h"

#include <string>

using namespace layout;
using layoutsheet::Checked;
using layoutsheet::ComboItem;
using layoutsheet::ComboOrDefault;
using layoutsheet::ComboValue;
using layoutsheet::Enable;
using layoutsheet::FillCombo;
using layoutsheet::kBorderStyles;
using layoutsheet::kCharsPerLine;
using layoutsheet::kHorizontalHeads;
using layoutsheet::kLineColours;
using layoutsheet::kLineThicknesses;
using layoutsheet::SetChecked;
using layoutsheet::Show;

namespace {

constexpr ComboItem kTopBarTexts[] = {
    {L"父辈信息(单行)", 0}, {L"父辈信息(两行)", 1}, {L"父辈信息(多行)", 2},
    {L"房系信息(单行)", 6}, {L"房系信息(两行)", 7}, {L"房系信息(多行)", 8},
    {L"世系信息(标准)", 3}, {L"世系信息(较高)", 4}, {L"世系信息(最高)", 5},
};
// Values 3 to 5 are the 世系信息 entries, listed last in the table above. Command() shows a reminder
// for them, since their text is set per lineage elsewhere.
constexpr bool IsLineageTopBar(int value) { return value >= 3 && value <= 5; }

constexpr ComboItem kRelationPlaces[] = {{L"显示在谱文起始处", 0}, {L"显示在谱名上方", 1}};
constexpr ComboItem kNameDisplays[] = {{L"顶端对齐", 1}, {L"居中", 0}, {L"顶端对齐并下沉", 2}};
// Hanging-line styles offer no centring, so 0 is missing here. Value 1 must stay in both tables
// because OnRelationPlace() selects it.
constexpr ComboItem kNameDisplaysHanging[] = {{L"顶端对齐", 1}, {L"顶端对齐并下沉", 2}};

// Greyed and freed together with the tick of the ancestor list. The label
// IDC_LS_ANCESTOR_FROM_LABEL is deliberately not among them: it has to stay clickable while the
// list is off, as a click on it toggles the tick.
constexpr int kAncestorControls[] = {IDC_LS_ANCESTOR_DEPTH_LABEL,  IDC_LS_ANCESTOR_DEPTH,
                                     IDC_LS_ANCESTOR_DEPTH_UNIT,   IDC_LS_ANCESTOR_SUFFIX,
                                     IDC_LS_ANCESTOR_SUFFIX_LABEL, IDC_LS_ANCESTOR_FROM};
constexpr int kTurnBackControls[] = {IDC_LS_NO_CARRY_CHILDLESS, IDC_LS_NO_CONTINUATION_NUMBERS,
                                     IDC_LS_CONTINUATION_WITHOUT_TI};

// Check boxes of the European and hanging-line pages that store their tick
// as it is.
struct PlainBox {
    int id;
    FlagField field;
};
// InitEuropean() and ApplyEuropean() both loop over this table, so a new row is loaded and stored
// without further code. A box whose meaning depends on the style or on the family tree does not
// belong here.
constexpr PlainBox kEuropeanBoxes[] = {
    {IDC_LS_VOLUME_HEADING, kVolumeHeading},
    {IDC_LS_GENERATION_EVERY_PAGE, kGenerationOnEveryPage},
    {IDC_LS_BRANCH_INFO, kPrintBranchInfo},
    {IDC_LS_NO_BRACKETS, kNoBrackets},
    {IDC_LS_AUTO_LINE_SPACING, kAutoLineSpacing},
    {IDC_LS_EMPTY_LINEAGE_NEW_PAGE, kEmptyLineageNewPage},
    {IDC_LS_GENERATION_SEPARATOR, kVerticalSeparatorAfterGeneration},
    {IDC_LS_NAME_FOLLOWS, kNameFollowsPreviousEntry},
    {IDC_LS_ENTRY_SUNK, kEntrySunkOneChar},
    {IDC_LS_ENTRY_AROUND_NAME, kEntryAroundName},
};
// Kept apart from the table above because these boxes are loaded and stored only while
// TurnBackShown() holds, on the modern pages as well as the European ones.
constexpr PlainBox kTurnBackBoxes[] = {
    {IDC_LS_NO_CARRY_CHILDLESS, kNoCarryChildless},
    {IDC_LS_NO_CONTINUATION_NUMBERS, kNoContinuationPageNumbers},
    {IDC_LS_CONTINUATION_WITHOUT_TI, kContinuationWithoutTi},
};

}  // namespace

// Within each family the odd or even style decides about hanging lines: 0 and 2 are plain, 1 and 3
// hanging, then 5 and 7 plain, 6 and 8 hanging. Every other style yields 0, meaning that there is
// no such dialog for it.
int LayoutGeneralPage::DialogFor(int style) {
    switch (style) {
    case 0:
    case 2:
        return IDD_LAYOUT_EUROPEAN;
    case 1:
    case 3:
        return IDD_LAYOUT_HANGING;
    case 5:
    case 7:
        return IDD_LAYOUT_MODERN;
    case 6:
    case 8:
        return IDD_LAYOUT_MODERN_HANGING;
    default:
        return 0;
    }
}

bool LayoutGeneralPage::Modern() const { return IsModernStyle(m_record.Get(kStyleCode)); }
bool LayoutGeneralPage::Hanging() const { return IsHangingLineStyle(m_record.Get(kStyleCode)); }
// Decides about showing, loading and storing alike, so that hidden boxes never overwrite their
// fields in the record.
bool LayoutGeneralPage::TurnBackShown() const {
    return IsTurnBackStyle(m_record.Get(kStyleCode)) && !m_context.familyTree;
}

void LayoutGeneralPage::Init(HWND page) {
    FillCombo(page, IDC_LS_BORDER_STYLE, kBorderStyles, m_record.Get(kBorderStyle));
    FillCombo(page, IDC_LS_TOP_BAR_TEXT, kTopBarTexts, m_record.Get(kTopBarText));
    if (Hanging()) {
        FillCombo(page, IDC_LS_HANGING_THICKNESS, kLineThicknesses, m_record.Get(kHangingLineThickness));
        FillCombo(page, IDC_LS_HANGING_COLOUR, kLineColours, std::int32_t(m_record.Get(kHangingLineColour)));
    }
    for (int id : kTurnBackControls) Show(page, id, TurnBackShown());
    if (TurnBackShown())
        for (const PlainBox& box : kTurnBackBoxes) SetChecked(page, box.id, m_record.Get(box.field));
    ShowTopBar(page);
    if (Modern()) {
        SetChecked(page, IDC_LS_NO_TOP_BAR_TITLE, m_record.Get(kModernNoTopBarTitle));
        Enable(page, IDC_LS_TOP_BAR_TEXT, !m_record.Get(kModernNoTopBarTitle));
        if (!Hanging()) SetChecked(page, IDC_LS_NAME_WITH_TEXT, m_record.Get(kNameLayout) != 0);
        // The modern dialogs end here; everything InitEuropean() touches belongs to the other two.
        return;
    }
    InitEuropean(page);
}

void LayoutGeneralPage::InitEuropean(HWND page) {
    // A reference, not a copy: the starting generation stored further down is read back through it
    // when the edit field is filled.
    const LayoutSettings& r = m_record;
    const int style = r.Get(kStyleCode);
    if (Hanging()) {
        SetChecked(page, IDC_LS_CHILDLESS_INDENT, r.Get(kChildlessIndent));
        Show(page, IDC_LS_CHILDLESS_INDENT, !m_context.familyTree);
        SetChecked(page, IDC_LS_LINE_ON_CIRCLE, r.Get(kHangingLineOnCircle));
        SetChecked(page, IDC_LS_FIRST_COLUMN_LINE, r.Get(kHangingLineFirstColumn));
        SetChecked(page, IDC_LS_NO_LINEAGE_SEPARATOR, r.Get(kHangingNoSeparatorAfterLineage));
        // In the hanging dialog the box stays hidden but still carries its flag, because
        // ApplyHangingLine() writes the tick back. It must therefore be set even though nobody
        // sees it.
        Show(page, IDC_LS_NO_LINEAGE_SEPARATOR, false);
    } else {
        // The same control stands for a different field here, and is visible only for style 0.
        // ApplyEuropean() stores it under the same condition.
        SetChecked(page, IDC_LS_NO_LINEAGE_SEPARATOR, r.Get(kOuArrangeByFamily));
        Show(page, IDC_LS_NO_LINEAGE_SEPARATOR, style == 0);
    }
    for (const PlainBox& box : kEuropeanBoxes) SetChecked(page, box.id, r.Get(box.field));
    // One field is spread over two boxes: 1 ticks the first, 2 the second, and any other value
    // neither. Command() keeps them from being ticked together.
    SetChecked(page, IDC_LS_POEM_IN_BOX, r.Get(kGenerationPoemPlace) == 1);
    SetChecked(page, IDC_LS_POEM_AFTER_BOX, r.Get(kGenerationPoemPlace) == 2);
    FillCombo(page, IDC_LS_LEADER, layoutsheet::kMarkCharacters, r.Get(kBranchInfoLeader));
    Enable(page, IDC_LS_LEADER_LABEL, r.Get(kPrintBranchInfo));
    Enable(page, IDC_LS_LEADER, r.Get(kPrintBranchInfo));
    SetChecked(page, IDC_LS_ADOPTED_KIND, r.Get(kAdoptedKindWithoutRelation));
    Show(page, IDC_LS_ADOPTED_KIND, !m_context.familyTree);

    // The ancestor list starts at the genealogy's first generation until one
    // is chosen.
    if (r.Get(kAncestorListFromGeneration) == 0)
        m_record.Set(kAncestorListFromGeneration, std::uint16_t(m_context.firstGeneration));
    ::SendDlgItemMessageW(page, IDC_LS_ANCESTOR_SUFFIX, EM_LIMITTEXT, 2, 0);
    ::SendDlgItemMessageW(page, IDC_LS_ANCESTOR_DEPTH, EM_LIMITTEXT, 3, 0);
    ::SendDlgItemMessageW(page, IDC_LS_ANCESTOR_FROM, EM_LIMITTEXT, 5, 0);
    // Depth 0 means that the list is off. The field then shows 2 as a proposal, which is stored
    // only if the user ticks the list.
    const bool ancestors = r.Get(kAncestorListDepth) != 0;
    SetChecked(page, IDC_LS_ANCESTOR_LIST, ancestors);
    ::SetDlgItemInt(page, IDC_LS_ANCESTOR_DEPTH, ancestors ? r.Get(kAncestorListDepth) : 2, FALSE);
    ::SetDlgItemTextW(page, IDC_LS_ANCESTOR_SUFFIX, r.Get(kAncestorListSuffixText).c_str());
    ::SetDlgItemInt(page, IDC_LS_ANCESTOR_FROM, r.Get(kAncestorListFromGeneration), FALSE);
    EnableAncestorList(page, ancestors);

    FillCombo(page, IDC_LS_CHARS_PER_LINE, kCharsPerLine, r.Get(kEntryCharsPerLine));
    FillCombo(page, IDC_LS_RELATION_PLACE, kRelationPlaces, r.Get(kFatherRelationPlace));
    if (Hanging())
        FillCombo(page, IDC_LS_NAME_DISPLAY, kNameDisplaysHanging, r.Get(kNameDisplay));
    else
        FillCombo(page, IDC_LS_NAME_DISPLAY, kNameDisplays, r.Get(kNameDisplay));

    SetChecked(page, IDC_LS_PUNCTUATION, r.Get(kPunctuationMode));
    SetChecked(page, IDC_LS_CHILDREN_BREAK_ANYWAY, r.Get(kChildrenBreakAnyway));
    SetChecked(page, IDC_LS_CHILDREN_NO_BREAK, r.Get(kChildrenNoBreak));
    SetChecked(page, IDC_LS_FIRST_CHILD_NO_BREAK, r.Get(kFirstChildNoBreak));
    SetChecked(page, IDC_LS_SON_NO_BREAK, r.Get(kSonNoBreak));
    SetChecked(page, IDC_LS_DAUGHTER_NO_BREAK, r.Get(kDaughterNoBreak));
    // Both boxes show the same field, kNamesNoBreak: the first for a genealogy, the second for a
    // family tree. The one that does not apply is cleared.
    SetChecked(page, IDC_LS_NAMES_NO_BREAK, !m_context.familyTree && r.Get(kNamesNoBreak));
    SetChecked(page, IDC_LS_BREAK_AFTER_RELATION, m_context.familyTree && r.Get(kNamesNoBreak));
    m_namesSunk = r.Get(kNamesSunkOneChar);
    // Must be the last step. It recomputes the line-break group from the combos and boxes filled
    // above and from m_namesSunk, so anything set later would not be taken into account.
    OnRelationPlace(page);
}

void LayoutGeneralPage::EnableAncestorList(HWND page, bool enabled) {
    for (int id : kAncestorControls) Enable(page, id, enabled);
}

void LayoutGeneralPage::ShowTopBar(HWND page) {
    // Reads the record, not the combo, so a new border style has to be stored before this is
    // called.
    const bool shown = m_record.Get(kBorderStyle) != kHorizontalHeads;
    Show(page, IDC_LS_TOP_BAR_LABEL, shown);
    Show(page, IDC_LS_TOP_BAR_TEXT, shown);
}

// 显示在谱名上方 fixes the name at the top; the line-break group follows.
void LayoutGeneralPage::OnRelationPlace(HWND page) {
    // With no selection the comparison is simply false, and the name display stays free.
    const bool above = ComboValue(page, IDC_LS_RELATION_PLACE) == 1;
    if (above) layoutsheet::SelectComboValue(page, IDC_LS_NAME_DISPLAY, 1);
    Enable(page, IDC_LS_NAME_DISPLAY, !above);
    RefreshLineBreaks(page);
}

// Collects the group's state for both RefreshLineBreaks() and ApplyEuropean(), so what is stored
// rests on the same inputs as what is shown.
LineBreakInputs LayoutGeneralPage::ReadLineBreaks(HWND page) const {
    LineBreakInputs in;
    in.punctuation = Checked(page, IDC_LS_PUNCTUATION);
    in.childrenBreakAnyway = Checked(page, IDC_LS_CHILDREN_BREAK_ANYWAY);
    in.childrenNoBreak = Checked(page, IDC_LS_CHILDREN_NO_BREAK);
    in.firstChildNoBreak = Checked(page, IDC_LS_FIRST_CHILD_NO_BREAK);
    in.sonNoBreak = Checked(page, IDC_LS_SON_NO_BREAK);
    in.daughterNoBreak = Checked(page, IDC_LS_DAUGHTER_NO_BREAK);
    in.namesNoBreak = Checked(page, IDC_LS_NAMES_NO_BREAK);
    // Taken from the member because RefreshLineBreaks() sets the box itself to a computed tick.
    // Reading the box would replace the user's own choice with that result.
    in.namesSunk = m_namesSunk;
    in.breakAfterRelation = Checked(page, IDC_LS_BREAK_AFTER_RELATION);
    in.automaticCharsPerLine = ComboOrDefault(page, IDC_LS_CHARS_PER_LINE, kEntryCharsPerLine) == 0;
    in.relationAboveName = ComboValue(page, IDC_LS_RELATION_PLACE) == 1;
    in.familyTree = m_context.familyTree;
    return in;
}

// Computes the whole group first and then writes it out, so no box is judged by a half-updated
// state. A tick changed here counts as input at the next call, apart from IDC_LS_NAMES_SUNK.
void LayoutGeneralPage::RefreshLineBreaks(HWND page) {
    const LineBreakGroup g = ComputeLineBreakGroup(ReadLineBreaks(page));
    Show(page, IDC_LS_BREAK_GROUP, g.groupShown);
    // The pointers lead into g, which lives until the end of the function.
    const std::pair<int, const LineBreakBox*> boxes[] = {
        {IDC_LS_PUNCTUATION, &g.punctuation},
        {IDC_LS_CHILDREN_BREAK_ANYWAY, &g.childrenBreakAnyway},
        {IDC_LS_CHILDREN_NO_BREAK, &g.childrenNoBreak},
        {IDC_LS_FIRST_CHILD_NO_BREAK, &g.firstChildNoBreak},
        {IDC_LS_SON_NO_BREAK, &g.sonNoBreak},
        {IDC_LS_DAUGHTER_NO_BREAK, &g.daughterNoBreak},
        {IDC_LS_NAMES_NO_BREAK, &g.namesNoBreak},
        {IDC_LS_NAMES_SUNK, &g.namesSunk},
        {IDC_LS_BREAK_AFTER_RELATION, &g.breakAfterRelation},
    };
    for (const auto& [id, box] : boxes) {
        Show(page, id, box->shown);
        Enable(page, id, box->enabled);
        SetChecked(page, id, box->checked);
    }
}

void LayoutGeneralPage::Command(HWND page, int id, int code) {
    const bool click = code == BN_CLICKED;
    // Windows can send both codes for a single choice, so whatever runs on this flag must bear
    // being run twice.
    const bool chosen = code == CBN_SELENDOK || code == CBN_SELCHANGE;
    switch (id) {
    case IDC_LS_BORDER_STYLE:
        if (!chosen) return;
        // Stored at once: the running-head page offers its items by it.
        m_record.Set(kBorderStyle, ComboOrDefault(page, id, kBorderStyle));
        // Only after the store above, since ShowTopBar() and the page told next go by the record.
        ShowTopBar(page);
        if (m_context.borderStyleChanged) m_context.borderStyleChanged();
        return;
    case IDC_LS_TOP_BAR_TEXT:
        // Listens to one code alone so that a single choice does not bring the message twice. A
        // missing selection counts as 0, which is no lineage entry.
        if (code == CBN_SELENDOK && IsLineageTopBar(ComboValue(page, id).value_or(0)))
            AppMessageBox(
                L"您现在选择的是“使用世系设置”作为顶栏文字！\n\n请在“宗谱管理” -> “世系管理”中设置相应世系的顶栏文字。",
                MB_ICONWARNING);
        return;
    case IDC_LS_NO_TOP_BAR_TITLE:
        if (click && Modern()) Enable(page, IDC_LS_TOP_BAR_TEXT, !Checked(page, id));
        return;
    default:
        break;
    }
    // The controls handled below are those of the European dialogs.
    if (Modern()) return;
    switch (id) {
    case IDC_LS_ANCESTOR_FROM_LABEL:
        if (code != STN_CLICKED) return;
        // The label is no check box, so the tick is turned by hand; the fall through then does
        // what a click on the box itself would do.
        SetChecked(page, IDC_LS_ANCESTOR_LIST, !Checked(page, IDC_LS_ANCESTOR_LIST));
        [[fallthrough]];
    case IDC_LS_ANCESTOR_LIST:
        // Enabling comes before the focus is set, because a disabled window cannot take it.
        EnableAncestorList(page, Checked(page, IDC_LS_ANCESTOR_LIST));
        if (Checked(page, IDC_LS_ANCESTOR_LIST)) {
            ::SendDlgItemMessageW(page, IDC_LS_ANCESTOR_FROM, EM_SETSEL, 0, -1);
            ::SetFocus(::GetDlgItem(page, IDC_LS_ANCESTOR_FROM));
        }
        return;
    case IDC_LS_POEM_IN_BOX:
    case IDC_LS_POEM_AFTER_BOX:
        // Ticking one box clears the other. Unticking leaves the other alone, so both can be
        // empty, which is stored as 0.
        if (click && Checked(page, id))
            SetChecked(page, id == IDC_LS_POEM_IN_BOX ? IDC_LS_POEM_AFTER_BOX : IDC_LS_POEM_IN_BOX, false);
        return;
    case IDC_LS_BRANCH_INFO:
        Enable(page, IDC_LS_LEADER_LABEL, Checked(page, id));
        Enable(page, IDC_LS_LEADER, Checked(page, id));
        return;
    case IDC_LS_RELATION_PLACE:
        if (chosen) OnRelationPlace(page);
        return;
    case IDC_LS_CHARS_PER_LINE:
        if (chosen) RefreshLineBreaks(page);
        return;
    case IDC_LS_NAMES_SUNK:
        // The only place where the user's choice enters m_namesSunk after Init(); refreshes leave
        // it as it is.
        if (click) m_namesSunk = Checked(page, id);
        return;
    case IDC_LS_PUNCTUATION:
    case IDC_LS_CHILDREN_BREAK_ANYWAY:
    case IDC_LS_CHILDREN_NO_BREAK:
    case IDC_LS_NAMES_NO_BREAK:
        // Only the four boxes above recompute the group on a click. The other line-break boxes are
        // simply read at the next refresh or at Apply().
        if (click) RefreshLineBreaks(page);
        return;
    default:
        return;
    }
}

bool LayoutGeneralPage::Validate(HWND page) {
    // The fields are checked only while the list is ticked; with it off their text is ignored and
    // Apply() stores 0.
    if (Modern() || !Checked(page, IDC_LS_ANCESTOR_LIST)) return true;
    const std::optional<long> depth = layoutsheet::ParseWholeNumber(layoutsheet::EditText(page, IDC_LS_ANCESTOR_DEPTH));
    // The edit field takes three characters, so 12 can be typed and is refused here. The empty
    // result is tested first, before the value is read.
    if (!depth || *depth < 1 || *depth > 4) {
        layoutsheet::RefuseAt(page, IDC_LS_ANCESTOR_DEPTH, L"祖辈列表必须从每个人的前1－4世开始打印！");
        return false;
    }
    // The limit set by EM_LIMITTEXT binds typing only, not text put there by SetDlgItemTextW, so a
    // longer suffix from the record is caught here.
    if (layoutsheet::EditText(page, IDC_LS_ANCESTOR_SUFFIX).size() > 2) {
        layoutsheet::RefuseAt(page, IDC_LS_ANCESTOR_SUFFIX, L"祖辈列表后缀的长度不能超过两个汉字！");
        return false;
    }
    // A text that is no number would store 0, which turns the list off while
    // its box stays ticked.
    const std::optional<long> from = layoutsheet::ParseWholeNumber(layoutsheet::EditText(page, IDC_LS_ANCESTOR_FROM));
    // The upper bound is that of the 16-bit field. Five digits allow 65536, which would be cut to
    // 0 when stored.
    if (!from || *from < 1 || *from > 65535) {
        layoutsheet::RefuseAt(page, IDC_LS_ANCESTOR_FROM, L"开始打印祖辈列表的世数必须是一个正整数！");
        return false;
    }
    return true;
}

// Relies on Validate() having passed, as the numbers are narrowed without another check. The
// hanging-line part is shared by two dialogs and runs in addition to the modern or European one.
bool LayoutGeneralPage::Apply(HWND page) {
    if (Hanging()) ApplyHangingLine(page);
    if (Modern())
        ApplyModern(page);
    else
        ApplyEuropean(page);
    return true;
}

void LayoutGeneralPage::ApplyHangingLine(HWND page) {
    m_record.Set(kHangingLineThickness,
                 std::uint8_t(ComboOrDefault(page, IDC_LS_HANGING_THICKNESS, kHangingLineThickness)));
    m_record.Set(kHangingLineColour, std::uint32_t(ComboOrDefault(page, IDC_LS_HANGING_COLOUR, kHangingLineColour)));
    // The modern hanging dialog shares only thickness and colour with the European one.
    if (Modern()) return;
    // In a family tree the box is hidden, so the record keeps its value.
    if (!m_context.familyTree) m_record.Set(kChildlessIndent, Checked(page, IDC_LS_CHILDLESS_INDENT));
    m_record.Set(kHangingLineFirstColumn, Checked(page, IDC_LS_FIRST_COLUMN_LINE));
    m_record.Set(kHangingLineOnCircle, Checked(page, IDC_LS_LINE_ON_CIRCLE));
    m_record.Set(kHangingNoSeparatorAfterLineage, Checked(page, IDC_LS_NO_LINEAGE_SEPARATOR));
}

void LayoutGeneralPage::ApplyModern(HWND page) {
    m_record.Set(kBorderStyle, ComboOrDefault(page, IDC_LS_BORDER_STYLE, kBorderStyle));
    m_record.Set(kTopBarText, ComboOrDefault(page, IDC_LS_TOP_BAR_TEXT, kTopBarText));
    m_record.Set(kModernNoTopBarTitle, Checked(page, IDC_LS_NO_TOP_BAR_TITLE));
    if (TurnBackShown())
        for (const PlainBox& box : kTurnBackBoxes) m_record.Set(box.field, Checked(page, box.id));
    // Init() ticks the box for any layout other than 0, while a tick is stored as 1.
    if (!Hanging()) m_record.Set(kNameLayout, std::uint8_t(Checked(page, IDC_LS_NAME_WITH_TEXT) ? 1 : 0));
}

void LayoutGeneralPage::ApplyEuropean(HWND page) {
    LayoutSettings& r = m_record;
    if (Checked(page, IDC_LS_ANCESTOR_LIST)) {
        // The cast keeps only the low eight bits, so 260 would become 4. The range 1 to 4 enforced
        // by Validate() rules that out.
        r.Set(kAncestorListDepth, std::uint8_t(::GetDlgItemInt(page, IDC_LS_ANCESTOR_DEPTH, nullptr, FALSE)));
        r.Set(kAncestorListFromGeneration, std::uint16_t(::GetDlgItemInt(page, IDC_LS_ANCESTOR_FROM, nullptr, FALSE)));
        r.Set(kAncestorListSuffixText, layoutsheet::EditText(page, IDC_LS_ANCESTOR_SUFFIX));
    } else {
        // 0 switches the list off, and the 0 below makes the next InitEuropean() propose the
        // genealogy's first generation again.
        r.Set(kAncestorListDepth, 0);
        r.Set(kAncestorListFromGeneration, 0);
    }
    r.Set(kBorderStyle, ComboOrDefault(page, IDC_LS_BORDER_STYLE, kBorderStyle));
    r.Set(kTopBarText, ComboOrDefault(page, IDC_LS_TOP_BAR_TEXT, kTopBarText));
    const std::int32_t chars = ComboOrDefault(page, IDC_LS_CHARS_PER_LINE, kEntryCharsPerLine);
    r.Set(kEntryCharsPerLine, std::uint8_t(chars));
    for (const PlainBox& box : kEuropeanBoxes) r.Set(box.field, Checked(page, box.id));
    if (TurnBackShown())
        for (const PlainBox& box : kTurnBackBoxes) r.Set(box.field, Checked(page, box.id));
    if (!m_context.familyTree) r.Set(kAdoptedKindWithoutRelation, Checked(page, IDC_LS_ADOPTED_KIND));
    if (!Hanging() && r.Get(kStyleCode) == 0) r.Set(kOuArrangeByFamily, Checked(page, IDC_LS_NO_LINEAGE_SEPARATOR));

    const std::int32_t place = ComboOrDefault(page, IDC_LS_RELATION_PLACE, kFatherRelationPlace);
    r.Set(kFatherRelationPlace, std::uint8_t(place));
    // With the relation above the name the display is always stored as 1, whatever the greyed
    // combo shows.
    r.Set(kNameDisplay, std::uint8_t(place == 1 ? 1 : ComboOrDefault(page, IDC_LS_NAME_DISPLAY, kNameDisplay)));

    r.Set(kGenerationPoemPlace, std::uint8_t(Checked(page, IDC_LS_POEM_IN_BOX)      ? 1
                                             : Checked(page, IDC_LS_POEM_AFTER_BOX) ? 2
                                                                                    : 0));
    // Without branch information the leader combo is greyed, and the stored character is kept for
    // when the option is turned on again.
    if (Checked(page, IDC_LS_BRANCH_INFO))
        r.Set(kBranchInfoLeader, std::uint16_t(ComboOrDefault(page, IDC_LS_LEADER, kBranchInfoLeader)));

    StoreLineBreaks(r, ReadLineBreaks(page));
    // Byte 2130 has no use any more; the page clears what older versions left.
    r.SetByteAt(2130, 0);
}
