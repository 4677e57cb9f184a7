/*
 * Builds print entries from one sample person under changing options and layout settings, and
 * compares the heading, body and chart text. The fixture wires person, layout and options together
 * once; a test changes them and builds again, so each result reflects the settings at that moment.
 * The last tests count destructor calls to show that entry trees and lists are freed completely.
 */
#include "textengine/PrintEntry.h"

#include "settings/LayoutSettings.h"
#include "textengine/Composer.h"
#include "textengine/WideText.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// Frees through the list function, so entries chained behind the first one go with it.
struct EntryDeleter {
    void operator()(PrintEntry* e) const { FreePrintEntryList(e); }
};
using EntryHolder = std::unique_ptr<PrintEntry, EntryDeleter>;

class PrintEntries : public ::testing::Test {
protected:
    // The options work on this layout object, so it must be declared before them. Later changes to
    // it take effect at the next build.
    PrintEntries() : m_options(m_layout) {
        m_person.Reset();
        m_person.sb_min = L"王五G";
        m_person.sb_fu = L"李四";
        m_person.sb_bei = 1;
        m_person.sb_zihao1 = L"子云";
        m_person.sb_text = L"，娶陈氏※生子一/王六/";
        m_options.SetDefaultNameOrder();
        // Points at the fixture's person, so a test can change a field and simply build again.
        m_options.person = &m_person;
    }
    EntryHolder Build() { return EntryHolder(BuildPrintEntry(m_options)); }

    LayoutSettings m_layout;
    PersonRecord m_person;
    ComposeOptions m_options;
};

TEST_F(PrintEntries, HeadingAndBodySplitAtTheTab) {
    m_options.tabAfterHead = true;
    EntryHolder e = Build();
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(Wide(e->displayName), L"王五公");
    EXPECT_EQ(Wide(e->heading), L"李四长子");
    // The tab only marks where the heading ends; the body still begins with it until bodyAfterTab
    // is set. A closing 。 is added.
    EXPECT_EQ(Wide(e->body), L"李四长子，字子云，娶陈氏※生子一/王六/。");
    m_options.bodyAfterTab = true;
    e = Build();
    EXPECT_EQ(Wide(e->body), L"字子云，娶陈氏※生子一/王六/。");
    EXPECT_TRUE(e->chartText.IsEmpty());
    EXPECT_EQ(e->counter, 0);
    EXPECT_EQ(e->bookMaps[0].GetCount(), 0);
}

TEST_F(PrintEntries, WithoutTabTheHeadingIsTheWholeText) {
    EntryHolder e = Build();
    EXPECT_EQ(Wide(e->heading), Wide(e->body));
    m_options.headOnly = true;
    m_options.tabAfterHead = true;
    e = Build();
    EXPECT_EQ(Wide(e->heading), L"李四长子");
    EXPECT_TRUE(e->body.IsEmpty());
}

TEST_F(PrintEntries, IndentsOfTheLayout) {
    m_options.printLayout = true;
    m_options.keepMarks = false;
    m_layout.Set(layout::kFirstLineIndent, 2);
    EntryHolder e = Build();
    // With keepMarks off, ※ becomes a line break, and each paragraph gets two ideographic spaces.
    EXPECT_EQ(Wide(e->body), L"\u3000\u3000李四长子，字子云，娶陈氏\n\u3000\u3000生子一/王六/。");
    m_layout.Set(layout::kFirstLineIndent, 1);
    m_layout.Set(layout::kHangingIndent, 2);
    e = Build();
    EXPECT_EQ(Wide(e->body),
              L"\x01"
              L"b\x02"
              L"b\u3000\u3000李四长子，字子云，娶陈氏\n\x01"
              L"b\x02"
              L"b生子一/王六/。");
}

TEST_F(PrintEntries, HeadingMarksRemovedAndTraditionalCharacters) {
    m_options.headRun = true;
    m_options.nameMarks = true;
    m_options.tabAfterHead = true;
    m_options.bodyAfterTab = true;
    m_layout.Set(layout::kTraditionalCharacters, true);
    m_person.sb_fu = L"李东";
    EntryHolder e = Build();
    // Run and name marks are switched on, yet the heading must come out without them.
    EXPECT_EQ(Wide(e->heading), L"李東長子");
}

TEST_F(PrintEntries, TurnBackStyleWithoutTextCarriesTheFatherPhrase) {
    m_options.composeText = false;
    EntryHolder e = Build();
    EXPECT_TRUE(e->heading.IsEmpty());
    // Style 2 is the exception: its heading carries the father phrase even when no text is
    // composed.
    m_layout.Set(layout::kStyleCode, 2);
    m_layout.Set(layout::kFatherRelationPlace, 1);
    e = Build();
    EXPECT_EQ(Wide(e->heading), L"李四长子");
    EXPECT_TRUE(e->body.IsEmpty());
}

