/*
 * Builds the property list for the running heads in one of two forms, picked by FoldMargin from
 * the page style and the border: the fold-margin items or the horizontal heads and feet. Both
 * forms bind some of the same record fields under different labels. Items that compete for one
 * place are greyed by EnableMiddleLower, which runs after the fold-margin list is built and again
 * from Changed. A change of head style alters which items exist, so Changed rebuilds the list for
 * it.
 */
#include "shell/LayoutRunningHeadsPage.h"

#include "settings/LayoutSettings.h"

using namespace layout;

namespace {

constexpr layoutsheet::ComboItem kHeadStyles[] = {{L"传统式", 0}, {L"现代式", 1}};
constexpr int kHorizontalHeadsBorder = 8;
constexpr int kRicePaperBorder = 6;

// The variables a head text may hold, for the help of its items.
constexpr const wchar_t* kHeadTextHelp =
    L"可以使用变量：%name% 宗谱名称，%page% 页码，%volume% 卷号，%lineage% 世系名称";

}  // namespace

// A vertical style alone is not enough: border 8 gives even a vertical page the horizontal heads.
bool LayoutRunningHeadsPage::FoldMargin() const {
    return IsVerticalStyle(m_record.Get(kStyleCode)) && m_record.Get(kBorderStyle) != kHorizontalHeadsBorder;
}

void LayoutRunningHeadsPage::Build() {
    if (FoldMargin())
        BuildFoldMargin();
    else
        BuildHorizontalHeads();
}

void LayoutRunningHeadsPage::BuildFoldMargin() {
    // The border is read once per build, so the items match the border only as of the last build.
    // Rice paper is one border and fish tails belong to two others, so the two flags are never
    // true together.
    const int border = m_record.Get(kBorderStyle);
    const bool ricePaper = border == kRicePaperBorder;
    const bool fishTails = border == 0 || border == 5;
    Group(L"中缝(页边)宽度控制", L"设置中缝（页边）的宽度", true, false);
    Byte(L"固定宽度(单位: 毫米)", L"　　指定中缝（页边）的宽度(单位：毫米)。当值为 0 时，软件自动计算宽度。",
         kFoldMarginWidth);
    Check(L"以标准汉字宽度计算边眉宽度", L"按标准汉字的宽度计算边眉的宽度", kStandardWidthForMargin);
    Check(L"不自动增加边眉宽度", L"边眉宽度不随内容自动增加", kNoAutoMarginWidth);
    if (ricePaper) Check(L"打印双鱼尾括号", L"在中缝打印双鱼尾括号", kDoubleFishTail);

    Group(L"上方主标题", L"　　设置族谱中缝(页边)上顶端的相关信息。", true, false);
    Text(L"显示文本", L"中缝上方主标题显示的文字", kFoldUpperMainTitleText);
    Font(L"字体", L"上方主标题", kFoldUpperMainTitleFont);
    if (fishTails) Check(L"在上下打印双鱼尾括号", L"在上方主标题的上下打印双鱼尾括号", kUpperMainTitleFishTail);
    Check(L"使用黑底白字背景框", L"上方主标题用黑底白字", kUpperMainTitleInverse);

    Group(L"上方副标题", L"设置中缝上方副标题", true);
    Text(L"显示文本", L"中缝上方副标题显示的文字", kFoldUpperSubtitleText);
    Font(L"字体", L"上方副标题", kFoldUpperSubtitleFont);
    Check(L"使用黑底白字背景框", L"上方副标题用黑底白字", kUpperSubtitleInverse);

    Group(L"卷号", L"设置中缝中的卷号", true);
    Font(L"字体", L"卷号字体", kVolumeNumberFont);
    Check(L"卷号放在中部下标题上方", L"卷号打印在中部下标题的上方", kVolumeAboveMiddleTitle);

    Group(L"页边标题", L"设置页边标题", true);
    Text(L"偶数页标题", L"偶数页的页边标题", kEvenPageTitleText);
    // The two-column margin font gets an item of its own here. On rice paper it is the only margin
    // font offered, under the plain label, and the single-column font is left out.
    if (!ricePaper) {
        Font(L"字体", L"页边标题", kMarginTitleFont);
        Font(L"双排字体", L"双列页边标题", kSecondMarginTitleFont);
    } else {
        Font(L"字体", L"页边标题", kSecondMarginTitleFont);
    }

    Group(L"中部下标题", L"设置中缝中部下方的标题、页码和居住地", true);
    // A double page number or the residence takes the place of the text.
    if (!ricePaper && (m_record.Get(kFoldDoublePageNumber) || m_record.Get(kFoldResidence)))
        m_record.SetU16At(kFoldMiddleLowerTitleText.offset, 0);
    Text(L"显示内容", L"中缝中部下方显示的文字", kFoldMiddleLowerTitleText);
    if (!ricePaper) Check(L"在此区域内使用双页码", L"在中部下标题的位置打印双页码", kFoldDoublePageNumber);
    Check(L"在此区域内打印居住地", L"在中部下标题的位置打印居住地", kFoldResidence);
    Font(L"中部下标题字体", L"中部下标题", kFoldMiddleLowerTitleFont);
    Font(L"页码字体", L"页码", kPageNumberFont);
    Check(L"使用黑底白字背景框", L"中部下标题用黑底白字", kFoldPageNumberInverse);
    if (ricePaper) {
        Check(L"正反面只打印一个页码", L"一张纸的正反两面只打印一个页码", kOnePageNumberBothSides);
        Check(L"打印双页码", L"打印双页码", kFoldDoublePageNumber);
    } else {
        Check(L"正反面只打印一个页码", L"一张纸的正反两面只打印一个页码", kOnePageNumberBothSides);
    }
    Check(L"固定页码长度，当长度不足时用“○”填写", L"页码位数不足时用“○”补足", kFixedPageNumberLength);

    Group(L"下方主标题", L"设置中缝下方主标题", true);
    Text(L"显示文本", L"中缝下方主标题显示的文字", kFoldLowerMainTitleText);
    Font(L"字体", L"下方主标题", kFoldLowerMainTitleFont);
    if (fishTails) Check(L"在上下打印双鱼尾括号", L"在下方主标题的上下打印双鱼尾括号", kLowerMainTitleFishTail);
    Check(L"使用黑底白字背景框", L"下方主标题用黑底白字", kLowerMainTitleInverse);
    // Comes last, since it looks items up by their field address and they must already be in the
    // list.
    EnableMiddleLower();
}

