#pragma once
// Small queries of the system and of texts that the updater and the viewer
// share: folders, error texts, registry strings, a text hash.
#include "framework/KString.h"

// Non-empty and every unit one of "0" to "9".
bool IsAllDigits(const KString& text);
// h = h * 33 + unit over the UTF-16 units, from 0, wrapping at 32 bits.
unsigned HashString(const wchar_t* text);
// The running program's folder, with its last backslash.
KString GetExeFolder();
// The system folder, with a trailing backslash.
KString GetSystemFolder();
// The system's message text for an error code (user default language); empty
// when the system has none.
KString FormatSystemErrorText(DWORD code);
// A string value; false (out empty) when the key or the value is missing.
bool ReadRegistryString(HKEY root, const wchar_t* subKey, const wchar_t* valueName, KString& out);
