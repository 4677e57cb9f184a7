#pragma once
// Keeps the system's list of renames due at the next start of Windows as it
// was before the test, and reads what the test added to it.
#include "updater/tests/SavedRegistryValue.h"

#include <string>

namespace updatertest {

class PendingRenames {
public:
    bool Opened() const { return m_list.Opened(); }
    // Every name of the list, the zeros between them as blanks.
    std::wstring Text() const {
        std::wstring text = m_list.Units();
        for (wchar_t& c : text)
            if (c == 0) c = L' ';
        return text;
    }

private:
    SavedRegistryValue m_list{HKEY_LOCAL_MACHINE, L"System\\CurrentControlSet\\Control\\Session Manager",
                              L"PendingFileRenameOperations"};
};

}  // namespace updatertest
