#pragma once
// The layout-settings sheet driven with messages as a user drives it: the
// fixture that opens a genealogy and runs command 40011, and the helpers the
// sheet's tests share.
#include "shell/tests/ui/MainFrameFixture.h"

#include "framework/KBalloonTip.h"
#include "framework/KMessageSeam.h"
#include "framework/KRecordset.h"
#include "settings/LayoutFields.h"
#include "shell/LayoutEntryLists.h"
#include "shell/LayoutSettingsSheet.h"
#include "shell/ShellResources.h"
#include "shell/data/LayoutSettingsStore.h"
#include "testsupport/Screenshot.h"

#include <commctrl.h>

#include <cstring>
#include <functional>
#include <string>

namespace layoutsheettest {

using namespace layout;
using testsupport::DialogScript;

inline std::wstring WindowText(HWND window) {
    wchar_t text[200] = {};
    GetWindowTextW(window, text, 200);
    return text;
}

inline HWND CurrentPage(HWND sheet) { return PropSheet_GetCurrentPageHwnd(sheet); }

// A tick as the user sets it: the button toggles and tells its page.
inline void Click(HWND page, int id) { SendMessageW(GetDlgItem(page, id), BM_CLICK, 0, 0); }

// A combo item chosen as the user chooses it: selected, then the page told.
inline void Choose(HWND page, int id, const wchar_t* text) {
    HWND combo = GetDlgItem(page, id);
    LRESULT at = SendMessageW(combo, CB_FINDSTRINGEXACT, WPARAM(-1), reinterpret_cast<LPARAM>(text));
    ASSERT_NE(at, CB_ERR) << "no item " << testing::PrintToString(std::wstring(text));
    SendMessageW(combo, CB_SETCURSEL, WPARAM(at), 0);
    SendMessageW(page, WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), reinterpret_cast<LPARAM>(combo));
    SendMessageW(page, WM_COMMAND, MAKEWPARAM(id, CBN_SELENDOK), reinterpret_cast<LPARAM>(combo));
}

inline std::wstring Shown(HWND page, int id) {
    HWND combo = GetDlgItem(page, id);
    LRESULT at = SendMessageW(combo, CB_GETCURSEL, 0, 0);
    if (at == CB_ERR) return L"(none)";
    wchar_t text[64] = {};
    SendMessageW(combo, CB_GETLBTEXT, WPARAM(at), reinterpret_cast<LPARAM>(text));
    return text;
}

inline bool Visible(HWND page, int id) {
    return (GetWindowLongPtrW(GetDlgItem(page, id), GWL_STYLE) & WS_VISIBLE) != 0;
}
inline bool Enabled(HWND page, int id) { return IsWindowEnabled(GetDlgItem(page, id)) != FALSE; }
inline bool Ticked(HWND page, int id) { return IsDlgButtonChecked(page, id) == BST_CHECKED; }

// Repaints the window and saves its picture for people to look at.
inline void Snapshot(HWND window, const std::wstring& name) {
    RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    EXPECT_FALSE(testsupport::SaveWindowScreenshot(window, name.c_str()).empty());
}

inline void PressOk(HWND sheet) { SendMessageW(sheet, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0); }
inline void PressCancel(HWND sheet) { PropSheet_PressButton(sheet, PSBTN_CANCEL); }

class LayoutSheetTest : public MainFrameTest {
protected:
    // A genealogy of the style, opened in the frame, its record stored.
    void Open(int style, int workMode = 0) {
        MakeGenealogy(L"李氏宗谱", workMode);
        Start();
        m_session.layout.Set(kStyleCode, std::uint8_t(style));
        ASSERT_TRUE(SaveLayoutSettings(m_session, false));
        // A page link of person 1 that a repagination must clear.
        ASSERT_TRUE(
            m_session.database.Exec(L"INSERT INTO [tblShiBiao](sb_id, sb_min, sb_turnnextbkpg) VALUES(1, '李甲', 7)"));
    }
    LayoutSettings Stored() {
        LayoutSettings stored;
        EXPECT_TRUE(LoadLayoutSettings(m_session.database, stored));
        return stored;
    }
    int PersonOneLink() {
        return m_session.database.QueryInt(L"SELECT sb_turnnextbkpg FROM [tblShiBiao] WHERE sb_id=1");
    }
    // Runs 40011 with the action on the shown sheet; false when the sheet
    // never showed.
    bool RunSheet(const std::function<void(HWND sheet)>& act) {
        bool shown = false;
        DialogScript script({{L"版面设置", [&](HWND sheet) {
                                  shown = true;
                                  act(sheet);
                              }}});
        Command(ID_GENEALOGY_PAGE_LAYOUT);
        Pump(50);
        return shown && script.Done();
    }
    // Runs 40011 through the steps (the sheet's and its choosers'); false
    // when some step never ran.
    bool RunSteps(std::vector<DialogScript::Step> steps) {
        DialogScript script(std::move(steps));
        Command(ID_GENEALOGY_PAGE_LAYOUT);
        Pump(50);
        return script.Done();
    }
};

inline std::vector<std::wstring> ComboTexts(HWND page, int id) {
    std::vector<std::wstring> texts;
    HWND combo = GetDlgItem(page, id);
    for (int i = 0, n = int(SendMessageW(combo, CB_GETCOUNT, 0, 0)); i < n; ++i) {
        wchar_t text[64] = {};
        SendMessageW(combo, CB_GETLBTEXT, WPARAM(i), reinterpret_cast<LPARAM>(text));
        texts.push_back(text);
    }
    return texts;
}

