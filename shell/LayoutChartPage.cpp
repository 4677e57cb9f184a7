/*
 * Builds the property list for the lineage charts, whose items depend on the stored chart kind,
 * and checks their spacing values. Build adds the items shared by several kinds and those of one
 * kind, then BuildFonts adds the fonts and distances. Some record fields serve two kinds under
 * different labels, so the kind must be known before such a field is read or labelled. Changed
 * rebuilds the list for a new kind and otherwise only greys or frees dependent items; Validate
 * checks just the spacings that the current kind shows.
 */
#include "shell/LayoutChartPage.h"

#include "settings/LayoutSettings.h"
#include "shell/ShellResources.h"

using namespace layout;
using layoutsheet::ComboItem;

namespace {

// These numbers are stored in kChartKind, so they must keep their values for saved settings to
// keep their meaning.
constexpr int kNoChart = 0;
constexpr int kBoxChart = 1;
constexpr int kLineChart = 2;
constexpr int kHangingChart = 3;

// Only a line chart offers all eight forms. The other kinds use the two-entry list below, whose
// values 0 and 1 mean the same here.
constexpr ComboItem kLinePageReferences[] = {
    {L"不打印", 0},
    {L"仅打印页码", 1},
    {L"打印成“(xxx)”的形式", 2},
    {L"打印成“xxx页”的形式", 3},
    {L"打印成“见xxx页”的形式", 4},
    {L"打印成“◇xxx”的形式", 5},
    {L"打印成“⊕xxx”的形式", 6},
    {L"打印成“♀xxx”的形式", 7},
};
constexpr ComboItem kPageReferences[] = {{L"不打印", 0}, {L"打印", 1}};
constexpr ComboItem kPlaces[] = {{L"全部打印在一起（在世表前面）", 1}, {L"打印在每个世系的前面", 0}};
// Box and hanging-line charts store their note place in the same field; only the wording differs,
// above and below here, before and after in the next list.
constexpr ComboItem kNotePlacesBox[] = {{L"<不打印>", 0}, {L"打印在世系名称上面", 1}, {L"打印在世系名称下面", 2}};
constexpr ComboItem kNotePlacesHanging[] = {{L"<不打印>", 0}, {L"打印在世系名称前面", 1}, {L"打印在世系名称后面", 2}};

PropChoiceList* MarkChoices() {
    PropChoiceList* choices = KPropList::CreateChoiceList();
    KPropList::AddChoice(choices, L"普通", 0);
    KPropList::AddChoice(choices, L"谱名使用黑色背景", 1);
    KPropList::AddChoice(choices, L"谱名使用灰色背景", 2);
    KPropList::AddChoice(choices, L"谱名使用斜体", 3);
    const wchar_t* const symbols = L"▲△▼▽◆◇●○■□◎☉◢◣◤◥";
    // The stored value carries the symbol's position: ▲ is 240, ◆ is 244 and the last, ◥, is 255,
    // the most a byte can hold. The order of the string must therefore not change.
    for (int i = 0; i < 16; ++i) {
        const std::wstring text = std::wstring(L"谱名后跟 ") + symbols[i] + L" 符号";
        KPropList::AddChoice(choices, text.c_str(), 240 + i);
    }
    return choices;
}

}  // namespace

