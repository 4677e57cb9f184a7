#include "updater/KCommandLine.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::wstring Opt(const KCommandLine& line, const wchar_t* name) {
    KString value;
    return line.GetOption(name, value) ? std::wstring(value.GetString()) : std::wstring(L"<none>");
}

TEST(KCommandLine, KinloomsLineGivesEveryValue) {
    const KCommandLine line(
        L" -check -appname:\"A B\" -apppath:\"C:\\X Y\\Kinloom.exe\" -website:\"http://h\" "
        L"-cfgfile:\"http://h/update/lfjb.txt\"");
    EXPECT_TRUE(line.HasOption(L"check"));
    EXPECT_EQ(Opt(line, L"check"), L"");
    EXPECT_EQ(Opt(line, L"appname"), L"A B");
    EXPECT_EQ(Opt(line, L"apppath"), L"C:\\X Y\\Kinloom.exe");
    EXPECT_EQ(Opt(line, L"website"), L"http://h");
    EXPECT_EQ(Opt(line, L"cfgfile"), L"http://h/update/lfjb.txt");
    EXPECT_FALSE(line.HasOption(L"reboot"));
}

struct LineCase {
    const char* name;
    const wchar_t* text;
    const wchar_t* option;
    const wchar_t* value;  // null: not given
};
class KCommandLineTable : public ::testing::TestWithParam<LineCase> {};
TEST_P(KCommandLineTable, Option) {
    const KCommandLine line(GetParam().text);
    EXPECT_EQ(Opt(line, GetParam().option), GetParam().value ? GetParam().value : L"<none>");
}
// The one-argument constructor folds names, so "-a:1 -A:2" sets the same option twice and the
// lookup of "a" gives "2". In dashInsideQuotedValue the lookup is for "b": the quoted text belongs
// to the value of "a", so its "-b" must not start a new option.
INSTANTIATE_TEST_SUITE_P(Grammar, KCommandLineTable,
                         ::testing::Values(LineCase{"slashLeader", L"/CHECK", L"check", L""},
                                           LineCase{"upperCaseFolded", L"-Check -x:1", L"CHECK", L""},
                                           LineCase{"unquotedEndsAtBlank", L"-a:b c -d", L"a", L"b"},
                                           LineCase{"valueRunsToEnd", L"-a:b", L"a", L"b"},
                                           LineCase{"unclosedQuoteRunsToEnd", L"-a:\"b c", L"a", L"b c"},
                                           LineCase{"colonLastIsSwitch", L"-a:", L"a", L""},
                                           LineCase{"laterValueWins", L"-a:1 -A:2", L"a", L"2"},
                                           LineCase{"emptyQuotedValue", L"-website:\"\" -x", L"website", L""},
                                           LineCase{"valuesKeepCase", L"-a:MiXed", L"a", L"MiXed"},
                                           LineCase{"dashInsideQuotedValue", L"-a:\"x -b\"", L"b", nullptr},
                                           LineCase{"emptyNameNotStored", L"- -:v", L"", nullptr},
                                           LineCase{"lonelyLeader", L"abc -", L"abc", nullptr}),
                         [](const auto& info) { return std::string(info.param.name); });

// With true as second argument names are kept as written, so "-Check" answers to "Check" but no
// longer to "check", which the folding default would also accept.
TEST(KCommandLine, CaseSensitiveKeepsNames) {
    const KCommandLine line(L"-Check", true);
    EXPECT_TRUE(line.HasOption(L"Check"));
    EXPECT_FALSE(line.HasOption(L"check"));
}

}  // namespace
