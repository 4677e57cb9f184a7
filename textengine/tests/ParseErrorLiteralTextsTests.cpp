/*
 * Compares the messages returned by ParseErrorText with literal copies, one test per code and
 * without running the parser. The code is the only input, so a failure here points to the message
 * table and not to the parsing of an entry. A deliberate change of wording has to be made in the
 * matching row as well.
 */
#include "textengine/ParseErrors.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Every message text not already checked in ParseErrorsTest, written out here
// as a literal so that a wrong character in the message table fails a test
// (the table's own source cannot check itself).
struct Literal {
    // Also forms the test's name, so a code may appear in only one row; GoogleTest does not accept
    // two tests of one name in a suite.
    int code;
    // Compared character by character, so full-width punctuation, quotation marks, the spaces
    // around digits and the closing mark all count. Some messages end with ！ and others with a
    // sample such as 养子二/XX/YY/ and no mark after it.
    const wchar_t* text;
};
// Adds nothing to the GoogleTest base but the row type, as ParseErrorText needs no set-up.
class ParseErrorLiteralText : public ::testing::TestWithParam<Literal> {};

TEST_P(ParseErrorLiteralText, IsExactly) {
    const wchar_t* text = ParseErrorText(GetParam().code);
    // Ends the test for a code that has no text, because a std::wstring cannot be built from a
    // null pointer.
    ASSERT_NE(text, nullptr);
    // Both sides become std::wstring so that the contents are compared; comparing the two pointers
    // would only compare addresses.
    EXPECT_EQ(std::wstring(text), std::wstring(GetParam().text));
}

