/*
 * Scans the text once from left to right in the constructor and puts each option into one of a
 * fixed set of hash buckets. Store and Find fold and hash a name the same way, so a lookup has to
 * search just one bucket. Nothing is stored after construction, which keeps the pointers Find
 * returns valid for the object's lifetime.
 */
#include "updater/KCommandLine.h"

#include "framework/KSystemQueries.h"

KCommandLine::KCommandLine(const wchar_t* text, bool caseSensitive) : m_caseSensitive(caseSensitive) {
    const KString line(text ? text : ::GetCommandLineW());
    const int length = line.GetLength();
    int cursor = 0;
    for (;;) {
        // For "-x:1 /y", the first pass stores x with 1 and leaves the cursor at 5, on the slash;
        // the second finds no end for y and stores it with an empty value.
        const int leader = line.FindOneOf(L"-/", cursor);
        if (leader < 0 || leader + 1 >= length) return;
        const int nameStart = leader + 1;
        const int end = line.FindOneOf(L" :", nameStart);
        if (end < 0) {
            Store(line.MidFrom(nameStart), KString());
            return;
        }
        const KString name = line.Mid(nameStart, end - nameStart);
        // A space ends an option without a value, and so does a colon that is the text's last
        // character.
        if (line.GetAt(end) == L' ' || end + 1 >= length) {
            Store(name, KString());
            cursor = end + 1;
            continue;
        }
        int valueStart = end + 1;
        int valueEnd;
        if (line.GetAt(valueStart) == L'"') {
            ++valueStart;
            valueEnd = line.FindChar(L'"', valueStart);
        } else {
            valueEnd = line.FindChar(L' ', valueStart);
        }
        // The last value may run to the end of the text, and so does a quoted one whose closing
        // quote is missing.
        if (valueEnd < 0) {
            Store(name, line.MidFrom(valueStart));
            return;
        }
        Store(name, line.Mid(valueStart, valueEnd - valueStart));
        cursor = valueEnd + 1;
    }
}

KString KCommandLine::Fold(const KString& name) const {
    KString folded = name;
    if (!m_caseSensitive) folded.MakeLower();
    return folded;
}

void KCommandLine::Store(const KString& name, const KString& value) {
    // A leader followed directly by a space or colon gives an empty name, which is dropped.
    if (name.IsEmpty()) return;
    const KString key = Fold(name);
    auto& bucket = m_buckets[HashString(key) % kBuckets];
    for (auto& entry : bucket) {
        if (entry.first == key) {
            entry.second = value;
            return;
        }
    }
    bucket.emplace_back(key, value);
}

const KString* KCommandLine::Find(const wchar_t* name) const {
    if (!name) return nullptr;
    const KString key = Fold(KString(name));
    for (const auto& entry : m_buckets[HashString(key) % kBuckets])
        if (entry.first == key) return &entry.second;
    return nullptr;
}

bool KCommandLine::HasOption(const wchar_t* name) const { return Find(name) != nullptr; }

// The caller's value stays untouched when the option is absent, so it can hold a default
// beforehand.
bool KCommandLine::GetOption(const wchar_t* name, KString& value) const {
    const KString* found = Find(name);
    if (!found) return false;
    value = *found;
    return true;
}
