/*
 * Feeds the parser one short entry per row and checks the return value, the engine's code and the
 * message looked up from that code. The texts share the opening 王五，李四长子, which satisfies the name
 * and father checks, so the clauses after it decide the outcome. Rows with result 1 are warnings
 * on an accepted entry, and rows with result 0 are refusals.
 */
#include "textengine/GenealogyTextEngine.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// One text for each code the parser raises that the record table of
// ParseEntryTest does not reach: the engine's code and the exact message the
// user is shown. Warnings (a field given twice with different values) come
// from a parse that succeeds.
struct CodeCase {
    // Becomes the last part of the test's name, so it must be unique in the table and hold only
    // characters GoogleTest accepts there, such as letters and digits.
    const char* name;
    const wchar_t* text;
    // Return value of ParseEntry: 1 in the rows where a field is given twice with different
    // values, 0 in the rows with an empty field, too many clauses or an heir without a name.
    int result;
    // Not unique to a row: 嗣子 and 祧子 share code 29, and 嗣女 and 祧女 share 31, whereas 嗣孙 and 祧孙 have
    // their own codes, 64 and 65.
    int code;
    // The whole message, including its line breaks. Neighbouring literals are joined by the
    // compiler, so a split inside a sentence adds no character.
    const wchar_t* message;
};
// Carries only the parameter type. The engine and record are created in the test body, so no row
// can see the state left by another.
class ParseEntryErrorCode : public ::testing::TestWithParam<CodeCase> {};

TEST_P(ParseEntryErrorCode, SetsCodeWithItsMessage) {
    const CodeCase& c = GetParam();
    GenealogyTextEngine engine;
    PersonRecord r;
    KString text(c.text);
    // The false makes the parser expect a father and relation after the first comma, which these
    // texts give as 李四长子.
    EXPECT_EQ(engine.ParseEntry(text, &r, false), c.result);
    // Checked after success as well, because a warning shows only here: 行三，行四 returns 1 and leaves
    // code 4.
    EXPECT_EQ(engine.GetErrorCode(), c.code);
    // Looked up from the code the engine reports rather than from the row, so the text compared
    // below is the one that belongs to the actual outcome.
    const wchar_t* message = ParseErrorText(engine.GetErrorCode());
    // A code without a text gives null, which must not reach the std::wstring constructor below.
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(std::wstring(message), std::wstring(c.message));
}

