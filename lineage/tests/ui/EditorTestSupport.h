#pragma once
// What the tests of the record editor and of the dialogs that run it share:
// a genealogy with its founder (LinkingGenealogy), the rich-edit library, the
// message boxes answered and recorded, the editor run by a dialog script.
#include "framework/KMessageSeam.h"
#include "lineage/PersonEditDialog.h"
#include "lineage/tests/LinkingTestSupport.h"
#include "testsupport/DialogScript.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

inline std::wstring WindowText(HWND window) {
    const int length = GetWindowTextLengthW(window);
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    GetWindowTextW(window, text.data(), length + 1);
    text.resize(static_cast<size_t>(length));
    return text;
}

inline bool ItemEnabled(HWND dialog, int id) { return IsWindowEnabled(GetDlgItem(dialog, id)) != FALSE; }

class EditorGenealogy : public LinkingGenealogy {
protected:
    void SetUp() override {
        static HMODULE richEdit = ::LoadLibraryW(L"Msftedit.dll");
        ASSERT_NE(richEdit, nullptr);
        LinkingGenealogy::SetUp();
    }

    // Runs the editor on the person; act gets the dialog once it shows.
    int Edit(int personId, std::function<void(HWND)> act) {
        testsupport::DialogScript script({{L"修改资料", std::move(act)}});
        PersonEditDialog dialog(m_context);
        const int result = dialog.Run(personId);
        EXPECT_TRUE(script.Done()) << "the editor was shown";
        return result;
    }

    // A photo column of the person set to the bytes.
    void StorePhoto(int personId, const wchar_t* column, const void* bytes, int size) {
        sqlite3_stmt* stmt = m_db.PrepareF(L"UPDATE [tblShiBiao] SET %s=?1 WHERE sb_id=%d", column, personId);
        ASSERT_NE(stmt, nullptr);
        KDatabase::BindBlob(stmt, 1, bytes, size);
        ASSERT_TRUE(KDatabase::StepAndFinalize(stmt));
    }

    KScopedMessageBoxResponder m_responder{[this](const KMessageBoxRequest& r) {
        m_messages.push_back(r.text);
        return IDOK;
    }};
    std::vector<std::wstring> m_messages;
};
