/*
 * Converts by explicit length in two passes, sizing and then filling, so embedded nulls survive;
 * the printed length counts UTF-16 units, not UTF-8 bytes.
 */
#pragma once
// Lets GoogleTest show a KString in failure messages as UTF-8 text.
#include "framework/KString.h"

#include <ostream>
#include <string>

inline void PrintTo(const KString& text, std::ostream* out) {
    const int units = text.GetLength();
    std::string utf8;
    // An empty string skips the conversion, which rejects a length of zero.
    if (units > 0) {
        const int bytes = ::WideCharToMultiByte(CP_UTF8, 0, text.GetString(), units, nullptr, 0, nullptr, nullptr);
        utf8.resize(bytes > 0 ? bytes : 0);
        if (bytes > 0) ::WideCharToMultiByte(CP_UTF8, 0, text.GetString(), units, utf8.data(), bytes, nullptr, nullptr);
    }
    *out << "KString(\"" << utf8 << "\", length " << units << ")";
}
