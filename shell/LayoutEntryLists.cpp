/*
 * Fills two property lists of the layout sheet, one for the table entries and one for the
 * remaining options, and reacts to edits in them. Build() takes the style code from the record and
 * the family-tree flag from the context and adds the rows that fit them; field rows are bound to
 * m_record. An edit comes back to Changed() as the address of the field, which greys or frees the
 * rows depending on it, and Validate() can refuse what was entered. Two buttons of the entry list
 * work on the database instead of the record, so they are told apart by keys of their own.
 */
#include "shell/LayoutEntryLists.h"

#include "framework/KDatabase.h"
#include "framework/KMessageSeam.h"
#include "framework/KString.h"
#include "settings/LayoutSettings.h"
#include "shell/GenerationChoices.h"
#include "shell/NameOrderDialog.h"
#include "shell/ShellResources.h"

#include <cwchar>

using namespace layout;
using layoutsheet::ComboItem;

namespace {

constexpr ComboItem kFirstLineIndents[] = {{L"<不缩进>", 0}, {L"仅第一段", 1}, {L"所有落段", 2}};
constexpr ComboItem kHangingIndents[] = {
    {L"<不缩进>", 0}, {L"将谱文作为一个段落进行悬挂缩进", 1}, {L"对谱文中的每一个段落进行悬挂缩进", 2}};
// Order matters here: Build() offers only the first six items, values 0 to 5, unless the style is
// traditional. The forms in 【】 therefore have to stay behind those in round brackets.
constexpr ComboItem kDateCompletions[] = {
    {L"不处理", 0},
    {L"自动完善", 1},
    {L"自动完善，并标出公元纪年（xxxx）", 2},
    {L"自动完善，并标出公元纪年（xxxx年）", 3},
    {L"自动完善，并标出公元纪年（公元xxxx）", 4},
    {L"自动完善，并标出公元纪年（公元xxxx年）", 5},
    {L"自动完善，并标出公元纪年【xxxx】", 6},
    {L"自动完善，并标出公元纪年【xxxx年】", 7},
    {L"自动完善，并标出公元纪年【公元xxxx】", 8},
    {L"自动完善，并标出公元纪年【公元xxxx年】", 9},
};
constexpr ComboItem kWifeTitleLayouts[] = {{L"<不处理>", 0},        {L"换行 - 顶端对齐", 1}, {L"换行 - 居中", 2},
                                           {L"换行 - 底端对齐", 4}, {L"顶端对齐", 3},        {L"底端对齐", 8}};
// The short table for styles without the five alignments. Its 换行 stores 1, the same value as 换行 -
// 顶端对齐 in the full table, so that choice is found in either list.
constexpr ComboItem kWifeTitleLayoutsPlain[] = {{L"<不处理>", 0}, {L"换行", 1}};
// Each value is sixteen times that of the same text in kWifeTitleLayouts: 底端对齐 is 8 there and 128
// here, 顶端对齐 is 3 there and 48 here. A change to one table has to keep this relation in the other.
constexpr ComboItem kWifeNameLayouts[] = {{L"<不处理>", 0},         {L"换行 - 顶端对齐", 16}, {L"换行 - 居中", 32},
                                          {L"换行 - 底端对齐", 64}, {L"顶端对齐", 48},        {L"底端对齐", 128}};
constexpr ComboItem kWifeNameLayoutsPlain[] = {{L"<不处理>", 0}, {L"换行", 16}};

// A value is the UTF-16 code of the word's second character, so 字辈 stores 36744, the code of 辈. 0
// stands for no word.
constexpr ComboItem kGenerationWords[] = {{L"字辈", 36744}, {L"字派", 27966}, {L"字行", 34892}, {L"<不使用>", 0}};
constexpr ComboItem kPhotoSizes[] = {
    {L"<不打印相片>", 0},           {L"2.10 × 1.5 cm", 0x17A010E0}, {L"2.24 × 1.6 cm", 0x19361202},
    {L"2.52 × 1.8 cm", 0x1C5B1441}, {L"2.80 × 2.0 cm", 0x1F801680}, {L"2.95 × 2.1 cm", 0x211617A2},
    {L"3.08 × 2.2 cm", 0x22AC18C4}, {L"3.22 × 2.3 cm", 0x243B19E1}, {L"3.50 × 2.5 cm", 0x27601C20},
};
constexpr ComboItem kBoxBorders[] = {
    {L"无边框线", 0},         {L"单线框(细)", 1},     {L"单线框(粗)", 2},         {L"双线框(外细内粗)", 3},
    {L"双线框(外粗内细)", 4}, {L"黑底白字圆角框", 5}, {L"黑底白字圆角细线框", 6}, {L"圆角细单线框", 7},
    {L"圆角粗单线框", 8},     {L"圆角外细内粗框", 9}, {L"圆角外粗内细框", 10},
};

// True for styles 0 to 3 and 5 to 8; 4 and 9 fall outside. Build() uses it to decide whether the
// two fixed column widths are offered.
bool ChartStyle(int style) { return (style >= 0 && style <= 3) || (style >= 5 && style <= 8); }

}  // namespace

