/*
 * Runs two pages of the sheet, one for the prefaces and one for the origin charts, which share the
 * font-link rows and the spacing helpers. Init copies the record into the controls, Validate
 * refuses bad input, and Apply copies the controls back. Font links work differently: they are
 * given the record itself when clicked. The preface page also edits the print order, which lives
 * in the database and not in the record, so its Apply can fail.
 */
#include "shell/LayoutPrefacePage.h"

#include "framework/KDatabase.h"
#include "framework/KSystem.h"
#include "settings/LayoutFields.h"
#include "settings/LayoutSettings.h"
#include "shell/LayoutSheetControls.h"
#include "shell/ShellResources.h"

using namespace layout;
using layoutsheet::Checked;
using layoutsheet::ComboItem;

namespace {

// Each row ties a link control to its title, the control beside it and the font field of the
// record. A link without a row here has no font to choose.
constexpr FontLinkRow kPrefaceFonts[] = {
    {IDC_LS_PREFACE_TITLE_LINK, L"谱序标题", IDC_LS_PREFACE_TITLE_FONT, kPrefaceTitleFont},
    {IDC_LS_PREFACE_TEXT_LINK, L"谱序正文", IDC_LS_PREFACE_TEXT_FONT, kPrefaceTextFont},
    {IDC_LS_PREFACE_SUBTITLE_LINK, L"谱序次标题", IDC_LS_PREFACE_SUBTITLE_FONT, kPrefaceSubtitleFont},
    {IDC_LS_GRAVE_CAPTION_LINK, L"坵垅图(墓图)图注", IDC_LS_GRAVE_CAPTION_FONT, kGraveMapCaptionFont},
};

constexpr FontLinkRow kOriginFonts[] = {
    {IDC_LS_ORIGIN_TITLE_LINK, L"源流图标题", IDC_LS_ORIGIN_TITLE_FONT, kOriginChartTitleFont},
    {IDC_LS_ORIGIN_GENERATION_LINK, L"源流图世数", IDC_LS_ORIGIN_GENERATION_FONT, kOriginChartGenerationFont},
    {IDC_LS_ORIGIN_NAME_LINK, L"源流图人名", IDC_LS_ORIGIN_NAME_FONT, kOriginChartNameFont},
    {IDC_LS_ORIGIN_TEXT_LINK, L"源流图正文", IDC_LS_ORIGIN_TEXT_FONT, kOriginChartTextFont},
    {IDC_LS_ORIGIN_CONTINUE_LINK, L"源流图上接下转", IDC_LS_ORIGIN_CONTINUE_FONT, kOriginChartContinueFont},
};

// The number beside each text is what the record keeps, not the position in the list: the third
// entry stores 4. The field is one byte, so a new entry needs a value from 0 to 255 that is not
// yet taken.
constexpr ComboItem kGraveMapArrangements[] = {
    {L"每面安排一个坵垅图，并安排坵垅图说明", 1},
    {L"每面安排四个坵垅图，并安排坵垅图说明", 252},
    {L"每面安排四个坵垅图", 4},
    {L"连续用双面安排八个坵垅图", 8},
    {L"所有坵垅图打印在一起，每面四个坵垅图", 255},
    {L"每面安排六个坵垅图", 6},
    {L"连续用双面安排十二个坵垅图", 12},
    {L"所有坵垅图打印在一起，每面六个坵垅图", 253},
    {L"每面安排九个坵垅图", 9},
    {L"连续用双面安排十八个坵垅图", 18},
    {L"所有坵垅图打印在一起，每面九个坵垅图", 254},
};

// The controls that depend on the grid tick. The tick box itself is left out, since disabling it
// would leave no way to turn the grid on again.
constexpr int kGridControls[] = {IDC_LS_PREFACE_GRID_EACH, IDC_LS_PREFACE_CELLS,     IDC_LS_PREFACE_GRID_CELLS,
                                 IDC_LS_PREFACE_GRID_NOTE, IDC_LS_PREFACE_GRID_LINE, IDC_LS_PREFACE_GRID_THICKNESS};

// The second check runs only when the first passes, so the user gets one refusal at a time.
bool CheckSpacings(HWND page) {
    return layoutsheet::CheckSpacing(page, IDC_LS_SPACING_LINE, true) &&
           layoutsheet::CheckSpacing(page, IDC_LS_SPACING_CHAR, false);
}

// When the combo yields no value the stored spacing is written back unchanged. The result is
// narrowed to a byte.
std::uint8_t Spacing(HWND page, int id, std::uint8_t stored) {
    return std::uint8_t(layoutsheet::SpacingValue(page, id).value_or(stored));
}

}  // namespace