void LayoutChartPage::Build() {
    LayoutSettings& r = m_record;
    const int style = r.Get(kStyleCode);
    const int kind = r.Get(kChartKind);
    const bool poem = !m_context.generationPoem.empty();
    Group(L"世系图设置", L"设置世系图的打印选项", true);
    PropChoiceList* kinds = KPropList::CreateChoiceList();
    KPropList::AddChoice(kinds, L"<不打印世系图>", kNoChart);
    // The style limits the kinds: box and line charts are left out for a Su style, and the
    // hanging-line chart is offered only to a traditional one.
    if (!IsSuStyle(style)) {
        KPropList::AddChoice(kinds, L"方框式世系图", kBoxChart);
        KPropList::AddChoice(kinds, L"线条式世系图", kLineChart);
    }
    if (IsTraditionalStyle(style)) KPropList::AddChoice(kinds, L"吊线式世系图", kHangingChart);
    Choice(L"世系图类型", L"　选择要打印的世系图类型", kChartKind, kinds);
    if (kind != kNoChart) {
        Choice(L"线条粗细", L"　设置吊线粗细。", kChartLineThickness, Choices(layoutsheet::kLineThicknesses));
        m_list.AddColorItem(L"线条颜色", L"　设置吊线颜色。", static_cast<COLORREF*>(At(kChartLineColour.offset)), 1);
        // Box and hanging-line charts print a page or nothing.
        if (kind != kLineChart && r.Get(kChartEntryPageReference) != 0) r.Set(kChartEntryPageReference, 1);
        // Added after the value above has been brought down to 0 or 1. A 4 left from a line chart
        // becomes 1, which the short list can show; a 0 stays 0.
        Choice(L"世表(行传)所在页码", L"在世系图中打印每人的世表(行传)所在页码", kChartEntryPageReference,
               kind == kLineChart ? Choices(kLinePageReferences) : Choices(kPageReferences));
        if (kind == kBoxChart || kind == kLineChart) {
            Choice(L"嗣祧子标识", L"世系图中嗣祧子的标识方式", kChartHeirMark, MarkChoices());
            Choice(L"女孩标识", L"世系图中女孩的标识方式", kChartDaughterMark, MarkChoices());
            Choice(L"世系图打印位置", L"世系图打印在世表前面，或每个世系的前面", kChartsTogether, Choices(kPlaces));
            Choice(L"世系图说明", L"世系说明在世系图中的位置", kChartLineageNotePlace, Choices(kNotePlacesBox));
            if (kind == kBoxChart) {
                Check(L"在世数框中打印字辈", L"在世系图的世数框中打印字辈", kChartPoemInBox, poem);
                // The three indented items below depend on the poem being printed in the box, so
                // they need both a poem and the option itself.
                const bool inBox = poem && r.Get(kChartPoemInBox);
                Check(L"　　世数框中世数不使用灰色背景", L"世数框中的世数不用灰色背景", kChartBoxNoGrey, inBox);
                Check(L"　　世数框中的世数使用汉字形式", L"世数框中的世数用汉字", kBoxChartChineseGeneration, inBox);
                Check(L"　　在世数框中打印字辈称法", L"　　控制是否在字辈后面自动加上“字辈”、“字行”等称谓。",
                      kBoxChartPoemWord, inBox);
                Check(L"在连接线底部绘制圆圈", L"在连接线的底部画一个圆圈", kBoxChartCircleAtLine);
                Check(L"谱名不画边框线", L"谱名外不画边框线", kChartNoBorder);
                Check(L"非亲生子显示子女类型注释", L"非亲生子注明子女类型", kBoxChartChildKindNote);
            } else {
                Choice(L"标注前缀符号", L"世系图标注前的符号", kChartMarkPrefixChar,
                       Choices(layoutsheet::kMarkCharacters));
                // The same border and grey-background fields as in the box chart, but here the
                // border item speaks of the generation box and not of the name, and the grey one
                // does not depend on the poem.
                Check(L"世数框不画边框线", L"世数框外不画边框线", kChartNoBorder);
                Check(L"世数框中世数不使用灰色背景", L"世数框中的世数不用灰色背景", kChartBoxNoGrey);
            }
        }
        if (kind == kHangingChart) {
            Choice(L"世系图说明", L"世系说明在世系图中的位置", kChartLineageNotePlace, Choices(kNotePlacesHanging));
            Text(L"顶栏文字",
                 L"设置在世系图顶栏上的显示文字。如果顶栏文字需要区分奇偶页，请在中间用分号隔开，例如：“世代繁昌；源远"
                 L"流长”。",
                 kHangingChartTopBarText);
            Check(L"强制新世数段另起一页", L"每个新的世数段从新的一页开始", kHangingNewGenerationPage);
        }
        // The box chart has already added this item together with its dependants, so it is left
        // out here to avoid listing the field twice.
        if (kind == kLineChart || kind == kHangingChart)
            Check(L"在世数框中打印字辈", L"在世系图的世数框中打印字辈", kChartPoemInBox, poem);
        if (kind == kHangingChart) {
            if (IsSuStyle(style))
                Check(L"在世数框中的汉字数字之间加连接符", L"世数框中的汉字数字之间加连接符", kGenerationNumeralJoiner);
            Check(L"在连接线底端不绘制圆圈", L"控制是否在连接线底端绘制圆圈", kHangingChartNoCircle);
            Check(L"打印房系信息", L"控制是否在世系图中打印房系信息。", kHangingChartBranchInfo);
        }
        if (kind == kLineChart) {
            Check(L"不限定谱名的打印宽度",
                  L"　默认情况下如果谱名的打印宽度超过3个字符，就会对谱名的打印宽度进行缩放。选中此项后，当谱名的打印宽"
                  L"度超过3个字符时不会进行缩放。",
                  kLineChartUnlimitedNameWidth);
            Check(L"将第一列的父名及关系打印在谱名前面", L"第一列的父名及关系打印在谱名前面",
                  kLineChartFatherBeforeName);
        }
        Check(L"参考父辈的生子信息生成世系图项", L"按父辈谱文中的生子信息生成世系图项", kChartFromFatherChildren);
        Check(L"不打印失讳成员", L"世系图中不打印没有名讳的成员", kChartNoUnnamedMembers);
        Check(L"女孩不上世系图", L"世系图中不列女孩", kNoDaughtersOnChart);
        if (kind == kHangingChart) {
            Check(L"乏嗣不向后转", L"乏嗣者不转到后面的世系图", kHangingChartNoCarryChildless);
            Check(L"乏嗣自动缩进", L"乏嗣者自动缩进", kHangingChartChildlessIndent);
            // Its dialog is not in this program yet.
            m_list.AddButtonItem(L"世系图内容自动提取", L"　设置自动提取谱文中的哪些内容作为世系图的正文",
                                 TextExtractionKey(), 0);
        }
        // Stands inside the test for a chart: with no chart chosen, the kind is the only item of
        // the page.
        BuildFonts(kind);
    }
    // The kind item is present whatever was built, so it can be selected after each rebuild.
    m_list.SelectItem(At(kChartKind.offset));
}

