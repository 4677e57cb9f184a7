// The first page of the sheet in the book styles (dialog 188, a property
// list), driven as the list drives its owner: a changed value is in the
// record, then the page is told; its reactions reach the 世表 list too.
#include "shell/tests/ui/LayoutSheetFixture.h"

using namespace layout;
using namespace layoutsheettest;

namespace {

// The texts a choice item offers.
std::vector<std::wstring> ChoiceTexts(const KPropList& list, const wchar_t* name) {
    std::vector<std::wstring> texts;
    for (int line = 0; line < list.TotalLines(); ++line) {
        const PropRow row = list.RowAtLine(line);
        if (!row.item || row.item->name != name) continue;
        const auto* choices = reinterpret_cast<const PropChoiceList*>(row.item->extra);
        for (const PropChoice* c = choices ? choices->first : nullptr; c; c = c->next)
            texts.push_back(c->text.GetString());
        break;
    }
    return texts;
}

class LayoutBookListTest : public LayoutListTest {
protected:
    // Runs the sheet with the step on its first page, the 世表 list made
    // first when asked; the record OK returned.
    using BookStep = std::function<void(HWND window, HWND page, KPropList& book, LayoutSettingsSheet& sheet,
                                        LayoutSettings& record)>;
    std::optional<LayoutSettings> RunBookPage(bool entriesFirst, const BookStep& act) {
        LayoutSettingsSheet sheet(m_session.layout, Context());
        bool ran = false;
        std::optional<LayoutSettings> chosen =
            RunOwnSheet(sheet,
                        {{L"版面设置",
                          [&](HWND window) {
                              EXPECT_EQ(WindowText(CurrentPage(window)), L"版面设置【横版书籍式】");
                              if (entriesFirst) ShowPage(window, L"世表");
                              HWND page = ShowPage(window, L"常规");
                              ASSERT_NE(sheet.ListPage(IDD_LAYOUT_BOOK_LIST), nullptr);
                              act(window, page, sheet.ListPage(IDD_LAYOUT_BOOK_LIST)->List(), sheet,
                                  const_cast<LayoutSettings&>(sheet.Record()));
                          }}},
                        &ran);
        EXPECT_TRUE(ran);
        return chosen;
    }
    static void Change(HWND page, LayoutSettings& r, FlagField field, bool on) {
        r.Set(field, on);
        ChangeItem(page, r.Data() + field.offset);
    }
};

}  // namespace

// 谱名排版方式 decides the items: the table layout (style 9 only) drops the
// spacing groups and offers 打印祖辈列表, and the 世表 list gains 表格标题.
TEST_F(LayoutBookListTest, NameLayoutRebuildsBothLists) {
    Open(9);
    m_session.layout.Set(kNameLayout, 0);
    m_session.layout.Set(kBookSameGenerationTogether, false);
    std::optional<LayoutSettings> chosen =
        RunBookPage(true, [&](HWND window, HWND page, KPropList& book, LayoutSettingsSheet& sheet, LayoutSettings& r) {
            Snapshot(window, L"layout-sheet-book");
            EXPECT_EQ(GroupNames(book), (std::vector<std::wstring>{
                                            L"书籍(分栏)式体例", L"间距控制: 内页上边距(单位：毫米)",
                                            L"间距控制: 世数框外边距(单位：毫米)", L"间距控制: 谱名边距(单位：毫米)"}));
            EXPECT_EQ(ChoiceTexts(book, L"谱名排版方式"),
                      (std::vector<std::wstring>{L"单独一行", L"与正文同行", L"与正文同行并独占宽度", L"使用表格"}));
            std::vector<ShownRow> rows = ShownRows(book);
            EXPECT_NE(RowNamed(rows, L"在世数框中不打印字辈"), nullptr) << "the genealogy has a poem";
            EXPECT_NE(RowNamed(rows, L"当剩余空间仅能打印谱名，不能打印谱文时自动转下页"), nullptr);
            EXPECT_FALSE(RowNamed(rows, L"相同世数排在一起时，在每页开始都打印世数框")->enabled);
            EXPECT_EQ(RowNamed(rows, L"打印祖辈列表"), nullptr);
            KPropList& entries = sheet.ListPage(IDD_LAYOUT_ENTRY_LIST)->List();
            EXPECT_FALSE(HoldsItem(entries, L"表格标题"));

            r.Set(kNameLayout, 3);
            ChangeItem(page, r.Data() + kNameLayout.offset);
            EXPECT_EQ(GroupNames(book), (std::vector<std::wstring>{L"书籍(分栏)式体例"}));
            rows = ShownRows(book);
            ASSERT_NE(RowNamed(rows, L"打印祖辈列表"), nullptr);
            EXPECT_FALSE(RowNamed(rows, L"打印祖辈列表")->enabled) << "only with the same generations together";
            EXPECT_EQ(RowNamed(rows, L"在世表中用表格线"), nullptr);
            ASSERT_NE(book.Selected().item, nullptr);
            EXPECT_EQ(book.Selected().item->name, L"谱名排版方式") << "selected again";
            EXPECT_TRUE(HoldsItem(entries, L"表格标题"));

            // Together, the ancestor list may be chosen; apart again, it goes.
            Change(page, r, kBookSameGenerationTogether, true);
            EXPECT_TRUE(RowNamed(ShownRows(book), L"打印祖辈列表")->enabled);
            Change(page, r, kPrintAncestorList, true);
            Change(page, r, kBookBoxOnEveryPage, true);
            Change(page, r, kBookSameGenerationTogether, false);
            EXPECT_FALSE(r.Get(kPrintAncestorList));
            EXPECT_FALSE(r.Get(kBookBoxOnEveryPage));
            rows = ShownRows(book);
            EXPECT_FALSE(RowNamed(rows, L"打印祖辈列表")->enabled);
            EXPECT_FALSE(RowNamed(rows, L"相同世数排在一起时，在每页开始都打印世数框")->enabled);
            PressOk(window);
        });
    ASSERT_TRUE(chosen.has_value());
    EXPECT_EQ(chosen->Get(kNameLayout), 3);
    EXPECT_FALSE(chosen->Get(kPrintAncestorList));
}

