#pragma once
// Keeps the system's list of renames due at the next start of Windows as it
// was before the test, and reads what the test added to it.
#include <windows.h>

#include <string>
#include <vector>

namespace updatertest {

class PendingRenames {
public:
    PendingRenames() {
        m_ok = ::RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"System\\CurrentControlSet\\Control\\Session Manager", 0,
                               KEY_QUERY_VALUE | KEY_SET_VALUE, &m_key) == ERROR_SUCCESS;
        DWORD size = 0;
        m_had = m_ok && ::RegQueryValueExW(m_key, kValue, nullptr, &m_type, nullptr, &size) == ERROR_SUCCESS;
        m_previous.resize(size + 2);
        if (m_had) ::RegQueryValueExW(m_key, kValue, nullptr, &m_type, m_previous.data(), &size);
        m_previous.resize(size);
    }
    ~PendingRenames() {
        if (!m_ok) return;
        if (m_had)
            ::RegSetValueExW(m_key, kValue, 0, m_type, m_previous.data(), static_cast<DWORD>(m_previous.size()));
        else
            ::RegDeleteValueW(m_key, kValue);
        ::RegCloseKey(m_key);
    }
    PendingRenames(const PendingRenames&) = delete;
    PendingRenames& operator=(const PendingRenames&) = delete;

    bool Opened() const { return m_ok; }
    // Every name of the list, the zeros between them as blanks.
    std::wstring Text() const {
        DWORD type = 0, size = 0;
        if (!m_ok || ::RegQueryValueExW(m_key, kValue, nullptr, &type, nullptr, &size) != ERROR_SUCCESS) return {};
        std::vector<wchar_t> units(size / 2 + 2);
        ::RegQueryValueExW(m_key, kValue, nullptr, &type, reinterpret_cast<BYTE*>(units.data()), &size);
        std::wstring text(units.data(), size / 2);
        for (wchar_t& c : text)
            if (c == 0) c = L' ';
        return text;
    }

private:
    static constexpr const wchar_t* kValue = L"PendingFileRenameOperations";
    HKEY m_key = nullptr;
    bool m_ok = false;
    bool m_had = false;
    DWORD m_type = REG_MULTI_SZ;
    std::vector<BYTE> m_previous;
};

}  // namespace updatertest