// The position in the vector becomes the order, so the caller passes the ids from top to bottom as
// the list shows them.
bool StorePrintOrder(KDatabase& db, const std::vector<int>& ids) {
    return layoutsheet::StoreRowOrder(db, L"UPDATE [PRNORD] SET po_order=?1 WHERE id=?2", ids);
}

int LayoutPrefacePage::Style() const { return m_record.Get(kStyleCode); }

void LayoutPrefacePage::Init(HWND page) {
    const LayoutSettings& r = m_record;
    m_fonts.Attach(page, kPrefaceFonts, std::size(kPrefaceFonts), r);
    layoutsheet::FillSpacingCombo(page, IDC_LS_SPACING_LINE, r.Get(kPrefaceLineSpacing));
    layoutsheet::FillSpacingCombo(page, IDC_LS_SPACING_CHAR, r.Get(kPrefaceCharSpacing));

    // The preface grid and the grave-map arrangement exclude each other: traditional styles show
    // the first, all others the second. Both are filled regardless, and Apply later stores only
    // the one that was shown.
    const bool traditional = IsTraditionalStyle(Style());
    for (int id : {IDC_LS_PREFACE_GRID, IDC_LS_PREFACE_GRID_GROUP}) layoutsheet::Show(page, id, traditional);
    for (int id : kGridControls) layoutsheet::Show(page, id, traditional);
    layoutsheet::Show(page, IDC_LS_GRAVE_MAP_GROUP, !traditional);
    layoutsheet::Show(page, IDC_LS_GRAVE_MAP_ARRANGEMENT, !traditional);
    layoutsheet::Show(page, IDC_LS_SEPARATE_CONTENTS_NUMBERS, IsBookStyle(Style()));
    // There is no separate flag for the grid. A cell count of zero means it is off, so the tick is
    // derived from the count.
    layoutsheet::SetChecked(page, IDC_LS_PREFACE_GRID, r.Get(kPrefaceGridCells) != 0);
    ::SetDlgItemInt(page, IDC_LS_PREFACE_CELLS, r.Get(kPrefaceGridCells), FALSE);
    layoutsheet::FillCombo(page, IDC_LS_PREFACE_GRID_THICKNESS, layoutsheet::kLineThicknesses,
                           r.Get(kPrefaceGridThickness));
    layoutsheet::FillCombo(page, IDC_LS_GRAVE_MAP_ARRANGEMENT, kGraveMapArrangements, r.Get(kGraveMapArrangement));
    layoutsheet::SetChecked(page, IDC_LS_SEPARATE_CONTENTS_NUMBERS, r.Get(kSeparateContentsPageNumbers));
    // Has to follow the tick set above, because it reads the box to decide what is usable.
    EnableGrid(page);

    HWND list = ::GetDlgItem(page, IDC_LS_PRINT_ORDER);
    ::SendMessageW(list, LB_SETITEMHEIGHT, 0, 17);
    // Without a database the list stays empty, and Apply then skips the print order. The rows come
    // in their stored order, so saving without a move keeps the sequence.
    if (m_context.db)
        layoutsheet::FillRowList(list, *m_context.db, L"SELECT id, po_name FROM [PRNORD] ORDER BY po_order");
}

void LayoutPrefacePage::EnableGrid(HWND page) {
    if (!IsTraditionalStyle(Style())) return;
    const bool on = Checked(page, IDC_LS_PREFACE_GRID);
    for (int id : kGridControls) layoutsheet::Enable(page, id, on);
}