// These 57 rows and the eight in ParseErrorsTests (1, 6, 27, 33, 40, 53, 63 and 69) make up the 65
// codes that have a text, so a new code needs a row in one of the two tables. The gaps at 35, 36,
// 43 and 61 are codes without a message. Codes 44 to 52 are the length limits in groups of three,
// for 名, 字 and 号, and each group runs plain, 又, 亦: 48 is therefore the limit for 又字. Several of
// these texts also stand in the tables of parser cases, which must change with them.
INSTANTIATE_TEST_SUITE_P(
    Table, ParseErrorLiteralText,
    ::testing::Values(Literal{2, L"未检测到父名及父子关系。请在谱名后的逗号后面输入父名及父子关系（如：谁谁长子）！"},
                      Literal{3, L"系统检测到父名及父子关系后有“行”关键字，但是未注明行几，请检查是否输入有误！"},
                      Literal{4, L"系统检测到父名及父子关系后有重复的行几信息，请检查是否是重复输入！"},
                      Literal{5, L"系统检测到父名及父子关系后有“字”关键字，但是未说明“字什么”，请检查是否遗漏！"},
                      Literal{7, L"系统检测到父名及父子关系后有“又字”关键字，但是未说明“又字什么”，请检查是否遗漏！"},
                      Literal{8,
                              L"系统检查到父名及父子关系后有重复的“又字”关键字，请检查是否是重复输入了！\n\n如果该人确"
                              L"实有两个字，请去掉前面的“又”字或将“又”字改为“亦”字！"},
                      Literal{9, L"系统检测到父名及父子关系后有“亦字”关键字，但是未说明“亦字什么”，请检查是否遗漏！"},
                      Literal{10,
                              L"系统检查到父名及父子关系后有重复的“亦字”关键字，请检查是否是重复输入了！\n\n如果该人确"
                              L"实有两个字，请去掉前面的“亦”字或将“亦”字改为“又”字！"},
                      Literal{11, L"系统检测到父名及父子关系后有“名”关键字，但是未说明“名什么”，请检查是否遗漏！"},
                      Literal{12,
                              L"系统检查到父名及父子关系后有重复的“名”，请检查是否是重复输入了！\n\n如果该人确实有两个"
                              L"名，请在“名”前面加个“又”或“亦”字！"},
                      Literal{13, L"系统检测到父名及父子关系后有“又名”关键字，但是未说明“又名什么”，请检查是否遗漏！"},
                      Literal{14,
                              L"系统检查到父名及父子关系后有重复的“又名”关键字，请检查是否是重复输入了！\n\n如果该人确"
                              L"实有两个名，请去掉前面的“又”或将“又”改为“亦”！"},
                      Literal{15, L"系统检测到父名及父子关系后有“亦名”关键字，但是未说明“亦名什么”，请检查是否遗漏！"},
                      Literal{16,
                              L"系统检查到父名及父子关系后有重复的“亦名”关键字，请检查是否是重复输入了！\n\n如果该人确"
                              L"实有两个名，请去掉前面的“亦”或将“亦”改为“又”！"},
                      Literal{17, L"系统检测到父名及父子关系后有“号”关键字，但是未说明“号什么”，请检查是否遗漏！"},
                      Literal{18,
                              L"系统检查到父名及父子关系后有重复的“号”，请检查是否是重复输入了！\n\n如果该人确实有两个"
                              L"号，请在“号”前面加个“又”或“亦”字！"},
                      Literal{19, L"系统检测到父名及父子关系后有“又号”关键字，但是未说明“又号什么”，请检查是否遗漏！"},
                      Literal{20,
                              L"系统检查到父名及父子关系后有重复的“又号”关键字，请检查是否是重复输入了！\n\n如果该人确"
                              L"实有两个号，请去掉前面的“又”或将“又”改为“亦”！"},
                      Literal{21, L"系统检测到父名及父子关系后有“亦号”关键字，但是未说明“亦号什么”，请检查是否遗漏！"},
                      Literal{22,
                              L"系统检查到父名及父子关系后有重复的“亦号”关键字，请检查是否是重复输入了！\n\n如果该人确"
                              L"实有两个号，请去掉前面的“亦”或将“亦”改为“又”！"},
                      Literal{23, L"系统检测到父名及父子关系后有“讳”关键字，但是未说明“讳什么”，请检查是否遗漏！"},
                      Literal{24, L"本系统暂不支持此关键字！"},
                      Literal{25, L"输入的生子信息个数超过六个，请合并部分生子信息！"},
                      Literal{26, L"输入的生女信息个数超过六个，请合并部分生女信息！"},
                      Literal{28, L"输入的养子信息个数太多，请合并成一个！如：养子二/XX/YY/"},
                      Literal{29, L"输入的嗣子信息个数太多，请合并成一个！如：嗣子二/XX/YY/"},
                      Literal{30, L"输入的养女信息个数太多，请合并成一个！如：养女二/XX/YY/"},
                      Literal{31, L"输入的嗣女信息个数太多，请合并成一个！如：嗣女二/XX/YY/"},
                      Literal{32, L"输入的生子（女）信息中没有指出子（女）的个数！如：生子二/XX/YY/"},
                      Literal{34, L"输入的生子（女）信息中没有给出子女的名字！"},
                      Literal{37, L"输入的立嗣（祧）信息中没有输入承嗣（祧）者的名字！如：立胞兄XX之子ZZ承嗣"},
                      Literal{38, L"输入的立嗣（祧）信息中承嗣（祧）者的名字太长，不能超过两个字！"},
                      Literal{39, L"无效的立嗣（祧）信息！"},
                      Literal{41, L"输入的父名及父子关系中，父名的长度不能超过 10 个字！"},
                      Literal{42, L"谱名不能与“父名及父子关系”中的父名相同！"},
                      Literal{44, L"在“名”关键字中指定的“名什么”，不能超过 2 个汉字！"},
                      Literal{45, L"在“又名”关键字中指定的“又名什么”，不能超过 2 个汉字！"},
                      Literal{46, L"在“亦名”关键字中指定的“亦名什么”，不能超过 2 个汉字！"},
                      Literal{47, L"在“字”关键字中指定的“字什么”，不能超过 3 个汉字！"},
                      Literal{48, L"在“又字”关键字中指定的“又字什么”，不能超过 3 个汉字！"},
                      Literal{49, L"在“亦字”关键字中指定的“亦字什么”，不能超过 3 个汉字！"},
                      Literal{50, L"在“号”关键字中指定的“号什么”，不能超过 10 个汉字！"},
                      Literal{51, L"在“又号”关键字中指定的“又号什么”，不能超过 10 个汉字！"},
                      Literal{52, L"在“亦号”关键字中指定的“亦号什么”，不能超过 10 个汉字！"},
                      Literal{54, L"您要添加的记录已经存在！"},
                      Literal{55, L"输入的爱子信息个数太多，请合并成一个！如：爱子二/XX/YY/"},
                      Literal{56, L"输入的继子信息个数太多，请合并成一个！如：继子二/XX/YY/"},
                      Literal{57, L"输入的爱女信息个数太多，请合并成一个！如：爱女二/XX/YY/"},
                      Literal{58, L"输入的继女信息个数太多，请合并成一个！如：继女二/XX/YY/"},
                      Literal{59, L"输入的赘子信息个数太多，请合并成一个！如：赘子二/XX/YY/"},
                      Literal{60, L"断代谱文中间间隔了世系，系统无法自动获取世系信息！"},
                      Literal{62, L"请添加或选择老谱上对应的世系名称！"},
                      Literal{64, L"输入的嗣孙信息个数太多，请合并成一个！如：嗣孙二/XX/YY/"},
                      Literal{65, L"输入的祧孙信息个数太多，请合并成一个！如：祧孙二/XX/YY/"},
                      Literal{66, L"添加或导入断代谱文失败：此人的世数小于或等于前辈的世数！"},
                      Literal{67, L"输入的义子信息个数太多，请合并成一个！如：义子二/XX/YY/"},
                      Literal{68, L"输入的螟蛉子信息个数太多，请合并成一个！如：螟蛉子二/XX/YY/"}),
    [](const auto& info) { return "code" + std::to_string(info.param.code); });

}  // namespace