// ---- 世表 ----------------------------------------------------------------------

void* LayoutEntryListPage::ResetLineSpacingKey() {
    // Only the address counts, the value is never read. A static has one address for the whole
    // run, and it cannot coincide with that of a record field, so Button() can tell this key from
    // the field keys.
    static char key;
    return &key;
}

void* LayoutEntryListPage::NameOrderKey() {
    static char key;
    return &key;
}

// The rows depend on the style, the name layout and the family-tree flag as they stand during this
// call. A row left out here leaves its field in the record untouched.
void LayoutEntryListPage::Build() {
    const int style = m_record.Get(kStyleCode);
    const bool familyTree = m_context.familyTree;
    Group(L"字体设置", L"设置世表中各部分所使用的字体", false);
    if (IsVerticalStyle(style)) {
        Font(L"世系名称", L"世系名称字体", kLineageNameFont);
        Font(L"世系说明", L"世系说明字体", kLineageNoteFont);
        Font(L"顶栏标题", L"顶栏标题字体", kTopBarTitleFont);
        Font(L"父名及关系", L"父名关系字体", kFatherRelationFont);
    } else {
        const int layout = m_record.Get(kNameLayout);
        // A table heading exists only for style 9 with name layout 3. The father's name gets a
        // font with layout 3 too, but with layout 2 only when it is printed before the person's
        // name.
        if (style == 9 && layout == 3) Font(L"表格标题", L"顶栏标题字体", kTopBarTitleFont);
        Font(L"世系说明", L"世系说明字体", kLineageNoteFont);
        if (layout == 3 || (layout == 2 && m_record.Get(kBookFatherBeforeName)))
            Font(L"父名及关系", L"父名关系字体", kFatherRelationFont);
    }
    Font(L"世数", L"世数字体", kGenerationBoxFont);
    Font(L"谱名", L"谱名字体", kPersonNameFont);
    Font(L"正文", L"正文字体", kBodyFont);

    Group(L"正文间距与缩进", L"设置世表正文的行间距、字间距和缩进方式", false);
    Byte(L"行间距(%)", L"正文各行之间的距离，以正常行距的百分比表示（至少 80）", kBodyLineSpacing);
    Byte(L"字间距(%)", L"正文各字之间的距离，以正常字距的百分比表示（至少 80）", kBodyCharSpacing);
    // The button appears only if at least one person has a line spacing other than 0. The null
    // test comes first because the sheet can be opened without a database; the table name is
    // quoted since it is pasted into the statement as an identifier.
    if (m_context.db && m_context.db->QueryIntF(L"SELECT COUNT(sb_id) FROM %s WHERE sb_linespace<>0 LIMIT 1",
                                                KDatabase::QuoteIdentifier(m_context.personTable.c_str()).c_str()) > 0)
        m_list.AddButtonItem(L"复位行间距", L"将在世表中单独指定的行间距全部复位", ResetLineSpacingKey(), 1);
    Choice(L"首行缩进", L"控制谱文段落的首行缩进方式", kFirstLineIndent, Choices(kFirstLineIndents));
    Choice(L"悬挂缩进", L"控制谱文的悬挂缩进方式", kHangingIndent, Choices(kHangingIndents));

    Group(L"常规选项", L"世表打印的常规选项", false);
    Check(L"强制每个世系都从奇数页开始", L"每个世系都从奇数页开始打印", kEveryLineageOnOddPage);
    Check(L"强制第一个世系从奇数页开始", L"第一个世系从奇数页开始打印", kFirstLineageOnOddPage);
    Check(L"不打印失讳成员", L"不打印没有名讳的成员", kNoUnnamedMembers);
    Check(L"仅打印谱名", L"世表中只打印谱名，不打印谱文", kNamesOnly);
    if (!familyTree) Check(L"殁者谱名自动加“公”", L"已辞世者的谱名后自动加“公”字", kDeceasedNameAddsGong);
    Check(L"谱名自动添加空格", L"两个字的谱名中间自动加一个空格", kNameAutoSpace);
    // Passing 6 cuts the list after value 5; a traditional style gets the full table of ten.
    Choice(L"生殁卒日期", L"控制生殁卒日期的完善方式", kDateCompletion,
           Choices(kDateCompletions, IsTraditionalStyle(style) ? std::size(kDateCompletions) : 6));

    // A family tree keeps just the switch that drops the father's name and relation. The groups
    // for relation words, kinds of names and children are left out for it altogether.
    if (familyTree) {
        Check(L"不打印父名及父子关系", L"世表中不打印父名及父子关系", kNoFatherRelation);
    } else {
        Group(L"“父名及父子关系”选项", L"控制父名及父子关系的打印方式", false);
        Check(L"不打印父名及父子关系", L"世表中不打印父名及父子关系", kNoFatherRelation);
        Check(L"父名根据是否殁加“公”", L"父亲已辞世时父名后加“公”字", kFatherNameAddsGong);
        Check(L"用“子”代替“之子”", L"父子关系用“子”而不用“之子”", kZiForZhiZi);
        Check(L"最小的子女使用“幼子/幼女”", L"最小的子女的父子关系用“幼子/幼女”", kYoungestChildWords);
        Check(L"女孩的父子关系用“之子”", L"女儿的父子关系也用“之子”", kDaughterRelationZhiZi);
        Check(L"打印“父子页码”", L"在父子关系后打印父亲所在的页码", kFatherChildPageNumbers);

        Group(L"“名字号讳”选项", L"控制名字号讳的打印方式", false);
        Font(L"标题字体", L"名字号讳标题字体", kNameCaptionFont);
        Font(L"内容字体", L"名字号讳内容字体", kNameContentFont);
        m_list.AddButtonItem(L"定义打印顺序", L"定义名字号讳等的打印顺序", NameOrderKey(), m_context.db != nullptr);
        Check(L"官名、官讳只打印内容", L"官名、官讳只打印内容，不打印标题", kOfficialNameContentOnly);

        Group(L"子女信息选项", L"控制子女信息的打印方式", false);
        Font(L"标题字体", L"子女标题字体", kChildrenCaptionFont);
        Font(L"名字字体", L"子女名字字体", kChildrenNameFont);
        Check(L"不打印子女信息", L"世表中不打印子女信息", kNoChildren);
        Check(L"生子信息自动加排行", L"生子信息中自动加上排行", kSonSeniorityWords);
        Check(L"生女信息自动加排行", L"生女信息中自动加上排行", kDaughterSeniorityWords);
        // The last argument sets the starting state from the item above: without seniority words
        // there is nothing to restrict to the order alone. Changed() repeats this after each edit
        // of that item.
        Check(L"生女信息排行仅用次第", L"生女信息的排行只用次第", kDaughterOrderOnly,
              m_record.Get(kDaughterSeniorityWords));
        Check(L"子女信息中括号内的文字用小字体", L"子女信息中括号内的文字用较小的字体", kSmallBracketText);
        Check(L"生子信息不用“生”字", L"生子信息前不加“生”字", kSonsWithoutSheng);
        Check(L"生女信息不用“生”字", L"生女信息前不加“生”字", kDaughtersWithoutSheng);
    }

    Group(L"配氏信息选项", L"控制配氏信息的打印方式", false);
    Font(L"配氏称呼字体", L"配氏称呼字体", kWifeTitleFont);
    Font(L"配氏名字字体", L"配氏名字字体", kWifeNameFont);
    // Traditional styles other than the Su ones get the full tables with top, centre and bottom
    // alignment; for the others a line break is the only choice besides leaving the text alone.
    const bool fiveLayouts = IsTraditionalStyle(style) && !IsSuStyle(style);
    Choice(L"称呼处理方式", L"控制配氏称呼（配、继配、妣……）的排版方式", kWifeTitleLayout,
           fiveLayouts ? Choices(kWifeTitleLayouts) : Choices(kWifeTitleLayoutsPlain));
    Choice(L"名字处理方式", L"控制配氏称呼后名字的排版方式", kWifeNameLayout,
           fiveLayouts ? Choices(kWifeNameLayouts) : Choices(kWifeNameLayoutsPlain));
}

