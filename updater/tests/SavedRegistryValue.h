#pragma once
// One registry value as it was before a test, put back (or removed again)
// when the test ends, whatever the test did to it meanwhile.
#include <windows.h>

#include <string>
#include <vector>

namespace updatertest {

class SavedRegistryValue {
public:
    SavedRegistryValue(HKEY root, const wchar_t* subKey, const wchar_t* name) : m_name(name) {
        m_ok = ::RegCreateKeyExW(root, subKey, 0, nullptr, 0, KEY_QUERY_VALUE | KEY_SET_VALUE, nullptr, &m_key,
                                 nullptr) == ERROR_SUCCESS;
        DWORD size = 0;
        m_had = m_ok && ::RegQueryValueExW(m_key, name, nullptr, &m_type, nullptr, &size) == ERROR_SUCCESS;
        m_previous.resize(size + 2);
        if (m_had) ::RegQueryValueExW(m_key, name, nullptr, &m_type, m_previous.data(), &size);
        m_previous.resize(size);
    }
    ~SavedRegistryValue() {
        if (!m_ok) return;
        if (m_had)
            ::RegSetValueExW(m_key, m_name.c_str(), 0, m_type, m_previous.data(),
                             static_cast<DWORD>(m_previous.size()));
        else
            ::RegDeleteValueW(m_key, m_name.c_str());
        ::RegCloseKey(m_key);
    }
    SavedRegistryValue(const SavedRegistryValue&) = delete;
    SavedRegistryValue& operator=(const SavedRegistryValue&) = delete;

    bool Opened() const { return m_ok; }
    bool SetText(const std::wstring& text) {
        return m_ok && ::RegSetValueExW(m_key, m_name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                                        static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
    }
    void Remove() {
        if (m_ok) ::RegDeleteValueW(m_key, m_name.c_str());
    }
    // The value's units now (a string or a list of strings), empty when it is missing.
    std::wstring Units() const {
        DWORD type = 0, size = 0;
        if (!m_ok || ::RegQueryValueExW(m_key, m_name.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS)
            return {};
        std::vector<wchar_t> units(size / 2 + 2);
        ::RegQueryValueExW(m_key, m_name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(units.data()), &size);
        return std::wstring(units.data(), size / 2);
    }

private:
    std::wstring m_name;
    HKEY m_key = nullptr;
    bool m_ok = false;
    bool m_had = false;
    DWORD m_type = REG_SZ;
    std::vector<BYTE> m_previous;
};

}  // namespace updatertest
