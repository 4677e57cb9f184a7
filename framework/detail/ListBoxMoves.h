#pragma once
// The list-box item moves shared by KListBox and KCheckListBox. They talk to
// the list box through a channel, so that the check-list box can send them
// straight to the list box's own procedure (its items' records then move with
// the items) while KListBox sends them to the window.
#include "framework/KString.h"
#include "framework/KWin32.h"

namespace kwin::detail {

struct ListBoxChannel {
    HWND window;
    void* context;
    LRESULT (*send)(void* context, UINT msg, WPARAM wParam, LPARAM lParam);
    LRESULT operator()(UINT msg, WPARAM wParam = 0, LPARAM lParam = 0) const {
        return send(context, msg, wParam, lParam);
    }
};

// A channel that sends to the window.
ListBoxChannel WindowChannel(HWND list);

// The item's text (LB_GETTEXTLEN, then LB_GETTEXT); its length, or LB_ERR.
int ListBoxGetText(const ListBoxChannel& list, int index, KString& out);
// The moved item's new index, or LB_ERR for an index outside the list.
int ListBoxMoveItem(const ListBoxChannel& list, int from, int to);
bool ListBoxMoveSelectionUp(const ListBoxChannel& list);
bool ListBoxMoveSelectionDown(const ListBoxChannel& list);

}  // namespace kwin::detail
