/*
 * Fills a property list whose items point straight into the sheet's record, so an edit needs no
 * copying back. A derived page supplies ListLook and Build; Init attaches the list and calls
 * Rebuild, which runs Build, and Build adds items through the small helpers here. The address of a
 * field serves as the item's key: tips, button texts and font choices all find their item by it.
 * The record's bytes must therefore stay at the same address while the list is in use.
 */
#include "shell/LayoutListPage.h"

#include "framework/KString.h"
#include "framework/KSystem.h"
#include "settings/FontSettingsDialog.h"
#include "settings/LayoutSettings.h"
#include "shell/ShellResources.h"

using namespace layout;

namespace {

// The fonts a new genealogy leaves without a face: they print in the body
// font until one is chosen.
constexpr std::uint16_t kFontsEmptyByDefault[] = {kNameCaptionFont.offset,  kNameContentFont.offset,
                                                  kWifeTitleFont.offset,    kChildrenCaptionFont.offset,
                                                  kChildrenNameFont.offset, kWifeNameFont.offset};

// Fields are compared by their offset in the record, which is unique to a font, so a field passed
// by value still matches.
bool EmptyByDefault(FontField field) {
    for (std::uint16_t offset : kFontsEmptyByDefault)
        if (offset == field.offset) return true;
    return false;
}

}  // namespace

// The static initialiser runs on the first call only, so further calls are harmless. The class has
// to exist before a dialog template that names it is created, because Windows cannot create a
// control of an unknown class.
void LayoutListPage::RegisterHostClass() {
    static const bool registered = [] {
        WNDCLASSW wc{};
        wc.style = CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;
        wc.lpfnWndProc = ::DefWindowProcW;
        wc.hInstance = ::GetModuleHandleW(nullptr);
        wc.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
        wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
        wc.lpszClassName = L"LFJB_PROPLIST";
        return ::RegisterClassW(&wc) != 0;
    }();
    (void)registered;
}

void LayoutListPage::Init(HWND page) {
    HWND host = ::GetDlgItem(page, IDC_LS_PROPERTY_LIST);
    RECT client{};
    ::GetClientRect(page, &client);
    ::MoveWindow(host, 0, 0, client.right, client.bottom, FALSE);
    m_list.Attach(host);
    m_list.SetOwner(page);
    m_list.SetHelpBackColor(RGB(255, 255, 225));
    // The list must be attached before its look is set. A zero in the look means no call at all,
    // which leaves the list's own measure.
    const Look look = ListLook();
    if (look.splitter) m_list.SetSplitterPos(look.splitter);
    if (look.help) m_list.SetHelpHeight(look.help);
    Rebuild();
}

// The font table is cleared together with the items because Build fills both. Otherwise each
// rebuild would add the same fonts again. Redraw is off meanwhile, so the half-built list does not
// flicker.
void LayoutListPage::Rebuild() {
    m_list.SetRedraw(0);
    m_list.RemoveAll();
    m_fonts.clear();
    Build();
    m_list.SetRedraw(1);
}

void LayoutListPage::Group(const wchar_t* name, const wchar_t* help, bool open, bool section) {
    m_list.AddGroup(name, help, open, section);
}

void LayoutListPage::Check(const wchar_t* name, const wchar_t* help, FlagField field, bool enabled) {
    m_list.AddCheckItem(name, help, static_cast<unsigned char*>(At(field.offset)), enabled);
}

void LayoutListPage::Byte(const wchar_t* name, const wchar_t* help, ByteField field) {
    m_list.AddByteItem(name, help, static_cast<unsigned char*>(At(field.offset)), 1);
}

void LayoutListPage::Short(const wchar_t* name, const wchar_t* help, U16Field field, bool enabled) {
    m_list.AddShortItem(name, help, static_cast<short*>(At(field.offset)), enabled);
}