bool LayoutEntryListPage::Validate(HWND) { return CheckSpacingItems(kBodyLineSpacing, kBodyCharSpacing); }

// The list names an edited item by the address of its field, so the comparison goes through At().
// The flag is read from the record, which has to hold the new value by the time this runs.
void LayoutEntryListPage::Changed(HWND, void* variable) {
    if (variable == At(kDaughterSeniorityWords.offset))
        m_list.SetItemDisabled(At(kDaughterOrderOnly.offset), !m_record.Get(kDaughterSeniorityWords));
}

// Neither of the two own buttons changes the sheet's record, and both return false. Any other key,
// such as that of a font row, goes on to the base class.
bool LayoutEntryListPage::Button(HWND page, void* key) {
    if (key == ResetLineSpacingKey()) {
        ResetLineSpacing(page);
        return false;
    }
    if (key == NameOrderKey()) {
        // Stored by the dialog itself, outside the sheet's copy.
        if (m_context.db) NameOrderDialog(*m_context.db).Run();
        return false;
    }
    return LayoutListPage::Button(page, key);
}

// Runs at once, outside the sheet's copy: the persons' own line spacings are
// rows of the person table.
void LayoutEntryListPage::ResetLineSpacing(HWND page) {
    if (!m_context.db) return;
    KMessageBoxRequest ask{page, L"您确定要将在世表中单独指定的行间距全部复位吗？", L"确认复位行间距",
                           MB_YESNO | MB_ICONQUESTION};
    if (ShowMessageBox(ask) != IDYES) return;
    // The condition leaves rows that already hold 0 alone. It is the same test that made Build()
    // offer the button.
    const bool done = m_context.db->ExecF(L"UPDATE %s SET sb_linespace=0 WHERE sb_linespace<>0",
                                          KDatabase::QuoteIdentifier(m_context.personTable.c_str()).c_str());
    // The icon is picked at run time from two long constants, and brace initialisation does not
    // allow narrowing such a value, hence the cast to UINT.
    KMessageBoxRequest told{page, done ? L"行间距复位成功！" : L"行间距复位失败，单独指定的行间距没有改变！",
                            done ? L"恭喜您" : L"复位行间距", UINT(done ? MB_ICONINFORMATION : MB_ICONWARNING)};
    ShowMessageBox(told);
}

