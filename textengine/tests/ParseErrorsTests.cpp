/*
 * Fixes which codes have a message at all, then compares eight of the messages with literals. The
 * first test walks past both ends of the valid range, so a text added or lost anywhere between -1
 * and 70 is noticed.
 */
#include "textengine/ParseErrors.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(ParseErrorTexts, EveryRaisedCodeHasItsTextAndTheOthersNone) {
    int withText = 0;
    for (int code = -1; code <= 70; ++code) {
        // The codes expected to give null: those outside 1 to 69 and four gaps inside that range.
        const bool none = code <= 0 || code == 35 || code == 36 || code == 43 || code == 61 || code > 69;
        EXPECT_EQ(ParseErrorText(code) == nullptr, none) << code;
        withText += ParseErrorText(code) != nullptr;
    }
    // The loop tries 72 codes, and seven have no text (-1, 0, 35, 36, 43, 61 and 70), which leaves
    // 65. A new message changes both this total and the condition above.
    EXPECT_EQ(withText, 65);
}

struct TextCase {
    const char* name;
    int code;
    const wchar_t* text;
};
class ParseErrorMessage : public ::testing::TestWithParam<TextCase> {};

TEST_P(ParseErrorMessage, IsExactly) {
    // Stops before a null pointer is turned into a string.
    ASSERT_NE(ParseErrorText(GetParam().code), nullptr);
    EXPECT_EQ(std::wstring(ParseErrorText(GetParam().code)), std::wstring(GetParam().text));
}

INSTANTIATE_TEST_SUITE_P(
    Table, ParseErrorMessage,
    ::testing::Values(TextCase{"noName", 1, L"未检测到谱名。请在最开始输入谱名，并且紧跟一个逗号！"},
                      TextCase{"zi", 6,
                               L"系统检查到父名及父子关系后有重复的“字”，请检查是否是重复输入了！\n\n如果该人确实有两个"
                               L"字，请在“字”前面加个“又”或“亦”字！"},
                      TextCase{"duplicateSiblings", 27, L"兄弟姐妹之间不能同名！"},
                      TextCase{"slashes", 33, L"输入的生子（女）信息中子女的名字没有用斜线正确隔开！如：生子二/XX/YY/"},
                      TextCase{"nameLength", 40, L"输入的谱名太长，不能超过 10 个字！"},
                      TextCase{"saveFailed", 53, L"记录保存失败！"},
                      TextCase{"ideographicSpaces", 63,
                               L"在老谱上此处应该有世数框出现，请根据世数框右边的垂直文字添加世系！\n\n提示：如果老谱上"
                               L"没有垂直文字的话，请在“添加世系”窗口中将“世系\n\u3000\u3000\u3000名称”一栏留空即可。"},
                      TextCase{"last", 69, L"在指定的父辈下没有关于这个子女的子女信息！"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
