/*
 * Reads and writes single registry values under a root and sub key that are remembered as data,
 * not as an open handle. Reading opens the key with query rights alone and so leaves a missing key
 * missing, while writing goes through a call that creates it. Both helpers refuse a null root, so
 * an object that was never given one returns defaults from reads and false from writes. SetKey
 * must therefore succeed before the other methods are of use.
 */
#include "framework/KRegKey.h"

#include "framework/KBuffer.h"
#include "framework/KSystem.h"
#include "framework/KUniqueHandle.h"

#include <cstdint>

namespace {

bool IsPredefinedRoot(HKEY root) {
    // On 64-bit Windows the predefined handles are sign-extended, so only the low 32 bits are
    // compared: 0xFFFFFFFF80000001 becomes 0x80000001 and passes.
    const auto value = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(root));
    return value >= 0x80000000u && value <= 0x80000006u;
}

KRegKeyHandle OpenForQuery(HKEY root, const KString& subKey) {
    HKEY key = nullptr;
    if (!root || ::RegOpenKeyExW(root, subKey, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        return KRegKeyHandle();
    return KRegKeyHandle(key);
}

KRegKeyHandle CreateForSet(HKEY root, const KString& subKey, const wchar_t* className) {
    HKEY key = nullptr;
    if (!root || ::RegCreateKeyExW(root, subKey, 0, const_cast<wchar_t*>(className), REG_OPTION_NON_VOLATILE,
                                   KEY_SET_VALUE, nullptr, &key, nullptr) != ERROR_SUCCESS)
        return KRegKeyHandle();
    return KRegKeyHandle(key);
}

}  // namespace

KRegKey::KRegKey(HKEY root, const wchar_t* subKey) {
    if (root)
        SetKey(root, subKey);
}

bool KRegKey::SetKey(HKEY root, const wchar_t* subKey) {
    // A refused call keeps the earlier root and sub key.
    if (!root)
        return false;
    m_root = root;
    if (IsPredefinedRoot(root) && (!subKey || !*subKey))
        m_subKey = KString(L"Software\\") + GetAppTitle();
    else
        m_subKey = subKey;
    return true;
}

int KRegKey::ReadDword(const wchar_t* name, int defaultValue) const {
    KRegKeyHandle key = OpenForQuery(m_root, m_subKey);
    if (!key)
        return defaultValue;
    // The zero matters for a stored value shorter than four bytes: a single byte 05 fills the
    // lowest byte and reads as 5.
    std::uint32_t value = 0;
    DWORD bytes = sizeof(value);
    if (::RegQueryValueExW(key.Get(), name, nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &bytes) != ERROR_SUCCESS)
        return defaultValue;
    return static_cast<int>(value);
}

bool KRegKey::WriteDword(const wchar_t* name, int value) const {
    // This string is the class of a newly created key; the value's type is set by the constant
    // passed below.
    KRegKeyHandle key = CreateForSet(m_root, m_subKey, L"REG_DWORD");
    if (!key)
        return false;
    const std::uint32_t stored = static_cast<std::uint32_t>(value);
    return ::RegSetValueExW(key.Get(), name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&stored), sizeof(stored)) ==
           ERROR_SUCCESS;
}

bool KRegKey::ReadBinary(const wchar_t* name, KBuffer& out) const {
    KRegKeyHandle key = OpenForQuery(m_root, m_subKey);
    if (!key)
        return false;
    DWORD bytes = 0;
    if (::RegQueryValueExW(key.Get(), name, nullptr, nullptr, nullptr, &bytes) != ERROR_SUCCESS)
        return false;
    // The bound keeps the cast to int from turning negative.
    if (bytes > 0x7FFFFFFF || !out.Reserve(static_cast<int>(bytes), true))
        return false;
    if (bytes == 0)
        return true;
    // A value that grew since the size query no longer fits, and the second query fails.
    DWORD read = bytes;
    if (::RegQueryValueExW(key.Get(), name, nullptr, nullptr, out.GetData(), &read) != ERROR_SUCCESS)
        return false;
    // The value may have shrunk between the two questions.
    return read == bytes || out.SetLength(static_cast<int>(read));
}

bool KRegKey::WriteBinary(const wchar_t* name, const void* data, int size) const {
    // Null data with size 0 is accepted and stores an empty value, which ReadBinary reports as
    // success.
    if (size < 0 || (size > 0 && !data))
        return false;
    KRegKeyHandle key = CreateForSet(m_root, m_subKey, L"REG_BINARY");
    if (!key)
        return false;
    return ::RegSetValueExW(key.Get(), name, 0, REG_BINARY, static_cast<const BYTE*>(data),
                            static_cast<DWORD>(size)) == ERROR_SUCCESS;
}
