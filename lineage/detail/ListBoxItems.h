#pragma once
// List-box entries of the lineage dialogs: an entry with its item data, and
// an entry's text.
#include "framework/KWin32.h"

#include <string>

namespace lineage::detail {

// The index of the new entry (negative when the list refused it).
inline int AddListItem(HWND list, const std::wstring& text, LPARAM data) {
    const int index = static_cast<int>(::SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str())));
    if (index >= 0) ::SendMessageW(list, LB_SETITEMDATA, index, data);
    return index;
}

inline std::wstring ListItemText(HWND list, int index) {
    const int length = static_cast<int>(::SendMessageW(list, LB_GETTEXTLEN, index, 0));
    if (length <= 0) return {};
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    ::SendMessageW(list, LB_GETTEXT, index, reinterpret_cast<LPARAM>(text.data()));
    text.resize(static_cast<size_t>(length));
    return text;
}

}  // namespace lineage::detail