// ---- 其他 ----------------------------------------------------------------------

PropChoiceList* LayoutOtherListPage::GenerationChoiceList(const wchar_t* none) {
    // The first entry always has the value 0 and means that no generation is set; without a
    // database it is the only one. The caller supplies its text because 0 means something
    // different for each field.
    PropChoiceList* choices = KPropList::CreateChoiceList();
    KPropList::AddChoice(choices, none, 0);
    if (m_context.db)
        for (const GenerationChoice& choice : GenerationChoices(*m_context.db, m_context.personTable,
                                                                m_context.firstGeneration, m_context.generationPoem))
            KPropList::AddChoice(choices, choice.text.c_str(), choice.generation);
    return choices;
}

void LayoutOtherListPage::Build() {
    const int style = m_record.Get(kStyleCode);
    Group(L"其他设置", L"设置其他控制选项", true);
    Choice(L"字辈称法", L"打印时对字辈的称呼", kGenerationWordChar, Choices(kGenerationWords));
    Choice(L"家族现存的最大字辈", L"比此字辈更早的成员都视作已辞世", kOldestLivingGeneration,
           GenerationChoiceList(L"<不设现存的最大字辈>"));
    if (!m_context.familyTree)
        Choice(L"殁者称公的最小字辈", L"此字辈及更早的已辞世者谱名加“公”", kYoungestGongGeneration,
               GenerationChoiceList(L"<已辞世者，都可加公>"));
    if (IsVerticalStyle(style)) {
        Byte(L"印刷切边延长(毫米)", L"印刷切边线的延长长度，单位为 0.1 毫米", kTrimMarkExtension);
        // The widths of the lineage-name and generation columns are offered only where the style
        // is both vertical and a chart style; the trim marks need just the vertical style.
        if (ChartStyle(style)) {
            Byte(L"固定世系名称宽度(毫米)", L"世系名称栏的固定宽度，单位为 0.1 毫米，0 为自动", kFixedLineageNameWidth);
            Byte(L"固定世数框宽度(毫米)", L"世数框栏的固定宽度，单位为 0.1 毫米，0 为自动", kFixedGenerationBoxWidth);
        }
    }
    Choice(L"相片打印尺寸", L"谱文中相片的打印尺寸", kPhotoSize, Choices(kPhotoSizes));
    Byte(L"附加空页数", L"每卷谱文之后附加的空白页数", kBlankPagesPerVolume);
    Check(L"输出繁体谱", L"以繁体字输出宗谱", kTraditionalCharacters);

    Group(L"世数框", L"设置世数框的相关控制选项", true, false);
    Choice(L"边框类型", L"控制世数框的边框风格", kGenerationBoxBorder, Choices(kBoxBorders));
    Check(L"世数框中的世数前不允许使用“第”字", L"世数框中的世数前不加“第”字", kNoDiBeforeGeneration);
    if (!IsBookStyle(style) && !IsSuStyle(style))
        Check(L"在世数框中的汉字数字之间加连接符", L"世数框中的汉字数字之间加连接符", kGenerationNumeralJoiner);

    Group(L"双世数", L"同时打印两种世数", true, false);
    Choice(L"双世数起始值", L"从此世开始同时打印辅世数", kDoubleGenerationFrom,
           GenerationChoiceList(L"<不使用双世数>"));
    Short(L"辅世数起始值", L"辅世数从此数开始", kSecondGenerationStart);
    Text(L"辅世数前缀", L"辅世数前所加的文字", kSecondGenerationPrefixText);
    Check(L"只用辅世数", L"从双世数起始世开始只打印辅世数", kSecondGenerationOnly);
    Check(L"辅世数前的世数用逆世数", L"辅世数开始之前的世数倒数打印", kReverseGenerationBeforeSecond);
    // Has to come last, since it greys rows that must already be in the list.
    EnableDoubleGenerations();
}

