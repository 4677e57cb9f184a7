/*
 * Filters what reaches an edit control and paints the rows of owner-drawn combo and list boxes,
 * both through window procedures chained in front of the existing ones. For the edit, typed
 * characters and non-empty new text go to the rule functions with the record's format, and what
 * they refuse is dropped before the edit sees it. Row drawing hooks the parent instead, because
 * Windows sends WM_DRAWITEM to a control's owner. Each installation has a heap record as its
 * node's data, which the window procedure reads on every message and deletes on WM_NCDESTROY.
 */
#include "framework/KNumericEdit.h"

#include "framework/KDraw.h"
#include "framework/KNumericRules.h"
#include "framework/KSubclass.h"
#include "framework/KWindowUtil.h"

#include <imm.h>
#include <new>
#include <string>

namespace {

struct NumericRecord {
    KSubclassNode* node = nullptr;
    KNumericFormat format;
};

std::wstring WindowText(HWND hwnd) {
    int length = ::GetWindowTextLengthW(hwnd);
    // The extra place takes the terminating null; the resize then cuts the string to the
    // characters really copied, so a failed read gives an empty string.
    std::wstring text(size_t(length) + 1, L'\0');
    int got = ::GetWindowTextW(hwnd, text.data(), length + 1);
    text.resize(size_t(got > 0 ? got : 0));
    return text;
}

LRESULT NumericEditProc(KSubclassNode* node, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto* record = reinterpret_cast<NumericRecord*>(GetSubclassData(node));
    switch (msg) {
    case WM_CHAR: {
        DWORD start = 0, end = 0;
        ::SendMessageW(hwnd, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
        POINT caretPos{};
        ::GetCaretPos(&caretPos);
        // EM_GETSEL gives the two ends of the selection but not which one holds the caret, so the
        // caret's pixel position is turned into a character index. The low word of the answer is
        // that index, the high word the line.
        int caret = LOWORD(::SendMessageW(hwnd, EM_CHARFROMPOS, 0, MAKELPARAM(caretPos.x, caretPos.y)));
        std::wstring text = WindowText(hwnd);
        int selEnd = end == DWORD(-1) ? -1 : int(end);
        if (!NumericEditAcceptsChar(record->format, text, int(start), selEnd, caret, wchar_t(wParam))) return 0;
        return CallNextSubclassProc(node, msg, wParam, lParam);
    }
    case WM_SETTEXT: {
        const wchar_t* text = reinterpret_cast<const wchar_t*>(lParam);
        if (!text || !*text) return CallNextSubclassProc(node, msg, wParam, lParam);
        auto filtered = NumericEditFilterSetText(record->format, text);
        if (!filtered) return 0;
        if (*filtered == text) return CallNextSubclassProc(node, msg, wParam, lParam);
        CallNextSubclassProc(node, msg, wParam, reinterpret_cast<LPARAM>(filtered->c_str()));
        return 0;
    }
    // A paste puts text in without WM_CHAR and would pass by the character check, and the context
    // menu offers the same paste, so both messages stop here.
    case WM_PASTE:
    case WM_CONTEXTMENU:
        return 0;
    case WM_NCDESTROY: {
        // The rest of the chain handles the message first. The record's address was read at the
        // top, so it can be deleted afterwards without asking the node again.
        LRESULT result = CallNextSubclassProc(node, msg, wParam, lParam);
        delete record;
        return result ? result : 0;
    }
    }
    return CallNextSubclassProc(node, msg, wParam, lParam);
}

struct ItemDrawRecord {
    UINT getTextMessage;
    HWND control;
};

LRESULT ItemDrawProc(KSubclassNode* node, HWND, UINT msg, WPARAM, LPARAM lParam) {
    auto* record = reinterpret_cast<ItemDrawRecord*>(GetSubclassData(node));
    if (msg == WM_DRAWITEM) {
        auto* item = reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
        // The parent gets WM_DRAWITEM for its other owner-drawn children too, so their items go on
        // down the chain.
        if (!item || item->hwndItem != record->control) return ForwardCurrentMessage(node);
        HDC dc = item->hDC;
        int oldMode = ::SetBkMode(dc, TRANSPARENT);
        const bool selected = (item->itemState & ODS_SELECTED) != 0;
        FillSolidRect(dc, &item->rcItem, ::GetSysColor(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
        COLORREF oldColour = ::SetTextColor(dc, ::GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
        if (item->itemState & ODS_FOCUS) ::DrawFocusRect(dc, &item->rcItem);
        // An item ID of -1 means there is no row to show; then only the background and the focus
        // rectangle are drawn.
        if (item->itemID != UINT(-1)) {
            wchar_t text[256] = {};
            LRESULT length = ::SendMessageW(record->control,
                                            record->getTextMessage == CB_GETLBTEXT ? CB_GETLBTEXTLEN : LB_GETTEXTLEN,
                                            item->itemID, 0);
            // The length leaves out the null, so up to 255 characters fit the buffer directly. An
            // error result is negative, takes neither branch and leaves text empty.
            if (length >= 0 && length < 256) {
                ::SendMessageW(record->control, record->getTextMessage, item->itemID, reinterpret_cast<LPARAM>(text));
            } else if (length >= 256) {
                // Longer texts are cut to the buffer.
                std::wstring whole(size_t(length) + 1, L'\0');
                ::SendMessageW(record->control, record->getTextMessage, item->itemID,
                               reinterpret_cast<LPARAM>(whole.data()));
                lstrcpynW(text, whole.c_str(), 256);
            }
            RECT rect = item->rcItem;
            rect.left += 5;
            ::DrawTextW(dc, text, -1, &rect, DT_SINGLELINE | DT_VCENTER);
        }
        ::SetBkMode(dc, oldMode);
        ::SetTextColor(dc, oldColour);
        return 0;
    }
    if (msg == WM_NCDESTROY) {
        LRESULT result = ForwardCurrentMessage(node);
        delete record;
        return result ? result : 0;
    }
    return ForwardCurrentMessage(node);
}

bool InstallItemDrawing(HWND control, UINT getTextMessage) {
    HWND parent = ::GetParent(control);
    if (!parent) return false;
    auto* record = new (std::nothrow) ItemDrawRecord{getTextMessage, control};
    if (!record) return false;
    // Until the installation succeeds the record belongs to this function; afterwards ItemDrawProc
    // frees it when the parent, not the control, is destroyed.
    if (!InstallSubclass(parent, &ItemDrawProc, reinterpret_cast<LONG_PTR>(record))) {
        delete record;
        return false;
    }
    return true;
}

}  // namespace

bool MakeNumericEdit(HWND edit, int decimals, int maxIntegerDigits) {
    if (!edit || !IsWindowClass(edit, L"EDIT")) return false;
    auto* record = new (std::nothrow) NumericRecord;
    if (!record) return false;
    record->format = KNumericFormat{decimals, maxIntegerDigits};
    record->node = InstallSubclass(edit, &NumericEditProc, reinterpret_cast<LONG_PTR>(record));
    if (!record->node) {
        delete record;
        return false;
    }
    ::ImmAssociateContext(edit, nullptr);
    return true;
}

void SetComboBoxItemHeight(HWND combo, int height) {
    if (!combo) return;
    ::SendMessageW(combo, CB_SETITEMHEIGHT, WPARAM(-1), height);
    InstallItemDrawing(combo, CB_GETLBTEXT);
}

bool SetListBoxItemHeight(HWND list, int height) {
    if (!list) return false;
    ::SendMessageW(list, LB_SETITEMHEIGHT, WPARAM(-1), height);
    return InstallItemDrawing(list, LB_GETTEXT);
}