// The titles of the sheet's tabs, in order.
inline std::vector<std::wstring> TabTitles(HWND sheet) {
    std::vector<std::wstring> titles;
    HWND tabs = PropSheet_GetTabControl(sheet);
    for (int i = 0, n = TabCtrl_GetItemCount(tabs); i < n; ++i) {
        wchar_t text[32] = {};
        TCITEMW tab{};
        tab.mask = TCIF_TEXT;
        tab.pszText = text;
        tab.cchTextMax = 32;
        TabCtrl_GetItem(tabs, i, &tab);
        titles.push_back(text);
    }
    return titles;
}
// The eight tabs of every style.
inline const std::vector<std::wstring> kSheetTabs = {L"常规",   L"目录",   L"谱序", L"页眉页脚",
                                                     L"源流图", L"世系图", L"世表", L"其他"};

// The sheet's page of that tab, made current as a click on the tab makes it.
inline HWND ShowPage(HWND sheet, const wchar_t* title) {
    const std::vector<std::wstring> titles = TabTitles(sheet);
    for (std::size_t i = 0; i < titles.size(); ++i) {
        if (titles[i] == title) {
            PropSheet_SetCurSel(sheet, nullptr, int(i));
            return CurrentPage(sheet);
        }
    }
    ADD_FAILURE() << "no page " << testing::PrintToString(std::wstring(title));
    return nullptr;
}

// A click on a "更改..." link as the mouse gives it, posted: the link runs a
// dialog of its own, which a later step answers.
inline void PostClickOnLink(HWND page, int id) {
    HWND link = GetDlgItem(page, id);
    PostMessageW(link, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 2));
    PostMessageW(link, WM_LBUTTONUP, 0, MAKELPARAM(2, 2));
}

inline std::vector<std::wstring> PrintOrder(KDatabase& db) {
    std::vector<std::wstring> names;
    KRecordset rows(&db);
    if (rows.Open(L"SELECT po_name FROM [PRNORD] ORDER BY po_order, id"))
        for (; !rows.IsEOF(); rows.MoveNext()) names.push_back(rows.GetText(0) ? rows.GetText(0) : L"");
    return names;
}

inline void SelectOnly(HWND page, int id, int index) {
    HWND list = GetDlgItem(page, id);
    SendMessageW(list, LB_SETSEL, FALSE, -1);
    SendMessageW(list, LB_SETSEL, TRUE, index);
}

// The list's shown rows by name: group names, and item names with their state.
struct ShownRow {
    std::wstring name;
    bool group = false;
    bool enabled = true;
};
inline std::vector<ShownRow> ShownRows(const KPropList& list) {
    std::vector<ShownRow> rows;
    for (int line = 0; line < list.ShownLines();) {
        const PropRow row = list.RowAtLine(line);
        if (row.group) {
            rows.push_back({row.group->name.GetString(), true, true});
            ++line;
        } else if (row.item) {
            rows.push_back({row.item->name.GetString(), false, row.item->enabled != 0});
            line += row.item->rows > 0 ? row.item->rows : 1;
        } else {
            ++line;
        }
    }
    return rows;
}
inline std::vector<std::wstring> GroupNames(const KPropList& list) {
    std::vector<std::wstring> names;
    for (const ShownRow& row : ShownRows(list))
        if (row.group) names.push_back(row.name);
    return names;
}
inline const ShownRow* RowNamed(const std::vector<ShownRow>& rows, const wchar_t* name) {
    for (const ShownRow& row : rows)
        if (!row.group && row.name == name) return &row;
    return nullptr;
}

// Whether the list holds an item of the name, in an open group or a closed one.
inline bool HoldsItem(const KPropList& list, const wchar_t* name) {
    for (const PropGroup* g = list.FirstGroup(); g; g = g->next)
        for (const PropItem* item = g->firstItem; item; item = item->next)
            if (item->name == name) return true;
    return false;
}

// What the list does when the user changes an item: the value is in the
// bound variable, then the owner is told.
inline void ChangeItem(HWND page, void* variable) {
    SendMessageW(page, KM_PROPCHANGED, reinterpret_cast<WPARAM>(variable), 0);
}

class LayoutListTest : public LayoutSheetTest {
protected:
    LayoutSheetContext Context() {
        LayoutSheetContext c;
        c.db = &m_session.database;
        c.generationPoem = m_session.generationPoem.GetString();
        c.familyTree = m_session.FamilyTreeMode();
        return c;
    }
    // Runs the sheet itself on the held record with one step on the list page
    // of the title; the record OK returned.
    using ListStep = std::function<void(HWND sheet, HWND page, KPropList& list, LayoutSettings& record)>;
    std::optional<LayoutSettings> RunListPage(const wchar_t* title, int pageId, const ListStep& act) {
        LayoutSettingsSheet sheet(m_session.layout, Context());
        bool ran = false;
        std::optional<LayoutSettings> chosen = RunOwnSheet(sheet,
                                                           {{L"版面设置",
                                                             [&](HWND window) {
                                                                 HWND page = ShowPage(window, title);
                                                                 act(window, page, sheet.ListPage(pageId)->List(),
                                                                     const_cast<LayoutSettings&>(sheet.Record()));
                                                             }}},
                                                           &ran);
        EXPECT_TRUE(ran);
        return chosen;
    }
    // Runs the sheet itself (so that the test reaches its lists) with the steps.
    std::optional<LayoutSettings> RunOwnSheet(LayoutSettingsSheet& sheet, std::vector<DialogScript::Step> steps,
                                              bool* allRan) {
        DialogScript script(std::move(steps));
        std::optional<LayoutSettings> result = sheet.Run();
        *allRan = script.Done();
        return result;
    }
};

}  // namespace layoutsheettest
