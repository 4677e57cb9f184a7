#pragma once
// The texts a test reads back from list-like controls.
#include <windows.h>

#include <string>
#include <vector>

namespace testsupport {

// Every item of a combo box, in order.
inline std::vector<std::wstring> ComboTexts(HWND combo) {
    std::vector<std::wstring> texts;
    for (int i = 0, n = static_cast<int>(SendMessageW(combo, CB_GETCOUNT, 0, 0)); i < n; ++i) {
        wchar_t text[100] = {};
        SendMessageW(combo, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text));
        texts.push_back(text);
    }
    return texts;
}

// Every item of a list box, in order.
inline std::vector<std::wstring> ListBoxTexts(HWND list) {
    std::vector<std::wstring> texts;
    for (int i = 0, n = static_cast<int>(SendMessageW(list, LB_GETCOUNT, 0, 0)); i < n; ++i) {
        wchar_t text[100] = {};
        SendMessageW(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(text));
        texts.push_back(text);
    }
    return texts;
}

}  // namespace testsupport