void LayoutChartPage::BuildFonts(int kind) {
    const bool box = kind == kBoxChart;
    const bool line = kind == kLineChart;
    const bool hanging = kind == kHangingChart;
    Group(box ? L"字体设置" : L"字体、行距、字距设置", L"设置世系图中用到的各种字体", false, false);
    Font(L"标题", L"世系图标题字体", kChartTitleFont);
    Font(L"世系说明", L"世系图说明字体", kChartLineageNoteFont);
    Font(L"世数", L"世系图世数字体", kChartGenerationBoxFont);
    // One field with two uses: the father's name font in a line chart, the branch font in a
    // hanging-line chart. Just one of the labels is shown at a time, and a font chosen for one
    // kind carries over to the other.
    if (line) Font(L"父名", L"世系图父名字体", kChartFatherOrBranchFont);
    if (hanging) Font(L"房系", L"世系图房系信息字体", kChartFatherOrBranchFont);
    Font(L"谱名", L"世系图谱名字体", kChartNameFont);
    Font(L"标注", L"世系图标注字体", kChartMarkFont);
    if (box || line) Font(L"页码", L"世系图页码字体", kChartPageNumberFont);
    if (line) Font(L"下转", L"世系图下转页码字体", kChartNextRefFont);
    // Reuses the page number font of the other two kinds for the body text, since a hanging-line
    // chart lists no page number font.
    if (hanging) Font(L"正文", L"世系图正文字体", kChartPageNumberFont);
    if (line || hanging) {
        Byte(L"行间距", L"设置世系图正文的行间距", kChartLineSpacing);
        Byte(L"字间距", L"设置世系图正文的字间距", kChartCharSpacing);
    }
    if (hanging) {
        Byte(L"世系说明行间距", L"世系说明的行间距（0～255）", kHangingChartNoteLineSpacing);
        Byte(L"世系说明字间距", L"世系说明的字间距（0～255）", kHangingChartNoteCharSpacing);
        Byte(L"间距：谱名到边框", L"谱名到边框的距离（0～255）", kHangingNameToBorder);
        Byte(L"间距：正文到边框", L"正文到边框的距离（0～255）", kHangingTextToBorder);
        Byte(L"间距：谱名到前谱文", L"谱名到前一谱文的距离（0～255）", kHangingNameToPrevious);
        Byte(L"间距：正文到谱名", L"正文到谱名的距离（0～255）", kHangingTextToName);
    }
    // The font for the onward page number has no use while page references are off. Changed
    // repeats this rule when the reference changes.
    if (line) m_list.SetItemDisabled(At(kChartNextRefFont.offset), m_record.Get(kChartEntryPageReference) == 0);
    if (hanging) m_list.SetItemDisabled(At(kChartFatherOrBranchFont.offset), !m_record.Get(kHangingChartBranchInfo));
}

void LayoutChartPage::Changed(HWND, void* variable) {
    LayoutSettings& r = m_record;
    if (variable == At(kChartKind.offset)) {
        // A hanging-line chart always stands before the entries.
        if (r.Get(kChartKind) == kHangingChart) r.Set(kChartsTogether, 1);
        // The new kind needs other items, so nothing below applies: the rebuild sets each greyed
        // state from the record itself.
        Rebuild();
        return;
    }
    const int kind = r.Get(kChartKind);
    // The kind is tested because box and hanging-line charts also have the reference item but not
    // this font.
    if (variable == At(kChartEntryPageReference.offset) && kind == kLineChart)
        m_list.SetItemDisabled(At(kChartNextRefFont.offset), r.Get(kChartEntryPageReference) == 0);
    if (variable == At(kHangingChartBranchInfo.offset))
        m_list.SetItemDisabled(At(kChartFatherOrBranchFont.offset), !r.Get(kHangingChartBranchInfo));
    // Limited to the box chart: the other kinds list the poem option without the three dependants,
    // and for a line chart the grey-background item must stay free.
    if (variable == At(kChartPoemInBox.offset) && kind == kBoxChart)
        for (FlagField f : {kChartBoxNoGrey, kBoxChartChineseGeneration, kBoxChartPoemWord})
            m_list.SetItemDisabled(At(f.offset), !r.Get(kChartPoemInBox));
}

bool LayoutChartPage::Validate(HWND) {
    const int kind = m_record.Get(kChartKind);
    // A box chart shows no spacing items, so its stored spacings are not checked and cannot hold
    // the user on this page.
    if ((kind == kLineChart || kind == kHangingChart) && !CheckSpacingItems(kChartLineSpacing, kChartCharSpacing))
        return false;
    // The note spacings belong to the hanging-line chart alone; every other kind passes here.
    return kind != kHangingChart || CheckSpacingItems(kHangingChartNoteLineSpacing, kHangingChartNoteCharSpacing);
}
