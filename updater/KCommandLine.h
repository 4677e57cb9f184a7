#pragma once
// A command line of options led by "-" or "/": "-name", "-name:value" or
// -name:"a quoted value". Names are folded to lower case unless asked
// otherwise; values stay as written; a name given twice keeps the later value.
#include "framework/KString.h"

#include <utility>
#include <vector>

class KCommandLine {
public:
    // A null text parses GetCommandLineW().
    explicit KCommandLine(const wchar_t* text, bool caseSensitive = false);

    bool HasOption(const wchar_t* name) const;
    bool GetOption(const wchar_t* name, KString& value) const;

private:
    static constexpr unsigned kBuckets = 17;
    KString Fold(const KString& name) const;
    void Store(const KString& name, const KString& value);
    const KString* Find(const wchar_t* name) const;

    bool m_caseSensitive;
    std::vector<std::pair<KString, KString>> m_buckets[kBuckets];
};