void LayoutPrefacePage::MoveSelection(HWND page, bool up) {
    HWND list = ::GetDlgItem(page, IDC_LS_PRINT_ORDER);
    const int count = int(::SendMessageW(list, LB_GETCOUNT, 0, 0));
    std::vector<bool> selected(static_cast<std::size_t>(count), false);
    // The selection is copied first because deleting and inserting rows loses it in the list box.
    // The copy is kept in step with every move and written back at the end.
    for (int i = 0; i < count; ++i) selected[std::size_t(i)] = ::SendMessageW(list, LB_GETSEL, WPARAM(i), 0) > 0;
    // A block at the edge stays where it is; the rest of the selection moves
    // past its neighbour one place, keeping the selected items together.
    const int first = up ? 1 : count - 2;
    // The walk starts next to the edge it moves towards, so each selected row finds its neighbour
    // already settled. With A B C D and C, D selected, up moves C to place 1, giving A C B D, then
    // D to place 2, giving A C D B. With A and B selected nothing moves, as B's neighbour is
    // selected too.
    const int step = up ? 1 : -1;
    for (int i = first; up ? i < count : i >= 0; i += step) {
        const int neighbour = i - step;
        if (!selected[std::size_t(i)] || selected[std::size_t(neighbour)]) continue;
        wchar_t text[128] = {};
        ::SendMessageW(list, LB_GETTEXT, WPARAM(i), reinterpret_cast<LPARAM>(text));
        // The row's id is its item data, which is lost when the string is deleted. It must be read
        // before and set again after, or the print order would be saved with wrong ids.
        const LPARAM data = ::SendMessageW(list, LB_GETITEMDATA, WPARAM(i), 0);
        ::SendMessageW(list, LB_DELETESTRING, WPARAM(i), 0);
        ::SendMessageW(list, LB_INSERTSTRING, WPARAM(neighbour), reinterpret_cast<LPARAM>(text));
        ::SendMessageW(list, LB_SETITEMDATA, WPARAM(neighbour), data);
        // Swapping the marks lets the next row see that this place has been vacated, which is how
        // a whole block moves together.
        selected[std::size_t(neighbour)] = true;
        selected[std::size_t(i)] = false;
    }
    for (int i = 0; i < count; ++i) ::SendMessageW(list, LB_SETSEL, selected[std::size_t(i)], LPARAM(i));
}

void LayoutPrefacePage::Command(HWND page, int id, int code) {
    if (code != BN_CLICKED) return;
    if (id == IDC_LS_PREFACE_GRID) {
        EnableGrid(page);
        if (Checked(page, id)) ::SetFocus(::GetDlgItem(page, IDC_LS_PREFACE_CELLS));
    }
    if (id == IDC_LS_PRINT_ORDER_UP || id == IDC_LS_PRINT_ORDER_DOWN) MoveSelection(page, id == IDC_LS_PRINT_ORDER_UP);
}

void LayoutPrefacePage::FontLink(HWND page, int link) { m_fonts.Choose(page, link, m_record); }

bool LayoutPrefacePage::Validate(HWND page) {
    if (!CheckSpacings(page)) return false;
    // The cell count is checked only while the grid is shown and ticked, so a leftover number in a
    // greyed box does not block the page. Both 5 and 50 are accepted.
    if (IsTraditionalStyle(Style()) && Checked(page, IDC_LS_PREFACE_GRID)) {
        std::optional<long> cells = layoutsheet::ParseWholeNumber(layoutsheet::EditText(page, IDC_LS_PREFACE_CELLS));
        if (!cells || *cells < 5 || *cells > 50) {
            layoutsheet::RefuseAt(page, IDC_LS_PREFACE_CELLS, L"每面的单元格个数必须在5～50之间！");
            return false;
        }
    }
    return true;
}

