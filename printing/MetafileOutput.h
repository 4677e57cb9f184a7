#pragma once
// Where a print job's sheet sides go as enhanced metafiles: one folder for
// the document inside the folder the user chose, one "Page %u.EMF" file a
// page or sheet side.
//
// Invariants:
//  1. The document's folder is one path component inside the chosen folder:
//     no separator, drive colon, wildcard, ".." or reserved device name
//     survives from the document's name.
//  2. A job writes over its own "Page %u.EMF" files only; nothing else in
//     the folder is deleted.
#include <string>

// The document's name reduced to one safe folder name ("EMF" when nothing
// is left of it).
std::wstring MetafileFolderName(const wchar_t* documentName);
// "<chosen><name>\" created when missing (chosen ends with a backslash);
// empty when it could not be made.
std::wstring MakeMetafileFolder(const std::wstring& chosen, const wchar_t* documentName);
// The file of page or sheet side n in folder.
std::wstring MetafilePath(const std::wstring& folder, int n);
