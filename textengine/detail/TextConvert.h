#pragma once
// Character-form conversion of the text engine's working copies.
#include <string>

// The text with traditional characters mapped to simplified ones.
std::wstring SimplifiedText(const std::wstring& text);
