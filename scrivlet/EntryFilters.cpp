/*
 * Puts two layers on a text box: the library's input filter, which also holds the flags, and a
 * subclass that cleans whole texts arriving by WM_SETTEXT. The second looks up the first's flags
 * at each message, so a toggled bit applies from the next text on.
 */
#include "scrivlet/EntryFilters.h"

#include "entry/EditFilters.h"
#include "framework/KSubclass.h"
#include "scrivlet/ScrivletEraYear.h"

#include <string>

namespace {

LRESULT FilterSetText(KSubclassNode* node, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg != WM_SETTEXT || !lParam) return CallNextSubclassProc(node, msg, wParam, lParam);
    // Works on a copy because the sender's buffer must not be changed; the copy lives until the
    // call down the chain returns.
    std::wstring text = reinterpret_cast<const wchar_t*>(lParam);
    // The data given at installation tells the kinds apart: 1 for a rich edit, 0 for a plain one.
    // If no library filter is found, the text passes unchanged.
    const bool rich = GetSubclassData(node) != 0;
    if (rich) {
        if (KSubclassNode* filter = FindRichEditFilter(hwnd)) FilterPastedText(GetFilterFlags(filter), text);
    } else if (KSubclassNode* filter = FindEditFilter(hwnd)) {
        FilterPastedEditText(GetFilterFlags(filter), text);
    }
    return CallNextSubclassProc(node, msg, wParam, reinterpret_cast<LPARAM>(text.c_str()));
}

}  // namespace

void InstallEntryEditFilter(HWND edit, InputFilterFlags flags) {
    InstallEditFilter(edit, flags);
    InstallSubclass(edit, FilterSetText, 0);
}

void InstallEntryRichEditFilter(HWND richEdit, InputFilterFlags flags) {
    InstallRichEditFilter(richEdit, flags);
    InstallSubclass(richEdit, FilterSetText, 1);
    // The tip reads era years as the entry program does.
    SetEraYearTipReader(richEdit, &ScrivletEraYearTipText);
}

void ToggleEntryFilterBits(HWND richEdit, InputFilterFlags bits) {
    if (KSubclassNode* filter = FindRichEditFilter(richEdit)) SetFilterFlags(filter, GetFilterFlags(filter) ^ bits);
    ::SetFocus(richEdit);
}
