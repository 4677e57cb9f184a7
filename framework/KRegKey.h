#pragma once
// One registry key and its 32-bit and binary values. By default the key is
// the program's own, "Software\" followed by the application title, under the
// root the caller picks. Every operation opens the key, does its work and
// closes it: nothing stays open between calls.
#include "framework/KString.h"

class KBuffer;

class KRegKey {
public:
    // With a root, SetKey at once.
    explicit KRegKey(HKEY root = nullptr, const wchar_t* subKey = nullptr);

    // False for a null root. A predefined root with no sub key names the
    // program's own key.
    bool SetKey(HKEY root, const wchar_t* subKey);

    // The default when the key or the value is missing or the value is longer
    // than 4 bytes; the value's type does not matter.
    int ReadDword(const wchar_t* name, int defaultValue) const;
    // Creates the key when it does not exist.
    bool WriteDword(const wchar_t* name, int value) const;
    // The value's bytes, exactly; false when the key or value is missing.
    bool ReadBinary(const wchar_t* name, KBuffer& out) const;
    bool WriteBinary(const wchar_t* name, const void* data, int size) const;

    HKEY GetRoot() const { return m_root; }
    const KString& GetSubKey() const { return m_subKey; }

private:
    HKEY m_root = nullptr;
    KString m_subKey;
};
