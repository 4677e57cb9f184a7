/*
 * Builds and drives a real main frame on throwaway data, and offers helpers that read its windows
 * and menus. A test first makes a genealogy file, then calls Start, which opens it and creates the
 * frame, and then sends commands that are each followed by a short run of the message queue. The
 * session is shared between the test and the frame, so a test can check the result in either.
 * Helpers that use the frame need Start to have run.
 */
#pragma once
// The main-frame window tests' fixture: genealogies made in a scratch
// "ZPDATA", opened the way the program opens them, and the frame made from
// resource 101 or 102.
#include "shell/MainFrame.h"

#include "framework/KDatabase.h"
#include "framework/KMessageLoop.h"
#include "shell/data/DatabaseKeyStore.h"
#include "shell/GenealogyOpening.h"
#include "shell/data/GenealogySchema.h"
#include "shell/data/GenealogySession.h"
#include "testsupport/DialogScript.h"
#include "testsupport/TestFiles.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

inline void Pump(DWORD ms) {
    // The queue is emptied at least once, even for a time of 0, and new messages are picked up
    // until the time is over. A WM_QUIT ends the wait early and is not posted again.
    DWORD end = GetTickCount() + ms;
    do {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) return;
            PreTranslateAndDispatch(&msg);
        }
        Sleep(5);
    } while (GetTickCount() < end);
}

inline std::wstring ItemText(HMENU menu, UINT id) {
    wchar_t text[200] = {};
    MENUITEMINFOW info = {};
    info.cbSize = sizeof info;
    info.fMask = MIIM_STRING;
    info.dwTypeData = text;
    info.cch = 200;
    // FALSE looks the item up by command id, submenus included.
    if (!GetMenuItemInfoW(menu, id, FALSE, &info)) return L"(missing)";
    return text;
}

// The texts of a dialog's list box, in order.
inline std::vector<std::wstring> ListBoxTexts(HWND dialog, int id) {
    std::vector<std::wstring> texts;
    HWND list = GetDlgItem(dialog, id);
    for (int i = 0, n = static_cast<int>(SendMessageW(list, LB_GETCOUNT, 0, 0)); i < n; ++i) {
        wchar_t text[200] = {};
        SendMessageW(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(text));
        texts.push_back(text);
    }
    return texts;
}

// Walks the submenus recursively and keeps only the ids of the items at the ends. A null menu has
// a count of -1, so nothing is added.
inline void CollectIds(HMENU menu, std::set<UINT>& ids) {
    for (int i = 0, n = GetMenuItemCount(menu); i < n; ++i) {
        if (HMENU sub = GetSubMenu(menu, i))
            CollectIds(sub, ids);
        else
            ids.insert(GetMenuItemID(menu, i));
    }
}

// One genealogy in a scratch "ZPDATA", opened the way the program opens it,
// and the frame made from resource 101 or 102.
class MainFrameTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The program loads the rich edit at start; the entry form is made of one.
        static HMODULE richEdit = LoadLibraryW(L"Msftedit.dll");
        ASSERT_NE(richEdit, nullptr);
        m_data = m_root.File(L"ZPDATA");
        CreateDirectoryW(m_data.c_str(), nullptr);
        // The key must be set before a genealogy is made, because MakeGenealogy encrypts the file
        // with it.
        SetInstallationKey(CreateKeyStore(m_root.File(L"key.dat").c_str()));
        SetGenealogyFolderForTesting(m_data.c_str());
        SetEnvironmentVariableW(L"KINLOOM_UPDATER_RECORD", m_root.File(L"updater.txt").c_str());
        MainWindowObject() = nullptr;
    }
    void TearDown() override {
        // The frame goes first, since it works on the session, and its last messages are handled
        // before the database is closed. The key is freed after both.
        m_frame.reset();
        Pump(20);
        m_session.database.Close();
        SetGenealogyFolderForTesting(nullptr);
        SetEnvironmentVariableW(L"KINLOOM_UPDATER_RECORD", nullptr);
        FreeInstallationKey();
        MainWindowObject() = nullptr;
    }

    std::wstring MakeGenealogy(const wchar_t* name, int workMode) {
        KDatabase db;
        NewGenealogyRows rows;
        rows.surname = L"李";
        rows.name = name;
        rows.generationPoem = L"文章华国";
        rows.workMode = workMode;
        const KeyRecord* key = InstallationKey();
        static int serial = 0;
        // The static counter gives each file of the test run its own name. The database is closed
        // before the path is returned, so the file can be opened again.
        std::wstring file = m_data + L"\\g" + std::to_wstring(++serial) + L".ZPD";
        EXPECT_TRUE(CreateGenealogyDatabase(db, file.c_str(), DatabaseKeyBytes(*key), kDatabaseKeyLength, rows));
        db.Close();
        return file;
    }

    // The MDI children that have a window now.
    int ChildCount() const {
        int n = 0;
        for (HWND c = GetWindow(m_frame->MDIClient(), GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
            if (GetWindowLongPtrW(c, GWL_STYLE) & WS_CHILD) ++n;
        return n;
    }
    HWND ActiveChild() const {
        return reinterpret_cast<HWND>(SendMessageW(m_frame->MDIClient(), WM_MDIGETACTIVE, 0, 0));
    }
    void Command(UINT id) {
        // SendMessageW returns only when the command is done, including any modal dialog it ran.
        // The pump then handles what was posted meanwhile.
        SendMessageW(m_frame->Hwnd(), WM_COMMAND, MAKEWPARAM(id, 0), 0);
        Pump(30);
    }
    std::wstring Caption() const {
        wchar_t text[200] = {};
        GetWindowTextW(m_frame->Hwnd(), text, 200);
        return text;
    }

    void Start() {
        m_frame = std::make_unique<MainFrame>(m_session);
        // The genealogy is opened before LoadFrame because its mode decides which frame resource
        // is loaded.
        ASSERT_TRUE(m_frame->OpenInitialGenealogy());
        ASSERT_TRUE(m_frame->LoadFrame(m_frame->FrameResourceId(), WS_OVERLAPPEDWINDOW | WS_MAXIMIZE, nullptr));
        m_frame->SetUpMenus(false);
        m_frame->InitialUpdateFrame(true);
        Pump(200);
    }

    std::wstring UpdaterRecord() {
        std::string bytes;
        // The record is waited for, up to 100 times 50 ms or about 5 seconds. Its bytes are
        // UTF-16, so half their number is the length, and a record that never comes gives an empty
        // string.
        for (int i = 0; i < 100; ++i) {
            if (testsupport::ReadFileBytes(m_root.File(L"updater.txt"), bytes) && !bytes.empty()) break;
            Sleep(50);
        }
        return std::wstring(reinterpret_cast<const wchar_t*>(bytes.data()), bytes.size() / 2);
    }

    testsupport::ScratchFolder m_root;
    std::wstring m_data;
    // Declared before m_frame, so it is destroyed after the frame that refers to it.
    GenealogySession m_session;  // the test's open genealogy, held as the program holds it
    std::unique_ptr<MainFrame> m_frame;
};

using testsupport::DialogScript;
