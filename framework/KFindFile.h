#pragma once
// An iterator over the entries of a folder, or over the entries that match a
// pattern. A pattern's name part sets a suffix filter (the tail from its last
// '.', or what follows the last '*' there), so that "ZPDATA\*.ZPD" lists only
// names that really end in ".ZPD" — the system's search for genealogies
// relies on it, while FindFirstFileW also matches short 8.3 names.
#include "framework/KString.h"
#include "framework/KUniqueHandle.h"

class KFindFile {
public:
    KFindFile() = default;
    KFindFile(const KFindFile&) = delete;
    KFindFile& operator=(const KFindFile&) = delete;
    ~KFindFile() { Close(); }

    // isFolder: every entry of that folder, "." and ".." included. Otherwise
    // the entries of the pattern that pass its filter. False when there is
    // none; GetLastError then tells why.
    bool FindFirst(const wchar_t* pathOrPattern, bool isFolder);
    bool FindNext();
    void Close();

    // The folder (ending with a separator) followed by the entry's name.
    void GetFilePath(KString& out) const;
    const wchar_t* GetFileName() const { return m_data.cFileName; }
    bool HasAttribute(DWORD mask) const { return (m_data.dwFileAttributes & mask) != 0; }
    bool IsDots() const;
    const KString& GetFilter() const { return m_filter; }
    const KString& GetFolder() const { return m_folder; }

private:
    bool PassesFilter() const;

    KString m_filter;
    KString m_folder;
    KFindHandle m_search;
    WIN32_FIND_DATAW m_data{};
};
