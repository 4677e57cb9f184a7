/*
 * Cuts a text into owned string elements at a separator, and sorts plain integers by handing the
 * shared quicksort a three-way comparison.
 */
#include "framework/KArray.h"

#include <cwchar>

int KStringArray::Split(const wchar_t* text, const wchar_t* separator) {
    RemoveAll();
    if (!text) text = L"";
    const size_t separatorLength = separator ? std::wcslen(separator) : 0;
    if (separatorLength == 0) {
        Add(KString(text, static_cast<int>(std::wcslen(text))));
        return GetSize();
    }
    const wchar_t* part = text;
    for (;;) {
        const wchar_t* found = std::wcsstr(part, separator);
        if (!found) {
            Add(KString(part, static_cast<int>(std::wcslen(part))));
            break;
        }
        Add(KString(part, static_cast<int>(found - part)));
        // Resuming behind the whole separator keeps matches from overlapping: "a,,b" cut at ","
        // gives "a", "" and "b", and a trailing separator adds an empty last part.
        part = found + separatorLength;
    }
    return GetSize();
}

bool SortIntArray(int32_t* values, int count, bool ascending) {
    return SortStringItems(values, count, ascending,
                           [](int32_t item, int32_t pivot) { return item < pivot ? -1 : (item > pivot ? 1 : 0); });
}
