/*
 * Builds the property list of the book styles and keeps options that depend on each other
 * consistent while the user edits. Build reads the settings record and adds just the items that
 * suit the name layout, the style and the kind of document. Changed then recognises the edited
 * item by the address of its field in the record, clears settings that no longer fit and greys or
 * frees the items concerned. A new name layout changes which items exist, so it builds the list
 * again.
 */
#include "shell/LayoutBookListPage.h"

#include "settings/LayoutSettings.h"
#include "shell/LayoutSheetControls.h"

using namespace layout;
using layoutsheet::ComboItem;

namespace {

constexpr int kNameOwnLine = 0;
constexpr int kNameWithTextOwnWidth = 2;
constexpr int kNameTable = 3;

// The table entry must stay last: Build drops it by passing a count one smaller, so style 9 is
// offered four layouts and other styles three.
constexpr ComboItem kNameLayouts[] = {
    {L"单独一行", 0}, {L"与正文同行", 1}, {L"与正文同行并独占宽度", 2}, {L"使用表格", kNameTable}};
constexpr ComboItem kTableLineKinds[] = {{L"实线", 0}, {L"虚线", 1}};

}  // namespace

void LayoutBookListPage::Build() {
    const int style = m_record.Get(kStyleCode);
    const int layout = NameLayout();
    const bool together = m_record.Get(kBookSameGenerationTogether);
    Group(L"书籍(分栏)式体例", L"控制书籍(分栏)式体例的输出版式", true);
    Check(L"世数使用汉字形式", L"控制世数框中的“世数”是否采用汉字的形式。", kBookChineseGeneration);
    if (!m_context.generationPoem.empty())
        Check(L"在世数框中不打印字辈", L"控制世数框中是否打印该世的字辈", kBookNoPoemInBox);
    Check(L"相同世数排在一起", L"控制是否将世表中世数相同的人全部打印在一起", kBookSameGenerationTogether);
    Check(L"相同世数排在一起时，在每页开始都打印世数框", L"相同世数排在一起时，每页开始处都打印该世的世数框",
          kBookBoxOnEveryPage, together);
    // The table layout is the first horizontal style's alone.
    Choice(L"谱名排版方式", L"控制谱名的排版方式", kNameLayout,
           Choices(kNameLayouts, style == 9 ? std::size(kNameLayouts) : std::size(kNameLayouts) - 1));
    if (layout == kNameOwnLine)
        Check(L"当剩余空间仅能打印谱名，不能打印谱文时自动转下页", L"谱名不与其谱文分在两页", kBookNameOnlyToNextPage);
    if (layout == kNameWithTextOwnWidth) {
        Check(L"照片放在谱名下方", L"相片打印在谱名的下方", kBookPhotoBelowName);
        // Exclusive with merging the summary text: while that is set, this item is greyed. A
        // family tree has no merge item, so there the stored merge flag does not block it.
        Check(L"父名及关系放在谱名之前", L"父名及父子关系打印在谱名之前", kBookFatherBeforeName,
              m_context.familyTree || !m_record.Get(kBookMergeSummaryText));
    }
    if (layout == kNameTable)
        Check(L"打印祖辈列表", L"此项功能仅在“相同世数打印”在一起时有效。", kPrintAncestorList, together);
    if (!m_context.familyTree) {
        // Greyed only in the layout that also shows the father-before-name item. In the other
        // layouts a stored father-before-name flag leaves it free, and ticking it clears that flag
        // in Changed.
        if (layout != kNameTable)
            Check(L"将“世表详前(后)”的谱文与详细谱文合并", L"世表详前(后)的谱文并入详细谱文中打印",
                  kBookMergeSummaryText, !(layout == kNameWithTextOwnWidth && m_record.Get(kBookFatherBeforeName)));
        Check(L"当世系中的世代数较少时与父世系进行合并", L"世代数较少的世系并入其父世系中打印",
              kBookMergeShortLineages);
    }
    // The table layout has neither ruled lines nor these margins, so for it the list ends here.
    if (layout != kNameTable) {
        const bool lines = m_record.Get(kBookTableLines);
        Check(L"在世表中用表格线", L"世表中用表格线分隔各部分", kBookTableLines);
        Choice(L"表格线粗细", L"控制表格线的粗细", kBookTableLineThickness, Choices(layoutsheet::kLineThicknesses),
               lines);
        Choice(L"表格线线型一", L"　控制谱文之间的表格线线型。", kBookTableLineKind1, Choices(kTableLineKinds), lines);
        Choice(L"表格线线型二", L"　控制世数框与谱文之间的表格线线型。", kBookTableLineKind2, Choices(kTableLineKinds),
               lines);

        Group(L"间距控制: 内页上边距(单位：毫米)", L"控制页面内容与页眉之间的空白距离", false, false);
        Byte(L"为世数框时", L"页面以世数框开始时的上边距，单位为 0.1 毫米", kBookInnerTopMarginBox);
        Byte(L"非世数框时", L"页面不以世数框开始时的上边距，单位为 0.1 毫米", kBookInnerTopMarginOther);
        Group(L"间距控制: 世数框外边距(单位：毫米)", L"控制世数框与其他部分之间的上下空白距离", false, false);
        Byte(L"上边距", L"世数框上方的空白，单位为 0.1 毫米", kBookBoxTopMargin);
        Byte(L"下边距", L"世数框下方的空白，单位为 0.1 毫米", kBookBoxBottomMargin);
        Group(L"间距控制: 谱名边距(单位：毫米)", L"控制谱名与上下正文之间的空白距离", false, false);
        Byte(L"上边距", L"谱名上方的空白，单位为 0.1 毫米", kBookNameTopMargin);
        if (layout == kNameOwnLine) Byte(L"下边距", L"谱名下方的空白，单位为 0.1 毫米", kBookNameBottomMargin);
    }
}