TEST_F(PrintEntries, SuStyleNameBeforeTheBody) {
    m_layout.Set(layout::kStyleCode, 4);
    m_layout.Set(layout::kSuFixedNameHeight, 5);
    m_options.printLayout = true;
    m_options.suMode = 2;
    m_options.tabAfterHead = true;
    m_options.bodyAfterTab = true;
    EntryHolder e = Build();
    // The name has three characters and the fixed height is 5, so two ideographic spaces fill it
    // up inside the c run.
    EXPECT_EQ(Wide(e->body),
              L"\x01"
              L"c王五公\u3000\u3000\x02"
              L"c，字子云，娶陈氏※生子一/王六/。");
}

TEST_F(PrintEntries, ChartTextOfTheChosenItems) {
    m_person.sb_hao1 = L"竹林";
    m_person.sb_hangji = L"三";
    m_person.sb_memo = L"务农";
    m_person.sb_hui = MakeNameKindGroup(L"官名", KString(L"翰林"));
    m_person.sb_text = L"，后迁居湖北，务农。";
    m_options.tabAfterHead = true;
    EntryHolder e = Build();
    m_layout.Set(layout::kChartTextExtraction, 0x10000000u | 0x10u | 0x80u | 0x400u | 0x2000u | 0x8000000u);
    EXPECT_TRUE(ExtractChartText(m_options, e.get(), m_person));
    // The phrase from the body starts at 迁居, without 后, and ends before the comma. It goes on a
    // line of its own.
    EXPECT_EQ(Wide(e->chartText), L"李四长子三字子云号竹林官名翰林务农\n迁居湖北");
    m_layout.Set(layout::kOfficialNameContentOnly, true);
    // A hidden father line drops 李四长子, and the setting above drops the label 官名.
    e->fatherLineHidden = 1;
    EXPECT_TRUE(ExtractChartText(m_options, e.get(), m_person));
    EXPECT_EQ(Wide(e->chartText), L"三字子云号竹林翰林务农\n迁居湖北");
    m_person.sb_text = L"，后迁居湖北";
    m_layout.Set(layout::kChartTextExtraction, 0x8000000u);
    m_person.sb_memo = L"";
    EXPECT_TRUE(ExtractChartText(m_options, e.get(), m_person));
    EXPECT_EQ(Wide(e->chartText), L"迁居湖北");
    m_person.sb_text = L"，迁葬祖山";
    // 迁葬 is not taken for 迁居, and the text of the previous call is cleared.
    EXPECT_FALSE(ExtractChartText(m_options, e.get(), m_person));
    EXPECT_EQ(Wide(e->chartText), L"");
    m_layout.Set(layout::kStyleCode, 4);
    m_layout.Set(layout::kChartTextExtraction, 0x400u);
    m_person.sb_hangwen = L"德三";
    // False does not mean empty: text is still produced, from sb_hangwen with 行 in front and not
    // from sb_hangji.
    EXPECT_FALSE(ExtractChartText(m_options, e.get(), m_person));
    EXPECT_EQ(Wide(e->chartText), L"行德三");
}

// Entries that count their own destruction.
int g_freed = 0;
// The entries are freed through PrintEntry pointers, so the count relies on a virtual destructor.
struct CountingEntry : PrintEntry {
    ~CountingEntry() { ++g_freed; }
};

TEST(PrintEntryFreeing, TreeFreesEveryEntryOnce) {
    g_freed = 0;
    auto* root = new CountingEntry;
    root->firstChild = new CountingEntry;
    root->nextSibling = new CountingEntry;
    root->firstChild->nextSibling = new CountingEntry;
    root->firstChild->firstChild = new CountingEntry;
    root->AllocateOwnedTexts(3)[2] = L"留";
    EXPECT_EQ(root->OwnedTextCount(), 3);
    FreePrintEntryTree(root);
    // Five entries: the root, its sibling, two children and one grandchild. Siblings of the root
    // are freed too.
    EXPECT_EQ(g_freed, 5);
}

TEST(PrintEntryFreeing, ListFreesEachWithItsTexts) {
    g_freed = 0;
    auto* first = new CountingEntry;
    first->next = new CountingEntry;
    first->next->next = new CountingEntry;
    first->next->AllocateOwnedTexts(2)[0] = L"文";
    FreePrintEntryList(first);
    EXPECT_EQ(g_freed, 3);
    // Null is accepted by both functions and frees nothing.
    FreePrintEntryList(nullptr);
    FreePrintEntryTree(nullptr);
}

}  // namespace