// The three plain items follow the starting generation. The reverse numbering also needs 只用辅世数
// ticked and a second number starting at 1: with start 1 it is free, with start 2 it is greyed.
// Greying leaves the stored values as they are.
void LayoutOtherListPage::EnableDoubleGenerations() {
    const bool on = m_record.Get(kDoubleGenerationFrom) != 0;
    m_list.SetItemDisabled(At(kSecondGenerationStart.offset), !on);
    m_list.SetItemDisabled(At(kSecondGenerationPrefixText.offset), !on);
    m_list.SetItemDisabled(At(kSecondGenerationOnly.offset), !on);
    m_list.SetItemDisabled(At(kReverseGenerationBeforeSecond.offset),
                           !(on && m_record.Get(kSecondGenerationOnly) && m_record.Get(kSecondGenerationStart) == 1));
}

void LayoutOtherListPage::Changed(HWND, void* variable) {
    // These are the three fields that EnableDoubleGenerations() reads. A new condition there needs
    // its field added here, or the rows keep their old state after an edit.
    if (variable == At(kDoubleGenerationFrom.offset) || variable == At(kSecondGenerationStart.offset) ||
        variable == At(kSecondGenerationOnly.offset))
        EnableDoubleGenerations();
}

bool LayoutOtherListPage::Validate(HWND) {
    const unsigned from = m_record.Get(kDoubleGenerationFrom);
    const unsigned start = m_record.Get(kSecondGenerationStart);
    // With double numbers off the start is not looked at. Otherwise it must lie below the
    // generation where they begin: from generation 20, the starts 1 to 19 pass, while 0 and 20 are
    // refused.
    if (from == 0 || (start >= 1 && start < from)) return true;
    wchar_t message[96] = {};
    std::swprintf(message, 96, L"辅世数的起始值必须介于 1 到 %u 之间！", from);
    m_list.ShowItemTip(At(kSecondGenerationStart.offset), message);
    return false;
}
