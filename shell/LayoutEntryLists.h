#pragma once
// The property lists of the 世表 page (dialog 122: the fonts and options of
// the entries) and of the 其他 page (dialog 240: generation words, photos,
// the generation box and double generation numbers).
#include "shell/LayoutListPage.h"

class LayoutEntryListPage : public LayoutListPage {
public:
    using LayoutListPage::LayoutListPage;

    bool Validate(HWND page) override;
    void Changed(HWND page, void* variable) override;
    bool Button(HWND page, void* key) override;

    // The key of the 复位行间距 button.
    static void* ResetLineSpacingKey();
    // The key of the 定义打印顺序 button (the print order of the kinds of
    // names).
    static void* NameOrderKey();

private:
    Look ListLook() const override { return {120, 85}; }
    void Build() override;
    void ResetLineSpacing(HWND page);
};

class LayoutOtherListPage : public LayoutListPage {
public:
    using LayoutListPage::LayoutListPage;

    bool Validate(HWND page) override;
    void Changed(HWND page, void* variable) override;

private:
    Look ListLook() const override { return {0, 65}; }
    void Build() override;
    void EnableDoubleGenerations();
    PropChoiceList* GenerationChoiceList(const wchar_t* none);
};
