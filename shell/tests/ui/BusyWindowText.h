#pragma once
// What a busy window of this thread shows right now, for tests that check
// that a long operation put one up.
#include "framework/KBusyWnd.h"
#include "framework/KDatabase.h"
#include "shell/data/DatabaseKeyStore.h"
#include "shell/data/GenealogySchema.h"
#include "shell/data/GenealogyUpgrade.h"

#include <string>
#include <vector>

// The text of a shown busy window of this thread, or "".
inline std::wstring ShownBusyText() {
    struct Search {
        std::wstring text;
    } search;
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND hwnd, LPARAM param) CALLBACK -> BOOL {
            HWND text = GetDlgItem(hwnd, KBusyWnd::kTextId);
            if (!IsWindowVisible(hwnd) || !text || !GetDlgItem(hwnd, KBusyWnd::kBarId)) return TRUE;
            wchar_t buffer[200] = {};
            GetWindowTextW(text, buffer, 200);
            reinterpret_cast<Search*>(param)->text = buffer;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.text;
}

// Makes a genealogy made under the installation key one stamp older, so that
// opening it runs an upgrade.
inline bool MakeOneStampOlder(const std::wstring& path) {
    KDatabase db;
    if (!db.Open(path.c_str(), DatabaseKeyBytes(*InstallationKey()), kDatabaseKeyLength)) return false;
    return db.ExecF(L"UPDATE [config] SET 版本=%u", kCurrentDatabaseStamp - 1);
}

// What the busy window showed before each statement of the upgrades that run
// while it lives.
class UpgradeBusyTexts {
public:
    UpgradeBusyTexts()
        : m_previous(SetUpgradeFaultInjector([this](int) {
              texts.push_back(ShownBusyText());
              return false;
          })) {}
    ~UpgradeBusyTexts() { SetUpgradeFaultInjector(m_previous); }
    UpgradeBusyTexts(const UpgradeBusyTexts&) = delete;
    UpgradeBusyTexts& operator=(const UpgradeBusyTexts&) = delete;

    std::vector<std::wstring> texts;

private:
    UpgradeFaultInjector m_previous;
};
