#pragma once
// A property-list page of the layout-settings sheet: one KPropList over the
// whole page whose items are bound to fields of the sheet's record, so a
// changed value is in the record at once and the page has nothing to apply.
// Font items are button items keyed by the address of their face in the
// record; the button opens dialog 141.
#include "framework/KPropList.h"
#include "settings/LayoutFields.h"
#include "settings/LayoutSettings.h"
#include "shell/LayoutSheetPage.h"
#include "shell/LayoutSheetControls.h"

#include <cstddef>
#include <vector>

class LayoutListPage : public LayoutSheetPage {
public:
    using LayoutSheetPage::LayoutSheetPage;

    // The window class of the list's host control, registered once.
    static void RegisterHostClass();

    void Init(HWND page) override;
    bool Apply(HWND) override { return true; }

    // KM_PROPCHANGED: the reactions of the list to a changed item.
    virtual void Changed(HWND /*page*/, void* /*variable*/) {}
    // KM_PROPBUTTON: true when the value changed.
    virtual bool Button(HWND page, void* key);
    // KM_PROPBUTTONTEXT.
    void ButtonText(void* key, KString& text) const;

    KPropList& List() { return m_list; }
    // Builds the list again from the record (another page changed what it
    // offers).
    void Refresh() { Rebuild(); }

protected:
    struct Look {
        int splitter;  // 0 keeps the list's own
        int help;      // likewise
    };
    virtual Look ListLook() const = 0;
    virtual void Build() = 0;

    // The record's byte at a field, as the list binds it.
    void* At(std::uint16_t offset) { return m_record.Data() + offset; }
    void Group(const wchar_t* name, const wchar_t* help, bool open, bool section = true);
    void Check(const wchar_t* name, const wchar_t* help, layout::FlagField field, bool enabled = true);
    void Byte(const wchar_t* name, const wchar_t* help, layout::ByteField field);
    void Short(const wchar_t* name, const wchar_t* help, layout::U16Field field, bool enabled = true);
    void Text(const wchar_t* name, const wchar_t* help, layout::TextField field, bool enabled = true);
    void Font(const wchar_t* name, const wchar_t* title, layout::FontField field);
    // A choice bound to a byte, 16-bit or 32-bit field.
    void Choice(const wchar_t* name, const wchar_t* help, layout::ByteField field, PropChoiceList* choices,
                bool enabled = true);
    void Choice(const wchar_t* name, const wchar_t* help, layout::U16Field field, PropChoiceList* choices);
    void Choice(const wchar_t* name, const wchar_t* help, layout::I32Field field, PropChoiceList* choices,
                bool enabled = true);
    static PropChoiceList* Choices(const layoutsheet::ComboItem* items, std::size_t count);
    template <std::size_t N>
    static PropChoiceList* Choices(const layoutsheet::ComboItem (&items)[N]) {
        return Choices(items, N);
    }
    void Rebuild();
    // Refuses a line or character spacing below 80 at its item (strings
    // 57705 and 57706); false after the balloon.
    bool CheckSpacingItems(layout::ByteField lineSpacing, layout::ByteField charSpacing);

    // The fonts the list shows, with the titles of their choosers.
    struct ListFont {
        layout::FontField field;
        const wchar_t* title;
    };
    const ListFont* FontOf(const void* key) const;

    KPropList m_list;
    std::vector<ListFont> m_fonts;
};
