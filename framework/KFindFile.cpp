/*
 * Lists folder entries through the Win32 find calls and narrows them by a suffix test of its own.
 * FindFirst turns its argument into a full path, derives folder, search pattern and filter from
 * it, and opens the search; FindNext advances until an entry passes. Both leave the current entry
 * in m_data, which the name, path and attribute queries read, so those are meaningful only after a
 * call that returned true.
 */
#include "framework/KFindFile.h"

#include <cwchar>

namespace {

bool IsDotsName(const wchar_t* name) { return name[0] == L'.' && (name[1] == 0 || (name[1] == L'.' && name[2] == 0)); }

wchar_t FoldAscii(wchar_t c) { return c >= L'A' && c <= L'Z' ? static_cast<wchar_t>(c + 32) : c; }

}  // namespace

void KFindFile::Close() {
    m_search.Reset();
    m_folder.Empty();
    m_filter.Empty();
}

bool KFindFile::IsDots() const { return HasAttribute(FILE_ATTRIBUTE_DIRECTORY) && IsDotsName(m_data.cFileName); }

void KFindFile::GetFilePath(KString& out) const {
    out = m_folder;
    out += m_data.cFileName;
}

bool KFindFile::PassesFilter() const {
    const int n = m_filter.GetLength();
    if (n == 0) return true;
    const wchar_t* name = m_data.cFileName;
    const int length = static_cast<int>(std::wcslen(name));
    // A name must be longer than the filter: with .ZPD, A.ZPD passes and a file named just .ZPD
    // does not.
    if (IsDotsName(name) || length <= n) return false;
    for (int i = 0; i < n; ++i) {
        if (FoldAscii(name[length - n + i]) != FoldAscii(m_filter.GetAt(i))) return false;
    }
    return true;
}

bool KFindFile::FindFirst(const wchar_t* pathOrPattern, bool isFolder) {
    Close();
    if (!pathOrPattern) {
        ::SetLastError(ERROR_INVALID_NAME);
        return false;
    }
    wchar_t* buffer = m_folder.GetBuffer(MAX_PATH);
    const DWORD n = ::GetFullPathNameW(pathOrPattern, MAX_PATH, buffer, nullptr);
    // A result above MAX_PATH is the size that would be needed, and the buffer then holds no path.
    if (n == 0 || n >= MAX_PATH) {
        m_folder.ReleaseBuffer(0);
        m_folder.Empty();
        ::SetLastError(ERROR_INVALID_NAME);
        return false;
    }
    m_folder.ReleaseBuffer(static_cast<int>(n));
    KString search;
    if (isFolder) {
        const wchar_t last = m_folder.GetAt(m_folder.GetLength() - 1);
        if (last != L'\\' && last != L'/') m_folder += L'\\';
        search = m_folder + L"*.*";
    } else {
        search = m_folder;
        const int nameStart = m_folder.ReverseFindOneOf(L"\\/") + 1;
        KString name = m_folder.MidFrom(nameStart);
        const int dot = name.ReverseFind(L'.');
        if (dot >= 0) {
            KString tail = name.MidFrom(dot);
            const int star = tail.ReverseFind(L'*');
            // For ZPDATA\*.ZPD the tail .ZPD becomes the filter. For *.* the tail is .* and
            // nothing follows its star, so the filter is empty and every name passes.
            m_filter = star >= 0 ? tail.MidFrom(star + 1) : tail;
        }
        m_folder = m_folder.Left(nameStart);
    }
    m_search.Reset(::FindFirstFileW(search, &m_data));
    if (!m_search) {
        // Close may change the thread's last error, so the code is kept across it.
        const DWORD error = ::GetLastError();
        Close();
        ::SetLastError(error);
        return false;
    }
    // The first entry passes the filter like every other one.
    if (!PassesFilter()) return FindNext();
    return true;
}

bool KFindFile::FindNext() {
    if (!m_search) return false;
    while (::FindNextFileW(m_search.Get(), &m_data)) {
        if (PassesFilter()) return true;
    }
    return false;
}