// From 7 to 22 the codes run in pairs, the odd one for a keyword with no value and the even one
// for a repeated keyword: 又字 alone gives 7, 又字甲，又字乙 gives 8. 一字 counts as 亦字, so 亦字甲，一字乙 gives 10.
// Sons and daughters are refused at the seventh clause, the other kinds of children here at the
// second. 嗣孙早卒 counts as a second clause even without a number or slashes. In the heir row nothing
// stands between 之子 and 承嗣, which gives 37.
INSTANTIATE_TEST_SUITE_P(
    Table, ParseEntryErrorCode,
    ::testing::Values(CodeCase{"siblingOrderTwice", L"王五，李四长子，行三，行四", 1, 4,
                               L"系统检测到父名及父子关系后有重复的行几信息，请检查是否是重复输入！"},
                      CodeCase{"youZiEmpty", L"王五，李四长子，又字", 0, 7,
                               L"系统检测到父名及父子关系后有“又字”关键字，但是未说明“又字什么”，请检查是否遗漏！"},
                      CodeCase{"youZiTwice", L"王五，李四长子，又字甲，又字乙", 1, 8,
                               L"系统检查到父名及父子关系后有重复的“又字”关键字，请检查是否是重复输入了！\n\n如果该人确"
                               L"实有两个字，请去掉前面的“又”字或将“又”字改为“亦”字！"},
                      CodeCase{"yiZiEmpty", L"王五，李四长子，亦字", 0, 9,
                               L"系统检测到父名及父子关系后有“亦字”关键字，但是未说明“亦字什么”，请检查是否遗漏！"},
                      CodeCase{"yiZiTwice", L"王五，李四长子，亦字甲，一字乙", 1, 10,
                               L"系统检查到父名及父子关系后有重复的“亦字”关键字，请检查是否是重复输入了！\n\n如果该人确"
                               L"实有两个字，请去掉前面的“亦”字或将“亦”字改为“又”字！"},
                      CodeCase{"mingEmpty", L"王五，李四长子，名", 0, 11,
                               L"系统检测到父名及父子关系后有“名”关键字，但是未说明“名什么”，请检查是否遗漏！"},
                      CodeCase{"mingTwice", L"王五，李四长子，名甲，名乙", 1, 12,
                               L"系统检查到父名及父子关系后有重复的“名”，请检查是否是重复输入了！\n\n如果该人确实有两个"
                               L"名，请在“名”前面加个“又”或“亦”字！"},
                      CodeCase{"youMingEmpty", L"王五，李四长子，又名", 0, 13,
                               L"系统检测到父名及父子关系后有“又名”关键字，但是未说明“又名什么”，请检查是否遗漏！"},
                      CodeCase{"youMingTwice", L"王五，李四长子，又名甲，又名乙", 1, 14,
                               L"系统检查到父名及父子关系后有重复的“又名”关键字，请检查是否是重复输入了！\n\n如果该人确"
                               L"实有两个名，请去掉前面的“又”或将“又”改为“亦”！"},
                      CodeCase{"yiMingEmpty", L"王五，李四长子，亦名", 0, 15,
                               L"系统检测到父名及父子关系后有“亦名”关键字，但是未说明“亦名什么”，请检查是否遗漏！"},
                      CodeCase{"yiMingTwice", L"王五，李四长子，亦名甲，亦名乙", 1, 16,
                               L"系统检查到父名及父子关系后有重复的“亦名”关键字，请检查是否是重复输入了！\n\n如果该人确"
                               L"实有两个名，请去掉前面的“亦”或将“亦”改为“又”！"},
                      CodeCase{"haoEmpty", L"王五，李四长子，号", 0, 17,
                               L"系统检测到父名及父子关系后有“号”关键字，但是未说明“号什么”，请检查是否遗漏！"},
                      CodeCase{"haoTwice", L"王五，李四长子，号竹林，号松林", 1, 18,
                               L"系统检查到父名及父子关系后有重复的“号”，请检查是否是重复输入了！\n\n如果该人确实有两个"
                               L"号，请在“号”前面加个“又”或“亦”字！"},
                      CodeCase{"youHaoEmpty", L"王五，李四长子，又号", 0, 19,
                               L"系统检测到父名及父子关系后有“又号”关键字，但是未说明“又号什么”，请检查是否遗漏！"},
                      CodeCase{"youHaoTwice", L"王五，李四长子，又号竹林，又号松林", 1, 20,
                               L"系统检查到父名及父子关系后有重复的“又号”关键字，请检查是否是重复输入了！\n\n如果该人确"
                               L"实有两个号，请去掉前面的“又”或将“又”改为“亦”！"},
                      CodeCase{"yiHaoEmpty", L"王五，李四长子，亦号", 0, 21,
                               L"系统检测到父名及父子关系后有“亦号”关键字，但是未说明“亦号什么”，请检查是否遗漏！"},
                      CodeCase{"yiHaoTwice", L"王五，李四长子，亦号竹林，亦号松林", 1, 22,
                               L"系统检查到父名及父子关系后有重复的“亦号”关键字，请检查是否是重复输入了！\n\n如果该人确"
                               L"实有两个号，请去掉前面的“亦”或将“亦”改为“又”！"},
                      CodeCase{"seventhSonClause",
                               L"王五，李四长子，生子一/王甲/，生子一/王乙/，生子一/王丙/，生子一/王丁/，生子一/王戊/"
                               L"，生子一/王己/，生子一/王庚/",
                               0, 25, L"输入的生子信息个数超过六个，请合并部分生子信息！"},
                      CodeCase{"seventhDaughterClause",
                               L"王五，李四长子，生女一/秀甲/，生女一/秀乙/，生女一/秀丙/，生女一/秀丁/，生女一/秀戊/"
                               L"，生女一/秀己/，生女一/秀庚/",
                               0, 26, L"输入的生女信息个数超过六个，请合并部分生女信息！"},
                      CodeCase{"secondSiziClause", L"王五，李四长子，嗣子一/王甲/，嗣子一/王乙/", 0, 29,
                               L"输入的嗣子信息个数太多，请合并成一个！如：嗣子二/XX/YY/"},
                      CodeCase{"secondTiaoziClause", L"王五，李四长子，祧子一/王甲/，祧子一/王乙/", 0, 29,
                               L"输入的嗣子信息个数太多，请合并成一个！如：嗣子二/XX/YY/"},
                      CodeCase{"secondYangnvClause", L"王五，李四长子，养女一/秀甲/，养女一/秀乙/", 0, 30,
                               L"输入的养女信息个数太多，请合并成一个！如：养女二/XX/YY/"},
                      CodeCase{"secondSinvClause", L"王五，李四长子，嗣女一/秀甲/，嗣女一/秀乙/", 0, 31,
                               L"输入的嗣女信息个数太多，请合并成一个！如：嗣女二/XX/YY/"},
                      CodeCase{"secondTiaonvClause", L"王五，李四长子，祧女一/秀甲/，祧女一/秀乙/", 0, 31,
                               L"输入的嗣女信息个数太多，请合并成一个！如：嗣女二/XX/YY/"},
                      CodeCase{"heirWithoutName", L"王五，李四长子，立胞兄李六之子承嗣", 0, 37,
                               L"输入的立嗣（祧）信息中没有输入承嗣（祧）者的名字！如：立胞兄XX之子ZZ承嗣"},
                      CodeCase{"secondAiziClause", L"王五，李四长子，爱子一/王甲/，爱子一/王乙/", 0, 55,
                               L"输入的爱子信息个数太多，请合并成一个！如：爱子二/XX/YY/"},
                      CodeCase{"secondJiziClause", L"王五，李四长子，继子一/王甲/，继子一/王乙/", 0, 56,
                               L"输入的继子信息个数太多，请合并成一个！如：继子二/XX/YY/"},
                      CodeCase{"secondAinvClause", L"王五，李四长子，爱女一/秀甲/，爱女一/秀乙/", 0, 57,
                               L"输入的爱女信息个数太多，请合并成一个！如：爱女二/XX/YY/"},
                      CodeCase{"secondJinvClause", L"王五，李四长子，继女一/秀甲/，继女一/秀乙/", 0, 58,
                               L"输入的继女信息个数太多，请合并成一个！如：继女二/XX/YY/"},
                      CodeCase{"secondZhuiziClause", L"王五，李四长子，赘子一/王甲/，赘子一/王乙/", 0, 59,
                               L"输入的赘子信息个数太多，请合并成一个！如：赘子二/XX/YY/"},
                      CodeCase{"secondSisunClause", L"王五，李四长子，嗣孙一/王甲/，嗣孙早卒", 0, 64,
                               L"输入的嗣孙信息个数太多，请合并成一个！如：嗣孙二/XX/YY/"},
                      CodeCase{"secondTiaosunClause", L"王五，李四长子，祧孙一/王甲/，祧孙早卒", 0, 65,
                               L"输入的祧孙信息个数太多，请合并成一个！如：祧孙二/XX/YY/"},
                      CodeCase{"secondYiziClause", L"王五，李四长子，义子一/王甲/，义子一/王乙/", 0, 67,
                               L"输入的义子信息个数太多，请合并成一个！如：义子二/XX/YY/"},
                      CodeCase{"secondMiziClause", L"王五，李四长子，螟蛉子一/王甲/，螟蛉子一/王乙/", 0, 68,
                               L"输入的螟蛉子信息个数太多，请合并成一个！如：螟蛉子二/XX/YY/"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