// Which of the middle-lower items can be used: the text, the double page
// number and the residence take one place.
void LayoutRunningHeadsPage::EnableMiddleLower() {
    // The text counts as present when its first character is not the terminator.
    const bool text = m_record.U16At(kFoldMiddleLowerTitleText.offset) != 0;
    const bool doubleNumber = m_record.Get(kFoldDoublePageNumber);
    const bool residence = m_record.Get(kFoldResidence);
    // Rice paper has two separate pairs: text against residence, and the single page number
    // against the double one. Ticking the residence greys the text but leaves both page-number
    // items alone.
    if (m_record.Get(kBorderStyle) == kRicePaperBorder) {
        m_list.SetItemDisabled(At(kFoldMiddleLowerTitleText.offset), residence);
        m_list.SetItemDisabled(At(kFoldResidence.offset), text);
        m_list.SetItemDisabled(At(kOnePageNumberBothSides.offset), doubleNumber);
        m_list.SetItemDisabled(At(kFoldDoublePageNumber.offset), m_record.Get(kOnePageNumberBothSides));
        return;
    }
    // Here all three exclude one another. With the residence ticked, the text and the double
    // number are greyed while the residence stays usable, so the user can clear it and free the
    // others. An item never disables itself.
    m_list.SetItemDisabled(At(kFoldMiddleLowerTitleText.offset), doubleNumber || residence);
    m_list.SetItemDisabled(At(kFoldDoublePageNumber.offset), text || residence);
    m_list.SetItemDisabled(At(kFoldResidence.offset), text || doubleNumber);
}

void LayoutRunningHeadsPage::BuildHorizontalHeads() {
    // Decides both the labels and the set of items. The modern form shows the left, middle and
    // right head texts as 上, 中 and 下, so texts typed in one form reappear in the other.
    const bool modern = m_record.Get(kHorizontalHeadStyle) == 1;
    Group(L"横版页眉页脚设置", L"设置横版页眉页脚", true);
    Choice(L"页眉页脚样式", L"选择横版页眉页脚的样式", kHorizontalHeadStyle, Choices(kHeadStyles));
    if (modern) {
        Font(L"上下标题字体", L"上下标题字体", kMarginTitleFont);
        Font(L"页边标题字体", L"页边标题字体", kHorizontalHeadFont);
    } else {
        Font(L"页眉中部字体", L"页眉中部标题字体", kMarginTitleFont);
        Font(L"其他部分字体", L"页眉/页脚其他部分字体", kHorizontalHeadFont);
    }
    Text(L"偶数页标题", kHeadTextHelp, kEvenPageTitleText);
    Font(L"页码字体", L"页码", kPageNumberFont);
    if (modern) {
        Group(L"页边", L"　　设置页边各部分显示的文字。", true);
        Text(L"上", kHeadTextHelp, kHeadLeftText);
        Text(L"中", kHeadTextHelp, kHeadMiddleText);
        Text(L"下", kHeadTextHelp, kHeadRightText);
        return;
    }
    Check(L"奇偶页切换左右页眉页脚", L"偶数页的左右页眉页脚互换", kSwapHeadsOnEvenPages);
    Check(L"页眉页脚用细线条", L"页眉页脚的线条用细线", kThinHeadLines);
    Check(L"强制在谱序和世系图中打印页眉页脚", L"谱序和世系图也打印页眉页脚", kForceHeadsInPrefaceAndCharts);
    Group(L"页眉", L"　　设置页眉各部分显示的文字。", true);
    Text(L"左", kHeadTextHelp, kHeadLeftText);
    Text(L"中", kHeadTextHelp, kHeadMiddleText);
    Text(L"右", kHeadTextHelp, kHeadRightText);
    Group(L"页脚", L"　　设置页脚各部分显示的文字。", true);
    Text(L"左", kHeadTextHelp, kFootLeftText);
    // The middle of the foot can be edited only with border 8; for other borders it is listed but
    // greyed.
    Text(L"中", kHeadTextHelp, kFootMiddleText, m_record.Get(kBorderStyle) == kHorizontalHeadsBorder);
    Text(L"右", kHeadTextHelp, kFootRightText);
}

void LayoutRunningHeadsPage::Changed(HWND, void* variable) {
    // The head style changes the items themselves, so greying is not enough. The rebuild removes
    // every item, and the style item is selected again so that the user keeps their place.
    if (variable == At(kHorizontalHeadStyle.offset)) {
        Rebuild();
        m_list.SelectItem(At(kHorizontalHeadStyle.offset));
        return;
    }
    // The fold-margin test comes first because these four items are in the list only in that form.
    // The single page number is included because on rice paper it decides whether the double one
    // is usable.
    if (FoldMargin() &&
        (variable == At(kFoldMiddleLowerTitleText.offset) || variable == At(kFoldResidence.offset) ||
         variable == At(kFoldDoublePageNumber.offset) || variable == At(kOnePageNumberBothSides.offset)))
        EnableMiddleLower();
}
