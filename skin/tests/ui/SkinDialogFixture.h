#pragma once
// The fixture of the control-skin tests: the theme loaded from the test
// program's resource, the control's theme class, and an empty skinned dialog
// to put the controls in.
#include "skin/SkinManager.h"
#include "skin/SkinMetrics.h"
#include "skin/SkinResources.h"
#include "skin/SkinThemeClass.h"
#include "skin/tests/ui/SkinInput.h"

#include <gtest/gtest.h>

namespace skintest {

class SkinDialogTest : public ::testing::Test {
protected:
    // Loads the theme, finds themeClass and makes the dialog at (x, y).
    void Start(const wchar_t* themeClass, int x, int y) {
        RestartSkinManagerForTests();
        LoadSkinFromResource(L"SKIN", IDR_SKIN_THEME, L"LightBlue.ini", ::GetModuleHandleW(nullptr));
        ASSERT_TRUE(GetSkinManager()->IsThemeActive());
        metrics = GetSkinManager()->Schema()->Metrics();
        theme = GetSkinManager()->FindThemeClass(nullptr, themeClass);
        ASSERT_NE(theme, nullptr);
        dialog = MakeDialog(x, y);
        ASSERT_NE(dialog, nullptr);
    }
    void TearDown() override {
        if (dialog) ::DestroyWindow(dialog);
        RestartSkinManagerForTests();
    }
    SkinMetrics* metrics = nullptr;
    SkinThemeClass* theme = nullptr;
    HWND dialog = nullptr;
};

}  // namespace skintest
