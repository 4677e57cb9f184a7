/*
 * Moves the settings for the table of contents and the quick index between the record and the
 * dialog's controls. Init fills the controls, Validate checks the spacings and the chapter texts,
 * and Apply writes the controls back. The first generation is shown as an absolute number but
 * stored as a distance from the context's first generation, so Init adds what Apply subtracts.
 * Fonts go another way: FontLink passes the record itself to the font chooser, and Apply does not
 * handle them.
 */
#include "shell/LayoutContentsPage.h"

#include "settings/LayoutFields.h"
#include "settings/LayoutSettings.h"
#include "shell/GenerationChoices.h"
#include "shell/LayoutSheetControls.h"
#include "shell/ShellResources.h"

using namespace layout;
using layoutsheet::Checked;
using layoutsheet::SetChecked;

namespace {

constexpr FontLinkRow kFonts[] = {
    {IDC_LS_CONTENTS_TITLE_LINK, L"目录标题", IDC_LS_CONTENTS_TITLE_FONT, kContentsTitleFont},
    {IDC_LS_CONTENTS_TEXT_LINK, L"目录正文", IDC_LS_CONTENTS_TEXT_FONT, kContentsTextFont},
    {IDC_LS_QUICK_TITLE_LINK, L"速查表标题字体", IDC_LS_QUICK_TITLE_FONT, kQuickIndexTitleFont},
    {IDC_LS_QUICK_TEXT_LINK, L"速查表正文字体", IDC_LS_QUICK_TEXT_FONT, kQuickIndexTextFont},
};

// The position in this array is the value stored in kQuickIndexNameOrder. Entries may be added at
// the end, but moving one would change the meaning of saved settings. The first must remain 谱名
// alone, since it is the fallback in Apply and the one order offered to a family tree.
constexpr const wchar_t* kNameOrders[] = {
    L"谱名",
    L"名 -> 谱名",
    L"名 -> 字 -> 谱名",
    L"名 -> 讳 -> 谱名",
    L"名 -> 字 -> 讳 -> 谱名",
    L"名 -> 讳 -> 字 -> 谱名",
    L"字 -> 谱名",
    L"字 -> 名 -> 谱名",
    L"字 -> 讳 -> 谱名",
    L"字 -> 名 -> 讳 -> 谱名",
    L"字 -> 讳 -> 名 -> 谱名",
    L"讳 -> 谱名",
    L"讳 -> 名 -> 谱名",
    L"讳 -> 字 -> 谱名",
    L"讳 -> 名 -> 字 -> 谱名",
    L"讳 -> 字 -> 名 -> 谱名",
};

struct PlainBox {
    int id;
    FlagField field;
};
// Check boxes that only mirror a flag. Init and Apply both loop over this table, so a new plain
// flag needs just a row. The horizontal contents box is kept out because it also controls other
// items and is stored only for traditional styles.
constexpr PlainBox kBoxes[] = {
    {IDC_LS_GRAVE_MAP_TITLE_ONLY, kGraveMapMainTitleOnly}, {IDC_LS_CHAPTER_CHINESE, kChapterNumberChinese},
    {IDC_LS_CONTENTS_NO_INDENT, kContentsNoIndent},        {IDC_LS_CONTENTS_EVEN_END, kContentsEndOnEvenPage},
    {IDC_LS_HORIZONTAL_QUICK, kHorizontalQuickIndex},      {IDC_LS_QUICK_EVEN_END, kQuickIndexEndOnEvenPage},
    {IDC_LS_QUICK_NO_SURNAME, kQuickIndexNoSurname},
};

// The options a vertical table of contents has; a horizontal one is laid out
// by the book's own rules.
constexpr int kVerticalOptions[] = {IDC_LS_CONTENTS_LINE_LABEL,   IDC_LS_CONTENTS_CHAR_LABEL,
                                    IDC_LS_CONTENTS_LINE_SPACING, IDC_LS_CONTENTS_CHAR_SPACING,
                                    IDC_LS_CHAPTER_CHINESE,       IDC_LS_CONTENTS_NO_INDENT};

}  // namespace

bool LayoutContentsPage::Traditional() const { return IsTraditionalStyle(m_record.Get(kStyleCode)); }