// The second book style has no table layout.
TEST_F(LayoutBookListTest, SecondBookStyleOffersNoTable) {
    Open(10);
    std::optional<LayoutSettings> chosen =
        RunBookPage(false, [&](HWND window, HWND, KPropList& book, LayoutSettingsSheet&, LayoutSettings&) {
            EXPECT_EQ(ChoiceTexts(book, L"谱名排版方式"),
                      (std::vector<std::wstring>{L"单独一行", L"与正文同行", L"与正文同行并独占宽度"}));
            PressCancel(window);
        });
    EXPECT_FALSE(chosen.has_value());
}

// 父名及关系放在谱名之前 and the merge of the summary text clear each other;
// the first rebuilds the 世表 list, which then offers the father's font.
TEST_F(LayoutBookListTest, FatherBeforeNameAndMergedTextClearEachOther) {
    Open(10);
    m_session.layout.Set(kNameLayout, 2);
    m_session.layout.Set(kBookFatherBeforeName, false);
    m_session.layout.Set(kBookMergeSummaryText, true);
    std::optional<LayoutSettings> chosen =
        RunBookPage(true, [&](HWND window, HWND page, KPropList& book, LayoutSettingsSheet& sheet, LayoutSettings& r) {
            KPropList& entries = sheet.ListPage(IDD_LAYOUT_ENTRY_LIST)->List();
            EXPECT_FALSE(HoldsItem(entries, L"父名及关系"));
            std::vector<ShownRow> rows = ShownRows(book);
            EXPECT_FALSE(RowNamed(rows, L"父名及关系放在谱名之前")->enabled) << "greyed while merged";
            EXPECT_TRUE(RowNamed(rows, L"将“世表详前(后)”的谱文与详细谱文合并")->enabled);

            Change(page, r, kBookMergeSummaryText, false);
            EXPECT_TRUE(RowNamed(ShownRows(book), L"父名及关系放在谱名之前")->enabled);
            Change(page, r, kBookFatherBeforeName, true);
            EXPECT_FALSE(r.Get(kBookMergeSummaryText));
            EXPECT_FALSE(RowNamed(ShownRows(book), L"将“世表详前(后)”的谱文与详细谱文合并")->enabled);
            EXPECT_TRUE(HoldsItem(entries, L"父名及关系")) << "the 世表 list was rebuilt";

            // The reverse: setting the merge clears the father's place.
            Change(page, r, kBookFatherBeforeName, false);
            EXPECT_TRUE(RowNamed(ShownRows(book), L"将“世表详前(后)”的谱文与详细谱文合并")->enabled);
            Change(page, r, kBookFatherBeforeName, true);
            Change(page, r, kBookMergeSummaryText, true);
            EXPECT_FALSE(r.Get(kBookFatherBeforeName));
            EXPECT_FALSE(RowNamed(ShownRows(book), L"父名及关系放在谱名之前")->enabled);

            // The table lines' options count only with the lines.
            Change(page, r, kBookTableLines, false);
            rows = ShownRows(book);
            for (const wchar_t* name : {L"表格线粗细", L"表格线线型一", L"表格线线型二"})
                EXPECT_FALSE(RowNamed(rows, name)->enabled) << testing::PrintToString(std::wstring(name));
            Change(page, r, kBookTableLines, true);
            rows = ShownRows(book);
            for (const wchar_t* name : {L"表格线粗细", L"表格线线型一", L"表格线线型二"})
                EXPECT_TRUE(RowNamed(rows, name)->enabled) << testing::PrintToString(std::wstring(name));
            PressOk(window);
        });
    ASSERT_TRUE(chosen.has_value());
    EXPECT_TRUE(chosen->Get(kBookMergeSummaryText));
    EXPECT_FALSE(chosen->Get(kBookFatherBeforeName));
    EXPECT_TRUE(chosen->Get(kBookTableLines));
}

// Through the frame: the book styles open on their list, and Cancel keeps
// every byte.
TEST_F(LayoutBookListTest, TheFrameOpensTheBookPage) {
    Open(9);
    const LayoutSettings before = Stored();
    ASSERT_TRUE(RunSheet([&](HWND sheet) {
        EXPECT_EQ(WindowText(CurrentPage(sheet)), L"版面设置【横版书籍式】");
        EXPECT_EQ(TabTitles(sheet), kSheetTabs);
        HWND apply = GetDlgItem(sheet, 0x3021);
        EXPECT_TRUE(!apply || !IsWindowVisible(apply)) << "no Apply button";
        PressCancel(sheet);
    }));
    EXPECT_EQ(std::memcmp(before.Data(), Stored().Data(), LayoutSettings::kSize), 0);
    EXPECT_EQ(PersonOneLink(), 7);
}
