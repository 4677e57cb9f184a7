#pragma once
// A genealogy on the application database for the lineage dialogs: BOOKID as
// a new genealogy has it, the old book's lineage set (tblYuanXi) kept unless
// asked otherwise, founder generation 3; volumes, lineages and persons added
// with their texts bound; the message boxes answered with OK and recorded.
#include "framework/KBalloonTip.h"
#include "framework/KMessageSeam.h"
#include "framework/KPropList.h"
#include "lineage/LineageChoiceDialogs.h"
#include "lineage/tests/GenealogyFixture.h"
#include "settings/LayoutFields.h"
#include "testsupport/DialogScript.h"
#include "textengine/LinkingContext.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

struct LineageRow {
    int shi = -99, yi = -99, zhi = -99, book = -99, peoples = -99;
    std::wstring name, memo;
};

class OldLineageBook : public GenealogyFixture {
protected:
    void SetUp() override {
        GenealogyFixture::SetUp();
        Open(true);
    }
    void TearDown() override {
        KBalloonTip::Close();
        GenealogyFixture::TearDown();
    }

    void Open(bool withOldLineages) {
        NewGenealogyRows rows;
        rows.founderGeneration = 3;
        rows.withOldLineages = withOldLineages;
        OpenNewGenealogy(rows);
        if (HasFatalFailure()) return;
        m_context = LinkingContext::Read(m_db, L"tblShiBiao", m_settings);
    }

    int AddOldLineage(const wchar_t* name, int start, int volume, int peoples) {
        BoundQuery insert(m_db,
                          L"INSERT INTO [tblYuanXi](sx_shi,sx_yi,sx_zhi,sx_name,sx_book,sx_peoples) "
                          L"VALUES(?1,-1,0,?2,?3,?4)");
        insert.Bind(1, start).Bind(2, name).Bind(3, volume).Bind(4, peoples);
        EXPECT_TRUE(insert.Run());
        return static_cast<int>(m_db.LastInsertRowId());
    }
    LineageRow ReadLineage(int id) {
        LineageRow row;
        BoundQuery q(m_db,
                     L"SELECT sx_shi,sx_yi,sx_zhi,sx_book,sx_peoples,sx_name,sx_memo FROM [tblYuanXi] WHERE sx_id=?1");
        q.Bind(1, id);
        if (!q.Next()) return row;
        row = {q.Int(0), q.Int(1), q.Int(2), q.Int(3), q.Int(4), q.Text(5), q.Text(6)};
        return row;
    }
    // A person row (the columns the lineage dialogs read); its id.
    int AddPerson(int id, int father, int generation, int lineage, const wchar_t* name, int relation = 1) {
        BoundQuery insert(m_db,
                          L"INSERT INTO [tblShiBiao](sb_id,sb_fuid,sb_shi,sb_sxid,sb_yxid,sb_min,sb_bei) "
                          L"VALUES(?1,?2,?3,?4,?4,?5,?6)");
        insert.Bind(1, id).Bind(2, father).Bind(3, generation).Bind(4, lineage).Bind(5, name).Bind(6, relation);
        EXPECT_TRUE(insert.Run());
        return id;
    }
    // A lineage of the program's own set (tblShiXi) headed by a person.
    void AddLineage(int id, int start, int kind, int head, const wchar_t* name) {
        BoundQuery insert(m_db,
                          L"INSERT OR REPLACE INTO [tblShiXi](sx_id,sx_shi,sx_yi,sx_zhi,sx_name,sx_book) "
                          L"VALUES(?1,?2,?3,?4,?5,1)");
        insert.Bind(1, id).Bind(2, start).Bind(3, kind).Bind(4, head).Bind(5, name);
        EXPECT_TRUE(insert.Run());
    }
    int Generation(int personId) { return m_db.QueryIntF(L"SELECT sb_shi FROM [tblShiBiao] WHERE sb_id=%d", personId); }
    int OldLineageCount() {
        return m_db.TableExists(L"tblYuanXi") ? m_db.QueryInt(L"SELECT COUNT(*) FROM [tblYuanXi]") : 0;
    }

    // Types a text into an item of the grid (a string or a number) through
    // its in-place editor, as the user does, and ends the edit with Return.
    template <class Variable>
    static void TypeInto(KPropList& list, Variable* item, const wchar_t* text) {
        ASSERT_EQ(list.SelectItem(item), 1);
        list.BeginEdit();
        ASSERT_NE(list.Editor(), nullptr);
        ::SetWindowTextW(list.Editor(), text);
        ::SendMessageW(list.Editor(), WM_KEYDOWN, VK_RETURN, 0);
        ASSERT_EQ(list.Editor(), nullptr);
    }
    // Chooses the entry of the volume choice with the text; the choices shown.
    // later: the choice is posted, for an entry that runs a dialog of its own
    // (which a later step of the script answers).
    static std::vector<std::wstring> ChooseVolume(AddLineageDialog& dialog, const wchar_t* text, bool later = false) {
        KPropList& list = dialog.PropList();
        std::vector<std::wstring> shown;
        if (list.SelectItem(dialog.VolumeChoice()) != 1) return shown;
        list.BeginEdit();
        HWND combo = list.Editor();
        if (!combo) return shown;
        for (int i = 0, n = static_cast<int>(::SendMessageW(combo, CB_GETCOUNT, 0, 0)); i < n; ++i) {
            wchar_t entry[64] = {};
            ::SendMessageW(combo, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(entry));
            shown.push_back(entry);
            if (shown.back() == text) ::SendMessageW(combo, CB_SETCURSEL, i, 0);
        }
        const WPARAM command = MAKEWPARAM(KPropList::kEditorId, CBN_SELENDOK);
        if (later)
            ::PostMessageW(list.Hwnd(), WM_COMMAND, command, reinterpret_cast<LPARAM>(combo));
        else
            ::SendMessageW(list.Hwnd(), WM_COMMAND, command, reinterpret_cast<LPARAM>(combo));
        return shown;
    }
    // Presses OK; the balloon it showed ("" for none) and whether the dialog stayed.
    static std::wstring PressOkForBalloon(HWND dialog, bool* stayed) {
        KBalloonTip::Close();
        testsupport::DialogScript::Press(dialog, IDOK);
        const std::wstring balloon = KBalloonTip::Text();
        KBalloonTip::Close();
        *stayed = IsWindowVisible(dialog) != FALSE;
        return balloon;
    }

    LinkingContext m_context;
    std::vector<std::wstring> m_messages;
    KScopedMessageBoxResponder m_responder{[this](const KMessageBoxRequest& r) {
        m_messages.push_back(r.text);
        return IDOK;
    }};
};

inline std::wstring ListItemText(HWND list, int index) {
    wchar_t text[200] = {};
    ::SendMessageW(list, LB_GETTEXT, index, reinterpret_cast<LPARAM>(text));
    return text;
}

inline std::vector<std::wstring> ListTexts(HWND list) {
    std::vector<std::wstring> texts;
    for (int i = 0, n = static_cast<int>(::SendMessageW(list, LB_GETCOUNT, 0, 0)); i < n; ++i)
        texts.push_back(ListItemText(list, i));
    return texts;
}