void LayoutListPage::Text(const wchar_t* name, const wchar_t* help, TextField field, bool enabled) {
    // The list writes at most units - 1 characters and the terminator.
    m_list.AddTextItem(name, help, static_cast<wchar_t*>(At(field.offset)), field.units, enabled);
}

void LayoutListPage::Font(const wchar_t* name, const wchar_t* title, FontField field) {
    // The title pointer is stored as it is and used when the chooser opens, so pass a literal or
    // other text that outlives the page.
    m_fonts.push_back({field, title});
    m_list.AddButtonItem(name, (std::wstring(L"设置") + name + L"所使用的字体").c_str(), At(field.offset), 1);
}

PropChoiceList* LayoutListPage::Choices(const layoutsheet::ComboItem* items, std::size_t count) {
    PropChoiceList* choices = KPropList::CreateChoiceList();
    for (std::size_t i = 0; i < count; ++i) KPropList::AddChoice(choices, items[i].text, items[i].value);
    return choices;
}

void LayoutListPage::Choice(const wchar_t* name, const wchar_t* help, ByteField field, PropChoiceList* choices,
                            bool enabled) {
    m_list.AddByteChoiceItem(name, help, choices, static_cast<unsigned char*>(At(field.offset)), enabled);
}

void LayoutListPage::Choice(const wchar_t* name, const wchar_t* help, U16Field field, PropChoiceList* choices) {
    m_list.AddShortChoiceItem(name, help, choices, static_cast<short*>(At(field.offset)), 1);
}

void LayoutListPage::Choice(const wchar_t* name, const wchar_t* help, I32Field field, PropChoiceList* choices,
                            bool enabled) {
    m_list.AddIntChoiceItem(name, help, choices, static_cast<int*>(At(field.offset)), enabled);
}

// Line spacing is tested first and the first failure ends the check, so one balloon appears at a
// time. A value of 79 is refused and 80 passes.
bool LayoutListPage::CheckSpacingItems(ByteField lineSpacing, ByteField charSpacing) {
    for (ByteField field : {lineSpacing, charSpacing}) {
        if (m_record.Get(field) >= 80) continue;
        wchar_t message[128] = {};
        LoadResourceText(field.offset == lineSpacing.offset ? IDS_LS_LINE_SPACING_RANGE : IDS_LS_CHAR_SPACING_RANGE,
                         message, 128);
        m_list.ShowItemTip(At(field.offset), message);
        return false;
    }
    return true;
}

// Compares the key with each font's address in the record, the same address that At gave the list.
// Null means the key belongs to no font item.
const LayoutListPage::ListFont* LayoutListPage::FontOf(const void* key) const {
    for (const ListFont& font : m_fonts)
        if (m_record.Data() + font.field.offset == key) return &font;
    return nullptr;
}

// An unknown key leaves the text untouched. The placeholder needs both an empty face and a font
// from the default-empty table; any other font is formatted from its stored values.
void LayoutListPage::ButtonText(void* key, KString& text) const {
    const ListFont* font = FontOf(key);
    if (!font) return;
    const FontSpec spec = m_record.Get(font->field);
    if (spec.face.empty() && EmptyByDefault(font->field))
        text = L"<同谱文正文字体>";
    else
        text = FormatFontText(spec).c_str();
}

bool LayoutListPage::Button(HWND, void* key) {
    const ListFont* font = FontOf(key);
    if (!font) return false;
    // A font still without a face starts from the body font; the copy stays
    // even when the chooser is cancelled (the sheet's Cancel drops it).
    if (EmptyByDefault(font->field) && m_record.Get(font->field).face.empty())
        m_record.Set(font->field, m_record.Get(kBodyFont));
    FontSettingsDialog dialog(font->title, m_record.Get(font->field));
    // Cancel also returns true, since the body font may just have been copied into the record and
    // the button's text would then be out of date.
    if (dialog.Run() != IDOK) return true;
    m_record.Set(font->field, dialog.Font());
    return true;
}