void LayoutContentsPage::Init(HWND page) {
    const LayoutSettings& r = m_record;
    m_fonts.Attach(page, kFonts, std::size(kFonts), r);
    for (const PlainBox& box : kBoxes) SetChecked(page, box.id, r.Get(box.field));
    SetChecked(page, IDC_LS_HORIZONTAL_CONTENTS, r.Get(kHorizontalContents));
    // Both boxes offer a choice that only traditional styles have; for other styles they are
    // hidden.
    layoutsheet::Show(page, IDC_LS_HORIZONTAL_CONTENTS, Traditional());
    layoutsheet::Show(page, IDC_LS_HORIZONTAL_QUICK, Traditional());
    layoutsheet::FillSpacingCombo(page, IDC_LS_CONTENTS_LINE_SPACING, r.Get(kContentsLineSpacing));
    layoutsheet::FillSpacingCombo(page, IDC_LS_CONTENTS_CHAR_SPACING, r.Get(kContentsCharSpacing));
    ::SetDlgItemTextW(page, IDC_LS_CHAPTER_PREFIX, r.Get(kChapterPrefixText).c_str());
    ::SetDlgItemTextW(page, IDC_LS_CHAPTER_SUFFIX, r.Get(kChapterSuffixText).c_str());

    HWND generations = ::GetDlgItem(page, IDC_LS_QUICK_FIRST_GENERATION);
    // Without a database the list stays empty, and Apply then leaves the stored generation as it
    // is.
    if (m_context.db) {
        const std::vector<GenerationChoice> choices = GenerationChoices(
            *m_context.db, m_context.personTable, m_context.firstGeneration, m_context.generationPoem);
        for (const GenerationChoice& choice : choices) {
            // The item data goes to the index the combo box returns and not to a loop count, so
            // the value stays with its text even if the box sorts its entries.
            LRESULT at = ::SendMessageW(generations, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(choice.text.c_str()));
            ::SendMessageW(generations, CB_SETITEMDATA, WPARAM(at), LPARAM(choice.generation));
        }
    }
    // With a first generation of 5 and a stored distance of 2, generation 7 is selected.
    layoutsheet::SelectComboValue(page, IDC_LS_QUICK_FIRST_GENERATION,
                                  m_context.firstGeneration + r.Get(kQuickIndexFirstGeneration));

    HWND orders = ::GetDlgItem(page, IDC_LS_QUICK_NAME_ORDER);
    const int offered = m_context.familyTree ? 1 : int(std::size(kNameOrders));
    for (int i = 0; i < offered; ++i) {
        LRESULT at = ::SendMessageW(orders, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(kNameOrders[i]));
        ::SendMessageW(orders, CB_SETITEMDATA, WPARAM(at), LPARAM(i));
    }
    layoutsheet::SelectComboValue(page, IDC_LS_QUICK_NAME_ORDER, r.Get(kQuickIndexNameOrder));

    // Two buttons show one field: 0 is by pinyin, and any other value counts as by page.
    SetChecked(page, IDC_LS_QUICK_BY_PINYIN, r.Get(kQuickIndexOrder) == 0);
    SetChecked(page, IDC_LS_QUICK_BY_PAGE, r.Get(kQuickIndexOrder) != 0);
    // Must come after the horizontal contents box has been set, because its state is read from the
    // control and not from the record.
    EnableVerticalOptions(page);
}

void LayoutContentsPage::EnableVerticalOptions(HWND page) {
    // For a style that is not traditional the options are free whatever the hidden box holds; for
    // a traditional one they follow the box and are greyed while it is clear.
    const bool enabled = !Traditional() || Checked(page, IDC_LS_HORIZONTAL_CONTENTS);
    for (int id : kVerticalOptions) layoutsheet::Enable(page, id, enabled);
}

void LayoutContentsPage::Command(HWND page, int id, int code) {
    if (id == IDC_LS_HORIZONTAL_CONTENTS && code == BN_CLICKED) EnableVerticalOptions(page);
}

void LayoutContentsPage::FontLink(HWND page, int link) { m_fonts.Choose(page, link, m_record); }

bool LayoutContentsPage::Validate(HWND page) {
    if (!layoutsheet::CheckSpacing(page, IDC_LS_CONTENTS_LINE_SPACING, true)) return false;
    if (!layoutsheet::CheckSpacing(page, IDC_LS_CONTENTS_CHAR_SPACING, false)) return false;
    // The length is counted in UTF-16 units: three common characters pass, a fourth is refused.
    // The suffix below may have five.
    if (layoutsheet::EditText(page, IDC_LS_CHAPTER_PREFIX).size() > 3) {
        layoutsheet::RefuseAt(page, IDC_LS_CHAPTER_PREFIX, L"长度不能超过3个汉字！");
        return false;
    }
    if (layoutsheet::EditText(page, IDC_LS_CHAPTER_SUFFIX).size() > 5) {
        layoutsheet::RefuseAt(page, IDC_LS_CHAPTER_SUFFIX, L"长度不能超过5个汉字！");
        return false;
    }
    return true;
}

bool LayoutContentsPage::Apply(HWND page) {
    LayoutSettings& r = m_record;
    // Other styles hide this box, so their stored value is left alone.
    if (Traditional()) r.Set(kHorizontalContents, Checked(page, IDC_LS_HORIZONTAL_CONTENTS));
    for (const PlainBox& box : kBoxes) r.Set(box.field, Checked(page, box.id));
    r.Set(kQuickIndexOrder, std::uint8_t(Checked(page, IDC_LS_QUICK_BY_PAGE) ? 1 : 0));
    r.Set(kChapterPrefixText, layoutsheet::EditText(page, IDC_LS_CHAPTER_PREFIX));
    r.Set(kChapterSuffixText, layoutsheet::EditText(page, IDC_LS_CHAPTER_SUFFIX));
    // When the control yields no value the stored spacing is written back unchanged. The character
    // spacing is handled the same way.
    r.Set(kContentsLineSpacing,
          std::uint8_t(
              layoutsheet::SpacingValue(page, IDC_LS_CONTENTS_LINE_SPACING).value_or(r.Get(kContentsLineSpacing))));
    r.Set(kContentsCharSpacing,
          std::uint8_t(
              layoutsheet::SpacingValue(page, IDC_LS_CONTENTS_CHAR_SPACING).value_or(r.Get(kContentsCharSpacing))));
    // A list without a choice (no generation reached yet) keeps what is stored.
    if (std::optional<std::int32_t> g = layoutsheet::ComboValue(page, IDC_LS_QUICK_FIRST_GENERATION))
        r.Set(kQuickIndexFirstGeneration, std::uint16_t(*g - m_context.firstGeneration));
    // Unlike the generation, a missing choice is stored as 0, the order by 谱名 alone.
    r.Set(kQuickIndexNameOrder, std::uint8_t(layoutsheet::ComboValue(page, IDC_LS_QUICK_NAME_ORDER).value_or(0)));
    return true;
}