bool LayoutPrefacePage::Apply(HWND page) {
    // The print order goes first: when it cannot be written the page stays
    // open and the record as it was.
    if (m_context.db) {
        if (!StorePrintOrder(*m_context.db, layoutsheet::ListItemIds(::GetDlgItem(page, IDC_LS_PRINT_ORDER)))) {
            AppMessageBox(L"打印顺序保存失败，请重试！", MB_ICONWARNING);
            return false;
        }
    }
    LayoutSettings& r = m_record;
    const int style = Style();
    r.Set(kPrefaceLineSpacing, Spacing(page, IDC_LS_SPACING_LINE, r.Get(kPrefaceLineSpacing)));
    r.Set(kPrefaceCharSpacing, Spacing(page, IDC_LS_SPACING_CHAR, r.Get(kPrefaceCharSpacing)));
    // Only the fields of the shown controls are written, so the other style's setting survives in
    // the record. If a combo yields no value, the defaults are 1 for the arrangement and 100 for
    // the thickness.
    if (!IsTraditionalStyle(style)) {
        r.Set(kGraveMapArrangement,
              std::uint8_t(layoutsheet::ComboValue(page, IDC_LS_GRAVE_MAP_ARRANGEMENT).value_or(1)));
    } else {
        // An unticked grid stores zero, which Init reads back as off. The plain narrowing to a
        // byte relies on Validate having limited the count to 50.
        r.Set(kPrefaceGridCells, std::uint8_t(Checked(page, IDC_LS_PREFACE_GRID)
                                                  ? ::GetDlgItemInt(page, IDC_LS_PREFACE_CELLS, nullptr, FALSE)
                                                  : 0));
        r.Set(kPrefaceGridThickness,
              std::uint8_t(layoutsheet::ComboValue(page, IDC_LS_PREFACE_GRID_THICKNESS).value_or(100)));
    }
    // For other styles the box is hidden and its stored flag stays as it was.
    if (IsBookStyle(style)) r.Set(kSeparateContentsPageNumbers, Checked(page, IDC_LS_SEPARATE_CONTENTS_NUMBERS));
    return true;
}

void LayoutOriginChartPage::Init(HWND page) {
    const LayoutSettings& r = m_record;
    m_fonts.Attach(page, kOriginFonts, std::size(kOriginFonts), r);
    layoutsheet::FillCombo(page, IDC_LS_ORIGIN_CHARS_PER_LINE, layoutsheet::kCharsPerLine,
                           r.Get(kOriginChartCharsPerLine));
    layoutsheet::FillSpacingCombo(page, IDC_LS_SPACING_LINE, r.Get(kOriginChartLineSpacing));
    layoutsheet::FillSpacingCombo(page, IDC_LS_SPACING_CHAR, r.Get(kOriginChartCharSpacing));
    layoutsheet::FillCombo(page, IDC_LS_ORIGIN_LINE_COLOUR, layoutsheet::kLineColours,
                           std::int32_t(r.Get(kOriginChartLineColour)));
    layoutsheet::FillCombo(page, IDC_LS_ORIGIN_LINE_THICKNESS, layoutsheet::kLineThicknesses,
                           r.Get(kOriginChartLineThickness));
}

void LayoutOriginChartPage::FontLink(HWND page, int link) { m_fonts.Choose(page, link, m_record); }

bool LayoutOriginChartPage::Validate(HWND page) { return CheckSpacings(page); }

// Missing combo values are handled in two ways: spacings and the line colour keep what is stored,
// while thickness falls back to 100 and characters per line to 5.
bool LayoutOriginChartPage::Apply(HWND page) {
    LayoutSettings& r = m_record;
    r.Set(kOriginChartLineSpacing, Spacing(page, IDC_LS_SPACING_LINE, r.Get(kOriginChartLineSpacing)));
    r.Set(kOriginChartCharSpacing, Spacing(page, IDC_LS_SPACING_CHAR, r.Get(kOriginChartCharSpacing)));
    r.Set(kOriginChartLineThickness,
          std::uint8_t(layoutsheet::ComboValue(page, IDC_LS_ORIGIN_LINE_THICKNESS).value_or(100)));
    // A stored colour none of the four offered keeps its value.
    if (std::optional<std::int32_t> colour = layoutsheet::ComboValue(page, IDC_LS_ORIGIN_LINE_COLOUR))
        r.Set(kOriginChartLineColour, std::uint32_t(*colour));
    r.Set(kOriginChartCharsPerLine,
          std::uint8_t(layoutsheet::ComboValue(page, IDC_LS_ORIGIN_CHARS_PER_LINE).value_or(5)));
    return true;
}
