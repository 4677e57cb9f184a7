/*
 * Stateless helpers that turn Windows queries and plain strings into values for the caller; a
 * folder, message or registry query that fails gives an empty KString, and the registry reader
 * also returns false.
 */
#include "framework/KSystemQueries.h"

#include "framework/KUniqueHandle.h"

#include <vector>

bool IsAllDigits(const KString& text) {
    const int length = text.GetLength();
    if (length == 0) return false;
    for (int i = 0; i < length; ++i)
        if (text.GetAt(i) < L'0' || text.GetAt(i) > L'9') return false;
    return true;
}

// Null gives 0, the same as an empty text. For "ab" the steps are 97, then 97 * 33 + 98 = 3299.
unsigned HashString(const wchar_t* text) {
    unsigned h = 0;
    if (text)
        for (; *text; ++text) h = h * 33u + static_cast<unsigned>(static_cast<std::uint16_t>(*text));
    return h;
}

KString GetExeFolder() {
    std::vector<wchar_t> buffer;
    DWORD length = 0;
    do {
        // A path that does not fit is cut and the returned length equals the buffer size, so the
        // loop grows the buffer and asks again. With 256 units a length of 254 is accepted, while
        // 255 leads to another round.
        buffer.resize(buffer.size() + 256);
        length = ::GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0) return KString();
    } while (length + 1 >= buffer.size());
    KString path(buffer.data(), static_cast<int>(length));
    const int slash = path.ReverseFind(L'\\');
    return slash < 0 ? KString() : path.Left(slash + 1);
}

KString GetSystemFolder() {
    wchar_t buffer[MAX_PATH + 1] = {};
    const UINT n = ::GetSystemDirectoryW(buffer, MAX_PATH);
    if (n == 0 || n >= MAX_PATH) return KString();
    KString folder(buffer);
    if (folder.GetAt(folder.GetLength() - 1) != L'\\') folder += L'\\';
    return folder;
}

KString FormatSystemErrorText(DWORD code) {
    wchar_t* text = nullptr;
    const DWORD n = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code,
        MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    KString result;
    if (n && text) result = KString(text, static_cast<int>(n));
    // The system allocated this text because of FORMAT_MESSAGE_ALLOCATE_BUFFER, so it has to be
    // released with LocalFree.
    if (text) ::LocalFree(text);
    return result;
}

bool ReadRegistryString(HKEY root, const wchar_t* subKey, const wchar_t* valueName, KString& out) {
    out.Empty();
    HKEY opened = nullptr;
    if (::RegOpenKeyExW(root, subKey, 0, KEY_QUERY_VALUE, &opened) != ERROR_SUCCESS) return false;
    const KRegKeyHandle key(opened);
    DWORD type = 0, size = 0;
    bool ok = ::RegQueryValueExW(key.Get(), valueName, nullptr, &type, nullptr, &size) == ERROR_SUCCESS &&
              (type == REG_SZ || type == REG_EXPAND_SZ);
    if (ok) {
        // One unit more than asked for, so the text ends even when the stored
        // value carries no terminator.
        std::vector<wchar_t> buffer(size / sizeof(wchar_t) + 2, L'\0');
        DWORD got = static_cast<DWORD>(buffer.size() * sizeof(wchar_t)) - sizeof(wchar_t);
        // A value that has outgrown the offered bytes since the size query fails here, and out
        // stays empty. A size of 10 bytes gives 7 units, of which 12 bytes are offered.
        ok = ::RegQueryValueExW(key.Get(), valueName, nullptr, &type, reinterpret_cast<BYTE*>(buffer.data()), &got) ==
             ERROR_SUCCESS;
        if (ok) out = buffer.data();
    }
    return ok;
}