void LayoutBookListPage::Changed(HWND, void* variable) {
    LayoutSettings& r = m_record;
    if (variable == At(kBookSameGenerationTogether.offset)) {
        const bool together = r.Get(kBookSameGenerationTogether);
        // Both options need equal generations printed together, so they are cleared as well as
        // greyed; otherwise a greyed item would stay in force.
        if (!together) {
            r.Set(kPrintAncestorList, false);
            r.Set(kBookBoxOnEveryPage, false);
        }
        m_list.SetItemDisabled(At(kBookBoxOnEveryPage.offset), !together);
        // The ancestor list item exists in the table layout alone, so it is touched only there.
        if (NameLayout() == kNameTable) m_list.SetItemDisabled(At(kPrintAncestorList.offset), !together);
    } else if (variable == At(kNameLayout.offset)) {
        // The rebuild comes first because the selection made below must land on an item of the new
        // list.
        Rebuild();
        if (r.Get(kStyleCode) == 9 && m_context.entryOptionsChanged) m_context.entryOptionsChanged();
        m_list.SelectItem(At(kNameLayout.offset));
    } else if (variable == At(kBookFatherBeforeName.offset)) {
        const bool before = r.Get(kBookFatherBeforeName);
        // Setting one of the pair clears the other, so the user cannot leave both on. The branch
        // for the merge option mirrors this.
        if (before) r.Set(kBookMergeSummaryText, false);
        if (!m_context.familyTree) m_list.SetItemDisabled(At(kBookMergeSummaryText.offset), before);
        if (m_context.entryOptionsChanged) m_context.entryOptionsChanged();
    } else if (variable == At(kBookMergeSummaryText.offset)) {
        const bool merged = r.Get(kBookMergeSummaryText);
        if (merged) r.Set(kBookFatherBeforeName, false);
        // Father-before-name is listed only in the layout with its own width; elsewhere there is
        // no item to grey.
        if (NameLayout() == kNameWithTextOwnWidth) m_list.SetItemDisabled(At(kBookFatherBeforeName.offset), merged);
    } else if (variable == At(kBookTableLines.offset)) {
        const bool lines = r.Get(kBookTableLines);
        for (ByteField field : {kBookTableLineThickness, kBookTableLineKind1, kBookTableLineKind2})
            m_list.SetItemDisabled(At(field.offset), !lines);
    }
}
